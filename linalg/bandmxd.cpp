// bandmxd: band storage, arithmetic, products, the in-place LU and its solves.
// Every entry of row i is addressed by its offset from the diagonal.
#include "linalg/bandmxd.h"

#include <algorithm>
#include <cmath>

#include "base/strings.h"
#include "linalg/sparsemx.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

// Does linear algebra on square matrices held row by row in one flat array, in two layouts under
// the same header. The band layout, reached through at and entry, serves the arithmetic, the
// products and the LU routines; the chol functions place n x n values through dense, so what one
// family stores the other cannot read. The solves take a factor, not the original matrix: factor
// first, then solve as often as needed. The two static vectors are work space reused between
// calls, so in-place products, or LU factorizations, must not run at the same time.
static vectord product_work{};  // the in-place product
static vectord row_norms{};     // the factorization's pivot scale

// Rows and columns count from 1. With half_band 1 the width is 3, so (2,1) lands at 3 + 0 = 3 and
// (2,2) at 4. There is no range check: outside the band the index falls into a neighbouring row's
// slots.
static inline int64_t at(const bandmxd& b, int32_t i, int32_t j) {
  return static_cast<int64_t>(i - 1) * b.width + (j - i + b.half_band);
}
static inline double& entry(bandmxd& b, int32_t i, int32_t j) { return b.data[at(b, i, j)]; }
static inline double entry(const bandmxd& b, int32_t i, int32_t j) { return b.data[at(b, i, j)]; }
// Counts slots, not matrix entries: the first and last rows also have slots for columns outside
// the matrix when half_band is above 0. The product is taken in 64 bits because 100000 rows of
// width 65535 already pass the 32-bit range.
static inline int64_t stored(const bandmxd& b) { return static_cast<int64_t>(b.length) * b.width; }

int bandmxd_register() {
  VEM_TRACE("bandmxd");
  return 0;
}

void bandmxd_new(bandmxd& b, int32_t n, int32_t bw) {
  VEM_TRACE("bandmxd_new_0");
  if (b.capacity != 0) vem_fatal_here("NEW MATRIX ALREADY ALLOCATED");
  bandmxd_resize(b, n, bw);
}

void bandmxd_resize(bandmxd& b, int32_t n, int32_t bw) {
  VEM_TRACE("bandmxd_resize_0");
  // The upper limit keeps the width within its 16 bits: 65535 gives half_band 32767 and width
  // 65535.
  if (n < 0 || bw < 0 || bw > 65535) vem_fatal_here("MATRIX DIMENSION ERROR");
  // The band is symmetric about the diagonal, so the width comes out odd: bw 4 and bw 5 both give
  // half_band 2 and width 5.
  b.half_band = static_cast<uint16_t>(bw / 2);
  b.width = static_cast<uint16_t>(2 * b.half_band + 1);
  b.length = n;
  int64_t need = stored(b);
  // Storage only grows; a smaller shape keeps the block and its capacity. Entries are not moved to
  // fit a new width, so after a change of shape old values no longer sit at their (i, j).
  if (need > b.capacity) {
    vem_block_grow(b.data, b.capacity, need, b.capacity);
    b.capacity = need;
  }
}

void bandmxd_free(bandmxd& b) {
  VEM_TRACE("bandmxd_free_0");
  vem_block_drop(b.data, b.capacity);
  b = bandmxd{};
}

double bandmxd_fetch(const bandmxd& b, int32_t i, int32_t j) {
  // Entries off the band read as zero, as do indices outside the matrix, so callers may loop over
  // full rows.
  if (i < 1 || j < 1 || i > b.length || j > b.length || std::abs(j - i) > b.half_band) return 0.0;
  return entry(b, i, j);
}

void bandmxd_store(bandmxd& b, int32_t i, int32_t j, double v) {
  // A value aimed outside the band or the matrix is dropped without a message, even when it is not
  // zero.
  if (i < 1 || j < 1 || i > b.length || j > b.length || std::abs(j - i) > b.half_band) return;
  entry(b, i, j) = v;
}

