// One equation through the whole pass order: -div(k grad u) - f with constant, coordinate-
// dependent and u-dependent k gives the residual, surface and Jacobian integrands by hand.
#include "symbolic/eqanalysis.h"
#include "eval_fixture.h"
#include "symbolic/metrics.h"
#include "symbolic/symdat.h"
#include "symbolic/symtab.h"
#include "symbolic/treemods_util.h"
#include "tree_text.h"

namespace {

using namespace tb;
using O = trees_op;

// The search resumes behind the inserted text, so a replacement that contains the pattern is not
// replaced again. The pattern must not be empty: an empty one matches at every position and the
// loop would not end.
std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// The text with the basis function written phi, with its derivative label.
void as_variable(trees* t) {
  // Only opcode and index are rewritten; the derivative label stays on the node, so a basis
  // function differentiated in x is written like u.X and ends up as phi.X. Number 99 keeps it
  // apart from variable 1, the one unknown of these equations.
  if (t->opcode == O::febasis) {
    EXPECT_EQ(t->index, 2) << "the basis code of u";
    t->opcode = O::varble;
    t->index = 99;
    return;
  }
  if (t->group == trees_group::leafop) return;
  // Operands sit in slots counted from 1, and a slot may be null.
  for (int k = 1; k <= t->nargs && k <= 3; ++k)
    if (t->slot[k] != nullptr) as_variable(t->slot[k]);
}
std::string basis_text(const trees* t) {
  // The rewriting is done in place, so it runs on a copy; the Jacobian itself still belongs to the
  // result record and is released with it.
  trees* c = trees_copy(t);
  as_variable(c);
  std::string s = replace_all(text(c), "u99", "phi");
  trees_free(c);
  return s;
}

// Each test starts from a two-dimensional Cartesian problem with one variable, builds an equation
// tree, runs eqanalysis_equation on it and compares the resulting integrands as text. The test
// frees both the result and the equation before the base fixture counts the nodes left in the
// pool.
class EqAnalysis : public EvalTest {
 protected:
  void SetUp() override {
    // The base goes first because it creates the problem that sym() and the lines below reach
    // into.
    EvalTest::SetUp();
    sym().coords = metrics_new();
    strings name{};
    strings_copyto(name, "CARTESIAN");
    const uint16_t n = metrics_get_metric(*sym().coords, name, 2, names_, problem_, textloc{});
    strings_free(name);
    problem_->dim = metrics_coords(table_, *sym().coords, names_, n);
    problem_->nvars = 1;
    // Sharing is off so that every integrand is written out in full; with it on, repeated subtrees
    // show up as "ref#" in the text.
    problem_->sym->opt.cse = 0;
    vectorb_resize(sym().varbasis, 1, 1);
    // The same code that as_variable expects on the basis function nodes.
    sym().varbasis(1) = 2;
  }
  void TearDown() override {
    // Names and symbol table were filled after the base took its byte count, so they have to go
    // before its TearDown compares the bytes.
    strings_free(names_, true);
    symtab_free(table_, true);
    EvalTest::TearDown();
  }
  // -div(k grad u) - 3
  static trees* equation(trees* k) {
    // k becomes part of the returned tree, so freeing the equation frees k as well.
    return sub(op1(O::negateop, op1(O::vdiv, mul(k, op1(O::grad, var(1))))), num(3));
  }
  strlist names_{};
  symtab table_{};
};

TEST_F(EqAnalysis, DiffusionEquationsGiveTheirWeakForms) {
  struct row {
    const char* what;
    // A builder and not a tree, since each equation takes its k in and gives it back when freed.
    std::function<trees*()> k;
    const char* galerkin;
    const char* jacobian;
    uint8_t nonlinear;
  };
  const row rows[] = {
      {"constant", [] { return num(2); }, "INTEGRAL(2*u.X)+INTEGRAL(2*u.Y)",
       "INTEGRAL(2*phi.X)+INTEGRAL(2*phi.Y)", 0},
      {"coordinate", [] { return add(X(), num(1)); }, "INTEGRAL((x+1)*u.X)+INTEGRAL((x+1)*u.Y)",
       "INTEGRAL((x+1)*phi.X)+INTEGRAL((x+1)*phi.Y)", 0},
      // d(u^2 u_x)/du = u^2 phi_x + 2 u phi u_x
      {"unknown", [] { return op1(O::square, var(1)); },
       "INTEGRAL(sqr(u)*u.X)+INTEGRAL(sqr(u)*u.Y)",
       "INTEGRAL(sqr(u)*phi.X+2*(u*phi*u.X))+INTEGRAL(sqr(u)*phi.Y+2*(u*phi*u.Y))", 1},
  };
  // Integration by parts turns -div(k grad u) into k grad u times the gradient of the test
  // function, less a surface term. For k = 2 this leaves 2*u.X and 2*u.Y in the volume, while the
  // -3 appears as a source of +3.
  for (const row& c : rows) {
    trees* eq = equation(c.k());
    eqanalysis_result out{};
    eqanalysis_equation(problem_, eq, 1, 1, out);
    EXPECT_EQ(text(out.source), "INTEGRAL(3)") << c.what;
    // Label 0 means the source is multiplied by the test function itself, not by a derivative of
    // it.
    EXPECT_EQ(out.source->dlabel[0], 0);
    EXPECT_EQ(text(out.galerkin), c.galerkin) << c.what;
    EXPECT_EQ(out.galerkin->slot[1]->dlabel[0], 1) << "times the x derivative of the test function";
    EXPECT_EQ(out.galerkin->slot[2]->dlabel[0], 2);
    // The first INTEGRAL has no plus in front and gets its B from the literal, the later one from
    // the replacement: INTEGRAL(2*u.X)+INTEGRAL(2*u.Y) becomes
    // -(BINTEGRAL(2*u.X)+BINTEGRAL(2*u.Y)).
    EXPECT_EQ(text(out.surface), "-(B" + replace_all(c.galerkin, "+INTEGRAL", "+BINTEGRAL") + ")");
    EXPECT_EQ(basis_text(out.galerkin_jacobians[1]), c.jacobian) << c.what;
    EXPECT_EQ(out.time, nullptr);
    EXPECT_EQ(out.first_order, 0);
    // Set only for k = u^2: x+1 varies over the domain but not with u, so its Jacobian does not
    // contain u.
    EXPECT_EQ(out.nonlinear, c.nonlinear) << c.what;
    eqanalysis_free(out);
    trees_free(eq);
  }
}

TEST_F(EqAnalysis, TimeTermsGetTheirOwnIntegrand) {
  // dt(u) - div(grad u) - 3 in a time-dependent problem
  problem_->timedep = 1;
  trees* dudt = derivative(var(1), 4);
  trees* eq = sub(sub(dudt, op1(O::vdiv, op1(O::grad, var(1)))), num(3));
  eqanalysis_result out{};
  eqanalysis_equation(problem_, eq, 1, 1, out);
  // An assertion that stops the test, because the lines below dereference the time integrand.
  ASSERT_NE(out.time, nullptr);
  EXPECT_EQ(text(out.time), "INTEGRAL(vardot)");
  // The text "vardot" does not tell which variable is meant, so its number is checked separately.
  EXPECT_EQ(out.time->slot[1]->index, 1);
  EXPECT_EQ(basis_text(out.time_jacobians[1]), "INTEGRAL(phi)");
  EXPECT_EQ(text(out.galerkin), "INTEGRAL(u.X)+INTEGRAL(u.Y)");
  EXPECT_EQ(basis_text(out.galerkin_jacobians[1]), "INTEGRAL(phi.X)+INTEGRAL(phi.Y)");
  EXPECT_EQ(out.nonlinear, 0);
  eqanalysis_free(out);
  trees_free(eq);
}

TEST_F(EqAnalysis, SharedSubtreesAreLinkedWhenTreesAreFinished) {
  problem_->sym->opt.cse = 1;
  trees* eq = equation(op1(O::sinf, var(1)));  // k = sin(u) twice in the residual
  eqanalysis_result out{};
  eqanalysis_equation(problem_, eq, 1, 1, out);
  // sin(u) multiplies both u.X and u.Y. The test asks only that some reference appears, not which
  // number it carries.
  EXPECT_TRUE(text(out.galerkin).find("ref#") != std::string::npos) << text(out.galerkin);
  EXPECT_GT(sym().shared.length, 0);
  EXPECT_EQ(out.nonlinear, 1);
  eqanalysis_free(out);
  trees_free(eq);
}

}  // namespace
