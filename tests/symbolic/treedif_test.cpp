// Differentiation: derivatives of random expressions in x and y against central differences,
// closed forms, the Jacobian forms by an unknown, the table chain rule and the errors.
#include <random>

#include "eval_fixture.h"
#include "symbolic/params.h"
#include "symbolic/tabledat.h"
#include "symbolic/treedif.h"
#include "symbolic/treemods_util.h"
#include "tree_text.h"

namespace {

using namespace tb;
using O = trees_op;

// Random smooth expressions in x and y, defined everywhere near the unit square.
class random_expr {
 public:
  // A fixed seed repeats the same sequence of draws, but C++ leaves the order of evaluating
  // function arguments open, so in add(make(...), make(...)) which operand gets which draws can
  // differ between compilers.
  explicit random_expr(uint32_t seed) : gen_(seed) {}
  // Builds a tree with at least depth operator levels and hands it to the caller, who frees it.
  // Each recursive call passes depth - 1, so the recursion ends in the leaf cases at depth 0.
  trees* make(int depth) {
    if (depth == 0) {
      switch (pick(4)) {
        case 0: return X();
        case 1: return Y();
        case 2: return num(0.5 + pick(5));
        // The factor is 0.3, 0.6 or 0.9, so a leaf can itself be a small product.
        default: return mul(num(0.3 * (1 + pick(3))), pick(2) == 0 ? X() : Y());
      }
    }
    // The added 1.5 keeps divisors, roots, logarithms and power bases away from zero whatever the
    // subtree evaluates to. A new case with a restricted domain should wrap its operand the same
    // way.
    auto pos = [&](trees* a) { return add(num(1.5), op1(O::square, a)); };  // >= 1.5
    switch (pick(17)) {
      case 0: return add(make(depth - 1), make(depth - 1));
      case 1: return sub(make(depth - 1), make(depth - 1));
      case 2: return mul(make(depth - 1), make(depth - 1));
      case 3: return divide(make(depth - 1), pos(make(depth - 1)));
      case 4: return op1(O::sinf, make(depth - 1));
      case 5: return op1(O::cosf, make(depth - 1));
      // The sine limits the exponent to [-1, 1], so nested exponentials cannot overflow.
      case 6: return op1(O::expf, op1(O::sinf, make(depth - 1)));
      // Exponents run from -1 to 3. The cast comes before the subtraction because pick returns an
      // unsigned value, and 0 - 1 would wrap round.
      case 7: return op1(O::intpower, make(depth - 1), static_cast<int32_t>(pick(5)) - 1);
      case 8: return op1(O::sqrt, pos(make(depth - 1)));
      case 9: return op1(O::logf, pos(make(depth - 1)));
      case 10: return op1(O::atanf, make(depth - 1));
      case 11: return op2(O::atan2f, make(depth - 1), pos(make(depth - 1)));
      // A base of at least 1.5 keeps the ln(base) term of the derivative defined, and the sine
      // keeps the exponent small.
      case 12: return op2(O::powerop, pos(make(depth - 1)), op1(O::sinf, make(depth - 1)));
      case 13: return op1(O::tanhf, make(depth - 1));
      case 14: return op1(O::erff, make(depth - 1));
      case 15: return op1(O::recipf, pos(make(depth - 1)));
      // Draw 16 lands here; tanh brings the operand into the domain of asin.
      default: return op1(O::asinf, op1(O::tanhf, make(depth - 1)));
    }
  }
  double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(gen_); }

 private:
  // Uniform over 0 to n - 1, both ends included. n must be at least 1, since n - 1 would wrap for
  // 0.
  uint32_t pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(gen_); }
  std::mt19937 gen_;
};

