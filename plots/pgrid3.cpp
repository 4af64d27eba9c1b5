// pgrid3: plane cuts and layer surfaces of tetrahedral meshes as plot meshes.
#include "plots/pgrid3.h"

#include <algorithm>
#include <cmath>

#include "base/math.h"
#include "domain/domain.h"
#include "fem/basisfun.h"
#include "fem/elements.h"
#include "graphics/gfxscren.h"
#include "mesh/meshes.h"
#include "plots/crossing.h"
#include "plots/pgrid2.h"
#include "problem/pdedat.h"
#include "runtime/vem.h"
#include "runtime/vem_scope.h"

namespace {

// Tetrahedron edges e = 1..6 by their vertices, first to second; crossing codes are e + 3.
constexpr int edge_ends[6][2] = {{2, 3}, {3, 1}, {1, 2}, {4, 1}, {4, 2}, {4, 3}};
// Face s lies opposite vertex s; its vertices in plot-cell order.
constexpr int face_vertices[4][3] = {{2, 4, 3}, {3, 4, 1}, {4, 2, 1}, {1, 2, 3}};
// The cut edges of each pattern, in the order the cut polygon runs.
constexpr int pattern_edge_table[14][5] = {
    {2, 3, 4, 0, 0}, {1, 5, 3, 0, 0}, {1, 2, 6, 0, 0}, {4, 5, 6, 0, 0}, {4, 3, 2, 0, 0},
    {3, 5, 1, 0, 0}, {6, 2, 1, 0, 0}, {6, 5, 4, 0, 0}, {6, 5, 3, 2, 0}, {1, 3, 4, 6, 0},
    {5, 4, 2, 1, 0}, {2, 3, 5, 6, 0}, {1, 6, 4, 3, 0}, {1, 2, 4, 5, 0}};

// Node tables of the tetrahedron bases, found from the reference positions of the nodes so
// that they follow the bases' own numbering: the nodes along each edge (first vertex to
// second) and each face's nodes in plot-cell order.
struct node_tables {
  int edge[3][6][4];  // by order 1-3: 2, 3 or 4 nodes along the edge
  int face[3][4][9];  // 3, 6 or 9 nodes
};
node_tables built_tables;
bool tables_built = false;
void build_tables();
// The tables, built on first use (the bases' node lists exist by then).
const node_tables& tables_of() {
  if (!tables_built) build_tables();
  return built_tables;
}

basisfun_code tet_of_order(int order) {
  return order == 1   ? basisfun_code::tet4
         : order == 2 ? basisfun_code::tet10
                      : basisfun_code::tet20;
}
int order_of(uint8_t fe_basis) {
  switch (basisfun_code_of(fe_basis)) {
    case basisfun_code::tet4: return 1;
    case basisfun_code::tet10: return 2;
    case basisfun_code::tet20: return 3;
    default: return 0;
  }
}

// The node of the basis at the barycentric point, 0 for none.
int node_at(basisfun_code b, const double l[4]) {
  const basisfun_points& ref = basisfun_node_lists[basisfun_index(b)];
  for (int k = 0; k < basisfun_functions[basisfun_index(b)]; ++k) {
    double d = 0;
    for (int i = 0; i < 4; ++i) d += std::fabs(ref.points[k].l[i] - l[i]);
    if (d < 1e-6) return k + 1;
  }
  return 0;
}

// The point at fraction t from vertex a to vertex b.
void along(double l[4], int a, int b, double t) {
  for (int i = 0; i < 4; ++i) l[i] = 0;
  l[a - 1] = 1 - t;
  l[b - 1] += t;
}

void build_tables() {
  node_tables& tables = built_tables;
  tables_built = true;
  for (int order = 1; order <= 3; ++order) {
    const basisfun_code b = tet_of_order(order);
    for (int e = 0; e < 6; ++e)
      for (int k = 0; k <= order; ++k) {
        double l[4];
        along(l, edge_ends[e][0], edge_ends[e][1], static_cast<double>(k) / order);
        tables.edge[order - 1][e][k] = node_at(b, l);
      }
    for (int s = 0; s < 4; ++s) {
      const int* v = face_vertices[s];
      int* row = tables.face[order - 1][s];
      for (int j = 0; j < 3; ++j) row[j] = v[j];
      // Side j of the plot triangle runs between its other two vertices, (2, 3), (3, 1),
      // (1, 2); its nodes are 4..6 (one per side), or 4..6 near its first end and 7..9 near
      // its second.
      for (int j = 0; j < 3 && order > 1; ++j) {
        const int a = v[(j + 1) % 3], c = v[(j + 2) % 3];
        double l[4];
        along(l, a, c, 1.0 / order);
        row[3 + j] = node_at(b, l);
        if (order == 3) {
          along(l, a, c, 2.0 / 3);
          row[6 + j] = node_at(b, l);
        }
      }
    }
  }
}

pgrid3_face_cut face_cut;

double plane_value(const plot_cut& k, const meshes_node& n) {
  return k.plane[0] * n.x + k.plane[1] * n.y + k.plane[2] * n.z + k.plane[3];
}
double plane_value(const plot_cut& k, const point3d& p) {
  return k.plane[0] * p.x + k.plane[1] * p.y + k.plane[2] * p.z + k.plane[3];
}

// The domain face that boundary id names, when it is a face of the surface kind with the
// plot's surface number.
bool on_surface(const domain* dom, uint16_t id, uint16_t surface) {
  if (id == 0 || dom == nullptr || id > dom->faces.count) return false;
  const face& f = dom->faces(id);
  return f.type == faces_ext_face && f.level == surface;
}

// Face s of the cell is plotted by this cell: faces between two cells are taken by the one of
// higher material, or for equal materials the higher number.
bool takes_face(const meshes& mesh, const domain* dom, int32_t c, int s, uint16_t surface) {
  const meshes_cell& r = mesh.cells(c);
  if (!on_surface(dom, r.bdid[s - 1], surface)) return false;
  const int32_t n = std::abs(r.nabor[s - 1]);
  if (n == 0 || n > mesh.cells.count || !mesh.cells(n).alive) return true;
  const meshes_cell& o = mesh.cells(n);
  return r.mt > o.mt || (r.mt == o.mt && c > n);
}

bool in_window(const plot_domain& d, const pointd& p) {
  return p.x >= d.padded[0] && p.x <= d.padded[2] && p.y >= d.padded[1] && p.y <= d.padded[3];
}

int32_t material_of(const meshes_cell& c) { return std::max<int32_t>(c.mt, 1); }
int face_node_count(int order) { return order == 1 ? 3 : order == 2 ? 6 : 9; }

void map_surface_cells(plot_domain& d, const meshes& mesh, const domain* dom) {
  const int order = order_of(static_cast<uint8_t>(basisfun_index(mesh.basis)));
  for (int32_t c = 1; c <= mesh.cells.count; ++c) {
    const meshes_cell& r = mesh.cells(c);
    if (!r.alive || order == 0) continue;
    for (int s = 1; s <= 4; ++s) {
      if (!takes_face(mesh, dom, c, s, d.surface)) continue;
      const int* row = tables_of().face[order - 1][s - 1];
      if (d.zoomed != 0) {
        bool inside = false;
        for (int j = 0; j < face_node_count(order) && !inside; ++j) {
          const meshes_node& n = mesh.nodes(r.nodes(row[j]));
          inside = in_window(d, pointd{n.x, n.y});
        }
        if (!inside) break;
      }
      const int32_t m = material_of(r);
      vectort_set_bit(pgrid2_cell_sets(d)(m), c);
      for (int j = 0; j < face_node_count(order); ++j)
        vectort_set_bit(pgrid2_node_sets(d)(m), r.nodes(row[j]));
    }
  }
}

void map_cut_cells(plot_domain& d, const meshes& mesh) {
  vectorb& patterns = d.bytes;
  vectorb_resize(patterns, mesh.cells.count, mesh.cells.count);
  for (int32_t c = 1; c <= mesh.cells.count; ++c) {
    patterns(c) = 0;
    const meshes_cell& r = mesh.cells(c);
    if (!r.alive || basisfun_vertices[basisfun_index(r.basis)] != 4) continue;
    double f[4];
    for (int k = 0; k < 4; ++k) f[k] = plane_value(d.cutplane, mesh.nodes(r.nodes(k + 1)));
    const uint8_t pattern = pgrid3_cut_pattern(f);
    if (pattern == 0) continue;
    if (d.zoomed != 0) {
      bool inside = false;
      for (int32_t k = 1; k <= r.nodes.length && !inside; ++k) {
        const meshes_node& n = mesh.nodes(r.nodes(k));
        pointd p;
        pgrid2_project(p, d.cutplane, point3d{n.x, n.y, n.z});
        inside = in_window(d, p);
      }
      if (!inside) continue;
    }
    patterns(c) = pattern;
    const int32_t m = material_of(r);
    vectort_set_bit(pgrid2_cell_sets(d)(m), c);
    for (int32_t k = 1; k <= r.nodes.length; ++k)
      vectort_set_bit(pgrid2_node_sets(d)(m), r.nodes(k));
  }
}

// The box of a plane cut: the plot-plane extent of the domain's box.
void project_box(plot_domain& d, const bounds& b) {
  d.box[0] = d.box[1] = 1e37;
  d.box[3] = d.box[4] = -1e37;
  for (int corner = 0; corner < 8; ++corner) {
    const point3d p{corner & 1 ? b.xmax : b.xmin, corner & 2 ? b.ymax : b.ymin,
                    corner & 4 ? b.zmax : b.zmin};
    pointd q;
    pgrid2_project(q, d.cutplane, p);
    d.box[0] = std::min(d.box[0], q.x);
    d.box[1] = std::min(d.box[1], q.y);
    d.box[3] = std::max(d.box[3], q.x);
    d.box[4] = std::max(d.box[4], q.y);
  }
  d.box[2] = b.zmin;
  d.box[5] = b.zmax;
  const double w = d.box[3] - d.box[0], h = d.box[4] - d.box[1];
  d.padded[0] = d.box[0] - 0.001 * w;
  d.padded[1] = d.box[1] - 0.001 * h;
  d.padded[2] = d.box[3] + 0.001 * w;
  d.padded[3] = d.box[4] + 0.001 * h;
}

void extend(double* extent, const pointd& p) {
  extent[0] = std::min(extent[0], p.x);
  extent[1] = std::min(extent[1], p.y);
  extent[2] = std::max(extent[2], p.x);
  extent[3] = std::max(extent[3], p.y);
}

// ---- Cutting ---------------------------------------------------------------------------

// The plane's crossings on edge e of the localized cell.
void edge_cut(const plot_domain& d, const elements_context& cell, int order, int e) {
  const int* nodes = tables_of().edge[order - 1][e - 1];
  double f[4];
  for (int k = 0; k <= order; ++k) {
    const double* p = cell.work.node_xyz[nodes[k] - 1];
    f[k] = plane_value(d.cutplane, point3d{p[0], p[1], p[2]});
  }
  const uint16_t code = static_cast<uint16_t>(e + 3);
  constexpr double margin = 1e-6;
  switch (order) {
    case 1: crossing_bcross1(f[1] - f[0], f[0], code, margin); break;
    case 2:
      crossing_bcross2(2 * f[0] - 4 * f[1] + 2 * f[2], -3 * f[0] + 4 * f[1] - f[2], f[0], code,
                       margin);
      break;
    case 3:
      crossing_bcross3(4.5 * (-f[0] + 3 * f[1] - 3 * f[2] + f[3]),
                       9 * f[0] - 22.5 * f[1] + 18 * f[2] - 4.5 * f[3],
                       -5.5 * f[0] + 9 * f[1] - 4.5 * f[2] + f[3], f[0], code, margin);
      break;
    default: break;
  }
}

// Empties the crossing list and cuts the pattern's three or four edges in table order.
void clip_vertex(const plot_domain& d, const elements_context& cell, int order, uint8_t pattern) {
  crossing_crossings.count = 0;
  for (const int* e = pgrid3_pattern_edges(pattern); *e != 0; ++e) edge_cut(d, cell, order, *e);
}

// The edge (1-6) a crossing lies on.
int edge_of(int crossing) { return crossing_crossings.edges[crossing] - 3; }

// The cut flags of the triangle through crossings i[0..2]: curved bit, the side codes, and
// per side with a face its boundary and same-material bits.
uint16_t bdry_flags(const meshes& mesh, int32_t cell, const int i[3]) {
  const meshes_cell& r = mesh.cells(cell);
  uint32_t flags = r.basis != basisfun_code::tet4 ? trimesh_curved : 0;
  for (int j = 1; j <= 3; ++j) {
    // Side j joins the triangle's two other vertices.
    const int c = pgrid3_common_face(edge_of(i[j % 3]), edge_of(i[(j + 1) % 3]));
    if (c == 0) continue;
    flags |= static_cast<uint32_t>(c) << (3 * j + 4);
    if (r.bdid[c - 1] == 0) continue;
    flags |= trimesh_boundary << (j - 1);
    const int32_t n = std::abs(r.nabor[c - 1]);
    if (n != 0 && n <= mesh.cells.count && mesh.cells(n).alive && mesh.cells(n).mt == r.mt)
      flags |= trimesh_interior << (j - 1);
  }
  return static_cast<uint16_t>(flags);
}

struct cut_node {
  point3d space;
  pointd plane;
};

template <class T>
T mix(const T& a, const T& b, double wa, double wb);
template <>
point3d mix(const point3d& a, const point3d& b, double wa, double wb) {
  return {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z};
}
template <>
pointd mix(const pointd& a, const pointd& b, double wa, double wb) {
  return {wa * a.x + wb * b.x, wa * a.y + wb * b.y};
}
cut_node mix(const cut_node& a, const cut_node& b, double wa, double wb) {
  return {mix(a.space, b.space, wa, wb), mix(a.plane, b.plane, wa, wb)};
}

// Side nodes of straight sides, side j running between the other two vertices: their
// midpoints (6 nodes), or their thirds from the first end (9 nodes).
void lmid6(cut_node* n) {
  for (int j = 0; j < 3; ++j) n[3 + j] = mix(n[(j + 1) % 3], n[(j + 2) % 3], 0.5, 0.5);
}
void lmid9(cut_node* n) {
  for (int j = 0; j < 3; ++j) {
    n[3 + j] = mix(n[(j + 1) % 3], n[(j + 2) % 3], 2.0 / 3, 1.0 / 3);
    n[6 + j] = mix(n[(j + 1) % 3], n[(j + 2) % 3], 1.0 / 3, 2.0 / 3);
  }
}

void new_pcell(plot_domain& d, tmesh& t, const meshes& mesh, int32_t cell, const int i[3],
               const cut_node* at, double tolerance) {
  const int32_t c = trimesh_new_tcell(t, cell, bdry_flags(mesh, cell, i));
  cut_node n[9];
  for (int j = 0; j < 3; ++j) n[j] = at[i[j]];
  if (t.nodes_per_cell == 6) lmid6(n);
  if (t.nodes_per_cell == 9) lmid9(n);
  for (int j = 0; j < t.nodes_per_cell; ++j) {
    const int32_t k = trimesh_new_tnode(t, n[j].plane, j < 3 ? tolerance : tolerance / 2);
    t.points3d(k) = n[j].space;
    extend(d.extent, n[j].plane);
    t.cell_nodes((c - 1) * t.nodes_per_cell + j + 1) = k;
  }
  if (trimesh_node(t, c, 1) == trimesh_node(t, c, 2) &&
      trimesh_node(t, c, 2) == trimesh_node(t, c, 3))
    trimesh_pop_tcell(t);
}

// ---- Mid-side pushes -------------------------------------------------------------------

// The barycentric coordinate lambda_c, at the plot point, of the localized tetrahedron.
double lambda_at(const plot_domain& d, elements_work& w, const pointd& p, int c) {
  point3d q;
  pgrid2_unproject(q, d, p);
  const double g[3] = {q.x, q.y, q.z};
  double l[4];
  elements_get_lcoords(l, g, w, 0.5);
  return l[c - 1];
}

// Moves the node in the plot plane along the side's normal until it lies on face c.
void push_bdry(const plot_domain& d, cut_node& node, const pointd& a, const pointd& b,
               elements_work& w, int c) {
  const pointd n{a.y - b.y, b.x - a.x};
  double previous = 1e300;
  for (int pass = 1; pass <= 11; ++pass) {
    const double f = lambda_at(d, w, node.plane, c);
    double step = 0;
    if (std::fabs(f) > 1e-5 && std::fabs(f) < std::fabs(previous)) {
      const pointd probe{node.plane.x + 0.01 * n.x, node.plane.y + 0.01 * n.y};
      const double g = (lambda_at(d, w, probe, c) - f) / 0.01;
      if (g != 0) {
        step = std::clamp(-f / g, -0.1, 0.1);
        node.plane.x += step * n.x;
        node.plane.y += step * n.y;
      }
    }
    if (std::fabs(step) < 1e-6 || std::fabs(f) > std::fabs(previous)) break;
    previous = f;
  }
  pgrid2_unproject(node.space, d, node.plane);
}

// ---- Surfaces --------------------------------------------------------------------------

// The surface flags of a copied face: curved bit, a side bit where the side's first node is
// on a domain edge, the face number in the high byte.
uint16_t surface_flags(const meshes& mesh, const meshes_cell& r, int s, int order) {
  uint32_t flags = r.basis != basisfun_code::tet4 ? trimesh_curved : 0;
  const int* row = tables_of().face[order - 1][s - 1];
  for (int v = 1; v <= 3 && order > 1; ++v)
    if (mesh.nodes(r.nodes(row[2 + v])).kind == meshes_edge) flags |= 1u << (v - 1);
  flags |= static_cast<uint32_t>(s) << 8;
  return static_cast<uint16_t>(flags);
}

// The face of the cell on the surface that the plot draws; 0 for none.
int surface_face(const meshes& mesh, const domain* dom, int32_t c, uint16_t surface) {
  for (int s = 1; s <= 4; ++s)
    if (takes_face(mesh, dom, c, s, surface)) return s;
  return 0;
}

// The plot domain's line becomes the vertical through the plane point, from the domain's
// lowest z over its height.
void vertical_line(plot_domain& d, const bounds& b, const pointd& p) {
  plot_path& l = d.path;
  l.from[0] = l.to[0] = p.x;
  l.from[1] = l.to[1] = p.y;
  l.from[2] = b.zmin;
  l.to[2] = b.zmax;
  l.direction[0] = l.direction[1] = 0;
  l.direction[2] = b.zmax - b.zmin;
  l.unit[0] = l.unit[1] = 0;
  l.unit[2] = 1;
  l.length = b.zmax - b.zmin;
}

}  // namespace

