// matrixd: the small dense matrix of doubles, row-major and 1-based, with its linear algebra.
// Element blocks and reduced eigenproblems; nothing here is tuned for large orders.
#pragma once

#include <cstdint>

#include "containers/vectord.h"
#include "containers/vectorn.h"

// rows x cols elements in a block of `allocated` doubles; element (i, j) is data entry
// (i - 1) cols + j - 1. The zero record is an empty matrix without storage. The caller owns
// the record; the record owns its block and frees it with matrixd_free.
struct matrixd {
  uint16_t rows = 0;
  uint16_t cols = 0;
  int32_t allocated = 0;
  double* data = nullptr;

  double& operator()(int32_t i, int32_t j) { return data[(i - 1) * cols + j - 1]; }
  const double& operator()(int32_t i, int32_t j) const { return data[(i - 1) * cols + j - 1]; }
};

// Orders are 0 to 65535 ("MATRIX DIMENSION ERROR" otherwise). Results are resized with
// matrixd_resize, so storage grows as needed and old elements keep their flat order.

// ---- Lifecycle -------------------------------------------------------------------------

// m must own no storage ("NEW MATRIX ALREADY ALLOCATED").
void matrixd_new(matrixd& m, int32_t rows, int32_t cols);
// Grows the block to exactly rows x cols when that is more than it holds, copying the old
// elements as a flat sequence (a changed column count moves them); never shrinks.
void matrixd_resize(matrixd& m, int32_t rows, int32_t cols);
void matrixd_free(matrixd& m);
void matrixd_copyto(matrixd& dst, const matrixd& src);
void matrixd_copyto(matrixd& m, double value);  // every element
// dst(r0 + i, c0 + j) = src(i, j) over all of src; dst must already hold that block. In
// both block copies dst must not be src ("MATRIX OVERWRITE").
void matrixd_copyblock(matrixd& dst, const matrixd& src, int32_t r0, int32_t c0);
// dst (resized to rows x cols) = the block of src whose first element is src(r0 + 1, c0 + 1).
void matrixd_copyblock(matrixd& dst, const matrixd& src, int32_t r0, int32_t c0, int32_t rows,
                       int32_t cols);

// ---- Element-wise and scalar operations ------------------------------------------------
// Results may be operands here (every element is read before it is written), except in
// the block additions.

void matrixd_add(matrixd& c, const matrixd& a, const matrixd& b);  // c = a + b
void matrixd_addto(matrixd& a, const matrixd& b);                  // a = a + b
void matrixd_addto(matrixd& a, double s, const matrixd& b);        // a = a + s b
void matrixd_addto(matrixd& a, double s);                          // a = a + s
// dst(r0 + i, c0 + j) += src(i, j), or += s src(i, j); dst must hold the block and must
// not be src.
void matrixd_addblock(matrixd& dst, const matrixd& src, int32_t r0, int32_t c0);
void matrixd_addblock(matrixd& dst, double s, const matrixd& src, int32_t r0, int32_t c0);
void matrixd_sub(matrixd& c, const matrixd& a, const matrixd& b);  // c = a - b
void matrixd_subto(matrixd& a, const matrixd& b);                  // a = a - b
void matrixd_subto(matrixd& a, double s);                          // a = a - s
void matrixd_multo(matrixd& a, double s);                          // a = s a
// a = a b through a scratch matrix; b may be a.
void matrixd_multo(matrixd& a, const matrixd& b);
// Multiplies the rows x cols block of a at offset (r0, c0) by s.
void matrixd_mulblock(matrixd& a, double s, int32_t r0, int32_t c0, int32_t rows, int32_t cols);
void matrixd_identity(matrixd& m, int32_t n);
void matrixd_transpose(matrixd& a);                        // in place, any shape
void matrixd_transpose(matrixd& dst, const matrixd& src);  // dst may be src
// Plain row-major arrays: a is n x n; src is rows x cols, dst (cols x rows) must not
// overlap it.
void matrixd_transpose(double* a, int32_t n);
void matrixd_transpose(double* dst, const double* src, int32_t rows, int32_t cols);
void matrixd_rowsum(const matrixd& m, vectord& y);   // y(i) = sum of row i
void matrixd_rowsum2(const matrixd& m, vectord& y);  // y(i) = sum of squares of row i
void matrixd_rowclear(matrixd& m, int32_t i);
void matrixd_colclear(matrixd& m, int32_t j);
// Smallest and largest element; an empty matrix gives 1e300 and -1e300.
void matrixd_minmax(const matrixd& m, double& smallest, double& largest);
double matrixd_norm_l1(const matrixd& m);  // sum of the absolute values

// ---- Products --------------------------------------------------------------------------
// Shapes must agree ("MATRIX DIMENSION ERROR"); a result that is one of the operands is
// "MATRIX OVERWRITE". Sum and difference forms need a result of the right shape already.
// The plain-array forms take row-major blocks and check only that the result is not an
// operand pointer; partial overlaps are the caller's to avoid.

void matrixd_mm(matrixd& c, const matrixd& a, const matrixd& b);            // c = a b
void matrixd_mm(matrixd& c, double s, const matrixd& a, const matrixd& b);  // c = s a b
// c (n x p) = a (n x m) b (m x p).
void matrixd_mm(double* c, const double* a, const double* b, int32_t n, int32_t m, int32_t p);
void matrixd_mmsum(matrixd& c, const matrixd& a, const matrixd& b);             // c += a b
void matrixd_mmt(matrixd& c, const matrixd& a, const matrixd& b);               // c = a b^T
void matrixd_mmtsum(matrixd& c, const matrixd& a, const matrixd& b);            // c += a b^T
void matrixd_mmtsum(matrixd& c, double s, const matrixd& a, const matrixd& b);  // c += s a b^T
// c (n x p) += a (n x m) b^T, b being p x m.
void matrixd_mmtsum(double* c, const double* a, const double* b, int32_t n, int32_t m, int32_t p);

