// treeval_cell: the integrands of one cell. Each runs the problem's quadrature rule over the
// point's current cell (the elements_context that the mesh's localization fills) and
// evaluates term trees against the test functions of a basis code: element residual
// vectors, element matrices, the streamline upwind term and plain integrals.
//
// Basis vectors are arrays of doubles with entry i (from 1) at [i - 1] and a count: a count
// of 1 is a scalar that stands for every basis function. Element matrices are row-major by
// test function: entry (i, j) at [(i - 1) m + j - 1] for m trial functions. Results are
// sized by the caller for the basis (at most 20 entries, 400 for a matrix).
//
// The rule weights of fem/quature sum to 1 over the reference cell or side, so the volume
// weight of a point is its rule weight times the cell's measure (|det J| times the measure
// of the reference cell) and a side's factor is its length (edges) or area (faces).
// Rules and basis tables come from the problem: vrule and srule, and vquad / squad by
// code (a code without tables is evaluated at the point instead). The point's side index
// selects the side of the surface forms; 0 is a volume point. Nothing allocates per point
// beyond the first growth of a shared-subexpression slot.
#pragma once

#include <cstdint>

#include "symbolic/treeval.h"

// Whether the cell loops may reuse a value that is the same at every quadrature point
// instead of evaluating it again (on by default): a matrix term of gradients on a straight
// linear cell. The results are the same either way; tests compare the two.
void treeval_set_point_reuse(bool on);

// ---- Basis-vector evaluation ----------------------------------------------------------
// The tree evaluated as the point evaluator does, but febasis leaves stand for the trial
// functions of code: entry j is the value of the tree with trial function j (or its
// derivative by the leaf's label) in place of each febasis. Returns 1 when the value does
// not depend on the trial function here, else the function count of code.
uint16_t treeval_eval_ba(pde* problem, double* result, const trees* tree, treeval_point& point,
                         basisfun_code code);
// The scalar operators of the vector group in the same way.
uint16_t vscalar_ba(pde* problem, double* result, const trees* tree, treeval_point& point,
                    basisfun_code code);
// Nodes visited by the basis-vector evaluation since start-up.
uint64_t treeval_ba_count();

// ---- Volume terms ------------------------------------------------------------------------
// A term is a sum (addop, subop, negateop, passive, square) over realzero, realval and
// integral nodes; an integral's label picks the test function (0) or its x, y, z derivative.
uint16_t treeval_vol_galerkin(pde* problem, double* result, const trees* term, treeval_point& point,
                              basisfun_code code);
// The term at the current quadrature point; returns 1 or the function count of code.
uint16_t eval_vg(pde* problem, double* result, const trees* term, treeval_point& point,
                 basisfun_code code);

// ---- Surface terms -----------------------------------------------------------------------
// A boundary term is a sum (addop, subop, negateop, passive) over realzero, realval and
// bintegral nodes; a bintegral's label byte 0 selects the side measure (0) or the x, y, z
// component of the outward normal times the measure (1 to 3).
uint16_t treeval_surf_galerkin(pde* problem, double* result, const trees* term,
                               treeval_point& point, basisfun_code code);
double eval_sg(pde* problem, const trees* term, treeval_point& point);
// Side factors from the cell Jacobian: side s of a triangle or face s of a tetrahedron lies
// opposite vertex s. The normals point out of the cell whatever its orientation. Sides,
// selectors and dimensions outside the tables give 0.
double surf2(uint8_t selector, const elements_work& work, uint8_t side);
double surf3(uint8_t selector, const elements_work& work, uint8_t side);
// surf2 or surf3 by the problem's dimension; in one dimension a side is an end point with
// measure 1 and normal +1 or -1.
double treeval_side_factor(const pde* problem, uint8_t selector, const elements_work& work,
                           uint8_t side);

// ---- Element matrices --------------------------------------------------------------------
// Jacobian terms: the trees of the residual forms differentiated by an unknown, febasis
// standing for the trial function of trial. Return n m.
uint16_t treeval_vol_jacobian(pde* problem, double* result, const trees* term, treeval_point& point,
                              basisfun_code test, basisfun_code trial);
// Returns 1 or n m.
uint16_t eval_vj(pde* problem, double* result, const trees* term, treeval_point& point,
                 basisfun_code test, basisfun_code trial);
uint16_t treeval_surf_jacobian(pde* problem, double* result, const trees* term,
                               treeval_point& point, basisfun_code test, basisfun_code trial);
// The boundary term at the point as a trial vector (1 or the count of trial); the surface
// matrix takes its outer product with the test values, as the residual multiplies eval_sg
// by them, so a term free of the trial function fills every column alike.
uint16_t eval_sj(pde* problem, double* result, const trees* term, treeval_point& point,
                 basisfun_code trial);

// ---- Streamline upwinding ----------------------------------------------------------------
// The upwind weight of a cell of size h with diffusivity d and velocity v; 0 for a zero
// velocity or a zero V h.
double upweight(const pde* problem, double d, double vx, double vy, double vz, double h);
// The upwind term of the cell into result 1 .. n (cleared first; returns n): the residual
// tree (an integral node gives its integrand) tested with the test functions' derivatives
// along the cell's mean velocity, times upweight of the cell's integrated diffusivity and
// velocity and scale. The size tree gives h, else h = sqrt(|det J|). The velocity tree must
// be a vector ("VECTOR EXPECTED").
uint16_t treeval_upwind_galerkin(pde* problem, double* result, const trees* residual,
                                 const trees* diffusion, const trees* velocity, const trees* size,
                                 treeval_point& point, basisfun_code code, double scale);
// Its derivative by the nodal unknowns with the weight held fixed: n m entries.
uint16_t treeval_upwind_jacobian(pde* problem, double* result, const trees* residual,
                                 const trees* diffusion, const trees* velocity, const trees* size,
                                 treeval_point& point, basisfun_code test, basisfun_code trial,
                                 double scale);

// ---- Integrals ---------------------------------------------------------------------------
// A scalar tree integrated over the point's cell, or over its side of the point's side
// index (edges in 2D, faces in 3D, end points in 1D).
double treeval_vol_integrate(pde* problem, const trees* tree, treeval_point& point);
double treeval_surf_integrate(pde* problem, const trees* tree, treeval_point& point);
