// A parsed script's contour pictures from end to end: the script parsed with every
// statement action installed, meshed by mesher2_freshmesh, analysed so that its plots get
// their per-region trees, given the known field u = x at the nodes (there is no solve yet),
// and drawn by the plot driver in batch mode as a CONTOUR and a PAINTED CONTOUR plot into
// the plot file (read back by the outside reader of its format) and as PNG pictures, whose
// pixels show the first band's colour on the low side and the last band's on the high side.
#include <gmock/gmock.h>

#include <string>

#include "assembly/buildeq.h"
#include "mesh/mesher2.h"
#include "pipeline_fixture.h"
#include "plots/doplot.h"
#include "plots/picture_fixture.h"
#include "plots/plot.h"
#include "plots/plotfile_fixture.h"

namespace {

const char* const heat =
    "TITLE 'Heat'\n"
    "VARIABLES u\n"
    "EQUATIONS\n"
    "  u: DIV(GRAD(u)) = 0\n"
    "BOUNDARIES\n"
    "  REGION 1\n"
    "    START(0,0) LINE TO (2,0) TO (2,1) TO (0,1) TO FINISH\n"
    "PLOTS\n"
    "  CONTOUR(u)\n"
    "  CONTOUR(u) PAINTED\n"
    "END\n";

class ContourRun : public PipelineTest {
 protected:
  void SetUp() override {
    PipelineTest::SetUp();
    plot_register();  // the analysis readies the plotted expressions
    run_.start();
  }
  void TearDown() override {
    run_.finish(problem_);
    buildeq_set_plot_builder(nullptr);
    PipelineTest::TearDown();
  }
  std::string picture_of(const char* part) { return picture_in(dir_, part); }
  picture_run run_;
};

TEST_F(ContourRun, AParsedScriptDrawsBothPlotsIntoThePlotFileAndAsPictures) {
  parse(heat);
  plotdat& d = *problem_->plt;
  ASSERT_EQ(d.plots.count, 2);
  EXPECT_EQ(d.plots(1).flags & plot_flag_painted, 0u);
  EXPECT_NE(d.plots(2).flags & plot_flag_painted, 0u);
  problem_->basis = static_cast<uint8_t>(basisfun_code::tri6);
  ASSERT_EQ(mesher2_freshmesh(problem_, 1, 10), pdedat_state_analyse);
  ASSERT_EQ(buildeq_analyze_eq(problem_), pdedat_state_solve);
  ASSERT_EQ(d.plots(2).compiled.length, 1) << "the analysis readies the plotted expression";
  // A known field in place of the solve: u = x.
  known_field(problem_, [](double x, double, double) { return x; });
  const std::string out = run_.draw_plots(problem_, dir_ + "/main.pgx");
  EXPECT_THAT(out, testing::HasSubstr("group 2: 1 'CONTOUR(u)'"));
  EXPECT_THAT(out, testing::HasSubstr("2 'CONTOUR(u)'"));
  EXPECT_THAT(out, testing::HasSubstr("\nend"));

  // Refined nodes take their values through local coordinates found to single precision.
  EXPECT_NEAR(d.plots(2).range[1], 0, 1e-9);
  EXPECT_NEAR(d.plots(2).range[3], 2, 1e-9);
  band_spot low, high;
  expect_band_colours(problem_, d.plots(2), picture_of("_02"), low, high);
  if (HasFatalFailure()) return;
  EXPECT_LT(low.at.x, high.at.x) << "u = x is low on the left";
  EXPECT_FALSE(picture_of("_01").empty()) << "the level-line plot has its picture too";
}

}  // namespace
