// pgrid2: the plot meshes of 2D plots (contour, surface, vector and grid plots). It picks
// the finite element cells a plot domain takes, copies them per material into the plot
// domain's plot meshes with their boundary flags, moves nodes off the axis of cylindrical
// problems, marks the cells that carry vector arrows and writes the axis labels. The meshes
// are kept until the plot domain's valid flag is cleared.
#pragma once

#include <cstdint>

#include "containers/point3d.h"
#include "containers/pointd.h"
#include "containers/vectorl.h"
#include "plots/plot.h"

struct pde;

int pgrid2_register();

// The plot meshes of a three-dimensional problem (plane cuts and surfaces) come from a
// builder of their own, installed here: it selects the cells and builds the meshes, and
// returns the number of finite element cells selected. Without one, such a plot is the
// fatal "UNDER CONSTRUCTION".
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

// The steps of a validation, for callers that rebuild part of it.
void pgrid2_map_plot_cells(pde* problem, plot_domain& domain);
int32_t pgrid2_build_plot_meshes(plot_domain& domain);
