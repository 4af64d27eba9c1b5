// init: initial values at the nodes, the refinement that resolves them before a time run,
// the smoothing of higher-order edge nodes, and the trial modes of an eigenvalue run.
#include "solve/init.h"
#include "assembly/sysdat.h"
#include "graphics/windat.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "assembly/buildeq.h"
#include "assembly/cellint.h"
#include "assembly/coupling.h"
#include "assembly/fitting.h"
#include "assembly/loading.h"
#include "assembly/sysdat.h"
#include "base/math.h"
#include "domain/domain.h"
#include "problem/pdedat.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "solve/cgsolve.h"
#include "solve/observer.h"
#include "solve/refiner.h"
#include "solve/solvdat.h"
#include "symbolic/formulas.h"
#include "symbolic/symdat.h"
#include "symbolic/treeval.h"
#include "symbolic/treeval_cell.h"

namespace {

init_refiner refine_step = refiner_refine;

// The evaluation context of one call: the cell and point every tree is evaluated at.
using context = cellint_point;

const trees* initial_tree(pde* problem, int v, uint16_t region) {
  const symdat* s = problem->sym;
  if (s == nullptr || s->defs == nullptr) return nullptr;
  const trees_vector2& per = s->defs->initial_regions;
  if (v > per.length) return nullptr;
  const trees_vector& regions = per[v];
  return region >= 1 && region <= regions.length ? regions[region] : nullptr;
}

// Every variable at every node a cell holds; nodes without a live cell keep their value.
void evaluate_nodes(pde* problem, context& c) {
  const meshes& mesh = *problem->mesh;
  vector2d& values = problem->solution;
  for (int32_t k = 1; k <= mesh.nodes.count; ++k) {
    const int32_t cell = loading_localize_node(c.point, mesh, k, 0);
    if (cell == 0) continue;
    const uint16_t region = mesh.cells(cell).region;
    for (int v = 1; v <= problem->nvars; ++v)
      values(v)(k) = treeval_eval(problem, initial_tree(problem, v, region), c.point);
  }
}

// The two squares the error integrates: of variable v as interpolated, and of its
// initial-value tree (hung in for each use and taken out before the node is freed).
struct squares {
  trees* variable;
  trees* initial;
  squares() {
    trees* leaf = trees_new(trees_op::varble);
    variable = trees_new(trees_op::square);
    variable->slot[1] = leaf;
    initial = trees_new(trees_op::square);
    initial->slot[1] = nullptr;
  }
  squares(const squares&) = delete;
  squares& operator=(const squares&) = delete;
  ~squares() {
    initial->slot[1] = nullptr;
    trees_free(initial);
    trees_free(variable);
  }
};

// Sets the error of every live cell from the difference of the squared initial values and
// their squared interpolant over it; returns the total relative difference.
double initial_error(pde* problem, context& c, squares& sq) {
  meshes& mesh = *problem->mesh;
  const int nv = problem->nvars;
  const int32_t ncells = mesh.cells.count;
  vector2d d{};
  vector2d_resize(d, nv, nv);
  for (int v = 1; v <= nv; ++v) {
    vectord_resize(d(v), ncells, ncells);
    vectord_copyto(d(v), 0.0);
  }
  std::vector<double> a(static_cast<size_t>(nv) + 1, 0.0), b(a), scale(a);
  int32_t live = 0;
  for (int32_t k = 1; k <= ncells; ++k) {
    if (mesh.cells(k).alive == 0) continue;
    ++live;
    meshes_localize(mesh, k, c.cell, 1);
    c.point.side = 0;
    const uint16_t region = mesh.cells(k).region;
    for (int v = 1; v <= nv; ++v) {
      const trees* t = initial_tree(problem, v, region);
      sq.initial->slot[1] = const_cast<trees*>(t);
      const double i0 = t != nullptr ? treeval_vol_integrate(problem, sq.initial, c.point) : 0.0;
      sq.initial->slot[1] = nullptr;
      sq.variable->slot[1]->index = v;
      const double i1 = treeval_vol_integrate(problem, sq.variable, c.point);
      d(v)(k) = i0 - i1;
      a[static_cast<size_t>(v)] += i0 * i0;
      b[static_cast<size_t>(v)] += d(v)(k) * d(v)(k);
    }
  }
  double s = 0.0;
  for (size_t v = 1; v <= static_cast<size_t>(nv); ++v) {
    const double m = std::max(a[v], b[v]);
    if (m != 0.0) s += b[v] / m;
    scale[v] = live > 0 ? std::sqrt(m / live) : 0.0;
  }
  for (int32_t k = 1; k <= ncells; ++k) {
    meshes_cell& cell = mesh.cells(k);
    if (cell.alive == 0) continue;
    double e = 0.0;
    for (size_t v = 1; v <= static_cast<size_t>(nv); ++v)
      if (scale[v] > 0.0) {
        const double q = d(static_cast<int32_t>(v))(k) / scale[v];
        e += q * q;
      }
    cell.error = std::sqrt(e);
  }
  vector2d_free(d, 1);
  return nv > 0 ? std::sqrt(s / nv) : 0.0;
}

bool smoothing(const pde* problem) {
  return problem->solv->opt.smoothinit != 0 &&
         basisfun_order[static_cast<int>(problem->mesh->basis)] > 1;
}

bool interrupted(pde* problem) {
  return display_checkkey(problem->win->pad) || problem->stop != 0 || problem->terminated != 0;
}

// Every variable's vector sized to the mesh's nodes; the outer vector is resized only when
// its count is wrong, since the all-vector table points at its entries.
void size_values(pde* problem, int32_t n) {
  vector2d& values = problem->solution;
  if (values.length != problem->nvars) vector2d_resize(values, problem->nvars, problem->nvars);
  for (int v = 1; v <= problem->nvars; ++v) {
    const int32_t old = values(v).length;
    vectord_resize(values(v), n, n);
    for (int32_t k = old + 1; k <= n; ++k) values(v)(k) = 0.0;
  }
}

// u_m := u_a / 4 + u_m / 2 + u_b / 4 for each (m, a, b), in order.
template <size_t N>
void smooth_edges(vectord& u, const vectorl& nodes, const int (&edges)[N][3]) {
  for (const auto& e : edges) {
    double& m = u(nodes(e[0]));
    m = 0.25 * u(nodes(e[1])) + 0.5 * m + 0.25 * u(nodes(e[2]));
  }
}

}  // namespace

