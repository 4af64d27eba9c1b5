// Mesh records: table growth, nodecells, nabors, deletion, copies, the problem's parts.
#include <gtest/gtest.h>

#include "../problem/problem_fixture.h"
#include "domain/domain.h"
#include "mesh/cellnode.h"
#include "mesh/finder.h"
#include "mesh/meshes.h"
#include "mesh/mfinder.h"
#include "mesh_fixture.h"
#include "problem/pdedat.h"
#include "runtime/vem_alloc.h"
#include "symbolic/symdat.h"
#include "test_support.h"
#include "windows_part.h"

namespace {

using mfix::mesh_holder;
using bc = basisfun_code;

// Capacity after each growth against the rule: when the raised count reaches the capacity
// the table grows by half its capacity, by no less than the step (4096). The number of
// growths is logarithmic, so a record is copied a bounded number of times on average, and
// the traced byte count follows the capacity (capacity x record size), as the memory
// figures of the log report it.
TEST(MeshGrowth, CellsAndNodesGrowByHalfTheirCapacity) {
  // A growth is noted by the number of the record whose creation changed the capacity, and by the
  // capacity after it.
  struct expected_growth {
    int32_t count_at_growth, capacity;
  };
  // Written out from the rule: 0 + 4096, then 4096 + 4096, 8192 + 4096, 12288 + 6144, ...
  const expected_growth want[] = {{1, 4096},      {4096, 8192},   {8192, 12288},
                                  {12288, 18432}, {18432, 27648}, {27648, 41472},
                                  {41472, 62208}, {62208, 93312}, {93312, 139968}};
  // Cells first, then nodes: both tables have to follow the same sequence.
  for (int table = 0; table < 2; ++table) {
    mesh_holder m;
    m->new_basis = bc::tri3;
    std::vector<expected_growth> got;
    int32_t last_capacity = 0;
    int64_t copied = 0;
    const int64_t before = vem_xmem;
    // Stops at record 139967. Record 139968 would bring the count up to the last capacity in the
    // list and set off one more growth.
    for (int32_t i = 1; i < 139968; ++i) {
      int32_t k = table == 0 ? meshes_new_cell(*m) : meshes_new_node(*m, i, 0, 0);
      ASSERT_EQ(k, i);
      int32_t cap = table == 0 ? m->cells.capacity : m->nodes.capacity;
      if (cap != last_capacity) {
        got.push_back({i, cap});
        // A growth at record i moves the i - 1 records made before it. Over the nine growths that
        // adds up to 267640, about 1.9 times the final capacity, which is under the bound of 3
        // tested below.
        copied += i - 1;
      }
      last_capacity = cap;
    }
    ASSERT_EQ(got.size(), std::size(want)) << "table " << table;
    for (size_t g = 0; g < got.size(); ++g) {
      EXPECT_EQ(got[g].count_at_growth, want[g].count_at_growth) << g;
      EXPECT_EQ(got[g].capacity, want[g].capacity) << g;
    }
    EXPECT_LT(copied, 3 * 139968) << "records copied by the growths";
    const int64_t record = table == 0 ? int64_t(sizeof(meshes_cell)) : int64_t(sizeof(meshes_node));
    // A lower bound only, so storage that the records hold besides themselves may add to the
    // count.
    EXPECT_GE(vem_xmem - before, last_capacity * record);
  }
}

// A table reserved for a known count grows once for it, and not while it fills.
TEST(MeshGrowth, AReservedTableGrowsOnceForTheCountItWasGiven) {
  mesh_holder m;
  m->new_basis = bc::tri3;
  for (int i = 0; i < 10; ++i) meshes_new_cell(*m);
  meshes_reserve_cells(*m, 100000);
  const int32_t capacity = m->cells.capacity;
  // The 10 cells present and the 100000 asked for make 100010, and one more place is needed
  // because a table grows as soon as its count reaches the capacity. The upper bound allows less
  // than one step of surplus.
  EXPECT_GE(capacity, 100011);
  EXPECT_LT(capacity, 100011 + 4096);
  for (int i = 0; i < 100000; ++i) meshes_new_cell(*m);
  EXPECT_EQ(m->cells.capacity, capacity);
  meshes_reserve_nodes(*m, 5);
  EXPECT_GE(m->nodes.capacity, 6);
  meshes_reserve_cells(*m, 0);  // room enough: nothing moves
  EXPECT_EQ(m->cells.capacity, capacity);
}

// Copies of a record of the very table they grow: the source is read before the table
// moves (the sanitizer build reports a read after the move).
TEST(MeshGrowth, CopiesOfARecordOfTheGrowingTableKeepItsContents) {
  mesh_holder m;
  m->new_basis = bc::tri3;
  const int32_t first = mfix::add_node(*m, 0.25, 0.75);
  m->nodes(first).kind = meshes_edge;
  m->nodes(first).number = 7;
  // Gives the record a list of its own, so the copy is tested on more than its plain fields.
  meshes_new_nodecell2(*m, first, 3, 5);
  while (m->nodes.count + 1 < m->nodes.capacity) meshes_new_node(*m, 1, 1, 0);
  const int32_t capacity = m->nodes.capacity;
  // The loop above left one place short of the capacity, so this copy has to grow the table while
  // its argument still refers to a record inside it. The assertion after it makes sure that the
  // growth did happen.
  const int32_t copy = meshes_copy_node(*m, m->nodes(first));
  ASSERT_GT(m->nodes.capacity, capacity) << "the copy grew the table";
  // Taken after the growth; a reference from before it would point into the old storage.
  const meshes_node& c = m->nodes(copy);
  EXPECT_EQ(c.x, 0.25);
  EXPECT_EQ(c.y, 0.75);
  EXPECT_EQ(c.kind, meshes_edge);
  EXPECT_EQ(c.number, 7);
  ASSERT_EQ(c.nodecells.length, 2);
  EXPECT_EQ(c.nodecells(2), 5);
  for (int i = 0; i < 3; ++i) mfix::add_cell(*m, bc::tri3, {1, 2, 3});
  m->cells(2).region = 9;
  while (m->cells.count + 1 < m->cells.capacity) meshes_new_cell(*m);
  const int32_t cell = meshes_clone_cell(m->cells, m->cells(2), 3);
  EXPECT_EQ(m->cells(cell).region, 9);
  EXPECT_EQ(m->cells(cell).nodes(3), 3);
}

// Without a mesh there is no cell_step, and the node count comes with the call. The first record
// brings the capacity to 500, and record 500 reaches that and brings it to 1000.
TEST(MeshGrowth, ABareTableGrowsByFiveHundredWithItsOwnNodeCount) {
  cellnode_cells t{};
  for (int i = 1; i <= 500; ++i) ASSERT_EQ(meshes_new_cell(t, 7), i);
  EXPECT_EQ(t.capacity, 1000);
  EXPECT_EQ(t(500).nodes.length, 7);
  EXPECT_EQ(t(500).alive, 1);
  cellnode_free(t);
  EXPECT_EQ(t.capacity, 0);
}

TEST(MeshNodecells, ACellIsListedOnceAndBadPatchesAreFatal) {
  mesh_holder m;
  int32_t n = mfix::add_node(*m, 0, 0);
  meshes_new_nodecell(*m, n, 5);
  meshes_new_nodecell(*m, n, 5);
  meshes_new_nodecell(*m, n, 0);  // ignored
  // The list holds 5 already, so of 1, 5, 2, 1, 9, 2 only 1, 2 and 9 are added, in the order they
  // first appear.
  meshes_new_nodecell6(*m, n, 1, 5, 2, 1, 9, 2);
  const vectorl& l = m->nodes(n).nodecells;
  ASSERT_EQ(l.length, 4);
  EXPECT_EQ(l(1), 5);
  EXPECT_EQ(l(2), 1);
  EXPECT_EQ(l(3), 2);
  EXPECT_EQ(l(4), 9);
  // A patch keeps the place in the list, so 7 takes the third place from 2; the deletion of 1 then
  // closes the gap and leaves 5, 7, 9.
  meshes_fix_nodecell(*m, n, 2, 7);
  EXPECT_EQ(l(3), 7);
  meshes_delete_nodecell(*m, n, 1);
  ASSERT_EQ(l.length, 3);
  EXPECT_EQ(l(1), 5);
  EXPECT_EQ(l(2), 7);
  EXPECT_EQ(l(3), 9);
  // The mesh has one node, so 2 lies past the end and 0 before the start. The two calls after
  // these name cells that the list has already lost, 2 by the patch and 1 by the deletion.
  EXPECT_EQ(fatal_message([&] { meshes_new_nodecell(*m, 2, 1); }),
            "BAD NODECELL IN meshes_new_nodecell_0");
  EXPECT_EQ(fatal_message([&] { meshes_new_nodecell(*m, 0, 1); }),
            "BAD NODECELL IN meshes_new_nodecell_0");
  EXPECT_EQ(fatal_message([&] { meshes_fix_nodecell(*m, n, 2, 3); }),
            "BAD NODECELL PATCH  IN meshes_fix_nodecell_0");
  EXPECT_EQ(fatal_message([&] { meshes_delete_nodecell(*m, n, 1); }),
            "BAD NODECELL DELETE  IN meshes_delete_nodecell_0");
}

// Two triangles sharing the diagonal 2-4. A nabor entry belongs to the side opposite the node of
// the same place, with nabor counted from 0 and nodes from 1: in cell 1 the diagonal is opposite
// node 1, so nabor[0] is 2.
class MeshSquare : public ::testing::Test {
 protected:
  // Nodes 1 (0,0), 2 (1,0), 3 (1,1), 4 (0,1); cell 1 = 1 2 4, cell 2 = 2 3 4.
  void SetUp() override {
    for (auto [x, y] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}})
      mfix::add_node(*m, x, y);
    mfix::add_cell(*m, bc::tri3, {1, 2, 4});
    mfix::add_cell(*m, bc::tri3, {2, 3, 4});
    mfix::link_nabors(*m);
  }
  mesh_holder m;
};

