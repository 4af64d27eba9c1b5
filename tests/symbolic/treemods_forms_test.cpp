// Tests of the equation rewrites: segregation by dependence, time and order, the flux
// coordinates, vector operators in every coordinate system against closed forms, and the
// Galerkin form against the identity T = G + sum_i d(B_i)/dx_i.
//
// Trees are built with the test helpers (the statement actions that would make them of
// script text are not wired). Values are checked by an evaluator of this file that takes
// derivatives by central differences and gives the unknowns u and v fixed closed forms, so
// every check compares with mathematics, not with output of the code under test.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "eval_fixture.h"
#include "symbolic/metrics.h"
#include "symbolic/symtab.h"
#include "symbolic/treeclas.h"
#include "symbolic/treemods.h"
#include "symbolic/treesimp.h"
#include "tree_text.h"

using namespace tb;

namespace {

using O = trees_op;

// ---- Builders ---------------------------------------------------------------------------

trees* u() { return var(1); }
trees* v() { return var(2); }
trees* neg(trees* a) { return op1(O::negateop, a); }
trees* f1(O op, trees* a) { return op1(op, a); }
trees* sqr(trees* a) { return op1(O::square, a); }
// A variable leaf carrying derivative axes (u_xy: var_d(1, 1, 2)).
trees* var_d(int32_t k, int a, int b = 0) {
  // The axis list ends at the first zero label, so with b left at 0 this is a first derivative;
  // var_d(1, 1, 2) carries the labels 1, 2 and reads as u_xy.
  trees* t = var(k);
  t->dlabel[0] = static_cast<uint8_t>(a);
  t->dlabel[1] = static_cast<uint8_t>(b);
  return t;
}
// The derivative as a node over its operand, in contrast to var_d, which puts the axes on the
// variable leaf itself. The two spellings are equal in value, but the passes meet them as
// different shapes, so the tests use both.
trees* d(int axis, trees* a) {
  trees* t = op1(O::deriv, a);
  t->dlabel[0] = static_cast<uint8_t>(axis);
  return t;
}
trees* dx(trees* a) { return d(1, a); }
trees* dy(trees* a) { return d(2, a); }
// Axis 4 is time, matching c[3] of a point; axes 1 to 3 are the space coordinates in the order of
// the current system.
trees* dt(trees* a) { return d(4, a); }
trees* vec(trees* a) {
  trees* t = op1(O::vector, a);
  // The evaluator accepts a vector as a scalar only when nargs is 1, so the count is set here
  // explicitly.
  t->nargs = 1;
  return t;
}
trees* vec(trees* a, trees* b) { return op2(O::vector, a, b); }
trees* vec(trees* a, trees* b, trees* c) { return op3(O::vector, a, b, c); }
trees* vop(O op, trees* a) { return op1(op, a); }
trees* div_(trees* a) { return vop(O::vdiv, a); }
trees* grad(trees* a) { return vop(O::grad, a); }
trees* curl(trees* a) { return vop(O::vcurl, a); }
trees* del2(trees* a) { return vop(O::del2, a); }

// ---- The evaluator of the checks --------------------------------------------------------

struct pt {
  // Derivative labels count from 1 because 0 means no axis, so axis a is found at c[a - 1].
  double c[4];  // x, y, z, t
};

// Depends on all four coordinates and has a mixed x*y*z term, so a derivative taken along a wrong
// axis changes the value instead of comparing zero with zero.
double u_at(const pt& p) {
  const double x = p.c[0], y = p.c[1], z = p.c[2], t = p.c[3];
  return std::sin(x) * std::cos(0.7 * y) + 0.3 * x * y * z + 0.2 * z * z + 0.5 * t * x;
}
double v_at(const pt& p) {
  const double x = p.c[0], y = p.c[1], z = p.c[2], t = p.c[3];
  return std::exp(0.3 * x) * y + std::cos(z) + 0.1 * t * y * y;
}

// The truncation error of a central difference goes with step squared, about 1e-6 here, while
// round-off grows as 1/step for each nested derivative. Both stay below the 2e-5 of near(); a much
// smaller step would lose the second derivatives to round-off.
constexpr double step = 1e-3;

// f differentiated along axes[k], axes[k + 1], ... by central differences.
double differentiate(const std::vector<int>& axes, size_t k,
                     const std::function<double(const pt&)>& f, const pt& p) {
  // With no axes left this is the plain value, so an unlabelled variable leaf needs no case of its
  // own.
  if (k == axes.size()) return f(p);
  pt a = p, b = p;
  a.c[axes[k] - 1] += step;
  b.c[axes[k] - 1] -= step;
  // Each axis doubles the evaluations of f. For axes 1, 2 the four corner points combine to
  // (f(+,+) - f(+,-) - f(-,+) + f(-,-)) / (4 * step * step).
  return (differentiate(axes, k + 1, f, a) - differentiate(axes, k + 1, f, b)) / (2 * step);
}

// Collects the labels up to the first zero, at most three, outermost axis first: labels 1, 2, 0
// give {1, 2}. The result never holds a 0, which differentiate() would turn into an index before
// the array.
std::vector<int> axes_of(const trees* t) {
  std::vector<int> a;
  for (int k = 0; k < 3 && t->dlabel[k] != 0; ++k) a.push_back(t->dlabel[k]);
  return a;
}

// Markers stand for the sums of their slots; an empty slot is zero.
double value(const trees* t, const pt& p) {
  if (t == nullptr) return 0;
  // Evaluates an operand at the same point p. Derivatives cannot use it, since they need their
  // operand at shifted points. Operands count from slot 1.
  auto at = [&](int k) { return value(t->slot[k], p); };
  switch (t->opcode) {
    case O::realzero: return 0;
    case O::realval: return t->value;
    case O::xcoord: return p.c[0];
    case O::ycoord: return p.c[1];
    case O::zcoord: return p.c[2];
    case O::tcoord: return p.c[3];
    case O::varble: {
      // Index 1 is u and any other index reads as v, so the trees evaluated here may use only the
      // variables 1 and 2.
      std::function<double(const pt&)> f = t->index == 1 ? u_at : v_at;
      return differentiate(axes_of(t), 0, f, p);
    }
    case O::deriv: {
      // The operand is evaluated again at every shifted point, so a derivative of a derivative
      // becomes a nested difference, and a product under a derivative needs no product rule here.
      const trees* c = t->slot[1];
      return differentiate(
          axes_of(t), 0, [c](const pt& q) { return value(c, q); }, p);
    }
    case O::negateop: return -at(1);
    case O::square: return at(1) * at(1);
    // The magnitude keeps a negative argument from turning the comparison into NaN.
    case O::sqrt: return std::sqrt(std::fabs(at(1)));
    case O::sinf: return std::sin(at(1));
    case O::cosf: return std::cos(at(1));
    case O::expf: return std::exp(at(1));
    case O::recipf: return 1 / at(1);
    // The exponent is the node's index, not a second operand: x^3 is built as op1(O::intpower,
    // X(), 3).
    case O::intpower: return std::pow(at(1), t->index);
    case O::addop:
    case O::kkkrhs:
    case O::kkktime: return at(1) + at(2);
    case O::kkkord: return at(1) + at(2) + at(3);
    case O::subop: return at(1) - at(2);
    case O::mulop: return at(1) * at(2);
    case O::divop: return at(1) / at(2);
    // A definition is worth its body, and a reference below is worth the definition it points to
    // in slot 1, so a definition plus its reference counts the body twice.
    case O::subdef: return at(1);
    case O::vector:  // a one-component vector stands for its component
      if (t->nargs == 1) return at(1);
      ADD_FAILURE() << "no scalar value for a vector";
      return 0;
    case O::subref: return value(t->slot[1], p);
    // ADD_FAILURE does not leave the function. The test is marked failed, and the 0 only lets the
    // evaluation finish.
    default: ADD_FAILURE() << "no value for " << trees_opname(t->opcode); return 0;
  }
}

// The tolerance is relative to b, the reference value, with an absolute floor near zero: for b = 4
// the difference may be 1e-4, for b = 0 it may be 2e-5. Pass the expected value second.
bool near(double a, double b) { return std::fabs(a - b) <= 2e-5 * (1 + std::fabs(b)); }

// ---- Fixture ----------------------------------------------------------------------------

class Forms : public EvalTest {
 protected:
  // The names and the coordinate symbols belong to this fixture and are released before the base
  // class tears down its own state.
  void TearDown() override {
    strings_free(names_, true);
    symtab_free(table_, true);
    EvalTest::TearDown();
  }

