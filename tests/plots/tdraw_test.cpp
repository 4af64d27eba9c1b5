// Drawing plot mesh cells and their marked sides, read back from the view's display list,
// and integrals over plot meshes against closed forms.
#include <gmock/gmock.h>

#include <cmath>
#include <vector>

#include "graphics/gfx_fixture.h"
#include "plots/trimesh.h"
#include "test_support.h"
#include "tmesh_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

class Drawing : public GfxTest {
 protected:
  void SetUp() override {
    trimesh_register();  // its outline polygon lives as long as the program
    GfxTest::SetUp();
    view = window(400, 400);
    gfx_scaleview(view, 0, 0, 1, 1);  // relative coordinates are user coordinates
    from = records(view).size();
  }
  void TearDown() override {
    trimesh_free(mesh);
    vectord_free(x);
    vectord_free(y);
    GfxTest::TearDown();
  }
  void coordinates() {
    vectord_resize(x, mesh.points.count, mesh.points.count);
    vectord_resize(y, mesh.points.count, mesh.points.count);
    for (int32_t n = 1; n <= mesh.points.count; ++n) {
      x(n) = mesh.points(n).x;
      y(n) = mesh.points(n).y;
    }
  }
  // The records drawn since SetUp, as (opcode, colour).
  std::vector<std::pair<int, int>> ops() {
    std::vector<std::pair<int, int>> out;
    auto all = records(view);
    for (size_t i = from; i < all.size(); ++i) out.emplace_back(all[i]->op, all[i]->color);
    return out;
  }
  static std::vector<std::pair<float, float>> points_of(const gfx_record* r) {
    std::vector<std::pair<float, float>> out;
    for (int32_t i = 0; i < r->list.count; ++i)
      out.emplace_back(r->list.data[i].x, r->list.data[i].y);
    return out;
  }
  uint16_t view = 0;
  size_t from = 0;
  tmesh mesh{};
  vectord x{}, y{};
};

// The 6-node cell on (0,0), (1,0), (0,1) whose side 1 bows out through (0.5 + d, 0.5 + d).
void bowed(tmesh& m, double d, uint16_t flags) {
  TmeshTest::nodes(m, 5, {{0, 0}, {1, 0}, {0, 1}, {0.5 + d, 0.5 + d}, {0, 0.5}, {0.5, 0}});
  TmeshTest::cell(m, {1, 2, 3, 4, 5, 6}, flags);
}

TEST_F(Drawing, ASixNodeOutlineRunsThroughItsMidsideNodes) {
  bowed(mesh, 0.25, trimesh_curved);
  coordinates();
  trimesh_draw_tcell(view, mesh, 1, x, y, 2, 0);
  auto all = records(view);
  ASSERT_THAT(ops(), ElementsAre(Pair(gfx_op_polyline, 0)));
  EXPECT_THAT(points_of(all.back()),
              ElementsAre(Pair(0, 0), Pair(0.5, 0), Pair(1, 0), Pair(0.75, 0.75), Pair(0, 1),
                          Pair(0, 0.5), Pair(0, 0)));
  from = all.size();
  trimesh_draw_tmesh(view, mesh, x, y, 2, 6);
  EXPECT_THAT(ops(), ElementsAre(Pair(gfx_op_polyfill, 6), Pair(gfx_op_polyline, 2)))
      << "filled first, outlined after";
}

TEST_F(Drawing, OuterSidesComeFirstAndInnerBoundariesInASecondPass) {
  // Cell 1's side 1 (nodes 2->3) is an inner boundary; its side 3 (nodes 1->2) and cell
  // 2's side 2 (nodes 3->2) are outer.
  TmeshTest::nodes(mesh, 4, {{0, 0}, {1, 0}, {0, 1}, {1, 1}});
  TmeshTest::cell(mesh, {1, 2, 3},
                  trimesh_boundary << 0 | trimesh_interior << 0 | trimesh_boundary << 2);
  TmeshTest::cell(mesh, {2, 4, 3}, trimesh_boundary << 1);
  trimesh_draw_tboundary(view, mesh, 0.1, 3, 5);
  auto all = records(view);
  EXPECT_THAT(ops(),
              ElementsAre(Pair(gfx_op_moveto, 3), Pair(gfx_op_lineto, 3), Pair(gfx_op_moveto, 3),
                          Pair(gfx_op_lineto, 3), Pair(gfx_op_moveto, 5), Pair(gfx_op_lineto, 5)));
  EXPECT_EQ(all[from + 4]->w.x, 1.0f) << "the inner side starts at vertex 2 of cell 1";
  EXPECT_EQ(all[from + 5]->w.y, 1.0f);
  // Without inner boundaries: one pass, the second colour never chosen.
  mesh.cell_flags(1) = trimesh_boundary << 2;
  from = records(view).size();
  trimesh_draw_tboundary(view, mesh, 0.1, 3, 5);
  for (auto [op, colour] : ops()) EXPECT_EQ(colour, 3);
  EXPECT_EQ(ops().size(), 4u);
}

