// Plot mesh records: growth, node merging, centres, the linear copies and their flag words,
// renumbering, the text dump and the release of a plot's meshes with its plot domain.
#include <gmock/gmock.h>

#include <cstdio>
#include <string>

#include "base/strings.h"
#include "plots/plot.h"
#include "test_support.h"
#include "tmesh_fixture.h"

namespace {

using Records = TmeshTest;

// Sides are numbered from 1, and the mark of side k sits k - 1 bits above that of side 1. The cast
// is needed because the shift yields an int.
uint16_t bnd(int side) { return static_cast<uint16_t>(trimesh_boundary << (side - 1)); }
uint16_t inner(int side) { return static_cast<uint16_t>(trimesh_interior << (side - 1)); }

TEST_F(Records, FirstCellOfAnEmptyMeshGrowsItTo256AndLaterOnesBy5Over4Plus256) {
  // The last two codes differ on purpose: six nodes per cell follow from the 5, not from the 9.
  trimesh_resize(mesh, 0, 0, 0, 0, 0, 5, 9);
  EXPECT_EQ(mesh.nodes_per_cell, 6);
  EXPECT_EQ(trimesh_new_tcell(mesh, 11, 0x8), 1);
  EXPECT_EQ(mesh.refs.capacity, 256);
  EXPECT_EQ(mesh.cell_nodes.capacity, 256 * 6);
  EXPECT_EQ(mesh.cell_nodes.length, 6);
  // Cells up to 256 fit the first block; the 257th finds it full and raises the capacity to 256 *
  // 5 / 4 + 256 = 576. The checks on cell 1 show that its data survive the growth.
  for (int i = 2; i <= 257; ++i) trimesh_new_tcell(mesh, 10 + i, 0);
  EXPECT_EQ(mesh.refs.capacity, 256 * 5 / 4 + 256);
  EXPECT_EQ(mesh.refs(1), 11);
  EXPECT_EQ(mesh.cell_flags(1), 0x8);
  EXPECT_EQ(mesh.refs(257), 267);
  // Popping must shorten the node list by a whole cell as well, from 257 * 6 to 256 * 6 entries,
  // or the next cell would be written out of step with its reference and flags.
  trimesh_pop_tcell(mesh);
  EXPECT_EQ(trimesh_cells(mesh), 256);
  EXPECT_EQ(mesh.cell_nodes.length, 256 * 6);
}

TEST_F(Records, ResizeWithNo3DCapacityKeepsThe3DStorageButReportsItEmpty) {
  trimesh_resize(mesh, 4, 4, 4, 1, 1, 4, 4);
  point3d* block = mesh.points3d.data;
  // A 3D capacity of 0 resets the count and keeps the block, so a non-null data pointer does not
  // mean that there are 3D points; the count has to be asked.
  trimesh_resize(mesh, 5, 8, 0, 1, 1, 4, 4);
  EXPECT_EQ(mesh.points3d.count, 0);
  EXPECT_EQ(mesh.points3d.data, block);
  EXPECT_EQ(mesh.points.count, 5);
}

TEST_F(Records, ANodeAtExactlyTheToleranceIsNewAndOneJustInsideIsFound) {
  nodes(mesh, 4, {{0, 0}, {1, 0}, {0, 1}});
  trimesh_build_tnode_finder(mesh);
  // (1.5, 0) lies exactly 0.5 from node 2, a distance that doubles hold without rounding, so the
  // case really tests the limit.
  EXPECT_EQ(trimesh_new_tnode(mesh, {1.5, 0}, 0.5), 4) << "the test is strict";
  EXPECT_EQ(trimesh_new_tnode(mesh, {0.01, 0.99}, 0.5), 3);
  // Nodes 2 and 4 are both within and share the clamped last column.
  EXPECT_EQ(trimesh_new_tnode(mesh, {1.01, 0}, 0.5), 2) << "the lowest-numbered node within";
  EXPECT_EQ(mesh.points3d.count, 4) << "kept in step with the points";
  // Far outside the box: the outer buckets take it, and it is found there again.
  EXPECT_EQ(trimesh_new_tnode(mesh, {1e30, -1e30}, 1e-3), 5);
  // Dividing 1e30 by a bucket width gives a number no integer type here can hold, and converting
  // it would be undefined, so the index has to be limited while it is still a double. Both calls
  // must end in the same bucket for the node to be found.
  EXPECT_EQ(trimesh_new_tnode(mesh, {1e30, -1e30}, 1e-3), 5);
}

TEST_F(Records, AddingNodesBeyondTheExpectedCountLengthensEverySet) {
  trimesh_resize(mesh, 0, 0, 0, 0, 0, 4, 4);
  // The mesh has no nodes to take a box from, so the box and the expected count of 2 are given by
  // hand.
  trimesh_clear_tnode_finder(mesh, rectd{0, 0, 1, 1}, 2);
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(trimesh_new_tnode(mesh, {0.01 * i, 0.005 * i}, 1e-6), i + 1);
  // Neighbouring points are about 0.011 apart, far beyond the tolerance, so the first pass made
  // each one new. Asking again must give the same numbers, which fails if lengthening the sets
  // loses an entry.
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(trimesh_new_tnode(mesh, {0.01 * i, 0.005 * i}, 1e-6), i + 1);
}

TEST_F(Records, NewNodeWithoutANodeFinderStops) {
  nodes(mesh, 4, {{0, 0}});
  EXPECT_EQ(fatal_message([&] {
              trimesh_new_tnode(mesh, {0, 0}, 1);
            }),
            "Not Node Mode IN trimesh_new_tnode_0");
}

// The centre of a straight cell is its centroid for every node count, and the centre value
// of a quadratic field is the field there (both element spaces hold the quadratics).
TEST_F(Records, CentresOfStraightCellsAreTheCentroid) {
  const pointd a{0.5, -1}, b{4, 0.25}, c{1.5, 3};
  const pointd g{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3};
  // The centroid is (2, 0.75), where this field is 1 + 4 - 0.75 + 2 + 1.5 = 7.75.
  auto f = [](const pointd& p) { return 1 + 2 * p.x - p.y + 0.5 * p.x * p.x + p.x * p.y; };
  for (int code : {4, 5, 6}) {
    const uint8_t basis = static_cast<uint8_t>(code);
    SCOPED_TRACE(basis);
    tmesh m{};
    if (basis == 4) {
      nodes(m, 4, {a, b, c});
      cell(m, {1, 2, 3});
    } else {
      straight(m, basis, a, b, c, 0);
    }
    pointd centre{};
    trimesh_get_centroid(centre, m, 1);
    EXPECT_NEAR(centre.x, g.x, 1e-14);
    EXPECT_NEAR(centre.y, g.y, 1e-14);
    // Three nodes cannot carry a quadratic: the vertex values 2.625, 17.75 and 6.625 average to 9,
    // not 7.75, so the value check is left to the 6- and 9-node cells.
    if (basis != 4) {
      vectord u{};
      vectord_resize(u, m.points.count, m.points.count);
      for (int32_t n = 1; n <= m.points.count; ++n) u(n) = f(m.points(n));
      EXPECT_NEAR(trimesh_get_centerval(m, 1, u), f(g), 1e-13);
      vectord_free(u);
    }
    trimesh_free(m);
  }
}

TEST_F(Records, CentreOfAnotherNodeCountStops) {
  trimesh_resize(mesh, 4, 4, 0, 0, 0, 3, 3);  // a 4-node line
  cell(mesh, {1, 2, 3, 4});
  pointd p{};
  EXPECT_EQ(fatal_message([&] { trimesh_get_centroid(p, mesh, 1); }),
            "Illegal Basis IN trimesh_get_centroid_0");
}

// Side k lies opposite vertex k, so side 1 runs from node 2 to node 3 through node 4. Its half
// 2->4 is side 3 of (2,4,6) and its half 4->3 is side 2 of (3,5,4); the middle triangle (4,5,6)
// touches no parent side and gets no mark.
TEST_F(Records, LinearizingASixNodeCellCarriesEachSideToItsHalves) {
  struct row {
    uint16_t parent;
    uint16_t subs[4];
  };
  // Sub-triangles (1,6,5), (2,4,6), (3,5,4), (4,5,6).
  const row rows[] = {
      {bnd(1), {0, bnd(3), bnd(2), 0}},
      {static_cast<uint16_t>(bnd(1) | inner(1)),
       {0, static_cast<uint16_t>(bnd(3) | inner(3)), static_cast<uint16_t>(bnd(2) | inner(2)), 0}},
      {bnd(2), {bnd(2), 0, bnd(3), 0}},
      {bnd(3), {bnd(3), bnd(2), 0, 0}},
      {static_cast<uint16_t>(0xab00 | trimesh_curved | 0x80), {0xab00, 0xab00, 0xab00, 0xab00}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.parent);
    tmesh m{};
    straight(m, 5, {0, 0}, {2, 0}, {0, 2}, r.parent);
    trimesh_tlinearize(m);
    ASSERT_EQ(trimesh_cells(m), 4);
    EXPECT_EQ(m.basis, 4);
    EXPECT_EQ(m.nodes_per_cell, 3);
    for (int s = 0; s < 4; ++s) {
      EXPECT_EQ(m.cell_flags(s + 1), r.subs[s]) << "sub-triangle " << s + 1;
      // The fixture gives its straight cell reference 7, and each sub-triangle must inherit it.
      EXPECT_EQ(m.refs(s + 1), 7);
    }
    EXPECT_THAT(std::vector<int32_t>(m.cell_nodes.data, m.cell_nodes.data + 12),
                ::testing::ElementsAre(1, 6, 5, 2, 4, 6, 3, 5, 4, 4, 5, 6));
    trimesh_free(m);
  }
}

// An outer boundary of a cubic cell stays an outer boundary in its linear copy.
TEST_F(Records, LinearizingANineNodeCellKeepsOuterSidesOuter) {
  // Sub-triangles (1,6,8), (2,4,9), (3,5,7), (4,7,c), (5,8,c), (6,9,c), (7,5,c), (8,6,c), (9,4,c).
  const uint16_t side1[9] = {0, bnd(3), bnd(2), bnd(3), 0, 0, 0, 0, 0};
  // Side 1 holds nodes 2, 4, 7, 3 in that order. Its thirds are side 3 of (2,4,9), side 3 of
  // (4,7,c) and side 2 of (3,5,7), which gives the three marked entries above.
  for (bool interior : {false, true}) {
    SCOPED_TRACE(interior);
    tmesh m{};
    straight(m, 6, {0, 0}, {3, 0}, {0, 3},
             static_cast<uint16_t>(bnd(1) | (interior ? inner(1) : 0)));
    trimesh_tlinearize(m);
    ASSERT_EQ(trimesh_cells(m), 9);
    // The nine nodes keep their numbers and the centre c is appended as node 10, at the centroid
    // (1, 1) of this triangle.
    ASSERT_EQ(m.points.count, 10);
    EXPECT_NEAR(m.points(10).x, 1, 1e-14);
    EXPECT_NEAR(m.points(10).y, 1, 1e-14);
    for (int s = 0; s < 9; ++s) {
      // The inner mark of a side sits four bits above its boundary mark, so shifting the expected
      // word by 4 adds it for the same sides.
      const uint16_t want = interior ? static_cast<uint16_t>(side1[s] | side1[s] << 4) : side1[s];
      EXPECT_EQ(m.cell_flags(s + 1), want) << "sub-triangle " << s + 1;
    }
    trimesh_free(m);
  }
}

TEST_F(Records, AThreeNodeMeshIsLinearAlreadyAndOtherCodesStop) {
  nodes(mesh, 4, {{0, 0}, {1, 0}, {0, 1}});
  cell(mesh, {1, 2, 3}, bnd(1));
  trimesh_tlinearize(mesh);
  EXPECT_EQ(trimesh_cells(mesh), 1);
  EXPECT_EQ(mesh.cell_flags(1), bnd(1));
  // Code 2 is a line with three nodes, as many as the linear triangle has, so the basis code must
  // decide and not the node count.
  nodes(other, 2, {{0, 0}, {1, 0}, {0.5, 0}});
  EXPECT_EQ(fatal_message([&] { trimesh_tlinearize(other); }), "BAD ORDER IN trimesh_tlinearize_0");
}

TEST_F(Records, OneCellLinearCopyCarriesValuesAndTheCentreValue) {
  straight(mesh, 6, {0, 0}, {3, 0}, {0, 3}, bnd(3));
  auto f = [](const pointd& p) { return 2 - p.x + 3 * p.y * p.y; };
  vectord u{}, out_u{};
  vectord_resize(u, 9, 9);
  for (int n = 1; n <= 9; ++n) u(n) = f(mesh.points(n));
  // The source mesh stays as it is; the copy and its values go to the first two arguments. Values
  // 1 to 9 carry over, and the tenth is interpolated at (1, 1), where the field is 2 - 1 + 3 = 4.
  trimesh_tlinearize(other, out_u, mesh, 1, u);
  EXPECT_EQ(other.points.count, 10);
  EXPECT_EQ(trimesh_cells(other), 9);
  EXPECT_EQ(other.source_basis, 6);
  ASSERT_EQ(out_u.length, 10);
  EXPECT_NEAR(out_u(10), f({1, 1}), 1e-13);
  EXPECT_EQ(out_u(4), u(4));
  EXPECT_EQ(other.cell_flags(1), bnd(3)) << "(1,6,8): its side 3 runs 1->6 on side 3";
  vectord_free(u);
  vectord_free(out_u);
}

TEST_F(Records, OrderingA1DMeshRenumbersNodesByXAndKeeps3DPoints) {
  trimesh_resize(mesh, 3, 3, 3, 2, 2, 1, 4);
  const double xs[3] = {2, 0, 1};
  for (int k = 1; k <= 3; ++k) {
    mesh.points(k) = {xs[k - 1], 0};
    mesh.points3d(k) = {xs[k - 1], 5, 6};
  }
  mesh.cell_nodes(1) = 1;
  mesh.cell_nodes(2) = 3;
  mesh.cell_nodes(3) = 3;
  mesh.cell_nodes(4) = 2;
  // Sorting x = 2, 0, 1 turns old nodes 1, 2, 3 into 3, 1, 2. The cells (1,3) and (3,2) therefore
  // become (3,2) and (2,1): they keep their order and direction, and just the numbers in them
  // change.
  trimesh_order_1d(mesh);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(mesh.points(k).x, k - 1);
    EXPECT_EQ(mesh.points3d(k).x, k - 1);
  }
  EXPECT_THAT(std::vector<int32_t>(mesh.cell_nodes.data, mesh.cell_nodes.data + 4),
              ::testing::ElementsAre(3, 2, 2, 1));
  trimesh_order_1d(other);  // empty: nothing
  EXPECT_EQ(other.points.count, 0);
}

