// Tests of the identifier table: height-balanced insertion under random and colliding
// names, lookup, deletion, scopes, and the built-in operator names and constants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "runtime/vem_alloc.h"
#include "symbolic/symtab.h"
#include "test_support.h"

namespace {

// Orders like the table: hash, then length, then bytes.
bool key_less(const symtab_idrec* a, const symtab_idrec* b) {
  if (a->hash != b->hash) return a->hash < b->hash;
  // The order is strict: equal names give false both ways, so an in-order walk tested with it also
  // rejects duplicates.
  return strings_compare(a->name, b->name) < 0;
}

// Checks order, heights and balance bytes of a subtree; returns its height.
int check(const symtab_idrec* r, std::vector<const symtab_idrec*>& inorder) {
  // An empty subtree has height 0, which makes a leaf height 1.
  if (r == nullptr) return 0;
  int hl = check(r->lesser, inorder);
  // Pushed between the two recursive calls, so the list comes out in table order whatever the
  // shape of the tree.
  inorder.push_back(r);
  int hg = check(r->greater, inorder);
  EXPECT_LE(std::abs(hl - hg), 1) << strings_text(r->name);
  // 0 means equal heights, 1 a deeper lesser side, 2 a deeper greater side. An entry with just a
  // greater child has hl = 0 and hg = 1, so its byte must be 2. The byte is compared with heights
  // counted afresh, not with other bytes.
  uint8_t expected = hl == hg ? 0 : hl > hg ? 1 : 2;
  EXPECT_EQ(r->balance, expected) << strings_text(r->name);
  return 1 + std::max(hl, hg);
}

// Full check of a tree after changes. The count reveals entries lost or linked twice by a
// rotation, and comparing neighbours is enough for the whole order because the order is
// transitive. An empty tree passes with height 0.
int verify(const symtab_idrec* root, size_t expected_count) {
  std::vector<const symtab_idrec*> inorder;
  int h = check(root, inorder);
  EXPECT_EQ(inorder.size(), expected_count);
  for (size_t i = 1; i < inorder.size(); ++i)
    EXPECT_TRUE(key_less(inorder[i - 1], inorder[i])) << i;
  return h;
}

// Hands a new record to the table, which links it or, if the name is present, frees it and returns
// the earlier entry. Callers must therefore go on with the returned pointer. The root is a
// reference because a rotation can put another entry on top.
symtab_idrec* enter(symtab_idrec*& root, const std::string& name) {
  return symtab_enterid(root, symtab_newidrec(name.c_str()));
}

// Returns null for a name that is not in the tree.
symtab_idrec* find(symtab_idrec* root, const std::string& name) {
  return symtab_lookupid(root, name.c_str());
}

// Gives each test an empty tree and a pool, and holds it to returning all memory: whatever is
// still linked under root_ at the end is deleted here, anything else the test must have freed
// itself.
class Symtab : public ::testing::Test {
 protected:
  void SetUp() override { xmem0_ = vem_xmem; }
  void TearDown() override {
    // Storing the result matters where a test has already deleted the tree: the teardown then
    // starts from the returned root and not from freed entries.
    root_ = symtab_deleteall(root_);
    EXPECT_EQ(pool_.live, 0);
    trees_pool_release(&pool_);
    // Compared last, once both the entries and the pool have been released.
    EXPECT_EQ(vem_xmem, xmem0_);
  }
  symtab_idrec* root_ = nullptr;
  trees_pool pool_{};
  trees_pool_scope scope_{&pool_};
  int64_t xmem0_ = 0;
};

// Names of one to eight characters from 36 give both many distinct entries and repeats: about 375
// of the 3000 draws are single characters, which have only 36 values. The fixed seed fixes the
// generator's stream.
TEST_F(Symtab, RandomInsertsKeepOrderAndBalance) {
  std::mt19937 rng(20261231);
  std::uniform_int_distribution<int> len(1, 8), ch(0, 35);
  std::map<std::string, symtab_idrec*> entered;
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int i = 0; i < 3000; ++i) {
    std::string s;
    for (int n = len(rng); n > 0; --n) s += alphabet[ch(rng)];
    symtab_idrec* r = enter(root_, s);
    // On a repeated name emplace leaves the map as it was, so it->second is the record entered
    // first, and the table must return that same one.
    auto [it, fresh] = entered.emplace(s, r);
    if (!fresh) {
      EXPECT_EQ(r, it->second) << s;
    }
    // The check walks the whole tree, so it runs at every 250th insertion only, including the
    // first.
    if (i % 250 == 0) verify(root_, entered.size());
  }
  int h = verify(root_, entered.size());
  // A height-balanced tree of n entries is below 1.45 log2(n + 2).
  EXPECT_LT(h, 1.45 * std::log2(static_cast<double>(entered.size()) + 2.0));
  // Comparing pointers shows that rotations relink the records and do not copy their contents, so
  // a pointer held by a caller stays good.
  for (const auto& [name, rec] : entered) EXPECT_EQ(find(root_, name), rec);
  EXPECT_EQ(find(root_, "not-a-name"), nullptr);
}

