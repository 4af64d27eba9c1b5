// eqanalysis: the symbolic passes run over one equation in one region, in the order the
// equation builder relies on, giving the source, residual, surface and Jacobian trees.
#pragma once

#include <cstdint>

#include "containers/vectorn.h"
#include "problem/pdedat.h"
#include "symbolic/trees.h"

// Every tree is owned by the record; eqanalysis_free gives them back.
struct eqanalysis_result {
  trees* source;                    // integral (tag 0) of minus the terms free of the unknowns
  trees* steady;                    // steady part of the unknown side
  trees* time;                      // time integrand, null when the equation has no time part
  trees_vector time_jacobians;      // element j: the part of d(time)/d(unknowns of j) that
                                    // multiplies their time derivative
  trees* galerkin;                  // volume integrand
  trees* surface;                   // surface integrand
  trees_vector galerkin_jacobians;  // element j: d(galerkin)/d(unknowns of variable j)
  trees_vector surface_jacobians;
  // Eigenvalue problems: element j, d(source)/d(unknowns of variable j); empty otherwise.
  trees_vector source_jacobians;
  vectorn fits;  // fits and global quantities the equation uses
  // With the problem's UPWIND switch on: copies of the second-order, first-order and body
  // terms of the steady part as they entered the Galerkin form (null for an empty part).
  trees* parts[3];
  uint8_t first_order;  // the equation has first-order terms
  uint8_t nonlinear;    // some Jacobian still depends on the unknowns
};

// Analyses equation (left minus right side, only read) of variable e in region r; a script
// equation with a term that cannot be placed is a script error at the term. Shared
// subexpressions are linked last, into the problem's list, when its CSE switch is on.
void eqanalysis_equation(pde* problem, const trees* equation, int16_t e, int16_t region,
                         eqanalysis_result& out);
void eqanalysis_free(eqanalysis_result& out);
// A tree after treemods_segregate_rhs (consumed) as its side on the unknowns and the rest:
// kkkrhs(L, R) gives both, a tree on the unknowns is all L, any other all R; a side the tree
// lacks comes back null.
void eqanalysis_split_rhs(trees* tree, trees*& unknown, trees*& rest);

int eqanalysis_register();
