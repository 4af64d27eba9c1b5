// The control loop and the stages of a problem: the SELECT defaults, the sizes of the
// solution records, the loop's passes over the problem table and the request flags, with
// stand-ins for the stages whose subsystems have not landed.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/control.h"
#include "app/quorvex.h"
#include "app_fixture.h"
#include "assembly/sysdat.h"
#include "base/textin.h"
#include "fem/basisfun.h"
#include "fem/quature.h"
#include "mesh/meshes.h"
#include "plots/plot.h"
#include "script/ctrldat.h"
#include "script/rdpde.h"
#include "script/scrdat.h"
#include "solve/solvdat.h"
#include "symbolic/symdat.h"

namespace {

// What the stand-in stages saw, and what they are told to do.
struct standins {
  std::vector<std::string> steps;  // "name:state" of each stage call, in order
  std::function<void()> on_pump;   // runs inside every pump call
  int pumps = 0;
  std::vector<const pde*> current_in_pump;
  double arc[3] = {0, 0, 0};  // what a mesh check measured
};
standins* seen = nullptr;

void record(const pde* p, const char* stage) {
  seen->steps.push_back(std::string(strings_text(p->name)) + ":" + stage);
}
uint8_t mesh(pde* p) {
  record(p, "mesh");
  return pdedat_state_analyse;
}
uint8_t analyse(pde* p) {
  record(p, "analyse");
  return pdedat_state_solve;
}
uint8_t solve(pde* p, control_solve_kind) {
  record(p, "solve");
  return pdedat_state_plots;
}
void plots(pde* p) { record(p, "plots"); }
void pump(uint8_t) {
  ++seen->pumps;
  seen->current_in_pump.push_back(pdedat_current);
  if (seen->on_pump) seen->on_pump();
}

// One value of the SELECT defaults: its name, the value in the record and the default.
struct default_row {
  template <class T>
  default_row(const char* n, T v, double w) : name(n), value(static_cast<double>(v)), want(w) {}
  const char* name;
  double value;
  double want;
};

}  // namespace

class Control : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    start_program();
    seen = &seen_;
    control_hooks = {mesh, analyse, solve, plots, nullptr, pump};
    control_running = 1;
    control_busy = 0;
    pdedat_failed = 0;
  }
  void TearDown() override {
    control_hooks = control_default_hooks();
    seen = nullptr;
    AppTest::TearDown();
  }

  // A script that parses, with extra lines after its title.
  std::string script(const std::string& name, const std::string& extra = "",
                     const std::string& equation = "DIV(GRAD(U)) = 0") {
    return write(name + ".pde", "TITLE '" + name + "'\n" + extra +
                                    "VARIABLES\n  U\nEQUATIONS\n  U: " + equation +
                                    "\nBOUNDARIES\n  REGION 1\n    START(0,0) VALUE(U)=0 LINE TO "
                                    "(1,0) TO (1,1) TO (0,1) TO FINISH\nEND\n");
  }

  // A batch list of scripts that parse, opened under switches B and X.
  void start_list(const std::vector<std::string>& entries) {
    std::string list = "BATCH";
    for (const std::string& e : entries) {
      script(e);
      list += " '" + e + "'";
    }
    write("list.pde", list + "\nEND\n");
    pdedat_batch_mode = 1;
    verdat_exit = 1;
    pdedat_new_pde("list.pde");
  }

  // Opens the problem and takes it through loading and the parse stage.
  pde* parsed(const std::string& path) {
    pde* p = pdedat_new_pde(path.c_str());
    pdedat_current = p;
    EXPECT_EQ(control_loadup(p), pdedat_state_edit);
    pdedat_open_log(p);
    control_parse_file(p);
    EXPECT_EQ(p->state, pdedat_state_mesh);
    return p;
  }

  standins seen_;
};

