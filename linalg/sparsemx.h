// sparsemx: the row-compressed sparse matrix under every global system, with its scaling,
// preconditioners, incomplete factorizations, band extraction, renumbering and eigenvalue
// estimates.
#pragma once

#include <cstdint>
#include <cstdio>

#include "containers/matrixd.h"
#include "containers/vectord.h"
#include "containers/vectorl.h"
#include "containers/vectorld.h"
#include "linalg/linsolve.h"

struct bandmxd;

// `length` rows in use out of `capacity` slots; row i is row(i), a sparse vector whose
// indices are the 1-based columns, ascending and without repeats (the one exception: a
// column that sparsemx_storex appends goes to the end of its row). Every search below
// relies on that order. Slots beyond `length` keep their storage until the matrix is freed.
// The zero record is a matrix without slots.
struct sparsemx {
  int32_t length = 0;
  int32_t capacity = 0;
  vectorld* rows = nullptr;

  vectorld& row(int32_t i) { return rows[i - 1]; }
  const vectorld& row(int32_t i) const { return rows[i - 1]; }
};

// Relative size below which an incomplete-LU or band-LU pivot counts as zero: a pivot
// whose magnitude is at most this times the largest magnitude of its row is refused.
constexpr double sparsemx_pivot_tolerance = 1e-12;

// ---- Creation, sizing and release -------------------------------------------------------

// m must hold no slots ("NEW LMAP ALREADY ALLOCATED").
void sparsemx_new(sparsemx& m, int32_t length, int32_t capacity);
// Grows the slot table when capacity exceeds it (every old slot keeps its row), then sets
// length; a smaller capacity changes only length.
void sparsemx_resize(sparsemx& m, int32_t length, int32_t capacity);
// dst takes src's shape: its length and capacity, and each row's length and capacity.
void sparsemx_resize(sparsemx& dst, const sparsemx& src);
// dst takes src's pattern with every value 0.
void sparsemx_image(sparsemx& dst, const sparsemx& src);
// Releases the slot table, and with with_rows the storage of every row it holds. A table
// that only borrows the rows of another matrix is freed without them.
void sparsemx_free(sparsemx& m, bool with_rows);
int sparsemx_register();

// ---- Element access (untraced: called per entry by the assembly) ------------------------

// The value at (i, j); 0 when i exceeds length or the row lacks column j.
double sparsemx_fetch(const sparsemx& m, int32_t i, int32_t j);
// Position (1-based) of column j in row i, or 0 when the row is beyond length or lacks it.
int32_t sparsemx_position(const sparsemx& m, int32_t i, int32_t j);
// Sets (i, j). A row beyond length does nothing; a column the row lacks changes nothing
// and writes the row to the debug file titled "ROW".
void sparsemx_store(sparsemx& m, int32_t i, int32_t j, double v);
// Adds v at (i, j) and returns the new value; fatal "BAD MATRIX MAP ROW" for a row beyond
// length and "ADDTO BAD ELEMENT" (after a debug line) for a column the row lacks.
double sparsemx_addto(sparsemx& m, int32_t i, int32_t j, double v);
// Sets (i, j), appending the column at the end of the row when the row lacks it (the row
// grows by 16 entries when full). Fatal "BAD MATRIX MAP ROW" for a row beyond length.
void sparsemx_storex(sparsemx& m, int32_t i, int32_t j, double v);

// ---- Whole-matrix operations ------------------------------------------------------------

