// buildeq: the equation builder. Turns the parsed equations, boundary conditions,
// constraints, initial values and fits of a problem into the per-region trees that
// assembly, fitting and the solvers evaluate, by driving the symbolic passes in a fixed
// order. The tree shapes every later stage sees depend on that order.
#pragma once

#include <cstdint>

#include "containers/vectorn.h"
#include "problem/pdedat.h"
#include "symbolic/trees.h"

struct eqns;

// Which of the problem's fit lists (sysdat::plist) holds what.
enum : uint8_t { buildeq_equation_fits = 0, buildeq_initial_fits = 1 };
// Which of an equation record's nested vectors (eqns_rec::nested) holds which Jacobians:
// per region, one tree per variable.
enum : uint8_t {
  buildeq_galerkin_jacobians = 0,
  buildeq_surface_jacobians = 1,
  buildeq_time_jacobians = 2,
  buildeq_upwind_jacobians = 3,
  buildeq_source_jacobians = 4
};

// The whole analysis; returns the problem state "solve".
uint8_t buildeq_analyze_eq(pde* problem);
void lock_params(pde* problem);
void buildeq_build_equations(pde* problem);
// The records of an equation table put in the order of their numbers: record n becomes the
// equation given under number n (the script may give them in any order), and the number
// list the identity. A table whose list does not name each record once stays as it is.
void buildeq_order_equations(eqns& table, vectorn& numbers);
void build_fits(pde* problem);
void buildeq_build_bcs(pde* problem);
struct bcs_rec;
// Whether the condition is held through its equation's boundary flux, the side integrals of
// the cell loop: a natural condition, and in two and three dimensions a normal-derivative
// one (the flux with the normal derivative given).
bool buildeq_flux_condition(const pde* problem, const bcs_rec& bc);
void buildeq_build_constraints(pde* problem);
// The reuse classes of pde::decl (linearsource, fixedoperator, sourcetime) from the built
// equations, conditions and constraints.
void classify_reuse(pde* problem);
// Initial values of every variable in every built region; the fits they use go to list.
void build_init(pde* problem, vectorn& list);

// An expression readied for region r as initial values are: the common preparation, basis
// leaves patched, time derivatives erased, simplified and classified; the fits it uses are
// added to fits, and with common set its common subexpressions are linked.
trees* buildeq_prepare_value(pde* problem, const trees* tree, int16_t r, vectorn& fits,
                             bool common);
// The plot pass, which lives with the plot records above this layer: the analysis calls
// the builder set here after the equation fit list is closed; none is set until then.
using buildeq_plots_fn = void (*)(pde* problem);
void buildeq_set_plot_builder(buildeq_plots_fn build);
buildeq_plots_fn buildeq_get_plot_builder();

// Regions: their count (the domain's, else the problem's) and whether region r gets trees.
uint16_t buildeq_region_count(const pde* problem);
bool buildeq_region_built(const pde* problem, int32_t r);
// Variables that are not SCALAR: the nodal fields of a node block (ordinary and velocity).
uint16_t buildeq_nodal_fields(const pde* problem);
uint16_t buildeq_scalar_count(const pde* problem);

// The eight integral trees of fitting, made once at start-up (a second call changes
// nothing): 0 integral(fitfun), 1 integral(febasis), 2 and 3 the x and y derivative forms
// of those with axis-tagged integrals, 4 and 5 the same on the boundary, 6 and 7 the normal
// component of the gradient on the boundary.
void buildeq_make_fitrees();
trees* buildeq_fitree(int k);
void buildeq_free_fitrees();

// Writes "\nEQUATION e  REGION r" (and "  VARIABLE v" for v > 0) and the tree with its
// title to the debug file when print is set.
void dbeq(int e, int r, int variable, const trees* tree, const char* title, uint8_t print);

int buildeq_register();
