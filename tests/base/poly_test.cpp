// Triangle interpolants reproduce nodal values; the quadratic solver's root table.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "base/poly.h"
#include "runtime/vem.h"
#include "test_support.h"

namespace {

struct Node {
  double r, s;
};

struct Basis {
  int code;
  int order;
  std::vector<Node> nodes;
};

const std::vector<Basis>& bases() {
  static const std::vector<Basis> all = {
      {4, 1, {{1, 0}, {0, 1}, {0, 0}}},
      {5, 2, {{1, 0}, {0, 1}, {0, 0}, {0, 0.5}, {0.5, 0}, {0.5, 0.5}}},
      {6,
       3,
       {{1, 0},
        {0, 1},
        {0, 0},
        {0, 2.0 / 3},
        {1.0 / 3, 0},
        {2.0 / 3, 1.0 / 3},
        {0, 1.0 / 3},
        {2.0 / 3, 0},
        {1.0 / 3, 2.0 / 3}}},
  };
  return all;
}

double direct_sum(const double* c, double r, double s, int order) {
  double p = 0;
  for (int i = 0; i <= order; ++i)
    for (int j = 0; i + j <= order; ++j) p += c[4 * i + j] * std::pow(r, i) * std::pow(s, j);
  return p;
}

TEST(Poly, InterpolantReproducesRandomNodalValuesOfEveryBasis) {
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> u(-10, 10);
  for (const Basis& b : bases()) {
    for (int trial = 0; trial < 50; ++trial) {
      double values[9], coef[16];
      for (size_t k = 0; k < b.nodes.size(); ++k) values[k] = u(gen);
      poly_poly_coef(coef, values, b.code);
      for (size_t k = 0; k < b.nodes.size(); ++k) {
        double got = poly_poly_eval(coef, b.nodes[k].r, b.nodes[k].s, b.code);
        EXPECT_NEAR(got, values[k], 1e-12) << "basis " << b.code << " node " << k;
      }
      // The nested evaluation agrees with the plain sum away from the nodes too.
      double r = 0.27, s = 0.41;
      EXPECT_NEAR(poly_poly_eval(coef, r, s, b.code), direct_sum(coef, r, s, b.order), 1e-12);
    }
  }
}

TEST(Poly, InterpolantIsExactOnPolynomialsOfItsOrder) {
  // f(r, s) = 1 + 2r - 3s + r^2 - rs + 2s^2 + r^3 - 2 r^2 s + r s^2 - s^3, cut to the order.
  auto f = [](double r, double s, int order) {
    double v = 1 + 2 * r - 3 * s;
    if (order >= 2) v += r * r - r * s + 2 * s * s;
    if (order >= 3) v += r * r * r - 2 * r * r * s + r * s * s - s * s * s;
    return v;
  };
  for (const Basis& b : bases()) {
    double values[9], coef[16];
    for (size_t k = 0; k < b.nodes.size(); ++k) values[k] = f(b.nodes[k].r, b.nodes[k].s, b.order);
    poly_poly_coef(coef, values, b.code);
    // The cubic's bubble r s (1 - r - s) is not fixed by the nodes; test where it vanishes.
    const Node probes[] = {{0.2, 0.3}, {0.7, 0.1}, {0.25, 0.75}, {0, 0.6}};
    for (const Node& p : probes) {
      if (b.order == 3 && p.r * p.s * (1 - p.r - p.s) != 0) continue;
      EXPECT_NEAR(poly_poly_eval(coef, p.r, p.s, b.code), f(p.r, p.s, b.order), 1e-12)
          << "basis " << b.code;
    }
  }
}

TEST(Poly, CubicCentroidValueFromSidesAndVertices) {
  std::mt19937_64 gen(11);
  std::uniform_real_distribution<double> u(-5, 5);
  for (int trial = 0; trial < 20; ++trial) {
    double v[9], coef[16];
    for (double& x : v) x = u(gen);
    poly_poly_coef(coef, v, 6);
    double sides = v[3] + v[4] + v[5] + v[6] + v[7] + v[8];
    double vertices = v[0] + v[1] + v[2];
    EXPECT_NEAR(poly_poly_eval(coef, 1.0 / 3, 1.0 / 3, 6), sides / 4 - vertices / 6, 1e-12);
  }
}

TEST(Poly, IllegalBasisIsFatal) {
  double v[9] = {}, coef[16] = {};
  for (int code : {0, 3, 7, 13}) {
    EXPECT_EQ(fatal_message([&] { poly_poly_coef(coef, v, code); }),
              "Illegal Basis IN poly_poly_coef_0");
    EXPECT_EQ(fatal_message([&] { poly_poly_eval(coef, 0.1, 0.1, code); }),
              "Illegal Basis IN poly_poly_eval_0");
  }
}

TEST(Poly, QuadsolveTable) {
  struct Case {
    double a, b, c;
    int count;
    double r0, r1;
  } cases[] = {
      {1, -3, 2, 2, 1, 2},
      {-1, 3, -2, 2, 2, 1},  // a < 0: (-b - sqrt d) / (2a) is the larger root
      {1, -1, 0, 2, 0, 1},   // x^2 - x: both roots, not only 0
      {1, -0.5, 1e-10, 2, 2.0000000008000000006e-10, 0.49999999979999999992},
      {1e-9, 1, -1, 2, -1000000000.999999999, 0.999999999000000002},  // nearly linear
      {2, 0, -8, 2, -2, 2},
      {1, -2, 1, 1, 1, 0},
      {1, 0, 1, 0, 0, 0},
      {1, 0, 0, 1, 0, 0},
      {0, 2, -3, 1, 1.5, 0},  // linear
      {0, 5, 0, 1, 0, 0},     // a = c = 0
      {0, 0, 1, 0, 0, 0},
      {0, 0, 0, 0, 0, 0},
      {1e-320, -1, 1, 1, 1, 0},  // the far root overflows
  };
  for (const Case& k : cases) {
    double roots[2] = {-77, -77};
    int n = poly_quadsolve(roots, k.a, k.b, k.c);
    ASSERT_EQ(n, k.count) << k.a << " " << k.b << " " << k.c;
    const double want[2] = {k.r0, k.r1};
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(roots[i], want[i], 1e-15 * std::max(1.0, std::fabs(want[i])))
          << k.a << " " << k.b << " " << k.c << " root " << i;
      // Each reported root solves the equation to rounding.
      double x = roots[i];
      double scale = std::fabs(k.a * x * x) + std::fabs(k.b * x) + std::fabs(k.c);
      EXPECT_LE(std::fabs(k.a * x * x + k.b * x + k.c), 1e-14 * scale);
    }
  }
}

