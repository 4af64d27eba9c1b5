// Elevations: node values of a known field along the line, integrals against closed forms
// (the integral of 1 is the length inside the domain), the merge of several 1D meshes into
// one sequence with ties, curves broken where a chain ends, and a golden printed line
// written through the plot driver.
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "assembly/assembly_fixture.h"
#include "field_fixture.h"
#include "graphics/gfx.h"
#include "graphics/gfxfont.h"
#include "graphics/gfxframe.h"
#include "graphics/gfxscren.h"
#include "graphics/gfxview.h"
#include "graphics/windat.h"
#include "mesh/mesh_fixture.h"
#include "platform/recdev.h"
#include "plots/doplot.h"
#include "plots/exporter.h"
#include "plots/pgrid1.h"
#include "plots/plot1d.h"
#include "plots/trimesh.h"
#include "solve/solvdat.h"
#include "test_support.h"
#include "tmesh_fixture.h"

namespace {

using namespace tb;

// Linear in x and y, so three-node triangles reproduce it exactly and the tests can compare values
// without an interpolation error.
double field(double x, double y) { return 1 + 2 * x + 3 * y; }

class Elevations : public AssemblyTest {
 protected:
  void SetUp() override {
    solvdat_register_part();
    AssemblyTest::SetUp();
    trimesh_register();
    gfxfont2_register();
    gfxdev_set_makers(recdev_window, recdev_export);
    klass_ = gfx_newwindowclass(paint_only, "plot");
    strings path{};
    // Output files take their directory and stem from this path, which is why the printed file is
    // later found as heat.p01 in the scratch directory.
    strings_copyto(path, (dir_.path() + "/heat.pde").c_str());
    pdedat_setpdename(problem_, path);
    strings_free(path);
    problem_->plt = plotdat_new();
  }
  void TearDown() override {
    // Windows are closed while the recording device's makers are still installed.
    gfx_closegraph();
    gfxdev_set_makers(nullptr, nullptr);
    doplot_kinds[plot_elevation] = nullptr;
    plotdat_free(problem_->plt);
    AssemblyTest::TearDown();
  }
  // Lets painting through to the default handler and answers 0 to the other events.
  static int32_t paint_only(uint16_t view, uint32_t event, uint32_t a1, uint32_t a2) {
    return event == msg_paint ? gfx_defaultwinfunc(view, event, a1, a2) : 0;
  }
  // Rectangles [x0, x0 + 1] x [0, 1] of two triangles each, with u known at the nodes.
  void rectangles(std::initializer_list<double> lefts) {
    // Nodes already added; cell numbers count from 1 on top of it. Rectangles share no nodes even
    // where they touch: for lefts 0 and 1 the corner (1, 0) is node 2 and again node 5. Both
    // triangles use the diagonal from the lower left to the upper right corner.
    int32_t base = 0;
    for (double x0 : lefts) {
      const double xy[4][2] = {{x0, 0}, {x0 + 1, 0}, {x0 + 1, 1}, {x0, 1}};
      for (const auto& p : xy) mfix::add_node(mesh(), p[0], p[1]);
      mfix::add_cell(mesh(), basisfun_code::tri3, {base + 1, base + 2, base + 3});
      mfix::add_cell(mesh(), basisfun_code::tri3, {base + 1, base + 3, base + 4});
      base += 4;
    }
    mfix::link_nabors(mesh());
    mesh().basis = basisfun_code::tri3;
    vector2d_resize(problem_->solution, 1, 1);
    vectord_resize(problem_->solution(1), base, base);
    for (int32_t n = 1; n <= base; ++n)
      problem_->solution(1)(n) = field(mesh().nodes(n).x, mesh().nodes(n).y);
  }
  // An elevation of the expressions along a to b, with its window.
  plot& elevation(std::initializer_list<trees*> exprs, std::initializer_list<const char*> texts,
                  pointd a, pointd b) {
    plot& p = expression_plot(problem_, plot_elevation, exprs, texts);
    strings_copyto(p.title, "ELEVATION(u)");
    plotdat& d = *problem_->plt;
    p.domain = plot_one_more(d.domains);
    plot_domain& dom_ = d.domains(p.domain);
    dom_.line = 1;
    const double from[3] = {a.x, a.y, 0}, to[3] = {b.x, b.y, 0};
    pgrid1_set_path(dom_.path, from, to, false);
    p.window = gfxframe_window(klass_, "plot");
    p.plot_view = static_cast<uint16_t>(p.window + 1);
    p.label_view = static_cast<uint16_t>(p.window + 2);
    return p;
  }
  // The plot drawn by the driver, without the plot file.
  void doplot_do_plot_kind(const plot& p) {
    // Registration fills the elevation entry of doplot_kinds, which the driver needs to find the
    // drawing; TearDown empties it again.
    plot1d_register();
    doplot_do_plot(problem_, p.index, 1, 0);
  }
  plot_domain& domain_of(const plot& p) { return problem_->plt->domains(p.domain); }
  void values(plot& p, vector3d& data) {
    // The 1D mesh has to exist before the values are built, as these are stored per mesh and per
    // node of it.
    ASSERT_EQ(pgrid1_validate_1dplot_mesh(problem_, domain_of(p)), 1);
    plot1d_build_line_data(problem_, p, data, p.range);
  }
  std::string printed(const char* name) {
    const std::string text = read_file(dir_.path() + "/" + name);
    // Skips everything up to the first closing brace at a line end, so comparisons start after the
    // file's header. If there is none, the whole text is returned and shows up in the failed
    // comparison.
    const size_t close = text.find("}\n");
    return close == std::string::npos ? text : text.substr(close + 2);
  }
  scratch_dir dir_{"elevation"};
  uint16_t klass_ = 0;
};

TEST_F(Elevations, TheIntegralOfOneIsTheLengthInsideAndALinearFieldIsExact) {
  rectangles({0, 1});
  plot& p = elevation({num(1), var(1)}, {"1", "u"}, {-1, 0.5}, {3.5, 0.5});
  vector3d data{};
  values(p, data);
  vectord in{};
  plot1d_integrate_plot_1d(problem_, p, data, in);
  ASSERT_EQ(in.length, 2);
  EXPECT_NEAR(in(1), 2.0, 1e-12) << "x from 0 to 2 of the segment lies inside";
  // u = 2.5 + 2x on y = 0.5: 5 + 4.
  EXPECT_NEAR(in(2), 9.0, 1e-12);
  // The range spans both expressions: the minimum 1 comes from the constant, as u starts at 2.5,
  // and the maximum from u at x = 2, where 1 + 4 + 1.5 = 6.5.
  EXPECT_NEAR(p.range[1], 1, 1e-12);
  EXPECT_NEAR(p.range[3], 6.5, 1e-12);
  EXPECT_NEAR(p.range_at[2], 3.0, 1e-12) << "the maximum at distance 3 (x = 2)";
  const tmesh& t = trimesh_at(domain_of(p).tmeshes, 1);
  // Point x holds the distance along the line. The line starts at x = -1, so a distance of 3 is x
  // = 2, and 1 is taken off before the field is evaluated.
  for (int32_t n = 1; n <= t.points.count; ++n)
    EXPECT_NEAR(data(2)(1)(n), field(t.points(n).x - 1, 0.5), 1e-12) << n;
  vector3d_free(data, 1);
  vectord_free(in);
}

TEST_F(Elevations, CurvesBreakWhereAChainEnds) {
  rectangles({0, 2});  // a gap from x = 1 to 2
  plot& p = elevation({var(1)}, {"u"}, {-0.5, 0.5}, {3.5, 0.5});
  p.label_view = 0;  // no legend, whose text is drawn in the curve colours
  doplot_do_plot_kind(p);
  const tmesh& t = trimesh_at(domain_of(p).tmeshes, 1);
  // At y = 0.5 the line meets each rectangle at its left side, its diagonal and its right side,
  // which gives x = 0, 0.5, 1 and 2, 2.5, 3. In the tags below 2 starts a chain, 1 continues it
  // and 3 ends it.
  ASSERT_EQ(t.points.count, 6);
  EXPECT_THAT(std::vector<uint8_t>(t.node_tags.data, t.node_tags.data + 6),
              testing::ElementsAre(2, 1, 3, 2, 1, 3));
  // Each chain of three points is drawn whole and untagged, in the first curve colour.
  const uint8_t colour = gfx1d_tablecolor(problem_->win->axes[1], 1, 1);
  const recdev& dev = *static_cast<recdev*>(gfx_record_of(p.window)->dc);
  int pieces = 0;
  // A colour entry in the log holds until the next one, so the last colour seen is carried along
  // to tell curve polylines from those of the axes.
  uint8_t current = 0;
  for (const std::string& s : dev.log) {
    if (s.rfind("color ", 0) == 0) current = static_cast<uint8_t>(std::stoi(s.substr(6)));
    if (s.rfind("polyline ", 0) != 0 || current != colour) continue;
    // What follows the word is a flat list of coordinates, two per point, so three points make 6
    // numbers.
    std::istringstream in(s.substr(9));
    int count = 0;
    for (long v; in >> v;) ++count;
    EXPECT_EQ(count, 6) << "three points: " << s;
    ++pieces;
  }
  // A curve drawn across the gap would give one piece of six points.
  EXPECT_EQ(pieces, 2);
}

TEST_F(Elevations, AGoldenPrintedLineThroughTheDriver) {
  rectangles({0, 1});
  plot& p = elevation({var(1)}, {"u"}, {0, 0.5}, {2, 0.5});
  p.flags = plot_flag_print | plot_flag_integrate;
  doplot_do_plot_kind(p);
  // The two touching rectangles give five distances, with x = 1 printed once although its nodes
  // exist twice. The values rise evenly from 2.5 to 6.5, so the integral is their mean 4.5 times
  // the length 2, which is 9.
  EXPECT_EQ(printed("heat.p01"),
            "\n DISTANCE  5\n"
            "              0            0.5              1            1.5              2\n"
            "\n DATA { u }\n"
            "{ Integral=9.0000000000e+00 }\n"
            "            2.5            3.5            4.5            5.5            6.5\n");
  ASSERT_GE(p.integrals.length, 1);
  EXPECT_NEAR(p.integrals(1)(1), 9.0, 1e-12);
}

TEST_F(Elevations, CurvedBasesIntegrateTheirPolynomialsExactly) {
  // u = x^2 + x y, interpolated exactly by 6- and 9-node cells: on y = 0.5 the line's
  // 3- and 4-node cells integrate x^2 + x / 2 over 0..2 to 11/3 exactly.
  for (basisfun_code b : {basisfun_code::tri6, basisfun_code::tri9}) {
    // Each basis gets a fresh mesh in the same problem. The new mesh has to be given the domain
    // again before it is used.
    meshes_release(problem_->mesh, 0);
    problem_->mesh = meshes_new();
    problem_->mesh->dom = problem_->dom;
    const double xy[4][2] = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};
    for (const auto& q : xy) mfix::add_node(mesh(), q[0], q[1]);
    mfix::add_cell(mesh(), b, mfix::straight_nodes(mesh(), b, {1, 2, 3}));
    mfix::add_cell(mesh(), b, mfix::straight_nodes(mesh(), b, {1, 3, 4}));
    mfix::link_nabors(mesh());
    const int32_t n = mesh().nodes.count;
    vector2d_resize(problem_->solution, 1, 1);
    // From the second turn on the vector already has storage, so the capacity asked for is never
    // less than the one it has.
    vectord_resize(problem_->solution(1), n, std::max(n, problem_->solution(1).capacity));
    for (int32_t k = 1; k <= n; ++k) {
      const meshes_node& q = mesh().nodes(k);
      problem_->solution(1)(k) = q.x * q.x + q.x * q.y;
    }
    // Starts again with empty plot and domain tables, so that nothing of the previous basis's plot
    // or 1D mesh is reused.
    plotdat_free(problem_->plt);
    problem_->plt = plotdat_new();
    plot& p = elevation({var(1)}, {"u"}, {0, 0.5}, {2, 0.5});
    domain_of(p).grid[0] = 7;  // refined: the split cells keep the field's polynomial
    vector3d data{};
    values(p, data);
    const tmesh& t = trimesh_at(domain_of(p).tmeshes, 1);
    // A line cell needs one node more than the degree of its triangle's polynomial: 3 for the
    // quadratic six-node cell, 4 for the cubic nine-node cell.
    EXPECT_EQ(t.nodes_per_cell, b == basisfun_code::tri6 ? 3 : 4);
    for (int32_t k = 1; k <= t.points.count; ++k) {
      const double x = t.points(k).x;
      EXPECT_NEAR(data(1)(1)(k), x * x + 0.5 * x, 1e-6) << k;  // local points in single precision
    }
    vectord in{};
    plot1d_integrate_plot_1d(problem_, p, data, in);
    EXPECT_NEAR(in(1), 11.0 / 3, 1e-6);
    vector3d_free(data, 1);
    vectord_free(in);
  }
}

