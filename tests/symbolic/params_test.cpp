// Parameter records: where each definition holds, dependency order, recursion reports,
// regional propagation, printing and the release of every tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "defs_fixture.h"
#include "symbolic/params.h"

using namespace tb;

namespace {

// A reference to parameter n as an expression node. It carries just the number, so it can name a
// parameter that gets its definition later.
trees* pref(int32_t n) { return leaf(trees_op::param, n); }

// Stamps a line on the top node alone and hands the same node back, so it can wrap an expression
// inside a call. Nodes below keep their own position.
trees* located(trees* t, int32_t line) {
  t->loc = textloc{1, 5, line};
  return t;
}

// Copies the one-based list into a vector so that a whole order can be compared at once.
std::vector<int32_t> order_of(const params& list) {
  std::vector<int32_t> v;
  for (int32_t i = 1; i <= list.order.length; ++i) v.push_back(list.order(i));
  return v;
}

// The list read here is filled by params_param_dependencies, so call that first; a later
// definition does not show until it runs again.
std::vector<int32_t> deps_of(const params& list, int32_t n) {
  std::vector<int32_t> v;
  const vectorn& d = list.at(n).depends;
  for (int32_t i = 1; i <= d.length; ++i) v.push_back(d(i));
  return v;
}

class Params : public DefsTest {
 protected:
  void TearDown() override {
    params_free(list_);
    DefsTest::TearDown();
  }
  // Returns the number of the new parameter. Numbers follow the order of creation, so the first
  // call in a test gives 1.
  int32_t make(const char* name) { return params_new_param(list_, name); }
  params list_{};
};

// ---- Where definitions hold ---------------------------------------------------------

TEST_F(Params, LookupPrecedenceOfGlobalRegionLayerAndExpandedForms) {
  int32_t p = make("K");
  trees* g = num(1);
  // The result is 0 when the place was empty and 1 when an earlier definition was replaced. The
  // list takes over the tree and frees it later.
  EXPECT_EQ(params_define_param(list_, p, 0, 0, g), 0);
  // Only a global definition: it holds everywhere.
  EXPECT_EQ(params_find_param_def(list_, p, 3, 0), g);
  EXPECT_EQ(params_find_param_def(list_, p, 3, 2), g);
  EXPECT_EQ(params_find_param_tree(list_, p, 3), g);
  EXPECT_EQ(list_.at(p).regional, 0);

  trees* r3 = num(3);
  trees* l23 = num(23);
  trees* e = num(10);
  trees* e3 = num(30);
  EXPECT_EQ(params_define_param(list_, p, 3, 0, r3), 0);
  EXPECT_EQ(list_.at(p).regional, 1);
  EXPECT_EQ(params_define_param(list_, p, 3, 2, l23), 0);

  struct place {
    int32_t region, layer;
    trees* def;   // params_find_param_def
    trees* tree;  // params_find_param_tree (layers not consulted)
  };
  // A layer definition wins over the region's, and the region's over the global one. In region 3,
  // layer 2 gives l23 while layers 1 and 7 fall back to r3. Regions 9 and 40 lie beyond anything
  // defined and fall back to g.
  const place before_expansion[] = {
      {0, 0, g, g},   {0, 2, g, g},    {2, 0, g, g},   {2, 2, g, g}, {3, 0, r3, r3},
      {3, 1, r3, r3}, {3, 2, l23, r3}, {3, 7, r3, r3}, {9, 0, g, g}, {40, 2, g, g},
  };
  for (const place& c : before_expansion) {
    EXPECT_EQ(params_find_param_def(list_, p, c.region, c.layer), c.def)
        << "region " << c.region << " layer " << c.layer;
    EXPECT_EQ(params_find_param_tree(list_, p, c.region), c.tree) << "region " << c.region;
  }

  params_define_expanded_param(list_, p, 0, e);
  // Only params_find_param_tree returns expanded forms. Region 3 still gives r3 there, because a
  // region's written definition goes before the expanded form of the global one.
  const place after_global[] = {{0, 0, g, e}, {2, 0, g, e}, {3, 0, r3, r3}, {3, 2, l23, r3}};
  for (const place& c : after_global) {
    EXPECT_EQ(params_find_param_def(list_, p, c.region, c.layer), c.def);
    EXPECT_EQ(params_find_param_tree(list_, p, c.region), c.tree) << "region " << c.region;
  }
  params_define_expanded_param(list_, p, 3, e3);
  EXPECT_EQ(params_find_param_tree(list_, p, 3), e3);
  EXPECT_EQ(params_find_param_tree(list_, p, 2), e);
  EXPECT_EQ(params_find_param_def(list_, p, 3, 0), r3) << "the written form stays";
}

TEST_F(Params, LayerDefinitionWithoutRegionDefinitionHoldsInThatLayerOnly) {
  int32_t p = make("C");
  trees* g = num(1);
  trees* l12 = num(12);
  params_define_param(list_, p, 0, 0, g);
  // This definition covers one pair of region and layer. Region 2 as a whole, its layer 2 and
  // layer 1 of region 1 still use the global form, and so does params_find_param_tree, which has
  // no layer to ask for.
  params_define_param(list_, p, 2, 1, l12);
  EXPECT_EQ(params_find_param_def(list_, p, 2, 1), l12);
  EXPECT_EQ(params_find_param_def(list_, p, 2, 0), g);
  EXPECT_EQ(params_find_param_def(list_, p, 2, 2), g);
  EXPECT_EQ(params_find_param_def(list_, p, 1, 1), g);
  EXPECT_EQ(params_find_param_tree(list_, p, 2), g);
}

TEST_F(Params, RedefinitionReplacesAndFreesTheEarlierTree) {
  int32_t p = make("A");
  struct step {
    int32_t region, layer;
    int replaced;
  };
  // The same region with another layer is a new place: (4, 3) after (4, 0) replaces nothing. The
  // steps touch (0, 0), (4, 0), (4, 3) and (2, 3), and just the repeats return 1.
  const step steps[] = {{0, 0, 0}, {0, 0, 1}, {4, 0, 0}, {4, 0, 1},
                        {4, 3, 0}, {4, 3, 1}, {2, 3, 0}, {0, 0, 1}};
  for (const step& s : steps) {
    EXPECT_EQ(params_define_param(list_, p, s.region, s.layer, add(X(), num(1))), s.replaced)
        << "region " << s.region << " layer " << s.layer;
    EXPECT_EQ(list_.at(p).kind, 4);
  }
  // Four places hold one tree of three nodes each; the replaced ones went.
  EXPECT_EQ(pool_.live, 4 * 3);
}

TEST_F(Params, DefinitionChecksByRegionAndLayer) {
  int32_t p = make("A");
  params_define_param(list_, p, 0, 0, num(1));
  params_define_param(list_, p, 2, 0, num(2));
  params_define_param(list_, p, 5, 3, num(3));
  struct check {
    int32_t region, layer;
    bool region_defined, layer_defined;
  };
  // These checks report what is defined in the place itself and do not fall back: region 3 has no
  // definition of its own although the global one holds there. Region 0 stands for the global
  // definition whatever the layer. Region 5 has a layer definition alone, so it counts as defined
  // for layer 3 but not as a region.
  const check cases[] = {
      {0, 0, true, true},   {0, 3, true, true},   {2, 0, true, false},  {2, 3, true, false},
      {5, 0, false, false}, {5, 3, false, true},  {5, 2, false, false}, {3, 3, false, false},
      {9, 9, false, false}, {1, 0, false, false},
  };
  for (const check& c : cases) {
    EXPECT_EQ(params_check_definition(list_, p, c.region), c.region_defined)
        << "region " << c.region;
    // The layer comes before the region in this call, the reverse of params_define_param.
    EXPECT_EQ(params_check_layer_definition(list_, p, c.layer, c.region), c.layer_defined)
        << "layer " << c.layer << " region " << c.region;
  }
}

TEST_F(Params, RegionVectorsGrowInStepsOfEight) {
  int32_t p = make("A");
  params_define_param(list_, p, 3, 0, num(1));
  // The length is the highest region defined and the capacity is that rounded up to a multiple of
  // 8: 3 gives 8 and 17 gives 24. Regions in between without a definition hold null.
  EXPECT_EQ(list_.at(p).regions.length, 3);
  EXPECT_EQ(list_.at(p).regions.capacity, 8);
  params_define_param(list_, p, 17, 0, num(1));
  EXPECT_EQ(list_.at(p).regions.length, 17);
  EXPECT_EQ(list_.at(p).regions.capacity, 24);
  EXPECT_EQ(list_.at(p).regions[9], nullptr);
}

TEST_F(Params, StringParameterHoldsItsTextAndCountsAsDefined) {
  int32_t p = make("S");
  strings text{};
  strings_copyto(text, "copper");
  EXPECT_EQ(params_define_string_param(list_, p, 2, 0, text), 0);
  EXPECT_EQ(text.length, 0) << "the text moves into the parameter";
  EXPECT_STREQ(strings_text(list_.at(p).text), "copper");
  EXPECT_EQ(list_.at(p).kind, 8);
  EXPECT_TRUE(params_check_definition(list_, p, 2));
  // The definition found is a string node with a text of its own, separate from the text kept in
  // the parameter.
  const trees* t = params_find_param_def(list_, p, 2, 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->opcode, trees_op::treestring);
  EXPECT_STREQ(strings_text(t->text), "copper");

  // With the body's own tree; a second definition in the place replaces the first.
  strings_copyto(text, "steel");
  trees* body = trees_new_string("steel");
  // This form stores the tree it is given instead of building one, so the lookup returns body
  // itself. One live node afterwards means that the node of the first definition was freed.
  EXPECT_EQ(params_define_string_param(list_, p, 2, 0, body, text), 1);
  EXPECT_EQ(params_find_param_def(list_, p, 2, 0), body);
  EXPECT_STREQ(strings_text(list_.at(p).text), "steel");
  EXPECT_EQ(pool_.live, 1);
  EXPECT_EQ(fatal_message([&] { params_define_string_param(list_, 9, 0, 0, text); }),
            "UNDEFINED PARAM");
  strings_free(text);
}

TEST_F(Params, ListGrowsByThirtyTwoAndNumbersFromOne) {
  // The same name is used 33 times and still gets a new number each time; params_new_param does
  // not look for an existing parameter. The 33rd no longer fits in 32 and takes the capacity to
  // 64.
  for (int i = 1; i <= 33; ++i) EXPECT_EQ(make("P"), i);
  EXPECT_EQ(list_.capacity, 64);
  EXPECT_STREQ(strings_text(list_.at(33).name), "P");
}

TEST_F(Params, NumbersOutsideTheListAreFatal) {
  make("A");
  // Valid numbers run from 1 to the count. With one parameter, 2 is just past the end and 0 just
  // before the start.
  EXPECT_EQ(fatal_message([&] { params_define_param(list_, 2, 0, 0, nullptr); }),
            "UNDEFINED PARAM");
  EXPECT_EQ(fatal_message([&] { params_find_param_def(list_, 0, 0, 0); }), "UNDEFINED PARAM");
  EXPECT_EQ(fatal_message([&] { params_find_param_tree(list_, 7, 1); }), "UNDEFINED PARAM");
  EXPECT_EQ(fatal_message([] { params_trapparam(); }), "UNDEFINED PARAM");
}

// ---- Dependencies -------------------------------------------------------------------

TEST_F(Params, DependencyOrderPutsEachParameterAfterWhatItUses) {
  int32_t a = make("A"), b = make("B");
  // A is created first but needs B, so the order has to differ from the numbering. A result of 0
  // means that no recursion was found.
  params_define_param(list_, a, 0, 0, add(pref(b), num(1)));
  params_define_param(list_, b, 0, 0, num(2));
  EXPECT_EQ(params_param_dependencies(list_), 0);
  EXPECT_EQ(order_of(list_), (std::vector<int32_t>{b, a}));
  EXPECT_EQ(deps_of(list_, a), std::vector<int32_t>{b});
  EXPECT_TRUE(deps_of(list_, b).empty());
}

TEST_F(Params, DependencyListsAreClosedAndTheOrderIsDepthFirst) {
  // A = B + C, B = 2 C, C = 1, D = A, E = 5
  int32_t a = make("A"), b = make("B"), c = make("C"), d = make("D"), e = make("E");
  params_define_param(list_, a, 0, 0, add(pref(b), pref(c)));
  params_define_param(list_, b, 0, 0, mul(num(2), pref(c)));
  params_define_param(list_, c, 0, 0, num(1));
  params_define_param(list_, d, 0, 0, pref(a));
  params_define_param(list_, e, 0, 0, num(5));
  EXPECT_EQ(params_param_dependencies(list_), 0);
  // D names A alone, but its list also holds what A needs, in rising number. The order comes from
  // following A to B to C: C is finished first, then B, then A, and D and E follow.
  EXPECT_EQ(deps_of(list_, d), (std::vector<int32_t>{a, b, c}));
  EXPECT_EQ(order_of(list_), (std::vector<int32_t>{c, b, a, d, e}));
  // Running it again rebuilds the same lists rather than adding to them.
  EXPECT_EQ(params_param_dependencies(list_), 0);
  EXPECT_EQ(order_of(list_), (std::vector<int32_t>{c, b, a, d, e}));
  EXPECT_EQ(deps_of(list_, d), (std::vector<int32_t>{a, b, c}));
}

TEST_F(Params, TableAxesFollowingParametersAreDependencies) {
  int32_t a = make("A"), b = make("B"), c = make("C");
  tabledat_resize(list_.tables, 1, 8);
  list_.tables.at(1).key[0] = 1;                               // x
  // A table key above 100 stands for the parameter with number key - 100, here 103 for C. A thus
  // depends on C although its expression names just the table and B.
  list_.tables.at(1).key[1] = static_cast<uint16_t>(100 + c);  // parameter C
  list_.tables.at(1).key[2] = 100;                             // key 100 names no parameter
  params_define_param(list_, a, 0, 0, mul(leaf(trees_op::tableval, 1), pref(b)));
  params_define_param(list_, b, 0, 0, num(1));
  params_define_param(list_, c, 0, 0, num(2));
  EXPECT_EQ(params_param_dependencies(list_), 0);
  EXPECT_EQ(deps_of(list_, a), (std::vector<int32_t>{b, c}));
  EXPECT_EQ(order_of(list_), (std::vector<int32_t>{b, c, a}));
}

TEST_F(Params, RegionalFlagPropagatesThroughDependencies) {
  // A = 2 B, B = 1 with B = 5 in region 2, C = A + 1, D = 3
  int32_t a = make("A"), b = make("B"), c = make("C"), d = make("D");
  params_define_param(list_, a, 0, 0, mul(num(2), pref(b)));
  params_define_param(list_, b, 0, 0, num(1));
  params_define_param(list_, b, 2, 0, num(5));
  params_define_param(list_, c, 0, 0, add(pref(a), num(1)));
  params_define_param(list_, d, 0, 0, num(3));
  EXPECT_EQ(params_param_dependencies(list_), 0);
  // A has no regional definition of its own, but B has one, so the value of A differs by region. C
  // is reached the same way one step further on.
  EXPECT_EQ(list_.at(a).regional, 1);
  EXPECT_EQ(list_.at(b).regional, 1);
  EXPECT_EQ(list_.at(c).regional, 1);
  EXPECT_EQ(list_.at(d).regional, 0);
}

TEST_F(Params, RegionalDefinitionsAreTracedLayersAreNot) {
  int32_t a = make("A"), b = make("B"), c = make("C");
  params_define_param(list_, a, 0, 0, num(1));
  params_define_param(list_, a, 4, 0, pref(b));
  // C is named in a layer definition alone, so it stays out of the list, while B, named in the
  // region definition, is in it.
  params_define_param(list_, a, 4, 2, pref(c));
  params_define_param(list_, b, 0, 0, num(2));
  params_define_param(list_, c, 0, 0, num(3));
  EXPECT_EQ(params_param_dependencies(list_), 0);
  EXPECT_EQ(deps_of(list_, a), std::vector<int32_t>{b});
}

struct recursion_case {
  const char* what;
  int32_t packed;  // expected: parameter * 65536 + region
};

TEST_F(Params, DirectSelfReferenceIsPackedWithItsRegion) {
  int32_t a = make("A");
  params_define_param(list_, a, 0, 0, add(pref(a), num(1)));
  // The result packs parameter and region into one number: A is parameter 1 and the definition is
  // global, which makes 65536. The parameter still appears in the order.
  EXPECT_EQ(params_param_dependencies(list_), a * 65536 + 0);
  EXPECT_EQ(order_of(list_), std::vector<int32_t>{a});

  int32_t b = make("B");
  params_define_param(list_, a, 0, 0, num(1));
  params_define_param(list_, b, 0, 0, num(1));
  params_define_param(list_, b, 2, 0, mul(pref(b), num(2)));
  int32_t packed = params_param_dependencies(list_);
  // Parameter 2 in region 2 packs to 2 * 65536 + 2 = 131074. The definition of A was replaced
  // first, since its own self-reference would otherwise be reported.
  EXPECT_EQ(packed, b * 65536 + 2);
  EXPECT_EQ(params_packed_param(packed), b);
  EXPECT_EQ(params_packed_region(packed), 2);
}

TEST_F(Params, CyclesThroughOtherParametersAreReportedAndTheOrderEnds) {
  // A = B, B = A
  int32_t a = make("A"), b = make("B");
  params_define_param(list_, a, 0, 0, pref(b));
  params_define_param(list_, b, 0, 0, pref(a));
  // Both are on the cycle and the lower number is reported. The walk has to stop at a parameter
  // already met, or the order would never end.
  EXPECT_EQ(params_param_dependencies(list_), a * 65536);
  EXPECT_EQ(order_of(list_).size(), 2u) << "each parameter once";

  // A = B, B = C + D, C = 2 A, D = 1: A is the first in its own closure
  int32_t c = make("C"), d = make("D");
  params_define_param(list_, b, 0, 0, add(pref(c), pref(d)));
  params_define_param(list_, c, 0, 0, mul(num(2), pref(a)));
  params_define_param(list_, d, 0, 0, num(1));
  EXPECT_EQ(params_param_dependencies(list_), a * 65536);
  std::vector<int32_t> order = order_of(list_);
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(order[0], d) << "the parameter outside the cycle comes first";

  // Cut the cycle: C = 2 D
  params_define_param(list_, c, 0, 0, mul(num(2), pref(d)));
  // Redefining C is enough to clear the report, because each call works from the definitions as
  // they stand. The order is now fully determined: D, C, B, A.
  EXPECT_EQ(params_param_dependencies(list_), 0);
  EXPECT_EQ(order_of(list_), (std::vector<int32_t>{d, c, b, a}));
}

TEST_F(Params, CycleThroughARegionalDefinitionNamesThatRegion) {
  // A = 1, in region 4 A = B; B = A + 1
  int32_t a = make("A"), b = make("B");
  params_define_param(list_, a, 0, 0, num(1));
  params_define_param(list_, a, 4, 0, pref(b));
  params_define_param(list_, b, 0, 0, add(pref(a), num(1)));
  // The cycle closes just where the region 4 definition of A is in force, so the region is part of
  // the answer: 65536 + 4 = 65540.
  EXPECT_EQ(params_param_dependencies(list_), a * 65536 + 4);
}

TEST_F(Params, RecursiveDefinitionIsFoundAtTheDefinition) {
  int32_t a = make("A"), b = make("B"), c = make("C");
  params_define_param(list_, a, 0, 0, located(add(pref(c), num(1)), 12));
  params_define_param(list_, b, 0, 0, located(pref(a), 13));
  params_define_param(list_, c, 0, 0, located(pref(b), 14));
  params_recursion found = params_check_dependencies(list_);
  // All three are on the cycle, and the answer is the lowest number with the line of its own
  // definition, 12, not the line of the definition that closes the cycle.
  EXPECT_EQ(found.param, a);
  EXPECT_EQ(found.where.line, 12);

  // A definition in a region is found at its own line.
  params_define_param(list_, a, 0, 0, located(num(1), 20));
  params_define_param(list_, a, 3, 0, located(mul(pref(c), num(2)), 21));
  found = params_check_dependencies(list_);
  EXPECT_EQ(found.region, 3);
  EXPECT_EQ(found.where.line, 21);

  // Position taken from inside the tree when its top has none.
  params_define_param(list_, a, 3, 0, mul(located(pref(a), 22), num(2)));
  EXPECT_EQ(params_check_dependencies(list_).where.line, 22);

  params_define_param(list_, a, 3, 0, num(5));
  EXPECT_EQ(params_check_dependencies(list_).param, 0) << "nothing is recursive now";
}

// ---- Recursion among the definitions in force at each place ---------------------------

// One definition of a script: parameter letter (A is parameter 1), where it stands, the
// parameters its expression names (none: a constant) and its line.
struct placed_def {
  char param;
  int32_t region, layer;
  // Each letter stands for one parameter and several are added together: "AD" builds A + D.
  const char* uses;
  int32_t line;
};

struct recursion_script {
  const char* what;
  std::vector<placed_def> defs;
  // When nothing is reported, the region, layer and line that follow are written as 0.
  char reported;  // 0: the script is accepted
  int32_t region, layer, line;
};

TEST_F(Params, RecursionIsJudgedAmongTheDefinitionsInForceAtOnePlace) {
  // At one place a layer definition replaces the region's, which replaces the global one, and a
  // cycle counts if it closes among those. In the first script region 1 has A = B with B constant
  // and region 2 has B = A with A constant; joining all definitions would wrongly give a cycle.
  // The place expected is where the reported definition stands, which can be global for a cycle
  // that closes in region 2. Self-references come first, then the lowest parameter.
  const recursion_script scripts[] = {
      {"each region borrows the other's global definition",
       {{'A', 0, 0, "", 1}, {'B', 0, 0, "", 2}, {'A', 1, 0, "B", 3}, {'B', 2, 0, "A", 4}},
       0,
       0,
       0,
       0},
      {"each layer borrows the other's region definition",
       {{'A', 0, 0, "", 1},
        {'B', 0, 0, "", 2},
        {'A', 1, 1, "B", 3},
        {'B', 2, 1, "A", 4},
        {'B', 1, 2, "A", 5}},
       0,
       0,
       0,
       0},
      {"a region definition that replaces a recursive global one still leaves it global",
       {{'A', 0, 0, "B", 1}, {'B', 0, 0, "A", 2}, {'A', 1, 0, "", 3}},
       'A',
       0,
       0,
       1},
      {"A = B, B = A", {{'A', 0, 0, "B", 1}, {'B', 0, 0, "A", 2}}, 'A', 0, 0, 1},
      {"two-cycle reported at its lowest member, not at the one defined first",
       {{'B', 0, 0, "C", 1}, {'C', 0, 0, "B", 2}, {'A', 0, 0, "", 3}},
       'B',
       0,
       0,
       1},
      {"three-parameter cycle",
       {{'A', 0, 0, "B", 1}, {'B', 0, 0, "C", 2}, {'C', 0, 0, "AD", 3}, {'D', 0, 0, "", 4}},
       'A',
       0,
       0,
       1},
      {"a parameter that only leads into a cycle is not on it",
       {{'A', 0, 0, "B", 1}, {'B', 0, 0, "C", 2}, {'C', 0, 0, "D", 3}, {'D', 0, 0, "B", 4}},
       'B',
       0,
       0,
       2},
      {"cycle only in region 2, at region 2's definition",
       {{'A', 0, 0, "", 1}, {'B', 0, 0, "A", 2}, {'A', 1, 0, "", 3}, {'A', 2, 0, "B", 4}},
       'A',
       2,
       0,
       4},
      {"cycle only in region 2, at the global definition in force there",
       {{'A', 0, 0, "B", 1}, {'B', 0, 0, "", 2}, {'B', 2, 0, "A", 3}},
       'A',
       0,
       0,
       1},
      {"cycle only in layer 2 of region 3",
       {{'A', 0, 0, "", 1},
        {'B', 0, 0, "A", 2},
        {'A', 3, 0, "", 3},
        {'A', 3, 2, "B", 4},
        {'A', 1, 2, "", 5}},
       'A',
       3,
       2,
       4},
      {"cycle through a layer definition and a region definition",
       {{'A', 0, 0, "", 1}, {'B', 0, 0, "", 2}, {'B', 4, 0, "A", 3}, {'A', 4, 1, "B", 4}},
       'A',
       4,
       1,
       4},
      {"region definitions stay in force for the region as a whole",
       {{'A', 0, 0, "", 1},
        {'B', 0, 0, "", 2},
        {'A', 1, 0, "B", 3},
        {'B', 1, 0, "A", 4},
        {'A', 1, 1, "", 5}},
       'A',
       1,
       0,
       3},
      {"the lowest recursive parameter wins over the first recursive place",
       {{'A', 0, 0, "", 1},
        {'B', 0, 0, "", 2},
        {'C', 0, 0, "", 3},
        {'B', 1, 0, "C", 4},
        {'C', 1, 0, "B", 5},
        {'A', 2, 0, "C", 6},
        {'C', 2, 0, "A", 7}},
       'A',
       2,
       0,
       6},
      {"A = A + 1", {{'A', 0, 0, "A", 1}}, 'A', 0, 0, 1},
      {"self-reference in a region", {{'A', 0, 0, "", 1}, {'A', 3, 0, "A", 2}}, 'A', 3, 0, 2},
      {"self-reference in a layer", {{'A', 0, 0, "", 1}, {'A', 2, 1, "A", 2}}, 'A', 2, 1, 2},
      {"a self-reference wins over a longer cycle",
       {{'A', 0, 0, "B", 1}, {'B', 0, 0, "A", 2}, {'C', 0, 0, "", 3}, {'C', 2, 0, "BC", 4}},
       'C',
       2,
       0,
       4},
      {"a layer self-reference wins over a longer cycle",
       {{'A', 0, 0, "B", 1}, {'B', 0, 0, "A", 2}, {'C', 0, 0, "", 3}, {'C', 2, 3, "C", 4}},
       'C',
       2,
       3,
       4},
      {"a self-reference that a region replaces is still reported",
       {{'A', 0, 0, "A", 1}, {'A', 1, 0, "", 2}},
       'A',
       0,
       0,
       1},
  };
  for (const recursion_script& script : scripts) {
    SCOPED_TRACE(script.what);
    params list{};
    int32_t count = 0;
    // The highest letter sets the count, so the definitions may come in any order: a script that
    // starts with B still gets A as parameter 1.
    for (const placed_def& d : script.defs) count = std::max(count, d.param - 'A' + 1);
    for (int32_t n = 1; n <= count; ++n) {
      const char name[2] = {static_cast<char>('A' + n - 1), '\0'};
      params_new_param(list, name);
    }
    for (const placed_def& d : script.defs) {
      trees* t = nullptr;
      for (const char* u = d.uses; *u != '\0'; ++u)
        t = t == nullptr ? pref(*u - 'A' + 1) : add(t, pref(*u - 'A' + 1));
      // No letters means a constant. Its value is the line number, which merely has to be some
      // number.
      if (t == nullptr) t = num(d.line);
      params_define_param(list, d.param - 'A' + 1, d.region, d.layer, located(t, d.line));
    }
    // Starts at -1 so that an expected layer of 0 shows that the call wrote it.
    int32_t layer = -1;
    int32_t packed = params_param_dependencies(list, &layer);
    EXPECT_EQ(order_of(list).size(), static_cast<size_t>(count)) << "each parameter once";
    if (script.reported == 0) {
      EXPECT_EQ(packed, 0);
      EXPECT_EQ(layer, 0);
      if (packed == 0) {
        EXPECT_EQ(params_check_dependencies(list).param, 0);
      }
    } else {
      EXPECT_EQ(params_packed_param(packed), script.reported - 'A' + 1);
      EXPECT_EQ(params_packed_region(packed), script.region);
      EXPECT_EQ(layer, script.layer);
      params_recursion found = params_check_dependencies(list);
      EXPECT_EQ(found.param, script.reported - 'A' + 1);
      // The line settles which definition was picked, and ties this answer to the region and layer
      // reported by the call above.
      EXPECT_EQ(found.where.line, script.line);
    }
    params_free(list);
  }
}

TEST_F(Params, LongChainsAreOrderedAndLongCyclesReported) {
  // P1 = P2 + 1, P2 = P3 + 1, ..., P5000 = 1
  constexpr int32_t n = 5000;
  for (int32_t i = 1; i <= n; ++i) make("P");
  // Each parameter needs the next one, so the first walk goes 5000 deep and the order comes out
  // reversed: position 0 holds 5000 and the last position holds 1.
  for (int32_t i = 1; i < n; ++i) params_define_param(list_, i, 0, 0, add(pref(i + 1), num(1)));
  params_define_param(list_, n, 0, 0, located(num(1), 7));
  EXPECT_EQ(params_param_dependencies(list_), 0);
  std::vector<int32_t> order = order_of(list_);
  ASSERT_EQ(order.size(), static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) ASSERT_EQ(order[static_cast<size_t>(i)], n - i);
  EXPECT_EQ(list_.at(1).depends.length, n - 1);
  EXPECT_EQ(list_.at(1).depends(1), 2);
  EXPECT_EQ(list_.at(1).depends(n - 1), n);
  EXPECT_EQ(list_.at(n - 1).depends.length, 1);

  // Closed only in region 6: P5000 = P1 there. P1 has its global definition in force.
  params_define_param(list_, 1, 0, 0, located(add(pref(2), num(1)), 9));
  params_define_param(list_, n, 6, 0, pref(1));
  EXPECT_EQ(params_check_dependencies(list_).where.line, 9);
  EXPECT_EQ(list_.at(1).depends.length, n) << "on the cycle, P1 lists itself";
  EXPECT_EQ(list_.at(n).depends.length, n);
  EXPECT_EQ(order_of(list_).size(), static_cast<size_t>(n));
}

// ---- Printing and freeing -----------------------------------------------------------

TEST_F(Params, PrintShowsEveryPlaceUnderItsLabel) {
  int32_t a = make("A");
  make("B");
  params_define_param(list_, a, 0, 0, num(1));
  params_define_param(list_, a, 2, 0, num(2));
  params_define_param(list_, a, 2, 3, num(3));
  std::string text = capture([&](FILE* f) { params_print_params(f, list_); });
  // The header counts parameters, not definitions: B has none and is still included.
  EXPECT_EQ(text.rfind("\n 2 PARAMETERS\n", 0), 0u) << text;
  // The positions are compared to fix the order: the global, region and layer forms of A, then B.
  // A parameter without a definition prints NIL under its global label.
  size_t g = text.find("(GLOBAL) A\n");
  size_t r = text.find("(REGION 2) A\n");
  size_t l = text.find("(LAYER 3)(REGION 2) A\n");
  size_t gb = text.find("(GLOBAL) B\nNIL");
  EXPECT_NE(g, std::string::npos);
  EXPECT_LT(g, r);
  EXPECT_LT(r, l);
  EXPECT_LT(l, gb);
}

TEST_F(Params, FreeingWritesLayerFormsToTheDebugFile) {
  int32_t a = make("A");
  params_define_param(list_, a, 0, 0, num(1));
  params_define_param(list_, a, 2, 1, num(2));
  params_define_param(list_, a, 3, 2, num(3));
  // Expanded forms are owned by the list as well. The pool has to reach 0 at the end, so freeing
  // must cover these as well as the written definitions.
  params_define_expanded_param(list_, a, 0, num(4));
  params_define_expanded_param(list_, a, 2, num(5));
  tabledat_resize(list_.tables, 2, 8);
  strings_copyto(list_.tables.at(2).name, "heat");
  std::string text = debug_text([&] { params_free(list_); });
  // The label puts the layer first: region 2, layer 1 is written as [1,2].
  EXPECT_NE(text.find("LAYERFORM[1,2]"), std::string::npos) << text;
  EXPECT_NE(text.find("LAYERFORM[2,3]"), std::string::npos) << text;
  // TearDown calls params_free on this list once more, so freeing must leave it as an empty list.
  EXPECT_EQ(list_.count, 0);
  EXPECT_EQ(list_.capacity, 0);
  EXPECT_EQ(pool_.live, 0);
}

}  // namespace
