// coupling: residual, source and matrices, cell by cell. Every sweep keeps its evaluation
// point and cell context in a record of its own (cell_work).
#include "assembly/coupling.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "assembly/buildeq.h"
#include "assembly/loading.h"
#include "assembly/sysdat.h"
#include "domain/domain.h"
#include "domain/dominpde.h"
#include "fem/basisfun.h"
#include "fem/quature.h"
#include "graphics/gfxscren.h"
#include "graphics/windat.h"
#include "linalg/bigmatx.h"
#include "mesh/meshes.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "symbolic/bcs.h"
#include "symbolic/constrn.h"
#include "symbolic/eqns.h"
#include "symbolic/fits.h"
#include "symbolic/formulas.h"
#include "symbolic/symdat.h"
#include "symbolic/treemods.h"
#include "symbolic/treeval.h"
#include "symbolic/treeval_cell.h"

namespace {

constexpr int nmax = basisfun_max_functions;

// What one sweep needs of the problem, read once per operation.
struct sweep {
  pde* p;
  meshes* mesh;
  formulas* defs;
  int32_t nf, nvars, ncon, nodal;
  uint8_t upwind;  // the UPWIND switch
  basisfun_code code[64];
};

sweep sweep_of(pde* p) {
  sweep s{};
  s.p = p;
  s.mesh = p->mesh;
  s.defs = p->sym != nullptr ? p->sym->defs : nullptr;
  s.nf = buildeq_nodal_fields(p);
  s.nvars = p->nvars;
  s.ncon = s.defs != nullptr ? s.defs->constraints.count : 0;
  s.nodal = loading_node_unknowns(p);
  s.upwind = p->sym->opt.upwind;
  if (s.nvars > 63) vem_fatal_in("TOO MANY VARIABLES", "coupling");
  const vectorb& b = p->sym->varbasis;
  for (int v = 1; v <= s.nvars; ++v)
    s.code[v] = v <= b.length && v <= s.nf ? basisfun_code_of(b(v)) : basisfun_code::no_basis;
  return s;
}

int32_t size_of(const sweep& s) { return s.nodal + (s.nvars - s.nf) + s.ncon; }

int32_t functions(basisfun_code c) { return basisfun_functions[basisfun_index(c)]; }

// Global unknown of variable v at the node of slot a of the cell of ctx; a SCALAR has one.
int32_t unknown(const sweep& s, int v, int a, const elements_context& ctx) {
  return v <= s.nf ? s.p->sys->mnest(v)(ctx.nodes[a]) : s.p->sys->mnest(v)(1);
}

const trees* tree_at(const trees_vector& v, int32_t r) {
  return v.data != nullptr && r >= 1 && r <= v.length ? v[r] : nullptr;
}
const trees* tree_at(const trees_vector2& v, int32_t r, int32_t j) {
  if (v.data == nullptr || r < 1 || r > v.length) return nullptr;
  return tree_at(v[r], j);
}

bool timed(const pde* p, int e) {
  const vectorb& t = p->decl.eqntime;
  return p->timedep != 0 && e <= t.length && t(e) != 0;
}

bool boundary_cell(const meshes_cell& c) {
  for (uint16_t b : c.bdid)
    if (b != 0) return true;
  return false;
}

// The natural condition of field e on side s of the cell, or null; in two and three
// dimensions a normal-derivative condition is one (the equation's flux with the normal
// derivative given).
const bcs_rec* flux_condition(const sweep& s, const meshes_cell& c, int side, int e) {
  const uint16_t mark = c.bdid[side - 1];
  if (mark == 0 || s.p->dom == nullptr || s.defs == nullptr || s.defs->conditions.count == 0)
    return nullptr;
  const domain& d = *s.p->dom;
  if (mark > (d.dim3 != 0 ? d.faces.count : d.edges.count)) return nullptr;
  const uint16_t k = dominpde_find_surf_bc(*s.p->dom, mark, static_cast<uint16_t>(e), *s.defs);
  if (k == 0) return nullptr;
  const bcs_rec& bc = s.defs->conditions.at(k);
  return buildeq_flux_condition(s.p, bc) ? &bc : nullptr;
}

// The evaluation point of one sweep in its cell, and where a matrix sweep finds the
// current cell's entries.
struct cell_work {
  elements_context cell{};
  treeval_point point{};
  // The current cell's row of loading_cell_positions (slots per cell in slots), null when
  // the sweep searches every entry.
  const int32_t* positions = nullptr;
  int slots = 0;
  // With positions: the global unknown of each nodal field at each slot of the cell.
  int32_t slot_unknowns[64][nmax];

