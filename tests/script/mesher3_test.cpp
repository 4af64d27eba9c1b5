// Layered meshes end to end: extruded scripts parsed with every statement action installed
// and meshed as the mesh stage does it (surfaces treated, box widened, the plane pipeline,
// then the extrusion), checked by the independent invariant checkers against the volume
// between the bottom and the top, exact for planar surfaces.
#include <cmath>
#include <string>
#include <vector>

#include "action_binding.h"
#include "actions_fixture.h"
#include "domain/dominpde.h"
#include "graphics/display.h"
#include "graphics/windat.h"
#include "mesh/extrude3.h"
#include "mesh/mesh2.h"
#include "mesh/mesh3.h"
#include "mesh/mesh_fixture.h"
#include "mesh/mesher2.h"
#include "mesh/mesher3.h"
#include "mesh/meshpde3_bounds.h"
#include "mesh/refine2.h"
#include "mesh/refine3.h"
#include "pipeline_fixture.h"
#include "plots/plot.h"
#include "script/rdomain.h"
#include "script/rdomain3.h"
#include "script/rdplot.h"
#include "solve/refiner.h"
#include "solve/solvdat.h"

namespace {

class LayeredMesh : public ActionTest {
 protected:
  void SetUp() override {
    plot_register_part();
    solvdat_register_part();
    meshes_register_part();
    ActionTest::SetUp();
    rdomain_register();
    bind_actions({script_actions::boundaries, script_actions::extrusion,
                  script_actions::time_and_end, script_actions::plots});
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
  // Meshed with the curved switch of the layered mesh as given.
  uint8_t mesh_it(basisfun_code basis, uint8_t curved = 0) {
    uint8_t next = base_mesh(basis);
    mesh().flags[mesh2_curved_take_basis] = curved;
    if (next == 6) next = mesher3_grid3d(problem_);
    return next;
  }
  // The steps before the extrusion: surfaces treated, box widened, the plane pipeline.
  uint8_t base_mesh(basisfun_code basis) {
    problem_->basis = static_cast<uint8_t>(basis);
    domain& d = *problem_->dom;
    mesher3_treat_sheets(problem_);
    for (int32_t j = 1; j <= d.joints.count; ++j)
      meshpde3_check_bounds3(problem_, d.bound, d.joints(j).x, d.joints(j).y, 0);
    return mesher2_freshmesh(problem_, 0, 10);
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
         "EQUATIONS\n  U: DIV(K*GRAD(U)) = 0\n" +
         extrusion + "BOUNDARIES\n  SURFACE 1 VALUE(U) = 0\n  REGION 1\n" + region_extra +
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

// Every live cell's error from its number and centroid.
template <class F>
void errors_by(meshes& m, F error) {
  for (int32_t k = 1; k <= m.cells.count; ++k)
    if (m.cells(k).alive) {
      meshes_set_centroid(m, k);
      m.cells(k).error = error(k, m.cells(k).centroid);
    }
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
        errors_by(m, [&](int32_t k, const double* g) {
          return meshes_cell_area(m, k) /
                 (std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]) + 0.05);
        });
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
  for (basisfun_code basis : {basisfun_code::tet4, basisfun_code::tet10, basisfun_code::tet20}) {
    SCOPED_TRACE(static_cast<int>(basis));
    parse(block("PERIODIC EXTRUSION Z = 0, 0.4, 1\n"));
    ASSERT_EQ(mesh_it(basis), pdedat_state_analyse);
    const meshes& m = mesh();
    int32_t top = 0;
    for (int32_t n = 1; n <= m.nodes.count; ++n) top += std::fabs(m.nodes(n).z - 1) < 1e-12;
    EXPECT_EQ(m.periodic.length, top);
    EXPECT_EQ(pairs_shifted(m, 0, -1), "");
    EXPECT_EQ(mfix::conformity(m), "");
    EXPECT_EQ(mfix::positive_measures(m), "");
    EXPECT_EQ(boundary_faces_tagged(m), "");
    EXPECT_NEAR(mfix::measure_sum(m), 1, 1e-9);
    meshes_check_mesh(mesh(), basis, 1, 1);
  }
  for (basisfun_code basis : {basisfun_code::tet4, basisfun_code::tet10, basisfun_code::tet20}) {
    SCOPED_TRACE(static_cast<int>(basis));
    parse(
        "TITLE 'p'\nCOORDINATES CARTESIAN3\nVARIABLES U\nEQUATIONS\n  U: DIV(GRAD(U)) = 0\n"
        "EXTRUSION Z = 0, 0.5\nBOUNDARIES\n  REGION 1\n    START(0,0) LINE TO (1,0)\n"
        "    PERIODIC(X-1) LINE TO (1,1) LINE TO (0,1) LINE TO FINISH\nEND\n");
    ASSERT_EQ(mesh_it(basis), pdedat_state_analyse);
    const meshes& m = mesh();
    int32_t right = 0;
    for (int32_t n = 1; n <= m.nodes.count; ++n) right += std::fabs(m.nodes(n).x - 1) < 1e-12;
    EXPECT_EQ(m.periodic.length, right);
    EXPECT_EQ(pairs_shifted(m, -1, 0), "");
    EXPECT_EQ(mfix::positive_measures(m), "");
    EXPECT_EQ(mfix::conformity(m), "");
    EXPECT_EQ(boundary_faces_tagged(m), "");
    EXPECT_NEAR(mfix::measure_sum(m), 0.5, 1e-9);
    meshes_check_mesh(mesh(), basis, 1, 1);
  }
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
    regions += "  REGION " + std::to_string(k + 1) + "\n    START(0,0) LINE TO " + at(k) + " TO " +
               at(k + 1) + " TO FINISH\n";
  parse(
      "TITLE 'r'\nCOORDINATES CARTESIAN3\nVARIABLES U\nEQUATIONS\n  U: DIV(GRAD(U)) = 0\n"
      "EXTRUSION Z = 0, 0.5\nBOUNDARIES\n" +
      regions + "END\n");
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

namespace {

// A half cylinder of radius 1 about the z axis: the arc's side faces are curved.
std::string half_cylinder(const std::string& top) {
  return "TITLE 'c'\nCOORDINATES CARTESIAN3\nVARIABLES U\nEQUATIONS\n  U: DIV(GRAD(U)) = 0\n"
         "EXTRUSION Z = 0, " +
         top +
         "\nBOUNDARIES\n  REGION 1\n"
         "    START(1,0) ARC(CENTER=0,0) ANGLE=180 LINE TO FINISH\nEND\n";
}

// Whether the node lies on the arc's geometry by its label: an edge over the arc, or a side
// face over it.
bool labelled_on_arc(const domain& d, const meshes_node& p) {
  auto arc = [&](uint16_t e) {
    const edge& r = d.edges(e);
    return (r.shape == edges_extrud ? d.edges(r.base).shape : r.shape) == edges_arc;
  };
  if (p.kind == meshes_edge) return arc(p.number);
  if (p.kind == meshes_face) {
    const face& f = d.faces(p.number);
    return f.type == faces_ext_edge && arc(f.base);
  }
  return false;
}

// The added nodes of every cell where the straight cell puts them: at the fractions of its
// edges and the centroids of its faces.
std::string added_nodes_straight(const meshes& m, basisfun_code basis) {
  static const int ends[6][2] = {{2, 3}, {3, 1}, {1, 2}, {4, 1}, {4, 2}, {4, 3}};
  static const int faces[4][3] = {{2, 4, 3}, {3, 4, 1}, {4, 2, 1}, {1, 2, 3}};
  const bool twenty = basis == basisfun_code::tet20;
  std::string faults;
  auto check = [&](int32_t c, int slot, const double want[3]) {
    const meshes_node& q = m.nodes(m.cells(c).nodes(slot));
    if (std::fabs(q.x - want[0]) + std::fabs(q.y - want[1]) + std::fabs(q.z - want[2]) > 1e-12)
      faults += "cell " + std::to_string(c) + " slot " + std::to_string(slot) + " off\n";
  };
  for (int32_t c = 1; c <= m.cells.count; ++c) {
    const meshes_cell& r = m.cells(c);
    if (!r.alive) continue;
    auto at = [&](int k) { return m.nodes(r.nodes(k)); };
    for (int e = 0; e < 6; ++e) {
      const meshes_node a = at(ends[e][0]), b = at(ends[e][1]);
      for (int second = 0; second <= (twenty ? 1 : 0); ++second) {
        const double t = !twenty ? 0.5 : second == 0 ? 2.0 / 3 : 1.0 / 3;
        const double want[3] = {t * a.x + (1 - t) * b.x, t * a.y + (1 - t) * b.y,
                                t * a.z + (1 - t) * b.z};
        check(c, 5 + e + 6 * second, want);
      }
    }
    if (!twenty) continue;
    for (int k = 0; k < 4; ++k) {
      const meshes_node a = at(faces[k][0]), b = at(faces[k][1]), g = at(faces[k][2]);
      const double want[3] = {(a.x + b.x + g.x) / 3, (a.y + b.y + g.y) / 3, (a.z + b.z + g.z) / 3};
      check(c, 17 + k, want);
    }
  }
  return faults;
}

// With the curved switch on, every node on the arc's edges and side faces lies on the
// cylinder; off, the added nodes stay on the chords and faces of the straight cells.
TEST_F(LayeredMesh, AddedNodesLieOnTheCylinderWithTheCurvedSwitchOnly) {
  for (basisfun_code basis : {basisfun_code::tet10, basisfun_code::tet20}) {
    for (uint8_t curved : {uint8_t{0}, uint8_t{1}}) {
      SCOPED_TRACE("basis " + std::to_string(static_cast<int>(basis)) + " curved " +
                   std::to_string(curved));
      parse(half_cylinder("1"));
      ASSERT_EQ(mesh_it(basis, curved), pdedat_state_analyse);
      const meshes& m = mesh();
      const domain& d = *m.dom;
      int32_t on_arc = 0, off_radius = 0;
      double worst = 0;
      for (int32_t n = 1; n <= m.nodes.count; ++n) {
        const meshes_node& p = m.nodes(n);
        if (!p.alive || !labelled_on_arc(d, p)) continue;
        ++on_arc;
        const double miss = std::fabs(std::hypot(p.x, p.y) - 1);
        worst = std::max(worst, miss);
        off_radius += miss > 1e-6;
      }
      EXPECT_GT(on_arc, 0);
      if (curved != 0) {
        EXPECT_LT(worst, 1e-9);
      } else {
        EXPECT_GT(off_radius, 0);
        EXPECT_EQ(added_nodes_straight(m, basis), "");
      }
      EXPECT_EQ(mfix::conformity(m), "");
      EXPECT_EQ(mfix::positive_measures(m), "");
      meshes_check_mesh(mesh(), basis, 1, 1);
    }
  }
}

// A regrid splits cells along the cylinder: with CURVEGRID its new boundary nodes go onto
// the arc's edges and side faces, as the mesher put the first ones.
TEST_F(LayeredMesh, RegridsPutNewNodesOnTheCylinder) {
  refiner_register();  // installs the moves onto the domain's curves
  for (basisfun_code basis : {basisfun_code::tet4, basisfun_code::tet10}) {
    SCOPED_TRACE("basis " + std::to_string(static_cast<int>(basis)));
    parse(half_cylinder("1"));
    ASSERT_EQ(mesh_it(basis, 1), pdedat_state_analyse);
    meshes& m = mesh();
    if (problem_->pool.capacity == 0) vector2d_resize(problem_->pool, 0, 20);
    m.flags[mesh2_fixed_take_basis] = 1;
    const domain& d = *m.dom;
    auto arc_nodes = [&] {
      int32_t count = 0;
      for (int32_t n = 1; n <= m.nodes.count; ++n)
        count += m.nodes(n).alive && labelled_on_arc(d, m.nodes(n));
      return count;
    };
    const int32_t before = arc_nodes();
    vectorvd none{};
    for (int grid = 0; grid < 2; ++grid) {
      // Errors largest next to the cylinder.
      errors_by(m, [](int32_t, const double* g) { return 1e-3 / (1.05 - std::hypot(g[0], g[1])); });
      refiner_refine(problem_, m, 2e-3, 1e-6, 500000, none, 0);
    }
    ASSERT_GT(arc_nodes(), before) << "the regrid added nodes on the cylinder";
    double worst = 0;
    for (int32_t n = 1; n <= m.nodes.count; ++n) {
      const meshes_node& p = m.nodes(n);
      if (p.alive && labelled_on_arc(d, p))
        worst = std::max(worst, std::fabs(std::hypot(p.x, p.y) - 1));
    }
    EXPECT_LT(worst, 1e-9);
    EXPECT_EQ(mfix::conformity(m), "");
    EXPECT_EQ(mfix::positive_measures(m), "");
  }
}

// With the switch on and the ten-node basis, a cell takes the mesh basis when it touches
// the cylinder (a face on its side) or a sloping top; a cell with no vertex on the cylinder
// under flat surfaces stays straight. Without the switch every cell stays straight.
TEST_F(LayeredMesh, CellsTouchingCurvedGeometryTakeTheMeshBasis) {
  for (const char* top : {"1", "1 + 0.1*X"}) {
    SCOPED_TRACE(top);
    parse(half_cylinder(top));
    ASSERT_EQ(mesh_it(basisfun_code::tet10), pdedat_state_analyse);
    meshes& m = mesh();
    const domain& d = *m.dom;
    const bool sloped = std::string(top) != "1";
    for (uint8_t curved : {uint8_t{0}, uint8_t{1}}) {
      m.flags[mesh2_curved_take_basis] = curved;
      int32_t taken = 0;
      for (int32_t c = 1; c <= m.cells.count; ++c) {
        mesh3_fix_bdid3(m, c);
        const meshes_cell& r = m.cells(c);
        bool arc_face = false, top_face = false, near_arc = false;
        for (uint16_t f : r.bdid) {
          if (f == 0) continue;
          const face& g = d.faces(f);
          arc_face = arc_face || (g.type == faces_ext_edge && d.edges(g.base).shape == edges_arc);
          top_face = top_face || (g.type == faces_ext_face && g.level == 2);
        }
        for (int k = 1; k <= 4; ++k) {
          const meshes_node& p = m.nodes(r.nodes(k));
          near_arc = near_arc || std::fabs(std::hypot(p.x, p.y) - 1) < 1e-9;
        }
        taken += r.basis == basisfun_code::tet10;
        if (curved == 0) {
          EXPECT_EQ(r.basis, basisfun_code::tet4) << c;
        } else if (arc_face || (sloped && top_face)) {
          EXPECT_EQ(r.basis, basisfun_code::tet10) << c;
        } else if (!near_arc && !sloped) {
          EXPECT_EQ(r.basis, basisfun_code::tet4) << c;
        }
      }
      if (curved != 0) {
        EXPECT_GT(taken, 0);
        EXPECT_LT(taken, m.cells.count);
      }
    }
  }
}

std::string unit_block(const std::string& extrusion, const std::string& right) {
  return "TITLE 'p'\nCOORDINATES CARTESIAN3\nVARIABLES U\nEQUATIONS\n  U: DIV(GRAD(U)) = 0\n" +
         extrusion + "\nBOUNDARIES\n  REGION 1\n    START(0,0) LINE TO (1,0)\n    " + right +
         " LINE TO (1,1) LINE TO (0,1) LINE TO FINISH\nEND\n";
}

// The base cells with a side on x = 1, found by their corners.
std::vector<int32_t> cells_on_right_side(const meshes& base) {
  std::vector<int32_t> found;
  for (int32_t c = 1; c <= base.cells.count; ++c) {
    const meshes_cell& t = base.cells(c);
    int on = 0;
    for (int k = 1; k <= 3; ++k) on += std::fabs(base.nodes(t.nodes(k)).x - 1) < 1e-12;
    if (t.alive && on >= 2) found.push_back(c);
  }
  return found;
}

// PERIODIC(X-1) on the right side gives that edge the left one as its image: the base
// cells on the right side are listed. A periodic extrusion and a domain without periodic
// records list none.
TEST_F(LayeredMesh, BasePeriodicCellsAreTheCellsOnPeriodicSides) {
  struct row {
    std::string text;
    bool listed;
  } rows[] = {
      {unit_block("EXTRUSION Z = 0, 0.5", "PERIODIC(X-1)"), true},
      {unit_block("PERIODIC EXTRUSION Z = 0, 0.5", ""), false},
      {unit_block("EXTRUSION Z = 0, 0.5", ""), false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    parse(r.text);
    problem_->basis = static_cast<uint8_t>(basisfun_code::tet4);
    mesher3_treat_sheets(problem_);
    ASSERT_EQ(mesher2_freshmesh(problem_, 0, 10), pdedat_state_analyse);
    std::vector<int32_t> cells;
    extrude3_base_periodics(problem_, mesh(), cells);
    if (r.listed) {
      EXPECT_EQ(cells, cells_on_right_side(mesh()));
      EXPECT_FALSE(cells.empty());
    } else {
      EXPECT_TRUE(cells.empty());
    }
  }
}

// The bottom surface goes to the debug file under its title; the status pad shows the
// layers, the linking of the cells and the midside step while they run, and none of these
// lines is left when the mesh is done.
TEST_F(LayeredMesh, TheExtrusionLogsItsBaseSheetAndShowsItsProgress) {
  parse(block("EXTRUSION Z = 0.25, 0.5, 1\n"));
  display_initpad(problem_->win->pad, 20, 0);
  scratch_dir dir("echo");
  const std::string path = dir.path() + "/pad.txt";
  FILE* echo = std::fopen(path.c_str(), "w+");
  ASSERT_NE(echo, nullptr);
  display_set_echo(echo);
  std::string logged;
  {
    debug_file log;
    const uint8_t next = mesh_it(basisfun_code::tet10);
    logged = log.text();
    display_set_echo(nullptr);
    ASSERT_EQ(next, pdedat_state_analyse);
  }
  std::rewind(echo);
  std::string shown;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, echo)) > 0;) shown.append(buf, n);
  std::fclose(echo);
  const size_t sheet = logged.find("BASE SHEET\n");
  ASSERT_NE(sheet, std::string::npos);
  EXPECT_NE(logged.find("0.25", sheet), std::string::npos) << logged.substr(sheet, 200);
  for (const char* line :
       {"Extrude Layer 1\n", "Extrude Layer 2\n", "Neighbor Cells 0\n", "Midsides 0\n"})
    EXPECT_NE(shown.find(line), std::string::npos) << line << " in\n" << shown;
  EXPECT_LT(shown.find("Extrude Layer 2"), shown.find("Neighbor Cells"));
  EXPECT_LT(shown.find("Neighbor Cells"), shown.find("Midsides"));
  const display& pad = problem_->win->pad;
  for (uint16_t i = 1; i <= pad.count; ++i)
    for (const char* title : {"Extrude Layer", "Neighbor Cells", "Midsides"})
      EXPECT_EQ(std::string(pad.line[i].title).find(title), std::string::npos) << i;
}

// Every edge lifted from a base edge carries its kind, curve parameters, spacing definition
// and name, and keeps the extruded shape with its base edge and surface.
TEST_F(LayeredMesh, LiftedEdgesCarryTheirBaseEdgesDescription) {
  parse(half_cylinder("0.5, 1"));
  ASSERT_EQ(base_mesh(basisfun_code::tet4), pdedat_state_analyse);
  domain& d = *problem_->dom;
  const uint16_t E = d.edges.count;
  for (uint16_t e = 1; e <= E; ++e) {
    strings_copyto(d.edges(e).name, ("RIM" + std::to_string(e)).c_str());
    d.edges(e).spacing = static_cast<int16_t>(e);
  }
  ASSERT_EQ(mesher3_grid3d(problem_), pdedat_state_analyse);
  int lifted = 0;
  for (uint16_t k = E + 1; k <= d.edges.count; ++k) {
    const edge& up = d.edges(k);
    if (up.shape != edges_extrud) continue;
    ++lifted;
    ASSERT_GE(up.base, 1);
    ASSERT_LE(up.base, E);
    const edge& b = d.edges(up.base);
    EXPECT_EQ(std::string(strings_text(up.name)), "RIM" + std::to_string(up.base));
    EXPECT_EQ(up.spacing, b.spacing);
    EXPECT_EQ(up.feature, b.feature);
    EXPECT_EQ(up.external, b.external);
    EXPECT_TRUE(up.extrusion == 2 || up.extrusion == 3) << up.extrusion;
    if (b.shape == edges_arc) {
      EXPECT_EQ(up.arc.cx, b.arc.cx);
      EXPECT_EQ(up.arc.a, b.arc.a);
      EXPECT_EQ(up.arc.sweep, b.arc.sweep);
    } else {
      EXPECT_EQ(up.ln.a, b.ln.a);
      EXPECT_EQ(up.ln.c, b.ln.c);
    }
  }
  EXPECT_EQ(lifted, 2 * E);
}

// LAYER 2 VOID marks the layer-2 region over region 1 void, and only that one; it holds no
// cell, every other layer region does.
TEST_F(LayeredMesh, VoidLayersMarkTheirLayerRegions) {
  parse(block("EXTRUSION Z = 0, 0.3, 0.6, 1\n", "    LAYER 2 VOID\n"));
  ASSERT_EQ(mesh_it(basisfun_code::tet4), pdedat_state_analyse);
  const domain& d = *problem_->dom;
  const meshes& m = mesh();
  std::vector<int32_t> cells(static_cast<size_t>(d.regions.count) + 1, 0);
  for (int32_t c = 1; c <= m.cells.count; ++c)
    if (m.cells(c).alive) ++cells[m.cells(c).region];
  int layers = 0;
  for (uint16_t r = 1; r <= d.regions.count; ++r) {
    const region& g = d.regions(r);
    if (g.type != regions_include) continue;
    ++layers;
    const regions_key key = regions_param_key(g);
    const bool second = key.layer == 2 && key.region == 1;
    EXPECT_EQ(g.is_void, second ? 1 : 0) << r;
    if (second) {
      EXPECT_EQ(cells[r], 0);
    } else {
      EXPECT_GT(cells[r], 0) << r;
    }
  }
  EXPECT_EQ(layers, 3);
}

// Each layer region is keyed by its base region and its layer, so it takes the definitions
// given for that layer, and layer regions with equal definitions share a material. Region 1
// has K = 1, 2, 1 in its three layers (LAYER 2 over the global K = 1), region 2 K = 3, 3, 2
// (LAYER 3 over its own K = 3): three materials, numbered in order of first appearance.
TEST_F(LayeredMesh, LayerRegionsAreKeyedByBaseRegionAndLayer) {
  parse(
      "TITLE 'keys'\nCOORDINATES CARTESIAN3\nVARIABLES U\nDEFINITIONS\n  K = 1\n"
      "EQUATIONS\n  U: DIV(K*GRAD(U)) = 0\nEXTRUSION Z = 0, 0.3, 0.6, 1\n"
      "BOUNDARIES\n  SURFACE 1 VALUE(U) = 0\n"
      "  REGION 1\n    LAYER 2 K = 2\n"
      "    START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH\n"
      "  REGION 2\n    K = 3\n    LAYER 3 K = 2\n"
      "    START(1,0) LINE TO (2,0) TO (2,1) TO (1,1) TO FINISH\nEND\n");
  ASSERT_EQ(mesh_it(basisfun_code::tet4), pdedat_state_analyse);
  const domain& d = *problem_->dom;
  ASSERT_EQ(d.regions.count, 6);
  const int materials[] = {1, 2, 3, 2, 1, 3};
  for (uint16_t r = 1; r <= 6; ++r) {
    const regions_key key = regions_param_key(d.regions(r));
    EXPECT_EQ(key.region, (r - 1) % 2 + 1) << r;
    EXPECT_EQ(key.layer, (r - 1) / 2 + 1) << r;
    EXPECT_EQ(d.regions(r).cleared, materials[r - 1]) << r;
  }
  EXPECT_EQ(d.plotcount, 3);
  const meshes& m = mesh();
  for (int32_t c = 1; c <= m.cells.count; ++c) {
    if (m.cells(c).alive == 0) continue;
    EXPECT_EQ(m.cells(c).mt, materials[m.cells(c).region - 1]) << c;
  }
}

// The face of each surface over a region takes the region's conditions on that surface: a
// section-wide one on the bottom, the region's own on the top, none in between.
TEST_F(LayeredMesh, SurfaceFacesTakeTheirRegionsConditionsBySurface) {
  parse(block("EXTRUSION Z = 0, 0.3, 0.6\n", "    SURFACE 3 VALUE(U) = 1\n"));
  ASSERT_EQ(mesh_it(basisfun_code::tet4), pdedat_state_analyse);
  const domain& d = *problem_->dom;
  const vectorn& tags = d.regions(1).second;
  ASSERT_EQ(tags.length, 3);
  EXPECT_NE(tags(1), 0);
  EXPECT_EQ(tags(2), 0);
  EXPECT_NE(tags(3), 0);
  EXPECT_NE(tags(1), tags(3));
  int seen = 0;
  for (uint16_t f = 1; f <= d.faces.count; ++f) {
    const face& g = d.faces(f);
    if (g.type != faces_ext_face) continue;
    ++seen;
    EXPECT_EQ(g.bc, tags(g.level)) << "surface " << g.level;
  }
  EXPECT_EQ(seen, 3);
}

// The base mesh keeps a plane copy of the domain as it stood before the extrusion; the
// layered domain refers to it.
TEST_F(LayeredMesh, TheBaseMeshKeepsThePlaneDomain) {
  parse(half_cylinder("0.5, 1"));
  ASSERT_EQ(base_mesh(basisfun_code::tet10), pdedat_state_analyse);
  const domain& d = *problem_->dom;
  const uint16_t J = d.joints.count, E = d.edges.count, R = d.regions.count;
  ASSERT_EQ(mesher3_grid3d(problem_), pdedat_state_analyse);
  const meshes& base = *problem_->mesh2;
  ASSERT_NE(base.dom, nullptr);
  EXPECT_NE(base.dom, problem_->dom);
  EXPECT_EQ(base.owns_domain, 1);
  EXPECT_EQ(d.base, base.dom);
  const domain& plane = *base.dom;
  EXPECT_EQ(plane.dim2, 1);
  EXPECT_EQ(plane.dim3, 0);
  EXPECT_EQ(plane.joints.count, J);
  EXPECT_EQ(plane.edges.count, E);
  EXPECT_EQ(plane.regions.count, R);
  EXPECT_EQ(plane.faces.count, 0);
  for (uint16_t e = 1; e <= E; ++e) EXPECT_EQ(plane.edges(e).shape, d.edges(e).shape);
  for (uint16_t j = 1; j <= J; ++j) EXPECT_EQ(plane.joints(j).z, 0);
  // The extruded domain grew: two more surfaces of joints and edges, and faces.
  EXPECT_EQ(d.joints.count, 3 * J);
  EXPECT_GT(d.faces.count, 0);
  // The base mesh got its six-node triangles for the ten-node tetrahedra.
  EXPECT_EQ(base.basis, basisfun_code::tri6);
}

// The bottom's condition reaches the edges and joints of the bottom surface and no others;
// the top's the same on the top.
TEST_F(LayeredMesh, FaceConditionsReachTheirEdgesAndJoints) {
  parse(block("EXTRUSION Z = 0, 0.3, 0.6\n", "    SURFACE 3 NATURAL(U) = 1\n"));
  ASSERT_EQ(mesh_it(basisfun_code::tet4), pdedat_state_analyse);
  const domain& d = *problem_->dom;
  const formulas& f = *problem_->sym->defs;
  const uint16_t bottom = dominpde_find_face_bc(d, 1, 1, f);
  ASSERT_NE(bottom, 0);
  uint16_t top = 0;
  for (uint16_t k = 1; k <= d.faces.count; ++k)
    if (d.faces(k).type == faces_ext_face && d.faces(k).level == 3)
      top = dominpde_find_face_bc(d, k, 1, f);
  ASSERT_NE(top, 0);
  ASSERT_NE(top, bottom);
  auto expected = [&](double z) -> uint16_t {
    return std::fabs(z) < 1e-12 ? bottom : std::fabs(z - 0.6) < 1e-12 ? top : 0;
  };
  int bottoms = 0, tops = 0;
  for (uint16_t j = 1; j <= d.joints.count; ++j) {
    const uint16_t want = expected(d.joints(j).z);
    bottoms += want == bottom;
    tops += want == top;
    EXPECT_EQ(dominpde_find_joint_bc(d, j, 1, f), want) << "joint " << j;
  }
  EXPECT_EQ(bottoms, 4);
  EXPECT_EQ(tops, 4);
  for (uint16_t e = 1; e <= d.edges.count; ++e) {
    const edge& r = d.edges(e);
    if (r.shape == edges_line3) {
      EXPECT_EQ(dominpde_find_edge_bc(d, e, 1, f), 0) << "vertical edge " << e;
      continue;
    }
    EXPECT_EQ(dominpde_find_edge_bc(d, e, 1, f), expected(d.joints(r.from).z)) << "edge " << e;
  }
}

}  // namespace
