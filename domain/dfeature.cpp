// dfeature: spacing queries over the feature block, boundary limits, thinning, periodic mixing.
#include "domain/dfeature.h"

#include <algorithm>
#include <cmath>

#include "domain/dominpde.h"
#include "runtime/vem.h"

static int64_t query_count = 0;

int dfeature_register() {
  VEM_TRACE("dfeature");
  return 0;
}

int64_t dfeature_queries() { return query_count; }

static bool spacing_edge(const edge& e) {
  return (e.shape == edges_line || e.shape == edges_arc || e.shape == edges_erc) && e.base == 0 &&
         e.external == 0;
}

static pointd joint_point(const domain& d, uint16_t j) {
  return pointd{d.joints(j).x, d.joints(j).y};
}

double dfeature_interp_feature(const domain& d, uint16_t e, const pointd& q) {
  const features& f = *d.feature;
  const features_profile& pr = features_profile_of(f, e);
  int32_t n = pr.spacings.length;
  if (n == 0) return f.largest;
  const edge& ed = d.edges(e);
  double t = ed.shape == edges_line ? pointd_distance(joint_point(d, ed.from), q)
                                    : std::fabs(edges_get_dist(ed, d.joints, q));
  for (int32_t k = 1; k < n; ++k) {
    double lo = pr.positions(k), hi = pr.positions(k + 1);
    if (lo <= t && t <= hi) {
      double w = hi > lo ? (t - lo) / (hi - lo) : 0.0;
      return (1 - w) * pr.spacings(k) + w * pr.spacings(k + 1);
    }
  }
  return pr.spacings(n);
}

static bool plain_queries = false;

bool dfeature_plain_queries(bool on) {
  const bool old = plain_queries;
  plain_queries = on;
  return old;
}

// The boxes of the foot points when the queries may skip by them, else null.
static const double* feet_of(const domain& d) {
  const vectord& b = d.feature->grid.feet;
  return plain_queries || b.length != 4 * d.edges.count ? nullptr : b.data;
}

// The candidate of edge k at p, or h when the edge cannot lower it.
static double edge_candidate(const domain& d, int32_t k, const pointd& p, double h) {
  const edge& e = d.edges(k);
  if (!spacing_edge(e)) return h;
  pointd foot{};
  double dist = edges_edge_distance(e, d.joints, p, foot, d.bound.tolerance);
  if (dfeature_grading * dist >= h) return h;
  return std::min(
      h, dfeature_interp_feature(d, static_cast<uint16_t>(k), foot) + dfeature_grading * dist);
}

// edge_candidate, first skipping the edge when the grading times the distance from p to the
// box of its foot points (feet, when not null) reaches h. The boxes are widened well past any
// rounding of the distances, so the edge's own distance reaches h then too, and its
// candidate is h.
static inline double bounded_candidate(const domain& d, const double* feet, int32_t k,
                                       const pointd& p, double h) {
  if (feet != nullptr) {
    const double* b = feet + 4 * (k - 1);
    const double dx = std::max({b[0] - p.x, p.x - b[2], 0.0});
    const double dy = std::max({b[1] - p.y, p.y - b[3], 0.0});
    if (dfeature_grading * dfeature_grading * (dx * dx + dy * dy) >= h * h) return h;
  }
  return edge_candidate(d, k, p, h);
}

static double joint_candidate(const domain& d, int32_t i, const pointd& p, double h) {
  auto j = static_cast<uint16_t>(d.longs(i) & 0xffff);
  const pointd q = joint_point(d, j);
  // The rounded distance is never below the larger coordinate difference, so where the
  // grading times that reaches h the test below returns h too; the factor covers the
  // rounding of the product.
  if (!plain_queries &&
      dfeature_grading * std::max(std::fabs(p.x - q.x), std::fabs(p.y - q.y)) * (1 - 1e-12) >= h)
    return h;
  double g = dfeature_grading * pointd_distance(p, q);
  return g < h ? std::min(h, d.feature->joints(j) + g) : h;
}

// ---- The bucket grid ----------------------------------------------------------------------

