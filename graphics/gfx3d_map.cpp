// gfx3d: the 3D mapping of a frame record, projected lines, text, the backing box, patches
// and stereo drawing.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "base/strings.h"
#include "graphics/gfx.h"
#include "graphics/gfx3d.h"
#include "graphics/gfxfont.h"
#include "graphics/gfxscren.h"
#include "runtime/debug.h"
#include "runtime/vem.h"

namespace {

constexpr double pi = std::numbers::pi;
// The direction a viewpoint at the box's centre is moved out along: the default azimuth of
// surface plots.
constexpr double default_azimuth = 1.375 * pi;

char scratch[64];

// Named colour positions of the stereo eyes.
uint8_t named(int position) { return gfxscren_colors[position - 1]; }

point3d corner_of(double xlo, double ylo, double zlo, double xhi, double yhi, double zhi, int k) {
  // Corners 1-4 run round the bottom face, k + 4 above k.
  const int b = (k - 1) % 4;
  const double x = b == 1 || b == 2 ? xhi : xlo;
  const double y = b >= 2 ? yhi : ylo;
  return point3d{x, y, k > 4 ? zhi : zlo};
}

void draw_projected(uint16_t view, const transform& t, const point3d& p, const point3d& q) {
  pointd a, b;
  geom3d_project(a, t, p);
  geom3d_project(b, t, q);
  gfx_drawline(view, a, b);
}

// The edges of a box as corner pairs: the bottom face, the top face, the verticals.
constexpr int edges[12][2] = {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 6}, {6, 7},
                              {7, 8}, {8, 5}, {1, 5}, {2, 6}, {3, 7}, {4, 8}};

}  // namespace

bool gfx3d_zlog_mode(uint8_t mode) { return mode == 1 || mode == 5 || mode == 7; }

void rangerr(const char* axis, double lo, double hi) {
  VEM_TRACE("rangerr");
  std::snprintf(scratch, sizeof scratch, "BAD %s-Coordinate Range", axis);
  if (FILE* f = debug_stream()) std::fprintf(f, "%s (%g,%g)\n", scratch, lo, hi);
  vem_fatal_here(scratch);
}

void gfx3d_plotmap3(gfx1d& frame, const rect3d& box, double d, double theta, double phi,
                    uint8_t mode, uint8_t same_xy, uint8_t same_xz, double eye_offset,
                    double scale) {
  VEM_TRACE("gfx3d_plotmap3_0");
  frame.mapping[0] = 1;
  frame.mapping[1] = 0;
  frame.mapping[2] = 1;
  double lo[3] = {box.xlo, box.ylo, box.zlo}, hi[3] = {box.xhi, box.yhi, box.zhi};
  frame.xlog = gfx1d_xlog_mode(mode) && lo[0] > 0 ? 1 : 0;
  frame.ylog = gfx1d_ylog_mode(mode) && lo[1] > 0 ? 1 : 0;
  frame.zlog = gfx3d_zlog_mode(mode) && lo[2] > 0 ? 1 : 0;
  const uint8_t logs[3] = {frame.xlog, frame.ylog, frame.zlog};
  double c[3];
  for (int i = 0; i < 3; ++i) {
    if (logs[i] != 0) lo[i] = std::log(lo[i]), hi[i] = std::log(hi[i]);
    c[i] = (lo[i] + hi[i]) / 2;
    const double half = scale * (hi[i] - lo[i]) / 2;
    lo[i] = c[i] - half;
    hi[i] = c[i] + half;
  }
  double wx = hi[0] - lo[0], wy = hi[1] - lo[1];
  if (!(wx > 0)) rangerr("X", lo[0], hi[0]);
  if (!(wy > 0)) rangerr("Y", lo[1], hi[1]);
  double wz = hi[2] - lo[2];
  if (wz <= 1e-37) {
    hi[2] = 1.01 * c[2];
    lo[2] = 0.99 * c[2];
    wz = hi[2] - lo[2];
    if (wz <= 1e-37) {
      hi[2] = c[2] + 0.001;
      lo[2] = c[2] - 0.001;
      wz = hi[2] - lo[2];
    }
  }
  if (same_xy != 0 && frame.xlog == frame.ylog) wx = wy = std::max(wx, wy);
  if (same_xz != 0 && frame.xlog == frame.zlog) {
    if (wx > wz)
      wz = wx;
    else
      wx = wy = wz;
  }
  frame.xcenter = c[0];
  frame.ycenter = c[1];
  frame.zcenter = c[2];
  const double st = std::sin(theta), ct = std::cos(theta);
  frame.eye[0] = c[0] + wx * d * st * std::cos(phi);
  frame.eye[1] = c[1] + wy * d * st * std::sin(phi);
  frame.eye[2] = c[2] + wz * d * ct;
  frame.sinphi = static_cast<float>(std::sin(phi));
  frame.cosphi = static_cast<float>(std::cos(phi));
  for (int k = 1; k <= 8; ++k)
    frame.corners[k - 1] = corner_of(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2], k);

  transform& t = frame.view3d;
  geom3d_identity(t);
  geom3d_translate(t, c[0], c[1], c[2]);
  geom3d_scale(t, 1 / wx, 1 / wy, 1 / wz);
  geom3d_zrotate(t, phi + pi / 2);
  geom3d_xrotate(t, theta - pi / 2);
  t.m[12] = d;
  t.m[13] = eye_offset * d;

  double r = 0;
  for (int k = 0; k < 8; ++k) {
    geom3d_project(frame.projected[k], t, frame.corners[k]);
    r = std::max(r, std::hypot(frame.projected[k].x, frame.projected[k].y));
  }
  r *= scale;
  frame.xlo = frame.ylo = -r;
  frame.xhi = frame.yhi = r;
}

