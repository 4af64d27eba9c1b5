// Plot ranges, line plots and the default viewpoint.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "graphics/gfx1d.h"
#include "graphics/gfx_fixture.h"
#include "graphics/gfxfont.h"
#include "plots/plot_ranges.h"
#include "test_support.h"

namespace {

// Builds a record by hand, without a problem or a script. Fields beyond these four stay zero, so
// the record owns no storage until a test gives it a title, and that test must then release the
// title itself.
plot plot_of(uint8_t kind, uint8_t code, uint32_t flags = 0, uint16_t limit = 5) {
  plot p{};
  p.kind = kind;
  p.log_code = code;
  p.flags = flags;
  p.log_limit = limit;
  return p;
}

TEST(PlotRanges, ConstantRangeOpensAroundItsValue) {
  plot p = plot_of(plot_contour, 0);
  // Judging by the results below, r[0] and r[2] are the ends of the range and r[1] and r[3] the
  // ends of the data. Here all four agree, so the range has no width and is opened by 0.00005 of
  // its value: 7 * 0.00005 = 0.00035 each way. The return value drops from the 6 passed in to 2.
  double r[4] = {7, 7, 7, 7};
  EXPECT_EQ(plot_ranger(r, 6, p), 2);
  EXPECT_NEAR(r[0], 7 - 0.00035, 1e-15);
  EXPECT_NEAR(r[2], 7 + 0.00035, 1e-15);
  // Nothing to open around 0.
  double z[4] = {0, 0, 0, 0};
  // The opening is proportional to the value, so at 0 it has no width: the ends stay equal and the
  // 6 comes back unchanged.
  EXPECT_EQ(plot_ranger(z, 6, p), 6);
  EXPECT_EQ(z[0], 0);
  EXPECT_EQ(z[2], 0);
}

TEST(PlotRanges, GivenEndsWidenToTheData) {
  plot p = plot_of(plot_contour, 0);
  // An absent range (+1e300, -1e300) becomes the data range; a given one takes in the data.
  double r[4] = {1e300, -2, -1e300, 3};
  EXPECT_EQ(plot_ranger(r, 6, p), 6);
  EXPECT_EQ(r[0], -2);
  EXPECT_EQ(r[2], 3);
  // The data 1 to 4 lies inside the given 0 to 10, so neither end moves; widening never narrows a
  // range to its data.
  double s[4] = {0, 1, 10, 4};
  plot_ranger(s, 6, p);
  EXPECT_EQ(s[0], 0);
  EXPECT_EQ(s[2], 10);
}

TEST(PlotRanges, FixedSkipsWideningAndClamp) {
  plot p = plot_of(plot_contour, 1, plot_flag_fixed_range);
  // Without the flag three things would change here: the equal ends would open, they would widen
  // to 1e-12 and 100, and code 1 on a contour would raise the low end.
  double r[4] = {7, 1e-12, 7, 100};
  EXPECT_EQ(plot_ranger(r, 6, p), 6);
  EXPECT_EQ(r[0], 7);
  EXPECT_EQ(r[1], 1e-12);
  EXPECT_EQ(r[2], 7);
}

struct clamp_case {
  uint8_t kind, code;
  bool clamped;
};

// The clamp keeps the low end within log_limit decades of the high end: 100 with a limit of 5
// gives 100 * 1e-5 = 1e-3, which replaces the 1e-9 of the data. Which codes clamp depends on the
// kind: 2 clamps an elevation but not a contour, 1 the reverse, and 7 clamps a surface but not an
// elevation.
TEST(PlotRanges, LogClampByKind) {
  const clamp_case cases[] = {
      {plot_elevation, 2, true},  {plot_elevation, 6, true}, {plot_elevation, 1, false},
      {plot_elevation, 7, false}, {plot_history, 2, true},   {plot_history, 4, false},
      {plot_contour, 1, true},    {plot_contour, 3, true},   {plot_contour, 5, true},
      {plot_surface, 7, true},    {plot_contour, 2, false},  {plot_contour, 6, false},
      {plot_contour, 0, false},
  };
  for (const clamp_case& c : cases) {
    plot p = plot_of(c.kind, c.code, 0, 5);
    double r[4] = {1e300, 1e-9, -1e300, 100};
    plot_ranger(r, 6, p);
    EXPECT_NEAR(r[0], c.clamped ? 1e-3 : 1e-9, 1e-18) << int(c.kind) << " " << int(c.code);
    EXPECT_EQ(r[2], 100);
  }
}

TEST(PlotRanges, NonPositiveUpperValueIsNotClamped) {
  plot p = plot_of(plot_contour, 1, 0, 5);
  // The clamp formula makes no sense for these ends. With 0 the low end would rise to 0 and the
  // range would vanish; with -1 it would become -0.00001, above the high end.
  for (double hi : {0.0, -1.0}) {
    double r[4] = {1e300, -5, -1e300, hi};
    plot_ranger(r, 6, p);
    EXPECT_EQ(r[0], -5);
    EXPECT_EQ(r[2], hi);
    // The levels of such a range are linear.
    vectord v{};
    // A logarithm of the low end -5 would give levels that are not finite, which the loop below
    // would catch.
    EXPECT_GT(gfx1d_getlnlevels(r[0], r[2], 5, v, 0), 1);
    for (int32_t i = 1; i <= v.length; ++i) EXPECT_TRUE(std::isfinite(v(i)));
    vectord_free(v);
  }
}

TEST(PlotViewpoint, DefaultIsThreeDiagonalsOutAt247AndAHalfDegrees) {
  rectd r{0, 0, 4, 3};
  // Zero x and y mark the viewpoint as not given, so the angle 1 is replaced too. The box is
  // centred on (2, 1.5), from which the distance and the azimuth are measured.
  double vp[3] = {0, 0, 1};
  plot_validate_viewpoint(vp, r);
  double dx = vp[0] - 2, dy = vp[1] - 1.5;
  EXPECT_NEAR(std::hypot(dx, dy), 15, 1e-12);  // the diagonal is 5
  // atan2 returns -112.5 degrees for this direction; the added turn brings it to 247.5.
  double azimuth = std::atan2(dy, dx) * 180 / std::numbers::pi + 360;
  EXPECT_NEAR(azimuth, 247.5, 1e-9);
  EXPECT_NEAR(vp[2] * 180 / std::numbers::pi, 60, 1e-12);
  // A given viewpoint stays as it is, its angle unchecked.
  double given[3] = {0, -2, 7};
  // One zero coordinate does not count as absent: y = -2 is enough to keep all three values.
  plot_validate_viewpoint(given, r);
  EXPECT_EQ(given[0], 0);
  EXPECT_EQ(given[1], -2);
  EXPECT_EQ(given[2], 7);
}

class LinePlots : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    gfx_setdrawtext(0);
    view = window(600, 600);
    gfx1d_init(frame);
  }
  // The label is released for every test, including those that pass it empty, and before the base
  // class takes down the graphics.
  void TearDown() override {
    strings_free(xlabel);
    GfxTest::TearDown();
  }
  // Each device text with the colour it is drawn in.
  std::vector<std::pair<std::string, int>> texts() {
    std::vector<std::pair<std::string, int>> out;
    // The colour is device state: one "color " entry holds for the texts after it until the next
    // one, so it is carried through the loop.
    int colour = 0;
    for (const std::string& s : dev(view).log) {
      if (s.rfind("color ", 0) == 0) colour = std::stoi(s.substr(6));
      if (s.rfind("text ", 0) == 0) out.push_back({s.substr(5), colour});
    }
    return out;
  }
  uint16_t view = 0;
  gfx1d frame{};
  strings xlabel{};
};

