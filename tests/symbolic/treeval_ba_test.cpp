// Tests of basis-vector evaluation against substitution of each trial function, of the
// Jacobian integrands against finite differences of the residual integrands, and of
// streamline upwinding: its weight's branches, its residual and its matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "cell_fixture.h"
#include "symbolic/symdat.h"
#include "symbolic/tabledat.h"
#include "symbolic/treedif.h"
#include "tree_text.h"

using namespace tb;
using O = trees_op;

namespace {

trees* tagged(trees* t) {
  t->value_tag = trees_valuetag::vector;
  return t;
}

// Random scalar trees over the trial function and its derivatives, the variable, the
// coordinates and numbers, through every operator group the basis vectors meet.
class random_tree {
 public:
  random_tree(uint32_t seed, int dim, const std::function<trees*(int)>& phi)
      : gen_(seed), dim_(dim), phi_(phi) {}
  trees* make(int depth) {
    if (depth == 0) {
      switch (pick(6)) {
        case 0:
        case 1: return phi_(static_cast<int>(pick(static_cast<uint32_t>(dim_ + 1))));
        case 2: {
          trees* u = var(1);
          u->dlabel[0] = static_cast<uint8_t>(pick(static_cast<uint32_t>(dim_ + 1)));
          return u;
        }
        case 3: return X();
        case 4: return Y();
        default: return num(0.5 + pick(4));
      }
    }
    auto pos = [&](trees* a) { return add(num(1.5), op1(O::square, a)); };
    auto sub_tree = [&] { return make(depth - 1); };
    switch (pick(16)) {
      case 0: return add(sub_tree(), sub_tree());
      case 1: return sub(sub_tree(), sub_tree());
      case 2: return mul(sub_tree(), sub_tree());
      case 3: return divide(sub_tree(), pos(sub_tree()));
      case 4: return op1(O::sinf, sub_tree());
      case 5: return op1(O::expf, op1(O::sinf, sub_tree()));
      case 6: return op1(O::sqrt, pos(sub_tree()));
      case 7: return op1(O::intpower, sub_tree(), static_cast<int32_t>(pick(4)));
      case 8: return op2(O::powerop, pos(sub_tree()), op1(O::tanhf, sub_tree()));
      case 9: return op2(O::atan2f, sub_tree(), pos(sub_tree()));
      // A condition on the trial function picks a branch per trial function.
      case 10: return ifthen(op2(O::gtrop, sub_tree(), sub_tree()), sub_tree(), sub_tree());
      case 11:
        return op2(O::vdot, tagged(op2(O::vector, sub_tree(), sub_tree())),
                   tagged(op2(O::vector, sub_tree(), sub_tree())));
      case 12: return op1(O::vlength, tagged(op2(O::vector, sub_tree(), sub_tree())));
      case 13:
        return op1(O::vycomp,
                   tagged(mul(sub_tree(), tagged(op2(O::vector, sub_tree(), sub_tree())))));
      case 14: {
        // A shared subexpression: defined once, read back by reference.
        trees* def = op1(O::subdef, sub_tree(), ++shared_);
        trees* ref = leaf(O::subref, shared_);
        ref->slot[1] = def;
        return add(def, mul(ref, sub_tree()));
      }
      default: return op1(O::tanhf, sub_tree());
    }
  }
  double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(gen_); }

 private:
  uint32_t pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(gen_); }
  std::mt19937 gen_;
  int dim_;
  std::function<trees*(int)> phi_;
  int32_t shared_ = 0;
};

