// control: the control loop and the stages of a problem.
// Every pass steps each open problem once, then acts on its request flags, then starts the
// next batch entry, then runs the message pump once.
#include "app/control.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <utility>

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
#include "base/strings.h"
#include "base/textin.h"
#include "base/timefun.h"
#include "domain/domain.h"
#include "domain/features.h"
#include "fem/basisfun.h"
#include "fem/quature.h"
#include "graphics/display.h"
#include "graphics/gfx.h"
#include "graphics/gfxscren.h"
#include "graphics/windat.h"
#include "mesh/mesh2.h"
#include "mesh/mesher2.h"
#include "mesh/mesher3.h"
#include "mesh/meshes.h"
#include "mesh/meshpde3_bounds.h"
#include "plots/doplot.h"
#include "plots/doplot3.h"
#include "plots/exporter.h"
#include "plots/history.h"
#include "plots/plot.h"
#include "plots/plot2d.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"
#include "script/ctrldat.h"
#include "script/gpmin.h"
#include "script/parsectx.h"
#include "script/ppde.h"
#include "script/rddxf.h"
#include "script/rdpde.h"
#include "script/scrdat.h"
#include "solve/cgsolve.h"
#include "solve/eigensol.h"
#include "solve/init.h"
#include "solve/observer.h"
#include "solve/solvdat.h"
#include "solve/timsolve.h"
#include "symbolic/formulas.h"
#include "symbolic/params.h"
#include "symbolic/symdat.h"
#include "symbolic/symtab.h"
#include "symbolic/treeval.h"

uint16_t control_busy;
uint8_t control_running;

// ---- The mesh stage ----------------------------------------------------------------------

// The plane mesh of a flat domain; a layered one meshes its base plane without midside
// nodes and extrudes it. The spacing features serve the meshing only and are freed after it.
static uint8_t mesh_stage(pde* problem) {
  VEM_TRACE("mesh_stage_0");
  domain* d = problem->dom;
  const bool layered = d != nullptr && d->extrusion != 0;
  if (layered) {
    mesher3_treat_sheets(problem);
    for (int32_t j = 1; j <= d->joints.count; ++j) {
      const joint& p = d->joints(j);
      meshpde3_check_bounds3(problem, d->bound, p.x, p.y, 0);
    }
  }
  // SELECT CURVEALL and CURVEGRID reach the mesher as the mesh's basis switches: every
  // cell, or only those touching curved boundaries, takes the mesh basis for its geometry,
  // and with CURVEGRID new boundary nodes move onto the curves.
  if (problem->mesh != nullptr) {
    problem->mesh->flags[mesh2_fixed_take_basis] = problem->ctl->opt.curveall;
    problem->mesh->flags[mesh2_curved_take_basis] = problem->ctl->opt.curvegrid;
  }
  // The Domain command's request reaches the mesher's review; its answer comes back. An
  // answer left from an earlier review does not count.
  mesher2_review = {problem->win->domainreq, 0};
  problem->win->domaincont = 0;
  uint8_t next = mesher2_freshmesh(problem, layered ? 0 : 1, problem->decl.ngrid);
  problem->win->domainreq = mesher2_review.request;
  mesher2_review = {0, 0};
  if (layered && next == 6) next = mesher3_grid3d(problem);
  if (problem->dom != nullptr) features_free(problem->dom->feature);
  // Whatever made it, a mesh without a cell has nothing to solve on.
  if (next == pdedat_state_analyse && problem->mesh != nullptr && d != nullptr &&
      d->regions.count > 0) {
    const cellnode_cells& cells = problem->mesh->cells;
    int32_t live = 0;
    for (int32_t c = 1; c <= cells.count; ++c) live += cells(c).alive != 0;
    if (live == 0)
      pdedat_parse_err(problem, d->regions(1).position, "Mesh generation made no cells");
  }
  return next;
}

// ---- The solve stage ----------------------------------------------------------------------

const solve_observer& control_solve_observer() {
  static const solve_observer observer{
      [](pde* problem) -> const vectorn* {
        return problem->plt != nullptr ? &problem->plt->monitors : nullptr;
      },
      doplot_show_monitors,
      doplot_show_eig_monitors,
      doplot_history_point,
      plot2d_invalidate_plotmeshes,
      doplot_status_mesh,
      [](pde* problem) -> uint16_t {
        return problem->plt != nullptr ? problem->plt->times.count : 0;
      },
      [](pde* problem, uint16_t k) {
        const plot_time& r = problem->plt->times(k);
        return solve_time_record{r.monitor, r.cycle, &r.times, &r.plots};
      },
      doplot_time_plots,
      [](pde* problem) -> const vectorn* {
        return problem->plt != nullptr ? &problem->plt->histories : nullptr;
      },
      pdedat_ss_status,
      pdedat_eig_status,
      pdedat_tr_status,
      [](pde* problem) { pdedat_log_time(problem); },
      pdedat_report_time,
      gui_warngrid,
      [](pde* problem, const char* text, const char* title) {
        pdedat_error_message(problem->win->probwin, text, title);
      },
  };
  return observer;
}

