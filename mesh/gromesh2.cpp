// gromesh2: front legs and protonodes.
#include "mesh/gromesh2.h"

#include "mesh/gromesh2_inner.h"

#include <algorithm>
#include <cmath>

#include "domain/dfeature.h"
#include "domain/domain.h"
#include "domain/dominpde.h"
#include "geometry/lined.h"
#include "problem/pdedat.h"
#include "runtime/vem.h"

using namespace gromesh2_inner;

namespace {

// Applies the pass's weighted means: a move counts when accept(i, q) holds; old_position
// chooses whether the pass size sums the positions before or after the move. Returns
// whether the pass converged.
template <class Accept>
bool apply_means(std::vector<gromesh2_leg>& legs, const gromesh2_sums& s, bool old_position,
                 Accept accept) {
  // p sums squared position sizes and m squared moves. The means were all gathered before this
  // call, so writing best here cannot leak into another leg's mean of the same pass.
  double p = 0, m = 0;
  for (size_t i = 0; i < legs.size(); ++i) {
    // A leg that gathered no weight stays where it is, which also avoids a division by zero; the
    // negated test catches a NaN weight as well.
    if (!(s.w[i] > 0)) continue;
    const pointd q{s.x[i] / s.w[i], s.y[i] / s.w[i]};
    if (!accept(legs[i], q)) continue;
    if (old_position) p += norm2(legs[i].best);
    m += norm2(sub(q, legs[i].best));
    legs[i].best = q;
    if (!old_position) p += norm2(q);
  }
  // Both sums are squares, so this asks for a root-mean-square move of at most 1/1000 of the
  // position size: with p = 100, m may be up to 1e-4. When no move was accepted m is 0 and the
  // pass counts as converged.
  return 1e-6 * p >= m;
}

// Whether the box of segment a-b, reaching tol past its ends when tol < 0, lies clear of the
// box of the whole ellipse of e by far more than the rounding of a crossing found by
// solving for it: then the segment cannot cross the edge.
bool clear_of_ellipse(const edge& e, const pointd& a, const pointd& b, double tol) {
  const edges_ellipse& c = e.arc;
  const double scale = std::max({std::fabs(c.cx), std::fabs(c.cy), std::fabs(a.x), std::fabs(a.y),
                                 std::fabs(b.x), std::fabs(b.y)}) +
                       std::max(c.a, c.b);
  // A tiny ellipse far out solves with too little accuracy for a fixed margin.
  if (!(std::min(c.a, c.b) > 1e-6 * scale)) return false;
  // The second term covers a segment stretched past its ends: tol = -0.01 on a segment spanning 3
  // by 4 adds 0.07. A positive tol adds nothing.
  const double m =
      1e-8 * scale + std::max(0.0, -tol) * (std::fabs(b.x - a.x) + std::fabs(b.y - a.y));
  // One separating side is enough. The box is that of the full ellipse even if the edge is only
  // part of it, so the answer may miss a clear arc but errs towards running the exact test.
  return std::min(a.x, b.x) - m > c.cx + c.a || std::max(a.x, b.x) + m < c.cx - c.a ||
         std::min(a.y, b.y) - m > c.cy + c.b || std::max(a.y, b.y) + m < c.cy - c.b;
}

// Whether a-b crosses an edge of the domain, as edges_cross_boundary decides; without full
// scans the arcs clear of the segment are passed by.
bool crosses_domain(const gromesh2_state& st, const domain& d, const pointd& a, const pointd& b,
                    double tol) {
  pointd hit{};
  if (st.scan) return edges_cross_boundary(d.edges, d.joints, a, b, hit, tol);
  for (int32_t k = 1; k <= d.edges.count; ++k) {
    const edge& e = d.edges(k);
    // Only the two curved shapes have a box to compare; edges of other shapes go straight to the
    // crossing test.
    if ((e.shape == edges_arc || e.shape == edges_erc) && clear_of_ellipse(e, a, b, tol)) continue;
    if (edges_cross_edge(edges_crossing_list(), e, d.joints, a, b, tol) > 0) return true;
  }
  return false;
}

// What a new working record starts with.
struct record_settings {
  gromesh2_spacing spacing_at = gspace_feature;
  bool scan = false;
};
// Shared by all meshes and read only when a record is created, so a change leaves existing records
// as they are.
record_settings settings;

}  // namespace

