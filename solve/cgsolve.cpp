// cgsolve: the linear and Newton drivers of steady problems, the residual, the solve and
// the split check they share. Module state: the change measure of the line search.
#include "solve/cgsolve.h"
#include "assembly/sysdat.h"
#include "graphics/windat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "assembly/buildeq.h"
#include "assembly/coupling.h"
#include "assembly/fitting.h"
#include "assembly/loading.h"
#include "assembly/measures.h"
#include "assembly/padmonitor.h"
#include "base/strings.h"
#include "mesh/meshes.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "solve/bordered.h"
#include "solve/observer.h"
#include "solve/refiner.h"
#include "solve/solvdat.h"

namespace {

bool requested(const pde& p) { return p.stop != 0 || p.finish != 0 || p.terminated != 0; }
bool halt(pde& p) {
  return display_checkkey(p.win->pad) || p.solv->steady.last_solve.status == sparsecg_halted;
}

FILE* log_of(const pde& p) { return p.logopen != 0 ? p.log : nullptr; }

// The run-time stamp that begins every log line of the drivers.
void stamp(pde* problem) {
  FILE* f = log_of(*problem);
  if (f == nullptr) return;
  if (const auto log_time = solve_observer_of(problem).log_time) {
    log_time(problem);
    return;
  }
  char now[16];
  vem_time_text(now);
  std::fprintf(f, " %s| ", now);
}

void status(pde* problem) {
  if (const auto show = solve_observer_of(problem).ss_status) show(problem);
}
void report_time(pde* problem) {
  if (const auto show = solve_observer_of(problem).report_time)
    show(problem, problem->win->line_elapsed);
}

// A residual norm that is not a number would pass every test below as "not above the
// target" and send an unsolved grid on to its plots.
void check_finite(pde* problem, double res, const char* where, int step) {
  if (std::isfinite(res)) return;
  char text[160];
  std::snprintf(text, sizeof text, "The residual is not finite on grid %d at %s %d",
                problem->solv->gridnum, where, step);
  pdedat_exec_err(problem, text);
}

// Every unknown of the nodal values: f(v, k, i) with i the global row of variable v at node
// k; a SCALAR variable has one unknown, at k = 1.
template <class F>
void each_unknown(pde& p, F&& f) {
  const int32_t nf = buildeq_nodal_fields(&p);
  for (int32_t v = 1; v <= p.nvars && v <= p.sys->mnest.length; ++v) {
    const vectorl& map = p.sys->mnest(v);
    const int32_t count = v <= nf ? map.length : std::min<int32_t>(map.length, 1);
    for (int32_t k = 1; k <= count; ++k) f(v, k, map(k));
  }
}

// The multipliers of the constraints, entry g of the block after the variables' values: the
// field residual holds lambda times each constraint's derivative, so lambda is an unknown
// carried from pass to pass and step to step like the nodal values. f(g, i) with i the
// multiplier's global row; the block is made (at 0) when the values lack it.
template <class F>
void each_multiplier(pde& p, vector2d& values, F&& f) {
  if (p.sys->mnest.length <= p.nvars) return;
  const vectorl& map = p.sys->mnest(p.nvars + 1);
  const int32_t ncon = map.length;
  if (ncon == 0) return;
  if (values.length <= p.nvars) vector2d_resize(values, p.nvars + 1, p.nvars + 1);
  vectord& lambda = values(p.nvars + 1);
  if (lambda.length < ncon) {
    const int32_t had = lambda.length;
    vectord_resize(lambda, ncon, ncon);
    for (int32_t g = had + 1; g <= ncon; ++g) lambda(g) = 0.0;
  }
  for (int32_t g = 1; g <= ncon; ++g) f(g, map(g));
}

// A SCALAR's one value stands at every entry of its vector.
void spread_scalars(pde& p, vector2d& values) {
  const int32_t nf = buildeq_nodal_fields(&p);
  for (int32_t v = nf + 1; v <= p.nvars && v <= values.length; ++v)
    for (int32_t k = 2; k <= values(v).length; ++k) values(v)(k) = values(v)(1);
}

// Monitor pacing: drawn at most once per interval, which grows to ten times the drawing time.
struct pacing {
  int32_t interval;
};

pacing pace_start(pde& p) {
  p.solv->lastmonitor = vem_elapsed_ms(0);
  return pacing{std::max(p.solv->opt.deadtime, p.solv->moninterval)};
}

void monitors(pde& p, pacing& pace, bool always) {
  const solve_observer& o = solve_observer_of(&p);
  if (o.show_monitors == nullptr || o.monitor_list == nullptr) return;
  const vectorn* list = o.monitor_list(&p);
  if (list == nullptr) return;
  const int32_t took = o.show_monitors(&p, *list, always ? 0 : pace.interval);
  pace.interval = std::max(pace.interval, 10 * took);
}

// The start of every grid: layout, fits, boundary values and J at the nodal values.
void grid_start(pde* problem) {
  pde& p = *problem;
  ++p.solv->gridnum;
  status(problem);
  loading_map_matrix(problem, 1);
  fitting_validate_fits(problem, p.sys->plist[buildeq_equation_fits], p.solution, p.time);
  coupling_tabulate_bcs(problem);
  coupling_set_bvals(problem, p.solution, p.time);
}

// J's preconditioner, the source, the ranges and b = (f - F) r at the nodal values.
void grid_system(pde* problem) {
  pde& p = *problem;
  cgsolve_prepare(problem);
  coupling_build_source(problem, p.sys->mvec.source, p.time, p.time, false);
  measures_get_range(problem, p.solution);
  coupling_operate(problem, p.sys->mvec.operator_, p.sys->mvec.timeterm, p.solution, nullptr,
                   p.time, 0.0, 0);
  cgsolve_residual(problem, p.sys->mvec.rhs, p.sys->mvec.operator_, p.sys->mvec.source);
}

// The end of every grid: the error measure, the status and the grid line.
void grid_end(pde* problem, pacing& pace) {
  pde& p = *problem;
  fitting_invalidate_fits(problem, 3);
  monitors(p, pace, true);
  p.solv->moninterval = pace.interval;
  p.solv->rmserr = measures_measure(problem, p.solution, p.time, 1.0, 0);
  p.solv->maxerr = measures_max_measure(p.mesh->cells) / p.sys->opt.sensitivity;
  if (measures_resolve_count(problem) > 0) measures_resolve(problem, p.time);
  status(problem);
  log_linstep(problem);
}

// An eigenvalue run names the mode whose solve it was.
void warn_solve(pde* problem, const sparsecg_result& r) {
  char what[64];
  if (problem->mode > 0)
    std::snprintf(what, sizeof what, "the linear solve of mode %d on grid %d", problem->mode,
                  problem->solv->gridnum);
  else
    std::snprintf(what, sizeof what, "the linear solve on grid %d", problem->solv->gridnum);
  cgsolve_warn_solve(problem, what, r);
}

// A solve that leaves a residual no smaller than its right side has not solved anything.
// When a field has no VALUE condition and the problem no constraint, its system is
// singular and, with such a residual, inconsistent (a natural problem whose sources do
// not balance): its "solution" is out of all proportion to the data, and the run ends.
void refuse_singular(pde* problem, const sparsecg_result& r) {
  pde& p = *problem;
  if (p.eigen != 0 || !(r.residual >= 1.0)) return;
  if (p.sys->mnest.length > p.nvars && p.sys->mnest(p.nvars + 1).length > 0) return;
  std::string loose;
  const int32_t nf = buildeq_nodal_fields(problem);
  const vector2l& held_nodes = p.sys->nested[coupling_value_nodes];
  for (int32_t v = 1; v <= nf; ++v) {
    const bool held = v <= held_nodes.length && held_nodes(v).length > 0;
    if (held || v > p.decl.varnames.count) continue;
    if (!loose.empty()) loose += ", ";
    loose += strings_text(strlist_entry(p.decl.varnames, v));
  }
  if (loose.empty()) return;
  char text[320];
  std::snprintf(text, sizeof text,
                "The %s is singular or inconsistent on grid %d: no VALUE condition and no "
                "constraint fixes %s, and its linear solve left a relative residual of %.3g",
                p.sys->opt.nonlinear != 0 ? "Newton system at the current values" : "system",
                p.solv->gridnum, loose.c_str(), r.residual);
  pdedat_exec_err(problem, text);
}

// The whole system by the problem's solver and preconditioner.
sparsecg_result whole_solve(pde* problem, double rel, double abs, uint16_t maxit) {
  pde& p = *problem;
  solvdat_steady& s = p.solv->steady;
  if (s.formed != solvdat_formed::whole) {
    coupling_build_precon(problem, *p.sys->sparse.jacobian);
    s.formed = solvdat_formed::whole;
  }
  const bordered_cg_parts cg =
      bordered_cg_parts_of(p, rel, abs, maxit, loading_node_unknowns(problem));
  padmonitor monitor(p.win->pad);
  return sparsecg_cg(p.sys->mvec.correction, *p.sys->sparse.jacobian, cg.precon, p.sys->mvec.rhs,
                     p.sys->mvec.diagprecon, cg.band, p.pool, cg.settings, &monitor);
}

// The node block by the problem's solver, the global rows through their Schur complement;
// the parts are formed again for a J they were not formed from, or for a tighter tolerance.
// The problem's column norms stay those of J.
sparsecg_result node_block_solve(pde* problem, double rel, double abs, uint16_t maxit) {
  pde& p = *problem;
  const sparsemx& J = *p.sys->sparse.jacobian;
  solvdat_steady& s = p.solv->steady;
  if (s.formed != solvdat_formed::bordered || rel < s.formed_rel) {
    bordered_form(problem, J, loading_node_unknowns(problem), rel, maxit);
    s.formed = solvdat_formed::bordered;
    s.formed_rel = rel;
  }
  return bordered_solve(problem, J, p.sys->mvec.correction, p.sys->mvec.rhs, rel, abs, maxit);
}

// A system with global rows (SCALAR unknowns, constraint multipliers) is solved whole or by
// its node block and the Schur complement of the global rows. The whole solve takes a
// system whose node block is singular (flux conditions all round, the constant fixed by a
// constraint); the bordered one a system whose global rows, which have no diagonal of
// their own, the preconditioners of the whole one cannot take (the Jacobi and block
// preconditioners, an unsymmetric border). The way that served last goes first; when it
// fails the other is tried, and the result is the other's.
sparsecg_result global_solve(pde* problem, double rel, double abs, uint16_t maxit) {
  const auto solve = [&](bool bordered) {
    return bordered ? node_block_solve(problem, rel, abs, maxit)
                    : whole_solve(problem, rel, abs, maxit);
  };
  bool& bordered_first = problem->solv->steady.bordered_first;
  const sparsecg_result r = solve(bordered_first);
  if (!cgsolve_solve_failed(r, rel)) return r;
  if (FILE* d = debug_stream())
    std::fprintf(d, "THE %s SOLVE ENDED %s: THE %s SOLVE TRIED\n",
                 bordered_first ? "BORDERED" : "WHOLE", sparsecg_status_name(r.status),
                 bordered_first ? "WHOLE" : "BORDERED");
  const sparsecg_result other = solve(!bordered_first);
  if (!cgsolve_solve_failed(other, rel)) bordered_first = !bordered_first;
  return other;
}

void give_up(pde* problem, const char* what, double res) {
  char text[200];
  std::snprintf(text, sizeof text, "Warning: %s on grid %d, residual ", what,
                problem->solv->gridnum);
  cgsolve_log_number(problem, text, res);
}

// A linear solve that broke down leaves no solution: the grid's values are not the answer.
[[noreturn]] void broke_down(pde* problem, double res) {
  char text[240];
  std::snprintf(text, sizeof text,
                "The linear solve broke down on grid %d after %d iterations (relative residual "
                "%g): the residual left is %.5g, no solution",
                problem->solv->gridnum, problem->solv->steady.last_solve.iterations,
                problem->solv->steady.last_solve.residual, res);
  pdedat_exec_err(problem, text);
}

// The solves of a run start afresh and leave nothing formed behind, on an error too.
struct solves_scope {
  explicit solves_scope(pde* problem) : problem_(problem) { cgsolve_release(problem); }
  ~solves_scope() { cgsolve_release(problem_); }
  solves_scope(const solves_scope&) = delete;
  solves_scope& operator=(const solves_scope&) = delete;

