// Tests of evaluation at a coordinate point: known values of every operator, the clamps, the
// division guard, lazy IF and the traps for nodes that have no value without a mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "base/math.h"
#include "runtime/vem_alloc.h"
#include "symbolic/simptree.h"
#include "test_support.h"
#include "tree_build.h"

using namespace tb;

namespace {

// Every test builds its trees by hand, evaluates them at the point P and frees them itself. The
// teardown then expects an empty pool and a nesting count of zero, so a tree left unfreed, or a
// trap that left the count raised, fails in the test that caused it.
class PointEval : public ::testing::Test {
 protected:
  // Runs before each test, so a single test picked by a filter does not lean on an earlier one.
  void SetUp() override { math_register(); }
  void TearDown() override {
    // The live count is read before the pool is released, so it still reflects what the test left
    // behind.
    EXPECT_EQ(pool_.live, 0);
    trees_pool_release(&pool_);
    EXPECT_EQ(simptree_nesting(), 0);
  }
  trees_pool pool_{};
  // The scope takes the address of pool_, so pool_ has to be declared first; members are destroyed
  // in reverse order, and the scope ends while the pool object still exists.
  trees_pool_scope scope_{&pool_};
};

// x, y, z and t at their places in the point.
const double P[7] = {1.5, -2.0, 0.25, 0, 0, 0, 4.0};

// Builds, evaluates and frees one tree per case. The EXPECT macros do not return on failure, so a
// wrong value neither leaks the tree nor skips the later cases. For the "null" case both
// simptree_simpeval and trees_free are called with a null tree.
void run(const value_case* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const value_case& c = cases[i];
    trees* t = c.make();
    double v = simptree_simpeval(t, P);
    // A tolerance of 0 asks for equality by ==, which holds -0.0 and 0.0 equal; the sign of a zero
    // result is therefore not tested.
    if (c.tolerance == 0)
      EXPECT_EQ(v, c.expected) << c.what;
    else
      EXPECT_NEAR(v, c.expected, c.tolerance) << c.what;
    trees_free(t);
  }
}

TEST_F(PointEval, LeavesAndArithmetic) {
  const value_case cases[] = {
      {"null", [] { return nullptr; }, 0, 0},
      {"zero", [] { return leaf(trees_op::realzero); }, 0, 0},
      {"x", [] { return X(); }, 1.5, 0},
      {"y", [] { return Y(); }, -2.0, 0},
      {"z", [] { return Z(); }, 0.25, 0},
      {"t in place 7", [] { return T(); }, 4.0, 0},
      {"x+y", [] { return add(X(), Y()); }, -0.5, 0},
      {"x-y", [] { return sub(X(), Y()); }, 3.5, 0},
      {"x*y", [] { return mul(X(), Y()); }, -3.0, 0},
      {"x/y", [] { return divide(X(), Y()); }, -0.75, 0},
      {"-x", [] { return op1(trees_op::negateop, X()); }, -1.5, 0},
      {"x^3", [] { return op1(trees_op::intpower, X(), 3); }, 3.375, 0},
      {"y^-2", [] { return op1(trees_op::intpower, Y(), -2); }, 0.25, 0},
      {"x^0", [] { return op1(trees_op::intpower, X(), 0); }, 1, 0},
      {"square", [] { return op1(trees_op::square, Y()); }, 4, 0},
      {"recip", [] { return fn(trees_op::recipf, 4); }, 0.25, 0},
      {"empty slot stands for zero", [] { return add(X(), nullptr); }, 1.5, 0},
      {"x**y", [] { return op2(trees_op::powerop, X(), Y()); }, 1 / 2.25, 1e-15},
      {"mod keeps the sign of a", [] { return fn2(trees_op::modf, -7, 3); }, -1, 0},
      {"mod", [] { return fn2(trees_op::modf, 7.5, 2); }, 1.5, 0},
  };
  run(cases, std::size(cases));
}

