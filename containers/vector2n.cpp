// vector2n: the vector of vectorn records over the shared nested operations.
// Core and copies only.
#include "containers/vector2n.h"

#include "containers/vector_impl.h"

VECTOR2N_FACE(VEC_DEF)
