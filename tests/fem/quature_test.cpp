// Tests of the quadrature rules: exact integrals of monomials up to each rule's degree,
// weight sums, surface points on the right sides and faces, selection and tabulation.
#include "fem/quature.h"

#include <gtest/gtest.h>

#include <string>

#include "fem_support.h"
#include "test_support.h"

namespace {

struct volume_case {
  int rule, dim, points, degree;
};
const volume_case volume_cases[] = {
    {1, 1, 2, 3}, {2, 1, 3, 5}, {3, 1, 5, 9},  {4, 1, 7, 13}, {5, 1, 9, 17},  {6, 2, 3, 2},
    {7, 2, 4, 3}, {8, 2, 7, 5}, {9, 2, 13, 7}, {10, 3, 5, 3}, {11, 3, 15, 5},
};

// The mean of L1^e1 ... L(d+1)^e(d+1) over the reference simplex of dimension d:
// d! e1! ... e(d+1)! / (d + sum e)!.
double simplex_mean(int dim, const int* e) {
  double num = fem_factorial(dim);
  int total = 0;
  for (int i = 0; i <= dim; ++i) {
    num *= fem_factorial(e[i]);
    total += e[i];
  }
  return num / fem_factorial(dim + total);
}

// Weighted sum of the monomial over the rule's points, the barycentric exponents applied to
// the slots given by `slot` (slot[i] is the coordinate that exponent i raises).
double rule_sum(const quature_rule& r, int n, const int* e, const int* slot) {
  double s = 0;
  for (int p = 0; p < r.count; ++p) {
    double m = r.points[p].weight;
    for (int i = 0; i < n; ++i) m *= std::pow(r.points[p].lc[slot[i]], e[i]);
    s += m;
  }
  return s;
}

// Calls f(e) for every exponent vector of n entries with sum at most `degree`.
template <class F>
void each_monomial(int n, int degree, F&& f) {
  int e[4] = {0, 0, 0, 0};
  for (;;) {
    int sum = 0;
    for (int i = 0; i < n; ++i) sum += e[i];
    if (sum <= degree) f(e);
    int i = 0;
    while (i < n && ++e[i] > degree) e[i++] = 0;
    if (i == n) return;
  }
}

class VolumeRules : public ::testing::TestWithParam<volume_case> {
 protected:
  void SetUp() override { fem_start(); }
};

TEST_P(VolumeRules, ExactOnMonomialsToItsDegree) {
  volume_case c = GetParam();
  quature_rule r = quature_vrule(c.rule);
  ASSERT_EQ(r.count, c.points);
  EXPECT_EQ(quature_vdegree(c.rule), c.degree);
  const int slot[4] = {0, 1, 2, 3};
  int checked = 0;
  each_monomial(c.dim + 1, c.degree, [&](const int* e) {
    double want = simplex_mean(c.dim, e);
    EXPECT_NEAR(rule_sum(r, c.dim + 1, e, slot), want, 2e-12 * want + 1e-14)
        << "exponents " << e[0] << e[1] << e[2] << e[3];
    ++checked;
  });
  EXPECT_GT(checked, c.degree);
}

TEST_P(VolumeRules, WeightsSumToOneAndPointsAreBarycentric) {
  volume_case c = GetParam();
  quature_rule r = quature_vrule(c.rule);
  double w = 0;
  for (int p = 0; p < r.count; ++p) {
    w += r.points[p].weight;
    double s = 0;
    for (int i = 0; i < 4; ++i) s += r.points[p].lc[i];
    EXPECT_NEAR(s, 1.0, 1e-15);
    for (int i = c.dim + 1; i < 5; ++i) EXPECT_EQ(r.points[p].lc[i], 0.0);
  }
  EXPECT_NEAR(w, 1.0, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(All, VolumeRules, ::testing::ValuesIn(volume_cases),
                         [](const auto& param_info) {
                           return "rule" + std::to_string(param_info.param.rule);
                         });

TEST(QuadratureRules, KnownIntegralsAndWeights) {
  fem_start();
  const int slot[4] = {0, 1, 2, 3};
  const int e7[3] = {1, 1, 1};
  EXPECT_NEAR(rule_sum(quature_vrule(7), 3, e7, slot), 1.0 / 60, 1e-15);
  const int e9[3] = {4, 3, 0};
  EXPECT_NEAR(rule_sum(quature_vrule(9), 3, e9, slot), 1.0 / 1260, 1e-14);
  quature_rule r11 = quature_vrule(11);
  EXPECT_EQ(r11.points[0].weight, 0.1185185185185185);
  EXPECT_NEAR(r11.points[1].weight, 0.0719370837790186, 1e-15);
  EXPECT_NEAR(r11.points[5].weight, 0.0690682072262724, 1e-15);
  EXPECT_NEAR(r11.points[9].weight, 10.0 / 189, 1e-16);
  EXPECT_EQ(quature_vrule(0).count, 0);
  EXPECT_EQ(fatal_message([] { quature_vrule(12); }), "BAD VOLUME RULE IN quature_vrule_0");
  EXPECT_EQ(fatal_message([] { quature_srule(9, 1); }), "BAD SURFACE RULE IN quature_srule_0");
}

// Surface rule r, its source volume rule and degree, and the sides it has.
struct surface_case {
  int rule, cell_dim, source, degree, sides;
};
const surface_case surface_cases[] = {{2, 2, 1, 3, 3},  {3, 2, 2, 5, 3},  {4, 2, 3, 9, 3},
                                      {5, 2, 4, 13, 3}, {6, 2, 5, 17, 3}, {7, 3, 7, 3, 3},
                                      {8, 3, 8, 5, 4}};

class SurfaceRules : public ::testing::TestWithParam<surface_case> {
 protected:
  void SetUp() override { fem_start(); }
};

// On side s every point has Ls = 0 exactly, and the rule integrates monomials of the
// side's own coordinates L(s+1), L(s+2) (, L(s+3)) exactly to the source rule's degree.
TEST_P(SurfaceRules, PointsLieOnTheirSideAndIntegrateExactly) {
  surface_case c = GetParam();
  int v = c.cell_dim + 1;
  for (int s = 1; s <= 4; ++s) {
    quature_rule r = quature_srule(c.rule, s);
    if (s > c.sides) {
      EXPECT_EQ(r.count, 0) << "side " << s;
      continue;
    }
    ASSERT_EQ(r.count, quature_vrule(c.source).count);
    double w = 0;
    for (int p = 0; p < r.count; ++p) {
      EXPECT_EQ(r.points[p].lc[s - 1], 0.0);
      w += r.points[p].weight;
    }
    EXPECT_NEAR(w, 1.0, 1e-12);
    int slot[3];
    for (int m = 0; m < c.cell_dim; ++m) slot[m] = (s + m) % v;
    each_monomial(c.cell_dim, c.degree, [&](const int* e) {
      double want = simplex_mean(c.cell_dim - 1, e);
      EXPECT_NEAR(rule_sum(r, c.cell_dim, e, slot), want, 2e-12 * want + 1e-14)
          << "side " << s << " exponents " << e[0] << e[1] << e[2];
    });
  }
}

INSTANTIATE_TEST_SUITE_P(All, SurfaceRules, ::testing::ValuesIn(surface_cases),
                         [](const auto& param_info) {
                           return "rule" + std::to_string(param_info.param.rule);
                         });

TEST(QuadratureRules, SidePointsRunFromVertexSPlus1) {
  fem_start();
  const double x[3] = {0.1127016653792584, 0.5, 0.8872983346207416};
  quature_rule r = quature_srule(3, 2);
  ASSERT_EQ(r.count, 3);
  for (int p = 0; p < 3; ++p) {
    EXPECT_DOUBLE_EQ(r.points[p].lc[0], x[p]);
    EXPECT_EQ(r.points[p].lc[1], 0.0);
    EXPECT_DOUBLE_EQ(r.points[p].lc[2], 1 - x[p]);
  }
  // Every side of every triangle rule: the line point (x, 1 - x) goes to L(s+1) = 1 - x,
  // L(s+2) = x; every face of a tetrahedron rule: (t1, t2, t3) goes to L(s+1), L(s+2),
  // L(s+3), vertex numbers taken cyclically.
  for (int rule = 2; rule <= 8; ++rule) {
    bool faces = rule >= 7;
    quature_rule src = quature_vrule(faces ? rule : rule - 1);
    int v = faces ? 4 : 3;
    for (int s = 1; s <= (rule == 7 ? 3 : v); ++s) {
      quature_rule side = quature_srule(rule, s);
      ASSERT_EQ(side.count, src.count) << rule << " side " << s;
      for (int p = 0; p < src.count; ++p) {
        double want[4] = {0, 0, 0, 0};
        for (int m = 0; m < v - 1; ++m)
          want[(s + m) % v] = faces ? src.points[p].lc[m] : src.points[p].lc[1 - m];
        for (int i = 0; i < 4; ++i)
          EXPECT_EQ(side.points[p].lc[i], want[i]) << rule << " side " << s << " point " << p;
        EXPECT_EQ(side.points[p].weight, src.points[p].weight);
      }
    }
  }
  // The ends of a line: side s is the end opposite vertex s.
  EXPECT_EQ(quature_srule(1, 1).count, 1);
  EXPECT_EQ(quature_srule(1, 1).points[0].lc[0], 0.0);
  EXPECT_EQ(quature_srule(1, 2).points[0].lc[0], 1.0);
  EXPECT_EQ(quature_srule(1, 2).points[0].weight, 1.0);
  EXPECT_EQ(quature_srule(1, 3).count, 0);
}

TEST(QuadratureRules, SelectionTables) {
  fem_start();
  struct {
    int dim, order, steady, transient, side;
  } cases[] = {{1, 1, 0, 0, 0}, {1, 2, 0, 0, 0},   {1, 3, 0, 0, 0},
               {2, 1, 7, 7, 3}, {2, 2, 8, 8, 3},   {2, 3, 8, 9, 4},
               {3, 1, 0, 0, 0}, {3, 2, 10, 11, 8}, {3, 3, 11, 11, 8}};
  for (auto& c : cases) {
    EXPECT_EQ(quature_vselect(c.dim, c.order, 0), c.steady) << c.dim << c.order;
    EXPECT_EQ(quature_vselect(c.dim, c.order, 1), c.transient) << c.dim << c.order;
    EXPECT_EQ(quature_sselect(c.dim, c.order, 0), c.side) << c.dim << c.order;
    EXPECT_EQ(quature_sselect(c.dim, c.order, 1), c.side) << c.dim << c.order;
  }
  EXPECT_EQ(quature_vselect(0, 1, 0), 0);
  EXPECT_EQ(quature_vselect(2, 4, 1), 0);
}

TEST(QuadratureRules, TheRuleOfFewestPointsExactToADegree) {
  fem_start();
  struct {
    int dim, degree, rule;
  } cases[] = {{1, 1, 1},  {1, 4, 2},  {1, 17, 5}, {1, 18, 5}, {2, 0, 6},
               {2, 2, 6},  {2, 3, 7},  {2, 4, 8},  {2, 6, 9},  {2, 8, 9},
               {3, 2, 10}, {3, 4, 11}, {3, 6, 11}, {0, 1, 0},  {4, 1, 0}};
  for (auto& c : cases)
    EXPECT_EQ(quature_vrule_exact(c.dim, c.degree), c.rule) << c.dim << " " << c.degree;
  EXPECT_EQ(quature_vdegree(0), 0);
}

TEST(QuadratureTables, TabulationMatchesTheBasis) {
  fem_start();
  quature_table t{};
  quature_vquad_basis(t, 8, tri6);
  quature_rule r = quature_vrule(8);
  for (int p = 0; p < r.count; ++p) {
    double v[20], d[3][20];
    basisfun_basis(v, tri6, r.points[p].lc);
    basisfun_basis_p(d, tri6, r.points[p].lc);
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(t.values[p][k], v[k]);
      EXPECT_EQ(t.derivs[p][0][k], d[0][k]);
      EXPECT_EQ(t.derivs[p][1][k], d[1][k]);
    }
    EXPECT_EQ(t.values[p][6], 0.0);
  }
  // Tabulating again releases the first blocks (the sanitizer build finds a leak).
  quature_vquad_basis(t, 11, teterr);
  EXPECT_NEAR(t.values[0][0], 1.0 / 16, 1e-15);
  quature_vquad_basis(t, 0, tri3);
  EXPECT_EQ(t.values, nullptr);
  quature_free_table(t);
  EXPECT_EQ(fatal_message([&] { quature_vquad_basis(t, 8, trierr1); }),
            "ILLEGAL BASIS=14 IN traporder_0");
  quature_free_table(t);
}

TEST(QuadratureTables, SideTablesPerSide) {
  fem_start();
  quature_table sides[4] = {};
  quature_squad_basis(sides, 3, tri3);
  for (int s = 0; s < 3; ++s) {
    ASSERT_NE(sides[s].values, nullptr);
    quature_rule r = quature_srule(3, s + 1);
    for (int p = 0; p < r.count; ++p) {
      EXPECT_EQ(sides[s].values[p][s], 0.0);  // the basis function of the opposite vertex
      EXPECT_EQ(sides[s].values[p][(s + 1) % 3], r.points[p].lc[(s + 1) % 3]);
    }
  }
  EXPECT_EQ(sides[3].values, nullptr);
  quature_squad_basis(sides, 8, tet10);
  quature_squad_basis(sides, 8, tet10);
  for (int s = 0; s < 4; ++s) {
    ASSERT_NE(sides[s].values, nullptr);
    EXPECT_EQ(sides[s].values[0][s], 0.0);
    quature_free_table(sides[s]);
  }
}

}  // namespace
