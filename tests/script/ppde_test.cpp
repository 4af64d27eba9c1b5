// Parser engine: reductions in order with their items, look-ahead items, errors and release.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "runtime/debug.h"
#include "script/ppde.h"
#include "script/ppde_tables.h"
#include "test_support.h"

namespace {

// ---- A reader over a list of symbol names; token k has line k and text "tk" ----------------

std::vector<uint16_t> input;
size_t next_input = 0;

uint16_t symbol_of(const std::string& name) {
  for (int s = 1; s <= ppde_symbol_count; ++s)
    if (name == ppde_symbol_names[s]) return static_cast<uint16_t>(s);
  ADD_FAILURE() << "no symbol " << name;
  return 0;
}

uint16_t list_reader(ppde_item& item) {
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
};
std::vector<reduction> recorded;

template <int Code>
void record(ppde_item& result, ppde_item* const* items, int n) {
  reduction r{Code, {}, {}};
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

void throwing_report(uint16_t state, const ppde_item& got, uint16_t wanted) {
  throw syntax_error{state, got.symbol, wanted, got.value.position.line};
}

class ParserEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    install_recorders(std::make_integer_sequence<int, 274>{});
    ppde_set_reader(list_reader);
    ppde_set_error(throwing_report);
    recorded.clear();
  }
  void TearDown() override { ppde_release(); }

  static void parse(const std::string& symbols) {
    input.clear();
    next_input = 0;
    std::istringstream in(symbols);
    for (std::string w; in >> w;) input.push_back(symbol_of(w));
    ppde_parse();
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
  EXPECT_EQ(ppde_item_count(), 0);  // every item freed after acceptance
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

TEST_F(ParserEngine, ItemsOfAFailedParseAreReleasedByTheNext) {
  for (int i = 0; i < 3; ++i) {
    try {
      parse("BATCH <string> , , <eof>");
    } catch (const syntax_error&) {
    }
  }
  int32_t abandoned = ppde_item_count();
  EXPECT_GT(abandoned, 0);
  EXPECT_LT(abandoned, 10);  // not growing with every failed parse
  parse("BATCH <string> <eof>");
  EXPECT_EQ(ppde_item_count(), 0);
}

TEST_F(ParserEngine, WithoutARoutineTheResultIsItemOne) {
  ppde_set_action(19, nullptr);
  parse("TITLE <string> END <eof>");
  for (const auto& r : recorded) EXPECT_NE(r.code, 19);
  EXPECT_EQ(recorded.back().code, 2);
}

TEST(ParserEngineSetup, MisuseIsFatal) {
  EXPECT_EQ(fatal_message([] { ppde_set_action(0, nullptr); }), "BAD ACTION CODE");
  ppde_set_reader(nullptr);
  EXPECT_EQ(fatal_message([] { ppde_parse(); }), "PARSER HAS NO SYMBOL READER");
}

}  // namespace
