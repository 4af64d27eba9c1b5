// tabledat: the table-data list; its array is counted in vem_xmem by its bytes.
// Entries move whole when the array grows: each owns its name and table.
#include "symbolic/tabledat.h"

#include <cstdio>

#include "problem/pdedat.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

static constexpr int64_t entry_bytes = static_cast<int64_t>(sizeof(tabledat_entry));

static void free_entry(tabledat_entry& e) {
  strings_free(e.name);
  lintabs_free(e.table);
  e = tabledat_entry{};
}

void tabledat_resize(tabledat& list, int32_t count, int32_t capacity) {
  VEM_TRACE("tabledat_resize_0");
  if (count < 0) count = 0;
  if (capacity < count) capacity = count;
  // Entries past the count stay empty, so that raising the count again gives new entries.
  for (int32_t i = count; i < list.count && i < list.capacity; ++i) free_entry(list.data[i]);
  if (capacity != list.capacity) {
    tabledat_entry* data = nullptr;
    vem_alloc(data, static_cast<size_t>(capacity));
    int32_t kept = list.capacity < capacity ? list.capacity : capacity;
    for (int32_t i = 0; i < kept; ++i) data[i] = list.data[i];
    for (int32_t i = kept; i < list.capacity; ++i) free_entry(list.data[i]);
    if (list.data != nullptr) vem_free(list.data);
    vem_xmem += (static_cast<int64_t>(capacity) - list.capacity) * entry_bytes;
    list.data = data;
    list.capacity = capacity;
  }
  list.count = count;
}

void tabledat_free(tabledat& list) {
  VEM_TRACE("tabledat_free_0");
  // Entries past a lowered count may still own their storage.
  for (int32_t i = 0; i < list.capacity; ++i) free_entry(list.data[i]);
  if (list.data != nullptr) vem_free(list.data);
  vem_xmem -= static_cast<int64_t>(list.capacity) * entry_bytes;
  list.count = 0;
  list.capacity = 0;
}

void tabledat_check(pde* problem, const tabledat& list, int32_t n, const textloc& where) {
  VEM_TRACE("tabledat_check_0");
  strings why{};
  strings_scope hold_why(why);
  if (n < 1 || n > list.count) {
    strings_copyto(why, "Table number out of range");
  } else if (lintabs_check(list.at(n).table, why)) {
    return;
  }
  strings message{};
  strings_scope hold_message(message);
  strings_copyto(message, "Bad table");
  if (n >= 1 && n <= list.count && list.at(n).name.length > 0) {
    strings_addto(message, " ");
    strings_addto(message, list.at(n).name);
  }
  strings_addto(message, ": ");
  strings_addto(message, why);
  pdedat_parse_err(problem, where, message);
}

int tabledat_register() {
  VEM_TRACE("tabledat");
  return 0;
}
