// Preconditioners: the incomplete Cholesky and LU factors against exact factors and a slow
// column-by-column reference of the incomplete LU (bit for bit), pivot failures, the band,
// the diagonal and block preconditioners, the renumbering and the power iteration.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>

#include "linalg/bandmxd.h"
#include "linalg/sparsemx.h"
#include "linalg_fixture.h"

namespace {

// ---- The incomplete LU as its description reads, over every row for every column ----

int32_t find_col(const vectorld& r, int32_t c) {
  // Linear scan for the 1-based place of column c in the row; 0 means the column is not stored and
  // cannot clash with a real place.
  for (int32_t k = 1; k <= r.length; ++k)
    if (r.index(k) == c) return k;
  return 0;
}

// Factors l in place, one column i at a time: w takes the column of the upper factor from the top
// down, then the rows below get their multipliers. Pivots go to d, numbered from 1 with d[0] idle.
// It divides by d[i] without a test, so the pivots must be nonzero; the caller runs it only after
// the fast factor has accepted the same matrix.
void literal_inclu_factor(sparsemx& l, std::vector<double>& d) {
  int32_t n = l.length;
  d.assign(static_cast<size_t>(n) + 1, 0.0);
  std::vector<double> w(static_cast<size_t>(n) + 1, 0.0);
  for (int32_t i = 1; i <= n; ++i) {
    for (int32_t j = 1; j <= i; ++j) {
      vectorld& r = l.row(j);
      // w still holds the previous column, so a row that ends left of column i must clear its
      // slot; a stale value would enter the sums of the rows below.
      if (r.length == 0 || r.index(r.length) < i) {
        w[j] = 0.0;
        continue;
      }
      double s = 0.0;
      // Stopping at j relies on ascending columns. The sum is gathered first and subtracted once;
      // subtracting term by term could round differently and break the bit comparison.
      for (int32_t k = 1; k <= r.length && r.index(k) < j; ++k) s += r.value(k) * w[r.index(k)];
      int32_t at = find_col(r, i);
      if (at != 0) {
        r.value(at) = r.value(at) - s;
        w[j] = r.value(at);
      } else {
        // Fill outside the pattern is not stored in the row, but w keeps it for the rest of this
        // column, so it still enters the sums of the rows below.
        w[j] = -s;
      }
    }
    d[i] = w[i];
    for (int32_t rr = i + 1; rr <= n; ++rr) {
      vectorld& r = l.row(rr);
      if (r.length == 0 || r.index(1) > i) continue;
      double s = 0.0;
      for (int32_t k = 1; k <= r.length && r.index(k) < i; ++k) s += r.value(k) * w[r.index(k)];
      int32_t at = find_col(r, i);
      // Multipliers are stored already divided by the pivot. In the matrix of
      // TridiagonalFactorIsExact row 2 gets -3 / 2 = -1.5, and the next pivot is 4 - (-1.5) * (-1)
      // = 2.5.
      if (at != 0) r.value(at) = (r.value(at) - s) / d[i];
    }
  }
}

// The transposed solve by cursors over all rows; every cursor begins the second stage at its
// row's last entry.
std::vector<double> literal_inclu_solvet(const sparsemx& l, const std::vector<double>& d,
                                         const std::vector<double>& b) {
  // With A = L U the transposed system splits in two: the first stage solves with U transposed and
  // divides by the pivots, the second with L transposed, whose unit diagonal needs no division.
  int32_t n = l.length;
  std::vector<double> y(static_cast<size_t>(n) + 1, 0.0);
  std::vector<int32_t> cur(static_cast<size_t>(n) + 1, 1);
  auto first = [&](int32_t r) { return l.row(r).index(1); };
  auto last = [&](int32_t r) { return l.row(r).index(l.row(r).length); };
  for (int32_t i = 1; i <= n; ++i) {
    double s = 0.0;
    for (int32_t r = 1; r < i; ++r) {
      const vectorld& row = l.row(r);
      // The emptiness test comes first because first and last read an entry of the row. The span
      // test also bounds the cursor: the row has an entry at or beyond i for the walk to stop on.
      if (row.length == 0 || first(r) > i || last(r) < i) continue;
      while (cur[r] < row.length && row.index(cur[r]) < i) ++cur[r];
      if (row.index(cur[r]) == i) s += row.value(cur[r]) * y[r];
    }
    y[i] = (b[i - 1] - s) / d[i];
  }
  // The first stage moved the cursors right; the second takes the columns downwards and moves them
  // left, so each restarts from the far end of its row.
  for (int32_t r = 1; r <= n; ++r) cur[r] = l.row(r).length;
  // Starts at n - 1 because no row lies below the last one, whose unknown is final after the first
  // stage.
  for (int32_t i = n - 1; i >= 1; --i) {
    double s = 0.0;
    for (int32_t r = i + 1; r <= n; ++r) {
      const vectorld& row = l.row(r);
      if (row.length == 0 || first(r) > i || last(r) < i) continue;
      while (cur[r] > 1 && row.index(cur[r]) > i) --cur[r];
      if (row.index(cur[r]) == i) s += row.value(cur[r]) * y[r];
    }
    y[i] = y[i] - s;
  }
  return std::vector<double>(y.begin() + 1, y.end());
}

// Stricter than ==: 0.0 and -0.0 differ here, while two NaNs with the same bits agree.
bool same_bits(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

}  // namespace

// ---- Incomplete Cholesky ----------------------------------------------------------------

TEST(Inchol, TwoByTwoFactorAndSolves) {
  Sp l;
  build(l, {{4, 2}, {2, 5}});
  // The diagonal is kept as reciprocals, 1 / sqrt(4) and 1 / sqrt(5 - 1), both 0.5, with 2 / 2 = 1
  // beside it. Forward gives 2 * 0.5 = 1 and (3 - 1) * 0.5 = 1; back gives 0.5, then (1 - 0.5) *
  // 0.5 = 0.25.
  ASSERT_TRUE(sparsemx_inchol_factor(l, 2));
  EXPECT_EQ(dense_of(l), (Dense{{0.5, 1}, {1, 0.5}}));
  Vec b({2, 3}), y({0, 0});
  sparsemx_inchol_forward(y, l, b);
  EXPECT_EQ(y.values(), (std::vector<double>{1, 1}));
  sparsemx_inchol_back(y, l, y);
  EXPECT_EQ(y.values(), (std::vector<double>{0.25, 0.5}));
  Vec z;
  sparsemx_inchol_solve(z, l, b);
  EXPECT_EQ(z.values(), (std::vector<double>{0.25, 0.5}));
}

TEST(Inchol, NegativePivotFailsOnlyWithinTheNodeUnknowns) {
  Dense a = {{4, 1, 1}, {1, 4, 3}, {1, 3, -2}};  // row 3 ends negative
  for (int nodes : {3, 2}) {
    Sp l;
    build(l, a);
    debug_capture dbg;
    // The second argument limits which rows must have a positive pivot. With 2, row 3 lies past
    // the limit and its pivot, -2 - 0.25 - 2.75^2 / 3.75 or about -4.27, is accepted, though the
    // message is still expected.
    EXPECT_EQ(sparsemx_inchol_factor(l, nodes), nodes == 2) << nodes;
    expect_logged(dbg.text(), "NEGATIVE MATRIX IN INCHOL_FAC ROW 3 = ");
  }
  Sp z;
  build(z, {{1, 1}, {1, 1}});
  debug_capture dbg;
  EXPECT_FALSE(sparsemx_inchol_factor(z, 2));
  expect_logged(dbg.text(), "SINGULAR MATRIX IN INCHOL_FAC ROW 2 = 0\n");
}

TEST(Inchol, FactorOfTheFullBandIsTheExactCholesky) {
  std::mt19937 gen(11);
  for (int trial = 0; trial < 6; ++trial) {
    int n = 12 + 7 * trial, reach = 1 + trial;
    Dense a = random_matrix(gen, n, reach, 0.7, true);
    Sp m, p;
    build(m, a);
    // A width of 2 * reach + 1 covers every link, and Cholesky fill stays within the band, so
    // nothing is lost and the incomplete factor must match the dense solve.
    sparsemx_make_band(p, m, static_cast<uint16_t>(2 * reach + 1), nullptr);
    ASSERT_TRUE(sparsemx_inchol_factor(p, n));
    std::vector<double> bs(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) bs[static_cast<size_t>(i)] = std::sin(i + 1.0);
    Vec b(bs), x;
    sparsemx_inchol_solve(x, p, b);
    EXPECT_LT(max_diff(x.values(), dense_solve(a, bs)), 1e-12) << trial;
  }
  Sp nonsym;
  build(nonsym, {{4, 1, 0}, {0, 4, 0}, {0, 0, 4}}, nullptr);
  EXPECT_EQ(fatal_message([&] { sparsemx_inchol_factor(nonsym, 3); }),
            "NONSYMMETRIC MAP IN sparsemx_inchol_factor_0");
}

// ---- Incomplete LU ----------------------------------------------------------------------

TEST(Inclu, TridiagonalFactorIsExact) {
  // Eliminating a tridiagonal matrix creates no fill, so the incomplete factors are the full ones
  // and both solves can be held to the dense reference.
  Dense a = {{2, -1, 0, 0}, {-3, 4, -1, 0}, {0, -1, 5, 2}, {0, 0, 1, 3}};
  Sp lu;
  build(lu, a);
  Vec d;
  ASSERT_TRUE(sparsemx_inclu_factor(lu, d));
  std::vector<double> bs = {1, 2, 3, 4};
  Vec b(bs), x;
  sparsemx_inclu_solve(x, lu, d, b);
  EXPECT_LT(max_diff(x.values(), dense_solve(a, bs)), 1e-14);
  sparsemx_inclu_solvet(x, lu, d, b);
  EXPECT_LT(max_diff(x.values(), dense_solve(transposed(a), bs)), 1e-14);
}

// The fast factor and solves visit only the rows spanning a column; they must give the very
// bits of the reading over every row.
TEST(Inclu, BitEqualToTheColumnByColumnReference) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int trial = 0; trial < 12; ++trial) {
    int n = 20 + 17 * trial;
    // About half the links within reach are absent, so elimination makes fill outside the pattern,
    // which is where the two versions could part.
    Dense a = random_matrix(gen, n, 2 + trial % 7, 0.5, false, 0.3);
    Sp fast, slow;
    // Each factor overwrites its matrix, so the two versions need copies of their own.
    build(fast, a);
    build(slow, a);
    Vec d;
    ASSERT_TRUE(sparsemx_inclu_factor(fast, d)) << trial;
    std::vector<double> dref;
    literal_inclu_factor(slow, dref);
    for (int32_t i = 1; i <= n; ++i) {
      ASSERT_TRUE(same_bits(d(i), dref[static_cast<size_t>(i)])) << trial << " pivot " << i;
      const vectorld &rf = fast.m.row(i), &rs = slow.m.row(i);
      for (int32_t k = 1; k <= rf.length; ++k)
        ASSERT_TRUE(same_bits(rf.value(k), rs.value(k))) << trial << " row " << i;
    }
    std::vector<double> bs(static_cast<size_t>(n));
    for (auto& v : bs) v = u(gen);
    Vec b(bs), y;
    sparsemx_inclu_solvet(y, fast, d, b);
    // The factors are known to be equal by now, so a difference here belongs to the solve. y
    // counts from 1, yref from 0.
    std::vector<double> yref = literal_inclu_solvet(slow, dref, bs);
    for (int32_t i = 1; i <= n; ++i)
      ASSERT_TRUE(same_bits(y(i), yref[static_cast<size_t>(i - 1)])) << i;
  }
}

