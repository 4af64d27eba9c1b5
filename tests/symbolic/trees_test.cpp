// Tests of tree nodes: the operator table, ownership and node counts, reshaping, tree
// vectors and the node pool that an abandoned pass leaves its nodes in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "runtime/vem_alloc.h"
#include "symbolic/simptree.h"
#include "test_support.h"
#include "tree_build.h"

using namespace tb;

namespace {

// Each test makes its nodes in a private pool and must hand every one back.
class TreeNodes : public ::testing::Test {
 protected:
  // Both counters reach beyond this test's pool, so their starting values are recorded and
  // TearDown compares against them instead of against zero.
  void SetUp() override {
    xmem0_ = vem_xmem;
    live0_ = trees_live_count();
  }
  // The pool is checked before it is released, since the release would free leftovers and make the
  // first check pass. The wider counts are compared last, after the pool has given everything
  // back.
  void TearDown() override {
    EXPECT_EQ(pool_.live, 0) << "nodes left behind";
    trees_pool_release(&pool_);
    EXPECT_EQ(trees_live_count(), live0_);
    EXPECT_EQ(vem_xmem, xmem0_);
  }
  int64_t live() const { return pool_.live; }

  // Must come before scope_, which holds its address and is destroyed first.
  trees_pool pool_{};
  trees_pool_scope scope_{&pool_};
  int64_t xmem0_ = 0;
  int64_t live0_ = 0;
};

// Value of a tree at a point. The first two entries are x and y and the other five are zero, so a
// tree that uses z sees 0.
double at(const trees* t, double x, double y = 0) {
  double p[7] = {x, y, 0, 0, 0, 0, 0};
  return simptree_simpeval(t, p);
}

// ---- The operator table ---------------------------------------------------------------

TEST(OperatorTable, GroupsAndArgumentCountsByRange) {
  struct range {
    trees_op first, last;
    trees_group group;
    int nargs;  // -1: varies inside the range
  };
  // The ranges follow one another without a gap, in opcode order. A new operator has to be placed
  // inside the range of its group, or a boundary here has to move.
  const range ranges[] = {
      {trees_op::undef, trees_op::evalop, trees_group::leafop, 0},
      {trees_op::negateop, trees_op::expint, trees_group::unop, 1},
      {trees_op::addop, trees_op::logand, trees_group::binop, 2},
      {trees_op::integral, trees_op::bintegral, trees_group::integrop, 1},
      {trees_op::deriv, trees_op::del2, trees_group::derivop, 1},
      {trees_op::complex0, trees_op::cexpf, trees_group::complexop, -1},
      {trees_op::nullvec, trees_op::vtcomp, trees_group::vectorop, -1},
      {trees_op::ifthen, trees_op::lastop, trees_group::weirdop, -1},
  };
  // Counts the rows visited. A gap or an overlap between ranges changes the sum, which has to
  // equal the size of the table: 33 leaves, 31 unary and 19 binary operators, then 2, 6, 6, 11 and
  // 11 make 119.
  int rows = 0;
  for (const range& r : ranges) {
    for (int k = static_cast<int>(r.first); k <= static_cast<int>(r.last); ++k, ++rows) {
      EXPECT_EQ(trees_optable[k].group, r.group) << trees_opname(static_cast<trees_op>(k));
      if (r.nargs >= 0) {
        EXPECT_EQ(trees_optable[k].nargs, r.nargs) << k;
      }
    }
  }
  EXPECT_EQ(rows, trees_opcount);
}

TEST(OperatorTable, RowsThatDifferFromTheirGroup) {
  struct fact {
    trees_op op;
    int nargs;
    const char* name;
  };
  // The counts are those a new node starts with, not limits. A vector has 2 here, yet a node with
  // three components carries 3 in its own nargs.
  const fact facts[] = {
      {trees_op::complex0, 0, "complex0"}, {trees_op::complexf, 2, "complexf"},
      {trees_op::cexpf, 1, "cexpf"},       {trees_op::nullvec, 0, "nullvec"},
      {trees_op::vector, 2, "vector"},     {trees_op::vdot, 2, "vdot"},
      {trees_op::vcross, 2, "vcross"},     {trees_op::vtcomp, 1, "vtcomp"},
      {trees_op::ifthen, 3, "ifthen"},     {trees_op::pointvec, 3, "pointvec"},
      {trees_op::pointval, 3, "pointval"}, {trees_op::fparam, 2, "fparam"},
      {trees_op::subdef, 1, "subdef"},     {trees_op::subref, 0, "subref"},
      {trees_op::kkkrhs, 2, "kkkrhs"},     {trees_op::kkktime, 2, "kkktime"},
      {trees_op::kkkord, 3, "kkkord"},     {trees_op::kkkxyz, 3, "kkkxyz"},
      {trees_op::lastop, 0, "lastop"},     {trees_op::realval, 0, "realval"},
      {trees_op::evalop, 0, "evalop"},     {trees_op::negateop, 1, "negateop"},
      {trees_op::expint, 1, "expint"},     {trees_op::addop, 2, "addop"},
      {trees_op::logand, 2, "logand"},     {trees_op::del2, 1, "del2"},
  };
  for (const fact& f : facts) {
    const trees_oprow& r = trees_row(f.op);
    EXPECT_EQ(r.nargs, f.nargs) << f.name;
    // The length is bounded at ten because a name that fills its field has no terminator.
    EXPECT_EQ(std::string(r.name, strnlen(r.name, 10)), f.name);
  }
  // Pins the last opcode of the leaf, unary and binary ranges and of the table, so an operator
  // inserted earlier shows up as a shifted number.
  EXPECT_EQ(static_cast<int>(trees_op::evalop), 32);
  EXPECT_EQ(static_cast<int>(trees_op::expint), 63);
  EXPECT_EQ(static_cast<int>(trees_op::logand), 82);
  EXPECT_EQ(static_cast<int>(trees_op::lastop), 118);
}

// Every row's name in opcode order: the printer and the messages name operators by it.
TEST(OperatorTable, EveryNameInOpcodeOrder) {
  const char* const names =
      "undef realzero realval xcoord ycoord zcoord tcoord varble vardot eigvec param "
      "stageparam stageval fargop voljac lambda febasis treestring tableval xferval fitfun "
      "savefun partfun globalmin globalmax volint surfint cutint minspot maxspot jelem deltat "
      "evalop negateop intpower square sqrt absf acosf asinf atanf besjf besyf cosf coshf "
      "erfcf erff expf log10 logf recipf signf sinf sinhf tanf tanhf ustepf upfactor lognot "
      "passive gamma eifun gammai expint addop subop mulop divop modf powerop atan2f minf maxf "
      "urampf upulsef ltnop leqop equop neqop geqop gtrop logor logand integral bintegral "
      "deriv vdiv grad vcurl scurl del2 complex0 complexf clength creal cimag cexpf nullvec "
      "vector vdot vcross vlength vlength2 vxcomp vycomp vzcomp vncomp vtcomp ifthen pointvec "
      "pointval fparam subdef subref kkkrhs kkktime kkkord kkkxyz lastop";
  std::vector<std::string> expected;
  for (const char* p = names; *p != 0;) {
    // The last name has no blank after it, so its length comes from the end of the string.
    const char* e = std::strchr(p, ' ');
    size_t n = e != nullptr ? static_cast<size_t>(e - p) : std::strlen(p);
    expected.emplace_back(p, n);
    // Steps over the blank only where there is one; after the last name p has to stop on the
    // terminator that ends the loop.
    p += n + (e != nullptr ? 1 : 0);
  }
  // Has to hold before the loop below, which indexes the expected names by opcode.
  ASSERT_EQ(expected.size(), static_cast<size_t>(trees_opcount));
  for (int k = 0; k < trees_opcount; ++k)
    EXPECT_EQ(std::string(trees_optable[k].name, strnlen(trees_optable[k].name, 10)),
              expected[static_cast<size_t>(k)])
        << "opcode " << k;
}

TEST(OperatorTable, CommutativeSetExcludesTheRemainder) {
  // Equality tests may swap their operands but the ordered comparisons may not. The logical
  // operators logor and logand are not in the set either, so their operands count as ordered.
  const std::set<trees_op> expected = {trees_op::addop, trees_op::mulop, trees_op::minf,
                                       trees_op::maxf,  trees_op::equop, trees_op::neqop,
                                       trees_op::vdot};
  std::set<trees_op> found;
  for (int k = 0; k < trees_opcount; ++k)
    if (trees_optable[k].commutative != 0) found.insert(static_cast<trees_op>(k));
  EXPECT_EQ(found, expected);
  // MOD(7, 3) = 1 but MOD(3, 7) = 3.
  EXPECT_EQ(trees_row(trees_op::modf).commutative, 0);
}

TEST(OperatorTable, NamesThatFillAllTenBytesAreNotTerminated) {
  for (int k = 0; k < trees_opcount; ++k) {
    const char* n = trees_optable[k].name;
    size_t len = strnlen(n, 10);
    // These two names are exactly ten letters long and leave no byte for a terminator.
    bool full =
        k == static_cast<int>(trees_op::stageparam) || k == static_cast<int>(trees_op::treestring);
    EXPECT_EQ(len == 10, full) << k;
  }
  // trees_opname has to return terminated text even for those two names, so it can be used as an
  // ordinary string where the raw table field cannot.
  EXPECT_STREQ(trees_opname(trees_op::stageparam), "stageparam");
  EXPECT_STREQ(trees_opname(trees_op::treestring), "treestring");
  // The last row holds the name lastop, but the lookup treats that opcode as out of range.
  EXPECT_STREQ(trees_opname(trees_op::lastop), "BAD OPCODE");
}

// ---- Creation -------------------------------------------------------------------------

TEST_F(TreeNodes, NewNodeTakesItsRowAndNothingElse) {
  textloc at{3, 7, 12};
  trees* t = trees_new(trees_op::ifthen, at);
  EXPECT_EQ(t->group, trees_group::weirdop);
  EXPECT_EQ(t->nargs, 3);
  EXPECT_EQ(t->value_tag, trees_valuetag::scalar);
  EXPECT_EQ(t->rhs_class, trees_rhsclass::no_rhsclass);
  EXPECT_EQ(t->index, 0);
  EXPECT_EQ(t->loc.file, 3);
  EXPECT_EQ(t->loc.line, 12);
  EXPECT_EQ(t->slot[1], nullptr);
  EXPECT_EQ(live(), 1);
  // A new constant is not normalized. Only trees_replace, tested further down, turns a zero into
  // realzero.
  trees* z = trees_new_real(0.0);
  EXPECT_EQ(z->opcode, trees_op::realval);  // a zero constant keeps realval
  EXPECT_EQ(z->value, 0.0);
  trees_free(t);
  trees_free(z);
}

TEST_F(TreeNodes, SerialsIncreaseAndCopiesGetTheirOwn) {
  std::set<uint64_t> seen;
  uint64_t last = 0;
  for (int i = 0; i < 50; ++i) {
    trees* t = trees_new(trees_op::xcoord);
    EXPECT_GT(t->serial, last);
    last = t->serial;
    EXPECT_TRUE(seen.insert(t->serial).second);
    // Freed before the next node is made, so an address may come back while the serial still has
    // to grow. That is what lets a serial tell apart two nodes that lived at one address.
    trees_free(t);
  }
  trees* a = add(X(), Y());
  trees* c = trees_copy(a);
  EXPECT_NE(c->serial, a->serial);
  EXPECT_NE(c->slot[1]->serial, a->slot[1]->serial);
  trees_free(a);
  trees_free(c);
}

TEST_F(TreeNodes, InsertTakesClassesAndPositionOfTheChild) {
  trees* c = Y();
  c->rhs_class = trees_rhsclass::coordex;
  c->value_tag = trees_valuetag::vector;
  c->loc = textloc{2, 5, 9};
  // The child moves below the new node, which owns it from here on; freeing t frees c as well.
  trees* t = trees_insert(c, trees_op::negateop);
  EXPECT_EQ(t->slot[1], c);
  EXPECT_EQ(t->rhs_class, trees_rhsclass::coordex);
  EXPECT_EQ(t->value_tag, trees_valuetag::vector);
  EXPECT_EQ(t->loc.column, 5);
  // With no child there is nothing to take over, and the position stays at file 0, meaning none.
  trees* e = trees_insert(nullptr, trees_op::sinf);
  EXPECT_EQ(e->loc.file, 0);
  trees_free(t);
  trees_free(e);
}

TEST_F(TreeNodes, ModifyAndNodeCopyTouchOnlyTheHeader) {
  trees* t = op1(trees_op::negateop, X(), 4);
  t->dlabel[0] = 2;
  // Both operators take one operand, so the slot stays valid. The index and the label belong to
  // the node and survive the change.
  trees_modify(t, trees_op::sinf);
  EXPECT_EQ(t->opcode, trees_op::sinf);
  EXPECT_EQ(t->index, 4);
  EXPECT_EQ(t->dlabel[0], 2);
  ASSERT_NE(t->slot[1], nullptr);

  strings name{};
  strings_copyto(name, "k");
  trees* p = trees_new(trees_op::param);
  p->ref = &name;
  trees* target = trees_new(trees_op::param);
  trees_node_copy(target, t);
  EXPECT_EQ(target->opcode, trees_op::sinf);
  EXPECT_EQ(target->nargs, 1);
  EXPECT_EQ(target->dlabel[0], 2);
  EXPECT_EQ(target->slot[1], nullptr);  // slots are not copied
  // The copied header announces one operand but the slot is empty. Setting the count to zero makes
  // the node a plain leaf again before it is used as a source itself.
  target->nargs = 0;
  trees_node_copy(p, target);
  EXPECT_EQ(p->ref, &name);  // nor is ref
  p->nargs = 0;
  trees_free(t);
  trees_free(p);
  trees_free(target);
  // The parameter node only pointed at this name, so it is released here, after the node.
  strings_free(name);
}

// ---- Ownership and node counts --------------------------------------------------------

TEST_F(TreeNodes, CopyAndFreeBalanceTheCount) {
  trees* a = add(mul(X(), num(2)), op1(trees_op::sinf, Y()));
  // The sum, the product, x, 2, the sine and y.
  EXPECT_EQ(live(), 6);
  trees* c = trees_copy(a);
  EXPECT_EQ(live(), 12);
  EXPECT_TRUE(trees_compare(a, c));
  // The free returns null, so a caller can free a tree and clear its pointer in one assignment.
  EXPECT_EQ(trees_free(a), nullptr);
  EXPECT_EQ(live(), 6);
  // Evaluated after the original is gone: 1.5 * 2 plus sin(0.5). A copy that still pointed into
  // the original would read freed nodes here.
  EXPECT_DOUBLE_EQ(at(c, 1.5, 0.5), 3 + std::sin(0.5));
  trees_free(c);
  EXPECT_EQ(trees_free(nullptr), nullptr);
  EXPECT_EQ(trees_copy(nullptr), nullptr);
}

TEST_F(TreeNodes, SharedSubtreeSurvivesTheFreeOfItsSharer) {
  trees* shared = mul(X(), Y());
  trees* user = add(subref(shared), num(1));
  trees* copy = trees_copy(user);
  EXPECT_EQ(copy->slot[1]->opcode, trees_op::subref);
  EXPECT_EQ(copy->slot[1]->slot[1], shared);  // the copy refers to the same subtree
  // Three nodes for the product, three for the sum with its reference and constant, and three for
  // the copy. Had the copy followed the reference, there would be more.
  EXPECT_EQ(live(), 3 + 3 + 3);
  trees_free(user);
  trees_free(copy);
  EXPECT_EQ(live(), 3);
  EXPECT_EQ(shared->opcode, trees_op::mulop);
  EXPECT_DOUBLE_EQ(at(shared, 2, 3), 6);
  // The product is freed last and by the test, because neither sharer owned it.
  trees_free(shared);
}

TEST_F(TreeNodes, ThreeComponentVectorIsCopiedAndFreedWhole) {
  trees* v = op3(trees_op::vector, X(), Y(), num(3));
  trees* c = trees_copy(v);
  // The copy takes the count from the node and not from the operator table, where a vector has two
  // operands. Going by the table would lose the third component.
  EXPECT_EQ(c->nargs, 3);
  EXPECT_EQ(c->slot[3]->value, 3);
  EXPECT_EQ(live(), 8);
  trees_free(v);
  trees_free(c);
}

TEST_F(TreeNodes, StringLeafOwnsItsText) {
  int64_t xmem = vem_xmem;
  trees* s = trees_new_string("label text");
  trees* c = trees_copy(s);
  // The two leaves hold separate texts. With one text between them, freeing s would leave c with a
  // dangling pointer.
  EXPECT_NE(c->text.text, s->text.text);
  EXPECT_STREQ(strings_text(c->text), "label text");
  trees_free(s);
  EXPECT_STREQ(strings_text(c->text), "label text");
  trees_free(c);
  EXPECT_EQ(vem_xmem, xmem);
  trees_free_node(trees_new_string("freed alone"));  // a node freed alone takes its text
  EXPECT_EQ(vem_xmem, xmem);
}

TEST_F(TreeNodes, FreeLeavesKeepsTheNodeAndFreeNodeKeepsTheChildren) {
  trees* t = add(X(), mul(Y(), Z()));
  // Kept in a variable because trees_free_node gives up the sum alone and, with it, the only link
  // to its children.
  trees* kids = t->slot[2];
  trees_free_node(t);
  // Five nodes less the sum. X, the product, Y and Z remain, now without a parent.
  EXPECT_EQ(live(), 4);
  trees_free_leaves(kids);
  EXPECT_EQ(kids->slot[1], nullptr);
  EXPECT_EQ(live(), 2);  // X and the product node
  trees_free(kids);
  trees* x = nullptr;
  // No pointer to X was kept, so it is found through the pool's list. It is the only node left
  // there, and so the last one the walk reaches.
  for (trees* p = pool_.first; p != nullptr; p = p->pool_next) x = p;
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->opcode, trees_op::xcoord);
  trees_free(x);
}

