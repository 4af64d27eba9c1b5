// Vector, grid and mesh pictures read back from the display list: arrows at the marked
// cells only and of equal length with NORM, a grid plot of the coordinates themselves
// repeating the mesh's outlines, the status mesh in its view and the 3D mesh picture's
// outer faces, and the title over a grid plot's legend.
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "assembly/assembly_fixture.h"
#include "domain/edges.h"
#include "field_fixture.h"
#include "graphics/gfx.h"
#include "graphics/gfxscren.h"
#include "graphics/gfxview.h"
#include "graphics/windat.h"
#include "mesh/mesh_fixture.h"
#include "platform/gfxdev.h"
#include "platform/recdev.h"
#include "plot_problem.h"
#include "plots/doplot.h"
#include "plots/doplot3.h"
#include "plots/pgrid2.h"
#include "plots/plot2d.h"
#include "solve/solvdat.h"

namespace {

using namespace tb;

std::vector<gfx_record*> records(uint16_t view) {
  std::vector<gfx_record*> out;
  for (gfx_block* b = gfx_record_of(view)->first; b != nullptr; b = b->next)
    for (uint16_t i = 0; i < b->count; ++i) out.push_back(&b->rec[i]);
  return out;
}

struct segment {
  points a, b;
  int color;
};
std::vector<segment> segments(uint16_t view) {
  std::vector<segment> out;
  points pen{0, 0};
  for (const gfx_record* r : records(view)) {
    const points q{r->w.x, r->w.y};
    if (r->op == gfx_op_moveto) pen = q;
    if (r->op == gfx_op_lineto) {
      out.push_back({pen, q, r->color});
      pen = q;
    }
  }
  return out;
}

class PlotKinds : public AssemblyTest {
 protected:
  void SetUp() override {
    solvdat_register_part();
    AssemblyTest::SetUp();
    trimesh_register();
    plot2d_register();
    doplot_register();
    doplot3_register();
    gfxscren_build_palette();
    if (problem_->plt == nullptr) problem_->plt = plotdat_new();
    views.open();
    plotview = views.plot;
    labelview = views.label;
  }
  void TearDown() override {
    vectord_free(levels);
    plotdat_free(problem_->plt);
    for (uint8_t k : {plot_grid, plot_grid3, plot_contour, plot_surface, plot_vector})
      doplot_kinds[k] = nullptr;
    views.close();
    strings_free(plot2d_view_text);
    AssemblyTest::TearDown();
  }
  // The unit square of 4 x 4 squares, two triangles each, boundary sides tagged.
  void square() { mfix::grid_tri3(mesh(), 4, 0, 5); }
  plot& new_plot(uint8_t kind, std::initializer_list<trees*> exprs) {
    plotdat& t = *problem_->plt;
    plot& p = t.plots(plot_one_more(t.plots));
    p.index = static_cast<uint16_t>(t.plots.count);
    p.kind = kind;
    p.domain = plot_one_more(t.domains);
    const int n = static_cast<int>(exprs.size());
    trees_new(p.compiled, n, n);
    int k = 0;
    for (trees* e : exprs) {
      ++k;
      trees_new(p.compiled[k], 1, 1);
      p.compiled[k][1] = e;
    }
    plot_domain& d = t.domains(p.domain);
    const double box[6] = {0, 0, 0, 1, 1, 0};
    for (int i = 0; i < 6; ++i) d.box[i] = box[i];
    return p;
  }
  plot_domain& domain_of(const plot& p) { return problem_->plt->domains(p.domain); }
  points mapped(uint16_t view, const pointd& p) {
    points r;
    mappoint(*gfx_record_of(view), r, p);
    return r;
  }
  // The vector plot of p over the unit square drawn afresh, its arrow data in data.
  void draw_vectors(plot& p, vector3d& data) {
    plot_domain& d = domain_of(p);
    d.valid = 0;
    ASSERT_EQ(pgrid2_validate_plot_mesh(problem_, d), 1);
    vector3d_resize(data, 2, 2);
    plot2d_build_vector_data(problem_, p, data);
    p.range[0] = 1e300;
    p.range[2] = -1e300;
    gfx_clearview(plotview);
    plot2d_vector_plot(plotview, labelview, problem_, p, rectd{0, 0, 1, 1}, p.range, data, levels,
                       10);
  }
  static bool near(const points& a, const points& b) {
    return std::fabs(a.x - b.x) < 1e-4 && std::fabs(a.y - b.y) < 1e-4;
  }

