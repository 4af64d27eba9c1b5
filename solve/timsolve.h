// timsolve: the time integration of a time-dependent problem from STARTTIME to ENDTIME. Each
// step advances every variable by the theta scheme, its corrector solving with the combined
// matrix T = C/h + theta J; the step is controlled from the last four solution levels, plot
// times are met exactly, and after every accepted step the mesh is regridded with the time
// state carried along.
//
// The time state lives in the problem: u is pde::solution and the six history vectors are
// (in the order of the all-vector table after u) the derivative iterate, the accepted
// values, u_n, u_{n-1}, u_{n-2} and the derivative u_n-dot. The derivative iterate is
// history[0] because assembly reads the derivative values from there.
#pragma once

#include <cstdint>

#include "solve/init.h"

struct pde;
struct solve_observer;

enum : uint8_t {
  timsolve_udot = 0,
  timsolve_accepted = 1,
  timsolve_un = 2,
  timsolve_un1 = 3,
  timsolve_un2 = 4,
  timsolve_udotn = 5
};

// The run: 8 (plots) when it ends, 10 when the step falls below the minimum; with single
// non-zero it ends after the first accepted step. An ENDTIME not above STARTTIME is an
// execution error before the first step.
uint8_t timsolve_evolve(pde* problem, uint8_t single, const solve_observer& observer);

// The smallest step a run may take before it halts: the HALT step of the script, but at
// least a millionth of a millionth of the time span and 64 roundings of the times reached,
// so that t + h stays distinct from t and 1/h finite.
double timsolve_min_step(const pde* problem, double t);

// The step controller: the error ratios of the last four attempts, newest first.
struct timsolve_control {
  double ratio[4];
  uint16_t count;
};
// Records the ratio rho of the step of length dt just taken and decides it: false rejects
// the step (DT becomes dt / 2, or dt / 10 when dt / sqrt(rho) < dt / 100; a ratio that is
// not a number is a rejection by 10), true accepts it with DT := min(growth DT, proposal):
// dt / sqrt(rho) for 1 < rho <= 4; for rho <= 1 DT on a plot step, else DT / sqrt(a) with a
// the mean recorded ratio when 0 < a < 1 (1.8000001 DT when a <= 0, DT when a >= 1).
bool timsolve_decide(timsolve_control& control, double rho, double dt, double& DT, bool plot_step,
                     double growth);

// The local error a step may make, relative to the range: ERRLIM (10 ERRLIM)^(1/order) for
// a scheme of that order (1, or 2 for TCENTER 1/2). The errors of the steps add up over a
// run, and such a scheme takes about (10 ERRLIM)^(-1/order) steps for each e-fold of change
// of its solution when they do so to about ERRLIM: each step gets that share.
double timsolve_step_allowance(double errlim, int order);
// The step's error ratio: the local error of the step (a 4-norm over the cells, each cell
// by the means at its vertices, relative to each variable's range in the values reached)
// against the step allowance, taken to the power 2 / (order of the error in h), so that its
// square root is the factor by which the step should shrink; times CONTROL2 when that is
// positive. The error of theta != 1/2 is the first-order term |theta - 1/2| h^2 |u''|; that
// of theta = 1/2 is the third-order term 1/2 h^3 |u[t_{n-2}, t_{n-1}, t_n, t_{n+1}]| from
// the fourth level on, and the bound 1/2 h^2 |u''| before. A variable without a time term
// weighs its change against CHANGELIM times its range. A ratio of 0 is 1.
double check_timestep(pde* problem);
// u'' at one point from the levels t[0..3] = t_{n-2} .. t_{n+1} and u[0..3]: the change of the
// step's secant slope over the time between the points theta of the way along each step;
// before the first step (first_step), against the initial derivative slope at t_n.
double timsolve_second_derivative(double theta, const double t[4], const double u[4], double slope,
                                  bool first_step);
// The local error of a centred step at one point, 1/2 h^3 |u'''| / 6, from the third
// divided difference of the four levels.
double timsolve_third_term(const double t[4], const double u[4]);
// The earliest pending plot time after t of the time records driven by times, or ENDTIME.
double next_plot_time(pde* problem, double t);
// The time records due at t (by cycle or by time, within a hundredth of dt), drawn with
// TIME set to t.
void showplots(pde* problem, double t, double dt, int32_t cycle);

// How many times the last run formed T and its preconditioner, and how many steps reused
// them (h, J and C unchanged since they were formed).
struct timsolve_counts {
  int32_t formed, reused, steps, rejected;
  int32_t kept;  // assemblies whose cell matrices were kept for the residual by products
};
const timsolve_counts& timsolve_last_counts(const pde* problem);
// On (the default), T and its preconditioner are kept while h, J and C stay as they were;
// off, they are formed on every step. Both give the same results bit for bit.
void timsolve_set_reuse(bool on);
// On (the default), a problem whose equations are linear in the unknowns with coefficients
// fixed in time (pde::decl.fixedoperator), on a mesh that does not move, keeps the cell
// matrices of each assembly and forms the residual of each step by products with them,
// integrating again only the sources that depend on the time; off, every step integrates
// the residual and all sources. Both give the same steps to rounding.
void timsolve_set_kept_residual(bool on);

// The regrid after each accepted step: refiner_refine unless replaced (null puts it back).
void timsolve_set_refiner(init_refiner refine);

int timsolve_register();
