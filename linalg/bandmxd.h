// bandmxd: the square matrix of doubles stored by its band, factored in place without pivoting.
// The band preconditioner of the Lanczos and normal-equation methods.
#pragma once

#include <cstdint>
#include <cstdio>

#include "containers/vectord.h"

// Entry (i, j) with |j - i| <= half_band sits at data[(i - 1) width + j - i + half_band];
// entries farther out are zero and not stored. After bandmxd_lu_factor the strict lower band
// holds L (unit diagonal implied) and the diagonal and upper band hold U. capacity counts
// the doubles allocated (64-bit: n times the width can pass 2^31). The zero record is empty.
struct bandmxd {
  uint16_t half_band = 0;
  uint16_t width = 0;
  int32_t length = 0;
  int64_t capacity = 0;
  double* data = nullptr;
};

// A bandwidth bw gives half_band bw / 2 and width 2 half_band + 1 (even bw rounds down).
// B must own no storage ("NEW MATRIX ALREADY ALLOCATED").
void bandmxd_new(bandmxd& b, int32_t n, int32_t bw);
// Sets the shape; storage grows (zero-filled, old values kept in storage order) only when
// n times the width exceeds the capacity. Callers fill the matrix afresh after a resize.
void bandmxd_resize(bandmxd& b, int32_t n, int32_t bw);
void bandmxd_free(bandmxd& b);
// Untraced: per entry. Outside the band fetch gives 0 and store does nothing.
double bandmxd_fetch(const bandmxd& b, int32_t i, int32_t j);
void bandmxd_store(bandmxd& b, int32_t i, int32_t j, double v);
void bandmxd_copyto(bandmxd& dst, const bandmxd& src);
void bandmxd_copyto(bandmxd& b, double v);  // every stored value
// Zero band with 1 on the diagonal.
void bandmxd_identity(bandmxd& b);
int bandmxd_register();

// Over all stored values; operands of equal length and width ("MATRIX DIMENSION ERROR").
void bandmxd_add(bandmxd& c, const bandmxd& a, const bandmxd& b);
void bandmxd_sub(bandmxd& c, const bandmxd& a, const bandmxd& b);
void bandmxd_addto(bandmxd& c, const bandmxd& a);
void bandmxd_addto(bandmxd& c, double s);
void bandmxd_addto(bandmxd& c, const bandmxd& a, double s);
void bandmxd_subto(bandmxd& c, const bandmxd& a);
void bandmxd_subto(bandmxd& c, double s);
void bandmxd_multo(bandmxd& c, double s);

// Products: x of length n ("MATRIX DIMENSION ERROR"), y resized to n. Only bandmxd_mv may
// take y as x (computed in place); the others stop with "MATRIX OVERWRITE".
void bandmxd_mv(vectord& y, const bandmxd& b, const vectord& x);
void bandmxd_multo(vectord& x, const bandmxd& b);  // x = B x
void bandmxd_mvsum(vectord& y, const bandmxd& b, const vectord& x);
void bandmxd_mvdif(vectord& y, const bandmxd& b, const vectord& x);
void bandmxd_mtv(vectord& y, const bandmxd& b, const vectord& x);
void bandmxd_mtvsum(vectord& y, const bandmxd& b, const vectord& x);
void bandmxd_mtvdif(vectord& y, const bandmxd& b, const vectord& x);

// LU in place (Doolittle, no pivoting). A pivot at most sparsemx_pivot_tolerance times the
// largest magnitude of its row writes a debug line and returns false (factor partial).
bool bandmxd_lu_factor(bandmxd& b);
// y = (L U)^-1 b and (L U)^-T b with the factored B; y resized to n and may be b.
void bandmxd_lu_solve(vectord& y, const bandmxd& b, const vectord& rhs);
void bandmxd_lu_solvet(vectord& y, const bandmxd& b, const vectord& rhs);

// The dense family: the storage read as an n x n matrix, n values a row. chol_factor gives
// the reciprocal root pivots on the diagonal and the factor in both triangles; false when a
// pivot was not positive (completed with its magnitude). A must hold n x n values.
bool bandmxd_chol_factor(const bandmxd& a, bandmxd& l, bool negate);
void bandmxd_chol_forward(vectord& y, const bandmxd& l, const vectord& b);
void bandmxd_chol_back(vectord& y, const bandmxd& l, const vectord& b);
void bandmxd_chol_solve(vectord& y, const bandmxd& l, const vectord& b);

void bandmxd_print(FILE* file, const bandmxd& b, const char* title);
