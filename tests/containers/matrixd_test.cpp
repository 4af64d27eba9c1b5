// Dense matrices: storage layout, shape and overwrite traps, products against their
// definitions, and residuals of inversion, LU, Cholesky and the eigen routines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "base/strings.h"
#include "containers/matrixd.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"
#include "test_support.h"

namespace {

// A matrix record freed at the end of the test.
struct Mat {
  matrixd m{};
  Mat() = default;
  // The values go straight into the storage, row by row: {1, 2, 3, 4} in a 2 by 2 matrix puts 2 at
  // (1, 2) and 3 at (2, 1). The list may hold up to r * c values.
  Mat(int32_t r, int32_t c, std::initializer_list<double> v = {}) {
    matrixd_new(m, r, c);
    int k = 0;
    for (double x : v) m.data[k++] = x;
  }
  ~Mat() { matrixd_free(m); }
  // A copied record would share the storage, and both destructors would then free it, so copying
  // is ruled out.
  Mat(const Mat&) = delete;
  Mat& operator=(const Mat&) = delete;
  // Lets a Mat stand where a routine takes a matrixd reference. Where an address or a field is
  // wanted, the tests go through m.
  operator matrixd&() { return m; }
  double& operator()(int32_t i, int32_t j) { return m(i, j); }
};

// Holds a vectord in the same way. The tests read its elements through v.data, which counts from 0
// while matrix elements count from 1.
struct Vec {
  vectord v{};
  Vec() = default;
  Vec(std::initializer_list<double> x) {
    // The size is set first because the loop writes directly into data.
    vectord_resize(v, int32_t(x.size()), int32_t(x.size()));
    int k = 0;
    for (double e : x) v.data[k++] = e;
  }
  ~Vec() { vectord_free(v); }
  Vec(const Vec&) = delete;
  Vec& operator=(const Vec&) = delete;
  operator vectord&() { return v; }
};

// The one generator with its fixed seed is shared by the tests, so a repeated run draws the same
// numbers. A test run alone draws other ones, because the tests before it did not use up their
// share; tolerances must therefore not be fitted to one particular draw.
std::mt19937_64& gen() {
  static std::mt19937_64 g(20261231);
  return g;
}

// Values lie from -1 up to, but not including, 1. The bound on the size is what the diagonal
// dominance below rests on.
double uniform() { return std::uniform_real_distribution<double>(-1, 1)(gen()); }

// The matrix takes the shape r by c and the loop fills exactly that many elements; larger storage
// from an earlier use stays behind them untouched.
void fill_random(matrixd& m, int32_t r, int32_t c) {
  matrixd_resize(m, r, c);
  for (int32_t k = 0; k < r * c; ++k) m.data[k] = uniform();
}

void fill_random(vectord& v, int32_t n) {
  vectord_resize(v, n, n);
  for (int32_t k = 0; k < n; ++k) v.data[k] = uniform();
}

// Diagonally dominant, so well conditioned.
void well_conditioned(matrixd& m, int32_t n) {
  fill_random(m, n, n);
  // With elements of size at most 1, the diagonal becomes at least n while the others in a row add
  // up to at most n - 1. For order 3 that is 3 against 2, so the matrix cannot be singular.
  for (int32_t i = 1; i <= n; ++i) m(i, i) += n + 1.0;
}

// Q Q^T + n I with random Q: symmetric positive definite.
void spd(matrixd& m, int32_t n) {
  Mat q;
  fill_random(q, n, n);
  matrixd_resize(m, n, n);
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j) {
      // Starting the diagonal sums at n adds n times the identity. The product of q with its
      // transpose has no negative eigenvalue, so the eigenvalues of the sum are at least n,
      // whatever q was drawn.
      double s = i == j ? n : 0.0;
      for (int32_t k = 1; k <= n; ++k) s += q(i, k) * q(j, k);
      m(i, j) = s;
    }
}

// The upper triangle is copied from the lower one, which makes the symmetry exact to the last bit.
void random_symmetric(matrixd& m, int32_t n) {
  fill_random(m, n, n);
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j < i; ++j) m(j, i) = m(i, j);
}

// Largest |a b - I| over the elements.
double identity_error(const matrixd& a, const matrixd& b) {
  // The product is formed here element by element and not with the library's own products, so an
  // error in those cannot hide one in the routine under test. The columns of a must equal the rows
  // of b.
  double e = 0;
  for (int32_t i = 1; i <= a.rows; ++i)
    for (int32_t j = 1; j <= b.cols; ++j) {
      double s = 0;
      for (int32_t k = 1; k <= a.cols; ++k) s += a(i, k) * b(k, j);
      e = std::max(e, std::fabs(s - (i == j ? 1.0 : 0.0)));
    }
  return e;
}

// Compares without a tolerance, which suits a matrix that was set to the identity and not one that
// was computed.
bool is_identity(const matrixd& m) {
  for (int32_t i = 1; i <= m.rows; ++i)
    for (int32_t j = 1; j <= m.cols; ++j)
      if (m(i, j) != (i == j ? 1.0 : 0.0)) return false;
  return true;
}

// Largest |a x - b|.
double residual(const matrixd& a, const vectord& x, const vectord& b, double sign = 1) {
  // Forms the product from the original matrix, so a must be a copy made before factoring. Rows
  // count from 1 and the vector data from 0, hence the index k - 1.
  double e = 0;
  for (int32_t i = 1; i <= a.rows; ++i) {
    double s = 0;
    for (int32_t k = 1; k <= a.cols; ++k) s += sign * a(i, k) * x.data[k - 1];
    e = std::max(e, std::fabs(s - b.data[i - 1]));
  }
  return e;
}

// Eigenpair residual max |a v_j - lambda_j b v_j| (b = identity when null).
double eigen_residual(const matrixd& a, const matrixd* b, const vectord& lambda, const matrixd& v) {
  // Column j of v belongs to element j of lambda. The check therefore holds for whatever order a
  // routine returns the pairs in, as long as values and columns were moved together.
  int32_t n = a.rows;
  double e = 0;
  for (int32_t j = 1; j <= n; ++j)
    for (int32_t i = 1; i <= n; ++i) {
      double av = 0, bv = 0;
      for (int32_t k = 1; k <= n; ++k) {
        av += a(i, k) * v(k, j);
        bv += (b ? (*b)(i, k) : (i == k ? 1.0 : 0.0)) * v(k, j);
      }
      e = std::max(e, std::fabs(av - lambda.data[j - 1] * bv));
    }
  return e;
}

// Euclidean length of column j, with j counted from 1.
double column_norm(const matrixd& v, int32_t j) {
  double s = 0;
  for (int32_t i = 1; i <= v.rows; ++i) s += v(i, j) * v(i, j);
  return std::sqrt(s);
}

// Builds the expected text of a shape trap. where is the routine's traced name with the number of
// the overload, so matrixd_mm_1 stands for the scaled product and matrixd_mm_0 for the plain one.
std::string dim_error(const char* where) {
  return std::string("MATRIX DIMENSION ERROR IN ") + where;
}
// The same for the trap that refuses a result sharing storage with an operand.
std::string overwrite(const char* where) { return std::string("MATRIX OVERWRITE IN ") + where; }

// ---- Storage -------------------------------------------------------------------------------

TEST(Matrixd, NewResizeFreeKeepTheByteCount) {
  int64_t start = vem_xmem;
  {
    Mat a(2, 3);
    // Six elements of 8 bytes are counted from the start value, not from zero, because the counter
    // belongs to the whole process.
    EXPECT_EQ(vem_xmem - start, 6 * 8);
    EXPECT_EQ(a.m.allocated, 6);
    matrixd_resize(a, 4, 4);
    // The count is 16 elements and not 22: the six old ones were given back when the larger block
    // took over.
    EXPECT_EQ(vem_xmem - start, 16 * 8);
    matrixd_resize(a, 1, 2);  // never shrinks
    EXPECT_EQ(a.m.allocated, 16);
    EXPECT_EQ(a.m.rows, 1);
    EXPECT_EQ(a.m.cols, 2);
    EXPECT_EQ(vem_xmem - start, 16 * 8);
    EXPECT_EQ(fatal_message([&] { matrixd_new(a, 2, 2); }),
              "NEW MATRIX ALREADY ALLOCATED IN matrixd_new_0");
  }
  // The destructor of a ran at the end of the block above, so the count must be back at its start.
  EXPECT_EQ(vem_xmem, start);
  matrixd z{};
  matrixd_resize(z, 0, 5);  // an empty shape holds no storage
  EXPECT_EQ(z.allocated, 0);
  EXPECT_EQ(z.cols, 5);
  matrixd_free(z);
  EXPECT_EQ(vem_xmem, start);
}