void init_set_refiner(init_refiner refine) {
  refine_step = refine != nullptr ? refine : refiner_refine;
}

void init_initial_val(pde* problem, double t0, const solve_observer& observer) {
  VEM_TRACE("init_initial_val");
  if (problem->stage > 1) return;
  solve_observer_scope observed(problem, observer);
  const uint16_t line = display_report(problem->win->pad, 0, "Initial Values");
  if (problem->eigen != 0)
    init_eigen(problem, t0);
  else
    init_ss(problem, t0, observer);
  display_unreport(problem->win->pad, line);
}

void init_ss(pde* problem, double t0, const solve_observer& observer) {
  VEM_TRACE("init_ss");
  meshes& mesh = *problem->mesh;
  context c(problem->solution, t0);
  squares sq;
  const double limit = problem->sys->opt.errlim;
  const int32_t n0 = mesh.nodes.count;
  uint16_t resolving = 0;
  for (uint16_t pass = 1;; ++pass) {
    const int32_t n = mesh.nodes.count;
    size_values(problem, n);
    fitting_validate_fits(problem, problem->sys->plist[buildeq_initial_fits], problem->solution,
                          t0);
    evaluate_nodes(problem, c);
    if (problem->timedep == 0) break;
    coupling_tabulate_bcs(problem);
    coupling_set_bvals(problem, problem->solution, t0);
    // The refinement judges the values the run starts from: smoothed, when they are.
    if (smoothing(problem)) smoothinit(problem, observer);
    if (problem->solv->opt.regrid == 0 || pass > problem->solv->opt.initgridlimit ||
        n >= problem->solv->opt.nodelimit || n >= 10 * static_cast<int64_t>(n0) ||
        interrupted(problem))
      break;
    const double total = initial_error(problem, c, sq);
    const int32_t k = total > limit
                          ? refine_step(problem, mesh, limit, limit, problem->solv->opt.nodelimit,
                                        problem->solv->refs, 0)
                          : 0;
    if (k > 0) {
      FILE* dbg = debug_stream();
      if (dbg != nullptr &&
          (problem->debug[pdedat_debug_grid] != 0 || problem->solv->opt.printgrid != 0))
        meshes_print(dbg, mesh, "REFINED");
      if (observer.ss_status != nullptr) observer.ss_status(problem);
      if (resolving == 0)
        resolving = display_report(problem->win->pad, 0, "Resolving Initial Values");
      if (observer.status_mesh != nullptr) observer.status_mesh(problem, problem->dim);
      fitting_invalidate_fits(problem, 1);
    }
    if (k == 0 || pass >= problem->solv->opt.initgridlimit || interrupted(problem)) break;
  }
  if (resolving != 0) display_unreport(problem->win->pad, resolving);
  if (problem->timedep == 0 && smoothing(problem)) smoothinit(problem, observer);
}

