// bordered: the global unknowns of a system eliminated through its Schur complement, the
// node block solved by the problem's iterative solver.
#include "solve/bordered.h"
#include "assembly/sysdat.h"
#include "graphics/windat.h"

#include <algorithm>
#include <cmath>

#include "assembly/coupling.h"
#include "assembly/padmonitor.h"
#include "containers/vector2d.h"
#include "linalg/bandmxd.h"
#include "problem/pdedat.h"
#include "runtime/vem.h"
#include "solve/solvdat.h"

namespace {

// Empty operands for a problem without a preconditioner matrix or band. They live as long as the
// program, so the solver parts may refer to them freely.
const sparsemx no_matrix{};
const bandmxd no_band{};

// The entries of row i of m in the node columns: the row's columns ascend, so they come first.
int32_t node_entries(const vectorld& row, int32_t nodal) {
  // k counts from 0 and ends as the offset of the first global entry too. With nodal = 5 and
  // columns 1, 3, 6 the result is 2, and entry 2 is column 6.
  int32_t k = 0;
  while (k < row.length && row.indices[k] <= nodal) ++k;
  return k;
}

// Passing at least the present capacity means a smaller size never asks for less storage.
void sized(vectord& v, int32_t n) { vectord_resize(v, n, std::max(n, v.capacity)); }

bool failed(const sparsecg_result& r) {
  return r.status == sparsecg_no_convergence || r.status == sparsecg_breakdown;
}

// x := A^-1 b by the problem's solver on the node block.
sparsecg_result node_solve(pde& p, vectord& x, const vectord& b, double rel, double abs,
                           uint16_t maxit) {
  const solvdat_bordered& bd = p.solv->bordered;
  const int32_t nodal = bd.nodal;
  sized(x, nodal);
  // The caller's vector may still hold an earlier solution, as z does between the columns in
  // bordered_form, so the start is set to zero.
  for (int32_t i = 1; i <= nodal; ++i) x(i) = 0.0;
  const bordered_cg_parts cg = bordered_cg_parts_of(p, rel, abs, maxit, nodal);
  padmonitor monitor(p.win->pad);
  return sparsecg_cg(x, bd.block, cg.precon, b, p.sys->mvec.diagprecon, cg.band, p.pool,
                     cg.settings, &monitor);
}

// Gaussian elimination with partial pivoting of the k x k matrix S in place.
bool factor_schur(solvdat_bordered& bd) {
  const int32_t k = bd.extra;
  vectord& schur = bd.schur;
  vectorl& pivots = bd.pivots;
  double scale = 0.0;
  for (int32_t i = 1; i <= k * k; ++i) scale = std::max(scale, std::fabs(schur(i)));
  auto at = [&](int32_t i, int32_t j) -> double& { return schur((i - 1) * k + j); };
  for (int32_t c = 1; c <= k; ++c) {
    int32_t best = c;
    for (int32_t r = c + 1; r <= k; ++r)
      if (std::fabs(at(r, c)) > std::fabs(at(best, c))) best = r;
    pivots(c) = best;
    // The pivot is judged against the largest entry of the original matrix: with 1e6 there, it
    // must exceed 1e-8. The negated comparison also rejects a NaN pivot and an all-zero matrix.
    if (!(std::fabs(at(best, c)) > 1e-14 * scale)) return false;
    if (best != c)
      for (int32_t j = 1; j <= k; ++j) std::swap(at(best, j), at(c, j));
    for (int32_t r = c + 1; r <= k; ++r) {
      const double f = at(r, c) / at(c, c);
      // The multiplier takes the place of the entry it eliminates. For rows (4, 2) and (2, 3), f
      // is 0.5 and the last entry becomes 3 - 0.5 * 2 = 2.
      at(r, c) = f;
      for (int32_t j = c + 1; j <= k; ++j) at(r, j) -= f * at(c, j);
    }
  }
  return true;
}

// s := S^-1 s with the factored S.
void solve_schur(const solvdat_bordered& bd, vectord& s) {
  const int32_t k = bd.extra;
  const vectord& schur = bd.schur;
  const vectorl& pivots = bd.pivots;
  auto at = [&](int32_t i, int32_t j) { return schur((i - 1) * k + j); };
  for (int32_t c = 1; c <= k; ++c) {
    std::swap(s(c), s(pivots(c)));
    for (int32_t r = c + 1; r <= k; ++r) s(r) -= at(r, c) * s(c);
  }
  // Runs from the last row up, because row r needs the unknowns after it. The division relies on
  // factor_schur having accepted every pivot.
  for (int32_t r = k; r >= 1; --r) {
    double v = s(r);
    for (int32_t j = r + 1; j <= k; ++j) v -= at(r, j) * s(j);
    s(r) = v / at(r, r);
  }
}

}  // namespace

