// Graded node placement along a segment, against the closed forms of the cell-count
// integral of 1/spacing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "mesh/mesh1.h"
#include "runtime/vem.h"

namespace {

struct placed {
  vectord x{}, s{};
  placed() = default;
  placed(const placed&) = delete;
  ~placed() {
    vectord_free(x);
    vectord_free(s);
  }
  int cells() const { return x.length; }
};

void spread(placed& p, double a, double def, double b, double length, double growth) {
  mesh1_spreadout(p.x, p.s, a, def, b, length, growth);
}

TEST(Spreadout, UniformSizesGiveEqualCells) {
  placed p;
  spread(p, 1, 1, 1, 5, 0);
  ASSERT_EQ(p.cells(), 5);
  for (int k = 1; k <= 4; ++k) {
    EXPECT_NEAR(p.x(k), k, 1e-12) << k;
    EXPECT_NEAR(p.s(k), 1, 1e-12) << k;
  }
  // Zero end sizes take the default size.
  spread(p, 0, 0.5, 0, 2, 0);
  ASSERT_EQ(p.cells(), 4);
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(p.x(k), 0.5 * k, 1e-12) << k;
}

TEST(Spreadout, ASegmentShorterThanHalfASizeHasNoInteriorNode) {
  placed p;
  spread(p, 1, 1, 1, 0.4, 0);
  EXPECT_EQ(p.cells(), 1);
  spread(p, 2, 3, 1, 0.49, 0.5);
  EXPECT_EQ(p.cells(), 1);
}

// S(x) = min(0.01 + x, 1) from the fine end: the count to x is ln((0.01 + x) / 0.01) up to
// x = 0.99, then grows by one per unit length; each node stands at count k * total / m, and
// the spacing doubles within about one spacing of the fine end.
TEST(Spreadout, NodesCrowdTowardASmallEndSize) {
  placed p;
  const double length = 10;
  spread(p, 0.01, 1, 0, length, 1);
  const double knee = std::log(100.0);
  const double total = knee + (length - 0.99);
  ASSERT_EQ(p.cells(), static_cast<int>(std::lround(total)));
  const double dt = total / p.cells();
  for (int k = 1; k < p.cells(); ++k) {
    const double t = k * dt;
    const double x = t < knee ? 0.01 * (std::exp(t) - 1) : 0.99 + (t - knee);
    const double s = std::min(0.01 + x, 1.0);
    // The trapezoid rule over samples 0.01 apart counts a tenth of a cell too many at the
    // fine end.
    EXPECT_NEAR(p.x(k), x, 0.1 * s) << k;
    EXPECT_NEAR(p.s(k), s, 0.1 * s) << k;
  }
}

// Positions strictly increase and stay strictly inside, over sizes and rates of all kinds.
TEST(Spreadout, PositionsStrictlyIncreaseInsideTheSegment) {
  placed p;
  uint64_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(seed >> 11) / 9007199254740992.0;
  };
  for (int trial = 0; trial < 500; ++trial) {
    const double a = trial % 3 == 0 ? 0 : 0.001 + next();
    const double b = trial % 5 == 0 ? 0 : 0.001 + 2 * next();
    const double def = 0.01 + next();
    const double length = 0.01 + 20 * next();
    const double growth = 3 * next();
    spread(p, a, def, b, length, growth);
    ASSERT_GE(p.cells(), 1);
    double last = 0;
    for (int k = 1; k < p.cells(); ++k) {
      ASSERT_GT(p.x(k), last) << trial << " " << k;
      last = p.x(k);
    }
    if (p.cells() > 1) {
      ASSERT_LT(last, length) << trial;
    }
  }
}

// The sample count is not a 16-bit quotient: 65536 samples would wrap to two, whose
// trapezoid counts 65535 cells where 2 ln 1000 + (L - 1998) / 1000 fit.
TEST(Spreadout, LongSegmentsKeepTheirSampleCount) {
  placed p;
  const double length = 65535.5;
  spread(p, 1, 1000, 1, length, 1);
  const double exact = 2 * std::log(1000.0) + (length - 1998) / 1000;
  EXPECT_EQ(p.cells(), static_cast<int>(std::lround(exact)));
}

TEST(Spreadout, SizesMustBePositive) {
  vem_error_hook saved = vem_get_error_hook();
  vem_set_error_hook([](std::string_view) { throw vem_recovery{vem_code_fatal}; });
  placed p;
  for (double def : {0.0, -1.0}) {
    int code = 0;
    try {
      spread(p, 0, def, 0, 1, 1);
    } catch (const vem_recovery& r) {
      code = r.code;
    }
    EXPECT_EQ(code, vem_code_fatal) << def;
  }
  vem_set_error_hook(saved);
}

}  // namespace
