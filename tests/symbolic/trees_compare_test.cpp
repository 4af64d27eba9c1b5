// Tests of tree equality, derivative labels, node labels and the printed tree pictures.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/strlist.h"
#include "symbolic/trees.h"
#include "tree_build.h"

using namespace tb;

namespace {

// Fixture for the comparison and printing tests. Nodes a test makes go to the fixture's own pool,
// so a tree that a test forgets to free shows up as a live count above zero.
class TreeText : public ::testing::Test {
 protected:
  // The name lists are taken out first, because a test hands over addresses of its own local
  // lists. The live count is checked before the release, which would bring it to zero and hide a
  // leftover node.
  void TearDown() override {
    trees_set_tree_labels(nullptr, nullptr);
    EXPECT_EQ(pool_.live, 0);
    trees_pool_release(&pool_);
  }
  // Declared before scope_, which takes its address. Members are destroyed in reverse order, so
  // the scope ends while the pool still exists.
  trees_pool pool_{};
  trees_pool_scope scope_{&pool_};
};

// Leaf with its first two derivative labels set. As the expected texts below show, 1 stands for X
// and 2 for Y; 0 leaves the place empty.
trees* labelled(trees_op op, int32_t index, uint8_t d0 = 0, uint8_t d1 = 0) {
  trees* t = leaf(op, index);
  t->dlabel[0] = d0;
  t->dlabel[1] = d1;
  return t;
}

// ---- Equality -------------------------------------------------------------------------

TEST_F(TreeText, ComparisonTable) {
  struct row {
    const char* what;
    // Functions rather than trees, so that both sides are built fresh when their row runs and can
    // be freed separately.
    std::function<trees*()> a, b;
    bool equal;
  };
  // Operands may be swapped at a commutative node, at each depth, but sums are not regrouped. So
  // (a+b)+c equals c+(b+a) by two swaps, while a+(b+c) has a different node at the top and fails.
  // Constants are compared exactly: 0.1 + 0.2 gives 0.30000000000000004 in doubles, which is not
  // 0.3. The rows marked "never" are unequal even to an identical twin, so a false result does not
  // prove that two trees differ.
  const row rows[] = {
      {"a+b = b+a", [] { return add(X(), Y()); }, [] { return add(Y(), X()); }, true},
      {"a*b = b*a", [] { return mul(X(), num(2)); }, [] { return mul(num(2), X()); }, true},
      {"a-b <> b-a", [] { return sub(X(), Y()); }, [] { return sub(Y(), X()); }, false},
      {"a/b <> b/a", [] { return divide(X(), Y()); }, [] { return divide(Y(), X()); }, false},
      {"a-b = a-b", [] { return sub(X(), Y()); }, [] { return sub(X(), Y()); }, true},
      {"(a+b)+c = (b+a)+c", [] { return add(add(X(), Y()), Z()); },
       [] { return add(add(Y(), X()), Z()); }, true},
      {"(a+b)+c = c+(b+a)", [] { return add(add(X(), Y()), Z()); },
       [] { return add(Z(), add(Y(), X())); }, true},
      {"(a+b)+c <> a+(b+c)", [] { return add(add(X(), Y()), Z()); },
       [] { return add(X(), add(Y(), Z())); }, false},
      {"(a+b)+c <> (a+c)+b", [] { return add(add(X(), Y()), Z()); },
       [] { return add(add(X(), Z()), Y()); }, false},
      {"MOD(a,b) <> MOD(b,a)", [] { return op2(trees_op::modf, X(), Y()); },
       [] { return op2(trees_op::modf, Y(), X()); }, false},
      {"MIN(a,b) = MIN(b,a)", [] { return op2(trees_op::minf, X(), Y()); },
       [] { return op2(trees_op::minf, Y(), X()); }, true},
      {"a<b <> b<a", [] { return op2(trees_op::ltnop, X(), Y()); },
       [] { return op2(trees_op::ltnop, Y(), X()); }, false},
      {"2 = 2", [] { return num(2); }, [] { return num(2.0); }, true},
      {"0.1+0.2 <> 0.3", [] { return num(0.1 + 0.2); }, [] { return num(0.3); }, false},
      {"u1 = u1", [] { return var(1); }, [] { return var(1); }, true},
      {"u1 <> u2", [] { return var(1); }, [] { return var(2); }, false},
      {"dx(u1) <> dy(u1)", [] { return labelled(trees_op::varble, 1, 1); },
       [] { return labelled(trees_op::varble, 1, 2); }, false},
      {"varble <> vardot", [] { return var(1); }, [] { return leaf(trees_op::vardot, 1); }, false},
      {"GLOBALMIN_X <> GLOBALMIN_Y of one fit", [] { return labelled(trees_op::minspot, 3, 1); },
       [] { return labelled(trees_op::minspot, 3, 2); }, false},
      {"GLOBALMAX(3) = GLOBALMAX(3)", [] { return leaf(trees_op::globalmax, 3); },
       [] { return leaf(trees_op::globalmax, 3); }, true},
      {"argument by index only", [] { return labelled(trees_op::fargop, 2, 1); },
       [] { return leaf(trees_op::fargop, 2); }, true},
      {"x^2 <> x^3", [] { return op1(trees_op::intpower, X(), 2); },
       [] { return op1(trees_op::intpower, X(), 3); }, false},
      {"EXPINT order differs", [] { return op1(trees_op::expint, X(), 1); },
       [] { return op1(trees_op::expint, X(), 2); }, false},
      {"sin x = sin x", [] { return op1(trees_op::sinf, X()); },
       [] { return op1(trees_op::sinf, X()); }, true},
      {"sin x <> cos x", [] { return op1(trees_op::sinf, X()); },
       [] { return op1(trees_op::cosf, X()); }, false},
      {"partfun never", [] { return leaf(trees_op::partfun, 1); },
       [] { return leaf(trees_op::partfun, 1); }, false},
      {"deltat never", [] { return leaf(trees_op::deltat); }, [] { return leaf(trees_op::deltat); },
       false},
      {"complex never", [] { return op1(trees_op::creal, X()); },
       [] { return op1(trees_op::creal, X()); }, false},
      {"vectors differing in z", [] { return op3(trees_op::vector, X(), Y(), num(1)); },
       [] { return op3(trees_op::vector, X(), Y(), num(2)); }, false},
      {"vectors of 2 and 3", [] { return op2(trees_op::vector, X(), Y()); },
       [] { return op3(trees_op::vector, X(), Y(), num(0)); }, false},
      {"dot crossed", [] { return op2(trees_op::vdot, X(), Y()); },
       [] { return op2(trees_op::vdot, Y(), X()); }, true},
      {"cross not crossed", [] { return op2(trees_op::vcross, X(), Y()); },
       [] { return op2(trees_op::vcross, Y(), X()); }, false},
      {"integrals by label", [] { return op1(trees_op::integral, X()); },
       [] {
         trees* t = op1(trees_op::integral, X());
         // The label is the only difference between the two integrals, so it has to count here,
         // whereas the fargop row above expects it to be ignored.
         t->dlabel[0] = 1;
         return t;
       },
       false},
      {"ifthen equal", [] { return ifthen(X(), Y(), num(1)); },
       [] { return ifthen(X(), Y(), num(1)); }, true},
      {"ifthen other condition", [] { return ifthen(X(), Y(), num(1)); },
       [] { return ifthen(Y(), Y(), num(1)); }, false},
      {"call by index and arguments", [] { return op2(trees_op::fparam, X(), Y()); },
       [] { return op2(trees_op::fparam, X(), Y()); }, true},
      {"strings", [] { return trees_new_string("abc"); }, [] { return trees_new_string("abc"); },
       true},
      {"strings differ", [] { return trees_new_string("abc"); },
       [] { return trees_new_string("abd"); }, false},
      {"empty slots", [] { return add(X(), nullptr); }, [] { return add(X(), nullptr); }, true},
      {"empty against full", [] { return add(X(), nullptr); }, [] { return add(X(), Y()); }, false},
      {"kkk markers never", [] { return op2(trees_op::kkkrhs, X(), Y()); },
       [] { return op2(trees_op::kkkrhs, X(), Y()); }, false},
  };
  for (const row& r : rows) {
    trees* a = r.a();
    trees* b = r.b();
    EXPECT_EQ(trees_compare(a, b), r.equal) << r.what;
    // The reversed call guards the symmetry of the comparison. Rows with an empty slot or with
    // vectors of two and three components would expose a check that looks at the first tree only.
    EXPECT_EQ(trees_compare(b, a), r.equal) << r.what << " (reversed)";
    trees_free(a);
    trees_free(b);
  }
}

// A reference is matched by which node it points to, not by what that node looks like. The twin
// has the same shape as the shared product, yet neither the twin nor a reference to it equals r1.
TEST_F(TreeText, SubrefEqualsItsTargetAndOtherRefsToIt) {
  trees* shared = mul(X(), Y());
  trees* twin = mul(X(), Y());
  trees* r1 = subref(shared);
  trees* r2 = subref(shared);
  trees* other = subref(twin);
  EXPECT_TRUE(trees_compare(r1, shared));
  EXPECT_TRUE(trees_compare(shared, r1));
  EXPECT_TRUE(trees_compare(r1, r2));
  EXPECT_FALSE(trees_compare(r1, other));  // a different shared node
  EXPECT_FALSE(trees_compare(r1, twin));
  // This pair needs two rules at once: the sum has to be matched with its operands swapped, and
  // the reference then has to equal the node it refers to.
  trees* s1 = add(r1, num(1));
  trees* s2 = add(num(1), shared);
  EXPECT_TRUE(trees_compare(s1, s2));
  // Freeing s1 takes r1 with it but leaves shared alone, because a reference does not own its
  // target. Shared belongs to s2, so it must not be freed a second time.
  trees_free(s1);
  trees_free(s2);  // frees shared
  // By now r2 refers to a node that is gone. It can still be freed because the free does not go on
  // to the target.
  trees_free(r2);
  trees_free(other);
  trees_free(twin);
}

// ---- Labels ---------------------------------------------------------------------------

TEST_F(TreeText, DerivativeLabels) {
  // The place of a name in its list is the number used in a label, counted from 1: PHI is
  // direction 3 and temp is variable 2.
  strlist coords{}, vars{};
  for (const char* s : {"R", "Z", "PHI", "TIME"}) {
    strings t{};
    strings_copyto(t, s);
    strings_one_more(coords, t);
    strings_free(t);
  }
  for (const char* s : {"u", "temp"}) {
    strings t{};
    strings_copyto(t, s);
    strings_one_more(vars, t);
    strings_free(t);
  }
  struct row {
    // The first three numbers are directions and the fourth picks a variable. A zero ends the
    // directions, so 1, 0, 2 gives only DX and 0, 2 gives a bare D, but the fourth number is still
    // used after zeros: 0, 0, 0, 2 gives DC.
    int a, b, c, d;
    bool lists;
    const char* expected;
  };
  // Without lists, directions print as X, Y, Z, T, and variables 1 and 2 as B and C. With lists
  // the names take their place, so 4, 0, 0, 1 becomes D, TIME and u.
  const row rows[] = {
      {1, 0, 0, 0, false, "DX"},    {1, 2, 0, 0, false, "DXY"},  {3, 3, 4, 0, false, "DZZT"},
      {1, 0, 2, 0, false, "DX"},    {0, 2, 0, 0, false, "D"},    {0, 0, 0, 2, false, "DC"},
      {2, 0, 0, 1, false, "DYB"},   {1, 3, 0, 0, true, "DRPHI"}, {0, 0, 0, 2, true, "Dtemp"},
      {4, 0, 0, 1, true, "DTIMEu"},
  };
  strings text{};
  for (const row& r : rows) {
    // The same text is reused for the rows without being emptied in between, so the call has to
    // replace what the last row left there.
    trees_dlabel(text, "D", r.a, r.b, r.c, r.d, r.lists ? &coords : nullptr,
                 r.lists ? &vars : nullptr);
    EXPECT_STREQ(strings_text(text), r.expected);
  }
  // The overload that takes the four label bytes together. Directions keep the order they are
  // given in, so 2 then 1 is YX and not XY.
  const uint8_t label[4] = {2, 1, 0, 0};
  trees_dlabel(text, "", label, nullptr, nullptr);
  EXPECT_STREQ(strings_text(text), "YX");
  strings_free(text);
  strings_free(coords, true);
  strings_free(vars, true);
}

// The first line of the picture of a node: "|" and its label in nine columns.
std::string label_of(trees* t) {
  // The picture is a string of its own, so the tree can be freed before the text is cut.
  std::string p = picture(t);
  // Takes over the tree, so callers can pass a new node straight in and must not free or use it
  // afterwards.
  trees_free(t);
  return p.substr(0, p.find('\n'));
}

TEST_F(TreeText, NodeLabelsInTheirColumns) {
  struct row {
    std::function<trees*()> make;
    const char* expected;
  };
  // A node's last operand is drawn on the node's own line, which is why the two-operand rows show
  // Y and not X. Index 0 prints no number, as in FIT. Nine columns is the usual width and not a
  // limit: FIT#123 with its blanks takes ten. The creal node is reported as ILLEGAL! and its
  // operand is left out.
  const row rows[] = {
      {[] { return leaf(trees_op::realzero); }, "|    ZERO "},
      {[] { return num(2.5); }, "|  2.50000"},
      {[] { return num(-0.125); }, "| -0.12500"},
      {[] { return X(); }, "|      X  "},
      {[] { return labelled(trees_op::tcoord, 0); }, "|      T  "},
      {[] { return var(3); }, "|   VAR#3 "},
      {[] { return labelled(trees_op::varble, 12, 1, 2); }, "|VAR.XY#12 "},
      {[] { return leaf(trees_op::fitfun, 3); }, "|   FIT#3 "},
      {[] { return leaf(trees_op::fitfun, 12); }, "|  FIT#12 "},
      {[] { return leaf(trees_op::fitfun, 123); }, "|  FIT#123 "},
      {[] { return leaf(trees_op::fitfun, 0); }, "|    FIT  "},
      {[] { return leaf(trees_op::febasis, 4); }, "|  BETA#4 "},
      {[] { return leaf(trees_op::fargop, 2); }, "|   Arg#2 "},
      {[] { return leaf(trees_op::stageval); }, "|    STAGE"},
      {[] { return leaf(trees_op::voljac); }, "|    VOLJ "},
      {[] { return leaf(trees_op::lambda); }, "|  LAMBDA "},
      {[] { return labelled(trees_op::minspot, 1, 2); }, "|   GMIN_Y"},
      {[] { return labelled(trees_op::jelem, 1, 1); }, "|  JELEM_X"},
      {[] { return leaf(trees_op::cutint, 5); }, "|CUTINT#5 "},
      {[] { return trees_new_string("ab"); }, "|     <ab>"},
      {[] {
         trees* t = leaf(trees_op::xferval, 2);
         // The xfer number is printed after the label's trailing blank, behind a comma, and so
         // comes on top of the index.
         t->xfer = 7;
         return t;
       },
       "|  XFER#2 ,7"},
      {[] { return op1(trees_op::negateop, X()); }, "|     Neg |      X  "},
      {[] { return op1(trees_op::intpower, X(), 3); }, "|   POW#3 |      X  "},
      {[] { return op1(trees_op::square, X()); }, "|     SQR |      X  "},
      {[] { return op1(trees_op::besjf, X(), 1); }, "| besjf#1 |      X  "},
      {[] { return op1(trees_op::sqrt, X()); }, "|    sqrt |      X  "},
      {[] { return op1(trees_op::vxcomp, X()); }, "|  vxcomp |      X  "},
      {[] { return op2(trees_op::powerop, X(), Y()); }, "|       **|      Y  "},
      {[] { return op2(trees_op::leqop, X(), Y()); }, "|       <=|      Y  "},
      {[] { return op2(trees_op::logand, X(), Y()); }, "|     AND |      Y  "},
      {[] { return op2(trees_op::atan2f, X(), Y()); }, "|  atan2f |      Y  "},
      {[] {
         trees* t = op1(trees_op::deriv, X());
         // Two labels of 1 give a second derivative in X, printed as D followed by XX.
         t->dlabel[0] = 1;
         t->dlabel[1] = 1;
         return t;
       },
       "|      DXX|      X  "},
      {[] { return op1(trees_op::integral, X()); }, "|      <V>|      X  "},
      {[] { return op2(trees_op::vdot, X(), Y()); }, "|     <.> |      Y  "},
      {[] { return leaf(trees_op::nullvec); }, "|VEC(0,0) "},
      {[] { return op2(trees_op::kkkrhs, X(), Y()); }, "|  KKKRHS |      Y  "},
      {[] { return op1(trees_op::subdef, X(), 12); }, "|  DEF#12 |      X  "},
      {[] { return subref(nullptr); }, "|    REF  "},
      {[] { return op1(trees_op::creal, X()); }, "| ILLEGAL!"},
      {[] { return leaf(trees_op::undef); }, "|UNDEFINED"},
  };
  for (const row& r : rows) EXPECT_EQ(label_of(r.make()), r.expected);
}

TEST_F(TreeText, LabelsFromTheNameLists) {
  strlist coords{}, vars{};
  for (const char* s : {"R", "Z", "PHI", "T"}) {
    strings t{};
    strings_copyto(t, s);
    strings_one_more(coords, t);
    strings_free(t);
  }
  strings u{};
  strings_copyto(u, "u");
  strings_one_more(vars, u);
  // The lists are passed by address, so both must stay alive and unchanged until the reset below.
  trees_set_tree_labels(&coords, &vars);
  EXPECT_EQ(label_of(X()), "|      R  ");
  // With the lists set, variable 1 prints as u and direction 2 as Z, where the same node would
  // otherwise read VAR.Y#1.
  EXPECT_EQ(label_of(labelled(trees_op::varble, 1, 2)), "|    u.Z  ");
  EXPECT_EQ(label_of(leaf(trees_op::vardot, 1)), "|   uDOT  ");
  EXPECT_EQ(label_of(leaf(trees_op::eigvec, 1)), "|     %u  ");
  trees* p = leaf(trees_op::param);
  strings k{};
  strings_copyto(k, "kappa");
  // The node only points at the name. The free inside label_of leaves k intact, and the test
  // releases it itself.
  p->ref = &k;
  EXPECT_EQ(label_of(p), "|  kappa  ");
  // Reset before the lists are freed, so that the printer is not left with pointers to released
  // names.
  trees_set_tree_labels(nullptr, nullptr);
  strings_free(k);
  strings_free(u);
  strings_free(coords, true);
  strings_free(vars, true);
}

// ---- Pictures -------------------------------------------------------------------------

TEST_F(TreeText, PictureOfASum) {
  // The picture is the tree turned on its side: the second operand stands on the operator's line
  // and the first one below it, indented by one label.
  trees* t = add(X(), Y());
  EXPECT_EQ(picture(t),
            "|       + |      Y  \n"
            "          |      X  \n"
            "----------------------------------------\n");
  trees_free(t);
}

TEST_F(TreeText, PictureOfANestedTreeWithTitle) {
  // IF x > 0 THEN sin(x) * 2 ELSE u1 - (empty)
  trees* t = ifthen(op2(trees_op::gtrop, X(), leaf(trees_op::realzero)),
                    mul(op1(trees_op::sinf, X()), num(2)), sub(var(1), nullptr));
  // Children are drawn from the last slot to the first. For the conditional that means the
  // condition, then the ELSE branch, then the THEN branch. An empty slot prints NIL in its place,
  // so the missing second operand of the difference stays visible.
  EXPECT_EQ(picture(t, "EQUATION 1"),
            "EQUATION 1\n"
            "|   ifthen|       > |    ZERO \n"
            "                    |      X  \n"
            "          |       - NIL\n"
            "                    |   VAR#1 \n"
            "          |       * |  2.00000\n"
            "                    |    sinf |      X  \n"
            "----------------------------------------\n");
  trees_free(t);
  // A null tree is a valid argument: it prints NIL and the closing rule.
  EXPECT_EQ(picture(nullptr), "NIL\n----------------------------------------\n");
}

TEST_F(TreeText, SubrefPictureDoesNotShowTheSharedTree) {
  trees* shared = add(X(), Y());
  trees* r = subref(shared);
  // Set by hand, because no numbering pass runs here. The picture shows this number as REF#4.
  r->index = 4;
  trees* t = mul(r, Z());
  EXPECT_EQ(picture(t),
            "|       * |      Z  \n"
            "          |   REF#4 \n"
            "----------------------------------------\n");
  // Frees the product and the reference only; shared has no owner in this tree and needs its own
  // free.
  trees_free(t);
  trees_free(shared);
}

TEST_F(TreeText, NamesClassesAndGroups) {
  trees* t = add(X(), Y());
  // The classes are set by hand so that their printed names can be checked without running a pass
  // that works them out.
  t->rhs_class = trees_rhsclass::coordex;
  t->time_class = trees_timeclass::spacex;
  t->order_class = trees_orderclass::order1;
  t->value_tag = trees_valuetag::vector;
  // Printed lines begin with the node's serial in hexadecimal. A 64-bit number needs at most 16
  // digits and a terminator, so 32 bytes are enough.
  char id[32];
  std::snprintf(id, sizeof id, "%lx", static_cast<unsigned long>(t->serial));
  EXPECT_EQ(capture([&](FILE* f) { trees_print_name(f, t, "here"); }),
            std::string(id) + " addop here");
  EXPECT_EQ(capture([&](FILE* f) { trees_print_class(f, t, "end"); }),
            std::string(id) + " addop(coordex,spacex,order1,vector) end");
  EXPECT_EQ(capture([&](FILE* f) { trees_print_group(f, t, "!"); }),
            std::string(id) + " addop(binop) !");
  // The tag name comes with a blank on both sides, unlike in the class list above, where commas
  // separate the names.
  EXPECT_EQ(capture([&](FILE* f) { trees_tag_name(f, t); }), " vector ");
  EXPECT_EQ(capture([&](FILE* f) { trees_print_rhs(f, trees_rhsclass::lamdex, "x"); }),
            " lamdex x");
  strings name{};
  trees_treename(name, t->slot[1]);
  EXPECT_STREQ(strings_text(name), "xcoord");
  // The operator table gives lastop no operands, so the two leaves are released before the node is
  // turned into it.
  trees_free_leaves(t);
  trees_modify(t, trees_op::lastop);
  // The serial is still the old one: changing the opcode does not make it a new node.
  EXPECT_EQ(capture([&](FILE* f) { trees_print_name(f, t, "z"); }),
            std::string(id) + " BAD OPCODE z");
  // The vector tag set above no longer prints after the change of opcode.
  EXPECT_EQ(capture([&](FILE* f) { trees_tag_name(f, t); }), "");
  trees_treename(name, t);
  EXPECT_STREQ(strings_text(name), "BAD OPCODE");
  strings_free(name);
  trees_free(t);
}

}  // namespace