TEST_F(Drawing, ACurvedSideFollowsItsCurveInPiecesOfAboutH) {
  const double d = 0.1;
  bowed(mesh, d, trimesh_curved | trimesh_boundary);  // side 1 bows out
  const double chord = std::sqrt(2.0);
  trimesh_draw_tboundary(view, mesh, chord / 4, 1, 1);
  auto all = records(view);
  ASSERT_EQ(all.size() - from, 5u) << "a move and four pieces";
  EXPECT_EQ(all[from]->op, gfx_op_moveto);
  // Along side 1 from vertex 2 the point at s lies at (1-s, s) + 4 s (1-s) (d, d).
  for (int i = 1; i <= 4; ++i) {
    const double s = i / 4.0;
    EXPECT_NEAR(all[from + static_cast<size_t>(i)]->w.x, 1 - s + 4 * s * (1 - s) * d, 1e-6);
    EXPECT_NEAR(all[from + static_cast<size_t>(i)]->w.y, s + 4 * s * (1 - s) * d, 1e-6);
  }
  from = records(view).size();
  trimesh_draw_tboundary(view, mesh, 10, 1, 1);  // a chord shorter than h: the order's pieces
  EXPECT_EQ(records(view).size() - from, 3u);
}

TEST_F(Drawing, AnotherNodeCountStopsTheOutline) {
  trimesh_resize(mesh, 2, 2, 0, 0, 0, 1, 1);
  TmeshTest::cell(mesh, {1, 2});
  coordinates();
  EXPECT_EQ(fatal_message([&] { trimesh_draw_tcell(view, mesh, 1, x, y, 1, 0); }),
            "Illegal Basis IN trimesh_draw_tcell_0");
}

using Integrals = TmeshTest;

vectord values_of(const tmesh& m, double (*f)(const pointd&)) {
  vectord u{};
  vectord_resize(u, m.points.count, m.points.count);
  for (int32_t n = 1; n <= m.points.count; ++n) u(n) = f(m.points(n));
  return u;
}

// The area enclosed by a side bowed through a node off the chord's midpoint exceeds the
// chord's by 4/3 of the triangle (chord, node): Green's formula on the parabola.
TEST_F(Integrals, OneOverACurvedSixNodeCellIsItsArea) {
  for (double d : {0.0, 0.1, -0.2}) {
    tmesh m{};
    bowed(m, d, trimesh_curved);
    vectord one = values_of(m, [](const pointd&) { return 1.0; });
    EXPECT_NEAR(trimesh_tintegrate(m, one), 0.5 + 4.0 / 3.0 * d, 1e-14) << d;
    vectord_free(one);
    trimesh_free(m);
  }
}

// Over (0,0), (2,0), (0,1): the integral of x^2 is 2/3 and of x y 1/6.
TEST_F(Integrals, QuadraticFieldsAreExactOnStraightCells) {
  auto f = [](const pointd& p) { return 1 + p.x * p.x - 3 * p.x * p.y; };
  for (uint8_t basis : {static_cast<uint8_t>(5), static_cast<uint8_t>(6)}) {
    tmesh m{};
    straight(m, basis, {0, 0}, {2, 0}, {0, 1}, 0);
    vectord u = values_of(m, f);
    EXPECT_NEAR(trimesh_tintegrate(m, u), 1 + 2.0 / 3 - 0.5, 1e-14) << int{basis};
    vectord_free(u);
    trimesh_free(m);
  }
  nodes(mesh, 4, {{0, 0}, {2, 0}, {0, 1}, {2, 1}});
  cell(mesh, {1, 2, 3});
  cell(mesh, {2, 4, 3});
  vectord u = values_of(mesh, [](const pointd& p) { return 3 + p.x - 2 * p.y; });
  EXPECT_NEAR(trimesh_tintegrate(mesh, u), 2 * 3 + 2 - 2 * 1, 1e-14);  // over the 2 x 1 box
  vectord_free(u);
}

TEST_F(Integrals, LineCellsUseTheTrapezoidSimpsonAndThreeEighthsRules) {
  struct row {
    uint8_t basis;
    std::vector<double> u;
    double want;  // on a cell of length 3
  };
  const row rows[] = {{1, {1, 2}, 4.5},
                      {2, {0, 0, 1}, 3 * 4.0 / 6},
                      {3, {0, 1, 1.0 / 27, 8.0 / 27}, 3 * 0.25}};  // t^3 at 0, 1, 1/3, 2/3
  for (const row& r : rows) {
    tmesh m{};
    const int32_t n = static_cast<int32_t>(r.u.size());
    trimesh_resize(m, n, n, 0, 0, 0, r.basis, r.basis);
    m.points(1) = {5, 0};
    m.points(2) = {2, 0};  // runs backwards: the length is |x2 - x1|
    vectord u{};
    vectord_resize(u, n, n);
    const int32_t c = trimesh_new_tcell(m, 1, 0);
    for (int32_t k = 1; k <= n; ++k) {
      m.cell_nodes((c - 1) * n + k) = k;
      u(k) = r.u[static_cast<size_t>(k - 1)];
    }
    EXPECT_NEAR(trimesh_tintegrate(m, u), r.want, 1e-14) << int{r.basis};
    vectord_free(u);
    trimesh_free(m);
  }
  vectord none{};
  EXPECT_EQ(trimesh_tintegrate(mesh, none), 0) << "an empty mesh";
}

}  // namespace
