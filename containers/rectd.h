// rectd: axis-parallel rectangles of doubles (bounding boxes, plot ranges).
// Valid when each lo <= hi; no operation checks it.
#pragma once

#include <cstdio>

#include "containers/pointd.h"
#include "containers/points.h"

struct rectd {
  double xlo, ylo, xhi, yhi;
};
struct rects;

int rectd_register();

void rectd_set(rectd& r, double xlo, double ylo, double xhi, double yhi);
void rectd_copy(rectd& dest, const rectd& src);
rectd rectd_from_rects(const rects& r);
// Bounds included.
bool rectd_inside(const rectd& r, const pointd& p);
bool rectd_inside(const rectd& r, double x, double y);
bool rectd_inside_single(const rectd& r, const points& p);
// r grows to hold s, or the point p.
void rectd_union(rectd& r, const rectd& s);
void rectd_extend(rectd& r, const pointd& p);
// "label (xlo,ylo) (xhi,yhi)" with strings_fmt numbers.
void rectd_print(const char* label, const rectd& r);
void rectd_print(FILE* out, const char* label, const rectd& r);
