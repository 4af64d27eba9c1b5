// The printed values of a 2D plot: a linear field on the plot meshes of a two-cell mesh on a
// grid over the box, as text (axis blocks, DATA rows five values a line in width 15), FORMAT
// lines with exterior points, rows moved inward, boxes wholly outside, the middle sample of
// a grid count of 1, and the refusal of a second expression without FORMAT.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "assembly/assembly_fixture.h"
#include "mesh/mesh_fixture.h"
#include "plots/exporter.h"
#include "plots/pgrid2.h"
#include "plots/plot.h"
#include "plots/trimesh.h"

namespace {

using namespace tb;

// Linear in x and y, so linear triangles reproduce it without interpolation error. The different
// slopes, 2 and 3, would reveal swapped axes.
double field(double x, double y) { return 1 + 2 * x + 3 * y; }

// Holds a 2 by 1 rectangle with one contour plot on it. The setup goes from mesh to bounds to plot
// meshes, and only then to the values, because each plot mesh decides how many points need one.
class PrintedPlot : public AssemblyTest {
 protected:
  void SetUp() override {
    AssemblyTest::SetUp();
    trimesh_register();
    strings path{};
    strings_copyto(path, (dir_.path() + "/heat.pde").c_str());
    // The output takes its name from the problem's: heat.pde with plot 1 gives heat.p01, the file
    // that run reads.
    pdedat_setpdename(problem_, path);
    strings_free(path);
    if (problem_->plt == nullptr) problem_->plt = plotdat_new();
    const double xy[4][2] = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};
    for (const auto& p : xy) mfix::add_node(mesh(), p[0], p[1]);
    // Nodes are numbered from 1 in the order added, so the two cells share the diagonal from (0,
    // 0) to (2, 1). Neighbours are linked once both cells exist.
    mfix::add_cell(mesh(), basisfun_code::tri3, {1, 2, 3});
    mfix::add_cell(mesh(), basisfun_code::tri3, {1, 3, 4});
    mfix::link_nabors(mesh());
    dom().bound.xmax = 2;
    dom().bound.ymax = 1;
    plotdat& t = *problem_->plt;
    plot& p = t.plots(plot_one_more(t.plots));
    p.index = 1;
    p.kind = plot_contour;
    p.list_position = 1;
    p.domain = plot_one_more(t.domains);
    t.domains(1).box_from_mesh = 1;
    ASSERT_EQ(pgrid2_validate_plot_mesh(problem_, t.domains(1)), 1);
    const tmesh_list& list = t.domains(1).tmeshes;
    vector2d_resize(values_, list.count, list.count);
    // values_ is indexed from 1 while the raw list starts at 0, hence the m - 1.
    for (int32_t m = 1; m <= list.count; ++m) {
      const tmesh& mesh_m = *list.data[m - 1];
      vectord_resize(values_(m), mesh_m.points.count, mesh_m.points.count);
      for (int32_t n = 1; n <= mesh_m.points.count; ++n)
        values_(m)(n) = field(mesh_m.points(n).x, mesh_m.points(n).y);
    }
  }
  void TearDown() override {
    vector2d_free(values_, 1);
    plotdat_free(problem_->plt);
    AssemblyTest::TearDown();
  }
  plot& the_plot() { return problem_->plt->plots(1); }
  // The file without its header block.
  std::string run(double x1, double y1, double x2, double y2, uint16_t nx, uint16_t ny) {
    the_plot().print_counts[0] = nx;
    the_plot().print_counts[1] = ny;
    const double box[4] = {x1, y1, x2, y2};
    exporter_print_2dplot(problem_, the_plot(), box, values_, 1);
    const std::string text = read_file(dir_.path() + "/heat.p01");
    // The first closing brace ends the header. Exterior lines of a FORMAT print close with one as
    // well, but come later. Without a brace the whole text is returned.
    const size_t close = text.find("}\n");
    return close == std::string::npos ? text : text.substr(close + 2);
  }
  // Right-aligns as the printer does. The number must not exceed 15 characters, or the unsigned
  // subtraction would wrap.
  static std::string w15(const std::string& number) {
    return std::string(15 - number.size(), ' ') + number;
  }

  vector2d values_{};
  scratch_dir dir_{"print2d"};
};

// Each printed line of numbers: its fields of width 15 read back.
std::vector<std::vector<double>> lines_of(const std::string& text, std::vector<std::string>& raw) {
  std::vector<std::vector<double>> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    raw.push_back(line);
    std::vector<double> v;
    // Only lines made of full 15-character fields count as numbers. An empty line also has a
    // length divisible by 15, so blanks are ruled out separately, and the letters exclude the
    // heading lines. Other lines add an empty vector, which keeps the indices in step with raw.
    if (line.size() % 15 == 0 && line.find_first_not_of(' ') != std::string::npos &&
        line.find_first_of("XYDA") == std::string::npos)
      for (size_t k = 0; k < line.size(); k += 15) v.push_back(std::stod(line.substr(k, 15)));
    out.push_back(v);
  }
  return out;
}