// The limit on large results is 1e300, whose logarithm is about 690.8: exp(690) is still computed,
// exp(800) is cut. Logarithms raise their argument to at least 1e-300, hence log10(0) = -300. For
// powers, 0.5^-1100 = 2^1100 is beyond a double, while (-1e-101)^-3 = -1e303 would fit and is
// still cut, keeping its sign. The last number given to fn is the Bessel order or the exponent.
TEST_F(PointEval, FunctionsAndClamps) {
  const value_case cases[] = {
      {"sqrt of |v|", [] { return fn(trees_op::sqrt, -4); }, 2, 0},
      {"abs", [] { return fn(trees_op::absf, -3); }, 3, 0},
      {"exp(1)", [] { return fn(trees_op::expf, 1); }, 2.718281828459045, 1e-15},
      {"exp(800) clamps", [] { return fn(trees_op::expf, 800); }, 1e300, 0},
      {"exp(-800) clamps", [] { return fn(trees_op::expf, -800); }, 0, 0},
      {"exp(690) is computed", [] { return fn(trees_op::expf, 690); }, std::exp(690.0), 0},
      {"ln(e^2)", [] { return fn(trees_op::logf, std::exp(2.0)); }, 2, 1e-15},
      {"ln(0) floors", [] { return fn(trees_op::logf, 0); }, std::log(1e-300), 0},
      {"ln(-5) floors", [] { return fn(trees_op::logf, -5); }, std::log(1e-300), 0},
      {"log10(1000)", [] { return fn(trees_op::log10, 1000); }, 3, 1e-15},
      {"log10(0)", [] { return fn(trees_op::log10, 0); }, -300, 1e-12},
      {"sign(0) is 1", [] { return fn(trees_op::signf, 0); }, 1, 0},
      {"sign(-2)", [] { return fn(trees_op::signf, -2); }, -1, 0},
      {"ustep(0) is 1", [] { return fn(trees_op::ustepf, 0); }, 1, 0},
      {"ustep(-1e-9)", [] { return fn(trees_op::ustepf, -1e-9); }, 0, 0},
      {"sin(pi/6)", [] { return fn(trees_op::sinf, pi / 6); }, 0.5, 1e-15},
      {"cos(pi)", [] { return fn(trees_op::cosf, pi); }, -1, 0},
      {"tan(pi/4)", [] { return fn(trees_op::tanf, pi / 4); }, 1, 1e-15},
      {"arctan(1)", [] { return fn(trees_op::atanf, 1); }, pi / 4, 0},
      {"arcsin(1)", [] { return fn(trees_op::asinf, 1); }, pi / 2, 0},
      {"arccos(-1)", [] { return fn(trees_op::acosf, -1); }, pi, 0},
      {"sinh(1)", [] { return fn(trees_op::sinhf, 1); }, 1.1752011936438014, 1e-15},
      {"cosh(1)", [] { return fn(trees_op::coshf, 1); }, 1.5430806348152437, 1e-15},
      {"tanh(1)", [] { return fn(trees_op::tanhf, 1); }, 0.7615941559557649, 1e-15},
      // The rational approximation of erfc is good to about 1e-7.
      {"erf(1)", [] { return fn(trees_op::erff, 1); }, 0.8427007929497149, 3e-7},
      {"erfc(0.5)", [] { return fn(trees_op::erfcf, 0.5); }, 0.4795001221869535, 3e-7},
      {"J0(1)", [] { return fn(trees_op::besjf, 1, 0); }, 0.7651976865579666, 1e-15},
      {"J1(2)", [] { return fn(trees_op::besjf, 2, 1); }, 0.5767248077568734, 1e-15},
      {"J2(1)", [] { return fn(trees_op::besjf, 1, 2); }, 0.1149034849319005, 1e-15},
      {"Y0(1)", [] { return fn(trees_op::besyf, 1, 0); }, 0.0882569642156769, 1e-15},
      {"Y1(1)", [] { return fn(trees_op::besyf, 1, 1); }, -0.7812128213002887, 1e-15},
      {"Y3(2)", [] { return fn(trees_op::besyf, 2, 3); }, -1.127783776840428, 1e-14},
      // An exponent beyond 16 bits keeps all its bits.
      {"(1+1e-5)^40000", [] { return fn(trees_op::intpower, 1 + 1e-5, 40000); },
       std::pow(1 + 1e-5, 40000), 1e-10},
      {"0.5^-1100 saturates", [] { return fn(trees_op::intpower, 0.5, -1100); }, 1e300, 0},
      {"(-1e-101)^-3 saturates", [] { return fn(trees_op::intpower, -1e-101, -3); }, -1e300, 0},
  };
  run(cases, std::size(cases));
}

