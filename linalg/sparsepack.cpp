// sparsepack: packing and the kernels over packed rows. Columns are kept 0-based here, so
// that a kernel indexes its vectors directly.
#include "linalg/sparsepack.h"

#include <limits>

#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

namespace {

// Room for n rows of `entries` entries in all.
bool make_room(sparsepack& p, int32_t n, int64_t entries) {
  if (entries > std::numeric_limits<int32_t>::max()) return false;
  p.length = n;
  vem_alloc(p.start, static_cast<size_t>(n) + 1);
  vem_alloc(p.cols, static_cast<size_t>(entries));
  vem_alloc(p.values, static_cast<size_t>(entries));
  return true;
}

// Appends the entries from .. to-1 of row r as the next row of p, whose start at `row`
// (0-based) is already set.
void append(sparsepack& p, int32_t row, const vectorld& r, int32_t from, int32_t to) {
  int32_t at = p.start[row];
  for (int32_t k = from; k < to; ++k, ++at) {
    p.cols[at] = r.indices[k] - 1;
    p.values[at] = r.values[k];
  }
  p.start[row + 1] = at;
}

// Position of row i's pivot: the first entry whose column is not below i.
int32_t pivot_at(const vectorld& r, int32_t i) {
  int32_t k = 0;
  while (k < r.length && r.indices[k] < i) ++k;
  return k;
}

}  // namespace

bool sparsepack_pack(sparsepack& p, const sparsemx& m) {
  VEM_TRACE("sparsepack_pack_0");
  int64_t entries = 0;
  for (int32_t i = 1; i <= m.length; ++i) entries += m.row(i).length;
  if (!make_room(p, m.length, entries)) return false;
  for (int32_t i = 1; i <= m.length; ++i) append(p, i - 1, m.row(i), 0, m.row(i).length);
  return true;
}

bool sparsepack_pack_factor(sparsepack_factor& f, const sparsemx& l) {
  VEM_TRACE("sparsepack_pack_factor_0");
  int32_t n = l.length;
  int64_t below = 0, above = 0;
  for (int32_t i = 1; i <= n; ++i) {
    const vectorld& r = l.row(i);
    int32_t k = pivot_at(r, i);
    if (k >= r.length) return false;
    below += k;
    above += r.length - k - 1;
  }
  if (!make_room(f.lower, n, below) || !make_room(f.upper, n, above)) {
    sparsepack_free(f);
    return false;
  }
  vem_alloc(f.pivot, static_cast<size_t>(n));
  for (int32_t i = 1; i <= n; ++i) {
    const vectorld& r = l.row(i);
    int32_t k = pivot_at(r, i);
    append(f.lower, i - 1, r, 0, k);
    f.pivot[i - 1] = r.values[k];
    append(f.upper, i - 1, r, k + 1, r.length);
  }
  return true;
}

void sparsepack_free(sparsepack& p) {
  vem_free(p.start);
  vem_free(p.cols);
  vem_free(p.values);
  p.length = 0;
}

void sparsepack_free(sparsepack_factor& f) {
  sparsepack_free(f.lower);
  sparsepack_free(f.upper);
  vem_free(f.pivot);
}

// Row i of p against x, summed from 0 in row order.
static inline double row_dot(const sparsepack& p, int32_t i, const double* x) {
  const int32_t* c = p.cols;
  const double* v = p.values;
  double s = 0.0;
  for (int32_t k = p.start[i], end = p.start[i + 1]; k < end; ++k) s += v[k] * x[c[k]];
  return s;
}

// The same sum for a triangular solve, where x(last) is the value the solve has just
// written: it is taken from the register instead of memory, which spares the wait for a
// store to reach the next row's load on the one chain that orders the solve. The value and
// the order of the sum are unchanged.
static inline double solve_dot(const sparsepack& p, int32_t i, const double* x, int32_t last,
                               double value) {
  const int32_t* c = p.cols;
  const double* v = p.values;
  double s = 0.0;
  for (int32_t k = p.start[i], end = p.start[i + 1]; k < end; ++k)
    s += v[k] * (c[k] == last ? value : x[c[k]]);
  return s;
}

