// 1D plot meshes: segments through a vertex, along a side, starting inside a cell, across a
// curved side twice; over random segments and meshes, in 2D and through tetrahedra, the
// mesh is as long as the part of the segment inside the domain (which the dropped pieces
// of the old duplicate rule broke); a vertex on the second plane of a 3D line; the
// "DISTANCE" label; boundary traces of a closed square loop and of an open one.
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <tuple>
#include <vector>

#include "assembly/assembly_fixture.h"
#include "domain/edges.h"
#include "domain/joints.h"
#include "mesh/mesh_fixture.h"
#include "plots/crossing.h"
#include "plots/pgrid1.h"
#include "plots/plot.h"
#include "plots/trimesh.h"
#include "test_support.h"

namespace {

class LineMeshes : public AssemblyTest {
 protected:
  void SetUp() override {
    AssemblyTest::SetUp();
    trimesh_register();
    problem_->plt = plotdat_new();
    plotdat& t = *problem_->plt;
    d_ = plot_one_more(t.domains);
    t.domains(d_).line = 1;
  }
  void TearDown() override {
    plotdat_free(problem_->plt);
    AssemblyTest::TearDown();
  }
  plot_domain& domain() { return problem_->plt->domains(d_); }
  // A new line from a to b on the current mesh; the plot meshes built again.
  uint8_t line(std::initializer_list<double> a, std::initializer_list<double> b,
               uint16_t grid = 0) {
    std::vector<double> from(a), to(b);
    from.resize(3, 0.0);
    to.resize(3, 0.0);
    pgrid1_set_path(domain().path, from.data(), to.data(), problem_->dim == 3);
    domain().grid[0] = grid;
    domain().valid = 0;
    if (mesh().basis == basisfun_code::no_basis) mesh().basis = basisfun_code::tri3;
    return pgrid1_validate_1dplot_mesh(problem_, domain());
  }
  // Sum of cell lengths over every plot mesh, and the cell count.
  double length() {
    double sum = 0;
    for (int32_t m = 1; m <= domain().tmeshes.count; ++m) {
      const tmesh& t = trimesh_at(domain().tmeshes, m);
      for (int32_t c = 1; c <= trimesh_cells(t); ++c) {
        const double l = t.points(trimesh_node(t, c, 2)).x - t.points(trimesh_node(t, c, 1)).x;
        EXPECT_GT(std::fabs(l), 0) << "cell " << c << " of mesh " << m << " has no length";
        sum += std::fabs(l);
      }
    }
    return sum;
  }
  int32_t cells() {
    int32_t n = 0;
    for (int32_t m = 1; m <= domain().tmeshes.count; ++m)
      n += trimesh_cells(trimesh_at(domain().tmeshes, m));
    return n;
  }
  const tmesh& first() { return trimesh_at(domain().tmeshes, 1); }
  void three_d() {
    problem_->dim = 3;
    mfix::cube_tet4(mesh(), 2, 0.0, 1);
    mesh().basis = basisfun_code::tet4;
  }
  uint16_t d_ = 0;
};

// The part of the segment a-b inside the unit box of dim coordinates.
double clipped(const double* a, const double* b, int dim) {
  double t0 = 0, t1 = 1;
  for (int k = 0; k < dim; ++k) {
    const double d = b[k] - a[k];
    if (d == 0) {
      if (a[k] < 0 || a[k] > 1) return 0;
      continue;
    }
    double lo = (0 - a[k]) / d, hi = (1 - a[k]) / d;
    if (lo > hi) std::swap(lo, hi);
    t0 = std::max(t0, lo);
    t1 = std::min(t1, hi);
  }
  if (t1 <= t0) return 0;
  double l = 0;
  for (int k = 0; k < dim; ++k) l += (b[k] - a[k]) * (b[k] - a[k]);
  return (t1 - t0) * std::sqrt(l);
}

TEST_F(LineMeshes, ASegmentThroughAVertexGivesOneCrossingThere) {
  // (1, 0) is a vertex of both triangles; the line x = 1 only touches the first there.
  for (auto [x, y] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {2.0, 1.0}})
    mfix::add_node(mesh(), x, y);
  mfix::add_cell(mesh(), basisfun_code::tri3, {1, 2, 3});
  mfix::add_cell(mesh(), basisfun_code::tri3, {2, 4, 3});
  mfix::link_nabors(mesh());
  ASSERT_EQ(line({1, -0.5}, {1, 1.5}), 1);
  EXPECT_EQ(cells(), 1);
  EXPECT_EQ(first().refs(1), 2) << "only the triangle the line runs through";
  EXPECT_NEAR(length(), 1.0, 1e-12);
  EXPECT_NEAR(first().points(1).x, 0.5, 1e-12) << "from the vertex";
  // Cutting the touched cell alone: two crossings at the vertex, merged into one.
  elements_context cell{};
  meshes_localize(mesh(), 1, cell, 0);
  crossing_crossings.count = 0;
  for (int s = 1; s <= 3; ++s) edge_cut_2d(domain(), cell, s, basisfun_code::tri3);
  EXPECT_EQ(crossing_crossings.count, 2);
  crossing_clean_crossings(crossing_crossings);
  EXPECT_EQ(crossing_crossings.count, 1);
}

