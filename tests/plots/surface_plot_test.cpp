// Surface plots read back from the display list: the floor outline at the height the eye
// looks at, MESH patches by the side they show, the legend and box bounds, the moved view
// point in the view text, the painter's order over several meshes, a flat surface in one
// band and values without a logarithm on a logarithmic axis.
#include <gmock/gmock.h>

#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "assembly/assembly_fixture.h"
#include "field_fixture.h"
#include "graphics/gfx.h"
#include "graphics/gfx3d.h"
#include "graphics/gfxframe.h"
#include "graphics/gfxscren.h"
#include "graphics/gfxview.h"
#include "graphics/windat.h"
#include "mesh/mesh_fixture.h"
#include "platform/gfxdev.h"
#include "platform/recdev.h"
#include "plot_problem.h"
#include "plots/doplot.h"
#include "plots/pgrid2.h"
#include "plots/plot2d.h"
#include "solve/solvdat.h"
#include "tmesh_fixture.h"

namespace {

constexpr double pi = std::numbers::pi;

double field(double x, double y) { return 1 + 2 * x + 3 * y; }

std::vector<gfx_record*> records(uint16_t view) {
  std::vector<gfx_record*> out;
  for (gfx_block* b = gfx_record_of(view)->first; b != nullptr; b = b->next)
    for (uint16_t i = 0; i < b->count; ++i) out.push_back(&b->rec[i]);
  return out;
}

class SurfacePlots : public AssemblyTest {
 protected:
  void SetUp() override {
    solvdat_register_part();
    AssemblyTest::SetUp();
    trimesh_register();
    plot2d_register();
    gfxscren_build_palette();
    field_rectangle(problem_, field);
    mfix::link_nabors(mesh());
    field_plot(problem_, plot_surface);
    const double box[6] = {0, 0, 0, 2, 1, 0};
    for (int k = 0; k < 6; ++k) the_domain().box[k] = box[k];
    views.open();
    plotview = views.plot;
    labelview = views.label;
  }
  void TearDown() override {
    vector2d_free(data, 1);
    vectord_free(levels);
    plotdat_free(problem_->plt);
    doplot_kinds[plot_contour] = doplot_kinds[plot_surface] = nullptr;
    views.close();
    strings_free(plot2d_view_text);
    AssemblyTest::TearDown();
  }
  plot& the_plot() { return problem_->plt->plots(1); }
  plot_domain& the_domain() { return problem_->plt->domains(1); }
  // The surface seen from (x, y) at polar angle theta.
  void draw(double x, double y, double theta) {
    plot& p = the_plot();
    ASSERT_EQ(pgrid2_validate_plot_mesh(problem_, the_domain()), 1);
    plot2d_build_contour_data(problem_, p, data, p.range, p.compiled[1]);
    p.viewpoint[0] = x;
    p.viewpoint[1] = y;
    p.viewpoint[2] = theta;
    if ((p.flags & plot_flag_fixed_range) == 0) {
      p.range[0] = 1e300;
      p.range[2] = -1e300;
    }
    gfx_clearview(plotview);
    gfx_clearview(labelview);
    plot2d_surface_plot(plotview, labelview, problem_, p, rectd{0, 0, 2, 1}, p.range, data, levels,
                        10);
  }
  gfx1d& frame() { return problem_->win->axes[3]; }
  // The relative point a data point is drawn at.
  points drawn_at(double x, double y, double z) {
    pointd q;
    gfx3d_project(q, frame(), gfx3d_axis_point(frame(), point3d{x, y, z}));
    points r;
    mappoint(*gfx_record_of(plotview), r, q);
    return r;
  }
  // Whether some line drawn in the colour ends at the point.
  bool line_end_at(const points& at, int color) {
    for (const gfx_record* r : records(plotview))
      if (r->op == gfx_op_lineto && r->color == color && std::fabs(r->w.x - at.x) < 1e-4 &&
          std::fabs(r->w.y - at.y) < 1e-4)
        return true;
    return false;
  }
  std::map<int, int> fills_by_color(uint16_t view) {
    std::map<int, int> out;
    for (const gfx_record* r : records(view))
      if (r->op == gfx_op_polyfill) ++out[r->color];
    return out;
  }
  uint8_t named(int position) { return gfxscren_colors[position - 1]; }

