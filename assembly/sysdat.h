// sysdat: the problem's global system, the assembly part of a problem: the layout of the
// unknowns, the solver's matrices and the vectors of the system. Made with the problem,
// cleared before every parse and freed with it (sysdat_register_part).
#pragma once

#include <cstdint>

#include "containers/vector2d.h"
#include "containers/vector2l.h"
#include "containers/vectord.h"
#include "containers/vectorl.h"
#include "containers/vectorn.h"
#include "problem/pdedat.h"

// The SELECT switches and solver selections the assembly layer owns, at the values every
// parse starts from. The ATAPRECON to CENTER_ERROR switches are three-valued: 0 unset, 1 on,
// 2 off.
struct sysdat_options {
  uint8_t reorder = 1, scaling = 1;
  uint8_t dense = 0, fullerr = 0, nbcmeasure = 0;
  uint8_t ataprecon = 0, biprecon = 0, diprecon = 0, iccg = 0, fill_lu = 0, lanczos = 0,
          precondition = 0, vandenberg = 0, curvature_error = 0, galerkin_error = 0,
          center_error = 0;
  uint16_t bandlu = 0;
  uint8_t method[2] = {0, 4};   // the solver's method and preconditioner codes
  uint8_t estimator = 0;        // error estimator: 0 curvature, 1 Galerkin, 2 centre
  uint8_t method_switched = 0;  // the nonsymmetric switch has been made
  uint16_t area_cutoff = 2;
  double hysteresis = 0.5;
  double fittol = 1e-6;
  uint16_t fitlimit = 200;
  // Symmetric until SELECT NONSYMMETRIC, the analysis or the matrix probe says otherwise.
  uint8_t symmetric = 1;
  uint8_t nonlinear = 0, moving = 0;
  double sensitivity = 1.0;
  double errlim = 0.001;  // the error limit in force (ERRLIM)
  double tcenter = 2.0 / 3.0;
};

struct sysdat {
  sysdat_options opt;  // a new part's are 0 until the first parse presets them
  vectord greal;
  vector2d gnest;
  vectorl mlist[4];
  pdedat_sparse sparse;
  // The current mesh's change count plus 1 when the link matrix was built, 0 before.
  uint64_t linkmesh;
  vector2l mnest;
  bandmxd* band;  // the band preconditioner, made and freed as the sparse matrices
  pdedat_mvecs mvec;
  vector2d mnested;
  // The tables of the boundary conditions (coupling_tabulate_bcs): per nodal field the value
  // and load nodes with their conditions and the tangential links; the cells around the
  // nodes of natural and of coupled value conditions.
  vector2l nested[5];
  vectorl ilist[2];
  // The fits the equations use and those of the initial equations (buildeq_*_fits).
  vectorn plist[5];
  // The unit node values of the linear error estimates (measures), kept from call to call.
  vector2d unit_values;
};

// Frees the vectors, the layout and the matrices; the record stays for the next parse.
void sysdat_clear(sysdat& s);
int sysdat_register_part();
