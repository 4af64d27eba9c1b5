// Steady problems solved from end to end: the scripts of tests/scripts run through the
// control loop with every real stage, in batch mode, and the solution measured against
// known answers when the plot stage takes it: point values, integrals and L2 and H1 errors
// of manufactured solutions under refinement, and the program's log lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/control.h"
#include "app/quorvex.h"
#include "app_fixture.h"
#include "fem/basisfun.h"
#include "fem/elements.h"
#include "fem/quature.h"
#include "mesh/meshes.h"
#include "script/rdpde.h"
#include "assembly/measures.h"
#include "solve/cgsolve.h"
#include "symbolic/symdat.h"

namespace {

using field = std::function<double(double, double)>;

// What the plot stage measured of the solution of variable 1.
struct measured {
  double at_centre = NAN;  // u(1/2, 1/2)
  double integral = 0.0;
  double l2 = 0.0, h1 = 0.0;  // errors against the exact solution, when one is given
  int32_t nodes = 0;
  uint16_t grids = 0;
  double rms = 0.0;
  double second = NAN;  // variable 2 at node 1 (a SCALAR has one value everywhere)
  double multiplier = NAN;  // of the first constraint, the block after the variables
};

measured last;
field exact, exact_x, exact_y;

// u, its gradient and the exact solution over every cell by the problem's volume rule.
void measure(pde* p) {
  last = measured{};
  const meshes& mesh = *p->mesh;
  const basisfun_code code = basisfun_code_of(p->sym->varbasis(1));
  const int32_t m = basisfun_functions[basisfun_index(code)];
  const quature_rule rule = quature_vrule(p->vrule);
  const vectord& u = p->solution(1);
  elements_context cell{};
  double values[basisfun_max_functions];
  for (int32_t c = 1; c <= mesh.cells.count; ++c) {
    if (mesh.cells(c).alive == 0) continue;
    meshes_localize(mesh, c, cell, 0);
    for (int32_t k = 0; k < m; ++k) values[k] = u(cell.nodes[k]);
    for (uint16_t q = 0; q < rule.count; ++q) {
      const quature_point& pt = rule.points[q];
      elements_jacobian(pt.lc, cell.work);
      double xyz[3];
      elements_get_gcoords(xyz, pt.lc, cell.work);
      const double w = pt.weight * cell.work.measure;
      const double v = elements_interpu(code, pt.lc, cell.work, values);
      last.integral += w * v;
      if (!exact) continue;
      const double e = v - exact(xyz[0], xyz[1]);
      const double ex = elements_interpux(code, pt.lc, cell.work, values) - exact_x(xyz[0], xyz[1]);
      const double ey = elements_interpuy(code, pt.lc, cell.work, values) - exact_y(xyz[0], xyz[1]);
      last.l2 += w * e * e;
      last.h1 += w * (ex * ex + ey * ey);
    }
    const double centre[3] = {0.5, 0.5, 0.0};
    double local[5];
    meshes_localize(mesh, c, cell, 0);
    elements_get_lcoords(local, centre, cell.work, 0.5);
    bool inside = true;
    for (int k = 0; k < 3; ++k) inside = inside && local[k] > -1e-12;
    if (inside) last.at_centre = elements_interpu(code, local, cell.work, values);
  }
  last.l2 = std::sqrt(last.l2);
  last.h1 = std::sqrt(last.h1);
  last.nodes = mesh.nodes.count;
  last.grids = p->gridnum;
  last.rms = p->rmserr;
  if (p->nvars >= 2 && p->solution(2).length >= 1) last.second = p->solution(2)(1);
  if (p->solution.length > p->nvars && p->solution(p->nvars + 1).length >= 1)
    last.multiplier = p->solution(p->nvars + 1)(1);
}

}  // namespace

