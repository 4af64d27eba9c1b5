// trimesh: drawing plot mesh cells and their marked sides, and integrating node values.
#include <cmath>

#include "fem/basisfun.h"
#include "graphics/gfx.h"
#include "graphics/gfx3d.h"
#include "plots/trimesh.h"
#include "runtime/vem.h"

extern pointd_list trimesh_outline;

namespace {

// The closed outline of a cell through its side nodes, by node count.
const uint8_t outline3[] = {1, 2, 3, 1};
const uint8_t outline6[] = {1, 6, 2, 4, 3, 5, 1};
const uint8_t outline9[] = {1, 6, 9, 2, 4, 7, 3, 5, 8, 1};

// Barycentric coordinates of the vertices; side s runs from vertex from[s] to to[s].
const double vertex[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
const int side_from[4] = {0, 2, 3, 1};
const int side_to[4] = {0, 3, 1, 2};

// The point at fraction t from a to b: local and global.
void tinterpos(double* local, elements_work& w, const double* a, const double* b, double* global,
               double t) {
  for (int k = 0; k < 3; ++k) local[k] = a[k] + t * (b[k] - a[k]);
  elements_get_gcoords(global, local, w);
}

// Flat pens draw in the plot plane; lifted pens put each point at one height in the frame's
// 3D mapping and draw its projection.
struct flat_pen {
  uint16_t view;
  void move(double x, double y) const { gfx_moveto(view, x, y); }
  void draw(double x, double y) const { gfx_drawto(view, x, y); }
  void line(const pointd& a, const pointd& b) const { gfx_drawline(view, a, b); }
};
struct lifted_pen {
  uint16_t view;
  const gfx1d& frame;
  double z;
  pointd at(double x, double y) const {
    pointd q;
    gfx3d_project(q, frame, gfx3d_axis_point(frame, point3d{x, y, z}));
    return q;
  }
  void move(double x, double y) const { gfx_moveto(view, at(x, y)); }
  void draw(double x, double y) const { gfx_drawto(view, at(x, y)); }
  void line(const pointd& a, const pointd& b) const {
    gfx_drawline(view, at(a.x, a.y), at(b.x, b.y));
  }
};

// One side of a localized cell as a polyline along its geometry, in pieces of about h and
// at least as many as the cell's order.
template <class Pen>
void draw_tleg(const Pen& pen, elements_work& w, int side, double h) {
  const double* a = vertex[side_from[side] - 1];
  const double* b = vertex[side_to[side] - 1];
  double pa[3], pb[3], local[3], p[3];
  elements_get_gcoords(pa, a, w);
  elements_get_gcoords(pb, b, w);
  const double d = std::hypot(pb[0] - pa[0], pb[1] - pa[1]);
  const int order = basisfun_order[basisfun_index(w.basis)];
  const double pieces = h > 0 ? std::trunc(d / h) : 0;
  const int n = pieces < order ? order : pieces > 1e6 ? 1000000 : static_cast<int>(pieces);
  pen.move(pa[0], pa[1]);
  for (int i = 1; i < n; ++i) {
    tinterpos(local, w, a, b, p, static_cast<double>(i) / n);
    pen.draw(p[0], p[1]);
  }
  pen.draw(pb[0], pb[1]);
}

// Draws the sides whose boundary bit is set and whose interior bit equals inner.
template <class Pen>
void boundary_pass(const Pen& pen, const tmesh& m, double h, bool inner) {
  elements_work w;
  for (int32_t c = 1; c <= trimesh_cells(m); ++c) {
    const uint16_t f = m.cell_flags(c);
    bool localized = false;
    for (int s = 1; s <= 3; ++s) {
      if (!(f & (trimesh_boundary << (s - 1)))) continue;
      if (((f & (trimesh_interior << (s - 1))) != 0) != inner) continue;
      if (f & trimesh_curved) {
        if (!localized) trimesh_tlocalize(w, m, c);
        localized = true;
        draw_tleg(pen, w, s, h);
      } else {
        pen.line(m.points(trimesh_node(m, c, side_from[s])),
                 m.points(trimesh_node(m, c, side_to[s])));
      }
    }
  }
}

// The outer sides in the boundary colour, then, when any cell has one, the sides inside a
// region in the interior colour.
template <class Pen>
void both_passes(const Pen& pen, const tmesh& m, double h, uint8_t boundary, uint8_t interior) {
  gfx_setcolor(pen.view, boundary);
  boundary_pass(pen, m, h, false);
  bool any = false;
  for (int32_t c = 1; c <= trimesh_cells(m) && !any; ++c) any = (m.cell_flags(c) & 0x70) != 0;
  if (!any) return;
  gfx_setcolor(pen.view, interior);
  boundary_pass(pen, m, h, true);
}

// The 4-point triangle rule: barycentric points and weights summing to 1.
const double rule_points[4][3] = {
    {1.0 / 3, 1.0 / 3, 1.0 / 3}, {0.6, 0.2, 0.2}, {0.2, 0.6, 0.2}, {0.2, 0.2, 0.6}};
const double rule_weights[4] = {-27.0 / 48, 25.0 / 48, 25.0 / 48, 25.0 / 48};

}  // namespace

void trimesh_draw_tcell(uint16_t view, const tmesh& m, int32_t cell, const vectord& x,
                        const vectord& y, uint8_t line, uint8_t fill) {
  VEM_TRACE("trimesh_draw_tcell_0");
  const uint8_t* order = nullptr;
  int n = 0;
  switch (m.nodes_per_cell) {
    case 3:
      order = outline3;
      n = 4;
      break;
    case 6:
      order = outline6;
      n = 7;
      break;
    case 9:
      order = outline9;
      n = 10;
      break;
    default: vem_fatal_here("Illegal Basis");
  }
  pointd_resize(trimesh_outline, n, 10);
  for (int k = 0; k < n; ++k) {
    const int32_t node = trimesh_node(m, cell, order[k]);
    trimesh_outline(k + 1) = pointd{x(node), y(node)};
  }
  if (fill > 0) {
    gfx_setcolor(view, fill);
    gfx_polyfill(view, trimesh_outline);
    gfx_setcolor(view, line);
  }
  gfx_polyline(view, trimesh_outline);
}

void trimesh_draw_tmesh(uint16_t view, const tmesh& m, const vectord& x, const vectord& y,
                        uint8_t line, uint8_t fill) {
  VEM_TRACE("trimesh_draw_tmesh_0");
  gfx_setcolor(view, line);
  for (int32_t c = 1; c <= trimesh_cells(m); ++c) trimesh_draw_tcell(view, m, c, x, y, line, fill);
}

void trimesh_draw_tboundary(uint16_t view, const tmesh& m, double h, uint8_t boundary,
                            uint8_t interior) {
  VEM_TRACE("trimesh_draw_tboundary_0");
  both_passes(flat_pen{view}, m, h, boundary, interior);
}

void trimesh_draw_3d_tboundary(uint16_t view, const gfx1d& frame, const tmesh& m, double z,
                               double h, uint8_t boundary, uint8_t interior) {
  VEM_TRACE("trimesh_draw_3d_tboundary_0");
  both_passes(lifted_pen{view, frame, z}, m, h, boundary, interior);
}

void trimesh_draw_3d_tboundary(uint16_t view, const gfx1d& frame, const tmesh_list& list, double z,
                               double h, uint8_t boundary, uint8_t interior) {
  VEM_TRACE("trimesh_draw_3d_tboundary_1");
  for (int32_t m = 1; m <= list.count; ++m)
    both_passes(lifted_pen{view, frame, z}, *list.data[m - 1], h, boundary, interior);
}

double trimesh_tintegrate(const tmesh& m, const vectord& values) {
  VEM_TRACE("trimesh_tintegrate_0");
  double sum = 0;
  const int dim = basisfun_dimension[m.basis];
  if (dim == 2) {
    elements_work w;
    double u[basisfun_max_functions];
    const basisfun_code code = basisfun_code_of(m.basis);
    for (int32_t c = 1; c <= trimesh_cells(m); ++c) {
      trimesh_tlocalize(w, m, c, u, values);
      double s = 0;
      if (m.cell_flags(c) & trimesh_curved) {
        for (int q = 0; q < 4; ++q) {
          elements_jacobian(rule_points[q], w);
          s += rule_weights[q] * w.abs_det * elements_interpu(code, rule_points[q], w, u);
        }
      } else {
        for (int q = 0; q < 4; ++q)
          s += rule_weights[q] * elements_interpu(code, rule_points[q], w, u);
        s *= w.abs_det;
      }
      sum += 0.5 * s;
    }
  } else if (dim == 1) {
    for (int32_t c = 1; c <= trimesh_cells(m); ++c) {
      auto u = [&](int k) { return values(trimesh_node(m, c, k)); };
      const double l =
          std::fabs(m.points(trimesh_node(m, c, 2)).x - m.points(trimesh_node(m, c, 1)).x);
      switch (m.nodes_per_cell) {
        case 2: sum += l * (u(1) + u(2)) / 2; break;
        case 3: sum += l * (u(1) + u(2) + 4 * u(3)) / 6; break;
        case 4: sum += l * (u(1) + u(2) + 3 * (u(3) + u(4))) / 8; break;
        default: break;
      }
    }
  }
  return sum;
}
