// The TABLE export of a linear field on a two-cell mesh, read back by a reader of the
// table layout written here (the script's table reader has not landed), against the field
// at the grid points; boxes partly and wholly outside the mesh; FORMAT lines.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "assembly/assembly_fixture.h"
#include "field_fixture.h"
#include "mesh/mesh_fixture.h"
#include "mesh/mfinder.h"
#include "plots/doplot.h"
#include "plots/exporter.h"
#include "plots/plot.h"

namespace {

using namespace tb;

// u = 1 + 2x + 3y, exact on the linear cells.
double field(double x, double y) { return 1 + 2 * x + 3 * y; }

// A table file: its axis blocks (name, values) and its DATA blocks, in order.
struct table {
  // Kept in file order, so index 0 is the first axis written; the tests read it as x and index 1
  // as y.
  std::vector<std::pair<std::string, std::vector<double>>> axes;
  std::vector<std::vector<double>> data;
};

// Splits the text into words. Before the first DATA a word is an axis name followed by a count and
// that many values; after it, words are numbers of the current block, and another DATA opens a new
// one.
table read_table(const std::string& text) {
  table t;
  std::string body = text;
  const size_t close = body.find("}\n");
  // Drops a leading brace comment up to its first closing brace at a line end; text that doesn't
  // start with a brace is read whole.
  if (body.rfind("{", 0) == 0 && close != std::string::npos) body = body.substr(close + 2);
  std::istringstream in(body);
  std::string word;
  while (in >> word) {
    if (word == "DATA") {
      t.data.emplace_back();
      continue;
    }
    // Once a block is open no axis can follow: a word that isn't a number makes std::stod throw
    // and fails the test.
    if (!t.data.empty()) {
      t.data.back().push_back(std::stod(word));
      continue;
    }
    int n = 0;
    in >> n;
    std::vector<double> v(static_cast<size_t>(n));
    for (double& x : v) in >> x;
    t.axes.emplace_back(word, v);
  }
  return t;
}

class TableExport : public AssemblyTest {
 protected:
  void SetUp() override {
    AssemblyTest::SetUp();
    // The problem's name places the output in the scratch directory, where run() looks for it.
    strings path = strings_of(dir_.path() + "/heat.pde");
    pdedat_setpdename(problem_, path);
    strings_free(path);
    field_rectangle(problem_, field);
    plot& p = field_plot(problem_, plot_table_export);
    p.list_position = 1;
  }
  void TearDown() override {
    plotdat_free(problem_->plt);
    AssemblyTest::TearDown();
  }
  // The caller owns the result and frees it, as SetUp does.
  static strings strings_of(const std::string& s) {
    strings r{};
    strings_copyto(r, s.c_str());
    return r;
  }
  plot& the_plot() { return problem_->plt->plots(1); }
  plot_domain& the_domain() { return problem_->plt->domains(1); }
  // Corners go in as x, y, z low, then x, y, z high, with z zero. The counts include both ends: 5
  // points over 0..2 are 0.5 apart.
  void box(double x1, double y1, double x2, double y2, uint16_t nx, uint16_t ny) {
    const double b[6] = {x1, y1, 0, x2, y2, 0};
    for (int k = 0; k < 6; ++k) the_domain().box[k] = b[k];
    the_plot().print_counts[0] = nx;
    the_plot().print_counts[1] = ny;
  }
  std::string run() {
    exporter_table_export(problem_, the_plot(), 2);
    return read_file(dir_.path() + "/heat_01.tbl");
  }

  // A member, so the directory object exists before SetUp asks for its path and outlasts TearDown.
  scratch_dir dir_{"table"};
};

TEST_F(TableExport, ALinearFieldReadsBackAtTheGridPoints) {
  box(0, 0, 2, 1, 5, 3);
  const table t = read_table(run());
  ASSERT_EQ(t.axes.size(), 2u);
  EXPECT_EQ(t.axes[0].second, (std::vector<double>{0, 0.5, 1, 1.5, 2}));
  EXPECT_EQ(t.axes[1].second, (std::vector<double>{0, 0.5, 1}));
  ASSERT_EQ(t.data.size(), 1u);
  // 5 by 3 points with x running fastest: index 7 is i = 2, j = 1, the point (1, 0.5), where u =
  // 4.5.
  ASSERT_EQ(t.data[0].size(), 15u);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 5; ++i)
      EXPECT_NEAR(t.data[0][static_cast<size_t>(j * 5 + i)], field(0.5 * i, 0.5 * j), 1e-12)
          << i << "," << j;
}

