// sparsemx: the record, element access, whole-matrix operations, products and prints.
// Rows are ascending, so a position is found by halving (directly in a row without gaps).
#include "linalg/sparsemx.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdlib>

#include "base/strings.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

// ---- Local helpers ------------------------------------------------------------------------

// Position (1-based) of column j in an ascending row, or 0.
static inline int32_t position(const vectorld& r, int32_t j) {
  int32_t n = r.length;
  if (n == 0) return 0;
  const int32_t* c = r.indices;
  int32_t first = c[0], last = c[n - 1];
  // This test does more than reject early: both lookups below rely on j lying between the first
  // and the last column.
  if (j < first || j > last) return 0;
  // Ascending columns without repeats whose span equals their count have no gaps, so the offset is
  // the position. Columns 4, 5, 6, 7 span 7 - 4 + 1 = 4 entries, and column 6 gives 6 - 4 + 1 = 3.
  if (last - first + 1 == n) return j - first + 1;
  // Halves down to the first entry not below j, which exists because last >= j. With columns 2, 5,
  // 9, a search for 5 ends at lo = 1 and returns 2; a search for 6 ends at lo = 2, where 9 is not
  // 6, and returns 0.
  int32_t lo = 0, hi = n - 1;
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (c[mid] < j)
      lo = mid + 1;
    else
      hi = mid;
  }
  return c[lo] == j ? lo + 1 : 0;
}

// Position of the first entry whose column is not below i (length + 1 when none).
static inline int32_t diagonal_at(const vectorld& r, int32_t i) {
  // For a row that lacks its diagonal this gives the next higher column: row 3 with columns 1 and
  // 4 yields position 2. Callers that mean the diagonal itself need rows that hold it.
  int32_t k = 1;
  while (k <= r.length && r.index(k) < i) ++k;
  return k;
}

// The debug line comes first because the fatal call does not return.
[[noreturn]] static void trap_length(int32_t first, int32_t second) {
  if (FILE* f = debug_stream())
    std::fprintf(f, "%s %d :: %d\n", "VECTOR LENGTH ERROR", first, second);
  vem_fatal_here("VECTOR LENGTH ERROR");
}

// A vector that already fits is not touched, which lets the summing products find the old values
// of y.
static void fit_length(vectord& y, int32_t n) {
  if (y.length != n) vectord_resize(y, n, n);
}

// ---- Creation, sizing and release -------------------------------------------------------

int sparsemx_register() {
  VEM_TRACE("sparsemx");
  return 0;
}

void sparsemx_new(sparsemx& m, int32_t length, int32_t capacity) {
  VEM_TRACE("sparsemx_new_0");
  // The test is on capacity, not length, so a matrix of length 0 that still has slots is refused,
  // while one released by sparsemx_free passes again.
  if (m.capacity != 0) vem_fatal_here("NEW LMAP ALREADY ALLOCATED");
  sparsemx_resize(m, length, capacity);
}

void sparsemx_resize(sparsemx& m, int32_t length, int32_t capacity) {
  VEM_TRACE("sparsemx_resize_0");
  // A capacity below the length is raised rather than refused: length 10 with capacity 4 gets 10
  // slots.
  if (capacity < length) capacity = length;
  if (capacity > m.capacity) {
    // Every old slot is kept, also those beyond the length, which may still hold storage.
    vem_block_grow(m.rows, m.capacity, capacity, m.capacity);
    m.capacity = capacity;
  }
  // Shrinking drops no rows. Those beyond the new length stay in their slots and come back with
  // their old contents when the length grows again.
  m.length = length;
}

void sparsemx_resize(sparsemx& dst, const sparsemx& src) {
  VEM_TRACE("sparsemx_resize_1");
  sparsemx_resize(dst, src.length, src.capacity);
  // Sizes the rows only; copy_rows fills in the columns afterwards.
  for (int32_t i = 1; i <= src.length; ++i)
    vectorld_resize(dst.row(i), src.row(i).length, src.row(i).capacity);
}

static void copy_rows(sparsemx& dst, const sparsemx& src, double s, bool values) {
  sparsemx_resize(dst, src);
  for (int32_t i = 1; i <= src.length; ++i) {
    const vectorld& a = src.row(i);
    vectorld& b = dst.row(i);
    for (int32_t k = 0; k < a.length; ++k) {
      b.indices[k] = a.indices[k];
      // Without values a literal 0 is written and s plays no part; a product with 0 would turn an
      // infinite or NaN source value into NaN.
      b.values[k] = values ? a.values[k] * s : 0.0;
    }
  }
}