TEST_F(TreeNodes, ReplaceMakesAConstantAndKeepsClassesIndexAndPosition) {
  struct row {
    double value;
    trees_op expected;
  };
  // Negative zero compares equal to zero and therefore also becomes realzero.
  const row rows[] = {
      {0.0, trees_op::realzero}, {-0.0, trees_op::realzero}, {2.5, trees_op::realval}};
  for (const row& r : rows) {
    trees* t = add(X(), mul(Y(), num(3)));
    t->rhs_class = trees_rhsclass::varex;
    t->index = 17;
    t->dlabel[0] = 1;
    t->loc = textloc{1, 4, 8};
    trees_replace(t, r.value);
    // Of the five nodes only the root stays, turned into the constant. Pointers to the root remain
    // valid, while pointers into its operands do not.
    EXPECT_EQ(live(), 1);
    EXPECT_EQ(t->opcode, r.expected);
    EXPECT_EQ(t->nargs, 0);
    EXPECT_EQ(t->group, trees_group::leafop);
    EXPECT_EQ(t->dlabel[0], 0);
    EXPECT_EQ(t->rhs_class, trees_rhsclass::varex);
    EXPECT_EQ(t->index, 17);
    EXPECT_EQ(t->loc.line, 8);
    EXPECT_EQ(t->value, r.value);
    trees_free(t);
  }
  int64_t xmem = vem_xmem;
  trees* s = trees_new_string("gone");
  trees_replace(s, 1.0);  // the text goes with the leaf it was
  EXPECT_EQ(s->opcode, trees_op::realval);
  trees_free(s);
  EXPECT_EQ(vem_xmem, xmem);
}

