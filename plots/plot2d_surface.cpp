// plot2d: surface plots. The value over the plot plane becomes a height; the triangles of
// every plot mesh are projected once per node and painted back to front.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <vector>

#include "base/strings.h"
#include "geometry/planed.h"
#include "graphics/gfx.h"
#include "graphics/gfx3d.h"
#include "graphics/gfxscren.h"
#include "graphics/windat.h"
#include "plots/contour_trace.h"
#include "plots/doplot.h"
#include "plots/exporter.h"
#include "plots/pgrid2.h"
#include "plots/plot2d.h"
#include "plots/plot_ranges.h"
#include "problem/pdedat.h"
#include "runtime/vem.h"
#include "runtime/vem_scope.h"

// Paints a function of the plane as a shaded or meshed surface in 3D. The handler surface_kind,
// entered in doplot_kinds by plot2d_surface_register, fills the node values and settles the view
// point; plot2d_surface_plot then fixes range, projection and levels, and show_surface paints with
// them. The frame and p.viewpoint carry state from step to step, so the order of the calls
// matters. plot2d_view_text is shared by all surface plots: it is rewritten for each picture
// before the legend takes it.
strings plot2d_view_text;

namespace {

constexpr double pi = std::numbers::pi;
constexpr int surface_frame = 3;  // frame slot 4

// Positions count from 1 while the table counts from 0, so named(12) reads entry 11.
uint8_t named(int position) { return gfxscren_colors[position - 1]; }

bool log_values(uint8_t code) { return code == 1 || code == 3 || code == 5 || code == 7; }

// Plot kind 4: the node values of the first expression, the integral, the picture seen from
// the plot's view point with its labels, and the printed values. No metafile is written.
void surface_kind(doplot_job& job) {
  plot& p = *job.p;
  pde* problem = job.problem;
  if (!plot2d_mesh_ready(job)) return;
  const rectd rect = pgrid2_part_rect(p, *job.domain);
  vector2d& data = plot2d_kind_data(p, job.slot);
  static const trees_vector none{};
  plot2d_build_contour_data(problem, p, data, p.range,
                            p.compiled.length >= 1 ? p.compiled[1] : none);
  if ((p.flags & plot_flag_integrate) != 0) plot2d_store_integral(problem, p, job.slot, data);
  // Print-only jobs skip the drawing alone: the data and the integral are already built, and the
  // printing below still runs.
  if (!job.print_only) {
    gfx1d& frame = problem->win->axes[surface_frame];
    plot_fixcolors(frame, job.colormode, problem->plt->opt.colorcycle,
                   problem->plt->opt.thermal_colors);
    // Must come before plot2d_surface_plot, which copies p.viewpoint; a view point of (0, 0) would
    // otherwise reach the projection.
    plot_validate_viewpoint(p.viewpoint, rect);
    vectord levels{};
    vem_scope<vectord, vectord_free> free_levels(levels);
    plot2d_surface_plot(job.plotview, job.labelview, problem, p, rect, p.range, data, levels,
                        problem->plt->opt.contours);
    doplot_plot_labels(problem, frame, job.window, job.plotview, p, 1);
  }
  if ((p.flags & plot_flag_print) != 0) {
    const double box[4] = {rect.xlo, rect.ylo, rect.xhi, rect.yhi};
    exporter_print_2dplot(problem, p, box, data, 1);
  }
}

}  // namespace

// The view point's z is an angle from the vertical in radians, but the text gives the elevation
// above the horizontal in degrees: z = pi/3 is written as 30.
void plot2d_view_string(strings& text, const point3d& viewpoint) {
  VEM_TRACE("plot2d_view_string");
  strings number{};
  strings_scope free_number(number);
  const double elevation = (pi / 2 - viewpoint.z) / (pi / 180);
  strings_copyto(text, "(");
  const double parts[3] = {viewpoint.x, viewpoint.y, elevation};
  for (int k = 0; k < 3; ++k) {
    if (k > 0) strings_addto(text, ",");
    strings_formatreal(number, parts[k], 4, true, true);
    strings_addto(text, number);
  }
  strings_addto(text, ")");
}