void sparsemx_image(sparsemx& dst, const sparsemx& src) {
  VEM_TRACE("sparsemx_image_0");
  copy_rows(dst, src, 0.0, false);
}

void sparsemx_free(sparsemx& m, bool with_rows) {
  VEM_TRACE("sparsemx_free_0");
  // Since capacity is set to 0 below, a second call on the same matrix ends here.
  if (m.capacity == 0) return;
  // Runs to capacity instead of length, because slots past the length can still own storage. It
  // must precede the drop of the table, through which the rows are reached.
  if (with_rows)
    for (int32_t i = 1; i <= m.capacity; ++i) vectorld_free(m.row(i));
  vem_block_drop(m.rows, m.capacity);
  m.length = 0;
  m.capacity = 0;
}

// ---- Element access -----------------------------------------------------------------------

int32_t sparsemx_position(const sparsemx& m, int32_t i, int32_t j) {
  return i >= 1 && i <= m.length ? position(m.row(i), j) : 0;
}

double sparsemx_fetch(const sparsemx& m, int32_t i, int32_t j) {
  if (i < 1 || i > m.length) return 0.0;
  const vectorld& r = m.row(i);
  int32_t k = position(r, j);
  // A stored 0 and a missing column look the same to the caller; sparsemx_position tells them
  // apart.
  return k != 0 ? r.value(k) : 0.0;
}

void sparsemx_store(sparsemx& m, int32_t i, int32_t j, double v) {
  if (i < 1 || i > m.length) return;
  vectorld& r = m.row(i);
  int32_t k = position(r, j);
  if (k == 0) {
    if (FILE* f = debug_stream()) vectorld_print(f, r, "ROW");
    return;
  }
  // Only the value is written, so the pattern stays as it was and the row remains ascending.
  r.value(k) = v;
}

double sparsemx_addto(sparsemx& m, int32_t i, int32_t j, double v) {
  if (i < 1 || i > m.length) vem_fatal_in("BAD MATRIX MAP ROW", "sparsemx_addto_0");
  vectorld& r = m.row(i);
  int32_t k = position(r, j);
  if (k == 0) {
    if (FILE* f = debug_stream()) std::fprintf(f, "ADDTO BAD ELEMENT (%d,%d) += %g\n", i, j, v);
    vem_fatal_in("ADDTO BAD ELEMENT", "sparsemx_addto_0");
  }
  return r.value(k) += v;
}

// Used to build a pattern entry by entry. Columns stored in ascending order keep the row fit for
// position(); after any other order the row must be sorted before fetch, store or addto can rely
// on finding its columns.
void sparsemx_storex(sparsemx& m, int32_t i, int32_t j, double v) {
  if (i < 1 || i > m.length) vem_fatal_in("BAD MATRIX MAP ROW", "sparsemx_storex_0");
  vectorld& r = m.row(i);
  // A scan from the first entry: appended columns may have left the row out of order.
  for (int32_t k = 0; k < r.length; ++k)
    if (r.indices[k] == j) {
      r.values[k] = v;
      return;
    }
  // The spare room comes in steps: a full row of capacity 32 goes to 48, and the next 15 appends
  // need no resize.
  if (r.length == r.capacity) vectorld_resize(r, r.length, r.capacity + 16);
  r.indices[r.length] = j;
  r.values[r.length] = v;
  ++r.length;
}

// ---- Whole-matrix operations ------------------------------------------------------------

template <class F>
static void each_value(sparsemx& m, F f) {
  // The callback gets a reference, so whatever it assigns lands in the matrix; the columns are out
  // of its reach.
  for (int32_t i = 1; i <= m.length; ++i) {
    vectorld& r = m.row(i);
    for (int32_t k = 0; k < r.length; ++k) f(r.values[k]);
  }
}

template <class F>
static void each_diagonal(sparsemx& m, F f) {
  for (int32_t i = 1; i <= m.length; ++i) {
    vectorld& r = m.row(i);
    int32_t k = diagonal_at(r, i);
    // A row with no column at or beyond its own number is passed over.
    if (k <= r.length) f(r.value(k));
  }
}

void sparsemx_negate(sparsemx& m) {
  VEM_TRACE("sparsemx_negate_0");
  each_value(m, [](double& v) { v = -v; });
}

