// The two-dimensional mesh pipeline end to end: scripts parsed with every statement action
// installed, meshed by mesher2_freshmesh as the mesh stage calls it, and the mesh checked by
// its own consistency check (a question would fail the test) and by the independent
// invariant checkers against the areas the scripts describe.
#include <cmath>
#include <string>
#include <vector>

#include "domain/dominpde.h"
#include "mesh/gromesh2.h"
#include "mesh/mesh2.h"
#include "mesh/mesh_fixture.h"
#include "mesh/mesher2.h"
#include "mesh/refine2.h"
#include "pipeline_fixture.h"
#include "plots/plot.h"
#include "raise_capture.h"
#include "script/rdomain.h"
#include "script/rdplot.h"

namespace {

constexpr double pi = 3.14159265358979323846;

class MeshPipeline : public PipelineTest {
 protected:
  void SetUp() override {
    PipelineTest::SetUp();
    saved_ = meshes_get_check_hooks();
    meshes_set_check_hooks({[] { return true; },
                            [](uint16_t, const char* text, const char*) -> uint8_t {
                              ADD_FAILURE() << "the mesh check asked: " << text;
                              return 1;
                            }});
    mesher2_review = {0, 0};
  }
  void TearDown() override {
    meshes_set_check_hooks(saved_);
    mesher2_set_view_hooks({});
    mesher2_review = {0, 0};
    ActionTest::TearDown();
  }
  uint8_t mesh_it(basisfun_code basis, uint8_t midsides = 1) {
    problem_->basis = static_cast<uint8_t>(basis);
    return mesher2_freshmesh(problem_, midsides, 10);
  }
  meshes& mesh() { return *problem_->mesh; }
  domain& dom() { return *problem_->dom; }