// Sorted input would turn a tree without rotations into a list of 1024 entries.
TEST_F(Symtab, AscendingInsertsStayLogarithmic) {
  // Names entered in the table's own order, each one after all before it.
  std::vector<symtab_idrec*> recs;
  for (int i = 0; i < 1024; ++i) recs.push_back(symtab_newidrec(("N" + std::to_string(i)).c_str()));
  // The table orders by hash first, so counting up the names is not ascending order; the records
  // are made, then sorted by key_less.
  std::sort(recs.begin(), recs.end(), key_less);
  // The names are distinct, so each record itself is linked and the returned pointer can be
  // dropped.
  for (symtab_idrec* r : recs) symtab_enterid(root_, r);
  // Ten levels hold at most 2^10 - 1 = 1023 entries, so 11 is the least height possible for 1024.
  EXPECT_LE(verify(root_, recs.size()), 11);
}

// Names of one hash, found by search over short identifiers: the hash folds bytes as
// h*2 ^ c, so names of different lengths collide too.
std::vector<std::string> colliding_names() {
  // 63 characters give 63 + 63^2 + 63^3 = 254079 names for the 65536 values of a 16-bit hash, so
  // collisions are certain.
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";
  std::map<uint16_t, std::vector<std::string>> by_hash;
  for (char a : alphabet) {
    by_hash[strings_hashfn(std::string{a}.c_str())].push_back(std::string{a});
    for (char b : alphabet) {
      by_hash[strings_hashfn(std::string{a, b}.c_str())].push_back(std::string{a, b});
      for (char c : alphabet)
        by_hash[strings_hashfn(std::string{a, b, c}.c_str())].push_back(std::string{a, b, c});
    }
  }
  std::vector<std::string> best;
  for (auto& [h, names] : by_hash) {
    // front() is valid because a hash enters the map only together with its first name.
    size_t shortest = names.front().size(), longest = shortest;
    for (auto& s : names) {
      shortest = std::min(shortest, s.size());
      longest = std::max(longest, s.size());
    }
    // Only a group with names of different lengths will do, since the caller tests that length
    // decides among equal hashes. The largest such group wins, the first one on a tie.
    if (shortest < longest && names.size() > best.size()) best = names;
  }
  // The cut keeps the first 300 in order of generation; the caller asserts that different lengths
  // are still among them.
  if (best.size() > 300) best.resize(300);
  return best;
}

