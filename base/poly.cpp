// poly: triangle interpolants for bases 4, 5, 6 and a quadratic solver.
// The node orders are those of the basis tables (vertices first, then the side nodes).
#include "base/poly.h"

#include <cmath>

#include "runtime/vem.h"

namespace {

constexpr int cix(int i, int j) { return 4 * i + j; }

// Polynomial order of a triangle basis code, 0 for any other code.
int basis_order(int basis) {
  switch (basis) {
    case 4: return 1;
    case 5: return 2;
    case 6: return 3;
    default: return 0;
  }
}

void coef_linear(double* c, const double* u) {
  c[cix(0, 0)] = u[2];
  c[cix(0, 1)] = u[1] - u[2];
  c[cix(1, 0)] = u[0] - u[2];
}

void coef_quadratic(double* c, const double* u) {
  c[cix(0, 0)] = u[2];
  c[cix(0, 1)] = 4 * u[3] - 3 * u[2] - u[1];
  c[cix(0, 2)] = 2 * u[1] + 2 * u[2] - 4 * u[3];
  c[cix(1, 0)] = 4 * u[4] - 3 * u[2] - u[0];
  c[cix(1, 1)] = 4 * (u[2] - u[3] - u[4] + u[5]);
  c[cix(2, 0)] = 2 * u[0] + 2 * u[2] - 4 * u[4];
}

// The nine nodes leave the bubble r s (1 - r - s) free; it is fixed by taking the centroid
// value as a quarter of the side values less a sixth of the vertex values.
void coef_cubic(double* c, const double* u) {
  c[cix(0, 0)] = u[2];
  c[cix(0, 1)] = u[1] - 5.5 * u[2] - 4.5 * u[3] + 9 * u[6];
  c[cix(0, 2)] = -4.5 * u[1] + 9 * u[2] + 18 * u[3] - 22.5 * u[6];
  c[cix(0, 3)] = 4.5 * u[1] - 4.5 * u[2] - 13.5 * u[3] + 13.5 * u[6];
  c[cix(1, 0)] = u[0] - 5.5 * u[2] + 9 * u[4] - 4.5 * u[7];
  c[cix(2, 0)] = -4.5 * u[0] + 9 * u[2] - 22.5 * u[4] + 18 * u[7];
  c[cix(3, 0)] = 4.5 * u[0] - 4.5 * u[2] + 13.5 * u[4] - 13.5 * u[7];
  c[cix(1, 1)] = -4.5 * u[0] - 4.5 * u[1] + 13.5 * u[2] + 11.25 * u[3] - 15.75 * u[4] +
                 2.25 * u[5] - 15.75 * u[6] + 11.25 * u[7] + 2.25 * u[8];
  c[cix(2, 1)] = 4.5 * u[0] + 4.5 * u[1] - 9 * u[2] - 6.75 * u[3] + 20.25 * u[4] + 6.75 * u[5] +
                 6.75 * u[6] - 20.25 * u[7] - 6.75 * u[8];
  c[cix(1, 2)] = 4.5 * u[0] + 4.5 * u[1] - 9 * u[2] - 20.25 * u[3] + 6.75 * u[4] - 6.75 * u[5] +
                 20.25 * u[6] - 6.75 * u[7] + 6.75 * u[8];
}

}  // namespace

void poly_poly_coef(double coef[poly_coef_count], const double* values, int basis) {
  VEM_TRACE("poly_poly_coef_0");
  switch (basis) {
    case 4: coef_linear(coef, values); break;
    case 5: coef_quadratic(coef, values); break;
    case 6: coef_cubic(coef, values); break;
    default: vem_fatal_here("Illegal Basis");
  }
}

double poly_poly_eval(const double coef[poly_coef_count], double r, double s, int basis) {
  VEM_TRACE("poly_poly_eval_0");
  int n = basis_order(basis);
  if (n == 0) vem_fatal_here("Illegal Basis");
  double p = 0.0;
  for (int i = n; i >= 0; --i) {
    double q = 0.0;
    for (int j = n - i; j >= 0; --j) q = q * s + coef[cix(i, j)];
    p = p * r + q;
  }
  return p;
}

// With a = 0 the equation is linear. Otherwise, with q = -(b + sgn(b) sqrt d) / 2, the
// roots are q / a and c / q: no cancellation, so the small root stays accurate when b^2
// dwarfs 4 a c, and a nearly linear equation keeps its far root (contour crossings in
// curved cells need both).
int poly_quadsolve(double roots[2], double a, double b, double c) {
  VEM_TRACE("poly_quadsolve_0");
  if (a == 0.0) {
    if (std::fabs(b) > 1e-37 * std::fabs(c)) {
      roots[0] = -c / b;
      return 1;
    }
    return 0;
  }
  // The roots do not change when all three coefficients are scaled; scaling by a power of
  // two is exact, and bringing the largest near 1 keeps b^2 and 4 a c from overflowing or
  // underflowing (1e300 x^2 - 3e300 x + 2e300 still has the roots 1 and 2).
  double big = std::fmax(std::fabs(a), std::fmax(std::fabs(b), std::fabs(c)));
  if (big > 0.0 && std::isfinite(big)) {  // NaN and infinite input has no exponent to take
    int e = std::ilogb(big);
    a = std::scalbn(a, -e);
    b = std::scalbn(b, -e);
    c = std::scalbn(c, -e);
  }
  double d = b * b - 4 * a * c;
  if (d < 0.0) return 0;
  if (d == 0.0) {
    roots[0] = -b / (2 * a);
    return 1;
  }
  double sq = std::sqrt(d);
  double q = b >= 0.0 ? -0.5 * (b + sq) : -0.5 * (b - sq);
  double far = q / a, near = c / q;
  // A far root beyond the double range (a tiny a) is no root to report.
  if (!std::isfinite(far)) {
    roots[0] = near;
    return 1;
  }
  // q / a is (-b - sqrt d) / (2 a) exactly when b >= 0; keep that root first.
  roots[0] = b >= 0.0 ? far : near;
  roots[1] = b >= 0.0 ? near : far;
  return 2;
}

int poly_register() {
  VEM_TRACE("poly");
  return 0;
}