 private:
  pde* problem_;
};

[[noreturn]] void unconverged(pde* problem, double res, double target, int steps, const char* why) {
  char text[240];
  std::snprintf(text, sizeof text,
                "Newton iteration did not converge on grid %d: residual %.5g after %d steps "
                "(%s; the target is %g)",
                problem->solv->gridnum, res, steps, why, target);
  pdedat_exec_err(problem, text);
}

// ---- The line search ----------------------------------------------------------------------

// The trial point old + lambda d (d = x c), with the smooth clamp when 0 < clamp < 1000;
// returns phi = b.b / 2 at it, b left as its residual.
double res_test(pde* problem, double lambda, const vectord& old, double clamp) {
  pde& p = *problem;
  vector2d& values = p.solution;
  const vectord& x = p.sys->mvec.correction;
  const vectord& c = p.sys->mvec.colscale;
  const int32_t nnodes = p.mesh->nodes.count;
  const bool clamped = clamp > 0.0 && clamp < 1000.0;
  double sum = 0.0;
  const int32_t nf = buildeq_nodal_fields(problem);
  for (int32_t v = 1; v <= p.nvars && v <= p.sys->mnest.length; ++v) {
    const double range = p.varvec.range(v);
    const double floor = range != 0.0 ? 0.01 * range : 0.01;
    const vectorl& map = p.sys->mnest(v);
    const int32_t count = v <= nf ? map.length : std::min<int32_t>(map.length, 1);
    if (!clamped) {
      for (int32_t k = 1; k <= count; ++k) {
        const int32_t i = map(k);
        const double d = lambda * x(i) * c(i);
        values(v)(k) = old(i) + d;
        const double rel = d / (std::fabs(values(v)(k)) + floor);
        sum += rel * rel;
      }
      continue;
    }
    double s = 0.0;
    for (int32_t k = 1; k <= count; ++k) {
      const int32_t i = map(k);
      const double d = lambda * x(i) * c(i);
      const double rel = d / (std::fabs(values(v)(k)) + floor);
      sum += rel * rel;
      s += (old(i) + d) * (old(i) + d);
    }
    const double C = clamp * std::sqrt(s / std::max<int32_t>(count, 1)) + floor;
    for (int32_t k = 1; k <= count; ++k) {
      const int32_t i = map(k);
      values(v)(k) = old(i) + cgsolve_clamped(lambda * x(i) * c(i), C);
    }
  }
  spread_scalars(p, values);
  // The multipliers follow the step unclamped and outside the change measure: they are no
  // field's values.
  each_multiplier(p, values, [&](int32_t g, int32_t i) {
    values(p.nvars + 1)(g) = old(i) + lambda * x(i) * c(i);
  });
  p.solv->steady.change_measure = std::sqrt(
      sum / (static_cast<double>(std::max<int32_t>(nnodes, 1)) * std::max<int32_t>(p.nvars, 1)));
  fitting_invalidate_fits(problem, 3);
  fitting_validate_fits(problem, p.sys->plist[buildeq_equation_fits], values, p.time);
  coupling_operate(problem, p.sys->mvec.operator_, p.sys->mvec.timeterm, values, nullptr, p.time,
                   0.0, 0);
  cgsolve_residual(problem, p.sys->mvec.rhs, p.sys->mvec.operator_, p.sys->mvec.source);
  const vectord& b = p.sys->mvec.rhs;
  double phi = 0.0;
  for (int32_t i = 1; i <= b.length; ++i) phi += b(i) * b(i);
  return 0.5 * phi;
}

// Backtracking along the Newton direction on phi(u) = |b(u)|^2 / 2; returns the step taken.
// found is false when no step down to 0.009 gave sufficient decrease.
double update(pde* problem, bool& found) {
  pde& p = *problem;
  const uint16_t line = display_report_real(p.win->pad, 0, "Optimizing Step", 1.0);
  const int32_t n = p.sys->mvec.rhs.length;
  vectord& old = vector2d_get_work(p.pool, n);
  vectord& g = vector2d_get_work(p.pool, n);
  each_unknown(p, [&](int32_t v, int32_t k, int32_t i) { old(i) = p.solution(v)(k); });
  each_multiplier(p, p.solution,
                  [&](int32_t m, int32_t i) { old(i) = p.solution(p.nvars + 1)(m); });
  const vectord& b = p.sys->mvec.rhs;
  const vectord& x = p.sys->mvec.correction;
  double phi0 = 0.0;
  for (int32_t i = 1; i <= n; ++i) phi0 += b(i) * b(i);
  phi0 *= 0.5;
  sparsemx_mtv(g, *p.sys->sparse.jacobian, b);
  double gx = 0.0;
  for (int32_t i = 1; i <= n && i <= x.length; ++i) gx += g(i) * x(i);
  vector2d_free_work(g);
  const double slope = -gx;
  double lambda = 1.0, lambda2 = 1.0, phi2 = 0.0, phi = phi0;
  found = true;
  for (int tries = 1;; ++tries) {
    phi = res_test(problem, lambda, old, p.solv->opt.changeclamp * p.solv->opt.changelim);
    if (phi <= phi0 + 0.01 * lambda * slope) break;
    double lt;
    if (tries == 1) {
      lt = (-slope / 2.0) / (phi - phi0 - slope);
    } else {
      const double r1 = phi - phi0 - lambda * slope;
      const double r2 = phi2 - phi0 - lambda2 * slope;
      const double a = (r1 / (lambda * lambda) - r2 / (lambda2 * lambda2)) / (lambda - lambda2);
      const double bq = (-lambda2 * r1 / (lambda * lambda) + lambda * r2 / (lambda2 * lambda2)) /
                        (lambda - lambda2);
      if (a == 0.0) {
        lt = -slope / (2.0 * bq);
      } else {
        const double d = bq * bq - 3.0 * a * slope;
        lt = d < 0.0 ? (-slope / 2.0) / (phi - phi0 - slope) : (std::sqrt(d) - bq) / (3.0 * a);
      }
      lt = std::min(lt, 0.5 * lambda);
    }
    const double next = std::max(lt, 0.1 * lambda);
    // Not "next <= 0.009" alone: a NaN step must end the search too.
    if (!(next > 0.009)) {
      found = false;
      break;
    }
    lambda2 = lambda;
    phi2 = phi;
    lambda = next;
    display_report_real(p.win->pad, line, "Optimizing Step", lambda);
  }
  if (p.solv->opt.changelim > 0.0 && p.solv->opt.changelim < 1000.0)
    res_test(problem, lambda, old, p.solv->opt.changelim);
  if (FILE* f = debug_stream())
    std::fprintf(f, "LINE SEARCH GRID %d LAMBDA=%.6g PHI0=%.9g PHI=%.9g%s\n", p.solv->gridnum,
                 lambda, phi0, phi, found ? "" : " NO DECREASE");
  vector2d_free_work(old);
  display_unreport(p.win->pad, line);
  return lambda;
}

}  // namespace

