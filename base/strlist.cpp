// strlist: the string list; its array is a growable block counted by its bytes.
// The entries' texts belong to the list unless the caller frees it without them.
#include "base/strlist.h"

#include <algorithm>
#include <climits>

#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

void strings_resize(strlist& list, int32_t count, int32_t capacity) {
  VEM_TRACE("strings_resize_1");
  if (count < 0) count = 0;
  if (capacity < count) capacity = count;
  if (capacity > list.capacity) {
    // Every old record moves, also those past the count, whose texts come back later.
    vem_block_grow(list.data, list.capacity, capacity, list.capacity);
    list.capacity = capacity;
  }
  list.count = count;
}

void strings_free(strlist& list, bool free_entries) {
  VEM_TRACE("strings_free_1");
  // Entries past the count are the list's own too (they come back with the count).
  if (free_entries)
    for (int32_t i = 0; i < list.capacity; ++i) strings_free(list.data[i]);
  vem_block_drop(list.data, list.capacity);
  list.count = 0;
  list.capacity = 0;
}

int32_t strings_one_more(strlist& list, const strings& source) {
  VEM_TRACE("strings_one_more_0");
  if (list.count + 1 > list.capacity) {
    int64_t grown = static_cast<int64_t>(list.capacity) * 5 / 4 + 10;
    if (grown > INT32_MAX) vem_memory_overflow();
    strings_resize(list, list.count, static_cast<int32_t>(grown));
  }
  list.count += 1;
  strings_copyto(list.data[list.count - 1], source);
  return list.count;
}

int32_t strings_enlist(strlist& list, const strings& s) {
  VEM_TRACE("strings_enlist_0");
  int32_t empty = 0;
  for (int32_t i = 1; i <= list.count; ++i) {
    const strings& e = list.data[i - 1];
    if (strings_compare(e, s) == 0) return i;
    if (empty == 0 && e.length == 0) empty = i;
  }
  if (empty != 0) {
    strings_copyto(list.data[empty - 1], s);
    return empty;
  }
  return strings_one_more(list, s);
}

void strings_sort(strlist& list) {
  VEM_TRACE("strings_sort_0");
  // Entries that compare equal hold equal texts, so the order among them is immaterial.
  std::sort(list.data, list.data + list.count,
            [](const strings& a, const strings& b) { return strings_compare(a, b) < 0; });
}

void strings_print(FILE* out, const strlist& list, const strings& title) {
  VEM_TRACE("strings_print_6");
  std::fprintf(out, "\n        %s\n", strings_text(title));
  for (int32_t i = 1; i <= list.count; ++i)
    std::fprintf(out, "%5u | %s\n", static_cast<unsigned>(i), strings_text(list.data[i - 1]));
}

static int32_t find(const strlist& list, const strings& s) {
  for (int32_t i = 1; i <= list.count; ++i)
    if (strings_compare(list.data[i - 1], s) == 0) return i;
  return 0;
}

int32_t strings_unlist(strlist& list, const strings& s) {
  VEM_TRACE("strings_unlist_0");
  int32_t i = find(list, s);
  if (i != 0) strings_set_length(list.data[i - 1], 0);
  return i;
}

int32_t strings_delete(strlist& list, const strings& s) {
  VEM_TRACE("strings_delete_1");
  int32_t i = find(list, s);
  if (i != 0) strings_delete_index(list, i);
  return i;
}

void strings_delete_index(strlist& list, int32_t index) {
  VEM_TRACE("strings_delete_index_0");
  if (index < 1 || index > list.count) return;
  strings_free(list.data[index - 1]);
  std::copy(list.data + index, list.data + list.count, list.data + index - 1);
  // The vacated last slot must not alias the record that moved down from it.
  list.data[list.count - 1] = strings{};
  list.count -= 1;
}

void strings_insert(strlist& list, const strings& s, int32_t index) {
  VEM_TRACE("strings_insert_1");
  if (index < 1 || index > list.count + 1) return;
  strings copy{};
  strings_scope hold_copy(copy);
  strings_copyto(copy, s);  // s may be an entry of this list
  strings_one_more(list, copy);
  strings last = list.data[list.count - 1];
  std::copy_backward(list.data + index - 1, list.data + list.count - 1, list.data + list.count);
  list.data[index - 1] = last;
}