// Two decoupled blocks: the last row of the first block has nothing right of its diagonal,
// and its L entries must still reach the transposed solve.
TEST(Inclu, TransposedSolveOfDecoupledBlocks) {
  // Elimination stays within the pattern in both blocks, so dense solves can serve as reference.
  // The multiplier 2 / 4 = 0.5 in row 2 is the one the back stage needs for unknown 1.
  Dense a = {{4, 1, 0, 0, 0}, {2, 5, 0, 0, 0}, {0, 0, 3, 1, 0}, {0, 0, 0, 6, 2}, {0, 0, 1, -1, 7}};
  Sp lu;
  build(lu, a);
  Vec d;
  ASSERT_TRUE(sparsemx_inclu_factor(lu, d));
  std::vector<double> bs = {1, -2, 3, 0.5, 2};
  Vec b(bs), y;
  sparsemx_inclu_solvet(y, lu, d, b);
  EXPECT_LT(max_diff(y.values(), dense_solve(transposed(a), bs)), 1e-14);
  sparsemx_inclu_solve(y, lu, d, b);
  EXPECT_LT(max_diff(y.values(), dense_solve(a, bs)), 1e-14);
}

TEST(Inclu, ZeroPivotIsReportedNeverUsed) {
  // A constraint row with a zero diagonal.
  Dense a = {{2, 1, 1}, {1, 2, 1}, {1, 1, 0}};
  std::vector<std::vector<bool>> all(3, std::vector<bool>(3, true));
  // The first matrix fails at row 1, the second at row 2 after 1 - 1 * 1 = 0, hence the log text
  // is matched only up to the row number.
  for (Dense m : {Dense{{0, 1}, {1, 0}}, Dense{{1, 1}, {1, 1}}}) {
    Sp lu;
    // Marking every place stores the zeros as entries too; by default build leaves them out.
    std::vector<std::vector<bool>> full(2, std::vector<bool>(2, true));
    build(lu, m, &full);
    Vec d;
    debug_capture dbg;
    EXPECT_FALSE(sparsemx_inclu_factor(lu, d));
    expect_logged(dbg.text(), "ZERO PIVOT IN INCLU_FAC ROW ");
    for (int32_t i = 1; i <= 2; ++i)
      for (int32_t k = 1; k <= lu.m.row(i).length; ++k)
        EXPECT_TRUE(std::isfinite(lu.m.row(i).value(k)));
  }
  Sp ok;
  build(ok, a, &all);
  Vec d;
  // Row 3 takes 0.5 * 1 and 1/3 * 0.5 from its stored 0, which only works because that zero is an
  // entry of the pattern.
  EXPECT_TRUE(sparsemx_inclu_factor(ok, d));  // the zero diagonal becomes the pivot -2/3
  EXPECT_NEAR(d(3), -2.0 / 3.0, 1e-15);
}

