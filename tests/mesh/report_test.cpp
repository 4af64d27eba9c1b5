// The grid report against layouts written out from its formats, and the consistency
// check's traps made on purpose, asked through a question box that counts its questions.
#include <gtest/gtest.h>

#include <string>

#include "domain/domain.h"
#include "mesh/meshes.h"
#include "mesh_fixture.h"
#include "problem/pdedat.h"

namespace {

using bc = basisfun_code;
using mfix::mesh_holder;

const std::string dashes(size_t n) { return std::string(n, '-'); }

// Splits the square along the diagonal from node 2 to node 4 into two counterclockwise triangles.
// Side i of a cell lies opposite its i-th node, so cell 1 (1, 2, 4) meets cell 2 over its side 1
// and cell 2 (2, 3, 4) meets cell 1 over its side 2. The traps and the expected reports below rely
// on this numbering.
void unit_square(meshes& m) {
  for (auto [x, y] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}})
    mfix::add_node(m, x, y);
  mfix::add_cell(m, bc::tri3, {1, 2, 4});
  mfix::add_cell(m, bc::tri3, {2, 3, 4});
  mfix::link_nabors(m);
}

// Takes the domain's part of the report from domain_print itself, so the grid report test checks
// where that part stands and not how it is laid out.
std::string domain_text(const domain* d) {
  FILE* f = std::tmpfile();
  domain_print(f, d);
  std::fflush(f);
  // The position after writing is the length of the text, so it has to be read before the rewind.
  std::string s(static_cast<size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  // Trims the string to the bytes really read, should the read come up short.
  s.resize(std::fread(s.data(), 1, s.size(), f));
  std::fclose(f);
  return s;
}

TEST(GridReport, Tri3MeshWithItsDomainAndBoundaryList) {
  mesh_holder m;
  unit_square(*m);
  // Kind and number together choose the domain record whose BC the boundary list prints: node 1
  // goes to joint 1 with BC 3, node 2 to edge 1 with BC 5. Nodes 3 and 4 keep the interior mark,
  // printed as "i  0".
  m->nodes(1).kind = meshes_joint;
  m->nodes(1).number = 1;
  m->nodes(2).kind = meshes_edge;
  m->nodes(2).number = 1;
  m->dom = domain_new();
  m->owns_domain = 1;
  uint16_t a = joints_new_joint(m->dom->joints, 0, 0), b = joints_new_joint(m->dom->joints, 1, 0);
  // The joint and the edge get different values, so a row that looked up the wrong record would
  // show.
  m->dom->joints(a).bc = 3;
  m->dom->edges(edges_new_edge(m->dom->edges, a, b)).bc = 5;
  vector2l_resize(m->bnodes, 1, 1);
  vectorl_one_more(m->bnodes(1), 1);
  vectorl_one_more(m->bnodes(1), 2);
  debug_file dbg;
  meshes_print(debug_stream(), *m, "TRI3");
  // A coordinate of zero prints as 0.00 and others with six decimals. The bdy columns mirror the
  // neighbours: cell 1 has neighbours 2 0 0 and therefore 0 1 1. Each triangle covers half the
  // square, hence 0.500000. The rule above the node rows has 88 dashes, the one below them 80.
  const std::string want =
      " TRI3  GRID REPORT   tri3 (tri3)\n\n 4 NODES\n\n"
      " node  |                       | bdry | ( #)  cells\n" +
      dashes(88) +
      "\n"
      "     1 |       0.00       0.00 | j  1 | ( 1)     1\n"
      "     2 |   1.000000       0.00 | e  1 | ( 2)     1     2\n"
      "     3 |   1.000000   1.000000 | i  0 | ( 1)     2\n"
      "     4 |       0.00   1.000000 | i  0 | ( 2)     1     2\n" +
      dashes(80) +
      "\n"
      "\n\n 2 tri3 CELLS\n\n"
      " cell  |    nodes          | rg mt |   bdy    | g  |    neighbors      | area\n" +
      dashes(78) +
      "\n"
      "     1 |     1     2     4 |  1  0 |  0  1  1 | g1 |     2     0     0 |   0.500000\n"
      "     2 |     2     3     4 |  1  0 |  1  0  1 | g1 |     0     1     0 |   0.500000\n" +
      dashes(78) + "\n\n" + domain_text(m->dom) +
      "\nEdge 1, 2 Boundary Nodes\n"
      "     1 |      1 |       0.00       0.00  |  Joint  1 | BC  3\n"
      "     2 |      2 |   1.000000       0.00  |   Edge  1 | BC  5\n";
  EXPECT_EQ(dbg.text(), want);
}

TEST(GridReport, Tri6AndTet4Cells) {
  mesh_holder six;
  for (auto [x, y] : {std::pair{0.0, 0.0}, {2.0, 0.0}, {0.0, 2.0}}) mfix::add_node(*six, x, y);
  // Adds nodes 4 to 6 at the side midpoints. Node 3 + i lies opposite vertex i, so node 4 is at
  // (1, 1), between vertices 2 and 3.
  mfix::add_cell(*six, bc::tri6, mfix::straight_nodes(*six, bc::tri6, {1, 2, 3}));
  mfix::link_nabors(*six);
  mesh_holder four;
  mfix::add_node(*four, 0, 0, 0);
  mfix::add_node(*four, 1, 0, 0);
  mfix::add_node(*four, 0, 1, 0);
  mfix::add_node(*four, 0, 0, 1);
  mfix::add_cell(*four, bc::tet4, {1, 2, 3, 4});
  mfix::link_nabors(*four);
  debug_file dbg;
  meshes_print(debug_stream(), *six, "TRI6");
  meshes_print(debug_stream(), *four, "TET4");
  // The two reports follow each other in one stream. The triangle with legs of 2 measures 2 * 2 /
  // 2 = 2; the tetrahedron's volume, 1/6, stands under the same "area" heading. In three
  // dimensions the node rows gain a z column and the cell rows a fourth side and neighbour.
  const std::string want =
      " TRI6  GRID REPORT   tri6 (tri6)\n\n 6 NODES\n\n"
      " node  |                       | bdry | ( #)  cells\n" +
      dashes(88) +
      "\n"
      "     1 |       0.00       0.00 | i  0 | ( 1)     1\n"
      "     2 |   2.000000       0.00 | i  0 | ( 1)     1\n"
      "     3 |       0.00   2.000000 | i  0 | ( 1)     1\n"
      "     4 |   1.000000   1.000000 | i  0 | ( 1)     1\n"
      "     5 |       0.00   1.000000 | i  0 | ( 1)     1\n"
      "     6 |   1.000000       0.00 | i  0 | ( 1)     1\n" +
      dashes(80) +
      "\n"
      "\n\n 1 tri6 CELLS\n\n"
      " cell  |    nodes                            | rg mt |   bdy    | g  |    neighbors      | "
      "area\n" +
      dashes(96) +
      "\n"
      "     1 |     1     2     3     4     5     6 |  1  0 |  1  1  1 | g2 |     0     0     0 |  "
      " 2.000000\n" +
      dashes(96) + "\n\n" +
      " TET4  GRID REPORT   tet4 (tet4)\n\n 4 NODES\n\n"
      " node  |                                  | bdry | ( #)  cells\n" +
      dashes(99) +
      "\n"
      "     1 |       0.00       0.00       0.00 | i  0 | ( 1)     1\n"
      "     2 |   1.000000       0.00       0.00 | i  0 | ( 1)     1\n"
      "     3 |       0.00   1.000000       0.00 | i  0 | ( 1)     1\n"
      "     4 |       0.00       0.00   1.000000 | i  0 | ( 1)     1\n" +
      dashes(80) +
      "\n"
      "\n\n 1 tet4 CELLS\n\n"
      " cell  |    nodes                | rg mt |   bdy       | g  |    neighbors            | "
      "area\n" +
      dashes(93) +
      "\n"
      "     1 |     1     2     3     4 |  1  0 |  1  1  1  1 | g1 |     0     0     0     0 |   "
      "0.166667\n" +
      dashes(93) + "\n\n";
  EXPECT_EQ(dbg.text(), want);
}

TEST(GridReport, ADeletedNodeAndCellAreStarredAndTri10MeasuresZero) {
  mesh_holder m;
  for (auto [x, y] : {std::pair{0.0, 0.0}, {3.0, 0.0}, {0.0, 3.0}}) mfix::add_node(*m, x, y);
  mfix::add_cell(*m, bc::tri10, mfix::straight_nodes(*m, bc::tri10, {1, 2, 3}));
  // The cubic triangle already uses nodes 1 to 10, so this one gets number 11. It belongs to no
  // cell, which gives the empty list "( 0)" expected below.
  mfix::add_node(*m, 5, 5);
  meshes_delete_node(*m, 11);
  debug_file dbg;
  meshes_print(debug_stream(), *m, m->cells);
  const std::string text = dbg.text();
  // The neighbours were not linked here, so the bdy and neighbour columns stay 0. The area prints
  // as 0.00 although the triangle covers 4.5, because this basis is measured as zero.
  EXPECT_NE(text.find("     1 |     1     2     3     4     5     6     7     8     9    10 |  1  "
                      "0 |  0  0  0 | g3 |     0     0     0 |       0.00\n"),
            std::string::npos)
      << text;
  std::string report;
  {
    FILE* f = std::tmpfile();
    meshes_print_node(f, *m, 11);
    std::rewind(f);
    char buf[128] = {};
    report = std::fgets(buf, sizeof buf, f);
    std::fclose(f);
  }
  // The star takes the place of the blank after the number; the coordinates of a deleted node are
  // still printed.
  EXPECT_EQ(report, "    11*|   5.000000   5.000000 | i  0 | ( 0)\n");
}

// ---- The traps ----------------------------------------------------------------------------

struct box_state {
  // The hooks are lambdas without captures, so what they count and answer has to live in statics.
  // These outlast a test: SetUp resets the others, while windowed is set by each test before it
  // runs the check.
  static int questions;
  static bool windowed;
  // With 1 the check goes on after a question; with 0 it ends in a fatal error.
  static uint8_t answer;
  static std::string last;
};
int box_state::questions = 0;
bool box_state::windowed = false;
uint8_t box_state::answer = 1;
std::string box_state::last;

// Puts a scripted question box in place of the installed check hooks and starts each test from a
// sound unit square. A test damages the mesh, runs the check, then compares the questions, the
// debug text and the fatal message.
class MeshTraps : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old hooks must be read before the new ones go in, or TearDown would have nothing to
    // restore.
    saved_ = meshes_get_check_hooks();
    box_state::questions = 0;
    box_state::answer = 1;
    box_state::last.clear();
    meshes_set_check_hooks(
        meshes_check_hooks{[] { return box_state::windowed; },
                           [](uint16_t window, const char* text, const char* title) -> uint8_t {
                             EXPECT_EQ(window, 7);
                             EXPECT_STREQ(title, "ERROR");
                             ++box_state::questions;
                             box_state::last = text;
                             return box_state::answer;
                           }});
    unit_square(*m);
    // The box expects this number, which shows that the question is asked for the mesh's own
    // window.
    m->window = 7;
  }
  void TearDown() override { meshes_set_check_hooks(saved_); }

  // Two untagged boundary sides in cell 1, cell 2 missing from node 3's cells (its slot 2)
  // and node 3 listing cell 1, which does not hold it.
  void break_it() {
    // Sides 2 and 3 of cell 1 have no neighbour, and a side without one needs a nonzero bdid.
    m->cells(1).bdid[1] = m->cells(1).bdid[2] = 0;
    // The last argument is a slot in the node's list here, but a cell number in the call that
    // follows.
    meshes_delete_nodecell(*m, 3, 2);
    meshes_new_nodecell(*m, 3, 1);
  }
  // Returns the fatal message, or an empty string when the check comes back normally.
  std::string check() {
    return fatal_message([&] { meshes_check_mesh(*m, bc::tri3, 1, 1); });
  }

  mesh_holder m;
  meshes_check_hooks saved_{};
};

