// Cell assembly: the residual, its Jacobian and the source on small meshes. Linear problems
// must satisfy F(u) - F(0) = J u; nonlinear ones must have J equal to central differences
// of F in every row, flux sides on an internal boundary, periodic links, a constraint and a
// SCALAR included.
#include "assembly/coupling.h"

#include <cmath>
#include <random>

#include <fstream>
#include <sstream>
#include "assembly/buildeq.h"
#include "assembly/loading.h"
#include "assembly/sysdat.h"
#include "assembly_fixture.h"
#include "containers/matrixd.h"
#include "domain/dtable.h"
#include "graphics/display.h"
#include "graphics/windat.h"
#include "linalg/bigmatx.h"
#include "linalg/sparsecg.h"
#include "mesh/mesh_fixture.h"
#include "runtime/debug.h"
#include "symbolic/bcs.h"
#include "symbolic/constrn.h"
#include "symbolic/fits.h"
#include "symbolic/symdat.h"
#include "symbolic/treemods_util.h"
#include "symbolic/treeval.h"
#include "test_support.h"

namespace {

using namespace tb;
using O = trees_op;

// div(k grad v) + s
trees* poisson(double k, double s, int v = 1) {
  return add(op1(O::vdiv, mul(num(k), op1(O::grad, var(v)))), num(s));
}
// div((1 + v^2) grad v)
trees* nonlinear_diffusion(int v) {
  return op1(O::vdiv, mul(add(num(1), op1(O::square, var(v))), op1(O::grad, var(v))));
}

class Coupling : public AssemblyTest {
 protected:
  void TearDown() override {
    vector2d_free(u_, 1);
    for (vectord* v : {&F_, &G_, &F2_, &f_}) vectord_free(*v);
    AssemblyTest::TearDown();
  }
  eqns_rec& eq(int32_t e) { return defs().equations.at(e); }

  // Nodal values of every variable: smooth in x, y with a random part; SCALAR variables
  // constant over the nodes, as the evaluator interpolates them; the constraints'
  // multipliers in the block after the variables, away from 0.
  void values(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-0.5, 0.5);
    const int32_t n = mesh().nodes.count;
    const int32_t ncon = defs().constraints.count;
    const int32_t blocks = problem_->nvars + (ncon > 0 ? 1 : 0);
    vector2d_resize(u_, blocks, blocks);
    if (ncon > 0) {
      vectord& lambda = u_(problem_->nvars + 1);
      vectord_resize(lambda, ncon, ncon);
      for (int32_t g = 1; g <= ncon; ++g) lambda(g) = 1.0 + d(rng);
    }
    for (int v = 1; v <= problem_->nvars; ++v) {
      vectord_resize(u_(v), n, n);
      const double s = d(rng);
      const bool scalar = problem_->decl.varscalar(v) != 0;
      for (int32_t k = 1; k <= n; ++k) {
        const meshes_node& p = mesh().nodes(k);
        u_(v)(k) = scalar ? 1.0 + s : 0.3 * v + p.x * p.x - 0.5 * p.y + 0.2 * d(rng);
      }
    }
  }
  void prepare() {
    buildeq_analyze_eq(problem_);
    coupling_set_rules(problem_);
    loading_map_matrix(problem_, 1);
  }
  int32_t size() const { return problem_->sys->sparse.jacobian->length; }
  vectord& residual(vectord& F) {
    const vector2d* dots = problem_->timedep != 0 ? &problem_->history[0] : nullptr;
    coupling_operate(problem_, F, G_, u_, dots, 0.0, 0.0, 0);
    return F;
  }
  double j(int32_t r, int32_t c) { return sparsemx_fetch(*problem_->sys->sparse.jacobian, r, c); }
  void zero_vector(vectord& v) {
    for (int32_t i = 1; i <= v.length; ++i) v(i) = 0.0;
  }

  // Largest |J - dF/du| over all rows and the columns of the nodal and SCALAR unknowns and
  // the constraints' multipliers, by central differences; also the largest |J| seen.
  double fd_error(double& jmax) {
    space_matrix(problem_, u_, 0.0);
    coupling_vbc_matrix(problem_, u_, false, 0.0);
    simplex_matrix(problem_);
    const int32_t nf = buildeq_nodal_fields(problem_);
    const double h = 1e-6;
    double worst = 0.0;
    jmax = 0.0;
    auto column = [&](int32_t col, auto&& shift) {
      shift(h);
      residual(F_);
      shift(-2 * h);
      residual(F2_);
      shift(h);
      for (int32_t r = 1; r <= size(); ++r) {
        const double fd = (F_(r) - F2_(r)) / (2 * h);
        worst = std::max(worst, std::fabs(fd - j(r, col)));
        jmax = std::max(jmax, std::fabs(j(r, col)));
      }
    };
    for (int v = 1; v <= problem_->nvars; ++v) {
      if (v <= nf) {
        for (int32_t k = 1; k <= mesh().nodes.count; ++k)
          column(problem_->sys->mnest(v)(k), [&](double d) { u_(v)(k) += d; });
      } else {
        column(problem_->sys->mnest(v)(1), [&](double d) {
          for (int32_t k = 1; k <= u_(v).length; ++k) u_(v)(k) += d;
        });
      }
    }
    for (int32_t g = 1; g <= defs().constraints.count; ++g)
      column(loading_constraint_unknown(problem_, g),
             [&](double d) { u_(problem_->nvars + 1)(g) += d; });
    return worst;
  }

  void expect_jacobian_of_residual() {
    double jmax = 0.0;
    const double worst = fd_error(jmax);
    EXPECT_GT(jmax, 0.1);
    EXPECT_LT(worst, 1e-7 * jmax);
  }