  recorded_views views;
  uint16_t plotview = 0, labelview = 0;
  vectord levels{};
};

// VECTOR(e) and VECTOR(e1, e2) reach the plot as one vector-valued expression: its two
// components give the arrows, as two separate expressions would.
TEST_F(PlotKinds, AVectorValuedExpressionGivesItsComponents) {
  square();
  // The arrow data of a vector plot of the given expressions on a four-point arrow grid, and
  // its magnitude range (low, high).
  auto arrows = [&](std::initializer_list<trees*> exprs, vector3d& out) {
    plot& p = new_plot(plot_vector, exprs);
    domain_of(p).vector = 1;
    domain_of(p).grid[0] = 4;
    EXPECT_EQ(pgrid2_validate_plot_mesh(problem_, domain_of(p)), 1);
    vector3d_resize(out, 2, 2);
    plot2d_build_vector_data(problem_, p, out);
    return std::pair<double, double>{p.range[1], p.range[3]};
  };
  vector3d expected{};
  const auto two = arrows({op2(trees_op::addop, num(1), X()), Y()}, expected);
  trees* v = trees_new(trees_op::vector);
  v->nargs = 2;
  v->slot[1] = op2(trees_op::addop, num(1), X());
  v->slot[2] = Y();
  v->value_tag = trees_valuetag::vector;
  vector3d data{};
  const auto one = arrows({v}, data);
  for (int k = 1; k <= 2; ++k) {
    ASSERT_EQ(data(k).length, expected(k).length);
    for (int32_t m = 1; m <= data(k).length; ++m) {
      ASSERT_EQ(data(k)(m).length, expected(k)(m).length);
      for (int32_t n = 1; n <= data(k)(m).length; ++n) EXPECT_EQ(data(k)(m)(n), expected(k)(m)(n));
    }
  }
  EXPECT_EQ(one, two);
  EXPECT_GT(one.second, 1.5);  // |(1 + x, y)| over the marked cells' nodes
  vector3d_free(data, 1);
  vector3d_free(expected, 1);
}

TEST_F(PlotKinds, ArrowsStartOnlyAtTheMarkedCellsAndNormGivesThemOneLength) {
  square();
  // (1 + x, y): magnitudes from 1 to about 2.2.
  plot& p = new_plot(plot_vector, {op2(trees_op::addop, num(1), X()), Y()});
  plot_domain& d = domain_of(p);
  d.vector = 1;
  d.grid[0] = 4;
  for (uint32_t flags : {uint32_t{plot_flag_notips}, uint32_t{plot_flag_notips | plot_flag_norm}}) {
    SCOPED_TRACE(flags);
    p.flags = flags;
    vector3d data{};
    draw_vectors(p, data);
    const tmesh& t = trimesh_at(d.tmeshes, 1);
    const vectort& marked = pgrid2_cell_sets(d)(1);
    std::vector<segment> drawn = segments(plotview);
    int arrows = 0;
    std::vector<double> lengths;
    for (int32_t c = 1; c <= trimesh_cells(t); ++c) {
      pointd at;
      trimesh_get_centroid(at, t, c);
      const points centre = mapped(plotview, at);
      int from_here = 0;
      for (const segment& s : drawn)
        if (near(s.a, centre)) {
          ++from_here;
          lengths.push_back(std::hypot(s.b.x - s.a.x, s.b.y - s.a.y));
        }
      EXPECT_EQ(from_here, vectort_if_bit(marked, c) != 0 ? 1 : 0) << "cell " << c;
      arrows += from_here;
    }
    EXPECT_EQ(arrows, vectort_count(marked));
    EXPECT_GE(arrows, 4);
    const auto [lo, hi] = std::minmax_element(lengths.begin(), lengths.end());
    if ((flags & plot_flag_norm) != 0)
      EXPECT_NEAR(*lo, *hi, 1e-4) << "one length";
    else
      EXPECT_GT(*hi - *lo, 1e-3) << "lengths follow the magnitude";
    vector3d_free(data, 1);
  }
}

// Every arrow has a head, filled, that shows at a glance: at least a quarter of the longest
// arrow long (or the whole arrow where it is shorter), its two barbs 19.5 degrees off the
// shaft; and each arrow takes the colour of the legend's row of the level its magnitude
// reaches, the lower end of its band.
TEST_F(PlotKinds, ArrowsHaveFilledHeadsAndTheColoursOfTheirLevelsRows) {
  mfix::grid_tri3(mesh(), 8, 0, 5);
  // (1 + 3x, y): magnitudes from 1 to about 4.1.
  plot& p = new_plot(plot_vector, {op2(trees_op::addop, num(1), mul(num(3), X())), Y()});
  plot_domain& d = domain_of(p);
  d.vector = 1;
  d.grid[0] = 6;
  vector3d data{};
  draw_vectors(p, data);
  const gfx1d& frame = problem_->win->axes[0];
  // The arrows from the display list: a shaft from a cell centre, two barbs from its tip,
  // then the filled head.
  const std::vector<gfx_record*> all = records(plotview);
  const tmesh& t = trimesh_at(d.tmeshes, 1);
  std::vector<points> centres;
  for (int32_t c = 1; c <= trimesh_cells(t); ++c) {
    if (vectort_if_bit(pgrid2_cell_sets(d)(1), c) == 0) continue;
    pointd at;
    trimesh_get_centroid(at, t, c);
    centres.push_back(mapped(plotview, at));
  }
  ASSERT_GE(centres.size(), 6u);
  struct arrow {
    points tail, tip, barb[2];
    int color;
    bool filled;
  };
  std::vector<arrow> arrows;
  points pen{0, 0};
  for (size_t i = 0; i < all.size(); ++i) {
    const gfx_record* r = all[i];
    if (r->op == gfx_op_moveto) pen = points{r->w.x, r->w.y};
    if (r->op != gfx_op_lineto) continue;
    const points q{r->w.x, r->w.y};
    const bool from_centre =
        std::any_of(centres.begin(), centres.end(), [&](const points& c) { return near(c, pen); });
    if (from_centre && i + 5 < all.size()) {
      arrow a{pen, q, {}, r->color, false};
      for (int k = 0; k < 2; ++k)
        a.barb[k] = points{all[i + 2 + 2 * k]->w.x, all[i + 2 + 2 * k]->w.y};
      a.filled = all[i + 5]->op == gfx_op_polyfill;
      arrows.push_back(a);
    }
    pen = q;
  }
  ASSERT_EQ(arrows.size(), centres.size());
  double longest = 0;
  for (const arrow& a : arrows)
    longest = std::max<double>(longest, std::hypot(a.tip.x - a.tail.x, a.tip.y - a.tail.y));
  for (const arrow& a : arrows) {
    const double shaft = std::hypot(a.tip.x - a.tail.x, a.tip.y - a.tail.y);
    EXPECT_TRUE(a.filled);
    for (const points& b : a.barb) {
      const double barb = std::hypot(b.x - a.tip.x, b.y - a.tip.y);
      EXPECT_GE(barb, std::min(0.25 * longest, shaft) - 1e-4);
      const double along =
          ((a.tip.x - b.x) * (a.tip.x - a.tail.x) + (a.tip.y - b.y) * (a.tip.y - a.tail.y)) /
          (barb * shaft);
      EXPECT_NEAR(along, 0.943, 1e-3);
    }
  }
  // The colour of each arrow: its magnitude, at the cell centre, against the level list.
  int32_t k = 0;
  for (int32_t c = 1; c <= trimesh_cells(t); ++c) {
    if (vectort_if_bit(pgrid2_cell_sets(d)(1), c) == 0) continue;
    const double a = std::hypot(trimesh_get_centerval(t, c, data(1)(1)),
                                trimesh_get_centerval(t, c, data(2)(1)));
    int32_t level = 1;
    while (level < levels.length && a >= levels(level + 1)) ++level;
    EXPECT_EQ(arrows[static_cast<size_t>(k++)].color, gfx1d_tablecolor(frame, level, levels.length))
        << a;
  }
  vector3d_free(data, 1);
}

TEST_F(PlotKinds, AGridPlotOfTheCoordinatesRepeatsTheMeshOutlines) {
  square();
  plot& p = new_plot(plot_grid, {X(), Y()});
  plot_domain& d = domain_of(p);
  ASSERT_EQ(pgrid2_validate_plot_mesh(problem_, d), 1);
  vector3d data{};
  vector3d_resize(data, 2, 2);
  double xr[4] = {1e300, 0, -1e300, 0}, yr[4] = {1e300, 0, -1e300, 0};
  plot2d_build_contour_data(problem_, p, data(1), xr, p.compiled[1]);
  plot2d_build_contour_data(problem_, p, data(2), yr, p.compiled[2]);
  EXPECT_EQ(xr[1], 0);
  EXPECT_EQ(xr[3], 1);
  plot2d_grid_plot(plotview, problem_, p, data, xr, yr);
  const tmesh& t = trimesh_at(d.tmeshes, 1);
  std::vector<const gfx_record*> outlines;
  for (const gfx_record* r : records(plotview))
    if (r->op == gfx_op_polyline && r->list.count == 4) outlines.push_back(r);
  ASSERT_EQ(static_cast<int32_t>(outlines.size()), trimesh_cells(t));
  for (int32_t c = 1; c <= trimesh_cells(t); ++c) {
    const gfx_record* r = outlines[static_cast<size_t>(c - 1)];
    for (int k = 0; k < 4; ++k) {
      const points want = mapped(plotview, t.points(trimesh_node(t, c, k % 3 + 1)));
      EXPECT_TRUE(near(points{r->list.data[k].x, r->list.data[k].y}, want)) << c << " " << k;
    }
  }
  vector3d_free(data, 1);
}

// A grid plot heads its legend as every plot does: its title (the AS text) at (1, N - 2)
// and the clause of its domain at (1, N - 3) of the table's units, N the frame's name size,
// over the rule at N - 3.5; it has no levels, so nothing is written below.
TEST_F(PlotKinds, AGridPlotHeadsItsLegendWithItsTitle) {
  square();
  plot& p = new_plot(plot_grid, {X(), Y()});
  strings_copyto(p.title, "Deformed grid");
  strings_copyto(p.zoom_text, "ON REGION 1");
  doplot_job job{problem_, &p,        &domain_of(p),     1, 1,    plotview,
                 plotview, labelview, rectd{0, 0, 1, 1}, 0, false};
  doplot_kinds[plot_grid](job);
  std::vector<std::pair<points, std::string>> texts;
  std::vector<segment> rules = segments(labelview);
  points pen{0, 0};
  for (const gfx_record* r : records(labelview)) {
    if (r->op == gfx_op_moveto) pen = points{r->w.x, r->w.y};
    if (r->op == gfx_op_text) texts.emplace_back(pen, std::string(r->text.bytes, r->text.length));
  }
  const float N = problem_->win->axes[0].namesize;
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].second, "Deformed grid");
  EXPECT_TRUE(near(texts[0].first, mapped(labelview, pointd{1, N - 2.0})));
  EXPECT_EQ(texts[1].second, "ON REGION 1");
  EXPECT_TRUE(near(texts[1].first, mapped(labelview, pointd{1, N - 3.0})));
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_TRUE(near(rules[0].a, mapped(labelview, pointd{1, N - 3.5})));
  strings_free(p.zoom_text);
}

