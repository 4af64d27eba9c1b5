// vector2d: a vector of vectord records (sets of per-variable vectors), and the work pool.
// Element i is the whole vectord u(i), held in place; its block belongs to the vector2d.
#pragma once

#include <cstdint>
#include <cstdio>

#include "containers/vector_face.h"
#include "containers/vector_rec.h"
#include "containers/vectord.h"

struct vector2d_m : vector_rec::nested_traits {
  using elem = vectord;
  using scalar = double;
  static constexpr vector_rec::fixed_name name{"vector2d"};
  static constexpr vector_rec::fixed_name word{"VECTOR2"};
};
using vector2d = vector_rec::vec<vector2d_m>;

// vector2d_register, _new, _resize, _free, _print, _copyto (copy, fill), _negate, _dot, _zaxpy,
// _add, _sub, _mul, _div, _addto, _subto, _multo and _divto (vector and value forms): the nested
// operations of containers/vector_face.h.
#define VECTOR2D_FACE(F)                 \
  VEC_NESTED_CORE(vector2d, F)           \
  VEC_NESTED_COPIES(vector2d, double, F) \
  VEC_NESTED_ARITH(vector2d, F)
VECTOR2D_FACE(VEC_DECL)

// ---- The work-vector pool --------------------------------------------------------------
// Scratch vectords lent out and given back without releasing memory. A slot is free while
// its vector has length 0; length counts the slots ever handed out, capacity the most it
// may hold. Every slot is a record of its own, so a vector on loan stays valid when
// vector2d_resize grows the pool.
struct vector2d_pool {
  int32_t length = 0;
  int32_t capacity = 0;
  vectord** slots = nullptr;

  vectord& operator()(int32_t i) { return *slots[i - 1]; }
};

void vector2d_resize(vector2d_pool& pool, int32_t length, int32_t capacity);
// Releases the slots; inner != 0 releases their blocks too, lent or free.
void vector2d_free(vector2d_pool& pool, uint8_t inner);
// The first free slot resized to length n (its old values stay), else a new slot; fatal
// "WORKSPACE OVERRUN" when every slot is lent and the pool is full. Never grows the pool.
vectord& vector2d_get_work(vector2d_pool& pool, int32_t n);
void vector2d_free_work(vectord& w);  // sets its length to 0
