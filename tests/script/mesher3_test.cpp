// Layered meshes end to end: extruded scripts parsed with every statement action installed
// and meshed as the mesh stage does it (surfaces treated, box widened, the plane pipeline,
// then the extrusion), checked by the independent invariant checkers against the volume
// between the bottom and the top, exact for planar surfaces.
#include <cmath>
#include <string>
#include <vector>

#include "actions_fixture.h"
#include "mesh/mesh_fixture.h"
#include "mesh/mesh2.h"
#include "mesh/mesher2.h"
#include "mesh/mesher3.h"
#include "mesh/meshpde3_bounds.h"
#include "plots/plot.h"
#include "script/rdbound.h"
#include "script/rdomain3.h"
#include "script/rdplot.h"
#include "script/rdtime.h"
#include "solve/refine2.h"
#include "solve/refine3.h"
#include "solve/refiner.h"

namespace {

class LayeredMesh : public ActionTest {
 protected:
  void SetUp() override {
    plot_register_part();
    meshes_register_part();
    ActionTest::SetUp();
    rdbound_register();
    rdomain3_register();
    rdtime_register();
    rdplot_register();
    refine2_register();
    mfix::init_fem();
    mesher2_review = {0, 0};
    saved_ = meshes_get_check_hooks();
    meshes_set_check_hooks({[] { return true; },
                            [](uint16_t, const char* text, const char*) -> uint8_t {
                              ADD_FAILURE() << "the mesh check asked: " << text;
                              return 1;
                            }});
  }
  void TearDown() override {
    meshes_set_check_hooks(saved_);
    mesher2_set_view_hooks({});
    ActionTest::TearDown();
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
  meshes& mesh() { return *problem_->mesh; }
  meshes_check_hooks saved_{};
};

struct layered_case {
  const char* name;
  std::string text;
  double volume;
};

std::string block(const std::string& extrusion, const std::string& region_extra = "") {
  return "TITLE 'block'\nCOORDINATES CARTESIAN3\nVARIABLES U\nDEFINITIONS\n  K = 1\n"
         "EQUATIONS\n  U: DIV(K*GRAD(U)) = 0\n" + extrusion +
         "BOUNDARIES\n  SURFACE 1 VALUE(U) = 0\n  REGION 1\n" + region_extra +
         "    START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH\nEND\n";
}

std::vector<layered_case> cases() {
  return {
      // Two layers under a sloping top, a per-layer parameter: 0.6 + 0.1 x over the square.
      {"two layers",
       block("EXTRUSION\n  SURFACE 'BOTTOM' Z = 0\n  LAYER 'LOWER'\n  SURFACE 'MIDDLE' Z = 0.3\n"
             "  LAYER 'UPPER'\n  SURFACE 'TOP' Z = 0.6 + 0.1*X\n",
             "    LAYER 'UPPER' K = 0.2\n"),
       0.65},
      // The middle layer left empty: 0.3 + (1 - 0.6).
      {"void layer", block("EXTRUSION Z = 0, 0.3, 0.6, 1\n", "    LAYER 2 VOID\n"), 0.7},
      // A slant keeps each layer's volume.
      {"sheared", block("EXTRUSION Z = 0, 0.5 SHEAR = 30 YSHEAR = -20\n"), 0.5},
  };
}

// Faces without a neighbour carry a domain face id.
std::string boundary_faces_tagged(const meshes& m) {
  std::string faults;
  for (int32_t c = 1; c <= m.cells.count; ++c) {
    const meshes_cell& r = m.cells(c);
    if (!r.alive) continue;
    for (int k = 0; k < 4; ++k)
      if (r.nabor[k] == 0 && r.bdid[k] == 0)
        faults += "cell " + std::to_string(c) + " face " + std::to_string(k + 1) + " untagged\n";
  }
  return faults;
}

// Every edge's node list runs from a joint node to a joint node through nodes on that edge,
// and every edge of the layered domain has one.
std::string edge_lists(const meshes& m) {
  std::string faults;
  const domain& d = *m.dom;
  for (int32_t e = 1; e <= d.edges.count; ++e) {
    if (e > m.bnodes.length || m.bnodes(e).length < 2) {
      faults += "edge " + std::to_string(e) + " has no node list\n";
      continue;
    }
    const vectorl& l = m.bnodes(e);
    for (int32_t i = 1; i <= l.length; ++i) {
      const meshes_node& p = m.nodes(l(i));
      const bool end = i == 1 || i == l.length;
      if (end ? p.kind != meshes_joint : (p.kind != meshes_edge || p.number != e))
        faults += "edge " + std::to_string(e) + " entry " + std::to_string(i) + " off the edge\n";
    }
  }
  return faults;
}

// Every invariant of a layered mesh of the given volume, the mesh's own check included.
void expect_layered_invariants(meshes& m, basisfun_code basis, double volume) {
  EXPECT_EQ(mfix::conformity(m), "");
  EXPECT_EQ(mfix::positive_measures(m), "");
  EXPECT_EQ(mfix::nodecells_reciprocal(m), "");
  EXPECT_EQ(boundary_faces_tagged(m), "");
  EXPECT_EQ(edge_lists(m), "");
  EXPECT_NEAR(mfix::measure_sum(m), volume, 1e-9);
  meshes_check_mesh(m, basis, 1, 1);
}

TEST_F(LayeredMesh, ExtrudedScriptsConformWithEveryBasis) {
  for (const layered_case& c : cases()) {
    for (basisfun_code basis : {basisfun_code::tet4, basisfun_code::tet10, basisfun_code::tet20}) {
      SCOPED_TRACE(std::string(c.name) + " basis " + std::to_string(static_cast<int>(basis)));
      parse(c.text);
      ASSERT_EQ(mesh_it(basis), pdedat_state_analyse);
      meshes& m = mesh();
      EXPECT_EQ(m.basis, basis);
      EXPECT_GT(m.cells.count, 0);
      expect_layered_invariants(m, basis, c.volume);
    }
  }
}

}  // namespace

namespace {

// Regrids of layered meshes, errors growing toward the corner at the origin, keep them
// conforming with their boundary faces tagged, their edge lists whole and their volume.
TEST_F(LayeredMesh, RegridsOfExtrudedMeshesStayConforming) {
  for (const layered_case& c : cases()) {
    for (basisfun_code basis : {basisfun_code::tet4, basisfun_code::tet10, basisfun_code::tet20}) {
      SCOPED_TRACE(std::string(c.name) + " basis " + std::to_string(static_cast<int>(basis)));
      parse(c.text);
      ASSERT_EQ(mesh_it(basis), pdedat_state_analyse);
      meshes& m = mesh();
      if (problem_->pool.capacity == 0) vector2d_resize(problem_->pool, 0, 20);
      // New cells keep the mesh basis as their geometry, as the checkers read a cell's basis.
      m.flags[mesh2_fixed_take_basis] = 1;
      const int32_t cells = m.cells.count;
      const double limit = 6e-4;
      vectorvd none{};
      for (int grid = 0; grid < 3; ++grid) {
        for (int32_t k = 1; k <= m.cells.count; ++k)
          if (m.cells(k).alive) {
            meshes_set_centroid(m, k);
            const double* g = m.cells(k).centroid;
            m.cells(k).error = meshes_cell_area(m, k) / (std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]) + 0.05);
          }
        if (refiner_count_splits(m, limit) == 0) break;
        refiner_refine(problem_, m, limit, 0.01 * limit, 500000, none, 1);
      }
      EXPECT_GT(m.cells.count, cells);
      expect_layered_invariants(m, basis, c.volume);
    }
  }
}

}  // namespace