// The boxes of the foot points of the spacing edges. A line's foot is a joint or a point on
// it within the tolerance past its ends; an arc's is a joint or a point of its sweep, whose
// box its two ends from the parameters and the axis extremes within the sweep make.
static void fill_feet(const domain& d, vectord& feet) {
  const int32_t n = d.edges.count;
  vectord_resize(feet, 4 * n, 4 * n);
  double scale = 0;
  for (int32_t k = 1; k <= n; ++k) {
    const edge& e = d.edges(k);
    const int32_t i = 4 * k - 3;
    if (!spacing_edge(e) || e.from == 0 || e.to == 0) {
      feet(i) = feet(i + 1) = -1e300, feet(i + 2) = feet(i + 3) = 1e300;
      continue;
    }
    rect3d box{};
    const pointd a = joint_point(d, e.from), b = joint_point(d, e.to);
    box.xlo = std::min(a.x, b.x), box.ylo = std::min(a.y, b.y);
    box.xhi = std::max(a.x, b.x), box.yhi = std::max(a.y, b.y);
    if (e.shape == edges_arc || e.shape == edges_erc) {
      const edges_ellipse& c = e.arc;
      for (double t : {c.t0, c.t0 + c.sweep}) {
        const double x = c.cx + c.a * std::cos(t), y = c.cy + c.b * std::sin(t);
        box.xlo = std::min(box.xlo, x), box.ylo = std::min(box.ylo, y);
        box.xhi = std::max(box.xhi, x), box.yhi = std::max(box.yhi, y);
      }
      bound_arc(box, c);
    }
    feet(i) = box.xlo, feet(i + 1) = box.ylo, feet(i + 2) = box.xhi, feet(i + 3) = box.yhi;
    scale = std::max(
        {scale, std::fabs(box.xlo), std::fabs(box.ylo), std::fabs(box.xhi), std::fabs(box.yhi)});
  }
  // Far above the rounding of any distance or parameter at this scale, and past a joint's
  // move by quantizing should a line's parameters still be those from before it.
  const double widen =
      std::max(d.bound.tolerance, 0.0) + std::max(d.bound.quantum, 0.0) + 1e-8 * scale;
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t i = 4 * k - 3;
    feet(i) -= widen, feet(i + 1) -= widen, feet(i + 2) += widen, feet(i + 3) += widen;
  }
}

// Flags the cells where the queries skip every edge and listed joint while the spacing is
// still the largest: the tests of bounded_candidate and joint_candidate, made with the
// least coordinate differences of a cell's points (the cell widened against their rounding
// into it), hold at each of them. Only the cells within the reach and a cell of an item can
// fail its test; those are the ones tested.
static void fill_far(const domain& d, features_grid& g, double xlo, double ylo, double xhi,
                     double yhi) {
  const features& f = *d.feature;
  g.far_nx = g.far_ny = 0;
  const double h = f.largest;
  if (g.feet.length != 4 * d.edges.count || !(h > 0) || h >= 1e300 || !(xhi >= xlo) ||
      !(yhi >= ylo))
    return;
  const double reach = h / dfeature_grading;
  double cell = 0.5 * reach;
  const double w = xhi - xlo + 2 * reach, t = yhi - ylo + 2 * reach;
  while ((w / cell + 1) * (t / cell + 1) > 1.0e6) cell *= 2;
  g.far_x0 = xlo - reach, g.far_y0 = ylo - reach, g.far_cell = cell, g.far_largest = h;
  g.far_joints = d.longs.length;
  g.far_nx = static_cast<int32_t>(w / cell) + 1;
  g.far_ny = static_cast<int32_t>(t / cell) + 1;
  const int32_t ncells = g.far_nx * g.far_ny;
  vectorl_resize(g.far, ncells, ncells);
  for (int32_t i = 1; i <= ncells; ++i) g.far(i) = 1;
  const double widen = 1e-9 * std::max({std::fabs(g.far_x0), std::fabs(g.far_y0), std::fabs(xhi),
                                        std::fabs(yhi), cell});
  auto index = [&](double v, double v0, int32_t n) {
    return static_cast<int32_t>(
        std::clamp(std::floor((v - v0) / cell), 0.0, static_cast<double>(n - 1)));
  };
  // near(x0, y0, x1, y1) on the widened cells meeting the box grown by the reach and a cell.
  auto test_about = [&](double bxlo, double bylo, double bxhi, double byhi, auto near) {
    const double m = reach + cell;
    for (int32_t r = index(bylo - m, g.far_y0, g.far_ny); r <= index(byhi + m, g.far_y0, g.far_ny);
         ++r)
      for (int32_t c = index(bxlo - m, g.far_x0, g.far_nx);
           c <= index(bxhi + m, g.far_x0, g.far_nx); ++c) {
        int32_t& v = g.far(r * g.far_nx + c + 1);
        if (v != 0 && near(g.far_x0 + c * cell - widen, g.far_y0 + r * cell - widen,
                           g.far_x0 + (c + 1) * cell + widen, g.far_y0 + (r + 1) * cell + widen))
          v = 0;
      }
  };
  for (int32_t k = 1; k <= d.edges.count; ++k) {
    if (!spacing_edge(d.edges(k))) continue;
    const double* b = g.feet.data + 4 * (k - 1);
    test_about(b[0], b[1], b[2], b[3], [&](double x0, double y0, double x1, double y1) {
      const double dx = std::max({b[0] - x1, x0 - b[2], 0.0});
      const double dy = std::max({b[1] - y1, y0 - b[3], 0.0});
      return !(dfeature_grading * dfeature_grading * (dx * dx + dy * dy) >= h * h);
    });
  }
  for (int32_t i = 1; i <= d.longs.length; ++i) {
    const pointd q = joint_point(d, static_cast<uint16_t>(d.longs(i) & 0xffff));
    test_about(q.x, q.y, q.x, q.y, [&](double x0, double y0, double x1, double y1) {
      const double dx = std::max({q.x - x1, x0 - q.x, 0.0}),
                   dy = std::max({q.y - y1, y0 - q.y, 0.0});
      return !(dfeature_grading * std::max(dx, dy) * (1 - 1e-12) >= h);
    });
  }
}

