// The 3D mapping against its closed form, its box rules and refusals, stereo records, the
// backing box and patches read back from the display list.
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>

#include "graphics/gfx1d.h"
#include "graphics/gfx3d.h"
#include "graphics/gfx_fixture.h"

namespace {

constexpr double pi = std::numbers::pi;

// A zero-thickness z range would leave a zero width to divide by, so it must be opened up. The
// expected half-width is 1 % of the value for 5 (0.05) but 0.001 for both 0 and -5, so a negative
// value gets the small fixed margin rather than a share of its size.
struct flat_case {
  double z, lo, hi;
};

TEST(Mapping3d, AFlatZRangeIsWidenedAboutItsValue) {
  for (const flat_case& c :
       {flat_case{5, 4.95, 5.05}, flat_case{0, -0.001, 0.001}, flat_case{-5, -5.001, -4.999}}) {
    gfx1d frame{};
    gfx3d_plotmap3(frame, rect3d{0, 0, c.z, 1, 1, c.z}, 3, pi / 3, 0.4, 0, 1, 0, 0, 1.1);
    // Corners 0 and 4 lie on the low and high z faces. They hold the widened bounds themselves
    // even though the scale is 1.1, so the scale enters the window and the widths but not the
    // corners.
    EXPECT_NEAR(frame.corners[0].z, c.lo, 1e-12) << c.z;
    EXPECT_NEAR(frame.corners[4].z, c.hi, 1e-12) << c.z;
    EXPECT_TRUE(std::isfinite(frame.xhi)) << c.z;
  }
}

// The code is not a bit mask: read as bits, 3 would name x and y and 6 would name y and z, yet 3
// gives y alone and 6 gives nothing. An axis the code does name still stays linear when its low
// bound is zero or negative, because that bound has no logarithm; the two cases with code 7 cover
// this for x and z.
TEST(Mapping3d, LogCodesAndLowBoundsChooseTheLogarithmicAxes) {
  struct log_case {
    uint8_t code;
    rect3d box;
    uint8_t x, y, z;
  };
  const log_case cases[] = {
      {6, {1, 1, 1, 10, 10, 10}, 0, 0, 0},  // 6 names none
      {3, {1, 1, 1, 10, 10, 10}, 0, 1, 0},  // y, not z
      {5, {1, 1, 1, 10, 10, 10}, 1, 0, 1},
      {7, {0, 1, 1, 10, 10, 10}, 0, 1, 1},  // x starts at 0: stays linear
      {7, {1, 1, -2, 10, 10, 10}, 1, 1, 0},
      {36, {1, 1, 1, 10, 10, 10}, 0, 0, 0},
  };
  for (const log_case& c : cases) {
    gfx1d frame{};
    gfx3d_plotmap3(frame, c.box, 3, pi / 3, 0.4, c.code, 0, 0, 0, 1.0);
    EXPECT_EQ(frame.xlog, c.x) << int(c.code);
    EXPECT_EQ(frame.ylog, c.y) << int(c.code);
    EXPECT_EQ(frame.zlog, c.z) << int(c.code);
    EXPECT_EQ(frame.mapping[0], 1);
    EXPECT_EQ(frame.mapping[1], 0);
    EXPECT_EQ(frame.mapping[2], 1);
    // With scale 1 the corners are the box itself, in axis units.
    const point3d& hi = frame.corners[6];
    // Axis units on a logarithmic axis are natural logarithms, so a high bound of 10 becomes about
    // 2.303, while a linear axis keeps 10.
    EXPECT_NEAR(hi.x, c.x ? std::log(10.0) : 10.0, 1e-12);
    EXPECT_NEAR(hi.y, c.y ? std::log(10.0) : 10.0, 1e-12);
    EXPECT_NEAR(hi.z, c.z ? std::log(10.0) : 10.0, 1e-12);
  }
}

// The expected values are worked out here from the angles, the distance and the box, independently
// of the matrix in the frame, so a wrong sign or a swapped term in the mapping cannot cancel out.
// The fixed seed makes a failing trial repeatable.
TEST(Mapping3d, TheProjectionIsTheClosedFormAtRandomPoints) {
  std::mt19937 rng(48);
  std::uniform_real_distribution<double> u(-3, 3), a(0.05, 3.1), w(0.5, 4);
  for (int trial = 0; trial < 200; ++trial) {
    const double x0 = u(rng), y0 = u(rng), z0 = u(rng);
    const rect3d box{x0, y0, z0, x0 + w(rng), y0 + w(rng), z0 + w(rng)};
    // Theta stays between 0.05 and 3.1, clear of the two vertical directions where its sine is
    // zero. The stereo offset grows from 0 in the first trial to just under 0.02 in the last, so
    // both plain and shifted projections are covered.
    const double d = 2 + w(rng), theta = a(rng), phi = 2 * a(rng), offset = 0.02 * trial / 200;
    gfx1d frame{};
    gfx3d_plotmap3(frame, box, d, theta, phi, 0, 0, 0, offset, 1.1);
    // The scale multiplies the box widths that normalise each point, so a box side of 2 counts as
    // 2.2 and the box fills 1/1.1 of the unit cube.
    const double wx = 1.1 * (box.xhi - box.xlo), wy = 1.1 * (box.yhi - box.ylo),
                 wz = 1.1 * (box.zhi - box.zlo);
    const double cx = (box.xlo + box.xhi) / 2, cy = (box.ylo + box.yhi) / 2,
                 cz = (box.zlo + box.zhi) / 2;
    const point3d p{u(rng), u(rng), u(rng)};
    const double qx = (p.x - cx) / wx, qy = (p.y - cy) / wy, qz = (p.z - cz) / wz;
    const double st = std::sin(theta), ct = std::cos(theta), sp = std::sin(phi), cp = std::cos(phi);
    const double su = -sp * qx + cp * qy;
    // t is how far the point lies from the centre, away from the eye, so d + t is its depth as
    // seen from the eye.
    const double t = -(st * cp * qx + st * sp * qy + ct * qz);
    const double sv = -ct * cp * qx - ct * sp * qy + st * qz;
    // The perspective factor is 1 in the plane through the centre, above 1 nearer the eye and
    // below 1 beyond it. The random point may lie outside the box and even behind the eye, where d
    // + t is negative; the factor then falls back to 1 instead of mirroring the point.
    double f = d / (d + t);
    if (!(f > 0)) f = 1;
    const double e = offset * d;
    pointd out;
    const double depth = gfx3d_project(out, frame, p);
    // Rearranged, x is f * su + e * (1 - f): at f = 1 the offset drops out, so points level with
    // the centre show no parallax. The height has no offset term at all.
    EXPECT_NEAR(out.x, e + f * (su - e), 1e-9) << trial;
    EXPECT_NEAR(out.y, f * sv, 1e-9) << trial;
    EXPECT_NEAR(depth, d + t, 1e-9) << trial;
    // The window holds every projected corner with the scale's margin.
    double r = 0;
    for (const point3d& c : frame.corners) {
      pointd q;
      gfx3d_project(q, frame, c);
      r = std::max(r, std::hypot(q.x, q.y));
    }
    // The window is a square about the origin whose half-side is 1.1 times the farthest projected
    // corner, measured radially rather than per axis.
    EXPECT_NEAR(frame.xhi, 1.1 * r, 1e-9);
    EXPECT_EQ(frame.xlo, -frame.xhi);
    EXPECT_EQ(frame.ylo, -frame.xhi);
    EXPECT_EQ(frame.yhi, frame.xhi);
  }
}

// The eye point carries the widths after the same-scale rules: eye - c = w d (direction).
struct widths {
  double x, y, z;
};
// Recovers the three widths from the stored eye point by dividing out distance and direction.
// Theta and phi must keep every sine and cosine here away from zero; 1.0 and 0.7 do.
widths eye_widths(const gfx1d& f, double d, double theta, double phi) {
  return {(f.eye[0] - f.xcenter) / (d * std::sin(theta) * std::cos(phi)),
          (f.eye[1] - f.ycenter) / (d * std::sin(theta) * std::sin(phi)),
          (f.eye[2] - f.zcenter) / (d * std::cos(theta))};
}

// The xy rule raises the smaller of the x and y widths to the larger. The xz rule does the same
// for x and z, and the y width follows only when x was not the larger. The last case fixes the
// order: widths 1, 2, 0.5 become 2, 2, 0.5 by xy and then 2, 2, 2 by xz, whereas xz first would
// end at 2, 2, 1.
TEST(Mapping3d, SameScaleRules) {
  struct scale_case {
    uint8_t xy, xz;
    rect3d box;
    widths expect;
  };
  const scale_case cases[] = {
      {0, 0, {0, 0, 0, 1, 0.5, 4}, {1, 0.5, 4}}, {1, 0, {0, 0, 0, 1, 0.5, 4}, {1, 1, 4}},
      {0, 1, {0, 0, 0, 1, 0.5, 4}, {4, 4, 4}},  // wx <= wz sets wy too, same xy off
      {0, 1, {0, 0, 0, 6, 0.5, 4}, {6, 0.5, 6}}, {1, 1, {0, 0, 0, 1, 2, 0.5}, {2, 2, 2}},
  };
  const double d = 3, theta = 1.0, phi = 0.7;
  for (const scale_case& c : cases) {
    gfx1d frame{};
    gfx3d_plotmap3(frame, c.box, d, theta, phi, 0, c.xy, c.xz, 0, 1.0);
    const widths w = eye_widths(frame, d, theta, phi);
    EXPECT_NEAR(w.x, c.expect.x, 1e-12);
    EXPECT_NEAR(w.y, c.expect.y, 1e-12);
    EXPECT_NEAR(w.z, c.expect.z, 1e-12);
  }
}

TEST(Mapping3d, AnEmptyXOrYRangeIsFatal) {
  const vem_error_hook saved = vem_get_error_hook();
  // Static storage lets the hook below use the text without capturing it. Each error overwrites
  // the previous message, so it is checked straight after the call that raised it.
  static std::string text;
  vem_set_error_hook([](std::string_view m) {
    text = std::string(m);
    // Throwing carries control out of the mapping, back to the EXPECT_THROW that called it.
    throw vem_recovery{vem_code_fatal};
  });
  gfx1d frame{};
  EXPECT_THROW(gfx3d_plotmap3(frame, rect3d{1, 0, 0, 1, 1, 1}, 3, 1, 1, 0, 0, 0, 0, 1.1),
               vem_recovery);
  EXPECT_THAT(text, testing::HasSubstr("BAD X-Coordinate Range"));
  // The first box has equal x bounds; this one has y running from 2 down to 1, so a reversed range
  // is refused as well as an empty one.
  EXPECT_THROW(gfx3d_plotmap3(frame, rect3d{0, 2, 0, 1, 1, 1}, 3, 1, 1, 0, 0, 0, 0, 1.1),
               vem_recovery);
  EXPECT_THAT(text, testing::HasSubstr("BAD Y-Coordinate Range"));
  // The hook outlives this test unless it is put back. The checks above are EXPECT rather than
  // ASSERT, so a failed one still reaches this line.
  vem_set_error_hook(saved);
}

// This overload takes the viewpoint by reference and writes back the position it used. The
// distance is measured in x and y: the first point is 3 from the centre, less than two diagonals
// (10), so it moves along its own direction to x = 2 + 10 = 12.
TEST(Mapping3d, AViewpointInsideTwoDiagonalsIsMovedOutToExactlyTwo) {
  const rect3d box{0, 0, 0, 4, 3, 1};  // diagonal 5, centre (2, 1.5)
  gfx1d frame{};
  point3d near{5, 1.5, 1.0};
  EXPECT_EQ(gfx3d_plotmap3(frame, box, near, 0, 1, 0, 0, 1.1), 1.0);
  EXPECT_NEAR(near.x, 12, 1e-12);
  EXPECT_NEAR(near.y, 1.5, 1e-12);
  // Element 12 of the view matrix holds the eye distance in diagonals: 2 after a move outward, and
  // 15 / 5 = 3 for the far point below, which is left where it was.
  EXPECT_EQ(frame.view3d.m[12], 2.0);

  point3d oblique{1, 0.5, 0.8};
  gfx3d_plotmap3(frame, box, oblique, 0, 1, 0, 0, 1.1);
  EXPECT_NEAR(std::hypot(oblique.x - 2, oblique.y - 1.5), 10, 1e-12);
  // Moving outward must keep the bearing, here from the centre towards lower x and lower y.
  EXPECT_NEAR(std::atan2(oblique.y - 1.5, oblique.x - 2), std::atan2(-1.0, -1.0), 1e-12);

  point3d far{2, 1.5 + 15, 0.5};
  gfx3d_plotmap3(frame, box, far, 0, 1, 0, 0, 1.1);
  EXPECT_EQ(far.y, 16.5);
  EXPECT_NEAR(frame.view3d.m[12], 3.0, 1e-12);
}

TEST(Mapping3d, AViewpointAtTheCentreTakesTheDefaultDirection) {
  const rect3d box{0, 0, 0, 4, 3, 1};
  gfx1d frame{};
  point3d centre{2, 1.5, 1.0};
  gfx3d_plotmap3(frame, box, centre, 0, 1, 0, 0, 1.1);
  // With no offset from the centre there is no direction to normalise, so a fixed angle of 1.375
  // pi, or 247.5 degrees, is used, putting the eye near (-1.83, -7.74). The finiteness checks
  // below would catch a division by the zero distance.
  EXPECT_NEAR(centre.x, 2 + 10 * std::cos(1.375 * pi), 1e-12);
  EXPECT_NEAR(centre.y, 1.5 + 10 * std::sin(1.375 * pi), 1e-12);
  EXPECT_EQ(frame.view3d.m[12], 2.0);
  for (double v : frame.view3d.m) EXPECT_TRUE(std::isfinite(v));
  EXPECT_TRUE(std::isfinite(frame.xhi));
}

TEST(Mapping3d, AxisPointsClampValuesWithoutALogarithm) {
  gfx1d frame{};
  gfx3d_plotmap3(frame, rect3d{1, 1, 1, 100, 100, 100}, 3, 1, 1, 7, 0, 0, 0, 1.0);
  // Zero and -3 have no logarithm. Both come out as log(1) = 0, the low end of these axes, while
  // the valid 10 passes through unchanged.
  const point3d p = gfx3d_axis_point(frame, point3d{0, -3, 10});
  EXPECT_EQ(p.x, std::log(1.0));
  EXPECT_EQ(p.y, std::log(1.0));
  EXPECT_NEAR(p.z, std::log(10.0), 1e-15);
}

class Drawing3d : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    gfxscren_build_palette();
    view = window(400, 400);
    second = window(400, 400);
  }
  // The lines drawn since entry `from`, as pairs of points with their colour.
  struct line {
    pointd a, b;
    int color;
  };
  // Rebuilds segments from pen movements: a move sets the pen, and a line emits a segment and
  // leaves the pen at its end, so one move and two lines give two joined segments. A pen position
  // set before `from` is not seen, so the drawing under test must begin with a move.
  std::vector<line> lines(uint16_t v, size_t from) {
    std::vector<line> out;
    auto all = records(v);
    pointd pen{0, 0};
    for (size_t i = from; i < all.size(); ++i) {
      const gfx_record* r = all[i];
      if (r->op == gfx_op_moveto) pen = {r->w.x, r->w.y};
      if (r->op == gfx_op_lineto) {
        const pointd q{r->w.x, r->w.y};
        out.push_back({pen, q, r->color});
        pen = q;
      }
    }
    return out;
  }
  uint16_t view = 0, second = 0;
};