  cell_work(const vector2d* u, const vector2d* udot, double t) {
    point.values = u;
    point.dots = udot;
    point.t = t;
    point.cell = &cell;
  }
  cell_work(const cell_work&) = delete;
  cell_work& operator=(const cell_work&) = delete;
};

void localize(const sweep& s, cell_work& cw, int32_t c, int mode) {
  meshes_localize(*s.mesh, c, cw.cell, mode);
  cw.point.side = 0;
}

// Adds w times the block of field e at the nodes of the point's cell.
void add_block(vectord& F, const sweep& s, int e, const double* block, int n, double w,
               const treeval_point& point) {
  for (int a = 0; a < n; ++a) F(unknown(s, e, a, *point.cell)) += w * block[a];
}

void zero(vectord& v, int32_t n) {
  vectord_resize(v, n, n);
  for (int32_t i = 1; i <= n; ++i) v(i) = 0.0;
}

// Whether the matrix sweeps add at the cached positions of the cells' entries.
bool cached_scatter = true;

// Adds the element matrix of rows i and columns j of the current cell into m: at the
// cell's cached positions for two nodal fields, checked against the column; else, and
// where the check fails, by a search in the row.
void scatter(sparsemx& m, const sweep& s, const cell_work& cw, int i, int j, const double* values,
             int rows, int cols) {
  if (cw.positions != nullptr && i <= s.nf && j <= s.nf) {
    const int32_t* cols_of = cw.slot_unknowns[j];
    for (int a = 0; a < rows; ++a) {
      const int32_t r = cw.slot_unknowns[i][a];
      vectorld& row = m.row(r);
      const int32_t* at = cw.positions + a * cw.slots;
      for (int b = 0; b < cols; ++b) {
        const int32_t k = at[b] + (j - 1);
        if (at[b] > 0 && k <= row.length && row.index(k) == cols_of[b])
          row.value(k) += values[a * cols + b];
        else
          loading_add_entry(m, r, cols_of[b], values[a * cols + b]);
      }
    }
    return;
  }
  for (int a = 0; a < rows; ++a) {
    const int32_t r = unknown(s, i, a, cw.cell);
    for (int b = 0; b < cols; ++b)
      loading_add_entry(m, r, unknown(s, j, b, cw.cell), values[a * cols + b]);
  }
}

// Whether the pattern holds the pair (i, j): two different SCALAR unknowns never couple.
bool coupled_pair(const sweep& s, int i, int j) { return i <= s.nf || j <= s.nf || i == j; }

// A constraint's row holds every node column at its own position and each node row ends
// with the constraint columns in order: the entry is found by index, searched only when the
// pattern was changed.
void constraint_entry(sparsemx& m, int32_t row, int32_t at, int32_t col, double v) {
  vectorld& r = m.row(row);
  if (at >= 1 && at <= r.length && r.index(at) == col)
    r.value(at) += v;
  else
    loading_add_entry(m, row, col, v);
}

// The multiplier of constraint g: entry g of the block after the variables of the point's
// values, 0 when the values carry no such block.
double multiplier(const sweep& s, const treeval_point& point, int32_t g) {
  const vector2d* u = point.values;
  if (u == nullptr || u->length <= s.nvars) return 0.0;
  const vectord& l = (*u)(s.nvars + 1);
  return g <= l.length ? l(g) : 0.0;
}

bool constant_zero(const trees* t) {
  return t->opcode == trees_op::realzero || (t->opcode == trees_op::realval && t->value == 0.0);
}

// The first script position in the tree, depth first; the fallback's when it has none.
const textloc& position_in(const trees* t, const trees* fallback) {
  auto find = [](auto&& self, const trees* n) -> const trees* {
    if (n == nullptr || n->loc.line != 0) return n;
    if (n->group == trees_group::leafop) return nullptr;
    for (int k = 1; k <= n->nargs && k <= 3; ++k)
      if (const trees* f = self(self, n->slot[k])) return f;
    return nullptr;
  };
  const trees* f = find(find, t);
  if (f == nullptr) f = fallback;
  static const textloc none{};
  return f != nullptr ? f->loc : none;
}

// The evaluator's count of an element matrix against the rows x cols block the cell's
// nodes can take: a difference is the script error "BLOCK COUNT MISMATCH" at the tree (or
// the equation it came from).
void check_block(pde* p, const meshes_cell& cell, const trees* tree, const eqns_rec& eq, int got,
                 int rows, int cols) {
  const int n = cell.nodes.length;
  const int loaded = std::min(rows, n) * std::min(cols, n);
  if (got == rows * cols && loaded == got) return;
  if (FILE* d = debug_stream())
    std::fprintf(d, "NBLOCK=%d, LOAD=%d, WANT=%d\n", got, loaded, rows * cols);
  pdedat_parse_err(p, position_in(tree, eq.tree), "BLOCK COUNT MISMATCH");
}

double upwind_sign(const pde* p, int e) {
  const vectord& s = p->varvec.upwindsign;
  return e <= s.length ? s(e) : 1.0;
}

// The streamline trees of field e in region r: the residual's, or null when the equation
// has none there.
const trees* upwind_tree(const sweep& s, int e, int32_t r) {
  if (s.upwind == 0 || e > s.nf) return nullptr;
  const trees* t = tree_at(s.defs->equations.at(e).vectors.upwind_trees, r);
  return t != nullptr && !constant_zero(t) ? t : nullptr;
}

}  // namespace

void coupling_set_rules(pde* problem) {
  const int order = problem->order != 0 ? problem->order : basisfun_order[problem->basis];
  uint8_t v = quature_vselect(problem->dim, order, problem->timedep);
  uint8_t sr = quature_sselect(problem->dim, order, problem->timedep);
  if (v == 0 && problem->dim == 3 && order == 1) v = 10;
  if (sr == 0 && problem->dim == 3 && order == 1) sr = 8;
  if (problem->dim == 1) {
    // Gauss-Legendre rules 1, 2, 3 are exact to degree 3, 5, 7 on the line.
    if (v == 0) v = static_cast<uint8_t>(order <= 1 ? 1 : order == 2 ? 2 : 3);
    if (sr == 0) sr = 1;
  }
  problem->vrule = v;
  problem->srule = sr;
  // The basis tables at the rules' points, for every code the fields use.
  pdedat_free_quadrature(problem);
  const vectorb& codes = problem->sym->varbasis;
  for (int32_t k = 0; k <= codes.length; ++k) {
    const uint8_t code = k == 0 ? problem->basis : codes(k);
    if (code == 0 || code >= 21 || problem->vquad[code] != nullptr) continue;
    for (quature** set : {&problem->vquad[code], &problem->squad[code]}) {
      vem_alloc(*set, 1);
      ::new (static_cast<void*>(*set)) quature{};
    }
    quature_vquad_basis(problem->vquad[code]->tables[0], v, basisfun_code_of(code));
    quature_squad_basis(problem->squad[code]->tables, sr, basisfun_code_of(code));
  }
}