double gfx3d_plotmap3(gfx1d& frame, const rect3d& box, point3d& viewpoint, uint8_t mode,
                      uint8_t same_xy, uint8_t same_xz, double eye_offset, double scale) {
  VEM_TRACE("gfx3d_plotmap3_1");
  const double cx = (box.xlo + box.xhi) / 2, cy = (box.ylo + box.yhi) / 2;
  const double diagonal = std::hypot(box.xhi - box.xlo, box.yhi - box.ylo);
  double r = std::hypot(viewpoint.x - cx, viewpoint.y - cy);
  // A viewpoint at the centre has no direction to be moved along: it takes the default one.
  if (r == 0 && diagonal > 0) {
    viewpoint.x = cx + 2 * diagonal * std::cos(default_azimuth);
    viewpoint.y = cy + 2 * diagonal * std::sin(default_azimuth);
    r = 2 * diagonal;
  }
  double ratio = diagonal > 0 ? r / diagonal : 2.0;
  if (ratio < 2.0) {
    viewpoint.x = cx + 2 * (viewpoint.x - cx) / ratio;
    viewpoint.y = cy + 2 * (viewpoint.y - cy) / ratio;
    ratio = 2.0;
  }
  const double phi = std::atan2(viewpoint.y - cy, viewpoint.x - cx);
  gfx3d_plotmap3(frame, box, ratio, viewpoint.z, phi, mode, same_xy, same_xz, eye_offset, scale);
  return viewpoint.z;
}

double gfx3d_project(pointd& out, const gfx1d& frame, const point3d& p) {
  return geom3d_project(out, frame.view3d, p);
}

point3d gfx3d_axis_point(const gfx1d& frame, const point3d& p) {
  // The low corner holds each axis's low bound in axis units.
  const point3d& low = frame.corners[0];
  auto axis = [](uint8_t log, double v, double bound) {
    if (log == 0) return v;
    return v > 0 ? std::log(v) : bound;
  };
  return point3d{axis(frame.xlog, p.x, low.x), axis(frame.ylog, p.y, low.y),
                 axis(frame.zlog, p.z, low.z)};
}

void gfx3d_moveto(uint16_t view, const gfx1d& frame, const point3d& p) {
  pointd a;
  gfx3d_project(a, frame, p);
  gfx_moveto(view, a);
}

void gfx3d_drawto(uint16_t view, const gfx1d& frame, const point3d& p) {
  pointd a;
  gfx3d_project(a, frame, p);
  gfx_drawto(view, a);
}

