// coupling: the rows of value conditions and point loads. Uncoupled value rows are replaced
// (the value is written into the solution first), coupled ones hold the condition's own
// residual, the same sum over the node's cells in F and in J. Tangential-derivative rows tie
// each node to its neighbour along the boundary (see coupling.h).
#include <algorithm>
#include <cmath>
#include <vector>

#include "assembly/buildeq.h"
#include "assembly/cellint.h"
#include "assembly/coupling.h"
#include "assembly/loading.h"
#include "assembly/sysdat.h"
#include "domain/domain.h"
#include "domain/dominpde.h"
#include "fem/basisfun.h"
#include "fem/elements.h"
#include "mesh/meshes.h"
#include "runtime/vem.h"
#include "symbolic/bcs.h"
#include "symbolic/formulas.h"
#include "symbolic/symdat.h"
#include "symbolic/treeval.h"
#include "symbolic/treeval_cell.h"

namespace {

formulas& defs(pde* p) { return *p->sym->defs; }

// A normal derivative is natural in two and three dimensions (the equation's flux holds
// it), a row of its own along a line.
bool value_class(const pde& p, uint8_t kind) {
  return kind == bcs_value || (kind == bcs_normal && p.dim < 2) || kind == bcs_tangential ||
         kind == bcs_point_value;
}

double row_scale(const pde* p, int v) {
  const vectord& s = p->varvec.rowscale;
  return v <= s.length ? s(v) : 1.0;
}

bool timed(const pde* p, int e) {
  const vectorb& t = p->decl.eqntime;
  return p->timedep != 0 && e <= t.length && t(e) != 0;
}

const trees* tree_of(const trees_vector& v, int32_t k) {
  return v.data != nullptr && k >= 1 && k <= v.length ? v[k] : nullptr;
}

void insert_cells(vectorl& list, const meshes& mesh, int32_t node) {
  const meshes_node& n = mesh.nodes(node);
  for (int32_t c = 1; c <= n.nodecells.length; ++c) vectorl_insert(list, n.nodecells(c));
}

// The evaluation point of one pass over the rows, with its cell.
using bc_place = cellint_point;

// Places the point at the node inside cell c (in the point's cell context): localized,
// local coordinates, side 0.
void place(const meshes& mesh, int32_t c, int32_t node, treeval_point& point) {
  const meshes_node& n = mesh.nodes(node);
  elements_context& cell = *point.cell;
  meshes_localize(mesh, c, cell, 1);
  point.side = 0;
  point.qpoint = 0;
  point.x = n.x;
  point.y = n.y;
  point.z = n.z;
  const double xyz[3] = {n.x, n.y, n.z};
  elements_get_lcoords(point.local, xyz, cell.work, 0.5);
}

// Calls f(cell, region slot) for every live cell of the node that the condition covers,
// the point placed at the node in that cell.
template <class F>
void each_cell(pde* p, treeval_point& point, int32_t node, const bcs_rec& bc, F&& f) {
  const meshes& mesh = *p->mesh;
  const meshes_node& n = mesh.nodes(node);
  for (int32_t k = 1; k <= n.nodecells.length; ++k) {
    const int32_t c = n.nodecells(k);
    if (mesh.cells(c).alive == 0) continue;
    const int32_t ix = bcs_find_bc_regix(bc, mesh.cells(c).region);
    if (ix <= 0) continue;
    place(mesh, c, node, point);
    f(c, ix);
  }
}

// Walks the value nodes of each nodal field: f(v, list position, node, condition).
template <class F>
void each_value_node(pde* p, F&& f) {
  const int32_t nf = buildeq_nodal_fields(p);
  for (int v = 1; v <= nf && v <= p->sys->nested[coupling_value_nodes].length; ++v) {
    const vectorl& nodes = p->sys->nested[coupling_value_nodes](v);
    const vectorl& bcs = p->sys->nested[coupling_value_bcs](v);
    for (int32_t k = 1; k <= nodes.length; ++k) f(v, nodes(k), defs(p).conditions.at(bcs(k)));
  }
}

// Row r of J += scale times the condition's Jacobian trees at the placed point, each field's
// tree evaluated against its trial functions on the point's cell.
void add_condition_row(pde* p, treeval_point& point, sparsemx& j, int32_t r,
                       const trees_vector& jac, double scale) {
  const elements_context& cell = *point.cell;
  const int32_t nf = buildeq_nodal_fields(p);
  for (int w = 1; w <= nf; ++w) {
    const trees* tree = tree_of(jac, w);
    if (tree == nullptr) continue;
    const basisfun_code code = basisfun_code_of(p->sym->varbasis(w));
    double values[basisfun_max_functions];
    const uint16_t n = treeval_eval_ba(p, values, tree, point, code);
    const int m = basisfun_functions[basisfun_index(code)];
    for (int i = 0; i < m; ++i) {
      const double x = values[n == 1 ? 0 : i];
      if (x != 0.0) loading_add_entry(j, r, p->sys->mnest(w)(cell.nodes[i]), scale * x);
    }
  }
}

// The condition of variable v at node k (0 for none): its joint's, edge's or face's.
uint16_t node_bc(const pde& p, const meshes_node& n, int v) {
  const domain& d = *p.dom;
  const formulas& f = *p.sym->defs;
  const uint16_t who = static_cast<uint16_t>(v);
  if (n.alive == 0) return 0;
  if (n.kind == meshes_joint && n.number <= d.joints.count)
    return dominpde_find_joint_bc(d, n.number, who, f);
  if (n.kind == meshes_edge && n.number <= d.edges.count)
    return dominpde_find_edge_bc(d, n.number, who, f);
  if (n.kind == meshes_face && n.number <= d.faces.count)
    return dominpde_find_face_bc(d, n.number, who, f);
  return 0;
}

bool has_conditions(const pde& p) {
  return p.dom != nullptr && p.sym != nullptr && p.sym->defs != nullptr && p.mesh != nullptr;
}

// The condition of variable v on the domain edge (2D) or face (3D) of a boundary id.
uint16_t side_bc(const pde& p, uint16_t bdid, int v) {
  const domain& d = *p.dom;
  const uint16_t count = d.dim3 != 0 ? d.faces.count : d.edges.count;
  if (bdid == 0 || bdid > count) return 0;
  return dominpde_find_surf_bc(d, bdid, static_cast<uint16_t>(v), *p.sym->defs);
}

// The cell-local nodes (0-based slots) on side s of a triangle of the basis (the mesh's,
// in which cells list their nodes), ordered from vertex s + 1 to vertex s + 2; returns
// their count.
int side_slots(basisfun_code basis, int s, int* slots) {
  const basisfun_points& ref = basisfun_node_lists[basisfun_index(basis)];
  const int n = basisfun_functions[basisfun_index(basis)];
  const int along = s % 3;  // the coordinate of vertex s + 2, 0 at vertex s + 1
  int count = 0;
  for (int k = 0; k < n; ++k)
    if (ref.points[k].l[s - 1] == 0.0) slots[count++] = k;
  std::sort(slots, slots + count,
            [&](int a, int b) { return ref.points[a].l[along] < ref.points[b].l[along]; });
  return count;
}

// One step along a boundary side: from node a to node b, both on side `side` of cell c.
struct tangent_step {
  int32_t a, b, cell;
  int8_t slot_a, slot_b;
  uint16_t bc;
};

// The links of variable v into out (coupling_link_width entries per tied node, in node
// order): a breadth-first walk over the steps of its tangential sides, first from every
// node of a value condition that a step reaches, then from each node not yet reached.
void tangent_field(const pde& p, int v, vectorl& out) {
  const meshes& mesh = *p.mesh;
  const formulas& f = *p.sym->defs;
  const int32_t nn = mesh.nodes.count;
  // role 1: a node of a tangential condition; 2: of a value or point-value condition
  std::vector<uint8_t> role(static_cast<size_t>(nn) + 1, 0);
  bool any = false;
  for (int32_t k = 1; k <= nn; ++k) {
    const uint16_t bc = node_bc(p, mesh.nodes(k), v);
    if (bc == 0) continue;
    const uint8_t kind = f.conditions.at(bc).kind;
    if (kind == bcs_tangential) role[static_cast<size_t>(k)] = 1, any = true;
    if (kind == bcs_value || kind == bcs_point_value) role[static_cast<size_t>(k)] = 2;
  }
  if (!any) return;
  std::vector<tangent_step> steps;
  for (int32_t c = 1; c <= mesh.cells.count; ++c) {
    const meshes_cell& cell = mesh.cells(c);
    if (cell.alive == 0) continue;
    for (int s = 1; s <= 3; ++s) {
      if (cell.bdid[s - 1] == 0 || cell.nabor[s - 1] > 0) continue;
      const uint16_t bc = side_bc(p, cell.bdid[s - 1], v);
      if (bc == 0 || f.conditions.at(bc).kind != bcs_tangential) continue;
      int slots[basisfun_max_functions];
      const int m = side_slots(mesh.basis, s, slots);
      for (int i = 1; i < m; ++i) {
        const int32_t a = cell.nodes(slots[i - 1] + 1), b = cell.nodes(slots[i] + 1);
        steps.push_back(
            {a, b, c, static_cast<int8_t>(slots[i - 1]), static_cast<int8_t>(slots[i]), bc});
        steps.push_back(
            {b, a, c, static_cast<int8_t>(slots[i]), static_cast<int8_t>(slots[i - 1]), bc});
      }
    }
  }
  std::sort(steps.begin(), steps.end(), [](const tangent_step& x, const tangent_step& y) {
    return x.a != y.a ? x.a < y.a : x.b < y.b;
  });
  std::vector<size_t> first(static_cast<size_t>(nn) + 2, steps.size());
  for (size_t i = steps.size(); i-- > 0;) first[static_cast<size_t>(steps[i].a)] = i;
  for (int32_t k = nn; k >= 1; --k)
    if (first[static_cast<size_t>(k)] == steps.size())
      first[static_cast<size_t>(k)] = first[static_cast<size_t>(k) + 1];
  // tie[k]: the step that reaches node k (from its node before), root[k] its tree's root
  std::vector<const tangent_step*> tie(static_cast<size_t>(nn) + 1, nullptr);
  std::vector<int32_t> root(static_cast<size_t>(nn) + 1, 0);
  std::vector<uint8_t> seen(static_cast<size_t>(nn) + 1, 0);
  std::vector<int32_t> queue;
  auto walk = [&](int32_t top) {
    for (size_t q = 0; q < queue.size(); ++q) {
      const int32_t a = queue[q];
      for (size_t i = first[static_cast<size_t>(a)]; i < steps.size() && steps[i].a == a; ++i) {
        const int32_t b = steps[i].b;
        if (role[static_cast<size_t>(b)] != 1 || seen[static_cast<size_t>(b)] != 0) continue;
        seen[static_cast<size_t>(b)] = 1;
        tie[static_cast<size_t>(b)] = &steps[i];
        root[static_cast<size_t>(b)] = top;
        queue.push_back(b);
      }
    }
    queue.clear();
  };
  for (int32_t k = 1; k <= nn; ++k)
    if (role[static_cast<size_t>(k)] == 2 && first[static_cast<size_t>(k)] < steps.size() &&
        steps[first[static_cast<size_t>(k)]].a == k) {
      seen[static_cast<size_t>(k)] = 1;
      queue.push_back(k);
    }
  walk(0);
  for (int32_t k = 1; k <= nn; ++k) {
    if (role[static_cast<size_t>(k)] != 1 || seen[static_cast<size_t>(k)] != 0) continue;
    seen[static_cast<size_t>(k)] = 1;
    queue.push_back(k);
    walk(k);
  }
  for (int32_t k = 1; k <= nn; ++k) {
    const tangent_step* t = tie[static_cast<size_t>(k)];
    if (t == nullptr) continue;
    for (int32_t x : {k, t->a, t->cell, (t->slot_b + 1) * 64 + t->slot_a + 1,
                      static_cast<int32_t>(t->bc), root[static_cast<size_t>(k)]})
      vectorl_one_more(out, x);
  }
}

// The entry of the links of variable v whose tied node is `node` (0-based start), or -1.
int32_t find_link(const pde& p, int v, int32_t node) {
  const vector2l& all = p.sys->nested[coupling_tangent_links];
  if (v > all.length) return -1;
  const vectorl& l = all(v);
  int32_t lo = 0, hi = l.length / coupling_link_width;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (l(mid * coupling_link_width + 1) < node)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo * coupling_link_width < l.length && l(lo * coupling_link_width + 1) == node
             ? lo * coupling_link_width
             : -1;
}

// f(v, tied node, root) for every link of a tree that ends in a root of its own.
template <class F>
void each_folded(pde* problem, F&& f) {
  const vector2l& all = problem->sys->nested[coupling_tangent_links];
  for (int v = 1; v <= all.length && v <= buildeq_nodal_fields(problem); ++v) {
    const vectorl& l = all(v);
    for (int32_t e = 0; e + coupling_link_width <= l.length; e += coupling_link_width)
      if (int32_t root = l(e + coupling_link_root + 1); root != 0)
        f(v, l(e + coupling_link_node + 1), root);
  }
}

// Gauss points of the walk along a link: t and weight on [0, 1].
constexpr double link_gauss[2][2] = {{0.5 - 0.28867513459481287, 0.5},
                                     {0.5 + 0.28867513459481287, 0.5}};

// Places the point in the link's cell at the fraction t of the way from the node before
// (local coordinates la) to the tied node (lb); returns |dx/dt| and sets sense to the sign
// of the walk along the tangent of the side (the outward normal turned a quarter to the
// left).
double place_on_link(pde* problem, treeval_point& bc_point, int32_t c, const double* la,
                     const double* lb, double t, int side, double& sense) {
  const meshes& mesh = *problem->mesh;
  elements_context& bc_cell = *bc_point.cell;
  meshes_localize(mesh, c, bc_cell, 1);
  bc_point.side = 0;
  bc_point.qpoint = 0;
  // dx/dt by central differences: exact for the straight and the quadratic sides, and
  // free of rounding at this step.
  double ends[2][3];
  const double h = 1e-3;
  for (int e = 0; e < 2; ++e) {
    const double te = t + (e == 0 ? -h : h);
    double l[5] = {};
    for (int i = 0; i < 3; ++i) l[i] = (1 - te) * la[i] + te * lb[i];
    elements_get_gcoords(ends[e], l, bc_cell.work);
  }
  for (int i = 0; i < 3; ++i) bc_point.local[i] = (1 - t) * la[i] + t * lb[i];
  double xyz[3];
  elements_get_gcoords(xyz, bc_point.local, bc_cell.work);
  if (bc_cell.work.varying_jacobian) elements_jacobian(bc_point.local, bc_cell.work);
  bc_point.x = xyz[0];
  bc_point.y = xyz[1];
  bc_point.z = xyz[2];
  const double dx = (ends[1][0] - ends[0][0]) / (2 * h), dy = (ends[1][1] - ends[0][1]) / (2 * h);
  const double nx = treeval_side_factor(problem, 1, bc_cell.work, static_cast<uint8_t>(side));
  const double ny = treeval_side_factor(problem, 2, bc_cell.work, static_cast<uint8_t>(side));
  const double len = std::sqrt(nx * nx + ny * ny);
  bc_point.normal[0] = len > 0 ? nx / len : 0.0;
  bc_point.normal[1] = len > 0 ? ny / len : 0.0;
  bc_point.normal[2] = 0.0;
  sense = -ny * dx + nx * dy >= 0 ? 1.0 : -1.0;
  return std::sqrt(dx * dx + dy * dy);
}

// The side of the link's cell that holds both its nodes.
int link_side(const double* la, const double* lb) {
  for (int s = 1; s <= 3; ++s)
    if (la[s - 1] == 0.0 && lb[s - 1] == 0.0) return s;
  return 0;
}

// The tied row of link e of variable v: with `j` null, its residual s_v (u_b - u_a - the
// integral of the condition's value from a to b along the tangent); else its derivative
// added into row r of *j.
double tangent_row(pde* problem, treeval_point& bc_point, int v, int32_t e, sparsemx* j,
                   int32_t r) {
  const vectorl& l = problem->sys->nested[coupling_tangent_links](v);
  const int32_t b = l(e + coupling_link_node + 1), a = l(e + coupling_link_before + 1);
  const int32_t c = l(e + coupling_link_cell + 1), slots = l(e + coupling_link_slots + 1);
  const bcs_rec& bc = defs(problem).conditions.at(l(e + coupling_link_bc + 1));
  const double s = row_scale(problem, v);
  const basisfun_points& ref = basisfun_node_lists[basisfun_index(problem->mesh->basis)];
  const double* lb = ref.points[slots / 64 - 1].l;
  const double* la = ref.points[slots % 64 - 1].l;
  const int side = link_side(la, lb);
  const int32_t ix = bcs_find_bc_regix(bc, problem->mesh->cells(c).region);
  if (j != nullptr) {
    loading_add_entry(*j, r, problem->sys->mnest(v)(b), s);
    loading_add_entry(*j, r, problem->sys->mnest(v)(a), -s);
  }
  double integral = 0.0;
  if (ix > 0)
    for (const auto& [t, w] : link_gauss) {
      double sense = 1.0;
      const double ds = place_on_link(problem, bc_point, c, la, lb, t, side, sense);
      if (j != nullptr)
        add_condition_row(problem, bc_point, *j, r, bc.forms3[ix], -s * sense * w * ds);
      else
        integral += sense * w * ds * treeval_eval(problem, tree_of(bc.forms2, ix), bc_point);
    }
  const vector2d& u = *bc_point.values;
  return s * (u(v)(b) - u(v)(a) - integral);
}

}  // namespace

