// Sparse matrix: element access and its traps, whole-matrix operations, the products against
// a dense reference on random patterns, rows longer than 16-bit positions, and the byte count.
#include <gtest/gtest.h>

#include <random>

#include "linalg/sparsemx.h"
#include "linalg_fixture.h"
#include "runtime/vem_alloc.h"

// After the resize the rows exist but hold no entries, so a fetch gives 0 both inside row 2 and at
// row 7, beyond the three rows. Neither store creates an entry: row 2 still has length 0
// afterwards.
TEST(Sparsemx, EmptyRowsFetchZeroAndStoreNothing) {
  Sp m;
  sparsemx_resize(m, 3, 3);
  debug_capture dbg;
  EXPECT_EQ(sparsemx_fetch(m, 2, 2), 0.0);
  EXPECT_EQ(sparsemx_fetch(m, 7, 1), 0.0);
  sparsemx_store(m, 2, 2, 5.0);
  sparsemx_store(m, 9, 1, 5.0);  // beyond the rows: nothing
  EXPECT_EQ(m.m.row(2).length, 0);
  std::string text = dbg.text();
  expect_logged(text, "ROW");
}

// Entry (2,4) holds 4, so adding 1.5 returns and stores 5.5. Column 5 of row 2 is zero in the
// dense source and has no stored entry, which is fatal here.
TEST(Sparsemx, AddtoReturnsTheSumAndTrapsOnAMissingEntry) {
  Sp m;
  build(m, {{1, 0, 2, 0, 0}, {0, 3, 0, 4, 0}, {2, 0, 5, 0, 0}, {0, 4, 0, 6, 0}, {0, 0, 0, 0, 7}});
  EXPECT_EQ(sparsemx_addto(m, 2, 4, 1.5), 5.5);
  EXPECT_EQ(sparsemx_fetch(m, 2, 4), 5.5);
  debug_capture dbg;
  EXPECT_EQ(fatal_message([&] { sparsemx_addto(m, 2, 5, 1); }),
            "ADDTO BAD ELEMENT IN sparsemx_addto_0");
  std::string text = dbg.text();
  expect_logged(text, "ADDTO BAD ELEMENT (2,5) += 1\n");
  // Row 6 lies beyond the five rows. Both calls stop with a fatal message, unlike sparsemx_store,
  // which ignores such a row.
  EXPECT_EQ(fatal_message([&] { sparsemx_addto(m, 6, 1, 1); }),
            "BAD MATRIX MAP ROW IN sparsemx_addto_0");
  EXPECT_EQ(fatal_message([&] { sparsemx_storex(m, 6, 1, 1); }),
            "BAD MATRIX MAP ROW IN sparsemx_storex_0");
}

// The four columns fill the capacity of 4, so the fifth distinct column raises it to 4 + 16 = 20.
// The row then reads 3, 5, 7, 9, 2: appending does not keep the columns sorted. Column 5 stays at
// position 2 with its new value.
TEST(Sparsemx, StorexAppendsAtTheEndAndGrowsBySixteen) {
  Sp m;
  sparsemx_resize(m, 1, 1);
  vectorld_resize(m.m.row(1), 0, 4);
  for (int32_t c : {3, 5, 7, 9}) sparsemx_storex(m, 1, c, c);
  EXPECT_EQ(m.m.row(1).capacity, 4);
  sparsemx_storex(m, 1, 5, -1.0);  // existing: overwritten
  sparsemx_storex(m, 1, 2, 2.0);   // missing: appended after 9
  EXPECT_EQ(m.m.row(1).capacity, 20);
  ASSERT_EQ(m.m.row(1).length, 5);
  EXPECT_EQ(m.m.row(1).index(5), 2);
  EXPECT_EQ(m.m.row(1).value(2), -1.0);
}

TEST(Sparsemx, ResizeNeverShrinksAndKeepsRowsBeyondTheLength) {
  Sp m;
  build(m, {{1, 2}, {3, 4}});
  sparsemx_resize(m, 1, 1);
  EXPECT_EQ(m.m.capacity, 2);
  EXPECT_EQ(m.m.length, 1);
  sparsemx_resize(m, 2, 40);  // grows: row 2 survives the move
  EXPECT_EQ(sparsemx_fetch(m, 2, 1), 3.0);
}