TEST_F(MeshTraps, ASoundMeshWritesNothing) {
  debug_file dbg;
  box_state::windowed = true;
  EXPECT_EQ(check(), "");
  m->cells(2).basis = bc::tri10;  // measure 0 is no inversion
  EXPECT_EQ(check(), "");
  EXPECT_EQ(box_state::questions, 0);
  EXPECT_EQ(dbg.text(), "");
}

TEST_F(MeshTraps, WithWindowsEachBdidIsAskedThenTheFirstTangleStopsTheReports) {
  break_it();
  debug_file dbg;
  box_state::windowed = true;
  EXPECT_EQ(check(), "");
  // Two questions for the untagged sides and one for the first tangle.
  EXPECT_EQ(box_state::questions, 3);
  // The place named is node 3, which cell 2 holds but which no longer lists cell 2.
  EXPECT_EQ(box_state::last, "Mesh is tangled near (1,1)!\n Continue?");
  const std::string text = dbg.text();
  for (const char* line :
       {"EEK! CELL 1 SIDE 2 INCONSISTENT BDID=0!\n", "EEK! CELL 1 SIDE 3 INCONSISTENT BDID=0!\n",
        "EEK! CELL 2 NODIX 2 NONRECIPROCAL!\n"}) {
    size_t first = text.find(line);
    ASSERT_NE(first, std::string::npos) << line;
    EXPECT_NE(text.find(line, first + 1), std::string::npos) << "written again after the report";
  }
  // The other half of the damage, node 3 listing cell 1, goes unreported because the tangle before
  // it has ended the search.
  EXPECT_EQ(text.find("EEK! NODE 3 CELL 1"), std::string::npos);
  EXPECT_NE(text.find(" BAD NODIX  GRID REPORT"), std::string::npos);
}