uint8_t control_solve_stage(pde* problem, control_solve_kind kind, const solve_observer& observer) {
  VEM_TRACE("solve_stage");
  coupling_set_rules(problem);
  measures_set_rules(problem);
  coupling_build_weights(problem);
  coupling_set_method(problem);
  init_initial_val(problem, problem->starttime, observer);
  if (!init_initial_equations(problem, problem->starttime, observer)) return problem->state;
  if (kind == control_solve_kind::eigen) return eigensol_do_eigen(problem, observer);
  if (kind == control_solve_kind::timedep) return timsolve_evolve(problem, 0, observer);
  return kind == control_solve_kind::nonlinear ? cgsolve_do_nonlinear(problem, observer)
                                               : cgsolve_do_linear(problem, observer);
}

static uint8_t solve_stage(pde* problem, control_solve_kind kind) {
  return control_solve_stage(problem, kind, control_solve_observer());
}

control_stage_hooks control_default_hooks() {
  return {mesh_stage,        buildeq_analyze_eq,     solve_stage,
          doplot_plot_state, exporter_close_exports, gfxscren_dispatch};
}
control_stage_hooks control_hooks = control_default_hooks();

// ---- Loading and the header -------------------------------------------------------------

static uint16_t open_stream(const strings& path) { return textin_open_text(path, false); }

uint8_t control_loadup(pde* problem) {
  VEM_TRACE("control_loadup_0");
  pde& p = *problem;
  if (gui_rootwin != 0) gui_pde_window(problem);
  strings file{};
  strings path{};
  strings_scope hold_file(file);
  strings_scope hold_path(path);
  strings_copyto(file, p.name);
  strings_addto(file, ".");
  strings_addto(file, verdat_script_ext);
  strings_copyto(path, p.directory);
  strings_addto(path, "quorvex.cfg");
  p.scr->cfg = open_stream(path);
  strings_copyto(path, p.directory);
  strings_addto(path, file);
  p.scr->script = open_stream(path);
  if (p.scr->script != 0) return pdedat_state_edit;
  if (p.scr->cfg != 0) textin_close_text(p.scr->cfg);
  p.scr->cfg = 0;
  pdedat_failed = 1;
  strings message{};
  strings_scope hold_message(message);
  strings_copyto(message, "No Input File: ");
  strings_addto(message, path);
  pdedat_error_message(0, strings_text(message), "ERROR");
  return pdedat_state_free;
}

void build_header(pde* problem) {
  VEM_TRACE("build_header_0");
  pde& p = *problem;
  strings_copyto(p.header, p.name);
  strings_addto(p.header, ".");
  strings_addto(p.header, verdat_script_ext);
  strings_addto(p.header, "  ");
  timefun_get_time(p.start);
  char time_text[16];
  char date_text[16];
  vem_time_text(time_text);
  vem_date_text(date_text);
  strings_copyto(p.stamp, time_text);
  strings_addto(p.stamp, " ");
  strings_addto(p.stamp, date_text);
  strings_addto(p.header, p.stamp);
  display_clearpad(p.win->pad, 0);
  pdedat_report_time(problem, 0);
}

// ---- The SELECT defaults ----------------------------------------------------------------

// The options of every part at their defaults, so that a script run again after an edit
// starts from the same switches as a new one. The estimator and method choices of the last
// solve and whether the plot and monitor windows are shown are run state, not switches: they
// keep their values.
static void preset_options(pde& p) {
  const sysdat_options sys = p.sys->opt;
  p.sys->opt = {};
  p.sys->opt.estimator = sys.estimator;
  p.sys->opt.method_switched = sys.method_switched;
  p.sym->opt = {};
  p.scr->opt = {};
  const plotdat_options plt = p.plt->opt;
  p.plt->opt = {};
  p.plt->opt.plotsenabled = plt.plotsenabled;
  p.plt->opt.monitorsenabled = plt.monitorsenabled;
  p.ctl->opt = {};
  p.solv->opt = {};
}