  recorded_views views;
  uint16_t plotview = 0, labelview = 0;
  vector2d data{};
  vectord levels{};
};

TEST_F(SurfacePlots, TheFloorOutlineLiesAtTheLowValueFromAboveAndTheHighOneFromBelow) {
  // u runs from 1 to 8 over the rectangle.
  for (double theta : {pi / 3, 2 * pi / 3}) {
    draw(-6, -8, theta);
    const bool above = theta < pi / 2;
    EXPECT_TRUE(line_end_at(drawn_at(2, 1, above ? 1 : 8), named(13))) << theta;
    EXPECT_FALSE(line_end_at(drawn_at(2, 1, above ? 8 : 1), named(13))) << theta;
  }
}

TEST_F(SurfacePlots, MeshPatchesShowTheUpperSideFromAboveAndTheLowerFromBelow) {
  the_plot().flags = plot_flag_mesh;
  // Seen from nearly overhead, then from nearly beneath.
  draw(-6, -8, 0.1);
  std::map<int, int> fills = fills_by_color(plotview);
  EXPECT_EQ(fills[named(12)], 2);
  EXPECT_EQ(fills[named(7)], 0);
  // The legend holds no levels; the box spans the two-interval levels enclosing the range.
  EXPECT_TRUE(fills_by_color(labelview).empty());
  vectord two{};
  gfx1d_getlevels(the_plot().range[0], the_plot().range[2], 2, two, 1);
  ASSERT_EQ(levels.length, two.length);
  for (int32_t k = 1; k <= two.length; ++k) EXPECT_EQ(levels(k), two(k));
  EXPECT_LE(levels(1), 1);
  EXPECT_GE(levels(levels.length), 8);
  EXPECT_TRUE(line_end_at(drawn_at(-0.05, 1.025, levels(levels.length)), frame().axiscolor) ||
              line_end_at(drawn_at(2.05, -0.025, levels(levels.length)), frame().axiscolor))
      << "the box reaches the top level";
  vectord_free(two);

  draw(-6, -8, pi - 0.1);
  fills = fills_by_color(plotview);
  EXPECT_EQ(fills[named(12)], 0);
  EXPECT_EQ(fills[named(7)], 2);
  std::set<int> outlines;
  for (const gfx_record* r : records(plotview))
    if (r->op == gfx_op_polyline) outlines.insert(r->color);
  EXPECT_TRUE(outlines.count(named(9)) == 1);
}

TEST_F(SurfacePlots, ANearViewPointIsMovedOutBeforeTheViewTextIsMade) {
  draw(1.5, 0.5, pi / 3);  // 0.5 from the centre of a box of diagonal 2.1 * 1.05
  plot& p = the_plot();
  const double diagonal = std::hypot(2.1, 1.05);
  EXPECT_NEAR(std::hypot(p.viewpoint[0] - 1, p.viewpoint[1] - 0.5), 2 * diagonal, 1e-9);
  EXPECT_NEAR(p.viewpoint[1], 0.5, 1e-12);
  strings expect{};
  plot2d_view_string(expect, point3d{p.viewpoint[0], p.viewpoint[1], pi / 3});
  EXPECT_STREQ(strings_text(plot2d_view_text), strings_text(expect));
  EXPECT_STREQ(strings_text(plot2d_view_text), "( 5.7, 0.5, 30.0)");
  strings_free(expect);
}

TEST(ViewStrings, FourDigitsOfEachComponentAndTheElevationInDegrees) {
  struct row {
    double x, y, theta;
    const char* text;
  };
  const row rows[] = {
      {3, -2, pi / 3, "( 3.0,-2.0, 30.0)"},
      {0.5, 12.25, pi / 2, "( 0.5, 12.2, 0.0)"},
      {-1234.5, 1e-3, 0, "(-1.23e+3, 1.0e-3, 90.0)"},
  };
  for (const row& r : rows) {
    strings s{};
    plot2d_view_string(s, point3d{r.x, r.y, r.theta});
    EXPECT_STREQ(strings_text(s), r.text);
    strings_free(s);
  }
}

TEST_F(SurfacePlots, AFlatSurfaceIsPaintedInOneBand) {
  for (int32_t n = 1; n <= 4; ++n) problem_->solution(1)(n) = 5;
  draw(-6, -8, pi / 3);
  const std::map<int, int> fills = fills_by_color(plotview);
  EXPECT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills.begin()->second, 2) << "both triangles";
  EXPECT_GT(frame().corners[4].z, frame().corners[0].z) << "a z range of its own";
}

TEST_F(SurfacePlots, ValuesWithoutALogarithmOnALogarithmicAxisTakeItsLowBound) {
  plot& p = the_plot();
  p.log_code = 1;
  p.flags = plot_flag_fixed_range;
  p.range[0] = 0.5;
  p.range[2] = 8;
  problem_->solution(1)(1) = -1;  // at (0, 0)
  problem_->solution(1)(4) = 0;   // at (0, 1)
  draw(-6, -8, pi / 3);
  EXPECT_EQ(frame().zlog, 1);
  for (const gfx_record* r : records(plotview)) {
    if (r->op == gfx_op_polyfill || r->op == gfx_op_polyline) {
      for (int32_t k = 0; k < r->list.count; ++k) {
        EXPECT_TRUE(std::isfinite(r->list.data[k].x));
        EXPECT_TRUE(std::isfinite(r->list.data[k].y));
      }
    } else if (r->op == gfx_op_lineto || r->op == gfx_op_moveto) {
      EXPECT_TRUE(std::isfinite(r->w.x) && std::isfinite(r->w.y));
    }
  }
  const point3d low = gfx3d_axis_point(frame(), point3d{0, 0, -1});
  EXPECT_EQ(low.z, frame().corners[0].z);
}