void sparsemx_negate(sparsemx& m);
// The diagonal is the first entry of a row whose column is not below the row number.
void sparsemx_offset(sparsemx& m, double d);     // diagonal += d
void sparsemx_emphasize(sparsemx& m, double f);  // diagonal *= 1 + f
void sparsemx_clear(sparsemx& m);                // every value 0, the pattern stays
void sparsemx_clear_row(sparsemx& m, int32_t i);
// Row i becomes d on its diagonal and 0 elsewhere, and column i is cleared as far as the
// (structurally symmetric) pattern reaches.
void sparsemx_clear_rowcol(sparsemx& m, int32_t i, double d);
void sparsemx_clear_col(sparsemx& m, int32_t j);
void sparsemx_copyto(sparsemx& dst, const sparsemx& src);
void sparsemx_copyto(sparsemx& dst, const sparsemx& src, double s);  // values times s
// dst += s src, entries matched by position: equal length and row lengths ("MATRIX SIZE
// MISMATCH" otherwise).
void sparsemx_addto(sparsemx& dst, const sparsemx& src, double s);
// The values of src in dst's pattern; a nonzero src entry dst lacks is "CAN'T COPYTO".
void sparsemx_copy_remap(sparsemx& dst, const sparsemx& src);
// dst(perm[i], perm[j]) := src(i, j); dst, src and perm of equal length ("SIZE MISMATCH").
void sparsemx_copy_reorder(sparsemx& dst, const sparsemx& src, const vectorl& perm);
// dst (holding src's pattern already) := (src + src^T) / 2.
void sparsemx_symmetrize(sparsemx& dst, const sparsemx& src);
void sparsemx_explode(matrixd& dense, const sparsemx& m);

// ---- Products ---------------------------------------------------------------------------
// y is resized to length when its length differs and must not be x. The forward products
// need x of length entries ("VECTOR LENGTH ERROR" after a debug line).

void sparsemx_mv(vectord& y, const sparsemx& m, const vectord& x);               // y = M x
void sparsemx_mv(vectord& y, double s, const sparsemx& m, const vectord& x);     // y = s M x
void sparsemx_mvsum(vectord& y, const sparsemx& m, const vectord& x);            // y += M x
void sparsemx_mvsum(vectord& y, double s, const sparsemx& m, const vectord& x);  // y += s M x
void sparsemx_mtv(vectord& y, const sparsemx& m, const vectord& x);              // y = M^T x
void sparsemx_mtv(vectord& y, double s, const sparsemx& m, const vectord& x);    // y = s M^T x
void sparsemx_mtvsum(vectord& y, const sparsemx& m, const vectord& x);           // y += M^T x
void sparsemx_mtvsum(vectord& y, double s, const sparsemx& m, const vectord& x);

void sparsemx_rowsum(vectord& v, const sparsemx& m);
void sparsemx_colsum(vectord& v, const sparsemx& m);
// v(i) = sum of |values| of row i; returns the largest (0 for an empty matrix).
double sparsemx_norm_l1(const sparsemx& m, vectord& v);

// ---- Debug output -----------------------------------------------------------------------

void sparsemx_print(FILE* file, const sparsemx& m, const char* title);
void sparsemx_print_map(FILE* file, const sparsemx& m, const char* title);
void sparsemx_map_map(FILE* file, const sparsemx& m, const char* title);
void sparsemx_map_diag(FILE* file, const sparsemx& m, const char* title);

// ---- Scaling (D has one entry per row; no length is compared) ---------------------------

void sparsemx_pre_scale_matrix(sparsemx& m, const vectord& d);     // row i times D(i)
void sparsemx_post_scale_matrix(sparsemx& m, const vectord& d);    // column j times D(j)
void sparsemx_pre_unscale_matrix(sparsemx& m, const vectord& d);   // row i over D(i)
void sparsemx_post_unscale_matrix(sparsemx& m, const vectord& d);  // column j over D(j)

// ---- Diagonal and block preconditioners -------------------------------------------------

// D(i) = 1/diagonal when it is positive, else 1/sqrt(sum of the row's squares), else 1;
// with root, D(i) = sqrt|D(i)| afterwards.
void sparsemx_diag_dip(vectord& d, const sparsemx& a, bool root);
// D(j) = 1/sqrt(sum of squares of column j) with root, 1/sum without; 1 for a zero column.
void sparsemx_ata_dip(vectord& d, const sparsemx& a, bool root);
// The same for s1 B + s2 A, B sharing A's pattern.
void sparsemx_ata_dip(vectord& d, const sparsemx& b, const sparsemx& a, double s1, double s2,
                      bool root);