TEST_F(Elevations, ThroughTetrahedraTheValuesAreTheFieldsAtTheNodes) {
  problem_->dim = 3;
  mfix::cube_tet4(mesh(), 2, 0.2, 3);
  mesh().basis = basisfun_code::tet4;
  auto u = [](double x, double y, double z) { return 1 + x + 2 * y + 3 * z; };
  const int32_t n = mesh().nodes.count;
  vector2d_resize(problem_->solution, 1, 1);
  vectord_resize(problem_->solution(1), n, n);
  for (int32_t k = 1; k <= n; ++k)
    problem_->solution(1)(k) = u(mesh().nodes(k).x, mesh().nodes(k).y, mesh().nodes(k).z);
  plot& p = elevation({num(1), var(1)}, {"1", "u"}, {0, 0}, {1, 1});
  const double a[3] = {-0.2, 0.3, 0.4}, b[3] = {1.3, 0.6, 0.7};
  // Replaces the flat path that elevation() has just set with one in space; the last argument
  // selects three dimensions.
  pgrid1_set_path(domain_of(p).path, a, b, true);
  vector3d data{};
  values(p, data);
  // The length is sqrt(1.5^2 + 0.3^2 + 0.3^2), about 1.5588. While x runs from -0.2 to 1.3, y and
  // z stay between 0 and 1, so the line crosses just the two x faces, at distances of about 0.2078
  // and 1.2471.
  const plot_path& l = domain_of(p).path;
  // The segment enters the cube at x = 0 and leaves at x = 1.
  const double s0 = 0.2 / 1.5 * l.length, s1 = 1.2 / 1.5 * l.length;
  const tmesh& t = trimesh_at(domain_of(p).tmeshes, 1);
  ASSERT_EQ(t.points3d.count, t.points.count);
  for (int32_t k = 1; k <= t.points.count; ++k) {
    const point3d& q = t.points3d(k);
    EXPECT_NEAR(data(2)(1)(k), u(q.x, q.y, q.z), 1e-6) << k;
    // Projecting a node back onto the path must return the distance stored for it, which ties the
    // two point lists together index by index.
    EXPECT_NEAR(pgrid1_elevation_project(q, domain_of(p)), t.points(k).x, 1e-12) << k;
  }
  vectord in{};
  plot1d_integrate_plot_1d(problem_, p, data, in);
  EXPECT_NEAR(in(1), s1 - s0, 1e-9);
  // For a linear field the integral is the length times the value at the middle of the part
  // inside. That point is (0.5, 0.44, 0.54), where u = 4, so about 1.0392 * 4 = 4.157 is expected.
  double mid[3];
  for (int k = 0; k < 3; ++k) mid[k] = a[k] + 0.5 * (s0 + s1) * l.unit[k];
  EXPECT_NEAR(in(2), (s1 - s0) * u(mid[0], mid[1], mid[2]), 1e-6);
  vector3d_free(data, 1);
  vectord_free(in);
}