class SolveRun : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    start_program();
    control_hooks = control_default_hooks();
    control_hooks.plots = measure;
    control_hooks.pump = [](uint8_t) {};
    control_running = 1;
    control_busy = 0;
    pdedat_failed = 0;
    pdedat_batch_mode = 1;
    exact = exact_x = exact_y = nullptr;
  }
  void TearDown() override {
    control_hooks = control_default_hooks();
    AppTest::TearDown();
  }

  // The script of tests/scripts with each "@name@" replaced; runs it and returns its log.
  std::string run(const std::string& file, const std::vector<std::pair<std::string, std::string>>& subs) {
    const char* data = std::getenv("QUORVEX_TEST_DATA");
    std::string text = read_file(std::string(data != nullptr ? data : "tests") + "/scripts/" + file);
    for (const auto& [key, value] : subs)
      for (size_t at; (at = text.find("@" + key + "@")) != std::string::npos;)
        text.replace(at, key.size() + 2, value);
    const std::string name = file.substr(0, file.find('.'));
    write(name + ".pde", text);
    pdedat_new_pde((name + ".pde").c_str());
    run_loop();
    control_running = 1;
    return read_file(dir() + "/" + name + ".log");
  }
  std::string dir() { return std::filesystem::current_path().string(); }
};

// -Laplace u = 1 with u = 0 on the unit square: the series values of the centre and the
// integral, to the accuracy of the grid.
TEST_F(SolveRun, UnitLoadOnTheSquareApproachesTheSeriesValues) {
  const std::string log = run("square_load.pde", {{"order", "2"}, {"ngrid", "20"}});
  ASSERT_EQ(pdedat_failed, 0) << log;
  EXPECT_NEAR(last.at_centre, 0.0736713532815138, 2e-5) << log;
  EXPECT_NEAR(last.integral, 0.0351442537428728, 2e-6) << log;
  EXPECT_NE(log.find("| GRID 1 Nodes="), std::string::npos) << log;
}

// A SCALAR unknown set by a constraint on the field: -Laplace u = s with the integral of u
// held at 1 gives s = 1 / 0.0351442537428728 = 28.454153766..., and the integral exactly 1.
TEST_F(SolveRun, AScalarHeldByTheIntegralOfTheFieldTakesTheSeriesValue) {
  double previous = 0.0;
  for (const char* n : {"10", "20"}) {
    const std::string log = run("scalar_load.pde", {{"order", "2"}, {"ngrid", n}});
    ASSERT_EQ(pdedat_failed, 0) << log;
    EXPECT_NEAR(last.integral, 1.0, 1e-9) << log;
    const double s = last.second;
    const double error = std::fabs(s - 28.454153766);
    // The centre value is s times that of the unit load.
    EXPECT_NEAR(last.at_centre, s * 0.0736713532815138, 1e-4) << log;
    if (previous > 0.0) {
      EXPECT_LT(error, previous) << "closer on the finer grid";
    }
    EXPECT_LT(error, 0.02) << "NGRID " << n << " s = " << s;
    previous = error;
  }
}

// The same problem held by a constraint: the multiplier, carried from step to step, acts as
// the load. Both signs of the equation, whose scaled rows the constraint's row must follow.
TEST_F(SolveRun, AConstraintsMultiplierTakesTheSeriesValue) {
  const double unit_centre = 0.0736713532815138, unit_integral = 0.0351442537428728;
  for (const char* sign : {"", "-"}) {
    double previous = 0.0;
    for (const char* n : {"10", "20"}) {
      SCOPED_TRACE(std::string(sign) + " NGRID " + n);
      const std::string log =
          run("constraint_load.pde", {{"order", "2"}, {"ngrid", n}, {"sign", sign}});
      ASSERT_EQ(pdedat_failed, 0) << log;
      EXPECT_NEAR(last.integral, 1.0, 1e-9) << log;
      EXPECT_NEAR(last.at_centre, unit_centre / unit_integral, 1e-3) << log;
      const double error = std::fabs(std::fabs(last.multiplier) - 1.0 / unit_integral);
      if (previous > 0.0) {
        EXPECT_LT(error, previous) << "closer on the finer grid";
      }
      EXPECT_LT(error, 0.02) << "multiplier " << last.multiplier;
      EXPECT_EQ(log.find("did not converge"), std::string::npos) << log;
      previous = error;
    }
  }
}

