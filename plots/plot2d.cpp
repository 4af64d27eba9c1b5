// plot2d: node values of plot meshes, their integral, and contour pictures.
#include "plots/plot2d.h"
#include "graphics/windat.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/poly.h"
#include "graphics/gfx.h"
#include "graphics/gfx3d.h"
#include "graphics/gfxfont.h"
#include "graphics/gfxscren.h"
#include "mesh/meshes.h"
#include "plots/contour_trace.h"
#include "plots/doplot.h"
#include "plots/exporter.h"
#include "plots/pgrid2.h"
#include "plots/plot_ranges.h"
#include "problem/pdedat.h"
#include "runtime/vem.h"
#include "runtime/vem_scope.h"
#include "symbolic/treeval.h"

namespace {

// Evaluates an expression at the nodes of a plot's 2D meshes, integrates it and draws it as level
// lines or painted bands. contour_kind runs the sequence from mesh check to printout and metafile.
// For lines, each level is traced cell by cell: node values become polynomial coefficients, the
// edges are searched for crossings, and the pieces found are joined across cells. Field bounds per
// cell, computed once per picture, let a level pass over cells it cannot reach. The polylines,
// tags, bounds and crossing list are shared globals, so one picture must be finished before
// another begins.
constexpr double below_1e37 = 9.999999999999998e36;

pointv2d polylines;  // the pieces of one level, reused from level to level
pointd_list tags;    // where the labelled curves of the current plot carry their tags

void release_work() {
  pointv2d_free(polylines, 1);
  pointd_free(tags);
}

// ---- Field bounds over a cell --------------------------------------------------------------

// The smallest and largest Bernstein coefficient of the cell's polynomial of degree d: the
// field over the cell lies between them.
void bernstein_bounds(const double* coef, int d, double& lo, double& hi) {
  // Factorials up to 3 limit d to cubics.
  static const double fact[4] = {1, 1, 2, 6};
  double beta[4][4] = {};
  for (int i = 0; i <= d; ++i)
    for (int j = 0; i + j <= d; ++j) {
      // coef[4 * i + j] belongs to l1^i l2^j, where l1 and l2 are the first two local coordinates
      // of the triangle.
      const double cij = coef[4 * i + j];
      if (cij == 0) continue;
      const int r = d - i - j;
      // Each term is raised to degree d by multiplying it with (l1 + l2 + l3)^r, which equals 1,
      // and then divided by the Bernstein factor d!/(I! J! e!). For d = 2 the field l1 gives 1 at
      // (2,0), 0.5 at (1,0) and (1,1) and 0 elsewhere, hence the bounds 0 and 1.
      for (int a = 0; a <= r; ++a)
        for (int b = 0; a + b <= r; ++b) {
          const int e = r - a - b, I = i + a, J = j + b;
          beta[I][J] +=
              cij * fact[r] / (fact[a] * fact[b] * fact[e]) * fact[I] * fact[J] * fact[e] / fact[d];
        }
    }
  lo = 1e300;
  hi = -1e300;
  for (int I = 0; I <= d; ++I)
    for (int J = 0; I + J <= d; ++J) {
      lo = std::min(lo, beta[I][J]);
      hi = std::max(hi, beta[I][J]);
    }
}

// Per plot mesh, per cell: the bounds of the field, two entries a cell.
std::vector<std::vector<double>> bounds;

void fill_bounds(plot_domain& d, const vector2d& data) {
  if (bounds.size() < static_cast<size_t>(d.tmeshes.count))
    bounds.resize(static_cast<size_t>(d.tmeshes.count));
  double u[basisfun_max_functions], coef[poly_coef_count];
  for (int32_t m = 1; m <= d.tmeshes.count; ++m) {
    const tmesh& t = trimesh_at(d.tmeshes, m);
    std::vector<double>& b = bounds[static_cast<size_t>(m - 1)];
    b.resize(2 * static_cast<size_t>(trimesh_cells(t)));
    // Meshes beyond the data get no bounds; level_lines stops at data.length as well, so their
    // entries are not read.
    if (m > data.length) continue;
    const vectord& values = data(m);
    const int npc = t.nodes_per_cell;
    for (int32_t c = 1; c <= trimesh_cells(t); ++c) {
      double lo = 1e300, hi = -1e300;
      for (int k = 1; k <= npc; ++k) u[k - 1] = values(trimesh_node(t, c, k));
      // A linear field takes its extremes at the corners. Bases 5 and 6 are of degree 2 and 3 and
      // can bulge beyond their node values, so they need the Bernstein bounds.
      if (t.basis == 4 || npc == 3) {
        lo = std::min({u[0], u[1], u[2]});
        hi = std::max({u[0], u[1], u[2]});
      } else if (t.basis == 5 || t.basis == 6) {
        std::fill(coef, coef + poly_coef_count, 0.0);
        poly_poly_coef(coef, u, t.basis);
        bernstein_bounds(coef, t.basis - 3, lo, hi);
      } else {
        lo = -1e300;  // never skipped: poly_cell reports the basis
        hi = 1e300;
      }
      b[2 * static_cast<size_t>(c - 1)] = lo;
      b[2 * static_cast<size_t>(c - 1) + 1] = hi;
    }
  }
}

// Whether the field of the cell stays off the level by more than the crossing margin (the
// edge roots are taken 1e-6 beyond the ends of an edge), so that it yields no crossing.
bool misses(double lo, double hi, double level) {
  // For a cell between 0 and 10 the margin is 0.001: level 10.0005 is still traced, level 10.002
  // is skipped. A constant cell has margin 0 and is kept just for a level equal to its value.
  const double margin = 1e-4 * (hi - lo);
  return lo - level > margin || level - hi > margin;
}

// ---- One level -----------------------------------------------------------------------------

void level_lines(pointv2d& lines, plot_domain& d, const vector2d& data, double level,
                 double spacing, bool skip) {
  // Empties the list but leaves its storage for the next level.
  lines.count = 0;
  elements_work work;
  int32_t visited = 0;
  for (int32_t m = 1; m <= d.tmeshes.count && m <= data.length; ++m) {
    const tmesh& t = trimesh_at(d.tmeshes, m);
    const vectord& values = data(m);
    // With skip set, fill_bounds must have run for these same meshes and data; both callers see to
    // that.
    const double* b = skip ? bounds[static_cast<size_t>(m - 1)].data() : nullptr;
    for (int32_t c = 1; c <= trimesh_cells(t); ++c) {
      if (++visited % 1000 == 0) gfxscren_dispatch(0);
      if (b != nullptr && misses(b[2 * (c - 1)], b[2 * (c - 1) + 1], level)) continue;
      // The cell has to be localized first, because poly_cell maps its crossings to plot
      // coordinates through work.
      trimesh_tlocalize(work, t, c);
      poly_cell(lines, t, c, values, level, work, spacing);
    }
  }
  // Joining waits until all cells are done, so that pieces from neighbouring cells, and from
  // different meshes, can meet. Ends count as touching within a tenth of the spacing.
  merge_polylines(lines, 0.1 * spacing);
}

// The field minus the level along edge 1 (l1 = 0, l2 = 1 - t), 2 (l1 = t, l2 = 0) or 3
// (l1 = 1 - t, l2 = t) as q[0] + q[1] t + q[2] t^2 + q[3] t^3.
void edge_restriction(double q[4], const double* coef, int d, int edge, double level) {
  // Along an edge l1 = a1 + b1 t and l2 = a2 + b2 t. The tables are indexed by edge number, so
  // entry 0 is unused.
  static const double a1[4] = {0, 0, 0, 1}, b1[4] = {0, 0, 1, -1};
  static const double a2[4] = {0, 1, 0, 0}, b2[4] = {0, -1, 0, 1};
  double p1[4][4] = {}, p2[4][4] = {};
  p1[0][0] = p2[0][0] = 1;
  // Row i of p1 holds the powers of t in l1^i, made from the row before by one multiplication with
  // a1 + b1 t; p2 does the same for l2. On edge 3 the row for l1^2 is 1, -2, 1.
  for (int i = 1; i <= d; ++i)
    for (int k = 0; k <= i; ++k) {
      p1[i][k] = (k < i ? p1[i - 1][k] * a1[edge] : 0) + (k > 0 ? p1[i - 1][k - 1] * b1[edge] : 0);
      p2[i][k] = (k < i ? p2[i - 1][k] * a2[edge] : 0) + (k > 0 ? p2[i - 1][k - 1] * b2[edge] : 0);
    }
  for (int k = 0; k < 4; ++k) q[k] = 0;
  for (int i = 0; i <= d; ++i)
    for (int j = 0; i + j <= d; ++j) {
      const double cij = coef[4 * i + j];
      if (cij == 0) continue;
      for (int x = 0; x <= i; ++x)
        for (int y = 0; y <= j; ++y) q[x + y] += cij * p1[i][x] * p2[j][y];
    }
  // Taking the level off the constant term makes the crossings the roots of q. For 3 + 2 l1 + 5 l2
  // on edge 3 with level 4, q becomes 1 + 3t.
  q[0] -= level;
}

// The level set of a linear field in a triangle is one segment. A level the field takes at
// two corners runs along their side, whose round-off zeros can add a third crossing inside
// it: the two crossings farthest apart, the segment's ends, are kept as the first two.
void keep_segment_ends(crossing_list& cr) {
  if (cr.count != 3) return;
  int keep0 = 0, keep1 = 1;
  double best = -1;
  for (int i = 0; i < 3; ++i) {
    // The pairs are 0-1, 1-2 and 2-0, compared by squared distance in local coordinates; on a tie
    // the earlier pair stays.
    const int j = (i + 1) % 3;
    double d2 = 0;
    for (int k = 0; k < 3; ++k)
      d2 += (cr.points[i][k] - cr.points[j][k]) * (cr.points[i][k] - cr.points[j][k]);
    if (d2 > best) best = d2, keep0 = std::min(i, j), keep1 = std::max(i, j);
  }
  // keep0 is the smaller index, so keep1 is at least 1 and filling entry 0 cannot destroy the
  // point still to be copied into entry 1.
  for (int k = 0; k < 5; ++k) {
    cr.points[0][k] = cr.points[keep0][k];
    cr.points[1][k] = cr.points[keep1][k];
  }
  cr.edges[0] = cr.edges[keep0];
  cr.edges[1] = cr.edges[keep1];
  // Both ends are marked live again, since line_contour ignores crossings that are not.
  cr.live[0] = cr.live[1] = 1;
  cr.count = 2;
}

pointd centroid_of(const tmesh& t, int32_t c) {
  pointd p{};
  trimesh_get_centroid(p, t, c);
  return p;
}

}  // namespace

