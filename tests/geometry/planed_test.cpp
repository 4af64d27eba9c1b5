// Planes of triangles against direct checks (the corners lie on them, Heron's areas, both
// plane equations), the triangle overlap against sampling along the common line, the traps.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "base/math.h"
#include "geometry/planed.h"
#include "runtime/vem_alloc.h"
#include "test_support.h"

namespace {

// Expected in all three components of the crossing point when a segment runs parallel to the plane
// without lying in it; the last row of the segment table depends on this value.
constexpr double far = 9.999999999999998e36;

// The fixed seed makes runs repeatable, but the random tests share this one generator, so the
// triangles a test draws depend on which tests ran before it.
std::mt19937_64 rng(4242);
double uni(double lo = -1, double hi = 1) {
  return std::uniform_real_distribution<double>(lo, hi)(rng);
}
point3d rp3() { return {uni(), uni(), uni()}; }
double dot(const point3d& a, const point3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
point3d sub(const point3d& a, const point3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double len(const point3d& a) { return std::sqrt(dot(a, a)); }

// Works from side lengths alone, which keeps it independent of cross products. Sides 3, 4, 5 give
// s = 6 and the root of 6 * 3 * 2 * 1, so 6. The clamp at zero is needed because rounding can make
// the product of a very thin triangle slightly negative.
double heron(const point3d& a, const point3d& b, const point3d& c) {
  double x = len(sub(b, a)), y = len(sub(c, b)), z = len(sub(a, c));
  double s = 0.5 * (x + y + z);
  return std::sqrt(std::fmax(0.0, s * (s - x) * (s - y) * (s - z)));
}

TEST(Planed, UnitTriangle) {
  plane p;
  planed_plane_params(p, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  EXPECT_EQ(p.n.x, 0);
  EXPECT_EQ(p.n.y, 0);
  EXPECT_EQ(p.n.z, 1);
  EXPECT_EQ(p.d, 0);
  EXPECT_EQ(p.cross, 1);
  EXPECT_EQ(planed_plane_distance(p, {0, 0, 2}), 2);
  // The distance is signed: the normal of these corners is +z, so a point at z = -3 lies at -3,
  // and x and y play no part.
  EXPECT_EQ(planed_plane_distance({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, -3}), -3);
  EXPECT_EQ(planed_area(pointd{0, 0}, {1, 0}, {0, 1}), 0.5);
  // Swapping two corners reverses the turn and flips the sign in 2D. The 3D area below has no such
  // sign and stays 0.5 for the same swap.
  EXPECT_EQ(planed_area(pointd{0, 0}, {0, 1}, {1, 0}), -0.5);
  EXPECT_EQ(planed_area(point3d{0, 0, 0}, {0, 1, 0}, {1, 0, 0}), 0.5);
}

TEST(Planed, RandomTrianglesLieOnTheirPlanes) {
  for (int k = 0; k < 500; ++k) {
    point3d a = rp3(), b = rp3(), c = rp3(), x = rp3();
    plane p;
    planed_plane_params(p, a, b, c);
    EXPECT_NEAR(len(p.n), 1, 1e-14);
    for (const point3d& v : {a, b, c}) EXPECT_NEAR(planed_plane_distance(p, v), 0, 1e-13);
    // cross is the length of the edge cross product, twice the area. The tolerance is wide because
    // Heron's formula loses digits on thin triangles.
    EXPECT_NEAR(p.cross, 2 * heron(a, b, c), 1e-9);
    EXPECT_NEAR(planed_area(a, b, c), heron(a, b, c), 1e-9);
    double h = uni();
    // Moving any point by h along a unit normal must change its signed distance by h, which tests
    // direction and scale together, wherever the plane lies.
    point3d up = {x.x + h * p.n.x, x.y + h * p.n.y, x.z + h * p.n.z};
    EXPECT_NEAR(planed_plane_distance(p, up) - planed_plane_distance(p, x), h, 1e-13);
    // 2D: the shoelace formula, counter-clockwise positive.
    pointd a2{a.x, a.y}, b2{b.x, b.y}, c2{c.x, c.y};
    double shoelace = 0.5 * (a.x * b.y - b.x * a.y + b.x * c.y - c.x * b.y + c.x * a.y - a.x * c.y);
    EXPECT_NEAR(planed_area(a2, b2, c2), shoelace, 1e-14);
  }
}

TEST(Planed, ADegenerateTriangleReportsItsCornersAndTraps) {
  trace_capture trace;
  EXPECT_EQ(fatal_message([] {
              plane p;
              planed_plane_params(p, {0, 0, 0}, {1, 1, 1}, {2.5, 2.5, 2.5});
            }),
            "NULL PLANE IN planed_plane_params_0");
  EXPECT_EQ(trace.text(), "PLANE_PARAMS: NULL TRIANGLE  (0,0,0) (1,1,1) (2.5,2.5,2.5)\n");
  EXPECT_EQ(fatal_message([] { planed_area(point3d{0, 0, 0}, {0, 0, 0}, {0, 0, 0}); }), "");
  // The first triangle is collinear along the x axis, so the trap of planed_plane_params must also
  // be reached through the overlap test.
  EXPECT_EQ(fatal_message([] {
              planed_intersect(point3d{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 0}, {0, 1, 0},
                               {0, 0, 1}, 0.1);
            }),
            "NULL PLANE IN planed_plane_params_0");
}

TEST(Planed, SegmentAgainstPlaneTable) {
  plane p;
  planed_plane_params(p, {0, 0, 1}, {1, 0, 1}, {0, 1, 1});  // z = 1
  // Here x is the crossing of the whole line, filled in even when the segment misses. For the row
  // ending at z = 0.25, s = 1 / 0.25 = 4, so x = 4 * 2 = 8 and hit is false.
  struct {
    point3d a, b;
    bool hit;
    point3d x;
  } table[] = {
      {{0, 0, 0}, {0, 0, 2}, true, {0, 0, 1}},
      {{1, 2, 0}, {3, 2, 1}, true, {3, 2, 1}},         // meets at its end, s = 1
      {{1, 2, 1}, {3, 2, 5}, true, {1, 2, 1}},         // s = 0
      {{0, 0, 2}, {0, 0, 3}, false, {0, 0, 1}},        // the line meets it behind A
      {{0, 0, 0}, {2, 0, 0.25}, false, {8, 0, 1}},     // beyond B
      {{0, 0, 1}, {5, 3, 1}, true, {0, 0, 1}},         // in the plane: A
      {{0, 0, 3}, {5, 3, 3}, false, {far, far, far}},  // parallel
  };
  for (const auto& c : table) {
    point3d x;
    EXPECT_EQ(planed_intersect(x, p, c.a, c.b), c.hit) << c.a.x << "," << c.a.z;
    EXPECT_DOUBLE_EQ(x.x, c.x.x);
    EXPECT_DOUBLE_EQ(x.y, c.x.y);
    EXPECT_DOUBLE_EQ(x.z, c.x.z);
  }
  EXPECT_DOUBLE_EQ(planed_normality(p, {0, 0, 0}, {0, 0, 5}), 1);
  // Normality is the cosine between the segment's direction and the normal: (1, 0, -1) scaled to
  // length 1 has z = -1 / sqrt(2).
  EXPECT_DOUBLE_EQ(planed_normality(p, {0, 0, 0}, {1, 0, -1}), -std::sqrt(0.5));
}

TEST(Planed, AnglesBetweenPlanes) {
  ASSERT_EQ(math_register(), 0);
  plane up{{0, 0, 1}, 0, 1}, down{{0, 0, -1}, 0, 1}, side{{1, 0, 0}, 0, 1};
  // The cosine is minus the product of the normals, so opposite normals give angle 0 and equal
  // normals give pi.
  EXPECT_EQ(planed_angle(up, down, {0, 0, 1}), 0);  // c = 1
  EXPECT_EQ(planed_angle(up, up, {0, 0, 1}), math_pi);
  EXPECT_DOUBLE_EQ(planed_angle(up, side, {0, 0, 1}), M_PI / 2);
  // The extra point selects the half turn: below plane 1 the angle becomes 2 pi minus pi / 2.
  EXPECT_DOUBLE_EQ(planed_angle(up, side, {0, 0, -1}), 3 * M_PI / 2);  // below plane 1
  EXPECT_EQ(planed_cosine(up, down), 1);
  EXPECT_EQ(planed_cosine(up, side), 0);
  EXPECT_EQ(planed_sine(up, side), 1);
  EXPECT_EQ(planed_sine(up, down), 0);
  EXPECT_EQ(planed_cosine(up, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}), 1);  // normal -z
  EXPECT_DOUBLE_EQ(planed_sine(up, {0, 0, 0}, {1, 0, 0}, {0, 1, 1}), std::sqrt(0.5));
  for (int k = 0; k < 200; ++k) {
    plane a, b;
    planed_plane_params(a, rp3(), rp3(), rp3());
    planed_plane_params(b, rp3(), rp3(), rp3());
    double c = planed_cosine(a, b), s = planed_sine(a, b);
    EXPECT_NEAR(c * c + s * s, 1, 1e-14);
    double g = planed_angle(a, b, rp3());
    EXPECT_GE(g, 0);
    EXPECT_LT(g, 2 * M_PI);
    EXPECT_NEAR(std::cos(g), c, 1e-12);
    // The sine comes from a root, so near zero an error of 1e-16 under it grows to about 1e-8;
    // hence the looser bound. The absolute value is needed because angles above pi have a negative
    // sine.
    EXPECT_NEAR(std::fabs(std::sin(g)), s, 1e-7);
  }
}

// Rounding leaves the normal of a plane a little longer than 1 in about a quarter of the
// cases; the sine of such a plane with itself was then the root of a negative number.
TEST(Planed, SineIsZeroNotNanWhenRoundingPassesOne) {
  int found = 0;
  for (int k = 0; k < 2000 && found < 20; ++k) {
    plane p;
    planed_plane_params(p, rp3(), rp3(), rp3());
    if (dot(p.n, p.n) <= 1.0) continue;
    ++found;
    EXPECT_EQ(planed_sine(p, p), 0.0);
    // Reversing the normal takes the product past -1 instead of past 1, so both ends of the range
    // are covered.
    plane q = p;
    q.n = {-p.n.x, -p.n.y, -p.n.z};
    EXPECT_EQ(planed_sine(p, q), 0.0);
  }
  // Guards against a loop that skipped its cases and checked nothing.
  EXPECT_EQ(found, 20);
}

TEST(Planed, LineOfTwoPlanesSatisfiesBoth) {
  line3 l;
  plane a, b;
  planed_plane_params(a, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  EXPECT_FALSE(planed_line3_params(l, a, a));
  planed_plane_params(b, {0, 0, 2}, {1, 0, 2}, {0, 1, 2});
  EXPECT_FALSE(planed_line3_params(l, a, b));  // parallel
  for (int k = 0; k < 500; ++k) {
    planed_plane_params(a, rp3(), rp3(), rp3());
    planed_plane_params(b, rp3(), rp3(), rp3());
    ASSERT_TRUE(planed_line3_params(l, a, b));
    EXPECT_NEAR(len(l.dir), 1, 1e-14);
    EXPECT_NEAR(dot(l.dir, a.n), 0, 1e-13);
    EXPECT_NEAR(dot(l.dir, b.n), 0, 1e-13);
    // The point lies on both planes and has a zero on the axis of the largest direction
    // component, which is positive.
    double scale = 1 + std::fabs(l.origin.x) + std::fabs(l.origin.y) + std::fabs(l.origin.z);
    // Nearly parallel planes meet far from the origin, where rounding grows with the coordinates,
    // so the tolerance grows with them too.
    EXPECT_NEAR(planed_plane_distance(a, l.origin), 0, 1e-12 * scale);
    EXPECT_NEAR(planed_plane_distance(b, l.origin), 0, 1e-12 * scale);
    double c[3] = {l.dir.x, l.dir.y, l.dir.z}, o[3] = {l.origin.x, l.origin.y, l.origin.z};
    int m = 0;
    for (int i = 1; i < 3; ++i)
      if (std::fabs(c[i]) > std::fabs(c[m])) m = i;
    EXPECT_GT(c[m], 0);
    EXPECT_EQ(o[m], 0);
  }
}

TEST(Planed, TriangleOverlapAtTolerances) {
  // A in z = 0 cuts the x axis over [0, 1]; B in y = 0 over [0.5, 1.5].
  point3d a0{0.5, -1, 0}, a1{-0.5, 1, 0}, a2{1.5, 1, 0};
  point3d b0{1, 0, -1}, b1{0, 0, 1}, b2{2, 0, 1};
  // The shared stretch is [0.5, 1], of length 0.5, so it passes a tolerance of 0.4 and fails 0.6.
  EXPECT_TRUE(planed_intersect(a0, a1, a2, b0, b1, b2, 0.4));
  EXPECT_FALSE(planed_intersect(a0, a1, a2, b0, b1, b2, 0.6));
  EXPECT_FALSE(planed_intersect(a0, a1, a2, a0, a1, a2, 0.0));  // one plane: no line
  point3d c0{5, 0, -1}, c1{4, 0, 1}, c2{6, 0, 1};               // cuts the axis over [4.5, 5.5]
  EXPECT_FALSE(planed_intersect(a0, a1, a2, c0, c1, c2, 0.0));
  point3d d0{5, 1, -1}, d1{4, 1, 1}, d2{6, 1, 1};  // parallel to B, misses A's plane's line
  EXPECT_FALSE(planed_intersect(b0, b1, b2, d0, d1, d2, 0.0));
}

// Whether x (in the triangle's plane) lies in the triangle, by barycentric coordinates.
bool in_triangle(const point3d& x, const point3d& a, const point3d& b, const point3d& c) {
  // Solves w = v * e1 + u * e2 through dot products. den is the squared length of the edge cross
  // product, so the triangle must not be degenerate. Points on an edge count as inside.
  point3d e1 = sub(b, a), e2 = sub(c, a), w = sub(x, a);
  double d11 = dot(e1, e1), d12 = dot(e1, e2), d22 = dot(e2, e2);
  double w1 = dot(w, e1), w2 = dot(w, e2), den = d11 * d22 - d12 * d12;
  double v = (d22 * w1 - d12 * w2) / den, u = (d11 * w2 - d12 * w1) / den;
  return v >= 0 && u >= 0 && u + v <= 1;
}

TEST(Planed, RandomTriangleOverlapsAgreeWithSampling) {
  int decided = 0;
  for (int k = 0; k < 300; ++k) {
    point3d a0 = rp3(), a1 = rp3(), a2 = rp3(), b0 = rp3(), b1 = rp3(), b2 = rp3();
    plane pa, pb;
    planed_plane_params(pa, a0, a1, a2);
    planed_plane_params(pb, b0, b1, b2);
    line3 l;
    ASSERT_TRUE(planed_line3_params(l, pa, pb));
    // Walk the common line: the overlap is where a point lies in both triangles.
    const double span = 4, dt = 1e-3;
    // The corners lie in the cube from -1 to 1, at most sqrt(3), about 1.73, from the origin. A
    // walk of 2 to either side of the nearest point therefore covers any overlap.
    double o = dot(sub(point3d{0, 0, 0}, l.origin), l.dir);  // parameter nearest the origin
    double overlap = 0;
    for (double t = o - span / 2; t < o + span / 2; t += dt) {
      point3d x = {l.origin.x + t * l.dir.x, l.origin.y + t * l.dir.y, l.origin.z + t * l.dir.z};
      if (in_triangle(x, a0, a1, a2) && in_triangle(x, b0, b1, b2)) overlap += dt;
    }
    for (double tol : {0.0, 0.05, 0.2}) {
      // Sampling can misjudge the length by about a step, so overlaps within three steps of the
      // tolerance are left undecided.
      if (overlap > tol + 3 * dt) {
        EXPECT_TRUE(planed_intersect(a0, a1, a2, b0, b1, b2, tol)) << k << " " << overlap;
        ++decided;
      } else if (overlap == 0 && tol > 0) {
        // A stretch shorter than one step can slip between samples, so a sampled zero proves
        // nothing at tolerance 0 but does rule out 0.05 and 0.2.
        EXPECT_FALSE(planed_intersect(a0, a1, a2, b0, b1, b2, tol)) << k;
        ++decided;
      }
    }
  }
  EXPECT_GT(decided, 300);
}

TEST(Planed, PlaneListGrowsAndCountsItsBytes) {
  // Bytes are compared with this starting value, so memory counted earlier does not matter.
  int64_t xmem0 = vem_xmem;
  planed_list l;
  planed_resize(l, 2, 4);
  // The counter follows capacity, not count: 4 planes of 40 bytes, though 2 are in use.
  EXPECT_EQ(vem_xmem - xmem0, 4 * 40);
  // Indices start at 1. Growing must keep these elements and leave the added one zeroed.
  l(1) = {{0, 0, 1}, 2, 3};
  l(2) = {{1, 0, 0}, 4, 5};
  planed_resize(l, 3, 10);
  EXPECT_EQ(l.count, 3);
  EXPECT_EQ(l.capacity, 10);
  EXPECT_EQ(l(2).d, 4);
  EXPECT_EQ(l(3).cross, 0);
  planed_resize(l, 1, 2);  // never shrinks
  EXPECT_EQ(l.capacity, 10);
  EXPECT_EQ(vem_xmem - xmem0, 10 * 40);
  planed_free(l);
  EXPECT_EQ(l.capacity, 0);
  EXPECT_EQ(vem_xmem, xmem0);
  // Five doubles of 8 bytes; the byte counts above rest on this size and must change with it.
  static_assert(sizeof(plane) == 40);
}

}  // namespace
