// eispack: Hessenberg-triangular reduction, QZ iteration, eigenvalue extraction and back
// substitution, in the published order of operations; (i, j) is row i, column j from 1.
#include "linalg/eispack.h"

#include <cmath>

#include "runtime/vem.h"

// Fortran's SIGN(x, y): |x| carrying the sign of y, a zero y counting as positive.
static double sign_of(double x, double y) { return y >= 0.0 ? std::fabs(x) : -std::fabs(x); }

// The reflector that zeroes a2 (and a3) against a1: the rows or columns it is applied to
// are updated by t = x1 + u2 x2 (+ u3 x3), xk += t vk. s must not be zero.
struct reflector {
  double u2, u3, v1, v2, v3;
};

static reflector reflect2(double a1, double a2) {
  double s = std::fabs(a1) + std::fabs(a2);
  double u1 = a1 / s;
  double u2 = a2 / s;
  double r = sign_of(std::sqrt(u1 * u1 + u2 * u2), u1);
  double v1 = -(u1 + r) / r;
  double v2 = -u2 / r;
  return {v2 / v1, 0.0, v1, v2, 0.0};
}

static reflector reflect3(double a1, double a2, double a3, double s) {
  double u1 = a1 / s;
  double u2 = a2 / s;
  double u3 = a3 / s;
  double r = sign_of(std::sqrt(u1 * u1 + u2 * u2 + u3 * u3), u1);
  double v1 = -(u1 + r) / r;
  double v2 = -u2 / r;
  double v3 = -u3 / r;
  return {v2 / v1, v3 / v1, v1, v2, v3};
}

// Entry k of line p of m: row p when by_rows, else column p.
template <bool by_rows>
static double& at(matrixd& m, int32_t p, int32_t k) {
  return by_rows ? m(p, k) : m(k, p);
}

// The reflector applied to lines p and q (and r) of m, over the entries k0 .. k1 of each.
template <bool by_rows>
static void apply2(matrixd& m, const reflector& h, int32_t p, int32_t q, int32_t k0, int32_t k1) {
  for (int32_t k = k0; k <= k1; ++k) {
    double& x = at<by_rows>(m, p, k);
    double& y = at<by_rows>(m, q, k);
    double t = x + h.u2 * y;
    x += t * h.v1;
    y += t * h.v2;
  }
}

template <bool by_rows>
static void apply3(matrixd& m, const reflector& h, int32_t p, int32_t q, int32_t r, int32_t k0,
                   int32_t k1) {
  for (int32_t k = k0; k <= k1; ++k) {
    double& x = at<by_rows>(m, p, k);
    double& y = at<by_rows>(m, q, k);
    double& w = at<by_rows>(m, r, k);
    double t = x + h.u2 * y + h.u3 * w;
    x += t * h.v1;
    y += t * h.v2;
    w += t * h.v3;
  }
}

static void rows2(matrixd& m, const reflector& h, int32_t p, int32_t q, int32_t j0, int32_t j1) {
  apply2<true>(m, h, p, q, j0, j1);
}
static void cols2(matrixd& m, const reflector& h, int32_t p, int32_t q, int32_t i0, int32_t i1) {
  apply2<false>(m, h, p, q, i0, i1);
}

// The published loops update a and b together, element by element of one row or column;
// the two matrices never share storage, so updating them one after the other gives the
// same numbers.
template <bool by_rows>
static void apply2_ab(matrixd& a, matrixd& b, const reflector& h, int32_t p, int32_t q, int32_t k0,
                      int32_t k1) {
  apply2<by_rows>(a, h, p, q, k0, k1);
  apply2<by_rows>(b, h, p, q, k0, k1);
}

template <bool by_rows>
static void apply3_ab(matrixd& a, matrixd& b, const reflector& h, int32_t p, int32_t q, int32_t r,
                      int32_t k0, int32_t k1) {
  apply3<by_rows>(a, h, p, q, r, k0, k1);
  apply3<by_rows>(b, h, p, q, r, k0, k1);
}

double epslon(double x) {
  VEM_TRACE("epslon_0");
  // A constant one unit short of 1 in the fifteenth place; the loop guards against a
  // compiler that folded the difference to 0.
  volatile double a = 0.999999999999999;
  double eps = 0.0;
  while (eps == 0.0) eps = std::fabs(a - 1.0);
  return eps * std::fabs(x);
}

