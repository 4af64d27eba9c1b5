// Charts: tick choice, levels and their colours, the mapping, axes, legends and tagged
// curves. What a chart draws is read back from the recording device, with device text so
// that each label is one text call at the pen position before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "gfx_fixture.h"
#include "graphics/gfx1d.h"
#include "graphics/gfxfont.h"
#include "test_support.h"

namespace {

// ---- Ticks -------------------------------------------------------------------------------

struct tick_case {
  // The range as handed to the ticker, either end first; equal ends are allowed and stand for a
  // single value.
  double a, b;
  uint16_t n;
  // Tick k lies at mantissa * k * 10^exponent, so mantissa * k is what a label reads once the
  // power is factored out. For 100..200 the mantissa is 0.1 and the exponent 2: the step is 10,
  // and k runs from 10 to 20.
  double mantissa;
  // The indices first and last are inclusive and may be negative: -3..17 with step 3 gives -1 to
  // 5, the ticks -3 to 15. In the cases below minor is 3 where the step is 3 times a power of ten,
  // and 5 otherwise.
  int32_t exponent, first, last, minor;
};

TEST(Ticks, KnownRanges) {
  const tick_case cases[] = {
      {0, 1, 5, 1, -1, 0, 10, 5},
      {-0.5, 0.5, 5, 1, -1, -5, 5, 5},
      {100, 200, 5, 0.1, 2, 10, 20, 5},
      {-3, 17, 5, 3, 0, -1, 5, 3},
      {2, 4, 5, 0.3, 0, 7, 13, 3},
      // One tick at the value itself, with five minor divisions.
      {5, 5, 5, 5, 0, 1, 1, 5},
      {0, 0, 5, 0, 0, 1, 1, 5},
      // A tick outside by 0.9 % of a step is kept, by 1.5 % it is not.
      {0, 0.9991, 5, 1, -1, 0, 10, 5},
      {-0.9991, 0, 5, 1, -1, -10, 0, 5},
      {0, 0.9985, 5, 1, -1, 0, 9, 5},
  };
  for (const tick_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + ".." + std::to_string(c.b));
    gfx1d_ticks t{};
    // Preset to a count that no case expects, so that a ticker which left the minor count
    // unwritten would fail the check instead of passing on an old value.
    t.minor = -99;
    // The 0.01 is a tolerance in steps. With a step of 0.1 an upper end of 0.9991 reaches to
    // 1.0001 and keeps tick 10 at 1.0, while 0.9985 reaches only to 0.9995 and ends at tick 9.
    gfx1d_ticker(c.a, c.b, c.n, 0.01f, t);
    EXPECT_NEAR(t.mantissa, c.mantissa, 1e-12);
    EXPECT_EQ(t.exponent, c.exponent);
    EXPECT_NEAR(t.power, std::pow(10.0, c.exponent), 1e-12 * std::pow(10.0, c.exponent));
    EXPECT_EQ(t.first, c.first);
    EXPECT_EQ(t.last, c.last);
    EXPECT_EQ(t.minor, c.minor);
    EXPECT_EQ(t.loglevel, 0);
  }
}

TEST(Ticks, StepOfTwoToFourIsThreeTenths) {
  gfx1d_ticks t{};
  gfx1d_ticker(2, 4, 5, 0.01f, t);
  // Mantissa and power are checked as a product because the step is what the axis uses. With it,
  // index 7 gives 2.1 and index 13 gives 3.9, the outermost multiples of 0.3 inside 2..4.
  EXPECT_NEAR(t.mantissa * t.power, 0.3, 1e-12);
  // The labels read 2.1 to 3.9.
  EXPECT_NEAR(t.mantissa * t.first, 2.1, 1e-12);
  EXPECT_NEAR(t.mantissa * t.last, 3.9, 1e-12);
}

TEST(Ticks, ReversedRangeGivesTheSameTicks) {
  // The comparisons are exact, without a tolerance, so the ticker has to put the ends in order
  // before it computes anything from them. The last pair covers a range of no width.
  for (auto [a, b] : {std::pair{-3.0, 17.0}, {100.0, 200.0}, {0.05, 0.95}, {7.0, 7.0}}) {
    gfx1d_ticks t{}, u{};
    gfx1d_ticker(a, b, 5, 0.01f, t);
    gfx1d_ticker(b, a, 5, 0.01f, u);
    EXPECT_EQ(t.mantissa, u.mantissa);
    EXPECT_EQ(t.power, u.power);
    EXPECT_EQ(t.first, u.first);
    EXPECT_EQ(t.last, u.last);
    EXPECT_EQ(t.exponent, u.exponent);
    EXPECT_EQ(t.minor, u.minor);
  }
}

// Over random ranges: the step is 1, 2, 3 or 5 times a power of ten, every tick lies in the
// range widened by the tolerance, no multiple of the step inside the range is missing, and
// each label times 10^exponent is its tick's value.
TEST(Ticks, PropertiesOverRandomRanges) {
  // The fixed seed gives the same ranges on each run, so a failing trial can be repeated.
  std::mt19937 gen(42);
  std::uniform_real_distribution<double> mag(-8, 8), unit(-1, 1);
  std::uniform_int_distribution<int> count(1, 20);
  for (int trial = 0; trial < 3000; ++trial) {
    double scale = std::pow(10.0, mag(gen));
    // The width is at most scale and shrinks by up to another factor of 1000, so many ranges are
    // narrow and far from zero. There the tick indices grow large and rounding matters most.
    double a = unit(gen) * scale,
           b = a + std::fabs(unit(gen)) * scale * std::pow(10.0, -3 * std::fabs(unit(gen)));
    uint16_t n = static_cast<uint16_t>(count(gen));
    gfx1d_ticks t{};
    gfx1d_ticker(a, b, n, 0.01f, t);
    double lo = std::min(a, b), hi = std::max(a, b);
    // A range this narrow against its larger end counts as a single value and is passed over. Its
    // one tick sits at the value itself, and then the step need not be 1, 2, 3 or 5 times a power
    // of ten.
    if (1e-6 * std::max(std::fabs(lo), std::fabs(hi)) > hi - lo) continue;
    SCOPED_TRACE(std::to_string(a) + " " + std::to_string(b) + " n " + std::to_string(n));
    double s = t.mantissa * t.power;
    // The 1e-9 guards steps that are themselves powers of ten. If the logarithm of 0.1 came out a
    // hair below -1, the floor would be -2 and the ratio m would be 10, which the check below
    // refuses.
    double decade = std::pow(10.0, std::floor(std::log10(s) + 1e-9));
    double m = s / decade;
    EXPECT_TRUE(std::fabs(m - 1) < 1e-9 || std::fabs(m - 2) < 1e-9 || std::fabs(m - 3) < 1e-9 ||
                std::fabs(m - 5) < 1e-9)
        << "step " << s;
    ASSERT_LE(t.first, t.last);
    // The outermost ticks may stick out by the tolerance of 0.01 step that was passed in; the
    // factor 1 + 1e-9 adds room for rounding in the product.
    EXPECT_GE(t.first * s, lo - 0.01 * s * (1 + 1e-9));
    EXPECT_LE(t.last * s, hi + 0.01 * s * (1 + 1e-9));
    // The next multiple on either side has to fall outside the range. If it were inside, the
    // ticker would have dropped a tick that belongs on the axis.
    EXPECT_LT((t.first - 1) * s, lo + 1e-9 * s);
    EXPECT_GT((t.last + 1) * s, hi - 1e-9 * s);
    for (int32_t k : {t.first, t.last}) {
      double value = t.mantissa * k * std::pow(10.0, t.exponent);
      // The tolerance is relative to the tick's value but never below that of one step, since for
      // tick 0 a purely relative one would shrink to nothing.
      EXPECT_NEAR(value, k * s, 1e-9 * std::max(std::fabs(k * s), s));
    }
  }
}

