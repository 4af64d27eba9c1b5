// vectord: the vector of doubles over the family's shared operations.
// Besides the common set it has the norm by kind, print_vector and the float copies.
#include "containers/vectord.h"

#include "containers/vector_impl.h"

VECTORD_FACE(VEC_DEF)
double vectord_norm(const vectord& v, int16_t kind) { return vector_impl::norm(v, kind); }
void vectord_print_vector(FILE* out, const double* data, int32_t n, const char* title) {
  vector_impl::print_plain<vectord_m>(out, data, n, title);
}
void vectord_copyto(vectord& dst, const vectors& src) {
  vector_impl::copy_as<vectord_m, "_copyto_2">(dst, src);
}
void vectord_copyto(vectors& dst, const vectord& src) {
  vector_impl::copy_as<vectord_m, "_copyto_3">(dst, src);
}
