// sparsechol: the sparse Cholesky factor of a symmetric positive definite matrix, made once
// and used for any number of right sides at a time. The factorization is the simplicial
// one of the system's sparse Cholesky library, on a fill-reducing ordering, single threaded.
// Where the library is missing from the build, where the matrix is not symmetric or not
// positive definite, or where the factor would not fit in the memory allowed, no factor is
// made and the caller solves iteratively instead.
#pragma once

#include <cstdint>

#include "linalg/linsolve.h"
#include "linalg/sparsemx.h"

enum sparsechol_status : uint8_t {
  sparsechol_factored = 0,
  sparsechol_unavailable,    // built without the library
  sparsechol_too_large,      // the factor would exceed the memory allowed
  sparsechol_not_symmetric,  // some a(i, j) and a(j, i) differ by more than roundoff
  sparsechol_not_definite,   // a pivot was not positive
  sparsechol_failed          // the library reported another failure (out of memory)
};

// One factor with its workspace; the zero record holds none.
struct sparsechol {
  struct state;
  state* s = nullptr;
  int32_t n = 0;  // the order of the factored matrix
};

const char* sparsechol_status_name(sparsechol_status status);
// Whether the build has the library.
bool sparsechol_available();

// Factors rows and columns 1 .. a.length of a (any factor f held before is released). a
// counts as symmetric when |a(i,j) - a(j,i)| <= 1e-12 max(|a(i,j)|, |a(j,i)|) for every
// stored entry (a missing entry being 0); its upper triangle is what is factored. Of the
// settings it reads the memory budget of the factor.
sparsechol_status sparsechol_factor(sparsechol& f, const sparsemx& a,
                                    const linsolve_settings& settings);
// x(:, k) := A^-1 b(:, k) for k = 1 .. nrhs, each column f.n values long and the columns
// stored one after another (x may be b). The factor's workspace grows to the widest block
// met and is kept.
void sparsechol_solve(sparsechol& f, const double* b, double* x, int32_t nrhs);
void sparsechol_free(sparsechol& f);

int sparsechol_register();
