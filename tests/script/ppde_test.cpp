// Parser engine: reductions in order with their items, look-ahead items, errors and release.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "action_binding.h"
#include "runtime/debug.h"
#include "script/ppde.h"
#include "script/ppde_tables.h"
#include "test_support.h"

namespace {

// ---- A reader over a list of symbol names; token k has line k and text "tk" ----------------

std::vector<uint16_t> input;
size_t next_input = 0;

uint16_t symbol_of(const std::string& name) {
  for (int s = 1; s <= ppde_tables_symbol_count; ++s)
    if (name == ppde_tables_symbol_names[s]) return static_cast<uint16_t>(s);
  ADD_FAILURE() << "no symbol " << name;
  return 0;
}

uint16_t list_reader(parsectx&, ppde_item& item) {
  uint16_t s = next_input < input.size() ? input[next_input] : 1;
  ++next_input;
  item.value.symbol = static_cast<uint8_t>(s);
  item.value.position = textloc{1, 1, static_cast<int32_t>(next_input)};
  strings_copyto(item.value.text, ("t" + std::to_string(next_input)).c_str());
  return s;
}

// ---- Recording actions: the code, and the line and text of every right-side item ----------

struct reduction {
  int code;
  std::vector<int> lines;
  std::vector<std::string> texts;
  size_t read;  // symbols read when the routine ran
};
std::vector<reduction> recorded;

template <int Code>
void record(parsectx&, ppde_item& result, ppde_item* const* items, int n) {
  reduction r{Code, {}, {}, next_input};
  for (int k = 1; k <= n; ++k) {
    r.lines.push_back(items[k]->value.position.line);
    r.texts.emplace_back(items[k]->value.text.text != nullptr ? items[k]->value.text.text : "");
  }
  recorded.push_back(r);
  // The result starts as a copy of item 1, string included.
  EXPECT_EQ(result.value.position.line, items[1]->value.position.line);
}

template <int... Codes>
void install_recorders(std::integer_sequence<int, Codes...>) {
  (ppde_set_action(static_cast<uint16_t>(Codes + 1), record<Codes + 1>), ...);
}

struct syntax_error {
  uint16_t state, got, wanted;
  int line;
};

void throwing_report(parsectx&, uint16_t state, const ppde_item& got, uint16_t wanted) {
  throw syntax_error{state, got.symbol, wanted, got.value.position.line};
}

class ParserEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    install_recorders(std::make_integer_sequence<int, 276>{});
    ppde_set_reader(list_reader);
    ppde_set_error(throwing_report);
    recorded.clear();
  }
  void TearDown() override { ppde_release(test_context()); }

  static void parse(const std::string& symbols) {
    input.clear();
    next_input = 0;
    std::istringstream in(symbols);
    for (std::string w; in >> w;) input.push_back(symbol_of(w));
    parse_fresh();
  }

  static std::vector<int> codes() {
    std::vector<int> c;
    for (const auto& r : recorded) c.push_back(r.code);
    return c;
  }
};

TEST_F(ParserEngine, BatchListReducesInOrder) {
  parse("BATCH <string> , <string> <eof>");
  // batchlist1, batchname, batcheck1, batchname, batcheck2, batch.
  EXPECT_EQ(codes(), (std::vector<int>{8, 11, 9, 11, 10, 4}));
  EXPECT_EQ(recorded[4].lines, (std::vector<int>{1, 3, 4}));
  // <batchname> is reduced again into the list at once, with no symbol read in between.
  EXPECT_EQ(recorded[1].read, 2u);
  EXPECT_EQ(recorded[2].read, 2u);
  EXPECT_EQ(ppde_item_count(test_context()), 0);  // every item freed after acceptance
}

TEST_F(ParserEngine, BatchListEndedByEndBehavesAsEndOfFile) {
  parse("BATCH <ident> END");
  EXPECT_EQ(codes(), (std::vector<int>{8, 11, 9, 4}));
}

TEST_F(ParserEngine, ValuesPassThroughReductionsWithoutRoutines) {
  parse("TITLE <string> END <eof>");
  ASSERT_FALSE(recorded.empty());
  // TITLE <=string>: the second item is the string's own item, reduced by code 0.
  EXPECT_EQ(recorded[0].code, 19);
  EXPECT_EQ(recorded[0].lines, (std::vector<int>{1, 2}));
  EXPECT_EQ(recorded[0].texts, (std::vector<std::string>{"t1", "t2"}));
  EXPECT_EQ(recorded.back().code, 2);  // <paragraphs> <end_key> <other>
}

