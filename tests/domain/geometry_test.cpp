// Plane geometry of edges against known answers: distances and moves along lines, arcs,
// elliptic arcs and traced curves, projections onto them, nearest points against dense
// sampling, and the traced length of a quarter circle.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "domain_fixture.h"
#include "test_support.h"

namespace {

using dfix::DomainTest;
const double pi = std::acos(-1.0);

class EdgeGeometry : public DomainTest {
 protected:
  // Checks get_dist(move_dist(s)) = s at n + 1 points of [0, L], and that the moved point
  // lies on the curve.
  // On a full turn the end is the start, where the distance is 0: s runs up to L only.
  void expect_round_trip(uint16_t k, double tol, int n = 200) {
    const edge& e = E(k);
    int last = std::fabs(e.arc.sweep) >= 2 * pi && e.shape != edges_line ? n - 1 : n;
    for (int i = 0; i <= last; ++i) {
      double s = e.length * i / n;
      pointd p{};
      edges_move_dist(e, d->joints, s, p);
      EXPECT_NEAR(edges_get_dist(e, d->joints, p), s, tol)
          << edges_shape_names[e.shape] << " sweep " << e.arc.sweep << " at s = " << s;
      pointd q = p;
      edges_push_to_bdry(e, q);
      EXPECT_NEAR(pointd_distance(p, q), 0, 1e-9) << "s = " << s;
    }
  }
};

TEST_F(EdgeGeometry, DistanceOfAMoveIsTheDistanceMovedOnEveryShape) {
  expect_round_trip(line_edge(1, 2, -3, 5), 1e-12);
  expect_round_trip(ellipse_edge(edges_arc, 1, -1, 2, 2, 0.3, 1.5 * pi), 1e-12);
  expect_round_trip(ellipse_edge(edges_arc, 0, 0, 1.5, 1.5, 2.0, -1.5 * pi), 1e-12);
  uint16_t full = ellipse_edge(edges_arc, 0, 0, 1, 1, 0.5, 2 * pi);
  expect_round_trip(full, 1e-12);
  pointd end{};
  edges_move_dist(E(full), d->joints, E(full).length, end);
  EXPECT_NEAR(pointd_distance(end, where(E(full).from)), 0, 1e-12);
  expect_round_trip(ellipse_edge(edges_erc, 0.5, 0, 2, 1, 0.3, 2.0), 1e-6);
  expect_round_trip(ellipse_edge(edges_erc, 0, 0, 1, 3, 1.0, -1.2), 1e-6);
}

TEST_F(EdgeGeometry, MovesAlongAnArcFollowTheCircle) {
  uint16_t k = ellipse_edge(edges_arc, 1, 2, 2, 2, 0.25, 1.5 * pi);
  EXPECT_NEAR(E(k).length, 3 * pi, 1e-15);
  for (double s : {0.0, 1.0, 2.5 * pi, 3 * pi}) {
    pointd p{};
    edges_move_dist(E(k), d->joints, s, p);
    EXPECT_NEAR(p.x, 1 + 2 * std::cos(0.25 + s / 2), 1e-13) << s;
    EXPECT_NEAR(p.y, 2 + 2 * std::sin(0.25 + s / 2), 1e-13) << s;
  }
  // Past the length: the to-joint.
  pointd p{}, end = where(E(k).to);
  edges_move_dist(E(k), d->joints, 4 * pi, p);
  EXPECT_NEAR(pointd_distance(p, end), 0, 1e-13);
}

TEST_F(EdgeGeometry, ArcDistancePastAHalfTurnIsMeasuredAlongTheSweep) {
  // The far end of a half circle (a chord of 2 r up to rounding) and points beyond it.
  uint16_t k = ellipse_edge(edges_arc, 0, 0, 1, 1, 0, 1.5 * pi);
  struct row {
    double angle, dist;
  } rows[] = {{pi, pi},
              {1.25 * pi, 1.25 * pi},
              {1.5 * pi, 1.5 * pi},
              {0.5 * pi, 0.5 * pi},
              {1.6 * pi, 1.6 * pi},   // in the gap, nearer the end
              {1.9 * pi, 0.1 * pi}};  // in the gap, nearer the start
  for (const row& r : rows)
    EXPECT_NEAR(edges_get_dist(E(k), d->joints, pointd{std::cos(r.angle), std::sin(r.angle)}),
                r.dist, 1e-12)
        << r.angle / pi << " pi";
  // The chord of a half circle, 2 r up to rounding: a distance, never NaN.
  uint16_t h = ellipse_edge(edges_arc, 0.1, 0.3, 0.7, 0.7, 0.1, pi);
  pointd far{0.1 + 0.7 * std::cos(0.1 + pi) * (1 + 1e-16), 0.3 + 0.7 * std::sin(0.1 + pi)};
  EXPECT_NEAR(edges_get_dist(E(h), d->joints, far), 0.7 * pi, 1e-12);
}

TEST_F(EdgeGeometry, MoveAlongAnEquationEdgePastItsEndGivesTheToJoint) {
  uint16_t k = eqn_edge(dfix::circle(1), 1, 0, 0, 1, rectd{-2, -2, 2, 2});
  pointd p{9, 9};
  edges_move_dist(E(k), d->joints, E(k).length + 0.1, p);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 1);
  p = pointd{9, 9};
  edges_move_dist(E(k), d->joints, E(k).length, p);
  EXPECT_EQ(p.y, 1);
}