TEST_F(PrintedPlot, ALinearFieldPrintsItsGridInBlocksOfFive) {
  std::vector<std::string> raw;
  const auto lines = lines_of(run(0, 0, 2, 1, 6, 2), raw);
  const std::vector<std::string> words = {"",       " X 6", "*", "*", "",  " Y 2", "*", "",
                                          " DATA ", "*",    "*", "",  "*", "*",    ""};
  ASSERT_EQ(raw.size(), words.size());
  for (size_t k = 0; k < words.size(); ++k)
    if (words[k] != "*") {
      EXPECT_EQ(raw[k], words[k]) << "line " << k;
    }
  EXPECT_EQ(lines[2], (std::vector<double>{0, 0.4, 0.8, 1.2, 1.6}));
  EXPECT_EQ(lines[3], (std::vector<double>{2}));
  EXPECT_EQ(lines[6], (std::vector<double>{0, 1}));
  const size_t rows[2][2] = {{9, 10}, {12, 13}};
  for (int j = 0; j < 2; ++j) {
    ASSERT_EQ(lines[rows[j][0]].size(), 5u);
    ASSERT_EQ(lines[rows[j][1]].size(), 1u);
    for (int i = 0; i < 6; ++i) {
      const double v = i < 5 ? lines[rows[j][0]][static_cast<size_t>(i)] : lines[rows[j][1]][0];
      EXPECT_NEAR(v, field(0.4 * i, j), 1e-6) << i << "," << j;
    }
  }
}

TEST_F(PrintedPlot, FormatLinesMarkThePointsOutsideThePlotMeshes) {
  the_plot().flags |= plot_flag_format;
  strings_copyto(the_plot().format, "#X #Y #1");
  // The box reaches x = 3 but the mesh ends at 2. An exterior point shows the value of the point
  // before it, 1 and 4, and not field(3, 0) = 7.
  EXPECT_EQ(run(0, 0, 3, 1, 2, 2), "0 0 1\n{ exterior: 3 0 1 }\n0 1 4\n{ exterior: 3 1 4 }\n");
}

TEST_F(PrintedPlot, ARowBelowTheMeshMovesUpUntilItMeetsIt) {
  // The rows are asked for at y = -1, 0 and 1. Only the first lies below the mesh; the other two
  // must keep their places.
  const std::string text = run(0, -1, 2, 1, 3, 3);
  std::istringstream in(text.substr(text.find("DATA") + 4));
  double v[9];
  for (double& value : v) in >> value;
  for (int i = 0; i < 3; ++i) {
    const double y = (v[i] - 1 - 2 * i) / 3;  // the row's y, read back from the linear field
    EXPECT_GE(y, -0.01 - 1e-9) << "sampled within the finder's tolerance of y = 0";
    EXPECT_LE(y, 1e-12);
    EXPECT_NEAR(v[3 + i], field(i, 0), 1e-12);
    EXPECT_NEAR(v[6 + i], field(i, 1), 1e-12);
  }
}

TEST_F(PrintedPlot, ABoxWhollyOutsideEndsWithUndefinedValues) {
  const std::string text = run(5, 5, 6, 6, 2, 4);
  std::istringstream in(text.substr(text.find("DATA") + 4));
  int count = 0;
  // Reads to the end of the text, so the count of 2 * 4 = 8 also shows that the print stops after
  // its grid.
  for (double value; in >> value; ++count) EXPECT_EQ(value, exporter_undefined);
  EXPECT_EQ(count, 8);
}

TEST_F(PrintedPlot, AGridCountOfOneSamplesTheMiddle) {
  std::vector<std::string> raw;
  const auto lines = lines_of(run(0, 0, 2, 1, 1, 1), raw);
  ASSERT_EQ(raw.size(), 10u);
  EXPECT_EQ(raw[1], " X 1");
  EXPECT_EQ(raw[2], w15("1"));
  EXPECT_EQ(raw[5], w15("0.5"));
  ASSERT_EQ(lines[8].size(), 1u);
  // The middle of the box is (1, 0.5), where the field is 1 + 2 + 1.5 = 4.5.
  EXPECT_NEAR(lines[8][0], field(1, 0.5), 1e-6);
}

TEST_F(PrintedPlot, ASecondExpressionWithoutFormatIsRefused) {
  trees_new(the_plot().exprs, 2, 2);
  the_plot().exprs[1] = at(2, var(1));
  the_plot().exprs[2] = at(3, var(1));
  EXPECT_EQ(script_error([&] { run(0, 0, 2, 1, 2, 2); }), "Line 3 ERROR: Too Many Table Functions");
}

}  // namespace
