// clipping: the clip of one segment against a rectangle, written once for both precisions.
#include "geometry/clipping.h"

#include "runtime/vem.h"

// Cuts a segment to a rectangle by sorting each end into below, inside or above on each axis, then
// sliding the outside ends along the line. The overloads for both precisions trace the call and
// pass it to shared templates; the polyline check runs the same cut on copies of neighbouring
// points until one survives.
int clipping_register() {
  VEM_TRACE("clipping");
  return 0;
}

namespace {

template <class T>
int side(T v, T lo, T hi) {
  return v < lo ? -1 : (v > hi ? 1 : 0);
}

// P, R: point and rectangle types with coordinates of type T.
template <class P, class R>
uint8_t clip(P& p1, P& p2, const R& r) {
  int cx1 = side(p1.x, r.xlo, r.xhi), cx2 = side(p2.x, r.xlo, r.xhi);
  int cy1 = side(p1.y, r.ylo, r.yhi), cy2 = side(p2.y, r.ylo, r.yhi);
  // A product of 1 means both ends lie beyond the same border. Past this test an end outside in x
  // has its partner at another x, so the x step does not divide by zero.
  if (cx1 * cx2 == 1 || cy1 * cy2 == 1) return clipping_rejected;
  uint8_t moved = 0;
  if (cx1 != 0) {
    auto xb = cx1 < 0 ? r.xlo : r.xhi;
    p1.y = p1.y + (p2.y - p1.y) * (xb - p1.x) / (p2.x - p1.x);
    p1.x = xb;
    moved |= 1;
    cy1 = side(p1.y, r.ylo, r.yhi);
  }
  if (cx2 != 0) {
    auto xb = cx2 < 0 ? r.xlo : r.xhi;
    p2.y = p1.y + (p2.y - p1.y) * (xb - p1.x) / (p2.x - p1.x);
    p2.x = xb;
    moved |= 2;
    cy2 = side(p2.y, r.ylo, r.yhi);
  }
  // The x step can push an end out in y: for the square 0..10, (-5, 5) to (5, 25) becomes (0, 15)
  // to (5, 25), both above.
  if (cy1 * cy2 == 1) return clipping_rejected;
  if (cy1 != 0) {
    auto yb = cy1 < 0 ? r.ylo : r.yhi;
    p1.x = p1.x + (yb - p1.y) * (p2.x - p1.x) / (p2.y - p1.y);
    p1.y = yb;
    moved |= 1;
  }
  if (cy2 != 0) {
    auto yb = cy2 < 0 ? r.ylo : r.yhi;
    p2.x = p1.x + (yb - p1.y) * (p2.x - p1.x) / (p2.y - p1.y);
    p2.y = yb;
    moved |= 2;
  }
  return moved;
}

template <class L, class R>
bool any_visible(const L& l, const R& r) {
  // Fewer than two points make no segment, so the answer is false.
  for (int32_t i = 2; i <= l.count; ++i) {
    auto a = l(i - 1), b = l(i);
    if (clip(a, b, r) != clipping_rejected) return true;
  }
  return false;
}

}  // namespace

uint8_t clipping_clipline(pointd& p1, pointd& p2, const rectd& r) {
  VEM_TRACE("clipping_clipline_0");
  return clip(p1, p2, r);
}

uint8_t clipping_clipline(points& p1, points& p2, const rects& r) {
  VEM_TRACE("clipping_clipline_1");
  return clip(p1, p2, r);
}

bool clipping_checkpolyline(const pointd_list& l, const rectd& r) {
  VEM_TRACE("clipping_checkpolyline_0");
  return any_visible(l, r);
}

bool clipping_checkpolyline(const points_list& l, const rects& r) {
  VEM_TRACE("clipping_checkpolyline_1");
  return any_visible(l, r);
}
