// A batch run's contour pictures from end to end: a mesh with a known nodal field (no solve)
// drawn by the plot driver as a CONTOUR and a PAINTED CONTOUR plot, written to the plot file
// (read back by the outside reader of its format) and to PNG pictures, whose pixels show the
// first band's colour on the low side and the last band's on the high side; "EMF" copies
// the level-line picture as SVG.
#include <gmock/gmock.h>

#include <string>

#include "assembly/assembly_fixture.h"
#include "mesh/mesh_fixture.h"
#include "picture_fixture.h"
#include "plots/doplot.h"
#include "plots/plot.h"
#include "plots/plot2d.h"
#include "solve/solvdat.h"

namespace {

using namespace tb;

double field(double x, double y) { return 1 + 2 * x + 3 * y; }

class ContourPictures : public AssemblyTest {
 protected:
  void SetUp() override {
    solvdat_register_part();
    AssemblyTest::SetUp();
    run_.start();
    strings path{};
    strings_copyto(path, (dir_.path() + "/heat.pde").c_str());
    pdedat_setpdename(problem_, path);
    strings_free(path);
    strings_copyto(problem_->title, "Heat");
    if (problem_->plt == nullptr) problem_->plt = plotdat_new();
    problem_->plt->opt.contours = 15;  // the presets of SELECT
    problem_->plt->opt.colorcycle = 64;
    // 0..2 by 0..1 in 4 x 2 squares of two linear triangles, u known at the nodes.
    for (int j = 0; j <= 2; ++j)
      for (int i = 0; i <= 4; ++i) mfix::add_node(mesh(), 0.5 * i, 0.5 * j);
    auto id = [](int i, int j) { return 1 + i + 5 * j; };
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 4; ++i) {
        mfix::add_cell(mesh(), basisfun_code::tri3, {id(i, j), id(i + 1, j), id(i + 1, j + 1)});
        mfix::add_cell(mesh(), basisfun_code::tri3, {id(i, j), id(i + 1, j + 1), id(i, j + 1)});
      }
    vector2d_resize(problem_->solution, 1, 1);
    vectord_resize(problem_->solution(1), 15, 15);
    for (int32_t n = 1; n <= 15; ++n)
      problem_->solution(1)(n) = field(mesh().nodes(n).x, mesh().nodes(n).y);
    plotdat& d = *problem_->plt;
    const uint16_t domain = plot_one_more(d.domains);
    const double box[6] = {0, 0, 0, 2, 1, 0};
    for (int k = 0; k < 6; ++k) d.domains(domain).box[k] = box[k];
    d.domains(domain).grid[0] = 51;
    for (uint16_t i = 1; i <= 2; ++i) {
      plot& p = d.plots(plot_one_more(d.plots));
      p.index = i;
      p.list_position = i;
      p.kind = plot_contour;
      p.domain = domain;
      p.flags = i == 2 ? uint32_t{plot_flag_painted} : uint32_t{plot_flag_emf};
      strings_copyto(p.title, i == 1 ? "CONTOUR(u)" : "PAINTED CONTOUR(u)");
      trees_new(p.compiled, 1, 1);
      trees_new(p.compiled[1], 1, 1);
      p.compiled[1][1] = var(1);
      run_.give_window(p);
      vectorn_one_more(d.list, i);
    }
    problem_->plt->nplots = 2;
  }
  void TearDown() override {
    run_.finish(problem_);
    plotdat_free(problem_->plt);
    AssemblyTest::TearDown();
  }
  std::string path() const { return dir_.path() + "/heat.pgx"; }
  void open_file() { plotfile_open(problem_, path()); }
  std::string read_back() { return plotfile_read_back(problem_, path()); }
  std::string picture_of(const char* part) { return picture_in(dir_.path(), part); }
  scratch_dir dir_{"contour_pictures"};
  picture_run run_;
};

TEST_F(ContourPictures, ABatchRunDrawsBothPlotsIntoThePlotFileAndAsPictures) {
  pdedat_batch_mode = 1;
  open_file();
  doplot_show_plots(problem_, problem_->plt->list);
  const std::string out = read_back();
  EXPECT_THAT(out, testing::HasSubstr("group 2: 1 'CONTOUR(u)'"));
  EXPECT_THAT(out, testing::HasSubstr("2 'PAINTED CONTOUR(u)'"));
  EXPECT_THAT(out, testing::HasSubstr("\nend"));

  band_spot low, high;
  expect_band_colours(problem_, problem_->plt->plots(2), picture_of("_02"), low, high);
  if (HasFatalFailure()) return;
  EXPECT_LT(low.at.x, high.at.x) << "the low side is on the left";
  EXPECT_GT(low.at.y, high.at.y) << "and below (pixel rows run down)";
  EXPECT_FALSE(picture_of("_01").empty()) << "the level-line plot has its picture too";
  EXPECT_EQ(read_file(dir_.path() + "/heat_01.svg").rfind("<?xml", 0), 0u) << "EMF writes the SVG";
}

}  // namespace
