// vectortf: the vector of byte flags over the family's shared operations.
// It has only the core and one_more: flags have no order.
#include "containers/vectortf.h"

#include "containers/vector_impl.h"

VECTORTF_FACE(VEC_DEF)
