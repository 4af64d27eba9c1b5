// arrayn: the shared array operations under the names of this member.
// Sizes are element counts.
#include "containers/arrayn.h"

#include "containers/array_impl.h"

ARRAYN_FACE(VEC_DEF)
