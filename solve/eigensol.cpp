// eigensol: the eigenvalue run. Per grid: one matrix and preconditioner; per pass: the
// inverse-iteration solves of every mode, the projection, the reduced problem with its
// ordering, the expansion and the change measure; then the error of the wanted modes and
// the regrid.
#include "solve/eigensol.h"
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
#include "base/math.h"
#include "graphics/display.h"
#include "linalg/eispack.h"
#include "linalg/sparsecg.h"
#include "linalg/sparsechol.h"
#include "mesh/meshes.h"
#include "problem/pdedat.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "solve/cgsolve.h"
#include "solve/observer.h"
#include "solve/solvdat.h"

// Whether a grid's solvers take the mass matrix and the factor when they can (the default);
// off, the sources are integrated and each mode is solved iteratively.
static bool fast_mass = true, fast_factor = true;

void eigensol_set_fast(bool with_mass_matrix, bool with_factor) {
  fast_mass = with_mass_matrix;
  fast_factor = with_factor;
}
bool eigensol_last_factored(const pde* problem) { return problem->solv->eigen.factored; }
bool eigensol_last_mass(const pde* problem) { return problem->solv->eigen.massed; }

int32_t eigensol_subspace_size(pde* problem) {
  VEM_TRACE("eigensol_subspace_size_0");
  const int32_t m = problem->solv->opt.modes;
  const int32_t n = problem->solv->opt.subspace;
  if (n == 0) return std::min(m + 8, 2 * m);
  if (n < m) {
    char text[120];
    std::snprintf(text, sizeof text,
                  "SUBSPACE = %d is smaller than MODES = %d: the subspace must hold every "
                  "wanted mode",
                  n, m);
    pdedat_exec_err(problem, text);
  }
  return n;
}

// Stable insertion sort by ascending magnitude; adjacent exchanges keep equal magnitudes
// (the two halves of a complex pair among them) in their order.
static void sort_by_magnitude(vectord& mu, matrixd& z) {
  const int32_t n = mu.length;
  for (int32_t i = 2; i <= n; ++i) {
    for (int32_t j = i; j > 1 && std::fabs(mu(j - 1)) > std::fabs(mu(j)); --j) {
      std::swap(mu(j - 1), mu(j));
      for (int32_t r = 1; r <= z.rows; ++r) std::swap(z(r, j - 1), z(r, j));
    }
  }
}

// The vectors QZ gives a multiple eigenvalue (real eigenvalues equal to a relative 1e-9)
// are some basis of its space, not the b-orthogonal one that distinct eigenvalues have:
// each is made b-orthogonal to those before it in its group.
static void orthogonalize_groups(const vectord& mu, const vectord& imag, matrixd& z,
                                 const matrixd& b) {
  const int32_t n = mu.length;
  auto product = [&](int32_t i, int32_t j) {
    double s = 0.0;
    for (int32_t r = 1; r <= n; ++r)
      for (int32_t c = 1; c <= n; ++c) s += z(r, i) * b(r, c) * z(c, j);
    return s;
  };
  auto real = [&](int32_t i) { return imag(i) == 0.0 && std::isfinite(mu(i)); };
  for (int32_t j = 2; j <= n; ++j) {
    if (!real(j)) continue;
    for (int32_t i = 1; i < j; ++i) {
      if (!real(i) ||
          !(std::fabs(mu(i) - mu(j)) <= 1e-9 * std::max(std::fabs(mu(i)), std::fabs(mu(j)))))
        continue;
      // b is definite, of either sign by the problem's convention.
      const double ii = product(i, i);
      if (ii == 0.0 || !std::isfinite(ii)) continue;
      const double f = product(i, j) / ii;
      for (int32_t r = 1; r <= n; ++r) z(r, j) -= f * z(r, i);
    }
  }
}

