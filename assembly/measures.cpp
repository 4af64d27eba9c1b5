// measures: variable ranges, residual scaling and norm, and the cell error estimators.
// Every estimate keeps its evaluation point and cell context in a record of its own.
#include "assembly/measures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "assembly/buildeq.h"
#include "assembly/cellint.h"
#include "assembly/coupling.h"
#include "assembly/fitting.h"
#include "assembly/loading.h"
#include "assembly/sysdat.h"
#include "domain/dominpde.h"
#include "fem/basisfun.h"
#include "fem/quature.h"
#include "graphics/windat.h"
#include "linalg/sparsemx.h"
#include "mesh/meshes.h"
#include "runtime/vem.h"
#include "symbolic/bcs.h"
#include "symbolic/eqns.h"
#include "symbolic/fits.h"
#include "symbolic/formulas.h"
#include "symbolic/symdat.h"
#include "symbolic/treeclas.h"
#include "symbolic/treeval.h"
#include "symbolic/treeval_cell.h"

namespace {

void sized(vectord& v, int32_t n) {
  if (v.length < n) vectord_resize(v, n, n);
}

// The evaluation point of one estimate, with its cell.
using cell_point = cellint_point;

void localize(const meshes& mesh, cell_point& at, int32_t c) {
  meshes_localize(mesh, c, at.cell, 0);
  at.point.side = 0;
}

const trees* tree_at(const trees_vector& v, int32_t r) {
  return v.data != nullptr && r >= 1 && r <= v.length ? v[r] : nullptr;
}

basisfun_code code_of(const pde* p, int32_t v) {
  const vectorb& b = p->sym->varbasis;
  return v <= b.length ? basisfun_code_of(b(v)) : basisfun_code::no_basis;
}

// The interior bubble of the centre estimator; line cells take the line bubble.
basisfun_code cell_bubble(int dim) {
  return dim == 3   ? basisfun_code::teterr
         : dim == 2 ? basisfun_code::trierr
                    : basisfun_code::linerr;
}

int32_t functions(basisfun_code c) { return basisfun_functions[basisfun_index(c)]; }

// The centre estimator divides a bubble moment (the residual of a cell, or the jump across
// a side, tested against its bubble) by the column norm of a node. For a unit residual the
// node's own residual gathers 1/(d + 1) of the volume of each cell around it and 1/d of the
// measure of each side through it (d N / 2 sides for N cells), where a moment weighs its
// cell or side by the bubble's mean: 3/20 for 9 L1 L2 L3 over a triangle, 2/3 for 4 L1 L2
// over its side, 2/105 for 16 L1 L2 L3 L4 over a tetrahedron, 3/20 for 9 L1 L2 L3 over a
// face. With the N = 6 triangles or 24 tetrahedra about a node of a regular mesh, these are
// the node's residual per moment; the plane's figure stays as it is, and a tetrahedron's
// moments are scaled by the ratio of the two, so that the figure relates to the true error
// alike in the plane and in space.
constexpr double tri_cell_share = (6.0 / 3) / (3.0 / 20), tri_side_share = (6.0 / 2) / (2.0 / 3);
constexpr double tet_cell_share = (24.0 / 4) / (2.0 / 105),
                 tet_side_share = (24.0 / 2) / (3.0 / 20);

}  // namespace

double measures_cell_moment_scale(int dim) {
  return dim == 3 ? tet_cell_share / tri_cell_share : 1.0;
}

namespace {

double side_moment_scale(int dim) { return dim == 3 ? tet_side_share / tri_side_share : 1.0; }

// The volume rule of the bubble moments: the problem's, except that a tetrahedron's bubble
// (of degree 4) takes a rule exact to degree 5 (the fifteen-point one) where the problem's
// is exact to less (the five-point rule of degree 3). Such a rule cannot integrate the
// bubble against a residual: its error, as large as the residual of a quadratic field
// itself, would set the figure.
uint8_t bubble_rule(const pde& p) {
  constexpr int degree = 5;
  if (p.dim != 3 || p.vrule == 0 || quature_vdegree(p.vrule) >= degree)
    return static_cast<uint8_t>(p.vrule);
  return quature_vrule_exact(3, degree);
}

}  // namespace

// The tables are all made before any is put in place.
measures_bubble_rule::measures_bubble_rule(pde& p) : p_(p), rule_(p.vrule) {
  const uint8_t rule = bubble_rule(p);
  if (rule == p.vrule) return;
  try {
    for (int k = 0; k < 21; ++k)
      if (p.vquad[k] != nullptr)
        quature_vquad_basis(own_[k].tables[0], rule, basisfun_code_of(static_cast<uint8_t>(k)));
  } catch (...) {
    for (quature& q : own_) quature_free_table(q.tables[0]);
    throw;
  }
  for (int k = 0; k < 21; ++k) {
    if (p.vquad[k] == nullptr) continue;
    kept_[k] = p.vquad[k];
    p.vquad[k] = &own_[k];
  }
  p.vrule = rule;
}

measures_bubble_rule::~measures_bubble_rule() {
  for (int k = 0; k < 21; ++k) {
    if (kept_[k] == nullptr) continue;
    p_.vquad[k] = kept_[k];
    quature_free_table(own_[k].tables[0]);
  }
  p_.vrule = rule_;
}

