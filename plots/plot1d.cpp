// plot1d: elevation values, integrals and pictures.
#include "plots/plot1d.h"
#include "graphics/windat.h"

#include <algorithm>
#include <vector>

#include "graphics/gfx.h"
#include "mesh/meshes.h"
#include "plots/doplot.h"
#include "plots/exporter.h"
#include "plots/pgrid1.h"
#include "plots/plot_ranges.h"
#include "plots/trimesh.h"
#include "problem/pdedat.h"
#include "runtime/vem.h"
#include "runtime/vem_scope.h"
#include "symbolic/treeval.h"

namespace {

// Evaluates a plot's compiled expressions at the nodes of its 1D plot meshes and turns the values
// into integrals, curves against distance and printed output. Registration puts elevation_kind
// into the table of plot kinds, and that function runs the steps in order, since integrals,
// picture and printout all read the values computed first. Values are stored by expression, mesh
// and node in mesh order; the drawing step merges the meshes into one sequence along the line. The
// range array carries the data extremes in entries 1 and 3, while entries 0 and 2 serve as axis
// limits once plot_ranger has run.
void free_points(pointd_list& l) { pointd_free(l); }

// Plot kind 0: the 1D plot mesh, the node values of every expression, their integrals, the
// picture with its labels and the printed values.
void elevation_kind(doplot_job& job) {
  plot& p = *job.p;
  pde* problem = job.problem;
  if (job.domain == nullptr || pgrid1_validate_1dplot_mesh(problem, *job.domain) == 0) {
    if (!job.print_only) empty_plot(job.plotview);
    return;
  }
  // Slots count from 1, so a job slot of 0 or less shares slot 1. The data and integral records
  // are grown to the slot here and not shrunk.
  const int32_t slot = std::max<int32_t>(job.slot, 1);
  if (p.data4.length < slot) vector4d_resize(p.data4, slot, std::max(slot, p.data4.capacity));
  vector3d& data = p.data4(slot);
  plot1d_build_line_data(problem, p, data, p.range);
  if (p.integrals.length < slot)
    vector2d_resize(p.integrals, slot, std::max(slot, p.integrals.capacity));
  vectord& in = p.integrals(slot);
  if ((p.flags & plot_flag_integrate) != 0) plot1d_integrate_plot_1d(problem, p, data, in);
  if (!job.print_only) {
    gfx1d& frame = problem->win->axes[1];
    plot_fixcolors(frame, job.colormode, problem->plt->opt.colorcycle,
                   problem->plt->opt.thermal_colors);
    plot1d_elevation(job.plotview, job.labelview, problem, p.index, p.range, data);
    doplot_plot_labels(problem, frame, job.window, job.plotview, p, 1);
  }
  if ((p.flags & plot_flag_print) != 0) exporter_print_lineout(problem, p, data, in, 1);
}

}  // namespace

int plot1d_register() {
  VEM_TRACE("plot1d");
  doplot_kinds[plot_elevation] = elevation_kind;
  return 0;
}

void plot1d_build_line_data(pde* problem, plot& p, vector3d& data, double range[4]) {
  VEM_TRACE("plot1d_build_line_data_0");
  pde& pr = *problem;
  plot_domain& d = pr.plt->domains(p.domain);
  const int32_t ne = p.compiled.length;
  const int32_t nm = d.tmeshes.count;
  vector3d_resize(data, ne, std::max(ne, data.capacity));
  // The extremes start reversed so that the first ordinary value sets both; this is why the two
  // tests below are not an else-if. With no nodes the minimum stays above the maximum. The range
  // spans all expressions together, so their curves fit one axis.
  range[1] = 1e300;
  range[3] = -1e300;
  elements_context context{};
  treeval_point point{};
  vectort done{};
  vem_scope<vectort, vectort_free> free_done(done);
  for (int32_t e = 1; e <= ne; ++e) {
    vector2d& per_mesh = data(e);
    vector2d_resize(per_mesh, nm, std::max(nm, per_mesh.capacity));
    const trees_vector& per_region = p.compiled[e];
    for (int32_t m = 1; m <= nm; ++m) {
      const tmesh& t = trimesh_at(d.tmeshes, m);
      vectord& values = per_mesh(m);
      const int32_t n = t.points.count;
      vectord_resize(values, n, std::max(n, values.capacity));
      vectort_resize(done, n, std::max(n, done.capacity));
      // Node numbers restart in each mesh and every expression needs its own values, so the marks
      // are cleared for each pair of the two.
      vectort_copyto(done, 0);
      for (int32_t c = 1; c <= trimesh_cells(t); ++c) {
        meshes_localize(*d.source, t.refs(c), context, 0);
        const trees* tree = context.region >= 1 && context.region <= per_region.length
                                ? per_region[context.region]
                                : nullptr;
        for (int k = 1; k <= t.nodes_per_cell; ++k) {
          const int32_t node = trimesh_node(t, c, k);
          // A node shared by two cells takes its value from the lower-numbered one. With cells
          // (1,2) and (2,3) in different regions, node 2 gets the tree of the first cell's region.
          if (vectort_if_bit(done, node) != 0) continue;
          vectort_set_bit(done, node);
          const point3d at = pgrid1_node_point(d, t, node);
          const double global[3] = {at.x, at.y, at.z};
          point = treeval_point{};
          point.values = &pr.solution;
          point.t = pr.time;
          point.cell = &context;
          // Needs the work record that meshes_localize filled for this cell; the local coordinates
          // refer to that source cell.
          elements_get_lcoords(point.local, global, context.work, 0.5);
          point.x = at.x;
          point.y = at.y;
          point.z = at.z;
          const double v = treeval_eval(problem, tree, point);
          values(node) = v;
          if (v < range[1]) {
            range[1] = v;
            p.range_at[0] = t.points(node).x;
            p.range_at[1] = v;
          }
          if (v > range[3]) {
            range[3] = v;
            p.range_at[2] = t.points(node).x;
            p.range_at[3] = v;
          }
        }
      }
    }
  }
}