void eigensol_sub_eigs(pde* problem, vectord& mu, matrixd& z, matrixd& a, matrixd& b) {
  VEM_TRACE("eigensol_sub_eigs_0");
  solvdat_eigen& eig = problem->solv->eigen;
  const int32_t n = a.rows;
  if (problem->solv->opt.eispack != 0) {
    matrixd_copyto(eig.b_kept, b);
    uint16_t ierr = 0;
    eispack_rgg(a, b, eig.alfr, eig.alfi, eig.beta, 1, z, ierr);
    if (ierr > 0) vem_fatal_here("RGG failure");
    vectord_resize(mu, n, n);
    // A complex pair gives its real part to both of its columns, which hold the real and
    // the imaginary part of its vector.
    for (int32_t i = 1; i <= n; ++i)
      mu(i) =
          eig.beta(i) != 0.0 ? eig.alfr(i) / eig.beta(i) : std::numeric_limits<double>::infinity();
    orthogonalize_groups(mu, eig.alfi, z, eig.b_kept);
  } else {
    matrixd_symmetrize(b);
    if (matrixd_gen_eig(a, b, mu, z) == 0)
      pdedat_exec_err(problem, "Choleski Factorization Failed");
  }
  sort_by_magnitude(mu, z);
}

double eigensol_change(const vectord& mu, const vectord& lambda, int32_t m) {
  VEM_TRACE("eigensol_change_0");
  if (m <= 0) return 0.0;
  const double floor = std::numeric_limits<double>::min();
  double sum = 0.0;
  for (int32_t i = 1; i <= m; ++i) {
    double d;
    if (std::isinf(mu(i)))
      d = lambda(i) == mu(i) ? 0.0 : 1.0;
    else
      d = (mu(i) - lambda(i)) / std::max(std::fabs(mu(i)), floor);
    sum += d * d;
  }
  return std::sqrt(sum / m);
}

bool eigensol_passes_end(double delta, double errlim, uint16_t pass) {
  return delta < 0.1 * errlim || pass > eigensol_pass_limit;
}

void eigensol_expand(pde* problem, vector3d& modes, int32_t n, const matrixd& z) {
  VEM_TRACE("eigensol_expand_0");
  if (n <= 0) return;
  const int32_t vars = modes(1).length;
  solvdat_eigen& eig = problem->solv->eigen;
  vectord& row = eig.row;
  vectord_resize(row, n, n);
  vectord& sums = eig.beta;
  vectord_resize(sums, n, n);
  for (int32_t k = 1; k <= n; ++k) sums(k) = 0.0;
  const int32_t nodes = vars > 0 ? modes(1)(1).length : 0;
  for (int32_t v = 1; v <= vars; ++v) {
    for (int32_t i = 1; i <= nodes; ++i) {
      for (int32_t k = 1; k <= n; ++k) {
        double t = 0.0;
        for (int32_t j = 1; j <= n; ++j) t += modes(j)(v)(i)*z(j, k);
        row(k) = t;
      }
      for (int32_t k = 1; k <= n; ++k) {
        modes(k)(v)(i) = row(k);
        sums(k) += row(k) * row(k);
      }
    }
  }
  if (nodes == 0) return;
  for (int32_t k = 1; k <= n; ++k) {
    if (sums(k) == 0.0) {
      // A mode that vanished everywhere has no direction to keep: start it afresh.
      for (int32_t v = 1; v <= vars; ++v) {
        vectord& x = modes(k)(v);
        for (int32_t i = 1; i <= x.length; ++i) {
          x(i) = math_ranf();
          sums(k) += x(i) * x(i);
        }
      }
    }
    const double alpha = 1.0 / std::sqrt(sums(k) / nodes / vars);
    for (int32_t v = 1; v <= vars; ++v) vectord_multo(modes(k)(v), alpha);
  }
}

