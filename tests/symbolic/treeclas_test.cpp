// Tests of the classification passes: a table of expressions with their four classes, the
// errors at their script positions, and every cell of the merge tables.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "eval_fixture.h"
#include "symbolic/fits.h"
#include "symbolic/params.h"
#include "symbolic/tabledat.h"
#include "symbolic/treeclas.h"
#include "tree_text.h"

using namespace tb;

namespace {

using O = trees_op;
using R = trees_rhsclass;
using Tm = trees_timeclass;
using Od = trees_orderclass;
using V = trees_valuetag;

trees* u() { return var(1); }
trees* v() { return var(2); }
trees* w() { return var(3); }
// The dedicated zero opcode, a different node form from num(0), although both print as 0.
trees* zero() { return leaf(O::realzero); }
trees* f(O op, trees* a) { return op1(op, a); }
// Changes the given node in place and returns it. All three labels are written, so those left out
// become 0 and end the list.
trees* labelled(trees* t, uint8_t a, uint8_t b = 0, uint8_t c = 0) {
  t->dlabel[0] = a;
  t->dlabel[1] = b;
  t->dlabel[2] = c;
  return t;
}
// Axes are numbered 1 to 4 for x, y, z and t, so d(u(), 4) is DT(u). Two axes make a single node,
// DXY(u) from d(u(), 1, 2), whereas nested calls make two, DX(DY(u)) from d(d(u(), 2), 1).
trees* d(trees* a, uint8_t axis, uint8_t axis2 = 0) {
  return labelled(f(O::deriv, a), axis, axis2);
}
trees* vec(trees* a, trees* b) { return op2(O::vector, a, b); }
trees* vec(trees* a, trees* b, trees* c) { return op3(O::vector, a, b, c); }
// Sets nargs to 1 so that the constructor really has one component. The Y-component error test
// depends on this, and the text then reads VECTOR(u).
trees* vec1(trees* a) {
  trees* t = op1(O::vector, a);
  t->nargs = 1;
  return t;
}
trees* grad(trees* a) { return f(O::grad, a); }
trees* lam() { return leaf(O::lambda); }

// Shared base of the tests. Each pass writes its result into a field of the nodes (rhs_class,
// time_class, order_class or value_tag), and the tests read those fields back after the call.
// Parameters, fits and tables are reached through defs(), so whatever a test defines there is seen
// by later steps of the same test.
class TreeClas : public EvalTest {
 protected:
  // The rhs pass has to come before the order pass, which reports UNCLASSIFIABLE EXPRESSION for a
  // derivative whose rhs class was not set.
  void all(trees* t) {
    treeclas_classify_rhs(problem_, t, 0);
    treeclas_classify_time(problem_, t, 0);
    treeclas_classify_order(problem_, t, 0);
    treeclas_classify_value(problem_, t, 0, 0);
  }
  // The error a pass raises; the nodes go with a pool of their own.
  std::string pass_error(const std::function<trees*()>& make,
                         const std::function<void(pde*, trees*)>& pass) {
    // A failing pass can leave its tree half classified, so these nodes are not freed one by one.
    // They are made in this local pool and dropped with it, which leaves the counts of the
    // fixture's pool alone.
    trees_pool local{};
    std::string e;
    {
      // New nodes go to the current pool, so make() must run inside this scope. The block ends the
      // scope before the local pool is released; the message is declared outside it and survives.
      trees_pool_scope scope(&local);
      trees* t = make();
      e = script_error([&] { pass(problem_, t); });
    }
    trees_pool_release(&local);
    return e;
  }
  // Registers a name, attaches the definition tree and returns the number that goes into the index
  // of a param leaf. The tests free the leaf that refers to a parameter, not the definition handed
  // over here.
  int32_t param(const char* name, trees* def) {
    const int32_t n = params_new_param(defs().parameters, name);
    params_define_param(defs().parameters, n, 0, 0, def);
    return n;
  }
};

// One expression with its expected classes. The input string has to match text() of the built tree
// exactly, spacing and parentheses included, so a new row must be written in that form.
struct class_row {
  const char* input;
  // A builder and not a finished tree, so the nodes are made when the row is run and go to the
  // pool current at that moment.
  std::function<trees*()> make;
  R rhs;
  Tm time;  // no_timeclass: the time and order passes do not accept the tree
  Od order;
  V tag;
};

TEST_F(TreeClas, ExpressionsTakeTheirClasses) {
  // Some rows differ by one step on purpose. DT(u) is timex and so is its negation, but SIN(DT(u))
  // is spacex although its order stays order1. A product u*LAMBDA is lamdex, while u+LAMBDA*u
  // falls back to varex. CURL(VECTOR(u,v)) is a scalar with the fixture's own dimension; the test
  // after this one sets three dimensions and expects a vector.
  const class_row rows[] = {
      {"u*LAMBDA", [] { return mul(u(), lam()); }, R::lamdex, Tm::timex, Od::order0, V::scalar},
      {"u+LAMBDA*u", [] { return add(u(), mul(lam(), u())); }, R::varex, Tm::timex, Od::order0,
       V::scalar},
      {"x*3", [] { return mul(X(), num(3)); }, R::coordex, Tm::spacex, Od::order0, V::scalar},
      {"3+4", [] { return add(num(3), num(4)); }, R::constex, Tm::spacex, Od::order0, V::scalar},
      {"t-2", [] { return sub(T(), num(2)); }, R::coordex, Tm::spacex, Od::order0, V::scalar},
      {"INTEGRAL(3)", [] { return f(O::integral, num(3)); }, R::coordex, Tm::no_timeclass,
       Od::no_orderclass, V::scalar},
      {"DT(u)", [] { return d(u(), 4); }, R::varex, Tm::timex, Od::order1, V::scalar},
      {"SIN(DT(u))", [] { return f(O::sinf, d(u(), 4)); }, R::varex, Tm::spacex, Od::order1,
       V::scalar},
      {"-DT(u)", [] { return f(O::negateop, d(u(), 4)); }, R::varex, Tm::timex, Od::order1,
       V::scalar},
      {"LAMBDA", [] { return lam(); }, R::lamdex, Tm::timex, Od::order0, V::scalar},
      {"u.XY", [] { return labelled(u(), 1, 2); }, R::varex, Tm::spacex, Od::order2, V::scalar},
      {"DX(DY(u))", [] { return d(d(u(), 2), 1); }, R::varex, Tm::spacex, Od::order2, V::scalar},
      {"DX(x*x)", [] { return d(mul(X(), X()), 1); }, R::coordex, Tm::spacex, Od::order0,
       V::scalar},
      {"DXY(u)", [] { return d(u(), 1, 2); }, R::varex, Tm::spacex, Od::order2, V::scalar},
      // A third derivative is the highest order, in the merges too.
      {"u.XYZ", [] { return labelled(u(), 1, 2, 3); }, R::varex, Tm::spacex, Od::order3, V::scalar},
      {"u.XYZ+DX(u)", [] { return add(labelled(u(), 1, 2, 3), d(u(), 1)); }, R::varex, Tm::spacex,
       Od::order3, V::scalar},
      {"DX(u.XY)", [] { return d(labelled(u(), 1, 2), 1); }, R::varex, Tm::spacex, Od::order3,
       V::scalar},
      {"GRAD(u)", [] { return grad(u()); }, R::varex, Tm::spacex, Od::order1, V::vector},
      {"DIV(GRAD(u))", [] { return f(O::vdiv, grad(u())); }, R::varex, Tm::spacex, Od::order2,
       V::scalar},
      {"CURL(VECTOR(u,v))", [] { return f(O::vcurl, vec(u(), v())); }, R::varex, Tm::spacex,
       Od::order1, V::scalar},
      {"CURL(u)", [] { return f(O::vcurl, u()); }, R::varex, Tm::spacex, Od::order1, V::vector},
      {"sqr(GRAD(u))", [] { return f(O::square, grad(u())); }, R::varex, Tm::spacex, Od::order1,
       V::scalar},
      {"-GRAD(u)", [] { return f(O::negateop, grad(u())); }, R::varex, Tm::spacex, Od::order1,
       V::vector},
      {"DOT(GRAD(u),GRAD(v))", [] { return op2(O::vdot, grad(u()), grad(v())); }, R::varex,
       Tm::spacex, Od::order1, V::scalar},
      {"DOT(0,GRAD(v))", [] { return op2(O::vdot, zero(), grad(v())); }, R::varex, Tm::no_timeclass,
       Od::no_orderclass, V::scalar},
      {"XCOMP(GRAD(u))", [] { return f(O::vxcomp, grad(u())); }, R::varex, Tm::spacex, Od::order1,
       V::scalar},
      {"ZCOMP(VECTOR(x,y,u))", [] { return f(O::vzcomp, vec(X(), Y(), u())); }, R::varex,
       Tm::spacex, Od::order0, V::scalar},
      // The y component takes the class of the constructor's second component alone.
      {"YCOMP(VECTOR(u,3))", [] { return f(O::vycomp, vec(u(), num(3))); }, R::constex, Tm::spacex,
       Od::order0, V::scalar},
      {"MAGNITUDE(VECTOR(x,u))", [] { return f(O::vlength, vec(X(), u())); }, R::varex, Tm::spacex,
       Od::order0, V::scalar},
      {"IF x>0 THEN u ELSE 1", [] { return ifthen(op2(O::gtrop, X(), zero()), u(), num(1)); },
       R::varex, Tm::spacex, Od::order0, V::scalar},
      {"IF x>0 THEN DX(u) ELSE 1",
       [] { return ifthen(op2(O::gtrop, X(), zero()), d(u(), 1), num(1)); }, R::varex, Tm::spacex,
       Od::order1, V::scalar},
      {"u<v", [] { return op2(O::ltnop, u(), v()); }, R::varex, Tm::spacex, Od::order0, V::scalar},
      {"complex0", [] { return leaf(O::complex0); }, R::constex, Tm::no_timeclass,
       Od::no_orderclass, V::complex},
      {"vector0", [] { return leaf(O::nullvec); }, R::constex, Tm::spacex, Od::order0, V::vector},
  };
  for (const class_row& r : rows) {
    trees* t = r.make();
    // Ties the row's label to its tree: a builder that makes something else fails here and not as
    // a puzzling class mismatch below.
    EXPECT_EQ(text(t), r.input) << "the row's tree is not its script text";
    // The rhs class is set first because the order pass further down reads it.
    treeclas_classify_rhs(problem_, t, 0);
    treeclas_classify_value(problem_, t, 0, 0);
    // Names are compared so that a failure prints words instead of enumerator values. Making one
    // side a std::string forces a comparison of contents; two char pointers would be compared by
    // address.
    EXPECT_EQ(trees_rhs_name(t->rhs_class), std::string(trees_rhs_name(r.rhs))) << r.input;
    EXPECT_EQ(trees_tag_text(t->value_tag), std::string(trees_tag_text(r.tag))) << r.input;
    // Rows marked no_timeclass skip both passes, since these would raise an error. For example
    // INTEGRAL is an illegal operator for the time pass, and DOT(0,GRAD(v)) has operands of
    // unequal order.
    if (r.time != Tm::no_timeclass) {
      treeclas_classify_time(problem_, t, 0);
      treeclas_classify_order(problem_, t, 0);
      EXPECT_EQ(trees_time_name(t->time_class), std::string(trees_time_name(r.time))) << r.input;
      EXPECT_EQ(trees_order_name(t->order_class), std::string(trees_order_name(r.order)))
          << r.input;
    }
    trees_free(t);
  }
}

TEST_F(TreeClas, CurlOfAVectorInSpaceIsAVector) {
  // The dimension is what turns the curl of a vector from a scalar into a vector, so it must be
  // set before the pass runs.
  problem_->dim = 3;
  trees* t = f(O::vcurl, vec(u(), v(), w()));
  treeclas_classify_value(problem_, t, 0, 0);
  EXPECT_EQ(t->value_tag, V::vector);
  trees_free(t);
  treeclas_classify_value(problem_, nullptr, 0, 0);  // accepted, nothing to do
}

// Parameters take the class of their definition, which is classified on first use and keeps
// its class; stage parameters and derived quantities are at least coordinate-dependent;
// a table is as dependent as its arguments, a parameter argument as its definition stands.
TEST_F(TreeClas, LeavesThroughTheirDefinitions) {
  // The pointer is kept so that the definition itself can be inspected after a pass over a leaf
  // that merely refers to it.
  trees* body = mul(X(), u());
  const int32_t a = param("A", body);
  const int32_t b = param("B", num(3));
  const int32_t vecp = param("W", vec(X(), Y()));
  trees* t = leaf(O::param, a);
  // Only the param leaf is passed in. The pass reaches x*u through the parameter number, finds
  // varex, and stores it both on the leaf and on the definition.
  all(t);
  EXPECT_EQ(t->rhs_class, R::varex);
  EXPECT_EQ(body->rhs_class, R::varex) << "the definition keeps its class";
  trees_free(t);

  // The definition is the plain number 3, so the coordex expected here comes from the lower bound
  // for stage parameters and not from the definition.
  t = leaf(O::stageparam, b);
  treeclas_classify_rhs(problem_, t, 0);
  EXPECT_EQ(t->rhs_class, R::coordex);
  trees_free(t);

  // A parameter's value kind is the one its definition already carries.
  trees* p = leaf(O::param, vecp);
  treeclas_classify_value(problem_, p, 0, 0);
  EXPECT_EQ(p->value_tag, V::scalar) << "the definition is not classified here";
  // Classifying the definition explicitly is what changes the outcome. The same leaf gives scalar
  // before this call and vector after it, so code that wants the right kind must run the value
  // pass over definitions first.
  treeclas_classify_value(problem_, params_find_param_tree(defs().parameters, vecp, 0), 0, 0);
  treeclas_classify_value(problem_, p, 0, 0);
  EXPECT_EQ(p->value_tag, V::vector);
  trees_free(p);

  fits& fl = defs().fitlist;
  // Two fits: k has u as its definition and so depends on the unknowns, while the second is never
  // defined and ends up as coordex, the lowest class expected of a fit here.
  const int32_t k = fits_new_fit(fl);
  fits_define_fit(fl, k, u(), 0, 0, 0);
  const int32_t empty = fits_new_fit(fl);
  t = add(leaf(O::fitfun, k), leaf(O::globalmax, empty));
  treeclas_classify_rhs(problem_, t, 0);
  EXPECT_EQ(t->slot[1]->rhs_class, R::varex);
  EXPECT_EQ(t->slot[2]->rhs_class, R::coordex);
  trees_free(t);

  // Tables: arguments x and u; x alone; parameter A (varex by now) and B (not classified).
  tabledat& tables = defs().parameters.tables;
  tabledat_resize(tables, 3, 3);
  // Keys name the table arguments by number: 1 to 4 are coordinates, 5 is the first variable, and
  // 100 plus n is parameter n. An unused key stays 0 and counts as constex, so it does not raise
  // the class of the table.
  tables.at(1).key[0] = 1;
  tables.at(1).key[1] = 5;
  tables.at(2).key[0] = 1;
  tables.at(3).key[0] = static_cast<uint16_t>(100 + b);
  // The sums nest to the left, so table 1 is found at slot 1 of slot 1, table 2 at slot 2 of slot
  // 1, and table 3 at slot 2 of the root.
  t = add(add(leaf(O::tableval, 1), leaf(O::tableval, 2)), leaf(O::tableval, 3));
  treeclas_classify_rhs(problem_, t, 0);
  EXPECT_EQ(t->slot[1]->slot[1]->rhs_class, R::varex);
  EXPECT_EQ(t->slot[1]->slot[2]->rhs_class, R::coordex);
  EXPECT_EQ(t->slot[2]->rhs_class, R::constex) << "an unclassified parameter argument";
  trees_free(t);
  // Gives varex only because parameter A was classified near the start of this test; moving this
  // check ahead of that step would change what it sees.
  EXPECT_EQ(tableclass(problem_, 100 + a, 0), R::varex);
  EXPECT_EQ(tableclass(problem_, 0, 0), R::constex);
  EXPECT_EQ(tableclass(problem_, 4, 0), R::coordex);
  // The bare value 100 is still taken as a variable and not as a parameter, which marks the upper
  // end of the variable range.
  EXPECT_EQ(tableclass(problem_, 100, 0), R::varex);

  t = leaf(O::febasis, 1);
  // The last argument is the tag given to basis function leaves. The other calls in these tests
  // pass 0; here 1 must come back as the vector tag.
  treeclas_classify_value(problem_, t, 0, 1);
  EXPECT_EQ(t->value_tag, V::vector) << "the basis tag argument";
  trees_free(t);
}

struct error_row {
  // Used only in the failure message and not compared with the tree, so it may be shorter than
  // what is built: the first row wraps its vector in a MAGNITUDE node.
  const char* input;
  std::function<trees*()> make;
  const char* pass;  // r rhs, t time, o rhs then order, v value
  const char* error;
};

TEST_F(TreeClas, ErrorsAreReportedAtTheirNode) {
  const error_row rows[] = {
      {"VECTOR(u,DX(u))", [] { return f(O::vlength, at(2, vec(u(), d(u(), 1)))); }, "o",
       "Line 2 ERROR: UNBALANCED ORDER"},
      // The operands of every vector operator carry one order.
      {"DOT(0,GRAD(v))", [] { return at(23, op2(O::vdot, zero(), grad(v()))); }, "o",
       "Line 23 ERROR: UNBALANCED ORDER"},
      {"YCOMP(VECTOR(u))", [] { return at(3, f(O::vycomp, at(4, vec1(u())))); }, "r",
       "Line 4 ERROR: Illegal Y-Component"},
      {"ZCOMP(VECTOR(u,v))", [] { return at(5, f(O::vzcomp, at(6, vec(u(), v())))); }, "r",
       "Line 6 ERROR: Illegal Z-Component"},
      {"ZCOMP(VECTOR(u,v))", [] { return at(5, f(O::vzcomp, at(6, vec(u(), v())))); }, "v",
       "Line 5 ERROR: Illegal Z-Component"},
      {"GRAD(u)*GRAD(u)", [] { return add(u(), at(7, mul(grad(u()), grad(u())))); }, "v",
       "Line 7 ERROR: TYPE CONFLICT"},
      {"SIN(GRAD(u))", [] { return at(8, f(O::sinf, grad(u()))); }, "v",
       "Line 8 ERROR: RESULT IS NOT SCALAR"},
      {"GRAD(u)<1", [] { return at(9, op2(O::ltnop, grad(u()), num(1))); }, "v",
       "Line 9 ERROR: RESULT IS NOT SCALAR"},
      {"INTEGRAL(GRAD(u))", [] { return at(10, f(O::integral, grad(u()))); }, "v",
       "Line 10 ERROR: RESULT IS NOT SCALAR"},
      {"IF GRAD(u) THEN 1 ELSE 2", [] { return at(11, ifthen(grad(u()), num(1), num(2))); }, "v",
       "Line 11 ERROR: RESULT IS NOT SCALAR"},
      {"IF u THEN GRAD(u) ELSE 1", [] { return at(12, ifthen(u(), grad(u()), num(1))); }, "v",
       "Line 12 ERROR: TYPE CONFLICT"},
      {"COMPLEX(complex0,1)", [] { return at(13, op2(O::complexf, leaf(O::complex0), num(1))); },
       "v", "Line 13 ERROR: TYPE CONFLICT"},
      {"DIV(u)", [] { return at(14, f(O::vdiv, u())); }, "v",
       "Line 14 ERROR: ILLEGAL OPERATOR: vdiv"},
      {"GRAD(GRAD(u))", [] { return at(15, grad(grad(u()))); }, "v",
       "Line 15 ERROR: ILLEGAL OPERATOR: grad"},
      {"DOT(u,GRAD(u))", [] { return at(16, op2(O::vdot, u(), grad(u()))); }, "v",
       "Line 16 ERROR: ILLEGAL OPERATOR: vdot"},
      {"DX(u) unclassified", [] { return at(17, d(u(), 1)); }, "o-",
       "Line 17 ERROR: UNCLASSIFIABLE EXPRESSION"},
      {"DX(u.XYZ)", [] { return at(18, d(labelled(u(), 1, 2, 3), 1)); }, "o",
       "Line 18 ERROR: DERIVATIVE ORDER ABOVE THREE"},
      {"INTEGRAL(u)", [] { return at(19, f(O::integral, u())); }, "t",
       "Line 19 ERROR: ILLEGAL OPERATOR: integral"},
      {"PARTS(u)", [] { return add(u(), at(20, leaf(O::partfun))); }, "r",
       "Line 20 ERROR: ILLEGAL OPERATOR: partfun"},
      {"kkkrhs", [] { return at(21, op2(O::kkkrhs, u(), v())); }, "r",
       "Line 21 ERROR: ILLEGAL OPERATOR: kkkrhs"},
      {"undefined parameter", [] { return at(22, leaf(O::param, 9)); }, "r",
       "Line 22 ERROR: ILLEGAL OPERATOR: param"},
  };
  for (const error_row& r : rows) {
    const std::string pass = r.pass;
    auto run = [&](pde* p, trees* t) {
      // The code "o" runs the rhs pass first so that the order pass finds its input. The code "o-"
      // matches neither test here and goes straight to the order pass, which is how the
      // unclassified DX(u) is produced.
      if (pass == "r" || pass == "o") treeclas_classify_rhs(p, t, 0);
      if (pass == "t") treeclas_classify_time(p, t, 0);
      // Only the first letter is compared, so both "o" and "o-" arrive here.
      if (pass[0] == 'o') treeclas_classify_order(p, t, 0);
      if (pass == "v") treeclas_classify_value(p, t, 0, 0);
    };
    // The whole message is compared, line number and wording alike, so rewording an error in a
    // pass means changing its row too.
    EXPECT_EQ(pass_error(r.make, run), r.error) << r.input << " (" << pass << ")";
  }
}

// ---- The merge tables -------------------------------------------------------------------

// The rhs tables: products take the larger class; sums too, except that the unknowns with
// the eigenvalue give the unknowns.
TEST_F(TreeClas, RhsMergeTables) {
  // Rows are the class of slot 1 and columns that of slot 2, as enumerator values. The table is
  // the plain maximum except where 3 meets 4: both cells hold 3, which is how u+LAMBDA*u stays
  // varex although its second term is lamdex.
  const int sum[5][5] = {
      {0, 1, 2, 3, 4}, {1, 1, 2, 3, 4}, {2, 2, 2, 3, 4}, {3, 3, 3, 3, 3}, {4, 4, 4, 3, 4}};
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) {
      // Only mulop merges by maximum. Powers and dot products follow the sum table, so for [3][4]
      // a product gives 4 and the other three operators give 3.
      for (O op : {O::mulop, O::addop, O::powerop, O::vdot}) {
        // The operands are blank leaves with classes planted by hand. classmerge_rhs looks only at
        // the direct operands, so every combination can be tried, including ones that no real
        // expression would give.
        trees* t = op2(op, leaf(O::undef), leaf(O::undef));
        t->slot[1]->rhs_class = static_cast<R>(r);
        t->slot[2]->rhs_class = static_cast<R>(c);
        classmerge_rhs(t);
        const int expected = op == O::mulop ? (r > c ? r : c) : sum[r][c];
        EXPECT_EQ(static_cast<int>(t->rhs_class), expected)
            << trees_opname(op) << " [" << r << "][" << c << "]";
        trees_free(t);
      }
      // A third operand is folded in by the sum table.
      trees* t = ifthen(leaf(O::undef), leaf(O::undef), leaf(O::undef));
      t->slot[1]->rhs_class = static_cast<R>(r);
      // The second operand is held at constex, which leaves the table cell unchanged for classes 1
      // to 4 and raises 0 to 1.
      t->slot[2]->rhs_class = R::constex;
      t->slot[3]->rhs_class = static_cast<R>(c);
      classmerge_rhs(t);
      // The fold goes slot 1 with slot 2, then that result with slot 3. For r = 4 and c = 3 it
      // gives sum[4][1] = 4 and then sum[4][3] = 3.
      EXPECT_EQ(static_cast<int>(t->rhs_class), sum[sum[r][1]][c])
          << "if [" << r << "][" << c << "]";
      trees_free(t);
    }
}

