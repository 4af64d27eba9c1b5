// geom3d: row operations on the viewing transform, its composition and inverse, and the
// projection of points onto the screen plane.
#include "geometry/geom3d.h"

#include <cmath>

#include "runtime/vem.h"

namespace {
// Keeps an affine map as three rows of four numbers and changes it by recombining rows, so each
// new step acts after those already held. Turns and shears go through one row mixer, whole frames
// are set column by column, and products and inverses combine complete maps. Projection applies
// the map first, then scales by viewing distance over depth around the perspective centre. The
// viewing values must be set, by the identity or a frame builder, before projecting; the row
// operations leave them alone.
double* row(transform& t, int i) { return t.m + 4 * i; }

// rows i, j = (a ri + b rj, c ri + d rj)
void mix(transform& t, int i, int j, double a, double b, double c, double d) {
  double* ri = row(t, i);
  double* rj = row(t, j);
  for (int k = 0; k < 4; ++k) {
    // Both old values are held first, since the second row must be built from the old ri and not
    // from the one just written.
    double x = ri[k], y = rj[k];
    ri[k] = a * x + b * y;
    rj[k] = c * x + d * y;
  }
}

void set_viewing(transform& t) {
  // At this distance the perspective is nearly flat: y' = 100 gives a factor of about 0.9999.
  t.m[12] = 1e6;
  t.m[13] = t.m[14] = t.m[15] = 0.0;
}

point3d apply(const transform& t, const point3d& p) {
  const double* m = t.m;
  return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
          m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
}

// Projects p; false when the perspective factor had to be taken as 1.
bool project(pointd& out, const transform& t, const point3d& p, double& depth) {
  point3d v = apply(t, p);
  double dist = t.m[12], centre = t.m[13];
  depth = dist + v.y;
  // At the eye (depth 0) the factor would be infinite: no perspective there either.
  double f = depth != 0.0 ? dist / depth : 0.0;
  // With D positive, a negative depth gives a negative factor, which would mirror the point, so it
  // also falls back to 1; depth still carries the real value.
  bool perspective = f > 0.0;
  if (!perspective) f = 1.0;
  // With D = 10 and y' = 10 the depth is 20 and f is 0.5, so a point 4 to the right of the centre
  // lands 2 to the right of it.
  out = {f * (v.x - centre) + centre, f * v.z};
  return perspective;
}
}  // namespace

int geom3d_register() {
  VEM_TRACE("geom3d");
  return 0;
}

void geom3d_identity(transform& t) {
  VEM_TRACE("geom3d_identity_0");
  for (double& v : t.m) v = 0.0;
  t.m[0] = t.m[5] = t.m[10] = 1.0;
  set_viewing(t);
}

void geom3d_translate(transform& t, double dx, double dy, double dz) {
  VEM_TRACE("geom3d_translate_0");
  t.m[3] -= dx;
  t.m[7] -= dy;
  t.m[11] -= dz;
}

// The translation column is scaled too, so a shift made earlier is scaled with the map while a
// later one is not.
void geom3d_scale(transform& t, double sx, double sy, double sz) {
  VEM_TRACE("geom3d_scale_0");
  const double s[3] = {sx, sy, sz};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 4; ++k) row(t, i)[k] *= s[i];
}

void geom3d_xrotate1(transform& t, double s, double c) {
  VEM_TRACE("xrotate1_0");
  mix(t, 1, 2, c, s, -s, c);
}

void geom3d_yrotate1(transform& t, double s, double c) {
  VEM_TRACE("yrotate1_0");
  mix(t, 0, 2, c, -s, s, c);
}

void geom3d_zrotate1(transform& t, double s, double c) {
  VEM_TRACE("zrotate1_0");
  mix(t, 0, 1, c, s, -s, c);
}

void geom3d_xrotate(transform& t, double angle) {
  VEM_TRACE("geom3d_xrotate_0");
  geom3d_xrotate1(t, std::sin(angle), std::cos(angle));
}

void geom3d_yrotate(transform& t, double angle) {
  VEM_TRACE("geom3d_yrotate_0");
  geom3d_yrotate1(t, std::sin(angle), std::cos(angle));
}

