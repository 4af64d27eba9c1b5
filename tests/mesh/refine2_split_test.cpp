// Longest-side bisection of triangle meshes and its undoing, checked with the mesh
// invariant checkers over the three triangle bases.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "domain/domain.h"
#include "mesh/mesh2.h"
#include "mesh/mesh_fixture.h"
#include "mesh/mesher2.h"
#include "mesh/refine1.h"
#include "mesh/refine2.h"
#include "refine_fixture.h"

using namespace rfix;

namespace {

// Drives the bisection of triangles and its undoing, first at random over three bases and then on
// small meshes whose cuts can be worked out by hand. A split cuts a cell and its neighbour across
// the chosen side, and may first cut that neighbour elsewhere; with recording on, it logs in each
// half what a later merge needs. The checkers return a text of faults, so an empty string means a
// sound mesh. Marks are cleared between a batch of splits and the merges that follow, so neither
// starts with flags left by the other.
const uint8_t k_tri3 = uint8_t(basisfun_code::tri3);

// Holds every monomial up to degree two, so a six- or nine-node cell represents it exactly and a
// three-node cell does not. That is why the random test switches to the linear function for tri3.
double quadratic(double x, double y, double) { return x * x + x * y + 2 * y * y + x - 3 * y + 0.5; }
double linear(double x, double y, double) { return 2 * x - 3 * y + 0.5; }

// Side s lies opposite corner s: side 1 joins corners 2 and 3, side 2 joins 3 and 1, side 3 joins
// 1 and 2. Squares are enough for comparing lengths and avoid the rounding of a root.
double squared_side(const meshes& m, const meshes_cell& c, int s) {
  const meshes_node &a = m.nodes(c.nodes(s % 3 + 1)), &b = m.nodes(c.nodes((s + 1) % 3 + 1));
  return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

class Refine2Bases : public ::testing::TestWithParam<basisfun_code> {};

}  // namespace

TEST_P(Refine2Bases, RandomSplitsAndMergesKeepEveryInvariant) {
  const basisfun_code basis = GetParam();
  const bool curved_order = basis != basisfun_code::tri3;
  // The function lies in the space of the basis, so values carried to new nodes should match it to
  // rounding, and any larger error comes from the transfer itself.
  const field::fn f = curved_order ? quadratic : linear;
  for (unsigned seed : {1u, 2u, 3u}) {
    mesh_holder m;
    square_mesh(*m, basis, 4, 0.25, seed);
    field u(*m, f);
    std::mt19937 rng(seed);
    for (int round = 0; round < 6; ++round) {
      clear_marks(*m);
      for (int i = 0; i < 25; ++i)
        refine2_subdivide2(*m, random_live_cell(*m, rng), uint8_t(basis), u.table, 1, 1);
      // Asserted, not just expected: further rounds on a broken mesh would only bury the first
      // fault. The seed and round in the message are enough to repeat the run.
      ASSERT_EQ(all_invariants(*m, 1.0), "") << "seed " << seed << " round " << round;
      ASSERT_EQ(boundary_lists(*m), "") << "seed " << seed << " round " << round;
      clear_marks(*m);
      int merged = 0;
      for (int i = 0; i < 40; ++i)
        merged += refine2_mergecell2(*m, random_live_cell(*m, rng), uint8_t(basis), 1e300);
      ASSERT_EQ(all_invariants(*m, 1.0), "") << "seed " << seed << " round " << round;
      ASSERT_EQ(boundary_lists(*m), "") << "seed " << seed << " round " << round;
      // Exact but for the element kernel, which rounds the local coordinates it finds in a
      // six- or nine-node cell to single precision (a wrong basis errs by 1e-2 here).
      EXPECT_LT(u.worst(*m, f), curved_order ? 1e-6 : 1e-13) << "seed " << seed;
    }
  }
}

TEST_P(Refine2Bases, SplitsThenMergesGiveTheMeshBackExactly) {
  const basisfun_code basis = GetParam();
  mesh_holder m;
  square_mesh(*m, basis, 3, 0.2, 7);
  // The table is carried along so that splits and compression have rows to keep in step with the
  // nodes. Its values are not checked here, so the quadratic also serves for tri3.
  field u(*m, quadratic);
  const snapshot before(*m);
  const int32_t cells = m->cells.count, nodes = m->nodes.count;
  std::mt19937 rng(11);
  for (int i = 0; i < 40; ++i)
    refine2_subdivide2(*m, random_live_cell(*m, rng), uint8_t(basis), u.table, 1, 1);
  ASSERT_GT(m->cells.count, cells + 40);
  // Deleted cells keep their slots until compression, so the live count is the slot count less the
  // deleted ones.
  const int32_t live = m->cells.count - m->deleted_cells;
  // Merging a pair keeps one cell and drops the other, so getting back to the start takes one
  // dropped cell for each surplus live one.
  EXPECT_EQ(merge_all(*m, 1e300, refine2_mergecell2), live - cells);
  EXPECT_EQ(all_invariants(*m, 1.0), "");
  // Compression has to come before the counts and the snapshot are compared, as both would
  // otherwise see the deleted slots. The node pass takes the table as well, whose rows belong to
  // the nodes.
  meshes_node_compress(*m, u.table);
  meshes_cell_compress(*m);
  EXPECT_EQ(m->cells.count, cells);
  EXPECT_EQ(m->nodes.count, nodes);
  EXPECT_TRUE(snapshot(*m) == before);
  // A leftover entry would let a later merge try to undo a split that is already undone.
  for (int32_t c = 1; c <= cells; ++c) EXPECT_EQ(m->cells(c).split.length, 0) << c;
}

INSTANTIATE_TEST_SUITE_P(Triangles, Refine2Bases,
                         ::testing::Values(basisfun_code::tri3, basisfun_code::tri6,
                                           basisfun_code::tri9),
                         [](const auto& param) { return std::to_string(int(param.param)); });

TEST(Refine2Split, ARightTriangleIsCutThroughItsHypotenuse) {
  mesh_holder m;
  // The squared sides are 2 for b-c and 1 for the two others, so the cut runs from a to the middle
  // of b-c, (0.5, 0.5).
  const int32_t a = add_node(*m, 0, 0), b = add_node(*m, 1, 0), c = add_node(*m, 0, 1);
  const int32_t cell = add_cell(*m, basisfun_code::tri3, {a, b, c});
  m->cells(cell).error = 0.8;
  vectorvd none{};
  refine2_subdivide2(*m, cell, k_tri3, none, 1, 1);
  ASSERT_EQ(m->cells.count, 2);
  ASSERT_EQ(m->nodes.count, 4);
  EXPECT_EQ(m->nodes(4).x, 0.5);
  EXPECT_EQ(m->nodes(4).y, 0.5);
  // Each half gets a quarter of the parent's error: 0.8 / 4 = 0.2.
  EXPECT_EQ(m->cells(1).error, 0.2);
  EXPECT_EQ(m->cells(2).error, 0.2);
  ASSERT_EQ(m->cells(2).split.length, 1);
  // The high field is the cell's place in the group around the new vertex, the low field the
  // corner at which the cell holds that vertex. So cell 2 is first with the vertex at corner 2,
  // and cell 1, with 0x23, is second with it at corner 3.
  EXPECT_EQ(m->cells(2).split(1), 0x12);
  ASSERT_EQ(m->cells(1).split.length, 1);
  EXPECT_EQ(m->cells(1).split(1), 0x23);
  // Only the part of the report on measures is looked at, against the triangle's area of 0.5;
  // conformity and the node lists are asked for on their own below.
  EXPECT_EQ(all_invariants(*m, 0.5).find("measures"), std::string::npos);
  EXPECT_EQ(conformity(*m) + nodecells_reciprocal(*m), "");
}

TEST(Refine2Split, TiesGoToTheLowerSide) {
  // In the first case sides 1 and 2 both have the square 0.25 + 4 = 4.25 against 1 for side 3;
  // side 1 joins (1, 0) and (0.5, 2), whose middle is (0.75, 1). The second case shifts the same
  // corners by one place, so that the tie falls on sides 2 and 3; taking side 3 would give (0.25,
  // 1) instead.
  struct {
    double x[3], y[3];
    double mx, my;  // the new vertex
  } cases[] = {
      {{0, 1, 0.5}, {0, 0, 2}, 0.75, 1},  // sides 1 and 2 longest: side 1
      {{0.5, 0, 1}, {2, 0, 0}, 0.75, 1},  // sides 2 and 3 longest: side 2
  };
  for (const auto& k : cases) {
    mesh_holder m;
    std::vector<int32_t> v;
    for (int i = 0; i < 3; ++i) v.push_back(add_node(*m, k.x[i], k.y[i]));
    add_cell(*m, basisfun_code::tri3, v);
    vectorvd none{};
    refine2_subdivide2(*m, 1, k_tri3, none, 0, 1);
    ASSERT_EQ(m->nodes.count, 4);
    EXPECT_NEAR(m->nodes(4).x, k.mx, 1e-15);
    EXPECT_NEAR(m->nodes(4).y, k.my, 1e-15);
    // The argument 0 after the table turned recording off, so neither half has a history.
    EXPECT_EQ(m->cells(1).split.length + m->cells(2).split.length, 0);
  }
}

TEST(Refine2Split, ANeighbourTakesTheSharedSideWhenItIsNearlyItsLongest) {
  // The cell below (0,0)-(1,0) has that side as its longest; the neighbour above has its
  // longest side from (1,0) to (0,h), the shared side being the given share of it.
  for (double share : {0.95, 0.85}) {
    mesh_holder m;
    // The neighbour's longest side has the square 1 + h * h = 1 / share^2, which makes the shared
    // side of length 1 the wanted share. A share of 0.95 gives h of about 0.33, and 0.85 about
    // 0.62.
    const double h = std::sqrt(1 / (share * share) - 1);
    const int32_t p = add_node(*m, 0, 0), q = add_node(*m, 1, 0), r = add_node(*m, 0.5, -0.3),
                  s = add_node(*m, 0, h);
    add_cell(*m, basisfun_code::tri3, {p, r, q});
    add_cell(*m, basisfun_code::tri3, {q, s, p});
    // The links let the split of cell 1 reach the cell across the shared side; they are set once
    // both cells exist.
    link_nabors(*m);
    vectorvd none{};
    refine2_subdivide2(*m, 1, k_tri3, none, 1, 1);
    EXPECT_EQ(conformity(*m) + nodecells_reciprocal(*m) + positive_measures(*m), "");
    if (share > 0.9) {
      EXPECT_EQ(m->cells.count, 4);
      EXPECT_EQ(m->nodes(5).x, 0.5);
      EXPECT_EQ(m->nodes(5).y, 0);
    } else {
      // The neighbour is first cut at (0.5, h / 2). Its half on the shared side then has sides of
      // 1 and twice about 0.59, so the shared side has become its longest and can be cut in turn.
      EXPECT_GT(m->cells.count, 4);
      EXPECT_NEAR(m->nodes(5).x, 0.5, 1e-15);  // the neighbour's own side first
      EXPECT_NEAR(m->nodes(5).y, h / 2, 1e-15);
    }
  }
}

TEST(Refine2Split, AStraightBoundarySideOfASixNodeCellKeepsItsMidpointAsTheVertex) {
  mesh_holder m;
  square_mesh(*m, basisfun_code::tri6, 2, 0, 3);
  vectorvd none{};
  // The grid's right triangles have their hypotenuses inside; once one is cut, a half has
  // its side on edge 1 (y = 0) as its longest.
  int32_t cell = 0, mid = 0;
  // The outer loop ends at the first cell with a side on edge 1, any of which will do: cutting it
  // is what produces the half wanted below.
  for (int32_t c = 1; c <= m->cells.count && cell == 0; ++c)
    for (int s = 1; s <= 3; ++s)
      if (m->cells(c).bdid[s - 1] == 1) cell = c;
  refine2_subdivide2(*m, cell, uint8_t(basisfun_code::tri6), none, 1, 1);
  cell = 0;
  for (int32_t c = 1; c <= m->cells.count && cell == 0; ++c)
    for (int s = 1; s <= 3; ++s) {
      const meshes_cell& r = m->cells(c);
      const double l = squared_side(*m, r, s);
      // Both comparisons are strict, so the side on edge 1 is the one cut whatever the rule for
      // ties. A six-node cell stores the midpoint of side s at place 3 + s.
      if (r.bdid[s - 1] == 1 && l > squared_side(*m, r, s % 3 + 1) &&
          l > squared_side(*m, r, (s + 1) % 3 + 1))
        cell = c, mid = r.nodes(3 + s);
    }
  ASSERT_GT(cell, 0);
  const int32_t nodes = m->nodes.count;
  refine2_subdivide2(*m, cell, uint8_t(basisfun_code::tri6), none, 1, 1);
  EXPECT_EQ(all_invariants(*m, 1.0) + boundary_lists(*m), "");
  // Alone on the boundary: three new side midpoints, the old midpoint a vertex of both
  // halves between two of them in the edge's list.
  EXPECT_EQ(m->nodes.count, nodes + 3);
  EXPECT_EQ(m->nodes(mid).nodecells.length, 2);
  const vectorl& l = m->bnodes(1);
  const int32_t at = vectorl_inlist(l, mid);
  // The midpoint may stand neither first nor last, or the reads at - 1 and at + 1 below would
  // leave the list.
  ASSERT_GT(at, 1);
  ASSERT_LT(at, l.length);
  // Numbers above the old node count belong to nodes this split made.
  EXPECT_GT(l(at - 1), nodes);
  EXPECT_GT(l(at + 1), nodes);
}

TEST(Refine2Merge, TheThresholdExampleAndTheSummedErrors) {
  for (double threshold : {0.003, 0.004}) {
    mesh_holder m;
    const int32_t p = add_node(*m, 0, 0), q = add_node(*m, 1, 0), r = add_node(*m, 0.5, -0.4),
                  s = add_node(*m, 0.5, 0.4);
    add_cell(*m, basisfun_code::tri3, {p, r, q});
    add_cell(*m, basisfun_code::tri3, {q, s, p});
    link_nabors(*m);
    vectorvd none{};
    refine2_subdivide2(*m, 1, k_tri3, none, 1, 1);
    ASSERT_EQ(m->cells.count, 4);
    const int32_t M = 5;
    ASSERT_EQ(mesh2_order_nodecells(*m, M), m->nodes(M).nodecells(1));
    // The cells by their places around M, each with a different error.
    int32_t at_place[5] = {};
    // The high field of a cell's last entry is its place from 1 to 4, so element 0 of the array
    // stays unused.
    for (int32_t c = 1; c <= 4; ++c) at_place[refine1_high(m->cells(c))] = c;
    for (int place = 1; place <= 4; ++place) m->cells(at_place[place]).error = 0.001 * place;
    // The places run counter-clockwise around M, as the walk around a node does.
    for (int place = 1; place <= 4; ++place) {
      // The cross product of the two centroids' offsets from M, which lies at (0.5, 0), is
      // positive when the next place is a turn to the left. The index place % 4 + 1 wraps from 4
      // back to 1.
      const double* c0 = m->cells(at_place[place]).centroid;
      const double* c1 = m->cells(at_place[place % 4 + 1]).centroid;
      EXPECT_GT((c0[0] - 0.5) * (c1[1] - 0) - (c0[1] - 0) * (c1[0] - 0.5), 0) << place;
    }
    clear_marks(*m);
    const uint16_t merged = refine2_mergecell2(*m, at_place[1], k_tri3, threshold);
    // The errors run from 0.001 to 0.004. At 0.003 the cell in place 4 is above the threshold,
    // which keeps the whole group; at 0.004 it is equal to it, which is enough to merge.
    if (threshold < 0.004) {
      EXPECT_EQ(merged, 0);
      EXPECT_EQ(m->cells.count, 4);
      continue;
    }
    EXPECT_EQ(merged, 2);
    EXPECT_EQ(m->cells.count - m->deleted_cells, 2);
    // The kept cells carry the sums of their pairs: places 1 and 4 give 0.001 + 0.004, places 2
    // and 3 give 0.002 + 0.003.
    EXPECT_DOUBLE_EQ(m->cells(at_place[1]).error, 0.005);
    EXPECT_DOUBLE_EQ(m->cells(at_place[2]).error, 0.005);
    EXPECT_EQ(m->cells(at_place[1]).flags[refine2_merged_mark], 1);
    EXPECT_EQ(conformity(*m) + nodecells_reciprocal(*m), "");
  }
}

TEST(Refine2Merge, UnrecordedOrLaterSplitGroupsStay) {
  mesh_holder m;
  square_mesh(*m, basisfun_code::tri3, 2, 0, 5);
  vectorvd none{};
  // Recording is off here, so even a boundless threshold finds nothing to undo.
  refine2_subdivide2(*m, 1, k_tri3, none, 0, 1);
  clear_marks(*m);
  for (int32_t c = 1; c <= m->cells.count; ++c)
    EXPECT_EQ(refine2_mergecell2(*m, c, k_tri3, 1e300), 0);
  mesh_holder n;
  square_mesh(*n, basisfun_code::tri3, 2, 0, 5);
  const int32_t cells = n->cells.count;
  refine2_subdivide2(*n, 1, k_tri3, none, 1, 1);
  const int32_t first = n->nodes.count;  // the first split's vertex
  refine2_subdivide2(*n, n->cells.count, k_tri3, none, 1, 1);
  clear_marks(*n);
  int named = 0;
  for (int32_t c = 1; c <= n->cells.count; ++c) {
    const meshes_cell& r = n->cells(c);
    // The length is tested first because the low field is read from the last entry. Such a cell's
    // own history still names the first vertex, but another cell of that group was split again, so
    // the group must not be merged yet.
    if (r.alive && r.split.length > 0 && r.nodes(refine1_low(r)) == first) {
      ++named;
      EXPECT_EQ(refine2_mergecell2(*n, c, k_tri3, 1e300), 0) << c;
    }
  }
  // Guards against a loop that found no such cell and so checked nothing.
  EXPECT_GT(named, 0);
  // Undone latest first, both go.
  merge_all(*n, 1e300, refine2_mergecell2);
  EXPECT_EQ(n->cells.count - n->deleted_cells, cells);
  EXPECT_EQ(all_invariants(*n, 1.0), "");
}

TEST(Refine2Split, RepeatedSplitsAtACornerKeepTheAnglesAwayFromZero) {
  mesh_holder m;
  square_mesh(*m, basisfun_code::tri3, 4, 0, 2);
  const double start = min_angle(*m);
  vectorvd none{};
  for (int i = 0; i < 60; ++i) {
    // The live cell holding the corner (0, 0).
    int32_t at = 0;
    for (int32_t c = 1; c <= m->cells.count && at == 0; ++c)
      if (m->cells(c).alive)
        for (int k = 1; k <= 3; ++k)
          if (m->nodes(m->cells(c).nodes(k)).x == 0 && m->nodes(m->cells(c).nodes(k)).y == 0)
            at = c;
    refine2_subdivide2(*m, at, k_tri3, none, 1, 1);
  }
  // The grid starts with 32 cells, and 60 splits of one cell each would reach only 92; the rest
  // come from cuts passed on to neighbours.
  EXPECT_GT(m->cells.count, 150);
  EXPECT_EQ(all_invariants(*m, 1.0) + boundary_lists(*m), "");
  // Half the smallest starting angle is the classical lower bound for repeated longest-side
  // bisection; the small allowance covers rounding.
  EXPECT_GE(min_angle(*m), start / 2 - 1e-9);
}

TEST(Refine2Split, NewVerticesOfACurvedEdgeLieOnItWithTheCurvedSwitch) {
  for (uint8_t curved : {uint8_t(1), uint8_t(0)}) {
    mesh_holder m;
    const std::vector<int32_t> v = arc_domain(*m, {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}}, true);
    add_cell(*m, basisfun_code::tri3, v);
    vector2l_resize(m->bnodes, 3, 3);
    // The list of edge 1 gets the two ends of the arc before the side ids are worked out. The arc
    // faces corner 3, hence the id expected in bdid[2].
    vectorl_one_more(m->bnodes(1), v[0]);
    vectorl_one_more(m->bnodes(1), v[1]);
    m->flags[mesh2_curved_take_basis] = curved;
    mesh2_fix_bdid2(*m, 1);
    ASSERT_EQ(m->cells(1).bdid[2], 1);
    vectorvd none{};
    refine2_subdivide2(*m, 1, k_tri3, none, 1, 1);
    const meshes_node& M = m->nodes(4);
    EXPECT_EQ(M.kind, meshes_edge);
    EXPECT_EQ(M.number, 1);
    // With the switch on, the vertex is at distance 1 from the centre; with it off, it stays at
    // the chord's middle (0.5, 0.5), at sqrt(0.5). Either way it belongs to edge 1 and goes
    // between the ends in its list.
    EXPECT_NEAR(std::hypot(M.x, M.y), curved ? 1.0 : std::sqrt(0.5), 1e-15);
    ASSERT_EQ(m->bnodes(1).length, 3);
    EXPECT_EQ(m->bnodes(1)(2), 4);
  }
}

