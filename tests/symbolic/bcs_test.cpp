// Boundary-condition records: codes for combinations, the precedence and conflicts of
// merging, the per-region look-up, printing and release.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "defs_fixture.h"
#include "symbolic/bcs.h"

using namespace tb;

namespace {

// Replaces the whole content of v and keeps any larger capacity it already has, so a vector reused
// through a test never shrinks its storage. Positions count from 1 in v and from 0 in the source,
// hence the shift by one.
void set(vectorn& v, const std::vector<uint16_t>& values) {
  vectorn_resize(v, static_cast<int32_t>(values.size()),
                 v.capacity < static_cast<int32_t>(values.size())
                     ? static_cast<int32_t>(values.size())
                     : v.capacity);
  for (size_t i = 0; i < values.size(); ++i) v(static_cast<int32_t>(i) + 1) = values[i];
}

// Reads only up to the length, so numbers left in storage beyond it never reach a comparison.
std::vector<uint16_t> values(const vectorn& v) {
  std::vector<uint16_t> r;
  for (int32_t i = 1; i <= v.length; ++i) r.push_back(v(i));
  return r;
}

// Fixture with one table of conditions and two work vectors, all starting zeroed. In the merge
// tests a_ is the destination, changed in place, and b_ the incoming combination.
class Bcs : public DefsTest {
 protected:
  // The table is released before the base class is torn down, because the formulas its records
  // hold are still counted in pool_.live until then.
  void TearDown() override {
    vectorn_free(a_);
    vectorn_free(b_);
    bcs_free(table_);
    DefsTest::TearDown();
  }
  // Makes a record and defines it with its own number as the formula, which adds one live tree to
  // the pool. Record numbers start at 1, which leaves 0 free to mean an empty position in a
  // combination.
  int32_t make(uint8_t kind, uint16_t variable = 1) {
    int32_t n = bcs_new_bc(table_);
    bcs_define_bc(table_, n, num(n), kind, variable);
    return n;
  }
  bcs table_{};
  vectorn a_{}, b_{};
};

// ---- Codes --------------------------------------------------------------------------

TEST_F(Bcs, EqualCombinationsShareACodeInOrderOfFirstAppearance) {
  for (int k = 1; k <= 3; ++k) make(bcs_value, static_cast<uint16_t>(k));
  struct tag {
    std::vector<uint16_t> combination;
    uint16_t code;
  };
  // The rows run in order on one table, so each code depends on the rows before it. Length counts
  // as part of a combination: {1, 0} gets code 3 while {1, 0, 0} gets code 5. All zeros or no
  // positions give code 0, whatever the length.
  const tag tags[] = {
      {{0, 0, 0}, 0}, {{}, 0},        {{1, 0, 3}, 1}, {{1, 0, 3}, 1}, {{1, 2, 3}, 2},
      {{1, 0}, 3},    {{1, 0, 3}, 1}, {{0, 0, 3}, 4}, {{1, 0, 0}, 5}, {{1, 2, 3}, 2},
  };
  EXPECT_EQ(table_.codes.length, 0);
  for (const tag& t : tags) {
    set(a_, t.combination);
    EXPECT_EQ(bcs_make_bctag(table_, a_), t.code);
  }
  // Ten look-ups leave five entries: the two empty combinations store nothing and three rows
  // repeat an earlier one.
  EXPECT_EQ(table_.codes.length, 5);
  EXPECT_EQ(table_.codes.capacity, 8);
  EXPECT_EQ(values(table_.codes(3)), (std::vector<uint16_t>{1, 0}));
  set(a_, {1, 1, 1});  // the code keeps its own copy
  EXPECT_EQ(values(table_.codes(1)), (std::vector<uint16_t>{1, 0, 3}));
}

// Code 0 is answered without an entry, so the list has not even allocated storage afterwards.
TEST_F(Bcs, AllZeroCombinationLeavesTheCodeListEmpty) {
  set(a_, {0, 0});
  EXPECT_EQ(bcs_make_bctag(table_, a_), 0);
  EXPECT_EQ(table_.codes.length, 0);
  EXPECT_EQ(table_.codes.capacity, 0);
}

// ---- Merging ------------------------------------------------------------------------

// Rows by the kind of the incoming condition; columns by the kind already there (0 none,
// 1 to 7, then 9, a kind no statement makes). R: the incoming one replaces it;
// C: replaces it and counts a conflict; '.': the one there stays.
TEST_F(Bcs, MergePrecedenceAndConflictsByKind) {
  const uint8_t kinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 9};
  struct row {
    uint8_t incoming;
    const char* outcome;  // one letter per column of kinds
  };
  const row rows[] = {
      {bcs_natural, "R........"},    {bcs_value, "RRCRRRCRR"},
      {bcs_equation, "........."},   {bcs_normal, "RRCRCCCRR"},
      {bcs_tangential, "RRCRCCCRR"}, {bcs_point_value, "RRCRRRCRR"},
      {bcs_point_load, "RRRRRRRRR"}, {9, "........."},
  };
  // One record of each kind for the column, another for the row, so the two differ.
  int32_t there[10] = {}, incoming[10] = {};
  // Kind 0 gets no record; its column stands for an empty position, number 0.
  for (uint8_t k : kinds)
    if (k != 0) there[k] = make(k);
  for (const row& r : rows) incoming[r.incoming] = make(r.incoming);
  for (const row& r : rows)
    for (int c = 0; c < 9; ++c) {
      // Destination and source are set afresh for each pair, since a merge overwrites a_. For
      // example, a value over kind 2 must leave the value's record number in a_ and return 1,
      // while a natural over kind 2 must leave a_ as it was and return 0.
      uint16_t d = static_cast<uint16_t>(kinds[c] == 0 ? 0 : there[kinds[c]]);
      uint16_t s = static_cast<uint16_t>(incoming[r.incoming]);
      set(a_, {d});
      set(b_, {s});
      uint16_t conflicts = bcs_merge_bctags(table_, a_, b_);
      char expect = r.outcome[c];
      // The outcome is told by record number, not by kind. This is why the diagonal needs two
      // records of the same kind: with one record, replaced and kept would look alike.
      EXPECT_EQ(a_(1), expect == '.' ? d : s)
          << "kind " << int(r.incoming) << " over kind " << int(kinds[c]);
      EXPECT_EQ(conflicts, expect == 'C' ? 1 : 0)
          << "kind " << int(r.incoming) << " over kind " << int(kinds[c]);
    }
}