// With one hash for all names, order and lookup depend on the comparison of length and bytes
// alone.
TEST_F(Symtab, CollidingHashesAreToldApartByName) {
  std::vector<std::string> names = colliding_names();
  ASSERT_GE(names.size(), 8u);
  auto [lo, hi] = std::minmax_element(names.begin(), names.end(),
                                      [](auto& a, auto& b) { return a.size() < b.size(); });
  // Must come before the shuffle: lo and hi point into the vector, and afterwards other strings
  // stand at their places.
  ASSERT_LT(lo->size(), hi->size());
  uint16_t h = strings_hashfn(names[0].c_str());
  // Mixes lengths and letters, so that the order found later comes from the table and not from the
  // order of entry.
  std::shuffle(names.begin(), names.end(), std::mt19937(7));
  for (const std::string& s : names) {
    EXPECT_EQ(strings_hashfn(s.c_str()), h);
    enter(root_, s);
  }
  verify(root_, names.size());
  for (const std::string& s : names) {
    symtab_idrec* r = find(root_, s);
    // Stops the test on null, because the next line reads through the pointer.
    ASSERT_NE(r, nullptr) << s;
    EXPECT_STREQ(strings_text(r->name), s.c_str());
  }
  // Among equal hashes the shorter name orders first.
  std::vector<const symtab_idrec*> inorder;
  // Collects the order again, as verify keeps its list to itself.
  check(root_, inorder);
  for (size_t i = 1; i < inorder.size(); ++i)
    EXPECT_LE(inorder[i - 1]->name.length, inorder[i]->name.length);
}

// The first entry is given a kind before the second attempt, which shows that entering a name
// again does not reset its definition.
TEST_F(Symtab, EnteringANameTwiceReturnsTheFirstEntry) {
  symtab_idrec* first = enter(root_, "ALPHA");
  symtab_defineid(first, symtab_idkind::varbnam, 3, 0, 0, nullptr);
  // Read after the first entry is complete, so any difference comes from the second record.
  int64_t xmem = vem_xmem;
  symtab_idrec* again = enter(root_, "ALPHA");
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->kind, symtab_idkind::varbnam);
  EXPECT_EQ(vem_xmem, xmem);  // the second record and its name were freed
  verify(root_, 1);
}

TEST_F(Symtab, DeleteKeepsTheRestFindable) {
  std::vector<std::string> names;
  // 7919 has no common factor with 1000, so the 200 numbers are all different: 0, 919, 838, 757
  // and so on. The later counts of half the names rely on that.
  for (int i = 0; i < 200; ++i) names.push_back("V" + std::to_string(i * 7919 % 1000));
  for (const std::string& s : names) enter(root_, s);
  std::mt19937 rng(3);
  std::shuffle(names.begin(), names.end(), rng);
  // Deletes the names at even places of the shuffled list, each by the record that lookup returns;
  // the odd places must survive.
  for (size_t i = 0; i < names.size(); i += 2) symtab_deleteid(root_, find(root_, names[i]));
  for (size_t i = 0; i < names.size(); ++i) {
    symtab_idrec* r = find(root_, names[i]);
    EXPECT_EQ(r != nullptr, i % 2 == 1) << names[i];
  }
  std::vector<const symtab_idrec*> inorder;
  // A plain walk that looks at order only, without the balance checks of check(). It is a
  // std::function so that the lambda can call itself.
  std::function<void(const symtab_idrec*)> walk = [&](const symtab_idrec* r) {
    if (r == nullptr) return;
    walk(r->lesser);
    inorder.push_back(r);
    walk(r->greater);
  };
  walk(root_);
  EXPECT_EQ(inorder.size(), names.size() / 2);
  for (size_t i = 1; i < inorder.size(); ++i) EXPECT_TRUE(key_less(inorder[i - 1], inorder[i]));
  // Insertion goes on over the relinked tree; only the order is relied on now.
  for (int i = 0; i < 100; ++i) enter(root_, "W" + std::to_string(i));
  inorder.clear();
  walk(root_);
  EXPECT_EQ(inorder.size(), names.size() / 2 + 100);
  for (size_t i = 1; i < inorder.size(); ++i) EXPECT_TRUE(key_less(inorder[i - 1], inorder[i]));
  for (int i = 0; i < 100; ++i) EXPECT_NE(find(root_, "W" + std::to_string(i)), nullptr);
  symtab_idrec* stray = symtab_newidrec("STRAY");
  symtab_deleteid(root_, stray);  // not in the tree: left alone
  // The record is still readable after the attempt, so it still belongs to the test. It is then
  // entered, which leaves its release to the teardown.
  EXPECT_STREQ(strings_text(stray->name), "STRAY");
  symtab_enterid(root_, stray);
  // A null entry is accepted and changes nothing, so a failed lookup can be passed straight on.
  symtab_deleteid(root_, nullptr);
}