void coupling_build_tangent_links(pde* problem) {
  VEM_TRACE("coupling_build_tangent_links");
  pde& p = *problem;
  vector2l& all = p.sys->nested[coupling_tangent_links];
  vector2l_free(all, 1);
  vector2l_resize(all, p.nvars, p.nvars);
  if (!has_conditions(p) || p.dim != 2) return;
  const int32_t nf = buildeq_nodal_fields(problem);
  for (int v = 1; v <= nf && v <= p.nvars; ++v) tangent_field(p, v, all(v));
}

void coupling_tangent_pattern(pde* problem, sparsemx& link) {
  VEM_TRACE("coupling_tangent_pattern");
  coupling_build_tangent_links(problem);
  const meshes& mesh = *problem->mesh;
  auto insert = [&](int32_t row, int32_t col) {
    vectorld& r = link.row(row);
    for (int32_t k = 1; k <= r.length; ++k)
      if (r.index(k) == col) return;
    vectorld_insert(r, col, 0.0);
  };
  each_folded(problem, [&](int, int32_t node, int32_t root) {
    const meshes_node& n = mesh.nodes(node);
    for (int32_t c = 1; c <= n.nodecells.length; ++c) {
      const meshes_cell& cell = mesh.cells(n.nodecells(c));
      for (int k = 1; k <= cell.nodes.length; ++k) {
        const int32_t q = cell.nodes(k);
        if (q < 1) continue;
        insert(root, q);
        insert(q, root);
      }
    }
  });
}

