// doplot3: mesh and domain pictures, the status mesh and the 3D grid plot. What the driver
// asks of these (that they draw into the views it names) is fixed; what they draw is this
// module's own design: cell outlines and boundary sides in the frame's curve and axis
// colours, domain edges in its axis colour, and the outer faces of a tetrahedral mesh as
// patches painted farthest first, in the frame's background and axis colours.
#include "plots/doplot3.h"
#include "graphics/windat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "domain/domain.h"
#include "fem/basisfun.h"
#include "fem/elements.h"
#include "graphics/gfx.h"
#include "graphics/gfx3d.h"
#include "mesh/meshes.h"
#include "plots/doplot.h"
#include "plots/plot2d.h"
#include "plots/plot_ranges.h"
#include "problem/pdedat.h"
#include "runtime/vem.h"
#include "symbolic/treeval.h"

namespace {

constexpr int chart_frame = 0;    // frame slot 1
constexpr int picture_frame = 3;  // frame slot 4

// Face s of a tetrahedron lies opposite vertex s; its vertices counter-clockwise seen from
// outside.
constexpr int face_vertices[4][3] = {{2, 4, 3}, {3, 4, 1}, {4, 2, 1}, {1, 2, 3}};
// Side s of a triangle runs between its other two vertices; its side nodes by node count.
constexpr int side_ends[3][2] = {{2, 3}, {3, 1}, {1, 2}};

// A side of a plane cell through its side nodes.
void draw_side(uint16_t view, const meshes& mesh, const meshes_cell& c, int s) {
  const int nodes = c.nodes.length;
  int order[4] = {side_ends[s - 1][0], 0, 0, side_ends[s - 1][1]};
  int n = 2;
  if (nodes >= 9) {
    order[1] = 3 + s;
    order[2] = 6 + s;
    n = 4;
  } else if (nodes >= 6) {
    order[1] = 3 + s;
    order[2] = order[3];
    n = 3;
  } else {
    order[1] = order[3];
  }
  const meshes_node& a = mesh.nodes(c.nodes(order[0]));
  gfx_moveto(view, a.x, a.y);
  for (int k = 1; k < n; ++k) {
    const meshes_node& p = mesh.nodes(c.nodes(order[k]));
    gfx_drawto(view, p.x, p.y);
  }
}

// One outer face of a tetrahedral mesh: its projected corners and mean depth.
struct face_patch {
  pointd p[3];
  double depth;
};

// The positions of a cell's vertices: its nodes, or the expressions' values there.
using vertex_fn = point3d (*)(pde* problem, const meshes& mesh, int32_t cell, int vertex,
                              const trees_vector2* expressions);

point3d node_position(pde*, const meshes& mesh, int32_t cell, int v, const trees_vector2*) {
  const meshes_node& n = mesh.nodes(mesh.cells(cell).nodes(v));
  return point3d{n.x, n.y, n.z};
}

point3d expression_position(pde* problem, const meshes& mesh, int32_t cell, int v,
                            const trees_vector2* expressions) {
  static elements_context context;
  meshes_localize(mesh, cell, context, 0);
  const meshes_node& n = mesh.nodes(mesh.cells(cell).nodes(v));
  treeval_point point{};
  point.x = n.x;
  point.y = n.y;
  point.z = n.z;
  point.local[v - 1] = 1;
  point.cell = &context;
  point.values = &problem->solution;
  point.t = problem->time;
  double out[3] = {n.x, n.y, n.z};
  for (int k = 1; k <= 3 && k <= expressions->length; ++k) {
    const trees_vector& per_region = (*expressions)[k];
    const trees* tree = context.region >= 1 && context.region <= per_region.length
                            ? per_region[context.region]
                            : nullptr;
    if (tree != nullptr) out[k - 1] = treeval_eval(problem, tree, point);
  }
  return point3d{out[0], out[1], out[2]};
}

// The outer faces of the mesh at the given vertex positions, mapped through the frame seen
// from the view point, and painted farthest first.
void outer_faces(uint16_t view, gfx1d& frame, pde* problem, double viewpoint[3], vertex_fn at,
                 const trees_vector2* expressions, uint8_t fill) {
  const meshes& mesh = *problem->mesh;
  std::vector<std::array<point3d, 3>> faces;
  rect3d box{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
  for (int32_t c = 1; c <= mesh.cells.count; ++c) {
    const meshes_cell& r = mesh.cells(c);
    if (!r.alive || basisfun_vertices[basisfun_index(r.basis)] != 4) continue;
    for (int s = 1; s <= 4; ++s) {
      if (r.nabor[s - 1] != 0) continue;
      std::array<point3d, 3> f;
      for (int j = 0; j < 3; ++j) {
        f[static_cast<size_t>(j)] = at(problem, mesh, c, face_vertices[s - 1][j], expressions);
        const point3d& p = f[static_cast<size_t>(j)];
        box = rect3d{std::min(box.xlo, p.x), std::min(box.ylo, p.y), std::min(box.zlo, p.z),
                     std::max(box.xhi, p.x), std::max(box.yhi, p.y), std::max(box.zhi, p.z)};
      }
      faces.push_back(f);
    }
  }
  if (faces.empty()) return;
  const double rect[4] = {box.xlo, box.ylo, box.xhi, box.yhi};
  plot_validate_viewpoint(viewpoint, rectd{rect[0], rect[1], rect[2], rect[3]});
  point3d vp{viewpoint[0], viewpoint[1], viewpoint[2]};
  gfx3d_plotmap3(frame, box, vp, 0, 1, 1, 0, 1.1);
  viewpoint[0] = vp.x;
  viewpoint[1] = vp.y;
  gfx_scaleview(view, frame.xlo, frame.ylo, frame.xhi, frame.yhi);
  std::vector<face_patch> patches(faces.size());
  for (size_t i = 0; i < faces.size(); ++i) {
    double depth = 0;
    for (int j = 0; j < 3; ++j)
      depth += gfx3d_project(patches[i].p[j], frame, faces[i][static_cast<size_t>(j)]);
    patches[i].depth = depth / 3;
  }
  std::stable_sort(patches.begin(), patches.end(),
                   [](const face_patch& a, const face_patch& b) { return a.depth > b.depth; });
  for (const face_patch& f : patches) {
    if (fill != 0) {
      gfx3d_patch(view, f.p[0], f.p[1], f.p[2], frame.background, frame.axiscolor);
    } else {
      gfx_setcolor(view, frame.axiscolor);
      gfx_drawline(view, f.p[0], f.p[1]);
      gfx_drawline(view, f.p[1], f.p[2]);
      gfx_drawline(view, f.p[2], f.p[0]);
    }
  }
  gfx_gflush();
}

// Plot kind 2: the 3D grid, its labels, and the view text over a level table without levels.
void grid3_kind(doplot_job& job) {
  plot& p = *job.p;
  pde* problem = job.problem;
  if (job.print_only) return;
  gfx1d& frame = problem->win->axes[picture_frame];
  plot_fixcolors(frame, problem->colormode, problem->colorcycle, problem->thermal_colors);
  doplot3_grid_plot3(job.plotview, frame, problem, p.viewpoint, p.compiled,
                     (p.flags & plot_flag_painted) != 0 ? 1 : 0);
  doplot_plot_labels(problem, frame, job.window, job.plotview, p, 1);
  plot2d_view_string(plot2d_view_text, point3d{p.viewpoint[0], p.viewpoint[1], p.viewpoint[2]});
  static const vectord none{};
  gfx1d_level_table(job.labelview, frame, none, 1, 1, 0, 0, p.title, plot2d_view_text);
}

}  // namespace

int doplot3_register() {
  VEM_TRACE("doplot3");
  doplot_kinds[plot_grid3] = grid3_kind;
  return 0;
}

void plot_show_mesh(uint16_t view, const gfx1d& frame, const meshes& mesh) {
  VEM_TRACE("plot_show_mesh");
  for (int pass = 0; pass < 2; ++pass) {
    gfx_setcolor(view, pass == 0 ? frame.curvecolor : frame.axiscolor);
    for (int32_t c = 1; c <= mesh.cells.count; ++c) {
      const meshes_cell& r = mesh.cells(c);
      if (!r.alive || basisfun_vertices[basisfun_index(r.basis)] != 3) continue;
      for (int s = 1; s <= 3; ++s)
        if (pass == 0 || r.bdid[s - 1] != 0) draw_side(view, mesh, r, s);
    }
  }
}

void plot_show_segment(uint16_t view, const domain& dom, uint16_t k) {
  const edge& e = dom.edges(k);
  if (e.from == 0 || e.to == 0) return;
  const joint& a = dom.joints(e.from);
  // Straight edges in one piece, curved ones in 32.
  const int pieces = e.shape == edges_line ? 1 : 32;
  gfx_moveto(view, a.x, a.y);
  for (int i = 1; i <= pieces; ++i) {
    pointd p;
    edges_move_dist(e, dom.joints, e.length * i / pieces, p);
    gfx_drawto(view, p);
  }
}

void plot_show_domain(uint16_t view, const gfx1d& frame, const domain& dom) {
  VEM_TRACE("plot_show_domain");
  gfx_setcolor(view, frame.axiscolor);
  for (uint16_t k = 1; k <= dom.edges.count; ++k) plot_show_segment(view, dom, k);
}

void doplot_status_mesh(pde* problem, uint16_t dimension) {
  VEM_TRACE("doplot_status_mesh");
  pde& pr = *problem;
  const uint16_t view = pr.win->meshview;
  if (view == 0 || pr.mesh == nullptr || pr.dom == nullptr) return;
  gfx_clearview(view);  // the mesh as it stands now replaces the last picture
  if (dimension < 3) {
    gfx1d& frame = pr.win->axes[chart_frame];
    plot_fixcolors(frame, pr.colormode, pr.colorcycle, pr.thermal_colors);
    const bounds& b = pr.dom->bound;
    gfx1d_border_map(view, frame, rectd{b.xmin, b.ymin, b.xmax, b.ymax}, 0, 1);
    plot_show_mesh(view, frame, *pr.mesh);
    plot_show_domain(view, frame, *pr.dom);
    gfx_gflush();
    return;
  }
  gfx1d& frame = pr.win->axes[picture_frame];
  plot_fixcolors(frame, pr.colormode, pr.colorcycle, pr.thermal_colors);
  doplot3_show_3d_mesh(view, frame, problem, pr.plt != nullptr ? pr.plt->viewpoint : nullptr);
}

void doplot3_show_3d_mesh(uint16_t view, gfx1d& frame, pde* problem, double viewpoint[3]) {
  VEM_TRACE("doplot3_show_3d_mesh");
  double own[3] = {0, 0, 0};
  outer_faces(view, frame, problem, viewpoint != nullptr ? viewpoint : own, node_position, nullptr,
              1);
}

void doplot3_grid_plot3(uint16_t view, gfx1d& frame, pde* problem, double viewpoint[3],
                        const trees_vector2& expressions, uint8_t painted) {
  VEM_TRACE("doplot3_grid_plot3");
  outer_faces(view, frame, problem, viewpoint, expression_position, &expressions, painted);
}
