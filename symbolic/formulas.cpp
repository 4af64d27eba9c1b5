// formulas: the formula record's allocation and its release in field order.
// The record's own bytes are counted in vem_xmem.
#include "symbolic/formulas.h"

#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

// Creates and releases the record holding a problem's definitions, keeping its own size in
// vem_xmem. One release empties the contents in place; the other also gives back the record.
formulas* formulas_new() {
  VEM_TRACE("formulas_new_0");
  formulas* f = nullptr;
  vem_alloc(f, 1);
  vem_xmem += static_cast<int64_t>(sizeof(formulas));
  return f;
}

void formulas_free(formulas& record) {
  VEM_TRACE("formulas_free_0");
  params_free(record.parameters);
  eqns_free(record.equations);
  eqns_free(record.equations2);
  trees_free(record.initials, true);
  trees_free(record.initial_regions, true);
  bcs_free(record.conditions);
  constrn_free(record.constraints);
  fits_free(record.fitlist);
  arys_free(record.arrays);
  forloops_free(record.loops);
  trees_free(record.spacings, true);
}

void formulas_free(formulas*& record) {
  VEM_TRACE("formulas_free_1");
  if (record == nullptr) return;
  // The contents must go first, as they are reached through the record; the null test above keeps
  // the byte count unchanged when nothing was held.
  formulas_free(*record);
  vem_free(record);
  vem_xmem -= static_cast<int64_t>(sizeof(formulas));
}

int formulas_register() {
  VEM_TRACE("formulas");
  return 0;
}