  // The area the boundary node lists enclose, region by region as the edges bound them.
  double enclosed() {
    double twice = 0;
    const domain& d = dom();
    for (int32_t e = 1; e <= d.edges.count && e <= mesh().bnodes.length; ++e) {
      const vectorl& l = mesh().bnodes(e);
      const edge& ed = d.edges(e);
      auto include = [&](uint16_t r) { return r != 0 && d.regions(r).type != regions_exclude; };
      const double sign = (include(ed.left) ? 1.0 : 0.0) - (include(ed.right) ? 1.0 : 0.0);
      for (int32_t i = 1; i < l.length; ++i) {
        const meshes_node &a = mesh().nodes(l(i)), &b = mesh().nodes(l(i + 1));
        twice += sign * (a.x * b.y - b.x * a.y);
      }
    }
    return 0.5 * twice;
  }
  // Each edge's list runs from its from-joint's node to its to-joint's along the edge, every
  // node on the edge.
  std::string lists_ordered() {
    std::string faults;
    const domain& d = dom();
    for (int32_t e = 1; e <= d.edges.count; ++e) {
      const edge& ed = d.edges(e);
      if (ed.external && ed.left == 0 && ed.right == 0) continue;
      const vectorl& l = mesh().bnodes(e);
      if (l.length < 2) {
        faults += "edge " + std::to_string(e) + " has " + std::to_string(l.length) + " nodes\n";
        continue;
      }
      double last = -1;
      for (int32_t i = 1; i <= l.length; ++i) {
        const meshes_node& n = mesh().nodes(l(i));
        const double s = edges_get_dist(ed, d.joints, {n.x, n.y});
        if (!(s > last - 1e-12))
          faults += "edge " + std::to_string(e) + " out of order at " + std::to_string(i) + "\n";
        last = s;
        pointd foot{};
        // Within the joint tolerance: the grid of the joints is that fine.
        if (edges_edge_distance(ed, d.joints, {n.x, n.y}, foot, 0) > d.bound.tolerance && i > 1 &&
            i < l.length && ed.shape == edges_line)
          faults += "edge " + std::to_string(e) + " node " + std::to_string(i) + " off the edge\n";
      }
    }
    return faults;
  }
  // Every invariant after meshing: the area sum, conformity, orientation, tags, node-cell
  // lists and ordered boundary lists; the domain's area within the given fraction.
  void check(const char* what, double area, double fraction, basisfun_code basis) {
    SCOPED_TRACE(what);
    meshes& m = mesh();
    EXPECT_EQ(m.basis, basis);
    const double inside = enclosed();
    EXPECT_NEAR(mfix::measure_sum(m), inside, 1e-9 * inside);
    EXPECT_NEAR(inside, area, fraction * area);
    EXPECT_EQ(mfix::conformity(m), "");
    EXPECT_EQ(mfix::positive_measures(m), "");
    EXPECT_EQ(mfix::boundary_tagged(m), "");
    EXPECT_EQ(mfix::nodecells_reciprocal(m), "");
    EXPECT_EQ(lists_ordered(), "");
    // Every boundary side adds its midside nodes to its edge's list: the lists hold whole
    // sides of per + 1 steps, and every listed node belongs to a cell.
    const int per = basis == basisfun_code::tri6 ? 1 : basis == basisfun_code::tri9 ? 2 : 0;
    for (int32_t e = 1; e <= m.bnodes.length; ++e) {
      const vectorl& l = m.bnodes(e);
      if (l.length == 0) continue;
      EXPECT_EQ((l.length - 1) % (per + 1), 0) << "edge " << e;
      for (int32_t i = 1; i <= l.length; ++i)
        EXPECT_GT(m.nodes(l(i)).nodecells.length, 0) << "edge " << e;
    }
  }
  meshes_check_hooks saved_{};
};

std::string script(const std::string& body, const std::string& tail = "") {
  // A script with a TIME section is time dependent, so that it may have histories.
  const char* equation = tail.empty() ? "DIV(GRAD(U)) = 0" : "DT(U) = DIV(GRAD(U))";
  return std::string("TITLE 'm'\nVARIABLES U\nEQUATIONS\n  U: ") + equation + "\nBOUNDARIES\n" +
         body + tail + "END\n";
}

struct mesh_case {
  const char* name;
  std::string text;
  double area;
  double fraction;  // of the area the boundary nodes' polygon may miss (chords of arcs)
};

std::vector<mesh_case> cases() {
  const double r = 0.2, b = 0.3;
  return {
      {"heat plate", "", 1.0, 1e-12},
      {"two regions, an insert and an arc",
       script("  REGION 1\n    START(0,0) LINE TO (2,0) TO (2,1) ARC(CENTER=1,1) TO (0,1) LINE TO "
              "FINISH\n"
              "  REGION 2\n    START(0.5,0.25) LINE TO (1.5,0.25) TO (1.5,0.75) TO (0.5,0.75) TO "
              "FINISH\n"),
       2 + pi / 2, 0.02},
      {"exclude hole",
       script(
           "  REGION 1\n    START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH\n"
           "  EXCLUDE\n    START(0.3,0.3) LINE TO (0.7,0.3) TO (0.7,0.7) TO (0.3,0.7) TO FINISH\n"),
       0.84, 1e-5},
      {"fillet and bevel corners",
       script("  REGION 1\n    START(0,0) LINE TO (1,0) FILLET=" + std::to_string(r) +
              " LINE TO (1,1) BEVEL=" + std::to_string(b) + " LINE TO (0,1) TO FINISH\n"),
       1 - (r * r - pi * r * r / 4) - b * b / 4, 0.01},
      {"periodic square",
       script("  REGION 1\n    START(0,0) LINE TO (1,0)\n"
              "    PERIODIC(X-1) LINE TO (1,1) LINE TO (0,1) LINE TO FINISH\n"),
       1.0, 1e-12},
      {"history point near the boundary",
       script("  REGION 1\n    START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH\n",
              "TIME 0 TO 1\nHISTORIES\n  HISTORY(U) AT (1.005,0.5)\n"),
       1.0, 1e-12},
  };
}

TEST_F(MeshPipeline, ScriptsAreMeshedConformingWithEveryBasis) {
  for (const mesh_case& c : cases()) {
    for (basisfun_code basis : {basisfun_code::tri3, basisfun_code::tri6, basisfun_code::tri9}) {
      SCOPED_TRACE(std::string(c.name) + " basis " + std::to_string(static_cast<int>(basis)));
      const std::string text = c.text.empty() ? shipped_example() : c.text;
      ASSERT_FALSE(text.empty());
      parse(text);
      ASSERT_EQ(mesh_it(basis), pdedat_state_analyse);
      check(c.name, c.area, c.fraction, basis);
    }
  }
}

TEST_F(MeshPipeline, PeriodicSidesArePairedAndLinked) {
  parse(cases()[4].text);
  ASSERT_EQ(mesh_it(basisfun_code::tri6), pdedat_state_analyse);
  meshes& m = mesh();
  int32_t linked = 0;
  for (int32_t c = 1; c <= m.cells.count; ++c)
    for (int s = 0; s < 3; ++s) linked += m.cells(c).nabor[s] < 0;
  EXPECT_GT(linked, 0);
  EXPECT_EQ(linked % 2, 0);
  ASSERT_GT(m.periodic.length, 2);
  for (int32_t k = 1; k <= m.periodic.length; ++k) {
    const meshes_node &a = m.nodes(m.periodic.index(k)), &b = m.nodes(m.periodic.value(k));
    EXPECT_NEAR(a.x - 1, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
    EXPECT_EQ(a.image, m.periodic.value(k));
    EXPECT_EQ(b.image, m.periodic.index(k));
  }
}

TEST_F(MeshPipeline, BasisFourNeverGetsMidsideNodes) {
  parse(shipped_example());
  ASSERT_EQ(mesh_it(basisfun_code::tri3, 1), pdedat_state_analyse);
  EXPECT_EQ(mesh().basis, basisfun_code::tri3);
  for (int32_t n = 1; n <= mesh().nodes.count; ++n)
    EXPECT_FALSE(mesh().nodes(n).nodecells.length == 0) << n;
  EXPECT_EQ(mfix::boundary_tagged(mesh()), "");
  // Without the request a tri6 problem keeps its three-node cells too.
  parse(shipped_example());
  ASSERT_EQ(mesh_it(basisfun_code::tri6, 0), pdedat_state_analyse);
  EXPECT_EQ(mesh().basis, basisfun_code::tri3);
}

TEST_F(MeshPipeline, AHistoryPointOutsideTheDomainIsRefusedAtItsPlot) {
  parse(script("  REGION 1\n    START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH\n",
               "TIME 0 TO 1\nHISTORIES\n  HISTORY(U) AT (0.5,0.5) (1.02,0.5)\n"));
  EXPECT_EQ(raise_capture_run([&] { mesh_it(basisfun_code::tri3); }), vem_code_reported);
  EXPECT_EQ(raise_capture::last().message, "History point ( 1.020000, 0.500000) is outside domain");
  EXPECT_EQ(raise_capture::last().where.line, 10);
  EXPECT_EQ(raise_capture::last().where.column, 11);
  EXPECT_EQ(mesh().nodes.count, 0);
}

// The review and the stops: a fake pump chooses as the user would; the stop flag is raised
// from the hooks the pipeline calls at each of its three places.
struct review_log {
  static inline int choice = 0;  // 1 Run, 2 Edit, 3 terminate
  static inline pde* problem = nullptr;
  static inline std::vector<std::string> menus;
};

TEST_F(MeshPipeline, TheDomainReviewRunsEditsOrEnds) {
  struct row {
    int choice;
    uint8_t result;
    const char* last_menu;
  };
  for (const row& r :
       {row{1, pdedat_state_analyse, "RunningMenu"}, row{2, pdedat_state_edit, "PlotMenu"},
        row{3, pdedat_state_edit, "PlotMenu"}}) {
    parse(shipped_example());
    review_log::choice = r.choice;
    review_log::problem = problem_;
    review_log::menus.clear();
    mesher2_view_hooks hooks{};
    hooks.set_menu = [](pde*, const char* menu) { review_log::menus.push_back(menu); };
    hooks.pump = [] {
      if (review_log::choice == 1) mesher2_review = {0, 1};
      if (review_log::choice == 2) mesher2_review = {0, 0};
      if (review_log::choice == 3) review_log::problem->terminated = 1;
    };
    mesher2_set_view_hooks(hooks);
    mesher2_review = {1, 0};
    EXPECT_EQ(mesh_it(basisfun_code::tri3), r.result) << r.choice;
    ASSERT_FALSE(review_log::menus.empty());
    EXPECT_EQ(review_log::menus.front(), "DomainMenu");
    EXPECT_EQ(review_log::menus.back(), r.last_menu);
    if (r.result == pdedat_state_edit) {
      EXPECT_EQ(mesh().nodes.count, 0) << r.choice;
    } else {
      EXPECT_GT(mesh().cells.count, 0);
    }
  }
}

TEST_F(MeshPipeline, AStopRequestReturnsTheStateHeldAtEachOfItsPlaces) {
  // 1 after the domain is drawn, 2 during the front growth, 3 during the relaxation.
  for (int place = 1; place <= 3; ++place) {
    parse(shipped_example());
    problem_->state = pdedat_state_mesh;
    review_log::problem = problem_;
    review_log::choice = place;
    mesher2_view_hooks hooks{};
    if (place == 1)
      hooks.show_domain = [](pde* p) {
        p->stop = 1;
        p->state = 9;
      };
    mesher2_set_view_hooks(hooks);
    // The smoothing shows the mesh before its first pass.
    if (place == 3)
      refine2_set_view_hooks({[](pde* p, meshes&) {
                                p->stop = 1;
                                p->state = 11;
                              },
                              nullptr, nullptr, nullptr});
    // The front asks for spacings while it grows.
    if (place == 2)
      gromesh2_default_spacing([](meshes& m, const pointd& at) {
        review_log::problem->stop = 1;
        review_log::problem->state = 10;
        return gspace_feature(m, at);
      });
    const uint8_t result = mesh_it(basisfun_code::tri6);
    refine2_set_view_hooks({nullptr, nullptr, nullptr, nullptr});
    gromesh2_default_spacing(gspace_feature);
    EXPECT_EQ(result, place == 1 ? 9 : place == 2 ? 10 : 11) << place;
    if (place == 1) {
      EXPECT_EQ(mesh().nodes.count, 0);
    }
    // Stopped before the midside step: the cells keep three nodes.
    EXPECT_EQ(mesh().basis, basisfun_code::tri3) << place;
    problem_->stop = 0;
  }
}

}  // namespace