void coupling_fold_tangent(pde* problem, vectord& vec) {
  each_folded(problem, [&](int v, int32_t node, int32_t root) {
    vec(problem->sys->mnest(v)(root)) += vec(problem->sys->mnest(v)(node));
  });
}

void coupling_fold_tangent(pde* problem, sparsemx& m) {
  if (m.length == 0) return;
  each_folded(problem, [&](int v, int32_t node, int32_t root) {
    const vectorld& row = m.row(problem->sys->mnest(v)(node));
    const int32_t r = problem->sys->mnest(v)(root);
    for (int32_t k = 1; k <= row.length; ++k)
      if (row.value(k) != 0.0) loading_add_entry(m, r, row.index(k), row.value(k));
  });
}

void coupling_tabulate_bcs(pde* problem) {
  VEM_TRACE("coupling_tabulate_bcs");
  pde& p = *problem;
  const meshes& mesh = *p.mesh;
  const int32_t nf = buildeq_nodal_fields(problem);
  for (vector2l& t : p.sys->nested) {
    vector2l_free(t, 1);
    vector2l_resize(t, p.nvars, p.nvars);
  }
  for (vectorl& l : p.sys->ilist) vectorl_resize(l, 0, l.capacity);
  if (!has_conditions(p)) return;
  coupling_build_tangent_links(problem);
  const formulas& f = *p.sym->defs;
  for (int32_t k = 1; k <= mesh.nodes.count; ++k) {
    const meshes_node& n = mesh.nodes(k);
    if (n.alive == 0 || n.kind == meshes_body || n.kind > meshes_face) continue;
    for (int v = 1; v <= nf; ++v) {
      const uint16_t bc = node_bc(p, n, v);
      if (bc == 0) continue;
      const bcs_rec& r = f.conditions.at(bc);
      // A tangential node without a link is a root (or stands alone): it keeps its equation.
      if (r.kind == bcs_tangential && find_link(p, v, k) < 0) continue;
      if (value_class(p, r.kind)) {
        vectorl_one_more(p.sys->nested[coupling_value_nodes](v), k);
        vectorl_one_more(p.sys->nested[coupling_value_bcs](v), bc);
        if (r.coupled != 0) insert_cells(p.sys->ilist[1], mesh, k);
      } else if (r.kind == bcs_point_load) {
        vectorl_one_more(p.sys->nested[coupling_load_nodes](v), k);
        vectorl_one_more(p.sys->nested[coupling_load_bcs](v), bc);
      } else if (r.kind == bcs_natural || r.kind == bcs_normal) {
        insert_cells(p.sys->ilist[0], mesh, k);
      }
    }
  }
}

