// array2d: the shared array operations under the names of this member.
// Sizes count rows or planes; each owns its block.
#include "containers/array2d.h"

#include "containers/array_impl.h"

ARRAY2D_FACE(VEC_DEF)
void array2d_new(array2d& a, int32_t rows, int32_t cols) { vector_impl::anew(a, rows, cols); }
