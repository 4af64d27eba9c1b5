// vector4d: a vector of vector3d records, with the operations of vector2d two levels up.
// free with the inner flag releases the whole tree below it.
#pragma once

#include <cstdint>
#include <cstdio>

#include "containers/vector3d.h"
#include "containers/vector_face.h"
#include "containers/vector_rec.h"

struct vector4d_m : vector_rec::nested_traits {
  using elem = vector3d;
  using scalar = double;
  static constexpr vector_rec::fixed_name name{"vector4d"};
  static constexpr vector_rec::fixed_name word{"VECTOR4"};
};
using vector4d = vector_rec::vec<vector4d_m>;

// vector4d_register, _new, _resize, _free, _print, _copyto (copy, fill), _negate, _dot, _zaxpy,
// _add, _sub, _mul, _div, _addto, _subto, _multo and _divto (vector and value forms): the nested
// operations of containers/vector_face.h.
#define VECTOR4D_FACE(F)                 \
  VEC_NESTED_CORE(vector4d, F)           \
  VEC_NESTED_COPIES(vector4d, double, F) \
  VEC_NESTED_ARITH(vector4d, F)
VECTOR4D_FACE(VEC_DECL)