void bandmxd_copyto(bandmxd& dst, const bandmxd& src) {
  VEM_TRACE("bandmxd_copyto_0");
  // Passing twice the half_band reproduces the same width, since resize halves it and adds the
  // diagonal.
  bandmxd_resize(dst, src.length, 2 * src.half_band);
  std::copy(src.data, src.data + stored(src), dst.data);
}

void bandmxd_copyto(bandmxd& b, double v) {
  VEM_TRACE("bandmxd_copyto_1");
  std::fill(b.data, b.data + stored(b), v);
}

void bandmxd_identity(bandmxd& b) {
  VEM_TRACE("bandmxd_identity_0");
  // Works on the present shape, so the matrix must have been sized before.
  std::fill(b.data, b.data + stored(b), 0.0);
  for (int32_t i = 1; i <= b.length; ++i) entry(b, i, i) = 1.0;
}

// ---- Arithmetic ---------------------------------------------------------------------------

static void same_shape(const bandmxd& a, const bandmxd& b) {
  if (a.length != b.length || a.width != b.width) vem_fatal_here("MATRIX DIMENSION ERROR");
}

// Works slot by slot, so c may be a or b: c then already has the right shape and is not resized
// before its values are read.
template <class F>
static void combine(bandmxd& c, const bandmxd& a, const bandmxd& b, F f) {
  same_shape(a, b);
  if (c.length != a.length || c.width != a.width) bandmxd_resize(c, a.length, 2 * a.half_band);
  for (int64_t k = 0; k < stored(a); ++k) c.data[k] = f(a.data[k], b.data[k]);
}

// Hands f the slot number besides the value, which lets the two-matrix forms read the same slot of
// a. That is right only for equal shapes, hence their same_shape call beforehand.
template <class F>
static void each(bandmxd& c, F f) {
  for (int64_t k = 0; k < stored(c); ++k) c.data[k] = f(c.data[k], k);
}

void bandmxd_add(bandmxd& c, const bandmxd& a, const bandmxd& b) {
  VEM_TRACE("bandmxd_add_0");
  combine(c, a, b, [](double x, double y) { return x + y; });
}

void bandmxd_sub(bandmxd& c, const bandmxd& a, const bandmxd& b) {
  VEM_TRACE("bandmxd_sub_0");
  combine(c, a, b, [](double x, double y) { return x - y; });
}

void bandmxd_addto(bandmxd& c, const bandmxd& a) {
  VEM_TRACE("bandmxd_addto_0");
  same_shape(c, a);
  each(c, [&a](double x, int64_t k) { return x + a.data[k]; });
}

// Shifts the stored band only; entries outside it stay zero, so this is not the sum with a full
// matrix of s.
void bandmxd_addto(bandmxd& c, double s) {
  VEM_TRACE("bandmxd_addto_1");
  each(c, [s](double x, int64_t) { return x + s; });
}

void bandmxd_addto(bandmxd& c, const bandmxd& a, double s) {
  VEM_TRACE("bandmxd_addto_2");
  same_shape(c, a);
  each(c, [&a, s](double x, int64_t k) { return x + s * a.data[k]; });
}

void bandmxd_subto(bandmxd& c, const bandmxd& a) {
  VEM_TRACE("bandmxd_subto_0");
  same_shape(c, a);
  each(c, [&a](double x, int64_t k) { return x - a.data[k]; });
}

void bandmxd_subto(bandmxd& c, double s) {
  VEM_TRACE("bandmxd_subto_1");
  each(c, [s](double x, int64_t) { return x - s; });
}

void bandmxd_multo(bandmxd& c, double s) {
  VEM_TRACE("bandmxd_multo_0");
  each(c, [s](double x, int64_t) { return x * s; });
}

// ---- Products -----------------------------------------------------------------------------

static void operand_check(const bandmxd& b, const vectord& x) {
  if (x.length != b.length) vem_fatal_here("MATRIX DIMENSION ERROR");
}

static void fit_length(vectord& y, int32_t n) {
  if (y.length != n) vectord_resize(y, n, n);
}

