// coupling: the solution method, the time weights, the scaling and the preconditioner.
// SELECT switches here are three-state: 0 not given, 1 off, 2 on.
#include <cmath>
#include <cstdio>

#include "assembly/buildeq.h"
#include "assembly/coupling.h"
#include "assembly/loading.h"
#include "assembly/measures.h"
#include "assembly/padmonitor.h"
#include "assembly/sysdat.h"
#include "graphics/windat.h"
#include "linalg/bandmxd.h"
#include "linalg/sparsecg.h"
#include "mesh/meshes.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "symbolic/constrn.h"
#include "symbolic/formulas.h"
#include "symbolic/symdat.h"

namespace {

// A switch at 0, not given, is neither on nor off. Tests written as !off(...) therefore let a
// default apply, while tests written as on(...) demand an explicit request.
bool on(uint8_t s) { return s == 2; }
bool off(uint8_t s) { return s == 1; }

bool band_on(const pde* p) { return p->decl.bandcount > 0 || p->sys->opt.bandlu > 0; }
// A bandcount declared with the problem wins over the BANDLU option, and 10 is the fallback when
// neither gives a positive width.
uint16_t band_width(const pde* p) {
  const uint16_t w = p->decl.bandcount > 0 ? p->decl.bandcount : p->sys->opt.bandlu;
  return w > 0 ? w : 10;
}

int32_t constraints_of(const pde* p) {
  return p->sym != nullptr && p->sym->defs != nullptr ? p->sym->defs->constraints.count : 0;
}

// Blocks couple the fields at a node, so they need at least two nodal fields; with one field a
// block would be no more than a diagonal entry.
bool blocks_allowed(const pde* p) {
  return !off(p->sys->opt.biprecon) && buildeq_nodal_fields(p) > 1;
}

void note(pde* p, const char* text) {
  for (FILE* f : {p->log, debug_stream()})
    if (f != nullptr) std::fprintf(f, "%s\n", text);
}

// Indexed by the sparsecg preconditioner codes, so the order here must follow those codes.
const char* const precon_names[7] = {
    "none", "diagonal", "column norm", "block", "incomplete factor", "band factor", "undefined"};

// Takes the pointer by reference so that a matrix created on first use stays in the caller's slot
// and is reused by later calls.
sparsemx& made(sparsemx*& m) {
  if (m == nullptr) {
    vem_alloc(m, 1);
    ::new (static_cast<void*>(m)) sparsemx{};
  }
  return *m;
}

}  // namespace