// ---- Cells -----------------------------------------------------------------------------------

void line_contour(pointv2d& lines, const crossing_list& cr, elements_work& cell, double) {
  if (cr.count <= 1) return;
  pointd ends[2];
  int live = 0;
  for (int k = 0; k < cr.count; ++k) {
    if (cr.live[k] == 0) continue;
    // ends has room for two points, so a third live crossing stops the run before it is stored.
    if (live == 2) vem_fatal_here("TOO MANY CROSSINGS");
    const double local[4] = {cr.points[k][0], cr.points[k][1], cr.points[k][2], 0};
    double g[3];
    elements_get_gcoords(g, local, cell);
    ends[live++] = pointd{g[0], g[1]};
  }
  if (live < 2) return;
  // The polyline is added only once both ends are known. poly_cell relies on this: a grown count
  // tells it that a complete segment was appended.
  pointd_list& line = contour_new_polyline(lines);
  pointd_one_more(line, ends[0]);
  pointd_one_more(line, ends[1]);
}

void poly_cell(pointv2d& lines, const tmesh& t, int32_t c, const vectord& values, double level,
               elements_work& cell, double spacing) {
  if (t.basis < 4 || t.basis > 6) pdedat_exec_err("Illegal Basis");
  double u[basisfun_max_functions], coef[poly_coef_count] = {};
  for (int k = 1; k <= t.nodes_per_cell; ++k) u[k - 1] = values(trimesh_node(t, c, k));
  poly_poly_coef(coef, u, t.basis);
  // The crossing routines below take no list; they report through this shared one, so it must be
  // emptied for each cell.
  crossing_list& cr = crossing_crossings;
  cr.count = 0;
  // Bases 4, 5 and 6 stand for degrees 1, 2 and 3, which picks the root finder; its coefficients
  // go in from the highest power down.
  const int d = t.basis - 3;
  double q[4];
  for (uint16_t edge = 1; edge <= 3; ++edge) {
    edge_restriction(q, coef, d, edge, level);
    if (d == 1)
      crossing_bcross1(q[1], q[0], edge, 1e-6);
    else if (d == 2)
      crossing_bcross2(q[2], q[1], q[0], edge, 1e-6);
    else
      crossing_bcross3(q[3], q[2], q[1], q[0], edge, 1e-6);
  }
  crossing_clean_crossings(cr);
  if (d == 1) {
    keep_segment_ends(cr);
    const int32_t before = lines.count;
    line_contour(lines, cr, cell, level);
    // Pieces join end to start, so a segment runs with the higher values on its left, as
    // the traced pieces of curved cells do.
    if (lines.count > before && cr.count >= 2) {
      // The product tested below is the slope of the field to the left of the segment, in local
      // coordinates. For the field l1 and a segment from (0.5,0) to (0.5,0.5) it is -0.5, so the
      // ends are swapped and the larger l1 lies on the left.
      const double dl1 = cr.points[1][0] - cr.points[0][0], dl2 = cr.points[1][1] - cr.points[0][1];
      if (dl1 * coef[1] - dl2 * coef[4] < 0)
        std::swap(lines(lines.count)(1), lines(lines.count)(2));
    }
    return;
  }
  cell_contour(lines, cr, coef, t.basis, cell, level, spacing);
}