TEST_F(EdgeGeometry, QuarterCircleTracesToItsLength) {
  uint16_t k = eqn_edge(dfix::circle(1), 1, 0, 0, 1, rectd{-2, -2, 2, 2});
  const edge& e = E(k);
  EXPECT_NEAR(e.length, pi / 2, 1e-4);
  ASSERT_GE(e.points.count, 5);
  EXPECT_EQ(e.points(1).x, 1);
  EXPECT_EQ(e.points(e.points.count).y, 1);
  double prev = -1;
  for (int32_t i = 1; i <= e.points.count; ++i) {
    double angle = std::atan2(e.points(i).y, e.points(i).x);
    EXPECT_GT(angle, prev) << "points run in order along the curve";
    prev = angle;
    EXPECT_NEAR(std::hypot(e.points(i).x, e.points(i).y), 1, 1e-9);
    // Each cumulative length is the arc length to its point.
    EXPECT_NEAR(e.cumlen(i), angle, 1e-4) << i;
    if (i < e.points.count) {
      EXPECT_LT(e.bulges(i), 0);  // the curve bends right of the chord's direction
    }
  }
  // Each middle point stands within 0.02 of the chord of the edge's joints off its chord.
  for (int32_t i = 1; i + 2 <= e.points.count; i += 2)
    EXPECT_LE(lined_line_distance(e.points(i + 1), e.points(i), e.points(i + 2)),
              0.02 * std::sqrt(2.0) + 1e-12);
  // Traced the other way round, it bends left.
  uint16_t back = eqn_edge(dfix::circle(1), 0, 1, 1, 0, rectd{-2, -2, 2, 2});
  EXPECT_NEAR(E(back).length, pi / 2, 1e-4);
  EXPECT_GT(E(back).bulges(1), 0);
  // Distances along the traced curve.
  for (double t : {0.1, 0.5, 1.0, 1.4})
    EXPECT_NEAR(edges_get_dist(E(k), d->joints, pointd{std::cos(t), std::sin(t)}), t, 1e-4) << t;
}

TEST_F(EdgeGeometry, StraightEquationCurveTracesIntoThreePoints) {
  uint16_t k = eqn_edge(dfix::straight(1, 1, -2), 2, 0, 0, 2, rectd{-1, -1, 3, 3});
  const edge& e = E(k);
  EXPECT_EQ(e.points.count, 3);
  EXPECT_NEAR(e.length, std::sqrt(8.0), 1e-14);
  EXPECT_NEAR(e.bulges(1), 0, 1e-15);
  EXPECT_NEAR(e.bulges(2), 0, 1e-15);
  // The box is the joints' widened by a tenth of the length.
  EXPECT_NEAR(e.box.xlo, -0.1 * std::sqrt(8.0), 1e-14);
  EXPECT_NEAR(e.box.yhi, 2 + 0.1 * std::sqrt(8.0), 1e-14);
}