TEST_F(TreeNodes, SelectLeafKeepsOneChildAndFreesTheRest) {
  for (int k = 1; k <= 3; ++k) {
    // The branches sit in slots 1 and 2 and the condition in slot 3, so the condition is written
    // first but stored last.
    trees* t = ifthen(add(X(), Y()), num(1), op1(trees_op::cosf, Z()));
    trees* keep = t->slot[k];
    // The kept subtrees have one, two and three nodes, which happens to match their slot numbers.
    const int64_t keep_nodes = k;  // slot 1 the constant, 2 the cosine, 3 the sum
    trees* got = trees_select_leaf(t, k);
    EXPECT_EQ(got, keep);
    EXPECT_EQ(live(), keep_nodes);
    trees_free(got);
  }
  trees* t = add(X(), Y());
  // A sum has no third operand. The refusal has to come before anything is freed, because t is
  // used again and freed at the end.
  EXPECT_EQ(fatal_message([&] { trees_select_leaf(t, 3); }), "INVALID TREE ADDRESS");
  EXPECT_EQ(fatal_message([&] { trees_select_leaf(nullptr, 1); }), "INVALID TREE ADDRESS");
  EXPECT_EQ(fatal_message([&] { trees_replace(nullptr, 1); }), "INVALID TREE ADDRESS");
  EXPECT_EQ(fatal_message([&] { trees_distribute_left(nullptr); }), "INVALID TREE ADDRESS");
  EXPECT_EQ(fatal_message([&] { trees_distribute_right(nullptr); }), "INVALID TREE ADDRESS");
  trees_free(t);
}