void show_surface(uint16_t view, const gfx1d& frame, const plot_domain& d, const vector2d& data,
                  const vectord& levels, const point3d& viewpoint, double, uint8_t mesh_flag) {
  VEM_TRACE("show_surface");
  const int32_t meshes_n = d.tmeshes.count;
  // The loops below index data by mesh number, so it must hold one value list per mesh.
  if (data.length != meshes_n) vem_fatal_here("UPLOT SIZE MISMATCH");
  // Every node and cell of the plot domain gets one global number: the offset of its mesh
  // plus its own number.
  std::vector<int32_t> node_offset(static_cast<size_t>(meshes_n) + 1, 0);
  std::vector<int32_t> cell_offset(static_cast<size_t>(meshes_n) + 1, 0);
  for (int32_t m = 1; m <= meshes_n; ++m) {
    const tmesh& t = *d.tmeshes.data[m - 1];
    // With meshes of 3 and 5 nodes the offsets are 0, 3, 8; node 2 of mesh 2 then has the index 3
    // + 2 - 1 = 4.
    node_offset[static_cast<size_t>(m)] = node_offset[static_cast<size_t>(m - 1)] + t.points.count;
    cell_offset[static_cast<size_t>(m)] =
        cell_offset[static_cast<size_t>(m - 1)] + trimesh_cells(t);
  }
  std::vector<pointd> projected(static_cast<size_t>(node_offset.back()));
  std::vector<double> node_distance(projected.size());
  std::vector<double> cell_distance(static_cast<size_t>(cell_offset.back()));
  for (int32_t m = 1; m <= meshes_n; ++m) {
    const tmesh& t = *d.tmeshes.data[m - 1];
    const vectord& u = data(m);
    for (int32_t i = 1; i <= t.points.count; ++i) {
      const size_t g = static_cast<size_t>(node_offset[static_cast<size_t>(m - 1)] + i - 1);
      const pointd& p = t.points(i);
      gfx3d_project(projected[g], frame, gfx3d_axis_point(frame, point3d{p.x, p.y, u(i)}));
      // The distance is taken in the plane only, without the height, and stays squared because
      // only its order counts.
      const double dx = p.x - viewpoint.x, dy = p.y - viewpoint.y;
      node_distance[g] = dx * dx + dy * dy;
    }
    for (int32_t c = 1; c <= trimesh_cells(t); ++c) {
      // For the first mesh this is -1 wrapped to the largest size_t; adding a node number of 1 or
      // more wraps it back, so node 1 lands on index 0.
      const size_t base = static_cast<size_t>(node_offset[static_cast<size_t>(m - 1)] - 1);
      // A cell is as far away as its nearest corner.
      double nearest = node_distance[base + static_cast<size_t>(trimesh_node(t, c, 1))];
      for (int k = 2; k <= 3; ++k)
        nearest =
            std::min(nearest, node_distance[base + static_cast<size_t>(trimesh_node(t, c, k))]);
      cell_distance[static_cast<size_t>(cell_offset[static_cast<size_t>(m - 1)] + c - 1)] = nearest;
    }
  }
  // One sort of all cells together, whatever mesh they belong to: the farthest is drawn
  // first, so that nearer triangles cover it.
  std::vector<int32_t> order(cell_distance.size());
  std::iota(order.begin(), order.end(), 0);
  // Sorted nearest first and walked backwards below. Cells at equal distance keep their numbering
  // in the sort, so the higher number is painted first.
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return cell_distance[static_cast<size_t>(a)] < cell_distance[static_cast<size_t>(b)];
  });
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    // Finds the mesh of global cell g as the first whose end offset reaches g. With 4 and 6 cells
    // the offsets are 0, 4, 10: g = 4 gives mesh 1, cell 4, and g = 5 gives mesh 2, cell 1. A mesh
    // without cells is passed over, since its end equals the one before it.
    const int32_t g = *it + 1;
    const int32_t m = static_cast<int32_t>(
        std::lower_bound(cell_offset.begin() + 1, cell_offset.end(), g) - cell_offset.begin());
    const tmesh& t = *d.tmeshes.data[m - 1];
    const int32_t c = g - cell_offset[static_cast<size_t>(m - 1)];
    const int32_t n[3] = {trimesh_node(t, c, 1), trimesh_node(t, c, 2), trimesh_node(t, c, 3)};
    const size_t base = static_cast<size_t>(node_offset[static_cast<size_t>(m - 1)] - 1);
    const pointd& p1 = projected[base + static_cast<size_t>(n[0])];
    const pointd& p2 = projected[base + static_cast<size_t>(n[1])];
    const pointd& p3 = projected[base + static_cast<size_t>(n[2])];
    if (mesh_flag != 0) {
      // Plot cells run counter-clockwise: a positive projected area shows the upper side.
      if (planed_area(p1, p2, p3) > 0)
        gfx3d_patch(view, p1, p2, p3, named(12), named(13));
      else
        gfx3d_patch(view, p1, p2, p3, named(7), named(9));
    } else {
      // The colours come from the node values themselves, as the projected points no longer carry
      // the height.
      const vectord& u = data(m);
      gfx3d_paint(view, frame, p1, p2, p3, u(n[0]), u(n[1]), u(n[2]), levels);
    }
  }
  gfx_gflush();
}

