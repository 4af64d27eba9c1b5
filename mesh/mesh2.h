// mesh2: topology of a two-dimensional triangle mesh: boundary ids of the sides, neighbour
// links, the rotational order of the cells around a node, diagonal swaps, and the
// relaxation of the corner positions.
// Side i of a triangle is opposite corner i; listed apex first it is (corner i; corner i+1,
// corner i+2), cyclically, with the corners counter-clockwise.
#pragma once
#include <cstdint>

#include "containers/vector2d.h"
#include "mesh/meshes.h"

// Slots of meshes::flags used here.
enum : int {
  mesh2_fixed_take_basis = 0,   // every fixed cell takes the mesh basis
  mesh2_curved_take_basis = 1,  // only cells next to curved boundary edges take it
  mesh2_show_swaps = 2          // draw swapped diagonals in the mesh view
};
// Slots of meshes_cell::flags used here.
enum : int {
  mesh2_boundary_side = 0,  // the cell has a side on a domain edge
  mesh2_changed = 1         // the cell was changed by a swap
};

int mesh2_register();

// Sets the cell's boundary ids from the domain edges its corners share.
void mesh2_fix_bdid2(meshes& mesh, int32_t cell);
// Links neighbours through the node-to-cell lists; with mark_interfaces a node whose cells
// lie in several regions gets the boundary kind 2.
void mesh2_resolve_nabors2(meshes& mesh, uint8_t mark_interfaces);
// Links the sides still without a neighbour to sides of later cells whose ends lie within
// 0.01 times the square root of the cell's area (separate copies of shared nodes): the
// first such side in cell and side order. The sides are indexed by position, so the time
// grows with the cell count, not its square.
void mesh2_resolve_table_nabors2(meshes& mesh);
// Puts the node's cell list in rotational order and returns the cell after the last one
// (0 or negative at the boundary). A broken fan is the fatal "BAD NODECELL ORDER" or
// "NODECELLS NOT CLOSED", after a dump to the debug file.
int32_t mesh2_order_nodecells(meshes& mesh, int32_t node);
// One pass of diagonal swaps over the cells; returns the number of swaps. values are the
// nodal fields carried along by the higher-order swaps (may be empty).
int32_t mesh2_best_leg(meshes& mesh, basisfun_code basis, vector2d& values);
// Draws a swapped diagonal in the mesh view while the show flag is set; null draws nothing.
using mesh2_draw_fn = void (*)(const meshes& mesh, double x1, double y1, double x2, double y2);
void mesh2_set_draw_hook(mesh2_draw_fn draw);
mesh2_draw_fn mesh2_get_draw_hook();

// Moves every interior corner node halfway toward the weighted mean of the ideal apexes of
// its triangles, at most 41 passes.
void mesh2_relax_mesh(meshes& mesh);