void preset(pde* problem) {
  VEM_TRACE("preset_0");
  pde& p = *problem;
  p.stop = p.halted = p.terminated = p.close = p.finish = 0;
  p.modified = 0;
  p.win->winbuilt = 0;
  p.eigen = p.timedep = 0;
  p.basis = 5;
  for (strings& s : p.axisname) strings_free(s);

  p.stages = 0;
  p.stage = 1;
  p.stageval = 1.0;
  p.order = 2;
  p.decl.ngrid = 0;
  p.starttime = p.endtime = p.deltat = 0.0;
  p.decl.gridarc = 30.0;
  p.decl.aspect = 4.0;
  p.decl.deadshare = 0.0f;

  p.dim = p.nvars = 0;
  p.nvcount[0] = p.nvcount[1] = p.nvcount[2] = 0;
  p.solv->cycle = 0;
  p.tolerance = 1e-6;
  p.haltstep = -1.0;
  p.solv->rmserr = p.solv->maxerr = 1.0;
  p.solv->reflimit = 0;

  symtab_free(p.sym->ids);
  // Eigenvalue and volume-integral names are known only once SELECT asks for them.
  rdpde_disable_name("LAMBDA");
  rdpde_disable_name("VOLJ");

  for (uint8_t& d : p.debug) d = 0;
  preset_options(p);
}

// ---- Parse ------------------------------------------------------------------------------

// The module switches read the problem's DEBUG selectors of the same name.
void set_debug(pde* problem) {
  VEM_TRACE("set_debug_0");
  const uint8_t* d = problem->debug;
  pdedat_modules.domain = d[pdedat_debug_domain];
  pdedat_modules.edges = d[pdedat_debug_edges];
  pdedat_modules.finder = d[pdedat_debug_finder];
  pdedat_modules.read = d[pdedat_debug_read];
  pdedat_modules.symtab = d[pdedat_debug_symtab];
  pdedat_modules.treeclas = d[pdedat_debug_treeclas];
  pdedat_modules.trees = d[pdedat_debug_trees];
  pdedat_modules.treesimp = d[pdedat_debug_treesimp];
  pdedat_modules.treeval = d[pdedat_debug_treeval];
  pdedat_modules.formulas[0] = pdedat_modules.formulas[1] = d[pdedat_debug_formulas];
}

// Axis names the script did not give come from the coordinate names, X Y Z T by default.
void aliases(pde* problem) {
  VEM_TRACE("aliases_0");
  pde& p = *problem;
  const strlist& labels = p.sym->labels;
  for (int k = 0; k < 4; ++k) {
    if (p.axisname[k].length > 0) continue;
    if (k == 3 && p.stages > 0) {
      strings_copyto(p.axisname[k], "STAGE");
      continue;
    }
    const strlist& coords = p.decl.coordnames;
    if (k + 1 <= coords.count && strlist_entry(coords, k + 1).length > 0)
      strings_copyto(p.axisname[k], strlist_entry(coords, k + 1));
    else if (k + 1 <= labels.count)
      strings_copyto(p.axisname[k], strlist_entry(labels, k + 1));
  }
}

// The ten tree labels; the first four name the axes X, Y, Z and T, the rest start empty.
static void make_labels(pde& p) {
  static const char* const axes[4] = {"X", "Y", "Z", "T"};
  strlist& labels = p.sym->labels;
  strings_resize(labels, 10, 10);
  for (int k = 0; k < 4; ++k) strings_copyto(strlist_entry(labels, k + 1), axes[k]);
}

static void parse_stream(pde& p, uint16_t stream, gpmin_state& macros) {
  parsectx pc{};
  pc.macros = &macros;
  rdpde_select_input(pc, stream, &p.sym->ids);
  ppde_parse(pc);
}

// The configuration file and the script into the record as the current problem, at the
// stage given; the record is preset first (and cleared when it has held a parse). The macro
// processor is the read's: the definitions of the configuration file hold in the script.
static void read_script(pde& p, uint16_t stage, bool clear) {
  gpmin_state macros{};
  if (verdat_macro != 0) gpmin_init_gpm(macros);
  pdedat_current = &p;
  if (clear) pdedat_clear_pde(&p);
  preset(&p);
  p.stage = stage;
  p.stageval = stage;
  make_labels(p);
  symtab_resize(p.sym->ids, 1);
  trees_pool_use(&p.sym->nodes);
  if (p.scr->cfg != 0) parse_stream(p, p.scr->cfg, macros);
  parse_stream(p, p.scr->script, macros);
  if (verdat_macro != 0) gpmin_close_gpm(macros);
}

void control_parse_file(pde* problem) {
  VEM_TRACE("control_parse_file_0");
  pde& p = *problem;
  ++control_busy;
  if (control_busy == 1) {
    read_script(p, 1, true);
    set_debug(problem);
    aliases(problem);
    // Every plot record, exports too: the plot file's slots are the records' numbers (an
    // export before a plot moves the plot's number up), and a reader refuses a slot above
    // this count.
    if (p.plt != nullptr) p.plt->nplots = p.plt->plots.count;
    pdedat_plotfile_header(problem);
    p.state = pdedat_state_mesh;
  }
  if (control_busy > 0) --control_busy;
}