// ---- Node values -------------------------------------------------------------------------

void plot2d_build_contour_data(pde* problem, plot& p, vector2d& data, double range[4],
                               const trees_vector& per_region, const vector2t* only,
                               int component) {
  VEM_TRACE("plot2d_build_contour_data_0");
  pde& pr = *problem;
  plot_domain& d = pr.plt->domains(p.domain);
  treeval_point point{};
  elements_context context{};
  point.values = &pr.solution;
  point.t = pr.time;
  point.cell = &context;
  // A cut plane has one normal for all its cells, so it is set once, outside the loops.
  if (d.cut != 0)
    for (int k = 0; k < 3; ++k) point.normal[k] = d.cutplane.plane[k];
  // The extremes start reversed so that ordinary values replace them; if no node is evaluated, the
  // minimum stays above the maximum.
  range[1] = below_1e37;
  range[3] = -below_1e37;
  const int32_t meshes_n = d.tmeshes.count;
  vector2d_resize(data, meshes_n, std::max(meshes_n, data.capacity));
  vectort done{};
  vem_scope<vectort, vectort_free> free_done(done);
  const bool three = pr.dim == 3;
  for (int32_t m = 1; m <= meshes_n; ++m) {
    const tmesh& t = trimesh_at(d.tmeshes, m);
    vectord& values = data(m);
    const int32_t n = t.points.count;
    vectord_resize(values, n, std::max(n, values.capacity));
    vectort_resize(done, n, std::max(n, done.capacity));
    vectort_copyto(done, 0);
    // Nodes that no selected cell touches keep this 0. They are not evaluated, so these zeros do
    // not enter the range.
    if (only != nullptr) vectord_copyto(values, 0.0);
    for (int32_t c = 1; c <= trimesh_cells(t); ++c) {
      if (only != nullptr && (m > only->length || vectort_if_bit((*only)(m), c) == 0)) continue;
      meshes_localize(*d.source, t.refs(c), context, 0);
      // A region without an entry leaves the tree null, and the evaluator is called with it as it
      // is.
      const trees* tree = context.region >= 1 && context.region <= per_region.length
                              ? per_region[context.region]
                              : nullptr;
      // The side sits in the bits above the low byte of the cell flags: 0x0203 gives side 2. It
      // stays set for all nodes of the cell.
      if (three && d.surface != 0) point.side = static_cast<uint8_t>(t.cell_flags(c) >> 8);
      for (int k = 1; k <= t.nodes_per_cell; ++k) {
        const int32_t node = trimesh_node(t, c, k);
        // Nodes shared by cells of different regions, or different sides, keep the value from the
        // first cell evaluated.
        if (vectort_if_bit(done, node) != 0) continue;
        double global[3] = {t.points(node).x, t.points(node).y, 0};
        // In three dimensions the mesh points are positions in the plot plane and points3d holds
        // the places in space. Evaluation uses the latter, while range_at records the former,
        // because the extreme marks are drawn in the plot.
        if (three && t.points3d.count >= node) {
          global[0] = t.points3d(node).x;
          global[1] = t.points3d(node).y;
          global[2] = t.points3d(node).z;
        }
        elements_get_lcoords(point.local, global, context.work, 0.5);
        point.x = global[0];
        point.y = global[1];
        point.z = global[2];
        double v;
        if (component == 0) {
          v = treeval_eval(problem, tree, point);
        } else {
          double xyz[3] = {0, 0, 0};
          treeval_eval_vec(problem, xyz, tree, point);
          // Components count from 1, so component 2 reads xyz[1]; 0 selects the scalar evaluation
          // above.
          v = xyz[component - 1];
        }
        values(node) = v;
        if (v > range[3]) {
          range[3] = v;
          p.range_at[2] = t.points(node).x;
          p.range_at[3] = t.points(node).y;
        }
        if (v < range[1]) {
          range[1] = v;
          p.range_at[0] = t.points(node).x;
          p.range_at[1] = t.points(node).y;
        }
        if (node % 1000 == 0) gfxscren_dispatch(0);
        vectort_set_bit(done, node);
      }
    }
  }
}

