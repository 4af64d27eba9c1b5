// sparsemx, second half: scaling, diagonal and block preconditioners, the incomplete
// factorizations and their solves, band extraction, renumbering and power iteration.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/math.h"
#include "containers/vectord.h"
#include "linalg/bandmxd.h"
#include "linalg/sparsemx.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "runtime/vem_scope.h"

using vectord_scope = vem_scope<vectord, vectord_free>;
using vectorl_scope = vem_scope<vectorl, vectorl_free>;

// ---- Module scratch, kept between calls and grown on demand -------------------------------

static vectorl first_col{}, last_col{}, cursor{}, join_col{}, active{}, spare{}, bucket_start{},
    bucket{};
static vectord work_col{}, row_norm{};
// Heap positions of the renumbering's sort, each index beside its key: one fetch where an
// index sort makes two, the second through the index.
struct heap_entry {
  // The sort compares only this; at carries the original 1-based index along through every move.
  double key;
  int32_t at;
};
static std::vector<heap_entry> heap_entries;
static vectord eig_x{}, eig_y{}, eig_z{};
static matrixd block{}, block_vectors{};
static vectord block_values{};

// The scratch vector with at least n + 2 entries (1-based row numbers fit), as a raw pointer.
static int32_t* rows_of(vectorl& v, int32_t n) {
  // Grows but never shrinks, and promises nothing about the contents, so each user must set what
  // it reads. The two extra entries make indices 0 to n + 1 valid, which the bucket starts and the
  // sentinel of the fill-in need.
  if (v.capacity < n + 2) vectorl_resize(v, n + 2, n + 2);
  v.length = n + 2;
  return v.data;
}
static double* rows_of(vectord& v, int32_t n) {
  if (v.capacity < n + 2) vectord_resize(v, n + 2, n + 2);
  v.length = n + 2;
  return v.data;
}

// First and last column of every row; an empty row gets 0 and 0.
static void row_ends(const sparsemx& m, int32_t*& first, int32_t*& last) {
  int32_t n = m.length;
  // Both pointers lead into module scratch and hold until the next call that sizes or refills
  // these vectors; sparsemx_map_fillin also uses first_col.
  first = rows_of(first_col, n);
  last = rows_of(last_col, n);
  for (int32_t r = 1; r <= n; ++r) {
    const vectorld& row = m.row(r);
    first[r] = row.length > 0 ? row.indices[0] : 0;
    last[r] = row.length > 0 ? row.indices[row.length - 1] : 0;
  }
}

// The rows that take part in one column of a sweep over the columns, ascending. A row
// joins at the column join[r] (0: never) and stays while the sweep's keep test holds, so
// each column costs the rows of its envelope instead of every row.
struct sweep {
  // The buckets and both row lists are module scratch, so only one sweep can be in progress at a
  // time. start must come before the first advance, and may be called again to reuse the same
  // sweep.
  int32_t count = 0;
  int32_t* rows = nullptr;

  // Sorts the rows into buckets by join column; rows in a bucket stay ascending.
  void start(const int32_t* join, int32_t n) {
    int32_t* begin = rows_of(bucket_start, n);
    for (int32_t c = 0; c <= n + 1; ++c) begin[c] = 0;
    // Counts one slot too far on purpose, so that the running sum turns counts into start offsets.
    // Joins 2, 0, 2, 1 for rows 1 to 4 give begin[1] = 0, begin[2] = 1 and begin[3] = 3: row 4 is
    // at 0, rows 1 and 3 are at 1 and 2.
    for (int32_t r = 1; r <= n; ++r)
      if (join[r] >= 1) ++begin[join[r] + 1];
    begin[1] = 0;
    for (int32_t c = 2; c <= n + 1; ++c) begin[c] += begin[c - 1];
    int32_t* next = rows_of(spare, n);
    // The fill advances a copy, because advance still needs the untouched starts. spare is free to
    // hold it, since no row list exists yet.
    for (int32_t c = 1; c <= n + 1; ++c) next[c] = begin[c];
    int32_t* b = rows_of(bucket, n);
    for (int32_t r = 1; r <= n; ++r)
      if (join[r] >= 1) b[next[join[r]]++] = r;
    // Sized here as active, and spare just above, because advance writes into one and swaps them
    // without checking room.
    rows_of(active, n);
    count = 0;
    rows = active.data;
  }

  // Column c: drops the rows that fail keep and merges in those joining at c.
  template <class Keep>
  void advance(int32_t c, Keep keep) {
    const int32_t* begin = bucket_start.data;
    const int32_t* b = bucket.data;
    int32_t* out = spare.data;
    // Bucket c runs from begin[c] up to begin[c + 1]; for c = n this reads begin[n + 1], the
    // total.
    int32_t a = 0, o = 0, k = begin[c], end = begin[c + 1];
    while (a < count || k < end) {
      // A merge of two ascending lists, which keeps the result ascending without a sort. Rows that
      // join now are taken without the keep test, so a join column must lie inside the row's span.
      if (k < end && (a >= count || b[k] < rows[a])) {
        out[o++] = b[k++];
      } else {
        int32_t r = rows[a++];
        if (keep(r)) out[o++] = r;
      }
    }
    // The swap exchanges the storage of the two vectors, so rows must be taken anew; a pointer
    // kept from before would show the old list.
    std::swap(active, spare);
    rows = active.data;
    count = o;
  }
};

static void fit_length(vectord& y, int32_t n) {
  if (y.length != n) vectord_resize(y, n, n);
}

// ---- Scaling ------------------------------------------------------------------------------

