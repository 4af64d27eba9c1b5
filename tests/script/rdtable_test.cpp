// TABLE references and TRANSFER definitions in real scripts: the files they read, the
// values found at and between the grid points and inside the cells, the axes named by the
// file or the reference, the errors at the file's own line and column, and every prefix
// of a good file read to an error or to the end.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "action_binding.h"
#include "actions_fixture.h"
#include "mesh/meshes.h"
#include "mesh/mfinder.h"
#include "script/rdtable.h"
#include "symbolic/lintabs.h"
#include "symbolic/treeval.h"
#include "symbolic/xferdat.h"

namespace {

class TableTest : public ActionTest {
 protected:
  void SetUp() override {
    meshes_register_part();
    ActionTest::SetUp();
    bind_actions({script_actions::tables});
  }

  // A script whose definitions hold the reference; the parameter F is its value.
  static std::string with_table(const std::string& reference) {
    return "TITLE 'tables'\nCOORDINATES CARTESIAN2\nVARIABLES U\nDEFINITIONS\n  K = 3\n  F = " +
           reference + "\n  G = F + 1\nINITIAL VALUES\n  U = G\nEND\n";
  }
  static std::string with_transfer(const std::string& coordinates, const std::string& names) {
    return "TITLE 'transfer'\nCOORDINATES " + coordinates +
           "\nVARIABLES U\nDEFINITIONS\n  TRANSFER(\"old.dat\", " + names +
           ")\n  W = 2\nINITIAL VALUES\n  U = W\nEND\n";
  }

  // Every prefix of a good file read by the script: an error in the file at one of the
  // prefix's lines (the end of input stands after the last), an error at the reference on
  // script line `at`, or success once the prefix holds the whole file from `complete` on.
  void every_prefix(const std::string& full, const char* file, const std::string& script,
                    size_t complete, int at) {
    for (size_t n = 0; n <= full.size(); ++n) {
      const std::string part = full.substr(0, n);
      write(file, part);
      int lines = 1;
      for (char c : part) lines += c == '\n';
      raise_capture capture;
      try {
        parse(script);
        EXPECT_GE(n, complete) << "prefix " << n << " accepted";
      } catch (const vem_recovery&) {
        const raised_error& e = raise_capture::last();
        if (e.where.file == streams_.back()) {
          EXPECT_EQ(e.where.line, at) << "prefix " << n << ": " << e.message;
        } else {
          EXPECT_GE(e.where.line, 1) << "prefix " << n;
          EXPECT_LE(e.where.line, lines) << "prefix " << n << ": " << e.message;
        }
      }
      ppde_release(test_context());
    }
  }

  tabledat& tables() { return defs().parameters.tables; }
  xferdat& transfers() { return problem_->sym->xfer; }

  float at(lintabs& t, float x, float y = 0, float z = 0) {
    const float c[3] = {x, y, z};
    return lintabs_linterp(t, c);
  }

  // The value of a defined name at a point, through the point evaluator.
  double value_of(const char* name, double x, double y, double z = 0) {
    elements_context cell{};
    treeval_point p{};
    p.cell = &cell;
    p.x = x;
    p.y = y;
    p.z = z;
    return treeval_eval(problem_, definition(name), p);
  }
};

// ---- Tables -------------------------------------------------------------------------------

TEST_F(TableTest, OneTwoAndThreeAxisFilesGiveTheirValuesAtTheirGridPoints) {
  write("t1.tbl", "{ heat }\nX 3\n 0 1 4\nDATA\n 10 20 -5\n");
  write("t2.tbl", "x 3 0 1 2\ny 2 0 10\ndata\n 1 2 3\n 4 5 6\n");
  write("t3.tbl", "X 2 0 1\nY 2 0 1\nK 2 0 1\nDATA\n 1 2 3 4\n 5 6 7 8\n");
  parse(with_table("TABLE(\"t1.tbl\")"));
  ASSERT_EQ(tables().count, 1);
  lintabs& t1 = tables().at(1).table;
  EXPECT_EQ(t1.dims, 1);
  EXPECT_EQ(tables().at(1).key[0], 1);
  const float x1[] = {0, 1, 4}, v1[] = {10, 20, -5};
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(at(t1, x1[i]), v1[i]);
  EXPECT_FLOAT_EQ(at(t1, 0.5f), 15);
  EXPECT_FLOAT_EQ(at(t1, 2.5f), 7.5f);
  EXPECT_EQ(tree_text(definition("F")), "tableval[1]");

  parse(with_table("TABLE(\"t2.tbl\")"));
  lintabs& t2 = tables().at(1).table;
  EXPECT_EQ(t2.dims, 2);
  EXPECT_EQ(tables().at(1).key[1], 2);
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 3; ++i)
      EXPECT_FLOAT_EQ(at(t2, static_cast<float>(i), 10.0f * static_cast<float>(j)),
                      static_cast<float>(1 + i + 3 * j));
  EXPECT_FLOAT_EQ(at(t2, 0.5f, 5), 3);

