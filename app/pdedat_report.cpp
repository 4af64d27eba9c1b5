// pdedat reports: messages, user errors, status reports, logs and the files of a problem.
// Reports go to message boxes, or to the log when no question may be asked.
#include "app/pdedat_report.h"

#include <cerrno>
#include <string>

#include "app/except.h"
#include "app/verdat.h"
#include "base/textin.h"
#include "base/timefun.h"
#include "graphics/gfx.h"
#include "graphics/windat.h"
#include "mesh/meshes.h"
#include "plots/plot.h"
#include "runtime/debug.h"
#include "runtime/outfile.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"
#include "script/scrdat.h"
#include "solve/solvdat.h"

rdbatch_list pdedat_batch_list;
uint16_t pdedat_batch_entry;
uint8_t pdedat_failed;
pdedat_editor_fn pdedat_editor;

static int32_t mem_k() { return static_cast<int32_t>(vem_xmem / 1024); }

// ---- Reports ----------------------------------------------------------------------------

// Where a report of the problem goes: its log, else the batch log, else standard error.
static FILE* report_stream(const pde* problem) {
  if (pdedat_live(problem) && problem->logopen != 0 && problem->log != nullptr) return problem->log;
  if (pdedat_batch_log != nullptr) return pdedat_batch_log;
  return stderr;
}

// " elapsed| " of the problem; a problem whose clock has not started yet shows 0:00.
static void prefix_text(strings& dest, const pde* problem) {
  strings elapsed{};
  const std::tm& t = problem->start;
  if (t.tm_year == 0 && t.tm_mday == 0)
    strings_copyto(elapsed, "0:00");
  else
    timefun_timestr(elapsed, t);
  strings_copyto(dest, " ");
  strings_addto(dest, elapsed);
  strings_addto(dest, "| ");
  strings_free(elapsed);
}

static void write_prefix(FILE* out, const pde* problem) {
  strings pre{};
  prefix_text(pre, problem);
  std::fputs(strings_text(pre), out);
  strings_free(pre);
}

// The batch entry is finished and its problem terminated.
static void batch_step(pde* problem) {
  pdedat_failed = 1;
  vectorb& states = pdedat_batch_list.states;
  if (pdedat_batch_entry >= 1 && pdedat_batch_entry <= states.length)
    states(pdedat_batch_entry) = 2;
  if (pdedat_live(problem)) problem->terminated = 1;
}

// Ends the current job. Before the main routine arms its recovery point nobody could catch
// the throw, so the run ends as after a fatal error.
[[noreturn]] static void leave(const char* message) {
  if (!except_armed) vem_fatal_default(message);
  throw vem_recovery{vem_code_reported};
}

// An error with no open problem to carry it: the debug file, the batch log when one is
// open, and standard error.
[[noreturn]] static void orphan_report(const char* message) {
  pdedat_failed = 1;
  for (FILE* f : {debug_stream(), pdedat_batch_log}) {
    if (f == nullptr) continue;
    std::fprintf(f, "ERROR: %s\n", message);
    std::fflush(f);
  }
  std::fprintf(stderr, "ERROR: %s\n", message);
  std::fflush(stderr);
  leave(message);
}

static void batch_message(const char* message, const char* title) {
  pde* problem = pdedat_current;
  bool live = pdedat_live(problem);
  FILE* out = report_stream(live ? problem : nullptr);
  if (live) write_prefix(out, problem);
  std::fprintf(out, " %s: %s\n", title, message);
  std::fflush(out);
  batch_step(live ? problem : nullptr);
}

void pdedat_error_message(uint16_t window, const char* message, const char* title) {
  VEM_TRACE("pdedat_error_message_0");
  if (pdedat_batch_mode != 0)
    batch_message(message, title);
  else
    gfx_showmessage(window, message, title);
}

void pdedat_error_message(uint16_t window, const strings& message, const strings& title) {
  pdedat_error_message(window, strings_text(message), strings_text(title));
}

