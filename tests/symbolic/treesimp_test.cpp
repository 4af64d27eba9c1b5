// Tests of simplification: one row per rule, written as the script expression of its input
// (node forms a script cannot write in lower case, see tree_text.h) with the result the
// rule gives; a second simplification changes nothing; folding agrees bit for bit with
// evaluation; random trees keep their values; errors at their script positions.
//
// The rows are built with the tree helpers, not parsed: the parser's expression actions,
// which make trees of script text, are not wired yet. Each row checks that its tree reads
// back as the script text it is written under.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "eval_fixture.h"
#include "symbolic/params.h"
#include "symbolic/simptree.h"
#include "symbolic/treesimp.h"
#include "tree_text.h"

using namespace tb;

namespace {

// ---- Builders of the rows ---------------------------------------------------------------

trees* u() { return var(1); }
trees* v() { return var(2); }
trees* w() { return var(3); }
// Builds the zero leaf itself. num(0) is the other way to write a zero, as a constant node, and
// simplification has to turn that one into this leaf, so rows choose between the two on purpose.
trees* zero() { return leaf(trees_op::realzero); }
trees* neg(trees* a) { return op1(trees_op::negateop, a); }
// The exponent is an integer carried by the node, not a child tree, so ipow(u(), 3) has one
// operand. A power whose exponent is itself a tree is built with pw, and the rule "pow integral"
// leads from that form to this one: u^2 becomes sqr(u), u^-3 becomes ipow(u,-3).
trees* ipow(trees* a, int32_t n) { return op1(trees_op::intpower, a, n); }
trees* sqr(trees* a) { return op1(trees_op::square, a); }
trees* f(trees_op op, trees* a) { return op1(op, a); }
trees* pw(trees* a, trees* b) { return op2(trees_op::powerop, a, b); }
trees* vec(trees* a, trees* b) { return op2(trees_op::vector, a, b); }
trees* vec(trees* a, trees* b, trees* c) {
  trees* t = op3(trees_op::vector, a, b, c);
  return t;
}
// A vector literal with a single component. The count is set by hand after op1, so that the node
// says it has one component; the rows "length 1" and the one-dimensional magnitude test depend on
// this form.
trees* vec1(trees* a) {
  trees* t = op1(trees_op::vector, a);
  t->nargs = 1;
  return t;
}
trees* nullv() { return leaf(trees_op::nullvec); }
trees* cplx(trees* a, trees* b) { return op2(trees_op::complexf, a, b); }
trees* c0() { return leaf(trees_op::complex0); }
trees* rel(trees_op op, trees* a, trees* b) { return op2(op, a, b); }
// The derivative's variable is held in dlabel, not in a child. The value set here is the one that
// reads back as DX in the rows.
trees* dx(trees* a) {
  trees* t = op1(trees_op::deriv, a);
  t->dlabel[0] = 1;
  return t;
}
// A definition of shared subexpression k: the number is passed to op1 in the same place as the
// exponent of ipow, and the defined tree is the operand.
trees* def(int32_t k, trees* a) { return op1(trees_op::subdef, a, k); }
// A reference points at a node that already stands elsewhere in the tree, so the target must be
// built first and passed in. The index only has to match the number in the expected text, as in
// ref#1.
trees* ref(int32_t k, trees* target) {
  trees* t = subref(target);
  t->index = k;
  return t;
}
// a op ref(a): both operands one shared subexpression.
trees* with_ref(trees_op op, trees* a) { return op2(op, a, ref(1, a)); }
// Like with_ref, but the first operand is wrapped in a definition and the reference points at that
// definition node. The node is built in its own statement because both operands need the same
// pointer; two calls of def would give two unrelated definitions.
trees* shared(trees_op op) {
  trees* d = def(1, u());
  return op2(op, d, ref(1, d));
}

// One case of the table. Two tests walk the table and simplification rewrites the tree it is
// given, so a row holds a function that builds a fresh tree and not a tree.
struct rule_row {
  // Label printed when the row fails. The number names the rule and the words after it the branch
  // taken, so "quot 7 deep" is rule 7 of the quotients with the cancelled factor below the top
  // product.
  const char* rule;
  // Compared with the text of the built tree before simplification, so a builder that does not
  // match its expression fails as a wrong row and is not mistaken for a wrong rule.
  const char* input;  // the expression as a script writes it
  std::function<trees*()> make;
  // Text of the final tree, after the rules have also been applied to what a first rewrite leaves.
  // For u*(v/ipow(u,3)) the cancelled power is ipow(u,2), which is itself rewritten, hence
  // v/sqr(u).
  const char* result;
};

using O = trees_op;

// Rows that leave their input alone are as important as the rewrites, since they mark where a rule
// must stop. u/4 becomes u*0.25, but u/1e-310 stays because the reciprocal, 1e310, is beyond a
// double. u^32767 becomes an integer power and u^40000 does not. Signs cancel in -u<-v, giving
// v<u, but not in -u AND -v, because a logical operand is judged by its sign: -1 OR -2 folds to 0.
// Operand order in a result counts too, as the comparison is of text.
const rule_row rows[] = {
    // The driver: empty slots read as zero, zero constants become the zero leaf.
    {"empty slot", "x+nil", [] { return add(X(), nullptr); }, "x"},
    {"realval -0", "-0", [] { return num(-0.0); }, "0"},
    // Negations.
    {"neg 1", "-(0)", [] { return neg(zero()); }, "0"},
    {"neg 2", "-(2)", [] { return neg(num(2)); }, "-2"},
    {"neg 3", "-(-u)", [] { return neg(neg(u())); }, "u"},
    {"neg 4", "-(u-v)", [] { return neg(sub(u(), v())); }, "v-u"},
    {"neg 5 second", "-(u*(v-w))", [] { return neg(mul(u(), sub(v(), w()))); }, "u*(w-v)"},
    {"neg 5 first", "-((u-v)*w)", [] { return neg(mul(sub(u(), v()), w())); }, "(v-u)*w"},
    {"neg 5 none", "-(u*v)", [] { return neg(mul(u(), v())); }, "-(u*v)"},
    {"neg 6 complex", "-complex0", [] { return neg(c0()); }, "complex0"},
    {"neg 6 vector", "-vector0", [] { return neg(nullv()); }, "vector0"},
    {"neg 7", "-COMPLEX(-u,-v)", [] { return neg(cplx(neg(u()), neg(v()))); }, "COMPLEX(u,v)"},
    {"neg 7 mixed", "-COMPLEX(-u,v)", [] { return neg(cplx(neg(u()), v())); }, "-COMPLEX(-u,v)"},
    // Sums.
    {"sum 1", "2+3", [] { return add(num(2), num(3)); }, "5"},
    {"sum 2", "0+u", [] { return add(zero(), u()); }, "u"},
    {"sum 3", "u+0", [] { return add(u(), zero()); }, "u"},
    {"sum 4", "-u+-v", [] { return add(neg(u()), neg(v())); }, "-(u+v)"},
    {"sum 5", "COMPLEX(u,v)+COMPLEX(w,x)", [] { return add(cplx(u(), v()), cplx(w(), X())); },
     "COMPLEX(u+w,v+x)"},
    {"sum 6", "COMPLEX(u,v)+complex0", [] { return add(cplx(u(), v()), c0()); }, "COMPLEX(u,v)"},
    {"sum 7", "complex0+COMPLEX(u,v)", [] { return add(c0(), cplx(u(), v())); }, "COMPLEX(u,v)"},
    {"sum 8", "VECTOR(u,v)+VECTOR(w,x)", [] { return add(vec(u(), v()), vec(w(), X())); },
     "VECTOR(u+w,v+x)"},
    {"sum 8 three", "VECTOR(u,v,w)+VECTOR(x,y,z)",
     [] { return add(vec(u(), v(), w()), vec(X(), Y(), Z())); }, "VECTOR(u+x,v+y,w+z)"},
    {"sum 8 lengths", "VECTOR(u,v)+VECTOR(x,y,z)",
     [] { return add(vec(u(), v()), vec(X(), Y(), Z())); }, "VECTOR(u,v)+VECTOR(x,y,z)"},
    {"sum 9", "vector0+VECTOR(u,v)", [] { return add(nullv(), vec(u(), v())); }, "VECTOR(u,v)"},
    {"sum 9 null", "vector0+vector0", [] { return add(nullv(), nullv()); }, "vector0"},
    {"sum 10", "VECTOR(u,v)+vector0", [] { return add(vec(u(), v()), nullv()); }, "VECTOR(u,v)"},
    {"sum 11", "-u+v", [] { return add(neg(u()), v()); }, "v-u"},
    {"sum 12", "u+-v", [] { return add(u(), neg(v())); }, "u-v"},
    // Differences.
    {"diff 1", "5-3", [] { return sub(num(5), num(3)); }, "2"},
    {"diff 2", "0-u", [] { return sub(zero(), u()); }, "-u"},
    {"diff 3", "u-0", [] { return sub(u(), zero()); }, "u"},
    {"diff 4", "-u--v", [] { return sub(neg(u()), neg(v())); }, "v-u"},
    {"diff 5", "-u-v", [] { return sub(neg(u()), v()); }, "-(u+v)"},
    {"diff 6", "u--v", [] { return sub(u(), neg(v())); }, "u+v"},
    {"diff 7 complex", "COMPLEX(u,v)-COMPLEX(w,x)",
     [] { return sub(cplx(u(), v()), cplx(w(), X())); }, "COMPLEX(u-w,v-x)"},
    {"diff 7 vector", "VECTOR(u,v)-VECTOR(w,x)", [] { return sub(vec(u(), v()), vec(w(), X())); },
     "VECTOR(u-w,v-x)"},
    {"diff 7 equal", "u*v-v*u", [] { return sub(mul(u(), v()), mul(v(), u())); }, "0"},
    {"diff 7 unequal", "SIN(u)-SIN(v)", [] { return sub(f(O::sinf, u()), f(O::sinf, v())); },
     "SIN(u)-SIN(v)"},
    {"diff 8", "u-v-u", [] { return sub(sub(u(), v()), u()); }, "-v"},
    {"diff 9", "u-(u-v)", [] { return sub(u(), sub(u(), v())); }, "v"},
    {"diff 10", "u-ref#1", [] { return with_ref(O::subop, u()); }, "0"},
    {"diff 11", "COMPLEX(u,v)-complex0", [] { return sub(cplx(u(), v()), c0()); }, "COMPLEX(u,v)"},
    {"diff 12", "complex0-COMPLEX(u,v)", [] { return sub(c0(), cplx(u(), v())); },
     "COMPLEX(-u,-v)"},
    {"diff 13", "VECTOR(u,v)-vector0", [] { return sub(vec(u(), v()), nullv()); }, "VECTOR(u,v)"},
    {"diff 14", "vector0-VECTOR(u,v)", [] { return sub(nullv(), vec(u(), v())); }, "-VECTOR(u,v)"},
    // Signs of products and quotients.
    {"signs both", "-u*-v", [] { return mul(neg(u()), neg(v())); }, "u*v"},
    {"signs first", "-u*v", [] { return mul(neg(u()), v()); }, "-(u*v)"},
    {"signs second", "u*-v", [] { return mul(u(), neg(v())); }, "-(u*v)"},
    {"signs quotient", "u/-v", [] { return divide(u(), neg(v())); }, "-(u/v)"},
    // Products.
    {"prod 2", "2*3", [] { return mul(num(2), num(3)); }, "6"},
    {"prod 3", "u*0", [] { return mul(u(), zero()); }, "0"},
    {"prod 4", "vector0*u", [] { return mul(nullv(), u()); }, "vector0"},
    {"prod 5", "u*vector0", [] { return mul(u(), nullv()); }, "vector0"},
    {"prod 6 one", "1*u", [] { return mul(num(1), u()); }, "u"},
    {"prod 6 second", "2*(u*3)", [] { return mul(num(2), mul(u(), num(3))); }, "u*6"},
    {"prod 6 first", "2*(3*u)", [] { return mul(num(2), mul(num(3), u())); }, "6*u"},
    {"prod 6 vector", "2*VECTOR(u,v)", [] { return mul(num(2), vec(u(), v())); },
     "VECTOR(2*u,2*v)"},
    {"prod 6 none", "2*u", [] { return mul(num(2), u()); }, "2*u"},
    {"prod 7 one", "u*1", [] { return mul(u(), num(1)); }, "u"},
    {"prod 7 second", "u*3*2", [] { return mul(mul(u(), num(3)), num(2)); }, "u*6"},
    {"prod 7 first", "3*u*2", [] { return mul(mul(num(3), u()), num(2)); }, "6*u"},
    {"prod 7 vector", "VECTOR(u,v)*2", [] { return mul(vec(u(), v()), num(2)); },
     "VECTOR(u*2,v*2)"},
    {"prod 8 equal", "u*(v/u)", [] { return mul(u(), divide(v(), u())); }, "v"},
    {"prod 8 square", "u*(v/sqr(u))", [] { return mul(u(), divide(v(), sqr(u()))); }, "v/u"},
    {"prod 8 power", "u*(v/ipow(u,3))", [] { return mul(u(), divide(v(), ipow(u(), 3))); },
     "v/sqr(u)"},
    {"prod 8 other", "u*(v/w)", [] { return mul(u(), divide(v(), w())); }, "u*v/w"},
    {"prod 9 equal", "v/u*u", [] { return mul(divide(v(), u()), u()); }, "v"},
    {"prod 9 square", "v/sqr(u)*u", [] { return mul(divide(v(), sqr(u())), u()); }, "v/u"},
    {"prod 9 power", "v/ipow(u,4)*u", [] { return mul(divide(v(), ipow(u(), 4)), u()); },
     "v/ipow(u,3)"},
    {"prod 9 other", "v/w*u", [] { return mul(divide(v(), w()), u()); }, "v*u/w"},
    {"prod 10", "ipow(u,-2)*v", [] { return mul(ipow(u(), -2), v()); }, "v/sqr(u)"},
    {"prod 10 positive", "ipow(u,3)*v", [] { return mul(ipow(u(), 3), v()); }, "ipow(u,3)*v"},
    {"prod 11", "v*ipow(u,-3)", [] { return mul(v(), ipow(u(), -3)); }, "v/ipow(u,3)"},
    {"prod 12", "x*(u+v)", [] { return mul(X(), add(u(), v())); }, "x*u+x*v"},
    {"prod 13", "(u-v)*y", [] { return mul(sub(u(), v()), Y()); }, "u*y-v*y"},
    {"prod 14 first", "2*u*v", [] { return mul(mul(num(2), u()), v()); }, "2*(u*v)"},
    {"prod 14 second", "u*2*v", [] { return mul(mul(u(), num(2)), v()); }, "2*(u*v)"},
    {"prod 15 first", "u*(2*v)", [] { return mul(u(), mul(num(2), v())); }, "2*(u*v)"},
    {"prod 15 second", "u*(v*2)", [] { return mul(u(), mul(v(), num(2))); }, "2*(v*u)"},
    {"prod 16 first", "VECTOR(u,v)*w", [] { return mul(vec(u(), v()), w()); }, "VECTOR(u*w,v*w)"},
    {"prod 16 second", "w*VECTOR(u,v)", [] { return mul(w(), vec(u(), v())); }, "VECTOR(w*u,w*v)"},
    // Quotients.
    {"quot 2", "6/3", [] { return divide(num(6), num(3)); }, "2"},
    {"quot 3", "0/u", [] { return divide(zero(), u()); }, "0"},
    {"quot 3 zero", "0/0", [] { return divide(zero(), zero()); }, "0"},
    {"quot 4", "1/u", [] { return divide(num(1), u()); }, "ipow(u,-1)"},
    {"quot 4 other", "2/u", [] { return divide(num(2), u()); }, "2/u"},
    {"quot 6 one", "u/1", [] { return divide(u(), num(1)); }, "u"},
    {"quot 6", "u/4", [] { return divide(u(), num(4)); }, "u*0.25"},
    {"quot 6 tiny", "u/1e-310", [] { return divide(u(), num(1e-310)); }, "u/1e-310"},
    {"quot 7", "u*v/v", [] { return divide(mul(u(), v()), v()); }, "u"},
    {"quot 7 deep", "v*u*w/u", [] { return divide(mul(mul(v(), u()), w()), u()); }, "v*w"},
    {"quot 7 right", "u*(v*w)/w", [] { return divide(mul(u(), mul(v(), w())), w()); }, "u*v"},
    {"quot 7 none", "u*v/w", [] { return divide(mul(u(), v()), w()); }, "u*v/w"},
    {"quot 8", "(u+v)/x", [] { return divide(add(u(), v()), X()); }, "u/x+v/x"},
    {"quot 9", "SIN(u)/SIN(u)", [] { return divide(f(O::sinf, u()), f(O::sinf, u())); }, "1"},
    {"quot 10", "u/ref#1", [] { return with_ref(O::divop, u()); }, "1"},
    // Relations.
    {"rel 1 <", "2<3", [] { return rel(O::ltnop, num(2), num(3)); }, "1"},
    {"rel 1 <=", "3<=2", [] { return rel(O::leqop, num(3), num(2)); }, "0"},
    {"rel 1 =", "2=2", [] { return rel(O::equop, num(2), num(2)); }, "1"},
    {"rel 1 <>", "2<>2", [] { return rel(O::neqop, num(2), num(2)); }, "0"},
    {"rel 1 >=", "3>=3", [] { return rel(O::geqop, num(3), num(3)); }, "1"},
    {"rel 1 >", "2>3", [] { return rel(O::gtrop, num(2), num(3)); }, "0"},
    {"rel 1 OR", "-1 OR -2", [] { return rel(O::logor, num(-1), num(-2)); }, "0"},
    {"rel 1 AND", "1 AND 2", [] { return rel(O::logand, num(1), num(2)); }, "1"},
    {"rel 2", "-u<-v", [] { return rel(O::ltnop, neg(u()), neg(v())); }, "v<u"},
    {"rel 2 AND", "-u AND -v", [] { return rel(O::logand, neg(u()), neg(v())); }, "-u AND -v"},
    {"rel 2 OR", "-u OR -v", [] { return rel(O::logor, neg(u()), neg(v())); }, "-u OR -v"},
    {"rel 3 <=", "def#1(u)<=ref#1", [] { return shared(O::leqop); }, "1"},
    {"rel 3 <", "def#1(u)<ref#1", [] { return shared(O::ltnop); }, "0"},
    {"rel 3 OR", "def#1(u) OR ref#1", [] { return shared(O::logor); }, "def#1(u) OR ref#1"},
    {"rel 3 AND", "def#1(u) AND ref#1", [] { return shared(O::logand); }, "def#1(u) AND ref#1"},
    // Integer powers: a zero base as evaluation gives it.
    {"ipow zero negative", "ipow(0,-1)", [] { return ipow(zero(), -1); }, "1e+300"},
    {"ipow zero zero", "ipow(0,0)", [] { return ipow(zero(), 0); }, "1"},
    {"ipow zero positive", "ipow(0,3)", [] { return ipow(zero(), 3); }, "0"},
    {"ipow constant", "ipow(2,3)", [] { return ipow(num(2), 3); }, "8"},
    {"ipow 0", "ipow(u,0)", [] { return ipow(u(), 0); }, "1"},
    {"ipow 1", "ipow(u,1)", [] { return ipow(u(), 1); }, "u"},
    {"ipow 2", "ipow(u,2)", [] { return ipow(u(), 2); }, "sqr(u)"},
    {"ipow other", "ipow(u,5)", [] { return ipow(u(), 5); }, "ipow(u,5)"},
    // General powers.
    {"pow constants", "2^3", [] { return pw(num(2), num(3)); }, "8"},
    {"pow zero zero", "0^0", [] { return pw(zero(), zero()); }, "1"},
    {"pow zero negative", "0^-1", [] { return pw(zero(), num(-1)); }, "inf"},
    {"pow base one", "1^u", [] { return pw(num(1), u()); }, "1"},
    {"pow exponent zero", "u^0", [] { return pw(u(), zero()); }, "1"},
    {"pow exponent one", "u^1", [] { return pw(u(), num(1)); }, "u"},
    {"pow integral", "u^2", [] { return pw(u(), num(2)); }, "sqr(u)"},
    {"pow negative integral", "u^-3", [] { return pw(u(), num(-3)); }, "ipow(u,-3)"},
    {"pow 16 bits", "u^32767", [] { return pw(u(), num(32767)); }, "ipow(u,32767)"},
    {"pow beyond 16 bits", "u^40000", [] { return pw(u(), num(40000)); }, "u^40000"},
    {"pow fraction", "u^2.5", [] { return pw(u(), num(2.5)); }, "u^2.5"},
    // One-argument functions.
    {"square const", "sqr(3)", [] { return sqr(num(3)); }, "9"},
    {"square neg", "sqr(-u)", [] { return sqr(neg(u())); }, "sqr(u)"},
    {"square vector", "sqr(VECTOR(u,v))", [] { return sqr(vec(u(), v())); }, "sqr(u)+sqr(v)"},
    {"square sqrt", "sqr(SQRT(u))", [] { return sqr(f(O::sqrt, u())); }, "ABS(u)"},
    {"sqrt const", "SQRT(-9)", [] { return f(O::sqrt, num(-9)); }, "3"},
    {"sqrt length2", "SQRT(magnitude2(w))", [] { return f(O::sqrt, f(O::vlength2, w())); },
     "MAGNITUDE(w)"},
    {"sqrt square", "SQRT(sqr(u))", [] { return f(O::sqrt, sqr(u())); }, "ABS(u)"},
    {"even const", "COSH(0)", [] { return f(O::coshf, zero()); }, "1"},
    {"even neg abs", "ABS(-u)", [] { return f(O::absf, neg(u())); }, "ABS(u)"},
    {"even neg cos", "COS(-u)", [] { return f(O::cosf, neg(u())); }, "COS(u)"},
    {"odd const", "SIGN(0)", [] { return f(O::signf, zero()); }, "1"},
    {"odd neg", "SIN(-u)", [] { return f(O::sinf, neg(u())); }, "-SIN(u)"},
    {"odd neg recip", "recip(-u)", [] { return f(O::recipf, neg(u())); }, "-recip(u)"},
    {"other const exp", "EXP(700)", [] { return f(O::expf, num(700)); }, "1e+300"},
    {"other const exp low", "EXP(-700)", [] { return f(O::expf, num(-700)); }, "0"},
    {"other const ustep", "USTEP(-1)", [] { return f(O::ustepf, num(-1)); }, "0"},
    {"other neg", "EXP(-u)", [] { return f(O::expf, neg(u())); }, "EXP(-u)"},
    {"recip const", "recip(4)", [] { return f(O::recipf, num(4)); }, "0.25"},
    // Two-argument functions.
    {"mod", "MOD(7,4)", [] { return fn2(O::modf, 7, 4); }, "3"},
    {"min", "MIN(2,3)", [] { return fn2(O::minf, 2, 3); }, "2"},
    {"max", "MAX(2,3)", [] { return fn2(O::maxf, 2, 3); }, "3"},
    {"uramp", "URAMP(1,-1)", [] { return fn2(O::urampf, 1, -1); }, "0.5"},
    {"upulse", "UPULSE(1,-1)", [] { return fn2(O::upulsef, 1, -1); }, "1"},
    {"min variable", "MIN(u,2)", [] { return op2(O::minf, u(), num(2)); }, "MIN(u,2)"},
    // Integrals and derivatives.
    {"integral zero", "INTEGRAL(0)", [] { return f(O::integral, zero()); }, "0"},
    {"integral neg", "INTEGRAL(-u)", [] { return f(O::integral, neg(u())); }, "-INTEGRAL(u)"},
    {"deriv zero", "DX(0)", [] { return dx(zero()); }, "0"},
    {"grad null", "GRAD(vector0)", [] { return f(O::grad, nullv()); }, "0"},
    {"deriv neg", "DX(-u)", [] { return dx(neg(u())); }, "-DX(u)"},
    // Vector literals and products.
    {"vector zero", "VECTOR(0,0)", [] { return vec(zero(), zero()); }, "vector0"},
    {"vector neg", "VECTOR(-u,-v,-w)", [] { return vec(neg(u()), neg(v()), neg(w())); },
     "-VECTOR(u,v,w)"},
    {"vector mixed", "VECTOR(-u,v)", [] { return vec(neg(u()), v()); }, "VECTOR(-u,v)"},
    {"dot null", "DOT(vector0,VECTOR(u,v))", [] { return op2(O::vdot, nullv(), vec(u(), v())); },
     "0"},
    {"dot 2", "DOT(VECTOR(u,v),VECTOR(w,x))",
     [] { return op2(O::vdot, vec(u(), v()), vec(w(), X())); }, "v*x+u*w"},
    {"dot 3", "DOT(VECTOR(u,v,w),VECTOR(x,y,z))",
     [] { return op2(O::vdot, vec(u(), v(), w()), vec(X(), Y(), Z())); }, "w*z+(v*y+u*x)"},
    {"cross 2", "CROSS(VECTOR(u,v),VECTOR(w,x))",
     [] { return op2(O::vcross, vec(u(), v()), vec(w(), X())); }, "u*x-v*w"},
    {"cross 3", "CROSS(VECTOR(u,v,w),VECTOR(x,y,z))",
     [] { return op2(O::vcross, vec(u(), v(), w()), vec(X(), Y(), Z())); },
     "VECTOR(v*z-w*y,w*x-u*z,u*y-v*x)"},
    {"cross lengths", "CROSS(VECTOR(u,v),VECTOR(x,y,z))",
     [] { return op2(O::vcross, vec(u(), v()), vec(X(), Y(), Z())); },
     "CROSS(VECTOR(u,v),VECTOR(x,y,z))"},
    {"length null", "MAGNITUDE(vector0)", [] { return f(O::vlength, nullv()); }, "0"},
    {"length 2", "MAGNITUDE(VECTOR(u,v))", [] { return f(O::vlength, vec(u(), v())); },
     "SQRT(sqr(u)+sqr(v))"},
    {"length2 3", "magnitude2(VECTOR(u,v,w))", [] { return f(O::vlength2, vec(u(), v(), w())); },
     "sqr(u)+sqr(v)+sqr(w)"},
    {"length 1", "MAGNITUDE(VECTOR(u))", [] { return f(O::vlength, vec1(u())); }, "ABS(u)"},
    {"length neg", "MAGNITUDE(-w)", [] { return f(O::vlength, neg(w())); }, "MAGNITUDE(w)"},
    {"xcomp null", "XCOMP(vector0)", [] { return f(O::vxcomp, nullv()); }, "0"},
    {"ycomp", "YCOMP(VECTOR(u,v))", [] { return f(O::vycomp, vec(u(), v())); }, "v"},
    {"zcomp", "ZCOMP(VECTOR(u,v,w))", [] { return f(O::vzcomp, vec(u(), v(), w())); }, "w"},
    {"normal null", "NORMAL(vector0)", [] { return f(O::vncomp, nullv()); }, "0"},
    {"normal neg", "NORMAL(-w)", [] { return f(O::vncomp, neg(w())); }, "-NORMAL(w)"},
    // Branches and shared subexpressions.
    {"if false", "IF 0 THEN u ELSE v", [] { return ifthen(zero(), u(), v()); }, "v"},
    {"if true", "IF 2 THEN u ELSE v", [] { return ifthen(num(2), u(), v()); }, "u"},
    {"if same", "IF w THEN u ELSE u", [] { return ifthen(w(), u(), u()); }, "u"},
    {"if open", "IF w THEN u ELSE v", [] { return ifthen(w(), u(), v()); }, "IF w THEN u ELSE v"},
    {"def constant", "def#1(3)", [] { return def(1, num(3)); }, "3"},
};

// Points the global pdedat_current at the fixture's problem for the length of a test, and offers
// the two ways the tests run the simplifier: directly, or expecting an error.
class TreeSimp : public EvalTest {
 protected:
  // The base fixture runs first and the global is set from problem_ afterwards; TearDown goes the
  // opposite way, so the global is already null when the base fixture starts to take its state
  // down.
  void SetUp() override {
    EvalTest::SetUp();
    pdedat_current = problem_;
  }
  void TearDown() override {
    pdedat_current = nullptr;
    EvalTest::TearDown();
  }