TEST_F(Drawing3d, TheBackingBoxLeavesOutTheEdgesAtTheCornerNearestTheEye) {
  gfx1d frame{};
  frame.axiscolor = 5;
  frame.labelcolor = 7;
  const rect3d box{0, 0, 0, 2, 1, 1};
  // One angle from each quadrant, so each of the four upper corners is the nearest one once.
  for (double phi : {0.3, 1.9, 3.5, 5.0}) {
    gfx3d_plotmap3(frame, box, 3, pi / 3, phi, 0, 1, 0, 0, 1.1);
    gfx_scaleview(view, frame.xlo, frame.ylo, frame.xhi, frame.yhi);
    // Counted after scaling and before drawing, so the segments of earlier angles are left out.
    const size_t from = records(view).size();
    strings none{};
    gfx3d_backing_box(view, frame, box, 0, 1, none, none, none);
    // The nearest corner: the one whose direction from the centre is closest to the eye's.
    int nearest = 0;
    double best = 1e300;
    for (int k = 0; k < 8; ++k) {
      pointd q;
      const double depth = gfx3d_project(q, frame, frame.corners[k]);
      if (depth < best) best = depth, nearest = k;
    }
    point3d c = frame.corners[nearest];
    EXPECT_EQ(c.x > 1, std::cos(phi) > 0) << phi;
    EXPECT_EQ(c.y > 0.5, std::sin(phi) > 0) << phi;
    EXPECT_GT(c.z, 0.5) << phi;  // seen from above
    const std::vector<line> drawn = lines(view, from);
    // A box has 12 edges and three meet at each corner, so leaving out those at the nearest corner
    // gives 9.
    ASSERT_EQ(drawn.size(), 9u) << phi;
    points m;
    // The recorded line ends are in mapped view coordinates, so the corner has to go through the
    // same mapping before distances to it mean anything.
    mappoint(rec(view), m, frame.projected[nearest]);
    const pointd n{m.x, m.y};
    for (const line& l : drawn) {
      EXPECT_EQ(l.color, 5);
      EXPECT_GT(std::hypot(l.a.x - n.x, l.a.y - n.y), 1e-3) << phi;
      EXPECT_GT(std::hypot(l.b.x - n.x, l.b.y - n.y), 1e-3) << phi;
    }
  }
}