int pgrid3_register() {
  VEM_TRACE("pgrid3");
  return 0;
}

void pgrid3_set_face_cut(pgrid3_face_cut cut) { face_cut = cut; }
pgrid3_face_cut pgrid3_get_face_cut() { return face_cut; }

uint8_t pgrid3_cut_pattern(const double f[4]) {
  int plus = 0, count = 0;
  for (int k = 0; k < 4; ++k)
    if (f[k] >= 0) plus |= 1 << k, ++count;
  switch (count) {
    case 1: return static_cast<uint8_t>(1 + __builtin_ctz(static_cast<unsigned>(plus)));
    case 3: return static_cast<uint8_t>(5 + __builtin_ctz(static_cast<unsigned>(~plus & 15)));
    case 2:
      switch (plus) {
        case 0b0110: return 9;
        case 0b0101: return 10;
        case 0b0011: return 11;
        case 0b1001: return 12;
        case 0b1010: return 13;
        case 0b1100: return 14;
        default: break;
      }
      break;
    default: return 0;
  }
  vem_fatal_here("Illegal Cut Pattern");
}

const int* pgrid3_pattern_edges(uint8_t pattern) {
  if (pattern < 1 || pattern > 14) vem_fatal_in("Illegal Cut Pattern", "clip_vertex");
  return pattern_edge_table[pattern - 1];
}

