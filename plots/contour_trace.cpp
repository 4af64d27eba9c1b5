// contour_trace: the curved-cell tracer, its tangent and step limits, and the merge of
// level-line pieces.
#include "plots/contour_trace.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/vem.h"

namespace {

// Follows a level line through one cell and later joins such pieces into longer polylines.
// cell_contour starts at a crossing where the line enters, takes direction and curvature from
// ctangent, shortens the step to the cell edge with steplimit and appends global points to a list
// from contour_new_polyline. Once the cells of a level are traced, merge links piece ends to
// nearby piece starts, by way of a bucket grid or by trying all pairs, and compacts the same list.
// Its work lists live in one static object, so two merges must not run at the same time.
constexpr double no_limit = 9.999999999999998e36;

// The coefficient of x^i y^j: rows of four by the power of x, so x*y^2 is element 6.
double c(const double* coef, int i, int j) { return coef[4 * i + j]; }

// The third coordinate follows from the other two, since the three sum to 1; the fourth stays 0 in
// a triangle.
void gcoords(pointd& out, const double l1, const double l2, elements_work& cell) {
  const double local[4] = {l1, l2, 1 - l1 - l2, 0};
  double g[3];
  elements_get_gcoords(g, local, cell);
  out = pointd{g[0], g[1]};
}

}  // namespace

pointd_list& contour_new_polyline(pointv2d& lines) {
  const int32_t n = lines.count + 1;
  // The list grows before count changes. The slot may hold an earlier polyline, so its count is
  // reset below while its storage is kept.
  if (n > lines.capacity) pointv2d_resize(lines, n, lines.capacity + 500);
  lines.count = n;
  pointd_list& l = lines(n);
  l.count = 0;
  return l;
}

// Differentiates the polynomial, turns the gradient a quarter turn clockwise for the tangent, and
// differentiates that along itself for the curvature. For x^2 + y^2 at (1, 0) the gradient is (2,
// 0), the tangent (0, -1) and the curvature (-1, 0), which points at the centre of the unit
// circle.
double ctangent(double t[2], double k[2], double x, double y, const double* coef, uint8_t basis) {
  double px = c(coef, 1, 0), py = c(coef, 0, 1), pxx = 0, pxy = 0, pyy = 0;
  // The tests build on each other: basis 6 passes this one too and adds its cubic terms to the
  // quadratic sums.
  if (basis >= 5) {
    px += 2 * c(coef, 2, 0) * x + c(coef, 1, 1) * y;
    py += c(coef, 1, 1) * x + 2 * c(coef, 0, 2) * y;
    pxx = 2 * c(coef, 2, 0);
    pxy = c(coef, 1, 1);
    pyy = 2 * c(coef, 0, 2);
  }
  if (basis == 6) {
    px += 3 * c(coef, 3, 0) * x * x + 2 * c(coef, 2, 1) * x * y + c(coef, 1, 2) * y * y;
    py += c(coef, 2, 1) * x * x + 2 * c(coef, 1, 2) * x * y + 3 * c(coef, 0, 3) * y * y;
    pxx += 6 * c(coef, 3, 0) * x + 2 * c(coef, 2, 1) * y;
    pxy += 2 * c(coef, 2, 1) * x + 2 * c(coef, 1, 2) * y;
    pyy += 2 * c(coef, 1, 2) * x + 6 * c(coef, 0, 3) * y;
  }
  const double n2 = px * px + py * py;
  const double n = std::sqrt(n2);
  // At a stationary point t and k keep what the caller put in them; cell_contour relies on this by
  // presetting them.
  if (n == 0) return 0;
  t[0] = py / n;
  t[1] = -px / n;
  // The second derivatives taken along the tangent: px changes by -a/n and py by b/n per unit of
  // arc, and cc/n2 is the change of n itself, which keeps the tangent at unit length.
  const double a = px * pxy - py * pxx, b = py * pxy - px * pyy, cc = py * b - px * a;
  k[0] = (b - cc * py / n2) / n2;
  k[1] = (a + cc * px / n2) / n2;
  return n;
}

// Only a positive root with a negative slope counts, so a walk that starts on an edge and moves
// inward is not stopped at s = 0. For -s^2 + 0.25 the roots are 0.5 and -0.5, and 0.5 is returned.
double steplimit(double a, double b, double cc) {
  double roots[2];
  const int n = poly_quadsolve(roots, a, b, cc);
  double s = no_limit;
  if (n >= 1 && roots[0] > 0 && 2 * a * roots[0] + b < 0) s = roots[0];
  if (n == 2 && roots[1] > 0 && 2 * a * roots[1] + b < 0 && roots[1] <= s) s = roots[1];
  return s;
}