bool coupling_side_taken(const meshes& mesh, int32_t c, int s) {
  const meshes_cell& cell = mesh.cells(c);
  const int32_t n = cell.nabor[s - 1];
  if (n <= 0) return true;
  const meshes_cell& other = mesh.cells(n);
  if (other.alive == 0) return true;
  return other.region < cell.region || (other.region == cell.region && n < c);
}

double coupling_periodic_factor(const pde* problem) {
  return problem->decl.periodicity != 0.0 ? problem->decl.periodicity : 1.0;
}

void coupling_cell_operate(pde* problem, vectord& F, vectord& G, int32_t c, treeval_point& point,
                           uint16_t state, bool flux, bool upwind) {
  const sweep s = sweep_of(problem);
  const meshes_cell& cell = s.mesh->cells(c);
  const int32_t r = cell.region;
  double block[nmax];
  for (int e = 1; e <= s.nvars; ++e) {
    if (state == 1 && !timed(problem, e)) continue;
    const eqns_rec& eq = s.defs->equations.at(e);
    const int n = functions(s.code[e]);
    point.side = 0;
    if (const trees* g = tree_at(eq.vectors.galerkin_trees, r)) {
      treeval_vol_galerkin(problem, block, g, point, s.code[e]);
      add_block(F, s, e, block, n, 1.0, point);
    }
    if (const trees* up = upwind ? upwind_tree(s, e, r) : nullptr) {
      treeval_upwind_galerkin(problem, block, up, tree_at(eq.vectors.diffusion_trees, r),
                              tree_at(eq.vectors.velocity_trees, r), nullptr, point, s.code[e],
                              upwind_sign(problem, e));
      add_block(F, s, e, block, n, 1.0, point);
    }
    if (timed(problem, e))
      if (const trees* g = tree_at(eq.vectors.time_trees, r)) {
        treeval_vol_galerkin(problem, block, g, point, s.code[e]);
        add_block(G, s, e, block, n, 1.0, point);
      }
    if (e > s.nf) continue;
    const int sides = problem->dim + 1;
    if (flux) {
      if (!boundary_cell(cell)) continue;
      for (int side = 1; side <= sides; ++side) {
        if (!coupling_side_taken(*s.mesh, c, side)) continue;
        const bcs_rec* bc = flux_condition(s, cell, side, e);
        if (bc == nullptr) continue;
        const int32_t ix = bcs_find_bc_regix(*bc, r);
        const trees* t = ix > 0 ? tree_at(bc->forms2, ix) : nullptr;
        if (t == nullptr) continue;
        point.side = static_cast<uint8_t>(side);
        treeval_surf_galerkin(problem, block, t, point, s.code[e]);
        add_block(F, s, e, block, n, 1.0, point);
      }
    } else if (const trees* t = tree_at(eq.vectors.surface_trees, r)) {
      for (int side = 1; side <= sides; ++side) {
        point.side = static_cast<uint8_t>(side);
        treeval_surf_galerkin(problem, block, t, point, s.code[e]);
        add_block(F, s, e, block, n, 1.0, point);
      }
    }
    point.side = 0;
  }
}

namespace {

// The cell loop of the residual: F and G zeroed to the system's size, then every live cell's
// blocks and constraint terms.
void operate_cells(pde* problem, vectord& F, vectord& G, const vector2d& u, const vector2d* udot,
                   double t, uint16_t state, bool shown) {
  const sweep s = sweep_of(problem);
  cell_work cw(&u, udot, t);
  treeval_point& eval_point = cw.point;
  const int mode = state == 2 && problem->sys->opt.moving != 0 ? 2 : 0;
  const uint16_t line =
      shown ? display_report_num(problem->win->pad, 0, "Residual", s.mesh->cells.count) : 0;
  const int32_t n = size_of(s);
  zero(F, n);
  if (problem->timedep != 0) zero(G, n);
  for (int32_t c = 1; c <= s.mesh->cells.count; ++c) {
    const meshes_cell& cell = s.mesh->cells(c);
    if (cell.alive == 0) continue;
    if (shown) display_update_num(problem->win->pad, line, s.mesh->cells.count - c + 1);
    localize(s, cw, c, mode);
    coupling_cell_operate(problem, F, G, c, eval_point, state, true, true);
    for (int32_t g = 1; g <= s.ncon; ++g) {
      const trees* tree = tree_at(s.defs->constraints.at(g).vectors[2], cell.region);
      if (tree == nullptr) continue;
      double v = 0.0;
      eval_point.side = 0;
      treeval_vol_galerkin(problem, &v, tree, eval_point, basisfun_code::no_basis);
      F(loading_constraint_unknown(problem, g)) += v;
      // The multiplier's term in the field rows: lambda times the constraint's derivative,
      // the values its column in J holds.
      const double lambda = multiplier(s, eval_point, g);
      if (lambda == 0.0) continue;
      for (int e = 1; e <= s.nf; ++e) {
        if (state == 1 && !timed(problem, e)) continue;
        const trees* d = tree_at(s.defs->constraints.at(g).nested, cell.region, e);
        if (d == nullptr) continue;
        double values[nmax];
        eval_point.side = 0;
        treeval_vol_jacobian(problem, values, d, eval_point, basisfun_code::no_basis, s.code[e]);
        add_block(F, s, e, values, functions(s.code[e]), lambda, eval_point);
      }
    }
  }
  if (shown) display_unreport(problem->win->pad, line);
}

// What follows the cell loop: periodic folding, value rows, point loads, SIMPLEX rows.
void operate_rows(pde* problem, vectord& F, vectord& G, const vector2d& u, double t, double h,
                  uint16_t state) {
  coupling_fold_periodic(problem, F, &u);
  if (problem->timedep != 0) coupling_fold_periodic(problem, G, nullptr);
  coupling_fold_tangent(problem, F);
  if (problem->timedep != 0) coupling_fold_tangent(problem, G);
  vbc_operate(problem, F, G, u, t, h, state);
  lbc_operate(problem, F, u, t, h, state);
  simplex_operate(problem, F, u);
}

}  // namespace