  parse(with_table("TABLE(\"t3.tbl\")"));
  lintabs& t3 = tables().at(1).table;
  EXPECT_EQ(t3.dims, 3);
  const symtab_idrec* k = name("K");
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(tables().at(1).key[2], 100 + k->number);
  for (int p = 0; p < 2; ++p)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i)
        EXPECT_FLOAT_EQ(at(t3, static_cast<float>(i), static_cast<float>(j), static_cast<float>(p)),
                        static_cast<float>(1 + i + 2 * j + 4 * p));
  EXPECT_FLOAT_EQ(at(t3, 0.5f, 0.5f, 0.5f), 4.5f);
}

TEST_F(TableTest, ReferenceNamesOverrideTheFileAndMissingOnesComeFromIt) {
  write("t2.tbl", "X 2 0 1\nK 2 0 1\nDATA 1 2 3 4\n");
  struct row {
    const char* reference;
    int key1, key2;  // 100 stands for 100 + K's number
  };
  const row rows[] = {
      {"TABLE(\"t2.tbl\")", 1, 100},
      {"TABLE(\"t2.tbl\", Y)", 2, 100},
      {"TABLE(\"t2.tbl\", U, X)", 5, 1},
      {"TABLE(\"t2.tbl\", Y, X, U, K)", 2, 1},  // a fourth name has no slot and is ignored
  };
  for (const row& r : rows) {
    parse(with_table(r.reference));
    const int k = name("K")->number;
    const tabledat_entry& e = tables().at(1);
    EXPECT_EQ(e.key[0], r.key1 == 100 ? 100 + k : r.key1) << r.reference;
    EXPECT_EQ(e.key[1], r.key2 == 100 ? 100 + k : r.key2) << r.reference;
  }
  // The third slot of the four-name reference holds U.
  EXPECT_EQ(tables().at(1).key[2], 5);
}

TEST_F(TableTest, MinusSignsNegateAndRepeatedAxisPointsAreJumps) {
  write("neg.tbl", "X 4 -2 - 1 -1 0.5\nDATA -3 - 2.5 --4 1e1\n");
  parse(with_table("TABLE(\"neg.tbl\")"));
  lintabs& t = tables().at(1).table;
  const float axis[] = {-2, -1, -1, 0.5f}, data[] = {-3, -2.5f, 4, 10};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(t.axis[0](i + 1), axis[i]);
    EXPECT_FLOAT_EQ(t.values1(i + 1), data[i]);
  }
  EXPECT_FLOAT_EQ(at(t, -1.5f), -2.75f);
  EXPECT_FLOAT_EQ(at(t, -1.0f), 4);  // beyond the jump
  EXPECT_FLOAT_EQ(at(t, -0.25f), 7);
}

