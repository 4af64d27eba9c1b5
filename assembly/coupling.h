// coupling: the discrete system of a problem on its current mesh. Residual F (and the
// time-term vector G), source f, Jacobian J and time-term matrix C, built cell by cell from
// the equation trees through the unknown maps of the layout. One rule decides which cell
// integrates a flux side and one routine folds periodic pairs, for vectors and matrices
// alike, so that J is the derivative of F in every row.
#pragma once

#include <cstdint>

#include "containers/vector2d.h"
#include "containers/vectord.h"
#include "linalg/sparsemx.h"
#include "problem/pdedat.h"

struct meshes;
struct treeval_point;

// The quadrature rules of the problem's dimension, order and time dependence (vrule and
// srule) and the basis tables at their points for the mesh's and the fields' codes (vquad,
// squad; freed with the problem). Called after the analysis has set the fields' codes.
// 3D order 1 takes volume rule 10 and surface rule 8; in 1D the first
// Gauss-Legendre rule exact to degree 2 order + 1 and surface rule 1.
void coupling_set_rules(pde* problem);

// Whether cell c integrates the flux condition of its side s: when nothing lies across
// the side, the neighbour's region is smaller, or it is equal and the neighbour's number is
// smaller. Residual and Jacobian both ask this.
bool coupling_side_taken(const meshes& mesh, int32_t c, int s);

// F (and G when the problem is time dependent) := the residual of every equation, SCALAR
// equation and constraint at (u, udot, t); state 0 start, 1 old state (equations without a
// time term are skipped), 2 new state. The constraint rows get the time factor 1/h (1 when
// h is 0). Periodic pairs are folded.
// The constraints' multipliers are the block after the variables, u(nvars + 1)(g), as the
// unknown maps place them (0 when u has no such block): each adds lambda_g dC_g/du to the
// field rows, so that J's constraint columns are the derivatives of F by the multipliers.
void coupling_operate(pde* problem, vectord& F, vectord& G, const vector2d& u, const vector2d* udot,
                      double t, double h, uint16_t state);
// Kept matrices of a time run whose residual is linear in the unknowns with coefficients
// fixed in time (pde::decl.fixedoperator): A and C the cell sums of J and C as the
// residual's cell loop differentiates them (flux sides and streamline terms included;
// before nodes out of use, point loads, periodic folding, value and SIMPLEX rows and the
// scaling), a0 and g0 that loop's F and G at zero values, and the time run's fixed
// source f; the rest is scratch.
struct coupling_kept {
  sparsemx A{}, C{};
  vectord a0{}, g0{}, f{}, w{};
  vector2d zero_u{}, zero_dot{};
};
// kept.a0 and kept.g0 from the cell loop at zero values and derivatives (state 2).
void coupling_kept_offsets(pde* problem, coupling_kept& kept, double t);
// coupling_operate with the cell loop replaced by the products F = A u + a0 (the rows of
// equations without a time term cleared in state 1) and G = C udot + g0; the folding and
// the boundary rows follow as there. Equal to coupling_operate to rounding when
// pde::decl.fixedoperator holds and the mesh does not move.
void coupling_operate_kept(pde* problem, const coupling_kept& kept, vectord& F, vectord& G,
                           const vector2d& u, const vector2d* udot, double t, double h,
                           uint16_t state);
void coupling_kept_free(coupling_kept& kept);

// One cell's residual blocks added into F and G; with flux the cell's flux sides, without it
// every side's surface trees (the error measure's form); with upwind the streamline terms.
void coupling_cell_operate(pde* problem, vectord& F, vectord& G, int32_t c, treeval_point& point,
                           uint16_t state, bool flux, bool upwind);

// f := the source of the interval [t0, t1], at the nodal values pde::solution and the
// derivative values pde::history[0]: every equation's source tree integrated by its
// time rule (one point: the single point 1 with weight 1), constraints and SCALAR
// equations' right sides in their rows; periodic pairs folded.
// With equations, only the field equations e whose bit e - 1 is set integrate their source
// (SCALAR right sides and constraints always take theirs).
void coupling_build_source(pde* problem, vectord& f, double t0, double t1, bool one_point,
                           uint64_t equations = ~uint64_t{0});
void coupling_cell_source(pde* problem, vectord& f, int32_t c, treeval_point& point, double t0,
                          double t1, bool upwind, bool one_point,
                          uint64_t equations = ~uint64_t{0});

