// The BOUNDARIES actions: scripts parsed with every statement action installed, and the
// domain they build checked against the geometry the script describes.
#include <cmath>
#include <string>

#include "action_binding.h"
#include "actions_fixture.h"
#include "domain/edges.h"
#include "domain/periodic.h"
#include "domain/regions.h"
#include "script/rdomain.h"
#include "script/rdomain3.h"
#include "symbolic/bcs.h"
#include "symbolic/formulas.h"

namespace {

constexpr double pi = 3.14159265358979323846;

class BoundaryTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    rdomain_register();
    bind_actions({script_actions::boundaries, script_actions::extrusion});
  }
  domain& dom() { return *problem_->dom; }
  const joint& joint_at(uint16_t j) { return dom().joints(j); }
  const edge& edge_of(int k) { return dom().edges(k > 0 ? k : -k); }
  // The condition record of variable v in the edge's code, 0 for none.
  uint16_t condition_on(const edge& e, int v) {
    if (e.bc == 0) return 0;
    const vectorn& c = defs().conditions.codes(e.bc);
    return v <= c.length ? c(v) : 0;
  }
  uint8_t kind_on(const edge& e, int v) {
    uint16_t r = condition_on(e, v);
    return r == 0 ? 0 : defs().conditions.at(r).kind;
  }
  const loop& loop_of(uint16_t region, int k) {
    return dom().loops(dom().regions(region).loops(k));
  }
};

std::string script(const std::string& body) {
  return "TITLE 'b'\nVARIABLES U\nEQUATIONS\n  U: DIV(GRAD(U)) = 0\nBOUNDARIES\n" + body + "END\n";
}

// A unit square, its edges in path order and their conditions, the loop closed at its start.
TEST_F(BoundaryTest, ASquareBecomesJointsEdgesLoopAndRegion) {
  parse(
      script("  REGION 'Plate'\n    START(0,0) VALUE(U)=1 LINE TO (1,0)\n"
             "    NATURAL(U)=0 LINE TO (1,1) TO (0,1) NOBC(U) LINE TO FINISH\n"));
  domain& d = dom();
  ASSERT_EQ(d.regions.count, 1);
  EXPECT_EQ(strings_text(d.regions(1).name), std::string("PLATE"));
  ASSERT_EQ(d.joints.count, 4);
  const double xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int j = 1; j <= 4; ++j) {
    EXPECT_NEAR(joint_at(static_cast<uint16_t>(j)).x, xy[j - 1][0], 1e-9);
    EXPECT_NEAR(joint_at(static_cast<uint16_t>(j)).y, xy[j - 1][1], 1e-9);
  }
  ASSERT_EQ(d.regions(1).loops.length, 1);
  const loop& l = loop_of(1, 1);
  ASSERT_EQ(l.edges.length, 4);
  const uint8_t kinds[4] = {bcs_value, bcs_natural, bcs_natural, 0};
  for (int k = 1; k <= 4; ++k) {
    const edge& e = edge_of(l.edges(k));
    EXPECT_EQ(e.shape, edges_line);
    EXPECT_EQ(e.from, k);
    EXPECT_EQ(e.to, k == 4 ? 1 : k + 1);
    EXPECT_EQ(kind_on(e, 1), kinds[k - 1]) << k;
  }
  // The first line's statement position is kept on its edge, the start point's on its joint.
  EXPECT_EQ(edge_of(l.edges(1)).position.line, 7);
  EXPECT_EQ(joint_at(1).position.line, 7);
  EXPECT_EQ(joint_at(1).position.column, 10);
}

// Two regions sharing an edge: the second one runs it backwards. A natural condition
// meeting a value keeps the value; two values on one edge are refused at the segment.
TEST_F(BoundaryTest, RegionsSharingAnEdgeMergeTheirConditions) {
  const std::string left =
      "  REGION 1\n    START(0,0) LINE TO (1,0) VALUE(U)=0 LINE TO (1,1)"
      " NOBC(U) LINE TO (0,1) TO FINISH\n";
  parse(script(left + "  REGION 2\n    START(1,0) LINE TO (2,0) TO (2,1) TO (1,1)"
                      " NATURAL(U)=0 LINE TO FINISH\n"));
  domain& d = dom();
  ASSERT_EQ(d.regions.count, 2);
  EXPECT_EQ(d.edges.count, 7);
  const loop& second = loop_of(2, 1);
  ASSERT_EQ(second.edges.length, 4);
  const int shared = second.edges(4);
  EXPECT_EQ(shared, -loop_of(1, 1).edges(2));
  EXPECT_EQ(kind_on(edge_of(shared), 1), bcs_value);
  EXPECT_EQ(kind_on(edge_of(second.edges(1)), 1), 0);
  expect_errors({{script(left + "  REGION 2\n    START(1,0) LINE TO (2,0) TO (2,1) TO (1,1)"
                                " VALUE(U)=1 LINE TO FINISH\n"),
                  "BOUNDARY CONDITION CONFLICT", 9, 59}});
}

