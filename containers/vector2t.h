// vector2t: a vector of bit vectors (the marked cells of the point finders and plot grids).
// The fill form of copyto clears every bit for 0 and sets every bit otherwise.
#pragma once

#include <cstdint>
#include <cstdio>

#include "containers/vector_face.h"
#include "containers/vector_rec.h"
#include "containers/vectort.h"

struct vector2t_m : vector_rec::nested_traits {
  using elem = vectort;
  static constexpr vector_rec::fixed_name name{"vector2t"};
  static constexpr vector_rec::fixed_name word{"VECTOR2"};
};
using vector2t = vector_rec::vec<vector2t_m>;

// vector2t_register, _new, _resize, _free, _print, _copyto (copy, fill): the nested operations of
// containers/vector_face.h.
#define VECTOR2T_FACE(F)       \
  VEC_NESTED_CORE(vector2t, F) \
  VEC_NESTED_COPIES(vector2t, int32_t, F)
VECTOR2T_FACE(VEC_DECL)
