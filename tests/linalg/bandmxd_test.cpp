// Banded matrices: layout, products against a dense reference, the in-place LU and its
// solves, pivot failure, the dense Cholesky family and the identity.
#include <gtest/gtest.h>

#include <random>

#include "linalg/bandmxd.h"
#include "linalg_fixture.h"

TEST(Bandmxd, EvenWidthRoundsDownAndOutsideIsZero) {
  Band b;
  // The asked width 4 gives a half band of 4 / 2 = 2, and the stored width becomes 2 * 2 + 1 = 5.
  bandmxd_resize(b, 6, 4);
  EXPECT_EQ(b.b.half_band, 2);
  EXPECT_EQ(b.b.width, 5);
  // Column 4 is three off the diagonal of row 1, past the half band, so the store is dropped
  // without a trap and the fetch reads 0; column 3 is the last one the row keeps.
  bandmxd_store(b, 1, 4, 9.0);
  EXPECT_EQ(bandmxd_fetch(b, 1, 4), 0.0);
  bandmxd_store(b, 1, 3, 9.0);
  EXPECT_EQ(bandmxd_fetch(b, 1, 3), 9.0);
  bandmxd_identity(b);
  for (int32_t i = 1; i <= 6; ++i)
    for (int32_t j = 1; j <= 6; ++j) EXPECT_EQ(bandmxd_fetch(b, i, j), i == j ? 1.0 : 0.0);
}

TEST(Bandmxd, TridiagonalLuAndSolves) {
  Band b;
  bandmxd_resize(b, 3, 3);
  Dense a = {{2, 1, 0}, {1, 2, 1}, {0, 1, 2}};
  for (int32_t i = 1; i <= 3; ++i)
    for (int32_t j = 1; j <= 3; ++j) bandmxd_store(b, i, j, a[i - 1][j - 1]);
  ASSERT_TRUE(bandmxd_lu_factor(b));
  // The factor overwrites the matrix, with multipliers below the diagonal and pivots on it. Row 2
  // has 1 / 2 = 0.5 and 2 - 0.5 * 1 = 1.5; row 3 has 1 / 1.5 = 2/3 and 2 - 2/3 = 4/3.
  EXPECT_DOUBLE_EQ(bandmxd_fetch(b, 2, 1), 0.5);
  EXPECT_DOUBLE_EQ(bandmxd_fetch(b, 2, 2), 1.5);
  EXPECT_DOUBLE_EQ(bandmxd_fetch(b, 3, 2), 2.0 / 3.0);
  EXPECT_DOUBLE_EQ(bandmxd_fetch(b, 3, 3), 4.0 / 3.0);
  Vec rhs({3, 4, 3}), y;
  bandmxd_lu_solve(y, b, rhs);
  EXPECT_LT(max_diff(y.values(), {1, 1, 1}), 1e-15);
  bandmxd_lu_solve(rhs, b, rhs);  // in place
  EXPECT_LT(max_diff(rhs.values(), {1, 1, 1}), 1e-15);
  Vec shorter({1, 2});
  EXPECT_EQ(fatal_message([&] { bandmxd_lu_solve(y, b, shorter); }),
            "MATRIX DIMENSION ERROR IN bandmxd_lu_solve_0");
  // An order of zero returns before the length check, so the two-entry right side does not trap
  // and y keeps its three entries.
  Band empty;
  bandmxd_lu_solve(y, empty, shorter);  // nothing
  EXPECT_EQ(y.v.length, 3);
}

