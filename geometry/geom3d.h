// geom3d: viewing transforms of 3D points: a 3x4 affine map, the viewing distance and the
// horizontal centre of the perspective, built step by step and applied or projected.
#pragma once

#include <cstdio>

#include "containers/point3d.h"
#include "containers/pointd.h"

// m[0..11]: rows 0-2 of [M | T], X' = M X + T; m[12] the viewing distance D; m[13] the
// horizontal centre of the perspective; m[14], m[15] zero. In the projection row 1 is the
// depth toward the eye and rows 0 and 2 the screen axes.
struct transform {
  double m[16];
};

int geom3d_register();

// The row operations below act on all four columns of rows 0-2: each multiplies the map
// from the left, acting on the coordinates already transformed.
void geom3d_identity(transform& t);
// The scene point (dx, dy, dz) goes to the origin when M is the identity.
void geom3d_translate(transform& t, double dx, double dy, double dz);
void geom3d_scale(transform& t, double sx, double sy, double sz);
// Turn the coordinate axes by the angle (points turn the opposite way).
void geom3d_xrotate(transform& t, double angle);
void geom3d_yrotate(transform& t, double angle);
void geom3d_zrotate(transform& t, double angle);
// Bring the direction (p, q) onto +y in the (y, z) plane, onto +z in the (x, z) plane, onto
// +x in the (x, y) plane. p = q = 0 gives no direction and leaves t unchanged.
void geom3d_xrotate(transform& t, double p, double q);
void geom3d_yrotate(transform& t, double p, double q);
void geom3d_zrotate(transform& t, double p, double q);
// The turns by sine and cosine that the two forms above share.
void geom3d_xrotate1(transform& t, double s, double c);
void geom3d_yrotate1(transform& t, double s, double c);
void geom3d_zrotate1(transform& t, double s, double c);
// row 0 += cos(a) row 1; row 1 += cos(a) row 0.
void geom3d_xshear(transform& t, double angle);
void geom3d_yshear(transform& t, double angle);
// Rows 0-2 of c become a after b; row 3 of c is kept. c may be a or b.
void geom3d_mul(transform& c, const transform& a, const transform& b);
// r = the inverse of m's affine map, keeping m's D and centre; false (r untouched) when the
// 3x3 block is singular. r may be m.
bool geom3d_inverse_rotation(transform& r, const transform& m);
// Maps plane coordinates (u, v, w) to P0 + u (P1 - P0)/L1 + v (P2 - P0)/L2 +
// w ((P1 - P0) x (P2 - P0)); L1 and L2 must not be 0.
void geom3d_rotate_plane_to(transform& t, const point3d& p0, const point3d& p1, const point3d& p2,
                            double l1, double l2);
// Block columns A - O, B - O, C - O with rows scaled by sx, sy, sz; translation O.
void geom3d_rotate_to(transform& t, const point3d& o, const point3d& a, const point3d& b,
                      const point3d& c, double sx, double sy, double sz);
// The inverse of geom3d_rotate_to; false when that is singular.
bool geom3d_rotate_from(transform& t, const point3d& o, const point3d& a, const point3d& b,
                        const point3d& c, double sx, double sy, double sz);
point3d geom3d_rotate(const transform& t, const point3d& p);
void geom3d_rotate(point3d_list& l, const transform& t);
// Screen point of p with the perspective factor f = D / (D + y'), taken as 1 for points at
// or behind the eye; returns the depth D + y'.
double geom3d_project(pointd& out, const transform& t, const point3d& p);
// out gets in's count and capacity; false when some point was at or behind the eye.
bool geom3d_project(pointd_list& out, const transform& t, const point3d_list& in);
void geom3d_print(FILE* out, const transform& t);
