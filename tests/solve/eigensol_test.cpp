// The steps of an eigenvalue pass on their own: subspace sizes, the reduced problem by both
// solvers against pairs with known eigenvalues, the ordering, the change measure with zero
// and infinite eigenvalues, the end of the passes, and the expansion of the modes.
#include "solve/eigensol.h"
#include "assembly/sysdat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/math.h"
#include "problem/pdedat.h"
#include "solve/solvdat.h"
#include "test_support.h"
#include "windows_part.h"

namespace {

struct exec_error {
  std::string message;
};

// Execution errors thrown as exec_error for the life of the object.
class exec_error_scope {
 public:
  exec_error_scope() : parse_(pdedat_get_parse_hook()), exec_(pdedat_get_exec_hook()) {
    pdedat_set_error_hooks(parse_, [](pde*, const char* m) { throw exec_error{m}; });
  }
  ~exec_error_scope() { pdedat_set_error_hooks(parse_, exec_); }

 private:
  pdedat_parse_hook parse_;
  pdedat_exec_hook exec_;
};

class problem_holder {
  static pde* new_problem() {
    register_windows_part();
    sysdat_register_part();
    solvdat_register_part();
    return pdedat_new_pde("eigen.pde");
  }

 public:
  problem_holder() : p_(new_problem()) {}
  ~problem_holder() { pdedat_free_pde(p_); }
  pde* operator->() { return p_; }
  pde* get() { return p_; }

 private:
  pde* p_;
};

matrixd diagonal(const std::vector<double>& d) {
  matrixd m{};
  int32_t n = static_cast<int32_t>(d.size());
  matrixd_resize(m, n, n);
  matrixd_copyto(m, 0.0);
  for (int32_t i = 1; i <= n; ++i) m(i, i) = d[size_t(i - 1)];
  return m;
}

// m^T d m: a congruence keeps the eigenvalues of the pair (d, I) in (m^T d m, m^T m).
matrixd congruent(const matrixd& d, const matrixd& m) {
  matrixd t{}, r{};
  matrixd_mm(t, d, m);
  matrixd mt{};
  matrixd_transpose(mt, m);
  matrixd_mm(r, mt, t);
  matrixd_free(t);
  matrixd_free(mt);
  return r;
}

std::vector<double> values(const vectord& v) {
  std::vector<double> out;
  for (int32_t i = 1; i <= v.length; ++i) out.push_back(v(i));
  return out;
}

TEST(Eigensol, SubspaceSizes) {
  struct row {
    uint16_t modes, subspace;
    int32_t want;
  };
  const row rows[] = {{1, 0, 2}, {8, 0, 16}, {9, 0, 17}, {3, 5, 5}, {3, 3, 3}, {4, 0, 8}};
  problem_holder p;
  for (const row& r : rows) {
    p->solv->opt.modes = r.modes;
    p->solv->opt.subspace = r.subspace;
    EXPECT_EQ(eigensol_subspace_size(p.get()), r.want) << r.modes << " " << r.subspace;
  }
  exec_error_scope errors;
  p->solv->opt.modes = 3;
  p->solv->opt.subspace = 2;
  std::string message;
  try {
    eigensol_subspace_size(p.get());
  } catch (const exec_error& e) {
    message = e.message;
  }
  EXPECT_EQ(message,
            "SUBSPACE = 2 is smaller than MODES = 3: the subspace must hold every wanted mode");
}

// A symmetric pair (M^T D M, M^T M) has the eigenvalues D: QZ and the symmetric-definite
// solver both find them, ordered by magnitude with the negative ones among them, and their
// eigenvectors agree up to scale.
TEST(Eigensol, BothSolversAgreeOnASymmetricPair) {
  std::mt19937 gen(141);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const int32_t n = 6;
  matrixd m{};
  matrixd_resize(m, n, n);
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j) m(i, j) = (i == j ? 2.0 : 0.0) + 0.5 * u(gen);
  matrixd d = diagonal({-3.0, 0.5, 1.0, 2.0, -7.0, 4.0});
  matrixd eye = diagonal(std::vector<double>(6, 1.0));
  matrixd a0 = congruent(d, m), b0 = congruent(eye, m);
  const std::vector<double> want = {0.5, 1.0, 2.0, -3.0, 4.0, -7.0};
  problem_holder p;
  vectord mu[2] = {};
  matrixd z[2] = {};
  for (uint8_t qz : {uint8_t(1), uint8_t(0)}) {
    matrixd a{}, b{};
    matrixd_copyto(a, a0);
    matrixd_copyto(b, b0);
    p->solv->opt.eispack = qz;
    eigensol_sub_eigs(p.get(), mu[qz], z[qz], a, b);
    ASSERT_EQ(mu[qz].length, n);
    for (int32_t i = 1; i <= n; ++i)
      EXPECT_NEAR(mu[qz](i), want[size_t(i - 1)], 1e-12) << "solver " << int(qz) << " " << i;
    // Each column solves a0 z = mu b0 z.
    for (int32_t k = 1; k <= n; ++k) {
      double worst = 0.0, zmax = 0.0;
      for (int32_t i = 1; i <= n; ++i) {
        double s = 0.0;
        for (int32_t j = 1; j <= n; ++j) s += (a0(i, j) - mu[qz](k) * b0(i, j)) * z[qz](j, k);
        worst = std::max(worst, std::fabs(s));
        zmax = std::max(zmax, std::fabs(z[qz](i, k)));
      }
      EXPECT_LT(worst / zmax, 1e-12) << "solver " << int(qz) << " column " << k;
    }
    matrixd_free(a);
    matrixd_free(b);
  }
  for (int32_t k = 1; k <= n; ++k) {
    double dot = 0.0, n0 = 0.0, n1 = 0.0;
    for (int32_t i = 1; i <= n; ++i) {
      dot += z[0](i, k) * z[1](i, k);
      n0 += z[0](i, k) * z[0](i, k);
      n1 += z[1](i, k) * z[1](i, k);
    }
    EXPECT_NEAR(std::fabs(dot) / std::sqrt(n0 * n1), 1.0, 1e-12) << "column " << k;
  }
  for (matrixd* each : {&m, &d, &eye, &z[0], &z[1], &a0, &b0}) matrixd_free(*each);
  vectord_free(mu[0]);
  vectord_free(mu[1]);
}

