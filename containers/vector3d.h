// vector3d: a vector of vector2d records, with the operations of vector2d one level up.
// Labels of print nest: element j of element i of u is printed as u[i][j].
#pragma once

#include <cstdint>
#include <cstdio>

#include "containers/vector2d.h"
#include "containers/vector_face.h"
#include "containers/vector_rec.h"

struct vector3d_m : vector_rec::nested_traits {
  using elem = vector2d;
  using scalar = double;
  static constexpr vector_rec::fixed_name name{"vector3d"};
  static constexpr vector_rec::fixed_name word{"VECTOR3"};
};
using vector3d = vector_rec::vec<vector3d_m>;

// vector3d_register, _new, _resize, _free, _print, _copyto (copy, fill), _negate, _dot, _zaxpy,
// _add, _sub, _mul, _div, _addto, _subto, _multo and _divto (vector and value forms): the nested
// operations of containers/vector_face.h.
#define VECTOR3D_FACE(F)                 \
  VEC_NESTED_CORE(vector3d, F)           \
  VEC_NESTED_COPIES(vector3d, double, F) \
  VEC_NESTED_ARITH(vector3d, F)
VECTOR3D_FACE(VEC_DECL)