template <class F>
static void scale_rows(sparsemx& m, F f) {
  for (int32_t i = 1; i <= m.length; ++i) {
    vectorld& r = m.row(i);
    // f is given the value, the row and the column, so one loop serves row and column scaling
    // alike.
    for (int32_t k = 0; k < r.length; ++k) r.values[k] = f(r.values[k], i, r.indices[k]);
  }
}

void sparsemx_pre_scale_matrix(sparsemx& m, const vectord& d) {
  VEM_TRACE("sparsemx_pre_scale_matrix_0");
  scale_rows(m, [&d](double v, int32_t i, int32_t) { return v * d(i); });
}

void sparsemx_post_scale_matrix(sparsemx& m, const vectord& d) {
  VEM_TRACE("sparsemx_post_scale_matrix_0");
  scale_rows(m, [&d](double v, int32_t, int32_t j) { return v * d(j); });
}

void sparsemx_pre_unscale_matrix(sparsemx& m, const vectord& d) {
  VEM_TRACE("sparsemx_pre_unscale_matrix_0");
  // Multiplies by a reciprocal where the column form divides, so the two can differ in the last
  // bit. No entry of d may be 0 in either.
  scale_rows(m, [&d](double v, int32_t i, int32_t) { return v * (1.0 / d(i)); });
}

void sparsemx_post_unscale_matrix(sparsemx& m, const vectord& d) {
  VEM_TRACE("sparsemx_post_unscale_matrix_0");
  scale_rows(m, [&d](double v, int32_t, int32_t j) { return v / d(j); });
}

// ---- Diagonal and block preconditioners -------------------------------------------------

static void cleared(vectord& d, int32_t n) {
  // Fitting alone would leave old sums in a vector that already had the right length.
  fit_length(d, n);
  vectord_copyto(d, 0.0);
}

void sparsemx_diag_dip(vectord& d, const sparsemx& a, bool root) {
  VEM_TRACE("sparsemx_diag_dip_0");
  cleared(d, a.length);
  for (int32_t i = 1; i <= a.length; ++i) {
    const vectorld& r = a.row(i);
    double diag = 0.0, squares = 0.0;
    for (int32_t k = 0; k < r.length; ++k) {
      // A row without a stored diagonal keeps diag = 0 and so takes the same fallback as a zero or
      // negative one.
      if (r.indices[k] == i) diag = r.values[k];
      squares += r.values[k] * r.values[k];
    }
    // A diagonal of 4 gives 0.25, or 0.5 with root. A row holding -3 on the diagonal and 4 beside
    // it has squares 25 and gives 1 / 5 = 0.2 instead. A row of zeros gives 1, so the division is
    // never by 0.
    double v = diag > 0 ? 1.0 / diag : squares != 0.0 ? 1.0 / std::sqrt(squares) : 1.0;
    d(i) = root ? std::sqrt(std::fabs(v)) : v;
  }
}

// Turns the column sums of squares in d into the inverse norms.
static void invert_norms(vectord& d, bool root) {
  // A column sum of exactly 0 means no nonzero contribution, and 1 leaves that unknown unscaled. A
  // sum of 25 becomes 0.2 with root and 0.04 without.
  for (int32_t j = 1; j <= d.length; ++j)
    d(j) = d(j) == 0.0 ? 1.0 : root ? 1.0 / std::sqrt(d(j)) : 1.0 / d(j);
}

void sparsemx_ata_dip(vectord& d, const sparsemx& a, bool root) {
  VEM_TRACE("sparsemx_ata_dip_0");
  cleared(d, a.length);
  for (int32_t i = 1; i <= a.length; ++i) {
    const vectorld& r = a.row(i);
    for (int32_t k = 0; k < r.length; ++k) d(r.indices[k]) += r.values[k] * r.values[k];
  }
  invert_norms(d, root);
}

void sparsemx_ata_dip(vectord& d, const sparsemx& b, const sparsemx& a, double s1, double s2,
                      bool root) {
  VEM_TRACE("sparsemx_ata_dip_1");
  // With s1 = 0 the matrix b is not read at all.
  if (s1 == 0.0) {
    sparsemx_ata_dip(d, a, root);
    // Scaling A by s2 scales its sums of squares by s2 squared. For s2 = 2 the inverse root is
    // halved and the plain inverse is quartered.
    if (s2 != 1.0) vectord_multo(d, root ? 1.0 / s2 : 1.0 / (s2 * s2));
    return;
  }
  cleared(d, a.length);
  for (int32_t i = 1; i <= a.length; ++i) {
    const vectorld& ra = a.row(i);
    const vectorld& rb = b.row(i);
    for (int32_t k = 0; k < ra.length; ++k) {
      // The entries are combined before squaring, as the square of a sum is not the sum of the
      // squares. The k-th entries are paired by position alone, which is why both matrices need
      // one pattern.
      double v = s1 * rb.values[k] + s2 * ra.values[k];
      d(ra.indices[k]) += v * v;
    }
  }
  invert_norms(d, root);
}

// A symmetric node block is singular for the inverse square root when its smallest
// eigenvalue magnitude vanishes beside its largest.
static bool block_singular_symmetric(const matrixd& b) {
  // The block is passed as const, so the caller can still take its inverse root afterwards; values
  // and vectors go to module scratch.
  matrixd_jacobi(b, block_values, block_vectors);
  double small = HUGE_VAL, big = 0.0;
  for (int32_t k = 1; k <= block_values.length; ++k) {
    double x = std::fabs(block_values(k));
    if (x < small) small = x;
    if (x > big) big = x;
  }
  // Written as a negated comparison so that a block of zeros (0 > 0 fails) and a NaN both count as
  // singular. Magnitudes 2 and 1e-13 are refused too, since 1e-13 is not above 2e-12.
  return !(small > sparsemx_pivot_tolerance * big);
}