TEST_F(LineMeshes, ASegmentAlongASideMakesItsPieceOnce) {
  mfix::grid_tri3(mesh(), 4, 0.0, 3);
  ASSERT_EQ(line({0, 0.5}, {1, 0.5}), 1);
  EXPECT_NEAR(length(), 1.0, 1e-12);
  EXPECT_EQ(cells(), 4) << "one piece per side on the line, though two cells hold each";
  EXPECT_STREQ(strings_text(domain().axis_labels[0]), "DISTANCE");
}

TEST_F(LineMeshes, ASegmentStartingInsideACellStartsAtItsFirstPoint) {
  mfix::grid_tri3(mesh(), 3, 0.2, 5);
  ASSERT_EQ(line({0.4, 0.45}, {1.3, 0.7}), 1);
  const tmesh& t = first();
  EXPECT_EQ(t.points(1).x, 0) << "node 0 at P0 exactly";
  const double a[2] = {0.4, 0.45}, b[2] = {1.3, 0.7};
  EXPECT_NEAR(length(), clipped(a, b, 2), 1e-12);
  EXPECT_NEAR(domain().path.range[0], 0, 0);
  EXPECT_NEAR(domain().path.range[1], clipped(a, b, 2), 1e-12);
}

TEST_F(LineMeshes, ACurvedSideCrossedTwiceKeepsTheOuterTwo) {
  // A 6-node triangle whose base bulges inward to (1, 0.5): the line y = 0.25 meets side 2,
  // the base twice and side 1.
  for (auto [x, y] :
       {std::pair{0.0, 0.0}, {2.0, 0.0}, {1.0, 2.0}, {1.5, 1.0}, {0.5, 1.0}, {1.0, 0.5}})
    mfix::add_node(mesh(), x, y);
  mfix::add_cell(mesh(), basisfun_code::tri6, {1, 2, 3, 4, 5, 6});
  mfix::link_nabors(mesh());
  mesh().basis = basisfun_code::tri6;
  ASSERT_EQ(line({-1, 0.25}, {3, 0.25}), 1);
  ASSERT_EQ(cells(), 1);
  const tmesh& t = first();
  EXPECT_EQ(t.nodes_per_cell, 3);
  EXPECT_NEAR(t.points(trimesh_node(t, 1, 1)).x, 1.125, 1e-9);  // x = 0.125 on side 2
  EXPECT_NEAR(t.points(trimesh_node(t, 1, 2)).x, 2.875, 1e-9);  // x = 1.875 on side 1
}

TEST_F(LineMeshes, OverRandomSegmentsTheMeshIsAsLongAsTheSegmentInside) {
  std::mt19937 gen(33);
  std::uniform_real_distribution<double> at(-0.5, 1.5);
  mfix::grid_tri3(mesh(), 5, 0.3, 11);
  for (int trial = 0; trial < 120; ++trial) {
    const double a[2] = {at(gen), at(gen)}, b[2] = {at(gen), at(gen)};
    const double want = clipped(a, b, 2);
    const uint8_t valid = line({a[0], a[1]}, {b[0], b[1]}, trial % 2 == 0 ? 0 : 17);
    if (want < 1e-6) continue;
    ASSERT_EQ(valid, 1) << trial;
    EXPECT_NEAR(length(), want, 1e-9) << trial;
  }
}