// Deleting an entry leaves consistent balance bytes behind: insertion rotates by them, and a
// stale byte sends a rotation through a missing grandchild.
TEST_F(Symtab, DeletionKeepsTheTreeBalancedForLaterInserts) {
  std::vector<std::string> less;
  symtab_idrec* top = enter(root_, "TOP");
  // The hash decides the order, so which names fall before TOP has to be tried out. Each trial
  // record is deleted as a tree of one entry, after its name has been copied into the list.
  for (int i = 0; less.size() < 2; ++i) {
    symtab_idrec* r = symtab_newidrec(("L" + std::to_string(i)).c_str());
    if (key_less(r, top)) less.push_back(strings_text(r->name));
    symtab_deleteall(r);
  }
  // Entering less[0] makes TOP lean to its lesser side, byte 1; deleting it must bring the byte
  // back to 0. With a stale 1, the next entry on that side would look like a second level too many
  // and start a rotation.
  symtab_deleteid(root_, enter(root_, less[0]));
  EXPECT_EQ(top->balance, 0);
  enter(root_, less[1]);
  verify(root_, 2);

  std::mt19937 rng(11);
  std::uniform_int_distribution<int> pick(0, 499);
  std::map<std::string, symtab_idrec*> present;
  // The map mirrors the tree entry for entry, so the two names left from the first part must be in
  // it too, or the counts would be off by two.
  present[strings_text(top->name)] = top;
  present[less[1]] = find(root_, less[1]);
  // Each step toggles one of 500 names: present names are deleted, absent ones entered. Insertions
  // thus keep working on trees shaped by deletions, with about half of the names present once it
  // settles.
  for (int step = 0; step < 4000; ++step) {
    std::string name = "K" + std::to_string(pick(rng));
    auto it = present.find(name);
    if (it != present.end()) {
      symtab_deleteid(root_, it->second);
      // Dropped together with the entry, so the map holds no pointer to a deleted record.
      present.erase(it);
    } else {
      present[name] = enter(root_, name);
    }
    if (step % 100 == 0) verify(root_, present.size());
  }
  int h = verify(root_, present.size());
  EXPECT_LT(h, 1.45 * std::log2(static_cast<double>(present.size()) + 2.0));
  // The same pointers must still be found. A deletion that moved another entry's contents into the
  // deleted one's place would pass the order check but fail here.
  for (const auto& [name, rec] : present) EXPECT_EQ(find(root_, name), rec) << name;
}

