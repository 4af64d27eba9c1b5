// The command line: switches with either lead and case, the file parameter and its effects.
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "runtime/debug.h"

namespace {

// Feeds command lines to the parser and checks the settings, problems and working directory that
// result. The parser leaves its results in globals, so the fixture's run method resets them before
// it sets a line and parses it. The struct holds one set of switch results, both as expected in
// the table and as copied from the globals after a parse.
struct switches {
  uint8_t batch, noedit, fullheight, macro, opendialog, stopparse, view, exit;
  double pen;
};

// The values are matched to the struct by position, as are the table rows, so a new field has to
// go into the same place in all three.
switches now() {
  return {pdedat_batch_mode, verdat_noedit, verdat_fullheight, verdat_macro,   verdat_opendialog,
          verdat_stopparse,  verdat_view,   verdat_exit,       verdat_penwidth};
}

}  // namespace

class CommandLine : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    verdat_reset();
    // The debug file opens in the scratch directory unless an earlier test opened one.
    debug_debug_on((dir_ + "/quorvex.dbg").c_str());
  }
  void run(const std::string& line) {
    verdat_reset();
    // A line with -B leaves batch mode at 1, which would show up in the next row if it were not
    // zeroed before the parse.
    pdedat_batch_mode = 0;
    vem_set_command_line(line);
    verdat_get_params();
  }
};

TEST_F(CommandLine, SwitchTable) {
  // Full height is on by default; -N turns it off and -F on again. -R and -E set and clear noedit,
  // and the last one wins. -M flips the macro flag, so three of them go 1, 0, 1. The pen width is
  // the number after W divided by 10000: 25 gives 0.0025.
  const struct {
    const char* line;
    switches want;
  } cases[] = {
      {"", {0, 0, 1, 0, 0, 0, 0, 0, 0.0}},
      {"-B", {1, 0, 1, 0, 0, 0, 0, 0, 0.0}},
      {"-b", {1, 0, 1, 0, 0, 0, 0, 0, 0.0}},
      {"/B", {1, 0, 1, 0, 0, 0, 0, 0, 0.0}},
      {"/b", {1, 0, 1, 0, 0, 0, 0, 0, 0.0}},
      {"-M", {0, 0, 1, 1, 0, 0, 0, 0, 0.0}},
      {"-M /m", {0, 0, 1, 0, 0, 0, 0, 0, 0.0}},
      {"-m -M -m", {0, 0, 1, 1, 0, 0, 0, 0, 0.0}},
      {"-R", {0, 1, 1, 0, 0, 0, 0, 0, 0.0}},
      {"-R -E", {0, 0, 1, 0, 0, 0, 0, 0, 0.0}},
      {"-E -r", {0, 1, 1, 0, 0, 0, 0, 0, 0.0}},
      {"-N", {0, 0, 0, 0, 0, 0, 0, 0, 0.0}},
      {"-N -F", {0, 0, 1, 0, 0, 0, 0, 0, 0.0}},
      {"-P -X", {0, 0, 1, 0, 0, 1, 0, 1, 0.0}},
      {"-W25", {0, 0, 1, 0, 0, 0, 0, 0, 0.0025}},
      {"/w10", {0, 0, 1, 0, 0, 0, 0, 0, 0.001}},
      {"-Q - / -Zebra", {0, 0, 1, 0, 0, 0, 0, 0, 0.0}},  // unknown letters and bare leads
      {"-batch", {1, 0, 1, 0, 0, 0, 0, 0, 0.0}},         // only the first letter counts
  };
  for (const auto& c : cases) {
    run(c.line);
    switches got = now();
    EXPECT_EQ(got.batch, c.want.batch) << c.line;
    EXPECT_EQ(got.noedit, c.want.noedit) << c.line;
    EXPECT_EQ(got.fullheight, c.want.fullheight) << c.line;
    EXPECT_EQ(got.macro, c.want.macro) << c.line;
    EXPECT_EQ(got.opendialog, c.want.opendialog) << c.line;
    EXPECT_EQ(got.stopparse, c.want.stopparse) << c.line;
    EXPECT_EQ(got.view, c.want.view) << c.line;
    EXPECT_EQ(got.exit, c.want.exit) << c.line;
    EXPECT_DOUBLE_EQ(got.pen, c.want.pen) << c.line;
    // No row names a file, so no problem may be open. The count is tested first so that entry 1 is
    // not read from an empty table.
    EXPECT_EQ(pdedat_count == 0 || !pdedat_live(pdedat_table[1]), true) << c.line;
  }
}

