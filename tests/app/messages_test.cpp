// Messages and user errors: the batch-log reports, the questions, the fatal hook and the
// reports that have no problem to carry them.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "app_fixture.h"
#include "base/timefun.h"
#include "containers/vectorb.h"
#include "runtime/debug.h"
#include "symbolic/metrics.h"
#include "symbolic/symdat.h"
#include "symbolic/tabledat.h"
#include "symbolic/trees.h"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The length of the " m:ss| " prefix that opens a log line, 0 when there is none.
size_t prefix_length(const std::string& line) {
  // Looks for the first bar and blank, so " 0:07| ERROR" has its bar at index 5 and yields 7, the
  // index where the report's own text begins.
  size_t bar = line.find("| ");
  // The empty test must come before line[0] is looked at. A line without a leading blank or a bar
  // has no prefix, which callers see as 0.
  if (line.empty() || line[0] != ' ' || bar == std::string::npos) return 0;
  // Between the leading blank and the bar only digits and colons may stand, so a message that
  // merely contains a bar is not taken for a prefix. The cast matters because isdigit is undefined
  // for negative char values.
  for (size_t i = 1; i < bar; ++i)
    if (!(std::isdigit(static_cast<unsigned char>(line[i])) || line[i] == ':')) return 0;
  return bar + 2;
}

}  // namespace

// Sets the stage for batch reports: a live current problem with an open script, running as entry 2
// of a list of three. Reports then go to the batch log and can echo a source line from the script.
class Messages : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The batch log must exist before the problem is created, because a new problem takes the
    // shared log as its own at that moment.
    log_ = batch_log();
    script_path_ = write("s.pde", "TITLE 'x'\r\nVARIABLES\n  u = sin(\nEND\n");
    problem_ = pdedat_new_pde(script_path_.c_str());
    timefun_get_time(problem_->start);
    strings name{};
    strings_copyto(name, script_path_.c_str());
    problem_->scr->script = textin_open_text(name, false);
    strings_free(name);
    ASSERT_NE(problem_->scr->script, 0);
    // Entries count from 1. Entry 2 starts in state 1 and a reported error moves it to 2, while
    // its neighbours show whether a report touched the wrong entry.
    vectorb_resize(pdedat_batch_list.states, 3, 3);
    pdedat_batch_list.states(2) = 1;
    pdedat_batch_entry = 2;
    pdedat_current = problem_;
  }
  void TearDown() override {
    textin_close_text(problem_->scr->script);
    AppTest::TearDown();
  }
  // Flushes first, since the file is read back by its path while the log stream is still open. The
  // result holds the whole log from its start, so tests that report repeatedly keep an offset of
  // the lines already seen.
  std::vector<std::string> log_lines() {
    std::fflush(pdedat_batch_log);
    return lines_of(read_file(log_));
  }
  std::string log_;
  std::string script_path_;
  pde* problem_ = nullptr;
};

TEST_F(Messages, BatchParseErrorEchoesTheLineWithAMarkerUnderTheColumn) {
  // The columns cover the first character, the place just past the ten characters of the line, and
  // one in the middle.
  const struct {
    int32_t column;
    const char* message;
  } cases[] = {{1, "Unexpected U"}, {11, "Missing ')'"}, {5, "Bad"}};
  size_t seen = 0;
  for (const auto& c : cases) {
    // Cleared on each pass, so the check below shows that this very report set it again.
    problem_->terminated = 0;
    // The members are file, column and line, in that order, so the column stands before the line.
    textloc at{problem_->scr->script, c.column, 3};
    EXPECT_EQ(recovery_code([&] { pdedat_parse_err(problem_, at, c.message); }), vem_code_reported);
    EXPECT_EQ(problem_->terminated, 1);
    EXPECT_EQ(pdedat_batch_list.states(2), 2);
    std::vector<std::string> l = log_lines();
    ASSERT_EQ(l.size(), seen + 3);
    // Only the echoed line carries the time prefix. The marker line has to make up for it with
    // blanks: a prefix of 7 and column 5 give 11 blanks and then the star.
    size_t pre = prefix_length(l[seen]);
    ASSERT_GT(pre, 0u) << l[seen];
    EXPECT_EQ(l[seen].substr(pre), "  u = sin(");
    EXPECT_EQ(l[seen + 1], std::string(pre + c.column - 1, ' ') + "*");
    // The marker stands under the character at the error column.
    EXPECT_EQ(l[seen + 1].size() - 1, pre + c.column - 1);
    EXPECT_EQ(l[seen + 2], std::string("           Line 3 ERROR: ") + c.message);
    seen += 3;
  }
}

