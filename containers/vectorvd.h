// vectorvd: a vector of references to vectord records that other structures own.
// It reaches vectors spread over a record by one index; new slots hold null references.
#pragma once

#include <cstdint>
#include <cstdio>

#include "containers/vector_face.h"
#include "containers/vector_rec.h"
#include "containers/vectord.h"

struct vectorvd_m : vector_rec::nested_traits {
  using elem = vectord*;
  static constexpr vector_rec::fixed_name name{"vectorvd"};
  static constexpr vector_rec::fixed_name word{"VECTORV"};
  static constexpr int64_t width = sizeof(vectord);  // counted per slot as in vector2d
};
using vectorvd = vector_rec::vec<vectorvd_m>;

// vectorvd_register, _new, _resize, _free and _print: the nested operations of
// containers/vector_face.h. With inner != 0, free releases the blocks of the referred vectors (the
// records stay with their owners); a null reference prints as an empty vector.
#define VECTORVD_FACE(F) VEC_NESTED_CORE(vectorvd, F)
VECTORVD_FACE(VEC_DECL)
