// arrayd: the shared array operations under the names of this member.
// Sizes are element counts.
#include "containers/arrayd.h"

#include "containers/array_impl.h"

ARRAYD_FACE(VEC_DEF)
