// math: error, gamma and exponential integrals, cube root, direction angle, random numbers.
// The tolerances and iteration limits below are part of the results other modules rely on.
#include "base/math.h"

#include <cmath>

#include "runtime/vem.h"

// Constant-initialized so that a reader running before registration still sees them.
double math_half = 0.5;
double math_third = 1.0 / 3.0;
double math_quarter = 0.25;
double math_fifth = 0.2;
double math_sixth = 0.1666666666666666;
double math_seventh = 0.1428571428571428;
double math_eighth = 0.125;
double math_ninth = 1.0 / 9.0;
double math_tenth = 0.1;
double math_twelfth = 1.0 / 12.0;
double math_pi = 3.141592653589793;
double math_twopi = 2.0 * 3.141592653589793;
double math_halfpi = 0.5 * 3.141592653589793;
double math_degree = 3.141592653589793 / 180.0;
double math_ln10 = 2.302585092994046;
double math_euler = 0.5772156649;

static void ranf_restart();

int math_register() {
  VEM_TRACE("math");
  math_half = 0.5;
  math_third = 1.0 / 3.0;
  math_quarter = 0.25;
  math_fifth = 0.2;
  math_sixth = 0.1666666666666666;
  math_seventh = 0.1428571428571428;
  math_eighth = 0.125;
  math_ninth = 1.0 / 9.0;
  math_tenth = 0.1;
  math_twelfth = 1.0 / 12.0;
  math_pi = 4.0 * std::atan2(1.0, 1.0);
  math_twopi = 2.0 * math_pi;
  math_halfpi = 0.5 * math_pi;
  math_degree = math_pi / 180.0;
  math_ln10 = std::log(10.0);
  math_euler = 0.5772156649;
  // Every start of the program draws the same stream: the congruences start from 0 as in a
  // new process (reseeding alone refills the table and lets them go on).
  ranf_restart();
  math_seed_ranf(0);
  return 0;
}

// ---- Error functions --------------------------------------------------------------------

// t P(t) exp(-u^2) for u >= 0, with P's five coefficients.
static double erfc_approx(double u, const double (&a)[5]) {
  double t = 1.0 / (1.0 + 0.3275911 * u);
  double p = a[0] + t * (a[1] + t * (a[2] + t * (a[3] + t * a[4])));
  return t * p * std::exp(-u * u);
}

double math_erfc(double x) {
  static const double a[5] = {0.254829592, -0.284496736, 1.421413741, -1.453152027, 1.061405429};
  if (x >= 10.0) return 0.0;
  if (x < 0.0) return 2.0 - math_erfc(-x);
  return erfc_approx(x, a);
}

double math_erfx(double x) {
  static const double a[5] = {0.254829592, -0.28449674, 1.4214137, -1.453152, 1.0614054};
  double u = std::fabs(x);
  double v = u > 10.0 ? 0.0 : erfc_approx(u, a);
  return x >= 0.0 ? 0.5 * v : 0.5 * (2.0 - v);
}

// ---- Angle and cube root ----------------------------------------------------------------

double math_rangle(double x1, double y1, double x2, double y2) {
  double a = std::atan2(y2 - y1, x2 - x1);
  return a < 0.0 ? a + math_twopi : a;
}

// Stops on |d| <= 1e-9 x with x signed: a negative start never meets it, hence v, x0 > 0.
double math_croot(double v, double x0) {
  if (x0 == 0.0) return x0;
  double x = x0, d;
  do {
    d = (v / (x * x) - x) / 3.0;
    x += d;
  } while (std::fabs(d) > 1e-9 * x);
  return x;
}

// ---- Gamma and the incomplete gamma -----------------------------------------------------

VEM_IEEE_DIVISION double math_gamma_ln(double x) {
  static const double c[6] = {76.18009172947146,  -86.50532032941679, 24.01409824083091,
                              -1.231739572450155, 0.0012086509738662, -5.395239384953e-06};
  double tmp = (x + 5.5) - (x + 0.5) * std::log(x + 5.5);
  double ser = 1.000000000190015;
  for (int j = 0; j < 6; ++j) ser += c[j] / (x + (j + 1));
  return std::log(2.506628274631 * ser / x) - tmp;
}

double math_gamma(double x) { return std::exp(math_gamma_ln(x)); }

// Series for P(a, x); converges quickly for x < a + 1.
static double gammap_ser(double a, double x, double gln) {
  if (x == 0.0) return 0.0;
  if (x < 0.0) vem_fatal_in("X < 0", "gammap_ser_0");
  double ap = a, del = 1.0 / a, sum = del;
  for (int n = 1; n <= 100; ++n) {
    ap += 1.0;
    del = del * x / ap;
    sum += del;
    if (std::fabs(del) < std::fabs(sum) * 1e-9) return sum * std::exp(-x + a * std::log(x) - gln);
  }
  vem_fatal_in("Iteration failure", "gammap_ser_0");
}

// Continued fraction for Q(a, x), modified Lentz; used for x >= a + 1 and never fails.
static double gammaq_cf(double a, double x, double gln) {
  const double tiny = 1e-37;
  double b = (x + 1.0) - a, c = 1e37, d = 1.0 / b, h = d;
  for (int i = 1; i <= 101; ++i) {
    double an = -i * (i - a);
    b += 2.0;
    d = an * d + b;
    if (std::fabs(d) < tiny) d = tiny;
    c = b + an / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1.0 / d;
    double del = d * c;
    h *= del;
    if (std::fabs(del - 1.0) < 1e-9) break;
  }
  return std::exp(-x + a * std::log(x) - gln) * h;
}

static bool gamma_args_bad(double a, double x) { return x < 0.0 || a <= 0.0; }

