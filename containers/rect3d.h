// rect3d: axis-parallel boxes of doubles, their faces' rectangles and growth.
// Valid when each lo <= hi; no operation checks it.
#pragma once

#include "containers/point3d.h"
#include "containers/point3s.h"
#include "containers/pointd.h"
#include "containers/rectd.h"

struct rect3d {
  double xlo, ylo, zlo, xhi, yhi, zhi;
};
struct rect3s;

int rect3d_register();

void rect3d_set(rect3d& r, double xlo, double ylo, double zlo, double xhi, double yhi, double zhi);
void rect3d_copy(rect3d& dest, const rect3d& src);
rect3d rect3d_from_rect3s(const rect3s& r);
// (xlo, ylo, 0, xhi, yhi, 0).
rect3d rect3d_from_rectd(const rectd& r);
// The rectangles (xlo, ylo, xhi, yhi), (ylo, zlo, yhi, zhi) and (zlo, xlo, zhi, xhi).
rectd rect3d_xy(const rect3d& r);
rectd rect3d_yz(const rect3d& r);
rectd rect3d_zx(const rect3d& r);
// Bounds included: a point on a face is inside.
bool rect3d_inside(const rect3d& r, const point3d& p);
bool rect3d_inside(const rect3d& r, double x, double y, double z);
bool rect3d_inside_single(const rect3d& r, const point3s& p);
void rect3d_union(rect3d& r, const rect3d& s);
void rect3d_extend(rect3d& r, const point3d& p);
// Grows the x and y ranges only.
void rect3d_extend_xy(rect3d& r, const pointd& p);
// "label (xlo,ylo,zlo)(xhi,yhi,zhi)" into the debug file, when it is open.
void rect3d_showdb(const char* label, const rect3d& r);