TEST_F(TreeNodes, DistributeLeftOverASumOfTwo) {
  // x * (y + 2) -> x*y + x'*2
  trees* b = add(Y(), num(2));
  b->loc = textloc{1, 1, 1};
  b->slot[2]->rhs_class = trees_rhsclass::constex;
  b->slot[2]->loc = textloc{1, 9, 2};
  trees* t = mul(X(), b);
  trees* r = trees_distribute_left(t);
  // The old sum becomes the root and the old product its first term. The caller must go on with
  // the returned pointer, as t is now a child.
  EXPECT_EQ(r, b);
  EXPECT_EQ(r->slot[1], t);
  EXPECT_EQ(t->slot[2]->opcode, trees_op::ycoord);
  trees* second = r->slot[2];
  EXPECT_EQ(second->opcode, trees_op::mulop);
  EXPECT_EQ(second->slot[1]->opcode, trees_op::xcoord);
  EXPECT_NE(second->slot[1], t->slot[1]);  // a fresh copy of A
  EXPECT_EQ(second->slot[2]->opcode, trees_op::realval);
  EXPECT_EQ(second->rhs_class, trees_rhsclass::constex);  // the classes and place of B2
  EXPECT_EQ(second->loc.line, 2);
  // Five nodes before; the second product and the copy of x make seven.
  EXPECT_EQ(live(), 7);
  // With x = 3 and y = 5, both forms give 21.
  EXPECT_DOUBLE_EQ(at(r, 3, 5), 3 * (5 + 2));
  trees_free(r);
}