void coupling_operate(pde* problem, vectord& F, vectord& G, const vector2d& u, const vector2d* udot,
                      double t, double h, uint16_t state) {
  VEM_TRACE("coupling_operate");
  operate_cells(problem, F, G, u, udot, t, state, true);
  operate_rows(problem, F, G, u, t, h, state);
}

void coupling_kept_offsets(pde* problem, coupling_kept& kept, double t) {
  VEM_TRACE("coupling_kept_offsets");
  const pde& p = *problem;
  for (vector2d* z : {&kept.zero_u, &kept.zero_dot}) {
    if (z->length < p.nvars) vector2d_resize(*z, p.nvars, p.nvars);
    for (int32_t v = 1; v <= p.nvars; ++v) {
      const int32_t n = p.solution(v).length;
      vectord_resize((*z)(v), n, std::max(n, (*z)(v).capacity));
      for (int32_t k = 1; k <= n; ++k) (*z)(v)(k) = 0.0;
    }
  }
  operate_cells(problem, kept.a0, kept.g0, kept.zero_u, &kept.zero_dot, t, 2, false);
}

void coupling_operate_kept(pde* problem, const coupling_kept& kept, vectord& F, vectord& G,
                           const vector2d& u, const vector2d* udot, double t, double h,
                           uint16_t state) {
  VEM_TRACE("coupling_operate_kept");
  coupling_kept& k = const_cast<coupling_kept&>(kept);
  const sweep s = sweep_of(problem);
  const int32_t n = size_of(s);
  zero(k.w, n);
  coupling_unmap(k.w, problem, u);
  vectord_resize(F, n, std::max(n, F.capacity));
  sparsemx_mv(F, kept.A, k.w);
  for (int32_t i = 1; i <= n; ++i) F(i) += kept.a0(i);
  if (state == 1)
    for (int e = 1; e <= s.nf; ++e) {
      if (timed(problem, e)) continue;
      const vectorl& map = problem->sys->mnest(e);
      for (int32_t i = 1; i <= map.length; ++i) F(map(i)) = 0.0;
    }
  if (problem->timedep != 0) {
    zero(k.w, n);
    if (udot != nullptr) coupling_unmap(k.w, problem, *udot);
    vectord_resize(G, n, std::max(n, G.capacity));
    sparsemx_mv(G, kept.C, k.w);
    for (int32_t i = 1; i <= n; ++i) G(i) += kept.g0(i);
  }
  operate_rows(problem, F, G, u, t, h, state);
}

void coupling_kept_free(coupling_kept& kept) {
  sparsemx_free(kept.A, true);
  sparsemx_free(kept.C, true);
  for (vectord* v : {&kept.a0, &kept.g0, &kept.w, &kept.f}) vectord_free(*v);
  vector2d_free(kept.zero_u, 1);
  vector2d_free(kept.zero_dot, 1);
  kept = coupling_kept{};
}

void coupling_cell_source(pde* problem, vectord& f, int32_t c, treeval_point& point, double t0,
                          double t1, bool upwind, bool one_point, uint64_t equations) {
  const sweep s = sweep_of(problem);
  const int32_t r = s.mesh->cells(c).region;
  const double span = t1 - t0;
  double block[nmax];
  for (int e = 1; e <= s.nvars; ++e) {
    if (e <= 64 && ((equations >> (e - 1)) & 1u) == 0) continue;
    const trees* tree = tree_at(s.defs->equations.at(e).vectors.source_trees, r);
    if (tree == nullptr) continue;
    // A SCALAR's plain right side is a value, not an integral: its row takes it once.
    if (e > s.nf && treemods_find_op(tree, static_cast<uint8_t>(trees_op::integral)) == 0) continue;
    double x[5], w[5];
    const int k = one_point ? (x[0] = 1.0, w[0] = 1.0, 1) : coupling_time_rule(problem, e, x, w);
    const int n = functions(s.code[e]);
    const eqns_vectors& ev = s.defs->equations.at(e).vectors;
    const trees* velocity = tree_at(ev.velocity_trees, r);
    const bool streamline =
        upwind && upwind_tree(s, e, r) != nullptr && !constant_zero(tree) && velocity != nullptr;
    for (int q = 0; q < k; ++q) {
      point.t = t0 + x[q] * span;
      point.side = 0;
      treeval_vol_galerkin(problem, block, tree, point, s.code[e]);
      add_block(f, s, e, block, n, w[q], point);
      if (!streamline) continue;
      treeval_upwind_galerkin(problem, block, tree, tree_at(ev.diffusion_trees, r), velocity,
                              nullptr, point, s.code[e], upwind_sign(problem, e));
      add_block(f, s, e, block, n, w[q], point);
    }
  }
}