void qzhes(matrixd& a, matrixd& b, uint8_t matz, matrixd& z) {
  VEM_TRACE("qzhes_0");
  const int32_t n = a.rows;
  if (matz != 0) {
    for (int32_t j = 1; j <= n; ++j) {
      for (int32_t i = 1; i <= n; ++i) z(i, j) = 0.0;
      z(j, j) = 1.0;
    }
  }
  if (n <= 1) return;
  // b to upper triangular form by Householder reflections from the left, applied to a too.
  for (int32_t l = 1; l <= n - 1; ++l) {
    double s = 0.0;
    for (int32_t i = l + 1; i <= n; ++i) s += std::fabs(b(i, l));
    if (s == 0.0) continue;
    s += std::fabs(b(l, l));
    double r = 0.0;
    for (int32_t i = l; i <= n; ++i) {
      b(i, l) /= s;
      r += b(i, l) * b(i, l);
    }
    r = sign_of(std::sqrt(r), b(l, l));
    b(l, l) += r;
    double rho = r * b(l, l);
    for (int32_t j = l + 1; j <= n; ++j) {
      double t = 0.0;
      for (int32_t i = l; i <= n; ++i) t += b(i, l) * b(i, j);
      t = -t / rho;
      for (int32_t i = l; i <= n; ++i) b(i, j) += t * b(i, l);
    }
    for (int32_t j = 1; j <= n; ++j) {
      double t = 0.0;
      for (int32_t i = l; i <= n; ++i) t += b(i, l) * a(i, j);
      t = -t / rho;
      for (int32_t i = l; i <= n; ++i) a(i, j) += t * b(i, l);
    }
    b(l, l) = -s * r;
    for (int32_t i = l + 1; i <= n; ++i) b(i, l) = 0.0;
  }
  if (n == 2) return;
  // a to upper Hessenberg form, column by column from the bottom up, each left rotation
  // followed by the right one that restores b's triangle.
  for (int32_t k = 1; k <= n - 2; ++k) {
    for (int32_t l = n - 1; l >= k + 1; --l) {
      const int32_t l1 = l + 1;
      double s = std::fabs(a(l, k)) + std::fabs(a(l1, k));
      if (s == 0.0) continue;
      reflector h = reflect2(a(l, k), a(l1, k));
      rows2(a, h, l, l1, k, n);
      a(l1, k) = 0.0;
      rows2(b, h, l, l1, l, n);
      s = std::fabs(b(l1, l1)) + std::fabs(b(l1, l));
      if (s == 0.0) continue;
      h = reflect2(b(l1, l1), b(l1, l));
      cols2(b, h, l1, l, 1, l1);
      b(l1, l) = 0.0;
      cols2(a, h, l1, l, 1, n);
      if (matz != 0) cols2(z, h, l1, l, 1, n);
    }
  }
}

