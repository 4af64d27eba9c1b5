// timecg: the Orthomin and Lanczos recurrences of the solver driver on a weighted sum of
// matrices, preconditioned by a diagonal scaling on both sides or by the block matrix.
#include "linalg/timecg.h"

#include <cmath>
#include <utility>

#include "linalg/sparsecg.h"
#include "runtime/debug.h"
#include "runtime/vem.h"

namespace {

// Solves M x = b, with M = F1 A1 + F0 A0 + E, by short recurrences that need only products with M
// and, for Lanczos, with its transpose. The four entry points pack their arguments into a timeop
// and hand it to solve, which checks sizes, borrows work vectors from the pool and drives an
// iteration object. The order is fixed: start_residual, then passes of product (and
// shadow_product) followed by the updates of x and r, and finish last. The mean in the stopping
// test is kept by sparsecg, outside this code, so solve resets it before iterating.
enum class family : uint8_t { orthomin, lanczos };

// The operator and its preconditioner. With neither d nor p the preconditioner is the
// identity; the diagonal scales on both sides (x = D y), the block matrix as the solver
// driver's "obi" (split) and "lbi" (left) branches apply it.
struct timeop {
  // The matrices are held by reference and must outlive the timeop; the entry points build it on
  // the stack and use it within one call.
  const sparsemx& e;
  const sparsemx& a0;
  const sparsemx& a1;
  double f1, f0;
  const vectord* d;   // the diagonal, or null
  const sparsemx* p;  // the block matrix, or null
  family fam;

  // y := M x.
  void mv(vectord& y, const vectord& x) const {
    // This term sets y and the later ones add to it, so it has to come first. y and x are
    // different vectors in every call below.
    sparsemx_mv(y, f1, a1, x);
    sparsemx_mvsum(y, f0, a0, x);
    if (e.length > 0) sparsemx_mvsum(y, e, x);
  }
  // y := M^T x.
  void mtv(vectord& y, const vectord& x) const {
    sparsemx_mtv(y, f1, a1, x);
    sparsemx_mtvsum(y, f0, a0, x);
    if (e.length > 0) sparsemx_mtvsum(y, e, x);
  }
};

inline double dot(const vectord& a, const vectord& b) {
  double s = 0.0;
  for (int32_t i = 0; i < a.length; ++i) s += a.data[i] * b.data[i];
  return s;
}
inline void scale(vectord& y, const vectord& d, const vectord& x) {  // y = d o x, y may be x
  for (int32_t i = 0; i < x.length; ++i) y.data[i] = d.data[i] * x.data[i];
}
inline void copy(vectord& y, const vectord& x) {
  for (int32_t i = 0; i < x.length; ++i) y.data[i] = x.data[i];
}
inline void axpy(vectord& y, double a, const vectord& x) {  // y += a x
  for (int32_t i = 0; i < x.length; ++i) y.data[i] += a * x.data[i];
}
// Reads the old y before replacing it, so a direction is updated in place: x = 3, b = 0.5, y = 4
// gives 5.
inline void xpby(vectord& y, const vectord& x, double b) {  // y = x + b y
  for (int32_t i = 0; i < x.length; ++i) y.data[i] = x.data[i] + b * y.data[i];
}

// Work vectors are held by pointer because product may exchange q and t. The shadow vectors rt, pt
// and qt stay null for Orthomin, so shadow_product is for Lanczos only.
struct iteration {
  const timeop& op;
  vectord *r, *pv, *q, *t, *rt, *pt, *qt;

  // With x = 0 the residual is the right-hand side, preconditioned like the operator. Split and
  // left forms both begin with P b, so the family does not matter here.
  void start_residual(const vectord& b) {
    if (op.d != nullptr)
      scale(*r, *op.d, b);
    else if (op.p != nullptr)
      sparsemx_mv(*r, *op.p, b);
    else
      copy(*r, b);
  }

  // q := the preconditioned operator applied to p.
  void product() {
    if (op.d != nullptr) {
      scale(*t, *op.d, *pv);
      op.mv(*q, *t);
      scale(*q, *op.d, *q);
    } else if (op.p != nullptr && op.fam == family::orthomin) {
      sparsemx_mv(*t, *op.p, *pv);
      op.mv(*q, *t);
      sparsemx_mv(*t, *op.p, *q);
      // The result of the last product lies in t; exchanging the pointers makes it q without a
      // copy. A reference to *q taken before this call would then name the scratch vector.
      std::swap(q, t);
    } else if (op.p != nullptr) {
      op.mv(*t, *pv);
      sparsemx_mv(*q, *op.p, *t);
    } else {
      op.mv(*q, *pv);
    }
  }