TEST(Refine2Split, ACurvedBoundarySideCountsLongerOnlyInACurvedCell) {
  // Side 1 of the cell lies on the unit circle's arc from (1, 0) to (0, 1): its chord (2 by
  // squares) is shorter than sides 2 and 3 (2.5), but lengthened by 1 + 2 / 1 it is the
  // longest of a six-node cell.
  for (basisfun_code shape : {basisfun_code::tri6, basisfun_code::tri3}) {
    mesh_holder m;
    const std::vector<int32_t> ends = arc_domain(*m, {{1, 0, 0}, {0, 1, 0}}, false);
    const int32_t v1 = add_node(*m, -0.5, -0.5), v2 = ends[0], v3 = ends[1];
    const std::vector<int32_t> nodes = straight_nodes(*m, basisfun_code::tri6, {v1, v2, v3});
    const int32_t arc_mid = nodes[3];
    m->nodes(arc_mid).x = m->nodes(arc_mid).y = std::sqrt(0.5);
    add_cell(*m, basisfun_code::tri6, nodes);
    mesh2_fix_bdid2(*m, 1);
    ASSERT_EQ(m->cells(1).bdid[0], 1);
    // Only the cell's own basis changes; its six nodes stay, and the split is asked for six-node
    // cells in both runs.
    m->cells(1).basis = shape;
    vectorvd none{};
    refine2_subdivide2(*m, 1, uint8_t(basisfun_code::tri6), none, 0, 1);
    // The split side's old midpoint is the vertex both halves share.
    const int32_t side1 = nodes[3], side2 = nodes[4];
    // For the straight shape, sides 2 and 3 tie at 2.5 and the lower one, side 2, is cut.
    const int32_t vertex = shape == basisfun_code::tri6 ? side1 : side2;
    // Counts corners only, so a node that stayed a side midpoint adds nothing; 2 means that both
    // halves have it as a corner.
    int as_vertex = 0;
    for (int32_t c = 1; c <= 2; ++c)
      for (int k = 1; k <= 3; ++k) as_vertex += m->cells(c).nodes(k) == vertex;
    EXPECT_EQ(as_vertex, 2) << int(shape);
  }
}

