// vectorll: the sparse vector of (index, 32-bit integer) pairs, as the periodic node pairs.
// Pair i (1-based) is (v.index(i), v.value(i)); insert keeps the indices ascending.
#pragma once

#include <cstdint>
#include <cstdio>

#include "containers/vector_face.h"
#include "containers/vector_rec.h"

struct vectorll_m {
  using elem = int32_t;
  static constexpr vector_rec::fixed_name name{"vectorll"};
  static constexpr bool real = false;
  static constexpr int32_t per_row = 10;
};
using vectorll = vector_rec::spvec<vectorll_m>;

// vectorll_register, _new, _resize, _free, _copyto, _one_more, _insert and _print (stdout, stream;
// pairs " (%5d)%5d", ten to a row): the sparse operations of containers/vector_face.h.
#define VECTORLL_FACE(F) VEC_SPARSE_CORE(vectorll, int32_t, F)
VECTORLL_FACE(VEC_DECL)
void vectorll_sort(vectorll& v);  // by index, by exchange
// Removes the first pair equal in both index and value.
void vectorll_delete(vectorll& v, int32_t index, int32_t value);
void vectorll_delete_index(vectorll& v, int32_t i);  // i from 1 to the length
