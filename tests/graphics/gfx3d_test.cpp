// Painted triangles: the band parts of a linear field read back from the display list,
// their areas against the exact ones.
#include <gmock/gmock.h>

#include <cmath>
#include <map>

#include "graphics/gfx1d.h"
#include "graphics/gfx3d.h"
#include "graphics/gfx_fixture.h"

namespace {

class Painting : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    view = window(400, 400);
    gfx_scaleview(view, 0, 0, 1, 1);
    from = records(view).size();
    frame.rampbase = 11;
    frame.rampcount = 30;
    frame.ramplimit = 64;
  }
  void TearDown() override {
    vectord_free(levels);
    GfxTest::TearDown();
  }
  void set_levels(std::initializer_list<double> v) {
    vectord_resize(levels, static_cast<int32_t>(v.size()), static_cast<int32_t>(v.size()));
    int32_t k = 0;
    for (double x : v) levels(++k) = x;
  }
  // Area filled in each colour since SetUp.
  std::map<int, double> areas() {
    std::map<int, double> out;
    auto all = records(view);
    for (size_t i = from; i < all.size(); ++i) {
      const gfx_record* r = all[i];
      if (r->op != gfx_op_polyfill) continue;
      double a = 0;
      const int32_t n = r->list.count;
      for (int32_t k = 0; k < n; ++k) {
        const auto& p = r->list.data[k];
        const auto& q = r->list.data[(k + 1) % n];
        a += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
      }
      out[r->color] += std::fabs(a) / 2;
    }
    return out;
  }
  uint16_t view = 0;
  size_t from = 0;
  gfx1d frame{};
  vectord levels{};
};

// u = x over the triangle (0,0), (1,0), (0,1): the part with a <= x <= b has area
// (b - a) - (b^2 - a^2) / 2.
double strip(double a, double b) { return (b - a) - (b * b - a * a) / 2; }

TEST_F(Painting, EachBandOfALinearFieldGetsItsExactArea) {
  set_levels({0, 0.25, 0.5, 1});
  gfx3d_paint(view, frame, {0, 0}, {1, 0}, {0, 1}, 0, 1, 0, levels);
  const std::map<int, double> a = areas();
  ASSERT_EQ(a.size(), 3u);
  for (int i = 1; i <= 3; ++i)
    EXPECT_NEAR(a.at(gfx1d_tablecolor(frame, i, 3)), strip(levels(i), levels(i + 1)), 1e-6)
        << "band " << i;
}

TEST_F(Painting, BelowTheFirstLevelTakesTheFirstBandAndAboveTheLastIsLeftOut) {
  set_levels({0.25, 0.5, 0.75});
  gfx3d_paint(view, frame, {0, 0}, {1, 0}, {0, 1}, 0, 1, 0, levels);
  const std::map<int, double> a = areas();
  ASSERT_EQ(a.size(), 2u);
  EXPECT_NEAR(a.at(gfx1d_tablecolor(frame, 1, 2)), strip(0, 0.5), 1e-6);
  EXPECT_NEAR(a.at(gfx1d_tablecolor(frame, 2, 2)), strip(0.5, 0.75), 1e-6);
}

TEST_F(Painting, ATriangleWhollyBelowTheFirstLevelIsNotDrawn) {
  set_levels({2, 3});
  gfx3d_paint(view, frame, {0, 0}, {1, 0}, {0, 1}, 0, 1, 1.5, levels);
  EXPECT_TRUE(areas().empty());
  // Touching the first level from below paints the part below it in the first band.
  gfx3d_paint(view, frame, {0, 0}, {1, 0}, {0, 1}, 0, 2, 0, levels);
  EXPECT_NEAR(areas().at(gfx1d_tablecolor(frame, 1, 1)), 0.5, 1e-6);
}

}  // namespace
