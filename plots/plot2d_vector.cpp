// plot2d: vector plots and grid plots. The parts these pictures are drawn from (which cells
// carry arrows, the plot meshes, the frames) are fixed elsewhere; how the arrows and the
// deformed grid are drawn is this module's own design:
// - a vector plot evaluates its two components at the nodes of the cells that
//   pgrid2_vector_plot_mesh marked, and draws one arrow per marked cell from its centre,
//   the longest as long as the arrows stand apart (the arrow grid's step, or the size of
//   the marked cells when they are wider), coloured by the level of its magnitude as the
//   level table lists it, with a filled head at least a quarter of that spacing; NORM draws
//   every arrow that long, NOTIPS without heads;
// - a grid plot draws every plot cell at the positions its two expressions give, framed on
//   the range of their values, and heads its legend with its title as the other plots do.
#include <algorithm>
#include <cmath>

#include "graphics/gfx.h"
#include "graphics/windat.h"
#include "plots/doplot.h"
#include "plots/pgrid2.h"
#include "plots/plot2d.h"
#include "plots/plot_ranges.h"
#include "problem/pdedat.h"
#include "runtime/vem.h"
#include "runtime/vem_scope.h"

namespace {

constexpr int chart_frame = 0;  // frame slot 1
constexpr float arrow_head = 0.25f;

// The kind data of a plot with two components: data4(slot)(k) for component k = 1, 2.
vector3d& two_fields(plot& p, int32_t slot) {
  slot = std::max<int32_t>(slot, 1);
  if (p.data4.length < slot) vector4d_resize(p.data4, slot, std::max(slot, p.data4.capacity));
  vector3d& d = p.data4(slot);
  if (d.length < 2) vector3d_resize(d, 2, std::max(2, d.capacity));
  return d;
}

const trees_vector& expression(const plot& p, int k) {
  static const trees_vector none{};
  return p.compiled.length >= k ? p.compiled[k] : none;
}

// The spacing of the arrow grid, as the marking of arrow cells lays it out.
double arrow_spacing(const plot_domain& d) {
  const int across = std::max<int>(d.grid[0], 2);
  const int down = std::max<int>(d.grid[1] == 0 ? d.grid[0] : d.grid[1], 2);
  return std::max((d.padded[2] - d.padded[0]) / (across - 1),
                  (d.padded[3] - d.padded[1]) / (down - 1));
}

// The spacing of the arrows as drawn: one arrow to a marked cell, so that arrows on cells
// wider than the arrow grid's step stand about a cell apart.
double drawn_spacing(const plot_domain& d, const vector2t& marked, double h) {
  double area = 0;
  int32_t n = 0;
  for (int32_t m = 1; m <= d.tmeshes.count && m <= marked.length; ++m) {
    const tmesh& t = *d.tmeshes.data[m - 1];
    for (int32_t c = 1; c <= trimesh_cells(t); ++c) {
      if (vectort_if_bit(marked(m), c) == 0) continue;
      const pointd& a = t.points(trimesh_node(t, c, 1));
      const pointd& b = t.points(trimesh_node(t, c, 2));
      const pointd& e = t.points(trimesh_node(t, c, 3));
      area += std::fabs((b.x - a.x) * (e.y - a.y) - (b.y - a.y) * (e.x - a.x)) / 2;
      ++n;
    }
  }
  return n > 0 ? std::max(h, std::sqrt(area / n)) : h;
}

// The band (1 .. levels - 1) a value falls in, by the level list.
int32_t band_of(const vectord& levels, double v) {
  int32_t k = 1;
  while (k + 1 < levels.length && v >= levels(k + 1)) ++k;
  return k;
}

void vector_kind(doplot_job& job) {
  plot& p = *job.p;
  pde* problem = job.problem;
  if (!plot2d_mesh_ready(job)) return;
  vector3d& data = two_fields(p, job.slot);
  plot2d_build_vector_data(problem, p, data);
  if (job.print_only) return;
  gfx1d& frame = problem->win->axes[chart_frame];
  plot_fixcolors(frame, job.colormode, problem->plt->opt.colorcycle,
                 problem->plt->opt.thermal_colors);
  vectord levels{};
  vem_scope<vectord, vectord_free> free_levels(levels);
  plot2d_vector_plot(job.plotview, job.labelview, problem, p, pgrid2_part_rect(p, *job.domain),
                     p.range, data, levels, 10);
  doplot_plot_labels(problem, frame, job.window, job.plotview, p, 1);
}

void grid_kind(doplot_job& job) {
  plot& p = *job.p;
  pde* problem = job.problem;
  if (!plot2d_mesh_ready(job)) return;
  vector3d& data = two_fields(p, job.slot);
  double xrange[4] = {1e300, 0, -1e300, 0}, yrange[4] = {1e300, 0, -1e300, 0};
  plot2d_build_contour_data(problem, p, data(1), xrange, expression(p, 1));
  plot2d_build_contour_data(problem, p, data(2), yrange, expression(p, 2));
  if (job.print_only) return;
  gfx1d& frame = problem->win->axes[chart_frame];
  plot_fixcolors(frame, problem->plt->opt.colormode, problem->plt->opt.colorcycle,
                 problem->plt->opt.thermal_colors);
  plot2d_grid_plot(job.plotview, problem, p, data, xrange, yrange);
  doplot_plot_labels(problem, frame, job.window, job.plotview, p, 1);
  // The legend of a grid plot has no levels: its title and clause above the rule, where
  // every other plot writes them.
  static const vectord none{};
  gfx1d_level_table(job.labelview, frame, none, 0, 1, 0, 0, p.title, p.zoom_text);
}

}  // namespace