double plot2d_integrate_plot_2d(pde* problem, plot& p, const vector2d& data) {
  VEM_TRACE("plot2d_integrate_plot_2d_0");
  plot_domain& d = problem->plt->domains(p.domain);
  double sum = 0;
  for (int32_t m = 1; m <= d.tmeshes.count && m <= data.length; ++m)
    sum += trimesh_tintegrate(trimesh_at(d.tmeshes, m), data(m));
  return sum;
}

void plot2d_invalidate_plotmeshes(pde* problem) {
  VEM_TRACE("plot2d_invalidate_plotmeshes_0");
  // Without a problem or its plot tables there is nothing to mark and the call does nothing.
  if (problem == nullptr || problem->plt == nullptr) return;
  plot_domain_table& t = problem->plt->domains;
  // Only the mark is cleared; the mesh storage stays until the domain is next validated or freed.
  for (int32_t i = 1; i <= t.count; ++i) t(i).valid = 0;
}

// ---- Pictures ------------------------------------------------------------------------------

void plot2d_level_lines(pointv2d& lines, plot_domain& d, const vector2d& data, double level,
                        double spacing, bool skip) {
  // The bounds are refilled on each call, because the data may differ from the last one.
  // poly_contour fills them once for all its levels instead.
  if (skip) fill_bounds(d, data);
  level_lines(lines, d, data, level, spacing, skip);
}