void coupling_set_bvals(pde* problem, vector2d& values, double t) {
  VEM_TRACE("coupling_set_bvals");
  bc_place here(values, t);
  treeval_point& bc_point = here.point;
  each_value_node(problem, [&](int v, int32_t node, const bcs_rec& bc) {
    if (bc.coupled != 0) {
      problem->sys->opt.symmetric = 0;
      return;
    }
    const int32_t c = loading_localize_node(bc_point, *problem->mesh, node, 0);
    if (c == 0) return;
    const int32_t ix = bcs_find_bc_regix(bc, problem->mesh->cells(c).region);
    if (ix > 0) values(v)(node) = treeval_eval(problem, tree_of(bc.forms2, ix), bc_point);
  });
}

void bnormal(pde* problem, int32_t node, treeval_point& point) {
  const meshes& mesh = *problem->mesh;
  const meshes_node& n = mesh.nodes(node);
  for (int32_t k = 1; k <= n.nodecells.length; ++k) {
    const int32_t c = n.nodecells(k);
    const meshes_cell& cell = mesh.cells(c);
    if (cell.alive == 0) continue;
    int slot = 0;
    for (int i = 1; i <= cell.nodes.length; ++i)
      if (cell.nodes(i) == node) slot = i;
    if (slot == 0) continue;
    const basisfun_points& ref = basisfun_node_lists[basisfun_index(cell.basis)];
    for (int s = 1; s <= problem->dim + 1; ++s) {
      if (cell.bdid[s - 1] == 0 || cell.nabor[s - 1] > 0) continue;
      if (ref.points[slot - 1].l[s - 1] != 0.0) continue;  // the node is off side s
      place(mesh, c, node, point);
      double len = 0.0, nv[3] = {0, 0, 0};
      for (int i = 0; i < problem->dim; ++i) {
        nv[i] = treeval_side_factor(problem, static_cast<uint8_t>(i + 1), point.cell->work,
                                    static_cast<uint8_t>(s));
        len += nv[i] * nv[i];
      }
      len = std::sqrt(len);
      for (int i = 0; i < 3; ++i) point.normal[i] = len > 0.0 ? nv[i] / len : 0.0;
      return;
    }
  }
  vem_fatal_in("BNORMAL CRASH", "bnormal");
}