// y(i) = put(y(i), (B x)(i)), or the transposed product; y is not x.
template <bool transposed, class Put>
static void product(vectord& y, const bandmxd& b, const vectord& x, Put put) {
  int32_t n = b.length, h = b.half_band;
  fit_length(y, n);
  for (int32_t i = 1; i <= n; ++i) {
    double s = 0.0;
    // t is the offset from the diagonal, cut where the row would leave the matrix: with n = 5 and
    // h = 2, row 1 takes 0 to 2 and row 4 takes -2 to 1. The transposed form walks column i over
    // the same offsets.
    for (int32_t t = std::max(-h, 1 - i); t <= std::min(h, n - i); ++t)
      s += (transposed ? entry(b, i + t, i) : entry(b, i, i + t)) * x(i + t);
    y(i) = put(y(i), s);
  }
}

static double assign(double, double s) { return s; }
static double plus(double y, double s) { return y + s; }
static double minus(double y, double s) { return y - s; }

// The forms that refuse x as the result: rows are written one at a time, so a shared vector would
// feed finished results into later rows. An empty matrix returns before the checks and leaves y as
// it was.
template <bool transposed>
static void checked_product(vectord& y, const bandmxd& b, const vectord& x,
                            double (*put)(double, double)) {
  if (b.length == 0) return;
  operand_check(b, x);
  if (&y == &x) vem_fatal_here("MATRIX OVERWRITE");
  product<transposed>(y, b, x, put);
}

void bandmxd_mv(vectord& y, const bandmxd& b, const vectord& x) {
  VEM_TRACE("bandmxd_mv_0");
  if (b.length == 0) return;
  operand_check(b, x);
  // An in-place product is gathered in product_work and copied back, because later rows still need
  // the old x.
  if (&y == &x) {
    product<false>(product_work, b, x, assign);
    vectord_copyto(y, product_work);
    return;
  }
  product<false>(y, b, x, assign);
}

void bandmxd_multo(vectord& x, const bandmxd& b) {
  VEM_TRACE("bandmxd_multo_1");
  bandmxd_mv(x, b, x);
}

void bandmxd_mvsum(vectord& y, const bandmxd& b, const vectord& x) {
  VEM_TRACE("bandmxd_mvsum_0");
  checked_product<false>(y, b, x, plus);
}

void bandmxd_mvdif(vectord& y, const bandmxd& b, const vectord& x) {
  VEM_TRACE("bandmxd_mvdif_0");
  checked_product<false>(y, b, x, minus);
}

void bandmxd_mtv(vectord& y, const bandmxd& b, const vectord& x) {
  VEM_TRACE("bandmxd_mtv_0");
  checked_product<true>(y, b, x, assign);
}

void bandmxd_mtvsum(vectord& y, const bandmxd& b, const vectord& x) {
  VEM_TRACE("bandmxd_mtvsum_0");
  checked_product<true>(y, b, x, plus);
}

void bandmxd_mtvdif(vectord& y, const bandmxd& b, const vectord& x) {
  VEM_TRACE("bandmxd_mtvdif_0");
  checked_product<true>(y, b, x, minus);
}

// ---- LU -------------------------------------------------------------------------------------