// Creates the record on first use. The reference stays valid until gromesh2_release deletes the
// record.
gromesh2_state& gromesh2_module(meshes& mesh) {
  if (mesh.front == nullptr) {
    mesh.front = new gromesh2_state{};
    mesh.front->spacing_at = settings.spacing_at;
    mesh.front->scan = settings.scan;
  }
  return *mesh.front;
}

// A const mesh cannot be given a record, so one without a front reads a shared empty one:
// gromesh2_cross_front then finds no legs and returns false.
const gromesh2_state& gromesh2_module(const meshes& mesh) {
  static const gromesh2_state none{};
  return mesh.front != nullptr ? *mesh.front : none;
}

// Clearing the pointer lets the next gromesh2_module call build a fresh record from the settings
// of that moment; deleting a null pointer does nothing.
void gromesh2_release(meshes& mesh) {
  delete mesh.front;
  mesh.front = nullptr;
}

// Returns the previous default so that a caller can put it back afterwards.
gromesh2_spacing gromesh2_default_spacing(gromesh2_spacing spacing) {
  const gromesh2_spacing old = settings.spacing_at;
  settings.spacing_at = spacing;
  return old;
}

bool gromesh2_full_scans(bool on) {
  const bool old = settings.scan;
  settings.scan = on;
  return old;
}

// The smallest of three wanted sizes wins. The user's size depends on the region held in the
// working record, so that must be set before the call.
double gspace_feature(meshes& mesh, const pointd& p) {
  const domain& d = *mesh.dom;
  double h = dfeature_space_feature(d, p);
  h = std::min(h, dominpde_threed_feature(pdedat_current, d, p));
  return std::min(h, dominpde_user_feature(pdedat_current, p, gromesh2_module(mesh).region, 0));
}

bool gromesh2_cross_front(const meshes& mesh, const pointd& a, const pointd& b, double tolerance) {
  const gromesh2_state& st = gromesh2_module(mesh);
  const double lox = std::min(a.x, b.x), hix = std::max(a.x, b.x);
  const double loy = std::min(a.y, b.y), hiy = std::max(a.y, b.y);
  auto crosses = [&](const gromesh2_leg& leg) {
    const pointd c = at(mesh, leg.first), d = at(mesh, leg.second);
    // Strict comparisons keep boxes that merely touch, leaving those cases to lined_insect and its
    // tolerance.
    if (std::max(c.x, d.x) < lox || std::min(c.x, d.x) > hix || std::max(c.y, d.y) < loy ||
        std::min(c.y, d.y) > hiy)
      return false;
    return lined_insect(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y, tolerance);
  };
  // Without usable bins the whole pool is searched, so the bins change the cost of the query and
  // not its meaning.
  if (st.scan || !bins_ready(st.leg_bins)) {
    for (const gromesh2_leg& leg : st.legs)
      if (crosses(leg)) return true;
    return false;
  }
  // Every leg whose box meets the segment's box lies in a bin the box meets.
  bool hit = false;
  bins_visit(st.leg_bins, lox, loy, hix, hiy, [&](int32_t k) {
    // The visit goes on after a crossing is found, so the flag spares the remaining legs the test.
    // Numbers in leg_bins are 1-based, unlike those in point_bins.
    if (!hit) hit = crosses(st.legs[static_cast<size_t>(k - 1)]);
  });
  return hit;
}

