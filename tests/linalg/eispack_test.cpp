// The QZ solver against residuals, closed forms and pairs built with known eigenvalues.
#include "linalg/eispack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <random>
#include <vector>

#include "test_support.h"

namespace {

using cplx = std::complex<double>;

struct pair_result {
  std::vector<double> alfr, alfi, beta;
  matrixd z{};
  uint16_t ierr = 0;
};

matrixd make(int32_t n, const std::vector<double>& rows) {
  matrixd m{};
  matrixd_resize(m, n, n);
  for (int32_t i = 0; i < n * n; ++i) m.data[i] = rows[size_t(i)];
  return m;
}

matrixd zeros(int32_t n) {
  matrixd m{};
  matrixd_resize(m, n, n);
  matrixd_copyto(m, 0.0);
  return m;
}

matrixd random_matrix(int32_t n, std::mt19937& gen) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  matrixd m{};
  matrixd_resize(m, n, n);
  for (int32_t i = 0; i < n * n; ++i) m.data[i] = u(gen);
  return m;
}

matrixd copy_of(const matrixd& m) {
  matrixd c{};
  matrixd_copyto(c, m);
  return c;
}

// Solves on copies, so that the caller keeps a and b for the residuals.
pair_result solve(const matrixd& a, const matrixd& b, uint16_t matz = 1) {
  matrixd wa = copy_of(a), wb = copy_of(b);
  vectord alfr{}, alfi{}, beta{};
  pair_result r;
  eispack_rgg(wa, wb, alfr, alfi, beta, matz, r.z, r.ierr);
  for (int32_t j = 1; j <= a.rows; ++j) {
    r.alfr.push_back(alfr(j));
    r.alfi.push_back(alfi(j));
    r.beta.push_back(beta(j));
  }
  matrixd_free(wa);
  matrixd_free(wb);
  vectord_free(alfr);
  vectord_free(alfi);
  vectord_free(beta);
  return r;
}

double norm_inf(const matrixd& m) {
  double best = 0.0;
  for (int32_t i = 1; i <= m.rows; ++i) {
    double s = 0.0;
    for (int32_t j = 1; j <= m.cols; ++j) s += std::fabs(m(i, j));
    best = std::max(best, s);
  }
  return best;
}

cplx eigenvalue(const pair_result& r, int32_t j) {
  return cplx(r.alfr[size_t(j - 1)], r.alfi[size_t(j - 1)]) / r.beta[size_t(j - 1)];
}

// Eigenvector j as complex components: a real column, or the pair's real and imaginary
// columns (conjugated for the second member).
std::vector<cplx> eigenvector(const pair_result& r, int32_t j) {
  int32_t n = r.z.rows;
  std::vector<cplx> v(static_cast<size_t>(n));
  double im = r.alfi[size_t(j - 1)];
  for (int32_t i = 1; i <= n; ++i) {
    if (im == 0.0)
      v[size_t(i - 1)] = r.z(i, j);
    else if (im > 0.0)
      v[size_t(i - 1)] = cplx(r.z(i, j), r.z(i, j + 1));
    else
      v[size_t(i - 1)] = cplx(r.z(i, j - 1), -r.z(i, j));
  }
  return v;
}

// max_i |(A z - lambda B z)_i| / ((|A| + |lambda| |B|) max_i |z_i|).
double residual(const matrixd& a, const matrixd& b, const pair_result& r, int32_t j) {
  cplx lambda = eigenvalue(r, j);
  std::vector<cplx> v = eigenvector(r, j);
  int32_t n = a.rows;
  double worst = 0.0, vmax = 0.0;
  for (int32_t i = 1; i <= n; ++i) {
    cplx s = 0.0;
    for (int32_t k = 1; k <= n; ++k) s += (a(i, k) - lambda * b(i, k)) * v[size_t(k - 1)];
    worst = std::max(worst, std::abs(s));
    vmax = std::max(vmax, std::abs(v[size_t(i - 1)]));
  }
  return worst / ((norm_inf(a) + std::abs(lambda) * norm_inf(b)) * vmax);
}

