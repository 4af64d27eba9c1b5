// timsolve: the theta-scheme time integration, its step control, plot timing and regrids.
// Module state: the step controller, the corrector history, the accepted derivative, the
// combined matrix T and what it was formed from, and the plot records' positions.
#include "solve/timsolve.h"
#include "assembly/sysdat.h"
#include "graphics/windat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "assembly/buildeq.h"
#include "assembly/coupling.h"
#include "assembly/fitting.h"
#include "assembly/loading.h"
#include "assembly/measures.h"
#include "assembly/padmonitor.h"
#include "mesh/meshes.h"
#include "problem/pdedat.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "solve/bordered.h"
#include "solve/cgsolve.h"
#include "solve/init.h"
#include "solve/observer.h"
#include "solve/refiner.h"
#include "solve/solvdat.h"
#include "symbolic/bcs.h"
#include "symbolic/formulas.h"
#include "symbolic/symdat.h"
#include "symbolic/treeval.h"
#include "symbolic/treeval_cell.h"

namespace {

// Off, T and its preconditioner are formed on every step.
bool reuse = true;
// The residual by products with the kept cell matrices, for a problem whose classes allow
// it (linear, coefficients fixed in time, no SCALARs or constraints) on a fixed mesh.
bool kept_allowed = true;

bool kept_path(const pde& p) {
  return kept_allowed && p.decl.fixedoperator != 0 && p.sys->opt.nonlinear == 0 &&
         p.sys->opt.moving == 0;
}
init_refiner refine_step = refiner_refine;
const sparsemx no_matrix{};
const bandmxd no_band{};

bool requested(const pde& p) { return p.stop != 0 || p.finish != 0 || p.terminated != 0; }

vector2d& level(pde& p, int h) { return p.history[h]; }

// A variable is time-dependent when its equation has a time term whose block of C is not 0.
bool time_dependent(const pde& p, int32_t v) {
  const vectorb& t = p.decl.eqntime;
  const vectord& e = p.varvec.timeestimate;
  return v <= t.length && t(v) != 0 && v <= e.length && e(v) != 0.0;
}

// Whether variable v's equation has a time term: the residual of the old state leaves out
// the rows of an equation without one.
bool has_time_term(const pde& p, int32_t v) {
  const vectorb& t = p.decl.eqntime;
  return v <= t.length && t(v) != 0;
}

// The global row of each unknown of variable v: one per node for a field, one for a SCALAR.
const vectorl& rows_of(const pde& p, int32_t v) { return p.sys->mnest(v); }

// The constraints: each has one multiplier, entry g of the block after the variables in
// every set of values, and one global row, without a time term.
int32_t constraint_count(const pde& p) {
  return p.sym != nullptr && p.sym->defs != nullptr ? p.sym->defs->constraints.count : 0;
}
const vectorl* multiplier_rows(const pde& p) {
  return constraint_count(p) > 0 && p.sys->mnest.length > p.nvars ? &p.sys->mnest(p.nvars + 1)
                                                                  : nullptr;
}

// The block of multipliers after the variables of a set of values, made (at 0) where the
// set lacks it; its values stay. Every set's room for the block is kept from the start, so
// that the records the regrid's all-vector table points at never move.
void size_multipliers(vector2d& set, int32_t nvars, int32_t ncon) {
  if (ncon == 0) return;
  if (set.length <= nvars) vector2d_resize(set, nvars + 1, std::max(set.capacity, nvars + 1));
  vectord& l = set(nvars + 1);
  const int32_t had = std::min(l.length, ncon);
  vectord_resize(l, ncon, std::max(ncon, l.capacity));
  for (int32_t g = had + 1; g <= ncon; ++g) l(g) = 0.0;
}

// A SCALAR's one value stands at every entry of its vector.
void spread_scalar(vector2d& values, int32_t v) {
  vectord& u = values(v);
  for (int32_t k = 2; k <= u.length; ++k) u(k) = u(1);
}

void tr_status(pde* problem) {
  if (const auto report = solve_observer_of(problem).tr_status) report(problem);
}

void copy_values(vector2d& dst, const vector2d& src) {
  for (int32_t v = 1; v <= src.length && v <= dst.length; ++v) {
    vectord& d = dst(v);
    const vectord& s = src(v);
    if (d.length != s.length) vectord_resize(d, s.length, std::max(d.capacity, s.length));
    for (int32_t k = 1; k <= s.length; ++k) d(k) = s(k);
  }
}

// Every per-variable vector of the time state sized to the mesh's nodes (values kept), and
// the system vectors to the layout.
void size_time(pde* problem) {
  pde& p = *problem;
  solvdat_time& run = p.solv->time;
  const int32_t n = p.mesh->nodes.count;
  const int32_t cap = std::max(n, p.mesh->nodes.capacity);
  auto size = [&](vector2d& set) {
    if (set.length < p.nvars) vector2d_resize(set, p.nvars, p.nvars);
    for (int32_t v = 1; v <= p.nvars; ++v) vectord_resize(set(v), n, cap);
  };
  size(p.solution);
  for (vector2d& h : p.history) size(h);
  size(run.accdot);
  const int32_t ncon = constraint_count(p);
  for (vector2d* set : {&p.solution, &run.accdot}) size_multipliers(*set, p.nvars, ncon);
  for (vector2d& h : p.history) size_multipliers(h, p.nvars, ncon);
  const int32_t m = loading_node_unknowns(problem) + buildeq_scalar_count(problem) + ncon;
  const int32_t rows =
      std::max(m, p.sys->sparse.jacobian != nullptr ? p.sys->sparse.jacobian->length : 0);
  pdedat_mvecs& mv = p.sys->mvec;
  for (vectord* each :
       {&mv.rhs, &mv.correction, &mv.operator_, &mv.timeterm, &mv.operator_old, &mv.timeterm_old})
    vectord_resize(*each, rows, std::max(rows, each->capacity));
  if (p.solv->opt.nrupdate == 0) p.solv->opt.nrupdate = p.nvars;
  vectord_resize(run.corrector, p.solv->opt.nrupdate, p.solv->opt.nrupdate);
}

// The periodic image of a pair takes factor times the entry of the node that carries the
// pair's equations.
void periodic_images(pde& p, vector2d& set, double factor) {
  const vectorll& pairs = p.mesh->periodic;
  const int32_t nf = buildeq_nodal_fields(&p);
  for (int32_t k = 1; k <= pairs.length; ++k) {
    const int32_t a = pairs.index(k), b = pairs.value(k);
    if (a < 1 || b < 1 || a > p.mesh->nodes.count || b > p.mesh->nodes.count) continue;
    for (int32_t v = 1; v <= nf; ++v) set(v)(a) = factor * set(v)(b);
  }
}

// The image's derivative is its partner's (the link row ties the image to it).
void periodic_udot(pde& p, vector2d& udot) { periodic_images(p, udot, 1.0); }

// The image's value is its partner's times the periodic factor, as its link row holds.
void periodic_values(pde& p, vector2d& values) {
  periodic_images(p, values, coupling_periodic_factor(&p));
}

// The derivative at the nodes of uncoupled value conditions follows their imposed values.
void set_bdot(pde* problem, double h) {
  pde& p = *problem;
  const formulas* f = p.sym != nullptr ? p.sym->defs : nullptr;
  vector2d& udot = level(p, timsolve_udot);
  const vector2d& un = level(p, timsolve_un);
  const int32_t nf = buildeq_nodal_fields(problem);
  for (int32_t v = 1; v <= nf && v <= p.sys->nested[coupling_value_nodes].length && f != nullptr;
       ++v) {
    const vectorl& nodes = p.sys->nested[coupling_value_nodes](v);
    const vectorl& bcs = p.sys->nested[coupling_value_bcs](v);
    for (int32_t k = 1; k <= nodes.length; ++k) {
      if (f->conditions.at(bcs(k)).coupled != 0) continue;
      const int32_t node = nodes(k);
      udot(v)(node) = (p.solution(v)(node) - un(v)(node)) / h;
    }
  }
  periodic_udot(p, udot);
}

void warn_unconverged(pde* problem, const sparsecg_result& r, const char* what) {
  if (r.status != sparsecg_no_convergence && r.status != sparsecg_breakdown) return;
  char text[128];
  std::snprintf(text, sizeof text, "the %s at cycle %u", what, problem->solv->cycle);
  cgsolve_warn_solve(problem, text, r);
}

// The initial values made to meet the global rows (constraints, SCALAR equations) that hold
// time-dependent fields: a start that misses them (values that ignore a constraint, or
// meet it only as far as their interpolation does) would make the first step jump to them,
// a jump no step is short enough to resolve. The fields take the correction nearest their
// values in the norm of C, x = -C^-1 G^T mu with G x = (f - F) r in those rows, G the rows
// of J at the unknowns the correction may move (time-dependent fields away from value
// conditions). C (scaled, with the unit diagonals of the rows without a time term) and b
// = (f - F) r are those of the start; J is the start's. True when the values moved.
bool consistent_start(pde* problem, const sparsemx& C) {
  pde& p = *problem;
  solvdat_time& run = p.solv->time;
  const sparsemx& J = *p.sys->sparse.jacobian;
  const int32_t nodal = loading_node_unknowns(problem);
  const int32_t n = J.length;
  if (n <= nodal || C.length != n) return false;
  // The unknowns the correction may move, and those whose rows may take G's columns (a
  // periodic image's row is its link to its partner).
  for (vectorb* mark : {&run.moves, &run.image}) {
    vectorb_resize(*mark, nodal, std::max(nodal, mark->capacity));
    for (int32_t i = 1; i <= nodal; ++i) (*mark)(i) = 0;
  }
  const int32_t nf = buildeq_nodal_fields(problem);
  for (int32_t v = 1; v <= nf; ++v) {
    if (!time_dependent(p, v)) continue;
    const vectorl& map = p.sys->mnest(v);
    for (int32_t k = 1; k <= map.length; ++k)
      if (p.mesh->nodes(k).alive != 0) run.moves(map(k)) = 1;
    if (v <= p.sys->nested[coupling_value_nodes].length) {
      const vectorl& held = p.sys->nested[coupling_value_nodes](v);
      for (int32_t k = 1; k <= held.length; ++k) run.moves(map(held(k))) = 0;
    }
  }
  for (int32_t i = 1; i <= nodal; ++i)
    if (run.moves(i) != 0 && !(sparsemx_fetch(C, i, i) != 0.0)) run.moves(i) = 0;
  const vectorll& pairs = p.mesh->periodic;
  for (int32_t k = 1; k <= pairs.length; ++k) {
    const int32_t a = pairs.index(k);
    if (a < 1 || a > p.mesh->nodes.count) continue;
    for (int32_t v = 1; v <= nf; ++v) run.image(p.sys->mnest(v)(a)) = 1;
  }
  // T := C with G^T in the node rows' global columns, G in the global rows; a global row
  // that holds no unknown the correction moves keeps its unknown: a unit row.
  sparsemx_copyto(run.tmat, C);
  for (int32_t i = 1; i <= nodal; ++i) {
    vectorld& row = run.tmat.row(i);
    for (int32_t k = 0; k < row.length; ++k)
      if (row.indices[k] > nodal) row.values[k] = 0.0;
    if (run.moves(i) == 0 && !(sparsemx_fetch(C, i, i) != 0.0)) sparsemx_store(run.tmat, i, i, 1.0);
  }
  bool any = false;
  vectord& x = p.sys->mvec.correction;
  vectord& b = vector2d_get_work(p.pool, n);
  for (int32_t i = 1; i <= nodal; ++i) b(i) = 0.0;
  for (int32_t g = nodal + 1; g <= n; ++g) {
    const vectorld& from = J.row(g);
    vectorld& row = run.tmat.row(g);
    for (int32_t k = 0; k < row.length; ++k) row.values[k] = 0.0;
    bool holds = false;
    for (int32_t k = 0; k < from.length; ++k) {
      const int32_t j = from.indices[k];
      if (j > nodal || run.moves(j) == 0 || from.values[k] == 0.0) continue;
      holds = true;
      sparsemx_store(run.tmat, g, j, from.values[k]);
      if (run.image(j) == 0) sparsemx_store(run.tmat, j, g, from.values[k]);
    }
    if (!holds) sparsemx_store(run.tmat, g, g, 1.0);
    b(g) = holds ? p.sys->mvec.rhs(g) : 0.0;
    any = any || (holds && b(g) != 0.0);
  }
  run.formed = false;
  if (!any) {
    vector2d_free_work(b);
    return false;
  }
  const double rel = p.solv->opt.overshoot * p.sys->opt.errlim;
  bordered_form(problem, run.tmat, nodal, rel, p.solv->opt.iterate);
  const sparsecg_result r = bordered_solve(problem, run.tmat, x, b, rel, 0.0, p.solv->opt.iterate);
  vector2d_free_work(b);
  warn_unconverged(problem, r, "solve for initial values that meet the constraints");
  if (cgsolve_solve_failed(r, rel)) return false;
  const vectord& c = p.sys->mvec.colscale;
  for (int32_t v = 1; v <= nf; ++v) {
    const vectorl& map = p.sys->mnest(v);
    for (int32_t k = 1; k <= map.length; ++k)
      if (run.moves(map(k)) != 0) p.solution(v)(k) += x(map(k)) * c(map(k));
  }
  periodic_values(p, p.solution);
  return true;
}

// The initial derivative: C udot = f - F at t0, the rows of variables without a time term
// held by a unit diagonal. Returns the slope (mean of (udot / range)^4)^(1/4).
double first_udot(pde* problem, double t0) {
  pde& p = *problem;
  solvdat_time& run = p.solv->time;
  vector2d& udot = level(p, timsolve_udot);
  fitting_validate_fits(problem, p.sys->plist[buildeq_equation_fits], p.solution, t0);
  coupling_build_source(problem, p.sys->mvec.source, t0, t0, false);
  coupling_set_bvals(problem, p.solution, t0);
  measures_get_range(problem, p.solution);
  // C alone gives the time estimates; the start is made consistent with the global rows
  // through J's rows, so a system with global rows assembles J with C after it.
  coupling_tr_matrix(problem, p.solution, t0, false);
  if (buildeq_scalar_count(problem) + constraint_count(p) > 0)
    coupling_tr_matrix(problem, p.solution, t0, true);
  ++run.matrices;
  sparsemx& C = *p.sys->sparse.timemx;
  const int32_t nf = buildeq_nodal_fields(problem);
  // The rows of the fields and SCALARs without a time term, and of the constraints.
  for (int32_t v = 1; v <= p.nvars; ++v) {
    if (time_dependent(p, v)) continue;
    const vectorl& map = rows_of(p, v);
    for (int32_t k = 1; k <= map.length; ++k) sparsemx_store(C, map(k), map(k), 1.0);
  }
  if (const vectorl* rows = multiplier_rows(p))
    for (int32_t g = 1; g <= rows->length; ++g) sparsemx_store(C, (*rows)(g), (*rows)(g), 1.0);
  coupling_operate(problem, p.sys->mvec.operator_, p.sys->mvec.timeterm, p.solution, &udot, t0,
                   p.solv->dt, 0);
  cgsolve_residual(problem, p.sys->mvec.rhs, p.sys->mvec.operator_, p.sys->mvec.source);
  if (consistent_start(problem, C)) {
    coupling_operate(problem, p.sys->mvec.operator_, p.sys->mvec.timeterm, p.solution, &udot, t0,
                     p.solv->dt, 0);
    cgsolve_residual(problem, p.sys->mvec.rhs, p.sys->mvec.operator_, p.sys->mvec.source);
  }
  sparsemx_diag_dip(p.sys->mvec.diagprecon, C, true);
  vectord& x = p.sys->mvec.correction;
  vectord_resize(x, p.sys->mvec.rhs.length, std::max(x.capacity, p.sys->mvec.rhs.length));
  padmonitor monitor(p.win->pad);
  const linsolve_settings settings{.method = sparsecg_orthomin,
                                   .precon = sparsecg_diprecon,
                                   .rel = 0.0001,
                                   .abs = 0.0,
                                   .maxit = p.solv->opt.iterate,
                                   .nunknowns = loading_node_unknowns(problem)};
  const sparsecg_result r = sparsecg_cg(x, C, no_matrix, p.sys->mvec.rhs, p.sys->mvec.diagprecon,
                                        no_band, p.pool, settings, &monitor);
  warn_unconverged(problem, r, "first-derivative solve");
  const vectord& c = p.sys->mvec.colscale;
  double s = 0.0;
  int32_t n = 0;
  for (int32_t v = 1; v <= nf; ++v) {
    const vectorl& map = p.sys->mnest(v);
    const double range = p.varvec.range(v);
    for (int32_t k = 1; k <= map.length; ++k) {
      const double d = x(map(k)) * c(map(k));
      udot(v)(k) = d;
      const double q = d / range;
      s += q * q * q * q;
      ++n;
    }
  }
  // A SCALAR has no time term: it starts at rest, as the multipliers do.
  for (int32_t v = nf + 1; v <= p.nvars + 1 && v <= udot.length; ++v)
    for (int32_t k = 1; k <= udot(v).length; ++k) udot(v)(k) = 0.0;
  periodic_udot(p, udot);
  return n > 0 ? std::pow(s / n, 0.25) : 0.0;
}

// b := (f - theta (F + G) - (1 - theta)(F_old + G_old)) r. The equation of a field or
// SCALAR without a time term holds at the new time, as every constraint does: its rows,
// which have no old state and whose rows of T are theta J, take theta (f - F) r, so that
// the step solves F = f there.
void tresidual(pde* problem) {
  pde& p = *problem;
  const double theta = p.sys->opt.tcenter;
  const pdedat_mvecs& m = p.sys->mvec;
  vectord& b = p.sys->mvec.rhs;
  vectord_resize(b, m.source.length, std::max(b.capacity, m.source.length));
  auto now = [&](int32_t i) {
    return m.operator_(i) + (i <= m.timeterm.length ? m.timeterm(i) : 0.0);
  };
  for (int32_t i = 1; i <= b.length; ++i) {
    const double old = m.operator_old(i) + (i <= m.timeterm_old.length ? m.timeterm_old(i) : 0.0);
    b(i) = (m.source(i) - theta * now(i) - (1.0 - theta) * old) * m.rowscale(i);
  }
  for (int32_t v = 1; v <= p.nvars; ++v) {
    if (has_time_term(p, v)) continue;
    const vectorl& map = rows_of(p, v);
    for (int32_t k = 1; k <= map.length; ++k) {
      const int32_t i = map(k);
      if (i <= b.length) b(i) = theta * (m.source(i) - now(i)) * m.rowscale(i);
    }
  }
  if (const vectorl* rows = multiplier_rows(p))
    for (int32_t g = 1; g <= rows->length; ++g) {
      const int32_t i = (*rows)(g);
      if (i <= b.length) b(i) = theta * (m.source(i) - now(i)) * m.rowscale(i);
    }
}

// One solve with T = C/h + theta J; T, its column norms and preconditioner are formed on the
// first corrector iteration unless h, J and C are what they were formed from (then the same
// inputs would give the same factors). The rows of SCALAR unknowns (and constraints) after
// the node unknowns have no diagonal, which the iterative solvers cannot take: with them T
// is solved by its node block and the Schur complement of the rest. Returns the RMS of the
// scaled correction.
double tsolve(pde* problem, double rh, double theta, double rel, double abs, bool first) {
  pde& p = *problem;
  solvdat_time& run = p.solv->time;
  const double h = 1.0 / rh;
  const int32_t nodal = loading_node_unknowns(problem);
  if (first && !(reuse && run.formed && run.formed_from == run.matrices && run.formed_h == h)) {
    sparsemx_copyto(run.tmat, *p.sys->sparse.timemx, rh);
    sparsemx_addto(run.tmat, *p.sys->sparse.jacobian, theta);
    if (run.tmat.length > nodal) {
      // The node block's preconditioner may take the column norms of the block: T's after.
      bordered_form(problem, run.tmat, nodal, rel, p.solv->opt.iterate);
      sparsemx_ata_dip(p.sys->mvec.colnorms, run.tmat, true);
    } else {
      sparsemx_ata_dip(p.sys->mvec.colnorms, run.tmat, true);
      coupling_build_precon(problem, run.tmat);
    }
    run.formed = true;
    run.formed_from = run.matrices;
    run.formed_h = h;
    ++run.counts.formed;
  } else if (first) {
    ++run.counts.reused;
  }
  vectord& x = p.sys->mvec.correction;
  const bordered_cg_parts cg = bordered_cg_parts_of(p, rel, abs, p.solv->opt.iterate, nodal);
  const uint16_t line = display_report(p.win->pad, 0, "Solving:");
  padmonitor monitor(p.win->pad);
  const sparsecg_result r =
      run.tmat.length > nodal
          ? bordered_solve(problem, run.tmat, x, p.sys->mvec.rhs, rel, abs, p.solv->opt.iterate)
          : sparsecg_cg(x, run.tmat, cg.precon, p.sys->mvec.rhs, p.sys->mvec.diagprecon, cg.band,
                        p.pool, cg.settings, &monitor);
  coupling_meet_periodic_links(problem, run.tmat, p.sys->mvec.rhs, x);
  display_unreport(p.win->pad, line);
  warn_unconverged(problem, r, "time-step solve");
  if (r.status == sparsecg_breakdown && cgsolve_solve_failed(r, rel)) run.solve_failed = true;
  double xx = 0.0;
  for (int32_t i = 1; i <= x.length; ++i) xx += x(i) * x(i);
  const double norm = x.length > 0 ? std::sqrt(xx / x.length) : 0.0;
  const vectord& c = p.sys->mvec.colscale;
  for (int32_t i = 1; i <= x.length && i <= c.length; ++i) x(i) *= c(i);
  return norm;
}

// The velocity variables of a moving mesh, as far as the dimension goes (0 when absent).
int32_t velocity_of(const pde& p, int axis) {
  const int32_t nv = p.nvars;
  int32_t seen = 0;
  for (int32_t v = 1; v <= nv && v <= p.decl.varglobal.length; ++v)
    if (p.decl.varglobal(v) != 0 && seen++ == axis) return v;
  return 0;
}

// Each live node moved by h ((1 - theta) u_n + theta u) of the velocity variables: into its
// prospective coordinates (proto) or into its coordinates.
void move(pde* problem, double h, bool proto) {
  pde& p = *problem;
  const double w0 = h * (1.0 - p.sys->opt.tcenter), w1 = h * p.sys->opt.tcenter;
  const vector2d& un = level(p, timsolve_un);
  meshes& mesh = *p.mesh;
  for (int32_t k = 1; k <= mesh.nodes.count; ++k) {
    meshes_node& n = mesh.nodes(k);
    if (n.alive == 0) continue;
    double* to[3] = {&n.x, &n.y, &n.z};
    double* pro[3] = {&n.second[0], &n.second[1], &n.second[2]};
    for (int axis = 0; axis < p.dim && axis < 3; ++axis) {
      const int32_t v = velocity_of(p, axis);
      if (v == 0) continue;
      const double d = w0 * un(v)(k) + w1 * p.solution(v)(k);
      if (proto)
        *pro[axis] = *to[axis] + d;
      else
        *to[axis] += d;
    }
  }
}

// One predictor and corrector sequence from t0 = t_n to t1 = t_{n+1}; false when a nonlinear
// corrector allowed more than one iteration (NRUPDATE) ended without settling, or when a
// solve of the step broke down (solve_failed is then set).
bool onestep(pde* problem, double t0, double t1, bool refresh) {
  pde& p = *problem;
  solvdat_time& run = p.solv->time;
  const double h = t1 - t0;
  const double theta = p.sys->opt.tcenter;
  const bool nonlinear = p.sys->opt.nonlinear != 0;
  vector2d& u = p.solution;
  vector2d& udot = level(p, timsolve_udot);
  const vector2d& un = level(p, timsolve_un);
  const uint16_t line = nonlinear ? display_report_num(p.win->pad, 0, "NonLinear", 1) : 0;
  fitting_validate_fits(problem, p.sys->plist[buildeq_equation_fits], un, t0);
  const bool products = kept_path(p);
  if (refresh) {
    measures_get_range(problem, un);
    coupling_tr_matrix(problem, un, t0, true, products ? &run.kept : nullptr);
    ++run.matrices;
    run.kept_valid = false;
    if (products) {
      // The parts of the residual that no unknown moves, and the sources fixed in time.
      coupling_kept_offsets(problem, run.kept, t0);
      const uint64_t fixed = ~p.decl.sourcetime;
      coupling_build_source(problem, run.kept.f, t0, t1, false, fixed);
      run.kept_valid = true;
      ++run.counts.kept;
      if (FILE* d = debug_stream())
        std::fprintf(d, "KEPT CELL MATRICES FOR THE RESIDUAL AT CYCLE %u\n", p.solv->cycle);
    }
  }
  if (products && run.kept_valid) {
    // Only the sources that move with the time are integrated again.
    vectord& f = p.sys->mvec.source;
    if (p.decl.sourcetime != 0) {
      coupling_build_source(problem, f, t0, t1, false, p.decl.sourcetime);
      for (int32_t i = 1; i <= f.length && i <= run.kept.f.length; ++i) f(i) += run.kept.f(i);
    } else {
      vectord_resize(f, run.kept.f.length, std::max(f.capacity, run.kept.f.length));
      for (int32_t i = 1; i <= f.length; ++i) f(i) = run.kept.f(i);
    }
  } else {
    coupling_build_source(problem, p.sys->mvec.source, t0, t1, false);
  }
  const double extrap = p.solv->opt.extrap;
  for (int32_t v = 1; v <= p.nvars; ++v) {
    if (!time_dependent(p, v)) continue;
    for (int32_t k = 1; k <= u(v).length; ++k) u(v)(k) = un(v)(k) + extrap * h * udot(v)(k);
  }
  coupling_set_bvals(problem, u, t1);
  set_bdot(problem, h);
  const double target = p.solv->opt.overshoot * 10.0 * p.sys->opt.errlim;
  const int32_t nf = buildeq_nodal_fields(problem);
  bool converged = true;
  run.solve_failed = false;
  for (int32_t i = 1;; ++i) {
    if (nonlinear && i > 1) {
      display_report_num(p.win->pad, line, "NonLinear", i);
      if (i % std::max<int32_t>(p.nvars, 1) == 1 && run.corrector(i - 1) > 0.1) {
        // J, C and the row scale change: b and T must follow before the next solve.
        coupling_tr_matrix(problem, u, t1, true);
        ++run.matrices;
      }
    }
    if (p.sys->opt.moving != 0) move(problem, h, true);
    if (products && run.kept_valid) {
      coupling_operate_kept(problem, run.kept, p.sys->mvec.operator_old, p.sys->mvec.timeterm_old,
                            un, &udot, t0, h, 1);
      coupling_operate_kept(problem, run.kept, p.sys->mvec.operator_, p.sys->mvec.timeterm, u,
                            &udot, t1, h, 2);
    } else {
      coupling_operate(problem, p.sys->mvec.operator_old, p.sys->mvec.timeterm_old, un, &udot, t0,
                       h, 1);
      coupling_operate(problem, p.sys->mvec.operator_, p.sys->mvec.timeterm, u, &udot, t1, h, 2);
    }
    tresidual(problem);
    vectord& x = p.sys->mvec.correction;
    vectord_resize(x, p.sys->mvec.rhs.length, std::max(x.capacity, p.sys->mvec.rhs.length));
    for (int32_t j = 1; j <= x.length; ++j) x(j) = 0.0;
    // After a reassembly in this step T is formed again (matrices moved on).
    const double value =
        tsolve(problem, 1.0 / h, theta, target, 0.0, i == 1 || run.formed_from != run.matrices);
    if (i <= run.corrector.length) run.corrector(i) = value;
    if (run.solve_failed) {
      converged = false;
      break;
    }
    // A SCALAR's correction is taken whole, as the solve made it with the fields'
    // corrections: it has no spread of values over the mesh to limit its change by.
    for (int32_t v = 1; v <= p.nvars; ++v) {
      const double limit =
          nonlinear && v <= nf ? p.solv->opt.changelim * p.varvec.range(v) : 9.999999999999998e36;
      const vectorl& map = rows_of(p, v);
      for (int32_t k = 1; k <= map.length; ++k) {
        const double d = x(map(k));
        u(v)(k) += std::max(-limit, std::min(limit, d));
        udot(v)(k) += d / h;
      }
      if (v > nf) {
        spread_scalar(u, v);
        spread_scalar(udot, v);
      }
    }
    // The multipliers, like the SCALARs, take their corrections whole.
    if (const vectorl* rows = multiplier_rows(p))
      for (int32_t g = 1; g <= rows->length; ++g) {
        const double d = x((*rows)(g));
        u(p.nvars + 1)(g) += d;
        udot(p.nvars + 1)(g) += d / h;
      }
    const bool settled = !(value >= 10.0 * p.sys->opt.errlim * run.corrector(1));
    if (!nonlinear || settled || i >= p.solv->opt.nrupdate) {
      // A corrector that may iterate and spent its iterations has not found the step.
      converged = !nonlinear || settled || p.solv->opt.nrupdate <= 1;
      break;
    }
    if (display_checkkey(p.win->pad)) break;
  }
  if (nonlinear) display_unreport(p.win->pad, line);
  return converged;
}

// The sum of one level's values of variable v at the cell's m vertices.
double vertex_sum(const vectord& values, const meshes_cell& cell, int m) {
  double s = 0.0;
  for (int j = 1; j <= m && j <= cell.nodes.length; ++j) s += values(cell.nodes(j));
  return s;
}

// The regrid after an accepted step; true when the mesh changed, the time state then living
// on the new mesh with its layout and value-condition table rebuilt.
bool regrid(pde* problem, bool plot_step) {
  pde& p = *problem;
  solvdat_time& run = p.solv->time;
  if (p.solv->opt.regrid == 0 || requested(p)) return false;
  if (p.solv->opt.mergerr < 0.0) p.solv->opt.mergerr = 0.1;
  const int32_t k = refine_step(problem, *p.mesh, p.sys->opt.errlim,
                                p.solv->opt.mergerr * p.sys->opt.errlim, p.solv->opt.nodelimit,
                                p.solv->refs, p.solv->opt.merge != 0 && !plot_step ? 1 : 0);
  if (k <= 0) return false;
  if (const auto report = solve_observer_of(problem).status_mesh) report(problem, p.dim);
  loading_map_matrix(problem, 2);
  coupling_tabulate_bcs(problem);
  size_time(problem);
  // The regrid carried u and the derivative iterate, which equal the accepted values and
  // derivative right after an accepted step.
  copy_values(run.accdot, level(p, timsolve_udot));
  copy_values(level(p, timsolve_accepted), p.solution);
  run.formed = false;
  run.kept_valid = false;
  fitting_invalidate_fits(problem, 1);
  if (const auto report = solve_observer_of(problem).invalidate_plotmeshes) report(problem);
  tr_status(problem);
  return true;
}

// The evaluation points of the old state (u_n at t0) and the new (the accepted values at
// t1) in the localized cell, both with the accepted derivative.
void place_states(pde& p, elements_context& ctx, treeval_point& old, treeval_point& now, double t0,
                  double t1) {
  old = treeval_point{};
  old.values = &level(p, timsolve_un);
  old.dots = &p.solv->time.accdot;
  old.t = t0;
  old.cell = &ctx;
  now = old;
  now.values = &level(p, timsolve_accepted);
  now.t = t1;
}

// |omega r| of global row i: what the measures weigh a residual row by.
double row_weight(const pdedat_mvecs& m, int32_t i) {
  return std::fabs((i <= m.colnorms.length ? m.colnorms(i) : 1.0) * m.rowscale(i));
}

// The Galerkin measure of a time step: each node's residual of the theta-weighted old and
// new states against the source of the step (0 at value-condition nodes), scaled by the row scale
// and column norm of its unknown and by the root measure of each cell, shared out among the node's
// cells. The row of a field without a time term holds at the new time, as the step solves it: its
// residual is that of the new state alone, as in a steady solve.
// Sets each live cell's error and returns the RMS error (1.0 when terminated meanwhile).
double tmeasure(pde* problem, double t0, double t1) {
  pde& p = *problem;
  meshes& mesh = *p.mesh;
  const int32_t n = p.sys->mvec.rhs.length;
  const int32_t nf = buildeq_nodal_fields(problem);
  const double theta = p.sys->opt.tcenter;
  pdedat_mvecs& m = p.sys->mvec;
  for (vectord* each : {&m.operator_old, &m.timeterm_old, &m.operator_, &m.timeterm, &m.source})
    if (each->length < n) vectord_resize(*each, n, std::max(n, each->capacity));
  vectord& w = vector2d_get_work(p.pool, n);
  for (int32_t i = 1; i <= n; ++i) w(i) = 0.0;
  fitting_validate_fits(problem, p.sys->plist[buildeq_equation_fits], p.solution, t1);
  const uint16_t line = display_report_num(p.win->pad, 0, "Measuring Error", mesh.cells.count);
  elements_context ctx{};
  treeval_point old{}, now{};
  double measure = 0.0;
  int32_t cells = 0;
  for (int32_t c = 1; c <= mesh.cells.count; ++c) {
    meshes_cell& cell = mesh.cells(c);
    cell.error = 0.0;
    if (cell.alive == 0) continue;
    display_update_num(p.win->pad, line, mesh.cells.count - c);
    if (p.terminated != 0) {
      vector2d_free_work(w);
      display_unreport(p.win->pad, line);
      return 1.0;
    }
    ++cells;
    meshes_localize(mesh, c, ctx, 0);
    for (int32_t v = 1; v <= nf; ++v)
      for (int32_t j = 1; j <= cell.nodes.length; ++j) {
        const int32_t i = p.sys->mnest(v)(cell.nodes(j));
        m.operator_old(i) = m.timeterm_old(i) = m.operator_(i) = m.timeterm(i) = m.source(i) = 0.0;
      }
    place_states(p, ctx, old, now, t0, t1);
    // Every side's surface terms (the measure's form, as the steady Galerkin measure takes
    // it): the cell's own residual, which vanishes where the equation holds pointwise.
    coupling_cell_operate(problem, m.operator_old, m.timeterm_old, c, old, 1, false, false);
    coupling_cell_operate(problem, m.operator_, m.timeterm, c, now, 2, false, false);
    coupling_cell_source(problem, m.source, c, now, t0, t1, false, false);
    const double mu = ctx.work.measure;
    measure += mu;
    const double root = std::sqrt(std::fabs(mu));
    for (int32_t v = 1; v <= nf; ++v) {
      const double weight = has_time_term(p, v) ? theta : 1.0;
      for (int32_t j = 1; j <= cell.nodes.length; ++j) {
        const int32_t i = p.sys->mnest(v)(cell.nodes(j));
        const double r =
            row_weight(m, i) * ((1.0 - weight) * (m.operator_old(i) + m.timeterm_old(i)) +
                                weight * (m.operator_(i) + m.timeterm(i)) - m.source(i));
        w(i) += r * r * root;
      }
    }
  }
  display_unreport(p.win->pad, line);
  // A value-condition row holds the condition, met by the imposed value, not the equation.
  for (int32_t v = 1; v <= nf && v <= p.sys->nested[coupling_value_nodes].length; ++v) {
    const vectorl& nodes = p.sys->nested[coupling_value_nodes](v);
    for (int32_t k = 1; k <= nodes.length; ++k) w(p.sys->mnest(v)(nodes(k))) = 0.0;
  }
  for (int32_t k = 1; k <= mesh.nodes.count; ++k) {
    const meshes_node& node = mesh.nodes(k);
    if (node.alive == 0) continue;
    int32_t around = 0;
    for (int32_t q = 1; q <= node.nodecells.length; ++q)
      around += mesh.cells(node.nodecells(q)).alive != 0;
    if (around == 0) continue;
    for (int32_t v = 1; v <= nf; ++v) {
      const double share = w(p.sys->mnest(v)(k)) / around;
      for (int32_t q = 1; q <= node.nodecells.length; ++q) {
        meshes_cell& cell = mesh.cells(node.nodecells(q));
        if (cell.alive != 0) cell.error += share;
      }
    }
  }
  vector2d_free_work(w);
  const int32_t count = mesh.cells.count;
  const double K =
      measure != 0.0 ? std::sqrt(count / std::fabs(measure)) / std::max<int32_t>(nf, 1) : 0.0;
  double sum = 0.0;
  const double sensitivity = p.sys->opt.sensitivity;
  for (int32_t c = 1; c <= count; ++c) {
    meshes_cell& cell = mesh.cells(c);
    if (cell.alive == 0) continue;
    sum += cell.error;
    cell.error = 0.4 * sensitivity * std::sqrt(K * cell.error);
  }
  return 0.4 * std::sqrt(K * sum / std::max<int32_t>(count, 1));
}

const trees* region_tree(const trees_vector& v, int32_t r) {
  return v.data != nullptr && r >= 1 && r <= v.length ? v[r] : nullptr;
}

// The one value of a tree's Galerkin integral against the cell's bubble (0 for no tree).
double bubble_integral(pde* problem, const trees* tree, treeval_point& point,
                       basisfun_code bubble) {
  if (tree == nullptr) return 0.0;
  double value[basisfun_max_functions];
  point.side = 0;
  if (treeval_vol_galerkin(problem, value, tree, point, bubble) != 1)
    vem_fatal_in("ZGalerkin Failed!", "tzmeasure");
  return value[0];
}

// The centre measure of a time step: each cell's theta-weighted residual of the old and new
// states against the step's source (by the time rule of its equation), tested against the
// cell's bubble and scaled by the largest row weight of the variable at the cell's vertices
// (measures_row_weights); in space the moments take the bubble rule and factor of the
// steady centre estimate (measures_bubble_rule, measures_cell_moment_scale). The equation
// of a field without a time term holds at the new time, as the step solves it: its
// residual is that of the new state alone, as in a steady solve.
double tzmeasure(pde* problem, double t0, double t1) {
  pde& p = *problem;
  meshes& mesh = *p.mesh;
  const formulas& defs = *p.sym->defs;
  const int32_t nf = buildeq_nodal_fields(problem);
  const double theta = p.sys->opt.tcenter, h = t1 - t0;
  const basisfun_code bubble = p.dim == 3 ? basisfun_code::teterr : basisfun_code::trierr;
  const measures_row_weights rows(problem);
  const double moment_scale = measures_cell_moment_scale(p.dim);
  fitting_validate_fits(problem, p.sys->plist[buildeq_equation_fits], p.solution, t1);
  const measures_bubble_rule moments(p);
  const uint16_t line = display_report_num(p.win->pad, 0, "Measuring Error", mesh.cells.count);
  elements_context ctx{};
  treeval_point old{}, now{};
  double measure = 0.0;
  int32_t live = 0;
  for (int32_t c = 1; c <= mesh.cells.count; ++c) {
    meshes_cell& cell = mesh.cells(c);
    if (cell.alive == 0) continue;
    display_update_num(p.win->pad, line, mesh.cells.count - c);
    ++live;
    meshes_localize(mesh, c, ctx, 0);
    place_states(p, ctx, old, now, t0, t1);
    const double mu = ctx.work.measure;
    measure += mu;
    const int32_t r = cell.region;
    double sum = 0.0;
    for (int32_t v = 1; v <= nf; ++v) {
      const eqns_vectors& ev = defs.equations.at(v).vectors;
      double g0 = 0.0, g1 = 0.0, weight = theta;
      if (time_dependent(p, v)) {
        const trees* time = region_tree(ev.time_trees, r);
        const trees* space = region_tree(ev.galerkin_trees, r);
        g0 = bubble_integral(problem, time, old, bubble) +
             bubble_integral(problem, space, old, bubble);
        g1 = bubble_integral(problem, time, now, bubble) +
             bubble_integral(problem, space, now, bubble);
      } else if (!has_time_term(p, v)) {
        g1 = bubble_integral(problem, region_tree(ev.galerkin_trees, r), now, bubble);
        weight = 1.0;
      }
      double points[5], weights[5];
      const int k = coupling_time_rule(problem, v, points, weights);
      double sigma = 0.0;
      const trees* source = region_tree(ev.source_trees, r);
      for (int j = 0; j < k && source != nullptr; ++j) {
        now.t = t0 + points[j] * h;
        sigma += weights[j] * bubble_integral(problem, source, now, bubble);
      }
      now.t = t1;
      const double scale =
          rows.cell(v, &cell.nodes(1), std::min<int32_t>(p.dim + 1, cell.nodes.length));
      const double e = scale * moment_scale * ((1.0 - weight) * g0 + weight * g1 - sigma);
      sum += e * e * std::sqrt(std::fabs(mu));
    }
    cell.error = sum;  // the cell's entries until the scaling below
  }
  display_unreport(p.win->pad, line);
  const double K = std::sqrt(measure / std::max<int32_t>(mesh.cells.count, 1)) * nf;
  double total = 0.0;
  const double sensitivity = p.sys->opt.sensitivity;
  for (int32_t c = 1; c <= mesh.cells.count; ++c) {
    meshes_cell& cell = mesh.cells(c);
    if (cell.alive == 0) continue;
    const double q = K != 0.0 ? cell.error / K : 0.0;
    total += q;
    cell.error = 0.5 * sensitivity * std::sqrt(q);
  }
  return std::sqrt(total / std::max<int32_t>(live, 1));
}

void log_step(pde* problem) {
  pde& p = *problem;
  int32_t nodes = 0, cells = 0;
  for (int32_t k = 1; k <= p.mesh->nodes.count; ++k) nodes += p.mesh->nodes(k).alive != 0;
  for (int32_t k = 1; k <= p.mesh->cells.count; ++k) cells += p.mesh->cells(k).alive != 0;
  strings a{}, b{}, c{};
  strings_scope ha(a), hb(b), hc(c);
  strings_fmt(a, p.time);
  strings_fmt(b, p.solv->dt);
  char text[200];
  std::snprintf(text, sizeof text,
                "Step %u Time=%s Dt=%s Nodes=%d Cells=%d RMS ERR=", p.solv->cycle, strings_text(a),
                strings_text(b), nodes, cells);
  cgsolve_log_number(problem, text, p.solv->rmserr);
}

bool has_fronts(const pde& p) {
  const vectorn& list = p.decl.resolvefits;
  for (int32_t k = 1; k <= list.length; ++k)
    if (p.sym->defs->fitlist.at(list(k)).kind == measures_front_kind) return true;
  return false;
}

void history_point(pde* problem, double at) {
  if (const auto report = solve_observer_of(problem).history_point)
    report(problem, problem->solution, at);
}

bool has_histories(pde* problem) {
  const auto histories = solve_observer_of(problem).history_list;
  if (histories == nullptr) return false;
  const vectorn* list = histories(problem);
  return list != nullptr && list->length > 0;
}

// The end of an accepted step: measure, log, plots and regrid. Returns the new refresh flag.
bool end_of_step(pde* problem, bool plot_step) {
  pde& p = *problem;
  solvdat_time& run = p.solv->time;
  copy_values(level(p, timsolve_accepted), p.solution);
  copy_values(run.accdot, level(p, timsolve_udot));
  if (p.sys->opt.moving != 0) move(problem, p.solv->dt, false);
  p.solv->rmserr = p.sys->opt.estimator == 0 ? measures_measure_curvature(problem, p.solution, 0, 1)
                   : p.sys->opt.estimator == 1 ? tmeasure(problem, run.tn, p.time)
                                               : tzmeasure(problem, run.tn, p.time);
  if (has_fronts(p)) p.solv->rmserr = measures_map_fronts(problem, p.solv->rmserr);
  if (measures_resolve_count(problem) > 0) measures_resolve(problem, p.time);
  p.solv->maxerr = measures_max_measure(p.mesh->cells) / p.sys->opt.sensitivity;
  tr_status(problem);
  log_step(problem);
  // The accepted values and the time are new: every fit of the time or of the unknowns is
  // stale, for the histories, the plots and the next step alike (level 2 keeps only the
  // constant ones).
  fitting_invalidate_fits(problem, 2);
  if (has_histories(problem)) history_point(problem, p.time);
  showplots(problem, p.time, run.proposed, static_cast<int32_t>(p.solv->cycle));
  bool refresh = p.sys->opt.nonlinear != 0;
  if (regrid(problem, plot_step)) refresh = true;
  return refresh;
}

}  // namespace

