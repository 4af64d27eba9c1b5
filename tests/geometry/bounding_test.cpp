// The bounding record: decimal rounding, the power-of-two quantum, the tolerance search of
// the 2D and 3D updates, the grid moves and the traps of a bad quantum or a far point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "geometry/bounding.h"
#include "geometry/clipping.h"
#include "geometry/geom3d.h"
#include "geometry/lined.h"
#include "geometry/planed.h"
#include "test_support.h"

namespace {

TEST(BoundingRound, DecimalRoundingTable) {
  struct {
    double x, q, expected;
  } table[] = {
      {0.5, 1, 0},  // 0.5 + 0.499 truncates: an exact half rounds down
      {0.6, 1, 1},
      {-2.7, 1, -3},
      {-0.5, 1, 0},
      {2.5, 1, 2},
      {1e9, 1, 1e9},                // the quantum scales to 10
      {1234567890, 1, 1234567900},  // ... and to 100
      {3.3, 0, 3.3},                // a zero quantum returns x
      {0, 7, 0},
      {0.37, 0.25, 0.25},
      {0.38, 0.25, 0.5},
  };
  for (const auto& c : table)
    EXPECT_DOUBLE_EQ(bounding_qround(c.x, c.q), c.expected) << c.x << " by " << c.q;
  EXPECT_TRUE(std::signbit(bounding_qround(-0.0, 1)));
  EXPECT_TRUE(std::signbit(bounding_qround(-0.2, 1)));  // rounds to a negative zero
}

TEST(BoundingRound, AboutAnOrigin) {
  EXPECT_DOUBLE_EQ(bounding_xround(10.6, 10, 1), 11);
  EXPECT_DOUBLE_EQ(bounding_xround(10.5, 10, 1), 10);
  EXPECT_DOUBLE_EQ(bounding_xround(7.3, 10, 1), 7);
  EXPECT_EQ(bounding_xround(10, 10, 1), 10);   // no offset
  EXPECT_EQ(bounding_xround(7.3, 2, 0), 7.3);  // no quantum
}

// A negative quantum once sent the scaling loop round for ever.
TEST(BoundingRound, ANegativeQuantumIsATrapNotAHang) {
  EXPECT_EQ(fatal_message([] { bounding_qround(1, -1); }),
            "QUANTUM -1 IS NOT POSITIVE IN bounding_qround_0");
  EXPECT_EQ(fatal_message([] { bounding_xround(5, 1, -0.25); }),
            "QUANTUM -0.25 IS NOT POSITIVE IN bounding_xround_0");
  EXPECT_EQ(fatal_message([] { bounding_qround(1, std::nan("")); }),
            "QUANTUM nan IS NOT POSITIVE IN bounding_qround_0");
}

TEST(BoundingQuantum, SmallestPowerOfTwoAboveSizeTimesTwoToMinusTwenty) {
  struct {
    double size, quantum;
  } table[] = {
      {0, 1.0}, {1, 0x1p-19}, {0x1p20, 2}, {3, 0x1p-18}, {1000, 0x1p-10}, {0x1.fffffp20, 2},
  };
  for (const auto& c : table) {
    bounds b{};
    b.size = c.size;
    bounding_get_quantum(b);
    EXPECT_EQ(b.quantum, c.quantum) << c.size;
  }
}

// An empty record as the owner starts it: inverted extents.
bounds empty_bounds() {
  bounds b{};
  b.xmin = b.ymin = b.zmin = 1e30;
  b.xmax = b.ymax = b.zmax = -1e30;
  return b;
}

TEST(BoundingCheck, PlaneUpdatesTable) {
  struct {
    const char* what;
    double tol0;
    double x0, y0, x1, y1;  // two points
    double size, tolerance;
  } table[] = {
      {"unit square, no tolerance yet", 0, 0, 0, 1, 1, 1, 1e-6},
      {"size 1000 raises 1e-6 twice", 1e-6, 0, 0, 1000, 10, 1000, 1e-6 * 10 * 10},
      {"taller than wide", 0, 0, 0, 1, 40, 40, 1e-6 * 10},
      {"size 1e-3 lowers 1e-6", 1e-6, 0, 0, 1e-3, 0, 1e-3, 1e-6 * 0.1 * 0.1 * 0.1},
  };
  for (const auto& c : table) {
    bounds b = empty_bounds();
    b.tolerance = c.tol0;
    bounding_check_bounds(b, c.x0, c.y0);
    bounding_check_bounds(b, c.x1, c.y1);
    EXPECT_EQ(b.size, c.size) << c.what;
    EXPECT_EQ(b.tolerance, c.tolerance) << c.what;
    EXPECT_EQ(b.reltol, 0.001) << c.what;
    EXPECT_EQ(b.xsize, c.x1 - c.x0) << c.what;
    EXPECT_EQ(b.ysize, c.y1 - c.y0) << c.what;
    // The tolerance lies within a decade below size * 1e-6.
    EXPECT_LE(b.tolerance, b.size * 1e-6 * (1 + 1e-12)) << c.what;
    EXPECT_GE(b.tolerance, b.size * 1e-7 * (1 - 1e-12)) << c.what;
  }
}

TEST(BoundingCheck, APointInsideChangesNothing) {
  bounds b = empty_bounds();
  bounding_check_bounds(b, 0, 0, 0);
  bounding_check_bounds(b, 2, 2, 2);
  b.reltol = 0.5;  // markers the update would overwrite
  b.tolerance = 7;
  bounds before = b;
  bounding_check_bounds(b, 1, 2);  // on the edge counts as inside
  bounding_check_bounds(b, 0, 1, 2);
  bounding_check_bounds(b, rectd{0, 0, 2, 2});
  EXPECT_EQ(std::memcmp(&b, &before, sizeof b), 0);
}

TEST(BoundingCheck, ASinglePointSetsTheRelativeToleranceOnly) {
  bounds b = empty_bounds();
  b.tolerance = 3e-5;
  bounding_check_bounds(b, 4, 5);
  EXPECT_EQ(b.xmin, 4);
  EXPECT_EQ(b.xmax, 4);
  EXPECT_EQ(b.size, 0);
  EXPECT_EQ(b.tolerance, 3e-5);  // no size: the search is skipped
  EXPECT_EQ(b.reltol, 0.001);
  EXPECT_EQ(b.xorigin, 0);  // the 2D update leaves the origin
}

// A domain can be meshed from a size of 1e-30 to 1e30; a point, or a size whose square
// leaves the range of a double, cannot.
TEST(BoundingCheck, TheSizesThatCanBeMeshed) {
  const struct {
    double side;
    bool meshable;
  } rows[] = {{1, true},     {1e-30, true},   {1e30, true},   {1e-31, false},
              {1e31, false}, {1e-300, false}, {1e300, false}, {0, false}};
  for (const auto& r : rows) {
    bounds b = empty_bounds();
    bounding_check_bounds(b, 0, 0);
    bounding_check_bounds(b, r.side, r.side / 2);
    EXPECT_EQ(bounding_size_meshable(b), r.meshable) << r.side;
  }
  bounds b = empty_bounds();
  b.size = std::nan("");
  EXPECT_FALSE(bounding_size_meshable(b));
}

TEST(BoundingCheck, SpaceUpdateMovesTheOriginWithTheOldTolerance) {
  bounds b = empty_bounds();
  b.tolerance = 0.1;
  bounding_check_bounds(b, 0, 0, 0);
  // Centre 0.55 on x, rounded by the tolerance from before this call (0.1): 0.5.
  bounding_check_bounds(b, 1.1, 3, 2);
  EXPECT_DOUBLE_EQ(b.xorigin, 0.5);
  EXPECT_DOUBLE_EQ(b.yorigin, 1.5);
  EXPECT_DOUBLE_EQ(b.zorigin, 1.0);
  EXPECT_EQ(b.size, 3);
  EXPECT_EQ(b.zsize, 2);
  EXPECT_LE(b.tolerance, 3e-6 * (1 + 1e-12));  // the search came after the origin
  EXPECT_EQ(b.reltol, 1e-6);

  bounds c = empty_bounds();
  bounding_check_bounds(c, 1, 1, 1);
  bounding_check_bounds(c, 2, 4, 7);  // tolerance 0 before: the exact centre
  EXPECT_EQ(c.xorigin, 1.5);
  EXPECT_EQ(c.zorigin, 4);
  EXPECT_EQ(c.size, 6);
}

TEST(BoundingCheck, RectangleFormsAreTheTwoCorners) {
  bounds a = empty_bounds(), b = empty_bounds();
  bounding_check_bounds(a, rectd{-1, 2, 3, 5});
  bounding_check_bounds(b, -1, 2);
  bounding_check_bounds(b, 3, 5);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  bounds c = empty_bounds(), d = empty_bounds();
  bounding_check_bounds(c, rect3d{0, 1, 2, 3, 4, 5});
  bounding_check_bounds(d, 0, 1, 2);
  bounding_check_bounds(d, 3, 4, 5);
  EXPECT_EQ(std::memcmp(&c, &d, sizeof c), 0);
  EXPECT_EQ(c.reltol, 1e-6);
}

// ---- Grid moves -------------------------------------------------------------------------

bounds grid(double quantum, double ox = 0, double oy = 0, double oz = 0) {
  bounds b{};
  b.quantum = quantum;
  b.xorigin = ox;
  b.yorigin = oy;
  b.zorigin = oz;
  return b;
}

TEST(BoundingGrid, OnOffAndIntoTheGridTable) {
  struct {
    double v, on, in, off;
  } table[] = {
      {-1.5, -2, -1, -2.499999}, {1.2, 1, 1, 1.499999},     {1.5, 2, 1, 2.499999},
      {0, 0, 0, 0.499999},       {-0.2, -0, -0, -0.499999}, {7, 7, 7, 7.499999},
  };
  bounds b = grid(1);
  for (const auto& c : table) {
    pointd p{c.v, c.v};
    bounding_on_grid(b, p);
    EXPECT_EQ(p.x, c.on) << c.v;
    pointd q{c.v, c.v};
    bounding_in_grid(b, q);
    EXPECT_EQ(q.y, c.in) << c.v;
    pointd r{c.v, c.v};
    bounding_off_grid(b, r);
    EXPECT_DOUBLE_EQ(r.x, c.off) << c.v;
  }
}

TEST(BoundingGrid, AboutTheOriginOnEachAxis) {
  bounds b = grid(0.25, 10, 20, 30);
  point3d p{10.3, 19.9, 30.125};
  bounding_on_grid(b, p);
  EXPECT_EQ(p.x, 10.25);
  EXPECT_EQ(p.y, 20);
  EXPECT_EQ(p.z, 30.25);
  point3d q{10.3, 19.9, 30.125};
  bounding_in_grid(b, q);
  EXPECT_EQ(q.x, 10.25);
  EXPECT_EQ(q.y, 20);  // toward the origin
  EXPECT_EQ(q.z, 30);
  pointd d{10.3, 19.9};
  bounding_off_grid(b, d);
  EXPECT_DOUBLE_EQ(d.x, 10 + 1.499999 * 0.25);
  EXPECT_DOUBLE_EQ(d.y, 20 - 0.499999 * 0.25);
  point3d e{10.3, 19.9, 30.125};
  bounding_off_grid(b, e);
  EXPECT_DOUBLE_EQ(e.z, 30 + 1.499999 * 0.25);
  const point3d c{10.3, 19.9, 30.125};
  point3d v = bounding_in_grid(b, c);
  EXPECT_EQ(v.z, 30);
  EXPECT_EQ(c.z, 30.125);  // the value form leaves its argument
  // Points already on the grid stay where they are.
  point3d g{10.5, 19.75, 31};
  bounding_on_grid(b, g);
  EXPECT_EQ(g.x, 10.5);
  EXPECT_EQ(g.y, 19.75);
  EXPECT_EQ(g.z, 31);
}

TEST(BoundingGrid, FarPointsAndBadQuantaAreTraps) {
  bounds b = grid(1);
  pointd at_limit{4294967280.0, -4294967280.0};
  bounding_on_grid(b, at_limit);
  EXPECT_EQ(at_limit.x, 4294967280.0);
  EXPECT_EQ(at_limit.y, -4294967280.0);
  EXPECT_EQ(fatal_message([&] {
              pointd p{4294967281.0, 0};
              bounding_on_grid(b, p);
            }),
            "Quantize failure IN ong_0");
  EXPECT_EQ(fatal_message([&] {
              point3d p{0, 0, -5e9};
              bounding_in_grid(b, p);
            }),
            "Quantize failure IN ing_0");
  EXPECT_EQ(fatal_message([&] {
              pointd p{0, 1e300};
              bounding_off_grid(b, p);
            }),
            "Quantize failure IN offg_0");
  EXPECT_EQ(fatal_message([&] {
              pointd p{std::nan(""), 0};
              bounding_on_grid(b, p);
            }),
            "Quantize failure IN ong_0");
  bounds zero = grid(0);
  EXPECT_EQ(fatal_message([&] {
              pointd p{0, 0};
              bounding_on_grid(zero, p);
            }),
            "QUANTUM 0 IS NOT POSITIVE IN ong_0");
  bounds negative = grid(-0.5);
  EXPECT_EQ(fatal_message([&] {
              point3d p{1, 1, 1};
              bounding_off_grid(negative, p);
            }),
            "QUANTUM -0.5 IS NOT POSITIVE IN offg_0");
}

}  // namespace

namespace {

TEST(GeometryModules, RegistrationsReturnZeroAndBalanceTheStack) {
  int (*const table[])() = {bounding_register, lined_register, planed_register, clipping_register,
                            geom3d_register};
  int32_t depth = vem_depth();
  for (auto f : table) EXPECT_EQ(f(), 0);
  EXPECT_EQ(vem_depth(), depth);
}

}  // namespace