TEST_F(Drawing3d, APatchIsFilledThenOutlined) {
  gfx_scaleview(view, 0, 0, 1, 1);
  const size_t from = records(view).size();
  gfx3d_patch(view, {0.1, 0.1}, {0.9, 0.2}, {0.5, 0.8}, 4, 9);
  std::vector<const gfx_record*> drawn;
  auto all = records(view);
  for (size_t i = from; i < all.size(); ++i)
    if (all[i]->op == gfx_op_polyfill || all[i]->op == gfx_op_polyline) drawn.push_back(all[i]);
  // Fill must come before outline, or the fill would paint over the inner half of the edge. The
  // outline has four points because it repeats the first to close the triangle.
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0]->op, gfx_op_polyfill);
  EXPECT_EQ(drawn[0]->color, 4);
  EXPECT_EQ(drawn[0]->list.count, 3);
  EXPECT_EQ(drawn[1]->op, gfx_op_polyline);
  EXPECT_EQ(drawn[1]->color, 9);
  ASSERT_EQ(drawn[1]->list.count, 4);
  EXPECT_FLOAT_EQ(drawn[1]->list.data[3].x, drawn[1]->list.data[0].x);
  EXPECT_FLOAT_EQ(drawn[1]->list.data[3].y, drawn[1]->list.data[0].y);
}