// Samples the built-in names field by field. The mask has one bit for each argument count allowed,
// so DIV takes one to three arguments and GRAD just one.
TEST_F(Symtab, OperatorNames) {
  symtab_operators(root_);
  verify(root_, 62);
  struct row {
    const char* name;
    trees_op opcode;
    uint32_t mask;
    uint8_t vectorargs, numeric, subcode, flag;
    symtab_idkind kind;
  };
  const uint32_t a1 = symtab_args1, a2 = symtab_args2, a3 = symtab_args3;
  const row rows[] = {
      {"DEL2", trees_op::del2, a1, 0, 0, 1, 1, symtab_idkind::difopnam},
      {"DIV", trees_op::vdiv, a1 | a2 | a3, 1, 0, 1, 0, symtab_idkind::difopnam},
      {"GRAD", trees_op::grad, a1, 0, 0, 1, 0, symtab_idkind::difopnam},
      {"CURL", trees_op::vcurl, a1 | a2 | a3, 1, 0, 1, 0, symtab_idkind::difopnam},
      {"LN", trees_op::logf, a1, 0, 1, 0, 0, symtab_idkind::funcnam},
      {"FIT", trees_op::fitfun, a1 | a2, 0, 0, 0, 0, symtab_idkind::funcnam},
      {"GLOBALMAX_Z", trees_op::maxspot, a1, 0, 0, 3, 0, symtab_idkind::funcnam},
      {"GLOBALMIN_Y", trees_op::minspot, a1, 0, 0, 2, 0, symtab_idkind::funcnam},
      {"TANGENTIAL", trees_op::vtcomp, a1 | a2 | a3, 1, 0, 0, 0, symtab_idkind::funcnam},
      {"XYINTEGRAL", trees_op::cutint, a2, 0, 0, 3, 0, symtab_idkind::funcnam},
      {"YZINTEGRAL", trees_op::cutint, a2, 0, 0, 1, 0, symtab_idkind::funcnam},
      {"XZINTEGRAL", trees_op::cutint, a2, 0, 0, 2, 0, symtab_idkind::funcnam},
      {"BESSY", trees_op::besyf, a2, 0, 1, 0, 0, symtab_idkind::funcnam},
      {"MOD", trees_op::modf, a2, 0, 1, 0, 0, symtab_idkind::funcnam},
      {"VECTOR", trees_op::vector, a2, 0, 0, 0, 0, symtab_idkind::funcnam},
      {"CROSS", trees_op::vcross, a2, 0, 1, 0, 0, symtab_idkind::funcnam},
      {"STREAMLINE", trees_op::upfactor, a1, 1, 0, 0, 0, symtab_idkind::funcnam},
      {"JACOBIAN", trees_op::jelem, a2, 0, 0, 0, 0, symtab_idkind::funcnam},
      {"GAMMAF", trees_op::gamma, a1 | a2, 0, 1, 0, 0, symtab_idkind::funcnam},
      {"PASSIVE", trees_op::passive, a1, 0, 0, 0, 0, symtab_idkind::funcnam},
  };
  for (const row& r : rows) {
    symtab_idrec* e = find(root_, r.name);
    // Stops the test before a missing entry is read; the teardown still frees the tree.
    ASSERT_NE(e, nullptr) << r.name;
    EXPECT_EQ(e->number, static_cast<int32_t>(r.opcode)) << r.name;
    EXPECT_EQ(e->argmask, r.mask) << r.name;
    EXPECT_EQ(e->vectorargs, r.vectorargs) << r.name;
    EXPECT_EQ(e->numeric, r.numeric) << r.name;
    EXPECT_EQ(e->subcode, r.subcode) << r.name;
    EXPECT_EQ(e->flag, r.flag) << r.name;
    EXPECT_EQ(e->kind, r.kind) << r.name;
    EXPECT_EQ(e->value, nullptr) << r.name;
  }
  // Only the four differential operators are difopnam.
  int difops = 0;
  std::function<void(const symtab_idrec*)> count = [&](const symtab_idrec* r) {
    if (r == nullptr) return;
    // The comparison adds 1 for a match and 0 otherwise, over the whole tree and not just the
    // sampled rows.
    difops += r->kind == symtab_idkind::difopnam;
    count(r->lesser);
    count(r->greater);
  };
  count(root_);
  EXPECT_EQ(difops, 4);
  EXPECT_EQ(fatal_message([&] { symtab_operators(root_); }), "DUPLICATE OPERATOR NAME");
  // The refused second registration must leave the tree as it was. The teardown's memory check
  // also covers any record made for the refused name.
  verify(root_, 62);
}