TEST(Matrixd, ResizeCopiesTheOldElementsAsAFlatSequence) {
  Mat a(2, 3, {1, 2, 3, 4, 5, 6});
  matrixd_resize(a, 3, 2);  // same count: storage kept, positions move
  EXPECT_EQ(a(1, 1), 1);
  EXPECT_EQ(a(1, 2), 2);
  // An element's place in storage is (i - 1) * cols + j - 1. The third value stood at (1, 3) with
  // three columns and stands at (2, 1) with two.
  EXPECT_EQ(a(2, 1), 3);
  EXPECT_EQ(a(3, 2), 6);
  matrixd_resize(a, 3, 3);  // grows: the six elements first, in storage order
  const double want[] = {1, 2, 3, 4, 5, 6};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(a.m.data[k], want[k]);
  // With three columns again, (2, 1) is the fourth place in storage, so it holds 4.
  EXPECT_EQ(a(2, 1), 4);
  EXPECT_EQ(a.m.allocated, 9);
}

TEST(Matrixd, OrdersBeyondSixteenBitsAreRejected) {
  matrixd m{};
  // 65536 is the first order that does not fit in sixteen bits; a negative order is refused as
  // well. Both traps come before any allocation, so m needs no free.
  EXPECT_EQ(fatal_message([&] { matrixd_resize(m, 65536, 1); }), dim_error("matrixd_resize_0"));
  EXPECT_EQ(fatal_message([&] { matrixd_new(m, 1, -1); }), dim_error("matrixd_new_0"));
  EXPECT_EQ(m.allocated, 0);
}

TEST(Matrixd, CopiesAndBlocks) {
  Mat a(2, 2, {1, 2, 3, 4}), b, big(3, 4);
  matrixd_copyto(b, a);
  EXPECT_EQ(b.m.rows, 2);
  EXPECT_EQ(b(2, 1), 3);
  matrixd_copyto(big, 0.5);
  // Block offsets count from 0 while elements count from 1: with the offsets 1 and 2, a(1, 1) goes
  // to big(2, 3).
  matrixd_copyblock(big, a, 1, 2);  // rows 2-3, cols 3-4
  EXPECT_EQ(big(2, 3), 1);
  EXPECT_EQ(big(3, 4), 4);
  EXPECT_EQ(big(1, 1), 0.5);
  matrixd_addblock(big, a, 1, 2);
  EXPECT_EQ(big(3, 4), 8);
  // The scaled form adds -1 times the block. The fill of 0.5 becomes 0.5 - 1 = -0.5 at (1, 1) and
  // 0.5 - 4 = -3.5 at (2, 2).
  matrixd_addblock(big, -1.0, a, 0, 0);
  EXPECT_EQ(big(1, 1), -0.5);
  EXPECT_EQ(big(2, 2), -3.5);
  matrixd_mulblock(big, 10, 2, 3, 1, 1);  // the last element only
  EXPECT_EQ(big(3, 4), 80);
  // The neighbour on the left must keep its 3 + 3 = 6, which shows that the scaling stayed inside
  // its 1 by 1 block.
  EXPECT_EQ(big(3, 3), 6);
  Mat part;
  // In this form the result is made to fit the block: two rows and two columns, taken after one
  // row and two columns of the source.
  matrixd_copyblock(part, big, 1, 2, 2, 2);
  EXPECT_EQ(part.m.rows, 2);
  EXPECT_EQ(part(1, 1), 2);
  EXPECT_EQ(part(2, 2), 80);
  // A block must lie wholly inside its matrix. Here row offset 2 plus 2 rows makes 4, in a matrix
  // of 3; the calls below run over in the source, over the columns, below zero and with too many
  // rows. The last one passes a matrix as its own block.
  EXPECT_EQ(fatal_message([&] { matrixd_copyblock(big, a, 2, 0); }),
            dim_error("matrixd_copyblock_0"));
  EXPECT_EQ(fatal_message([&] { matrixd_copyblock(part, big, 2, 0, 2, 1); }),
            dim_error("matrixd_copyblock_1"));
  EXPECT_EQ(fatal_message([&] { matrixd_addblock(big, a, 0, 3); }),
            dim_error("matrixd_addblock_0"));
  EXPECT_EQ(fatal_message([&] { matrixd_addblock(big, 2.0, a, -1, 0); }),
            dim_error("matrixd_addblock_1"));
  EXPECT_EQ(fatal_message([&] { matrixd_mulblock(big, 2, 0, 0, 4, 1); }),
            dim_error("matrixd_mulblock_0"));
  EXPECT_EQ(fatal_message([&] { matrixd_addblock(big, big, 0, 0); }),
            overwrite("matrixd_addblock_0"));
}

TEST(Matrixd, ElementWiseOperations) {
  Mat a(2, 2, {1, 2, 3, 4}), b(2, 2, {10, 20, 30, 40}), c;
  // target names the matrix that the operation changes: c for the forms with a separate result, x
  // for those that work in place. The expected values are exact, since these small numbers and
  // their halves have exact binary forms.
  struct Case {
    const char* name;
    std::function<void()> op;
    std::vector<double> want;  // the changed matrix, row-major
    matrixd* target;
  };
  Mat x(2, 2);
  // x goes back to a copy of a before each case, so the in-place operations do not build on one
  // another. c needs no reset, because add and sub overwrite it.
  auto reset = [&] { matrixd_copyto(x, a); };
  Case cases[] = {
      {"add", [&] { matrixd_add(c, a, b); }, {11, 22, 33, 44}, &c.m},
      {"sub", [&] { matrixd_sub(c, b, a); }, {9, 18, 27, 36}, &c.m},
      {"addto", [&] { matrixd_addto(x, b); }, {11, 22, 33, 44}, &x.m},
      {"addto s b", [&] { matrixd_addto(x, -0.5, b); }, {-4, -8, -12, -16}, &x.m},
      {"addto s", [&] { matrixd_addto(x, 1.0); }, {2, 3, 4, 5}, &x.m},
      {"subto", [&] { matrixd_subto(x, b); }, {-9, -18, -27, -36}, &x.m},
      {"subto s", [&] { matrixd_subto(x, 1.0); }, {0, 1, 2, 3}, &x.m},
      {"multo s", [&] { matrixd_multo(x, 3.0); }, {3, 6, 9, 12}, &x.m},
      {"add aliased", [&] { matrixd_add(x, x, x); }, {2, 4, 6, 8}, &x.m},
      {"rowclear", [&] { matrixd_rowclear(x, 2); }, {1, 2, 0, 0}, &x.m},
      {"colclear", [&] { matrixd_colclear(x, 1); }, {0, 2, 0, 4}, &x.m},
      {"symmetrize", [&] { matrixd_symmetrize(x); }, {1, 2.5, 2.5, 4}, &x.m},
      {"identity", [&] { matrixd_identity(x, 2); }, {1, 0, 0, 1}, &x.m},
  };
  for (Case& k : cases) {
    reset();
    k.op();
    // The loop below reads four elements, so a result of another size must end the test first.
    ASSERT_EQ(k.target->rows * k.target->cols, 4) << k.name;
    for (int e = 0; e < 4; ++e) EXPECT_EQ(k.target->data[e], k.want[e]) << k.name << " " << e;
  }
  Vec y;
  matrixd_rowsum(a, y);
  EXPECT_EQ(y.v.length, 2);
  EXPECT_EQ(y.v.data[0], 3);
  EXPECT_EQ(y.v.data[1], 7);
  // This variant sums the squares along the rows: 1 + 4 = 5 and 9 + 16 = 25.
  matrixd_rowsum2(a, y);
  EXPECT_EQ(y.v.data[0], 5);
  EXPECT_EQ(y.v.data[1], 25);
  Mat s(2, 3, {3, -7, 2, 9, 0, -1});
  double lo, hi;
  matrixd_minmax(s, lo, hi);
  EXPECT_EQ(lo, -7);
  EXPECT_EQ(hi, 9);
  // The sum runs over the magnitudes of the elements: 3 + 7 + 2 + 9 + 0 + 1 = 22.
  EXPECT_EQ(matrixd_norm_l1(s), 22);
  Mat empty;
  // With no elements, both bounds keep their start values. The low one lies above the high one,
  // which no real data could produce, so a caller can recognise the empty case.
  matrixd_minmax(empty, lo, hi);
  EXPECT_EQ(lo, 1e300);
  EXPECT_EQ(hi, -1e300);
}

