// mesh3: completion of a tetrahedron mesh: node relaxation, the domain face shared by the
// nodes of a cell face, face boundary ids and the added nodes of the ten- and twenty-node
// tetrahedra. Tetrahedron face k lies opposite vertex k.
#pragma once

#include <cstdint>

#include "mesh/meshes.h"

// Interior nodes (kind 0) move halfway to the mean of their cells' other vertices weighted
// by the reciprocal of their spacings; boundary nodes stay. Passes end when the pass's
// measure of motion is below 0.001, or after 21; returns the number of passes made.
int mesh3_relax_mesh3(meshes& mesh);

// The domain face that holds the three nodes (each by its joint, edge or face); 0 for
// none or an interior node. Two surface faces are told apart by the cell's region, the face
// with that region on one of its sides. More than two is the stop "Ambiguous Common_Face".
uint16_t mesh3_common_face(const meshes& mesh, uint16_t region, int32_t a, int32_t b, int32_t c);
// The same for the faces that hold both nodes.
uint16_t mesh3_common_face(const meshes& mesh, uint16_t region, int32_t a, int32_t b);

// Face ids of one cell: each face whose vertices lie on one domain face gets that face,
// with its nodes entered in the face's node list; the cell becomes a boundary cell
// (flags[mesh2_boundary_side]). A cell with fewer than two boundary vertices gets none. The
// cell's basis becomes the four-node one, or the mesh's when every cell is to take it
// (mesh flags[mesh2_fixed_take_basis]). With the curved switch on (mesh
// flags[mesh2_curved_take_basis]) and a higher mesh basis, a cell touching curved geometry
// takes the mesh basis: a face on a side face over a base edge that is not a line, or on a
// surface that is not a constant; an edge on a domain edge that is neither a line nor a
// vertical line (an extruded edge counts by its base edge), or on such a curved face.
void mesh3_fix_bdid3(meshes& mesh, int32_t cell);
// Whether domain edge e of a layered domain is curved: its curve (an extruded edge's base
// curve) is neither a line nor a vertical line, or it is a line lying on an extrusion
// surface that is not a constant (a base edge on the bottom surface, an extruded edge on
// the surface it was lifted to).
bool mesh3_curved_edge(const domain& d, uint16_t e);

struct pde;

// A point of the base plane (x, y) lifted onto extrusion surface s: z = f_s(x, y), then
// shifted along the slant to (x + z tx, y + z ty).
void meshpde3_lift_to_surface(pde* problem, int surface, double point[3]);
// Moves the point onto extrusion surface s along the surface's unit normal
// (-fx, -fy, 1) / sqrt(1 + fx^2 + fy^2), by secant steps of 0.01 spacing, until a pass
// moves it less than 1e-6 spacing (at most 10 passes). Needs the surface's gradient tree.
void push_to_surface(pde* problem, double point[3], int surface, double spacing);

// Moves a point onto domain edge e of a layered domain: an edge of a surface (a base edge on
// surface 1, or an extruded edge) un-slants the point, moves it onto its base edge's curve
// and lifts it onto its surface; a vertical edge leaves it.
void meshpde3_push_to_edge(pde* problem, uint16_t edge, double point[3]);
// Moves a point onto domain face f: onto its surface (push_to_surface), or, for a side
// face over an arc, radially onto the arc at the same height; a side face over a line
// leaves it. A side face over any other curve stops with "BAD PUSH SHAPE", a face of any
// other type with "UNIMPLEMENTED".
void meshpde3_push_to_face(pde* problem, uint16_t face, double point[3], double spacing);
// Every node on a domain edge or face is moved onto it, faces with the node's spacing.
void push_nodes(pde* problem, meshes& mesh);

// Adds the nodes of the ten-node (one per edge, at its middle) or twenty-node basis (two
// per edge at its third points, the first nearer the edge's first end, one per face at its
// centroid): edge nodes in slots 5-10
// in the edge order (2,3), (3,1), (1,2), (4,1), (4,2), (4,3), the second ones in 11-16, the
// face centroids of faces 1-4 in 17-20. A node at the place of one a neighbour made is
// shared. A node between two boundary nodes goes on their domain edge or face; with the
// curved switch on, every boundary node is then pushed onto its geometry (push_nodes),
// which needs the problem (null pushes nothing). The progress line "Midsides" counts the
// cells on the problem's status pad. Any other basis stops with "ILLEGAL ORDER".
void meshpde3_midsides3(pde* problem, meshes& mesh, basisfun_code basis);
