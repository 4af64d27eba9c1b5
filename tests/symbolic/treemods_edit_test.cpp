// Parameter substitution (definitions, stages, calls, nesting, the depth limit and cycles)
// and the small tree edits: coefficient extraction, time derivatives, planes, searches,
// constraints and number substitution.
#include "eval_fixture.h"
#include "symbolic/metrics.h"
#include "symbolic/params.h"
#include "symbolic/treemods.h"
#include "tree_text.h"

namespace {

using namespace tb;
using O = trees_op;

// Helpers for building parameter definitions and calls, and for expanding them. expand takes over
// its tree, so tests free only what it returns.
class TreeEdits : public EvalTest {
 protected:
  params& list() { return defs().parameters; }
  // Definitions live in the problem's own pool, so that releasing the test's pool after an
  // abandoned pass leaves them alone.
  void set(int32_t n, trees* body) {
    // The copy is made while the problem's pool is in force; the scope closes before body is freed
    // and the definition is stored.
    trees* copy;
    {
      trees_pool_scope own(&sym().nodes);
      copy = trees_copy(body);
    }
    trees_free(body);
    params_define_param(list(), n, 0, 0, copy);
  }
  // Parameter p<n> for n = 1, 2, ... in order of definition.
  int32_t define(trees* body) {
    // The parameter gets its number before its body is stored. Numbers follow the order of
    // definition, which the staged test relies on.
    const int32_t n = params_new_param(list(), ("p" + std::to_string(list().count + 1)).c_str());
    set(n, body);
    return n;
  }
  static trees* param(int32_t n) { return leaf(O::param, n); }
  static trees* arg(int32_t k) { return leaf(O::fargop, k); }
  // Builds the call f(a) or f(a, b) and takes over the arguments. nargs follows from whether b is
  // given, and operands start at slot 1.
  static trees* call(int32_t f, trees* a, trees* b = nullptr) {
    trees* t = trees_new(O::fparam);
    t->index = f;
    t->nargs = b == nullptr ? 1 : 2;
    t->slot[1] = a;
    t->slot[2] = b;
    return t;
  }
  trees* expand(trees* t) { return treemods_copy_params(problem_, t, 0); }
  // Runs an expansion that is expected to fail, then drops the half-built trees. Definitions
  // stored through set survive this, so a test can go on expanding afterwards.
  std::string expand_error(trees* t) {
    std::string m = script_error([&] { expand(t); });
    trees_pool_release(&pool_);
    return m;
  }
};

TEST_F(TreeEdits, ParametersExpandAllTheWayDown) {
  const int32_t b = define(add(X(), num(1)));       // p1 = x + 1
  const int32_t a = define(mul(num(2), param(b)));  // p2 = 2 p1
  trees* t = expand(add(at(4, param(a)), param(a)));
  EXPECT_EQ(text(t), "2*(x+1)+2*(x+1)");
  EXPECT_EQ(t->slot[1]->loc.line, 4) << "the copy takes the place of the leaf";
  EXPECT_NE(t->slot[1], t->slot[2]);
  EXPECT_NE(t->slot[1]->slot[2], t->slot[2]->slot[2]) << "independent copies";
  EXPECT_EQ(text(params_find_param_tree(list(), a, 0)), "2*p1") << "definition unchanged";
  trees_free(t);
  // A parameter without a definition is left as a param leaf and is not an error.
  trees* undefined = expand(param(params_new_param(list(), "free")));
  EXPECT_EQ(undefined->opcode, O::param);
  trees_free(undefined);
}

TEST_F(TreeEdits, StagedParametersTakeTheDefinitionOfTheStage) {
  // Parameter k has the value 10k, so the expanded number tells which definition was taken.
  for (int k = 1; k <= 7; ++k) define(num(10 * k));
  problem_->stages = 3;
  struct row {
    uint16_t stage;
    const char* expected;
  };
  // Stage s of a staged parameter n uses parameter n + s - 1: 5 + 3 - 1 = 7 gives 70 at stage 3.
  // Stage 0 counts as stage 1, so both give 50.
  for (const row& r : {row{0, "50"}, row{1, "50"}, row{3, "70"}}) {
    problem_->stage = r.stage;
    trees* t = expand(leaf(O::stageparam, 5));
    EXPECT_EQ(text(t), r.expected) << "stage " << r.stage;
    trees_free(t);
  }
  // The stage is within the declared count, but 5 + 4 - 1 = 8 goes past the seven parameters.
  problem_->stages = 4;
  problem_->stage = 4;  // parameter 8 does not exist
  EXPECT_EQ(expand_error(at(9, leaf(O::stageparam, 5))),
            "Line 9 ERROR: Stage 4 is beyond the 4 stages of the staged parameter");
  // With parameter 8 about to be defined, only the comparison of the stage with the stage count
  // can refuse this.
  problem_->stages = 3;
  problem_->stage = 4;  // parameter 8 would exist, but is not of this run
  define(num(80));
  EXPECT_EQ(expand_error(at(2, leaf(O::stageparam, 5))),
            "Line 2 ERROR: Stage 4 is beyond the 3 stages of the staged parameter");
}

TEST_F(TreeEdits, CallsPutTheirArgumentsIn) {
  const int32_t c = define(num(3));
  const int32_t f = define(mul(num(2), arg(1)));  // f(a) = 2 a
  trees* t = expand(call(f, add(var(1), param(c))));
  EXPECT_EQ(text(t), "2*(u+3)");
  trees_free(t);
  // An argument leaf outside a call has nothing to stand for and stays as it is.
  trees* outside = expand(arg(1));
  EXPECT_EQ(outside->opcode, O::fargop);
  trees_free(outside);
  // g(b, c) = b - c; f2(a) = g(a*2, a): the arguments of the inner call are f2's own.
  const int32_t g = define(sub(arg(1), arg(2)));
  const int32_t f2 = define(call(g, mul(arg(1), num(2)), arg(1)));
  // The inner arguments must be resolved in the frame of f2 before g's own arg(1) and arg(2) take
  // effect. With x for a, g receives x*2 and x.
  trees* nested = expand(call(f2, X()));
  EXPECT_EQ(text(nested), "x*2-x");
  point_.x = 1.25;
  // 2.5 - 1.25 is exact in binary, so equality can be tested without a tolerance.
  EXPECT_EQ(eval(nested), 1.25);
  trees_free(nested);
}

TEST_F(TreeEdits, CallsNestUpToTheFrameLimit) {
  // f1(a) = f2(a) + 1, ..., f9(a) = f10(a) + 1, f10(a) = a: ten frames.
  int32_t inner = define(arg(1));
  // The first definition is one frame and the loop adds treemods_max_calls - 1 more, each adding 1
  // to the value, so the chain just fills the limit.
  for (int k = 1; k < treemods_max_calls; ++k)
    inner = define(add(at(3, call(inner, arg(1))), num(1)));
  trees* t = expand(call(inner, X()));
  point_.x = 0.5;
  EXPECT_EQ(eval(t), 0.5 + treemods_max_calls - 1);
  trees_free(t);
  const int32_t deeper = define(at(3, call(inner, arg(1))));
  EXPECT_EQ(expand_error(call(deeper, X())), "Line 3 ERROR: Recursive Evaluation");
  // The number has to exist before the body is built, since the body calls it. A function that
  // calls itself is stopped with the same message as a chain of calls that is too deep.
  const int32_t self = params_new_param(list(), "self");
  set(self, at(5, call(self, arg(1))));
  EXPECT_EQ(expand_error(at(5, call(self, X()))), "Line 5 ERROR: Recursive Evaluation");
}

TEST_F(TreeEdits, CyclesAreRefused) {
  // Both numbers are created first, because each definition refers to the other parameter. Such a
  // cycle has its own message, different from the one for nested calls.
  const int32_t a = params_new_param(list(), "a");
  const int32_t b = params_new_param(list(), "b");
  set(a, add(at(6, param(b)), num(1)));
  set(b, at(7, param(a)));
  // Reported at the use of b in a's definition, where the cycle closes.
  EXPECT_EQ(expand_error(param(a)), "Line 6 ERROR: Recursive Definition");
  // The fit search follows definitions and stops at the cycle too.
  vectorn fits{};
  // The search must end on the same cycle without raising an error, and with no fit leaf in either
  // definition the list stays empty. The param leaf made here goes with the pool release below.
  treemods_find_fits(problem_, fits, param(a), 0);
  EXPECT_EQ(fits.length, 0);
  vectorn_free(fits);
  trees_pool_release(&pool_);
}

TEST_F(TreeEdits, FitsAreFoundThroughDefinitions) {
  const int32_t p = define(add(leaf(O::fitfun, 4), leaf(O::volint, 2)));
  // Indices are listed in the order first met, going into the definition of p on the way: 4 and 2
  // from p, then the second 4 is skipped and 9 is added.
  trees* t = mul(param(p), add(leaf(O::fitfun, 4), leaf(O::maxspot, 9)));
  vectorn fits{};
  treemods_find_fits(problem_, fits, t, 0);
  ASSERT_EQ(fits.length, 3);
  EXPECT_EQ(fits(1), 4);
  EXPECT_EQ(fits(2), 2);
  EXPECT_EQ(fits(3), 9);
  vectorn_free(fits);
  trees_free(t);
}

// Sets the first two derivative labels and returns the same tree for nesting. Labels 1 to 3 are
// coordinates, 4 is time and 0 means none.
trees* dlab(trees* t, uint8_t l1, uint8_t l2 = 0) {
  t->dlabel[0] = l1;
  t->dlabel[1] = l2;
  return t;
}

TEST_F(TreeEdits, CoefficientsOfAVariableDerivative) {
  // a dx(u) + b dy(u) + c
  auto make = [] {
    return add(
        add(mul(leaf(O::param, 1), dlab(var(1), 1)), mul(leaf(O::param, 2), dlab(var(1), 2))),
        leaf(O::param, 3));
  };
  trees* t = make();
  // The matching derivative becomes 1 and terms without it become 0, which leaves its coefficient,
  // here p1. The result 1 reports that a match was found.
  EXPECT_EQ(treemods_erase_var(t, 1, 1, 0), 1);
  EXPECT_EQ(text(t), "p1*1+0+0");
  trees* none = make();
  // Without a match the tree must stay untouched and not turn to zeros.
  EXPECT_EQ(treemods_erase_var(none, 1, 3, 0), 0);
  EXPECT_EQ(text(none), "p1*u.X+p2*u.Y+p3");
  // Both labels have to match: dyy(u) is taken, while the plain dy(u) counts as another term and
  // becomes 0.
  trees* second = sub(divide(dlab(var(1), 2, 2), leaf(O::param, 1)), dlab(var(1), 2));
  EXPECT_EQ(treemods_erase_var(second, 1, 2, 2), 1);
  EXPECT_EQ(text(second), "1/p1-0");
  for (trees* x : {t, none, second}) trees_free(x);
}

TEST_F(TreeEdits, TimeDerivativesOfTheBasisFunction) {
  trees* phi_t = dlab(leaf(O::febasis), 4);
  trees* a = add(mul(leaf(O::param, 1), phi_t), mul(leaf(O::param, 2), leaf(O::febasis)));
  // The time label is taken off the basis function, leaving the coefficient of its time
  // derivative, and the term with the undifferentiated basis function becomes 0.
  EXPECT_EQ(treemods_erase_dot(a), 1);
  EXPECT_EQ(text(a->slot[2]), "0");
  EXPECT_EQ(a->slot[1]->slot[2]->opcode, O::febasis);
  EXPECT_EQ(a->slot[1]->slot[2]->dlabel[0], 0);
  // The time label may also stand second: removing it from (1, 4) leaves the X derivative.
  trees* b = add(dlab(var(1), 4), mul(leaf(O::param, 1), dlab(leaf(O::febasis), 1, 4)));
  EXPECT_EQ(treemods_erase_dot(b), 1);
  EXPECT_EQ(text(b->slot[1]), "0") << "the vardot side found nothing";
  EXPECT_EQ(b->slot[2]->slot[2]->dlabel[0], 1);
  EXPECT_EQ(b->slot[2]->slot[2]->dlabel[1], 0);
  // A variable with a time label becomes a vardot leaf and its remaining label moves to the front.
  // The result is 0 because no basis function with a time label was found.
  trees* c = dlab(var(1), 4, 2);
  EXPECT_EQ(treemods_erase_dot(c), 0);
  EXPECT_EQ(c->opcode, O::vardot);
  EXPECT_EQ(c->dlabel[0], 2);
  EXPECT_EQ(c->dlabel[1], 0);
  for (trees* x : {a, b, c}) trees_free(x);
}

TEST_F(TreeEdits, EigenvalueAndBasisPatches) {
  trees* t = add(mul(leaf(O::lambda), leaf(O::febasis)), dlab(leaf(O::febasis), 2));
  // The eigenvalue is replaced by a number first; then the plain basis function becomes 1 and its
  // derivative 0, which gives 1*1+0.
  treemods_erase_lambda(t);
  EXPECT_EQ(t->slot[1]->slot[1]->opcode, O::realval);
  treemods_patch_basis(t);
  EXPECT_EQ(text(t), "1*1+0");
  trees_free(t);
}

TEST_F(TreeEdits, PlanesAndTheirRefusal) {
  pde* saved = pdedat_current;
  // treemods_planarize is not given the problem, so the current one is set here and restored at
  // the end.
  pdedat_current = problem_;
  // The entries are the coefficients of x, y and z, followed by the constant.
  double c[4] = {0, 0, 0, 0};
  trees* plane = add(sub(mul(num(2), X()), Y()), num(3));
  treemods_planarize(c, plane, 1);
  EXPECT_EQ(c[0], 2);
  EXPECT_EQ(c[1], -1);
  EXPECT_EQ(c[2], 0);
  EXPECT_EQ(c[3], 3);
  trees* swapped = mul(Z(), num(2));
  // The last argument scales what is collected: -1 times the 2 of z*2 gives -2. The tree is edited
  // too, with the number moved to the first operand.
  treemods_planarize(c, swapped, -1);
  EXPECT_EQ(c[2], -2);
  EXPECT_EQ(swapped->slot[1]->opcode, O::realval);
  trees_free(plane);
  trees_free(swapped);
  // The unary plus turns each lambda into a plain function pointer; without it the two would have
  // different types and could not share one list.
  for (auto make : {+[] { return mul(X(), Y()); }, +[] { return op1(O::square, X()); }}) {
    trees* t = at(8, make());
    // Products of coordinates and squares are refused at the line of the offending node. The tree
    // still belongs to the test, which frees it.
    EXPECT_EQ(script_error([&] { treemods_planarize(c, t, 1); }),
              "Line 8 ERROR: Planar Surface Required");
    trees_free(t);
  }
  pdedat_current = saved;
}

TEST_F(TreeEdits, SearchesForOperatorsAndVectorWidth) {
  trees* t = add(leaf(O::stageval), mul(X(), add(Y(), leaf(O::lambda))));
  const auto code = [](O op) { return static_cast<uint8_t>(op); };
  EXPECT_EQ(treemods_find_op(t, code(O::stageval)), 1);
  EXPECT_EQ(treemods_find_op(t, code(O::lambda)), 1);
  EXPECT_EQ(treemods_find_op(t, code(O::addop)), 1);
  EXPECT_EQ(treemods_find_op(t, code(O::zcoord)), 0);
  // A tree without a vector operator has width 0; otherwise the widest one counts, so widths 2 and
  // 3 give 3.
  EXPECT_EQ(treemods_vector_dim(t), 0);
  trees* v = add(op2(O::vector, X(), Y()), op3(O::vector, X(), Y(), Z()));
  EXPECT_EQ(treemods_vector_dim(v->slot[1]), 2);
  EXPECT_EQ(treemods_vector_dim(v), 3);
  trees_free(t);
  trees_free(v);
}

TEST_F(TreeEdits, ConstraintIntegrandsTakeTheVolumeFactor) {
  // integral(f) + integral(u) with the factor r of a symmetric system stood in by x.
  sym().coords = metrics_new();
  // Entry 6 of the metric is the volume factor that the conversion multiplies in.
  sym().coords->metric[6] = X();
  trees* t = add(op1(O::integral, Y()), op1(O::integral, var(1)));
  // One integral over an unknown is enough for the result 1, and the factor then goes into every
  // integrand of this tree, including the one that holds only y.
  EXPECT_EQ(treemods_convert_constraint(problem_, t), 1);
  EXPECT_EQ(text(t->slot[1]->slot[1]), "y*x");
  EXPECT_EQ(text(t->slot[2]->slot[1]), "u*x");
  trees* sources = op1(O::integral, mul(Y(), X()));
  EXPECT_EQ(treemods_convert_constraint(problem_, sources), 0);
  // A boundary integral is not converted, even over an unknown.
  trees* surface = op1(O::bintegral, var(1));
  EXPECT_EQ(treemods_convert_constraint(problem_, surface), 0);
  EXPECT_EQ(text(surface->slot[1]), "u");
  for (trees* x : {t, sources, surface}) trees_free(x);
}

TEST_F(TreeEdits, NumbersInPlaceOfAnOperator) {
  const auto code = [](O op) { return static_cast<uint8_t>(op); };
  const trees* kept = add(mul(num(2), leaf(O::stageval)), X());
  // The source tree is only read. In the copy 2*stageval becomes 2*3 and is folded to 6.
  trees* t = treemods_copy_substitute(kept, code(O::stageval), 3);
  EXPECT_EQ(text(t), "6+x");
  EXPECT_EQ(text(kept), "2*stageval+x");
  trees* zero = treemods_substitute(leaf(O::stageval), code(O::stageval), 0);
  EXPECT_EQ(zero->opcode, O::realval);
  // Negative zero compares equal to zero, so it too must give realzero leaves. The product with x
  // is not folded away, which is why its second slot can be inspected.
  trees* staged = treemods_stagify(add(leaf(O::stageval), mul(X(), leaf(O::stageval))), -0.0);
  EXPECT_EQ(staged->slot[1]->opcode, O::realzero);
  EXPECT_EQ(staged->slot[2]->slot[2]->opcode, O::realzero);
  trees_free(const_cast<trees*>(kept));
  for (trees* x : {t, zero, staged}) trees_free(x);
}

}  // namespace