// Every value the SELECT defaults give, against the table of defaults; the problem is
// filled with other values first so that each must be set, not left from a new record.
TEST_F(Control, PresetGivesEveryDefaultOfTheTable) {
  pde* p = pdedat_new_pde("defaults.pde");
  // The problem-kind bytes and the debug selectors lie together, from EIGEN to the last
  // selector.
  std::memset(&p->eigen, 7, static_cast<size_t>(&p->debug[pdedat_debug_count - 1] - &p->eigen + 1));
  // The options of the parts likewise.
  std::memset(static_cast<void*>(&p->sym->opt), 7, sizeof p->sym->opt);
  std::memset(static_cast<void*>(&p->sys->opt), 7, sizeof p->sys->opt);
  std::memset(static_cast<void*>(&p->plt->opt), 7, sizeof p->plt->opt);
  std::memset(static_cast<void*>(&p->scr->opt), 7, sizeof p->scr->opt);
  std::memset(static_cast<void*>(&p->ctl->opt), 7, sizeof p->ctl->opt);
  std::memset(static_cast<void*>(&p->solv->opt), 7, sizeof p->solv->opt);
  for (double* d : {&p->sys->opt.errlim, &p->ctl->opt.errfac, &p->sys->opt.tcenter,
                    &p->solv->opt.overshoot, &p->solv->opt.changelim, &p->solv->opt.control2,
                    &p->decl.aspect, &p->decl.gridarc, &p->haltstep})
    *d = 77.0;
  p->stages = p->order = p->solv->opt.gridlimit = p->solv->opt.modes = p->scr->opt.contourgrid = 77;
  p->solv->opt.nodelimit = 77;
  preset(p);
  const default_row rows[] = {
      {"STAGES", p->stages, 0},
      {"stage", p->stage, 1},
      {"stage value", p->stageval, 1},
      {"ORDER", p->order, 2},
      {"INITGRIDLIMIT", p->solv->opt.initgridlimit, 5},
      {"GRIDLIMIT", p->solv->opt.gridlimit, 8},
      {"NODELIMIT", p->solv->opt.nodelimit, 500000},
      {"NGRID", p->decl.ngrid, 0},
      {"MODES", p->solv->opt.modes, 0},
      {"SUBSPACE", p->solv->opt.subspace, 0},
      {"OPTION", p->ctl->opt.option, 0},
      {"ERRLIM", p->sys->opt.errlim, 0.001},
      {"ERRFAC", p->ctl->opt.errfac, 0.5},
      {"STARTTIME", p->starttime, 0},
      {"ENDTIME", p->endtime, 0},
      {"DELTAT", p->deltat, 0},
      {"TCENTER", p->sys->opt.tcenter, 2.0 / 3.0},
      {"GRIDARC", p->decl.gridarc, 30},
      {"ASPECT", p->decl.aspect, 4},
      {"DEADSHARE", p->decl.deadshare, 0},
      {"OVERSHOOT", p->solv->opt.overshoot, -1},
      {"SENSITIVITY", p->sys->opt.sensitivity, 1},
      {"UPFACTOR", p->sym->opt.upfactor, 1},
      {"EXTRAP", p->solv->opt.extrap, 1},
      {"ITERATE", p->solv->opt.iterate, 0},
      {"LINUPDATE", p->solv->opt.linupdate, 5},
      {"NEWTON", p->solv->opt.newton, 0},
      {"AREA_CUTOFF", p->sys->opt.area_cutoff, 2},
      {"TORDER", p->ctl->opt.torder, 1},
      {"NRUPDATE", p->solv->opt.nrupdate, 1},
      {"CHANGELIM", p->solv->opt.changelim, -1},
      {"CHANGECLAMP", p->solv->opt.changeclamp, 10},
      {"COERSCE", p->ctl->opt.coersce, 100000},
      {"MERGERR", p->solv->opt.mergerr, 0.01},
      {"NLSLOPE1", p->ctl->opt.nlslope1, 0.1},
      {"NLSLOPE2", p->ctl->opt.nlslope2, 0.2},
      {"MINNLSTEP", p->ctl->opt.minnlstep, 0.001},
      {"CONTROL2", p->solv->opt.control2, std::sqrt(2.0)},
      {"TGROWTH", p->solv->opt.tgrowth, 1.4},
      {"OVERSPLIT", p->solv->opt.oversplit, 0.5},
      {"HYSTERESIS", p->sys->opt.hysteresis, 0.5},
      {"DEADTIME", p->solv->opt.deadtime, 30000},
      {"CONTOURGRID", p->scr->opt.contourgrid, 51},
      {"SURFACEGRID", p->scr->opt.surfacegrid, 51},
      {"VECTORGRID", p->scr->opt.vectorgrid, 41},
      {"ELEVATIONGRID", p->scr->opt.elevationgrid, 401},
      {"CDFGRID", p->plt->opt.cdfgrid, 51},
      {"CONTOURS", p->plt->opt.contours, 15},
      {"COLORCYCLE", p->plt->opt.colorcycle, 64},
      {"LOGLIMIT", p->scr->opt.loglimit, 15},
      {"colour mode", p->plt->opt.colormode, 0},
      {"CURVEGRID", p->ctl->opt.curvegrid, 1},
      {"basis", p->basis, 5},
      {"tolerance", p->tolerance, 1e-6},
      {"halt step", p->haltstep, -1},
      {"RMS error", p->solv->rmserr, 1},
      {"MAX error", p->solv->maxerr, 1},
      {"solver method 1", p->sys->opt.method[0], 0},
      {"solver method 2", p->sys->opt.method[1], 4},
      {"iteration limit", p->ctl->opt.itlimit, 20},
      {"fitting tolerance", p->sys->opt.fittol, 1e-6},
      {"fitting limit", p->sys->opt.fitlimit, 200},
  };
  for (const default_row& r : rows) EXPECT_DOUBLE_EQ(r.value, r.want) << r.name;
  const uint8_t on[] = {p->solv->opt.autohist,  p->ctl->opt.autostage, p->sym->opt.cse,
                        p->solv->opt.eispack,   p->solv->opt.merge,    p->ctl->opt.nonsymmetric,
                        p->scr->opt.paintgrid,  p->ctl->opt.planking,  p->scr->opt.plotintegrate,
                        p->ctl->opt.quantize,   p->solv->opt.regrid,   p->sys->opt.reorder,
                        p->ctl->opt.rolltable,  p->sys->opt.scaling,   p->solv->opt.smoothinit,
                        p->ctl->opt.statusgrid, p->ctl->opt.surfplots, p->sym->opt.upwind};
  for (size_t k = 0; k < sizeof on; ++k) EXPECT_EQ(on[k], 1) << "switch on by default " << k;
  const uint8_t off[] = {p->plt->opt.busymon,        p->plt->opt.cdfdouble,
                         p->ctl->opt.cdfextend,      p->sys->opt.dense,
                         p->ctl->opt.fillin,         p->sym->opt.firstparts,
                         p->solv->opt.fixdt,         p->sys->opt.fullerr,
                         p->plt->opt.hardmonitor,    p->ctl->opt.hex,
                         p->sys->opt.moving,         p->sys->opt.nbcmeasure,
                         p->sys->opt.nonlinear,      p->ctl->opt.notify_done,
                         p->scr->opt.notips,         p->ctl->opt.overlay,
                         p->scr->opt.painted,        p->plt->opt.pauseplots,
                         p->ctl->opt.plotmeshupdate, p->scr->opt.printmerge,
                         p->ctl->opt.rooterr,        p->ctl->opt.symscale,
                         p->solv->opt.triginit,      p->sys->opt.ataprecon,
                         p->sys->opt.biprecon,       p->sys->opt.iccg,
                         p->sys->opt.fill_lu,        p->ctl->opt.forcegrid,
                         p->sys->opt.lanczos,        p->sys->opt.precondition,
                         p->sys->opt.vandenberg,     p->sys->opt.curvature_error,
                         p->sys->opt.galerkin_error, p->sys->opt.center_error,
                         p->ctl->opt.delay,          p->solv->opt.printgrid};
  for (size_t k = 0; k < sizeof off; ++k) EXPECT_EQ(off[k], 0) << "switch off by default " << k;
  for (uint8_t d : p->debug) EXPECT_EQ(d, 0);
  EXPECT_EQ(p->sys->opt.bandlu, 0);
  EXPECT_EQ(p->eigen, 0);
  // Switches a parse once left alone: an edited script run again kept them from the run
  // before.
  EXPECT_EQ(p->sys->opt.diprecon, 0);
  EXPECT_EQ(p->plt->opt.thermal_colors, 0);
  EXPECT_EQ(p->plt->opt.exportgrid, 0);
  EXPECT_EQ(p->plt->opt.metafile, 0);
  EXPECT_EQ(p->plt->opt.stereo, 0);
  EXPECT_EQ(p->ctl->opt.curveall, 0);
  EXPECT_EQ(p->ctl->opt.finderbins, 0);
}

