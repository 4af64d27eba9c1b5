// Special functions against closed forms and high-precision reference values; the constants
// and the random sequence bit for bit; every reachable trap text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/math.h"
#include "test_support.h"

namespace {

class MathTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(math_register(), 0); }
};

uint64_t bits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

TEST_F(MathTest, ConstantsAreBitExact) {
  struct {
    const char* name;
    double value;
    double expected;
  } table[] = {
      {"half", math_half, 0x1p-1},
      {"third", math_third, 0x1.5555555555555p-2},
      {"quarter", math_quarter, 0x1p-2},
      {"fifth", math_fifth, 0x1.999999999999ap-3},
      {"sixth", math_sixth, 0x1.5555555555553p-3},      // 16 digits, below 1/6
      {"seventh", math_seventh, 0x1.2492492492490p-3},  // 16 digits, below 1/7
      {"eighth", math_eighth, 0x1p-3},
      {"ninth", math_ninth, 0x1.c71c71c71c71cp-4},
      {"tenth", math_tenth, 0x1.999999999999ap-4},
      {"twelfth", math_twelfth, 0x1.5555555555555p-4},
      {"pi", math_pi, 0x1.921fb54442d18p+1},
      {"twopi", math_twopi, 0x1.921fb54442d18p+2},
      {"halfpi", math_halfpi, 0x1.921fb54442d18p+0},
      {"degree", math_degree, 0x1.1df46a2529d39p-6},
      {"ln10", math_ln10, 0x1.26bb1bbb55516p+1},
      {"euler", math_euler, 0x1.2788cfc6f802ap-1},  // 0.5772156649, ten digits
  };
  for (const auto& c : table) EXPECT_EQ(bits(c.value), bits(c.expected)) << c.name;
  EXPECT_LT(math_sixth, 1.0 / 6.0);
  EXPECT_LT(math_seventh, 1.0 / 7.0);
}

// ---- Error functions --------------------------------------------------------------------

TEST_F(MathTest, ErrorFunctionsStayWithinTheirApproximationBounds) {
  // The five-term rational approximation is good to 1.5e-7 absolute; the shorter
  // coefficients add at most a few 1e-8, and math_erfx halves the error.
  double worst_erfc = 0, worst_erfx = 0;
  for (int i = -12000; i <= 12000; ++i) {
    double x = i * 1e-3;
    worst_erfc = std::fmax(worst_erfc, std::fabs(math_erfc(x) - std::erfc(x)));
    worst_erfx = std::fmax(worst_erfx, std::fabs(math_erfx(x) - 0.5 * std::erfc(x)));
  }
  EXPECT_LE(worst_erfc, 1.5e-7);
  EXPECT_LE(worst_erfx, 1.25e-7);
}

TEST_F(MathTest, ErrorFunctionEdgeValues) {
  EXPECT_DOUBLE_EQ(math_erfc(0), 0.999999999);  // the approximation's own value at 0
  EXPECT_DOUBLE_EQ(math_erfx(0), 0.499999976);
  for (double x : {10.0, 10.5, 50.0, 1e300}) {
    EXPECT_EQ(math_erfc(x), 0.0) << x;
    EXPECT_EQ(math_erfc(-x), 2.0) << x;
  }
  EXPECT_EQ(math_erfx(10.5), 0.0);
  EXPECT_EQ(math_erfx(-10.5), 1.0);
  // Symmetry of the complement: erfc(-x) = 2 - erfc(x).
  for (double x : {0.1, 0.7, 2.3, 5.0}) EXPECT_DOUBLE_EQ(math_erfc(-x), 2.0 - math_erfc(x));
}

// ---- Angle and cube root ----------------------------------------------------------------