// ---- Band, diagonal and block preconditioners --------------------------------------------

TEST(Band, SparseBandOfTenRows) {
  // Each value tells its place (row 5, column 7 holds 47), so an entry copied from elsewhere would
  // show. The matrix reaches 3 off the diagonal, one more than a band of width 5 keeps.
  Dense a(10, std::vector<double>(10, 0.0));
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 10; ++j)
      if (std::abs(i - j) <= 3) a[i][j] = 10 * i + j + 1;
  Sp m, p;
  build(m, a);
  sparsemx_make_band(p, m, 5, nullptr);
  auto cols = [&](int32_t i) {
    std::vector<int32_t> c;
    for (int32_t k = 1; k <= p.m.row(i).length; ++k) c.push_back(p.m.row(i).index(k));
    return c;
  };
  EXPECT_EQ(cols(1), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(cols(5), (std::vector<int32_t>{3, 4, 5, 6, 7}));
  EXPECT_EQ(cols(10), (std::vector<int32_t>{8, 9, 10}));
  EXPECT_EQ(sparsemx_fetch(p, 5, 7), a[4][6]);
  EXPECT_EQ(sparsemx_fetch(p, 5, 8), 0.0);  // beyond h = 2: dropped
  Band b;
  sparsemx_make_band(b, m, 5, nullptr);
  EXPECT_EQ(bandmxd_fetch(b, 5, 3), a[4][2]);
  EXPECT_EQ(bandmxd_fetch(b, 5, 2), 0.0);
}