bool sparsemx_diag_bip(sparsemx& p, const sparsemx& a, const vectord& v, uint16_t nf,
                       int32_t nnodes, bool root) {
  VEM_TRACE("sparsemx_diag_bip_0");
  // Only the slot table is adjusted. Entries that p already holds outside the blocks keep their
  // values, because the stores below touch nothing else.
  if (p.length != a.length) sparsemx_resize(p, a.length, a.length);
  matrixd_resize(block, nf, nf);
  block.rows = block.cols = nf;
  for (int32_t node = 1; node <= nnodes; ++node) {
    // Unknowns are numbered node by node: with nf = 6, node 3 has base 12 and covers rows 13 to
    // 18.
    int32_t base = (node - 1) * nf;
    // The block is gathered through sparsemx_fetch, so couplings missing from the pattern of a
    // enter as 0.
    for (int32_t r = 1; r <= nf; ++r)
      for (int32_t c = 1; c <= nf; ++c) block(r, c) = sparsemx_fetch(a, base + r, base + c);
    bool ok;
    if (root) {
      ok = !block_singular_symmetric(block);
      if (ok) matrixd_insqrt(block, block, 1);
    } else {
      ok = matrixd_invert(block);
    }
    if (!ok) {
      if (FILE* f = debug_stream()) std::fprintf(f, "SINGULAR BLOCK AT ROW %d\n", base + 1);
      return false;
    }
    // Columns are stored in ascending order, so a row of p that starts empty ends up ascending, as
    // the later lookups require.
    for (int32_t r = 1; r <= nf; ++r)
      for (int32_t c = 1; c <= nf; ++c) sparsemx_storex(p, base + r, base + c, block(r, c));
  }
  double count = static_cast<double>(nnodes);
  // The rows after the last node block have no block to invert and take their entry from v.
  for (int32_t i = nnodes * nf + 1; i <= a.length; ++i) {
    double x = v(i) / count;
    sparsemx_storex(p, i, i, root ? std::sqrt(x) : x);
  }
  return true;
}

// ---- Incomplete Cholesky ----------------------------------------------------------------

// Sum of L(i,c) L(j,c) over the columns c < lim of both rows. Row i holds column lim at the
// position where its columns below lim end.
static double rowdot(const vectorld& ri, const vectorld& rj, int32_t lim) {
  // Both cursors only move forward, so a pair of rows costs at most the sum of their lengths.
  int32_t a = 0, b = 0;
  double s = 0.0;
  while (a < ri.length && ri.indices[a] < lim) {
    int32_t c = ri.indices[a];
    while (b < rj.length && rj.indices[b] < c) ++b;
    // Columns present in one row only contribute nothing.
    if (b < rj.length && rj.indices[b] == c) s += ri.values[a] * rj.values[b];
    ++a;
  }
  // a now marks where row i should hold lim. If it does not, the row is out of order or lacks the
  // entry being computed, and the factorization cannot go on.
  if (a >= ri.length || ri.indices[a] != lim) {
    if (FILE* f = debug_stream())
      std::fprintf(f, "NO ROWDOT ELEMENT, LISTI=%d, COL=%d, LIM=%d\n", a + 1,
                   a < ri.length ? ri.indices[a] : 0, lim);
    vem_fatal_in("NO ROWDOT ELEMENT", "rowdot_0");
  }
  return s;
}

static bool inchol_rows(sparsemx& l, int32_t nunknowns, linsolve_monitor* monitor, uint16_t line) {
  int32_t n = l.length;
  // diag[i] is the 1-based position of the diagonal in row i. Being one more than the 0-based
  // index, it is also the index of the first entry right of the diagonal, which the mirror pass
  // starts from.
  int32_t* diag = rows_of(cursor, n);
  for (int32_t i = 1; i <= n; ++i) {
    if (monitor != nullptr) monitor->update_count(line, n - i + 1);
    vectorld& r = l.row(i);
    diag[i] = 0;
    // Stops after the diagonal. The upper entries still hold matrix values, which is harmless
    // because rowdot reads only columns below j.
    for (int32_t k = 0; k < r.length && r.indices[k] <= i; ++k) {
      int32_t j = r.indices[k];
      // Takes the already finished parts of rows i and j off the entry. For the matrix 4, 6 / 6,
      // 25 row 1 stores 1 / 2 = 0.5; row 2 then gets 6 * 0.5 = 3, its pivot is 25 - 9 = 16, and
      // 0.25 is stored.
      double v = r.values[k] - rowdot(r, l.row(j), j);
      if (j == i) {
        diag[i] = k + 1;
        if (v > 0) {
          v = 1.0 / std::sqrt(v);
        } else if (v < 0) {
          if (FILE* f = debug_stream())
            std::fprintf(f, "NEGATIVE MATRIX IN INCHOL_FAC ROW %d = %g\n", i, v);
          // nunknowns is an inclusive bound: row nunknowns itself still fails here.
          if (i <= nunknowns) return false;
          v = 1.0 / std::sqrt(-v);
        } else {
          if (FILE* f = debug_stream())
            std::fprintf(f, "SINGULAR MATRIX IN INCHOL_FAC ROW %d = %g\n", i, v);
          // A NaN fails both comparisons above and ends here as well.
          return false;
        }
      } else {
        // The diagonal of row j is already stored inverted, so this product is the division by
        // L(j,j). Row j < i is finished, hence diag[j] is set.
        v *= l.row(j).value(diag[j]);
      }
      // Stored at once, since the next column of this same row uses it in its sum.
      r.values[k] = v;
    }
    if (diag[i] == 0) {  // a row without its diagonal has no pivot at all
      if (FILE* f = debug_stream())
        std::fprintf(f, "SINGULAR MATRIX IN INCHOL_FAC ROW %d = %g\n", i, 0.0);
      return false;
    }
  }
  if (monitor != nullptr) monitor->report_count(line, "Transpose", n);
  // Runs only after all rows are factored, because it overwrites upper entries with values from
  // rows further down. In the example above, entry (1,2) changes from 6 to 3.
  for (int32_t i = 1; i <= n; ++i) {
    vectorld& r = l.row(i);
    for (int32_t k = diag[i]; k < r.length; ++k) {
      int32_t j = r.indices[k];
      int32_t at = sparsemx_position(l, j, i);
      // An upper entry without a lower partner has no factor value to take, so the pattern must be
      // symmetric.
      if (at == 0) vem_fatal_here("NONSYMMETRIC MAP");
      r.values[k] = l.row(j).value(at);
    }
  }
  return true;
}