void qzit(matrixd& a, matrixd& b, double eps1, uint8_t matz, matrixd& z, uint16_t& ierr) {
  VEM_TRACE("qzit_0");
  const int32_t n = a.rows;
  ierr = 0;
  double anorm = 0.0;
  double bnorm = 0.0;
  for (int32_t i = 1; i <= n; ++i) {
    double ani = i != 1 ? std::fabs(a(i, i - 1)) : 0.0;
    double bni = 0.0;
    for (int32_t j = i; j <= n; ++j) {
      ani += std::fabs(a(i, j));
      bni += std::fabs(b(i, j));
    }
    if (ani > anorm) anorm = ani;
    if (bni > bnorm) bnorm = bni;
  }
  if (anorm == 0.0) anorm = 1.0;
  if (bnorm == 0.0) bnorm = 1.0;
  double ep = eps1 > 0.0 ? eps1 : epslon(1.0);
  const double epsa = ep * anorm;
  const double epsb = ep * bnorm;

  // The working block is rows and columns l .. en; with matz the transformations reach
  // over the whole matrix (lor1 = 1, enorn = n) so that z can be accumulated.
  int32_t lor1 = 1;
  int32_t enorn = n;
  int32_t en = n;
  int32_t itn = 30 * n;
  int32_t its = 0, na = 0, enm2 = 0, ish = 0, l = 0, lm1 = 0, l1 = 0, ld = 0;
  double a1 = 0.0, a2 = 0.0, a3 = 0.0, a11 = 0.0, a21 = 0.0, a12 = 0.0, a22 = 0.0;
  double a33 = 0.0, a34 = 0.0, a43 = 0.0, a44 = 0.0, b11 = 0.0, b12 = 0.0, b22 = 0.0;
  double b33 = 0.0, b34 = 0.0, b44 = 0.0, sh = 0.0, r = 0.0, s = 0.0, t = 0.0;

new_block:
  if (en <= 2) goto done;
  if (matz == 0) enorn = en;
  its = 0;
  na = en - 1;
  enm2 = na - 1;

next_step:
  ish = 2;
  // Convergence or reducibility: the lowest negligible subdiagonal element of the block.
  for (l = en; l >= 1; --l) {
    lm1 = l - 1;
    if (l == 1) goto small_top;
    if (std::fabs(a(l, lm1)) <= epsa) break;
  }

split:
  a(l, lm1) = 0.0;
  if (l < na) goto small_top;
  // A 1 x 1 or 2 x 2 block isolated at the bottom.
  en = lm1;
  goto new_block;

small_top:
  ld = l;

top_of_b:
  l1 = l + 1;
  b11 = b(l, l);
  if (std::fabs(b11) <= epsb) {
    // A negligible b(l, l): one rotation of rows l, l + 1 moves it off and splits a.
    b(l, l) = 0.0;
    reflector h = reflect2(a(l, l), a(l1, l));
    apply2_ab<true>(a, b, h, l, l1, l, enorn);
    if (l != 1) a(l, lm1) = -a(l, lm1);
    lm1 = l;
    l = l1;
    goto split;
  }
  a11 = a(l, l) / b11;
  a21 = a(l1, l) / b11;
  if (ish == 1) goto single_column;
  if (itn == 0) goto budget_spent;
  if (its == 10) goto ad_hoc;
  // The shift from the trailing 2 x 2 block: a real pair gives a single shift, else double.
  b22 = b(l1, l1);
  if (std::fabs(b22) < epsb) b22 = epsb;
  b33 = b(na, na);
  if (std::fabs(b33) < epsb) b33 = epsb;
  b44 = b(en, en);
  if (std::fabs(b44) < epsb) b44 = epsb;
  a33 = a(na, na) / b33;
  a34 = a(na, en) / b44;
  a43 = a(en, na) / b33;
  a44 = a(en, en) / b44;
  b34 = b(na, en) / b44;
  t = 0.5 * (a43 * b34 - a33 - a44);
  r = t * t + a34 * a43 - a33 * a44;
  if (r < 0.0) goto double_column;
  ish = 1;
  r = std::sqrt(r);
  sh = -t + r;
  s = -t - r;
  if (std::fabs(s - a44) < std::fabs(sh - a44)) sh = s;
  // Two consecutive small subdiagonal elements start the step higher up.
  for (l = enm2; l >= ld; --l) {
    if (l == ld) goto single_column;
    lm1 = l - 1;
    l1 = l + 1;
    t = a(l, l);
    if (std::fabs(b(l, l)) > epsb) t -= sh * b(l, l);
    if (std::fabs(a(l, lm1)) <= std::fabs(t / a(l1, l)) * epsa) goto top_of_b;
  }

single_column:
  a1 = a11 - sh;
  a2 = a21;
  if (l != ld) a(l, lm1) = -a(l, lm1);
  goto sweep;

double_column:
  a12 = a(l, l1) / b22;
  a22 = a(l1, l1) / b22;
  b12 = b(l, l1) / b22;
  a1 = ((a33 - a11) * (a44 - a11) - a34 * a43 + a43 * b34 * a11) / a21 + a12 - a11 * b12;
  a2 = (a22 - a11) - a21 * b12 - (a33 - a11) - (a44 - a11) + a43 * b34;
  a3 = a(l1 + 1, l1) / b22;
  goto sweep;

ad_hoc:
  a1 = 0.0;
  a2 = 1.0;
  a3 = 1.1605;

sweep:
  ++its;
  --itn;
  if (matz == 0) lor1 = ld;
  for (int32_t k = l; k <= na; ++k) {
    const bool notlas = k != na && ish == 2;
    const int32_t k1 = k + 1;
    const int32_t k2 = k + 2;
    const int32_t km1 = k - 1 > l ? k - 1 : l;
    const int32_t ll = en < k1 + ish ? en : k1 + ish;
    if (!notlas) {
      // Zero a(k + 1, k - 1).
      if (k != l) {
        a1 = a(k, km1);
        a2 = a(k1, km1);
      }
      s = std::fabs(a1) + std::fabs(a2);
      if (s == 0.0) goto next_step;
      reflector h = reflect2(a1, a2);
      apply2_ab<true>(a, b, h, k, k1, km1, enorn);
      if (k != l) a(k1, km1) = 0.0;
    } else {
      // Zero a(k + 1, k - 1) and a(k + 2, k - 1).
      if (k != l) {
        a1 = a(k, km1);
        a2 = a(k1, km1);
        a3 = a(k2, km1);
      }
      s = std::fabs(a1) + std::fabs(a2) + std::fabs(a3);
      if (s == 0.0) continue;
      reflector h = reflect3(a1, a2, a3, s);
      apply3_ab<true>(a, b, h, k, k1, k2, km1, enorn);
      if (k != l) {
        a(k1, km1) = 0.0;
        a(k2, km1) = 0.0;
      }
      // Zero b(k + 2, k + 1) and b(k + 2, k).
      s = std::fabs(b(k2, k2)) + std::fabs(b(k2, k1)) + std::fabs(b(k2, k));
      if (s != 0.0) {
        h = reflect3(b(k2, k2), b(k2, k1), b(k2, k), s);
        apply3_ab<false>(a, b, h, k2, k1, k, lor1, ll);
        b(k2, k) = 0.0;
        b(k2, k1) = 0.0;
        if (matz != 0) apply3<false>(z, h, k2, k1, k, 1, n);
      }
    }
    // Zero b(k + 1, k).
    s = std::fabs(b(k1, k1)) + std::fabs(b(k1, k));
    if (s == 0.0) continue;
    reflector h = reflect2(b(k1, k1), b(k1, k));
    apply2_ab<false>(a, b, h, k1, k, lor1, ll);
    b(k1, k) = 0.0;
    if (matz != 0) cols2(z, h, k1, k, 1, n);
  }
  goto next_step;

budget_spent:
  ierr = static_cast<uint16_t>(en);

done:
  if (n > 1) b(n, 1) = epsb;
}

