// array2l: the two-dimensional array of 32-bit integers, an array of arrayl rows.
// Element (i, j) is a(i)(j); rows are made one at a time by the caller.
#pragma once

#include <cstdint>

#include "containers/arrayl.h"
#include "containers/vector_face.h"
#include "containers/vector_rec.h"

struct array2l_m : vector_rec::arr_traits {
  static constexpr bool nested = true;
  using elem = arrayl;
  static constexpr vector_rec::fixed_name name{"array2l"};
  static constexpr vector_rec::fixed_name message{"NEW ARRAY2: ALREADY ALLOCATED"};
};
using array2l = vector_rec::arr<array2l_m>;

// array2l_register, _new, _resize and _free: the operations of containers/vector_face.h.
#define ARRAY2L_FACE(F) VEC_ARRAY_CORE(array2l, F)
ARRAY2L_FACE(VEC_DECL)