// b is 2 by 3, which fails both where shapes must agree and where a square matrix is needed. The
// row and column clears are tried just outside the 1-based range, at 3 of 2 rows and at column 0.
TEST(Matrixd, ElementWiseShapeErrors) {
  Mat a(2, 2), b(2, 3), c;
  Vec v1, v2;
  vectorn ix{};
  struct Case {
    std::function<void()> op;
    const char* where;
  } cases[] = {
      {[&] { matrixd_add(c, a, b); }, "matrixd_add_0"},
      {[&] { matrixd_addto(a, b); }, "matrixd_addto_0"},
      {[&] { matrixd_addto(a, 2.0, b); }, "matrixd_addto_1"},
      {[&] { matrixd_sub(c, a, b); }, "matrixd_sub_0"},
      {[&] { matrixd_subto(a, b); }, "matrixd_subto_0"},
      {[&] { matrixd_multo(b, b); }, "matrixd_multo_1"},
      {[&] { matrixd_rowclear(a, 3); }, "matrixd_rowclear_0"},
      {[&] { matrixd_colclear(b, 0); }, "matrixd_colclear_0"},
      {[&] { matrixd_symmetrize(b); }, "matrixd_symmetrize_0"},
      {[&] { matrixd_invert(b); }, "matrixd_invert_0"},
      {[&] { matrixd_det(b, 1.0); }, "matrixd_det_0"},
      {[&] { matrixd_chol_factor(b, c, 0); }, "matrixd_chol_factor_0"},
      {[&] { matrixd_tred2(b, v1, v2); }, "matrixd_tred2_0"},
      {[&] { matrixd_jacobi(b, v1, c); }, "matrixd_jacobi_0"},
      {[&] { matrixd_lu_fac(b, v1, ix); }, "matrixd_lu_fac_0"},
  };
  for (const Case& k : cases) EXPECT_EQ(fatal_message(k.op), dim_error(k.where));
  EXPECT_EQ(c.m.allocated, 0);  // no result was made
}

TEST(Matrixd, TransposeEveryForm) {
  // The shapes cover single rows and columns, squares, and oblong matrices both ways round. In an
  // oblong matrix the row length changes, so an in-place transpose must do more than swap pairs
  // across the diagonal.
  const int shapes[][2] = {{1, 1}, {1, 4}, {4, 1}, {2, 3}, {3, 2}, {3, 5}, {7, 3}, {4, 4}, {6, 10}};
  for (auto& sh : shapes) {
    int r = sh[0], c = sh[1];
    Mat a, t, in;
    fill_random(a, r, c);
    // in is the copy for the form that works in place, while a stays as the reference for all
    // three forms.
    matrixd_copyto(in, a);
    matrixd_transpose(in);
    matrixd_transpose(t, a);
    ASSERT_EQ(in.m.rows, c);
    ASSERT_EQ(in.m.cols, r);
    ASSERT_EQ(t.m.rows, c);
    std::vector<double> plain(size_t(r * c));
    // The pointer form is told the shape of the source. The result has rows of length r, so for a
    // 2 by 3 source the element (1, 3) goes to index (3 - 1) * 2 + 0 = 4.
    matrixd_transpose(plain.data(), a.m.data, r, c);
    for (int i = 1; i <= r; ++i)
      for (int j = 1; j <= c; ++j) {
        EXPECT_EQ(in(j, i), a(i, j)) << r << "x" << c;
        EXPECT_EQ(t(j, i), a(i, j));
        EXPECT_EQ(plain[size_t((j - 1) * r + i - 1)], a(i, j));
      }
    matrixd_transpose(t, t);  // the aliased form transposes in place
    for (int k = 0; k < r * c; ++k) EXPECT_EQ(t.m.data[k], a.m.data[k]);
  }
  double sq[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // With one pointer and an order, the routine transposes a square in place.
  matrixd_transpose(sq, 3);
  const double want[9] = {1, 4, 7, 2, 5, 8, 3, 6, 9};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(sq[k], want[k]);
  // The form with two pointers refuses equal ones, even for a square, whereas the record form
  // accepts t, t.
  EXPECT_EQ(fatal_message([&] { matrixd_transpose(sq, sq, 3, 3); }),
            overwrite("matrixd_transpose_3"));
}

TEST(Matrixd, EmptyShapesGoThroughEveryRoutine) {
  Mat a, b, c, l;
  matrixd_resize(a, 2, 0);
  matrixd_resize(b, 0, 3);
  matrixd_mm(c, a, b);  // 2 x 0 times 0 x 3: zeros
  ASSERT_EQ(c.m.rows, 2);
  ASSERT_EQ(c.m.cols, 3);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(c.m.data[k], 0);
  Vec x, y;
  vectord_resize(x, 0, 0);
  // Two rows and no columns take a vector of length 0, and the empty sums give a result of length
  // 2 that holds zeros.
  matrixd_mv(y, a, x);
  ASSERT_EQ(y.v.length, 2);
  EXPECT_EQ(y.v.data[0], 0);
  // b has three columns and no rows, so its transpose times the same empty vector has length 3.
  matrixd_mtv(y, b, x);
  EXPECT_EQ(y.v.length, 3);
  Mat e;
  matrixd_identity(e, 0);
  // The shape changes from 2 by 0 to 0 by 2 although there is no element to move.
  matrixd_transpose(a);
  EXPECT_EQ(a.m.rows, 0);
  EXPECT_EQ(a.m.cols, 2);
  // Order 0 counts as success in the factorisation, and likewise in the QL and generalised
  // routines below.
  EXPECT_EQ(matrixd_chol_factor(e, l, 0), 1);
  Vec d, off;
  matrixd_jacobi(e, d, l);
  EXPECT_EQ(d.v.length, 0);
  matrixd_tred2(e, d, off);
  EXPECT_EQ(matrixd_tqli(d, off, e), 1);
  EXPECT_EQ(matrixd_gen_eig(e, e, d, l), 1);
  EXPECT_EQ(l.m.rows, 0);
}

// ---- Products ------------------------------------------------------------------------------

// The product by its definition, for the checks below.
double prod(const matrixd& a, bool ta, const matrixd& b, bool tb, int32_t i, int32_t j) {
  // The common length comes from a alone, so the caller must pass a right-hand matrix whose
  // matching side is as long.
  int32_t m = ta ? a.rows : a.cols;
  double s = 0;
  for (int32_t k = 1; k <= m; ++k) s += (ta ? a(k, i) : a(i, k)) * (tb ? b(j, k) : b(k, j));
  return s;
}

TEST(Matrixd, MatrixProductsMatchTheirDefinition) {
  Mat a, b, bt, c, base;
  fill_random(a, 3, 4);
  fill_random(b, 4, 2);
  fill_random(bt, 2, 4);
  fill_random(base, 3, 2);
  // A factor that is neither 1 nor positive shows up a lost scale or a lost sign, and -1.75 has an
  // exact binary form.
  const double s = -1.75;
  struct Case {
    const char* name;
    std::function<void()> op;
    const matrixd* right;
    bool tb;
    double scale;
    bool sum;
  } cases[] = {
      {"mm", [&] { matrixd_mm(c, a, b); }, &b.m, false, 1, false},
      {"mm s", [&] { matrixd_mm(c, s, a, b); }, &b.m, false, s, false},
      {"mm plain",
       [&] {
         // The pointer form cannot size its result, so room for 3 by 2 is made first. Its last
         // three arguments are the rows of a, the common length and the columns of b.
         matrixd_resize(c, 3, 2);
         matrixd_mm(c.m.data, a.m.data, b.m.data, 3, 4, 2);
       },
       &b.m, false, 1, false},
      {"mmsum", [&] { matrixd_mmsum(c, a, b); }, &b.m, false, 1, true},
      {"mmt", [&] { matrixd_mmt(c, a, bt); }, &bt.m, true, 1, false},
      {"mmtsum", [&] { matrixd_mmtsum(c, a, bt); }, &bt.m, true, 1, true},
      {"mmtsum s", [&] { matrixd_mmtsum(c, s, a, bt); }, &bt.m, true, s, true},
      {"mmtsum plain", [&] { matrixd_mmtsum(c.m.data, a.m.data, bt.m.data, 3, 4, 2); }, &bt.m, true,
       1, true},
  };
  for (Case& k : cases) {
    // c starts from base in each case. The summing forms must add to it, and the others must
    // replace it: if one failed to clear the old values, base would appear as the error.
    matrixd_copyto(c, base);
    k.op();
    ASSERT_EQ(c.m.rows, 3) << k.name;
    ASSERT_EQ(c.m.cols, 2) << k.name;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 2; ++j) {
        // The expected element is the scaled product taken from the definition, plus the old value
        // where the form sums.
        double want = k.scale * prod(a, false, *k.right, k.tb, i, j) + (k.sum ? base(i, j) : 0.0);
        EXPECT_NEAR(c(i, j), want, 1e-14) << k.name << " (" << i << "," << j << ")";
      }
  }
  // A hand-checked product.
  Mat p(2, 2, {1, 2, 3, 4}), q(2, 2, {5, 6, 7, 8});
  matrixd_mm(c, p, q);
  // Row 1 times column 1: 1 * 5 + 2 * 7 = 19.
  EXPECT_EQ(c(1, 1), 19);
  EXPECT_EQ(c(1, 2), 22);
  EXPECT_EQ(c(2, 1), 43);
  EXPECT_EQ(c(2, 2), 50);
}