// Turns the switches into the estimator code and the pair method[0], the solver, and method[1],
// the preconditioner. Among the error switches the first one on wins; with none on, a
// time-dependent problem gets estimator 0 and a steady one 2.
void coupling_set_method(pde* problem) {
  VEM_TRACE("coupling_set_method");
  pde& p = *problem;
  if (on(p.sys->opt.center_error))
    p.sys->opt.estimator = 2;
  else if (on(p.sys->opt.galerkin_error))
    p.sys->opt.estimator = 1;
  else if (on(p.sys->opt.curvature_error))
    p.sys->opt.estimator = 0;
  else
    p.sys->opt.estimator = p.timedep != 0 ? 0 : 2;

  // Undefined marks that no preconditioner was asked for. The solver branches below fill in their
  // own default only while this mark is still there, so an explicit choice survives.
  uint8_t pc = sparsecg_undefprecon;
  // Switching preconditioning off beats every named preconditioner, and since this code is not the
  // undefined mark, no default replaces it later.
  if (off(p.sys->opt.precondition)) {
    pc = sparsecg_noprecon;
  } else if (on(p.sys->opt.diprecon)) {
    pc = sparsecg_diprecon;
  } else if (on(p.sys->opt.iccg)) {
    pc = sparsecg_luprecon;
    p.sys->opt.reorder = 1;
  } else if (band_on(problem)) {
    if (constraints_of(problem) > 0) pdedat_exec_err(problem, "BANDLU Cannot Support Constraints");
    pc = sparsecg_bluprecon;
    p.sys->opt.reorder = 1;
  } else if (on(p.sys->opt.ataprecon)) {
    pc = sparsecg_ataprecon;
  } else if (on(p.sys->opt.biprecon)) {
    pc = sparsecg_biprecon;
  }
  const bool block = blocks_allowed(problem);
  uint8_t method = sparsecg_orthomin;
  if (on(p.sys->opt.fill_lu)) {
    pdedat_exec_err(
        problem, "SELECT FILL_LU: the fill-in LU method is not available, choose another method");
  } else if (on(p.sys->opt.vandenberg)) {
    if (on(p.sys->opt.iccg))
      pdedat_exec_err(problem,
                      "SELECT VANDENBERG with ICCG: the normal-equations method cannot use the "
                      "incomplete factor");
    method = sparsecg_vandenberg;
    if (pc == sparsecg_undefprecon) pc = block ? sparsecg_biprecon : sparsecg_ataprecon;
  } else if (on(p.sys->opt.lanczos)) {
    method = sparsecg_lanczos;
    if (pc == sparsecg_undefprecon) pc = block ? sparsecg_biprecon : sparsecg_diprecon;
  } else if (pc == sparsecg_undefprecon) {
    // Default for the remaining solver: the incomplete factor for steady problems that are not 3D,
    // unless ICCG is off. A time-dependent problem with three fields gets blocks, and with a
    // single field the diagonal.
    pc = !off(p.sys->opt.iccg) && p.timedep == 0 && p.dim != 3 ? sparsecg_luprecon
         : block                                               ? sparsecg_biprecon
                                                               : sparsecg_diprecon;
  }
  p.sys->opt.method[0] = method;
  p.sys->opt.method[1] = pc;
  p.sys->opt.method_switched = 0;
}

// Moves from orthomin to lanczos once the system proves not symmetric. The flag is set even when
// another solver is in use and nothing else changes. The preconditioner is chosen anew from the
// switches: an incomplete factor taken by default is not kept, since here ICCG must be explicitly
// on.
void coupling_switch_method(pde* problem) {
  pde& p = *problem;
  p.sys->opt.method_switched = 1;
  if (p.sys->opt.method[0] != sparsecg_orthomin) return;
  const uint8_t code = on(p.sys->opt.iccg)        ? sparsecg_luprecon
                       : blocks_allowed(problem)  ? sparsecg_biprecon
                       : on(p.sys->opt.ataprecon) ? sparsecg_ataprecon
                                                  : sparsecg_diprecon;
  p.sys->opt.method[0] = sparsecg_lanczos;
  p.sys->opt.method[1] = code;
  char text[120];
  std::snprintf(text, sizeof text, "The system is not symmetric: BiCG with the %s preconditioner",
                precon_names[code]);
  note(problem, text);
}

// ---- Time weights -------------------------------------------------------------------------

void coupling_build_weights(pde* problem) {
  // Snaps tcenter to (m + 1) / (m + 2) for a whole m, the mean of t under the weight t^m, so that
  // coupling_time_rule can recover m from it. For example 0.7 gives 1.33, so m = 1 and tcenter =
  // 2/3. Values from 0 up to 0.5 truncate to m = 0 and become 0.5.
  if (problem->timedep == 0) return;
  const double theta = problem->sys->opt.tcenter;
  if (theta < 0.87) {
    // Subtracting 0.99999 rather than 1 keeps rounding from truncating an exact value to the next
    // lower m: 2/3 gives about 1.00003, hence 1 again, so a repeated call leaves tcenter
    // unchanged. Below 0.87 the largest m is 5, the last one with a table.
    const int16_t m = static_cast<int16_t>((2.0 * theta - 0.99999) / (1.0 - theta));
    problem->sys->opt.tcenter = (m + 1.0) / (m + 2.0);
  } else {
    problem->sys->opt.tcenter = 1.0;
  }
}