// Where the library's atan2(-1, 0) is -pi/2, the value expected here is one turn higher, 3pi/2.
// The ramp between its ends is a / (a - b): 1 / (1 + 3) = 0.25. OR and AND take only a positive
// operand as true, so -1 OR 0 gives 0. The pulse passes through one half on its edges, which is
// matched to 1e-7 only.
TEST_F(PointEval, BinaryFunctionsAndRelations) {
  const value_case cases[] = {
      {"atan2(-1, 0) = 3pi/2", [] { return fn2(trees_op::atan2f, -1, 0); }, 1.5 * pi, 0},
      {"atan2(1, 1)", [] { return fn2(trees_op::atan2f, 1, 1); }, pi / 4, 0},
      {"atan2(0, -1)", [] { return fn2(trees_op::atan2f, 0, -1); }, pi, 0},
      {"min", [] { return fn2(trees_op::minf, 2, -3); }, -3, 0},
      {"max", [] { return fn2(trees_op::maxf, 2, -3); }, 2, 0},
      {"uramp below", [] { return fn2(trees_op::urampf, -1, 5); }, 0, 0},
      {"uramp above", [] { return fn2(trees_op::urampf, 1, 0); }, 1, 0},
      {"uramp between", [] { return fn2(trees_op::urampf, 1, -3); }, 0.25, 0},
      {"upulse inside", [] { return fn2(trees_op::upulsef, 1, -1); }, 1, 0},
      {"upulse before", [] { return fn2(trees_op::upulsef, -1, -2); }, 0, 0},
      {"upulse after", [] { return fn2(trees_op::upulsef, 2, 1); }, 0, 0},
      {"upulse on its rising edge", [] { return fn2(trees_op::upulsef, 0, -1); }, 0.5, 1e-7},
      {"upulse on its falling edge", [] { return fn2(trees_op::upulsef, 1, 0); }, 0.5, 1e-7},
      {"2<3", [] { return fn2(trees_op::ltnop, 2, 3); }, 1, 0},
      {"3<3", [] { return fn2(trees_op::ltnop, 3, 3); }, 0, 0},
      {"3<=3", [] { return fn2(trees_op::leqop, 3, 3); }, 1, 0},
      {"3=3", [] { return fn2(trees_op::equop, 3, 3); }, 1, 0},
      {"3<>3", [] { return fn2(trees_op::neqop, 3, 3); }, 0, 0},
      {"2>=3", [] { return fn2(trees_op::geqop, 2, 3); }, 0, 0},
      {"4>3", [] { return fn2(trees_op::gtrop, 4, 3); }, 1, 0},
      {"-1 OR 0 is false", [] { return fn2(trees_op::logor, -1, 0); }, 0, 0},
      {"-1 OR 0.5", [] { return fn2(trees_op::logor, -1, 0.5); }, 1, 0},
      {"1 AND 2", [] { return fn2(trees_op::logand, 1, 2); }, 1, 0},
      {"1 AND -2", [] { return fn2(trees_op::logand, 1, -2); }, 0, 0},
  };
  run(cases, std::size(cases));
}

