// Lines and segments against independent computations: orientation tests for crossings,
// sampled and convex-search minima for the distances, plane coordinates for 3D crossings.
#include "geometry/lined.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

constexpr double big = 9.999999999999998e36;

std::mt19937_64 rng(20261231);
double uni(double lo = -1, double hi = 1) {
  return std::uniform_real_distribution<double>(lo, hi)(rng);
}
pointd rp() { return {uni(), uni()}; }
point3d rp3() { return {uni(), uni(), uni()}; }

double dist3(const point3d& a, const point3d& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                   (a.z - b.z) * (a.z - b.z));
}
point3d lerp(const point3d& a, const point3d& b, double s) {
  return {a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), a.z + s * (b.z - a.z)};
}

TEST(Lined, ImplicitLineHasItsNormalToTheRight) {
  line l;
  lined_line_params(l, {0, 0}, {1, 0});
  EXPECT_EQ(l.a, 0);
  EXPECT_EQ(l.b, -1);
  EXPECT_EQ(l.c, 0);
  EXPECT_EQ(l.a * 0 + l.b * -1 + l.c, 1);  // (0, -1) is one unit to the right
  for (int k = 0; k < 200; ++k) {
    pointd p1 = rp(), p2 = rp(), q = rp();
    lined_line_params(l, p1, p2);
    EXPECT_NEAR(l.a * l.a + l.b * l.b, 1, 1e-14);
    EXPECT_NEAR(l.a * p1.x + l.b * p1.y + l.c, 0, 1e-14);
    EXPECT_NEAR(l.a * p2.x + l.b * p2.y + l.c, 0, 1e-14);
    // Right of the line is the negative side of the height, which is positive to the left.
    EXPECT_NEAR(l.a * q.x + l.b * q.y + l.c, -lined_line_height(q, p1, p2), 1e-12);
  }
}

// Two points that coincide, or lie so close that the square of their distance is below the
// range of a double, give a line without a normal instead of a division by zero.
TEST(Lined, CoincidingPointsGiveNoNormal) {
  for (const pointd q : {pointd{0, 0}, pointd{1e-300, 1e-300}}) {
    line l{1, 1, 1};
    lined_line_params(l, {0, 0}, q);
    EXPECT_EQ(l.a, 0);
    EXPECT_EQ(l.b, 0);
    EXPECT_EQ(l.c, 0);
  }
}

TEST(Lined, ThreeDLineForms) {
  line3 l;
  lined_line3_params(l, {1, 2, 3}, {4, 6, 3});
  EXPECT_EQ(l.origin.z, 3);
  EXPECT_EQ(l.dir.y, 6);  // the second point, unchanged
  lined_line3_unit(l, {1, 2, 3}, {4, 6, 3});
  EXPECT_EQ(l.origin.x, 1);
  EXPECT_DOUBLE_EQ(l.dir.x, 0.6);
  EXPECT_DOUBLE_EQ(l.dir.y, 0.8);
  EXPECT_EQ(l.dir.z, 0);
}

TEST(Lined, CrossingsTable) {
  struct {
    pointd a, b, c, d;
    double eps;
    bool crosses;
  } table[] = {
      {{0, 0}, {2, 0}, {1, -1}, {1, 1}, 0.01, true},
      {{0, 0}, {2, 0}, {1, -1}, {1, 1}, 0.5, false},  // s = 0.5 is not above eps
      {{0, 0}, {1, 0}, {1, 0}, {1, 1}, 0, false},     // touching at an end
      {{0, 0}, {1, 0}, {0, 0}, {-1, 1}, 0, false},    // sharing an end
      {{0, 0}, {2, 0}, {1, 0}, {1, 1}, 0, false},     // a T: t = 0
      {{0, 0}, {1, 1}, {0, 1}, {1, 2}, 0, false},     // parallel
      {{0, 0}, {2, 0}, {1, 0}, {3, 0}, 0, false},     // collinear overlap: den 0
      {{0, 0}, {1, 0}, {2, -1}, {2, 1}, 0, false},    // beyond the end of AB
      {{0, 0}, {4, 4}, {0, 4}, {4, 0}, 0.49, true},
  };
  for (const auto& c : table) {
    pointd x{-7, -7};
    EXPECT_EQ(lined_insect(c.a, c.b, c.c, c.d, x, c.eps), c.crosses) << c.c.x << "," << c.c.y;
    EXPECT_EQ(lined_insect(c.a.x, c.a.y, c.b.x, c.b.y, c.c.x, c.c.y, c.d.x, c.d.y, c.eps),
              c.crosses);
    if (!c.crosses) {
      EXPECT_EQ(x.x, -7);  // untouched
    }
  }
  pointd x;
  ASSERT_TRUE(lined_insect({0, 0}, {2, 0}, {1, -1}, {1, 1}, x, 0.01));
  EXPECT_EQ(x.x, 1);
  EXPECT_EQ(x.y, 0);
}

