// planed: plane algebra on triangles of point3d, and the list of planes.
// Angles use the constants of math; the triangle overlap goes through lined_intersect.
#include "geometry/planed.h"

#include <cmath>
#include <cstdio>

#include "base/math.h"
#include "runtime/vem.h"

namespace {
// Builds planes from triangle corners and tells where points, segments and other planes lie
// relative to them. A plane holds a unit normal and an offset, so a distance is one dot product
// less the offset, and the angle functions start from the dot product of two normals. The
// distance, cosine and sine forms that take corners build a temporary plane first and share its
// refusal of triangles without area. Triangle overlap finds the common line of both planes, then
// compares the stretches that the triangles cut from it. Corner order matters, as it sets the
// direction of the normal.
point3d sub(const point3d& a, const point3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const point3d& a, const point3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
point3d cross(const point3d& a, const point3d& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Also seeds an empty range: chord starts at [far, -far], so the first hit sets both ends.
constexpr double far = 9.999999999999998e36;
}  // namespace

int planed_register() {
  VEM_TRACE("planed");
  return 0;
}

void planed_resize(planed_list& l, int32_t count, int32_t capacity) {
  VEM_TRACE("planed_resize_0");
  point_list_impl::resize(l, count, capacity);
}

void planed_free(planed_list& l) {
  VEM_TRACE("planed_free_0");
  // A list without capacity has no block to drop; the fields are cleared below, so a second call
  // drops nothing.
  if (l.capacity > 0) vem_block_drop(l.data, l.capacity);
  l.data = nullptr;
  l.count = l.capacity = 0;
}

void planed_plane_params(plane& p, const point3d& p0, const point3d& p1, const point3d& p2) {
  VEM_TRACE("planed_plane_params_0");
  point3d k = cross(sub(p1, p0), sub(p2, p0));
  double len = std::sqrt(dot(k, k));
  if (len == 0.0) {
    std::fprintf(vem_trace_stream(),
                 "PLANE_PARAMS: NULL TRIANGLE  (%g,%g,%g) (%g,%g,%g) (%g,%g,%g)\n", p0.x, p0.y,
                 p0.z, p1.x, p1.y, p1.z, p2.x, p2.y, p2.z);
    vem_fatal_here("NULL PLANE");
  }
  // Corners (0, 0, 5), (2, 0, 5), (0, 3, 5) give k = (0, 0, 6), hence n = (0, 0, 1), d = 5 and
  // cross = 6. Swapping the last two corners negates n and d.
  p.n = {k.x / len, k.y / len, k.z / len};
  p.d = dot(p.n, p0);
  p.cross = len;
}

double planed_plane_distance(const plane& p, const point3d& x) {
  VEM_TRACE("planed_plane_distance_0");
  return dot(p.n, x) - p.d;
}

double planed_plane_distance(const point3d& p0, const point3d& p1, const point3d& p2,
                             const point3d& x) {
  VEM_TRACE("planed_plane_distance_1");
  plane p;
  planed_plane_params(p, p0, p1, p2);
  return dot(p.n, x) - p.d;
}

bool planed_intersect(point3d& x, const plane& p, const point3d& a, const point3d& b) {
  VEM_TRACE("planed_intersect_0");
  point3d w = sub(b, a);
  double num = p.d - dot(p.n, a);
  double den = dot(p.n, w);
  if (den == 0.0) {
    if (num == 0.0) {
      x = a;
      return true;
    }
    x = {far, far, far};
    return false;
  }
  double s = num / den;
  // x is written even when the answer is false: for the plane z = 5, a segment from z = 0 to z = 4
  // gives s = 1.25 and a point beyond B.
  x = {a.x + s * w.x, a.y + s * w.y, a.z + s * w.z};
  return s >= 0.0 && s <= 1.0;
}

// The chord of triangle t0 t1 t2 on the line l, as a range of its parameter.
static lined_range chord(const line3& l, const point3d& t0, const point3d& t1, const point3d& t2) {
  lined_range r{far, -far};
  // The results are ignored because an edge that misses leaves the range alone. Without a hit the
  // range stays inverted and its length hugely negative, which the caller's tolerance test
  // rejects.
  lined_intersect(r, l, t0, t1);
  lined_intersect(r, l, t1, t2);
  lined_intersect(r, l, t2, t0);
  return r;
}

bool planed_intersect(const point3d& a0, const point3d& a1, const point3d& a2, const point3d& b0,
                      const point3d& b1, const point3d& b2, double tol) {
  VEM_TRACE("planed_intersect_1");
  plane pa, pb;
  planed_plane_params(pa, a0, a1, a2);
  planed_plane_params(pb, b0, b1, b2);
  line3 l;
  if (!planed_line3_params(l, pa, pb)) return false;
  lined_range ra = chord(l, a0, a1, a2);
  // The direction of l has unit length, so this is a distance in scene units; a triangle touching
  // the line at just one corner fails for a positive tol.
  if (ra.hi - ra.lo < tol) return false;
  lined_range rb = chord(l, b0, b1, b2);
  if (rb.hi - rb.lo < tol) return false;
  double hi = ra.hi < rb.hi ? ra.hi : rb.hi;
  double lo = ra.lo > rb.lo ? ra.lo : rb.lo;
  // Ranges [0, 4] and [3, 6] share a length of 1; ranges that lie apart give a negative length.
  return hi - lo >= tol;
}

// A and B must differ, since the distance between them is the divisor.
double planed_normality(const plane& p, const point3d& a, const point3d& b) {
  VEM_TRACE("planed_normality_0");
  point3d w = sub(b, a);
  return dot(p.n, w) / std::sqrt(dot(w, w));
}

double planed_cosine(const plane& p1, const plane& p2) {
  VEM_TRACE("planed_cosine_0");
  return -dot(p1.n, p2.n);
}

double planed_cosine(const plane& p1, const point3d& p0, const point3d& q1, const point3d& q2) {
  VEM_TRACE("planed_cosine_1");
  plane p2;
  planed_plane_params(p2, p0, q1, q2);
  return -dot(p1.n, p2.n);
}

// Rounding can put |N1 . N2| a little above 1; the sine is then 0, not a NaN.
static double sine_of(const plane& p1, const plane& p2) {
  double c = dot(p1.n, p2.n);
  double s2 = 1.0 - c * c;
  return s2 > 0.0 ? std::sqrt(s2) : 0.0;
}

double planed_sine(const plane& p1, const plane& p2) {
  VEM_TRACE("planed_sine_0");
  return sine_of(p1, p2);
}

double planed_sine(const plane& p1, const point3d& p0, const point3d& q1, const point3d& q2) {
  VEM_TRACE("planed_sine_1");
  plane p2;
  planed_plane_params(p2, p0, q1, q2);
  return sine_of(p1, p2);
}

double planed_angle(const plane& p1, const plane& p2, const point3d& x) {
  VEM_TRACE("planed_angle_0");
  double c = -dot(p1.n, p2.n);
  // Opposite normals give 0 and equal ones pi. Rounding can carry c slightly past either limit,
  // and returning here keeps the square root below from a negative argument.
  if (c >= 1.0) return 0.0;
  if (c <= -1.0) return math_pi;
  double s = std::sqrt(1.0 - c * c);
  // With normals at right angles c is 0: x above plane 1 gives pi/2, while x below gives -pi/2
  // from atan2, lifted to 3 pi/2.
  if (dot(p1.n, x) - p1.d < 0.0) s = -s;
  double a = std::atan2(s, c);
  return a < 0.0 ? a + math_twopi : a;
}

bool planed_line3_params(line3& l, const plane& p1, const plane& p2) {
  VEM_TRACE("planed_line3_params_0");
  const point3d &n1 = p1.n, &n2 = p2.n;
  point3d k = cross(n1, n2);
  double len = std::sqrt(dot(k, k));
  if (len == 0.0) return false;
  double ax = std::fabs(k.x), ay = std::fabs(k.y), az = std::fabs(k.z);
  double big;
  // Dividing by the largest component of k keeps the divisor away from zero. Normals (0, 0, 1) and
  // (0, 1, 0) with d = 5 and 2 give k = (-1, 0, 0), origin (0, 2, 5) and direction (1, 0, 0).
  if (ax >= az && ax >= ay) {
    // Point (0, y, z): n1y y + n1z z = d1, n2y y + n2z z = d2, determinant kx.
    l.origin = {0.0, (p1.d * n2.z - n1.z * p2.d) / k.x, (n1.y * p2.d - p1.d * n2.y) / k.x};
    big = k.x;
  } else if (ay >= az) {
    // Point (x, 0, z), unknowns taken as (z, x) so that the determinant is ky.
    l.origin = {(n1.z * p2.d - p1.d * n2.z) / k.y, 0.0, (p1.d * n2.x - n1.x * p2.d) / k.y};
    big = k.y;
  } else {
    l.origin = {(p1.d * n2.y - n1.y * p2.d) / k.z, (n1.x * p2.d - p1.d * n2.x) / k.z, 0.0};
    big = k.z;
  }
  // Swapping the planes negates k but not the final direction, as the sign follows the largest
  // component.
  double f = big < 0.0 ? -1.0 / len : 1.0 / len;
  l.dir = {k.x * f, k.y * f, k.z * f};
  return true;
}

double planed_area(const pointd& p0, const pointd& p1, const pointd& p2) {
  VEM_TRACE("planed_area_0");
  // Corners (0, 0), (2, 0), (0, 2) give 2; the reverse order gives -2.
  return 0.5 * ((p2.y - p0.y) * (p1.x - p0.x) - (p1.y - p0.y) * (p2.x - p0.x));
}

double planed_area(const point3d& p0, const point3d& p1, const point3d& p2) {
  VEM_TRACE("planed_area_1");
  // No plane is built here, so a triangle without area gives 0 instead of the fatal error.
  point3d k = cross(sub(p1, p0), sub(p2, p0));
  return 0.5 * std::sqrt(dot(k, k));
}
