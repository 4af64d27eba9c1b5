// constrn: the constraint list of a problem (integral constraints of the script).
// The script front end records the trees; the equation builder fills the vectors.
#pragma once

#include <cstdint>

#include "base/strings.h"
#include "symbolic/trees.h"

// Everything here is owned by the record; flag, texts and vectors are the builder's.
struct constrn_rec {
  int32_t flag;
  strings text[2];
  trees* tree;
  trees_vector vectors[3];
  trees_vector2 nested;
  // Per region, entry (v - 1) nvars + w: the second derivative of the constraint by the
  // unknowns of fields v and w as a matrix form (null for 0), for the multiplier's term.
  trees_vector2 second;
};

// Constraints 1 .. count; constraint n is at(n).
struct constrn {
  int32_t count;
  int32_t capacity;
  constrn_rec** data;
  constrn_rec& at(int32_t n) { return *data[n - 1]; }
  const constrn_rec& at(int32_t n) const { return *data[n - 1]; }
};

int32_t constrn_new_constraint(constrn& list);
// Takes the tree; the earlier one is freed.
void constrn_define_constraint(constrn& list, int32_t n, trees* tree);
void constrn_free(constrn_rec*& record);
void constrn_free(constrn& list);
int constrn_register();
