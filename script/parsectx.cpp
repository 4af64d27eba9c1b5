// parsectx: the start of a parse's context.
#include "script/parsectx.h"

#include "problem/pdedat.h"
#include "symbolic/symdat.h"
#include "symbolic/trees.h"

// Replaces the section states with fresh ones; the engine, the reader and the macro processor
// pointer stay untouched.
void parsectx_start(parsectx& pc) {
  pc.expr = rdexpr_state{};
  pc.plots = rdplot_state{};
  pc.bound = rdomain_state{};
  if (pdedat_live(pdedat_current) && pdedat_current->sym != nullptr)
    trees_pool_use(&pdedat_current->sym->nodes);
}