namespace {

double weight(const pde* p, int32_t v) {
  const vectord& w = p->varvec.errweight;
  return v <= w.length ? w(v) : 1.0;
}

bool linear_code(basisfun_code c) {
  return c == basisfun_code::lin2 || c == basisfun_code::tri3 || c == basisfun_code::tet4;
}

double rms_of(const cellnode_cells& cells) {
  double sum = 0.0;
  int32_t alive = 0;
  for (int32_t c = 1; c <= cells.count; ++c) {
    const meshes_cell& cell = cells(c);
    if (cell.alive == 0) continue;
    sum += cell.error * cell.error;
    ++alive;
  }
  return alive > 0 ? std::sqrt(sum / alive) : 0.0;
}

void set_error(meshes_cell& cell, double e2, uint8_t accumulate) {
  cell.error = accumulate != 0 ? std::sqrt(cell.error * cell.error + e2) : std::sqrt(e2);
}

// The status line every estimator shows: a counter of the cells still to do during the
// loop, the title alone afterwards, removed on return.
struct measuring {
  pde* p;
  uint16_t line;
  explicit measuring(pde* problem, int32_t cells)
      : p(problem), line(display_report_num(problem->win->pad, 0, "Measuring Error", cells)) {}
  void count(int32_t left) const { display_update_num(p->win->pad, line, left); }
  void done() const { display_report(p->win->pad, line, "Measuring Error"); }
  ~measuring() { display_unreport(p->win->pad, line); }
  measuring(const measuring&) = delete;
  measuring& operator=(const measuring&) = delete;
};

// The fits the equations use, current for the solution at time.
void fits_current(pde* p, const vector2d& solution, double time) {
  fitting_validate_fits(p, p->sys->plist[buildeq_equation_fits], solution, time);
}

// The squared extent of the cell along each axis: the largest square in that row of the
// Jacobian table, whose last entry is minus the sum of the others.
void extent(const elements_work& w, int dim, double h2[3]) {
  for (int a = 0; a < 3; ++a) {
    h2[a] = 0.0;
    if (a >= dim) continue;
    for (int j = 0; j <= dim; ++j) h2[a] = std::max(h2[a], w.jac[a][j] * w.jac[a][j]);
  }
}

bool has_fronts(const pde* problem) {
  const vectorn& list = problem->decl.resolvefits;
  for (int32_t k = 1; k <= list.length; ++k)
    if (problem->sym->defs->fitlist.at(list(k)).kind == measures_front_kind) return true;
  return false;
}

bool value_node_unknowns(const pde* p, int32_t v, vectorb& mark) {
  if (v > p->sys->nested[coupling_value_nodes].length) return false;
  const vectorl& nodes = p->sys->nested[coupling_value_nodes](v);
  for (int32_t k = 1; k <= nodes.length; ++k) mark(nodes(k)) = 1;
  return nodes.length > 0;
}

}  // namespace

void measures_get_range(pde* problem, const vector2d& values) {
  VEM_TRACE("measures_get_range");
  pdedat_varvecs& vv = problem->varvec;
  const int32_t n = problem->nvars;
  const double errlim = problem->sys->opt.errlim;
  for (vectord* v : {&vv.meanabs, &vv.minimum, &vv.maximum, &vv.range}) sized(*v, n);
  for (int32_t v = 1; v <= n; ++v) {
    double sum = 0.0, lo = 0.0, hi = 0.0;
    const int32_t count = v <= values.length ? values(v).length : 0;
    for (int32_t k = 1; k <= count; ++k) {
      const double x = values(v)(k);
      sum += std::fabs(x);
      if (k == 1 || x < lo) lo = x;
      if (k == 1 || x > hi) hi = x;
    }
    const double mean = count > 0 ? sum / count : 0.0;
    const double span = v <= vv.range_span.length ? vv.range_span(v) : 0.0;
    double range = hi - lo;
    if (range < 0.1 * span) range = 0.1 * span;
    if (range == 0.0) range = mean;
    if (range < errlim * mean) range = errlim * mean;
    if (range == 0.0) range = 1.0;
    vv.meanabs(v) = mean;
    vv.minimum(v) = lo;
    vv.maximum(v) = hi;
    vv.range(v) = range;
  }
}

// ---- Residual scaling and norm --------------------------------------------------------------

void measures_scale_res(pde* problem, vectord& out, const vectord& in) {
  pde& p = *problem;
  const int32_t n = in.length;
  const vectord& norms = p.sys->mvec.colnorms;
  const vectord& cs = p.sys->mvec.colscale;
  if (p.sys->opt.fullerr != 0 && p.sys->sparse.jacobian != nullptr) {
    vectord& t = vector2d_get_work(p.pool, n);
    sparsemx_mtv(t, *p.sys->sparse.jacobian, in);
    vectord_resize(out, n, std::max(out.capacity, n));
    for (int32_t j = 1; j <= n; ++j) out(j) = t(j);
    vector2d_free_work(t);
  } else if (&out != &in) {
    vectord_resize(out, n, std::max(out.capacity, n));
    for (int32_t j = 1; j <= n; ++j) out(j) = in(j);
  }
  for (int32_t j = 1; j <= n; ++j)
    out(j) *= (j <= norms.length ? norms(j) : 1.0) * (j <= cs.length ? cs(j) : 1.0);
  for (int32_t v = 1; v <= p.nvars && v <= p.sys->mnest.length; ++v) {
    const vectorl& map = p.sys->mnest(v);
    const double range = p.varvec.range(v);
    for (int32_t k = 1; k <= map.length; ++k)
      if (map(k) >= 1 && map(k) <= n) out(map(k)) /= range;
  }
}

double measures_res_norm(pde* problem, vectord& per_variable) {
  VEM_TRACE("measures_res_norm");
  pde& p = *problem;
  const vectord& b = p.sys->mvec.rhs;
  vectord& w = vector2d_get_work(p.pool, b.length);
  measures_scale_res(problem, w, b);
  sized(per_variable, p.nvars);
  double total = 0.0;
  for (int32_t v = 1; v <= p.nvars; ++v) {
    double ms = 0.0;
    const int32_t count = v <= p.sys->mnest.length ? p.sys->mnest(v).length : 0;
    for (int32_t k = 1; k <= count; ++k) {
      const double x = w(p.sys->mnest(v)(k));
      ms += x * x;
    }
    ms = count > 0 ? ms / count : 0.0;
    per_variable(v) = std::sqrt(ms);
    total += ms;
  }
  vector2d_free_work(w);
  return p.nvars > 0 ? std::sqrt(total / p.nvars) : 0.0;
}

double measures_max_measure(const cellnode_cells& cells) {
  double m = 0.0;
  for (int32_t c = 1; c <= cells.count; ++c)
    if (cells(c).alive != 0) m = std::max(m, cells(c).error);
  return m;
}

// ---- Row weights ----------------------------------------------------------------------------