TEST_F(LineMeshes, ThroughTetrahedraTheMeshIsAsLongAsTheSegmentInside) {
  three_d();
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> at(-0.5, 1.5);
  int hits = 0;
  for (int trial = 0; trial < 60; ++trial) {
    const double a[3] = {at(gen), at(gen), at(gen)}, b[3] = {at(gen), at(gen), at(gen)};
    const double want = clipped(a, b, 3);
    const uint8_t valid = line({a[0], a[1], a[2]}, {b[0], b[1], b[2]});
    if (want < 1e-6) continue;
    ++hits;
    ASSERT_EQ(valid, 1) << trial;
    EXPECT_NEAR(length(), want, 1e-9) << trial;
    EXPECT_EQ(first().points3d.count, first().points.count) << "3D points kept";
  }
  EXPECT_GT(hits, 10);
}

TEST_F(LineMeshes, AVertexOnTheSecondPlaneCountsWithThePlusSide) {
  three_d();
  // Along x at y = z = 0.5: both planes of the line hold mesh vertices, and the line runs
  // along tetrahedron edges.
  ASSERT_EQ(line({0, 0.5, 0.5}, {1, 0.5, 0.5}), 1);
  EXPECT_NEAR(length(), 1.0, 1e-12);
  ASSERT_EQ(line({-0.2, 0.5, 0.25}, {1.2, 0.5, 0.25}, 9), 1);
  EXPECT_NEAR(length(), 1.0, 1e-12);
}

TEST_F(LineMeshes, SixNodeLinesThroughTenNodeTetrahedra) {
  problem_->dim = 3;
  meshes* scratch = meshes_new();
  mfix::cube_tet4(*scratch, 2, 0.0, 1);
  for (int32_t k = 1; k <= scratch->nodes.count; ++k)
    mfix::add_node(mesh(), scratch->nodes(k).x, scratch->nodes(k).y, scratch->nodes(k).z);
  for (int32_t c = 1; c <= scratch->cells.count; ++c) {
    const vectorl& v = scratch->cells(c).nodes;
    mfix::add_cell(mesh(), basisfun_code::tet10,
                   mfix::straight_nodes(mesh(), basisfun_code::tet10, {v(1), v(2), v(3), v(4)}));
  }
  mfix::link_nabors(mesh());
  meshes_release(scratch, 0);
  std::mt19937 gen(21);
  std::uniform_real_distribution<double> at(-0.5, 1.5);
  for (int trial = 0; trial < 30; ++trial) {
    const double a[3] = {at(gen), at(gen), at(gen)}, b[3] = {at(gen), at(gen), at(gen)};
    const double want = clipped(a, b, 3);
    const uint8_t valid = line({a[0], a[1], a[2]}, {b[0], b[1], b[2]});
    if (want < 1e-6) continue;
    ASSERT_EQ(valid, 1) << trial;
    EXPECT_EQ(first().nodes_per_cell, 3);
    EXPECT_NEAR(length(), want, 1e-9) << trial;
  }
}

TEST_F(LineMeshes, TheFaceCutFollowsACurvedFace) {
  problem_->dim = 3;
  for (auto [x, y, z] :
       {std::tuple{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}})
    mfix::add_node(mesh(), x, y, z);
  std::vector<int32_t> nodes = mfix::straight_nodes(mesh(), basisfun_code::tet10, {1, 2, 3, 4});
  // The face z = 0 (opposite vertex 4) bends down at the middle of its edge from 1 to 2.
  for (size_t k = 4; k < nodes.size(); ++k) {
    meshes_node& q = mesh().nodes(nodes[k]);
    if (q.x == 0.5 && q.y == 0 && q.z == 0) q.z = -0.2;
  }
  mfix::add_cell(mesh(), basisfun_code::tet10, nodes);
  const double a[3] = {0.4, 0.1, 0.5}, b[3] = {0.4, 0.1, -0.5};
  pgrid1_set_path(domain().path, a, b, true);
  elements_context cell{};
  meshes_localize(mesh(), 1, cell, 0);
  crossing_crossings.count = 0;
  pgrid1_face_cut_3d(problem_, domain(), cell, 4, 1e-6);
  ASSERT_EQ(crossing_crossings.count, 1);
  const double* local = crossing_crossings.points[0];
  EXPECT_EQ(local[3], 0) << "on the face";
  double g[3];
  elements_get_gcoords(g, local, cell.work);
  EXPECT_NEAR(g[0], 0.4, 1e-9);
  EXPECT_NEAR(g[1], 0.1, 1e-9);
  EXPECT_LT(g[2], -0.01) << "below the flat face: the curve was followed";
  EXPECT_NEAR(crossing_crossings.points[0][4], 0.5 - g[2], 1e-9) << "its distance along the line";
}