void coupling_build_source(pde* problem, vectord& f, double t0, double t1, bool one_point,
                           uint64_t equations) {
  VEM_TRACE("coupling_build_source");
  const sweep s = sweep_of(problem);
  const uint16_t line = display_report(problem->win->pad, 0, "Computing Sources");
  cell_work cw(&problem->solution, &problem->history[0], t0);
  treeval_point& eval_point = cw.point;
  zero(f, size_of(s));
  bool first = true;
  for (int32_t c = 1; c <= s.mesh->cells.count; ++c) {
    const meshes_cell& cell = s.mesh->cells(c);
    if (cell.alive == 0) continue;
    localize(s, cw, c, 0);
    if (first) {
      // Plain right sides of SCALAR equations and constraints, at the first cell in use.
      // Neither has a time term: each holds at the end of the interval, where the
      // single-point time rule of such an equation puts its source.
      first = false;
      eval_point.t = t1;
      for (int e = s.nf + 1; e <= s.nvars; ++e) {
        const trees* tree = tree_at(s.defs->equations.at(e).vectors.source_trees, cell.region);
        if (tree != nullptr &&
            treemods_find_op(tree, static_cast<uint8_t>(trees_op::integral)) == 0)
          f(problem->sys->mnest(e)(1)) = treeval_eval(problem, tree, eval_point);
      }
      for (int32_t g = 1; g <= s.ncon; ++g) {
        const constrn_rec& k = s.defs->constraints.at(g);
        const trees* tree = tree_at(k.vectors[1], cell.region);
        if (k.flag == 0 && tree != nullptr)
          f(loading_constraint_unknown(problem, g)) = treeval_eval(problem, tree, eval_point);
      }
    }
    coupling_cell_source(problem, f, c, eval_point, t0, t1, true, one_point, equations);
    eval_point.t = t1;
    for (int32_t g = 1; g <= s.ncon; ++g) {
      const constrn_rec& k = s.defs->constraints.at(g);
      const trees* tree = tree_at(k.vectors[1], cell.region);
      if (k.flag == 0 || tree == nullptr) continue;
      double v = 0.0;
      eval_point.side = 0;
      treeval_vol_galerkin(problem, &v, tree, eval_point, basisfun_code::no_basis);
      f(loading_constraint_unknown(problem, g)) += v;
    }
  }
  coupling_fold_periodic(problem, f, nullptr);
  coupling_fold_tangent(problem, f);
  // Value rows carry no source; after the fold, as in the residual and the matrix.
  const int32_t nf = buildeq_nodal_fields(problem);
  for (int v = 1; v <= nf && v <= problem->sys->nested[coupling_value_nodes].length; ++v) {
    const vectorl& nodes = problem->sys->nested[coupling_value_nodes](v);
    for (int32_t k = 1; k <= nodes.length; ++k) f(problem->sys->mnest(v)(nodes(k))) = 0.0;
  }
  display_unreport(problem->win->pad, line);
}

