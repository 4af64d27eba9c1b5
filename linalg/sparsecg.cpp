// sparsecg: the iteration of every linear solve, its stagnation test and its end report.
// The iteration sequence is fixed; the status and the true residual tell how it ended.
#include "linalg/sparsecg.h"

#include <cmath>
#include <utility>

#include "linalg/sparsepack.h"
#include "runtime/debug.h"
#include "runtime/vem.h"

static const char* const method_names[4] = {"orthomin", "lanczos", "vandenberg", "filllu"};
static const char* const precon_names[7] = {"noprecon", "diprecon",  "ataprecon",  "biprecon",
                                            "luprecon", "bluprecon", "undefprecon"};

// The branches of method x preconditioner.
enum branch : uint8_t {
  // The values index the two string tables below, so the three lists must keep the same order.
  // Within each method the order is none, diagonal, block, incomplete factor, banded factor.
  ono,
  odi,
  obi,
  olu,
  olb,
  lno,
  ldi,
  lbi,
  llu,
  llb,
  vno,
  vdi,
  vbi,
  vlu,
  vlb,
  badswitch
};
static const char* const branch_names[] = {"ono", "odi", "obi", "olu",      "olb", "lno",
                                           "ldi", "lbi", "llu", "llb",      "vno", "vdi",
                                           "vbi", "vlu", "vlb", "badswitch"};
static const char* const branch_titles[] = {"Orthomin",       "Orthomin",
                                            "Orthomin",       "ICCG",
                                            "BCCG",           "Lanczos",
                                            "Lanczos",        "Lanczos",
                                            "ILU Lanczos",    "BLU Lanczos",
                                            "Vandenberg",     "Vandenberg",
                                            "Vandenberg",     "",
                                            "BLU Vandenberg", ""};

// Two preconditioner codes have no branch of their own: ataprecon shares the diagonal branches and
// undefprecon runs unpreconditioned. For example, method 1 with precon 4 gives llu, while method 3
// gives badswitch. The pair vlu is in the table although the solve refuses it, so a caller has to
// reject both badswitch and vlu.
static branch branch_of(uint8_t method, uint8_t precon) {
  static const branch table[3][7] = {{ono, odi, odi, obi, olu, olb, ono},
                                     {lno, ldi, ldi, lbi, llu, llb, lno},
                                     {vno, vdi, vdi, vbi, vlu, vlb, vno}};
  if (method > 2 || precon > 6) return badswitch;
  return table[method][precon];
}

// The history of solution norms (h[0] the most recent) and the running mean G; shared with
// the time-step solvers, which is why they outlive a solve.
static double history[12];
// Each solve sets this back to 1 but leaves the history as the previous solve left it.
static double mean_norm = 1.0;

double sparsecg_mean() { return mean_norm; }
void sparsecg_set_mean(double g) { mean_norm = g; }

// Both the mean and the changes are taken before v is pushed. The twelve stored norms and v make
// thirteen values, hence twelve changes: v against history[0], then eleven between neighbours.
double sparsecg_asymptote(uint16_t k, double v) {
  VEM_TRACE("sparsecg_asymptote_0");
  double g = 0.0;
  for (int j = 0; j < 11; ++j) g += history[j];
  mean_norm = g / 12.0;
  double s = (v - history[0]) * (v - history[0]);
  for (int j = 1; j < 12; ++j) s += (history[j] - history[j - 1]) * (history[j] - history[j - 1]);
  // Shifts from the old end down; going upward would smear history[0] over the whole array.
  for (int j = 11; j > 0; --j) history[j] = history[j - 1];
  history[0] = v;
  return k < 12 ? v : std::sqrt(s / 12.0);
}

double sparsecg_norm(const vectord& v) { return sparsecg_norm_l(v, v.length); }

double sparsecg_norm_l(const vectord& v, int32_t n) {
  double s = 0.0;
  for (int32_t i = 0; i < n; ++i) s += v.data[i] * v.data[i];
  return s;
}