int32_t eigensol_free_unknowns(pde* problem) {
  VEM_TRACE("eigensol_free_unknowns");
  pde& p = *problem;
  const meshes& mesh = *p.mesh;
  const int32_t nf = buildeq_nodal_fields(problem);
  int32_t rows_count = 0;
  for (int32_t v = 1; v <= p.sys->mnest.length; ++v)
    for (int32_t k = 1; k <= p.sys->mnest(v).length; ++k)
      rows_count = std::max(rows_count, p.sys->mnest(v)(k));
  // Global rows that no mode can move: value conditions, periodic images, dead nodes.
  std::vector<uint8_t> tied(static_cast<size_t>(rows_count) + 1, 0);
  const auto tie = [&](int32_t v, int32_t node) {
    if (node < 1 || node > p.sys->mnest(v).length) return;
    const int32_t r = p.sys->mnest(v)(node);
    if (r >= 1 && r < static_cast<int32_t>(tied.size())) tied[static_cast<size_t>(r)] = 1;
  };
  for (int32_t v = 1; v <= nf && v <= p.sys->mnest.length; ++v) {
    for (int32_t k = 1; k <= mesh.nodes.count; ++k)
      if (mesh.nodes(k).alive == 0) tie(v, k);
    if (v <= p.sys->nested[coupling_value_nodes].length) {
      const vectorl& held = p.sys->nested[coupling_value_nodes](v);
      for (int32_t k = 1; k <= held.length; ++k) tie(v, held(k));
    }
    for (int32_t k = 1; k <= mesh.periodic.length; ++k) tie(v, mesh.periodic.index(k));
  }
  int32_t free = 0;
  for (int32_t v = 1; v <= nf && v <= p.sys->mnest.length; ++v) {
    const vectorl& rows = p.sys->mnest(v);
    for (int32_t k = 1; k <= rows.length; ++k) {
      const int32_t r = rows(k);
      if (r >= 1 && r < static_cast<int32_t>(tied.size()) && tied[static_cast<size_t>(r)] == 0) {
        tied[static_cast<size_t>(r)] = 1;  // a row two nodes share counts once
        ++free;
      }
    }
  }
  const int32_t constraints = p.sys->mnest.length > p.nvars ? p.sys->mnest(p.nvars + 1).length : 0;
  return std::max<int32_t>(free - constraints, 0);
}

// ---- The run ---------------------------------------------------------------------------

namespace {

bool requested(const pde& p) { return p.stop != 0 || p.finish != 0 || p.terminated != 0; }
// The result of a run that ends, halted or not: the plots, unless a stop or termination
// was requested.
uint8_t result(const pde& p) {
  return p.stop != 0 || p.terminated != 0 ? p.state : static_cast<uint8_t>(pdedat_state_plots);
}

void eig_status(pde* problem) {
  if (const auto report = solve_observer_of(problem).eig_status) report(problem);
}
void report_time(pde* problem) {
  if (const auto report = solve_observer_of(problem).report_time)
    report(problem, problem->win->line_elapsed);
}

// The mode's nodal values at their global positions in w (length size); positions no node
// maps to (constraints, SCALARs) hold 0 and take no part in the products.
void scatter(pde* problem, uint16_t k, double* w, int32_t size) {
  for (int32_t i = 0; i < size; ++i) w[i] = 0.0;
  const vector2d& x = problem->eigvecs(k);
  for (int32_t v = 1; v <= x.length && v <= problem->sys->mnest.length; ++v)
    for (int32_t i = 1; i <= x(v).length && i <= problem->sys->mnest(v).length; ++i)
      w[problem->sys->mnest(v)(i) - 1] = x(v)(i);
}

// The boundary values and the source f of mode set k, the mode made current: by the product
// with the mass matrix when the grid has one, else integrated.
void mode_source(pde* problem, uint16_t k) {
  pde& p = *problem;
  solvdat_eigen& eig = p.solv->eigen;
  p.mode = k;
  coupling_set_bvals(problem, p.eigvecs(k), 0.0);
  vectord& f = p.sys->mvec.source;
  if (!eig.with_mass) {
    coupling_build_source(problem, f, 0.0, 0.0, true);
    return;
  }
  const int32_t size = eig.mass.length;
  vectord& w = vector2d_get_work(p.pool, size);
  scatter(problem, k, w.data, size);
  vectord_resize(f, size, std::max(f.capacity, size));
  sparsemx_mv(f, eig.mass, w);
  vector2d_free_work(w);
}

// The grid's solvers after its matrix and preconditioner: the mass matrix and the factor.
void grid_solvers(pde* problem) {
  pde& p = *problem;
  solvdat_eigen& eig = p.solv->eigen;
  eig.with_mass = fast_mass && p.decl.linearsource != 0;
  if (eig.with_mass) coupling_source_matrix(problem, eig.mass, p.eigvecs(1), 0.0);
  sparsechol_status status = sparsechol_unavailable;
  if (fast_factor)
    status = sparsechol_factor(eig.factor, *p.sys->sparse.jacobian, linsolve_settings{});
  else
    sparsechol_free(eig.factor);
  eig.factored = status == sparsechol_factored;
  eig.massed = eig.with_mass;
  if (FILE* d = debug_stream())
    std::fprintf(
        d, "EIGEN SOLVES: %s, %s\n", eig.with_mass ? "mass matrix" : "integrated sources",
        status == sparsechol_factored ? "sparse Cholesky" : sparsechol_status_name(status));
}

void free_solvers(solvdat_eigen& eig) {
  sparsemx_free(eig.mass, true);
  eig.mass = sparsemx{};
  eig.with_mass = false;
  sparsechol_free(eig.factor);
  vectord_free(eig.block);
  eig.block = vectord{};
  vectord_free(eig.scattered);
  eig.scattered = vectord{};
}

// The module's grid solvers, and what the steady solves formed, go when the run ends, on
// an error too.
struct solvers_scope {
  explicit solvers_scope(pde* problem) : problem_(problem) { cgsolve_release(problem); }
  solvers_scope(const solvers_scope&) = delete;
  solvers_scope& operator=(const solvers_scope&) = delete;
  ~solvers_scope() {
    free_solvers(problem_->solv->eigen);
    cgsolve_release(problem_);
  }