// ---- Step control -----------------------------------------------------------------------------

double timsolve_min_step(const pde* problem, double t) {
  const double span = problem->endtime - problem->starttime;
  const double rounding = 64.0 * std::numeric_limits<double>::epsilon() *
                          std::max(std::fabs(t), std::fabs(problem->endtime));
  return std::max({problem->haltstep, 1e-12 * std::fabs(span), rounding});
}

bool timsolve_decide(timsolve_control& c, double rho, double dt, double& DT, bool plot_step,
                     double growth) {
  c.count = static_cast<uint16_t>(std::min<int>(c.count + 1, 4));
  for (int k = 3; k > 0; --k) c.ratio[k] = c.ratio[k - 1];
  // A ratio that is not a number would pass neither test below: it counts as the largest.
  c.ratio[0] = std::isnan(rho) ? std::numeric_limits<double>::infinity() : rho;
  if (!(rho <= 4.0)) {
    DT = !(rho <= 10000.0) ? 0.1 * dt : 0.5 * dt;
    return false;
  }
  double proposal;
  if (rho > 1.0) {
    proposal = dt / std::sqrt(rho);
  } else if (plot_step) {
    proposal = DT;
  } else {
    double a = 0.0;
    for (int k = 0; k < c.count; ++k) a += c.ratio[k];
    a /= c.count;
    proposal = a > 0.0 && a < 1.0 ? DT / std::sqrt(a) : a <= 0.0 ? 1.8000001 * DT : DT;
  }
  DT = std::min(growth * DT, proposal);
  return true;
}

