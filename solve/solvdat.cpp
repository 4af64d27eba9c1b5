// solvdat: the solve part of a problem and its part hooks.
#include "solve/solvdat.h"

#include <new>

#include "containers/matrixd.h"
#include "containers/vectord.h"

#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

void solvdat_clear(solvdat& s) {
  VEM_TRACE("solvdat_clear_0");
  vectorvd_free(s.refs, 0);  // the referred vectors go with their owners
  // The eigenvalue run's work, which its runs keep and only grow.
  solvdat_eigen& e = s.eigen;
  for (vectord* v : {&e.alfr, &e.alfi, &e.beta, &e.row, &e.reduced}) vectord_free(*v);
  for (matrixd* m : {&e.pa, &e.pb, &e.pz, &e.b_kept}) matrixd_free(*m);
}

int solvdat_register_part() {
  VEM_TRACE("solvdat_register_part_0");
  pdedat_set_part(pdedat_part::solve, {[](pde* p) {
                                         if (p->solv != nullptr) return;
                                         vem_alloc(p->solv, 1);
                                         ::new (static_cast<void*>(p->solv)) solvdat{};
                                         vem_xmem += static_cast<int64_t>(sizeof(solvdat));
                                       },
                                       [](pde* p) {
                                         if (p->solv != nullptr) solvdat_clear(*p->solv);
                                       },
                                       [](pde* p) {
                                         if (p->solv == nullptr) return;
                                         solvdat_clear(*p->solv);
                                         p->solv->~solvdat();
                                         vem_free(p->solv);
                                         vem_xmem -= static_cast<int64_t>(sizeof(solvdat));
                                       }});
  return 0;
}