TEST_F(MeshSquare, DeletingTheLastCellLowersTheCountAndAMiddleOneIsCounted) {
  ASSERT_EQ(m->cells(1).nabor[0], 2);
  ASSERT_EQ(m->cells(2).nabor[1], 1);
  // Cell 1 is not the last, so its record stays as a dead one and the numbers of the others hold;
  // only deleted_cells tells of it.
  meshes_delete_cell(*m, 1);
  EXPECT_EQ(m->cells.count, 2);
  EXPECT_EQ(m->deleted_cells, 1);
  EXPECT_EQ(m->cells(1).alive, 0);
  EXPECT_EQ(m->cells(1).nodes(1), 0);
  EXPECT_EQ(m->cells(2).nabor[1], 0);  // the neighbour no longer points back
  mesh_holder n;
  for (int i = 0; i < 3; ++i) mfix::add_node(*n, i, i * i);
  mfix::add_cell(*n, bc::tri3, {1, 2, 3});
  mfix::add_cell(*n, bc::tri3, {1, 2, 3});
  meshes_delete_cell(*n, 2);
  EXPECT_EQ(n->cells.count, 1);
  EXPECT_EQ(n->deleted_cells, 0);
  meshes_delete_cell(*n, 5);  // beyond the count: ignored
  EXPECT_EQ(n->cells.count, 1);
}

