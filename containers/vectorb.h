// vectorb: the growable 1-based vector of unsigned bytes.
// The operations behave as those of vectord (containers/vectord.h) on byte elements.
#pragma once

#include <cstdint>
#include <cstdio>

#include "containers/vector_face.h"
#include "containers/vector_rec.h"

struct vectorb_m : vector_rec::flat_traits {
  using elem = uint8_t;
  static constexpr vector_rec::fixed_name name{"vectorb"};
};
using vectorb = vector_rec::vec<vectorb_m>;

// vectorb_register, _new, _resize, _free, _copyto (copy, fill), _print (stdout, stream), _one_more,
// _enlist, _unlist, _insert (sorted, at a position), _delete, _delete_index and _sort: the
// operations of containers/vector_face.h.
#define VECTORB_FACE(F)                          \
  VEC_CORE(vectorb, uint8_t, F)                  \
  VEC_ONE_MORE(vectorb, uint8_t, F)              \
  VEC_LISTS(vectorb, uint8_t, vectorb_unlist, F) \
  VEC_INSERT_AT(vectorb, uint8_t, F)
VECTORB_FACE(VEC_DECL)