TEST_F(TreeNodes, DistributeRightOverAThreeComponentVector) {
  // vector(x, y, 3) / 2 -> vector(x/2, y/2', 3/2'')
  trees* v = op3(trees_op::vector, X(), Y(), num(3));
  trees* t = divide(v, num(2));
  trees* r = trees_distribute_right(t);
  // The vector moves to the top and is returned, while the old quotient is now one of its
  // children.
  ASSERT_EQ(r, v);
  for (int k = 1; k <= 3; ++k) {
    ASSERT_EQ(r->slot[k]->opcode, trees_op::divop) << k;
    EXPECT_EQ(r->slot[k]->slot[2]->value, 2) << k;
  }
  // Each quotient needs a divisor of its own; one shared between two of them would be freed twice.
  EXPECT_NE(r->slot[2]->slot[2], r->slot[3]->slot[2]);
  EXPECT_EQ(r->slot[3]->slot[1]->value, 3);
  // The vector, three quotients, and a component and a divisor for each: ten nodes, against six
  // before.
  EXPECT_EQ(live(), 1 + 3 + 3 * 2);
  trees_free(r);
}

TEST_F(TreeNodes, FindLocSearchesTheFirstChildThenTheSecond) {
  const textloc own{1, 2, 3}, deep{2, 6, 40}, second{3, 1, 7};
  // Own position kept.
  trees* a = add(X(), Y());
  a->loc = own;
  a->slot[1]->loc = deep;
  trees_find_loc(a);
  EXPECT_EQ(a->loc.line, 3);
  // First child's position from deep below it.
  trees* b = add(op1(trees_op::negateop, op1(trees_op::sinf, X())), Y());
  b->slot[1]->slot[1]->slot[1]->loc = deep;
  b->slot[2]->loc = second;
  trees_find_loc(b);
  EXPECT_EQ(b->loc.line, 40);
  EXPECT_EQ(b->slot[1]->loc.line, 40);  // filled on the way up
  // First child without a position anywhere below: the second child's.
  trees* c = add(op1(trees_op::negateop, X()), Y());
  c->slot[2]->loc = second;
  trees_find_loc(c);
  EXPECT_EQ(c->loc.file, 3);
  EXPECT_EQ(c->loc.line, 7);
  // Only the first two children are searched.
  trees* d = ifthen(X(), Y(), Z());
  d->slot[3]->loc = second;
  trees_find_loc(d);
  EXPECT_EQ(d->loc.file, 0);
  trees_find_loc(nullptr);
  for (trees* t : {a, b, c, d}) trees_free(t);
}