// ---- Shared steps ---------------------------------------------------------------------------

void cgsolve_log_number(pde* problem, const char* text, double value) {
  FILE* f = log_of(*problem);
  if (f == nullptr) return;
  strings number{};
  strings_scope hold(number);
  strings_fmt(number, value);
  stamp(problem);
  std::fprintf(f, "%s%s\n", text, strings_text(number));
  std::fflush(f);
}

void cgsolve_store(pde* problem, vector2d& values) {
  pde& p = *problem;
  const vectord& x = p.sys->mvec.correction;
  const vectord& c = p.sys->mvec.colscale;
  each_unknown(p, [&](int32_t v, int32_t k, int32_t i) { values(v)(k) = x(i) * c(i); });
  spread_scalars(p, values);
}

void cgsolve_log_text(pde* problem, const char* text) {
  FILE* f = log_of(*problem);
  if (f == nullptr) return;
  stamp(problem);
  std::fputs(text, f);
  std::fflush(f);
}

void cgsolve_warn_solve(pde* problem, const char* what, const sparsecg_result& r) {
  const char* format = "Warning: %s ended %s after %d iterations, relative residual %g\n";
  const char* name = sparsecg_status_name(r.status);
  if (FILE* d = debug_stream()) std::fprintf(d, format, what, name, r.iterations, r.residual);
  char text[200];
  std::snprintf(text, sizeof text, format, what, name, r.iterations, r.residual);
  cgsolve_log_text(problem, text);
}

