// pgrid3: the plot meshes of 2D plots in a three-dimensional problem. A plane cuts every
// tetrahedron it crosses into one or two plot triangles, merged across cells into a
// conforming mesh whose sides remember the tetrahedron face they lie in; mid-side nodes of
// curved cells are moved onto the curved faces. A layer surface is copied from the faces of
// tetrahedra that lie on it. The meshes lie in the plot plane (the frame of the cut, or x
// and y for a surface), with the 3D position of every node in points3d.
#pragma once

#include <cstdint>

#include "containers/point3d.h"
#include "containers/pointd.h"
#include "plots/plot.h"
#include "plots/trimesh.h"

struct pde;
struct meshes;

int pgrid3_register();

// Selects the cells of the plane cut or surface, builds one plot mesh per material, refines
// and linearizes them as asked, and marks arrow cells of vector plots. Returns the number of
// finite element cells selected.
int32_t pgrid3_build_plot_meshes(pde* problem, plot_domain& domain);

// ---- Pieces, for callers and tests ---------------------------------------------------------
// How the plane cuts a tetrahedron with the plane values f at its vertices (f >= 0 is the
// plus side): 0 uncut, 1-4 one vertex on the plus side, 5-8 one on the minus side, 9-14 two
// on each side.
uint8_t pgrid3_cut_pattern(const double f[4]);
// The cut edges of a pattern in the order the cut polygon runs, 0 after the last.
const int* pgrid3_pattern_edges(uint8_t pattern);
// The face holding both edges (1-6) of a tetrahedron: the vertex neither edge touches; 0
// when they share no face or are the same edge.
int pgrid3_common_face(int edge1, int edge2);
// The finite element node numbers (positions in the cell's node list) of face s of a
// tetrahedron of the basis, in plot-cell order: vertices, then side nodes as the plot
// triangle of 3, 6 or 9 nodes numbers them.
const int* pgrid3_face_nodes(uint8_t fe_basis, int face);

// The cut of the selected cells of material m into its plot mesh.
void cut_3d_cells(pde* problem, plot_domain& domain, int32_t m);
// Moves the mid-side nodes of curved cut cells onto the tetrahedron faces their sides lie in.
void push_midsides(plot_domain& domain, int32_t m);
// Copies the faces of the selected cells that lie on the plot's surface.
void copy_3d_surface(pde* problem, plot_domain& domain, int32_t m);
// 3D positions of the surface nodes numbered above k, by a vertical cut through their face.
void fix_refpos(pde* problem, plot_domain& domain, tmesh& mesh, int32_t k);
// The point of the plot's layer surface above (or below) a plane point; false when no face
// of the surface lies there.
bool surface_point(point3d& out, pde* problem, plot_domain& domain, const pointd& plane_point);

// The cut of a face by the plot domain's line, appended to the shared crossing list in the
// cell's local coordinates (the face cut of the 1D plot meshes). Installed by its module;
// without one, refined surface nodes cannot be lifted onto their face ("UNDER
// CONSTRUCTION") and printed surface points stay at z = 0.
using pgrid3_face_cut = void (*)(pde* problem, plot_domain& domain, int32_t cell, int face,
                                 double tolerance);
void pgrid3_set_face_cut(pgrid3_face_cut cut);
pgrid3_face_cut pgrid3_get_face_cut();
