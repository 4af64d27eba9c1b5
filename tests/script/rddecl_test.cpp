// Declarations, definitions, equations, constraints and loops of real scripts: what the
// records hold afterwards, and the refusals at their script positions.
#include <gtest/gtest.h>

#include <string>

#include "actions_fixture.h"

namespace {

const char* const head = "TITLE 'd'\nCOORDINATES CARTESIAN2\nVARIABLES U V\n";

std::string with(const char* rest) { return std::string(head) + rest + "END\n"; }

TEST_F(ActionTest, VariablesGetNumbersRangesAndWeights) {
  parse(
      "TITLE 'v'\nCOORDINATES CARTESIAN2\n"
      "VARIABLES U (RANGE = 0, 2) V (5) W (ERRWEIGHT = 0.25) SCALAR S (SIMPLEX)\nEND\n");
  EXPECT_EQ(problem_->nvars, 4);
  EXPECT_EQ(name("V")->number, 2);
  EXPECT_STREQ(strings_text(strlist_entry(problem_->decl.varnames, 3)), "W");
  const pdedat_varvecs& v = problem_->varvec;
  EXPECT_EQ(v.range_low(1), 0);
  EXPECT_EQ(v.range_high(1), 2);
  EXPECT_EQ(v.range_span(1), 2);
  EXPECT_EQ(v.range_low(2), 0);
  EXPECT_EQ(v.range_high(2), 5);
  EXPECT_EQ(v.errweight(3), 0.25);
  EXPECT_EQ(v.errweight(1), 1.0);
  EXPECT_EQ(problem_->decl.varscalar(4), 1);
  EXPECT_EQ(problem_->decl.varorder(4), 1);
  EXPECT_EQ(problem_->nvcount[0], 3);
  EXPECT_EQ(problem_->nvcount[2], 1);
}

TEST_F(ActionTest, ADeclaredParameterIsDefinedOnceLater) {
  parse(with("DEFINITIONS\n  A\n  B = A*2\n  A = 3\n"));
  const symtab_idrec* a = name("A");
  ASSERT_EQ(a->kind, symtab_idkind::paramnam);
  EXPECT_EQ(tree_text(definition("A")), "3");
  EXPECT_EQ(tree_text(definition("B")), "A*2");
  EXPECT_EQ(a->value, definition("A"));
  EXPECT_EQ(defs().parameters.count, 2);
}

// The arguments live in a scope of their own: an argument may shadow a parameter, and the
// name is free again when the definition ends, also when the statement after it names it.
TEST_F(ActionTest, FunctionArgumentsHaveTheirOwnScope) {
  parse(with("DEFINITIONS\n  Q = 10\n  F(Q, R2) = Q*R2 + 1\n  G(H) = H\n  H = F(Q, 2) + G(1)\n"));
  EXPECT_EQ(tree_text(definition("F")), "fargop[1]*fargop[2]+1");
  EXPECT_EQ(tree_text(definition("H")), "fparam[2](Q,2)+fparam[3](1)");
  EXPECT_EQ(name("H")->kind, symtab_idkind::paramnam);
  EXPECT_EQ(problem_->sym->ids.count, 1);
  const symtab_idrec* f = name("F");
  EXPECT_EQ(f->kind, symtab_idkind::fparamnam);
  EXPECT_EQ(f->argmask, symtab_args2);
  // A call with another argument count is refused at its closing parenthesis.
  caught_error e = parse_error(with("DEFINITIONS\n  F(A1) = A1\n  B = F(1, 2)\n"));
  EXPECT_EQ(e.message, "Wrong Number of Arguments");
  EXPECT_EQ(e.where.line, 6);
  EXPECT_EQ(e.where.column, 13);
}

TEST_F(ActionTest, StagedParametersFixTheStageCount) {
  parse(
      with("DEFINITIONS\n  P = STAGED(1, 2, 3)\n  Q = STAGED(4, 5, 6, 7)\n"
           "INITIAL VALUES\n  U = P + STAGE\n"));
  EXPECT_EQ(problem_->stages, 3);
  const symtab_idrec* p = name("P");
  EXPECT_EQ(p->kind, symtab_idkind::sparamnam);
  EXPECT_EQ(tree_text(params_find_param_def(defs().parameters, p->number + 2, 0, 0)), "3");
  EXPECT_EQ(tree_text(initial(1)), "P+stageval");
  // The STAGED form of SELECT fixes the count too.
  parse("TITLE 's'\nSELECT\n  S1 = STAGED(1, 2)\nCOORDINATES CARTESIAN2\nEND\n");
  EXPECT_EQ(problem_->stages, 2);
  caught_error e = parse_error(with("DEFINITIONS\n  P = STAGED(1, 2, 3)\n  Q = STAGED(4, 5)\n"));
  EXPECT_EQ(e.message, "NOT ENOUGH STAGE VALUES.");
  EXPECT_EQ(e.where.line, 6);
  EXPECT_EQ(e.where.column, 18);
}

TEST_F(ActionTest, EquationsAreTaggedOrNumberedInOrder) {
  parse(with("EQUATIONS\n  V: DIV(GRAD(V)) = U\n  DIV(GRAD(U)) + 1 = 0\n"));
  const eqns& e = defs().equations;
  ASSERT_EQ(e.count, 2);
  EXPECT_EQ(tree_text(e.at(1).tree), "vdiv(grad(V))-U");
  EXPECT_EQ(tree_text(e.at(2).tree), "vdiv(grad(U))+1-0");
  EXPECT_EQ(problem_->decl.eqnlist(2), 1);  // V's equation
  EXPECT_EQ(problem_->decl.eqnlist(1), 2);
  EXPECT_EQ(problem_->decl.eqntime(1), 0);
  parse("TITLE 't'\nCOORDINATES CARTESIAN1\nVARIABLES U\nEQUATIONS\n  U: DT(U) = DXX(U)\nEND\n");
  EXPECT_EQ(problem_->decl.eqntime(1), 1);
  EXPECT_EQ(problem_->timedep, 1);
}

TEST_F(ActionTest, ConstraintsResolveAndFrontBecomeRecordsAndFits) {
  parse(
      with("EQUATIONS\n  U: DEL2(U) = 0\n  V: DEL2(V) = 0\nCONSTRAINTS\n  INTEGRAL(U) = 1\n"
           "RESOLVE (U) (V, 2)\nFRONT (U - 0.5, 0.1)\n"));
  ASSERT_EQ(defs().constraints.count, 1);
  EXPECT_EQ(tree_text(defs().constraints.at(1).tree), "integral(U)-1");
  const vectorn& r = problem_->decl.resolvefits;
  ASSERT_EQ(r.length, 3);
  EXPECT_EQ(defs().fitlist.at(r(2)).kind, rdexpr_fit_resolve);
  EXPECT_EQ(tree_text(defs().fitlist.at(r(2)).second), "2");
  EXPECT_EQ(defs().fitlist.at(r(3)).kind, rdexpr_fit_front);
}

TEST_F(ActionTest, ArraysHoldTheirFoldedValues) {
  parse(with("DEFINITIONS\n  N = 2\n  ARR = ARRAY(1, N*3, 2^3)\n"));
  const vectord& a = arys_find_array_def(defs().arrays, name("ARR")->number);
  ASSERT_EQ(a.length, 3);
  EXPECT_EQ(a(2), 6);
  EXPECT_EQ(a(3), 8);
}

TEST_F(ActionTest, DeclarationErrorsAreReportedWhereTheyStand) {
  expect_errors({
      {with("VARIABLES W\n"), "DUPLICATE SECTION", 4, 1},
      {"TITLE 'd'\nVARIABLES U U\nEND\n", "MULTIPLY DEFINED", 2, 13},
      {"TITLE 'd'\nVARIABLES SCALAR S U\nEND\n", "SCALAR Variables must be Last", 2, 20},
      {with("DEFINITIONS\n  A = 1\n  A = 2\n"), "MULTIPLY DEFINED", 6, 3},
      {with("DEFINITIONS\n  A = 1\n  A\n"), "MULTIPLY DEFINED", 6, 3},
      {with("DEFINITIONS\n  U = 1\n"), "MULTIPLY DEFINED", 5, 3},
      {with("DEFINITIONS\n  F(A1, A1) = 1\n"), "MULTIPLY DEFINED", 5, 9},
      {with("DEFINITIONS\n  S = STAGED(1, 2)\n  S = 3\n"), "MULTIPLY DEFINED", 6, 3},
      {with("INITIAL VALUES\n  A = 1\n"), "VARIABLE NAME REQUIRED", 5, 3},
      {with("EQUATIONS\n  A: U = 1\n"), "VARIABLE NAME REQUIRED", 5, 3},
      {with("EQUATIONS\n  U: U = 1\n"), "WRONG NUMBER OF EQUATIONS", 4, 1},
      {with("EQUATIONS\n  U: U = 1\n  U: V = 1\n"), "DUPLICATE EQUATION", 6, 3},
      {with("EQUATIONS\n  U = 1\n  U: V = 1\n"), "DUPLICATE EQUATION", 6, 3},
      {with("EQUATIONS\n  U: U = 1\n  V: V = 0\nEQUATIONS\n  U = 2\n"), "DUPLICATE SECTION", 7, 1},
      {with("EQUATIONS\n  U: U = 1\n  V: V = 0\nTHEN\n  U = 2\n"),
       "Equation groups (THEN) are not supported: give all equations in one group", 7, 1},
      {with("EQUATIONS\n  THEN\n  U: U = 1\n  V: V = 0\n"),
       "Equation groups (THEN) are not supported: give all equations in one group", 5, 3},
      {with("CONSTRAINTS\n  U = 1\n"), "INTEGRAL CONSTRAINTS ONLY", 5, 3},
      {with("DEFINITIONS\n  A = 1\n  B = A + C\n"), "UNDEFINED NAME", 6, 11},
      {"TITLE 'l'\nCOORDINATES CARTESIAN2\nBOUNDARIES\n  REGION 1\n  FOR I = 1 TO 3 BY 0\n",
       "Zero loop increment", 5, 21},
      {"TITLE 'l'\nCOORDINATES CARTESIAN2\nBOUNDARIES\n  REGION 1\n  ENDFOR\n", "Unmatched ENDFOR",
       5, 3},
      {"TITLE 'l'\nCOORDINATES CARTESIAN2\nVARIABLES I\nBOUNDARIES\n  REGION 1\n"
       "  FOR I = 1 TO 2\n  ENDFOR\nEND\n",
       "MULTIPLY DEFINED", 6, 7},
  });
}

TEST_F(ActionTest, TaggedEquationsCanBeRequired) {
  const std::string script = with("EQUATIONS\n  V: V = 1\n  U = 2\n");
  EXPECT_EQ(parse_error(script).message, "no parse error");
  // A later stage sets the requirement before the parse; the same script is then refused.
  static bool tagged = false;
  tagged = true;
  ppde_add_reset([] {
    if (tagged && pdedat_current != nullptr) pdedat_current->decl.tagged = 1;
  });
  caught_error e = parse_error(script);
  tagged = false;
  EXPECT_EQ(e.message, "Equations Must be tagged with '<variable>:'");
  EXPECT_EQ(e.where.line, 6);
  EXPECT_EQ(e.where.column, 3);
}

// ---- Loops --------------------------------------------------------------------------------

std::string loop_script(const char* body) {
  return std::string("TITLE 'l'\nCOORDINATES CARTESIAN2\nBOUNDARIES\n  REGION 1\n") + body +
         "END\n";
}

std::vector<std::vector<double>> xs(std::initializer_list<double> x, double y) {
  std::vector<std::vector<double>> r;
  for (double v : x) r.push_back({v, y});
  return r;
}

TEST_F(ActionTest, ALoopReadsItsBodyOncePerValue) {
  struct row {
    const char* body;
    std::vector<std::vector<double>> points;
  };
  const row rows[] = {
      {"  FOR I = 1 TO 3\n    START(I,0)\n  ENDFOR\n", xs({1, 2, 3}, 0)},
      // Whatever follows the clause on its line, the body starts with it.
      {"  FOR I = 1 TO 3 START(I,0) { a comment } ENDFOR\n", xs({1, 2, 3}, 0)},
      {"  FOR I = 1 TO 3 { a comment first }\n    START(I*2,0)\n  ENDFOR\n", xs({2, 4, 6}, 0)},
      {"  FOR I = 3 BY -1 TO 1\n    START(I,0)\n  ENDFOR\n", xs({3, 2, 1}, 0)},
      {"  FOR I = 0 TO 1 BY 0.5\n    START(I,0)\n  ENDFOR\n", xs({0, 0.5, 1}, 0)},
      // The test comes at ENDFOR: a loop whose end lies before its start runs once.
      {"  FOR I = 1 TO 0\n    START(I,0)\n  ENDFOR\n", xs({1}, 0)},
      {"  FOR I = 1 TO 2\n    FOR J = 1 TO 2\n      START(I,J)\n    ENDFOR\n  ENDFOR\n",
       {{1, 1}, {1, 2}, {2, 1}, {2, 2}}},
      // After ENDFOR the name is free again.
      {"  FOR I = 1 TO 1\n    START(I,0)\n  ENDFOR\n  FOR I = 5 TO 5\n    START(I,0)\n"
       "  ENDFOR\n",
       xs({1, 5}, 0)},
  };
  for (const row& r : rows) {
    points.clear();
    EXPECT_EQ(parse_error(loop_script(r.body)).message, "no parse error") << r.body;
    EXPECT_EQ(points, r.points) << r.body;
    EXPECT_EQ(defs().loops.depth, 0) << r.body;
    EXPECT_EQ(problem_->sym->ids.count, 1) << r.body;
  }
}

const char* const misplaced =
    "ENDFOR must stand in the file and include level where its FOR began, outside macro text";

TEST_F(ActionTest, ALoopAcrossAnIncludeIsRefusedAtEndfor) {
  write("end.inc", "  ENDFOR\n");
  caught_error e = parse_error(loop_script("  FOR I = 1 TO 2\n  START(I,0)\n#INCLUDE 'end.inc'\n"));
  EXPECT_EQ(e.message, misplaced);
  EXPECT_EQ(e.where.line, 1);
  EXPECT_EQ(e.where.column, 3);
  write("start.inc", "  FOR I = 1 TO 2\n  START(I,0)\n");
  e = parse_error(loop_script("#INCLUDE 'start.inc'\n  ENDFOR\n"));
  EXPECT_EQ(e.message, misplaced);
  EXPECT_EQ(e.where.line, 6);
  // A body wholly inside the included file repeats there.
  write("body.inc", "  START(I,0)\n  ENDFOR\n");
  points.clear();
  EXPECT_EQ(parse_error(loop_script("  FOR I = 1 TO 2\n#INCLUDE 'body.inc'\n")).message,
            "no parse error");
  EXPECT_EQ(points, xs({1, 2}, 0));
}

TEST_F(ActionTest, ALoopStartingInMacroTextIsRefusedAtEndfor) {
  gpmin_init_gpm(test_macros());
  points.clear();
  EXPECT_EQ(parse_error(loop_script("#(DEF,S,<3>)  FOR I = 1 TO 2\n    START(I,#(S))\n"
                                    "  ENDFOR\n"))
                .message,
            "no parse error");
  EXPECT_EQ(points, xs({1, 2}, 3));
  caught_error e =
      parse_error(loop_script("#(DEF,S,<START(I,0)>)  FOR I = 1 TO 2 #(S)\n  ENDFOR\n"));
  EXPECT_EQ(e.message, misplaced);
  EXPECT_EQ(e.where.line, 6);
  EXPECT_EQ(e.where.column, 3);
}

}  // namespace

