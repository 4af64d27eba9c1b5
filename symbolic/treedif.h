// treedif: symbolic differentiation of expression trees by a coordinate or by an unknown.
// Derivatives of fields, basis functions, fits and transfer values are not expanded but
// recorded in the node's derivative label for the evaluator.
#pragma once

#include <cstdint>

#include "problem/pdedat.h"
#include "symbolic/trees.h"

// Axis 1 X, 2 Y, 3 Z, 4 T; -k the unknown k, which yields the Jacobian form: variable k
// becomes its basis function, its time derivative the basis function over the time step.
// Consumes tree (callers that keep it pass a copy) and returns the simplified derivative.
// Parameters must be substituted first; an operator without a rule is the script error
// "Can't Differentiate Function" at its position.
trees* treedif_differ(pde* problem, trees* tree, int16_t axis, int16_t region);

// Replaces every deriv node by its operand differentiated by the label's axes; null gives
// null. Consumes tree.
trees* treedif_differ_tree(pde* problem, trees* tree, int16_t region);

// (df/dX, df/dY) as a new two-component vector, and d(v1)/dX + d(v2)/dY of a vector
// literal, both for the current problem and region 0; f and v are left intact.
trees* treedif_gradient2(const trees* f);
trees* treedif_div2v(const trees* v);

int treedif_register();
