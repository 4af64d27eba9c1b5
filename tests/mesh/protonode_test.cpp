// Protonodes of the front: smoothing of facing legs, merging onto each other and onto joint
// nodes, and the acceptance test of a new node, each of its checks failing on its own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "containers/vectorn.h"
#include "domain/domain.h"
#include "domain/regions.h"
#include "mesh/gromesh2.h"
#include "mesh_fixture.h"

using namespace mfix;

namespace {

// Constant spacings stand in for gspace_feature, so the limits in a test follow from numbers
// written there; the finer one makes the target spacing alone refuse a point.
double flat_spacing(meshes&, const pointd&) { return 1.0; }
double fine_spacing(meshes&, const pointd&) { return 0.1; }

// Legs, joint nodes and the spacing function live in the module state of the mesh, so they are set
// before a test and put back after it. Tests that loop over cases also call SetUp and TearDown
// themselves, on top of gtest's calls, so both must bear being repeated.
struct front_fixture : ::testing::Test {
  mesh_holder m;
  gromesh2_state& st() { return gromesh2_module(*m); }
  void SetUp() override {
    st().legs.clear();
    vectorl_resize(st().joint_nodes, 0, st().joint_nodes.capacity);
    st().region = 1;
    st().spacing_at = flat_spacing;
  }
  void TearDown() override {
    st().legs.clear();
    vectorl_free(st().joint_nodes);
    st().spacing_at = gspace_feature;
  }
  int32_t node(double x, double y, double s) {
    const int32_t n = add_node(*m, x, y);
    m->nodes(n).value = float(s);
    return n;
  }
  // Returns the leg's number counted from 1, hence the k - 1 where a test indexes st().legs.
  // Spacing and point are each stored twice, so a new leg starts with its best point on its
  // candidate.
  int32_t leg(int32_t a, int32_t b, double s, pointd c, uint8_t state = gromesh2_front) {
    st().legs.push_back({a, b, 0, state, s, s, c, c});
    return int32_t(st().legs.size());
  }
  // The square (0, 0) - (4, 4) as region 1, and a lone edge from (1.45, 1.2) to (1.45, 3).
  void square_domain() {
    m->dom = domain_new();
    m->owns_domain = 1;
    domain& d = *m->dom;
    const pointd p[4] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    uint16_t j[4];
    for (int i = 0; i < 4; ++i) j[i] = joints_make_joint(d.joints, p[i].x, p[i].y, d.bound);
    const uint16_t l = edges_new_loop(d.loops);
    for (int i = 0; i < 4; ++i)
      edges_add_to_loop(d.loops, l,
                        edges_make_line_edge(d.edges, d.joints, j[i], j[(i + 1) % 4], d.bound));
    const uint16_t r = regions_new_region(d.regions, regions_include, 0, 0);
    vectorn_one_more(d.regions(r).loops, l);
    // This edge is added to no loop, so it does not bound the region; it is an obstacle for the
    // sides of a new triangle.
    edges_make_line_edge(d.edges, d.joints, joints_make_joint(d.joints, 1.45, 1.2, d.bound),
                         joints_make_joint(d.joints, 1.45, 3, d.bound), d.bound);
    domain_bound_regions(d);
  }
};

using Protonodes = front_fixture;

// A leg looks to its left. When facing, a-b looks up and c-d looks down, and their candidates at y
// 0.6 and 0.2 have already passed each other. Reversing both legs sets them back to back, with
// candidates at -0.6 and 1.4.
TEST_F(Protonodes, FacingLegsArePulledTogetherAndBacksAreNot) {
  for (bool facing : {true, false}) {
    SetUp();
    const int32_t a = node(0, 0, 1), b = node(1, 0, 1), c = node(1, 0.8, 1), d = node(0, 0.8, 1);
    const pointd c1{0.5, facing ? 0.6 : -0.6}, c2{0.5, facing ? 0.2 : 1.4};
    if (facing) {
      leg(a, b, 1, c1);
      leg(c, d, 1, c2);
    } else {
      leg(b, a, 1, c1);
      leg(d, c, 1, c2);
    }
    gromesh2_place_protonodes(*m);
    const pointd b1 = st().legs[0].best, b2 = st().legs[1].best;
    if (facing) {
      EXPECT_LT(std::hypot(b1.x - b2.x, b1.y - b2.y), 0.4 - 0.05);
      EXPECT_GT(b1.y, c2.y);
      EXPECT_LT(b1.y, c1.y);
      EXPECT_GT(b2.y, c2.y);
      EXPECT_NEAR(b1.x, 0.5, 1e-12);
    } else {
      EXPECT_EQ(b1.x, c1.x);
      EXPECT_EQ(b1.y, c1.y);
      EXPECT_EQ(b2.x, c2.x);
      EXPECT_EQ(b2.y, c2.y);
    }
    TearDown();
  }
}

TEST_F(Protonodes, LegsOffTheFrontAreResetAndLeftAlone) {
  const int32_t a = node(0, 0, 1), b = node(1, 0, 1);
  const int32_t k = leg(a, b, 0.7, {0.5, 0.6}, gromesh2_closed);
  // Stale working values: placing has to restore the leg's own point and its spacing of 0.7, and
  // merging must then leave it there although another best point lies 0.05 away.
  st().legs[0].best = {9, 9};
  st().legs[0].spacing = 5;
  leg(b, a, 1, {0.5, 0.65});  // a front leg right next to it, facing it
  gromesh2_place_protonodes(*m);
  gromesh2_merge_protonodes(*m);
  EXPECT_EQ(st().legs[size_t(k - 1)].best.x, 0.5);
  EXPECT_EQ(st().legs[size_t(k - 1)].best.y, 0.6);
  EXPECT_EQ(st().legs[size_t(k - 1)].spacing, 0.7);
}

TEST_F(Protonodes, CloseBestPointsMergeAboutTheirMiddle) {
  const int32_t a = node(0, 0, 1), b = node(1, 0, 1), c = node(1.1, 0, 1), d = node(2.1, 0, 1);
  leg(a, b, 1, {0.5, 0.8});
  leg(c, d, 1, {0.6, 0.8});
  leg(node(10, 0, 1), node(11, 0, 1), 1, {10.5, 0.8});  // far from everything
  gromesh2_merge_protonodes(*m);
  const pointd b1 = st().legs[0].best, b2 = st().legs[1].best;
  EXPECT_NEAR(0.5 * (b1.x + b2.x), 0.55, 1e-12);
  // Merging leaves a small remainder, so the gap is held to a bound, while the middle (0.5 + 0.6)
  // / 2 has to hold to rounding.
  EXPECT_LT(std::fabs(b1.x - b2.x), 1e-4);
  EXPECT_EQ(st().legs[2].best.x, 10.5);
  EXPECT_EQ(st().legs[2].best.y, 0.8);
}

TEST_F(Protonodes, BestPointsNearAJointNodeMoveTowardsIt) {
  const int32_t j = node(0.5, 1.0, 1);
  vectorl_one_more(st().joint_nodes, j);
  leg(node(0, 0, 1), node(1, 0, 1), 1, {0.5, 0.8});
  leg(node(3, 0, 1), node(4, 0, 1), 1, {3.5, 0.8});  // farther than half a spacing from it
  gromesh2_merge_protonodes(*m);
  EXPECT_EQ(st().legs[0].best.x, 0.5);
  EXPECT_GT(st().legs[0].best.y, 0.8);
  EXPECT_LT(st().legs[0].best.y, 1.0);
  EXPECT_EQ(st().legs[1].best.y, 0.8);
  EXPECT_EQ(m->nodes(j).y, 1.0);
}

TEST_F(Protonodes, MovesFarFromTheCandidateAreRefused) {
  leg(node(0, 0, 1), node(1, 0, 1), 1, {0.5, 0.8});
  leg(node(1.2, 0, 1), node(2.2, 0, 1), 1, {5, 5});
  // Set after leg(), which puts the best point on the candidate. It is now about 6.1 from (5, 5),
  // far over the limit of half a spacing, 0.5.
  st().legs[1].best = {0.6, 0.8};  // beside the first best point, far from its own candidate
  st().legs[0].best = {0.5, 0.8};
  gromesh2_merge_protonodes(*m);
  EXPECT_EQ(st().legs[1].best.x, 0.6);
  // The first leg's move stays within half a spacing of its candidate and is taken.
  EXPECT_GT(st().legs[0].best.x, 0.5);
}

// One row of the acceptance table. The point is written for the unshifted leg and moved along with
// it later; node_spacing goes to both nodes of the leg, while spacing becomes the target spacing
// function.
struct validate_case {
  const char* name;
  pointd p;
  double node_spacing;
  double (*spacing)(meshes&, const pointd&);
  bool on_border;  // the leg runs along the bottom of the square, outward
  bool crossing_leg;
  bool valid;
};

TEST_F(Protonodes, EachValidationTestRejectsOnItsOwn) {
  // Height of the equilateral triangle on a leg of 0.6, about 0.52, so the accepted point gives
  // three sides of 0.6.
  const double h = 0.6 * std::sqrt(3.0) / 2;
  const validate_case cases[] = {
      {"accepted", {1.3, 1 + h}, 0.6, flat_spacing, false, false, true},
      {"on the leg's line", {1.3, 1}, 0.6, flat_spacing, false, false, false},
      {"to the right", {1.3, 1 - h}, 0.6, flat_spacing, false, false, false},
      {"too high for the node spacings", {1.3, 1 + h}, 10, flat_spacing, false, false, false},
      {"sides too long for the node spacings",
       {1.3, 1 + h},
       0.01,
       flat_spacing,
       false,
       false,
       false},
      {"obtuse base angle", {2.5, 1.2}, 0.6, flat_spacing, false, false, false},
      {"sides too long for the target spacing",
       {1.3, 1 + h},
       0.6,
       fine_spacing,
       false,
       false,
       false},
      {"centroid outside the region", {1.3, -h}, 0.6, flat_spacing, true, false, false},
      {"side crossing a domain edge", {1.3, 1 + h}, 0.6, flat_spacing, false, false, false},
      {"side crossing a front leg", {1.3, 1 + h}, 0.6, flat_spacing, false, true, false},
  };
  for (const validate_case& t : cases) {
    SetUp();
    square_domain();
    st().spacing_at = t.spacing;
    // Every leg but that of the edge case lies left of the lone edge at x = 1.45.
    const bool edge_case = std::string(t.name) == "side crossing a domain edge";
    // Shifted, the leg runs from x = 0.5 to 1.1 and its triangle stays clear of the lone edge.
    // Unshifted, the side from (1.6, 1) to (1.3, 1.52) meets that edge near y = 1.26, while the
    // leg itself passes below its end at 1.2.
    const double dx = edge_case || t.on_border ? 0 : -0.5;
    const int32_t a = t.on_border ? node(1.6, 0, t.node_spacing) : node(1 + dx, 1, t.node_spacing);
    const int32_t b = t.on_border ? node(1, 0, t.node_spacing) : node(1.6 + dx, 1, t.node_spacing);
    const int32_t k = leg(a, b, 0.6, t.p);
    if (t.crossing_leg) leg(node(1.3 + dx, 1.2, 0.6), node(1.0 + dx, 1.4, 0.6), 0.6, {0, 0});
    const pointd p{t.p.x + dx, t.p.y};
    EXPECT_EQ(gromesh2_validate(*m, k, p, 0.6), t.valid) << t.name;
    TearDown();
    // TearDown goes first because it reaches the state through the mesh. A fresh mesh keeps the
    // nodes and domain of one case out of the next.
    meshes_release(m.m, 1);
    m.m = meshes_new();
  }
}

}  // namespace

// The free leg is left out but keeps its number, so the list runs 1, 3, 4. The sign after the
// nodes gives the state: ! front, - closed, + new.
TEST_F(Protonodes, ThePrintListsEveryLegButTheFreeOnes) {
  const int32_t a = node(0, 0, 1), b = node(1, 0, 1);
  leg(a, b, 0.5, {0.5, 0.25});
  leg(b, a, 0.5, {0.5, -0.25}, gromesh2_free);
  leg(b, a, 0.75, {0.5, -0.5}, gromesh2_closed);
  leg(a, b, 0.75, {0.5, 2}, gromesh2_new);
  scratch_dir dir("legs");
  const std::string path = dir.path() + "/legs.txt";
  std::FILE* f = std::fopen(path.c_str(), "w");
  gromesh2_print(f, *m, "LEGS");
  std::fclose(f);
  EXPECT_EQ(read_file(path),
            "\n        LEGS\n"
            "    1 |        1      2 ! (0,0) (1,0) BEST (0.5,0.25) S=0.5\n"
            "    3 |        2      1 - (1,0) (0,0) BEST (0.5,-0.5) S=0.75\n"
            "    4 |        1      2 + (0,0) (1,0) BEST (0.5,2) S=0.75\n");
}
