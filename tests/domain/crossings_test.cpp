// Crossings of segments with edges against dense sampling, order and tangency, two circles
// with a known crossing, splitting edges (both halves stay on the curve and keep the sense),
// the joint-edge lists and the counts of axis-parallel rays.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "domain_fixture.h"
#include "test_support.h"

namespace {

using dfix::DomainTest;
const double pi = std::acos(-1.0);

class Crossings : public DomainTest {
 protected:
  void TearDown() override {
    pointd_free(list);
    edges_free_crossings();
    DomainTest::TearDown();
  }
  int32_t cross(uint16_t k, pointd a, pointd b, double tol) {
    return edges_cross_edge(list, E(k), d->joints, a, b, tol);
  }
  pointd_list list{};
};

TEST_F(Crossings, FullCircleListsTheCrossingNearerItsFromJointFirstEitherWay) {
  uint16_t k = ellipse_edge(edges_arc, 0, 0, 1, 1, 0, 2 * pi);  // from (1, 0)
  const double h = std::sqrt(0.75);
  for (int way = 0; way < 2; ++way) {
    pointd a{-2, 0.5}, b{2, 0.5};
    ASSERT_EQ(way == 0 ? cross(k, a, b, 0) : cross(k, b, a, 0), 2);
    EXPECT_NEAR(list(1).x, h, 1e-15);
    EXPECT_NEAR(list(2).x, -h, 1e-15);
    EXPECT_NEAR(list(1).y, 0.5, 1e-15);
  }
  EXPECT_EQ(cross(k, pointd{0.3, 0.3}, pointd{0.3, 0.3}, 0), 0);  // a point crosses nothing
  // A tangent touches once.
  ASSERT_EQ(cross(k, pointd{-2, 1}, pointd{2, 1}, 0), 1);
  EXPECT_NEAR(list(1).x, 0, 1e-15);
  EXPECT_NEAR(list(1).y, 1, 1e-15);
  // A crossing within tol of the segment's own start does not count.
  EXPECT_EQ(cross(k, pointd{0, 0.9995}, pointd{0, 3}, 0.001), 0);
  EXPECT_EQ(cross(k, pointd{0, 0.9995}, pointd{0, 3}, 0), 1);
}

// Dense sampling of g along the segment: the sign changes where the crossing lies on the
// edge. Crossings near an end of the edge or the segment, and near tangencies, are too
// close to call, and such cases are left out.
struct sampled {
  bool clear;
  std::vector<pointd> at;
};
template <class G, class On>
sampled sample(pointd a, pointd b, G g, On on) {
  sampled s{true, {}};
  const int n = 4000;
  double u0 = 0, g0 = g(a);
  for (int i = 1; i <= n; ++i) {
    double u1 = double(i) / n;
    pointd p1{a.x + u1 * (b.x - a.x), a.y + u1 * (b.y - a.y)};
    double g1 = g(p1);
    if (std::fabs(g1) < 1e-3) s.clear = s.clear && std::fabs(g1 - g0) > 1e-5;
    if ((g0 < 0) != (g1 < 0)) {
      double lo = u0, hi = u1;
      for (int k = 0; k < 60; ++k) {
        double m = 0.5 * (lo + hi);
        pointd pm{a.x + m * (b.x - a.x), a.y + m * (b.y - a.y)};
        if ((g(pm) < 0) == (g0 < 0))
          lo = m;
        else
          hi = m;
      }
      pointd c{a.x + lo * (b.x - a.x), a.y + lo * (b.y - a.y)};
      int where = on(c);
      if (where == 2 || lo < 1e-3 || lo > 1 - 1e-3) s.clear = false;
      if (where == 1) s.at.push_back(c);
    }
    u0 = u1;
    g0 = g1;
  }
  return s;
}

TEST_F(Crossings, ArcsAndEllipsesAgreeWithDenseSampling) {
  std::mt19937 rng(117);
  std::uniform_real_distribution<double> u(-1, 1);
  struct shape {
    uint8_t kind;
    double a, b, t0, sweep;
  } shapes[] = {{edges_arc, 1, 1, 0.3, 1.5 * pi},
                {edges_arc, 1, 1, 2.0, -1.3 * pi},
                {edges_erc, 2, 0.7, 4.0, 1.2 * pi},
                {edges_erc, 0.8, 1.5, 1.0, -0.6 * pi},
                {edges_arc, 1.2, 1.2, 0, 2 * pi}};
  int compared = 0, found = 0;
  for (const shape& sh : shapes) {
    domain_clear(d);
    uint16_t k = ellipse_edge(sh.kind, 0.1, -0.2, sh.a, sh.b, sh.t0, sh.sweep);
    const edge& e = E(k);
    auto g = [&](pointd p) {
      double x = (p.x - 0.1) / sh.a, y = (p.y + 0.2) / sh.b;
      return x * x + y * y - 1;
    };
    auto on = [&](pointd p) {  // 1 on the arc, 0 off it, 2 too near an end to call
      if (on_arc(e.arc, p.x, p.y, -1e-6)) return 1;
      return on_arc(e.arc, p.x, p.y, 1e-6) ? 2 : 0;
    };
    for (int i = 0; i < 300; ++i) {
      pointd a{3 * u(rng), 3 * u(rng)}, b{3 * u(rng), 3 * u(rng)};
      sampled s = sample(a, b, g, on);
      if (!s.clear) continue;
      ++compared;
      int32_t n = cross(k, a, b, 0);
      ASSERT_EQ(n, int32_t(s.at.size())) << "shape " << int(sh.kind) << " case " << i;
      found += n;
      for (int32_t j = 1; j <= n; ++j) {
        // The same points, nearer the from-joint first.
        double best = 1e300;
        for (const pointd& c : s.at) best = std::min(best, pointd_distance(c, list(j)));
        EXPECT_LT(best, 1e-9);
      }
      if (n == 2) {
        EXPECT_LE(pointd_distance2(list(1), where(e.from)),
                  pointd_distance2(list(2), where(e.from)));
      }
    }
  }
  EXPECT_GT(compared, 1200);
  EXPECT_GT(found, 600);
}

TEST_F(Crossings, TracedCurveAgreesWithDenseSamplingOfItsEquation) {
  // A quarter of the unit circle traced from (1, 0) to (0, 1).
  uint16_t k = eqn_edge(dfix::circle(1), 1, 0, 0, 1, rectd{-2, -2, 2, 2});
  auto g = [](pointd p) { return p.x * p.x + p.y * p.y - 1; };
  auto on = [](pointd p) {
    double t = std::atan2(p.y, p.x);
    if (t > 1e-3 && t < pi / 2 - 1e-3) return 1;
    return t > -1e-3 && t < pi / 2 + 1e-3 ? 2 : 0;
  };
  std::mt19937 rng(118);
  std::uniform_real_distribution<double> u(-0.2, 1.4);
  int compared = 0;
  for (int i = 0; i < 400; ++i) {
    pointd a{u(rng), u(rng)}, b{u(rng), u(rng)};
    sampled s = sample(a, b, g, on);
    if (!s.clear) continue;
    ++compared;
    int32_t n = cross(k, a, b, 0);
    ASSERT_EQ(n, int32_t(s.at.size())) << i;
    // The chord point of the traced segment: within its bulge of the curve.
    for (int32_t j = 1; j <= n; ++j) {
      double best = 1e300;
      for (const pointd& c : s.at) best = std::min(best, pointd_distance(c, list(j)));
      EXPECT_LT(best, 0.02) << i;
    }
  }
  EXPECT_GT(compared, 250);
  // Through a curve point: counted once, in the segment that ends there.
  for (int32_t i = 2; i < E(k).points.count; ++i) {
    pointd p = E(k).points(i);
    EXPECT_EQ(cross(k, pointd{0.5 * p.x, 0.5 * p.y}, pointd{1.5 * p.x, 1.5 * p.y}, 0), 1) << i;
  }
}

TEST_F(Crossings, StraightTracedCurveParallelToASegmentHasNoCrossing) {
  uint16_t k = eqn_edge(dfix::straight(0, 1, 0), 0, 0, 1, 0, rectd{-1, -1, 2, 1});
  EXPECT_EQ(cross(k, pointd{0, 0.5}, pointd{1, 0.5}, 0), 0);
  EXPECT_EQ(cross(k, pointd{0.2, 0}, pointd{0.8, 0}, 0), 0);
  ASSERT_EQ(cross(k, pointd{0.4, -1}, pointd{0.4, 1}, 0), 1);
  EXPECT_NEAR(list(1).x, 0.4, 1e-12);
}

TEST_F(Crossings, SegmentListsBoundaryAndOrder) {
  line_edge(1, -1, 1, 1);
  line_edge(3, -1, 3, 1);
  vectord out{};
  edges_list_crossings(out, d->edges, d->joints, pointd{4, 0}, pointd{0, 0}, 0);
  ASSERT_EQ(out.length, 2);
  EXPECT_DOUBLE_EQ(out(1), 1);
  EXPECT_DOUBLE_EQ(out(2), 3);
  vectord_free(out);
  pointd first{};
  EXPECT_TRUE(edges_cross_boundary(d->edges, d->joints, pointd{4, 0}, pointd{0, 0.4}, first, 0));
  EXPECT_DOUBLE_EQ(first.x, 1);  // edge 1 comes first in the table
  EXPECT_FALSE(edges_cross_boundary(d->edges, d->joints, pointd{1.5, 0}, pointd{2.5, 0}, first, 0));
}

TEST_F(Crossings, TwoCirclesCrossWhereTheirClosedFormSays) {
  // Unit circles about (0, 0) and (1, 0) meet at (1/2, -+sqrt(3)/2).
  uint16_t k1 = ellipse_edge(edges_arc, 0, 0, 1, 1, -pi / 2, pi);
  uint16_t k2 = ellipse_edge(edges_arc, 1, 0, 1, 1, pi / 2, pi);
  ASSERT_EQ(edges_cross_arc_arc(list, E(k1), E(k2), d->joints, 0.1), 1);
  ASSERT_EQ(list.count, 1);
  EXPECT_NEAR(list(1).x, 0.5, 1e-4);
  EXPECT_NEAR(list(1).y, -std::sqrt(0.75), 1e-4);  // the first along the first circle
  // Disjoint circles, and an edge of length 0 (as extruded edges are): nothing, and an end.
  uint16_t k3 = ellipse_edge(edges_arc, 5, 0, 1, 1, 0, pi);
  EXPECT_EQ(edges_cross_arc_arc(list, E(k1), E(k3), d->joints, 0.1), 0);
  E(k3).length = 0;
  EXPECT_EQ(edges_cross_arc_arc(list, E(k3), E(k1), d->joints, 0.1), 0);
}

TEST_F(Crossings, ZeroCurveSplitsTheEdgesItCrosses) {
  // The square (0,0)-(2,2) against x = 1/2: its bottom and top are cut there.
  line_edge(0, 0, 2, 0);
  line_edge(2, 0, 2, 2);
  line_edge(2, 2, 0, 2);
  line_edge(0, 2, 0, 0);
  d->bound.tolerance = 1e-4;
  trees* f = dfix::sub(dfix::X(), dfix::num(0.5));
  vector2n lists{};
  vectorn made{};
  edges_intersect_eqn_edge(lists, made, d->edges, d->joints, d->bound, f);
  ASSERT_EQ(made.length, 2);
  for (int32_t i = 1; i <= 2; ++i) EXPECT_NEAR(d->joints(made(i)).x, 0.5, 1e-6);
  EXPECT_EQ(lists(1).length, 1);
  EXPECT_EQ(lists(2).length, 0);
  EXPECT_EQ(lists(3).length, 1);
  EXPECT_EQ(d->edges.count, 6);
  // f = 0 along a whole edge: the middle of a last interval, never 0/0.
  uint16_t k = line_edge(0, 5, 1, 5);
  trees* g = dfix::sub(dfix::Y(), dfix::num(5));
  uint16_t j = find_intersection(E(k), d->joints, 0, 1, 0, 0, 0.01, d->bound, g);
  ASSERT_NE(j, 0);
  EXPECT_EQ(d->joints(j).y, 5);
  EXPECT_GT(d->joints(j).x, 0);
  EXPECT_LT(d->joints(j).x, 0.01);
  trees_free(f);
  trees_free(g);
  vector2n_free(lists, 1);
  vectorn_free(made);
}

// ---- Splitting --------------------------------------------------------------------------

TEST_F(Crossings, SplitStraightEdgeHandsOverItsAttributes) {
  uint16_t k = line_edge(0, 0, 4, 0);
  E(k).bc = 7;
  E(k).feature = 1;
  E(k).spacing = -2;
  strings_copyto(E(k).name, "BOTTOM");
  uint16_t j = joint_at(1, 0);
  uint16_t n = edges_split(d->edges, k, d->joints, j, d->bound);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(E(k).from, j);
  EXPECT_EQ(E(k).to, 2);
  EXPECT_EQ(E(n).from, 1);
  EXPECT_EQ(E(n).to, j);
  EXPECT_EQ(E(n).bc, 7);
  EXPECT_EQ(E(n).feature, 1);
  EXPECT_EQ(E(n).spacing, -2);
  EXPECT_STREQ(strings_text(E(n).name), "BOTTOM");
  EXPECT_DOUBLE_EQ(E(n).length, 1);
  EXPECT_DOUBLE_EQ(E(k).length, 3);
  EXPECT_DOUBLE_EQ(E(n).box.xhi, 1);
}

TEST_F(Crossings, SplitArcsStayOnTheirCurveAndKeepTheirSense) {
  struct shape {
    uint8_t kind;
    double a, b, t0, sweep, at;  // at: the parameter of the split joint
  } shapes[] = {{edges_arc, 1, 1, 0.2, 1.5 * pi, 3.5},
                {edges_arc, 2, 2, 1.0, -1.3 * pi, -1.5},
                {edges_arc, 1, 1, 0.5, 2 * pi, 4.0},
                {edges_erc, 2, 1.5, 0.3, 1.2 * pi, 2.5},
                {edges_erc, 1, 3, 2.0, -1.1 * pi, -0.3}};
  for (const shape& sh : shapes) {
    SCOPED_TRACE(sh.sweep);
    domain_clear(d);
    uint16_t k = ellipse_edge(sh.kind, 1, 2, sh.a, sh.b, sh.t0, sh.sweep);
    double whole = E(k).length;
    uint16_t j = joint_at(1 + sh.a * std::cos(sh.at), 2 + sh.b * std::sin(sh.at));
    uint16_t n = edges_split(d->edges, k, d->joints, j, d->bound);
    if (sh.kind == edges_arc) {
      EXPECT_NEAR(E(n).length + E(k).length, whole, 1e-9 * whole);
    } else {
      // The three-point rule over a long sweep is the coarse one: both sums against the
      // length by dense sampling.
      double exact = 0;
      for (int i = 0; i < 100000; ++i) {
        double t = sh.t0 + sh.sweep * (i + 0.5) / 100000;
        exact += std::hypot(sh.a * std::sin(t), sh.b * std::cos(t)) * std::fabs(sh.sweep) / 100000;
      }
      EXPECT_NEAR(E(n).length + E(k).length, exact, 0.01 * exact);
      EXPECT_NEAR(whole, exact, 0.02 * exact);
    }
    for (uint16_t head : {n, k}) {
      const edge& e = E(head);
      EXPECT_EQ(e.arc.sweep > 0, sh.sweep > 0);
      for (int i = 0; i <= 50; ++i) {
        pointd p{};
        edges_move_dist(e, d->joints, e.length * i / 50, p);
        double u = (p.x - 1) / sh.a, v = (p.y - 2) / sh.b;
        EXPECT_NEAR(u * u + v * v, 1, 1e-9);
        edges_ellipse whole_arc{1, 2, sh.a, sh.b, sh.t0, sh.sweep};
        EXPECT_TRUE(on_arc(whole_arc, p.x, p.y, 1e-6)) << "head " << head << " at " << i;
      }
      pointd end{};
      edges_move_dist(e, d->joints, e.length, end);
      pointd target = where(e.to);
      EXPECT_NEAR(end.x, target.x, 1e-5);
      EXPECT_NEAR(end.y, target.y, 1e-5);
    }
  }
}

TEST_F(Crossings, SplitTracedCurveSharesItsPointsAndTrees) {
  uint16_t k = eqn_edge(dfix::circle(1), 1, 0, 0, 1, rectd{-2, -2, 2, 2});
  double whole = E(k).length;
  uint16_t j = joint_at(std::cos(0.3), std::sin(0.3));
  uint16_t n = edges_split(d->edges, k, d->joints, j, d->bound);
  EXPECT_EQ(E(n).curve, E(k).curve);
  EXPECT_EQ(E(k).curve->uses, 2);
  EXPECT_NEAR(E(n).length + E(k).length, whole, 1e-4);
  EXPECT_NEAR(E(n).length, 0.3, 1e-3);
  EXPECT_NEAR(E(k).length, pi / 2 - 0.3, 1e-3);
  for (uint16_t head : {n, k}) {
    const edge& e = E(head);
    EXPECT_EQ(e.points.count, e.cumlen.length);
    EXPECT_DOUBLE_EQ(e.cumlen(e.points.count), e.length);
    EXPECT_EQ(pointd_distance(e.points(1), where(e.from)), 0);
    EXPECT_EQ(pointd_distance(e.points(e.points.count), where(e.to)), 0);
    for (int i = 0; i <= 20; ++i) {
      pointd p{};
      edges_move_dist(e, d->joints, e.length * i / 20, p);
      EXPECT_NEAR(std::hypot(p.x, p.y), 1, 1e-9);
      EXPECT_NEAR(edges_get_dist(e, d->joints, p), e.length * i / 20, 2e-3);
    }
  }
}

TEST_F(Crossings, JoiningsListEachJointsEdgesAscendingAndOnce) {
  for (int i = 0; i < 5; ++i) joint_at(i, i * i);
  struct ends {
    uint16_t from, to;
  } edges[] = {{1, 2}, {2, 3}, {2, 4}, {4, 4}, {3, 1}};
  for (const ends& e : edges) edges_new_edge(d->edges, e.from, e.to);
  vectorn_one_more(d->joints(5).edges, 9);  // stale
  edges_joinings(d->edges, d->joints);
  const std::vector<std::vector<uint16_t>> expect = {{1, 5}, {1, 2, 3}, {2, 5}, {3, 4}, {}};
  for (uint16_t j = 1; j <= 5; ++j) {
    std::vector<uint16_t> got;
    for (int32_t i = 1; i <= d->joints(j).edges.length; ++i) got.push_back(d->joints(j).edges(i));
    EXPECT_EQ(got, expect[j - 1]) << "joint " << j;
  }
}

// ---- Axis-parallel rays -----------------------------------------------------------------

TEST_F(Crossings, RayCountsFollowTheStrictRules) {
  // Mirrored across the diagonal, the vertical ray sees what the horizontal one sees.
  for (int axis = 0; axis < 2; ++axis) {
    SCOPED_TRACE(axis);
    domain_clear(d);
    auto pt = [&](double u, double v) { return axis == 0 ? pointd{u, v} : pointd{v, u}; };
    auto count = [&](uint16_t k, pointd p) {
      return axis == 0 ? edges_cross_yline(E(k), d->joints, p)
                       : edges_cross_xline(E(k), d->joints, p);
    };
    auto line = [&](pointd a, pointd b) { return line_edge(a.x, a.y, b.x, b.y); };
    uint16_t l1 = line(pt(0, 0), pt(0, 2)), l2 = line(pt(0, 2), pt(1, 4));
    EXPECT_EQ(count(l1, pt(5, 1)), 1);
    EXPECT_EQ(count(l1, pt(0, 1)), 1);  // a straight edge crossing at p counts
    EXPECT_EQ(count(l1, pt(-1, 1)), 0);
    EXPECT_EQ(count(l1, pt(5, 2)), 0);  // through the shared joint: neither counts
    EXPECT_EQ(count(l2, pt(5, 2)), 0);
    // The unit circle as two half arcs; axis 1 uses the mirrored circle, the same circle.
    uint16_t upper = ellipse_edge(edges_arc, 0, 0, 1, 1, axis == 0 ? -pi / 2 : 0, pi);
    uint16_t lower = ellipse_edge(edges_arc, 0, 0, 1, 1, axis == 0 ? pi / 2 : pi, pi);
    // The arc "upper" holds the side of larger u, "lower" that of smaller u.
    EXPECT_EQ(count(upper, pt(2, 0.5)) + count(lower, pt(2, 0.5)), 2);
    EXPECT_EQ(count(lower, pt(0, 0.5)), 1);
    EXPECT_EQ(count(upper, pt(0, 0.5)), 0);
    EXPECT_EQ(count(upper, pt(std::sqrt(0.75), 0.5)), 0);  // a curved crossing at p does not
    EXPECT_EQ(count(upper, pt(2, 1.5)) + count(lower, pt(2, 1.5)), 0);
    // An elliptic arc: u = 2 cos t, v = 0.5 sin t over the whole turn.
    uint16_t ell = axis == 0 ? ellipse_edge(edges_erc, 0, 0, 2, 0.5, 0.1, 2 * pi)
                             : ellipse_edge(edges_erc, 0, 0, 0.5, 2, 0.1, 2 * pi);
    EXPECT_EQ(count(ell, pt(0, 0.25)), 1);
    EXPECT_EQ(count(ell, pt(3, 0.25)), 2);
    EXPECT_EQ(count(ell, pt(3, 0.6)), 0);
  }
}

}  // namespace
