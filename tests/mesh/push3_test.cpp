// Points moved onto extrusion surfaces z = f(x, y): along the normal onto the surface, and
// lifted from the base plane with the slant; onto the edges and side faces of a layered
// domain through their base curves.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "domain/domain.h"
#include "domain/edges.h"
#include "domain/faces.h"
#include "mesh/mesh3.h"
#include "problem/problem_fixture.h"
#include "runtime/vem.h"
#include "symbolic/symdat.h"
#include "symbolic/treedif.h"
#include "symbolic/trees.h"
#include "windows_part.h"

namespace {

class Push3 : public ProblemTable {
 protected:
  void SetUp() override {
    ProblemTable::SetUp();
    symdat_register();
    domain_register_part();
    register_windows_part();
    p = pdedat_new_pde((dir_ + "/p3.pde").c_str());
    pdedat_current = p;
    trees_pool_use(&p->sym->nodes);
  }
  static trees* op(trees_op o, trees* a, trees* b) {
    trees* t = trees_new(o);
    t->slot[1] = a;
    t->slot[2] = b;
    return t;
  }
  // Surface 1: z = 0.5 + 0.2 x^2 + 0.1 y, with its gradient.
  void curved_surface() {
    domain& d = *p->dom;
    trees* x2 = op(trees_op::mulop, trees_new(trees_op::xcoord), trees_new(trees_op::xcoord));
    trees* f =
        op(trees_op::addop,
           op(trees_op::addop, trees_new_real(0.5), op(trees_op::mulop, trees_new_real(0.2), x2)),
           op(trees_op::mulop, trees_new_real(0.1), trees_new(trees_op::ycoord)));
    trees_one_more(d.surfaces, f);
    trees_one_more(d.gradients, treedif_gradient2(f));
  }
  static double f(double x, double y) { return 0.5 + 0.2 * x * x + 0.1 * y; }
  pde* p = nullptr;
};

TEST_F(Push3, PushedPointsLieOnTheSurfaceWithinTheTolerance) {
  curved_surface();
  const double spacing = 0.1;
  for (double x : {-1.0, 0.0, 0.7, 2.0})
    for (double off : {-0.05, -0.001, 0.0, 0.03}) {
      double pt[3] = {x, 0.4, f(x, 0.4) + off};
      push_to_surface(p, pt, 1, spacing);
      EXPECT_LT(std::fabs(pt[2] - f(pt[0], pt[1])), 1e-6 * spacing) << x << " " << off;
      // The move is along the normal: from a point on the surface it is none at all.
      if (off == 0) {
        EXPECT_NEAR(pt[0], x, 1e-6 * spacing);
      }
    }
}

TEST_F(Push3, LiftingFollowsTheSlant) {
  curved_surface();
  p->dom->xshear = 0.5;
  p->dom->yshear = -0.25;
  double pt[3] = {1.0, 2.0, 0};
  meshpde3_lift_to_surface(p, 1, pt);
  const double z = f(1.0, 2.0);
  EXPECT_DOUBLE_EQ(pt[2], z);
  EXPECT_DOUBLE_EQ(pt[0], 1.0 + 0.5 * z);
  EXPECT_DOUBLE_EQ(pt[1], 2.0 - 0.25 * z);
}

}  // namespace

