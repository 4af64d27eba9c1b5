// vector2t: the vector of vectort records over the shared nested operations.
// Core and copies only; the fill value is a flag.
#include "containers/vector2t.h"

#include "containers/vector_impl.h"

VECTOR2T_FACE(VEC_DEF)
