// treemods: common subtrees. Repeats of a subtree within one tree become references to
// its first occurrence, which becomes a numbered definition that evaluators compute once.
#pragma once

#include "containers/vectord.h"
#include "containers/vectorn.h"
#include "problem/pdedat.h"
#include "symbolic/trees.h"

// The first subtree of tree equal to pattern (trees_compare) in post-order, or pattern
// itself when the search reaches it first; null when none. The branches of an IF and the
// argument of an evaluation at another point are not searched.
trees* match_trees(trees* tree, const trees* pattern);

// Turns every node of the subtree at node that repeats an earlier subtree of root into a
// subref to it, sharing the largest repeats. The branches of an IF and the argument of an
// evaluation at another point are each a root of their own. Null does nothing; the root
// node itself is never replaced.
void treemods_find_common(trees* root, trees* node);
// The same by a plain scan of the whole root for every node (match_trees): the reference
// the hashed search above must agree with, node for node.
void treemods_find_common_scan(trees* root, trees* node);

// Numbers every subref of the tree by the position of its shared node in list (entries
// are node serials, appended when new) and turns each shared node into the subdef of its
// number on its first reference. Running it again changes nothing. A subref without a
// shared node is the fatal "INVALID SUBREF".
void treemods_link_common(trees* tree, vectord& list);

// Both passes over the tree with the problem's list, when the problem's CSE switch is on.
void treemods_common(pde* problem, trees* tree);

int treemods_register();

// ---- Segregation of equations -------------------------------------------------------------
// The splits gather the additive terms of a tree under a marker node by their class bytes,
// which must be current: kkkrhs(terms on the unknowns, sources) by rhs_class, kkktime(time
// terms, the rest) by time_class, kkkord(second, first, zeroth order) by order_class. Each
// consumes the tree and returns the rebuilt one; an empty marker slot stands for zero until
// the simplifier fills it. Shared subexpressions (subdef, subref) are kept whole as terms.
trees* treemods_segregate_rhs(trees* tree);
trees* treemods_segregate_time(trees* tree);
// A term of the third order cannot be placed in a slot: a script error at the term.
trees* treemods_segregate_order(trees* tree);
trees* segregate_rhs_addop(trees* node);
trees* segregate_time_addop(trees* node);
trees* segregate_order_addop(trees* node);
// kkkord(S2, S1, S0) back into (S2 + S1) + S0; returns the new top.
trees* mutate_kkkord(trees* node);
// A node of one to three operands (a vector constructor, a flux accumulator) becomes the
// sum of its operands, nested from the left; returns the new top.
trees* treemods_component_sum(trees* node);
// Distributes the terms of a sum among the slots of a kkkxyz node by the first coordinate
// of the derivative each term carries (preferring one of variable v), subtracting terms
// under an odd number of minus signs (negate set on entry flips them all). Consumes term;
// a term with no derivative of a space coordinate in its factors is freed, unplaced.
void treemods_segregate_coord(trees* term, trees* xyz, int16_t v, uint8_t negate);
// The derivative node find_dif chooses in a product or quotient term, searching both
// factors; null when none is found. The term is not changed.
trees* find_dif(trees* term, int16_t v);

// ---- Vector operators ---------------------------------------------------------------------
// Replaces div, grad, curl and del2 by derivatives of components with the scale factors of
// the problem's coordinate system, inside out. Consumes tree and returns the replacement.
trees* treemods_expand_vecops(pde* problem, trees* tree, int16_t region);
trees* expand_vdiv(pde* problem, trees* node);
trees* expand_grad(pde* problem, trees* node);
trees* expand_vcurl(pde* problem, trees* node);
trees* expand_scurl(pde* problem, trees* node);
[[noreturn]] void trapop_expand(pde* problem, const trees* node);
// The sum over the problem's axes k of operator_k(A_k + B_k) for two kkkxyz nodes, each
// operator node labelled with its axis; A and B are only read.
trees* treemods_combine_xyz(pde* problem, const trees* a, const trees* b, trees_op op);

// ---- Galerkin form ------------------------------------------------------------------------
// Rebuilds the tree so that derivatives stand as outer factors of its terms. Consumes tree.
trees* treemods_pullup(trees* tree, int16_t region);
// Places the terms of tree (consumed) into the volume accumulator g (an integral node, its
// slot 1) and the flux accumulator b (a kkkxyz node), so that the tree equals
// g's body + the sum over i of d(b_i)/dx_i. Terms of the second order, and of the first
// when parts_flag is set, are integrated by parts.
void treemods_galerkinize(trees* tree, trees* g, trees* b, int16_t region, uint8_t parts_flag);
void galerkint(trees* term, trees* g, trees* b, uint8_t negate, uint8_t parts_flag);
void by_parts(trees* term, trees* g, trees* b, uint8_t negate);
void add_to_tbody(trees* b, trees* term, trees_op op, int axis);
void add_to_tgal(trees* g, trees* term, trees_op op, int axis);

// ---- Parameter substitution and small tree edits ------------------------------------------
// Replaces parameters by copies of their definitions in the region (0 the global ones),
// staged parameters by the definition of the current stage and calls of function
// parameters by their bodies with the arguments put in, all the way down. Consumes tree and
// returns the expansion. A parameter met again inside its own expansion is "Recursive
// Definition", calls nested deeper than treemods_max_calls "Recursive Evaluation", a stage
// past the stages of a staged parameter a script error; all at the node.
constexpr int treemods_max_calls = 10;
trees* treemods_copy_params(pde* problem, trees* tree, uint16_t region);
// Adds to list (once each) the number of every fit, saved function, integral, extremum and
// evaluation the tree uses, following parameter definitions in the region.
void treemods_find_fits(pde* problem, vectorn& list, const trees* tree, int16_t region);
// Multiplies the integrand of every volume integral by the volume factor of the coordinate
// system; returns 1 when some integrand depends on the unknowns.
uint8_t treemods_convert_constraint(pde* problem, trees* tree);
// Cuts a sum of terms down to the coefficients of variable v with derivative label (l1, l2)
// or of the time derivative of the basis function (turning dt(u) into vardot leaves);
// returns whether the leaf was found.
uint8_t treemods_erase_var(trees* tree, uint16_t v, uint8_t l1, uint8_t l2);
uint8_t treemods_erase_dot(trees* tree);
// The eigenvalue becomes 1; the basis function 1, its derivatives 0.
void treemods_erase_lambda(trees* tree);
void treemods_patch_basis(trees* tree);
// Adds factor times the plane a x + b y + c z + d of tree to coefficients (a, b, c, d).
void treemods_planarize(double coefficients[4], trees* tree, double factor);
// The same without the error: the first node that is not planar, or null when the whole tree
// is (the coefficients then hold its plane).
trees* treemods_planar_fault(double coefficients[4], trees* tree, double factor);
// "Planar Surface Required" at the tree's position for the current problem.
[[noreturn]] void badex(trees* tree);
uint8_t treemods_find_op(const trees* tree, uint8_t opcode);
// The widest vector literal in the tree, 0 for none.
uint16_t treemods_vector_dim(const trees* tree);
// Every node of opcode replaced by value, the rest simplified; consumes tree. The copying
// form leaves tree untouched.
trees* treemods_substitute(trees* tree, uint8_t opcode, double value);
trees* treemods_copy_substitute(const trees* tree, uint8_t opcode, double value);
// Every stage value leaf becomes the constant value, in place.
trees* treemods_stagify(trees* tree, double value);
