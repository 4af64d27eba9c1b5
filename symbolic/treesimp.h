// treesimp: algebraic simplification of expression trees, bottom-up to a fixed point.
// Constants are folded by the operator rules the evaluators use, so folding never changes
// a value; every other rewrite holds up to rounding and the evaluators' conventions.
#pragma once

#include <cstdint>

#include "problem/pdedat.h"
#include "symbolic/trees.h"

// Consumes tree and returns its simplified replacement (null for null). Sets *changed to 1
// when any rule fired anywhere below and never clears it; changed must be valid. Errors
// (a division by a constant zero, a component past a vector literal, an operator with no
// constant value) are script errors of the current problem at the node.
trees* treesimp_simplify(trees* tree, int16_t region, uint8_t* changed);

// Consumes tree and returns it with vector structure pulled outward: parameters whose
// definition in the region is a vector literal are replaced by a copy of it, and sums,
// products and quotients are distributed over vector literals.
trees* treesimp_vectorize(pde* problem, trees* tree, int16_t region);

// Rewrites one dot or cross product over vector literals into its components; any other
// node comes back unchanged. Sets *changed when it rewrote.
trees* treesimp_v_products(trees* node, uint8_t* changed);

// Passes the fixed-point loop makes over one node before it gives up with the fatal
// "SIMPLIFICATION DOES NOT SETTLE"; no rule set needs nearly as many.
constexpr int treesimp_max_passes = 10000;

int treesimp_register();
