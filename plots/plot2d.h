// plot2d: the 2D field plots. The values of a plot's expression at the nodes of its plot
// meshes (shared by contour, surface and grid plots), their integral, the invalidation of
// plot meshes after a regrid, and contour pictures drawn as level lines or painted bands.
#pragma once

#include <cstdint>

#include "containers/rectd.h"
#include "containers/vector2d.h"
#include "containers/vector3d.h"
#include "containers/vectord.h"
#include "fem/elements.h"
#include "graphics/gfx1d.h"
#include "plots/crossing.h"
#include "plots/plot.h"
#include "plots/pointv2d.h"
#include "plots/trimesh.h"
#include "symbolic/trees.h"

struct pde;
struct doplot_job;

// Installs the contour and surface drawings as plot kinds 3 and 4 and the invalidation for
// the solvers.
int plot2d_register();
int plot2d_surface_register();
int plot2d_vector_register();

// Whether the plot mesh of the job's plot domain is valid (built now or kept); otherwise
// the empty plot picture is drawn, unless the plot only prints.
bool plot2d_mesh_ready(doplot_job& job);
// The kind data of a contour or surface plot for a data slot (grown to hold it), and the
// integral of INTEGRATE stored as the slot's first.
vector2d& plot2d_kind_data(plot& p, int32_t slot);
void plot2d_store_integral(pde* problem, plot& p, int32_t slot, const vector2d& data);

// data(m)(n) = the expression (one compiled tree per region) at node n of plot mesh m, each
// node evaluated once; range[1] and range[3] become the data minimum and maximum and
// p.range_at their places (the first node reaching an extreme keeps it).
// With only, just the cells whose bit is set in only(m) are evaluated; other nodes get 0.
// A component 1 to 3 takes that component of a vector-valued expression.
void plot2d_build_contour_data(pde* problem, plot& p, vector2d& data, double range[4],
                               const trees_vector& per_region, const vector2t* only = nullptr,
                               int component = 0);
double plot2d_integrate_plot_2d(pde* problem, plot& p, const vector2d& data);
void plot2d_invalidate_plotmeshes(pde* problem);
// Range and levels, the legend in the label view, the frame, the level lines or painted
// bands in the plot view clipped to the widened rectangle, and "o" and "x" at the data
// minimum and maximum. levels is refilled.
void plot2d_contour_plot(uint16_t plotview, uint16_t labelview, pde* problem, plot& p,
                         const rectd& rect, double range[4], vector2d& data, vectord& levels,
                         uint16_t count);
// The drawing forms, in frame's level colours, with the mesh boundaries.
void poly_contour(uint16_t view, gfx1d& frame, plot_domain& domain, const vector2d& data,
                  const vectord& levels, double spacing);
void poly_paint(uint16_t view, gfx1d& frame, plot_domain& domain, const vector2d& data,
                const vectord& levels, double spacing);
// The pieces of the level line in one cell (localized in cell) appended to lines.
void poly_cell(pointv2d& lines, const tmesh& mesh, int32_t c, const vectord& values, double level,
               elements_work& cell, double spacing);
// ---- Surface plots ---------------------------------------------------------------------
// The text of the last surface or 3D grid plot's view point, for its legend.
extern strings plot2d_view_text;
// "(x,y,e)": the view point's x and y and the eye's elevation above the plane in degrees,
// four significant digits each.
void plot2d_view_string(strings& text, const point3d& viewpoint);
// Range and levels, the view mapped from the plot's view point (moved out in place when it
// is too near), the legend with the view text, the backing box, the mesh outlines on the
// floor and the surface.
void plot2d_surface_plot(uint16_t plotview, uint16_t labelview, pde* problem, plot& p,
                         const rectd& rect, double range[4], vector2d& data, vectord& levels,
                         uint16_t count);
// The triangles of every plot mesh painted in the level bands (or with mesh_flag as patches
// showing their upper or lower side), farthest from the view point first.
void show_surface(uint16_t view, const gfx1d& frame, const plot_domain& domain,
                  const vector2d& data, const vectord& levels, const point3d& viewpoint,
                  double spacing, uint8_t mesh_flag);

// ---- Vector and grid plots -------------------------------------------------------------
// data(k)(m): component k (1, 2) at the nodes of plot mesh m's arrow cells; range[1] and
// range[3] of the plot become the least and greatest magnitude there.
void plot2d_build_vector_data(pde* problem, plot& p, vector3d& data);
// The magnitude levels and their table, the frame, one arrow per arrow cell and the mesh
// boundaries.
void plot2d_vector_plot(uint16_t plotview, uint16_t labelview, pde* problem, plot& p,
                        const rectd& rect, double range[4], const vector3d& data, vectord& levels,
                        uint16_t count);
// Every plot cell drawn at the positions data(1), data(2) give, in a frame over their ranges
// (entries 1 and 3 of each range record: least and greatest).
void plot2d_grid_plot(uint16_t plotview, pde* problem, plot& p, const vector3d& data,
                      const double xrange[4], const double yrange[4]);

void line_contour(pointv2d& lines, const crossing_list& crossings, elements_work& cell,
                  double level);
// The level lines of one level over every plot mesh, joined, as poly_contour draws them.
// With skip set, cells whose field cannot reach the level are passed over.
void plot2d_level_lines(pointv2d& lines, plot_domain& domain, const vector2d& data, double level,
                        double spacing, bool skip);