bordered_cg_parts bordered_cg_parts_of(const pde& p, double rel, double abs, uint16_t maxit,
                                       int32_t nunknowns) {
  return {p.sys->sparse.precon != nullptr ? *p.sys->sparse.precon : no_matrix,
          p.sys->band != nullptr ? *p.sys->band : no_band,
          {.method = p.sys->opt.method[0],
           .precon = p.sys->opt.method[1],
           .rel = rel,
           .abs = abs,
           .maxit = maxit,
           .nunknowns = nunknowns}};
}

// Splits m into node rows and columns (A), global columns (B), global rows (C) and their corner
// (D), then stores A^-1 B and the factored S. It must run before bordered_solve, which reads these
// results but takes C from the m it is given, so both calls need the same matrix. The return value
// is false when S is singular.
bool bordered_form(pde* problem, const sparsemx& m, int32_t node_unknowns, double rel,
                   uint16_t maxit) {
  VEM_TRACE("bordered_form");
  pde& p = *problem;
  solvdat_bordered& bd = p.solv->bordered;
  bd.nodal = node_unknowns;
  bd.extra = m.length - node_unknowns;
  const int32_t nodal = bd.nodal, extra = bd.extra;
  sparsemx& block = bd.block;
  vectord& columns = bd.columns;
  vectord& kept_norms = bd.kept_norms;
  sparsecg_result& column_result = bd.column_result;
  // Cleared so that a failure from an earlier matrix is not reported for this one.
  column_result = sparsecg_result{};
  sparsemx_resize(block, nodal, std::max(nodal, block.capacity));
  for (int32_t i = 1; i <= nodal; ++i) {
    const vectorld& row = m.row(i);
    vectorld& to = block.row(i);
    const int32_t n = node_entries(row, nodal);
    vectorld_resize(to, n, std::max(n, to.capacity));
    for (int32_t k = 0; k < n; ++k) {
      to.indices[k] = row.indices[k];
      to.values[k] = row.values[k];
    }
  }
  // The block's preconditioner may take the column norms of the block: the problem's stay.
  vectord& norms = p.sys->mvec.colnorms;
  sized(kept_norms, norms.length);
  for (int32_t i = 1; i <= norms.length; ++i) kept_norms(i) = norms(i);
  const int32_t had = norms.length;
  coupling_build_precon(problem, block);
  vectord_resize(norms, had, std::max(had, norms.capacity));
  for (int32_t i = 1; i <= had; ++i) norms(i) = kept_norms(i);
  sized(columns, nodal * extra);
  sized(bd.schur, extra * extra);
  vectorl_resize(bd.pivots, extra, std::max(extra, bd.pivots.capacity));
  // The pool is enlarged before work vectors are taken, so the references b and z are not held
  // across this resize.
  if (p.pool.capacity < p.pool.length + 16)
    vector2d_resize(p.pool, p.pool.length, p.pool.length + 16);
  vectord& b = vector2d_get_work(p.pool, nodal);
  vectord& z = vector2d_get_work(p.pool, nodal);
  for (int32_t g = 1; g <= extra; ++g) {
    // Column nodal + g of the node rows: B's column g.
    for (int32_t i = 1; i <= nodal; ++i) b(i) = 0.0;
    for (int32_t i = 1; i <= nodal; ++i) {
      const vectorld& row = m.row(i);
      for (int32_t k = node_entries(row, nodal); k < row.length; ++k)
        if (row.indices[k] == nodal + g) b(i) = row.values[k];
    }
    const sparsecg_result r = node_solve(p, z, b, rel, 0.0, maxit);
    // Only the first failed column is remembered, and the loop still fills the rest;
    // bordered_solve passes the failure on.
    if (failed(r) && !failed(column_result)) column_result = r;
    // The columns lie one after another: with nodal = 10, entry 3 of column 2 is at 13.
    for (int32_t i = 1; i <= nodal; ++i) columns((g - 1) * nodal + i) = z(i);
  }
  vector2d_free_work(z);
  vector2d_free_work(b);
  // S = D - C A^-1 B from the global rows.
  for (int32_t g = 1; g <= extra; ++g) {
    const vectorld& row = m.row(nodal + g);
    const int32_t own = node_entries(row, nodal);
    for (int32_t h = 1; h <= extra; ++h) {
      // Starting from 0 covers a global row with no stored entry in this column of D.
      double s = 0.0;
      for (int32_t k = own; k < row.length; ++k)
        if (row.indices[k] == nodal + h) s = row.values[k];
      for (int32_t k = 0; k < own; ++k)
        s -= row.values[k] * columns((h - 1) * nodal + row.indices[k]);
      bd.schur((g - 1) * extra + h) = s;
    }
  }
  // Kept in the problem as well as returned, since bordered_solve must not divide by the pivots of
  // a rejected matrix.
  bd.singular = !factor_schur(bd);
  return !bd.singular;
}