TEST_F(TreeNodes, DistributionOverALeafIsRefused) {
  trees* t = mul(X(), num(2));
  // The right operand is a constant with no children to distribute over, so the call must stop
  // before it changes a slot.
  EXPECT_EQ(fatal_message([&] { trees_distribute_left(t); }), "INVALID TREE ADDRESS");
  EXPECT_EQ(fatal_message([&] { trees_distribute_right(t); }), "INVALID TREE ADDRESS");
  EXPECT_EQ(t->slot[2]->value, 2);  // the constant is untouched
  trees_free(t);
}

// Walks are not bounded by the depth of the name stack (8192 entries).
TEST_F(TreeNodes, DeepTreesCopyCompareEvaluateAndFree) {
  trees* t = X();
  // Each step puts the tree so far on the left, giving a chain 20000 levels deep with 40001 nodes.
  for (int i = 0; i < 20000; ++i) t = add(t, num(1));
  trees* c = trees_copy(t);
  EXPECT_TRUE(trees_compare(t, c));
  // Adding 1 to 0.5 is exact in doubles at this size, so equality can be tested without a
  // tolerance.
  EXPECT_EQ(at(c, 0.5), 20000.5);
  trees_free(t);
  trees_free(c);
}

// ---- Tree vectors ---------------------------------------------------------------------

