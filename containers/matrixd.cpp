// matrixd: dense matrices of doubles: storage, products, inversion, factorizations, eigen.
// Scratch records belong each to one routine and no routine calls another that shares them.
#include "containers/matrixd.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "base/strings.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

// Pushes the trace name and keeps it as `here` for the traps of the routine.
#define MATRIXD_TRACE(text) \
  VEM_TRACE(text);          \
  static constexpr const char* here = text

namespace {

// Scratch of the routines that need temporaries. Each routine has its own, so a routine
// that calls another (insqrt calls jacobi, gen_eig calls chol_factor, tred2 and tqli)
// never finds its temporaries overwritten. They grow by resize and are never freed.
matrixd multo_work;               // matrixd_multo, product form
vectorn gj_col, gj_row, gj_used;  // matrixd_invert, Gauss-Jordan pivots
matrixd jacobi_work;              // matrixd_jacobi: the copy being rotated
vectord jacobi_b, jacobi_z;       // matrixd_jacobi: sweep accumulators
matrixd insqrt_v, insqrt_w;       // matrixd_insqrt: eigenvectors, scaled eigenvectors
vectord insqrt_d;                 // matrixd_insqrt: eigenvalues
matrixd geneig_l, geneig_c;       // matrixd_gen_eig: Cholesky factor, reduced matrix
vectord geneig_d, geneig_e;       // matrixd_gen_eig: tridiagonal, then eigenvalues

// Orders are stored through a uint16_t cast in grow, so 65535 is the largest row or column count
// that survives the cast unchanged.
constexpr int32_t max_order = 65535;

// Marked noreturn, so a check followed by this call works as a guard: the code after it can take
// the tested condition for granted.
[[noreturn]] void dim_error(const char* here) { vem_fatal_in("MATRIX DIMENSION ERROR", here); }
[[noreturn]] void overwrite_error(const char* here) { vem_fatal_in("MATRIX OVERWRITE", here); }

// Must run before the counts are narrowed to 16 bits; otherwise 65536 would be stored as 0 and a
// negative count as a large positive one.
void check_order(int32_t rows, int32_t cols, const char* here) {
  if (rows < 0 || rows > max_order || cols < 0 || cols > max_order) dim_error(here);
}

bool same_shape(const matrixd& a, const matrixd& b) { return a.rows == b.rows && a.cols == b.cols; }

// The 32-bit product cannot overflow for a record sized by grow, which refuses more than INT32_MAX
// elements. For example 50000 x 50000 is within the order limit but makes 2.5e9 elements, and grow
// stops it.
int32_t count(const matrixd& m) { return int32_t(m.rows) * m.cols; }

// Sets the shape and replaces the block only when more elements are needed than are allocated, so
// shrinking keeps the capacity and the pointer. Pointers into m.data go stale when it does grow. A
// call with the shape the matrix already has changes nothing, which is what lets a result share
// its record with an operand in the element-wise routines.
void grow(matrixd& m, int32_t rows, int32_t cols, const char* here) {
  check_order(rows, cols, here);
  int64_t n = int64_t(rows) * cols;
  if (n > INT32_MAX) vem_memory_overflow();
  // The old elements are copied before their block is released, and the old count must be taken
  // while rows and cols still hold the old shape. Elements past that count are not set here, so
  // callers that need zeros write them themselves.
  if (n > m.allocated) {
    double* block;
    vem_alloc(block, size_t(n));
    int32_t old = count(m);
    if (old > 0) std::memcpy(block, m.data, size_t(old) * sizeof(double));
    vem_free(m.data);
    // Adds just the growth in bytes, since the old capacity was counted earlier. From 6 to 12
    // elements this adds 48 bytes; matrixd_free later takes off the full capacity.
    vem_xmem += (n - m.allocated) * int64_t(sizeof(double));
    m.data = block;
    m.allocated = int32_t(n);
  }
  m.rows = uint16_t(rows);
  m.cols = uint16_t(cols);
}

void resize_vector(vectord& v, int32_t n) { vectord_resize(v, n, n); }

// An empty block may have no storage at all, which memset must not be given.
void zero(double* p, size_t n) {
  if (n > 0) std::memset(p, 0, n * sizeof(double));
}

// Takes the row count as the stride too, so m must already be square. The whole block is cleared
// first, then each diagonal entry at i * n + i is set.
void set_identity(matrixd& m) {
  int32_t n = m.rows;
  zero(m.data, size_t(count(m)));
  for (int32_t i = 0; i < n; ++i) m.data[i * n + i] = 1.0;
}

// ---- Kernels on row-major blocks ----------------------------------------------------------

// c (n x p) = s a (n x m) b (m x p), or c += when acc.
void mm_kernel(double* c, const double* a, const double* b, int32_t n, int32_t m, int32_t p,
               double s, bool acc) {
  // The loops run i, k, j so that both b and c are walked along their rows. Row i of c is cleared
  // before a and b are read for it, so c must not overlap either factor.
  for (int32_t i = 0; i < n; ++i) {
    double* ci = c + size_t(i) * p;
    if (!acc) zero(ci, size_t(p));
    for (int32_t k = 0; k < m; ++k) {
      double f = s * a[size_t(i) * m + k];
      const double* bk = b + size_t(k) * p;
      for (int32_t j = 0; j < p; ++j) ci[j] += f * bk[j];
    }
  }
}

// c (n x p) = s a (n x m) b^T with b p x m, or c += when acc.
void mmt_kernel(double* c, const double* a, const double* b, int32_t n, int32_t m, int32_t p,
                double s, bool acc) {
  // Each entry of c is the dot product of a row of a with a row of b, so b^T is never formed.
  // Unlike in mm_kernel, s is applied once to the finished sum.
  for (int32_t i = 0; i < n; ++i) {
    const double* ai = a + size_t(i) * m;
    for (int32_t j = 0; j < p; ++j) {
      const double* bj = b + size_t(j) * m;
      double t = 0.0;
      for (int32_t k = 0; k < m; ++k) t += ai[k] * bj[k];
      double& cij = c[size_t(i) * p + j];
      cij = acc ? cij + s * t : s * t;
    }
  }
}

// y = s a x (+ y when acc), a rows x cols.
void mv_kernel(double* y, const matrixd& a, const double* x, double s, bool acc) {
  // y[i] is written while later rows still have to read all of x, so the two arrays must be
  // distinct. With a.cols equal to 0 each sum is 0, and y becomes zeros or stays as it was under
  // acc.
  for (int32_t i = 0; i < a.rows; ++i) {
    const double* ai = a.data + size_t(i) * a.cols;
    double t = 0.0;
    for (int32_t j = 0; j < a.cols; ++j) t += ai[j] * x[j];
    y[i] = acc ? y[i] + s * t : s * t;
  }
}

// y = s a^T x (+ y when acc).
void mtv_kernel(double* y, const matrixd& a, const double* x, double s, bool acc) {
  // Walks a by rows and adds a multiple of each row to y, which avoids striding down columns. y
  // therefore has to be cleared before the first row, unless the product is being accumulated.
  if (!acc) zero(y, size_t(a.cols));
  for (int32_t i = 0; i < a.rows; ++i) {
    const double* ai = a.data + size_t(i) * a.cols;
    double f = s * x[i];
    for (int32_t j = 0; j < a.cols; ++j) y[j] += f * ai[j];
  }
}

// c = s a b, or s a b^T when bt; added to c when acc, which then must have the shape.
void matrix_product(matrixd& c, double s, const matrixd& a, const matrixd& b, bool bt, bool acc,
                    const char* here) {
  // p is the column count of the result. For a 2 x 3 and b 4 x 3 with bt set, inner is 3 and
  // matches a.cols, p is 4, and c becomes 2 x 4.
  int32_t inner = bt ? b.cols : b.rows, p = bt ? b.rows : b.cols;
  if (a.cols != inner || (acc && (c.rows != a.rows || c.cols != p))) dim_error(here);
  // The alias test has to come before grow, which could otherwise reshape or replace the block of
  // a factor that is still to be read.
  if (&c == &a || &c == &b) overwrite_error(here);
  // An accumulating call leaves the shape alone, since its old contents are part of the result; a
  // plain call can take a c of whatever shape.
  if (!acc) grow(c, a.rows, p, here);
  if (bt)
    mmt_kernel(c.data, a.data, b.data, a.rows, a.cols, p, s, acc);
  else
    mm_kernel(c.data, a.data, b.data, a.rows, a.cols, p, s, acc);
}

// y = s a x, or s a^T x when at; added to y when acc, which then must have the length.
void vector_product(vectord& y, double s, const matrixd& a, const vectord& x, bool at, bool acc,
                    const char* here) {
  // The transposed form swaps the roles of the sides: for a 2 x 5 matrix, x needs 5 entries and y
  // gets 2, but with at set x needs 2 and y gets 5.
  int32_t nin = at ? a.rows : a.cols, nout = at ? a.cols : a.rows;
  if (x.length != nin || (acc && y.length != nout)) dim_error(here);
  if (&y == &x) overwrite_error(here);
  if (!acc) resize_vector(y, nout);
  if (at)
    mtv_kernel(y.data, a, x.data, s, acc);
  else
    mv_kernel(y.data, a, x.data, s, acc);
}

// The same on plain arrays, whose lengths are the caller's to match.
void array_product(double* y, double s, const matrixd& a, const double* x, bool at, bool acc,
                   const char* here) {
  // Equal pointers are let through when the result has no entries, because two empty arrays may
  // both be null. Just the start addresses are compared, so the caller must keep partly
  // overlapping ranges apart.
  if (y == x && (at ? a.cols : a.rows) > 0) overwrite_error(here);
  if (at)
    mtv_kernel(y, a, x, s, acc);
  else
    mv_kernel(y, a, x, s, acc);
}

// In-place transpose of a rows x cols row-major block by following the cycles of the
// permutation k -> k rows mod (N - 1); each cycle is moved once, from its smallest index.
void transpose_block(double* a, int32_t rows, int32_t cols) {
  // Computed in 64 bits because the index products below can exceed 32 bits. The caller swaps the
  // row and column counts afterwards; this routine moves the elements alone.
  int64_t n = int64_t(rows) * cols;
  if (rows == cols) {
    // A square block needs no cycles: each pair above and below the diagonal is exchanged once.
    for (int32_t i = 0; i < rows; ++i)
      for (int32_t j = i + 1; j < cols; ++j)
        std::swap(a[size_t(i) * cols + j], a[size_t(j) * cols + i]);
    return;
  }
  // With fewer than three elements nothing moves, and the return also keeps the modulus n - 1 away
  // from zero for a single element.
  if (n < 3) return;
  // Gives the new index of the element now at k. For 2 x 3 the modulus is 5 and the indices run 1
  // -> 2 -> 4 -> 3 -> 1, while the first and last elements, 0 and 5, stay in place.
  auto dest = [&](int64_t k) { return (k * rows) % (n - 1); };
  for (int64_t s = 1; s < n - 1; ++s) {
    // Follows the cycle from s until it reaches an index not above s. Landing below s means that a
    // smaller start has already moved this cycle, and moving it again would scramble it; landing
    // on s means s is its smallest index. No table of visited elements is needed.
    int64_t k = dest(s);
    while (k > s) k = dest(k);
    if (k != s) continue;
    double v = a[s];
    k = s;
    // v carries the element in flight: each swap drops it at its destination and picks up the one
    // displaced there. The loop ends when the destination is s again, which fills the starting
    // slot.
    do {
      int64_t d = dest(k);
      std::swap(v, a[d]);
      k = d;
    } while (k != s);
  }
}

// r0 and c0 are zero-based offsets in front of a one-based block. With 5 rows in dst, r0 = 3 and
// rows = 2 fits exactly and covers rows 4 and 5. The sums are made in 64 bits so that large
// offsets cannot wrap round and pass.
bool block_fits(const matrixd& dst, int32_t r0, int32_t c0, int32_t rows, int32_t cols) {
  return r0 >= 0 && c0 >= 0 && rows >= 0 && cols >= 0 && int64_t(r0) + rows <= dst.rows &&
         int64_t(c0) + cols <= dst.cols;
}

void add_block(matrixd& dst, double s, const matrixd& src, int32_t r0, int32_t c0,
               const char* here) {
  if (&dst == &src) overwrite_error(here);
  if (!block_fits(dst, r0, c0, src.rows, src.cols)) dim_error(here);
  for (int32_t i = 1; i <= src.rows; ++i)
    for (int32_t j = 1; j <= src.cols; ++j) dst(r0 + i, c0 + j) += s * src(i, j);
}

// ---- Triangular steps ----------------------------------------------------------------------
// Vectors below are plain arrays of n entries with a stride, so columns of matrices serve
// as well as vectors.

// Forward step with the unit lower LU factor, applying the row exchanges of indx.
void lu_forward(const matrixd& a, const vectorn& indx, double* b, int32_t stride) {
  // first is the row of the first nonzero entry met so far, or 0 while there is none. Leading
  // zeros of b contribute nothing, so the inner loop starts at first; this saves work for
  // right-hand sides such as unit vectors.
  int32_t n = a.rows, first = 0;
  for (int32_t i = 1; i <= n; ++i) {
    // Undoes the pivoting one step at a time, in the order the factorization made its exchanges.
    // The entry of row ip becomes the current one, and the entry of row i takes its place to be
    // used later.
    int32_t ip = indx.data[i - 1];
    double sum = b[size_t(ip - 1) * stride];
    b[size_t(ip - 1) * stride] = b[size_t(i - 1) * stride];
    if (first != 0) {
      for (int32_t j = first; j < i; ++j) sum -= a(i, j) * b[size_t(j - 1) * stride];
    } else if (sum != 0.0) {
      first = i;
    }
    b[size_t(i - 1) * stride] = sum;
  }
}

// Solves with the upper factor from the last row up, so that each row finds the unknowns after it
// already solved in b. It divides by the diagonal, which must be nonzero; matrixd_lu_fac puts
// 1.0e-20 where a pivot is exactly 0.
void lu_backward(const matrixd& a, double* b, int32_t stride) {
  int32_t n = a.rows;
  for (int32_t i = n; i >= 1; --i) {
    double sum = b[size_t(i - 1) * stride];
    for (int32_t j = i + 1; j <= n; ++j) sum -= a(i, j) * b[size_t(j - 1) * stride];
    b[size_t(i - 1) * stride] = sum / a(i, i);
  }
}

// y = L^-1 b with the stored reciprocal diagonal; y may be b.
void chol_fwd(const matrixd& l, double* y, const double* b, int32_t stride) {
  // Entry i needs b at i and y before i, nothing later in b, and that is why the step can run in
  // place. The diagonal is multiplied, not divided, because matrixd_chol_factor stores 1 / l(i,
  // i).
  for (int32_t i = 1; i <= l.rows; ++i) {
    double t = b[size_t(i - 1) * stride];
    for (int32_t k = 1; k < i; ++k) t -= l(i, k) * y[size_t(k - 1) * stride];
    y[size_t(i - 1) * stride] = t * l(i, i);
  }
}

// x = L^-T y; x may be y.
void chol_bwd(const matrixd& l, double* x, const double* y, int32_t stride) {
  // L^T is read as l(k, i) with k > i, that is from the lower triangle. Going from n down means
  // that x after i is final when row i is solved and y before i is still untouched.
  int32_t n = l.rows;
  for (int32_t i = n; i >= 1; --i) {
    double t = y[size_t(i - 1) * stride];
    for (int32_t k = i + 1; k <= n; ++k) t -= l(k, i) * x[size_t(k - 1) * stride];
    x[size_t(i - 1) * stride] = t * l(i, i);
  }
}

// Common failure exit of the inversions: the matrix is replaced by the identity, so its old
// contents are lost, and false is returned for the caller to pass on. The checkpoint number tells
// in the debug output which test failed.
bool singular(matrixd& m, int checkpoint) {
  if (debug_on && debug_stream() != nullptr)
    std::fprintf(debug_stream(), "Matrix is Singular at Checkpoint %d\n", checkpoint);
  set_identity(m);
  return false;
}

// Gauss-Jordan elimination with full pivoting, in place, for orders 4 and up.
bool gauss_jordan(matrixd& a) {
  int32_t n = a.rows;
  vectorn_resize(gj_col, n, n);
  vectorn_resize(gj_row, n, n);
  vectorn_resize(gj_used, n, n);
  for (int32_t k = 0; k < n; ++k) gj_used.data[k] = 0;
  for (int32_t i = 1; i <= n; ++i) {
    // The search uses >= against a start of 0, so a remaining block of zeros still selects a pivot
    // position and is then caught by the exact zero test. Comparisons with NaN are false, which
    // leaves icol at 0 when there is nothing else to choose.
    double big = 0.0;
    int32_t irow = 0, icol = 0;
    for (int32_t j = 1; j <= n; ++j) {
      if (gj_used.data[j - 1] == 1) continue;
      for (int32_t k = 1; k <= n; ++k) {
        if (gj_used.data[k - 1] == 0) {
          if (std::fabs(a(j, k)) >= big) {
            big = std::fabs(a(j, k));
            irow = j;
            icol = k;
          }
        } else if (gj_used.data[k - 1] > 1) {
          return singular(a, 5);
        }
      }
    }
    if (icol == 0) return singular(a, 4);  // no comparable pivot: NaN entries
    ++gj_used.data[icol - 1];
    // Brings the pivot onto the diagonal by a row exchange. Choosing column icol is an implied
    // column exchange, so the row and column of each step are recorded and the result is put in
    // order at the end.
    if (irow != icol)
      for (int32_t l = 1; l <= n; ++l) std::swap(a(irow, l), a(icol, l));
    gj_row.data[i - 1] = uint16_t(irow);
    gj_col.data[i - 1] = uint16_t(icol);
    if (a(icol, icol) == 0.0) return singular(a, 4);
    double pivinv = 1.0 / a(icol, icol);
    // The pivot is replaced by 1 before its row is scaled, so that the slot ends up holding the
    // reciprocal. In this way the inverse builds up in the columns that elimination frees, without
    // a second matrix.
    a(icol, icol) = 1.0;
    for (int32_t l = 1; l <= n; ++l) a(icol, l) *= pivinv;
    for (int32_t ll = 1; ll <= n; ++ll) {
      if (ll == icol) continue;
      // The factor has to be saved before its slot is cleared; the slot then receives -a(icol,
      // icol) * dum, which is the entry of the inverse.
      double dum = a(ll, icol);
      a(ll, icol) = 0.0;
      for (int32_t l = 1; l <= n; ++l) a(ll, l) -= a(icol, l) * dum;
    }
  }
  // Row exchanges made on the matrix show up as column exchanges in its inverse. They are undone
  // last to first, because later exchanges were made on top of earlier ones.
  for (int32_t l = n; l >= 1; --l) {
    int32_t r = gj_row.data[l - 1], c = gj_col.data[l - 1];
    if (r != c)
      for (int32_t k = 1; k <= n; ++k) std::swap(a(k, r), a(k, c));
  }
  return true;
}

// Scales column j to Euclidean length 1; a column of zeros is left as it is, since it has no
// direction to keep.
void normalize_column(matrixd& x, int32_t j) {
  double s = 0.0;
  for (int32_t i = 1; i <= x.rows; ++i) s += x(i, j) * x(i, j);
  if (s == 0.0) return;
  double f = 1.0 / std::sqrt(s);
  for (int32_t i = 1; i <= x.rows; ++i) x(i, j) *= f;
}

// Orders the eigenpairs by ascending magnitude; equal magnitudes keep their order.
void sort_eig(vectord& d, matrixd& v) {
  int32_t n = d.length;
  for (int32_t i = 1; i < n; ++i)
    for (int32_t j = i + 1; j <= n; ++j)
      if (std::fabs(d.data[i - 1]) > std::fabs(d.data[j - 1])) {
        // The column of v moves with its value, so that column k still belongs to entry k. The
        // values -3, 1, 2 become 1, -3, 2 and then 1, 2, -3: the sign is kept and the magnitude
        // decides.
        std::swap(d.data[i - 1], d.data[j - 1]);
        for (int32_t k = 1; k <= v.rows; ++k) std::swap(v(k, i), v(k, j));
      }
}

}  // namespace

