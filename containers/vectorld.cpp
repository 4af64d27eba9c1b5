// vectorld: the sparse vector of doubles over the shared sparse operations.
// It adds the scaled copy, the sums and the sort by value.
#include "containers/vectorld.h"

#include "containers/sparse_impl.h"

VECTORLD_FACE(VEC_DEF)

static int32_t by_index(const vectorld& v, int32_t i) { return v.index(i); }
static double by_value(const vectorld& v, int32_t i) { return v.value(i); }

void vectorld_copyto(vectorld& dst, const vectorld& src, double s) {
  vector_impl::copy_scaled<"_copyto_1">(dst, src, s);
}
void vectorld_negate(vectorld& v) { vector_impl::negate(v); }
int32_t vectorld_inlist(const vectorld& v, int32_t index) { return vector_impl::inlist(v, index); }
double vectorld_rowsum(const vectorld& v) {
  return vector_impl::sum_of<"_rowsum_0">(v, [](double x) { return x; });
}
double vectorld_norm_l1(const vectorld& v) {
  return vector_impl::sum_of<"_norm_l1_0">(v, [](double x) { return x < 0 ? -x : x; });
}
double vectorld_norm_l2(const vectorld& v) {
  return vector_impl::sum_of<"_norm_l2_0">(v, [](double x) { return x * x; });
}
void vectorld_map_sort(vectorld& v) { vector_impl::sort_pairs<"_map_sort_0">(v, by_index); }
void vectorld_data_sort(vectorld& v) { vector_impl::sort_pairs<"_data_sort_0">(v, by_value); }