  // Callers must go on with the returned tree and drop the pointer they passed in, because the
  // root itself may be replaced: u+0 comes back as u. Without a changed argument the flag goes to
  // a local byte and is lost.
  static trees* simplify(trees* t, uint8_t* changed = nullptr) {
    uint8_t ignored = 0;
    return treesimp_simplify(t, 0, changed != nullptr ? changed : &ignored);
  }

  // The error simplifying the tree raises; every node it left goes with a pool of its own.
  std::string simp_error(const std::function<trees*()>& make) {
    // An error leaves simplification by a throw, with the tree half rewritten and no root to hand
    // to trees_free. Building and simplifying inside a local pool makes the nodes releasable
    // together whatever shape they are in.
    trees_pool local{};
    std::string e;
    {
      // The inner braces end the scope before the pool is released below, so the pool is no longer
      // the current one when its nodes go.
      trees_pool_scope scope(&local);
      trees* t = make();
      // The returned tree is dropped on purpose: if no error is raised, the pool still holds its
      // nodes, and the error text then fails the caller's comparison.
      e = script_error([&] { simplify(t); });
    }
    trees_pool_release(&local);
    return e;
  }
};

// Runs the table once. The checks are EXPECT and not ASSERT, so one wrong row does not hide the
// rows after it.
TEST_F(TreeSimp, EveryRuleGivesItsResult) {
  for (const rule_row& r : rows) {
    trees* t = r.make();
    // Has to come before simplify, which may rewrite or free the nodes of this tree.
    EXPECT_EQ(text(t), r.input) << r.rule << ": the row's tree is not its script text";
    t = simplify(t);
    EXPECT_EQ(text(t), r.result) << r.rule;
    trees_free(t);
  }
}

// The expected results must be fixed points. Two rules that undo each other, one splitting a
// quotient and one joining it, would show up here even if the first pass happened to stop at the
// right text.
TEST_F(TreeSimp, ASecondSimplificationChangesNothing) {
  for (const rule_row& r : rows) {
    trees* t = simplify(r.make());
    // Taken as a string because the second pass works on the same tree and would alter what there
    // is to compare with.
    const std::string once = text(t);
    uint8_t changed = 0;
    t = simplify(t, &changed);
    // The flag and the text are both needed. The flag catches a counted rule that fires and yields
    // the same text; the text catches a rewrite that does not count, such as moving a factor into
    // a vector.
    EXPECT_EQ(changed, 0) << r.rule;
    EXPECT_EQ(text(t), once) << r.rule;
    trees_free(t);
  }
}

TEST_F(TreeSimp, ZeroConstantsBecomeTheZeroLeafAndEmptySlotsAreFilled) {
  trees* t = simplify(num(-0.0));
  EXPECT_EQ(t->opcode, trees_op::realzero);
  trees_free(t);
  // MOD keeps its second operand after simplification. With a sum the filled zero would be dropped
  // at once, as x+nil simply becomes x, and there would be no slot left to look at.
  trees* s = op2(trees_op::modf, X(), nullptr);
  s = simplify(s);
  // ASSERT stops the test here, because the next lines read through this pointer.
  ASSERT_NE(s->slot[2], nullptr);
  EXPECT_EQ(s->slot[2]->opcode, trees_op::realzero);
  // The new leaf must also carry a time class, not only the right opcode, so that it is a complete
  // node like those built with the tree.
  EXPECT_EQ(s->slot[2]->time_class, trees_timeclass::spacex);
  trees_free(s);
}

// The changed byte is set by a counted rule anywhere below and never cleared; the rewrites
// of negative powers and over vectors change the tree without counting.
TEST_F(TreeSimp, ChangedByteCountsRulesAndNotTheUncountedRewrites) {
  // The same byte is passed through the whole test without being reset, so its value at each check
  // is the sum of everything done so far. The uncounted rewrites therefore have to come before the
  // counted one.
  uint8_t changed = 0;
  trees* t = simplify(mul(ipow(u(), -3), v()), &changed);
  EXPECT_EQ(text(t), "v/ipow(u,3)");
  EXPECT_EQ(changed, 0);
  // Simplifies the result of the uncounted rewrite again: v/ipow(u,3) must not be turned back into
  // a product with a negative power.
  t = simplify(t, &changed);
  EXPECT_EQ(changed, 0);
  trees_free(t);
  t = simplify(mul(vec(u(), v()), w()), &changed);
  EXPECT_EQ(text(t), "VECTOR(u*w,v*w)");
  EXPECT_EQ(changed, 0);
  trees_free(t);
  t = simplify(add(u(), zero()), &changed);
  EXPECT_EQ(changed, 1);
  // The tree is now the single variable u and no rule applies, so the 1 seen here can only be left
  // over from the call before.
  t = simplify(t, &changed);
  EXPECT_EQ(changed, 1) << "the byte is never cleared";
  trees_free(t);
  // A null tree is accepted and comes back as null; only an empty slot inside a tree is filled
  // with zero.
  EXPECT_EQ(treesimp_simplify(nullptr, 0, &changed), nullptr);
}

// Folding a function of constants gives exactly what evaluation of the unfolded tree does,
// clamps included (logarithms of 0 and below, exponentials beyond +-690, powers of 0), and
// a fold fails with "DIVIDE BY ZERO!" exactly where evaluation finds a division with no
// value.
TEST_F(TreeSimp, FoldingGivesTheValueEvaluationGives) {
  const trees_op unary[] = {O::square, O::sqrt,  O::absf,  O::acosf, O::asinf, O::atanf, O::cosf,
                            O::coshf,  O::erfcf, O::erff,  O::expf,  O::log10, O::logf,  O::recipf,
                            O::signf,  O::sinf,  O::sinhf, O::tanf,  O::tanhf, O::ustepf};
  const trees_op binary[] = {O::addop, O::subop, O::mulop,  O::divop,   O::modf,  O::powerop,
                             O::minf,  O::maxf,  O::urampf, O::upulsef, O::ltnop, O::leqop,
                             O::equop, O::neqop, O::geqop,  O::gtrop,   O::logor, O::logand};
  // Picked for the edges: -700 and 700 lie past the exponential clamps, -1 and 1 are the ends of
  // the arcsine and arccosine domain with -2.5 and 2 outside it, and 1e-301 with either sign is a
  // divisor small enough to count as zero, as the error row 2/1e-301 shows. The tables below run
  // 200 unary, 80 integer power and 1800 binary cases.
  const double values[] = {-700, -2.5, -1, -1e-301, 0, 1e-301, 0.3, 1, 2, 700};
  // Stays in place for all the cases; the message of the latest error is read back from it through
  // raise_capture::last().
  raise_capture capture;
  // Compares the two routes for one expression: evaluate the tree as built, and simplify a second
  // copy and evaluate what is left. It takes a function because the routes need separate trees.
  // Each case has its own pool, since either route can end in a throw that leaves its nodes
  // without an owner.
  auto same = [&](const std::function<trees*()>& make, const std::string& what) {
    trees_pool local{};
    {
      trees_pool_scope scope(&local);
      double before = 0, after = 0;
      bool eval_fails = false, fold_fails = false;
      try {
        before = eval(make());
      } catch (const vem_recovery&) {
        eval_fails = true;
      }
      try {
        trees* s = simplify(make());
        // Without this check a tree that was not folded would still pass, because evaluating it
        // gives the same value as the first route.
        EXPECT_TRUE(s->opcode == trees_op::realzero || s->opcode == trees_op::realval) << what;
        after = eval(s);
      } catch (const vem_recovery&) {
        fold_fails = true;
        EXPECT_EQ(raise_capture::last().message, "DIVIDE BY ZERO!") << what;
      }
      // Checked on its own, before the values: if only one route fails, the other value is still
      // the initial 0 and comparing them would say nothing.
      EXPECT_EQ(fold_fails, eval_fails) << what;
      // NaN is unequal to itself, so two NaN results count as agreement and skip the comparison.
      // If only one side is NaN the comparison runs and fails, as it should.
      if (!eval_fails && !fold_fails && !(std::isnan(before) && std::isnan(after))) {
        // Exactly equal; a zero loses its sign, as every zero constant becomes the zero leaf.
        EXPECT_EQ(after, before) << what;
      }
    }
    trees_pool_release(&local);
  };
  for (trees_op op : unary)
    for (double a : values)
      same([&] { return fn(op, a); }, std::string(trees_opname(op)) + " " + std::to_string(a));
  // -70000 and 70000 do not fit in 16 bits, so an exponent cut to that size on either route would
  // show as a different value.
  for (int n : {-70000, -3, -1, 0, 1, 2, 5, 70000})
    for (double a : values)
      same([&] { return fn(O::intpower, a, n); },
           "ipow " + std::to_string(a) + " " + std::to_string(n));
  for (trees_op op : binary)
    for (double a : values)
      for (double b : values)
        same([&] { return fn2(op, a, b); },
             std::string(trees_opname(op)) + " " + std::to_string(a) + " " + std::to_string(b));
}

// Errors of simplification at the script position of the node.
TEST_F(TreeSimp, ErrorsAreReportedAtTheirNode) {
  // The expected text contains the line number, so a row checks both the message and which node it
  // is reported at.
  struct error_row {
    const char* input;
    std::function<trees*()> make;
    const char* error;
  };
  // at() gives a node its script line. In the first row it is set on the quotient inside the sum,
  // so the error must name the inner node and not the root. In u/(x-x) the divisor is only zero
  // once x-x has been simplified, so operands must be done before their parent. In the last row
  // the line belongs to complex0, the operand, and the error is reported there and not at
  // MAGNITUDE.
  const error_row errors[] = {
      {"u/0", [] { return add(X(), at(3, divide(u(), zero()))); }, "Line 3 ERROR: DIVIDE BY ZERO!"},
      {"1/0", [] { return at(4, divide(num(1), zero())); }, "Line 4 ERROR: DIVIDE BY ZERO!"},
      {"2/0", [] { return at(5, divide(num(2), num(0))); }, "Line 5 ERROR: DIVIDE BY ZERO!"},
      {"2/1e-301", [] { return at(6, divide(num(2), num(1e-301))); },
       "Line 6 ERROR: DIVIDE BY ZERO!"},
      {"u/(x-x)", [] { return at(7, divide(u(), sub(X(), X()))); },
       "Line 7 ERROR: DIVIDE BY ZERO!"},
      {"recip(0)", [] { return at(8, f(O::recipf, zero())); }, "Line 8 ERROR: DIVIDE BY ZERO!"},
      {"ZCOMP(VECTOR(u,v))", [] { return at(9, f(O::vzcomp, vec(u(), v()))); },
       "Line 9 ERROR: Illegal Z-Component"},
      {"MAGNITUDE(complex0)", [] { return f(O::vlength, at(10, c0())); },
       "Line 10 ERROR: ILLEGAL OPERATOR: complex0"},
  };
  // simp_error gives each row a pool of its own, so a tree abandoned by one error does not affect
  // the next row.
  for (const error_row& r : errors) EXPECT_EQ(simp_error(r.make), r.error) << r.input;
}

// Parameters whose definition is a vector literal are taken into vector lengths.
TEST_F(TreeSimp, VectorLengthsSeeThroughParameters) {
  const int32_t p = params_new_param(defs().parameters, "P");
  // The definition is handed to the parameter table as a tree. It must survive simplification of
  // trees that use P, because P is used again in the second case below.
  params_define_param(defs().parameters, p, 0, 0, vec(X(), Y()));
  const int32_t q = params_new_param(defs().parameters, "Q");
  params_define_param(defs().parameters, q, 0, 0, X());
  // The parameter node is replaced by the components of its definition, so the result no longer
  // mentions P.
  trees* t = simplify(f(O::vlength, leaf(O::param, p)));
  EXPECT_EQ(text(t), "SQRT(sqr(x)+sqr(y))");
  trees_free(t);
  // The literal is found below a product as well: 2*P is treated as 2*VECTOR(x,y), the factor goes
  // into the components, and the squares are summed without a root.
  t = simplify(f(O::vlength2, mul(num(2), leaf(O::param, p))));
  EXPECT_EQ(text(t), "sqr(2*x)+sqr(2*y)");
  trees_free(t);
  t = simplify(f(O::vlength, leaf(O::param, q)));
  // The text names a parameter by its number, so Q, made second, reads as p2.
  EXPECT_EQ(text(t), "MAGNITUDE(p2)") << "a scalar definition stays a parameter";
  trees_free(t);
}

// ---- Random trees keep their values -----------------------------------------------------

class random_trees {
 public:
  // A fixed seed repeats the run on a given build. The trees may differ on another one, since the
  // standard leaves open both the algorithm of uniform_int_distribution and the order in which the
  // two make calls of a node are evaluated.
  explicit random_trees(uint32_t seed) : gen_(seed) {}