int pgrid3_common_face(int e1, int e2) {
  if (e1 == e2 || e1 < 1 || e2 < 1 || e1 > 6 || e2 > 6) return 0;
  int touched = 0;
  for (int e : {e1, e2})
    for (int v : edge_ends[e - 1]) touched |= 1 << (v - 1);
  if (__builtin_popcount(static_cast<unsigned>(touched)) != 3) return 0;
  return 1 + __builtin_ctz(static_cast<unsigned>(~touched & 15));
}

const int* pgrid3_face_nodes(uint8_t fe_basis, int s) {
  const int order = order_of(fe_basis);
  if (order == 0 || s < 1 || s > 4) vem_fatal_in("Illegal Basis", "pgrid3_face_nodes");
  return tables_of().face[order - 1][s - 1];
}

void cut_3d_cells(pde* problem, plot_domain& d, int32_t m) {
  VEM_TRACE("cut_3d_cells");
  const meshes& mesh = *d.source;
  tmesh& t = trimesh_at(d.tmeshes, m);
  t.points.count = 0;
  t.points3d.count = 0;
  t.refs.length = t.cell_flags.length = t.cell_nodes.length = 0;
  const double big_n = mesh.nodes.count;
  const double root = math_croot(big_n, std::sqrt(big_n));
  trimesh_clear_tnode_finder(t, rectd{d.padded[0], d.padded[1], d.padded[2], d.padded[3]},
                             std::max<int32_t>(1, static_cast<int32_t>(root * root)));
  const double tolerance = problem->dom->bound.tolerance;
  const int order = order_of(static_cast<uint8_t>(basisfun_index(mesh.basis)));
  const vectort& cells = pgrid2_cell_sets(d)(m);
  elements_context context{};
  cut_node at[crossing_capacity];
  crossing_list& list = crossing_crossings;
  for (int32_t c = vectort_next_bit(cells, 0); c != 0; c = vectort_next_bit(cells, c)) {
    meshes_localize(mesh, c, context, 0);
    clip_vertex(d, context, order, d.bytes(c));
    for (int k = 0; k < list.count; ++k) {
      if (list.live[k] == 0) vem_fatal_here("dead edge cut");
      double g[3];
      elements_get_gcoords(g, list.points[k], context.work);
      at[k].space = point3d{g[0], g[1], g[2]};
      pgrid2_project(at[k].plane, d.cutplane, at[k].space);
    }
    // Only the first four crossings are used: a fourth on a triangle pattern comes from a
    // curved edge crossed twice and closes the second triangle.
    static constexpr int first[3] = {0, 1, 2}, second[3] = {2, 3, 0};
    if (list.count >= 3) new_pcell(d, t, mesh, c, first, at, tolerance);
    if (list.count >= 4) new_pcell(d, t, mesh, c, second, at, tolerance);
  }
  gfxscren_dispatch(0);
}

