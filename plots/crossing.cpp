// crossing: closed-form roots on cell edges and the shared crossing list.
#include "plots/crossing.h"

#include <cmath>

#include "base/math.h"
#include "runtime/vem.h"

// Solves for the zeros of an edge polynomial in closed form and collects them as barycentric
// points in one shared list. The bcross functions hand a cubic down to the quadratic and that to
// the linear case when the leading coefficient is negligible; zeros within the edge go through
// accept and crossing_aclist to append. The caller resets the count before a new cell, and
// crossing_clean_crossings then merges points found from two edges.
crossing_list crossing_crossings;

namespace {

void append(const double* point, uint16_t edge) {
  crossing_list& l = crossing_crossings;
  // Tested before the write, as the arrays have a fixed size.
  if (l.count >= crossing_capacity) vem_fatal_here("TOO MANY CROSSINGS");
  for (int k = 0; k < 5; ++k) l.points[l.count][k] = point[k];
  l.edges[l.count] = edge;
  l.live[l.count] = 1;
  ++l.count;
}

void accept(double t, uint16_t edge, double eps) {
  // The margin eps keeps a zero at a corner that rounding moved just off the edge.
  if (-eps < t && t < 1 + eps) crossing_aclist(t, edge);
}

double distance2(const double* a, const double* b) {
  const double d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
  return d0 * d0 + d1 * d1 + d2 * d2;
}

// The signed cube root by the Newton iteration started from the square root.
double cbrt_signed(double x) {
  const double m = std::fabs(x);
  // The root is taken of the magnitude and the sign put back, so -8 gives -2.
  const double r = math_croot(m, std::sqrt(m));
  return x < 0 ? -r : r;
}

}  // namespace

int crossing_register() {
  VEM_TRACE("crossing");
  return 0;
}

void crossing_aclist(double t, uint16_t edge) {
  VEM_TRACE("crossing_aclist_0");
  double p[5] = {0, 0, 0, 0, 0};
  // t weighs the edge's second vertex and s its first: t = 0.25 on edge 1 gives (0, 0.75, 0.25,
  // 0). This form does not look for duplicates.
  const double s = 1 - t;
  switch (edge) {
    case 1:
    case 4:
      p[1] = s;
      p[2] = t;
      break;
    case 2:
    case 5:
      p[0] = t;
      p[2] = s;
      break;
    case 3:
    case 6:
      p[0] = s;
      p[1] = t;
      break;
    case 7:
      p[0] = t;
      p[3] = s;
      break;
    case 8:
      p[1] = t;
      p[3] = s;
      break;
    case 9:
      p[2] = t;
      p[3] = s;
      break;
    default: vem_fatal_here("BAD CROSSING EDGE");
  }
  append(p, edge);
}

void crossing_aclist(const double* point, uint16_t edge) {
  VEM_TRACE("crossing_aclist_1");
  const crossing_list& l = crossing_crossings;
  for (int i = 0; i < l.count; ++i)
    if (distance2(l.points[i], point) < 1e-8) return;
  append(point, edge);
}

void crossing_bcross1(double a, double b, uint16_t edge, double eps) {
  VEM_TRACE("crossing_bcross1_0");
  if (a == 0) return;
  accept(-b / a, edge, eps);
}

void crossing_bcross2(double a, double b, double c, uint16_t edge, double eps) {
  VEM_TRACE("crossing_bcross2_0");
  // Dividing by a tiny leading coefficient would lose the useful root to rounding, so the equation
  // is treated as linear.
  if (a == 0 || std::fabs(a) < 1e-6 * std::fabs(b)) {
    if (b != 0) accept(-c / b, edge, eps);
    return;
  }
  const double delta = b * b - 4 * a * c;
  if (delta < 0) return;
  // For t^2 - t + 0.1875 the root of delta is 0.5 and the zeros are 0.25 and 0.75. With delta 0
  // the same zero is entered twice, until the cleaning.
  const double s = std::sqrt(delta);
  accept((-b - s) * 0.5 / a, edge, eps);
  accept((s - b) * 0.5 / a, edge, eps);
}

void crossing_bcross3(double a, double b, double c, double d, uint16_t edge, double eps) {
  VEM_TRACE("crossing_bcross3_0");
  if (a == 0 || std::fabs(a) < 1e-6 * std::fabs(b) || std::fabs(a) < 1e-6 * std::fabs(c)) {
    crossing_bcross2(b, c, d, edge, eps);
    return;
  }
  const double ra = 1 / a;
  const double bb = b * ra, cc = c * ra, dd = d * ra;
  // Cardano's form: the shift by p removes the quadratic term, and the sign of delta tells one
  // real zero (positive), a repeated one (0) or three (negative).
  const double p = bb / 3;
  const double q = cc / 3 - bb * bb / 9;
  const double r = (bb * cc - 3 * dd) / 6 - bb * bb * bb / 27;
  const double delta = q * q * q + r * r;
  if (delta > 0) {
    const double sd = std::sqrt(delta);
    accept(cbrt_signed(r + sd) + cbrt_signed(r - sd) - p, edge, eps);
  } else if (delta == 0) {
    const double s = cbrt_signed(r);
    accept(2 * s - p, edge, eps);
    accept(-s - p, edge, eps);
  } else {
    const double sq = std::sqrt(std::fabs(q));
    // Three real zeros come from the cosine form without complex numbers. Zeros at 0.25, 0.5 and
    // 0.75 give p = -0.5 and r = 0, so theta is a right angle and the first accept gets 0.75.
    const double theta = std::acos(r / std::sqrt(std::fabs(q * q * q)));
    const double cs = std::cos(theta / 3), sn = std::sin(theta / 3);
    const double root3 = std::sqrt(3.0);
    accept(2 * sq * cs - p, edge, eps);
    accept(-(sq * cs + p) - root3 * sq * sn, edge, eps);
    accept(root3 * sq * sn - (sq * cs + p), edge, eps);
  }
}

void crossing_clean_crossings(crossing_list& l) {
  VEM_TRACE("crossing_clean_crossings_0");
  for (int i = 0; i < l.count; ++i) {
    if (!l.live[i]) continue;
    // A corner shared by two edges is found from both: t = 1 on edge 1 and t = 0 on edge 2 are
    // both (0, 0, 1). The earlier entry stays, with its edge.
    for (int j = i + 1; j < l.count; ++j)
      if (l.live[j] && distance2(l.points[i], l.points[j]) < 1e-8) l.live[j] = 0;
  }
  uint16_t kept = 0;
  for (int i = 0; i < l.count; ++i) {
    if (!l.live[i]) continue;
    // kept never passes i, so the copy does not overwrite an entry still to be read.
    for (int k = 0; k < 5; ++k) l.points[kept][k] = l.points[i][k];
    l.edges[kept] = l.edges[i];
    l.live[kept] = 1;
    ++kept;
  }
  l.count = kept;
}
