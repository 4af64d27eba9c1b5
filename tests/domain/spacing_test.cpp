// The mesh spacing: queries over hand-filled feature blocks against closed forms, the
// spacing the script asks for, the features built from a domain (sample counts, grading,
// periodic mixing, thinning, the halt between boundary passes) and the bucket grid and region
// bands agreeing with a scan of every edge and joint.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "domain/dfeature.h"
#include "domain/dominpde.h"
#include "problem_domain.h"
#include "raise_capture.h"
#include "test_support.h"

namespace {

using namespace dfix;

class Spacing : public ProblemDomain {
 protected:
  // A block of the given largest spacing with one profile per edge.
  features& block(double largest) {
    features_free(d->feature);
    d->feature = features_new();
    d->feature->largest = largest;
    vectord_resize(d->feature->joints, d->joints.count, d->joints.count);
    features_make_profiles(*d->feature, d->edges.count);
    return *d->feature;
  }
  void profile(uint16_t e, std::vector<double> pos, std::vector<double> sp) {
    features_profile& pr = features_profile_of(*d->feature, e);
    for (size_t i = 0; i < pos.size(); ++i) {
      pointd q{};
      edges_move_dist(d->edges(e), d->joints, pos[i], q);
      pointd_one_more(pr.points, q);
      vectord_one_more(pr.positions, pos[i]);
      vectord_one_more(pr.spacings, sp[i]);
    }
  }
  uint16_t spacing_expr(trees* t) {
    return static_cast<uint16_t>(trees_one_more(p->sym->defs->spacings, t));
  }
  display pad{};
};

TEST_F(Spacing, QueriesAgainstClosedForms) {
  line(0, 0, 10, 0);
  uint16_t j = at(5, 5);
  features& f = block(2.0);
  // No qualifying edge (external) and no listed joint: the largest spacing everywhere.
  d->edges(1).external = 1;
  profile(1, {0, 10}, {0.1, 0.1});
  EXPECT_DOUBLE_EQ(dfeature_space_feature(*d, pointd{3, 1}), 2.0);
  // A listed joint of spacing 0.1: at distance 1, 0.1 + 0.35.
  vectorl_one_more(d->longs, j);
  f.joints(j) = 0.1;
  EXPECT_DOUBLE_EQ(dfeature_space_feature(*d, pointd{5, 6}), 0.45);
  EXPECT_DOUBLE_EQ(dfeature_space_feature(*d, pointd{5, 5 + 100}), 2.0);
  // The edge counts once not external, with spacing 0.1 + 0.2 x / 10 along it: at height y
  // above x, the profile at x plus 0.35 y; an edge made from a base edge does not count.
  d->edges(1).external = 0;
  features_profile& pr = features_profile_of(f, 1);
  pr.spacings(2) = 0.3;
  for (double x : {0.0, 2.5, 7.0, 10.0})
    for (double y : {0.0, 0.5, 1.5})
      EXPECT_NEAR(dfeature_space_feature(*d, pointd{x, y}),
                  std::min({2.0, 0.1 + 0.02 * x + 0.35 * y, 0.1 + 0.35 * std::hypot(x - 5, y - 5)}),
                  1e-12);
  d->edges(1).base = 1;
  EXPECT_DOUBLE_EQ(dfeature_space_feature(*d, pointd{2, 0}), 2.0);
}

TEST_F(Spacing, ProfileInterpolationEndsAndDegenerateProfiles) {
  line(0, 0, 4, 0);
  line(0, 1, 4, 1);
  block(9.0);
  profile(1, {0, 1, 3}, {0.2, 0.4, 1.0});
  struct row {
    double x, want;
  };
  for (row r : std::vector<row>{{0, 0.2}, {1, 0.4}, {3, 1.0}, {0.5, 0.3}, {2, 0.7}, {3.5, 1.0}})
    EXPECT_NEAR(dfeature_interp_feature(*d, 1, pointd{r.x, 0}), r.want, 1e-12) << r.x;
  // No samples: the largest spacing; two samples at one position: no division by zero.
  EXPECT_DOUBLE_EQ(dfeature_interp_feature(*d, 2, pointd{1, 1}), 9.0);
  profile(2, {2, 2}, {0.5, 0.7});
  EXPECT_DOUBLE_EQ(dfeature_interp_feature(*d, 2, pointd{2, 1}), 0.5);
  EXPECT_DOUBLE_EQ(dfeature_interp_feature(*d, 2, pointd{3, 1}), 0.7);
}

TEST_F(Spacing, UserSpacingDensityAndNonPositiveValues) {
  line(0, 0, 1, 0);
  uint16_t r = regions_new_region(d->regions, regions_include, 0, 0);
  uint16_t s_edge = spacing_expr(add(X(), num(0.5)));  // x + 0.5
  uint16_t dens = spacing_expr(sub(num(4), X()));      // 4 - x, a density
  trees* bad = sub(X(), num(1));                       // x - 1, not positive for x <= 1
  bad->loc = textloc{1, 4, 33};
  uint16_t neg = spacing_expr(bad);
  EXPECT_DOUBLE_EQ(dominpde_user_feature(p, pointd{0.2, 0}, r, 1), 1e300);
  d->edges(1).spacing = static_cast<int16_t>(s_edge);
  EXPECT_DOUBLE_EQ(dominpde_user_feature(p, pointd{0.2, 0}, r, 1), 0.7);
  EXPECT_DOUBLE_EQ(dominpde_user_feature(p, pointd{0.2, 0}, r, 0), 1e300);
  d->regions(r).spacing = static_cast<int16_t>(-dens);
  EXPECT_DOUBLE_EQ(dominpde_user_feature(p, pointd{2, 0}, r, 0), 0.5);
  EXPECT_DOUBLE_EQ(dominpde_user_feature(p, pointd{5, 0}, r, 0), 1e300);  // density -1
  EXPECT_DOUBLE_EQ(dominpde_user_feature(p, pointd{4, 0}, r, 0), 1e300);  // density 0
  // The domain's own definition stands in for a region without one.
  d->regions(r).spacing = 0;
  d->field7 = neg;
  EXPECT_FALSE(dominpde_spacing_warned(neg));
  EXPECT_DOUBLE_EQ(dominpde_user_feature(p, pointd{0.5, 0}, r, 0), 1e300);
  EXPECT_TRUE(dominpde_spacing_warned(neg));
  EXPECT_DOUBLE_EQ(dominpde_user_feature(p, pointd{3, 0}, r, 0), 2.0);
}

TEST_F(Spacing, ThinningKeepsSamplesThatCarryInformation) {
  line(0, 0, 1, 0);
  line(0, 1, 1, 1);
  line(0, 2, 1, 2);
  block(5.0);
  profile(1, {0, 0.2, 0.4}, {1, 1, 1});
  profile(2, {0, 0.5, 1}, {1, 1, 1});
  profile(3, {0, 0.1, 0.2}, {1, 0.5, 1});  // a dip is kept
  dfeature_shrink_features(*d);
  EXPECT_EQ(features_profile_of(*d->feature, 1).spacings.length, 2);
  EXPECT_DOUBLE_EQ(features_profile_of(*d->feature, 1).positions(2), 0.4);
  EXPECT_EQ(features_profile_of(*d->feature, 2).spacings.length, 3);
  EXPECT_EQ(features_profile_of(*d->feature, 3).spacings.length, 3);
}

TEST_F(Spacing, UnitEdgeSampledAtThirtyIntervalsAndGradedFromItsEnds) {
  uint16_t l = polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  region({l});
  ready();
  features_free(d->feature);
  d->feature = features_new();
  d->feature->largest = 1e300;
  vectord_resize(d->feature->joints, 4, 4);
  for (int j = 1; j <= 4; ++j) d->feature->joints(j) = 0.1;
  resolve_features(p, *d, pad, 1);
  const features_profile& pr = features_profile_of(*d->feature, 1);
  ASSERT_TRUE(pr.spacings.length == 31 || pr.spacings.length == 30) << pr.spacings.length;
  int32_t n = pr.spacings.length;
  EXPECT_DOUBLE_EQ(pr.positions(1), 0);
  EXPECT_DOUBLE_EQ(pr.positions(n), 1);
  for (int32_t i = 1; i <= n; ++i) {
    double x = pr.positions(i);
    EXPECT_NEAR(pr.spacings(i), 0.1 + 0.35 * std::min(x, 1 - x), 1e-12);
    EXPECT_NEAR(pr.points(i).x, x, 1e-12);
  }
  EXPECT_LE(pr.spacings((n + 1) / 2), 0.1 + 0.35 * 0.5);
  // A joint near the edge, or on it, shortens the sampling but never below the tolerance.
  joints_new_joint(d->joints, 0.5, 1e-12);
  vectord_resize(d->feature->joints, 5, 5);
  resolve_features(p, *d, pad, 1);
  EXPECT_EQ(features_profile_of(*d->feature, 1).spacings.length, dominpde_max_samples);
}

TEST_F(Spacing, BuiltFeaturesAreGradedAndMatchTheirClosedForms) {
  // A 4 x 1 rectangle: across it the gap is 1, along it 4.
  uint16_t l = polygon({{0, 0}, {4, 0}, {4, 1}, {0, 1}});
  region({l});
  ready();
  d->bound.size = 4;
  dominpde_build_features(p, *d, 2, pad);
  const features& f = *d->feature;
  EXPECT_DOUBLE_EQ(f.largest, 2.0);
  for (int j = 1; j <= 4; ++j) EXPECT_DOUBLE_EQ(f.joints(j), 1.0) << j;  // the far side
  // The Lipschitz property of the spacing over random pairs of points.
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> ux(0, 4), uy(0, 1);
  for (int i = 1; i <= 4; ++i) vectorl_one_more(d->longs, i);
  for (int t = 0; t < 500; ++t) {
    pointd a{ux(rng), uy(rng)}, b{ux(rng), uy(rng)};
    double ha = dfeature_space_feature(*d, a), hb = dfeature_space_feature(*d, b);
    EXPECT_LE(std::fabs(ha - hb), 0.35 * pointd_distance(a, b) + 1e-12);
    EXPECT_LE(ha, 2.0);
  }
}

TEST_F(Spacing, GapLimitAndTheOutsideOfTheDomain) {
  // Two unit squares side by side but apart by 0.2: the gap between them is outside.
  uint16_t l1 = polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  uint16_t l2 = polygon({{1.2, 0}, {2.2, 0}, {2.2, 1}, {1.2, 1}});
  region({l1});
  region({l2});
  ready();
  block(10.0);
  for (uint16_t e = 1; e <= 8; ++e) profile(e, {0, 1}, {0.5, 0.5});
  // From the middle of square 1's right side, the nearest other edge is square 2's left side
  // at 0.2, reached only through the outside: it would give 0.5 + 0.07. The limit is the far
  // side of square 1, 1 away.
  EXPECT_NEAR(dfeature_bdry_feature(*d, pointd{1, 0.5}, 2, 3.0), 0.5 + 0.35, 1e-12);
  // A point whose only near edge is its own keeps its spacing.
  EXPECT_DOUBLE_EQ(dfeature_bdry_feature(*d, pointd{1, 0.5}, 2, 0.3), 0.3);
  // From the middle of the left side, the bottom and top (adjacent) are 0.5 away inside.
  EXPECT_NEAR(dfeature_bdry_feature(*d, pointd{0, 0.5}, 4, 3.0), 0.5 + 0.35 * 0.5, 1e-12);
  // The gap factor limits by the non-adjacent right side only: 0.5 * 1.
  d->feature->gap = 0.5;
  EXPECT_NEAR(dfeature_bdry_feature(*d, pointd{0, 0.5}, 4, 3.0), 0.5, 1e-12);
}

TEST_F(Spacing, PeriodicSamplesAgreeAfterMixing) {
  uint16_t l = polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  region({l});
  ready();
  uint16_t rec = periodic_one_more(d->periodics);
  d->periodics(rec).mapping = vec(add(X(), num(1)), Y());
  vectorn_one_more(d->periodics(rec).edges, 4);  // left side (0,1)->(0,0) onto the right
  dominpde_get_transforms(p, 2);
  dominpde_periodic_edges(p, *d);
  ASSERT_EQ(d->periodics(rec).images(1), 2);
  block(10.0);
  profile(4, {0, 0.25, 0.5, 0.75, 1}, {0.5, 0.1, 0.5, 0.5, 0.5});  // from y = 1 down
  profile(2, {0, 0.25, 0.5, 0.75, 1}, {0.3, 0.3, 0.3, 0.3, 0.9});  // from y = 0 up
  dfeature_mix_periodics(*d);
  const features_profile& a = features_profile_of(*d->feature, 4);
  const features_profile& b = features_profile_of(*d->feature, 2);
  for (int32_t i = 1; i <= 5; ++i) {
    int32_t k = 6 - i;  // the same height on the other side
    EXPECT_NEAR(a.spacings(i), b.spacings(k), 1e-12) << i;
  }
  EXPECT_NEAR(a.spacings(2), 0.1, 1e-12);
  EXPECT_NEAR(a.spacings(1), 0.5, 1e-12);  // min(0.5, 0.9)
  EXPECT_NEAR(a.spacings(3), 0.3, 1e-12);
}

TEST_F(Spacing, AHaltDuringTheFirstBoundaryPassSkipsTheSecond) {
  // A thin strip, so the first pass lowers samples and would ask for a second.
  uint16_t l = polygon({{0, 0}, {6, 0}, {6, 0.3}, {3, 0.3}, {3, 2}, {0, 2}});
  region({l});
  ready();
  d->bound.size = 6;
  p->decl.gapfactor = 0.5;
  uint8_t halt = 1;
  pad.halt = &halt;
  int64_t before = dfeature_queries();
  (void)before;
  dominpde_build_features(p, *d, 1, pad);
  // Count the boundary limits left undone: a halted build keeps samples that a second pass
  // would still lower, a build without a halt keeps none.
  auto undone = [&] {
    int n = 0;
    const features& f = *d->feature;
    for (int32_t k = 1; k <= f.nprofiles; ++k) {
      const features_profile& pr = f.profiles[k - 1];
      for (int32_t i = 1; i <= pr.spacings.length; ++i)
        n += dfeature_bdry_feature(*d, pr.points(i), static_cast<uint16_t>(k), pr.spacings(i)) <
             pr.spacings(i) - 1e-12;
    }
    return n;
  };
  int halted = undone();
  halt = 0;
  dominpde_build_features(p, *d, 1, pad);
  int full = undone();
  EXPECT_LT(full, halted);
}

TEST_F(Spacing, BucketGridGivesTheScanResult) {
  // A polygon with many edges and a hole, queried with and without the grid.
  std::vector<pointd> outer, inner;
  for (int i = 0; i < 120; ++i) {
    double t = 2 * std::acos(-1.0) * i / 120;
    outer.push_back({10 * std::cos(t) * (1 + 0.1 * std::sin(5 * t)), 10 * std::sin(t)});
    inner.push_back({3 + 2 * std::cos(-t), 2 * std::sin(-t)});
  }
  uint16_t l1 = polygon(outer), l2 = polygon(inner);
  region({l1, l2});
  ready();
  d->bound.size = 20;
  for (int32_t j = 1; j <= d->joints.count; j += 7) vectorl_one_more(d->longs, j);
  p->decl.gapfactor = 0.5;
  dominpde_build_features(p, *d, 4, pad);
  ASSERT_GT(d->feature->grid.nx, 0);
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-12, 12);
  std::vector<pointd> pts;
  std::vector<double> with_grid, with_bdry;
  for (int t = 0; t < 400; ++t) pts.push_back({u(rng), u(rng)});
  for (const pointd& q : pts) {
    with_grid.push_back(dfeature_space_feature(*d, q));
    with_bdry.push_back(dfeature_bdry_feature(*d, q, 0, 5.0));
  }
  d->feature->grid.nx = 0;  // the scan
  for (size_t i = 0; i < pts.size(); ++i) {
    EXPECT_EQ(with_grid[i], dfeature_space_feature(*d, pts[i])) << i;
    EXPECT_EQ(with_bdry[i], dfeature_bdry_feature(*d, pts[i], 0, 5.0)) << i;
  }
}