TEST(Refine2Split, ABoundaryListWithoutTheSideIsFatal) {
  mesh_holder m;
  square_mesh(*m, basisfun_code::tri3, 1, 0, 1);
  // Both cells of the single square have their hypotenuse inside; once it is cut, the
  // halves' boundary sides are their longest. Their ends no longer stand side by side in
  // the corrupted list of edge 1.
  vectorvd none{};
  refine2_subdivide2(*m, 1, k_tri3, none, 1, 1);
  vectorl& l = m->bnodes(1);
  ASSERT_EQ(l.length, 2);
  // The stray node goes in between the two ends of the edge, so the side to be cut is no longer a
  // neighbouring pair in the list.
  vectorl_insert(l, 2, add_node(*m, 0.5, 0.7));
  int32_t cell = 0;
  for (int32_t c = 1; c <= m->cells.count; ++c)
    for (int s = 0; s < 3; ++s)
      if (m->cells(c).bdid[s] == 1) cell = c;
  ASSERT_GT(cell, 0);
  debug_file dbg;
  EXPECT_EQ(fatal_message([&] { refine2_subdivide2(*m, cell, k_tri3, none, 1, 1); }),
            "Tangled Boundary List IN refine2_subdivide2_0");
  EXPECT_NE(dbg.text().find("INSERT_BNODE SEG 1"), std::string::npos);
}

