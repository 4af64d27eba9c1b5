// refine2: refinement and coarsening of two-dimensional triangle meshes by longest-side
// bisection and its undoing; the split of a straight triangle around an inner node and the
// smoothing of a fresh straight mesh.
#pragma once
#include <cstdint>

#include "containers/vectorvd.h"
#include "mesh/meshes.h"

struct pde;

// Slots of meshes_cell::flags set by the refinement.
enum : int { refine2_split_mark = 2, refine2_merged_mark = 3 };
// Slot of meshes::flags: draw every split in the mesh view.
enum : int { refine2_show_refinement = 3 };

// Both halves (all three parts of a radial split) get this factor times the cell's error.
constexpr double refine2_error_factor = 0.25;

// How the smoothing shows its progress and learns of a stop request; null members do
// nothing (and never stop).
struct refine2_view_hooks {
  void (*show_mesh)(pde* problem, meshes& mesh);
  void (*select_colour)(meshes& mesh, int colour);
  void (*wait_key)();
  void (*draw_line)(meshes& mesh, int colour, double x1, double y1, double x2, double y2);
};
void refine2_set_view_hooks(const refine2_view_hooks& hooks);
const refine2_view_hooks& refine2_get_view_hooks();

// Nothing to install: the mesh generator calls the split and the smoothing directly; returns 0.
int refine2_register();

// Splits the straight triangle into three around the node, which must lie inside it and be
// used by no cell: the cell keeps the part on its side 3, new cells take the parts on its
// sides 1 and 2.
void refine2_radial_split_tri3(meshes& mesh, int32_t cell, int32_t node);
// Swaps diagonals and relaxes a fresh straight triangle mesh, showing it as it goes.
void refine2_relax_hooks(pde* problem, meshes& mesh);

// Bisects the cell (tri3, tri6 or tri9 by basis, the mesh basis) through the middle of its
// longest side together with the neighbour across it, first bisecting a neighbour that
// prefers another side; "BAD ORDER" for another basis. New nodes take their values from the
// cell they lie in (values may be empty). log: record the split so that it can be undone;
// insert: put new boundary nodes in their edges' node lists.
void refine2_subdivide2(meshes& mesh, int32_t cell, uint8_t basis, vectorvd& values, uint8_t log,
                        uint8_t insert);
// Undoes the last recorded bisection of the cell's group when every cell of it lies at or
// below the threshold and none was changed since: 2 cells removed for an interior group, 1
// for one on the boundary, 0 when nothing is merged.
uint16_t refine2_mergecell2(meshes& mesh, int32_t cell, uint8_t basis, double merge_threshold);

// Twice the signed area of the triangle on the three nodes over 0.2886666666666667 times the
// sum of its squared sides: slightly above 1 for an equilateral one, negative clockwise.
double refine2_equalness(const meshes& mesh, int32_t k1, int32_t k2, int32_t k3);
// Merges the three six-node cells around an interior node that has exactly three into the
// first of its cell list, deleting the node and the side nodes of its spokes and summing
// the errors; split histories are left alone. 1 when merged, 0 when the node does not fit.
uint8_t refine2_merge63(meshes& mesh, int32_t node);
