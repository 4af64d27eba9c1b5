// symdat: the symbolic part of a problem and the tree form of parse errors.
#include "symbolic/symdat.h"

#include <cstring>
#include <new>

#include "runtime/vem.h"
#include "runtime/vem_alloc.h"
#include "symbolic/formulas.h"
#include "symbolic/metrics.h"

// Makes, empties and destroys the symbolic part of a problem, and turns a tree into a position for
// parse errors. symdat_register puts three callbacks in the problem table: the first creates a
// part where there is none, the second empties an existing one, the third frees it. Emptying keeps
// the record itself, so the same part serves the next parse.
symdat* symdat_new() {
  VEM_TRACE("symdat_new_0");
  symdat* part = nullptr;
  vem_alloc(part, 1);
  ::new (static_cast<void*>(part)) symdat{};
  // Until the first parse presets them, a new problem's switches are 0.
  std::memset(static_cast<void*>(&part->opt), 0, sizeof part->opt);
  vem_xmem += static_cast<int64_t>(sizeof(symdat));
  return part;
}

void symdat_clear(symdat& part) {
  VEM_TRACE("symdat_clear_0");
  formulas_free(part.defs);
  metrics_free(part.coords);
  strings_free(part.labels, true);
  symtab_free(part.ids, true);
  // Fresh records sit in one list shared by the whole program, not in the part, so this empties it
  // for every problem.
  symtab_free_fresh();
  xferdat_free(part.xfer);
  vectord_free(part.shared);
  vectord_free(part.saved);
  vector2d_free(part.savedvec, 1);
  vectorb_free(part.varbasis);
  vectorb_free(part.fitbasis);
  // Nodes that no record freed (a pass abandoned by an error) go with the problem.
  trees_pool_release(&part.nodes);
}

void symdat_free(symdat*& part) {
  VEM_TRACE("symdat_free_0");
  if (part == nullptr) return;
  symdat_clear(*part);
  // The pool lies inside the part, so it must stop being current before the memory goes; otherwise
  // later nodes would be made in freed storage.
  if (trees_pool_current() == &part->nodes) trees_pool_use(nullptr);
  part->~symdat();
  vem_free(part);
  vem_xmem -= static_cast<int64_t>(sizeof(symdat));
}

void pdedat_parse_err(pde* problem, trees* tree, const char* message) {
  VEM_TRACE("pdedat_parse_err_1");
  // Stays all zero when there is no tree.
  textloc position{};
  if (tree != nullptr) {
    trees_find_loc(tree);
    position = tree->loc;
  }
  pdedat_parse_err(problem, position, message);
}

void pdedat_parse_err(pde* problem, trees* tree, const strings& message) {
  pdedat_parse_err(problem, tree, strings_text(message));
}

int symdat_register() {
  VEM_TRACE("symdat");
  pdedat_set_part(pdedat_part::symbolic, {[](pde* p) {
                                            if (p->sym == nullptr) p->sym = symdat_new();
                                          },
                                          [](pde* p) {
                                            if (p->sym != nullptr) symdat_clear(*p->sym);
                                          },
                                          [](pde* p) { symdat_free(p->sym); }});
  return 0;
}
