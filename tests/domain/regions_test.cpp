// Point location against closed forms and an independent winding number, region bounds,
// the regions beside each edge, the clip of a segment by a region, and the merging of
// boundary conditions at joints.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "domain/dominpde.h"
#include "domain_fixture.h"
#include "problem/problem_fixture.h"
#include "raise_capture.h"
#include "symbolic/symdat.h"
#include "test_support.h"

namespace {

using dfix::DomainTest;
const double pi = std::acos(-1.0);

class Regions : public DomainTest {
 public:
  void TearDown() override {
    edges_free_crossings();
    DomainTest::TearDown();
  }
  uint16_t at(double x, double y) { return joints_make_joint(d->joints, x, y, d->bound); }
  domain& dom() { return *d; }
  // A closed loop of straight edges through the points, in order.
  uint16_t polygon(const std::vector<pointd>& p) {
    uint16_t l = edges_new_loop(d->loops);
    for (size_t i = 0; i < p.size(); ++i) {
      const pointd& a = p[i];
      const pointd& b = p[(i + 1) % p.size()];
      int16_t e = edges_make_line_edge(d->edges, d->joints, at(a.x, a.y), at(b.x, b.y), d->bound);
      edges_add_to_loop(d->loops, l, e);
    }
    return l;
  }
  uint16_t region(uint8_t type, std::vector<uint16_t> loops) {
    uint16_t r = regions_new_region(d->regions, type, 0, 0);
    for (uint16_t l : loops) vectorn_one_more(d->regions(r).loops, l);
    if (type == regions_exclude) vectorn_one_more(d->excludes, r);
    return r;
  }
  void ready() {
    joints_quantize(d->joints, d->bound);
    domain_bound_regions(*d);
  }
  pointd off(pointd p) {
    bounding_off_grid(d->bound, p);
    return p;
  }
};

TEST_F(Regions, SquareBoxAndStrictBoxTest) {
  uint16_t r = region(regions_include, {polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}})});
  ready();
  const rect3d& box = d->regions(r).box;
  EXPECT_DOUBLE_EQ(box.xlo, -0.001);
  EXPECT_DOUBLE_EQ(box.xhi, 1.001);
  EXPECT_DOUBLE_EQ(box.ylo, -0.001);
  EXPECT_DOUBLE_EQ(box.yhi, 1.001);
  EXPECT_TRUE(test_region(*d, pointd{0.5, 0.5}, r));
  EXPECT_FALSE(test_region(*d, pointd{1.001, 0.5}, r));  // on the box: outside at once
  EXPECT_FALSE(test_region(*d, pointd{0.5, -0.001}, r));
  EXPECT_EQ(find_region(*d, 0.5, 0.5), r);
  EXPECT_EQ(find_region(*d, 1.5, 0.5), 0);
  // A region with no edges keeps the empty box and holds nothing.
  uint16_t empty = region(regions_include, {});
  domain_bound_regions(*d);
  EXPECT_EQ(d->regions(empty).box.xlo, 1e300);
  EXPECT_FALSE(test_region(*d, pointd{0.5, 0.5}, empty));
}

