// The global layout: link rows, unknown numbers and the global pattern on small meshes,
// renumbering and the maps after it, SCALAR and constraint rows, the block scatter and the
// symmetry probe.
#include "assembly/loading.h"

#include <set>

#include "assembly/sysdat.h"
#include "assembly_fixture.h"
#include "linalg/bigmatx.h"
#include "mesh/mesh_fixture.h"
#include "symbolic/constrn.h"
#include "symbolic/treeval.h"

namespace {

using B = basisfun_code;
using namespace mfix;

// The columns come back in stored order, so comparing the result with a list checks the ordering
// of the row as well as its contents.
std::vector<int32_t> columns(const sparsemx& m, int32_t i) {
  std::vector<int32_t> c;
  for (int32_t k = 1; k <= m.row(i).length; ++k) c.push_back(m.row(i).index(k));
  return c;
}
// Both ends are included; b below a gives an empty list.
std::vector<int32_t> range(int32_t a, int32_t b) {
  std::vector<int32_t> r;
  for (int32_t k = a; k <= b; ++k) r.push_back(k);
  return r;
}

// Every test builds its mesh and sets variables and constraints first, then calls
// loading_map_matrix; the accessors below read the link matrix, the global matrix and the unknown
// numbers which that call lays out.
class Loading : public AssemblyTest {
 protected:
  // Two triangles over the unit square, sharing the diagonal from node 1 to node 3.
  void two_triangles() {
    // The corners run counter-clockwise as nodes 1 to 4. Nodes 1 and 3 end up in both cells, node
    // 2 only in the first and node 4 only in the second, which is what makes the expected rows
    // differ.
    add_node(mesh(), 0, 0);
    add_node(mesh(), 1, 0);
    add_node(mesh(), 1, 1);
    add_node(mesh(), 0, 1);
    add_cell(mesh(), B::tri3, {1, 2, 3});
    add_cell(mesh(), B::tri3, {1, 3, 4});
    link_nabors(mesh());
  }
  // Adds constraints without any content, since the layout tests depend only on how many there
  // are. It has to run before loading_map_matrix to be counted.
  void constraints(int n) {
    for (int k = 0; k < n; ++k) constrn_new_constraint(defs().constraints);
  }
  sparsemx& link() { return *problem_->sys->sparse.link; }
  sparsemx& big() { return *problem_->sys->sparse.jacobian; }
  // v runs past the nodal variables: SCALARs follow them, then the constraints, and for those the
  // second index is 1 instead of a node. With two nodal variables and one constraint, unknown(3,
  // 1) is the constraint's number.
  int32_t unknown(int v, int32_t node) { return problem_->sys->mnest(v)(node); }
};

TEST_F(Loading, TwoTrianglesLinkAndNumberTheirNodes) {
  two_triangles();
  loading_map_matrix(problem_, 1);
  // A row links a node to all nodes of the cells that hold it, itself included. Nodes 1 and 3 lie
  // on the shared diagonal and so see the whole square.
  EXPECT_EQ(columns(link(), 1), range(1, 4));
  EXPECT_EQ(columns(link(), 3), range(1, 4));
  EXPECT_EQ(columns(link(), 2), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(columns(link(), 4), (std::vector<int32_t>{1, 3, 4}));
  EXPECT_EQ(big().length, 4);
  EXPECT_EQ(loading_node_unknowns(problem_), 4);
}

TEST_F(Loading, APeriodicImageCouplesWithItsPartnersNeighbours) {
  two_triangles();
  vectorll_insert(mesh().periodic, 2, 4);  // node 4 is the image of node 2
  loading_map_matrix(problem_, 1);
  // Node 2's cell holds 1 2 3: node 4 gains 2, and 1 2 3 gain 4.
  for (int32_t i = 1; i <= 4; ++i) EXPECT_EQ(columns(link(), i), range(1, 4)) << i;
}

TEST_F(Loading, ConstraintRowsAndColumnsAreFull) {
  variables(2);
  two_triangles();
  constraints(1);
  loading_map_matrix(problem_, 1);
  // Four nodes with two fields each make 8 unknowns, and the constraint adds the ninth.
  ASSERT_EQ(big().length, 9);
  EXPECT_EQ(columns(big(), 9), range(1, 9));
  for (int32_t i = 1; i <= 8; ++i) EXPECT_EQ(columns(big(), i).back(), 9) << i;
  EXPECT_EQ(unknown(2, 3), 6) << "variable 2 at the node in position 3";
  EXPECT_EQ(unknown(3, 1), 9) << "the constraint's unknown";
  EXPECT_EQ(loading_constraint_unknown(problem_, 1), 9);
  // Node 2 links nodes 1 2 3: two fields each, then the constraint.
  EXPECT_EQ(columns(big(), unknown(1, 2)), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 9}));
}

