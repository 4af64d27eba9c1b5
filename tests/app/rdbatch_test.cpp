// Batch lists: entries checked and rebuilt as script paths into the control loop's batch
// list, nesting and missing files refused and reported.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "app/except.h"
#include "app/pdedat_report.h"
#include "runtime/debug.h"
#include "script/action_binding.h"
#include "script/ppde.h"
#include "script/ppde_tables.h"
#include "script/rdbatch.h"
#include "script/scrdat.h"
#include "symbolic/symdat.h"
#include "symbolic/symtab.h"
#include "test_support.h"

namespace {

// One token of the fake reader: a symbol, its text (string literal or identifier name) and
// the character that started it.
struct token {
  const char* symbol;
  const char* text;
};

std::vector<token> tokens;
size_t next_token = 0;
std::vector<symtab_idrec*> names;

uint16_t symbol_of(const char* name) {
  for (int s = 1; s <= ppde_tables_symbol_count; ++s)
    if (std::string(name) == ppde_tables_symbol_names[s]) return static_cast<uint16_t>(s);
  ADD_FAILURE() << "no symbol " << name;
  return 0;
}

uint16_t token_reader(parsectx&, ppde_item& item) {
  token t = next_token < tokens.size() ? tokens[next_token] : token{"<eof>", ""};
  ++next_token;
  uint16_t s = symbol_of(t.symbol);
  item.value.symbol = static_cast<uint8_t>(s);
  item.value.character = static_cast<uint8_t>(t.text[0]);
  item.value.position = textloc{1, static_cast<int32_t>(next_token), 1};
  if (s == symbol_of("<string>")) strings_copyto(item.value.text, t.text);
  if (s == symbol_of("<ident>")) {
    auto* id = new symtab_idrec{};
    strings_copyto(id->name, t.text);
    names.push_back(id);
    item.value.ident = id;
  }
  return s;
}

class BatchList : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::testing::TempDir() + "batchlist/";
    ::mkdir(dir_.c_str(), 0755);
    ::mkdir((dir_ + "sub").c_str(), 0755);
    for (const char* f : {"a.pde", "sub/b.pde", "c.pde"}) {
      FILE* out = std::fopen((dir_ + f).c_str(), "w");
      std::fputs("TITLE 'x'\nEND\n", out);
      std::fclose(out);
    }
    pdedat_register();
    symdat_register();
    scrdat_register();
    bind_actions({script_actions::batch});
    ppde_set_reader(token_reader);
    except_armed = true;
    pdedat_batch_mode = 0;
    problem_ = pdedat_new_pde((dir_ + "list.pde").c_str());
    pdedat_current = problem_;
  }
  void TearDown() override {
    ppde_release(test_context());
    if (pdedat_live(problem_)) pdedat_free_pde(problem_);
    pdedat_current = nullptr;
    for (symtab_idrec* id : names) {
      strings_free(id->name);
      delete id;
    }
    names.clear();
    rdbatch_free(pdedat_batch_list);
    pdedat_batch_mode = 0;
    pdedat_batch_log = nullptr;
  }

  // Parses the tokens; returns the recovery code the parse ended with (0 if none).
  static int parse(std::vector<token> t) {
    tokens = std::move(t);
    next_token = 0;
    try {
      parse_fresh();
    } catch (const vem_recovery& r) {
      return r.code;
    }
    return 0;
  }

  static std::vector<std::string> entries() {
    std::vector<std::string> e;
    for (int i = 1; i <= pdedat_batch_list.names.count; ++i)
      e.emplace_back(strlist_entry(pdedat_batch_list.names, i).text);
    return e;
  }

  std::string dir_;
  pde* problem_ = nullptr;
};

TEST_F(BatchList, EntriesAreCheckedAndTheListSwitchesToBatchMode) {
  int code = parse({{"BATCH", "BATCH"},
                    {"<string>", "a.txt"},  // another extension names the .pde script
                    {",", ","},
                    {"<string>", "sub/b"},
                    {"<ident>", "c"},
                    {"END", "END"}});
  EXPECT_EQ(code, 11);  // the parse is left as after a reported error
  EXPECT_EQ(pdedat_batch_mode, 1);
  EXPECT_EQ(entries(),
            (std::vector<std::string>{dir_ + "a.pde", dir_ + "sub/b.pde", dir_ + "c.pde"}));
  EXPECT_EQ(pdedat_batch_list.states.length, 3);
  EXPECT_FALSE(pdedat_live(problem_));  // the batch-list problem is gone
}

