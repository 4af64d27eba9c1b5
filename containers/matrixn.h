// matrixn: the dense matrix of signed 16-bit integers (the per-mode window tables).
// Row-major and 1-based: m(i, j) is data[(i - 1) * cols + j - 1].
#pragma once

#include <cstdint>
#include <cstdio>

// rows and cols fit 16 bits; allocated counts the elements the storage holds (0: none).
struct matrixn {
  uint16_t rows = 0;
  uint16_t cols = 0;
  int32_t allocated = 0;
  int16_t* data = nullptr;

  int16_t& operator()(int32_t i, int32_t j) { return data[(i - 1) * cols + j - 1]; }
  int16_t operator()(int32_t i, int32_t j) const { return data[(i - 1) * cols + j - 1]; }
};

int matrixn_register();

// rows x cols zeros; m must hold no storage. Counts above 65535 are fatal
// "MATRIX DIMENSION ERROR".
void matrixn_new(matrixn& m, int32_t rows, int32_t cols);
// Grows to exactly rows x cols elements when that is more than it holds, keeping the old
// elements in storage order; never shrinks.
void matrixn_resize(matrixn& m, int32_t rows, int32_t cols);
void matrixn_free(matrixn& m);
void matrixn_copyto(matrixn& dst, const matrixn& src);
void matrixn_copyto(matrixn& m, int16_t value);
// Fatal "MATRIX DIMENSION ERROR" when the shapes differ. Results keep the low 16 bits. These
// trace and trap under their short names ("addto_0", "print_1").
void matrixn_addto(matrixn& a, const matrixn& b);
void matrixn_addto(matrixn& a, int16_t c);
void matrixn_subto(matrixn& a, const matrixn& b);
void matrixn_subto(matrixn& a, int16_t c);
void matrixn_multo(matrixn& a, int16_t k);
void matrixn_print(const matrixn& m, const char* title);
void matrixn_print(FILE* out, const matrixn& m, const char* title);