TEST_F(EdgeGeometry, PushToBoundaryLandsOnTheCurveAndStaysThere) {
  uint16_t shapes[] = {
      line_edge(0, 0, 3, 1),
      ellipse_edge(edges_arc, 1, 1, 2, 2, 0.5, 1.5 * pi),
      ellipse_edge(edges_erc, -1, 0, 3, 1, 0.2, 2.5),
      eqn_edge(dfix::circle(2), 2, 0, 0, 2, rectd{-3, -3, 3, 3}),
  };
  // Each curve as an implicit function, zero on it.
  auto residual = [&](const edge& e, const pointd& p) {
    switch (e.shape) {
      case edges_line: return e.ln.a * p.x + e.ln.b * p.y + e.ln.c;
      case edges_arc: return std::hypot(p.x - e.arc.cx, p.y - e.arc.cy) - e.arc.a;
      case edges_erc: return std::hypot((p.x - e.arc.cx) / e.arc.a, (p.y - e.arc.cy) / e.arc.b) - 1;
      default: return std::hypot(p.x, p.y) - 2;
    }
  };
  for (uint16_t k : shapes) {
    const edge& e = E(k);
    for (double x = 0.2; x < 2; x += 0.7)
      for (double y = 0.2; y < 2; y += 0.6) {
        // Newton on the traced curve starts near it, as the mesh's nodes do.
        if (e.shape == edges_eqn && std::fabs(std::hypot(x, y) - 2) > 0.5) continue;
        pointd p{x, y};
        edges_push_to_bdry(e, p);
        EXPECT_NEAR(residual(e, p), 0, 1e-12) << edges_shape_names[e.shape] << " " << x << " " << y;
        pointd q = p;
        edges_push_to_bdry(e, q);
        EXPECT_NEAR(q.x, p.x, 1e-13);
        EXPECT_NEAR(q.y, p.y, 1e-13);
      }
  }
}

TEST_F(EdgeGeometry, PointAtTheCentreStaysWhereItIs) {
  uint16_t arc = ellipse_edge(edges_arc, 1, 2, 1, 1, 0, pi);
  uint16_t erc = ellipse_edge(edges_erc, 1, 2, 2, 1, 0, pi);
  for (uint16_t k : {arc, erc}) {
    pointd p{1, 2};
    edges_push_to_bdry(E(k), p);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 2);
    // The distance to the edge from its centre goes to the nearer joint (the to-joint on
    // the tie of an arc).
    pointd q{};
    double dist = edges_edge_distance(E(k), d->joints, pointd{1, 2}, q, 0);
    EXPECT_NEAR(dist, E(k).arc.a, 1e-15);
    EXPECT_EQ(q.x, where(E(k).to).x);
  }
}

// The distance from p to the curve by dense sampling, with the sample point nearest p.
template <class Curve>
double sampled_distance(Curve at, const pointd& p, int n = 200000) {
  double best = 1e300;
  for (int i = 0; i <= n; ++i) best = std::min(best, pointd_distance(p, at(double(i) / n)));
  return best;
}