// 52 is the number of single-letter tags, a to z for curves 1 to 26 and A to Z for 27 to 52. Curve
// k swings by 0.2 around k, which gives the data window 0.8 to 52.2, a height of 51.4, and so a
// lower margin of 2.57.
TEST_F(LinePlots, CurvesAreTaggedByNumberInTheirColours) {
  plot p = plot_of(plot_history, 0);
  strings_copyto(p.title, "HISTORY(u)");
  strings_copyto(xlabel, "time");
  vectord x{};
  vector2d curves{};
  const int n = 52, points = 400;
  for (int i = 0; i < points; ++i) vectord_one_more(x, i / (points - 1.0));
  vector2d_resize(curves, n, n);
  for (int k = 1; k <= n; ++k)
    for (int i = 1; i <= points; ++i) vectord_one_more(curves(k), k + 0.2 * std::sin(9 * x(i) + k));
  plot_line_plot(view, 0, frame, p, rectd{0, 0.8, 1, 52.2}, x, curves, xlabel);
  // 5 % margins: the plot rectangle holds the data window widened by a twentieth.
  EXPECT_NEAR(frame.xlo, -0.05, 1e-12);
  EXPECT_NEAR(frame.xhi, 1.05, 1e-12);
  EXPECT_NEAR(frame.ylo, 0.8 - 0.05 * 51.4, 1e-12);
  std::vector<std::pair<std::string, int>> t = texts();
  // The first text that matches decides. A text that was not drawn gives -1, so a missing tag
  // shows up as a wrong colour.
  auto colour_of = [&](const std::string& s) {
    for (auto& [text, c] : t)
      if (text == s) return c;
    return -1;
  };
  EXPECT_EQ(colour_of("time"), frame.labelcolor);
  EXPECT_EQ(colour_of("HISTORY(u)"), frame.labelcolor);
  EXPECT_EQ(colour_of("a"), gfx1d_tablecolor(frame, 1, n));
  EXPECT_EQ(colour_of("z"), gfx1d_tablecolor(frame, 26, n));
  EXPECT_EQ(colour_of("A"), gfx1d_tablecolor(frame, 27, n));
  EXPECT_EQ(colour_of("Z"), gfx1d_tablecolor(frame, 52, n));
  EXPECT_NE(gfx1d_tablecolor(frame, 27, n), gfx1d_tablecolor(frame, 26, n));
  // The clip is given back to the whole view at the end.
  EXPECT_EQ(dev(view).log.back(), "clip 0 0 16384 16384");
  vectord_free(x);
  vector2d_free(curves, 1);
  strings_free(p.title);
}