bool sparsemx_inchol_factor(sparsemx& l, int32_t nunknowns, linsolve_monitor* monitor) {
  VEM_TRACE("sparsemx_inchol_factor_0");
  uint16_t line = monitor != nullptr ? monitor->report_count(0, "Factoring", l.length) : 0;
  bool ok = inchol_rows(l, nunknowns, monitor, line);
  // Reached on failure as well, so the monitor's line does not outlive the factorization.
  if (monitor != nullptr) monitor->remove(line);
  return ok;
}

bool sparsemx_inchol_factor(sparsemx& l, int32_t nunknowns) {
  VEM_TRACE("sparsemx_inchol_factor_1");
  return sparsemx_inchol_factor(l, nunknowns, nullptr);
}

void sparsemx_inchol_forward(vectord& y, const sparsemx& l, const vectord& b) {
  VEM_TRACE("sparsemx_inchol_forward_0");
  VEM_ASSERT(y.length >= l.length && b.length >= l.length, "both vectors hold every row");
  double* yd = y.data;
  for (int32_t i = 1; i <= l.length; ++i) {
    const vectorld& r = l.row(i);
    double s = 0.0;
    int32_t k = 0;
    for (; k < r.length && r.indices[k] < i; ++k) s += r.values[k] * yd[r.indices[k] - 1];
    VEM_ASSERT(k < r.length, "every factored row holds its diagonal");
    // A multiplication, because the factor keeps the inverse of its diagonal. b is read at i just
    // before y is written at i, which is what allows y and b to be the same vector.
    yd[i - 1] = (b.data[i - 1] - s) * r.values[k];
  }
}

void sparsemx_inchol_back(vectord& y, const sparsemx& l, const vectord& b) {
  VEM_TRACE("sparsemx_inchol_back_0");
  VEM_ASSERT(y.length >= l.length && b.length >= l.length, "both vectors hold every row");
  double* yd = y.data;
  // Goes upwards because row i needs the results of the rows below it. The mirrored upper entries
  // let the transpose be read along rows instead of hunting for columns.
  for (int32_t i = l.length; i >= 1; --i) {
    const vectorld& r = l.row(i);
    int32_t p = 0;
    while (p < r.length && r.indices[p] < i) ++p;
    VEM_ASSERT(p < r.length, "every factored row holds its diagonal");
    double s = 0.0;
    for (int32_t k = p + 1; k < r.length; ++k) s += r.values[k] * yd[r.indices[k] - 1];
    yd[i - 1] = (b.data[i - 1] - s) * r.values[p];
  }
}

void sparsemx_inchol_solve(vectord& y, const sparsemx& l, const vectord& b) {
  VEM_TRACE("sparsemx_inchol_solve_0");
  if (b.length != l.length) {
    if (FILE* f = debug_stream())
      std::fprintf(f, "%s %d :: %d\n", "VECTOR LENGTH ERROR", l.length, b.length);
    vem_fatal_here("VECTOR LENGTH ERROR");
  }
  // When y is b its length has just been checked. Otherwise it is fitted here, since the two
  // sweeps only assert its length.
  if (&y != &b) fit_length(y, b.length);
  sparsemx_inchol_forward(y, l, b);
  // Works in place on the forward result: each entry is read as right-hand side before it is
  // replaced.
  sparsemx_inchol_back(y, l, y);
}

// ---- Incomplete LU ----------------------------------------------------------------------