TEST(Poly, QuadsolveSmallRootKeepsRelativeAccuracy) {
  // x^2 - 1e8 x + 1 = 0: roots 1e-8 + 1e-24 and 1e8 - 1e-8; cancellation would lose the small one.
  double roots[2];
  ASSERT_EQ(poly_quadsolve(roots, 1, -1e8, 1), 2);
  EXPECT_NEAR(roots[0], 1.0000000000000001e-8, 1e-23);
  EXPECT_NEAR(roots[1], 1e8, 1e-6);
}

TEST(Poly, QuadsolveRootsDoNotDependOnTheCoefficientScale) {
  // Each equation is a multiple of one with moderate coefficients; b^2 or 4 a c alone
  // would overflow or underflow.
  struct Case {
    double a, b, c;
    double r0, r1;
  } cases[] = {
      {1e300, -3e300, 2e300, 1, 2},
      {1e-170, 3e-170, 2e-170, -2, -1},
      {1e-300, -1e-300, -2e-300, -1, 2},
      {1, 1e200, 1, -1e200, -1e-200},
  };
  for (const Case& k : cases) {
    double roots[2] = {-77, -77};
    ASSERT_EQ(poly_quadsolve(roots, k.a, k.b, k.c), 2) << k.a << " " << k.b << " " << k.c;
    EXPECT_NEAR(roots[0], k.r0, 1e-15 * std::fabs(k.r0)) << k.a;
    EXPECT_NEAR(roots[1], k.r1, 1e-15 * std::fabs(k.r1)) << k.a;
  }
  // Coefficients without an exponent are passed through unscaled (the sanitizer build
  // checks that no exponent of them is negated).
  double roots[2];
  const double nan = std::nan(""), inf = HUGE_VAL;
  EXPECT_LE(poly_quadsolve(roots, nan, 0, 0), 2);
  EXPECT_LE(poly_quadsolve(roots, nan, nan, nan), 2);
  EXPECT_LE(poly_quadsolve(roots, inf, 1, 1), 2);
}

TEST(Poly, TracedFunctionsLeaveTheNameStackBalanced) {
  int32_t depth = vem_depth();
  double v[3] = {1, 2, 3}, coef[16], roots[2];
  poly_poly_coef(coef, v, 4);
  poly_poly_eval(coef, 0.5, 0.5, 4);
  poly_quadsolve(roots, 1, 0, -1);
  EXPECT_EQ(vem_depth(), depth);
}

}  // namespace