// A weight that is null or of another length is ignored, and the plain sum of squares comes back.
double sparsecg_norm(const vectord& v, const vectord* w) {
  if (w == nullptr || w->length != v.length) return sparsecg_norm(v);
  double s = 0.0;
  for (int32_t i = 0; i < v.length; ++i) s += (v.data[i] * w->data[i]) * (v.data[i] * w->data[i]);
  return s;
}

int sparsecg_register() {
  VEM_TRACE("sparsecg");
  return 0;
}

const char* sparsecg_status_name(sparsecg_status status) {
  switch (status) {
    case sparsecg_converged: return "converged";
    case sparsecg_no_convergence: return "no convergence";
    case sparsecg_halted: return "halted";
    case sparsecg_breakdown: return "breakdown";
  }
  return "?";
}

// ---- Vector kernels ---------------------------------------------------------------------------

static inline double dot(const vectord& a, const vectord& b) {
  // The length is that of a, so b must hold at least as many entries.
  double s = 0.0;
  for (int32_t i = 0; i < a.length; ++i) s += a.data[i] * b.data[i];
  return s;
}
// Works entry by entry, so y may be x itself, as product() and finish() use it. The length is that
// of x; d may be longer, and y must already be large enough.
static inline void scaled(vectord& y, const vectord& d, const vectord& x) {  // y = d o x
  for (int32_t i = 0; i < x.length; ++i) y.data[i] = d.data[i] * x.data[i];
}
static inline void copy(vectord& y, const vectord& x) {
  for (int32_t i = 0; i < x.length; ++i) y.data[i] = x.data[i];
}
static inline void axpy(vectord& y, double a, const vectord& x) {  // y += a x
  for (int32_t i = 0; i < x.length; ++i) y.data[i] += a * x.data[i];
}
static inline void xpby(vectord& y, const vectord& x, double b) {  // y = x + b y
  for (int32_t i = 0; i < x.length; ++i) y.data[i] = x.data[i] + b * y.data[i];
}

namespace {

struct step_sums {
  double rr, xx;  // r.r, and x.x over the first `counted` entries
};

// One pass for x += alpha p and r -= alpha q and the sums over them, each in index order.
// A function of its own so that the sums stay in registers.
[[gnu::noinline]] step_sums step(vectord& x, vectord& r, const vectord& pv, const vectord& q,
                                 double alpha, int32_t counted, int32_t n) {
  double *xd = x.data, *rd = r.data;
  const double *pd = pv.data, *qd = q.data;
  double na = -alpha, rr = 0.0, xx = 0.0;
  // Entries below counted add to both sums, the rest only to rr. With n = 10 and counted = 6, xx
  // covers entries 0 to 5 and rr all ten. This needs 0 <= counted <= n, which the clamp in
  // sparsecg_cg ensures.
  for (int32_t i = 0; i < counted; ++i) {
    xd[i] += alpha * pd[i];
    rd[i] += na * qd[i];
    rr += rd[i] * rd[i];
    xx += xd[i] * xd[i];
  }
  for (int32_t i = counted; i < n; ++i) {
    xd[i] += alpha * pd[i];
    rd[i] += na * qd[i];
    rr += rd[i] * rd[i];
  }
  return {rr, xx};
}

// The packed copies of M and of the incomplete Cholesky factor for one solve, freed on
// every way out. A part that could not be packed stays null and its row-block kernels run.
struct packed {
  sparsepack m{};
  sparsepack_factor factor{};
  const sparsepack* mp = nullptr;
  const sparsepack_factor* fp = nullptr;
  packed(const sparsemx& a, const sparsemx& l, bool with_factor, bool packing) {
    // When M is not packed the factor is not tried either, so a non-null fp implies a non-null mp.
    // The fused path of solver::product() dereferences both on the strength of that.
    if (!packing || !sparsepack_pack(m, a)) return;
    mp = &m;
    if (with_factor && l.length == a.length && sparsepack_pack_factor(factor, l)) fp = &factor;
  }
  // mp and fp point into this same object, and the destructor frees what it holds; a copy would
  // point into the original and free its storage twice.
  packed(const packed&) = delete;
  packed& operator=(const packed&) = delete;
  ~packed() {
    sparsepack_free(m);
    sparsepack_free(factor);
  }
};

// The state of one solve. It owns nothing: the references and the work vectors belong to
// sparsecg_cg and must outlive it. The shadow vectors rt, pt and qt stay null except for Lanczos.
struct solver {
  const sparsemx& m;
  const sparsemx& p;
  const vectord& d;
  const bandmxd& band;
  branch br;
  const packed& pk;
  vectord *r, *pv, *q, *t, *rt, *pt, *qt;
  // With the packed factor the direction update p := r + beta p waits for the next
  // product, which does it in the pass of its back solve; `den` is then that product's
  // p.q, summed in the pass of its forward solve.
  bool direction_due = false;
  double due_beta = 0.0;
  bool den_ready = false;
  double den = 0.0;