// A zero numerator gives 0 before the divisor is looked at, so even 0/0 has a value. Otherwise the
// division traps when b is 0 or |b| < |a| 1e-300. Thus 1/1e-290 passes, while 1/1e-310 traps, and
// so does 1e300/1e-10, since 1e-10 is below 1e300 * 1e-300 = 1.
TEST_F(PointEval, DivisionGuard) {
  // 1e-310 is a subnormal number, so these cases also need arithmetic that does not flush such
  // values to zero. The tolerance 1e275 on 1e290 is a relative 1e-15.
  const value_case quotients[] = {
      {"0/0 is 0", [] { return fn2(trees_op::divop, 0, 0); }, 0, 0},
      {"-0/5 is 0", [] { return fn2(trees_op::divop, -0.0, 5); }, 0, 0},
      {"1e-310/1e-310", [] { return fn2(trees_op::divop, 1e-310, 1e-310); }, 1, 0},
      {"1e-310/1", [] { return fn2(trees_op::divop, 1e-310, 1); }, 1e-310, 0},
      {"1/1e-290", [] { return fn2(trees_op::divop, 1, 1e-290); }, 1e290, 1e275},
  };
  run(quotients, std::size(quotients));
  struct bad {
    double a, b;
  };
  // 1e-310 / 0 passes |b| < |a| 1e-300 (the product underflows to 0): b = 0 is tested too.
  const bad zeros[] = {{1, 0}, {-3, -0.0}, {1, 1e-310}, {1e-310, 0}, {1e-30, 0}, {1e300, 1e-10}};
  for (const bad& z : zeros) {
    trees* t = fn2(trees_op::divop, z.a, z.b);
    // The trap ends the evaluation and its text comes back as a string. The tree still belongs to
    // the test, which frees it afterwards.
    EXPECT_EQ(fatal_message([&] { simptree_simpeval(t, P); }), "DIVIDE BY ZERO")
        << z.a << "/" << z.b;
    trees_free(t);
  }
  // The reciprocal is the quotient 1 / v under the same guard: no infinity comes out.
  for (double v : {0.0, -0.0, 1e-310}) {
    trees* t = fn(trees_op::recipf, v);
    EXPECT_EQ(fatal_message([&] { simptree_simpeval(t, P); }), "DIVIDE BY ZERO") << v;
    trees_free(t);
  }
  // Asks the predicate directly about the two cases where |a| 1e-300 underflows to 0: a zero
  // divisor must fail, and an equal subnormal one must not.
  EXPECT_TRUE(simptree_divide_fails(1e-310, 0));
  EXPECT_FALSE(simptree_divide_fails(1e-310, 1e-310));
}

// With x = 1.5 the first tree takes x * 2 = 3 and the second, whose condition is false, takes x -
// 1 = 0.5.
TEST_F(PointEval, IfEvaluatesOnlyTheBranchTaken) {
  // The branch not taken holds a variable, which has no value here and would trap.
  trees* t = ifthen(op2(trees_op::gtrop, X(), num(0)), mul(X(), num(2)), var(1));
  EXPECT_EQ(simptree_simpeval(t, P), 3.0);
  trees* e = ifthen(op2(trees_op::ltnop, X(), num(0)), var(1), sub(X(), num(1)));
  EXPECT_EQ(simptree_simpeval(e, P), 0.5);
  // The condition counts when it is not zero, of either sign.
  trees* n = ifthen(num(-1), num(7), var(2));
  // The condition -1 selects the first branch here, although logor and logand would count -1 as
  // false.
  EXPECT_EQ(simptree_simpeval(n, P), 7);
  trees* both = ifthen(num(0), var(1), var(2));
  // Shows that a variable does trap once its branch is reached; without that, the results above
  // would not prove that the other branch was skipped.
  EXPECT_EQ(fatal_message([&] { simptree_simpeval(both, P); }), "ILLEGAL OPERATOR!");
  for (trees* x : {t, e, n, both}) trees_free(x);
}

