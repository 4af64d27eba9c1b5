// pointv_impl: the operations shared by the arrays of polylines, written once. An array is
// a count, a capacity and a block of element headers that own their contents.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

namespace pointv_impl {

template <class A>
void array_new(A& a, int32_t count, int32_t capacity, const char* trap) {
  if (a.capacity != 0) vem_fatal_here(trap);
  vem_block_take(a.data, capacity);
  a.count = count;
  a.capacity = capacity;
}

// Headers 1..count move into the larger block; what they own stays where it is.
template <class A>
void array_resize(A& a, int32_t count, int32_t capacity) {
  if (capacity > a.capacity) {
    vem_block_grow(a.data, a.capacity, capacity, a.count < a.capacity ? a.count : a.capacity);
    a.capacity = capacity;
  }
  a.count = count;
}

// Every header up to the capacity is released: a caller that shrank the count keeps the
// storage of the elements past it, and those headers are zero when never used.
template <class A, class Free>
void array_free(A& a, uint8_t elements, Free free_element) {
  if (a.capacity <= 0) return;
  if (elements != 0)
    for (int32_t k = 0; k < a.capacity; ++k) free_element(a.data[k]);
  vem_block_drop(a.data, a.capacity);
  a.count = a.capacity = 0;
}

template <class A, class Copy>
void array_copyto(A& dest, const A& src, Copy copy_element) {
  if (dest.capacity < src.count) array_resize(dest, src.count, src.capacity);
  for (int32_t k = 0; k < src.count; ++k) copy_element(dest.data[k], src.data[k]);
  dest.count = src.count;
}

template <class A, class Print>
void array_print(FILE* out, const A& a, const char* name, Print print_element) {
  for (int32_t k = 1; k <= a.count; ++k) {
    const std::string label = std::string(name) + "[" + std::to_string(k) + "]";
    print_element(out, a.data[k - 1], label.c_str());
  }
}

}  // namespace pointv_impl
