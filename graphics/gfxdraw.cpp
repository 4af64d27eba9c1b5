// gfxdraw: the drawing primitives, colours and the clip rectangle of views.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "geometry/clipping.h"
#include "graphics/gfx.h"
#include "graphics/gfxscren.h"
#include "graphics/gfxview.h"
#include "runtime/debug.h"
#include "runtime/vem.h"

// The relative points of the polyline or polygon being drawn; shared, never shrunk.
static points_list work;

void gfx_drawlist_free() { points_free(work); }

// Selecting through getview changes the shared gfx_cur, so the reference is to the record of the
// view selected last. A drawing call goes through here before it maps or draws anything.
static VIEWREC& current(uint16_t view) {
  getview(view);
  return *gfx_cur;
}

// Takes a point that is already mapped and adds it to the view's display list; a view that is not
// permanent keeps no list. next_save must run first, because gfx_last_record returns the entry it
// has just added.
static void save_point(VIEWREC& r, uint8_t op, const points& p) {
  if (r.permanent == 0) return;
  next_save(&r, op);
  gfx_record& rec = gfx_last_record(r);
  rec.w.x = p.x;
  rec.w.y = p.y;
}

static points as_single(const pointd& p) {
  return points{static_cast<float>(p.x), static_cast<float>(p.y)};
}

// A move or a dot: the pen goes to the point either way.
static void pen_to(uint16_t view, const pointd& p, uint8_t op,
                   void (*screen)(VIEWREC&, const points&)) {
  VIEWREC& r = current(view);
  points q;
  mappoint(r, q, p);
  screen(r, q);
  save_point(r, op, q);
  // The pen is kept twice: LASTREL in mapped units, where the next gfx_drawto starts, and LASTUSR
  // in user units. Both have to move together.
  r.LASTREL = q;
  r.LASTUSR = as_single(p);
}

void gfx_moveto(uint16_t view, const pointd& p) {
  VEM_TRACE("gfx_moveto_0");
  pen_to(view, p, gfx_op_moveto, gfxscren_screenmoveto);
}
void gfx_moveto(uint16_t view, double x, double y) { gfx_moveto(view, pointd{x, y}); }

void gfx_drawto(uint16_t view, const pointd& p) {
  VEM_TRACE("gfx_drawto_0");
  VIEWREC& r = current(view);
  points a = r.LASTREL, b;
  mappoint(r, b, p);
  // The pen takes the unclipped end before a and b go to the clip call, so the next line starts at
  // the requested point even when this one is rejected.
  r.LASTREL = b;
  if (clipping_clipline(a, b, r.CLIPWIN) == clipping_rejected) {
    if (FILE* f = debug_stream()) std::fprintf(f, "Clipout\n");
  } else {
    gfxscren_screenline(r, a, b);
    save_point(r, gfx_op_lineto, b);
  }
  r.LASTUSR = as_single(p);
}
void gfx_drawto(uint16_t view, double x, double y) { gfx_drawto(view, pointd{x, y}); }

void gfx_drawline(uint16_t view, const pointd& p, const pointd& q) {
  VEM_TRACE("gfx_drawline_0");
  VIEWREC& r = current(view);
  points a, b;
  mappoint(r, a, p);
  mappoint(r, b, q);
  // The pen moves to the end of the line whether or not any of it shows.
  r.LASTREL = b;
  if (clipping_clipline(a, b, r.CLIPWIN) != clipping_rejected) {
    gfxscren_screenline(r, a, b);
    // The start of this line has nothing to do with the previous pen position, so the record needs
    // a move as well as a line. A rejected line leaves no record at all.
    save_point(r, gfx_op_moveto, a);
    save_point(r, gfx_op_lineto, b);
  }
  r.LASTUSR = as_single(q);
}
void gfx_drawline(uint16_t view, double x1, double y1, double x2, double y2) {
  gfx_drawline(view, pointd{x1, y1}, pointd{x2, y2});
}

