// The formula record and its lists: equations, initial values, constraints, loops, and the
// release of everything a script defined.
#include <gtest/gtest.h>

#include "defs_fixture.h"
#include "symbolic/formulas.h"

using namespace tb;

namespace {

// Every test works on the lists inside one formula record. Trees handed to a define call belong to
// the record from then on, so TearDown frees it before the base fixture checks that the pool is
// empty; the counts of live nodes in the tests rest on the same rule.
class Formulas : public DefsTest {
 protected:
  void TearDown() override {
    formulas_free(f_);
    DefsTest::TearDown();
  }
  formulas f_{};
};

// ---- Equations and initial values ---------------------------------------------------

TEST_F(Formulas, InitialValuesGrowInStepsOfEightToTheVariable) {
  trees_vector& init = f_.initials;
  // The variable number is the index. Defining number 5 first makes the length 5 and rounds the
  // capacity up to 8; entries 1 to 4 exist but stay null.
  eqns_define_initial(init, 5, num(5));
  EXPECT_EQ(init.length, 5);
  EXPECT_EQ(init.capacity, 8);
  for (int32_t k = 1; k <= 4; ++k) EXPECT_EQ(init[k], nullptr) << k;
  EXPECT_EQ(init[5]->value, 5);
  eqns_define_initial(init, 2, num(2));
  EXPECT_EQ(init.length, 5) << "a lower variable leaves the length";
  // 17 needs a third step of eight, so the capacity becomes 24; the trees already stored have to
  // survive the move.
  eqns_define_initial(init, 17, num(17));
  EXPECT_EQ(init.length, 17);
  EXPECT_EQ(init.capacity, 24);
  EXPECT_EQ(init[5]->value, 5);
  eqns_define_initial(init, 5, add(X(), num(1)));  // the earlier tree goes
  // Left are num(2) and num(17) with one node each and x+1 with three; the old num(5) was freed.
  EXPECT_EQ(pool_.live, 2 + 3);
  // Variables count from 1. The tree is null so that the failing call leaves no node behind in the
  // pool.
  EXPECT_EQ(fatal_message([&] { eqns_define_initial(init, 0, nullptr); }), "UNDEFINED VARIABLE");
}

TEST_F(Formulas, EquationDefinitionsReplaceAndFreeTheirTrees) {
  eqns& list = f_.equations;
  int32_t n = eqns_new_equation(list);
  EXPECT_EQ(n, 1);
  trees* first = sub(X(), num(1));
  eqns_define_equation(list, n, first);
  EXPECT_EQ(list.at(n).tree, first);
  EXPECT_EQ(list.at(n).tree2, nullptr);
  trees* second = var(1);
  // The two-tree form replaces the whole definition: the three nodes of x-1 go, and num(2) and the
  // variable remain.
  eqns_define_equation(list, n, num(2), second);
  EXPECT_EQ(list.at(n).tree2, second);
  EXPECT_EQ(pool_.live, 2) << "the first equation tree was freed";
  eqns_define_equation(list, n, num(3));
  EXPECT_EQ(list.at(n).tree2, nullptr) << "the one-tree form clears the second";
  // Both trees of the earlier definition were freed, not only the first, which leaves just num(3).
  EXPECT_EQ(pool_.live, 1);
}

TEST_F(Formulas, EquationTreeAndItsComponents) {
  eqns& list = f_.equations;
  int32_t n = eqns_new_equation(list);
  trees* whole = num(0);
  eqns_define_equation(list, n, whole);
  trees* c1 = X();
  trees* c2 = Y();
  // Components are appended next to the whole tree and are owned by the record too.
  trees_one_more(list.at(n).vectors.components, c1);
  trees_one_more(list.at(n).vectors.components, c2);
  // Selector 0 gives the whole tree and selectors from 1 give the components in the order they
  // were appended.
  EXPECT_EQ(eqns_find_equation_tree(list, n, 0), whole);
  EXPECT_EQ(eqns_find_equation_tree(list, n, 1), c1);
  EXPECT_EQ(eqns_find_equation_tree(list, n, 2), c2);
  // A component past the end gives null, while an equation number past the end is fatal.
  EXPECT_EQ(eqns_find_equation_tree(list, n, 3), nullptr);
  EXPECT_EQ(fatal_message([&] { eqns_find_equation_tree(list, 2, 0); }), "UNDEFINED EQUATION");
}

TEST_F(Formulas, ListsGrowInTheirOwnSteps) {
  // Each count goes one past a full step: the 9th equation brings 16 (steps of 8), the 5th
  // constraint 8 (steps of 4) and the 33rd loop 64 (steps of 32).
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(eqns_new_equation(f_.equations), i);
  EXPECT_EQ(f_.equations.capacity, 16);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(constrn_new_constraint(f_.constraints), i);
  EXPECT_EQ(f_.constraints.capacity, 8);
  strings name{};
  strings_copyto(name, "i");
  for (int i = 1; i <= 33; ++i) forloops_new_forloop(f_.loops, name, i, 10, 1, textloc{});
  EXPECT_EQ(f_.loops.capacity, 64);
  EXPECT_EQ(f_.loops.depth, 33);
  strings_free(name);
}

TEST_F(Formulas, ConstraintDefinitionReplacesItsTree) {
  int32_t n = constrn_new_constraint(f_.constraints);
  constrn_define_constraint(f_.constraints, n, sub(X(), num(1)));
  constrn_define_constraint(f_.constraints, n, num(2));
  // The three nodes of x-1 were freed when num(2) took their place.
  EXPECT_EQ(pool_.live, 1);
  EXPECT_EQ(f_.constraints.at(n).tree->value, 2);
  EXPECT_EQ(fatal_message([&] { constrn_define_constraint(f_.constraints, 3, nullptr); }),
            "UNDEFINED CONSTRAINT");
}

// ---- Loops --------------------------------------------------------------------------

TEST_F(Formulas, LoopStackKeepsItsRecordsAndItsArray) {
  forloops& s = f_.loops;
  strings name{};
  strings_copyto(name, "i");
  forloops_new_forloop(s, name, 1.0, 10.0, 2.0, textloc{1, 4, 9});
  // The buffer is overwritten for the second loop and freed before the records are read, so each
  // record has to hold its own copy of the name.
  strings_copyto(name, "j");
  forloops_new_forloop(s, name, -3.0, 0.0, 1.0, textloc{1, 8, 10});
  strings_free(name);
  ASSERT_EQ(s.depth, 2);
  const forloops_rec& inner = s.at(2);
  EXPECT_STREQ(strings_text(inner.name), "j");
  // The running value of a new loop begins at its start value.
  EXPECT_EQ(inner.value, -3.0);
  EXPECT_EQ(inner.start, -3.0);
  EXPECT_EQ(inner.second, 0.0);
  EXPECT_EQ(inner.third, 1.0);
  EXPECT_EQ(inner.position.line, 10);
  EXPECT_EQ(inner.position.column, 8);
  // Taken before the pops, to show afterwards that they only lower the depth and neither free nor
  // move the array.
  forloops_rec* array = s.data;
  forloops_pop(s);
  EXPECT_EQ(s.depth, 1);
  forloops_pop(s);
  EXPECT_EQ(s.depth, 0);
  EXPECT_EQ(s.data, array) << "the array stays for reuse";
  EXPECT_EQ(s.capacity, 32);
  forloops_pop(s);  // an empty stack stays empty
  EXPECT_EQ(s.depth, 0);
}

// ---- The whole record ---------------------------------------------------------------

TEST_F(Formulas, FreeingTheRecordReleasesEverythingItHolds) {
  // Uses a record of its own on the heap, apart from f_, and puts something into each kind of
  // list. Anything the release overlooks shows up as a live node here or as missing record bytes
  // in the base TearDown.
  formulas* f = formulas_new();
  int32_t p = params_new_param(f->parameters, "K");
  params_define_param(f->parameters, p, 0, 0, add(X(), num(1)));
  params_define_param(f->parameters, p, 2, 1, num(3));
  tabledat_resize(f->parameters.tables, 1, 8);
  arrays_new(f->parameters.tables.at(1).table.axis[0], 3);
  params_param_dependencies(f->parameters);
  for (eqns* list : {&f->equations, &f->equations2}) {
    int32_t n = eqns_new_equation(*list);
    eqns_define_equation(*list, n, sub(var(1), num(2)), num(3));
    trees_one_more(list->at(n).vectors.further_trees, X());
    // This is a list of lists: entry 1 must exist before a tree can be appended to it, and the
    // release has to go down both levels.
    trees_resize(list->at(n).nested[4], 1, 1);
    trees_one_more(list->at(n).nested[4][1], Y());
    strings_copyto(list->at(n).text[1], "name");
  }
  eqns_define_initial(f->initials, 2, num(7));
  int32_t b = bcs_new_bc(f->conditions);
  bcs_define_bc(f->conditions, b, num(0), bcs_value, 1);
  int32_t c = constrn_new_constraint(f->constraints);
  constrn_define_constraint(f->constraints, c, num(1));
  trees_one_more(f->constraints.at(c).vectors[2], num(4));
  fits_make_fit(f->fitlist, X(), 1, 0.5, 1);
  strings name{};
  strings_copyto(name, "A");
  int32_t a = arys_new_array(f->arrays, name);
  arys_define_array(f->arrays, a, 1.0);
  forloops_new_forloop(f->loops, name, 1, 2, 1, textloc{});
  strings_free(name);
  // Makes sure the pool really holds nodes, since otherwise the zero after the release would prove
  // nothing.
  EXPECT_GT(pool_.live, 0);
  formulas_free(f);
  // The pointer form also clears the caller's pointer, which is what makes the second call below
  // harmless.
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(pool_.live, 0);
  formulas_free(f);  // null is accepted
}

TEST_F(Formulas, FreeingLeavesAnEmptyReusableRecord) {
  int32_t n = eqns_new_equation(f_.equations);
  eqns_define_equation(f_.equations, n, num(1));
  params_new_param(f_.parameters, "A");
  // The form for a record held by value empties it in place, so f_ can be filled again and
  // TearDown can free it once more.
  formulas_free(f_);
  EXPECT_EQ(f_.equations.count, 0);
  EXPECT_EQ(f_.parameters.count, 0);
  EXPECT_EQ(f_.initials.capacity, 0);
  // Numbering starts over at 1, as in a new record.
  EXPECT_EQ(eqns_new_equation(f_.equations), 1);
}

}  // namespace