TEST_F(Messages, BatchParseErrorWithoutASourceLineEchoesNothing) {
  const textloc places[] = {
      {0, 1, 3}, {problem_->scr->script, 1, 0}, {problem_->scr->script, 1, 99}, {999, 1, 1}};
  size_t seen = 0;
  for (const textloc& at : places) {
    EXPECT_EQ(recovery_code([&] { pdedat_parse_err(problem_, at, "Lost"); }), vem_code_reported);
    std::vector<std::string> l = log_lines();
    // Without an echo the report is a single line, so the time prefix moves to the message itself.
    // The line number is printed as given, even when it is 0 or 99.
    ASSERT_EQ(l.size(), seen + 1);
    size_t pre = prefix_length(l[seen]);
    ASSERT_GT(pre, 0u);
    EXPECT_EQ(l[seen].substr(pre), "Line " + std::to_string(at.line) + " ERROR: Lost");
    seen += 1;
  }
}

TEST_F(Messages, BatchExecutionError) {
  // An execution error has no position, so its one line has neither an echo nor a line number.
  EXPECT_EQ(recovery_code([&] { pdedat_exec_err(problem_, "VARIABLE COUNT ERROR"); }),
            vem_code_reported);
  std::vector<std::string> l = log_lines();
  ASSERT_EQ(l.size(), 1u);
  size_t pre = prefix_length(l[0]);
  ASSERT_GT(pre, 0u);
  EXPECT_EQ(l[0].substr(pre), "ERROR: VARIABLE COUNT ERROR");
  EXPECT_EQ(problem_->terminated, 1);
  EXPECT_EQ(pdedat_batch_list.states(2), 2);
  // Only the entry that pdedat_batch_entry names is marked; entry 1 keeps its 0.
  EXPECT_EQ(pdedat_batch_list.states(1), 0);
}

TEST_F(Messages, BatchQuestionAnswersNoAndEndsTheProblem) {
  // Nobody can answer in a batch run, so the question is logged, answered with 0, and the problem
  // is marked as ended. No recovery is thrown: the call returns its answer.
  EXPECT_EQ(pdedat_yesno_message(0, "Start Next Stage?", "PAUSE"), 0);
  std::vector<std::string> l = log_lines();
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].substr(prefix_length(l[0])), " PAUSE: Start Next Stage?");
  EXPECT_EQ(problem_->terminated, 1);
  EXPECT_EQ(pdedat_batch_list.states(2), 2);
}

TEST_F(Messages, BatchMessageReturns) {
  // Called without recovery_code on purpose to the test: a thrown recovery would fail it, so
  // passing shows that a plain message hands control back.
  pdedat_error_message(0, "No Input File: x.pde", "ERROR");
  std::vector<std::string> l = log_lines();
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].substr(prefix_length(l[0])), " ERROR: No Input File: x.pde");
}

TEST_F(Messages, TreeFormReportsAtTheFirstChildWithAPosition) {
  // The top node gets an all-zero position, so the report has to look into its children and finds
  // the leaf at column 7. The marker therefore stands 6 characters after the prefix.
  textloc none{};
  textloc at{problem_->scr->script, 7, 3};
  trees* leaf = trees_new_real(1.0, at);
  trees* top = trees_new(trees_op::negateop, none);
  top->slot[1] = leaf;
  EXPECT_EQ(recovery_code([&] { pdedat_parse_err(problem_, top, "Bad sign"); }), vem_code_reported);
  std::vector<std::string> l = log_lines();
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[1].size() - 1, prefix_length(l[0]) + 6);
  EXPECT_EQ(l[2], "           Line 3 ERROR: Bad sign");
  trees_free(top);
}

