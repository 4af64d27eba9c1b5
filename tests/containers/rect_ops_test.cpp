// Rectangles and boxes: containment with the bounds included and across precisions, union
// and extension, face rectangles, conversions, and their printed and debug texts.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "base/strings.h"
#include "containers/rect3d.h"
#include "containers/rect3s.h"
#include "containers/rectd.h"
#include "containers/rectl.h"
#include "containers/rects.h"
#include "runtime/debug.h"
#include "test_support.h"

namespace {

// Checks rectangles and boxes held as plain records of low bounds followed by high bounds. Tables
// of points with their expected answers go through the containment calls of several precisions,
// and unions, extensions, face rectangles and conversions are compared field by field. Printed
// text is read back from a temporary file and debug lines from a debug file. A last test calls the
// registration function of each point and rectangle module and compares the stack depth before and
// after.
TEST(RectInside, BoundsAreIncludedOnEveryAxis) {
  rectd d;
  rectd_set(d, 0, 1, 2, 3);
  rects s{0, 1, 2, 3};
  rectl l;
  rectl_set(l, {0, 1}, {2, 3});
  // The first five points are in the middle or on a bound. The next four fail on one axis each,
  // and the last fails on both.
  struct {
    double x, y;
    bool in;
  } table[] = {
      {0, 1, true},   {2, 3, true},  {1, 2, true},    {0, 3, true},    {2, 1, true},
      {-1, 2, false}, {3, 2, false}, {1, 0.5, false}, {1, 3.5, false}, {2.5, 3.5, false},
  };
  for (const auto& c : table) {
    EXPECT_EQ(rectd_inside(d, {c.x, c.y}), c.in) << c.x << "," << c.y;
    EXPECT_EQ(rectd_inside(d, c.x, c.y), c.in);
    // The table holds only whole and half numbers, so the cast to float changes no answer.
    EXPECT_EQ(rects_inside(s, {static_cast<float>(c.x), static_cast<float>(c.y)}), c.in);
    EXPECT_EQ(rects_inside(s, c.x, c.y), c.in);
    // Fractional points are skipped for the integer rectangle: (1, 3.5) would be cut to (1, 3),
    // which lies inside, against the expected false.
    if (c.x == static_cast<int>(c.x) && c.y == static_cast<int>(c.y)) {
      pointl p{static_cast<int32_t>(c.x), static_cast<int32_t>(c.y)};
      EXPECT_EQ(rectl_inside(l, p), c.in);
      EXPECT_EQ(rectl_inside(l, p.x, p.y), c.in);
    }
  }
}

TEST(RectInside, BoxesIncludeTheirFacesEdgesAndCorners) {
  rect3d b;
  rect3d_set(b, 0, 0, 0, 1, 2, 3);
  point3s lo{0, 0, 0}, hi{1, 2, 3};
  rect3s s;
  rect3s_set(s, lo, hi);
  // Holds points on faces, on an edge and at two opposite corners. Each point outside misses on a
  // single axis, so a forgotten comparison can't hide behind another.
  struct {
    double x, y, z;
    bool in;
  } table[] = {
      {0.5, 1, 3, true}, {1, 1, 1.5, true},    {0, 0, 0, true},    {1, 2, 3, true},
      {0.5, 2, 0, true}, {0.5, 1, 3.1, false}, {1.1, 1, 1, false}, {0.5, -0.1, 1, false},
  };
  for (const auto& c : table) {
    EXPECT_EQ(rect3d_inside(b, {c.x, c.y, c.z}), c.in) << c.x << "," << c.y << "," << c.z;
    EXPECT_EQ(rect3d_inside(b, c.x, c.y, c.z), c.in);
    EXPECT_EQ(rect3s_inside_double(s, {c.x, c.y, c.z}), c.in);
    EXPECT_EQ(rect3s_inside(s, c.x, c.y, c.z), c.in);
  }
}

TEST(RectInside, MixedPrecisionsCompareInDouble) {
  // 0.1f is slightly above 0.1.
  rectd d{0, 0, 0.1, 0.1};
  // The point must be widened, not the bound narrowed: as floats both would be 0.1f and the point
  // would count as inside.
  EXPECT_FALSE(rectd_inside_single(d, {0.1f, 0.05f}));
  EXPECT_TRUE(rectd_inside_single(d, {0.05f, 0.05f}));
  rects s{0, 0, 0.1f, 0.1f};
  // The other way round, the float bound widens to about 0.1000000015, so 0.1 is inside and
  // 0.1000001 is not.
  EXPECT_TRUE(rects_inside_double(s, {0.1, 0.1}));
  EXPECT_FALSE(rects_inside_double(s, {0.1000001, 0.1}));
  rect3d b{0, 0, 0, 0.1, 0.1, 0.1};
  // Only z is over the bound; x and y are well within.
  EXPECT_FALSE(rect3d_inside_single(b, {0.05f, 0.05f, 0.1f}));
  EXPECT_TRUE(rect3d_inside_single(b, {0.05f, 0.05f, 0.05f}));
  rect3s bs{0, 0, 0, 0.1f, 0.1f, 0.1f};
  EXPECT_TRUE(rect3s_inside(bs, point3s{0.1f, 0.1f, 0.1f}));
  EXPECT_TRUE(rect3s_inside_double(bs, {0.1, 0.1, 0.1}));
}

TEST(RectGrowth, UnionAndExtendTakeTheOuterBounds) {
  rectd d{0, 0, 1, 1};
  // Each bound is taken on its own: the lows become min(0, -1) and min(0, 0.5), the highs max(1,
  // 0.5) and max(1, 3).
  rectd_union(d, {-1, 0.5, 0.5, 3});
  EXPECT_EQ(d.xlo, -1);
  EXPECT_EQ(d.ylo, 0);
  EXPECT_EQ(d.xhi, 1);
  EXPECT_EQ(d.yhi, 3);
  // One point can move a high bound on one axis and a low bound on the other.
  rectd_extend(d, {5, -2});
  EXPECT_EQ(d.xhi, 5);
  EXPECT_EQ(d.ylo, -2);
  rectd_extend(d, {0, 0});  // inside: unchanged
  EXPECT_EQ(d.xlo, -1);
  EXPECT_EQ(d.yhi, 3);

  rectl l{0, 0, 10, 10};
  // The second rectangle reaches out at xlo and yhi only, so ylo stays 0 and xhi stays 10.
  rectl_union(l, {-5, 2, 3, 20});
  EXPECT_EQ(l.xlo, -5);
  EXPECT_EQ(l.ylo, 0);
  EXPECT_EQ(l.xhi, 10);
  EXPECT_EQ(l.yhi, 20);

  rect3d b{0, 0, 0, 1, 1, 1};
  rect3d_union(b, {0.5, -1, 0.5, 0.7, 0.5, 4});
  EXPECT_EQ(b.ylo, -1);
  EXPECT_EQ(b.zhi, 4);
  EXPECT_EQ(b.xhi, 1);
  // The y of 0 already lies between -1 and 1, so only xhi and zlo move.
  rect3d_extend(b, {2, 0, -3});
  EXPECT_EQ(b.xhi, 2);
  EXPECT_EQ(b.zlo, -3);
  rect3d_extend_xy(b, {-4, 9});  // z untouched
  EXPECT_EQ(b.xlo, -4);
  EXPECT_EQ(b.yhi, 9);
  EXPECT_EQ(b.zlo, -3);
  EXPECT_EQ(b.zhi, 4);

  rect3s s{0, 0, 0, 1, 1, 1};
  rect3s_union(s, {-1, -1, -1, 0, 0, 0});
  // After the union the box runs from -1 to 1 on each axis, so this point changes xhi alone.
  rect3s_extend(s, {3, 0, 0});
  EXPECT_EQ(s.xlo, -1.0f);
  EXPECT_EQ(s.zlo, -1.0f);
  EXPECT_EQ(s.xhi, 3.0f);
  EXPECT_EQ(s.zhi, 1.0f);
}

TEST(RectFaces, ProjectionsConversionsAndCopies) {
  rect3d b{0, 1, 2, 3, 4, 5};
  // The name gives the axis order of the result: zx puts z first, so its bounds are (2, 0) to (5,
  // 3), not (0, 2) to (3, 5).
  rectd xy = rect3d_xy(b), yz = rect3d_yz(b), zx = rect3d_zx(b);
  EXPECT_EQ((std::array<double, 4>{xy.xlo, xy.ylo, xy.xhi, xy.yhi}),
            (std::array<double, 4>{0, 1, 3, 4}));
  EXPECT_EQ((std::array<double, 4>{yz.xlo, yz.ylo, yz.xhi, yz.yhi}),
            (std::array<double, 4>{1, 2, 4, 5}));
  EXPECT_EQ((std::array<double, 4>{zx.xlo, zx.ylo, zx.xhi, zx.yhi}),
            (std::array<double, 4>{2, 0, 5, 3}));
  rect3s bs = rect3s_from_rect3d(b);
  rects sx = rect3s_zx(bs), sy = rect3s_yz(bs), sxy = rect3s_xy(bs);
  EXPECT_EQ((std::array<float, 4>{sx.xlo, sx.ylo, sx.xhi, sx.yhi}),
            (std::array<float, 4>{2, 0, 5, 3}));
  EXPECT_EQ((std::array<float, 4>{sy.xlo, sy.ylo, sy.xhi, sy.yhi}),
            (std::array<float, 4>{1, 2, 4, 5}));
  EXPECT_EQ((std::array<float, 4>{sxy.xlo, sxy.ylo, sxy.xhi, sxy.yhi}),
            (std::array<float, 4>{0, 1, 3, 4}));

  // A flat rectangle has no z of its own; both z bounds become 0, a box without height.
  rect3d flat = rect3d_from_rectd({1, 2, 3, 4});
  EXPECT_EQ((std::array<double, 6>{flat.xlo, flat.ylo, flat.zlo, flat.xhi, flat.yhi, flat.zhi}),
            (std::array<double, 6>{1, 2, 0, 3, 4, 0}));
  rect3s flats = rect3s_from_rects({1, 2, 3, 4});
  EXPECT_EQ(flats.zlo, 0.0f);
  EXPECT_EQ(flats.yhi, 4.0f);

  rectd d{0.1, 0.2, 0.3, 0.4};
  rects s = rects_from_rectd(d);
  EXPECT_EQ(s.xlo, 0.1f);
  EXPECT_EQ(s.yhi, 0.4f);
  rectd back = rectd_from_rects(s);
  // Widening keeps the rounding from the narrowing before, so the result equals 0.1f as a double
  // and not 0.1.
  EXPECT_EQ(back.xlo, static_cast<double>(0.1f));
  rect3d b2 = rect3d_from_rect3s(rect3s_from_rect3d({0.1, 0, 0, 1, 1, 1}));
  EXPECT_EQ(b2.xlo, static_cast<double>(0.1f));

  rectd dc;
  rectd_copy(dc, d);
  EXPECT_EQ(dc.yhi, 0.4);
  rects sc;
  rects_copy(sc, s);
  EXPECT_EQ(sc.xhi, 0.3f);
  rect3d bc;
  rect3d_copy(bc, b);
  EXPECT_EQ(bc.zhi, 5.0);
  rect3s bsc;
  rect3s_copy(bsc, bs);
  EXPECT_EQ(bsc.ylo, 1.0f);
}

std::string fmt(double v) {
  strings s{};
  strings_fmt(s, v);
  // The text is copied into a std::string before strings_free gives up the record it came from.
  std::string r = strings_text(s);
  strings_free(s);
  return r;
}

TEST(RectTexts, PrintAndDebugLines) {
  FILE* f = std::tmpfile();
  rectd_print(f, "box", {0, -1.5, 2, 1e6});
  std::fflush(f);
  // Back to the start, since the same stream is now read.
  std::rewind(f);
  std::string s;
  for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
  std::fclose(f);
  // The low corner comes first and then the high one, after the label and on one line.
  EXPECT_EQ(s, "box (" + fmt(0) + "," + fmt(-1.5) + ") (" + fmt(2) + "," + fmt(1e6) + ")\n");

  std::string path = ::testing::TempDir() + "rect_ops_showdb.dbg";
  ASSERT_TRUE(debug_debug_on(path.c_str()));
  rects_showdb("s", {0.5f, 1, 2, 3});
  rectl_showdb("l", {-1, 2, 30, 400});
  rect3d_showdb("b", {0, 1, 2, 3.5, 4, 5});
  rect3s_showdb("c", {0, 1, 2, 3, 4, 5.25f});
  debug_debug_off();
  // Rectangles appear as four numbers in one pair of brackets, boxes as two corners with commas,
  // so anything that parses these lines needs both forms.
  EXPECT_EQ(read_file(path),
            "s (0.5 1 2 3)\nl (-1 2 30 400)\nb (0,1,2)(3.5,4,5)\nc (0,1,2)(3,4,5.25)\n");
  std::remove(path.c_str());
}

}  // namespace

namespace {

TEST(PointRectModules, RegistrationsReturnZeroAndBalanceTheStack) {
  int (*const table[])() = {pointd_register,  points_register, pointl_register, point3d_register,
                            point3s_register, rectd_register,  rects_register,  rectl_register,
                            rect3d_register,  rect3s_register};
  // Taken before the first registration: one that left an entry on the stack would raise the depth
  // compared at the end.
  int32_t depth = vem_depth();
  for (auto f : table) EXPECT_EQ(f(), 0);
  EXPECT_EQ(vem_depth(), depth);
}

}  // namespace
