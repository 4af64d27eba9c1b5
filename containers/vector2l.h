// vector2l: a vector of vectorl records (lists of 32-bit numbers).
// Inner vectors are held in place; the operations are those of vector2d without arithmetic.
#pragma once

#include <cstdint>
#include <cstdio>

#include "containers/vector_face.h"
#include "containers/vector_rec.h"
#include "containers/vectorl.h"

struct vector2l_m : vector_rec::nested_traits {
  using elem = vectorl;
  static constexpr vector_rec::fixed_name name{"vector2l"};
  static constexpr vector_rec::fixed_name word{"VECTOR2"};
};
using vector2l = vector_rec::vec<vector2l_m>;

// vector2l_register, _new, _resize, _free, _print, _copyto (copy, fill): the nested operations of
// containers/vector_face.h.
#define VECTOR2L_FACE(F)       \
  VEC_NESTED_CORE(vector2l, F) \
  VEC_NESTED_COPIES(vector2l, int32_t, F)
VECTOR2L_FACE(VEC_DECL)