namespace {

// The legs a smoothing pass may count for a point: every leg in pool order for the full
// scan, else the legs binned near the point (within r of it in x and in y), in pool order.
// Indices are 0-based.
const std::vector<int32_t>& legs_near(gromesh2_state& st, bool indexed, const pointd& p, double r) {
  // The list is shared scratch: the returned reference holds only until the next call, so a caller
  // must finish its loop before asking again.
  std::vector<int32_t>& out = st.near;
  out.clear();
  if (!indexed) {
    for (int32_t j = 0; j < static_cast<int32_t>(st.legs.size()); ++j) out.push_back(j);
    return out;
  }
  // Widened a little so that rounding cannot drop a leg lying right at distance r; the tiny addend
  // keeps the box from being empty when r is 0.
  r = r * (1 + 1e-9) + 1e-300;
  bins_visit(st.point_bins, p.x - r, p.y - r, p.x + r, p.y + r,
             [&](int32_t j) { out.push_back(j); });
  // Floating-point sums depend on their order; sorting makes the binned search add its terms in
  // the same order as the full scan.
  std::sort(out.begin(), out.end());
  return out;
}

// Bins the front legs by the chosen point, over the box of the front nodes' bins.
template <class Point>
void bin_points(gromesh2_state& st, double size, Point point) {
  const gromesh2_bins& nb = st.node_bins;
  bins_setup(st.point_bins, nb.x0, nb.y0, nb.x0 + nb.size * nb.nx, nb.y0 + nb.size * nb.ny, size);
  for (int32_t j = 0; j < static_cast<int32_t>(st.legs.size()); ++j)
    if (st.legs[static_cast<size_t>(j)].state == gromesh2_front)
      bins_push(st.point_bins, point(st.legs[static_cast<size_t>(j)]), j);
}

// Gives 0 when no leg is on the front, and the callers then leave the bins unused.
double largest_front_spacing(const std::vector<gromesh2_leg>& legs) {
  double s = 0;
  for (const gromesh2_leg& l : legs)
    if (l.state == gromesh2_front) s = std::max(s, l.spacing);
  return s;
}

}  // namespace

// Smooths the proposed points: in each pass a front leg's best becomes a weighted mean of its own
// candidate and those of nearby legs facing it. The candidates stay fixed while the weights follow
// the moving best.
void gromesh2_place_protonodes(meshes& mesh) {
  VEM_TRACE("gromesh2_place_protonodes_0");
  gromesh2_state& st = gromesh2_module(mesh);
  std::vector<gromesh2_leg>& legs = st.legs;
  for (gromesh2_leg& leg : legs) {
    leg.best = leg.candidate;
    leg.spacing = leg.spacing0;
  }
  const size_t n = legs.size();
  std::vector<pointd>& a = st.work_a;
  std::vector<pointd>& e = st.work_e;
  std::vector<pointd>& mids = st.work_m;
  a.resize(n), e.resize(n), mids.resize(n);
  for (size_t i = 0; i < n; ++i) {
    a[i] = at(mesh, legs[i].first);
    const pointd b = at(mesh, legs[i].second);
    e[i] = sub(b, a[i]);
    mids[i] = mid(a[i], b);
  }
  // A neighbour counts only within its own spacing, so the largest spacing is a search radius that
  // misses none.
  const double reach = largest_front_spacing(legs);
  const bool indexed = !st.scan && bins_ready(st.node_bins) && reach > 0;
  // Binning once is enough here because the midpoints do not move between passes.
  if (indexed)
    bin_points(st, reach,
               [&](const gromesh2_leg& l) { return mids[static_cast<size_t>(&l - legs.data())]; });
  gromesh2_sums& s = st.sums;
  s.resize(n);
  for (int pass = 1;; ++pass) {
    for (size_t i = 0; i < n; ++i) {
      const gromesh2_leg& li = legs[i];
      if (li.state != gromesh2_front) continue;
      const double si2 = li.spacing * li.spacing;
      VEM_ASSERT(li.spacing > 0, "leg spacing positive");
      // The weight falls with distance from the leg's midpoint: with spacing 2 it is 4 / (1 + 0) =
      // 4 at the midpoint and 4 / (1 + 1) = 2 at distance 1. It is positive, so a front leg has a
      // mean to move to.
      double w = si2 / (0.25 * si2 + norm2(sub(mids[i], li.best)));
      s.x[i] = w * li.candidate.x;
      s.y[i] = w * li.candidate.y;
      s.w[i] = w;
      for (int32_t jj : legs_near(st, indexed, li.best, reach)) {
        const size_t j = static_cast<size_t>(jj);
        const gromesh2_leg& lj = legs[j];
        if (lj.state != gromesh2_front) continue;
        const double sj2 = lj.spacing * lj.spacing;
        const double d2 = norm2(sub(mids[j], li.best));
        // Each midpoint must not lie behind the other leg. For a leg from (0,0) to (1,0), a
        // midpoint at (0.5,-0.2) gives a cross product of -0.2 and is passed over, so legs facing
        // away exert no pull.
        if (!(d2 < sj2) || cross(e[i], sub(mids[j], a[i])) < 0 ||
            cross(e[j], sub(mids[i], a[j])) < 0)
          continue;
        w = sj2 / (0.25 * sj2 + d2);
        s.x[i] += w * lj.candidate.x;
        s.y[i] += w * lj.candidate.y;
        s.w[i] += w;
      }
    }
    const bool done =
        apply_means(legs, s, false, [](const gromesh2_leg&, const pointd&) { return true; });
    // Ends after 21 passes at the latest, converged or not.
    if (done || pass > 20) return;
  }
}