// The mend of 16-bit positions: a dense constraint row of 70,000 entries.
TEST(Sparsemx, RowsLongerThanSixteenBitPositions) {
  Sp m;
  int32_t n = 70000;
  sparsemx_resize(m, 2, 2);
  // r and d refer to rows inside m, so the matrix must have its final size before they are taken.
  vectorld& r = m.m.row(1);
  vectorld_resize(r, n, n);
  for (int32_t k = 1; k <= n; ++k) {
    r.index(k) = 2 * k;  // gaps: found by halving
    r.value(k) = k;
  }
  vectorld& d = m.m.row(2);
  vectorld_resize(d, n, n);
  for (int32_t k = 1; k <= n; ++k) {
    d.index(k) = k;  // no gaps: found directly
    d.value(k) = -k;
  }
  // Column 132000 sits at position 66000, past the 16-bit limit of 65535. The odd column 132001
  // falls in a gap and reads as 0.
  EXPECT_EQ(sparsemx_fetch(m, 1, 2 * 66000), 66000.0);
  EXPECT_EQ(sparsemx_fetch(m, 1, 2 * 66000 + 1), 0.0);
  EXPECT_EQ(sparsemx_addto(m, 1, 2 * 69999, 1.0), 70000.0);
  // Cut to 16 bits, position 65537 would become 1, and the store would change the wrong entry.
  sparsemx_store(m, 2, 65537, 3.0);
  EXPECT_EQ(d.value(65537), 3.0);
  EXPECT_EQ(sparsemx_fetch(m, 2, 70000), -70000.0);
}

TEST(Sparsemx, ProductsAgreeWithTheDenseReference) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int trial = 0; trial < 20; ++trial) {
    int n = 1 + trial * 3;
    Dense a = random_matrix(gen, n, 1 + trial % 5, 0.6, trial % 2 == 0);
    Sp m;
    build(m, a);
    std::vector<double> xs(static_cast<size_t>(n)), ys(static_cast<size_t>(n));
    for (auto& v : xs) v = u(gen);
    for (auto& v : ys) v = u(gen);
    std::vector<double> ax = dense_mv(a, xs), atx = dense_mv(a, xs, true);
    Vec x(xs), y;
    sparsemx_mv(y, m, x);
    EXPECT_LT(max_diff(y.values(), ax), 1e-12);
    sparsemx_mtv(y, m, x);
    EXPECT_LT(max_diff(y.values(), atx), 1e-12);
    Vec z(ys);
    sparsemx_mvsum(z, 2.0, m, x);
    std::vector<double> want(ys);
    for (size_t i = 0; i < want.size(); ++i) want[i] += 2.0 * ax[i];
    EXPECT_LT(max_diff(z.values(), want), 1e-12);
    // z already holds ys + 2 A x, and want carries the same sum, so the transposed product is
    // checked as an addition to a nonzero vector.
    sparsemx_mtvsum(z, -0.5, m, x);
    for (size_t i = 0; i < want.size(); ++i) want[i] -= 0.5 * atx[i];
    EXPECT_LT(max_diff(z.values(), want), 1e-12);
    sparsemx_mv(y, 3.0, m, x);
    for (size_t i = 0; i < ax.size(); ++i)
      EXPECT_NEAR(y(static_cast<int32_t>(i + 1)), 3.0 * ax[i], 1e-12);
  }
}

TEST(Sparsemx, TransposedProductOfATriangle) {
  Sp m;
  build(m, {{1, 2}, {0, 3}});
  Vec x({1, 1}), y;
  // The columns sum to 1 + 0 = 1 and 2 + 3 = 5. The untransposed product would be 3 and 3, so a
  // mix-up shows.
  sparsemx_mtv(y, m, x);
  EXPECT_EQ(y.values(), (std::vector<double>{1, 5}));
}

TEST(Sparsemx, ProductWithAShortVectorIsALengthError) {
  Sp m;
  Dense a(10, std::vector<double>(10, 0.0));
  for (int i = 0; i < 10; ++i) a[i][i] = 1;
  build(m, a);
  Vec x(std::vector<double>(9, 1.0)), y;
  debug_capture dbg;
  EXPECT_EQ(fatal_message([&] { sparsemx_mv(y, m, x); }), "VECTOR LENGTH ERROR IN sparsemx_mv_0");
  std::string text = dbg.text();
  expect_logged(text, "VECTOR LENGTH ERROR 9 :: 10\n");
}

TEST(Sparsemx, ClearRowcolLeavesOnlyTheDiagonal) {
  Sp m;
  Dense a = {{4, -1, 0, -1}, {-1, 4, -1, 0}, {0, -1, 4, -1}, {-1, 0, -1, 4}};
  build(m, a);
  sparsemx_clear_rowcol(m, 2, 1.0);
  Dense b = dense_of(m);
  // The dense copy counts from 0, so index 1 is the matrix's row and column 2.
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(b[1][k], k == 1 ? 1.0 : 0.0);
    EXPECT_EQ(b[k][1], k == 1 ? 1.0 : 0.0);
  }
  EXPECT_EQ(b[0][3], -1.0);
}

