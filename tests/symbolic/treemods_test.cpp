// Tests of common subtrees: the sharing of the largest repeats, the scoping of IF branches
// and evaluation arguments, numbering over several trees, identity by serial, the hashed
// search against the plain scan, and evaluation with and without sharing.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "eval_fixture.h"
#include "symbolic/symdat.h"
#include "symbolic/treemods.h"

using namespace tb;

namespace {

class CommonTrees : public EvalTest {
 protected:
  // Both passes with the problem's list.
  void share(trees* t) {
    treemods_find_common(t, t);
    treemods_link_common(t, sym().shared);
  }
};

// The tree written out node by node: opcode, index and value, and for a reference the
// position of the node it refers to in the same walk.
void shape_walk(const trees* t, std::map<const trees*, int>& at, std::string& out) {
  if (t == nullptr) {
    out += "- ";
    return;
  }
  at.emplace(t, static_cast<int>(at.size()));
  out += trees_opname(t->opcode);
  out += "#" + std::to_string(t->index);
  if (t->opcode == trees_op::realval) out += "=" + std::to_string(t->value);
  if (t->opcode == trees_op::subref) {
    out += "->" + std::to_string(at.count(t->slot[1]) != 0 ? at.at(t->slot[1]) : -1) + " ";
    return;
  }
  out += "(";
  for (int k = 1; k <= t->nargs && k <= 3; ++k) shape_walk(t->slot[k], at, out);
  out += ") ";
}
std::string shape(const trees* t) {
  std::map<const trees*, int> at;
  std::string out;
  shape_walk(t, at, out);
  return out;
}

int count(const trees* t, trees_op op) {
  if (t == nullptr) return 0;
  int n = t->opcode == op ? 1 : 0;
  if (t->opcode != trees_op::subref)
    for (int k = 1; k <= t->nargs && k <= 3; ++k) n += count(t->slot[k], op);
  return n;
}

TEST_F(CommonTrees, RepeatedVariableBecomesOneDefinition) {
  // u + u * u
  trees* t = add(var(1), mul(var(1), var(1)));
  share(t);
  trees* def = t->slot[1];
  ASSERT_EQ(def->opcode, trees_op::subdef);
  EXPECT_EQ(def->index, 1);
  ASSERT_EQ(def->slot[1]->opcode, trees_op::varble);
  EXPECT_EQ(def->slot[1]->index, 1);
  for (int k = 1; k <= 2; ++k) {
    const trees* r = t->slot[2]->slot[k];
    EXPECT_EQ(r->opcode, trees_op::subref);
    EXPECT_EQ(r->index, 1);
    EXPECT_EQ(r->slot[1], def);
  }
  EXPECT_EQ(sym().shared.length, 1);
  trees_free(t);
}

TEST_F(CommonTrees, ConstantsAreNeverShared) {
  trees* t = add(mul(num(2), X()), mul(num(2), Y()));
  const std::string before = shape(t);
  share(t);
  EXPECT_EQ(shape(t), before);
  trees_free(t);
}

TEST_F(CommonTrees, SharingEndsAtTheLargestRepeat) {
  // sin(x+y) + cos(x+y): one definition of the sum, its leaves not numbered.
  trees* t = add(op1(trees_op::sinf, add(X(), Y())), op1(trees_op::cosf, add(X(), Y())));
  share(t);
  EXPECT_EQ(count(t, trees_op::subdef), 1);
  EXPECT_EQ(count(t, trees_op::subref), 1);
  EXPECT_EQ(t->slot[1]->slot[1]->opcode, trees_op::subdef);
  EXPECT_EQ(t->slot[1]->slot[1]->slot[1]->slot[1]->opcode, trees_op::xcoord);
  EXPECT_EQ(t->slot[2]->slot[1]->opcode, trees_op::subref);
  trees_free(t);
  // Three uses, commuted in one: one definition and two references of one number.
  trees* three = add(add(op1(trees_op::sinf, mul(X(), Y())), op1(trees_op::cosf, mul(Y(), X()))),
                     op1(trees_op::tanf, mul(X(), Y())));
  share(three);
  EXPECT_EQ(count(three, trees_op::subdef), 1);
  EXPECT_EQ(count(three, trees_op::subref), 2);
  EXPECT_EQ(three->slot[2]->slot[1]->index, three->slot[1]->slot[2]->slot[1]->index);
  trees_free(three);
}

TEST_F(CommonTrees, BranchesAndEvaluationArgumentsKeepTheirOwn) {
  // IF x > 0 THEN x*y + x*y ELSE x*y: shared inside the THEN branch only.
  trees* branches =
      ifthen(op2(trees_op::gtrop, X(), num(0)), add(mul(X(), Y()), mul(X(), Y())), mul(X(), Y()));
  share(branches);
  EXPECT_EQ(count(branches->slot[1], trees_op::subdef), 1);
  EXPECT_EQ(count(branches->slot[1], trees_op::subref), 1);
  EXPECT_EQ(branches->slot[2]->opcode, trees_op::mulop);
  EXPECT_EQ(count(branches->slot[2], trees_op::subref), 0);
  // A node after the conditional may refer to a part of its condition.
  trees* after = add(ifthen(op2(trees_op::gtrop, mul(X(), Y()), num(0)), X(), Y()), mul(Y(), X()));
  share(after);
  EXPECT_EQ(after->slot[2]->opcode, trees_op::subref);
  EXPECT_EQ(after->slot[2]->slot[1], after->slot[1]->slot[3]->slot[1]);
  // x*y + VAL(x*y): the argument shares nothing with the rest.
  trees* at_point = leaf(trees_op::evalop, 1);
  at_point->nargs = 1;
  at_point->slot[1] = mul(X(), Y());
  trees* outside = add(mul(X(), Y()), at_point);
  share(outside);
  EXPECT_EQ(count(outside, trees_op::subref), 0);
  EXPECT_EQ(count(outside, trees_op::subdef), 0);
  for (trees* t : {branches, after, outside}) trees_free(t);
}

TEST_F(CommonTrees, NumbersRunOnOverTreesAndLinkingTwiceChangesNothing) {
  trees* first = add(op1(trees_op::sinf, X()), op1(trees_op::cosf, X()));
  trees* second = add(op1(trees_op::sinf, X()), op1(trees_op::cosf, X()));
  share(first);
  share(second);
  EXPECT_EQ(first->slot[1]->slot[1]->index, 1);
  EXPECT_EQ(second->slot[1]->slot[1]->index, 2);
  const std::string picture1 = shape(first);
  treemods_link_common(first, sym().shared);
  treemods_find_common(first, first);
  treemods_link_common(first, sym().shared);
  EXPECT_EQ(shape(first), picture1);
  EXPECT_EQ(sym().shared.length, 2);
  trees_free(first);
  trees_free(second);
}

// A tree freed within an analysis and a new tree at the same addresses: the new shared node
// is a node of its own and gets its own definition.
TEST_F(CommonTrees, SharedNodesAreKnownByTheirSerialNotTheirAddress) {
  trees* old = add(op1(trees_op::sinf, Y()), op1(trees_op::cosf, Y()));
  share(old);
  const trees* old_shared = old->slot[1]->slot[1];
  trees_free(old);
  trees* fresh = add(op1(trees_op::sinf, Y()), op1(trees_op::cosf, Y()));
  share(fresh);
  const trees* def = fresh->slot[1]->slot[1];
  ASSERT_EQ(def->opcode, trees_op::subdef);
  EXPECT_EQ(def->index, 2);
  EXPECT_EQ(fresh->slot[2]->slot[1]->index, 2);
  point_.y = 0.5;
  EXPECT_EQ(eval(fresh), std::sin(0.5) + std::cos(0.5));
  (void)old_shared;
  trees_free(fresh);
}

TEST_F(CommonTrees, SwitchAndBrokenReferences) {
  trees* t = add(op1(trees_op::sinf, X()), op1(trees_op::cosf, X()));
  const std::string before = shape(t);
  problem_->sym->opt.cse = 0;
  treemods_common(problem_, t);
  EXPECT_EQ(shape(t), before);
  problem_->sym->opt.cse = 1;
  treemods_common(problem_, t);
  EXPECT_EQ(count(t, trees_op::subdef), 1);
  trees_free(t);
  trees* broken = add(X(), leaf(trees_op::subref));
  EXPECT_EQ(fatal_message([&] { treemods_link_common(broken, sym().shared); }),
            "INVALID SUBREF IN treemods_link_common");
  trees_free(broken);
}

// ---- Random trees ------------------------------------------------------------------------

// Trees over a small alphabet, so that repeats, commuted repeats, conditionals with shared
// conditions and evaluation arguments are frequent.
class random_trees {
 public:
  explicit random_trees(uint32_t seed) : rng_(seed) {}
  trees* make(int depth) {
    const int pick = static_cast<int>(rng_() % (depth <= 0 ? 4 : 12));
    switch (pick) {
      case 0: return X();
      case 1: return Y();
      case 2: return num(static_cast<double>(1 + rng_() % 3));
      case 3: return Z();
      case 4:
      case 5: return add(make(depth - 1), make(depth - 1));
      case 6: return mul(make(depth - 1), make(depth - 1));
      case 7: return sub(make(depth - 1), make(depth - 1));
      case 8: return op1(trees_op::sinf, make(depth - 1));
      case 9: return op1(trees_op::square, make(depth - 1));
      case 10:
        return ifthen(op2(trees_op::gtrop, make(depth - 1), num(0.5)), make(depth - 1),
                      make(depth - 1));
      default: {
        trees* e = leaf(trees_op::evalop, 1 + static_cast<int32_t>(rng_() % 2));
        e->nargs = 1;
        e->slot[1] = make(depth - 1);
        return add(e, make(depth - 1));
      }
    }
  }

