// Fixture of the tests that take a parsed script on through the later stages: the parts of
// the plot records and the meshes, the statement actions of every section, and the finite
// element tables the mesher uses.
#pragma once

#include "actions_fixture.h"
#include "mesh/mesh_fixture.h"
#include "plots/plot.h"
#include "script/rdbound.h"
#include "script/rdplot.h"
#include "script/rdtime.h"
#include "solve/refine2.h"

class PipelineTest : public ActionTest {
 protected:
  void SetUp() override {
    plot_register_part();
    meshes_register_part();
    ActionTest::SetUp();
    rdbound_register();
    rdtime_register();
    rdplot_register();
    refine2_register();
    mfix::init_fem();
  }
};