TEST_F(TreeNodes, TreeVectorGrowsByTenAndFreesItsTreesOnRequest) {
  trees_vector v{};
  // Appending returns the new length, which is also the position of the new tree, since elements
  // count from 1.
  EXPECT_EQ(trees_one_more(v, X()), 1);
  EXPECT_EQ(v.capacity, 10);
  // The eleventh tree no longer fits into ten places, and the capacity goes to 20.
  for (int i = 2; i <= 11; ++i) EXPECT_EQ(trees_one_more(v, add(X(), Y())), i);
  EXPECT_EQ(v.capacity, 20);
  EXPECT_EQ(v[1]->opcode, trees_op::xcoord);
  EXPECT_EQ(v[11]->opcode, trees_op::addop);
  // Shortening the vector does not free the trees beyond position 5. They stay in storage and are
  // there again once the length returns to 11.
  trees_resize(v, 5, 4);  // never shrinks the capacity
  EXPECT_EQ(v.capacity, 20);
  EXPECT_EQ(v.length, 5);
  trees_resize(v, 11, 40);  // elements move with their trees
  EXPECT_EQ(v[11]->opcode, trees_op::addop);
  trees_free(v, true);
  EXPECT_EQ(v.capacity, 0);
  // One leaf and ten sums of three nodes, 31 in all, have gone back to the pool.
  EXPECT_EQ(live(), 0);

  trees_vector w{};
  // Length 2 and capacity 8. Allocating over a vector that already has storage is refused, as it
  // would lose the old array.
  trees_new(w, 2, 8);
  EXPECT_EQ(fatal_message([&] { trees_new(w, 1, 1); }), "NEW TREEVECTOR ALREADY ALLOCATED");
  trees* kept = X();
  w[1] = kept;
  trees_free(w, false);  // without the flag the trees stay with their owner
  EXPECT_EQ(live(), 1);
  trees_free(kept);
  trees_free(w, true);  // capacity 0: unchanged
}

TEST_F(TreeNodes, VectorOfTreeVectorsFreesEveryElement) {
  trees_vector2 vv{};
  trees_new(vv, 2, 3);
  trees_one_more(vv[1], X());
  trees_one_more(vv[2], add(X(), Y()));
  trees_resize(vv, 3, 12);
  EXPECT_EQ(vv[2][1]->opcode, trees_op::addop);
  trees_one_more(vv[3], Y());
  trees_resize(vv, 1, 0);  // elements past the length keep their storage
  EXPECT_EQ(fatal_message([&] { trees_new(vv, 1, 1); }), "NEW TREEVECTOR ALREADY ALLOCATED");
  // The length goes back to 3 before the free, so that the second and third vectors are part of it
  // again.
  trees_resize(vv, 3, 3);
  trees_free(vv, true);
  EXPECT_EQ(vv.length, 0);
  EXPECT_EQ(live(), 0);
}

// ---- Pools ------------------------------------------------------------------------------

