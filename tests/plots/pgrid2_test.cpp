// 2D plot meshes built from a finite element mesh: which cells a plot domain takes, their
// copy per material with boundary flags, caching until invalidation, the axis, the labels
// and the arrow cells of vector plots.
#include <gmock/gmock.h>

#include <string>

#include "domain/domain.h"
#include "mesh/mesh_fixture.h"
#include "mesh/mfinder.h"
#include "plot_problem.h"
#include "plots/pgrid2.h"
#include "plots/plot.h"
#include "plots/trimesh.h"
#include "problem/pdedat.h"
#include "symbolic/metrics.h"
#include "symbolic/symdat.h"
#include "test_support.h"

namespace {

// Tests of a two-dimensional problem with one plot domain d. Most of them build the small square
// mesh, set switches on d, call pgrid2_validate_plot_mesh and read the outcome back from d: plot
// meshes, marks, window and labels. The refs of a plot cell lead back to its finite element cell,
// which is how copies are compared with their source. Since d->valid outlives a call, a test that
// changes settings or nodes after a build clears it before building again. Cells, nodes and sides
// count from 1, while plain arrays such as nabor and bdid are read at side - 1.
class PlotMeshes : public ::testing::Test {
 protected:
  void SetUp() override {
    problem = plot_problem("/tmp/pgrid2_test.pde", 2);
    plotdat& t = *problem->plt;
    d = &t.domains(plot_one_more(t.domains));
    d->box_from_mesh = 1;
  }
  void TearDown() override { pdedat_free_pde(problem); }

  meshes& mesh() { return *problem->mesh; }
  // The unit square in 2 x 2 squares, each cut along its rising diagonal; cells with x
  // below 0.5 are of material 1, the others of material 2; region 1 or 2 likewise.
  void square() {
    meshes& m = mesh();
    // Nodes run along x first, so node 5 is the centre (0.5, 0.5). Cells come in pairs per square,
    // lower triangle first: 1 and 2 lower left, 3 and 4 lower right, 5 to 8 above. The tests rely
    // on these numbers.
    auto id = [](int i, int j) { return 1 + i + 3 * j; };
    for (int j = 0; j <= 2; ++j)
      for (int i = 0; i <= 2; ++i) mfix::add_node(m, 0.5 * i, 0.5 * j);
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i) {
        const uint16_t mt = static_cast<uint16_t>(i + 1);
        m.cells(
             mfix::add_cell(m, basisfun_code::tri3, {id(i, j), id(i + 1, j), id(i + 1, j + 1)}, mt))
            .mt = mt;
        m.cells(
             mfix::add_cell(m, basisfun_code::tri3, {id(i, j), id(i + 1, j + 1), id(i, j + 1)}, mt))
            .mt = mt;
      }
    // Neighbours can be linked only once all cells exist; the boundary test finds its sides
    // through them.
    mfix::link_nabors(m);
    domain& dom = *problem->dom;
    dom.plotcount = 2;
    dom.bound.xmin = dom.bound.ymin = 0;
    dom.bound.xmax = dom.bound.ymax = 1;
    // The axis test expects exactly this value as the radius of the nodes that were moved.
    dom.bound.tolerance = 1e-6;
  }
  tmesh& plotted(int m) { return trimesh_at(d->tmeshes, m); }

  pde* problem = nullptr;
  plot_domain* d = nullptr;
};

TEST_F(PlotMeshes, EachMaterialGetsACopyOfItsCellsInFiniteElementOrder) {
  square();
  ASSERT_EQ(pgrid2_validate_plot_mesh(problem, *d), 1);
  ASSERT_EQ(d->tmeshes.count, 2);
  for (int m = 1; m <= 2; ++m) {
    const tmesh& t = plotted(m);
    ASSERT_EQ(trimesh_cells(t), 4);
    EXPECT_EQ(t.points.count, 6);
    EXPECT_EQ(t.basis, 4);
    for (int32_t c = 1; c <= 4; ++c) {
      const meshes_cell& fe = mesh().cells(t.refs(c));
      EXPECT_EQ(fe.mt, m);
      if (c > 1) {
        EXPECT_GT(t.refs(c), t.refs(c - 1)) << "finite element order";
      }
      for (int k = 1; k <= 3; ++k) {
        // The comparison is exact because coordinates must be copied, not recomputed.
        const pointd& p = t.points(trimesh_node(t, c, k));
        EXPECT_EQ(p.x, mesh().nodes(fe.nodes(k)).x);
        EXPECT_EQ(p.y, mesh().nodes(fe.nodes(k)).y);
      }
    }
    // With x at most 1 and rows 0.5 apart, y * 10 + x sorts by row and then by x: material 1 gives
    // 0, 0.5, 5, 5.5, 10, 10.5, the order of its nodes 1, 2, 4, 5, 7, 8.
    for (int32_t n = 2; n <= t.points.count; ++n)  // nodes in finite element order too
      EXPECT_LT(t.points(n - 1).y * 10 + t.points(n - 1).x, t.points(n).y * 10 + t.points(n).x);
  }
  EXPECT_STREQ(strings_text(d->axis_labels[0]), "X");
  EXPECT_STREQ(strings_text(d->axis_labels[1]), "Y");
  EXPECT_EQ(d->extent[2], 1);
}

