// Small node helpers shared by the rewriting passes of treemods.
#pragma once

#include "symbolic/trees.h"

inline bool is(const trees* t, trees_op op) { return t != nullptr && t->opcode == op; }

// A new negation over t (which may be an empty slot), with t's classes and position.
inline trees* negated(trees* t) { return trees_insert(t, trees_op::negateop); }

// slot becomes op(slot, term); an empty slot stands for zero. The new node takes the
// classes and position of the old slot, or the position of the term when it was empty.
inline void accumulate(trees*& slot, trees_op op, trees* term) {
  trees* sum = trees_insert(slot, op);
  if (slot == nullptr) sum->loc = term->loc;
  sum->slot[2] = term;
  slot = sum;
}

// A derivative node over f along one axis, with f's classes and position.
inline trees* derivative(trees* f, int axis) {
  trees* d = trees_insert(f, trees_op::deriv);
  d->dlabel[0] = static_cast<uint8_t>(axis);
  return d;
}
