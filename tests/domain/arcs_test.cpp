// Arc construction: the five forms against hand-worked answers, reuse of equal arcs, the
// failure flag and the fatal texts, and over random input the properties every arc must
// have: both joints on its conic, and a move by its length from the from-joint reaching the
// to-joint.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "domain_fixture.h"
#include "test_support.h"

namespace {

using dfix::DomainTest;
const double pi = std::acos(-1.0);

// Wraps the construction call so that a test gives only joints, form and numbers. Everything works
// on the fixture's domain d, so edges and joints pile up within a test until domain_clear.
class Arcs : public DomainTest {
 protected:
  // Returns the joint's number. Points that fall together can get the same number, so tests on
  // random points must check for that.
  uint16_t at(double x, double y) { return joints_make_joint(d->joints, x, y, d->bound); }
  // Returns the edge number: positive for an edge in the asked direction, negative when an equal
  // edge is stored the other way round, and 0 when no arc can be made. Some bad input stops with a
  // fatal text instead. The bound is passed along because a new arc can widen it.
  int16_t make(uint16_t from, uint16_t to, uint16_t third, uint8_t form, double cx, double cy,
               double radius, double angle) {
    return edges_make_arc_edge(d->edges, d->joints, from, to, third, form, cx, cy, radius, angle,
                               d->bound);
  }
  // ((x - cx)/a)^2 + ((y - cy)/b)^2 at joint j.
  double conic(const edge& e, uint16_t j) {
    // The result is 1 on the curve whatever the half-axes are; a point twice as far from the
    // centre gives 4.
    double u = (d->joints(j).x - e.arc.cx) / e.arc.a, v = (d->joints(j).y - e.arc.cy) / e.arc.b;
    return u * u + v * v;
  }
};

// In form 0 the third joint lies beyond the arc, not on it, and this fixes the sense. From (1, 0)
// to (0, -1) with the third at 315 degrees, the short way would pass the third joint, so the arc
// turns three quarters counterclockwise.
TEST_F(Arcs, EachFormMakesTheArcWorkedOutByHand) {
  // For radius 5 over the chord from (0, 0) to (2, 0), half the chord is 1. The centre is
  // therefore sqrt(25 - 1) = s24 away from the chord, and half the sweep is asin(1/5).
  const double s24 = std::sqrt(24.0), half = std::asin(0.2), r2 = std::sqrt(0.5);
  struct row {
    const char* what;
    uint8_t form;
    double ax, ay, bx, by, tx, ty;  // from, to and (form 0) third joint
    // Each form takes its own part of these: form 1 the centre, form 2 the signed radius, forms 3
    // and 4 the angle, with form 3 turning about the centre.
    double cx, cy, radius, angle;   // the form's numbers
    // False where no arc exists. About (0, 0), for instance, an ellipse through (1, 0) has a = 1,
    // so it cannot reach (2, 1), where x / a is already 2.
    bool made;
    uint8_t shape;
    // Centre, half-axes, start parameter and signed sweep; a positive sweep runs counterclockwise.
    // Turning by pi / 2 over a chord of 2 gives the radius 1 / sin(pi / 4) = sqrt(2) and the
    // centre (1, 1).
    double ecx, ecy, ea, eb, et0, esweep;
    double ex, ey;  // the to-joint (form 3 makes it)
  } rows[] = {
      {"three points", 0,         1, 0, 0, 1, -1, 0,      0, 0, 0, 0,
       true,           edges_arc, 0, 0, 1, 1, 0,  pi / 2, 0, 1},
      {"three points past half a turn",
       0,
       1,
       0,
       0,
       -1,
       r2,
       -r2,
       0,
       0,
       0,
       0,
       true,
       edges_arc,
       0,
       0,
       1,
       1,
       0,
       1.5 * pi,
       0,
       -1},
      {"three points clockwise past half a turn",
       0,
       0,
       -1,
       1,
       0,
       r2,
       -r2,
       0,
       0,
       0,
       0,
       true,
       edges_arc,
       0,
       0,
       1,
       1,
       1.5 * pi,
       -1.5 * pi,
       1,
       0},
      {"three collinear points", 0, 0, 0, 1, 1, 2, 2, 0, 0, 0, 0, false, 0, 0, 0, 0, 0, 0, 0, 1, 1},
      {"circle about a centre",
       1,
       1,
       0,
       0,
       1,
       0,
       0,
       0,
       0,
       0,
       0,
       true,
       edges_arc,
       0,
       0,
       1,
       1,
       0,
       pi / 2,
       0,
       1},
      {"ellipse about a centre",
       1,
       1,
       0,
       0,
       2,
       0,
       0,
       0,
       0,
       0,
       0,
       true,
       edges_erc,
       0,
       0,
       1,
       2,
       0,
       pi / 2,
       0,
       2},
      {"nearly equal distances give the to-joint's circle",
       1,
       1,
       0,
       0,
       1 + 4e-7,
       0,
       0,
       0,
       0,
       0,
       0,
       true,
       edges_arc,
       0,
       0,
       1 + 4e-7,
       1 + 4e-7,
       0,
       pi / 2,
       0,
       1 + 4e-7},
      {"no ellipse about the centre meets both",
       1,
       1,
       0,
       2,
       1,
       0,
       0,
       0,
       0,
       0,
       0,
       false,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       2,
       1},
      {"equal x offsets at unequal distances",
       1,
       1,
       0,
       -1,
       3,
       0,
       0,
       0,
       0,
       0,
       0,
       false,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       -1,
       3},
      {"radius of half the chord",
       2,
       0,
       0,
       2,
       0,
       0,
       0,
       0,
       0,
       1,
       0,
       true,
       edges_arc,
       1,
       0,
       1,
       1,
       pi,
       -pi,
       2,
       0},
      {"positive radius: centre on the left",
       2,
       0,
       0,
       2,
       0,
       0,
       0,
       0,
       0,
       5,
       0,
       true,
       edges_arc,
       1,
       s24,
       5,
       5,
       1.5 * pi - half,
       2 * half,
       2,
       0},
      {"negative radius: centre on the right",
       2,
       0,
       0,
       2,
       0,
       0,
       0,
       0,
       0,
       -5,
       0,
       true,
       edges_arc,
       1,
       -s24,
       5,
       5,
       pi / 2 + half,
       -2 * half,
       2,
       0},
      {"turned a quarter", 3, 1, 0, 9, 9, 0,      0, 0, 0, 0, pi / 2, true,
       edges_arc,          0, 0, 1, 1, 0, pi / 2, 0, 1},
      {"turned three quarters",
       3,
       1,
       0,
       9,
       9,
       0,
       0,
       0,
       0,
       0,
       1.5 * pi,
       true,
       edges_arc,
       0,
       0,
       1,
       1,
       0,
       1.5 * pi,
       0,
       -1},
      {"turning by an angle",
       4,
       0,
       0,
       2,
       0,
       0,
       0,
       0,
       0,
       0,
       pi / 2,
       true,
       edges_arc,
       1,
       1,
       std::sqrt(2.0),
       std::sqrt(2.0),
       1.25 * pi,
       pi / 2,
       2,
       0},
      {"turning by no angle", 4, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, false, 0, 0, 0, 0, 0, 0, 0, 2, 0},
      {"unknown form", 5, 0, 0, 2, 0, 0, 0, 0, 0, 1, 1, false, 0, 0, 0, 0, 0, 0, 0, 2, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Starting empty makes the row's edge number 1 and keeps an equal arc of an earlier row from
    // being reused.
    domain_clear(d);
    uint16_t a = at(r.ax, r.ay), b = at(r.bx, r.by), t = at(r.tx, r.ty);
    int16_t k = make(a, b, t, r.form, r.cx, r.cy, r.radius, r.angle);
    EXPECT_EQ(edges_arc_failed(), !r.made);
    if (!r.made) {
      // A failure must leave the edge table as it was, not just return 0.
      EXPECT_EQ(k, 0);
      EXPECT_EQ(d->edges.count, 0);
      continue;
    }
    ASSERT_EQ(k, 1);
    const edge& e = E(1);
    EXPECT_EQ(e.shape, r.shape);
    EXPECT_EQ(e.from, a);
    EXPECT_NEAR(e.arc.cx, r.ecx, 1e-12);
    EXPECT_NEAR(e.arc.cy, r.ecy, 1e-12);
    EXPECT_NEAR(e.arc.a, r.ea, 1e-12);
    EXPECT_NEAR(e.arc.b, r.eb, 1e-12);
    EXPECT_NEAR(e.arc.t0, r.et0, 1e-12);
    EXPECT_NEAR(e.arc.sweep, r.esweep, 1e-12);
    // The to-joint is checked by its place, not against b, because form 3 makes its own and the
    // (9, 9) in those rows is ignored.
    EXPECT_NEAR(d->joints(e.to).x, r.ex, 1e-12);
    EXPECT_NEAR(d->joints(e.to).y, r.ey, 1e-12);
    // Only a circle has the closed form radius times sweep; an ellipse's length is checked in the
    // next test.
    if (r.shape == edges_arc) {
      EXPECT_NEAR(e.length, r.ea * std::fabs(r.esweep), 1e-12);
    }
  }
}

TEST_F(Arcs, TheCentreFormsLengthAndItsBoundsJoinTheDomain) {
  uint16_t a = at(1, 0), b = at(0, 1);
  ASSERT_EQ(make(a, b, 0, edges_arc_about, 0, 0, 0, 0), 1);
  EXPECT_DOUBLE_EQ(E(1).length, pi / 2);
  // The turn to the joint at (0, 2) on the ellipse a = 1, b = 2: its length by the rule.
  uint16_t c = at(0, 2);
  ASSERT_EQ(make(a, c, 0, edges_arc_about, 0, 0, 0, 0), 2);
  EXPECT_NEAR(E(2).length, erc_length(0, pi / 2, 1, 2), 1e-12);
  // Three quarters about the origin: the box reaches the circle's left and bottom.
  ASSERT_EQ(make(a, 0, 0, edges_arc_turned, 0, 0, 0, 1.5 * pi), 3);
  // The joints alone would not give this: the arc runs from (1, 0) to (0, -1) by way of (-1, 0),
  // so xmin comes from the curve between them. The ymax of 2 is left from the joint at (0, 2).
  EXPECT_DOUBLE_EQ(d->bound.xmin, -1);
  EXPECT_DOUBLE_EQ(d->bound.ymin, -1);
  EXPECT_DOUBLE_EQ(d->bound.ymax, 2);
}

// Reuse keeps one stored edge for a curve shared by two outlines, and the sign of the result tells
// the caller which way to run it.
TEST_F(Arcs, AnEqualArcIsReusedEitherWay) {
  uint16_t a = at(1, 0), b = at(0, 1);
  EXPECT_EQ(make(a, b, 0, edges_arc_about, 0, 0, 0, 0), 1);
  EXPECT_EQ(make(a, b, 0, edges_arc_about, 0, 0, 0, 0), 1);
  EXPECT_EQ(make(b, a, 0, edges_arc_about, 0, 0, 0, 0), -1);
  // The same circle through a third point; the angles are not compared.
  EXPECT_EQ(make(a, b, at(-1, 0), edges_arc_through, 0, 0, 0, 0), 1);
  // The turn to the joint at (0, 1) reuses it too.
  EXPECT_EQ(make(a, 0, 0, edges_arc_turned, 0, 0, 0, pi / 2), 1);
  // A centre off by more than 1 % of the radius is another arc.
  EXPECT_EQ(make(a, b, 0, edges_arc_about, 0.02, 0.02, 0, 0), 2);
  // Six constructions, two stored edges.
  EXPECT_EQ(d->edges.count, 2);
}

TEST_F(Arcs, FailureFlagAndFatalTexts) {
  uint16_t a = at(0, 0), b = at(2, 0);
  // The radius test asked beforehand agrees with the construction's own stop: half the
  // chord (here 1) is the shortest radius, within the tolerance.
  EXPECT_FALSE(edges_radius_spans(d->joints(a), d->joints(b), 0.5, 1e-7));
  // The sign only picks the side of the centre, so the size 0.999 is what counts, and it falls
  // short of 1 by more than the tolerance.
  EXPECT_FALSE(edges_radius_spans(d->joints(a), d->joints(b), -0.999, 1e-7));
  EXPECT_TRUE(edges_radius_spans(d->joints(a), d->joints(b), 1 - 1e-8, 1e-7));
  EXPECT_TRUE(edges_radius_spans(d->joints(a), d->joints(b), -5, 1e-7));
  // With both joints the same the chord is 0, so no radius is too short. The construction still
  // fails for such a pair, as the direct call further down shows, so this test alone does not
  // promise an arc.
  EXPECT_TRUE(edges_radius_spans(d->joints(a), d->joints(a), 0.5, 1e-7));
  // Position 0 means that the message starts with this text; a fatal text without it would give
  // npos.
  EXPECT_EQ(fatal_message([&] {
              make(a, b, 0, edges_arc_radius, 0, 0, 0.5, 0);
            }).find("Radius too small for distance."),
            0u);
  EXPECT_EQ(
      fatal_message([&] { make(a, b, 0, edges_arc_angle, 0, 0, 0, 1.5 * pi); }).find("ANGLE ERROR"),
      0u);
  // The fillet's own call sets the flag and leaves it set; the next construction clears it.
  edges_ellipse data{};
  edges_infer_arc2r(data, d->joints(a), d->joints(a), 1, 0);
  EXPECT_TRUE(edges_arc_failed());
  // Radius 1 is exactly half the chord, the shortest that still makes an arc.
  EXPECT_EQ(make(a, b, 0, edges_arc_radius, 0, 0, 1, 0), 1);
  EXPECT_FALSE(edges_arc_failed());
}

// The path through a third point goes on the same way: its first arc never holds it.
TEST_F(Arcs, ThreePointArcLeavesTheThirdPointForTheNextArc) {
  std::mt19937 rng(23);
  std::uniform_real_distribution<double> angle(0, 2 * pi);
  for (int i = 0; i < 500; ++i) {
    domain_clear(d);
    double t[3] = {angle(rng), angle(rng), angle(rng)};
    uint16_t j[3];
    for (int k = 0; k < 3; ++k) j[k] = at(3 + 2 * std::cos(t[k]), -1 + 2 * std::sin(t[k]));
    // Points drawn close together may share a joint, and three different joints are needed to fix
    // a circle.
    if (j[1] == j[0] || j[2] == j[0] || j[2] == j[1]) continue;
    ASSERT_EQ(make(j[0], j[1], j[2], edges_arc_through, 0, 0, 0, 0), 1);
    const edge& e = E(1);
    pointd c = where(j[2]);
    EXPECT_FALSE(on_arc(e.arc, c.x, c.y, 0)) << i;
    // Going on from the to-joint the same way reaches the third point before the start.
    edges_ellipse on = e.arc;
    // The circle's centre is (3, -1), so the to-joint's parameter comes from y + 1 and x - 3.
    on.t0 = std::atan2(where(j[1]).y + 1, where(j[1]).x - 3);
    // The rest of the full turn in the same sense: a sweep of 1.5 pi leaves 0.5 pi, and -1.5 pi
    // leaves -0.5 pi.
    on.sweep = e.arc.sweep > 0 ? 2 * pi - e.arc.sweep : -(2 * pi + e.arc.sweep);
    EXPECT_TRUE(on_arc(on, c.x, c.y, 0)) << i;
  }
}

// The joints are placed on a known circle or ellipse, so a solution exists for the forms that look
// for one. The fixed seed makes a failing case number repeatable.
TEST_F(Arcs, EveryArcMadeRunsThroughBothJointsAndItsLengthLeadsFromOneToTheOther) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> unit(0, 1);
  auto in = [&](double lo, double hi) { return lo + (hi - lo) * unit(rng); };
  int made[5] = {};
  for (int i = 0; i < 1000; ++i) {
    domain_clear(d);
    uint8_t form = static_cast<uint8_t>(i % 5);
    // Only form 1 can make an ellipse, so the other forms get equal half-axes.
    double cx = in(-3, 3), cy = in(-3, 3), a = in(0.5, 4), b = form == 1 ? in(0.5, 4) : a;
    double t0 = in(0, 2 * pi), t1 = in(0, 2 * pi), t2 = in(0, 2 * pi);
    uint16_t from = at(cx + a * std::cos(t0), cy + b * std::sin(t0));
    uint16_t to = at(cx + a * std::cos(t1), cy + b * std::sin(t1));
    uint16_t third = at(cx + a * std::cos(t2), cy + b * std::sin(t2));
    double chord = pointd_distance(where(from), where(to));
    // Joints nearly together fix the curve badly, and small rounding in them would swamp the
    // tolerances below.
    if (chord < 0.05 || pointd_distance(where(third), where(to)) < 0.05 ||
        pointd_distance(where(third), where(from)) < 0.05)
      continue;
    // Staying 0.1 % above half the chord avoids the fatal stop for a short radius. The chord is at
    // most 8, so the lower limit of about 4 stays below 6.
    double radius = (unit(rng) < 0.5 ? -1 : 1) * in(0.5 * chord * 1.001, 6);
    // Form 3 may turn almost all the way round. Form 4 stops with a fatal text at 1.5 pi, so its
    // angles are kept below half a turn.
    double angle = form == 3 ? (unit(rng) < 0.5 ? -1 : 1) * in(0.1, 2 * pi - 0.1)
                             : (unit(rng) < 0.5 ? -1 : 1) * in(0.1, pi - 0.1);
    int16_t k = make(from, to, third, form, cx, cy, radius, angle);
    // Joints mirrored about an axis of the ellipse give the same equation twice, which leaves a
    // and b open, so no single answer can be expected.
    if (form == 1 && std::fabs(a - b) > 1e-3 &&
        (std::fabs(std::cos(t0)) == std::fabs(std::cos(t1)) ||
         std::fabs(std::sin(t0)) == std::fabs(std::sin(t1))))
      continue;
    // The domain was just cleared, so there is no reversed edge to reuse and the number must be
    // positive.
    ASSERT_GT(k, 0) << "form " << int(form) << " case " << i;
    ++made[form];
    const edge& e = E(k);
    EXPECT_NEAR(conic(e, e.from), 1, 1e-9) << "form " << int(form) << " case " << i;
    EXPECT_NEAR(conic(e, e.to), 1, 1e-9) << "form " << int(form) << " case " << i;
    pointd p{};
    // Going the full length from the from-joint tests start, sense, sweep and length together: an
    // error in one of them would miss the to-joint.
    edges_move_dist(e, d->joints, e.length, p);
    double scale = std::max(e.arc.a, e.arc.b);
    EXPECT_NEAR(p.x, where(e.to).x, 2e-5 * scale) << "form " << int(form) << " case " << i;
    EXPECT_NEAR(p.y, where(e.to).y, 2e-5 * scale) << "form " << int(form) << " case " << i;
  }
  // Each form gets 200 of the 1000 cases. This bound keeps the skips above from quietly emptying
  // the test for one form.
  for (int f = 0; f < 5; ++f) EXPECT_GT(made[f], 150) << "form " << f;
}

}  // namespace
