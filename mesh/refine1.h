// refine1: what refinement needs whatever the cell shape: the split history of a cell that
// lets a bisection be undone, the rotation of a node's cell list, and the split and merge
// of line meshes, which change nothing.
#pragma once
#include <cstdint>

#include "containers/vectorl.h"
#include "containers/vectorvd.h"
#include "mesh/meshes.h"

int refine1_register();

// Appends the entry high * 16 + low to the cell's split history; both fields are below 16.
void refine1_log_split(meshes& mesh, int32_t cell, uint8_t high, uint8_t low);
// The last entry's fields; the history must not be empty.
inline uint8_t refine1_high(const meshes_cell& c) {
  return static_cast<uint8_t>(c.split(c.split.length) >> 4);
}
inline uint8_t refine1_low(const meshes_cell& c) {
  return static_cast<uint8_t>(c.split(c.split.length) & 15);
}
// Forgets the last entry (the capacity stays).
inline void refine1_unlog_split(meshes_cell& c) { --c.split.length; }
// Moves entries 2 .. n one place to the front and the first to the end; lists of fewer
// than two entries stay as they are.
void refine1_rotate(vectorl& list);
// Line meshes are never refined or coarsened: these leave the mesh as it is.
void refine1_subdivide1(meshes& mesh, int32_t cell, uint8_t basis, vectorvd& values, uint8_t log);
uint16_t refine1_mergecell1(meshes& mesh, int32_t cell, uint8_t basis, double merge_threshold);
// After cells changed their node lists: every node that the cells held before (old_nodes,
// entries <= 0 skipped) or hold now lists exactly those of the cells that use it now. The
// first `count` nodes of each cell are read; dead cells are forgotten.
void refine1_relink(meshes& mesh, int count, const int32_t* cells, int ncells,
                    const int32_t* old_nodes, int nold);