void geom3d_zrotate(transform& t, double angle) {
  VEM_TRACE("geom3d_zrotate_0");
  geom3d_zrotate1(t, std::sin(angle), std::cos(angle));
}

void geom3d_xrotate(transform& t, double p, double q) {
  VEM_TRACE("geom3d_xrotate_1");
  double r = std::sqrt(p * p + q * q);
  if (r == 0.0) return;
  // For p = 3, q = 4: r = 5, s = 0.8, c = 0.6, so y becomes 0.6 * 3 + 0.8 * 4 = 5 and z becomes
  // -0.8 * 3 + 0.6 * 4 = 0.
  geom3d_xrotate1(t, q / r, p / r);
}

void geom3d_yrotate(transform& t, double p, double q) {
  VEM_TRACE("geom3d_yrotate_1");
  double r = std::sqrt(p * p + q * q);
  if (r == 0.0) return;
  // Sine and cosine trade places because the target is the second axis of the pair: x becomes (q p
  // - p q) / r = 0 and z becomes r.
  geom3d_yrotate1(t, p / r, q / r);
}

void geom3d_zrotate(transform& t, double p, double q) {
  VEM_TRACE("geom3d_zrotate_1");
  double r = std::sqrt(p * p + q * q);
  if (r == 0.0) return;
  geom3d_zrotate1(t, q / r, p / r);
}

void geom3d_xshear(transform& t, double angle) {
  VEM_TRACE("geom3d_xshear_0");
  // The cosine is the amount of shear, so a right angle changes nothing beyond rounding.
  mix(t, 0, 1, 1.0, std::cos(angle), 0.0, 1.0);
}

void geom3d_yshear(transform& t, double angle) {
  VEM_TRACE("geom3d_yshear_0");
  mix(t, 0, 1, 1.0, 0.0, std::cos(angle), 1.0);
}

void geom3d_mul(transform& c, const transform& a, const transform& b) {
  VEM_TRACE("geom3d_mul_0");
  double r[12];  // built apart, so that c may be a or b
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) {
      // The fourth column is Ma Tb + Ta: the bottom row of b counts as (0, 0, 0, 1) here, not as
      // the viewing values stored there.
      double s = j == 3 ? a.m[4 * i + 3] : 0.0;
      for (int k = 0; k < 3; ++k) s += a.m[4 * i + k] * b.m[4 * k + j];
      r[4 * i + j] = s;
    }
  }
  for (int k = 0; k < 12; ++k) c.m[k] = r[k];
}

bool geom3d_inverse_rotation(transform& r, const transform& m) {
  VEM_TRACE("geom3d_inverse_rotation_0");
  const transform a = m;  // r may be m
  auto e = [&](int i, int j) { return a.m[4 * i + j]; };
  // These cofactors serve twice: in the determinant and as the first column of the inverse before
  // the division.
  double c00 = e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1);
  double c01 = e(1, 2) * e(2, 0) - e(1, 0) * e(2, 2);
  double c02 = e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0);
  double det = e(0, 0) * c00 + e(0, 1) * c01 + e(0, 2) * c02;
  // Only an exact zero is refused; a nearly singular block goes through and can yield very large
  // entries.
  if (det == 0.0) return false;
  double inv[3][3] = {
      {c00, e(0, 2) * e(2, 1) - e(0, 1) * e(2, 2), e(0, 1) * e(1, 2) - e(0, 2) * e(1, 1)},
      {c01, e(0, 0) * e(2, 2) - e(0, 2) * e(2, 0), e(0, 2) * e(1, 0) - e(0, 0) * e(1, 2)},
      {c02, e(0, 1) * e(2, 0) - e(0, 0) * e(2, 1), e(0, 0) * e(1, 1) - e(0, 1) * e(1, 0)},
  };
  for (int i = 0; i < 3; ++i) {
    // The new translation is minus the inverse block times T: x' = 2x + 4 on one axis turns back
    // as x = 0.5x' - 2.
    double tr = 0.0;
    for (int j = 0; j < 3; ++j) {
      r.m[4 * i + j] = inv[i][j] / det;
      tr -= r.m[4 * i + j] * a.m[4 * j + 3];
    }
    r.m[4 * i + 3] = tr;
  }
  r.m[12] = a.m[12];
  r.m[13] = a.m[13];
  r.m[14] = r.m[15] = 0.0;
  return true;
}