double timsolve_second_derivative(double theta, const double t[4], const double u[4], double slope,
                                  bool first_step) {
  const double h = t[3] - t[2];
  const double s1 = (u[3] - u[2]) / h;
  // The secant of a theta step is the derivative near t + theta h: this step's against that
  // of the step before, or before the first step against the initial derivative at t_n.
  double s0 = slope, span = theta * h;
  if (!first_step) {
    const double hp = t[2] - t[1];
    s0 = (u[2] - u[1]) / hp;
    span += (1.0 - theta) * hp;
  }
  return (s1 - s0) / span;
}

double timsolve_third_term(const double t[4], const double u[4]) {
  // The third divided difference over the four levels, u'''/6, from the differences
  // against u_n so that a large common value cancels first.
  double d[4];
  for (int i = 0; i < 4; ++i) d[i] = u[i] - u[2];
  for (int order = 1; order <= 3; ++order)
    for (int i = 3; i >= order; --i) d[i] = (d[i] - d[i - 1]) / (t[i] - t[i - order]);
  const double h = t[3] - t[2];
  return 0.5 * h * h * h * std::fabs(d[3]);
}

double timsolve_step_allowance(double errlim, int order) {
  return errlim * std::pow(10.0 * errlim, 1.0 / order);
}

double check_timestep(pde* problem) {
  pde& p = *problem;
  solvdat_time& run = p.solv->time;
  const double E = p.sys->opt.errlim;
  const meshes& mesh = *p.mesh;
  const int32_t nnodes = mesh.nodes.count;
  const int32_t nf = buildeq_nodal_fields(problem);
  // The errors are relative to the size of the values the step reached, as every other
  // measure is to the ranges: a solution that grows or decays is judged against itself. The
  // size is the range, or the largest magnitude where that is more: a field that hardly
  // varies over the domain is judged against its value, not its spread.
  measures_get_range(problem, p.solution);
  const double theta = p.sys->opt.tcenter;
  const bool centred = theta == 0.5;
  const bool first_step = p.solv->cycle < 2;
  // A centred step is of second order: its error is the third-order term, which needs four
  // levels. Until they exist the error is bounded by that of a backward Euler step.
  const bool third = centred && p.solv->cycle >= 3;
  const double first = centred ? 0.5 : std::fabs(theta - 0.5);
  const double times[4] = {run.tn2, run.tn1, run.tn, p.time};
  const double h = p.time - run.tn;
  const int m = p.dim + 1;
  int32_t live = 0;
  for (int32_t c = 1; c <= mesh.cells.count; ++c) live += mesh.cells(c).alive != 0;
  const vector2d* levels[4] = {&level(p, timsolve_un2), &level(p, timsolve_un1),
                               &level(p, timsolve_un), &p.solution};
  const vector2d& udotn = level(p, timsolve_udotn);
  double timed = 0.0, change = 0.0;
  for (int32_t v = 1; v <= nf; ++v) {
    const double range = p.varvec.range(v);
    if (time_dependent(p, v)) {
      const double size =
          std::max({range, std::fabs(p.varvec.minimum(v)), std::fabs(p.varvec.maximum(v))});
      // Each cell by the means at its vertices.
      double e = 0.0;
      for (int32_t c = 1; c <= mesh.cells.count; ++c) {
        const meshes_cell& cell = mesh.cells(c);
        if (cell.alive == 0) continue;
        double u[4];
        for (int l = 0; l < 4; ++l) u[l] = vertex_sum((*levels[l])(v), cell, m) / m;
        const double local =
            third ? timsolve_third_term(times, u)
                  : first * h * h *
                        std::fabs(timsolve_second_derivative(
                            theta, times, u, vertex_sum(udotn(v), cell, m) / m, first_step));
        const double w = local / size;
        e += w * w * w * w;
      }
      timed += e / std::max<int32_t>(live, 1);
    } else {
      const double scale = p.solv->opt.changelim * range;
      const double denom = nnodes * scale * scale * scale * scale;
      for (int32_t k = 1; k <= nnodes; ++k) {
        const double d = p.solution(v)(k) - level(p, timsolve_un)(v)(k);
        change += d * d * d * d / denom;
      }
    }
  }
  const double ratio = std::pow(timed, 0.25) / timsolve_step_allowance(E, centred ? 2 : 1);
  // The ratio's square root is the factor the step should shrink by: the error goes as h^2
  // (first-order term) or h^3 (third-order term), the change of a variable without a time
  // term as h.
  double rho = std::max(third ? std::pow(ratio, 2.0 / 3.0) : ratio, std::sqrt(change));
  if (p.solv->opt.control2 > 0.0) rho *= p.solv->opt.control2;
  return rho == 0.0 ? 1.0 : rho;
}

