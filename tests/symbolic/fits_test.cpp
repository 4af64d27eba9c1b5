// Fit registration (equal uses share one record, by each form's own rule), per-region fit
// trees, and ARRAY definitions.
#include <gtest/gtest.h>

#include "defs_fixture.h"
#include "symbolic/arys.h"
#include "symbolic/fits.h"

using namespace tb;

namespace {

// Holds one fit list and one array list for each test. Registered trees pass to the lists, so
// TearDown empties them before the base fixture checks that no node or record byte is left.
class Fits : public DefsTest {
 protected:
  void TearDown() override {
    fits_free(list_);
    arys_free(arrays_);
    strings_free(name_);
    DefsTest::TearDown();
  }
  // There is a single buffer, overwritten by every call, so the returned reference is good only
  // until the next one. Records need their own copy of the name.
  const strings& named(const char* text) {
    strings_copyto(name_, text);
    return name_;
  }
  fits list_{};
  arys arrays_{};
  strings name_{};
};

// x * y, built afresh for every registration
trees* xy() { return mul(X(), Y()); }
// The operands of xy swapped; the tests expect it to count as the same tree.
trees* yx() { return mul(Y(), X()); }

// Registers nine uses in order and compares the fit number each one gets: a new number where kind,
// number, parameter or tree differs, an earlier one where all four agree.
TEST_F(Fits, FirstFormSharesByKindNumberParameterAndTree) {
  struct use {
    int line;
    trees* (*tree)();
    int16_t number;
    double param;
    uint8_t kind;
    int32_t fit;
  };
  const use uses[] = {
      {1, xy, 3, 0.25, 1, 1},
      {2, xy, 3, 0.25, 1, 1},          // the same use
      {3, yx, 3, 0.25, 1, 1},          // an equal tree
      {4, xy, 3, 0.25, 2, 2},          // another kind
      {5, xy, 4, 0.25, 1, 3},          // another number
      {6, xy, 3, 0.5, 1, 4},           // another parameter
      {7, xy, 3, 0.25 + 1e-12, 1, 1},  // the same parameter as a float
      {8, [] { return add(X(), Y()); }, 3, 0.25, 1, 5},
      {9, xy, 3, 0.5, 1, 4},
  };
  // A fresh tree is built for each use, because registration takes it over whether or not it finds
  // a match.
  for (const use& u : uses)
    EXPECT_EQ(fits_make_fit(list_, u.tree(), u.number, u.param, u.kind), u.fit) << u.line;
  EXPECT_EQ(list_.count, 5);
  // Nine uses build 27 nodes. Five are new and keep three nodes each, 15 in all; the four matched
  // ones release their 12.
  EXPECT_EQ(pool_.live, 5 * 3) << "a matched use gives its tree back";
  // Parameters are kept in single precision, which is why 0.25 + 1e-12 in use 7 falls on the same
  // value as 0.25 and matches fit 1.
  EXPECT_EQ(list_.at(4).param, 0.5f);
  EXPECT_EQ(list_.at(3).number, 4);
}

TEST_F(Fits, SecondFormMatchesByNameOrByNumber) {
  EXPECT_EQ(fits_make_fit(list_, xy(), 0, named("outer"), 1), 1);
  EXPECT_EQ(fits_make_fit(list_, xy(), 0, named("outer"), 1), 1);
  EXPECT_EQ(fits_make_fit(list_, xy(), 0, named("inner"), 1), 2);
  // A nonzero number opens a record of its own, although the name, tree and kind are those of fit
  // 1.
  EXPECT_EQ(fits_make_fit(list_, xy(), 7, named("outer"), 1), 3);
  EXPECT_EQ(fits_make_fit(list_, xy(), 7, named("other"), 1), 3) << "a number ignores the name";
  // The number alone does not decide: a different tree here, and a different kind on the next
  // line, each give a new fit.
  EXPECT_EQ(fits_make_fit(list_, X(), 7, named("outer"), 1), 4);
  EXPECT_EQ(fits_make_fit(list_, xy(), 7, named("outer"), 2), 5);
  EXPECT_EQ(fits_make_fit(list_, X(), 3, named(""), 1), 6);
  EXPECT_EQ(fits_make_fit(list_, X(), 0, named(""), 1), 7) << "no number is not number 3";
  EXPECT_EQ(fits_make_fit(list_, X(), 0, named(""), 1), 7);
  EXPECT_STREQ(strings_text(list_.at(2).name), "inner");
  EXPECT_EQ(list_.at(3).number2, 7);
}

TEST_F(Fits, ThirdFormMatchesByBothTrees) {
  // The second tree is compared as well as the first and the kind: x*y with X is fit 1, with Y it
  // is fit 2.
  EXPECT_EQ(fits_make_fit(list_, xy(), X(), 1), 1);
  EXPECT_EQ(fits_make_fit(list_, yx(), X(), 1), 1);
  EXPECT_EQ(fits_make_fit(list_, xy(), Y(), 1), 2);
  // A missing second tree is a case of its own: it matches neither X nor Y, but it does match
  // another missing one on the next line.
  EXPECT_EQ(fits_make_fit(list_, xy(), nullptr, 1), 3);
  EXPECT_EQ(fits_make_fit(list_, xy(), nullptr, 1), 3);
  EXPECT_EQ(fits_make_fit(list_, xy(), X(), 3), 4);
  EXPECT_EQ(list_.at(1).number2, 0);
}

TEST_F(Fits, FitTreeByRegion) {
  int32_t n = fits_make_fit(list_, xy(), 0, 0.0, 1);
  trees* main = list_.at(n).tree;
  trees* r2 = X();
  // Makes room for regions 1 to 3. Only region 2 gets a tree, which then belongs to the record and
  // is freed with the list.
  trees_resize(list_.at(n).regions, 3, 4);
  list_.at(n).regions[2] = r2;
  EXPECT_EQ(fits_find_fit_tree(list_, n, 0), main);
  // Region 1 has an empty entry and region 9 lies past the end; both fall back to the main tree,
  // as region 0 does.
  EXPECT_EQ(fits_find_fit_tree(list_, n, 1), main);
  EXPECT_EQ(fits_find_fit_tree(list_, n, 2), r2);
  EXPECT_EQ(fits_find_fit_tree(list_, n, 3), main);
  EXPECT_EQ(fits_find_fit_tree(list_, n, 9), main);
  // Only fit 1 exists, so number 2 is fatal, unlike an unknown region.
  EXPECT_EQ(fatal_message([&] { fits_find_fit_tree(list_, 2, 0); }), "UNDEFINED FIT");
}

TEST_F(Fits, DefiningAgainFreesTheEarlierTreeAndTheTableGrowsByFour) {
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(fits_new_fit(list_), i);
  // The fifth record passes the first step of four, so the capacity goes from 4 to 8.
  EXPECT_EQ(list_.capacity, 8);
  fits_define_fit(list_, 2, xy(), 1, 1.0, 1);
  fits_define_fit(list_, 2, X(), 1, 1.0, 1);
  // The three nodes of x*y are gone and the single node X is left.
  EXPECT_EQ(pool_.live, 1);
}

// ---- Arrays -------------------------------------------------------------------------

TEST_F(Fits, ArraysHoldTheirValuesInOrder) {
  int32_t a = arys_new_array(arrays_, named("A"));
  int32_t b = arys_new_array(arrays_, named("B"));
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  arys_define_array(arrays_, a, 1.5);
  // Appending returns the position of the new value, here 2 after the one from the definition.
  EXPECT_EQ(arys_next_array(arrays_, a, -2.0), 2);
  EXPECT_EQ(arys_next_array(arrays_, a, 7.25), 3);
  const vectord& v = arys_find_array_def(arrays_, a);
  ASSERT_EQ(v.length, 3);
  EXPECT_EQ(v(1), 1.5);
  EXPECT_EQ(v(2), -2.0);
  EXPECT_EQ(v(3), 7.25);
  EXPECT_EQ(v.capacity, 16);
  // Values 4 to 17 land at the positions of the same number, so element 17 must read 17. That
  // element is also the first past a capacity of 16 and brings it to 32.
  for (int i = 4; i <= 17; ++i) arys_next_array(arrays_, a, i);
  EXPECT_EQ(arys_find_array_def(arrays_, a).capacity, 32);
  EXPECT_EQ(arys_find_array_def(arrays_, a)(17), 17.0);
  arys_define_array(arrays_, a, 9.0);  // a new definition starts over
  EXPECT_EQ(arys_find_array_def(arrays_, a).length, 1);
  // Array B was created but never given values: it is valid to look up and has length 0.
  EXPECT_EQ(arys_find_array_def(arrays_, b).length, 0);
  EXPECT_STREQ(strings_text(arrays_.at(2).name), "B");
}

TEST_F(Fits, ArrayNumbersOutsideTheListAreFatal) {
  // With one array in the list only number 1 is valid; 0, 2 and 3 are tried below, one through
  // each function.
  arys_new_array(arrays_, named("A"));
  EXPECT_EQ(fatal_message([&] { arys_define_array(arrays_, 2, 1.0); }), "Bad Array Identifier");
  EXPECT_EQ(fatal_message([&] { arys_next_array(arrays_, 0, 1.0); }), "Bad Array Identifier");
  EXPECT_EQ(fatal_message([&] { arys_find_array_def(arrays_, 3); }), "Bad Array Identifier");
}

TEST_F(Fits, ArrayListGrowsByThirtyTwo) {
  // Equal names are not merged as equal fits are: each call returns a new number, and the 33rd
  // takes the capacity from 32 to 64.
  for (int i = 1; i <= 33; ++i) EXPECT_EQ(arys_new_array(arrays_, named("V")), i);
  EXPECT_EQ(arrays_.capacity, 64);
}

}  // namespace