int exports_made = 0;
gfxdev* counting_export(const char* name, uint16_t kind, int32_t width, int32_t height) {
  ++exports_made;
  return recdev_export(name, kind, width, height);
}

// Drawn by the driver's kind table: the labels around it, and no metafile for EMF, which
// a contour plot of the same record writes.
TEST_F(SurfacePlots, TheDriverDrawsTheSurfaceWithItsLabelsAndWritesNoMetafile) {
  gfxdev_set_makers(recdev_window, counting_export);
  const uint16_t klass = gfx_newwindowclass(
      [](uint16_t view, uint32_t event, uint32_t a1, uint32_t a2) -> int32_t {
        return event == msg_paint ? gfx_defaultwinfunc(view, event, a1, a2) : 0;
      },
      "framed");
  plot& p = the_plot();
  p.window = gfxframe_window(klass, "plot");
  p.plot_view = static_cast<uint16_t>(p.window + 1);
  p.label_view = static_cast<uint16_t>(p.window + 2);
  p.flags = plot_flag_emf;
  strings_copyto(p.title, "SURFACE(u)");
  doplot_job job{};
  job.problem = problem_;
  job.p = &p;
  job.domain = &the_domain();
  job.slot = 1;
  job.window = p.window;
  job.plotview = p.plot_view;
  job.labelview = p.label_view;
  p.range[0] = 1e300;
  p.range[2] = -1e300;
  exports_made = 0;
  ASSERT_NE(doplot_kinds[plot_surface], nullptr);
  doplot_kinds[plot_surface](job);
  EXPECT_EQ(exports_made, 0);
  int fills = 0;
  for (const gfx_record* r : records(p.plot_view)) fills += r->op == gfx_op_polyfill;
  EXPECT_GT(fills, 0) << "the surface is painted";
  EXPECT_NE(p.viewpoint[0] * p.viewpoint[0] + p.viewpoint[1] * p.viewpoint[1], 0)
      << "the default view point";
  EXPECT_EQ(p.data3(1).length, 1) << "the values of the one plot mesh";
  doplot_kinds[plot_contour](job);
  EXPECT_EQ(exports_made, 1) << "the contour plot's metafile";
}

// Two meshes of two triangles each, the triangles at growing distances from the view point
// and the meshes alternating: painted farthest first, whatever mesh.
TEST(PainterOrder, FartherTrianglesFirstWithTheMeshesInterleaved) {
  trimesh_register();
  gfxscren_build_palette();
  recorded_views views;
  views.open();
  const uint16_t view = views.plot;
  plot_domain d{};
  trimesh_resize(d.tmeshes, 2, 2);
  // Mesh 1 at x = 1 and 3, mesh 2 at x = 2 and 4; each triangle one unit wide.
  for (int m = 1; m <= 2; ++m) {
    tmesh& t = trimesh_at(d.tmeshes, m);
    const double a = m, b = m + 2;
    TmeshTest::nodes(t, 4, {{a, 0}, {a + 0.5, 0}, {a, 0.5}, {b, 0}, {b + 0.5, 0}, {b, 0.5}});
    TmeshTest::cell(t, {1, 2, 3});
    TmeshTest::cell(t, {4, 5, 6});
  }
  vector2d u{};
  vector2d_resize(u, 2, 2);
  for (int m = 1; m <= 2; ++m) {
    vectord_resize(u(m), 6, 6);
    // Each triangle in a band of its own: 0.25 + (x - 1) / 2 over levels 0, 0.5, .., 2.
    for (int32_t n = 1; n <= 6; ++n) u(m)(n) = 0.25 + (n <= 3 ? m - 1 : m + 1) * 0.5;
  }
  gfx1d frame{};
  frame.rampbase = 11;
  frame.rampcount = 30;
  frame.ramplimit = 64;
  point3d eye{-10, 0.25, pi / 3};
  gfx3d_plotmap3(frame, rect3d{0, 0, 0, 5, 1, 2}, eye, 0, 1, 0, 0, 1.1);
  gfx_scaleview(view, frame.xlo, frame.ylo, frame.xhi, frame.yhi);
  vectord levels{};
  gfx1d_getlevels(0, 2, 2, levels, 1);
  show_surface(view, frame, d, u, levels, eye, 0.1, 0);
  // The fills in drawing order, known by their band's colour.
  std::vector<int> order;
  for (gfx_block* b = gfx_record_of(view)->first; b != nullptr; b = b->next)
    for (uint16_t i = 0; i < b->count; ++i)
      if (b->rec[i].op == gfx_op_polyfill) order.push_back(b->rec[i].color);
  ASSERT_EQ(levels.length, 5);
  std::vector<int> expect;
  for (int band : {4, 3, 2, 1}) expect.push_back(gfx1d_tablecolor(frame, band, 4));
  EXPECT_EQ(order, expect) << "x = 4 (mesh 2), 3 (mesh 1), 2 (mesh 2), 1 (mesh 1)";
  vectord_free(levels);
  vector2d_free(u, 1);
  trimesh_free(d.tmeshes, 1);
  views.close();
}

}  // namespace
