// Plot mesh point finders: grid sizing, exact and near cells, the box, rebuilding, and the
// packed result over a list of meshes.
#include <gmock/gmock.h>

#include "test_support.h"
#include "tmesh_fixture.h"

namespace {

using Finders = TmeshTest;

TEST_F(Finders, GridSizingFollowsTheBoxAndLimitsTheAspect) {
  struct row {
    rectd box;
    double dx, dy;
    int columns, rows;
  };
  // Each step is the box side widened by 0.2 percent and divided by 19.9999, so a width of 10
  // gives about 0.501. The shorter side's step may not fall below a tenth of the longer one's: a
  // height of 0.1 alone would give about 0.00501, so 0.0501 is used and two rows cover it.
  const row rows[] = {
      {{0, 0, 10, 2}, 10.02 / 19.9999, 2.004 / 19.9999, 20, 20},
      {{0, 0, 10, 0.1}, 10.02 / 19.9999, 0.1 * 10.02 / 19.9999, 20, 2},
      {{0, 0, 10, 0}, 10.02 / 19.9999, 0.1 * 10.02 / 19.9999, 20, 1},  // zero height: one row
      {{3, -1, 3, 4}, 0.1 * 5.01 / 19.9999, 5.01 / 19.9999, 1, 20},    // zero width: one column
  };
  for (const row& r : rows) {
    tmesh m{};
    // The mesh is zeroed, so its fraction is 0 on entry and the default has to be filled in.
    trimesh_clear_tnode_finder(m, r.box, 4);
    EXPECT_EQ(m.finder.fraction, 0.05) << "0 is stored back as 0.05";
    EXPECT_NEAR(m.finder.dx, r.dx, 1e-15);
    EXPECT_NEAR(m.finder.dy, r.dy, 1e-15);
    EXPECT_EQ(m.finder.columns, r.columns);
    EXPECT_EQ(m.finder.rows, r.rows);
    trimesh_free(m);
  }
}

TEST_F(Finders, NodesOnOneLineOrInOnePointAreMerged) {
  nodes(mesh, 2, {{0, 0}, {1, 0}, {2, 0}});
  trimesh_build_tnode_finder(mesh);
  EXPECT_EQ(mesh.finder.rows, 1);
  // 1e-9 from node 2 is inside the tolerance, so its number comes back. (1.5, 0) is 0.5 away from
  // nodes 2 and 3 and is appended after them as node 4.
  EXPECT_EQ(trimesh_new_tnode(mesh, {1, 1e-9}, 1e-6), 2);
  EXPECT_EQ(trimesh_new_tnode(mesh, {1.5, 0}, 1e-6), 4);
  // A single point gives a box with neither width nor height; one bucket must still serve, even
  // for (6, 5), which lies outside that box.
  nodes(other, 2, {{5, 5}});
  trimesh_build_tnode_finder(other);
  EXPECT_EQ(other.finder.columns, 1);
  EXPECT_EQ(other.finder.rows, 1);
  EXPECT_EQ(trimesh_new_tnode(other, {5, 5}, 1e-6), 1);
  EXPECT_EQ(trimesh_new_tnode(other, {6, 5}, 1e-6), 2);
}

// Two triangles of the unit square sharing the diagonal (1,0)-(0,1).
void square(TmeshTest&, tmesh& m, bool swapped) {
  // Both variants share the node numbers; swapping changes the order in which the cells are made,
  // and so their numbers.
  TmeshTest::nodes(m, 4, {{0, 0}, {1, 0}, {0, 1}, {1, 1}});
  if (swapped) TmeshTest::cell(m, {2, 4, 3});
  TmeshTest::cell(m, {1, 2, 3});
  if (!swapped) TmeshTest::cell(m, {2, 4, 3});
}

TEST_F(Finders, APointOnASharedSideGoesToTheLowerNumber) {
  for (bool swapped : {false, true}) {
    tmesh m{};
    square(*this, m, swapped);
    trimesh_build_tfinder(m);
    // The midpoint of the diagonal belongs to both triangles. Getting 1 in both orders shows that
    // the number decides, not the geometry; the next two points lie inside one triangle each and
    // follow the swap.
    EXPECT_EQ(trimesh_find_tcell(m, {0.5, 0.5}, 0), 1);
    EXPECT_EQ(trimesh_find_tcell(m, {0.25, 0.25}, 0), swapped ? 2 : 1);
    EXPECT_EQ(trimesh_find_tcell(m, {0.75, 0.75}, 0), swapped ? 1 : 2);
    trimesh_free(m);
  }
}

// T1 = (0,0),(1,0),(0,1) and T2 = (1,1),(0.3,1),(1,0.3); at p = (0.6, 0.6), inside both
// boxes and outside both cells, the smallest barycentric coordinates are -0.2 in T1 and
// -1/7 in T2.
TEST_F(Finders, TheNearCellIsTheOneWithTheLargestSmallestCoordinate) {
  for (bool t2_first : {true, false}) {
    tmesh m{};
    nodes(m, 4, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0.3, 1}, {1, 0.3}});
    if (t2_first) cell(m, {4, 5, 6});
    cell(m, {1, 2, 3});
    if (!t2_first) cell(m, {4, 5, 6});
    const int32_t t2 = t2_first ? 1 : 2;
    trimesh_build_tfinder(m);
    const pointd p{0.6, 0.6};
    EXPECT_EQ(trimesh_find_tcell(m, p, 0), 0);
    // A tolerance of 0.5 admits both cells, so -1/7 has to win over -0.2 whichever cell is met
    // first.
    EXPECT_EQ(trimesh_find_tcell(m, p, 0.5), t2);
    EXPECT_EQ(trimesh_find_tcell(m, p, 0.15), t2) << "only T2 within";
    // 0.14 and 0.15 bracket 1/7, about 0.1429: the larger lets T2 in and still keeps T1 out at
    // 0.2, the smaller keeps out both.
    EXPECT_EQ(trimesh_find_tcell(m, p, 0.14), 0);
    // With a tolerance of 1e6 the coordinates could reject neither cell, so the 0 has to come from
    // the box test.
    EXPECT_EQ(trimesh_find_tcell(m, {1.1, 0.5}, 1e6), 0) << "outside the box";
    EXPECT_EQ(trimesh_find_tcell(m, {-1, -1}, 1e6), 0);
    trimesh_free(m);
  }
}