void cgsolve_residual(pde* problem, vectord& b, const vectord& F, const vectord& f) {
  vectord_resize(b, f.length, f.capacity);
  const vectord& r = problem->sys->mvec.rowscale;
  for (int32_t i = 1; i <= f.length; ++i) b(i) = (f(i) - F(i)) * (i <= r.length ? r(i) : 1.0);
}

uint16_t cgsolve_iteration_limit(pde* problem, uint16_t divisor) {
  if (problem->solv->opt.iterate == 0)
    problem->solv->opt.iterate = problem->sys->opt.method[0] == sparsecg_vandenberg ? 1000 : 500;
  const int limit = divisor > 0 ? problem->solv->opt.iterate / divisor : problem->solv->opt.iterate;
  return static_cast<uint16_t>(std::max(1, limit));
}

double cgsolve_solve(pde* problem, double rel, double abs, uint16_t divisor) {
  VEM_TRACE("cgsolve_solve");
  pde& p = *problem;
  const uint16_t maxit = cgsolve_iteration_limit(problem, divisor);
  const uint16_t line = display_report(p.win->pad, 0, "Solving:");
  sparsecg_result& last_solve = p.solv->steady.last_solve;
  if (p.sys->sparse.jacobian->length > loading_node_unknowns(problem)) {
    last_solve = global_solve(problem, rel, abs, maxit);
  } else {
    const bordered_cg_parts cg =
        bordered_cg_parts_of(p, rel, abs, maxit, loading_node_unknowns(problem));
    padmonitor monitor(p.win->pad);
    last_solve =
        sparsecg_cg(p.sys->mvec.correction, *p.sys->sparse.jacobian, cg.precon, p.sys->mvec.rhs,
                    p.sys->mvec.diagprecon, cg.band, p.pool, cg.settings, &monitor);
  }
  coupling_meet_periodic_links(problem, *p.sys->sparse.jacobian, p.sys->mvec.rhs,
                               p.sys->mvec.correction);
  display_unreport(p.win->pad, line);
  if (last_solve.status == sparsecg_no_convergence || last_solve.status == sparsecg_breakdown)
    warn_solve(problem, last_solve);
  refuse_singular(problem, last_solve);
  return last_solve.norm;
}