// Fills five points in ascending order inside (0, 1) and weights that sum to 1, so the rule yields
// a weighted mean rather than an integral. With five points it is exact for polynomials up to
// degree 9 against t^m.
void coupling_gauss_jacobi(int m, double points[5], double weights[5]) {
  // Golub-Welsch: the nodes are the eigenvalues of the Jacobi matrix of the polynomials
  // orthonormal for (1 + x)^m on [-1, 1], the weights the squared first components of the
  // eigenvectors; t = (1 + x) / 2 carries the weight t^m.
  constexpr int n = 5;
  const double b = m;
  double a[n][n] = {}, v[n][n] = {};
  for (int k = 0; k < n; ++k) {
    const double s = 2.0 * k + b;
    // For m = 0 and k = 0 the formula would be 0/0; the true entry is 0, as the weight is then
    // even. For m = 1 the first entry is 1 / (1 * 3) = 1/3, the mean of x under 1 + x.
    a[k][k] = s == 0.0 ? 0.0 : b * b / (s * (s + 2.0));
    v[k][k] = 1.0;
    if (k + 1 < n) {
      const double j = k + 1.0, t = 2.0 * j + b;
      const double off = 2.0 / t * std::sqrt(j * j * (j + b) * (j + b) / ((t - 1.0) * (t + 1.0)));
      a[k][k + 1] = a[k + 1][k] = off;
    }
  }
  // Cyclic Jacobi rotations: each one zeroes a pair of off-diagonal entries, and sweeps repeat
  // until their sum of squares is negligible. The cap of 60 only bounds the loop.
  for (int sweep = 0; sweep < 60; ++sweep) {
    double rest = 0.0;
    for (int p = 0; p < n; ++p)
      for (int q = p + 1; q < n; ++q) rest += a[p][q] * a[p][q];
    if (rest < 1e-32) break;
    for (int p = 0; p < n; ++p)
      for (int q = p + 1; q < n; ++q) {
        // An entry that is already zero needs no rotation and would divide by zero in the next
        // line.
        if (a[p][q] == 0.0) continue;
        const double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
        // The smaller root for the tangent of the angle, at most 1 in size, which keeps the
        // rotation within 45 degrees and stable.
        const double t =
            (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
        // Columns are rotated first, and the row pass below works on their result; together they
        // form the similarity transform that preserves the eigenvalues. The same rotation
        // accumulates in v, whose columns become the eigenvectors.
        for (int k = 0; k < n; ++k) {
          const double kp = a[k][p], kq = a[k][q];
          a[k][p] = c * kp - s * kq;
          a[k][q] = s * kp + c * kq;
        }
        for (int k = 0; k < n; ++k) {
          const double pk = a[p][k], qk = a[q][k];
          a[p][k] = c * pk - s * qk;
          a[q][k] = s * pk + c * qk;
          const double vp = v[k][p], vq = v[k][q];
          v[k][p] = c * vp - s * vq;
          v[k][q] = s * vp + c * vq;
        }
      }
  }
  double total = 0.0;
  for (int i = 0; i < n; ++i) {
    points[i] = 0.5 * (1.0 + a[i][i]);
    weights[i] = v[0][i] * v[0][i];
    total += weights[i];
  }
  for (int i = 0; i < n; ++i) weights[i] /= total;
  // Insertion sort by point; each weight must move with its point, since the eigenvalues come out
  // in no particular order.
  for (int i = 1; i < n; ++i)
    for (int k = i; k > 0 && points[k] < points[k - 1]; --k) {
      std::swap(points[k], points[k - 1]);
      std::swap(weights[k], weights[k - 1]);
    }
}

// Returns the number of points written, 1 or 5, so both arrays need room for five. An equation not
// marked in eqntime, or beyond its length, is taken at the single point t = 1, the end of the
// step.
int coupling_time_rule(const pde* problem, int e, double* points, double* weights) {
  const vectorb& t = problem->decl.eqntime;
  const bool timed = problem->timedep != 0 && e <= t.length && t(e) != 0;
  const double theta = problem->sys->opt.tcenter;
  // Inverts the formula in coupling_build_weights: 6/7 gives (5/7) / (1/7) = 5. Rounding absorbs
  // the inexact division, and theta = 1, which would divide by zero, gets an m past the tables and
  // so the single point.
  const int m =
      theta < 1.0 ? static_cast<int>(std::lround((2.0 * theta - 1.0) / (1.0 - theta))) : 10;
  if (!timed || m < 0 || m >= 6) {
    points[0] = 1.0;
    weights[0] = 1.0;
    return 1;
  }
  // The points and weights of the rules of every m, made once on first use.
  struct rules {
    double table[6][2][5];
  };
  static const rules made = [] {
    rules r{};
    for (int k = 0; k < 6; ++k) coupling_gauss_jacobi(k, r.table[k][0], r.table[k][1]);
    return r;
  }();
  for (int k = 0; k < 5; ++k) {
    points[k] = made.table[m][0][k];
    weights[k] = made.table[m][1][k];
  }
  return 5;
}

// ---- Scaling ------------------------------------------------------------------------------

namespace {

// The sum of J's diagonal over the unknowns of field v.
double diagonal_sum(const pde& p, int32_t v) {
  // Dereferences the Jacobian without a test, so callers must have one in place.
  const sparsemx& j = *p.sys->sparse.jacobian;
  double sum = 0.0;
  const vectorl& map = p.sys->mnest(v);
  for (int32_t k = 1; k <= map.length; ++k) sum += sparsemx_fetch(j, map(k), map(k));
  return sum;
}

}  // namespace

// Computes the row and column factors without touching the matrices. A field's column factor is
// the root mean square of its values in u; its row factor depends on symmetry and on
// varvec.rowscale, whose sign coupling_diagonal_signs can set beforehand.
void scale_factors(pde* problem, const vector2d& u) {
  VEM_TRACE("scale_factors");
  pde& p = *problem;
  const int32_t nf = buildeq_nodal_fields(problem);
  const int32_t nodal = loading_node_unknowns(problem);
  const int32_t n = p.sys->sparse.jacobian != nullptr ? p.sys->sparse.jacobian->length : nodal;
  vectord& rs = p.sys->mvec.rowscale;
  vectord& cs = p.sys->mvec.colscale;
  vectord_resize(rs, n, n);
  vectord_resize(cs, n, n);
  for (int32_t i = 1; i <= n; ++i) rs(i) = cs(i) = 1.0;
  vectord& sv = p.varvec.rowscale;
  // Only the added entries are set to 1; existing ones hold signs and sizes that are used below.
  if (sv.length < p.nvars) {
    const int32_t old = sv.length;
    vectord_resize(sv, p.nvars, p.nvars);
    for (int32_t v = old + 1; v <= p.nvars; ++v) sv(v) = 1.0;
  }
  double rms = 0.0;
  const bool scaling = p.sys->opt.scaling != 0, symmetric = p.sys->opt.symmetric != 0;
  for (int32_t v = 1; v <= nf; ++v) {
    // The second factor carries the sign of the field's diagonal, so that the scaled rows
    // of an equation whose Jacobian is negative definite come out positive definite.
    const double second = sv(v) < 0.0 ? -1.0 : 1.0;
    double c = 1.0, r = second;
    if (scaling) {
      double sum = 0.0;
      const int32_t count = v <= u.length ? u(v).length : 0;
      for (int32_t k = 1; k <= count; ++k) sum += u(v)(k) * u(v)(k);
      c = count > 0 ? std::sqrt(sum / count) : 0.0;
      // A field that is empty or zero everywhere gets factor 1, as a zero would wipe out its
      // columns and could not be undone by division.
      if (c == 0.0) c = 1.0;
      // With symmetry, the row and column factors agree up to sign. Otherwise the row is divided
      // by sv(v), which brings its own sign: -4 gives -0.25.
      r = second * c;
      if (!symmetric && sv(v) != 0.0) r = 1.0 / sv(v);
    } else {
      sv(v) = second;
    }
    const vectorl& map = p.sys->mnest(v);
    for (int32_t k = 1; k <= map.length; ++k) {
      const int32_t g = map(k);
      if (g < 1 || g > nodal) pdedat_exec_err(problem, "BAD INMAP");
      rs(g) = r;
      cs(g) = c;
    }
    rms += sv(v) * sv(v);
  }
  rms = nf > 0 ? std::sqrt(rms / nf) : 1.0;
  // The global rows, constraints and SCALAR equations, whose columns the field rows share:
  // a symmetric J stays symmetric scaled only when their row factor has the sign of the
  // fields' second factor: -1 for fields of negative diagonal (the usual form, and the
  // factor while J holds no values), +1 when the diagonal of every field is positive.
  bool positive = nf > 0 && p.sys->sparse.jacobian != nullptr;
  // Stops at the first field whose sum is not positive, and a sum of exactly zero counts as not
  // positive. Without a Jacobian the loop does not run, so diagonal_sum is not reached.
  for (int32_t v = 1; v <= nf && positive; ++v) positive = diagonal_sum(p, v) > 0.0;
  const double sign = positive ? 1.0 : -1.0;
  const double f = p.sys->opt.scaling != 0 && p.sys->opt.symmetric != 0 ? rms : 1.0;
  const int32_t nscalar = p.nvars - nf;
  const int32_t ncon = constraints_of(problem);
  for (int32_t g = 1; g <= nscalar + ncon; ++g) {
    const int32_t r = g <= nscalar ? loading_scalar_unknown(problem, g)
                                   : loading_constraint_unknown(problem, g - nscalar);
    rs(r) = sign * f;
    cs(r) = f;
  }
}

namespace {

using scaler = void (*)(sparsemx&, const vectord&);

// The row and column operations on J and, for a time-dependent problem, on C.
void apply_scales(pde* problem, scaler rows, scaler columns) {
  const uint16_t line = display_report(problem->win->pad, 0, "Scaling Matrix");
  for (sparsemx* m : {problem->sys->sparse.jacobian,
                      problem->timedep != 0 ? problem->sys->sparse.timemx : nullptr}) {
    if (m == nullptr) continue;
    rows(*m, problem->sys->mvec.rowscale);
    columns(*m, problem->sys->mvec.colscale);
  }
  display_unreport(problem->win->pad, line);
}

}  // namespace

void scale_matrix(pde* problem) {
  apply_scales(problem, sparsemx_pre_scale_matrix, sparsemx_post_scale_matrix);
}

// Correct only while rowscale and colscale still hold the factors used for scaling, so it must run
// before scale_factors overwrites them.
void unscale_matrix(pde* problem) {
  apply_scales(problem, sparsemx_pre_unscale_matrix, sparsemx_post_unscale_matrix);
}

// Replaces the scaling of an already scaled system. The matrix and rhs are first unscaled with the
// old factors, then new factors are computed and applied. Only row factors touch rhs, as column
// factors belong to the unknowns: with a row factor going from 2 to 5, an entry 6 becomes 3 and
// then 15.
void coupling_rescale_matrix(pde* problem, const vector2d& solution, vectord& rhs) {
  VEM_TRACE("coupling_rescale_matrix");
  unscale_matrix(problem);
  for (int32_t i = 1; i <= rhs.length && i <= problem->sys->mvec.rowscale.length; ++i)
    rhs(i) /= problem->sys->mvec.rowscale(i);
  measures_get_range(problem, solution);
  scale_factors(problem, solution);
  scale_matrix(problem);
  for (int32_t i = 1; i <= rhs.length && i <= problem->sys->mvec.rowscale.length; ++i)
    rhs(i) *= problem->sys->mvec.rowscale(i);
  // The column norms must be renewed here, because coupling_build_precon reuses them whenever
  // their length matches the matrix.
  sparsemx_ata_dip(problem->sys->mvec.colnorms, *problem->sys->sparse.jacobian, true);
}

void coupling_diagonal_signs(pde* problem) {
  pde& p = *problem;
  const int32_t nf = buildeq_nodal_fields(problem);
  vectord& sv = p.varvec.rowscale;
  if (sv.length < p.nvars) {
    const int32_t old = sv.length;
    vectord_resize(sv, p.nvars, p.nvars);
    for (int32_t v = old + 1; v <= p.nvars; ++v) sv(v) = 1.0;
  }
  // Overwrites any size stored for a nodal field with a plain sign, a zero sum counting as
  // positive. The entries of the later variables are left as they are.
  for (int32_t v = 1; v <= nf; ++v) sv(v) = diagonal_sum(p, v) < 0.0 ? -1.0 : 1.0;
}

// ---- Preconditioner -----------------------------------------------------------------------

void coupling_build_precon(pde* problem, const sparsemx& a) {
  VEM_TRACE("coupling_build_precon");
  pde& p = *problem;
  padmonitor monitor(p.win->pad);
  vectord& d = p.sys->mvec.diagprecon;
  const bool cg = p.sys->opt.method[0] == sparsecg_orthomin;
  const int32_t nnodes = p.mesh != nullptr ? p.mesh->nodes.count : 0;
  const uint16_t nf = buildeq_nodal_fields(problem);
  // Each pass tries the current code and, on failure, falls back to a simpler one. The loop ends
  // because the diagonal case counts as built. The fallback is stored in method[1], so later calls
  // start from it.
  while (true) {
    const uint8_t code = p.sys->opt.method[1];
    bool built = true;
    switch (code) {
      case sparsecg_noprecon: vectord_resize(d, 0, d.capacity); break;
      case sparsecg_diprecon: sparsemx_diag_dip(d, a, cg); break;
      case sparsecg_ataprecon: sparsemx_ata_dip(d, a, true); break;
      case sparsecg_biprecon: {
        vectord& v = p.sys->mvec.colnorms;
        if (v.length != a.length) sparsemx_ata_dip(v, a, true);
        built = sparsemx_diag_bip(made(p.sys->sparse.precon), a, v, nf, nnodes, cg);
        break;
      }
      case sparsecg_luprecon: {
        sparsemx& f = made(p.sys->sparse.precon);
        // The factorization works in place, so it gets a copy and a keeps its values for the
        // solver.
        sparsemx_copyto(f, a);
        built = cg ? sparsemx_inchol_factor(f, loading_node_unknowns(problem), &monitor)
                   : sparsemx_inclu_factor(f, d, &monitor);
        break;
      }
      case sparsecg_bluprecon:
        // The symmetric solver keeps its band in the sparse precon matrix, while the other solvers
        // use a separate band matrix, created on first use.
        if (cg) {
          sparsemx& f = made(p.sys->sparse.precon);
          sparsemx_make_band(f, a, band_width(problem), &monitor);
          built = sparsemx_inchol_factor(f, loading_node_unknowns(problem), &monitor);
        } else {
          if (p.sys->band == nullptr) {
            vem_alloc(p.sys->band, 1);
            ::new (static_cast<void*>(p.sys->band)) bandmxd{};
          }
          sparsemx_make_band(*p.sys->band, a, band_width(problem), &monitor);
          built = bandmxd_lu_factor(*p.sys->band);
        }
        break;
      default: break;
    }
    if (built) return;
    if (p.sys->sparse.precon != nullptr) sparsemx_free(*p.sys->sparse.precon, true);
    // Blocks are the next try unless they are what just failed or are not allowed; so a failed
    // incomplete factor with two fields goes to blocks and then, if need be, to the diagonal.
    p.sys->opt.method[1] = code != sparsecg_biprecon && blocks_allowed(problem) ? sparsecg_biprecon
                                                                                : sparsecg_diprecon;
    char text[120];
    std::snprintf(text, sizeof text, "The %s preconditioner failed: using the %s preconditioner",
                  precon_names[code], precon_names[p.sys->opt.method[1]]);
    note(problem, text);
  }
}
