// Steady problems solved from end to end: the scripts of tests/scripts run through the
// control loop with every real stage, in batch mode, and the solution measured against
// known answers when the plot stage takes it: point values, integrals and L2 and H1 errors
// of manufactured solutions under refinement, and the program's log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/control.h"
#include "app/quorvex.h"
#include "app_fixture.h"
#include "assembly/measures.h"
#include "fem/basisfun.h"
#include "fem/elements.h"
#include "fem/quature.h"
#include "linalg/sparsechol.h"
#include "mesh/meshes.h"
#include "mesh/refine2.h"
#include "script/rdpde.h"
#include "solve/cgsolve.h"
#include "solve/eigensol.h"
#include "solve/observer.h"
#include "solve/solvdat.h"
#include "solve/timsolve.h"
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
  double second = NAN;      // variable 2 at node 1 (a SCALAR has one value everywhere)
  double multiplier = NAN;  // of the first constraint, the block after the variables
};

measured last;
field exact, exact_x, exact_y;

// Every point of the problem's volume rule in every live cell: f(w, x, y, u, u_x, u_y, v)
// with w the point's weight times the cell's measure and u, v the nodal vectors of
// variable 1's basis interpolated there.
template <class F>
void each_point(const pde* p, const vectord& u, const vectord& v, F&& f) {
  const meshes& mesh = *p->mesh;
  const basisfun_code code = basisfun_code_of(p->sym->varbasis(1));
  const int32_t m = basisfun_functions[basisfun_index(code)];
  const quature_rule rule = quature_vrule(p->vrule);
  elements_context cell{};
  double uc[basisfun_max_functions], vc[basisfun_max_functions];
  for (int32_t c = 1; c <= mesh.cells.count; ++c) {
    if (mesh.cells(c).alive == 0) continue;
    meshes_localize(mesh, c, cell, 0);
    for (int32_t k = 0; k < m; ++k) {
      uc[k] = u(cell.nodes[k]);
      vc[k] = v(cell.nodes[k]);
    }
    for (uint16_t q = 0; q < rule.count; ++q) {
      const quature_point& pt = rule.points[q];
      elements_jacobian(pt.lc, cell.work);
      double xyz[3];
      elements_get_gcoords(xyz, pt.lc, cell.work);
      f(pt.weight * cell.work.measure, xyz[0], xyz[1], elements_interpu(code, pt.lc, cell.work, uc),
        elements_interpux(code, pt.lc, cell.work, uc),
        elements_interpuy(code, pt.lc, cell.work, uc),
        elements_interpu(code, pt.lc, cell.work, vc));
    }
  }
}

// u, its gradient and the exact solution over every cell by the problem's volume rule.
void measure(pde* p) {
  last = measured{};
  const meshes& mesh = *p->mesh;
  const vectord& u = p->solution(1);
  each_point(p, u, u, [](double w, double x, double y, double v, double vx, double vy, double) {
    last.integral += w * v;
    if (!exact) return;
    const double e = v - exact(x, y);
    const double ex = vx - exact_x(x, y);
    const double ey = vy - exact_y(x, y);
    last.l2 += w * e * e;
    last.h1 += w * (ex * ex + ey * ey);
  });
  const basisfun_code code = basisfun_code_of(p->sym->varbasis(1));
  const int32_t m = basisfun_functions[basisfun_index(code)];
  elements_context cell{};
  double values[basisfun_max_functions];
  for (int32_t c = 1; c <= mesh.cells.count; ++c) {
    if (mesh.cells(c).alive == 0) continue;
    const double centre[3] = {0.5, 0.5, 0.0};
    double local[5];
    meshes_localize(mesh, c, cell, 0);
    elements_get_lcoords(local, centre, cell.work, 0.5);
    bool inside = true;
    for (int k = 0; k < 3; ++k) inside = inside && local[k] > -1e-12;
    if (!inside) continue;
    for (int32_t k = 0; k < m; ++k) values[k] = u(cell.nodes[k]);
    last.at_centre = elements_interpu(code, local, cell.work, values);
  }
  last.l2 = std::sqrt(last.l2);
  last.h1 = std::sqrt(last.h1);
  last.nodes = mesh.nodes.count;
  last.grids = p->solv->gridnum;
  last.rms = p->solv->rmserr;
  if (p->nvars >= 2 && p->solution(2).length >= 1) last.second = p->solution(2)(1);
  if (p->solution.length > p->nvars && p->solution(p->nvars + 1).length >= 1)
    last.multiplier = p->solution(p->nvars + 1)(1);
}

// What the plot stage found of an eigenvalue run: the wanted eigenvalues, the side of the
// square as meshed, each mode's Rayleigh quotient and the root mean square of its nodal
// values, and the cosine of modes 2 and 3 in the L2 product.
struct eigen_found {
  std::vector<double> lambda, rayleigh, rms;
  double side = 0.0, cosine23 = NAN;
  int32_t nodes = 0;
  uint16_t grids = 0;
  bool massed = false, factored = false;  // what the last grid's solvers had
};
eigen_found eigen;

