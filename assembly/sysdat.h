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

struct sysdat {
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
  vectorn nlist;
  // The fits the equations use and those of the initial equations (buildeq_*_fits).
  vectorn plist[5];
  // The unit node values of the linear error estimates (measures), kept from call to call.
  vector2d unit_values;
};

// Frees the vectors, the layout and the matrices; the record stays for the next parse.
void sysdat_clear(sysdat& s);
int sysdat_register_part();