  // Edge 1: the outer boundary, no condition. Edge 2: a natural condition g on variable 1.
  void flux_condition(trees* g) {
    dtable_append(dom().edges, "EDGE");
    const uint16_t e = dtable_append(dom().edges, "EDGE");
    bcs& table = defs().conditions;
    bcs_new_bc(table);
    bcs_define_bc(table, 1, g, bcs_natural, 1);
    vectorn combo{};
    vectorn_resize(combo, problem_->nvars, problem_->nvars);
    for (int v = 1; v <= problem_->nvars; ++v) combo(v) = v == 1 ? 1 : 0;
    dom().edges(e).bc = bcs_make_bctag(table, combo);
    dom().edges(e).left = dom().edges(e).right = 1;
    vectorn_free(combo);
  }
  // Marks `count` interior sides with boundary id 2 on both of their cells.
  void internal_sides(int count) {
    int marked = 0;
    for (int32_t c = 1; c <= mesh().cells.count && marked < count; c += 3)
      for (int s = 1; s <= 3 && marked < count; ++s) {
        meshes_cell& cell = mesh().cells(c);
        const int32_t d = cell.nabor[s - 1];
        if (d <= 0) continue;
        meshes_cell& other = mesh().cells(d);
        for (int t = 1; t <= 3; ++t)
          if (other.nabor[t - 1] == c) other.bdid[t - 1] = 2;
        cell.bdid[s - 1] = 2;
        ++marked;
      }
  }
  // Value-class conditions on the outer boundary (edge 1): kinds and formulas per variable,
  // kind 0 for none. Boundary nodes are marked as lying on edge 1.
  void outer_conditions(std::initializer_list<std::pair<uint8_t, trees*>> per_variable) {
    const uint16_t e = dtable_append(dom().edges, "EDGE");
    bcs& table = defs().conditions;
    vectorn combo{};
    vectorn_resize(combo, problem_->nvars, problem_->nvars);
    int v = 0;
    for (auto [kind, formula] : per_variable) {
      ++v;
      combo(v) = 0;
      if (kind == 0) continue;
      const int32_t k = bcs_new_bc(table);
      bcs_define_bc(table, k, formula, kind, static_cast<uint16_t>(v));
      combo(v) = static_cast<uint16_t>(k);
    }
    dom().edges(e).bc = bcs_make_bctag(table, combo);
    dom().edges(e).left = 1;
    vectorn_free(combo);
    for (int32_t k = 1; k <= mesh().nodes.count; ++k) {
      meshes_node& n = mesh().nodes(k);
      if (n.x == 0 || n.y == 0 || n.x == 1 || n.y == 1) {
        n.kind = meshes_edge;
        n.number = e;
      }
    }
  }
  // u, v nodal and w SCALAR: nonlinear equations coupling all three, w's over u v, and the
  // nonlinear constraint int v^2 = 1.
  void coupled_system() {
    equation(1, add(add(nonlinear_diffusion(1), mul(var(1), derivative(var(2), 1))), var(3)));
    equation(2, add(poisson(1, 0, 2), mul(var(1), mul(var(2), var(3)))));
    equation(3, sub(op1(O::integral, mul(var(1), var(2))), num(2)));
    constrn& list = defs().constraints;
    constrn_new_constraint(list);
    constrn_define_constraint(list, 1, sub(op1(O::integral, op1(O::square, var(2))), num(1)));
  }
  // Pairs each node of the left side with the node of the right side at its height.
  void periodic_sides(int n) {
    for (int j = 0; j <= n; ++j) {
      const int32_t a = 1 + j * (n + 1), b = a + n;
      vectorll_insert(mesh().periodic, a, b);
    }
  }

  vector2d u_{};
  vectord F_{}, G_{}, F2_{}, f_{};
};

TEST_F(Coupling, PoissonOnTwoTrianglesIsTheHandStiffness) {
  // Unit square cut along the diagonal 1-3: the P1 stiffness has 1 on the diagonal, -1/2
  // along the sides and 0 across the diagonal; the Galerkin form holds -k times it.
  mfix::add_node(mesh(), 0, 0);
  mfix::add_node(mesh(), 1, 0);
  mfix::add_node(mesh(), 1, 1);
  mfix::add_node(mesh(), 0, 1);
  mfix::add_cell(mesh(), basisfun_code::tri3, {1, 2, 3});
  mfix::add_cell(mesh(), basisfun_code::tri3, {1, 3, 4});
  mfix::link_nabors(mesh());
  equation(1, poisson(2, 6));
  prepare();
  values(1);
  space_matrix(problem_, u_, 0.0);
  const double K[4][4] = {
      {1, -0.5, 0, -0.5}, {-0.5, 1, -0.5, 0}, {0, -0.5, 1, -0.5}, {-0.5, 0, -0.5, 1}};
  for (int a = 1; a <= 4; ++a)
    for (int b = 1; b <= 4; ++b)
      EXPECT_NEAR(j(problem_->sys->mnest(1)(a), problem_->sys->mnest(1)(b)), -2 * K[a - 1][b - 1],
                  1e-14)
          << a << b;
  // The source is -6 times the integral of each basis function: -6 * (area of its cells)/3.
  coupling_build_source(problem_, f_, 0, 0, true);
  const double area[4] = {1.0, 0.5, 1.0, 0.5};
  for (int a = 1; a <= 4; ++a)
    EXPECT_NEAR(f_(problem_->sys->mnest(1)(a)), -6 * area[a - 1] / 3, 1e-14) << a;
}

TEST_F(Coupling, ALinearResidualIsItsJacobianTimesU) {
  // Two coupled linear equations with a first-order term and a flux condition on internal
  // sides: F(u) - F(0) = J u to rounding.
  variables(2);
  mfix::grid_tri3(mesh(), 5, 0.25, 7);
  flux_condition(add(mul(num(3), var(1)), mul(num(-2), var(2))));
  internal_sides(6);
  equation(1, add(poisson(1.5, 2), mul(num(3), derivative(var(2), 1))));
  equation(2, add(poisson(1, -1, 2), mul(num(0.5), var(1))));
  prepare();
  values(3);
  space_matrix(problem_, u_, 0.0);
  residual(F_);
  vector2d zero{};
  vector2d_resize(zero, 2, 2);
  for (int v = 1; v <= 2; ++v) {
    vectord_resize(zero(v), mesh().nodes.count, mesh().nodes.count);
    for (int32_t k = 1; k <= mesh().nodes.count; ++k) zero(v)(k) = 0.0;
  }
  coupling_operate(problem_, F2_, G_, zero, nullptr, 0.0, 0.0, 0);
  vectord x{}, y{};
  vectord_resize(x, size(), size());
  for (int32_t i = 1; i <= size(); ++i) x(i) = 0.0;
  coupling_unmap(x, problem_, u_);
  sparsemx_mv(y, *problem_->sys->sparse.jacobian, x);
  double scale = 0.0;
  for (int32_t i = 1; i <= size(); ++i) scale = std::max(scale, std::fabs(y(i)));
  for (int32_t i = 1; i <= size(); ++i) EXPECT_NEAR(F_(i) - F2_(i), y(i), 1e-12 * scale) << i;
  vector2d_free(zero, 1);
  vectord_free(x);
  vectord_free(y);
}

TEST_F(Coupling, TheJacobianIsTheDerivativeOfTheResidualInEveryRow) {
  // u, v nodal and w SCALAR; a nonlinear flux on internal sides between cells of one region,
  // periodic left and right sides, a nonlinear constraint, and w's equation over u v.
  variables(3, 1);
  const int n = 4;
  mfix::grid_tri3(mesh(), n, 0.25, 11);
  flux_condition(add(op1(O::square, var(1)), mul(var(2), X())));
  internal_sides(5);
  periodic_sides(n);
  coupled_system();
  constrn& list = defs().constraints;
  // A second one in a field and another's derivative: its multiplier's term is tested
  // with the test functions' derivatives.
  constrn_new_constraint(list);
  constrn_define_constraint(
      list, 2, sub(op1(O::integral, mul(var(1), mul(var(1), derivative(var(2), 1)))), num(0.5)));
  prepare();
  values(5);
  expect_jacobian_of_residual();
  EXPECT_EQ(problem_->sys->opt.symmetric, 0) << "periodic links are not symmetric";
}

