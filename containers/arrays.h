// arrays: the fixed-size 1-based array of single floats (table axes and data).
// Element i is a(i); a fresh element is 0.
#pragma once

#include <cstdint>

#include "containers/vector_face.h"
#include "containers/vector_rec.h"

struct arrays_m : vector_rec::arr_traits {
  using elem = float;
  static constexpr vector_rec::fixed_name name{"arrays"};
  static constexpr vector_rec::fixed_name message{"NEW ARRAY ALREADY ALLOCATED"};
};
using arrays = vector_rec::arr<arrays_m>;

// arrays_register, _new, _resize and _free: the operations of containers/vector_face.h.
#define ARRAYS_FACE(F) VEC_ARRAY_CORE(arrays, F)
ARRAYS_FACE(VEC_DECL)
