// dominpde: materials, the spacing the script asks for, and the building of the spacing-feature
// block before a mesh grows.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/math.h"
#include "domain/dfeature.h"
#include "domain/dominpde.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "symbolic/symdat.h"
#include "symbolic/treeval.h"

// ---- Materials ----------------------------------------------------------------------------

static bool same_definitions(const domain& d, const params& list, int32_t a, int32_t b) {
  // Parameters are compared one at a time and the first pair of definitions that differs settles
  // the answer. With an empty parameter list any two regions therefore count as equal.
  for (int32_t p = 1; p <= list.count; ++p)
    if (!trees_compare(domain_region_param(&d, list, p, a), domain_region_param(&d, list, p, b)))
      return false;
  return true;
}

// One pass over rising region numbers is enough, because every earlier material region already
// holds its final number in `cleared`. If regions 1 and 3 have equal definitions, region 2 is a
// feature and region 4 differs, regions 1, 3 and 4 get 1, 1 and 2.
void dominpde_sort_materials(domain& d, const params& list) {
  VEM_TRACE("dominpde_sort_materials_0");
  vectorn_resize(d.shorts, d.regions.count, std::max<int32_t>(d.regions.count, d.shorts.capacity));
  uint16_t count = 0;
  for (int32_t r = 1; r <= d.regions.count; ++r) {
    region& reg = d.regions(r);
    if (reg.type == regions_feature) continue;
    uint16_t material = 0;
    // Feature regions have no material to share, so only earlier material regions count.
    for (int32_t q = 1; q < r && material == 0; ++q) {
      const region& other = d.regions(q);
      if (other.type != regions_feature && same_definitions(d, list, q, r))
        material = other.cleared;
    }
    // No earlier region matched, so the next unused number is taken; the numbers run from 1 to
    // count without gaps.
    if (material == 0) material = ++count;
    reg.cleared = material;
    d.shorts(r) = material;
  }
  d.plotcount = count;
}

// ---- Spacing asked for by the script ------------------------------------------------------

static vectorn warned;  // spacing expressions already reported as not positive

// The size of def picks the expression and its sign the meaning: positive is a spacing, negative a
// density whose reciprocal is the spacing. With expression 3 worth 4, a def of 3 lowers h to at
// most 4 and a def of -3 to at most 0.25. h is never raised.
static void lower_by_definition(pde* problem, int16_t def, const pointd& p, double& h) {
  if (def == 0) return;
  trees_vector& list = problem->sym->defs->spacings;
  int32_t k = std::abs(def);
  if (k > list.length) vem_fatal_here("UNDEFINED SPACING EXPRESSION");
  trees* tree = list[k];
  treeval_point pt{};
  pt.x = p.x;
  pt.y = p.y;
  double v = treeval_eval(problem, tree, pt);
  if (def < 0) {
    if (v > 0) h = std::min(h, 1 / v);
    return;
  }
  if (v > 0) {
    h = std::min(h, v);
    return;
  }
  if (vectorn_inlist(warned, static_cast<uint16_t>(k)) != 0) return;
  // The number is noted even when there is no debug stream to write to, so dominpde_spacing_warned
  // answers the same with or without a log.
  vectorn_one_more(warned, static_cast<uint16_t>(k));
  if (FILE* out = debug_stream())
    std::fprintf(out, "WARNING line %d column %d: Spacing must be positive, found %g at (%g,%g)\n",
                 tree->loc.line, tree->loc.column, v, p.x, p.y);
}

bool dominpde_spacing_warned(uint16_t k) { return vectorn_inlist(warned, k) != 0; }

// The edge's and the region's answers combine by taking the smaller, so neither can loosen the
// other. The domain's definition stands in for a missing region definition only, and applies even
// when the edge has its own.
double dominpde_user_feature(pde* problem, const pointd& p, uint16_t region, uint16_t edge) {
  const domain& d = *problem->dom;
  double h = 1e300;
  if (edge != 0) lower_by_definition(problem, d.edges(edge).spacing, p, h);
  int16_t def = region != 0 ? d.regions(region).spacing : 0;
  if (def == 0) def = static_cast<int16_t>(d.field7);
  lower_by_definition(problem, def, p, h);
  return h;
}