const sparsecg_result& cgsolve_last_solve(const pde* problem) {
  return problem->solv->steady.last_solve;
}

bool cgsolve_solve_failed(const sparsecg_result& r, double rel) {
  return (r.status == sparsecg_no_convergence || r.status == sparsecg_breakdown) &&
         !(r.residual <= rel);
}

void cgsolve_prepare(pde* problem) {
  coupling_build_precon(problem, *problem->sys->sparse.jacobian);
  problem->solv->steady.formed = solvdat_formed::whole;
}

void cgsolve_release(pde* problem) {
  bordered_free(problem);
  solvdat_steady& s = problem->solv->steady;
  s.formed = solvdat_formed::none;
  s.bordered_first = false;
}

double cgsolve_lupdate(pde* problem, vector2d& values) {
  VEM_TRACE("cgsolve_lupdate");
  pde& p = *problem;
  vectord& x = p.sys->mvec.correction;
  const vectord& c = p.sys->mvec.colscale;
  each_unknown(p, [&](int32_t v, int32_t k, int32_t i) { values(v)(k) += x(i) * c(i); });
  spread_scalars(p, values);
  // The multipliers take their corrections too: the field residual holds their term, so the
  // residual left below is that of the corrected values and multipliers alike.
  each_multiplier(p, values, [&](int32_t g, int32_t i) { values(p.nvars + 1)(g) += x(i) * c(i); });
  if (p.debug[pdedat_debug_coupling] != 0 || p.debug[pdedat_debug_solve] != 0)
    if (FILE* d = debug_stream()) vector2d_print(d, values, "LUPDATE UVAR");
  measures_get_range(problem, values);
  vectord& w = vector2d_get_work(p.pool, p.sys->mvec.rhs.length);
  sparsemx_mv(w, *p.sys->sparse.jacobian, x);
  for (int32_t i = 1; i <= p.sys->mvec.rhs.length; ++i) p.sys->mvec.rhs(i) -= w(i);
  vector2d_free_work(w);
  return measures_res_norm(problem, p.varvec.resnorm);
}