void sparsepack_mv(vectord& y, const sparsepack& m, const vectord& x) {
  VEM_TRACE("sparsepack_mv_0");
  VEM_ASSERT(&y != &x && y.length >= m.length && x.length >= m.length, "distinct full vectors");
  double* yd = y.data;
  for (int32_t i = 0; i < m.length; ++i) yd[i] = row_dot(m, i, x.data);
}

void sparsepack_mtv(vectord& y, const sparsepack& m, const vectord& x) {
  VEM_TRACE("sparsepack_mtv_0");
  VEM_ASSERT(&y != &x && y.length >= m.length && x.length >= m.length, "distinct full vectors");
  double* yd = y.data;
  const int32_t* c = m.cols;
  const double* v = m.values;
  for (int32_t i = 0; i < m.length; ++i) yd[i] = 0.0;
  for (int32_t i = 0; i < m.length; ++i) {
    double xi = x.data[i];
    for (int32_t k = m.start[i], end = m.start[i + 1]; k < end; ++k) yd[c[k]] += v[k] * xi;
  }
}

// L y = b by rows ascending (Step 1, the lower part) or L^T y = b descending (Step -1, the
// upper part); the row just solved is the one a step back.
template <int Step>
static void triangular(vectord& y, const sparsepack& part, const double* pivot, const vectord& b) {
  int32_t n = part.length;
  VEM_ASSERT(y.length >= n && b.length >= n, "both vectors hold every row");
  double* yd = y.data;
  double last = 0.0;
  for (int32_t i = Step > 0 ? 0 : n - 1; i >= 0 && i < n; i += Step) {
    last = (b.data[i] - solve_dot(part, i, yd, i - Step, last)) * pivot[i];
    yd[i] = last;
  }
}

void sparsepack_forward(vectord& y, const sparsepack_factor& f, const vectord& b) {
  VEM_TRACE("sparsepack_forward_0");
  triangular<1>(y, f.lower, f.pivot, b);
}

void sparsepack_back(vectord& y, const sparsepack_factor& f, const vectord& b) {
  VEM_TRACE("sparsepack_back_0");
  triangular<-1>(y, f.upper, f.pivot, b);
}

void sparsepack_update_back(vectord& t, vectord& d, const vectord& r, double beta,
                            const sparsepack_factor& f) {
  VEM_TRACE("sparsepack_update_back_0");
  int32_t n = f.upper.length;
  VEM_ASSERT(t.length >= n && d.length >= n && r.length >= n, "every vector holds every row");
  VEM_ASSERT(&t != &d && &t != &r && &d != &r, "three distinct vectors");
  double *td = t.data, *dd = d.data;
  const double* rd = r.data;
  double last = 0.0;
  for (int32_t i = n - 1; i >= 0; --i) {
    double di = rd[i] + beta * dd[i];
    dd[i] = di;
    last = (di - solve_dot(f.upper, i, td, i + 1, last)) * f.pivot[i];
    td[i] = last;
  }
}

double sparsepack_mv_forward(vectord& q, const sparsepack& m, const vectord& t,
                             const sparsepack_factor& f, const vectord& w) {
  VEM_TRACE("sparsepack_mv_forward_0");
  int32_t n = f.lower.length;
  VEM_ASSERT(m.length == n && q.length >= n && t.length >= n && w.length >= n,
             "matrix, factor and vectors of one size");
  VEM_ASSERT(&q != &t && &q != &w, "the result is neither operand");
  double* qd = q.data;
  const double *td = t.data, *wd = w.data;
  double sum = 0.0, last = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    double product = row_dot(m, i, td);
    last = (product - solve_dot(f.lower, i, qd, i - 1, last)) * f.pivot[i];
    qd[i] = last;
    sum += wd[i] * last;
  }
  return sum;
}
