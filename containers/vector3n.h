// vector3n: a vector of vector2n records.
// Inner vectors are held in place; the operations are those of vector2n one level up.
#pragma once

#include <cstdint>
#include <cstdio>

#include "containers/vector2n.h"
#include "containers/vector_face.h"
#include "containers/vector_rec.h"

struct vector3n_m : vector_rec::nested_traits {
  using elem = vector2n;
  static constexpr vector_rec::fixed_name name{"vector3n"};
  static constexpr vector_rec::fixed_name word{"VECTOR3"};
};
using vector3n = vector_rec::vec<vector3n_m>;

// vector3n_register, _new, _resize, _free, _print, _copyto (copy, fill): the nested operations of
// containers/vector_face.h.
#define VECTOR3N_FACE(F)       \
  VEC_NESTED_CORE(vector3n, F) \
  VEC_NESTED_COPIES(vector3n, uint16_t, F)
VECTOR3N_FACE(VEC_DECL)