TEST_F(TableTest, ErrorsInTheFileAreReportedAtItsLineAndColumn) {
  struct row {
    const char* file;
    const char* message;
    int line, column;
  };
  const row rows[] = {
      {"X 3 0 1 2\nDATA 1 'two' 3\n", "Bad table item", 2, 8},
      {"X 3 0 1 2\nDATA 1 2\n", "Bad table item", 2, 10},
      {"X 2.5 0 1\nDATA 1 2\n", "NO Coordinate count.", 1, 3},
      {"X\n 0\nDATA 1\n", "NO Coordinate count.", 2, 2},
      {"X -2 0 1\n", "NO Coordinate count.", 1, 3},
      {"X 3 0 2 1\nDATA 1 2 3\n", "Table Coordinates must be Monotonic", 1, 9},
      {"X 2 0 1\nY 2 0 1\nK 2 0 1\n  U 2 0 1\nDATA\n", "too many table axes", 4, 3},
      {"X 2 0 1\nNOSUCH 2 0 1\n", "BAD Dependency", 2, 1},
      {"X 2 0 1 DATA 1 1e999\n", "Number out of range", 1, 16},
      // More values than the axes call for, as too few, are refused: at the first surplus one.
      {"X 3 0 1 2\nDATA 1 2 3\n 4 -5\n", "The table holds 5 DATA values where its axes call for 3",
       3, 2},
      {"X 2 0 1\nY 2 0 1\nDATA 1 2 3 4 5.5\n",
       "The table holds 5 DATA values where its axes call for 4", 3, 14},
  };
  for (const row& r : rows) {
    write("bad.tbl", r.file);
    caught_error e = parse_error(with_table("TABLE(\"bad.tbl\")"));
    EXPECT_EQ(e.message, r.message) << r.file;
    EXPECT_EQ(e.where.line, r.line) << r.file;
    EXPECT_EQ(e.where.column, r.column) << r.file;
    EXPECT_NE(e.where.file, 0) << r.file;
  }
  // Errors of the reference itself are at the script's place.
  const std::vector<error_row> script_rows = {
      {with_table("TABLE(\"none.tbl\")"), "missing table file", 6, 13},
      {with_table("TABLE(\"bad.tbl\", NOSUCH)"), "Bad dependency selector", 6, 24},
  };
  expect_errors(script_rows);
  // A file without data, or with one point on an axis, is refused naming the file.
  for (const char* text : {"X 2 0 1\n", "X 1 0\nDATA 5\n"}) {
    write("bad.tbl", text);
    caught_error e = parse_error(with_table("TABLE(\"bad.tbl\")"));
    EXPECT_EQ(e.message.rfind("Bad table bad.tbl: ", 0), 0u) << e.message;
    EXPECT_EQ(e.where.line, 6) << text;
    EXPECT_EQ(e.where.column, 7) << text;
  }
}

// The file is read with macros off while the script's macros stay defined, and the
// script's tokens after the reference are read as if the file had not been there.
TEST_F(TableTest, ScriptParsesOnAfterTheFileWithMacrosOn) {
  write("m.tbl", "{ #(UNDEFINED) would be a macro error } X 2 0 1 DATA 2 4\n");
  gpmin_init_gpm(test_macros());
  parse(
      "#(DEF,C,<7>)TITLE 'm'\nCOORDINATES CARTESIAN2\nVARIABLES U\nDEFINITIONS\n"
      "  F = TABLE(\"m.tbl\")\n  G = #(C) + F\nINITIAL VALUES\n  U = G\nEND\n");
  EXPECT_TRUE(test_macros().on);
  EXPECT_EQ(tree_text(definition("G")), "7+F");
  EXPECT_FLOAT_EQ(at(tables().at(1).table, 0.5f), 3);
}

TEST_F(TableTest, EveryPrefixOfATableFileEndsInAnErrorAtItsLineOrSucceeds) {
  const std::string full = "{ grid }\nX 3\n 0 1 2\nY 2 0\n 1\nDATA\n 1 2 3\n -4 5 6e0\n";
  every_prefix(full, "p.tbl", with_table("TABLE(\"p.tbl\")"), full.find("6e0") + 1, 6);
}

// ---- Transfer files -----------------------------------------------------------------------