class BasisVectors : public CellTest {
 protected:
  // The tree with trial function j (its value, or its derivative by each leaf's label, from
  // the basis at the point) in place of every febasis leaf.
  trees* substituted(const trees* tree, int j) {
    trees* t = trees_copy(tree);
    put(t, j);
    return t;
  }
  void put(trees* t, int j) {
    if (t == nullptr || t->opcode == O::subref) return;
    if (t->opcode == O::febasis) {
      double v[basisfun_max_functions];
      elements_basis_sel(v, t->dlabel, code_, point_.local, cell_.work);
      trees_replace(t, v[j]);
      return;
    }
    for (int k = 1; k <= t->nargs && k <= 3; ++k) put(t->slot[k], j);
  }
  // The point at local coordinates l, as quadrature point q (0 none).
  void at_local(const double* l, int q) {
    for (int k = 0; k < 5; ++k) point_.local[k] = l[k];
    point_.qpoint = static_cast<uint8_t>(q);
    elements_jacobian(point_.local, cell_.work);
    double g[3];
    elements_get_gcoords(g, point_.local, cell_.work);
    point_.x = g[0];
    point_.y = g[1];
    point_.z = g[2];
  }
  // Every trial entry of tree against its substitution; returns the count.
  uint16_t agree(const trees* tree, const std::string& what) {
    double r[basisfun_max_functions];
    const uint16_t k = treeval_eval_ba(problem_, r, tree, point_, code_);
    EXPECT_TRUE(k == 1 || k == n_) << what;
    for (int j = 0; j < n_; ++j) {
      trees* s = substituted(tree, j);
      const double want = eval(s);
      EXPECT_NEAR(r[k == 1 ? 0 : j], want, 1e-12 * (1 + std::fabs(want)))
          << what << " trial " << j + 1;
      trees_free(s);
    }
    return k;
  }
};

TEST_F(BasisVectors, EveryEntryIsTheTreeWithItsTrialFunctionSubstituted) {
  struct row {
    basisfun_code code;
    int dim;
    int bent;
    std::array<double, 3> shift;
  };
  const row rows[] = {{basisfun_code::tri6, 2, 4, {-0.1, 0.05, 0}},
                      {basisfun_code::tri3, 2, 0, {0, 0, 0}},
                      {basisfun_code::tet10, 3, 7, {0.05, -0.04, 0.1}}};
  int dependent = 0;
  for (const row& r : rows) {
    rules(r.dim);
    corners v = r.dim == 2
                    ? corners{{0.2, 0.1, 0}, {1.3, 0.3, 0}, {0.4, 1.2, 0}}
                    : corners{{0.2, 0.1, 0}, {1.3, 0.2, 0.1}, {0.4, 1.1, 0.3}, {0.3, 0.2, 1.4}};
    cell(r.code, v, r.bent, r.shift);
    nodal([](const double* p) { return 0.5 + p[0] * p[0] - 0.7 * p[1] + 0.3 * p[2]; });
    random_tree gen(20261231u + static_cast<uint32_t>(r.code), r.dim,
                    [&](int label) { return phi(label); });
    const quature_rule rule = quature_vrule(problem_->vrule);
    for (int n = 0; n < 150; ++n) {
      trees* t = gen.make(1 + n % 4);
      const int q = 1 + n % rule.count;
      // A quadrature point reads the basis tables; another point evaluates the basis.
      if (n % 3 == 2) {
        const double off[5] = {0.21, 0.17, r.dim == 2 ? 0.62 : 0.29, r.dim == 2 ? 0 : 0.33, 0};
        at_local(off, 0);
      } else {
        at_local(rule.points[q - 1].lc, q);
      }
      if (agree(t, text(t)) > 1) ++dependent;
      trees_free(t);
    }
  }
  EXPECT_GT(dependent, 200);  // most trees do depend on the trial function
}

