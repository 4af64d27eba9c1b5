// quorvex: the start of the program, the registration of every module and the main
// routine with its recovery point.
#include "app/quorvex.h"

#include <cstdio>
#include <string_view>

#include "app/banner.h"
#include "app/control.h"
#include "app/except.h"
#include "app/gui.h"
#include "app/pdedat_report.h"
#include "app/verdat.h"
#include "app/views.h"
#include "app/windower.h"
#include "assembly/buildeq.h"
#include "assembly/coupling.h"
#include "assembly/fitting.h"
#include "assembly/loading.h"
#include "assembly/measures.h"
#include "assembly/sysdat.h"
#include "base/complexd.h"
#include "base/filio.h"
#include "base/math.h"
#include "base/poly.h"
#include "base/strings.h"
#include "base/textin.h"
#include "base/timefun.h"
#include "containers/array2d.h"
#include "containers/array2l.h"
#include "containers/array2n.h"
#include "containers/array2s.h"
#include "containers/array3s.h"
#include "containers/arrayd.h"
#include "containers/arrayl.h"
#include "containers/arrayn.h"
#include "containers/arrays.h"
#include "containers/matrixd.h"
#include "containers/matrixn.h"
#include "containers/point3d.h"
#include "containers/point3s.h"
#include "containers/pointd.h"
#include "containers/pointl.h"
#include "containers/points.h"
#include "containers/rect3d.h"
#include "containers/rect3s.h"
#include "containers/rectd.h"
#include "containers/rectl.h"
#include "containers/rects.h"
#include "containers/vector2d.h"
#include "containers/vector2l.h"
#include "containers/vector2n.h"
#include "containers/vector2t.h"
#include "containers/vector3d.h"
#include "containers/vector3n.h"
#include "containers/vector4d.h"
#include "containers/vectorb.h"
#include "containers/vectord.h"
#include "containers/vectori.h"
#include "containers/vectorl.h"
#include "containers/vectorld.h"
#include "containers/vectorll.h"
#include "containers/vectorn.h"
#include "containers/vectors.h"
#include "containers/vectort.h"
#include "containers/vectortf.h"
#include "containers/vectorvd.h"
#include "domain/dfeature.h"
#include "domain/domain.h"
#include "domain/dominpde.h"
#include "domain/edges.h"
#include "domain/faces.h"
#include "domain/features.h"
#include "domain/joints.h"
#include "domain/periodic.h"
#include "domain/regions.h"
#include "fem/basisfun.h"
#include "fem/elements.h"
#include "fem/quature.h"
#include "geometry/bounding.h"
#include "geometry/clipping.h"
#include "geometry/geom3d.h"
#include "geometry/lined.h"
#include "geometry/planed.h"
#include "graphics/display.h"
#include "graphics/gfx.h"
#include "graphics/gfx1d.h"
#include "graphics/gfxfont.h"
#include "linalg/bandmxd.h"
#include "linalg/bigmatx.h"
#include "linalg/eispack.h"
#include "linalg/sparsecg.h"
#include "linalg/sparsechol.h"
#include "linalg/sparsemx.h"
#include "linalg/timecg.h"
#include "mesh/cellnode.h"
#include "mesh/extrude3.h"
#include "mesh/finder.h"
#include "mesh/mesh1.h"
#include "mesh/mesh2.h"
#include "mesh/mesher2.h"
#include "mesh/mesher3.h"
#include "mesh/meshes.h"
#include "mesh/mfinder.h"
#include "mesh/refine1.h"
#include "mesh/refine2.h"
#include "mesh/refine3.h"
#include "platform/cairodev.h"
#include "platform/winfltk.h"
#include "plots/crossing.h"
#include "plots/doplot.h"
#include "plots/doplot3.h"
#include "plots/netcdf.h"
#include "plots/pgrid1.h"
#include "plots/pgrid2.h"
#include "plots/pgrid3.h"
#include "plots/plot.h"
#include "plots/plot1d.h"
#include "plots/plot2d.h"
#include "plots/pointv2d.h"
#include "plots/trimesh.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "script/ctrldat.h"
#include "script/gpmin.h"
#include "script/mtokeniz.h"
#include "script/ppde.h"
#include "script/rdbatch.h"
#include "script/rddxf.h"
#include "script/rdexpr.h"
#include "script/rdomain.h"
#include "script/rdomain3.h"
#include "script/rdpde.h"
#include "script/rdplot.h"
#include "script/rdtable.h"
#include "script/scrdat.h"
#include "script/switches.h"
#include "solve/bordered.h"
#include "solve/cgsolve.h"
#include "solve/eigensol.h"
#include "solve/init.h"
#include "solve/refiner.h"
#include "solve/solvdat.h"
#include "solve/timsolve.h"
#include "symbolic/arys.h"
#include "symbolic/bcs.h"
#include "symbolic/constrn.h"
#include "symbolic/eqanalysis.h"
#include "symbolic/eqns.h"
#include "symbolic/fits.h"
#include "symbolic/forloops.h"
#include "symbolic/formulas.h"
#include "symbolic/lintabs.h"
#include "symbolic/metrics.h"
#include "symbolic/params.h"
#include "symbolic/simptree.h"
#include "symbolic/symdat.h"
#include "symbolic/symtab.h"
#include "symbolic/tabledat.h"
#include "symbolic/treeclas.h"
#include "symbolic/treedif.h"
#include "symbolic/treemods.h"
#include "symbolic/trees.h"
#include "symbolic/treesimp.h"
#include "symbolic/treeval.h"
#include "symbolic/xferdat.h"