TEST_F(Messages, ErrorsRaisedBelowReachTheReportWithTheirPositionAndText) {
  // The coordinate system raises a parse error of its own; the report echoes the line.
  metrics* m = metrics_new();
  strings special{};
  strings_copyto(special, "SPECIAL");
  strlist names{};
  textloc at{problem_->scr->script, 5, 3};
  // The error starts inside the metric lookup, yet it must arrive as a full report: echo, marker
  // at column 5, and message, three lines in all.
  EXPECT_EQ(recovery_code([&] { metrics_get_metric(*m, special, 2, names, problem_, at); }),
            vem_code_reported);
  strings_free(special);
  strings_free(names, true);
  metrics_free(m);
  // A table check raises one at the definition's position.
  tabledat list{};
  // Cleared so that the final check speaks for the second error and not the first.
  problem_->terminated = 0;
  EXPECT_EQ(recovery_code([&] {
              // Table 1 is out of range in an empty list. File 0 gives no source line, so this
              // report adds just one line and brings the log to four.
              tabledat_check(problem_, list, 1, textloc{0, 1, 8});
            }),
            vem_code_reported);
  std::vector<std::string> l = log_lines();
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0].substr(prefix_length(l[0])), "  u = sin(");
  EXPECT_EQ(l[1].size() - 1, prefix_length(l[0]) + 4);
  EXPECT_EQ(l[2], "           Line 3 ERROR: USER METRIC UNIMPLEMENTED");
  EXPECT_EQ(l[3].substr(prefix_length(l[3])), "Line 8 ERROR: Bad table: Table number out of range");
  EXPECT_EQ(problem_->terminated, 1);
  EXPECT_EQ(pdedat_batch_list.states(2), 2);
}

using Orphans = AppTest;

TEST_F(Orphans, FatalTextWithoutALiveProblemGoesToStandardError) {
  // The record stays with its slot after the free, which is why the state of p can still be read
  // below.
  pde* p = pdedat_new_pde("gone.pde");
  pdedat_free_pde(p);
  pde* currents[] = {nullptr, p};  // before the first problem, and a free slot
  for (pde* c : currents) {
    pdedat_current = c;
    testing::internal::CaptureStderr();
    // The form without a problem argument reports on pdedat_current, so the loop steers it through
    // that variable.
    EXPECT_EQ(recovery_code([] { pdedat_exec_err("MEMORY OVERFLOW"); }), vem_code_reported);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: MEMORY OVERFLOW\n");
    EXPECT_EQ(p->state, pdedat_state_free);
  }
  testing::internal::CaptureStderr();
  textloc at{1, 1, 1};
  // With no problem given, the position is dropped as well: the text comes out without a line
  // number.
  EXPECT_EQ(recovery_code([&] { pdedat_parse_err(nullptr, at, "Nowhere"); }), vem_code_reported);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: Nowhere\n");
}

TEST_F(Orphans, BatchMessageWithoutAProblemStillReachesTheBatchLog) {
  std::string log = batch_log();
  vectorb_resize(pdedat_batch_list.states, 1, 1);
  pdedat_batch_entry = 1;
  pdedat_error_message(0, "BATCH DONE", "DONE");
  std::fflush(pdedat_batch_log);
  // No time prefix here, unlike the reports of a running problem, but the batch entry is still
  // marked with 2.
  EXPECT_EQ(read_file(log), " DONE: BATCH DONE\n");
  EXPECT_EQ(pdedat_batch_list.states(1), 2);
}

using Interactive = AppTest;

