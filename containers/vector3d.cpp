// vector3d: the vector of vector2d records over the shared nested operations.
// Every operation loops over its elements and calls the vector2d one.
#include "containers/vector3d.h"

#include "containers/vector_impl.h"

VECTOR3D_FACE(VEC_DEF)
