// vectortf: the growable 1-based vector of byte flags (one per variable of a problem).
// Its operations behave as those of vectord (containers/vectord.h); it has no order.
#pragma once

#include <cstdint>
#include <cstdio>

#include "containers/vector_face.h"
#include "containers/vector_rec.h"

struct vectortf_m : vector_rec::flat_traits {
  using elem = uint8_t;
  static constexpr vector_rec::fixed_name name{"vectortf"};
  static constexpr const char* item = "  %d";
};
using vectortf = vector_rec::vec<vectortf_m>;

// vectortf_register, _new, _resize, _free, _copyto (copy, fill), _print (stdout, stream) and
// _one_more: the operations of containers/vector_face.h.
#define VECTORTF_FACE(F)         \
  VEC_CORE(vectortf, uint8_t, F) \
  VEC_ONE_MORE(vectortf, uint8_t, F)
VECTORTF_FACE(VEC_DECL)