namespace {

// A top that dips below the bottom stops the mesh at the top surface's expression.
TEST_F(LayeredMesh, CrossingSurfacesStopAtTheUpperOne) {
  parse(block("EXTRUSION Z = 0, 0.5 - X\n"));
  const caught_error e = error_of([&] { mesh_it(basisfun_code::tet4); });
  EXPECT_EQ(e.message, "Intersecting Extrusion Surfaces");
  EXPECT_EQ(e.where.line, 8);
  EXPECT_EQ(e.where.column, 24);  // where the parser leaves an expression: its last token
}

}  // namespace

namespace {

// Every periodic pair maps its node onto its image by the record's shift.
std::string pairs_shifted(const meshes& m, double dx, double dz) {
  std::string faults;
  for (int32_t k = 1; k <= m.periodic.length; ++k) {
    const meshes_node &a = m.nodes(m.periodic.index(k)), &b = m.nodes(m.periodic.value(k));
    if (std::fabs(a.x + dx - b.x) > 1e-9 || std::fabs(a.y - b.y) > 1e-9 ||
        std::fabs(a.z + dz - b.z) > 1e-9)
      faults += "pair " + std::to_string(k) + " not an image\n";
  }
  return faults;
}

// A periodic extrusion pairs every node of the top with the bottom node below it; an
// in-plane periodic side pairs the nodes of its side faces and edges in every layer.
TEST_F(LayeredMesh, PeriodicImagesArePaired) {
  for (basisfun_code basis : {basisfun_code::tet4, basisfun_code::tet10}) {
    parse(block("PERIODIC EXTRUSION Z = 0, 0.4, 1\n"));
    ASSERT_EQ(mesh_it(basis), pdedat_state_analyse);
    const meshes& m = mesh();
    int32_t top = 0;
    for (int32_t n = 1; n <= m.nodes.count; ++n) top += std::fabs(m.nodes(n).z - 1) < 1e-12;
    EXPECT_EQ(m.periodic.length, top);
    EXPECT_EQ(pairs_shifted(m, 0, -1), "");
    EXPECT_EQ(mfix::conformity(m), "");
  }
  parse("TITLE 'p'\nCOORDINATES CARTESIAN3\nVARIABLES U\nEQUATIONS\n  U: DIV(GRAD(U)) = 0\n"
        "EXTRUSION Z = 0, 0.5\nBOUNDARIES\n  REGION 1\n    START(0,0) LINE TO (1,0)\n"
        "    PERIODIC(X-1) LINE TO (1,1) LINE TO (0,1) LINE TO FINISH\nEND\n");
  ASSERT_EQ(mesh_it(basisfun_code::tet4), pdedat_state_analyse);
  const meshes& m = mesh();
  int32_t right = 0;
  for (int32_t n = 1; n <= m.nodes.count; ++n) right += std::fabs(m.nodes(n).x - 1) < 1e-12;
  EXPECT_EQ(m.periodic.length, right);
  EXPECT_EQ(pairs_shifted(m, -1, 0), "");
  EXPECT_EQ(mfix::positive_measures(m), "");
}

}  // namespace