// ---- Lifecycle ---------------------------------------------------------------------------

void matrixd_new(matrixd& m, int32_t rows, int32_t cols) {
  MATRIXD_TRACE("matrixd_new_0");
  // The test is on capacity, not on shape: a matrix resized to 0 x 0 still owns its block and must
  // be freed before it is made anew.
  if (m.allocated != 0) vem_fatal_in("NEW MATRIX ALREADY ALLOCATED", here);
  // The shape is cleared before grow, which would otherwise take the old counts as elements to
  // copy from a null block.
  m.rows = m.cols = 0;
  m.data = nullptr;
  grow(m, rows, cols, here);
}

// Keeps the elements in their linear order, not at their (i, j) places, once the column count
// changes. Going from 2 x 3 to 3 x 4, the old (2, 1) at index 3 is afterwards found at (1, 4).
void matrixd_resize(matrixd& m, int32_t rows, int32_t cols) {
  MATRIXD_TRACE("matrixd_resize_0");
  grow(m, rows, cols, here);
}

void matrixd_free(matrixd& m) {
  VEM_TRACE("matrixd_free_0");
  // Takes off the whole capacity, not the current shape, to match what grow added in total.
  if (m.allocated > 0) vem_xmem -= int64_t(m.allocated) * int64_t(sizeof(double));
  vem_free(m.data);
  m.rows = m.cols = 0;
  m.allocated = 0;
}