// ---- Staged geometry ----------------------------------------------------------------------
// A domain whose points vary with the stage is read anew for every later stage: the script
// is parsed once more, at that stage, into a record of its own, and the domain it builds
// takes the place of the problem's with the codes of its condition combinations (a shared
// edge may combine them differently). The statements are those of the first parse, so the
// conditions, regions and spacing expressions come in the same numbers as the problem's.
// The trees of that parse pass to the problem's pool and the domain's name the problem's
// identifiers, so that they stay sound when the record goes; the errors of that parse are
// the problem's, at their place in the script.

namespace {

struct stage_reading {
  pde* owner = nullptr;
  uint16_t stage = 0;
  pdedat_parse_hook parse = nullptr;
  pdedat_exec_hook exec = nullptr;
};
stage_reading reading{};

std::string at_stage(const char* message) {
  return std::string(message) + " (stage " + std::to_string(reading.stage) + ")";
}
void stage_parse_err(pde*, const textloc& position, const char* message) {
  pdedat_current = reading.owner;
  if (reading.parse != nullptr) reading.parse(reading.owner, position, at_stage(message).c_str());
}
void stage_exec_err(pde*, const char* message) {
  pdedat_current = reading.owner;
  if (reading.exec != nullptr) reading.exec(reading.owner, at_stage(message).c_str());
}

// The record the stage's script is read into, with every part, sharing the problem's
// streams; the hooks, the tree pool and the current problem are the problem's again when
// it goes, on every way out.
class stage_record {
 public:
  stage_record(pde& owner, uint16_t stage) : pool_(trees_pool_current()) {
    vem_alloc(record_, 1);
    ::new (static_cast<void*>(record_)) pde{};
    vem_xmem += static_cast<int64_t>(sizeof(pde));
    for (pdedat_part part : {pdedat_part::windows, pdedat_part::symbolic, pdedat_part::script,
                             pdedat_part::domain, pdedat_part::mesh, pdedat_part::plots,
                             pdedat_part::assembly, pdedat_part::control, pdedat_part::solve})
      if (pdedat_part_fn make = pdedat_get_part(part).make) make(record_);
    strings_copyto(record_->name, owner.name);
    strings_copyto(record_->directory, owner.directory);
    record_->scr->script = owner.scr->script;
    record_->scr->cfg = owner.scr->cfg;
    record_->state = pdedat_state_parse;
    reading = {&owner, stage, pdedat_get_parse_hook(), pdedat_get_exec_hook()};
    pdedat_set_error_hooks(stage_parse_err, stage_exec_err);
  }
  ~stage_record() {
    pdedat_set_error_hooks(reading.parse, reading.exec);
    pdedat_current = reading.owner;
    trees_pool_use(pool_);
    reading = {};
    // The streams are the problem's.
    record_->scr->script = record_->scr->cfg = 0;
    pdedat_free_pde(record_);
    record_->~pde();
    vem_free(record_);
    vem_xmem -= static_cast<int64_t>(sizeof(pde));
  }
  stage_record(const stage_record&) = delete;
  stage_record& operator=(const stage_record&) = delete;
  pde& operator*() const { return *record_; }

 private:
  pde* record_ = nullptr;
  trees_pool* pool_;
};

// The names in a tree of the record, which go with it, become those of the problem's
// identifiers (none where the problem has no such name).
void own_names(trees* t, symtab& ids) {
  if (t == nullptr) return;
  if (t->ref != nullptr) {
    const symtab_idrec* r =
        ids.count >= 1 ? symtab_lookupid(ids.root(1), *t->ref, strings_hashfn(*t->ref)) : nullptr;
    t->ref = r != nullptr ? &r->name : nullptr;
  }
  if (t->group == trees_group::leafop) return;
  for (int k = 1; k <= t->nargs && k <= 3; ++k) own_names(t->slot[k], ids);
}

}  // namespace

// The domain of the problem's current stage in place of the one it has, and its mesh
// emptied for the mesher.
static void read_stage_domain(pde& p) {
  VEM_TRACE("read_stage_domain");
  stage_record held(p, p.stage);
  pde& s = *held;
  read_script(s, p.stage, false);
  trees_pool_move(&s.sym->nodes, &p.sym->nodes);
  if (s.dom == nullptr || s.sym->defs == nullptr || p.sym->defs == nullptr ||
      s.dom->regions.count != p.nregions ||
      s.sym->defs->conditions.count != p.sym->defs->conditions.count)
    pdedat_exec_err(&p, "The domain does not keep the regions and conditions of the first stage");
  domain& d = *s.dom;
  for (int32_t k = 1; k <= d.surfaces.length; ++k) own_names(d.surfaces[k], p.sym->ids);
  for (int32_t k = 1; k <= d.periodics.count; ++k) own_names(d.periodics(k).mapping, p.sym->ids);
  std::swap(*p.dom, d);
  std::swap(p.sym->defs->conditions.codes, s.sym->defs->conditions.codes);
  meshes_free(*p.mesh, 0);
}