// ANGLE splits the sweep into pieces of at most 0.6 pi, each an arc edge about the centre.
TEST_F(BoundaryTest, CentreAndAngleArcsSplitIntoPieces) {
  struct row {
    const char* angle;
    int pieces;
    double sweep;  // of each piece, radians
  } rows[] = {
      {"270", 3, pi / 2},           {"100", 1, 100 * pi / 180},
      {"-200", 2, -pi * 100 / 180}, {"1.5708 RADIANS", 1, 1.5708},
      {"90 DEGREES", 1, pi / 2},
  };
  for (const row& r : rows) {
    parse(script(std::string("  REGION 1\n    START(1,0) ARC(CENTER=0,0) ANGLE=") + r.angle +
                 " LINE TO FINISH\n"));
    const loop& l = loop_of(1, 1);
    ASSERT_EQ(l.edges.length, r.pieces + 1) << r.angle;
    double turned = 0;
    for (int k = 1; k <= r.pieces; ++k) {
      const edge& e = edge_of(l.edges(k));
      EXPECT_EQ(e.shape, edges_arc) << r.angle;
      EXPECT_NEAR(e.arc.a, 1, 1e-9) << r.angle;
      EXPECT_NEAR(std::fabs(e.arc.sweep), std::fabs(r.sweep), 1e-6) << r.angle;
      turned += r.sweep;
    }
    // The last piece ends where the start joint turned by the whole angle lies.
    const joint& end = joint_at(edge_of(l.edges(r.pieces)).to);
    EXPECT_NEAR(end.x, std::cos(turned), 1e-5) << r.angle;
    EXPECT_NEAR(end.y, std::sin(turned), 1e-5) << r.angle;
  }
}

// The other arc forms end on their target; a continued arc turns about the last centre.
TEST_F(BoundaryTest, ArcsToPointsAndContinuedArcs) {
  parse(
      script("  REGION 1\n    START(1,0) ARC(CENTER=0,0) TO (0,1) TO (-1,0)"
             " LINE TO FINISH\n"));
  const loop& l = loop_of(1, 1);
  ASSERT_EQ(l.edges.length, 3);
  EXPECT_NEAR(edge_of(l.edges(1)).arc.sweep, pi / 2, 1e-9);
  EXPECT_NEAR(edge_of(l.edges(2)).arc.sweep, pi / 2, 1e-9);
  EXPECT_NEAR(edge_of(l.edges(2)).arc.cx, 0, 1e-12);
  parse(script("  REGION 1\n    START(0,0) ARC(RADIUS=1) TO (2,0) LINE TO FINISH\n"));
  EXPECT_NEAR(std::fabs(edge_of(loop_of(1, 1).edges(1)).arc.sweep), pi, 1e-6);
  parse(script("  REGION 1\n    START(1,0) ARC TO (0,1) TO (-1,0) LINE TO FINISH\n"));
  const loop& three = loop_of(1, 1);
  ASSERT_EQ(three.edges.length, 3);
  EXPECT_NEAR(edge_of(three.edges(1)).arc.a, 1, 1e-9);
  EXPECT_NEAR(edge_of(three.edges(2)).arc.sweep + edge_of(three.edges(1)).arc.sweep, pi, 1e-9);
}

