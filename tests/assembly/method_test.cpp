// Method set-up: the switch tables, refused options, the nonsymmetric switch, preconditioner
// fallbacks, the time weight and its Gauss-Jacobi rules, scaling; and the variable ranges.
#include <cmath>
#include <functional>

#include "assembly/coupling.h"
#include "assembly/loading.h"
#include "assembly/measures.h"
#include "assembly/sysdat.h"
#include "assembly_fixture.h"
#include "linalg/sparsecg.h"
#include "mesh/mesh_fixture.h"
#include "runtime/vem.h"
#include "symbolic/constrn.h"

namespace {

// An option byte has three values in these tests: 0 leaves the choice to the set-up, 1 is an
// explicit off and 2 an explicit on. In the table below ICCG at 1 gives another preconditioner
// than ICCG left at 0.
constexpr uint8_t kOff = 1, kOn = 2;

// Holds at most one heap matrix at a time. A test that builds several must free the current one
// and null matrix_ before it calls dense() again, because dense() overwrites the pointer.
class Method : public AssemblyTest {
 protected:
  // The rows are reached through the matrix record, so they are freed before the record itself.
  // The base class is torn down last.
  void TearDown() override {
    if (matrix_ != nullptr) {
      sparsemx_free(*matrix_, true);
      vem_free(matrix_);
    }
    AssemblyTest::TearDown();
  }
  // A dense n x n system matrix on n / nvars nodes without cells (the mesh only grows).
  const sparsemx& dense(std::initializer_list<std::initializer_list<double>> rows) {
    // The row count is the number of unknowns, so two rows are one node with two variables or two
    // nodes with one variable.
    const int32_t n = static_cast<int32_t>(rows.size());
    while (mesh().nodes.count < n / problem_->nvars) mfix::add_node(mesh(), mesh().nodes.count, 0);
    // Nodes are added but not removed. A case that needs fewer nodes than an earlier one in the
    // same test fails here, so cases must come in order of growing node count.
    EXPECT_EQ(mesh().nodes.count, n / problem_->nvars);
    // The placement new starts an empty, zeroed sparsemx in the allocated storage, so the resize
    // after it works on a defined record.
    vem_alloc(matrix_, 1);
    ::new (static_cast<void*>(matrix_)) sparsemx{};
    sparsemx_resize(*matrix_, n, n);
    int32_t i = 0;
    for (auto row : rows) {
      // Matrix indices start at 1, hence the increments before use. Zeros in the braces are passed
      // to the store as well.
      ++i;
      int32_t j = 0;
      for (double v : row) sparsemx_storex(*matrix_, i, ++j, v);
    }
    return *matrix_;
  }
  sparsemx* matrix_ = nullptr;
};

// All rows run on the same problem, so each one starts by clearing what an earlier row may have
// set. The last three columns are the codes expected in opt.estimator, opt.method[0] and
// opt.method[1].
TEST_F(Method, SwitchesChooseEstimatorMethodAndPreconditioner) {
  struct row {
    const char* what;
    uint16_t nvars, dim;
    std::function<void(pde&)> set;
    uint8_t estimator, method, precon;
  };
  const row rows[] = {
      {"steady 2D, two variables", 2, 2, [](pde&) {}, 2, 0, 4},
      {"time dependent, one variable", 1, 2, [](pde& p) { p.timedep = 1; }, 0, 0, 1},
      {"steady 3D, two variables", 2, 3, [](pde&) {}, 2, 0, 3},
      {"ICCG off, one variable", 1, 2, [](pde& p) { p.sys->opt.iccg = kOff; }, 2, 0, 1},
      {"LANCZOS, two variables", 2, 2, [](pde& p) { p.sys->opt.lanczos = kOn; }, 2, 1, 3},
      {"LANCZOS, BIPRECON off", 2, 2,
       [](pde& p) {
         // Without BIPRECON off, LANCZOS with two variables gives preconditioner 3, as in the row
         // above. The explicit off brings it to 1.
         p.sys->opt.lanczos = kOn;
         p.sys->opt.biprecon = kOff;
       },
       2, 1, 1},
      {"VANDENBERG, one variable", 1, 2, [](pde& p) { p.sys->opt.vandenberg = kOn; }, 2, 2, 2},
      {"VANDENBERG, two variables", 2, 2, [](pde& p) { p.sys->opt.vandenberg = kOn; }, 2, 2, 3},
      {"PRECONDITION off", 2, 2,
       [](pde& p) {
         // PRECONDITION off wins over an explicit DIPRECON: the code is 0, not the 1 that DIPRECON
         // gives.
         p.sys->opt.precondition = kOff;
         p.sys->opt.diprecon = kOn;
       },
       2, 0, 0},
      {"DIPRECON", 2, 2,
       [](pde& p) {
         // DIPRECON also wins over an explicit ICCG, so the code is 1 rather than 4.
         p.sys->opt.diprecon = kOn;
         p.sys->opt.iccg = kOn;
       },
       2, 0, 1},
      {"ATAPRECON", 2, 2, [](pde& p) { p.sys->opt.ataprecon = kOn; }, 2, 0, 2},
      {"BIPRECON", 1, 2, [](pde& p) { p.sys->opt.biprecon = kOn; }, 2, 0, 3},
      {"BANDLU", 1, 2, [](pde& p) { p.decl.bandcount = 10; }, 2, 0, 5},
      {"CENTER_ERROR over GALERKIN_ERROR", 1, 2,
       [](pde& p) {
         // A time dependent problem would get estimator 0 and GALERKIN_ERROR would give 1.
         // CENTER_ERROR overrides both with 2.
         p.timedep = 1;
         p.sys->opt.center_error = kOn;
         p.sys->opt.galerkin_error = kOn;
       },
       2, 0, 1},
      {"GALERKIN_ERROR", 1, 2,
       [](pde& p) {
         // With both set, GALERKIN_ERROR decides: 1, not the 0 of CURVATURE_ERROR.
         p.sys->opt.galerkin_error = kOn;
         p.sys->opt.curvature_error = kOn;
       },
       1, 0, 4},
      {"CURVATURE_ERROR", 1, 2, [](pde& p) { p.sys->opt.curvature_error = kOn; }, 0, 0, 4},
  };
  for (const row& c : rows) {
    pde& p = *problem_;
    // Clearing must come before c.set, which then switches on just what its row names. A byte
    // option added to the table's setters has to be added to this list too.
    for (uint8_t* s : {&p.timedep, &p.sys->opt.iccg, &p.sys->opt.lanczos, &p.sys->opt.biprecon,
                       &p.sys->opt.vandenberg, &p.sys->opt.precondition, &p.sys->opt.diprecon,
                       &p.sys->opt.ataprecon, &p.sys->opt.center_error, &p.sys->opt.galerkin_error,
                       &p.sys->opt.curvature_error, &p.sys->opt.reorder})
      *s = 0;
    p.decl.bandcount = 0;
    variables(c.nvars);
    p.dim = c.dim;
    c.set(p);
    coupling_set_method(problem_);
    EXPECT_EQ(p.sys->opt.estimator, c.estimator) << c.what;
    EXPECT_EQ(p.sys->opt.method[0], c.method) << c.what;
    EXPECT_EQ(p.sys->opt.method[1], c.precon) << c.what;
  }
  // Runs on what the last row left behind: one variable, steady, 2D, with CURVATURE_ERROR still
  // on.
  problem_->sys->opt.iccg = kOn;
  coupling_set_method(problem_);
  EXPECT_EQ(problem_->sys->opt.reorder, 1) << "ICCG renumbers";
}

TEST_F(Method, OptionsThatCannotSolveAreRefusedAtSetUp) {
  problem_->sys->opt.fill_lu = kOn;
  EXPECT_EQ(script_error([&] { coupling_set_method(problem_); }),
            "ERROR: SELECT FILL_LU: the fill-in LU method is not available, choose another method");
  // Each refused option is cleared before the next is tried, since a leftover would still be a
  // reason to refuse.
  problem_->sys->opt.fill_lu = 0;
  problem_->sys->opt.vandenberg = kOn;
  problem_->sys->opt.iccg = kOn;
  EXPECT_EQ(script_error([&] { coupling_set_method(problem_); }),
            "ERROR: SELECT VANDENBERG with ICCG: the normal-equations method cannot use the "
            "incomplete factor");
  problem_->sys->opt.vandenberg = problem_->sys->opt.iccg = 0;
  // BANDLU alone is accepted in the switch table above, so it is the constraint added next that
  // makes this set-up fail.
  problem_->decl.bandcount = 10;
  constrn_new_constraint(defs().constraints);
  EXPECT_EQ(script_error([&] { coupling_set_method(problem_); }),
            "ERROR: BANDLU Cannot Support Constraints");
}

// An explicit ICCG or ATAPRECON survives the switch with its code 4 or 2. With neither, two
// variables get 3 and one variable gets 1.
TEST_F(Method, ANonsymmetricSystemSwitchesOnceToBiCG) {
  struct row {
    const char* what;
    uint16_t nvars;
    std::function<void(pde&)> set;
    uint8_t precon;
  };
  const row rows[] = {
      {"two variables", 2, [](pde&) {}, 3},
      {"ICCG on", 2, [](pde& p) { p.sys->opt.iccg = kOn; }, 4},
      {"one variable", 1, [](pde&) {}, 1},
      {"one variable, ATAPRECON", 1, [](pde& p) { p.sys->opt.ataprecon = kOn; }, 2},
  };
  for (const row& c : rows) {
    pde& p = *problem_;
    p.sys->opt.iccg = p.sys->opt.ataprecon = 0;
    variables(c.nvars);
    c.set(p);
    coupling_set_method(problem_);
    // The flag is cleared after coupling_set_method, so check_symmetry has to revise a choice that
    // has already been made.
    p.sys->opt.symmetric = 0;
    check_symmetry(problem_);
    EXPECT_EQ(p.sys->opt.method[0], sparsecg_lanczos) << c.what;
    EXPECT_EQ(p.sys->opt.method[1], c.precon) << c.what;
    // No row expects 0, so it serves as a marker: a second switch would overwrite it with the
    // row's code.
    p.sys->opt.method[1] = 0;
    check_symmetry(problem_);
    EXPECT_EQ(p.sys->opt.method[1], 0) << "switched once: " << c.what;
  }
}

TEST_F(Method, FailedFactorsFallBackInsteadOfBreakingTheSolve) {
  struct row {
    const char* what;
    uint16_t nvars;
    uint8_t method, precon;
    // An initializer_list does not own its elements. They live as long as the table because they
    // are written in its braces; a row copied out to outlive the table would dangle.
    std::initializer_list<std::initializer_list<double>> a;
    uint8_t after;
  };
  // {{0, 1}, {1, 0}} has a zero first pivot, but as a 2 x 2 node block its determinant is -1, so
  // the block form still works. {{1, 1}, {1, 1}} has determinant 0 and leaves just the diagonal.
  // For {{1, 2}, {2, 1}} the second Cholesky pivot is 1 - 2 * 2 = -3, which has no real root.
  const row rows[] = {
      {"zero ILU pivot, two variables",
       2,
       sparsecg_lanczos,
       sparsecg_luprecon,
       {{0, 1}, {1, 0}},
       sparsecg_biprecon},
      {"singular node block",
       2,
       sparsecg_orthomin,
       sparsecg_biprecon,
       {{1, 1}, {1, 1}},
       sparsecg_diprecon},
      {"zero band pivot, two variables",
       2,
       sparsecg_lanczos,
       sparsecg_bluprecon,
       {{0, 1}, {1, 0}},
       sparsecg_biprecon},
      {"indefinite incomplete Cholesky, one variable",
       1,
       sparsecg_orthomin,
       sparsecg_luprecon,
       {{1, 2}, {2, 1}},
       sparsecg_diprecon},
  };
  for (const row& c : rows) {
    variables(c.nvars);
    const sparsemx& a = dense(c.a);
    // Method and preconditioner are set directly, without coupling_set_method, so that the factor
    // named in the row is the one that gets built.
    problem_->sys->opt.method[0] = c.method;
    problem_->sys->opt.method[1] = c.precon;
    coupling_build_precon(problem_, a);
    EXPECT_EQ(problem_->sys->opt.method[1], c.after) << c.what;
    for (int32_t i = 1; i <= problem_->sys->mvec.diagprecon.length; ++i)
      EXPECT_TRUE(std::isfinite(problem_->sys->mvec.diagprecon(i))) << c.what;
    // The reference a dies with the record. The null keeps TearDown from freeing the matrix a
    // second time.
    sparsemx_free(*matrix_, true);
    vem_free(matrix_);
    matrix_ = nullptr;
  }
}

TEST_F(Method, TcenterRoundsToTheNearestRationalWeight) {
  problem_->timedep = 1;
  // The expected weights have the form (m + 1) / (m + 2), from 1/2 at m = 0 to 6/7 at m = 5, or
  // are 1. For 0.87 the nearest such fraction is 7/8, one step past the last row, and the result
  // is 1 although 6/7 is closer than 1.
  const double cases[][2] = {{0.5, 0.5},        {0.7, 2.0 / 3.0}, {0.8, 0.8},
                             {0.86, 6.0 / 7.0}, {0.87, 1.0},      {0.9, 1.0}};
  for (const auto& c : cases) {
    // tcenter is input and output at once: the call replaces the requested weight by the rounded
    // one, so it is set anew for each case.
    problem_->sys->opt.tcenter = c[0];
    coupling_build_weights(problem_);
    EXPECT_DOUBLE_EQ(problem_->sys->opt.tcenter, c[1]) << c[0];
  }
}

TEST_F(Method, GaussJacobiRowsIntegrateTheirWeightTimesDegreeNineExactly) {
  for (int m = 0; m <= 5; ++m) {
    double x[5], w[5];
    coupling_gauss_jacobi(m, x, w);
    // Five nodes integrate polynomials up to degree 2 * 5 - 1 = 9, so j stops there. At j = 0 the
    // sum must be 1, which fixes the scale of the weights; m = 2, j = 3 gives 3/6 = 0.5.
    for (int j = 0; j <= 9; ++j) {
      double sum = 0.0;
      for (int k = 0; k < 5; ++k) sum += w[k] * std::pow(x[k], j);
      // (m + 1) times the integral of t^(m + j) over [0, 1].
      EXPECT_NEAR(sum, (m + 1.0) / (m + j + 1.0), 1e-14) << "m=" << m << " j=" << j;
    }
  }
  // For m = 0 the weight is constant and the rule is Gauss-Legendre moved to [0, 1]. The reference
  // values have ten decimals, hence the tolerance of 1e-9.
  const double legendre[2][5] = {
      {0.046910077, 0.2307653449, 0.5, 0.7692346551, 0.953089923},
      {0.1184634425, 0.2393143352, 0.2844444444, 0.2393143352, 0.1184634425}};
  // These weights add up to 1/2, the integral of t over [0, 1], while the function's add up to 1.
  // The comparison therefore doubles them, and the tolerance with them.
  const double row1[2][5] = {
      {0.0985350858, 0.3045357266, 0.5620251898, 0.8019865821, 0.9601901429},
      {0.0157479145, 0.0739088701, 0.1463869871, 0.1671746381, 0.0967815902}};
  double x[5], w[5];
  coupling_gauss_jacobi(0, x, w);
  for (int k = 0; k < 5; ++k) {
    EXPECT_NEAR(x[k], legendre[0][k], 1e-9);
    EXPECT_NEAR(w[k], legendre[1][k], 1e-9);
  }
  coupling_gauss_jacobi(1, x, w);
  for (int k = 0; k < 5; ++k) {
    EXPECT_NEAR(x[k], row1[0][k], 1e-9);
    EXPECT_NEAR(w[k], 2 * row1[1][k], 2e-9);
  }
}

TEST_F(Method, OnlyTimeTermsGetTheFivePointSourceRule) {
  variables(2);
  problem_->timedep = 1;
  vectorb_resize(problem_->decl.eqntime, 2, 2);
  problem_->decl.eqntime(1) = 1;
  problem_->decl.eqntime(2) = 0;
  // 0.7 rounds to 2/3, which is (m + 1) / (m + 2) for m = 1, so the rule must be row 1 of the
  // Gauss-Jacobi set.
  problem_->sys->opt.tcenter = 0.7;
  coupling_build_weights(problem_);
  double x[5], w[5], gx[5], gw[5];
  // Stops the test on another count, because the loop below reads all five points.
  ASSERT_EQ(coupling_time_rule(problem_, 1, x, w), 5);
  coupling_gauss_jacobi(1, gx, gw);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(x[k], gx[k]);
  // An equation without a time term gets a single point at the end of the step, with weight 1.
  ASSERT_EQ(coupling_time_rule(problem_, 2, x, w), 1);
  EXPECT_EQ(x[0], 1.0);
  EXPECT_EQ(w[0], 1.0);
  problem_->sys->opt.tcenter = 0.9;
  coupling_build_weights(problem_);
  EXPECT_EQ(coupling_time_rule(problem_, 1, x, w), 1) << "theta 1 has no Gauss-Jacobi row";
}

TEST_F(Method, ScalingKeepsASymmetricSystemSymmetric) {
  // Two variables on a small grid: rows and columns of a field share the RMS of its values,
  // so J_ij r_i c_j stays symmetric; constraint rows are -rms and columns rms.
  variables(2);
  mfix::grid_tri3(mesh(), 2, 0.0, 1);
  constrn_new_constraint(defs().constraints);
  // The constraint is added before the map is built, so that it has an unknown of its own, looked
  // up below.
  loading_map_matrix(problem_, 1);
  problem_->sys->opt.scaling = 1;
  vector2d u{};
  vector2d_resize(u, 2, 2);
  for (int v = 1; v <= 2; ++v) {
    vectord_resize(u(v), 9, 9);
    // Nine values of 3 have the RMS sqrt(9 * 9 / 9) = 3. The second field has RMS 0, which cannot
    // serve as a scale and is replaced by 1.
    for (int32_t k = 1; k <= 9; ++k) u(v)(k) = v == 1 ? 3.0 : 0.0;
  }
  scale_factors(problem_, u);
  const vectord& rs = problem_->sys->mvec.rowscale;
  const vectord& cs = problem_->sys->mvec.colscale;
  for (int32_t k = 1; k <= 9; ++k) {
    EXPECT_EQ(rs(problem_->sys->mnest(1)(k)), 3.0);
    EXPECT_EQ(cs(problem_->sys->mnest(1)(k)), 3.0);
    EXPECT_EQ(rs(problem_->sys->mnest(2)(k)), 1.0) << "an all-zero field scales by 1";
  }
  const int32_t r = loading_constraint_unknown(problem_, 1);
  EXPECT_EQ(rs(r), -1.0);
  EXPECT_EQ(cs(r), 1.0);
  vector2d_free(u, 1);
}

// The expected range is the span of the values, raised to a floor when the span is too small. A
// declared span of 10 gives the floor 1, so 0.2 becomes 1 and 3 stays. ERRLIM times the mean is
// another floor: 0.001 * 1000.00005 = 1.00000005. Constant values give their magnitude, or 1 when
// that is 0.
TEST_F(Method, RangesHaveFloorsAndAreNeverZero) {
  struct row {
    const char* what;
    std::vector<double> values;
    // span is the declared width, with 0 for none declared; range is the result expected.
    double span, range;
  };
  const row rows[] = {
      {"constant zero", {0, 0, 0}, 0, 1.0},
      {"constant -4", {-4, -4}, 0, 4.0},
      {"declared 0 to 10, values span 0.2", {1.0, 1.2}, 10, 1.0},
      {"declared 0 to 10, values span 3", {1, 4}, 10, 3.0},
      {"span far below ERRLIM times the mean", {1000, 1000.0001}, 0, 1.0000000500},
  };
  problem_->sys->opt.errlim = 0.001;
  for (const row& c : rows) {
    variables(1);
    vectord_resize(problem_->varvec.range_span, 1, 1);
    problem_->varvec.range_span(1) = c.span;
    vector2d u{};
    vector2d_resize(u, 1, 1);
    const int32_t n = static_cast<int32_t>(c.values.size());
    vectord_resize(u(1), n, n);
    for (int32_t k = 1; k <= n; ++k) u(1)(k) = c.values[static_cast<size_t>(k - 1)];
    measures_get_range(problem_, u);
    EXPECT_NEAR(problem_->varvec.range(1), c.range, 1e-9) << c.what;
    vector2d_free(u, 1);
  }
  // Still holds the minimum of the last row, {1000, 1000.0001}.
  EXPECT_EQ(problem_->varvec.minimum(1), 1000.0);
}

}  // namespace
