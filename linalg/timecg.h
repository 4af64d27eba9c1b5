// timecg: Orthomin and Lanczos iterations for F1 A1 + F0 A0 (+ E) x = b, the matrix of a
// time step applied as a sum of products without being formed.
#pragma once

#include <cstdint>

#include "containers/vector2d.h"
#include "containers/vectord.h"
#include "linalg/linsolve.h"
#include "linalg/sparsemx.h"

// The operator of every solver is M = F1 A1 + F0 A0, plus E when E has rows. A1 fixes the
// size: b must have A1.length entries ("BAD RHS"); an A0 or A1 without rows is "BAD
// MATRIX", and an A0, E or D whose length differs from A1's "MATRIX SIZE MISMATCH".
//
// x is resized to b's length; the iteration starts from x = 0. The solution norm is the
// root mean square of x (of W_i x_i when W has x's length). The iteration stops when the
// stagnation measure of that norm (sparsecg_asymptote) is at most rel G + abs after
// iteration 12, after 4 maxit iterations (maxit 0 taken as 1), or on a halt from the
// monitor; from iteration maxit + 1 on, rel and abs grow by their given values at every
// iteration. Of the settings these read rel, abs and maxit only.
// A breakdown is a fatal trap: "ORTHOMIN FAILURE!" (p.q = 0 with r.r != 0), "LANCZOS
// BLOWUP" (|pt.q| < 1e-18 |rt.r|), "LANCZOS FAILURE" (|alpha| < 1e-18 with rt.r != 0).
// The monitor, D and W may be null; a D without entries counts as none. Returns the last norm.

// Conjugate gradients on D M D y = D b, x = D y.
double timecg_orthomin_tim(vectord& x, const sparsemx& e, const sparsemx& a0, const sparsemx& a1,
                           const vectord& b, const vectord* d, const vectord* w,
                           vector2d_pool& pool, double f1, double f0,
                           const linsolve_settings& settings, linsolve_monitor* monitor);
// Conjugate gradients split by the block preconditioner P: P M P y = P b, x = P y.
double timecg_orthomin_bit(vectord& x, const sparsemx& e, const sparsemx& a0, const sparsemx& a1,
                           const vectord& b, const sparsemx& p, const vectord* w,
                           vector2d_pool& pool, double f1, double f0,
                           const linsolve_settings& settings, linsolve_monitor* monitor);
// Biconjugate gradients on D M D y = D b (shadow products with D M^T D), x = D y.
double timecg_lanczos_tim(vectord& x, const sparsemx& e, const sparsemx& a0, const sparsemx& a1,
                          const vectord& b, const vectord* d, const vectord* w, vector2d_pool& pool,
                          double f1, double f0, const linsolve_settings& settings,
                          linsolve_monitor* monitor);
// Biconjugate gradients left-preconditioned by P: P M x = P b (shadow products M^T P^T).
double timecg_lanczos_bit(vectord& x, const sparsemx& e, const sparsemx& a0, const sparsemx& a1,
                          const vectord& b, const sparsemx& p, const vectord* w,
                          vector2d_pool& pool, double f1, double f0,
                          const linsolve_settings& settings, linsolve_monitor* monitor);

int timecg_register();