TEST_F(MeshSquare, FixNaborPatchesPositiveAndPeriodicSides) {
  meshes_fix_nabor(*m, 1, 2, 9);
  EXPECT_EQ(m->cells(1).nabor[0], 9);
  m->cells(2).nabor[0] = -1;  // across a periodic side
  // A negative cell number means the side is periodic: the entry sought is -1 and the new one is
  // stored negated, as -7.
  meshes_fix_nabor(*m, -2, 1, 7);
  EXPECT_EQ(m->cells(2).nabor[0], -7);
  meshes_fix_nabor(*m, 0, 1, 2);  // nothing
  debug_file dbg;
  // Cell 2 now holds -7, 1 and 0, so 5 is not found; the entries go to the debug file before the
  // stop.
  EXPECT_EQ(fatal_message([&] { meshes_fix_nabor(*m, 2, 5, 6); }),
            "BAD NABOR PATCH IN meshes_fix_nabor_0");
  EXPECT_EQ(dbg.text(), "FIX_NABOR cell 2  from 5 to 6 (-7,1,0)\n");
}

TEST_F(MeshSquare, MeshCopyKeepsEveryNumberAndNoListsPairsOrFinder) {
  m->cells(2).region = 3;
  m->cells(2).error = 0.25;
  vectorb_resize(m->cells(2).split, 2, 2);
  m->cells(2).split(2) = 9;
  m->nodes(3).kind = meshes_edge;
  m->nodes(3).number = 4;
  m->nodes(3).value = 1.5f;
  vectorll_insert(m->periodic, 3, 4);
  vector2l_resize(m->bnodes, 1, 1);
  vectorl_enlist(m->bnodes(1), 3);
  m->report = 1;
  m->renumbered = 1;
  m->window = 6;
  treeval_point p{};
  elements_context ctx{};
  p.cell = &ctx;
  p.x = p.y = 0.25;
  // The search builds the finder of the source, so that the unbuilt finder of the copy below means
  // something. The point has x + y below 1 and so lies in cell 1.
  ASSERT_EQ(mfinder_find_cell2(p, m.m, 0), 1);
  mesh_holder copy;
  // With 0 the copy refers to the domain of the source; with 1, as in the next test, it gets a
  // domain of its own.
  meshes_mesh_copy(*copy, *m, 0);
  EXPECT_EQ(copy->dom, m->dom);
  ASSERT_EQ(copy->cells.count, 2);
  ASSERT_EQ(copy->nodes.count, 4);
  for (int32_t c = 1; c <= 2; ++c)
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(copy->cells(c).nodes(k), m->cells(c).nodes(k));
  EXPECT_EQ(copy->cells(2).region, 3);
  EXPECT_EQ(copy->cells(2).error, 0.25);
  EXPECT_EQ(copy->cells(2).split(2), 9);
  EXPECT_EQ(copy->cells(1).nabor[0], 2);
  EXPECT_EQ(copy->nodes(3).kind, meshes_edge);
  EXPECT_EQ(copy->nodes(3).number, 4);
  EXPECT_EQ(copy->nodes(3).value, 1.5f);
  EXPECT_EQ(copy->nodes(4).nodecells.length, 2);
  EXPECT_EQ(copy->nodes(3).x, 1.0);
  EXPECT_EQ(copy->basis, bc::tri3);
  EXPECT_EQ(copy->report, 1);
  EXPECT_EQ(copy->renumbered, 0);
  EXPECT_EQ(copy->window, 6);
  EXPECT_EQ(copy->bnodes.length, 0);
  EXPECT_EQ(copy->fnodes.length, 0);
  EXPECT_EQ(copy->periodic.length, 0);
  EXPECT_EQ(copy->find.built, 0);
  EXPECT_EQ(copy->find.xs.length, 0);
  EXPECT_EQ(mfix::all_invariants(*copy, 1.0), "");
}

