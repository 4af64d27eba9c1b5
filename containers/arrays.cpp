// arrays: the shared array operations under the names of this member.
// Sizes are element counts.
#include "containers/arrays.h"

#include "containers/array_impl.h"

ARRAYS_FACE(VEC_DEF)
