// lined: the algebra of lines and segments in the plane and in space.
// Degenerate cases are found by exact zero tests where the callers rely on them.
#include "geometry/lined.h"

#include <cmath>

#include "runtime/vem.h"

namespace {
point3d sub(const point3d& a, const point3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const point3d& a, const point3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
point3d cross(const point3d& a, const point3d& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
point3d along(const point3d& a, double s, const point3d& w) {
  return {a.x + s * w.x, a.y + s * w.y, a.z + s * w.z};
}
double norm(const point3d& a) { return std::sqrt(dot(a, a)); }
double cross2(double ux, double uy, double vx, double vy) { return ux * vy - uy * vx; }
}  // namespace

int lined_register() {
  VEM_TRACE("lined");
  return 0;
}

void lined_line_params(line& l, const pointd& p1, const pointd& p2) {
  VEM_TRACE("lined_line_params_0");
  double len = std::sqrt((p2.x - p1.x) * (p2.x - p1.x) + (p2.y - p1.y) * (p2.y - p1.y));
  // Coinciding points (or a length whose square is below the range of a double) have no
  // direction: the line is left without a normal.
  if (!(len > 0.0)) {
    l.a = l.b = l.c = 0.0;
    return;
  }
  l.a = (p2.y - p1.y) / len;
  l.b = (p1.x - p2.x) / len;
  l.c = (p2.x * p1.y - p1.x * p2.y) / len;
}

void lined_line3_params(line3& l, const point3d& a, const point3d& b) {
  VEM_TRACE("lined_line3_params_0");
  l.origin = a;
  l.dir = b;
}

void lined_line3_unit(line3& l, const point3d& p1, const point3d& p2) {
  VEM_TRACE("lined_line3_params_1");
  point3d d = sub(p2, p1);
  double len = norm(d);
  l.origin = p1;
  l.dir = {d.x / len, d.y / len, d.z / len};
}

// Parameters s on AB and t on CD of the crossing; false when parallel.
static bool crossing(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                     double dy, double& s, double& t) {
  double den = (dx - cx) * (by - ay) - (dy - cy) * (bx - ax);
  if (den == 0.0) return false;
  s = ((cy - ay) * (dx - cx) - (cx - ax) * (dy - cy)) / den;
  t = ((cy - ay) * (bx - ax) - (cx - ax) * (by - ay)) / den;
  return true;
}

static bool strictly_inside(double s, double t, double eps) {
  return eps < s && s < 1.0 - eps && eps < t && t < 1.0 - eps;
}

bool lined_insect(const pointd& a, const pointd& b, const pointd& c, const pointd& d, pointd& x,
                  double eps) {
  VEM_TRACE("lined_insect_0");
  double s, t;
  if (!crossing(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y, s, t) || !strictly_inside(s, t, eps))
    return false;
  x = {a.x + s * (b.x - a.x), a.y + s * (b.y - a.y)};
  return true;
}

bool lined_insect(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                  double dy, double eps) {
  VEM_TRACE("lined_insect_1");
  double s, t;
  return crossing(ax, ay, bx, by, cx, cy, dx, dy, s, t) && strictly_inside(s, t, eps);
}

bool lined_intersect(lined_range& r, const line3& l, const point3d& a, const point3d& b) {
  VEM_TRACE("lined_intersect_0");
  const point3d& u = l.dir;
  point3d w = sub(b, a);
  point3d k = cross(w, u);
  if (dot(w, w) * 1e-9 > dot(k, k)) return false;
  point3d g = cross(sub(a, l.origin), u);
  double ax = std::fabs(k.x), ay = std::fabs(k.y), az = std::fabs(k.z);
  double s;
  if (az >= ay && az >= ax)
    s = -g.z / k.z;
  else if (ax >= ay)
    s = -g.x / k.x;
  else
    s = -g.y / k.y;
  if (s < -1e-10 || s > 1.0000000001) return false;
  point3d x = along(a, s, w);
  double ux = std::fabs(u.x), uy = std::fabs(u.y), uz = std::fabs(u.z);
  double t;
  if (ux >= uz && ux >= uy)
    t = (x.x - l.origin.x) / u.x;
  else if (uy >= uz)
    t = (x.y - l.origin.y) / u.y;
  else
    t = (x.z - l.origin.z) / u.z;
  if (t < r.lo) r.lo = t;
  if (t > r.hi) r.hi = t;
  return true;
}

double lined_line_projection(const pointd& q, const pointd& p1, const pointd& p2) {
  VEM_TRACE("lined_line_projection_0");
  double dx = p2.x - p1.x, dy = p2.y - p1.y;
  return ((q.x - p1.x) * dx + (q.y - p1.y) * dy) / (dx * dx + dy * dy);
}

double lined_line_elevation(const pointd& q, const pointd& p1, const pointd& p2) {
  VEM_TRACE("lined_line_elevation_0");
  double dx = p2.x - p1.x, dy = p2.y - p1.y;
  return cross2(dx, dy, q.x - p1.x, q.y - p1.y) / (dx * dx + dy * dy);
}

void lined_line_relative(double& projection, double& elevation, const pointd& q, const pointd& p1,
                         const pointd& p2) {
  VEM_TRACE("lined_line_relative_0");
  projection = lined_line_projection(q, p1, p2);
  elevation = lined_line_elevation(q, p1, p2);
}

double lined_line_height(const pointd& q, const pointd& p1, const pointd& p2) {
  VEM_TRACE("lined_line_height_0");
  double dx = p2.x - p1.x, dy = p2.y - p1.y;
  return cross2(dx, dy, q.x - p1.x, q.y - p1.y) / std::sqrt(dx * dx + dy * dy);
}

double lined_line_distance(const pointd& q, const pointd& p1, const pointd& p2) {
  VEM_TRACE("lined_line_distance_0");
  double dx = p2.x - p1.x, dy = p2.y - p1.y, qx = q.x - p1.x, qy = q.y - p1.y;
  double d2 = dx * dx + dy * dy;
  double t = (qx * dx + qy * dy) / d2;
  if (t > 1.0) return std::sqrt((q.x - p2.x) * (q.x - p2.x) + (q.y - p2.y) * (q.y - p2.y));
  if (t < 0.0) return std::sqrt(qx * qx + qy * qy);
  return std::fabs(cross2(dx, dy, qx, qy)) / std::sqrt(d2);
}

double lined_line_distance(const point3d& q, const point3d& p1, const point3d& p2) {
  VEM_TRACE("lined_line_distance_1");
  point3d d = sub(p2, p1), qq = sub(q, p1);
  double t = dot(qq, d) / dot(d, d);
  if (t > 1.0) return norm(sub(q, p2));
  if (t < 0.0) return norm(qq);
  return norm(sub(along(p1, t, d), q));
}

// The least distance lies on an edge of the parameter rectangle (from an end of one segment
// to the other segment) unless the closest pair of the two lines falls on both segments.
// The end distances are taken in every case: for segments parallel up to rounding, den is
// a tiny non-zero and the pair computed from it is noise, too far apart but on the segments.
double lined_line_distance(const point3d& p, const point3d& q, const point3d& r, const point3d& s) {
  VEM_TRACE("lined_line_distance_2");
  double m = lined_line_distance(p, r, s);
  double d = lined_line_distance(q, r, s);
  if (d < m) m = d;
  d = lined_line_distance(r, p, q);
  if (d < m) m = d;
  d = lined_line_distance(s, p, q);
  if (d < m) m = d;
  point3d rs = sub(s, r), pq = sub(q, p);
  double a = norm(rs), b = norm(pq);
  point3d u = {rs.x / a, rs.y / a, rs.z / a}, v = {pq.x / b, pq.y / b, pq.z / b};
  point3d w = sub(r, p);
  double c = dot(u, v);
  double den = c * c - 1.0;
  if (den == 0.0) return m;
  double sp = (c * dot(u, w) - dot(v, w)) / den;  // length along PQ
  double tr = (dot(u, w) - c * dot(v, w)) / den;  // length along RS
  if (sp >= 0.0 && sp <= b && tr >= 0.0 && tr <= a) {
    d = norm(sub(along(p, sp, v), along(r, tr, u)));
    if (d < m) m = d;
  }
  return m;
}
