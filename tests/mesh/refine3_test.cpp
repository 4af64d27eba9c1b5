// Longest-edge bisection of tetrahedron meshes and its undoing, over the three bases.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "domain/domain.h"
#include "mesh/mesh2.h"
#include "mesh/mesh3.h"
#include "mesh/mesh_fixture.h"
#include "mesh/refine1.h"
#include "mesh/refine2.h"
#include "mesh/refine3.h"
#include "problem/problem_fixture.h"
#include "refine_fixture.h"
#include "symbolic/symdat.h"
#include "symbolic/treedif.h"
#include "symbolic/trees.h"

using namespace rfix;

namespace {

// Drives the bisection of tetrahedra and its undoing on small cubes, lone cells and a curved
// domain edge. A split cuts the whole fan of cells around one edge, and a merge takes a whole
// recorded fan back or leaves it. Random runs check the mesh and the values carried to new nodes,
// while hand-made cells pin down which edge is cut and where its new vertex goes. Marks are
// cleared between a batch of splits and the merges that follow.
double cubic(double x, double y, double z) {
  return x * x * x - 2 * x * y * z + y * y * z + 3 * z * z - x + 0.25;
}
double quadratic(double x, double y, double z) { return x * x - x * y + 2 * z * z + y - z + 0.5; }
double linear(double x, double y, double z) { return 2 * x - y + 3 * z + 0.5; }

using fn = field::fn;

// Picks a polynomial of the highest degree the basis holds in full: one for tet4, two for tet10,
// three for tet20. Values carried through splits and merges can then be compared with it directly.
fn exact_for(basisfun_code b) {
  return b == basisfun_code::tet20 ? cubic : b == basisfun_code::tet10 ? quadratic : linear;
}

void cube_mesh(meshes& m, basisfun_code basis, int n, double jitter, unsigned seed) {
  cube_tet4(m, n, jitter, seed);
  if (basis != basisfun_code::tet4) meshpde3_midsides3(nullptr, m, basis);
  // Every cell keeps the mesh basis as its geometry, as the checkers read it.
  m.flags[mesh2_fixed_take_basis] = 1;
  // A known error of 1 in each cell lets the tests below tell the shares that splits hand out and
  // merges add up.
  for (int32_t c = 1; c <= m.cells.count; ++c) m.cells(c).error = 1;
}

// The invariants a mesh without a domain keeps (its boundary sides carry no ids).
std::string invariants3(const meshes& m, double volume) {
  std::string f = conformity(m) + positive_measures(m) + nodecells_reciprocal(m);
  if (std::fabs(measure_sum(m) - volume) > 1e-12) f += "volumes do not add up\n";
  return f;
}

class Refine3Bases : public ::testing::TestWithParam<basisfun_code> {};

}  // namespace

TEST_P(Refine3Bases, RandomSplitsAndMergesKeepEveryInvariant) {
  const basisfun_code basis = GetParam();
  const fn f = exact_for(basis);
  for (unsigned seed : {1u, 2u}) {
    mesh_holder m;
    cube_mesh(*m, basis, 2, 0.2, seed);
    field u(*m, f);
    std::mt19937 rng(seed);
    for (int round = 0; round < 4; ++round) {
      clear_marks(*m);
      for (int i = 0; i < 12; ++i)
        refine3_subdivide3(nullptr, *m, random_live_cell(*m, rng), uint8_t(basis), u.table, 1);
      ASSERT_EQ(invariants3(*m, 1.0), "") << "seed " << seed << " round " << round;
      clear_marks(*m);
      for (int i = 0; i < 30; ++i)
        refine3_mergecell3(*m, random_live_cell(*m, rng), uint8_t(basis), 1e300);
      ASSERT_EQ(invariants3(*m, 1.0), "") << "seed " << seed << " round " << round;
      // One bound serves the three bases, since each is paired with a function it represents
      // exactly.
      EXPECT_LT(u.worst(*m, f), 1e-9) << "seed " << seed << " round " << round;
    }
  }
}