TEST_F(MeshTraps, WithWindowsANoIsFatalWithTheMessage) {
  break_it();
  debug_file dbg;
  box_state::windowed = true;
  box_state::answer = 0;
  // The place is the centroid of cell 1: (0 + 1 + 0) / 3 in x and (0 + 0 + 1) / 3 in y. The
  // refusal comes at the first fault, so the second untagged side is never asked about.
  EXPECT_EQ(check(), "Inconsistent BDID at (0.333333,0.333333)!\nTermin IN meshes_check_mesh_0");
  EXPECT_EQ(box_state::questions, 1);
  EXPECT_EQ(box_state::last, "Inconsistent BDID at (0.333333,0.333333)!\nTermin Continue?");
}

TEST_F(MeshTraps, InBatchEveryFaultIsWrittenAndTheCheckFailsOnceAskingNothing) {
  break_it();
  debug_file dbg;
  box_state::windowed = false;
  // The message is that of the first fault, though the faults after it are written too.
  EXPECT_EQ(check(), "Inconsistent BDID at (0.333333,0.333333)!\nTermin IN meshes_check_mesh_0");
  EXPECT_EQ(box_state::questions, 0);
  const std::string text = dbg.text();
  for (const char* line :
       {"EEK! CELL 1 SIDE 2 INCONSISTENT BDID=0!\n", "EEK! CELL 1 SIDE 3 INCONSISTENT BDID=0!\n",
        "EEK! CELL 2 NODIX 2 NONRECIPROCAL!\n", "EEK! NODE 3 CELL 1 NONRECIPROCAL!\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  // One grid report, not one per fault.
  size_t first = text.find("GRID REPORT");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(text.find("GRID REPORT", first + 1), std::string::npos);
}

TEST_F(MeshTraps, NaborsInversionAndSharedNodes) {
  struct trap_case {
    const char* what;
    void (*make)(meshes&);
    // Passed on as the check's third argument, which turns on the comparison of the nodes that
    // neighbours share.
    uint8_t shared;
    const char* line;
    const char* question;
  };
  // Each case makes a single fault, since exactly one question is expected. The first therefore
  // tags the side it cuts off: without bdid 1 that side would be a fault of its own. The clockwise
  // cell becomes (3, 2, 4), the order in which its corners are written.
  const trap_case cases[] = {
      {"a nabor not answered", [](meshes& x) { x.cells(2).nabor[1] = 0, x.cells(2).bdid[1] = 1; },
       1, "EEK! CELL 1 NABOR 2 NONRECIPROCAL!\n", "Mesh is tangled near (1,0)!\n Continue?"},
      {"a negative nabor answered positively", [](meshes& x) { x.cells(1).nabor[0] = -2; }, 1,
       "EEK! CELL 1 NABOR -2 NONRECIPROCAL!\n", "Mesh is tangled near (0,0)!\n Continue?"},
      {"neighbours sharing one node",  // cell 2 holds its own copy of node 2
       [](meshes& x) {
         // The copy lies on top of node 2, so the geometry stays sound and the cells have just
         // node 4 in common.
         int32_t copy = mfix::add_node(x, 1, 0);
         x.cells(2).nodes(1) = copy;
         // Node 2 lists cells 1 and 2, so slot 2 is cell 2. Moving this entry to the copy keeps
         // nodes and cells reciprocal, leaving the shared nodes as the one fault.
         meshes_delete_nodecell(x, 2, 2);
         meshes_new_nodecell(x, copy, 2);
       },
       1, "EEK! CELL 1 NABOR 2 NONRECIPROCAL!\n", "Mesh is tangled near (0,1)!\n Continue?"},
      {"a clockwise cell", [](meshes& x) { std::swap(x.cells(2).nodes(1), x.cells(2).nodes(2)); },
       0, "EEK! CELL 2 IS INVERTED!\n(1,1) (1,0) (0,1)\n", "EEK! CELL 2 IS INVERTED! Continue?"},
  };
  box_state::windowed = true;
  for (const trap_case& c : cases) {
    // Each case damages its mesh, so the next one needs a new one.
    mesh_holder fresh;
    unit_square(*fresh);
    fresh->window = 7;
    c.make(*fresh);
    box_state::questions = 0;
    debug_file dbg;
    EXPECT_EQ(fatal_message([&] { meshes_check_mesh(*fresh, bc::tri3, c.shared, 1); }), "")
        << c.what;
    EXPECT_EQ(box_state::questions, 1) << c.what;
    EXPECT_EQ(box_state::last, c.question) << c.what;
    EXPECT_NE(dbg.text().find(c.line), std::string::npos) << c.what << "\n" << dbg.text();
  }
  // Periodic neighbours answer each other negatively: accepted, shared nodes not counted.
  mesh_holder periodic;
  unit_square(*periodic);
  // Pairs the left side of the square, side 2 of cell 1 with nodes 4 and 1, with the right one,
  // side 3 of cell 2 with nodes 2 and 3. The paired sides have no node in common.
  periodic->cells(1).nabor[1] = -2, periodic->cells(2).nabor[2] = -1;
  box_state::questions = 0;
  EXPECT_EQ(fatal_message([&] { meshes_check_mesh(*periodic, bc::tri3, 1, 1); }), "");
  EXPECT_EQ(box_state::questions, 0);
}

}  // namespace