TEST_F(BasisVectors, RulesOfTheNamedCases) {
  rules(2);
  cell(basisfun_code::tri6, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  const quature_rule rule = quature_vrule(problem_->vrule);
  at_local(rule.points[2].lc, 3);
  double r[20];
  // Free of the trial function: one scalar.
  trees* free_tree = mul(X(), num(2));
  EXPECT_EQ(treeval_eval_ba(problem_, r, free_tree, point_, code_), 1);
  EXPECT_DOUBLE_EQ(r[0], 2 * point_.x);
  // The trial function itself: the table row.
  trees* p = phi();
  ASSERT_EQ(treeval_eval_ba(problem_, r, p, point_, code_), 6);
  for (int j = 0; j < 6; ++j)
    EXPECT_EQ(r[j], problem_->vquad[basisfun_index(code_)]->tables[0].values[2][j]);
  // Basis code 0: the constant trial function.
  EXPECT_EQ(treeval_eval_ba(problem_, r, p, point_, basisfun_code::no_basis), 1);
  EXPECT_EQ(r[0], 1);
  // A vector operator through vscalar_ba: (phi.X, phi.Y) . (1, 1) sums the gradient.
  trees* dot =
      op2(O::vdot, tagged(op2(O::vector, phi(1), phi(2))), tagged(op2(O::vector, num(1), num(1))));
  ASSERT_EQ(vscalar_ba(problem_, r, dot, point_, code_), 6);
  const uint8_t lx[4] = {1, 0, 0, 0}, ly[4] = {2, 0, 0, 0};
  double gx[20], gy[20];
  elements_basis_sel(gx, lx, code_, point_.local, cell_.work);
  elements_basis_sel(gy, ly, code_, point_.local, cell_.work);
  for (int j = 0; j < 6; ++j) EXPECT_NEAR(r[j], gx[j] + gy[j], 1e-12);
  // Parameters never reach the integrands.
  trees* param = at(6, leaf(O::param, 1));
  EXPECT_EQ(script_error([&] { treeval_eval_ba(problem_, r, param, point_, code_); }),
            "Line 6 ERROR: ILLEGAL OPERATOR: param");
  trees* by_zero = at(8, divide(phi(), sub(X(), X())));
  EXPECT_EQ(script_error([&] { treeval_eval_ba(problem_, r, by_zero, point_, code_); }),
            "Line 8 ERROR: DIVIDE BY ZERO");
  const uint64_t before = treeval_ba_count();
  treeval_eval_ba(problem_, r, free_tree, point_, code_);
  EXPECT_EQ(treeval_ba_count() - before, 3u);
  for (trees* t : {free_tree, p, dot, param, by_zero}) trees_free(t);
}

// ---- Jacobians against finite differences -------------------------------------------------

class Jacobians : public CellTest {
 protected:
  void SetUp() override {
    CellTest::SetUp();
    rules(2);
    // A bent quadratic cell: node 4 (on side 1) moved out.
    cell(basisfun_code::tri6, {{0.2, 0.1, 0}, {1.3, 0.3, 0}, {0.4, 1.2, 0}}, 4, {-0.1, 0.05, 0});
    nodal([](const double* p) { return 0.3 + 0.4 * p[0] - 0.2 * p[1] + 0.1 * p[0] * p[1]; });
  }
  // T(u), piecewise linear through (0, 10), (1, 14), (2, 11): values stay on the first piece.
  void table_of_u() {
    tabledat& tables = defs().parameters.tables;
    tabledat_resize(tables, 1, 1);
    tabledat_entry& e = tables.at(1);
    e.key[0] = 5;  // variable 1
    e.table.dims = 1;
    arrays_new(e.table.axis[0], 3);
    arrays_new(e.table.values1, 3);
    const float xs[3] = {0, 1, 2}, ys[3] = {10, 14, 11};
    for (int i = 1; i <= 3; ++i) {
      e.table.axis[0](i) = xs[i - 1];
      e.table.values1(i) = ys[i - 1];
    }
  }
  // The residual's central difference by each nodal value against the matrix's column.
  // Tables take their argument in single precision: a wider step and tolerance there.
  template <class Residual, class Matrix>
  void against_differences(const char* what, Residual&& residual, Matrix&& matrix, double h = 1e-6,
                           double tol = 1e-7) {
    double jac[400], plus[20], minus[20];
    ASSERT_EQ(matrix(jac), n_ * n_) << what;
    for (int j = 0; j < n_; ++j) {
      double& uj = values_(1)(j + 1);
      const double keep = uj;
      uj = keep + h;
      residual(plus);
      uj = keep - h;
      residual(minus);
      uj = keep;
      for (int i = 0; i < n_; ++i) {
        const double fd = (plus[i] - minus[i]) / (2 * h);
        EXPECT_NEAR(jac[i * n_ + j], fd, tol * (1 + std::fabs(fd)))
            << what << " row " << i + 1 << " column " << j + 1;
      }
    }
  }
};

TEST_F(Jacobians, VolumeMatricesAreTheResidualsDerivative) {
  table_of_u();
  struct row {
    const char* what;
    std::function<trees*()> make;
    double h = 1e-6, tol = 1e-7;
  };
  auto k = [] { return add(num(1), mul(u(), u())); };
  const row rows[] = {
      {"u^2", [] { return integral(op1(O::square, u())); }},
      {"k(u) grad u",
       [&] { return add(integral(mul(k(), u(1)), 1), integral(mul(k(), u(2)), 2)); }},
      {"T(u) and T(u) u.X",
       [] {
         return add(integral(leaf(O::tableval, 1)), integral(mul(leaf(O::tableval, 1), u(1)), 2));
       },
       1e-3, 1e-4},
      {"u u.Y - sin(u)",
       [] { return sub(integral(mul(u(), u(2))), integral(op1(O::sinf, u()), 1)); }},
  };
  for (const row& r : rows) {
    trees* residual = r.make();
    trees* jacobian = treedif_differ(problem_, trees_copy(residual), -1, 0);
    against_differences(
        r.what, [&](double* v) { treeval_vol_galerkin(problem_, v, residual, point_, code_); },
        [&](double* m) {
          return treeval_vol_jacobian(problem_, m, jacobian, point_, code_, code_);
        },
        r.h, r.tol);
    trees_free(residual);
    trees_free(jacobian);
  }
}

TEST_F(Jacobians, SideMatricesAreTheResidualsDerivative) {
  point_.side = 3;
  trees* residual = add(bintegral(mul(u(), u())), bintegral(mul(X(), u(1)), 2));
  trees* jacobian = treedif_differ(problem_, trees_copy(residual), -1, 0);
  against_differences(
      "side 3", [&](double* v) { treeval_surf_galerkin(problem_, v, residual, point_, code_); },
      [&](double* m) {
        return treeval_surf_jacobian(problem_, m, jacobian, point_, code_, code_);
      });
  // A boundary term free of the trial function fills every column with its test integral.
  trees* plain = bintegral(X());
  double m[36], v[6];
  treeval_surf_jacobian(problem_, m, plain, point_, code_, code_);
  treeval_surf_galerkin(problem_, v, plain, point_, code_);
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) EXPECT_DOUBLE_EQ(m[i * 6 + j], v[i]);
  for (trees* t : {residual, jacobian, plain}) trees_free(t);
}