void gfx3d_drawline(uint16_t view, const gfx1d& frame, const point3d& p, const point3d& q) {
  draw_projected(view, frame.view3d, p, q);
}

void gfx3d_drawtext(uint16_t view, const gfx1d& frame, const point3d& p, const char* text) {
  pointd a;
  gfx3d_project(a, frame, p);
  gfx_drawtext(view, a, text);
}

namespace {

// The box's corners in axis units, their projections (into the frame's projected corners)
// and the corner nearest the eye (1-based).
int box_corners(gfx1d& frame, const rect3d& box, double zlo, double zhi, point3d corner[8]) {
  const point3d lo = gfx3d_axis_point(frame, point3d{box.xlo, box.ylo, zlo});
  const point3d hi = gfx3d_axis_point(frame, point3d{box.xhi, box.yhi, zhi});
  double depth[8];
  int nearest = 1;
  for (int k = 1; k <= 8; ++k) {
    corner[k - 1] = corner_of(lo.x, lo.y, lo.z, hi.x, hi.y, hi.z, k);
    depth[k - 1] = gfx3d_project(frame.projected[k - 1], frame, corner[k - 1]);
    if (depth[k - 1] < depth[nearest - 1]) nearest = k;
  }
  return nearest;
}

// Text beside a point on the side the direction u points to: justified so that the text
// runs away from the point, half a character clear of it, and moved along its line as far
// as it takes to stay inside the view.
void text_beside(uint16_t view, pointd at, double ux, double uy, const strings& text) {
  const double m = std::max(std::fabs(ux), std::fabs(uy));
  if (!(m > 0)) return;
  ux /= m;
  uy /= m;
  double size[2];
  gfx_askcharsize(view, size);
  at.x += 0.5 * size[1] * ux;
  at.y += 0.5 * size[1] * uy;
  const double cx = 0.5 - 0.5 * ux, length = gfx_textlength(view, strings_text(text));
  rectd window{};
  gfx_asksize(view, window);
  at.x = std::max(at.x, window.xlo + cx * length);
  at.x = std::min(at.x, window.xhi - (1 - cx) * length);
  gfx_textcenter(view, static_cast<float>(cx), static_cast<float>(0.5 - 0.5 * uy));
  gfx_drawtext(view, at, text);
}

// Text along the line from p to q, read left to right, centred on its middle and set off
// to the side the unit normal n points to.
void text_along(uint16_t view, const pointd& p, const pointd& q, double nx, double ny,
                const strings& text) {
  double angle = std::atan2(q.y - p.y, q.x - p.x) * 180 / pi;
  if (angle > 90.5) angle -= 180;
  if (angle <= -89.5) angle += 180;
  const double a = angle * pi / 180;
  double size[2];
  gfx_askcharsize(view, size);
  // The text's up direction: toward n the text stands on its baseline, else hangs from its top.
  const bool above = -std::sin(a) * nx + std::cos(a) * ny >= 0;
  const pointd at{(p.x + q.x) / 2 + 0.5 * size[1] * nx, (p.y + q.y) / 2 + 0.5 * size[1] * ny};
  gfx_textangle(view, static_cast<float>(angle));
  gfx_textcenter(view, 0.5f, above ? -1.0f : 1.0f);
  gfx_drawtext(view, at, text);
  gfx_textangle(view, 0);
}

bool touches(int e, int corner) { return edges[e][0] == corner || edges[e][1] == corner; }

}  // namespace

void gfx3d_box_edges(uint16_t view, gfx1d& frame, const rect3d& box, double zlo, double zhi) {
  VEM_TRACE("gfx3d_box_edges");
  point3d corner[8];
  const int nearest = box_corners(frame, box, zlo, zhi, corner);
  gfx_setcolor(view, frame.axiscolor);
  for (const auto& e : edges)
    if (e[0] != nearest && e[1] != nearest)
      gfx_drawline(view, frame.projected[e[0] - 1], frame.projected[e[1] - 1]);
}

