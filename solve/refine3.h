// refine3: refinement and coarsening of tetrahedron meshes (4, 10 or 20 nodes) by bisection
// of the longest edge together with every cell around it, and the undoing of the last
// bisection of such a group.
#pragma once
#include <cstdint>

#include "containers/vectorvd.h"
#include "mesh/meshes.h"

int refine3_register();

// Bisects the cell's longest edge and, for conformity, every cell around it, first bisecting
// a cell around it that has a clearly longer edge of its own; "BAD ORDER" for a basis other
// than tet4, tet10 and tet20 (the mesh basis). New nodes are placed through the geometry of
// the cell they lie in and take their values from it (values may be empty). log: record the
// split so that it can be undone.
void refine3_subdivide3(meshes& mesh, int32_t cell, uint8_t basis, vectorvd& values, uint8_t log);
// Undoes the last recorded bisection of the cell's group when every cell of it lies at or
// below the threshold and none was changed since; returns the number of cells kept (those
// that swallowed a partner), 0 when nothing is merged.
uint16_t refine3_mergecell3(meshes& mesh, int32_t cell, uint8_t basis, double merge_threshold);

// The moves of new boundary nodes onto curved domain edges and faces (the regrid loop
// installs the mesh's own); a null member leaves the node where the cell's geometry put it.
struct refine3_push_hooks {
  void (*to_edge)(const meshes& mesh, uint16_t edge, double point[3]);
  void (*to_face)(const meshes& mesh, uint16_t face, double point[3], double spacing);
};
void refine3_set_push_hooks(const refine3_push_hooks& hooks);
const refine3_push_hooks& refine3_get_push_hooks();
