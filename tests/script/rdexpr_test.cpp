// Expressions of real scripts into trees: precedence and signs, names by kind, the
// predefined names, calls of every handling, global quantities as fits, and the errors of
// expressions at their script positions.
#include <gtest/gtest.h>

#include <string>

#include "actions_fixture.h"
#include "script/ctrldat.h"

namespace {

// The script around one initial value: its tree is stored as the actions built it.
std::string around(const std::string& coordinates, const std::string& expression) {
  return "TITLE 'expressions'\nCOORDINATES " + coordinates +
         "\nVARIABLES U V\nDEFINITIONS\n  A = 2\n  K(Q) = Q*2\n  ARR = ARRAY(10, 20, 30)\n"
         "INITIAL VALUES\n  U = " +
         expression + "\nEND\n";
}

// One script variation and what it must give. The tree is the printed form of the initial value in
// the first table, but of the parameter's definition in the table of predefined names.
struct expression_row {
  const char* coordinates;
  const char* expression;
  const char* tree;
};

// Each expected text shows how the parser groups and reduces. Powers group from the left, so 2^3^2
// is 64 and not 512, while a leading minus covers the whole term after it. Constant orders and
// indices lose their fraction toward zero: ARR(2.9) reads element 2, which is 20, and BESSY(-1.5,
// X) has order -1.
TEST_F(ActionTest, ExpressionsBecomeTheirTrees) {
  // The bracketed number after an integral, extremum or fit is its place in the list of fits.
  // Equal requests share one entry: 1 + 1 and 2.5 both come to region 2 and give volint[1] twice,
  // while the same integral without a region is a new entry, volint[2]. A region given by name
  // also differs from one given by number.
  const expression_row rows[] = {
      {"CARTESIAN2", "1 + 2*3", "1+2*3"},
      {"CARTESIAN2", "(1 + 2)*3", "(1+2)*3"},
      {"CARTESIAN2", "X - Y - 1", "X-Y-1"},
      {"CARTESIAN2", "X/Y/2", "X/Y/2"},
      {"CARTESIAN2", "2^3^2", "(2^3)^2"},
      {"CARTESIAN2", "X**(-2)", "X^(-2)"},
      {"CARTESIAN2", "-X^2", "-(X^2)"},
      {"CARTESIAN2", "-X*Y + 1", "-(X*Y)+1"},
      {"CARTESIAN2", "+U", "U"},
      {"CARTESIAN2", "A*U + V", "A*U+V"},
      {"CARTESIAN2", "PI", "3.141592653589793"},
      {"CARTESIAN2", "ON + OFF + 7", "1+0+7"},
      {"CARTESIAN2", "(IF X > 0 AND NOT Y <= 1 OR X >= 2 THEN 1 ELSE U)",
       "IF X>0 AND lognot(Y<=1) OR X>=2 THEN 1 ELSE U"},
      // AND and OR bind alike, from the left.
      {"CARTESIAN2", "(IF X > 0 OR Y > 0 AND X < 1 THEN 1 ELSE 0)",
       "IF (X>0 OR Y>0) AND X<1 THEN 1 ELSE 0"},
      {"CARTESIAN2", "(IF X = 0 THEN 1 ELSE IF X < 0 THEN 2 ELSE 3)",
       "IF X=0 THEN 1 ELSE IF X<0 THEN 2 ELSE 3"},
      {"CARTESIAN2", "VECTOR(X, Y)", "vector(X,Y)"},
      {"CARTESIAN3", "VECTOR(X, Y, Z)", "vector(X,Y,Z)"},
      {"CARTESIAN2", "SIN(X) + ATAN2(Y, X)", "sinf(X)+atan2f(Y,X)"},
      {"CARTESIAN2", "K(X + 1)", "fparam[2](X+1)"},
      {"CARTESIAN2", "DIV(GRAD(U))", "vdiv(grad(U))"},
      {"CARTESIAN2", "DIV(U, V)", "vdiv(vector(U,V))"},
      {"CARTESIAN2", "DX(U) + DYY(U)", "deriv{0:1}(U)+deriv{0:2}{1:2}(U)"},
      {"CARTESIAN2", "DIFF(X*U, U)", "deriv{3:1}(X*U)"},
      {"CARTESIAN2", "EXPINT(X)", "eifun(X)"},
      {"CARTESIAN2", "EXPINT(2, X)", "expint[2](X)"},
      {"CARTESIAN2", "GAMMAF(X)", "gamma(X)"},
      {"CARTESIAN2", "GAMMAF(1.5, X)", "gammai[1](X)"},
      {"CARTESIAN2", "BESSJ(2.7, X)", "besjf[2](X)"},
      {"CARTESIAN2", "BESSY(-1.5, X)", "besyf[-1](X)"},
      {"CARTESIAN2", "ARR(1) + ARR(3)", "10+30"},
      {"CARTESIAN2", "ARR(2.9)", "20"},
      {"CARTESIAN2", "INTEGRAL(U)", "volint[1]"},
      {"CARTESIAN2", "INTEGRAL(U, 2) + INTEGRAL(U, 2)", "volint[1]+volint[1]"},
      {"CARTESIAN2", "INTEGRAL(U, 'PLATE') + BINTEGRAL(U, 3)", "volint[1]+surfint[2]"},
      {"CARTESIAN2", "INTEGRAL(U, 1 + 1) + INTEGRAL(U, 2.5) + INTEGRAL(U)",
       "volint[1]+volint[1]+volint[2]"},
      {"CARTESIAN2", "BINTEGRAL(U, 3) + BINTEGRAL(U, 'RIM') + BINTEGRAL(U)",
       "surfint[1]+surfint[2]+surfint[3]"},
      {"CARTESIAN2", "GLOBALMAX(U) + GLOBALMIN_Y(V)", "globalmax[1]+minspot[2]{0:2}"},
      {"CARTESIAN2", "FIT(U) + FIT(U, 0.5)", "fitfun[1]+fitfun[2]"},
      {"CARTESIAN2", "JACOBIAN(U, V)", "jelem[1]"},
      {"CARTESIAN2", "VAL(U, 0.5, 0.25)", "evalop[1]"},
  };
  // Every row is a parse of its own, so the numbering of fits must start again at 1 each time.
  for (const expression_row& r : rows) {
    EXPECT_EQ(parse_error(around(r.coordinates, r.expression)).message, "no parse error")
        << r.expression;
    // Index 1 is U, the first variable declared and the only one given an initial value.
    EXPECT_EQ(tree_text(initial(1)), r.tree) << r.expression;
  }
}

// R, THETA and the other names a script may use undeclared become parameters at their
// first use; the second use finds the parameter.
TEST_F(ActionTest, PredefinedNamesBecomeParameters) {
  const expression_row rows[] = {
      {"CARTESIAN1", "R", "vlength(vector(xcoord))"},
      {"CARTESIAN2", "R", "vlength(vector(xcoord,ycoord))"},
      {"CARTESIAN3", "R", "vlength(vector(xcoord,ycoord,zcoord))"},
      {"CARTESIAN2", "THETA", "atan2f(ycoord,xcoord)"},
  };
  for (const expression_row& r : rows) {
    // The name is used twice in one expression, as in R + R, so that the same parse covers both
    // the creation of the parameter and the lookup that follows.
    EXPECT_EQ(parse_error(around(r.coordinates, std::string(r.expression) + " + " + r.expression))
                  .message,
              "no parse error");
    std::string n = r.expression;
    // The uses must print as the name itself; the formula belongs in the parameter's definition,
    // checked below.
    EXPECT_EQ(tree_text(initial(1)), n + "+" + n) << r.coordinates;
    EXPECT_EQ(name(r.expression)->kind, symtab_idkind::paramnam);
    EXPECT_EQ(tree_text(definition(r.expression)), r.tree) << r.coordinates;
    // Equal printed names would not show a duplicate, so the two leaves are also compared by
    // index: both must refer to the same parameter.
    EXPECT_EQ(initial(1)->slot[1]->index, initial(1)->slot[2]->index);
  }
  parse(around("CARTESIAN2", "ERRLIM*2"));
  EXPECT_EQ(tree_text(initial(1)), "ERRLIM*2");
  // The control data must remember which symbol stands for ERRLIM, and the number kept there has
  // to match the symbol table.
  EXPECT_EQ(problem_->ctl->errlim_id, name("ERRLIM")->number);
}

TEST_F(ActionTest, NodesTakeTheOperatorsPositionAndLeavesTheirOwn) {
  parse(around("CARTESIAN2", "X +\n     2*SIN(Y)"));
  const trees* t = initial(1);
  ASSERT_EQ(t->opcode, trees_op::addop);
  EXPECT_EQ(t->loc.line, 9);
  EXPECT_EQ(t->loc.column, 9);
  // Slot 1 holds the left operand and slot 2 the right one; a function's argument is in slot 1.
  const trees* product = t->slot[2];
  EXPECT_EQ(product->loc.line, 10);
  EXPECT_EQ(product->loc.column, 7);
  EXPECT_EQ(product->slot[2]->loc.column, 8);            // the function's name
  EXPECT_EQ(product->slot[2]->slot[1]->loc.column, 12);  // Y
  EXPECT_EQ(t->slot[1]->loc.column, 7);                  // X
}

TEST_F(ActionTest, ArrayIndicesRunFromOneToTheLength) {
  struct row {
    const char* index;
    const char* message;
    int column;  // of the index item: a signed term stands where its term does
  };
  // ARR( fills columns 7 to 10, so a plain index is at column 11. For -1 the error is placed at
  // the digit in column 12, after the sign.
  const row rows[] = {{"0", "Index out of range", 11},
                      {"4", "Index out of range", 11},
                      {"-1", "Index out of range", 12},
                      {"3", "no parse error", 0}};
  for (const row& r : rows) {
    caught_error e = parse_error(around("CARTESIAN2", std::string("ARR(") + r.index + ")"));
    EXPECT_EQ(e.message, r.message) << r.index;
    EXPECT_EQ(e.where.line, r.column != 0 ? 9 : 0) << r.index;
    EXPECT_EQ(e.where.column, r.column) << r.index;
  }
  // This reads the tree left by the last row, so the valid index must stay last in the table.
  EXPECT_EQ(tree_text(initial(1)), "30");
}

TEST_F(ActionTest, GlobalQuantitiesAreFitsOfTheirKind) {
  parse(around("CARTESIAN2", "INTEGRAL(U, 2) + BINTEGRAL(V, 'TOP') + VAL(U, 0.5, 0.25)"));
  // Fits are listed in the order the calls appear in the expression, counted from 1.
  const fits& f = defs().fitlist;
  ASSERT_EQ(f.count, 3);
  EXPECT_EQ(f.at(1).kind, static_cast<uint8_t>(trees_op::volint));
  // A region given as a number is kept in number2, one given as a quoted string in name.
  EXPECT_EQ(f.at(1).number2, 2);
  EXPECT_EQ(tree_text(f.at(1).tree), "U");
  EXPECT_EQ(f.at(2).kind, static_cast<uint8_t>(trees_op::surfint));
  EXPECT_STREQ(strings_text(f.at(2).name), "TOP");
  EXPECT_EQ(f.at(3).kind, static_cast<uint8_t>(trees_op::evalop));
  // The point is kept as a second tree, with 0 filled in for the coordinate that two dimensions do
  // not give.
  EXPECT_EQ(tree_text(f.at(3).second), "pointval(0.5,0.25,0)");
  // The point value keeps the classes of its expression.
  const trees* val = initial(1)->slot[2];
  // The sum groups from the left, so slot 2 of its root is the last term, VAL.
  EXPECT_EQ(val->rhs_class, trees_rhsclass::varex);
}

TEST_F(ActionTest, ExpressionErrorsAreReportedWhereTheyStand) {
  const char* head = "TITLE 'e'\nCOORDINATES CARTESIAN2\nVARIABLES U V\nDEFINITIONS\n";
  auto s = [&](const char* rest) { return std::string(head) + rest; };
  // The column is that of the item at which the fault becomes known, not of the statement. In
  // SIN(U, V) this is the closing parenthesis at column 15, and in BINTEGRAL(U, 2 - 3) the last
  // term at column 24, once the region has come to -1.
  expect_errors({
      {s("  A = B + 1\nEND\n"), "UNDEFINED NAME", 5, 7},
      {s("  A = (IF U > 0 THEN 1)\nEND\n"), "'ELSE' Clause Required.", 5, 22},
      {s("  A = SIN(U, V)\nEND\n"), "Wrong Number of Arguments", 5, 15},
      {s("  A = XYINTEGRAL(U)\nEND\n"), "Wrong Number of Arguments", 5, 19},
      {s("  A = XYINTEGRAL(U, 'P')\nEND\n"), "Illegal argument", 5, 21},
      {s("  A = INTEGRAL(U, V)\nEND\n"), "CONSTANT REQUIRED", 5, 19},
      {s("  A = BINTEGRAL(U, 2 - 3)\nEND\n"), "Illegal argument", 5, 24},
      {s("  A = DIFF(U, 2)\nEND\n"), "VARIABLE NAME REQUIRED", 5, 15},
      {s("  A = JACOBIAN(U, X)\nEND\n"), "VARIABLE NAME REQUIRED", 5, 19},
      {s("  A = SUM(I, 1, 3, U)\nEND\n"), "Unimplemented Function", 5, 21},
      {s("  ARR = ARRAY(1, U)\nEND\n"), "CONSTANT REQUIRED", 5, 18},
      {s("  A = T + STARTTIME\nEND\n"), "No Time Range Has been Specified", 5, 11},
      {"TITLE 'e'\nSELECT STAGES = 2\nCOORDINATES CARTESIAN2\nVARIABLES U\nDEFINITIONS\n"
       "  A = T\nEND\n",
       "Staged Problems Cannot Be Time Dependent.", 6, 7},
      {"TITLE 'e'\nCOORDINATES CARTESIAN2\nVARIABLES U\nDEFINITIONS\n  T = 1\n  A = DT(U)\nEND\n",
       "Duplicate use of time variable T", 6, 7},
      {"TITLE 'e'\nCOORDINATES CARTESIAN2\nVARIABLES U\nCONSTRAINTS\n"
       "  INTEGRAL(U, 2) = 1\nEND\n",
       "UNIMPLEMENTED QUALIFIER", 5, 15},
  });
}

// The time coordinate named by TIME(...) or met first as the default name is the time
// itself: later uses of it are no clash.
TEST_F(ActionTest, UsesOfTheDeclaredTimeNameAreAccepted) {
  const std::pair<const char*, const char*> scripts[] = {
      {"TITLE 't'\nCOORDINATES CARTESIAN2 TIME('S')\nVARIABLES U\nINITIAL VALUES\n"
       "  U = S + S*X\nEND\n",
       "S+S*X"},
      // The first use registers the default name; the second finds the coordinate.
      {"TITLE 't'\nCOORDINATES CARTESIAN2\nVARIABLES U\nINITIAL VALUES\n  U = T + 2*T\nEND\n",
       "tcoord+2*T"},
  };
  for (auto [script, tree] : scripts) {
    EXPECT_EQ(parse_error(script).message, "no parse error") << script;
    // Using the time name is enough to make the problem time dependent; neither script gives a
    // time range.
    EXPECT_EQ(problem_->timedep, 1) << script;
    EXPECT_EQ(tree_text(initial(1)), tree);
  }
  // The position comes from the last script parsed and must be that of the first T, at column 7,
  // not of the later use.
  EXPECT_EQ(problem_->decl.timepos.line, 5);
  EXPECT_EQ(problem_->decl.timepos.column, 7);
}

TEST_F(ActionTest, ACutPlaneIntegralStopsAsUnderConstruction) {
  // Static, because the hook is a lambda without captures and could not reach an ordinary local
  // variable.
  static std::string message;
  vem_error_hook saved = vem_get_error_hook();
  // The hook leaves by throwing, which takes control out of the parser and back to the catch
  // below. The text is copied first, since a view does not keep it alive.
  vem_set_error_hook([](std::string_view m) {
    message = m;
    throw vem_recovery{vem_code_fatal};
  });
  int code = 0;
  try {
    // The second argument is a number because a quoted name would already be refused as an illegal
    // argument, before this stop is reached.
    parse(around("CARTESIAN2", "XYINTEGRAL(U, 0)"));
  } catch (const vem_recovery& r) {
    code = r.code;
  }
  // The earlier hook is put back before the checks, so that later tests do not run with this one.
  vem_set_error_hook(saved);
  EXPECT_EQ(code, vem_code_fatal);
  EXPECT_EQ(message, "UNDER CONSTRUCTION");
}

}  // namespace