// A manufactured solution under uniform refinement (REGRID off, the grid count doubled):
// L2 rates 2 for P1, 3 for P2 and for the nine-node cubic, which spans P2 only; H1 rates 1
// and 2.
TEST_F(SolveRun, ManufacturedSolutionsConvergeAtTheRatesOfTheirBasis) {
  const double pi = M_PI;
  exact = [pi](double x, double y) { return std::sin(pi * x) * std::sin(pi * y) + x * y; };
  exact_x = [pi](double x, double y) { return pi * std::cos(pi * x) * std::sin(pi * y) + y; };
  exact_y = [pi](double x, double y) { return pi * std::sin(pi * x) * std::cos(pi * y) + x; };
  struct row {
    const char* order;
    double l2_rate, h1_rate;
  };
  for (const row r : {row{"1", 2.0, 1.0}, row{"2", 3.0, 2.0}, row{"3", 3.0, 2.0}}) {
    std::vector<measured> runs;
    for (const char* n : {"10", "20"}) {
      const std::string log = run("manufactured.pde", {{"order", r.order}, {"ngrid", n}});
      ASSERT_EQ(pdedat_failed, 0) << log;
      runs.push_back(last);
    }
    const double h_ratio = std::sqrt(static_cast<double>(runs[1].nodes) / runs[0].nodes);
    const double l2 = std::log(runs[0].l2 / runs[1].l2) / std::log(h_ratio);
    const double h1 = std::log(runs[0].h1 / runs[1].h1) / std::log(h_ratio);
    EXPECT_NEAR(l2, r.l2_rate, 0.35) << "ORDER " << r.order << " errors " << runs[0].l2 << " " << runs[1].l2;
    EXPECT_NEAR(h1, r.h1_rate, 0.35) << "ORDER " << r.order << " errors " << runs[0].h1 << " " << runs[1].h1;
  }
}

// ---- Error measures on solved grids --------------------------------------------------------

namespace {

// The cell errors after the driver's measure, and what a hook run at the plot stage found.
std::vector<double> errors_of(const pde* p) {
  std::vector<double> e;
  for (int32_t c = 1; c <= p->mesh->cells.count; ++c)
    if (p->mesh->cells(c).alive != 0) e.push_back(p->mesh->cells(c).error);
  return e;
}
std::vector<double> first_errors, second_errors;
double corner_distance = -1.0, max_error = 0.0;

void accumulate_again(pde* p) {
  measure(p);
  first_errors = errors_of(p);
  measures_measure(p, p->solution, 0.0, 1.0, 1);
  second_errors = errors_of(p);
}

// Where the largest cell error sits: its centroid's distance from the corner (1, 1).
void largest_error(pde* p) {
  measure(p);
  const meshes& mesh = *p->mesh;
  int32_t at = 0;
  for (int32_t c = 1; c <= mesh.cells.count; ++c)
    if (mesh.cells(c).alive != 0 && (at == 0 || mesh.cells(c).error > mesh.cells(at).error)) at = c;
  double x = 0.0, y = 0.0;
  for (int k = 1; k <= 3; ++k) {
    x += mesh.nodes(mesh.cells(at).nodes(k)).x / 3.0;
    y += mesh.nodes(mesh.cells(at).nodes(k)).y / 3.0;
  }
  corner_distance = std::hypot(x - 1.0, y - 1.0);
  max_error = mesh.cells(at).error;
}

}  // namespace

// u = x^2 + xy is in the quadratic space: its weak residuals vanish against every bubble
// and every basis function, so both residual estimators give 0 (to the solve's tolerance),
// where the same grid gives errors of 1e-3 for a load on an L-shape.
TEST_F(SolveRun, ResidualEstimatorsGiveZeroForASolutionTheBasisRepresents) {
  for (const char* estimator : {"CENTER_ERROR", "GALERKIN_ERROR"}) {
    std::string log = run("quadratic.pde", {{"estimator", estimator}});
    ASSERT_EQ(pdedat_failed, 0) << log;
    EXPECT_LT(last.rms, 1e-6) << estimator << "\n" << log;
    EXPECT_EQ(last.grids, 1) << estimator;
    log = run("l_shape.pde", {{"estimator", estimator}});
    EXPECT_GT(last.rms, 1e-4) << estimator << "\n" << log;
  }
}