TEST_F(MathTest, DirectionAngleLiesInZeroToTwoPi) {
  struct {
    double x1, y1, x2, y2, expected;
  } table[] = {
      {0, 0, 1, 0, 0},
      {0, 0, 0, 1, M_PI / 2},
      {0, 0, -1, 0, M_PI},
      {0, 0, 0, -1, 3 * M_PI / 2},
      {1, 1, 0, 0, 5 * M_PI / 4},
      {2, 3, 3, 2, 7 * M_PI / 4},
  };
  for (const auto& c : table)
    EXPECT_NEAR(math_rangle(c.x1, c.y1, c.x2, c.y2), c.expected, 1e-15) << c.x2 << "," << c.y2;
  for (int k = 0; k < 360; ++k) {
    double a = math_rangle(0, 0, std::cos(k * M_PI / 180), std::sin(k * M_PI / 180));
    EXPECT_GE(a, 0.0);
    EXPECT_LT(a, 2 * M_PI);
  }
}

TEST_F(MathTest, CubeRootByNewton) {
  EXPECT_EQ(math_croot(27, 3), 3.0);  // one step with d = 0
  EXPECT_EQ(math_croot(8, 0), 0.0);   // a zero start returns at once
  EXPECT_TRUE(std::signbit(math_croot(8, -0.0)));
  for (double v : {1e-9, 0.001, 2.0, 10.0, 1e6, 3.5e12}) {
    double r = math_croot(v, std::sqrt(v));
    EXPECT_NEAR(r, std::cbrt(v), 2e-9 * std::cbrt(v)) << v;
  }
}

// ---- Gamma ------------------------------------------------------------------------------

TEST_F(MathTest, LogGammaWithinTheLanczosBound) {
  double worst = 0;
  for (int i = 1; i <= 6000; ++i) {
    double x = i * 0.01;
    worst = std::fmax(worst, std::fabs(math_gamma_ln(x) - std::lgamma(x)));
  }
  EXPECT_LE(worst, 2e-10);
  // Factorials and Gamma(1/2) = sqrt(pi).
  double fact = 1;
  for (int n = 1; n <= 15; ++n) {
    EXPECT_NEAR(math_gamma(n) / fact, 1.0, 2e-10) << n;
    fact *= n;
  }
  EXPECT_NEAR(math_gamma(0.5), std::sqrt(M_PI), 2e-10);
}

// Q(n, x) for integer n: exp(-x) times the partial sum of the exponential series.
double poisson_tail(int n, double x) {
  double sum = 0, term = 1;
  for (int k = 0; k < n; ++k) {
    sum += term;
    term *= x / (k + 1);
  }
  return std::exp(-x) * sum;
}

TEST_F(MathTest, IncompleteGammaAgainstClosedForms) {
  // Both branches: the series below x = a + 1, the continued fraction above it.
  for (int n = 1; n <= 8; ++n) {
    for (int i = 0; i <= 600; ++i) {
      double x = i * 0.05;
      double q = poisson_tail(n, x);
      EXPECT_NEAR(math_gammaq(n, x), q, 1e-9) << n << " " << x;
      EXPECT_NEAR(math_gammap(n, x), 1 - q, 1e-9) << n << " " << x;
      double fact = std::tgamma(n);
      EXPECT_NEAR(math_gamma(n, x), q * fact, 1e-9 * fact) << n << " " << x;
    }
  }
  // P(1/2, x) = erf(sqrt x).
  for (int i = 0; i <= 600; ++i) {
    double x = i * 0.05;
    EXPECT_NEAR(math_gammap(0.5, x), std::erf(std::sqrt(x)), 1e-9) << x;
  }
}

TEST_F(MathTest, IncompleteGammaAgainstReferenceValues) {
  struct {
    double a, x, p;
  } table[] = {
      {0.5, 0.3, 0.56142197391900017},  {0.5, 4, 0.99532226501895271},
      {2.5, 1, 0.15085496391539036},    {2.5, 6, 0.96521221949375813},
      {7.3, 5, 0.20198161720136582},    {7.3, 12, 0.94320373199510876},
      {30, 25, 0.18210391597745512},    {30, 40, 0.95677131784826441},
      {0.1, 0.05, 0.77553863545103052}, {0.1, 3, 0.99843472825288559},
  };
  for (const auto& c : table) {
    EXPECT_NEAR(math_gammap(c.a, c.x), c.p, 1e-9) << c.a << " " << c.x;
    EXPECT_NEAR(math_gammaq(c.a, c.x), 1 - c.p, 1e-9) << c.a << " " << c.x;
    double gln = std::lgamma(c.a);
    EXPECT_NEAR(math_gammap1(c.a, c.x, gln), c.p, 1e-9);
    EXPECT_NEAR(math_gammaq1(c.a, c.x, gln), 1 - c.p, 1e-9);
  }
  for (double a : {0.3, 1.0, 4.5}) {
    EXPECT_EQ(math_gammap(a, 0), 0.0);
    EXPECT_EQ(math_gammaq(a, 0), 1.0);
  }
}

