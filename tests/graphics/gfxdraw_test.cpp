// Drawing primitives on the recording device: clamping, clipping and the pen, traced
// arcs, colour limits and the visibility of polygons.
#include <gmock/gmock.h>

#include <cmath>
#include <sstream>

#include "graphics/gfx_fixture.h"
#include "runtime/debug.h"
#include "test_support.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

using Primitives = GfxTest;

static std::vector<int> numbers(const std::string& line) {
  std::istringstream in(line.substr(line.find(' ') + 1));
  std::vector<int> v;
  for (int x; in >> x;) v.push_back(x);
  return v;
}

TEST_F(Primitives, ALineEndIsClampedToTheUserWindowBeforeClipping) {
  uint16_t w = window(400, 400);  // logical 16384 by 16384
  gfx_scaleview(w, 0, 0, 5, 5);
  size_t from = dev(w).log.size();
  gfx_drawline(w, 0, 0, 10, 0);
  EXPECT_THAT(drawn(dev(w), from), ElementsAre("0: line 0 0 16384 0"));
  auto list = records(w);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->op, gfx_op_moveto);
  EXPECT_EQ(list[1]->op, gfx_op_lineto);
  // The clipped device line would look the same without the clamp, so the record is what proves
  // it: x = 10 in a window from 0 to 5 is 2.0 relative, yet 1.0 is stored.
  EXPECT_EQ(list[1]->w.x, 1.0f);
  EXPECT_EQ(list[1]->w.y, 0.0f);
}

TEST_F(Primitives, ThePenKeepsTheUnclippedEndOfALine) {
  std::string path = ::testing::TempDir() + "gfx_clipout.dbg";
  ASSERT_TRUE(debug_debug_on(path.c_str()));
  uint16_t w = window(400, 400);
  gfx_scaleview(w, 0, 0, 5, 5);
  gfx_setclip(w, 0, 0, 2.5, 5);
  gfx_moveto(w, 0, 1);
  gfx_drawto(w, 5, 1);  // cut at x = 2.5; the pen goes on to (5, 1)
  // LASTREL is relative to the view, so x = 5 reads 1.0; a pen left at the cut would read 0.5.
  EXPECT_EQ(rec(w).LASTREL.x, 1.0f);
  size_t from = dev(w).log.size();
  gfx_drawto(w, 0, 4);  // from (5, 1): enters the clip at (2.5, 2.5)
  auto lines = drawn(dev(w), from);
  ASSERT_EQ(lines.size(), 1u);
  // The prefix "0: " has to go first, because numbers() skips only to the first space and would
  // then stop at the word "line".
  std::vector<int> v = numbers(lines[0].substr(3));
  ASSERT_EQ(v.size(), 4u);
  EXPECT_NEAR(v[0], 8192, 1);
  EXPECT_NEAR(v[1], 8192, 1) << "a pen at the clipped end would start at y 3276";
  EXPECT_EQ(v[2], 0);
  EXPECT_NEAR(v[3], 13107, 1);
  gfx_moveto(w, 4, 4);
  gfx_drawto(w, 5, 5);  // wholly right of the clip
  // The start index is unchanged, so the count still includes the previous line; 1 means this one
  // added nothing.
  EXPECT_EQ(drawn(dev(w), from).size(), 1u);
  debug_debug_off();
  EXPECT_THAT(read_file(path), HasSubstr("Clipout\n"));
  std::remove(path.c_str());
}

TEST_F(Primitives, ATracedCircleStaysWithinTheStepErrorOfTheCircle) {
  uint16_t w = window(400, 400);
  gfx_scaleview(w, -2, -2, 2, 2);
  const double two_pi = 6.283185307179586;
  // 2 pi / 0.05 is 125.66, and the whole part gives 125 chords, each slightly longer than asked:
  // 0.05027.
  gfx_tracearc(w, pointd{1, 0}, 1, 1, 0, two_pi, 0.05);
  auto list = records(w);
  ASSERT_EQ(list.size(), 250u) << "125 chords of a move and a line each";
  const double delta = two_pi / 125;
  int i = 0;
  for (gfx_record* r : list) {
    if (r->op != gfx_op_lineto) continue;
    ++i;
    // Undoes the scaling of a window 4 units wide that starts at -2: relative 0.75 is 0.75 / 0.25
    // - 2 = 1.
    double x = r->w.x / 0.25 - 2, y = r->w.y / 0.25 - 2;
    // Each chord is the midpoint tangent of length delta, longer than the true chord by a
    // factor of about 1 + delta^2 / 24, so the radius grows by that factor per chord.
    double bound = i * delta * delta / 24 * 1.05 + 1e-5;
    EXPECT_NEAR(std::hypot(x, y), 1.0, bound) << "chord " << i;
    double angle = std::atan2(y, x);
    double expected = std::remainder(i * delta, two_pi);
    // The difference is folded again because both angles jump at pi: values just either side of it
    // would otherwise differ by nearly 2 pi.
    EXPECT_NEAR(std::remainder(angle - expected, two_pi), 0.0, 3e-3) << "chord " << i;
  }
  EXPECT_EQ(i, 125);
}