// Needs one iterative solve per right-hand side: the node unknowns are first found without the
// globals, then corrected with the stored columns.
sparsecg_result bordered_solve(pde* problem, const sparsemx& m, vectord& x, const vectord& b,
                               double rel, double abs, uint16_t maxit) {
  VEM_TRACE("bordered_solve");
  pde& p = *problem;
  const solvdat_bordered& bd = p.solv->bordered;
  const int32_t nodal = bd.nodal, extra = bd.extra;
  const vectord& columns = bd.columns;
  const sparsecg_result& column_result = bd.column_result;
  const int32_t n = nodal + extra;
  sized(x, n);
  if (p.pool.capacity < p.pool.length + 16)
    vector2d_resize(p.pool, p.pool.length, p.pool.length + 16);
  vectord& b1 = vector2d_get_work(p.pool, nodal);
  vectord& y = vector2d_get_work(p.pool, nodal);
  vectord& s = vector2d_get_work(p.pool, extra);
  for (int32_t i = 1; i <= nodal; ++i) b1(i) = b(i);
  sparsecg_result r = node_solve(p, y, b1, rel, abs, maxit);
  // s := S^-1 (b2 - C y), x := (y - A^-1 B s, s).
  for (int32_t g = 1; g <= extra; ++g) {
    const vectorld& row = m.row(nodal + g);
    const int32_t own = node_entries(row, nodal);
    double v = b(nodal + g);
    for (int32_t k = 0; k < own; ++k) v -= row.values[k] * y(row.indices[k]);
    s(g) = v;
  }
  // With no usable S the global unknowns are set to 0, x keeps the plain node solution y, and the
  // status tells the caller of the breakdown.
  if (bd.singular) {
    for (int32_t g = 1; g <= extra; ++g) s(g) = 0.0;
    r.status = sparsecg_breakdown;
  } else {
    solve_schur(bd, s);
  }
  for (int32_t i = 1; i <= nodal; ++i) {
    double v = y(i);
    for (int32_t g = 1; g <= extra; ++g) v -= columns((g - 1) * nodal + i) * s(g);
    x(i) = v;
  }
  for (int32_t g = 1; g <= extra; ++g) x(nodal + g) = s(g);
  vector2d_free_work(s);
  vector2d_free_work(y);
  // A failure of this solve keeps its own status; a failed column from bordered_form is reported
  // only when this solve did not fail.
  if (failed(column_result) && !failed(r)) {
    r.status = column_result.status;
    r.iterations = column_result.iterations;
  }
  // The residual is that of the whole system, |b - m x| / |b| (|b - m x| for b = 0).
  vectord& w = b1;
  // b1 is no longer needed as the node right-hand side, so its storage is reused, grown from nodal
  // to n entries for the full product.
  vectord_resize(w, n, std::max(n, w.capacity));
  sparsemx_mv(w, m, x);
  double rr = 0.0, bb = 0.0, xx = 0.0;
  for (int32_t i = 1; i <= n; ++i) {
    rr += (b(i) - w(i)) * (b(i) - w(i));
    bb += b(i) * b(i);
    xx += x(i) * x(i);
  }
  vector2d_free_work(b1);
  r.residual = bb > 0.0 ? std::sqrt(rr / bb) : std::sqrt(rr);
  // An overflow or NaN in x shows up in the residual, and such a result must not pass as
  // converged.
  if (!std::isfinite(r.residual) && r.status == sparsecg_converged) r.status = sparsecg_breakdown;
  // The root mean square of the solution: x = (3, 4, 0, 0) gives sqrt(25 / 4) = 2.5. An empty
  // system gives 0 without dividing.
  r.norm = n > 0 ? std::sqrt(xx / n) : 0.0;
  return r;
}

// Each container is reset to an empty value after its storage is released, so no stale pointer
// remains and a later bordered_form can size them anew. bordered_solve has nothing to work with
// until then.
void bordered_free(pde* problem) {
  solvdat_bordered& bd = problem->solv->bordered;
  sparsemx_free(bd.block, true);
  bd.block = sparsemx{};
  for (vectord* v : {&bd.columns, &bd.schur, &bd.kept_norms}) {
    vectord_free(*v);
    *v = vectord{};
  }
  vectorl_free(bd.pivots);
  bd.pivots = vectorl{};
  bd.nodal = bd.extra = 0;
  bd.singular = false;
}

int bordered_register() {
  VEM_TRACE("bordered");
  return 0;
}
