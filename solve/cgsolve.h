// cgsolve: the steady solution drivers. On each grid of a refinement sequence they lay out
// and assemble the system, solve for corrections until the residual is small (a few linear
// passes, or damped Newton steps with a line search), measure the error and regrid.
#pragma once

#include <cstdint>

#include "containers/vector2d.h"
#include "containers/vectord.h"
#include "linalg/sparsecg.h"
#include "problem/pdedat.h"

struct solve_observer;

// The linear run and the Newton run: 8 (plots) when they end normally, else the state byte
// unchanged (a halt, or a stop request). Their expressions see the time pde::time (0 for a
// steady problem; STARTTIME when they solve the initial equations of a time-dependent one).
// They report their status, monitors and regrids to the observer.
uint8_t cgsolve_do_linear(pde* problem, const solve_observer& observer);
uint8_t cgsolve_do_nonlinear(pde* problem, const solve_observer& observer);

// b := (f - F) times the row scale, element by element; b is sized like f.
void cgsolve_residual(pde* problem, vectord& b, const vectord& F, const vectord& f);
// One preconditioned solve of J x = b with the problem's method and preconditioner; the
// iteration limit is max(1, ITERATE / divisor), ITERATE defaulting first to 1000 for the
// normal-equations method and 500 otherwise. Returns the solver's norm; a solve that ends
// unconverged writes a warning with its residual to the log. A system with global rows
// (SCALAR unknowns, constraint multipliers) is solved whole or, when that fails, by its node
// block and the Schur complement of the global rows (solve/bordered), the way that served
// going first next time.
double cgsolve_solve(pde* problem, double rel, double abs, uint16_t divisor);
// Whether a solve failed: it broke down or did not converge, and left a relative residual
// above the tolerance rel it was given (or one that is not a number).
bool cgsolve_solve_failed(const sparsecg_result& r, double rel);
// How the last cgsolve_solve ended.
const sparsecg_result& cgsolve_last_solve(const pde* problem);
// J is new (assembled or scaled anew): its preconditioner is built, and what the solves
// formed from the J before is given up.
void cgsolve_prepare(pde* problem);
// The end of a run of solves: what they formed is released, and the next run starts with
// the whole solve.
void cgsolve_release(pde* problem);
uint16_t cgsolve_iteration_limit(pde* problem, uint16_t divisor);
// values += x c at every unknown, the ranges refreshed, the extra global corrections
// cleared, b := b - J x; returns the residual norm of the updated values.
double cgsolve_lupdate(pde* problem, vector2d& values);
// values := x c at every unknown: the nodal values of the last solve's solution x.
void cgsolve_store(pde* problem, vector2d& values);
// Log lines after the run-time stamp: the text, then (number form) the value as the log
// formats numbers.
void cgsolve_log_number(pde* problem, const char* text, double value);
void cgsolve_log_text(pde* problem, const char* text);
// The warning of a solve that ended unconverged or broke down: "Warning: <what> ended
// <status> after <n> iterations, relative residual <r>", in the debug file and the log.
void cgsolve_warn_solve(pde* problem, const char* what, const sparsecg_result& r);
// The grid line of the log: "GRID g Nodes=n Cells=c RMS ERR=e".
void log_linstep(pde* problem);
// Counts the cells above ERRLIM and refines when the grid limit allows: the refiner's
// count, or the count above the limit when nothing was refined, or <= 0 when none is above.
int32_t cgsolve_split_check(pde* problem);

// The Newton step limit: NEWTON, else 20 + 2 / CHANGELIM (20 when CHANGELIM is 0).
uint16_t cgsolve_newton_limit(const pde* problem);
// The clamped change of a node: d (1 + q) / (1 + q + q^2) with q = |d| / C.
double cgsolve_clamped(double d, double C);

// "ILLEGAL PRECONDIITONER" as an execution error.
[[noreturn]] void trap_precon();

int cgsolve_register();