// A conflict needs two different records. Two separate value conditions conflict, but the same
// record number on both sides counts none, even for the kinds that conflict with their own kind.
TEST_F(Bcs, MergingAConditionIntoItselfChangesNothing) {
  for (uint8_t k = 1; k <= 7; ++k) {
    int32_t n = make(k);
    set(a_, {static_cast<uint16_t>(n)});
    set(b_, {static_cast<uint16_t>(n)});
    EXPECT_EQ(bcs_merge_bctags(table_, a_, b_), 0) << int(k);
    EXPECT_EQ(a_(1), n);
  }
}

TEST_F(Bcs, ValueOverValueConflictsAndNaturalNeverOverrides) {
  int32_t nat = make(bcs_natural), v2 = make(bcs_value), v3 = make(bcs_value);
  // The combinations below write these record numbers as literals, so the numbering is checked
  // first.
  ASSERT_EQ(v2, 2);
  ASSERT_EQ(v3, 3);
  set(a_, {2});
  set(b_, {static_cast<uint16_t>(v3)});
  EXPECT_EQ(bcs_merge_bctags(table_, a_, b_), 1);
  EXPECT_EQ(a_(1), 3);
  set(a_, {2});
  set(b_, {static_cast<uint16_t>(nat)});
  EXPECT_EQ(bcs_merge_bctags(table_, a_, b_), 0);
  EXPECT_EQ(a_(1), 2);
}