// All 62 names by the rows of the operator-name table: names sharing a row share the
// argument mask, the vector and numeric marks and the kind; subcodes are listed per name.
TEST_F(Symtab, EveryOperatorNameByItsTableRow) {
  symtab_operators(root_);
  const uint32_t a1 = symtab_args1, a2 = symtab_args2, a3 = symtab_args3;
  const symtab_idkind fn = symtab_idkind::funcnam, dop = symtab_idkind::difopnam;
  // One row of names with parallel lists: the opcode at place i belongs to the name at place i,
  // while mask, marks and kind hold for the whole row.
  struct group {
    std::vector<const char*> names;
    std::vector<trees_op> opcodes;
    std::vector<int> subcodes;  // one per name, or one for all
    uint32_t mask;
    uint8_t vectorargs, numeric;
    symtab_idkind kind;
  };
  const group groups[] = {
      {{"DEL2"}, {trees_op::del2}, {1}, a1, 0, 0, dop},
      {{"DIV"}, {trees_op::vdiv}, {1}, a1 | a2 | a3, 1, 0, dop},
      {{"GRAD"}, {trees_op::grad}, {1}, a1, 0, 0, dop},
      {{"CURL"}, {trees_op::vcurl}, {1}, a1 | a2 | a3, 1, 0, dop},
      {{"ABS", "ARCCOS", "ARCSIN", "ARCTAN", "COS", "EXP", "LN", "SIN", "SQRT", "TAN", "COSH",
        "ERF", "ERFC", "LOG10", "SIGN", "SINH", "TANH", "USTEP"},
       {trees_op::absf, trees_op::acosf, trees_op::asinf, trees_op::atanf, trees_op::cosf,
        trees_op::expf, trees_op::logf, trees_op::sinf, trees_op::sqrt, trees_op::tanf,
        trees_op::coshf, trees_op::erff, trees_op::erfcf, trees_op::log10, trees_op::signf,
        trees_op::sinhf, trees_op::tanhf, trees_op::ustepf},
       {0},
       a1,
       0,
       1,
       fn},
      {{"FIT"}, {trees_op::fitfun}, {0}, a1 | a2, 0, 0, fn},
      {{"GLOBALMIN", "GLOBALMAX"}, {trees_op::globalmin, trees_op::globalmax}, {0}, a1, 0, 0, fn},
      {{"GLOBALMIN_X", "GLOBALMIN_Y", "GLOBALMIN_Z"},
       {trees_op::minspot, trees_op::minspot, trees_op::minspot},
       {1, 2, 3},
       a1,
       0,
       0,
       fn},
      {{"GLOBALMAX_X", "GLOBALMAX_Y", "GLOBALMAX_Z"},
       {trees_op::maxspot, trees_op::maxspot, trees_op::maxspot},
       {1, 2, 3},
       a1,
       0,
       0,
       fn},
      {{"NORMAL", "TANGENTIAL", "XCOMP", "YCOMP", "ZCOMP", "MAGNITUDE"},
       {trees_op::vncomp, trees_op::vtcomp, trees_op::vxcomp, trees_op::vycomp, trees_op::vzcomp,
        trees_op::vlength},
       {0},
       a1 | a2 | a3,
       1,
       0,
       fn},
      {{"INTEGRAL", "BINTEGRAL"}, {trees_op::volint, trees_op::surfint}, {0}, a1 | a2, 0, 0, fn},
      {{"XYINTEGRAL", "YZINTEGRAL", "ZXINTEGRAL", "XZINTEGRAL"},
       {trees_op::cutint, trees_op::cutint, trees_op::cutint, trees_op::cutint},
       {3, 1, 2, 2},
       a2,
       0,
       0,
       fn},
      {{"BESSJ", "BESSY"}, {trees_op::besjf, trees_op::besyf}, {0}, a2, 0, 1, fn},
      {{"MAX", "MIN", "MOD", "UPULSE", "URAMP", "DOT", "CROSS", "ATAN2"},
       {trees_op::maxf, trees_op::minf, trees_op::modf, trees_op::upulsef, trees_op::urampf,
        trees_op::vdot, trees_op::vcross, trees_op::atan2f},
       {0},
       a2,
       0,
       1,
       fn},
      {{"VECTOR"}, {trees_op::vector}, {0}, a2, 0, 0, fn},
      {{"STREAMLINE"}, {trees_op::upfactor}, {0}, a1, 1, 0, fn},
      {{"DIFF", "JACOBIAN"}, {trees_op::deriv, trees_op::jelem}, {0}, a2, 0, 0, fn},
      {{"SAVE", "PARTS", "PASSIVE"},
       {trees_op::savefun, trees_op::partfun, trees_op::passive},
       {0},
       a1,
       0,
       0,
       fn},
      {{"GAMMAF", "EXPINT"}, {trees_op::gamma, trees_op::expint}, {0}, a1 | a2, 0, 1, fn},
  };
  size_t total = 0;
  for (const group& g : groups) {
    ASSERT_EQ(g.names.size(), g.opcodes.size());
    for (size_t i = 0; i < g.names.size(); ++i, ++total) {
      const char* name = g.names[i];
      symtab_idrec* e = find(root_, name);
      ASSERT_NE(e, nullptr) << name;
      EXPECT_EQ(e->number, static_cast<int32_t>(g.opcodes[i])) << name;
      // A single subcode serves all names of the row. Otherwise it goes by place: XYINTEGRAL has
      // 3, YZINTEGRAL 1, and both ZXINTEGRAL and XZINTEGRAL 2, the number of the axis missing from
      // the name.
      EXPECT_EQ(e->subcode, g.subcodes[g.subcodes.size() == 1 ? 0 : i]) << name;
      EXPECT_EQ(e->argmask, g.mask) << name;
      EXPECT_EQ(e->vectorargs, g.vectorargs) << name;
      EXPECT_EQ(e->numeric, g.numeric) << name;
      EXPECT_EQ(e->kind, g.kind) << name;
      EXPECT_EQ(e->flag, std::strcmp(name, "DEL2") == 0 ? 1 : 0) << name;
    }
  }
  // Guards the list itself: the tree holds 62 entries by the test above, so a row dropped from the
  // groups shows up here.
  EXPECT_EQ(total, 62u);
}

