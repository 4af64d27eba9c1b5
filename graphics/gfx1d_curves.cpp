// gfx1d: curves, the one- and many-curve charts, tagged curves and arrows.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "graphics/gfx.h"
#include "graphics/gfx1d.h"
#include "graphics/gfxfont.h"
#include "runtime/vem.h"

// The points of the curve or piece being drawn, in axis units; it only grows.
static pointd_list curve_buffer;
// The tags of the last many-curve chart.
static pointd_list chart_tags;

void gfx1d_release() {
  VEM_TRACE("gfx1d_release_0");
  pointd_free(curve_buffer);
  pointd_free(chart_tags);
}

static pointd axis_point(const gfx1d& frame, double x, double y) {
  return pointd{frame.xlog != 0 ? std::log(x) : x, frame.ylog != 0 ? std::log(y) : y};
}

static void polyline(uint16_t view, const pointd* p, int32_t n) {
  if (n < 2) return;
  // The list only lends the points to the package, which does not keep it.
  pointd_list l{n, n, const_cast<pointd*>(p)};
  gfx_polyline(view, l);
}

// The polyline through point(1) .. point(n) in axis units; fewer than two points draw
// nothing.
template <class F>
static void draw_points(uint16_t view, int32_t n, F&& point) {
  if (n < 2) return;
  gfx_drawline(view, point(1), point(2));
  for (int32_t i = 3; i <= n; ++i) gfx_drawto(view, point(i));
}

void gfx1d_draw_curve(uint16_t view, const gfx1d& frame, const vectord& x, const vectord& y) {
  VEM_TRACE("gfx1d_draw_curve_0");
  draw_points(view, std::min(x.length, y.length),
              [&](int32_t i) { return axis_point(frame, x(i), y(i)); });
}

void gfx1d_draw_curve(uint16_t view, const gfx1d& frame, const pointd_list& p) {
  VEM_TRACE("gfx1d_draw_curve_1");
  draw_points(view, p.count, [&](int32_t i) { return axis_point(frame, p(i).x, p(i).y); });
}

static void minmax(const vectord& v, double& lo, double& hi) {
  for (int32_t i = 1; i <= v.length; ++i) lo = std::min(lo, v(i)), hi = std::max(hi, v(i));
}

void gfx1d_plot_curve(uint16_t view, gfx1d& frame, const vectord& x, const vectord& y, uint8_t mode,
                      uint8_t square, const strings& xname, const strings& yname) {
  VEM_TRACE("gfx1d_plot_curve_0");
  gfx_clearview(view, frame.background);
  if (x.length < 1) return;
  double lo = 1e300, hi = -1e300;
  minmax(y, lo, hi);
  gfx1d_plotmap(view, frame, x(1), lo, x(x.length), hi, mode, 0, square);
  gfx1d_draw_axes(view, frame, xname, yname);
  gfx_setcolor(view, frame.curvecolor);
  gfx1d_draw_curve(view, frame, x, y);
}

void gfx1d_plot_many(uint16_t view, gfx1d& frame, const vectord& x, const vector2d& curves,
                     uint8_t mode, uint8_t square, const strings& xname, const strings& yname) {
  VEM_TRACE("gfx1d_plot_many_0");
  double lo = 1e300, hi = -1e300;
  for (int32_t j = 1; j <= curves.length; ++j) minmax(curves(j), lo, hi);
  gfx_textfont(view, frame.font);
  chart_tags.count = 0;
  gfx_clearview(view, frame.background);
  if (x.length < 1) return;
  gfx1d_plotmap(view, frame, x(1), lo, x(x.length), hi, mode, 0, square);
  gfx1d_draw_axes(view, frame, xname, yname);
  gfx_textangle(view, 0);
  for (int32_t j = 1; j <= curves.length; ++j) {
    gfx1d_tablecolor(view, frame, j, curves.length);
    gfx1d_draw_tagged(view, frame, x, curves(j), chart_tags, gfx1d_tag_char(j));
  }
}

// ---- Tag placement -----------------------------------------------------------------------

static void add_tag(pointd_list& tags, const pointd& c) {
  if (tags.count >= tags.capacity) pointd_resize(tags, tags.count, tags.capacity + 10);
  tags(++tags.count) = c;
}