// -div(grad u) = s on the unit square, u = 0 on its boundary, with s fixed by int u = 1: s is
// 1 / int w for -div(grad w) = 1, int w = 0.0351442537428728 (the series solution). s is a
// SCALAR unknown with the equation int u = 1, or the multiplier of that constraint (the
// field rows hold -K u + lambda int phi, the constraint's derivative). One Newton step from
// u = 0 solves the linear system; the residual then vanishes in every row.
struct ConstrainedCase {
  const char* name;
  bool scalar;
};

class ConstrainedPoisson : public Coupling, public ::testing::WithParamInterface<ConstrainedCase> {
 protected:
  // s on the n x n grid.
  double solve(int n) {
    const bool scalar = GetParam().scalar;
    variables(scalar ? 2 : 1, scalar ? 1 : 0);
    mfix::grid_tri3(mesh(), n, 0.0, 21);
    if (scalar)
      outer_conditions({{bcs_value, num(0)}, {0, nullptr}});
    else
      outer_conditions({{bcs_value, num(0)}});
    if (scalar) {
      equation(1, add(poisson(1, 0), var(2)));
      equation(2, sub(op1(O::integral, var(1)), num(1)));
    } else {
      equation(1, poisson(1, 0));
      constrn& list = defs().constraints;
      constrn_new_constraint(list);
      constrn_define_constraint(list, 1, sub(op1(O::integral, var(1)), num(1)));
    }
    prepare();
    coupling_tabulate_bcs(problem_);
    values(1);
    for (int32_t b = 1; b <= u_.length; ++b)
      for (int32_t k = 1; k <= u_(b).length; ++k) u_(b)(k) = 0.0;
    coupling_set_bvals(problem_, u_, 0.0);
    coupling_build_source(problem_, f_, 0, 0, true);
    residual(F_);
    coupling_ss_matrix(problem_, u_, 0.0);
    unscale_matrix(problem_);
    vectord b{}, x{};
    vectord_resize(b, size(), size());
    for (int32_t i = 1; i <= size(); ++i) b(i) = f_(i) - F_(i);
    const sparsemx& J = *problem_->sys->sparse.jacobian;
    sparsemx none{};
    bandmxd band{};
    vector2d_pool pool{};
    vector2d_resize(pool, 0, 20);
    const linsolve_settings settings{.method = sparsecg_vandenberg,
                                     .precon = sparsecg_noprecon,
                                     .rel = 1e-13,
                                     .abs = 0.0,
                                     .maxit = 2000,
                                     .nunknowns = loading_node_unknowns(problem_)};
    const sparsecg_result r =
        sparsecg_cg(x, J, none, b, problem_->sys->mvec.diagprecon, band, pool, settings, nullptr);
    vector2d_free(pool, 1);
    EXPECT_EQ(r.status, sparsecg_converged) << sparsecg_status_name(r.status);
    // x is the step in global order: back into the nodal values and the multiplier.
    for (int32_t k = 1; k <= mesh().nodes.count; ++k) u_(1)(k) += x(problem_->sys->mnest(1)(k));
    const int32_t at =
        scalar ? problem_->sys->mnest(2)(1) : loading_constraint_unknown(problem_, 1);
    vectord& last = u_(u_.length);
    for (int32_t k = 1; k <= last.length; ++k) last(k) += x(at);
    residual(F_);
    double worst = 0.0, fmax = 0.0;
    for (int32_t i = 1; i <= size(); ++i) {
      worst = std::max(worst, std::fabs(f_(i) - F_(i)));
      fmax = std::max(fmax, std::fabs(f_(i)) + std::fabs(b(i)));
    }
    EXPECT_LT(worst, 1e-8 * fmax) << n << ": F(u) = f after the step";
    vectord_free(b);
    vectord_free(x);
    return last(1);
  }
};

TEST_P(ConstrainedPoisson, ConvergesToTheSeriesValue) {
  const double exact = 1.0 / 0.0351442537428728;
  double previous = 0.0, coarse = 0.0, fine = 0.0;
  for (int n : {8, 16, 32}) {
    SCOPED_TRACE(n);
    TearDown();
    SetUp();
    coarse = fine;
    fine = solve(n);
    const double error = std::fabs(fine - exact);
    if (previous > 0.0) {
      EXPECT_LT(error, 0.3 * previous) << "second order in h";
    }
    previous = error;
  }
  EXPECT_LT(previous / exact, 4e-3);
  // Second order: the extrapolation of the two finest grids is ten times closer.
  EXPECT_LT(std::fabs((4 * fine - coarse) / 3 - exact) / exact, 4e-4);
}

INSTANTIATE_TEST_SUITE_P(Coupling, ConstrainedPoisson,
                         ::testing::Values(ConstrainedCase{"Scalar", true},
                                           ConstrainedCase{"Multiplier", false}),
                         [](const auto& param) { return std::string(param.param.name); });

// Each cell's positions in the global rows, found once per layout, name the entry of every
// pair of fields at every pair of its nodes; the matrices built through them have the bits
// of the matrices built by a search for every entry. With and without renumbering.
TEST_F(Coupling, CachedScatterPositionsGiveTheSameBits) {
  for (const bool renumber : {false, true}) {
    SCOPED_TRACE(renumber);
    TearDown();
    SetUp();
    variables(3, 1);
    mfix::grid_tri3(mesh(), 5, 0.2, 17);
    flux_condition(add(op1(O::square, var(1)), mul(var(2), X())));
    internal_sides(4);
    if (renumber) {
      problem_->sys->opt.reorder = 1;
    } else {
      periodic_sides(5);
    }
    coupled_system();
    buildeq_analyze_eq(problem_);
    // Renumbering is for symmetric systems; the order of the layout is what counts here.
    if (renumber) problem_->sys->opt.symmetric = 1;
    coupling_set_rules(problem_);
    loading_map_matrix(problem_, 1);
    EXPECT_EQ(problem_->sys->mlist[loading_order].length > 0, renumber);
    const vectorl& pos = loading_cell_positions(problem_);
    const sparsemx& J = *problem_->sys->sparse.jacobian;
    ASSERT_EQ(pos.length, mesh().cells.count * 9);
    for (int32_t c = 1; c <= mesh().cells.count; ++c)
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
          for (int v = 1; v <= 2; ++v)
            for (int w = 1; w <= 2; ++w) {
              const int32_t at = pos((c - 1) * 9 + a * 3 + b + 1) + w - 1;
              const vectorld& row = J.row(problem_->sys->mnest(v)(mesh().cells(c).nodes(a + 1)));
              ASSERT_LE(at, row.length);
              EXPECT_EQ(row.index(at), problem_->sys->mnest(w)(mesh().cells(c).nodes(b + 1)));
            }
    values(18);
    sparsemx searched{};
    coupling_set_cached_scatter(false);
    space_matrix(problem_, u_, 0.0);
    coupling_set_cached_scatter(true);
    sparsemx_copyto(searched, J);
    space_matrix(problem_, u_, 0.0);
    double total = 0.0;
    for (int32_t r = 1; r <= J.length; ++r) {
      ASSERT_EQ(J.row(r).length, searched.row(r).length);
      for (int32_t k = 1; k <= J.row(r).length; ++k) {
        EXPECT_EQ(J.row(r).value(k), searched.row(r).value(k)) << r << " " << k;
        total += std::fabs(J.row(r).value(k));
      }
    }
    EXPECT_GT(total, 1.0);
    sparsemx_free(searched, true);
  }
}