TEST_F(PlotMeshes, ABoundaryInsideOneMaterialCarriesBothBits) {
  square();
  // The diagonal of the lower-left square (cells 1 and 2) and the side x = 0.5 between
  // cells 1 and 4, which lie in different materials, are boundary lines.
  meshes& m = mesh();
  for (int32_t c = 1; c <= 4; ++c)
    for (int s = 1; s <= 3; ++s) {
      const int32_t across = m.cells(c).nabor[s - 1];
      if ((c == 1 && across == 2) || (c == 2 && across == 1) || (c == 1 && across == 4) ||
          (c == 4 && across == 1))
        m.cells(c).bdid[s - 1] = 7;
    }
  ASSERT_EQ(pgrid2_validate_plot_mesh(problem, *d), 1);
  // Side s keeps its boundary bit at s - 1 and its interior bit four places higher, so shifting by
  // s - 1 and masking with 0x11 leaves the same two bits for each side: for side 2, 0x22 becomes
  // 0x11. An fe_across of 0 picks the first side without a neighbour; -1 means that no such cell
  // or side was found.
  auto flags_towards = [&](int mesh_no, int32_t fe_cell, int32_t fe_across) {
    const tmesh& t = plotted(mesh_no);
    for (int32_t c = 1; c <= trimesh_cells(t); ++c) {
      if (t.refs(c) != fe_cell) continue;
      for (int s = 1; s <= 3; ++s)
        if (m.cells(fe_cell).nabor[s - 1] == fe_across) return (t.cell_flags(c) >> (s - 1)) & 0x11;
    }
    return -1;
  };
  EXPECT_EQ(flags_towards(1, 1, 2), 0x11) << "same material: boundary and interior bits";
  EXPECT_EQ(flags_towards(1, 2, 1), 0x11);
  EXPECT_EQ(flags_towards(1, 1, 4), 0x01) << "across materials: the boundary bit alone";
  EXPECT_EQ(flags_towards(2, 4, 1), 0x01);
  EXPECT_EQ(flags_towards(2, 4, 3), 0x00) << "an ordinary inner side";
  EXPECT_EQ(flags_towards(2, 3, 0), 0x01) << "the outer side y = 0";
}

TEST_F(PlotMeshes, ASecondValidationBuildsNothingUntilInvalidated) {
  square();
  ASSERT_EQ(pgrid2_validate_plot_mesh(problem, *d), 1);
  // The centre belongs to both materials and, once moved, has the largest x in material 1, so that
  // maximum tells an old mesh from a new one.
  mesh().nodes(5).x = 0.6;  // the centre node moves
  EXPECT_EQ(pgrid2_validate_plot_mesh(problem, *d), 1);
  // This reference is read again after the rebuild, so the test also relies on the plot mesh being
  // refilled in place.
  const tmesh& t = plotted(1);
  double largest = 0;
  for (int32_t n = 1; n <= t.points.count; ++n) largest = std::max(largest, t.points(n).x);
  EXPECT_EQ(largest, 0.5) << "the kept mesh";
  d->valid = 0;
  EXPECT_EQ(pgrid2_validate_plot_mesh(problem, *d), 1);
  largest = 0;
  for (int32_t n = 1; n <= t.points.count; ++n) largest = std::max(largest, t.points(n).x);
  EXPECT_EQ(largest, 0.6);
}

TEST_F(PlotMeshes, ARegionGoesIntoTheFirstMeshAndSetsTheWindowToItsExtent) {
  square();
  d->region = 2;
  ASSERT_EQ(pgrid2_validate_plot_mesh(problem, *d), 1);
  EXPECT_EQ(trimesh_cells(plotted(1)), 4);
  EXPECT_EQ(trimesh_cells(plotted(2)), 0);
  EXPECT_EQ(d->marks[0](2).capacity, 0) << "the unused sets are freed";
  // The window is stored as low x, low y, high x; region 2 covers x from 0.5 to 1.
  EXPECT_EQ(d->padded[0], 0.5);
  EXPECT_EQ(d->padded[2], 1);
  EXPECT_EQ(d->padded[1], 0);
}