bool bandmxd_lu_factor(bandmxd& b) {
  VEM_TRACE("bandmxd_lu_factor_0");
  int32_t n = b.length, h = b.half_band;
  if (n == 0) return true;
  // Only the capacity is tested, so the length may still be that of another matrix; the norms are
  // therefore reached through data.
  if (row_norms.capacity < n) vectord_resize(row_norms, n, n);
  for (int32_t i = 1; i <= n; ++i) {
    // The largest magnitude of each row is taken before elimination changes it, so the pivot test
    // is relative to the row's original scale.
    double big = 0.0;
    for (int32_t j = std::max(1, i - h); j <= std::min(n, i + h); ++j)
      big = std::fmax(big, std::fabs(entry(b, i, j)));
    row_norms.data[i - 1] = big;
  }
  for (int32_t i = 1; i <= n; ++i) {
    // Row i of U, from the rows of U above and the part of row i already turned into L. For rows
    // (4, 2) and (2, 3): U starts 4, 2, then L(2,1) = 2 / 4 = 0.5 and U(2,2) = 3 - 0.5 * 2 = 2.
    for (int32_t j = i; j <= std::min(n, i + h); ++j) {
      double s = 0.0;
      for (int32_t t = std::max({1, i - h, j - h}); t < i; ++t)
        s += entry(b, i, t) * entry(b, t, j);
      entry(b, i, j) -= s;
    }
    double pivot = entry(b, i, i);
    // Written as a negated "greater than" so that a NaN pivot is refused too, as is a row of
    // zeros. On this return the matrix is already partly overwritten and is neither the original
    // nor a usable factor.
    if (!(std::fabs(pivot) > sparsemx_pivot_tolerance * row_norms.data[i - 1])) {
      if (FILE* f = debug_stream())
        std::fprintf(f, "ZERO PIVOT IN BAND LU_FACTOR ROW %d = %g\n", i, pivot);
      return false;
    }
    // Column i of L below the diagonal; its unit diagonal is implied and not stored. Rows are not
    // exchanged, so no entry arises outside the band.
    for (int32_t r = i + 1; r <= std::min(n, i + h); ++r) {
      double s = 0.0;
      for (int32_t t = std::max({1, r - h, i - h}); t < i; ++t)
        s += entry(b, r, t) * entry(b, t, i);
      entry(b, r, i) = (entry(b, r, i) - s) / pivot;
    }
  }
  return true;
}

static bool solve_check(vectord& y, const bandmxd& b, const vectord& rhs) {
  if (b.length == 0) return false;
  if (rhs.length != b.length) vem_fatal_here("MATRIX DIMENSION ERROR");
  // y may be rhs itself: the solves read rhs(i) before they write y(i).
  if (&y != &rhs) fit_length(y, b.length);
  return true;
}

void bandmxd_lu_solve(vectord& y, const bandmxd& b, const vectord& rhs) {
  VEM_TRACE("bandmxd_lu_solve_0");
  if (!solve_check(y, b, rhs)) return;
  int32_t n = b.length, h = b.half_band;
  // Forward through L, with no division because its diagonal is 1. With the factor 4, 2 / 0.5, 2
  // and right side (6, 5), y becomes (6, 5 - 0.5 * 6) = (6, 2).
  for (int32_t i = 1; i <= n; ++i) {
    double s = 0.0;
    for (int32_t t = std::max(1, i - h); t < i; ++t) s += entry(b, i, t) * y(t);
    y(i) = rhs(i) - s;
  }
  // Back through U: y(2) = 2 / 2 = 1, then y(1) = (6 - 2 * 1) / 4 = 1.
  for (int32_t i = n; i >= 1; --i) {
    double s = 0.0;
    for (int32_t t = i + 1; t <= std::min(n, i + h); ++t) s += entry(b, i, t) * y(t);
    y(i) = (y(i) - s) / entry(b, i, i);
  }
}

void bandmxd_lu_solvet(vectord& y, const bandmxd& b, const vectord& rhs) {
  VEM_TRACE("bandmxd_lu_solvet_0");
  if (!solve_check(y, b, rhs)) return;
  int32_t n = b.length, h = b.half_band;
  // The transposed system swaps the roles: U transposed comes first and divides by the pivots,
  // then L transposed with its unit diagonal.
  for (int32_t i = 1; i <= n; ++i) {
    double s = 0.0;
    for (int32_t t = std::max(1, i - h); t < i; ++t) s += entry(b, t, i) * y(t);
    y(i) = (rhs(i) - s) / entry(b, i, i);
  }
  for (int32_t i = n; i >= 1; --i) {
    double s = 0.0;
    for (int32_t t = i + 1; t <= std::min(n, i + h); ++t) s += entry(b, t, i) * y(t);
    y(i) = y(i) - s;
  }
}

// ---- The dense family -------------------------------------------------------------------------

static inline double dense(const bandmxd& b, int32_t i, int32_t j) {
  return b.data[static_cast<int64_t>(i - 1) * b.length + j - 1];
}
static inline double& dense(bandmxd& b, int32_t i, int32_t j) {
  return b.data[static_cast<int64_t>(i - 1) * b.length + j - 1];
}