TEST_F(Coupling, AFluxSideIsIntegratedOnceWhateverTheRegions) {
  // A flux g = 1 on one interior side of length L adds L/2 to each end node's residual,
  // exactly once, also when the two cells share their region.
  mfix::grid_tri3(mesh(), 3, 0.0, 2);
  flux_condition(num(1));
  internal_sides(1);
  equation(1, poisson(1, 0));
  prepare();
  values(1);
  for (int32_t k = 1; k <= mesh().nodes.count; ++k) u_(1)(k) = 0.0;
  residual(F_);
  int32_t c = 0, s = 0;
  for (int32_t i = 1; i <= mesh().cells.count && c == 0; ++i)
    for (int t = 1; t <= 3; ++t)
      if (mesh().cells(i).bdid[t - 1] == 2 && mesh().cells(i).nabor[t - 1] > 0) c = i, s = t;
  ASSERT_GT(c, 0);
  const meshes_cell& cell = mesh().cells(c);
  const int32_t a = cell.nodes(s % 3 + 1), b = cell.nodes((s + 1) % 3 + 1);
  const double len =
      std::hypot(mesh().nodes(a).x - mesh().nodes(b).x, mesh().nodes(a).y - mesh().nodes(b).y);
  for (int32_t k = 1; k <= mesh().nodes.count; ++k) {
    const double want = k == a || k == b ? len / 2 : 0.0;
    EXPECT_NEAR(std::fabs(F_(problem_->sys->mnest(1)(k))), want, 1e-13) << k;
  }
}

TEST_F(Coupling, AConstraintRowEqualsItsColumnWithAZeroDiagonal) {
  mfix::grid_tri3(mesh(), 3, 0.2, 4);
  equation(1, poisson(1, 1));
  constrn& list = defs().constraints;
  constrn_new_constraint(list);
  constrn_define_constraint(list, 1, sub(op1(O::integral, op1(O::square, var(1))), num(1)));
  prepare();
  values(2);
  space_matrix(problem_, u_, 0.0);
  const int32_t r = loading_constraint_unknown(problem_, 1);
  double sum = 0.0;
  for (int32_t k = 1; k <= mesh().nodes.count; ++k) {
    const int32_t g = problem_->sys->mnest(1)(k);
    EXPECT_EQ(j(r, g), j(g, r)) << k;
    sum += j(r, g);
  }
  EXPECT_EQ(j(r, r), 0.0);
  // The row is the integral of 2 u phi_k: summed over k, the integral of 2 u.
  double want = 0.0;
  for (int32_t c = 1; c <= mesh().cells.count; ++c) {
    const meshes_cell& cell = mesh().cells(c);
    const double area = mfix::straight_measure(mesh(), cell);
    want += 2 * area * (u_(1)(cell.nodes(1)) + u_(1)(cell.nodes(2)) + u_(1)(cell.nodes(3))) / 3;
  }
  EXPECT_NEAR(sum, want, 1e-12);
}

TEST_F(Coupling, PeriodicPairsFoldResidualSourceAndMatrixAlike) {
  // With u = x on a periodic unit square (factor 1), the link rows read u_a - u_b = -1, the
  // right side's rows carry both sides' equations, and the left side's source is moved.
  const int n = 3;
  mfix::grid_tri3(mesh(), n, 0.0, 9);
  periodic_sides(n);
  equation(1, poisson(1, 4));
  prepare();
  values(1);
  for (int32_t k = 1; k <= mesh().nodes.count; ++k) u_(1)(k) = mesh().nodes(k).x;
  residual(F_);
  coupling_build_source(problem_, f_, 0, 0, true);
  space_matrix(problem_, u_, 0.0);
  double total = 0.0;
  for (int j2 = 0; j2 <= n; ++j2) {
    const int32_t a = problem_->sys->mnest(1)(1 + j2 * (n + 1)),
                  b = problem_->sys->mnest(1)(1 + j2 * (n + 1) + n);
    EXPECT_DOUBLE_EQ(F_(a), -1.0);
    EXPECT_EQ(f_(a), 0.0);
    EXPECT_EQ(j(a, a), 1.0);
    EXPECT_EQ(j(a, b), -1.0);
    total += f_(b);
  }
  // The source -4 integrates to -4 over the square; the folded rows keep all of it.
  double all = 0.0;
  for (int32_t i = 1; i <= size(); ++i) all += f_(i);
  EXPECT_NEAR(all, -4.0, 1e-13);
  EXPECT_LT(total, 0.0);
}

TEST_F(Coupling, AValueRowIsItsScaleOnTheDiagonalWithTheColumnEliminated) {
  // u = x + 1 on the boundary, nothing for v: only u's boundary nodes are value nodes.
  variables(2);
  mfix::grid_tri3(mesh(), 3, 0.2, 6);
  outer_conditions({{bcs_value, add(X(), num(1))}, {0, nullptr}});
  equation(1, add(poisson(1, 3), var(2)));
  equation(2, add(poisson(1, 1, 2), var(1)));
  prepare();
  coupling_tabulate_bcs(problem_);
  values(4);
  const vectorl& nodes1 = problem_->sys->nested[coupling_value_nodes](1);
  EXPECT_EQ(nodes1.length, 12);
  EXPECT_EQ(problem_->sys->nested[coupling_value_nodes](2).length, 0);
  coupling_set_bvals(problem_, u_, 0.0);
  for (int32_t k = 1; k <= nodes1.length; ++k)
    EXPECT_EQ(u_(1)(nodes1(k)), mesh().nodes(nodes1(k)).x + 1) << nodes1(k);
  coupling_ss_matrix(problem_, u_, 0.0);
  unscale_matrix(problem_);
  residual(F_);
  coupling_build_source(problem_, f_, 0, 0, true);
  const sparsemx& J = *problem_->sys->sparse.jacobian;
  // The scale is 1 in size, signed like the field's diagonal (negative here, -k times the
  // stiffness).
  const double s = problem_->varvec.rowscale(1);
  EXPECT_EQ(std::fabs(s), 1.0);
  for (int32_t k = 1; k <= nodes1.length; ++k) {
    const int32_t r = problem_->sys->mnest(1)(nodes1(k));
    EXPECT_EQ(F_(r), 0.0);
    EXPECT_EQ(f_(r), 0.0);
    for (int32_t i = 1; i <= J.length; ++i) {
      EXPECT_NEAR(sparsemx_fetch(J, r, i), i == r ? s : 0.0, 1e-15) << r << " " << i;
      EXPECT_NEAR(sparsemx_fetch(J, i, r), i == r ? s : 0.0, 1e-15) << i << " " << r;
    }
  }
}