void plot2d_build_vector_data(pde* problem, plot& p, vector3d& data) {
  VEM_TRACE("plot2d_build_vector_data");
  const plot_domain& d = problem->plt->domains(p.domain);
  const vector2t* marked = &pgrid2_cell_sets(problem->plt->domains(p.domain));
  double range[4];
  // The plot statement gives one vector-valued expression; two expressions are its
  // components.
  if (p.compiled.length >= 2) {
    plot2d_build_contour_data(problem, p, data(1), range, expression(p, 1), marked);
    plot2d_build_contour_data(problem, p, data(2), range, expression(p, 2), marked);
  } else {
    plot2d_build_contour_data(problem, p, data(1), range, expression(p, 1), marked, 1);
    plot2d_build_contour_data(problem, p, data(2), range, expression(p, 1), marked, 2);
  }
  // The magnitude range over the arrow cells' nodes.
  double lo = 1e300, hi = -1e300;
  for (int32_t m = 1; m <= d.tmeshes.count; ++m) {
    const tmesh& t = *d.tmeshes.data[m - 1];
    for (int32_t c = 1; c <= trimesh_cells(t); ++c) {
      if (m > marked->length || vectort_if_bit((*marked)(m), c) == 0) continue;
      for (int k = 1; k <= t.nodes_per_cell; ++k) {
        const int32_t n = trimesh_node(t, c, k);
        const double a = std::hypot(data(1)(m)(n), data(2)(m)(n));
        lo = std::min(lo, a);
        hi = std::max(hi, a);
      }
    }
  }
  p.range[1] = lo;
  p.range[3] = hi;
}

void plot2d_vector_plot(uint16_t plotview, uint16_t labelview, pde* problem, plot& p,
                        const rectd& rect, double range[4], const vector3d& data, vectord& levels,
                        uint16_t count) {
  VEM_TRACE("plot2d_vector_plot");
  plot_domain& d = problem->plt->domains(p.domain);
  gfx1d& frame = problem->win->axes[chart_frame];
  levels.length = 0;
  const uint16_t n = plot_ranger(range, count, p);
  gfx1d_getlevels(range[0], range[2], n, levels, 1);
  gfx1d_level_table(labelview, frame, levels, 1, 0, range[1], range[3], p.title, p.zoom_text);
  const uint8_t whole = (p.flags & plot_flag_zoom_only) == 0 ? 1 : 0;
  plot_show_frame(plotview, frame, rect, p.log_code, whole, d.axis_labels[0], d.axis_labels[1]);
  const vector2t& marked = pgrid2_cell_sets(d);
  const double h = drawn_spacing(d, marked, arrow_spacing(d));
  const double longest = std::max(std::fabs(range[0]), std::fabs(range[2]));
  const bool norm = (p.flags & plot_flag_norm) != 0;
  const bool tips = (p.flags & plot_flag_notips) == 0;
  for (int32_t m = 1; m <= d.tmeshes.count; ++m) {
    const tmesh& t = *d.tmeshes.data[m - 1];
    for (int32_t c = 1; c <= trimesh_cells(t); ++c) {
      if (m > marked.length || vectort_if_bit(marked(m), c) == 0) continue;
      const double u = trimesh_get_centerval(t, c, data(1)(m));
      const double v = trimesh_get_centerval(t, c, data(2)(m));
      const double a = std::hypot(u, v);
      if (!(a > 0)) continue;
      const double scale = norm ? h / a : longest > 0 ? h / longest : 0;
      pointd at;
      trimesh_get_centroid(at, t, c);
      // The arrow takes the colour of its band's lower level, as that level's row of the
      // legend shows it.
      gfx1d_tablecolor(plotview, frame, band_of(levels, a), levels.length);
      // A head a quarter of the arrow is a speck on a short arrow: it is filled, and at
      // least a quarter of the spacing long, or the whole arrow when that is shorter.
      const double length = scale * a;
      const double head = std::min(1.0, std::max<double>(arrow_head, arrow_head * h / length));
      if (tips)
        gfx1d_arrow(plotview, at, scale * u, scale * v, head, true);
      else
        gfx_drawline(plotview, at, pointd{at.x + scale * u, at.y + scale * v});
    }
  }
  for (int32_t m = 1; m <= d.tmeshes.count; ++m)
    trimesh_draw_tboundary(plotview, *d.tmeshes.data[m - 1], d.spacing, frame.axiscolor,
                           frame.curvecolor);
  gfx_fullclip(plotview);
}

void plot2d_grid_plot(uint16_t plotview, pde* problem, plot& p, const vector3d& data,
                      const double xrange[4], const double yrange[4]) {
  VEM_TRACE("plot2d_grid_plot");
  plot_domain& d = problem->plt->domains(p.domain);
  gfx1d& frame = problem->win->axes[chart_frame];
  const rectd r{xrange[1], yrange[1], xrange[3], yrange[3]};
  plot_show_frame(plotview, frame, r, p.log_code, 1, d.axis_labels[0], d.axis_labels[1]);
  for (int32_t m = 1; m <= d.tmeshes.count; ++m)
    trimesh_draw_tmesh(plotview, *d.tmeshes.data[m - 1], data(1)(m), data(2)(m), frame.curvecolor,
                       0);
  gfx_fullclip(plotview);
}

int plot2d_vector_register() {
  VEM_TRACE("plot2d_vector");
  doplot_kinds[plot_vector] = vector_kind;
  doplot_kinds[plot_grid] = grid_kind;
  return 0;
}
