// rects: axis-parallel rectangles of single floats.
// Valid when each lo <= hi; no operation checks it.
#pragma once

#include "containers/pointd.h"
#include "containers/points.h"

struct rects {
  float xlo, ylo, xhi, yhi;
};
struct rectd;

int rects_register();

void rects_copy(rects& dest, const rects& src);
// Rounds each bound to float.
rects rects_from_rectd(const rectd& r);
// Bounds included; the double forms compare in double.
bool rects_inside(const rects& r, const points& p);
bool rects_inside(const rects& r, double x, double y);
bool rects_inside_double(const rects& r, const pointd& p);
// "label (xlo ylo xhi yhi)" into the debug file, when it is open.
void rects_showdb(const char* label, const rects& r);