uint8_t pdedat_yesno_message(uint16_t window, const char* message, const char* title) {
  VEM_TRACE("pdedat_yesno_message_0");
  if (pdedat_batch_mode == 0) return gfx_yesnomessage(window, message, title);
  batch_message(message, title);
  return 0;
}

uint8_t pdedat_yesno_message(uint16_t window, const strings& message, const strings& title) {
  return pdedat_yesno_message(window, strings_text(message), strings_text(title));
}

// The text of the line at position, when its stream holds it.
static bool source_line(strings& dest, const textloc& position) {
  if (position.file == 0 || position.line < 1) return false;
  const textfile* t = textin_file(position.file);
  if (t == nullptr || t->in_use == 0) return false;
  if (position.line <= t->offset || position.line > t->offset + t->lines.count) return false;
  textin_extract(dest, position.file, position.line);
  return true;
}

// The parse error hook: the editor at the position, or the batch log.
[[noreturn]] static void report_parse_err(pde* problem, const textloc& position,
                                          const char* message) {
  VEM_TRACE("report_parse_err_0");
  pdedat_failed = 1;
  if (!pdedat_live(problem)) orphan_report(message);
  pde& p = *problem;
  if (pdedat_batch_mode != 0) {
    batch_step(problem);
    FILE* out = report_stream(problem);
    strings pre{};
    strings line{};
    prefix_text(pre, problem);
    std::fputs(strings_text(pre), out);
    if (source_line(line, position)) {
      int32_t column = position.column < 1 ? 1 : position.column;
      std::fprintf(out, "%s\n", strings_text(line));
      // The marker stands under the column of the echoed line, past the prefix.
      std::fprintf(out, "%*s*\n", static_cast<int>(pre.length + column - 1), "");
      std::fprintf(out, "           Line %d ERROR: %s\n", position.line, message);
    } else {
      std::fprintf(out, "Line %d ERROR: %s\n", position.line, message);
    }
    std::fflush(out);
    strings_free(pre);
    strings_free(line);
    leave(message);
  }
  if (pdedat_editor != nullptr &&
      pdedat_editor(problem, position.file, position.line, position.column)) {
    p.state = pdedat_state_editing;
    p.scr->editstream = position.file;
    gfx_showmessage(windat_window(p.win, &windat::editwin), message, "ERROR");
    vem_traceback();
    leave(message);
  }
  if (FILE* f = debug_stream())
    std::fprintf(f, "FAILED EDITING FILE %d, LINE %d COL %d\n", position.file, position.line,
                 position.column);
  gfx_showmessage(windat_window(p.win, &windat::probwin), message, "ERROR");
  // Without the editor the problem cannot be mended here; it ends.
  p.terminated = 1;
  leave(message);
}

// The execution error hook: the editor on the script, or the batch log.
[[noreturn]] static void report_exec_err(pde* problem, const char* message) {
  VEM_TRACE("report_exec_err_0");
  pdedat_failed = 1;
  if (!pdedat_live(problem)) orphan_report(message);
  pde& p = *problem;
  if (pdedat_batch_mode != 0) {
    batch_step(problem);
    FILE* out = report_stream(problem);
    write_prefix(out, problem);
    std::fprintf(out, "ERROR: %s\n", message);
    std::fflush(out);
    leave(message);
  }
  if (pdedat_editor != nullptr && pdedat_editor(problem, p.scr->script, 0, 0)) {
    p.scr->editstream = p.scr->script;
    p.state = pdedat_state_editing;
    pdedat_error_message(windat_window(p.win, &windat::editwin), message, "ERROR");
    vem_traceback();
    leave(message);
  }
  if (FILE* f = debug_stream()) std::fprintf(f, "FAILED EDITING FILE %d\n", p.scr->script);
  pdedat_error_message(windat_window(p.win, &windat::probwin), message, "ERROR");
  p.terminated = 1;
  leave(message);
}

// ---- Status reports and logs ------------------------------------------------------------

