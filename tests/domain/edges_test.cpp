// Edges and loops: the makers' reuse of equal edges, the copy, the bounding boxes of arcs,
// membership of long arcs, loops, and the release of shared equation trees.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "domain_fixture.h"
#include "raise_capture.h"
#include "test_support.h"

namespace {

using dfix::DomainTest;
const double pi = std::acos(-1.0);

TEST_F(DomainTest, MakersReuseAnEqualEdgeOfTheirOwnShape) {
  for (int i = 1; i <= 5; ++i) joint_at(i, i * i);
  // A line3 between 3 and 5 does not serve a line between them.
  EXPECT_EQ(edges_make_line3_edge(d->edges, d->joints, 3, 5, d->bound), 1);
  struct row {
    const char* what;
    int16_t result;
    uint16_t from, to;
    int kind;  // 0 line, 1 line3, 2 extrud with reference, base and tag
    int32_t extrusion;
    uint16_t base, tag;
    uint16_t count;  // edges in the table afterwards
  } rows[] = {
      {"new line 3-5", 2, 3, 5, 0, 0, 0, 0, 2},
      {"same direction", 2, 3, 5, 0, 0, 0, 0, 2},
      {"opposite direction", -2, 5, 3, 0, 0, 0, 0, 2},
      {"line3 reversed", -1, 5, 3, 1, 0, 0, 0, 2},
      {"new line 1-2", 3, 1, 2, 0, 0, 0, 0, 3},
      {"new extrud", 4, 1, 2, 2, 77, 3, 1, 4},
      {"extrud reversed", -4, 2, 1, 2, 77, 3, 1, 4},
      {"extrud, other tag", 5, 1, 2, 2, 77, 3, 2, 5},
      {"extrud, other base", 6, 1, 2, 2, 77, 4, 1, 6},
      {"extrud, other reference", 7, 1, 2, 2, 78, 3, 1, 7},
  };
  for (const row& r : rows) {
    int16_t got = r.kind == 0   ? edges_make_line_edge(d->edges, d->joints, r.from, r.to, d->bound)
                  : r.kind == 1 ? edges_make_line3_edge(d->edges, d->joints, r.from, r.to, d->bound)
                                : edges_make_extrud_edge(d->edges, d->joints, r.from, r.to,
                                                         d->bound, r.extrusion, r.base, r.tag);
    EXPECT_EQ(got, r.result) << r.what;
    EXPECT_EQ(d->edges.count, r.count) << r.what;
  }
  EXPECT_EQ(E(2).shape, edges_line);
  EXPECT_EQ(E(1).shape, edges_line3);
  EXPECT_EQ(E(1).length, std::sqrt(4.0 + 16.0 * 16.0));
  EXPECT_EQ(E(4).shape, edges_extrud);
  EXPECT_EQ(E(4).length, 0);
  EXPECT_EQ(edges_shortest(d->bound), 0);  // an extruded edge counts with length 0
}

TEST_F(DomainTest, LineParametersAndBox) {
  uint16_t k = line_edge(3, 1, 0, 5);
  const edge& e = E(k);
  EXPECT_EQ(e.length, 5);
  // (-B, A) runs from the from-joint to the to-joint; (A, B) is a unit normal.
  EXPECT_NEAR(-e.ln.b, -0.6, 1e-15);
  EXPECT_NEAR(e.ln.a, 0.8, 1e-15);
  EXPECT_NEAR(e.ln.a * 3 + e.ln.b * 1 + e.ln.c, 0, 1e-15);
  EXPECT_EQ(e.box.xlo, 0);
  EXPECT_EQ(e.box.yhi, 5);
  EXPECT_EQ(edges_shortest(d->bound), 5);
}

TEST_F(DomainTest, EquationEdgesAreEqualByTheirTrees) {
  rectd rect{-2, -2, 2, 2};
  uint16_t a = joint_at(1, 0), b = joint_at(0, 1);
  dfix::curve_trees c1 = dfix::circle(1), c2 = dfix::straight(1, 1, -1), c3 = dfix::circle(1);
  int64_t live = trees_live_count();
  EXPECT_EQ(edges_make_eqn_edge(d->edges, d->joints, a, b, d->bound, rect, c1.eqn, c1.grad), 1);
  EXPECT_EQ(edges_make_eqn_edge(d->edges, d->joints, a, b, d->bound, rect, c2.eqn, c2.grad), 2);
  // An equal tree between the same joints reversed: the first edge, and the given trees
  // (held by no edge) are freed.
  int64_t given = trees_live_count() - live;
  EXPECT_EQ(edges_make_eqn_edge(d->edges, d->joints, b, a, d->bound, rect, c3.eqn, c3.grad), -1);
  EXPECT_EQ(d->edges.count, 2);
  EXPECT_LT(trees_live_count() - live, given);
  // The same pair of trees between other joints: a new edge sharing the first one's record.
  uint16_t c = joint_at(-1, 0);
  EXPECT_EQ(edges_make_eqn_edge(d->edges, d->joints, b, c, d->bound, rect, c1.eqn, c1.grad), 3);
  EXPECT_EQ(E(3).curve, E(1).curve);
  EXPECT_EQ(E(1).curve->uses, 2);
}

TEST_F(DomainTest, EquationEdgeWithAMissingJointTakesATenthOfTheExtent) {
  bounding_check_bounds(d->bound, 0, 0);
  bounding_check_bounds(d->bound, 10, 4);
  uint16_t a = joint_at(1, 1);
  dfix::curve_trees c = dfix::straight(0, 1, -1);
  int16_t k =
      edges_make_eqn_edge(d->edges, d->joints, a, 0, d->bound, rectd{0, 0, 10, 4}, c.eqn, c.grad);
  EXPECT_EQ(k, 1);
  EXPECT_DOUBLE_EQ(E(1).length, 1.0);
  EXPECT_EQ(E(1).points.count, 0);
}

TEST_F(DomainTest, EquationEdgeBetweenCoincidentJointsIsRefused) {
  uint16_t a = joint_at(1, 0), b = joint_at(1, 0);
  dfix::curve_trees c = dfix::circle(1);
  int64_t live = trees_live_count() - 0;
  raise_capture capture;
  int code = recovery_code([&] {
    edges_make_eqn_edge(d->edges, d->joints, a, b, d->bound, rectd{-2, -2, 2, 2}, c.eqn, c.grad);
  });
  EXPECT_EQ(code, vem_code_reported);
  EXPECT_TRUE(raise_capture::last().exec);
  EXPECT_NE(raise_capture::last().message.find("joints 1 and 2"), std::string::npos)
      << raise_capture::last().message;
  EXPECT_EQ(d->edges.count, 0);
  EXPECT_LT(trees_live_count(), live);  // the trees no edge took are freed
}

TEST_F(DomainTest, CopyOfAnEquationEdgeKeepsItsTraceAndSharesItsTrees) {
  uint16_t k = eqn_edge(dfix::circle(1), 1, 0, 0, 1, rectd{-2, -2, 2, 2});
  edge& e = E(k);
  e.spacing = -3;
  e.tag = 12;
  e.bc = 4;
  e.left = 2;
  strings_copyto(e.name, "ARC");
  vectorn_one_more(e.faces, 6);
  uint16_t n = edges_copy_edge(d->edges, E(k));
  const edge& src = E(k);
  const edge& c = E(n);
  EXPECT_EQ(c.number, n);
  EXPECT_EQ(c.spacing, -3);
  EXPECT_EQ(c.tag, 12);
  EXPECT_EQ(c.bc, 4);
  EXPECT_EQ(c.left, 2);
  EXPECT_EQ(c.length, src.length);
  EXPECT_EQ(c.box.xhi, src.box.xhi);
  ASSERT_EQ(c.points.count, src.points.count);
  ASSERT_GT(c.points.count, 3);
  EXPECT_NE(c.points.data, src.points.data);
  for (int32_t i = 1; i <= c.points.count; ++i) {
    EXPECT_EQ(c.points(i).x, src.points(i).x);
    EXPECT_EQ(c.cumlen(i), src.cumlen(i));
    EXPECT_EQ(c.bulges(i), src.bulges(i));
  }
  EXPECT_STREQ(strings_text(c.name), "ARC");
  EXPECT_NE(c.name.text, src.name.text);
  EXPECT_EQ(c.faces(1), 6);
  EXPECT_EQ(c.curve, src.curve);
  EXPECT_EQ(c.curve->uses, 2);
  // The copy measures along the curve as the original does.
  pointd p{std::cos(0.7), std::sin(0.7)};
  EXPECT_EQ(edges_get_dist(c, d->joints, p), edges_get_dist(src, d->joints, p));
}

TEST(DomainCopy, FreeingADomainAndItsCopyReleasesEachSharedTreeOnce) {
  int64_t live = trees_live_count();
  domain* d = domain_new();
  uint16_t a = joints_new_joint(d->joints, 1, 0), b = joints_new_joint(d->joints, 0, 1);
  uint16_t c = joints_new_joint(d->joints, -1, 0);
  dfix::curve_trees t = dfix::circle(1);
  rectd rect{-2, -2, 2, 2};
  edges_make_eqn_edge(d->edges, d->joints, a, b, d->bound, rect, t.eqn, t.grad);
  edges_make_eqn_edge(d->edges, d->joints, b, c, d->bound, rect, t.eqn, t.grad);
  int64_t held = trees_live_count() - live;
  EXPECT_EQ(held, 16);  // the curve's trees, once
  domain* copy = domain_domain_copy(d);
  EXPECT_EQ(trees_live_count() - live, held);
  domain_free(d);
  EXPECT_EQ(trees_live_count() - live, held);  // still held by the copy
  EXPECT_NEAR(copy->edges(2).length, std::acos(-1.0) / 2, 1e-3);
  domain_free(copy);
  EXPECT_EQ(trees_live_count(), live);
}

TEST_F(DomainTest, ArcBoxTakesTheAxisPointsStrictlyInsideTheSweep) {
  struct row {
    double t0, sweep;
    double xlo, ylo, xhi, yhi;
  } rows[] = {
      // From (0.707, 0.707) to (-0.707, 0.707): only (0, 1) lies inside.
      {pi / 4, pi / 2, -std::sqrt(0.5), std::sqrt(0.5), std::sqrt(0.5), 1},
      // (1, 0) is the start and (0, 1) the end: neither counts.
      {0, pi / 2, 0, 0, 1, 1},
      // Three quarters: (-1, 0) and (0, 1) inside, (0, -1) is the end.
      {0, 1.5 * pi, -1, -1, 1, 1},
      // Clockwise three quarters from (0, 1): (1, 0), (0, -1), (-1, 0) inside.
      {pi / 2, -1.5 * pi, -1, -1, 1, 1},
  };
  for (const row& r : rows) {
    uint16_t k = ellipse_edge(edges_arc, 0, 0, 1, 1, r.t0, r.sweep);
    const rect3d& b = E(k).box;
    EXPECT_NEAR(b.xlo, r.xlo, 1e-12) << r.t0 << " " << r.sweep;
    EXPECT_NEAR(b.ylo, r.ylo, 1e-12) << r.t0 << " " << r.sweep;
    EXPECT_NEAR(b.xhi, r.xhi, 1e-12) << r.t0 << " " << r.sweep;
    EXPECT_NEAR(b.yhi, r.yhi, 1e-12) << r.t0 << " " << r.sweep;
  }
}

TEST(OnArc, OffsetIsTakenInTheSweepsSenseOverTheWholeTurn) {
  const edges_ellipse ccw{0, 0, 1, 1, 0, 1.5 * pi};
  const edges_ellipse cw{0, 0, 1, 1, 0, -1.5 * pi};
  struct row {
    const edges_ellipse* arc;
    double angle, tol;
    bool on;
  } rows[] = {
      {&ccw, 0.25 * pi, 0, true},
      {&ccw, 1.25 * pi, 0, true},  // more than pi from the start along the sweep
      {&ccw, 1.4 * pi, 0, true},
      {&ccw, 1.75 * pi, 0, false},  // in the gap
      {&ccw, 0, 0, false},          // the start itself, with tol 0
      {&ccw, 1.5 * pi, 0, false},   // the end itself, with tol 0
      {&ccw, 1.5 * pi, 1e-9, true},
      {&ccw, -1e-10, 1e-9, true},  // just before the start, within the tolerance
      {&cw, 0.75 * pi, 0, true},   // more than pi clockwise from the start
      {&cw, 1.75 * pi, 0, true},
      {&cw, 0.25 * pi, 0, false},  // the gap of the clockwise arc
  };
  for (const row& r : rows)
    EXPECT_EQ(on_arc(*r.arc, std::cos(r.angle), std::sin(r.angle), r.tol), r.on)
        << r.angle / pi << " pi, sweep " << r.arc->sweep / pi << " pi, tol " << r.tol;
  // A full turn holds every angle but the start (tol 0).
  const edges_ellipse full{0, 0, 1, 1, 1.0, 2 * pi};
  for (double t = 1.05; t < 7.2; t += 0.3) EXPECT_TRUE(on_arc(full, std::cos(t), std::sin(t), 0));
}

TEST_F(DomainTest, LoopsEnlistSignedEdgesAndFindTheirNames) {
  uint16_t l = edges_new_loop(d->loops);
  for (int16_t k : {int16_t{7}, int16_t{0}, int16_t{-4}}) vectori_one_more(d->loops(l).edges, k);
  edges_add_to_loop(d->loops, l, -4);  // held already: no change
  EXPECT_EQ(d->loops(l).edges.length, 3);
  edges_add_to_loop(d->loops, l, 9);  // takes the 0
  EXPECT_EQ(d->loops(l).edges(2), 9);
  edges_add_to_loop(d->loops, l, 4);  // +4 is not -4: appended
  EXPECT_EQ(d->loops(l).edges.length, 4);
  EXPECT_EQ(d->loops(l).edges(4), 4);
  uint16_t m = edges_new_loop(d->loops);
  uint16_t n = edges_new_loop(d->loops);
  strings_copyto(d->loops(n).name, "WALL");
  strings name{};
  strings_scope hold(name);
  strings_copyto(name, "wall");
  EXPECT_EQ(edges_find_loop_name(d->loops, name), n);
  EXPECT_STREQ(strings_text(name), "WALL");  // upper-cased in place
  strings_copyto(name, "");
  EXPECT_EQ(edges_find_loop_name(d->loops, name), 0);  // unnamed loops never match
  uint16_t c = edges_copy_loop(d->loops, d->loops(l));
  EXPECT_EQ(c, 4);
  EXPECT_EQ(d->loops(c).edges(4), 4);
  EXPECT_NE(d->loops(c).edges.data, d->loops(l).edges.data);
  (void)m;
}

TEST_F(DomainTest, LoopBuiltAlongABoundaryPath) {
  // A path around the unit square, closed back on its first joint, and again backwards.
  const double xy[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
  uint16_t l = edges_new_loop(d->loops);
  for (int i = 0; i < 4; ++i) {
    uint16_t a = joints_make_joint(d->joints, xy[i][0], xy[i][1], d->bound);
    uint16_t b = joints_make_joint(d->joints, xy[i + 1][0], xy[i + 1][1], d->bound);
    edges_add_to_loop(d->loops, l, edges_make_line_edge(d->edges, d->joints, a, b, d->bound));
  }
  uint16_t back = edges_new_loop(d->loops);
  for (int i = 4; i > 0; --i) {
    uint16_t a = joints_make_joint(d->joints, xy[i][0], xy[i][1], d->bound);
    uint16_t b = joints_make_joint(d->joints, xy[i - 1][0], xy[i - 1][1], d->bound);
    edges_add_to_loop(d->loops, back, edges_make_line_edge(d->edges, d->joints, a, b, d->bound));
  }
  EXPECT_EQ(d->joints.count, 4);
  EXPECT_EQ(d->edges.count, 4);
  EXPECT_EQ(E(4).to, 1);
  const int16_t forward[] = {1, 2, 3, 4}, backward[] = {-4, -3, -2, -1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(d->loops(l).edges(i + 1), forward[i]);
    EXPECT_EQ(d->loops(back).edges(i + 1), backward[i]);
  }
}

std::string loop_print(const loops_table& t, uint16_t k) {
  char* buf = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&buf, &size);
  edges_print(out, t, k);
  std::fclose(out);
  std::string text(buf, size);
  std::free(buf);
  return text;
}

TEST_F(DomainTest, LoopPrintBreaksAfterEveryTenthEntry) {
  uint16_t a = edges_new_loop(d->loops), b = edges_new_loop(d->loops);
  uint16_t c = edges_new_loop(d->loops);
  for (int16_t k = 1; k <= 10; ++k) edges_add_to_loop(d->loops, a, static_cast<int16_t>(-k));
  for (int16_t k = 1; k <= 11; ++k) edges_add_to_loop(d->loops, b, k);
  EXPECT_EQ(loop_print(d->loops, a),
            "Loop    1 has   10 Edges\n   -1   -2   -3   -4   -5   -6   -7   -8   -9  -10\n");
  EXPECT_EQ(loop_print(d->loops, b),
            "Loop    2 has   11 Edges\n    1    2    3    4    5    6    7    8    9   10\n"
            "   11\n");
  EXPECT_EQ(loop_print(d->loops, c), "Loop    3 has    0 Edges\n");
}

}  // namespace