// Two unit squares side by side, one per block, the nodes of the shared side written in
// both blocks; each block numbers its nodes and cells from 1. Fields u = x + 2y, v = 3 - y.
const char* const two_blocks =
    "{ written by an earlier run }\n"
    "Quorvex Transfer File\n"
    "two squares\n"
    " 2 DIMENSIONS\nX\nY\n 4 BASIS\n 3 DOF\n 2 VARIABLES\nu\nv\n"
    " 4 NODES\n"
    "0 0 0 3 \n1 0 1 3 \n1 1 3 2 \n0 1 2 2 \n"
    " 2 CELLS\n 4 1 2 3\n 4 1 3 4\n"
    " 4 NODES\n"
    "1 0 1 3 \n2 0 2 3 \n2 1 4 2 \n1 1 3 2 \n"
    " 2 CELLS\n 4 1 2 3\n 4 1 3 4\n"
    " 0 NODES\n";

TEST_F(TableTest, TwoBlockTriangleFileRebuildsItsMeshValuesAndNeighbours) {
  write("old.dat", two_blocks);
  parse(with_transfer("CARTESIAN2", "A, B"));
  ASSERT_EQ(transfers().count, 1);
  xferdat_entry& e = transfers().at(1);
  ASSERT_NE(e.mesh, nullptr);
  meshes& m = *e.mesh;
  EXPECT_EQ(e.dimension, 2);
  EXPECT_EQ(m.nodes.count, 8);
  EXPECT_EQ(m.cells.count, 4);
  EXPECT_EQ(m.basis, basisfun_code::tri3);
  EXPECT_TRUE(m.find.built);
  // The second block's cells name its nodes from 1: 1 2 3 there is 5 6 7 here.
  EXPECT_EQ(m.cells(3).nodes(1), 5);
  EXPECT_EQ(m.cells(3).nodes(3), 7);
  EXPECT_EQ(m.nodes(5).number, 2);
  // Within a block through the shared numbers, across blocks by position: cell 1's side
  // from (1,0) to (1,1) (opposite its corner 1) meets cell 4's side opposite its corner 2.
  EXPECT_EQ(m.cells(1).nabor[1], 2);
  EXPECT_EQ(m.cells(2).nabor[2], 1);
  EXPECT_EQ(m.cells(1).nabor[0], 4);
  EXPECT_EQ(m.cells(4).nabor[1], 1);
  EXPECT_EQ(m.cells(3).nabor[1], 4);
  // The names are the fields, at the nodes and linear inside the cells.
  EXPECT_EQ(tree_text(definition("A")), "xferval[1]");
  const double probes[][2] = {{0, 0}, {1, 1}, {2, 1}, {0.25, 0.5}, {1.5, 0.25}, {1.9, 0.8}};
  for (const auto& p : probes) {
    EXPECT_NEAR(value_of("A", p[0], p[1]), p[0] + 2 * p[1], 1e-6) << p[0] << "," << p[1];
    EXPECT_NEAR(value_of("B", p[0], p[1]), 3 - p[1], 1e-6) << p[0] << "," << p[1];
  }
  EXPECT_EQ(value_of("A", 3, 3), 1e300);  // outside the old mesh
}

// Two tetrahedra sharing the face (1,0,0) (0,1,0) (0,0,1) in one block, and a third in a
// block of its own sharing a face with the second by position. Field f = x + 2y + 3z.
const char* const tetrahedra =
    "Quorvex Transfer File\n"
    "three tetrahedra\n"
    " 3 DIMENSIONS\nX\nY\nZ\n 8 BASIS\n 4 DOF\n 1 VARIABLES\nf\n"
    " 5 NODES\n"
    "0 0 0 0\n1 0 0 1\n0 1 0 2\n0 0 1 3\n1 1 1 6\n"
    " 2 CELLS\n 8 1 2 3 4\n 8 5 2 4 3\n"
    " 4 NODES\n"
    "1 1 1 6\n1 0 0 1\n0 1 0 2\n1 1 0 3\n"
    " 1 CELLS\n 8 1 2 3 4\n"
    " 0 NODES\n";