// The live nodes and cells of the problem's mesh, as the grid lines of the log count them;
// without a mesh there are none.
static int32_t mesh_nodes(const pde* problem) {
  int32_t n = 0;
  if (const meshes* m = problem->mesh)
    for (int32_t k = 1; k <= m->nodes.count; ++k) n += m->nodes(k).alive != 0;
  return n;
}
static int32_t mesh_cells(const pde* problem) {
  int32_t n = 0;
  if (const meshes* m = problem->mesh)
    for (int32_t k = 1; k <= m->cells.count; ++k) n += m->cells(k).alive != 0;
  return n;
}

void pdedat_report_time(pde* problem, uint16_t line) {
  VEM_TRACE("pdedat_report_time_0");
  strings elapsed{};
  timefun_timestr(elapsed, problem->start);
  problem->win->line_elapsed = display_report_str(
      problem->win->pad, line, strings_text(problem->name), strings_text(elapsed));
  strings_free(elapsed);
}

// NODES, CELLS, DoF and MEM(K), the part every report shares.
static void report_sizes(pde& p) {
  int32_t nodes = mesh_nodes(&p);
  p.win->line_nodes = display_report_num(p.win->pad, 0, "NODES", nodes);
  p.win->line_cells = display_report_num(p.win->pad, 0, "CELLS", mesh_cells(&p));
  p.win->line_dof = display_report_num(p.win->pad, 0, "DoF", static_cast<int32_t>(p.nvars) * nodes);
  p.win->line_mem = display_report_num(p.win->pad, 0, "MEM(K)", mem_k());
}

static void report_errors(pde& p) {
  p.win->line_rms = display_report_real(p.win->pad, 0, "RMS Error", p.solv->rmserr);
  p.win->line_max = display_report_real(p.win->pad, 0, "MAX Error", p.solv->maxerr);
}

// The limit that ended the refinement with the error limit not met, as the log names it.
static void report_limit(pde& p) {
  if (p.solv->reflimit == 1) display_report(p.win->pad, 0, "GRID LIMIT");
  if (p.solv->reflimit == 2) display_report(p.win->pad, 0, "NODE LIMIT");
}

void pdedat_ss_status(pde* problem) {
  VEM_TRACE("pdedat_ss_status_0");
  pde& p = *problem;
  display_clearpad(p.win->pad, 0);
  p.win->pad.textsize = 0.7;
  pdedat_report_time(problem, 0);
  if (p.stages > 0) p.win->line_stage = display_report_num(p.win->pad, 0, "STAGE", p.stage);
  p.win->line_grid = display_report_num(p.win->pad, 0, "GRID", p.solv->gridnum);
  report_sizes(p);
  report_errors(p);
  report_limit(p);
}

void pdedat_tr_status(pde* problem) {
  VEM_TRACE("pdedat_tr_status_0");
  pde& p = *problem;
  display_clearpad(p.win->pad, 0);
  p.win->pad.textsize = 0.7;
  pdedat_report_time(problem, 0);
  p.win->line_cycle =
      display_report_num(p.win->pad, 0, "CYCLE", static_cast<int32_t>(p.solv->cycle));
  report_sizes(p);
  report_errors(p);
  p.win->line_time = display_report_real(p.win->pad, 0, "TIME", p.time);
  p.win->line_dt = display_report_real(p.win->pad, 0, "DT", p.solv->dt);
}

void pdedat_eig_status(pde* problem) {
  VEM_TRACE("pdedat_eig_status_0");
  pde& p = *problem;
  display_clearpad(p.win->pad, 0);
  pdedat_report_time(problem, 0);
  p.win->line_grid = display_report_num(p.win->pad, 0, "GRID", p.solv->gridnum);
  report_sizes(p);
  report_errors(p);
  report_limit(p);
}

void pdedat_do_status(pde* problem, uint16_t kind) {
  VEM_TRACE("pdedat_do_status_0");
  switch (kind) {
    case 1: pdedat_ss_status(problem); break;
    case 2: pdedat_tr_status(problem); break;
    case 3: pdedat_eig_status(problem); break;
    default: break;
  }
}

void pdedat_log_time(pde* problem) {
  VEM_TRACE("pdedat_log_time_0");
  if (problem == nullptr) return;
  write_prefix(report_stream(problem), problem);
}