TEST_F(PlotKinds, TheStatusMeshIsDrawnIntoItsView) {
  square();
  problem_->win->meshview = labelview;
  problem_->dom->bound.xmin = problem_->dom->bound.ymin = 0;
  problem_->dom->bound.xmax = problem_->dom->bound.ymax = 1;
  doplot_status_mesh(problem_, 2);
  const gfx1d& frame = problem_->win->axes[0];
  std::map<int, int> by_color;
  for (const segment& s : segments(labelview)) ++by_color[s.color];
  int boundary = 0;
  for (int32_t c = 1; c <= mesh().cells.count; ++c)
    for (int s = 0; s < 3; ++s) boundary += mesh().cells(c).bdid[s] != 0;
  EXPECT_EQ(boundary, 16);
  if (frame.curvecolor != frame.axiscolor) {
    EXPECT_EQ(by_color[frame.curvecolor], 3 * mesh().cells.count);
    EXPECT_EQ(by_color[frame.axiscolor], boundary);
  } else {
    EXPECT_EQ(by_color[frame.curvecolor], 3 * mesh().cells.count + boundary);
  }
  EXPECT_TRUE(segments(plotview).empty()) << "nothing outside the status view";

  // The domain's edges follow in the axis colour: the four sides of the square.
  domain& dom = *problem_->dom;
  const double corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  uint16_t j[4];
  for (int k = 0; k < 4; ++k) j[k] = joints_new_joint(dom.joints, corners[k][0], corners[k][1]);
  for (int k = 0; k < 4; ++k)
    edges_make_line_edge(dom.edges, dom.joints, j[k], j[(k + 1) % 4], dom.bound);
  gfx_clearview(labelview);
  doplot_status_mesh(problem_, 2);
  int on_sides = 0;
  for (const segment& s : segments(labelview)) {
    if (s.color != frame.axiscolor) continue;
    for (int k = 0; k < 4; ++k) {
      const points a = mapped(labelview, {corners[k][0], corners[k][1]});
      const points b = mapped(labelview, {corners[(k + 1) % 4][0], corners[(k + 1) % 4][1]});
      on_sides += near(s.a, a) && near(s.b, b);
    }
  }
  EXPECT_EQ(on_sides, 4) << "each domain edge from its joint to the next";
}