// The complex quotient (tr + i ti) / (dr + i di) without overflow in the intermediate terms.
static void cdiv(double tr, double ti, double dr, double di, double& t1, double& t2) {
  if (std::fabs(di) > std::fabs(dr)) {
    double rr = dr / di;
    double d = dr * rr + di;
    t1 = (tr * rr + ti) / d;
    t2 = (ti * rr - tr) / d;
  } else {
    double rr = di / dr;
    double d = dr + di * rr;
    t1 = (tr + ti * rr) / d;
    t2 = (ti - tr * rr) / d;
  }
}

// The unit pair (c, sr + i si) proportional to (x1 + i x1i, -(x2 + i x2i)) conjugated as
// the published complex rotations take it; (1, 1, 0) when x1 is zero.
static void complex_rotation(double x1, double x1i, double x2, double x2i, double& c, double& sr,
                             double& si) {
  c = std::sqrt(x1 * x1 + x1i * x1i);
  if (c == 0.0) {
    sr = 1.0;
    si = 0.0;
    return;
  }
  sr = (x1 * x2 + x1i * x2i) / c;
  si = (x1 * x2i - x1i * x2) / c;
  double r = std::sqrt(c * c + sr * sr + si * si);
  c /= r;
  sr /= r;
  si /= r;
}