void pdedat_log_time(FILE* stream) {
  VEM_TRACE("pdedat_log_time_1");
  char now[16];
  vem_time_text(now);
  std::fprintf(stream, " %s| ", now);
}

void pdedat_open_log(pde* problem) {
  VEM_TRACE("pdedat_open_log_0");
  const char* reason = nullptr;
  FILE* f = outfile_fopen(strings_text(problem->logpath), reason);
  if (f == nullptr) {
    const std::string text =
        std::string("Can't Open Log File ") + strings_text(problem->logpath) + ": " + reason;
    pdedat_exec_err(problem, text.c_str());
  }
  problem->log = f;
  problem->logopen = 1;
  std::fprintf(f, "%s\n", strings_text(verdat_line));
  std::fflush(f);
}

void pdedat_eig_write(pde* problem) {
  VEM_TRACE("pdedat_eig_write_0");
  pde& p = *problem;
  // Only values a solve produced are written; before any solve there is no file.
  int32_t n = p.solv->opt.modes < p.eigenvalues.length ? p.solv->opt.modes : p.eigenvalues.length;
  if (n <= 0) return;
  strings path{};
  strings_copyto(path, p.directory);
  strings_addto(path, p.name);
  strings_addto(path, ".eig");
  const char* reason = nullptr;
  FILE* f = outfile_fopen(path.text, reason);
  if (f == nullptr) {
    const std::string text = std::string("Can't open Eigenvalue File ") + path.text + ": " + reason;
    strings_free(path);
    pdedat_exec_err(problem, text.c_str());
  }
  strings_free(path);
  std::fprintf(f, "%s\n", strings_text(p.header));
  std::fprintf(f, "\nEIGENVALUES\n");
  strings value{};
  for (int32_t i = 1; i <= n; ++i) {
    strings_formatreal(value, p.eigenvalues(i), 10, false, false);
    std::fprintf(f, "%4d: %s\n", i, strings_text(value));
  }
  strings_free(value);
  std::fclose(f);
}

void pdedat_plotfile_header(pde* problem) {
  VEM_TRACE("pdedat_plotfile_header_0");
  pde& p = *problem;
  if (p.plt->plotfile.state == filio_putting) filio_close_put(&p.plt->plotfile);
  strings path{};
  strings_scope hold_path(path);  // the open traps when the file cannot be made
  strings_copyto(path, p.directory);
  strings_addto(path, p.name);
  strings_addto(path, ".");
  strings_addto(path, verdat_plot_ext);
  filio_open_put(&p.plt->plotfile, 32768, path);
  filio_put_string(&p.plt->plotfile, verdat_product_version);
  filio_put_string(&p.plt->plotfile, p.header);
  filio_put_ushort(&p.plt->plotfile, p.plt->nplots);
  filio_put_ushort(&p.plt->plotfile, p.solv->opt.modes);
  // High byte: staged; low byte: time dependent.
  int kind = (p.stages > 0 ? 0x100 : 0) | (p.timedep != 0 ? 1 : 0);
  filio_put_ushort(&p.plt->plotfile, static_cast<uint16_t>(kind));
}

void pdedat_put_group(pde* problem, uint16_t group) {
  VEM_TRACE("pdedat_put_group_0");
  pde& p = *problem;
  filio_put_long(&p.plt->plotfile, mesh_nodes(problem));
  filio_put_long(&p.plt->plotfile, mesh_cells(problem));
  filio_put_double(&p.plt->plotfile, p.solv->rmserr);
  filio_put_double(&p.plt->plotfile, p.time);
  filio_put_ushort(&p.plt->plotfile, static_cast<uint16_t>(p.solv->cycle));
  filio_put_ushort(&p.plt->plotfile, p.stages > 0 ? p.stage : 0);
  filio_put_ushort(&p.plt->plotfile, p.solv->gridnum);
  filio_put_ushort(&p.plt->plotfile, group);
}

int pdedat_register() {
  VEM_TRACE("pdedat");
  pdedat_separator = '/';
  pdedat_set_error_hooks(report_parse_err, report_exec_err);
  rdbatch_set_list(&pdedat_batch_list);
  return 0;
}