// Stays unfilled until make_template runs inside quorvex_main. The module registrations run before
// that, so none of them can count on finding the lines here.
strlist quorvex_template;

// Modules marked null have no registration in this build: their subsystems have not landed.
// Our own part and action registrations follow the module they belong with.
static const quorvex_module modules_in_order[] = {{"debug", debug_register},
                                                  {"strings", strings_register},
                                                  {"except", except_register},
                                                  {"timefun", timefun_register},
                                                  {"math", math_register},
                                                  {"vectorn", vectorn_register},
                                                  {"vectorl", vectorl_register},
                                                  {"vectors", vectors_register},
                                                  {"vectord", vectord_register},
                                                  {"vector2d", vector2d_register},
                                                  {"vectorvd", vectorvd_register},
                                                  {"vector3d", vector3d_register},
                                                  {"vectortf", vectortf_register},
                                                  {"points", points_register},
                                                  {"pointd", pointd_register},
                                                  {"point3s", point3s_register},
                                                  {"point3d", point3d_register},
                                                  {"rects", rects_register},
                                                  {"rectd", rectd_register},
                                                  {"rect3s", rect3s_register},
                                                  {"rect3d", rect3d_register},
                                                  {"bounding", bounding_register},
                                                  {"filio", filio_register},
                                                  {"textin", textin_register},
                                                  {"joints", joints_register},
                                                  {"arrayd", arrayd_register},
                                                  {"vectori", vectori_register},
                                                  {"vector2n", vector2n_register},
                                                  {"lined", lined_register},
                                                  {"basisfun", basisfun_register},
                                                  {"matrixd", matrixd_register},
                                                  {"elements", elements_register},
                                                  {"trees", trees_register},
                                                  {"vectorb", vectorb_register},
                                                  {"vector2l", vector2l_register},
                                                  {"quature", quature_register},
                                                  {"cellnode", cellnode_register},
                                                  {"simptree", simptree_register},
                                                  {"geom3d", geom3d_register},
                                                  {"periodic", periodic_register},
                                                  {"edges", edges_register},
                                                  {"regions", regions_register},
                                                  {"planed", planed_register},
                                                  {"faces", faces_register},
                                                  {"clipping", clipping_register},
                                                  {"features", features_register},
                                                  {"domain", domain_register},
                                                  {"domain", domain_register_part},
                                                  {"pointl", pointl_register},
                                                  {"rectl", rectl_register},
                                                  {"gfxdat", nullptr},
                                                  {"display", display_register},
                                                  {"symtab", symtab_register},
                                                  {"symdat", symdat_register},
                                                  {"arrays", arrays_register},
                                                  {"array2s", array2s_register},
                                                  {"array3s", array3s_register},
                                                  {"lintabs", lintabs_register},
                                                  {"tabledat", tabledat_register},
                                                  {"params", params_register},
                                                  {"eqns", eqns_register},
                                                  {"bcs", bcs_register},
                                                  {"constrn", constrn_register},
                                                  {"fits", fits_register},
                                                  {"arys", arys_register},
                                                  {"forloops", forloops_register},
                                                  {"formulas", formulas_register},
                                                  {"gfxscren", nullptr},
                                                  {"gfxfont2", gfxfont2_register},
                                                  {"gfx", gfx_register},
                                                  {"gfx1d", gfx1d_register},
                                                  {"vectorll", vectorll_register},
                                                  {"vectorld", vectorld_register},
                                                  {"vectort", vectort_register},
                                                  {"vector2t", vector2t_register},
                                                  {"finder", finder_register},
                                                  {"metrics", metrics_register},
                                                  {"meshes", meshes_register},
                                                  {"meshes", meshes_register_part},
                                                  {"arrayn", arrayn_register},
                                                  {"matrixn", matrixn_register},
                                                  {"trimesh", trimesh_register},
                                                  {"vector4d", vector4d_register},
                                                  {"gfx3d", nullptr},
                                                  {"plot", plot_register},
                                                  {"plot", plot_register_part},
                                                  {"arrayl", arrayl_register},
                                                  {"array2l", array2l_register},
                                                  {"array2d", array2d_register},
                                                  {"bandmxd", bandmxd_register},
                                                  {"sparsemx", sparsemx_register},
                                                  {"sparsecg", sparsecg_register},
                                                  {"sparsechol", sparsechol_register},
                                                  {"array2n", array2n_register},
                                                  {"bigmatx", bigmatx_register},
                                                  {"textman", nullptr},
                                                  {"xferdat", xferdat_register},
                                                  {"pdedat", pdedat_register},
                                                  {"scrdat", scrdat_register},
                                                  {"sypde", nullptr},
                                                  {"gpmin", gpmin_register},
                                                  {"mtokeniz", mtokeniz_register},
                                                  {"windower", nullptr},
                                                  {"windower", windower_register_part},
                                                  {"views", views_register},
                                                  {"banner", banner_register},
                                                  {"complexd", complexd_register},
                                                  {"mfinder", mfinder_register},
                                                  {"treeval", treeval_register},
                                                  {"mesh2", mesh2_register},
                                                  {"loading", loading_register},
                                                  {"mesh1", mesh1_register},
                                                  {"mesh3", nullptr},
                                                  {"refine1", refine1_register},
                                                  {"plot3d", nullptr},
                                                  {"treesimp", treesimp_register},
                                                  {"treeclas", treeclas_register},
                                                  {"treemods", treemods_register},
                                                  {"treedif", treedif_register},
                                                  {"eqanalysis", eqanalysis_register},
                                                  {"dfeature", dfeature_register},
                                                  {"dominpde", dominpde_register},
                                                  {"refine2", refine2_register},
                                                  {"gromesh2", nullptr},
                                                  {"sphered", nullptr},
                                                  {"meshpde3", nullptr},
                                                  {"refine3", refine3_register},
                                                  {"fitting", fitting_register},
                                                  {"refiner", refiner_register},
                                                  {"measures", measures_register},
                                                  {"coupling", coupling_register},
                                                  {"sysdat", sysdat_register_part},
                                                  {"ctrldat", ctrldat_register_part},
                                                  {"solvdat", solvdat_register_part},
                                                  {"doplot3", nullptr},
                                                  {"netcdf", netcdf_register},
                                                  {"pointv2d", pointv2d_register},
                                                  {"pointv3d", pointv3d_register},
                                                  {"crossing", crossing_register},
                                                  {"pgrid1", pgrid1_register},
                                                  {"pgrid2", pgrid2_register},
                                                  {"pgrid3", pgrid3_register},
                                                  {"exporter", nullptr},
                                                  {"plot1d", plot1d_register},
                                                  {"poly", poly_register},
                                                  {"plot2d", plot2d_register},
                                                  {"doplot", doplot_register},
                                                  {"doplot3", doplot3_register},
                                                  {"gui", gui_register},
                                                  {"rdpde", rdpde_register},
                                                  {"rdexpr", nullptr},
                                                  {"rdomain", rdomain_register},
                                                  {"rdomain3", nullptr},
                                                  {"acpde", nullptr},
                                                  {"rdplot", nullptr},
                                                  {"rdtable", nullptr},
                                                  {"vector3n", vector3n_register},
                                                  {"extrude3", extrude3_register},
                                                  {"mesher2", mesher2_register},
                                                  {"mesher3", mesher3_register},
                                                  {"switches", nullptr},
                                                  {"rdbatch", nullptr},
                                                  {"ppde", ppde_register},
                                                  {"rddxf", rddxf_register},
                                                  {"buildeq", buildeq_register},
                                                  {"init", init_register},
                                                  {"cgsolve", cgsolve_register},
                                                  {"bordered", bordered_register},
                                                  {"timecg", timecg_register},
                                                  {"timsolve", timsolve_register},
                                                  {"eispack", eispack_register},
                                                  {"eigensol", eigensol_register},
                                                  {"control", control_register},
                                                  {"verdat", verdat_register}};