void dfeature_build_grid(domain& d) {
  VEM_TRACE("dfeature_build_grid_0");
  features_grid& g = d.feature->grid;
  double xlo = 1e300, ylo = 1e300, xhi = -1e300, yhi = -1e300;
  for (int32_t k = 1; k <= d.edges.count; ++k) {
    const rect3d& b = d.edges(k).box;
    xlo = std::min(xlo, b.xlo), ylo = std::min(ylo, b.ylo);
    xhi = std::max(xhi, b.xhi), yhi = std::max(yhi, b.yhi);
  }
  for (int32_t i = 1; i <= d.longs.length; ++i) {
    pointd p = joint_point(d, static_cast<uint16_t>(d.longs(i) & 0xffff));
    xlo = std::min(xlo, p.x), ylo = std::min(ylo, p.y);
    xhi = std::max(xhi, p.x), yhi = std::max(yhi, p.y);
  }
  g.nx = g.ny = 0;
  fill_feet(d, g.feet);
  fill_far(d, g, xlo, ylo, xhi, yhi);
  int32_t items = d.edges.count + d.longs.length;
  if (items < 64 || !(xhi > xlo) || !(yhi > ylo)) return;  // a scan is as quick
  double side = std::max(xhi - xlo, yhi - ylo);
  int32_t per = std::clamp(static_cast<int32_t>(std::sqrt(static_cast<double>(items))), 1, 512);
  g.cell = side / per;
  g.x0 = xlo;
  g.y0 = ylo;
  g.nx = std::max(1, static_cast<int32_t>(std::ceil((xhi - xlo) / g.cell)));
  g.ny = std::max(1, static_cast<int32_t>(std::ceil((yhi - ylo) / g.cell)));
  auto cx = [&](double x) {
    return std::clamp(static_cast<int32_t>((x - g.x0) / g.cell), 0, g.nx - 1);
  };
  auto cy = [&](double y) {
    return std::clamp(static_cast<int32_t>((y - g.y0) / g.cell), 0, g.ny - 1);
  };
  int32_t nb = g.nx * g.ny;
  features_fill_buckets(g.first, g.items, nb, [&](auto put) {
    for (int32_t k = 1; k <= d.edges.count; ++k) {
      if (!spacing_edge(d.edges(k))) continue;
      const rect3d& b = d.edges(k).box;
      for (int32_t y = cy(b.ylo); y <= cy(b.yhi); ++y)
        for (int32_t x = cx(b.xlo); x <= cx(b.xhi); ++x) put(y * g.nx + x, k);
    }
    for (int32_t i = 1; i <= d.longs.length; ++i) {
      pointd p = joint_point(d, static_cast<uint16_t>(d.longs(i) & 0xffff));
      put(cy(p.y) * g.nx + cx(p.x), -i);
    }
  });
  vectorl_resize(g.others, 0, g.others.capacity);
  for (int32_t k = 1; k <= d.edges.count; ++k)
    if (!spacing_edge(d.edges(k))) vectorl_one_more(g.others, k);
  vectorl_resize(g.stamp, items, items);
  for (int32_t i = 1; i <= items; ++i) g.stamp(i) = 0;
  g.query = 0;
}

