// eqns: the equation list of a problem and the initial values of its variables.
// The script front end records the trees; the equation builder fills the vectors.
#pragma once

#include <cstdint>

#include "base/strings.h"
#include "symbolic/trees.h"

// The eleven tree vectors of an equation, in the order they are freed. components holds
// the component trees that eqns_find_equation_tree returns; the equation builder fills the
// others, one tree per region.
struct eqns_vectors {
  trees_vector components;
  trees_vector steady_trees;     // steady part of the unknown-dependent side
  trees_vector source_trees;     // SOURCE
  trees_vector galerkin_trees;   // GALERKIN INTEGRAL
  trees_vector surface_trees;    // SURFACE GALERKIN
  trees_vector time_trees;       // TIME GALERKIN
  trees_vector upwind_trees;     // UPWIND GALERKIN
  trees_vector diffusion_trees;  // diffusion coefficients of the equation's own variable
  trees_vector velocity_trees;   // convection velocity of the equation's own variable
  trees_vector upwind_spare;     // the further upwind tree vector, left empty
  trees_vector further_trees;    // kept for the builder; nothing fills it yet
};

// Everything here is owned by the record.
struct eqns_rec {
  strings text[2];
  trees* tree;
  trees* tree2;
  eqns_vectors vectors;
  trees_vector2 nested[5];
};

// Equations 1 .. count; equation n is at(n).
struct eqns {
  int32_t count;
  int32_t capacity;
  eqns_rec** data;
  eqns_rec& at(int32_t n) { return *data[n - 1]; }
  const eqns_rec& at(int32_t n) const { return *data[n - 1]; }
};

int32_t eqns_new_equation(eqns& list);
// Takes the tree(s); the earlier tree is freed, and the second cleared (or replaced).
void eqns_define_equation(eqns& list, int32_t n, trees* tree);
void eqns_define_equation(eqns& list, int32_t n, trees* tree, trees* second);
// The equation's tree for k = 0, else component k (null beyond the components).
trees* eqns_find_equation_tree(const eqns& list, int32_t n, int32_t k);
// Variable n's initial value (taking the tree); the vector grows in steps of 8 to cover n.
void eqns_define_initial(trees_vector& initials, int32_t n, trees* tree);
void eqns_free(eqns_rec*& record);
void eqns_free(eqns& list);
int eqns_register();