// Hands out a view of the static table without copying it, so the span stays valid for the whole
// run. The name is no unique key: "domain", "meshes" and "plot" each stand for two registrations,
// and "windower" and "doplot3" each have a null entry as well as a real one. Look entries up by
// position or function, not by name alone.
std::span<const quorvex_module> quorvex_modules() { return modules_in_order; }

// The one constant for the push, the unwinding and the pop in quorvex_main. All three have to name
// the same entry, or the recovery loop would unwind to a name that was never pushed.
static const char quorvex_name[] = "quorvex";

// ---- Floating point ---------------------------------------------------------------------
// Long doubles run on the x87 unit, doubles in SSE: both mask the denormal-operand and
// underflow exceptions, and the x87 unit computes with its 64-bit mantissa.

static uint16_t x87_control_word() {
#if defined(__x86_64__) || defined(__i386__)
  // fnstcw stores exactly 16 bits, hence the uint16_t. The asm is volatile because the word is
  // read again after set_x87_control_word has changed it; without that the compiler could take the
  // two reads for the same value and merge them.
  uint16_t cw = 0;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  return cw;
#else
  // Other processors have no such control word. The debug file then shows 0 for every FP_CW line,
  // and the word that set_floating_point computes goes to a setter that does nothing.
  return 0;
#endif
}