void expand_box(rectd& out, const rectd& in, double f) {
  // Centre and half sizes are read before out is written, so out and in may be the same box. With
  // factor 1.5 the range 0 to 4 becomes -1 to 5.
  const double cx = (in.xlo + in.xhi) * 0.5, cy = (in.ylo + in.yhi) * 0.5;
  const double hx = (in.xhi - in.xlo) * 0.5 * f, hy = (in.yhi - in.ylo) * 0.5 * f;
  out = rectd{cx - hx, cy - hy, cx + hx, cy + hy};
}

void cell_contour(pointv2d& lines, const crossing_list& cr, const double* coef, uint8_t basis,
                  elements_work& cell, double level, double spacing) {
  // A line through the cell needs an entry and an exit, so a single crossing gives no piece.
  if (cr.count <= 1) return;
  pointd global[crossing_capacity];
  for (int k = 0; k < cr.count; ++k)
    if (cr.live[k] != 0) gcoords(global[k], cr.points[k][0], cr.points[k][1], cell);
  // The Jacobian turns local directions into global ones; it is used below to measure a local step
  // in plot units.
  const double j11 = cell.jac[0][0], j12 = cell.jac[0][1], j21 = cell.jac[1][0],
               j22 = cell.jac[1][1];
  for (int k = 0; k < cr.count; ++k) {
    if (cr.live[k] == 0) continue;
    double x = cr.points[k][0], y = cr.points[k][1];
    double t[2] = {0, 0}, kap[2] = {0, 0};
    if (!(ctangent(t, kap, x, y, coef, basis) > 0)) continue;
    const uint16_t edge = cr.edges[k];
    // The coordinate that is 0 on the edge must grow along the tangent: l1 on edge 1, l2 on edge
    // 2, l3 = 1 - l1 - l2 on edge 3. The exit crossing of the same line fails the test, so a piece
    // is not traced a second time backwards.
    const bool enters =
        (edge == 1 && t[0] > 0) || (edge == 2 && t[1] > 0) || (edge == 3 && t[0] + t[1] < 0);
    if (!enters) continue;
    pointd_list& line = contour_new_polyline(lines);
    pointd_one_more(line, global[k]);
    for (;;) {
      // The global length of the local unit tangent; dividing spacing by it gives a local step of
      // about one grid spacing. The floor keeps the division finite in a collapsed cell.
      double len = std::hypot(j11 * t[0] + j12 * t[1], j21 * t[0] + j22 * t[1]);
      if (!(len > 1e-37)) len = 1e-37;
      double h = spacing / len;
      // Where the curvature changes fast the step shrinks.
      double tq[2] = {t[0], t[1]}, kq[2] = {kap[0], kap[1]};
      ctangent(tq, kq, x + h * t[0] + 0.5 * h * h * kap[0], y + h * t[1] + 0.5 * h * h * kap[1],
               coef, basis);
      // A curvature change of 10 over the trial step limits h to sqrt(0.001 / 10) = 0.01. At a
      // stationary trial point kq still equals kap and h stays as it is.
      for (int i = 0; i < 2; ++i)
        if (kq[i] != kap[i]) h = std::min(h, std::sqrt(0.001 / std::fabs(kq[i] - kap[i])));
      // Looking 10 percent past the step lets an edge just beyond it be reached now instead of
      // leaving a tiny last step.
      double s = 1.1 * h;
      bool at_edge = false;
      // The distances at which l1, l2 and l3 fall to 0 on the parabola with the current tangent
      // and curvature; the smallest below s wins.
      const double limits[3] = {steplimit(0.5 * kap[0], t[0], x), steplimit(0.5 * kap[1], t[1], y),
                                steplimit(-0.5 * (kap[0] + kap[1]), -(t[0] + t[1]), 1 - x - y)};
      for (double lim : limits)
        if (lim < s) {
          s = lim;
          at_edge = true;
        }
      // Without an edge in reach the 10 percent margin is taken back.
      if (!at_edge) s = h;
      double tm[2] = {t[0], t[1]}, km[2] = {kap[0], kap[1]};
      // The tangent at the middle of the step carries the whole step, which makes the walk second
      // order. The factor 0.125 is half the square of s / 2.
      const double nm = ctangent(tm, km, x + 0.5 * s * t[0] + 0.125 * s * s * kap[0],
                                 y + 0.5 * s * t[1] + 0.125 * s * s * kap[1], coef, basis);
      double nx = x + s * tm[0], ny = y + s * tm[1];
      if (nm != 0) {
        // One Newton step back to the level, across the line: a value too low moves the point
        // left, where the field is higher. The clamp to the step length stops a small gradient
        // from throwing the point far off.
        const double d = std::clamp((level - poly_poly_eval(coef, nx, ny, basis)) / nm, -s, s);
        nx -= d * t[1];
        ny += d * t[0];
      }
      x = nx;
      y = ny;
      pointd g{};
      gcoords(g, x, y, cell);
      pointd_one_more(line, g);
      // The correction can push a point onto or over an edge that the step limits did not foresee;
      // that ends the piece as well.
      const bool outside = x <= 0 || y <= 0 || 1 - x - y <= 0;
      if (!at_edge && !outside) ctangent(t, kap, x, y, coef, basis);
      // The point is already appended, so the piece includes its end at the edge. The count limit
      // ends a line that circles inside the cell, at 401 points.
      if (at_edge || s == 0 || outside || line.count > 400) break;
    }
  }
}

