// array3s: the shared array operations under the names of this member.
// Sizes count rows or planes; each owns its block.
#include "containers/array3s.h"

#include "containers/array_impl.h"

ARRAY3S_FACE(VEC_DEF)
void array3s_new(array3s& a, int32_t planes, int32_t rows, int32_t cols) {
  vector_impl::anew(a, planes, rows, cols);
}
