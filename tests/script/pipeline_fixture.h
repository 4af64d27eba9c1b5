// Fixture of the tests that take a parsed script on through the later stages: the parts of
// the plot records, the meshes and the system, the statement actions of every section, and
// the finite element tables the mesher uses.
#pragma once

#include "action_binding.h"
#include "actions_fixture.h"
#include "assembly/sysdat.h"
#include "mesh/mesh_fixture.h"
#include "mesh/mesher2.h"
#include "mesh/mesher3.h"
#include "mesh/meshpde3_bounds.h"
#include "mesh/refine2.h"
#include "plots/plot.h"
#include "script/rdomain.h"
#include "script/rdplot.h"
#include "solve/solvdat.h"

class PipelineTest : public ActionTest {
 protected:
  void SetUp() override {
    plot_register_part();
    solvdat_register_part();
    meshes_register_part();
    sysdat_register_part();
    ActionTest::SetUp();
    rdomain_register();
    bind_actions({script_actions::boundaries, script_actions::time_and_end, script_actions::plots});
    refine2_register();
    mfix::init_fem();
  }
};

// A layered domain meshed as the mesh stage does it: surfaces treated, box widened, the
// plane pipeline, then the extrusion. Returns the state it leads to.
inline uint8_t mesh_layered(pde* problem, basisfun_code basis) {
  problem->basis = static_cast<uint8_t>(basis);
  domain& d = *problem->dom;
  mesher3_treat_sheets(problem);
  for (int32_t j = 1; j <= d.joints.count; ++j)
    meshpde3_check_bounds3(problem, d.bound, d.joints(j).x, d.joints(j).y, 0);
  uint8_t next = mesher2_freshmesh(problem, 0, 10);
  if (next == 6) next = mesher3_grid3d(problem);
  return next;
}