void matrixd_copyto(matrixd& dst, const matrixd& src) {
  MATRIXD_TRACE("matrixd_copyto_0");
  if (&dst == &src) return;
  grow(dst, src.rows, src.cols, here);
  if (count(src) > 0) std::memcpy(dst.data, src.data, size_t(count(src)) * sizeof(double));
}

void matrixd_copyto(matrixd& m, double value) {
  VEM_TRACE("matrixd_copyto_1");
  for (int32_t k = 0, n = count(m); k < n; ++k) m.data[k] = value;
}

// Writes src into dst with its top left element at (r0 + 1, c0 + 1). dst is not enlarged, so it
// must already have room.
void matrixd_copyblock(matrixd& dst, const matrixd& src, int32_t r0, int32_t c0) {
  MATRIXD_TRACE("matrixd_copyblock_0");
  if (&dst == &src) overwrite_error(here);
  if (!block_fits(dst, r0, c0, src.rows, src.cols)) dim_error(here);
  for (int32_t i = 1; i <= src.rows; ++i)
    for (int32_t j = 1; j <= src.cols; ++j) dst(r0 + i, c0 + j) = src(i, j);
}

// The opposite direction of the form above: the offsets select a block of src, and dst is resized
// to hold just that block.
void matrixd_copyblock(matrixd& dst, const matrixd& src, int32_t r0, int32_t c0, int32_t rows,
                       int32_t cols) {
  MATRIXD_TRACE("matrixd_copyblock_1");
  if (&dst == &src) overwrite_error(here);
  if (!block_fits(src, r0, c0, rows, cols)) dim_error(here);
  grow(dst, rows, cols, here);
  for (int32_t i = 1; i <= rows; ++i)
    for (int32_t j = 1; j <= cols; ++j) dst(i, j) = src(r0 + i, c0 + j);
}

// ---- Element-wise and scalar operations --------------------------------------------------

