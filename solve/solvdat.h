// solvdat: the solve part of a problem: the solve switches of the script and the run state
// of the steady, time and eigenvalue drivers. Made with the problem, cleared before every
// parse and freed with it (solvdat_register_part).
#pragma once

#include <cstdint>
#include <numbers>
#include <vector>

#include "assembly/coupling.h"
#include "containers/matrixd.h"
#include "containers/vector2d.h"
#include "containers/vectorb.h"
#include "containers/vectord.h"
#include "containers/vectorl.h"
#include "containers/vectorvd.h"
#include "linalg/sparsecg.h"
#include "linalg/sparsechol.h"
#include "linalg/sparsemx.h"
#include "problem/pdedat.h"
#include "solve/timsolve.h"

// The solve switches of SELECT, at their values before the script sets them.
struct solvdat_options {
  uint8_t autohist = 1, eispack = 1, merge = 1, regrid = 1, smoothinit = 1;
  uint8_t fixdt = 0, triginit = 0, printgrid = 0;
  double overshoot = -1.0, extrap = 1.0, mergerr = 0.01;
  uint16_t iterate = 0, linupdate = 5, newton = 0, nrupdate = 1;
  double changelim = -1.0, changeclamp = 10.0, control2 = std::numbers::sqrt2, tgrowth = 1.4,
         oversplit = 0.5;
  uint16_t initgridlimit = 5, gridlimit = 8;
  int32_t nodelimit = 500000;
  int32_t deadtime = 30000;
  uint16_t modes = 0, subspace = 0;
};

struct solve_observer;

// What the steady solves of the current J have formed: nothing, the preconditioner of the
// whole matrix, or the bordered solve's parts (the node block's preconditioner among them).
enum class solvdat_formed : uint8_t { none, whole, bordered };

// The state of the steady solves of a run.
struct solvdat_steady {
  double change_measure;       // the RMS relative change of the last trial point
  sparsecg_result last_solve;  // how the last linear solve ended
  solvdat_formed formed;
  double formed_rel;  // the relative tolerance the bordered parts were formed to
  // Which of the two solves goes first for a system with global rows.
  bool bordered_first;
};

// The state of a time run: the step controller, the levels' times, the step matrix and what
// it was formed from, the kept cell matrices and the plot timing.
struct solvdat_time {
  timsolve_control control;
  timsolve_counts counts;
  vectord corrector;  // the corrector value of each iteration of a step
  vector2d accdot;    // the accepted derivative
  sparsemx tmat;      // T = C/h + theta J
  // The consistent start's marks per node unknown: whether the correction may move it, and
  // whether it is the periodic image of a pair.
  vectorb moves, image;
  // T and its preconditioner are formed again only when h or the matrices they came from
  // changed: matrices counts the assemblies of J and C, formed_from the count T was made at.
  uint64_t matrices, formed_from;
  double formed_h;
  bool formed;
  // Whether a solve of the step being taken broke down: the step then has no correction to
  // take. (A solve that ran out of iterations is logged, and its correction taken.)
  bool solve_failed;
  coupling_kept kept;  // the cell matrices kept for the residual by products
  bool kept_valid;
  double tn2, tn1, tn;  // the times of the last three levels
  double proposed;      // DT, the proposed next step
  // Per time record: the next cycle to draw at and the position of the next listed time.
  std::vector<uint16_t> next_cycle, next_index;
};

// The work of an eigenvalue run.
struct solvdat_eigen {
  // The QZ results and the expansion's row and sums; they live for the run and only grow.
  // beta doubles as the sums of squares of the expansion, once the eigenvalues are taken.
  vectord alfr, alfi, beta;
  vectord row;
  // The projected pair, the reduced eigenvectors and eigenvalues of the current pass.
  matrixd pa, pb, pz;
  vectord reduced;
  // The reduced b before the QZ step destroys it.
  matrixd b_kept;
  // The solvers of one grid: the mass matrix that forms the sources by products, when the
  // sources are linear in the unknowns, and the factor of the system matrix, when it is
  // symmetric positive definite and fits in memory. Without them the sources are
  // integrated and each mode is solved iteratively.
  sparsemx mass;
  bool with_mass;
  sparsechol factor;
  // The right sides of all modes, then their solutions, one after another; and the modes
  // scattered into the global positions, one after another.
  vectord block;
  vectord scattered;
  bool factored, massed;  // what the last grid's solvers had
};

// The bordered solve's parts: the node block, its solves of the border's columns and the
// Schur complement of the global rows.
struct solvdat_bordered {
  sparsemx block;      // A, the node rows and columns
  vectord columns;     // A^-1 B, column g at entries (g - 1) nodal + 1 .. g nodal
  vectord schur;       // S = D - C A^-1 B, row-major, factored in place (L below, U on and above)
  vectorl pivots;      // the row taken as pivot at each step of the factoring
  vectord kept_norms;  // the problem's column norms, which the block's preconditioner may take
  int32_t nodal, extra;
  bool singular;
  sparsecg_result column_result;  // the worst solve of a column, when one did not converge
};

struct solvdat {
  solvdat_options opt;
  // ---- run state of the drivers
  uint16_t gridlimit_now;  // GRIDLIMIT as the run started; a granted extension adds it
  uint16_t gridnum;        // the grid of the steady or eigenvalue run
  // The limit that ended the refinement of the last steady run: 0 none (its error limit
  // was met), 1 GRIDLIMIT, 2 NODELIMIT.
  uint8_t reflimit;
  uint32_t cycle;  // the step of a time run
  double dt, rmserr, maxerr;
  vectorvd refs;  // into the solution and history vectors
  uint32_t lastmonitor;
  int32_t moninterval;  // the monitor interval the steady drivers adapted, ms
  // The observer the running solve's driver was started with; null between runs.
  const solve_observer* observer;
  solvdat_steady steady;
  solvdat_time time;
  solvdat_eigen eigen;
  solvdat_bordered bordered;
};

// Frees what the drivers keep between runs; the record stays for the next parse.
void solvdat_clear(solvdat& s);
int solvdat_register_part();