void push_midsides(plot_domain& d, int32_t m) {
  VEM_TRACE("push_midsides");
  tmesh& t = trimesh_at(d.tmeshes, m);
  if (t.nodes_per_cell != 6 && t.nodes_per_cell != 9) return;
  const meshes& mesh = *d.source;
  elements_context context{};
  for (int32_t c = 1; c <= trimesh_cells(t); ++c) {
    const uint16_t flags = t.cell_flags(c);
    if ((flags & trimesh_curved) == 0) continue;
    cut_node n[9];
    for (int j = 1; j <= t.nodes_per_cell; ++j) {
      const int32_t k = trimesh_node(t, c, j);
      n[j - 1] = {t.points3d(k), t.points(k)};
    }
    meshes_localize(mesh, t.refs(c), context, 0);
    for (int s = 1; s <= 3; ++s) {
      const int face = trimesh_side_code(flags, s);
      if (face == 0) continue;
      const pointd& a = n[s % 3].plane;
      const pointd& b = n[(s + 1) % 3].plane;
      push_bdry(d, n[2 + s], a, b, context.work, face);
      if (t.nodes_per_cell == 9) push_bdry(d, n[5 + s], a, b, context.work, face);
    }
    for (int j = 4; j <= t.nodes_per_cell; ++j) {
      const int32_t k = trimesh_node(t, c, j);
      t.points3d(k) = n[j - 1].space;
      t.points(k) = n[j - 1].plane;
    }
  }
}