 private:
  std::mt19937 rng_;
};

// Position of every node in a walk that follows owned children only.
void positions(const trees* t, std::map<const trees*, int>& at) {
  if (t == nullptr) return;
  at.emplace(t, static_cast<int>(at.size()));
  if (t->opcode != trees_op::subref)
    for (int k = 1; k <= t->nargs && k <= 3; ++k) positions(t->slot[k], at);
}

// The same shape, node for node, with every reference to the same position.
void expect_same(const trees* a, const trees* b, const std::map<const trees*, int>& pa,
                 const std::map<const trees*, int>& pb) {
  ASSERT_EQ(a == nullptr, b == nullptr);
  if (a == nullptr) return;
  ASSERT_EQ(a->opcode, b->opcode);
  ASSERT_EQ(a->nargs, b->nargs);
  ASSERT_EQ(a->index, b->index);
  if (a->opcode == trees_op::subref) {
    ASSERT_EQ(pa.at(a->slot[1]), pb.at(b->slot[1]));
    return;
  }
  for (int k = 1; k <= a->nargs && k <= 3; ++k) expect_same(a->slot[k], b->slot[k], pa, pb);
}

TEST_F(CommonTrees, HashedSearchMatchesThePlainScanOnRandomTrees) {
  int shared = 0;
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    random_trees gen(seed);
    trees* base = gen.make(3 + static_cast<int>(seed % 4));
    trees* hashed = trees_copy(base);
    trees* scanned = trees_copy(base);
    treemods_find_common(hashed, hashed);
    treemods_find_common_scan(scanned, scanned);
    vectord list_a{}, list_b{};
    treemods_link_common(hashed, list_a);
    treemods_link_common(scanned, list_b);
    std::map<const trees*, int> pa, pb;
    positions(hashed, pa);
    positions(scanned, pb);
    expect_same(hashed, scanned, pa, pb);
    if (HasFatalFailure()) {
      ADD_FAILURE() << "seed " << seed << "\n" << shape(base);
      break;
    }
    shared += count(hashed, trees_op::subref);
    vectord_free(list_a);
    vectord_free(list_b);
    for (trees* t : {base, hashed, scanned}) trees_free(t);
  }
  EXPECT_GT(shared, 200);  // the trees do repeat themselves
}