measures_row_weights::measures_row_weights(pde* problem)
    : p_(problem),
      weight_(&vector2d_get_work(problem->pool, problem->sys->mvec.rhs.length)),
      mean_(
          &vector2d_get_work(problem->pool, std::max<int32_t>(buildeq_nodal_fields(problem), 1))) {
  const pde& p = *problem;
  const vectord& norms = p.sys->mvec.colnorms;
  const vectord& rs = p.sys->mvec.rowscale;
  vectord& w = *weight_;
  for (int32_t i = 1; i <= w.length; ++i)
    w(i) = std::fabs((i <= norms.length ? norms(i) : 1.0) * (i <= rs.length ? rs(i) : 1.0));
  const int32_t nf = buildeq_nodal_fields(problem);
  for (int32_t v = 1; v <= nf; ++v) {
    if (v <= p.sys->nested[coupling_value_nodes].length) {
      const vectorl& nodes = p.sys->nested[coupling_value_nodes](v);
      for (int32_t k = 1; k <= nodes.length; ++k) w(p.sys->mnest(v)(nodes(k))) = 0.0;
    }
    double sum = 0.0;
    int32_t count = 0;
    const vectorl& map = p.sys->mnest(v);
    for (int32_t k = 1; k <= map.length; ++k) {
      const int32_t i = map(k);
      if (i < 1 || i > w.length || w(i) == 0.0) continue;
      sum += w(i);
      ++count;
    }
    (*mean_)(v) = count > 0 ? sum / count : 1.0;
  }
}

measures_row_weights::~measures_row_weights() {
  vector2d_free_work(*mean_);
  vector2d_free_work(*weight_);
}

double measures_row_weights::cell(int32_t v, const int32_t* nodes, int32_t count) const {
  const vectord& w = *weight_;
  const vectorl& map = p_->sys->mnest(v);
  double m = 0.0;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t i = map(nodes[k]);
    if (i >= 1 && i <= w.length) m = std::max(m, w(i));
  }
  return m > 0.0 ? m : (*mean_)(v);
}

// ---- The estimators -------------------------------------------------------------------------

double measures_measure(pde* problem, const vector2d& solution, double time, double source_factor,
                        uint8_t accumulate) {
  VEM_TRACE("measures_measure");
  double rms;
  switch (problem->sys->opt.estimator) {
    case 0: rms = measures_measure_curvature(problem, solution, accumulate, 0); break;
    case 1: rms = measure_galerkin(problem, solution, time, source_factor, accumulate); break;
    default: rms = measure_zgalerkin(problem, solution, time, source_factor, accumulate); break;
  }
  return has_fronts(problem) ? measures_map_fronts(problem, rms) : rms;
}

double measure_galerkin(pde* problem, const vector2d& solution, double time, double source_factor,
                        uint8_t accumulate) {
  VEM_TRACE("measure_galerkin");
  pde& p = *problem;
  meshes& mesh = *p.mesh;
  const formulas& defs = *p.sym->defs;
  const int32_t nf = buildeq_nodal_fields(problem);
  const int32_t n = p.sys->mvec.rhs.length;
  vectord& work = vector2d_get_work(p.pool, n);
  for (int32_t i = 1; i <= n; ++i) work(i) = 0.0;
  measures_get_range(problem, solution);
  cell_point at(solution, time);
  treeval_point& eval_point = at.point;
  elements_context& cell_ctx = at.cell;
  fits_current(problem, solution, time);
  measuring pad(problem, mesh.cells.count);
  double total = 0.0;
  double a[basisfun_max_functions], b[basisfun_max_functions], c[basisfun_max_functions];
  for (int32_t cell = 1; cell <= mesh.cells.count; ++cell) {
    pad.count(mesh.cells.count - cell);
    const meshes_cell& rec = mesh.cells(cell);
    if (rec.alive == 0) continue;
    localize(mesh, at, cell);
    total += cell_ctx.work.measure;
    const double h = std::sqrt(std::fabs(cell_ctx.work.measure));
    const int32_t r = rec.region;
    for (int32_t v = 1; v <= nf; ++v) {
      const eqns_vectors& ev = defs.equations.at(v).vectors;
      const basisfun_code code = code_of(problem, v);
      const int32_t m = functions(code);
      for (int32_t k = 0; k < m; ++k) a[k] = b[k] = c[k] = 0.0;
      // A result of one value stands for every basis function.
      const auto spread = [m](double* x, uint16_t got) {
        if (got == 1)
          for (int32_t k = 1; k < m; ++k) x[k] = x[0];
      };
      eval_point.side = 0;
      if (const trees* t = tree_at(ev.source_trees, r))
        spread(a, treeval_vol_galerkin(problem, a, t, eval_point, code));
      if (const trees* t = tree_at(ev.galerkin_trees, r))
        spread(b, treeval_vol_galerkin(problem, b, t, eval_point, code));
      if (const trees* t = tree_at(ev.surface_trees, r)) {
        double side[basisfun_max_functions];
        for (int s = 1; s <= p.dim + 1; ++s) {
          eval_point.side = static_cast<uint8_t>(s);
          spread(side, treeval_surf_galerkin(problem, side, t, eval_point, code));
          for (int32_t k = 0; k < m; ++k) c[k] += side[k];
        }
        eval_point.side = 0;
      }
      for (int32_t k = 0; k < m; ++k) {
        const double e = b[k] + c[k] - source_factor * a[k];
        work(p.sys->mnest(v)(cell_ctx.nodes[k])) += h * e * e;
      }
    }
  }
  pad.done();
  const double hmean = std::sqrt(std::fabs(total) / std::max<int32_t>(mesh.cells.count, 1));
  const vectord& rs = p.sys->mvec.rowscale;
  for (int32_t v = 1; v <= nf; ++v)
    for (int32_t k = 1; k <= mesh.nodes.count; ++k) {
      const int32_t i = p.sys->mnest(v)(k);
      const int32_t around = std::max<int32_t>(mesh.nodes(k).nodecells.length, 1);
      work(i) = std::sqrt(work(i) / hmean) * (i <= rs.length ? rs(i) : 1.0) / around;
    }
  measures_scale_res(problem, work, work);
  vectorb mark{};
  vectorb_resize(mark, mesh.nodes.count, mesh.nodes.count);
  for (int32_t v = 1; v <= nf; ++v) {
    for (int32_t k = 1; k <= mark.length; ++k) mark(k) = 0;
    if (!value_node_unknowns(problem, v, mark)) continue;
    for (int32_t k = 1; k <= mark.length; ++k)
      if (mark(k) != 0) work(p.sys->mnest(v)(k)) = 0.0;
  }
  vectorb_free(mark);
  for (int32_t cell = 1; cell <= mesh.cells.count; ++cell) {
    meshes_cell& rec = mesh.cells(cell);
    if (rec.alive == 0) continue;
    double num = 0.0, den = 0.0;
    for (int32_t v = 1; v <= nf; ++v) {
      const double w2 = weight(problem, v) * weight(problem, v);
      const int32_t m = functions(code_of(problem, v));
      for (int32_t k = 1; k <= m && k <= rec.nodes.length; ++k) {
        const double x = work(p.sys->mnest(v)(rec.nodes(k)));
        num += w2 * x * x;
        den += w2;
      }
    }
    set_error(rec, den > 0.0 ? num / den : 0.0, accumulate);
  }
  vector2d_free_work(work);
  return rms_of(mesh.cells);
}

