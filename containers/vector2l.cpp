// vector2l: the vector of vectorl records over the shared nested operations.
// Core and copies only.
#include "containers/vector2l.h"

#include "containers/vector_impl.h"

VECTOR2L_FACE(VEC_DEF)