namespace {

// The text of the internal stop the call makes, "" for none.
template <class F>
std::string stop_of(F call) {
  const vem_error_hook saved = vem_get_error_hook();
  static std::string said;
  said.clear();
  vem_set_error_hook([](std::string_view t) {
    said = std::string(t);
    throw vem_recovery{vem_code_fatal};
  });
  try {
    call();
  } catch (const vem_recovery&) {
  }
  vem_set_error_hook(saved);
  return said;
}

// A layered domain over the upper half of the unit circle: base edge 1 the arc, edge 2 the
// diameter, edge 3 the arc lifted onto surface 2 (z = 0.5 + 0.2 x^2 + 0.1 y), the side
// faces over both, the surface-2 face, with a slant.
class PushLayered : public Push3 {
 protected:
  void SetUp() override {
    Push3::SetUp();
    domain& d = *p->dom;
    trees_one_more(d.surfaces, trees_new_real(0));
    trees_one_more(d.gradients, treedif_gradient2(d.surfaces[1]));
    curved_surface();
    d.xshear = 0.3;
    d.yshear = -0.2;
    const uint16_t a = joints_new_joint(d.joints, 1, 0, 0),
                   b = joints_new_joint(d.joints, -1, 0, 0);
    const uint16_t arc = edges_new_edge(d.edges, a, b);
    d.edges(arc).shape = edges_arc;
    d.edges(arc).arc = edges_ellipse{0, 0, 1, 1, 0, 3.14159265358979323846};
    const uint16_t line = edges_new_edge(d.edges, b, a);
    d.edges(line).shape = edges_line;
    edges_make_line_params(d.edges(line), d.joints);
    const uint16_t lifted = edges_new_edge(d.edges, a, b);
    d.edges(lifted).shape = edges_extrud;
    d.edges(lifted).base = arc;
    d.edges(lifted).extrusion = 2;
    arc_side = faces_new_face(d.faces, faces_ext_edge, arc, 1);
    line_side = faces_new_face(d.faces, faces_ext_edge, line, 1);
    top = faces_new_face(d.faces, faces_ext_face, 1, 2);
  }
  uint16_t arc_side = 0, line_side = 0, top = 0;
};

TEST_F(PushLayered, SideFacesOverArcsTakeTheRadiusAtTheSameHeight) {
  const domain& d = *p->dom;
  for (double r : {0.9, 1.0, 1.07})
    for (double z : {0.0, 0.25, 0.6}) {
      const double t = 1.1;
      double pt[3] = {r * std::cos(t) + z * d.xshear, r * std::sin(t) + z * d.yshear, z};
      meshpde3_push_to_face(p, arc_side, pt, 0.1);
      const double x = pt[0] - z * d.xshear, y = pt[1] - z * d.yshear;
      EXPECT_NEAR(std::hypot(x, y), 1, 1e-12) << r << " " << z;
      EXPECT_NEAR(std::atan2(y, x), t, 1e-12);
      EXPECT_EQ(pt[2], z);
    }
  // A side face over a line leaves the point.
  double pt[3] = {0.3, 0.01, 0.2};
  meshpde3_push_to_face(p, line_side, pt, 0.1);
  EXPECT_EQ(pt[0], 0.3);
  EXPECT_EQ(pt[1], 0.01);
  // A surface face moves it onto its surface.
  double up[3] = {0.4, 0.3, 0.9};
  meshpde3_push_to_face(p, top, up, 0.1);
  EXPECT_LT(std::fabs(up[2] - f(up[0], up[1])), 1e-6 * 0.1);
}

TEST_F(PushLayered, EdgesOfSurfacesTakeTheirBaseCurveLiftedOntoTheirSurface) {
  const domain& d = *p->dom;
  double pt[3] = {0.5, 0.5, 0.7};
  meshpde3_push_to_edge(p, 3, pt);  // the arc on surface 2
  const double x = pt[0] - pt[2] * d.xshear, y = pt[1] - pt[2] * d.yshear;
  EXPECT_NEAR(std::hypot(x, y), 1, 1e-12);
  // Radially from the un-slanted point.
  EXPECT_NEAR(std::atan2(y, x), std::atan2(0.5 - 0.7 * d.yshear, 0.5 - 0.7 * d.xshear), 1e-12);
  EXPECT_DOUBLE_EQ(pt[2], f(x, y));
  double low[3] = {0.5, 0.5, 0.7};
  meshpde3_push_to_edge(p, 1, low);  // the base arc, on surface 1 (z = 0)
  EXPECT_NEAR(std::hypot(low[0], low[1]), 1, 1e-12);
  EXPECT_EQ(low[2], 0);
}

TEST_F(PushLayered, OtherShapesAndFaceTypesStop) {
  domain& d = *p->dom;
  d.edges(2).shape = edges_spline;
  double pt[3] = {0.3, 0.01, 0.2};
  EXPECT_NE(stop_of([&] { meshpde3_push_to_face(p, line_side, pt, 0.1); }).find("BAD PUSH SHAPE"),
            std::string::npos);
  const uint16_t plane = faces_new_face(d.faces, faces_plane3, 0, 1);
  EXPECT_NE(stop_of([&] { meshpde3_push_to_face(p, plane, pt, 0.1); }).find("UNIMPLEMENTED"),
            std::string::npos);
}

}  // namespace