TEST_P(Refine3Bases, SplitsThenMergesGiveTheMeshBackExactly) {
  const basisfun_code basis = GetParam();
  mesh_holder m;
  cube_mesh(*m, basis, 2, 0.15, 4);
  field u(*m, exact_for(basis));
  const snapshot before(*m);
  const int32_t cells = m->cells.count, nodes = m->nodes.count;
  std::mt19937 rng(9);
  for (int i = 0; i < 25; ++i)
    refine3_subdivide3(nullptr, *m, random_live_cell(*m, rng), uint8_t(basis), u.table, 1);
  ASSERT_GT(m->cells.count, cells + 25);
  // The surplus of live cells over the start, taken before the merges delete any.
  const int32_t made = m->cells.count - m->deleted_cells - cells;
  EXPECT_EQ(merge_all(*m, 1e300, refine3_mergecell3),
            made);  // each kept cell swallowed one partner
  EXPECT_EQ(invariants3(*m, 1.0), "");
  meshes_node_compress(*m, u.table);
  meshes_cell_compress(*m);
  EXPECT_EQ(m->cells.count, cells);
  EXPECT_EQ(m->nodes.count, nodes);
  EXPECT_TRUE(snapshot(*m) == before);
}

TEST_P(Refine3Bases, FansMakeOneCellPerCellAndTheirCountOfNodes) {
  const basisfun_code basis = GetParam();
  // An edge inside the mesh with six cells has six corners around it. For tet10 the old midpoint
  // becomes the vertex, and the new midpoints are two on the half edges and six on the spokes. For
  // tet20 there are 1 vertex, 4 + 12 edge nodes and 12 + 6 face nodes, 35 in all, less the 8 old
  // nodes of the edge and its faces: 27.
  const int per_interior[3] = {1, 6 + 2, 4 * 6 + 3};  // the cube's diagonal: six cells
  // A lone cell has two corners around the edge and two faces on it. For tet20 that makes 1 + 4 +
  // 4 + 4 + 1 = 14 new nodes less 4 old ones, which is 10.
  const int per_boundary[3] = {1, 1 + 3, 4 * 1 + 6};  // a lone cell
  const int which = basis == basisfun_code::tet4 ? 0 : basis == basisfun_code::tet10 ? 1 : 2;
  {
    mesh_holder m;
    cube_mesh(*m, basis, 1, 0, 1);
    ASSERT_EQ(m->cells.count, 6);
    const int32_t nodes = m->nodes.count;
    vectorvd none{};
    refine3_subdivide3(nullptr, *m, 1, uint8_t(basis), none, 1);
    EXPECT_EQ(m->cells.count, 12);
    EXPECT_EQ(m->nodes.count - nodes, per_interior[which]);
    EXPECT_EQ(invariants3(*m, 1.0), "");
    // Every cell around the diagonal took part: each half has a quarter of the error.
    for (int32_t c = 1; c <= 12; ++c) EXPECT_EQ(m->cells(c).error, 0.25) << c;
    clear_marks(*m);
    // The halves have errors of 0.25, within the threshold, and six pairs each lose one cell. The
    // sum 0.25 + 0.25 gives the 0.5 expected below.
    EXPECT_EQ(refine3_mergecell3(*m, 1, uint8_t(basis), 0.5), 6);
    EXPECT_EQ(m->cells.count - m->deleted_cells, 6);
    EXPECT_EQ(m->cells(1).error, 0.5);
  }
  {
    mesh_holder m;
    cube_mesh(*m, basis, 1, 0, 1);
    // Strips the cube down to cell 1. Each cell is taken off the lists of its nodes before it
    // goes, since the loop after this one finds unused nodes by their empty lists.
    for (int32_t c = 6; c >= 2; --c) {
      const meshes_cell& r = m->cells(c);
      for (int k = 1; k <= r.nodes.length; ++k) meshes_delete_nodecell(*m, r.nodes(k), c);
      meshes_delete_cell(*m, c);
    }
    for (int32_t v = m->nodes.count; v >= 1; --v)
      if (m->nodes(v).nodecells.length == 0) meshes_delete_node(*m, v);
    // Closes the gaps, so that the node count taken below is the number of live nodes and its
    // growth is what the split adds.
    meshes_node_compress(*m);
    const double volume = measure_sum(*m);
    const int32_t nodes = m->nodes.count;
    vectorvd none{};
    refine3_subdivide3(nullptr, *m, 1, uint8_t(basis), none, 1);
    EXPECT_EQ(m->cells.count, 2);
    EXPECT_EQ(m->nodes.count - nodes, per_boundary[which]);
    EXPECT_EQ(invariants3(*m, volume), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Tetrahedra, Refine3Bases,
                         ::testing::Values(basisfun_code::tet4, basisfun_code::tet10,
                                           basisfun_code::tet20),
                         [](const auto& param) { return std::to_string(int(param.param)); });

TEST(Refine3Split, EqualEdgesGoToEdgeFive) {
  mesh_holder m;
  // A regular tetrahedron: the six edges all have the square 8, so the order of preference alone
  // decides.
  const double v[4][3] = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
  std::vector<int32_t> n;
  for (auto& p : v) n.push_back(add_node(*m, p[0], p[1], p[2]));
  add_cell(*m, basisfun_code::tet4, n);
  if (triple(*m, m->cells(1)) < 0) std::swap(m->cells(1).nodes(3), m->cells(1).nodes(4));
  // The ends are read from the cell, not from the list of added nodes, because the swap above may
  // have changed corner 3. Edge five joins corners 2 and 3.
  const int32_t p = m->cells(1).nodes(2), q = m->cells(1).nodes(3);
  vectorvd none{};
  refine3_subdivide3(nullptr, *m, 1, uint8_t(basisfun_code::tet4), none, 0);
  ASSERT_EQ(m->nodes.count, 5);
  EXPECT_EQ(m->nodes(5).x, 0.5 * (m->nodes(p).x + m->nodes(q).x));
  EXPECT_EQ(m->nodes(5).y, 0.5 * (m->nodes(p).y + m->nodes(q).y));
  EXPECT_EQ(m->nodes(5).z, 0.5 * (m->nodes(p).z + m->nodes(q).z));
}

TEST(Refine3Merge, AGroupWithOneCellAboveTheThresholdStays) {
  mesh_holder m;
  cube_mesh(*m, basisfun_code::tet4, 1, 0, 1);
  vectorvd none{};
  refine3_subdivide3(nullptr, *m, 1, uint8_t(basisfun_code::tet4), none, 1);
  clear_marks(*m);
  m->cells(9).error = 0.3;
  // Eleven cells have an error of 0.25, equal to the threshold, and would pass; the one at 0.3
  // keeps the whole fan. Raising the threshold to exactly 0.3 lets all six pairs merge.
  EXPECT_EQ(refine3_mergecell3(*m, 1, uint8_t(basisfun_code::tet4), 0.25), 0);
  EXPECT_EQ(refine3_mergecell3(*m, 1, uint8_t(basisfun_code::tet4), 0.3), 6);
  EXPECT_EQ(invariants3(*m, 1.0), "");
  // Unrecorded splits are never undone.
  mesh_holder n;
  cube_mesh(*n, basisfun_code::tet4, 1, 0, 1);
  refine3_subdivide3(nullptr, *n, 1, uint8_t(basisfun_code::tet4), none, 0);
  clear_marks(*n);
  for (int32_t c = 1; c <= n->cells.count; ++c)
    EXPECT_EQ(refine3_mergecell3(*n, c, uint8_t(basisfun_code::tet4), 1e300), 0);
}

namespace {

// A problem whose domain is the quarter of the unit circle of arc_domain, extruded from the
// plane z = 0.
class Refine3Curved : public ProblemTable {
 protected:
  // Both parts are registered before fresh() makes a problem, whose sym and dom it goes on to use.
  void SetUp() override {
    ProblemTable::SetUp();
    symdat_register();
    domain_register_part();
  }
  // A new problem in place of the last one.
  void fresh() {
    if (p != nullptr) pdedat_free_pde(p);
    p = pdedat_new_pde((dir_ + "/r3.pde").c_str());
    pdedat_current = p;
    // The pool is switched to the new problem before any tree is made, so that the trees below are
    // built in its own nodes. The surface comes first, as its gradient is derived from it.
    trees_pool_use(&p->sym->nodes);
    trees_one_more(p->dom->surfaces, trees_new_real(0));
    trees_one_more(p->dom->gradients, treedif_gradient2(p->dom->surfaces[1]));
  }
  pde* p = nullptr;
};

}  // namespace

TEST_F(Refine3Curved, ANewVertexOnACurvedDomainEdgeIsMovedOntoItOnlyWithTheCurvedSwitch) {
  // The edge runs from (1, 0) to (0, 1) on the unit circle: its chord's middle (1/2, 1/2)
  // moves out along the radius to (1/sqrt 2, 1/sqrt 2), in the plane z = 0.
  const double r = std::sqrt(0.5);
  for (uint8_t curved : {uint8_t(1), uint8_t(0)})
    for (bool with_problem : {true, false}) {
      // Each case starts from a new problem, because the arc's domain is built in p->dom.
      fresh();
      mesh_holder m;
      const std::vector<int32_t> ends = arc_domain(*m, {{1, 0, 0}, {0, 1, 0}}, false, p->dom);
      // The edge a-b has the square 2, while the others stay below 0.75, so it is the one that is
      // cut.
      const int32_t a = ends[0], b = ends[1], c = add_node(*m, 0.6, 0.6, 0.4),
                    d = add_node(*m, 0.4, 0.4, -0.4);
      add_cell(*m, basisfun_code::tet4, {a, b, c, d});
      if (triple(*m, m->cells(1)) < 0) std::swap(m->cells(1).nodes(3), m->cells(1).nodes(4));
      vector2l_resize(m->bnodes, 1, 1);
      vectorl_one_more(m->bnodes(1), a);
      vectorl_one_more(m->bnodes(1), b);
      m->flags[mesh2_curved_take_basis] = curved;
      vectorvd none{};
      refine3_subdivide3(with_problem ? p : nullptr, *m, 1, uint8_t(basisfun_code::tet4), none, 1);
      // The move needs both the switch and a problem; with either one missing, the vertex stays at
      // (1/2, 1/2). In all four cases it still counts as a node of edge 1 and enters that edge's
      // list between a and b.
      const bool moved = curved && with_problem;
      const meshes_node& M = m->nodes(5);
      EXPECT_EQ(M.kind, meshes_edge);
      EXPECT_EQ(M.number, 1);
      EXPECT_NEAR(M.x, moved ? r : 0.5, 1e-15);
      EXPECT_NEAR(M.y, moved ? r : 0.5, 1e-15);
      EXPECT_EQ(M.z, 0);
      ASSERT_EQ(m->bnodes(1).length, 3);
      EXPECT_EQ(m->bnodes(1)(2), 5);
      // The domain is the problem's, so the mesh lets go of it before its holder ends.
      m->dom = nullptr;
    }
}

TEST(Refine3Split, ACellAroundTheEdgeTakesItWhenItIsNearlyItsLongest) {
  // Two cells on the face a b c; the second one's longest edge runs from b to its apex e,
  // the edge a-b being the given share of it.
  for (double share : {0.95, 0.85}) {
    mesh_holder m;
    // The edge b-e has the square 1 + 0.09 + z * z, set equal to 1 / share^2. This needs a share
    // below about 0.957, or the root would be of a negative number; 0.95 gives z of about 0.13,
    // and 0.85 about 0.54.
    const double z = std::sqrt(1 / (share * share) - 1.09);
    const int32_t a = add_node(*m, 0, 0, 0), b = add_node(*m, 1, 0, 0),
                  c = add_node(*m, 0.5, 0.3, 0), d = add_node(*m, 0.5, 0.1, 0.3),
                  e = add_node(*m, 0, 0.3, -z);
    for (const std::vector<int32_t>& v :
         {std::vector<int32_t>{a, b, c, d}, std::vector<int32_t>{a, b, c, e}}) {
      const int32_t k = add_cell(*m, basisfun_code::tet4, v);
      // Swapping two corners makes the volume positive. It has to happen before the cells are
      // linked, as the numbering of the sides follows the order of the corners.
      if (triple(*m, m->cells(k)) < 0) std::swap(m->cells(k).nodes(3), m->cells(k).nodes(4));
    }
    link_nabors(*m);
    const double volume = measure_sum(*m);
    vectorvd none{};
    refine3_subdivide3(nullptr, *m, 1, uint8_t(basisfun_code::tet4), none, 1);
    EXPECT_EQ(invariants3(*m, volume), "");
    if (share > 0.9) {
      // Both cells accept a-b, so one new node at its middle turns two cells into four.
      EXPECT_EQ(m->cells.count, 4);
      EXPECT_EQ(m->nodes.count, 6);
      EXPECT_EQ(m->nodes(6).x, 0.5);
      EXPECT_EQ(m->nodes(6).y, 0);
    } else {
      EXPECT_GT(m->cells.count, 4);
      EXPECT_NEAR(m->nodes(6).x, 0.5, 1e-15);  // the second cell's own edge b-e first
      EXPECT_NEAR(m->nodes(6).z, -z / 2, 1e-15);
    }
  }
}