TEST_F(Spacing, SkippingByFootBoxesLeavesEverySpacingUnchanged) {
  // Lines, circular arcs (a wide one bulging past its joints) and a quarter ellipse, with a
  // hole of n arcs: 4 are scanned, 96 go into the bucket grid. The spacings are graded from
  // the arcs' turning limits, so that near the edges their candidates do lower the spacing.
  auto arc = [&](double x1, double y1, double x2, double y2, double cx, double cy) {
    return edges_make_arc_edge(d->edges, d->joints, at(x1, y1), at(x2, y2), 0, edges_arc_about, cx,
                               cy, 0, 0, d->bound);
  };
  for (int n : {4, 96}) {
    domain_clear(d);
    const uint16_t outer = edges_new_loop(d->loops);
    for (int16_t e : {line(-3, -2, 3, -2), arc(3, -2, 3, 2, 2.5, 0), line(3, 2, -3, 2),
                      arc(-3, 2, -4, 0, -3, 0), line(-4, 0, -3, -2)})
      edges_add_to_loop(d->loops, outer, e);
    ASSERT_EQ(d->edges(4).shape, edges_erc);
    const uint16_t hole = edges_new_loop(d->loops);
    const double two_pi = 2 * std::acos(-1.0);
    for (int i = 0; i < n; ++i) {
      const double t0 = two_pi * i / n, t1 = two_pi * (i + 1) / n;
      edges_add_to_loop(d->loops, hole,
                        arc(0.7 * std::cos(t0), 0.7 * std::sin(t0), 0.7 * std::cos(t1),
                            0.7 * std::sin(t1), 0, 0));
    }
    region({outer, hole});
    joints_quantize(d->joints, d->bound);
    for (int32_t e = 1; e <= d->edges.count; ++e)
      if (d->edges(e).shape == edges_line) edges_make_line_params(d->edges(e), d->joints);
    ready();
    d->bound.size = 9;
    for (int32_t j = 1; j <= d->joints.count; j += 2) vectorl_one_more(d->longs, j);
    p->decl.curveangle = 5;
    dominpde_build_features(p, *d, 40, pad);
    const features& f = *d->feature;
    ASSERT_EQ(f.grid.feet.length, 4 * d->edges.count);
    EXPECT_EQ(f.grid.nx > 0, n > 4);
    int32_t far = 0;
    for (int32_t i = 1; i <= f.grid.far.length; ++i) far += f.grid.far(i);
    EXPECT_GT(far, 10) << n;
    // Points all over, and about every sample point, joint and arc centre from on the curve
    // to a few spacings off it.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<pointd> pts, near;
    for (int t = 0; t < 3000; ++t) pts.push_back({-5 + 11 * u(rng), -3 + 6 * u(rng)});
    for (int32_t k = 0; k < f.nprofiles; ++k)
      for (int32_t i = 1; i <= f.profiles[k].points.count; ++i)
        near.push_back(f.profiles[k].points(i));
    for (int32_t j = 1; j <= d->joints.count; ++j) near.push_back({d->joints(j).x, d->joints(j).y});
    near.push_back({0, 0});
    near.push_back({2.5, 0});
    near.push_back({-3, 0});
    for (const pointd& q : near)
      for (double r : {0.0, 1e-12, 1e-4, 0.02, 0.1, 0.4, 1.0}) {
        const double phi = two_pi * u(rng);
        pts.push_back({q.x + r * std::cos(phi), q.y + r * std::sin(phi)});
      }
    std::vector<double> skipping, plain;
    int32_t lowered = 0;
    for (const pointd& q : pts) {
      skipping.push_back(dfeature_space_feature(*d, q));
      lowered += skipping.back() < f.largest;
    }
    const bool was = dfeature_plain_queries(true);
    for (const pointd& q : pts) plain.push_back(dfeature_space_feature(*d, q));
    dfeature_plain_queries(was);
    EXPECT_GT(lowered, static_cast<int32_t>(pts.size() / 5)) << n;
    for (size_t i = 0; i < pts.size(); ++i)
      ASSERT_EQ(std::bit_cast<uint64_t>(skipping[i]), std::bit_cast<uint64_t>(plain[i]))
          << n << " at (" << pts[i].x << ", " << pts[i].y << ")";
  }
}