// Reads only the lower triangle of a, so l may be a itself. The diagonal of l holds reciprocals,
// sparing the solves a division: (4, 2 / 2, 5) gives 0.5, then 2 * 0.5 = 1, then 1 / sqrt(5 - 1) =
// 0.5. With negate, -a is factored.
bool bandmxd_chol_factor(const bandmxd& a, bandmxd& l, bool negate) {
  VEM_TRACE("bandmxd_chol_factor_0");
  int32_t n = a.length;
  VEM_ASSERT(a.capacity >= static_cast<int64_t>(n) * n, "the dense form holds n x n values");
  if (&l != &a) bandmxd_resize(l, n, n);
  double s = negate ? -1.0 : 1.0;
  bool ok = true;
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= i; ++j) {
      double v = s * dense(a, i, j);
      for (int32_t k = 1; k < j; ++k) v -= dense(l, i, k) * dense(l, j, k);
      if (j < i) {
        dense(l, i, j) = v * dense(l, j, j);
      } else if (v > 0) {
        dense(l, i, i) = 1.0 / std::sqrt(v);
      } else {
        // A pivot that is not positive makes the result false, yet the factor is completed: -9 is
        // taken as 9 and stored as 1/3, and zero is replaced by 1.
        ok = false;
        dense(l, i, i) = v != 0.0 ? 1.0 / std::sqrt(std::fabs(v)) : 1.0;
      }
    }
  // The mirrored upper triangle lets bandmxd_chol_back read L transposed along rows.
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j < i; ++j) dense(l, j, i) = dense(l, i, j);
  return ok;
}

// Does not size y, which must already hold l.length values; y may be b.
void bandmxd_chol_forward(vectord& y, const bandmxd& l, const vectord& b) {
  VEM_TRACE("bandmxd_chol_forward_0");
  for (int32_t i = 1; i <= l.length; ++i) {
    double s = b(i);
    for (int32_t k = 1; k < i; ++k) s -= dense(l, i, k) * y(k);
    y(i) = s * dense(l, i, i);
  }
}

void bandmxd_chol_back(vectord& y, const bandmxd& l, const vectord& b) {
  VEM_TRACE("bandmxd_chol_back_0");
  for (int32_t i = l.length; i >= 1; --i) {
    double s = b(i);
    for (int32_t k = i + 1; k <= l.length; ++k) s -= dense(l, i, k) * y(k);
    y(i) = s * dense(l, i, i);
  }
}

void bandmxd_chol_solve(vectord& y, const bandmxd& l, const vectord& b) {
  VEM_TRACE("bandmxd_chol_solve_0");
  if (b.length != l.length) vem_fatal_here("MATRIX DIMENSION ERROR");
  if (&y != &b) fit_length(y, b.length);
  bandmxd_chol_forward(y, l, b);
  // The second sweep runs in place on the result of the first.
  bandmxd_chol_back(y, l, y);
}

void bandmxd_print(FILE* file, const bandmxd& b, const char* title) {
  VEM_TRACE("bandmxd_print_0");
  std::fprintf(file, "%s\n", title);
  strings s{};
  strings_scope hold(s);
  // Prints ten diagonals to a block, headed by their offsets: width 3 gives -1, 0, 1. Slots
  // outside the matrix are printed as well.
  for (int32_t c0 = 1; c0 <= b.width; c0 += 10) {
    int32_t c1 = std::min<int32_t>(b.width, c0 + 9);
    for (int32_t c = c0; c <= c1; ++c) std::fprintf(file, "%11d", c - b.half_band - 1);
    std::fprintf(file, "\n");
    for (int32_t i = 1; i <= b.length; ++i) {
      std::fprintf(file, "%6d", i);
      for (int32_t c = c0; c <= c1; ++c) {
        strings_fmt(s, b.data[static_cast<int64_t>(i - 1) * b.width + c - 1]);
        std::fprintf(file, "  %s", strings_text(s));
      }
      std::fprintf(file, "\n");
    }
  }
}