TEST(Ticks, DecadesOfOneToAThousand) {
  gfx1d_ticks t{};
  t.mantissa = 7;
  // The range is given in natural logarithms while first and last are powers of ten: 0..ln 1000
  // gives 0 to 3, that is 1 to 1000.
  gfx1d_logticker(0, std::log(1000.0), 5, t);
  EXPECT_EQ(t.loglevel, 2);
  EXPECT_EQ(t.first, 0);
  EXPECT_EQ(t.last, 3);
  EXPECT_EQ(t.mantissa, 7) << "the log ticks leave the linear fields alone";
  // Neither end is a power of ten here, and the decades are widened outwards: 0.5 lies above 10^-1
  // and 20 below 10^2. The shorter range also gets loglevel 3, where three full decades got 2.
  gfx1d_logticker(std::log(0.5), std::log(20.0), 5, t);
  EXPECT_EQ(t.loglevel, 3);
  EXPECT_EQ(t.first, -1);
  EXPECT_EQ(t.last, 2);
}

TEST(Frame, DefaultsAndSetters) {
  gfx1d f{};
  // These are set before the defaults are filled in and must still be there afterwards: gfx1d_init
  // leaves the ramp direction, the logarithmic flag and the window limit of a frame in use alone.
  f.reversed = 1, f.xlog = 1, f.xlo = 4;
  gfx1d_init(f);
  EXPECT_EQ(f.xmajor, 5);
  EXPECT_EQ(f.yminor, 5);
  EXPECT_EQ(f.xacross, 0);
  EXPECT_EQ(f.yacross, 1);
  EXPECT_EQ(f.ticktype, 2);
  EXPECT_EQ(f.namesize, 30);
  EXPECT_EQ(f.numsize, 40);
  EXPECT_EQ(f.nameaspect, 1);
  const uint8_t colors[9] = {f.spare1,     f.curvecolor, f.spare2,   f.axiscolor, f.labelcolor,
                             f.background, f.rampcount,  f.rampbase, f.ramplimit};
  const uint8_t expected[9] = {42, 3, 5, 37, 3, 0, 32, 11, 32};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(colors[i], expected[i]) << i;
  EXPECT_EQ(f.font, 1);
  EXPECT_EQ(f.reversed, 1);
  EXPECT_EQ(f.xlog, 1);
  EXPECT_EQ(f.xlo, 4);

  // The arguments are size and aspect of the names, then size and aspect of the numbers. A value
  // out of range is replaced by its own default and does not disturb the others: 20 and 2 are
  // taken, 0.5 becomes 40 and the aspect 20 becomes 1.
  gfx1d_set_label_size(f, 20, 2, 0.5f, 20);
  EXPECT_EQ(f.namesize, 20);
  EXPECT_EQ(f.nameaspect, 2);
  EXPECT_EQ(f.numsize, 40);
  EXPECT_EQ(f.numaspect, 1);
  // The same from the other side: now both values for the names fall back to 30 and 1, while the
  // numbers keep 100 and 10, so an aspect of 10 is still within range.
  gfx1d_set_label_size(f, 0.5f, 0.1f, 100, 10);
  EXPECT_EQ(f.namesize, 30);
  EXPECT_EQ(f.nameaspect, 1);
  EXPECT_EQ(f.numsize, 100);
  EXPECT_EQ(f.numaspect, 10);

  // Values that differ from the defaults, so that the reset further down can be seen; the across
  // flags in particular are the opposite of what gfx1d_init sets.
  gfx1d_set_ticks(f, 7, 0, 1, 9, 0, 0);
  gfx1d_set_tick_type(f, 4);
  EXPECT_EQ(f.ticktype, 4);
  // Type 4 was taken as it stands, but after type 6 the tick fields hold the defaults of
  // gfx1d_init: 5 divisions, across 0 for x and 1 for y, and type 2.
  gfx1d_set_tick_type(f, 6);
  EXPECT_EQ(f.xmajor, 5);
  EXPECT_EQ(f.xminor, 5);
  EXPECT_EQ(f.xacross, 0);
  EXPECT_EQ(f.ymajor, 5);
  EXPECT_EQ(f.yacross, 1);
  EXPECT_EQ(f.ticktype, 2);

  // The ramp's count comes before its base in the argument list. The limit is no argument of its
  // own; it follows the count and becomes 20.
  gfx1d_set_frame_colors(f, 1, 2, 3, 4, 5, 6, 20, 7);
  EXPECT_EQ(f.rampcount, 20);
  EXPECT_EQ(f.rampbase, 7);
  EXPECT_EQ(f.ramplimit, 20);
}

// ---- Levels ------------------------------------------------------------------------------

std::vector<double> levels_of(double a, double b, uint16_t n, uint8_t enclose, bool log = false) {
  // Copies the levels into a standard vector before freeing the library's one, so callers have
  // nothing to release. It also checks that the returned count agrees with the length of the
  // vector.
  vectord v{};
  int32_t count =
      log ? gfx1d_getlnlevels(a, b, n, v, enclose) : gfx1d_getlevels(a, b, n, v, enclose);
  std::vector<double> out(v.data, v.data + v.length);
  EXPECT_EQ(count, v.length);
  vectord_free(v);
  return out;
}

void expect_levels(const std::vector<double>& got, const std::vector<double>& want, double rel) {
  // The assertion leaves just this helper, not the calling test, but that is enough to keep the
  // loop from indexing past the end of a list that came out too short.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_NEAR(got[i], want[i], rel * std::max(1.0, std::fabs(want[i]))) << "level " << i + 1;
}