 private:
  pde* problem_;
};

// One inverse-iteration step for every mode: K x_k' = s(x_k), x_k := x_k'. False when a
// halt ended a solve.
bool e_solve(pde* problem, int32_t n, double tolerance) {
  pde& p = *problem;
  solvdat_eigen& eig = p.solv->eigen;
  const uint16_t line = display_report_num(p.win->pad, 0, "MODE", 1);
  bool halted = false;
  for (uint16_t k = 1; k <= n && !halted; ++k) {
    display_report_num(p.win->pad, line, "MODE", k);
    vector2d& x = p.eigvecs(k);
    p.mode = k;
    fitting_invalidate_fits(problem, 3);
    fitting_validate_fits(problem, p.sys->plist[buildeq_equation_fits], x, 0.0);
    mode_source(problem, k);
    measures_get_range(problem, x);
    const vectord& f = p.sys->mvec.source;
    const vectord& r = p.sys->mvec.rowscale;
    vectord& b = p.sys->mvec.rhs;
    vectord_resize(b, f.length, f.capacity);
    for (int32_t i = 1; i <= f.length; ++i) b(i) = f(i) * r(i);
    if (eig.factor.n > 0) {
      // The right side waits for the solve of all modes together.
      const int32_t size = eig.factor.n;
      if (k == 1) vectord_resize(eig.block, size * n, std::max(eig.block.capacity, size * n));
      for (int32_t i = 0; i < size; ++i) eig.block.data[(k - 1) * size + i] = b.data[i];
      continue;
    }
    cgsolve_solve(problem, tolerance, 0.0, 1);
    report_time(problem);
    halted = cgsolve_last_solve(problem).status == sparsecg_halted;
    if (!halted) cgsolve_store(problem, x);
  }
  if (eig.factor.n > 0) {
    // Each mode's solution replaces it, as each used only its own old values.
    const int32_t size = eig.factor.n;
    sparsechol_solve(eig.factor, eig.block.data, eig.block.data, n);
    vectord& y = p.sys->mvec.correction;
    vectord_resize(y, size, std::max(y.capacity, size));
    for (uint16_t k = 1; k <= n; ++k) {
      for (int32_t i = 0; i < size; ++i) y.data[i] = eig.block.data[(k - 1) * size + i];
      cgsolve_store(problem, p.eigvecs(k));
    }
    report_time(problem);
  }
  display_unreport(p.win->pad, line);
  return !halted;
}

// a(j, k) = x_j . K x_k and b(j, k) = x_j . s(x_k), with K = Dr^-1 Ks Dc^-1 the matrix
// before its scaling; the modes enter the global positions through the unknown maps.
void subspace(pde* problem, int32_t n, matrixd& a, matrixd& b) {
  pde& p = *problem;
  solvdat_eigen& eig = p.solv->eigen;
  const int32_t size = p.sys->mvec.rhs.length;
  const vectord& r = p.sys->mvec.rowscale;
  const vectord& c = p.sys->mvec.colscale;
  const vectord& f = p.sys->mvec.source;
  vectord& y = p.sys->mvec.correction;
  vectord& w = vector2d_get_work(p.pool, size);
  // Every mode as it stands, then mode k again once its boundary values are set: the
  // products see the modes after k as they were and those up to k with their values set.
  vectord_resize(eig.scattered, size * n, std::max(eig.scattered.capacity, size * n));
  const auto at = [&](uint16_t j) {
    return eig.scattered.data + static_cast<size_t>(j - 1) * static_cast<size_t>(size);
  };
  for (uint16_t j = 1; j <= n; ++j) scatter(problem, j, at(j), size);
  for (uint16_t k = 1; k <= n; ++k) {
    mode_source(problem, k);
    scatter(problem, k, at(k), size);
    const double* wk = at(k);
    for (int32_t i = 1; i <= size; ++i) w(i) = wk[i - 1] / c(i);
    sparsemx_mv(y, *p.sys->sparse.jacobian, w);
    for (int32_t i = 1; i <= size; ++i) y(i) /= r(i);
    for (uint16_t j = 1; j <= n; ++j) {
      const double* wj = at(j);
      double ay = 0.0, bf = 0.0;
      for (int32_t i = 0; i < size; ++i) {
        ay += wj[i] * y.data[i];
        bf += wj[i] * f.data[i];
      }
      a(j, k) = ay;
      b(j, k) = bf;
    }
  }
  vector2d_free_work(w);
}

// Mode k made current, its fits cleared and its monitors shown; false on a halt.
bool show_mode(pde* problem, uint16_t k) {
  if (display_checkkey(problem->win->pad)) return false;
  problem->mode = k;
  fitting_invalidate_fits(problem, 3);
  const solve_observer& o = solve_observer_of(problem);
  const vectorn* list = o.monitor_list != nullptr ? o.monitor_list(problem) : nullptr;
  if (list != nullptr && o.show_eig_monitors != nullptr) o.show_eig_monitors(problem, *list, k);
  return true;
}

// The subspace a grid can hold: at most its free unknowns, the wanted modes lowered to it
// with a warning. A grid without a free unknown has no eigenvalue at all.
int32_t grid_subspace(pde* problem, int32_t n, int32_t& m) {
  pde& p = *problem;
  const int32_t free = eigensol_free_unknowns(problem);
  if (free < 1)
    pdedat_exec_err(problem,
                    "The eigenvalue problem has no free unknown: VALUE conditions "
                    "hold every node value");
  if (m > free) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "Warning: grid %d has %d free unknowns: MODES = %d is lowered to %d\n",
                  p.solv->gridnum, free, m, free);
    cgsolve_log_text(problem, text);
    if (FILE* d = debug_stream()) std::fputs(text, d);
    m = free;
    p.solv->opt.modes = static_cast<uint16_t>(free);
  }
  return std::min(n, free);
}