// Block columns u, v, w, translation o.
static void set_columns(transform& t, const point3d& u, const point3d& v, const point3d& w,
                        const point3d& o) {
  const point3d* col[3] = {&u, &v, &w};
  for (int j = 0; j < 3; ++j) {
    t.m[j] = col[j]->x;
    t.m[4 + j] = col[j]->y;
    t.m[8 + j] = col[j]->z;
  }
  t.m[3] = o.x;
  t.m[7] = o.y;
  t.m[11] = o.z;
  // Any viewing distance and centre that t held before are overwritten.
  set_viewing(t);
}

void geom3d_rotate_plane_to(transform& t, const point3d& p0, const point3d& p1, const point3d& p2,
                            double l1, double l2) {
  VEM_TRACE("geom3d_rotate_plane_to_0");
  point3d e1 = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
  point3d e2 = {p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
  // k keeps its full length, so w counts in units of twice the triangle's area: edges of 2 and 3
  // at a right angle make w = 1 a step of 6.
  point3d k = {e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
  set_columns(t, {e1.x / l1, e1.y / l1, e1.z / l1}, {e2.x / l2, e2.y / l2, e2.z / l2}, k, p0);
}

void geom3d_rotate_to(transform& t, const point3d& o, const point3d& a, const point3d& b,
                      const point3d& c, double sx, double sy, double sz) {
  VEM_TRACE("geom3d_rotate_to_0");
  set_columns(t, {a.x - o.x, a.y - o.y, a.z - o.z}, {b.x - o.x, b.y - o.y, b.z - o.z},
              {c.x - o.x, c.y - o.y, c.z - o.z}, o);
  // Scaling the block alone, and not the translation as geom3d_scale does, keeps the local origin
  // mapped to O.
  const double s[3] = {sx, sy, sz};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t.m[4 * i + j] *= s[i];
}

bool geom3d_rotate_from(transform& t, const point3d& o, const point3d& a, const point3d& b,
                        const point3d& c, double sx, double sy, double sz) {
  VEM_TRACE("geom3d_rotate_from_0");
  // Built in a local, so t changes only when the inverse exists; it then takes the default viewing
  // values as well.
  transform to;
  geom3d_rotate_to(to, o, a, b, c, sx, sy, sz);
  return geom3d_inverse_rotation(t, to);
}

point3d geom3d_rotate(const transform& t, const point3d& p) {
  VEM_TRACE("geom3d_rotate_0");
  return apply(t, p);
}

void geom3d_rotate(point3d_list& l, const transform& t) {
  VEM_TRACE("geom3d_rotate_1");
  for (int32_t i = 1; i <= l.count; ++i) l(i) = apply(t, l(i));
}

double geom3d_project(pointd& out, const transform& t, const point3d& p) {
  VEM_TRACE("geom3d_project_0");
  double depth;
  project(out, t, p, depth);
  return depth;
}

bool geom3d_project(pointd_list& out, const transform& t, const point3d_list& in) {
  VEM_TRACE("geom3d_project_1");
  pointd_resize(out, in.count, in.capacity);
  bool all = true;
  double depth;
  // The call stands left of && so that it runs for each point even after one has failed. An empty
  // list gives true.
  for (int32_t i = 1; i <= in.count; ++i) all = project(out(i), t, in(i), depth) && all;
  return all;
}

void geom3d_print(FILE* out, const transform& t) {
  VEM_TRACE("geom3d_print_0");
  std::fputc('\n', out);
  for (int i = 0; i < 4; ++i)
    std::fprintf(out, "%10.6e %10.6e %10.6e %10.6e \n", t.m[4 * i], t.m[4 * i + 1], t.m[4 * i + 2],
                 t.m[4 * i + 3]);
}