TEST_F(Symtab, PiIsALiteralHoldingTheRoundedProduct) {
  symtab_builtins(root_);
  symtab_idrec* pi = find(root_, "PI");
  ASSERT_NE(pi, nullptr);
  EXPECT_EQ(pi->kind, symtab_idkind::literalnam);
  EXPECT_EQ(pi->number, 0);
  // Fetched while the entry still exists, because pi dangles once the tree is deleted.
  auto* leaf = static_cast<trees*>(pi->value);
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->opcode, trees_op::realval);
  uint64_t bits;
  // Copies the bits out, so the constant is compared exactly, to the last digit, and not within a
  // tolerance.
  std::memcpy(&bits, &leaf->value, sizeof bits);
  EXPECT_EQ(bits, 0x400921FB54442D18u);  // 3.141592653589793
  EXPECT_EQ(fatal_message([&] { symtab_builtins(root_); }), "DUPLICATE BUILTIN NAME");
  // The constant's leaf belongs to its definition, not to the entry.
  root_ = symtab_deleteall(root_);
  // One live node is the constant's leaf, so the refused second call has left none of its own
  // behind. The leaf is then freed by hand, as the teardown expects zero.
  EXPECT_EQ(pool_.live, 1);
  trees_free(leaf);
}

TEST_F(Symtab, CoordinateNames) {
  strings r{};
  strings_copyto(r, "R");
  // The record is made from the string and its hash, while r stays with the test, which uses it
  // again and frees it at the end.
  symtab_idrec* looked = symtab_enterid(root_, symtab_newidrec(r, strings_hashfn(r)));
  EXPECT_EQ(looked->kind, symtab_idkind::nullid);
  symtab_idrec* c = symtab_new_coord(root_, r, 1);
  EXPECT_EQ(c, looked);  // the entry made by an early lookup becomes the coordinate
  EXPECT_EQ(c->kind, symtab_idkind::coordnam);
  EXPECT_EQ(c->number, 1);
  strings z{};
  strings_copyto(z, "Z");
  // Z had no earlier lookup, so here the call has to create the entry itself.
  symtab_idrec* cz = symtab_new_coord(root_, z, 2);
  EXPECT_EQ(find(root_, "Z"), cz);
  // R is no longer a nullid entry but a coordinate, so it cannot be taken a second time, even with
  // another number.
  EXPECT_EQ(fatal_message([&] { symtab_new_coord(root_, r, 3); }), "DUPLICATE COORDINATE NAME");
  verify(root_, 2);
  strings_free(r);
  strings_free(z);
}