TEST_F(PlotMeshes, AZoomWindowWithoutNodesTakesTheCellsUnderItsCorners) {
  square();
  d->box_from_mesh = 0;
  d->zoomed = 1;
  // Three low coordinates come first, then three high ones. The diagonal here is y = x - 0.5:
  // corner (0.9, 0.1) lies below it in cell 3, (0.6, 0.4) above it in cell 4, and the other two
  // lie on it.
  const double box[6] = {0.6, 0.1, 0, 0.9, 0.4, 0};  // inside the lower-right square
  for (int k = 0; k < 6; ++k) d->box[k] = box[k];
  ASSERT_EQ(pgrid2_validate_plot_mesh(problem, *d), 1);
  EXPECT_EQ(trimesh_cells(plotted(1)), 0);
  const tmesh& t = plotted(2);
  ASSERT_EQ(trimesh_cells(t), 2) << "both triangles of the square";
  EXPECT_EQ(t.refs(1), 3);
  EXPECT_EQ(t.refs(2), 4);
}

TEST_F(PlotMeshes, TenNodeTrianglesHaveNoPlotBasis) {
  meshes& m = mesh();
  for (int k = 0; k < 10; ++k) mfix::add_node(m, k, k * k);
  mfix::add_cell(m, basisfun_code::tri10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  EXPECT_EQ(fatal_message([&] { pgrid2_validate_plot_mesh(problem, *d); }),
            "Illegal Basis IN build_plot_meshes");
}

TEST_F(PlotMeshes, NodesOnTheAxisOfACylinderMoveOffIt) {
  square();
  problem->sym->coords->system = 2;
  problem->sym->coords->geometry = 6;  // R Z: the radius is the first coordinate
  ASSERT_EQ(pgrid2_validate_plot_mesh(problem, *d), 1);
  const tmesh& t = plotted(1);
  int moved = 0;
  for (int32_t n = 1; n <= t.points.count; ++n) {
    EXPECT_GT(t.points(n).x, 0);
    if (t.points(n).x == 1e-6)
      ++moved;
    else
      EXPECT_EQ(t.points(n).x, 0.5);
  }
  // Material 1 has three nodes at x = 0, namely 1, 4 and 7.
  EXPECT_EQ(moved, 3);
  EXPECT_EQ(plotted(1).points(1).y, 0) << "the other coordinate stays";
}

// Reports success without building, so the label test needs no tetrahedra.
int32_t no_cells(pde*, plot_domain&) { return 1; }

TEST_F(PlotMeshes, ACutPlaneIsLabelledWithTheWeightedNamesAlongItsAxes) {
  problem->dim = 3;
  pgrid2_set_3d_builder(no_cells);
  d->cut = 1;
  struct row {
    double axis[3];
    std::string label;
  };
  // The weights are formatted by strings_pak itself, so the expected label follows its number
  // format. The rows copy the texts into std::string before these are freed.
  strings six{}, eight{};
  strings_pak(six, 0.6);
  strings_pak(eight, 0.8);
  const row rows[] = {
      {{0, 1, 0}, "Y"},
      {{0.6, 0.8, 0}, std::string(strings_text(six)) + "*X+" + strings_text(eight) + "*Y"},
      {{1, 0, 0}, "X"}};
  strings_free(six);
  strings_free(eight);
  for (const row& r : rows) {
    d->valid = 0;
    for (int i = 0; i < 3; ++i) {
      d->cutplane.axis1[i] = r.axis[i];
      d->cutplane.axis2[i] = i == 2 ? 1 : 0;
    }
    ASSERT_EQ(pgrid2_validate_plot_mesh(problem, *d), 1);
    EXPECT_EQ(std::string(strings_text(d->axis_labels[0])), r.label);
    EXPECT_STREQ(strings_text(d->axis_labels[1]), "Z");
  }
  d->cut = 0;
  d->valid = 0;
  EXPECT_EQ(fatal_message([&] { pgrid2_validate_plot_mesh(problem, *d); }),
            "no plot surface selector IN pgrid2_validate_plot_mesh_0");
  // The builder is set for no particular problem, so it would otherwise stay installed after this
  // test.
  pgrid2_set_3d_builder(nullptr);
}

// Each cross product is twice a signed area, so the cell must run counterclockwise. For cell 1 and
// the point (-0.001, -0.001) the side y = 0 gives 0.5 * -0.001 = -0.0005, which still counts as
// held.
bool holds(const tmesh& t, int32_t c, double x, double y) {
  const pointd& a = t.points(trimesh_node(t, c, 1));
  const pointd& b = t.points(trimesh_node(t, c, 2));
  const pointd& e = t.points(trimesh_node(t, c, 3));
  auto cross = [](const pointd& p, const pointd& q, double u, double v) {
    return (q.x - p.x) * (v - p.y) - (q.y - p.y) * (u - p.x);
  };
  // Points on a side, or within the finder's tolerance outside, count as held.
  return cross(a, b, x, y) > -1e-3 && cross(b, e, x, y) > -1e-3 && cross(e, a, x, y) > -1e-3;
}

TEST_F(PlotMeshes, AVectorPlotMarksTheCellsUnderItsArrowGrid) {
  square();
  d->vector = 1;
  // The count 5 must come last, because the arrow checks after the loop read the marks of that
  // final build.
  for (int across : {0, 1, 2, 5}) {  // counts below 2 are taken as 2
    SCOPED_TRACE(across);
    d->valid = 0;
    d->grid[0] = static_cast<uint16_t>(across);
    d->grid[1] = 0;
    ASSERT_EQ(pgrid2_validate_plot_mesh(problem, *d), 1);
    for (int m = 1; m <= 2; ++m) {
      EXPECT_EQ(d->marks[0](m).length, trimesh_cells(plotted(m))) << "sets count plot cells now";
      EXPECT_EQ(d->marks[1](m).length, plotted(m).points.count);
    }
  }
  // Five across on the padded unit square: steps of h = 1.002 / 4 from the centre minus
  // 2 h, so arrows at x, y in {-0.001, 0.2495, 0.5, 0.7505}.
  // Every marked cell holds an arrow point, with its nodes marked; every arrow point is
  // held by a marked cell (all sixteen lie on the square or within 0.001 of it).
  const double h = 1.002 / 4;
  std::vector<bool> arrow_held(16, false);
  for (int m = 1; m <= 2; ++m) {
    const tmesh& t = plotted(m);
    for (int32_t c = 1; c <= trimesh_cells(t); ++c) {
      if (!vectort_if_bit(d->marks[0](m), c)) continue;
      bool any = false;
      // Column a % 4 and row a / 4: arrow 6 is (0.5, 0.2495). The loop does not stop at the first
      // hit, since one cell may hold several arrows and each must be ticked.
      for (int a = 0; a < 16; ++a)
        if (holds(t, c, 0.5 - 2 * h + (a % 4) * h, 0.5 - 2 * h + (a / 4) * h))
          any = arrow_held[a] = true;
      EXPECT_TRUE(any) << "mesh " << m << " cell " << c;
      for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(vectort_if_bit(d->marks[1](m), trimesh_node(t, c, k)), 1);
    }
  }
  for (int a = 0; a < 16; ++a) EXPECT_TRUE(arrow_held[a]) << "arrow " << a;
}

TEST_F(PlotMeshes, UnprojectPutsAPlotPointOnTheCutPlane) {
  // The plane x + y = 1 with unit normal, frame e1 = (1, -1, 0)/sqrt 2, e2 = (0, 0, 1).
  const double r = std::sqrt(0.5);
  // Only the nonzero entries are written; the others must still be zero from the new domain.
  d->cutplane.plane[0] = d->cutplane.plane[1] = r;
  d->cutplane.plane[3] = -r;
  d->cutplane.axis1[0] = r;
  d->cutplane.axis1[1] = -r;
  d->cutplane.axis2[2] = 1;
  point3d p{};
  // The plot origin is the plane's point nearest the space origin, here (0.5, 0.5, 0), and 2 along
  // e2 raises z to 2.
  pgrid2_unproject(p, *d, pointd{0, 2});
  EXPECT_NEAR(p.x, 0.5, 1e-15);
  EXPECT_NEAR(p.y, 0.5, 1e-15);
  EXPECT_NEAR(p.z, 2, 1e-15);
  pointd back{};
  // Projection takes the dot products with both axes: r * 1 - r * 0 = r, and 3.
  pgrid2_project(back, d->cutplane, point3d{1, 0, 3});
  EXPECT_NEAR(back.x, r, 1e-15);
  EXPECT_NEAR(back.y, 3, 1e-15);
}

}  // namespace