TEST(Diagonal, DiagonalAndColumnNorms) {
  Sp m;
  build(m, {{-4, 3, 0}, {0, 2, 0}, {0, 0, 0}});
  Vec d;
  // Row 1 gives 1 / sqrt(16 + 9) = 0.2, the reciprocal of the row's norm and not of its diagonal.
  // A zero row gives 1, which avoids a division by zero. The last argument asks for the square
  // root.
  sparsemx_diag_dip(d, m, false);
  EXPECT_DOUBLE_EQ(d(1), 0.2);
  EXPECT_DOUBLE_EQ(d(2), 0.5);
  EXPECT_EQ(d(3), 1.0);
  sparsemx_diag_dip(d, m, true);
  EXPECT_DOUBLE_EQ(d(1), std::sqrt(0.2));
  // Here the columns are measured: 1 / sqrt(16), 1 / sqrt(9 + 4), and again 1 for the empty
  // column.
  sparsemx_ata_dip(d, m, true);
  EXPECT_DOUBLE_EQ(d(1), 0.25);
  EXPECT_DOUBLE_EQ(d(2), 1.0 / std::sqrt(13.0));
  EXPECT_EQ(d(3), 1.0);
}

TEST(Block, InversesOfNodeBlocksAndASingularBlock) {
  // Two nodes of two fields and one constraint unknown.
  Dense a = {{4, 1, 1, 0, 1}, {1, 3, 0, 1, 1}, {1, 0, 5, 2, 1}, {0, 1, 2, 6, 1}, {1, 1, 1, 1, 0}};
  Sp m, p;
  build(m, a);
  Vec v({0, 0, 0, 0, 8});
  // The inverse of [4 1; 1 3] is [3 -1; -1 4] / 11. The checks multiply rows of a by columns of p:
  // matching ones give 1, the mixed pair of block 2 gives 0.
  ASSERT_TRUE(sparsemx_diag_bip(p, m, v, 2, 2, false));
  Dense q = dense_of(p);
  // Block 1 times its inverse.
  EXPECT_NEAR(4 * q[0][0] + 1 * q[1][0], 1.0, 1e-14);
  EXPECT_NEAR(1 * q[0][1] + 3 * q[1][1], 1.0, 1e-14);
  EXPECT_NEAR(5 * q[2][3] + 2 * q[3][3], 0.0, 1e-14);
  EXPECT_EQ(q[4][4], 4.0);
  // With true, p holds a root of each inverse, to be applied on both sides. The check below uses
  // only the first row of p and so takes p as symmetric. The constraint's entry becomes sqrt(4) =
  // 2.
  ASSERT_TRUE(sparsemx_diag_bip(p, m, v, 2, 2, true));
  q = dense_of(p);
  // (P A P) on block 1 is the identity.
  double b11 = q[0][0] * (4 * q[0][0] + q[0][1]) + q[0][1] * (q[0][0] + 3 * q[0][1]);
  EXPECT_NEAR(b11, 1.0, 1e-12);
  EXPECT_DOUBLE_EQ(q[4][4], 2.0);
  Sp s, ps;
  // The leading block has determinant 1 * 4 - 2 * 2 = 0, so neither the inverse nor its root
  // exists.
  build(s, {{1, 2, 0}, {2, 4, 0}, {0, 0, 1}});
  debug_capture dbg;
  EXPECT_FALSE(sparsemx_diag_bip(ps, s, v, 2, 1, false));
  EXPECT_FALSE(sparsemx_diag_bip(ps, s, v, 2, 1, true));
  expect_logged(dbg.text(), "SINGULAR BLOCK AT ROW 1\n");
}