// Each case must give its message and also bring the nesting count back to zero. The "deep inside"
// case matters most for the count, as its trap strikes below two enclosing operators.
TEST_F(PointEval, NodesWithoutAValueHereTrap) {
  struct trap_case {
    const char* what;
    std::function<trees*()> make;
    const char* message;
  };
  const trap_case cases[] = {
      {"variable", [] { return var(1); }, "ILLEGAL OPERATOR!"},
      {"parameter", [] { return leaf(trees_op::param, 2); }, "ILLEGAL OPERATOR!"},
      {"string", [] { return trees_new_string("s"); }, "ILLEGAL OPERATOR!"},
      {"passive", [] { return op1(trees_op::passive, X()); }, "ILLEGAL OPERATOR!"},
      {"gamma", [] { return fn(trees_op::gamma, 2); }, "ILLEGAL OPERATOR!"},
      {"lognot", [] { return fn(trees_op::lognot, 2); }, "ILLEGAL OPERATOR!"},
      {"integral", [] { return op1(trees_op::integral, X()); }, "ILLEGAL OPERATOR!"},
      {"derivative", [] { return op1(trees_op::deriv, X()); }, "ILLEGAL OPERATOR!"},
      {"vector length", [] { return op1(trees_op::vlength, X()); }, "ILLEGAL OPERATOR!"},
      {"subdef", [] { return op1(trees_op::subdef, X()); }, "ILLEGAL OPERATOR!"},
      {"deep inside", [] { return add(X(), mul(Y(), var(3))); }, "ILLEGAL OPERATOR!"},
      {"vector value",
       [] {
         trees* v = op2(trees_op::vector, X(), Y());
         // The tag is set by hand, so the complaint expected is about the kind of value and not
         // about the operator.
         v->value_tag = trees_valuetag::vector;
         return v;
       },
       "RESULT MUST BE SCALAR!"},
  };
  for (const trap_case& c : cases) {
    trees* t = c.make();
    // Declared inside the loop, so each case has a capture of its own that ends with the
    // iteration.
    trace_capture trace;
    EXPECT_EQ(fatal_message([&] { simptree_simpeval(t, P); }), c.message) << c.what;
    EXPECT_EQ(simptree_nesting(), 0) << c.what;
    trees_free(t);
  }
}

// The fatal message is the same for every illegal operator; the name and the classes of the node
// go to the trace. The capture must therefore exist before the evaluation starts, and the returned
// message is ignored.
TEST_F(PointEval, IllegalOperatorReportNamesTheOperator) {
  trees* t = op1(trees_op::passive, X());
  trace_capture trace;
  fatal_message([&] { simptree_simpeval(t, P); });
  EXPECT_NE(trace.text().find("ILLEGAL OPERATOR "), std::string::npos);
  EXPECT_NE(trace.text().find(" passive(no_rhsclass,no_timeclass,no_orderclass,scalar)"),
            std::string::npos);
  trees_free(t);
}

TEST_F(PointEval, EvaluationAllocatesNothing) {
  trees* t = add(mul(op1(trees_op::sinf, X()), op1(trees_op::expf, Y())),
                 ifthen(op2(trees_op::gtrop, X(), Y()), divide(X(), num(3)), Z()));
  // The counters are read after the tree is built, so only the evaluations can change them.
  int64_t xmem = vem_xmem;
  int64_t live = trees_live_count();
  double v = 0;
  // A hundred rounds over one tree also show that evaluating leaves it reusable; the value
  // compared is that of the last round.
  for (int i = 0; i < 100; ++i) v = simptree_simpeval(t, P);
  // At the point x > y holds, so the IF yields x / 3 = 0.5.
  EXPECT_DOUBLE_EQ(v, std::sin(1.5) * std::exp(-2.0) + 0.5);
  EXPECT_EQ(vem_xmem, xmem);
  EXPECT_EQ(trees_live_count(), live);
  trees_free(t);
}

}  // namespace