TEST_F(TreeClas, TimeAndOrderMerges) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      trees* t = add(leaf(O::undef), leaf(O::undef));
      t->slot[1]->time_class = static_cast<Tm>(r);
      t->slot[2]->time_class = static_cast<Tm>(c);
      classmerge_time(t);
      // One timex operand is enough to make the sum timex. Every other pair gives spacex, even
      // when both operands are still unclassified.
      EXPECT_EQ(t->time_class, r == 2 || c == 2 ? Tm::timex : Tm::spacex) << r << " " << c;
      trees_free(t);
    }
  // Orders: the highest, with an unclassified operand counting as order 0.
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c)
      for (int k = 0; k < 5; ++k) {
        trees* t = ifthen(leaf(O::undef), leaf(O::undef), leaf(O::undef));
        t->slot[1]->order_class = static_cast<Od>(r);
        t->slot[2]->order_class = static_cast<Od>(c);
        t->slot[3]->order_class = static_cast<Od>(k);
        classmerge_order(t);
        // Enumerator value 1 stands for order 0, so including 1 in the maximum lifts an
        // unclassified operand (0) to order 0. Operands 0, 0, 0 give 1, and 0, 4, 2 give 4.
        const int expected = std::max({r, c, k, 1});
        EXPECT_EQ(static_cast<int>(t->order_class), expected) << r << " " << c << " " << k;
        trees_free(t);
      }
}