// The identifier record of the name in the problem's table, null when it is not there.
static const symtab_idrec* magic_record(pde* problem, const char* name) {
  symtab& ids = problem->sym->ids;
  if (ids.count < 1) return nullptr;
  strings s{};
  strings_scope hold(s);
  strings_copyto(s, name);
  return symtab_lookupid(ids.root(1), s, strings_hashfn(s));
}

// A parameter or a staged parameter; a staged one is numbered by its first stage.
uint16_t find_magic(pde* problem, const char* name) {
  VEM_TRACE("find_magic_0");
  const symtab_idrec* r = magic_record(problem, name);
  if (r == nullptr) return 0;
  if (r->kind != symtab_idkind::paramnam && r->kind != symtab_idkind::sparamnam) return 0;
  return static_cast<uint16_t>(r->number);
}

// A script that defines ERRLIM sets the error limit in force by that definition, taken at
// the origin; a staged ERRLIM by its value for the current stage, which is the parameter
// that many places after the first stage's.
void check_errlim(pde* problem) {
  VEM_TRACE("check_errlim_0");
  pde& p = *problem;
  p.sys->opt.errlim = 0.001;
  if (p.ctl->errlim_id == 0 || p.sym->defs == nullptr) return;
  const params& list = p.sym->defs->parameters;
  int32_t number = p.ctl->errlim_id;
  const symtab_idrec* r = magic_record(problem, "ERRLIM");
  if (r != nullptr && r->kind == symtab_idkind::sparamnam && p.stage > 0) number += p.stage - 1;
  if (number > list.count) return;
  const trees* t = params_find_param_def(list, number, 0, 0);
  if (t == nullptr) return;
  treeval_point origin{};
  p.sys->opt.errlim = treeval_eval(problem, t, origin);
  // The limit is a relative error: one below the precision of the arithmetic can never be
  // met, and one not above 0 means nothing.
  if (!(p.sys->opt.errlim >= control_errlim_floor)) {
    char text[120];
    std::snprintf(text, sizeof text, "ERRLIM must be at least %g: found %g", control_errlim_floor,
                  p.sys->opt.errlim);
    pdedat_parse_err(problem, t->loc, text);
  }
}

// ---- Sizes, mesh, solve -----------------------------------------------------------------

void sizes(pde* problem) {
  VEM_TRACE("sizes_0");
  pde& p = *problem;
  if (p.dom != nullptr) p.nregions = p.dom->regions.count;
  if (p.dim >= 1 && p.dim <= 3) p.basis = static_cast<uint8_t>(basisfun_pick_basis(p.dim, p.order));
  p.solv->gridlimit_now = p.solv->opt.gridlimit;
  if (p.decl.ngrid == 0) p.decl.ngrid = 10;
  for (double& c : p.ctl->refcentre) c = 0.0;
  for (int k = 0; k <= p.dim && p.dim >= 1 && p.dim <= 3; ++k)
    p.ctl->refcentre[k] = 1.0 / (p.dim + 1);
  p.vrule = quature_vselect(p.dim, p.order, p.timedep);
  p.srule = quature_sselect(p.dim, p.order, p.timedep);

  const int32_t n = p.nvars;
  pdedat_varvecs& v = p.varvec;
  // The parser sizes the per-variable records as it declares each variable.
  if (n > v.errweight.length) pdedat_exec_err(problem, "VARIABLE COUNT ERROR");
  for (vectord* each :
       {&v.range_low, &v.range_high, &v.range_span, &v.errweight, &v.meanabs, &v.minimum,
        &v.maximum, &v.range, &v.resnorm, &v.rowscale, &v.colfactor, &v.rowfactor, &v.timeestimate})
    vectord_resize(*each, n, n);
  // Each variable's value-row scale is 1 until a scaling sets it.
  for (int32_t k = 1; k <= n; ++k) v.rowscale(k) = 1.0;
  // Room for the block of constraint multipliers after the variables, which the drivers
  // add later: the all-vector table below points into the records of these vectors, so
  // they must never move.
  vector2d_resize(p.solution, n, n + 1);
  if (p.timedep != 0) {
    for (vector2d& h : p.history) vector2d_resize(h, n, n + 1);
    vectorvd_resize(p.solv->refs, 7 * n, 7 * n);
    for (int32_t k = 1; k <= n; ++k) {
      p.solv->refs(7 * (k - 1) + 1) = &p.solution(k);
      for (int h = 0; h < 6; ++h) p.solv->refs(7 * (k - 1) + 2 + h) = &p.history[h](k);
    }
  } else if (p.eigen != 0) {
    int32_t size = eigensol_subspace_size(problem);
    // Room for the subspace; the length counts the values a solve has found, so that a
    // problem stopped before its solve writes no eigenvalue file.
    vectord_resize(p.eigenvalues, 0, size);
    vector3d_resize(p.eigvecs, size, size);
    vectorvd_resize(p.solv->refs, size * n, size * n);
    for (int32_t m = 1; m <= size; ++m) {
      vector2d_resize(p.eigvecs(m), n, n);
      for (int32_t k = 1; k <= n; ++k) p.solv->refs((m - 1) * n + k) = &p.eigvecs(m)(k);
    }
  } else {
    vectorvd_resize(p.solv->refs, n, n);
    for (int32_t k = 1; k <= n; ++k) p.solv->refs(k) = &p.solution(k);
  }
  if (p.solv->opt.changelim < 0) p.solv->opt.changelim = p.timedep != 0 ? 2.0 : 0.5;
  // TIME 0 TO 0 (or no end) runs to the last plot time the script lists.
  if (p.endtime == 0 && p.plt != nullptr) p.endtime = p.plt->lastplot;
  if (p.solv->opt.overshoot <= 0) p.solv->opt.overshoot = p.eigen != 0 ? 1e-6 : 0.001;
  vector2d_resize(p.pool, 0, 20);
}