void matrixd_add(matrixd& c, const matrixd& a, const matrixd& b) {
  MATRIXD_TRACE("matrixd_add_0");
  if (!same_shape(a, b)) dim_error(here);
  // c may be a or b: the shapes agree by now, so grow leaves the block alone, and each entry is
  // read before the same entry is written.
  grow(c, a.rows, a.cols, here);
  for (int32_t k = 0, n = count(a); k < n; ++k) c.data[k] = a.data[k] + b.data[k];
}

void matrixd_addto(matrixd& a, const matrixd& b) {
  MATRIXD_TRACE("matrixd_addto_0");
  if (!same_shape(a, b)) dim_error(here);
  for (int32_t k = 0, n = count(a); k < n; ++k) a.data[k] += b.data[k];
}

void matrixd_addto(matrixd& a, double s, const matrixd& b) {
  MATRIXD_TRACE("matrixd_addto_1");
  if (!same_shape(a, b)) dim_error(here);
  for (int32_t k = 0, n = count(a); k < n; ++k) a.data[k] += s * b.data[k];
}

void matrixd_addto(matrixd& a, double s) {
  VEM_TRACE("matrixd_addto_2");
  for (int32_t k = 0, n = count(a); k < n; ++k) a.data[k] += s;
}

void matrixd_addblock(matrixd& dst, const matrixd& src, int32_t r0, int32_t c0) {
  MATRIXD_TRACE("matrixd_addblock_0");
  add_block(dst, 1.0, src, r0, c0, here);
}

void matrixd_addblock(matrixd& dst, double s, const matrixd& src, int32_t r0, int32_t c0) {
  MATRIXD_TRACE("matrixd_addblock_1");
  add_block(dst, s, src, r0, c0, here);
}

void matrixd_sub(matrixd& c, const matrixd& a, const matrixd& b) {
  MATRIXD_TRACE("matrixd_sub_0");
  if (!same_shape(a, b)) dim_error(here);
  grow(c, a.rows, a.cols, here);
  for (int32_t k = 0, n = count(a); k < n; ++k) c.data[k] = a.data[k] - b.data[k];
}

void matrixd_subto(matrixd& a, const matrixd& b) {
  MATRIXD_TRACE("matrixd_subto_0");
  if (!same_shape(a, b)) dim_error(here);
  for (int32_t k = 0, n = count(a); k < n; ++k) a.data[k] -= b.data[k];
}

void matrixd_subto(matrixd& a, double s) {
  VEM_TRACE("matrixd_subto_1");
  for (int32_t k = 0, n = count(a); k < n; ++k) a.data[k] -= s;
}

void matrixd_multo(matrixd& a, double s) {
  VEM_TRACE("matrixd_multo_0");
  for (int32_t k = 0, n = count(a); k < n; ++k) a.data[k] *= s;
}

void matrixd_multo(matrixd& a, const matrixd& b) {
  MATRIXD_TRACE("matrixd_multo_1");
  if (a.cols != b.rows) dim_error(here);
  // The product goes to scratch first because each row of it needs the old row of a, and a may
  // change its column count. b may even be a itself, since a is not touched until the product is
  // complete.
  grow(multo_work, a.rows, b.cols, here);
  mm_kernel(multo_work.data, a.data, b.data, a.rows, a.cols, b.cols, 1.0, false);
  grow(a, multo_work.rows, multo_work.cols, here);
  if (count(a) > 0) std::memcpy(a.data, multo_work.data, size_t(count(a)) * sizeof(double));
}

void matrixd_mulblock(matrixd& a, double s, int32_t r0, int32_t c0, int32_t rows, int32_t cols) {
  MATRIXD_TRACE("matrixd_mulblock_0");
  if (!block_fits(a, r0, c0, rows, cols)) dim_error(here);
  for (int32_t i = 1; i <= rows; ++i)
    for (int32_t j = 1; j <= cols; ++j) a(r0 + i, c0 + j) *= s;
}

void matrixd_identity(matrixd& m, int32_t n) {
  MATRIXD_TRACE("matrixd_identity_0");
  grow(m, n, n, here);
  set_identity(m);
}

void matrixd_transpose(matrixd& a) {
  VEM_TRACE("matrixd_transpose_0");
  transpose_block(a.data, a.rows, a.cols);
  // The capacity covers both shapes, so no allocation takes place; the counts are swapped after
  // the move because transpose_block needs the old ones.
  std::swap(a.rows, a.cols);
}

void matrixd_transpose(matrixd& dst, const matrixd& src) {
  MATRIXD_TRACE("matrixd_transpose_1");
  if (&dst == &src) {
    matrixd_transpose(dst);
    return;
  }
  grow(dst, src.cols, src.rows, here);
  for (int32_t i = 1; i <= src.rows; ++i)
    for (int32_t j = 1; j <= src.cols; ++j) dst(j, i) = src(i, j);
}

void matrixd_transpose(double* a, int32_t n) {
  MATRIXD_TRACE("matrixd_transpose_2");
  if (n < 0) dim_error(here);
  transpose_block(a, n, n);
}

void matrixd_transpose(double* dst, const double* src, int32_t rows, int32_t cols) {
  MATRIXD_TRACE("matrixd_transpose_3");
  if (rows < 0 || cols < 0) dim_error(here);
  // Out of place copying into the source would overwrite elements not yet read. Empty arrays are
  // exempt, since both pointers may then be null.
  if (dst == src && int64_t(rows) * cols > 0) overwrite_error(here);
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < cols; ++j) dst[size_t(j) * rows + i] = src[size_t(i) * cols + j];
}

void matrixd_rowsum(const matrixd& m, vectord& y) {
  VEM_TRACE("matrixd_rowsum_0");
  resize_vector(y, m.rows);
  for (int32_t i = 1; i <= m.rows; ++i) {
    double s = 0.0;
    for (int32_t j = 1; j <= m.cols; ++j) s += m(i, j);
    y.data[i - 1] = s;
  }
}

void matrixd_rowsum2(const matrixd& m, vectord& y) {
  VEM_TRACE("matrixd_rowsum2_0");
  resize_vector(y, m.rows);
  for (int32_t i = 1; i <= m.rows; ++i) {
    double s = 0.0;
    for (int32_t j = 1; j <= m.cols; ++j) s += m(i, j) * m(i, j);
    y.data[i - 1] = s;
  }
}

void matrixd_rowclear(matrixd& m, int32_t i) {
  MATRIXD_TRACE("matrixd_rowclear_0");
  if (i < 1 || i > m.rows) dim_error(here);
  for (int32_t j = 1; j <= m.cols; ++j) m(i, j) = 0.0;
}

void matrixd_colclear(matrixd& m, int32_t j) {
  MATRIXD_TRACE("matrixd_colclear_0");
  if (j < 1 || j > m.cols) dim_error(here);
  for (int32_t i = 1; i <= m.rows; ++i) m(i, j) = 0.0;
}

void matrixd_minmax(const matrixd& m, double& smallest, double& largest) {
  VEM_TRACE("matrixd_minmax_0");
  // For an empty matrix these starting values are what the caller gets back, with smallest above
  // largest. NaN entries fail both comparisons and are skipped.
  smallest = 1.0e300;
  largest = -1.0e300;
  for (int32_t k = 0, n = count(m); k < n; ++k) {
    if (m.data[k] < smallest) smallest = m.data[k];
    if (m.data[k] > largest) largest = m.data[k];
  }
}

double matrixd_norm_l1(const matrixd& m) {
  VEM_TRACE("matrixd_norm_l1_0");
  // Sums the magnitudes of all entries; it is not the operator 1-norm, which is the largest column
  // sum. The entries 1, -2, 3, -4 give 10.
  double s = 0.0;
  for (int32_t k = 0, n = count(m); k < n; ++k) s += std::fabs(m.data[k]);
  return s;
}

// ---- Products ------------------------------------------------------------------------------

void matrixd_mm(matrixd& c, const matrixd& a, const matrixd& b) {
  MATRIXD_TRACE("matrixd_mm_0");
  matrix_product(c, 1.0, a, b, false, false, here);
}

