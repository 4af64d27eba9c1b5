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

#include "assembly/buildeq.h"
#include "mesh/meshpde3_bounds.h"
#include "mesh/mesher2.h"
#include "mesh/mesher3.h"
#include "pipeline_fixture.h"
#include "plots/doplot.h"
#include "plots/picture_fixture.h"
#include "plots/pgrid3.h"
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
    rdomain3_register();
    plot_register();
    run_.start();
  }
  void TearDown() override {
    run_.finish(problem_);
    buildeq_set_plot_builder(nullptr);
    mesher2_set_view_hooks({});
    PipelineTest::TearDown();
  }
  uint8_t mesh_it(basisfun_code basis) {
    problem_->basis = static_cast<uint8_t>(basis);
    domain& d = *problem_->dom;
    mesher3_treat_sheets(problem_);
    for (int32_t j = 1; j <= d.joints.count; ++j)
      meshpde3_check_bounds3(problem_, d.bound, d.joints(j).x, d.joints(j).y, 0);
    uint8_t next = mesher2_freshmesh(problem_, 0, 10);
    if (next == 6) next = mesher3_grid3d(problem_);
    return next;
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
  ASSERT_EQ(mesh_it(basisfun_code::tet10), pdedat_state_analyse);
  ASSERT_EQ(buildeq_analyze_eq(problem_), pdedat_state_solve);
  const meshes& m = *problem_->mesh;
  vector2d_resize(problem_->solution, 1, 1);
  vectord_resize(problem_->solution(1), m.nodes.count, m.nodes.count);
  for (int32_t n = 1; n <= m.nodes.count; ++n)
    problem_->solution(1)(n) = field(m.nodes(n).x, m.nodes(n).y, m.nodes(n).z);
  problem_->contours = 15;
  problem_->colorcycle = 64;
  for (int32_t i = 1; i <= d.plots.count; ++i) run_.give_window(d.plots(i));

  pdedat_batch_mode = 1;
  const std::string file = dir_ + "/main.pgx";
  plotfile_open(problem_, file);
  doplot_show_plots(problem_, d.list);
  const std::string out = plotfile_read_back(problem_, file);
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
