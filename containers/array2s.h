// array2s: the two-dimensional array of floats, an array of arrays rows.
// Element (i, j) is a(i)(j); every row owns its own block.
#pragma once

#include <cstdint>

#include "containers/arrays.h"
#include "containers/vector_face.h"
#include "containers/vector_rec.h"

struct array2s_m : vector_rec::arr_traits {
  static constexpr bool nested = true;
  using elem = arrays;
  static constexpr vector_rec::fixed_name name{"array2s"};
  static constexpr vector_rec::fixed_name message{"NEW ARRAY2: ALREADY ALLOCATED"};
};
using array2s = vector_rec::arr<array2s_m>;

// array2s_register, _new, _resize and _free: the operations of containers/vector_face.h.
#define ARRAY2S_FACE(F) VEC_ARRAY_CORE(array2s, F)
ARRAY2S_FACE(VEC_DECL)
void array2s_new(array2s& a, int32_t rows, int32_t cols);  // a full rows x cols table of zeros