void qzval(matrixd& a, matrixd& b, vectord& alfr, vectord& alfi, vectord& beta, uint8_t matz,
           matrixd& z) {
  VEM_TRACE("qzval_0");
  const int32_t n = a.rows;
  const double epsb = b(n, 1);
  int32_t isw = 1;
  for (int32_t en = n; en >= 1; --en) {
    const int32_t na = en - 1;
    if (isw == 2) {
      isw = 3 - isw;
      continue;
    }
    if (en == 1 || a(en, na) == 0.0) {
      // A 1 x 1 block: one real root.
      alfr(en) = a(en, en);
      if (b(en, en) < 0.0) alfr(en) = -alfr(en);
      beta(en) = std::fabs(b(en, en));
      alfi(en) = 0.0;
      continue;
    }
    // A 2 x 2 block.
    double an = 0.0, bn = 0.0, a1 = 0.0, a2 = 0.0, e = 0.0, ei = 0.0, s = 0.0, t = 0.0;
    double a11 = 0.0, a12 = 0.0, a21 = 0.0, a22 = 0.0, b11 = 0.0, b12 = 0.0, b22 = 0.0;
    double c = 0.0, d = 0.0;
    if (std::fabs(b(na, na)) <= epsb) goto q_from_a;
    if (std::fabs(b(en, en)) > epsb) goto scaled_block;
    a1 = a(en, en);
    a2 = a(en, na);
    bn = 0.0;
    goto real_z;

  scaled_block:
    an = std::fabs(a(na, na)) + std::fabs(a(na, en)) + std::fabs(a(en, na)) + std::fabs(a(en, en));
    bn = std::fabs(b(na, na)) + std::fabs(b(na, en)) + std::fabs(b(en, en));
    a11 = a(na, na) / an;
    a12 = a(na, en) / an;
    a21 = a(en, na) / an;
    a22 = a(en, en) / an;
    b11 = b(na, na) / bn;
    b12 = b(na, en) / bn;
    b22 = b(en, en) / bn;
    e = a11 / b11;
    ei = a22 / b22;
    s = a21 / (b11 * b22);
    t = (a22 - e * b22) / b22;
    if (std::fabs(e) > std::fabs(ei)) {
      e = ei;
      t = (a11 - e * b11) / b11;
    }
    c = 0.5 * (t - s * b12);
    d = c * c + s * (a12 - e * b12);
    if (d < 0.0) goto complex_roots;
    // Two real roots: zero both a(en, na) and b(en, na).
    e += c + sign_of(std::sqrt(d), c);
    a11 -= e * b11;
    a12 -= e * b12;
    a22 -= e * b22;
    if (std::fabs(a11) + std::fabs(a12) < std::fabs(a21) + std::fabs(a22)) {
      a1 = a22;
      a2 = a21;
    } else {
      a1 = a12;
      a2 = a11;
    }

  real_z : {
    reflector h = reflect2(a1, a2);
    apply2_ab<false>(a, b, h, en, na, 1, en);
    if (matz != 0) cols2(z, h, en, na, 1, n);
  }
    if (bn == 0.0) goto real_pair;
    if (an < std::fabs(e) * bn) goto q_from_a;
    a1 = b(na, na);
    a2 = b(en, na);
    goto real_q;

  q_from_a:
    a1 = a(na, na);
    a2 = a(en, na);

  real_q:
    s = std::fabs(a1) + std::fabs(a2);
    if (s != 0.0) {
      reflector h = reflect2(a1, a2);
      apply2_ab<true>(a, b, h, na, en, na, n);
    }

  real_pair:
    a(en, na) = 0.0;
    b(en, na) = 0.0;
    alfr(na) = a(na, na);
    alfr(en) = a(en, en);
    if (b(na, na) < 0.0) alfr(na) = -alfr(na);
    if (b(en, en) < 0.0) alfr(en) = -alfr(en);
    beta(na) = std::fabs(b(na, na));
    beta(en) = std::fabs(b(en, en));
    alfi(en) = 0.0;
    alfi(na) = 0.0;
    isw = 3 - isw;
    continue;

  complex_roots : {
    e += c;
    ei = std::sqrt(-d);
    double a11r = a11 - e * b11;
    double a11i = ei * b11;
    double a12r = a12 - e * b12;
    double a12i = ei * b12;
    double a22r = a22 - e * b22;
    double a22i = ei * b22;
    double a1i = 0.0, a2i = 0.0;
    if (std::fabs(a11r) + std::fabs(a11i) + std::fabs(a12r) + std::fabs(a12i) <
        std::fabs(a21) + std::fabs(a22r) + std::fabs(a22i)) {
      a1 = a22r;
      a1i = a22i;
      a2 = -a21;
      a2i = 0.0;
    } else {
      a1 = a12r;
      a1i = a12i;
      a2 = -a11r;
      a2i = -a11i;
    }
    double cz = 0.0, szr = 0.0, szi = 0.0;
    complex_rotation(a1, a1i, a2, a2i, cz, szr, szi);
    if (an < (std::fabs(e) + ei) * bn) {
      a1 = cz * a11 + szr * a12;
      a1i = szi * a12;
      a2 = cz * a21 + szr * a22;
      a2i = szi * a22;
    } else {
      a1 = cz * b11 + szr * b12;
      a1i = szi * b12;
      a2 = szr * b22;
      a2i = szi * b22;
    }
    double cq = 0.0, sqr = 0.0, sqi = 0.0;
    complex_rotation(a1, a1i, a2, a2i, cq, sqr, sqi);
    // The diagonal elements the two complex rotations would leave, without applying them.
    double ssr = sqr * szr + sqi * szi;
    double ssi = sqr * szi - sqi * szr;
    for (int32_t i = 1; i <= 2; ++i) {
      double tr, ti, dr, di;
      if (i == 1) {
        tr = cq * cz * a11 + cq * szr * a12 + sqr * cz * a21 + ssr * a22;
        ti = cq * szi * a12 - sqi * cz * a21 + ssi * a22;
        dr = cq * cz * b11 + cq * szr * b12 + ssr * b22;
        di = cq * szi * b12 + ssi * b22;
      } else {
        tr = ssr * a11 - sqr * cz * a12 - cq * szr * a21 + cq * cz * a22;
        ti = -ssi * a11 - sqi * cz * a12 + cq * szi * a21;
        dr = ssr * b11 - sqr * cz * b12 + cq * cz * b22;
        di = -ssi * b11 - sqi * cz * b12;
      }
      t = ti * dr - tr * di;
      int32_t j = t < 0.0 ? en : na;
      double r = std::sqrt(dr * dr + di * di);
      beta(j) = bn * r;
      alfr(j) = an * (tr * dr + ti * di) / r;
      alfi(j) = an * t / r;
    }
    isw = 3 - isw;
  }
  }
  b(n, 1) = epsb;
}