TEST_F(EdgeGeometry, EdgeDistanceAgreesWithDenseSampling) {
  uint16_t line = line_edge(-1, -0.5, 1.5, 0.8);
  uint16_t arc = ellipse_edge(edges_arc, 0, 0, 1, 1, 0.4, 1.5 * pi);
  uint16_t cw = ellipse_edge(edges_arc, 0.2, 0, 1.2, 1.2, 2.5, -1.3 * pi);
  uint16_t curve = eqn_edge(dfix::circle(1), 1, 0, 0, 1, rectd{-2, -2, 2, 2});
  auto on_line = [&](double u) {
    pointd a = where(E(line).from), b = where(E(line).to);
    return pointd{a.x + u * (b.x - a.x), a.y + u * (b.y - a.y)};
  };
  auto on_arc_of = [&](uint16_t k) {
    return [this, k](double u) {
      const edges_ellipse& c = E(k).arc;
      double t = c.t0 + u * c.sweep;
      return pointd{c.cx + c.a * std::cos(t), c.cy + c.a * std::sin(t)};
    };
  };
  auto on_quarter = [](double u) { return pointd{std::cos(u * pi / 2), std::sin(u * pi / 2)}; };
  for (double x = -1.9; x < 2; x += 0.35)
    for (double y = -1.85; y < 2; y += 0.4) {
      pointd p{x, y}, q{};
      EXPECT_NEAR(edges_edge_distance(E(line), d->joints, p, q, 0), sampled_distance(on_line, p),
                  1e-8)
          << "line " << x << " " << y;
      EXPECT_NEAR(pointd_distance(p, q), sampled_distance(on_line, p), 1e-8);
      EXPECT_NEAR(edges_edge_distance(E(arc), d->joints, p, q, 0),
                  sampled_distance(on_arc_of(arc), p), 1e-8)
          << "arc " << x << " " << y;
      EXPECT_NEAR(edges_edge_distance(E(cw), d->joints, p, q, 0),
                  sampled_distance(on_arc_of(cw), p), 1e-8)
          << "cw arc " << x << " " << y;
      // Newton starts near the curve and ends within the edge's box.
      if (std::fabs(std::hypot(x, y) - 1) < 0.45 && x > 0 && y > 0) {
        EXPECT_NEAR(edges_edge_distance(E(curve), d->joints, p, q, 0),
                    sampled_distance(on_quarter, p), 1e-6)
            << "curve " << x << " " << y;
      }
    }
}

TEST_F(EdgeGeometry, BeyondTheEndOfALineTheNearerJointAndTheToJointOnATie) {
  uint16_t k = line_edge(0, 0, 2, 0);
  pointd q{};
  EXPECT_DOUBLE_EQ(edges_edge_distance(E(k), d->joints, pointd{3, 1}, q, 0), std::sqrt(2.0));
  EXPECT_EQ(q.x, 2);
  EXPECT_DOUBLE_EQ(edges_edge_distance(E(k), d->joints, pointd{1, 0.5}, q, 0), 0.5);
  EXPECT_EQ(q.x, 1);
  // A foot within the tolerance past the end still counts as on the edge.
  EXPECT_DOUBLE_EQ(edges_edge_distance(E(k), d->joints, pointd{2.05, 0.5}, q, 0.1), 0.5);
  // Equal distances from both joints with the foot outside: a zero-length reach.
  EXPECT_EQ(edges_get_dist(E(k), d->joints, where(E(k).to)), 2);
  EXPECT_EQ(edges_get_dist(E(k), d->joints, where(E(k).from)), 0);
}

TEST(CurveGeometry, EllipticArcLengthAgainstTheCircleAndDenseSums) {
  // A circle: r |dt| up to the rounding of the stored rule.
  EXPECT_NEAR(erc_length(0.3, 1.2, 2, 2), 2.4, 1e-9);
  EXPECT_NEAR(erc_length(0.3, -1.2, 2, 2), -2.4, 1e-9);
  // A short span of an ellipse against a fine midpoint sum.
  double a = 3, b = 1, t0 = 0.7, dt = 0.2, sum = 0;
  const int n = 100000;
  for (int i = 0; i < n; ++i) {
    double t = t0 + dt * (i + 0.5) / n;
    sum += std::hypot(a * std::sin(t), b * std::cos(t)) * dt / n;
  }
  EXPECT_NEAR(erc_length(t0, dt, a, b), sum, 1e-7);
  double dt_back = 0;
  ASSERT_TRUE(erc_move(erc_length(t0, dt, a, b), t0, a, b, dt_back));
  EXPECT_NEAR(dt_back, dt, 1e-8);
  ASSERT_TRUE(erc_move(1.5, 0.2, 2, 2, dt_back));
  EXPECT_NEAR(dt_back, 0.75, 1e-9);
}