// ---- Plot timing ------------------------------------------------------------------------------

namespace {

uint16_t time_count(pde* problem) {
  const solve_observer& o = solve_observer_of(problem);
  return o.time_count != nullptr && o.time_record != nullptr ? o.time_count(problem) : 0;
}

void start_records(pde* problem) {
  solvdat_time& run = problem->solv->time;
  const uint16_t n = time_count(problem);
  run.next_cycle.assign(n + 1u, 0);
  run.next_index.assign(n + 1u, 1);
}

void draw(pde* problem, const solve_time_record& r) {
  if (r.monitor != 0) {
    if (const auto report = solve_observer_of(problem).show_monitors) report(problem, *r.plots, 0);
  } else if (const auto plots = solve_observer_of(problem).time_plots) {
    plots(problem, *r.plots);
  }
}

}  // namespace

double next_plot_time(pde* problem, double t) {
  solvdat_time& run = problem->solv->time;
  double result = problem->endtime;
  const uint16_t n = time_count(problem);
  if (run.next_index.size() < n + 1u) start_records(problem);
  for (uint16_t k = 1; k <= n; ++k) {
    const solve_time_record r = solve_observer_of(problem).time_record(problem, k);
    if (r.cycle != 0) continue;
    uint16_t& i = run.next_index[k];
    i = std::max<uint16_t>(i, 1);
    const vectord& times = *r.times;
    while (i <= times.length && times(i) <= t) ++i;
    if (i <= times.length) result = std::min(result, times(i));
  }
  return result;
}

