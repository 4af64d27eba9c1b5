// The netCDF export of a linear field on a two-cell mesh, read back by ncdump and by
// netCDF4-python: the grid, the values at the grid points, the records of a time run, the
// missing value outside the mesh and the names of the variables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "assembly/assembly_fixture.h"
#include "mesh/mesh_fixture.h"
#include "plots/command_output.h"
#include "plots/doplot.h"
#include "plots/exporter.h"
#include "plots/netcdf.h"
#include "plots/plot.h"

namespace {

using namespace tb;

double field(double x, double y) { return 1 + 2 * x + 3 * y; }

std::string run(const std::string& cmd) { return command_output(cmd); }

class CdfExport : public AssemblyTest {
 protected:
  void SetUp() override {
    AssemblyTest::SetUp();
    strings path{};
    strings_copyto(path, (dir_.path() + "/heat.pde").c_str());
    pdedat_setpdename(problem_, path);
    strings_free(path);
    strings_copyto(problem_->title, "Heat flow");
    problem_->plt = plotdat_new();
    const double xy[4][2] = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};
    for (const auto& q : xy) mfix::add_node(mesh(), q[0], q[1]);
    mfix::add_cell(mesh(), basisfun_code::tri3, {1, 2, 3});
    mfix::add_cell(mesh(), basisfun_code::tri3, {1, 3, 4});
    scale(1);
    plotdat& d = *problem_->plt;
    plot& p = d.plots(plot_one_more(d.plots));
    p.index = 1;
    p.kind = plot_cdf;
    p.list_position = 2;
    p.domain = plot_one_more(d.domains);
  }
  void TearDown() override {
    exporter_close_exports(problem_);
    plotdat_free(problem_->plt);
    AssemblyTest::TearDown();
  }
  // The solution s times the field.
  void scale(double s) {
    vector2d_resize(problem_->solution, 1, 1);
    vectord_resize(problem_->solution(1), 4, 4);
    for (int32_t n = 1; n <= 4; ++n)
      problem_->solution(1)(n) = s * field(mesh().nodes(n).x, mesh().nodes(n).y);
  }
  void expressions(std::vector<const char*> texts) {
    plot& p = the_plot();
    const int32_t n = static_cast<int32_t>(texts.size());
    trees_new(p.compiled, n, n);
    for (int32_t e = 1; e <= n; ++e) {
      trees_new(p.compiled[e], 1, 1);
      p.compiled[e][1] = var(1);
      strings t{};
      strings_copyto(t, texts[static_cast<size_t>(e - 1)]);
      strings_one_more(p.expr_texts, t);
      strings_free(t);
    }
  }
  plot& the_plot() { return problem_->plt->plots(1); }
  void box(double x1, double y1, double x2, double y2, uint16_t nx, uint16_t ny) {
    plot_domain& d = problem_->plt->domains(1);
    const double b[6] = {x1, y1, 0, x2, y2, 0};
    for (int k = 0; k < 6; ++k) d.box[k] = b[k];
    d.grid[0] = nx;
    d.grid[1] = ny;
  }
  std::string file() { return dir_.path() + "/heat_02.cdf"; }
  void export_once() {
    doplot_job job{};
    job.problem = problem_;
    job.p = &the_plot();
    doplot_kinds[plot_cdf](job);
  }
  // A Python snippet given the file as f, with netCDF4 imported as nc.
  std::string python(const std::string& body) {
    return run("/usr/bin/python3 -c 'import netCDF4 as nc, numpy as np; f = nc.Dataset(\"" +
               file() + "\")\n" + body + "'");
  }

  scratch_dir dir_{"cdfexport"};
};

TEST_F(CdfExport, ASteadyThreeByTwoGridHoldsTheFieldAtItsPoints) {
  expressions({"u"});
  box(0, 0, 2, 1, 3, 2);
  export_once();
  exporter_close_exports(problem_);
  EXPECT_EQ(run("ncdump -k " + file()), "classic\n");
  const std::string cdl = run("ncdump " + file());
  const char* const expected[] = {
      "dimensions:\n\tX = 3 ;\n\tY = 2 ;\n",
      "\tfloat u(X, Y) ;\n\t\tu:valid_range = 1., 8. ;\n\t\tu:missing_value = 1.e+37 ;\n",
      ":title = \"Heat flow\" ;",
      " X = 0, 1, 2 ;\n\n Y = 0, 1 ;\n\n u =\n  1, 4,\n  3, 6,\n  5, 8 ;\n}"};
  for (const char* e : expected) EXPECT_NE(cdl.find(e), std::string::npos) << e << "\n" << cdl;
  // And nothing else: the whole file as the outside reader lists it.
  EXPECT_EQ(
      cdl,
      "netcdf heat_02 {\ndimensions:\n\tX = 3 ;\n\tY = 2 ;\nvariables:\n\tfloat X(X) ;\n"
      "\tfloat Y(Y) ;\n\tfloat u(X, Y) ;\n\t\tu:valid_range = 1., 8. ;\n"
      "\t\tu:missing_value = 1.e+37 ;\n\n// global attributes:\n\t\t:title = \"Heat flow\" ;\n"
      "data:\n\n X = 0, 1, 2 ;\n\n Y = 0, 1 ;\n\n u =\n  1, 4,\n  3, 6,\n  5, 8 ;\n}\n");
}

