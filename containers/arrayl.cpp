// arrayl: the shared array operations under the names of this member.
// Sizes are element counts.
#include "containers/arrayl.h"

#include "containers/array_impl.h"

ARRAYL_FACE(VEC_DEF)
