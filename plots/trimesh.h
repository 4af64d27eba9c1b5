// trimesh: plot meshes. A tmesh holds the triangles (or line cells) a plot is drawn on: node
// points, per-cell node lists, a source reference and a flag word per cell, and a point
// finder. Contour, surface, vector and grid plots, their integrals and their printed values
// all read these meshes; the plot-mesh builders fill them.
#pragma once

#include <cstdint>
#include <cstdio>

#include "containers/point3d.h"
#include "containers/pointd.h"
#include "containers/rectd.h"
#include "containers/vector2t.h"
#include "containers/vectorb.h"
#include "containers/vectord.h"
#include "containers/vectorl.h"
#include "containers/vectorn.h"
#include "fem/elements.h"
#include "graphics/gfx1d.h"
#include "plots/plot.h"

// Cell flag word. Side i of a triangle lies opposite vertex i (side 1 runs 2->3, side 2
// 3->1, side 3 1->2).
enum : uint16_t {
  trimesh_boundary = 0x1,   // shifted by side - 1: the side carries a boundary id
  trimesh_curved = 0x8,     // the side nodes follow a curve: geometry in the cell's basis
  trimesh_interior = 0x10,  // shifted by side - 1: a boundary line inside one region
};
// The 3-bit side code of side i (the source cell's side it lies on, 0 for none).
inline uint16_t trimesh_side_code(uint16_t flags, int side) {
  return static_cast<uint16_t>((flags >> (3 * side + 4)) & 7);
}

// The point finder of a mesh: bucket columns and rows over its box, each a bit set of the
// cells (cell finder, built) or nodes (node finder, node_mode) that touch it.
struct tfinder {
  uint8_t built;
  uint8_t node_mode;
  uint16_t columns, rows;
  double fraction;  // bucket size as a fraction of the box; 0 means 0.05
  double dx, dy;
  rectd box;
  vector2t column_sets, row_sets;
};

struct tmesh {
  uint8_t basis;         // code of every cell: 1-3 lines, 4-6 triangles of 3, 6, 9 nodes
  uint8_t source_basis;  // code of the finite element mesh it was taken from
  uint16_t nodes_per_cell;
  pointd_list points;     // node n is points(n)
  point3d_list points3d;  // empty, or as many as points
  vectorl refs;           // per cell: its source cell
  vectorl cell_nodes;     // cell c: entries (c - 1) * nodes_per_cell + 1 onward
  vectorn cell_flags;
  vectorb node_tags;
  tfinder finder;
};

// The plot meshes of one plot, mesh m for material m (1-based); every slot up to the
// capacity holds a record of its own.
using tmesh_list = plot_tmeshes;
inline tmesh& trimesh_at(tmesh_list& list, int32_t m) { return *list.data[m - 1]; }

inline int32_t trimesh_cells(const tmesh& mesh) { return mesh.refs.length; }
// Node k (1-based) of cell c.
inline int32_t trimesh_node(const tmesh& mesh, int32_t c, int k) {
  return mesh.cell_nodes.data[(c - 1) * mesh.nodes_per_cell + k - 1];
}

// Registers the plot-mesh release with the plot records and sizes the outline polygon.
int trimesh_register();

// Sets the codes and the node count; counts are set and capacities only ever grow. A 3D
// capacity of 0 reports an empty points3d and keeps its storage.
void trimesh_resize(tmesh& mesh, int32_t nodes, int32_t node_capacity, int32_t capacity3d,
                    int32_t cells, int32_t cell_capacity, uint8_t basis, uint8_t source_basis);
// A larger capacity gives the new slots zero-filled records; the count is then set.
void trimesh_resize(tmesh_list& list, int32_t count, int32_t capacity);
void trimesh_free(tmesh& mesh);
// With records != 0 frees every record up to the capacity; then the block.
void trimesh_free(tmesh_list& list, uint8_t records);

// Appends a cell with the reference and flag word and returns its number; its node entries
// are left for the caller. Full lists grow to 5/4 of the capacity plus 256 cells.
int32_t trimesh_new_tcell(tmesh& mesh, int32_t ref, uint16_t flags);
void trimesh_pop_tcell(tmesh& mesh);
// The lowest-numbered node closer than tolerance to p (strictly), else p appended as a new
// node. Needs the node finder: otherwise the fatal "Not Node Mode". A new node's 3D point is
// left for the caller to write.
int32_t trimesh_new_tnode(tmesh& mesh, const pointd& p, double tolerance);
// Every positive entry k of nodes replaces node k of the cell.
void trimesh_renode(tmesh& mesh, int32_t cell, const int32_t* nodes);
// The cell's geometry in a work record: its own basis when curved, else the linear basis of
// its dimension, with the Jacobian at the reference centroid. The second form also gathers
// values[k - 1] = vector(node k).
void trimesh_tlocalize(elements_work& work, const tmesh& mesh, int32_t cell);
void trimesh_tlocalize(elements_work& work, const tmesh& mesh, int32_t cell, double* values,
                       const vectord& vector);
