// treemods: common subtrees. Repeats of a subtree within one tree become references to
// its first occurrence, which becomes a numbered definition that evaluators compute once.
#pragma once

#include "containers/vectord.h"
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
