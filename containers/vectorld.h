// vectorld: the sparse vector of (index, double) pairs; a row of the sparse matrices.
// Pair i (1-based) is (v.index(i), v.value(i)); insert keeps the indices ascending.
#pragma once

#include <cstdint>
#include <cstdio>

#include "containers/vector_face.h"
#include "containers/vector_rec.h"

struct vectorld_m {
  using elem = double;
  static constexpr vector_rec::fixed_name name{"vectorld"};
  static constexpr bool real = true;
  static constexpr int32_t per_row = 5;
};
using vectorld = vector_rec::spvec<vectorld_m>;

// vectorld_register, _new, _resize, _free, _copyto, _one_more, _insert and _print (stdout, stream;
// pairs " (%5d)%10s", five to a row): the sparse operations of containers/vector_face.h.
#define VECTORLD_FACE(F) VEC_SPARSE_CORE(vectorld, double, F)
VECTORLD_FACE(VEC_DECL)
void vectorld_copyto(vectorld& dst, const vectorld& src, double s);  // values times s
void vectorld_negate(vectorld& v);
int32_t vectorld_inlist(const vectorld& v, int32_t index);  // position, or 0
double vectorld_rowsum(const vectorld& v);
double vectorld_norm_l1(const vectorld& v);
double vectorld_norm_l2(const vectorld& v);  // sum of squares, no root
void vectorld_map_sort(vectorld& v);         // by index, by exchange
void vectorld_data_sort(vectorld& v);        // by value, by exchange