// Both drawing forms call this last, so the mesh boundaries lie over the lines or bands.
static void draw_boundaries(uint16_t view, plot_domain& d, double spacing) {
  for (int32_t m = 1; m <= d.tmeshes.count; ++m)
    trimesh_draw_tboundary(view, trimesh_at(d.tmeshes, m), spacing, 3, 8);
}

void poly_contour(uint16_t view, gfx1d& frame, plot_domain& d, const vector2d& data,
                  const vectord& levels, double spacing) {
  VEM_TRACE("poly_contour");
  polylines.count = 0;
  if (polylines.capacity < 500) pointv2d_resize(polylines, 0, 500);
  // The bounds depend on the data and not on the level, so one pass before the loop serves every
  // level.
  fill_bounds(d, data);
  for (int32_t k = 1; k <= levels.length; ++k) {
    // The level's number k selects both its colour and its tag character, which ties the curves to
    // the legend.
    gfx1d_tablecolor(view, frame, k, levels.length);
    level_lines(polylines, d, data, levels(k), spacing, true);
    for (int32_t i = 1; i <= polylines.count; ++i)
      gfx1d_draw_tagged(view, frame, polylines(i), tags, gfx1d_tag_char(k));
    gfxscren_dispatch(0);
  }
  draw_boundaries(view, d, spacing);
}