// A random orthogonal matrix: the product of n Householder reflections.
matrixd random_orthogonal(int32_t n, std::mt19937& gen) {
  std::normal_distribution<double> g;
  matrixd q{};
  matrixd_identity(q, n);
  for (int32_t r = 0; r < n; ++r) {
    std::vector<double> v(static_cast<size_t>(n));
    double s = 0.0;
    for (double& x : v) {
      x = g(gen);
      s += x * x;
    }
    matrixd h{};
    matrixd_identity(h, n);
    for (int32_t i = 1; i <= n; ++i)
      for (int32_t k = 1; k <= n; ++k) h(i, k) -= 2.0 * v[size_t(i - 1)] * v[size_t(k - 1)] / s;
    matrixd_multo(q, h);
    matrixd_free(h);
  }
  return q;
}

// p m q.
matrixd sandwich(const matrixd& p, const matrixd& m, const matrixd& q) {
  matrixd t{}, r{};
  matrixd_mm(t, p, m);
  matrixd_mm(r, t, q);
  matrixd_free(t);
  return r;
}

void free_all(std::initializer_list<matrixd*> ms) {
  for (matrixd* m : ms) matrixd_free(*m);
}

TEST(Eispack, RoundoffConstant) {
  EXPECT_EQ(epslon(1.0), 9.992007221626409e-16);
  EXPECT_EQ(epslon(-2.0), 2.0 * epslon(1.0));
  EXPECT_EQ(epslon(0.0), 0.0);
}

// Random pairs of many orders: every eigenpair solves its equation to rounding, the pairs
// of complex eigenvalues come as conjugates with the positive member first, and the
// vectors are normalized as stated.
TEST(Eispack, RandomPairsSolveTheirEquations) {
  std::mt19937 gen(39);
  int32_t complex_pairs = 0, reals = 0;
  double worst = 0.0;
  for (int32_t n : {3, 4, 5, 6, 8, 11, 16, 17, 24}) {
    for (int trial = 0; trial < 6; ++trial) {
      matrixd a = random_matrix(n, gen), b = random_matrix(n, gen);
      pair_result r = solve(a, b);
      ASSERT_EQ(r.ierr, 0) << n;
      for (int32_t j = 1; j <= n; ++j) {
        size_t k = size_t(j - 1);
        ASSERT_GT(r.beta[k], 0.0) << n << " " << j;
        double res = residual(a, b, r, j);
        worst = std::max(worst, res);
        EXPECT_LT(res, 1e-13) << "order " << n << " trial " << trial << " eigenvalue " << j;
        if (r.alfi[k] > 0.0) {
          ++complex_pairs;
          ASSERT_LT(j, n);
          EXPECT_LT(r.alfi[k + 1], 0.0);
          cplx l1 = eigenvalue(r, j), l2 = eigenvalue(r, j + 1);
          EXPECT_NEAR(std::abs(l1 - std::conj(l2)), 0.0, 1e-12 * std::abs(l1));
          double modmax = 0.0;
          for (int32_t i = 1; i <= n; ++i)
            modmax = std::max(modmax, std::hypot(r.z(i, j), r.z(i, j + 1)));
          EXPECT_NEAR(modmax, 1.0, 1e-14);
        } else if (r.alfi[k] == 0.0) {
          ++reals;
          double big = 0.0;
          for (int32_t i = 1; i <= n; ++i) big = std::max(big, std::fabs(r.z(i, j)));
          EXPECT_EQ(big, 1.0);
        } else {
          EXPECT_GT(r.alfi[k - 1], 0.0) << "a negative member follows its positive one";
        }
      }
      free_all({&a, &b, &r.z});
    }
  }
  EXPECT_GT(complex_pairs, 20);
  EXPECT_GT(reals, 20);
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", worst);
  RecordProperty("worst_residual", text);
}