TEST_F(Primitives, LimitcolorBringsAColourIntoOneToCountCyclically) {
  struct row {
    uint8_t c, n, out;
  };
  // The result is (c - 1) mod n + 1, as in 45 with 33: 44 mod 33 + 1 = 12. Zero wraps back to n,
  // which an 8-bit c - 1 of 255 would miss by giving 25.
  for (row r : {row{45, 33, 12}, row{0, 33, 33}, row{33, 33, 33}, row{34, 33, 1}, row{1, 1, 1},
                row{200, 7, 4}, row{255, 43, 40}})
    EXPECT_EQ(gfx_limitcolor(r.c, r.n), r.out) << int(r.c) << " in " << int(r.n);
}

TEST_F(Primitives, APolygonEnclosingTheClipOrSeenByItsClosingEdgeIsDrawn) {
  uint16_t w = window(400, 400);
  gfx_scaleview(w, 0, 0, 5, 5);
  pointd_list around{}, closing{}, outside{}, single{};
  // No corner lies in the window and no edge crosses it, so testing edges alone would drop this
  // polygon.
  for (pointd p : {pointd{-1, -1}, pointd{6, -1}, pointd{6, 6}, pointd{-1, 6}})
    pointd_one_more(around, p);
  // Only the edge from the last point back to the first crosses the window.
  for (pointd p : {pointd{2, -1}, pointd{7, -1}, pointd{7, 2}}) pointd_one_more(closing, p);
  for (pointd p : {pointd{6, 6}, pointd{8, 6}, pointd{8, 8}}) pointd_one_more(outside, p);
  pointd_one_more(single, pointd{1, 1});
  gfx_polyfill(w, around);
  // The closing edge from (7, 2) to (2, -1) passes through the window from about (3.67, 0) to (5,
  // 0.8).
  gfx_polyfill(w, closing);
  gfx_polyline(w, closing);  // an open polyline has no closing edge
  gfx_polyfill(w, outside);
  gfx_polyfill(w, single);
  auto list = records(w);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->op, gfx_op_polyfill);
  // The record keeps all the corners, including those outside the window.
  EXPECT_EQ(list[0]->list.count, 4);
  EXPECT_EQ(list[1]->op, gfx_op_polyfill);
  EXPECT_EQ(list[1]->list.count, 3);
  EXPECT_EQ(drawn(dev(w)).size(), 2u);
  for (pointd_list* l : {&around, &closing, &outside, &single}) pointd_free(*l);
}

TEST_F(Primitives, ColoursOfTheViewAndTheReturningForm) {
  uint16_t w = window(400, 400);
  gfx_setcolor(w, 5);
  EXPECT_EQ(gfx_setcolor_returning(w, 7), 5);
  EXPECT_EQ(rec(w).color, 7);
  // An unknown view yields 0 instead of a previous colour.
  EXPECT_EQ(gfx_setcolor_returning(99, 7), 0);
  gfx_setcolor(w, 9, 3);
  EXPECT_EQ(rec(w).second, 3);
  EXPECT_EQ(dev(w).log.back(), "color 9 242 242 242 3");
  // Leaving out the second colour resets it to 0 rather than keeping the 3 set before.
  gfx_setcolor(w, 4);
  EXPECT_EQ(rec(w).second, 0);
  gfx_linestyle(99, 2);  // ignored, no trap
  gfx_linestyle(w, 2);
  EXPECT_EQ(rec(w).linestyle, 2);
}

TEST_F(Primitives, FullclipRecordsTheRelativeBoxAndClearingDropsTheList) {
  uint16_t w = window(600, 300);
  gfx_drawline(w, 0, 0, 1, 1);
  gfx_fullclip(w);
  auto list = records(w);
  // The line contributes the first two records, a move and a line; the clip box takes two more,
  // one per corner.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[2]->op, gfx_op_clip1);
  EXPECT_EQ(list[3]->op, gfx_op_clip2);
  // The view's height is one relative unit, so 600 by 300 pixels reaches x = 600 / 300 = 2.
  EXPECT_EQ(list[3]->w.x, 2.0f);
  EXPECT_EQ(list[3]->w.y, 1.0f);
  gfx_clearview(w, 3);
  EXPECT_TRUE(records(w).empty());
  EXPECT_EQ(rec(w).background, 3);
  EXPECT_EQ(dev(w).log.back(), "clear 3");
}