  // Returns a random tree. Depth bounds the recursion, and one call in five stops early with a
  // leaf, so sizes vary. The real height can exceed depth, because some cases add more than one
  // level per step.
  trees* make(int depth) {
    if (depth == 0 || pick(5) == 0) return atom();
    switch (pick(14)) {
      case 0: return add(make(depth - 1), make(depth - 1));
      case 1: return sub(make(depth - 1), make(depth - 1));
      case 2: return mul(make(depth - 1), make(depth - 1));
      case 3: return divide(make(depth - 1), make(depth - 1));
      case 4: return neg(make(depth - 1));
      // Exponents from -3 to 3, so zero, one and two, which have rules of their own, come up often
      // along with the negative ones.
      case 5: return ipow(make(depth - 1), pick(7) - 3);
      case 6: {
        const trees_op ops[] = {O::square, O::sqrt,  O::absf,  O::sinf,  O::cosf,  O::expf,
                                O::logf,   O::atanf, O::tanhf, O::signf, O::ustepf};
        // The bound given to pick must equal the length of the list above it; adding an operator
        // without raising it leaves the last one unused, and raising it too far reads past the
        // end.
        return f(ops[pick(11)], make(depth - 1));
      }
      case 7: return pw(make(depth - 1), num(pick(2) == 0 ? 0.5 : pick(5) - 2));
      // Half of the exponents are 0.5, which must stay a general power; the others are integers
      // from -2 to 2, which are turned into other forms.
      case 8: {
        const trees_op ops[] = {O::ltnop, O::leqop, O::equop, O::neqop,
                                O::geqop, O::gtrop, O::logor, O::logand};
        return rel(ops[pick(8)], make(depth - 1), make(depth - 1));
      }
      case 9: return ifthen(make(depth - 1), make(depth - 1), make(depth - 1));
      case 10: return op2(pick(2) == 0 ? O::minf : O::maxf, make(depth - 1), make(depth - 1));
      // This case and the two after it build shapes that independent random operands would seldom
      // give: a product to distribute over a sum, a factor y to cancel against the divisor, and
      // the subtraction of a negation.
      case 11: return mul(X(), add(make(depth - 1), make(depth - 1)));
      case 12: return divide(mul(make(depth - 1), Y()), Y());
      default: return sub(make(depth - 1), neg(make(depth - 1)));
    }
  }