// Common helpers for the differentiation tests. d takes over the tree it is given, so a test that
// still needs the original passes a trees_copy and frees only the result.
class TreeDiffer : public EvalTest {
 protected:
  // A positive axis is a coordinate (1 is X, 2 is Y, 4 is T); a negative one is an unknown, so -1
  // differentiates by variable 1.
  trees* d(trees* t, int axis) {
    return treedif_differ(problem_, t, static_cast<int16_t>(axis), 0);
  }
  // The value of tree at (x, y).
  double at_point(const trees* t, double x, double y) {
    // The point is fixture state: x and y stay set after the call, and the other members of point_
    // keep their values.
    point_.x = x;
    point_.y = y;
    return eval(t);
  }
  // Runs a differentiation that is expected to fail and returns its message. Because the whole
  // pool is released afterwards, tests free their other trees before calling this and do not touch
  // them later.
  std::string differ_error(trees* t, int axis) {
    std::string m = script_error([&] { d(t, axis); });
    trees_pool_release(&pool_);  // the nodes of the abandoned pass
    return m;
  }
  // Variable 1 (u) uses basis code 3.
  void basis_of_u() {
    vectorb_resize(sym().varbasis, 1, 1);
    // The code differs from the variable number on purpose of the checks: an index of 3 on a basis
    // leaf shows that it came from varbasis and not from the variable.
    sym().varbasis(1) = 3;
  }
  // Table 1 over the given argument codes, linear data 10 + 2 a1 + 3 a2 on [0, 2]^dims.
  void linear_table(uint16_t k1, uint16_t k2) {
    // The codes used by the tests are 1 and 2 for X and Y, 5 for u and 100 + n for parameter n. A
    // k2 of 0 means a table with one argument.
    tabledat& tables = defs().parameters.tables;
    tabledat_resize(tables, 1, 1);
    tabledat_entry& e = tables.at(1);
    e.key[0] = k1;
    e.key[1] = k2;
    e.table.dims = k2 == 0 ? 1 : 2;
    for (int a = 0; a < e.table.dims; ++a) {
      arrays_new(e.table.axis[a], 2);
      e.table.axis[a](1) = 0;
      e.table.axis[a](2) = 2;
    }
    // With one argument the values 10 and 14 at 0 and 2 give the slope (14 - 10) / 2 = 2.
    if (k2 == 0) {
      arrays_new(e.table.values1, 2);
      e.table.values1(1) = 10;
      e.table.values1(2) = 14;
      return;
    }
    array2s_new(e.table.values2, 2, 2);
    // The outer index j follows argument 2 and the inner index i argument 1. The corners are 10
    // and 14 for a2 = 0, then 16 and 20 for a2 = 2, giving slopes 2 and 3.
    for (int j = 1; j <= 2; ++j)
      for (int i = 1; i <= 2; ++i)
        e.table.values2(j)(i) = static_cast<float>(10 + 2 * 2 * (i - 1) + 3 * 2 * (j - 1));
  }
};

TEST_F(TreeDiffer, RandomExpressionsAgreeWithCentralDifferences) {
  random_expr r(20261231);
  const double h = 1e-5;
  for (int n = 0; n < 300; ++n) {
    // The depth cycles through 1 to 4, so 300 rounds give 75 trees of each depth.
    trees* f = r.make(1 + n % 4);
    const double x = r.uniform(0.1, 1.2), y = r.uniform(0.1, 1.2);
    for (int axis = 1; axis <= 2; ++axis) {
      // f is evaluated again below and used for the second axis, so only a copy goes into d.
      trees* df = d(trees_copy(f), axis);
      const double dx = axis == 1 ? h : 0, dy = axis == 2 ? h : 0;
      // The error of a central difference shrinks with h squared, about 1e-10 here before scaling
      // by the third derivative, while rounding adds roughly 1e-16 / h = 1e-11 for values near 1.
      const double fd = (at_point(f, x + dx, y + dy) - at_point(f, x - dx, y - dy)) / (2 * h);
      const double exact = at_point(df, x, y);
      // The tolerance is absolute for small slopes and relative for large ones: a slope of 99
      // allows a difference of 1e-3.
      EXPECT_NEAR(exact, fd, 1e-5 * (1 + std::fabs(fd)))
          << "d/d"
          << "XY"[axis - 1] << " " << text(f) << " = " << text(df) << " at " << x << ", " << y;
      trees_free(df);
    }
    trees_free(f);
  }
}