void vbc_operate(pde* problem, vectord& F, vectord& G, const vector2d& u, double t, double h,
                 uint16_t state) {
  VEM_TRACE("vbc_operate");
  (void)h;
  each_value_node(problem, [&](int v, int32_t node, const bcs_rec&) {
    const int32_t r = problem->sys->mnest(v)(node);
    F(r) = 0.0;
    if (timed(problem, v) && G.length >= r) G(r) = 0.0;
  });
  bc_place here(u, t);
  treeval_point& bc_point = here.point;
  each_value_node(problem, [&](int v, int32_t node, const bcs_rec& bc) {
    if (bc.coupled == 0 || (state == 1 && !timed(problem, v))) return;
    const int32_t r = problem->sys->mnest(v)(node);
    if (bc.kind == bcs_tangential) {
      if (const int32_t e = find_link(*problem, v, node); e >= 0)
        F(r) = tangent_row(problem, bc_point, v, e, nullptr, r);
      return;
    }
    const double s = row_scale(problem, v);
    // The normal is found once: bnormal moves the point into the cell it takes it from.
    if (bc.kind == bcs_normal) bnormal(problem, node, bc_point);
    each_cell(problem, bc_point, node, bc, [&](int32_t, int32_t ix) {
      F(r) += s * treeval_eval(problem, tree_of(bc.forms2, ix), bc_point);
    });
  });
}