// A pass that throws the recovery object halfway leaves its partial trees in the pool;
// releasing the pool returns every node and text.
TEST(TreePool, AbandonedPassLeaksNothingOnceThePoolIsReleased) {
  // This test runs outside the fixture with a pool of its own, so it records the starting counts
  // itself.
  int64_t xmem0 = vem_xmem;
  int64_t live0 = trees_live_count();
  trees_pool pool{};
  trees* kept = nullptr;
  try {
    // The scope ends as the exception leaves the block, which makes the default pool current
    // again; the check after the handler relies on this. The pool is declared outside and keeps
    // its nodes.
    trees_pool_scope scope(&pool);
    kept = add(X(), trees_new_string("half built"));
    trees* loose = mul(trees_copy(kept), num(4));
    (void)loose;
    throw vem_recovery{vem_code_reported};
  } catch (const vem_recovery& r) {
    EXPECT_EQ(r.code, 11);
  }
  EXPECT_EQ(trees_pool_current(), trees_pool_default());
  // The first sum with its x and text leaf, its copy, and then the product and the constant 4.
  EXPECT_EQ(pool.live, 3 + 3 + 2);
  EXPECT_EQ(trees_live_count(), live0 + 8);
  // The default pool is current here, so the node's own pool has to be the one that is counted
  // down.
  trees_free(kept);  // nodes freed one by one leave the pool too
  EXPECT_EQ(pool.live, 5);
  trees_pool_release(&pool);
  EXPECT_EQ(pool.live, 0);
  EXPECT_EQ(pool.first, nullptr);
  EXPECT_EQ(trees_live_count(), live0);
  EXPECT_EQ(vem_xmem, xmem0);
}

TEST(TreePool, NodesFreedUnderAnotherCurrentPoolLeaveTheirOwn) {
  trees_pool a{}, b{};
  trees* t;
  {
    trees_pool_scope scope(&a);
    t = add(X(), Y());
  }
  {
    trees_pool_scope scope(&b);
    trees* c = trees_copy(t);
    // A copy is made in the current pool, b, and not in the pool of the tree it was made from.
    EXPECT_EQ(b.live, 3);
    // Freed while b is current, yet the count must fall in a. Counting by the current pool would
    // leave a at 3 and b wrong.
    trees_free(t);
    EXPECT_EQ(a.live, 0);
    trees_free(c);
  }
  EXPECT_EQ(b.live, 0);
  trees_pool_release(&a);
  trees_pool_release(&b);
}

// Nodes handed to another pool are that pool's: freed one by one they leave it, and its
// release takes the rest, while the pool they came from is empty and stays usable.
TEST(TreePool, MovedNodesBelongToThePoolTheyWentTo) {
  const int64_t live0 = trees_live_count();
  trees_pool a{}, b{};
  trees *moved, *kept;
  {
    trees_pool_scope scope(&a);
    moved = add(X(), trees_new_string("moved"));
  }
  {
    trees_pool_scope scope(&b);
    kept = mul(Y(), num(2));
  }
  // The three nodes of a join the three of b. The trees do not move in memory, so moved and kept
  // remain valid pointers.
  trees_pool_move(&a, &b);
  EXPECT_EQ(a.live, 0);
  EXPECT_EQ(a.first, nullptr);
  EXPECT_EQ(b.live, 6);
  trees_free(moved);
  EXPECT_EQ(b.live, 3);
  {
    trees_pool_scope scope(&a);
    // Shows that a still works after being emptied: the copy is made in a and freed there, while
    // kept stays in b.
    trees_free(trees_copy(kept));
  }
  trees_pool_move(&a, &b);  // an empty pool hands nothing over
  EXPECT_EQ(b.live, 3);
  trees_pool_release(&b);
  EXPECT_EQ(b.first, nullptr);
  EXPECT_EQ(trees_live_count(), live0);
}

#ifdef QUORVEX_CHECKED
// A node whose pool record was cleared behind its back (storage reset while nodes lived) is
// caught when the node leaves, and a pool whose count disagrees with its list when it links.
TEST(TreePoolDeathTest, BrokenPoolLinksAbortWithTheirText) {
  // The statement runs in a child process, so the damaged pool does not reach the other tests.
  // Clearing the record sets the count to zero while t still names this pool, and the free then
  // finds nothing to count down.
  EXPECT_DEATH(
      {
        trees_pool pool{};
        trees_pool_scope scope(&pool);
        trees* t = X();
        pool = trees_pool{};
        trees_free(t);
      },
      "INVARIANT FAILED: a node is released from a pool that counts it");
  EXPECT_DEATH(
      {
        trees_pool a{};
        trees_pool b{};
        trees* t;
        {
          trees_pool_scope scope(&a);
          t = add(X(), Y());
        }
        t->pool = &b;  // names a pool it is not linked into
        b.live = 3;
        trees_free(t);
      },
      "INVARIANT FAILED: a node is linked into the pool it names");
  EXPECT_DEATH(
      {
        trees_pool pool{};
        trees_pool_scope scope(&pool);
        X();
        pool.live = 0;
        X();
      },
      "INVARIANT FAILED: a pool's live count matches its list");
}
#endif

}  // namespace