TEST_F(BatchList, AbsolutePathsAreNotPrefixed) {
  std::string abs = dir_ + "c";
  int code = parse({{"BATCH", "BATCH"}, {"<string>", abs.c_str()}, {"<eof>", ""}});
  EXPECT_EQ(code, 11);
  EXPECT_EQ(entries(), (std::vector<std::string>{dir_ + "c.pde"}));
}

TEST_F(BatchList, UnquotedNamesJoinOverBackslashes) {
  int code = parse(
      {{"BATCH", "BATCH"}, {"<ident>", "sub"}, {"<back>", "\\"}, {"<ident>", "b"}, {"<eof>", ""}});
  EXPECT_EQ(code, 11);
  EXPECT_EQ(entries(), (std::vector<std::string>{dir_ + "sub/b.pde"}));
}

TEST_F(BatchList, UnquotedNamesJoinOverDriveColons) {
  ::mkdir((dir_ + "d:").c_str(), 0755);
  ::mkdir((dir_ + "d:/sub").c_str(), 0755);
  for (const char* f : {"d:/sub/e.pde", "x:y.pde"}) {
    FILE* out = std::fopen((dir_ + f).c_str(), "w");
    std::fclose(out);
  }
  // d:\sub\e and x:y, blank-separated; the backslash separates folders here as "/" does.
  int code = parse({{"BATCH", "BATCH"},
                    {"<ident>", "d"},
                    {":", ":"},
                    {"<back>", "\\"},
                    {"<ident>", "sub"},
                    {"<back>", "\\"},
                    {"<ident>", "e"},
                    {"<ident>", "x"},
                    {":", ":"},
                    {"<ident>", "y"},
                    {"<eof>", ""}});
  EXPECT_EQ(code, 11);
  EXPECT_EQ(entries(), (std::vector<std::string>{dir_ + "d:/sub/e.pde", dir_ + "x:y.pde"}));
}

TEST_F(BatchList, MissingFileIsAParseErrorAtTheName) {
  std::string dbg = dir_ + "missing.dbg";
  ASSERT_TRUE(debug_debug_on(dbg.c_str()));
  testing::internal::CaptureStderr();
  // The missing entry is the third token, so the reader puts it at column 3.
  int code = parse({{"BATCH", "BATCH"}, {"<string>", "a"}, {"<string>", "nothere"}, {"<eof>", ""}});
  std::string err = testing::internal::GetCapturedStderr();
  debug_debug_off();
  EXPECT_EQ(code, 11);
  EXPECT_NE(err.find("Missing File"), std::string::npos) << err;
  EXPECT_NE(read_file(dbg).find("LINE 1 COL 3\n"), std::string::npos) << read_file(dbg);
  EXPECT_EQ(pdedat_batch_mode, 0);
}

TEST_F(BatchList, NestedBatchListIsRefused) {
  // An entry of a running list: batch mode, with the list's log shared.
  pdedat_batch_mode = 1;
  pdedat_batch_log = stderr;
  testing::internal::CaptureStderr();
  int code = parse({{"BATCH", "BATCH"}, {"<string>", "a"}, {"<eof>", ""}});
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 11);
  EXPECT_EQ(pdedat_batch_list.names.count, 0);
  // In batch mode the report goes to the batch log, here standard error, at BATCH itself.
  EXPECT_NE(err.find("Line 1 ERROR: Nested Batch lists\n"), std::string::npos) << err;
}

// Switch B alone sets batch mode without a list: a batch list script still runs its list.
TEST_F(BatchList, BatchModeAloneAcceptsAList) {
  pdedat_batch_mode = 1;
  int code = parse({{"BATCH", "BATCH"}, {"<string>", "a"}, {"<string>", "c"}, {"END", "END"}});
  EXPECT_EQ(code, 11);
  EXPECT_EQ(entries(), (std::vector<std::string>{dir_ + "a.pde", dir_ + "c.pde"}));
  EXPECT_EQ(pdedat_batch_mode, 1);
}

TEST_F(BatchList, NameBrokenByANumberIsRefusedNotShortened) {
  testing::internal::CaptureStderr();
  int code = parse(
      {{"BATCH", "BATCH"}, {"<ident>", "a"}, {"<float>", ".5"}, {"<ident>", "b"}, {"<eof>", ""}});
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 11);
  EXPECT_NE(err.find("write the name in quotes"), std::string::npos) << err;
  EXPECT_EQ(pdedat_batch_mode, 0);
}

}  // namespace