namespace {

// The node values of the unknowns that are 0 but for the one a coefficient is taken at
// (sysdat::unit_values): the trees of a linear estimate are evaluated on them, one basis
// function at a time. Kept from call to call, grown with the mesh, all 0 between uses.
void unit_sized(const pde& p) {
  const int32_t nodes = p.mesh->nodes.count;
  vector2d& unit_values = p.sys->unit_values;
  if (unit_values.length < p.nvars) vector2d_resize(unit_values, p.nvars, p.nvars);
  for (int32_t v = 1; v <= p.nvars; ++v) {
    vectord& u = unit_values(v);
    if (u.length >= nodes) continue;
    vectord_resize(u, nodes, nodes);
    for (int32_t k = 1; k <= u.length; ++k) u(k) = 0.0;
  }
}

// The variables of an eigenvalue problem's trees read the node values of the current mode's
// set: while one of these lives, that set and the unit values trade places (back also when
// a trap leaves the evaluation).
class mode_set_swap {
 public:
  explicit mode_set_swap(pde& p)
      : units_(p.sys->unit_values),
        set_(p.mode >= 1 && p.mode <= p.eigvecs.length ? &p.eigvecs(p.mode) : nullptr) {
    if (set_ != nullptr) std::swap(*set_, units_);
  }
  ~mode_set_swap() {
    if (set_ != nullptr) std::swap(*set_, units_);
  }
  // Where the unit values are while it lives.
  vector2d& unit() const { return set_ != nullptr ? *set_ : units_; }
  mode_set_swap(const mode_set_swap&) = delete;
  mode_set_swap& operator=(const mode_set_swap&) = delete;

 private:
  vector2d& units_;
  vector2d* set_;
};

// The basis functions of all fields: the coefficients of a linear moment, field by field.
int32_t field_functions(const pde* p) {
  int32_t n = 0;
  for (int32_t v = 1; v <= buildeq_nodal_fields(p); ++v) n += functions(code_of(p, v));
  return n;
}

// The bubble moments of the estimate for each of m solutions. Evaluated either on each
// solution in turn, or, where the trees are linear and homogeneous in the unknowns, as
// coefficients of the cell's node values taken once for every solution: the estimate of
// every mode of an eigenvalue problem from one evaluation per basis function.
class moments {
 public:
  moments(pde* problem, cell_point& at, const vector2d* const* solutions, int32_t m, bool linear)
      : p_(problem),
        at_(at),
        sol_(solutions),
        m_(m),
        linear_(linear),
        nf_(buildeq_nodal_fields(problem)) {
    if (linear_) unit_sized(*p_);
  }
  // The number of doubles a moment keeps: one per solution, or one per coefficient.
  int32_t width() const { return linear_ ? field_functions(p_) : m_; }
  // keep[0 .. width) for the tree evaluation eval() at the localized cell.
  template <class Eval>
  void take(double* keep, Eval&& eval) const {
    if (!linear_) {
      for (int32_t k = 0; k < m_; ++k) {
        at_.point.values = sol_[k];
        keep[k] = eval();
      }
      return;
    }
    const mode_set_swap swap(*p_);
    vector2d& unit = swap.unit();
    at_.point.values = &unit;
    int32_t i = 0;
    for (int32_t w = 1; w <= nf_; ++w) {
      const int32_t n = functions(code_of(p_, w));
      for (int32_t j = 0; j < n; ++j, ++i) {
        // The value goes back to 0 also when a trap leaves the evaluation.
        struct one_value {
          double& x;
          ~one_value() { x = 0.0; }
        } one{unit(w)(at_.cell.nodes[j])};
        one.x = 1.0;
        keep[i] = eval();
      }
    }
  }
  // The value for solution k of a kept moment of a cell with the given nodes.
  double value(const double* keep, int32_t k, const vectorl& nodes) const {
    if (!linear_) return keep[k];
    const vector2d& u = *sol_[k];
    double s = 0.0;
    int32_t i = 0;
    for (int32_t w = 1; w <= nf_; ++w) {
      const int32_t n = functions(code_of(p_, w));
      for (int32_t j = 0; j < n; ++j, ++i) s += keep[i] * u(w)(nodes(j + 1));
    }
    return s;
  }