TEST_F(Loading, AScalarIsAGlobalUnknownBeforeTheConstraints) {
  variables(3, 1);  // u, v nodal; w SCALAR
  two_triangles();
  constraints(1);
  loading_map_matrix(problem_, 1);
  // Two nodal fields at four nodes give 8, the SCALAR takes 9 and the constraint 10.
  ASSERT_EQ(big().length, 10);
  EXPECT_EQ(problem_->sys->mlist[loading_counts](3), 1);
  EXPECT_EQ(problem_->sys->mlist[loading_counts](4), 1);
  EXPECT_EQ(unknown(3, 1), 9);
  EXPECT_EQ(loading_scalar_unknown(problem_, 1), 9);
  EXPECT_EQ(unknown(4, 1), 10);
  // The two global rows couple with all nodal unknowns and with themselves, but not with each
  // other: row 9 has no column 10 and row 10 skips 9.
  std::vector<int32_t> nine = range(1, 9);
  EXPECT_EQ(columns(big(), 9), nine);
  std::vector<int32_t> ten = range(1, 8);
  ten.push_back(10);
  EXPECT_EQ(columns(big(), 10), ten);
  for (int32_t i = 1; i <= 8; ++i) {
    std::vector<int32_t> c = columns(big(), i);
    ASSERT_GE(c.size(), 2u);
    EXPECT_EQ(c[c.size() - 2], 9);
    EXPECT_EQ(c.back(), 10);
  }
}

TEST_F(Loading, ADeadNodeKeepsItsBlock) {
  variables(2);
  two_triangles();
  // The dead node is the fifth and belongs to no cell. Its two unknowns are still numbered, (5 -
  // 1) * 2 + 1 = 9 and 10, and couple only with each other, so the numbering has no gap.
  const int32_t dead = add_node(mesh(), 2, 2);
  mesh().nodes(dead).alive = 0;
  loading_map_matrix(problem_, 1);
  EXPECT_EQ(columns(link(), dead), std::vector<int32_t>{dead});
  EXPECT_EQ(big().length, 10);
  EXPECT_EQ(unknown(1, dead), 9);
  EXPECT_EQ(unknown(2, dead), 10);
  EXPECT_EQ(columns(big(), 10), (std::vector<int32_t>{9, 10}));
}

TEST_F(Loading, RenumberedMapsCoverEveryCellCouplingOnce) {
  variables(2);
  grid_tri3(mesh(), 6, 0.2, 7);
  problem_->sys->opt.reorder = 1;
  loading_map_matrix(problem_, 1);
  const int32_t nnodes = mesh().nodes.count;
  const vectorl& order = problem_->sys->mlist[loading_order];
  const vectorl& position = problem_->sys->mlist[loading_position];
  ASSERT_EQ(order.length, nnodes) << "the steady symmetric problem is renumbered";
  // The maps are a bijection onto the node unknowns, node-major in position order.
  std::set<int32_t> seen;
  for (int32_t n = 1; n <= nnodes; ++n)
    for (int v = 1; v <= 2; ++v) {
      // For example, variable 2 at a node placed third gets (3 - 1) * 2 + 2 = 6, whatever the
      // node's own number.
      EXPECT_EQ(unknown(v, n), (position(n) - 1) * 2 + v);
      seen.insert(unknown(v, n));
    }
  EXPECT_EQ(static_cast<int32_t>(seen.size()), 2 * nnodes);
  // A known vector scattered through the maps comes back whole.
  vectord x{};
  vectord_resize(x, 2 * nnodes, 2 * nnodes);
  // The value 10 n + v differs for every pair, so two pairs sharing an unknown would overwrite one
  // another and fail the read below.
  for (int32_t n = 1; n <= nnodes; ++n)
    for (int v = 1; v <= 2; ++v) x(unknown(v, n)) = 10.0 * n + v;
  for (int32_t n = 1; n <= nnodes; ++n)
    for (int v = 1; v <= 2; ++v) EXPECT_EQ(x(unknown(v, n)), 10.0 * n + v);
  vectord_free(x);
  // Every pair of nodes of a cell, in both fields, is in the pattern; the link matrix is
  // back in node-number order.
  for (int32_t c = 1; c <= mesh().cells.count; ++c) {
    const meshes_cell& cell = mesh().cells(c);
    for (int a = 1; a <= 3; ++a)
      for (int b = 1; b <= 3; ++b) {
        const int32_t p = cell.nodes(a), q = cell.nodes(b);
        // The link matrix is addressed by node number but the global matrix by unknown number, so
        // only the second lookup goes through the maps.
        EXPECT_GT(sparsemx_position(link(), p, q), 0);
        for (int v = 1; v <= 2; ++v)
          for (int w = 1; w <= 2; ++w)
            EXPECT_GT(sparsemx_position(big(), unknown(v, p), unknown(w, q)), 0) << p << " " << q;
      }
  }
  // Rows ascending, no repeats.
  for (int32_t i = 1; i <= big().length; ++i) {
    std::vector<int32_t> c = columns(big(), i);
    // is_sorted accepts equal neighbours, hence the separate search for repeats.
    EXPECT_TRUE(std::is_sorted(c.begin(), c.end()) &&
                std::adjacent_find(c.begin(), c.end()) == c.end());
  }
}