// A = P T Q, B = P S Q with orthogonal P, Q and triangular T, S (one 2 x 2 rotation block
// in T) has the eigenvalues t_ii / s_ii and a +- i b of the block.
TEST(Eispack, KnownEigenvaluesOfTransformedPairs) {
  std::mt19937 gen(7);
  const int32_t n = 6;
  matrixd t = zeros(n), s = zeros(n);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const double diag_t[] = {3.0, -1.0, 0.5, 0.0, 0.0, 2.0};
  const double diag_s[] = {1.0, 2.0, -4.0, 1.0, 1.0, 0.5};
  for (int32_t i = 1; i <= n; ++i) {
    t(i, i) = diag_t[i - 1];
    s(i, i) = diag_s[i - 1];
    for (int32_t j = i + 1; j <= n; ++j) {
      t(i, j) = u(gen);
      s(i, j) = u(gen);
    }
  }
  // Rows 4, 5: the block [1 -2; 2 1] against the identity: 1 +- 2i.
  t(4, 4) = 1.0;
  t(4, 5) = -2.0;
  t(5, 4) = 2.0;
  t(5, 5) = 1.0;
  s(4, 5) = 0.0;
  matrixd p = random_orthogonal(n, gen), q = random_orthogonal(n, gen);
  matrixd a = sandwich(p, t, q), b = sandwich(p, s, q);
  pair_result r = solve(a, b);
  ASSERT_EQ(r.ierr, 0);
  std::vector<cplx> want = {3.0, -0.5, -0.125, cplx(1.0, 2.0), cplx(1.0, -2.0), 4.0};
  for (int32_t j = 1; j <= n; ++j) {
    cplx got = eigenvalue(r, j);
    auto near =
        std::find_if(want.begin(), want.end(), [&](cplx w) { return std::abs(w - got) < 1e-12; });
    ASSERT_NE(near, want.end()) << "eigenvalue " << got;
    want.erase(near);
    EXPECT_LT(residual(a, b, r, j), 1e-13);
  }
  free_all({&t, &s, &p, &q, &a, &b, &r.z});
}

TEST(Eispack, OrderOne) {
  struct row {
    double a, b, alfr, beta;
  };
  const row rows[] = {{3.0, 2.0, 3.0, 2.0}, {3.0, -2.0, -3.0, 2.0}, {-1.5, 0.0, -1.5, 0.0}};
  for (const row& w : rows) {
    matrixd a = make(1, {w.a}), b = make(1, {w.b});
    pair_result r = solve(a, b);
    EXPECT_EQ(r.ierr, 0);
    EXPECT_EQ(r.alfr[0], w.alfr);
    EXPECT_EQ(r.alfi[0], 0.0);
    EXPECT_EQ(r.beta[0], w.beta);
    EXPECT_EQ(r.z(1, 1), 1.0);
    free_all({&a, &b, &r.z});
  }
}

// Order 2: a real pair split by qzval, and a complex pair, each against its closed form.
TEST(Eispack, OrderTwo) {
  {
    // det(A - l B) for A = [2 1; 1 3], B = [1 0.5; 0 2] is 2 l^2 - 6.5 l + 5: 1.25 and 2.
    matrixd a = make(2, {2.0, 1.0, 1.0, 3.0}), b = make(2, {1.0, 0.5, 0.0, 2.0});
    double disc = std::sqrt(6.5 * 6.5 - 40.0);
    std::vector<double> want = {(6.5 - disc) / 4.0, (6.5 + disc) / 4.0};
    pair_result r = solve(a, b);
    ASSERT_EQ(r.ierr, 0);
    std::vector<double> got = {eigenvalue(r, 1).real(), eigenvalue(r, 2).real()};
    std::sort(got.begin(), got.end());
    EXPECT_EQ(r.alfi[0], 0.0);
    EXPECT_EQ(r.alfi[1], 0.0);
    EXPECT_NEAR(got[0], want[0], 1e-14);
    EXPECT_NEAR(got[1], want[1], 1e-14);
    for (int32_t j = 1; j <= 2; ++j) EXPECT_LT(residual(a, b, r, j), 1e-14);
    free_all({&a, &b, &r.z});
  }
  {
    matrixd a = make(2, {1.0, -3.0, 3.0, 1.0}), b = make(2, {2.0, 0.0, 0.0, 2.0});
    pair_result r = solve(a, b);
    ASSERT_EQ(r.ierr, 0);
    EXPECT_GT(r.alfi[0], 0.0);
    EXPECT_LT(r.alfi[1], 0.0);
    EXPECT_NEAR(std::abs(eigenvalue(r, 1) - cplx(0.5, 1.5)), 0.0, 1e-15);
    EXPECT_NEAR(std::abs(eigenvalue(r, 2) - cplx(0.5, -1.5)), 0.0, 1e-15);
    for (int32_t j = 1; j <= 2; ++j) EXPECT_LT(residual(a, b, r, j), 1e-14);
    free_all({&a, &b, &r.z});
  }
}