// ---- Upwinding ---------------------------------------------------------------------------

class Upwinding : public Jacobians {
 protected:
  double weight(double d, double vx, double vy, double h) {
    return upweight(problem_, d, vx, vy, 0, h);
  }
  // The weight function coth(a) - 1/a in closed form.
  static double langevin(double a) { return 1 / std::tanh(a) - 1 / a; }
};

TEST_F(Upwinding, WeightBranchesAndTheirSwitchPoints) {
  problem_->sym->opt.upfactor = 1.5;
  // c h w / (2 N V) with N = 2, V = 5 for (3, 4).
  auto scaled = [&](double w, double h) { return 1.5 * h * w / (2 * 2 * 5.0); };
  struct row {
    const char* what;
    double d, h, w;
  };
  const row rows[] = {
      {"limit form", 0.01, 0.1, 1 - 2 * 0.01 / 0.5},
      {"closed form at a = 1", 1, 0.4, langevin(1)},
      {"series at a = 0.05", 1, 0.02, langevin(0.05)},
      {"negative diffusivity", -1, 0.4, langevin(1)},
      {"no diffusion", 0, 0.4, 1},
  };
  for (const row& r : rows)
    EXPECT_NEAR(weight(r.d, 3, 4, r.h), scaled(r.w, r.h), 1e-7 * scaled(r.w, r.h)) << r.what;
  EXPECT_EQ(weight(1, 0, 0, 0.3), 0);
  EXPECT_EQ(weight(1, -0.0, 0.0, 0.3), 0);
  EXPECT_EQ(weight(0, 3, 4, 0), 0);  // V h = 0 with no diffusion: no 0/0
  EXPECT_EQ(weight(0, 0, 0, 0), 0);
  // At V h = 10 |D| the Peclet form holds; just above, the limit form, within what the two
  // forms differ there.
  const double at = weight(0.1, 3, 4, 0.2), above = weight(0.1, 3, 4, 0.2 * (1 + 1e-12));
  EXPECT_NEAR(at, scaled(langevin(5), 0.2), 1e-12 * at);
  EXPECT_NEAR(above, scaled(0.8, 0.2), 1e-10 * above);
  EXPECT_NEAR(at, above, 2e-4 * at);
  // Across a = 0.1 the series and the closed form meet.
  const double below = weight(1, 3, 4, 0.04 * (1 - 1e-12)), switch_point = weight(1, 3, 4, 0.04);
  EXPECT_NEAR(switch_point, scaled(langevin(0.1), 0.04), 1e-12 * switch_point);
  EXPECT_NEAR(below, switch_point, 1e-6 * switch_point);
}