TEST_F(TreeDiffer, ClosedForms) {
  // f is a function that builds the tree rather than a tree, because d uses up its argument.
  struct row {
    const char* what;
    std::function<trees*()> f;
    int axis;
    std::function<double(double, double)> expected;
  };
  const row rows[] = {
      {"x*y by X", [] { return mul(X(), Y()); }, 1, [](double, double y) { return y; }},
      {"x^3 by X", [] { return op1(O::intpower, X(), 3); }, 1,
       [](double x, double) { return 3 * x * x; }},
      {"x^-2 by X", [] { return op1(O::intpower, X(), -2); }, 1,
       [](double x, double) { return -2 / (x * x * x); }},
      {"atan2(y, x) by X", [] { return op2(O::atan2f, Y(), X()); }, 1,
       [](double x, double y) { return -y / (x * x + y * y); }},
      {"atan2(y, x) by Y", [] { return op2(O::atan2f, Y(), X()); }, 2,
       [](double x, double y) { return x / (x * x + y * y); }},
      {"min(x, y*y) by X", [] { return op2(O::minf, X(), mul(Y(), Y())); }, 1,
       [](double x, double y) { return x < y * y ? 1.0 : 0.0; }},
      {"max(x, y*y) by Y", [] { return op2(O::maxf, X(), mul(Y(), Y())); }, 2,
       [](double x, double y) { return x > y * y ? 0.0 : 2 * y; }},
      {"NOT(x < y) by X", [] { return op1(O::lognot, op2(O::ltnop, X(), Y())); }, 1,
       [](double, double) { return 0.0; }},
      {"sign(x) by X", [] { return op1(O::signf, X()); }, 1, [](double, double) { return 0.0; }},
      {"log10(x) by X", [] { return op1(O::log10, X()); }, 1,
       [](double x, double) { return 1 / (x * std::log(10.0)); }},
      {"J0(x) by X", [] { return op1(O::besjf, X(), 0); }, 1,
       [](double x, double) { return -std::cyl_bessel_j(1.0, x); }},
      {"|vector(x, 2y)| by Y",
       [] {
         // The length is sqrt(x^2 + 4y^2), so its slope by Y is 8y / (2 sqrt(...)) = 4y /
         // sqrt(...).
         trees* v = op2(O::vector, X(), mul(num(2), Y()));
         return op1(O::vlength, v);
       },
       2, [](double x, double y) { return 4 * y / std::sqrt(x * x + 4 * y * y); }},
      {"x + t by T", [] { return add(X(), T()); }, 4, [](double, double) { return 1.0; }},
  };
  // The points take both branches of the min and max rows: y*y is 1.5625 against x = 0.5, then
  // 0.25 against 1.5 and 1 against 2. None lies on the tie x = y*y, where the slope jumps.
  const double points[][2] = {{0.5, 1.25}, {1.5, 0.5}, {2.0, 1.0}};
  for (const row& c : rows) {
    trees* df = d(c.f(), c.axis);
    for (const auto& p : points)
      EXPECT_NEAR(at_point(df, p[0], p[1]), c.expected(p[0], p[1]), 1e-12) << c.what;
    trees_free(df);
  }
  // The product rule gives 1*y + x*0; the text shows that the trivial factors and terms are
  // simplified away.
  trees* dxy = d(mul(X(), Y()), 1);
  EXPECT_EQ(text(dxy), "y");
  trees_free(dxy);
}

TEST_F(TreeDiffer, MinKeepsItsComparisonAsCondition) {
  trees* df = d(op2(O::minf, X(), Y()), 1);
  // The derivative is a choice between the two operand slopes. The condition sits in slot 3 and is
  // the comparison x<y itself, so value and slope switch at the same place.
  ASSERT_EQ(df->opcode, O::ifthen);
  EXPECT_EQ(df->slot[3]->opcode, O::ltnop);
  EXPECT_EQ(text(df->slot[3]), "x<y");
  trees_free(df);
}

// Depth-first search for an operator. A null tree holds nothing, and leaves return before their
// slots are read.
bool holds(const trees* t, trees_op op) {
  if (t == nullptr) return false;
  if (t->opcode == op) return true;
  if (t->group == trees_group::leafop) return false;
  // Operands are numbered from 1, and the second bound keeps the index within slots 1 to 3
  // whatever nargs says.
  for (int k = 1; k <= t->nargs && k <= 3; ++k)
    if (holds(t->slot[k], op)) return true;
  return false;
}

TEST_F(TreeDiffer, PowerDropsTheLogarithmForAConstantExponent) {
  trees* exponent = add(num(2), num(1));
  // The exponent is the sum 2 + 1, not a number leaf, so it is this class mark that tells the
  // power rule it is constant.
  exponent->rhs_class = trees_rhsclass::constex;
  trees* fixed = d(op2(O::powerop, X(), exponent), 1);
  EXPECT_FALSE(holds(fixed, O::logf)) << text(fixed);
  EXPECT_NEAR(at_point(fixed, 1.5, 0), 3 * 1.5 * 1.5, 1e-12);
  trees* variable = d(op2(O::powerop, X(), Y()), 2);  // x^y by Y = ln(x) x^y
  EXPECT_TRUE(holds(variable, O::logf));
  EXPECT_NEAR(at_point(variable, 1.5, 2), std::log(1.5) * 2.25, 1e-12);
  trees_free(fixed);
  trees_free(variable);
}

