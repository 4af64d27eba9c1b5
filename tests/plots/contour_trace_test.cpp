// Level lines traced through curved cells, their tangents and step limits, and the joining
// of pieces into polylines.
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "plots/contour_trace.h"
#include "tmesh_fixture.h"

namespace {

using Tracing = TmeshTest;

// Crossings of the circle x^2 + y^2 = r^2 with the three straight edges of the cell: along
// an edge from P to Q, |P + t (Q - P)|^2 - r^2 is a quadratic in t.
void circle_crossings(const tmesh& m, int32_t c, double r) {
  crossing_crossings.count = 0;
  const int from[4] = {0, 2, 3, 1}, to[4] = {0, 3, 1, 2};
  for (uint16_t e = 1; e <= 3; ++e) {
    const pointd p = m.points(trimesh_node(m, c, from[e])), q = m.points(trimesh_node(m, c, to[e]));
    const double dx = q.x - p.x, dy = q.y - p.y;
    crossing_bcross2(dx * dx + dy * dy, 2 * (p.x * dx + p.y * dy), p.x * p.x + p.y * p.y - r * r, e,
                     1e-6);
  }
  crossing_clean_crossings(crossing_crossings);
}

void free_lines(pointv2d& lines) { pointv2d_free(lines, 1); }

TEST_F(Tracing, AQuadraticFieldTracesItsCircleAndMergesIntoOneRingPerLevel) {
  TmeshTest::grid6(mesh, 6);
  vectord u{};
  vectord_resize(u, mesh.points.count, mesh.points.count);
  for (int32_t n = 1; n <= mesh.points.count; ++n)
    u(n) = mesh.points(n).x * mesh.points(n).x + mesh.points(n).y * mesh.points(n).y;
  const double spacing = 0.02;
  pointv2d lines{};
  for (double r : {0.35, 0.6, 0.9}) {
    SCOPED_TRACE(r);
    lines.count = 0;
    elements_work work;
    double values[6], coef[poly_coef_count] = {};
    for (int32_t c = 1; c <= trimesh_cells(mesh); ++c) {
      trimesh_tlocalize(work, mesh, c, values, u);
      poly_poly_coef(coef, values, 5);
      circle_crossings(mesh, c, r);
      cell_contour(lines, crossing_crossings, coef, 5, work, r * r, spacing);
    }
    size_t points = 0;
    for (int32_t i = 1; i <= lines.count; ++i)
      for (int32_t k = 1; k <= lines(i).count; ++k, ++points)
        EXPECT_NEAR(std::hypot(lines(i)(k).x, lines(i)(k).y), r, 2e-6)
            << "piece " << i << " point " << k;
    EXPECT_GT(points, static_cast<size_t>(2 * M_PI * r / spacing * 0.8))
        << "points about a spacing apart";
    merge_polylines(lines, 0.1 * spacing);
    ASSERT_EQ(lines.count, 1);
    const pointd_list& ring = lines(1);
    EXPECT_LT(pointd_distance(ring(1), ring(ring.count)), spacing * 1.2) << "closes on itself";
    // Higher values lie on the left: the ring runs clockwise about the centre.
    double turn = 0;
    for (int32_t k = 1; k < ring.count; ++k)
      turn += ring(k).x * ring(k + 1).y - ring(k + 1).x * ring(k).y;
    EXPECT_LT(turn, 0);
  }
  free_lines(lines);
  vectord_free(u);
}

// The polynomial with every coefficient of a cubic set.
void some_cubic(double coef[poly_coef_count]) {
  std::fill(coef, coef + poly_coef_count, 0.0);
  const double v[10][3] = {{0, 0, 0.3}, {1, 0, 1.1}, {0, 1, -0.7}, {2, 0, 0.5},  {1, 1, -1.3},
                           {0, 2, 0.9}, {3, 0, 0.4}, {2, 1, 0.6},  {1, 2, -0.2}, {0, 3, 0.8}};
  for (const auto& e : v) coef[4 * static_cast<int>(e[0]) + static_cast<int>(e[1])] = e[2];
}

TEST_F(Tracing, TheTangentAndItsCurvatureMatchFiniteDifferences) {
  double coef[poly_coef_count];
  some_cubic(coef);
  const double x = 0.3, y = 0.25, h = 1e-6;
  auto field = [&](double a, double b) { return poly_poly_eval(coef, a, b, 6); };
  double t[2], k[2];
  const double n = ctangent(t, k, x, y, coef, 6);
  const double px = (field(x + h, y) - field(x - h, y)) / (2 * h);
  const double py = (field(x, y + h) - field(x, y - h)) / (2 * h);
  EXPECT_NEAR(n, std::hypot(px, py), 1e-7);
  EXPECT_NEAR(t[0], py / n, 1e-7);
  EXPECT_NEAR(t[1], -px / n, 1e-7);
  // dt/ds: the tangent a small step forward and back along itself.
  double ta[2], tb[2], dummy[2];
  const double s = 1e-5;
  ctangent(ta, dummy, x + s * t[0], y + s * t[1], coef, 6);
  ctangent(tb, dummy, x - s * t[0], y - s * t[1], coef, 6);
  EXPECT_NEAR(k[0], (ta[0] - tb[0]) / (2 * s), 1e-6);
  EXPECT_NEAR(k[1], (ta[1] - tb[1]) / (2 * s), 1e-6);
  // A stationary point leaves both outputs as they were.
  double zero[poly_coef_count] = {};
  zero[0] = 5;
  t[0] = t[1] = k[0] = k[1] = 42;
  EXPECT_EQ(ctangent(t, k, x, y, zero, 5), 0);
  EXPECT_EQ(t[0], 42);
  EXPECT_EQ(k[1], 42);
}

TEST_F(Tracing, TheStepLimitIsTheFirstPositiveFallingRoot) {
  const double none = 9.999999999999998e36;
  struct path {
    double a, b, c, limit;
  };
  const path table[] = {
      {1, 1, 0.5, none},  // no real root
      {0, 1, -1, none},   // crosses 0 rising at s = 1
      {1, -3, 2, 1},      // roots 1 (falling) and 2 (rising)
      {-1, 0, 1, 1},      // falls through 0 at 1; -1 lies behind
      {0, -2, 1, 0.5},    // a straight fall
      {1, 0, -1, none},   // rising at s = 1, and -1 lies behind
  };
  for (const path& p : table)
    EXPECT_EQ(steplimit(p.a, p.b, p.c), p.limit) << p.a << " " << p.b << " " << p.c;
}

// The 6-node cell on (0,0), (1,0), (0,1) carrying the values of the field f at its nodes.
template <class F>
void field_cell(tmesh& m, vectord& u, F f, double coef[poly_coef_count], elements_work& work) {
  TmeshTest::straight(m, 5, {0, 0}, {1, 0}, {0, 1}, 0);
  vectord_resize(u, 6, 6);
  for (int32_t n = 1; n <= 6; ++n) u(n) = f(m.points(n).x, m.points(n).y);
  double values[6];
  trimesh_tlocalize(work, m, 1, values, u);
  std::fill(coef, coef + poly_coef_count, 0.0);
  poly_poly_coef(coef, values, 5);
}

TEST_F(Tracing, ALineThroughTheCellStartsAtItsEntryOnlyAndAWalkStopsAt401Points) {
  vectord u{};
  double coef[poly_coef_count];
  elements_work work;
  field_cell(
      mesh, u, [](double x, double) { return x; }, coef, work);
  // x = 0.3 meets side 1 (x + y = 1) at (0.3, 0.7) and side 3 (y = 0) at (0.3, 0); the line
  // runs down with the higher values on its left.
  crossing_crossings.count = 0;
  crossing_aclist(0.3, 3);  // (0.3, 0) on edge 1 -> 2
  crossing_aclist(0.7, 1);  // l2 = 0.3, l3 = 0.7: the point (0.3, 0.7) on edge 2 -> 3
  pointv2d lines{};
  cell_contour(lines, crossing_crossings, coef, 5, work, 0.3, 0.05);
  ASSERT_EQ(lines.count, 1) << "the exit crossing starts nothing";
  const pointd_list& l = lines(1);
  EXPECT_DOUBLE_EQ(l(1).x, 0.3);
  EXPECT_DOUBLE_EQ(l(1).y, 0.7);
  EXPECT_NEAR(l(l.count).x, 0.3, 1e-12);
  EXPECT_NEAR(l(l.count).y, 0, 1e-9);
  EXPECT_GE(l.count, 14);
  for (int32_t k = 1; k <= l.count; ++k) EXPECT_NEAR(l(k).x, 0.3, 1e-12);
  // With a tiny spacing the walk ends after 400 steps.
  lines.count = 0;
  cell_contour(lines, crossing_crossings, coef, 5, work, 0.3, 1e-4);
  ASSERT_EQ(lines.count, 1);
  EXPECT_EQ(lines(1).count, 401);
  // One crossing alone traces nothing.
  lines.count = 0;
  crossing_crossings.count = 1;
  cell_contour(lines, crossing_crossings, coef, 5, work, 0.3, 0.05);
  EXPECT_EQ(lines.count, 0);
  free_lines(lines);
  vectord_free(u);
}

// ---- Merging --------------------------------------------------------------------------------

void add(pointv2d& lines, std::initializer_list<pointd> pts) {
  pointd_list& l = contour_new_polyline(lines);
  for (const pointd& p : pts) pointd_one_more(l, p);
}

std::vector<std::vector<std::pair<double, double>>> contents(const pointv2d& lines) {
  std::vector<std::vector<std::pair<double, double>>> out;
  for (int32_t i = 1; i <= lines.count; ++i) {
    out.emplace_back();
    for (int32_t k = 1; k <= lines(i).count; ++k)
      out.back().emplace_back(lines(i)(k).x, lines(i)(k).y);
  }
  return out;
}

using Merging = TmeshTest;
using P = std::pair<double, double>;
using ::testing::ElementsAre;

TEST_F(Merging, AChainJoinsInItsHeadsPlaceWithEachJointOnce) {
  pointv2d lines{};
  add(lines, {{5, 5}, {6, 6}});
  add(lines, {{0, 0}, {1, 0}});  // A
  add(lines, {{2, 0}, {3, 0}});  // C
  add(lines, {{1, 0}, {2, 0}});  // B
  merge_polylines(lines, 0.01);
  EXPECT_THAT(contents(lines), ElementsAre(ElementsAre(P{5, 5}, P{6, 6}),
                                           ElementsAre(P{0, 0}, P{1, 0}, P{2, 0}, P{3, 0})));
  // Two pieces ending at one point are not joined.
  lines.count = 0;
  add(lines, {{0, 0}, {1, 0}});
  add(lines, {{2, 0}, {1, 0}});
  merge_polylines(lines, 0.01);
  EXPECT_EQ(lines.count, 2);
  free_lines(lines);
}

TEST_F(Merging, TheNearerEndTakesTheStartAndATieKeepsTheFirstLink) {
  struct race {
    double first_end, second_end;
    bool first_wins;
  };
  for (const race& r :
       {race{0.0006, 0.0004, false}, race{0.0004, 0.0006, true}, race{0.0005, 0.0005, true}}) {
    pointv2d lines{};
    add(lines, {{0, 0}, {1, r.first_end}});
    add(lines, {{0, 1}, {1, -r.second_end}});
    add(lines, {{1, 0}, {2, 0}});
    merge_polylines(lines, 0.01);
    ASSERT_EQ(lines.count, 2);
    const int winner = r.first_wins ? 1 : 2;
    EXPECT_EQ(lines(winner).count, 3) << r.first_end << " " << r.second_end;
    EXPECT_EQ(lines(3 - winner).count, 2);
    free_lines(lines);
  }
}

TEST_F(Merging, PiecesClosingWithinASixtyFourthOfTheToleranceAreDropped) {
  pointv2d lines{};
  const double tol = 0.64;
  add(lines, {{0, 0}, {1, 1}, {0.0099, 0}});  // closes within 0.01
  add(lines, {{5, 0}, {6, 1}, {5.0101, 0}});  // does not
  merge_polylines(lines, tol);
  ASSERT_EQ(lines.count, 1);
  EXPECT_EQ(lines(1)(1).x, 5);
  free_lines(lines);
}

// Random pieces cut from random walks, shuffled, with a few stray ends: the bucket grid
// (from 21 polylines on) and the search of every polyline give the same result.
TEST_F(Merging, TheBucketGridAndTheExhaustiveSearchAgree) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> step(-0.05, 0.05), where(0, 1);
  for (int trial = 0; trial < 20; ++trial) {
    pointv2d a{}, b{};
    std::vector<std::vector<pointd>> pieces;
    for (int w = 0; w < 6; ++w) {
      pointd p{where(gen), where(gen)};
      for (int k = 0; k < 12; ++k) {
        std::vector<pointd> piece{p};
        for (int s = 0; s < 3; ++s) piece.push_back(p = pointd{p.x + step(gen), p.y + step(gen)});
        if (k % 5 == 4) piece.back().x += 0.003 * where(gen);  // a near miss of the next start
        pieces.push_back(piece);
      }
    }
    std::shuffle(pieces.begin(), pieces.end(), gen);
    for (const auto& piece : pieces)
      for (pointv2d* l : {&a, &b}) {
        pointd_list& line = contour_new_polyline(*l);
        for (const pointd& p : piece) pointd_one_more(line, p);
      }
    merge_polylines(a, 0.002);
    merge_polylines_exhaustive(b, 0.002);
    EXPECT_EQ(contents(a), contents(b)) << "trial " << trial;
    EXPECT_LT(a.count, static_cast<int32_t>(pieces.size()));
    free_lines(a);
    free_lines(b);
  }
}