void gridgen(pde* problem) {
  VEM_TRACE("gridgen_0");
  problem->state = control_hooks.mesh(problem);
}

void show_windows(pde* problem) {
  VEM_TRACE("show_windows_0");
  pde& p = *problem;
  if (gui_rootwin != 0) {
    gui_runmenu(problem);
    if (p.win->winbuilt == 0) gui_build_windows(problem);
    windower_show_plot_windows(problem);
  }
  display_clearpad(p.win->pad, 0);
  display_report(p.win->pad, 0, strings_text(p.name));
  p.solv->lastmonitor = vem_elapsed_ms(0) - static_cast<uint32_t>(p.solv->opt.deadtime);
}

// The windows of the plot records (records alone in a batch run), before the monitors of
// the solve or the first plots draw into them.
static void plot_windows(pde& p) {
  if ((gui_rootwin != 0 || pdedat_batch_mode != 0) && p.win->winbuilt == 0) gui_build_windows(&p);
}

void runjob(pde* problem) {
  VEM_TRACE("runjob_0");
  pde& p = *problem;
  show_windows(problem);
  if (p.nvars == 0) {
    p.state = pdedat_state_plots;
    return;
  }
  check_errlim(problem);
  plot_windows(p);
  control_solve_kind kind = p.timedep != 0              ? control_solve_kind::timedep
                            : p.eigen != 0              ? control_solve_kind::eigen
                            : p.sys->opt.nonlinear != 0 ? control_solve_kind::nonlinear
                                                        : control_solve_kind::linear;
  p.state = control_hooks.solve(problem, kind);
}

// ---- The states -------------------------------------------------------------------------

void control_log_line(pde& p, const char* text) {
  if (p.logopen == 0 || p.log == nullptr) return;
  pdedat_log_time(&p);
  std::fputs(text, p.log);
  std::fflush(p.log);
}

static void step_parse(pde& p) {
  if (p.logopen == 0) pdedat_open_log(&p);
  build_header(&p);
  std::fprintf(p.log, "\nSTART %s%s\n", strings_text(p.directory), strings_text(p.header));
  std::fflush(p.log);
  control_parse_file(&p);
  p.ctl->errlim_id = find_magic(&p, "ERRLIM");
  if (verdat_stopparse != 0) {
    p.stop = p.close = 1;
    p.state = pdedat_state_halted;
  }
}

static void step_plots(pde& p) {
  plot_windows(p);
  control_hooks.plots(&p);
  p.state = pdedat_state_stage_end;
}

static bool next_stage_wanted(pde& p) {
  if (p.finish != 0) return false;
  if (p.ctl->opt.autostage != 0 || pdedat_batch_mode != 0) return true;
  return gfx_yesnomessage(p.win->probwin, "Start Next Stage?", "PAUSE") != 0;
}

static void step_stage_end(pde& p) {
  if (p.stages > 1) {
    char text[32];
    std::snprintf(text, sizeof text, "END STAGE %d\n", p.stage);
    control_log_line(p, text);
  }
  if (p.stage < p.stages) {
    control_hooks.pump(0);
    if (next_stage_wanted(p)) {
      ++p.stage;
      p.stageval = p.stage;
      p.state = p.stagedgeom != 0 ? pdedat_state_mesh : pdedat_state_analyse;
      for (int32_t k = 1; k <= p.fitvalid.length; ++k) p.fitvalid(k) = 0;
      return;
    }
  }
  p.state = pdedat_state_halted;
  if (pdedat_batch_mode != 0) p.close = 1;
  if (p.eigen != 0) pdedat_eig_write(&p);
  if (control_hooks.close_exports != nullptr) control_hooks.close_exports(&p);
  // Asked for once the files are written: one that could not be has ended the problem.
  p.stop = 1;
  pdedat_do_status(&p, p.timedep != 0 ? 2 : p.eigen != 0 ? 3 : 1);
  display_report(p.win->pad, 0, "--DONE--");
  control_log_line(p, "--DONE--\n");
  if (pdedat_batch_mode == 0 && verdat_exit == 0 && p.ctl->opt.notify_done != 0)
    gfx_showmessage(p.win->probwin, "DONE\nClick to continue", strings_text(p.name));
  if (verdat_exit != 0) p.close = 1;
}

