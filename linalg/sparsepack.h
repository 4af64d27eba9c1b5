// sparsepack: the rows of a sparse matrix laid end to end in contiguous arrays, and an
// incomplete Cholesky factor split the same way into its parts before, at and after each
// row's pivot. The solver driver packs its matrix and factor once per solve, so that every
// product and triangular solve streams through memory instead of visiting one block per
// row. Each kernel takes every sum from 0 in the row's own order, exactly as the row-block
// kernel of linalg/sparsemx does, so the results are the same bit for bit.
#pragma once

#include <cstdint>

#include "containers/vectord.h"
#include "linalg/sparsemx.h"

// Row i (1-based) holds the entries start[i-1] .. start[i]-1 of cols (1-based columns, in the
// row's order) and values. The zero record holds nothing.
struct sparsepack {
  int32_t length = 0;
  int32_t* start = nullptr;
  int32_t* cols = nullptr;
  double* values = nullptr;
};

// The factor row by row: `lower` the entries before the pivot (those of columns below the
// row), pivot[i-1] the pivot entry's value (the inverse of the diagonal of L), `upper`
// the entries after it.
struct sparsepack_factor {
  sparsepack lower, upper;
  double* pivot = nullptr;
};

// p := m. False, with p left empty, when m has more entries than a 32-bit offset counts.
bool sparsepack_pack(sparsepack& p, const sparsemx& m);
// f := the factor l made by sparsemx_inchol_factor. False, with f left empty, when some row
// lacks its pivot entry (a column not below the row), or l is too large for sparsepack_pack.
bool sparsepack_pack_factor(sparsepack_factor& f, const sparsemx& l);
void sparsepack_free(sparsepack& p);
void sparsepack_free(sparsepack_factor& f);

// y = M x and y = M^T x as sparsemx_mv and sparsemx_mtv give them; y and x hold length
// entries and differ.
void sparsepack_mv(vectord& y, const sparsepack& m, const vectord& x);
void sparsepack_mtv(vectord& y, const sparsepack& m, const vectord& x);

// L y = b and L^T y = b as sparsemx_inchol_forward and sparsemx_inchol_back give them; y
// and b hold length entries and may be the same vector.
void sparsepack_forward(vectord& y, const sparsepack_factor& f, const vectord& b);
void sparsepack_back(vectord& y, const sparsepack_factor& f, const vectord& b);

// One descending pass for d := r + beta d followed by L^T t = d; d, r and t differ.
void sparsepack_update_back(vectord& t, vectord& d, const vectord& r, double beta,
                            const sparsepack_factor& f);
// One ascending pass for q := M t followed by L q = q (in place), returning the sum of
// w(i) q(i) in index order; q differs from t and w.
double sparsepack_mv_forward(vectord& q, const sparsepack& m, const vectord& t,
                             const sparsepack_factor& f, const vectord& w);