// Membership by closed form, at random points away from the boundary.
TEST_F(Regions, ShapesAgainstTheirClosedForms) {
  struct shape {
    const char* what;
    void (*build)(Regions&);
    uint16_t (*expect)(double, double);  // region number by closed form (-1: too near)
  } shapes[] = {
      {"L shape",
       [](Regions& t) {
         t.region(regions_include, {t.polygon({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}})});
       },
       [](double x, double y) -> uint16_t {
         return (x > 0 && x < 2 && y > 0 && y < 1) || (x > 0 && x < 1 && y > 0 && y < 2) ? 1 : 0;
       }},
      {"square with an exclude hole",
       [](Regions& t) {
         t.region(regions_include, {t.polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}})});
         t.region(regions_exclude, {t.polygon({{1, 1}, {2, 1}, {2, 2}, {1, 2}})});
       },
       [](double x, double y) -> uint16_t {
         bool outer = x > 0 && x < 4 && y > 0 && y<4, hole = x> 1 && x < 2 && y > 1 && y < 2;
         return outer && !hole ? 1 : 0;
       }},
      {"overlapping includes: the later wins, a feature region holds nothing",
       [](Regions& t) {
         t.region(regions_include, {t.polygon({{0, 0}, {3, 0}, {3, 3}, {0, 3}})});
         t.region(regions_include, {t.polygon({{1, 1}, {4, 1}, {4, 4}, {1, 4}})});
         t.region(regions_feature, {t.polygon({{-2, -2}, {-1, -2}, {-1, -1}, {-2, -1}})});
       },
       [](double x, double y) -> uint16_t {
         if (x > 1 && x < 4 && y > 1 && y < 4) return 2;
         return x > 0 && x < 3 && y > 0 && y < 3 ? 1 : 0;
       }},
      {"three quarters of a disc bounded by a 3 pi / 2 arc",
       [](Regions& t) {
         domain& m = t.dom();
         uint16_t l = edges_new_loop(m.loops);
         uint16_t a = t.at(1, 0), b = t.at(0, -1), o = t.at(0, 0);
         // Three quarters counter-clockwise about the origin, to (0, -1).
         edges_add_to_loop(m.loops, l,
                           edges_make_arc_edge(m.edges, m.joints, a, 0, 0, edges_arc_turned, 0, 0,
                                               0, 1.5 * pi, m.bound));
         edges_add_to_loop(m.loops, l, edges_make_line_edge(m.edges, m.joints, b, o, m.bound));
         edges_add_to_loop(m.loops, l, edges_make_line_edge(m.edges, m.joints, o, a, m.bound));
         t.region(regions_include, {l});
       },
       [](double x, double y) -> uint16_t {
         return x * x + y * y < 1 && !(x > 0 && y < 0) ? 1 : 0;
       }},
  };
  std::mt19937 rng(104);
  std::uniform_real_distribution<double> u(-2.5, 4.5);
  for (const shape& s : shapes) {
    SCOPED_TRACE(s.what);
    domain_clear(d);
    s.build(*this);
    ready();
    int inside = 0;
    for (int i = 0; i < 4000; ++i) {
      pointd p{u(rng), u(rng)};
      // Away from the boundary by more than the move off the grid.
      bool near = false;
      for (double dx : {-1e-3, 0.0, 1e-3})
        for (double dy : {-1e-3, 0.0, 1e-3})
          near = near || s.expect(p.x + dx, p.y + dy) != s.expect(p.x, p.y);
      if (near) continue;
      uint16_t want = s.expect(p.x, p.y);
      ASSERT_EQ(domain_find_region(*d, p), want) << p.x << ", " << p.y;
      // A point of no region belongs to none; one that is found belongs to its region (and
      // perhaps to an overlapped one), never to an exclude or feature region.
      for (uint16_t r = 1; r <= d->regions.count; ++r)
        if (want == 0 || d->regions(r).type != regions_include) {
          EXPECT_FALSE(domain_check_region(*d, r, p)) << r;
        }
      if (want != 0) {
        EXPECT_TRUE(domain_check_region(*d, want, p.x, p.y));
      }
      inside += want != 0;
    }
    EXPECT_GT(inside, 150);
  }
}