TEST_F(Drawing3d, StereoRecordsCarryTheirEyesColoursAndModes) {
  gfx1d frame{};
  gfx3d_plotmap3(frame, rect3d{0, 0, 0, 1, 1, 1}, 3, pi / 3, 0.5, 0, 1, 1, 0.02, 1.0);
  gfx3d_stereo rg{};
  gfx3d_stereo_rg(rg, view, frame);
  EXPECT_EQ(rg.left_view, view);
  EXPECT_EQ(rg.right_view, view);
  EXPECT_EQ(rg.left_color, 1);
  EXPECT_EQ(rg.right_color, 2);
  EXPECT_EQ(rg.mode, 1);
  EXPECT_EQ(rg.fixed, 1);
  // The eye shift is offset times distance, 0.02 * 3 = 0.06, with opposite signs for the two eyes.
  EXPECT_EQ(rg.right.m[13], 0.06);
  EXPECT_EQ(rg.left.m[13], -0.06);
  gfx3d_stereo_color(rg, 9);
  EXPECT_EQ(rg.left_color, 1);  // red-cyan keeps its colours

  size_t from = records(view).size();
  gfx3d_drawline_stereo(rg, point3d{0, 0, 0}, point3d{1, 1, 1});
  std::vector<line> drawn = lines(view, from);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].color, 1);  // left eye first
  EXPECT_EQ(drawn[1].color, 2);
  // The eyes differ only by the sign of the offset: the same height, another x.
  EXPECT_NE(drawn[0].b.x, drawn[1].b.x);
  EXPECT_NEAR(drawn[0].a.y, drawn[1].a.y, 1e-6);
  for (const gfx_record* r : records(view)) {
    if (r->op == gfx_op_lineto) {
      EXPECT_EQ(r->second, 1) << "AND mode";
    }
  }

  gfx3d_stereo x{};
  // Here each eye has its own window, so both can share one colour, and since the record is not
  // fixed that colour can be changed.
  gfx3d_stereo_x(x, view, second, frame);
  EXPECT_EQ(x.left_color, 3);
  EXPECT_EQ(x.right_color, 3);
  EXPECT_EQ(x.mode, 0);
  EXPECT_EQ(x.fixed, 0);
  gfx3d_stereo_color(x, 9);
  EXPECT_EQ(x.left_color, 9);
  EXPECT_EQ(x.right_color, 9);
  from = records(second).size();
  pointd left{0, 0}, right{0, 0};
  // This overload draws from the two given pen positions to one new point and moves both pens to
  // its projections, so successive calls can chain a curve.
  gfx3d_drawline_stereo(x, left, right, point3d{1, 0, 0});
  drawn = lines(second, from);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].color, 9);
  pointd q;
  geom3d_project(q, x.right, point3d{1, 0, 0});
  EXPECT_EQ(right.x, q.x);
  EXPECT_EQ(right.y, q.y);
}

}  // namespace

