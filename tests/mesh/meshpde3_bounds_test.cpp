// The height range of an extruded domain over a base point.
#include <gtest/gtest.h>

#include "domain/domain.h"
#include "mesh/meshpde3_bounds.h"
#include "problem/problem_fixture.h"
#include "symbolic/symdat.h"
#include "symbolic/trees.h"
#include "windows_part.h"

namespace {

class CheckBounds3 : public ProblemTable {
 protected:
  void SetUp() override {
    ProblemTable::SetUp();
    symdat_register();
    domain_register_part();
    register_windows_part();
    p = pdedat_new_pde((dir_ + "/b3.pde").c_str());
    pdedat_current = p;
    trees_pool_use(&p->sym->nodes);
  }
  pde* p = nullptr;
};

// Surfaces z = -1 and z = 1 + x: the point is taken back along the slant to the base
// plane, where the surfaces give -1 and 2.
TEST_F(CheckBounds3, TheBoxTakesInEverySurfaceAtTheUnslantedPoint) {
  domain& d = *p->dom;
  trees* top = trees_new(trees_op::addop);
  top->slot[1] = trees_new_real(1);
  top->slot[2] = trees_new(trees_op::xcoord);
  trees_one_more(d.surfaces, trees_new_real(-1));
  trees_one_more(d.surfaces, top);
  d.xshear = 0.5;
  bounding_check_bounds(d.bound, 2.0, 0.0, 0.0);
  meshpde3_check_bounds3(p, d.bound, 2.0, 0.0, 2.0);
  EXPECT_DOUBLE_EQ(d.bound.zmin, -1);
  EXPECT_DOUBLE_EQ(d.bound.zmax, 2);
  // Heights already inside the box change nothing.
  meshpde3_check_bounds3(p, d.bound, 1.0, 0.0, 0.0);
  EXPECT_DOUBLE_EQ(d.bound.zmin, -1);
  EXPECT_DOUBLE_EQ(d.bound.zmax, 2);
}

}  // namespace