void qzvec(matrixd& a, matrixd& b, const vectord& alfr, const vectord& alfi, const vectord& beta,
           matrixd& z) {
  VEM_TRACE("qzvec_0");
  const int32_t n = a.rows;
  const double epsb = b(n, 1);
  int32_t isw = 1;
  // Back substitution for the vectors of the quasi-triangular pair, into the columns of b.
  for (int32_t en = n; en >= 1; --en) {
    const int32_t na = en - 1;
    if (isw == 2) {
      isw = 3 - isw;
      continue;
    }
    if (alfi(en) == 0.0) {
      // A real vector.
      int32_t m = en;
      b(en, en) = 1.0;
      if (na == 0) continue;
      const double alfm = alfr(m);
      const double betm = beta(m);
      double zz = 0.0, s = 0.0;
      for (int32_t i = en - 1; i >= 1; --i) {
        double w = betm * a(i, i) - alfm * b(i, i);
        double r = 0.0;
        for (int32_t j = m; j <= en; ++j) r += (betm * a(i, j) - alfm * b(i, j)) * b(j, en);
        if (i != 1 && isw != 2 && betm * a(i, i - 1) != 0.0) {
          // The lower row of a 2 x 2 block: kept for the row above.
          zz = w;
          s = r;
          isw = 3 - isw;
          continue;
        }
        m = i;
        if (isw != 2) {
          double t = w != 0.0 ? w : epsb;
          b(i, en) = -r / t;
          continue;
        }
        double x = betm * a(i, i + 1) - alfm * b(i, i + 1);
        double y = betm * a(i + 1, i);
        double q = w * zz - x * y;
        double t = (x * s - zz * r) / q;
        b(i, en) = t;
        if (std::fabs(x) > std::fabs(zz))
          b(i + 1, en) = (-r - w * t) / x;
        else
          b(i + 1, en) = (-s - y * t) / zz;
        isw = 3 - isw;
      }
      continue;
    }
    // A complex vector; its last component is chosen imaginary so that the vector matrix
    // stays triangular.
    int32_t m = na;
    const double almr = alfr(m);
    const double almi = alfi(m);
    const double betm = beta(m);
    {
      double y = betm * a(en, na);
      b(na, na) = -almi * b(en, en) / y;
      b(na, en) = (almr * b(en, en) - betm * a(en, en)) / y;
      b(en, na) = 0.0;
      b(en, en) = 1.0;
    }
    double zz = 0.0, z1 = 0.0, r = 0.0, s = 0.0;
    for (int32_t i = na - 1; i >= 1; --i) {
      double w = betm * a(i, i) - almr * b(i, i);
      double w1 = -almi * b(i, i);
      double ra = 0.0;
      double sa = 0.0;
      for (int32_t j = m; j <= en; ++j) {
        double x = betm * a(i, j) - almr * b(i, j);
        double x1 = -almi * b(i, j);
        ra += x * b(j, na) - x1 * b(j, en);
        sa += x * b(j, en) + x1 * b(j, na);
      }
      if (i != 1 && isw != 2 && betm * a(i, i - 1) != 0.0) {
        zz = w;
        z1 = w1;
        r = ra;
        s = sa;
        isw = 2;
        continue;
      }
      m = i;
      double t1 = 0.0, t2 = 0.0;
      if (isw == 2) {
        // A complex 2 x 2 block: the lower component first, then the upper one.
        double x = betm * a(i, i + 1) - almr * b(i, i + 1);
        double x1 = -almi * b(i, i + 1);
        double y = betm * a(i + 1, i);
        double tr = y * ra - w * r + w1 * s;
        double ti = y * sa - w * s - w1 * r;
        double dr = w * zz - w1 * z1 - x * y;
        double di = w * z1 + w1 * zz - x1 * y;
        if (dr == 0.0 && di == 0.0) dr = epsb;
        cdiv(tr, ti, dr, di, t1, t2);
        b(i + 1, na) = t1;
        b(i + 1, en) = t2;
        isw = 1;
        if (std::fabs(y) > std::fabs(w) + std::fabs(w1)) {
          t1 = (-r - zz * b(i + 1, na) + z1 * b(i + 1, en)) / y;
          t2 = (-s - zz * b(i + 1, en) - z1 * b(i + 1, na)) / y;
        } else {
          double ur = -ra - x * b(i + 1, na) + x1 * b(i + 1, en);
          double ui = -sa - x * b(i + 1, en) - x1 * b(i + 1, na);
          cdiv(ur, ui, w == 0.0 && w1 == 0.0 ? epsb : w, w1, t1, t2);
        }
      } else {
        cdiv(-ra, -sa, w == 0.0 && w1 == 0.0 ? epsb : w, w1, t1, t2);
      }
      b(i, na) = t1;
      b(i, en) = t2;
    }
    isw = 3 - isw;
  }
  // Back to the original coordinates: z = z b, the last column first, since column j of
  // the product needs the columns 1 .. j of z.
  for (int32_t j = n; j >= 1; --j) {
    for (int32_t i = 1; i <= n; ++i) {
      double zz = 0.0;
      for (int32_t k = 1; k <= j; ++k) zz += z(i, k) * b(k, j);
      z(i, j) = zz;
    }
  }
  // Largest component +-1 for a real vector, largest modulus 1 for a complex pair.
  for (int32_t j = 1; j <= n; ++j) {
    double d = 0.0;
    if (isw == 2) {
      for (int32_t i = 1; i <= n; ++i) {
        double u = z(i, j - 1);
        double v = z(i, j);
        double r = std::fabs(u) + std::fabs(v);
        if (r != 0.0) {
          double sc = 1.0 / r;
          r *= std::sqrt((u * sc) * (u * sc) + (v * sc) * (v * sc));
        }
        if (r > d) d = r;
      }
      double f = 1.0 / d;
      for (int32_t i = 1; i <= n; ++i) {
        z(i, j - 1) *= f;
        z(i, j) *= f;
      }
    } else if (alfi(j) == 0.0) {
      for (int32_t i = 1; i <= n; ++i)
        if (std::fabs(z(i, j)) > d) d = std::fabs(z(i, j));
      for (int32_t i = 1; i <= n; ++i) z(i, j) /= d;
      continue;
    }
    isw = 3 - isw;
  }
}

void eispack_rgg(matrixd& a, matrixd& b, vectord& alfr, vectord& alfi, vectord& beta, uint16_t matz,
                 matrixd& z, uint16_t& ierr) {
  VEM_TRACE("eispack_rgg_0");
  if (a.rows != b.rows) vem_fatal_here("B: Size Mismatch");
  const int32_t n = a.rows;
  vectord_resize(alfr, n, n);
  vectord_resize(alfi, n, n);
  vectord_resize(beta, n, n);
  matrixd_resize(z, n, n);
  ierr = 0;
  // An empty pair has no eigenvalues, and no b(n, 1) to carry the threshold in.
  if (n == 0) return;
  const uint8_t with_vectors = matz != 0 ? 1 : 0;
  qzhes(a, b, with_vectors, z);
  qzit(a, b, 0.0, with_vectors, z, ierr);
  qzval(a, b, alfr, alfi, beta, with_vectors, z);
  if (with_vectors != 0 && ierr == 0) qzvec(a, b, alfr, alfi, beta, z);
}

int eispack_register() {
  VEM_TRACE("eispack");
  return 0;
}