TEST_F(EdgeGeometry, RadiusOfCurvatureOfTheEllipse) {
  uint16_t k = ellipse_edge(edges_erc, 1, -1, 3, 2, 0, pi);
  uint16_t c = ellipse_edge(edges_erc, 0, 0, 1.5, 1.5, 0, pi);
  for (double t = 0.1; t < 6.3; t += 0.5) {
    pointd p{1 + 3 * std::cos(t), -1 + 2 * std::sin(t)};
    double s = 9 * std::sin(t) * std::sin(t) + 4 * std::cos(t) * std::cos(t);
    EXPECT_NEAR(edges_erc_rad(E(k), p), std::pow(s, 1.5) / 6, 1e-12) << t;
    EXPECT_NEAR(edges_erc_rad(E(c), pointd{1.5 * std::cos(t), 1.5 * std::sin(t)}), 1.5, 1e-13);
  }
}

TEST(CurveGeometry, ProjectionOntoAnEquationCurve) {
  rectd rect{-2, -2, 2, 2};
  dfix::curve_trees c = dfix::circle(1);
  pointd p{0.6, 0.8};  // on the curve: the first step is below the tolerance
  EXPECT_TRUE(edges_push_to_curve(p, c.eqn, c.grad, rect));
  EXPECT_NEAR(p.x, 0.6, 1e-15);
  p = pointd{1.5, 0.3};
  EXPECT_TRUE(edges_push_to_curve(p, c.eqn, c.grad, rect));
  EXPECT_NEAR(std::hypot(p.x, p.y), 1, 1e-12);
  EXPECT_NEAR(p.y / p.x, 0.2, 1e-12);  // along the gradient: radially
  // A vanishing gradient (the centre) ends at once with false.
  p = pointd{0, 0};
  EXPECT_FALSE(edges_push_to_curve(p, c.eqn, c.grad, rect));
  trees_free(c.eqn);
  trees_free(c.grad);
  // Newton on x^3 - 2x + 2 from x = 0 cycles between 0 and 1 for ever: the step limit ends
  // it with false and the point as it was.
  using namespace dfix;
  curve_trees cycle{add(sub(mul(mul(X(), X()), X()), mul(num(2), X())), num(2)),
                    grad(sub(mul(num(3), mul(X(), X())), num(2)), num(0))};
  p = pointd{0, 0.5};
  EXPECT_FALSE(edges_push_to_curve(p, cycle.eqn, cycle.grad, rect));
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0.5);
  trees_free(cycle.eqn);
  trees_free(cycle.grad);
}

TEST_F(EdgeGeometry, ShapesWithoutPlaneGeometryAreFatal) {
  uint16_t k = edges_new_edge(d->edges, joint_at(0, 0), joint_at(1, 0));
  E(k).shape = edges_line3;
  fatal_trap_scope trap;
  pointd p{}, q{};
  const struct {
    const char* text;
    void (*call)(const edge&, const joints_table&, pointd&, pointd&);
  } rows[] = {
      {"BAD EDGE SHAPE",
       [](const edge& e, const joints_table& j, pointd& a, pointd&) { edges_get_dist(e, j, a); }},
      {"BAD CURVETYPE", [](const edge& e, const joints_table& j, pointd& a,
                           pointd&) { edges_move_dist(e, j, 1, a); }},
      {"ILLEGAL CURVE TYPE",
       [](const edge& e, const joints_table&, pointd& a, pointd&) { edges_push_to_bdry(e, a); }},
      {"ILLEGAL SHAPE", [](const edge& e, const joints_table& j, pointd& a,
                           pointd& b) { edges_edge_distance(e, j, a, b, 0); }},
  };
  for (const auto& r : rows) {
    try {
      r.call(E(k), d->joints, p, q);
      ADD_FAILURE() << r.text << " not raised";
    } catch (const fatal_caught& f) {
      EXPECT_NE(f.message.find(r.text), std::string::npos) << f.message;
    }
  }
}

}  // namespace
