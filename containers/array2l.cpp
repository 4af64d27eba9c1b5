// array2l: the shared array operations under the names of this member.
// Sizes count rows or planes; each owns its block.
#include "containers/array2l.h"

#include "containers/array_impl.h"

ARRAY2L_FACE(VEC_DEF)
