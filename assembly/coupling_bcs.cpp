// coupling: the rows of value conditions and point loads. Uncoupled value rows are replaced
// (the value is written into the solution first), coupled ones hold the condition's own
// residual, the same sum over the node's cells in F and in J.
#include <cmath>

#include "assembly/buildeq.h"
#include "assembly/coupling.h"
#include "assembly/loading.h"
#include "domain/domain.h"
#include "domain/dominpde.h"
#include "fem/basisfun.h"
#include "mesh/meshes.h"
#include "runtime/vem.h"
#include "symbolic/bcs.h"
#include "symbolic/formulas.h"
#include "symbolic/symdat.h"
#include "symbolic/treeval.h"
#include "symbolic/treeval_cell.h"

namespace {

elements_context bc_cell{};
treeval_point bc_point{};

formulas& defs(pde* p) { return *p->sym->defs; }

bool value_class(uint8_t kind) {
  return kind == bcs_value || kind == bcs_normal || kind == bcs_tangential ||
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

void start(const vector2d* u, double t) {
  bc_point = treeval_point{};
  bc_point.values = u;
  bc_point.t = t;
  bc_point.cell = &bc_cell;
}

// Places the point at the node inside cell c: localized, local coordinates, side 0.
void place(const meshes& mesh, int32_t c, int32_t node) {
  const meshes_node& n = mesh.nodes(node);
  meshes_localize(mesh, c, bc_cell, 1);
  bc_point.cell = &bc_cell;
  bc_point.side = 0;
  bc_point.qpoint = 0;
  bc_point.x = n.x;
  bc_point.y = n.y;
  bc_point.z = n.z;
  const double xyz[3] = {n.x, n.y, n.z};
  elements_get_lcoords(bc_point.local, xyz, bc_cell.work, 0.5);
}

// Calls f(cell, region slot) for every live cell of the node that the condition covers.
template <class F>
void each_cell(pde* p, int32_t node, const bcs_rec& bc, F&& f) {
  const meshes& mesh = *p->mesh;
  const meshes_node& n = mesh.nodes(node);
  for (int32_t k = 1; k <= n.nodecells.length; ++k) {
    const int32_t c = n.nodecells(k);
    if (mesh.cells(c).alive == 0) continue;
    const int32_t ix = bcs_find_bc_regix(bc, mesh.cells(c).region);
    if (ix <= 0) continue;
    place(mesh, c, node);
    f(c, ix);
  }
}

// Walks the value nodes of each nodal field: f(v, list position, node, condition).
template <class F>
void each_value_node(pde* p, F&& f) {
  const int32_t nf = buildeq_nodal_fields(p);
  for (int v = 1; v <= nf && v <= p->nested[coupling_value_nodes].length; ++v) {
    const vectorl& nodes = p->nested[coupling_value_nodes](v);
    for (int32_t k = 1; k <= nodes.length; ++k)
      f(v, nodes(k), defs(p).conditions.at(p->nested[coupling_value_bcs](v)(k)));
  }
}

// Row r of J += scale times the condition's Jacobian trees at the placed point, each field's
// tree evaluated against its trial functions on the point's cell.
void add_condition_row(pde* p, sparsemx& j, int32_t r, const trees_vector& jac, double scale) {
  const int32_t nf = buildeq_nodal_fields(p);
  for (int w = 1; w <= nf; ++w) {
    const trees* tree = tree_of(jac, w);
    if (tree == nullptr) continue;
    const basisfun_code code = basisfun_code_of(p->sym->varbasis(w));
    double values[basisfun_max_functions];
    const uint16_t n = treeval_eval_ba(p, values, tree, bc_point, code);
    const int m = basisfun_functions[basisfun_index(code)];
    for (int i = 0; i < m; ++i) {
      const double x = values[n == 1 ? 0 : i];
      if (x != 0.0) loading_add_entry(j, r, p->mnest(w)(bc_cell.nodes[i]), scale * x);
    }
  }
}

}  // namespace

void coupling_tabulate_bcs(pde* problem) {
  VEM_TRACE("coupling_tabulate_bcs");
  pde& p = *problem;
  const meshes& mesh = *p.mesh;
  const int32_t nf = buildeq_nodal_fields(problem);
  for (vector2l& t : p.nested) {
    vector2l_free(t, 1);
    vector2l_resize(t, p.nvars, p.nvars);
  }
  for (vectorl& l : p.ilist) vectorl_resize(l, 0, l.capacity);
  if (p.dom == nullptr || p.sym == nullptr || p.sym->defs == nullptr) return;
  const domain& d = *p.dom;
  const formulas& f = *p.sym->defs;
  for (int32_t k = 1; k <= mesh.nodes.count; ++k) {
    const meshes_node& n = mesh.nodes(k);
    if (n.alive == 0 || n.kind == meshes_body || n.kind > meshes_face) continue;
    for (int v = 1; v <= nf; ++v) {
      uint16_t bc = 0;
      const uint16_t who = static_cast<uint16_t>(v);
      if (n.kind == meshes_joint && n.number <= d.joints.count) bc = dominpde_find_joint_bc(d, n.number, who, f);
      if (n.kind == meshes_edge && n.number <= d.edges.count) bc = dominpde_find_edge_bc(d, n.number, who, f);
      if (n.kind == meshes_face && n.number <= d.faces.count) bc = dominpde_find_face_bc(d, n.number, who, f);
      if (bc == 0) continue;
      const bcs_rec& r = f.conditions.at(bc);
      if (value_class(r.kind)) {
        vectorl_one_more(p.nested[coupling_value_nodes](v), k);
        vectorl_one_more(p.nested[coupling_value_bcs](v), bc);
        if (r.coupled != 0) insert_cells(p.ilist[1], mesh, k);
      } else if (r.kind == bcs_point_load) {
        vectorl_one_more(p.nested[coupling_load_nodes](v), k);
        vectorl_one_more(p.nested[coupling_load_bcs](v), bc);
      } else if (r.kind == bcs_natural) {
        insert_cells(p.ilist[0], mesh, k);
      }
    }
  }
}

void coupling_set_bvals(pde* problem, vector2d& values, double t) {
  VEM_TRACE("coupling_set_bvals");
  start(&values, t);
  each_value_node(problem, [&](int v, int32_t node, const bcs_rec& bc) {
    if (bc.coupled != 0) {
      problem->symmetric = 0;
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
      place(mesh, c, node);
      double len = 0.0, nv[3] = {0, 0, 0};
      for (int i = 0; i < problem->dim; ++i) {
        nv[i] = treeval_side_factor(problem, static_cast<uint8_t>(i + 1), bc_cell.work, static_cast<uint8_t>(s));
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
    const int32_t r = problem->mnest(v)(node);
    F(r) = 0.0;
    if (timed(problem, v) && G.length >= r) G(r) = 0.0;
  });
  start(&u, t);
  each_value_node(problem, [&](int v, int32_t node, const bcs_rec& bc) {
    if (bc.coupled == 0 || (state == 1 && !timed(problem, v))) return;
    const int32_t r = problem->mnest(v)(node);
    const double s = row_scale(problem, v);
    const bool normal = bc.kind == bcs_normal || bc.kind == bcs_tangential;
    each_cell(problem, node, bc, [&](int32_t, int32_t ix) {
      if (normal) bnormal(problem, node, bc_point);
      F(r) += s * treeval_eval(problem, tree_of(bc.forms2, ix), bc_point);
    });
  });
}

namespace {

// f(v, row, condition, region slot) for each point load, the point placed at its node; with
// state 1 the fields without a time term are skipped.
template <class F>
void each_load(pde* problem, uint16_t state, F&& f) {
  const int32_t nf = buildeq_nodal_fields(problem);
  for (int v = 1; v <= nf && v <= problem->nested[coupling_load_nodes].length; ++v) {
    if (state == 1 && !timed(problem, v)) continue;
    const vectorl& nodes = problem->nested[coupling_load_nodes](v);
    for (int32_t k = 1; k <= nodes.length; ++k) {
      const bcs_rec& bc = defs(problem).conditions.at(problem->nested[coupling_load_bcs](v)(k));
      const int32_t c = loading_localize_node(bc_point, *problem->mesh, nodes(k), 0);
      if (c == 0) continue;
      const int32_t ix = bcs_find_bc_regix(bc, problem->mesh->cells(c).region);
      if (ix > 0) f(problem->mnest(v)(nodes(k)), bc, ix);
    }
  }
}

}  // namespace

void lbc_operate(pde* problem, vectord& F, const vector2d& u, double t, double h, uint16_t state) {
  VEM_TRACE("lbc_operate");
  (void)h;
  start(&u, t);
  each_load(problem, state, [&](int32_t r, const bcs_rec& bc, int32_t ix) {
    F(r) += treeval_eval(problem, tree_of(bc.forms1, ix), bc_point);
  });
}

void lbc_matrix(pde* problem, const vector2d& u, double t) {
  VEM_TRACE("lbc_matrix");
  start(&u, t);
  sparsemx& j = *problem->sparse.jacobian;
  each_load(problem, 0, [&](int32_t r, const bcs_rec& bc, int32_t ix) {
    add_condition_row(problem, j, r, bc.forms3[ix], 1.0);
  });
}

void coupling_vbc_matrix(pde* problem, const vector2d& u, bool second, double t) {
  VEM_TRACE("coupling_vbc_matrix");
  sparsemx& j = *problem->sparse.jacobian;
  sparsemx* c = second ? problem->sparse.timemx : nullptr;
  each_value_node(problem, [&](int v, int32_t node, const bcs_rec& bc) {
    const int32_t r = problem->mnest(v)(node);
    if (bc.coupled != 0) {
      sparsemx_clear_row(j, r);
      if (c != nullptr) sparsemx_clear_row(*c, r);
    } else {
      if (c != nullptr) sparsemx_clear_rowcol(*c, r, 0.0);
      sparsemx_clear_rowcol(j, r, row_scale(problem, v));
    }
  });
  start(&u, t);
  each_value_node(problem, [&](int v, int32_t node, const bcs_rec& bc) {
    if (bc.coupled == 0) return;
    const int32_t r = problem->mnest(v)(node);
    const double s = row_scale(problem, v);
    const bool normal = bc.kind == bcs_normal || bc.kind == bcs_tangential;
    each_cell(problem, node, bc, [&](int32_t, int32_t ix) {
      if (normal) bnormal(problem, node, bc_point);
      add_condition_row(problem, j, r, bc.forms3[ix], s);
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
  sparsemx& j = *problem->sparse.jacobian;
  each_simplex_node(problem, [&](int v, int32_t node, const meshes_cell& cell, const double* l, int nv) {
    const double s = row_scale(problem, v);
    const int32_t r = problem->mnest(v)(node);
    sparsemx_clear_row(j, r);
    sparsemx_store(j, r, r, s);
    for (int i = 0; i < nv; ++i)
      if (l[i] != 0.0) sparsemx_store(j, r, problem->mnest(v)(cell.nodes(i + 1)), -l[i] * s);
  });
}

void simplex_operate(pde* problem, vectord& F, const vector2d& u) {
  each_simplex_node(problem, [&](int v, int32_t node, const meshes_cell& cell, const double* l, int nv) {
    double x = 0.0;
    for (int i = 0; i < nv; ++i) x += l[i] * u(v)(cell.nodes(i + 1));
    F(problem->mnest(v)(node)) = row_scale(problem, v) * (u(v)(node) - x);
  });
}

void coupling_ss_matrix(pde* problem, const vector2d& u, double t) {
  VEM_TRACE("coupling_ss_matrix");
  if (!space_matrix(problem, u, t)) return;
  coupling_diagonal_signs(problem);
  coupling_vbc_matrix(problem, u, false, t);
  simplex_matrix(problem);
  coupling_print_matrix(problem, *problem->sparse.jacobian, "MODIFIED JACOBIAN MATRIX");
  check_symmetry(problem);
  scale_factors(problem, u);
  scale_matrix(problem);
  coupling_print_matrix(problem, *problem->sparse.jacobian, "JACOBIAN MATRIX");
  sparsemx_ata_dip(problem->mvec.colnorms, *problem->sparse.jacobian, problem->fullerr == 0);
}

void coupling_set_bvals(pde* problem, vectord& global, double t) {
  VEM_TRACE("coupling_set_bvals_1");
  start(&problem->solution, t);
  each_value_node(problem, [&](int v, int32_t node, const bcs_rec& bc) {
    const int32_t c = loading_localize_node(bc_point, *problem->mesh, node, 0);
    if (c == 0) return;
    const int32_t ix = bcs_find_bc_regix(bc, problem->mesh->cells(c).region);
    const trees* value = ix > 0 ? tree_of(bc.forms1, ix) : nullptr;
    if (value != nullptr) global(problem->mnest(v)(node)) = treeval_eval(problem, value, bc_point);
  });
}