void gfx3d_box_labels(uint16_t view, gfx1d& frame, const rect3d& box, double zlo, double zhi,
                      const strings& xlabel, const strings& ylabel, const strings& zlabel) {
  VEM_TRACE("gfx3d_box_labels");
  point3d corner[8];
  const int nearest = box_corners(frame, box, zlo, zhi, corner);
  pointd centre{0, 0};
  for (const pointd& q : frame.projected) centre.x += q.x / 8, centre.y += q.y / 8;
  // Each axis is labelled along a visible edge: edges 0-3 and 4-7 alternate x and y, 8-11
  // are the verticals. An edge of the outline of the picture is taken first, so that the
  // labels stand outside the box and the surface in it, and the vertical away from the
  // corner where the x and y edges meet, so that no corner gathers three axes' labels.
  auto outline = [&](int e) {
    const pointd& p = frame.projected[edges[e][0] - 1];
    const pointd& q = frame.projected[edges[e][1] - 1];
    const double scale = std::hypot(q.x - p.x, q.y - p.y);
    int left = 0, right = 0;
    for (const pointd& c : frame.projected) {
      const double side = (q.x - p.x) * (c.y - p.y) - (q.y - p.y) * (c.x - p.x);
      if (side > 1e-9 * scale * scale) ++left;
      if (side < -1e-9 * scale * scale) ++right;
    }
    return left == 0 || right == 0;
  };
  const int candidates[3][4] = {{0, 2, 4, 6}, {1, 3, 5, 7}, {8, 9, 10, 11}};
  auto choose = [&](int axis, int avoid) {
    for (int pass = 0; pass < 3; ++pass)
      for (int e : candidates[axis]) {
        if (touches(e, nearest)) continue;
        if (pass < 2 && !outline(e)) continue;
        if (pass < 1 && touches(e, avoid)) continue;
        return e;
      }
    return -1;
  };
  int chosen[3] = {choose(0, 0), choose(1, 0), -1};
  int shared = 0;
  if (chosen[0] >= 0 && chosen[1] >= 0)
    for (int k : edges[chosen[0]])
      if (touches(chosen[1], k)) shared = k;
  chosen[2] = choose(2, shared);
  // The bound values stand beside the edge near its ends and the name along its middle, on
  // the side away from the box, so that the labels of edges meeting at a corner part.
  gfx_setcolor(view, frame.labelcolor);
  gfx_textangle(view, 0);
  const strings* labels[3] = {&xlabel, &ylabel, &zlabel};
  const double bounds[3][2] = {{box.xlo, box.xhi}, {box.ylo, box.yhi}, {zlo, zhi}};
  strings number{};
  strings_scope free_number(number);
  for (int axis = 0; axis < 3; ++axis) {
    if (chosen[axis] < 0) continue;
    int a = edges[chosen[axis]][0], b = edges[chosen[axis]][1];
    // From the low end to the high end of the axis.
    if ((&corner[a - 1].x)[axis] > (&corner[b - 1].x)[axis]) std::swap(a, b);
    const pointd& p = frame.projected[a - 1];
    const pointd& q = frame.projected[b - 1];
    const double dx = q.x - p.x, dy = q.y - p.y, length = std::hypot(dx, dy);
    if (!(length > 0)) continue;
    double nx = -dy / length, ny = dx / length;
    const pointd mid{(p.x + q.x) / 2, (p.y + q.y) / 2};
    if (nx * (mid.x - centre.x) + ny * (mid.y - centre.y) < 0) nx = -nx, ny = -ny;
    gfx_textsize(view, frame.numsize / 1.2f, frame.numaspect);
    strings_formatreal(number, bounds[axis][0], 6, true, true);
    text_beside(view, pointd{p.x + 0.08 * dx, p.y + 0.08 * dy}, nx, ny, number);
    strings_formatreal(number, bounds[axis][1], 6, true, true);
    text_beside(view, pointd{q.x - 0.08 * dx, q.y - 0.08 * dy}, nx, ny, number);
    // A name longer than about half its edge would run into the values at the edge's
    // ends: it stands beside the middle instead, running away from the box.
    gfx_textsize(view, frame.namesize / 1.2f, frame.nameaspect);
    if (gfx_textlength(view, strings_text(*labels[axis])) <= 0.6 * length)
      text_along(view, p, q, nx, ny, *labels[axis]);
    else
      text_beside(view, mid, nx, ny, *labels[axis]);
  }
  gfx_textcenter(view, 0, 0);
}