void matrixd_mm(matrixd& c, double s, const matrixd& a, const matrixd& b) {
  MATRIXD_TRACE("matrixd_mm_1");
  matrix_product(c, s, a, b, false, false, here);
}

void matrixd_mm(double* c, const double* a, const double* b, int32_t n, int32_t m, int32_t p) {
  MATRIXD_TRACE("matrixd_mm_2");
  if (n < 0 || m < 0 || p < 0) dim_error(here);
  // The pointers are compared even when the dimensions are 0, so c must differ from a and b in
  // each call.
  if (c == a || c == b) overwrite_error(here);
  mm_kernel(c, a, b, n, m, p, 1.0, false);
}

void matrixd_mmsum(matrixd& c, const matrixd& a, const matrixd& b) {
  MATRIXD_TRACE("matrixd_mmsum_0");
  matrix_product(c, 1.0, a, b, false, true, here);
}

void matrixd_mmt(matrixd& c, const matrixd& a, const matrixd& b) {
  MATRIXD_TRACE("matrixd_mmt_0");
  matrix_product(c, 1.0, a, b, true, false, here);
}

void matrixd_mmtsum(matrixd& c, const matrixd& a, const matrixd& b) {
  MATRIXD_TRACE("matrixd_mmtsum_0");
  matrix_product(c, 1.0, a, b, true, true, here);
}

void matrixd_mmtsum(matrixd& c, double s, const matrixd& a, const matrixd& b) {
  MATRIXD_TRACE("matrixd_mmtsum_1");
  matrix_product(c, s, a, b, true, true, here);
}

void matrixd_mmtsum(double* c, const double* a, const double* b, int32_t n, int32_t m, int32_t p) {
  MATRIXD_TRACE("matrixd_mmtsum_2");
  if (n < 0 || m < 0 || p < 0) dim_error(here);
  if (c == a || c == b) overwrite_error(here);
  mmt_kernel(c, a, b, n, m, p, 1.0, true);
}

void matrixd_mv(vectord& y, const matrixd& a, const vectord& x) {
  MATRIXD_TRACE("matrixd_mv_0");
  vector_product(y, 1.0, a, x, false, false, here);
}

void matrixd_mv(double* y, const matrixd& a, const double* x) {
  MATRIXD_TRACE("matrixd_mv_1");
  array_product(y, 1.0, a, x, false, false, here);
}

void matrixd_mvsum(vectord& y, const matrixd& a, const vectord& x) {
  MATRIXD_TRACE("matrixd_mvsum_0");
  vector_product(y, 1.0, a, x, false, true, here);
}

void matrixd_mvsum(vectord& y, double s, const matrixd& a, const vectord& x) {
  MATRIXD_TRACE("matrixd_mvsum_1");
  vector_product(y, s, a, x, false, true, here);
}

void matrixd_mvsum(double* y, const matrixd& a, const double* x) {
  MATRIXD_TRACE("matrixd_mvsum_2");
  array_product(y, 1.0, a, x, false, true, here);
}

void matrixd_mvdif(vectord& y, const matrixd& a, const vectord& x) {
  MATRIXD_TRACE("matrixd_mvdif_0");
  // A difference is the accumulating product with factor -1, so y must already have one entry per
  // row of a; it is not resized here.
  vector_product(y, -1.0, a, x, false, true, here);
}

void matrixd_mvdif(double* y, const matrixd& a, const double* x) {
  MATRIXD_TRACE("matrixd_mvdif_1");
  array_product(y, -1.0, a, x, false, true, here);
}

void matrixd_mtv(vectord& y, const matrixd& a, const vectord& x) {
  MATRIXD_TRACE("matrixd_mtv_0");
  vector_product(y, 1.0, a, x, true, false, here);
}

void matrixd_mtv(double* y, const matrixd& a, const double* x) {
  MATRIXD_TRACE("matrixd_mtv_1");
  array_product(y, 1.0, a, x, true, false, here);
}

void matrixd_mtvsum(vectord& y, const matrixd& a, const vectord& x) {
  MATRIXD_TRACE("matrixd_mtvsum_0");
  vector_product(y, 1.0, a, x, true, true, here);
}

void matrixd_mtvsum(vectord& y, double s, const matrixd& a, const vectord& x) {
  MATRIXD_TRACE("matrixd_mtvsum_1");
  vector_product(y, s, a, x, true, true, here);
}

void matrixd_mtvsum(double* y, const matrixd& a, const double* x) {
  MATRIXD_TRACE("matrixd_mtvsum_2");
  array_product(y, 1.0, a, x, true, true, here);
}

// ---- Printing ------------------------------------------------------------------------------

void matrixd_print_matrix(const double* data, int32_t rows, int32_t cols, const char* title) {
  VEM_TRACE("matrixd_print_matrix_0");
  FILE* f = debug_stream();
  // Without a debug stream nothing is printed and data is not read.
  if (f == nullptr) return;
  std::fprintf(f, "%s\n", title);
  for (int32_t j = 1; j <= cols; ++j) std::fprintf(f, "%11d", j);
  std::fprintf(f, "\n");
  strings text{};
  strings_scope hold_text(text);
  for (int32_t i = 1; i <= rows; ++i) {
    std::fprintf(f, "%6d", i);
    for (int32_t j = 1; j <= cols; ++j) {
      strings_fmt(text, data[size_t(i - 1) * cols + j - 1]);
      std::fprintf(f, "  %s", strings_text(text));
    }
    std::fprintf(f, "\n");
  }
}

void matrixd_print(const matrixd& m, const char* title) {
  VEM_TRACE("matrixd_print_0");
  matrixd_print_matrix(m.data, m.rows, m.cols, title);
}

// ---- Inversion and factorizations ----------------------------------------------------------

bool matrixd_invert(matrixd& m) {
  MATRIXD_TRACE("matrixd_invert_0");
  if (m.rows != m.cols) dim_error(here);
  switch (m.rows) {
    // Orders 1 to 3 use closed formulas and larger ones go to elimination. An order of 0 counts as
    // inverted, with nothing to do.
    case 0: return true;
    case 1:
      if (m.data[0] == 0.0) {
        m.data[0] = 1.0;
        return false;
      }
      m.data[0] = 1.0 / m.data[0];
      return true;
    case 2: {
      // The four entries are copied first because the results overwrite them. For the rows (4, 7)
      // and (2, 6), det is 10 and the inverse has the rows (0.6, -0.7) and (-0.2, 0.4).
      double a = m(1, 1), b = m(1, 2), c = m(2, 1), d = m(2, 2);
      double det = a * d - b * c;
      // The test is for exactly 0, so a nearly singular matrix is still inverted and gives very
      // large entries.
      if (det == 0.0) return singular(m, 2);
      double r = 1.0 / det;
      m(1, 1) = d * r;
      m(1, 2) = -b * r;
      m(2, 1) = -c * r;
      m(2, 2) = a * r;
      return true;
    }
    case 3: {
      // a is another name for m, not a copy, so all nine cofactors are collected in inv before
      // anything is written back. c11, c12 and c13 serve both the determinant and the first column
      // of the result.
      const matrixd& a = m;
      double c11 = a(2, 2) * a(3, 3) - a(2, 3) * a(3, 2);
      double c12 = a(2, 3) * a(3, 1) - a(2, 1) * a(3, 3);
      double c13 = a(2, 1) * a(3, 2) - a(2, 2) * a(3, 1);
      double det = a(1, 1) * c11 + a(1, 2) * c12 + a(1, 3) * c13;
      if (det == 0.0) return singular(m, 3);
      double r = 1.0 / det;
      double inv[9] = {
          c11, a(1, 3) * a(3, 2) - a(1, 2) * a(3, 3), a(1, 2) * a(2, 3) - a(1, 3) * a(2, 2),
          c12, a(1, 1) * a(3, 3) - a(1, 3) * a(3, 1), a(1, 3) * a(2, 1) - a(1, 1) * a(2, 3),
          c13, a(1, 2) * a(3, 1) - a(1, 1) * a(3, 2), a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)};
      for (int k = 0; k < 9; ++k) m.data[k] = inv[k] * r;
      return true;
    }
    default: return gauss_jordan(m);
  }
}