void showplots(pde* problem, double t, double dt, int32_t cycle) {
  pde& p = *problem;
  solvdat_time& run = p.solv->time;
  const double held = p.time;
  p.time = t;
  const uint16_t n = time_count(problem);
  if (run.next_index.size() < n + 1u) start_records(problem);
  bool drawn = false;
  for (uint16_t k = 1; k <= n; ++k) {
    const solve_time_record r = solve_observer_of(problem).time_record(problem, k);
    if (r.cycle != 0) {
      if (run.next_cycle[k] <= cycle) {
        draw(problem, r);
        run.next_cycle[k] = static_cast<uint16_t>(run.next_cycle[k] + r.cycle);
        drawn = true;
      }
      continue;
    }
    uint16_t& i = run.next_index[k];
    const vectord& times = *r.times;
    if ((i >= 1 && i <= times.length && times(i) < t + 0.01 * dt) || p.terminated != 0) {
      draw(problem, r);
      ++i;
      drawn = true;
    }
  }
  const solve_observer& o = solve_observer_of(problem);
  if (drawn && p.solv->opt.autohist != 0 && has_histories(problem) && o.show_monitors != nullptr)
    o.show_monitors(problem, *o.history_list(problem), 0);
  p.time = held;
}

// ---- The run ----------------------------------------------------------------------------------