  // The problem's coordinate system, as a COORDINATES statement selects it.
  void coordinates(const char* system, uint16_t dims) {
    if (sym().coords == nullptr) sym().coords = metrics_new();
    // The metrics object is created once and reused, so the previous system has to be cleared; the
    // table-driven tests switch systems many times within one test.
    metrics_clear_metric(*sym().coords);
    strings name{};
    strings_copyto(name, system);
    const uint16_t n = metrics_get_metric(*sym().coords, name, dims, names_, problem_, textloc{});
    strings_free(name);
    // The symbols of the previous system go before the new ones are entered, and the table starts
    // again from an empty value rather than from the freed one.
    symtab_free(table_, true);
    table_ = symtab{};
    // Stores the dimension that the vector operator tests depend on. A test that wants another
    // value, such as 0, must overwrite problem_->dim after this call.
    problem_->dim = metrics_coords(table_, *sym().coords, names_, n);
  }

  // The classes the splits and the Galerkin form read.
  void classify(trees* t) {
    // The classes are read from the nodes, so this has to run before a split, and again on any
    // tree that a pass has rebuilt before its classes are examined.
    treeclas_classify_rhs(problem_, t, 1);
    treeclas_classify_time(problem_, t, 1);
    treeclas_classify_order(problem_, t, 1);
  }

  // The root may be replaced, so a caller goes on with the returned pointer only and stores it
  // back where the tree hangs in a parent. Whether anything changed is of no interest to these
  // tests.
  trees* simplified(trees* t) {
    uint8_t changed = 0;
    return treesimp_simplify(t, 1, &changed);
  }

  std::string error_of(const std::function<void()>& f) {
    return script_error([&] { f(); });
  }