// ---- Exponential integrals --------------------------------------------------------------

TEST_F(MathTest, ExpintAgainstReferenceValues) {
  struct {
    int n;
    double x, e;
  } table[] = {
      {1, 0.5, 0.55977359477616084},   {1, 1, 0.21938393439552029},
      {1, 2, 0.048900510708061118},    {2, 0.25, 0.51773012446047029},
      {3, 1, 0.10969196719776014},     {3, 3, 0.0089306465560227248},
      {5, 0.75, 0.09582341642287355},  {5, 10, 3.0897289142536863e-06},
      {10, 0.1, 0.099298432000896816}, {10, 2.5, 0.0069993277336423063},
      {1, 30, 3.0215520106888124e-15}, {20, 1, 0.018345971206755872},
  };
  for (const auto& c : table)
    EXPECT_NEAR(math_expint(static_cast<int16_t>(c.n), c.x), c.e, 1e-8 * c.e) << c.n << " " << c.x;
}

TEST_F(MathTest, ExpintEdgesAndRecurrence) {
  EXPECT_EQ(math_expint(2, 0), 1.0);
  EXPECT_EQ(math_expint(5, 0), 0.25);
  for (double x : {0.3, 1.0, 2.0, 7.5}) EXPECT_DOUBLE_EQ(math_expint(0, x), std::exp(-x) / x);
  // n E_{n+1}(x) = exp(-x) - x E_n(x), across the series and the continued fraction.
  for (double x : {0.05, 0.5, 0.99, 1.01, 3.0, 12.0}) {
    for (int16_t n = 1; n < 12; ++n) {
      double lhs = n * math_expint(static_cast<int16_t>(n + 1), x);
      double rhs = std::exp(-x) - x * math_expint(n, x);
      EXPECT_NEAR(lhs, rhs, 1e-8 * std::exp(-x)) << n << " " << x;
    }
  }
}

TEST_F(MathTest, EiAcrossBothSeries) {
  struct {
    double x, ei;
  } table[] = {
      {0.001, -6.3295393640250381}, {0.5, 0.4542199048631736}, {1, 1.8951178163559368},
      {5, 40.185275355803178},      {15, 234955.8524907683},   {20.7, 49738881.823757254},
      {20.8, 54690609.373282529},   {25, 3005950906.5255485},  {40, 6039718263611242},
      {80, 7.0146000049047999e+32},
  };
  // The asymptotic series is cut at its smallest term, about 1e-8 relative just above 20.72.
  for (const auto& c : table) EXPECT_NEAR(math_expint_ei(c.x), c.ei, 1e-8 * std::fabs(c.ei)) << c.x;
  EXPECT_DOUBLE_EQ(math_expint_ei(1e-38), std::log(1e-38) + math_euler);
  // Continuity across the switch of series at -ln(1e-9).
  double s = -std::log(1e-9);
  double below = math_expint_ei(s), above = math_expint_ei(std::nextafter(s, 100.0));
  EXPECT_NEAR(above / below, 1.0, 2e-8);
}

// ---- Traps ------------------------------------------------------------------------------