double matrixd_lu_fac(matrixd& a, vectord& vv, vectorn& indx) {
  MATRIXD_TRACE("matrixd_lu_fac_0");
  if (a.rows != a.cols) dim_error(here);
  int32_t n = a.rows;
  if (n == 0) return 0.0;
  resize_vector(vv, n);
  vectorn_resize(indx, n, n);
  // Finds a scale for each row, the reciprocal of its largest magnitude, so that pivots are
  // compared relative to their rows. A row of zeros has no scale and is fatal.
  for (int32_t i = 1; i <= n; ++i) {
    double big = 0.0;
    for (int32_t j = 1; j <= n; ++j) big = std::fmax(big, std::fabs(a(i, j)));
    if (big == 0.0) vem_fatal_in("Singular Matrix in LU_FAC", here);
    vv.data[i - 1] = 1.0 / big;
  }
  double parity = 1.0;
  // Works column by column: entries above the diagonal become the upper factor, the rest become
  // candidates for the pivot. For the rows (1, 2) and (3, 4) the scales are 0.5 and 0.25, the
  // candidates 0.5 and 0.75, so row 2 is the pivot. The factors are then 3, 4 above and 1/3, 2/3
  // below, with parity -1.
  for (int32_t j = 1; j <= n; ++j) {
    for (int32_t i = 1; i < j; ++i) {
      double sum = a(i, j);
      for (int32_t k = 1; k < i; ++k) sum -= a(i, k) * a(k, j);
      a(i, j) = sum;
    }
    double big = 0.0;
    int32_t imax = j;
    for (int32_t i = j; i <= n; ++i) {
      double sum = a(i, j);
      for (int32_t k = 1; k < j; ++k) sum -= a(i, k) * a(k, j);
      a(i, j) = sum;
      double dum = vv.data[i - 1] * std::fabs(sum);
      if (dum > big) {
        big = dum;
        imax = i;
      }
    }
    if (imax != j) {
      // Whole rows are exchanged, including the multipliers already found to the left, so that the
      // stored lower factor matches the final row order. The scale of the row that moved down goes
      // with it; the one at j is not read again.
      for (int32_t k = 1; k <= n; ++k) std::swap(a(imax, k), a(j, k));
      parity = -parity;
      vv.data[imax - 1] = vv.data[j - 1];
    }
    // Stores the one-based row exchanged with j at this step, not a full permutation; lu_forward
    // has to replay the steps in the same order.
    indx.data[j - 1] = uint16_t(imax);
    // A zero pivot is replaced by a tiny number, so factoring and solving go on. A singular matrix
    // is therefore not reported here but shows as a very small determinant or very large
    // solutions.
    if (a(j, j) == 0.0) a(j, j) = 1.0e-20;
    if (j != n) {
      double dum = 1.0 / a(j, j);
      for (int32_t i = j + 1; i <= n; ++i) a(i, j) *= dum;
    }
  }
  return parity;
}

void matrixd_lu_sol(const matrixd& a, const vectorn& indx, vectord& b) {
  MATRIXD_TRACE("matrixd_lu_sol_0");
  if (a.rows != a.cols || b.length != a.rows || indx.length != a.rows) dim_error(here);
  lu_forward(a, indx, b.data, 1);
  lu_backward(a, b.data, 1);
}

void matrixd_lu_sol(const matrixd& a, const vectorn& indx, const matrixd& b, matrixd& x) {
  MATRIXD_TRACE("matrixd_lu_sol_1");
  if (a.rows != a.cols || b.rows != a.rows || indx.length != a.rows) dim_error(here);
  if (&x == &a) overwrite_error(here);
  // x may be b, in which case the solution replaces the right-hand sides. It may not be a, whose
  // factors are needed for each column.
  if (&x != &b) {
    grow(x, b.rows, b.cols, here);
    if (count(b) > 0) std::memcpy(x.data, b.data, size_t(count(b)) * sizeof(double));
  }
  for (int32_t j = 0; j < x.cols; ++j) {
    // Column j begins at x.data + j and steps by x.cols, so the vector routines solve it in place
    // with no copy.
    lu_forward(a, indx, x.data + j, x.cols);
    lu_backward(a, x.data + j, x.cols);
  }
}

// Takes a right-hand side that already belongs to the upper factor: no row exchanges and no lower
// factor are applied.
void matrixd_lu_back(const matrixd& a, vectord& b) {
  MATRIXD_TRACE("matrixd_lu_back_0");
  if (a.rows != a.cols || b.length != a.rows) dim_error(here);
  lu_backward(a, b.data, 1);
}

double matrixd_det(const matrixd& a, double parity) {
  MATRIXD_TRACE("matrixd_det_0");
  if (a.rows != a.cols) dim_error(here);
  // Expects the factors and the parity returned by matrixd_lu_fac, where the determinant is the
  // product of the pivots with the sign of the exchanges. For pivots 3 and 2/3 with parity -1 the
  // result is -2.
  double d = parity;
  for (int32_t i = 1; i <= a.rows; ++i) d *= a(i, i);
  return d;
}

uint8_t matrixd_chol_factor(const matrixd& a, matrixd& l, uint8_t negate) {
  MATRIXD_TRACE("matrixd_chol_factor_0");
  if (a.rows != a.cols) dim_error(here);
  int32_t n = a.rows;
  if (&l != &a) grow(l, n, n, here);
  // With negate set, -a is factored, which lets a negative definite matrix be handled by the same
  // steps.
  double s = negate != 0 ? -1.0 : 1.0;
  uint8_t ok = 1;
  // Row i reads only a(i, 1..i) before writing l(i, 1..i), so l may be a.
  for (int32_t i = 1; i <= n; ++i) {
    for (int32_t j = 1; j <= i; ++j) {
      double t = s * a(i, j);
      for (int32_t k = 1; k < j; ++k) t -= l(i, k) * l(j, k);
      if (j < i) {
        // Multiplies by the stored reciprocal of the pivot of column j. For the rows (4, 2) and
        // (2, 5): l(1, 1) is 1/2, l(2, 1) is 2 * 1/2 = 1, and the rest 5 - 1 = 4 gives l(2, 2) =
        // 1/2.
        l(i, j) = t * l(j, j);
      } else if (t > 0.0) {
        l(i, i) = 1.0 / std::sqrt(t);
      } else {
        // A pivot that is not positive means the matrix is not positive definite. The loop still
        // runs to the end using the magnitude, but the result 0 tells the caller that this is not
        // a factor of a.
        l(i, i) = 1.0 / std::sqrt(std::fabs(t));
        ok = 0;
      }
    }
  }
  // Copies the lower triangle to the upper one so that the result is symmetric. This has to wait
  // until all rows are done, because the loops above still read a when l is the same matrix.
  for (int32_t i = 2; i <= n; ++i)
    for (int32_t j = 1; j < i; ++j) l(j, i) = l(i, j);
  return ok;
}

void matrixd_chol_forward(const matrixd& l, vectord& y, const vectord& b) {
  MATRIXD_TRACE("matrixd_chol_forward_0");
  if (l.rows != l.cols || b.length != l.rows) dim_error(here);
  if (&y != &b) resize_vector(y, l.rows);
  chol_fwd(l, y.data, b.data, 1);
}

void matrixd_chol_back(const matrixd& l, vectord& x, const vectord& y) {
  MATRIXD_TRACE("matrixd_chol_back_0");
  if (l.rows != l.cols || y.length != l.rows) dim_error(here);
  if (&x != &y) resize_vector(x, l.rows);
  chol_bwd(l, x.data, y.data, 1);
}

void matrixd_chol_solve(const matrixd& l, vectord& x, const vectord& b) {
  MATRIXD_TRACE("matrixd_chol_solve_0");
  if (l.rows != l.cols || b.length != l.rows) dim_error(here);
  if (&x != &b) resize_vector(x, l.rows);
  // The forward step leaves its result in x and the backward step works there in place, so no
  // temporary is needed and x may be b.
  chol_fwd(l, x.data, b.data, 1);
  chol_bwd(l, x.data, x.data, 1);
}

