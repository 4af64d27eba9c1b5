// complexd: complex arithmetic on a pair of doubles, for complex-valued expressions.
// Untraced and without failure paths; a zero divisor follows the floating-point rules.
#pragma once

#include <cmath>

#include "runtime/vem.h"

struct complexd {
  double re;
  double im;
};

inline void complexd_addto(complexd& a, const complexd& b) {
  a.re += b.re;
  a.im += b.im;
}
inline void complexd_subto(complexd& a, const complexd& b) {
  a.re -= b.re;
  a.im -= b.im;
}
inline void complexd_copyto(complexd& a, const complexd& b) { a = b; }
inline void complexd_scale(complexd& a, double s) {
  a.re *= s;
  a.im *= s;
}
inline void complexd_add(complexd& c, const complexd& a, const complexd& b) {
  c.re = a.re + b.re;
  c.im = a.im + b.im;
}
inline void complexd_sub(complexd& c, const complexd& a, const complexd& b) {
  c.re = a.re - b.re;
  c.im = a.im - b.im;
}
// c may be a or b: both parts are formed before c is written.
inline void complexd_mul(complexd& c, const complexd& a, const complexd& b) {
  double re = a.re * b.re - a.im * b.im;
  double im = a.re * b.im + a.im * b.re;
  c.re = re;
  c.im = im;
}
// No scaling against overflow and no test for a zero divisor; c may be a or b.
VEM_IEEE_DIVISION inline void complexd_div(complexd& c, const complexd& a, const complexd& b) {
  double rn = 1.0 / (b.re * b.re + b.im * b.im);
  double re = (a.re * b.re + a.im * b.im) * rn;
  double im = (a.im * b.re - a.re * b.im) * rn;
  c.re = re;
  c.im = im;
}
inline void complexd_multo(complexd& a, const complexd& b) { complexd_mul(a, a, b); }
inline void complexd_divto(complexd& a, const complexd& b) { complexd_div(a, a, b); }
// Returns the conjugate of the usual exponential, (e^re cos im, -e^re sin im): the
// complex built-ins of the evaluator are written against this form.
inline void complexd_exp(complexd& c, const complexd& a) {
  double e = std::exp(a.re);
  double im = a.im;
  c.re = e * std::cos(im);
  c.im = -e * std::sin(im);
}

int complexd_register();