void sparsemx_offset(sparsemx& m, double d) {
  VEM_TRACE("sparsemx_offset_0");
  each_diagonal(m, [d](double& v) { v += d; });
}

void sparsemx_emphasize(sparsemx& m, double f) {
  VEM_TRACE("sparsemx_emphasize_0");
  // A relative change: f = 0.01 turns a diagonal of 200 into 202 and leaves a zero diagonal at 0.
  each_diagonal(m, [f](double& v) { v *= 1.0 + f; });
}

void sparsemx_clear(sparsemx& m) {
  VEM_TRACE("sparsemx_clear_0");
  each_value(m, [](double& v) { v = 0.0; });
}

void sparsemx_clear_row(sparsemx& m, int32_t i) {
  VEM_TRACE("sparsemx_clear_row_0");
  if (i < 1 || i > m.length) return;
  vectorld& r = m.row(i);
  for (int32_t k = 0; k < r.length; ++k) r.values[k] = 0.0;
}

void sparsemx_clear_rowcol(sparsemx& m, int32_t i, double d) {
  VEM_TRACE("sparsemx_clear_rowcol_0");
  if (i < 1 || i > m.length) return;
  vectorld& r = m.row(i);
  // The columns of row i serve as the list of rows that may hold column i, which saves a search
  // through the whole matrix. If row 3 has columns 1, 3 and 4, then (3,1), (3,4), (1,3) and (4,3)
  // become 0 and (3,3) becomes d. A row without its diagonal has no place for d.
  for (int32_t k = 0; k < r.length; ++k) {
    int32_t c = r.indices[k];
    if (c == i) {
      r.values[k] = d;
    } else {
      r.values[k] = 0.0;
      sparsemx_store(m, c, i, 0.0);
    }
  }
}

void sparsemx_clear_col(sparsemx& m, int32_t j) {
  VEM_TRACE("sparsemx_clear_col_0");
  if (j < 1 || j > m.length) return;
  const vectorld& r = m.row(j);
  // Row j stands in for the list of rows holding column j, so this too needs a symmetric pattern.
  // The diagonal (j,j) is cleared along with the rest when row j holds it.
  for (int32_t k = 0; k < r.length; ++k) sparsemx_store(m, r.indices[k], j, 0.0);
}

void sparsemx_copyto(sparsemx& dst, const sparsemx& src) {
  VEM_TRACE("sparsemx_copyto_0");
  copy_rows(dst, src, 1.0, true);
}

void sparsemx_copyto(sparsemx& dst, const sparsemx& src, double s) {
  VEM_TRACE("sparsemx_copyto_1");
  copy_rows(dst, src, s, true);
}

void sparsemx_addto(sparsemx& dst, const sparsemx& src, double s) {
  VEM_TRACE("sparsemx_addto_1");
  if (dst.length != src.length) vem_fatal_here("MATRIX SIZE MISMATCH");
  // Every row length is compared before the first value changes, so a mismatch leaves dst as it
  // was. Columns are not compared; the caller must pass matrices of one pattern.
  for (int32_t i = 1; i <= dst.length; ++i)
    if (dst.row(i).length != src.row(i).length) vem_fatal_here("MATRIX SIZE MISMATCH");
  for (int32_t i = 1; i <= dst.length; ++i) {
    vectorld& a = dst.row(i);
    const vectorld& b = src.row(i);
    for (int32_t k = 0; k < a.length; ++k) a.values[k] += s * b.values[k];
  }
}

void sparsemx_copy_remap(sparsemx& dst, const sparsemx& src) {
  VEM_TRACE("sparsemx_copy_remap_0");
  // Rows beyond the shorter matrix are neither copied nor checked.
  int32_t n = dst.length < src.length ? dst.length : src.length;
  for (int32_t i = 1; i <= n; ++i) {
    vectorld& a = dst.row(i);
    const vectorld& b = src.row(i);
    int32_t kb = 0;
    // Both rows are walked once in step, which needs both ascending. With dst columns 1, 3, 4 and
    // src columns 1, 2, 3, entry 2 is passed over if its value is 0, columns 1 and 3 are copied,
    // and column 4 becomes 0.
    for (int32_t ka = 0; ka < a.length; ++ka) {
      while (kb < b.length && b.indices[kb] < a.indices[ka]) {
        if (b.values[kb] != 0.0) vem_fatal_here("CAN'T COPYTO");
        ++kb;
      }
      if (kb < b.length && b.indices[kb] == a.indices[ka])
        a.values[ka] = b.values[kb++];
      else
        a.values[ka] = 0.0;
    }
    // What is left of the src row lies beyond the last dst column and must be 0 as well.
    for (; kb < b.length; ++kb)
      if (b.values[kb] != 0.0) vem_fatal_here("CAN'T COPYTO");
  }
}