// Conflicts are counted at the variables where they happen; the other positions merge by
// their own rules, and a shorter destination is lengthened with empty positions.
TEST_F(Bcs, MergeWorksPositionByPosition) {
  int32_t u_val = make(bcs_value, 1), u_val2 = make(bcs_value, 1), v_nat = make(bcs_natural, 2),
          w_val = make(bcs_value, 3), x_nrm = make(bcs_normal, 4), x_tan = make(bcs_tangential, 4);
  // Storage past the destination's length holds stale numbers.
  set(a_, {static_cast<uint16_t>(u_val), 0, 77, 77, 77});
  // Only the length drops to 2; the capacity stays, so the 77s remain in storage. If lengthening
  // did not clear the new positions, the merge would take 77 for a record already there, though
  // the table holds six.
  vectorn_resize(a_, 2, a_.capacity);
  set(b_, {static_cast<uint16_t>(u_val2), static_cast<uint16_t>(v_nat), 0,
           static_cast<uint16_t>(x_tan)});
  // With records numbered 1 to 6, {1, 0} merged with {2, 3, 0, 6} gives {2, 3, 0, 6}. The one
  // conflict is value over value at position 1; positions 2 and 4 fill empty places, and position
  // 3 must come out as 0.
  EXPECT_EQ(bcs_merge_bctags(table_, a_, b_), 1);
  EXPECT_EQ(values(a_),
            (std::vector<uint16_t>{static_cast<uint16_t>(u_val2), static_cast<uint16_t>(v_nat), 0,
                                   static_cast<uint16_t>(x_tan)}));
  set(b_, {0, 0, static_cast<uint16_t>(w_val), static_cast<uint16_t>(x_nrm)});
  // The zeros in the source leave positions 1 and 2 alone, and the value fills the empty position
  // 3 without a conflict.
  EXPECT_EQ(bcs_merge_bctags(table_, a_, b_), 1) << "normal over tangential on variable 4";
  EXPECT_EQ(a_(3), w_val);
  EXPECT_EQ(a_(4), x_nrm);
  EXPECT_EQ(a_.length, 4) << "a longer destination keeps its length";
}

// ---- Region look-up -----------------------------------------------------------------

TEST_F(Bcs, RegionLookupNeverHandsOutAnotherRegionsForms) {
  int32_t n = make(bcs_natural);
  bcs_rec& r = table_.at(n);
  // An unlisted region yields position 0 and a debug line with the region, the length of the list
  // and its entries. Here the list is still empty, so nothing follows the colon.
  std::string text = debug_text([&] { EXPECT_EQ(bcs_find_bc_regix(r, 1), 0); });
  EXPECT_EQ(text, "UNLISTED REGION 1 OF 0:\n");
  set(r.regions, {2, 4, 7, 4});
  struct look {
    int32_t region, position;
  };
  // Region 4 is listed at positions 2 and 4, and the first one is returned.
  for (const look& l : {look{2, 1}, look{4, 2}, look{7, 3}})
    EXPECT_EQ(bcs_find_bc_regix(r, l.region), l.position) << l.region;
  text = debug_text([&] { EXPECT_EQ(bcs_find_bc_regix(r, 5), 0); });
  EXPECT_EQ(text, "UNLISTED REGION 5 OF 4: 2 4 7 4\n");
}

// ---- Records, printing, release -----------------------------------------------------

TEST_F(Bcs, DefiningTwiceFreesTheFirstFormula) {
  int32_t n = bcs_new_bc(table_);
  bcs_define_bc(table_, n, add(X(), num(1)), bcs_value, 2);
  // The sum, X and the constant make three live nodes. Redefining the record must free all three,
  // which leaves only the new constant.
  EXPECT_EQ(pool_.live, 3);
  bcs_define_bc(table_, n, num(4), bcs_natural, 3);
  EXPECT_EQ(pool_.live, 1);
  EXPECT_EQ(table_.at(n).kind, bcs_natural);
  EXPECT_EQ(table_.at(n).variable, 3);
  // The table holds just record 1, so defining number 2 is fatal.
  EXPECT_EQ(fatal_message([&] { bcs_define_bc(table_, 2, nullptr, 1, 1); }),
            "UNDEFINED BOUNDARY CONDITION");
}