TEST_F(Merging, ALevelOfMoreThan65535PiecesIsJoinedWhole) {
  // A serpentine path over a 265 x 265 lattice, cut into 70000 one-step pieces, shuffled.
  const int side = 265, count = 70000;
  std::vector<pointd> path;
  for (int j = 0; j < side && static_cast<int>(path.size()) <= count; ++j)
    for (int i = 0; i < side && static_cast<int>(path.size()) <= count; ++i)
      path.push_back(
          pointd{static_cast<double>(j % 2 == 0 ? i : side - 1 - i), static_cast<double>(j)});
  std::vector<int> order(count);
  for (int k = 0; k < count; ++k) order[static_cast<size_t>(k)] = k;
  std::shuffle(order.begin(), order.end(), std::mt19937(3));
  pointv2d lines{};
  for (int k : order) add(lines, {path[static_cast<size_t>(k)], path[static_cast<size_t>(k) + 1]});
  merge_polylines(lines, 0.1);
  ASSERT_EQ(lines.count, 1);
  ASSERT_EQ(lines(1).count, count + 1);
  for (int k = 0; k <= count; k += 997) {
    EXPECT_EQ(lines(1)(k + 1).x, path[static_cast<size_t>(k)].x);
    EXPECT_EQ(lines(1)(k + 1).y, path[static_cast<size_t>(k)].y);
  }
  free_lines(lines);
}

TEST_F(Merging, ExpandingABoxKeepsItsCentre) {
  rectd out{};
  expand_box(out, rectd{1, 2, 3, 6}, 1.05);
  EXPECT_DOUBLE_EQ(out.xlo, 0.95);
  EXPECT_DOUBLE_EQ(out.xhi, 3.05);
  EXPECT_DOUBLE_EQ(out.ylo, 1.9);
  EXPECT_DOUBLE_EQ(out.yhi, 6.1);
  expand_box(out, rectd{1, 2, 3, 6}, 1);
  EXPECT_DOUBLE_EQ(out.xlo, 1);
  EXPECT_DOUBLE_EQ(out.yhi, 6);
}

}  // namespace