std::string fmt(double v) {
  strings s{};
  // The expected numbers come from the library's own formatter, so the dump test checks the layout
  // and does not depend on how a double is written.
  strings_fmt(s, v);
  std::string t = strings_text(s);
  strings_free(s);
  return t;
}

TEST_F(Records, DumpListsNodesAndCellsWithAreaRefCodesAndMarks) {
  nodes(mesh, 4, {{0, 0}, {2, 0}, {0, 1}});
  // The fixture reserves no 3D points, so the mesh is resized to get three; the 2D points set
  // before are kept.
  trimesh_resize(mesh, 3, 3, 3, 0, 0, 4, 4);
  mesh.points3d(1) = {0, 0, 7};
  mesh.points3d(2) = {2, 0, 7};
  mesh.points3d(3) = {0, 1, 7};
  // side 1 outer boundary with code 5; side 3 inner boundary with code 2; curved.
  cell(mesh, {1, 2, 3},
       static_cast<uint16_t>(bnd(1) | bnd(3) | inner(3) | trimesh_curved | 5 << 7 | 2 << 13), 42);
  trimesh_resize(list, 1, 1);
  char* buf = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&buf, &size);
  trimesh_print(out, mesh, "demo");
  // The buffer and size of a memory stream are valid after a flush or close, so the stream is
  // closed before the text is read. The buffer then belongs to the caller, who frees it.
  std::fclose(out);
  std::string text(buf, size);
  std::free(buf);
  const std::string dashes(80, '-');
  std::string want = "TMESH demo\n\n    3 NODES\n" + dashes + "\n";
  const double xy[3][2] = {{0, 0}, {2, 0}, {0, 1}};
  for (int i = 0; i < 3; ++i)
    want += "    " + std::to_string(i + 1) + "| " + fmt(xy[i][0]) + " " + fmt(xy[i][1]) + " | " +
            fmt(xy[i][0]) + " " + fmt(xy[i][1]) + " " + fmt(7) + "\n";
  want += "\n    1 CELLS\n" + dashes + "\n";
  // The area is 2 * 1 / 2 = 1. F205 gives the side codes from side 3 down to side 1: 2, 0, 5. In
  // the marks, c is curved, f an outer side 1, the dot an unmarked side 2 and b an inner side 3.
  want += "    1|     1     2     3 | Aj 1.000e+00 | ref 42 | F205 | cf.b\n";
  EXPECT_EQ(text, want);
}