double orient(const pointd& a, const pointd& b, const pointd& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

TEST(Lined, RandomCrossingsAgreeWithOrientationTests) {
  int crossings = 0;
  for (int k = 0; k < 5000; ++k) {
    pointd a = rp(), b = rp(), c = rp(), d = rp();
    bool proper = orient(a, b, c) * orient(a, b, d) < 0 && orient(c, d, a) * orient(c, d, b) < 0;
    pointd x{};
    bool got = lined_insect(a, b, c, d, x, 0);
    ASSERT_EQ(got, proper) << k;
    if (got) {
      ++crossings;
      EXPECT_NEAR(orient(a, b, x), 0, 1e-12);
      EXPECT_NEAR(orient(c, d, x), 0, 1e-12);
    }
  }
  EXPECT_GT(crossings, 500);
}

TEST(Lined, IntersectWidensTheRangeAlongTheLine) {
  line3 axis{{0, 0, 0}, {1, 0, 0}};
  lined_range r{big, -big};
  EXPECT_TRUE(lined_intersect(r, axis, {2, -1, 0}, {2, 1, 0}));
  EXPECT_EQ(r.lo, 2);
  EXPECT_EQ(r.hi, 2);
  EXPECT_TRUE(lined_intersect(r, axis, {5, -1, 0}, {6, 1, 0}));
  EXPECT_DOUBLE_EQ(r.hi, 5.5);
  EXPECT_FALSE(lined_intersect(r, axis, {0, 1, 0}, {3, 1, 0}));  // parallel
  EXPECT_FALSE(lined_intersect(r, axis, {1, 1, 0}, {1, 2, 0}));  // its line meets L off the segment
  EXPECT_TRUE(lined_intersect(r, axis, {-3, 0, 0}, {-3, 1, 0}));  // an end on L
  EXPECT_EQ(r.lo, -3);
  EXPECT_TRUE(lined_intersect(r, axis, {7, 1, 0}, {7, 0, 0}));  // the other end on L
  EXPECT_EQ(r.hi, 7);
  EXPECT_DOUBLE_EQ(r.lo, -3);
}

TEST(Lined, RandomIntersectionsInAPlaneThroughTheLine) {
  int hits = 0;
  for (int k = 0; k < 2000; ++k) {
    // L through o along u; the plane spanned by u and a unit e perpendicular to it.
    point3d o = rp3(), w = rp3(), u = rp3();
    double nu = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    u = {u.x / nu, u.y / nu, u.z / nu};
    double wu = w.x * u.x + w.y * u.y + w.z * u.z;
    point3d e = {w.x - wu * u.x, w.y - wu * u.y, w.z - wu * u.z};
    double ne = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
    e = {e.x / ne, e.y / ne, e.z / ne};
    // Segment from plane coordinates (t1, h1) to (t2, h2): it meets L where h = 0.
    double t1 = uni(-2, 2), h1 = uni(), t2 = uni(-2, 2), h2 = uni();
    auto at = [&](double t, double h) {
      return point3d{o.x + t * u.x + h * e.x, o.y + t * u.y + h * e.y, o.z + t * u.z + h * e.z};
    };
    lined_range r{big, -big};
    bool got = lined_intersect(r, line3{o, u}, at(t1, h1), at(t2, h2));
    if (h1 * h2 < 0 && std::fabs(h1) > 1e-3 && std::fabs(h2) > 1e-3) {
      ASSERT_TRUE(got) << k;
      double t = t1 + (t2 - t1) * h1 / (h1 - h2);
      EXPECT_NEAR(r.lo, t, 1e-9);
      EXPECT_NEAR(r.hi, t, 1e-9);
      ++hits;
    } else if (h1 * h2 > 0) {
      EXPECT_FALSE(got) << k;
    }
  }
  EXPECT_GT(hits, 500);
}

TEST(Lined, PositionRelativeToASegment) {
  pointd q{2, 1}, p1{0, 0}, p2{2, 0};
  EXPECT_EQ(lined_line_projection(q, p1, p2), 1);
  EXPECT_EQ(lined_line_elevation(q, p1, p2), 0.5);
  EXPECT_EQ(lined_line_height(q, p1, p2), 1);
  EXPECT_EQ(lined_line_height({2, -3}, p1, p2), -3);  // right of the direction
  double s, t;
  lined_line_relative(s, t, {-1, -2}, p1, p2);
  EXPECT_EQ(s, -0.5);
  EXPECT_EQ(t, -1);  // two units to the right of a segment of length 2
  // The point rebuilt from its projection and elevation.
  for (int k = 0; k < 100; ++k) {
    pointd a = rp(), b = rp(), x = rp();
    lined_line_relative(s, t, x, a, b);
    double dx = b.x - a.x, dy = b.y - a.y;
    EXPECT_NEAR(a.x + s * dx - t * dy, x.x, 1e-9);
    EXPECT_NEAR(a.y + s * dy + t * dx, x.y, 1e-9);
  }
}

TEST(Lined, PointToSegmentDistances) {
  struct {
    pointd q;
    double d;
  } table[] = {{{2, 1}, std::sqrt(2.0)}, {{0.5, 1}, 1}, {{-1, 0}, 1},
               {{0.5, -2}, 2},           {{1, 3}, 3},   {{0, 0}, 0}};
  for (const auto& c : table) {
    EXPECT_DOUBLE_EQ(lined_line_distance(c.q, {0, 0}, {1, 0}), c.d) << c.q.x << "," << c.q.y;
    point3d q3{c.q.x, c.q.y, 0};
    EXPECT_DOUBLE_EQ(lined_line_distance(q3, {0, 0, 0}, {1, 0, 0}), c.d);
  }
  // Against the least distance over a dense sampling of the segment.
  for (int k = 0; k < 300; ++k) {
    point3d q = rp3(), a = rp3(), b = rp3();
    double best = 1e300;
    const int n = 4000;
    for (int i = 0; i <= n; ++i) best = std::fmin(best, dist3(q, lerp(a, b, double(i) / n)));
    double got = lined_line_distance(q, a, b);
    EXPECT_LE(got, best + 1e-12);
    EXPECT_GE(got, best - dist3(a, b) / n);
    pointd q2{q.x, q.y}, a2{a.x, a.y}, b2{b.x, b.y};
    point3d q0{q.x, q.y, 0}, a0{a.x, a.y, 0}, b0{b.x, b.y, 0};
    EXPECT_NEAR(lined_line_distance(q2, a2, b2), lined_line_distance(q0, a0, b0), 1e-12);
  }
}

// Distance from x to segment rs, by clamping the projection (written apart from the code).
double to_segment(const point3d& x, const point3d& r, const point3d& s) {
  point3d d = {s.x - r.x, s.y - r.y, s.z - r.z};
  double t = ((x.x - r.x) * d.x + (x.y - r.y) * d.y + (x.z - r.z) * d.z) /
             (d.x * d.x + d.y * d.y + d.z * d.z);
  t = std::fmin(1.0, std::fmax(0.0, t));
  return dist3(x, lerp(r, s, t));
}

// The least distance between two segments: the distance from a point moving along PQ to the
// convex set RS is a convex function of its parameter, so a sampled start and a ternary
// search find the minimum.
double brute_segments(const point3d& p, const point3d& q, const point3d& r, const point3d& s) {
  const int n = 200;
  int best_i = 0;
  double best = 1e300;
  for (int i = 0; i <= n; ++i) {
    double d = to_segment(lerp(p, q, double(i) / n), r, s);
    if (d < best) best = d, best_i = i;
  }
  double lo = std::fmax(0.0, (best_i - 1.0) / n), hi = std::fmin(1.0, (best_i + 1.0) / n);
  for (int it = 0; it < 200; ++it) {
    double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
    if (to_segment(lerp(p, q, m1), r, s) < to_segment(lerp(p, q, m2), r, s))
      hi = m2;
    else
      lo = m1;
  }
  return std::fmin(best, to_segment(lerp(p, q, 0.5 * (lo + hi)), r, s));
}

TEST(Lined, SegmentToSegmentKnownCases) {
  // Parallel, one unit apart: through the four end distances.
  EXPECT_DOUBLE_EQ(lined_line_distance(point3d{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}), 1);
  EXPECT_DOUBLE_EQ(lined_line_distance(point3d{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {5, 1, 0}),
                   std::sqrt(2.0));
  // Skew lines whose closest pair lies inside both segments.
  EXPECT_DOUBLE_EQ(lined_line_distance(point3d{-1, 0, 0}, {1, 0, 0}, {0, -1, 1}, {0, 1, 1}), 1);
  // Skew, closest pair of the lines outside both segments: end to end.
  EXPECT_DOUBLE_EQ(lined_line_distance(point3d{1, 0, 0}, {2, 0, 0}, {0, 1, 1}, {0, 2, 1}),
                   std::sqrt(3.0));
  // Crossing segments.
  EXPECT_NEAR(lined_line_distance(point3d{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}), 0, 1e-15);
}

// Re-clamping only one parameter once overestimated about one random pair in twelve.
TEST(Lined, SegmentToSegmentIsTheTrueMinimumOverRandomPairs) {
  int outside = 0;
  for (int k = 0; k < 3000; ++k) {
    point3d p = rp3(), q = rp3(), r = rp3(), s = rp3();
    double got = lined_line_distance(p, q, r, s);
    double want = brute_segments(p, q, r, s);
    ASSERT_NEAR(got, want, 1e-9) << "pair " << k;
    if (got > 1e-3) ++outside;
  }
  EXPECT_GT(outside, 2000);
}

// Parallel segments in a slanted direction: c * c - 1 comes out as a tiny non-zero, and the
// closest pair of the lines computed from it is noise. Against the closed form: the offset
// between the lines, and the gap between the two parameter intervals along the direction.
TEST(Lined, SegmentToSegmentParallelUpToRounding) {
  for (int k = 0; k < 5000; ++k) {
    point3d d = rp3(), p = rp3(), off = rp3();
    double dd = d.x * d.x + d.y * d.y + d.z * d.z;
    double od = (off.x * d.x + off.y * d.y + off.z * d.z) / dd;
    off = {off.x - od * d.x, off.y - od * d.y, off.z - od * d.z};
    double h2 = off.x * off.x + off.y * off.y + off.z * off.z;
    double a0 = uni(-2, 2), a1 = uni(-2, 2);
    auto at = [&](double t, double e) {
      return point3d{p.x + e * off.x + t * d.x, p.y + e * off.y + t * d.y,
                     p.z + e * off.z + t * d.z};
    };
    double lo = std::fmin(a0, a1), hi = std::fmax(a0, a1);
    double gap = hi < 0 ? -hi : (lo > 1 ? lo - 1 : 0);
    double want = std::sqrt(h2 + gap * gap * dd);
    ASSERT_NEAR(lined_line_distance(at(0, 0), at(1, 0), at(a0, 1), at(a1, 1)), want, 1e-9 * want)
        << "pair " << k;
  }
}

}  // namespace
