// arrayn: the fixed-size 1-based array of 16-bit integers.
// Element i is a(i); a fresh element is 0.
#pragma once

#include <cstdint>

#include "containers/vector_face.h"
#include "containers/vector_rec.h"

struct arrayn_m : vector_rec::arr_traits {
  using elem = uint16_t;
  static constexpr vector_rec::fixed_name name{"arrayn"};
  static constexpr vector_rec::fixed_name message{"NEW ARRAY ALREADY ALLOCATED"};
};
using arrayn = vector_rec::arr<arrayn_m>;

// arrayn_register, _new, _resize and _free: the operations of containers/vector_face.h.
#define ARRAYN_FACE(F) VEC_ARRAY_CORE(arrayn, F)
ARRAYN_FACE(VEC_DECL)
