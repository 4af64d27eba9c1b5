// math: special functions, the portable random generator and the shared numeric constants.
// None of these push trace names; a failure is a fatal trap named after the failing routine.
#pragma once

#include <cstdint>

// Read by many modules in place of literals. They hold their values from program start and
// math_register sets them again; math_sixth, math_seventh and math_euler are deliberately
// short of the full constants, and results elsewhere depend on those exact bits.
extern double math_half, math_third, math_quarter, math_fifth, math_sixth, math_seventh;
extern double math_eighth, math_ninth, math_tenth, math_twelfth;
extern double math_pi, math_twopi, math_halfpi, math_degree, math_ln10, math_euler;

// Sets the constants and seeds the random generator with 0. Returns 0.
int math_register();

double math_erfc(double x);
// One half of erfc(x), from the shorter coefficient set: 1 for x far below 0, 0 far above.
double math_erfx(double x);
// Direction of (x1, y1) -> (x2, y2) in [0, 2 pi).
double math_rangle(double x1, double y1, double x2, double y2);
// Cube root of v by Newton iteration from x0; callers pass v > 0 and x0 > 0.
double math_croot(double v, double x0);

// ln Gamma(x) and Gamma(x); x > 0 is left unchecked.
double math_gamma_ln(double x);
double math_gamma(double x);
// Upper incomplete gamma Gamma(a, x) = Q(a, x) Gamma(a).
double math_gamma(double a, double x);
// Regularized incomplete gamma P and Q = 1 - P; a > 0 and x >= 0 or a fatal trap.
double math_gammap(double a, double x);
double math_gammaq(double a, double x);
// The same with gln = ln Gamma(a) supplied by the caller.
double math_gammap1(double a, double x, double gln);
double math_gammaq1(double a, double x, double gln);

// Exponential integrals E_n(x) (x >= 0, and x > 0 for n of 0 or 1) and Ei(x) (x > 0).
double math_expint(int16_t n, double x);
double math_expint_ei(double x);

// Next value of the shuffled generator, in (0, 1).
double math_ranf();
// Refills the shuffle table from seed; the three generator states go on where they were.
void math_seed_ranf(int32_t seed);