 private:
  pde* p_;
  cell_point& at_;
  const vector2d* const* sol_;
  int32_t m_;
  bool linear_;
  int32_t nf_;
};

// Whether every tree of the centre estimate is linear and homogeneous in the unknowns and
// reads nothing formed from them (a fit, integral or extremum) nor the eigenvalue of the
// current mode, so that its moments are linear in the cell's node values alike for every
// mode.
bool linear_moments(pde* problem) {
  const pde& p = *problem;
  if (p.nvars != buildeq_nodal_fields(problem) || p.sys->plist[buildeq_equation_fits].length != 0)
    return false;
  if (p.sys->opt.nbcmeasure != 0) return false;
  const formulas& defs = *p.sym->defs;
  for (int32_t v = 1; v <= p.nvars; ++v) {
    const eqns_vectors& ev = defs.equations.at(v).vectors;
    for (const trees_vector* list : {&ev.source_trees, &ev.galerkin_trees, &ev.surface_trees})
      for (int32_t r = 1; list->data != nullptr && r <= list->length; ++r) {
        const trees* t = (*list)[r];
        if (t == nullptr) continue;
        const auto region = static_cast<int16_t>(r);
        if (!treeclas_homogeneous(problem, t, region) ||
            treeclas_mentions_eigenvalue(problem, t, region) ||
            (treeclas_dependence(problem, t, region) & treeclas_on_solution) != 0)
          return false;
      }
  }
  return true;
}

// The centre estimate of m solutions with their source factors, their errors combined in
// each cell in turn as m estimates of one would (the first accumulating or not as asked,
// the later ones always). Returns the RMS of the cells' errors at the end.
double centre_estimate(pde* problem, const vector2d* const* solutions, const double* factors,
                       int32_t m, double time, uint8_t accumulate, bool linear) {
  pde& p = *problem;
  meshes& mesh = *p.mesh;
  const formulas& defs = *p.sym->defs;
  const int32_t nf = buildeq_nodal_fields(problem);
  const basisfun_code bubble = cell_bubble(p.dim);
  const basisfun_code sides[4] = {p.dim == 3 ? basisfun_code::teterr1 : basisfun_code::trierr1,
                                  p.dim == 3 ? basisfun_code::teterr2 : basisfun_code::trierr2,
                                  p.dim == 3 ? basisfun_code::teterr3 : basisfun_code::trierr3,
                                  basisfun_code::teterr4};
  const vector2d& last = *solutions[m - 1];
  measures_get_range(problem, last);
  cell_point at(last, time);
  treeval_point& eval_point = at.point;
  elements_context& cell_ctx = at.cell;
  fits_current(problem, last, time);
  measuring pad(problem, mesh.cells.count);
  double area = 0.0;
  for (int32_t cell = 1; cell <= mesh.cells.count; ++cell) {
    meshes_cell& rec = mesh.cells(cell);
    if (rec.alive == 0) continue;
    rec.value = meshes_cell_area(mesh, rec);
    area += std::fabs(rec.value);
  }
  const double mean_area = area / std::max<int32_t>(mesh.cells.count, 1);
  const bool nbc = p.sys->opt.nbcmeasure != 0 && p.dim >= 2 && p.dom != nullptr;
  const measures_row_weights weights(problem);
  const moments of(problem, at, solutions, m, linear);
  const int32_t width = of.width();
  // A linear field leaves no residual inside its cells under a second-order operator: the
  // cell bubble would see only the sources. Its error lies in the jumps of the flux across
  // interior sides, found from the equation's side integrals against the side bubbles of
  // the two cells that share a side: fluxes holds each cell's per side, and half of each jump,
  // squared, goes to either cell.
  const int nsides = p.dim + 1;
  const double cell_scale = measures_cell_moment_scale(p.dim),
               side_scale = side_moment_scale(p.dim);
  bool any_linear = false;
  for (int32_t v = 1; v <= nf; ++v) any_linear = any_linear || linear_code(code_of(problem, v));
  vectord* fluxes = nullptr;
  const auto flux_at = [&](int32_t cell, int s, int32_t v) {
    return &(*fluxes)((((cell - 1) * nsides + s - 1) * nf + v - 1) * width + 1);
  };
  if (any_linear && p.dim >= 2) {
    fluxes = &vector2d_get_work(p.pool, mesh.cells.count * nsides * nf * width);
    for (int32_t i = 1; i <= fluxes->length; ++i) (*fluxes)(i) = 0.0;
    for (int32_t cell = 1; cell <= mesh.cells.count; ++cell) {
      const meshes_cell& rec = mesh.cells(cell);
      if (rec.alive == 0) continue;
      localize(mesh, at, cell);
      for (int32_t v = 1; v <= nf; ++v) {
        if (!linear_code(code_of(problem, v))) continue;
        const trees* t = tree_at(defs.equations.at(v).vectors.surface_trees, rec.region);
        if (t == nullptr) continue;
        for (int s = 1; s <= nsides; ++s) {
          if (rec.nabor[s - 1] <= 0) continue;
          eval_point.side = static_cast<uint8_t>(s);
          of.take(flux_at(cell, s, v), [&] {
            double side[basisfun_max_functions];
            treeval_surf_galerkin(problem, side, t, eval_point, sides[s - 1]);
            return side_scale * side[0];
          });
        }
        eval_point.side = 0;
      }
    }
  }
  const auto jumps = [&](const meshes_cell& rec, int32_t cell, int32_t v, int32_t k) {
    double e = 0.0;
    for (int s = 1; s <= nsides; ++s) {
      const int32_t other = rec.nabor[s - 1];
      if (other <= 0 || mesh.cells(other).alive == 0) continue;
      const meshes_cell& o = mesh.cells(other);
      for (int t = 1; t <= nsides; ++t) {
        if (o.nabor[t - 1] != cell) continue;
        const double jump = of.value(flux_at(cell, s, v), k, rec.nodes) +
                            of.value(flux_at(other, t, v), k, o.nodes);
        e += 0.25 * jump * jump;
        break;
      }
    }
    return e;
  };
  // Per solution: the source and operator moments of a field, and the sums of the cell.
  vectord& work = vector2d_get_work(p.pool, 2 * width + 2 * m);
  double* const a = &work(1);
  double* const b = a + width;
  double* const num = b + width;
  double* const e = num + m;
  const measures_bubble_rule rule(p);
  for (int32_t cell = 1; cell <= mesh.cells.count; ++cell) {
    pad.count(mesh.cells.count - cell);
    meshes_cell& rec = mesh.cells(cell);
    if (rec.alive == 0) continue;
    localize(mesh, at, cell);
    const double hc =
        mean_area > 0.0 ? std::sqrt(std::fabs(cell_ctx.work.measure) / mean_area) : 1.0;
    const int32_t r = rec.region;
    double den = 0.0;
    for (int32_t k = 0; k < m; ++k) num[k] = 0.0;
    for (int32_t v = 1; v <= nf; ++v) {
      const eqns_vectors& ev = defs.equations.at(v).vectors;
      eval_point.side = 0;
      const auto bubble_moment = [&](double* keep, const trees* t) {
        if (t == nullptr) {
          for (int32_t i = 0; i < width; ++i) keep[i] = 0.0;
          return;
        }
        of.take(keep, [&] {
          double x = 0.0;
          if (treeval_vol_galerkin(problem, &x, t, eval_point, bubble) != 1)
            vem_fatal_text("ZGalerkin Failed!");
          return x;
        });
      };
      bubble_moment(a, tree_at(ev.source_trees, r));
      bubble_moment(b, tree_at(ev.galerkin_trees, r));
      const bool jumping = fluxes != nullptr && linear_code(code_of(problem, v));
      for (int32_t k = 0; k < m; ++k) {
        const double moment =
            cell_scale * (of.value(b, k, rec.nodes) - factors[k] * of.value(a, k, rec.nodes));
        e[k] = moment * moment;
        if (jumping) e[k] += jumps(rec, cell, v, k);
      }
      if (nbc) {
        for (int s = 1; s <= p.dim + 1; ++s) {
          const uint16_t mark = rec.bdid[s - 1];
          if (mark == 0) continue;
          const uint16_t bk = dominpde_find_surf_bc(*p.dom, mark, static_cast<uint16_t>(v), defs);
          if (bk == 0) continue;
          const bcs_rec& bc = defs.conditions.at(bk);
          if (bc.kind != bcs_natural) continue;
          const int32_t ix = bcs_find_bc_regix(bc, r);
          const trees* flux = ix > 0 ? tree_at(bc.forms2, ix) : nullptr;
          eval_point.side = static_cast<uint8_t>(s);
          for (int32_t k = 0; k < m; ++k) {
            eval_point.values = solutions[k];
            double f = 0.0, g = 0.0, side[basisfun_max_functions];
            if (flux != nullptr) {
              treeval_surf_galerkin(problem, side, flux, eval_point, sides[s - 1]);
              f = side[0];
            }
            if (const trees* t = tree_at(ev.surface_trees, r)) {
              treeval_surf_galerkin(problem, side, t, eval_point, sides[s - 1]);
              g = side[0];
            }
            e[k] += side_scale * side_scale * (f - g) * (f - g);
          }
          eval_point.side = 0;
        }
      }
      const double mv = weights.cell(v, cell_ctx.nodes, functions(code_of(problem, v)));
      const double w2 = weight(problem, v) * weight(problem, v);
      for (int32_t k = 0; k < m; ++k) num[k] += w2 * e[k] * mv * mv * hc;
      den += w2;
    }
    for (int32_t k = 0; k < m; ++k)
      set_error(rec, den > 0.0 ? num[k] / den : 0.0, k > 0 ? uint8_t{1} : accumulate);
  }
  vector2d_free_work(work);
  if (fluxes != nullptr) vector2d_free_work(*fluxes);
  pad.done();
  return rms_of(mesh.cells);
}

}  // namespace

