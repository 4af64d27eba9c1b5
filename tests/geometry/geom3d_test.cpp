// Viewing transforms: the known turns and projections, compositions against step-by-step
// application, inverses as round trips on random maps, and the printed rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "geometry/geom3d.h"

namespace {

std::mt19937_64 rng(99);
double uni(double lo = -1, double hi = 1) {
  return std::uniform_real_distribution<double>(lo, hi)(rng);
}
point3d rp3() { return {uni(), uni(), uni()}; }

void expect_point(const point3d& got, const point3d& want, double tol) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

TEST(Geom3d, IdentityProjectsAlmostInParallel) {
  transform t;
  geom3d_identity(t);
  EXPECT_EQ(t.m[12], 1e6);
  pointd s;
  EXPECT_EQ(geom3d_project(s, t, {1, 0, 2}), 1e6);
  EXPECT_EQ(s.x, 1);
  EXPECT_EQ(s.y, 2);
  point3d p = geom3d_rotate(t, {3, -4, 5});
  expect_point(p, {3, -4, 5}, 0);
}

TEST(Geom3d, PerspectiveAndPointsBehindTheEye) {
  transform t;
  geom3d_identity(t);
  t.m[12] = 10;
  struct {
    point3d p;
    pointd screen;
    double depth;
    bool perspective;
  } table[] = {
      {{3, 0, 4}, {3, 4}, 10, true},
      {{3, 10, 4}, {1.5, 2}, 20, true},
      {{3, -5, 4}, {6, 8}, 5, true},
      {{3, -20, 4}, {3, 4}, -10, false},  // behind the eye: no perspective
      {{3, -10, 4}, {3, 4}, 0, false},    // at the eye
  };
  point3d_list in;
  for (const auto& c : table) {
    pointd s;
    EXPECT_EQ(geom3d_project(s, t, c.p), c.depth);
    EXPECT_DOUBLE_EQ(s.x, c.screen.x);
    EXPECT_DOUBLE_EQ(s.y, c.screen.y);
    point3d_one_more(in, c.p);
  }
  pointd_list out;
  EXPECT_FALSE(geom3d_project(out, t, in));
  EXPECT_EQ(out.count, in.count);
  EXPECT_EQ(out.capacity, in.capacity);
  for (int32_t i = 1; i <= out.count; ++i) EXPECT_DOUBLE_EQ(out(i).y, table[i - 1].screen.y);
  point3d_resize(in, 3, 3);  // only the points in front of the eye
  EXPECT_TRUE(geom3d_project(out, t, in));
  // The horizontal centre of the perspective stays fixed on the screen.
  t.m[13] = 1;
  pointd s;
  geom3d_project(s, t, {3, 10, 4});
  EXPECT_DOUBLE_EQ(s.x, 0.5 * (3 - 1) + 1);
  pointd_free(out);
  point3d_free(in);
}

TEST(Geom3d, TurnsByAngleAndByDirection) {
  transform t;
  geom3d_identity(t);
  geom3d_zrotate(t, 1, 1);
  expect_point(geom3d_rotate(t, {1, 1, 0}), {std::sqrt(2.0), 0, 0}, 1e-15);
  geom3d_identity(t);
  geom3d_zrotate(t, M_PI / 2);
  expect_point(geom3d_rotate(t, {0, 1, 0}), {1, 0, 0}, 1e-15);
  geom3d_identity(t);
  geom3d_xrotate(t, 3, 4);  // (y, z) = (3, 4) onto +y
  expect_point(geom3d_rotate(t, {0, 3, 4}), {0, 5, 0}, 1e-14);
  geom3d_identity(t);
  geom3d_yrotate(t, 3, 4);  // (x, z) = (3, 4) onto +z
  expect_point(geom3d_rotate(t, {3, 0, 4}), {0, 0, 5}, 1e-14);
  geom3d_identity(t);
  geom3d_zrotate(t, 3, 4);
  expect_point(geom3d_rotate(t, {3, 4, 0}), {5, 0, 0}, 1e-14);
  // The angle forms agree with the direction forms.
  for (int k = 0; k < 50; ++k) {
    double a = uni(-M_PI, M_PI);
    transform u, v;
    geom3d_identity(u);
    geom3d_identity(v);
    geom3d_xrotate(u, a);
    geom3d_xrotate(v, std::cos(a), std::sin(a));
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(u.m[i], v.m[i], 1e-15);
    geom3d_yrotate(u, a);
    geom3d_yrotate(v, std::sin(a), std::cos(a));
    geom3d_zrotate(u, a);
    geom3d_zrotate(v, std::cos(a), std::sin(a));
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(u.m[i], v.m[i], 1e-15);
  }
  // No direction: nothing changes.
  geom3d_identity(t);
  geom3d_zrotate(t, 0, 0);
  geom3d_xrotate(t, 0, 0);
  geom3d_yrotate(t, 0, 0);
  expect_point(geom3d_rotate(t, {1, 2, 3}), {1, 2, 3}, 0);
}

TEST(Geom3d, RowOperationsActOnTheTransformedCoordinates) {
  transform t;
  geom3d_identity(t);
  geom3d_translate(t, 1, 2, 3);
  geom3d_scale(t, 2, 2, 2);
  expect_point(geom3d_rotate(t, {1, 2, 3}), {0, 0, 0}, 0);
  expect_point(geom3d_rotate(t, {2, 2, 3}), {2, 0, 0}, 0);
  // translate, scale, turn about z, then x: each step applied to the result of the last.
  for (int k = 0; k < 100; ++k) {
    point3d d = rp3(), s = {uni(0.5, 2), uni(0.5, 2), uni(0.5, 2)}, p = rp3();
    double az = uni(-3, 3), ax = uni(-3, 3), sh = uni(0.2, 2.9);
    geom3d_identity(t);
    geom3d_translate(t, d.x, d.y, d.z);
    geom3d_scale(t, s.x, s.y, s.z);
    geom3d_zrotate(t, az);
    geom3d_xrotate(t, ax);
    geom3d_xshear(t, sh);
    geom3d_yshear(t, sh);
    point3d q = {(p.x - d.x) * s.x, (p.y - d.y) * s.y, (p.z - d.z) * s.z};
    q = {std::cos(az) * q.x + std::sin(az) * q.y, -std::sin(az) * q.x + std::cos(az) * q.y, q.z};
    q = {q.x, std::cos(ax) * q.y + std::sin(ax) * q.z, -std::sin(ax) * q.y + std::cos(ax) * q.z};
    q = {q.x + std::cos(sh) * q.y, q.y, q.z};
    q = {q.x, q.y + std::cos(sh) * q.x, q.z};
    expect_point(geom3d_rotate(t, p), q, 1e-13);
  }
  // The y turn: row 0 = c row 0 - s row 2.
  geom3d_identity(t);
  geom3d_yrotate(t, M_PI / 2);
  expect_point(geom3d_rotate(t, {0, 0, 1}), {-1, 0, 0}, 1e-15);
}

// The chart's view: centre to the origin, the box to a unit cube, turns by phi + pi/2 about z
// and theta - pi/2 about x. Against the spherical-coordinate form of the same view.
TEST(Geom3d, ChartViewMatchesItsClosedForm) {
  for (int k = 0; k < 300; ++k) {
    double th = uni(-3, 3), ph = uni(-3, 3), d = uni(5, 8), e = uni();
    point3d c = rp3(), w = {uni(1, 2), uni(1, 2), uni(1, 2)}, p = rp3();  // well before the eye
    transform t;
    geom3d_identity(t);
    geom3d_translate(t, c.x, c.y, c.z);
    geom3d_scale(t, 1 / w.x, 1 / w.y, 1 / w.z);
    geom3d_zrotate(t, ph + M_PI / 2);
    geom3d_xrotate(t, th - M_PI / 2);
    t.m[12] = d;
    t.m[13] = e;
    double qx = (p.x - c.x) / w.x, qy = (p.y - c.y) / w.y, qz = (p.z - c.z) / w.z;
    double u = -std::sin(ph) * qx + std::cos(ph) * qy;
    double depth =
        -(std::sin(th) * std::cos(ph) * qx + std::sin(th) * std::sin(ph) * qy + std::cos(th) * qz);
    double v =
        -std::cos(th) * std::cos(ph) * qx - std::cos(th) * std::sin(ph) * qy + std::sin(th) * qz;
    double f = d / (d + depth);
    pointd s;
    EXPECT_NEAR(geom3d_project(s, t, p), d + depth, 1e-12);
    EXPECT_NEAR(s.x, e + f * (u - e), 1e-12);
    EXPECT_NEAR(s.y, f * v, 1e-12);
  }
}

// A random non-singular map built from the row operations.
transform random_map() {
  transform t;
  geom3d_identity(t);
  geom3d_translate(t, uni(), uni(), uni());
  geom3d_scale(t, uni(0.3, 3), uni(0.3, 3), uni(0.3, 3));
  geom3d_zrotate(t, uni(-3, 3));
  geom3d_xrotate(t, uni(-3, 3));
  geom3d_yrotate(t, uni(-3, 3));
  geom3d_xshear(t, uni(0.5, 2.5));
  return t;
}

TEST(Geom3d, InversesAreRoundTrips) {
  for (int k = 0; k < 300; ++k) {
    transform t = random_map(), r;
    t.m[12] = 7;
    t.m[13] = 0.5;
    ASSERT_TRUE(geom3d_inverse_rotation(r, t));
    EXPECT_EQ(r.m[12], 7);
    EXPECT_EQ(r.m[13], 0.5);
    EXPECT_EQ(r.m[14], 0);
    for (int i = 0; i < 3; ++i) {
      point3d p = rp3();
      expect_point(geom3d_rotate(r, geom3d_rotate(t, p)), p, 1e-12);
      expect_point(geom3d_rotate(t, geom3d_rotate(r, p)), p, 1e-12);
    }
    // In place: r may be m.
    transform same = t;
    ASSERT_TRUE(geom3d_inverse_rotation(same, same));
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(same.m[i], r.m[i], 1e-12);
  }
}

TEST(Geom3d, ASingularMapHasNoInverseAndLeavesTheResult) {
  transform t, r;
  geom3d_identity(t);
  geom3d_scale(t, 1, 0, 1);
  geom3d_identity(r);
  geom3d_translate(r, 5, 6, 7);
  transform before = r;
  EXPECT_FALSE(geom3d_inverse_rotation(r, t));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(r.m[i], before.m[i]);
}

TEST(Geom3d, ProductIsTheMapsInTurn) {
  for (int k = 0; k < 100; ++k) {
    transform a = random_map(), b = random_map(), c;
    geom3d_identity(c);
    c.m[12] = 3;  // row 3 of the product is kept
    geom3d_mul(c, a, b);
    EXPECT_EQ(c.m[12], 3);
    point3d p = rp3();
    expect_point(geom3d_rotate(c, p), geom3d_rotate(a, geom3d_rotate(b, p)), 1e-12);
    transform aa = a;
    geom3d_mul(aa, aa, b);  // the product into one of its factors
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(aa.m[i], c.m[i], 1e-15);
  }
}

TEST(Geom3d, FramesFromPointsAndTheirInverses) {
  point3d p0{1, 2, 3}, p1{3, 2, 3}, p2{1, 5, 3};
  transform t;
  geom3d_rotate_plane_to(t, p0, p1, p2, 2, 3);
  expect_point(geom3d_rotate(t, {0, 0, 0}), p0, 1e-15);
  expect_point(geom3d_rotate(t, {1, 0, 0}), {2, 2, 3}, 1e-15);  // P0 + (P1 - P0)/2
  expect_point(geom3d_rotate(t, {0, 1, 0}), {1, 3, 3}, 1e-15);  // P0 + (P2 - P0)/3
  expect_point(geom3d_rotate(t, {0, 0, 1}), {1, 2, 9}, 1e-15);  // P0 + (2,0,0) x (0,3,0)
  EXPECT_EQ(t.m[12], 1e6);

  for (int k = 0; k < 100; ++k) {
    point3d o = rp3(), a = rp3(), b = rp3(), c = rp3();
    double sx = uni(0.5, 2), sy = uni(0.5, 2), sz = uni(0.5, 2);
    transform to, from;
    geom3d_rotate_to(to, o, a, b, c, sx, sy, sz);
    point3d e1 = geom3d_rotate(to, {1, 0, 0});
    expect_point(e1, {sx * (a.x - o.x) + o.x, sy * (a.y - o.y) + o.y, sz * (a.z - o.z) + o.z},
                 1e-14);
    expect_point(geom3d_rotate(to, {0, 0, 0}), o, 0);
    ASSERT_TRUE(geom3d_rotate_from(from, o, a, b, c, sx, sy, sz));
    point3d p = rp3();
    expect_point(geom3d_rotate(from, geom3d_rotate(to, p)), p, 1e-8);
  }
  transform bad;
  EXPECT_FALSE(geom3d_rotate_from(bad, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}, 1, 1, 1));
}

