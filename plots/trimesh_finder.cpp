// trimesh: the point finders of plot meshes. A grid of bucket columns and rows covers the
// mesh's box; a search tests only the members common to one column set and one row set.
#include <algorithm>
#include <cmath>

#include "fem/basisfun.h"
#include "plots/trimesh.h"
#include "runtime/vem.h"

namespace {

// Bucket number of v in a grid from lo in steps of d, kept within 1..count. Points outside
// the box (the node finder takes them) and the far edge of the box land in the outer
// buckets.
int bucket(double v, double lo, double d, int count) {
  const double t = (v - lo) / d + 1.0;
  if (!(t >= 1.0)) return 1;
  if (t >= count) return count;
  return static_cast<int>(t);
}

int column_of(const tfinder& f, double x) { return bucket(x, f.box.xlo, f.dx, f.columns); }
int row_of(const tfinder& f, double y) { return bucket(y, f.box.ylo, f.dy, f.rows); }

// Calls visit(k) for each member k of column set i AND row set j in ascending order until
// it returns true; returns whether one did. Bit k sits in word (k - 1) / 32 under the mask
// 0x80000000 >> ((k - 1) % 32).
template <class Visit>
bool each_candidate(const tfinder& f, int i, int j, Visit visit) {
  const vectort& a = f.column_sets(i);
  const vectort& b = f.row_sets(j);
  const int32_t words = (std::min(a.length, b.length) + 31) / 32;
  for (int32_t w = 0; w < words; ++w) {
    uint32_t bits = a.data[w] & b.data[w];
    while (bits != 0) {
      const int lead = __builtin_clz(bits);
      bits &= ~(0x80000000u >> lead);
      const int32_t k = w * 32 + lead + 1;
      if (k > a.length || k > b.length) return false;
      if (visit(k)) return true;
    }
  }
  return false;
}

void clear_sets(vector2t& sets, int count, int32_t n) {
  // The record length never drops, so every set that holds a block stays within it.
  if (count > sets.length) vector2t_resize(sets, count, count);
  for (int k = 1; k <= count; ++k) {
    vectort& s = sets(k);
    vectort_resize(s, n, std::max(n, s.capacity));
    vectort_copyto(s, 0);
  }
}

// Sizes the grid for the box stored in the finder and clears its sets to length n.
void tfinder_box(tfinder& f, int32_t n) {
  VEM_TRACE("tfinder_box");
  if (f.fraction == 0) f.fraction = 0.05;
  const double w = f.box.xhi - f.box.xlo, h = f.box.yhi - f.box.ylo;
  f.box = rectd{f.box.xlo - 0.001 * w, f.box.ylo - 0.001 * h, f.box.xhi + 0.001 * w,
                f.box.yhi + 0.001 * h};
  const uint16_t cells = static_cast<uint16_t>(std::trunc(1.0 / f.fraction));
  f.dx = (f.box.xhi - f.box.xlo) / (cells - 0.0001);
  f.dy = (f.box.yhi - f.box.ylo) / (cells - 0.0001);
  const double m = std::max(f.dx, f.dy);
  if (m > 0) {
    f.dx = std::max(f.dx, 0.1 * m);
    f.dy = std::max(f.dy, 0.1 * m);
  } else {
    f.dx = f.dy = 1;  // all nodes in one point: one bucket
  }
  // A side of zero extent gets one bucket.
  f.columns = static_cast<uint16_t>(std::max(1.0, std::trunc(1.002 * w / f.dx + 0.99999)));
  f.rows = static_cast<uint16_t>(std::max(1.0, std::trunc(1.002 * h / f.dy + 0.99999)));
  clear_sets(f.column_sets, f.columns, n);
  clear_sets(f.row_sets, f.rows, n);
}

rectd node_box(const tmesh& m) {
  rectd r{1e300, 1e300, -1e300, -1e300};
  for (int32_t k = 1; k <= m.points.count; ++k) {
    const pointd& p = m.points(k);
    r.xlo = std::min(r.xlo, p.x);
    r.ylo = std::min(r.ylo, p.y);
    r.xhi = std::max(r.xhi, p.x);
    r.yhi = std::max(r.yhi, p.y);
  }
  return r;
}

// The longest a list may be and still pack its cells beside the mesh number.
void check_packable(const tmesh_list& list) {
  for (int32_t m = 1; m <= list.count; ++m)
    if (trimesh_cells(*list.data[m - 1]) >= trimesh_pack) vem_fatal_here("TOO MANY PLOT CELLS");
}

}  // namespace

void trimesh_build_tfinder(tmesh& m) {
  VEM_TRACE("trimesh_build_tfinder_0");
  tfinder& f = m.finder;
  if (f.built == 1) return;
  f.node_mode = 0;
  f.box = node_box(m);
  const int32_t cells = trimesh_cells(m);
  tfinder_box(f, cells);
  for (int32_t c = 1; c <= cells; ++c) {
    double xlo = 1e300, ylo = 1e300, xhi = -1e300, yhi = -1e300;
    for (int k = 1; k <= m.nodes_per_cell; ++k) {
      const pointd& p = m.points(trimesh_node(m, c, k));
      xlo = std::min(xlo, p.x);
      ylo = std::min(ylo, p.y);
      xhi = std::max(xhi, p.x);
      yhi = std::max(yhi, p.y);
    }
    const int i1 = column_of(f, xhi), j1 = row_of(f, yhi);
    for (int i = column_of(f, xlo); i <= i1; ++i) vectort_set_bit(f.column_sets(i), c);
    for (int j = row_of(f, ylo); j <= j1; ++j) vectort_set_bit(f.row_sets(j), c);
  }
  f.built = 1;
}

