// treeclas: the four class bytes of tree nodes. Each pass classifies a node's children
// and merges their classes: dependence (constant, coordinates, unknowns, eigenvalue), time
// terms, the order of the derivatives of the unknowns, and the value kind. The passes
// write class bytes only and never change the shape of a tree; a null tree is left alone.
// Errors are script errors of the problem at the offending node.
#pragma once

#include <cstdint>

#include "problem/pdedat.h"
#include "symbolic/trees.h"

// rhs_class of every node. Parameters and fits are classified through their definition
// for the region, which is classified on first use and keeps its class.
void treeclas_classify_rhs(pde* problem, trees* tree, int16_t region);
// time_class of the nodes a time term can reach.
void treeclas_classify_time(pde* problem, trees* tree, int16_t region);
// order_class; reads rhs_class, so the rhs pass must have run on the tree.
void treeclas_classify_order(pde* problem, trees* tree, int16_t region);
// value_tag; basis_tag is the tag of febasis leaves.
void treeclas_classify_value(pde* problem, trees* tree, int16_t region, uint8_t basis_tag);

// The node's class from the classes its children already carry.
void classmerge_rhs(trees* node);
void classmerge_time(trees* node);
void classmerge_order(trees* node);

// The rhs class of a table argument: 0 constant, 1 to 4 the coordinates, 5 to 100 the
// variables, above 100 parameter id - 100 as its definition for the region stands (it is
// not classified here).
trees_rhsclass tableclass(pde* problem, int32_t id, int16_t region);

// What a readied tree depends on beyond the nodal values of the unknowns and the
// coordinates, parameters followed into their definitions for the region: the bits of
// treeclas_on_time (the time, the time step, a table along the time, a fit or global value
// whose definition depends on them) and treeclas_on_solution (a fit, integral, extremum,
// point or saved value, or a Jacobian diagonal, whose definition depends on the unknowns:
// values that are formed anew from the solution and that no Jacobian differentiates). A
// definition nested deeper than 64 levels counts as both.
enum : uint8_t { treeclas_on_time = 1, treeclas_on_solution = 2 };
uint8_t treeclas_dependence(pde* problem, const trees* tree, int16_t region);
// Whether the tree is linear and homogeneous in the unknowns by its form: a sum of terms
// each of which is an unknown (or its derivative) times factors free of the unknowns,
// through integrals, negation, division by factors free of them and shared subtrees. A
// constant 0 is. Any other form (a function of the unknowns, a constant term) is not.
bool treeclas_homogeneous(pde* problem, const trees* tree, int16_t region);
// Whether the tree reads an unknown: a variable, its time derivative or a mode, or a
// definition, table or derived value that does.
bool treeclas_mentions_unknowns(pde* problem, const trees* tree, int16_t region);
// Whether the tree reads LAMBDA, the eigenvalue of the current mode, directly or through a
// definition or derived value; a table counts as reading it.
bool treeclas_mentions_eigenvalue(pde* problem, const trees* tree, int16_t region);

// "ILLEGAL OPERATOR: " and the operator's name, at the node.
[[noreturn]] void treeclas_trapop(pde* problem, const trees* node);
// "TYPE CONFLICT" at the node, after the tree is written to the debug file. The value
// pass reports a non-scalar operand through treeval's trapscalar.
[[noreturn]] void traptag(pde* problem, const trees* node);

int treeclas_register();