namespace {

// The module's scratch goes when the run ends, on an error too.
struct run_scope {
  explicit run_scope(pde* problem) : problem_(problem), run(problem->solv->time) {}
  run_scope(const run_scope&) = delete;
  run_scope& operator=(const run_scope&) = delete;
  ~run_scope() {
    sparsemx_free(run.tmat, true);
    run.tmat = sparsemx{};
    bordered_free(problem_);
    vector2d_free(run.accdot, 1);
    run.accdot = vector2d{};
    vectord_free(run.corrector);
    run.corrector = vectord{};
    for (vectorb* mark : {&run.moves, &run.image}) {
      vectorb_free(*mark);
      *mark = vectorb{};
    }
    run.formed = false;
    coupling_kept_free(run.kept);
    run.kept_valid = false;
  }

 private:
  pde* problem_;
  solvdat_time& run;
};

void shift_levels(pde& p) {
  solvdat_time& run = p.solv->time;
  copy_values(level(p, timsolve_un2), level(p, timsolve_un1));
  copy_values(level(p, timsolve_un1), level(p, timsolve_un));
  copy_values(level(p, timsolve_un), level(p, timsolve_accepted));
  copy_values(level(p, timsolve_udotn), run.accdot);
  vectord_copyto(p.sys->mvec.operator_old, p.sys->mvec.operator_);
  vectord_copyto(p.sys->mvec.timeterm_old, p.sys->mvec.timeterm);
  run.tn2 = run.tn1;
  run.tn1 = run.tn;
  run.tn = p.time;
}

[[noreturn]] void unsettled_fixed_step(pde* problem) {
  solvdat_time& run = problem->solv->time;
  char text[200];
  if (run.solve_failed)
    std::snprintf(text, sizeof text,
                  "The time-step solve broke down at time %g, and FIXDT keeps the step %g from "
                  "being cut",
                  run.tn, problem->solv->dt);
  else
    std::snprintf(text, sizeof text,
                  "The corrector did not settle in %u iterations at time %g, and FIXDT keeps the "
                  "step %g from being cut",
                  problem->solv->opt.nrupdate, run.tn, problem->solv->dt);
  pdedat_exec_err(problem, text);
}

void refuse_span(pde* problem) {
  char text[160];
  std::snprintf(text, sizeof text, "The time range is empty: ENDTIME %g must be above STARTTIME %g",
                problem->endtime, problem->starttime);
  pdedat_exec_err(problem, text);
}

}  // namespace