TEST_F(LinePlots, LogarithmicAxesTakeFactorMargins) {
  plot p = plot_of(plot_history, 7);
  vectord x{};
  vector2d curves{};
  vector2d_resize(curves, 1, 1);
  // Both vectors get one value per pass, so the curve is as long as its abscissa.
  for (int i = 0; i < 20; ++i) vectord_one_more(x, 1 + i), vectord_one_more(curves(1), 10 + i);
  plot_line_plot(view, 0, frame, p, rectd{1, 10, 20, 29}, x, curves, xlabel);
  ASSERT_EQ(frame.xlog, 1);
  ASSERT_EQ(frame.ylog, 1);
  // The frame holds natural logarithms, and the margins multiply the ends: 1 * 0.95 and 20 * 1.05
  // = 21. A margin taken from the width, as on linear axes, would put the lower x end at 0.05
  // instead.
  EXPECT_NEAR(frame.xlo, std::log(0.95), 1e-12);
  EXPECT_NEAR(frame.xhi, std::log(21.0), 1e-12);
  EXPECT_NEAR(frame.ylo, std::log(9.5), 1e-12);
  EXPECT_NEAR(frame.yhi, std::log(29 * 1.05), 1e-12);
  vectord_free(x);
  vector2d_free(curves, 1);
}

TEST_F(LinePlots, ShowFrameMapsWithABorder) {
  // The window is 10 wide and 20 high, so a twentieth adds 0.5 on the left and right and 1 at the
  // bottom and top.
  plot_show_frame(view, frame, rectd{0, 0, 10, 20}, 0, 0, xlabel, xlabel);
  EXPECT_NEAR(frame.xlo, -0.5, 1e-12);
  EXPECT_NEAR(frame.xhi, 10.5, 1e-12);
  EXPECT_NEAR(frame.ylo, -1, 1e-12);
  EXPECT_NEAR(frame.yhi, 21, 1e-12);
  EXPECT_FALSE(drawn(dev(view)).empty());
}

}  // namespace
