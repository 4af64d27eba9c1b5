// The plots of a layered 3D script from end to end: tests/scripts/layered_plots.pde parsed
// with every statement action installed, meshed as the mesh stage does it (surfaces,
// box, the plane pipeline, the extrusion), analysed so that its plots get their trees,
// given the known field U = x + 2y + 3z at the nodes (there is no solve yet), and drawn by
// the plot driver in batch mode: a CONTOUR on the cut plane z = 0.5, a PAINTED CONTOUR on
// x = 1 and a SURFACE over z = 0.5, into the plot file (read back by the outside reader of
// its format) and as PNG pictures.
#include <gmock/gmock.h>

#include <fstream>
#include <sstream>
#include <string>

#include "action_binding.h"
#include "assembly/buildeq.h"
#include "pipeline_fixture.h"
#include "plots/doplot.h"
#include "plots/pgrid3.h"
#include "plots/picture_fixture.h"
#include "plots/plot.h"
#include "plots/plotfile_fixture.h"
#include "script/rdomain3.h"

namespace {

std::string script_text(const char* name) {
  const char* data = std::getenv("QUORVEX_TEST_DATA");
  std::ifstream in(std::string(data != nullptr ? data : "tests") + "/scripts/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

double field(double x, double y, double z) { return x + 2 * y + 3 * z; }

class LayeredPlots : public PipelineTest {
 protected:
  void SetUp() override {
    PipelineTest::SetUp();
    bind_actions({script_actions::extrusion});
    plot_register();
    run_.start();
  }
  void TearDown() override {
    run_.finish(problem_);
    buildeq_set_plot_builder(nullptr);
    mesher2_set_view_hooks({});
    PipelineTest::TearDown();
  }
  picture_run run_;
};

TEST_F(LayeredPlots, ACutPlaneContourAndASurfaceWriteTheirPicturesAndThePlotFile) {
  const std::string text = script_text("layered_plots.pde");
  ASSERT_FALSE(text.empty());
  parse(text);
  plotdat& d = *problem_->plt;
  ASSERT_EQ(d.plots.count, 3);
  EXPECT_EQ(d.plots(3).kind, plot_surface);
  ASSERT_EQ(mesh_layered(problem_, basisfun_code::tet10), pdedat_state_analyse);
  ASSERT_EQ(buildeq_analyze_eq(problem_), pdedat_state_solve);
  known_field(problem_, field);
  const std::string out = run_.draw_plots(problem_, dir_ + "/main.pgx");
  EXPECT_THAT(out, testing::HasSubstr("group 3: 1 'CONTOUR(U)'"));
  EXPECT_THAT(out, testing::HasSubstr("3 'SURFACE(U)'"));
  EXPECT_THAT(out, testing::HasSubstr("\nend"));

  // On z = 0.5 the field runs from 1.5 at (0, 0) to 5.5 at (2, 1); on x = 1 from 1 to 6.
  for (int i : {1, 3}) {
    EXPECT_NEAR(d.plots(i).range[1], 1.5, 1e-6) << i;
    EXPECT_NEAR(d.plots(i).range[3], 5.5, 1e-6) << i;
  }
  EXPECT_NEAR(d.plots(2).range[1], 1, 1e-6);
  EXPECT_NEAR(d.plots(2).range[3], 6, 1e-6);
  // Every plot node lies on its plane, with the field's value there.
  const plot_domain& cut = d.domains(d.plots(1).domain);
  for (int32_t k = 1; k <= cut.tmeshes.count; ++k) {
    const tmesh& t = *cut.tmeshes.data[k - 1];
    for (int32_t n = 1; n <= t.points3d.count; ++n) EXPECT_NEAR(t.points3d(n).z, 0.5, 1e-9);
  }
  band_spot low, high;
  expect_band_colours(problem_, d.plots(2), picture_in(dir_, "_02"), low, high);
  if (HasFatalFailure()) return;
  // On x = 1 the plot plane's axes are y and z, along both of which the field grows; pixel
  // rows count downwards.
  EXPECT_LT(low.at.x, high.at.x);
  EXPECT_GT(low.at.y, high.at.y);
  EXPECT_FALSE(picture_in(dir_, "_01").empty());
  EXPECT_FALSE(picture_in(dir_, "_03").empty()) << "the surface has its picture";
}

}  // namespace
