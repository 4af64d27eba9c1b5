// vectors: the growable 1-based vector of single floats, with the arithmetic of vectord.
// Sums, dot products and norms add in double; results are rounded to float when stored.
#pragma once

#include <cstdint>
#include <cstdio>
#include <utility>

#include "containers/vector_face.h"
#include "containers/vector_rec.h"
#include "containers/vectorl.h"
#include "containers/vectorn.h"

struct vectors_m : vector_rec::real_traits {
  using elem = float;
  using scalar = float;
  static constexpr vector_rec::fixed_name name{"vectors"};
  static constexpr double big = 1.0e37;
  static constexpr bool bare_minmax = true;  // its min-max forms trace without the module name
};
using vectors = vector_rec::vec<vectors_m>;

// vectors_register, _new, _resize, _free, _copyto (copy, fill), _print (stdout, stream), _one_more,
// _enlist, _unlist, _insert (sorted), _delete, _delete_index, _sort, _bigendian, the arithmetic of
// vectord with float scalars, minmax (record and pair, from 1e37; the pair scanned in double) and
// _sortix (compared in double): the operations of containers/vector_face.h.
#define VECTORS_FACE(F)                        \
  VEC_CORE(vectors, float, F)                  \
  VEC_ONE_MORE(vectors, float, F)              \
  VEC_LISTS(vectors, float, vectors_unlist, F) \
  VEC_BIGENDIAN(vectors, F)                    \
  VEC_ARITH(vectors, float, float, minmax, vector_rec::minmaxs, F)
VECTORS_FACE(VEC_DECL)