void copy_3d_surface(pde* problem, plot_domain& d, int32_t m) {
  VEM_TRACE("copy_3d_surface");
  const meshes& mesh = *d.source;
  tmesh& t = trimesh_at(d.tmeshes, m);
  const int order = order_of(static_cast<uint8_t>(basisfun_index(mesh.basis)));
  vectorl map{};
  vem_scope<vectorl, vectorl_free> free_map(map);
  vectorl_resize(map, mesh.nodes.count, mesh.nodes.count);
  vectorl_copyto(map, 0);
  const vectort& nodes = pgrid2_node_sets(d)(m);
  int32_t k = 0;
  for (int32_t n = vectort_next_bit(nodes, 0); n != 0; n = vectort_next_bit(nodes, n)) {
    const meshes_node& fe = mesh.nodes(n);
    map(n) = ++k;
    t.points(k) = pointd{fe.x, fe.y};
    t.points3d(k) = point3d{fe.x, fe.y, fe.z};
  }
  t.refs.length = t.cell_flags.length = t.cell_nodes.length = 0;
  const vectort& cells = pgrid2_cell_sets(d)(m);
  for (int32_t c = vectort_next_bit(cells, 0); c != 0; c = vectort_next_bit(cells, c)) {
    const meshes_cell& r = mesh.cells(c);
    // Every face of the cell on the surface becomes a plot cell of its own.
    for (int s = 1; s <= 4; ++s) {
      if (!takes_face(mesh, problem->dom, c, s, d.surface)) continue;
      const int32_t i = trimesh_new_tcell(t, c, surface_flags(mesh, r, s, order));
      const int* row = tables_of().face[order - 1][s - 1];
      for (int j = 0; j < t.nodes_per_cell; ++j)
        t.cell_nodes((i - 1) * t.nodes_per_cell + j + 1) = map(r.nodes(row[j]));
    }
  }
  gfxscren_dispatch(0);
}