void sparsemx_copy_reorder(sparsemx& dst, const sparsemx& src, const vectorl& perm) {
  VEM_TRACE("sparsemx_copy_reorder_0");
  if (dst.length != src.length || perm.length != src.length) vem_fatal_here("SIZE MISMATCH");
  for (int32_t i = 1; i <= src.length; ++i) {
    // Clearing first gives 0 to the entries of dst that no src entry reaches. perm must be a true
    // permutation: with a repeated target, a later row would wipe the one already placed there.
    sparsemx_clear_row(dst, perm(i));
    const vectorld& r = src.row(i);
    // With perm(1) = 3 and perm(2) = 1, src(1,2) goes to dst(3,1). A target missing from dst is
    // dropped by sparsemx_store, which leaves a debug line.
    for (int32_t k = 0; k < r.length; ++k)
      sparsemx_store(dst, perm(i), perm(r.indices[k]), r.values[k]);
  }
}

void sparsemx_symmetrize(sparsemx& dst, const sparsemx& src) {
  VEM_TRACE("sparsemx_symmetrize_0");
  sparsemx_resize(dst, src);
  // dst and src must be separate matrices. In place, 2 and 4 at mirrored positions would first
  // give 3, and the mirror would then average 4 with that 3 to 3.5. An entry without a mirror
  // counts the mirror as 0.
  for (int32_t i = 1; i <= src.length; ++i) {
    const vectorld& r = src.row(i);
    vectorld& d = dst.row(i);
    for (int32_t k = 0; k < r.length; ++k)
      d.values[k] = 0.5 * (r.values[k] + sparsemx_fetch(src, r.indices[k], i));
  }
}

void sparsemx_explode(matrixd& dense, const sparsemx& m) {
  VEM_TRACE("sparsemx_explode_0");
  matrixd_resize(dense, m.length, m.length);
  matrixd_copyto(dense, 0.0);
  for (int32_t i = 1; i <= m.length; ++i) {
    const vectorld& r = m.row(i);
    // The dense matrix is square by the row count, so no column may exceed length.
    for (int32_t k = 0; k < r.length; ++k) dense(i, r.indices[k]) = r.values[k];
  }
}

// ---- Products ---------------------------------------------------------------------------

static inline double row_dot(const vectorld& r, const double* x) {
  double s = 0.0;
  for (int32_t k = 0; k < r.length; ++k) s += r.values[k] * x[r.indices[k] - 1];
  return s;
}

// y(i) = put(y(i), row i . x) for every row. Each row's sum runs in row order from 0; four
// rows go side by side so that their independent sums overlap instead of waiting on each
// other's additions.
template <class Put>
static void forward_product(vectord& y, const sparsemx& m, const vectord& x, Put put) {
  VEM_ASSERT(&y != &x, "a product's result is not its operand");
  if (x.length != m.length) trap_length(x.length, m.length);
  fit_length(y, m.length);
  const double* xd = x.data - 1;  // 1-based by column
  double* yd = y.data;
  int32_t n = m.length, i = 0;
  for (; i + 4 <= n; i += 4) {
    const vectorld* r = m.rows + i;
    // The four rows advance together only as far as the shortest one. Lengths 5, 7, 6 and 9 share
    // 5 steps and leave tails of 0, 2, 1 and 4 for the loop below.
    int32_t common =
        std::min(std::min(r[0].length, r[1].length), std::min(r[2].length, r[3].length));
    double s[4] = {0.0, 0.0, 0.0, 0.0};
    for (int32_t k = 0; k < common; ++k) {
      s[0] += r[0].values[k] * xd[r[0].indices[k]];
      s[1] += r[1].values[k] * xd[r[1].indices[k]];
      s[2] += r[2].values[k] * xd[r[2].indices[k]];
      s[3] += r[3].values[k] * xd[r[3].indices[k]];
    }
    for (int q = 0; q < 4; ++q) {
      for (int32_t k = common; k < r[q].length; ++k) s[q] += r[q].values[k] * xd[r[q].indices[k]];
      // put receives the old value of y and the finished sum, so replacing, scaling and adding
      // share this one loop, and a scale is applied once per row rather than per entry.
      yd[i + q] = put(yd[i + q], s[q]);
    }
  }
  // The last one to three rows, when the count is not a multiple of four.
  for (; i < n; ++i) yd[i] = put(yd[i], row_dot(m.rows[i], x.data));
}