  // True only in the olu and olb branches, since the factor is packed for no others.
  bool fused() const { return pk.fp != nullptr; }

  void mv(vectord& y, const vectord& x) const {
    if (pk.mp != nullptr)
      sparsepack_mv(y, *pk.mp, x);
    else
      sparsemx_mv(y, m, x);
  }
  void mtv(vectord& y, const vectord& x) const {
    if (pk.mp != nullptr)
      sparsepack_mtv(y, *pk.mp, x);
    else
      sparsemx_mtv(y, m, x);
  }
  void forward(vectord& y, const vectord& b) const {
    if (fused())
      sparsepack_forward(y, *pk.fp, b);
    else
      sparsemx_inchol_forward(y, p, b);
  }
  void back(vectord& y, const vectord& b) const {
    if (fused())
      sparsepack_back(y, *pk.fp, b);
    else
      sparsemx_inchol_back(y, p, b);
  }

  // The preconditioned start residual.
  void start_residual(const vectord& b) {
    // With x = 0 the residual is b itself, so only the preconditioner has to be applied. Orthomin
    // gets its left half and Lanczos the whole of it; the default also serves Vandenberg, which
    // iterates on the plain residual and preconditions in normal_step().
    switch (br) {
      case odi:
      case ldi: scaled(*r, d, b); break;
      case obi:
      case lbi: sparsemx_mv(*r, p, b); break;
      case olu:
      case olb: forward(*r, b); break;
      case llu: sparsemx_inclu_solve(*r, p, d, b); break;
      case llb: bandmxd_lu_solve(*r, band, b); break;
      default: copy(*r, b); break;
    }
  }

  // q := op(p).
  void product() {
    vectord& x = *pv;
    den_ready = false;
    if (fused()) {
      // Nothing is due on the first product, because the caller has already copied r into p. From
      // then on p is stale until this call brings it up to date.
      if (direction_due)
        sparsepack_update_back(*t, *pv, *r, due_beta, *pk.fp);
      else
        sparsepack_back(*t, *pk.fp, x);
      direction_due = false;
      den = sparsepack_mv_forward(*q, *pk.mp, *t, *pk.fp, *pv);
      den_ready = true;
      return;
    }
    // The Orthomin cases apply the preconditioner on both sides of M, which keeps the operator
    // symmetric when M is; the Lanczos cases apply it after M only. Vandenberg takes the default,
    // the bare product.
    switch (br) {
      case odi:
        scaled(*t, d, x);
        mv(*q, *t);
        scaled(*q, d, *q);
        break;
      case obi:
        sparsemx_mv(*t, p, x);
        mv(*q, *t);
        sparsemx_mv(*t, p, *q);
        // The result was built in t, so the pointers are exchanged instead of copying. After a
        // product q may therefore name another vector than before, and callers must read it
        // afresh.
        std::swap(q, t);
        break;
      case olu:
      case olb:
        sparsemx_inchol_back(*t, p, x);
        mv(*q, *t);
        sparsemx_inchol_forward(*q, p, *q);
        break;
      case ldi:
        mv(*q, x);
        scaled(*q, d, *q);
        break;
      case lbi:
        mv(*t, x);
        sparsemx_mv(*q, p, *t);
        break;
      case llu:
        mv(*t, x);
        sparsemx_inclu_solve(*q, p, d, *t);
        break;
      case llb:
        mv(*t, x);
        bandmxd_lu_solve(*q, band, *t);
        break;
      default: mv(*q, x); break;
    }
  }