TEST_F(CommonTrees, RandomTreesEvaluateAlikeWithAndWithoutSharing) {
  vectorb_resize(problem_->fitvalid, 2, 2);
  vectord_resize(problem_->fitglobal, 2, 2);
  problem_->fitvalid(1) = problem_->fitvalid(2) = 1;
  problem_->fitglobal(1) = 0.75;
  problem_->fitglobal(2) = -1.25;
  const double points[][3] = {{0.3, 0.9, -0.2}, {1.1, -0.4, 0.6}, {-0.7, 0.2, 1.3}};
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    random_trees gen(seed * 7919u);
    trees* plain = gen.make(3 + static_cast<int>(seed % 4));
    trees* linked = trees_copy(plain);
    share(linked);
    const std::string once = shape(linked);
    for (const auto& p : points) {
      point_.x = p[0];
      point_.y = p[1];
      point_.z = p[2];
      const double a = eval(plain);
      const double b = eval(linked);
      EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "seed " << seed;
    }
    treemods_link_common(linked, sym().shared);
    EXPECT_EQ(shape(linked), once) << "seed " << seed;
    trees_free(plain);
    trees_free(linked);
  }
  vectorb_free(problem_->fitvalid);
  vectord_free(problem_->fitglobal);
}

}  // namespace
