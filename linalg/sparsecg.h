// sparsecg: the preconditioned conjugate-gradient-type driver behind every linear solve.
// Orthomin (split preconditioning), Lanczos (biconjugate, left) and Vandenberg (normal equations).
#pragma once

#include <cstdint>

#include "containers/vector2d.h"
#include "containers/vectord.h"
#include "linalg/bandmxd.h"
#include "linalg/linsolve.h"
#include "linalg/sparsemx.h"

enum : uint8_t {
  sparsecg_orthomin = 0,
  sparsecg_lanczos = 1,
  sparsecg_vandenberg = 2,
  sparsecg_filllu = 3
};
enum : uint8_t {
  sparsecg_noprecon = 0,
  sparsecg_diprecon = 1,
  sparsecg_ataprecon = 2,
  sparsecg_biprecon = 3,
  sparsecg_luprecon = 4,
  sparsecg_bluprecon = 5,
  sparsecg_undefprecon = 6
};

// How a solve ended.
enum sparsecg_status : uint8_t {
  sparsecg_converged = 0,   // the stagnation test held (or the right-hand side was zero)
  sparsecg_no_convergence,  // stopped after 4 maxit iterations
  sparsecg_halted,          // the monitor asked to halt
  sparsecg_breakdown  // a zero denominator or rho with a nonzero residual, or a norm not finite
};

struct sparsecg_result {
  double norm;  // the last solution norm of the iteration
  sparsecg_status status;
  double residual;  // |b - M x| / |b| of the returned x (|b - M x| when b = 0)
  int32_t iterations;
};

const char* sparsecg_status_name(sparsecg_status status);

// Solves M x = b from x = 0 by the settings' method and preconditioner. P is the block
// matrix or the incomplete factor, d the diagonal vector or the incomplete-LU pivots, band
// the factored band; only those the branch uses need to be built. After maxit iterations
// (0 taken as 1) rel and abs loosen by 100^(1/maxit) per iteration; the solve ends at the
// latest after 4 maxit + 1 iterations. The monitor may be null. Method 3, and Vandenberg
// with "luprecon", are fatal traps.
sparsecg_result sparsecg_cg(vectord& x, const sparsemx& m, const sparsemx& p, const vectord& b,
                            const vectord& d, const bandmxd& band, vector2d_pool& pool,
                            const linsolve_settings& settings, linsolve_monitor* monitor);

// Pushes the norm v of iteration k into the history and returns the stagnation measure:
// v itself before iteration 12, then the root mean square of the last twelve changes.
double sparsecg_asymptote(uint16_t k, double v);
// The running mean of the earlier norms that the stopping test scales rel by.
double sparsecg_mean();
void sparsecg_set_mean(double g);

double sparsecg_norm(const vectord& v);                    // sum of squares
double sparsecg_norm_l(const vectord& v, int32_t n);       // over entries 1 .. n
double sparsecg_norm(const vectord& v, const vectord* w);  // sum of (v w)^2 when w fits
// Work vectors on loan from the pool for one solve, given back on every way out (fatal
// traps included); at most seven.
struct sparsecg_loans {
  vectord* v[7] = {};
  int count = 0;
  vectord& take(vector2d_pool& pool, int32_t n) {
    vectord& w = vector2d_get_work(pool, n);
    v[count++] = &w;
    return w;
  }
  sparsecg_loans() = default;
  sparsecg_loans(const sparsecg_loans&) = delete;
  sparsecg_loans& operator=(const sparsecg_loans&) = delete;
  ~sparsecg_loans() {
    for (int i = 0; i < count; ++i) vector2d_free_work(*v[i]);
  }
};

int sparsecg_register();