// The subspace of an eigenvalue problem is SUBSPACE when given, else the smaller of twice
// MODES and MODES + 8; every mode has one vector per variable, and the references point
// at them mode by mode.
TEST_F(Control, SizesGiveTheEigenvalueSubspace) {
  struct row {
    const char* select;
    int32_t want;
  };
  const row rows[] = {
      {"  MODES = 3\n", 6}, {"  MODES = 10\n", 18}, {"  MODES = 10\n  SUBSPACE = 12\n", 12}};
  for (const row& r : rows) {
    pde* p =
        parsed(script("eigen", std::string("SELECT\n") + r.select, "DIV(GRAD(U)) + LAMBDA*U = 0"));
    ASSERT_EQ(p->eigen, 1) << r.select;
    sizes(p);
    EXPECT_EQ(p->eigenvalues.capacity, r.want) << r.select;
    EXPECT_EQ(p->eigenvalues.length, 0) << "values before a solve";
    ASSERT_EQ(p->eigvecs.length, r.want) << r.select;
    ASSERT_EQ(p->solv->refs.length, r.want * p->nvars) << r.select;
    for (int32_t m = 1; m <= r.want; ++m) {
      ASSERT_EQ(p->eigvecs(m).length, p->nvars);
      EXPECT_EQ(p->solv->refs(m), &p->eigvecs(m)(1));
    }
    EXPECT_DOUBLE_EQ(p->solv->opt.overshoot, 1e-6);
    EXPECT_DOUBLE_EQ(p->solv->opt.changelim, 0.5);
    pdedat_free_pde(p);
  }
}