// ---- Renumbering and power iteration ----------------------------------------------------

static int32_t bandwidth(const sparsemx& m) {
  // Measures one side only: a tridiagonal matrix gives 1, not 3.
  int32_t w = 0;
  for (int32_t i = 1; i <= m.length; ++i)
    for (int32_t k = 1; k <= m.row(i).length; ++k) w = std::max(w, std::abs(m.row(i).index(k) - i));
  return w;
}

// The renumbering sorts by its own heap sort: every permutation, ties above all (the mean
// positions of a regular grid tie everywhere), is the one of the plain index heap sort.
TEST(Bandmin, ItsSortOrdersTiesAsTheIndexHeapSortDoes) {
  // Heap sort does not keep ties in their old order; the order among equals follows from its exact
  // steps. A change to those steps could therefore alter the numbering while the values still came
  // out sorted.
  std::mt19937 random(7);
  for (int32_t n : {1, 2, 3, 8, 101, 4096})
    for (int distinct : {1, 3, 50, 0}) {  // 0: all distinct
      SCOPED_TRACE(testing::Message() << n << " values, " << distinct << " distinct");
      vectord v{};
      vectorl plain{}, fast{};
      vectord_resize(v, n, n);
      // With distinct = 1 every value is 0 and ties decide the whole order; with 3 the values are
      // 0, 0.5 and 1.
      for (int32_t i = 1; i <= n; ++i)
        v(i) = distinct > 0 ? 0.5 * static_cast<double>(random() % static_cast<uint32_t>(distinct))
                            : std::ldexp(static_cast<double>(random()), -16);
      vectord_sortix(plain, v);
      sparsemx_sort_order(fast, v);
      ASSERT_EQ(fast.length, n);
      for (int32_t i = 1; i <= n; ++i) ASSERT_EQ(fast(i), plain(i)) << "position " << i;
      vectord_free(v);
      vectorl_free(plain);
      vectorl_free(fast);
    }
}

