// vectori: the growable 1-based vector of signed 16-bit integers.
// The operations behave as those of vectord (containers/vectord.h) on 16-bit elements.
#pragma once

#include <cstdint>
#include <cstdio>

#include "containers/vector_face.h"
#include "containers/vector_rec.h"

struct vectori_m : vector_rec::flat_traits {
  using elem = int16_t;
  static constexpr vector_rec::fixed_name name{"vectori"};
};
using vectori = vector_rec::vec<vectori_m>;

// vectori_register, _new, _resize, _free, _copyto (copy, fill), _print (stdout, stream), _one_more,
// _enlist, _unlist, _insert (sorted), _delete, _delete_index, _sort and _bigendian: the operations
// of containers/vector_face.h.
#define VECTORI_FACE(F)                          \
  VEC_CORE(vectori, int16_t, F)                  \
  VEC_ONE_MORE(vectori, int16_t, F)              \
  VEC_LISTS(vectori, int16_t, vectori_unlist, F) \
  VEC_BIGENDIAN(vectori, F)
VECTORI_FACE(VEC_DECL)