  strlist names_{};
  symtab table_{};
};

// ---- Segregation ------------------------------------------------------------------------

struct split_row {
  const char* input;
  // A function rather than a tree, so that each tree is built only when its row runs and belongs
  // to that pass of the loop.
  std::function<trees*()> make;
  trees* (*split)(trees*);
  const char* result;  // after simplification
};

// A marker appears only when terms of different classes meet. (u+1)*4 is multiplied out, because
// u*4 depends on an unknown and 4 does not; u*(u+1) stays a product, since both of its terms would
// land in the same slot. An order slot without terms prints as 0 after simplification. The last
// row shows that a time derivative in the sum keeps the order split from building a marker.
TEST_F(Forms, SplitsGatherTermsUnderTheirMarkers) {
  const split_row rows[] = {
      {"u_xx-2", [] { return sub(var_d(1, 1, 1), num(2)); }, treemods_segregate_rhs,
       "kkkrhs(u.XX,-2)"},
      {"3-u", [] { return sub(num(3), u()); }, treemods_segregate_rhs, "kkkrhs(-u,3)"},
      {"(u+1)*4", [] { return mul(add(u(), num(1)), num(4)); }, treemods_segregate_rhs,
       "kkkrhs(u*4,4)"},
      {"u*(u+1)", [] { return mul(u(), add(u(), num(1))); }, treemods_segregate_rhs, "u*(u+1)"},
      {"(u+x)-(v+2)", [] { return sub(add(u(), X()), add(v(), num(2))); }, treemods_segregate_rhs,
       "kkkrhs(u-v,x-2)"},
      {"-(u+x)", [] { return neg(add(u(), X())); }, treemods_segregate_rhs, "kkkrhs(-u,-x)"},
      {"dt(u)-u_xx", [] { return sub(dt(u()), var_d(1, 1, 1)); }, treemods_segregate_time,
       "kkktime(DT(u),-u.XX)"},
      {"dt(u)+dt(v)", [] { return add(dt(u()), dt(v())); }, treemods_segregate_time, "DT(u)+DT(v)"},
      {"u_xx+u_x", [] { return add(var_d(1, 1, 1), var_d(1, 1)); }, treemods_segregate_time,
       "u.XX+u.X"},
      {"u_xx+u_x+u", [] { return add(add(var_d(1, 1, 1), var_d(1, 1)), u()); },
       treemods_segregate_order, "kkkord(u.XX,u.X,u)"},
      {"u_x+u", [] { return add(var_d(1, 1), u()); }, treemods_segregate_order, "kkkord(0,u.X,u)"},
      {"-(u_xx+u)", [] { return neg(add(var_d(1, 1, 1), u())); }, treemods_segregate_order,
       "kkkord(-u.XX,0,-u)"},
      {"u_xx-x*u_y", [] { return sub(var_d(1, 1, 1), mul(X(), var_d(1, 2))); },
       treemods_segregate_order, "kkkord(u.XX,-(x*u.Y),0)"},
      {"dt(u)+u_xx+u", [] { return add(add(dt(u()), var_d(1, 1, 1)), u()); },
       treemods_segregate_order, "u+(u.XX+DT(u))"},
  };
  for (const split_row& r : rows) {
    trees* t = r.make();
    // The splits read the classes, so an unclassified tree must not reach them.
    classify(t);
    // The split takes over t; from here on only s is used and freed.
    trees* s = simplified(r.split(t));
    EXPECT_EQ(text(s), r.result) << r.input;
    trees_free(s);
  }
}

// Random sums of terms of every class: each split keeps the value, and every term in a
// slot of its marker has that slot's class.
TEST_F(Forms, SplitsKeepTheValueAndSortEveryTerm) {
  // The fixed seed repeats the same number sequence on each run, so a failure can be reproduced.
  std::mt19937 rng(1926);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::function<trees*(int, bool)> term = [&](int depth, bool with_time) -> trees* {
    // At depth 0 only the six leaf cases can be drawn, which ends the recursion.
    switch (pick(depth > 0 ? 9 : 6)) {
      case 0: return num(1 + pick(5));
      case 1: return pick(2) ? X() : Y();
      case 2: return var(1 + pick(2));
      case 3: return var_d(1 + pick(2), 1 + pick(2));
      case 4: return var_d(1 + pick(2), 1 + pick(2), 1 + pick(2));
      // Where time derivatives are not wanted, sin(x) takes their place, so the number of cases
      // stays the same.
      case 5: return with_time ? dt(var(1 + pick(2))) : f1(O::sinf, X());
      case 6: return neg(term(depth - 1, with_time));
      // Factors are built without time derivatives, so a time derivative occurs only as a term of
      // the sum, possibly negated, and never inside a product.
      case 7: return mul(term(depth - 1, false), term(depth - 1, false));
      default: return (pick(2) ? add : sub)(term(depth - 1, with_time), term(depth - 1, with_time));
    }
  };
  const pt points[] = {{{0.3, -0.7, 0.2, 0.5}}, {{1.1, 0.4, -0.3, 1.5}}};
  struct way {
    trees* (*split)(trees*);
    O marker;
    bool with_time;
  };
  // The order split runs on terms without time derivatives, because a sum holding one is not
  // sorted into a kkkord marker.
  const way ways[] = {{treemods_segregate_rhs, O::kkkrhs, true},
                      {treemods_segregate_time, O::kkktime, true},
                      {treemods_segregate_order, O::kkkord, false}};
  int marked = 0;
  for (int n = 0; n < 300; ++n) {
    for (const way& w : ways) {
      trees* t = term(3, w.with_time);
      // Adds one to three more terms, so there are at least two terms to separate.
      for (int k = 1 + pick(3); k > 0; --k) t = (pick(2) ? add : sub)(t, term(3, w.with_time));
      // The split rewrites t, so the reference for the comparison is copied first.
      trees* original = trees_copy(t);
      classify(t);
      trees* s = w.split(t);
      // The value is compared before any slot is simplified, so a difference found here comes from
      // the split and not from the simplifier.
      for (const pt& p : points)
        ASSERT_TRUE(near(value(s, p), value(original, p))) << text(original);
      // A sum whose terms are all of one class gets no marker; for those only the value is
      // checked.
      if (s->opcode == w.marker) {
        ++marked;
        for (int k = 1; k <= s->nargs; ++k) {
          trees* slot = s->slot[k] != nullptr ? simplified(s->slot[k]) : nullptr;
          // Simplifying may give a new root. It is stored back so that trees_free(s) releases the
          // tree that exists now.
          s->slot[k] = slot;
          // An empty slot, or one whose terms cancelled to zero, has no class to compare.
          if (slot == nullptr || slot->opcode == O::realzero) continue;
          classify(slot);
          // The comparison works both ways: slot 1 must hold the wanted class and slot 2 must not.
          // For kkkord, slot k must have the class value 4 - k, so 3 in slot 1 and 1 in slot 3;
          // slot 3 also takes terms free of the unknowns, which have no order class.
          if (w.marker == O::kkkrhs)
            EXPECT_EQ(slot->rhs_class == trees_rhsclass::varex, k == 1) << text(slot);
          else if (w.marker == O::kkktime)
            EXPECT_EQ(slot->time_class == trees_timeclass::timex, k == 1) << text(slot);
          else
            EXPECT_EQ(static_cast<int>(slot->order_class) - 1 == 3 - k ||
                          (k == 3 && slot->order_class == trees_orderclass::no_orderclass),
                      true)
                << text(slot);
        }
      }
      trees_free(s);
      trees_free(original);
    }
  }
  // Guards against a test that passes without testing: of the 900 splits, more than 300 must have
  // built a marker and had their slots checked.
  EXPECT_GT(marked, 300);
}

TEST_F(Forms, ThirdOrderTermBesideLowerOrdersIsReported) {
  // u_xxx + u at line 7: the third derivative has no slot.
  trees* t = add(at(7, var(1)), u());
  // var_d sets two axes at most, so the three labels are written by hand on the leaf, which is the
  // first operand of the sum.
  t->slot[1]->dlabel[0] = t->slot[1]->dlabel[1] = t->slot[1]->dlabel[2] = 1;
  classify(t);
  // t is assigned through the reference, so it names the current tree whichever way the call ends,
  // and the trees_free below fits both cases.
  EXPECT_EQ(error_of([&] { t = treemods_segregate_order(t); }),
            "Line 7 ERROR: Third derivative in a sum of terms of lower order: equations take "
            "derivatives up to the second order");
  trees_free(t);
  // Beside a split sum too.
  trees* s = add(add(var_d(1, 1, 1), u()), at(8, dx(var_d(1, 1, 1))));
  classify(s);
  EXPECT_EQ(error_of([&] { s = treemods_segregate_order(s); }),
            "Line 8 ERROR: Third derivative in a sum of terms of lower order: equations take "
            "derivatives up to the second order");
  trees_free(s);
}

TEST_F(Forms, MarkersGoBackToSums) {
  trees* k = op3(O::kkkord, var_d(1, 1, 1), var_d(1, 1), u());
  // The sum replaces the marker, so only s is freed.
  trees* s = mutate_kkkord(k);
  EXPECT_EQ(text(s), "u.XX+u.X+u");
  trees_free(s);
  // Takes two or three components and adds them from left to right; the result replaces the
  // vector.
  trees* c = treemods_component_sum(vec(u(), v(), X()));
  EXPECT_EQ(text(c), "u+v+x");
  trees_free(c);
  c = treemods_component_sum(vec(u(), v()));
  EXPECT_EQ(text(c), "u+v");
  trees_free(c);
}

// ---- Flux coordinates -------------------------------------------------------------------

TEST_F(Forms, CoordinateSplitPlacesTermsBySign) {
  // x*dx(u) - y*dy(u)
  trees* t = sub(mul(X(), dx(u())), mul(Y(), dy(u())));
  classify(t);
  trees* xyz = trees_new(O::kkkxyz);
  // The last argument tells whether the terms arrive negated; 0 takes them with the sign they have
  // in the tree.
  treemods_segregate_coord(t, xyz, 1, 0);
  // Each term is added to what its axis slot already holds. The first one finds the slot empty,
  // and that shows as nil in the text.
  EXPECT_EQ(text(xyz->slot[1]), "nil+x*DX(u)");
  EXPECT_EQ(text(xyz->slot[2]), "nil-y*DY(u)");
  EXPECT_EQ(xyz->slot[3], nullptr);
  trees_free(xyz);
  // Negated on entry, and under a negation.
  t = neg(sub(mul(X(), dx(u())), mul(Y(), dy(u()))));
  classify(t);
  xyz = trees_new(O::kkkxyz);
  // The negation on entry and the one in the tree cancel, so the slots read exactly as in the
  // first case.
  treemods_segregate_coord(t, xyz, 1, 1);
  EXPECT_EQ(text(xyz->slot[1]), "nil+x*DX(u)");
  EXPECT_EQ(text(xyz->slot[2]), "nil-y*DY(u)");
  trees_free(xyz);
}

TEST_F(Forms, DerivativeSearchLooksThroughBothFactors) {
  // (x*y)*(2*dx(u)): the first factor holds no derivative, the second does.
  trees* t = mul(mul(X(), Y()), mul(num(2), dx(u())));
  classify(t);
  trees* copy = trees_copy(t);
  // The result is compared only and not freed, and the search must leave the term as it was, which
  // the comparison with the copy confirms.
  trees* found = find_dif(t, 1);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(text(found), "DX(u)");
  EXPECT_TRUE(trees_compare(t, copy)) << "the term changed: " << text(t);
  trees* xyz = trees_new(O::kkkxyz);
  treemods_segregate_coord(t, xyz, 1, 0);
  // The whole term goes to the axis of the derivative found, with the coefficients of both factors
  // kept.
  EXPECT_EQ(text(xyz->slot[1]), "nil+x*y*(2*DX(u))");
  trees_free(xyz);
  trees_free(copy);
  // Between two derivative factors the one of the variable asked for wins.
  t = mul(dx(u()), dy(v()));
  classify(t);
  EXPECT_EQ(text(find_dif(t, 1)), "DX(u)");
  EXPECT_EQ(text(find_dif(t, 2)), "DY(v)");
  trees_free(t);
  t = mul(X(), dy(u()));
  classify(t);
  // The variable asked for is a preference and not a filter: with no derivative of variable 2 in
  // the term, the one of u is returned.
  EXPECT_EQ(text(find_dif(t, 2)), "DY(u)");
  trees_free(t);
  // A term without derivatives is not placed (and nothing leaks).
  t = add(f1(O::sinf, u()), mul(X(), Y()));
  classify(t);
  xyz = trees_new(O::kkkxyz);
  treemods_segregate_coord(t, xyz, 1, 0);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(xyz->slot[k], nullptr);
  trees_free(xyz);
}

// ---- Vector operators -------------------------------------------------------------------

struct vec_row {
  const char* system;
  uint16_t dims;
  // Used only to name the row in failure messages.
  const char* what;
  std::function<trees*()> make;
  // The closed form of each component (one for a scalar result).
  std::vector<std::function<double(const pt&)>> expected;
};

// X(), Y() and Z() are the first, second and third coordinate of the selected system, whatever
// that system calls them. So r is Y() in the two-dimensional CYLINDER but X() in its one- and
// three-dimensional forms, in YCYLINDER and in SPHERE. The closed forms index p.c the same way.
TEST_F(Forms, VectorOperatorsMatchClosedFormsInEveryGeometry) {
  const vec_row rows[] = {
      {"CARTESIAN",
       1,
       "del2(x^3)",
       [] { return del2(op1(O::intpower, X(), 3)); },
       {[](const pt& p) { return 6 * p.c[0]; }}},
      {"CARTESIAN",
       1,
       "grad(x^3)",
       [] { return grad(op1(O::intpower, X(), 3)); },
       {[](const pt& p) { return 3 * p.c[0] * p.c[0]; }}},
      {"CARTESIAN",
       2,
       "grad(x^2*y)",
       [] { return grad(mul(sqr(X()), Y())); },
       {[](const pt& p) { return 2 * p.c[0] * p.c[1]; },
        [](const pt& p) { return p.c[0] * p.c[0]; }}},
      {"CARTESIAN",
       3,
       "grad(x*y*z)",
       [] { return grad(mul(mul(X(), Y()), Z())); },
       {[](const pt& p) { return p.c[1] * p.c[2]; }, [](const pt& p) { return p.c[0] * p.c[2]; },
        [](const pt& p) { return p.c[0] * p.c[1]; }}},
      {"CARTESIAN",
       3,
       "del2(x^2*y+z^3)",
       [] { return del2(add(mul(sqr(X()), Y()), op1(O::intpower, Z(), 3))); },
       {[](const pt& p) { return 2 * p.c[1] + 6 * p.c[2]; }}},
      {"CARTESIAN",
       2,
       "curl((x^2*y, x*y^3))",
       [] { return curl(vec(mul(sqr(X()), Y()), mul(X(), op1(O::intpower, Y(), 3)))); },
       {[](const pt& p) { return std::pow(p.c[1], 3) - p.c[0] * p.c[0]; }}},
      {"CARTESIAN",
       2,
       "curl(x^2*y) of a scalar",
       [] { return curl(mul(sqr(X()), Y())); },
       {[](const pt& p) { return p.c[0] * p.c[0]; },
        [](const pt& p) { return -2 * p.c[0] * p.c[1]; }}},
      {"CARTESIAN",
       3,
       "curl((y*z, x*z^2, x*y))",
       [] { return curl(vec(mul(Y(), Z()), mul(X(), sqr(Z())), mul(X(), Y()))); },
       {[](const pt& p) { return p.c[0] - 2 * p.c[0] * p.c[2]; },
        [](const pt& p) { return p.c[1] - p.c[1]; },
        [](const pt& p) { return p.c[2] * p.c[2] - p.c[2]; }}},
      {"CARTESIAN",
       2,
       "div((x*y, y^2))",
       [] { return div_(vec(mul(X(), Y()), sqr(Y()))); },
       {[](const pt& p) { return 3 * p.c[1]; }}},
      // Z R PHI: r is the second coordinate.
      {"CYLINDER", 2, "del2(r^2)", [] { return del2(sqr(Y())); }, {[](const pt&) { return 4.0; }}},
      {"CYLINDER", 2, "div((0, r))", [] { return div_(vec(num(0), Y())); }, {[](const pt&) {
         // (1/r) d(r*r)/dr = 2.
         return 2.0;
       }}},
      {"CYLINDER", 2, "del2(r^2*z)", [] { return del2(mul(sqr(Y()), X())); }, {[](const pt& p) {
         // z * (1/r) d(r * 2r)/dr = 4z, and z is the first coordinate here.
         return 4 * p.c[0];
       }}},
      {"CYLINDER",
       2,
       "curl(r*z) of a scalar",
       [] { return curl(mul(Y(), X())); },
       {[](const pt& p) { return 2 * p.c[0]; }, [](const pt& p) { return -p.c[1]; }}},
      {"CYLINDER",
       2,
       "grad(r^2*z)",
       [] { return grad(mul(sqr(Y()), X())); },
       {[](const pt& p) { return p.c[1] * p.c[1]; },
        [](const pt& p) { return 2 * p.c[1] * p.c[0]; }}},
      {"YCYLINDER",
       2,
       "del2(r^2+z^2)",
       [] { return del2(add(sqr(X()), sqr(Y()))); },
       {[](const pt&) { return 6.0; }}},
      {"CYLINDER", 1, "del2(r^2)", [] { return del2(sqr(X())); }, {[](const pt&) { return 4.0; }}},
      // R PHI Z
      {"CYLINDER",
       3,
       "del2(r^2*cos(phi)+z^2)",
       [] { return del2(add(mul(sqr(X()), f1(O::cosf, Y())), sqr(Z()))); },
       {[](const pt& p) { return 3 * std::cos(p.c[1]) + 2; }}},
      {"CYLINDER",
       3,
       "curl((0, r, 0))",
       [] { return curl(vec(num(0), X(), num(0))); },
       {[](const pt&) { return 0.0; }, [](const pt&) { return 0.0; },
        [](const pt&) { return 2.0; }}},
      {"CYLINDER", 3, "div((r, 0, z))", [] { return div_(vec(X(), num(0), Z())); }, {[](const pt&) {
         // (1/r) d(r*r)/dr + d(z)/dz = 2 + 1.
         return 3.0;
       }}},
      {"CYLINDER",
       2,
       "curl((r, z)) in Z R",
       [] { return curl(vec(Y(), mul(X(), Y()))); },
       // (curl)_phi = d(F_r)/dz - d(F_z)/dr with F_z = r, F_r = z r ((z, r, phi) is
       // right-handed)
       {[](const pt& p) { return p.c[1] - 1; }}},
      {"SPHERE", 1, "del2(r^2)", [] { return del2(sqr(X())); }, {[](const pt&) { return 6.0; }}},
      {"SPHERE", 3, "del2(r^2)", [] { return del2(sqr(X())); }, {[](const pt&) { return 6.0; }}},
      {"SPHERE",
       3,
       "del2(r^2*cos(theta))",
       [] { return del2(mul(sqr(X()), f1(O::cosf, Y()))); },
       {[](const pt& p) { return 4 * std::cos(p.c[1]); }}},
      {"SPHERE",
       2,
       "del2(r^2*cos(theta))",
       [] { return del2(mul(sqr(X()), f1(O::cosf, Y()))); },
       {[](const pt& p) { return 4 * std::cos(p.c[1]); }}},
      {"SPHERE",
       3,
       "grad(r^2*cos(theta))",
       [] { return grad(mul(sqr(X()), f1(O::cosf, Y()))); },
       {[](const pt& p) { return 2 * p.c[0] * std::cos(p.c[1]); },
        [](const pt& p) { return -p.c[0] * std::sin(p.c[1]); }, [](const pt&) { return 0.0; }}},
      {"SPHERE",
       3,
       "div((r, 0, 0))",
       [] { return div_(vec(X(), num(0), num(0))); },
       {[](const pt&) { return 3.0; }}},
      // curl of r*sin(theta) e_phi (rigid rotation): 2 cos(theta) e_r - 2 sin(theta) e_theta
      {"SPHERE",
       3,
       "curl((0, 0, r*sin(theta)))",
       [] { return curl(vec(num(0), num(0), mul(X(), f1(O::sinf, Y())))); },
       {[](const pt& p) { return 2 * std::cos(p.c[1]); },
        [](const pt& p) { return -2 * std::sin(p.c[1]); }, [](const pt&) { return 0.0; }}},
  };
  std::mt19937 rng(7);
  // The range keeps away from r = 0 and, as an angle, from sin(theta) = 0, where the curvilinear
  // operators divide by zero.
  std::uniform_real_distribution<double> coord(0.4, 2.0);
  for (const vec_row& r : rows) {
    coordinates(r.system, r.dims);
    // The expansion depends on the system selected just before, so coordinates() has to come
    // first. The returned tree replaces the input.
    trees* e = treemods_expand_vecops(problem_, r.make(), 1);
    for (int n = 0; n < 5; ++n) {
      const pt p{{coord(rng), coord(rng), coord(rng), 0}};
      // This also covers the one-dimensional gradient: its result is a vector of one component,
      // which value() accepts as a scalar.
      if (r.expected.size() == 1) {
        EXPECT_TRUE(near(value(e, p), r.expected[0](p)))
            << r.system << r.dims << " " << r.what << ": " << value(e, p) << " for "
            << r.expected[0](p) << " from " << text(e);
        continue;
      }
      // A vector, perhaps under one quotient by h1 h2 h3.
      const trees* vecnode = e->opcode == O::divop ? e->slot[1] : e;
      ASSERT_EQ(vecnode->opcode, O::vector) << r.what << ": " << text(e);
      ASSERT_EQ(vecnode->nargs, r.expected.size()) << r.what;
      // The common divisor is evaluated once at the point and applied to each component, because
      // value() has no result for a quotient of a vector.
      const double scale = e->opcode == O::divop ? value(e->slot[2], p) : 1;
      for (int k = 0; k < static_cast<int>(r.expected.size()); ++k)
        EXPECT_TRUE(
            near(value(vecnode->slot[k + 1], p) / scale, r.expected[static_cast<size_t>(k)](p)))
            << r.system << r.dims << " " << r.what << " component " << k + 1 << ": "
            << text(vecnode->slot[k + 1]);
    }
    trees_free(e);
  }
}

struct shape_row {
  const char* system;
  uint16_t dims;
  const char* input;
  std::function<trees*()> make;
  const char* result;
};

// Compares the text of the expansion without simplifying, so operand order and grouping count. In
// the cylinder both components are multiplied by the radius y before differentiating, and the sum
// is divided by y. The one-dimensional divergence keeps its vector under the derivative, a form
// the evaluator also understands.
TEST_F(Forms, VectorOperatorsBuildTheirShapes) {
  const shape_row rows[] = {
      {"CARTESIAN", 2, "DIV(VECTOR(u,v))", [] { return div_(vec(u(), v())); }, "DX(u)+DY(v)"},
      {"CYLINDER", 2, "DIV(VECTOR(u,v))", [] { return div_(vec(u(), v())); },
       "(DX(y*u)+DY(y*v))/y"},
      {"CARTESIAN", 3, "GRAD(u)", [] { return grad(u()); }, "VECTOR(DX(u),DY(u),DZ(u))"},
      {"CARTESIAN", 1, "GRAD(u)", [] { return grad(u()); }, "VECTOR(DX(u))"},
      {"CARTESIAN", 1, "DIV(VECTOR(u))", [] { return div_(vec(u())); }, "DX(VECTOR(u))"},
      {"CARTESIAN", 2, "DEL2(u)", [] { return del2(u()); }, "DX(DX(u))+DY(DY(u))"},
      {"CARTESIAN", 3, "DIV(VECTOR(u,v,x))", [] { return div_(vec(u(), v(), X())); },
       "DX(u)+(DY(v)+DZ(x))"},
      {"CARTESIAN", 2, "CURL(VECTOR(u,v))", [] { return curl(vec(u(), v())); }, "DX(v)-DY(u)"},
      {"CARTESIAN", 2, "CURL(VECTOR(u))", [] { return curl(vec(u())); }, "0"},
      {"CARTESIAN", 2, "CURL(u)", [] { return curl(u()); }, "VECTOR(DY(u),-DX(u))"},
      {"CARTESIAN", 2, "IF x THEN DEL2(u) ELSE DIV(GRAD(v))",
       [] { return ifthen(X(), del2(u()), div_(grad(v()))); },
       "IF x THEN DX(DX(u))+DY(DY(u)) ELSE DX(DX(v))+DY(DY(v))"},
      {"CARTESIAN", 2, "DOT(GRAD(u),VECTOR(x,y))",
       [] { return op2(O::vdot, grad(u()), vec(X(), Y())); }, "DY(u)*y+DX(u)*x"},
  };
  for (const shape_row& r : rows) {
    coordinates(r.system, r.dims);
    trees* e = treemods_expand_vecops(problem_, r.make(), 1);
    EXPECT_EQ(text(e), r.result) << r.system << r.dims << " " << r.input;
    trees_free(e);
  }
}

TEST_F(Forms, VectorOperatorErrors) {
  struct row {
    uint16_t dims;
    std::function<trees*()> make;
    const char* message;
  };
  const row rows[] = {
      {3, [] { return curl(u()); }, "CURL OF SCALAR"},
      {2, [] { return div_(u()); }, "DIVERGENCE OF SCALAR"},
      {2, [] { return grad(vec(u(), v())); }, "GRADIENT OF VECTOR"},
      {0, [] { return grad(u()); }, "NULL DIMENSION"},
  };
  for (const row& r : rows) {
    // The row with dimension 0 still needs a valid system, so two dimensions are selected and the
    // 0 is set by hand afterwards.
    coordinates("CARTESIAN", r.dims == 0 ? 2 : r.dims);
    problem_->dim = r.dims;
    // What the abandoned pass leaves goes with its pool, as with the problem's own.
    trees_pool abandoned{};
    raise_capture capture;
    int code = 0;
    {
      // Both the input and whatever the pass builds are allocated while this scope is open. It
      // closes before the pool is released.
      trees_pool_scope in(&abandoned);
      trees* t = r.make();
      code = recovery_code([&] { t = treemods_expand_vecops(problem_, t, 1); });
    }
    trees_pool_release(&abandoned);
    EXPECT_EQ(code, vem_code_reported) << r.message;
    EXPECT_TRUE(raise_capture::last().exec) << r.message;
    EXPECT_EQ(raise_capture::last().message, r.message);
  }
  // An operator the expansion does not take is reported at its line.
  coordinates("CARTESIAN", 2);
  // The coordinates call just above also restores the dimension, which the last row left at 0. The
  // operator sits inside a sum and carries its own line, and the message must name that line.
  trees* c = add(u(), at(4, op2(O::complexf, X(), Y())));
  EXPECT_EQ(error_of([&] { c = treemods_expand_vecops(problem_, c, 1); }),
            "Line 4 ERROR: ILLEGAL OPERATOR: complexf");
  trees_free(c);
}

TEST_F(Forms, FluxAccumulatorsJoinPerAxis) {
  coordinates("CARTESIAN", 2);
  trees* a = op3(O::kkkxyz, u(), v(), nullptr);
  trees* b = op3(O::kkkxyz, X(), nullptr, nullptr);
  trees* s = treemods_combine_xyz(problem_, a, b, O::integral);
  // One integral per dimension, each over the sum of what both accumulators hold for that axis. In
  // two dimensions the third axis gives no integral at all; in three it gives one even when both
  // slots are empty.
  EXPECT_EQ(text(s), "INTEGRAL(u+x)+INTEGRAL(v+nil)");
  // Each integral carries its axis in the first label, the only place where the direction of the
  // flux is kept after the join.
  EXPECT_EQ(s->slot[1]->dlabel[0], 1);
  EXPECT_EQ(s->slot[2]->dlabel[0], 2);
  // The accumulators are not consumed, so a and b serve again for the second call and are freed at
  // the end.
  EXPECT_EQ(text(a), "kkkxyz(u,v,nil)");
  trees_free(s);
  coordinates("CARTESIAN", 3);
  s = treemods_combine_xyz(problem_, a, b, O::bintegral);
  EXPECT_EQ(text(s), "BINTEGRAL(u+x)+BINTEGRAL(v+nil)+BINTEGRAL(nil+nil)");
  // The sum groups to the left, as (axis 1 + axis 2) + axis 3, so slot 2 of the root is the third
  // axis.
  EXPECT_EQ(s->slot[2]->dlabel[0], 3);
  trees_free(s);
  trees_free(a);
  trees_free(b);
}

// ---- The Galerkin form ------------------------------------------------------------------

struct galerkin {
  // An integral node whose slot 1 collects the volume integrand; the slot stays null when no
  // volume term arises.
  trees* g;
  // A kkkxyz node whose slot k collects the flux along axis k.
  trees* b;
};

class Galerkin : public Forms {
 protected:
  // Takes t over: a caller that still needs the equation passes a copy. With parts set to 1,
  // first-order terms are integrated by parts as well as second-order ones. The result is released
  // with drop().
  galerkin form(trees* t, uint8_t parts) {
    classify(t);
    galerkin r{trees_new(O::integral), trees_new(O::kkkxyz)};
    treemods_galerkinize(t, r.g, r.b, 1, parts);
    return r;
  }
  // Simplifies the integrand in place, so the tree in r changes; the new root is stored back for
  // drop() to free. An empty integrand stays null.
  std::string body(galerkin& r) {
    r.g->slot[1] = r.g->slot[1] != nullptr ? simplified(r.g->slot[1]) : nullptr;
    return text(r.g->slot[1]);
  }
  std::string flux(galerkin& r, int k) {
    r.b->slot[k] = r.b->slot[k] != nullptr ? simplified(r.b->slot[k]) : nullptr;
    return text(r.b->slot[k]);
  }
  void drop(galerkin& r) {
    trees_free(r.g);
    trees_free(r.b);
  }
};

// g + sum_i d(b_i)/dx_i at a point.
double weak(const galerkin& r, const pt& p) {
  double s = value(r.g->slot[1], p);
  for (int k = 1; k <= 3; ++k) {
    const trees* c = r.b->slot[k];
    // The flux is differentiated as a whole by differences, so no derivative built by the code
    // under test enters this term. Empty slots add zero.
    s += differentiate(
        {k}, 0, [c](const pt& q) { return value(c, q); }, p);
  }
  return s;
}

TEST_F(Galerkin, WorkedCases) {
  coordinates("CARTESIAN", 2);
  // dx(k*dx(u)), k = sin(x): a coefficient that is no sum (sums are distributed first)
  auto k = [] { return f1(O::sinf, X()); };
  // The equation is already a pure divergence, so the whole operand becomes flux and nothing is
  // left for the volume.
  galerkin r = form(dx(mul(k(), dx(u()))), 0);
  EXPECT_EQ(flux(r, 1), "SIN(x)*DX(u)");
  EXPECT_EQ(r.g->slot[1], nullptr);
  EXPECT_EQ(r.b->slot[2], nullptr);
  drop(r);
  r = form(neg(dx(mul(k(), dx(u())))), 0);
  EXPECT_EQ(flux(r, 1), "-(SIN(x)*DX(u))");
  drop(r);
  // k*dx(F), F = dx(u)
  r = form(mul(k(), dx(dx(u()))), 0);
  // The product rule: k dF/dx = d(F k)/dx - F dk/dx. The first part is the flux, and the second
  // stays in the volume.
  EXPECT_EQ(flux(r, 1), "DX(u)*SIN(x)");
  EXPECT_EQ(body(r), "-(DX(u)*DX(SIN(x)))");
  drop(r);
  // dx(F)/k
  r = form(divide(dx(dx(u())), k()), 0);
  EXPECT_EQ(flux(r, 1), "DX(u)/SIN(x)");
  // Division goes by the same rule with 1/k as the coefficient, hence the derivative of the
  // reciprocal in the volume.
  EXPECT_EQ(body(r), "-(DX(u)*DX(recip(SIN(x))))");
  drop(r);
  // v*dx(u): a volume term, unless first-order terms go by parts too.
  r = form(mul(v(), dx(u())), 0);
  EXPECT_EQ(body(r), "v*DX(u)");
  EXPECT_EQ(r.b->slot[1], nullptr);
  drop(r);
  r = form(mul(v(), dx(u())), 1);
  // v du/dx = d(u v)/dx - u dv/dx, so the derivative moves from u to v.
  EXPECT_EQ(flux(r, 1), "u*v");
  EXPECT_EQ(body(r), "-(u*DX(v))");
  drop(r);
  // A time derivative is never integrated by parts.
  r = form(mul(X(), dt(u())), 1);
  EXPECT_EQ(body(r), "DT(u)*x");
  for (int a = 1; a <= 3; ++a) EXPECT_EQ(r.b->slot[a], nullptr);
  drop(r);
  // A derivative along two axes is integrated once along its outer axis.
  r = form(var_d(1, 1, 2), 0);
  // The labels 1, 2 read as d(u_y)/dx: the first label names the axis of the flux, the second
  // stays on the variable.
  EXPECT_EQ(flux(r, 1), "u.Y");
  drop(r);
  // A derivative node along three axes becomes one derivative per axis.
  trees* three = d(1, u());
  three->dlabel[1] = 2;
  three->dlabel[2] = 2;
  trees* p = treemods_pullup(three, 1);
  // The labels 1, 2, 2 unfold from the outside in, the first label becoming the outermost
  // derivative.
  EXPECT_EQ(text(p), "DX(DY(DY(u)))");
  trees_free(p);
}

// Random equations: the weak form's parts sum back to the equation, with the second-order
// terms (and with the flag the first-order ones) moved into the flux.
TEST_F(Galerkin, FormSumsBackToTheEquation) {
  coordinates("CARTESIAN", 3);
  std::mt19937 rng(2718);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // Coefficients of order zero: functions of x, y, z and the unknowns themselves.
  auto coef = [&]() -> trees* {
    // Some coefficients contain the unknowns, so the equations are partly nonlinear and
    // integrating by parts leaves derivatives of u and v in the volume.
    switch (pick(5)) {
      case 0: return add(mul(X(), X()), num(1));
      case 1: return f1(O::sinf, Y());
      case 2: return var(1 + pick(2));
      case 3: return mul(Z(), u());
      default: return num(1 + pick(4));
    }
  };
  // Space axes only; with no time derivatives in these equations, the points can keep t at 0.
  auto axis = [&] { return 1 + pick(3); };
  auto term = [&]() -> trees* {
    switch (pick(9)) {
      case 0: return coef();
      case 1: return mul(coef(), d(axis(), var(1 + pick(2))));
      case 2: return mul(coef(), var_d(1 + pick(2), axis()));
      case 3: return d(axis(), mul(coef(), d(axis(), var(1 + pick(2)))));
      case 4: return mul(coef(), d(axis(), d(axis(), u())));
      // The divisor x^2 + 2 is at least 2, so no point can make the quotient blow up.
      case 5: return divide(d(axis(), var_d(1, axis())), add(sqr(X()), num(2)));
      case 6: return mul(coef(), var_d(1 + pick(2), axis(), axis()));
      case 7: return mul(d(axis(), v()), mul(coef(), d(axis(), u())));
      default: return neg(d(axis(), mul(coef(), var_d(2, axis()))));
    }
  };
  const pt points[] = {{{0.3, -0.7, 0.2, 0}}, {{1.1, 0.4, -0.3, 0}}, {{-0.6, 1.3, 0.9, 0}}};
  for (int n = 0; n < 200; ++n) {
    trees* t = term();
    for (int k = pick(4); k > 0; --k) t = (pick(2) ? add : sub)(t, term());
    if (pick(4) == 0) t = neg(t);
    for (uint8_t parts : {uint8_t{0}, uint8_t{1}}) {
      trees* original = trees_copy(t);
      // form() consumes its tree, and t is needed for both values of the flag, so it gets a copy.
      galerkin r = form(trees_copy(t), parts);
      for (const pt& p : points)
        ASSERT_TRUE(near(weak(r, p), value(original, p)))
            << text(original) << " parts " << int(parts) << ": G = " << text(r.g->slot[1])
            << " B = " << text(r.b);
      // No second-order term stays in the volume integrand.
      if (r.g->slot[1] != nullptr) {
        // Terms that cancel are removed before the classes are read, and the classes are computed
        // anew because simplifying rebuilds nodes.
        r.g->slot[1] = simplified(r.g->slot[1]);
        classify(r.g->slot[1]);
        // Compares the enumerators as numbers: first order, zero order and no order all pass, and
        // second order fails.
        EXPECT_LE(static_cast<int>(r.g->slot[1]->order_class),
                  static_cast<int>(trees_orderclass::order1))
            << text(original) << ": G = " << text(r.g->slot[1]);
      }
      drop(r);
      trees_free(original);
    }
    trees_free(t);
  }
}

// Equations as a script writes them, taken through the passes in the builder's order, give
// the volume and flux terms one writes by hand.
TEST_F(Galerkin, StandardEquations) {
  coordinates("CARTESIAN", 2);
  auto weak_form = [&](trees* eq) {
    // The order matters: the expansion makes new nodes, so classification follows it, and the time
    // split needs the classes. An equation with no time derivative comes back without a marker and
    // can go straight to form().
    trees* e = simplified(treemods_expand_vecops(problem_, eq, 1));
    classify(e);
    return simplified(treemods_segregate_time(e));
  };
  // Poisson: div(grad(u)) + 4 = 0
  trees* e = weak_form(add(div_(grad(u())), num(4)));
  galerkin r = form(e, 0);
  EXPECT_EQ(body(r), "4");
  EXPECT_EQ(flux(r, 1), "DX(u)");
  EXPECT_EQ(flux(r, 2), "DY(u)");
  drop(r);
  // Convection-diffusion: div(k*grad(u)) - DOT(VECTOR(a, b), grad(u)) = 0, k = x + 2
  auto cd = [&] {
    // Built anew for each run, since form() consumes the equation. The convection vector is (3,
    // y).
    return sub(div_(mul(add(X(), num(2)), grad(u()))), op2(O::vdot, vec(num(3), Y()), grad(u())));
  };
  e = weak_form(cd());
  r = form(e, 0);
  EXPECT_EQ(flux(r, 1), "(x+2)*DX(u)");
  EXPECT_EQ(flux(r, 2), "(x+2)*DY(u)");
  EXPECT_EQ(body(r), "-(y*DY(u)+3*DX(u))");
  drop(r);
  e = weak_form(cd());
  r = form(e, 1);
  EXPECT_EQ(flux(r, 1), "(x+2)*DX(u)-u*3");
  EXPECT_EQ(flux(r, 2), "(x+2)*DY(u)-u*y");
  // By parts, -3 du/dx gives the flux -3u and the volume term u*DX(3), and -y du/dy gives -u*y and
  // u*DY(y). The derivatives of the coefficients are left standing, so DX(3) is still printed
  // although it is worth 0.
  EXPECT_EQ(body(r), "u*DY(y)+u*DX(3)");
  drop(r);
  // Heat: dt(u) - div(k*grad(u)) = 0: the time part and the space part.
  e = weak_form(sub(dt(u()), div_(mul(add(X(), num(2)), grad(u())))));
  ASSERT_EQ(e->opcode, O::kkktime) << text(e);
  EXPECT_EQ(text(e->slot[1]), "DT(u)");
  trees* space = e->slot[2];
  // The space part is detached before the marker is freed; otherwise trees_free(e) would take it
  // along, and form() would get a freed tree.
  e->slot[2] = nullptr;
  trees_free(e);
  r = form(space, 0);
  EXPECT_EQ(flux(r, 1), "-((x+2)*DX(u))");
  EXPECT_EQ(flux(r, 2), "-((x+2)*DY(u))");
  // Both diffusion terms are pure divergences, so the space part leaves no volume integrand.
  EXPECT_EQ(r.g->slot[1], nullptr);
  drop(r);
}

// A shared subexpression from the common-subtree pass is one term to the time split.
TEST_F(Forms, SharedTermsStayWhole) {
  trees* shared_node = op1(O::subdef, mul(X(), u()), 1);
  trees* t = add(dt(u()), add(shared_node, subref(shared_node)));
  // The reference gets the number of its definition. It is the second operand of the inner sum,
  // hence the path through slot 2 twice.
  t->slot[2]->slot[2]->index = 1;
  classify(t);
  trees* s = treemods_segregate_time(t);
  ASSERT_EQ(s->opcode, O::kkktime);
  EXPECT_EQ(text(s->slot[1]), "DT(u)");
  // Definition and reference move together and unopened, with the definition still ahead of its
  // reference.
  EXPECT_EQ(text(s->slot[2]), "def#1(x*u)+ref#1");
  const pt p{{0.5, 0.25, 0, 1}};
  // x*u counts twice, once for the definition and once for the reference, with x = 0.5. At this
  // point DT(u) = 0.5 * x = 0.25 and u is about 0.722, so the sum is about 0.972.
  EXPECT_TRUE(near(value(s, p), u_at(p) * 0 + value(s->slot[1], p) + 2 * 0.5 * u_at(p)));
  trees_free(s);
}

}  // namespace
