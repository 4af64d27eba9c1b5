// array2s: the shared array operations under the names of this member.
// Sizes count rows or planes; each owns its block.
#include "containers/array2s.h"

#include "containers/array_impl.h"

ARRAY2S_FACE(VEC_DEF)
void array2s_new(array2s& a, int32_t rows, int32_t cols) { vector_impl::anew(a, rows, cols); }