// A SUBSPACE below MODES is refused at the sizes step, before any run, naming both values.
TEST_F(Control, SizesRefuseASubspaceBelowModes) {
  pde* p = parsed(
      script("eigen", "SELECT\n  MODES = 3\n  SUBSPACE = 2\n", "DIV(GRAD(U)) + LAMBDA*U = 0"));
  pdedat_exec_hook saved = pdedat_get_exec_hook();
  pdedat_set_error_hooks(pdedat_get_parse_hook(),
                         [](pde*, const char* m) { throw std::string(m); });
  std::string message;
  try {
    sizes(p);
  } catch (const std::string& m) {
    message = m;
  }
  pdedat_set_error_hooks(pdedat_get_parse_hook(), saved);
  EXPECT_EQ(message,
            "SUBSPACE = 2 is smaller than MODES = 3: the subspace must hold every wanted mode");
  pdedat_free_pde(p);
}

// A steady problem refers to its solution vectors, one per variable; NGRID 0 becomes 10,
// and the second-order basis of the plane is picked.
TEST_F(Control, SizesOfASteadyProblem) {
  pde* p = parsed(script("steady"));
  sizes(p);
  ASSERT_EQ(p->nvars, 1);
  ASSERT_EQ(p->solution.length, 1);
  ASSERT_EQ(p->solv->refs.length, 1);
  EXPECT_EQ(p->solv->refs(1), &p->solution(1));
  EXPECT_EQ(p->decl.ngrid, 10);
  EXPECT_EQ(p->basis, static_cast<uint8_t>(basisfun_pick_basis(2, 2)));
  EXPECT_DOUBLE_EQ(p->ctl->refcentre[0], 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(p->ctl->refcentre[2], 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(p->solv->opt.overshoot, 0.001);
}

// A configuration file is read before the script with the same identifier table, so a
// name it defines is known to the script; ERRLIM defined by the script is found.
TEST_F(Control, ConfigurationIsParsedBeforeTheScript) {
  write("quorvex.cfg", "DEFINITIONS\n  KAPPA = 2\n");
  pde* p = parsed(script("withcfg", "SELECT\n  ERRLIM = 1e-4\n", "DIV(KAPPA*GRAD(U)) = 0"));
  EXPECT_NE(p->scr->cfg, 0);
  EXPECT_NE(find_magic(p, "KAPPA"), 0);
  p->ctl->errlim_id = find_magic(p, "ERRLIM");
  EXPECT_NE(p->ctl->errlim_id, 0);
  EXPECT_EQ(find_magic(p, "NOSUCHNAME"), 0);
  check_errlim(p);
  EXPECT_DOUBLE_EQ(p->sys->opt.errlim, 1e-4);
  p->ctl->errlim_id = 0;  // a script without ERRLIM solves to the default limit
  check_errlim(p);
  EXPECT_DOUBLE_EQ(p->sys->opt.errlim, 0.001);
}

// A staged ERRLIM is in force with the value of the current stage, and its values may
// name other parameters.
TEST_F(Control, StagedErrorLimitTakesTheValueOfTheCurrentStage) {
  pde* p =
      parsed(script("staged", "DEFINITIONS\n  TOL = 1e-2\n  ERRLIM = STAGED(TOL, TOL/10, 3e-5)\n"));
  p->ctl->errlim_id = find_magic(p, "ERRLIM");
  ASSERT_NE(p->ctl->errlim_id, 0);
  const double want[3] = {1e-2, 1e-3, 3e-5};
  for (uint16_t stage = 1; stage <= 3; ++stage) {
    p->stage = stage;
    check_errlim(p);
    EXPECT_DOUBLE_EQ(p->sys->opt.errlim, want[stage - 1]) << "stage " << stage;
  }
}

// Two problems advance alternately, one state step each per pass.
TEST_F(Control, TwoProblemsAlternateOneStepPerPass) {
  pdedat_batch_mode = 1;
  script("one");
  script("two");
  pdedat_new_pde("one.pde");
  pdedat_new_pde("two.pde");
  std::vector<std::string> states;
  seen_.on_pump = [&] {
    std::string pass;
    for (uint16_t i = 1; i <= pdedat_count; ++i)
      pass += std::to_string(pdedat_table[i]->state) + " ";
    states.push_back(pass);
  };
  run_loop();
  ASSERT_GE(states.size(), 4u);
  // load -> edit -> parse -> mesh -> analyse ... in step for both.
  EXPECT_EQ(states[0], "4 4 ");
  EXPECT_EQ(states[1], "3 3 ");
  EXPECT_EQ(states[2], "5 5 ");
  EXPECT_EQ(states[3], "6 6 ");
  EXPECT_EQ(seen_.steps,
            (std::vector<std::string>{"one:mesh", "two:mesh", "one:analyse", "two:analyse",
                                      "one:solve", "two:solve", "one:plots", "two:plots"}));
  EXPECT_EQ(pdedat_failed, 0);
}

// A free slot never becomes the current problem, and outside the slot loop there is no
// current problem: a fatal raised there is reported on standard error without ending the
// live problem, and the loop goes on.
TEST_F(Control, AFatalWithNoCurrentProblemIsReportedAndTheLoopGoesOn) {
  pdedat_batch_mode = 1;
  script("kept");
  pde* gone = pdedat_new_pde("gone.pde");
  pdedat_free_pde(gone);
  pdedat_new_pde("kept.pde");
  bool raised = false;
  seen_.on_pump = [&] {
    if (raised) return;
    raised = true;
    vem_fatal_text("pump broke");
  };
  testing::internal::CaptureStderr();
  run_loop();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("ERROR: pump broke"), std::string::npos) << err;
  for (const pde* c : seen_.current_in_pump) EXPECT_EQ(c, nullptr);
  EXPECT_EQ(seen_.steps.back(), "kept:plots");
  EXPECT_NE(read_file(dir_ + "/kept.log").find("--DONE--"), std::string::npos);
  EXPECT_EQ(pdedat_failed, 1);
  EXPECT_EQ(control_busy, 0);
}

// With AUTOSTAGE off an interactive run asks before the next stage; without windows the
// answer is no, and the problem is done after its first stage.
TEST_F(Control, StagedRunWithoutAutostageAsksAndStopsOnNo) {
  script("asked", "SELECT\n  STAGES = 3\n  AUTOSTAGE = OFF\n");
  pdedat_new_pde("asked.pde");
  verdat_exit = 1;
  testing::internal::CaptureStderr();
  run_loop();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("PAUSE: Start Next Stage?"), std::string::npos) << err;
  std::string log = read_file(dir_ + "/asked.log");
  EXPECT_NE(log.find("END STAGE 1\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("END STAGE 2"), std::string::npos) << log;
  EXPECT_NE(log.find("--DONE--\n"), std::string::npos) << log;
}

// A stage counts up only by a new analysis when the domain does not depend on the stage.
TEST_F(Control, AutostageRunsEveryStageAnalysingAgain) {
  script("auto", "SELECT\n  STAGES = 2\n");
  pdedat_new_pde("auto.pde");
  verdat_exit = 1;
  run_loop();
  EXPECT_EQ(seen_.steps,
            (std::vector<std::string>{"auto:mesh", "auto:analyse", "auto:solve", "auto:plots",
                                      "auto:analyse", "auto:solve", "auto:plots"}));
  std::string log = read_file(dir_ + "/auto.log");
  EXPECT_LT(log.find("END STAGE 1\n"), log.find("END STAGE 2\n")) << log;
}

// A stopped eigenvalue problem whose solve never ran writes no eigenvalue file.
TEST_F(Control, StoppedEigenproblemWithoutASolveWritesNoEigenvalueFile) {
  script("modes", "SELECT\n  MODES = 3\n", "DIV(GRAD(U)) + LAMBDA*U = 0");
  pde* p = pdedat_new_pde("modes.pde");
  control_hooks.analyse = [](pde* q) -> uint8_t {
    q->stop = 1;
    return pdedat_state_analyse;
  };
  verdat_exit = 1;
  run_loop();
  (void)p;
  std::string log = read_file(dir_ + "/modes.log");
  EXPECT_NE(log.find("--STOP--\n"), std::string::npos) << log;
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/modes.eig"));
}

// With the stop-after-parse switch a problem is parsed and closed: START, then END.
TEST_F(Control, StopAfterParseClosesWithoutFurtherStages) {
  script("parsed");
  pdedat_new_pde("parsed.pde");
  verdat_stopparse = 1;
  run_loop();
  EXPECT_TRUE(seen_.steps.empty());
  std::string log = read_file(dir_ + "/parsed.log");
  size_t start = log.find("\nSTART ");
  ASSERT_NE(start, std::string::npos) << log;
  EXPECT_NE(log.find("| END\n", start), std::string::npos) << log;
  EXPECT_EQ(log.find("--DONE--"), std::string::npos) << log;
  EXPECT_EQ(pdedat_failed, 0);
}

// The mesh stage meshes a flat domain, and an extruded one in layers of tetrahedra, and goes
// on to the analysis.
TEST_F(Control, TheMeshStageMeshesFlatDomains) {
  control_hooks.mesh = control_default_hooks().mesh;
  script("flat");
  pdedat_new_pde("flat.pde");
  pdedat_batch_mode = 1;
  run_loop();
  ASSERT_FALSE(seen_.steps.empty());
  EXPECT_EQ(seen_.steps.front(), "flat:analyse");
}

// SELECT CURVEGRID (on by default) reaches the mesher: the midside nodes (ORDER 2) of a quarter
// disc's arc lie on the circle; switched off they stay on the chords, inside it.
TEST_F(Control, TheMeshStagePutsMidsideNodesOnCurvesUnderCurvegrid) {
  control_hooks.mesh = control_default_hooks().mesh;
  pdedat_batch_mode = 1;
  struct row {
    const char* name;
    const char* select;
    bool on_circle;
  };
  for (const row& r : {row{"arc", "", true}, row{"chord", "SELECT\n  CURVEGRID = OFF\n", false}}) {
    control_hooks.analyse = [](pde* p) -> uint8_t {
      record(p, "analyse");
      const meshes& m = *p->mesh;
      double* out = seen->arc;
      for (int32_t k = 1; k <= m.nodes.count; ++k) {
        const meshes_node& n = m.nodes(k);
        if (!n.alive || n.kind != meshes_edge || n.number != 2) continue;
        const double radius = std::hypot(n.x, n.y);
        out[0] = std::max(out[0], std::fabs(radius - 1));
        out[1] = std::max(out[1], 1 - radius);
        out[2] += 1;
      }
      return pdedat_state_solve;
    };
    seen_.arc[0] = seen_.arc[1] = seen_.arc[2] = 0;
    write(std::string(r.name) + ".pde",
          std::string("TITLE 'arc'\n") + r.select +
              "VARIABLES\n  U\nEQUATIONS\n  U: DIV(GRAD(U)) = 0\n"
              "BOUNDARIES\n  REGION 1\n    START(0,0) VALUE(U)=0 LINE TO (1,0) ARC(CENTER=0,0) "
              "TO (0,1) LINE TO FINISH\nEND\n");
    pdedat_new_pde((std::string(r.name) + ".pde").c_str());
    control_running = 1;
    run_loop();
    // seen_.arc: the largest |r - 1|, the largest 1 - r and the count of the arc's nodes.
    ASSERT_GT(seen_.arc[2], 4) << r.select << read_file(dir_ + "/" + r.name + ".log");
    // The boundary's vertex nodes are placed to within a few parts in a million; the
    // chords of this mesh fall 1e-3 and more inside the circle.
    if (r.on_circle) {
      EXPECT_LT(seen_.arc[0], 1e-5) << "CURVEGRID on";
    } else {
      EXPECT_GT(seen_.arc[1], 1e-4) << "CURVEGRID off: the midside nodes stay on the chords";
    }
  }
}

TEST_F(Control, TheMeshStageMeshesLayeredDomains) {
  control_hooks.mesh = control_default_hooks().mesh;
  pdedat_batch_mode = 1;
  write("layered.pde",
        "TITLE 'layered'\nCOORDINATES\n  CARTESIAN3\nVARIABLES\n  U\nEQUATIONS\n  U: DIV(GRAD(U)) "
        "= 0\n"
        "EXTRUSION Z = 0, 1\nBOUNDARIES\n  REGION 1\n    START(0,0) VALUE(U)=0 LINE TO (1,0) TO "
        "(1,1) TO (0,1) "
        "TO FINISH\nEND\n");
  pdedat_new_pde("layered.pde");
  run_loop();
  ASSERT_FALSE(seen_.steps.empty()) << read_file(dir_ + "/layered.log");
  EXPECT_EQ(seen_.steps.front(), "layered:analyse");
}

// A batch list runs its scripts in list order under switch B; afterwards no text stream is
// left open, the list's own included, which its parse freed with its problem.
TEST_F(Control, BatchListRunsInOrderAndLeavesNoStreamOpen) {
  start_list({"b", "a"});
  run_loop();
  EXPECT_EQ(seen_.steps.front(), "b:mesh");
  EXPECT_EQ(seen_.steps.back(), "a:plots");
  std::string log = read_file(dir_ + "/list.log");
  EXPECT_LT(log.find("b.pde"), log.find("a.pde")) << log;
  for (uint16_t k = 1; k <= textin_table_capacity(); ++k) {
    const textfile* t = textin_file(k);
    EXPECT_TRUE(t == nullptr || t->in_use == 0) << "stream " << k;
  }
  EXPECT_EQ(pdedat_batch_log, nullptr);
  EXPECT_EQ(pdedat_failed, 0);
}

// An interrupt stops and closes the running problem, and no later entry of the batch
// starts; the run counts as failed.
TEST_F(Control, InterruptStopsTheRunningProblemAndTheBatch) {
  vem_start_signals();
  start_list({"hit", "never"});
  control_hooks.analyse = [](pde*) -> uint8_t {
    std::raise(SIGINT);
    return pdedat_state_solve;
  };
  run_loop();
  EXPECT_EQ(vem_stop_signal(), 0);
  EXPECT_EQ(seen_.steps, (std::vector<std::string>{"hit:mesh"}));
  std::string log = read_file(dir_ + "/list.log");
  EXPECT_NE(log.find("| --STOP--\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("never.pde"), std::string::npos) << log;
  EXPECT_EQ(pdedat_failed, 1);
}

// Axis names the script leaves empty are the coordinate names; a staged problem's T axis
// is its stage.
TEST_F(Control, AxisNamesTakeTheCoordinatesAndTheStage) {
  pde* plain = parsed(script("plain"));
  EXPECT_STREQ(strings_text(plain->axisname[0]), "X");
  EXPECT_STREQ(strings_text(plain->axisname[1]), "Y");
  EXPECT_STREQ(strings_text(plain->axisname[3]), "T");
  pde* staged = parsed(script("staged", "SELECT\n  STAGES = 2\n"));
  EXPECT_STREQ(strings_text(staged->axisname[0]), "X");
  EXPECT_STREQ(strings_text(staged->axisname[3]), "STAGE");
}

// More variables than the parser declared is an execution error of the problem.
TEST_F(Control, MoreVariablesThanDeclaredIsAnError) {
  pde* p = parsed(script("counted"));
  p->nvars = 2;
  testing::internal::CaptureStderr();
  EXPECT_EQ(recovery_code([&] { sizes(p); }), vem_code_reported);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("VARIABLE COUNT ERROR"), std::string::npos) << err;
  EXPECT_EQ(p->terminated, 1);
}

// A drawing: the lines of a unit square on layer 0, the script's texts above and below.
static std::string square_drawing() {
  auto item = [](int code, const std::string& value) {
    return std::to_string(code) + "\n" + value + "\n";
  };
  auto text = [&](double y, const std::string& t) {
    return item(0, "TEXT") + item(8, "0") + item(10, "0") + item(20, std::to_string(y)) +
           item(40, "0.1") + item(1, t);
  };
  auto line = [&](int x1, int y1, int x2, int y2) {
    return item(0, "LINE") + item(8, "0") + item(10, std::to_string(x1)) +
           item(20, std::to_string(y1)) + item(11, std::to_string(x2)) +
           item(21, std::to_string(y2));
  };
  return item(0, "SECTION") + item(2, "ENTITIES") + text(9, "TITLE 'plate'") +
         text(8, "VARIABLES U") + text(7, "EQUATIONS U: DIV(GRAD(U)) = 0") + line(0, 0, 1, 0) +
         line(1, 0, 1, 1) + line(1, 1, 0, 1) + line(0, 1, 0, 0) + text(-1, "PLOTS") +
         text(-2, "CONTOUR(U)") + text(-3, "END") + item(0, "ENDSEC") + item(0, "EOF");
}

// In the import state the drawing becomes the problem's script, which then runs like any;
// in batch mode a script that is already there is kept, and the import fails saying so.
TEST_F(Control, DrawingBecomesTheScriptAndAnExistingOneIsKeptInBatchMode) {
  pdedat_batch_mode = 1;
  write("plate.DXF", square_drawing());
  pde* p = pdedat_new_pde("plate.pde");
  p->state = pdedat_state_dxf;
  run_loop();
  EXPECT_EQ(pdedat_failed, 0);
  EXPECT_EQ(seen_.steps.front(), "plate:mesh");
  const std::string script = read_file(dir_ + "/plate.pde");
  EXPECT_NE(script.find("BOUNDARIES\n  REGION 1\n    start(0,0)\n    line to (1,0)\n"),
            std::string::npos)
      << script;
  seen_.steps.clear();
  write("plate.pde", "kept\n");
  p = pdedat_new_pde("plate.pde");
  p->state = pdedat_state_dxf;
  control_running = 1;
  testing::internal::CaptureStderr();
  run_loop();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(pdedat_failed, 1);
  EXPECT_TRUE(seen_.steps.empty());
  EXPECT_EQ(read_file(dir_ + "/plate.pde"), "kept\n");
  const std::string said = err + read_file(dir_ + "/plate.log");
  EXPECT_NE(said.find("exists: the drawing was not imported"), std::string::npos) << said;
}
