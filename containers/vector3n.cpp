// vector3n: the vector of vector2n records over the shared nested operations.
// Core and copies only.
#include "containers/vector3n.h"

#include "containers/vector_impl.h"

VECTOR3N_FACE(VEC_DEF)
