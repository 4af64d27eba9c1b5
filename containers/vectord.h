// vectord: the growable 1-based vector of doubles, the model member of the vector family.
// Element i is v(i); v.data holds elements 1 to v.length at entries 0 to length - 1.
#pragma once

#include <cstdint>
#include <cstdio>
#include <utility>

#include "containers/vector_face.h"
#include "containers/vector_rec.h"
#include "containers/vectorl.h"
#include "containers/vectorn.h"
#include "containers/vectors.h"

struct vectord_m : vector_rec::real_traits {
  using elem = double;
  using scalar = double;
  static constexpr vector_rec::fixed_name name{"vectord"};
  static constexpr double big = 1.0e300;
  static constexpr bool bare_unlist = true;  // its unlist traces without the module name
};
using vectord = vector_rec::vec<vectord_m>;

// vectord_register, _new, _resize, _free, _copyto (copy, fill), _print (stdout, stream), _one_more,
// _enlist, unlist, _insert (sorted, at a position), _delete, _delete_index, _sort, _bigendian,
// _dot, _zaxpy, _add, _sub, _mul, _div, _addto, _subto, _multo, _divto (vector and scalar forms),
// _negate, _minmax (record and pair), _rowsum, _norm_l1, _norm_l2 and _sortix (into a vectorn or a
// vectorl): the operations of containers/vector_face.h.
#define VECTORD_FACE(F)                 \
  VEC_CORE(vectord, double, F)          \
  VEC_ONE_MORE(vectord, double, F)      \
  VEC_LISTS(vectord, double, unlist, F) \
  VEC_BIGENDIAN(vectord, F)             \
  VEC_INSERT_AT(vectord, double, F)     \
  VEC_ARITH(vectord, double, double, vectord_minmax, vector_rec::minmaxd, F)
VECTORD_FACE(VEC_DECL)
// kind 1: sum |x|; 2: sum x^2; 4: sum x^4; any other: the largest |x| (no roots).
double vectord_norm(const vectord& v, int16_t kind);
// The print layout for a plain array of n doubles, element 1 at data[0].
void vectord_print_vector(FILE* out, const double* data, int32_t n, const char* title);
// Copies between the double and the float member (rounded to float in the second).
void vectord_copyto(vectord& dst, const vectors& src);
void vectord_copyto(vectors& dst, const vectord& src);