std::vector<double> arithmetic(double first, double step, int count) {
  std::vector<double> v;
  // Multiplying instead of adding the step again and again keeps rounding from building up, which
  // the tolerance of 1e-12 over some twenty levels relies on.
  for (int i = 0; i < count; ++i) v.push_back(first + i * step);
  return v;
}

TEST(Levels, LinearLevels) {
  expect_levels(levels_of(0, 1, 10, 0), arithmetic(0, 0.05, 21), 1e-12);
  expect_levels(levels_of(0, 1, 5, 0), arithmetic(0, 0.1, 11), 1e-12);
  // Neither end is a multiple of the step 0.1, so the plain levels are the nine from 0.1 to 0.9.
  // With enclose set, one more on each side, 0 and 1, takes the whole range in.
  expect_levels(levels_of(0.05, 0.95, 5, 0), arithmetic(0.1, 0.1, 9), 1e-12);
  expect_levels(levels_of(0.05, 0.95, 5, 1), arithmetic(0, 0.1, 11), 1e-12);
  // The first multiple of 0.3 inside the range is -0.9 and the twelfth is -0.9 + 11 * 0.3 = 2.4;
  // the next, 2.7, would lie beyond 2.5.
  expect_levels(levels_of(-1, 2.5, 8, 0), arithmetic(-0.9, 0.3, 12), 1e-12);
  expect_levels(levels_of(3, 3, 5, 0), {3}, 0);
  expect_levels(levels_of(3, 3, 5, 1), {3}, 0);
}

TEST(Levels, LogarithmicLevels) {
  // Single-precision logarithms: the values are m 10^k to about 1e-7.
  expect_levels(levels_of(1, 500, 5, 0, true), {1, 2, 10, 20, 100, 200, 1000}, 1e-6);
  // The lower end is itself a level, so enclose has nothing to add. The list ends at 1000, the
  // first value past 500, with or without it.
  expect_levels(levels_of(1, 500, 5, 1, true), {1, 2, 10, 20, 100, 200, 1000}, 1e-6);
  // With enclose the last value below the range comes first.
  expect_levels(levels_of(1.5, 500, 5, 1, true), {1, 2, 10, 20, 100, 200, 1000}, 1e-6);
  // Without enclose the level 1 below the range is missing and the list starts at 2, but the value
  // above the upper end is still there.
  expect_levels(levels_of(1.5, 500, 5, 0, true), {2, 10, 20, 100, 200, 1000}, 1e-6);
}

TEST(Levels, LowerLimitOfZeroStartsEighteenDecadesDown) {
  std::vector<double> v = levels_of(0, 100, 5, 0, true);
  // The first decade value at or above 1e-18 x 100 (single-precision logarithms may put
  // 10^-16 itself a hair below it).
  ASSERT_GE(v.size(), 18u);
  // Together these two bounds place the first level between 10^-16 and 10^-15. From there to 10^2
  // it is 19 levels, or 18 if rounding drops 10^-16, hence the minimum length asserted above.
  EXPECT_GE(v.front(), 1e-16);
  EXPECT_LT(v.front() / 10, 1e-16 * (1 + 1e-6));
  // Over so many decades the levels thin out to one per decade, so neighbours differ by a factor
  // of ten.
  for (size_t i = 1; i < v.size(); ++i) EXPECT_NEAR(v[i] / v[i - 1], 10, 1e-5);
  EXPECT_GE(v.back(), 100 * (1 - 1e-6));
}

TEST(Levels, NonPositiveUpperValueFallsBackToLinear) {
  for (auto [a, b] : {std::pair{-5.0, 0.0}, {-10.0, -1.0}, {0.0, 0.0}}) {
    std::vector<double> log = levels_of(a, b, 5, 0, true), lin = levels_of(a, b, 5, 0);
    // Without this, two empty lists would count as equal and the loop over the values would check
    // nothing.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log, lin);
    for (double v : log) EXPECT_TRUE(std::isfinite(v));
  }
}

TEST(Levels, ColoursOfTheRamp) {
  gfx1d f{};
  gfx1d_init(f);
  // Eight levels are spread over the 32 colours of the ramp from 11 on, four apart: level 1 gets
  // 11, level 2 gets 15 and level 8 gets 39.
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(gfx1d_tablecolor(f, i, 8), 11 + 4 * (i - 1)) << i;
  // With more levels than colours the step is one and the ramp starts over: level 32 gets 42,
  // level 33 gets 11 again.
  for (int i = 1; i <= 40; ++i)
    EXPECT_EQ(gfx1d_tablecolor(f, i, 40), i <= 32 ? 10 + i : 10 + i - 32) << i;
  // Reversing mirrors the level numbers, not the ramp, so the same eight colours are used, from 39
  // for level 1 down to 11 for level 8.
  f.reversed = 1;
  EXPECT_EQ(gfx1d_tablecolor(f, 8, 8), 11);
  EXPECT_EQ(gfx1d_tablecolor(f, 1, 8), 39);
}

TEST(Levels, DecimalScaleAndTagCharacters) {
  // The result is the power of ten a value would be written with: 0.05 gives -2 and 1234 gives 3,
  // whatever the sign. Zero and values from 0.1 to below 1000 read well unscaled and give 0.
  const std::pair<double, int32_t> scales[] = {{0.05, -2},  {1234, 3},  {0, 0},      {0.1, 0},
                                               {999.99, 0}, {-1234, 3}, {0.001, -4}, {5e-7, -7}};
  for (auto [v, s] : scales) EXPECT_EQ(scale_size(v), s) << v;
  EXPECT_EQ(gfx1d_tag_char(1), 'a');
  EXPECT_EQ(gfx1d_tag_char(26), 'z');
  EXPECT_EQ(gfx1d_tag_char(27), 'A');
  EXPECT_EQ(gfx1d_tag_char(52), 'Z');
  // Past the 52 letters the tags simply go on through the character codes, where '[' follows 'Z'.
  EXPECT_EQ(gfx1d_tag_char(53), '[');
  EXPECT_EQ(gfx1d_hex_char(0), '0');
  EXPECT_EQ(gfx1d_hex_char(9), '9');
  EXPECT_EQ(gfx1d_hex_char(10), 'A');
  EXPECT_EQ(gfx1d_hex_char(15), 'F');
}

// ---- Drawn charts --------------------------------------------------------------------------

struct shown_text {
  std::string text;
  // The pen position in device units, as logged by the last move before the text.
  int32_t x, y;
  int colour;
};

struct shown_line {
  int32_t x0, y0, x1, y1;
};