// fldcw replaces the whole word: exception masks, precision and rounding together. A caller
// therefore has to start from the current word and change only its own bits, as set_floating_point
// does; passing just the new bits would clear the other masks and let those exceptions trap.
static void set_x87_control_word(uint16_t cw) {
#if defined(__x86_64__) || defined(__i386__)
  __asm__ volatile("fldcw %0" : : "m"(cw));
#else
  (void)cw;
#endif
}

// 0x02 is bit 1, the denormal-operand mask, and 0x10 is bit 4, the underflow mask. A set bit
// suppresses the trap, so the unit delivers its default result and goes on.
constexpr uint16_t x87_masks = 0x12;       // denormal operand, underflow
// Bits 8 and 9 form the precision field, and both set means the full mantissa. As the wanted value
// is all ones, an OR is enough; a shorter precision would need the field cleared first.
constexpr uint16_t x87_precision = 0x300;  // 64-bit mantissa

// Adds bits to the x87 word and never clears one, so the rounding mode and masks already set at
// the start are kept. For example, a word of 0x27f (53-bit precision, all exceptions masked)
// becomes 0x37f, while 0x37f stays as it is. The word is logged before and after, both times as
// FP_CW[1]. The setting belongs to the calling thread, so it has to be made on the thread that
// does the computing.
static void set_floating_point(FILE* dbg) {
  std::fprintf(dbg, "FP_CW[1]=%x\n", x87_control_word());
  set_x87_control_word(static_cast<uint16_t>(x87_control_word() | x87_masks | x87_precision));
  std::fprintf(dbg, "FP_CW[1]=%x\n", x87_control_word());
  // The SSE unit has its own control register, MXCSR, which fldcw does not touch. Doubles need
  // this separate call.
  vem_mask_fp_exceptions();
  std::fprintf(dbg, "MXCSR=%x (at start %x)\n", vem_fp_control(), vem_saved_fp_control());
}