 private:
  // Uniform over 0 to n-1, both included, so n must be at least 1.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(gen_); }
  trees* atom() {
    static const double constants[] = {0, 1, 2, 0.5, -1, 3, -2.5, 1.5};
    switch (pick(3)) {
      case 0: return X();
      case 1: return Y();
      default: {
        const double c = constants[pick(8)];
        // A zero is made as the zero leaf directly; the constant node with value 0 can still arise
        // from the exponents above.
        return c == 0 ? zero() : num(c);
      }
    }
  }
  std::mt19937 gen_;
};

// Values before and after simplification agree at random points within rounding. Points
// where the unsimplified tree has no finite value, or one beyond 1e100, lie outside the
// conventions simplification keeps (0 * x = 0, x / x = 1, x - x = 0 hold only for finite x).
TEST_F(TreeSimp, RandomTreesKeepTheirValues) {
  random_trees gen(20240518);
  // The points come from their own generator, so a change in how many points are drawn does not
  // change which trees are made.
  std::mt19937 points(7);
  std::uniform_real_distribution<double> coord(-3, 3);
  int trees_checked = 0, values_checked = 0;
  for (int n = 0; n < 4000; ++n) {
    // A pool per tree keeps memory bounded over the 4000 rounds and takes the nodes of trees whose
    // simplification or evaluation throws.
    trees_pool local{};
    {
      trees_pool_scope scope(&local);
      trees* t = gen.make(4);
      // The copy must be made first, because simplify rewrites t and would leave nothing of the
      // original to evaluate.
      trees* before = trees_copy(t);
      raise_capture capture;
      trees* after = nullptr;
      try {
        after = simplify(t);
      } catch (const vem_recovery&) {
        // A division by a constant zero: an error for every point.
        after = nullptr;
      }
      if (after != nullptr) {
        ++trees_checked;
        for (int k = 0; k < 8; ++k) {
          point_.x = coord(points);
          point_.y = coord(points);
          double a = 0, b = 0;
          try {
            // An error here, such as a division by zero at this point, only means that the
            // original has no value there, so the point is skipped.
            a = eval(before);
          } catch (const vem_recovery&) {
            continue;
          }
          if (!std::isfinite(a) || std::fabs(a) > 1e100) continue;
          // Outside the try on purpose: the original has a finite value at this point, so an error
          // from the simplified tree is a failure and must not be skipped.
          b = eval(after);
          ++values_checked;
          // The tolerance is absolute near zero and relative for large values: 1e-7 for a value of
          // 0, about 1e-4 for a value of 1000. Reordered sums and products round differently, so
          // exact equality cannot be asked for here.
          EXPECT_NEAR(b, a, 1e-7 * (1 + std::fabs(a)))
              << text(before) << "\n  simplified " << text(after) << "\n  at x=" << point_.x
              << " y=" << point_.y;
        }
        uint8_t changed = 0;
        // Works on a copy so that the tree's own text is still there for the comparison and for
        // the failure message.
        trees* again = simplify(trees_copy(after), &changed);
        EXPECT_EQ(changed, 0) << text(after);
        EXPECT_EQ(text(again), text(after));
      }
    }
    trees_pool_release(&local);
    // Stops after the first tree that fails, once its pool is released; later trees would mostly
    // bury the first report.
    if (HasFailure()) break;
  }
  // Lower limits on the work done, out of at most 4000 trees and 32000 values. Without them the
  // test would pass even if nearly every tree raised an error or nearly every point was skipped.
  EXPECT_GT(trees_checked, 3000);
  EXPECT_GT(values_checked, 15000);
}

}  // namespace

namespace {

// In one dimension the magnitude of a vector is |its component| both in evaluation and
// after simplification.
TEST_F(TreeSimp, OneDimensionalMagnitudeIsTheSameWithAndWithoutSimplification) {
  // Set before the trees are built and evaluated, so that both routes run under the same
  // dimension.
  problem_->dim = 1;
  auto make = [] {
    // Inside this lambda the name v hides the builder v(). The value tag is set by hand because
    // the tree is also evaluated as built, without a simplification pass first.
    trees* v = vec1(sub(X(), num(3)));
    v->value_tag = trees_valuetag::vector;
    return f(O::vlength, v);
  };
  // Two separate trees are needed: one is evaluated untouched and the other is consumed by
  // simplify.
  trees* plain = make();
  trees* simple = simplify(make());
  EXPECT_EQ(text(simple), "ABS(x-3)");
  // Both routes are checked against a fixed number and not only against each other, so a shared
  // mistake, such as a lost absolute value, would show. The point is the one the fixture provides,
  // where x lies 1.5 from 3.
  EXPECT_EQ(eval(plain), 1.5);
  EXPECT_EQ(eval(simple), 1.5);
  trees_free(plain);
  trees_free(simple);
}

}  // namespace