// y is resized to the result length; x must have the matching length. The array forms read
// x and write y with as many entries as the product needs.
void matrixd_mv(vectord& y, const matrixd& a, const vectord& x);  // y = a x
void matrixd_mv(double* y, const matrixd& a, const double* x);
void matrixd_mvsum(vectord& y, const matrixd& a, const vectord& x);            // y += a x
void matrixd_mvsum(vectord& y, double s, const matrixd& a, const vectord& x);  // y += s a x
void matrixd_mvsum(double* y, const matrixd& a, const double* x);
void matrixd_mvdif(vectord& y, const matrixd& a, const vectord& x);  // y -= a x
void matrixd_mvdif(double* y, const matrixd& a, const double* x);
void matrixd_mtv(vectord& y, const matrixd& a, const vectord& x);  // y = a^T x
void matrixd_mtv(double* y, const matrixd& a, const double* x);
void matrixd_mtvsum(vectord& y, const matrixd& a, const vectord& x);            // y += a^T x
void matrixd_mtvsum(vectord& y, double s, const matrixd& a, const vectord& x);  // y += s a^T x
void matrixd_mtvsum(double* y, const matrixd& a, const double* x);

// ---- Printing into the debug file (nothing while it is closed) -------------------------

void matrixd_print(const matrixd& m, const char* title);
// The same layout for a plain row-major array of rows x cols doubles.
void matrixd_print_matrix(const double* data, int32_t rows, int32_t cols, const char* title);

// ---- Inversion and factorizations ------------------------------------------------------

// Inverts a square matrix in place. A singular one is left as the identity and gives false.
bool matrixd_invert(matrixd& m);
// LU factors of a square a in place (Crout, implicit row scaling, partial pivoting); vv and
// indx are resized to the order. Returns the permutation parity, 0 for an empty matrix. A
// zero row is fatal ("Singular Matrix in LU_FAC"); a zero pivot becomes 1e-20.
double matrixd_lu_fac(matrixd& a, vectord& vv, vectorn& indx);
// Solves with the factors; b is overwritten by the solution.
void matrixd_lu_sol(const matrixd& a, const vectorn& indx, vectord& b);
// Solves for every column of b into x (resized to b's shape; x may be b).
void matrixd_lu_sol(const matrixd& a, const vectorn& indx, const matrixd& b, matrixd& x);
// Back substitution with the upper factor alone; b is overwritten.
void matrixd_lu_back(const matrixd& a, vectord& b);
double matrixd_det(const matrixd& a, double parity);
// Cholesky factor of a (of -a when negate is non-zero) into l, resized to n x n: the lower
// triangle, mirrored into the upper one, with the reciprocal square roots of the pivots on
// the diagonal. Returns 1 when every pivot was positive, else 0 (the factor is completed
// with |pivot|). l may be a.
uint8_t matrixd_chol_factor(const matrixd& a, matrixd& l, uint8_t negate);
// y = L^-1 b, x = L^-T y, x = (L L^T)^-1 b with such a factor; results may be inputs.
void matrixd_chol_forward(const matrixd& l, vectord& y, const vectord& b);
void matrixd_chol_back(const matrixd& l, vectord& x, const vectord& y);
void matrixd_chol_solve(const matrixd& l, vectord& x, const vectord& b);

// ---- Eigen routines --------------------------------------------------------------------

// Eigenvalues d (unordered) and eigenvectors (columns of v) of the symmetric a, by cyclic
// Jacobi rotations on a copy; a is unchanged and v may be a. Fatal "Convergence Failure."
// after 50 sweeps.
void matrixd_jacobi(const matrixd& a, vectord& d, matrixd& v);
// r = V diag(|lambda|^(-1/2^p)) V^T from the eigen decomposition of the symmetric a: the
// inverse square root for p = 1, the inverse for p = 0. r may be a.
void matrixd_insqrt(matrixd& r, const matrixd& a, int32_t p);
void matrixd_symmetrize(matrixd& a);  // a = (a + a^T) / 2
// Householder reduction of the symmetric a to tridiagonal form: d the diagonal, e(i) the
// element coupling i - 1 and i (e(1) = 0); a becomes the orthogonal transformation.
void matrixd_tred2(matrixd& a, vectord& d, vectord& e);
// Implicit-shift QL on the tridiagonal (d, e) in the layout tred2 leaves; d becomes the
// eigenvalues, e is destroyed, and the columns of z (the transformation on entry, identity
// for a plain tridiagonal matrix) become the eigenvectors. Returns 0, stopping, when one
// eigenvalue needs more than 30 iterations, else 1.
uint8_t matrixd_tqli(vectord& d, vectord& e, matrixd& z);
// a x = lambda b x for symmetric a and symmetric definite b: eigenvalues by ascending
// magnitude into lambda, unit eigenvectors in the columns of x (which may be a or b).
// Returns 0 when the Cholesky factor of b (of -b when b(1, 1) < 0) had a pivot that was
// not positive, or when the QL iteration failed; else 1. Shapes that disagree are fatal
// ("Dimension Error").
uint8_t matrixd_gen_eig(const matrixd& a, const matrixd& b, vectord& lambda, matrixd& x);

int matrixd_register();