// The curve p[0 .. n-1] with its tag in the first gap at least sqrt(2) characters from
// every placed tag, searched from near the middle outward; without such a place, untagged.
static void draw_t(uint16_t view, gfx1d& frame, const pointd* p, int32_t n, pointd_list& tags,
                   char tag) {
  if (n <= 3) {
    polyline(view, p, n);
    return;
  }
  // 1-based below, as the indices of the curve.
  auto P = [p](int32_t i) { return p[i - 1]; };
  int32_t mid = n / 2, j = mid;
  if (n > 7) {
    // A draw of 0 to 32767 whatever the library's RAND_MAX: the middle 47 % of the curve.
    int32_t r = std::rand() % 32768;
    j = mid + static_cast<int32_t>((r - 16383) * 0.47 * (n - 3) / 16384);
  }
  gfx_textsize(view, frame.numsize / 1.2f, frame.numaspect);
  double cs[2] = {0, 0};
  gfx_askcharsize(view, cs);
  frame.charwidth = cs[0];
  frame.charheight = cs[1];
  double w = cs[0], h = cs[1];
  if (!(w > 0 && h > 0)) {
    polyline(view, p, n);  // a view without size has no room for a tag
    return;
  }
  auto d2 = [w, h](const pointd& a, const pointd& b) {
    double dx = (a.x - b.x) / w, dy = (a.y - b.y) / h;
    return dx * dx + dy * dy;
  };
  // The gap after p_j: it ends at the first point a character or more from p_j, and the
  // tag sits in its middle.
  int32_t e = 0;
  pointd a{}, b{}, c{};
  auto gap = [&](int32_t at) {
    a = P(at);
    e = at + 1;
    while (e < n && d2(P(e), a) < 1) ++e;
    b = P(e);
    c = e - at > 1 ? P((at + e) / 2) : pointd{(a.x + b.x) / 2, (a.y + b.y) / 2};
  };
  for (int32_t s = 1;; ++s) {
    if (j < 2 || j > n - 2) {
      polyline(view, p, n);
      return;
    }
    // Measured from where the tag would go, so that placed tags stay apart.
    gap(j);
    double nearest = 100;
    for (int32_t t = 1; t <= tags.count; ++t) nearest = std::min(nearest, d2(c, tags(t)));
    if (nearest > 2.0) break;
    j = j <= mid ? j + s : j - s;
  }
  if (j > 1) polyline(view, p, j);
  if (e < n) polyline(view, p + e - 1, n - e + 1);
  // Each end is joined towards the tag, stopping half a character short of its centre.
  for (const pointd& from : {a, b}) {
    pointd step{(c.x - from.x) / 10, (c.y - from.y) / 10}, at = from;
    int moves = 0;
    while (d2(c, at) > 0.25 && moves < 10) at = pointd{at.x + step.x, at.y + step.y}, ++moves;
    if (moves > 0) gfx_drawline(view, from, at);
  }
  gfx_textcenter(view, 0.5f, 0.5f);
  const char text[2] = {tag, '\0'};
  gfx_drawprinttext(view, c, text);
  add_tag(tags, c);
}

// Copies point(first) .. point(last) into the curve buffer.
template <class F>
static void buffer(int32_t first, int32_t last, F&& point) {
  int32_t n = last - first + 1;
  if (curve_buffer.capacity < n) pointd_resize(curve_buffer, 0, n);
  curve_buffer.count = n;
  for (int32_t i = 0; i < n; ++i) curve_buffer.data[i] = point(first + i);
}

// The points first .. last (1-based) in axis units.
static void buffer_xy(const gfx1d& frame, const vectord& x, const vectord& y, int32_t first,
                      int32_t last) {
  buffer(first, last, [&](int32_t i) { return axis_point(frame, x(i), y(i)); });
}

static void buffer_points(const gfx1d& frame, const pointd_list& p, int32_t first, int32_t last) {
  buffer(first, last, [&](int32_t i) { return axis_point(frame, p(i).x, p(i).y); });
}

static void check_lengths(int32_t a, int32_t b) {
  if (a != b) vem_fatal_here("LENGTH ERROR");
}