void fix_refpos(pde* problem, plot_domain& d, tmesh& t, int32_t k) {
  VEM_TRACE("fix_refpos");
  const meshes& mesh = *d.source;
  const bounds& b = problem->dom->bound;
  vectort placed{};
  vem_scope<vectort, vectort_free> free_placed(placed);
  vectort_resize(placed, t.points.count, t.points.count);
  vectort_copyto(placed, 0);
  if (t.points3d.capacity < t.points.count)
    point3d_resize(t.points3d, t.points.count, t.points.count);
  t.points3d.count = t.points.count;
  elements_context context{};
  int32_t localized = 0;
  for (int32_t c = 1; c <= trimesh_cells(t); ++c) {
    const int32_t fe = t.refs(c);
    if (fe != localized) {
      meshes_localize(mesh, fe, context, 0);
      localized = fe;
    }
    // The face a refined cell came from is in the high byte of its flags.
    int s = t.cell_flags(c) >> 8;
    if (s < 1 || s > 4 || !takes_face(mesh, problem->dom, fe, s, d.surface))
      s = surface_face(mesh, problem->dom, fe, d.surface);
    if (s == 0) vem_fatal_here("SURFACE PLOT MAP INCONSISTENCY");
    for (int j = 1; j <= t.nodes_per_cell; ++j) {
      const int32_t n = trimesh_node(t, c, j);
      if (n <= k || vectort_if_bit(placed, n) != 0) continue;
      vertical_line(d, b, t.points(n));
      crossing_crossings.count = 0;
      // Without the face cut of the 1D plot meshes no refined node can be placed.
      if (face_cut == nullptr) vem_fatal_here("UNDER CONSTRUCTION");
      face_cut(problem, d, fe, s, 0.1);
      if (crossing_crossings.count != 1) vem_fatal_here("SURFACE PLOT FACE CUT FAILED!");
      double g[3];
      elements_get_gcoords(g, crossing_crossings.points[0], context.work);
      t.points3d(n) = point3d{g[0], g[1], g[2]};
      vectort_set_bit(placed, n);
    }
  }
}