// Draws each chart on a recording device and reads the picture back from its log. A test that
// draws more than one chart notes the log's length in between and passes it as `from`.
class Charts : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    gfx_setdrawtext(0);
    view = window(400, 400);
    gfx1d_init(frame);
  }
  void TearDown() override {
    strings_free(empty);
    GfxTest::TearDown();
  }
  // The device texts from log entry `from` on, each at the pen position set before it.
  std::vector<shown_text> texts(size_t from = 0) {
    std::vector<shown_text> out;
    int32_t x = 0, y = 0;
    int colour = 0;
    const recdev& d = dev(view);
    for (size_t i = 0; i < d.log.size(); ++i) {
      const std::string& s = d.log[i];
      // Colours are followed from the start of the log, even before `from`: a colour chosen
      // earlier stays in force and need not be logged again. Pen positions are taken up only from
      // `from` on, as a label is preceded by a move of its own.
      if (s.rfind("color ", 0) == 0) colour = std::stoi(s.substr(6));
      if (i < from) continue;
      if (s.rfind("moveto ", 0) == 0) {
        std::istringstream in(s.substr(7));
        in >> x >> y;
      } else if (s.rfind("text ", 0) == 0) {
        out.push_back({s.substr(5), x, y, colour});
      }
    }
    return out;
  }
  std::vector<std::string> strings_of(const std::vector<shown_text>& t) {
    std::vector<std::string> out;
    for (const shown_text& s : t) out.push_back(s.text);
    return out;
  }
  std::vector<shown_line> lines(size_t from = 0) {
    std::vector<shown_line> out;
    const recdev& d = dev(view);
    for (size_t i = from; i < d.log.size(); ++i)
      if (d.log[i].rfind("line ", 0) == 0) {
        shown_line l{};
        std::istringstream in(d.log[i].substr(5));
        in >> l.x0 >> l.y0 >> l.x1 >> l.y1;
        out.push_back(l);
      }
    return out;
  }
  // A point of the view's user coordinates on the device.
  pointl device(double x, double y) {
    // Uses the mapping the view has at this moment, so call it after the chart or table that sets
    // the window. On a logarithmic axis the caller passes the natural logarithm. Since the
    // library's own mapping is used, tests check where a chart puts things, not the mapping
    // itself.
    points p;
    mappoint(rec(view), p, x, y);
    pointl out;
    pixelize(out, rec(view), p);
    return out;
  }
  const shown_text* find(const std::vector<shown_text>& t, const std::string& s) {
    // The result points into the caller's list, so the list must outlive it; the first match wins,
    // and a null pointer means the text was not drawn.
    for (const shown_text& x : t)
      if (x.text == s) return &x;
    return nullptr;
  }
  uint16_t view = 0;
  gfx1d frame{};
  strings empty{};
};

TEST_F(Charts, ZeroWidthWindows) {
  // A window without width is opened to a thousandth of its value around it: 0.001 * 3 = 0.003,
  // from 2.9985 to 3.0015.
  gfx1d_plotmap(view, frame, 3, 0, 3, 1, 0, 0, 0);
  EXPECT_NEAR(frame.width, 0.003, 1e-15);
  EXPECT_NEAR(frame.xlo, 2.9985, 1e-12);
  EXPECT_NEAR(frame.xhi, 3.0015, 1e-12);
  EXPECT_EQ(frame.mapping[0], 0);
  EXPECT_EQ(frame.mapping[2], 1);
  // At zero a share of the value would still be nothing, so the width becomes 1. The y range at 2
  // follows the usual rule and gets 0.002.
  gfx1d_plotmap(view, frame, 0, 2, 0, 2, 0, 0, 0);
  EXPECT_EQ(frame.width, 1);
  EXPECT_EQ(frame.xlo, -0.5);
  EXPECT_NEAR(frame.height, 0.002, 1e-15);
}

TEST_F(Charts, ModeCodesChooseLogarithmicAxes) {
  for (uint8_t mode = 0; mode <= 8; ++mode) {
    gfx1d_plotmap(view, frame, 1, 1, 100, 100, mode, 0, 0);
    // Modes 4, 5 and 7 make x logarithmic, modes 2, 3 and 7 make y so. The frame then holds its
    // limits as natural logarithms, which is why xhi is compared with ln 100.
    bool x = mode == 4 || mode == 5 || mode == 7, y = mode == 2 || mode == 3 || mode == 7;
    EXPECT_EQ(frame.xlog, x) << int(mode);
    EXPECT_EQ(frame.ylog, y) << int(mode);
    EXPECT_NEAR(frame.xhi, x ? std::log(100.0) : 100, 1e-12);
  }
  // A lower limit of 0 keeps that axis linear.
  gfx1d_plotmap(view, frame, 0, 1, 10, 100, 7, 0, 0);
  EXPECT_EQ(frame.xlog, 0);
  EXPECT_EQ(frame.ylog, 1);
}

TEST_F(Charts, EqualScales) {
  // The narrower axis is widened to the scale of the other: x grows from 1 to 4 but keeps its
  // centre at 0.5.
  gfx1d_plotmap(view, frame, 0, 0, 1, 4, 0, 1, 0);
  EXPECT_EQ(frame.width, 4);
  EXPECT_EQ(frame.height, 4);
  EXPECT_EQ(frame.xcenter, 0.5);
  // A logarithmic and a linear axis keep their own widths.
  gfx1d_plotmap(view, frame, 1, 0, 100, 4, 4, 1, 0);
  EXPECT_NEAR(frame.width, std::log(100.0), 1e-12);
  EXPECT_EQ(frame.height, 4);
  // The plot rectangle is mapped onto the view: its corners land where the margins say.
  gfx1d_plotmap(view, frame, 0, 0, 1, 1, 0, 0, 1);
  // The margins are counted in characters, a name being 1/30 and a number 1/40 of the view high.
  // That makes 0.167 on the left and 0.117 below; the plot is then a square whose side is the
  // smaller of the remaining 0.8 and 0.85.
  double left = 2.0 / 30 + 4.0 / 40, bottom = 2.0 / 30 + 2.0 / 40;
  double side = std::min(1 - left - 1.0 / 30, 1 - bottom - 1.0 / 30);
  pointd rel;
  gfx_askpos(view, rel, pointd{0, 0});
  EXPECT_NEAR(rel.x, left, 1e-9);
  EXPECT_NEAR(rel.y, bottom, 1e-9);
  gfx_askpos(view, rel, pointd{1, 1});
  EXPECT_NEAR(rel.x, left + side, 1e-9);
  EXPECT_NEAR(rel.y, bottom + side, 1e-9);
}

// The texts of the x-axis labels in drawing order (the y axis is drawn after the x axis).
std::vector<std::string> first_n(const std::vector<std::string>& v, size_t n) {
  // Stops at the end of a shorter list, so a chart with too few labels fails the comparison
  // instead of reading out of bounds.
  return std::vector<std::string>(v.begin(), v.begin() + static_cast<long>(std::min(n, v.size())));
}