// Draws together points that nearly coincide, so that neighbouring legs can share one, and pulls
// them towards close joint nodes. Unlike the placing step it averages the current best positions.
void gromesh2_merge_protonodes(meshes& mesh) {
  VEM_TRACE("gromesh2_merge_protonodes_0");
  gromesh2_state& st = gromesh2_module(mesh);
  std::vector<gromesh2_leg>& legs = st.legs;
  const size_t n = legs.size();
  const double reach = largest_front_spacing(legs);
  const bool indexed = !st.scan && bins_ready(st.node_bins) && reach > 0;
  gromesh2_sums& s = st.sums;
  s.resize(n);
  for (int pass = 1;; ++pass) {
    // The sums must start at zero because the joint nodes add to entries of other legs, outside
    // the loop that visits each leg.
    std::fill(s.x.begin(), s.x.end(), 0.0);
    std::fill(s.y.begin(), s.y.end(), 0.0);
    std::fill(s.w.begin(), s.w.end(), 0.0);
    // The bins hold best positions, which the previous pass moved, so they are rebuilt every pass.
    if (indexed) bin_points(st, 0.5 * reach, [](const gromesh2_leg& l) { return l.best; });
    for (size_t i = 0; i < n; ++i) {
      const gromesh2_leg& li = legs[i];
      if (li.state != gromesh2_front) continue;
      VEM_ASSERT(li.spacing > 0, "leg spacing positive");
      // A pair counts within half the geometric mean of its spacings; putting the largest spacing
      // in for the partner gives a radius that covers every possible one.
      for (int32_t jj : legs_near(st, indexed, li.best, 0.5 * std::sqrt(li.spacing * reach))) {
        const gromesh2_leg& lj = legs[static_cast<size_t>(jj)];
        if (lj.state != gromesh2_front) continue;
        const double ss = li.spacing * lj.spacing;
        const double d2 = norm2(sub(li.best, lj.best));
        if (!(d2 < 0.25 * ss)) continue;
        // A leg meets itself here with weight 4. With both spacings 1, a point 0.25 away weighs 1
        // / (0.25 + 0.0625) = 3.2, and one pass shrinks the gap between the two from 0.25 to about
        // 0.03.
        const double w = ss / (0.25 * ss + d2);
        s.x[i] += w * lj.best.x;
        s.y[i] += w * lj.best.y;
        s.w[i] += w;
      }
    }
    for (int32_t k = 1; k <= st.joint_nodes.length; ++k) {
      const pointd p = at(mesh, st.joint_nodes(k));
      const double sp = node_spacing(mesh, st.joint_nodes(k));
      VEM_ASSERT(sp > 0, "joint node spacing positive");
      for (int32_t jj : legs_near(st, indexed, p, 0.5 * std::sqrt(sp * reach))) {
        const size_t j = static_cast<size_t>(jj);
        const gromesh2_leg& lj = legs[j];
        if (lj.state != gromesh2_front) continue;
        const double d2 = norm2(sub(p, lj.best));
        if (!(d2 < 0.25 * lj.spacing * sp)) continue;
        const double w = 1 / (d2 + sp);
        s.x[j] += w * p.x;
        s.y[j] += w * p.y;
        s.w[j] += w;
      }
    }
    const bool done = apply_means(legs, s, true, [](const gromesh2_leg& leg, const pointd& q) {
      // Keeps a point within half a spacing of its candidate, so a chain of merges cannot drag it
      // far away. A refused move leaves best unchanged and enters neither convergence sum.
      return norm2(sub(q, leg.candidate)) < 0.25 * leg.spacing * leg.spacing;
    });
    if (done || pass > 10) return;
  }
}

