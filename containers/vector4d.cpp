// vector4d: the vector of vector3d records over the shared nested operations.
// Every operation loops over its elements and calls the vector3d one.
#include "containers/vector4d.h"

#include "containers/vector_impl.h"

VECTOR4D_FACE(VEC_DEF)