void plot2d_surface_plot(uint16_t plotview, uint16_t labelview, pde* problem, plot& p,
                         const rectd& rect, double range[4], vector2d& data, vectord& levels,
                         uint16_t count) {
  VEM_TRACE("plot2d_surface_plot");
  pde& pr = *problem;
  plot_domain& d = pr.plt->domains(p.domain);
  gfx1d& frame = pr.win->axes[surface_frame];
  // The list is emptied first, so levels left by an earlier call do not survive into this picture.
  levels.length = 0;
  // Has to run before the box is built, because it may move range[0] and range[2], the box's
  // bottom and top.
  const uint16_t n = plot_ranger(range, count, p);
  rectd r{};
  expand_box(r, rect, 1.05);
  const rect3d box{r.xlo, r.ylo, range[0], r.xhi, r.yhi, range[2]};
  point3d viewpoint{p.viewpoint[0], p.viewpoint[1], p.viewpoint[2]};
  const double theta = gfx3d_plotmap3(frame, box, viewpoint, p.log_code, 1, 0, 0, 1.1);
  // The plot keeps x and y as they stand after the mapping; the angle in p.viewpoint[2] is left as
  // it was.
  p.viewpoint[0] = viewpoint.x;
  p.viewpoint[1] = viewpoint.y;
  // Written before the legends below, which all take this text.
  plot2d_view_string(plot2d_view_text, viewpoint);
  if ((p.flags & plot_flag_mesh) != 0) {
    // The legend is drawn while the level list is still empty, so a mesh plot shows no levels
    // there. The levels made next serve only the box edges and labels.
    gfx1d_level_table(labelview, frame, levels, 1, 1, range[0], range[2], p.title,
                      plot2d_view_text);
    gfx1d_getlevels(range[0], range[2], 2, levels, 1);
  } else if (log_values(p.log_code)) {
    gfx1d_getlnlevels(range[0], range[2], n, levels, 1);
    gfx1d_band_table(labelview, frame, levels, 1, 1, range[0], range[2], p.title, plot2d_view_text);
  } else {
    gfx1d_getlevels(range[0], range[2], n, levels, 1);
    gfx1d_band_table(labelview, frame, levels, 1, 0, range[0], range[2], p.title, plot2d_view_text);
  }
  gfx_scaleview(plotview, frame.xlo, frame.ylo, frame.xhi, frame.yhi);
  // Edges and labels run from the first level to the last; with no levels they fall back on the
  // range.
  const double zlo = levels.length > 0 ? levels(1) : range[0];
  const double zhi = levels.length > 0 ? levels(levels.length) : range[2];
  gfx3d_box_edges(plotview, frame, box, zlo, zhi);
  // The floor outline lies on the side of the box the eye looks at.
  const double floor = theta < pi / 2 ? range[0] : range[2];
  trimesh_draw_3d_tboundary(plotview, frame, d.tmeshes, floor, d.spacing, named(13), named(7));
  gfx_setcolor(plotview, frame.axiscolor);
  // Painted after the box edges and the floor outline, so that the surface covers what lies behind
  // it.
  show_surface(plotview, frame, d, data, levels, viewpoint, d.spacing,
               (p.flags & plot_flag_mesh) != 0 ? 1 : 0);
  // The labels over the surface, which would hide those on the far edges.
  gfx3d_box_labels(plotview, frame, box, zlo, zhi, d.axis_labels[0], d.axis_labels[1], p.title);
  gfx_fullclip(plotview);
}

// Fills the plot_surface entry of the driver's table, through which surface_kind is reached;
// nothing in here calls it directly.
int plot2d_surface_register() {
  VEM_TRACE("plot2d_surface");
  doplot_kinds[plot_surface] = surface_kind;
  return 0;
}