double dominpde_threed_feature(pde* problem, const domain& d, const pointd& p) {
  int32_t n = d.nsurfaces;
  double h = 1e300;
  if (n <= 1) return h;
  treeval_point pt{};
  pt.x = p.x;
  pt.y = p.y;
  for (int32_t s = 1; s <= n && s <= d.divergences.length; ++s) {
    double t = treeval_eval(problem, d.divergences[s], pt);
    // The first surface counts only where its divergence is negative and the last only where it is
    // positive; surfaces between count for either sign.
    bool counts = (t > 0 && s > 1) || (t < 0 && s < n);
    if (!counts || !(std::fabs(t) > 1e-37) || s > d.gradients.length) continue;
    // The gradient is the pair of partial derivatives as built, not a classified vector
    // expression: its two components are evaluated one by one.
    const trees* gradient = d.gradients[s];
    const double gx = treeval_eval(problem, gradient->slot[1], pt);
    const double gy = treeval_eval(problem, gradient->slot[2], pt);
    // A steeper surface allows a wider spacing in the plane. With a gradient of (2, 2) the root is
    // 3, so a divergence of 6 gives 4 * 3 / 6 = 2.
    h = std::min(h, 4 * std::sqrt(1 + gx * gx + gy * gy) / std::fabs(t));
  }
  return h;
}

// ---- Building the features ----------------------------------------------------------------

static pointd joint_point(const domain& d, uint16_t j) {
  return pointd{d.joints(j).x, d.joints(j).y};
}

// The result lies one hundredth of the way from p to f, so the order of the arguments matters: it
// tells what is next to p, not next to f.
static pointd toward(const pointd& p, const pointd& f) {
  return pointd{0.99 * p.x + 0.01 * f.x, 0.99 * p.y + 0.01 * f.y};
}

// The radius-based cap of curved edges uses the curve angle in radians.
static double angle_radians(const features& f) {
  // Angles above 90 degrees count as 90. A result of 0 switches the curvature caps off, since the
  // callers test for theta > 0.
  return f.angle > 0 ? std::min(f.angle * math_pi / 180, math_pi / 2) : 0;
}

// A side numbered 0 is passed over, so the edge's own definition reaches s through whichever side
// has a region.
static void limit_by_regions(pde* problem, const edge& e, uint16_t k, const pointd& p, double& s) {
  for (uint16_t r : {e.left, e.right})
    if (r != 0) s = std::min(s, dominpde_user_feature(problem, p, r, k));
}