TEST_F(Upwinding, ResidualOnALinearCell) {
  const corners v{{0.2, 0.1, 0}, {1.3, 0.3, 0}, {0.4, 1.2, 0}};
  cell(basisfun_code::tri3, v);
  problem_->sym->opt.upfactor = 1;
  trees* one = integral(num(1));
  trees* d = num(0.2);
  trees* vel = tagged(op2(O::vector, num(3), num(-1)));
  double r[3];
  ASSERT_EQ(treeval_upwind_galerkin(problem_, r, one, d, vel, nullptr, point_, code_, 2.0), 3);
  // Constant data: the sums are A D, A V and A grad(L_i); h = sqrt(|det J|) = sqrt(2 A).
  const double ax = v[1][0] - v[0][0], ay = v[1][1] - v[0][1], bx = v[2][0] - v[0][0],
               by = v[2][1] - v[0][1];
  const double a = 0.5 * std::fabs(ax * by - ay * bx);
  const double tau = 2.0 * upweight(problem_, 0.2 * a, 3 * a, -a, 0, std::sqrt(2 * a));
  for (int i = 0; i < 3; ++i) {
    const auto& p = v[static_cast<size_t>((i + 1) % 3)];
    const auto& q = v[static_cast<size_t>((i + 2) % 3)];
    // grad L_i: normal to the opposite side, rising by 1 to vertex i.
    double gx = -(q[1] - p[1]), gy = q[0] - p[0];
    const double rise =
        gx * (v[static_cast<size_t>(i)][0] - p[0]) + gy * (v[static_cast<size_t>(i)][1] - p[1]);
    gx /= rise;
    gy /= rise;
    EXPECT_NEAR(r[i], tau * a * a * (3 * gx - gy), 1e-12) << i;
  }
  trees* still = tagged(op2(O::vector, num(0), num(0)));
  treeval_upwind_galerkin(problem_, r, one, d, still, nullptr, point_, code_, 2.0);
  for (double x : r) EXPECT_EQ(x, 0);
  trees* scalar = num(1);
  EXPECT_EQ(fatal_message([&] {
              treeval_upwind_galerkin(problem_, r, one, d, scalar, nullptr, point_, code_, 1);
            }),
            "VECTOR EXPECTED IN treeval_upwind_galerkin");
  for (trees* t : {one, d, vel, still, scalar}) trees_free(t);
}

TEST_F(Upwinding, MatrixIsTheResidualsDerivativeWithTheWeightFixed) {
  problem_->sym->opt.upfactor = 1;
  trees* d = num(0.05);
  trees* vel = tagged(op2(O::vector, num(1), add(num(0.5), X())));
  trees* size = num(0.3);
  trees* residual = integral(add(mul(u(), u(1)), op1(O::square, u())));
  trees* jacobian = treedif_differ(problem_, trees_copy(residual), -1, 0);
  against_differences(
      "upwind",
      [&](double* v) {
        treeval_upwind_galerkin(problem_, v, residual, d, vel, size, point_, code_, 0.7);
      },
      [&](double* m) {
        return treeval_upwind_jacobian(problem_, m, jacobian, d, vel, size, point_, code_, code_,
                                       0.7);
      });
  for (trees* t : {d, vel, size, residual, jacobian}) trees_free(t);
}

}  // namespace
