// solvdat: the solve part of a problem: the solve switches of the script and the run state
// of the steady, time and eigenvalue drivers. Made with the problem, cleared before every
// parse and freed with it (solvdat_register_part).
#pragma once

#include <cstdint>
#include <numbers>

#include "containers/vectorvd.h"
#include "linalg/sparsecg.h"
#include "problem/pdedat.h"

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
  int32_t solvecount;
  uint32_t lastmonitor;
  int32_t moninterval;  // the monitor interval the steady drivers adapted, ms
  // The observer the running solve's driver was started with; null between runs.
  const solve_observer* observer;
  solvdat_steady steady;
};

// Frees what the drivers keep between runs; the record stays for the next parse.
void solvdat_clear(solvdat& s);
int solvdat_register_part();