// ---- Eigen routines ------------------------------------------------------------------------

void matrixd_jacobi(const matrixd& a, vectord& d, matrixd& v) {
  MATRIXD_TRACE("matrixd_jacobi_0");
  if (a.rows != a.cols) dim_error(here);
  int32_t n = a.rows;
  matrixd& w = jacobi_work;
  // The rotations destroy the matrix, so they run on a copy and a keeps its values. Just the upper
  // triangle of w is used after this, while the diagonal lives in d.
  matrixd_copyto(w, a);
  grow(v, n, n, here);
  set_identity(v);
  resize_vector(d, n);
  resize_vector(jacobi_b, n);
  resize_vector(jacobi_z, n);
  double* dd = d.data;
  double* b = jacobi_b.data;
  double* z = jacobi_z.data;
  for (int32_t p = 1; p <= n; ++p) {
    // b holds the diagonal as it was at the start of a sweep and z collects the changes made
    // during it. Rebuilding d from the two after each sweep keeps rounding errors from piling up.
    b[p - 1] = dd[p - 1] = w(p, p);
    z[p - 1] = 0.0;
  }
  // Applies one plane rotation to a pair of entries, written with tau = s / (1 + c) so that each
  // new value is the old one plus a small correction.
  auto rotate = [](matrixd& m, double s, double tau, int32_t i, int32_t j, int32_t k, int32_t l) {
    double g = m(i, j), h = m(k, l);
    m(i, j) = g - s * (h + g * tau);
    m(k, l) = h + s * (g - h * tau);
  };
  for (int32_t sweep = 1; sweep <= 50; ++sweep) {
    double sm = 0.0;
    for (int32_t p = 1; p < n; ++p)
      for (int32_t q = p + 1; q <= n; ++q) sm += std::fabs(w(p, q));
    // The normal exit: the off-diagonal part has vanished exactly, which the zeroing of negligible
    // entries below makes reachable. The eigenvalues in d are in no particular order.
    if (sm == 0.0) return;
    // The first three sweeps skip small entries and spend their rotations on the large ones; after
    // that each nonzero entry is treated.
    double tresh = sweep < 4 ? 0.2 * sm / (double(n) * n) : 0.0;
    for (int32_t p = 1; p < n; ++p) {
      for (int32_t q = p + 1; q <= n; ++q) {
        double g = 100.0 * std::fabs(w(p, q));
        // After four sweeps an entry is set to zero without a rotation if even 100 times its size
        // does not change either diagonal value in double precision.
        if (sweep > 4 && std::fabs(dd[p - 1]) + g == std::fabs(dd[p - 1]) &&
            std::fabs(dd[q - 1]) + g == std::fabs(dd[q - 1])) {
          w(p, q) = 0.0;
        } else if (std::fabs(w(p, q)) > tresh) {
          double h = dd[q - 1] - dd[p - 1], t;
          if (std::fabs(h) + g == std::fabs(h)) {
            t = w(p, q) / h;
          } else {
            // Takes the smaller root for the tangent t, so the rotation is at most 45 degrees.
            // With both diagonal values 2 and w(p, q) = 1, theta is 0 and t is 1, and the values
            // become 1 and 3. When h is huge beside the entry, the branch above uses t = w / h and
            // avoids squaring theta.
            double theta = 0.5 * h / w(p, q);
            t = 1.0 / (std::fabs(theta) + std::sqrt(1.0 + theta * theta));
            if (theta < 0.0) t = -t;
          }
          double c = 1.0 / std::sqrt(1 + t * t), s = t * c, tau = s / (1.0 + c);
          h = t * w(p, q);
          z[p - 1] -= h;
          z[q - 1] += h;
          dd[p - 1] -= h;
          dd[q - 1] += h;
          w(p, q) = 0.0;
          // Three ranges are needed because only the upper triangle is stored: the entry for row j
          // and column p sits at (j, p) before p and at (p, j) after it, and likewise for q. The
          // vectors in v are full columns and need one loop.
          for (int32_t j = 1; j < p; ++j) rotate(w, s, tau, j, p, j, q);
          for (int32_t j = p + 1; j < q; ++j) rotate(w, s, tau, p, j, j, q);
          for (int32_t j = q + 1; j <= n; ++j) rotate(w, s, tau, p, j, q, j);
          for (int32_t j = 1; j <= n; ++j) rotate(v, s, tau, j, p, j, q);
        }
      }
    }
    for (int32_t p = 0; p < n; ++p) {
      b[p] += z[p];
      dd[p] = b[p];
      z[p] = 0.0;
    }
  }
  vem_fatal_in("Convergence Failure.", here);
}

void matrixd_insqrt(matrixd& r, const matrixd& a, int32_t p) {
  MATRIXD_TRACE("matrixd_insqrt_0");
  if (a.rows == 0 || a.cols == 0) {
    grow(r, 0, 0, here);
    return;
  }
  if (a.rows != a.cols) dim_error(here);
  // Takes p square roots and then the reciprocal, so the weight is |lambda| to the power -1 / 2^p.
  // For lambda = 16 and p = 2 it goes 16, 4, 2 and returns 0.5; p = 1 gives the inverse square
  // root and p = 0 the inverse. Negative eigenvalues count by their magnitude.
  auto weight = [p](double lambda) {
    double x = std::fabs(lambda);
    for (int32_t k = 0; k < p; ++k) x = std::sqrt(x);
    return 1.0 / x;
  };
  int32_t n = a.rows;
  if (n == 1) {
    double x = a.data[0];
    grow(r, 1, 1, here);
    r.data[0] = x == 0.0 ? 1.0 : weight(x);
    return;
  }
  // From here a is not read again, so r may be the same matrix as a.
  matrixd_jacobi(a, insqrt_d, insqrt_v);
  grow(insqrt_w, n, n, here);
  for (int32_t j = 1; j <= n; ++j) {
    double f = weight(insqrt_d.data[j - 1]);
    for (int32_t i = 1; i <= n; ++i) insqrt_w(i, j) = insqrt_v(i, j) * f;
  }
  // Forms V f V^T from the scaled and the unscaled eigenvectors. The scaled copy is a matrix of
  // its own because both are needed in this product.
  matrixd_mmt(r, insqrt_w, insqrt_v);
}

void matrixd_symmetrize(matrixd& a) {
  MATRIXD_TRACE("matrixd_symmetrize_0");
  if (a.rows != a.cols) dim_error(here);
  for (int32_t i = 1; i <= a.rows; ++i)
    for (int32_t j = i + 1; j <= a.cols; ++j) a(i, j) = a(j, i) = 0.5 * (a(i, j) + a(j, i));
}

