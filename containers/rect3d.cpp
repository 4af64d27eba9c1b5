// rect3d: boxes of doubles: set, copy, conversions, face rectangles, containment, growth.
#include "containers/rect3d.h"

#include "containers/rect3s.h"
#include "containers/rect_ops.h"
#include "runtime/debug.h"
#include "runtime/vem.h"

// Builds, converts and grows boxes held as six doubles, low corner first and high corner second.
// Face functions pick four of the six values, while containment and growth pass the box to the
// shared rect_ops templates. Growing functions change their first argument in place, so a caller
// that needs the old box copies it beforehand.
int rect3d_register() {
  VEM_TRACE("rect3d");
  return 0;
}

void rect3d_set(rect3d& r, double xlo, double ylo, double zlo, double xhi, double yhi, double zhi) {
  VEM_TRACE("rect3d_set_0");
  r = {xlo, ylo, zlo, xhi, yhi, zhi};
}

void rect3d_copy(rect3d& dest, const rect3d& src) {
  VEM_TRACE("rect3d_copy_0");
  dest = src;
}

// Exact, since every float has an equal double.
rect3d rect3d_from_rect3s(const rect3s& r) {
  VEM_TRACE("rect3d_from_rect3s_0");
  return {r.xlo, r.ylo, r.zlo, r.xhi, r.yhi, r.zhi};
}

// The box is flat, so a point is inside only when its z is 0.
rect3d rect3d_from_rectd(const rectd& r) {
  VEM_TRACE("rect3d_from_rectd_0");
  return {r.xlo, r.ylo, 0.0, r.xhi, r.yhi, 0.0};
}

rectd rect3d_xy(const rect3d& r) {
  VEM_TRACE("rect3d_xy_0");
  return {r.xlo, r.ylo, r.xhi, r.yhi};
}

rectd rect3d_yz(const rect3d& r) {
  VEM_TRACE("rect3d_yz_0");
  return {r.ylo, r.zlo, r.yhi, r.zhi};
}

// z comes first, continuing the cycle xy, yz, zx: the box (1, 2, 3, 4, 5, 6) gives (3, 1, 6, 4).
rectd rect3d_zx(const rect3d& r) {
  VEM_TRACE("rect3d_zx_0");
  return {r.zlo, r.xlo, r.zhi, r.xhi};
}

bool rect3d_inside(const rect3d& r, const point3d& p) {
  VEM_TRACE("rect3d_inside_0");
  return rect_ops::inside3(r, p.x, p.y, p.z);
}

bool rect3d_inside(const rect3d& r, double x, double y, double z) {
  VEM_TRACE("rect3d_inside_1");
  return rect_ops::inside3(r, x, y, z);
}

// The coordinates are widened first, so the template gets the same argument types as from the
// double overloads.
bool rect3d_inside_single(const rect3d& r, const point3s& p) {
  VEM_TRACE("rect3d_inside_single_0");
  return rect_ops::inside3(r, static_cast<double>(p.x), static_cast<double>(p.y),
                           static_cast<double>(p.z));
}

void rect3d_union(rect3d& r, const rect3d& s) {
  VEM_TRACE("rect3d_union_0");
  rect_ops::union3(r, s);
}

void rect3d_extend(rect3d& r, const point3d& p) {
  VEM_TRACE("rect3d_extend_0");
  rect_ops::extend3(r, p.x, p.y, p.z);
}

void rect3d_extend_xy(rect3d& r, const pointd& p) {
  VEM_TRACE("rect3d_extend_xy_0");
  rect_ops::extend2(r, p.x, p.y);
}

void rect3d_showdb(const char* label, const rect3d& r) {
  VEM_TRACE("rect3d_showdb_0");
  if (FILE* f = debug_stream())
    std::fprintf(f, "%s (%g,%g,%g)(%g,%g,%g)\n", label, r.xlo, r.ylo, r.zlo, r.xhi, r.yhi, r.zhi);
}