// The value tables of sums, products, quotients and complex constructors, cell by cell,
// through the value pass over parameters carrying each value kind; 4 is a type conflict.
TEST_F(TreeClas, ValueMergeTables) {
  const int sums[5][5] = {
      {0, 4, 2, 4, 4}, {4, 1, 4, 3, 4}, {2, 4, 2, 4, 4}, {4, 3, 4, 3, 4}, {4, 4, 4, 4, 4}};
  const int products[5][5] = {
      {0, 1, 2, 3, 4}, {1, 4, 4, 4, 4}, {2, 4, 2, 3, 4}, {3, 4, 3, 4, 4}, {4, 4, 4, 4, 4}};
  // The row is the left operand, and unlike the sums and products this table is not symmetric:
  // [1][0] gives 1, but [0][1] is a conflict.
  const int quotients[5][5] = {
      {0, 4, 2, 4, 4}, {1, 4, 3, 4, 4}, {2, 4, 2, 4, 4}, {3, 4, 3, 4, 4}, {4, 4, 4, 4, 4}};
  const int complexes[5][5] = {
      {1, 4, 4, 4, 4}, {3, 3, 4, 4, 4}, {4, 4, 4, 4, 4}, {4, 4, 4, 4, 4}, {4, 4, 4, 4, 4}};
  int32_t kinds[5];
  for (int k = 0; k < 5; ++k) {
    trees* def = num(k);
    // The tag is planted on the definition directly. The value pass copies the tag a definition
    // already carries and does not classify it, so a param leaf can bring in any kind, and the
    // number in the definition plays no part.
    def->value_tag = static_cast<V>(k);
    kinds[k] = param(("K" + std::to_string(k)).c_str(), def);
  }
  struct table {
    O op;
    // A pointer to rows of five, so each two-dimensional array above can be stored as it is and
    // still be indexed as cells[r][c].
    const int (*cells)[5];
  };
  const table tables[] = {{O::addop, sums},
                          {O::subop, sums},
                          {O::mulop, products},
                          {O::divop, quotients},
                          {O::complexf, complexes}};
  // Inside the loop tb means the table and hides the namespace of the same name; its helpers are
  // still found through the using directive.
  for (const table& tb : tables)
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 5; ++c) {
        const std::string where = std::string(trees_opname(tb.op)) + " [" + std::to_string(r) +
                                  "][" + std::to_string(c) + "]";
        // Builds a fresh tree at each call. The same lambda serves the failing cells, where the
        // nodes go to the private pool of pass_error, and the valid ones, where they go to the
        // fixture's pool.
        auto make = [&] {
          return at(30, op2(tb.op, leaf(O::param, kinds[r]), leaf(O::param, kinds[c])));
        };
        if (tb.cells[r][c] == 4) {
          EXPECT_EQ(pass_error(make, [](pde* p, trees* t) { treeclas_classify_value(p, t, 0, 0); }),
                    "Line 30 ERROR: TYPE CONFLICT")
              << where;
          // Nothing is left to free for a conflict, because pass_error has already released its
          // pool.
          continue;
        }
        trees* t = make();
        treeclas_classify_value(problem_, t, 0, 0);
        EXPECT_EQ(static_cast<int>(t->value_tag), tb.cells[r][c]) << where;
        trees_free(t);
      }
}

// The passes write class bytes only: the tree keeps its shape and every node.
TEST_F(TreeClas, PassesKeepTheTree) {
  // Mixes a derivative, the eigenvalue, a conditional and a function, so all four passes have to
  // descend through several kinds of node.
  trees* t = add(mul(d(u(), 1), lam()), ifthen(X(), f(O::sinf, v()), num(2)));
  const std::string before = text(t);
  // Counted after the tree is built and before the passes run. Equal counts afterwards show no net
  // change in nodes, which the text alone would miss if a pass left a stray node outside the tree.
  const int64_t live = pool_.live;
  all(t);
  EXPECT_EQ(text(t), before);
  EXPECT_EQ(pool_.live, live);
  trees_free(t);
}

}  // namespace