// 3, -1, 2, -5, 1, 4 sort to -1, 1, 2, 3, 4, -5: ascending magnitude, -1 before 1 as they
// came, and each column of Z goes with its eigenvalue.
TEST(Eigensol, OrderIsAscendingMagnitudeWithTheColumns) {
  const std::vector<double> d = {3.0, -1.0, 2.0, -5.0, 1.0, 4.0};
  problem_holder p;
  p->solv->opt.eispack = 1;
  matrixd a = diagonal(d), b = diagonal(std::vector<double>(6, 1.0)), z{};
  vectord mu{};
  eigensol_sub_eigs(p.get(), mu, z, a, b);
  EXPECT_EQ(values(mu), (std::vector<double>{-1.0, 1.0, 2.0, 3.0, 4.0, -5.0}));
  const int32_t from[] = {2, 5, 3, 1, 6, 4};  // the unit vector each column must be
  for (int32_t k = 1; k <= 6; ++k)
    for (int32_t i = 1; i <= 6; ++i)
      EXPECT_EQ(std::fabs(z(i, k)), i == from[k - 1] ? 1.0 : 0.0) << i << " " << k;
  matrixd_free(a);
  matrixd_free(b);
  matrixd_free(z);
  vectord_free(mu);
}

// beta = 0 is an infinite eigenvalue, sorted last; a zero eigenvalue comes first; neither
// divides by zero in the change measure (the sanitizer build traps any such division).
TEST(Eigensol, ZeroAndInfiniteEigenvaluesPass) {
  problem_holder p;
  p->solv->opt.eispack = 1;
  matrixd a = diagonal({2.0, 0.0, 1.0}), b = diagonal({0.0, 1.0, 1.0}), z{};
  vectord mu{};
  eigensol_sub_eigs(p.get(), mu, z, a, b);
  ASSERT_EQ(mu.length, 3);
  EXPECT_EQ(mu(1), 0.0);
  EXPECT_EQ(mu(2), 1.0);
  EXPECT_EQ(mu(3), std::numeric_limits<double>::infinity());
  EXPECT_EQ(std::fabs(z(1, 3)), 1.0);

  vectord same{};
  vectord_copyto(same, mu);
  EXPECT_EQ(eigensol_change(mu, same, 3), 0.0);
  vectord moved{};
  vectord_copyto(moved, mu);
  moved(1) = 0.5;
  moved(3) = 7.0;
  double delta = eigensol_change(mu, moved, 3);
  EXPECT_FALSE(std::isnan(delta));
  EXPECT_GT(delta, 1.0);
  // The infinite one alone: a full relative change of 1.
  moved(1) = 0.0;
  EXPECT_DOUBLE_EQ(eigensol_change(mu, moved, 3), std::sqrt(1.0 / 3.0));
  for (matrixd* each : {&a, &b, &z}) matrixd_free(*each);
  for (vectord* each : {&mu, &same, &moved}) vectord_free(*each);
}

// Only the first m entries enter: (2 - 1) / 2 and (4 - 5) / 4 give sqrt((1/4 + 1/16) / 2).
TEST(Eigensol, ChangeMeasureOfTheWantedModes) {
  vectord mu{}, lambda{};
  vectord_resize(mu, 3, 3);
  vectord_resize(lambda, 3, 3);
  mu(1) = 2.0, mu(2) = 4.0, mu(3) = 100.0;
  lambda(1) = 1.0, lambda(2) = 5.0, lambda(3) = 0.0;
  EXPECT_DOUBLE_EQ(eigensol_change(mu, lambda, 2), std::sqrt((0.25 + 0.0625) / 2.0));
  mu(1) = -2.0;
  lambda(1) = -1.0;
  EXPECT_DOUBLE_EQ(eigensol_change(mu, lambda, 1), 0.5);
  vectord_free(mu);
  vectord_free(lambda);
}