TEST(Matrixd, InPlaceProductUsesItsOwnTemporary) {
  Mat a, b, want, x;
  fill_random(a, 3, 4);
  fill_random(b, 4, 5);
  matrixd_mm(want, a, b);
  matrixd_copyto(x, a);
  // The product is 3 by 5 while x holds 3 by 4, so x has to change its shape, although its old
  // values are needed until the last element is formed.
  matrixd_multo(x, b);
  ASSERT_EQ(x.m.rows, 3);
  ASSERT_EQ(x.m.cols, 5);
  // EXPECT_DOUBLE_EQ allows 4 units in the last place, so the in-place form need not round exactly
  // as the plain product does.
  for (int k = 0; k < 15; ++k) EXPECT_DOUBLE_EQ(x.m.data[k], want.m.data[k]);
  Mat sq, sq2;
  fill_random(sq, 4, 4);
  matrixd_mm(sq2, sq, sq);
  matrixd_multo(sq, sq);  // a = a a
  for (int k = 0; k < 16; ++k) EXPECT_DOUBLE_EQ(sq.m.data[k], sq2.m.data[k]);
}

TEST(Matrixd, MatrixVectorProductsMatchTheirDefinition) {
  Mat a;
  fill_random(a, 3, 4);
  Vec x4, x3, y, base3, base4;
  fill_random(x4, 4);
  fill_random(x3, 3);
  fill_random(base3, 3);
  fill_random(base4, 4);
  const double s = 2.5;
  // Element i of a times x4 from the definition, as the reference for the forms that do not
  // transpose.
  auto ax = [&](int i) {
    double t = 0;
    for (int k = 1; k <= 4; ++k) t += a(i, k) * x4.v.data[k - 1];
    return t;
  };
  // The same for the transpose: the sum runs down column j of a and takes x3, which has one
  // element for each of the three rows.
  auto atx = [&](int j) {
    double t = 0;
    for (int k = 1; k <= 3; ++k) t += a(k, j) * x3.v.data[k - 1];
    return t;
  };
  struct Case {
    const char* name;
    std::function<void()> op;
    bool transposed;
    double scale;
    bool sum;
  } cases[] = {
      {"mv", [&] { matrixd_mv(y, a, x4); }, false, 1, false},
      {"mv plain", [&] { matrixd_mv(y.v.data, a, x4.v.data); }, false, 1, false},
      {"mvsum", [&] { matrixd_mvsum(y, a, x4); }, false, 1, true},
      {"mvsum s", [&] { matrixd_mvsum(y, s, a, x4); }, false, s, true},
      {"mvsum plain", [&] { matrixd_mvsum(y.v.data, a, x4.v.data); }, false, 1, true},
      {"mvdif", [&] { matrixd_mvdif(y, a, x4); }, false, -1, true},
      {"mvdif plain", [&] { matrixd_mvdif(y.v.data, a, x4.v.data); }, false, -1, true},
      {"mtv", [&] { matrixd_mtv(y, a, x3); }, true, 1, false},
      {"mtv plain", [&] { matrixd_mtv(y.v.data, a, x3.v.data); }, true, 1, false},
      {"mtvsum", [&] { matrixd_mtvsum(y, a, x3); }, true, 1, true},
      {"mtvsum s", [&] { matrixd_mtvsum(y, s, a, x3); }, true, s, true},
      {"mtvsum plain", [&] { matrixd_mtvsum(y.v.data, a, x3.v.data); }, true, 1, true},
  };
  for (Case& k : cases) {
    // y gets the length that the case needs, 3 for a x and 4 for the transposed product. This
    // matters for the pointer forms, which cannot resize it, and it supplies the old values for
    // the summing forms.
    vectord_copyto(y, k.transposed ? base4.v : base3.v);
    k.op();
    int n = k.transposed ? 4 : 3;
    ASSERT_EQ(y.v.length, n) << k.name;
    for (int i = 1; i <= n; ++i) {
      double base = k.transposed ? base4.v.data[i - 1] : base3.v.data[i - 1];
      // The difference forms fit the same formula with scale -1 and sum set, which makes y - a x.
      double want = k.scale * (k.transposed ? atx(i) : ax(i)) + (k.sum ? base : 0.0);
      EXPECT_NEAR(y.v.data[i - 1], want, 1e-14) << k.name << " " << i;
    }
  }
  // y is sized by the product.
  Vec fresh;
  // An empty y grows to the 3 rows of a, and the transposed product then makes it 4 long without a
  // free in between.
  matrixd_mv(fresh, a, x4);
  EXPECT_EQ(fresh.v.length, 3);
  matrixd_mtv(fresh, a, x3);
  EXPECT_EQ(fresh.v.length, 4);
}

// a is 3 by 4 and y2 has length 2, so a case can fail on the operand, as in mv with x3, or on the
// result, as in mvsum with x4. The pointer forms know no shapes and can trap just a negative
// count.
TEST(Matrixd, ProductShapeErrors) {
  Mat a(3, 4), b(3, 2), c(3, 2), sq(3, 3);
  Vec x3, x4, y2;
  fill_random(x3, 3);
  fill_random(x4, 4);
  fill_random(y2, 2);
  struct Case {
    std::function<void()> op;
    const char* where;
  } cases[] = {
      {[&] { matrixd_mm(c, a, b); }, "matrixd_mm_0"},
      {[&] { matrixd_mm(c, 2.0, a, b); }, "matrixd_mm_1"},
      {[&] { matrixd_mm(c.m.data, a.m.data, b.m.data, 3, -1, 2); }, "matrixd_mm_2"},
      {[&] { matrixd_mmsum(c, sq, sq); }, "matrixd_mmsum_0"},
      {[&] { matrixd_mmt(c, a, b); }, "matrixd_mmt_0"},
      {[&] { matrixd_mmtsum(c, a, a); }, "matrixd_mmtsum_0"},
      {[&] { matrixd_mmtsum(c, 2.0, b, b); }, "matrixd_mmtsum_1"},
      {[&] { matrixd_mmtsum(c.m.data, a.m.data, b.m.data, -3, 4, 2); }, "matrixd_mmtsum_2"},
      {[&] { matrixd_mv(y2, a, x3); }, "matrixd_mv_0"},
      {[&] { matrixd_mvsum(y2, a, x4); }, "matrixd_mvsum_0"},
      {[&] { matrixd_mvsum(y2, 2.0, a, x4); }, "matrixd_mvsum_1"},
      {[&] { matrixd_mvdif(y2, a, x4); }, "matrixd_mvdif_0"},
      {[&] { matrixd_mtv(y2, a, x4); }, "matrixd_mtv_0"},
      {[&] { matrixd_mtvsum(y2, a, x3); }, "matrixd_mtvsum_0"},
      {[&] { matrixd_mtvsum(y2, 2.0, a, x3); }, "matrixd_mtvsum_1"},
  };
  for (const Case& k : cases) EXPECT_EQ(fatal_message(k.op), dim_error(k.where));
  // The trap must come before the result is resized, so y2 still has its two elements.
  EXPECT_EQ(y2.v.length, 2);  // results untouched
}