void measure_modes(pde* p) {
  eigen = eigen_found{};
  const meshes& mesh = *p->mesh;
  double lo = 1e300, hi = -1e300;
  for (int32_t k = 1; k <= mesh.nodes.count; ++k) {
    lo = std::min(lo, mesh.nodes(k).x);
    hi = std::max(hi, mesh.nodes(k).x);
  }
  eigen.side = hi - lo;
  for (int32_t k = 1; k <= std::min<int32_t>(p->solv->opt.modes, p->eigenvalues.length); ++k) {
    eigen.lambda.push_back(p->eigenvalues(k));
    const vectord& u = p->eigvecs(k)(1);
    double uu = 0.0, gg = 0.0, ss = 0.0;
    each_point(p, u, u, [&](double w, double, double, double v, double vx, double vy, double) {
      uu += w * v * v;
      gg += w * (vx * vx + vy * vy);
    });
    for (int32_t i = 1; i <= u.length; ++i) ss += u(i) * u(i);
    eigen.rayleigh.push_back(gg / uu);
    eigen.rms.push_back(std::sqrt(ss / u.length));
  }
  if (p->solv->opt.modes >= 3) {
    double a = 0.0, b = 0.0, ab = 0.0;
    each_point(p, p->eigvecs(2)(1), p->eigvecs(3)(1),
               [&](double w, double, double, double u, double, double, double v) {
                 a += w * u * u;
                 b += w * v * v;
                 ab += w * u * v;
               });
    eigen.cosine23 = ab / std::sqrt(a * b);
  }
  eigen.nodes = mesh.nodes.count;
  eigen.grids = p->solv->gridnum;
  eigen.massed = eigensol_last_mass(p);
  eigen.factored = eigensol_last_factored(p);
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
  std::string run(const std::string& file,
                  const std::vector<std::pair<std::string, std::string>>& subs) {
    const char* data = std::getenv("QUORVEX_TEST_DATA");
    std::string text =
        read_file(std::string(data != nullptr ? data : "tests") + "/scripts/" + file);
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
    EXPECT_NEAR(l2, r.l2_rate, 0.35)
        << "ORDER " << r.order << " errors " << runs[0].l2 << " " << runs[1].l2;
    EXPECT_NEAR(h1, r.h1_rate, 0.35)
        << "ORDER " << r.order << " errors " << runs[0].h1 << " " << runs[1].h1;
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

// ---- Eigenvalues ----------------------------------------------------------------------------

namespace {

// The Dirichlet eigenvalues of the square of side s: pi^2 (i^2 + j^2) / s^2 for the first
// four, 2, 5 (twice) and 8 times pi^2 on the unit square.
std::vector<double> square_eigenvalues(double s) {
  std::vector<double> out;
  for (double k : {2.0, 5.0, 5.0, 8.0}) out.push_back(M_PI * M_PI * k / (s * s));
  return out;
}

}  // namespace

// On uniform grids the four eigenvalues lie above those of the square as meshed and
// approach them at rate h^2 for P1 and h^4 for P2; the modes are eigenfunctions (Rayleigh
// quotient equal to the eigenvalue), each of root mean square 1 over its nodal values,
// and the two modes of the double eigenvalue are orthogonal (to the accuracy of QZ's
// vectors for a pair whose eigenvalues split only by rounding).
TEST_F(SolveRun, EigenvaluesOfTheSquareApproachFromAboveAtTheRatesOfTheirBasis) {
  control_hooks.plots = measure_modes;
  // The passes end on a relative change of 0.1 ERRLIM, kept well below the grids' errors.
  struct row {
    const char* order;
    double rate;
    const char* errlim;
  };
  for (const row& r : {row{"1", 2.0, "ERRLIM = 1e-6"}, row{"2", 4.0, "ERRLIM = 1e-8"}}) {
    std::vector<std::vector<double>> errors;
    std::vector<int32_t> nodes;
    for (const char* n : {"10", "20", "40"}) {
      const std::string log =
          run("eigen_square.pde", {{"order", r.order}, {"ngrid", n}, {"select", r.errlim}});
      ASSERT_EQ(pdedat_failed, 0) << log;
      ASSERT_EQ(eigen.lambda.size(), 4u) << log;
      EXPECT_EQ(eigen.grids, 1);
      EXPECT_NEAR(eigen.side, 1.0, 1e-5);
      const std::vector<double> exact_values = square_eigenvalues(eigen.side);
      std::vector<double> e;
      for (size_t k = 0; k < 4; ++k) {
        EXPECT_GT(eigen.lambda[k], exact_values[k])
            << "ORDER " << r.order << " NGRID " << n << " mode " << k + 1;
        EXPECT_NEAR(eigen.rayleigh[k], eigen.lambda[k], 1e-7 * eigen.lambda[k]) << "mode " << k + 1;
        EXPECT_NEAR(eigen.rms[k], 1.0, 1e-12) << "mode " << k + 1;
        e.push_back(eigen.lambda[k] - exact_values[k]);
      }
      // The pair's eigenvalues split by rounding alone; the modes of a group are made
      // orthogonal to each other, so the pair is orthogonal whatever the split.
      EXPECT_LT(std::fabs(eigen.cosine23), 1e-5) << "ORDER " << r.order << " NGRID " << n;
      errors.push_back(e);
      nodes.push_back(eigen.nodes);
    }
    for (size_t g = 1; g < errors.size(); ++g) {
      const double h_ratio = std::sqrt(static_cast<double>(nodes[g]) / nodes[g - 1]);
      for (size_t k = 0; k < 4; ++k) {
        const double rate = std::log(errors[g - 1][k] / errors[g][k]) / std::log(h_ratio);
        EXPECT_NEAR(rate, r.rate, 0.4) << "ORDER " << r.order << " mode " << k + 1 << " errors "
                                       << errors[g - 1][k] << " " << errors[g][k];
      }
    }
  }
}

namespace {
int monitor_shows = 0;

// The solve stage with the application's observer, as changed by a test.
solve_observer observed{};
uint8_t observed_solve(pde* problem, control_solve_kind kind) {
  return control_solve_stage(problem, kind, observed);
}
}  // namespace

// Requests made while the monitors of the first pass are shown (DEADTIME 0 shows them after
// every pass). A halt (the stop request the pad watches) ends the run at once: no second
// pass and no error measure of the grid. A finish request ends the passes after the current
// one, whose monitors show all four modes; the grid's error is still measured, with the
// monitors of the four modes again.
TEST_F(SolveRun, RequestsAtThePassMonitorsEndTheRun) {
  control_hooks.plots = measure_modes;
  using show = void (*)(pde*, const vectorn&, uint16_t);
  struct row {
    const char* name;
    show monitors;
    int shows;
    bool measured;
  };
  const row rows[] = {
      {"halt",
       [](pde* p, const vectorn&, uint16_t) {
         ++monitor_shows;
         p->stop = 1;
       },
       1, false},
      {"finish",
       [](pde* p, const vectorn&, uint16_t) {
         ++monitor_shows;
         p->finish = 1;
       },
       8, true},
  };
  control_hooks.solve = observed_solve;
  for (const row& r : rows) {
    monitor_shows = 0;
    observed = control_solve_observer();
    observed.show_eig_monitors = r.monitors;
    const std::string log =
        run("eigen_square.pde", {{"order", "2"}, {"ngrid", "20"}, {"select", "DEADTIME = 0"}});
    EXPECT_EQ(monitor_shows, r.shows) << r.name;
    EXPECT_NE(log.find(" Pass 1 Lambda Err="), std::string::npos) << r.name << "\n" << log;
    EXPECT_EQ(log.find(" Pass 2 Lambda Err="), std::string::npos) << r.name << "\n" << log;
    EXPECT_EQ(log.find("| GRID 1 Nodes=") != std::string::npos, r.measured) << r.name << "\n"
                                                                            << log;
  }
}

// With EISPACK off the reduced problems go to the symmetric-definite solver: the same
// eigenvalues as by QZ.
TEST_F(SolveRun, BothReducedSolversGiveTheSameEigenvalues) {
  control_hooks.plots = measure_modes;
  std::vector<double> by[2];
  const char* selects[2] = {"EISPACK = ON\n  ERRLIM = 1e-6", "EISPACK = OFF\n  ERRLIM = 1e-6"};
  for (int k = 0; k < 2; ++k) {
    const std::string log =
        run("eigen_square.pde", {{"order", "1"}, {"ngrid", "20"}, {"select", selects[k]}});
    ASSERT_EQ(pdedat_failed, 0) << log;
    by[k] = eigen.lambda;
  }
  ASSERT_EQ(by[0].size(), 4u);
  ASSERT_EQ(by[1].size(), 4u);
  for (size_t k = 0; k < 4; ++k)
    EXPECT_NEAR(by[1][k], by[0][k], 1e-6 * by[0][k]) << "mode " << k + 1;
}

// The sources of the eigenvalue terms by products with the mass matrix, and all modes
// solved with one factor of the system matrix, against the integrated sources and the
// iterative solves of every mode: the same eigenvalues and the same passes, from the same
// start. The iterative
// solves stop on the stagnation of their solution norm, which on the first passes leaves
// errors well above their tolerance: they run here with a tighter one (OVERSHOOT 1e-9).
TEST_F(SolveRun, MassMatrixAndFactorGiveTheEigenvaluesOfTheIntegratedPath) {
  control_hooks.plots = measure_modes;
  struct row {
    bool mass, factor;
    const char* select;
  };
  // TRIGINIT: every run starts from the same modes.
  const row rows[] = {{true, true, "TRIGINIT = ON"},
                      {true, false, "TRIGINIT = ON\n  OVERSHOOT = 1e-9"},
                      {false, false, "TRIGINIT = ON\n  OVERSHOOT = 1e-9"},
                      {false, true, "TRIGINIT = ON"}};
  std::vector<double> by[4];
  std::string passes[4];
  for (int k = 0; k < 4; ++k) {
    eigensol_set_fast(rows[k].mass, rows[k].factor);
    const std::string log =
        run("eigen_square.pde", {{"order", "1"}, {"ngrid", "20"}, {"select", rows[k].select}});
    eigensol_set_fast(true, true);
    ASSERT_EQ(pdedat_failed, 0) << log;
    EXPECT_TRUE(eigen.massed == rows[k].mass) << k;
    EXPECT_EQ(eigen.factored, rows[k].factor && sparsechol_available()) << k;
    by[k] = eigen.lambda;
    for (size_t at = 0; (at = log.find(" Pass ", at)) != std::string::npos; ++at)
      passes[k] += log.substr(at, log.find('=', at) - at) + ";";
  }
  for (int k = 1; k < 4; ++k) {
    ASSERT_EQ(by[k].size(), 4u);
    EXPECT_EQ(passes[k], passes[0]) << k;
    for (size_t i = 0; i < 4; ++i)
      EXPECT_NEAR(by[k][i], by[0][i], 1e-10 * by[0][i]) << "row " << k << " mode " << i + 1;
  }
  // The closed form 2, 5, 5 and 8 pi^2, from above to the accuracy of the grid.
  const double exact[4] = {2, 5, 5, 8};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_GT(by[0][i], exact[i] * M_PI * M_PI);
    EXPECT_LT(by[0][i], exact[i] * M_PI * M_PI * 1.05) << i;
  }
}

// The error of the modes of a grid taken at once, each cell's moments as coefficients of its
// node values, against the modes measured one at a time by the centre estimate: the same
// cell errors and RMS error to rounding, and with refinement the same grids. With more
// values per cell than modes (ORDER 2, four modes) the modes go one at a time.
namespace {
struct mode_errors {
  std::vector<double> cells;
  double rms = 0.0;
  bool at_once = false;
  int32_t nodes = 0;
};
mode_errors errors_found;
void measure_mode_errors(pde* p) {
  errors_found = mode_errors{};
  for (int32_t c = 1; c <= p->mesh->cells.count; ++c)
    if (p->mesh->cells(c).alive != 0) errors_found.cells.push_back(p->mesh->cells(c).error);
  errors_found.rms = p->solv->rmserr;
  errors_found.at_once = measures_modes_at_once(p, p->solv->opt.modes);
  errors_found.nodes = p->mesh->nodes.count;
}
}  // namespace

TEST_F(SolveRun, ModesMeasuredAtOnceGiveTheCellErrorsOfOneModeAtATime) {
  control_hooks.plots = measure_mode_errors;
  struct row {
    const char *order, *ngrid, *select;
    bool at_once;
  };
  const row rows[] = {
      {"1", "20", "TRIGINIT = ON", true},
      {"2", "8", "MODES = 10\n  TRIGINIT = ON", true},
      {"1", "8", "MODES = 6\n  TRIGINIT = ON\n  REGRID = ON\n  ERRLIM = 3e-3", true},
      {"2", "8", "TRIGINIT = ON", false}};
  for (const row& r : rows) {
    mode_errors by[2];
    for (int k = 0; k < 2; ++k) {
      measures_set_modes_at_once(k == 0);
      const std::string log =
          run("eigen_square.pde", {{"order", r.order}, {"ngrid", r.ngrid}, {"select", r.select}});
      measures_set_modes_at_once(true);
      ASSERT_EQ(pdedat_failed, 0) << log;
      by[k] = errors_found;
    }
    EXPECT_EQ(by[0].at_once, r.at_once) << r.order << " " << r.select;
    EXPECT_FALSE(by[1].at_once);
    ASSERT_EQ(by[0].cells.size(), by[1].cells.size()) << r.select;
    EXPECT_EQ(by[0].nodes, by[1].nodes) << r.select;
    const double top = *std::max_element(by[1].cells.begin(), by[1].cells.end());
    ASSERT_GT(top, 0.0);
    for (size_t c = 0; c < by[0].cells.size(); ++c)
      ASSERT_NEAR(by[0].cells[c], by[1].cells[c], 1e-12 * top) << r.select << " cell " << c + 1;
    EXPECT_NEAR(by[0].rms, by[1].rms, 1e-12 * by[1].rms) << r.select;
  }
}

// ---- Time-dependent problems --------------------------------------------------------------

namespace {

// The end of a time run, as the plot stage finds it.
struct run_end {
  double time = 0.0, dt = 0.0;
  uint8_t stop = 0;
  timsolve_counts counts{};
};
run_end finished;
std::vector<double> drawn_at;  // the times at which time records drew their plots

void measure_time_run(pde* p) {
  measure(p);
  finished = run_end{p->time, p->solv->dt, p->stop, timsolve_last_counts(p)};
}

// The L2 norm of exp(-2 pi^2 t) sin(pi x) sin(pi y) on the unit square.
double heat_norm(double t) { return 0.5 * std::exp(-2.0 * M_PI * M_PI * t); }

}  // namespace

class TimeRun : public SolveRun {
 protected:
  void SetUp() override {
    SolveRun::SetUp();
    control_hooks.plots = measure_time_run;
    finished = run_end{};
    drawn_at.clear();
  }
  void TearDown() override {
    timsolve_set_reuse(true);
    timsolve_set_kept_residual(true);
    timsolve_set_refiner(nullptr);
    SolveRun::TearDown();
  }
  // The heat script of tests/scripts to time end, with the SELECT lines, the TIME tail (BY
  // and HALT) and the plot sections given; the exact solution at end is measured against.
  std::string heat(const std::string& order, const std::string& ngrid, const std::string& select,
                   double end, const std::string& by, const std::string& plots = "") {
    exact = [end](double x, double y) {
      return std::exp(-2.0 * M_PI * M_PI * end) * std::sin(M_PI * x) * std::sin(M_PI * y);
    };
    exact_x = [end](double x, double y) {
      return M_PI * std::exp(-2.0 * M_PI * M_PI * end) * std::cos(M_PI * x) * std::sin(M_PI * y);
    };
    exact_y = [end](double x, double y) {
      return M_PI * std::exp(-2.0 * M_PI * M_PI * end) * std::sin(M_PI * x) * std::cos(M_PI * y);
    };
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", end);
    return run("heat.pde", {{"order", order},
                            {"ngrid", ngrid},
                            {"select", select},
                            {"end", text},
                            {"by", by},
                            {"plots", plots}});
  }
};

// FIXDT on a fine P2 mesh: the error at t = 0.125 halves its step with order 2 for TCENTER
// 0.5 and order 1 for TCENTER 1 and the default 2/3, whose error is about a third of the
// implicit one's ((theta - 1/2) of the leading term). A fixed step is never changed nor
// rejected, and T is formed once for the whole linear run.
TEST_F(TimeRun, FixedStepsConvergeAtTheOrderOfTheirCentring) {
  struct row {
    const char* tcenter;
    double rate;
  };
  std::vector<double> at_01;
  for (const row r : {row{"TCENTER = 0.5", 2.0}, row{"TCENTER = 1", 1.0}, row{"", 1.0}}) {
    std::vector<double> errors;
    // Steps and times of binary fractions: every h = t_{n+1} - t_n is the same double.
    for (const char* by : {"BY 0.0078125", "BY 0.00390625"}) {
      const std::string select =
          std::string("FIXDT\n  REGRID = OFF\n  SMOOTHINIT = OFF\n  ") + r.tcenter;
      const std::string log = heat("2", "20", select, 0.125, by);
      ASSERT_EQ(pdedat_failed, 0) << log;
      errors.push_back(last.l2);
      const double dt = std::atof(by + 3);
      EXPECT_DOUBLE_EQ(finished.dt, dt) << r.tcenter << " " << by;
      EXPECT_EQ(finished.time, 0.125) << r.tcenter << " " << by;
      const timsolve_counts& n = finished.counts;
      EXPECT_EQ(n.rejected, 0) << r.tcenter;
      EXPECT_EQ(n.steps, static_cast<int32_t>(std::lround(0.125 / dt))) << r.tcenter << " " << by;
      EXPECT_EQ(n.formed, 1) << r.tcenter << " " << by;
    }
    at_01.push_back(errors[1]);
    const double rate = std::log2(errors[0] / errors[1]);
    EXPECT_NEAR(rate, r.rate, 0.25) << r.tcenter << " errors " << errors[0] << " " << errors[1];
  }
  EXPECT_LT(at_01[0], 0.1 * at_01[1]) << "Crank-Nicolson far below backward Euler";
  EXPECT_NEAR(at_01[2] / at_01[1], 1.0 / 3.0, 0.08) << at_01[2] << " " << at_01[1];
}

// Keeping T and its preconditioner while h, J and C stay gives the very numbers that
// forming them on every step gives.
TEST_F(TimeRun, KeepingTheStepMatrixChangesNoBit) {
  std::vector<double> values[2];
  for (int k = 0; k < 2; ++k) {
    timsolve_set_reuse(k == 0);
    control_hooks.plots = [](pde* p) {
      measure_time_run(p);
      drawn_at.assign(&p->solution(1)(1), &p->solution(1)(1) + p->solution(1).length);
    };
    const std::string log = heat("2", "8", "FIXDT\n  REGRID = OFF", 0.078125, "BY 0.015625");
    ASSERT_EQ(pdedat_failed, 0) << log;
    EXPECT_EQ(finished.counts.formed, k == 0 ? 1 : 5);
    values[k] = drawn_at;
  }
  ASSERT_EQ(values[0].size(), values[1].size());
  for (size_t i = 0; i < values[0].size(); ++i)
    ASSERT_EQ(values[0][i], values[1][i]) << "node " << i + 1;
}

// The residual by products with the kept cell matrices, and only the sources that move with
// the time integrated again, against the residual and sources integrated on every step: the
// same steps (each log line of the controller's decisions), and the same values to 1e-10
// of their size. The rows cover refinement (a fresh assembly after each regrid), fixed and
// controlled steps, a source in time, convection and an affine flux condition.
TEST_F(TimeRun, KeptCellMatricesGiveTheStepsOfTheIntegratedResidual) {
  struct row {
    const char* script;
    std::vector<std::pair<std::string, std::string>> subs;
  };
  const row rows[] = {
      // The controlled rows at a coarse ERRLIM: the paths are compared step by step, and a
      // few dozen steps show every kind of step (accepted, rejected, regridded).
      {"heat.pde",
       {{"order", "2"},
        {"ngrid", "8"},
        {"select", "ERRLIM = 1e-2"},
        {"end", "0.05"},
        {"by", ""},
        {"plots", ""}}},
      {"heat.pde",
       {{"order", "1"},
        {"ngrid", "12"},
        {"select", "FIXDT\n  REGRID = OFF"},
        {"end", "0.02"},
        {"by", "BY 0.002"},
        {"plots", ""}}},
      {"heat_terms.pde",
       {{"order", "2"},
        {"ngrid", "8"},
        {"select", "ERRLIM = 1e-2"},
        {"convection", "DX(U)"},
        {"source", "SIN(10*T)*X + 2*Y"},
        {"end", "0.05"},
        {"by", ""}}},
      {"heat_terms.pde",
       {{"order", "1"},
        {"ngrid", "10"},
        {"select", "REGRID = OFF\n  ERRLIM = 1e-2"},
        {"convection", "0"},
        {"source", "3*X*Y"},
        {"end", "0.05"},
        {"by", ""}}},
  };
  for (const row& r : rows) {
    std::vector<double> values[2];
    std::vector<std::string> steps[2];
    timsolve_counts counts[2];
    for (int k = 0; k < 2; ++k) {
      timsolve_set_kept_residual(k == 0);
      control_hooks.plots = [](pde* p) {
        measure_time_run(p);
        drawn_at.assign(&p->solution(1)(1), &p->solution(1)(1) + p->solution(1).length);
      };
      const std::string log = run(r.script, r.subs);
      timsolve_set_kept_residual(true);
      ASSERT_EQ(pdedat_failed, 0) << log;
      counts[k] = finished.counts;
      values[k] = drawn_at;
      for (size_t at = 0; (at = log.find("Step ", at)) != std::string::npos; ++at)
        steps[k].push_back(log.substr(at, log.find('\n', at) - at));
    }
    const std::string what = std::string(r.script) + " " + r.subs[2].second;
    EXPECT_GT(counts[0].kept, 0) << what;
    EXPECT_EQ(counts[1].kept, 0) << what;
    EXPECT_EQ(counts[0].steps, counts[1].steps) << what;
    EXPECT_EQ(counts[0].rejected, counts[1].rejected) << what;
    EXPECT_EQ(steps[0], steps[1]) << what;
    ASSERT_EQ(values[0].size(), values[1].size()) << what;
    double size = 0.0;
    for (double v : values[1]) size = std::max(size, std::fabs(v));
    for (size_t i = 0; i < values[0].size(); ++i)
      ASSERT_NEAR(values[0][i], values[1][i], 1e-10 * size) << what << " node " << i + 1;
  }
}

// Whether a run keeps its matrices comes from the classes of its equations: a linear one
// with fixed coefficients does, whatever its sources; a nonlinear one and one whose
// coefficient depends on the time integrate every step as before.
TEST_F(TimeRun, OnlyLinearEquationsWithFixedCoefficientsKeepTheirMatrices) {
  struct row {
    const char* convection;
    const char* source;
    bool kept;
  };
  static uint8_t fixed = 0;
  control_hooks.plots = [](pde* p) {
    measure_time_run(p);
    fixed = p->decl.fixedoperator;
  };
  for (const row& r : {row{"0", "SIN(T)", true}, row{"U^2", "0", false},
                       row{"(1 + T)*DX(U)", "0", false}, row{"DX(U)/(1 + U)", "1", false}}) {
    const std::string log = run("heat_terms.pde", {{"order", "1"},
                                                   {"ngrid", "6"},
                                                   {"select", "REGRID = OFF"},
                                                   {"convection", r.convection},
                                                   {"source", r.source},
                                                   {"end", "0.01"},
                                                   {"by", ""}});
    ASSERT_EQ(pdedat_failed, 0) << log;
    EXPECT_EQ(fixed != 0, r.kept) << r.convection;
    EXPECT_EQ(finished.counts.kept > 0, r.kept) << r.convection;
  }
}

// The controller alone (REGRID off): each step is held to its share of ERRLIM by the local
// error of its own order (the first-order term for TCENTER 2/3 and 1, the third-order one
// for 1/2), so the error at the end stays within a small multiple of ERRLIM for every
// centring, and the steps grow in number as ERRLIM falls.
TEST_F(TimeRun, TheStepControllerKeepsTheErrorNearErrlim) {
  for (const char* tcenter : {"TCENTER = 0.5", "", "TCENTER = 1"}) {
    int32_t steps = 0;
    for (const double limit : {1e-2, 3e-3}) {
      char select[96];
      std::snprintf(select, sizeof select, "REGRID = OFF\n  SMOOTHINIT = OFF\n  %s\n  ERRLIM = %g",
                    tcenter, limit);
      const std::string log = heat("2", "10", select, 0.1, "");
      ASSERT_EQ(pdedat_failed, 0) << log;
      const double error = last.l2 / heat_norm(0.1);
      EXPECT_LT(error, 10 * limit) << select << "\n" << log;
      EXPECT_NEAR(finished.time, 0.1, 1e-12) << select;
      EXPECT_GT(finished.counts.steps, steps) << select;
      steps = finished.counts.steps;
    }
  }
}

// Plot times are landed on exactly, whatever the controller's steps.
TEST_F(TimeRun, PlotTimesAreMetExactly) {
  observed = control_solve_observer();
  observed.time_plots = [](pde* p, const vectorn&) { drawn_at.push_back(p->time); };
  control_hooks.solve = observed_solve;
  const std::string log =
      heat("1", "8", "REGRID = OFF", 0.1, "", "PLOTS\n  FOR T = 0.0123, 0.05 0.0777\n  CONTOUR(U)");
  control_hooks.solve = control_default_hooks().solve;
  ASSERT_EQ(pdedat_failed, 0) << log;
  const std::vector<double> expected{0.0123, 0.05, 0.0777};
  EXPECT_EQ(drawn_at, expected) << log;
}

// The minimum step: the HALT step of the script, and without one a step too small for the
// time span, end the run with "Timestep is below threshold" and the halted state.
TEST_F(TimeRun, AStepBelowTheMinimumHaltsTheRun) {
  // In batch mode the message is a log line and ends the problem.
  std::string log = heat("1", "6", "REGRID = OFF", 0.1, "BY 0.01 HALT 0.05");
  EXPECT_EQ(finished.stop, 0) << "the plot stage is not reached";
  EXPECT_NE(log.find("HALT: Timestep is below threshold"), std::string::npos) << log;
  // Without HALT: an error limit that cuts the first step below a 1e-12 part of the span.
  log = heat("1", "6", "REGRID = OFF\n  ERRLIM = 1e-15", 0.1, "");
  EXPECT_EQ(finished.stop, 0) << "the plot stage is not reached";
  EXPECT_NE(log.find("HALT: Timestep is below threshold"), std::string::npos) << log;
}

// A time range that is empty or reversed is refused before the first step.
TEST_F(TimeRun, AnEmptyTimeRangeIsRefused) {
  const std::string log = heat("1", "6", "REGRID = OFF", 0.0, "");
  EXPECT_EQ(pdedat_failed, 1) << log;
  EXPECT_NE(log.find("ERROR: The time range is empty: ENDTIME 0 must be above STARTTIME 0"),
            std::string::npos)
      << log;
}

// The default settings, adaptive in time and space, against the closed form: the default
// TCENTER 2/3 is first order, its controller holds the first-order error of each step to
// its share of ERRLIM, and the initial refinement holds the smoothed initial values to
// ERRLIM: the error at the end is within a few times ERRLIM.
TEST_F(TimeRun, TheHeatEquationWithDefaultSettingsFollowsItsClosedForm) {
  const std::string log = heat("2", "10", "", 0.1, "");
  ASSERT_EQ(pdedat_failed, 0) << log;
  EXPECT_LT(last.l2 / heat_norm(0.1), 0.01) << log;
  EXPECT_NEAR(last.at_centre, std::exp(-0.2 * M_PI * M_PI), 0.01 * std::exp(-0.2 * M_PI * M_PI))
      << log;
  EXPECT_NEAR(finished.time, 0.1, 1e-12);
  EXPECT_NE(log.find("| Step 1 Time="), std::string::npos) << log;
}

// Solves cut short by ITERATE 1 say so, with their status and residual, and the run goes on.
TEST_F(TimeRun, UnconvergedStepSolvesAreLogged) {
  const std::string log = heat("2", "10", "ITERATE = 1\n  FIXDT\n  REGRID = OFF", 0.02, "BY 0.01");
  ASSERT_EQ(pdedat_failed, 0) << log;
  EXPECT_NE(log.find("| Warning: the first-derivative solve at cycle 0 ended"), std::string::npos)
      << log;
  EXPECT_NE(log.find("| Warning: the time-step solve at cycle 1 ended"), std::string::npos) << log;
  EXPECT_NE(log.find("relative residual"), std::string::npos) << log;
  EXPECT_EQ(finished.time, 0.02);
}

// GALERKIN_ERROR and CENTER_ERROR in a time run: the step residual of both states against
// the step's source, at the nodes or against each cell's bubble. A linear field that the
// equation keeps has none (to the solve's tolerance) and stays exact; the decaying sine has
// cell errors.
TEST_F(TimeRun, TheStepResidualMeasuresVanishForAFieldThatStays) {
  for (const char* estimator : {"GALERKIN_ERROR", "CENTER_ERROR"}) {
    exact = [](double x, double y) { return 1 + 2 * x - y; };
    exact_x = [](double, double) { return 2.0; };
    exact_y = [](double, double) { return -1.0; };
    for (const char* order : {"1", "2"}) {
      const std::string log = run("heat_linear.pde", {{"select", estimator}, {"order", order}});
      ASSERT_EQ(pdedat_failed, 0) << log;
      EXPECT_LT(last.rms, 1e-6) << estimator << " ORDER " << order << "\n" << log;
      EXPECT_LT(last.l2, 1e-6) << estimator << " ORDER " << order;
      EXPECT_NEAR(finished.time, 0.1, 1e-12);
    }
    const std::string log = heat("2", "10", std::string(estimator) + "\n  REGRID = OFF", 0.1, "");
    ASSERT_EQ(pdedat_failed, 0) << log;
    EXPECT_GT(last.rms, 1e-6) << estimator << "\n" << log;
  }
}

namespace {

// What the mid-run refiner did: the cycle it split at, the vectors it was handed, and
// whether each of them held a value at every node afterwards.
struct regrid_log {
  uint32_t cycle = 0;
  int32_t vectors = 0, before = 0, after = 0;
  bool all_sized = false;
};
regrid_log regridded;

// At the third accepted step, every live triangle split at its centroid, each listed vector
// taking there the mean of the cell's vertices (exact for a linear field); later calls, and
// the initial refinement's, change nothing.
int32_t split_once(pde* problem, meshes& mesh, double, double, int32_t, vectorvd& values, uint8_t) {
  if (problem->solv->cycle != 3 || regridded.cycle != 0) return 0;
  regridded.cycle = problem->solv->cycle;
  regridded.vectors = values.length;
  regridded.before = mesh.nodes.count;
  const int32_t cells = mesh.cells.count;
  for (int32_t c = 1; c <= cells; ++c) {
    if (mesh.cells(c).alive == 0) continue;
    const int32_t k[3] = {mesh.cells(c).nodes(1), mesh.cells(c).nodes(2), mesh.cells(c).nodes(3)};
    const double x = (mesh.nodes(k[0]).x + mesh.nodes(k[1]).x + mesh.nodes(k[2]).x) / 3;
    const double y = (mesh.nodes(k[0]).y + mesh.nodes(k[1]).y + mesh.nodes(k[2]).y) / 3;
    const int32_t node = meshes_new_node(mesh, x, y, 0.0, 0);
    for (int32_t r = 1; r <= values.length; ++r) {
      vectord& u = *values(r);
      vectord_resize(u, node, std::max(node, u.capacity));
      u(node) = (u(k[0]) + u(k[1]) + u(k[2])) / 3;
    }
    refine2_radial_split_tri3(mesh, c, node);
  }
  regridded.after = mesh.nodes.count;
  regridded.all_sized = true;
  for (int32_t r = 1; r <= values.length; ++r)
    regridded.all_sized &= values(r)->length == mesh.nodes.count;
  return cells;
}

}  // namespace

// A regrid in mid-run carries the seven vectors of the time state (u, the derivative, the
// accepted values and the earlier levels) to the new nodes: a linear field stays exact on
// the refined mesh, and the run goes on to its end there.
TEST_F(TimeRun, AMidRunRegridCarriesTheTimeState) {
  regridded = regrid_log{};
  timsolve_set_refiner(split_once);
  exact = [](double x, double y) { return 1 + 2 * x - y; };
  exact_x = [](double, double) { return 2.0; };
  exact_y = [](double, double) { return -1.0; };
  const std::string log = run("heat_linear.pde", {{"select", "REGRID = ON"}, {"order", "1"}});
  ASSERT_EQ(pdedat_failed, 0) << log;
  EXPECT_EQ(regridded.cycle, 3u);
  EXPECT_EQ(regridded.vectors, 7);
  EXPECT_TRUE(regridded.all_sized);
  EXPECT_GT(regridded.after, regridded.before);
  EXPECT_EQ(last.nodes, regridded.after) << log;
  EXPECT_LT(last.l2, 1e-9) << log;
  EXPECT_NEAR(finished.time, 0.1, 1e-12);
}

// A nonlinear run whose corrector iterates (NRUPDATE 6, two variables, steps of 1): after J
// and C are assembled again in mid-step, T and its preconditioner are formed again with the
// new row scale, and the corrector converges to the implicit step, whose values the
// recursion u - u_n = -h (theta u^2 + (1 - theta) u_n^2) gives in closed form.
TEST_F(TimeRun, ANonlinearCorrectorFormsTAgainAfterEachReassembly) {
  const double theta = 2.0 / 3.0, h = 1.0;
  double u = 1.0;
  for (int n = 0; n < 4; ++n) {
    const double c = u - (1.0 - theta) * h * u * u;
    u = (-1.0 + std::sqrt(1.0 + 4.0 * theta * h * c)) / (2.0 * theta * h);
  }
  exact = [u](double, double) { return u; };
  exact_x = exact_y = [](double, double) { return 0.0; };
  const std::string log = run("decay.pde", {{"nrupdate", "6"}, {"by", "1"}});
  ASSERT_EQ(pdedat_failed, 0) << log;
  const timsolve_counts& n = finished.counts;
  EXPECT_EQ(n.steps, 4);
  EXPECT_GT(n.formed, n.steps) << log;
  // The corrector stops at a hundredth of its first correction; one linear solve alone is
  // off by more than the value itself here.
  EXPECT_LT(last.l2, 1e-3 * u) << "the implicit step's value " << u;
}