// The first loop sets each joint's spacing and the later loops only lower it: by distance to other
// joints, by periodic image, then by the edges that end there. f.smallest follows most of these
// reductions, but not those from images, edge lengths or the script.
static void joint_spacings(pde* problem, domain& d) {
  features& f = *d.feature;
  for (int32_t j = 1; j <= d.joints.count; ++j) {
    pointd p = joint_point(d, static_cast<uint16_t>(j));
    double h = std::min(dominpde_threed_feature(problem, d, p), f.largest);
    h = dfeature_joint_edge_limit(d, static_cast<uint16_t>(j), h);
    f.joints(j) = h;
    f.smallest = std::min(f.smallest, h);
  }
  for (int32_t j = 1; j <= d.joints.count; ++j) {
    pointd p = joint_point(d, static_cast<uint16_t>(j));
    double h = f.joints(j);
    for (int32_t k = 1; k <= d.joints.count; ++k) {
      if (k == j) continue;
      pointd q = joint_point(d, static_cast<uint16_t>(k));
      double dist = pointd_distance(p, q);
      // Another joint counts only when the straight line to it sets off into a region. From (0, 0)
      // to (10, 0) the point tested is (0.1, 0). The distance is compared first, so the region
      // search is skipped when it could not lower h.
      if (dist < h && domain_find_region(d, toward(p, q), f.bands) != 0) h = dist;
    }
    f.joints(j) = h;
    f.smallest = std::min(f.smallest, h);
  }
  for (int32_t j = 1; j <= d.joints.count; ++j) {
    uint16_t i = d.joints(j).image;
    if (i == 0) continue;
    // Both joints of a periodic pair take the smaller spacing: 0.2 and 0.5 both become 0.2.
    double h = std::min(f.joints(j), f.joints(i));
    f.joints(j) = f.joints(i) = h;
  }
  double theta = angle_radians(f);
  for (int32_t k = 1; k <= d.edges.count; ++k) {
    const edge& e = d.edges(k);
    if (e.from == 0 || e.to == 0) continue;
    double sa = f.joints(e.from), sb = f.joints(e.to);
    // A length of 0 is not used as a limit, as it would pull the spacing at both ends to 0.
    if (e.length != 0) {
      sa = std::min(sa, e.length);
      sb = std::min(sb, e.length);
    }
    limit_by_regions(problem, e, static_cast<uint16_t>(k), joint_point(d, e.from), sa);
    limit_by_regions(problem, e, static_cast<uint16_t>(k), joint_point(d, e.to), sb);
    if (theta > 0 && e.shape == edges_arc) {
      // This is the arc length that the curve angle spans: 30 degrees with arc.a of 2 gives about
      // 1.05.
      double c = theta * std::fabs(e.arc.a);
      sa = std::min(sa, c);
      sb = std::min(sb, c);
      f.smallest = std::min(f.smallest, c);
    } else if (theta > 0 && e.shape == edges_erc) {
      // The radius of an elliptic arc changes along it, so each end gets its own cap.
      double ca = theta * edges_erc_rad(e, joint_point(d, e.from));
      double cb = theta * edges_erc_rad(e, joint_point(d, e.to));
      sa = std::min(sa, ca);
      sb = std::min(sb, cb);
      f.smallest = std::min({f.smallest, ca, cb});
    }
    f.joints(e.from) = sa;
    f.joints(e.to) = sb;
  }
}

// A build reads this before the joint spacings, for the joint buckets and at its end. It must not
// change in between, or the grid could be built twice or not at all.
static bool indexed = true;

bool dominpde_index_features(bool on) {
  bool was = indexed;
  indexed = on;
  return was;
}

namespace {

// Every joint of the domain in square buckets, for the joints near an edge.
struct joint_buckets {
  double x0 = 0, y0 = 0, cell = 0;
  int32_t nx = 0, ny = 0;
  vectorl first;  // per bucket, and one more: start of its joints in `items`
  vectorl items;

  // Positions outside the grid go to the nearest border column. With x0 = 0, cell = 2 and nx = 5,
  // x = -3 gives 0, x = 7 gives 3 and x = 100 gives 4. The negated test also sends a NaN to column
  // 0 before any conversion to an integer.
  int32_t col(double x) const {
    double t = (x - x0) / cell;
    return !(t >= 0) ? 0 : t >= nx ? nx - 1 : static_cast<int32_t>(t);
  }
  int32_t row(double y) const {
    double t = (y - y0) / cell;
    return !(t >= 0) ? 0 : t >= ny ? ny - 1 : static_cast<int32_t>(t);
  }

