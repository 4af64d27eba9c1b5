// constrn: constraint records.
// Record and entry-array bytes are counted in vem_xmem; trees count themselves.
#include "symbolic/constrn.h"

#include "runtime/vem.h"
#include "runtime/vem_alloc.h"
#include "symbolic/deflist.h"

// Keeps the numbered constraints of a problem. A constraint is created zero-filled, which gives
// its number, and then receives its tree, which the record owns from then on. Freeing the list
// releases each record's contents, the record and last the array.
static constexpr int64_t record_bytes = static_cast<int64_t>(sizeof(constrn_rec));

int32_t constrn_new_constraint(constrn& list) {
  VEM_TRACE("constrn_new_constraint_0");
  return deflist_append(list, 4);
}

void constrn_define_constraint(constrn& list, int32_t n, trees* tree) {
  VEM_TRACE("constrn_define_constraint_0");
  if (n < 1 || n > list.count) vem_fatal_text("UNDEFINED CONSTRAINT");
  constrn_rec& c = list.at(n);
  // The old tree goes first, so the tree passed in must not be the one already held.
  c.tree = trees_free(c.tree);
  c.tree = tree;
}

void constrn_free(constrn_rec*& record) {
  VEM_TRACE("constrn_free_0");
  if (record == nullptr) return;
  constrn_rec& c = *record;
  for (strings& s : c.text) strings_free(s);
  c.tree = trees_free(c.tree);
  for (trees_vector& v : c.vectors) trees_free(v, true);
  trees_free(c.nested, true);
  trees_free(c.second, true);
  vem_free(record);
  // Balances the bytes that deflist_append added for the record.
  vem_xmem -= record_bytes;
}

void constrn_free(constrn& list) {
  VEM_TRACE("constrn_free_1");
  deflist_free(list, [](constrn_rec*& r) { constrn_free(r); });
}

int constrn_register() {
  VEM_TRACE("constrn");
  return 0;
}