void gfx3d_backing_box(uint16_t view, gfx1d& frame, const rect3d& box, double zlo, double zhi,
                       const strings& xlabel, const strings& ylabel, const strings& zlabel) {
  VEM_TRACE("gfx3d_backing_box");
  gfx3d_box_edges(view, frame, box, zlo, zhi);
  gfx3d_box_labels(view, frame, box, zlo, zhi, xlabel, ylabel, zlabel);
}

void gfx3d_patch(uint16_t view, const pointd& p1, const pointd& p2, const pointd& p3, uint8_t fill,
                 uint8_t outline) {
  pointd corners[4] = {p1, p2, p3, p1};
  gfx_setcolor(view, fill);
  gfx_polyfill(view, pointd_list{3, 4, corners});  // borrows the corners: nothing to free
  gfx_setcolor(view, outline);
  gfx_polyline(view, pointd_list{4, 4, corners});
}

void gfx3d_stereo_rg(gfx3d_stereo& s, uint16_t view, const gfx1d& frame) {
  VEM_TRACE("gfx3d_stereo_rg");
  s.left = s.right = frame.view3d;
  s.left.m[13] = -s.left.m[13];
  s.left_view = s.right_view = view;
  s.left_color = named(1);
  s.right_color = named(2);
  s.mode = 1;
  s.fixed = 1;
  gfx_scaleview(view, frame.xlo, frame.ylo, frame.xhi, frame.yhi);
}

void gfx3d_stereo_x(gfx3d_stereo& s, uint16_t left, uint16_t right, const gfx1d& frame) {
  VEM_TRACE("gfx3d_stereo_x");
  s.left = s.right = frame.view3d;
  s.left.m[13] = -s.left.m[13];
  s.left_view = left;
  s.right_view = right;
  s.left_color = s.right_color = named(13);
  s.mode = 0;
  s.fixed = 0;
  gfx_scaleview(left, frame.xlo, frame.ylo, frame.xhi, frame.yhi);
  gfx_scaleview(right, frame.xlo, frame.ylo, frame.xhi, frame.yhi);
}

void gfx3d_stereo_color(gfx3d_stereo& s, uint8_t color) {
  if (s.fixed != 0) return;
  s.left_color = s.right_color = color;
}

void gfx3d_drawline_stereo(const gfx3d_stereo& s, pointd& left_pen, pointd& right_pen,
                           const point3d& p) {
  pointd* pens[2] = {&left_pen, &right_pen};
  for (int eye = 0; eye < 2; ++eye) {
    const uint16_t view = eye == 0 ? s.left_view : s.right_view;
    pointd q;
    geom3d_project(q, eye == 0 ? s.left : s.right, p);
    gfx_setcolor(view, eye == 0 ? s.left_color : s.right_color, s.mode);
    gfx_drawline(view, *pens[eye], q);
    *pens[eye] = q;
  }
}

void gfx3d_drawline_stereo(const gfx3d_stereo& s, const point3d& p1, const point3d& p2) {
  for (int eye = 0; eye < 2; ++eye) {
    const uint16_t view = eye == 0 ? s.left_view : s.right_view;
    gfx_setcolor(view, eye == 0 ? s.left_color : s.right_color, s.mode);
    draw_projected(view, eye == 0 ? s.left : s.right, p1, p2);
  }
}

void gfx3d_drawtext_stereo(const gfx3d_stereo& s, const point3d& p, const strings& text) {
  for (int eye = 0; eye < 2; ++eye) {
    const uint16_t view = eye == 0 ? s.left_view : s.right_view;
    pointd q;
    geom3d_project(q, eye == 0 ? s.left : s.right, p);
    gfx_setcolor(view, eye == 0 ? s.left_color : s.right_color, s.mode);
    gfx_drawtext(view, q, text);
  }
}