// Left-looking over the columns. In column i the work column w holds, for every row j <= i,
// U(j,i) or the unstored fill there; only the rows whose first..last columns span i can give
// anything, so those alone are visited, in ascending order as the sums need. A row leaving
// the span has its w cleared, which is what every later column reads for it.
static bool inclu_columns(sparsemx& lu, vectord& d, linsolve_monitor* monitor, uint16_t line) {
  int32_t n = lu.length;
  int32_t *first, *last;
  row_ends(lu, first, last);
  int32_t* cur = rows_of(cursor, n);
  double* w = rows_of(work_col, n);
  double* norm = rows_of(row_norm, n);
  for (int32_t r = 1; r <= n; ++r) {
    const vectorld& row = lu.row(r);
    double big = 0.0;
    // Taken before anything is overwritten, so pivots are measured against the size of the
    // original rows and not of the partly factored ones.
    for (int32_t k = 0; k < row.length; ++k) big = std::fmax(big, std::fabs(row.values[k]));
    norm[r] = big;
    // A cursor follows the column being worked on and never moves back, so finding column i costs
    // one pass over each row for the entire factorization.
    cur[r] = 0;
    w[r] = 0.0;
  }
  sweep rows;
  rows.start(first, n);
  for (int32_t i = 1; i <= n; ++i) {
    if (monitor != nullptr) monitor->update_count(line, n - i + 1);
    // A row leaves once its last column is behind i. Its work value is cleared in the same step,
    // as a later sum could otherwise pick up a value from an earlier column.
    rows.advance(i, [&](int32_t r) {
      if (last[r] >= i) return true;
      w[r] = 0.0;
      return false;
    });
    // The active list is ascending, so this loop handles the rows up to the pivot and the one
    // after it continues with the rows below, without a second search.
    int32_t a = 0;
    for (; a < rows.count && rows.rows[a] <= i; ++a) {
      int32_t j = rows.rows[a];
      vectorld& row = lu.row(j);
      const int32_t* c = row.indices;
      double* v = row.values;
      double s = 0.0;
      // Columns below j are the L part of row j, and w at those rows was set earlier in this same
      // pass. For the matrix 2, 4 / 6, 15, column 1 gives L(2,1) = 6 / 2 = 3; column 2 then has
      // w(1) = 4 and w(2) = 15 - 3 * 4 = 3.
      for (int32_t k = 0; k < row.length && c[k] < j; ++k) s += v[k] * w[c[k]];
      int32_t& p = cur[j];
      while (p < row.length && c[p] < i) ++p;
      if (p < row.length && c[p] == i) {
        v[p] = v[p] - s;
        w[j] = v[p];
      } else {
        // The pattern has no place for this entry, so it counts as 0 minus the sum and lives only
        // in w until the next column.
        w[j] = -s;
      }
    }
    // If row i does not span column i, w(i) is 0 and the test below refuses it.
    double pivot = w[i];
    d(i) = pivot;
    // The negated form also refuses a NaN pivot, and a row of zeros, where 0 > 0 fails. d(i) has
    // been set by then, so the caller can see the refused value.
    if (!(std::fabs(pivot) > sparsemx_pivot_tolerance * norm[i])) {
      if (FILE* f = debug_stream())
        std::fprintf(f, "ZERO PIVOT IN INCLU_FAC ROW %d = %g\n", i, pivot);
      return false;
    }
    for (; a < rows.count; ++a) {
      int32_t r = rows.rows[a];
      vectorld& row = lu.row(r);
      const int32_t* c = row.indices;
      double* v = row.values;
      int32_t& p = cur[r];
      while (p < row.length && c[p] < i) ++p;
      // Fill below the pivot is dropped altogether: without a stored entry there is nothing to
      // compute.
      if (p < row.length && c[p] == i) {
        double s = 0.0;
        // Entries before p are the finished L values of row r, and w supplies the matching part of
        // column i.
        for (int32_t k = 0; k < p; ++k) s += v[k] * w[c[k]];
        v[p] = (v[p] - s) / pivot;
      }
    }
  }
  return true;
}

bool sparsemx_inclu_factor(sparsemx& lu, vectord& d, linsolve_monitor* monitor) {
  VEM_TRACE("sparsemx_inclu_factor_0");
  fit_length(d, lu.length);
  uint16_t line = monitor != nullptr ? monitor->report_count(0, "Factoring", lu.length) : 0;
  bool ok = inclu_columns(lu, d, monitor, line);
  if (monitor != nullptr) monitor->remove(line);
  return ok;
}

bool sparsemx_inclu_factor(sparsemx& lu, vectord& d) {
  VEM_TRACE("sparsemx_inclu_factor_1");
  return sparsemx_inclu_factor(lu, d, nullptr);
}

static void inclu_check(vectord& y, const sparsemx& lu, const vectord& b) {
  if (b.length != lu.length) {
    if (FILE* f = debug_stream())
      std::fprintf(f, "%s %d :: %d\n", "VECTOR LENGTH ERROR", b.length, lu.length);
    vem_fatal_here("VECTOR LENGTH ERROR");
  }
  // Fitted only when separate; for y = b the check above already guarantees the length.
  if (&y != &b) fit_length(y, lu.length);
}

void sparsemx_inclu_solve(vectord& y, const sparsemx& lu, const vectord& d, const vectord& b) {
  VEM_TRACE("sparsemx_inclu_solve_0");
  inclu_check(y, lu, b);
  int32_t n = lu.length;
  double* yd = y.data;
  // Forward stage with L. There is no division, as its diagonal is 1 and is not stored.
  for (int32_t i = 1; i <= n; ++i) {
    const vectorld& r = lu.row(i);
    double s = 0.0;
    for (int32_t k = 0; k < r.length && r.indices[k] < i; ++k)
      s += r.values[k] * yd[r.indices[k] - 1];
    yd[i - 1] = b.data[i - 1] - s;
  }
  // Backward stage with U, in place on the forward result and from the last row up, as each row
  // needs the ones after it.
  for (int32_t i = n; i >= 1; --i) {
    const vectorld& r = lu.row(i);
    int32_t p = 0;
    while (p < r.length && r.indices[p] < i) ++p;
    double s = 0.0;
    for (int32_t k = p + 1; k < r.length; ++k) s += r.values[k] * yd[r.indices[k] - 1];
    yd[i - 1] = (yd[i - 1] - s) / d(i);
  }
}