// ---- The main routine -------------------------------------------------------------------

static void hook(std::string_view message) { except_uncle(message); }

// Copies the fixed section names into the 1-based list: lines[0], the title line, goes to entry 1
// and lines[12], END, to entry 13. The array size, the resize and the loop bound must change
// together. With a larger array size and no added text, the spare pointers would be null; with a
// larger loop bound alone, the loop would read past the array.
static void make_template() {
  static const char* const lines[13] = {
      "TITLE ' '", "SELECT",      "VARIABLES",  "DEFINITIONS", "INITIAL VALUES",
      "EQUATIONS", "CONSTRAINTS", "BOUNDARIES", "TIME",        "MONITORS",
      "PLOTS",     "HISTORIES",   "END"};
  strings_resize(quorvex_template, 13, 13);
  for (int k = 0; k < 13; ++k) strings_copyto(strlist_entry(quorvex_template, k + 1), lines[k]);
}

// Called from the catch block of quorvex_main after a job was abandoned. A fatal code is first
// turned into an error report, which may replace the code; the test of the busy counter then looks
// at the resulting code. A code that is neither fatal nor reported changes nothing here, and the
// control loop is simply entered again.
void quorvex_recover(int code) {
  if (code == vem_code_fatal) {
    // The report of the fatal text ends the job again, as an error already reported.
    try {
      // The report may itself throw a vem_recovery. It has to be caught here because the caller is
      // already inside its own catch block: a throw from there is not caught by the same try, so
      // it would leave the recovery loop and quorvex_main altogether.
      pdedat_exec_err(except_fatal_text);
    } catch (const vem_recovery& again) {
      // Taking over the new code lets a fatal that was reported by a throw count as a reported
      // error below. When the report returns without throwing, the code stays fatal and the
      // counter is left alone.
      code = again.code;
    }
  }
  // Undoes one level of the counter for the job that was cut off before it could do so itself. A
  // count of 2 becomes 1; the test keeps a count of 0 at 0 when the error came while nothing was
  // busy.
  if (code == vem_code_reported && control_busy > 0) --control_busy;
}

// Problems still open when the loop ends (an interactive run without windows) are freed.
static void free_open_problems() {
  // Table entries are numbered from 1 to pdedat_count, and entry 0 is not visited. pdedat_live
  // filters out entries that hold no open problem, so only those still open reach pdedat_free_pde.
  for (uint16_t i = 1; i <= pdedat_count; ++i) {
    pde* p = pdedat_table[i];
    if (pdedat_live(p)) pdedat_free_pde(p);
  }
  // The current problem may be one of those just freed, so the pointer is cleared before the rest
  // of the shutdown can follow it.
  pdedat_current = nullptr;
}