double measure_zgalerkin(pde* problem, const vector2d& solution, double time, double source_factor,
                         uint8_t accumulate) {
  VEM_TRACE("measure_zgalerkin");
  const vector2d* one = &solution;
  return centre_estimate(problem, &one, &source_factor, 1, time, accumulate, false);
}

namespace {
bool at_once_allowed = true;
}  // namespace

void measures_set_modes_at_once(bool allowed) { at_once_allowed = allowed; }

bool measures_modes_at_once(pde* problem, int32_t m) {
  return at_once_allowed && problem->sys->opt.estimator == 2 && m > field_functions(problem) &&
         !has_fronts(problem) && linear_moments(problem);
}

double measures_measure_modes(pde* problem, const vector2d* const* modes, const double* factors,
                              int32_t m) {
  VEM_TRACE("measures_measure_modes");
  return centre_estimate(problem, modes, factors, m, 0.0, 0, true);
}

double measures_measure_curvature(pde* problem, const vector2d& solution, uint8_t accumulate,
                                  uint8_t hysteresis) {
  VEM_TRACE("measures_measure_curvature");
  pde& p = *problem;
  meshes& mesh = *p.mesh;
  const uint16_t area_cutoff = p.sys->opt.area_cutoff;
  const double sensitivity = p.sys->opt.sensitivity;
  const int32_t nf = buildeq_nodal_fields(problem);
  const int dim = p.dim;
  const int32_t nn = mesh.nodes.count;
  const int32_t nc = mesh.cells.count;
  const auto linear = [](basisfun_code c) {
    return c == basisfun_code::lin2 || c == basisfun_code::tri3 || c == basisfun_code::tet4;
  };
  bool any_linear = false, any_other = false;
  for (int32_t v = 1; v <= nf; ++v) (linear(code_of(problem, v)) ? any_linear : any_other) = true;
  // The geometry of every live cell, localized once: the inverse Jacobian (dim x dim) at the
  // cell's point, the squared extents along the axes, and the measure.
  const int32_t stride = dim * dim + dim + 1;
  vectord& nodal = vector2d_get_work(p.pool, nn);
  vectord& cellv = vector2d_get_work(p.pool, nc);
  // Recovered gradients of the linear fields: per node, the mean of the cell gradients.
  vectord& grad = vector2d_get_work(p.pool, 3 * nn);
  vectord& geometry = vector2d_get_work(p.pool, any_linear ? nc * stride : 1);
  measuring pad(problem, nc);
  cell_point here(solution, p.time);
  elements_context& cell_ctx = here.cell;
  double local[4];
  for (int k = 0; k < 4; ++k) local[k] = dim == 1 ? 0.5 : dim == 2 ? 0.333333333333 : 0.25;
  double u[basisfun_max_functions], gx[basisfun_max_functions], gy[basisfun_max_functions],
      gz[basisfun_max_functions];
  double total = 0.0;
  const auto finish = [&] {
    vector2d_free_work(geometry);
    vector2d_free_work(grad);
    vector2d_free_work(cellv);
    vector2d_free_work(nodal);
  };
  for (int32_t c = 1; c <= nc; ++c) cellv(c) = 0.0;
  double weights = 0.0;
  for (int32_t v = 1; v <= nf; ++v) weights += weight(problem, v) * weight(problem, v);
  const auto cell_geometry = [&](int32_t c) { return &geometry((c - 1) * stride + 1); };
  if (any_linear) {
    for (int32_t c = 1; c <= nc; ++c) {
      if (mesh.cells(c).alive == 0) continue;
      localize(mesh, here, c);
      const elements_work& w = cell_ctx.work;
      if (w.degenerate != 0) vem_fatal_in("DEGENERATE CELL", "elements_gradient_0");
      double* g = cell_geometry(c);
      for (int j = 0; j < dim; ++j)
        for (int a = 0; a < dim; ++a) g[j * dim + a] = w.inv_jac[j][a];
      double h2[3];
      extent(w, dim, h2);
      for (int a = 0; a < dim; ++a) g[dim * dim + a] = h2[a];
      g[dim * dim + dim] = w.measure;
    }
  }
  // A first derivative, along axis, at the centroid of a cell of the kept geometry: the local
  // derivatives of the values, mapped by the inverse Jacobian.
  double derivs[3][basisfun_max_functions];
  const auto first = [&](const double* g, int32_t n, const double* values, int axis) {
    double s = 0.0;
    for (int j = 0; j < dim; ++j) {
      double d = 0.0;
      for (int32_t k = 0; k < n; ++k) d += derivs[j][k] * values[k];
      s += d * g[j * dim + axis];
    }
    return s;
  };
  for (int32_t v = 1; v <= nf; ++v) {
    const basisfun_code code = code_of(problem, v);
    if (!linear(code)) continue;
    for (int32_t i = 1; i <= 3 * nn; ++i) grad(i) = 0.0;
    const int32_t m = functions(code);
    basisfun_basis_p(derivs, code, local);
    for (int32_t c = 1; c <= nc; ++c) {
      const meshes_cell& rec = mesh.cells(c);
      if (rec.alive == 0) continue;
      const double* g = cell_geometry(c);
      for (int32_t k = 0; k < m; ++k) u[k] = solution(v)(rec.nodes(k + 1));
      double d[3] = {0.0, 0.0, 0.0};
      for (int a = 0; a < dim; ++a) d[a] = first(g, m, u, a);
      for (int32_t k = 0; k < m; ++k)
        for (int a = 0; a < dim; ++a) grad(3 * (rec.nodes(k + 1) - 1) + a + 1) += d[a];
    }
    for (int32_t k = 1; k <= nn; ++k) {
      const int32_t around = mesh.nodes(k).nodecells.length;
      for (int a = 1; a <= 3; ++a)
        if (around > 0) grad(3 * (k - 1) + a) /= around;
    }
    // The recovered gradient, linear in the cell, differentiated along its own axis.
    const double w2 = weight(problem, v) * weight(problem, v);
    const double range = p.varvec.range.length >= v ? p.varvec.range(v) : 1.0;
    for (int32_t c = 1; c <= nc; ++c) {
      const meshes_cell& rec = mesh.cells(c);
      if (rec.alive == 0) continue;
      const double* g = cell_geometry(c);
      for (int32_t k = 0; k < m; ++k) {
        const int32_t at = 3 * (rec.nodes(k + 1) - 1);
        gx[k] = grad(at + 1);
        gy[k] = grad(at + 2);
        gz[k] = grad(at + 3);
      }
      double s = 0.0;
      const double* comp[3] = {gx, gy, gz};
      for (int a = 0; a < dim; ++a) {
        const double x = first(g, m, comp[a], a) * g[dim * dim + a] / range;
        s += x * x;
      }
      cellv(c) += w2 * s;
    }
  }
  for (int32_t c = 1; c <= nc; ++c) {
    pad.count(nc - c);
    const meshes_cell& rec = mesh.cells(c);
    if (rec.alive == 0) continue;
    double measure;
    if (any_other) {
      localize(mesh, here, c);
      measure = cell_ctx.work.measure;
    } else {
      measure = cell_geometry(c)[dim * dim + dim];
    }
    total += measure;
    if (any_other) {
      double h2[3];
      extent(cell_ctx.work, dim, h2);
      for (int32_t v = 1; v <= nf; ++v) {
        const basisfun_code code = code_of(problem, v);
        if (linear(code)) continue;
        const int32_t m = functions(code);
        for (int32_t k = 0; k < m; ++k) u[k] = solution(v)(cell_ctx.nodes[k]);
        const double range = p.varvec.range.length >= v ? p.varvec.range(v) : 1.0;
        double s = 0.0;
        for (int a = 0; a < dim; ++a) {
          const double second = a == 0   ? elements_interpuxx(code, local, cell_ctx.work, u)
                                : a == 1 ? elements_interpuyy(code, local, cell_ctx.work, u)
                                         : elements_interpuzz(code, local, cell_ctx.work, u);
          const double x = second * h2[a] / range;
          s += x * x;
        }
        cellv(c) += weight(problem, v) * weight(problem, v) * s;
      }
    }
    measure = std::fabs(measure);
    if (area_cutoff == 1)
      cellv(c) *= std::sqrt(measure);
    else if (area_cutoff == 2)
      cellv(c) *= measure;
    cellv(c) /= dim * (weights > 0.0 ? weights : 1.0);
    if (p.terminated != 0) {
      finish();
      return 1.0;
    }
  }
  pad.done();
  for (int32_t k = 1; k <= nn; ++k) {
    const vectorl& around = mesh.nodes(k).nodecells;
    double sum = 0.0;
    for (int32_t j = 1; j <= around.length; ++j) sum += cellv(around(j));
    nodal(k) = around.length > 0 ? sum / around.length : 0.0;
  }
  const double slots = std::max<int32_t>(mesh.cells.count, 1);
  const double hysteresis_weight = p.sys->opt.hysteresis;
  const double norm = area_cutoff == 1   ? std::sqrt(std::fabs(total) / slots)
                      : area_cutoff == 2 ? std::fabs(total) / slots
                                         : 1.0;
  const double kk = p.order == 2 ? 0.004 : 0.002;
  double sum = 0.0;
  int32_t alive = 0;
  for (int32_t c = 1; c <= mesh.cells.count; ++c) {
    meshes_cell& rec = mesh.cells(c);
    if (rec.alive == 0) continue;
    const int32_t count = std::min<int32_t>(rec.nodes.length, functions(mesh.basis));
    double mean = 0.0;
    for (int32_t k = 1; k <= count; ++k) mean += nodal(rec.nodes(k));
    mean = count > 0 ? mean / count : 0.0;
    const double e = std::sqrt(std::max(mean / (norm > 0.0 ? norm : 1.0), 0.0));
    const double value = kk * kk * e * e * e;
    double error;
    if (accumulate != 0) {
      error = std::sqrt(rec.error * rec.error + value);
    } else if (hysteresis != 0) {
      const double h = hysteresis_weight;
      error = std::sqrt(std::max((1.0 - h * h) * value + h * h * rec.error * rec.error, value));
    } else {
      error = std::sqrt(value);
    }
    rec.error = sensitivity * error;
    sum += error * error;
    ++alive;
  }
  finish();
  return alive > 0 ? std::sqrt(sum / alive) : 0.0;
}

