// rectd: rectangles of doubles: set, copy, containment, growth and printing.
#include "containers/rectd.h"

#include "base/strings.h"
#include "containers/rect_ops.h"
#include "containers/rects.h"
#include "runtime/vem.h"

// Forwards containment and growth of double rectangles to the shared rect_ops templates, and sends
// both print forms through print_rect. The templates use plain comparisons, so a NaN coordinate is
// never inside and never widens a bound.
int rectd_register() {
  VEM_TRACE("rectd");
  return 0;
}

void rectd_set(rectd& r, double xlo, double ylo, double xhi, double yhi) {
  VEM_TRACE("rectd_set_0");
  r = {xlo, ylo, xhi, yhi};
}

void rectd_copy(rectd& dest, const rectd& src) {
  VEM_TRACE("rectd_copy_0");
  dest = src;
}

rectd rectd_from_rects(const rects& r) {
  VEM_TRACE("rectd_from_rects_0");
  return {r.xlo, r.ylo, r.xhi, r.yhi};
}

bool rectd_inside(const rectd& r, const pointd& p) {
  VEM_TRACE("rectd_inside_0");
  return rect_ops::inside2(r, p.x, p.y);
}

bool rectd_inside(const rectd& r, double x, double y) {
  VEM_TRACE("rectd_inside_1");
  return rect_ops::inside2(r, x, y);
}

bool rectd_inside_single(const rectd& r, const points& p) {
  VEM_TRACE("rectd_inside_single_0");
  // inside2 takes both coordinates as one type T; casting to double is exact for a float, so the
  // point is not rounded before the test.
  return rect_ops::inside2(r, static_cast<double>(p.x), static_cast<double>(p.y));
}

void rectd_union(rectd& r, const rectd& s) {
  VEM_TRACE("rectd_union_0");
  rect_ops::union2(r, s);
}

void rectd_extend(rectd& r, const pointd& p) {
  VEM_TRACE("rectd_extend_0");
  rect_ops::extend2(r, p.x, p.y);
}

static void print_rect(FILE* out, const char* label, const rectd& r) {
  // One buffer serves all four numbers and later calls, so each number must be written out before
  // strings_fmt fills it again.
  static strings scratch;  // kept for the run
  std::fprintf(out, "%s (", label);
  // after[k] follows number k: the second entry closes the low corner and opens the high one, the
  // last ends the line.
  const char* after[4] = {",", ") (", ",", ")\n"};
  const double v[4] = {r.xlo, r.ylo, r.xhi, r.yhi};
  for (int k = 0; k < 4; ++k) {
    strings_fmt(scratch, v[k]);
    std::fprintf(out, "%s%s", strings_text(scratch), after[k]);
  }
}

void rectd_print(const char* label, const rectd& r) {
  VEM_TRACE("rectd_print_0");
  print_rect(stdout, label, r);
}

void rectd_print(FILE* out, const char* label, const rectd& r) {
  VEM_TRACE("rectd_print_1");
  print_rect(out, label, r);
}