// The monitors of every wanted mode; false when a halt came meanwhile.
bool eig_monitors(pde* problem, int32_t m) {
  for (uint16_t k = 1; k <= m; ++k)
    if (!show_mode(problem, k)) return false;
  return true;
}

// The error of the wanted modes, combined cell by cell; false when a halt came meanwhile.
bool measure_modes(pde* problem, int32_t m) {
  pde& p = *problem;
  double e = 0.0;
  constexpr int32_t at_once = 64;
  if (m <= at_once && measures_modes_at_once(problem, m)) {
    // Every mode shown first, then one estimate for all of them.
    const vector2d* modes[at_once];
    double factors[at_once];
    for (uint16_t k = 1; k <= m; ++k) {
      if (!show_mode(problem, k)) return false;
      modes[k - 1] = &p.eigvecs(k);
      factors[k - 1] = p.eigenvalues(k);
    }
    e = measures_measure_modes(problem, modes, factors, m);
  } else {
    for (uint16_t k = 1; k <= m; ++k) {
      if (!show_mode(problem, k)) return false;
      e = measures_measure(problem, p.eigvecs(k), 0.0, p.eigenvalues(k), k > 1 ? 1 : 0);
    }
  }
  const double scale = 1.0 / std::sqrt(static_cast<double>(m));
  p.solv->rmserr = e * scale;
  cellnode_cells& cells = p.mesh->cells;
  for (int32_t c = 1; c <= cells.count; ++c)
    if (cells(c).alive != 0) cells(c).error *= scale;
  p.solv->maxerr = measures_max_measure(cells) / p.sys->opt.sensitivity;
  if (measures_resolve_count(problem) > 0) measures_resolve(problem, 0.0);
  return true;
}

}  // namespace

