// vectorn: the growable 1-based vector of unsigned 16-bit integers.
// The operations behave as those of vectord (containers/vectord.h) on 16-bit elements.
#pragma once

#include <cstdint>
#include <cstdio>

#include "containers/vector_face.h"
#include "containers/vector_rec.h"

struct vectorn_m : vector_rec::flat_traits {
  using elem = uint16_t;
  static constexpr vector_rec::fixed_name name{"vectorn"};
};
using vectorn = vector_rec::vec<vectorn_m>;

// vectorn_register, _new, _resize, _free, _copyto (copy, fill), _print (stdout, stream), _one_more,
// _enlist, _unlist, _insert (sorted, at a position), _delete, _delete_index, _sort, _bigendian,
// _inlist, _count and _uncount (positions k past 16 bits are counted; the counts are 16-bit): the
// operations of containers/vector_face.h.
#define VECTORN_FACE(F)                           \
  VEC_CORE(vectorn, uint16_t, F)                  \
  VEC_ONE_MORE(vectorn, uint16_t, F)              \
  VEC_LISTS(vectorn, uint16_t, vectorn_unlist, F) \
  VEC_INSERT_AT(vectorn, uint16_t, F)             \
  VEC_BIGENDIAN(vectorn, F)                       \
  VEC_COUNTS(vectorn, uint16_t, F)
VECTORN_FACE(VEC_DECL)
