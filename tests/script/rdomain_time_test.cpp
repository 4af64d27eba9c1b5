// The TIME section and the final checks at the end of a script, parsed with the statement
// actions installed.
#include <string>

#include "action_binding.h"
#include "actions_fixture.h"
#include "script/rdomain.h"
#include "solve/solvdat.h"
#include "symbolic/bcs.h"
#include "windows_part.h"

namespace {

class TimeTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    rdomain_register();
    bind_actions({script_actions::boundaries, script_actions::time_and_end});
  }
  // A configuration file parsed for itself, with the script it may carry on by #BODY.
  caught_error parse_configuration(const std::string& text, const std::string& script) {
    return error_of([&] {
      pdedat_free_pde(problem_);
      register_windows_part();
      solvdat_register_part();
      problem_ = pdedat_new_pde((dir_ + "/main.pde").c_str());
      pdedat_current = problem_;
      symtab_resize(problem_->sym->ids, 1);
      trees_pool_use(&problem_->sym->nodes);
      problem_->scr->script = stream("main.pde", script);
      problem_->scr->cfg = stream("main.cfg", text);
      rdpde_select_input(test_context(), problem_->scr->cfg, &problem_->sym->ids);
      parse_fresh();
    });
  }
};

const char* const square =
    "BOUNDARIES\n  REGION 1\n    START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH\n";

std::string heat(const std::string& time, const char* tail = "END\n") {
  return "TITLE 't'\nVARIABLES U\nEQUATIONS\n  U: DT(U) = DIV(GRAD(U))\n" + time + square + tail;
}

TEST_F(TimeTest, EveryOrderOfTheRangeSetsTheTimeFields) {
  struct row {
    const char* section;
    double start, end, step, halt;
  } rows[] = {
      {"TIME 0 TO 10 BY 0.01 HALT 1e-6\n", 0, 10, 0.01, 1e-6},
      {"TIME FROM 1 BY 0.5 TO 4\n", 1, 4, 0.5, 0},
      {"TIME FROM 2 TO 3\n", 2, 3, 0, 0},
      {"TIME 0 TO 2*3 BY 1/4\n", 0, 6, 0.25, 0},
  };
  for (const row& r : rows) {
    parse(heat(r.section));
    EXPECT_EQ(problem_->starttime, r.start) << r.section;
    EXPECT_EQ(problem_->endtime, r.end) << r.section;
    EXPECT_EQ(problem_->deltat, r.step) << r.section;
    EXPECT_EQ(problem_->haltstep, r.halt) << r.section;
    EXPECT_EQ(problem_->timedep, 1) << r.section;
    EXPECT_EQ(problem_->decl.timedeclared, 1) << r.section;
  }
  EXPECT_EQ(problem_->decl.endpos.line, 9);
  EXPECT_EQ(problem_->decl.endpos.column, 1);
}

// The final checks run at END and equally at the end of the file.
// A first step that does not move time forward is refused where its value starts.
TEST_F(TimeTest, AStepThatIsNotPositiveIsRefused) {
  expect_errors({
      {heat("TIME 0 TO 1 BY -0.1\n"), "The time step BY must be positive: found -0.1", 5, 16},
      {heat("TIME 0 TO 1 BY 0\n"), "The time step BY must be positive: found 0", 5, 16},
      {heat("TIME 0 BY 0*2 TO 1\n"), "The time step BY must be positive: found 0", 5, 11},
  });
}

TEST_F(TimeTest, TheFinalChecksRunAtEndAndAtTheEndOfTheFile) {
  const std::string steady = "TITLE 't'\nVARIABLES U\nEQUATIONS\n  U: DIV(GRAD(U)) = 0\n";
  // Without END the checks stand where the text ends, after its last token.
  struct ending {
    const char* tail;
    int heat_line, heat_column, steady_line, steady_column, loop_line, loop_column;
  } endings[] = {{"END\n", 8, 1, 5, 1, 9, 1}, {"", 7, 58, 4, 23, 8, 16}};
  for (const ending& t : endings) {
    const std::string tail = t.tail;
    expect_errors({
        {heat("", t.tail), "No Time Range Has been Specified", t.heat_line, t.heat_column},
        {steady + tail, "No BOUNDARIES Specified", t.steady_line, t.steady_column},
        // The open loop is reported where its body begins (here, where the text goes on).
        {steady + square + "FOR I = 1 TO 2\n" + tail, "Unclosed FOR loop", t.loop_line,
         t.loop_column},
        {heat("TIME 0 TO 1\nTIME 2 TO 3\n", t.tail), "TIME RANGE DUPLICATION", 6, 6},
        {heat("TIME 0 TO Q\n", t.tail), "UNDEFINED NAME", 5, 11},
    });
    EXPECT_EQ(parse_error(steady + square + tail).message, "no parse error") << tail;
  }
  // A configuration file describes no problem of its own; the script it carries does.
  const std::string script = "TITLE 't'\nVARIABLES U\nEQUATIONS\n  U: DIV(GRAD(U)) = 0\n";
  EXPECT_EQ(parse_configuration("SELECT ERRLIM = 0.01\n", script).message, "no parse error");
  caught_error e = parse_configuration("SELECT ERRLIM = 0.01\n#BODY\n", script);
  EXPECT_EQ(e.message, "No BOUNDARIES Specified");
  EXPECT_EQ(e.where.file, problem_->scr->cfg);  // the text ends in the configuration file
  // Text after END is not read.
  EXPECT_EQ(parse_error(heat("TIME 0 TO 1\n", "END\nanything at all")).message, "no parse error");
}

// The shipped example with the domain and end actions installed: its plate and the
// conditions on its four sides.
TEST_F(TimeTest, TheShippedExampleBuildsItsPlate) {
  const std::string text = shipped_example();
  ASSERT_FALSE(text.empty());
  parse(text);
  const domain& d = *problem_->dom;
  ASSERT_EQ(d.regions.count, 1);
  EXPECT_EQ(d.regions(1).tag, 1);
  EXPECT_EQ(strings_text(d.regions(1).name), std::string("PLATE"));
  EXPECT_EQ(d.joints.count, 4);
  const loop& l = d.loops(d.regions(1).loops(1));
  ASSERT_EQ(l.edges.length, 4);
  const uint8_t kinds[4] = {bcs_natural, bcs_value, bcs_natural, bcs_value};
  const bcs& table = defs().conditions;
  for (int k = 1; k <= 4; ++k) {
    const edge& e = d.edges(l.edges(k));
    ASSERT_NE(e.bc, 0) << k;
    EXPECT_EQ(table.at(table.codes(e.bc)(1)).kind, kinds[k - 1]) << k;
  }
  // The value on the left side is the hot one.
  EXPECT_EQ(tree_text(table.at(table.codes(d.edges(l.edges(4)).bc)(1)).formula), "1");
}

}  // namespace