TEST_F(Charts, CommonExponentFromThreeOn) {
  gfx1d_plotmap(view, frame, 100, 0, 200, 1, 0, 0, 0);
  // The widened window is the data window itself here.
  gfx1d_draw_axes(view, frame, empty, empty);
  std::vector<std::string> t = strings_of(texts());
  std::vector<std::string> hundreds = {"100.0", "110.0", "120.0", "130.0", "140.0", "150.0"};
  EXPECT_EQ(first_n(t, 6), hundreds);
  EXPECT_EQ(std::count_if(t.begin(), t.end(), [](auto& s) { return s[0] == 'E'; }), 0);

  gfx_clearview(view);
  // Read after the view is cleared, so that the labels of the first chart and whatever the
  // clearing logs stay out of the second reading.
  size_t from = dev(view).log.size();
  gfx1d_plotmap(view, frame, 1000, 0, 2000, 1, 0, 0, 0);
  gfx1d_draw_axes(view, frame, empty, empty);
  std::vector<shown_text> u = texts(from);
  ASSERT_FALSE(u.empty());
  EXPECT_EQ(u[0].text, "E3");
  std::vector<std::string> thousands = {"E3", "1.0", "1.1", "1.2", "1.3", "1.4", "1.5"};
  EXPECT_EQ(first_n(strings_of(u), 7), thousands);
  // At the right end of the axis, two characters below it.
  pointl at = device(frame.xhi, frame.ylo - 2 * frame.charheight);
  EXPECT_NEAR(u[0].x, at.x, 2);
  EXPECT_NEAR(u[0].y, at.y, 2);
  // Each label half a character below its tick.
  for (int k = 0; k <= 5; ++k) {
    // The exponent is the first text, so the label of tick k is entry k + 1. It reads 1.0 and so
    // on, but sits at the full value 1000 + 100 k.
    pointl p = device(1000 + 100 * k, frame.ylo - 0.5 * frame.charheight);
    EXPECT_NEAR(u[1 + static_cast<size_t>(k)].x, p.x, 2) << k;
    EXPECT_NEAR(u[1 + static_cast<size_t>(k)].y, p.y, 2) << k;
  }
}

TEST_F(Charts, AxisNames) {
  strings xn{}, yn{};
  strings_copyto(xn, "time");
  strings_copyto(yn, "temp");
  gfx1d_plotmap(view, frame, 0, 0, 1, 1, 0, 0, 1);
  gfx1d_draw_axes(view, frame, xn, yn);
  std::vector<shown_text> t = texts();
  const shown_text* x = find(t, "time");
  const shown_text* y = find(t, "temp");
  ASSERT_NE(x, nullptr);
  ASSERT_NE(y, nullptr);
  rectd u;
  gfx_asksize(view, u);
  // The names are placed from the edges of the view, not of the plot: the x name just above the
  // bottom edge, the y name a little in from the left, both at the middle of their axis.
  pointl px = device(0.5, u.ylo + 0.2 * frame.charheight);
  pointl py = device(u.xlo + 1.2 * frame.charwidth, 0.5);
  EXPECT_NEAR(x->x, px.x, 2);
  EXPECT_NEAR(x->y, px.y, 2);
  EXPECT_NEAR(y->x, py.x, 2);
  EXPECT_NEAR(y->y, py.y, 2);
  EXPECT_EQ(dev(view).current, frame.labelcolor);
  strings_free(xn);
  strings_free(yn);
}

TEST_F(Charts, LogAxisLabels) {
  gfx1d_plotmap(view, frame, 0.5, 1, 20, 2, 4, 0, 0);
  ASSERT_EQ(frame.xlog, 1);
  gfx1d_draw_axes(view, frame, empty, empty);
  std::vector<shown_text> t = texts();
  // The x labels come first, left to right.
  std::vector<std::string> want = {"6", "E0  ", "2", "3", "6", "E1  ", "2"};
  ASSERT_GE(t.size(), want.size());
  EXPECT_EQ(first_n(strings_of(t), want.size()), want);
  // The values behind the labels: a bare digit is a multiple within its decade, so the first 6
  // stands for 0.6 and the last 2 for 20, while E0 and E1 mark 1 and 10.
  const double at[] = {0.6, 1, 2, 3, 6, 10, 20};
  for (size_t i = 0; i < want.size(); ++i) {
    pointl p = device(std::log(at[i]), frame.ylo - 0.5 * frame.charheight);
    EXPECT_NEAR(t[i].x, p.x, 2) << i;
    EXPECT_NEAR(t[i].y, p.y, 2) << i;
  }
}

TEST_F(Charts, DecadeLabelsArePaddedNotCut) {
  gfx1d_plotmap(view, frame, 1, 1e-124, 2, 1e-121, 2, 0, 0);
  ASSERT_EQ(frame.ylog, 1);
  gfx1d_draw_axes(view, frame, empty, empty);
  std::vector<std::string> t = strings_of(texts());
  // Shorter decade labels are filled up with blanks to four characters. These need five, and
  // cutting them to four would turn all of them into the same E-12.
  for (const char* label : {"E-124", "E-123", "E-122", "E-121"})
    EXPECT_NE(std::find(t.begin(), t.end(), label), t.end()) << label;
  EXPECT_EQ(std::find(t.begin(), t.end(), "E-12"), t.end());
}

// The ticks drawn at one x position of the axis 0..1 (ticks every 0.1, minor every 0.02).
struct style_case {
  uint8_t style;
  // On this axis 0.5 carries a major tick and 0.52 a minor one.
  double x;
  // Segments as (y0, y1) in units of the major tick length L from the bottom edge (b) or
  // the top edge (t).
  std::vector<std::pair<std::string, std::string>> want;
};

