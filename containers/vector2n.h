// vector2n: a vector of vectorn records (lists of 16-bit numbers).
// Inner vectors are held in place; the operations are those of vector2d without arithmetic.
#pragma once

#include <cstdint>
#include <cstdio>

#include "containers/vector_face.h"
#include "containers/vector_rec.h"
#include "containers/vectorn.h"

struct vector2n_m : vector_rec::nested_traits {
  using elem = vectorn;
  static constexpr vector_rec::fixed_name name{"vector2n"};
  static constexpr vector_rec::fixed_name word{"VECTOR2"};
};
using vector2n = vector_rec::vec<vector2n_m>;

// vector2n_register, _new, _resize, _free, _print, _copyto (copy, fill): the nested operations of
// containers/vector_face.h.
#define VECTOR2N_FACE(F)       \
  VEC_NESTED_CORE(vector2n, F) \
  VEC_NESTED_COPIES(vector2n, uint16_t, F)
VECTOR2N_FACE(VEC_DECL)
