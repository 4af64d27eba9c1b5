// pgrid1: the 1D plot meshes of elevation plots. A segment from P0 to P1 is cut against the
// finite element cells it crosses (triangle sides in 2D, tetrahedron faces in 3D); an
// elevation along a boundary loop follows the mesh sides on the loop instead. Each material
// gets a mesh of line cells of the plot order whose node x is the distance along the line
// (points(n) = (s, 0)), kept in the plot domain until its valid flag is cleared.
#pragma once

#include <cstdint>

#include "containers/point3d.h"
#include "fem/elements.h"
#include "plots/plot.h"
#include "plots/trimesh.h"

struct pde;

int pgrid1_register();

// 1 when the 1D plot meshes exist (built now, or kept from before); the horizontal label
// becomes "DISTANCE".
uint8_t pgrid1_validate_1dplot_mesh(pde* problem, plot_domain& domain);
// The line from `from` to `to` (z taken as 0 unless three_d): its direction, unit vector and
// length, a plane through it (the normal of the line in 2D; in 3D the unit normal with no
// component along the unit vector's smallest), and in 3D a second plane through it whose
// normal is the unit vector crossed with the first's.
void pgrid1_set_path(plot_path& path, const double* from, const double* to, bool three_d);
// s = (p - P0) . u
double pgrid1_elevation_project(const point3d& p, const plot_domain& domain);
// The place in space of node n of a 1D plot mesh: its 3D point when the mesh keeps them,
// else P0 + s u.
point3d pgrid1_node_point(const plot_domain& domain, const tmesh& mesh, int32_t n);

// The steps of a validation.
void map_1dplot_cells(pde* problem, plot_domain& domain);
int32_t build_1dplot_mesh(pde* problem, plot_domain& domain);
// The line cells of material m from its selected triangles (2D) or tetrahedra (3D).
void cut_2d_cells(plot_domain& domain, int32_t material);
void skewer_3d_cells(pde* problem, plot_domain& domain, int32_t material);
// Appends to the shared crossing list the zeros of the line plane along side `side` of the
// localized triangle (barycentric points, the side's edge code).
void edge_cut_2d(const plot_domain& domain, const elements_context& cell, int side,
                 basisfun_code basis);
// Appends to the shared crossing list the point where the domain's line meets face `face`
// (opposite vertex `face`) of the localized tetrahedron, when it lies within the face by the
// tolerance in local coordinates; the distance along the line rides in the fifth entry.
// Curved faces are followed by secant steps on the face coordinate.
void pgrid1_face_cut_3d(pde* problem, const plot_domain& domain, elements_context& cell, int face,
                        double tolerance);
// The same for cell number `cell` of the domain's source mesh, localized here: the face cut
// the surface plots use, installed by this module's registration.
void pgrid1_cell_face_cut(pde* problem, plot_domain& domain, int32_t cell, int face,
                          double tolerance);

// The ends of one segment piece through a cell: local coordinates, space point, distance.
struct pgrid1_end {
  double local[4];
  double xyz[3];
  double s;
};
// Makes the line cell of the piece between the two ends in the mesh, clipped to [0, L],
// with its inner nodes, reusing nodes within the tolerance. Returns the cell, or 0 when the
// piece lies beyond the segment or the mesh already has a cell on the same two end nodes.
int32_t new_1dpcell(plot_domain& domain, tmesh& mesh, pgrid1_end ends[2], elements_work& cell,
                    int32_t fe_cell, bool keep3d);
// The 1D plot meshes of an elevation along boundary loop `boundary`: the mesh sides whose
// boundary ids are edges of the loop, chained end to start from the loop's start, distances
// being the arc length along them. Returns the node count. A chain that branches or does
// not end is the fatal "overrun".
int32_t trace_loop(pde* problem, plot_domain& domain);
// In a cylindrical problem no node lies on the axis (its 3D radius at least the domain's
// coincidence tolerance).
void off_axis1(pde* problem, plot_domain& domain);
