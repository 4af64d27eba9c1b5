// Histories and summaries: the integral over non-uniform and repeated times against closed
// forms, the recording of values with and without AT points (a point outside the mesh
// records 0 and is logged once), the thinning at the limit with group means, the printed
// layout of a history, the summary lines on the view and in the print file, and the status
// text of a steady and a time-dependent problem.
#include <gmock/gmock.h>
#include <algorithm>

#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "assembly/assembly_fixture.h"
#include "field_fixture.h"
#include "graphics/gfx.h"
#include "graphics/gfxfont.h"
#include "graphics/gfxframe.h"
#include "graphics/gfxscren.h"
#include "graphics/gfxview.h"
#include "graphics/windat.h"
#include "mesh/mesh_fixture.h"
#include "platform/recdev.h"
#include "plots/doplot.h"
#include "plots/history.h"
#include "plots/plot.h"
#include "solve/solvdat.h"
#include "test_support.h"

namespace {

using namespace tb;

// ---- simpsint --------------------------------------------------------------------------

TEST(Simpsint, ParabolasTrapezoidsAndRepeatedTimes) {
  // Each row integrates t^2. Three points are fitted by a parabola even at unequal steps, so 0, 1,
  // 3 gives exactly 9, while two points give the trapezoid's 10 and not 26/3. In 0, 1, 1, 2, 3 the
  // repeated time breaks the pairing: 0 to 1 is a trapezoid worth 0.5, and 1, 2, 3 a parabola
  // worth 26/3.
  struct row {
    const char* what;
    std::vector<double> t;
    double want;
  } rows[] = {
      {"t^2 at 0, 1, 3", {0, 1, 3}, 9.0},
      {"two points: the trapezoid", {1, 3}, (1 + 9) / 2.0 * 2},
      {"an odd count of intervals ends with a trapezoid", {0, 1, 2, 3}, 8.0 / 3 + (4 + 9) / 2.0},
      {"a repeated time adds nothing", {0, 1, 1, 2, 3}, 0.5 + 26.0 / 3},
      {"a repeated time at the start", {0, 0, 1, 3}, 9.0},
      {"one point", {2}, 0.0},
  };
  for (const row& r : rows) {
    vectord t{}, v{};
    for (double x : r.t) {
      vectord_one_more(t, x);
      vectord_one_more(v, x * x);
    }
    const double got = simpsint(t, v);
    // A repeated time has a step of zero, and a division by it would show up here as an infinity
    // or a NaN.
    EXPECT_TRUE(std::isfinite(got)) << r.what;
    EXPECT_NEAR(got, r.want, 1e-12) << r.what;
    vectord_free(t);
    vectord_free(v);
  }
}

TEST(Simpsint, QuadraticsAtRandomTimesIntegrateExactly) {
  // A fixed seed, so every run sees the same times and coefficients. The smallest step of 0.01
  // keeps repeated times out.
  std::mt19937 gen(47);
  std::uniform_real_distribution<double> step(0.01, 1.0), coef(-3, 3);
  for (int trial = 0; trial < 200; ++trial) {
    const double a = coef(gen), b = coef(gen), c = coef(gen);
    auto f = [&](double x) { return a * x * x + b * x + c; };
    auto F = [&](double x) { return a * x * x * x / 3 + b * x * x / 2 + c * x; };
    vectord t{}, v{};
    // Gives 3, 5, 7, 9, 11 or 13 points. An odd number of points lets all intervals pair up into
    // parabolas, which are exact for a quadratic; a single trapezoid at the end would spoil the
    // tolerance.
    const int n = 3 + 2 * (trial % 6);  // an even number of intervals
    double x = coef(gen);
    for (int i = 0; i < n; ++i) {
      vectord_one_more(t, x);
      vectord_one_more(v, f(x));
      x += step(gen);
    }
    EXPECT_NEAR(simpsint(t, v), F(t(n)) - F(t(1)), 1e-9 * (1 + std::fabs(F(t(n)))));
    vectord_free(t);
    vectord_free(v);
  }
}

TEST(Simpsint, AlongPointsOnlyOverFlaggedIntervals) {
  // Points along (3, 4, 0)/5 at arc lengths 0, 1, 3, 4; v = s^2.
  point3d_list pts{};
  vectord v{};
  vectorb mask{};
  for (double s : {0.0, 1.0, 3.0, 4.0}) {
    point3d_one_more(pts, point3d{0.6 * s, 0.8 * s, 0});
    vectord_one_more(v, s * s);
    vectorb_one_more(mask, 1);
  }
  // The first three points make a parabola worth 9, and the interval from 3 to 4 is left over as a
  // trapezoid worth 12.5. An interval counts only if both its end points are flagged.
  EXPECT_NEAR(simpsint(pts, v, mask), 9.0 + (9 + 16) / 2.0, 1e-12);
  mask(2) = 0;  // intervals 1-2 and 2-3 drop out, 3-4 is a trapezoid
  EXPECT_NEAR(simpsint(pts, v, mask), (9 + 16) / 2.0, 1e-12);
  point3d_free(pts);
  vectord_free(v);
  vectorb_free(mask);
}

// ---- Recording -------------------------------------------------------------------------

double field(double x, double y) { return 1 + 2 * x + 3 * y; }

// Fixture for recorded histories: the two-triangle rectangle with node values 1, 5, 8 and 4 as
// variable 1, a problem named heat.pde in a scratch directory, and a temporary file as the log.
// Tests add plots with history(), record points with doplot_history_point and look at the stored
// lists or the printed file.
class Histories : public AssemblyTest {
 protected:
  void SetUp() override {
    solvdat_register_part();
    AssemblyTest::SetUp();
    gfxfont2_register();
    strings path{};
    strings_copyto(path, (dir_.path() + "/heat.pde").c_str());
    pdedat_setpdename(problem_, path);
    strings_free(path);
    field_rectangle(problem_, field);
    mfix::link_nabors(mesh());
    // The domain's bounds are set by hand to the rectangle that the mesh covers.
    dom().bound.xmax = 2;
    dom().bound.ymax = 1;
    log_ = std::tmpfile();
    problem_->log = log_;
  }
  void TearDown() override {
    // The problem must not keep a pointer to the closed stream while the rest is taken down.
    problem_->log = nullptr;
    std::fclose(log_);
    plotdat_free(problem_->plt);
    AssemblyTest::TearDown();
  }
  // A history plot of the expressions (one tree each, region 1) at the points.
  plot& history(std::initializer_list<trees*> exprs, std::initializer_list<point3d> at = {},
                std::initializer_list<const char*> texts = {}) {
    // expression_plot enters the plot in the plot list only. The entry in the list of histories is
    // added here, and so are the AT points.
    plot& p = expression_plot(problem_, plot_history, exprs, texts);
    strings_copyto(p.title, "HISTORY(u)");
    for (const point3d& a : at) point3d_one_more(p.history_points, a);
    vectorn_one_more(problem_->plt->histories, p.index);
    return p;
  }
  // The values are stored by expression, then by AT point, then by time, all counted from 1. A
  // history without AT points has a single list per expression, k = 1.
  const vectord& values(int32_t plot_index, int32_t e, int32_t k) {
    return problem_->plt->plots(plot_index).data3(e)(k);
  }
  std::string log_text() {
    // The stream has just been written to, and C requires a flush or a change of position before
    // it is read. Lines longer than the buffer arrive in pieces and are joined by the appending.
    std::fflush(log_);
    std::rewind(log_);
    std::string s;
    char buf[512];
    while (std::fgets(buf, sizeof buf, log_) != nullptr) s += buf;
    return s;
  }
  // The printed file of the plot without its header block.
  std::string printed(const char* name) {
    const std::string text = read_file(dir_.path() + "/" + name);
    // The first closing brace at a line end is the end of the header. Integral lines also end in a
    // brace, so the search must not run from the back.
    const size_t close = text.find("}\n");
    return close == std::string::npos ? text : text.substr(close + 2);
  }
  scratch_dir dir_{"history"};
  FILE* log_ = nullptr;
};

TEST_F(Histories, AtPointsInsideAndOutsideTheMesh) {
  // Point 2 lies outside and is evaluated four times, for two expressions at two times, yet it may
  // be logged only once. It still gets an entry of 0 each time, so its list stays as long as the
  // list of times. The values inside are 3.5 at point 1 and 4.75 at point 3, doubled for the
  // second expression.
  history({var(1), mul(num(2), var(1))}, {{0.5, 0.5, 0}, {5, 5, 0}, {1.5, 0.25, 0}});
  for (double t : {0.0, 0.5}) doplot_history_point(problem_, problem_->solution, t);
  const vectord& abscissa = problem_->plt->abscissa;
  ASSERT_EQ(abscissa.length, 2);
  EXPECT_EQ(abscissa(2), 0.5);
  for (int32_t e = 1; e <= 2; ++e) {
    ASSERT_EQ(values(1, e, 1).length, 2);
    EXPECT_NEAR(values(1, e, 1)(2), e * field(0.5, 0.5), 1e-12);
    EXPECT_EQ(values(1, e, 2)(1), 0) << "outside the mesh";
    EXPECT_EQ(values(1, e, 2)(2), 0);
    EXPECT_NEAR(values(1, e, 3)(1), e * field(1.5, 0.25), 1e-12);
  }
  const std::string log = log_text();
  EXPECT_THAT(log, testing::HasSubstr("AT point 2 (5, 5, 0) lies outside the mesh"));
  // The second search starts one character after the first hit, so it finds only a further
  // warning.
  EXPECT_EQ(log.find("AT point 2", log.find("AT point 2") + 1), std::string::npos)
      << "warned once, whatever the expressions and points recorded:\n"
      << log;
  EXPECT_EQ(log.find("AT point 1"), std::string::npos);
}

// With no point to go to, the expression is evaluated for the problem at the time passed in: 2t is
// 0.5 at t = 0.25 and 2 at t = 1.
TEST_F(Histories, WithoutAtPointsTheValueIsTakenInTheProblem) {
  history({mul(num(2), T())});
  for (double t : {0.25, 1.0}) doplot_history_point(problem_, problem_->solution, t);
  EXPECT_EQ(values(1, 1, 1).length, 2);
  EXPECT_EQ(values(1, 1, 1)(1), 0.5);
  EXPECT_EQ(values(1, 1, 1)(2), 2.0);
}

TEST_F(Histories, TheDriverRegistersTheHistoryKindsAndRecordsAPoint) {
  doplot_register();
  EXPECT_NE(doplot_kinds[plot_history], nullptr);
  EXPECT_NE(doplot_kinds[plot_summary], nullptr);
  history({T()});
  doplot_history_point(problem_, problem_->solution, 3.0);
  EXPECT_EQ(values(1, 1, 1)(1), 3.0);
  // The table of kinds is global, so the two entries are taken out again for the tests that
  // follow.
  doplot_kinds[plot_history] = doplot_kinds[plot_summary] = nullptr;
}

TEST_F(Histories, TheLimitStandsAndThePointAfterItThinsByGroupMeans) {
  // One history without and one with an AT point, because thinning has to shorten the lists of
  // both together with the times they share. Both expressions are linear in time, so the mean of a
  // group of values equals the expression at the mean time: points 1 and 2 become t = 1.5 with the
  // values 3 and 2.5.
  history({mul(num(2), T())});
  history({add(T(), num(1))}, {{0.5, 0.5, 0}});
  for (int32_t i = 1; i <= history_limit; ++i)
    doplot_history_point(problem_, problem_->solution, i);
  EXPECT_EQ(problem_->plt->abscissa.length, history_limit) << "at the limit nothing is thinned";
  doplot_history_point(problem_, problem_->solution, history_limit + 1);
  const vectord& t = problem_->plt->abscissa;
  // Equal steps of 1 give dt = 12288 / 8191 = 1.5: pairs of points become one.
  EXPECT_LE(t.length, history_target);
  // There are history_limit + 1 points, an odd number. Half of history_limit + 2 counts the pairs
  // and the single point left at the end.
  EXPECT_EQ(t.length, (history_limit + 2) / 2);
  EXPECT_EQ(t(1), 1.5);
  EXPECT_EQ(t(t.length), history_limit + 1.0) << "the odd last point stands alone";
  for (int32_t g = 1; g <= t.length; ++g) {
    ASSERT_EQ(values(1, 1, 1)(g), 2 * t(g)) << g;
    ASSERT_EQ(values(2, 1, 1)(g), t(g) + 1) << g;
  }
  EXPECT_EQ(values(1, 1, 1).length, t.length);
  EXPECT_EQ(values(2, 1, 1).length, t.length);
}

// All times are the same, so their span is zero and gives no step to group by. The points are
// paired by their count instead, and the mean time remains 7.
TEST_F(Histories, EqualTimesAreThinnedByCount) {
  history({var(1)}, {{0.5, 0.5, 0}});
  plotdat& d = *problem_->plt;
  for (int32_t i = 1; i <= history_limit + 1; ++i) {
    problem_->solution(1)(1) = i;  // the value at the point moves, the time does not
    doplot_history_point(problem_, problem_->solution, 7.0);
  }
  EXPECT_EQ(d.abscissa.length, (history_limit + 2) / 2);
  EXPECT_EQ(d.abscissa(1), 7.0);
  // At (0.5, 0.5) node 1 weighs 1/2 and nodes 3 and 4 a quarter each: the value recorded at
  // point i is i / 2 + 3, and group g holds points 2g - 1 and 2g.
  const vectord& v = values(1, 1, 1);
  ASSERT_EQ(v.length, d.abscissa.length);
  // The mean index of a group is 2g - 0.5, so group 1 holds 0.75 + 3 = 3.75. The last group is
  // left out of the loop because it consists of one point.
  for (int32_t g = 1; g < v.length; ++g) ASSERT_NEAR(v(g), (2 * g - 0.5) / 2 + 3, 1e-9) << g;
  EXPECT_NEAR(v(v.length), (history_limit + 1) / 2.0 + 3, 1e-9) << "the last point alone";
  // One more point does not thin again: the count stays below the limit.
  doplot_history_point(problem_, problem_->solution, 7.0);
  EXPECT_EQ(d.abscissa.length, (history_limit + 2) / 2 + 1);
}

// One call removes the last time and the last value at every AT point, so that the lists stay
// equally long. The third call finds them empty and must leave them so.
TEST_F(Histories, DeletingTheLastPointShortensEveryList) {
  history({T()}, {{0.5, 0.5, 0}, {1, 0.5, 0}});
  doplot_history_point(problem_, problem_->solution, 1);
  doplot_history_point(problem_, problem_->solution, 2);
  doplot_delete_history(problem_);
  EXPECT_EQ(problem_->plt->abscissa.length, 1);
  EXPECT_EQ(values(1, 1, 1).length, 1);
  EXPECT_EQ(values(1, 1, 2).length, 1);
  doplot_delete_history(problem_);
  doplot_delete_history(problem_);  // nothing left: nothing happens
  EXPECT_EQ(problem_->plt->abscissa.length, 0);
  EXPECT_EQ(values(1, 1, 1).length, 0);
}

// The column layout expected of a printed value: 12 significant digits, right-aligned in 15
// columns.
std::string w15(double v) {
  char s[32];
  std::snprintf(s, sizeof s, "%15.12g", v);
  return s;
}

TEST_F(Histories, ThePrintedLayoutOfTimesValuesAndIntegrals) {
  // In two dimensions the AT text shows only two coordinates, although the points are stored with
  // three. The name of axis 3 becomes the label of the times.
  problem_->dim = 2;
  strings_copyto(problem_->axisname[3], "Time");
  plot& p = history({mul(T(), T()), var(1)}, {{0.5, 0.5, 0}, {1.5, 0.25, 0}}, {"t^2", "u"});
  p.flags |= plot_flag_print | plot_flag_integrate;
  // Seven points make six intervals, so the integral consists of parabolas alone and t^2 comes out
  // as exactly 72.
  for (int i = 0; i < 7; ++i) doplot_history_point(problem_, problem_->solution, i);
  time_plot(problem_, 1, p.range, 0, 0);
  std::string want = "\n Time  7\n";
  // Five values fill a line, so a line ends after the fifth value and after the last.
  for (int i = 0; i < 7; ++i) want += w15(i) + (i == 4 || i == 6 ? "\n" : "");
  // t^2 over 0..6 by parabolas: exactly 72.
  for (const char* at : {"0.5,0.5", "1.5,0.25"}) {
    want += std::string("\n DATA { Time : t^2 AT (") + at + ") }\n{ Integral=7.2000000000e+01 }\n";
    for (int i = 0; i < 7; ++i) want += w15(i * i) + (i == 4 || i == 6 ? "\n" : "");
  }
  // u does not change in time, so its integral over 0 to 6 is six times its value: 21 at the first
  // point and 28.5 at the second.
  for (double u : {field(0.5, 0.5), field(1.5, 0.25)}) {
    char line[64];
    std::snprintf(line, sizeof line, "{ Integral=%14.10e }\n", 6 * u);
    want += std::string("\n DATA { Time : u AT (") +
            (u == field(0.5, 0.5) ? "0.5,0.5" : "1.5,0.25") + ") }\n" + line;
    for (int i = 0; i < 7; ++i) want += w15(u) + (i == 4 || i == 6 ? "\n" : "");
  }
  EXPECT_EQ(printed("heat.p01"), want);
  ASSERT_EQ(p.integrals.length, 1);
  EXPECT_DOUBLE_EQ(p.integrals(1)(1), 72.0);
  // The range covers all curves of the plot together. The smallest value is t^2 at 0 and the
  // largest is 36 at t = 6; u with 3.5 and 4.75 lies between.
  EXPECT_EQ(p.range[1], 0);
  EXPECT_EQ(p.range[3], 36);

  // Without AT points the header names the expression alone.
  plotdat_free(problem_->plt);
  // A new plot record starts with no recorded times, and its first plot has index 1 again, so it
  // prints to heat.p01 as before.
  problem_->plt = plotdat_new();
  plot& q = history({T()}, {}, {"t"});
  q.flags |= plot_flag_print;
  for (int i = 0; i < 2; ++i) doplot_history_point(problem_, problem_->solution, i);
  time_plot(problem_, 1, q.range, 0, 0);
  EXPECT_EQ(printed("heat.p01"),
            "\n Time  2\n" + w15(0) + w15(1) + "\n\n DATA { Time : t }\n" + w15(0) + w15(1) + "\n");
}

TEST_F(Histories, FormattedLinesHoldTheTimeAndTheValuesAtEveryPoint) {
  plot& p = history({T()}, {{0.5, 0.5, 0}, {1.5, 0.25, 0}}, {"t"});
  p.flags |= plot_flag_print | plot_flag_format;
  // With a FORMAT the blocks of times and values give way to one line per recorded time. The
  // single expression is taken at two points, so #1 and #2 are its values at the first and at the
  // second.
  strings_copyto(p.format, "#T#B#1#,#2");
  for (double t : {0.5, 1.5}) doplot_history_point(problem_, problem_->solution, t);
  time_plot(problem_, 1, p.range, 0, 0);
  EXPECT_EQ(printed("heat.p01"), "0.5\t0.5,0.5\n1.5\t1.5,1.5\n");
}

// ---- Pictures, summaries and the status text -------------------------------------------

class Pictures : public Histories {
 protected:
  void SetUp() override {
    Histories::SetUp();
    // The recording devices have to be in place before a window is made, since the window's device
    // comes from these makers. They keep each drawing call as a line of text. TearDown closes the
    // windows before it removes the makers.
    gfxdev_set_makers(recdev_window, recdev_export);
    klass_ = gfx_newwindowclass(paint_only, "plot");
  }
  void TearDown() override {
    gfx_closegraph();
    gfxdev_set_makers(nullptr, nullptr);
    Histories::TearDown();
  }
  // Only paint events reach the default handler; everything else is answered with 0, so no other
  // event draws into the log.
  static int32_t paint_only(uint16_t view, uint32_t event, uint32_t a1, uint32_t a2) {
    return event == msg_paint ? gfx_defaultwinfunc(view, event, a1, a2) : 0;
  }
  // A plot window; its plot view and label view follow it.
  uint16_t window(plot& p) {
    p.window = gfxframe_window(klass_, "plot");
    p.plot_view = static_cast<uint16_t>(p.window + 1);
    p.label_view = static_cast<uint16_t>(p.window + 2);
    return p.window;
  }
  static const recdev& device(uint16_t window) {
    return *static_cast<recdev*>(gfx_record_of(window)->dc);
  }
  // The polylines drawn in each colour.
  static std::map<int, int> polylines_by_colour(const recdev& dev) {
    std::map<int, int> out;
    // The log names a colour once and then the lines drawn in it, so the last colour seen applies
    // to every polyline until the next one.
    int current = 0;
    for (const std::string& s : dev.log) {
      if (s.rfind("color ", 0) == 0) current = std::stoi(s.substr(6));
      if (s.rfind("polyline ", 0) == 0) ++out[current];
    }
    return out;
  }
  uint16_t klass_ = 0;
};

TEST_F(Pictures, OnePointDrawsAndPrintsNothing) {
  plot& p = history({T()});
  p.flags |= plot_flag_print;
  const uint16_t w = window(p);
  // Making the window may already have left entries in the log, so the test compares with the size
  // after that. A single time spans no interval, so there is no curve to draw and no file to
  // write.
  const size_t before = device(w).log.size();
  doplot_history_point(problem_, problem_->solution, 1);
  time_plot(problem_, 1, p.range, p.plot_view, p.label_view);
  EXPECT_EQ(device(w).log.size(), before) << "nothing drawn";
  EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/heat.p01"));
}

TEST_F(Pictures, EveryCurveOfEveryPointIsDrawnInItsColour) {
  plot& p = history({T(), var(1)}, {{0.5, 0.5, 0}, {1.5, 0.25, 0}}, {"t", "u"});
  const uint16_t w = window(p);
  for (int i = 0; i < 6; ++i) doplot_history_point(problem_, problem_->solution, 0.2 * i);
  const gfx1d& frame = problem_->win->axes[4];
  std::set<int> colours;
  for (int32_t k = 1; k <= 4; ++k) colours.insert(gfx1d_tablecolor(frame, k, 4));
  // The colours have to differ, otherwise the lines of one curve could pass for another's. This
  // matters for t, whose curves at the two points lie on top of each other.
  ASSERT_EQ(colours.size(), 4u) << "four curves, four colours";
  time_plot(problem_, 1, p.range, p.plot_view, p.label_view);
  const std::map<int, int> drawn = polylines_by_colour(device(w));
  for (int colour : colours) {
    auto it = drawn.find(colour);
    EXPECT_TRUE(it != drawn.end() && it->second > 0) << "no curve in colour " << colour;
  }
  EXPECT_EQ(p.range[1], 0);
  // The times end at 1, so the largest value is u at the second point, 4.75, and the smallest is t
  // at the start.
  EXPECT_NEAR(p.range[3], field(1.5, 0.25), 1e-9);
}

// The legend names every curve: its tag as on the curve, the expression and the point it is
// taken at, in the curve's colour, one line each from N - 4 down; the stroke text of each
// line is the text drawn alone in a legend view of the same shape.
TEST_F(Pictures, TheLegendNamesEachCurveByItsTagExpressionAndPoint) {
  plot& p = history({T(), var(1)}, {{0.5, 0.5, 0}, {1.5, 0.25, 0}}, {"t", "u"});
  const uint16_t w = window(p);
  for (int i = 0; i < 6; ++i) doplot_history_point(problem_, problem_->solution, 0.2 * i);
  time_plot(problem_, 1, p.range, p.plot_view, p.label_view);
  const gfx1d& frame = problem_->win->axes[4];
  const double N = frame.namesize;
  // The polylines of a device, each as its text, with the colour it is drawn in.
  auto strokes = [](const recdev& dev) {
    std::vector<std::pair<int, std::string>> out;
    int current = 0;
    for (const std::string& s : dev.log) {
      if (s.rfind("color ", 0) == 0) current = std::stoi(s.substr(6));
      if (s.rfind("polyline ", 0) == 0) out.push_back({current, s});
    }
    return out;
  };
  // Copied out before the scratch windows are made, so that only the strokes of the history's own
  // window are in it.
  const auto drawn = strokes(device(w));
  const char* lines[4] = {"a: t at (0.5,0.5)", "b: t at (1.5,0.25)", "c: u at (0.5,0.5)",
                          "d: u at (1.5,0.25)"};
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE(lines[k - 1]);
    plot scratch{};
    // A separate window in which the one legend line is drawn with the same scale, text size and
    // position. Its strokes serve as the pattern to look for; their colour is ignored, as it is
    // not set here.
    const uint16_t alone = window(scratch);
    const uint16_t view = scratch.label_view;
    gfx_scaleview(view, 0, 0, 20, N);
    gfx_textcenter(view, 0, 0);
    gfx_textsize(view, static_cast<float>(N / 1.2), frame.nameaspect);
    gfx_drawtext(view, pointd{1, N - 4 - (k - 1)}, lines[k - 1]);
    std::vector<std::string> want;
    for (const auto& [colour, s] : strokes(device(alone))) want.push_back(s);
    ASSERT_FALSE(want.empty());
    const int colour = gfx1d_tablecolor(frame, k, 4);
    std::vector<std::string> got;
    for (const auto& [c, s] : drawn)
      if (c == colour) got.push_back(s);
    // The curve itself is drawn in the same colour as its legend line, so the wanted strokes are
    // searched for as an unbroken run among all strokes of that colour.
    EXPECT_NE(std::search(got.begin(), got.end(), want.begin(), want.end()), got.end())
        << "the line is not drawn in colour " << colour;
    gfx_killview(alone);
  }
}