TEST_F(Coupling, CoupledNormalAndPointConditionRowsAreDerivativesOfTheirResiduals) {
  // u = v^2 + x (coupled) and the normal derivative of v = u v on the boundary.
  variables(2);
  mfix::grid_tri3(mesh(), 3, 0.2, 8);
  outer_conditions(
      {{bcs_value, add(op1(O::square, var(2)), X())}, {bcs_normal, mul(var(1), var(2))}});
  // A point load u^2 v on v at the corner (0, 0).
  const uint16_t corner = dtable_append(dom().joints, "JOINT");
  bcs& table = defs().conditions;
  const int32_t load = bcs_new_bc(table);
  bcs_define_bc(table, load, mul(op1(O::square, var(1)), var(2)), bcs_point_load, 2);
  vectorn combo{};
  vectorn_resize(combo, 2, 2);
  combo(1) = 0;
  combo(2) = static_cast<uint16_t>(load);
  dom().joints(corner).bc = bcs_make_bctag(table, combo);
  vectorn_insert(dom().joints(corner).edges, 1);  // on edge 1, which borders region 1
  vectorn_free(combo);
  mesh().nodes(1).kind = meshes_joint;
  mesh().nodes(1).number = corner;
  equation(1, add(nonlinear_diffusion(1), var(2)));
  equation(2, add(poisson(1, 1, 2), mul(var(1), var(2))));
  prepare();
  coupling_tabulate_bcs(problem_);
  values(9);
  ASSERT_EQ(problem_->sys->nested[coupling_load_nodes](2).length, 1);
  expect_jacobian_of_residual();
}

TEST_F(Coupling, VelocityRowsAndTheTimeMatrixAreDerivativesToo) {
  // u_t u - div((1 + u^2) grad u) = 0, a steady v, and the velocity variable w with
  // w_t - u = 0: J has w's rows, and C is the derivative of G by the time derivatives.
  variables(3);
  problem_->timedep = 1;
  vectorb_resize(problem_->decl.varglobal, 3, 3);
  problem_->decl.varglobal(3) = 1;
  vectorb_resize(problem_->decl.eqntime, 3, 3);
  problem_->decl.eqntime(1) = problem_->decl.eqntime(3) = 1;
  problem_->decl.eqntime(2) = 0;
  mfix::grid_tri3(mesh(), 3, 0.2, 12);
  equation(1, sub(mul(var(1), derivative(var(1), 4)), nonlinear_diffusion(1)));
  equation(2, add(poisson(1, 1, 2), var(1)));
  equation(3, sub(derivative(var(3), 4), var(1)));
  prepare();
  values(13);
  vector2d& dots = problem_->history[0];
  vector2d_resize(dots, 3, 3);
  for (int v = 1; v <= 3; ++v) {
    vectord_resize(dots(v), mesh().nodes.count, mesh().nodes.count);
    for (int32_t k = 1; k <= mesh().nodes.count; ++k) dots(v)(k) = 0.1 * v + 0.05 * k;
  }
  expect_jacobian_of_residual();
  double w_row = 0.0;
  for (int32_t k = 1; k <= mesh().nodes.count; ++k)
    for (int32_t m = 1; m <= mesh().nodes.count; ++m)
      w_row += j(problem_->sys->mnest(3)(k), problem_->sys->mnest(1)(m));
  EXPECT_NEAR(w_row, -1.0, 1e-12) << "the velocity rows hold -(mass of u): it sums to -area";
  coupling_tr_matrix(problem_, u_, 0.0, false);
  const sparsemx& C = *problem_->sys->sparse.timemx;
  const double h = 1e-6;
  double cworst = 0.0, cmax = 0.0;
  for (int v = 1; v <= 3; ++v)
    for (int32_t k = 1; k <= mesh().nodes.count; ++k) {
      dots(v)(k) += h;
      coupling_operate(problem_, F_, G_, u_, &dots, 0.0, 0.0, 0);
      vectord up{};
      vectord_copyto(up, G_);
      dots(v)(k) -= 2 * h;
      coupling_operate(problem_, F_, G_, u_, &dots, 0.0, 0.0, 0);
      dots(v)(k) += h;
      const int32_t col = problem_->sys->mnest(v)(k);
      for (int32_t r = 1; r <= size(); ++r) {
        const double c = sparsemx_fetch(C, r, col);
        cworst = std::max(cworst, std::fabs((up(r) - G_(r)) / (2 * h) - c));
        cmax = std::max(cmax, std::fabs(c));
      }
      vectord_free(up);
    }
  EXPECT_GT(cmax, 0.01);
  EXPECT_LT(cworst, 1e-8);
}

TEST_F(Coupling, StreamlineTermsEnterResidualSourceAndJacobianAlike) {
  // div(grad u) - 40 u_x - 10 u_y + 1 = 0 with upwinding: a constant velocity and
  // diffusivity freeze the weight, so J is exactly the derivative of F.
  problem_->sym->opt.upwind = 1;
  problem_->sym->opt.upfactor = 1;
  mfix::grid_tri3(mesh(), 4, 0.2, 14);
  equation(1, add(sub(sub(poisson(1, 1), mul(num(40), derivative(var(1), 1))),
                      mul(num(10), derivative(var(1), 2))),
                  num(0)));
  prepare();
  ASSERT_NE(eq(1).vectors.upwind_trees.data, nullptr);
  values(15);
  expect_jacobian_of_residual();
  EXPECT_EQ(problem_->varvec.upwindsign(1), -1.0) << "the diffusion block is negative definite";
  // The streamline terms change the matrix: without them J differs.
  sparsemx with{};
  sparsemx_copyto(with, *problem_->sys->sparse.jacobian);
  problem_->sym->opt.upwind = 0;
  space_matrix(problem_, u_, 0.0);
  double change = 0.0;
  for (int32_t r = 1; r <= size(); ++r)
    for (int32_t k = 1; k <= with.row(r).length; ++k)
      change = std::max(change, std::fabs(with.row(r).value(k) - j(r, with.row(r).index(k))));
  EXPECT_GT(change, 0.1);
  sparsemx_free(with, true);
}

TEST_F(Coupling, ALinearFieldOnAQuadraticMeshTiesItsMidsideNodesToTheVertices) {
  // v is SIMPLEX (linear) on a six-node triangle, coupled to the quadratic u.
  variables(2);
  vectorb_resize(problem_->decl.varorder, 2, 2);
  problem_->decl.varorder(2) = 1;
  problem_->basis = static_cast<uint8_t>(basisfun_index(basisfun_code::tri6));
  mfix::add_node(mesh(), 0, 0);
  mfix::add_node(mesh(), 1, 0);
  mfix::add_node(mesh(), 0.2, 0.9);
  mfix::add_cell(mesh(), basisfun_code::tri6,
                 mfix::straight_nodes(mesh(), basisfun_code::tri6, {1, 2, 3}));
  mfix::link_nabors(mesh());
  equation(1, add(nonlinear_diffusion(1), var(2)));
  equation(2, add(poisson(1, 1, 2), mul(var(1), var(2))));
  prepare();
  values(16);
  expect_jacobian_of_residual();
  const meshes_cell& cell = mesh().cells(1);
  for (int k = 4; k <= 6; ++k) {
    const int32_t r = problem_->sys->mnest(2)(cell.nodes(k));
    double sum = 0.0;
    int halves = 0;
    for (int i = 1; i <= 3; ++i) {
      const double x = j(r, problem_->sys->mnest(2)(cell.nodes(i)));
      sum += x;
      if (x == -0.5) ++halves;
    }
    EXPECT_EQ(j(r, r), 1.0);
    EXPECT_EQ(halves, 2) << "a midside node is the mean of its side's ends";
    EXPECT_EQ(sum, -1.0);
  }
}

