// Parser tables: their size, their internal consistency and the conflicts resolved.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "script/ppde.h"
#include "script/ppde_actions.h"
#include "script/ppde_symbols.h"
#include "script/ppde_tables.h"

namespace {

// The search covers slots 1 to the symbol count inclusive and returns the first match, which
// leaves 0 free to mean "no such name". The table holds names cut to 15 characters, so a longer
// name has to be passed in its cut form to be found.
int symbol_number(const char* name) {
  for (int s = 1; s <= ppde_tables_symbol_count; ++s)
    if (std::strcmp(ppde_tables_symbol_names[s], name) == 0) return s;
  return 0;
}

bool in_lookahead(int set, int symbol) {
  // A look-ahead set is a bit string in 32-bit words, with the lowest symbol in the highest bit of
  // each word. Symbol 47 sits in word 47 >> 5 = 1 at bit 47 & 31 = 15, so its mask is 0x80000000
  // >> 15 = 0x00010000. Counting bits from the low end would test a different symbol.
  return (ppde_tables_lookahead[set][symbol >> 5] & (0x80000000u >> (symbol & 31))) != 0;
}

TEST(ParserTables, SizesOfTheGrammar) {
  EXPECT_EQ(ppde_tables_state_count, 593);
  EXPECT_EQ(ppde_tables_lookahead_count, 44);
  EXPECT_EQ(ppde_tables_pair_count, 6287);
  EXPECT_EQ(ppde_tables_production_count, 488);
  // One more than the number of productions, because the numbering has a gap at 9. Loops over
  // productions therefore run to this number and skip entries of length 0.
  EXPECT_EQ(ppde_tables_last_production, 489);
  EXPECT_EQ(ppde_tables_symbol_count, 293);
  EXPECT_EQ(ppde_tables_action_count, 276);
  EXPECT_EQ(ppde_tables_error_symbol, 2047);
}

TEST(ParserTables, SymbolNumbersAndNames) {
  const std::pair<int, const char*> fixed[] = {
      {1, "<eof>"},          {2, "<ident>"},       {3, "<integer>"},
      {5, "<string>"},       {6, "<float>"},       {12, "("},
      {23, "<equal>"},       {33, "<power>"},      {37, "<func.ident>"},
      {38, "<array.ident>"}, {39, "ALIAS"},        {47, "BATCH"},
      {91, "@LAMBDA"},       {148, "@VOLJ"},       {151, "ZOOM"},
      {152, "<conic.seg>"},  {153, "<descriptor>"}};
  for (auto [n, name] : fixed) EXPECT_STREQ(ppde_tables_symbol_names[n], name) << n;
  // Names longer than the table's room are cut to 15 characters.
  for (int s = 1; s <= ppde_tables_symbol_count; ++s)
    EXPECT_LE(std::strlen(ppde_tables_symbol_names[s]), 15u);
  // The argument is exactly 15 characters long, the form left after the cut.
  EXPECT_NE(symbol_number("<explicit.defin"), 0);
}

TEST(ParserTables, ProductionsAsTheGrammarGivesThem) {
  struct row {
    int number, code, length;
    const char* lhs;
  };
  // The last row, for example, says that production 76 runs code 36 over nine items, from
  // COORDINATES to the closing parenthesis.
  const row rows[] = {{1, 1, 2, "<descriptor>"},   {7, 5, 2, "<descriptor>"},
                      {8, 6, 1, "<end_key>"},      {15, 8, 1, "<batchlist>"},
                      {24, 13, 4, "<unquoted>"},   {52, 24, 7, "<select>"},
                      {76, 36, 9, "<coordinates>"}};
  for (const auto& r : rows) {
    const auto& p = ppde_tables_productions[r.number];
    EXPECT_EQ(p.code, r.code) << r.number;
    EXPECT_EQ(p.length, r.length) << r.number;
    EXPECT_STREQ(ppde_tables_symbol_names[p.lhs], r.lhs) << r.number;
  }
  // Production 9 is not part of the grammar.
  EXPECT_EQ(ppde_tables_productions[9].length, 0);
  EXPECT_STREQ(ppde_tables_routine_names[1], "rdomain_end_key");
  // Every code has its routine but 7, whose only production is not part of the grammar;
  // 275 reports an unquoted batch name that runs into a number; 276 refuses a SPLINE path.
  EXPECT_STREQ(ppde_tables_routine_names[275], "rdbatch_batchcut");
  EXPECT_STREQ(ppde_tables_routine_names[276], "rdomain_spline");
  for (int c = 1; c <= ppde_tables_action_count; ++c)
    EXPECT_EQ(std::strlen(ppde_tables_routine_names[c]) > 0, c != 7) << c;
}

// The install step binds each action code of the grammar to one routine, the one the grammar
// names, and no routine to two codes; a code no production has stays without one.
TEST(ParserTables, EveryActionCodeIsBoundToExactlyOneRoutine) {
  // The bindings are set and read without a parse context, so they outlast a single test. They are
  // saved here and put back at the end. Code 0 is saved too, so that before[c] belongs to code c.
  std::vector<ppde_action> before;
  for (int c = 0; c <= ppde_tables_action_count; ++c)
    before.push_back(ppde_get_action(static_cast<uint16_t>(c)));
  ppde_bind_actions();
  // Collects the codes that productions really use. Code 0 marks a reduction without a routine, so
  // it needs no binding and stays out. The set folds together productions that share a code.
  std::set<int> used;
  for (int p = 1; p <= ppde_tables_last_production; ++p)
    if (ppde_tables_productions[p].length > 0 && ppde_tables_productions[p].code != 0)
      used.insert(ppde_tables_productions[p].code);
  EXPECT_EQ(static_cast<int>(used.size()), ppde_tables_action_count - 1);  // all but 7
  std::map<ppde_action, int> code_of;
  for (int c = 1; c <= ppde_tables_action_count; ++c) {
    const ppde_action bound = ppde_get_action(static_cast<uint16_t>(c));
    if (used.count(c) == 0) {
      EXPECT_EQ(bound, nullptr) << c;
      continue;
    }
    ASSERT_NE(bound, nullptr) << "action code " << c << " (" << ppde_tables_routine_names[c] << ")";
    EXPECT_EQ(bound, ppde_tables_actions[c]) << c;
    // emplace leaves an existing entry alone. If a routine is already present, fresh is false and
    // at->second is the earlier code, so the message can name both.
    auto [at, fresh] = code_of.emplace(bound, c);
    EXPECT_TRUE(fresh) << ppde_tables_routine_names[c] << " under codes " << at->second << " and "
                       << c;
  }
  EXPECT_EQ(ppde_tables_actions[1], &rdomain_end_key);
  EXPECT_EQ(ppde_tables_actions[276], &rdomain_spline);
  // Starts at 1 because ppde_set_action treats code 0 as a fatal error.
  for (int c = 1; c <= ppde_tables_action_count; ++c)
    ppde_set_action(static_cast<uint16_t>(c), before[static_cast<size_t>(c)]);
}

// The enum of the terminals numbers them as the name table does.
TEST(ParserTables, SymbolEnumMatchesTheNames) {
  const std::pair<uint16_t, const char*> named[] = {{ppde_sym_eof, "<eof>"},
                                                    {ppde_sym_ident, "<ident>"},
                                                    {ppde_sym_lparen, "("},
                                                    {ppde_sym_caret, "^"},
                                                    {ppde_sym_and, "<and>"},
                                                    {ppde_word_and, "AND"},
                                                    {ppde_sym_func_ident, "<func.ident>"},
                                                    {ppde_word_mesh_density, "MESH_DENSITY"},
                                                    {ppde_word_lambda, "@LAMBDA"},
                                                    {ppde_word_zoom, "ZOOM"},
                                                    {ppde_sym_conic_seg, "<conic.seg>"}};
  for (auto [s, name] : named) EXPECT_STREQ(ppde_tables_symbol_names[s], name) << s;
  EXPECT_EQ(ppde_word_batch, 47);
  // The next number, 153, is <descriptor>, the first nonterminal.
  EXPECT_EQ(ppde_last_terminal, 152);
}

TEST(ParserTables, EveryPairAndStateIsInRange) {
  std::set<int> used_sets;
  // Pairs used by the states before this one. A state owns the pairs base + 1 to base + count, so
  // its base must equal this sum; a gap or an overlap between two states shows up here.
  int total = 0;
  for (int s = 1; s <= ppde_tables_state_count; ++s) {
    const auto& st = ppde_tables_states[s];
    ASSERT_GT(st.count, 0) << "state " << s;
    ASSERT_LE(st.reduces, st.count);
    EXPECT_EQ(st.base, total) << "pairs of consecutive states are consecutive";
    total += st.count;
    for (int i = st.base + 1; i <= st.base + st.count; ++i) {
      int sym = ppde_tables_pair_symbol[i], target = ppde_tables_pair_target[i];
      // The error symbol, 2047, lies far above the ordinary numbers and has to be admitted
      // separately.
      EXPECT_TRUE((sym >= 1 && sym <= ppde_tables_symbol_count) || sym == ppde_tables_error_symbol);
      // The reductions come first among a state's pairs, and the target's meaning depends on that
      // position. With base 10, reduces 2 and count 5, pairs 11 and 12 name productions and pairs
      // 13 to 15 name states. Target 0 is allowed only among the reductions, where it means
      // acceptance.
      if (i - st.base <= st.reduces) {
        EXPECT_LE(target, ppde_tables_last_production);
        if (target != 0) {
          EXPECT_GT(ppde_tables_productions[target].length, 0) << "state " << s;
        }
      } else {
        EXPECT_GE(target, 1);
        EXPECT_LE(target, ppde_tables_state_count);
      }
      // Symbols of one state are unique.
      for (int j = st.base + 1; j < i; ++j)
        EXPECT_NE(ppde_tables_pair_symbol[j], sym) << "state " << s;
    }
    // Look-ahead set 0 means that the state has none, and its look-ahead production is then not
    // examined.
    if (st.lookahead != 0) {
      EXPECT_LE(st.lookahead, ppde_tables_lookahead_count);
      EXPECT_GT(ppde_tables_productions[st.lookahead_production].length, 0);
      used_sets.insert(st.lookahead);
    }
  }
  EXPECT_EQ(total, ppde_tables_pair_count);
  // The numbers gathered are nonzero and at most the count, so an equal size means that no set is
  // left without a state.
  EXPECT_EQ(static_cast<int>(used_sets.size()), ppde_tables_lookahead_count);
}

TEST(ParserTables, StartStateWantsBatchFirstAndAcceptsTheDescriptor) {
  const auto& st = ppde_tables_states[1];
  EXPECT_EQ(ppde_tables_pair_symbol[st.base + 1], 47);  // BATCH, the "wanted" of an empty script
  bool accepts = false;
  for (int i = st.base + 1; i <= st.base + st.reduces; ++i)
    if (ppde_tables_pair_symbol[i] == 153 && ppde_tables_pair_target[i] == 0) accepts = true;
  EXPECT_TRUE(accepts);
  // <eof> alone is no script: state 1 has no pair and no look-ahead reduction on it.
  for (int i = st.base + 1; i <= st.base + st.count; ++i) EXPECT_NE(ppde_tables_pair_symbol[i], 1);
  // The set number is tested first, so set 0 is never looked up.
  EXPECT_FALSE(st.lookahead != 0 && in_lookahead(st.lookahead, 1));
}

TEST(ParserTables, ConflictsResolvedAsShiftAreListed) {
  std::vector<std::string> got;
  for (int i = 0; i < ppde_tables_conflict_count; ++i) got.emplace_back(ppde_tables_conflicts[i]);
  ASSERT_EQ(got.size(), 8u);
  int else_conflicts = 0;
  for (const auto& c : got) {
    EXPECT_NE(c.find("shift/reduce conflict on "), std::string::npos) << c;
    EXPECT_NE(c.find(" resolved as shift over production "), std::string::npos) << c;
    if (c.find(" on ELSE ") != std::string::npos) ++else_conflicts;
  }
  EXPECT_EQ(else_conflicts, 2);  // the open ELSE of the two conditional forms
  // A state whose look-ahead set holds a symbol it also shifts is one of the listed ones.
  int overlaps = 0;
  for (int s = 1; s <= ppde_tables_state_count; ++s) {
    const auto& st = ppde_tables_states[s];
    if (st.lookahead == 0) continue;
    // The bound of 160 keeps the lookup within words 0 to 4 of a set and still covers the
    // terminals, which end at 152. It also keeps out the error symbol, which would index word 63.
    for (int i = st.base + 1; i <= st.base + st.count; ++i)
      if (ppde_tables_pair_symbol[i] < 160 &&
          in_lookahead(st.lookahead, ppde_tables_pair_symbol[i])) {
        // Counts symbols, not states: a state with two such symbols adds two, just as each listed
        // conflict names one symbol.
        ++overlaps;
      }
  }
  EXPECT_EQ(overlaps, 8);
}

}  // namespace
