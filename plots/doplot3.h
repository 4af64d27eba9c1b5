// doplot3: pictures of the mesh and the domain. In the plane: the cells' outlines with
// their boundary sides, and the domain's edges. In space: the outer faces of the
// tetrahedra in perspective, painted back to front, as the mesh itself (the problem
// window's status mesh) or deformed by the expressions of a 3D grid plot.
#pragma once

#include <cstdint>

#include "graphics/gfx1d.h"
#include "plots/plot.h"

struct pde;
struct meshes;
struct domain;

int doplot3_register();

// Every live cell's sides through their side nodes in the frame's curve colour, then the
// sides with a boundary id in its axis colour. The view is mapped by the caller.
void plot_show_mesh(uint16_t view, const gfx1d& frame, const meshes& mesh);
// Edge k of the domain as a polyline along it.
void plot_show_segment(uint16_t view, const domain& dom, uint16_t k);
// Every edge of the domain in the frame's axis colour.
void plot_show_domain(uint16_t view, const gfx1d& frame, const domain& dom);
// The mesh and domain of the problem in its status mesh view: mapped onto the domain's box
// in the plane (frame slot 1), or in space seen from the problem's default view point
// (frame slot 4).
void doplot_status_mesh(pde* problem, uint16_t dimension);
// The outer faces of the problem's tetrahedra seen from the view point (moved out in place
// when too near), filled in the frame's background colour and outlined in its axis colour,
// farthest first.
void doplot3_show_3d_mesh(uint16_t view, gfx1d& frame, pde* problem, double viewpoint[3]);
// The same faces with every vertex moved to the values of the three expressions there (a
// missing one keeps that coordinate); painted set fills them, else outlines only.
void doplot3_grid_plot3(uint16_t view, gfx1d& frame, pde* problem, double viewpoint[3],
                        const trees_vector2& expressions, uint8_t painted);