namespace {

// The element matrices of one cell for every pair of unknowns, into J (spatial) or C (time).
// Kept out of line: inlined into the matrix sweep it slows the sweep's loop by some 5%.
[[gnu::noinline]] void cell_matrix(const sweep& s, cell_work& cw, sparsemx& m, int32_t c,
                                   bool time) {
  pde* p = s.p;
  treeval_point& eval_point = cw.point;
  const meshes_cell& cell = s.mesh->cells(c);
  const int32_t r = cell.region;
  double values[nmax * nmax];
  const int kind = time ? buildeq_time_jacobians : buildeq_galerkin_jacobians;
  for (int i = 1; i <= s.nvars; ++i) {
    if (time && !timed(p, i)) continue;
    const eqns_rec& eq = s.defs->equations.at(i);
    const int rows = functions(s.code[i]);
    for (int j = 1; j <= s.nvars; ++j) {
      if (!coupled_pair(s, i, j)) continue;
      const trees* tree = tree_at(eq.nested[kind], r, j);
      if (tree == nullptr) continue;
      const int cols = functions(s.code[j]);
      eval_point.side = 0;
      const uint16_t got = treeval_vol_jacobian(p, values, tree, eval_point, s.code[i], s.code[j]);
      check_block(p, cell, tree, eq, got, rows, cols);
      scatter(m, s, cw, i, j, values, rows, cols);
    }
    if (time || i > s.nf || !boundary_cell(cell)) continue;
    for (int side = 1; side <= p->dim + 1; ++side) {
      if (!coupling_side_taken(*s.mesh, c, side)) continue;
      const bcs_rec* bc = flux_condition(s, cell, side, i);
      if (bc == nullptr) continue;
      const int32_t ix = bcs_find_bc_regix(*bc, r);
      if (ix <= 0) continue;
      for (int j = 1; j <= s.nvars; ++j) {
        const trees* tree = tree_at(bc->forms3, ix, j);
        if (tree == nullptr) continue;
        eval_point.side = static_cast<uint8_t>(side);
        treeval_surf_jacobian(p, values, tree, eval_point, s.code[i], s.code[j]);
        scatter(m, s, cw, i, j, values, rows, functions(s.code[j]));
      }
    }
    eval_point.side = 0;
  }
  if (time) return;
  // Constraint rows and their equal columns; the diagonal stays 0. The multiplier's term
  // in the field rows adds lambda times the constraint's second derivatives.
  for (int32_t g = 1; g <= s.ncon; ++g) {
    const int32_t row = loading_constraint_unknown(p, g);
    const constrn_rec& con = s.defs->constraints.at(g);
    for (int v = 1; v <= s.nf; ++v) {
      const trees* tree = tree_at(con.nested, r, v);
      if (tree == nullptr) continue;
      const int cols = functions(s.code[v]);
      eval_point.side = 0;
      treeval_vol_jacobian(p, values, tree, eval_point, basisfun_code::no_basis, s.code[v]);
      for (int b = 0; b < cols; ++b) {
        if (values[b] == 0.0) continue;
        const int32_t col = unknown(s, v, b, cw.cell);
        constraint_entry(m, row, col, col, values[b]);
        constraint_entry(m, col, m.row(col).length - s.ncon + g, row, values[b]);
      }
    }
    const double lambda = multiplier(s, eval_point, g);
    if (lambda == 0.0) continue;
    for (int v = 1; v <= s.nf; ++v)
      for (int w = 1; w <= s.nf; ++w) {
        const trees* tree = tree_at(con.second, r, (v - 1) * s.nvars + w);
        if (tree == nullptr) continue;
        const int rows = functions(s.code[v]), cols = functions(s.code[w]);
        eval_point.side = 0;
        treeval_vol_jacobian(p, values, tree, eval_point, s.code[v], s.code[w]);
        for (int k = 0; k < rows * cols; ++k) values[k] *= lambda;
        scatter(m, s, cw, v, w, values, rows, cols);
      }
  }
}

bool has_upwind(const sweep& s) {
  for (int e = 1; e <= s.nf; ++e)
    if (s.defs->equations.at(e).vectors.upwind_trees.data != nullptr) return true;
  return false;
}

// The streamline terms' derivatives of one cell, added into J.
void cell_upwind(const sweep& s, cell_work& cw, sparsemx& m, int32_t c) {
  treeval_point& eval_point = cw.point;
  const int32_t r = s.mesh->cells(c).region;
  double values[nmax * nmax];
  for (int i = 1; i <= s.nf; ++i) {
    if (upwind_tree(s, i, r) == nullptr) continue;
    const eqns_rec& eq = s.defs->equations.at(i);
    for (int j = 1; j <= s.nvars; ++j) {
      if (!coupled_pair(s, i, j)) continue;
      const trees* tree = tree_at(eq.nested[buildeq_upwind_jacobians], r, j);
      if (tree == nullptr || constant_zero(tree)) continue;
      eval_point.side = 0;
      const uint16_t got =
          treeval_upwind_jacobian(s.p, values, tree, tree_at(eq.vectors.diffusion_trees, r),
                                  tree_at(eq.vectors.velocity_trees, r), nullptr, eval_point,
                                  s.code[i], s.code[j], upwind_sign(s.p, i));
      check_block(s.p, s.mesh->cells(c), tree, eq, got, functions(s.code[i]), functions(s.code[j]));
      scatter(m, s, cw, i, j, values, functions(s.code[i]), functions(s.code[j]));
    }
  }
}

// Per field, the largest eigenvalue estimate of its diagonal block of m (1 for 0) and the
// upwind sign it gives; the block is copied into the link matrix, whose pattern it has. From
// the time matrix (time set) only the fields with a time term, whose time estimate is
// written too.
void diagonal_estimates(pde* problem, const sparsemx& m, bool time) {
  const int32_t nf = buildeq_nodal_fields(problem);
  pdedat_varvecs& vv = problem->varvec;
  for (vectord* v : {&vv.diagestimate, &vv.upwindsign, &vv.timeestimate})
    if (v->length < problem->nvars) {
      const int32_t old = v->length;
      vectord_resize(*v, problem->nvars, problem->nvars);
      for (int32_t k = old + 1; k <= problem->nvars; ++k) (*v)(k) = 1.0;
    }
  sparsemx& block = *problem->sys->sparse.link;
  for (int v = 1; v <= nf; ++v) {
    if (time && !timed(problem, v)) continue;
    const vectorl& map = problem->sys->mnest(v);
    for (int32_t k = 1; k <= block.length; ++k) {
      vectorld& row = block.row(k);
      for (int32_t q = 1; q <= row.length; ++q)
        row.value(q) = sparsemx_fetch(m, map(k), map(row.index(q)));
    }
    double est = sparsemx_big_eigen(block, 0.0, 1.0, 0.01, problem->sys->opt.symmetric == 0);
    if (time) {
      vv.timeestimate(v) = vv.diagestimate(v) = est;
      vv.upwindsign(v) = est == 0.0 ? 1.0 : est / std::fabs(est);
      continue;
    }
    if (est == 0.0) est = 1.0;
    vv.diagestimate(v) = est;
    vv.upwindsign(v) = est < 0.0 ? -1.0 : 1.0;
  }
}

// Points the work's positions at cell c's row of the cached positions (or null) and fills
// the slots' unknowns of the localized cell.
void position_cell(const sweep& s, cell_work& cw, const vectorl* positions, int32_t c) {
  cw.positions = positions != nullptr ? &(*positions)(1) + (c - 1) * cw.slots * cw.slots : nullptr;
  if (cw.positions == nullptr) return;
  const int n = std::min<int>(cw.slots, s.mesh->cells(c).nodes.length);
  for (int v = 1; v <= s.nf; ++v) {
    const vectorl& map = s.p->sys->mnest(v);
    for (int a = 0; a < cw.slots; ++a) cw.slot_unknowns[v][a] = a < n ? map(cw.cell.nodes[a]) : 0;
  }
}

// Every 1000th cell of a matrix sweep: the counter, a turn for the screen, and whether a
// halt was asked for.
bool halted_at(pde* problem, uint16_t line, int32_t c) {
  if (c % 1000 != 0) return false;
  display_update_num(problem->win->pad, line, problem->mesh->cells.count - c + 1);
  gfxscren_dispatch(0);
  return display_checkkey(problem->win->pad);
}

// False when a halt ended the sweep; m is then incomplete. With keep set, the cell sums are
// also copied into keep->C (time) or keep->A.
bool matrix_sweep(pde* problem, sparsemx& m, const vector2d& u, double t, bool time, uint16_t line,
                  coupling_kept* keep) {
  const sweep s = sweep_of(problem);
  cell_work cw(&u, &problem->history[0], t);
  sparsemx_clear(m);
  const vectorl* positions = nullptr;
  if (cached_scatter && m.length == problem->sys->sparse.jacobian->length) {
    positions = &loading_cell_positions(problem);
    if (positions->length == 0) positions = nullptr;
  }
  cw.slots = basisfun_functions[problem->basis];
  for (int32_t c = 1; c <= s.mesh->cells.count; ++c) {
    if (halted_at(problem, line, c)) return false;
    if (s.mesh->cells(c).alive == 0) continue;
    localize(s, cw, c, 0);
    position_cell(s, cw, positions, c);
    cell_matrix(s, cw, m, c, time);
  }
  // The cell sums are what the residual's cell loop differentiates.
  sparsemx* kept = keep == nullptr ? nullptr : time ? &keep->C : &keep->A;
  if (kept != nullptr) sparsemx_copyto(*kept, m);
  // A node out of use keeps its equation: u = its value, a unit diagonal.
  if (!time)
    for (int32_t k = 1; k <= s.mesh->nodes.count; ++k) {
      if (s.mesh->nodes(k).alive != 0) continue;
      for (int v = 1; v <= s.nf; ++v)
        sparsemx_store(m, problem->sys->mnest(v)(k), problem->sys->mnest(v)(k), 1.0);
    }
  if (!time) lbc_matrix(problem, u, t);
  if (!time && problem->sym->opt.upwind != 0 && has_upwind(s)) {
    diagonal_estimates(problem, m, false);
    for (int32_t c = 1; c <= s.mesh->cells.count; ++c) {
      if (halted_at(problem, line, c)) return false;
      if (s.mesh->cells(c).alive == 0) continue;
      localize(s, cw, c, 0);
      position_cell(s, cw, positions, c);
      cell_upwind(s, cw, m, c);
      if (kept != nullptr) cell_upwind(s, cw, *kept, c);
    }
  }
  coupling_fold_periodic(problem, m, !time);
  coupling_fold_tangent(problem, m);
  if (!time)
    for (int32_t k = 1; k <= problem->decl.jacobians.length; ++k) {
      const fits_rec& f = s.defs->fitlist.at(problem->decl.jacobians(k));
      get_jdiag(problem, m, f.number, static_cast<int>(f.param));
    }
  return true;
}

}  // namespace