// Visits the items of the buckets in rings about p's bucket until rate times the distance to
// the next ring reaches the value held, so that no unvisited item can lower it.
// visit(item, value) returns the new value. False when p lies outside the grid.
template <class F>
static bool ring_walk(const domain& d, const pointd& p, double& value, double rate, F visit) {
  features_grid& g = const_cast<features_grid&>(d.feature->grid);
  if (g.nx == 0) return false;
  double fx = (p.x - g.x0) / g.cell, fy = (p.y - g.y0) / g.cell;
  if (!(fx >= 0 && fy >= 0 && fx < g.nx && fy < g.ny)) return false;
  auto px = static_cast<int32_t>(fx), py = static_cast<int32_t>(fy);
  int32_t stamp = ++g.query;
  int32_t nedges = d.edges.count;
  int32_t reach = std::max({px, py, g.nx - 1 - px, g.ny - 1 - py});
  for (int32_t r = 0; r <= reach; ++r) {
    for (int32_t y = std::max(0, py - r); y <= std::min(g.ny - 1, py + r); ++y) {
      bool edge_row = y == py - r || y == py + r;
      for (int32_t x = std::max(0, px - r); x <= std::min(g.nx - 1, px + r); ++x) {
        if (!edge_row && x != px - r && x != px + r) continue;
        int32_t b = y * g.nx + x;
        for (int32_t i = g.first(b + 1) + 1; i <= g.first(b + 2); ++i) {
          int32_t item = g.items(i);
          int32_t slot = item > 0 ? item : nedges - item;
          if (g.stamp(slot) == stamp) continue;
          g.stamp(slot) = stamp;
          value = visit(item, value);
        }
      }
    }
    if (rate * r * g.cell >= value) break;
  }
  return true;
}

// Whether p lies in a cell where the spacing is the largest.
static bool in_far_cell(const domain& d, const pointd& p) {
  const features& f = *d.feature;
  const features_grid& g = f.grid;
  if (plain_queries || g.far_nx == 0 || g.far_largest != f.largest ||
      g.far_joints != d.longs.length)
    return false;
  const double fx = (p.x - g.far_x0) / g.far_cell, fy = (p.y - g.far_y0) / g.far_cell;
  if (!(fx >= 0 && fy >= 0 && fx < g.far_nx && fy < g.far_ny)) return false;
  return g.far(static_cast<int32_t>(fy) * g.far_nx + static_cast<int32_t>(fx) + 1) != 0;
}

double dfeature_space_feature(const domain& d, const pointd& p) {
  ++query_count;
  double h = d.feature->largest;
  if (in_far_cell(d, p)) return h;
  const double* feet = feet_of(d);
  bool walked = ring_walk(d, p, h, dfeature_grading, [&](int32_t item, double v) {
    return item > 0 ? bounded_candidate(d, feet, item, p, v) : joint_candidate(d, -item, p, v);
  });
  if (walked) return h;
  for (int32_t k = 1; k <= d.edges.count; ++k) h = bounded_candidate(d, feet, k, p, h);
  for (int32_t i = 1; i <= d.longs.length; ++i) h = joint_candidate(d, i, p, h);
  return h;
}

// ---- Joint limits -------------------------------------------------------------------------

static double joint_candidate_edge(const domain& d, uint16_t j, int32_t k, double h) {
  const edge& e = d.edges(k);
  if (e.external != 0 || e.from == j || e.to == j) return h;
  pointd p = joint_point(d, j);
  pointd foot{};
  double dist = edges_edge_distance(e, d.joints, p, foot, d.bound.tolerance);
  pointd q{0.99 * p.x + 0.01 * foot.x, 0.99 * p.y + 0.01 * foot.y};
  if (dist < h && domain_find_region(d, q, d.feature->bands) != 0) return dist;
  return h;
}

