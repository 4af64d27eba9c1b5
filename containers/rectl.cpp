// rectl: integer rectangles: set from corners, containment, union, debug line.
#include "containers/rectl.h"

#include "containers/rect_ops.h"
#include "runtime/debug.h"
#include "runtime/vem.h"

// Forwards integer containment and union to the rect_ops templates and writes a debug line only
// when debug_stream returns a stream.
int rectl_register() {
  VEM_TRACE("rectl");
  return 0;
}

void rectl_set(rectl& r, const pointl& lo, const pointl& hi) {
  VEM_TRACE("rectl_set_0");
  r = {lo.x, lo.y, hi.x, hi.y};
}

bool rectl_inside(const rectl& r, const pointl& p) {
  VEM_TRACE("rectl_inside_0");
  return rect_ops::inside2(r, p.x, p.y);
}

bool rectl_inside(const rectl& r, int32_t x, int32_t y) {
  VEM_TRACE("rectl_inside_1");
  return rect_ops::inside2(r, x, y);
}

void rectl_union(rectl& r, const rectl& s) {
  VEM_TRACE("rectl_union_0");
  // The result also covers any gap between the two: x ranges 0..2 and 5..7 become 0..7, so x = 4
  // then lies inside.
  rect_ops::union2(r, s);
}

void rectl_showdb(const char* label, const rectl& r) {
  VEM_TRACE("rectl_showdb_0");
  if (FILE* f = debug_stream())
    std::fprintf(f, "%s (%d %d %d %d)\n", label, r.xlo, r.ylo, r.xhi, r.yhi);
}
