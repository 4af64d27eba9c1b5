// solvdat: the solve part of a problem and its part hooks.
#include "solve/solvdat.h"

#include "assembly/coupling.h"
#include "containers/matrixd.h"
#include "containers/vector2d.h"
#include "containers/vectorb.h"
#include "containers/vectord.h"
#include "containers/vectorl.h"
#include "linalg/sparsechol.h"
#include "linalg/sparsemx.h"
#include "runtime/vem.h"

void solvdat_clear(solvdat& s) {
  VEM_TRACE("solvdat_clear_0");
  vectorvd_free(s.refs, 0);  // the referred vectors go with their owners
  // The eigenvalue run's work, which its runs keep and only grow.
  solvdat_eigen& e = s.eigen;
  for (vectord* v : {&e.alfr, &e.alfi, &e.beta, &e.row, &e.reduced}) vectord_free(*v);
  for (matrixd* m : {&e.pa, &e.pb, &e.pz, &e.b_kept}) matrixd_free(*m);
  // What a run leaves when it is not ended by its driver (a solve called on its own).
  sparsemx_free(e.mass, true);
  sparsechol_free(e.factor);
  for (vectord* v : {&e.block, &e.scattered}) vectord_free(*v);
  solvdat_time& t = s.time;
  sparsemx_free(t.tmat, true);
  vector2d_free(t.accdot, 1);
  vectord_free(t.corrector);
  for (vectorb* mark : {&t.moves, &t.image}) vectorb_free(*mark);
  coupling_kept_free(t.kept);
  solvdat_bordered& b = s.bordered;
  sparsemx_free(b.block, true);
  for (vectord* v : {&b.columns, &b.schur, &b.kept_norms}) vectord_free(*v);
  vectorl_free(b.pivots);
  s.steady = {};
  s.time = {};
  s.eigen = {};
  s.bordered = {};
}

int solvdat_register_part() {
  VEM_TRACE("solvdat_register_part_0");
  pdedat_set_part(pdedat_part::solve, {[](pde* p) { pdedat_make_record(p->solv); },
                                       [](pde* p) {
                                         if (p->solv != nullptr) solvdat_clear(*p->solv);
                                       },
                                       [](pde* p) {
                                         if (p->solv != nullptr) solvdat_clear(*p->solv);
                                         pdedat_free_record(p->solv);
                                       }});
  return 0;
}