// Differentiating by an unknown replaces it with its basis function: a febasis leaf whose index is
// the basis code set by basis_of_u.
TEST_F(TreeDiffer, JacobianFormsByAnUnknown) {
  basis_of_u();
  // d(u^2)/du = 2 (u phi)
  trees* sq = d(op1(O::square, var(1)), -1);
  // The shape is asserted before the slots are followed, so a wrong result stops the test instead
  // of reading operands that do not exist.
  ASSERT_EQ(sq->opcode, O::mulop) << text(sq);
  EXPECT_EQ(text(sq->slot[1]), "2");
  const trees* prod = sq->slot[2];
  ASSERT_EQ(prod->opcode, O::mulop);
  EXPECT_EQ(text(prod->slot[1]), "u");
  EXPECT_EQ(prod->slot[2]->opcode, O::febasis);
  EXPECT_EQ(prod->slot[2]->index, 3);
  // d(u dot)/du = phi / dt
  trees* dot = d(leaf(O::vardot, 1), -1);
  ASSERT_EQ(dot->opcode, O::divop);
  EXPECT_EQ(dot->slot[1]->opcode, O::febasis);
  EXPECT_EQ(dot->slot[2]->opcode, O::deltat);
  // d(dx u)/du = phi_x
  trees* grad = d(derivative(var(1), 1), -1);
  ASSERT_EQ(grad->opcode, O::febasis);
  // The coordinate label of dx(u) moves onto the basis function.
  EXPECT_EQ(grad->dlabel[0], 1);
  EXPECT_EQ(grad->index, 3);
  // Another unknown is a constant.
  trees* other = d(mul(var(2), var(2)), -1);
  EXPECT_EQ(text(other), "0");
  for (trees* t : {sq, dot, grad, other}) trees_free(t);
}

TEST_F(TreeDiffer, TablesFollowTheChainRule) {
  // T(x, y) = 10 + 2x + 3y: dT/dX = 2 through the table's own slope by argument 1.
  linear_table(1, 2);
  trees* tx = d(leaf(O::tableval, 1), 1);
  trees* ty = d(leaf(O::tableval, 1), 2);
  // The table data are stored as floats, hence a looser tolerance than for the closed forms.
  EXPECT_NEAR(at_point(tx, 0.5, 1.25), 2, 1e-6);
  EXPECT_NEAR(at_point(ty, 0.5, 1.25), 3, 1e-6);
  // The inner derivative dX/dX is 1 and leaves no factor, so the result is the bare table leaf
  // with the argument number in its label.
  ASSERT_EQ(tx->opcode, O::tableval) << text(tx);
  EXPECT_EQ(tx->dlabel[0], 1);
  EXPECT_EQ(ty->dlabel[0], 2);
  // A labelled table by an axis no argument follows is 0; by one that an argument follows
  // it would need a second table derivative.
  trees* again = d(trees_copy(tx), 3);
  EXPECT_EQ(text(again), "0");
  trees* mixed = at(7, trees_copy(tx));
  for (trees* t : {tx, ty, again}) trees_free(t);
  EXPECT_EQ(differ_error(mixed, 2), "Line 7 ERROR: Can't Differentiate Function");
}

TEST_F(TreeDiffer, TableOfAnUnknownCarriesItsFactor) {
  basis_of_u();
  linear_table(5, 0);                       // T(u)
  trees* ju = d(leaf(O::tableval, 1), -1);  // T'(u) phi
  ASSERT_EQ(ju->opcode, O::mulop) << text(ju);
  EXPECT_EQ(ju->slot[1]->opcode, O::tableval);
  EXPECT_EQ(ju->slot[1]->dlabel[0], 1);
  EXPECT_EQ(ju->slot[2]->opcode, O::febasis);
  EXPECT_EQ(ju->slot[2]->index, 3);
  trees* jx = d(leaf(O::tableval, 1), 1);  // T'(u) dx(u)
  ASSERT_EQ(jx->opcode, O::mulop) << text(jx);
  EXPECT_EQ(text(jx->slot[2]), "u.X");
  trees* other = d(leaf(O::tableval, 1), -2);
  EXPECT_EQ(text(other), "0");
  // T'(u) is copied out before jx is freed. Since u may vary with Y, differentiating it again
  // would need T''(u), which is refused.
  trees* once = trees_copy(jx->slot[1]);
  trees_free(ju);
  trees_free(jx);
  trees_free(other);
  EXPECT_EQ(differ_error(at(6, once), 2), "Line 6 ERROR: Can't Differentiate Function");
}