// The value 200 lies outside the named kinds and must give the same text as nokind.
TEST_F(Symtab, KindNames) {
  struct row {
    symtab_idkind kind;
    const char* text;
  };
  const row rows[] = {{symtab_idkind::nullid, " kind=nullid"},
                      {symtab_idkind::literalnam, " kind=literalnam"},
                      {symtab_idkind::strfuncnam, " kind=strfuncnam"},
                      {symtab_idkind::forvarnam, " kind=forvarnam"},
                      {symtab_idkind::nokind, " no kind"},
                      {static_cast<symtab_idkind>(200), " no kind"}};
  strings text{};
  for (const row& r : rows) {
    // The same string serves all rows: each call must replace the text before it, not append to
    // it, and one release at the end is enough.
    symtab_showkind(text, r.kind);
    EXPECT_STREQ(strings_text(text), r.text);
  }
  strings_free(text);
}

TEST_F(Symtab, ScopesGrowKeepTheirTreesAndFreeWithTheTable) {
  symtab table{};
  symtab_resize(table, 1);
  EXPECT_EQ(table.count, 1);
  EXPECT_EQ(table.mark, 1);
  // Scopes count from 1, so the first tree is root(1).
  enter(table.root(1), "A");
  // Set to another value by hand, so that the 1 expected after the next resize must come from that
  // call.
  table.mark = 0;
  symtab_resize(table, 3, 8);
  EXPECT_EQ(table.capacity, 8);
  EXPECT_EQ(table.mark, 1);
  EXPECT_NE(find(table.root(1), "A"), nullptr);  // moved over
  enter(table.root(3), "B");
  // Asking for less lowers the count only. Scope 3 with its entry B now lies past the count but
  // still within the capacity.
  symtab_resize(table, 1, 2);  // never shrinks
  EXPECT_EQ(table.capacity, 8);
  EXPECT_EQ(table.count, 1);
  // If just the counted scopes were freed, B would remain and the memory check in the teardown
  // would fail.
  symtab_free(table, true);  // scope 3 past the count goes too
  EXPECT_EQ(table.count, 0);
  EXPECT_EQ(table.capacity, 0);
}

}  // namespace

// Stands outside the fixture and does its own memory accounting, from the first line to the last.
TEST(SymtabFresh, UndeclaredNamesAreFreedAndDeclaredOnesStay) {
  int64_t before = vem_xmem;
  // The reader's list of fresh records takes no table argument and is shared between tests, so it
  // is emptied for the counts below to start from zero.
  symtab_free_fresh();
  strings a{}, b{}, c{};
  strings_copyto(a, "ALPHA");
  strings_copyto(b, "BETA");
  strings_copyto(c, "ALPHA");
  symtab_idrec* root = nullptr;
  symtab_idrec* declared = symtab_newfresh(a, strings_hashfn(a));
  symtab_idrec* undeclared = symtab_newfresh(b, strings_hashfn(b));
  symtab_idrec* again = symtab_newfresh(c, strings_hashfn(c));
  EXPECT_EQ(symtab_fresh_count(), 3);
  EXPECT_EQ(symtab_enterid(root, declared), declared);
  // A fresh duplicate comes back as the present entry and stays with the reader, so parse
  // items that still hold it do not dangle.
  EXPECT_EQ(symtab_enterid(root, again), declared);
  // Entering declared took it off the list; the undeclared record and the refused duplicate
  // remain, so 3 becomes 2.
  EXPECT_EQ(symtab_fresh_count(), 2);
  EXPECT_STREQ(again->name.text, "ALPHA");
  (void)undeclared;
  symtab_free_fresh();
  EXPECT_EQ(symtab_fresh_count(), 0);
  // Freeing the list must not touch the record that has passed to the tree, which is deleted with
  // the tree next.
  EXPECT_EQ(symtab_lookupid(root, "ALPHA"), declared);
  root = symtab_deleteall(root);
  // The test still owns the three strings and frees them apart from the records made from them.
  strings_free(a);
  strings_free(b);
  strings_free(c);
  EXPECT_EQ(vem_xmem, before);
}