TEST_F(Coupling, WithoutJTheTimeMatrixSetsTheEstimatesAndSigns) {
  // -u_t + div(grad u) = 0: C is minus the mass matrix, so its estimate is negative; J stays
  // empty.
  problem_->timedep = 1;
  vectorb_resize(problem_->decl.eqntime, 1, 1);
  problem_->decl.eqntime(1) = 1;
  mfix::grid_tri3(mesh(), 4, 0.0, 3);
  equation(1, sub(poisson(1, 0), derivative(var(1), 4)));
  prepare();
  values(2);
  vector2d_copyto(problem_->history[0], u_);
  coupling_tr_matrix(problem_, u_, 0.0, false);
  EXPECT_EQ(problem_->varvec.upwindsign(1), -1.0);
  EXPECT_LT(problem_->varvec.timeestimate(1), 0.0);
  EXPECT_EQ(problem_->varvec.diagestimate(1), problem_->varvec.timeestimate(1));
  double jsum = 0.0;
  const sparsemx& J = *problem_->sys->sparse.jacobian;
  for (int32_t r = 1; r <= J.length; ++r)
    for (int32_t k = 1; k <= J.row(r).length; ++k) jsum += std::fabs(J.row(r).value(k));
  EXPECT_EQ(jsum, 0.0);
  // The rows of C sum to minus the integrals of the basis functions: -1 over all of them.
  double csum = 0.0;
  const sparsemx& C = *problem_->sys->sparse.timemx;
  for (int32_t r = 1; r <= C.length; ++r)
    for (int32_t k = 1; k <= C.row(r).length; ++k) csum += C.row(r).value(k);
  EXPECT_NEAR(csum, -1.0, 1e-13);
}

// A field of quadratic order on a linear mesh: its element matrices have 36 entries where a
// cell's three nodes take 9.
TEST_F(Coupling, ABlockTheCellCannotTakeIsABlockCountMismatch) {
  mfix::grid_tri3(mesh(), 2, 0.0, 1);
  equation(1, at(7, poisson(1, 1)));
  vectorb_resize(sym().varbasis, 1, 1);
  sym().varbasis(1) = static_cast<uint8_t>(basisfun_index(basisfun_code::tri6));
  prepare();
  values(1);
  EXPECT_EQ(script_error([&] { space_matrix(problem_, u_, 0.0); }),
            "Line 7 ERROR: BLOCK COUNT MISMATCH");
}

// JACOBIAN(u, v) fits hold the diagonal of J's block of u's equation and v: here 3 times
// the P1 mass matrix, whose diagonal at a node is a sixth of the area around it, times 3.
TEST_F(Coupling, JacobianFitsHoldTheDiagonalsOfTheirBlocks) {
  variables(2);
  mfix::grid_tri3(mesh(), 3, 0.2, 5);
  equation(1, add(poisson(1, 1), mul(num(3), var(2))));
  equation(2, add(poisson(1, 0, 2), var(1)));
  const int32_t fit = fits_make_fit(defs().fitlist, var(1), 1, 2.0, static_cast<uint8_t>(O::jelem));
  vectorn_one_more(problem_->decl.jacobians, static_cast<uint16_t>(fit));
  prepare();
  values(3);
  ASSERT_TRUE(space_matrix(problem_, u_, 0.0));
  ASSERT_GE(problem_->fitvalid.length, fit);
  EXPECT_EQ(problem_->fitvalid(fit), 1);
  const vectord& diag = problem_->fitvecs(fit);
  ASSERT_EQ(diag.length, mesh().nodes.count);
  for (int32_t k = 1; k <= mesh().nodes.count; ++k) {
    double area = 0.0;
    for (int32_t c = 1; c <= mesh().cells.count; ++c)
      for (int a = 1; a <= 3; ++a)
        if (mesh().cells(c).nodes(a) == k) area += mfix::straight_measure(mesh(), mesh().cells(c));
    EXPECT_NEAR(diag(k), 3 * area / 6, 1e-14) << k;
    EXPECT_EQ(diag(k), j(problem_->sys->mnest(1)(k), problem_->sys->mnest(2)(k)));
  }
}

// The second form writes each value condition's value at its global unknown.
TEST_F(Coupling, BoundaryValuesGoIntoAGlobalVector) {
  variables(2);
  mfix::grid_tri3(mesh(), 3, 0.2, 6);
  outer_conditions({{bcs_value, add(X(), num(1))}, {bcs_value, mul(num(2), Y())}});
  equation(1, poisson(1, 3));
  equation(2, poisson(1, 1, 2));
  prepare();
  coupling_tabulate_bcs(problem_);
  vectord g{};
  vectord_resize(g, size(), size());
  for (int32_t i = 1; i <= size(); ++i) g(i) = -7.0;
  coupling_set_bvals(problem_, g, 0.0);
  for (int32_t k = 1; k <= mesh().nodes.count; ++k) {
    const meshes_node& n = mesh().nodes(k);
    const bool edge = n.x == 0 || n.y == 0 || n.x == 1 || n.y == 1;
    EXPECT_NEAR(g(problem_->sys->mnest(1)(k)), edge ? n.x + 1 : -7.0, 1e-15) << k;
    EXPECT_NEAR(g(problem_->sys->mnest(2)(k)), edge ? 2 * n.y : -7.0, 1e-15) << k;
  }
  vectord_free(g);
}