TEST_F(TreeDiffer, TableOfAParameterDifferentiatesItsDefinition) {
  params& list = defs().parameters;
  const int32_t q = params_new_param(list, "q");
  const int32_t p = params_new_param(list, "p");
  params_define_param(list, q, 0, 0, X());
  params_define_param(list, p, 0, 0, mul(leaf(O::param, q), X()));  // p = q x = x^2
  // The table is keyed by parameter p, so its slope has to go through the definition of p and,
  // inside that, of q.
  linear_table(static_cast<uint16_t>(100 + p), 0);
  trees* t = d(leaf(O::tableval, 1), 1);  // T'(p) 2x
  ASSERT_EQ(t->opcode, O::mulop) << text(t);
  EXPECT_EQ(t->slot[1]->dlabel[0], 1);
  // Only the inner factor is evaluated: d(x*x)/dX = 2 * 0.75 = 1.5.
  EXPECT_NEAR(at_point(t->slot[2], 0.75, 0), 1.5, 1e-12);
  trees_free(t);
}

// The line in each message is that of the node without a rule, even when it lies below an add or
// mul. A comparison is refused here, although NOT of one has the derivative 0 in ClosedForms.
TEST_F(TreeDiffer, OperatorsWithoutARuleAreScriptErrors) {
  EXPECT_EQ(differ_error(at(3, op2(O::ltnop, X(), Y())), 1),
            "Line 3 ERROR: Can't Differentiate Function");
  EXPECT_EQ(differ_error(add(X(), at(4, op1(O::gamma, X()))), 1),
            "Line 4 ERROR: Can't Differentiate Function");
  EXPECT_EQ(differ_error(mul(X(), at(5, leaf(O::param, 2))), 1),
            "Line 5 ERROR: ILLEGAL OPERATOR: param");
}

TEST_F(TreeDiffer, AFourthCoordinateLabelIsFatal) {
  trees* u = var(1);
  // All three label places are taken, so another derivative has nowhere to go. This ends in a
  // fatal error and not in a script error.
  u->dlabel[0] = u->dlabel[1] = u->dlabel[2] = 1;
  EXPECT_EQ(fatal_message([&] { d(u, 2); }), "TOO MANY DERIVATIVES IN tag_deriv");
  trees_pool_release(&pool_);
}

TEST_F(TreeDiffer, DerivativeOperatorsAreExpandedInPlace) {
  // 1 + d/dX(x^2 y) + d/dY(d/dX(x y)) = 1 + 2xy + 1
  trees* t = add(add(num(1), derivative(mul(op1(O::square, X()), Y()), 1)),
                 derivative(derivative(mul(X(), Y()), 1), 2));
  // The root may be replaced, so the returned pointer must be used from here on.
  t = treedif_differ_tree(problem_, t, 0);
  EXPECT_FALSE(holds(t, O::deriv)) << text(t);
  EXPECT_NEAR(at_point(t, 1.5, 0.5), 2 + 2 * 1.5 * 0.5, 1e-12);
  trees_free(t);
  EXPECT_EQ(treedif_differ_tree(problem_, nullptr, 0), nullptr);
}

TEST_F(TreeDiffer, GradientAndDivergenceInThePlane) {
  pde* saved = pdedat_current;
  // These two functions take no problem argument, so the current problem is set for them and put
  // back at the end for later tests.
  pdedat_current = problem_;
  trees* f = mul(op1(O::square, X()), Y());  // x^2 y
  trees* g = treedif_gradient2(f);
  ASSERT_EQ(g->opcode, O::vector);
  EXPECT_NEAR(at_point(g->slot[1], 1.5, 2), 2 * 1.5 * 2, 1e-12);
  EXPECT_NEAR(at_point(g->slot[2], 1.5, 2), 2.25, 1e-12);
  // The divergence adds d/dX(2xy) = 2y and d/dY(x^2) = 0, which is 4 at y = 2. f, g and div are
  // separate trees and are each freed.
  trees* div = treedif_div2v(g);  // 2y + 0
  EXPECT_NEAR(at_point(div, 1.5, 2), 4, 1e-12);
  EXPECT_NEAR(at_point(f, 1.5, 2), 4.5, 1e-12) << "f must be left intact";
  for (trees* t : {f, g, div}) trees_free(t);
  pdedat_current = saved;
}

}  // namespace
