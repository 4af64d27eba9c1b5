// vectorb: the vector of unsigned bytes over the family's shared operations.
// It has the list operations and both inserts, but no byte reversal.
#include "containers/vectorb.h"

#include "containers/vector_impl.h"

VECTORB_FACE(VEC_DEF)