void plot1d_integrate_plot_1d(pde* problem, plot& p, const vector3d& data, vectord& integrals) {
  VEM_TRACE("plot1d_integrate_plot_1d_0");
  plot_domain& d = problem->plt->domains(p.domain);
  const int32_t ne = data.length;
  vectord_resize(integrals, ne, std::max(ne, integrals.capacity));
  for (int32_t e = 1; e <= ne; ++e) {
    double sum = 0;
    for (int32_t m = 1; m <= d.tmeshes.count && m <= data(e).length; ++m)
      sum += trimesh_tintegrate(trimesh_at(d.tmeshes, m), data(e)(m));
    integrals(e) = sum;
  }
}

void plot1d_elevation(uint16_t plotview, uint16_t labelview, pde* problem, uint16_t index,
                      double range[4], const vector3d& data) {
  VEM_TRACE("plot1d_elevation_0");
  pde& pr = *problem;
  plot& p = pr.plt->plots(index);
  plot_domain& d = pr.plt->domains(p.domain);
  gfx1d& frame = pr.win->axes[1];
  const int32_t ne = data.length;
  plot_ranger(range, 2, p);
  if (labelview != 0) plot_legend(labelview, frame, "ELEVATION", p, false, ne);
  if (plotview == 0) return;
  // Extents in reverse order mean no usable limits: 2 and 5 give an axis from 2 to 5, but 1 and 0
  // give one from 0 to the path length.
  const double xlo = d.extent[0] <= d.extent[2] ? d.extent[0] : 0;
  const double xhi = d.extent[0] <= d.extent[2] ? d.extent[2] : d.path.length;
  plot_line_frame(plotview, frame, p, rectd{xlo, range[0], xhi, range[2]}, d.axis_labels[0]);

  // One sequence along the line; a chain's last node ends its piece of the curve.
  vectord distances{};
  vem_scope<vectord, vectord_free> free_distances(distances);
  std::vector<int64_t> keys;
  merge_lineout(distances, keys, d.tmeshes);
  const int32_t n = distances.length;
  vectorb flags{};
  vem_scope<vectorb, vectorb_free> free_flags(flags);
  vectorb_resize(flags, n, n);
  for (int32_t i = 1; i <= n; ++i) {
    // Keys run parallel to distances but count from 0. The decoded cell field holds a node number
    // here, as the lookup in data shows.
    const trimesh_hit h = trimesh_found(keys[static_cast<size_t>(i - 1)]);
    const tmesh& t = trimesh_at(d.tmeshes, h.mesh);
    flags(i) = h.cell <= t.node_tags.length ? t.node_tags(h.cell) : 1;
  }
  pointd_list curve{}, tags{};
  vem_scope<pointd_list, free_points> free_curve(curve), free_tags(tags);
  // One buffer serves all curves: the distances repeat and the values are overwritten for each
  // expression.
  pointd_resize(curve, n, n);
  for (int32_t e = 1; e <= ne; ++e) {
    for (int32_t i = 1; i <= n; ++i) {
      const trimesh_hit h = trimesh_found(keys[static_cast<size_t>(i - 1)]);
      curve(i) = pointd{distances(i), data(e)(h.mesh)(h.cell)};
    }
    gfx1d_tablecolor(plotview, frame, e, ne);
    gfx1d_draw_tagged(plotview, frame, curve, flags, tags, gfx1d_tag_char(e));
  }
  gfx_fullclip(plotview);
}