// Reads the row-stored factor by columns with one cursor per row, each moving one way per
// stage. Both stages visit only the rows whose first..last columns span the column. Every
// cursor starts the backward stage at its row's last entry, so that a row without entries
// right of its diagonal still gives its L entries.
void sparsemx_inclu_solvet(vectord& y, const sparsemx& lu, const vectord& d, const vectord& b) {
  VEM_TRACE("sparsemx_inclu_solvet_0");
  inclu_check(y, lu, b);
  int32_t n = lu.length;
  int32_t *first, *last;
  row_ends(lu, first, last);
  int32_t* cur = rows_of(cursor, n);
  int32_t* join = rows_of(join_col, n);
  double* yd = y.data;
  // Stage 1, U^T z = b: the rows r < i whose span holds i.
  for (int32_t r = 1; r <= n; ++r) {
    cur[r] = 0;
    // The span right of the diagonal. Row 3 with columns 1, 3 and 6 joins this stage at column 4
    // and stays through 6, though 4 and 5 are gaps.
    int32_t from = std::max(r + 1, first[r]);
    join[r] = lu.row(r).length > 0 && from <= last[r] ? from : 0;
  }
  sweep rows;
  rows.start(join, n);
  for (int32_t i = 1; i <= n; ++i) {
    rows.advance(i, [&](int32_t r) { return last[r] >= i; });
    double s = 0.0;
    for (int32_t a = 0; a < rows.count; ++a) {
      int32_t r = rows.rows[a];
      const vectorld& row = lu.row(r);
      int32_t& p = cur[r];
      while (p < row.length - 1 && row.indices[p] < i) ++p;
      // The cursor may rest on a later column when the row has a gap at i, so the match has to be
      // tested.
      if (row.indices[p] == i) s += row.values[p] * yd[r - 1];
    }
    // Every row that contributed is above i, so its part of y is final. b(i) is read before y(i)
    // is written, which permits y and b to be one vector.
    yd[i - 1] = (b.data[i - 1] - s) / d(i);
  }
  // Stage 2, L^T y = z: the rows r > i whose span holds i.
  for (int32_t r = 1; r <= n; ++r) {
    int32_t len = lu.row(r).length;
    cur[r] = len - 1;
    // The span left of the diagonal, entered from its right end because this stage runs downwards.
    // The same row 3 joins at column 2 and stays to column 1.
    int32_t to = std::min(r - 1, last[r]);
    join[r] = len > 0 && to >= first[r] && to >= 1 ? to : 0;
  }
  // Refills the shared buckets and empties the active list, so nothing of stage 1 carries over.
  rows.start(join, n);
  for (int32_t i = n; i >= 1; --i) {
    // Columns now fall, so a row is done when i drops below its first column.
    rows.advance(i, [&](int32_t r) { return first[r] <= i; });
    double s = 0.0;
    for (int32_t a = 0; a < rows.count; ++a) {
      int32_t r = rows.rows[a];
      const vectorld& row = lu.row(r);
      int32_t& p = cur[r];
      while (p > 0 && row.indices[p] > i) --p;
      if (row.indices[p] == i) s += row.values[p] * yd[r - 1];
    }
    yd[i - 1] = yd[i - 1] - s;
  }
}

// ---- Band and fill-in ---------------------------------------------------------------------

// Row i of p becomes the columns lo .. hi, all present with value 0.
static void full_row(sparsemx& p, int32_t i, int32_t lo, int32_t hi) {
  vectorld& r = p.row(i);
  int32_t width = hi >= lo ? hi - lo + 1 : 0;
  // A row that is large enough keeps its storage, so rebuilding a band of the same width allocates
  // nothing.
  if (r.capacity < width) vectorld_resize(r, width, width);
  r.length = width;
  for (int32_t k = 0; k < width; ++k) {
    r.indices[k] = lo + k;
    r.values[k] = 0.0;
  }
}

void sparsemx_make_band(sparsemx& p, const sparsemx& m, uint16_t bw, linsolve_monitor* monitor) {
  VEM_TRACE("sparsemx_make_band_0");
  // The integer halving means bandwidths 4 and 5 both give h = 2.
  int32_t n = m.length, h = bw / 2;
  uint16_t line = monitor != nullptr ? monitor->report_count(0, "Banding Matrix", n) : 0;
  sparsemx_resize(p, n, n);
  for (int32_t i = 1; i <= n; ++i) {
    if (monitor != nullptr) monitor->update_count(line, n - i + 1);
    int32_t lo = std::max(1, i - h), hi = std::min(n, i + h);
    // p must be a different matrix from m, because this overwrites row i of p before row i of m is
    // read.
    full_row(p, i, lo, hi);
    const vectorld& r = m.row(i);
    vectorld& out = p.row(i);
    for (int32_t k = 0; k < r.length; ++k) {
      int32_t c = r.indices[k];
      // The row was just made gap-free, so the column offset is the index: for i = 1 and h = 2 the
      // row is 1 to 3, and column 3 goes to index 2. Entries outside the band are left out.
      if (c >= lo && c <= hi) out.values[c - lo] = r.values[k];
    }
  }
  if (monitor != nullptr) monitor->remove(line);
}

void sparsemx_make_band(bandmxd& b, const sparsemx& m, uint16_t bw, linsolve_monitor* monitor) {
  VEM_TRACE("sparsemx_make_band_1");
  int32_t n = m.length, h = bw / 2;
  uint16_t line = monitor != nullptr ? monitor->report_count(0, "Banding Matrix", n) : 0;
  bandmxd_resize(b, n, bw);
  bandmxd_copyto(b, 0.0);
  for (int32_t i = 1; i <= n; ++i) {
    if (monitor != nullptr) monitor->update_count(line, n - i + 1);
    const vectorld& r = m.row(i);
    for (int32_t k = 0; k < r.length; ++k)
      if (std::abs(r.indices[k] - i) <= h) bandmxd_store(b, i, r.indices[k], r.values[k]);
  }
  if (monitor != nullptr) monitor->remove(line);
}

