// array2n: the two-dimensional array of 16-bit integers, an array of arrayn rows.
// Element (i, j) is a(i)(j); rows are made one at a time by the caller.
#pragma once

#include <cstdint>

#include "containers/arrayn.h"
#include "containers/vector_face.h"
#include "containers/vector_rec.h"

struct array2n_m : vector_rec::arr_traits {
  static constexpr bool nested = true;
  using elem = arrayn;
  static constexpr vector_rec::fixed_name name{"array2n"};
  static constexpr vector_rec::fixed_name message{"NEW ARRAY2: ALREADY ALLOCATED"};
};
using array2n = vector_rec::arr<array2n_m>;

// array2n_register, _new, _resize and _free: the operations of containers/vector_face.h.
#define ARRAY2N_FACE(F) VEC_ARRAY_CORE(array2n, F)
ARRAY2N_FACE(VEC_DECL)