// Without an editor the script cannot be shown, so it is parsed as it stands.
static void step_edit(pde& p) {
  if (pdedat_batch_mode != 0 || p.noedit != 0 || pdedat_editor == nullptr ||
      !pdedat_editor(&p, p.scr->script, 0, 0)) {
    p.state = pdedat_state_parse;
    return;
  }
  p.scr->editstream = p.scr->script;
  p.state = pdedat_state_editing;
}

// The drawing of the problem's name becomes its script, which is then loaded like any
// other; a failed import ends the problem.
static void step_dxf(pde& p) {
  strings base{};
  strings_scope hold_base(base);
  strings_copyto(base, p.directory);
  strings_addto(base, p.name);
  if (rddxf_scan_dxf(strings_text(base)) == 0) {
    p.state = pdedat_state_load;
  } else {
    p.terminated = 1;
    pdedat_failed = 1;
  }
}

// One step of the problem's state; false when the state does no work.
static bool step(pde& p) {
  switch (p.state) {
    case pdedat_state_load:
      // A script that is not there leaves nothing to run: the slot is freed at once.
      if (control_loadup(&p) == pdedat_state_free) {
        pdedat_free_pde(&p);
      } else {
        p.state = pdedat_state_edit;
      }
      return true;
    case pdedat_state_parse: step_parse(p); return true;
    case pdedat_state_edit: step_edit(p); return true;
    case pdedat_state_mesh:
      if (p.stagedgeom != 0 && p.stage > 1) read_stage_domain(p);
      sizes(&p);
      gridgen(&p);
      return true;
    case pdedat_state_analyse: p.state = control_hooks.analyse(&p); return true;
    case pdedat_state_solve: runjob(&p); return true;
    case pdedat_state_plots: step_plots(p); return true;
    case pdedat_state_stage_end: step_stage_end(p); return true;
    case pdedat_state_dxf: step_dxf(p); return true;
    default: return false;
  }
}

static void close_problem(pde& p) {
  control_log_line(p, "END\n");
  // The script and configuration streams go with the problem's script part.
  pdedat_free_pde(&p);
  if (FILE* f = debug_stream()) {
    std::fprintf(f, "AFTER FREE_PDE, MEMUSED=%dK\n", static_cast<int>(vem_xmem / 1024));
    std::fflush(f);
  }
  if (pdedat_current == &p) pdedat_current = nullptr;
  if (pdedat_batch_mode != 0) {
    vectorb& states = pdedat_batch_list.states;
    if (pdedat_batch_entry >= 1 && pdedat_batch_entry <= states.length)
      states(pdedat_batch_entry) = 2;
  } else if (verdat_exit != 0) {
    control_running = 0;
  }
}

// The request flags in their order; returns whether they did work.
static bool handle_flags(pde& p) {
  bool busy = false;
  if (p.terminated != 0) control_log_line(p, "TERMINATED\n");
  if (p.stop != 0) {
    busy = true;
    // The request is taken before its files are written: a file that cannot be written
    // ends the problem with its error once, not the same stop again and again.
    p.halted = 1;
    p.stop = 0;
    // Nobody answers a halted problem in batch mode: it closes.
    if (pdedat_batch_mode != 0) p.close = 1;
    if (verdat_stopparse == 0) {
      if (p.eigen != 0) pdedat_eig_write(&p);
      if (control_hooks.close_exports != nullptr) control_hooks.close_exports(&p);
      gui_haltmenu(&p);
      if (p.state != pdedat_state_halted) {
        display_report(p.win->pad, 0, "--STOP--");
        control_log_line(p, "--STOP--\n");
      }
    }
  }
  if (p.close != 0 || p.terminated != 0) {
    busy = true;
    close_problem(p);
  }
  return busy;
}

static bool any_live() {
  for (uint16_t i = 1; i <= pdedat_count; ++i)
    if (pdedat_live(pdedat_table[i])) return true;
  return false;
}

