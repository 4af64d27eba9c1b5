// init: the nodal values a run starts from. Steady and time-dependent problems evaluate
// their initial-value expressions at every node, a time-dependent one refining the mesh
// until those are resolved; eigenvalue problems get trial mode shapes.
#pragma once

#include <cstdint>

#include "containers/vectorvd.h"
#include "mesh/meshes.h"

struct pde;
struct solve_observer;

// The run step's entry, before the solution driver: nothing in a stage above the first
// (it starts from the stage before); otherwise trial modes for an eigenvalue problem and
// evaluated initial values for any other, under the status line "Initial Values".
void init_initial_val(pde* problem, double t0, const solve_observer& observer);
// The initial values of every variable at every node at time t0 into the solution; for a
// time-dependent problem with the value conditions imposed and the mesh refined until
// the values are resolved. Then SMOOTHINIT's smoothing of the edge nodes.
void init_ss(pde* problem, double t0, const solve_observer& observer);
// The INITIAL EQUATIONS of a steady or time-dependent problem in its first stage: the
// state they define at time t0 is solved for with the steady driver (linear, or Newton for
// a nonlinear problem), under the problem's own boundary conditions and constraints, from
// the initial values, with the regrid loop; it becomes the start of the run. A variable
// without an initial equation keeps its initial value (the equation v = its initial
// value). False when that solve halted or stopped; nothing is done without initial
// equations.
bool init_initial_equations(pde* problem, double t0, const solve_observer& observer);
// Trial modes into the mode sets: sine products with TRIGINIT, else one random value per
// node shared by every variable; each eigenvalue 1.
void init_eigen(pde* problem, double t0);
// Pulls the edge nodes of 6- and 9-node triangles and 10-node tetrahedra toward their
// neighbours, in place cell after cell. On another basis of order above 1 it warns
// (outside batch mode) and switches SMOOTHINIT off without changing a value.
void smoothinit(pde* problem, const solve_observer& observer);

// The regrid step of the initial refinement: refiner_refine unless replaced (null puts
// it back), so that the stopping rules can be watched with a refiner of one's own.
using init_refiner = int32_t (*)(pde* problem, meshes& mesh, double split_limit,
                                 double merge_threshold, int32_t node_limit, vectorvd& values,
                                 uint8_t merge);
void init_set_refiner(init_refiner refine);

int init_register();
