// array3s: the three-dimensional array of floats, an array of array2s planes.
// Element (k, i, j) is a(k)(i)(j); every plane owns its rows.
#pragma once

#include <cstdint>

#include "containers/array2s.h"
#include "containers/vector_face.h"
#include "containers/vector_rec.h"

struct array3s_m : vector_rec::arr_traits {
  static constexpr bool nested = true;
  using elem = array2s;
  static constexpr vector_rec::fixed_name name{"array3s"};
  static constexpr vector_rec::fixed_name message{"NEW ARRAY3: ALREADY ALLOCATED"};
};
using array3s = vector_rec::arr<array3s_m>;

// array3s_register, _new, _resize and _free: the operations of containers/vector_face.h.
#define ARRAY3S_FACE(F) VEC_ARRAY_CORE(array3s, F)
ARRAY3S_FACE(VEC_DECL)
// Planes of rows x cols zeros.
void array3s_new(array3s& a, int32_t planes, int32_t rows, int32_t cols);