void log_linstep(pde* problem) {
  pde& p = *problem;
  FILE* f = log_of(p);
  if (f == nullptr) return;
  int32_t nodes = 0, cells = 0;
  for (int32_t k = 1; k <= p.mesh->nodes.count; ++k) nodes += p.mesh->nodes(k).alive != 0;
  for (int32_t k = 1; k <= p.mesh->cells.count; ++k) cells += p.mesh->cells(k).alive != 0;
  char text[96];
  std::snprintf(text, sizeof text, "GRID %d Nodes=%d Cells=%d RMS ERR=", p.solv->gridnum, nodes,
                cells);
  cgsolve_log_number(problem, text, p.solv->rmserr);
}

int32_t cgsolve_split_check(pde* problem) {
  VEM_TRACE("cgsolve_split_check");
  pde& p = *problem;
  meshes& mesh = *p.mesh;
  p.solv->reflimit = 0;
  const int32_t m = refiner_count_splits(mesh, p.sys->opt.errlim);
  if (m <= 0) return m;
  const solve_observer& o = solve_observer_of(problem);
  if (p.solv->gridnum >= p.solv->opt.gridlimit) {
    if (pdedat_batch_mode == 0 && o.warngrid != nullptr &&
        o.warngrid(problem, m, p.solv->maxerr) != 0)
      p.solv->opt.gridlimit = static_cast<uint16_t>(p.solv->opt.gridlimit + p.solv->gridlimit_now);
    if (p.solv->gridnum >= p.solv->opt.gridlimit) {
      p.solv->reflimit = 1;
      cgsolve_log_text(problem, "GRID LIMIT\n");
      return m;
    }
  }
  double split = p.sys->opt.errlim;
  if (m < mesh.cells.count / 20) split *= p.solv->opt.oversplit;
  if (p.solv->opt.mergerr < 0.0) p.solv->opt.mergerr = 0.01;
  bool node_limited = false;
  const int32_t k =
      refiner_refine_limited(problem, mesh, split, p.solv->opt.mergerr * p.sys->opt.errlim,
                             p.solv->opt.nodelimit, p.solv->refs, p.solv->opt.merge, node_limited);
  // Nothing split or merged while cells exceed ERRLIM: the node limit ends the run here.
  if (k == 0 && node_limited) {
    p.solv->reflimit = 2;
    cgsolve_log_text(problem, "NODE LIMIT\n");
  }
  if (k > 0) {
    if (p.debug[pdedat_debug_grid] != 0 || p.solv->opt.printgrid != 0)
      if (FILE* d = debug_stream()) meshes_print(d, mesh, "REFINED");
    if (o.status_mesh != nullptr) o.status_mesh(problem, p.dim);
    fitting_invalidate_fits(problem, 1);
    if (o.invalidate_plotmeshes != nullptr) o.invalidate_plotmeshes(problem);
    status(problem);
  }
  return k;
}