void poly_paint(uint16_t view, gfx1d& frame, plot_domain& d, const vector2d& data,
                const vectord& levels, double spacing) {
  VEM_TRACE("poly_paint");
  const int32_t meshes_n = d.tmeshes.count;
  // Unlike the line drawing, which passes over meshes without data, painting indexes data by mesh
  // number unchecked and so insists on equal counts.
  if (data.length != meshes_n) vem_fatal_here("UPLOT SIZE MISMATCH");
  const rectd padded{d.padded[0], d.padded[1], d.padded[2], d.padded[3]};
  int32_t visited = 0;
  tmesh sub{};
  vectord sub_values{};
  vem_scope<tmesh, trimesh_free> free_sub(sub);
  vem_scope<vectord, vectord_free> free_sub_values(sub_values);
  // Paints one flat triangle from the first three nodes of a cell, with the colour bands taken
  // from their values.
  auto paint = [&](const tmesh& t, const vectord& u, int32_t c) {
    const int32_t a = trimesh_node(t, c, 1), b = trimesh_node(t, c, 2), e = trimesh_node(t, c, 3);
    gfx3d_paint(view, frame, t.points(a), t.points(b), t.points(e), u(a), u(b), u(e), levels);
  };
  for (int32_t m = 1; m <= meshes_n; ++m) {
    const tmesh& t = trimesh_at(d.tmeshes, m);
    const vectord& u = data(m);
    for (int32_t c = trimesh_cells(t); c >= 1; --c) {
      if (++visited % 1000 == 0) gfxscren_dispatch(0);
      // With surface_flag set, a cell is painted from its three corners even if it has more nodes,
      // and the test against the padded rectangle is dropped.
      if (d.surface_flag != 0 || t.nodes_per_cell == 3) {
        if (d.surface_flag != 0 || rectd_inside(padded, centroid_of(t, c))) paint(t, u, c);
        continue;
      }
      // A cell with more nodes is split into linear triangles, each tested by its own centroid, so
      // a cell at the rim can be painted in part.
      trimesh_tlinearize(sub, sub_values, t, c, u);
      for (int32_t s = 1; s <= trimesh_cells(sub); ++s)
        if (rectd_inside(padded, centroid_of(sub, s))) paint(sub, sub_values, s);
    }
  }
  draw_boundaries(view, d, spacing);
}

void plot2d_contour_plot(uint16_t plotview, uint16_t labelview, pde* problem, plot& p,
                         const rectd& rect, double range[4], vector2d& data, vectord& levels,
                         uint16_t count) {
  VEM_TRACE("plot2d_contour_plot_0");
  pde& pr = *problem;
  plot_domain& d = pr.plt->domains(p.domain);
  gfx1d& frame = pr.win->axes[2];
  levels.length = 0;
  tags.count = 0;
  // Must come before the levels are chosen: it settles range[0] and range[2] and returns the
  // number of levels to aim for.
  const uint16_t n = plot_ranger(range, count, p);
  const uint8_t painted = (p.flags & plot_flag_painted) != 0 ? 1 : 0;
  const bool logarithmic = p.log_code == 1 || p.log_code == 3 || p.log_code == 5 || p.log_code == 7;
  if (logarithmic) {
    // With levels 1, 10, 100, 1000 and range[2] = 500, a line plot keeps 1, 10, 100 and a painted
    // plot keeps all four. The trimming leaves at least one level and precedes the legend, so both
    // show the same list.
    gfx1d_getlnlevels(range[0], range[2], n, levels, painted);
    // The logarithmic choice ends with the first level above the range, the top of the top
    // band of a painted plot. Lines come only at levels inside the range: listed in a
    // line plot's legend, that level would name a line drawn nowhere.
    if (painted == 0)
      while (levels.length > 1 && levels(levels.length) > range[2]) --levels.length;
  } else {
    gfx1d_getlevels(range[0], range[2], n, levels, painted);
  }
  if (painted != 0)
    gfx1d_band_table(labelview, frame, levels, 1, logarithmic ? 1 : 0, range[1], range[3], p.title,
                     p.zoom_text);
  else
    gfx1d_level_table(labelview, frame, levels, 1, logarithmic ? 1 : 0, range[1], range[3], p.title,
                      p.zoom_text);
  const uint8_t whole = (p.flags & plot_flag_zoom_only) == 0 ? 1 : 0;
  plot_show_frame(plotview, frame, rect, p.log_code, whole, d.axis_labels[0], d.axis_labels[1]);
  rectd clip{};
  // The clip is 5 percent larger than the frame's rectangle, so curves and boundaries that run
  // along the frame are not cut.
  expand_box(clip, rect, 1.05);
  gfx_setclip(plotview, clip);
  if (painted != 0)
    poly_paint(plotview, frame, d, data, levels, d.spacing);
  else
    poly_contour(plotview, frame, d, data, levels, d.spacing);
  // The clip is lifted before the marks, so an extreme at the border still shows its whole letter.
  // The text is centred to put the letter on the point itself; range_at comes from
  // plot2d_build_contour_data, which must have run before.
  gfx_fullclip(plotview);
  gfx_setcolor(plotview, frame.labelcolor);
  gfx_textcenter(plotview, 0.5f, 0.5f);
  gfx_drawtext(plotview, pointd{p.range_at[0], p.range_at[1]}, "o");
  gfx_drawtext(plotview, pointd{p.range_at[2], p.range_at[3]}, "x");
  release_work();
}

