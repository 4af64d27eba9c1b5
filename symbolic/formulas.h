// formulas: the formula record of a problem, every definition its script makes.
// The problem record holds one; clearing the problem frees it as a whole.
#pragma once

#include "symbolic/arys.h"
#include "symbolic/bcs.h"
#include "symbolic/constrn.h"
#include "symbolic/eqns.h"
#include "symbolic/fits.h"
#include "symbolic/forloops.h"
#include "symbolic/params.h"
#include "symbolic/trees.h"

// All zero is empty. initials(n) is the initial value of variable n.
struct formulas {
  params parameters;  // with the problem's tables
  eqns equations;
  eqns equations2;
  trees_vector initials;
  // Element v, then r: variable v's initial value readied for region r (the analysis's).
  trees_vector2 initial_regions;
  bcs conditions;
  constrn constraints;
  fits fitlist;
  arys arrays;
  forloops loops;
  trees_vector spacings;  // mesh spacing and density expressions, owned
};

// A new empty record, for the problem record to hold.
formulas* formulas_new();
// Frees the contents in the order of the fields and leaves the record empty. Its trees must
// still be live: free it before the node pool that holds them is released.
void formulas_free(formulas& record);
// The contents, then the record itself; null is accepted.
void formulas_free(formulas*& record);
int formulas_register();