TEST(Bandmxd, RandomBandLuMatchesDenseSolves) {
  std::mt19937 gen(4);
  for (int trial = 0; trial < 8; ++trial) {
    int n = 5 + 9 * trial, h = 1 + trial % 4;
    Dense a = random_matrix(gen, n, h, 0.8, false, 0.4);
    Band b;
    bandmxd_resize(b, n, 2 * h + 1);
    for (int32_t i = 1; i <= n; ++i)
      for (int32_t j = 1; j <= n; ++j) bandmxd_store(b, i, j, a[i - 1][j - 1]);
    std::vector<double> xs(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) xs[static_cast<size_t>(i)] = std::cos(i);
    Vec x(xs), y;
    bandmxd_mv(y, b, x);
    EXPECT_LT(max_diff(y.values(), dense_mv(a, xs)), 1e-12);
    bandmxd_mtv(y, b, x);
    EXPECT_LT(max_diff(y.values(), dense_mv(a, xs, true)), 1e-12);
    // After this x holds A x, so the solves below take a fresh right side from xs.
    bandmxd_mv(x, b, x);  // in place
    EXPECT_LT(max_diff(x.values(), dense_mv(a, xs)), 1e-12);
    EXPECT_EQ(fatal_message([&] { bandmxd_mvsum(x, b, x); }),
              "MATRIX OVERWRITE IN bandmxd_mvsum_0");
    // The factor replaces the matrix, so the products above have to come first.
    ASSERT_TRUE(bandmxd_lu_factor(b));
    Vec rhs(xs);
    bandmxd_lu_solve(y, b, rhs);
    EXPECT_LT(max_diff(y.values(), dense_solve(a, xs)), 1e-12);
    bandmxd_lu_solvet(y, b, rhs);
    EXPECT_LT(max_diff(y.values(), dense_solve(transposed(a), xs)), 1e-12);
  }
}

TEST(Bandmxd, ZeroPivotIsReported) {
  Band b;
  bandmxd_resize(b, 2, 3);
  bandmxd_store(b, 1, 2, 1.0);
  bandmxd_store(b, 2, 1, 1.0);  // [[0, 1], [1, 0]]: no pivot without exchanges
  debug_capture dbg;
  EXPECT_FALSE(bandmxd_lu_factor(b));
  expect_logged(dbg.text(), "ZERO PIVOT IN BAND LU_FACTOR ROW 1 = 0\n");
  // A failed factor must not divide by the zero pivot; infinities would show up here.
  for (int32_t i = 1; i <= 2; ++i)
    for (int32_t j = 1; j <= 2; ++j) EXPECT_TRUE(std::isfinite(bandmxd_fetch(b, i, j)));
}

TEST(Bandmxd, DenseCholeskyFamily) {
  Band a, l;
  bandmxd_resize(a, 2, 2);
  double v[4] = {4, 2, 2, 5};
  for (int k = 0; k < 4; ++k) a.b.data[k] = v[k];
  // L is [2 0; 1 2]. Its diagonal is kept as reciprocals, 1 / 2 and 1 / sqrt(5 - 1), and the
  // off-diagonal 1 stands on both sides. The solve gives (1, 1) forward, then (0.25, 0.5) back.
  ASSERT_TRUE(bandmxd_chol_factor(a, l, false));
  EXPECT_EQ(std::vector<double>(l.b.data, l.b.data + 4), (std::vector<double>{0.5, 1, 1, 0.5}));
  Vec b({2, 3}), y;
  bandmxd_chol_solve(y, l, b);
  EXPECT_EQ(y.values(), (std::vector<double>{0.25, 0.5}));
  EXPECT_FALSE(bandmxd_chol_factor(a, l, true));
}

TEST(Bandmxd, ArithmeticOverTheStoredValues) {
  Band a, b, c;
  bandmxd_resize(a, 3, 3);
  bandmxd_resize(b, 3, 3);
  bandmxd_copyto(a, 2.0);
  bandmxd_copyto(b, 3.0);
  bandmxd_add(c, a, b);
  EXPECT_EQ(bandmxd_fetch(c, 2, 3), 5.0);
  // 5 - 2 * 2 = 1, which the next call doubles to 2.
  bandmxd_addto(c, a, -2.0);
  bandmxd_multo(c, 2.0);
  EXPECT_EQ(bandmxd_fetch(c, 2, 1), 2.0);
  Band w;
  bandmxd_resize(w, 3, 5);
  EXPECT_EQ(fatal_message([&] { bandmxd_addto(c, w); }),
            "MATRIX DIMENSION ERROR IN bandmxd_addto_0");
}