// The renumbering in its plain form: every pass recomputes each row's mean neighbour in
// floating point, sorts the means by the index heap sort and moves the rows to their ranks.
// Rows are 1-based lists of columns; returns the position of every node.
static std::vector<int32_t> plain_bandmin(std::vector<std::vector<int32_t>>& rows, bool weighted) {
  const int32_t n = static_cast<int32_t>(rows.size()) - 1;
  std::vector<int32_t> position(static_cast<size_t>(n) + 1), rank(position);
  for (int32_t i = 1; i <= n; ++i) position[static_cast<size_t>(i)] = i;
  vectord mean{};
  vectorl sorted{};
  vectord_resize(mean, n, n);
  double previous = 1e300;
  for (int32_t passes = 0;;) {
    double total = 0.0;
    for (int32_t i = 1; i <= n; ++i) {
      double sw = 0.0, swj = 0.0;
      for (int32_t j : rows[static_cast<size_t>(i)]) {
        // The row's own column weighs 1, which also avoids dividing by |i - j| = 0. Row 5 linked
        // to 4, 5 and 9 has the plain mean 6, but the weighted one is (4 + 5 + 9 / 4) / 2.25 = 5,
        // as the far neighbour pulls less.
        const double wt = weighted && j != i ? 1.0 / std::abs(i - j) : 1.0;
        sw += wt;
        swj += wt * j;
      }
      mean(i) = swj / sw;
      total += std::fabs(mean(i) - i);
    }
    vectord_sortix(sorted, mean);
    // sorted leads from a new place to the old one; rank is its inverse, needed to rename the
    // columns.
    for (int32_t k = 1; k <= n; ++k) rank[static_cast<size_t>(sorted(k))] = k;
    // A second table is needed because moving rows in place would overwrite some not yet read.
    // Columns keep their order within a row, and so does the rounding order of the weighted sums.
    std::vector<std::vector<int32_t>> moved(rows.size());
    for (int32_t k = 1; k <= n; ++k) {
      moved[static_cast<size_t>(k)] = rows[static_cast<size_t>(sorted(k))];
      for (int32_t& j : moved[static_cast<size_t>(k)]) j = rank[static_cast<size_t>(j)];
    }
    rows = moved;
    // Chains this pass onto the earlier ones, so position still leads from the original node to
    // its present place.
    for (int32_t node = 1; node <= n; ++node)
      position[static_cast<size_t>(node)] =
          rank[static_cast<size_t>(position[static_cast<size_t>(node)])];
    ++passes;
    // Passes up to 20 (50 weighted) go on whatever the total does; after that the loop continues
    // only while the total falls by more than 1 percent. The pass that ends it has already been
    // applied.
    if (!(passes <= (weighted ? 50 : 20) || total < 0.99 * previous)) break;
    previous = total;
  }
  for (auto& r : rows) std::sort(r.begin(), r.end());
  vectord_free(mean);
  vectorl_free(sorted);
  return position;
}

// The renumbering as built gives the plain form's numbering and rows exactly, on a grid whose
// mean positions tie everywhere (the nine-point links of a P2-like grid), both weightings.
TEST(Bandmin, TheNumberingIsThatOfThePlainForm) {
  const int k = 23, n = k * k;
  std::mt19937 gen(3);
  std::vector<int32_t> label(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) label[static_cast<size_t>(i)] = i;
  std::shuffle(label.begin(), label.end(), gen);
  Dense a(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(n), 0.0));
  for (int y = 0; y < k; ++y)
    for (int x = 0; x < k; ++x)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (x + dx >= 0 && x + dx < k && y + dy >= 0 && y + dy < k)
            a[label[static_cast<size_t>(y * k + x)]]
             [label[static_cast<size_t>((y + dy) * k + x + dx)]] = 1.0;
  for (bool weighted : {false, true}) {
    SCOPED_TRACE(weighted);
    Sp link;
    build(link, a);
    // Copied out first, because sparsemx_bandmin renumbers link itself.
    std::vector<std::vector<int32_t>> rows(static_cast<size_t>(n) + 1);
    for (int32_t i = 1; i <= n; ++i)
      for (int32_t e = 1; e <= link.m.row(i).length; ++e)
        rows[static_cast<size_t>(i)].push_back(link.m.row(i).index(e));
    const std::vector<int32_t> expected = plain_bandmin(rows, weighted);
    vectorl pos{}, order{};
    sparsemx_bandmin(pos, order, link, weighted);
    for (int32_t node = 1; node <= n; ++node) {
      ASSERT_EQ(pos(node), expected[static_cast<size_t>(node)]) << "node " << node;
      // From here node stands for a position: both tables hold the renumbered rows, not the
      // original ones.
      const vectorld& r = link.m.row(node);
      ASSERT_EQ(r.length, static_cast<int32_t>(rows[static_cast<size_t>(node)].size()));
      for (int32_t e = 1; e <= r.length; ++e)
        EXPECT_EQ(r.index(e), rows[static_cast<size_t>(node)][static_cast<size_t>(e - 1)]);
    }
    vectorl_free(pos);
    vectorl_free(order);
  }
}

