// bigmatx: the unknown maps of the global system, one row-number list per variable, and the
// moves of sparse element blocks of one variable pair into the global sparse matrix.
#pragma once

#include <cstdint>

#include "containers/vector2l.h"
#include "containers/vectorl.h"
#include "linalg/sparsemx.h"

// map(k)(node) is the global row of variable k at node.
using bigmatx = vector2l;

// As many inner vectors as lengths has entries, inner vector j of lengths(j) entries.
void bigmatx_resize(bigmatx& map, const vectorl& lengths);
// Lays out big from the node pattern (row i: the neighbour positions of position i,
// ascending): position i gives rows (i-1) nvar + 1 .. i nvar, variable after variable, each
// with the columns (c-1) nvar + 1 .. c nvar of every pattern column c and value 0, and
// room for extra further entries beyond them. renumber(i) is the node at position i (empty:
// the identity). map is sized to nvar lists over the pattern's nodes; big grows to the rows.
void bigmatx_replicate(bigmatx& map, sparsemx& big, const sparsemx& pattern,
                       const vectorl& renumber, int32_t nvar, int32_t extra);
// Every entry (i, j) of block goes to (map(row_block)(i), map(col_block)(j)) of big, stored
// or added. The entry exists by construction: an absent one is a fatal trap naming it.
void bigmatx_copyto(const bigmatx& map, sparsemx& big, int32_t row_block, int32_t col_block,
                    const sparsemx& block);
void bigmatx_addto(const bigmatx& map, sparsemx& big, int32_t row_block, int32_t col_block,
                   const sparsemx& block);
int bigmatx_register();