void smoothinit(pde* problem, const solve_observer& observer) {
  VEM_TRACE("smoothinit");
  meshes& mesh = *problem->mesh;
  // (edge node, vertex, vertex) in the element tables' numbering.
  static const int tri6[3][3] = {{4, 2, 3}, {5, 3, 1}, {6, 1, 2}};
  static const int tet10[6][3] = {{5, 2, 3}, {6, 3, 1}, {7, 1, 2},
                                  {8, 1, 4}, {9, 2, 4}, {10, 3, 4}};
  // (vertex a, node next to a, node next to b, vertex b) along each edge.
  static const int tri9[3][4] = {{2, 4, 7, 3}, {3, 5, 8, 1}, {1, 6, 9, 2}};
  const basisfun_code basis = mesh.basis;
  if (basis != basisfun_code::tri6 && basis != basisfun_code::tri9 &&
      basis != basisfun_code::tet10) {
    if (pdedat_batch_mode == 0 && observer.message != nullptr)
      observer.message(problem, "SMOOTHINIT is not implented for cubic basis.\nRequest Ignored.",
                       "Warning");
    problem->solv->opt.smoothinit = 0;
    return;
  }
  for (int32_t k = 1; k <= mesh.cells.count; ++k) {
    const meshes_cell& cell = mesh.cells(k);
    if (cell.alive == 0) continue;
    for (int v = 1; v <= problem->nvars; ++v) {
      vectord& u = problem->solution(v);
      if (basis == basisfun_code::tri6) {
        smooth_edges(u, cell.nodes, tri6);
      } else if (basis == basisfun_code::tet10) {
        smooth_edges(u, cell.nodes, tet10);
      } else {
        for (const auto& e : tri9) {
          double &p = u(cell.nodes(e[1])), &q = u(cell.nodes(e[2]));
          const double old = p;
          p = 0.25 * u(cell.nodes(e[0])) + 0.5 * p + 0.25 * q;
          q = 0.25 * old + 0.5 * q + 0.25 * u(cell.nodes(e[3]));
        }
      }
    }
  }
}

namespace {

// Each variable without an initial equation gets v - (its initial value) = 0; then the
// records are put in the order of their variables.
void complete_initial_equations(pde& p) {
  formulas& f = *p.sym->defs;
  vectorn& numbers = p.decl.ieqnlist;
  for (int v = 1; v <= p.nvars; ++v) {
    if (v <= numbers.length && numbers(v) != 0) continue;
    trees* u = trees_new(trees_op::varble, textloc{});
    u->index = v;
    const trees* given = v <= f.initials.length ? f.initials[v] : nullptr;
    trees* eq = trees_new(trees_op::subop, textloc{});
    eq->slot[1] = u;
    eq->slot[2] = given != nullptr ? trees_copy(given) : trees_new_real(0.0);
    const int32_t e = eqns_new_equation(f.equations2);
    eqns_define_equation(f.equations2, e, eq);
    if (v > numbers.length) vectorn_resize(numbers, v, std::max(v, numbers.capacity));
    numbers(v) = static_cast<uint16_t>(e);
  }
  buildeq_order_equations(f.equations2, numbers);
}

// While the initial equations are solved they stand as the problem's equations and the
// problem is steady; every way out puts the problem back.
struct initial_scope {
  pde& p;
  uint8_t timedep, nonlinear, symmetric;
  double time;
  std::vector<double> rowscale;
  explicit initial_scope(pde& problem)
      : p(problem),
        timedep(problem.timedep),
        nonlinear(problem.sys->opt.nonlinear),
        symmetric(problem.sys->opt.symmetric),
        time(problem.time) {
    const vectord& s = p.varvec.rowscale;
    rowscale.assign(s.data, s.data + s.length);
    std::swap(p.sym->defs->equations, p.sym->defs->equations2);
    p.timedep = 0;
  }
  ~initial_scope() {
    std::swap(p.sym->defs->equations, p.sym->defs->equations2);
    p.timedep = timedep;
    p.sys->opt.nonlinear = nonlinear;
    p.sys->opt.symmetric = symmetric;
    p.time = time;
    vectord& s = p.varvec.rowscale;
    for (int32_t k = 1; k <= s.length && k <= static_cast<int32_t>(rowscale.size()); ++k)
      s(k) = rowscale[static_cast<size_t>(k - 1)];
  }
  initial_scope(const initial_scope&) = delete;
  initial_scope& operator=(const initial_scope&) = delete;
};

}  // namespace