void sparsemx_map_fillin(sparsemx& p, const sparsemx& m, linsolve_monitor* monitor) {
  VEM_TRACE("sparsemx_map_fillin_0");
  int32_t n = m.length;
  uint16_t line = monitor != nullptr ? monitor->report_count(0, "Matrix Fill-in", n) : 0;
  // lo(i): the smallest first column of rows i .. n, gathered from the bottom up.
  int32_t* lo = rows_of(first_col, n);
  // Sentinel for the minimum below. Empty rows at the end keep n + 1, which lies above any hi, so
  // full_row gives them width 0.
  lo[n + 1] = n + 1;
  for (int32_t i = n; i >= 1; --i) {
    const vectorld& r = m.row(i);
    lo[i] = std::min(lo[i + 1], r.length > 0 ? r.indices[0] : n + 1);
  }
  sparsemx_resize(p, n, n);
  // The largest last column of rows 1 to i. lo looks down the matrix and hi looks up it, so
  // together they bound every place elimination can fill. Rows with columns 1..1, 3..3 and 2..3
  // get 1..1, 2..3 and 2..3.
  int32_t hi = 1;
  for (int32_t i = 1; i <= n; ++i) {
    if (monitor != nullptr) monitor->update_count(line, n - i + 1);
    const vectorld& r = m.row(i);
    if (r.length > 0) hi = std::max(hi, r.indices[r.length - 1]);
    full_row(p, i, lo[i], hi);
  }
  if (monitor != nullptr) monitor->remove(line);
}

void sparsemx_map_fillin(sparsemx& p, const sparsemx& m) {
  VEM_TRACE("sparsemx_map_fillin_1");
  sparsemx_map_fillin(p, m, nullptr);
}

// ---- Renumbering --------------------------------------------------------------------------

void sparsemx_sort_order(vectorl& ix, const vectord& v) {
  const int32_t n = v.length;
  // An empty input leaves ix as it was, old length included.
  if (n == 0) return;
  vectorl_resize(ix, n, n);
  if (heap_entries.size() < static_cast<size_t>(n) + 1)
    heap_entries.resize(static_cast<size_t>(n) + 1);
  heap_entry* h = heap_entries.data();  // 1-based
  for (int32_t j = 1; j <= n; ++j) h[j] = heap_entry{v.data[j - 1], j};
  // The first n / 2 rounds build the heap by counting l down to 1; after that each round moves the
  // largest remaining key to the end. Keys 3, 1, 2 come out as 2, 3, 1.
  int32_t l = n / 2 + 1, r = n;
  // n does not change, so this only keeps a single entry out of the loop; the exit is the break
  // below.
  while (n > 1) {
    heap_entry t;
    if (l > 1) {
      t = h[--l];
    } else {
      // t takes the last heap entry, whose place goes to the current maximum, and the heap then
      // shrinks by one.
      t = h[r];
      h[r] = h[1];
      if (--r == 1) {
        h[1] = t;
        break;
      }
    }
    int32_t i = l, j = 2 * l;
    while (j <= r) {
      // Both comparisons are strict, and that fixes the order of equal keys. Changing either to
      // allow equality would yield another permutation for ties.
      if (j < r && h[j].key < h[j + 1].key) ++j;
      if (t.key < h[j].key) {
        h[i] = h[j];
        i = j;
        j *= 2;
      } else {
        // Past r, so the loop ends with i as the place for t.
        j = r + 1;
      }
    }
    h[i] = t;
  }
  for (int32_t j = 1; j <= n; ++j) ix.data[j - 1] = h[j].at;
}

void sparsemx_bandmin(vectorl& position, vectorl& order, sparsemx& link, bool weighted) {
  VEM_TRACE("sparsemx_bandmin_0");
  int32_t n = link.length;
  vectord mean{};
  vectorl rank{}, sorted{};
  sparsemx moved{};
  vectord_scope hold_mean(mean);
  vectorl_scope hold_rank(rank), hold_sorted(sorted);
  vectorl_resize(position, n, n);
  vectorl_resize(order, n, n);
  vectord_resize(mean, n, n);
  vectorl_resize(rank, n, n);
  for (int32_t i = 1; i <= n; ++i) position(i) = order(i) = i;
  sparsemx_resize(moved, n, n);
  // passes is raised before the test, so at least 21 passes run without weights and 51 with them.
  // After that the loop goes on only while the total falls by more than one percent per pass.
  int32_t limit = weighted ? 50 : 20, passes = 0;
  double previous = 1e300;
  bool more = n > 0;
  // Without weights a row's mean is found as it is relabelled, for the next pass.
  bool means_ready = false;
  while (more) {
    double total = 0.0;
    for (int32_t i = 1; i <= n; ++i) {
      const vectorld& r = link.row(i);
      if (r.length == 0) {
        // moved has no scope object, so its table is released by hand; false leaves the rows
        // alone, as link lists them.
        sparsemx_free(moved, false);
        vem_fatal_here("UNLINKED NODE");
      }
      if (weighted) {
        double sw = 0.0, swj = 0.0;
        for (int32_t k = 0; k < r.length; ++k) {
          int32_t j = r.indices[k];
          // Near neighbours count more, and the node itself counts 1, which also avoids a division
          // by 0. Row 5 with columns 2, 5 and 6 has weights 1/3, 1 and 1, hence a mean of (35/3) /
          // (7/3) = 5; unweighted it would be 13 / 3.
          double wt = j != i ? 1.0 / std::abs(i - j) : 1.0;
          sw += wt;
          swj += wt * j;
        }
        mean(i) = swj / sw;
      } else if (!means_ready) {
        // Unit weights: the sums are whole numbers, exact in integers as in doubles.
        int64_t swj = 0;
        for (int32_t k = 0; k < r.length; ++k) swj += r.indices[k];
        mean(i) = static_cast<double>(swj) / static_cast<double>(r.length);
      }
      // Measures how far the nodes lie from the mean of their neighbours in the numbering before
      // this pass's sort.
      total += std::fabs(mean(i) - i);
    }
    sparsemx_sort_order(sorted, mean);
    // sorted lists nodes by new place; rank is the inverse and gives each node its new place.
    for (int32_t k = 1; k <= n; ++k) rank(sorted(k)) = k;
    // Rows relabelled in their stored order, then placed at their ranks.
    for (int32_t i = 1; i <= n; ++i) {
      vectorld& r = link.row(i);
      int64_t swj = 0;
      for (int32_t e = 0; e < r.length; ++e) swj += (r.indices[e] = rank(r.indices[e]));
      // mean can be overwritten here because its order is already held in rank. It is filed under
      // the new number, where the next pass looks for it.
      if (!weighted) mean(rank(i)) = static_cast<double>(swj) / static_cast<double>(r.length);
      // Copies the row record, not its entries, so the row in link and the one in moved share
      // storage.
      moved.row(rank(i)) = r;
    }
    means_ready = true;
    std::swap(link, moved);  // the row tables only: both list the same rows
    for (int32_t node = 1; node <= n; ++node) {
      // Chains this pass onto the earlier ones: position always maps from the caller's numbering,
      // while rank knows only the numbering of the last pass.
      position(node) = rank(position(node));
      order(position(node)) = node;
    }
    ++passes;
    more = passes <= limit || total < 0.99 * previous;
    previous = total;
  }
  // Relabelling kept the entries in their stored order, so the columns are no longer ascending;
  // this has to come before any lookup by column.
  for (int32_t i = 1; i <= n; ++i) vectorld_map_sort(link.row(i));
  sparsemx_free(moved, false);
}

