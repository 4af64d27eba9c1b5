// The start-up check: after the program's own start (every registration in its order, then
// the main routine up to its control loop), each hook slot and service table through which
// a layer reaches the layers above it is filled. A hook that nobody installs then fails
// here instead of turning into a silent no-op (or a fatal) in a user's run.
//
// Each test starts the program once, as the program starts, in a child process of its own.
// The slots are read inside the running control loop, from its message pump, so that what
// the main routine installs and what it removes at the end do not hide each other.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/control.h"
#include "app/gui.h"
#include "app/pdedat_report.h"
#include "app/quorvex.h"
#include "assembly/buildeq.h"
#include "mesh/gromesh2.h"
#include "mesh/mesh2.h"
#include "mesh/mesher2.h"
#include "mesh/meshes.h"
#include "mesh/refine2.h"
#include "platform/gfxdev.h"
#include "plots/doplot.h"
#include "plots/exporter.h"
#include "plots/pgrid3.h"
#include "plots/plot.h"
#include "problem/pdedat.h"
#include "runtime/vem.h"
#include "script/rddxf.h"
#include "script/rdexpr.h"
#include "solve/cgsolve.h"
#include "solve/observer.h"
#include "symbolic/treeval.h"
#include "symbolic/xferdat.h"
#include "test_support.h"