void coupling_set_cached_scatter(bool on) { cached_scatter = on; }

bool space_matrix(pde* problem, const vector2d& u, double t, coupling_kept* keep) {
  VEM_TRACE("space_matrix");
  const uint16_t line =
      display_report_num(problem->win->pad, 0, "Building Matrix ", problem->mesh->cells.count);
  const bool done = matrix_sweep(problem, *problem->sys->sparse.jacobian, u, t, false, line, keep);
  display_unreport(problem->win->pad, line);
  return done;
}

void get_jdiag(pde* problem, const sparsemx& m, int i, int j) {
  const int32_t nnodes = problem->mesh->nodes.count;
  const int32_t nf = buildeq_nodal_fields(problem);
  if (i < 1 || j < 1 || i > nf || j > nf) return;
  const fits& list = problem->sym->defs->fitlist;
  for (int32_t k = 1; k <= problem->decl.jacobians.length; ++k) {
    const int32_t n = problem->decl.jacobians(k);
    const fits_rec& f = list.at(n);
    if (f.number != i || static_cast<int>(f.param) != j) continue;
    if (problem->fitvecs.length < list.count)
      vector2d_resize(problem->fitvecs, list.count, list.count);
    if (problem->fitvalid.length < list.count)
      vectorb_resize(problem->fitvalid, list.count, list.count);
    vectord& diag = problem->fitvecs(n);
    vectord_resize(diag, nnodes, nnodes);
    for (int32_t node = 1; node <= nnodes; ++node)
      diag(node) = sparsemx_fetch(m, problem->sys->mnest(i)(node), problem->sys->mnest(j)(node));
    problem->fitvalid(n) = 1;
  }
}

void coupling_tr_matrix(pde* problem, const vector2d& u, double t, bool with_j,
                        coupling_kept* keep) {
  VEM_TRACE("coupling_tr_matrix");
  sparsemx& j = *problem->sys->sparse.jacobian;
  if (with_j) {
    if (!space_matrix(problem, u, t, keep)) return;
  } else {
    sparsemx_clear(j);
  }
  if (problem->sys->sparse.timemx == nullptr) {
    vem_alloc(problem->sys->sparse.timemx, 1);
    ::new (static_cast<void*>(problem->sys->sparse.timemx)) sparsemx{};
  }
  const uint16_t line =
      display_report_num(problem->win->pad, 0, "Damping Matrix ", problem->mesh->cells.count);
  sparsemx_image(*problem->sys->sparse.timemx, j);
  const bool done = matrix_sweep(problem, *problem->sys->sparse.timemx, u, t, true, line, keep);
  display_unreport(problem->win->pad, line);
  if (!done) return;
  if (!with_j) diagonal_estimates(problem, *problem->sys->sparse.timemx, true);
  coupling_vbc_matrix(problem, u, true, t);
  simplex_matrix(problem);
  check_symmetry(problem);
  scale_factors(problem, u);
  scale_matrix(problem);
  coupling_print_matrix(problem, j, "JACOBIAN MATRIX");
  coupling_print_matrix(problem, *problem->sys->sparse.timemx, "TIME JACOBIAN");
}