double dfeature_joint_edge_limit(const domain& d, uint16_t j, double h) {
  // The least qualifying distance does not depend on the order the edges come in.
  bool walked = ring_walk(d, joint_point(d, j), h, 1.0, [&](int32_t item, double v) {
    return item > 0 ? joint_candidate_edge(d, j, item, v) : v;
  });
  if (walked) {
    const vectorl& others = d.feature->grid.others;
    for (int32_t i = 1; i <= others.length; ++i) h = joint_candidate_edge(d, j, others(i), h);
    return h;
  }
  for (int32_t k = 1; k <= d.edges.count; ++k) h = joint_candidate_edge(d, j, k, h);
  return h;
}

// ---- Boundary limits ----------------------------------------------------------------------

static double bdry_candidate(const domain& d, const pointd& p, uint16_t own, int32_t k, double s) {
  const edge& e = d.edges(k);
  if (k == own || e.external != 0) return s;
  bool adjacent = false;
  if (own != 0) {
    const edge& o = d.edges(own);
    adjacent = e.from == o.from || e.from == o.to || e.to == o.from || e.to == o.to;
  }
  pointd foot{};
  double dist = edges_edge_distance(e, d.joints, p, foot, d.bound.tolerance);
  if (dfeature_grading * dist >= s) return s;
  pointd q{0.99 * p.x + 0.01 * foot.x, 0.99 * p.y + 0.01 * foot.y};
  if (domain_find_region(d, q, d.feature->bands) == 0) return s;
  double t = dfeature_grading * dist + dfeature_interp_feature(d, static_cast<uint16_t>(k), foot);
  if (!adjacent && d.feature->gap > 0) t = std::min(t, d.feature->gap * dist);
  return std::min(s, t);
}

double dfeature_bdry_feature(const domain& d, const pointd& p, uint16_t e, double s) {
  // Only when no edge's limit can fall below the grading times its distance is the order of
  // the edges free, and the grid may choose it.
  const features& f = *d.feature;
  if (!(f.gap > 0 && f.gap < dfeature_grading)) {
    // Edges that are not spacing edges are not in the buckets: scan those.
    bool walked = ring_walk(d, p, s, dfeature_grading, [&](int32_t item, double v) {
      return item > 0 ? bdry_candidate(d, p, e, item, v) : v;
    });
    if (walked) {
      const vectorl& others = d.feature->grid.others;
      for (int32_t i = 1; i <= others.length; ++i) s = bdry_candidate(d, p, e, others(i), s);
      return s;
    }
  }
  for (int32_t k = 1; k <= d.edges.count; ++k) s = bdry_candidate(d, p, e, k, s);
  return s;
}

// ---- Thinning and periodic mixing ---------------------------------------------------------

void dfeature_shrink_features(domain& d) {
  VEM_TRACE("dfeature_shrink_features_0");
  features& f = *d.feature;
  for (int32_t e = 0; e < f.nprofiles; ++e) {
    features_profile& pr = f.profiles[e];
    for (bool removed = true; removed;) {
      removed = false;
      for (int32_t k = 2; k < pr.spacings.length; ++k) {
        double a = pr.spacings(k - 1), b = pr.spacings(k + 1);
        double lo = std::min(a, b), hi = std::max(a, b);
        double s = pr.spacings(k);
        if (s < lo || s > hi || !(pr.positions(k + 1) - pr.positions(k - 1) < 0.5 * lo)) continue;
        pointd_delete_index(pr.points, k);
        vectord_delete_index(pr.spacings, k);
        vectord_delete_index(pr.positions, k);
        removed = true;
      }
    }
  }
}

// Lowers each sample of `to` to the spacing of `from` at the sample's point mapped by m.
static void lower_by(domain& d, uint16_t to, uint16_t from, const double m[16]) {
  features_profile& pr = features_profile_of(*d.feature, to);
  for (int32_t i = 1; i <= pr.spacings.length; ++i) {
    double s = dfeature_interp_feature(d, from, dominpde_map(m, pr.points(i)));
    if (s < pr.spacings(i)) pr.spacings(i) = s;
  }
}

void dfeature_mix_periodics(domain& d) {
  VEM_TRACE("dfeature_mix_periodics_0");
  if (d.extrusion_byte != 0) return;
  for (int32_t p = 1; p <= d.periodics.count; ++p) {
    const periodic_image& img = d.periodics(p);
    for (int32_t k = 1; k <= img.edges.length && k <= img.images.length; ++k) {
      uint16_t a = img.edges(k), b = img.images(k);
      if (a == 0 || b == 0) continue;
      lower_by(d, b, a, img.inverse);
      lower_by(d, a, b, img.transform);
    }
  }
}
