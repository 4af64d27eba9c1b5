// measures: one error value per cell of the mesh and the summary numbers of a solution, all
// relative to the variables' ranges so that they compare with ERRLIM; the ranges themselves,
// the scaling of residual vectors into those units and the residual norm of the drivers.
#pragma once

#include <cstdint>

#include "containers/vector2d.h"
#include "fem/quature.h"
#include "mesh/cellnode.h"
#include "problem/pdedat.h"

// The fit kinds the script gives the expressions of RESOLVE and FRONT statements.
constexpr uint8_t measures_resolve_kind = 200;
constexpr uint8_t measures_front_kind = 201;

// For each variable v with nodal values values(v): the mean absolute value, minimum,
// maximum and range (max - min), the range raised to a tenth of the declared RANGE span,
// then to the mean where it is 0, to ERRLIM times the mean, and to 1 where still 0. A range
// is never 0.
void measures_get_range(pde* problem, const vector2d& values);

// The chosen estimator (pde::estimator: 0 curvature, 1 Galerkin, 2 centre), then the FRONT
// list; returns the RMS of the cell errors. source_factor multiplies the SOURCE terms;
// accumulate adds the new errors to the old ones in quadrature.
double measures_measure(pde* problem, const vector2d& solution, double time, double source_factor,
                        uint8_t accumulate);
// Weak-form residuals gathered at the nodes, smoothed by cell size and mapped to cells.
double measure_galerkin(pde* problem, const vector2d& solution, double time, double source_factor,
                        uint8_t accumulate);
// Residuals tested against the cell's bubble (the line bubble on line cells).
double measure_zgalerkin(pde* problem, const vector2d& solution, double time, double source_factor,
                         uint8_t accumulate);
// Whether the centre estimate of m modes of an eigenvalue problem is taken at once by
// measures_measure_modes: the estimator is the centre one, there is no FRONT entry, and the
// equations' trees are linear and homogeneous in the unknowns and read no fit or value
// formed from them, so that each cell's moments are linear in its node values, and m
// exceeds the number of those values per cell.
bool measures_modes_at_once(pde* problem, int32_t m);
// Off, measures_modes_at_once is false for every problem and the modes are measured one at
// a time (on by default; the tests compare the two).
void measures_set_modes_at_once(bool allowed);
// The centre estimate of the m modes (modes[k], source factor factors[k]) with their errors
// combined in each cell as m calls of measures_measure would combine them (the first
// replacing the cell's error, the later ones accumulating): each cell's moments are taken
// once, as coefficients of its node values, for all the modes. Returns the RMS of the cell
// errors at the end.
double measures_measure_modes(pde* problem, const vector2d* const* modes, const double* factors,
                              int32_t m);
// Second derivatives at the centroid scaled by the cell's extent; fields of tri3, tet4 and
// lin2, whose own second derivatives vanish, take them from nodal gradients recovered by
// averaging the cell gradients around each node. hysteresis non-zero blends with the old
// errors by HYSTERESIS. Returns 1.0 at once when the problem is terminated meanwhile.
double measures_measure_curvature(pde* problem, const vector2d& solution, uint8_t accumulate,
                                  uint8_t hysteresis);
// The RESOLVE entries of the RESOLVE/FRONT list, and the raising of cell errors by them.
int32_t measures_resolve_count(const pde* problem);
void measures_resolve(pde* problem, double time);
// Raises the errors of the cells that a FRONT function's zero level crosses; returns the
// updated RMS. A zero step is an error at the FRONT statement; a negative one acts as its
// size, the error being squared.
double measures_map_fronts(pde* problem, double rms);
// The largest error of the live cells, 0 when there is none.
double measures_max_measure(const cellnode_cells& cells);
// out(j) = in(j) times the inverse column norm and the column scale of unknown j (with
// FULLERR the transposed system matrix applied to in first), divided by the range of its
// variable; out may be in.
void measures_scale_res(pde* problem, vectord& out, const vectord& in);
// The relative size of the system's residual pde::mvec.rhs; per_variable(v) gets each
// variable's RMS.
double measures_res_norm(pde* problem, vectord& per_variable);
// The weights that turn a residual of an equation row into a correction of its unknown,
// |inverse column norm x row scale|, for the cells of a measure: the column norm holds the
// size of the operator, so that a residual weighed by it does not change when the whole
// equation is multiplied by a constant. A row that holds a value condition rather than the
// equation weighs nothing, its column norm being the condition's. The weights are taken
// from the scaled system as it stands when the object is made; it keeps two pooled work
// vectors until it ends.
class measures_row_weights {
 public:
  explicit measures_row_weights(pde* problem);
  ~measures_row_weights();
  measures_row_weights(const measures_row_weights&) = delete;
  measures_row_weights& operator=(const measures_row_weights&) = delete;
  // The largest weight of field v at the first count of a cell's nodes (node numbers, from
  // nodes[0]); where every one of them holds a condition, the mean weight of the field's
  // equation rows.
  double cell(int32_t v, const int32_t* nodes, int32_t count) const;

 private:
  pde* p_;
  vectord* weight_;
  vectord* mean_;
};

// The factor of a cell's bubble moment in the centre estimates of a problem of dimension
// dim: 1 in the plane; in space the ratio of the share of a node's residual that a
// tetrahedron's moment stands for to that of a triangle's, so that the figure relates to
// the true error alike in the plane and in space.
double measures_cell_moment_scale(int dim);

// While it lives, the problem's volume rule is one that integrates a cell bubble against a
// residual (in space a rule exact to degree 5 where the problem's is exact to less; else
// the problem's own), and every volume table the problem keeps is one of the same code at
// that rule's points. The problem's own tables and rule come back at its end, also when a
// trap leaves the estimate.
class measures_bubble_rule {
 public:
  explicit measures_bubble_rule(pde& p);
  ~measures_bubble_rule();
  measures_bubble_rule(const measures_bubble_rule&) = delete;
  measures_bubble_rule& operator=(const measures_bubble_rule&) = delete;

 private:
  pde& p_;
  uint16_t rule_;
  quature* kept_[21] = {};
  quature own_[21] = {};
};

// The basis tables of the cell bubble of the problem's dimension at the volume rule's points.
void measures_set_rules(pde* problem);

int measures_register();
