// eigensol: eigenvalue problems by subspace iteration with a Rayleigh-Ritz projection.
// The run, and the steps of one pass that stand on their own: the subspace size, the
// reduced problem with its ordering, the change measure, and the expansion with
// normalization.
#pragma once

#include <cstdint>

#include "containers/matrixd.h"
#include "containers/vector3d.h"
#include "containers/vectord.h"

struct pde;
struct solve_observer;

// Passes of one grid end after the pass whose count exceeds this (at most 21 passes).
constexpr uint16_t eigensol_pass_limit = 20;

// The subspace size n for m = MODES wanted modes: SUBSPACE when it is set, else
// min(m + 8, 2m). A SUBSPACE below MODES is an execution error naming both, since the
// run measures and compares the first m of the n modes.
int32_t eigensol_subspace_size(pde* problem);

// The unknowns a mode can move on the current layout: the node unknowns of the fields of
// live nodes, less those a value condition holds and those a periodic image ties to its
// source, less one per constraint. A subspace larger than this holds vectors with no
// eigenvalue of their own, and reports spurious ones.
int32_t eigensol_free_unknowns(pde* problem);

// Solves the reduced problem a z = mu b z of order n = a.rows, by QZ when the problem's
// EISPACK switch is on, else by the symmetric-definite solver on a and (b + b^T) / 2; a and
// b are destroyed. mu(i) is the real part of eigenvalue i, +infinity where QZ gives beta 0.
// The eigenvalues are then sorted by ascending magnitude, equal magnitudes keeping their
// order (the infinite ones last), and the columns of z move with them. QZ short of
// convergence is the fatal trap "RGG failure"; a b that is not definite is the execution
// error "Choleski Factorization Failed".
void eigensol_sub_eigs(pde* problem, vectord& mu, matrixd& z, matrixd& a, matrixd& b);

// The root mean square over i = 1 .. m of the relative change (mu(i) - lambda(i)) / |mu(i)|,
// the divisor kept at least the smallest normal double; an infinite mu(i) contributes 0
// when lambda(i) is the same infinity and 1 otherwise.
double eigensol_change(const vectord& mu, const vectord& lambda, int32_t m);

// True when the passes of a grid end on the change delta of the pass with count pass: delta
// strictly below 0.1 errlim, or pass beyond eigensol_pass_limit.
bool eigensol_passes_end(double delta, double errlim, uint16_t pass);

// Replaces modes 1 .. n (mode k: one vector of nodal values per variable) by their
// combinations with the columns of z, x_k = sum_j x_j z(j, k), and scales each to root mean
// square 1 over all its values. A combination that vanishes at every value is re-seeded
// with random values in (0, 1) before its scaling.
void eigensol_expand(pde* problem, vector3d& modes, int32_t n, const matrixd& z);

// The whole eigenvalue run of a problem whose initial values gave trial modes: grid after
// grid, the system matrix and its preconditioner built once, then passes of inverse
// iteration on all n modes with the Rayleigh-Ritz projection until the first MODES
// eigenvalues change by less than 0.1 ERRLIM (or 21 passes), then the error of the wanted
// modes and the regrid. On a grid with fewer free unknowns than the subspace, the subspace
// is that count, and MODES is lowered to it (a warning in the log says so); a grid without
// one is an execution error. The eigenvalues end in pde::eigenvalues (as many as the
// subspace of the last grid, the wanted ones first) and the modes in pde::eigvecs. Returns
// 8 (plots), or the state byte unchanged when a stop or termination was requested. While it works
// on mode k, pde::mode is k, so that the variables and LAMBDA evaluate from that mode; 0 at the end
// of a run not halted.
uint8_t eigensol_do_eigen(pde* problem, const solve_observer& observer);

// With mass on (the default), each grid forms the sources of eigenvalue terms that are
// linear in the unknowns by products with their mass matrix; off, every pass integrates
// them. With factor on (the default), each grid solves all modes together with one sparse
// Cholesky factor of the system matrix where it has one; off, each mode is solved
// iteratively. Both ways give the same modes and eigenvalues within the solver's
// tolerance; the switches are there to compare them.
void eigensol_set_fast(bool mass, bool factor);
// Whether the last grid of the problem's run had the factor, and the mass matrix.
bool eigensol_last_factored(const pde* problem);
bool eigensol_last_mass(const pde* problem);

int eigensol_register();
