// poly: interpolating polynomials of triangles of order 1 to 3, and real quadratic roots.
// Contour tracing through curved cells evaluates these in local coordinates (r, s).
#pragma once

// Coefficient c(i, j) of r^i s^j is entry 4 i + j; r and s are the barycentric coordinates
// of the first and second node, the third vertex at r = s = 0.
constexpr int poly_coef_count = 16;

// values holds the nodal values in the node order of the basis (3, 6 or 9 of them for
// basis codes 4, 5, 6). Only the entries with i + j up to the order are written.
void poly_poly_coef(double coef[poly_coef_count], const double* values, int basis);
double poly_poly_eval(const double coef[poly_coef_count], double r, double s, int basis);
// Real roots of a x^2 + b x + c = 0 into roots; returns their count 0, 1 or 2. With two
// roots the one with -sqrt(d) in the textbook formula comes first.
int poly_quadsolve(double roots[2], double a, double b, double c);

int poly_register();
