// rect3s: axis-parallel boxes of single floats, their faces' rectangles and growth.
// Valid when each lo <= hi; no operation checks it.
#pragma once

#include "containers/point3d.h"
#include "containers/point3s.h"
#include "containers/rects.h"

struct rect3s {
  float xlo, ylo, zlo, xhi, yhi, zhi;
};
struct rect3d;

int rect3s_register();

void rect3s_set(rect3s& r, const point3s& lo, const point3s& hi);
void rect3s_copy(rect3s& dest, const rect3s& src);
// Rounds each bound to float.
rect3s rect3s_from_rect3d(const rect3d& r);
// (xlo, ylo, 0, xhi, yhi, 0).
rect3s rect3s_from_rects(const rects& r);
// The rectangles (xlo, ylo, xhi, yhi), (ylo, zlo, yhi, zhi) and (zlo, xlo, zhi, xhi).
rects rect3s_xy(const rect3s& r);
rects rect3s_yz(const rect3s& r);
rects rect3s_zx(const rect3s& r);
// Bounds included; the double forms compare in double.
bool rect3s_inside(const rect3s& r, const point3s& p);
bool rect3s_inside(const rect3s& r, double x, double y, double z);
bool rect3s_inside_double(const rect3s& r, const point3d& p);
void rect3s_union(rect3s& r, const rect3s& s);
void rect3s_extend(rect3s& r, const point3s& p);
// "label (xlo,ylo,zlo)(xhi,yhi,zhi)" into the debug file, when it is open.
void rect3s_showdb(const char* label, const rect3s& r);