TEST_F(LineMeshes, ASegmentMeetingNoCellIsNotValid) {
  mfix::grid_tri3(mesh(), 2, 0.0, 1);
  EXPECT_EQ(line({2, 2}, {3, 3}), 0);
}

// ---- Boundary traces ---------------------------------------------------------------------

class BoundaryTraces : public LineMeshes {
 protected:
  void SetUp() override {
    LineMeshes::SetUp();
    mfix::grid_tri3(mesh(), 4, 0.0, 9);
    // The square's edges 1-4 counter-clockwise from the origin; boundary ids by edge.
    const double xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (auto& p : xy) joints_new_joint(dom().joints, p[0], p[1]);
    for (uint16_t e = 1; e <= 4; ++e)
      edges_new_edge(dom().edges, e, static_cast<uint16_t>(e % 4 + 1));
    static const int ends[3][2] = {{2, 3}, {3, 1}, {1, 2}};
    for (int32_t c = 1; c <= mesh().cells.count; ++c) {
      meshes_cell& r = mesh().cells(c);
      for (int s = 1; s <= 3; ++s) {
        if (r.bdid[s - 1] == 0) continue;
        const meshes_node& a = mesh().nodes(r.nodes(ends[s - 1][0]));
        const meshes_node& b = mesh().nodes(r.nodes(ends[s - 1][1]));
        const double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
        r.bdid[s - 1] = my == 0 ? 1 : mx == 1 ? 2 : my == 1 ? 3 : 4;
      }
    }
  }
  uint8_t trace(std::initializer_list<int16_t> edges) {
    const uint16_t k = edges_new_loop(dom().loops);
    for (int16_t e : edges) edges_add_to_loop(dom().loops, k, e);
    domain().boundary = k;
    domain().valid = 0;
    return pgrid1_validate_1dplot_mesh(problem_, domain());
  }
};

TEST_F(BoundaryTraces, AClosedSquareLoopIsFourLongFromItsStart) {
  ASSERT_EQ(trace({1, 2, 3, 4}), 1);
  EXPECT_NEAR(length(), 4.0, 1e-12);
  const tmesh& t = first();
  EXPECT_EQ(t.points(1).x, 0);
  EXPECT_NEAR(t.points(t.points.count).x, 4.0, 1e-12);
  // Distance 1.5 lies half way up edge 2, at (1, 0.5).
  for (int32_t n = 1; n <= t.points.count; ++n)
    if (std::fabs(t.points(n).x - 1.5) < 1e-12) {
      EXPECT_NEAR(t.points3d(n).x, 1, 1e-12);
      EXPECT_NEAR(t.points3d(n).y, 0.5, 1e-12);
    }
  EXPECT_EQ(t.node_tags(1), 2) << "the chain starts at the loop's start";
  EXPECT_EQ(t.node_tags(t.points.count), 3) << "and ends where the loop closes";
  EXPECT_STREQ(strings_text(domain().axis_labels[0]), "DISTANCE");
}

TEST_F(BoundaryTraces, ALoopThatDoesNotCloseEndsWithItsLastSide) {
  ASSERT_EQ(trace({2, 3, 4}), 1);
  EXPECT_NEAR(length(), 3.0, 1e-12);
  const tmesh& t = first();
  EXPECT_NEAR(t.points3d(1).x, 1, 1e-12) << "from joint 2";
  EXPECT_NEAR(t.points3d(1).y, 0, 1e-12);
}

TEST_F(BoundaryTraces, ABranchingChainIsAnOverrun) {
  // A side of edge 1 inside the square as well: three sides meet at one node.
  mesh().cells(1).bdid[0] = 1;
  mesh().cells(1).bdid[1] = 1;
  mesh().cells(1).bdid[2] = 1;
  EXPECT_EQ(fatal_message([&] { trace({1, 2, 3, 4}); }), "overrun IN trace_loop");
}

}  // namespace