void trimesh_build_tfinder(tmesh_list& list) {
  VEM_TRACE("trimesh_build_tfinder_1");
  for (int32_t m = 1; m <= list.count; ++m) trimesh_build_tfinder(trimesh_at(list, m));
}

void trimesh_invalidate_tfinder(tmesh_list& list) {
  VEM_TRACE("trimesh_invalidate_tfinder_0");
  for (int32_t m = 1; m <= list.count; ++m) trimesh_at(list, m).finder.built = 0;
}

int32_t trimesh_find_tcell(const tmesh& m, const pointd& p, double tolerance) {
  VEM_TRACE("trimesh_find_tcell_0");
  const tfinder& f = m.finder;
  if (f.built == 0 || !rectd_inside(f.box, p)) return 0;
  int32_t best = 0;
  double best_min = -1e300;
  elements_work work;
  const double global[3] = {p.x, p.y, 0};
  int32_t exact = 0;
  each_candidate(f, column_of(f, p.x), row_of(f, p.y), [&](int32_t c) {
    trimesh_tlocalize(work, m, c);
    if (work.degenerate) return false;  // no area: holds no point
    double l[4];
    elements_get_lcoords(l, global, work, 0.5);
    const double mu = std::min({l[0], l[1], l[2]});
    if (mu > -1e-6) {
      exact = c;
      return true;
    }
    if (tolerance > 0 && mu > -tolerance && mu > best_min) {
      best_min = mu;
      best = c;
    }
    return false;
  });
  return exact != 0 ? exact : best;
}

int64_t trimesh_find_tcell(const tmesh_list& list, const pointd& p, double tolerance) {
  VEM_TRACE("trimesh_find_tcell_1");
  check_packable(list);
  for (int32_t m = 1; m <= list.count; ++m)
    if (int32_t c = trimesh_find_tcell(*list.data[m - 1], p, 0.0); c != 0)
      return m * trimesh_pack + c;
  if (tolerance > 0)
    for (int32_t m = 1; m <= list.count; ++m)
      if (int32_t c = trimesh_find_tcell(*list.data[m - 1], p, tolerance); c != 0)
        return m * trimesh_pack + c;
  return 0;
}

void trimesh_build_tnode_finder(tmesh& m) {
  VEM_TRACE("trimesh_build_tnode_finder_0");
  tfinder& f = m.finder;
  if (f.node_mode == 1) return;
  f.built = 0;
  f.box = node_box(m);
  tfinder_box(f, m.points.count);
  for (int32_t k = 1; k <= m.points.count; ++k) {
    vectort_set_bit(f.column_sets(column_of(f, m.points(k).x)), k);
    vectort_set_bit(f.row_sets(row_of(f, m.points(k).y)), k);
  }
  f.node_mode = 1;
}

void trimesh_clear_tnode_finder(tmesh& m, const rectd& box, int32_t expected_nodes) {
  VEM_TRACE("trimesh_clear_tnode_finder_0");
  tfinder& f = m.finder;
  f.built = 0;
  f.box = box;
  tfinder_box(f, expected_nodes);
  f.node_mode = 1;
}

int32_t trimesh_new_tnode(tmesh& m, const pointd& p, double tolerance) {
  VEM_TRACE("trimesh_new_tnode_0");
  tfinder& f = m.finder;
  if (f.node_mode != 1) vem_fatal_here("Not Node Mode");
  const int i = column_of(f, p.x), j = row_of(f, p.y);
  const double tol2 = tolerance * tolerance;
  int32_t found = 0;
  each_candidate(f, i, j, [&](int32_t k) {
    if (pointd_distance2(m.points(k), p) < tol2) found = k;
    return found != 0;
  });
  if (found != 0) return found;
  const int32_t n = pointd_one_more(m.points, p);
  if (m.points3d.capacity < m.points.capacity)
    point3d_resize(m.points3d, m.points3d.count, m.points.capacity);
  m.points3d.count = n;
  if (n > f.column_sets(1).length) {
    // Every set keeps one length, so the column and row sets stay comparable word by word.
    const int32_t len = std::max(n, f.column_sets(1).length * 5 / 4 + 64);
    for (int k = 1; k <= f.columns; ++k)
      vectort_resize(f.column_sets(k), n, std::max(len, f.column_sets(k).capacity));
    for (int k = 1; k <= f.rows; ++k)
      vectort_resize(f.row_sets(k), n, std::max(len, f.row_sets(k).capacity));
  }
  vectort_set_bit(f.column_sets(i), n);
  vectort_set_bit(f.row_sets(j), n);
  return n;
}