// ---- RESOLVE and FRONT ----------------------------------------------------------------------

int32_t measures_resolve_count(const pde* problem) {
  const vectorn& list = problem->decl.resolvefits;
  if (list.length == 0 || problem->sym == nullptr || problem->sym->defs == nullptr) return 0;
  int32_t n = 0;
  for (int32_t k = 1; k <= list.length; ++k)
    n += problem->sym->defs->fitlist.at(list(k)).kind == measures_resolve_kind;
  return n;
}

double measures_map_fronts(pde* problem, double rms) {
  VEM_TRACE("measures_map_fronts");
  pde& p = *problem;
  const double errlim = p.sys->opt.errlim;
  meshes& mesh = *p.mesh;
  const formulas& defs = *p.sym->defs;
  const vectorn& list = p.decl.resolvefits;
  elements_context node_ctx{};
  treeval_point at{};
  at.values = &p.solution;
  at.t = p.time;
  at.cell = &node_ctx;
  double sum = 0.0;
  int32_t count = 0;
  for (int32_t e = 1; e <= list.length; ++e) {
    const fits_rec& fit = defs.fitlist.at(list(e));
    if (fit.kind != measures_front_kind) continue;
    for (int32_t c = 1; c <= mesh.cells.count; ++c) {
      meshes_cell& rec = mesh.cells(c);
      if (rec.alive == 0) continue;
      const trees* front = fitting_region_tree(problem, list(e), rec.region);
      double lo = 9.999999999999998e36, hi = -9.999999999999998e36, delta = 0.0;
      const int32_t n = std::min<int32_t>(rec.nodes.length, functions(mesh.basis));
      for (int32_t k = 1; k <= n; ++k) {
        if (loading_localize_node(at, mesh, rec.nodes(k), rec.region) == 0) continue;
        // The step at the cell's first node.
        if (k == 1) delta = treeval_eval(problem, fit.second, at);
        const double f = treeval_eval(problem, front, at);
        lo = std::min(lo, f);
        hi = std::max(hi, f);
      }
      if (!(hi > 0.0 && lo < 0.0)) continue;
      // A negative step is harmless (the error is squared); a zero one divides by 0.
      if (delta == 0.0 || !std::isfinite(delta)) {
        char text[120];
        std::snprintf(text, sizeof text, "FRONT step must not be 0, found %g", delta);
        pdedat_parse_err(problem, fit.tree != nullptr ? fit.tree->loc : textloc{}, text);
      }
      const double err = errlim * (hi - lo) / delta;
      rec.error = std::sqrt(rec.error * rec.error + err * err);
      sum += err * err;
      ++count;
    }
  }
  return count > 0 ? std::sqrt(rms * rms + sum / count) : rms;
}