// With the module's debug switch the steady matrix is printed after its rows are replaced
// and again after scaling.
TEST_F(Coupling, TheDebugSwitchPrintsTheMatrices) {
  mfix::grid_tri3(mesh(), 2, 0.0, 1);
  equation(1, poisson(1, 1));
  prepare();
  values(1);
  const std::string path = ::testing::TempDir() + "coupling_print.dbg";
  auto printed = [&](bool on) {
    problem_->debug[pdedat_debug_coupling] = on ? 1 : 0;
    EXPECT_TRUE(debug_debug_on(path.c_str()));
    coupling_ss_matrix(problem_, u_, 0.0);
    debug_debug_off();
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  const std::string with = printed(true);
  const size_t modified = with.find("MODIFIED JACOBIAN MATRIX");
  ASSERT_NE(modified, std::string::npos);
  EXPECT_NE(with.find("JACOBIAN MATRIX", modified + 10), std::string::npos);
  EXPECT_EQ(printed(false).find("JACOBIAN MATRIX"), std::string::npos);
}

// The residual and matrix sweeps report their cell counts; a halt request ends a matrix
// build at the next thousandth cell, leaving J incomplete and the scaling undone.
TEST_F(Coupling, AHaltEndsTheMatrixBuildAtOnce) {
  mfix::grid_tri3(mesh(), 24, 0.0, 1);
  const int32_t cells = mesh().cells.count;
  ASSERT_GT(cells, 1000);
  equation(1, poisson(1, 1));
  prepare();
  values(1);
  display_initpad(problem_->win->pad, 20, 0);
  const std::string path = ::testing::TempDir() + "coupling_pad.txt";
  FILE* echo = std::fopen(path.c_str(), "w");
  ASSERT_NE(echo, nullptr);
  display_set_echo(echo);
  residual(F_);
  uint8_t halt = 0;
  problem_->win->pad.halt = &halt;
  EXPECT_TRUE(space_matrix(problem_, u_, 0.0));
  sparsemx whole{};
  sparsemx_copyto(whole, *problem_->sys->sparse.jacobian);
  halt = 1;
  EXPECT_FALSE(space_matrix(problem_, u_, 0.0));
  coupling_ss_matrix(problem_, u_, 0.0);
  display_set_echo(nullptr);
  std::fclose(echo);
  problem_->win->pad.halt = nullptr;
  EXPECT_EQ(problem_->sys->mvec.rowscale.length, 0) << "no scaling after a halt";
  // The rows of the nodes of the last cells only are missing their entries.
  const meshes_cell& last = mesh().cells(cells);
  const int32_t r = problem_->sys->mnest(1)(last.nodes(1));
  EXPECT_NE(sparsemx_fetch(whole, r, r), 0.0);
  EXPECT_EQ(j(r, r), 0.0);
  const int32_t first = problem_->sys->mnest(1)(mesh().cells(1).nodes(1));
  EXPECT_EQ(j(first, first), sparsemx_fetch(whole, first, first));
  sparsemx_free(whole, true);
  std::ifstream in(path);
  std::string line;
  int residuals = 0, builds = 0;
  while (std::getline(in, line)) {
    const bool count = line.size() > 4 && line.substr(line.size() - 4) == std::to_string(cells);
    if (count && line.rfind("Residual", 0) == 0) ++residuals;
    if (count && line.rfind("Building Matrix", 0) == 0) ++builds;
  }
  EXPECT_GE(residuals, 1);
  EXPECT_EQ(builds, 3) << "three matrix builds";
}

// The boundary normal of a node none of whose cells has a boundary side through it.
TEST_F(Coupling, TheNormalOffTheBoundaryIsBnormalCrash) {
  mfix::grid_tri3(mesh(), 2, 0.0, 8);
  int32_t centre = 0;
  for (int32_t k = 1; k <= mesh().nodes.count; ++k)
    if (mesh().nodes(k).x == 0.5 && mesh().nodes(k).y == 0.5) centre = k;
  ASSERT_GT(centre, 0);
  elements_context cell{};
  treeval_point point{};
  point.cell = &cell;
  EXPECT_EQ(fatal_message([&] { bnormal(problem_, centre, point); }), "BNORMAL CRASH IN bnormal");
  bnormal(problem_, 1, point);  // the corner (0, 0): the normal of a side through it
  EXPECT_NEAR(std::hypot(point.normal[0], point.normal[1]), 1.0, 1e-15);
}

// In the plane a normal-derivative condition is the equation's own boundary flux with the
// normal derivative set to the given value: for div(k grad u) the flux k du/dn becomes k g.
// So u with NEUMANN(u) = g and v with NATURAL(v) = k g, both under div(2 grad .) + 1 and
// with the same nodal values, have equal rows in the residual, the source and the matrix,
// whatever the values are; neither has value rows.
TEST_F(Coupling, ANormalDerivativeIsTheFluxWithTheNormalDerivativeGiven) {
  variables(2);
  mfix::grid_tri3(mesh(), 3, 0.2, 14);
  outer_conditions({{bcs_normal, add(X(), mul(num(3), Y()))},
                    {bcs_natural, mul(num(2), add(X(), mul(num(3), Y())))}});
  equation(1, poisson(2, 1));
  equation(2, poisson(2, 1, 2));
  prepare();
  coupling_tabulate_bcs(problem_);
  EXPECT_EQ(problem_->sys->nested[coupling_value_nodes](1).length, 0);
  values(15);
  vectord_copyto(u_(2), u_(1));
  residual(F_);
  coupling_build_source(problem_, f_, 0, 0, true);
  space_matrix(problem_, u_, 0.0);
  coupling_vbc_matrix(problem_, u_, false, 0.0);
  const int32_t n = mesh().nodes.count;
  double fmax = 0.0;
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t a = problem_->sys->mnest(1)(k), b = problem_->sys->mnest(2)(k);
    EXPECT_NEAR(F_(a), F_(b), 1e-12) << k;
    EXPECT_NEAR(f_(a), f_(b), 1e-12) << k;
    fmax = std::max(fmax, std::fabs(f_(b)));
    for (int32_t m = 1; m <= n; ++m)
      EXPECT_NEAR(j(a, problem_->sys->mnest(1)(m)), j(b, problem_->sys->mnest(2)(m)), 1e-12)
          << k << " " << m;
  }
  EXPECT_GT(fmax, 0.01);
  // The rows of v's stiffness sum to 0 (the test functions sum to 1); the natural term adds
  // the flux around the square, the integral of 2 (x + 3 y) along its sides: 16.
  double sum = 0.0;
  for (int32_t k = 1; k <= n; ++k) sum += F_(problem_->sys->mnest(2)(k));
  EXPECT_NEAR(std::fabs(sum), 16.0, 1e-9);
}

// A tangential derivative on the whole outline of the square: its nodes form one closed
// piece without a value, so its first node (the corner (0, 0)) keeps its equation and takes
// those of all the others (u is fixed along the outline up to a constant, which the flux
// balance settles); every other node's row ties it to its neighbour along the outline.
class TangentialRows : public Coupling {
 protected:
  // u: div(grad u) + 1 with DTANGENTIAL(u) = g; v: the same equation without conditions.
  void build(trees* g, unsigned seed) {
    variables(2);
    mfix::grid_tri3(mesh(), 4, 0.2, seed);
    outer_conditions({{bcs_tangential, g}, {0, nullptr}});
    equation(1, poisson(1, 1));
    equation(2, poisson(1, 1, 2));
    prepare();
    coupling_tabulate_bcs(problem_);
    values(seed);
  }
  std::vector<int32_t> boundary() {
    std::vector<int32_t> nodes;
    for (int32_t k = 1; k <= mesh().nodes.count; ++k)
      if (mesh().nodes(k).kind == meshes_edge) nodes.push_back(k);
    return nodes;
  }
};