// P holds, for each of the nnodes node blocks of nf rows, the inverse (or with root the
// inverse square root) of A's dense block, and V(i)/nnodes (or its root) on the diagonal of
// every later row. Returns false, leaving P partly built, when a node block is singular:
// the debug file names the block's first row.
bool sparsemx_diag_bip(sparsemx& p, const sparsemx& a, const vectord& v, uint16_t nf,
                       int32_t nnodes, bool root);

// ---- Incomplete Cholesky ----------------------------------------------------------------
// In place on a structurally symmetric copy of the system (or its band): the strict lower
// entries become L, the diagonal 1/L(i,i), the strict upper entries the mirror L(j,i). A
// negative pivot in a row beyond nunknowns continues with its magnitude; one within them,
// or a zero pivot, writes a debug line and returns false (the factor is then partial).
bool sparsemx_inchol_factor(sparsemx& l, int32_t nunknowns, linsolve_monitor* monitor);
bool sparsemx_inchol_factor(sparsemx& l, int32_t nunknowns);
// y must already have length entries; y may be b.
void sparsemx_inchol_forward(vectord& y, const sparsemx& l, const vectord& b);  // L y = b
void sparsemx_inchol_back(vectord& y, const sparsemx& l, const vectord& b);     // L^T y = b
void sparsemx_inchol_solve(vectord& y, const sparsemx& l, const vectord& b);

// ---- Incomplete LU ----------------------------------------------------------------------
// Column by column in place: strict lower entries L (unit diagonal), diagonal and upper
// entries U, D the pivots. Fill reached inside a column takes part in that column's sums
// but is not stored. A pivot at most sparsemx_pivot_tolerance times its row's largest
// magnitude stops the factorization with a debug line and false.
bool sparsemx_inclu_factor(sparsemx& lu, vectord& d, linsolve_monitor* monitor);
bool sparsemx_inclu_factor(sparsemx& lu, vectord& d);
// y = (L U)^-1 b and y = (L U)^-T b; y is sized to length and may be b.
void sparsemx_inclu_solve(vectord& y, const sparsemx& lu, const vectord& d, const vectord& b);
void sparsemx_inclu_solvet(vectord& y, const sparsemx& lu, const vectord& d, const vectord& b);

// ---- Band, fill-in, renumbering ---------------------------------------------------------

// With h = bw/2: row i of P holds every column max(1, i-h) .. min(n, i+h), with M's values
// there and 0 elsewhere.
void sparsemx_make_band(sparsemx& p, const sparsemx& m, uint16_t bw, linsolve_monitor* monitor);
void sparsemx_make_band(bandmxd& b, const sparsemx& m, uint16_t bw, linsolve_monitor* monitor);
// Row i of P: the columns lo .. hi of M's envelope, values 0.
void sparsemx_map_fillin(sparsemx& p, const sparsemx& m, linsolve_monitor* monitor);
void sparsemx_map_fillin(sparsemx& p, const sparsemx& m);
// Renumbers the link matrix in place by repeated mean-neighbour sorting; position(node)
// is the node's new position and order(position) the node there. Fatal "UNLINKED NODE"
// for an empty row.
void sparsemx_bandmin(vectorl& position, vectorl& order, sparsemx& link, bool weighted);
// The permutation vectord_sortix gives for v, ties in the same order: the same heap sort with
// each position's key held beside it instead of fetched through the index.
void sparsemx_sort_order(vectorl& ix, const vectord& v);

// ---- Eigenvalue estimates ---------------------------------------------------------------

// The eigenvalue of largest magnitude by power iteration, or with normal the signed
// largest singular value.
double sparsemx_big_eigen(const sparsemx& m, double a, double b, double tol, bool normal);
void sparsemx_big_eigens(double out[2], const sparsemx& m, double tol);