TEST_F(Finders, TheCellFinderIsRebuiltOnlyAfterInvalidation) {
  trimesh_resize(list, 1, 1);
  tmesh& m = trimesh_at(list, 1);
  nodes(m, 4, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {5, 5}, {6, 5}, {5, 6}});
  cell(m, {1, 2, 3});
  cell(m, {5, 6, 7});
  EXPECT_EQ(trimesh_find_tcell(m, {0.1, 0.1}, 0), 0) << "no finder yet";
  trimesh_build_tfinder(list);
  EXPECT_EQ(trimesh_find_tcell(m, {0.1, 0.1}, 0), 1);
  // Cell 2 moves next to cell 1; its bits still say (5, 5).
  const int32_t moved[3] = {2, 4, 3};
  // Renoding leaves the finder as it was, and a build skips a mesh whose finder still counts as
  // built. (0.9, 0.9) is therefore missed, although cell 2 now covers it, until the invalidation
  // clears the built mark.
  trimesh_renode(m, 2, moved);
  trimesh_build_tfinder(list);
  EXPECT_EQ(trimesh_find_tcell(m, {0.9, 0.9}, 0), 0);
  trimesh_invalidate_tfinder(list);
  EXPECT_EQ(m.finder.built, 0);
  trimesh_build_tfinder(list);
  EXPECT_EQ(trimesh_find_tcell(m, {0.9, 0.9}, 0), 2);
}

TEST_F(Finders, TheListFormPacksMeshAndCellAndPrefersExactHits) {
  trimesh_resize(list, 200, 200);
  // Mesh 1: a cell near p = (0.6, 0.6); mesh 3: a cell holding it; mesh 2: five cells.
  nodes(trimesh_at(list, 1), 4, {{1, 1}, {0.3, 1}, {1, 0.3}, {0, 0}});
  cell(trimesh_at(list, 1), {1, 2, 3});
  nodes(trimesh_at(list, 3), 4, {{0.5, 0.5}, {0.7, 0.5}, {0.5, 0.7}});
  cell(trimesh_at(list, 3), {1, 2, 3});
  nodes(trimesh_at(list, 2), 4, {{10, 10}, {11, 10}, {10, 11}, {20, 20}, {21, 20}, {20, 21}});
  for (int i = 0; i < 4; ++i) cell(trimesh_at(list, 2), {1, 2, 3});
  cell(trimesh_at(list, 2), {4, 5, 6});
  nodes(trimesh_at(list, 200), 4, {{50, 50}, {51, 50}, {50, 51}});
  cell(trimesh_at(list, 200), {1, 2, 3});
  cell(trimesh_at(list, 200), {1, 2, 3});
  trimesh_build_tfinder(list);
  const int64_t hit = trimesh_find_tcell(list, {20.2, 20.2}, 0);
  // The mesh number times trimesh_pack plus the cell number: 2 * 16777216 + 5.
  EXPECT_EQ(hit, 33554437);
  EXPECT_EQ(trimesh_found(hit).mesh, 2);
  EXPECT_EQ(trimesh_found(hit).cell, 5);
  // Mesh 1 comes first and is near enough at -1/7, but the point lies on a side of the cell in
  // mesh 3, which counts as a hit and wins.
  EXPECT_EQ(trimesh_find_tcell(list, {0.6, 0.6}, 0.5), 3 * trimesh_pack + 1);
  EXPECT_EQ(trimesh_find_tcell(list, {0.62, 0.62}, 0), 0) << "tolerance 0: exact hits only";
  // Here both cells are merely near: the smallest coordinate is about -0.086 in mesh 1 and -0.2 in
  // mesh 3, so mesh 1 wins.
  EXPECT_EQ(trimesh_find_tcell(list, {0.62, 0.62}, 0.5), trimesh_pack + 1);
  // 200 * 16777216 is 3355443200, past the largest signed 32-bit value, so the product has to be
  // formed in 64 bits. Of the two identical cells the lower number is returned.
  const int64_t far = trimesh_find_tcell(list, {50.2, 50.2}, 0);
  EXPECT_EQ(far, 200 * trimesh_pack + 1) << "no 32-bit wrap from mesh 128 on";
  EXPECT_EQ(trimesh_found(far).mesh, 200);
  EXPECT_EQ(trimesh_found(far).cell, 1);
}

}  // namespace
