// refine3: refinement and coarsening of tetrahedron meshes (4, 10 or 20 nodes) by bisection
// of the longest edge together with every cell around it, and the undoing of the last
// bisection of such a group.
#pragma once
#include <cstdint>

#include "containers/vectorvd.h"
#include "mesh/meshes.h"

struct pde;

int refine3_register();

// Bisects the cell's longest edge and, for conformity, every cell around it, first bisecting
// a cell around it that has a clearly longer edge of its own; "BAD ORDER" for a basis other
// than tet4, tet10 and tet20 (the mesh basis). New nodes are placed through the geometry of
// the cell they lie in and take their values from it (values may be empty). log: record the
// split so that it can be undone. With the curved switch of the mesh, new boundary nodes
// move onto the curved domain edges and faces of the problem; a null problem leaves them
// where the cell's geometry put them.
void refine3_subdivide3(pde* problem, meshes& mesh, int32_t cell, uint8_t basis, vectorvd& values,
                        uint8_t log);
// Undoes the last recorded bisection of the cell's group when every cell of it lies at or
// below the threshold and none was changed since; returns the number of cells kept (those
// that swallowed a partner), 0 when nothing is merged.
uint16_t refine3_mergecell3(meshes& mesh, int32_t cell, uint8_t basis, double merge_threshold);