TEST_F(BoundaryTest, ErrorsAtTheirPositions) {
  expect_errors({
      {script("  REGION 1\n    START(0,0] LINE TO (1,0)\n"), "PARENTHESIS MISMATCH", 7, 14},
      {script("  REGION 1\n    START(0,0) VALUE(Q)=1 LINE TO (1,0)\n"), "BAD QUALIFIER", 7, 22},
      // A continued arc over a half circle.
      {script("  REGION 1\n    START(1,0) ARC(CENTER=0,0) TO (0,1) TO (0,-1)\n"),
       "BAD ARC SPECIFICATION", 7, 41},
      // A turn through no angle: no length, and its end where it starts.
      {script("  REGION 1\n    START(1,0) ARC(CENTER=0,0) ANGLE=0 LINE TO FINISH\n"),
       "BAD ARC SPECIFICATION", 7, 16},
      // More than a full turn.
      {script("  REGION 1\n    START(1,0) ARC(CENTER=0,0) ANGLE=1E80 LINE TO FINISH\n"),
       "BAD ARC SPECIFICATION", 7, 38},
      {script("  REGION 1\n    START(0,0) ARC(RADIUS=1, DIRECTION=0) ANGLE=90\n"), "UNIMPLEMENTED",
       7, 16},
      {"TITLE 'b'\nVARIABLES U\nBOUNDARIES\n  REGION 1\nEND\n", "Wrong Number of Equations", 3, 1},
      {"TITLE 'b'\nVARIABLES U\nDEFINITIONS\n  K\nEQUATIONS\n  U: DIV(K*GRAD(U)) = 0\n"
       "BOUNDARIES\n  REGION 1\n    K = 1\n    START(0,0) LINE TO (1,0) TO (0,1) TO FINISH\n"
       "  REGION 2\n    START(1,0) LINE TO (2,0) TO (1,1) TO FINISH\nEND\n",
       "K is undefined in region 2", 11, 3},
  });
}

// A region's path must close, by FINISH or by coming back to its start; a feature's line
// may end anywhere. The error stands at the path's START.
TEST_F(BoundaryTest, ARegionsPathMustBeClosed) {
  const char* open = "The path is not closed: end it with TO FINISH or return to its start";
  expect_errors({
      {script("  REGION 1\n    START(0,0) LINE TO (1,0) TO (1,1) TO (0,1)\n"), open, 7, 5},
      {script("  REGION 1\n    START(0,0) LINE TO (2,0) TO (2,2) TO FINISH\n"
              "    START(0.5,0.5) LINE TO (1,0.5) TO (1,1)\n  REGION 2\n"),
       open, 8, 5},
      {script("  EXCLUDE\n    START(0,0) LINE TO (1,0) TO (1,1)\n"), open, 7, 5},
      {"TITLE 'b'\nCOORDINATES CARTESIAN3\nVARIABLES U\nEQUATIONS\n  U: DIV(GRAD(U)) = 0\n"
       "EXTRUSION Z = 0, 1\nBOUNDARIES\n  REGION 1\n    START(0,0) DTANGENTIAL(U) = 0\n",
       "DTANGENTIAL needs a two-dimensional problem", 9, 16},
  });
  parse(
      script("  REGION 1\n    START(0,0) LINE TO (1,0) TO (1,1) TO (0,0)\n"
             "  FEATURE\n    START(0.2,0.1) LINE TO (0.8,0.1)\n"));
  EXPECT_EQ(loop_of(1, 1).edges.length, 3);
}

// A point that varies with the stage alone, by a staged parameter directly or through
// another parameter, takes its first stage's value and makes the geometry staged; a staged
// value that also varies in space at some stage is no coordinate.
TEST_F(BoundaryTest, StagedPointsTakeTheirStagesValueAndStageTheGeometry) {
  const std::string defs =
      "TITLE 'b'\nVARIABLES U\nDEFINITIONS\n  W = STAGED(2, 3)\n  W2 = 2*W\n  V = STAGED(1, X)\n"
      "EQUATIONS\n  U: DIV(GRAD(U)) = 0\nBOUNDARIES\n  REGION 1\n";
  parse(defs + "    START(0,0) LINE TO (W,0) TO (W2,1) TO FINISH\nEND\n");
  EXPECT_EQ(problem_->stagedgeom, 1);
  EXPECT_NEAR(joint_at(2).x, 2, 1e-9);
  EXPECT_NEAR(joint_at(3).x, 4, 1e-9);
  parse(defs + "    START(0,0) LINE TO (2,0) TO (4,1) TO FINISH\nEND\n");
  EXPECT_EQ(problem_->stagedgeom, 0);
  expect_errors({{defs + "    START(0,0) LINE TO (V,0) TO (0,1) TO FINISH\nEND\n",
                  "CONSTANT REQUIRED", 11, 25}});
}