TEST(Geom3d, ListsTurnInPlace) {
  transform t = random_map();
  point3d_list l;
  std::vector<point3d> pts;
  for (int k = 0; k < 30; ++k) {
    pts.push_back(rp3());
    point3d_one_more(l, pts.back());
  }
  geom3d_rotate(l, t);
  for (int32_t i = 1; i <= l.count; ++i) expect_point(l(i), geom3d_rotate(t, pts[i - 1]), 0);
  point3d_free(l);
}

// The list forms count past 16 bits: the last of 70000 points is turned and projected too.
TEST(Geom3d, ListFormsReachTheLastOfMoreThan65535Points) {
  transform t;
  geom3d_identity(t);
  geom3d_translate(t, 0, 0, 1);
  point3d_list l;
  const int32_t n = 70000;
  for (int32_t k = 1; k <= n; ++k) point3d_one_more(l, {static_cast<double>(k), 0, 0});
  geom3d_rotate(l, t);
  EXPECT_EQ(l(n).z, -1);
  EXPECT_EQ(l(65536).z, -1);
  pointd_list out;
  t.m[12] = 10;
  l(n).y = -20;  // behind the eye, beyond the 16-bit range
  EXPECT_FALSE(geom3d_project(out, t, l));
  EXPECT_EQ(out.count, n);
  EXPECT_EQ(out(n).x, n);
  EXPECT_EQ(out(n).y, -2);  // the translation applied a second time, f = 1
  pointd_free(out);
  point3d_free(l);
}

TEST(Geom3d, PrintWritesTheFourRows) {
  transform t;
  geom3d_identity(t);
  geom3d_translate(t, 1, -2.5, 0);
  FILE* f = std::tmpfile();
  geom3d_print(f, t);
  std::fflush(f);
  std::rewind(f);
  std::string s;
  for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
  std::fclose(f);
  EXPECT_EQ(s,
            "\n1.000000e+00 0.000000e+00 0.000000e+00 -1.000000e+00 \n"
            "0.000000e+00 1.000000e+00 0.000000e+00 2.500000e+00 \n"
            "0.000000e+00 0.000000e+00 1.000000e+00 0.000000e+00 \n"
            "1.000000e+06 0.000000e+00 0.000000e+00 0.000000e+00 \n");
}

}  // namespace
