// matrixn: the dense matrix of 16-bit integers; storage through the traced allocator.
// Arithmetic is element-wise over rows x cols and wraps to 16 bits as the element does.
#include "containers/matrixn.h"

#include "containers/vector_impl.h"

int matrixn_register() {
  VEM_TRACE("matrixn");
  return 0;
}

static int32_t elements(const matrixn& m) { return m.rows * m.cols; }

static void set_shape(matrixn& m, int32_t rows, int32_t cols, const char* tn) {
  if (rows < 0 || cols < 0 || rows > UINT16_MAX || cols > UINT16_MAX ||
      static_cast<int64_t>(rows) * cols > INT32_MAX)
    vem_fatal_in("MATRIX DIMENSION ERROR", tn);
  if (rows * cols > m.allocated) {
    vem_block_grow(m.data, m.allocated, rows * cols, elements(m));
    m.allocated = rows * cols;
  }
  m.rows = static_cast<uint16_t>(rows);
  m.cols = static_cast<uint16_t>(cols);
}

void matrixn_new(matrixn& m, int32_t rows, int32_t cols) {
  VEM_TRACE("matrixn_new_0");
  if (m.allocated != 0) vem_fatal_here("NEW MATRIX ALREADY ALLOCATED");
  set_shape(m, rows, cols, "matrixn_new_0");
}

void matrixn_resize(matrixn& m, int32_t rows, int32_t cols) {
  VEM_TRACE("matrixn_resize_0");
  set_shape(m, rows, cols, "matrixn_resize_0");
}

void matrixn_free(matrixn& m) {
  VEM_TRACE("matrixn_free_0");
  vem_block_drop(m.data, m.allocated);
  m.rows = 0;
  m.cols = 0;
  m.allocated = 0;
}

void matrixn_copyto(matrixn& dst, const matrixn& src) {
  VEM_TRACE("matrixn_copyto_0");
  set_shape(dst, src.rows, src.cols, "matrixn_copyto_0");
  for (int32_t k = 0; k < elements(src); ++k) dst.data[k] = src.data[k];
}

template <class F>
static void each(matrixn& m, F f) {
  for (int32_t k = 0; k < elements(m); ++k) m.data[k] = static_cast<int16_t>(f(m.data[k], k));
}

void matrixn_copyto(matrixn& m, int16_t value) {
  VEM_TRACE("matrixn_copyto_1");
  each(m, [=](int16_t, int32_t) { return value; });
}

static void same_shape(const matrixn& a, const matrixn& b, const char* tn) {
  if (a.rows != b.rows || a.cols != b.cols) vem_fatal_in("MATRIX DIMENSION ERROR", tn);
}

void matrixn_addto(matrixn& a, const matrixn& b) {
  VEM_TRACE("addto_0");
  same_shape(a, b, "addto_0");
  each(a, [&](int16_t x, int32_t k) { return x + b.data[k]; });
}

void matrixn_addto(matrixn& a, int16_t c) {
  VEM_TRACE("addto_1");
  each(a, [=](int16_t x, int32_t) { return x + c; });
}

void matrixn_subto(matrixn& a, const matrixn& b) {
  VEM_TRACE("subto_0");
  same_shape(a, b, "subto_0");
  each(a, [&](int16_t x, int32_t k) { return x - b.data[k]; });
}

void matrixn_subto(matrixn& a, int16_t c) {
  VEM_TRACE("subto_1");
  each(a, [=](int16_t x, int32_t) { return x - c; });
}

void matrixn_multo(matrixn& a, int16_t k) {
  VEM_TRACE("multo_0");
  each(a, [=](int16_t x, int32_t) { return x * k; });
}

void matrixn_print(FILE* out, const matrixn& m, const char* title) {
  VEM_TRACE("print_1");
  std::fprintf(out, "%s\n", title);
  for (int32_t i = 1; i <= m.rows; ++i) {
    std::fprintf(out, "%6d", i);
    for (int32_t j = 1; j <= m.cols; ++j) std::fprintf(out, "  %d", m(i, j));
    std::fputs("\n", out);
  }
}

void matrixn_print(const matrixn& m, const char* title) {
  VEM_TRACE("print_0");
  matrixn_print(stdout, m, title);
}