TEST_F(TangentialRows, TheRowsTieTheOutlineAndTheFirstNodeTakesItsEquations) {
  build(num(0), 16);
  const std::vector<int32_t> outline = boundary();
  ASSERT_EQ(outline.size(), 16u);
  const vectorl& tied = problem_->sys->nested[coupling_value_nodes](1);
  ASSERT_EQ(tied.length, 15);
  for (int32_t k = 1; k <= tied.length; ++k) EXPECT_NE(tied(k), 1) << "the root keeps its row";
  vectord_copyto(u_(2), u_(1));
  residual(F_);
  // The root's row is the sum of the Galerkin rows of the outline, which v's rows are.
  double folded = 0.0;
  for (int32_t k : outline) folded += F_(problem_->sys->mnest(2)(k));
  EXPECT_NEAR(F_(problem_->sys->mnest(1)(1)), folded, 1e-12);
  EXPECT_GT(std::fabs(folded), 0.01);
  // A tied row: s (u_b - u_a) with g = 0, its neighbour a one step along the outline.
  const vectord& scales = problem_->varvec.rowscale;
  const double s = scales.length >= 1 ? scales(1) : 1.0;
  for (int32_t k = 1; k <= tied.length; ++k) {
    const int32_t b = tied(k);
    double best = 1e300;
    for (int32_t a : outline) {
      if (a == b) continue;
      const meshes_node &p = mesh().nodes(a), &q = mesh().nodes(b);
      if (std::hypot(p.x - q.x, p.y - q.y) > 0.2501) continue;
      best = std::min(best, std::fabs(F_(problem_->sys->mnest(1)(b)) - s * (u_(1)(b) - u_(1)(a))));
    }
    EXPECT_LT(best, 1e-12) << b;
  }
}

TEST_F(TangentialRows, ALinearFieldMeetsItsOwnTangentialDerivative) {
  // u = x + 2 y has the tangential derivative TANGENTIAL((1, 2)) along every side.
  build(op1(O::vtcomp, op2(O::vector, num(1), num(2))), 17);
  for (int32_t k = 1; k <= mesh().nodes.count; ++k)
    u_(1)(k) = mesh().nodes(k).x + 2 * mesh().nodes(k).y;
  residual(F_);
  const vectorl& tied = problem_->sys->nested[coupling_value_nodes](1);
  ASSERT_EQ(tied.length, 15);
  for (int32_t k = 1; k <= tied.length; ++k)
    EXPECT_NEAR(F_(problem_->sys->mnest(1)(tied(k))), 0.0, 1e-13) << tied(k);
}

TEST_F(TangentialRows, TheMatrixIsTheDerivativeOfTheResidual) {
  // A value depending on both fields: the tied rows carry its derivatives, the fold the
  // rows of the outline.
  build(add(mul(var(1), var(2)), X()), 18);
  expect_jacobian_of_residual();
}

// Without flux conditions every side's surface terms are integrated: for a linear u the
// volume and side terms of div(grad u) cancel in each cell (the divergence theorem), while
// the flux form leaves the volume term, in the rows of the given cell's own nodes.
TEST_F(Coupling, WithoutFluxEverySideIsIntegrated) {
  mfix::grid_tri3(mesh(), 3, 0.25, 10);
  equation(1, poisson(1, 0));
  prepare();
  values(1);
  for (int32_t k = 1; k <= mesh().nodes.count; ++k)
    u_(1)(k) = 2 * mesh().nodes(k).x - mesh().nodes(k).y + 1;
  residual(F_);  // the module's own cell context now holds the last cell
  elements_context ctx{};
  treeval_point point{};
  for (int32_t c = 1; c <= mesh().cells.count; c += 4) {
    for (const bool flux : {false, true}) {
      meshes_localize(mesh(), c, ctx, 0);
      point = treeval_point{};
      point.values = &u_;
      point.cell = &ctx;
      zero_vector(F_);
      coupling_cell_operate(problem_, F_, G_, c, point, 0, flux, false);
      double largest = 0.0;
      for (int32_t k = 1; k <= mesh().nodes.count; ++k) {
        const meshes_cell& cell = mesh().cells(c);
        const bool own = cell.nodes(1) == k || cell.nodes(2) == k || cell.nodes(3) == k;
        const double x = F_(problem_->sys->mnest(1)(k));
        if (!own) {
          EXPECT_EQ(x, 0.0) << c << " " << k;
        }
        largest = std::max(largest, std::fabs(x));
      }
      if (flux) {
        EXPECT_GT(largest, 0.1) << c;
      } else {
        EXPECT_LT(largest, 1e-13) << c;
      }
    }
  }
}

// Rescaling undoes the old scales and applies those of the new solution: J becomes the
// unscaled J times the new row and column factors, the right-hand side follows its rows,
// and the ranges and column norms are the new solution's and matrix's.
TEST_F(Coupling, RescalingAppliesTheNewSolutionsScales) {
  mfix::grid_tri3(mesh(), 3, 0.2, 12);
  equation(1, poisson(1, 1));
  prepare();
  problem_->sys->opt.scaling = 1;
  values(1);
  for (int32_t k = 1; k <= mesh().nodes.count; ++k) u_(1)(k) = 3.0;
  space_matrix(problem_, u_, 0.0);
  sparsemx plain{};
  sparsemx_copyto(plain, *problem_->sys->sparse.jacobian);
  coupling_ss_matrix(problem_, u_, 0.0);
  vectord rhs{};
  vectord_resize(rhs, size(), size());
  for (int32_t i = 1; i <= size(); ++i) rhs(i) = i * problem_->sys->mvec.rowscale(i);
  vector2d next{};
  vector2d_copyto(next, u_);
  for (int32_t k = 1; k <= mesh().nodes.count; ++k) next(1)(k) = k % 2 == 0 ? 5.0 : -5.0;
  coupling_rescale_matrix(problem_, next, rhs);
  // The Galerkin form of this equation has a negative diagonal, so its rows scale by -1 on
  // top of the range factors.
  const double sign = problem_->varvec.rowscale(1);
  EXPECT_EQ(sign, -1.0);
  for (int32_t i = 1; i <= size(); ++i) {
    EXPECT_NEAR(rhs(i), sign * 5.0 * i, 1e-12 * i) << i;
    for (int32_t k = 1; k <= plain.row(i).length; ++k)
      EXPECT_NEAR(j(i, plain.row(i).index(k)), sign * 25.0 * plain.row(i).value(k), 1e-12) << i;
  }
  EXPECT_EQ(problem_->varvec.range(1), 10.0);
  vectord norms{};
  sparsemx_ata_dip(norms, *problem_->sys->sparse.jacobian, true);
  ASSERT_EQ(norms.length, problem_->sys->mvec.colnorms.length);
  for (int32_t i = 1; i <= norms.length; ++i) EXPECT_EQ(norms(i), problem_->sys->mvec.colnorms(i));
  for (vectord* v : {&rhs, &norms}) vectord_free(*v);
  vector2d_free(next, 1);
  sparsemx_free(plain, true);
}

}  // namespace
