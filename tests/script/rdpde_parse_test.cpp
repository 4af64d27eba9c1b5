// Short real scripts read by the symbol reader into the parser engine, with no actions:
// which are accepted, and where a rejected one is reported.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "action_binding.h"
#include "rdpde_fixture.h"
#include "script/ppde.h"

namespace {

// Runs whole scripts through the symbol reader and the parser engine with the action slots
// emptied, so that what is tested is the grammar and the place of a refusal. SetUp clears the
// actions and installs a static reader; parse then selects a stream, resets the symbol state and
// starts the engine, which calls the reader for its symbols. The reader reaches the running
// fixture through a static pointer, so SetUp has to come before a parse. Accepted scripts must
// leave no items in the engine; rejected ones are caught and compared by message, line and column.
class ScriptParse : public ReaderTest {
 protected:
  // The engine takes a plain function as its reader, so the callback has no object of its own and
  // finds the fixture here.
  static inline ScriptParse* self = nullptr;

  // The reader of the engine; fresh names go into the problem's table as actions would.
  static uint16_t reader(parsectx& pc, ppde_item& item) {
    uint16_t s = rdpde_readsymbol(pc, item);
    self->adopt(item);
    return s;
  }

  void SetUp() override {
    ReaderTest::SetUp();
    self = this;
    for (int code = 1; code <= ppde_tables_action_count; ++code)
      ppde_set_action(static_cast<uint16_t>(code), nullptr);
    ppde_set_reader(reader);
  }

  void TearDown() override {
    ppde_release(test_context());
    ReaderTest::TearDown();
  }

  void parse(uint16_t s) {
    // The input comes first, then the symbol state, then the parse; the problem's own name table
    // goes along so that names adopted earlier are found again.
    rdpde_select_input(test_context(), s, &problem_->sym->ids);
    rdpde_init_symbol(test_context());
    parse_fresh();
  }
};

const char* const steady =
    "TITLE 'Steady heat conduction in a plate with an insert'\n"
    "SELECT\n"
    "  ERRLIM = 1e-4          ! a definition of the error limit\n"
    "  NGRID = 12\n"
    "COORDINATES\n"
    "  CARTESIAN2\n"
    "VARIABLES\n"
    "  TEMP\n"
    "DEFINITIONS\n"
    "  K = 1\n"
    "  SOURCE = 4\n"
    "  FLUX = -K*GRAD(TEMP)\n"
    "EQUATIONS\n"
    "  TEMP: DIV(K*GRAD(TEMP)) + SOURCE = 0\n"
    "BOUNDARIES\n"
    "  REGION 1 'PLATE'\n"
    "    START 'OUTER' (0,0)\n"
    "    VALUE(TEMP) = 0\n"
    "    LINE TO (2,0)\n"
    "    NATURAL(TEMP) = 0\n"
    "    ARC (CENTER = 2,0.5) ANGLE = 180       { two arc edges }\n"
    "    LINE TO (0,1)\n"
    "    VALUE(TEMP) = 0\n"
    "    LINE TO FINISH\n"
    "  REGION 2 'INSERT'\n"
    "    K = 5\n"
    "    START (0.5,0.25)\n"
    "    LINE TO (1,0.25) TO (1,0.75) TO (0.5,0.75) TO FINISH\n"
    "PLOTS\n"
    "  GRID(X, Y)\n"
    "  CONTOUR(TEMP) REPORT INTEGRAL(TEMP) AS 'Total heat'\n"
    "  VECTOR(FLUX)\n"
    "  ELEVATION(TEMP) FROM (0,0.5) TO (2.5,0.5)\n"
    "  SUMMARY\n"
    "    REPORT VAL(TEMP, 1.5, 0.5) AS 'Centre value'\n"
    "END\n";

TEST_F(ScriptParse, ARealScriptIsAccepted) {
  parse(stream("main.pde", steady));
  EXPECT_EQ(ppde_item_count(test_context()), 0);
}

// The example a new user runs first must stay a script the parser accepts.
TEST_F(ScriptParse, TheShippedExampleIsAccepted) {
  const char* tests = std::getenv("QUORVEX_TEST_DATA");
  // A std::string must not be built from a null pointer, hence the assertion before the path is
  // formed.
  ASSERT_NE(tests, nullptr);
  std::string text = read_file(std::string(tests) + "/../examples/heat.pde");
  ASSERT_FALSE(text.empty());
  parse(stream("heat.pde", text));
  EXPECT_EQ(ppde_item_count(test_context()), 0);
}

TEST_F(ScriptParse, LowerCaseKeywordsAndIncludedSectionsAreAccepted) {
  write("defs.inc", "definitions\n  k = 1 /* conductivity */\n");
  parse(stream("main.pde",
               "title 'lower case'\ncoordinates cartesian2\nvariables u\n#include 'defs.inc'\n"
               "equations\n  u: div(k*grad(u)) = 0\nboundaries\n  region 1\n"
               "    start (0,0) value(u) = 0 line to (1,0) to (1,1) to (0,1) to finish\nend\n"));
}

TEST_F(ScriptParse, MacroExpandedScriptIsAccepted) {
  // The script opens with a macro call, so the macros are set up before the first read; #(SIDE)
  // then gives 2.5 and the corners become (2.5,0) and (2.5,2.5).
  gpmin_init_gpm(test_macros());
  parse(stream("main.pde",
               "#(DEF,SIDE,<2.5>)title 'macro'\ncoordinates cartesian2\nvariables u\n"
               "equations\n  u: div(grad(u)) = 0\nboundaries\n  region 1\n"
               "    start (0,0) value(u) = 0 line to (#(SIDE),0) to (#(SIDE),#(SIDE)) to finish\n"
               "end\n"));
}

struct rejected {
  const char* script;
  const char* message;
  int line, column;
};

TEST_F(ScriptParse, RejectedScriptsAreReportedAtTheOffendingSymbol) {
  // Columns count from 1: in '  ERRLIM = = 1' the second equals sign is at 12. An open string is
  // reported where its line ends, column 9 for TITLE 'x, and a missing include at its name.
  const rejected cases[] = {
      {"", "Illegal Symbol", 1, 1},
      {"TITLE 'x'\nSELECT\n  ERRLIM = = 1\nEND\n", "Illegal Symbol", 3, 12},
      {"TITLE 'x'\nDEFINITIONS\n  K = 2 * * 3\nEND\n", "Illegal Symbol", 3, 11},
      {"TITLE 'x'\nDEFINITIONS\n  K = 1..2\nEND\n", "Illegal Symbol", 3, 8},
      {"TITLE 'x\nEND\n", "Unterminated String", 1, 9},
      {"TITLE 'x'\n#INCLUDE 'none.inc'\nEND\n", "Missing include file none.inc", 2, 10},
  };
  for (const rejected& c : cases) {
    caught_error e = error_of([&] { parse(stream("bad.pde", c.script)); });
    EXPECT_EQ(e.message, c.message) << c.script;
    EXPECT_EQ(e.where.line, c.line) << c.script;
    EXPECT_EQ(e.where.column, c.column) << c.script;
  }
}

}  // namespace
