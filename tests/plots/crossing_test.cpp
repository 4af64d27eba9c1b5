// Level crossings: roots of edge polynomials of degree 1 to 3 against closed forms and an
// independent bracketing root finder, the acceptance margins, duplicates and cleaning.
#include <gmock/gmock.h>

#include <cmath>
#include <random>
#include <vector>

#include "plots/crossing.h"
#include "test_support.h"

namespace {

class Crossings : public ::testing::Test {
 protected:
  void SetUp() override { crossing_crossings.count = 0; }
  static std::vector<double> ts() {  // t read back from edge 3 (1 -> 2): t = l2
    std::vector<double> out;
    for (int i = 0; i < crossing_crossings.count; ++i)
      out.push_back(crossing_crossings.points[i][1]);
    return out;
  }
};

using ::testing::DoubleNear;
using ::testing::ElementsAre;

TEST_F(Crossings, EdgeCodesPlaceTheParameterOnTheirVertices) {
  struct row {
    uint16_t edge;
    double l[4];
  };
  const row rows[] = {{1, {0, 0.75, 0.25, 0}}, {2, {0.25, 0, 0.75, 0}}, {3, {0.75, 0.25, 0, 0}},
                      {4, {0, 0.75, 0.25, 0}}, {5, {0.25, 0, 0.75, 0}}, {6, {0.75, 0.25, 0, 0}},
                      {7, {0.25, 0, 0, 0.75}}, {8, {0, 0.25, 0, 0.75}}, {9, {0, 0, 0.25, 0.75}}};
  for (const row& r : rows) {
    crossing_crossings.count = 0;
    crossing_aclist(0.25, r.edge);
    ASSERT_EQ(crossing_crossings.count, 1);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(crossing_crossings.points[0][k], r.l[k]) << r.edge;
    EXPECT_EQ(crossing_crossings.edges[0], r.edge);
    EXPECT_EQ(crossing_crossings.live[0], 1);
  }
}

TEST_F(Crossings, ACubicWithZerosAtZeroHalfAndOneAppendsThemInTheTrigonometricOrder) {
  crossing_bcross3(1, -1.5, 0.5, 0, 3, 1e-6);
  EXPECT_THAT(ts(),
              ElementsAre(DoubleNear(1, 1e-12), DoubleNear(0, 1e-12), DoubleNear(0.5, 1e-12)));
}

TEST_F(Crossings, AcceptanceIsStrictlyWithinTheMargin) {
  crossing_bcross1(1, 5e-7, 3, 1e-6);       // t = -5e-7
  crossing_bcross1(1, 1e-6, 3, 1e-6);       // t = -1e-6
  crossing_bcross1(1, -1 - 1e-6, 3, 1e-6);  // t = 1 + 1e-6
  crossing_bcross1(0, 0, 3, 1e-6);          // vanishes along the edge
  crossing_bcross1(0, 1, 3, 1e-6);
  ASSERT_EQ(crossing_crossings.count, 1);
  EXPECT_EQ(crossing_crossings.points[0][1], -5e-7) << "not clamped";
  EXPECT_EQ(crossing_crossings.points[0][0], 1 + 5e-7);
}

TEST_F(Crossings, ADoubleRootIsAppendedTwiceAndCleanedToOne) {
  crossing_bcross2(1, -1, 0.25, 3, 1e-6);  // (t - 1/2)^2
  EXPECT_THAT(ts(), ElementsAre(0.5, 0.5));
  crossing_clean_crossings(crossing_crossings);
  EXPECT_THAT(ts(), ElementsAre(0.5));
  crossing_crossings.count = 0;
  crossing_bcross3(1, -1.5, 0.75, -0.125, 3, 1e-6);  // (t - 1/2)^3: delta exactly 0
  crossing_clean_crossings(crossing_crossings);
  EXPECT_THAT(ts(), ElementsAre(DoubleNear(0.5, 1e-12)));
}

TEST_F(Crossings, NearlyLowerDegreesAreSolvedAsThem) {
  // 1e-9 t^3 + (t - 0.25)(t - 0.75): the cubic's far root is never looked for.
  crossing_bcross3(1e-9, 1, -1, 0.1875, 3, 1e-6);
  EXPECT_THAT(ts(), ElementsAre(DoubleNear(0.25, 1e-15), DoubleNear(0.75, 1e-15)));
  crossing_crossings.count = 0;
  crossing_bcross2(1e-7, 1, -0.5, 3, 1e-6);  // |a| < 1e-6 |b|: linear
  EXPECT_THAT(ts(), ElementsAre(0.5));
  crossing_crossings.count = 0;
  crossing_bcross2(1, 0, 1, 3, 1e-6);  // no real zero
  EXPECT_EQ(crossing_crossings.count, 0);
}

// The zeros in (0, 1) of a cubic, by sign changes on a fine grid refined by bisection.
std::vector<double> bracketed(double a, double b, double c, double d) {
  auto f = [&](double t) { return ((a * t + b) * t + c) * t + d; };
  std::vector<double> out;
  const int n = 4000;
  for (int i = 0; i < n; ++i) {
    double lo = static_cast<double>(i) / n, hi = static_cast<double>(i + 1) / n;
    if (f(lo) == 0) out.push_back(lo);
    if (f(lo) * f(hi) >= 0) continue;
    for (int k = 0; k < 60; ++k) {
      const double mid = 0.5 * (lo + hi);
      (f(lo) * f(mid) <= 0 ? hi : lo) = mid;
    }
    out.push_back(0.5 * (lo + hi));
  }
  return out;
}

TEST_F(Crossings, RandomCubicsAgreeWithAnIndependentRootFinder) {
  std::mt19937 gen(45);
  std::uniform_real_distribution<double> root(0.02, 0.98), other(-3, 3), scale(0.5, 4);
  for (int trial = 0; trial < 300; ++trial) {
    // Zeros r1 < r2 spread apart inside, a third anywhere away from them.
    double r1 = root(gen), r2 = root(gen), r3 = other(gen);
    if (std::fabs(r1 - r2) < 0.05 || std::fabs(r3 - r1) < 0.05 || std::fabs(r3 - r2) < 0.05 ||
        std::fabs(r3) < 0.02 || std::fabs(r3 - 1) < 0.02)
      continue;
    const double s = (trial % 2 ? 1 : -1) * scale(gen);
    const double a = s, b = -s * (r1 + r2 + r3), c = s * (r1 * r2 + r1 * r3 + r2 * r3),
                 d = -s * r1 * r2 * r3;
    crossing_crossings.count = 0;
    crossing_bcross3(a, b, c, d, 3, 1e-6);
    std::vector<double> got = ts();
    std::sort(got.begin(), got.end());
    const std::vector<double> want = bracketed(a, b, c, d);
    ASSERT_EQ(got.size(), want.size()) << "trial " << trial;
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << trial;
  }
}

TEST_F(Crossings, ByPointAppendsSkipDuplicatesEvenMergedOnes) {
  crossing_aclist(0.0, 3);  // vertex 1 from edge 3
  crossing_aclist(1.0, 2);  // vertex 1 again from edge 2
  crossing_aclist(0.5, 1);
  crossing_clean_crossings(crossing_crossings);
  ASSERT_EQ(crossing_crossings.count, 2);
  EXPECT_EQ(crossing_crossings.edges[0], 3) << "the earlier entry survives";
  EXPECT_EQ(crossing_crossings.edges[1], 1);
  // Merge without compacting by hand: a dead entry still blocks its point.
  crossing_crossings.count = 0;
  crossing_aclist(0.3, 3);
  crossing_aclist(0.7, 3);
  crossing_crossings.live[1] = 0;
  const double again[5] = {0.3, 0.7, 0, 0, 9};
  crossing_aclist(again, 6);
  const double fresh[5] = {0.5, 0.5, 1e-3, 0, 9};
  crossing_aclist(fresh, 6);
  ASSERT_EQ(crossing_crossings.count, 3);
  EXPECT_EQ(crossing_crossings.points[2][4], 9) << "the carried value comes along";
  crossing_crossings.count = 0;
  crossing_clean_crossings(crossing_crossings);
  EXPECT_EQ(crossing_crossings.count, 0);
}

TEST_F(Crossings, TheNineteenthAppendStops) {
  for (int i = 0; i < crossing_capacity; ++i) crossing_aclist(0.05 * i, 3);
  EXPECT_EQ(fatal_message([] { crossing_aclist(0.99, 3); }),
            "TOO MANY CROSSINGS IN crossing_aclist_0");
  EXPECT_EQ(crossing_crossings.count, crossing_capacity);
}

}  // namespace
