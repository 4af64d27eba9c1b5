// Contour plots: node values of a known field, its integral, exact level lines of a linear
// field, the extremes, the rebuild after a regrid, skipped cells, logarithmic levels with
// their level and band tables, and one evaluation per plot-mesh node.
#include <gmock/gmock.h>

#include <cmath>
#include <random>
#include <vector>

#include "assembly/assembly_fixture.h"
#include "field_fixture.h"
#include "graphics/gfx.h"
#include "graphics/gfxscren.h"
#include "graphics/gfxview.h"
#include "mesh/mesh_fixture.h"
#include "mesh/mfinder.h"
#include "platform/gfxdev.h"
#include "platform/recdev.h"
#include "plots/doplot.h"
#include "plots/pgrid2.h"
#include "plots/plot2d.h"
#include "symbolic/treeval.h"
#include "tmesh_fixture.h"

namespace {

using namespace tb;

// u = 1 + 2x + 3y, exact on linear cells.
double field(double x, double y) { return 1 + 2 * x + 3 * y; }

class ContourPlots : public AssemblyTest {
 protected:
  void SetUp() override {
    AssemblyTest::SetUp();
    trimesh_register();
    plot2d_register();
    field_rectangle(problem_, field);
    field_plot(problem_, plot_contour);
    const double box[6] = {0, 0, 0, 2, 1, 0};
    for (int k = 0; k < 6; ++k) the_domain().box[k] = box[k];
  }
  void TearDown() override {
    vector2d_free(data, 1);
    pointv2d_free(lines, 1);
    plotdat_free(problem_->plt);
    doplot_kinds[plot_contour] = nullptr;
    AssemblyTest::TearDown();
  }
  plot& the_plot() { return problem_->plt->plots(1); }
  plot_domain& the_domain() { return problem_->plt->domains(1); }
  void values() {
    ASSERT_EQ(pgrid2_validate_plot_mesh(problem_, the_domain()), 1);
    plot2d_build_contour_data(problem_, the_plot(), data, the_plot().range, the_plot().compiled[1]);
  }
  vector2d data{};
  pointv2d lines{};
};

TEST_F(ContourPlots, ALinearFieldGivesItsExactStraightLevelLine) {
  values();
  ASSERT_EQ(data.length, 1);
  for (int32_t n = 1; n <= 4; ++n)
    EXPECT_DOUBLE_EQ(data(1)(n), field(trimesh_at(the_domain().tmeshes, 1).points(n).x,
                                       trimesh_at(the_domain().tmeshes, 1).points(n).y));
  EXPECT_EQ(the_plot().range[1], 1);
  EXPECT_EQ(the_plot().range[3], 8);
  EXPECT_THAT(std::vector<double>(the_plot().range_at, the_plot().range_at + 4),
              testing::ElementsAre(0, 0, 2, 1));
  // 2x + 3y = 3 runs from (0, 1) over the diagonal at (6/7, 3/7) to (1.5, 0), the higher
  // values on its left; the two cells' segments join into one polyline.
  plot2d_level_lines(lines, the_domain(), data, 4.0, 0.1, false);
  ASSERT_EQ(lines.count, 1);
  const pointd_list& l = lines(1);
  ASSERT_EQ(l.count, 3);
  const double want[3][2] = {{0, 1}, {6.0 / 7, 3.0 / 7}, {1.5, 0}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(l(k + 1).x, want[k][0], 1e-12) << k;
    EXPECT_NEAR(l(k + 1).y, want[k][1], 1e-12) << k;
  }
}

// A level the field takes (to a few parts in a hundred million) at both ends of a cell's
// side: the side's own zero falls at its middle and the other sides' zeros at its ends.
// The level line is the side, one segment, whatever the round-off makes of the middle.
TEST_F(ContourPlots, ALevelAlongACellSideIsThatSide) {
  for (int32_t n = 1; n <= 4; ++n) {
    const meshes_node& p = mesh().nodes(n);
    problem_->solution(1)(n) = p.y == 0 ? (p.x == 0 ? 1 - 1e-8 : 1 + 1e-8) : 4;
  }
  values();
  plot2d_level_lines(lines, the_domain(), data, 1.0, 0.1, false);
  double length = 0;
  for (int32_t k = 1; k <= lines.count; ++k)
    for (int32_t i = 2; i <= lines(k).count; ++i) {
      length += pointd_distance(lines(k)(i - 1), lines(k)(i));
      EXPECT_NEAR(lines(k)(i).y, 0, 1e-6);
    }
  EXPECT_NEAR(length, 2, 1e-6);
}

TEST_F(ContourPlots, TheIntegralOfTheNodeValuesIsTheFieldsIntegral) {
  values();
  // Over 0..2 x 0..1: 2 + 2 * 2 + 3 * 1.
  EXPECT_NEAR(plot2d_integrate_plot_2d(problem_, the_plot(), data), 9.0, 1e-12);
}

TEST_F(ContourPlots, AConstantFieldHasBothExtremesAtTheFirstNodeReached) {
  for (int32_t n = 1; n <= 4; ++n) problem_->solution(1)(n) = 5;
  values();
  EXPECT_EQ(the_plot().range[1], 5);
  EXPECT_EQ(the_plot().range[3], 5);
  EXPECT_THAT(std::vector<double>(the_plot().range_at, the_plot().range_at + 4),
              testing::ElementsAre(0, 0, 0, 0));
}

TEST_F(ContourPlots, AfterARegridThePlotMeshIsRebuilt) {
  values();
  mfix::add_node(mesh(), 3, 0.5);
  mfix::add_cell(mesh(), basisfun_code::tri3, {2, 5, 3});
  EXPECT_EQ(pgrid2_validate_plot_mesh(problem_, the_domain()), 1);
  EXPECT_EQ(trimesh_cells(trimesh_at(the_domain().tmeshes, 1)), 2) << "kept until invalidated";
  plot2d_invalidate_plotmeshes(problem_);
  EXPECT_EQ(the_domain().valid, 0);
  EXPECT_EQ(pgrid2_validate_plot_mesh(problem_, the_domain()), 1);
  EXPECT_EQ(trimesh_cells(trimesh_at(the_domain().tmeshes, 1)), 3);
}

TEST_F(ContourPlots, AWindowWithAGridIsRefinedAndStillIntegratesExactly) {
  the_domain().grid[0] = 21;
  values();
  const tmesh& t = trimesh_at(the_domain().tmeshes, 1);
  EXPECT_GT(trimesh_cells(t), 50);
  EXPECT_NEAR(the_domain().spacing, std::sqrt(2.004 * 1.002) / 20, 1e-12);
  // Local coordinates of new nodes are found to single precision, so the values carry
  // errors of about 1e-7.
  EXPECT_NEAR(plot2d_integrate_plot_2d(problem_, the_plot(), data), 9.0, 1e-6);
  for (int32_t n = 1; n <= t.points.count; ++n)
    EXPECT_NEAR(data(1)(n), field(t.points(n).x, t.points(n).y), 1e-6);
}

// The cells passed over at a level are those that cannot reach it: the lines are the same
// with and without passing over, on linear and on 6-node cells.
TEST_F(ContourPlots, PassingOverCellsDrawsWhatTheFullPassDraws) {
  plot_domain d{};
  trimesh_resize(d.tmeshes, 1, 1);
  vector2d u{};
  pointv2d full{};
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> noise(-0.02, 0.02);
  for (bool linear : {false, true}) {
    tmesh& t = trimesh_at(d.tmeshes, 1);
    trimesh_free(t);
    t = tmesh{};
    TmeshTest::grid6(t, 8);
    if (linear) trimesh_tlinearize(t);
    vector2d_resize(u, 1, 1);
    vectord_resize(u(1), t.points.count, t.points.count);
    for (int32_t n = 1; n <= t.points.count; ++n)
      u(1)(n) = std::sin(3 * t.points(n).x) * std::cos(2 * t.points(n).y) + noise(gen);
    for (int k = 0; k <= 20; ++k) {
      const double level = -1 + 0.1 * k;
      plot2d_level_lines(lines, d, u, level, 0.05, true);
      plot2d_level_lines(full, d, u, level, 0.05, false);
      ASSERT_EQ(lines.count, full.count) << "level " << level;
      for (int32_t i = 1; i <= lines.count; ++i) {
        ASSERT_EQ(lines(i).count, full(i).count);
        for (int32_t j = 1; j <= lines(i).count; ++j) {
          EXPECT_EQ(lines(i)(j).x, full(i)(j).x);
          EXPECT_EQ(lines(i)(j).y, full(i)(j).y);
        }
      }
    }
  }
  pointv2d_free(full, 1);
  vector2d_free(u, 1);
  trimesh_free(d.tmeshes, 1);
}

TEST_F(ContourPlots, LogarithmicValuesUseLogLevelsWithinTheRangeAndTheirTables) {
  gfxdev_set_makers(recdev_window, recdev_export);
  const uint16_t klass = gfx_newwindowclass(
      [](uint16_t view, uint32_t event, uint32_t a1, uint32_t a2) -> int32_t {
        return event == msg_paint ? gfx_defaultwinfunc(view, event, a1, a2) : 0;
      },
      "plot");
  const uint16_t plotview = gfx_newwindow(0, klass, 10, 10, 400, 300, "plot", 0, 3);
  const uint16_t labelview = gfx_newwindow(0, klass, 10, 10, 200, 300, "labels", 0, 3);
  plot& p = the_plot();
  for (int painted = 0; painted <= 1; ++painted) {
    SCOPED_TRACE(painted);
    p.flags = painted != 0 ? uint32_t{plot_flag_painted} : uint32_t{0};
    p.log_code = 1;
    p.log_limit = 15;  // the SELECT default: 15 decades below the top
    values();
    vectord levels{};
    p.range[0] = 1e300;
    p.range[2] = -1e300;
    gfx_clearview(plotview);
    gfx_clearview(labelview);
    plot2d_contour_plot(plotview, labelview, problem_, p, rectd{0, 0, 2, 1}, p.range, data, levels,
                        15);
    vectord expected{};
    gfx1d_getlnlevels(p.range[0], p.range[2], 15, expected, static_cast<uint8_t>(painted));
    // u runs from 1 to 8, less than a decade: the logarithmic levels are the digits 1 to 9
    // of the first decade, the first above the range included (it bounds the top band). A
    // line plot lists only the levels it can draw a line at, 1 to 8.
    ASSERT_EQ(levels.length, painted != 0 ? 9 : 8);
    for (int32_t k = 1; k <= levels.length; ++k) {
      EXPECT_NEAR(levels(k), k, 1e-5 * k);
      EXPECT_EQ(levels(k), expected(k));
    }
    int fills = 0, polyfills = 0;
    for (gfx_block* b = gfx_record_of(labelview)->first; b != nullptr; b = b->next)
      for (uint16_t i = 0; i < b->count; ++i) fills += b->rec[i].op == gfx_op_fillrect;
    for (gfx_block* b = gfx_record_of(plotview)->first; b != nullptr; b = b->next)
      for (uint16_t i = 0; i < b->count; ++i) polyfills += b->rec[i].op == gfx_op_polyfill;
    if (painted != 0) {
      EXPECT_EQ(fills, levels.length - 1) << "a swatch per band";
      EXPECT_GT(polyfills, 0);
    } else {
      EXPECT_EQ(polyfills, 0) << "level lines only";
    }
    vectord_free(levels);
    vectord_free(expected);
  }
  gfx_closegraph();
  gfxdev_set_makers(nullptr, nullptr);
}

// The plotted expression reads a transferred field (the problem's own mesh and field): its
// every evaluation goes through the mesh finder, which counts them.
int32_t finds = 0;
int32_t counting_find(treeval_point& point, meshes* mesh, double tolerance) {
  ++finds;
  return mfinder_find_cell(point, mesh, tolerance);
}
basisfun_code basis_of(const meshes* mesh) { return mesh->basis; }

class NodeEvaluations : public AssemblyTest {
 protected:
  void SetUp() override {
    AssemblyTest::SetUp();
    trimesh_register();
    plot2d_register();
    problem_->plt = plotdat_new();
    // 0..2 by 0..1 in 4 x 2 squares of two triangles; region and material 1 left of x = 1,
    // 2 right of it, so the nodes on x = 1 belong to both plot meshes and inner nodes to up
    // to six cells.
    for (int j = 0; j <= 2; ++j)
      for (int i = 0; i <= 4; ++i) mfix::add_node(mesh(), 0.5 * i, 0.5 * j);
    auto id = [](int i, int j) { return 1 + i + 5 * j; };
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 4; ++i) {
        const uint16_t side = i < 2 ? 1 : 2;
        for (int32_t c : {mfix::add_cell(mesh(), basisfun_code::tri3,
                                         {id(i, j), id(i + 1, j), id(i + 1, j + 1)}, side),
                          mfix::add_cell(mesh(), basisfun_code::tri3,
                                         {id(i, j), id(i + 1, j + 1), id(i, j + 1)}, side)})
          mesh().cells(c).mt = side;
      }
    xferdat& list = sym().xfer;
    xferdat_resize(list, 1, 1);
    xferdat_entry& e = list.at(1);
    e.mesh = problem_->mesh;  // borrowed: released before the problem is freed
    e.locator = {counting_find, basis_of};
    vector2d_resize(e.values, 1, 1);
    vectord_resize(e.values(1), 15, 15);
    for (int32_t n = 1; n <= 15; ++n) e.values(1)(n) = field(mesh().nodes(n).x, mesh().nodes(n).y);
    trees_new(per_region, 2, 2);
    for (int r = 1; r <= 2; ++r) {
      per_region[r] = leaf(trees_op::xferval, 1);
      per_region[r]->xfer = 1;
    }
    finds = 0;
  }
  void TearDown() override {
    sym().xfer.at(1).mesh = nullptr;
    trees_free(per_region, true);
    vector2d_free(data, 1);
    plotdat_free(problem_->plt);
    doplot_kinds[plot_contour] = nullptr;
    AssemblyTest::TearDown();
  }
  trees_vector per_region{};
  vector2d data{};
};

