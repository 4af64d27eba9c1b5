// sparsechol: the sparse Cholesky factor over the library's compressed columns, in its
// simplicial LDL' form with D checked positive. The
// factored matrix is handed over as the lower triangle by columns, which is the upper
// triangle of the row table read row by row.
#include "linalg/sparsechol.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "runtime/debug.h"
#include "runtime/vem.h"

#ifdef QUORVEX_HAVE_CHOLMOD
#include <cholmod.h>
#endif

namespace {

double allowed_bytes(double budget) {
  if (budget > 0.0) return budget;
  const long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || size <= 0) return 1e9;
  return 0.5 * static_cast<double>(pages) * static_cast<double>(size);
}

// The largest relative difference between a(i, j) and a(j, i) within the tolerance, or
// false at the first pair beyond it.
bool symmetric(const sparsemx& a) {
  for (int32_t i = 1; i <= a.length; ++i) {
    const vectorld& row = a.row(i);
    for (int32_t k = 1; k <= row.length; ++k) {
      const int32_t j = row.index(k);
      if (j <= i || j > a.length) continue;
      const double aij = row.value(k), aji = sparsemx_fetch(a, j, i);
      if (std::fabs(aij - aji) > 1e-12 * std::max(std::fabs(aij), std::fabs(aji))) return false;
    }
  }
  return true;
}

}  // namespace

const char* sparsechol_status_name(sparsechol_status status) {
  switch (status) {
    case sparsechol_factored: return "factored";
    case sparsechol_unavailable: return "no sparse Cholesky in this build";
    case sparsechol_too_large: return "factor too large for the memory";
    case sparsechol_not_symmetric: return "matrix not symmetric";
    case sparsechol_not_definite: return "matrix not positive definite";
    case sparsechol_failed: return "factorization failed";
  }
  return "?";
}

#ifdef QUORVEX_HAVE_CHOLMOD

struct sparsechol::state {
  cholmod_common common;
  cholmod_factor* factor = nullptr;
  // The solve's result and workspace, kept between solves.
  cholmod_dense* x = nullptr;
  cholmod_dense* y = nullptr;
  cholmod_dense* e = nullptr;
};

bool sparsechol_available() { return true; }

namespace {

// Every pivot D(j) of the simplicial LDL' factor positive: the matrix is definite.
bool positive_pivots(const cholmod_factor& L) {
  if (L.is_super != 0 || L.is_ll != 0) return true;
  const int* p = static_cast<const int*>(L.p);
  const double* x = static_cast<const double*>(L.x);
  for (size_t j = 0; j < L.n; ++j)
    if (!(x[p[j]] > 0.0)) return false;
  return true;
}

}  // namespace

void sparsechol_free(sparsechol& f) {
  if (f.s == nullptr) return;
  cholmod_common& c = f.s->common;
  if (f.s->factor != nullptr) cholmod_free_factor(&f.s->factor, &c);
  for (cholmod_dense** d : {&f.s->x, &f.s->y, &f.s->e})
    if (*d != nullptr) cholmod_free_dense(d, &c);
  cholmod_finish(&c);
  delete f.s;
  f.s = nullptr;
  f.n = 0;
}