TEST_F(MeshSquare, MeshCopyWithItsOwnDomainFreesIt) {
  m->dom = domain_new();
  m->dom->dim3 = 1;
  joints_new_joint(m->dom->joints, 0, 0);
  {
    // The copy goes out of scope before the source domain is freed, so storage shared between the
    // two domains would be released twice. The source domain is freed by hand because the test
    // never set owns_domain.
    mesh_holder copy;
    meshes_mesh_copy(*copy, *m, 1);
    ASSERT_NE(copy->dom, m->dom);
    EXPECT_EQ(copy->owns_domain, 1);
    EXPECT_EQ(copy->dom->joints.count, 1);
    EXPECT_EQ(copy->dom->dim3, 1);
  }
  domain_free(m->dom);
}

TEST_F(MeshSquare, DeletingAnEdgeNodeTakesItOutOfItsListsAndPairs) {
  m->dom = domain_new();
  uint16_t a = joints_new_joint(m->dom->joints, 0, 0), b = joints_new_joint(m->dom->joints, 1, 0);
  uint16_t e = edges_new_edge(m->dom->edges, a, b);
  m->dom->edges(e).periodic = 1;
  faces_new_face(m->dom->faces, faces_ext_edge, e, 1);
  // bnodes goes by edge number and fnodes by face number. The edge names face 1, so a node on it
  // belongs in both lists, and deleting the node has to clear both.
  vectorn_one_more(m->dom->edges(e).faces, 1);
  vector2l_resize(m->bnodes, 1, 1);
  vector2l_resize(m->fnodes, 1, 1);
  for (int32_t n : {1, 2, 3}) {
    vectorl_one_more(m->bnodes(1), n);
    vectorl_one_more(m->fnodes(1), n);
  }
  m->nodes(2).kind = meshes_edge;
  m->nodes(2).number = e;
  m->nodes(2).image = 4;
  vectorll_insert(m->periodic, 2, 4);
  // A second pair with the same image 4: only the pair that starts at the deleted node may go.
  vectorll_insert(m->periodic, 3, 4);
  meshes_delete_node(*m, 2);
  EXPECT_EQ(m->nodes(2).alive, 0);
  EXPECT_EQ(m->nodes(2).nodecells.length, 0);
  EXPECT_EQ(m->deleted_nodes, 1);
  EXPECT_EQ(m->nodes.count, 4);
  ASSERT_EQ(m->bnodes(1).length, 2);
  EXPECT_EQ(m->bnodes(1)(2), 3);
  ASSERT_EQ(m->fnodes(1).length, 2);
  EXPECT_EQ(m->fnodes(1)(2), 3);
  ASSERT_EQ(m->periodic.length, 1);
  EXPECT_EQ(m->periodic.index(1), 3);
  domain_free(m->dom);
}