// ---- Joining pieces ----------------------------------------------------------------------

namespace {

// The work lists of a merge, kept from call to call. Numbers are 32-bit: a level may have
// far more than 65535 pieces.
struct merge_work {
  // Links by polyline number, 0 for none; dist[j] is the gap between the end of j and the start of
  // next[j].
  std::vector<int32_t> next, prev;
  std::vector<double> dist;
  // One bit set over the polyline numbers for each grid column and row.
  std::vector<std::vector<uint64_t>> columns, rows;
};
merge_work mw;

const pointd& first_of(const pointd_list& l) { return l(1); }
const pointd& last_of(const pointd_list& l) { return l(l.count); }

struct bucket_grid {
  int columns = 0, rows = 0;
  double x0 = 0, y0 = 0, dx = 1, dy = 1;
  int col(double u) const {
    // Buckets count from 1; a coordinate outside the grid falls into the border bucket.
    return std::clamp(static_cast<int>(std::trunc(1 + (u - x0) / dx)), 1, columns);
  }
  int row(double u) const {
    return std::clamp(static_cast<int>(std::trunc(1 + (u - y0) / dy)), 1, rows);
  }
};

void clear_sets(std::vector<std::vector<uint64_t>>& sets, int count, size_t words) {
  // The outer list never shrinks. Sets past count may hold old bits, but col and row never reach
  // them.
  if (sets.size() < static_cast<size_t>(count)) sets.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) sets[static_cast<size_t>(i)].assign(words, 0);
}

void set_bit(std::vector<uint64_t>& s, int32_t j) {
  // Polyline j is bit j - 1: number 65 is bit 0 of the second word.
  s[static_cast<size_t>(j - 1) / 64] |= uint64_t{1} << ((j - 1) % 64);
}