// Decides whether leg a-b and point p may form a triangle. Leg numbers start at 1. The cheap shape
// tests come first, the searches through edges and front legs last.
bool gromesh2_validate(meshes& mesh, int32_t leg, const pointd& p, double s) {
  VEM_TRACE("gromesh2_validate_0");
  gromesh2_state& st = gromesh2_module(mesh);
  const gromesh2_leg& l = st.legs[static_cast<size_t>(leg - 1)];
  const pointd a = at(mesh, l.first), b = at(mesh, l.second);
  const double sa = node_spacing(mesh, l.first), sb = node_spacing(mesh, l.second);
  VEM_ASSERT(s > 0 && sa > 0 && sb > 0, "spacings positive");
  const pointd e = sub(b, a);
  const double l2 = norm2(e);
  const double cr = cross(e, sub(p, b));
  // p must lie strictly left of the leg. This also keeps the divisions by cr below from meeting
  // zero or flipping sign.
  if (!(cr > 0)) return false;
  // cr / l2 is the triangle's height over the leg's length, so with equal spacings the height may
  // be at most 10 leg lengths.
  if (!(std::sqrt(sa * sb) * cr / (l2 * s) <= 5.0 * 2.0)) return false;
  if (!(norm2(sub(p, b)) <= 25 * sb * s && norm2(sub(a, p)) <= 25 * sa * s)) return false;
  // Each quotient is minus the cotangent of the angle at a or b, so neither may exceed about 112
  // degrees. With a = (0,0) and b = (1,0), p = (1.5,1) gives 0.5 at b and is refused.
  if (!(dot(e, sub(a, p)) / cr <= 0.4 && dot(e, sub(p, b)) / cr <= 0.4)) return false;
  // The spacing is also sampled halfway along both new sides, which catches a fine zone between
  // ends that are themselves coarse.
  const double f1 = st.spacing_at(mesh, {0.5 * (b.x + p.x), 0.5 * (b.y + p.y)});
  const double f2 = st.spacing_at(mesh, {0.5 * (a.x + p.x), 0.5 * (a.y + p.y)});
  if (!(norm2(sub(p, b)) <= (5.0 * f1) * (5.0 * f1) && norm2(sub(a, p)) <= (5.0 * f2) * (5.0 * f2)))
    return false;
  const domain& d = *mesh.dom;
  const double third = 0.3333333333333333;
  const pointd centroid{(a.x + b.x + p.x) * third, (a.y + b.y + p.y) * third};
  // A centroid in another region means the triangle would fill area that is not being meshed now.
  if (region_lookup(st, d, centroid, false) != st.region) return false;
  // Only the two new sides are tested, since a-b is already a leg.
  if (crosses_domain(st, d, a, p, 1e-5) || crosses_domain(st, d, b, p, 1e-5)) return false;
  if (gromesh2_cross_front(mesh, a, p, 1e-5)) return false;
  return !gromesh2_cross_front(mesh, b, p, 1e-5);
}