TEST_F(MathTest, EveryReachableTrapCarriesItsTextAndName) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct {
    const char* expected;
    double (*call)(double, double);
  } table[] = {
      {"Illegal argument IN math_gammap_0", [](double, double) { return math_gammap(0, 1); }},
      {"Illegal argument IN math_gammap_0", [](double, double) { return math_gammap(1, -1); }},
      {"Illegal argument IN math_gammaq_0", [](double, double) { return math_gammaq(-2, 1); }},
      {"Illegal argument IN math_gammaq_0", [](double, double) { return math_gammaq(1, -1e-300); }},
      {"Illegal argument IN gammap1_0", [](double, double) { return math_gammap1(1, -0.5, 0); }},
      {"Illegal argument IN gammaq1_0", [](double, double) { return math_gammaq1(0, 1, 0); }},
      {"Illegal argument IN gammaq1_0", [](double, double) { return math_gamma(0, 1); }},
      // The series is slow for large a just below a + 1: 100 terms are not enough.
      {"Iteration failure IN gammap_ser_0", [](double, double) { return math_gammap(1000, 999); }},
      {"Bad Arguments IN math_expint_0", [](double, double) { return math_expint(1, 0); }},
      {"Bad Arguments IN math_expint_0", [](double, double) { return math_expint(0, 0); }},
      {"Bad Arguments IN math_expint_0", [](double, double) { return math_expint(4, -1); }},
      {"Continued Fraction failed IN math_expint_0",
       [](double, double i) { return math_expint(1, i); }},
      {"Series failed IN math_expint_0", [](double n, double) { return math_expint(2, n); }},
      {"Bad Argument IN math_expint_ei_0", [](double, double) { return math_expint_ei(0); }},
      {"Bad Argument IN math_expint_ei_0", [](double, double) { return math_expint_ei(-3); }},
      {"Series diverges IN math_expint_ei_0", [](double n, double) { return math_expint_ei(n); }},
  };
  for (const auto& c : table) EXPECT_EQ(fatal_message([&] { c.call(nan, inf); }), c.expected);
}

// ---- Random generator -------------------------------------------------------------------

// The sequence of a fresh process: seed 0 at registration, the three states at 0. Run in a
// re-executed child so that no earlier draw in this program disturbs it.
int fresh_sequence_mismatches() {
  static const double first[8] = {
      0x1.0dd801d9e5781p-1, 0x1.52e666f16997fp-1, 0x1.dfc7a5ad7bd89p-2, 0x1.8fede6be28ef9p-1,
      0x1.58264603cf31ap-3, 0x1.9191a5c1190e3p-7, 0x1.996137d61213cp-1, 0x1.892f32449a7fap-2,
  };
  int bad = 0;
  math_register();
  // Entry 21 first: ix3 = 51349 selects 1 + 97 * 51349 / 243000.
  for (double expected : first) {
    double got = math_ranf();
    if (bits(got) != bits(expected)) {
      std::fprintf(stderr, "got %a expected %a\n", got, expected);
      ++bad;
    }
  }
  // Reseeding refills the table but the states go on: the ninth draw takes the entry that
  // ix3's ninth state selects from the fresh table, not entry 21 again.
  math_seed_ranf(0);
  double ninth = math_ranf();
  if (bits(ninth) == bits(first[0])) ++bad;
  return bad;
}

TEST(MathRanfDeathTest, FreshRunGivesTheKnownSequence) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(fresh_sequence_mismatches()), testing::ExitedWithCode(0), "");
}

TEST_F(MathTest, RanfIsUniformInTheOpenInterval) {
  const int n = 200000;
  double sum = 0, sum2 = 0;
  int bins[10] = {};
  for (int i = 0; i < n; ++i) {
    double r = math_ranf();
    ASSERT_GT(r, 0.0);
    ASSERT_LT(r, 1.0);
    sum += r;
    sum2 += r * r;
    ++bins[static_cast<int>(r * 10)];
  }
  // Mean 1/2 and variance 1/12 within a few standard errors; every tenth gets its share.
  EXPECT_NEAR(sum / n, 0.5, 5 * std::sqrt(1.0 / 12 / n));
  EXPECT_NEAR(sum2 / n - (sum / n) * (sum / n), 1.0 / 12, 0.002);
  for (int b : bins) EXPECT_NEAR(b, n / 10, 5 * std::sqrt(n * 0.09)) << b;
}

TEST_F(MathTest, ExtremeSeedsStillGiveValuesInTheUnitInterval) {
  for (int32_t seed : {0, 1, 259199, 2147483647}) {
    math_seed_ranf(seed);
    for (int i = 0; i < 200; ++i) {
      double r = math_ranf();
      ASSERT_GT(r, 0.0) << seed;
      ASSERT_LT(r, 1.0) << seed;
    }
  }
}

}  // namespace
