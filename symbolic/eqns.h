// eqns: the equation list of a problem and the initial values of its variables.
// The script front end records the trees; the equation builder fills the vectors.
#pragma once

#include <cstdint>

#include "base/strings.h"
#include "symbolic/trees.h"

// Everything here is owned by the record. vectors[0] holds the component trees that
// eqns_find_equation_tree returns; what the rest hold is the equation builder's.
struct eqnrec {
  strings text[2];
  trees* tree;
  trees* tree2;
  treevector vectors[11];
  treevector2 nested[5];
};

// Equations 1 .. count; equation n is at(n).
struct eqns {
  int32_t count;
  int32_t capacity;
  eqnrec** data;
  eqnrec& at(int32_t n) { return *data[n - 1]; }
  const eqnrec& at(int32_t n) const { return *data[n - 1]; }
};

int32_t eqns_new_equation(eqns& list);
// Takes the tree(s); the earlier tree is freed, and the second cleared (or replaced).
void eqns_define_equation(eqns& list, int32_t n, trees* tree);
void eqns_define_equation(eqns& list, int32_t n, trees* tree, trees* second);
// The equation's tree for k = 0, else component k (null beyond the components).
trees* eqns_find_equation_tree(const eqns& list, int32_t n, int32_t k);
// Variable n's initial value (taking the tree); the vector grows in steps of 8 to cover n.
void eqns_define_initial(treevector& initials, int32_t n, trees* tree);
void eqns_free(eqnrec*& record);
void eqns_free(eqns& list);
int eqns_register();