double math_gammap1(double a, double x, double gln) {
  if (gamma_args_bad(a, x)) vem_fatal_in("Illegal argument", "gammap1_0");
  return x < a + 1.0 ? gammap_ser(a, x, gln) : 1.0 - gammaq_cf(a, x, gln);
}

double math_gammaq1(double a, double x, double gln) {
  if (gamma_args_bad(a, x)) vem_fatal_in("Illegal argument", "gammaq1_0");
  return x < a + 1.0 ? 1.0 - gammap_ser(a, x, gln) : gammaq_cf(a, x, gln);
}

double math_gammap(double a, double x) {
  if (gamma_args_bad(a, x)) vem_fatal_in("Illegal argument", "math_gammap_0");
  return math_gammap1(a, x, math_gamma_ln(a));
}

double math_gammaq(double a, double x) {
  if (gamma_args_bad(a, x)) vem_fatal_in("Illegal argument", "math_gammaq_0");
  return math_gammaq1(a, x, math_gamma_ln(a));
}

double math_gamma(double a, double x) {
  double gln = math_gamma_ln(a);
  return math_gammaq1(a, x, gln) * std::exp(gln);
}

// ---- Exponential integrals --------------------------------------------------------------

// E_n(x) for x > 1 by the continued fraction.
static double expint_cf(int n, double x) {
  int m = n - 1;
  double b = x + n, c = 1e37, d = 1.0 / b, h = d;
  int i;
  for (i = 1; i <= 100; ++i) {
    double a = -static_cast<double>(i) * (m + i);
    b += 2.0;
    d = 1.0 / (a * d + b);
    c = b + a / c;
    double del = c * d;
    h *= del;
    if (std::fabs(del - 1.0) < 1e-9) break;
  }
  if (i >= 100) vem_fatal_in("Continued Fraction failed", "math_expint_0");
  return h * std::exp(-x);
}

// E_n(x) for 0 < x <= 1 by the series, with the digamma term at i = n - 1.
static double expint_series(int n, double x) {
  int m = n - 1;
  double ans = m != 0 ? 1.0 / m : -std::log(x) - math_euler;
  double fact = 1.0;
  int i;
  for (i = 1; i <= 100; ++i) {
    fact *= -x / i;
    double del;
    if (i != m) {
      del = -fact / (i - m);
    } else {
      double psi = -math_euler;
      for (int k = 1; k <= m; ++k) psi += 1.0 / k;
      del = fact * (-std::log(x) + psi);
    }
    ans += del;
    if (std::fabs(del) < std::fabs(ans) * 1e-9) break;
  }
  if (i >= 100) vem_fatal_in("Series failed", "math_expint_0");
  return ans;
}

double math_expint(int16_t n, double x) {
  if (x < 0.0 || (x == 0.0 && (n == 0 || n == 1))) vem_fatal_in("Bad Arguments", "math_expint_0");
  if (n == 0) return std::exp(-x) / x;
  if (x == 0.0) return 1.0 / (n - 1);
  if (x > 1.0) return expint_cf(n, x);
  return expint_series(n, x);
}

double math_expint_ei(double x) {
  if (x <= 0.0) vem_fatal_in("Bad Argument", "math_expint_ei_0");
  if (x < 1e-37) return std::log(x) + math_euler;
  if (x <= -std::log(1e-9)) {
    double sum = 0.0, fact = 1.0;
    int k;
    for (k = 1; k <= 100; ++k) {
      fact = fact * x / k;
      double term = fact / k;
      sum += term;
      if (term < 1e-9 * sum) break;
    }
    if (k >= 100) vem_fatal_in("Series failed", "math_expint_ei_0");
    return sum + std::log(x) + math_euler;
  }
  // Asymptotic series, cut at its smallest term.
  double sum = 0.0, term = 1.0;
  int k;
  for (k = 1; k <= 100; ++k) {
    double prev = term;
    term = term * k / x;
    if (term < prev)
      sum += term;
    else
      sum -= prev;
    if (term < 1e-9 || term > prev) break;
  }
  if (k >= 100) vem_fatal_in("Series diverges", "math_expint_ei_0");
  return std::exp(x) * (1.0 + sum) / x;
}

// ---- Random generator -------------------------------------------------------------------

static int32_t ix1 = 0, ix2 = 0, ix3 = 0;
static double shuffle[98];  // entries 1..97
static double rm1 = 0.0, rm2 = 0.0;

static void ranf_restart() { ix1 = ix2 = ix3 = 0; }

double math_ranf() {
  ix1 = (7141 * ix1 + 54772) % 259200;
  ix2 = (8121 * ix2 + 28411) % 134456;
  ix3 = (4561 * ix3 + 51349) % 243000;
  int32_t j = 1 + (97 * ix3) / 243000;
  if (j > 97 || j < 1) vem_fatal_in("BAD RANF", "math_ranf_0");
  double r = shuffle[j];
  shuffle[j] = (ix1 + ix2 * rm2) * rm1;
  return r;
}

void math_seed_ranf(int32_t seed) {
  rm2 = 1.0 / 134456;
  rm1 = 1.0 / 259200;
  // The first sum in 64 bits: a seed near the 32-bit limit must not overflow.
  int32_t k1 = static_cast<int32_t>((54772 + static_cast<int64_t>(seed)) % 259200);
  k1 = (7141 * k1 + 54772) % 259200;
  int32_t k2 = k1 % 134456;
  k1 = (7141 * k1 + 54772) % 259200;
  for (int j = 1; j <= 97; ++j) {
    k1 = (7141 * k1 + 54772) % 259200;
    k2 = (8121 * k2 + 28411) % 134456;
    shuffle[j] = (k1 + k2 * rm2) * rm1;
  }
}