// With B = I the eigenvalues are those of A (here Q T Q^T with a known diagonal), beta 1.
TEST(Eispack, IdentityBGivesTheEigenvaluesOfA) {
  std::mt19937 gen(11);
  const int32_t n = 7;
  matrixd t = zeros(n);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int32_t i = 1; i <= n; ++i) {
    t(i, i) = i - 4.0 + 0.25;
    for (int32_t j = i + 1; j <= n; ++j) t(i, j) = u(gen);
  }
  matrixd q = random_orthogonal(n, gen), qt{};
  matrixd_transpose(qt, q);
  matrixd a = sandwich(q, t, qt), b{};
  matrixd_identity(b, n);
  pair_result r = solve(a, b);
  ASSERT_EQ(r.ierr, 0);
  std::vector<double> got;
  for (int32_t j = 1; j <= n; ++j) {
    EXPECT_EQ(r.alfi[size_t(j - 1)], 0.0);
    EXPECT_NEAR(r.beta[size_t(j - 1)], 1.0, 1e-14);
    got.push_back(eigenvalue(r, j).real());
  }
  std::sort(got.begin(), got.end());
  for (int32_t i = 1; i <= n; ++i) EXPECT_NEAR(got[size_t(i - 1)], i - 4.0 + 0.25, 1e-13);
  free_all({&t, &q, &qt, &a, &b, &r.z});
}

// A singular B gives an infinite eigenvalue, beta = 0 up to rounding, beside finite ones.
TEST(Eispack, SingularBGivesAZeroBeta) {
  std::mt19937 gen(5);
  const int32_t n = 5;
  matrixd t = zeros(n), s = zeros(n);
  const double diag_s[] = {1.0, 2.0, 0.0, -1.0, 0.5};
  for (int32_t i = 1; i <= n; ++i) {
    t(i, i) = 1.0 + i;
    s(i, i) = diag_s[i - 1];
  }
  matrixd p = random_orthogonal(n, gen), q = random_orthogonal(n, gen);
  matrixd a = sandwich(p, t, q), b = sandwich(p, s, q);
  pair_result r = solve(a, b);
  ASSERT_EQ(r.ierr, 0);
  int32_t zeros = 0;
  std::vector<double> finite;
  for (int32_t j = 1; j <= n; ++j) {
    size_t k = size_t(j - 1);
    EXPECT_EQ(r.alfi[k], 0.0);
    if (r.beta[k] < 1e-13) {
      ++zeros;
      EXPECT_GT(std::fabs(r.alfr[k]), 0.1);
    } else {
      finite.push_back(r.alfr[k] / r.beta[k]);
    }
  }
  EXPECT_EQ(zeros, 1);
  std::sort(finite.begin(), finite.end());
  const double want[] = {-5.0, 1.5, 2.0, 12.0};
  ASSERT_EQ(finite.size(), 4u);
  for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(finite[k], want[k], 1e-12);
  // An exactly singular B: a zero row and column.
  matrixd a2 = make(3, {1.0, 2.0, 0.0, 0.5, 1.0, 1.0, 2.0, 0.0, 3.0});
  matrixd b2 = make(3, {1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0});
  pair_result r2 = solve(a2, b2);
  ASSERT_EQ(r2.ierr, 0);
  int32_t zero2 = 0;
  for (double beta : r2.beta) zero2 += beta < 1e-15 ? 1 : 0;
  EXPECT_EQ(zero2, 1);
  free_all({&t, &s, &p, &q, &a, &b, &r.z, &a2, &b2, &r2.z});
}

// Without vectors the transformations stay within the active block: the same eigenvalues
// up to rounding, and z only sized.
TEST(Eispack, EigenvaluesOnly) {
  std::mt19937 gen(3);
  matrixd a = random_matrix(6, gen), b = random_matrix(6, gen);
  pair_result with = solve(a, b, 1), without = solve(a, b, 0);
  ASSERT_EQ(without.ierr, 0);
  for (int32_t j = 1; j <= 6; ++j) {
    cplx l1 = eigenvalue(with, j), l2 = eigenvalue(without, j);
    EXPECT_LT(std::abs(l1 - l2), 1e-12 * (1.0 + std::abs(l1))) << j;
  }
  EXPECT_EQ(without.z.rows, 6);
  EXPECT_EQ(without.z.cols, 6);
  free_all({&a, &b, &with.z, &without.z});
}

TEST(Eispack, SizeMismatchIsTrapped) {
  matrixd a = make(3, std::vector<double>(9, 1.0)), b = make(2, std::vector<double>(4, 1.0));
  vectord alfr{}, alfi{}, beta{};
  matrixd z{};
  uint16_t ierr = 0;
  EXPECT_EQ(fatal_message([&] { eispack_rgg(a, b, alfr, alfi, beta, 1, z, ierr); }),
            "B: Size Mismatch IN eispack_rgg_0");
  free_all({&a, &b});
}

}  // namespace
