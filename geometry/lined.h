// lined: implicit 2D lines, 3D lines, segment crossings, positions and distances.
// Zero-length segments are outside every contract that divides by a length.
#pragma once

#include "containers/point3d.h"
#include "containers/pointd.h"

// a x + b y + c = 0 with (a, b) the unit normal to the right of the direction p1 -> p2: the
// value a x + b y + c is the signed distance, positive on the right.
struct line {
  double a, b, c;
};

// An origin and a second vector: the second point (lined_line3_params) or the unit direction
// (lined_line3_unit, planed_line3_params).
struct line3 {
  point3d origin;
  point3d dir;
};

// A range of line parameters, widened by lined_intersect; start it at [+big, -big].
struct lined_range {
  double lo, hi;
};

int lined_register();

void lined_line_params(line& l, const pointd& p1, const pointd& p2);
// Stores a and b unchanged.
void lined_line3_params(line3& l, const point3d& a, const point3d& b);
// Stores p1 and the unit direction p1 -> p2.
void lined_line3_unit(line3& l, const point3d& p1, const point3d& p2);
// True when AB and CD cross at parameters strictly inside (eps, 1 - eps) on both; the point
// form then writes the crossing to x (left untouched otherwise). Parallel: false.
bool lined_insect(const pointd& a, const pointd& b, const pointd& c, const pointd& d, pointd& x,
                  double eps);
bool lined_insect(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                  double dy, double eps);
// Widens r by the parameter along L (unit form) where segment AB meets it; false when AB is
// parallel to L or meets its line outside the segment. AB and L must lie in one plane.
bool lined_intersect(lined_range& r, const line3& l, const point3d& a, const point3d& b);
// Position of Q along P1 -> P2 (0 at P1, 1 at P2) and across it (positive to the left),
// both in units of the segment length; the height is the signed distance.
double lined_line_projection(const pointd& q, const pointd& p1, const pointd& p2);
double lined_line_elevation(const pointd& q, const pointd& p1, const pointd& p2);
void lined_line_relative(double& projection, double& elevation, const pointd& q, const pointd& p1,
                         const pointd& p2);
double lined_line_height(const pointd& q, const pointd& p1, const pointd& p2);
// Distance from Q to the segment P1 P2.
double lined_line_distance(const pointd& q, const pointd& p1, const pointd& p2);
double lined_line_distance(const point3d& q, const point3d& p1, const point3d& p2);
// Least distance between the segments PQ and RS.
double lined_line_distance(const point3d& p, const point3d& q, const point3d& r, const point3d& s);