void matrixd_tred2(matrixd& a, vectord& d, vectord& e) {
  MATRIXD_TRACE("matrixd_tred2_0");
  if (a.rows != a.cols) dim_error(here);
  int32_t n = a.rows;
  resize_vector(d, n);
  resize_vector(e, n);
  if (n == 0) return;
  auto D = [&](int32_t i) -> double& { return d.data[i - 1]; };
  auto E = [&](int32_t i) -> double& { return e.data[i - 1]; };
  // Reduces one row at a time from the last upward by Householder reflections, reading just the
  // lower triangle of a. D(i) temporarily holds h of each reflection, with 0 meaning that none was
  // made.
  for (int32_t i = n; i >= 2; --i) {
    int32_t l = i - 1;
    double h = 0.0, scale = 0.0;
    if (l > 1) {
      // Scaling by the sum of magnitudes keeps the squares from overflowing or underflowing. A row
      // that is already zero needs no reflection and is passed on as it is.
      for (int32_t k = 1; k <= l; ++k) scale += std::fabs(a(i, k));
      if (scale == 0.0) {
        E(i) = a(i, l);
      } else {
        for (int32_t k = 1; k <= l; ++k) {
          a(i, k) /= scale;
          h += a(i, k) * a(i, k);
        }
        double f = a(i, l);
        // g takes the sign opposite to f so that f - g adds magnitudes and loses no digits. For
        // the row part (3, 4) the scale is 7, h is 25/49 and g is -5/7, so E(i) becomes -5.
        double g = f >= 0.0 ? -std::sqrt(h) : std::sqrt(h);
        E(i) = scale * g;
        h -= f * g;
        a(i, l) = f - g;
        f = 0.0;
        for (int32_t j = 1; j <= l; ++j) {
          // Keeps the reflection vector divided by h in column i, above the diagonal, where the
          // second pass picks it up to build the transformation.
          a(j, i) = a(i, j) / h;
          g = 0.0;
          for (int32_t k = 1; k <= j; ++k) g += a(j, k) * a(i, k);
          for (int32_t k = j + 1; k <= l; ++k) g += a(k, j) * a(i, k);
          // The first entries of e serve as workspace here. They are not final yet: E(j) gets its
          // own value when the outer loop comes down to row j.
          E(j) = g / h;
          f += E(j) * a(i, j);
        }
        double hh = f / (h + h);
        for (int32_t j = 1; j <= l; ++j) {
          f = a(i, j);
          E(j) = g = E(j) - hh * f;
          for (int32_t k = 1; k <= j; ++k) a(j, k) -= f * E(k) + g * a(i, k);
        }
      }
    } else {
      E(i) = a(i, l);
    }
    D(i) = h;
  }
  D(1) = 0.0;
  E(1) = 0.0;
  // Second pass: multiplies the stored reflections together in a, growing the finished block by
  // one row and column each time. It also replaces the h values in d by the real diagonal. On
  // return a holds the orthogonal matrix, and e has its off-diagonals from entry 2 on.
  for (int32_t i = 1; i <= n; ++i) {
    int32_t l = i - 1;
    if (D(i) != 0.0) {
      for (int32_t j = 1; j <= l; ++j) {
        double g = 0.0;
        for (int32_t k = 1; k <= l; ++k) g += a(i, k) * a(k, j);
        for (int32_t k = 1; k <= l; ++k) a(k, j) -= g * a(k, i);
      }
    }
    D(i) = a(i, i);
    a(i, i) = 1.0;
    for (int32_t j = 1; j <= l; ++j) a(j, i) = a(i, j) = 0.0;
  }
}

uint8_t matrixd_tqli(vectord& d, vectord& e, matrixd& z) {
  MATRIXD_TRACE("matrixd_tqli_0");
  int32_t n = d.length;
  if (e.length != n || z.rows != n || z.cols != n) dim_error(here);
  auto D = [&](int32_t i) -> double& { return d.data[i - 1]; };
  auto E = [&](int32_t i) -> double& { return e.data[i - 1]; };
  // Moves the off-diagonals down by one, so that E(i) now couples i and i + 1, where matrixd_tred2
  // leaves them coupling i - 1 and i. Both d and e are overwritten by the iteration.
  for (int32_t i = 2; i <= n; ++i) E(i - 1) = E(i);
  if (n > 0) E(n) = 0.0;
  for (int32_t l = 1; l <= n; ++l) {
    int32_t iter = 0, m;
    do {
      // Looks for the first off-diagonal too small to change the sum of its neighbours, which
      // splits the problem there. If that is at l itself, D(l) is an eigenvalue and the loop moves
      // on.
      for (m = l; m <= n - 1; ++m) {
        double dd = std::fabs(D(m)) + std::fabs(D(m + 1));
        if (std::fabs(E(m)) + dd == dd) break;
      }
      if (m != l) {
        // Allows 30 passes for each eigenvalue; if one more is needed the routine gives up with 0,
        // leaving d, e and z partly transformed.
        if (iter++ == 30) return 0;
        // Computes a shift from the leading 2 x 2 block at l, which speeds up convergence. The
        // copysign makes the two terms of the denominator add, so it cannot cancel to zero.
        double g = (D(l + 1) - D(l)) / (2.0 * E(l));
        double r = std::hypot(g, 1.0);
        g = D(m) - D(l) + E(l) / (g + std::copysign(r, g));
        double s = 1.0, c = 1.0, p = 0.0;
        int32_t i;
        for (i = m - 1; i >= l; --i) {
          double f = s * E(i), b = c * E(i);
          E(i + 1) = r = std::hypot(f, g);
          // The rotation has underflowed: the shift is taken back from D(i + 1) and the problem is
          // split at m. The continue further down goes to the loop test, and since m differs from
          // l the search starts again.
          if (r == 0.0) {
            D(i + 1) -= p;
            E(m) = 0.0;
            break;
          }
          s = f / r;
          c = g / r;
          g = D(i + 1) - p;
          r = (D(i) - g) * s + 2.0 * c * b;
          p = s * r;
          D(i + 1) = g + p;
          g = c * r - b;
          // Applies the same rotation to two columns of z. Starting from the matrix of
          // matrixd_tred2 this yields the eigenvectors of the original matrix; starting from the
          // identity, those of the tridiagonal one.
          for (int32_t k = 1; k <= n; ++k) {
            f = z(k, i + 1);
            z(k, i + 1) = s * z(k, i) + c * f;
            z(k, i) = c * z(k, i) - s * f;
          }
        }
        if (r == 0.0 && i >= l) continue;
        D(l) -= p;
        E(l) = g;
        E(m) = 0.0;
      }
    } while (m != l);
  }
  return 1;
}

uint8_t matrixd_gen_eig(const matrixd& a, const matrixd& b, vectord& lambda, matrixd& x) {
  MATRIXD_TRACE("matrixd_gen_eig_0");
  if (a.rows != b.rows || a.rows != a.cols || b.rows != b.cols)
    vem_fatal_in("Dimension Error", here);
  int32_t n = a.rows;
  if (n == 0) {
    resize_vector(lambda, 0);
    grow(x, 0, 0, here);
    return 1;
  }
  // Solves a x = lambda b x for symmetric a and definite b. The sign of the first diagonal entry
  // tells which kind of definite b can be; if it is negative, -b is factored and the eigenvalues
  // change sign at the end.
  uint8_t negate = b(1, 1) < 0.0 ? 1 : 0;
  matrixd& l = geneig_l;
  matrixd& c = geneig_c;
  // Both failure exits, here and after the iteration, come before lambda and x are resized, so the
  // caller's results stay as they were.
  if (matrixd_chol_factor(b, l, negate) == 0) return 0;
  // c = L^-1 a L^-T: the columns of a, then of the transpose of that, by forward steps.
  grow(c, n, n, here);
  for (int32_t j = 0; j < n; ++j) chol_fwd(l, c.data + j, a.data + j, n);
  transpose_block(c.data, n, n);
  for (int32_t j = 0; j < n; ++j) chol_fwd(l, c.data + j, c.data + j, n);
  // Diagonalizes c in two steps: matrixd_tred2 leaves its transformation in c, and matrixd_tqli
  // turns that into the eigenvectors. The order of the two calls is fixed.
  matrixd_tred2(c, geneig_d, geneig_e);
  if (matrixd_tqli(geneig_d, geneig_e, c) == 0) return 0;
  sort_eig(geneig_d, c);
  resize_vector(lambda, n);
  grow(x, n, n, here);
  for (int32_t j = 1; j <= n; ++j) {
    // Flipping the sign does not disturb the ordering, which goes by magnitude.
    lambda.data[j - 1] = negate != 0 ? -geneig_d.data[j - 1] : geneig_d.data[j - 1];
    // The vectors so far belong to the reduced matrix; a backward step with L^T brings them back
    // to the original problem. That changes their lengths, so normalizing has to come afterwards.
    chol_bwd(l, x.data + (j - 1), c.data + (j - 1), n);
    normalize_column(x, j);
  }
  return 1;
}

// Sets nothing up: the scratch records start empty, and each routine sizes its own before use.
int matrixd_register() {
  VEM_TRACE("matrixd");
  return 0;
}