// J := dF/du at (u, t), the derivative values read from pde::history[0], over all nodal
// fields, SCALAR unknowns and constraints (their row and the equal column, and the
// multipliers' second-derivative terms), flux sides, point loads and periodic links. Each cell
// is localized once; each entry receives its contributions in cell order. With "UPWIND" a
// second sweep adds the streamline terms, signed by the largest eigenvalue estimate of each
// field's diagonal block of the first (pde::varvec.diagestimate and upwindsign).
// False when a halt request (polled with the screen serviced every 1000 cells) ended it; J
// is then incomplete and the callers return at once. With JACOBIAN fits, their node
// vectors get the diagonals of J's blocks. With keep set, J's cell sums are also copied
// into keep->A.
bool space_matrix(pde* problem, const vector2d& u, double t, coupling_kept* keep = nullptr);
// Fit n of JACOBIAN(i, j) (pde::decl.jacobians) := the nodal diagonal of m's block of
// equation i and unknown j, m(map_i(k), map_j(k)) (0 where not stored); valid.
void get_jdiag(pde* problem, const sparsemx& m, int i, int j);
// With the module's debug switch: m under the title in the debug file.
void coupling_print_matrix(pde* problem, const sparsemx& m, const char* title);
// On (the default), the matrix sweeps add the entries of two nodal fields at each cell's
// positions found once per layout (loading_cell_positions); off, by a search in the row for
// every entry. Both give the same matrices bit for bit; the switch is there to compare them.
void coupling_set_cached_scatter(bool on);
// The time-term matrix C := dG/d(du/dt) in pde::sparse.timemx, J's pattern; with J also J,
// else J stays empty and the estimates and upwind signs (+1 or -1, +1 for 0) come from C's
// diagonal blocks; then value rows, simplex rows, the symmetry check and the scaling. With
// keep set, the cell sums of C, and of J when it is assembled, are also copied into keep->C
// and keep->A.
void coupling_tr_matrix(pde* problem, const vector2d& u, double t, bool with_j,
                        coupling_kept* keep = nullptr);

// m := df/du, the derivative of the source that coupling_build_source forms at (u, t), from
// the source Jacobians of the equations (eigenvalue problems: the mass matrix of the
// eigenvalue's terms), on J's pattern: folded over the periodic pairs as the source is and
// with the value rows cleared. When pde::decl.linearsource is set, f = m x for the nodal
// values x (through the unknown maps); m is not scaled.
void coupling_source_matrix(pde* problem, sparsemx& m, const vector2d& u, double t);

// Periodic pairs (a, b): b carries the equations of both nodes, row a the link
// u_a - p u_b with p the problem's periodic factor. The vector form folds a residual
// (u given) or a source (u null); the matrix form folds J (link = true) or C (row a zero).
void coupling_fold_periodic(pde* problem, vectord& v, const vector2d* u);
void coupling_fold_periodic(pde* problem, sparsemx& m, bool link);
double coupling_periodic_factor(const pde* problem);
// After an iterative solve of m x = rhs: the link row of every periodic pair is met exactly
// by its own unknown, so that the two sides of a periodic boundary carry the same values to
// round-off rather than to the solver's tolerance.
void coupling_meet_periodic_links(pde* problem, const sparsemx& m, const vectord& rhs, vectord& x);

// Tests J and lowers the symmetric flag; once the flag is clear, switches the method
// once to BiCG with the preconditioner the nonsymmetric code names (see coupling_set_method).
void check_symmetry(pde* problem);

// w(map_v(k)) := x(v)(k) for every variable of x and node k; other entries keep theirs.
void coupling_unmap(vectord& w, const pde* problem, const vector2d& x);

int coupling_register();

// ---- Method, time weights, scaling and preconditioner -------------------------------------
// Once per run at the sizes step: the estimator choice, method code (pde::method[0]) and
// preconditioner code (pde::method[1]) from the SELECT switches; clears the switched flag
// of the nonsymmetric switch. "FILL_LU", and "VANDENBERG" with "ICCG", are refused with an
// execution error naming the option; "BANDLU" with constraints too.
void coupling_set_method(pde* problem);
// The nonsymmetric switch, once: method Lanczos (BiCG) with the preconditioner of the
// nonsymmetric code (4 incomplete LU with "ICCG" on, 3 block with blocks allowed, 2 column
// norm with "ATAPRECON" on, else 1 diagonal), logged.
void coupling_switch_method(pde* problem);
// Rounds "TCENTER" to (m + 1) / (m + 2), or 1 at and above 0.87.
void coupling_build_weights(pde* problem);
// The time rule of equation e's source on [0, 1]: five Gauss-Jacobi points for the weight
// t^m (weights summing to 1) when e has a time term and m < 6, else the point 1 with
// weight 1. Returns the point count.
int coupling_time_rule(const pde* problem, int e, double* points, double* weights);
// Row m (0 .. 5) of the five-point Gauss-Jacobi rules on [0, 1] for the weight t^m,
// weights summing to 1.
void coupling_gauss_jacobi(int m, double points[5], double weights[5]);