TEST_F(ParserEngine, NineItemsArriveInRightSideOrder) {
  parse("COORDINATES <ident> ( <string> , <string> , <ident> ) END <eof>");
  ASSERT_FALSE(recorded.empty());
  EXPECT_EQ(recorded[0].code, 36);
  EXPECT_EQ(recorded[0].lines, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(recorded[0].texts[7], "t8");
}

TEST_F(ParserEngine, LookAheadReductionKeepsTheLookAheadItem) {
  // "VARIABLES u" is reduced when END is seen; END itself comes back with its own value.
  parse("VARIABLES <ident> END <eof>");
  bool end_key = false;
  for (const auto& r : recorded) {
    if (r.code == 6) {  // <end_key> : END
      end_key = true;
      EXPECT_EQ(r.lines, (std::vector<int>{3}));
      EXPECT_EQ(r.texts, (std::vector<std::string>{"t3"}));
    }
  }
  EXPECT_TRUE(end_key);
}

TEST_F(ParserEngine, EmptyScriptIsASyntaxErrorWantingBatch) {
  std::string path = ::testing::TempDir() + "ppde.dbg";
  ASSERT_TRUE(debug_debug_on(path.c_str()));
  try {
    parse("<eof>");
    ADD_FAILURE() << "an empty script was accepted";
  } catch (const syntax_error& e) {
    EXPECT_EQ(e.state, 1);
    EXPECT_EQ(e.got, 1);
    EXPECT_EQ(e.wanted, 47);
    EXPECT_EQ(e.line, 1);
  }
  debug_debug_off();
  EXPECT_EQ(read_file(path), "ERROR in state 1: GOT: 1(<eof>) WANTED: 47(BATCH)\n");
}

TEST_F(ParserEngine, ErrorPositionIsTheOffendingSymbol) {
  try {
    parse("TITLE <string> TITLE <integer> END");
    ADD_FAILURE() << "accepted";
  } catch (const syntax_error& e) {
    EXPECT_EQ(e.got, symbol_of("<integer>"));
    EXPECT_EQ(e.line, 4);
  }
}

TEST_F(ParserEngine, RejectedSequencesStopAtTheOffendingSymbol) {
  const std::pair<const char*, int> cases[] = {
      {"TITLE <eof>", 2},
      {"SELECT <ident> <equal> END", 4},
      {"BATCH , <eof>", 3},
      {"BATCH <ident> <float> <eof>", 4},  // a name broken by a number needs its rest
      {"COORDINATES <ident> ( <string> , ) END", 6},
      {"TITLE <string> END TITLE <string>", 4},  // nothing but a word or a point after END
      {"<ident> END", 1},
  };
  for (auto [text, at] : cases) {
    try {
      parse(text);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const syntax_error& e) {
      EXPECT_EQ(e.line, at) << text;
    }
    EXPECT_EQ(ppde_item_count(test_context()), 0) << text;
  }
}

TEST_F(ParserEngine, ItemsOfAFailedParseDoNotOutliveIt) {
  for (int i = 0; i < 3; ++i) {
    bool failed = false;
    try {
      parse("BATCH <string> , , <eof>");
    } catch (const syntax_error&) {
      failed = true;
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(ppde_item_count(test_context()), 0);  // released while the error unwound the parse
  }
  parse("BATCH <string> <eof>");
  EXPECT_EQ(ppde_item_count(test_context()), 0);
}

// Addresses of the items the reader filled, in reading order, and of the last right side.
std::vector<const ppde_item*> read_items;
std::vector<const ppde_item*> last_rhs;

uint16_t addressed_reader(parsectx& pc, ppde_item& item) {
  read_items.push_back(&item);
  return list_reader(pc, item);
}

void keep_rhs(parsectx&, ppde_item&, ppde_item* const* items, int n) {
  last_rhs.assign(items + 1, items + n + 1);
}

TEST_F(ParserEngine, RightSideItemsAreRecycledTopFirst) {
  read_items.clear();
  ppde_set_reader(addressed_reader);
  ppde_set_action(19, keep_rhs);  // <title> : TITLE <=string>
  parse("TITLE <string> END <eof>");
  ASSERT_EQ(last_rhs.size(), 2u);
  ASSERT_GE(read_items.size(), 3u);
  // After the reduction the free list holds the string's item, then TITLE's: END is read
  // into the former top item of the right side.
  EXPECT_EQ(read_items[2], last_rhs[1]);
  EXPECT_NE(read_items[2], last_rhs[0]);
}

TEST_F(ParserEngine, WithoutARoutineTheResultIsItemOne) {
  ppde_set_action(19, nullptr);
  parse("TITLE <string> END <eof>");
  for (const auto& r : recorded) EXPECT_NE(r.code, 19);
  EXPECT_EQ(recorded.back().code, 2);
}

// ---- Every production of the grammar file, reduced in a sentence derived through it -------

struct grammar_rule {
  int number, code;
  std::string lhs;
  std::vector<std::string> rhs;
};

std::vector<grammar_rule> grammar_rules() {
  std::string here = __FILE__;
  std::ifstream in(here.substr(0, here.rfind("tests/script/")) + "script/grammar.txt");
  std::vector<grammar_rule> rules;
  for (std::string line; std::getline(in, line);) {
    std::istringstream ls(line);
    std::string first;
    if (!(ls >> first) || first[0] == '#' || first[0] == '%') continue;
    grammar_rule r{std::stoi(first), 0, "", {}};
    std::string colon;
    ls >> r.lhs >> colon;
    for (std::string w; ls >> w && w != "=";) r.rhs.push_back(w);
    ls >> r.code;
    rules.push_back(r);
  }
  return rules;
}

using sentence = std::vector<std::string>;

void append(sentence& to, const sentence& from) { to.insert(to.end(), from.begin(), from.end()); }

// Shortest terminal yield of every nonterminal, and the shortest terminal context around it
// in a whole script. The error symbol is never read, so its productions derive nothing.
struct derivations {
  std::map<std::string, sentence> yield;
  std::map<std::string, std::pair<sentence, sentence>> context;

  bool terminal(const std::string& s) const { return s[0] != '<' || symbol_known(s); }
  static bool symbol_known(const std::string& s) {
    for (int k = 1; k < 153; ++k)
      if (s == ppde_tables_symbol_names[k]) return true;
    return false;
  }
  bool yields(const std::vector<std::string>& rhs, size_t from, size_t to, sentence& out) const {
    for (size_t i = from; i < to; ++i) {
      if (rhs[i] == "error") return false;
      if (terminal(rhs[i])) {
        out.push_back(rhs[i]);
        continue;
      }
      auto it = yield.find(rhs[i]);
      if (it == yield.end()) return false;
      append(out, it->second);
    }
    return true;
  }

  explicit derivations(const std::vector<grammar_rule>& rules) {
    for (bool changed = true; changed;) {
      changed = false;
      for (const auto& r : rules) {
        sentence y;
        if (!yields(r.rhs, 0, r.rhs.size(), y)) continue;
        auto it = yield.find(r.lhs);
        if (it == yield.end() || y.size() < it->second.size()) {
          yield[r.lhs] = y;
          changed = true;
        }
      }
    }
    context["<descriptor>"] = {};
    for (bool changed = true; changed;) {
      changed = false;
      for (const auto& r : rules) {
        auto outer = context.find(r.lhs);
        if (outer == context.end()) continue;
        for (size_t i = 0; i < r.rhs.size(); ++i) {
          if (terminal(r.rhs[i]) || r.rhs[i] == "error") continue;
          std::pair<sentence, sentence> c{outer->second.first, {}};
          if (!yields(r.rhs, 0, i, c.first) || !yields(r.rhs, i + 1, r.rhs.size(), c.second))
            continue;
          append(c.second, outer->second.second);
          auto it = context.find(r.rhs[i]);
          size_t size = c.first.size() + c.second.size();
          if (it == context.end() || size < it->second.first.size() + it->second.second.size()) {
            context[r.rhs[i]] = c;
            changed = true;
            outer = context.find(r.lhs);
          }
        }
      }
    }
  }
};

TEST_F(ParserEngine, EveryProductionReducesInASentenceDerivedThroughIt) {
  std::vector<grammar_rule> rules = grammar_rules();
  ASSERT_EQ(rules.size(), 488u) << "script/grammar.txt beside the tests is not readable";
  derivations d(rules);
  // Shift wins these: "END" followed by the end of the input always ends as END <other>.
  const std::set<int> shadowed = {1};
  int checked = 0;
  for (const auto& r : rules) {
    if (r.code == 0 || shadowed.count(r.number) != 0) continue;
    sentence words;
    if (!d.yields(r.rhs, 0, r.rhs.size(), words)) continue;  // the error productions
    ASSERT_TRUE(d.context.count(r.lhs)) << r.lhs;
    sentence whole = d.context[r.lhs].first;
    append(whole, words);
    append(whole, d.context[r.lhs].second);
    std::string text;
    for (const auto& w : whole) text += w + " ";
    recorded.clear();
    try {
      parse(text);
    } catch (const syntax_error& e) {
      ADD_FAILURE() << "production " << r.number << " rejected at symbol " << e.line << ": "
                    << text;
      continue;
    }
    bool found = false;
    for (const auto& rec : recorded)
      found |= rec.code == r.code && rec.lines.size() == r.rhs.size();
    EXPECT_TRUE(found) << "production " << r.number << " not reduced in: " << text;
    EXPECT_EQ(ppde_item_count(test_context()), 0);
    ++checked;
  }
  EXPECT_GT(checked, 300);
}

int resets = 0;
TEST_F(ParserEngine, EveryParseResetsTheReaderFirst) {
  ppde_set_reset([](parsectx&) {
    ++resets;
    EXPECT_EQ(next_input, 0u);  // before the first symbol is read
  });
  resets = 0;
  parse("BATCH <string> <eof>");
  parse("BATCH <string> <eof>");
  ppde_set_reset(nullptr);
  EXPECT_EQ(resets, 2);
}

TEST(ParserEngineSetup, MisuseIsFatal) {
  EXPECT_EQ(fatal_message([] { ppde_set_action(0, nullptr); }), "BAD ACTION CODE");
  ppde_set_reader(nullptr);
  EXPECT_EQ(fatal_message([] { parse_fresh(); }), "PARSER HAS NO SYMBOL READER");
}

}  // namespace
