// bordered: the solve of a global system whose rows after the node unknowns belong to the
// problem's global unknowns (SCALAR unknowns, constraint multipliers). Such a row couples
// with every node and has no diagonal of its own, which the node rows' iterative solvers
// and preconditioners cannot take: with M = [A B; C D], A the node block, the solve runs
// the problem's iterative solver on A alone and eliminates the few global unknowns through
// the Schur complement S = D - C A^-1 B:
//   A y = b1,  S s = b2 - C y,  x = (y - A^-1 B s, s).
// Module state: the node block A, the columns A^-1 B and the factored S of the last form.
#pragma once

#include <cstdint>

#include "linalg/sparsecg.h"
#include "linalg/sparsemx.h"

struct pde;
struct bandmxd;

// What a conjugate-gradient solve of the problem's system takes from the problem: its
// preconditioner and band records (empty ones when they are not formed) and the settings of
// its method for the tolerances, the iteration limit and the count of node unknowns given.
struct bordered_cg_parts {
  const sparsemx& precon;
  const bandmxd& band;
  linsolve_settings settings;
};
bordered_cg_parts bordered_cg_parts_of(const pde& p, double rel, double abs, uint16_t maxit,
                                       int32_t nunknowns);

// Forms A from the first `nodal` rows and columns of m, A's preconditioner (the problem's
// method, into the problem's preconditioner records; the problem's column norms are left
// as they were), the columns A^-1 B (solved to the relative tolerance rel within the
// iteration limit maxit) and the factored S. False when S is singular.
bool bordered_form(pde* problem, const sparsemx& m, int32_t nodal, double rel, uint16_t maxit);
// Solves m x = b with the parts of the last form (m is that matrix), x sized to m's rows.
// The result is the status and iteration count of the node block's solve of b1, with the
// relative residual of the whole system and the norm the RMS of the whole x; a column solve
// of the form that did not converge, or a singular S (whose solve leaves the global
// unknowns at 0), makes it a failure.
sparsecg_result bordered_solve(pde* problem, const sparsemx& m, vectord& x, const vectord& b,
                               double rel, double abs, uint16_t maxit);
// Releases the module's parts.
void bordered_free(pde* problem);

int bordered_register();