// Row and column scale vectors: per nodal field, column c = the RMS of its nodal values in
// u (1 where that is 0) and row r = the sign of s_v times c (1 / s_v for a nonsymmetric
// problem); constraint
// rows -1 and columns 1 (times the RMS of the s_v for a symmetric scaled problem).
void scale_factors(pde* problem, const vector2d& u);
// s_v := -1 for each nodal field whose diagonal entries of J sum below 0, else 1: the value
// rows then share the sign of the field's other rows, and the scaling's second factor
// makes both positive.
void coupling_diagonal_signs(pde* problem);
void scale_matrix(pde* problem);
void unscale_matrix(pde* problem);
// Unscale, rhs /= row scale, new ranges from the solution, new factors, scale, rhs *= row
// scale, the column norms.
void coupling_rescale_matrix(pde* problem, const vector2d& solution, vectord& rhs);
// The chosen preconditioner of matrix (J, or the time-step matrix). A failed incomplete
// factor, band factor or singular node block falls back to the block (blocks allowed) or
// the diagonal preconditioner with a log line.
void coupling_build_precon(pde* problem, const sparsemx& matrix);

// ---- Boundary-condition rows --------------------------------------------------------------
// The BC tables of the problem (sysdat::nested: 0 value nodes, 1 their conditions, 2 load
// nodes, 3 their conditions, 4 the links of tangential-derivative rows, per nodal field;
// sysdat::ilist: 0 the cells around nodes of natural conditions, 1 around nodes of coupled
// value conditions, ascending).
enum : uint8_t {
  coupling_value_nodes = 0,
  coupling_value_bcs = 1,
  coupling_load_nodes = 2,
  coupling_load_bcs = 3,
  coupling_tangent_links = 4
};
void coupling_tabulate_bcs(pde* problem);

// A tangential-derivative condition fixes a field along the boundary up to a constant: the
// nodes on its sides are joined, side piece by side piece, into trees that start at a node
// of a value condition when one touches them, else at a root node of their own. The row of
// every other node ties its value to the node before it: u - u_before = the integral of the
// condition's value along the boundary between the two. A root keeps its equation, and the
// equations of every node of its tree are added into it (fold): the flux through the whole
// piece balances, as for a test function that is 1 along it.
// The links, per nodal field, in sysdat::nested[coupling_tangent_links]: coupling_link_width
// entries per node with a tied row, in node order.
enum : uint8_t {
  coupling_link_node = 0,
  coupling_link_before = 1,
  coupling_link_cell = 2,
  coupling_link_slots = 3,
  coupling_link_bc = 4,
  coupling_link_root = 5,
  coupling_link_width = 6
};
// Builds the links for the current mesh (empty lists without tangential conditions).
void coupling_build_tangent_links(pde* problem);
// Every root's link row in the node pattern takes the columns of the nodes of its tree
// (and they take the root), so that the fold has its entries.
void coupling_tangent_pattern(pde* problem, sparsemx& link);
// The fold of the tied rows into their roots, for a vector and for a matrix (before their
// value rows are set).
void coupling_fold_tangent(pde* problem, vectord& vec);
void coupling_fold_tangent(pde* problem, sparsemx& m);
// The values of the uncoupled value conditions written into the nodal values at time t; a
// coupled one lowers the symmetric flag instead.
void coupling_set_bvals(pde* problem, vector2d& values, double t);
// The value of every value-class condition at its node, at time t with the problem's nodal
// values, written at the node's global unknown of the condition's field; other entries keep
// theirs. global must hold the system's unknowns.
void coupling_set_bvals(pde* problem, vectord& global, double t);
// Value rows of F (and G) := 0; then the rows of coupled conditions := s_v times the sum
// over the node's cells of the condition's residual at the node. Periodic pairs are folded
// before, by coupling_operate, as in the matrix.
void vbc_operate(pde* problem, vectord& F, vectord& G, const vector2d& u, double t, double h,
                 uint16_t state);
// Point loads added into F, and their derivatives into J.
void lbc_operate(pde* problem, vectord& F, const vector2d& u, double t, double h, uint16_t state);
void lbc_matrix(pde* problem, const vector2d& u, double t);
// The point's normal := the outward unit normal of the first cell of the node with a
// boundary side through it; none is the fatal "BNORMAL CRASH". It moves the point into
// that cell.
void bnormal(pde* problem, int32_t node, treeval_point& point);
// Value rows of J (and of C with second): an uncoupled condition's row s_v on the diagonal
// with its column eliminated, a coupled one's row the derivative of its residual row.
void coupling_vbc_matrix(pde* problem, const vector2d& u, bool second, double t);
// A field of lower order than the mesh (SIMPLEX): the row of each of its non-vertex nodes
// ties the node's value to the linear interpolation of the cell's vertices, scaled by s_v;
// the residual row is that link, u_k - sum l_i u_i, times s_v.
void simplex_matrix(pde* problem);
void simplex_operate(pde* problem, vectord& F, const vector2d& u);
// J with constraint rows, value rows, symmetry check and scaling; the column norms. After a
// halt in the sweep it returns at once, J incomplete and unscaled.
void coupling_ss_matrix(pde* problem, const vector2d& u, double t);