void coupling_source_matrix(pde* problem, sparsemx& m, const vector2d& u, double t) {
  VEM_TRACE("coupling_source_matrix");
  const sweep s = sweep_of(problem);
  sparsemx_image(m, *problem->sys->sparse.jacobian);
  cell_work cw(&u, &problem->history[0], t);
  treeval_point& eval_point = cw.point;
  const vectorl* positions = nullptr;
  if (cached_scatter) {
    positions = &loading_cell_positions(problem);
    if (positions->length == 0) positions = nullptr;
  }
  cw.slots = basisfun_functions[problem->basis];
  double values[nmax * nmax];
  for (int32_t c = 1; c <= s.mesh->cells.count; ++c) {
    const meshes_cell& cell = s.mesh->cells(c);
    if (cell.alive == 0) continue;
    localize(s, cw, c, 0);
    position_cell(s, cw, positions, c);
    for (int i = 1; i <= s.nf; ++i) {
      const eqns_rec& eq = s.defs->equations.at(i);
      for (int j = 1; j <= s.nf; ++j) {
        const trees* tree = tree_at(eq.nested[buildeq_source_jacobians], cell.region, j);
        if (tree == nullptr || constant_zero(tree)) continue;
        eval_point.side = 0;
        const uint16_t got =
            treeval_vol_jacobian(problem, values, tree, eval_point, s.code[i], s.code[j]);
        check_block(problem, cell, tree, eq, got, functions(s.code[i]), functions(s.code[j]));
        scatter(m, s, cw, i, j, values, functions(s.code[i]), functions(s.code[j]));
      }
    }
  }
  coupling_fold_periodic(problem, m, false);
  for (int v = 1; v <= s.nf && v <= problem->sys->nested[coupling_value_nodes].length; ++v) {
    const vectorl& nodes = problem->sys->nested[coupling_value_nodes](v);
    for (int32_t k = 1; k <= nodes.length; ++k)
      sparsemx_clear_row(m, problem->sys->mnest(v)(nodes(k)));
  }
}

void coupling_print_matrix(pde* problem, const sparsemx& m, const char* title) {
  FILE* d = debug_stream();
  if (problem->debug[pdedat_debug_coupling] == 0 || d == nullptr) return;
  const uint16_t line = display_report(problem->win->pad, 0, "Printing");
  sparsemx_print(d, m, title);
  display_unreport(problem->win->pad, line);
}

namespace {

template <class F>
void each_pair(const pde* problem, F&& f) {
  const meshes& mesh = *problem->mesh;
  const int32_t nf = buildeq_nodal_fields(problem);
  const vectorll& pairs = mesh.periodic;
  for (int32_t k = 1; k <= pairs.length; ++k) {
    const int32_t a = pairs.index(k), b = pairs.value(k);
    if (a < 1 || b < 1 || a > mesh.nodes.count || b > mesh.nodes.count) continue;
    for (int v = 1; v <= nf; ++v) f(v, a, b, problem->sys->mnest(v)(a), problem->sys->mnest(v)(b));
  }
}

}  // namespace

void coupling_fold_periodic(pde* problem, vectord& vec, const vector2d* u) {
  const double p = coupling_periodic_factor(problem);
  each_pair(problem, [&](int v, int32_t a, int32_t b, int32_t ra, int32_t rb) {
    vec(rb) += p * vec(ra);
    vec(ra) = u != nullptr ? (*u)(v)(a)-p * (*u)(v)(b) : 0.0;
  });
}

void coupling_fold_periodic(pde* problem, sparsemx& m, bool link) {
  const double p = coupling_periodic_factor(problem);
  if (m.length > 0 && problem->mesh->periodic.length > 0 && link) problem->sys->opt.symmetric = 0;
  each_pair(problem, [&](int, int32_t, int32_t, int32_t ra, int32_t rb) {
    vectorld& row = m.row(ra);
    for (int32_t k = 1; k <= row.length; ++k) {
      if (row.value(k) != 0.0) loading_add_entry(m, rb, row.index(k), p * row.value(k));
      row.value(k) = 0.0;
    }
    if (link) {
      loading_add_entry(m, ra, ra, 1.0);
      loading_add_entry(m, ra, rb, -p);
    }
  });
}

void coupling_meet_periodic_links(pde* problem, const sparsemx& m, const vectord& rhs, vectord& x) {
  if (problem->mesh == nullptr || problem->mesh->periodic.length == 0) return;
  each_pair(problem, [&](int, int32_t, int32_t, int32_t ra, int32_t) {
    if (ra > m.length || ra > rhs.length || ra > x.length) return;
    const vectorld& row = m.row(ra);
    double diagonal = 0.0, others = 0.0;
    for (int32_t k = 1; k <= row.length; ++k) {
      if (row.index(k) == ra)
        diagonal += row.value(k);
      else
        others += row.value(k) * x(row.index(k));
    }
    if (diagonal != 0.0) x(ra) = (rhs(ra) - others) / diagonal;
  });
}

void check_symmetry(pde* problem) {
  VEM_TRACE("check_symmetry");
  if (problem->sys->opt.symmetric != 0) {
    const uint16_t line = display_report(problem->win->pad, 0, "Checking Symmetry");
    vectord scale{};
    const int32_t nf = buildeq_nodal_fields(problem);
    vectord_resize(scale, nf, nf);
    for (int32_t v = 1; v <= nf; ++v) scale(v) = 1.0;
    if (!loading_check_symmetry(*problem->sys->sparse.jacobian, scale, 1e-06,
                                problem->mesh->nodes.count))
      problem->sys->opt.symmetric = 0;
    vectord_free(scale);
    display_unreport(problem->win->pad, line);
  }
  if (problem->sys->opt.symmetric == 0 && problem->sys->opt.method_switched == 0)
    coupling_switch_method(problem);
}

void coupling_unmap(vectord& w, const pde* problem, const vector2d& x) {
  for (int32_t v = 1; v <= x.length && v <= problem->sys->mnest.length; ++v)
    for (int32_t k = 1; k <= x(v).length && k <= problem->sys->mnest(v).length; ++k)
      w(problem->sys->mnest(v)(k)) = x(v)(k);
}

int coupling_register() {
  VEM_TRACE("coupling");
  return 0;
}
