// Complex arithmetic: closed-form products and quotients, aliasing, the exponential's form.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "base/complexd.h"

namespace {

// Runs each operation twice, once into a separate result and once into its own first operand. By
// hand, the product is (3 + 2i)(1 - 4i) = 3 - 12i + 2i + 8 = 11 - 10i.
TEST(Complexd, BinaryResultsOnKnownValues) {
  const complexd a{3, 2}, b{1, -4};
  struct Case {
    const char* name;
    void (*op)(complexd&, const complexd&, const complexd&);
    complexd want;
  } cases[] = {
      {"add", complexd_add, {4, -2}},
      {"sub", complexd_sub, {2, 6}},
      {"mul", complexd_mul, {11, -10}},
      // (3 + 2i) / (1 - 4i) = (3 + 2i)(1 + 4i) / 17 = (-5 + 14i) / 17
      {"div", complexd_div, {-5.0 / 17, 14.0 / 17}},
  };
  for (const Case& k : cases) {
    // Starts at values no case expects, so a part left unwritten shows.
    complexd c{99, 99};
    k.op(c, a, b);
    EXPECT_DOUBLE_EQ(c.re, k.want.re) << k.name;
    EXPECT_DOUBLE_EQ(c.im, k.want.im) << k.name;
    // The result may be the first operand.
    complexd x = a;
    // An operation must read both parts of the operand before it writes one. A product that stored
    // re = 11 first would get im = 11 * -4 + 2 * 1 = -42 instead of -10.
    k.op(x, x, b);
    EXPECT_DOUBLE_EQ(x.re, k.want.re) << k.name << " aliased";
    EXPECT_DOUBLE_EQ(x.im, k.want.im) << k.name << " aliased";
  }
}

// The comparison is exact, not within a tolerance: both forms must round in the same way.
TEST(Complexd, InPlaceFormsMatchTheBinaryForms) {
  const complexd b{-2, 0.5};
  complexd a{1.5, -3}, want{};
  struct Case {
    void (*inplace)(complexd&, const complexd&);
    void (*binary)(complexd&, const complexd&, const complexd&);
  } cases[] = {{complexd_addto, complexd_add},
               {complexd_subto, complexd_sub},
               {complexd_multo, complexd_mul},
               {complexd_divto, complexd_div}};
  for (const Case& k : cases) {
    complexd x = a;
    k.inplace(x, b);
    k.binary(want, a, b);
    EXPECT_EQ(x.re, want.re);
    EXPECT_EQ(x.im, want.im);
  }
  complexd s = a;
  complexd_scale(s, -2);
  EXPECT_EQ(s.re, -3);
  EXPECT_EQ(s.im, 6);
  complexd_copyto(s, b);
  EXPECT_EQ(s.re, b.re);
  EXPECT_EQ(s.im, b.im);
}

TEST(Complexd, QuotientUndoesProductOnSquaring) {
  complexd z{0.6, 0.8}, zz;
  complexd_mul(zz, z, z);  // (0.6 + 0.8i)^2 = -0.28 + 0.96i
  EXPECT_NEAR(zz.re, -0.28, 1e-15);
  EXPECT_NEAR(zz.im, 0.96, 1e-15);
  complexd_divto(zz, z);
  EXPECT_NEAR(zz.re, 0.6, 1e-15);
  EXPECT_NEAR(zz.im, 0.8, 1e-15);
}

// The result is e^re * (cos im - i sin im), with a minus before the sine. For {log 2, pi/6} that
// is 2 * (0.866 - 0.5i) = sqrt(3) - i.
TEST(Complexd, ExponentialIsTheConjugateForm) {
  const double pi = std::numbers::pi;
  struct Case {
    complexd a, want;
  } cases[] = {
      {{0, pi / 2}, {0, -1}},
      {{0, pi}, {-1, 0}},
      {{1, 0}, {std::exp(1.0), 0}},
      {{std::log(2.0), pi / 6}, {std::sqrt(3.0), -1}},
  };
  for (const Case& k : cases) {
    complexd c;
    complexd_exp(c, k.a);
    // A tolerance is needed even for the zeros, since pi / 2 as a double is not exact and its
    // cosine is about 6e-17.
    EXPECT_NEAR(c.re, k.want.re, 1e-15);
    EXPECT_NEAR(c.im, k.want.im, 1e-15);
    // With the argument as the result, its imaginary part must still be at hand for the second
    // part.
    complexd x = k.a;
    complexd_exp(x, x);
    EXPECT_EQ(x.re, c.re);
    EXPECT_EQ(x.im, c.im);
  }
}

TEST(Complexd, ZeroDivisorFollowsFloatingPointRules) {
  complexd c;
  complexd_div(c, {1, 0}, {0, 0});
  // 1 / 0 is inf, and every part is then some product with it and a zero.
  EXPECT_TRUE(std::isnan(c.re));
  EXPECT_TRUE(std::isnan(c.im));
}

}  // namespace