// A change exactly at a tenth of ERRLIM goes on; one just below ends; pass 21 always ends.
TEST(Eigensol, PassesEndStrictlyBelowATenthOrAfterTheLimit) {
  const double errlim = 0.002;
  const double tau = 0.1 * errlim;
  EXPECT_FALSE(eigensol_passes_end(tau, errlim, 1));
  EXPECT_TRUE(eigensol_passes_end(std::nextafter(tau, 0.0), errlim, 1));
  EXPECT_TRUE(eigensol_passes_end(0.0, errlim, 1));
  EXPECT_FALSE(eigensol_passes_end(1.0, errlim, 20));
  EXPECT_TRUE(eigensol_passes_end(1.0, errlim, 21));
}

struct mode_set {
  vector3d modes{};
  mode_set(int32_t n, int32_t vars, int32_t nodes) {
    vector3d_resize(modes, n, n);
    for (int32_t k = 1; k <= n; ++k) {
      vector2d_resize(modes(k), vars, vars);
      for (int32_t v = 1; v <= vars; ++v) vectord_resize(modes(k)(v), nodes, nodes);
    }
  }
  ~mode_set() { vector3d_free(modes, 1); }
};

double rms(const vector2d& mode) {
  double s = 0.0;
  int32_t count = 0;
  for (int32_t v = 1; v <= mode.length; ++v)
    for (int32_t i = 1; i <= mode(v).length; ++i, ++count) s += mode(v)(i) * mode(v)(i);
  return std::sqrt(s / count);
}

// Each new mode is the combination of the old ones by its column of Z, scaled to RMS 1.
TEST(Eigensol, ExpansionCombinesAndNormalizes) {
  problem_holder p;
  const int32_t n = 3, vars = 2, nodes = 5;
  mode_set s(n, vars, nodes);
  std::mt19937 gen(8);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int32_t k = 1; k <= n; ++k)
    for (int32_t v = 1; v <= vars; ++v)
      for (int32_t i = 1; i <= nodes; ++i) s.modes(k)(v)(i) = u(gen);
  std::vector<std::vector<double>> old(static_cast<size_t>(n));
  for (int32_t k = 1; k <= n; ++k)
    for (int32_t v = 1; v <= vars; ++v)
      for (int32_t i = 1; i <= nodes; ++i) old[size_t(k - 1)].push_back(s.modes(k)(v)(i));
  matrixd z{};
  matrixd_resize(z, n, n);
  for (int32_t i = 0; i < n * n; ++i) z.data[i] = u(gen);
  eigensol_expand(p.get(), s.modes, n, z);
  for (int32_t k = 1; k <= n; ++k) {
    EXPECT_NEAR(rms(s.modes(k)), 1.0, 1e-15) << k;
    std::vector<double> want;
    double sq = 0.0;
    for (size_t e = 0; e < old[0].size(); ++e) {
      double t = 0.0;
      for (int32_t j = 1; j <= n; ++j) t += old[size_t(j - 1)][e] * z(j, k);
      want.push_back(t);
      sq += t * t;
    }
    double scale = std::sqrt(sq / static_cast<double>(want.size()));
    size_t e = 0;
    for (int32_t v = 1; v <= vars; ++v)
      for (int32_t i = 1; i <= nodes; ++i, ++e)
        EXPECT_NEAR(s.modes(k)(v)(i), want[e] / scale, 1e-14) << k << " " << v << " " << i;
  }
  matrixd_free(z);
}

// A column of Z that cancels mode 2 entirely: mode 2 starts again from random values, and
// the other modes are untouched by that.
TEST(Eigensol, AVanishedModeIsReseeded) {
  problem_holder p;
  math_register();  // the generator is seeded at start-up
  const int32_t n = 2, vars = 1, nodes = 4;
  mode_set s(n, vars, nodes);
  for (int32_t i = 1; i <= nodes; ++i) {
    s.modes(1)(1)(i) = i;
    s.modes(2)(1)(i) = 2.0 * i;
  }
  matrixd z{};
  matrixd_resize(z, n, n);
  z(1, 1) = 1.0, z(2, 1) = 0.0;
  z(1, 2) = 2.0, z(2, 2) = -1.0;  // 2 x1 - x2 = 0
  eigensol_expand(p.get(), s.modes, n, z);
  const double r1 = std::sqrt((1.0 + 4.0 + 9.0 + 16.0) / 4.0);
  for (int32_t i = 1; i <= nodes; ++i) {
    EXPECT_NEAR(s.modes(1)(1)(i), i / r1, 1e-15);
    EXPECT_TRUE(std::isfinite(s.modes(2)(1)(i)));
    EXPECT_GT(s.modes(2)(1)(i), 0.0);
  }
  EXPECT_NEAR(rms(s.modes(2)), 1.0, 1e-15);
  matrixd_free(z);
}

}  // namespace
