// eqns: equation records and initial values.
// Record and entry-array bytes are counted in vem_xmem; trees count themselves.
#include "symbolic/eqns.h"

#include "runtime/vem.h"
#include "runtime/vem_alloc.h"
#include "symbolic/deflist.h"

// Keeps a list of equation records numbered from 1, each owning its trees, and a separate vector
// of initial values. A record is appended first and then defined by its number; defining it again
// frees the trees it held. Lookups hand back trees the record still owns, and freeing the list
// passes through the single-record release.
static constexpr int64_t record_bytes = static_cast<int64_t>(sizeof(eqns_rec));

// Numbers start at 1, so the range check must come before the index: n = 0 would read data[-1].
static eqns_rec& record_of(const eqns& list, int32_t n) {
  if (n < 1 || n > list.count) vem_fatal_text("UNDEFINED EQUATION");
  return *list.data[n - 1];
}

int32_t eqns_new_equation(eqns& list) {
  VEM_TRACE("eqns_new_equation_0");
  return deflist_append(list, 8);
}

// The tree must not be the one already stored, since that is freed before the new pointer is kept.
void eqns_define_equation(eqns& list, int32_t n, trees* tree) {
  VEM_TRACE("eqns_define_equation_0");
  eqns_rec& e = record_of(list, n);
  e.tree = trees_free(e.tree);
  e.tree = tree;
  e.tree2 = trees_free(e.tree2);
}

void eqns_define_equation(eqns& list, int32_t n, trees* tree, trees* second) {
  VEM_TRACE("eqns_define_equation_1");
  eqns_rec& e = record_of(list, n);
  e.tree = trees_free(e.tree);
  e.tree = tree;
  e.tree2 = trees_free(e.tree2);
  e.tree2 = second;
}

trees* eqns_find_equation_tree(const eqns& list, int32_t n, int32_t k) {
  VEM_TRACE("eqns_find_equation_tree_0");
  const eqns_rec& e = record_of(list, n);
  if (k == 0) return e.tree;
  if (k < 1 || k > e.vectors.components.length) return nullptr;
  return e.vectors.components[k];
}

void eqns_define_initial(trees_vector& initials, int32_t n, trees* tree) {
  VEM_TRACE("eqns_define_initial_0");
  if (n < 1) vem_fatal_text("UNDEFINED VARIABLE");
  if (n > initials.length) {
    // With capacity 8 and n = 10 the capacity becomes 16 while the length becomes exactly 10.
    int32_t capacity = initials.capacity;
    while (capacity < n) capacity += 8;
    trees_resize(initials, n, capacity);
  }
  initials[n] = trees_free(initials[n]);
  initials[n] = tree;
}

void eqns_free(eqns_rec*& record) {
  VEM_TRACE("eqns_free_0");
  if (record == nullptr) return;
  eqns_rec& e = *record;
  for (strings& s : e.text) strings_free(s);
  e.tree = trees_free(e.tree);
  e.tree2 = trees_free(e.tree2);
  eqns_vectors& ev = e.vectors;
  for (trees_vector* t : {&ev.components, &ev.steady_trees, &ev.source_trees, &ev.galerkin_trees,
                          &ev.surface_trees, &ev.time_trees, &ev.upwind_trees, &ev.diffusion_trees,
                          &ev.velocity_trees, &ev.upwind_spare, &ev.further_trees})
    trees_free(*t, true);
  for (trees_vector2& v : e.nested) trees_free(v, true);
  vem_free(record);
  vem_xmem -= record_bytes;
}

void eqns_free(eqns& list) {
  VEM_TRACE("eqns_free_1");
  // The lambda picks the record overload of eqns_free, so each record's trees go with it.
  deflist_free(list, [](eqns_rec*& r) { eqns_free(r); });
}

int eqns_register() {
  VEM_TRACE("eqns");
  return 0;
}