namespace {

// Plot kind 3: the node values of the first expression, the integral, the picture with its
// labels, the printed values and the metafile.
void contour_kind(doplot_job& job) {
  plot& p = *job.p;
  pde* problem = job.problem;
  if (!plot2d_mesh_ready(job)) return;
  // The box is known once the plot mesh is (a cut plane's lies in the plot plane).
  job.rect = pgrid2_part_rect(p, *job.domain);
  vector2d& data = plot2d_kind_data(p, job.slot);
  // A plot without a compiled expression passes this empty list, so every cell then gets a null
  // tree.
  static const trees_vector none{};
  plot2d_build_contour_data(problem, p, data, p.range,
                            p.compiled.length >= 1 ? p.compiled[1] : none);
  if ((p.flags & plot_flag_integrate) != 0) plot2d_store_integral(problem, p, job.slot, data);
  if (!job.print_only) {
    gfx1d& frame = problem->win->axes[2];
    plot_fixcolors(frame, job.colormode, problem->plt->opt.colorcycle,
                   problem->plt->opt.thermal_colors);
    vectord levels{};
    vem_scope<vectord, vectord_free> free_levels(levels);
    plot2d_contour_plot(job.plotview, job.labelview, problem, p, job.rect, p.range, data, levels,
                        problem->plt->opt.contours);
    doplot_plot_labels(problem, frame, job.window, job.plotview, p, 1);
  }
  // Printing does not depend on the drawing and also happens for a job that only prints; the
  // metafile needs a window other than 0.
  if ((p.flags & plot_flag_print) != 0) {
    const double box[4] = {job.rect.xlo, job.rect.ylo, job.rect.xhi, job.rect.yhi};
    exporter_print_2dplot(problem, p, box, data, 1);
  }
  if ((p.flags & plot_flag_emf) != 0 && job.window != 0) exporter_emf_plot(job.window, problem, p);
}

}  // namespace

bool plot2d_mesh_ready(doplot_job& job) {
  if (job.domain != nullptr && pgrid2_validate_plot_mesh(job.problem, *job.domain) != 0)
    return true;
  if (!job.print_only) empty_plot(job.plotview);
  return false;
}

vector2d& plot2d_kind_data(plot& p, int32_t slot) {
  // Slots 0 and below mean slot 1, the same rule as in plot2d_store_integral, so values and
  // integral end up under one number.
  slot = std::max<int32_t>(slot, 1);
  if (p.data3.length < slot) vector3d_resize(p.data3, slot, std::max(slot, p.data3.capacity));
  // The reference points into p.data3. Growing that container for a higher slot can move its
  // contents, so fetch it again after such a call.
  return p.data3(slot);
}

void plot2d_store_integral(pde* problem, plot& p, int32_t slot, const vector2d& data) {
  slot = std::max<int32_t>(slot, 1);
  if (p.integrals.length < slot)
    vector2d_resize(p.integrals, slot, std::max(slot, p.integrals.capacity));
  vectord& in = p.integrals(slot);
  // The slot's integral record is cut to one entry, since this plot kind has a single expression.
  vectord_resize(in, 1, std::max(1, in.capacity));
  in(1) = plot2d_integrate_plot_2d(problem, p, data);
}

int plot2d_register() {
  VEM_TRACE("plot2d");
  doplot_kinds[plot_contour] = contour_kind;
  plot2d_surface_register();
  plot2d_vector_register();
  return 0;
}