// A polygon shows when an edge, its closing edge included, reaches the clip rectangle, or
// when it encloses the rectangle (tested at its centre, by the even-odd rule).
static bool polygon_visible(const points_list& l, const rects& clip) {
  if (clipping_checkpolyline(l, clip)) return true;
  // The list counts from 1, so this pair is the closing edge from the last point back to the
  // first.
  points a = l(l.count), b = l(1);
  if (clipping_clipline(a, b, clip) != clipping_rejected) return true;
  double cx = 0.5 * (clip.xlo + clip.xhi), cy = 0.5 * (clip.ylo + clip.yhi);
  bool inside = false;
  // j trails i by one point and starts at the last, so the closing edge is tested first. Take a
  // clip centre of (0.5, 0.5) and the square (-1,-1), (3,-1), (3,3), (-1,3): two edges span y =
  // 0.5, but only the one at x = 3 lies to the right, so inside flips once and ends true.
  for (int32_t i = 1, j = l.count; i <= l.count; j = i++) {
    double xi = l(i).x, yi = l(i).y, xj = l(j).x, yj = l(j).y;
    // The first test makes sure that yi and yj differ, so the division that follows cannot be by
    // zero. It must stay on the left of the &&.
    if ((yi > cy) != (yj > cy) && cx < (xj - xi) * (cy - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

// Maps the list into the shared work list, then tests, draws and records from there. The mapped
// points last only until the next call that fills work, so nothing may keep a pointer to them.
static void draw_points(uint16_t view, const pointd_list& l, uint8_t op) {
  if (l.count < 2) return;
  VIEWREC& r = current(view);
  maplist(r, work, l);
  // A polygon can cover the whole clip rectangle without any edge touching it, hence its own test;
  // a polyline has no interior to consider.
  bool visible = op == gfx_op_polyfill ? polygon_visible(work, r.CLIPWIN)
                                       : clipping_checkpolyline(work, r.CLIPWIN);
  // A shape that misses the clip rectangle is left out of the display list too.
  if (!visible) return;
  if (op == gfx_op_polyfill)
    gfxscren_screenpolyfill(r, work.data, work.count);
  else
    gfxscren_screenpolyline(r, work.data, work.count);
  if (r.permanent != 0) glpoly(r, work, op);
}

void gfx_polyline(uint16_t view, const pointd_list& l) {
  VEM_TRACE("gfx_polyline_0");
  draw_points(view, l, gfx_op_polyline);
}

void gfx_polyfill(uint16_t view, const pointd_list& l) {
  VEM_TRACE("gfx_polyfill_0");
  draw_points(view, l, gfx_op_polyfill);
}

static void save_box(VIEWREC& r, uint8_t op, const rects& box) {
  if (r.permanent == 0) return;
  next_save(&r, op);
  gfx_record& rec = gfx_last_record(r);
  // The block size depends on the op: eight values for an ellipse, four for the other boxes. The
  // corners take the first four places in either case.
  int32_t n = op == gfx_op_ellipse ? 8 : 4;
  vem_block_take(rec.box, n);
  rec.box[0] = box.xlo;
  rec.box[1] = box.ylo;
  rec.box[2] = box.xhi;
  rec.box[3] = box.yhi;
}

// Maps the user rectangle once and uses the same box for the screen and for the record. No
// visibility test is made here, so a permanent view records the box wherever it lies.
static void draw_box(uint16_t view, const rectd& u, uint8_t op,
                     void (*screen)(VIEWREC&, const rects&)) {
  VIEWREC& r = current(view);
  rects box;
  maprect(r, box, u);
  screen(r, box);
  save_box(r, op, box);
}

void gfx_drawrect(uint16_t view, const rectd& u) {
  VEM_TRACE("gfx_drawrect_0");
  draw_box(view, u, gfx_op_rect, gfxscren_screenrect);
}
void gfx_drawrect(uint16_t view, double x1, double y1, double x2, double y2) {
  gfx_drawrect(view, rectd{x1, y1, x2, y2});
}

void gfx_fillrect(uint16_t view, const rectd& u) {
  VEM_TRACE("gfx_fillrect_0");
  draw_box(view, u, gfx_op_fillrect, gfxscren_screenrectfill);
}

void gfx_drawellipse(uint16_t view, const rectd& u) {
  VEM_TRACE("gfx_drawellipse_0");
  draw_box(view, u, gfx_op_ellipse, gfxscren_screenellipse);
}

void gfx_drawarc(uint16_t view, const rectd& u, const pointd& start, const pointd& end) {
  VEM_TRACE("gfx_drawarc_0");
  VIEWREC& r = current(view);
  rects box;
  points s, e;
  maprect(r, box, u);
  mappoint(r, s, start);
  mappoint(r, e, end);
  gfxscren_screenarc(r, box, s, e);
  if (r.permanent != 0) glarc(r, box, s, e);
}

// Draws an elliptic arc as short lines, starting at p0, which is a point on the curve and not the
// centre. The angle runs from t0 through d radians, and the sign of d gives the direction. Each
// piece goes through gfx_drawline, so it is clipped and recorded like any other line and the pen
// ends at the last point.
void gfx_tracearc(uint16_t view, const pointd& p0, double a, double b, double t0, double d,
                  double s) {
  VEM_TRACE("gfx_tracearc_0");
  if (d == 0) return;
  getview(view);
  // The step is at most a fifth of the sweep and at most 0.17453 radians. A full turn of 6.28319
  // gives 36 pieces.
  double h = std::min(std::fabs(d) / 5, 0.17453);
  double radius = std::min(std::fabs(a), std::fabs(b));
  // s limits the length of a piece, measured on the smaller radius. With radius 1 and s = 0.1 the
  // step is 0.1, and a full turn takes 62 pieces.
  if (radius > 0 && s / radius < h) h = s / radius;
  // A chord length of 0 or less, or a flat ellipse with no length given, draws nothing.
  if (!(h > 0)) return;
  // The limit is applied while the count is still a double, because it must fit the 16-bit n.
  double steps = std::min(std::trunc(std::fabs(d) / h), 65535.0);
  uint16_t n = static_cast<uint16_t>(steps);
  if (n == 0) return;
  // Dividing the sweep by the whole number of pieces makes the last one end at t0 + d.
  double delta = d / n;
  // The sine and cosine of half a step are worked out once; the loop turns st and ct by the
  // addition formulas and calls no trigonometric function.
  double sh = std::sin(delta / 2), ch = std::cos(delta / 2);
  double st = std::sin(t0), ct = std::cos(t0);
  pointd P = p0, Q = p0;
  for (uint16_t i = 1; i <= n; ++i) {
    // sm and cm belong to the middle of the step. Moving along the tangent there makes the pieces
    // of a full turn add up to zero, apart from rounding, so the curve closes.
    double sm = st * ch + ct * sh, cm = ct * ch - st * sh;
    Q.x -= a * sm * delta;
    Q.y += b * cm * delta;
    gfx_drawline(view, P, Q);
    P = Q;
    // The second half step takes the angle from the middle of this piece to the start of the next.
    st = sm * ch + cm * sh;
    ct = cm * ch - sm * sh;
  }
}

void gfx_drawdot(uint16_t view, const pointd& p) {
  VEM_TRACE("gfx_drawdot_0");
  pen_to(view, p, gfx_op_dot, gfxscren_screendot);
}

void gfx_drawbitmap(uint16_t view, const rectd& u, const char* bitmap) {
  VEM_TRACE("gfx_drawbitmap_0");
  VIEWREC& r = current(view);
  rects box;
  maprect(r, box, u);
  gfxscren_screendrawbitmap(r, box, bitmap);
}

void gfx_clearview(uint16_t view, uint8_t background) {
  VEM_TRACE("gfx_clearview_0");
  VIEWREC& r = current(view);
  // Only permanent views have saved records, as the save helpers skip the others.
  if (r.permanent != 0) forget(r);
  if (r.parent == 0) {
    gfxscren_screenclear(r, background);
  } else {
    gfxscren_screencolor(r, background);
    gfxscren_screenviewfill(r);
    // The fill needed the background as drawing colour; this puts the view's own colour back.
    // r.color itself was never changed.
    gfxscren_screencolor(r, r.color);
  }
  r.background = background;
}
void gfx_clearview(uint16_t view) { gfx_clearview(view, 0); }

static void set_clip(VIEWREC& r, const rects& clip) {
  // CLIPWIN serves the visibility tests in this code and screenclip sets the same rectangle for
  // the screen, so the two must change together. The display list holds it as two points, low
  // corner first.
  r.CLIPWIN = clip;
  gfxscren_screenclip(r, clip);
  save_point(r, gfx_op_clip1, points{clip.xlo, clip.ylo});
  save_point(r, gfx_op_clip2, points{clip.xhi, clip.yhi});
}

void gfx_setclip(uint16_t view, const rectd& u) {
  VEM_TRACE("gfx_setclip_0");
  VIEWREC& r = current(view);
  rects clip;
  maprect(r, clip, u);
  set_clip(r, clip);
}
void gfx_setclip(uint16_t view, double x1, double y1, double x2, double y2) {
  gfx_setclip(view, rectd{x1, y1, x2, y2});
}

void gfx_fullclip(uint16_t view) {
  VEM_TRACE("gfx_fullclip_0");
  VIEWREC& r = current(view);
  // RELBOX is already in mapped units, so it goes in without maprect.
  set_clip(r, r.RELBOX);
}

void gfx_setcolor(uint16_t view, uint8_t color) {
  VEM_TRACE("gfx_setcolor_0");
  VIEWREC& r = current(view);
  r.color = color;
  r.second = 0;
  gfxscren_screencolor(r, color);
}

void gfx_setcolor(uint16_t view, uint8_t color, uint8_t second) {
  VEM_TRACE("gfx_setcolor_1");
  VIEWREC& r = current(view);
  r.color = color;
  r.second = second;
  gfxscren_screencolor(r, color, second);
}

uint8_t gfx_setcolor_returning(uint16_t view, uint8_t color) {
  VEM_TRACE("gfx_setcolor_2");
  // The old colour is read before gfx_setcolor overwrites it. A view without a record gives 0 and
  // is not touched.
  VIEWREC* r = gfx_record_of(view);
  if (r == nullptr) return 0;
  uint8_t before = r->color;
  gfx_setcolor(view, color);
  return before;
}

void gfx_linestyle(uint16_t view, uint8_t style) {
  if (VIEWREC* r = gfx_record_of(view)) r->linestyle = style;
}

// Wraps a colour into 1..count, not 0..count-1. With a count of 8, colour 20 becomes 4, 8 stays 8
// and 0 becomes 8.
uint8_t gfx_limitcolor(uint8_t color, uint8_t count) {
  VEM_ASSERT(count >= 1, "a colour is limited to a count of at least 1");
  // With a count of 0 the loop below would subtract nothing and never end.
  if (count == 0) return color;
  int v = color;
  while (v > count) v -= count;
  while (v <= 0) v += count;
  return static_cast<uint8_t>(v);
}

void gfx_setcolormap(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  gfxscren_screensetcolor(index, red, green, blue);
}
void gfx_setcolormap(uint8_t index, const uint8_t rgb[3]) {
  gfxscren_screensetcolor(index, rgb[0], rgb[1], rgb[2]);
}
void gfx_readcolormap(uint8_t index, uint8_t out[3]) { gfxscren_screenreadcolor(index, out); }
void gfx_setcolormapega(uint8_t index, uint8_t code) { gfxscren_screensetcolorega(index, code); }

void gfx_gflush() {
  VEM_TRACE("gfx_gflush_0");
  // gfx_cur is null when no view is selected; the dispatch runs in either case.
  if (gfx_cur != nullptr) gfxscren_screenflush(*gfx_cur);
  gfxscren_dispatch(0);
}