template <class Put>
static void transposed_product(vectord& y, const sparsemx& m, const vectord& x, double s,
                               bool clear) {
  VEM_ASSERT(&y != &x, "a product's result is not its operand");
  VEM_ASSERT(x.length >= m.length, "the operand has an entry per row");
  fit_length(y, m.length);
  double* yd = y.data;
  // A y that already had the right length still holds old values, so the replacing forms must zero
  // it before the scatter.
  if (clear)
    for (int32_t i = 0; i < m.length; ++i) yd[i] = 0.0;
  // The rows of M are the columns of its transpose, so each x(i) is spread over y at the columns
  // of row i instead of being gathered into a sum. y has m.length entries, which bounds the
  // columns.
  for (int32_t i = 0; i < m.length; ++i) {
    const vectorld& r = m.rows[i];
    double xi = Put::scale(s, x.data[i]);
    for (int32_t k = 0; k < r.length; ++k) yd[r.indices[k] - 1] += r.values[k] * xi;
  }
}

// Picked at compile time, so the unscaled forms do no multiplication by s at all.
struct plain_scale {
  static double scale(double, double x) { return x; }
};
struct times_scale {
  static double scale(double s, double x) { return s * x; }
};

void sparsemx_mv(vectord& y, const sparsemx& m, const vectord& x) {
  VEM_TRACE("sparsemx_mv_0");
  forward_product(y, m, x, [](double, double p) { return p; });
}

void sparsemx_mv(vectord& y, double s, const sparsemx& m, const vectord& x) {
  VEM_TRACE("sparsemx_mv_1");
  forward_product(y, m, x, [s](double, double p) { return s * p; });
}

void sparsemx_mvsum(vectord& y, const sparsemx& m, const vectord& x) {
  VEM_TRACE("sparsemx_mvsum_0");
  forward_product(y, m, x, [](double old, double p) { return old + p; });
}

void sparsemx_mvsum(vectord& y, double s, const sparsemx& m, const vectord& x) {
  VEM_TRACE("sparsemx_mvsum_1");
  forward_product(y, m, x, [s](double old, double p) { return old + s * p; });
}

void sparsemx_mtv(vectord& y, const sparsemx& m, const vectord& x) {
  VEM_TRACE("sparsemx_mtv_0");
  transposed_product<plain_scale>(y, m, x, 1.0, true);
}

void sparsemx_mtv(vectord& y, double s, const sparsemx& m, const vectord& x) {
  VEM_TRACE("sparsemx_mtv_1");
  transposed_product<times_scale>(y, m, x, s, true);
}

void sparsemx_mtvsum(vectord& y, const sparsemx& m, const vectord& x) {
  VEM_TRACE("sparsemx_mtvsum_0");
  transposed_product<plain_scale>(y, m, x, 1.0, false);
}

void sparsemx_mtvsum(vectord& y, double s, const sparsemx& m, const vectord& x) {
  VEM_TRACE("sparsemx_mtvsum_1");
  transposed_product<times_scale>(y, m, x, s, false);
}

void sparsemx_rowsum(vectord& v, const sparsemx& m) {
  VEM_TRACE("sparsemx_rowsum_0");
  fit_length(v, m.length);
  for (int32_t i = 1; i <= m.length; ++i) {
    const vectorld& r = m.row(i);
    double s = 0.0;
    for (int32_t k = 0; k < r.length; ++k) s += r.values[k];
    v(i) = s;
  }
}

void sparsemx_colsum(vectord& v, const sparsemx& m) {
  VEM_TRACE("sparsemx_colsum_0");
  fit_length(v, m.length);
  // Needed because the loop adds into v in row order, and no entry of v is complete before the
  // last row.
  vectord_copyto(v, 0.0);
  for (int32_t i = 1; i <= m.length; ++i) {
    const vectorld& r = m.row(i);
    for (int32_t k = 0; k < r.length; ++k) v(r.indices[k]) += r.values[k];
  }
}