TEST_F(TableTest, TetrahedronFileFindsNeighboursByNumberAndByPosition) {
  write("old.dat", tetrahedra);
  parse(with_transfer("CARTESIAN3", "F3"));
  meshes& m = *transfers().at(1).mesh;
  EXPECT_EQ(m.nodes.count, 9);
  EXPECT_EQ(m.cells.count, 3);
  EXPECT_EQ(m.basis, basisfun_code::tet4);
  // Cell 1's face opposite its vertex 1 is cell 2's face opposite its vertex 1 (node 5).
  EXPECT_EQ(m.cells(1).nabor[0], 2);
  EXPECT_EQ(m.cells(2).nabor[0], 1);
  // Cell 2's face (5, 2, 3) is cell 3's face opposite its vertex 4.
  EXPECT_EQ(m.cells(2).nabor[2], 3);
  EXPECT_EQ(m.cells(3).nabor[3], 2);
  const double probes[][3] = {{0.1, 0.2, 0.3}, {0.6, 0.6, 0.6}, {0, 0, 1}, {0.8, 0.8, 0.3}};
  for (const auto& p : probes)
    EXPECT_NEAR(value_of("F3", p[0], p[1], p[2]), p[0] + 2 * p[1] + 3 * p[2], 1e-6)
        << p[0] << "," << p[1] << "," << p[2];
}

TEST_F(TableTest, BadTransferFilesAreRefusedWhereTheFaultIs) {
  struct row {
    std::string file;
    const char* message;
    int line, column;
  };
  const std::string head = "Quorvex Transfer File\ntitle\n 2 DIMENSIONS\nX\nY\n";
  const std::string fields = " 4 BASIS\n 3 DOF\n 1 VARIABLES\nu\n 3 NODES\n0 0 1\n1 0 1\n0 1 1\n";
  const row rows[] = {
      {"Other Transfer File\n", "Invalid Transfer File", 1, 1},
      {head + " 8 BASIS\n 4 DOF\n", "Invalid Transfer File", 6, 2},  // a tetrahedron in 2D
      {head + " 4 BASIS\n 6 DOF\n", "Invalid Transfer File", 7, 2},  // not tri3's count
      {head + " 4 BASES\n", "Invalid Transfer File", 6, 4},
      {head + fields + " 1 CELLS\n 4 1 2 4\n", "Invalid Transfer File", 15, 8},
      {head + fields + " 1 CELLS\n 4 1 2 1\n", "Invalid Transfer File", 15, 8},  // node twice
      {head + fields + " 1 CELLS\n 4 0 2 3\n", "Invalid Transfer File", 15, 4},
      {head + fields + " 1 CELLS\n 8 1 2 3\n", "Invalid Transfer File", 15, 2},
      {head + fields + " 1 CELLS\n 99 1 2 3\n", "Invalid Transfer File", 15, 2},
      {head + fields + " 1 CELLS\n 4 1 2 3\n 1 NODES\n5 5 5\n 1 CELLS\n 4 0 0 0\n",
       "Invalid Transfer File", 19, 4},
      {head + " 4 BASIS\n 3 DOF\n 1 VARIABLES\nu\n 1 NODES\n0 x 1\n", "Bad table item", 11, 3},
  };
  for (const row& r : rows) {
    write("old.dat", r.file);
    caught_error e = parse_error(with_transfer("CARTESIAN2", "A"));
    EXPECT_EQ(e.message, r.message) << r.file;
    EXPECT_EQ(e.where.line, r.line) << r.file;
    EXPECT_EQ(e.where.column, r.column) << r.file;
  }
  write("old.dat", two_blocks);
  const std::vector<error_row> script_rows = {
      {with_transfer("CARTESIAN2", "A, B, C"), "No Data For This Name", 5, 29},
      {"TITLE 't'\nCOORDINATES CARTESIAN2\nVARIABLES U\nDEFINITIONS\n  TRANSFER(\"gone.dat\", A)\n"
       "INITIAL VALUES\n  U = 1\nEND\n",
       "Missing Transfer File", 5, 12},
  };
  expect_errors(script_rows);
}

TEST_F(TableTest, EveryPrefixOfATransferFileEndsInAnErrorAtItsLineOrSucceeds) {
  const std::string full = two_blocks;
  every_prefix(full, "old.dat", with_transfer("CARTESIAN2", "A"), full.size() - 1, 5);
}

}  // namespace
