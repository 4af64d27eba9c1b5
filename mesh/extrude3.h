// extrude3: a triangle mesh extruded layer by layer into tetrahedra. Every base node gets a
// stud per layer: the column of nodes from the surface below to the surface above, graded
// by the layer thicknesses. The prism column over every base triangle is cut into
// tetrahedra by advancing one stud at a time; the order in which the two studs of a side
// advanced is recorded, and the prism across that side follows it, so the two cut their
// shared side along the same diagonals.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "containers/vectord.h"
#include "mesh/mesh1.h"
#include "mesh/meshes.h"

// The work of one layer: the studs by base node and, by base cell and side (side k opposite
// vertex k), the vertex labels 1 .. 3 of the studs of that side in the order they advanced.
struct extrude3_layer {
  std::vector<std::vector<int32_t>> studs;
  std::vector<std::array<std::vector<uint8_t>, 3>> links;
  // Scratch reused from stud to stud and column to column of the extrusion: the grading of
  // a stud (the distances and spacings along it, their fractions of its length) and the
  // orders the neighbours impose on the sides of a prism column.
  mesh1_work grading;
  vectord at{}, spacing{}, fractions{};
  std::array<std::vector<uint8_t>, 3> imposed;
  // Sizes the tables for a base mesh and empties every list.
  void reset(int32_t base_nodes, int32_t base_cells);
  extrude3_layer() = default;
  extrude3_layer(const extrude3_layer&) = delete;
  extrude3_layer& operator=(const extrude3_layer&) = delete;
  ~extrude3_layer();
};

// A node at (x, y, z) with its target spacing; returns its number.
int32_t mesh3_new_layout_node(meshes& mesh, double x, double y, double z, float spacing,
                              uint16_t region);

// Fills stud with bottom, the nodes graded between bottom and top for the thicknesses
// (below, this layer, above; each the spacing wanted at the bottom end, in the layer and at
// the top end), and top. New nodes take the bottom node's spacing and the kind and number.
// The grading works in the layer's scratch.
void extrude3_build_stud(meshes& mesh, extrude3_layer& work, int32_t bottom, int32_t top,
                         const double thick[3], std::vector<int32_t>& stud, uint8_t kind,
                         uint16_t number);
// The same with the grading of the stud model: its nodes at the same fractions of the way.
void extrude3_copy_stud(meshes& mesh, extrude3_layer& work, const std::vector<int32_t>& model,
                        int32_t bottom, int32_t top, std::vector<int32_t>& stud, uint8_t kind,
                        uint16_t number);

// Removes the interior nodes of stud n that stand lower than the bottom, or higher than the
// top, of a neighbouring base node's stud (a thin layer beside a thick one).
void extrude3_prune_studs(meshes& mesh, const meshes& base, extrude3_layer& layer);

// Makes the tetrahedra of the prism column over base cell c, in the region, and records the
// order its side studs advanced. A stall with no stud free to advance is the internal
// stop "Bad Exit".
void extrude3_brick_up(meshes& mesh, const meshes& base, int32_t c, uint16_t region,
                       extrude3_layer& layer);

// The surfaces of an extrusion: the height of surface s (1 .. count, bottom to top) at a
// point, the slant (the shift in x and y per unit of z), and the cap on the layer
// thicknesses the studs are graded by.
struct extrude3_sheets {
  int count;
  double (*height)(const void* context, int surface, double x, double y);
  const void* context;
  double tx, ty;
  double cap;
  // Whether the layer above the base region holds no cells; null for none void.
  bool (*is_void)(const void* context, int layer, uint16_t region);
  // The domain objects of layer L over a base node: the node of surface L + 1 gets the
  // kind and number in surface[], the new stud nodes those in stud[]; null keeps the base
  // node's kind on the surface (number 0) and makes the studs as described below.
  void (*label)(const void* context, int layer, int32_t base_node, uint8_t kind[2],
                uint16_t number[2]);
  // Told the studs of layer L once they are final, before the prisms are cut; may be null.
  void (*studs_done)(const void* context, int layer, const extrude3_layer& studs);
};

// Extrudes the base triangle mesh into mesh, whose nodes 1 .. N are the base nodes: they are
// lifted onto surface 1 and shifted by the slant, every layer adds the nodes of its top
// surface and its studs and cuts its prism columns, the cells of layer L taking the region
// r + (L - 1) regions of their base cell's region r. Nodes keep their kind: a stud over a
// joint node is a vertical edge (kind 2), over an edge node a side face (kind 3), others
// interior. top_of gets, per surface, the node above each base node. Returns 0, or the
// surface that does not lie strictly above the one below at some base node.
int extrude3_layers(meshes& mesh, const meshes& base, const extrude3_sheets& sheets,
                    uint16_t regions, std::vector<std::vector<int32_t>>& top_of);

int extrude3_register();

struct pde;

// The objects of the layered domain, by surface or layer (index s - 1 or L - 1) and base
// object (index k - 1): joints and edges of each surface, the vertical edge of each layer
// over a joint (0 where two surfaces meet), the side face of each layer over an edge (0
// where the edge collapses), the face of each surface over a region and the region of each
// layer over a region.
struct extrude3_tables {
  std::vector<std::vector<uint16_t>> joint_at, vertical, edge_at, side, face_at, region_at;
  // The base cells at the boundary with a side on an edge that has a periodic image.
  std::vector<int32_t> periodic_cells;
};

// Prepares the transforms of the domain's periodic records and lists the base cells at the
// boundary that have a side on an edge with a periodic image; none when the domain has no
// records or is periodic in the extrusion direction.
void extrude3_base_periodics(pde* problem, const meshes& base, std::vector<int32_t>& cells);

// Turns the problem's plane domain and its triangle mesh (kept in the problem's second
// mesh record) into the layered domain and the tetrahedron mesh of the working mesh record.
// The bottom surface's expression goes to the debug file under "BASE SHEET"; the status
// pad counts the layers ("Extrude Layer") and shows "Neighbor Cells" while the cells are
// linked.
// A surface not strictly above the one below at a base node is the parse error
// "Intersecting Extrusion Surfaces" at that surface. Returns 6.
uint8_t extrude3_extrude(pde* problem, extrude3_tables& tables);