// Points on edges and at joints: they are moved off the grid first, and then the ray rules
// decide as for the moved point.
TEST_F(Regions, PointsOnEdgesAndJointsAreLocatedAsTheirOffGridCopies) {
  region(regions_include, {polygon({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}})});
  ready();
  auto inside_l = [](pointd q) {
    return (q.x > 0 && q.x < 2 && q.y > 0 && q.y < 1) || (q.x > 0 && q.x < 1 && q.y > 0 && q.y < 2);
  };
  for (pointd p : std::vector<pointd>{{0, 0.5},
                                      {2, 0.5},
                                      {1, 1},
                                      {1.5, 1},
                                      {1, 1.5},
                                      {0, 0},
                                      {2, 1},
                                      {0.5, 2},
                                      {0.5, 0},
                                      {1, 2}}) {
    pointd q = off(p);
    EXPECT_EQ(domain_find_region(*d, p), inside_l(q) ? 1 : 0) << p.x << ", " << p.y;
  }
}

// The winding number by summed angles; parity must agree with it for any closed polygon.
int winding(const std::vector<pointd>& poly, pointd p) {
  double sum = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    pointd a = poly[i], b = poly[(i + 1) % poly.size()];
    double ax = a.x - p.x, ay = a.y - p.y, bx = b.x - p.x, by = b.y - p.y;
    sum += std::atan2(ax * by - ay * bx, ax * bx + ay * by);
  }
  return static_cast<int>(std::lround(sum / (2 * pi)));
}

TEST_F(Regions, RayParityOverRandomPolygonsAgreesWithTheWindingNumber) {
  std::mt19937 rng(119);
  std::uniform_int_distribution<int> grid(0, 20), sides(3, 12);
  std::uniform_real_distribution<double> u(-1, 21);
  int inside = 0;
  for (int shape = 0; shape < 200; ++shape) {
    domain_clear(d);
    std::vector<pointd> poly;
    int n = sides(rng);
    while (int(poly.size()) < n) {
      pointd q{double(grid(rng)), double(grid(rng))};
      // Neighbours differ (a straight edge needs two points); the polygon may cross itself.
      if (!poly.empty() && pointd_distance2(q, poly.back()) == 0) continue;
      if (int(poly.size()) == n - 1 && pointd_distance2(q, poly.front()) == 0) continue;
      poly.push_back(q);
    }
    region(regions_include, {polygon(poly)});
    ready();
    for (int i = 0; i < 50; ++i) {
      pointd p = off(pointd{u(rng), u(rng)});
      bool odd = (winding(poly, p) & 1) != 0;
      ASSERT_EQ(test_region(*d, p, 1), odd) << "polygon " << shape << " at " << p.x << ", " << p.y;
      inside += odd;
    }
  }
  EXPECT_GT(inside, 500);
}

TEST_F(Regions, RaysThroughJointsMadeOffTheGridStillLocate) {
  // A square quantized; then a joint made at the very height of a probe's off-grid copy.
  uint16_t a = at(0, 0), b = at(4, 0), c = at(4, 4), e = at(0, 4);
  joints_quantize(d->joints, d->bound);
  pointd probe{2, 1.3};
  double level = off(probe).y;
  uint16_t bump = at(-1, level);  // on the left side: the probe's ray meets it exactly
  uint16_t l = edges_new_loop(d->loops);
  uint16_t ring[] = {a, b, c, e, bump};
  for (int i = 0; i < 5; ++i)
    edges_add_to_loop(
        d->loops, l,
        edges_make_line_edge(d->edges, d->joints, ring[i], ring[(i + 1) % 5], d->bound));
  region(regions_include, {l});
  // A spike whose apex lies at that height too: the ray through it touches, never crosses.
  uint16_t apex = at(7, level);
  uint16_t s1 = at(6, -2), s2 = at(8, -2);
  uint16_t l2 = edges_new_loop(d->loops);
  uint16_t spike[] = {s1, s2, apex};
  for (int i = 0; i < 3; ++i)
    edges_add_to_loop(
        d->loops, l2,
        edges_make_line_edge(d->edges, d->joints, spike[i], spike[(i + 1) % 3], d->bound));
  region(regions_include, {l2});
  domain_bound_regions(*d);
  ASSERT_EQ(d->joints(bump).y, level);
  EXPECT_EQ(domain_find_region(*d, probe), 1);
  EXPECT_EQ(domain_find_region(*d, pointd{-0.5, 1.3}), 1);  // in the bump itself
  EXPECT_EQ(domain_find_region(*d, pointd{-2, 1.3}), 0);
  EXPECT_EQ(domain_find_region(*d, pointd{9, 1.3}), 0);  // right of the apex
  EXPECT_EQ(domain_find_region(*d, pointd{7, 0}), 2);
}