TEST_F(CommandLine, SwitchOrFileParameter) {
  write("top", "");
  // A dash makes a switch whatever follows, even a slash. A leading slash is ambiguous: /B and a
  // lone slash are switches, while /tmp and /nope/x.pde are file parameters. An empty parameter is
  // not a switch.
  const struct {
    const char* param;
    bool is_switch;
  } cases[] = {
      {"-B", true},
      {"-/x", true},
      {"/B", true},
      {"/", true},
      {"/tmp", false},
      {"/usr/local", false},
      {"/nope/x.pde", false},
      {"heat.pde", false},
      {"sub/heat.pde", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(verdat_is_switch(c.param), c.is_switch) << c.param;
}

TEST_F(CommandLine, FileParameterOpensTheProblemWithTheEditChoice) {
  std::string script = write("work/heat.pde", "TITLE 'heat'\n");
  // The last of the three edit switches decides, so noedit ends at 1. Opening the script also
  // moves the working directory to the script's own; the directory kept in the problem ends in a
  // slash, the one from getcwd does not.
  run("-R -E -R \"" + script + "\"");
  ASSERT_GE(pdedat_count, 1);
  pde* p = pdedat_table[1];
  ASSERT_TRUE(pdedat_live(p));
  EXPECT_EQ(p->noedit, 1);
  EXPECT_EQ(strings_text(p->directory), dir_ + "/work/");
  EXPECT_STREQ(strings_text(p->name), "heat");
  char cwd[PATH_MAX];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(std::string(cwd), dir_ + "/work");
}

TEST_F(CommandLine, LastFileParameterWinsAndRThenEGivesTheEditor) {
  write("a.pde", "");
  write("b.pde", "");
  // The -E comes after both files and still applies to b.pde, so the edit choice is the one in
  // force at the end of the line, not at the file's place in it.
  run("a.pde -R b.pde -E");
  ASSERT_GE(pdedat_count, 1);
  EXPECT_STREQ(strings_text(pdedat_table[1]->name), "b");
  EXPECT_EQ(pdedat_table[1]->noedit, 0);
}

TEST_F(CommandLine, ViewOpensNoProblem) {
  run("-V " + dir_ + "/heat.pgx");
  EXPECT_EQ(verdat_view, 1);
  EXPECT_EQ(strings_text(verdat_viewname), dir_ + "/heat.pgx");
  // The table may hold entries that are no longer live, so liveness is checked for each one rather
  // than a count of zero.
  for (uint16_t i = 1; i <= pdedat_count; ++i) EXPECT_FALSE(pdedat_live(pdedat_table[i]));
}

TEST_F(CommandLine, OpenDialogStartsInTheDirectoryParameter) {
  std::filesystem::create_directories(dir_ + "/start");
  // With -O the parameter is a directory to change to, not a script to open, so no live problem
  // may result.
  run("-O " + dir_ + "/start");
  char cwd[PATH_MAX];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(std::string(cwd), dir_ + "/start");
  for (uint16_t i = 1; i <= pdedat_count; ++i) EXPECT_FALSE(pdedat_live(pdedat_table[i]));
}

TEST_F(CommandLine, VersionLineGoesToTheDebugFile) {
  ASSERT_NE(debug_stream(), nullptr);
  // An earlier test may have opened and filled the debug file, so only the growth during run is
  // compared: the version line and one more character for its newline.
  long before = std::ftell(debug_stream());
  run("");
  std::fflush(debug_stream());
  EXPECT_EQ(std::ftell(debug_stream()) - before,
            static_cast<long>(std::strlen(strings_text(verdat_line)) + 1));
}
