// The COORDINATES section and the SELECT, ALIAS, DEBUG and PRINT statements of real
// scripts: what they store, and their refusals at the script position.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "action_binding.h"
#include "actions_fixture.h"
#include "assembly/sysdat.h"
#include "base/textin.h"
#include "plots/plot.h"
#include "script/ctrldat.h"
#include "solve/solvdat.h"

namespace {

struct coordinate_row {
  const char* statement;
  uint16_t dims;
  uint8_t geometry;
  const char* names;  // the space coordinates, then the time name
};

TEST_F(ActionTest, CoordinateSystemsAndTheirNames) {
  const coordinate_row rows[] = {
      {"CARTESIAN2", 2, 2, "X Y T"},           {"CARTESIAN3", 3, 3, "X Y Z T"},
      {"CARTESIAN('R', 'Z')", 2, 2, "R Z T"},  {"CARTESIAN(1)", 1, 1, "X T"},
      {"XCYLINDER('Z','R')", 2, 5, "Z R T"},   {"YCYLINDER('r', 'z') TIME(tau)", 2, 6, "R Z TAU"},
      {"CARTESIAN2 TIME('S')", 2, 2, "X Y S"},
  };
  for (const coordinate_row& r : rows) {
    EXPECT_EQ(parse_error(std::string("TITLE 'c'\nCOORDINATES ") + r.statement + "\nEND\n").message,
              "no parse error")
        << r.statement;
    const metrics& m = *problem_->sym->coords;
    EXPECT_EQ(m.dims, r.dims) << r.statement;
    EXPECT_EQ(problem_->dim, r.dims) << r.statement;
    EXPECT_EQ(m.geometry, r.geometry) << r.statement;
    EXPECT_EQ(problem_->dom->dim2, r.dims == 2 ? 1 : 0);
    std::string names;
    for (int k = 1; k <= r.dims; ++k)
      names += std::string(strings_text(strlist_entry(problem_->decl.coordnames, k))) + " ";
    names += strings_text(strlist_entry(problem_->decl.coordnames, 4));
    EXPECT_EQ(names, r.names) << r.statement;
    EXPECT_EQ(name(strings_text(strlist_entry(problem_->decl.coordnames, 1)))->kind,
              symtab_idkind::coordnam);
  }
  EXPECT_EQ(problem_->decl.timedeclared, 1);
  EXPECT_EQ(name("S")->number, 4);
}

TEST_F(ActionTest, VelocitiesAreGlobalVariablesAfterTheCoordinates) {
  parse("TITLE 'm'\nCOORDINATES CARTESIAN2 VELOCITIES(VX, 'vy')\nVARIABLES U\nEND\n");
  EXPECT_EQ(problem_->sys->opt.moving, 1);
  EXPECT_EQ(problem_->decl.velocity, 1);
  EXPECT_EQ(problem_->nvars, 3);
  EXPECT_EQ(name("VX")->number, 1);
  EXPECT_EQ(name("VY")->kind, symtab_idkind::varbnam);
  EXPECT_EQ(problem_->decl.varglobal(2), 1);
  EXPECT_EQ(name("U")->number, 3);
  EXPECT_EQ(problem_->nvcount[1], 2);
}

TEST_F(ActionTest, CoordinateErrorsAreReportedWhereTheyStand) {
  expect_errors({
      {"TITLE 'c'\nCOORDINATES CARTESIAN\nEND\n", "BAD COORDINATE SPECIFIER", 2, 13},
      {"TITLE 'c'\nCOORDINATES CARTESIAN3(2)\nEND\n", "BAD COORDINATE SPECIFIER", 2, 13},
      {"TITLE 'c'\nCOORDINATES PLANAR2\nEND\n", "BAD COORDINATE SPECIFIER", 2, 13},
      {"TITLE 'c'\nCOORDINATES SPECIAL(2)\nEND\n", "USER METRIC UNIMPLEMENTED", 2, 13},
      {"TITLE 'c'\nCOORDINATES CARTESIAN2\nCOORDINATES CARTESIAN3\nEND\n", "SECTION OUT OF ORDER",
       3, 13},
      {"TITLE 'c'\nDEFINITIONS\n  A = 1\nCOORDINATES CARTESIAN3\nEND\n", "SECTION OUT OF ORDER", 4,
       13},
      {"TITLE 'c'\nCOORDINATES CARTESIAN2 VELOCITIES(U)\nEND\n", "Wrong Number of Velocities", 2,
       36},
      {"TITLE 'c'\nCOORDINATES CARTESIAN2 A = 1\nEND\n", "UNIMPLEMENTED", 2, 28},
      {"TITLE 'c'\nCOORDINATES CARTESIAN('PI', 'Y')\nEND\n", "DUPLICATE COORDINATE NAME", 2, 13},
      {"TITLE 'c'\nCOORDINATES CARTESIAN2 TIME('X')\nEND\n", "DUPLICATE COORDINATE NAME", 2, 29},
  });
}

// ---- SELECT -------------------------------------------------------------------------------

struct select_row {
  const char* statements;
  std::function<double(const pde&)> field;
  double value;
};

TEST_F(ActionTest, SelectStatementsSetTheirFields) {
  const select_row rows[] = {
      {"ORDER=2.9", [](const pde& p) { return p.order; }, 2},
      {"ORDER=1", [](const pde& p) { return p.order; }, 1},
      {"NGRID = 2*6", [](const pde& p) { return p.decl.ngrid; }, 12},
      {"NGRID = 65535", [](const pde& p) { return p.decl.ngrid; }, 65535},
      {"NGRID = 0", [](const pde& p) { return p.decl.ngrid; }, 0},
      {"NODELIMIT=50 NODELIMIT=100", [](const pde& p) { return p.solv->opt.nodelimit; }, 50},
      {"NODELIMIT=200000", [](const pde& p) { return p.solv->opt.nodelimit; }, 100000},
      {"BANDLU", [](const pde& p) { return p.decl.bandcount; }, 10},
      {"BANDLU", [](const pde& p) { return p.sys->opt.dense; }, 1},
      {"BANDLU=4", [](const pde& p) { return p.decl.bandcount; }, 4},
      {"BANDLU=0", [](const pde& p) { return p.sys->opt.bandlu + p.decl.bandcount; }, 0},
      {"REGRID OFF", [](const pde& p) { return p.solv->opt.regrid; }, 0},
      {"REGRID", [](const pde& p) { return p.solv->opt.regrid; }, 1},
      {"REGRID=256", [](const pde& p) { return p.solv->opt.regrid; }, 0},
      {"REGRID=2", [](const pde& p) { return p.solv->opt.regrid; }, 1},
      {"ICCG OFF", [](const pde& p) { return p.sys->opt.iccg; }, 1},
      {"ICCG ON", [](const pde& p) { return p.sys->opt.iccg; }, 2},
      {"CUBIC OFF", [](const pde& p) { return p.order; }, 3},
      {"QUADRATIC", [](const pde& p) { return p.order; }, 2},
      {"DELTAT = 1e-3", [](const pde& p) { return p.deltat; }, 1e-3},
      {"DEADSHARE = 0.5", [](const pde& p) { return p.decl.deadshare; }, 0.5},
      {"DELAY = 255", [](const pde& p) { return p.ctl->opt.delay; }, 255},
      {"DEADTIME = -3", [](const pde& p) { return p.solv->opt.deadtime; }, -3},
      {"DEADTIME = 100000", [](const pde& p) { return p.solv->opt.deadtime; }, 100000},
      {"DELTAT = 0", [](const pde& p) { return p.deltat; }, 0},
      {"MODES = 65527", [](const pde& p) { return p.solv->opt.modes; }, 65527},
      {"NONSYMMETRIC", [](const pde& p) { return p.sys->opt.symmetric; }, 0},
      {"NONSYMMETRIC OFF", [](const pde& p) { return p.sys->opt.symmetric; }, 1},
      {"BLACK", [](const pde& p) { return p.plt->opt.colormode; }, 2},
      {"BLACK OFF", [](const pde& p) { return p.plt->opt.colormode; }, 0},
      {"GRAY", [](const pde& p) { return p.plt->opt.colormode; }, 1},
      {"XSTEREO", [](const pde& p) { return p.plt->opt.stereo; }, 10},
      {"WMF", [](const pde& p) { return p.plt->opt.metafile; }, 1},
      {"MODES = 4", [](const pde& p) { return p.solv->opt.modes * 10 + p.eigen; }, 41},
      {"MODES = 0", [](const pde& p) { return p.eigen; }, 0},
      {"ENDTIME = 5", [](const pde& p) { return p.endtime; }, 5},
      {"STAGES = 3, ITERATE = 7", [](const pde& p) { return p.stages * 10 + p.solv->opt.iterate; },
       37},
      {"ALIAS(X) = 'width' ALIAS(W) = 'w'",
       [](const pde& p) { return std::string(strings_text(p.axisname[0])) == "width"; }, 1},
      {"DEBUG(FEAT, TREES = 3, GRID = 2)",
       [](const pde& p) {
         return p.debug[pdedat_debug_feat] * 100 + p.debug[pdedat_debug_trees] * 10 +
                p.debug[pdedat_debug_grid];
       },
       132},
      {"DEBUG(TEXTIN=1)", [](const pde& p) { return textin_debug + p.debug[pdedat_debug_feat]; },
       1},
      {"DEBUG(GRID)", [](const pde& p) { return p.debug[pdedat_debug_grid]; }, 1},
      {"PRINT(MATRIX, GRID, OTHER)",
       [](const pde& p) { return p.decl.printmatrix * 10 + p.solv->opt.printgrid; }, 11},
  };
  for (const select_row& r : rows) {
    textin_debug = 0;
    EXPECT_EQ(parse_error(std::string("TITLE 's'\nSELECT ") + r.statements + "\nEND\n").message,
              "no parse error")
        << r.statements;
    EXPECT_EQ(r.field(*problem_), r.value) << r.statements;
  }
  textin_debug = 0;
  EXPECT_EQ(pdedat_modules.trees, 3);
}

TEST_F(ActionTest, ModesMakeLambdaAName) {
  EXPECT_EQ(parse_error("TITLE 'e'\nCOORDINATES CARTESIAN1\nVARIABLES U\nINITIAL VALUES\n"
                        "  U = LAMBDA\nEND\n")
                .message,
            "UNDEFINED NAME");
  parse(
      "TITLE 'e'\nSELECT MODES = 2\nCOORDINATES CARTESIAN1\nVARIABLES U\nINITIAL VALUES\n"
      "  U = LAMBDA*U\nEND\n");
  EXPECT_EQ(tree_text(initial(1)), "lambda*U");
  EXPECT_EQ(initial(1)->slot[2]->opcode, trees_op::eigvec);
}

TEST_F(ActionTest, ErrlimIsADefinitionNotAFoldedNumber) {
  parse("TITLE 'e'\nSELECT ERRLIM = 0.001*2\nEND\n");
  EXPECT_EQ(tree_text(params_find_param_def(defs().parameters, problem_->ctl->errlim_id, 0, 0)),
            "0.002");
  EXPECT_EQ(name("ERRLIM")->kind, symtab_idkind::paramnam);
  parse("TITLE 'e'\nSELECT ERRLIM 0.01\nEND\n");
  EXPECT_EQ(tree_text(definition("ERRLIM")), "0.01");
}

TEST_F(ActionTest, SelectErrorsAreReportedWhereTheyStand) {
  expect_errors({
      {"TITLE 's'\nSELECT NOSUCH = 1\nEND\n", "Undefined SELECTOR", 2, 8},
      {"TITLE 's'\nSELECT\n  ORDER = U\nEND\n", "UNDEFINED NAME", 3, 11},
      {"TITLE 's'\nSELECT\n  ORDER = X\nCOORDINATES CARTESIAN2\nEND\n", "UNDEFINED NAME", 3, 11},
      {"TITLE 's'\nSELECT DEBUG(NOSUCH)\nEND\n", "BAD DEBUG FLAG", 2, 14},
  });
}

// A value outside what the option's field holds and what it means is refused at the
// value, with the range and the value found: it is never stored wrapped.
TEST_F(ActionTest, SelectValuesOutOfRangeAreRefusedAtTheValue) {
  expect_errors({
      {"TITLE 's'\nSELECT\n  NGRID = -5\nEND\n", "NGRID must be between 0 and 65535: found -5", 3,
       11},
      {"TITLE 's'\nSELECT NGRID = 1000000\nEND\n",
       "NGRID must be between 0 and 65535: found 1000000", 2, 16},
      {"TITLE 's'\nSELECT NGRID = 2*(0-3)\nEND\n", "NGRID must be between 0 and 65535: found -6", 2,
       16},
      {"TITLE 's'\nSELECT MODES = 100000\nEND\n", "MODES must be between 0 and 65527: found 100000",
       2, 16},
      {"TITLE 's'\nSELECT MODES = -3\nEND\n", "MODES must be between 0 and 65527: found -3", 2, 16},
      {"TITLE 's'\nSELECT ORDER = 7\nEND\n", "ORDER must be between 1 and 3: found 7", 2, 16},
      {"TITLE 's'\nSELECT ORDER=-1.5\nEND\n", "ORDER must be between 1 and 3: found -1.5", 2, 14},
      {"TITLE 's'\nSELECT ORDER 0.5\nEND\n", "ORDER must be between 1 and 3: found 0.5", 2, 14},
      {"TITLE 's'\nSELECT DELAY = 300\nEND\n", "DELAY must be between 0 and 255: found 300", 2, 16},
      {"TITLE 's'\nSELECT NODELIMIT = 0\nEND\n",
       "NODELIMIT must be between 1 and 2147483647: found 0", 2, 20},
      {"TITLE 's'\nSELECT DELTAT = -0.1\nEND\n", "DELTAT must be at least 0: found -0.1", 2, 17},
      {"TITLE 's'\nSELECT ITERATE = 70000\nEND\n",
       "ITERATE must be between 0 and 65535: found 70000", 2, 18},
      {"TITLE 's'\nSELECT DEADTIME = 3e9\nEND\n",
       "DEADTIME must be between -2147483648 and 2147483647: found 3000000000", 2, 19},
  });
}

TEST_F(ActionTest, TheOptionTableHasItsNamesOnce) {
  EXPECT_EQ(switches_option_count, 125);
  for (int a = 0; a < switches_option_count; ++a)
    for (int b = a + 1; b < switches_option_count; ++b)
      EXPECT_STRNE(switches_options[a].name, switches_options[b].name);
  const switches_value v = switches_value_of(65537.9);
  EXPECT_EQ(v.w, 1);
  EXPECT_EQ(v.l, 65537);
  EXPECT_EQ(v.b, 2);
  EXPECT_EQ(switches_value_of(-1e300).l, INT32_MIN);
  EXPECT_EQ(switches_value_of(3e9).l, INT32_MAX);
  EXPECT_EQ(switches_value_of(-2.5).w, -2);
  EXPECT_EQ(switches_value_of(-2.5).b, 255);
}

// ---- The shipped example ------------------------------------------------------------------

TEST_F(ActionTest, TheShippedExampleBuildsItsDefinitions) {
  const std::string text = shipped_example();
  ASSERT_FALSE(text.empty());
  parse(text);
  EXPECT_STREQ(strings_text(problem_->title), "Heat flow in a plate");
  EXPECT_EQ(problem_->dim, 2);
  EXPECT_EQ(problem_->nvars, 1);
  EXPECT_EQ(name("TEMP")->kind, symtab_idkind::varbnam);
  EXPECT_EQ(tree_text(definition("ERRLIM")), "1e-04");
  EXPECT_EQ(problem_->ctl->errlim_id, name("ERRLIM")->number);
  EXPECT_EQ(tree_text(definition("K")), "1");
  EXPECT_EQ(tree_text(definition("SOURCE")), "4");
  EXPECT_EQ(tree_text(definition("FLUX")), "-(K*grad(TEMP))");
  ASSERT_EQ(defs().equations.count, 1);
  EXPECT_EQ(tree_text(defs().equations.at(1).tree), "vdiv(K*grad(TEMP))+SOURCE-0");
  EXPECT_EQ(problem_->decl.eqnlist(1), 1);
  EXPECT_EQ(defs().parameters.count, 4);
  EXPECT_EQ(problem_->timedep, 0);
  EXPECT_EQ(ppde_item_count(test_context()), 0);
}

}  // namespace