  // qt := op^T(pt) for the Lanczos shadow.
  void shadow_product() {
    // Transposing reverses the order: op is the preconditioner after M, so here the transposed
    // preconditioner comes first and M^T last. The diagonal is its own transpose. t is
    // overwritten, which is harmless as product() has finished with it.
    switch (br) {
      case ldi: scaled(*t, d, *pt); break;
      case lbi: sparsemx_mtv(*t, p, *pt); break;
      case llu: sparsemx_inclu_solvet(*t, p, d, *pt); break;
      case llb: bandmxd_lu_solvet(*t, band, *pt); break;
      default: mtv(*qt, *pt); return;
    }
    mtv(*qt, *t);
  }

  // Vandenberg: h := C^T M^T r into t, z := C h; returns h.h and leaves z in the vector
  // returned through z (q, free at this point, or h itself).
  double normal_step(vectord*& z) {
    // h.h equals r . M z, so it serves as rho without a further product. With the diagonal, h = d
    // o (M^T r) and z = d o h. Since z lives in q or t, the caller must use it before the next
    // product() overwrites them.
    switch (br) {
      case vdi:
        mtv(*q, *r);
        scaled(*t, d, *q);
        scaled(*q, d, *t);
        z = q;
        break;
      case vbi:
        mtv(*q, *r);
        sparsemx_mtv(*t, p, *q);
        sparsemx_mv(*q, p, *t);
        z = q;
        break;
      case vlb:
        mtv(*q, *r);
        bandmxd_lu_solvet(*t, band, *q);
        bandmxd_lu_solve(*q, band, *t);
        z = q;
        break;
      default:
        mtv(*t, *r);
        z = t;
        break;
    }
    return dot(*t, *t);
  }

  // The back-transformation of the split-preconditioned unknowns.
  void finish(vectord& x) {
    // Orthomin iterates on y with x = C y, C being the right half of the preconditioner, so x
    // holds y until this runs. It must run exactly once. The Lanczos and Vandenberg branches
    // already hold the true unknowns.
    switch (br) {
      case odi: scaled(x, d, x); break;
      case obi:
        sparsemx_mv(*t, p, x);
        copy(x, *t);
        break;
      case olu:
      case olb: back(x, x); break;
      default: break;
    }
  }
};

}  // namespace