namespace {

// f(v, row, condition, region slot) for each point load, the point placed at its node; with
// state 1 the fields without a time term are skipped.
template <class F>
void each_load(pde* problem, treeval_point& bc_point, uint16_t state, F&& f) {
  const int32_t nf = buildeq_nodal_fields(problem);
  for (int v = 1; v <= nf && v <= problem->sys->nested[coupling_load_nodes].length; ++v) {
    if (state == 1 && !timed(problem, v)) continue;
    const vectorl& nodes = problem->sys->nested[coupling_load_nodes](v);
    const vectorl& bcs = problem->sys->nested[coupling_load_bcs](v);
    for (int32_t k = 1; k <= nodes.length; ++k) {
      const bcs_rec& bc = defs(problem).conditions.at(bcs(k));
      const int32_t c = loading_localize_node(bc_point, *problem->mesh, nodes(k), 0);
      if (c == 0) continue;
      const int32_t ix = bcs_find_bc_regix(bc, problem->mesh->cells(c).region);
      if (ix > 0) f(problem->sys->mnest(v)(nodes(k)), bc, ix);
    }
  }
}

}  // namespace

void lbc_operate(pde* problem, vectord& F, const vector2d& u, double t, double h, uint16_t state) {
  VEM_TRACE("lbc_operate");
  (void)h;
  bc_place here(u, t);
  treeval_point& bc_point = here.point;
  each_load(problem, bc_point, state, [&](int32_t r, const bcs_rec& bc, int32_t ix) {
    F(r) += treeval_eval(problem, tree_of(bc.forms1, ix), bc_point);
  });
}

