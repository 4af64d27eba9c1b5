// vectorll: the sparse vector of 32-bit integers over the shared sparse operations.
// It adds the deletes; its sort is by index.
#include "containers/vectorll.h"

#include "containers/sparse_impl.h"

VECTORLL_FACE(VEC_DEF)

static int32_t by_index(const vectorll& v, int32_t i) { return v.index(i); }

void vectorll_sort(vectorll& v) { vector_impl::sort_pairs<"_sort_0">(v, by_index); }
void vectorll_delete(vectorll& v, int32_t index, int32_t value) {
  vector_impl::remove(v, index, value);
}
void vectorll_delete_index(vectorll& v, int32_t i) { vector_impl::remove_index(v, i); }