TEST_F(Charts, LinesOfEachTickStyle) {
  const style_case cases[] = {
      {0, 0.5, {{"b", "b+L"}}},
      {1, 0.5, {{"b", "b+L"}, {"t", "t-L"}}},
      {2, 0.5, {{"b", "b-L"}}},
      {3, 0.5, {{"b", "b-L"}, {"t", "t+L"}}},
      {4, 0.5, {{"b", "t"}}},
      {5, 0.5, {{"b-L", "t+L"}}},
      {7, 0.5, {}},
      // Minor ticks are half as long; the grid styles mark them at both edges.
      {0, 0.52, {{"b", "b+l"}}},
      {4, 0.52, {{"b", "b+l"}, {"t", "t-l"}}},
      {5, 0.52, {{"b", "b-l"}, {"t", "t+l"}}},
  };
  for (const style_case& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style) + " at " + std::to_string(c.x));
    gfx_clearview(view);
    size_t from = dev(view).log.size();
    frame.ticktype = c.style;
    gfx1d_plotmap(view, frame, 0, 0, 1, 1, 0, 0, 1);
    gfx1d_draw_axes(view, frame, empty, empty);
    double L = 0.4 * frame.charheight;
    // Turns the notation of the cases into a device height: "b+L" is the bottom edge plus a full
    // tick, "t-l" the top edge less half a tick, and a bare "b" or "t" the edge itself.
    auto y_of = [&](const std::string& s) {
      double y = s[0] == 'b' ? frame.ylo : frame.yhi;
      if (s.size() > 1) y += (s[1] == '+' ? 1 : -1) * (s[2] == 'L' ? L : L / 2);
      return device(c.x, y).y;
    };
    int32_t X = device(c.x, 0).x;
    // Segments are kept lower end first and the lists are sorted below, so neither the direction
    // nor the order of drawing matters. The filter takes upright lines within one device unit of
    // the tick, which leaves out the axis lines and the neighbouring ticks.
    std::vector<std::pair<int32_t, int32_t>> got, want;
    for (const shown_line& l : lines(from))
      if (std::abs(l.x0 - X) <= 1 && std::abs(l.x1 - X) <= 1 && l.y0 != l.y1)
        got.push_back({std::min(l.y0, l.y1), std::max(l.y0, l.y1)});
    for (auto& [a, b] : c.want)
      want.push_back({std::min(y_of(a), y_of(b)), std::max(y_of(a), y_of(b))});
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].first, want[i].first, 2);
      EXPECT_NEAR(got[i].second, want[i].second, 2);
    }
  }
}

// ---- Legends -----------------------------------------------------------------------------

TEST_F(Charts, LevelTableRows) {
  vectord v{};
  gfx1d_getlevels(0, 1, 5, v, 0);  // 0, 0.1, ..., 1
  strings title{}, sub{};
  strings_copyto(title, "u");
  strings_copyto(sub, "levels");
  gfx1d_level_table(view, frame, v, 1, 0, -0.05, 1.02, title, sub);
  std::vector<shown_text> t = texts();
  std::vector<std::string> want = {"u", "levels", "max", " 1.02", "k :", " 1.00"};
  // The table sets up coordinates of its own, in which the view is as many units high as the
  // frame's name size: 30 here, so the title stands at height 28.
  pointl at_title = device(1, frame.namesize - 2);
  ASSERT_FALSE(t.empty());
  EXPECT_NEAR(t[0].x, at_title.x, 2);
  EXPECT_NEAR(t[0].y, at_title.y, 2);
  ASSERT_GE(t.size(), want.size());
  EXPECT_EQ(first_n(strings_of(t), want.size()), want);
  // Rows one unit apart from N - 5 down; the tag column at 1, the numbers ending at w / 2.
  double N = frame.namesize, w = N;
  // After the two titles the texts come in pairs, a tag and its number. Entry 2 is the "max" row
  // at 30 - 5 = 25, entry 4 the top level at 24, and so on down.
  for (size_t i = 2; i + 1 < t.size(); i += 2) {
    double y = N - 5 - static_cast<double>(i / 2 - 1);
    pointl tag = device(1, y), num = device(w / 2, y);
    EXPECT_NEAR(t[i].x, tag.x, 2) << t[i].text;
    EXPECT_NEAR(t[i].y, tag.y, 2) << t[i].text;
    EXPECT_NEAR(t[i + 1].x, num.x, 2) << t[i + 1].text;
  }
  // The smallest value closes the table, so the pair before it belongs to level 1, whose tag is "a
  // :".
  EXPECT_EQ(t[t.size() - 2].text, "min");
  EXPECT_EQ(t.back().text, "-0.05");
  EXPECT_EQ(t[t.size() - 4].text, "a :");
  // No common scale for values below 1000.
  EXPECT_EQ(find(t, "Scale = E0"), nullptr);
  // Each level row in its ramp colour, the extremes in the label colour.
  EXPECT_EQ(t[4].colour, gfx1d_tablecolor(frame, 11, 11));
  EXPECT_EQ(t[t.size() - 4].colour, gfx1d_tablecolor(frame, 1, 11));
  EXPECT_EQ(t[2].colour, frame.labelcolor);
  EXPECT_EQ(t[t.size() - 2].colour, frame.labelcolor);
  vectord_free(v);
  strings_free(title);
  strings_free(sub);
}

TEST_F(Charts, LevelTableSecondColumnAndScale) {
  vectord v{};
  gfx1d_getlevels(0, 30000, 20, v, 0);
  ASSERT_GT(v.length, 22);  // more rows than one column holds
  gfx1d_level_table(view, frame, v, 0, 0, 0, 0, empty, empty);
  std::vector<shown_text> t = texts();
  double N = frame.namesize;
  // Rows from N - 5 = 25 down to 4 fill the first column: 22 rows.
  ASSERT_GT(t.size(), 2u * 22u);
  const shown_text& first_of_second = t[2 * 22];
  // The rows run from the highest level down. The first column uses up 22 of them, so the second
  // starts with the level 22 below the top.
  std::string tag(1, gfx1d_tag_char(v.length - 22));
  EXPECT_EQ(first_of_second.text, tag + " :");
  pointl p = device(N / 2 + 1, N - 5);
  EXPECT_NEAR(first_of_second.x, p.x, 2);
  EXPECT_NEAR(first_of_second.y, p.y, 2);
  // Values shown in thousands, with the scale row last.
  EXPECT_EQ(t.back().text, "Scale = E4");
  // The common factor of 10^4 is taken out of the numbers, so the top level 30000 is written as
  // 3.0.
  EXPECT_EQ(t[0].text, std::string(1, gfx1d_tag_char(v.length)) + " :");
  // Scaled values are written with digits + 3 places, trailing zeros removed.
  EXPECT_EQ(t[1].text, " 3.0");
  vectord_free(v);
}

TEST_F(Charts, BandTableRows) {
  vectord v{};
  gfx1d_getlevels(0, 1, 5, v, 0);  // 11 levels, 10 bands
  gfx1d_band_table(view, frame, v, 0, 0, 0, 0, empty, empty);
  std::vector<shown_text> t = texts();
  // The numbers label the boundaries between bands, so there is one more of them than there are
  // swatches.
  ASSERT_EQ(t.size(), 11u);
  double N = frame.namesize, w = N;
  for (int i = 0; i < 11; ++i) {
    const shown_text& s = t[static_cast<size_t>(i)];
    // Half a unit above the rows of the level table, where one band ends and the next begins: 25.5
    // for the top boundary and 15.5 for the last.
    pointl p = device(w / 2, N - 4.5 - i);
    EXPECT_NEAR(s.x, p.x, 2) << s.text;
    EXPECT_NEAR(s.y, p.y, 2) << s.text;
  }
  EXPECT_EQ(t[0].text, " 1.00");
  EXPECT_EQ(t.back().text, " 0.00");
  // Each band a swatch of two units in its ramp colour, top band first.
  std::vector<std::string> d = drawn(dev(view));
  // An entry of the drawn list starts with its colour, up to the colon; that part is kept to
  // compare the order of the swatches.
  std::vector<std::string> fills;
  for (const std::string& s : d)
    if (s.find("rectfill") != std::string::npos) fills.push_back(s.substr(0, s.find(':')));
  ASSERT_EQ(fills.size(), 10u);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(fills[static_cast<size_t>(i)], std::to_string(gfx1d_tablecolor(frame, 10 - i, 10)));
  vectord_free(v);
}