TEST_F(Interactive, WithoutAnEditorTheErrorEndsTheProblemWithoutAFatal) {
  pde* p = pdedat_new_pde("inter.pde");
  pdedat_current = p;
  testing::internal::CaptureStderr();
  textloc at{4, 2, 9};
  // The recovery code is the one for a reported error, not the fatal one, and the problem stays in
  // its load state.
  EXPECT_EQ(recovery_code([&] { pdedat_parse_err(p, at, "Unknown name"); }), vem_code_reported);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: Unknown name\n");
  EXPECT_EQ(p->terminated, 1);
  EXPECT_EQ(p->state, pdedat_state_load);

  p->terminated = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(recovery_code([] { pdedat_exec_err("ILLEGAL ORDER"); }), vem_code_reported);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: ILLEGAL ORDER\n");
  EXPECT_EQ(p->terminated, 1);
}

static int edited_line;
static int32_t edited_column;

TEST_F(Interactive, AnEditorThatShowsTheScriptPutsTheProblemInTheEditor) {
  pde* p = pdedat_new_pde("edited.pde");
  // Differs from file 5 in the position below, so the test can tell which of the two the editor
  // was opened on.
  p->scr->script = 6;
  pdedat_editor = [](pde*, uint16_t, int32_t line, int32_t column) {
    edited_line = line;
    edited_column = column;
    // Returning true says that the script is on show. The problem then goes to the editing state
    // and is not marked as terminated.
    return true;
  };
  testing::internal::CaptureStderr();
  textloc at{5, 12, 40};
  EXPECT_EQ(recovery_code([&] { pdedat_parse_err(p, at, "Syntax"); }), vem_code_reported);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(p->state, pdedat_state_editing);
  EXPECT_EQ(p->scr->editstream, 5);
  EXPECT_EQ(edited_line, 40);
  EXPECT_EQ(edited_column, 12);
  EXPECT_EQ(p->terminated, 0);

  testing::internal::CaptureStderr();
  EXPECT_EQ(recovery_code([&] { pdedat_exec_err(p, "Late"); }), vem_code_reported);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(p->scr->editstream, 6);
  EXPECT_EQ(edited_line, 0);
}

TEST_F(Interactive, QuestionWithoutWindowsAnswersNo) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(pdedat_yesno_message(0, "Save changes?", "QUESTION"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "QUESTION: Save changes?\n");
}

using Hook = AppTest;

TEST_F(Hook, ArmedHookKeepsTheTextAndWritesTheDebugFile) {
  ASSERT_TRUE(debug_debug_on("quorvex.dbg"));  // or the one an earlier test opened
  // The debug file may already hold text from earlier tests, so the offset is taken after a flush
  // and only what follows it is compared.
  std::fflush(debug_stream());
  long before = std::ftell(debug_stream());
  EXPECT_EQ(recovery_code([] { vem_fatal_in("BAD MATRIX MAP ROW", "sparsemx_store_0"); }),
            vem_code_fatal);
  EXPECT_STREQ(strings_text(except_fatal_text), "BAD MATRIX MAP ROW IN sparsemx_store_0");
  std::fflush(debug_stream());
  // Reads through the descriptor, because the open stream may belong to a file of another name
  // than the one asked for above.
  std::string dbg = read_file("/proc/self/fd/" + std::to_string(fileno(debug_stream())));
  EXPECT_EQ(dbg.substr(static_cast<size_t>(before)), "BAD MATRIX MAP ROW IN sparsemx_store_0\n");
}

TEST_F(Hook, UnarmedHookTakesTheDefaultEnd) {
  // The body runs in a child process, so clearing except_armed there does not disarm the hook for
  // later tests.
  EXPECT_EXIT(
      {
        except_armed = false;
        vem_fatal_text("Can't create Quorvex.dbg");
      },
      testing::ExitedWithCode(1), "Can't create Quorvex.dbg");
}

// A reported error also needs an armed recovery point to return to. Without one it prints its text
// and exits with 1, just as a fatal does.
TEST_F(Hook, UnarmedErrorReportEndsTheRun) {
  pde* p = pdedat_new_pde("early.pde");
  EXPECT_EXIT(
      {
        except_armed = false;
        pdedat_exec_err(p, "Too early");
      },
      testing::ExitedWithCode(1), "Too early");
}
