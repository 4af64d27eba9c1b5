// planed: the plane of a triangle, distances and angles to it, the line of two planes, a
// triangle overlap test and triangle areas. A degenerate triangle is the fatal "NULL PLANE".
#pragma once

#include <cstdint>

#include "containers/point3d.h"
#include "containers/point_list.h"
#include "containers/pointd.h"
#include "geometry/lined.h"

// n . X = d on the plane, n the unit normal; cross is |e1 x e2| of the triangle's edges
// from its first corner (twice its area).
struct plane {
  point3d n;
  double d;
  double cross;
};

// The list of planes: count, capacity and a 1-based block of 40-byte planes.
using planed_list = point_list<plane>;

int planed_register();

// Grows the block to capacity when larger (keeping planes 1..count); never shrinks.
void planed_resize(planed_list& l, int32_t count, int32_t capacity);
void planed_free(planed_list& l);

void planed_plane_params(plane& p, const point3d& p0, const point3d& p1, const point3d& p2);
// Signed distance, positive on the side the normal points to.
double planed_plane_distance(const plane& p, const point3d& x);
double planed_plane_distance(const point3d& p0, const point3d& p1, const point3d& p2,
                             const point3d& x);
// Where segment AB meets the plane; true only for a parameter in [0, 1]. A segment in the
// plane gives A; one parallel to it gives every coordinate 9.999999999999998e36 and false.
bool planed_intersect(point3d& x, const plane& p, const point3d& a, const point3d& b);
// Whether triangles A and B overlap along the line of their planes by at least tol.
bool planed_intersect(const point3d& a0, const point3d& a1, const point3d& a2, const point3d& b0,
                      const point3d& b1, const point3d& b2, double tol);
// Cosine between the segment AB and the normal.
double planed_normality(const plane& p, const point3d& a, const point3d& b);
// -(N1 . N2), and the matching sine, never negative.
double planed_cosine(const plane& p1, const plane& p2);
double planed_cosine(const plane& p1, const point3d& p0, const point3d& q1, const point3d& q2);
double planed_sine(const plane& p1, const plane& p2);
double planed_sine(const plane& p1, const point3d& p0, const point3d& q1, const point3d& q2);
// Angle between the planes in [0, 2 pi); the sine is negative when x lies below plane 1.
double planed_angle(const plane& p1, const plane& p2, const point3d& x);
// The line where the planes meet (unit direction, largest component positive); false for
// parallel planes.
bool planed_line3_params(line3& l, const plane& p1, const plane& p2);
// Signed area, positive for counter-clockwise corners; the 3D form is never negative.
double planed_area(const pointd& p0, const pointd& p1, const pointd& p2);
double planed_area(const point3d& p0, const point3d& p1, const point3d& p2);