// Renumbers the nodes of a 1D mesh in ascending x.
void trimesh_order_1d(tmesh& mesh);
void trimesh_print(FILE* out, const tmesh& mesh, const char* name);
void trimesh_print(FILE* out, const tmesh_list& list, const char* name);
// The cell's interpolation at its barycentre; 3, 6 and 9 nodes, else "Illegal Basis".
void trimesh_get_centroid(pointd& out, const tmesh& mesh, int32_t cell);
double trimesh_get_centerval(const tmesh& mesh, int32_t cell, const vectord& vector);
// Replaces every 6- and 9-node triangle by 3-node ones (a 9-node cell gets a centre node).
void trimesh_tlinearize(tmesh& mesh);
// The linear sub-triangles of one cell as a mesh of their own, with their values.
void trimesh_tlinearize(tmesh& out, vectord& out_values, const tmesh& source, int32_t cell,
                        const vectord& values);

// ---- Refinement and compression -------------------------------------------------------

// Refines a triangle mesh until no side is longer than about h: the spacing steps down by
// factors of 4 from what the longest side asks, the mesh is trimmed to box after every
// sweep that split cells, and the number node last had before is returned through the
// node map of the trims (the nodes after it are new). h <= 0 refines nothing.
int32_t trimesh_tdensify(tmesh& mesh, double h, const rectd& box, vectorl& map);
// Splits the sides of one cell that are at least (2 order - 0.5) h long and triangulates
// its boundary ring; 1 when it did. Needs the node finder.
int32_t trimesh_tdensify(tmesh& mesh, int32_t cell, double h);
// Cuts every line cell of at least 2 order h into equal pieces.
void trimesh_tdensify_1d(tmesh& mesh, double h);
// Drops the triangles with two equal vertices, handing their boundary marks to the
// neighbours across their other sides; nodes stay. The tolerance is not used.
void trimesh_tsquash(tmesh& mesh, double tolerance);
// Keeps the cells whose bit is set and the nodes they use; map(old) is the new number (a
// dropped node: that of the last kept node before it, 0 if none). Clears both finders.
void trimesh_tcompress(tmesh& mesh, const vectort& keep, vectorl& map);
void trimesh_tcompress(tmesh_list& list, vector2t& keeps, vectorl& map);
// Keeps the cells that have a node in the box (bounds inclusive).
void trimesh_ttrim(tmesh& mesh, const rectd& box, vectorl& map);
// Node tags of a line mesh: 0 unused, 1 inner, 2 start of a chain, 3 end of a chain.
void trimesh_tag_tmesh(tmesh& mesh);

// ---- Point finders --------------------------------------------------------------------

// Builds the cell finder unless it is current (built). Cells changed afterwards are not
// seen until built is cleared.
void trimesh_build_tfinder(tmesh& mesh);
void trimesh_build_tfinder(tmesh_list& list);
void trimesh_invalidate_tfinder(tmesh_list& list);
// The lowest-numbered cell holding p; with tolerance > 0 and no such cell, the near cell
// whose smallest barycentric coordinate is largest. 0 for none, outside the box, or without
// a cell finder.
int32_t trimesh_find_tcell(const tmesh& mesh, const pointd& p, double tolerance);
// Over a list: an exact hit in any mesh first, then a near one. The result packs mesh m and
// cell c as m * 2^24 + c (0 for none); split it with trimesh_found.
int64_t trimesh_find_tcell(const tmesh_list& list, const pointd& p, double tolerance);
constexpr int64_t trimesh_pack = 16777216;
struct trimesh_hit {
  int32_t mesh, cell;
};
inline trimesh_hit trimesh_found(int64_t packed) {
  return {static_cast<int32_t>(packed / trimesh_pack), static_cast<int32_t>(packed % trimesh_pack)};
}
void trimesh_build_tnode_finder(tmesh& mesh);
// An empty node finder over box, for a builder that adds every node by trimesh_new_tnode.
void trimesh_clear_tnode_finder(tmesh& mesh, const rectd& box, int32_t expected_nodes);
// Frees the finder's sets and clears both of its flags.
void trimesh_free_finder(tfinder& finder);

// ---- Drawing and integration ----------------------------------------------------------

// One cell's outline through its side nodes at (x(n), y(n)); filled first when fill > 0.
void trimesh_draw_tcell(uint16_t view, const tmesh& mesh, int32_t cell, const vectord& x,
                        const vectord& y, uint8_t line, uint8_t fill);
void trimesh_draw_tmesh(uint16_t view, const tmesh& mesh, const vectord& x, const vectord& y,
                        uint8_t line, uint8_t fill);
// The marked sides: outer boundary sides in the boundary colour, then, when any cell has
// one, the sides inside a region in the interior colour. Curved sides follow their curve
// in pieces of about h.
void trimesh_draw_tboundary(uint16_t view, const tmesh& mesh, double h, uint8_t boundary,
                            uint8_t interior);
// The same sides at the height z (data units) in the frame's 3D mapping: logarithms taken
// on its logarithmic axes, projected through its transform.
void trimesh_draw_3d_tboundary(uint16_t view, const gfx1d& frame, const tmesh& mesh, double z,
                               double h, uint8_t boundary, uint8_t interior);
void trimesh_draw_3d_tboundary(uint16_t view, const gfx1d& frame, const tmesh_list& list, double z,
                               double h, uint8_t boundary, uint8_t interior);
// The integral of the node values over a 2D or 1D mesh; 0 for any other.
double trimesh_tintegrate(const tmesh& mesh, const vectord& values);