namespace {

// Slots that no start fills today, each under the title of the work that fills it. A
// listed slot that turns out filled fails the check too, so that it comes off this list.
const std::map<std::string, const char*> known_gaps = {};

struct slot {
  std::string name;
  bool filled;
};

template <class F>
void add(std::vector<slot>& out, const char* name, F* f) {
  out.push_back({name, f != nullptr});
}

// The slots every start fills: the services of the layers above for the layers below.
std::vector<slot> every_start() {
  std::vector<slot> s;
  add(s, "vem error hook", vem_get_error_hook());
  add(s, "pdedat parse hook", pdedat_get_parse_hook());
  add(s, "pdedat exec hook", pdedat_get_exec_hook());
  // The script part keeps its texts through the clear before a parse, and preset sets the
  // application part's options: neither has a clear.
  const struct {
    const char* name;
    pdedat_part part;
    bool clears;
  } parts[] = {{"symbolic", pdedat_part::symbolic, true}, {"script", pdedat_part::script, false},
               {"domain", pdedat_part::domain, true},     {"mesh", pdedat_part::mesh, true},
               {"plots", pdedat_part::plots, true},       {"assembly", pdedat_part::assembly, true},
               {"solve", pdedat_part::solve, true},       {"windows", pdedat_part::windows, true},
               {"control", pdedat_part::control, false}};
  for (const auto& p : parts) {
    const pdedat_part_hooks& h = pdedat_get_part(p.part);
    const std::string name = std::string("pdedat part ") + p.name;
    add(s, (name + " make").c_str(), h.make);
    if (p.clears) add(s, (name + " clear").c_str(), h.clear);
    add(s, (name + " free").c_str(), h.free);
  }
  add(s, "pdedat part windows close", pdedat_get_part(pdedat_part::windows).close);
  add(s, "pdedat freeing status", pdedat_get_freeing());
  add(s, "xferdat mesh free", xferdat_get_mesh_free());
  add(s, "mesher2 history source", mesher2_get_history_source());
  add(s, "meshes check asks", meshes_get_check_hooks().asks);
  add(s, "meshes check question", meshes_get_check_hooks().question);
  add(s, "buildeq plot builder", buildeq_get_plot_builder());
  // The observer the application hands to every solve.
  const solve_observer& o = control_solve_observer();
  add(s, "solve observer monitor_list", o.monitor_list);
  add(s, "solve observer show_monitors", o.show_monitors);
  add(s, "solve observer show_eig_monitors", o.show_eig_monitors);
  add(s, "solve observer history_point", o.history_point);
  add(s, "solve observer invalidate_plotmeshes", o.invalidate_plotmeshes);
  add(s, "solve observer status_mesh", o.status_mesh);
  add(s, "solve observer time_count", o.time_count);
  add(s, "solve observer time_record", o.time_record);
  add(s, "solve observer time_plots", o.time_plots);
  add(s, "solve observer history_list", o.history_list);
  add(s, "solve observer ss_status", o.ss_status);
  add(s, "solve observer eig_status", o.eig_status);
  add(s, "solve observer tr_status", o.tr_status);
  add(s, "solve observer log_time", o.log_time);
  add(s, "solve observer report_time", o.report_time);
  add(s, "solve observer warngrid", o.warngrid);
  add(s, "solve observer message", o.message);
  s.push_back({"exporter banner", exporter_banner != nullptr});
  add(s, "doplot_app put_group", doplot_app.put_group);
  add(s, "doplot_app version", doplot_app.version);
  // Every drawn kind; the flow plot is drawn as the unimplemented placeholder by design,
  // and the export kinds draw nothing.
  const struct {
    const char* name;
    uint8_t kind;
  } kinds[] = {{"elevation", plot_elevation}, {"grid", plot_grid},       {"grid3", plot_grid3},
               {"contour", plot_contour},     {"surface", plot_surface}, {"vector", plot_vector},
               {"history", plot_history},     {"summary", plot_summary}};
  for (const auto& k : kinds)
    add(s, (std::string("doplot kind ") + k.name).c_str(), doplot_kinds[k.kind]);
  add(s, "plot tmesh release", plot_get_tmesh_release());
  add(s, "pgrid3 face cut", pgrid3_get_face_cut());
  add(s, "rddxf error", rddxf_get_hooks().error);
  add(s, "rddxf ask", rddxf_get_hooks().ask);
  add(s, "rdexpr point reader", rdexpr_get_point_reader());
  add(s, "control mesh", control_hooks.mesh);
  add(s, "control analyse", control_hooks.analyse);
  add(s, "control solve", control_hooks.solve);
  add(s, "control plots", control_hooks.plots);
  add(s, "control close_exports", control_hooks.close_exports);
  const gfxdev_installed dev = gfxdev_get_installed();
  // The window maker stays the default without a screen: headless windows draw into the
  // device that draws nothing, and their pictures are replayed into the export device.
  add(s, "gfxdev export maker", dev.exporter);
  add(s, "gfxdev print maker", dev.print);
  add(s, "gfxdev release hook", dev.release);
  return s;
}

// The slots of the windows: the pictures the mesher and the refinement draw while they
// work, the editor and the tiling of plot windows, installed with the windows.
std::vector<slot> windows() {
  std::vector<slot> s;
  const mesher2_view_hooks& m = mesher2_get_view_hooks();
  add(s, "mesher2 view show_domain", m.show_domain);
  add(s, "mesher2 view show_review", m.show_review);
  add(s, "mesher2 view show_mesh", m.show_mesh);
  add(s, "mesher2 view wait_key", m.wait_key);
  add(s, "mesher2 view set_menu", m.set_menu);
  add(s, "mesher2 view fixcolors", m.fixcolors);
  add(s, "mesher2 view pump", m.pump);
  const refine2_view_hooks& r = refine2_get_view_hooks();
  add(s, "refine2 view show_mesh", r.show_mesh);
  add(s, "refine2 view select_colour", r.select_colour);
  add(s, "refine2 view wait_key", r.wait_key);
  add(s, "refine2 view draw_line", r.draw_line);
  const gromesh2_view_hooks& g = gromesh2_get_view_hooks();
  add(s, "gromesh2 view draw_side", g.draw_side);
  add(s, "gromesh2 view show_region", g.show_region);
  add(s, "gromesh2 view wait_key", g.wait_key);
  add(s, "mesh2 draw hook", mesh2_get_draw_hook());
  add(s, "pdedat editor", pdedat_editor);
  add(s, "doplot_app enable_plots", doplot_app.enable_plots);
  add(s, "doplot_app enable_monitors", doplot_app.enable_monitors);
  return s;
}

// The faults of the slots: every one filled, except the known gaps of the start, which
// must still be empty.
std::string faults_of(const std::vector<slot>& slots, const std::string& start) {
  if (slots.empty()) return start + ": the control loop never ran its pump\n";
  std::string out;
  for (const slot& s : slots) {
    auto gap = known_gaps.find(s.name);
    const bool listed =
        gap != known_gaps.end() && std::string(gap->second).find(start) != std::string::npos;
    if (listed && s.filled)
      out += start + ": " + s.name + " is filled now: take it off the known gaps\n";
    else if (!listed && !s.filled)
      out += start + ": nothing installs " + s.name + "\n";
  }
  return out;
}

// The slots as the running program has them, read at its first pump.
std::vector<slot> seen;
std::function<std::vector<slot>()> reading;
void (*program_pump)(uint8_t) = nullptr;

void reading_pump(uint8_t wait) {
  if (seen.empty()) seen = reading();
  program_pump(wait);
}

// Starts the program with the arguments in a scratch directory and reads the slots from
// its pump; the faults go to standard error and the exit status says whether there were
// any. The program starts once per process, so each start runs in a child of its own.
[[noreturn]] void start(std::vector<std::string> args, std::function<std::vector<slot>()> read,
                        const std::string& name) {
  scratch_dir dir("startup", true);
  if (name != "batch") ::unsetenv("DISPLAY");
  reading = std::move(read);
  program_pump = control_hooks.pump;
  control_hooks.pump = reading_pump;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int status = quorvex_start(static_cast<int>(args.size()), argv.data(), quorvex_modules());
  std::string faults = program_pump == nullptr ? "the control loop has no message pump\n" : "";
  faults += faults_of(seen, name);
  if (status != 0)
    faults += name + ": the program ended with status " + std::to_string(status) + "\n";
  std::fputs(faults.c_str(), stderr);
  std::fputs("checked\n", stderr);
  std::_Exit(faults.empty() ? 0 : 1);
}

TEST(Startup, TheBatchStartFillsEveryServiceOfTheLayersBelow) {
  EXPECT_EXIT(start({"quorvex", "-B"}, every_start, "batch"), ::testing::ExitedWithCode(0),
              "checked");
}

TEST(Startup, TheStartWithoutDisplayFillsEveryServiceOfTheLayersBelow) {
  EXPECT_EXIT(start({"quorvex"}, every_start, "no display"), ::testing::ExitedWithCode(0),
              "checked");
}

// The windows of an interactive start, made on the headless window layer as the main
// routine makes them on the screen: the drawing hooks come with them.
TEST(Startup, TheWindowsInstallEveryDrawingHook) {
  EXPECT_EXIT(start(
                  {"quorvex"},
                  [] {
                    gui_graphinit();
                    std::vector<slot> s = windows();
                    gui_release();
                    return s;
                  },
                  "windows"),
              ::testing::ExitedWithCode(0), "checked");
}

}  // namespace