sparsecg_result sparsecg_cg(vectord& x, const sparsemx& m, const sparsemx& p, const vectord& b,
                            const vectord& d, const bandmxd& band, vector2d_pool& pool,
                            const linsolve_settings& settings, linsolve_monitor* monitor) {
  VEM_TRACE("sparsecg_cg_0");
  const uint8_t method = settings.method, precon = settings.precon;
  const int32_t nunknowns = settings.nunknowns;
  double rel = settings.rel, abs = settings.abs;
  uint16_t maxit = settings.maxit;
  branch br = branch_of(method, precon);
  FILE* dbg = debug_stream();
  if (dbg != nullptr)
    std::fprintf(dbg, "CG (%s,%s,%s) rel=%g abs=%g  M.length=%d  B.length=%d\n",
                 method < 4 ? method_names[method] : "?", precon < 7 ? precon_names[precon] : "?",
                 branch_names[br], rel, abs, m.length, b.length);
  if (br == badswitch) vem_fatal_here("Bad CG Method");
  if (br == vlu) vem_fatal_here("BAD CG METHOD");
  // Zero would divide by zero in the loosening exponent below.
  if (maxit == 0) maxit = 1;
  int32_t n = b.length;
  if (n != m.length) {
    if (dbg != nullptr) std::fprintf(dbg, "%s %d :: %d\n", "VECTOR LENGTH ERROR", n, m.length);
    vem_fatal_here("VECTOR LENGTH ERROR");
  }
  bool uses_d = br == odi || br == ldi || br == vdi || br == llu;
  if (uses_d && d.length < n) vem_fatal_here("VECTOR LENGTH ERROR");
  // Clamped to 0 .. n, the range step() relies on: -3 becomes 0, and 15 with n = 10 becomes 10.
  int32_t counted = nunknowns < 0 ? 0 : nunknowns > n ? n : nunknowns;

  sparsecg_loans held;
  packed pk(m, p, br == olu || br == olb, settings.packing);
  solver s{m, p, d, band, br, pk, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  s.r = &held.take(pool, n);
  s.pv = &held.take(pool, n);
  s.q = &held.take(pool, n);
  s.t = &held.take(pool, n);
  bool lanczos = method == sparsecg_lanczos, vandenberg = method == sparsecg_vandenberg;
  if (lanczos) {
    s.rt = &held.take(pool, n);
    s.pt = &held.take(pool, n);
    s.qt = &held.take(pool, n);
  }
  // Whatever x held is discarded. Starting from zero is what lets start_residual() work from b
  // alone.
  vectord_resize(x, n, n);
  vectord_copyto(x, 0.0);
  // These two can be bound once because product() exchanges only q and t.
  vectord &r = *s.r, &pv = *s.pv;

  s.start_residual(b);
  copy(pv, r);
  double rho;
  if (lanczos) {
    copy(*s.rt, r);
    copy(*s.pt, pv);
    rho = dot(*s.rt, r);
  } else if (vandenberg) {
    vectord* z = nullptr;
    rho = s.normal_step(z);
    copy(pv, *z);
  } else {
    rho = dot(r, r);
  }
  uint16_t counter = 0, conv = 0;
  if (monitor != nullptr) {
    counter = monitor->report_count(0, branch_titles[br], 1);
    conv = monitor->report_value(0, "Convergence", 1.0);
  }
  // With maxit = 50 the factor is 100^(1/50), about 1.096. The tolerances are 100 times looser at
  // iteration 100 and 100^3 times at iteration 200.
  double factor = std::pow(100.0, 1.0 / maxit);
  mean_norm = 1.0;
  double a = 1.0, alpha = 0.0, beta = 0.0, norm = 0.0;
  uint32_t t0 = vem_elapsed_ms(0);
  int32_t cap = 4 * static_cast<int32_t>(maxit);
  sparsecg_status status = sparsecg_converged;
  int32_t k = 1;
  auto residual_zero = [&] { return dot(r, r) == 0.0; };
  for (;; ++k) {
    if (k > maxit) {
      rel *= factor;
      abs *= factor;
    }
    if (monitor != nullptr) {
      monitor->update_count(counter, k);
      monitor->report_value(conv, "Convergence", a);
    }
    s.product();
    if (lanczos) s.shadow_product();
    // Bound inside the loop, after the product, because the obi branch exchanges q and t.
    vectord& q = *s.q;
    double den = s.den_ready  ? s.den
                 : lanczos    ? dot(*s.pt, q)
                 : vandenberg ? dot(q, q)
                              : dot(pv, q);
    // A zero denominator is accepted only when the residual is exactly zero, as with b = 0. Then
    // alpha is 0, the step changes nothing, and the loop leaves through its last test as converged
    // after one iteration. A NaN passes here and shows up in the norm or in the final residual.
    if (den != 0.0) {
      alpha = rho / den;
    } else if (rho == 0.0 && residual_zero()) {
      alpha = rho;
    } else {
      status = sparsecg_breakdown;
      break;
    }
    auto [rr, xx] = step(x, r, pv, q, alpha, counted, n);
    if (lanczos) axpy(*s.rt, -alpha, *s.qt);
    double old = rho;
    vectord* z = nullptr;
    // Must follow step(): rho belongs to the new residual, and normal_step() overwrites q, which
    // step() still reads.
    rho = lanczos ? dot(*s.rt, r) : vandenberg ? s.normal_step(z) : rr;
    // A zero rho is a breakdown only while the residual is nonzero. In Lanczos rt . r can vanish
    // though r does not; with rr = 0 the solution is exact and the loop goes on to its exits.
    if ((old == 0.0 || rho == 0.0) && rr != 0.0) {
      status = sparsecg_breakdown;
      break;
    }
    // Past the test above, old can be zero only when the residual is zero too, so the fallback
    // merely avoids 0 / 0.
    beta = old != 0.0 ? rho / old : rho;
    // The fused path leaves p untouched and records beta for the next product. If the loop ends
    // first the update is never made, and nothing afterwards reads p.
    if (s.fused()) {
      s.direction_due = true;
      s.due_beta = beta;
    } else {
      xpby(pv, vandenberg ? *z : r, beta);
    }
    if (lanczos) {
      xpby(*s.pt, *s.rt, beta);
    }
    // The root mean square of the iterated unknowns, which for preconditioned Orthomin are those
    // before finish(), not the x returned.
    norm = counted > 0 ? std::sqrt(xx / counted) : 0.0;
    // Tested before the push, since the history outlives the solve and one NaN would spoil the
    // sums that follow.
    if (!std::isfinite(norm)) {
      status = sparsecg_breakdown;
      break;
    }
    a = sparsecg_asymptote(static_cast<uint16_t>(k > 65535 ? 65535 : k), norm);
    // Iteration 13 is the first whose twelve changes all lie within this solve; at iteration 12
    // the oldest stored norm still comes from before it.
    if (k > 12 && a <= rel * mean_norm + abs) break;
    // Comes after the stagnation test, so an iteration that meets both counts as converged. With
    // maxit = 2 the cap is 8 and the loop stops at k = 9, before stagnation is ever tested.
    if (k > cap) {
      status = sparsecg_no_convergence;
      break;
    }
    if (monitor != nullptr && monitor->halt_requested()) {
      status = sparsecg_halted;
      break;
    }
    // The norm measures the node unknowns' step only: a right side that sits in the global
    // rows alone (a constraint's value) moves none of them at first, and is no breakdown.
    if (norm == 0.0 && residual_zero()) break;
  }
  uint32_t elapsed = vem_elapsed_ms(t0);
  if (dbg != nullptr) {
    std::fprintf(dbg, "ITERATION %d, RNORM=%g, XNORM=%g, ALPHA=%g, BETA=%g, %d MS/IT %g uS/NODE\n",
                 k, dot(r, r), norm, alpha, beta,
                 static_cast<int>(elapsed / static_cast<uint32_t>(k)),
                 1000.0 * elapsed / (static_cast<double>(n > 0 ? n : 1) * k));
    std::fprintf(dbg, "Test: (%g <= %g) or or (%d > %d)\n", a, rel * mean_norm + abs, k, cap);
  }
  // Runs on every exit, halts and breakdowns included, so the caller gets the last iterate in its
  // own unknowns.
  s.finish(x);
  // The true residual of what is returned, whatever the iteration measured.
  vectord& check = *s.q;
  // Uses M itself, without preconditioner, and borrows q, which the iteration no longer needs.
  s.mv(check, x);
  double rr = 0.0, bb = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    double e = b.data[i] - check.data[i];
    rr += e * e;
    bb += b.data[i] * b.data[i];
  }
  // For b = (3, 4) and an error of (0, 0.05) this is 0.05 / 5 = 0.01. A finite value never alters
  // the status: converged says that the norms settled, and the caller judges the accuracy from
  // this number.
  double residual = bb > 0.0 ? std::sqrt(rr / bb) : std::sqrt(rr);
  // Only converged is overruled; a halt or an exhausted iteration count keeps its own status.
  if (!std::isfinite(residual) && status == sparsecg_converged) status = sparsecg_breakdown;
  if (dbg != nullptr)
    std::fprintf(dbg, "CG END: %s after %d iterations, true relative residual %g\n",
                 sparsecg_status_name(status), k, residual);
  if (monitor != nullptr) {
    monitor->remove(conv);
    monitor->remove(counter);
  }
  return sparsecg_result{norm, status, residual, k};
}