uint16_t cgsolve_newton_limit(const pde* problem) {
  if (problem->solv->opt.newton != 0) return problem->solv->opt.newton;
  if (problem->solv->opt.changelim == 0.0) return 20;
  return static_cast<uint16_t>(20 + static_cast<int32_t>(2.0 / problem->solv->opt.changelim));
}

double cgsolve_clamped(double d, double C) {
  const double q = std::fabs(d) / C;
  return d * (1.0 + q) / (1.0 + q + q * q);
}

void trap_precon() { pdedat_exec_err("ILLEGAL PRECONDIITONER"); }

// ---- The linear driver ----------------------------------------------------------------------

uint8_t cgsolve_do_linear(pde* problem, const solve_observer& observer) {
  VEM_TRACE("cgsolve_do_linear");
  pde& p = *problem;
  solve_observer_scope observed(problem, observer);
  p.solv->gridnum = 0;
  solves_scope solves(problem);
  pacing pace = pace_start(p);
  bool first = true;
  int32_t split = 0;
  p.solv->steady.last_solve = sparsecg_result{};
  do {
    grid_start(problem);
    uint16_t pass = 1;
    const uint16_t linear = display_report_num(p.win->pad, 0, "Linear", 1);
    coupling_ss_matrix(problem, p.solution, p.time);
    if (halt(p)) return p.state;
    grid_system(problem);
    measures_res_norm(problem, p.varvec.resnorm);
    const double target = p.solv->opt.overshoot * p.sys->opt.errlim;
    double res;
    if (first) {
      cgsolve_solve(problem, 100.0 * target, 0.0, 4);
      if (halt(p)) return p.state;
      res = cgsolve_lupdate(problem, p.solution);
      coupling_rescale_matrix(problem, p.solution, p.sys->mvec.rhs);
      cgsolve_prepare(problem);
      first = false;
    } else {
      cgsolve_solve(problem, target, 0.0, 1);
      if (halt(p)) return p.state;
      res = cgsolve_lupdate(problem, p.solution);
    }
    check_finite(problem, res, "linear pass", pass);
    if (halt(p)) return p.state;
    const uint16_t error_line = display_report_real(p.win->pad, 0, "Soln Error", res);
    while (res > target && pass < p.solv->opt.linupdate && p.stop == 0 && p.terminated == 0) {
      monitors(p, pace, false);
      ++pass;
      report_time(problem);
      display_report_num(p.win->pad, linear, "Linear", pass);
      display_report_real(p.win->pad, error_line, "Soln Error", res);
      cgsolve_solve(problem, target, 0.0, 1);
      if (halt(p)) return p.state;
      res = cgsolve_lupdate(problem, p.solution);
      check_finite(problem, res, "linear pass", pass);
      display_report_real(p.win->pad, error_line, "Soln Error", res);
    }
    if (res > target && p.stop == 0 && p.terminated == 0) {
      if (p.solv->steady.last_solve.status == sparsecg_breakdown) broke_down(problem, res);
      give_up(problem, "linear passes exhausted", res);
    }
    grid_end(problem, pace);
    if (halt(p)) return p.state;
    if (p.solv->opt.regrid != 0 && !requested(p)) split = cgsolve_split_check(problem);
  } while (split > 0 && p.solv->gridnum < p.solv->opt.gridlimit && !requested(p));
  status(problem);
  return p.stop != 0 ? p.state : static_cast<uint8_t>(pdedat_state_plots);
}

