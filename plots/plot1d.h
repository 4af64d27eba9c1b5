// plot1d: elevation plots, the values of a plot's expressions along its 1D plot meshes
// drawn against the distance along the line or boundary.
//
// The drawing of elevations is designed from what its callers need: the values of every
// compiled expression at the 1D mesh nodes, their integrals by the line rules of the plot
// meshes, and each expression drawn against distance as a tagged curve broken at the ends
// of the mesh chains, with a legend of expressions and tags in the label view.
#pragma once

#include <cstdint>

#include "containers/vector3d.h"
#include "containers/vectord.h"
#include "plots/plot.h"

struct pde;

// Installs the elevation as plot kind 0.
int plot1d_register();

// data(e)(m)(n) = expression e (its tree for the region of the node's cell) at node n of 1D
// plot mesh m, each node evaluated once per expression; range[1] and range[3] become the
// data minimum and maximum, p.range_at their distance and value.
void plot1d_build_line_data(pde* problem, plot& p, vector3d& data, double range[4]);
// integrals(e): the integral of expression e along every mesh of the plot.
void plot1d_integrate_plot_1d(pde* problem, plot& p, const vector3d& data, vectord& integrals);
// The curves of every expression over the distance covered, on axes named "DISTANCE" and
// the title, in the plot view; the legend in the label view.
void plot1d_elevation(uint16_t plotview, uint16_t labelview, pde* problem, uint16_t index,
                      double range[4], const vector3d& data);