  // An early return leaves nx at 0, which tells resolve_features to scan all the joints instead.
  joint_buckets(const domain& d, bool build) {
    int32_t n = build ? d.joints.count : 0;
    double xlo = 1e300, ylo = 1e300, xhi = -1e300, yhi = -1e300;
    for (int32_t j = 1; j <= n; ++j) {
      xlo = std::min(xlo, d.joints(j).x), xhi = std::max(xhi, d.joints(j).x);
      ylo = std::min(ylo, d.joints(j).y), yhi = std::max(yhi, d.joints(j).y);
    }
    if (n < 64 || !(xhi > xlo) || !(yhi > ylo)) return;  // a scan is as quick
    // With about the square root of n buckets along the longer side, evenly spread joints come to
    // roughly one per bucket or more. For 100 joints in a 20 by 5 box, cell is 2 and the grid is
    // 10 by 3.
    int32_t per = std::clamp(static_cast<int32_t>(std::sqrt(static_cast<double>(n))), 1, 512);
    cell = std::max(xhi - xlo, yhi - ylo) / per;
    x0 = xlo;
    y0 = ylo;
    nx = std::max(1, static_cast<int32_t>(std::ceil((xhi - xlo) / cell)));
    ny = std::max(1, static_cast<int32_t>(std::ceil((yhi - ylo) / cell)));
    features_fill_buckets(first, items, nx * ny, [&](auto put) {
      for (int32_t j = 1; j <= n; ++j) put(bucket(d, j), j);
    });
  }
  ~joint_buckets() {
    vectorl_free(first);
    vectorl_free(items);
  }
  joint_buckets(const joint_buckets&) = delete;
  joint_buckets& operator=(const joint_buckets&) = delete;

  int32_t bucket(const domain& d, int32_t j) const {
    return row(d.joints(j).y) * nx + col(d.joints(j).x);
  }
  // Calls visit(joint) for every joint in the buckets that meet box widened by r.
  template <class F>
  void visit(const rect3d& box, double r, F f) const {
    for (int32_t y = row(box.ylo - r); y <= row(box.yhi + r); ++y)
      for (int32_t x = col(box.xlo - r); x <= col(box.xhi + r); ++x) {
        int32_t b = y * nx + x;
        // The vectors count from 1 and buckets from 0, hence the shifts. If first(b + 1) is 4 and
        // first(b + 2) is 7, the bucket's joints are items 5, 6 and 7.
        for (int32_t i = first(b + 1) + 1; i <= first(b + 2); ++i) f(items(i));
      }
  }
};

}  // namespace

// Needs the joint spacings already set, since each profile rises from the values at its two ends.
void resolve_features(pde* problem, domain& d, display& pad, int) {
  VEM_TRACE("resolve_features_0");
  features& f = *d.feature;
  joint_buckets near(d, indexed);
  features_make_profiles(f, d.edges.count);
  uint16_t line = display_report_num(pad, 0, "BREAKUP ", 0);
  double theta = angle_radians(f);
  double tol = d.bound.tolerance;
  pointd foot{};
  for (int32_t k = 1; k <= d.edges.count; ++k) {
    display_update_num(pad, line, k);
    features_profile& pr = f.profiles[k - 1];
    pr.edge = static_cast<uint16_t>(k);
    const edge& e = d.edges(k);
    double cap = f.largest;
    if (theta > 0 && e.shape == edges_arc) cap = std::min(cap, theta * std::fabs(e.arc.a));
    double len = e.length;
    // External edges carry no profile; an edge of no length has nothing to sample.
    if (e.external != 0 || !(len > 0) || e.from == 0 || e.to == 0) continue;
    double sa = f.joints(e.from), sb = f.joints(e.to);
    // With no nearer joint this gives about 30 intervals, because samples are half a gap apart. A
    // joint 0.1 away from an edge of length 3 gives about 60.
    double g = len / 15;
    auto gap_to = [&](int32_t j) {
      if (j == e.from || j == e.to) return;
      g = std::min(
          g, edges_edge_distance(e, d.joints, joint_point(d, static_cast<uint16_t>(j)), foot, tol));
    };
    // A joint farther than the first gap from the edge's box cannot lower it; the margin
    // covers rounding in the box.
    if (near.nx > 0)
      near.visit(e.box, 1.5 * g + tol, gap_to);
    else
      for (int32_t j = 1; j <= d.joints.count; ++j) gap_to(j);
    g = std::max(g, tol);
    double kreal = std::floor(len / (g / 2));
    // The clamp is done in floating point, before the conversion, so a huge quotient cannot
    // overflow the integer.
    auto ks = static_cast<int32_t>(std::clamp(kreal, 1.0, double(dominpde_max_samples - 1)));
    int32_t n = ks + 1;
    pointd_resize(pr.points, n, n);
    vectord_resize(pr.spacings, n, n);
    vectord_resize(pr.positions, n, n);
    for (int32_t i = 1; i <= n; ++i) {
      // The last position is len itself, so rounding in the division cannot leave the final sample
      // short of the end joint.
      double x = i == n ? len : (i - 1) * len / ks;
      pointd p{};
      edges_move_dist(e, d.joints, x, p);
      double s = std::min({sa + dfeature_grading * x, sb + dfeature_grading * (len - x), cap});
      // Unlike the cap of a plain arc, which is fixed before the loop, this one follows the radius
      // at the sample.
      if (theta > 0 && e.shape == edges_erc) s = std::min(s, theta * edges_erc_rad(e, p));
      s = std::min(s, dominpde_threed_feature(problem, d, p));
      limit_by_regions(problem, e, static_cast<uint16_t>(k), p, s);
      pr.points(i) = p;
      pr.positions(i) = x;
      pr.spacings(i) = s;
    }
  }
  display_unreport(pad, line);
}