// Orders 1: the curvature of recovered gradients, not the interpolated second derivatives
// that vanish on linear cells, so a curved solution has cell errors and a linear one none.
TEST_F(SolveRun, CurvatureOfALinearFieldComesFromRecoveredGradients) {
  std::string log = run("quadratic.pde", {{"estimator", "CURVATURE_ERROR\n  ORDER = 1"}});
  ASSERT_EQ(pdedat_failed, 0) << log;
  EXPECT_GT(last.rms, 1e-6) << log;
  log = run("linear_field.pde", {});
  ASSERT_EQ(pdedat_failed, 0) << log;
  EXPECT_LT(last.rms, 1e-12) << log;
}

TEST_F(SolveRun, TheLargestErrorsSitAtTheReentrantCorner) {
  control_hooks.plots = largest_error;
  for (const char* estimator : {"CENTER_ERROR", "GALERKIN_ERROR"}) {
    const std::string log = run("l_shape.pde", {{"estimator", estimator}});
    ASSERT_EQ(pdedat_failed, 0) << log;
    EXPECT_GT(max_error, 0.0) << estimator;
    EXPECT_LT(corner_distance, 0.15) << estimator << "\n" << log;
  }
}

TEST_F(SolveRun, AccumulatingTheSameSolutionMultipliesCellErrorsBySqrt2) {
  control_hooks.plots = accumulate_again;
  for (const char* estimator : {"CENTER_ERROR", "GALERKIN_ERROR"}) {
    const std::string log = run("l_shape.pde", {{"estimator", estimator}});
    ASSERT_EQ(pdedat_failed, 0) << log;
    ASSERT_EQ(first_errors.size(), second_errors.size());
    for (size_t k = 0; k < first_errors.size(); ++k)
      ASSERT_NEAR(second_errors[k], std::sqrt(2.0) * first_errors[k], 1e-12 * (1 + first_errors[k]))
          << estimator << " cell " << k;
  }
}

// RESOLVE: an expression its fit reproduces changes no cell; one the grid cannot follow
// raises the errors where it varies.
TEST_F(SolveRun, ResolveRaisesCellsByTheMisfitOfItsFit) {
  control_hooks.plots = largest_error;
  std::string log = run("resolve.pde", {{"resolve", "X*Y"}});
  ASSERT_EQ(pdedat_failed, 0) << log;
  const double plain = max_error;
  log = run("resolve.pde", {{"resolve", "0*X"}});
  ASSERT_EQ(pdedat_failed, 0) << log;
  EXPECT_DOUBLE_EQ(max_error, plain) << "a zero expression changes nothing";
  log = run("resolve.pde", {{"resolve", "SIN(40*X)"}});
  ASSERT_EQ(pdedat_failed, 0) << log;
  EXPECT_GT(max_error, 10 * plain) << log;
}

// FRONT: cells the zero level crosses are raised by ERRLIM (max - min) / step; a zero step
// is an error at the statement, a negative one marks as its size does.
TEST_F(SolveRun, FrontMarksTheCellsItsZeroLevelCrosses) {
  control_hooks.plots = largest_error;
  std::string log = run("front.pde", {{"front", "X - 0.5, 0.1"}});
  ASSERT_EQ(pdedat_failed, 0) << log;
  EXPECT_GT(max_error, 1e-6) << log;
  const double marked = max_error;
  log = run("front.pde", {{"front", "X + 2, 0.1"}});
  ASSERT_EQ(pdedat_failed, 0) << log;
  EXPECT_LT(max_error, marked / 10) << "a front that never changes sign marks nothing";
  log = run("front.pde", {{"front", "X - 0.5, -0.1"}});
  ASSERT_EQ(pdedat_failed, 0) << log;
  EXPECT_DOUBLE_EQ(max_error, marked) << "a negative step marks as its size does";
  log = run("front.pde", {{"front", "X - 0.5, 0"}});
  EXPECT_EQ(pdedat_failed, 1);
  EXPECT_NE(log.find("Line 9 ERROR: FRONT step must not be 0, found 0"), std::string::npos) << log;
}