// ---- The Newton driver ----------------------------------------------------------------------

uint8_t cgsolve_do_nonlinear(pde* problem, const solve_observer& observer) {
  VEM_TRACE("cgsolve_do_nonlinear");
  pde& p = *problem;
  solve_observer_scope observed(problem, observer);
  p.solv->gridnum = 0;
  solves_scope solves(problem);
  pacing pace = pace_start(p);
  p.solv->rmserr = p.solv->maxerr = 1.0;
  const uint16_t limit = cgsolve_newton_limit(problem);
  int32_t split = 0;
  p.solv->steady.last_solve = sparsecg_result{};
  do {
    grid_start(problem);
    uint16_t step = 1, refresh = 1;
    const uint16_t nonlinear = display_report_num(p.win->pad, 0, "Nonlinear", 1);
    coupling_ss_matrix(problem, p.solution, p.time);
    if (p.terminated != 0 || p.stop != 0) return p.state;
    grid_system(problem);
    const double target = p.solv->opt.overshoot * p.sys->opt.errlim;
    cgsolve_solve(problem, target, 0.0, 1);
    if (halt(p)) return p.state;
    bool found = true;
    double lambda = update(problem, found);
    measures_get_range(problem, p.solution);
    double res = measures_res_norm(problem, p.varvec.resnorm);
    check_finite(problem, res, "Newton step", step);
    if (!found) give_up(problem, "Newton did not converge: the line search found no decrease", res);
    const uint16_t error_line = display_report_real(p.win->pad, 0, "Step Error", res);
    double sum = 0.0;
    char text[64];
    std::snprintf(text, sizeof text, "Newton Step %d Error=", step);
    cgsolve_log_number(problem, text, res);
    // The divergence test weighs this step's error against the earlier ones of the grid,
    // so it begins with the second step.
    const auto diverged = [&] { return step > 1 && !(100.0 * sum > step * res * res); };
    while (res > target && step < limit && p.stop == 0 && p.terminated == 0 && !diverged()) {
      monitors(p, pace, false);
      ++step;
      ++refresh;
      report_time(problem);
      display_report_num(p.win->pad, nonlinear, "Nonlinear", step);
      display_report_real(p.win->pad, error_line, "Step Error", res);
      sum += res * res;
      if (lambda < 1.0 || p.solv->steady.change_measure > 0.1 || refresh >= 5) {
        vectord& b = p.sys->mvec.rhs;
        for (int32_t i = 1; i <= b.length; ++i) b(i) /= p.sys->mvec.rowscale(i);
        coupling_ss_matrix(problem, p.solution, p.time);
        if (halt(p)) return p.state;
        cgsolve_prepare(problem);
        for (int32_t i = 1; i <= b.length; ++i) b(i) *= p.sys->mvec.rowscale(i);
        refresh = 0;
        if (FILE* f = debug_stream()) std::fprintf(f, "NEWTON STEP %d: JACOBIAN REBUILT\n", step);
      }
      cgsolve_solve(problem, 0.1 * target, 0.0, 1);
      if (halt(p)) return p.state;
      lambda = update(problem, found);
      measures_get_range(problem, p.solution);
      res = measures_res_norm(problem, p.varvec.resnorm);
      check_finite(problem, res, "Newton step", step);
      if (!found)
        give_up(problem, "Newton did not converge: the line search found no decrease", res);
      report_time(problem);
      display_report_real(p.win->pad, error_line, "Step Error", res);
      std::snprintf(text, sizeof text, "Newton Step %d Error=", step);
      cgsolve_log_number(problem, text, res);
    }
    // An unconverged grid ends the run: its values are no solution to measure, regrid
    // from or plot.
    if (res > target && p.stop == 0 && p.terminated == 0)
      unconverged(problem, res, target, step, diverged() ? "the residual grew" : "the step limit");
    grid_end(problem, pace);
    if (p.solv->opt.regrid != 0 && !requested(p)) split = cgsolve_split_check(problem);
  } while (split > 0 && p.solv->gridnum < p.solv->opt.gridlimit && !display_checkkey(p.win->pad) &&
           !requested(p));
  status(problem);
  return p.stop != 0 || p.terminated != 0 ? p.state : static_cast<uint8_t>(pdedat_state_plots);
}

int cgsolve_register() {
  VEM_TRACE("cgsolve");
  return 0;
}