// One pass of the boundary limits over every sample; whether any spacing fell.
static bool boundary_pass(domain& d) {
  features& f = *d.feature;
  bool changed = false;
  for (int32_t k = 1; k <= f.nprofiles; ++k) {
    features_profile& pr = f.profiles[k - 1];
    for (int32_t i = 1; i <= pr.spacings.length; ++i) {
      double t = dfeature_bdry_feature(d, pr.points(i), static_cast<uint16_t>(k), pr.spacings(i));
      if (t < pr.spacings(i)) {
        pr.spacings(i) = t;
        changed = true;
      }
    }
  }
  return changed;
}

void dominpde_build_features(pde* problem, domain& d, int32_t grid_count, display& pad) {
  VEM_TRACE("dominpde_build_features_0");
  features_free(d.feature);
  vectorn_free(warned);
  d.feature = features_new();
  features& f = *d.feature;
  f.nedges = d.edges.count;
  f.njoints = d.joints.count;
  f.angle = problem->decl.curveangle;
  f.gap = problem->decl.gapfactor;
  // Starts high so that the minimums taken in joint_spacings can lower it; a nonzero spare2 is the
  // starting value instead.
  f.smallest = d.bound.spare2 != 0 ? d.bound.spare2 : 1e300;
  // A size of 10 with a grid_count of 20 gives 0.5. The test below replaces a zero or NaN result,
  // which would otherwise spoil every later minimum.
  f.largest = grid_count > 0 ? d.bound.size / grid_count : d.bound.size;
  if (!(f.largest > 0)) f.largest = 1e300;
  vectord_resize(f.joints, d.joints.count, d.joints.count);
  // The grid and bands depend on the edges and joints only; without them every edge is scanned.
  if (indexed) {
    dfeature_build_grid(d);
    domain_build_bands(d, f.bands);
  }
  joint_spacings(problem, d);
  if (FILE* out = debug_stream()) {
    std::fprintf(out, "JOINT FEATURES:\n");
    for (int32_t j = 1; j <= d.joints.count; ++j) std::fprintf(out, "%6d %g\n", j, f.joints(j));
  }
  resolve_features(problem, d, pad, 1);
  dfeature_mix_periodics(d);
  uint16_t line = display_report_num(pad, 0, "SEGMENT ", 0);
  bool changed = boundary_pass(d);
  dfeature_mix_periodics(d);
  // A second pass is made only when the first lowered something, and the key is checked only then.
  if (changed && !display_checkkey(pad)) {
    boundary_pass(d);
    dfeature_mix_periodics(d);
  }
  display_unreport(pad, line);
  dfeature_shrink_features(d);
  // A build without the index still leaves a grid in the block, made here after thinning.
  if (!indexed) dfeature_build_grid(d);
}