// Writing the result while an operand in the same storage is still being read would mix old and
// new values, so these routines stop; matrixd_multo is the form for an in-place product. The
// operands are square so that the shapes agree and the overwrite trap is the one reached. Both the
// left and the right operand are tried as the result.
TEST(Matrixd, ProductsRefuseAResultThatIsAnOperand) {
  Mat sq, sq2;
  fill_random(sq, 3, 3);
  fill_random(sq2, 3, 3);
  Vec x;
  fill_random(x, 3);
  struct Case {
    std::function<void()> op;
    const char* where;
  } cases[] = {
      {[&] { matrixd_mm(sq, sq, sq2); }, "matrixd_mm_0"},
      {[&] { matrixd_mm(sq2, 3.0, sq, sq2); }, "matrixd_mm_1"},
      {[&] { matrixd_mm(sq.m.data, sq.m.data, sq2.m.data, 3, 3, 3); }, "matrixd_mm_2"},
      {[&] { matrixd_mmsum(sq, sq2, sq); }, "matrixd_mmsum_0"},
      {[&] { matrixd_mmt(sq, sq, sq); }, "matrixd_mmt_0"},
      {[&] { matrixd_mmtsum(sq, sq2, sq); }, "matrixd_mmtsum_0"},
      {[&] { matrixd_mmtsum(sq, 2.0, sq, sq2); }, "matrixd_mmtsum_1"},
      {[&] { matrixd_mmtsum(sq.m.data, sq2.m.data, sq.m.data, 3, 3, 3); }, "matrixd_mmtsum_2"},
      {[&] { matrixd_mv(x, sq, x); }, "matrixd_mv_0"},
      {[&] { matrixd_mv(x.v.data, sq, x.v.data); }, "matrixd_mv_1"},
      {[&] { matrixd_mvsum(x, sq, x); }, "matrixd_mvsum_0"},
      {[&] { matrixd_mvsum(x, 2.0, sq, x); }, "matrixd_mvsum_1"},
      {[&] { matrixd_mvsum(x.v.data, sq, x.v.data); }, "matrixd_mvsum_2"},
      {[&] { matrixd_mvdif(x, sq, x); }, "matrixd_mvdif_0"},
      {[&] { matrixd_mvdif(x.v.data, sq, x.v.data); }, "matrixd_mvdif_1"},
      {[&] { matrixd_mtv(x, sq, x); }, "matrixd_mtv_0"},
      {[&] { matrixd_mtv(x.v.data, sq, x.v.data); }, "matrixd_mtv_1"},
      {[&] { matrixd_mtvsum(x, sq, x); }, "matrixd_mtvsum_0"},
      {[&] { matrixd_mtvsum(x, 2.0, sq, x); }, "matrixd_mtvsum_1"},
      {[&] { matrixd_mtvsum(x.v.data, sq, x.v.data); }, "matrixd_mtvsum_2"},
  };
  for (const Case& k : cases) EXPECT_EQ(fatal_message(k.op), overwrite(k.where));
}

// ---- Inversion -----------------------------------------------------------------------------

TEST(Matrixd, InverseTimesMatrixIsTheIdentity) {
  // The orders start at 1 and go well past the small ones, and five draws are made for each.
  for (int n = 1; n <= 9; ++n)
    for (int trial = 0; trial < 5; ++trial) {
      Mat a, inv;
      well_conditioned(a, n);
      matrixd_copyto(inv, a);
      ASSERT_TRUE(matrixd_invert(inv)) << n;
      // Both products are checked, because with rounding a good left inverse need not be an
      // equally good right inverse.
      EXPECT_LT(identity_error(inv, a), 1e-13) << "order " << n;
      EXPECT_LT(identity_error(a, inv), 1e-13) << "order " << n;
    }
  // Full pivoting copes with a zero diagonal (a permutation and its transpose).
  Mat perm(4, 4, {0, 1, 0, 0, 0, 0, 0, 2, 4, 0, 0, 0, 0, 0, 3, 0});
  Mat inv;
  matrixd_copyto(inv, perm);
  ASSERT_TRUE(matrixd_invert(inv));
  EXPECT_LT(identity_error(inv, perm), 1e-15);
  // Inverting such a matrix transposes it and takes reciprocals: the 1 at (1, 2) returns at (2,
  // 1), and the 2 at (2, 4) returns as 0.5 at (4, 2).
  EXPECT_EQ(inv(2, 1), 1);
  EXPECT_EQ(inv(4, 2), 0.5);
}

// Hilbert matrices are nonsingular but ill conditioned; their inverses have integer entries
// (-1)^(i+j) (i+j-1) C(n+i-1, n-j) C(n+j-1, n-i) C(i+j-2, i-1)^2.
double binomial(int n, int k) {
  // Multiplying before dividing keeps each intermediate value a whole number, as it is itself a
  // binomial coefficient. C(4, 2) goes 1 * 3 / 1 = 3 and then 3 * 4 / 2 = 6.
  double c = 1;
  for (int i = 1; i <= k; ++i) c = c * (n - k + i) / i;
  return c;
}

TEST(Matrixd, NearlySingularMatricesAreInvertedNotRefused) {
  // Condition numbers about 5e2, 1.6e4, 4.8e5, 1.5e7: the error grows with them.
  const struct {
    int n;
    double tolerance;  // relative to the largest entry of the inverse
  } cases[] = {{3, 1e-13}, {4, 1e-12}, {5, 1e-10}, {6, 1e-9}};
  for (const auto& k : cases) {
    int n = k.n;
    Mat h(n, n);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) h(i, j) = 1.0 / (i + j - 1);
    ASSERT_TRUE(matrixd_invert(h)) << n;
    double biggest = 0, error = 0;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        double c = binomial(i + j - 2, i - 1);
        // For order 3 the element (1, 1) is 1 * C(3, 2) * C(3, 2) * 1 = 9, and the sign alternates
        // like a chessboard.
        double want = ((i + j) % 2 == 0 ? 1 : -1) * (i + j - 1) * binomial(n + i - 1, n - j) *
                      binomial(n + j - 1, n - i) * c * c;
        // The entries of these inverses grow quickly with the order, so the error is judged
        // against the largest one and not by an absolute bound.
        biggest = std::max(biggest, std::fabs(want));
        error = std::max(error, std::fabs(h(i, j) - want));
      }
    EXPECT_LT(error, k.tolerance * biggest) << "order " << n;
  }
  // Only an exactly zero determinant is singular: 1e-12 is a determinant like any other.
  Mat two(2, 2, {1, 1, 1, 1 + 1e-12});
  // 1 + 1e-12 is rounded when it is stored, so the difference is not exactly 1e-12. Computing the
  // reference from the rounded value gives the determinant that the stored matrix really has.
  double det = (1 + 1e-12) - 1;
  ASSERT_TRUE(matrixd_invert(two));
  EXPECT_DOUBLE_EQ(two(1, 1), (1 + 1e-12) / det);
  EXPECT_DOUBLE_EQ(two(1, 2), -1 / det);
}