void merge(pointv2d& lines, double tol, bool use_buckets) {
  const int32_t n = lines.count;
  if (n <= 0) return;
  rectd box{1e300, 1e300, -1e300, -1e300};
  for (int32_t j = 1; j <= n; ++j) {
    pointd_list& l = lines(j);
    if (l.count == 0) continue;
    // A piece this short would otherwise link to its neighbours as a mere point. Emptied here, it
    // is passed over by the later loops and dropped by the compaction.
    if (pointd_distance(first_of(l), last_of(l)) < tol / 64) {
      l.count = 0;
      continue;
    }
    rectd_extend(box, first_of(l));
    rectd_extend(box, last_of(l));
  }
  merge_work& w = mw;
  w.next.assign(static_cast<size_t>(n) + 1, 0);
  w.prev.assign(static_cast<size_t>(n) + 1, 0);
  w.dist.assign(static_cast<size_t>(n) + 1, 0.0);
  bucket_grid g;
  // A small list is searched directly, and so is one whose pieces were all dropped, which leaves
  // the box inverted.
  const bool buckets = use_buckets && n > 20 && box.xlo <= box.xhi;
  const size_t words = (static_cast<size_t>(n) + 63) / 64;
  if (buckets) {
    const double wd = box.xhi - box.xlo, ht = box.yhi - box.ylo, m = wd > ht ? wd : ht;
    // The longer side gets 20 buckets and the other its share, at least one: a box of 10 by 5 has
    // 20 columns and 10 rows.
    g.columns = m > 0 ? std::max(1, static_cast<int>(std::trunc(20 * wd / m))) : 1;
    g.rows = m > 0 ? std::max(1, static_cast<int>(std::trunc(20 * ht / m))) : 1;
    g.x0 = box.xlo - tol;
    g.y0 = box.ylo - tol;
    g.dx = (box.xhi - g.x0 + 2 * tol) / g.columns;
    g.dy = (box.yhi - g.y0 + 2 * tol) / g.rows;
    if (!(g.dx > 0)) g.dx = 1;  // every end in one point and no tolerance
    if (!(g.dy > 0)) g.dy = 1;
    clear_sets(w.columns, g.columns, words);
    clear_sets(w.rows, g.rows, words);
    for (int32_t j = 1; j <= n; ++j) {
      const pointd_list& l = lines(j);
      if (l.count <= 1) continue;
      const pointd p = first_of(l);
      // A start is entered at both ends of its tolerance interval, so that a line end just across
      // a bucket border still finds it.
      set_bit(w.columns[static_cast<size_t>(g.col(p.x - tol) - 1)], j);
      set_bit(w.columns[static_cast<size_t>(g.col(p.x + tol) - 1)], j);
      set_bit(w.rows[static_cast<size_t>(g.row(p.y - tol) - 1)], j);
      set_bit(w.rows[static_cast<size_t>(g.row(p.y + tol) - 1)], j);
    }
  }
  for (int32_t j = 1; j <= n; ++j) {
    const pointd_list& lj = lines(j);
    if (lj.count == 0) continue;
    const pointd end = last_of(lj);
    int32_t best = 0;
    double best_d = 0;
    auto consider = [&](int32_t k) {
      if (k == j || lines(k).count <= 1) return;
      const double d = pointd_distance(end, first_of(lines(k)));
      // The strict comparison leaves a tie with the lower number, as both searches run upward.
      if (best == 0 || d < best_d) {
        best = k;
        best_d = d;
      }
    };
    if (buckets) {
      const auto& a = w.columns[static_cast<size_t>(g.col(end.x) - 1)];
      const auto& b = w.rows[static_cast<size_t>(g.row(end.y) - 1)];
      for (size_t i = 0; i < words; ++i)
        for (uint64_t bits = a[i] & b[i]; bits != 0; bits &= bits - 1)
          consider(static_cast<int32_t>(i * 64) + __builtin_ctzll(bits) + 1);
    } else {
      for (int32_t k = 1; k <= n; ++k) consider(k);
    }
    if (best == 0 || !(best_d < tol)) continue;
    // A start takes one predecessor. A closer end displaces the earlier one, which loses its link,
    // so next and prev stay a matching pair and form separate chains and rings.
    const int32_t p = w.prev[static_cast<size_t>(best)];
    if (p != 0) {
      if (!(best_d < w.dist[static_cast<size_t>(p)])) continue;
      w.next[static_cast<size_t>(p)] = 0;
    }
    w.next[static_cast<size_t>(j)] = best;
    w.dist[static_cast<size_t>(j)] = best_d;
    w.prev[static_cast<size_t>(best)] = j;
  }
  auto join = [&](int32_t head) {
    pointd_list& h = lines(head);
    int32_t total = h.count;
    // The first point of a joined piece is dropped as a repeat of the previous end, hence the - 1:
    // pieces of 5, 4 and 3 points give 10. The test k != head ends a ring.
    for (int32_t k = w.next[static_cast<size_t>(head)]; k != 0 && k != head;
         k = w.next[static_cast<size_t>(k)])
      total += lines(k).count - 1;
    // Room is made once for the whole chain, because the loop below writes into data without a
    // capacity check.
    if (total > h.capacity) pointd_resize(h, h.count, total);
    for (int32_t k = w.next[static_cast<size_t>(head)]; k != 0 && k != head;
         k = w.next[static_cast<size_t>(k)]) {
      pointd_list& l = lines(k);
      for (int32_t i = 2; i <= l.count; ++i) h.data[h.count++] = l(i);
      l.count = 0;
    }
  };
  // Chains first, from the pieces without a predecessor. What remains unjoined is in rings, which
  // the second loop opens at their lowest number; heads already joined pass through it unchanged
  // because their members are empty.
  for (int32_t j = 1; j <= n; ++j)
    if (lines(j).count > 0 && w.prev[static_cast<size_t>(j)] == 0) join(j);
  for (int32_t j = 1; j <= n; ++j)
    if (lines(j).count > 0) join(j);
  int32_t kept = 0;
  for (int32_t j = 1; j <= n; ++j) {
    if (lines(j).count == 0) continue;
    ++kept;
    // Swapping moves the emptied lists behind the kept ones, where contour_new_polyline can use
    // their storage again.
    if (kept != j) std::swap(lines(kept), lines(j));
  }
  lines.count = kept;
}

}  // namespace

void merge_polylines(pointv2d& lines, double tol) {
  VEM_TRACE("merge_polylines");
  merge(lines, tol, true);
}

void merge_polylines_exhaustive(pointv2d& lines, double tol) {
  VEM_TRACE("merge_polylines");
  merge(lines, tol, false);
}