TEST_F(Records, AListGrowsInPlaceAndGoesWithItsPlotDomain) {
  trimesh_resize(list, 2, 3);
  ASSERT_EQ(list.capacity, 3);
  nodes(trimesh_at(list, 2), 4, {{0, 0}, {1, 0}, {0, 1}});
  tmesh* second = list.data[1];
  trimesh_resize(list, 1, 2);  // a smaller capacity: the count only
  EXPECT_EQ(list.capacity, 3);
  trimesh_resize(list, 3, 8);
  // The list holds pointers to its meshes, so growing it moves the pointers and not the meshes; a
  // reference to a mesh stays good. Mesh 2 also survives the time when the count was 1.
  EXPECT_EQ(list.data[1], second);
  EXPECT_EQ(trimesh_at(list, 2).points.count, 3);
  EXPECT_EQ(trimesh_at(list, 8).points.count, 0);
  // Meshes between the count of 3 and the capacity of 8 can own storage, so a release that stopped
  // at the count would leak this one.
  nodes(trimesh_at(list, 7), 4, {{0, 0}});  // past the count: still freed
  plot_domain_table t{};
  plot_one_more(t);
  t(1).tmeshes = list;
  // The assignment above copied the pointers, so the plot domain now owns the meshes. Emptying the
  // list keeps TearDown from freeing them a second time; its byte check then shows that plot_free
  // released them.
  list = tmesh_list{};
  plot_free(t);
}

}  // namespace