void lbc_matrix(pde* problem, const vector2d& u, double t) {
  VEM_TRACE("lbc_matrix");
  bc_place here(u, t);
  sparsemx& j = *problem->sys->sparse.jacobian;
  each_load(problem, here.point, 0, [&](int32_t r, const bcs_rec& bc, int32_t ix) {
    add_condition_row(problem, here.point, j, r, bc.forms3[ix], 1.0);
  });
}

void coupling_vbc_matrix(pde* problem, const vector2d& u, bool second, double t) {
  VEM_TRACE("coupling_vbc_matrix");
  sparsemx& j = *problem->sys->sparse.jacobian;
  sparsemx* c = second ? problem->sys->sparse.timemx : nullptr;
  each_value_node(problem, [&](int v, int32_t node, const bcs_rec& bc) {
    const int32_t r = problem->sys->mnest(v)(node);
    if (bc.coupled != 0) {
      sparsemx_clear_row(j, r);
      if (c != nullptr) sparsemx_clear_row(*c, r);
    } else {
      if (c != nullptr) sparsemx_clear_rowcol(*c, r, 0.0);
      sparsemx_clear_rowcol(j, r, row_scale(problem, v));
    }
  });
  bc_place here(u, t);
  treeval_point& bc_point = here.point;
  each_value_node(problem, [&](int v, int32_t node, const bcs_rec& bc) {
    if (bc.coupled == 0) return;
    const int32_t r = problem->sys->mnest(v)(node);
    if (bc.kind == bcs_tangential) {
      if (const int32_t e = find_link(*problem, v, node); e >= 0)
        tangent_row(problem, bc_point, v, e, &j, r);
      return;
    }
    const double s = row_scale(problem, v);
    if (bc.kind == bcs_normal) bnormal(problem, node, bc_point);
    each_cell(problem, bc_point, node, bc, [&](int32_t, int32_t ix) {
      add_condition_row(problem, bc_point, j, r, bc.forms3[ix], s);
    });
  });
}