namespace {

// The labels of a backing box seen from every side, above and below: each label (the
// stroke text after its justification) in the size it is given, the bound values in the
// number size and the names in the name size, none over another and all inside the view.
TEST_F(Drawing3d, BoxLabelsAreLegibleAndStandApart) {
  gfx1d frame{};
  gfx1d_init(frame);
  const rect3d box{-1.05, -1.05, -1.1, 1.05, 1.05, 1.1};
  strings x{}, y{}, z{};
  // Declared after the strings they hold, the scopes are destroyed first, while the strings still
  // exist.
  strings_scope hold_x(x), hold_y(y), hold_z(z);
  strings_copyto(x, "X");
  strings_copyto(y, "Y");
  strings_copyto(z, "SURFACE(u)");
  struct extent {
    // The bounds start inside out, so the first point sets all four, and a label without strokes
    // can be recognised later by x1 < x0.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  };
  for (double theta : {pi / 6, pi / 3, 0.45 * pi, 2 * pi / 3})
    for (double phi : {0.3, 1.9, 3.5, 1.375 * pi, 5.8}) {
      SCOPED_TRACE("theta " + std::to_string(theta) + ", phi " + std::to_string(phi));
      // The loop below reads every record of the view, so those of the previous angle must be gone
      // or the count of nine would not hold.
      gfx_clearview(view);
      gfx3d_plotmap3(frame, box, 2.5, theta, phi, 0, 1, 0, 0, 1.1);
      gfx_scaleview(view, frame.xlo, frame.ylo, frame.xhi, frame.yhi);
      gfx3d_backing_box(view, frame, box, box.zlo, box.zhi, x, y, z);
      // Each label begins with its justification; its strokes follow.
      std::vector<extent> labels;
      for (const gfx_record* r : records(view)) {
        if (r->op == gfx_op_textcenter) labels.emplace_back();
        if (r->op != gfx_op_polyline || labels.empty()) continue;
        extent& e = labels.back();
        for (int32_t i = 0; i < r->list.count; ++i) {
          const points& q = r->list.data[i];
          e.x0 = std::min<double>(e.x0, q.x), e.x1 = std::max<double>(e.x1, q.x);
          e.y0 = std::min<double>(e.y0, q.y), e.y1 = std::max<double>(e.y1, q.y);
        }
      }
      labels.erase(
          std::remove_if(labels.begin(), labels.end(), [](const extent& e) { return e.x1 < e.x0; }),
          labels.end());
      ASSERT_EQ(labels.size(), 9u) << "two values and a name for each axis";
      // Values: digits 144 / 256 of a cell high, a cell being 1/33.3 of the view (the number
      // size of 40 lines, over 1.2).
      const double digit = 144.0 / 256 / (40 / 1.2);
      for (size_t k = 0; k < labels.size(); ++k) {
        const extent& a = labels[k];
        EXPECT_GE(a.x0, -1e-6) << k;
        EXPECT_LE(a.x1, 1 + 1e-6) << k;
        EXPECT_GE(a.y0, -1e-6) << k;
        EXPECT_LE(a.y1, 1 + 1e-6) << k;
        // Labels come in threes, two bounds and then the name, so index 2 of each three is a name
        // and is not held to the digit size.
        if (k % 3 != 2) {
          EXPECT_GE(std::max(a.x1 - a.x0, a.y1 - a.y0), digit * 0.99) << k;
        }
        for (size_t j = 0; j < k; ++j) {
          const extent& b = labels[j];
          // Two boxes are apart when one lies wholly to a side of, above or below the other;
          // touching edges are allowed. Taking j below k tests each of the 36 pairs once.
          const bool apart = a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0;
          EXPECT_TRUE(apart) << "label " << k << " over label " << j;
        }
      }
    }
}

}  // namespace