TEST_F(CdfExport, FourTimeRecordsAreCountedWithTheirTimes) {
  expressions({"u"});
  box(0, 0, 2, 1, 3, 2);
  problem_->timedep = 1;
  problem_->plt->opt.cdfdouble = 1;
  for (int r = 0; r < 4; ++r) {
    problem_->time = 0.5 * r;
    scale(r + 1);
    export_once();
  }
  exporter_close_exports(problem_);
  EXPECT_NE(run("ncdump -h " + file()).find("UNLIMITED ; // (4 currently)"), std::string::npos);
  // The whole file: records r = 0 .. 3 hold (r + 1)(1 + 2x + 3y), the range covers all four.
  EXPECT_EQ(
      run("ncdump " + file()),
      "netcdf heat_02 {\ndimensions:\n\tTime = UNLIMITED ; // (4 currently)\n\tX = 3 ;\n"
      "\tY = 2 ;\nvariables:\n\tdouble Time(Time) ;\n\tdouble X(X) ;\n\tdouble Y(Y) ;\n"
      "\tdouble u(Time, X, Y) ;\n\t\tu:valid_range = 1., 32. ;\n"
      "\t\tu:missing_value = 1.e+37 ;\n\n// global attributes:\n\t\t:title = \"Heat flow\" ;\n"
      "data:\n\n Time = 0, 0.5, 1, 1.5 ;\n\n X = 0, 1, 2 ;\n\n Y = 0, 1 ;\n\n u =\n"
      "  1, 4,\n  3, 6,\n  5, 8,\n  2, 8,\n  6, 12,\n  10, 16,\n  3, 12,\n  9, 18,\n"
      "  15, 24,\n  4, 16,\n  12, 24,\n  20, 32 ;\n}\n");
  const std::string got = python(
      "t = f.variables[\"Time\"]; u = f.variables[\"u\"]\n"
      "print(f.data_model, t.dtype, u.dtype, u.shape, list(t[:]))\n"
      "print(list(u.valid_range), float(u[3, 2, 1]), float(u[0, 1, 0]))");
  EXPECT_EQ(got,
            "NETCDF3_CLASSIC float64 float64 (4, 3, 2) [0.0, 0.5, 1.0, 1.5]\n"
            "[1.0, 32.0] 32.0 3.0\n");
}

TEST_F(CdfExport, ColumnsOffTheMeshMoveInwardAndABoxOutsideIsMissing) {
  expressions({"u"});
  // x = -0.5 and 2.5 lie off the mesh: they are sampled again within reach of its sides.
  box(-0.5, 0, 2.5, 1, 3, 2);
  problem_->plt->opt.cdfdouble = 1;
  export_once();
  exporter_close_exports(problem_);
  std::string got = python(
      "u = f.variables[\"u\"][:]\n"
      "print(np.ma.count_masked(u), *[(float(u[i, j]) - 1 - 3 * j) / 2 for i in (0, 2) for j in "
      "(0, 1)])");
  // The x at which each end column was sampled, from u = 1 + 2x + 3y: a whole number of
  // tenth steps (0.15) inward from the box's ends, the first within reach of the mesh.
  std::istringstream in(got);
  int masked = -1;
  double x[4] = {0, 0, 0, 0};
  in >> masked >> x[0] >> x[1] >> x[2] >> x[3];
  EXPECT_EQ(masked, 0) << got;
  for (int k = 0; k < 2; ++k) {
    const double left = (x[k] + 0.5) / 0.15, right = (2.5 - x[2 + k]) / 0.15;
    EXPECT_NEAR(left, std::round(left), 1e-4) << got;
    EXPECT_NEAR(right, std::round(right), 1e-4) << got;
    EXPECT_GE(x[k], -0.1 - 1e-6) << got;
    EXPECT_LE(x[k], 0.1 + 1e-6) << got;
    EXPECT_GE(x[2 + k], 1.9 - 1e-6) << got;
    EXPECT_LE(x[2 + k], 2.1 + 1e-6) << got;
  }

  std::filesystem::remove(file());
  the_plot().cdf_records = 0;
  box(5, 5, 7, 6, 3, 2);
  export_once();
  exporter_close_exports(problem_);
  got = python(
      "u = f.variables[\"u\"]\nprint(np.ma.count_masked(u[:]), u.missing_value, "
      "list(u.valid_range))");
  // missing_value is the double one unit below 1e37.
  EXPECT_EQ(got, "6 9.999999999999998e+36 [1e+37, -1e+37]\n");
}

TEST_F(CdfExport, ExpressionTextsBecomeUniqueNames) {
  expressions({"u", "u", "a/b", "X"});
  box(0, 0, 2, 1, 2, 2);
  export_once();
  exporter_close_exports(problem_);
  EXPECT_EQ(python("print(sorted(f.variables))"), "['X', 'X_2', 'Y', 'a_b', 'u', 'u_2']\n");
}

}  // namespace