// ---- Merging the meshes ------------------------------------------------------------------

class MergeLineout : public TmeshTest {};

TEST_F(MergeLineout, ChainsInOrderOfTheirNextNodeAndTheFirstMeshOnTies) {
  // Two meshes whose chains meet at 2 and both start again at 5, which gives one tie between an
  // end and a start and one between two starts.
  trimesh_resize(list, 2, 2);
  auto fill = [](tmesh& m, std::initializer_list<double> x, std::initializer_list<uint8_t> tags) {
    std::vector<pointd> pts;
    for (double v : x) pts.push_back(pointd{v, 0});
    trimesh_resize(m, static_cast<int32_t>(pts.size()), static_cast<int32_t>(pts.size()), 0, 0, 0,
                   1, 4);
    for (size_t k = 0; k < pts.size(); ++k) m.points(static_cast<int32_t>(k + 1)) = pts[k];
    for (uint8_t t : tags) vectorb_one_more(m.node_tags, t);
  };
  // Mesh 1: chains 0-1-2 and 5-6, an unused node 9; mesh 2: chains 2-3 and 5-7.
  fill(trimesh_at(list, 1), {0, 1, 2, 5, 6, 9}, {2, 1, 3, 2, 3, 0});
  fill(trimesh_at(list, 2), {2, 3, 5, 7}, {2, 3, 2, 3});
  vectord s{};
  std::vector<int64_t> keys;
  merge_lineout(s, keys, list);
  // A chain is taken whole once begun, so the result need not be sorted: at the tie on 5 mesh 1
  // goes first with 5, 6 and mesh 2 follows with 5, 7. The point 2 appears twice, once per mesh,
  // and node 9, tagged 0, is left out.
  EXPECT_EQ(std::vector<double>(s.data, s.data + s.length),
            (std::vector<double>{0, 1, 2, 2, 3, 5, 6, 5, 7}));
  // A key is the mesh number times trimesh_pack plus the node number, so m2 + 3 is the third node
  // of mesh 2, at 5.
  const int64_t m1 = trimesh_pack, m2 = 2 * trimesh_pack;
  EXPECT_EQ(keys, (std::vector<int64_t>{m1 + 1, m1 + 2, m1 + 3, m2 + 1, m2 + 2, m1 + 4, m1 + 5,
                                        m2 + 3, m2 + 4}));
  vectord_free(s);
}

}  // namespace
