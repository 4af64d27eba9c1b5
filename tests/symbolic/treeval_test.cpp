// Tests of evaluation at mesh points: every operator through both evaluators, the clamps
// and conventions, division by zero, call frames, vectors and complex values, variables,
// evaluation at another point and transfer values on the fake mesh, and the basis tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <new>

#include "cell_fixture.h"
#include "eval_fixture.h"
#include "symbolic/params.h"
#include "symbolic/simptree.h"
#include "symbolic/xferdat.h"

using namespace tb;

// Allocations through operator new, to show that evaluation makes none.
static int64_t news = 0;
// Replaces the global allocator for the whole test program, so allocations made inside the
// evaluators through new, containers included, raise the count. A request for 0 bytes is passed on
// as 1, because malloc(0) may return null and that would be taken here for exhausted memory and
// thrown as bad_alloc.
void* operator new(size_t n) {
  ++news;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
// The memory comes from malloc above, so it must go back through free. Both the plain and the
// sized form are replaced, since the compiler may call either one for a delete expression.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

// Fixture for evaluation at one point, whose both() runs a table of cases. A case is built fresh
// from its make function, evaluated twice and freed, so no tree is shared between cases.
class TreeEval : public EvalTest {
 protected:
  // Each case through the coordinate-point evaluator and the mesh-point evaluator.
  void both(const value_case* cases, size_t n) {
    // The coordinate-point evaluator takes a bare array: x, y and z in slots 0 to 2 and the time
    // in slot 6. Filling it from point_ gives both evaluators the same point, without which the
    // bit comparison below would mean nothing.
    const double p[7] = {point_.x, point_.y, point_.z, 0, 0, 0, point_.t};
    for (size_t i = 0; i < n; ++i) {
      const value_case& c = cases[i];
      trees* t = c.make();
      const double a = simptree_simpeval(t, p);
      const double b = eval(t);
      // A tolerance of 0 asks for equality by ==, under which -0.0 equals 0.0. A case whose result
      // may carry a rounding error gives a positive tolerance.
      if (c.tolerance == 0) {
        EXPECT_EQ(a, c.expected) << c.what;
      } else {
        EXPECT_NEAR(a, c.expected, c.tolerance) << c.what;
      }
      // The two evaluators must agree to the last bit even where the expected value has a
      // tolerance. Comparing bytes is stricter than ==: if one returned 0.0 and the other -0.0 for
      // the same tree, the check above could pass and this one would fail.
      EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << c.what << ": the evaluators differ";
      trees_free(t);
    }
  }
};

// The shared operators with their conventions: 0/x = 0, sqrt of |v|, clamped logarithms
// and exponential, sign(0) = ustep(0) = 1, atan2 in [0, 2 pi), relations exactly 0 or 1,
// OR and AND true above zero, IF on non-zero.
TEST_F(TreeEval, EveryOperatorAgreesInBothEvaluators) {
  // The expected values rest on the fixture's point having x = 1.5, y = -2 and t = 4: x+y is -0.5
  // and x-y is 3.5. The ramp runs from its second argument to zero, so uramp(1, -3) is 1 / (1 + 3)
  // = 0.25, and atan2(-1, 0) moves from -pi/2 up by 2 pi to 3 pi/2.
  const value_case cases[] = {
      {"x", [] { return X(); }, 1.5, 0},
      {"t", [] { return T(); }, 4.0, 0},
      {"x+y", [] { return add(X(), Y()); }, -0.5, 0},
      {"x-y", [] { return sub(X(), Y()); }, 3.5, 0},
      {"x*y", [] { return mul(X(), Y()); }, -3.0, 0},
      {"x/y", [] { return divide(X(), Y()); }, -0.75, 0},
      {"0/0", [] { return fn2(trees_op::divop, 0, 0); }, 0, 0},
      {"-0/0", [] { return fn2(trees_op::divop, -0.0, 0); }, 0, 0},
      {"1e-310/1", [] { return fn2(trees_op::divop, 1e-310, 1); }, 1e-310, 0},
      {"-x", [] { return op1(trees_op::negateop, X()); }, -1.5, 0},
      {"y^-2", [] { return op1(trees_op::intpower, Y(), -2); }, 0.25, 0},
      {"x^3", [] { return op1(trees_op::intpower, X(), 3); }, 3.375, 0},
      {"square", [] { return op1(trees_op::square, Y()); }, 4, 0},
      {"recip", [] { return fn(trees_op::recipf, 4); }, 0.25, 0},
      {"sqrt of |-9|", [] { return fn(trees_op::sqrt, -9); }, 3, 0},
      {"abs", [] { return fn(trees_op::absf, -2.5); }, 2.5, 0},
      {"acos", [] { return fn(trees_op::acosf, 0.5); }, pi / 3, 1e-15},
      {"asin", [] { return fn(trees_op::asinf, 0.5); }, pi / 6, 1e-15},
      {"atan", [] { return fn(trees_op::atanf, 1); }, pi / 4, 1e-15},
      {"J0(1)", [] { return fn(trees_op::besjf, 1, 0); }, 0.7651976865579666, 1e-15},
      {"J1(1)", [] { return fn(trees_op::besjf, 1, 1); }, 0.4400505857449335, 1e-15},
      {"J2(1)", [] { return fn(trees_op::besjf, 1, 2); }, 0.1149034849319005, 1e-15},
      {"Y0(1)", [] { return fn(trees_op::besyf, 1, 0); }, 0.08825696421567696, 1e-15},
      {"Y1(1)", [] { return fn(trees_op::besyf, 1, 1); }, -0.7812128213002887, 1e-15},
      {"cos", [] { return fn(trees_op::cosf, pi / 3); }, 0.5, 1e-15},
      {"cosh", [] { return fn(trees_op::coshf, 1); }, 1.5430806348152437, 1e-15},
      // The foundation's complementary error function is good to 1.2e-7.
      {"erfc(0)", [] { return fn(trees_op::erfcf, 0); }, 1, 1.2e-7},
      {"erfc(1)", [] { return fn(trees_op::erfcf, 1); }, 0.15729920705028513, 1.2e-7},
      {"erf(1)", [] { return fn(trees_op::erff, 1); }, 0.8427007929497149, 1.2e-7},
      {"exp(1)", [] { return fn(trees_op::expf, 1); }, std::exp(1.0), 0},
      {"exp(-700) clamps to 0", [] { return fn(trees_op::expf, -700); }, 0, 0},
      {"exp(700) clamps to 1e300", [] { return fn(trees_op::expf, 700); }, 1e300, 0},
      {"exp(690) is exact", [] { return fn(trees_op::expf, 690); }, std::exp(690.0), 0},
      {"ln(e^2)", [] { return fn(trees_op::logf, std::exp(2.0)); }, 2, 1e-15},
      {"ln(0) clamps", [] { return fn(trees_op::logf, 0); }, std::log(1e-300), 0},
      {"ln(-1) clamps", [] { return fn(trees_op::logf, -1); }, std::log(1e-300), 0},
      {"log10(1000)", [] { return fn(trees_op::log10, 1000); }, 3, 1e-15},
      {"log10(0) clamps", [] { return fn(trees_op::log10, 0); }, -300, 1e-12},
      {"sign(-2)", [] { return fn(trees_op::signf, -2); }, -1, 0},
      {"sign(0) is 1", [] { return fn(trees_op::signf, 0); }, 1, 0},
      {"sin", [] { return fn(trees_op::sinf, pi / 6); }, 0.5, 1e-15},
      {"sinh", [] { return fn(trees_op::sinhf, 1); }, 1.1752011936438014, 1e-15},
      {"tan", [] { return fn(trees_op::tanf, pi / 4); }, 1, 1e-15},
      {"tanh", [] { return fn(trees_op::tanhf, 1); }, 0.7615941559557649, 1e-15},
      {"ustep(0) is 1", [] { return fn(trees_op::ustepf, 0); }, 1, 0},
      {"ustep(-1e-300)", [] { return fn(trees_op::ustepf, -1e-300); }, 0, 0},
      {"mod keeps the sign of a", [] { return fn2(trees_op::modf, -7, 3); }, -1, 0},
      {"2**10", [] { return fn2(trees_op::powerop, 2, 10); }, 1024, 0},
      {"atan2(-1, 0)", [] { return fn2(trees_op::atan2f, -1, 0); }, 3 * pi / 2, 1e-15},
      {"atan2(1, 1)", [] { return fn2(trees_op::atan2f, 1, 1); }, pi / 4, 1e-15},
      {"atan2(0, -1)", [] { return fn2(trees_op::atan2f, 0, -1); }, pi, 1e-15},
      {"min", [] { return fn2(trees_op::minf, 3, -1); }, -1, 0},
      {"max", [] { return fn2(trees_op::maxf, 3, -1); }, 3, 0},
      {"uramp below", [] { return fn2(trees_op::urampf, -1, -2); }, 0, 0},
      {"uramp above", [] { return fn2(trees_op::urampf, 1, 0); }, 1, 0},
      {"uramp inside", [] { return fn2(trees_op::urampf, 1, -3); }, 0.25, 0},
      {"upulse outside", [] { return fn2(trees_op::upulsef, -1, -2); }, 0, 0},
      {"upulse inside", [] { return fn2(trees_op::upulsef, 1, -1); }, 1, 0},
      {"upulse at the rise", [] { return fn2(trees_op::upulsef, 0, -1); }, 0.5, 1e-7},
      {"1 < 2", [] { return fn2(trees_op::ltnop, 1, 2); }, 1, 0},
      {"2 <= 2", [] { return fn2(trees_op::leqop, 2, 2); }, 1, 0},
      {"2 = 3", [] { return fn2(trees_op::equop, 2, 3); }, 0, 0},
      {"2 <> 3", [] { return fn2(trees_op::neqop, 2, 3); }, 1, 0},
      {"2 >= 3", [] { return fn2(trees_op::geqop, 2, 3); }, 0, 0},
      {"3 > 2", [] { return fn2(trees_op::gtrop, 3, 2); }, 1, 0},
      {"-1 OR 0 is false", [] { return fn2(trees_op::logor, -1, 0); }, 0, 0},
      {"0.5 OR 0", [] { return fn2(trees_op::logor, 0.5, 0); }, 1, 0},
      {"1 AND -1 is false", [] { return fn2(trees_op::logand, 1, -1); }, 0, 0},
      {"1 AND 2", [] { return fn2(trees_op::logand, 1, 2); }, 1, 0},
      {"IF -1 takes THEN", [] { return ifthen(num(-1), num(7), num(8)); }, 7, 0},
      {"IF 0 takes ELSE", [] { return ifthen(num(0), num(7), num(8)); }, 8, 0},
  };
  both(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(TreeEval, OperatorsOfTheMeshEvaluatorAlone) {
  // The stage value and time step leaves read these two fields when they are evaluated, so the
  // fields are set before the loop below. The values 2.5 and 0.125 are exact in binary, which lets
  // both cases use tolerance 0.
  problem_->stageval = 2.5;
  problem_->deltat = 0.125;
  const value_case cases[] = {
      {"passive", [] { return op1(trees_op::passive, X()); }, 1.5, 0},
      {"gamma(5)", [] { return fn(trees_op::gamma, 5); }, 24, 1e-9},
      {"Ei(1)", [] { return fn(trees_op::eifun, 1); }, 1.8951178163559368, 1e-9},
      {"E1(1)", [] { return fn(trees_op::expint, 1, 1); }, 0.21938393439552029, 1e-9},
      {"Gamma(2, 1)", [] { return fn(trees_op::gammai, 1, 2); }, 2 / std::exp(1.0), 1e-9},
      {"integral gives its integrand", [] { return op1(trees_op::integral, X()); }, 1.5, 0},
      {"stage value", [] { return leaf(trees_op::stageval); }, 2.5, 0},
      {"time step", [] { return leaf(trees_op::deltat); }, 0.125, 0},
      {"null", [] { return nullptr; }, 0, 0},
      {"empty slot is zero", [] { return add(X(), nullptr); }, 1.5, 0},
  };
  // These operators go through the mesh-point evaluator alone, so there is no second value to
  // compare. EXPECT_NEAR with a tolerance of 0 still demands the exact value.
  for (const value_case& c : cases) {
    trees* t = c.make();
    EXPECT_NEAR(eval(t), c.expected, c.tolerance) << c.what;
    trees_free(t);
  }
  // Without a label an integral evaluated at a point gives its integrand, 1.5 in the table above.
  // With an axis in dlabel[0] the same tree gives 0, which fits a test function of constant 1
  // whose derivative vanishes.
  trees* labelled = op1(trees_op::integral, X());
  labelled->dlabel[0] = 1;
  EXPECT_EQ(eval(labelled), 0);
  trees_free(labelled);
}

// Each operator the point cannot give a value for reports at its own script line and names
// the operator from the table.
TEST_F(TreeEval, ErrorsReportAtTheNodeAndNameTheOperator) {
  // The expected message holds both the script line and the operator's name. The line is the one
  // that at() puts on the failing node, so a case can show that the report comes from the node and
  // not from the root of the tree.
  struct error_case {
    const char* what;
    std::function<trees*()> make;
    const char* message;
  };
  const error_case cases[] = {
      {"1/0", [] { return add(X(), at(7, fn2(trees_op::divop, 1, 0))); },
       "Line 7 ERROR: DIVIDE BY ZERO"},
      {"1e-310/0", [] { return at(7, fn2(trees_op::divop, 1e-310, 0)); },
       "Line 7 ERROR: DIVIDE BY ZERO"},
      {"1e300/1e-300", [] { return at(7, fn2(trees_op::divop, 1e300, 1e-300)); },
       "Line 7 ERROR: DIVIDE BY ZERO"},
      {"recip(0)", [] { return at(8, fn(trees_op::recipf, 0)); }, "Line 8 ERROR: DIVIDE BY ZERO"},
      {"derivative", [] { return at(9, op1(trees_op::deriv, X())); },
       "Line 9 ERROR: ILLEGAL OPERATOR: deriv"},
      {"upfactor", [] { return at(9, fn(trees_op::upfactor, 1)); },
       "Line 9 ERROR: ILLEGAL OPERATOR: upfactor"},
      {"pointval", [] { return at(9, op2(trees_op::pointval, X(), Y())); },
       "Line 9 ERROR: ILLEGAL OPERATOR: pointval"},
      {"gamma(0)", [] { return at(3, fn(trees_op::gamma, 0)); },
       "Line 3 ERROR: ILLEGAL FUNCTION ARGUMENT"},
      {"expint(1, -1)", [] { return at(3, fn(trees_op::expint, -1, 1)); },
       "Line 3 ERROR: ILLEGAL FUNCTION ARGUMENT"},
      {"a vector tag",
       [] {
         // The leaf itself is an ordinary x. The vector tag alone makes the scalar evaluator
         // refuse it, so the check depends on the tag and not on the operator.
         trees* t = at(4, X());
         t->value_tag = trees_valuetag::vector;
         return t;
       },
       "Line 4 ERROR: RESULT IS NOT SCALAR"},
      {"an argument outside a call", [] { return at(5, leaf(trees_op::fargop, 1)); },
       "Line 5 ERROR: ILLEGAL OPERATOR: fargop"},
      {"an invalid fit", [] { return at(6, leaf(trees_op::fitfun, 3)); },
       "Line 6 ERROR: 3: INVALID FIT REFERENCE."},
      {"an invalid global", [] { return at(6, leaf(trees_op::volint, 2)); },
       "Line 6 ERROR: 2: INVALID GLOBAL REFERENCE."},
  };
  for (const error_case& c : cases) {
    trees* t = c.make();
    EXPECT_EQ(eval_error(t), c.message) << c.what;
    trees_free(t);
  }
  // A string node is not a mistake at a script line but a tree that should never reach the
  // evaluator, so it ends in a fatal message that names the function and carries no line number.
  trees* s = trees_new_string("text");
  EXPECT_EQ(fatal_message([&] { eval(s); }), "TREESTRING? IN treeval_eval");
  trees_free(s);
}

TEST_F(TreeEval, GlobalValuesAndLocations) {
  // The three tables count from 1 and are filled at entry 2 alone. Entry 1 is left as the resize
  // made it, and the last check of this test relies on it reading as not valid.
  vectorb_resize(problem_->fitvalid, 2, 2);
  vectord_resize(problem_->fitglobal, 2, 2);
  point3d_resize(problem_->fitlocs, 2, 2);
  problem_->fitvalid(2) = 1;
  problem_->fitglobal(2) = 42;
  // The location (1, 2, 3) makes each coordinate equal to its axis number, so the loop below can
  // compare the result with the axis itself. A mix-up of two axes would show at once.
  problem_->fitlocs(2) = point3d{1, 2, 3};
  trees* g = leaf(trees_op::globalmax, 2);
  EXPECT_EQ(eval(g), 42);
  for (uint8_t axis = 1; axis <= 3; ++axis) {
    trees* s = leaf(trees_op::maxspot, 2);
    s->dlabel[0] = axis;
    EXPECT_EQ(eval(s), axis);
    trees_free(s);
  }
  trees* invalid = at(2, leaf(trees_op::globalmin, 1));
  EXPECT_EQ(eval_error(invalid), "Line 2 ERROR: 1: INVALID GLOBAL REFERENCE.");
  trees_free(g);
  trees_free(invalid);
  // The tables were sized by this test, so it gives them back itself, after the last evaluation
  // that reads them.
  vectorb_free(problem_->fitvalid);
  vectord_free(problem_->fitglobal);
  point3d_free(problem_->fitlocs);
}

// ---- Function parameters -----------------------------------------------------------------

class CallFrames : public TreeEval {
 protected:
  // F_k(a) = F_{k-1}(a) + 1 for k = 2 .. n and F_1(a) = a + 1: each passes on its own
  // argument, so F_k(0) = k after k nested calls.
  void define_chain(int n) {
    // The body of F_k reaches its predecessor as id - 1, which holds because the parameters are
    // created one after another in a single loop. The tests also use 10 and 11 directly as
    // indices, so the chain has to be the first thing defined in an empty list.
    params& list = defs().parameters;
    for (int k = 1; k <= n; ++k) {
      int32_t id = params_new_param(list, ("F" + std::to_string(k)).c_str());
      trees* body = k == 1 ? add(leaf(trees_op::fargop, 1), num(1))
                           : add(at(100 + k, call(id - 1, leaf(trees_op::fargop, 1))), num(1));
      params_define_param(list, id, 0, 0, body);
    }
  }
  // Builds a call with one argument: f goes into the node's index and nargs records that a single
  // argument is passed. The function K further down uses this helper and then reads argument 2,
  // which must be an error.
  static trees* call(int32_t f, trees* arg) {
    trees* t = op1(trees_op::fparam, arg, f);
    t->nargs = 1;
    return t;
  }
};

TEST_F(CallFrames, TenNestedCallsSucceedAndElevenFail) {
  define_chain(11);
  trees* ten = call(10, num(0));
  EXPECT_EQ(eval(ten), 10);
  EXPECT_EQ(treeval_calls(), 0);
  trees* eleven = at(12, call(11, num(0)));
  EXPECT_EQ(eval_error(eleven), "Line 102 ERROR: Recursive Evaluation");
  // The depth went back with the error: the next evaluation starts at rest.
  EXPECT_EQ(treeval_calls(), 0);
  EXPECT_EQ(eval(ten), 10);
  trees_free(ten);
  trees_free(eleven);
}

TEST_F(CallFrames, ArgumentsSeeTheCallersFrameAndTheirCount) {
  params& list = defs().parameters;
  // G(a, b) = a - b; H(a) = G(a * 10, a).
  int32_t g = params_new_param(list, "G");
  params_define_param(list, g, 0, 0, sub(leaf(trees_op::fargop, 1), leaf(trees_op::fargop, 2)));
  int32_t h = params_new_param(list, "H");
  // Both arguments must be evaluated in H's frame before G's frame takes effect. With x = 1.5 this
  // is G(15, 1.5) = 13.5. If the first result were stored over H's argument too early, the second
  // would read 15 and the difference would be 0.
  trees* inner =
      op2(trees_op::fparam, mul(leaf(trees_op::fargop, 1), num(10)), leaf(trees_op::fargop, 1));
  // The helper op2 was called without an index, so the function to call is set here. This has to
  // come before the body is handed to params_define_param.
  inner->index = g;
  params_define_param(list, h, 0, 0, inner);
  trees* top = call(h, X());
  EXPECT_EQ(eval(top), 15 - 1.5);
  // K(a) reads a second argument that its call does not pass.
  int32_t k = params_new_param(list, "K");
  params_define_param(list, k, 0, 0, at(3, leaf(trees_op::fargop, 2)));
  trees* bad = call(k, num(1));
  EXPECT_EQ(eval_error(bad), "Line 3 ERROR: ILLEGAL OPERATOR: fargop");
  EXPECT_EQ(treeval_calls(), 0);
  trees_free(top);
  trees_free(bad);
}

TEST_F(TreeEval, ParametersFollowTheRegionAndTheStage) {
  params& list = defs().parameters;
  int32_t a = params_new_param(list, "A");
  // The argument after the index is the region, with 0 for the default. A is 1 in general and 2 in
  // region 2, so the same leaf gives 2 in the cell localized below and falls back to 1 once the
  // cell's region is changed to 1.
  params_define_param(list, a, 0, 0, num(1));
  params_define_param(list, a, 2, 0, num(2));
  int32_t b = params_new_param(list, "B");
  params_define_param(list, b, 0, 0, num(10));
  // B2 is created straight after B and is what B's stage leaf reads at stage 2. The leaf stays the
  // same and changes from 10 to 20 when problem_->stage does.
  params_define_param(list, params_new_param(list, "B2"), 0, 0, num(20));
  ASSERT_EQ(params_param_dependencies(list), 0);
  meshes m = fake::square();
  elements_context cell{};
  point_.cell = &cell;
  fake::localize(m, 2, cell);
  trees* p = leaf(trees_op::param, a);
  EXPECT_EQ(eval(p), 2);
  cell.region = 1;
  EXPECT_EQ(eval(p), 1);
  trees* s = leaf(trees_op::stageparam, b);
  EXPECT_EQ(eval(s), 10);
  problem_->stage = 2;
  EXPECT_EQ(eval(s), 20);
  trees_free(p);
  trees_free(s);
}

// ---- Saved subexpressions ----------------------------------------------------------------

TEST_F(TreeEval, SavedSubexpressionsAreReadBack) {
  // The definition saves its value under number 3 and must be evaluated before the reference reads
  // it, which the left operand of the sum ensures. With x = 1.5 the saved value is 2.25 and the
  // sum 4.5. The definition hangs both in the sum and in ref's slot[1], yet the single
  // trees_free(t) frees the whole.
  trees* def = op1(trees_op::subdef, mul(X(), X()), 3);
  trees* ref = leaf(trees_op::subref, 3);
  ref->slot[1] = def;
  trees* t = add(def, ref);
  EXPECT_EQ(eval(t), 4.5);
  EXPECT_EQ(sym().saved(3), 2.25);
  // This reference has no definition in its slot and names a number that nothing has saved. It
  // must fail at its own line instead of giving whatever the table holds.
  trees* early = at(4, leaf(trees_op::subref, 5));
  EXPECT_EQ(eval_error(early), "Line 4 ERROR: ILLEGAL OPERATOR: subref");
  trees_free(t);
  trees_free(early);
}

// ---- Tables ------------------------------------------------------------------------------

TEST_F(TreeEval, TablesInterpolateAndClampBeyondTheirEnds) {
  tabledat& tables = defs().parameters.tables;
  tabledat_resize(tables, 1, 1);
  // A single table with two knots, x = 1 with value 10 and x = 2 with value 20. Halfway, at 1.5,
  // it gives 15 with slope 10. At 0 and 3 the value stays at the nearer end, 10 or 20, and the
  // slope is 0.
  tabledat_entry& e = tables.at(1);
  e.key[0] = 1;  // follows x
  e.table.dims = 1;
  arrays_new(e.table.axis[0], 2);
  arrays_new(e.table.values1, 2);
  e.table.axis[0](1) = 1;
  e.table.axis[0](2) = 2;
  e.table.values1(1) = 10;
  e.table.values1(2) = 20;
  trees* v = leaf(trees_op::tableval, 1);
  trees* d = leaf(trees_op::tableval, 1);
  d->dlabel[0] = 1;
  const double xs[] = {0, 1.5, 3};
  const double values[] = {10, 15, 20};
  const double slopes[] = {0, 10, 0};
  for (int i = 0; i < 3; ++i) {
    // The trees stay the same and only the shared point moves, so the look-up has to follow
    // point_.x at each evaluation.
    point_.x = xs[i];
    EXPECT_EQ(eval(v), values[i]) << xs[i];
    EXPECT_EQ(eval(d), slopes[i]) << xs[i];
  }
  trees_free(v);
  trees_free(d);
}

// ---- Vectors -----------------------------------------------------------------------------

trees* vec2(double x, double y) {
  // The operator alone does not make the node count as a vector: the tag has to be set as well,
  // because the vector operators check it and answer an untagged operand with VECTOR REQUIRED.
  trees* t = op2(trees_op::vector, num(x), num(y));
  t->value_tag = trees_valuetag::vector;
  return t;
}
trees* vec3(double x, double y, double z) {
  trees* t = op3(trees_op::vector, num(x), num(y), num(z));
  t->value_tag = trees_valuetag::vector;
  return t;
}
// A null second operand selects the one-argument node, so one helper serves both vdot and vcross
// and the operators that take a single vector.
trees* vop(trees_op op, trees* a, trees* b = nullptr) {
  return b != nullptr ? op2(op, a, b) : op1(op, a);
}

TEST_F(TreeEval, ScalarVectorOperatorsInTheirDimensions) {
  // The normal has length 2 on purpose, to show that the evaluator divides by it: (3, 4) . (0, 2)
  // / 2 = 4, not 8. In the plane the tangent is the normal turned a quarter to the left, here (-1,
  // 0), which gives -3 for the same vector.
  point_.normal[1] = 2;  // n = (0, 2, 0) at a volume point
  const value_case plane[] = {
      {"dot", [] { return vop(trees_op::vdot, vec2(1, 2), vec2(3, 4)); }, 11, 0},
      {"cross", [] { return vop(trees_op::vcross, vec2(1, 2), vec2(3, 4)); }, -2, 0},
      {"length", [] { return vop(trees_op::vlength, vec2(3, 4)); }, 5, 0},
      {"length2", [] { return vop(trees_op::vlength2, vec2(3, 4)); }, 25, 0},
      {"x", [] { return vop(trees_op::vxcomp, vec2(3, 4)); }, 3, 0},
      {"y", [] { return vop(trees_op::vycomp, vec2(3, 4)); }, 4, 0},
      {"normal", [] { return vop(trees_op::vncomp, vec2(3, 4)); }, 4, 0},
      {"tangential is signed", [] { return vop(trees_op::vtcomp, vec2(3, 4)); }, -3, 0},
  };
  for (const value_case& c : plane) {
    trees* t = c.make();
    EXPECT_EQ(eval(t), c.expected) << c.what;
    trees_free(t);
  }
  // The dimension selects the formula, so it is changed before the next table runs. In space there
  // is no single tangent, and the tangential part is a length: |(8, 6, 0)| / 2 = 5, the same for
  // the opposite vector, whose sign is lost.
  problem_->dim = 3;
  point_.normal[1] = 0;
  point_.normal[2] = 2;  // n = (0, 0, 2); n x (3, -4, 1) = (8, 6, 0)
  const value_case space[] = {
      {"dot", [] { return vop(trees_op::vdot, vec3(1, 2, 3), vec3(4, 5, 6)); }, 32, 0},
      {"length", [] { return vop(trees_op::vlength, vec3(2, 3, 6)); }, 7, 0},
      {"z", [] { return vop(trees_op::vzcomp, vec3(2, 3, 6)); }, 6, 0},
      {"normal", [] { return vop(trees_op::vncomp, vec3(3, -4, 1)); }, 1, 0},
      {"tangential is a length", [] { return vop(trees_op::vtcomp, vec3(3, -4, 1)); }, 5, 0},
      {"tangential of the opposite", [] { return vop(trees_op::vtcomp, vec3(-3, 4, 1)); }, 5, 0},
  };
  for (const value_case& c : space) {
    trees* t = c.make();
    EXPECT_EQ(eval(t), c.expected) << c.what;
    trees_free(t);
  }
  // In one dimension the length is the magnitude of the component, not the signed value.
  problem_->dim = 1;
  trees* line = vop(trees_op::vlength, vec2(-3, 0));
  EXPECT_EQ(eval(line), 3);
  trees_free(line);
}

TEST_F(TreeEval, SideNormalsPointOutOfTheCell) {
  meshes m = fake::square();
  elements_context cell{};
  fake::localize(m, 1, cell);  // (0,0) (1,0) (0,1)
  point_.cell = &cell;
  point_.side = 1;  // the hypotenuse, outward along (1, 1)
  // The same tree is evaluated on sides 1 and 2, so the normal has to come from point_.side each
  // time. On side 1 it is (1, 1) / sqrt(2), giving about 0.707. On side 2 it is (-1, 0), giving
  // -1, and its tangent (0, -1) gives -1 for the vector (0, 1).
  trees* n = vop(trees_op::vncomp, vec2(1, 0));
  EXPECT_NEAR(eval(n), 1 / std::sqrt(2.0), 1e-15);
  point_.side = 2;  // x = 0, outward along (-1, 0)
  trees* tang = vop(trees_op::vtcomp, vec2(0, 1));
  EXPECT_EQ(eval(n), -1);
  EXPECT_EQ(eval(tang), -1);
  // A triangle has sides 1 to 3, so side 4 yields no normal. Side 0 further down differs: it marks
  // a volume point, where the point's own normal is used.
  point_.side = 4;
  trees* bad = at(6, vop(trees_op::vncomp, vec2(1, 0)));
  EXPECT_EQ(eval_error(bad), "Line 6 ERROR: vncomp MUST BE EVALUATED ON A BOUNDARY.");
  point_.side = 0;  // a volume point without a normal: 0 / 0 is 0
  trees* zero = vop(trees_op::vncomp, vec2(1, 0));
  EXPECT_EQ(eval(zero), 0);
  trees_free(n);
  trees_free(tang);
  trees_free(bad);
  trees_free(zero);
}

TEST_F(TreeEval, VectorValuedTrees) {
  auto tagged = [](trees* t) {
    t->value_tag = trees_valuetag::vector;
    return t;
  };
  // The result starts at 9 to show what is written. A null tree returns 0 and leaves r[0] alone. A
  // scalar tree also returns 0, but puts its value in r[0] and 0 in r[1]. A return of 1 means a
  // vector.
  double r[3] = {9, 9, 9};
  EXPECT_EQ(treeval_eval_vec(problem_, r, nullptr, point_), 0);
  EXPECT_EQ(r[0], 9);
  trees* s = X();
  EXPECT_EQ(treeval_eval_vec(problem_, r, s, point_), 0);
  EXPECT_EQ(r[0], 1.5);
  EXPECT_EQ(r[1], 0);
  // 2 (1, 2) - (-(3, 4) / 2) = (3.5, 6)
  trees* v = tagged(sub(tagged(mul(num(2), vec2(1, 2))),
                        tagged(op1(trees_op::negateop, tagged(divide(vec2(3, 4), num(2)))))));
  EXPECT_EQ(treeval_eval_vec(problem_, r, v, point_), 1);
  EXPECT_EQ(r[0], 3.5);
  EXPECT_EQ(r[1], 6);
  EXPECT_EQ(r[2], 0);
  // The definition is (1, 2, 3) * 1.5 = (1.5, 3, 4.5) and the sum adds it to itself through the
  // reference, giving (3, 6, 9). As the left operand it is saved before the IF, whose true
  // condition picks the reference.
  trees* def = tagged(op1(trees_op::subdef, tagged(mul(vec3(1, 2, 3), X())), 2));
  trees* ref = tagged(leaf(trees_op::subref, 2));
  ref->slot[1] = def;
  trees* both = tagged(add(def, tagged(ifthen(num(1), ref, vec2(0, 0)))));
  EXPECT_EQ(treeval_eval_vec(problem_, r, both, point_), 1);
  EXPECT_EQ(r[0], 3);
  EXPECT_EQ(r[2], 9);
  trees* by_zero = tagged(at(3, divide(vec2(1, 2), num(0))));
  EXPECT_EQ(script_error([&] { treeval_eval_vec(problem_, r, by_zero, point_); }),
            "Line 3 ERROR: DIVIDE BY ZERO");
  // The scalar convention 0/0 = 0 holds for each component of a vector too, while the tree before
  // it, with non-zero components over 0, is an error.
  trees* zero_by_zero = tagged(divide(vec2(0, 0), num(0)));
  EXPECT_EQ(treeval_eval_vec(problem_, r, zero_by_zero, point_), 1);
  EXPECT_EQ(r[0], 0);
  trees* not_vector = at(5, vop(trees_op::vlength, num(3)));
  EXPECT_EQ(eval_error(not_vector), "Line 5 ERROR: VECTOR REQUIRED");
  for (trees* t : {s, v, both, by_zero, zero_by_zero, not_vector}) trees_free(t);
}

TEST_F(TreeEval, ComplexValuedTrees) {
  auto c = [](trees* t) {
    t->value_tag = trees_valuetag::complex;
    return t;
  };
  // Builds a tagged complex constant. In the table below a plain num() stays untagged and is mixed
  // with such constants, so those cases check that a real operand is taken with imaginary part 0.
  auto z = [&](double re, double im) { return c(op2(trees_op::complexf, num(re), num(im))); };
  struct complex_case {
    const char* what;
    std::function<trees*()> make;
    double re, im;
  };
  // The quotients follow from multiplying by the conjugate: (1+2i)/(1-i) = (1+2i)(1+i)/2 =
  // (-1+3i)/2, so -0.5 and 1.5.
  const complex_case cases[] = {
      {"(1+2i)(3-i)", [&] { return c(mul(z(1, 2), z(3, -1))); }, 5, 5},
      {"(1+2i)/(1-i)", [&] { return c(divide(z(1, 2), z(1, -1))); }, -0.5, 1.5},
      {"2/(1+i)", [&] { return c(divide(num(2), z(1, 1))); }, 1, -1},
      {"(4+2i)/2", [&] { return c(divide(z(4, 2), num(2))); }, 2, 1},
      {"3 - (1+i)", [&] { return c(sub(num(3), z(1, 1))); }, 2, -1},
      {"(1+i) * 3", [&] { return c(mul(z(1, 1), num(3))); }, 3, 3},
      {"-(1+i)", [&] { return c(op1(trees_op::negateop, z(1, 1))); }, -1, -1},
      {"exp(ln 2)", [&] { return c(op1(trees_op::cexpf, z(std::log(2.0), 0))); }, 2, 0},
      {"IF 0 THEN i ELSE 1", [&] { return c(ifthen(num(0), z(0, 1), z(1, 0))); }, 1, 0},
      {"0 / 0", [&] { return c(divide(z(0, 0), z(0, 0))); }, 0, 0},
  };
  for (const complex_case& k : cases) {
    trees* t = k.make();
    double r[2] = {0, 0};
    EXPECT_EQ(treeval_eval_complex(problem_, r, t, point_), 2) << k.what;
    EXPECT_NEAR(r[0], k.re, 1e-15) << k.what;
    EXPECT_NEAR(r[1], k.im, 1e-15) << k.what;
    trees_free(t);
  }
  // These three turn a complex operand into a real number, so they carry no complex tag and go
  // through the scalar evaluator. The operand 3+4i gives the exact modulus 5.
  trees* modulus = op1(trees_op::clength, z(3, 4));
  trees* real = op1(trees_op::creal, z(3, 4));
  trees* imag = op1(trees_op::cimag, z(3, 4));
  EXPECT_EQ(eval(modulus), 5);
  EXPECT_EQ(eval(real), 3);
  EXPECT_EQ(eval(imag), 4);
  trees* by_zero = c(at(2, divide(z(1, 1), z(0, 0))));
  double r[2];
  EXPECT_EQ(script_error([&] { treeval_eval_complex(problem_, r, by_zero, point_); }),
            "Line 2 ERROR: DIVIDE BY ZERO");
  for (trees* t : {modulus, real, imag, by_zero}) trees_free(t);
}

// ---- On the fake mesh --------------------------------------------------------------------

class OnMesh : public TreeEval {
 protected:
  // Adds a mesh and one field to the base fixture, whose SetUp must run first because it prepares
  // problem_ and point_. The field is linear in x and y, so linear cells reproduce it and its
  // slopes 2 and 3 without interpolation error.
  void SetUp() override {
    TreeEval::SetUp();
    square_ = fake::square();
    problem_->mesh = &square_;
    // u = 1 + 2x + 3y at the four nodes.
    vector2d_resize(values_, 1, 1);
    vectord_resize(values_(1), 4, 4);
    for (int k = 1; k <= 4; ++k) {
      const auto& n = square_.nodes[static_cast<size_t>(k - 1)];
      values_(1)(k) = 1 + 2 * n[0] + 3 * n[1];
    }
    point_.values = &values_;
    point_.cell = &cell_;
  }
  void TearDown() override {
    // The fixture holds the mesh by value, so the pointer to it is taken out of the problem before
    // the base class tears the problem down.
    problem_->mesh = nullptr;
    vector2d_free(values_, 1);
    TreeEval::TearDown();
  }
  // Places the point at (x, y) in its cell as the finder does.
  void place(double x, double y) {
    // The finder reads the coordinates from the point, so they are set first, and it then fills in
    // the cell and the local coordinates that the variable leaves need. A return of 0 means no
    // cell was found. The 0.01 is how far outside the mesh a point is still accepted.
    point_.x = x;
    point_.y = y;
    ASSERT_NE(fake::find(point_, &square_, 0.01), 0);
  }
  meshes square_;
  vector2d values_{};
  elements_context cell_{};
};

TEST_F(OnMesh, VariablesAndTheirDerivatives) {
  trees* u = var(1);
  trees* ux = var(1);
  ux->dlabel[0] = 1;
  trees* uy = var(1);
  uy->dlabel[0] = 2;
  trees* jac = leaf(trees_op::voljac);
  // The square is cut along x + y = 1. The first point has the sum 0.5 and the second 1.4, so they
  // lie in different cells and the gradient is checked in both. The Jacobian is 1 in each, twice
  // the cell's area of one half.
  for (auto [x, y] : {std::pair{0.2, 0.3}, std::pair{0.8, 0.6}}) {
    place(x, y);
    // The finder snaps local coordinates to single precision.
    EXPECT_NEAR(eval(u), 1 + 2 * x + 3 * y, 1e-6);
    EXPECT_NEAR(eval(ux), 2, 1e-14);
    EXPECT_NEAR(eval(uy), 3, 1e-14);
    EXPECT_NEAR(eval(jac), 1, 1e-14);
  }
  for (trees* t : {u, ux, uy, jac}) trees_free(t);
}

// A SCALAR unknown is the first entry of its vector wherever it is read, with or without a
// cell, and has no space derivatives; a field, a fitted field and the cell's Jacobian need
// the cell of a point, and a point without one is a script error at the leaf.
TEST_F(OnMesh, AScalarNeedsNoCellAndAFieldDoes) {
  vector2d_resize(values_, 2, 2);
  vectord_resize(values_(2), 4, 4);
  for (int k = 1; k <= 4; ++k) values_(2)(k) = k == 1 ? 2.5 : -7.0;  // only entry 1 counts
  vectorb& scalar = problem_->decl.varscalar;
  // Marks variable 1 as a field and variable 2 as a scalar. The other entries of the scalar's
  // vector are -7, so reading it by interpolation like a field would not give 2.5.
  vectorb_resize(scalar, 2, 2);
  scalar(1) = 0;
  scalar(2) = 1;
  trees* s = var(2);
  trees* sx = var(2);
  sx->dlabel[0] = 1;
  trees* u = at(6, var(1));
  trees* jac = at(7, leaf(trees_op::voljac));
  place(0.2, 0.3);
  EXPECT_EQ(eval(s), 2.5);
  EXPECT_EQ(eval(sx), 0.0);
  point_.cell = nullptr;
  EXPECT_EQ(eval(s), 2.5);
  EXPECT_EQ(eval(sx), 0.0);
  EXPECT_EQ(eval_error(u), "Line 6 ERROR: NO VALUE WITHOUT A POINT: USE VAL");
  EXPECT_EQ(eval_error(jac), "Line 7 ERROR: NO VALUE WITHOUT A POINT: USE VAL");
  // The leaves a value of the problem as a whole cannot hold, found before any evaluation.
  trees* whole = add(mul(s, num(2)), leaf(trees_op::volint, 1));
  trees* field = add(whole, mul(num(3), u));
  EXPECT_EQ(treeval_cell_leaf(problem_, whole), nullptr);
  EXPECT_EQ(treeval_cell_leaf(problem_, field), u);
  EXPECT_EQ(treeval_cell_leaf(problem_, jac), jac);
  trees* fitted = leaf(trees_op::fitfun, 1);
  EXPECT_EQ(treeval_cell_leaf(problem_, fitted), fitted);
  // The trees s, u and whole are parts of field by now and are freed with it. Listing them here as
  // well would free them twice.
  for (trees* t : {sx, field, jac, fitted}) trees_free(t);
  vectorb_free(scalar);
}

TEST_F(OnMesh, EvaluationAtAnotherPoint) {
  trees* u = var(1);
  auto coords = [](double x, double y) { return op2(trees_op::pointval, num(x), num(y)); };
  place(0.1, 0.1);
  const double times = 3;
  // The point's own time is 4 in this fixture, so a time leaf that gives 3 at the other point
  // shows that treeval_evalat takes the time from the problem.
  problem_->time = times;
  trees* inside = coords(0.75, 0.5);
  // This point is 0.005 beyond the edge x = 1, where the cell's basis is extended: 1 + 2.01 + 1.5
  // = 4.51. Pulling it back onto the edge would give 4.5 and fail the tolerance. The next point is
  // 0.1 outside, and its value is 0.
  trees* near = coords(1.005, 0.5);  // within the finder's 0.01
  trees* outside = coords(1.1, 0.5);
  const treeval_context where = fake::context(&square_);
  EXPECT_NEAR(treeval_evalat(problem_, where, u, inside, point_), 1 + 1.5 + 1.5, 1e-6);
  EXPECT_NEAR(treeval_evalat(problem_, where, u, near, point_), 1 + 2.01 + 1.5, 1e-6);
  EXPECT_EQ(treeval_evalat(problem_, where, u, outside, point_), 0);
  // A context without a mesh, or without a finder, finds no point.
  EXPECT_EQ(treeval_evalat(problem_, treeval_context{}, u, inside, point_), 0);
  EXPECT_EQ(treeval_evalat(problem_, treeval_context{&square_, {}}, u, inside, point_), 0);
  trees* time = T();
  EXPECT_EQ(treeval_evalat(problem_, where, time, inside, point_), times);
  trees* wrong = at(9, op2(trees_op::pointvec, num(0.5), num(0.5)));
  EXPECT_EQ(script_error([&] { treeval_evalat(problem_, where, u, wrong, point_); }),
            "Line 9 ERROR: Coordinate Point Expected");
  for (trees* t : {u, inside, near, outside, time, wrong}) trees_free(t);
}

TEST_F(OnMesh, TransferValuesInsideNearAndOutside) {
  // Static, because the transfer list keeps a pointer to this mesh and is still there when the
  // fixture is torn down, after the locals of the test have gone.
  static meshes tet = fake::tetrahedron();
  xferdat& list = sym().xfer;
  xferdat_resize(list, 1, 1);
  xferdat_entry& e = list.at(1);
  strings_copyto(e.file, "old.xfr");
  e.mesh = &tet;  // the test keeps the mesh: no mesh free is set
  e.locator = fake::locator;
  // w = 4 - x - 2y + 5z at the tetrahedron's nodes.
  vector2d_resize(e.values, 1, 1);
  vectord_resize(e.values(1), 4, 4);
  for (int k = 1; k <= 4; ++k) {
    const auto& n = tet.nodes[static_cast<size_t>(k - 1)];
    e.values(1)(k) = 4 - n[0] - 2 * n[1] + 5 * n[2];
  }
  trees* w = leaf(trees_op::xferval, 1);
  // The index of the leaf picks the variable within a transfer file and xfer picks the file's
  // entry in the list. Both are 1 here. The second tree adds label 3, the derivative by z, which
  // is 5 for this w.
  w->xfer = 1;
  trees* wz = leaf(trees_op::xferval, 1);
  wz->xfer = 1;
  wz->dlabel[0] = 3;
  const elements_context before = cell_;
  point_.x = 0.2, point_.y = 0.3, point_.z = 0.1;
  EXPECT_NEAR(eval(w), 4 - 0.2 - 0.6 + 0.5, 1e-6);
  EXPECT_NEAR(eval(wz), 5, 1e-14);
  point_.x = 0.5, point_.y = 0.5, point_.z = 0.05;  // 0.05 outside the slanted face
  EXPECT_NEAR(eval(w), 4 - 0.5 - 1 + 0.25, 1e-6);
  // Far outside the old mesh a transfer value is the marker 1e300, unlike treeval_evalat, which
  // gives 0 for a point it cannot find.
  point_.x = 1.2, point_.y = 0.5, point_.z = 0.1;
  EXPECT_EQ(eval(w), 1e300);
  // The caller's cell is not touched by the look-up.
  EXPECT_EQ(std::memcmp(&before, &cell_, sizeof before), 0);
  trees_free(w);
  trees_free(wz);
}

// Partition of unity at every quadrature point of a P1 and a P2 rule: values sum to 1 and
// global gradients to 0, on a cell that is not the reference cell.
TEST_F(OnMesh, BasisTablesSumToOneAndGradientsToZero) {
  for (basisfun_code code : {basisfun_code::tri3, basisfun_code::tri6}) {
    // Three corners followed by the exact midpoints of the sides, such as (1.05, 0.35) between
    // (0.1, 0.2) and (2, 0.5). With straight sides the linear geometry localized below serves the
    // quadratic basis as well.
    const double xyz[6][3] = {{0.1, 0.2, 0},   {2, 0.5, 0},   {0.4, 1.7, 0},
                              {1.05, 0.35, 0}, {1.2, 1.1, 0}, {0.25, 0.95, 0}};
    elements_localize(cell_.work, xyz, basisfun_code::tri3, basisfun_code::tri3);
    quature_table table{};
    const uint8_t rule = 7;
    quature_vquad_basis(table, rule, code);
    const quature_rule r = quature_vrule(rule);
    const int n = basisfun_functions[basisfun_index(code)];
    for (uint16_t q = 1; q <= r.count; ++q) {
      point_.qpoint = static_cast<uint8_t>(q);
      double out[basisfun_max_functions];
      uint8_t label[4] = {0, 0, 0, 0};
      ASSERT_EQ(basis_tab(out, label, code, point_, table), n);
      double sum = 0;
      for (int k = 0; k < n; ++k) sum += out[k];
      EXPECT_NEAR(sum, 1, 1e-14) << q;
      for (uint8_t axis = 1; axis <= 2; ++axis) {
        label[0] = axis;
        ASSERT_EQ(basis_tab(out, label, code, point_, table), n);
        // A sum of 0 would also come out if every derivative were 0. The sum of their magnitudes
        // is therefore collected too and must exceed 0.1.
        double g = 0, size = 0;
        for (int k = 0; k < n; ++k) {
          g += out[k];
          size += std::fabs(out[k]);
        }
        EXPECT_NEAR(g, 0, 1e-13) << q << " axis " << int(axis);
        EXPECT_GT(size, 0.1);
      }
    }
    quature_free_table(table);
  }
  double one[1];
  const uint8_t none[4] = {0, 0, 0, 0};
  // Without a basis there is a single function, the constant 1, and no table is consulted: an
  // empty one is enough. The label {1, 1} that follows asks for a second derivative, which is
  // refused with a fatal message.
  EXPECT_EQ(basis_tab(one, none, basisfun_code::no_basis, point_, quature_table{}), 1);
  EXPECT_EQ(one[0], 1);
  const uint8_t second[4] = {1, 1, 0, 0};
  double out[basisfun_max_functions];
  quature_table empty{};
  EXPECT_EQ(fatal_message([&] { basis_tab(out, second, basisfun_code::tri3, point_, empty); }),
            "HIGH-ORDER BASIS IN basis_tab");
}

TEST_F(OnMesh, EvaluationAllocatesNothingPerPoint) {
  trees* t = add(mul(var(1), op1(trees_op::expf, Y())),
                 ifthen(op2(trees_op::gtrop, X(), Y()), divide(var(1), num(3)), Z()));
  trees* def = op1(trees_op::subdef, mul(X(), var(1)), 1);
  trees* ref = leaf(trees_op::subref, 1);
  ref->slot[1] = def;
  trees* shared = add(def, ref);
  // With u = 2.5 at (0.3, 0.3), the saved product x u is 0.75 and shared gives 1.5. The tree t is
  // not evaluated before the counting starts, so even its first evaluation may allocate nothing.
  place(0.3, 0.3);
  eval(shared);  // the saved table is sized on the first point
  // Both counters are read after the warm-up evaluation, since the saved table may grow there
  // once. Reading them earlier would count that growth as an allocation per point.
  const int64_t xmem = vem_xmem;
  const int64_t before = news;
  double v = 0;
  for (int i = 0; i < 100; ++i) v += eval(t) + eval(shared);
  EXPECT_EQ(news, before);
  EXPECT_EQ(vem_xmem, xmem);
  EXPECT_GT(v, 0);
  trees_free(t);
  trees_free(shared);
}

// The cell integrands reuse fixed work arrays: after the first cell has sized the saved
// tables, whole cells allocate nothing.
class CellAllocation : public CellTest {};

TEST_F(CellAllocation, IntegrandsAllocateNothingPerCell) {
  rules(2);
  // Moving midside node 4 bends the cell, so the geometry differs from point to point and the
  // integrands are measured without the help of a constant Jacobian.
  cell(basisfun_code::tri6, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 4, {-0.1, 0, 0});
  nodal([](const double* p) { return 1 + p[0]; });
  auto phi_x = [&] { return phi(1); };
  // The saved product contains a trial derivative, so it holds a value for each basis function and
  // not a single number. This makes the saved storage of the matrix path part of what the test
  // measures.
  trees* def = op1(trees_op::subdef, mul(var(1), phi_x()), 7);
  trees* ref = leaf(trees_op::subref, 7);
  ref->slot[1] = def;
  trees* jac = add(integral(add(def, ref), 1), integral(mul(X(), phi()), 0));
  trees* res = add(integral(mul(var(1), var(1)), 1), integral(Y(), 2));
  trees* side = bintegral(var(1), 1);
  trees* d = num(0.1);
  trees* vel = op2(trees_op::vector, num(1), num(2));
  vel->value_tag = trees_valuetag::vector;
  trees* x = X();
  double v[20], m[400];
  // One pass through the volume, upwind and side integrands, as for one cell. The side has to be
  // set back to 0 at the start, because the previous pass left it at 2. The results overwrite v
  // and m and are not checked: what counts here is the allocations.
  auto run = [&] {
    point_.side = 0;
    treeval_vol_galerkin(problem_, v, res, point_, code_);
    treeval_vol_jacobian(problem_, m, jac, point_, code_, code_);
    treeval_upwind_galerkin(problem_, v, res, d, vel, nullptr, point_, code_, 1);
    treeval_upwind_jacobian(problem_, m, jac, d, vel, nullptr, point_, code_, code_, 1);
    treeval_vol_integrate(problem_, res, point_);
    point_.side = 2;
    treeval_surf_galerkin(problem_, v, side, point_, code_);
    treeval_surf_jacobian(problem_, m, side, point_, code_, code_);
    treeval_surf_integrate(problem_, x, point_);
  };
  // The first pass may size the saved tables. The twenty that follow must leave both counters
  // where they were.
  run();
  const int64_t xmem = vem_xmem;
  const int64_t before = news;
  for (int i = 0; i < 20; ++i) run();
  EXPECT_EQ(news, before);
  EXPECT_EQ(vem_xmem, xmem);
  // The nodes def and ref belong to jac and are freed with it, so they are left out of the list.
  for (trees* t : {jac, res, side, d, vel, x}) trees_free(t);
}

}  // namespace