TEST_F(PlotKinds, TheMeshPictureInSpaceShowsTheOuterFacesOnly) {
  mfix::cube_tet4(mesh(), 2, 0.1, 3);
  problem_->dim = 3;
  problem_->win->meshview = plotview;
  problem_->dom->bound = bounds{};
  problem_->dom->bound.xmax = problem_->dom->bound.ymax = problem_->dom->bound.zmax = 1;
  doplot_status_mesh(problem_, 3);
  int fills = 0;
  for (const gfx_record* r : records(plotview)) fills += r->op == gfx_op_polyfill;
  // Six sides of 2 x 2 squares, two triangles each.
  EXPECT_EQ(fills, 48);
  const double* vp = problem_->plt->viewpoint;
  EXPECT_NE(vp[0] * vp[0] + vp[1] * vp[1], 0) << "the default view point was taken";
}

TEST_F(PlotKinds, AGridPlotInSpaceMovesTheOuterFacesToTheExpressions) {
  mfix::cube_tet4(mesh(), 2, 0, 3);
  problem_->dim = 3;
  // The cube stretched to twice its height.
  plot& p = new_plot(plot_grid3, {X(), Y(), op2(trees_op::mulop, num(2), Z())});
  for (uint8_t painted : {uint8_t{1}, uint8_t{0}}) {
    gfx_clearview(plotview);
    doplot3_grid_plot3(plotview, problem_->win->axes[3], problem_, p.viewpoint, p.compiled,
                       painted);
    const gfx1d& frame = problem_->win->axes[3];
    EXPECT_NEAR(frame.corners[0].z, 1 - 1.1, 1e-12) << "z of 0 to 2, widened by 1.1";
    EXPECT_NEAR(frame.corners[4].z, 1 + 1.1, 1e-12);
    int fills = 0, lines = 0;
    for (const gfx_record* r : records(plotview)) {
      fills += r->op == gfx_op_polyfill;
      lines += r->op == gfx_op_lineto;
    }
    EXPECT_EQ(fills, painted != 0 ? 48 : 0);
    EXPECT_EQ(lines, painted != 0 ? 0 : 3 * 48);
  }
}

}  // namespace