TEST_F(TableExport, PointsBeyondTheMeshTakeTheirRowNeighbours) {
  box(-1, 0, 3, 1, 5, 2);  // x = -1 and 3 lie outside
  const table t = read_table(run());
  ASSERT_EQ(t.data.size(), 1u);
  // The grid is x = -1, 0, 1, 2, 3, and j doubles as y. Row 0 should read 1, 1, 3, 5, 5 and row 1
  // should read 4, 4, 6, 8, 8.
  for (int j = 0; j < 2; ++j) {
    const double* row = &t.data[0][static_cast<size_t>(j * 5)];
    EXPECT_NEAR(row[1], field(0, j), 1e-12);
    EXPECT_NEAR(row[3], field(2, j), 1e-12);
    // Compared exactly, since a filled point repeats its neighbour's value instead of extending
    // the field, which would give -1 at (-1, 0).
    EXPECT_EQ(row[0], row[1]) << "filled from the first point inside";
    EXPECT_EQ(row[4], row[3]) << "filled from the last point inside";
  }
}

TEST_F(TableExport, ARowBelowTheMeshMovesUpUntilItMeetsIt) {
  box(0, -1, 2, 1, 3, 3);  // the row y = -1 lies wholly outside
  const table t = read_table(run());
  ASSERT_EQ(t.data.size(), 1u);
  for (int i = 0; i < 3; ++i) {
    // Sampled again within the finder's tolerance of the bottom edge y = 0.
    const double y = (t.data[0][static_cast<size_t>(i)] - 1 - 2 * i) / 3;
    // y is solved back from u = 1 + 2x + 3y with x = i, so it tells where the row was really
    // sampled; at i = 1 a value from 2.7 to 3 passes.
    EXPECT_GE(y, -0.1 - 1e-9) << i;
    EXPECT_LE(y, 0.0) << i;
    EXPECT_NEAR(t.data[0][static_cast<size_t>(3 + i)], field(i, 0), 1e-12);
  }
}

TEST_F(TableExport, ABoxWhollyOutsideEndsWithUndefinedValues) {
  box(5, 5, 6, 6, 3, 4);
  const table t = read_table(run());
  ASSERT_EQ(t.data.size(), 1u);
  ASSERT_EQ(t.data[0].size(), 12u);
  // No row meets the mesh, so there is no neighbour to fill from and the marker itself is written,
  // compared exactly.
  for (double v : t.data[0]) EXPECT_EQ(v, exporter_undefined);
}

TEST_F(TableExport, AGridCountOfOneSamplesTheMiddle) {
  box(0, 0, 2, 1, 1, 1);
  const table t = read_table(run());
  EXPECT_EQ(t.axes[0].second, (std::vector<double>{1}));
  EXPECT_EQ(t.axes[1].second, (std::vector<double>{0.5}));
  ASSERT_EQ(t.data.size(), 1u);
  ASSERT_EQ(t.data[0].size(), 1u);
  // The middle of 0..2 by 0..1 is (1, 0.5), so u = 1 + 2 + 1.5 = 4.5.
  EXPECT_NEAR(t.data[0][0], field(1, 0.5), 1e-12);
}

TEST_F(TableExport, FormatLinesMarkThePointsOutsideTheMesh) {
  box(0, 0, 3, 1, 2, 2);  // x = 0 and 3
  the_plot().flags |= plot_flag_format;
  strings_copyto(the_plot().format, "#X #Y #1");
  const std::string text = run();
  const std::string body = text.substr(text.find("}\n") + 2);
  // Outside points carry the value filled along their row: (3, 0) shows 1, the value at (0, 0),
  // where the field extended would give 7.
  EXPECT_EQ(body, "0 0 1\n{ exterior: 3 0 1 }\n0 1 4\n{ exterior: 3 1 4 }\n");
}

TEST_F(TableExport, TheDriverRunsTheExportOfTheExportList) {
  box(0, 0, 2, 1, 2, 2);
  // The list holds plot numbers; 1 is the plot that SetUp made.
  vectorn_one_more(problem_->plt->exports, 1);
  doplot_do_exports(problem_, problem_->plt->exports);
  const table t = read_table(read_file(dir_.path() + "/heat_01.tbl"));
  ASSERT_EQ(t.data.size(), 1u);
  // Expected 1, 5, 4, 8: the grid points are the rectangle's corners, x fastest.
  EXPECT_EQ(t.data[0], (std::vector<double>{field(0, 0), field(2, 0), field(0, 1), field(2, 1)}));
}

}  // namespace