TEST_F(Charts, BandTableSecondColumnRepeatsTheBoundary) {
  vectord v{};
  for (int i = 0; i <= 30; ++i) vectord_one_more(v, i);
  gfx1d_band_table(view, frame, v, 0, 0, 0, 0, empty, empty);
  std::vector<shown_text> t = texts();
  double N = frame.namesize;
  // Boundaries from 25.5 down to 3.5 in the first column: levels 31 down to 9 (23 labels),
  // then level 9 again at the top of the second.
  ASSERT_EQ(t.size(), 31u + 1u);
  // Entry 22 is the foot of the first column, 30 - 22 = 8. The same boundary heads the second
  // column, so that its first band too has a number at both ends, and 31 levels give 32 texts.
  EXPECT_EQ(t[22].text, " 8.00");
  EXPECT_EQ(t[23].text, " 8.00");
  EXPECT_EQ(t[24].text, " 7.00");
  // The last column's numbers end half a unit short of the view's right edge.
  pointl p = device(N - 0.5, N - 4.5);
  EXPECT_NEAR(t[23].x, p.x, 2);
  EXPECT_NEAR(t[23].y, p.y, 2);
  vectord_free(v);
}

// ---- Curves ------------------------------------------------------------------------------

class Curves : public Charts {
 protected:
  void SetUp() override {
    Charts::SetUp();
    gfx1d_plotmap(view, frame, 0, 0, 1, 1, 0, 0, 1);
  }
  void TearDown() override {
    pointd_free(tags);
    pointd_free(pts);
    vectord_free(x);
    vectord_free(y);
    vectorb_free(flags);
    Charts::TearDown();
  }
  // Character distance squared, as the tag placement measures it.
  double d2(const pointd& a, const pointd& b) const {
    // Tags keep the plot's coordinates, so the distance is divided by the size of a character in
    // each direction. The tests ask for more than 2: one character across and one up gives exactly
    // 2 and is too close.
    double dx = (a.x - b.x) / frame.charwidth, dy = (a.y - b.y) / frame.charheight;
    return dx * dx + dy * dy;
  }
  void set_curve(int n, double phase) {
    x.length = y.length = 0;
    for (int i = 0; i < n; ++i) {
      // The parameter runs from 0 to 1. The lower bound of 1 on the divisor avoids dividing zero
      // by zero for a curve of one point, and y stays within 0.2 to 0.8, inside the window.
      double s = static_cast<double>(i) / std::max(n - 1, 1);
      vectord_one_more(x, s);
      vectord_one_more(y, 0.5 + 0.3 * std::sin(6 * s + phase));
    }
  }
  size_t text_count() { return texts().size(); }
  pointd_list tags{}, pts{};
  vectord x{}, y{};
  vectorb flags{};
};

TEST_F(Curves, TagsStayApartOverRandomCurves) {
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> len(4, 80);
  std::uniform_real_distribution<double> phase(0, 6.3);
  for (int c = 0; c < 60; ++c) {
    set_curve(len(gen), phase(gen));
    // All curves share one list of tags. It grows from call to call, and a new tag has to keep
    // clear of those already in it.
    gfx1d_draw_tagged(view, frame, x, y, tags, gfx1d_tag_char(c % 26 + 1));
  }
  // Makes sure the comparison of pairs below has something to compare; a placement that gave up on
  // nearly all curves would otherwise pass.
  ASSERT_GT(tags.count, 5);
  EXPECT_EQ(static_cast<size_t>(tags.count), text_count()) << "one text per placed tag";
  for (int32_t i = 1; i <= tags.count; ++i)
    for (int32_t j = i + 1; j <= tags.count; ++j)
      EXPECT_GT(d2(tags(i), tags(j)), 2.0) << i << " " << j;
}

TEST_F(Curves, ShortCurvesAreUntagged) {
  for (int n : {0, 1, 2, 3}) {
    set_curve(n, 0);
    gfx1d_draw_tagged(view, frame, x, y, tags, 'a');
  }
  EXPECT_EQ(tags.count, 0);
  EXPECT_EQ(text_count(), 0u);
  // A curve of three points is still drawn, as one polyline.
  std::vector<std::string> d = drawn(dev(view));
  // Two lines in all, from the curves of two and three points; none and one point draw nothing.
  EXPECT_EQ(std::count_if(d.begin(), d.end(),
                          [](auto& s) { return s.find("polyline") != std::string::npos; }),
            2);
  set_curve(4, 0);
  gfx1d_draw_tagged(view, frame, x, y, tags, 'b');
  EXPECT_EQ(tags.count, 1);
}

TEST_F(Curves, IdenticalCurvesGetSeparateTagsOrNone) {
  set_curve(40, 1);
  for (int k = 0; k < 3; ++k) gfx1d_draw_tagged(view, frame, x, y, tags, 'a');
  // Later copies may find no free place along the same path and go without a tag, so just the
  // first one is certain.
  ASSERT_GE(tags.count, 1);
  for (int32_t i = 1; i <= tags.count; ++i)
    for (int32_t j = i + 1; j <= tags.count; ++j) EXPECT_GT(d2(tags(i), tags(j)), 2.0);
}

TEST_F(Curves, PiecesSplitByFlags) {
  // Three pieces of 6 points: flag 0 ends a piece without its point, 3 with it.
  for (int i = 0; i < 19; ++i) {
    // The loop counts from 0 and the lists from 1: i = 5 is point 6 and i = 12 is point 13.
    pointd_one_more(pts, pointd{i / 18.0, 0.2 + 0.6 * (i % 7) / 6.0});
    uint8_t f = 1;
    if (i == 5) f = 3;   // ends the first piece, included
    if (i == 12) f = 0;  // ends the second piece, left out
    vectorb_one_more(flags, f);
  }
  gfx1d_draw_tagged(view, frame, pts, flags, tags, 'p');
  // Pieces 1..6, 7..12 and 14..19 (1-based): each long enough for a tag.
  EXPECT_EQ(tags.count, 3);
  // The point left out joins no piece: no line touches it.
  pointl gap = device(pts(13).x, pts(13).y);
  for (const shown_line& l : lines())
    EXPECT_FALSE((std::abs(l.x0 - gap.x) <= 1 && std::abs(l.y0 - gap.y) <= 1) ||
                 (std::abs(l.x1 - gap.x) <= 1 && std::abs(l.y1 - gap.y) <= 1));
  // With separate x and y only a flag of 0 ends a piece: two pieces.
  pointd_free(tags);
  for (int i = 1; i <= pts.count; ++i) vectord_one_more(x, pts(i).x), vectord_one_more(y, pts(i).y);
  gfx_clearview(view);
  // The flag 3 at point 6 no longer splits anything here, so the pieces are points 1 to 12 and 14
  // to 19. The tag list was emptied first, as the old tags would be counted and would take up
  // room.
  gfx1d_draw_tagged(view, frame, x, y, flags, tags, 'q');
  EXPECT_EQ(tags.count, 2);
}

