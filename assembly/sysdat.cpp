// sysdat: the problem's global system and its part hooks.
#include "assembly/sysdat.h"

#include <cstring>

#include "linalg/bandmxd.h"
#include "linalg/sparsemx.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

// Registers the three hooks that make, empty and free a problem's system record, and releases what
// that record holds. The emptying and freeing hooks share sysdat_clear, which hands vectors to
// their containers' free calls and solver matrices to helpers that take the storage first and the
// record after.
static void free_mvecs(pdedat_mvecs& m) {
  for (vectord* v : {&m.source, &m.operator_, &m.timeterm, &m.operator_old, &m.timeterm_old, &m.rhs,
                     &m.rowscale, &m.colscale, &m.correction, &m.diagprecon, &m.colnorms})
    vectord_free(*v);
}

// A solver matrix of the problem (made zero-filled by vem_alloc): its storage, then the record.
static void free_sparse(sparsemx*& m) {
  // A matrix that was not built for this problem is null, so clearing needs no knowledge of the
  // solver chosen.
  if (m == nullptr) return;
  sparsemx_free(*m, true);
  vem_free(m);
}

static void free_band(bandmxd*& b) {
  if (b == nullptr) return;
  // The band's storage is reached through the record, so it has to go before the record does.
  bandmxd_free(*b);
  vem_free(b);
}

// The switches in opt are not touched here; only storage is released.
void sysdat_clear(sysdat& s) {
  VEM_TRACE("sysdat_clear_0");
  free_mvecs(s.mvec);
  vector2d_free(s.mnested, 1);
  for (vectorl& l : s.mlist) vectorl_free(l);
  for (sparsemx** m : {&s.sparse.link, &s.sparse.jacobian, &s.sparse.timemx, &s.sparse.mass,
                       &s.sparse.precon, &s.sparse.factors})
    free_sparse(*m);
  vector2l_free(s.mnest, 1);
  free_band(s.band);
  vector2d_free(s.gnest, 1);
  vectord_free(s.greal);
  for (vector2l& v : s.nested) vector2l_free(v, 1);
  for (vectorl& l : s.ilist) vectorl_free(l);
  for (vectorn& v : s.plist) vectorn_free(v);
  vector2d_free(s.unit_values, 1);
}

int sysdat_register_part() {
  VEM_TRACE("sysdat_register_part_0");
  pdedat_set_part(pdedat_part::assembly, {[](pde* p) {
                                            // A second call keeps the existing record and its
                                            // contents.
                                            if (p->sys != nullptr) return;
                                            pdedat_make_record(p->sys);
                                            // Until the first parse presets them, a new
                                            // problem's switches are 0.
                                            std::memset(static_cast<void*>(&p->sys->opt), 0,
                                                        sizeof p->sys->opt);
                                          },
                                          [](pde* p) {
                                            if (p->sys != nullptr) sysdat_clear(*p->sys);
                                          },
                                          [](pde* p) {
                                            // Clearing comes first: once the record is gone,
                                            // nothing leads to the vectors and matrices it owned.
                                            if (p->sys != nullptr) sysdat_clear(*p->sys);
                                            pdedat_free_record(p->sys);
                                          }});
  return 0;
}