TEST(Refine2Shape, EqualnessIsNearOneForAnEquilateralTriangle) {
  mesh_holder m;
  const int32_t a = add_node(*m, 0, 0), b = add_node(*m, 1, 0),
                c = add_node(*m, 0.5, std::sqrt(0.75)), d = add_node(*m, 0, 1);
  // The measure is twice the signed area over a constant times the sum of the squared sides. Here
  // that is 0.8660254 / 0.866, or about 1.00003, which is why the result may pass 1 slightly.
  EXPECT_NEAR(refine2_equalness(*m, a, b, c), std::sqrt(0.75) / (0.2886666666666667 * 3), 1e-15);
  EXPECT_GT(refine2_equalness(*m, a, b, c), 1);
  EXPECT_LT(refine2_equalness(*m, a, b, c), 1.0001);
  EXPECT_NEAR(refine2_equalness(*m, a, b, d), 1 / (0.2886666666666667 * 4), 1e-15);
  // The same corners in clockwise order turn the area, and so the result, negative.
  EXPECT_LT(refine2_equalness(*m, a, d, b), 0);
}

TEST(Refine2Shape, ThreeSixNodeCellsAroundANodeMergeIntoOne) {
  mesh_holder m;
  const int32_t a1 = add_node(*m, 0, 0), a2 = add_node(*m, 1, 0), a3 = add_node(*m, 0.5, 1),
                p = add_node(*m, 0.5, 0.4);
  auto mid = [&](int32_t u, int32_t v) {
    return add_node(*m, 0.5 * (m->nodes(u).x + m->nodes(v).x),
                    0.5 * (m->nodes(u).y + m->nodes(v).y));
  };
  const int32_t m1 = mid(p, a1), m2 = mid(p, a2), m3 = mid(p, a3), o1 = mid(a2, a3),
                o2 = mid(a3, a1), o3 = mid(a1, a2);
  // Each cell lists p first and then its side nodes in the order of the opposite corners: o3
  // between a1 and a2, m2 between a2 and p, m1 between p and a1.
  add_cell(*m, basisfun_code::tri6, {p, a1, a2, o3, m2, m1});
  add_cell(*m, basisfun_code::tri6, {p, a2, a3, o1, m3, m2});
  add_cell(*m, basisfun_code::tri6, {p, a3, a1, o2, m1, m3});
  link_nabors(*m);
  for (int32_t c = 1; c <= 3; ++c) m->cells(c).error = 0.1 * c;
  EXPECT_EQ(all_invariants(*m, 0.5), "");
  EXPECT_EQ(refine2_merge63(*m, a1), 0);  // a corner with two cells
  ASSERT_EQ(refine2_merge63(*m, p), 1);
  EXPECT_EQ(m->cells.count - m->deleted_cells, 1);
  // Of the ten nodes, p and the three midpoints on the spokes go, leaving three corners and three
  // outer midpoints.
  EXPECT_EQ(m->nodes.count - m->deleted_nodes, 6);
  EXPECT_EQ(m->nodes(p).alive + m->nodes(m1).alive + m->nodes(m2).alive + m->nodes(m3).alive, 0);
  EXPECT_NEAR(m->cells(1).error, 0.6, 1e-15);
  const meshes_cell& k = m->cells(1);
  // Each side node sits at the middle of its side.
  for (int s = 1; s <= 3; ++s) {
    const meshes_node &u = m->nodes(k.nodes(s % 3 + 1)), &v = m->nodes(k.nodes((s + 1) % 3 + 1)),
                      &w = m->nodes(k.nodes(3 + s));
    EXPECT_EQ(w.x, 0.5 * (u.x + v.x)) << s;
    EXPECT_EQ(w.y, 0.5 * (u.y + v.y)) << s;
  }
  EXPECT_EQ(conformity(*m) + nodecells_reciprocal(*m) + positive_measures(*m), "");
  EXPECT_NEAR(measure_sum(*m), 0.5, 1e-15);
}