TEST_F(Regions, EdgeSidesAreTaggedFromProbesBesideTheirMiddles) {
  // Region 1 the square (0,0)-(2,2) counter-clockwise, region 2 the square (2,0)-(4,2)
  // sharing its left side; a line inside region 1, and one outside both.
  uint16_t l1 = polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  uint16_t l2 = edges_new_loop(d->loops);
  edges_add_to_loop(d->loops, l2,
                    edges_make_line_edge(d->edges, d->joints, at(2, 0), at(4, 0), d->bound));
  edges_add_to_loop(d->loops, l2,
                    edges_make_line_edge(d->edges, d->joints, at(4, 0), at(4, 2), d->bound));
  edges_add_to_loop(d->loops, l2,
                    edges_make_line_edge(d->edges, d->joints, at(4, 2), at(2, 2), d->bound));
  edges_add_to_loop(d->loops, l2,
                    edges_make_line_edge(d->edges, d->joints, at(2, 2), at(2, 0), d->bound));
  region(regions_include, {l1});
  region(regions_include, {l2});
  int16_t inner = edges_make_line_edge(d->edges, d->joints, at(0.5, 0.5), at(1.5, 1.5), d->bound);
  int16_t outer = edges_make_line_edge(d->edges, d->joints, at(5, 0), at(6, 1), d->bound);
  // A narrow gap: an edge 0.01 above the bottom, inside region 1.
  int16_t close = edges_make_line_edge(d->edges, d->joints, at(0.5, 0.01), at(1.5, 0.01), d->bound);
  ready();
  domain_tag_edges(*d);
  struct tag {
    int16_t edge;
    uint16_t left, right;
    uint8_t feature, external;
  } tags[] = {
      {1, 1, 0, 0, 0},      // bottom of region 1, run counter-clockwise
      {2, 1, 2, 0, 0},      // the shared side, run upward: region 1 on its left
      {3, 1, 0, 0, 0},      // top, run leftward
      {5, 2, 0, 0, 0},      // bottom of region 2
      {inner, 1, 1, 1, 0},  // inside region 1 only
      {outer, 0, 0, 1, 1},  // in no region: both flags
      {close, 1, 1, 1, 0},  // probes closer than the gap below it
  };
  for (const tag& t : tags) {
    const edge& e = E(t.edge);
    EXPECT_EQ(e.left, t.left) << "edge " << t.edge;
    EXPECT_EQ(e.right, t.right) << "edge " << t.edge;
    EXPECT_EQ(e.feature, t.feature) << "edge " << t.edge;
    EXPECT_EQ(e.external, t.external) << "edge " << t.edge;
  }
}

TEST_F(Regions, ClipListsTheCrossingsAndWhichEndsBelong) {
  region(regions_include, {polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}})});
  ready();
  pointd_list out{};
  EXPECT_EQ(domain_domain_clip(out, *d, pointd{-1, 0.3}, pointd{2, 0.6}, 1), 4);
  ASSERT_EQ(out.count, 2);
  EXPECT_NEAR(out(1).x + out(2).x, 1, 1e-12);
  EXPECT_EQ(domain_domain_clip(out, *d, pointd{0.5, 0.5}, pointd{0.5, 2}, 0), 2);
  ASSERT_EQ(out.count, 1);
  EXPECT_NEAR(out(1).y, 1, 1e-12);
  EXPECT_EQ(domain_domain_clip(out, *d, pointd{0.5, 2}, pointd{0.5, 0.5}, 1), 1);
  EXPECT_EQ(domain_domain_clip(out, *d, pointd{0.2, 0.2}, pointd{0.8, 0.5}, 1), 0);
  EXPECT_EQ(out.count, 0);
  pointd_free(out);
}