TEST_F(Bcs, RecordListGrowsByEight) {
  // The ninth record no longer fits the first eight places, so the capacity goes to 16. A new
  // record has kind 0 and no formula until it is defined.
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(bcs_new_bc(table_), i);
  EXPECT_EQ(table_.capacity, 16);
  EXPECT_EQ(table_.at(9).kind, 0);
  EXPECT_EQ(table_.at(9).formula, nullptr);
}

TEST_F(Bcs, PrintShowsCodesWithKindsAndFormulasWithVariables) {
  strlist names{};
  strings u{}, v{};
  strings_copyto(u, "u");
  strings_copyto(v, "v");
  strings_one_more(names, u);
  strings_one_more(names, v);
  int32_t kinds[] = {bcs_value,       bcs_natural,    bcs_normal,   bcs_tangential,
                     bcs_point_value, bcs_point_load, bcs_equation, 12};
  // Record 2, the natural one, is the only one on variable 2, so it alone is labelled with v
  // below.
  for (int32_t k : kinds) make(static_cast<uint8_t>(k), k == bcs_natural ? 2 : 1);
  set(a_, {1, 2});
  bcs_make_bctag(table_, a_);
  set(a_, {0, 3, 4, 5, 6, 7, 8});
  bcs_make_bctag(table_, a_);
  std::string text = capture([&](FILE* f) { bcs_print_bcs(f, table_, names); });
  // Searching backwards from position 0 can match only at the very start, so this checks a prefix.
  // An empty position prints as nat(0), and the equation kind and the unknown kind 12 share the
  // same placeholder.
  EXPECT_EQ(text.rfind("\nBOUNDARY CONDITION CODES\n"
                       "BC code   1: val(1) nat(2)\n"
                       "BC code   2: nat(0) nrm(3) tan(4) vpt(5) lpt(6) !@?(7) !@?(8)\n"
                       "\nBOUNDARY CONDITION FORMULAS\n"
                       "BC FORMULA 1 VAL(u)\n",
                       0),
            0u)
      << text;
  // The remaining labels are searched for one at a time, which leaves the formula text printed
  // between them unchecked.
  for (const char* label : {"BC FORMULA 2 NAT(v)\n", "BC FORMULA 3 NRM(u)\n",
                            "BC FORMULA 4 TAN(u)\n", "BC FORMULA 5 VPT(u)\n",
                            "BC FORMULA 6 LPT(u)\n", "BC FORMULA 7 ?[u)\n", "BC FORMULA 8 ?[u)\n"})
    EXPECT_NE(text.find(label), std::string::npos) << label;
  strings_free(u);
  strings_free(v);
  strings_free(names, true);
}

TEST_F(Bcs, FreeingReleasesRecordsCodesAndForms) {
  int32_t n = make(bcs_value);
  bcs_rec& r = table_.at(n);
  set(r.regions, {1, 2});
  // Together with the record's own formula, the form lists bring the live trees to four, so the
  // zero count at the end shows that each list was released.
  trees_one_more(r.forms1, num(1));
  trees_one_more(r.forms2, num(2));
  trees_resize(r.forms3, 2, 2);
  trees_one_more(r.forms3[2], num(3));
  strings_copyto(r.text[0], "first");
  set(a_, {1});
  bcs_make_bctag(table_, a_);
  // TearDown frees this table a second time, so freeing has to leave it empty and fit to be freed
  // again.
  bcs_free(table_);
  EXPECT_EQ(table_.count, 0);
  EXPECT_EQ(table_.capacity, 0);
  EXPECT_EQ(table_.codes.length, 0);
  EXPECT_EQ(pool_.live, 0);
}

}  // namespace