// ---- Eigenvalue estimates ---------------------------------------------------------------

double sparsemx_big_eigen(const sparsemx& m, double a, double b, double tol, bool normal) {
  VEM_TRACE("sparsemx_big_eigen_0");
  int32_t n = m.length;
  vectord &x = eig_x, &y = eig_y, &z = eig_z;
  fit_length(x, n);
  // With a = 0 the start is fixed and alternates, for example 1, -1, 1 for b = 1, so repeated runs
  // agree; otherwise it depends on the random stream.
  for (int32_t i = 1; i <= n; ++i) x(i) = a == 0.0 ? (i % 2 == 1 ? b : -b) : a * math_ranf() + b;
  double lambda = 1.0;
  for (int32_t pass = 1;; ++pass) {
    double s = vectord_dot(x, x);
    // A zero vector cannot be iterated further, and the quotient below would divide by 0.
    if (s == 0.0) return 0.0;
    if (normal) {
      sparsemx_mv(z, m, x);
      sparsemx_mtv(y, m, z);
    } else {
      sparsemx_mv(y, m, x);
    }
    double old = lambda;
    // The quotient y.x / x.x does not depend on the length of x, so x need not be a unit vector.
    // With normal, y is M^T M x, and the quotient estimates the square of a singular value.
    lambda = vectord_dot(y, x) / s;
    double root = std::sqrt(s);
    // Dividing by the old length keeps x from growing or vanishing geometrically over the passes.
    for (int32_t i = 1; i <= n; ++i) x(i) = y(i) / root;
    // The comparison is strict, so an estimate of exactly 0 never counts as converged; the limit
    // on passes ends that case.
    if (tol * std::fabs(lambda) > std::fabs(lambda - old) || pass >= 101) break;
  }
  if (normal) {
    lambda = std::sqrt(lambda);
    // The root has lost the sign, which is taken from whether M x and M^T M x point the same way
    // overall.
    if (vectord_dot(y, z) < 0) lambda = -lambda;
  }
  return lambda;
}

void sparsemx_big_eigens(double out[2], const sparsemx& m, double tol) {
  VEM_TRACE("sparsemx_big_eigens_0");
  int32_t n = m.length;
  vectord &x = eig_x, &y = eig_y;
  fit_length(x, n);
  vectord_copyto(x, 1.0);
  double lambda = 1.0, old = 0.0;
  for (int32_t pass = 1;; ++pass) {
    double s = vectord_dot(x, x);
    if (s == 0.0) break;
    sparsemx_mv(y, m, x);
    old = lambda;
    lambda = vectord_dot(x, y) / s;
    double root = std::sqrt(s);
    for (int32_t i = 1; i <= n; ++i) x(i) = y(i) / root;
    // Magnitudes are compared, so two estimates of equal size and opposite sign also end the loop;
    // the test after it tells the two cases apart.
    if (tol * (std::fabs(lambda) + std::fabs(old)) >
            std::fabs(std::fabs(lambda) - std::fabs(old)) ||
        pass >= 11)
      break;
  }
  // Estimates that change sign between passes are returned as the pair itself, the latest first.
  if (old * lambda < 0) {
    out[0] = lambda;
    out[1] = old;
    return;
  }
  // x was rescaled after the last product, so its square sum is taken anew; a zero vector yields 0
  // instead of a division by 0.
  double s = vectord_dot(x, x);
  sparsemx_mv(y, m, x);
  out[0] = s != 0.0 ? vectord_dot(x, y) / s : 0.0;
  sparsemx_mtv(y, m, x);
  out[1] = s != 0.0 ? vectord_dot(x, y) / s : 0.0;
}
