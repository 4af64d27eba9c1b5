// rect3s: boxes of single floats: set, copy, conversions, face rectangles, containment.
#include "containers/rect3s.h"

#include "containers/rect3d.h"
#include "containers/rect_ops.h"
#include "runtime/debug.h"
#include "runtime/vem.h"

// Keeps boxes as six floats, low corner then high corner, and converts to and from flat rectangles
// and from double boxes. Containment accepts float or double points through separate entry points,
// all ending in the same rect_ops template, and growth rewrites the box passed in.
int rect3s_register() {
  VEM_TRACE("rect3s");
  return 0;
}

// The corners are stored as given, not sorted, so lo must already hold the smaller value on each
// axis.
void rect3s_set(rect3s& r, const point3s& lo, const point3s& hi) {
  VEM_TRACE("rect3s_set_0");
  r = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
}

void rect3s_copy(rect3s& dest, const rect3s& src) {
  VEM_TRACE("rect3s_copy_0");
  dest = src;
}

// Each bound rounds to float on its own, so a face can shift slightly either way: 0.1 becomes a
// little more than 0.1.
rect3s rect3s_from_rect3d(const rect3d& r) {
  VEM_TRACE("rect3s_from_rect3d_0");
  return {static_cast<float>(r.xlo), static_cast<float>(r.ylo), static_cast<float>(r.zlo),
          static_cast<float>(r.xhi), static_cast<float>(r.yhi), static_cast<float>(r.zhi)};
}

rect3s rect3s_from_rects(const rects& r) {
  VEM_TRACE("rect3s_from_rects_0");
  return {r.xlo, r.ylo, 0.0f, r.xhi, r.yhi, 0.0f};
}

rects rect3s_xy(const rect3s& r) {
  VEM_TRACE("rect3s_xy_0");
  return {r.xlo, r.ylo, r.xhi, r.yhi};
}

rects rect3s_yz(const rect3s& r) {
  VEM_TRACE("rect3s_yz_0");
  return {r.ylo, r.zlo, r.yhi, r.zhi};
}

// z is the first axis here: the box (1, 2, 3, 4, 5, 6) gives (3, 1, 6, 4).
rects rect3s_zx(const rect3s& r) {
  VEM_TRACE("rect3s_zx_0");
  return {r.zlo, r.xlo, r.zhi, r.xhi};
}

bool rect3s_inside(const rect3s& r, const point3s& p) {
  VEM_TRACE("rect3s_inside_0");
  return rect_ops::inside3(r, p.x, p.y, p.z);
}

bool rect3s_inside(const rect3s& r, double x, double y, double z) {
  VEM_TRACE("rect3s_inside_1");
  return rect_ops::inside3(r, x, y, z);
}

// The point's doubles are passed on without first being rounded into a point3s.
bool rect3s_inside_double(const rect3s& r, const point3d& p) {
  VEM_TRACE("rect3s_inside_double_0");
  return rect_ops::inside3(r, p.x, p.y, p.z);
}

void rect3s_union(rect3s& r, const rect3s& s) {
  VEM_TRACE("rect3s_union_0");
  rect_ops::union3(r, s);
}

void rect3s_extend(rect3s& r, const point3s& p) {
  VEM_TRACE("rect3s_extend_0");
  rect_ops::extend3(r, p.x, p.y, p.z);
}

void rect3s_showdb(const char* label, const rect3s& r) {
  VEM_TRACE("rect3s_showdb_0");
  if (FILE* f = debug_stream())
    std::fprintf(f, "%s (%g,%g,%g)(%g,%g,%g)\n", label, r.xlo, r.ylo, r.zlo, r.xhi, r.yhi, r.zhi);
}