// ---- Boundary conditions at joints ------------------------------------------------------

class JointConditions : public ProblemTable {
 protected:
  void SetUp() override {
    ProblemTable::SetUp();
    symdat_register();
    domain_register_part();
    p = pdedat_new_pde((dir_ + "/bc.pde").c_str());
    p->sym->defs = formulas_new();
    p->nvars = 2;
  }
  bcs& table() { return p->sym->defs->conditions; }
  int32_t condition(uint8_t kind, uint16_t variable) {
    int32_t n = bcs_new_bc(table());
    bcs_define_bc(table(), n, nullptr, kind, variable);
    return n;
  }
  uint16_t code(std::vector<uint16_t> c) {
    vectorn v{};
    for (uint16_t x : c) vectorn_one_more(v, x);
    uint16_t k = bcs_make_bctag(table(), v);
    vectorn_free(v);
    return k;
  }
  std::vector<uint16_t> combination(uint16_t k) {
    std::vector<uint16_t> r;
    if (k == 0) return r;
    for (int32_t i = 1; i <= table().codes(k).length; ++i) r.push_back(table().codes(k)(i));
    return r;
  }
  pde* p = nullptr;
};

TEST_F(JointConditions, EdgesMeetingAtAJointMergeTheLaterValueWinning) {
  domain& d = *p->dom;
  int32_t v1 = condition(bcs_value, 1), n2 = condition(bcs_natural, 2),
          w1 = condition(bcs_value, 1);
  uint16_t value1 = code({uint16_t(v1), 0}), natural2 = code({0, uint16_t(n2)}),
           other1 = code({uint16_t(w1), 0});
  for (int i = 0; i < 4; ++i) joints_new_joint(d.joints, i, 0);
  uint16_t e1 = edges_new_edge(d.edges, 1, 2), e2 = edges_new_edge(d.edges, 2, 3),
           e3 = edges_new_edge(d.edges, 3, 4);
  d.edges(e1).bc = value1;
  d.edges(e2).bc = natural2;
  d.edges(e3).bc = other1;
  edges_joinings(d.edges, d.joints);
  int32_t codes_before = table().codes.length;
  dominpde_joint_bcs(p);
  EXPECT_EQ(combination(d.joints(1).bc), (std::vector<uint16_t>{uint16_t(v1), 0}));
  // Value on 1 from edge 1, natural on 2 from edge 2.
  EXPECT_EQ(combination(d.joints(2).bc), (std::vector<uint16_t>{uint16_t(v1), uint16_t(n2)}));
  // Two value conditions on variable 1: edge 3 comes later in the list and wins.
  EXPECT_EQ(combination(d.joints(3).bc), (std::vector<uint16_t>{uint16_t(w1), uint16_t(n2)}));
  EXPECT_EQ(table().codes.length, codes_before + 2);
  const formulas& f = *p->sym->defs;
  EXPECT_EQ(dominpde_find_joint_bc(d, 3, 1, f), w1);
  EXPECT_EQ(dominpde_find_joint_bc(d, 3, 2, f), n2);
  EXPECT_EQ(dominpde_find_edge_bc(d, e2, 1, f), 0);
  EXPECT_EQ(dominpde_find_surf_bc(d, e2, 2, f), n2);
  // An extruded domain: faces lend their codes to edges, and surfaces are faces.
  d.dim3 = 1;
  uint16_t face = faces_new_face(d.faces, 0, 0, 0);
  d.faces(face).bc = natural2;
  vectorn_one_more(d.edges(e1).faces, face);
  dominpde_edge_bcs(p);
  EXPECT_EQ(combination(d.edges(e1).bc), (std::vector<uint16_t>{uint16_t(v1), uint16_t(n2)}));
  EXPECT_EQ(dominpde_find_surf_bc(d, face, 2, f), n2);
  EXPECT_EQ(dominpde_find_face_bc(d, face, 1, f), 0);
}