uint8_t timsolve_evolve(pde* problem, uint8_t single, const solve_observer& observer) {
  VEM_TRACE("timsolve_evolve");
  pde& p = *problem;
  solvdat_time& run = p.solv->time;
  solve_observer_scope observed(problem, observer);
  if (!(p.endtime > p.starttime)) refuse_span(problem);
  run_scope scope(problem);
  run.counts = timsolve_counts{};
  run.control = timsolve_control{};
  p.solv->cycle = 0;
  if (p.solv->opt.iterate == 0) p.solv->opt.iterate = 500;
  const double span = p.endtime - p.starttime;
  p.solv->dt = p.deltat > 0.0 ? p.deltat : 0.0001 * span;
  run.proposed = p.solv->dt;
  p.time = run.tn = run.tn1 = run.tn2 = p.starttime;
  loading_map_matrix(problem, 2);
  coupling_tabulate_bcs(problem);
  size_time(problem);
  start_records(problem);
  // The start's values are accepted as first_udot leaves them, made to meet the global rows.
  const double slope = first_udot(problem, run.tn);
  copy_values(level(p, timsolve_accepted), p.solution);
  if (p.solv->opt.fixdt == 0 && slope > 0.0 && p.sys->opt.errlim / slope < p.solv->dt) {
    p.solv->dt = run.proposed = p.sys->opt.errlim / slope;
    if (FILE* d = debug_stream())
      std::fprintf(d, "INITIAL TIMESTEP CUT TO %g BECAUSE OF INITIAL SLOPE=%g\n", p.solv->dt,
                   slope);
  }
  copy_values(run.accdot, level(p, timsolve_udot));
  bool refresh = true;
  coupling_operate(problem, p.sys->mvec.operator_, p.sys->mvec.timeterm, p.solution,
                   &level(p, timsolve_udot), run.tn, p.solv->dt, 2);
  history_point(problem, p.starttime);
  showplots(problem, run.tn, p.solv->dt, 0);
  do {
    ++p.solv->cycle;
    shift_levels(p);
    bool plot_step = false;
    while (true) {
      tr_status(problem);
      if (run.proposed < timsolve_min_step(problem, run.tn)) {
        if (const auto message = solve_observer_of(problem).message)
          message(problem, "Timestep is below threshold", "HALT");
        char text[120];
        std::snprintf(text, sizeof text, "HALT: the step %g is below the minimum %g at time %g\n",
                      run.proposed, timsolve_min_step(problem, run.tn), run.tn);
        cgsolve_log_text(problem, text);
        p.stop = 1;
        return pdedat_state_halted;
      }
      p.solv->dt = run.proposed;
      const double tp = next_plot_time(problem, run.tn);
      plot_step = 1.1 * run.proposed > tp - run.tn;
      if (plot_step) p.solv->dt = tp - run.tn;
      p.time = run.tn + p.solv->dt;
      if (p.win->line_time != 0) display_report_real(p.win->pad, p.win->line_time, "TIME", p.time);
      if (p.win->line_dt != 0) display_report_real(p.win->pad, p.win->line_dt, "DT", p.solv->dt);
      ++run.counts.steps;
      const bool converged = onestep(problem, run.tn, p.time, refresh);
      // The pad's poll also takes up an interrupt that came during the step.
      if (display_checkkey(p.win->pad) || p.stop != 0 || p.terminated != 0) {
        p.solv->dt = run.proposed;
        tr_status(problem);
        return pdedat_state_plots;
      }
      if (!converged) {
        // The step is cut as a rejected one is; a fixed step cannot be.
        if (p.solv->opt.fixdt != 0) unsettled_fixed_step(problem);
        run.proposed = 0.5 * p.solv->dt;
        if (FILE* d = debug_stream())
          std::fprintf(d, "STEP %u AT %g: %s, STEP CUT TO %g\n", p.solv->cycle, run.tn,
                       run.solve_failed ? "THE SOLVE BROKE DOWN" : "THE CORRECTOR DID NOT SETTLE",
                       run.proposed);
      } else if (p.solv->opt.fixdt != 0) {
        break;
      } else if (timsolve_decide(run.control, check_timestep(problem), p.solv->dt, run.proposed,
                                 plot_step, p.solv->opt.tgrowth)) {
        break;
      }
      ++run.counts.rejected;
      copy_values(p.solution, level(p, timsolve_un));
      copy_values(level(p, timsolve_udot), level(p, timsolve_udotn));
      if (requested(p)) break;
      p.time = run.tn;
    }
    refresh = end_of_step(problem, plot_step);
  } while (p.time + 0.0001 * p.solv->dt <= p.endtime && !requested(p) && single == 0);
  p.solv->dt = run.proposed;
  tr_status(problem);
  return pdedat_state_plots;
}

const timsolve_counts& timsolve_last_counts(const pde* problem) {
  return problem->solv->time.counts;
}

void timsolve_set_reuse(bool on) { reuse = on; }

void timsolve_set_kept_residual(bool on) { kept_allowed = on; }

void timsolve_set_refiner(init_refiner refine) {
  refine_step = refine != nullptr ? refine : refiner_refine;
}

int timsolve_register() {
  VEM_TRACE("timsolve");
  return 0;
}
