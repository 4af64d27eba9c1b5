// rects: rectangles of single floats: copy, conversion, containment, debug line.
#include "containers/rects.h"

#include "containers/rect_ops.h"
#include "containers/rectd.h"
#include "runtime/debug.h"
#include "runtime/vem.h"

// Copies, converts and tests float rectangles; containment goes through rect_ops::inside2, whose T
// is float for points and double for the other two forms.
int rects_register() {
  VEM_TRACE("rects");
  return 0;
}

void rects_copy(rects& dest, const rects& src) {
  VEM_TRACE("rects_copy_0");
  dest = src;
}

rects rects_from_rectd(const rectd& r) {
  VEM_TRACE("rects_from_rectd_0");
  // Rounding can move a bound inward: an xlo of 0.1 becomes about 0.1000000015, so the double 0.1
  // then tests as outside.
  return {static_cast<float>(r.xlo), static_cast<float>(r.ylo), static_cast<float>(r.xhi),
          static_cast<float>(r.yhi)};
}

bool rects_inside(const rects& r, const points& p) {
  VEM_TRACE("rects_inside_0");
  return rect_ops::inside2(r, p.x, p.y);
}

bool rects_inside(const rects& r, double x, double y) {
  VEM_TRACE("rects_inside_1");
  return rect_ops::inside2(r, x, y);
}

bool rects_inside_double(const rects& r, const pointd& p) {
  VEM_TRACE("rects_inside_double_0");
  return rect_ops::inside2(r, p.x, p.y);
}

void rects_showdb(const char* label, const rects& r) {
  VEM_TRACE("rects_showdb_0");
  // %g keeps six significant digits, so 1234567 shows as 1.23457e+06.
  if (FILE* f = debug_stream())
    std::fprintf(f, "%s (%g %g %g %g)\n", label, r.xlo, r.ylo, r.xhi, r.yhi);
}
