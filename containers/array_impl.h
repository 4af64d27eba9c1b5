// array_impl: the operations of the arrays and the arrays of arrays, written once.
// Included only by the array modules; a new size always means a new block.
#pragma once

#include "containers/vector_impl.h"

namespace vector_impl {

template <class M>
void take(arr<M>& a, int32_t n, const char* tn) {
  if (a.size > 0) vem_fatal_in(M::message.text, tn);
  vem_block_take(a.data, n);
  a.size = n;
}

// n elements, zero-filled (rows and planes empty); the array must be empty.
template <class M>
void anew(arr<M>& a, int32_t n) {
  VEC_TRACE(M, "_new_0");
  take(a, n, vec_tn);
}

// A full rows x cols table of zeros.
template <class M>
requires M::nested void anew(arr<M>& a, int32_t rows, int32_t cols) {
  VEC_TRACE(M, "_new_1");
  take(a, rows, vec_tn);
  for (int32_t i = 1; i <= rows; ++i) anew(a(i), cols);
}

template <class M>
requires M::nested void anew(arr<M>& a, int32_t planes, int32_t rows, int32_t cols) {
  VEC_TRACE(M, "_new_1");
  take(a, planes, vec_tn);
  for (int32_t i = 1; i <= planes; ++i) anew(a(i), rows, cols);
}

template <class M>
void afree(arr<M>& a) {
  VEC_TRACE(M, "_free_0");
  if (a.size > 0) {
    if constexpr (M::nested)
      for (int32_t i = 1; i <= a.size; ++i)
        if (a(i).size > 0) afree(a(i));
    vem_block_drop(a.data, a.size);
  }
  a.data = nullptr;
  a.size = 0;
}

// Moves elements 1 to min(old size, n) into a new block; rows or planes past a smaller
// size are freed first, so that none is lost.
template <class M>
void aresize(arr<M>& a, int32_t n) {
  VEC_TRACE(M, "_resize_0");
  if constexpr (M::nested)
    for (int32_t i = n + 1; i <= a.size; ++i) afree(a(i));
  vem_block_grow(a.data, a.size, n, a.size);
  a.size = n;
}

}  // namespace vector_impl
