// array2n: the shared array operations under the names of this member.
// Sizes count rows or planes; each owns its block.
#include "containers/array2n.h"

#include "containers/array_impl.h"

ARRAY2N_FACE(VEC_DEF)
