// arys: array entries held in place; the entry array is counted in vem_xmem by its bytes.
// Value vectors grow by 16 at a time.
#include "symbolic/arys.h"

#include "runtime/vem.h"
#include "runtime/vem_alloc.h"
#include "symbolic/deflist.h"

// Stores named arrays of doubles under 1-based numbers. The number returned on creation is the key
// by which values are then set, appended and read, and a number outside 1 to count is fatal.
// Entries sit directly in the list's storage, so creating another array can move them, and a
// reference from a look-up must not be kept across that call.
static arys_entry& entry_of(const arys& list, int32_t n) {
  if (n < 1 || n > list.count) vem_fatal_text("Bad Array Identifier");
  return list.data[n - 1];
}

int32_t arys_new_array(arys& list, const strings& name) {
  VEM_TRACE("arys_new_array_0");
  deflist_grow(list.data, list.count, list.capacity, 32);
  arys_entry& e = list.data[list.count++];
  e = arys_entry{};
  strings_copyto(e.name, name);
  return list.count;
}

void arys_define_array(arys& list, int32_t n, double value) {
  VEM_TRACE("arys_define_array_0");
  vectord& v = entry_of(list, n).values;
  vectord_resize(v, 1, v.capacity < 16 ? 16 : v.capacity);
  v(1) = value;
}

int32_t arys_next_array(arys& list, int32_t n, double value) {
  VEM_TRACE("arys_next_array_0");
  vectord& v = entry_of(list, n).values;
  int32_t length = v.length + 1;
  // A full vector gains 16 places: the 17th value takes a capacity of 16 to 32.
  vectord_resize(v, length, length > v.capacity ? v.capacity + 16 : v.capacity);
  v(length) = value;
  return length;
}

const vectord& arys_find_array_def(const arys& list, int32_t n) {
  VEM_TRACE("arys_find_array_def_0");
  return entry_of(list, n).values;
}

void arys_free(arys& list) {
  VEM_TRACE("arys_free_0");
  // The entries own their names and values, so these go before the storage that holds them.
  for (int32_t i = 0; i < list.count; ++i) {
    strings_free(list.data[i].name);
    vectord_free(list.data[i].values);
  }
  deflist_drop(list.data, list.capacity);
  list.count = 0;
}

int arys_register() {
  VEM_TRACE("arys");
  return 0;
}
