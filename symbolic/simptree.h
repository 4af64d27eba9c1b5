// simptree: evaluation of a scalar tree at a bare coordinate point, with no mesh.
// The clamped rules below are shared with the evaluator at mesh points, so both agree.
#pragma once

#include <cmath>
#include <cstdint>

#include "base/math.h"
#include "runtime/vem.h"
#include "symbolic/trees.h"

// The coordinate point: x, y, z in point[0..2], the time t in point[6] (the layout of the
// evaluation point's first seven reals). Returns the value of the tree; null gives 0.
// Any node outside the rules (variables, parameters, vectors, ...) is a fatal trap, as is a
// division by zero.
double simptree_simpeval(const trees* tree, const double* point);
// Evaluations under way (0 at rest, also after a trap).
int32_t simptree_nesting();
int simptree_register();

// ---- Rules of evaluation ----------------------------------------------------------------

inline double simptree_exp(double v) {
  if (v < -690.7755279) return 0;
  if (v > 690.7755279) return 1e300;
  return std::exp(v);
}
inline double simptree_log(double v) { return v > 1e-300 ? std::log(v) : std::log(1e-300); }
inline double simptree_log10(double v) { return simptree_log(v) / math_ln10; }
inline double simptree_sign(double v) { return v < 0 ? -1.0 : 1.0; }
inline double simptree_ustep(double v) { return v < 0 ? 0.0 : 1.0; }
inline double simptree_intpower(double x, int32_t n) { return vem_power32(x, n); }
inline double simptree_besj(int32_t n, double v) {
  return n == 0 ? ::j0(v) : n == 1 ? ::j1(v) : ::jn(n, v);
}
inline double simptree_besy(int32_t n, double v) {
  return n == 0 ? ::y0(v) : n == 1 ? ::y1(v) : ::yn(n, v);
}
// a / b has no value: b is zero, or so small against a that the quotient overflows. A zero
// numerator never divides (0 / b is 0).
inline bool simptree_divide_fails(double a, double b) {
  return b == 0 || std::fabs(b) < std::fabs(a) * 1e-300;
}
// In [0, 2 pi).
inline double simptree_atan2(double a, double b) {
  double r = std::atan2(a, b);
  return r < 0 ? r + math_twopi : r;
}
inline double simptree_min(double a, double b) { return a < b ? a : b; }
inline double simptree_max(double a, double b) { return a >= b ? a : b; }
inline double simptree_uramp(double a, double b) {
  if (a < 0) return 0;
  if (b >= 0) return 1;
  return a / (a - b);
}
// Rises smoothly from 0 to 1 where a crosses 0 and falls back where b crosses 0.
inline double simptree_upulse(double a, double b) {
  double d = 0.01 * (a - b);
  if (a < -d) return 0;
  if (b > d) return 0;
  if (a < d) return math_erfx(-4 * a / d);
  if (b <= -d) return 1;
  return math_erfx(4 * b / d);
}