uint8_t eigensol_do_eigen(pde* problem, const solve_observer& observer) {
  VEM_TRACE("eigensol_do_eigen");
  pde& p = *problem;
  solvdat_eigen& eig = p.solv->eigen;
  solve_observer_scope observed(problem, observer);
  int32_t m = p.solv->opt.modes;
  const int32_t room = eigensol_subspace_size(problem);
  const double tau_solve = p.solv->opt.overshoot * 0.0001 * p.sys->opt.errlim;
  uint32_t t0 = vem_elapsed_ms(0);
  int32_t interval = std::max(p.solv->opt.deadtime, p.solv->moninterval);
  p.solv->gridnum = 0;
  int32_t split = 0;
  solvers_scope solvers(problem);
  do {
    ++p.solv->gridnum;
    eig_status(problem);
    loading_map_matrix(problem, 3);
    coupling_tabulate_bcs(problem);
    const int32_t n = grid_subspace(problem, room, m);
    matrixd_resize(eig.pa, n, n);
    matrixd_resize(eig.pb, n, n);
    matrixd_resize(eig.pz, n, n);
    vectord_resize(eig.reduced, n, n);
    // The estimates the initial values (or the last grid) left stand in the room for n values.
    vectord_resize(p.eigenvalues, n, room);
    p.mode = 0;
    coupling_ss_matrix(problem, p.eigvecs(1), 0.0);
    if (display_checkkey(p.win->pad)) return result(p);
    cgsolve_prepare(problem);
    grid_solvers(problem);
    uint16_t pass = 0;
    double delta = 1.0;
    for (;;) {
      ++pass;
      eig_status(problem);
      const uint16_t pass_line = display_report_num(p.win->pad, 0, "Pass", pass);
      const uint16_t err_line = display_report_real(p.win->pad, 0, "Lambda Err", delta);
      if (!e_solve(problem, n, tau_solve)) return result(p);
      subspace(problem, n, eig.pa, eig.pb);
      eigensol_sub_eigs(problem, eig.reduced, eig.pz, eig.pa, eig.pb);
      if (FILE* d = debug_stream()) vectord_print(d, eig.reduced, "SUBSPACE EIGENVALUES");
      eigensol_expand(problem, p.eigvecs, n, eig.pz);
      delta = eigensol_change(eig.reduced, p.eigenvalues, m);
      report_time(problem);
      display_report_real(p.win->pad, err_line, "Lambda Err", delta);
      char text[48];
      std::snprintf(text, sizeof text, " Pass %d Lambda Err=", pass);
      cgsolve_log_number(problem, text, delta);
      for (int32_t i = 1; i <= n; ++i) p.eigenvalues(i) = eig.reduced(i);
      if (static_cast<int32_t>(vem_elapsed_ms(t0)) > interval) {
        const uint32_t shown = vem_elapsed_ms(0);
        if (!eig_monitors(problem, m)) return result(p);
        t0 = vem_elapsed_ms(0);
        interval = std::max(10 * static_cast<int32_t>(t0 - shown), interval);
      }
      display_unreport(p.win->pad, pass_line);
      if (eigensol_passes_end(delta, p.sys->opt.errlim, pass) || requested(p)) break;
    }
    if (!measure_modes(problem, m)) return result(p);
    eig_status(problem);
    log_linstep(problem);
    split = p.solv->opt.regrid != 0 && p.stop == 0 && p.terminated == 0
                ? cgsolve_split_check(problem)
                : 0;
  } while (split > 0 && p.solv->opt.gridlimit > p.solv->gridnum && !display_checkkey(p.win->pad) &&
           !requested(p));
  eig_status(problem);
  p.mode = 0;
  return result(p);
}

int eigensol_register() {
  VEM_TRACE("eigensol");
  return 0;
}