bool init_initial_equations(pde* problem, double t0, const solve_observer& observer) {
  VEM_TRACE("init_initial_equations");
  pde& p = *problem;
  if (p.stage > 1 || p.eigen != 0 || p.sym == nullptr || p.sym->defs == nullptr) return true;
  if (p.sym->defs->equations2.count == 0) return true;
  solve_observer_scope observed(problem, observer);
  cgsolve_log_text(problem, "INITIAL EQUATIONS\n");
  const uint16_t line = display_report(p.win->pad, 0, "Initial Equations");
  complete_initial_equations(p);
  uint8_t state = 0;
  {
    initial_scope scope(p);
    buildeq_build_equations(problem);
    fitting_fit_closure(problem, p.sys->plist[buildeq_equation_fits]);
    symdat& s = *p.sym;
    vector2d_resize(s.savedvec, s.shared.length, std::max(s.shared.capacity, s.savedvec.capacity));
    p.time = t0;
    state = p.sys->opt.nonlinear != 0 ? cgsolve_do_nonlinear(problem, observer)
                                      : cgsolve_do_linear(problem, observer);
  }
  fitting_invalidate_fits(problem, 3);
  display_unreport(p.win->pad, line);
  return state == pdedat_state_plots;
}

void init_eigen(pde* problem, double /*t0*/) {
  VEM_TRACE("init_eigen");
  const meshes& mesh = *problem->mesh;
  const int32_t n = mesh.nodes.count;
  double x0 = 0.0, y0 = 0.0, lx = 1.0, ly = 1.0;
  if (problem->dom != nullptr) {
    const bounds& box = problem->dom->bound;
    x0 = box.xmin;
    y0 = box.ymin;
    lx = box.xmax - box.xmin;
    ly = box.ymax - box.ymin;
  }
  // A domain without extent in one direction leaves the modes constant along it.
  const double kx = lx > 0.0 ? 0.5 * std::numbers::pi / lx : 0.0;
  const double ky = ly > 0.0 ? 0.5 * std::numbers::pi / ly : 0.0;
  vectord& lambda = problem->eigenvalues;
  const bool trig = problem->solv->opt.triginit != 0;
  for (int32_t m = 1; m <= problem->eigvecs.length; ++m) {
    // The eigenvalues' length counts the values a solve has found; the start is kept in
    // the room the sizes step made for them.
    if (m <= lambda.capacity) lambda.data[m - 1] = 1.0;
    vector2d& modes = problem->eigvecs(m);
    if (modes.length != problem->nvars) vector2d_resize(modes, problem->nvars, problem->nvars);
    for (int v = 1; v <= problem->nvars; ++v) vectord_resize(modes(v), n, n);
    for (int32_t k = 1; k <= n; ++k) {
      const meshes_node& node = mesh.nodes(k);
      const double value =
          trig ? std::sin(m * kx * (node.x - x0)) * std::sin(m * ky * (node.y - y0)) : math_ranf();
      for (int v = 1; v <= problem->nvars; ++v) modes(v)(k) = value;
    }
  }
}

int init_register() {
  VEM_TRACE("init");
  return 0;
}