TEST_F(MeshSquare, LocalizeLoadsTheCellAndItsJacobian) {
  m->cells(2).region = 4;
  for (int32_t n = 1; n <= 4; ++n) {
    m->nodes(n).second[0] = 2 * m->nodes(n).x;
    m->nodes(n).second[1] = 2 * m->nodes(n).y;
  }
  elements_context ctx{};
  meshes_localize(*m, 2, ctx, 0);
  EXPECT_EQ(ctx.region, 4);
  EXPECT_EQ(ctx.work.basis, bc::tri3);
  EXPECT_EQ(ctx.work.varying_jacobian, 0);
  EXPECT_EQ(ctx.nodes[1], 3);
  EXPECT_EQ(ctx.nabors[1], 1);
  EXPECT_EQ(ctx.work.node_xyz[1][0], 1.0);
  // The determinant is twice the triangle's area of 0.5. Doubling the positions doubles both side
  // vectors, so it becomes 4 in the second call.
  EXPECT_NEAR(ctx.work.abs_det, 1.0, 1e-15);
  meshes_localize(*m, 2, ctx, 2);  // the second positions: twice as far apart
  EXPECT_EQ(ctx.work.node_xyz[1][0], 2.0);
  EXPECT_NEAR(ctx.work.abs_det, 4.0, 1e-15);
}

// ---- The problem's parts ----------------------------------------------------------------

class MeshPart : public ProblemTable {};

TEST_F(MeshPart, TheProblemsMeshesReferToItsDomainAndAreEmptiedByItsClear) {
  symdat_register();
  domain_register_part();
  meshes_register_part();
  // The table keeps its problem records: a first problem makes them.
  register_windows_part();
  pdedat_free_pde(pdedat_new_pde((dir_ + "/first.pde").c_str()));
  // Measured after the first problem, so that the storage the table keeps for its records does not
  // count against the second one.
  int64_t before = vem_xmem;
  register_windows_part();
  pde* p = pdedat_new_pde((dir_ + "/mesh.pde").c_str());
  ASSERT_NE(p->mesh, nullptr);
  ASSERT_NE(p->mesh2, nullptr);
  EXPECT_EQ(p->mesh->dom, p->dom);
  EXPECT_EQ(p->mesh->owns_domain, 1);
  EXPECT_EQ(p->mesh->cell_step, 4096);
  EXPECT_EQ(p->mesh->node_step, 4096);
  for (int i = 0; i < 3; ++i) mfix::add_node(*p->mesh, i, i * i);
  mfix::add_cell(*p->mesh, bc::tri3, {1, 2, 3});
  // Gives mesh2 a domain of its own, which the clear has to drop, whereas the main mesh keeps the
  // problem's domain.
  meshes_mesh_copy(*p->mesh2, *p->mesh, 1);
  ASSERT_NE(p->mesh2->dom, p->dom);
  pdedat_clear_pde(p);
  EXPECT_EQ(p->mesh->cells.count, 0);
  EXPECT_EQ(p->mesh->nodes.capacity, 0);
  EXPECT_EQ(p->mesh->dom, p->dom);  // kept for the next parse
  EXPECT_EQ(p->mesh2->dom, nullptr);
  EXPECT_EQ(p->mesh2->cells.capacity, 0);
  pdedat_free_pde(p);
  // The record outlives the freeing of its problem, so its pointers can still be read and must be
  // null.
  EXPECT_EQ(p->mesh, nullptr);
  EXPECT_EQ(p->mesh2, nullptr);
  EXPECT_EQ(vem_xmem, before);
}

TEST(MeshRegistration, EveryModuleRegistersUnderItsBareName) {
  struct module {
    const char* name;
    int (*reg)();
  } modules[] = {{"meshes", meshes_register},
                 {"cellnode", cellnode_register},
                 {"finder", finder_register},
                 {"mfinder", mfinder_register}};
  static const char untouched[] = "untouched";
  for (const module& mod : modules) {
    int32_t depth = vem_depth();
    // Leaves a known name in the next slot of the stack. A popped name stays there until another
    // push overwrites it, so the name read at the end must come from the register call, which also
    // has to leave the depth as it was.
    vem_push(untouched);
    vem_pop(untouched);
    EXPECT_EQ(mod.reg(), 0) << mod.name;
    EXPECT_EQ(vem_depth(), depth) << mod.name;
    EXPECT_STREQ(vem_base[vem_top - 1], mod.name);
  }
}

}  // namespace