namespace {

// f(v, node, its cell, vertex weights l, vertex count) for every non-vertex node of every live
// cell and every field whose basis is below the mesh's.
template <class F>
void each_simplex_node(pde* p, F&& f) {
  const meshes& mesh = *p->mesh;
  const int32_t nf = buildeq_nodal_fields(p);
  const basisfun_code mb = mesh.basis;
  const int nv = basisfun_vertices[basisfun_index(mb)];
  const int nn = basisfun_functions[basisfun_index(mb)];
  const basisfun_points& ref = basisfun_node_lists[basisfun_index(mb)];
  for (int v = 1; v <= nf; ++v) {
    if (basisfun_code_of(p->sym->varbasis(v)) == mb) continue;
    for (int32_t c = 1; c <= mesh.cells.count; ++c) {
      const meshes_cell& cell = mesh.cells(c);
      if (cell.alive == 0) continue;
      for (int k = nv; k < nn && k < cell.nodes.length; ++k)
        f(v, cell.nodes(k + 1), cell, ref.points[k].l, nv);
    }
  }
}

}  // namespace

void simplex_matrix(pde* problem) {
  VEM_TRACE("simplex_matrix");
  sparsemx& j = *problem->sys->sparse.jacobian;
  each_simplex_node(
      problem, [&](int v, int32_t node, const meshes_cell& cell, const double* l, int nv) {
        const double s = row_scale(problem, v);
        const int32_t r = problem->sys->mnest(v)(node);
        sparsemx_clear_row(j, r);
        sparsemx_store(j, r, r, s);
        for (int i = 0; i < nv; ++i)
          if (l[i] != 0.0)
            sparsemx_store(j, r, problem->sys->mnest(v)(cell.nodes(i + 1)), -l[i] * s);
      });
}

void simplex_operate(pde* problem, vectord& F, const vector2d& u) {
  each_simplex_node(problem,
                    [&](int v, int32_t node, const meshes_cell& cell, const double* l, int nv) {
                      double x = 0.0;
                      for (int i = 0; i < nv; ++i) x += l[i] * u(v)(cell.nodes(i + 1));
                      F(problem->sys->mnest(v)(node)) = row_scale(problem, v) * (u(v)(node) - x);
                    });
}

void coupling_ss_matrix(pde* problem, const vector2d& u, double t) {
  VEM_TRACE("coupling_ss_matrix");
  if (!space_matrix(problem, u, t)) return;
  coupling_diagonal_signs(problem);
  coupling_vbc_matrix(problem, u, false, t);
  simplex_matrix(problem);
  coupling_print_matrix(problem, *problem->sys->sparse.jacobian, "MODIFIED JACOBIAN MATRIX");
  check_symmetry(problem);
  scale_factors(problem, u);
  scale_matrix(problem);
  coupling_print_matrix(problem, *problem->sys->sparse.jacobian, "JACOBIAN MATRIX");
  sparsemx_ata_dip(problem->sys->mvec.colnorms, *problem->sys->sparse.jacobian,
                   problem->sys->opt.fullerr == 0);
}

void coupling_set_bvals(pde* problem, vectord& global, double t) {
  VEM_TRACE("coupling_set_bvals_1");
  bc_place here(problem->solution, t);
  treeval_point& bc_point = here.point;
  each_value_node(problem, [&](int v, int32_t node, const bcs_rec& bc) {
    const int32_t c = loading_localize_node(bc_point, *problem->mesh, node, 0);
    if (c == 0) return;
    const int32_t ix = bcs_find_bc_regix(bc, problem->mesh->cells(c).region);
    const trees* value = ix > 0 ? tree_of(bc.forms1, ix) : nullptr;
    if (value != nullptr)
      global(problem->sys->mnest(v)(node)) = treeval_eval(problem, value, bc_point);
  });
}