TEST_F(Loading, NoRenumberingUnlessSteadySymmetricAndAsked) {
  grid_tri3(mesh(), 4, 0.1, 3);
  struct row {
    const char* what;
    uint8_t reorder, symmetric, timedep;
  };
  // Each row breaks just one of the three conditions. All three settings are assigned on every
  // pass, so nothing carries over from the row before.
  for (const row& c : {row{"REORDER off", 0, 1, 0}, row{"nonsymmetric", 1, 0, 0},
                       row{"time dependent", 1, 1, 1}}) {
    problem_->sys->opt.reorder = c.reorder;
    problem_->sys->opt.symmetric = c.symmetric;
    problem_->timedep = c.timedep;
    loading_map_matrix(problem_, 1);
    // Empty order and position lists mean the nodes keep their own order, and with one variable
    // the unknown is then the node number.
    EXPECT_EQ(problem_->sys->mlist[loading_order].length, 0) << c.what;
    EXPECT_EQ(problem_->sys->mlist[loading_position].length, 0) << c.what;
    for (int32_t n = 1; n <= mesh().nodes.count; ++n) EXPECT_EQ(unknown(1, n), n) << c.what;
  }
}

TEST_F(Loading, ABlockScatterAddsAndTrapsOnAMissingEntry) {
  two_triangles();
  loading_map_matrix(problem_, 1);
  elements_context cell{};
  meshes_localize(mesh(), 1, cell, 1);
  const double values[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // The count returned covers this call alone, so the second scatter gives 9 again while the
  // stored values double.
  EXPECT_EQ(loading_load_cell_block(link(), 3, 3, cell, values), 9);
  EXPECT_EQ(loading_load_cell_block(link(), 3, 3, cell, values), 9);
  // Slot 2 holds node 2, slot 3 node 3: value (2, 3) is the sixth, added twice.
  EXPECT_EQ(sparsemx_fetch(link(), 2, 3), 12.0);
  EXPECT_EQ(sparsemx_fetch(link(), 1, 1), 2.0);
  // Nodes 2 and 4 share no cell.
  cell.nodes[0] = 2;
  // The block is now 2 x 2 over nodes 2 and 4. Row 2 holds columns 1 2 3, so the scatter finds no
  // place for column 4, and the debug text names that column and lists the row.
  cell.nodes[1] = 4;
  debug_file dbg;
  EXPECT_EQ(fatal_message([&] { loading_load_cell_block(link(), 2, 2, cell, values); }),
            "MISSING ELEMENT IN loading_load_cell_block");
  EXPECT_NE(dbg.text().find("LIST=4, JROW[LIST]=0  JROW:\n 1 2 3\n"), std::string::npos)
      << dbg.text();
}

TEST_F(Loading, TheSymmetryProbeTellsSymmetricFromNot) {
  two_triangles();
  loading_map_matrix(problem_, 1);
  sparsemx& m = link();
  for (int32_t i = 1; i <= 4; ++i)
    for (int32_t k = 1; k <= m.row(i).length; ++k) {
      const int32_t j = m.row(i).index(k);
      // 1 / (i + j) is the same for (i, j) and (j, i), for instance 1/3 at both (1, 2) and (2, 1).
      m.row(i).value(k) = i == j ? 4.0 : 1.0 / (i + j);
    }
  vectord scale{};
  vectord_resize(scale, 1, 1);
  // A symmetric matrix must pass under any scale, including zero and a negative one.
  for (double s : {1.0, 1e-4, 0.0, -3.0}) {
    scale(1) = s;
    EXPECT_TRUE(loading_check_symmetry(m, scale, 1e-10, 4)) << s;
  }
  scale(1) = 1.0;
  // Only one of the pair changes: (1, 2) becomes 5 while (2, 1) stays 1/3, a gap far above the
  // 1e-3 passed below.
  sparsemx_store(m, 1, 2, 5.0);
  EXPECT_FALSE(loading_check_symmetry(m, scale, 1e-3, 4));
  vectord_free(scale);
}

TEST_F(Loading, ANodeIsPlacedInTheCellOfTheGreatestRegion) {
  two_triangles();
  mesh().cells(2).region = 2;
  elements_context cell{};
  treeval_point point{};
  // The point has to refer to a cell context before the call, because the located cell is written
  // there; cell.region is read back from it.
  point.cell = &cell;
  // Node 1 lies in both cells. A last argument of 0 sets no region, so cell 2 wins with the
  // greater one.
  EXPECT_EQ(loading_localize_node(point, mesh(), 1, 0), 2);
  EXPECT_EQ(cell.region, 2);
  // Node 3 is also in both cells, but asking for region 1 selects cell 1 despite the greater
  // region of cell 2.
  EXPECT_EQ(loading_localize_node(point, mesh(), 3, 1), 1);
  EXPECT_DOUBLE_EQ(point.x, 1.0);
  EXPECT_DOUBLE_EQ(point.y, 1.0);
  // Node 3 is the third vertex of cell 1: local coordinates (0, 0, 1).
  EXPECT_NEAR(point.local[2], 1.0, 1e-12);
  EXPECT_EQ(loading_localize_node(point, mesh(), 2, 2), 0) << "no cell of region 2 at node 2";
}

}  // namespace