  // qt := its transpose applied to pt.
  void shadow_product() {
    if (op.d != nullptr) {
      scale(*t, *op.d, *pt);
      op.mtv(*qt, *t);
      scale(*qt, *op.d, *qt);
    } else if (op.p != nullptr) {
      // The transpose of P M is M^T P^T, hence P^T first. t is free again, since product has left
      // its result in q.
      sparsemx_mtv(*t, *op.p, *pt);
      op.mtv(*qt, *t);
    } else {
      op.mtv(*qt, *pt);
    }
  }

  // The unknowns of the split forms back to those of the system.
  void finish(vectord& x) {
    // Lanczos with the block matrix falls through unchanged: left preconditioning alters the
    // equations, not the unknowns.
    if (op.d != nullptr) {
      scale(x, *op.d, x);
    } else if (op.p != nullptr && op.fam == family::orthomin) {
      sparsemx_mv(*t, *op.p, x);
      copy(x, *t);
    }
  }
};

double solve(const char* name, vectord& x, const timeop& op, const vectord& b, const vectord* w,
             vector2d_pool& pool, double rel, double abs, uint16_t maxit,
             linsolve_monitor* monitor) {
  FILE* dbg = debug_stream();
  bool lanczos = op.fam == family::lanczos;
  if (dbg != nullptr) {
    if (lanczos)
      std::fprintf(dbg, "%s\n", name);
    else
      std::fprintf(dbg, "%s F1=%g, F0=%g, REL=%g, ABS=%g\n", name, op.f1, op.f0, rel, abs);
  }
  if (op.a0.length == 0 || op.a1.length == 0) vem_fatal_here("BAD MATRIX");
  int32_t n = op.a1.length;
  if (b.length != n) vem_fatal_here("BAD RHS");
  if (op.a0.length != n || (op.e.length > 0 && op.e.length != n) ||
      (op.d != nullptr && op.d->length != n) || (op.p != nullptr && op.p->length != n))
    vem_fatal_here("MATRIX SIZE MISMATCH");
  if (maxit == 0) maxit = 1;

  sparsecg_loans held;
  iteration it{op, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  it.r = &held.take(pool, n);
  it.pv = &held.take(pool, n);
  it.q = &held.take(pool, n);
  it.t = &held.take(pool, n);
  if (lanczos) {
    it.rt = &held.take(pool, n);
    it.pt = &held.take(pool, n);
    it.qt = &held.take(pool, n);
  }
  // x is cleared before b is read for the residual, so the two must be distinct vectors.
  vectord_resize(x, n, n);
  vectord_copyto(x, 0.0);
  vectord& r = *it.r;
  it.start_residual(b);
  copy(*it.pv, r);
  if (lanczos) {
    copy(*it.rt, r);
    copy(*it.pt, r);
  }
  // rr0 only scales the reported convergence; 1 replaces a zero so that b = 0 does not divide by
  // zero.
  double rr = dot(r, r), rr0 = rr > 0.0 ? rr : 1.0;
  double rho = lanczos ? dot(*it.rt, r) : rr;
  uint16_t counter = 0, conv = 0;
  if (monitor != nullptr) {
    counter = monitor->report_count(0, lanczos ? "Lanczos" : "Orthomin", 1);
    conv = monitor->report_value(0, "Convergence", 1.0);
  }
  sparsecg_set_mean(1.0);
  double rel0 = rel, abs0 = abs, alpha = 0.0, beta = 0.0, norm = 0.0;
  // 32 bits are needed: maxit = 65535 gives a cap of 262140.
  int32_t cap = 4 * static_cast<int32_t>(maxit), k = 1;
  for (;; ++k) {
    if (k > maxit) {
      // The tolerances grow linearly: with maxit = 100 and rel = 1e-4, iteration 101 tests against
      // 2e-4 and iteration 102 against 3e-4.
      rel += rel0;
      abs += abs0;
    }
    if (monitor != nullptr) {
      monitor->update_count(counter, k);
      monitor->report_value(conv, "Convergence", rr / rr0);
    }
    // An exactly zero residual is the solution itself (b = 0 among them).
    if (rho == 0.0 && rr == 0.0) break;
    it.product();
    // Bound only after product, which may have exchanged q and t.
    vectord& q = *it.q;
    if (lanczos) {
      it.shadow_product();
      double den = dot(*it.pt, q);
      if (std::fabs(den) < 1e-18 * std::fabs(rho)) vem_fatal_here("LANCZOS BLOWUP");
      alpha = rho / den;
      if (std::fabs(alpha) < 1e-18) vem_fatal_here("LANCZOS FAILURE");
    } else {
      double den = dot(*it.pv, q);
      if (den == 0.0) vem_fatal_here("ORTHOMIN FAILURE!");
      alpha = rho / den;
    }
    // Without a preconditioner, for one unknown with M = 4 and b = 8: p = r = 8, rho = 64, q = 32,
    // so alpha = 64 / 256 = 0.25, x = 2 and r = 0. The next pass then leaves at the zero residual
    // test.
    axpy(x, alpha, *it.pv);
    axpy(r, -alpha, q);
    rr = dot(r, r);
    // beta is the ratio of the new rho to the previous one, so the previous value is saved before
    // either branch overwrites it.
    double old = rho;
    if (lanczos) {
      axpy(*it.rt, -alpha, *it.qt);
      rho = dot(*it.rt, r);
    } else {
      rho = rr;
    }
    beta = rho / old;
    xpby(*it.pv, r, beta);
    if (lanczos) xpby(*it.pt, *it.rt, beta);
    norm = std::sqrt(sparsecg_norm(x, w) / n);
    // k can pass 65535 when maxit is large; it is clamped because a plain cast to 16 bits would
    // wrap to a small number.
    double a = sparsecg_asymptote(static_cast<uint16_t>(k > 65535 ? 65535 : k), norm);
    if (k > 12 && a <= rel * sparsecg_mean() + abs) break;
    if (k > cap) break;
    if (monitor != nullptr && monitor->halt_requested()) break;
  }
  if (monitor != nullptr) {
    monitor->update_count(counter, k);
    monitor->report_value(conv, "Convergence", rr / rr0);
  }
  if (dbg != nullptr)
    std::fprintf(dbg,
                 lanczos ? "ITERATION %d, RTDOTR=%g, XNORM=%g, ALPHA=%g, BETA=%g\n"
                         : "ITERATION %d, RDOTR=%g, XNORM=%g, ALPHA=%g, BETA=%g\n",
                 k, lanczos ? rho : rr, norm, alpha, beta);
  // Must wait until the loop has ended: the recurrences update x in the split unknowns, and t is
  // still borrowed as scratch.
  it.finish(x);
  if (monitor != nullptr) {
    monitor->remove(conv);
    monitor->remove(counter);
  }
  return norm;
}

// Maps an empty diagonal to null, so that solve takes the identity branch instead of trapping on a
// length that differs from n.
const vectord* present(const vectord* d) { return d != nullptr && d->length > 0 ? d : nullptr; }

}  // namespace

double timecg_orthomin_tim(vectord& x, const sparsemx& e, const sparsemx& a0, const sparsemx& a1,
                           const vectord& b, const vectord* d, const vectord* w,
                           vector2d_pool& pool, double f1, double f0,
                           const linsolve_settings& settings, linsolve_monitor* monitor) {
  VEM_TRACE("timecg_orthomin_tim");
  timeop op{e, a0, a1, f1, f0, present(d), nullptr, family::orthomin};
  return solve("ORTHOMIN_TIM", x, op, b, w, pool, settings.rel, settings.abs, settings.maxit,
               monitor);
}

double timecg_orthomin_bit(vectord& x, const sparsemx& e, const sparsemx& a0, const sparsemx& a1,
                           const vectord& b, const sparsemx& p, const vectord* w,
                           vector2d_pool& pool, double f1, double f0,
                           const linsolve_settings& settings, linsolve_monitor* monitor) {
  VEM_TRACE("timecg_orthomin_bit");
  // The diagonal stays null because the iteration tests it before the block matrix. An empty P is
  // not read as the identity, unlike an empty D; it fails the size check.
  timeop op{e, a0, a1, f1, f0, nullptr, &p, family::orthomin};
  return solve("ORTHOMIN_BIT", x, op, b, w, pool, settings.rel, settings.abs, settings.maxit,
               monitor);
}

double timecg_lanczos_tim(vectord& x, const sparsemx& e, const sparsemx& a0, const sparsemx& a1,
                          const vectord& b, const vectord* d, const vectord* w, vector2d_pool& pool,
                          double f1, double f0, const linsolve_settings& settings,
                          linsolve_monitor* monitor) {
  VEM_TRACE("timecg_lanczos_tim");
  timeop op{e, a0, a1, f1, f0, present(d), nullptr, family::lanczos};
  return solve("LANCZOS_TIM", x, op, b, w, pool, settings.rel, settings.abs, settings.maxit,
               monitor);
}

double timecg_lanczos_bit(vectord& x, const sparsemx& e, const sparsemx& a0, const sparsemx& a1,
                          const vectord& b, const sparsemx& p, const vectord* w,
                          vector2d_pool& pool, double f1, double f0,
                          const linsolve_settings& settings, linsolve_monitor* monitor) {
  VEM_TRACE("timecg_lanczos_bit");
  timeop op{e, a0, a1, f1, f0, nullptr, &p, family::lanczos};
  return solve("LANCZOS_BIT", x, op, b, w, pool, settings.rel, settings.abs, settings.maxit,
               monitor);
}

int timecg_register() {
  VEM_TRACE("timecg");
  return 0;
}