double sparsemx_norm_l1(const sparsemx& m, vectord& v) {
  VEM_TRACE("sparsemx_norm_l1_0");
  if (FILE* f = debug_stream()) std::fprintf(f, "NORM_L1 (%d)\n", m.length);
  fit_length(v, m.length);
  double big = 0.0;
  for (int32_t i = 1; i <= m.length; ++i) {
    const vectorld& r = m.row(i);
    double s = 0.0;
    for (int32_t k = 0; k < r.length; ++k) s += std::fabs(r.values[k]);
    v(i) = s;
    if (s > big) big = s;
  }
  return big;
}

// ---- Debug output -----------------------------------------------------------------------

void sparsemx_print(FILE* file, const sparsemx& m, const char* title) {
  VEM_TRACE("sparsemx_print_0");
  std::fprintf(file, "\n%s\n", title);
  if (m.rows == nullptr) return;
  strings s{};
  strings_scope hold(s);
  for (int32_t i = 1; i <= m.length; ++i) {
    const vectorld& r = m.row(i);
    std::fprintf(file, "ROW %u @%" PRIxPTR "\n", static_cast<unsigned>(i),
                 reinterpret_cast<uintptr_t>(&r));
    for (int32_t k = 1; k <= r.length; ++k) {
      // One string serves every value in turn; hold releases it when the function returns.
      strings_fmt(s, r.value(k));
      std::fprintf(file, "(%5d)%10s ", r.index(k), strings_text(s));
      // Breaks the line after five entries and after the last; an empty row prints its heading
      // alone.
      if (k % 5 == 0 || k == r.length) std::fprintf(file, "\n");
    }
  }
}

void sparsemx_print_map(FILE* file, const sparsemx& m, const char* title) {
  VEM_TRACE("sparsemx_print_map_0");
  std::fprintf(file, "\n%s\n", title);
  for (int32_t i = 1; i <= m.length; ++i) {
    const vectorld& r = m.row(i);
    std::fprintf(file, "ROW %u\n", static_cast<unsigned>(i));
    for (int32_t k = 1; k <= r.length; ++k) {
      std::fprintf(file, "%5d ", r.index(k));
      if (k % 10 == 0 || k == r.length) std::fprintf(file, "\n");
    }
  }
}

// The one line buffer of the two pattern pictures.
static strings picture_line{};

static void blank_line(int32_t width) {
  // Empties the buffer before refilling it, so the callers can write characters at any index below
  // width.
  strings_copyto(picture_line, "");
  for (int32_t c = 0; c < width; ++c) strings_append(picture_line, ' ');
}

void sparsemx_map_map(FILE* file, const sparsemx& m, const char* title) {
  VEM_TRACE("sparsemx_map_map_0");
  std::fprintf(file, "\n%s\n", title);
  int32_t n = m.length;
  if (n == 0) return;
  // s is the number of columns, and of rows, that one character stands for, rounded up so that a
  // line never exceeds 120 characters. For n = 300, s = 419 / 120 = 3 and width = 302 / 3 = 100;
  // column 7 falls on character 9 / 3 = 3. Up to n = 120 the picture is one to one.
  int32_t s = (n + 119) / 120;
  int32_t width = (n + s - 1) / s;
  blank_line(width);
  for (int32_t i = 1; i <= n; ++i) {
    const vectorld& r = m.row(i);
    for (int32_t k = 1; k <= r.length; ++k) {
      int32_t at = (r.index(k) + s - 1) / s;
      if (at >= 1 && at <= width) picture_line.text[at - 1] = 'X';
    }
    // Rows pile their marks onto the same line until s of them are done, so an X means at least
    // one entry in that s by s square.
    if (i % s == 0) {
      std::fprintf(file, "%s\n", strings_text(picture_line));
      blank_line(width);
    }
  }
}

void sparsemx_map_diag(FILE* file, const sparsemx& m, const char* title) {
  VEM_TRACE("sparsemx_map_diag_0");
  std::fprintf(file, "\n%s\n", title);
  for (int32_t i = 1; i <= m.length; ++i) {
    blank_line(120);
    const vectorld& r = m.row(i);
    for (int32_t k = 1; k <= r.length; ++k) {
      int32_t c = r.index(k);
      // The window moves with the row and keeps the diagonal at index 60. Columns i - 59 to i + 59
      // land on 1 to 119, inside the 120 blanks; entries farther out are not shown.
      if (c > i - 60 && c < i + 60) picture_line.text[c - i + 60] = c == i ? 'O' : 'X';
    }
    std::fprintf(file, "%s\n", strings_text(picture_line));
  }
}