TEST(Bandmin, PathInOrderStaysInOrder) {
  Sp link;
  // The mean neighbours are 1.5, 2 and 2.5, already ascending, so each pass leaves the path as it
  // is.
  build(link, {{1, 1, 0}, {1, 1, 1}, {0, 1, 1}});
  vectorl pos{}, order{};
  sparsemx_bandmin(pos, order, link, false);
  for (int32_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(pos(i), i);
    EXPECT_EQ(order(i), i);
  }
  vectorl_free(pos);
  vectorl_free(order);
}

TEST(Bandmin, NarrowsTheBandOfARandomlyNumberedGrid) {
  int k = 20, n = k * k;
  std::mt19937 gen(9);
  std::vector<int32_t> label(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) label[static_cast<size_t>(i)] = i;
  std::shuffle(label.begin(), label.end(), gen);
  Dense grid = poisson(k);
  Dense a(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(n), 0.0));
  // Only the links matter, so each becomes 1.0; a fetch that finds no entry gives 0 and fails the
  // check below.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (grid[i][j] != 0.0) a[label[i]][label[j]] = 1.0;
  for (bool weighted : {false, true}) {
    Sp link;
    build(link, a);
    // Has to be measured before the call, which replaces link by its renumbered form.
    int32_t before = bandwidth(link);
    vectorl pos{}, order{};
    sparsemx_bandmin(pos, order, link, weighted);
    // Averaging over all neighbours pulls a random numbering together; the weighted form
    // favours near neighbours and only refines a numbering, so it is held to the maps alone.
    if (!weighted) {
      EXPECT_LT(bandwidth(link), before / 3);
    }
    // The renumbered link is the old one relabelled, and the two maps are inverse.
    for (int32_t node = 1; node <= n; ++node) {
      EXPECT_EQ(order(pos(node)), node);
      for (int32_t other = 1; other <= n; ++other)
        if (a[node - 1][other - 1] != 0.0) {
          EXPECT_EQ(sparsemx_fetch(link, pos(node), pos(other)), 1.0);
        }
    }
    for (int32_t i = 1; i <= n; ++i)
      for (int32_t e = 2; e <= link.m.row(i).length; ++e)
        EXPECT_LT(link.m.row(i).index(e - 1), link.m.row(i).index(e));
    vectorl_free(pos);
    vectorl_free(order);
  }
  Sp lonely;
  // Both rows stay empty, so there is no neighbour to average and the call must trap instead of
  // dividing 0 by 0.
  sparsemx_resize(lonely, 2, 2);
  vectorl pos{}, order{};
  EXPECT_EQ(fatal_message([&] { sparsemx_bandmin(pos, order, lonely, false); }),
            "UNLINKED NODE IN sparsemx_bandmin_0");
  vectorl_free(pos);
  vectorl_free(order);
}

TEST(BigEigen, PowerIterationOnADiagonal) {
  Sp m;
  // The tolerance is relative: the step from 2.9756 to 2.99726 changes the quotient by about 0.7
  // percent, under 0.01, while the step before it changed it by about 5.9 percent.
  build(m, {{1, 0}, {0, 3}});
  // x = (1, -1), then (1, -3)/sqrt2, ...: the Rayleigh quotients 2, 2.8, 2.9756, 2.99726.
  EXPECT_NEAR(sparsemx_big_eigen(m, 0, 1, 0.01, false), 2.99726, 1e-5);
  EXPECT_NEAR(sparsemx_big_eigen(m, 0, 1, 1e-12, true), 3.0, 1e-6);
  Sp n;
  // The largest eigenvalue in magnitude is found and keeps its sign: -5 wins over 2.
  build(n, {{-5, 0}, {0, 2}});
  EXPECT_NEAR(sparsemx_big_eigen(n, 0, 1, 1e-12, false), -5.0, 1e-9);
}