namespace {

// Five regions meet at the origin: the vertical edge over it lists all five, where four
// slots would have dropped one.
TEST_F(LayeredMesh, EdgesListEveryRegionOfTheirFaces) {
  std::string regions;
  auto at = [](int k) {
    const double a = 2 * 3.14159265358979323846 * k / 5;
    return "(" + std::to_string(std::cos(a)) + "," + std::to_string(std::sin(a)) + ")";
  };
  for (int k = 0; k < 5; ++k)
    regions += "  REGION " + std::to_string(k + 1) + "\n    START(0,0) LINE TO " + at(k) +
               " TO " + at(k + 1) + " TO FINISH\n";
  parse("TITLE 'r'\nCOORDINATES CARTESIAN3\nVARIABLES U\nEQUATIONS\n  U: DIV(GRAD(U)) = 0\n"
        "EXTRUSION Z = 0, 0.5\nBOUNDARIES\n" + regions + "END\n");
  ASSERT_EQ(mesh_it(basisfun_code::tet4), pdedat_state_analyse);
  const domain& d = *problem_->dom;
  int found = 0;
  for (int32_t e = 1; e <= d.edges.count; ++e) {
    const edge& r = d.edges(e);
    const joint &a = d.joints(r.from), &b = d.joints(r.to);
    if (std::fabs(a.x) > 1e-9 || std::fabs(a.y) > 1e-9 || std::fabs(b.x) > 1e-9 ||
        std::fabs(b.y) > 1e-9)
      continue;
    ++found;
    std::vector<uint16_t> listed(r.regions3.data, r.regions3.data + r.regions3.length);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<uint16_t>{1, 2, 3, 4, 5}));
  }
  EXPECT_EQ(found, 1);
  EXPECT_EQ(mfix::positive_measures(mesh()), "");
}

}  // namespace
