// arrayd: the fixed-size 1-based array of doubles (a size and a block, no capacity).
// Element i is a(i); a fresh element is 0.
#pragma once

#include <cstdint>

#include "containers/vector_face.h"
#include "containers/vector_rec.h"

struct arrayd_m : vector_rec::arr_traits {
  using elem = double;
  static constexpr vector_rec::fixed_name name{"arrayd"};
  static constexpr vector_rec::fixed_name message{"NEW ARRAY ALREADY ALLOCATED"};
};
using arrayd = vector_rec::arr<arrayd_m>;

// arrayd_register, _new, _resize and _free: the operations of containers/vector_face.h.
#define ARRAYD_FACE(F) VEC_ARRAY_CORE(arrayd, F)
ARRAYD_FACE(VEC_DECL)