// Runs in three stages: setup, the recovery loop, shutdown. Setup opens the debug file before
// anything is logged, sets the floating-point units before the numeric tables are prepared, and
// reads the command line before the choice between windows and batch mode. It expects the runtime
// to be started and the modules registered, which quorvex_start does first. Failures of problems
// don't show in its result; they are left in pdedat_failed for the caller.
int quorvex_main() {
  vem_push(quorvex_name);
  vem_set_error_hook(hook);
  // Has to precede the debug_stream calls, since the stream is kept in dbg and written to right up
  // to the shutdown. The error hook is already in place at this point, so a message raised while
  // opening the file has somewhere to go.
  debug_debug_on_or_fail("quorvex.dbg");
  textin_text_echo(debug_stream());
  FILE* dbg = debug_stream();
  set_floating_point(dbg);
  std::fprintf(dbg, "PARAM COUNT=%d\n", vem_param_count());
  make_template();
  verdat_macro = 0;
  // The product name and the two file extensions are set before the version and the parameters are
  // read, so those steps find them filled in.
  strings_copyto(verdat_product, "Quorvex");
  strings_copyto(verdat_script_ext, "pde");
  strings_copyto(verdat_plot_ext, "pgx");
  verdat_get_version();
  verdat_get_params();
  // Pictures and print jobs in every mode; the screen adds the devices of its windows.
  cairodev_install_files();
  // Windows on the screen when a display is there and the run is not a batch run. Without
  // a display the run goes on as a batch run that exits when done: its windows are
  // records, its messages go to the log, and nobody is there to answer or click.
  if (pdedat_batch_mode == 0) winfltk_start();
  // Still 0 after winfltk_start was tried, yet no current screen: there is no display. Both flags
  // then change and the batch test that follows sees the new value. So a run begun with batch mode
  // 0 on a machine without a display tries the windows once, becomes batch mode 1 with exit set,
  // and skips gui_graphinit.
  if (pdedat_batch_mode == 0 && winsys_current_screen() == nullptr) {
    pdedat_batch_mode = 1;
    verdat_exit = 1;
  }
  if (pdedat_batch_mode == 0) gui_graphinit();
  control_running = 1;
  rdpde_init_parse();
  quature_init_quadrature();
  basisfun_node_coords();
  // Logged again after all the setup, as FP_CW[2], to compare with the word set at the start. A
  // difference means that a library or setup step changed the precision or the masks. The flush
  // puts these lines in the file before the control loop, so they survive a crash there.
  std::fprintf(dbg, "FP_CW[2]=%x\n", x87_control_word());
  std::fflush(dbg);

  // Set only around the loop that catches vem_recovery. In the setup above and the shutdown below
  // this function has no handler, so a throw there would leave quorvex_main.
  except_armed = true;
  for (;;) {
    // Runs on each pass, not just the first. A throw can skip the pops of the routines it leaves,
    // so the names above this one are dropped before the control loop starts afresh; otherwise
    // they would pile up with each abandoned job.
    vem_unwind_names(quorvex_name);
    try {
      control_control_loop();
      // A normal return of the control loop is the only way out to the shutdown. A vem_recovery
      // goes through quorvex_recover and back to the top, so one failed job does not end the
      // program. Exceptions of other types are not caught here.
      break;
    } catch (const vem_recovery& r) {
      quorvex_recover(r.code);
    }
  }
  except_armed = false;

  std::fprintf(dbg, "FP_CW[2]=%x\n", x87_control_word());
  // Problems go first, while the graphics package is still open; the package, the remaining window
  // records and the window system follow in that order. Keep the order when adding a step.
  free_open_problems();
  gfx_closegraph();
  gui_release();  // the windows, classes and views went with the graphics package
  winfltk_stop();
  // Comes after the last write to dbg, which must not be used from here on.
  debug_debug_off();
  vem_pop(quorvex_name);
  return 0;
}

// The module table is a parameter, so a caller may pass a list other than quorvex_modules(). The
// order is the caller's to keep, because the loop runs straight through. The runtime is started
// with the arguments first, so registrations and the main routine can already use it.
int quorvex_start(int argc, char** argv, std::span<const quorvex_module> modules) {
  vem_winmain_start(argc, argv);
  for (const quorvex_module& m : modules) {
    if (m.reg == nullptr) continue;
    int r = m.reg();
    if (r != 0) {
      // The first failure ends the start: later modules stay unregistered and quorvex_main is not
      // run. If the entry "mesh1" gave 3, the output would be "mesh1 returns 3" and the result 3.
      // For a name that occurs twice, the line does not tell which of its registrations failed.
      std::printf("%s returns %d\n", m.name, r);
      std::fflush(stdout);
      return r;
    }
  }
  int r = quorvex_main();
  if (r != 0) {
    std::printf("quorvex returns %d\n", r);
    std::fflush(stdout);
    return r;
  }
  // The flag outlives the problem that set it, so one failure among many problems is enough for 1,
  // even when later ones end well. A failed registration has already returned its own result
  // above, which can be 1 too.
  return pdedat_failed != 0 ? 1 : 0;
}