TEST(Matrixd, SingularInversionReportsFailureAndLeavesTheIdentity) {
  // The entries are whole numbers, with dependencies that can be read off: in order 4 the second
  // row is twice the first, and in order 2 the determinant is 1 * 4 - 2 * 2 = 0.
  struct Case {
    int n;
    std::vector<double> v;
  } cases[] = {
      {1, {0}},
      {2, {1, 2, 2, 4}},
      {2, {0, 0, 0, 0}},
      {3, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {4, {1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 5, 1, 2, 0}},
      {5, std::vector<double>(25, 0.0)},
      {6, {1, 1, 0, 1, 1, 1, 1, 2, 0, 4, 5, 6, 2, 3, 0, 5, 6,  7,
           0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 3, 5, 0, 9, 11, 13}},  // column 3 is zero
  };
  for (const Case& k : cases) {
    Mat a(k.n, k.n);
    std::copy(k.v.begin(), k.v.end(), a.m.data);
    EXPECT_FALSE(matrixd_invert(a)) << "order " << k.n;
    // The input is lost when inversion fails. A caller that needs it must keep a copy, and one
    // that ignores the return value goes on with the identity.
    EXPECT_TRUE(is_identity(a)) << "order " << k.n;
  }
  Mat empty;
  // An empty matrix counts as invertible.
  EXPECT_TRUE(matrixd_invert(empty));
}

TEST(Matrixd, SingularInversionIsNotedInTheDebugFile) {
  std::string path = "/tmp/matrixd_test_" + std::to_string(getpid()) + ".dbg";
  // The debug switch is shared by the process. When it is already on, the test writes to the open
  // file and leaves it open; otherwise it opens one of its own, whose name holds the process
  // number so that parallel runs stay apart.
  bool was_on = debug_on;
  if (!was_on) {
    ASSERT_TRUE(debug_debug_on(path.c_str()));
  }
  // Three singular matrices of different orders: the texts of three checkpoints are looked for
  // below.
  Mat two(2, 2, {1, 1, 1, 1}), three(3, 3), five(5, 5);
  matrixd_invert(two);
  matrixd_invert(three);
  matrixd_invert(five);
  if (was_on) return;  // someone else's file: nothing to read back
  // The file is closed before it is read, so that the text still buffered is in it.
  debug_debug_off();
  std::string text = read_file(path);
  std::remove(path.c_str());
  EXPECT_NE(text.find("Matrix is Singular at Checkpoint 2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Matrix is Singular at Checkpoint 3\n"), std::string::npos);
  EXPECT_NE(text.find("Matrix is Singular at Checkpoint 4\n"), std::string::npos);
}

// ---- LU ------------------------------------------------------------------------------------

TEST(Matrixd, LuSolvesWellConditionedSystems) {
  for (int n = 1; n <= 9; ++n) {
    Mat a, lu;
    well_conditioned(a, n);
    // The factorisation overwrites its input, and a is still needed for the residuals.
    matrixd_copyto(lu, a);
    Vec vv, b, x;
    vectorn indx{};
    // The call leaves both factors in lu and the row exchanges in indx, and returns 1 or -1 for an
    // even or odd number of exchanges. It must run before the solves, which need lu and indx
    // together; after that, one factorisation serves many right-hand sides.
    double parity = matrixd_lu_fac(lu, vv, indx);
    EXPECT_TRUE(parity == 1 || parity == -1);
    EXPECT_EQ(indx.length, n);
    fill_random(b, n);
    // The solver takes the right-hand side and returns the solution in the same vector, so b is
    // kept apart for the check.
    vectord_copyto(x, b);
    matrixd_lu_sol(lu, indx, x);
    EXPECT_LT(residual(a, x, b), 1e-13) << "order " << n;
    // Several right-hand sides at once, and into the same record.
    Mat rhs, sol;
    fill_random(rhs, n, 3);
    matrixd_lu_sol(lu, indx, rhs, sol);
    Mat again;
    matrixd_copyto(again, rhs);
    // Passing the same record twice must give exactly the values of the separate form, which the
    // loop below compares without tolerance.
    matrixd_lu_sol(lu, indx, again, again);
    for (int j = 1; j <= 3; ++j) {
      Vec col, bj;
      vectord_resize(col, n, n);
      vectord_resize(bj, n, n);
      for (int i = 1; i <= n; ++i) {
        col.v.data[i - 1] = sol(i, j);
        bj.v.data[i - 1] = rhs(i, j);
        EXPECT_EQ(again(i, j), sol(i, j));
      }
      EXPECT_LT(residual(a, col, bj), 1e-13);
    }
    // indx is a bare record with no wrapper to free it, so each order releases its own.
    vectorn_free(indx);
  }
}

TEST(Matrixd, LuDeterminantOfAKnownProduct) {
  // a = L U with unit lower L and upper U: det a = product of U's diagonal = 2 * -3 * 0.5 * 4.
  Mat l(4, 4, {1, 0, 0, 0, 0.5, 1, 0, 0, -2, 0.25, 1, 0, 3, 1, -1, 1});
  Mat u(4, 4, {2, 1, -1, 3, 0, -3, 2, 1, 0, 0, 0.5, 2, 0, 0, 0, 4});
  Mat a;
  matrixd_mm(a, l, u);
  Vec vv;
  vectorn indx{};
  double parity = matrixd_lu_fac(a, vv, indx);
  // The determinant is the product of the factored diagonal times the parity. Without the parity,
  // an odd number of row exchanges would flip the sign of the answer.
  EXPECT_NEAR(matrixd_det(a, parity), -12.0, 1e-12);
  Mat swap(2, 2, {0, 1, 1, 0});
  // The zero at (1, 1) forces one exchange. The factored diagonal is then 1, 1, and the parity of
  // -1 supplies the sign.
  parity = matrixd_lu_fac(swap, vv, indx);
  EXPECT_EQ(parity, -1);
  EXPECT_EQ(matrixd_det(swap, parity), -1);
  Mat empty;
  // For an empty matrix the result is 0, which is neither of the two parities.
  EXPECT_EQ(matrixd_lu_fac(empty, vv, indx), 0);
  vectorn_free(indx);
}

TEST(Matrixd, LuPivotingEdgeCases) {
  Vec vv;
  vectorn indx{};
  // Equal scaled candidates: the upper row stays the pivot.
  Mat tie(2, 2, {1, 2, -1, 2});
  // Each row is scaled by its largest magnitude, here 2, so the candidates 1 / 2 and |-1| / 2 are
  // equal. The parity of 1 confirms that no row moved.
  EXPECT_EQ(matrixd_lu_fac(tie, vv, indx), 1);
  EXPECT_EQ(indx.data[0], 1);
  // Singular only after elimination: completes with 1e-20 on the diagonal.
  Mat late(2, 2, {1, 2, 2, 4});
  matrixd_lu_fac(late, vv, indx);
  EXPECT_EQ(late(2, 2), 1e-20);
  Mat zero_row(3, 3, {1, 2, 3, 0, 0, 0, 4, 5, 6});
  // A row of zeros has no largest element to scale by, and here the routine does stop.
  EXPECT_EQ(fatal_message([&] { matrixd_lu_fac(zero_row, vv, indx); }),
            "Singular Matrix in LU_FAC IN matrixd_lu_fac_0");
  // Back substitution alone with an upper triangle.
  Mat up(2, 2, {2, 1, 0, 4});
  Vec b{5, 8};
  // The last unknown comes first: 8 / 4 = 2, then (5 - 1 * 2) / 2 = 1.5. The solution replaces the
  // right-hand side.
  matrixd_lu_back(up, b);
  EXPECT_EQ(b.v.data[0], 1.5);
  EXPECT_EQ(b.v.data[1], 2);
  Vec short_b{1};
  Mat lu;
  well_conditioned(lu, 3);
  matrixd_lu_fac(lu, vv, indx);
  // The factors have order 3, so a vector of length 1 and a matrix with 2 rows are refused.
  EXPECT_EQ(fatal_message([&] { matrixd_lu_sol(lu, indx, short_b); }),
            dim_error("matrixd_lu_sol_0"));
  Mat rhs(2, 2);
  EXPECT_EQ(fatal_message([&] { matrixd_lu_sol(lu, indx, rhs, rhs); }),
            dim_error("matrixd_lu_sol_1"));
  EXPECT_EQ(fatal_message([&] { matrixd_lu_back(lu, short_b); }), dim_error("matrixd_lu_back_0"));
  vectorn_free(indx);
}

// ---- Cholesky ------------------------------------------------------------------------------

TEST(Matrixd, CholeskySolvesSpdSystems) {
  for (int n = 1; n <= 9; ++n) {
    Mat a, l, neg;
    spd(a, n);
    // With a last argument of 0 the matrix is factored as it stands. The factor goes into l, and a
    // stays usable for the residual.
    ASSERT_EQ(matrixd_chol_factor(a, l, 0), 1);
    Vec b, x, y;
    fill_random(b, n);
    matrixd_chol_solve(l, x, b);
    EXPECT_LT(residual(a, x, b), 1e-13) << "order " << n;
    // The two halves in turn, each in place.
    vectord_copyto(y, b);
    // The forward step must come first: it solves with the lower factor, and the back step then
    // solves with the transposed factor using that result. Swapping them would solve another
    // system.
    matrixd_chol_forward(l, y, y);
    matrixd_chol_back(l, y, y);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(y.v.data[i], x.v.data[i], 1e-14);
    // A negative definite matrix factored as its negation solves -a x = b.
    matrixd_copyto(neg, a);
    matrixd_multo(neg, -1.0);
    // The last argument of 1 asks for the factor of the negated matrix, which is positive definite
    // here because neg is -a.
    ASSERT_EQ(matrixd_chol_factor(neg, neg, 1), 1);  // in place
    matrixd_chol_solve(neg, x, b);
    EXPECT_LT(residual(a, x, b), 1e-13);
  }
}

TEST(Matrixd, CholeskyFactorLayout) {
  // 4 2 / 2 5 = L L^T with L = 2 0 / 1 2; the diagonal holds 1 / 2, the factor is mirrored.
  Mat a(2, 2, {4, 2, 2, 5}), l;
  // The steps are sqrt(4) = 2, then 2 / 2 = 1 below it, then sqrt(5 - 1 * 1) = 2. Both diagonal
  // places therefore hold 0.5.
  ASSERT_EQ(matrixd_chol_factor(a, l, 0), 1);
  EXPECT_EQ(l(1, 1), 0.5);
  EXPECT_EQ(l(2, 1), 1);
  EXPECT_EQ(l(1, 2), 1);
  EXPECT_EQ(l(2, 2), 0.5);
  Mat indefinite(2, 2, {1, 3, 3, 1});  // second pivot 1 - 9 = -8
  // A pivot of the wrong sign makes the return value 0, but the factor is still completed, using
  // the magnitude 8 of that pivot. The return value has to be checked before the factor is used.
  EXPECT_EQ(matrixd_chol_factor(indefinite, l, 0), 0);
  EXPECT_DOUBLE_EQ(l(2, 2), 1 / std::sqrt(8.0));
  Vec b{1, 2, 3}, x;
  // The factor has order 2, so a right-hand side of length 3 is refused by the full solve and by
  // both halves.
  EXPECT_EQ(fatal_message([&] { matrixd_chol_solve(l, x, b); }), dim_error("matrixd_chol_solve_0"));
  EXPECT_EQ(fatal_message([&] { matrixd_chol_forward(l, x, b); }),
            dim_error("matrixd_chol_forward_0"));
  EXPECT_EQ(fatal_message([&] { matrixd_chol_back(l, x, b); }), dim_error("matrixd_chol_back_0"));
}

// ---- Eigen routines ------------------------------------------------------------------------

// The second-difference matrix 2, -1 of order n: eigenvalues 2 - 2 cos(k pi / (n + 1)).
std::vector<double> second_difference_spectrum(int n) {
  std::vector<double> s;
  // The cosine falls as k grows, so the list comes out ascending and can be compared with a sorted
  // result. For order 2 it is 1 and 3.
  for (int k = 1; k <= n; ++k) s.push_back(2 - 2 * std::cos(k * std::numbers::pi / (n + 1)));
  return s;
}

void second_difference(matrixd& m, int n) {
  matrixd_resize(m, n, n);
  // A resize keeps old values in the storage, so the matrix is cleared before the three diagonals
  // are set.
  matrixd_copyto(m, 0.0);
  for (int i = 1; i <= n; ++i) {
    m(i, i) = 2;
    if (i > 1) m(i, i - 1) = m(i - 1, i) = -1;
  }
}

// Sorts a copy, because d itself must stay in step with the columns of the eigenvectors.
std::vector<double> sorted(const vectord& d) {
  std::vector<double> s(d.data, d.data + d.length);
  std::sort(s.begin(), s.end());
  return s;
}

TEST(Matrixd, JacobiAgainstAKnownSpectrum) {
  for (int n : {1, 2, 5, 8}) {
    Mat a, v;
    second_difference(a, n);
    Vec d;
    matrixd_jacobi(a, d, v);
    // The test does not rely on the order in which the routine returns the values, so it sorts
    // them for the comparison with the spectrum.
    std::vector<double> want = second_difference_spectrum(n), got = sorted(d);
    for (int k = 0; k < n; ++k) EXPECT_NEAR(got[size_t(k)], want[size_t(k)], 1e-13) << n;
    EXPECT_LT(eigen_residual(a, nullptr, d, v), 1e-13);
    EXPECT_EQ(a(1, 1), 2);  // a is left as it was
  }
}

TEST(Matrixd, JacobiThatCannotConvergeIsFatal) {
  // Comparisons with a NaN come out false, so a test for small off-diagonal elements is not met.
  // The routine has to give up by itself, and this case shows that it ends with a message.
  Mat a(3, 3, {1, 2, 3, 2, std::nan(""), 1, 3, 1, 2});
  Vec d;
  Mat v;
  EXPECT_EQ(fatal_message([&] { matrixd_jacobi(a, d, v); }),
            "Convergence Failure. IN matrixd_jacobi_0");
}

TEST(Matrixd, JacobiOnRandomSymmetricMatrices) {
  for (int n = 2; n <= 9; ++n) {
    Mat a, v, vtv;
    random_symmetric(a, n);
    Vec d;
    matrixd_jacobi(a, d, v);
    EXPECT_LT(eigen_residual(a, nullptr, d, v), 1e-12) << n;
    // The transpose of v times v must be the identity, which means that the eigenvectors have unit
    // length and are perpendicular to each other.
    matrixd_transpose(vtv, v);
    EXPECT_LT(identity_error(vtv, v), 1e-13);
    double trace = 0, sum = 0;
    for (int i = 1; i <= n; ++i) trace += a(i, i), sum += d.v.data[i - 1];
    // The sum of the eigenvalues equals the sum of the diagonal, a check that does not depend on
    // the vectors.
    EXPECT_NEAR(trace, sum, 1e-13);
    // v may be the input record.
    Mat same;
    matrixd_copyto(same, a);
    matrixd_jacobi(same, d, same);
    EXPECT_LT(eigen_residual(a, nullptr, d, same), 1e-12);
  }
}

TEST(Matrixd, HouseholderAndQlOnRandomSymmetricMatrices) {
  for (int n = 1; n <= 9; ++n) {
    Mat a, z;
    random_symmetric(a, n);
    matrixd_copyto(z, a);
    Vec d, e;
    // The two steps depend on each other: tred2 turns z into the transformation and fills d and e
    // with the tridiagonal form, and tqli continues from these three. What it leaves in z are
    // eigenvectors of the original a, which is why a is kept.
    matrixd_tred2(z, d, e);
    ASSERT_EQ(matrixd_tqli(d, e, z), 1);
    EXPECT_LT(eigen_residual(a, nullptr, d, z), 1e-12) << n;
  }
}

TEST(Matrixd, QlOnATridiagonalWithKnownSpectrum) {
  int n = 7;
  Mat z;
  // The matrix is already tridiagonal, so the identity takes the place of the transformation that
  // tred2 would deliver.
  matrixd_identity(z, n);
  Vec d, e;
  vectord_resize(d, n, n);
  vectord_resize(e, n, n);
  for (int i = 0; i < n; ++i) d.v.data[i] = 2, e.v.data[i] = -1;  // e(1) is not used
  ASSERT_EQ(matrixd_tqli(d, e, z), 1);
  std::vector<double> want = second_difference_spectrum(n), got = sorted(d);
  for (int k = 0; k < n; ++k) EXPECT_NEAR(got[size_t(k)], want[size_t(k)], 1e-14);
  Mat a;
  second_difference(a, n);
  EXPECT_LT(eigen_residual(a, nullptr, d, z), 1e-13);
  // An iteration that cannot converge stops with 0 instead of running on.
  vectord_copyto(d, 2.0);
  // The first run used up d and e, so both are filled again before the NaN goes in.
  vectord_copyto(e, -1.0);
  d.v.data[3] = std::nan("");
  matrixd_identity(z, n);
  EXPECT_EQ(matrixd_tqli(d, e, z), 0);
  Mat wrong(3, 3);
  // z has order 3 while d and e have 7 elements.
  EXPECT_EQ(fatal_message([&] { matrixd_tqli(d, e, wrong); }), dim_error("matrixd_tqli_0"));
}

TEST(Matrixd, InverseSquareRootAndInverse) {
  for (int n = 1; n <= 7; ++n) {
    Mat a, r, p0;
    spd(a, n);
    // The last argument chooses the power: 0 gives the inverse and 1 the inverse square root.
    matrixd_insqrt(r, a, 1);
    // r a r = I for r = a^(-1/2).
    Mat ra, rar;
    matrixd_mm(ra, r, a);
    matrixd_mm(rar, ra, r);
    Mat id;
    matrixd_identity(id, n);
    // r a r is compared with the identity by multiplying it with an exact identity matrix, which
    // lets the same helper serve.
    EXPECT_LT(identity_error(rar, id), 1e-12) << n;
    matrixd_insqrt(p0, a, 0);  // the inverse
    EXPECT_LT(identity_error(p0, a), 1e-12) << n;
    // This comes last in the loop because it overwrites a, which the checks above still needed.
    matrixd_insqrt(a, a, 1);  // into its own input
    for (int k = 0; k < n * n; ++k) EXPECT_NEAR(a.m.data[k], r.m.data[k], 1e-14);
  }
  Mat one(1, 1, {4}), r;
  matrixd_insqrt(r, one, 1);
  EXPECT_EQ(r(1, 1), 0.5);
  matrixd_insqrt(r, one, 0);
  EXPECT_EQ(r(1, 1), 0.25);
  // The three results for 4 follow the power -1 / 2^p: 4^(-1/2) = 0.5 for p = 1, 4^(-1) = 0.25 for
  // p = 0 and 4^(-1/4), about 0.707, for p = 2.
  matrixd_insqrt(r, one, 2);
  EXPECT_DOUBLE_EQ(r(1, 1), 1 / std::sqrt(2.0));
  // A zero does not lead to a division by zero: the result is 1. A negative value is taken by its
  // magnitude, so -9 gives 1 / 3.
  Mat zero(1, 1, {0}), neg(1, 1, {-9});
  matrixd_insqrt(r, zero, 1);
  EXPECT_EQ(r(1, 1), 1);
  matrixd_insqrt(r, neg, 1);
  EXPECT_DOUBLE_EQ(r(1, 1), 1.0 / 3);
  Mat empty, rect(2, 3);
  matrixd_insqrt(r, empty, 1);
  EXPECT_EQ(r.m.rows, 0);
  // A matrix that is not square is refused.
  EXPECT_EQ(fatal_message([&] { matrixd_insqrt(r, rect, 1); }), dim_error("matrixd_insqrt_0"));
}

TEST(Matrixd, GeneralizedProblemOnRandomSpdPairs) {
  for (int n = 1; n <= 9; ++n) {
    Mat a, b, x;
    random_symmetric(a, n);
    spd(b, n);
    Vec lambda;
    // b must be definite for the factorisation inside; a need only be symmetric.
    ASSERT_EQ(matrixd_gen_eig(a, b, lambda, x), 1) << n;
    ASSERT_EQ(lambda.v.length, n);
    EXPECT_LT(eigen_residual(a, &b.m, lambda, x), 1e-12) << n;
    for (int j = 1; j <= n; ++j) {
      // The vectors are scaled to unit length in the ordinary sense, not in the norm that b
      // defines.
      EXPECT_NEAR(column_norm(x, j), 1, 1e-14);
      if (j > 1) {
        // The pairs come ordered by rising magnitude, so a large negative value stands after a
        // small positive one.
        EXPECT_LE(std::fabs(lambda.v.data[j - 2]), std::fabs(lambda.v.data[j - 1]));
      }
    }
    // A negative definite b: factored as -b, the eigenvalues change sign to match.
    Mat nb, nx;
    matrixd_copyto(nb, b);
    matrixd_multo(nb, -1.0);
    Vec nl;
    // From a x = lambda b x follows a x = (-lambda)(-b) x, so the magnitudes stay the same. Since
    // the order goes by magnitude, they can be compared place by place.
    ASSERT_EQ(matrixd_gen_eig(a, nb, nl, nx), 1);
    EXPECT_LT(eigen_residual(a, &nb.m, nl, nx), 1e-12);
    for (int j = 1; j <= n; ++j)
      EXPECT_NEAR(std::fabs(nl.v.data[j - 1]), std::fabs(lambda.v.data[j - 1]), 1e-12);
  }
}

TEST(Matrixd, GeneralizedProblemKnownAnswerAndFailures) {
  // diag(2, 12, -3) x = lambda diag(1, 4, 1) x: eigenvalues 2, 3, -3, by magnitude 2, 3, -3.
  Mat a(3, 3, {2, 0, 0, 0, 12, 0, 0, 0, -3}), b(3, 3, {1, 0, 0, 0, 4, 0, 0, 0, 1}), x;
  Vec lambda;
  // For diagonal matrices the values are the quotients 2 / 1, 12 / 4 and -3 / 1.
  ASSERT_EQ(matrixd_gen_eig(a, b, lambda, x), 1);
  EXPECT_NEAR(lambda.v.data[0], 2, 1e-15);
  EXPECT_NEAR(lambda.v.data[1], 3, 1e-15);
  EXPECT_NEAR(lambda.v.data[2], -3, 1e-15);  // equal magnitudes keep their order
  // The sign of an eigenvector is arbitrary, so the test takes the magnitude.
  EXPECT_NEAR(std::fabs(x(2, 2)), 1, 1e-15);
  // The result may be written over the input.
  Mat a2;
  matrixd_copyto(a2, a);
  ASSERT_EQ(matrixd_gen_eig(a2, b, lambda, a2), 1);
  EXPECT_NEAR(std::fabs(a2(3, 3)), 1, 1e-15);
  Mat indefinite(2, 2, {1, 3, 3, 1}), a22(2, 2, {1, 0, 0, 1});
  // This b has the eigenvalues 4 and -2, so neither it nor its negation can be factored. The
  // routine reports 0 and does not stop.
  EXPECT_EQ(matrixd_gen_eig(a22, indefinite, lambda, x), 0);
  Mat small(2, 2);
  // Different orders of a and b are fatal, with a message of another form than the other shape
  // errors have.
  EXPECT_EQ(fatal_message([&] { matrixd_gen_eig(a, small, lambda, x); }),
            "Dimension Error IN matrixd_gen_eig_0");
}

TEST(Matrixd, NestedRoutinesKeepTheirTemporariesApart) {
  // insqrt runs jacobi, gen_eig runs the factor and QL steps; interleave them over orders
  // that make every temporary grow, and check each result against its definition.
  for (int n : {6, 3, 8, 2}) {
    Mat a, b, r, x, prod1, prod2, id;
    spd(a, n);
    spd(b, n);
    Vec lambda;
    // The result is checked further down, after the other routines have run. Storage that they
    // wrongly shared with it would by then have been overwritten.
    ASSERT_EQ(matrixd_gen_eig(a, b, lambda, x), 1);
    matrixd_insqrt(r, b, 1);
    Mat sq;
    fill_random(sq, n, n);
    matrixd_multo(sq, sq);
    Mat inv;
    // The larger order n + 2 makes the inversion work at another size than its neighbours, so a
    // temporary fitted to one order is asked for another.
    well_conditioned(inv, n + 2);
    Mat keep;
    matrixd_copyto(keep, inv);
    ASSERT_TRUE(matrixd_invert(inv));
    // From here on the results made above are checked together, against the untouched a, b and
    // keep.
    EXPECT_LT(eigen_residual(a, &b.m, lambda, x), 1e-12);
    matrixd_mm(prod1, r, b);
    matrixd_mm(prod2, prod1, r);
    matrixd_identity(id, n);
    EXPECT_LT(identity_error(prod2, id), 1e-12);
    EXPECT_LT(identity_error(inv, keep), 1e-13);
  }
}

TEST(Matrixd, PrintLayoutInTheDebugFile) {
  // The whole text of the file is compared, so the test needs a file that nobody else writes to.
  if (debug_on) GTEST_SKIP() << "the debug file is in use";
  std::string path = "/tmp/matrixd_print_" + std::to_string(getpid()) + ".dbg";
  ASSERT_TRUE(debug_debug_on(path.c_str()));
  Mat a(2, 2, {1.5, -2, 0, 1e10});
  matrixd_print(a, "STIFFNESS");
  double plain[3] = {7, 8, 9};
  // The form for plain storage gets its shape as arguments, here one row of three, and must use
  // the same layout.
  matrixd_print_matrix(plain, 1, 3, "ROW");
  debug_debug_off();
  std::string text = read_file(path);
  std::remove(path.c_str());
  strings s{};
  // Builds a field as two spaces and the number as strings_fmt writes it. The comparison thus
  // covers titles, column heads, row numbers and order, and leaves the format of numbers to that
  // routine.
  auto f = [&](double v) {
    strings_fmt(s, v);
    return std::string("  ") + strings_text(s);
  };
  std::string want = "STIFFNESS\n          1          2\n     1" + f(1.5) + f(-2) + "\n     2" +
                     f(0) + f(1e10) + "\nROW\n          1          2          3\n     1" + f(7) +
                     f(8) + f(9) + "\n";
  strings_free(s);
  EXPECT_EQ(text, want);
}

TEST(Matrixd, TracedRoutinesLeaveTheNameStackBalanced) {
  // The depth is taken before the first traced call. A path that returned without popping its name
  // would leave the stack deeper, and later messages would then name the wrong routine.
  int32_t depth = vem_depth();
  Mat a, b, x;
  spd(a, 4);
  spd(b, 4);
  Vec l;
  matrixd_gen_eig(a, b, l, x);
  matrixd_insqrt(x, a, 1);
  // The inversion comes last because it overwrites a, which the two calls before it still read.
  matrixd_invert(a);
  EXPECT_EQ(vem_depth(), depth);
}

}  // namespace