TEST_F(Curves, MismatchedLengthsAreALengthError) {
  set_curve(10, 0);
  vectord_one_more(y, 1);
  EXPECT_EQ(fatal_message([&] { gfx1d_draw_tagged(view, frame, x, y, tags, 'a'); }),
            "LENGTH ERROR IN gfx1d_draw_tagged_0");
  vectorb_resize(flags, 3, 3);
  // Brings x and y back to equal lengths, so that the three flags against ten points are the one
  // mismatch left.
  y.length = x.length;
  EXPECT_EQ(fatal_message([&] { gfx1d_draw_tagged(view, frame, x, y, flags, tags, 'a'); }),
            "LENGTH ERROR IN gfx1d_draw_tagged_3");
}

TEST_F(Curves, DrawCurveNeedsTwoPoints) {
  for (int n : {0, 1}) {
    set_curve(n, 0);
    gfx1d_draw_curve(view, frame, x, y);
    // The list is refilled to n points, so both forms of the call are tried with none and with
    // one.
    pts.count = 0;
    if (n == 1) pointd_one_more(pts, pointd{0.5, 0.5});
    gfx1d_draw_curve(view, frame, pts);
  }
  EXPECT_TRUE(drawn(dev(view)).empty());
  set_curve(3, 0);
  gfx1d_draw_curve(view, frame, x, y);
  EXPECT_EQ(lines().size(), 2u);
}

TEST_F(Curves, SameSequenceSameTags) {
  auto run = [&] {
    // Both runs start from the same random state and an empty tag list. The positions are then
    // compared exactly, so anything else carried over from one call to the next would show.
    std::srand(1);
    pointd_free(tags);
    for (int c = 0; c < 12; ++c) {
      set_curve(30 + c, 0.4 * c);
      gfx1d_draw_tagged(view, frame, x, y, tags, 'a');
    }
    std::vector<std::pair<double, double>> out;
    for (int32_t i = 1; i <= tags.count; ++i) out.push_back({tags(i).x, tags(i).y});
    return out;
  };
  auto first = run(), second = run();
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, second);
}

TEST_F(Curves, TagsOnALogAxisAreSpacedInLogarithms) {
  gfx1d_plotmap(view, frame, 1, 1, 1000, 2, 4, 0, 1);
  ASSERT_EQ(frame.xlog, 1);
  for (int c = 0; c < 20; ++c) {
    x.length = y.length = 0;
    // The points are evenly spaced in the logarithm of x, so the straight line is covered evenly
    // on the drawn axis.
    for (int i = 0; i < 30; ++i)
      vectord_one_more(x, std::pow(1000.0, i / 29.0)), vectord_one_more(y, 1.5);
    gfx1d_draw_tagged(view, frame, x, y, tags, 'a');
  }
  ASSERT_GE(tags.count, 2);
  for (int32_t i = 1; i <= tags.count; ++i) {
    // The tags hold the logarithm of x, from 0 to about 6.9, not the data values from 1 to 1000.
    // Kept as plain values, most of them would break the upper bound.
    EXPECT_GE(tags(i).x, 0);
    EXPECT_LE(tags(i).x, std::log(1000.0) + 1e-12);
    for (int32_t j = i + 1; j <= tags.count; ++j) EXPECT_GT(d2(tags(i), tags(j)), 2.0);
  }
}

TEST_F(Curves, Arrows) {
  gfx1d_arrow(view, pointd{0.2, 0.2}, pointd{0.6, 0.2}, 0.25f);
  gfx1d_arrow(view, pointd{0.2, 0.5}, 0.4, 0, 0.25);
  std::vector<shown_line> l = lines();
  // Three lines for an arrow, the shaft and then two barbs, so the second arrow begins at entry 3.
  ASSERT_EQ(l.size(), 6u);
  // The first form's barbs point forward from the tip; the second form's back along the shaft.
  pointl tip1 = device(0.6, 0.2), fwd = device(0.6 + 0.943 * 0.1, 0.2 + 0.333 * 0.1);
  // A barb is a quarter of the shaft long, 0.25 * 0.4 = 0.1, with 0.943 of that along the shaft
  // and 0.333 across it. The first arrow's barb therefore ends near 0.694, 0.233.
  EXPECT_NEAR(l[1].x0, tip1.x, 1);
  EXPECT_NEAR(l[1].x1, fwd.x, 2);
  EXPECT_NEAR(l[1].y1, fwd.y, 2);
  pointl tip2 = device(0.6, 0.5), back = device(0.6 - 0.943 * 0.1, 0.5 + 0.333 * 0.1);
  EXPECT_NEAR(l[4].x0, tip2.x, 1);
  EXPECT_NEAR(l[4].x1, back.x, 2);
  EXPECT_NEAR(l[4].y1, back.y, 2);
  // The second barb mirrors the first across the shaft, so its end lies below the tip by as much
  // as the other lies above it.
  pointl other = device(0.6 - 0.943 * 0.1, 0.5 - 0.333 * 0.1);
  EXPECT_NEAR(l[5].y1, other.y, 2);
}

TEST_F(Curves, ManyCurvesChart) {
  vector2d curves{};
  vector2d_resize(curves, 3, 3);
  set_curve(25, 0);
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= y.length; ++i) vectord_one_more(curves(j), y(i) + j);
  gfx1d_plot_many(view, frame, x, curves, 0, 1, empty, empty);
  // The y range is that of all curves.
  EXPECT_NEAR(frame.ycenter, (0.5 - 0.3 + 1 + 0.5 + 0.3 + 3) / 2, 0.01);
  std::vector<std::string> t = strings_of(texts());
  // The tags follow the order of the curves. They are searched for by text because the labels of
  // the axes are in the same list.
  for (const char* tag : {"a", "b", "c"})
    EXPECT_NE(std::find(t.begin(), t.end(), tag), t.end()) << tag;
  vector2d_free(curves, 1);
}

}  // namespace