TEST(Sparsemx, WholeMatrixOperations) {
  Dense a = {{2, 1, 0}, {1, 3, 1}, {0, 1, 4}};
  Sp m, c;
  build(m, a);
  sparsemx_copyto(c, m, 2.0);
  sparsemx_addto(c, m, -1.0);  // c = m
  EXPECT_EQ(dense_of(c), a);
  sparsemx_offset(c, 1.0);
  // The last diagonal entry goes 4, 5, 10. In the other order it would be 4 * 2 + 1 = 9.
  sparsemx_emphasize(c, 1.0);  // diagonal (a + 1) * 2
  EXPECT_EQ(dense_of(c)[2][2], 10.0);
  sparsemx_negate(c);
  EXPECT_EQ(dense_of(c)[0][1], -1.0);
  // The image takes over the pattern of m with zero values, so row 2 keeps its three entries.
  sparsemx_image(c, m);
  EXPECT_EQ(dense_of(c), Dense(3, std::vector<double>(3, 0.0)));
  EXPECT_EQ(c.m.row(2).length, 3);
  // Unequal row lengths.
  Sp d;
  // Row 1 has three nonzeros here against two entries in c.
  build(d, {{2, 1, 1}, {1, 3, 1}, {0, 1, 4}});
  EXPECT_EQ(fatal_message([&] { sparsemx_addto(c, d, 1.0); }),
            "MATRIX SIZE MISMATCH IN sparsemx_addto_1");
  // Copy into another pattern: a missing zero is fine, a missing nonzero is refused.
  Sp e;
  build(e, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  Sp zeros;
  build(zeros, {{5, 0, 0}, {0, 6, 0}, {0, 0, 7}}, nullptr);
  vectorld_one_more(zeros.m.row(1), 3, 0.0);
  sparsemx_copy_remap(e, zeros);
  EXPECT_EQ(dense_of(e)[0][0], 5.0);
  // m has a 1 at (1,2), where the diagonal pattern of e has no place.
  EXPECT_EQ(fatal_message([&] { sparsemx_copy_remap(e, m); }),
            "CAN'T COPYTO IN sparsemx_copy_remap_0");
  matrixd full{};
  sparsemx_explode(full, m);
  EXPECT_EQ(full(2, 3), 1.0);
  EXPECT_EQ(full(1, 3), 0.0);
  matrixd_free(full);
  Vec v;
  // The absolute column sums are 3, 5 and 5; m is symmetric, so the row sums are the same.
  EXPECT_EQ(sparsemx_norm_l1(m, v), 5.0);
}

TEST(Sparsemx, FreeReturnsEveryByte) {
  int64_t before = vem_xmem;
  {
    Sp m;
    std::mt19937 gen(3);
    build(m, random_matrix(gen, 30, 4, 0.5, false));
    // Twenty of the thirty rows now lie beyond the length, so freeing by length alone would leave
    // their bytes counted.
    sparsemx_resize(m, 10, 10);  // rows beyond the length still hold storage
    Sp c;
    sparsemx_copyto(c, m);
  }
  // The inner scope has ended, so both matrices are already destroyed when the count is compared.
  EXPECT_EQ(vem_xmem, before);
}

TEST(Sparsemx, PatternPictures) {
  Sp m;
  Dense a(240, std::vector<double>(240, 0.0));
  for (int i = 0; i < 240; ++i) a[i][i] = 1;
  build(m, a);
  FILE* f = std::tmpfile();
  sparsemx_map_map(f, m, "MAP");
  // A stream needs repositioning between writing and reading, and the reading must start at the
  // top.
  std::rewind(f);
  char line[256];
  ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);  // blank line before the title
  ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "MAP\n");
  int lines = 0;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    ++lines;
    std::string s(line);
    // The 240 rows and columns shrink to 120 each, so one character covers a 2 by 2 block; the
    // newline makes 121. The diagonal thus gives a single X per line, one place further right each
    // time.
    ASSERT_EQ(s.size(), 121u);
    EXPECT_EQ(s.find('X'), static_cast<size_t>(lines - 1));
    EXPECT_EQ(s.rfind('X'), static_cast<size_t>(lines - 1));
  }
  EXPECT_EQ(lines, 120);
  std::fclose(f);
}
