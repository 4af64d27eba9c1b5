// array2d: the two-dimensional array of doubles, an array of arrayd rows.
// Element (i, j) is a(i)(j); every row owns its own block.
#pragma once

#include <cstdint>

#include "containers/arrayd.h"
#include "containers/vector_face.h"
#include "containers/vector_rec.h"

struct array2d_m : vector_rec::arr_traits {
  static constexpr bool nested = true;
  using elem = arrayd;
  static constexpr vector_rec::fixed_name name{"array2d"};
  static constexpr vector_rec::fixed_name message{"NEW ARRAY2: ALREADY ALLOCATED"};
};
using array2d = vector_rec::arr<array2d_m>;

// array2d_register, _new, _resize and _free: the operations of containers/vector_face.h.
#define ARRAY2D_FACE(F) VEC_ARRAY_CORE(array2d, F)
ARRAY2D_FACE(VEC_DECL)
void array2d_new(array2d& a, int32_t rows, int32_t cols);  // a full rows x cols table of zeros