// A random star-shaped polygon with holes, some of them close to its boundary, a second region
// inside one hole and an excluded patch, built with the grid and bands and again with every
// edge scanned.
class IndexedBuild : public Spacing, public ::testing::WithParamInterface<int> {
 protected:
  // Every number the block holds, as bits, in a fixed order.
  std::vector<uint64_t> block_bits() const {
    const features& f = *d->feature;
    std::vector<uint64_t> bits{std::bit_cast<uint64_t>(f.smallest)};
    for (int32_t j = 1; j <= f.joints.length; ++j)
      bits.push_back(std::bit_cast<uint64_t>(f.joints(j)));
    for (int32_t k = 0; k < f.nprofiles; ++k) {
      const features_profile& pr = f.profiles[k];
      bits.push_back(static_cast<uint64_t>(pr.spacings.length));
      for (int32_t i = 1; i <= pr.spacings.length; ++i)
        for (double v : {pr.points(i).x, pr.points(i).y, pr.positions(i), pr.spacings(i)})
          bits.push_back(std::bit_cast<uint64_t>(v));
    }
    return bits;
  }
};

TEST_P(IndexedBuild, BlockIsBitIdenticalToTheFullScan) {
  std::mt19937 rng(static_cast<uint32_t>(GetParam()));
  std::uniform_real_distribution<double> u(0, 1);
  const double two_pi = 2 * std::acos(-1.0);
  std::vector<pointd> pts;
  auto ring = [&](double cx, double cy, double r, int n, double jitter, bool clockwise) {
    pts.clear();
    for (int i = 0; i < n; ++i) {
      double t = (clockwise ? -1 : 1) * two_pi * (i + 0.3 * u(rng)) / n;
      double rr = r * (1 + jitter * (u(rng) - 0.5));
      pts.push_back({cx + rr * std::cos(t), cy + rr * std::sin(t)});
    }
    return polygon(pts);
  };
  std::vector<uint16_t> loops{ring(0, 0, 10, 140, 0.3, false)};
  // Small triangular holes with a corner just off the middle of an outer edge, so that
  // joints outside an edge's box still set its sampling.
  std::vector<pointd> outer = pts;
  for (size_t i : {10u, 60u, 110u}) {
    pointd a = outer[i], b = outer[i + 1];
    double len = pointd_distance(a, b);
    pointd t{(b.x - a.x) / len, (b.y - a.y) / len}, n{-t.y, t.x};
    pointd m{(a.x + b.x) / 2, (a.y + b.y) / 2};
    auto at = [&](double in, double along) {
      return pointd{m.x + in * n.x + along * t.x, m.y + in * n.y + along * t.y};
    };
    loops.push_back(polygon({at(0.004, 0), at(0.05, 0.02), at(0.05, -0.02)}));
  }
  for (int h = 0; h < 3; ++h) {
    double t = two_pi * (h + u(rng) * 0.2) / 3;
    loops.push_back(ring(4.5 * std::cos(t), 4.5 * std::sin(t), 1.2, 24, 0.2, true));
  }
  region(loops);
  region({ring(4.5, 0, 0.6, 12, 0.1, false)});  // inside the first hole
  region({ring(-1, -1, 0.8, 10, 0.1, false)}, regions_exclude);
  ready();
  d->bound.size = 20;
  for (int32_t j = 1; j <= d->joints.count; j += 3) vectorl_one_more(d->longs, j);
  p->decl.gapfactor = GetParam() % 2 == 0 ? 0.5 : 0.0;
  p->decl.curveangle = 15;
  dominpde_build_features(p, *d, 5, pad);
  ASSERT_GT(d->feature->grid.nx, 0);
  ASSERT_GT(d->feature->bands.nb, 0);
  std::vector<uint64_t> indexed = block_bits();
  bool was = dominpde_index_features(false);
  dominpde_build_features(p, *d, 5, pad);
  EXPECT_EQ(d->feature->bands.nb, 0);
  std::vector<uint64_t> scanned = block_bits();
  dominpde_index_features(was);
  ASSERT_EQ(indexed.size(), scanned.size());
  for (size_t i = 0; i < indexed.size(); ++i) ASSERT_EQ(indexed[i], scanned[i]) << "entry " << i;
}

INSTANTIATE_TEST_SUITE_P(RandomDomains, IndexedBuild, ::testing::Values(3, 8, 21, 42));

}  // namespace