void gfx1d_draw_tagged(uint16_t view, gfx1d& frame, const vectord& x, const vectord& y,
                       pointd_list& tags, char tag) {
  VEM_TRACE("gfx1d_draw_tagged_0");
  check_lengths(x.length, y.length);
  buffer_xy(frame, x, y, 1, x.length);
  draw_t(view, frame, curve_buffer.data, curve_buffer.count, tags, tag);
}

void gfx1d_draw_tagged(uint16_t view, gfx1d& frame, const pointd_list& p, pointd_list& tags,
                       char tag) {
  VEM_TRACE("gfx1d_draw_tagged_1");
  if (frame.xlog == 0 && frame.ylog == 0) {
    draw_t(view, frame, p.data, p.count, tags, tag);
    return;
  }
  buffer_points(frame, p, 1, p.count);
  draw_t(view, frame, curve_buffer.data, curve_buffer.count, tags, tag);
}

// Calls piece(first, last) for each run of points the flags make one piece: a flag of 0
// ends a piece without its point, a flag of `closing` ends it with its point.
template <class F>
static void each_piece(const vectorb& flags, int32_t n, int closing, F&& piece) {
  int32_t start = 1;
  for (int32_t i = 1; i <= n; ++i) {
    if (flags(i) == 0) {
      if (i > start) piece(start, i - 1);
      start = i + 1;
    } else if (flags(i) == closing) {
      piece(start, i);
      start = i + 1;
    }
  }
  if (start <= n) piece(start, n);
}

void gfx1d_draw_tagged(uint16_t view, gfx1d& frame, const pointd_list& p, const vectorb& flags,
                       pointd_list& tags, char tag) {
  VEM_TRACE("gfx1d_draw_tagged_2");
  check_lengths(p.count, flags.length);
  each_piece(flags, p.count, 3, [&](int32_t first, int32_t last) {
    buffer_points(frame, p, first, last);
    draw_t(view, frame, curve_buffer.data, curve_buffer.count, tags, tag);
  });
}

void gfx1d_draw_tagged(uint16_t view, gfx1d& frame, const vectord& x, const vectord& y,
                       const vectorb& flags, pointd_list& tags, char tag) {
  VEM_TRACE("gfx1d_draw_tagged_3");
  check_lengths(x.length, y.length);
  check_lengths(x.length, flags.length);
  each_piece(flags, x.length, -1, [&](int32_t first, int32_t last) {
    buffer_xy(frame, x, y, first, last);
    draw_t(view, frame, curve_buffer.data, curve_buffer.count, tags, tag);
  });
}

// ---- Arrows ------------------------------------------------------------------------------

void gfx1d_arrow(uint16_t view, const pointd& p1, const pointd& p2, float head) {
  VEM_TRACE("gfx1d_arrow_0");
  gfx_drawline(view, p1, p2);
  pointd d{head * (p2.x - p1.x), head * (p2.y - p1.y)};
  gfx_drawline(view, p2,
               pointd{p2.x + 0.943 * d.x - 0.333 * d.y, p2.y + 0.333 * d.x + 0.943 * d.y});
  gfx_drawline(view, p2,
               pointd{p2.x + 0.943 * d.x + 0.333 * d.y, p2.y + 0.943 * d.y - 0.333 * d.x});
}

void gfx1d_arrow(uint16_t view, const pointd& p, double u, double v, double head, bool filled) {
  VEM_TRACE("gfx1d_arrow_1");
  pointd tip{p.x + u, p.y + v};
  gfx_drawline(view, p, tip);
  pointd d{head * u, head * v};
  pointd barbs[2] = {
      pointd{tip.x - (0.943 * d.x + 0.333 * d.y), tip.y - (0.943 * d.y - 0.333 * d.x)},
      pointd{tip.x - (0.943 * d.x - 0.333 * d.y), tip.y - (0.943 * d.y + 0.333 * d.x)}};
  gfx_drawline(view, tip, barbs[0]);
  gfx_drawline(view, tip, barbs[1]);
  if (!filled) return;
  pointd head_corners[3] = {tip, barbs[0], barbs[1]};
  gfx_polyfill(view, pointd_list{3, 3, head_corners});  // borrows the corners
}