TEST_F(JointConditions, AValueStandsAgainstADerivativeMergedAfterIt) {
  // Edges 1 .. 4 end to end: value, normal, tangential on variable 1; joint 4 between the
  // tangential edge 3 and a natural edge 4 holds a point value of its own. A later normal or
  // tangential edge takes a joint from an earlier value only where no value touches it.
  domain& d = *p->dom;
  int32_t v1 = condition(bcs_value, 1), n1 = condition(bcs_normal, 1),
          t1 = condition(bcs_tangential, 1), a1 = condition(bcs_natural, 1),
          pv = condition(bcs_point_value, 1);
  for (int i = 0; i < 5; ++i) joints_new_joint(d.joints, i, 0);
  const uint16_t kinds[4] = {code({uint16_t(v1), 0}), code({uint16_t(n1), 0}),
                             code({uint16_t(t1), 0}), code({uint16_t(a1), 0})};
  for (uint16_t e = 1; e <= 4; ++e)
    d.edges(edges_new_edge(d.edges, e, uint16_t(e + 1))).bc = kinds[e - 1];
  d.joints(4).bc = code({uint16_t(pv), 0});
  edges_joinings(d.edges, d.joints);
  dominpde_joint_bcs(p);
  const formulas& f = *p->sym->defs;
  EXPECT_EQ(dominpde_find_joint_bc(d, 2, 1, f), v1);  // value, then normal
  EXPECT_EQ(dominpde_find_joint_bc(d, 3, 1, f), t1);  // normal, then tangential: the later
  EXPECT_EQ(dominpde_find_joint_bc(d, 4, 1, f), pv);  // its point value, against tangential
  EXPECT_EQ(dominpde_find_joint_bc(d, 5, 1, f), a1);
  // Extruded: a face with the normal derivative over the valued edge 1 leaves it valued.
  d.dim3 = 1;
  const uint16_t face = faces_new_face(d.faces, 0, 0, 0);
  d.faces(face).bc = kinds[1];
  vectorn_one_more(d.edges(1).faces, face);
  dominpde_edge_bcs(p);
  EXPECT_EQ(dominpde_find_edge_bc(d, 1, 1, f), v1);
}

TEST_F(JointConditions, NoConditionsAnywhereKeepEveryCodeZero) {
  domain& d = *p->dom;
  for (int i = 0; i < 3; ++i) joints_new_joint(d.joints, i, 0);
  edges_new_edge(d.edges, 1, 2);
  edges_new_edge(d.edges, 2, 3);
  edges_joinings(d.edges, d.joints);
  dominpde_joint_bcs(p);
  for (uint16_t j = 1; j <= 3; ++j) {
    EXPECT_EQ(d.joints(j).bc, 0);
    for (uint16_t v = 1; v <= 2; ++v) EXPECT_EQ(dominpde_find_joint_bc(d, j, v, *p->sym->defs), 0);
  }
  EXPECT_EQ(table().codes.length, 0);
}

TEST_F(JointConditions, TableWithoutStorageIsAnExecutionError) {
  domain& d = *p->dom;
  d.joints.count = 2;  // a count with no records behind it
  raise_capture capture;
  EXPECT_EQ(recovery_code([&] { dominpde_joint_bcs(p); }), vem_code_reported);
  EXPECT_EQ(raise_capture::last().message, "INVALID JOINT ENTRY");
  d.joints.count = 0;
  d.edges.count = 1;
  EXPECT_EQ(recovery_code([&] { dominpde_edge_bcs(p); }), vem_code_reported);
  EXPECT_EQ(raise_capture::last().message, "INVALID EDGE ENTRY");
  d.edges.count = 0;
}

}  // namespace
