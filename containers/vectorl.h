// vectorl: the growable 1-based vector of signed 32-bit integers (lists, sets, histograms).
// The operations behave as those of vectord (containers/vectord.h) on 32-bit elements.
#pragma once

#include <cstdint>
#include <cstdio>

#include "containers/vector_face.h"
#include "containers/vector_rec.h"

struct vectorl_m : vector_rec::flat_traits {
  using elem = int32_t;
  static constexpr vector_rec::fixed_name name{"vectorl"};
};
using vectorl = vector_rec::vec<vectorl_m>;

// vectorl_register, _new, _resize, _free, _copyto (copy, fill), _print (stdout, stream), _one_more,
// _enlist, _unlist, _insert (sorted, at a position), _delete, _delete_index, _sort, _bigendian,
// _inlist, _count and _uncount: the operations of containers/vector_face.h.
#define VECTORL_FACE(F)                          \
  VEC_CORE(vectorl, int32_t, F)                  \
  VEC_ONE_MORE(vectorl, int32_t, F)              \
  VEC_LISTS(vectorl, int32_t, vectorl_unlist, F) \
  VEC_INSERT_AT(vectorl, int32_t, F)             \
  VEC_BIGENDIAN(vectorl, F)                      \
  VEC_COUNTS(vectorl, int32_t, F)
VECTORL_FACE(VEC_DECL)
// Removes the zero elements, keeping the order of the others and the capacity.
void vectorl_compress(vectorl& v);