void measures_resolve(pde* problem, double time) {
  VEM_TRACE("measures_resolve");
  pde& p = *problem;
  meshes& mesh = *p.mesh;
  const formulas& defs = *p.sym->defs;
  const vectorn& all = p.decl.resolvefits;
  const uint16_t line = display_report(p.win->pad, 0, "Resolving");
  vectorn list{};
  for (int32_t k = 1; k <= all.length; ++k)
    if (defs.fitlist.at(all(k)).kind == measures_resolve_kind) vectorn_one_more(list, all(k));
  cell_point at(p.solution, time);
  treeval_point& eval_point = at.point;
  elements_context& cell_ctx = at.cell;
  fitting_validate_fits(problem, list, p.solution, time);
  for (int32_t c = 1; c <= mesh.cells.count; ++c)
    if (mesh.cells(c).alive != 0) mesh.cells(c).error *= mesh.cells(c).error;
  const quature_rule rule = quature_vrule(p.vrule);
  const basisfun_code geometry = mesh.basis;
  const int32_t m = functions(geometry);
  vectord& misfit = vector2d_get_work(p.pool, mesh.cells.count);
  double fitted[basisfun_max_functions];
  for (int32_t e = 1; e <= list.length; ++e) {
    const fits_rec& fit = defs.fitlist.at(list(e));
    const vectord& values = p.fitvecs(list(e));
    double s = 0.0, total = 0.0;
    for (int32_t c = 1; c <= mesh.cells.count; ++c) {
      const meshes_cell& rec = mesh.cells(c);
      misfit(c) = 0.0;
      if (rec.alive == 0) continue;
      localize(mesh, at, c);
      const trees* expr = fitting_region_tree(problem, list(e), rec.region);
      for (int32_t k = 0; k < m; ++k) fitted[k] = values(cell_ctx.nodes[k]);
      double integral = 0.0, squares = 0.0;
      for (uint16_t q = 0; q < rule.count; ++q) {
        const quature_point& pt = rule.points[q];
        double xyz[3] = {0.0, 0.0, 0.0};
        elements_interp(xyz, geometry, pt.lc, cell_ctx.work, cell_ctx.work.node_xyz);
        eval_point.x = xyz[0];
        eval_point.y = xyz[1];
        eval_point.z = xyz[2];
        for (int k = 0; k < 5; ++k) eval_point.local[k] = pt.lc[k];
        eval_point.qpoint = 0;
        const double value = treeval_eval(problem, expr, eval_point);
        const double w =
            fit.second != nullptr ? treeval_eval(problem, fit.second, eval_point) : 1.0;
        const double d = elements_interpu(geometry, pt.lc, cell_ctx.work, fitted) - value;
        integral += pt.weight * value;
        squares += pt.weight * d * d * w;
      }
      const double measure = std::fabs(cell_ctx.work.measure);
      if (measure == 0.0) continue;
      integral *= measure;
      misfit(c) = squares;  // the cell integral divided by the measure
      s += integral * integral / measure;
      total += measure;
    }
    if (!(s > 0.0)) continue;
    s /= total;
    for (int32_t c = 1; c <= mesh.cells.count; ++c) {
      meshes_cell& rec = mesh.cells(c);
      if (rec.alive != 0) rec.error = std::max(rec.error, misfit(c) / s);
    }
  }
  vector2d_free_work(misfit);
  vectorn_free(list);
  for (int32_t c = 1; c <= mesh.cells.count; ++c)
    if (mesh.cells(c).alive != 0) mesh.cells(c).error = std::sqrt(mesh.cells(c).error);
  display_unreport(p.win->pad, line);
}

void measures_set_rules(pde* problem) {
  const basisfun_code bubble = cell_bubble(problem->dim);
  const int code = static_cast<int>(bubble);
  if (problem->vquad[code] != nullptr || problem->vrule == 0) return;
  vem_alloc(problem->vquad[code], 1);
  ::new (static_cast<void*>(problem->vquad[code])) quature{};
  quature_vquad_basis(problem->vquad[code]->tables[0], static_cast<uint8_t>(problem->vrule),
                      bubble);
}

int measures_register() {
  VEM_TRACE("measures");
  return 0;
}
