// Points moved onto extrusion surfaces z = f(x, y): along the normal onto the surface, and
// lifted from the base plane with the slant.
#include <gtest/gtest.h>

#include <cmath>

#include "domain/domain.h"
#include "mesh/mesh3.h"
#include "problem/problem_fixture.h"
#include "symbolic/symdat.h"
#include "symbolic/treedif.h"
#include "symbolic/trees.h"

namespace {

class Push3 : public ProblemTable {
 protected:
  void SetUp() override {
    ProblemTable::SetUp();
    symdat_register();
    domain_register_part();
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
    trees* f = op(trees_op::addop,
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
