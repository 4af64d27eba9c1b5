// simptree: evaluation of a scalar tree at a bare coordinate point, with no mesh.
// The rules of the operators below are shared with the evaluator at mesh points
// (symbolic/treeval.h): one table of operator semantics, so both agree.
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

// ---- The operators both evaluators know -------------------------------------------------

// What applying an operator to its values came to.
enum class simptree_rule : uint8_t {
  done,            // the result is set
  divide_by_zero,  // a division with no value: the caller reports it at the node
  not_here         // the operator is none of these: the caller has its own rule or traps
};

// The unary functions of one value (index: the power or the order of the function).
// Both evaluators call the two rule sets once per node; they are forced inline, since as
// calls they cost about a tenth of a whole evaluation.
[[gnu::always_inline]] inline simptree_rule simptree_unop(trees_op op, int32_t index, double v,
                                                          double& r) {
  switch (op) {
    case trees_op::negateop: r = -v; break;
    case trees_op::intpower: r = simptree_intpower(v, index); break;
    case trees_op::square: r = v * v; break;
    case trees_op::sqrt: r = std::sqrt(std::fabs(v)); break;
    case trees_op::absf: r = std::fabs(v); break;
    case trees_op::acosf: r = std::acos(v); break;
    case trees_op::asinf: r = std::asin(v); break;
    case trees_op::atanf: r = std::atan(v); break;
    case trees_op::besjf: r = simptree_besj(index, v); break;
    case trees_op::besyf: r = simptree_besy(index, v); break;
    case trees_op::cosf: r = std::cos(v); break;
    case trees_op::coshf: r = std::cosh(v); break;
    case trees_op::erfcf: r = math_erfc(v); break;
    case trees_op::erff: r = 1 - math_erfc(v); break;
    case trees_op::expf: r = simptree_exp(v); break;
    case trees_op::log10: r = simptree_log10(v); break;
    case trees_op::logf: r = simptree_log(v); break;
    case trees_op::recipf:
      if (simptree_divide_fails(1, v)) return simptree_rule::divide_by_zero;
      r = 1 / v;
      break;
    case trees_op::signf: r = simptree_sign(v); break;
    case trees_op::sinf: r = std::sin(v); break;
    case trees_op::sinhf: r = std::sinh(v); break;
    case trees_op::tanf: r = std::tan(v); break;
    case trees_op::tanhf: r = std::tanh(v); break;
    case trees_op::ustepf: r = simptree_ustep(v); break;
    default: return simptree_rule::not_here;
  }
  return simptree_rule::done;
}

// The binary operators. A comparison gives exactly 0 or 1; OR and AND count a value above
// zero as true.
[[gnu::always_inline]] inline simptree_rule simptree_binop(trees_op op, double a, double b,
                                                           double& r) {
  switch (op) {
    case trees_op::addop: r = a + b; break;
    case trees_op::subop: r = a - b; break;
    case trees_op::mulop: r = a * b; break;
    case trees_op::divop:
      if (a == 0) {
        r = 0;
        break;
      }
      if (simptree_divide_fails(a, b)) return simptree_rule::divide_by_zero;
      r = a / b;
      break;
    case trees_op::modf: r = std::fmod(a, b); break;
    case trees_op::powerop: r = std::pow(a, b); break;
    case trees_op::atan2f: r = simptree_atan2(a, b); break;
    case trees_op::minf: r = simptree_min(a, b); break;
    case trees_op::maxf: r = simptree_max(a, b); break;
    case trees_op::urampf: r = simptree_uramp(a, b); break;
    case trees_op::upulsef: r = simptree_upulse(a, b); break;
    case trees_op::ltnop: r = a < b ? 1 : 0; break;
    case trees_op::leqop: r = a <= b ? 1 : 0; break;
    case trees_op::equop: r = a == b ? 1 : 0; break;
    case trees_op::neqop: r = a != b ? 1 : 0; break;
    case trees_op::geqop: r = a >= b ? 1 : 0; break;
    case trees_op::gtrop: r = a > b ? 1 : 0; break;
    case trees_op::logor: r = a > 0 || b > 0 ? 1 : 0; break;
    case trees_op::logand: r = a > 0 && b > 0 ? 1 : 0; break;
    default: return simptree_rule::not_here;
  }
  return simptree_rule::done;
}
