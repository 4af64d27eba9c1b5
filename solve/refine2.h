// refine2: refinement of two-dimensional triangle meshes. Here: the split of a straight
// triangle around an inner node and the smoothing of a fresh straight mesh.
#pragma once
#include <cstdint>

#include "mesh/meshes.h"

struct pde;

// Slots of meshes_cell::flags set by the refinement.
enum : int { refine2_split_mark = 2, refine2_merged_mark = 3 };
// Slot of meshes::flags: draw every split in the mesh view.
enum : int { refine2_show_refinement = 3 };

// Both halves (here: all three parts) of a split get this factor times the cell's error.
extern double refine2_error_factor;

// How the smoothing shows its progress and learns of a stop request; null members do
// nothing (and never stop).
struct refine2_view_hooks {
  void (*show_mesh)(pde* problem, meshes& mesh);
  void (*select_colour)(meshes& mesh, int colour);
  void (*wait_key)();
  void (*draw_line)(meshes& mesh, int colour, double x1, double y1, double x2, double y2);
};
void refine2_set_view_hooks(const refine2_view_hooks& hooks);

// Installs the mesh generator's services; returns 0.
int refine2_register();

// Splits the straight triangle into three around the node, which must lie inside it and be
// used by no cell: the cell keeps the part on its side 3, new cells take the parts on its
// sides 1 and 2.
void refine2_radial_split_tri3(meshes& mesh, int32_t cell, int32_t node);
// Swaps diagonals and relaxes a fresh straight triangle mesh, showing it as it goes.
void refine2_relax_hooks(pde* problem, meshes& mesh);
