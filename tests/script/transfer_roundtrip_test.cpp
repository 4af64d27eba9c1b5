// A transfer file written by the transfer export of one problem and read by the TRANSFER
// definition of another: the field at the nodes of each region and inside the cells, to
// the single precision the reader interpolates in.
#include <gtest/gtest.h>

#include "action_binding.h"
#include "actions_fixture.h"
#include "mesh/mesh_fixture.h"
#include "mesh/meshes.h"
#include "plots/exporter.h"
#include "plots/plot.h"
#include "script/rdtable.h"
#include "solve/solvdat.h"
#include "symbolic/treeval.h"
#include "symbolic/xferdat.h"
#include "windows_part.h"

namespace {

double field(double x, double y) { return 1.25 + 2 * x - 3.5 * y; }

class TransferRoundTrip : public ActionTest {
 protected:
  void SetUp() override {
    meshes_register_part();
    ActionTest::SetUp();
    bind_actions({script_actions::tables});
  }
  // Two regions of the rectangle 0..2 by 0..1, two triangles each, with the field as the
  // solution; the export writes it as old.dat.
  void export_field() {
    register_windows_part();
    solvdat_register_part();
    pde* w = pdedat_new_pde((dir_ + "/old.pde").c_str());
    strings_copyto(w->title, "written");
    w->dim = 2;
    w->nregions = 2;
    meshes& m = *w->mesh;
    const double xy[6][2] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}};
    for (const auto& q : xy) mfix::add_node(m, q[0], q[1]);
    mfix::add_cell(m, basisfun_code::tri3, {1, 2, 5}, 1);
    mfix::add_cell(m, basisfun_code::tri3, {1, 5, 6}, 1);
    mfix::add_cell(m, basisfun_code::tri3, {2, 3, 4}, 2);
    mfix::add_cell(m, basisfun_code::tri3, {2, 4, 5}, 2);
    vector2d_resize(w->solution, 1, 1);
    vectord_resize(w->solution(1), 6, 6);
    for (int32_t k = 1; k <= 6; ++k) w->solution(1)(k) = field(xy[k - 1][0], xy[k - 1][1]);
    plot& p = w->plt->plots(plot_one_more(w->plt->plots));
    p.list_position = 1;
    strings_copyto(p.title, "TRANSFER(u)");
    strings_copyto(p.file_name, "old.dat");
    p.flags |= plot_flag_file;
    trees_pool_use(&w->sym->nodes);
    trees_new(p.compiled, 1, 1);
    trees_new(p.compiled[1], 2, 2);
    for (uint16_t r = 1; r <= 2; ++r) {
      trees* t = trees_new(trees_op::varble);
      t->index = 1;
      p.compiled[1][r] = t;
    }
    strings u{};
    strings_copyto(u, "u");
    strings_one_more(p.expr_texts, u);
    strings_free(u);
    exporter_transfer_export(w, p);
    plotdat_free(w->plt);
    pdedat_free_pde(w);
  }
  double value_of(const char* name, double x, double y) {
    elements_context cell{};
    treeval_point p{};
    p.cell = &cell;
    p.x = x;
    p.y = y;
    return treeval_eval(problem_, definition(name), p);
  }
};

TEST_F(TransferRoundTrip, TheReaderFindsTheExportedFieldInEveryRegion) {
  export_field();
  parse(
      "TITLE 'again'\nCOORDINATES CARTESIAN2\nVARIABLES U\nDEFINITIONS\n"
      "  TRANSFER(\"old.dat\", A)\nINITIAL VALUES\n  U = A\nEND\n");
  xferdat_entry& e = problem_->sym->xfer.at(1);
  ASSERT_NE(e.mesh, nullptr);
  // The nodes on x = 1 are written in both regions.
  EXPECT_EQ(e.mesh->nodes.count, 8);
  EXPECT_EQ(e.mesh->cells.count, 4);
  const double probes[][2] = {{0, 0}, {1, 0}, {2, 1}, {0, 1}, {0.3, 0.6}, {1.7, 0.2}, {1, 0.5}};
  for (const auto& q : probes)
    EXPECT_NEAR(value_of("A", q[0], q[1]), field(q[0], q[1]), 1e-6) << q[0] << "," << q[1];
}

}  // namespace