TEST_F(Pictures, ReportLinesOnTheViewAndInThePrintFile) {
  plotdat& d = *problem_->plt;
  const uint16_t i = plot_one_more(d.plots);
  plot& p = d.plots(i);
  p.index = i;
  p.kind = plot_summary;
  p.list_position = 1;
  p.flags = plot_flag_print;
  strings_copyto(p.title, "Totals");
  strings label{};
  for (const char* text : {"third", "a note"}) {
    strings_copyto(label, text);
    strings_one_more(p.report_labels, label);
  }
  strings_free(label);
  // Reports pair with the labels by position. The first has a value, 1/3, and is printed as label,
  // equals sign and number; the second has no tree and shows its label alone.
  trees_one_more(p.compiled_reports, divide(num(1), num(3)));
  trees_one_more(p.compiled_reports, nullptr);
  const uint16_t window = gfxframe_window(klass_, "plot");
  const uint16_t view = static_cast<uint16_t>(window + 1);
  summary_plot(problem_, i, view);
  // Values as the foundation formats them at 8 digits in a field of their own.
  EXPECT_EQ(printed("heat.p01"), " Totals\n third=  0.333333\n a note\n");
  std::vector<std::string> texts;
  for (const std::string& s : static_cast<recdev*>(gfx_record_of(window)->dc)->log)
    if (s.rfind("text ", 0) == 0) texts.push_back(s.substr(5));
  EXPECT_THAT(texts, testing::ElementsAre("Totals", "third=  0.333333", "a note"));
}

TEST_F(Histories, TheStatusTextOfASteadyAndATimeDependentProblem) {
  strings_copyto(problem_->name, "heat");
  problem_->order = 2;
  problem_->solv->gridnum = 3;
  problem_->solv->rmserr = 0.00125;
  strings s{};
  status_string(s, problem_);
  // The error 0.00125 appears rounded as 0.0013. Node and cell counts are those of the rectangle's
  // mesh, 4 and 2.
  EXPECT_STREQ(strings_text(s), "heat: Grid#3 p2 Nodes=4 Cells=2 RMS Err= 0.0013");
  // A time-dependent problem shows cycle, time and step where a steady one shows the grid number.
  // The number 3 is still set at this point but no longer appears, and the second call replaces
  // the whole text in s.
  problem_->timedep = 1;
  problem_->solv->cycle = 12;
  problem_->time = 0.5;
  problem_->solv->dt = 0.025;
  status_string(s, problem_);
  EXPECT_STREQ(strings_text(s),
               "heat: Cycle=12 Time= 0.5 dt= 0.025 p2 Nodes=4 Cells=2 RMS Err= 0.0013");
  strings_free(s);
}

}  // namespace