sparsechol_status sparsechol_factor(sparsechol& f, const sparsemx& a,
                                    const linsolve_settings& settings) {
  VEM_TRACE("sparsechol_factor");
  sparsechol_free(f);
  const int32_t n = a.length;
  if (!symmetric(a)) return sparsechol_not_symmetric;
  f.s = new sparsechol::state{};
  cholmod_common& c = f.s->common;
  cholmod_start(&c);
  c.print = 0;
  // The simplicial LDL' factorization: on meshes of the sizes met here it is faster than the
  // supernodal one over the reference BLAS, and it runs in this thread alone.
  c.supernodal = CHOLMOD_SIMPLICIAL;
  // A failure is reported through the status, not printed.
  c.error_handler = nullptr;
  int32_t nnz = 0;
  for (int32_t i = 1; i <= n; ++i) {
    const vectorld& row = a.row(i);
    for (int32_t k = 1; k <= row.length; ++k)
      if (row.index(k) >= i && row.index(k) <= n) ++nnz;
  }
  cholmod_sparse* m = cholmod_allocate_sparse(static_cast<size_t>(n), static_cast<size_t>(n),
                                              static_cast<size_t>(nnz), 1, 1, -1, CHOLMOD_REAL, &c);
  if (m == nullptr) {
    sparsechol_free(f);
    return sparsechol_failed;
  }
  int* p = static_cast<int*>(m->p);
  int* ix = static_cast<int*>(m->i);
  double* v = static_cast<double*>(m->x);
  int32_t at = 0;
  for (int32_t i = 1; i <= n; ++i) {
    p[i - 1] = at;
    const vectorld& row = a.row(i);
    for (int32_t k = 1; k <= row.length; ++k) {
      const int32_t j = row.index(k);
      if (j < i || j > n) continue;
      ix[at] = j - 1;
      v[at] = row.value(k);
      ++at;
    }
  }
  p[n] = at;
  sparsechol_status status = sparsechol_factored;
  f.s->factor = cholmod_analyze(m, &c);
  if (f.s->factor == nullptr) {
    status = sparsechol_failed;
  } else {
    const cholmod_factor& L = *f.s->factor;
    const double bytes =
        L.is_super != 0 ? 8.0 * static_cast<double>(L.xsize) + 4.0 * static_cast<double>(L.ssize)
                        : 12.0 * c.lnz;
    if (FILE* d = debug_stream())
      std::fprintf(d, "SPARSE CHOLESKY N=%d NNZ(L)=%g BYTES=%g ALLOWED=%g\n", n, c.lnz, bytes,
                   allowed_bytes(settings.budget));
    if (bytes > allowed_bytes(settings.budget)) {
      status = sparsechol_too_large;
    } else if (cholmod_factorize(m, f.s->factor, &c) == 0 || c.status == CHOLMOD_OUT_OF_MEMORY) {
      status = sparsechol_failed;
    } else if (c.status == CHOLMOD_NOT_POSDEF || f.s->factor->minor < static_cast<size_t>(n) ||
               !positive_pivots(*f.s->factor)) {
      status = sparsechol_not_definite;
    }
  }
  cholmod_free_sparse(&m, &c);
  if (status != sparsechol_factored) {
    sparsechol_free(f);
    return status;
  }
  f.n = n;
  return status;
}

void sparsechol_solve(sparsechol& f, const double* b, double* x, int32_t nrhs) {
  VEM_TRACE("sparsechol_solve");
  if (f.s == nullptr || f.n <= 0 || nrhs <= 0) return;
  cholmod_common& c = f.s->common;
  cholmod_dense rhs{};
  rhs.nrow = rhs.d = static_cast<size_t>(f.n);
  rhs.ncol = static_cast<size_t>(nrhs);
  rhs.nzmax = rhs.nrow * rhs.ncol;
  rhs.x = const_cast<double*>(b);
  rhs.xtype = CHOLMOD_REAL;
  rhs.dtype = CHOLMOD_DOUBLE;
  if (cholmod_solve2(CHOLMOD_A, f.s->factor, &rhs, nullptr, &f.s->x, nullptr, &f.s->y, &f.s->e,
                     &c) == 0)
    vem_fatal_here("SPARSE CHOLESKY SOLVE FAILED");
  std::memmove(x, f.s->x->x, sizeof(double) * rhs.nzmax);
}

#else

struct sparsechol::state {};

bool sparsechol_available() { return false; }
void sparsechol_free(sparsechol& f) {
  f.s = nullptr;
  f.n = 0;
}
sparsechol_status sparsechol_factor(sparsechol& f, const sparsemx& a,
                                    const linsolve_settings& settings) {
  sparsechol_free(f);
  (void)a;
  (void)settings;
  (void)allowed_bytes;
  (void)symmetric;
  return sparsechol_unavailable;
}
void sparsechol_solve(sparsechol&, const double*, double*, int32_t) {}

#endif

int sparsechol_register() {
  VEM_TRACE("sparsechol");
  return 0;
}
