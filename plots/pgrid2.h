// pgrid2: the plot meshes of 2D plots (contour, surface, vector and grid plots). It picks
// the finite element cells a plot domain takes, copies them per material into the plot
// domain's plot meshes with their boundary flags, moves nodes off the axis of cylindrical
// problems, marks the cells that carry vector arrows and writes the axis labels. The meshes
// are kept until the plot domain's valid flag is cleared.
#pragma once

#include <cstdint>

#include "containers/point3d.h"
#include "containers/pointd.h"
#include "containers/rectd.h"
#include "containers/vectorl.h"
#include "plots/plot.h"

struct pde;
struct meshes;

int pgrid2_register();

// The plot meshes of a three-dimensional problem (plane cuts and surfaces) come from the
// builder of pgrid3 unless another one is installed here (null restores it): it selects the
// cells and builds the meshes, and returns the number of finite element cells selected.
using pgrid2_build_3d = int32_t (*)(pde* problem, plot_domain& domain);
void pgrid2_set_3d_builder(pgrid2_build_3d builder);

// A domain that takes its box from the mesh gets the problem domain's bounds; the others
// keep theirs. Plot validation does this first; the plot driver before it frames a plot.
void pgrid2_box_from_mesh(const pde* problem, plot_domain& domain);
// 1 when the plot meshes exist (built now, or kept from before), 0 when nothing could be
// plotted.
uint8_t pgrid2_validate_plot_mesh(pde* problem, plot_domain& domain);
// The plot-plane coordinates of a point of space in the frame of a cutting plane, and a
// plot-plane point back on the plane.
void pgrid2_project(pointd& out, const plot_cut& frame, const point3d& p);
void pgrid2_unproject(point3d& out, const plot_domain& domain, const pointd& p);

// The part of the plot plane a plot shows, once its plot mesh is validated: the zoom
// rectangle with the zoom-to-part flag or a region, else the x-y extent of the plot
// domain's box (for a plane cut the box the validation made in the plot plane).
rectd pgrid2_part_rect(const plot& p, const plot_domain& domain);

// The cell sets (finite element cells per material) and node sets of a plot domain: sized
// to the materials of the problem's mesh and cleared; then a cell and its nodes added to the
// set of its material.
void pgrid2_clear_cell_sets(pde* problem, plot_domain& domain);
void pgrid2_add_cell(plot_domain& domain, const meshes& mesh, int32_t cell);

// The steps of a validation, for callers that rebuild part of it.
void pgrid2_map_plot_cells(pde* problem, plot_domain& domain);
int32_t pgrid2_build_plot_meshes(plot_domain& domain);

// ---- Shared with the 3D builder -------------------------------------------------------
// The cell sets (bits over finite element cells, per material) and node sets.
inline vector2t& pgrid2_cell_sets(plot_domain& d) { return d.marks[0]; }
inline vector2t& pgrid2_node_sets(plot_domain& d) { return d.marks[1]; }
// Sizes sets 1..n to bits cleared bits each; sets past n are emptied.
void pgrid2_size_sets(vector2t& sets, int32_t n, int32_t bits);
// The number of materials the plot meshes are made for: at least 1.
int32_t pgrid2_materials(const pde* problem, const meshes& mesh);
// Plot basis code (4, 5, 6: 3-, 6-, 9-node triangles) of a finite element basis; any other
// is the fatal "Illegal Basis".
uint8_t pgrid2_plot_basis(uint8_t fe_basis);
// How the plot mesh of one material is made: make sizes and fills it from the material's
// sets (cells and nodes are their counts), refined completes the nodes after k that
// refinement added. The build around them sizes the list, refines, linearizes and marks
// arrow cells, and returns the number of finite element cells selected.
struct pgrid2_builder {
  void* context;
  void (*make)(void* context, plot_domain& domain, tmesh& mesh, int32_t m, int32_t cells,
               int32_t nodes, uint8_t plot_basis, uint8_t fe_basis);
  void (*refined)(void* context, plot_domain& domain, tmesh& mesh, int32_t k);
};
int32_t pgrid2_build_meshes(plot_domain& domain, const pgrid2_builder& builder);
// Marks the plot cells and nodes under the arrows of a vector plot.
void pgrid2_vector_plot_mesh(plot_domain& domain);