// Starts the next batch entry; returns whether it did work.
static bool schedule_batch() {
  vectorb& states = pdedat_batch_list.states;
  for (int32_t k = 1; k <= states.length; ++k)
    if (states(k) == 1) return false;
  for (int32_t k = 1; k <= states.length; ++k) {
    if (states(k) != 0) continue;
    pdedat_batch_entry = static_cast<uint16_t>(k);
    states(k) = 1;
    pdedat_new_pde(strlist_entry(pdedat_batch_list.names, k));
    return true;
  }
  // A script named on the command line runs in batch mode without a list.
  if (any_live()) return false;
  control_running = 0;
  if (pdedat_batch_log != nullptr) std::fclose(pdedat_batch_log);
  pdedat_batch_log = nullptr;
  return true;
}

// Whether the problem waits for the user (in the editor, halted or done) rather than runs.
static bool waiting(const pde& p) {
  return p.halted != 0 || p.state == pdedat_state_editing || p.state == pdedat_state_halted;
}

// An interrupt asks every problem to stop and close, and no further batch entry starts.
// Only a problem that was running ends as interrupted: a session that waits for the user
// ends as its problems did. With nothing open the session ends at once.
static void take_interrupt() {
  if (vem_stop_signal() == 0) return;
  char said[48];
  std::snprintf(said, sizeof said, "%s\n", vem_stop_message());
  for (uint16_t i = 1; i <= pdedat_count; ++i) {
    pde* p = pdedat_table[i];
    if (!pdedat_live(p)) continue;
    if (!waiting(*p)) {
      control_log_line(*p, said);
      pdedat_failed = 1;
    }
    p->stop = p->close = 1;
  }
  vectorb& states = pdedat_batch_list.states;
  for (int32_t k = 1; k <= states.length; ++k)
    if (states(k) == 0) {
      states(k) = 2;
      pdedat_failed = 1;
    }
  vem_clear_stop();
  if (pdedat_batch_mode == 0) verdat_exit = 1;
  if (!any_live()) control_running = 0;
}

void control_control_loop() {
  VEM_TRACE("control_control_loop_0");
  if (verdat_view != 0) {
    verdat_view = 0;
    // Without a screen nobody steps through the groups: the viewer tells them all.
    if (strings_length(verdat_viewname) > 0) {
      if (gfx_windowed())
        views_view_pde(verdat_viewname);
      else
        views_walk_pde(verdat_viewname);
    }
  }
  if (verdat_opendialog != 0) verdat_opendialog = 0;  // no dialogs without windows
  while (control_running != 0) {
    bool idle = true;
    // A batch run has no window for the status pads: their lines go to standard error.
    display_set_echo(pdedat_batch_mode != 0 && !gfx_windowed() ? stderr : nullptr);
    for (uint16_t i = 1; i <= pdedat_count; ++i) {
      pde* p = pdedat_table[i];
      // A free slot is never the current problem: an error raised meanwhile has no problem.
      if (!pdedat_live(p)) continue;
      pdedat_current = p;
      if (p->terminated == 0 && p->halted == 0) {
        if (step(*p)) idle = false;
      }
      // Taken before the flags, so that the problem that was running stops at once.
      take_interrupt();
      if (p->state != pdedat_state_free && handle_flags(*p)) idle = false;
    }
    pdedat_current = nullptr;
    if (pdedat_batch_mode != 0 && schedule_batch()) idle = false;
    if (control_running == 0) idle = false;
    control_hooks.pump(idle ? 1 : 0);
    // A signal with no problem open (the viewer, the root window alone); the problems take
    // theirs in the next pass, before they do any more work.
    if (!any_live()) take_interrupt();
    // Without a window system no message can ever bring new work to an idle program.
    if (idle && !gfx_windowed()) control_running = 0;
  }
  if (pdedat_batch_mode != 0 && verdat_exit == 0)
    gfx_showmessage(0, "BATCH DONE\nClick to Exit", "DONE");
}

// The problem window of the current problem, 0 when there is none: the owner of the
// messages of the drawing reader.
static uint16_t current_window() {
  return pdedat_current != nullptr ? windat_window(pdedat_current->win, &windat::probwin) : 0;
}

int control_register() {
  VEM_TRACE("control");
  exporter_banner = &verdat_line;
  exporter_failure = [](pde* problem, const char* text) {
    pdedat_failed = 1;
    control_log_line(*problem, (std::string(text) + "\n").c_str());
  };
  doplot_app.put_group = pdedat_put_group;
  doplot_app.version = [](strings& out) {
    strings_copyto(out, verdat_product);
    strings_addto(out, " Version ");
    strings_addto(out, verdat_version);
  };
  // The drawing import speaks through the message layer: in batch mode its errors go to
  // the log and its questions are answered no.
  rddxf_set_hooks(rddxf_hooks{[](const char* message, const char* title) {
                                pdedat_error_message(current_window(), message, title);
                              },
                              [](const char* question, const char* title) {
                                return pdedat_yesno_message(current_window(), question, title) != 0;
                              }});
  return 0;
}
