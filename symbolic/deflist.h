// deflist: the 1-based lists of owned definition records (equations, constraints, fits, BCs).
// The entry array and each record count in vem_xmem by their own bytes.
#pragma once

#include <cstdint>
#include <type_traits>

#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

// Makes room for one more entry of an array whose first used entries are in use: when it is
// full it grows by step zero-filled entries, the used ones moving over.
template <class T>
void deflist_grow(T*& data, int32_t used, int32_t& capacity, int32_t step) {
  if (used < capacity) return;
  if (capacity > INT32_MAX - step) vem_memory_overflow();
  vem_block_grow(data, capacity, capacity + step, used);
  capacity += step;
}

// Frees an array that deflist_grow made; the capacity becomes 0.
template <class T>
void deflist_drop(T*& data, int32_t& capacity) {
  vem_block_drop(data, capacity);
  capacity = 0;
}

// A list with {count, capacity, data} fields holding record pointers. Appends a zero-filled
// record, growing the array by step when it is full, and returns the record's number.
template <class List>
int32_t deflist_append(List& list, int32_t step) {
  using record = std::remove_pointer_t<std::remove_pointer_t<decltype(list.data)>>;
  deflist_grow(list.data, list.count, list.capacity, step);
  record* r = nullptr;
  vem_alloc(r, 1);
  vem_xmem += int64_t{sizeof(record)};
  list.data[list.count++] = r;
  return list.count;
}

// Frees every record with free_record (which releases its contents and the record), then the
// array; count and capacity become 0.
template <class List, class Free>
void deflist_free(List& list, Free free_record) {
  for (int32_t i = 0; i < list.count; ++i) free_record(list.data[i]);
  deflist_drop(list.data, list.capacity);
  list.count = 0;
}