// Each node of each plot mesh is evaluated once, however many cells share it; a node on the
// border of two materials once in each material's mesh. With a grid the refined nodes too.
TEST_F(NodeEvaluations, EachPlotMeshNodeIsEvaluatedOnce) {
  for (uint16_t grid : {uint16_t{0}, uint16_t{11}}) {
    SCOPED_TRACE(grid);
    plot& p = field_plot(problem_, plot_contour);
    plot_domain& d = problem_->plt->domains(p.domain);
    const double box[6] = {0, 0, 0, 2, 1, 0};
    for (int k = 0; k < 6; ++k) d.box[k] = box[k];
    d.grid[0] = grid;
    ASSERT_EQ(pgrid2_validate_plot_mesh(problem_, d), 1);
    ASSERT_EQ(d.tmeshes.count, 2);
    finds = 0;
    plot2d_build_contour_data(problem_, p, data, p.range, per_region);
    int32_t nodes = 0, uses = 0;
    for (int32_t m = 1; m <= 2; ++m) {
      const tmesh& t = trimesh_at(d.tmeshes, m);
      nodes += t.points.count;
      uses += trimesh_cells(t) * t.nodes_per_cell;
      for (int32_t n = 1; n <= t.points.count; ++n)
        EXPECT_NEAR(data(m)(n), field(t.points(n).x, t.points(n).y), 1e-5) << m << " " << n;
    }
    if (grid == 0) {
      EXPECT_EQ(nodes, 18) << "9 nodes a side, the 3 on x = 1 in both";
    }
    EXPECT_GT(uses, 2 * nodes) << "nodes are shared";
    EXPECT_EQ(finds, nodes);
  }
}

}  // namespace