// A zero-length segment makes no edge; a region has one surface tag per extrusion surface
// (one here, with no surface conditions); the definitions of a region go to that region.
TEST_F(BoundaryTest, SkippedSegmentsAndRegionContext) {
  parse(
      "TITLE 'b'\nVARIABLES U\nDEFINITIONS\n  K\nEQUATIONS\n  U: DIV(K*GRAD(U)) = 0\n"
      "BOUNDARIES\n  REGION 1\n    K = 2\n"
      "    START(0,0) LINE TO (0,0) TO (1,0) TO (0,1) TO FINISH\nEND\n");
  EXPECT_EQ(loop_of(1, 1).edges.length, 3);
  const region& r = dom().regions(1);
  ASSERT_EQ(r.second.length, 1);
  EXPECT_EQ(r.second(1), 0);
  EXPECT_EQ(dom().nsurfaces, 1);
  const int32_t k = name("K")->number;
  EXPECT_EQ(tree_text(params_find_param_def(defs().parameters, k, 1, 0)), "2");
}

}  // namespace

namespace {

std::string two_vars(const std::string& body) {
  return "TITLE 'b'\nVARIABLES U V\nEQUATIONS\n  U: DIV(GRAD(U)) = 0\n  V: DIV(GRAD(V)) = 0\n"
         "BOUNDARIES\n" +
         body + "END\n";
}

// Point conditions tag the joint just reached and no other; corners mark their joint.
TEST_F(BoundaryTest, PointConditionsAndCornersActOnTheirJoint) {
  parse(
      two_vars("  REGION 1\n    START(0,0) POINT VALUE(U)=0 LINE TO (1,0) FILLET=0.1\n"
               "    LINE TO (1,1) POINT LOAD(V)=2 LINE TO (0,1) BEVEL 0.25 LINE TO FINISH\n"));
  auto kinds = [&](uint16_t j) {
    std::vector<int> k;
    const uint16_t code = joint_at(j).bc;
    for (int v = 1; v <= 2; ++v) {
      uint16_t r = code == 0 ? 0 : defs().conditions.codes(code)(v);
      k.push_back(r == 0 ? 0 : defs().conditions.at(r).kind);
    }
    return k;
  };
  EXPECT_EQ(kinds(1), (std::vector<int>{bcs_point_value, 0}));
  EXPECT_EQ(kinds(2), (std::vector<int>{0, 0}));
  EXPECT_EQ(kinds(3), (std::vector<int>{0, bcs_point_load}));
  EXPECT_EQ(kinds(4), (std::vector<int>{0, 0}));
  EXPECT_EQ(joint_at(2).kind, 1);
  EXPECT_DOUBLE_EQ(joint_at(2).corner, 0.1);
  EXPECT_EQ(joint_at(4).kind, 2);
  EXPECT_DOUBLE_EQ(joint_at(4).corner, 0.25);
  EXPECT_EQ(joint_at(1).kind, 0);
  EXPECT_EQ(joint_at(3).kind, 0);
  expect_errors({{two_vars("  REGION 1\n    START(0,0) POINT VALUE(W)=0 LINE TO (1,0)\n"),
                  "BAD QUALIFIER", 8, 28}});
}

// NODE_SPACING labels only the next segment; PERIODIC maps the next segment only and keeps
// its edges on the periodic record.
TEST_F(BoundaryTest, SpacingAndPeriodicLabelsHoldForOneSegment) {
  parse(
      script("  REGION 1\n    START(0,0) NODE_SPACING=0.01 LINE TO (1,0) LINE TO (1,1)\n"
             "    PERIODIC(X-1) LINE TO (0,1) NODE_DENSITY=5 LINE TO FINISH\n"));
  const loop& l = loop_of(1, 1);
  ASSERT_EQ(l.edges.length, 4);
  EXPECT_EQ(edge_of(l.edges(1)).spacing, 1);
  EXPECT_EQ(edge_of(l.edges(2)).spacing, 0);
  EXPECT_EQ(edge_of(l.edges(3)).spacing, 0);
  EXPECT_EQ(edge_of(l.edges(4)).spacing, -2);
  EXPECT_EQ(tree_text(defs().spacings[1]), "0.01");
  EXPECT_EQ(tree_text(defs().spacings[2]), "5");
  ASSERT_EQ(dom().periodics.count, 1);
  const periodic_image& p = dom().periodics(1);
  EXPECT_EQ(tree_text(p.mapping), "vector(X-1,ycoord,zcoord)");
  EXPECT_EQ(static_cast<int>(p.mapping->rhs_class), 2);  // the problem's dimension
  ASSERT_EQ(p.edges.length, 1);
  EXPECT_EQ(p.edges(1), edge_of(l.edges(3)).number);
  for (int k : {1, 2, 4}) EXPECT_EQ(edge_of(l.edges(k)).periodic, 0) << k;
  EXPECT_EQ(edge_of(l.edges(3)).periodic, 1);
  EXPECT_EQ(problem_->decl.periodicity, 1.0);
  // An edge met again by a later region keeps the reference it took first.
  parse(
      script("  REGION 1\n    START(0,0) LINE TO (1,0) NODE_SPACING=0.1 LINE TO (1,1)"
             " LINE TO (0,1) TO FINISH\n  REGION 2\n    START(1,0) LINE TO (2,0) TO (2,1)"
             " TO (1,1) NODE_SPACING=0.5 LINE TO FINISH\n"));
  EXPECT_EQ(edge_of(loop_of(2, 1).edges(4)).spacing, 1);
  EXPECT_EQ(loop_of(2, 1).edges(4), -loop_of(1, 1).edges(2));
  expect_errors({{script("  REGION 1\n    START(0,0) PERIODIC(X-1) LINE TO (1,0)\n"
                         "    ANTIPERIODIC(X+1) LINE TO (1,1) TO FINISH\n"),
                  "Confilicting Periodic Declaration", 8, 5}});
}

// A domain that is periodic across its extrusion takes no periodic segment. The extrusion
// section's own actions come later; a stand-in marks the extrusion periodic.
TEST_F(BoundaryTest, APeriodicSegmentInAPeriodicExtrusionIsRefused) {
  ppde_set_action(88, [](parsectx&, ppde_item&, ppde_item* const*, int) {
    pdedat_current->dom->extrusion_byte = 1;
  });
  const std::string body =
      "BOUNDARIES\n  REGION 1\n    START(0,0) PERIODIC(X-1) LINE TO (1,0) TO (1,1) TO FINISH\n"
      "END\n";
  const std::string head =
      "TITLE 'b'\nCOORDINATES CARTESIAN3\nVARIABLES U\nEQUATIONS\n"
      "  U: DIV(GRAD(U)) = 0\n";
  expect_errors({{head + "PERIODIC EXTRUSION Z = 0, 1\n" + body, "Two-Way Periodicity", 9, 16}});
  parse(head + "EXTRUSION Z = 0, 1\n" + body);
  ASSERT_EQ(dom().periodics.count, 1);
  EXPECT_EQ(static_cast<int>(dom().periodics(1).mapping->rhs_class), 3);
}

// LINE LIST makes the same path as LINE TO ... TO; SPLINE is refused at its keyword.
TEST_F(BoundaryTest, LineListsMakeLinesThroughTheirPoints) {
  auto path = [&](const char* segment) {
    parse(script(std::string("  REGION 1\n    START(0,0) ") + segment + " LINE TO FINISH\n"));
    std::vector<double> xy;
    const loop& l = loop_of(1, 1);
    for (int k = 1; k <= l.edges.length; ++k) {
      const edge& e = edge_of(l.edges(k));
      EXPECT_EQ(e.shape, edges_line);
      xy.push_back(joint_at(e.to).x);
      xy.push_back(joint_at(e.to).y);
    }
    return xy;
  };
  const std::vector<double> expected{1, 0, 2, 1, 1, 2, 0, 0};
  EXPECT_EQ(path("LINE TO (1,0) TO (2,1) TO (1,2)"), expected);
  EXPECT_EQ(path("LINE LIST ((1,0), (2,1) (1,2))"), expected);
  expect_errors({{script("  REGION 1\n    START(0,0) SPLINE ((1,0), (2,1)) LINE TO FINISH\n"),
                  "UNIMPLEMENTED", 7, 16}});
}

// FIXED POINT makes a joint of kind 3 in its region, outside any path.
TEST_F(BoundaryTest, FixedPointsAreMarkedJoints) {
  parse(
      script("  REGION 1\n    START(0,0) LINE TO (1,0) TO (0,1) TO FINISH\n"
             "    FIXED POINT (0.25,0.25) POINT VALUE(U)=1\n"));
  ASSERT_EQ(dom().joints.count, 4);
  EXPECT_EQ(joint_at(4).kind, 3);
  EXPECT_EQ(joint_at(4).x, 0.25);
  EXPECT_EQ(joint_at(4).position.line, 8);
  EXPECT_NE(joint_at(4).bc, 0);
  EXPECT_EQ(loop_of(1, 1).edges.length, 3);
}

}  // namespace
