// symdat: the symbolic part of a problem (identifier table, tree pool, definitions,
// coordinate system and tree labels), and the tree form of parse errors.
// symdat_register hooks the part into the problem table: every new problem gets one, a
// clear empties it before the next parse and a free gives it back.
#pragma once

#include "base/strings.h"
#include "base/strlist.h"
#include "containers/vector2d.h"
#include "containers/vectorb.h"
#include "containers/vectord.h"
#include "problem/pdedat.h"
#include "symbolic/symtab.h"
#include "symbolic/trees.h"
#include "symbolic/xferdat.h"

struct formulas;
struct metrics;

// The SELECT switches the symbolic layer reads, at the values every parse starts from.
struct symdat_options {
  uint8_t cse = 1;         // shared subexpressions of the equations are saved once
  uint8_t upwind = 1;      // streamline upwinding of the flux terms
  uint8_t firstparts = 0;  // the first-order terms are integrated by parts too
  double upfactor = 1.0;   // the scale of the upwind diffusion
};

struct symdat {
  formulas* defs;
  metrics* coords;
  symtab ids;        // identifier table
  trees_pool nodes;  // every tree node made while the problem is current
  strlist labels;    // tree labels
  xferdat xfer;      // transfer data
  // Shared subtrees of one analysis of the equations: entry k is the serial of the node
  // that subexpression k stands for. Emptied at the start of every analysis.
  vectord shared;
  // What evaluation at points reads and writes besides the problem record: the values of
  // saved subexpressions by number (vectors of three components), the function-argument
  // frames with the argument count of each call, and the basis code of each variable and
  // of each fit (0: the cell's own code). The current eigenmode is the problem's.
  vectord saved;
  vector2d savedvec;
  double frames[10][3];
  uint8_t frame_args[10];
  vectorb varbasis;
  vectorb fitbasis;
  symdat_options opt;  // a new part's are 0 until the first parse presets them
};

// A new empty part; symdat_free clears and frees it.
symdat* symdat_new();
// Frees the definitions, the coordinate system, the labels, the identifier table, the
// names a failed parse met but never declared, the transfer data, the shared-subtree list,
// the evaluation tables and the nodes no record freed.
void symdat_clear(symdat& part);
// Clears the part, leaves the default pool current if its pool was, and frees it.
void symdat_free(symdat*& part);

// The parse error at the tree's position: a node without one takes that of its first
// child that has one, else of its second.
[[noreturn]] void pdedat_parse_err(pde* problem, trees* tree, const strings& message);
[[noreturn]] void pdedat_parse_err(pde* problem, trees* tree, const char* message);

int symdat_register();