namespace {

// Definitions inside a region block add to a parameter defined outside; the region tag's
// routine of the test sets the context as the region actions do.
TEST_F(ActionTest, RegionDefinitionsAddToGlobalOnes) {
  ppde_set_action(101, [](parsectx& pc, ppde_item&, ppde_item* const* items, int) {
    rdexpr_set_context(pc, items[2]->value.integer, 0);
  });
  const std::string script =
      "TITLE 'r'\nCOORDINATES CARTESIAN2\nVARIABLES U\nDEFINITIONS\n  K = 1\n"
      "BOUNDARIES\n  REGION 1\n  REGION 2\n    K = 5\n";
  parse(script + "END\n");
  const int32_t k = name("K")->number;
  EXPECT_EQ(tree_text(params_find_param_def(defs().parameters, k, 0, 0)), "1");
  EXPECT_EQ(tree_text(params_find_param_def(defs().parameters, k, 2, 0)), "5");
  expect_errors({
      {script + "    K = 6\nEND\n", "MULTIPLY DEFINED", 10, 5},
      {script + "    Q = 6\nEND\n", "UNDEFINED NAME", 10, 5},
      {script + "    U = 6\nEND\n", "IDENTIFIER CANNOT BE REDEFINED", 10, 5},
  });
  // Every parse starts outside any block, whatever its context held before.
  parsectx stale{};
  rdexpr_set_context(stale, 3, 1);
  parse("TITLE 'r'\nDEFINITIONS\n  A = 1\nEND\n", &stale);
  EXPECT_NE(params_find_param_def(defs().parameters, name("A")->number, 0, 0), nullptr);
}

// A section heading misspelt reads as a name, and the parse fails a line or so later. The
// error is then reported at the name, with the heading it resembles; a heading spelt right
// in between, or a name far from the error, leaves the error as it was.
TEST_F(ActionTest, AMisspeltHeadingIsReportedWhereItStands) {
  const std::string eq = "  U: DIV(GRAD(U)) + 1 = 0\n";
  const std::string square =
      "BOUNDARIES\n  REGION 1\n    START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH\nEND\n";
  expect_errors({
      {"TITLE 'h'\nVARIABLES\n  U\nEQUATOINS\n" + eq + square,
       "Unknown section heading EQUATOINS (EQUATIONS?)", 4, 1},
      {"TITLE 'h'\nVARIABLES\n  U\nDEFINITIONS\n  K = 1\nequatons\n" + eq + square,
       "Unknown section heading EQUATONS (EQUATIONS?)", 6, 1},
      {"TITLE 'h'\nVARIABLES\n  U\nEQUATIONS\n" + eq + "BOUNDRIES\n  REGION 1\nEND\n",
       "Unknown section heading BOUNDRIES (BOUNDARIES?)", 6, 1},
      // Spelt right, the heading clears the name before it; its own error stands.
      {"TITLE 'h'\nVARIABLES\n  PLOT\nEQUATIONS\n  PLOT: DIV(GRAD(PLOT)) + = 0\n" + square,
       "Illegal Symbol", 5, 27},
      // A name given twice with no heading near is what it says.
      {"TITLE 'h'\nVARIABLES\n  U\n  V\n  U\n" + square, "MULTIPLY DEFINED", 5, 3},
      {"TITLE 'h'\nVARIABLES\n  TIMES\n  V\n\n\n\n  TIMES\n" + square, "MULTIPLY DEFINED", 8, 3},
  });
}

}  // namespace