bool surface_point(point3d& out, pde* problem, plot_domain& d, const pointd& p) {
  VEM_TRACE("surface_point");
  const meshes& mesh = *d.source;
  vertical_line(d, problem->dom->bound, p);
  elements_context context{};
  for (int32_t c = 1; c <= mesh.cells.count; ++c) {
    if (!mesh.cells(c).alive) continue;
    const int s = surface_face(mesh, problem->dom, c, d.surface);
    if (s == 0) continue;
    crossing_crossings.count = 0;
    if (face_cut == nullptr) return false;
    face_cut(problem, d, c, s, 0.1);
    if (crossing_crossings.count == 0) continue;
    meshes_localize(mesh, c, context, 0);
    double g[3];
    elements_get_gcoords(g, crossing_crossings.points[0], context.work);
    out = point3d{g[0], g[1], g[2]};
    return true;
  }
  return false;
}

int32_t pgrid3_build_plot_meshes(pde* problem, plot_domain& d) {
  VEM_TRACE("pgrid3_build_plot_meshes");
  const meshes& mesh = *d.source;
  if (d.cut != 0 && d.zoomed == 0) project_box(d, problem->dom->bound);
  const int32_t nmat = pgrid2_materials(problem, mesh);
  pgrid2_size_sets(pgrid2_cell_sets(d), nmat, mesh.cells.count);
  pgrid2_size_sets(pgrid2_node_sets(d), nmat, mesh.nodes.count);
  if (d.surface != 0)
    map_surface_cells(d, mesh, problem->dom);
  else
    map_cut_cells(d, mesh);
  gfxscren_dispatch(0);

  const pgrid2_builder build{
      problem,
      [](void* pr, plot_domain& pd, tmesh& t, int32_t m, int32_t cells, int32_t nodes,
         uint8_t plot_basis, uint8_t fe_basis) {
        pde* owner = static_cast<pde*>(pr);
        if (pd.surface != 0) {
          trimesh_resize(t, nodes, nodes, nodes, 0, 2 * cells, plot_basis, fe_basis);
          copy_3d_surface(owner, pd, m);
          for (int k = 0; k < 4; ++k) pd.extent[k] = pd.padded[k];
        } else {
          trimesh_resize(t, 0, nodes, nodes, 0, 2 * cells, plot_basis, fe_basis);
          cut_3d_cells(owner, pd, m);
          trimesh_tsquash(t, 0.001);
          push_midsides(pd, m);
        }
      },
      [](void* pr, plot_domain& pd, tmesh& t, int32_t k) {
        if (t.points3d.capacity < t.points.count)
          point3d_resize(t.points3d, t.points3d.count, t.points.count);
        t.points3d.count = t.points.count;
        if (pd.surface != 0) {
          fix_refpos(static_cast<pde*>(pr), pd, t, k);
        } else {
          for (int32_t n = k + 1; n <= t.points.count; ++n)
            pgrid2_unproject(t.points3d(n), pd, t.points(n));
        }
      }};
  return pgrid2_build_meshes(d, build);
}
