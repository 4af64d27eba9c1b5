// symdat: the symbolic part of a problem (identifier table, tree pool, definitions,
// coordinate system and tree labels), and the tree form of parse errors.
// symdat_register hooks the part into the problem table: every new problem gets one, a
// clear empties it before the next parse and a free gives it back.
#pragma once

#include "base/strings.h"
#include "base/strlist.h"
#include "problem/pdedat.h"
#include "symbolic/symtab.h"
#include "symbolic/trees.h"

struct formulas;
struct metrics;

struct symdat {
  formulas* defs;
  metrics* coords;
  symtab ids;        // identifier table
  trees_pool nodes;  // every tree node made while the problem is current
  strlist labels;    // tree labels
};

// A new empty part; symdat_free clears and frees it.
symdat* symdat_new();
// Frees the definitions, the coordinate system, the labels, the identifier table, the
// names a failed parse met but never declared, and the nodes no record freed.
void symdat_clear(symdat& part);
// Clears the part, leaves the default pool current if its pool was, and frees it.
void symdat_free(symdat*& part);

// The parse error at the tree's position: a node without one takes that of its first
// child that has one, else of its second.
[[noreturn]] void pdedat_parse_err(pde* problem, trees* tree, const strings& message);
[[noreturn]] void pdedat_parse_err(pde* problem, trees* tree, const char* message);

int symdat_register();
