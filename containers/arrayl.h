// arrayl: the fixed-size 1-based array of 32-bit integers.
// Element i is a(i); a fresh element is 0.
#pragma once

#include <cstdint>

#include "containers/vector_face.h"
#include "containers/vector_rec.h"

struct arrayl_m : vector_rec::arr_traits {
  using elem = int32_t;
  static constexpr vector_rec::fixed_name name{"arrayl"};
  static constexpr vector_rec::fixed_name message{"NEW ARRAY ALREADY ALLOCATED"};
};
using arrayl = vector_rec::arr<arrayl_m>;

// arrayl_register, _new, _resize and _free: the operations of containers/vector_face.h.
#define ARRAYL_FACE(F) VEC_ARRAY_CORE(arrayl, F)
ARRAYL_FACE(VEC_DECL)
