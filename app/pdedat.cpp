// pdedat: the problem record, the table of open problems, messages and user errors.
// Reports go to message boxes, or to the log when no question may be asked.
#include "app/pdedat.h"

#include <unistd.h>

#include <climits>
#include <new>
#include <string>

#include "app/except.h"
#include "app/verdat.h"
#include "base/timefun.h"
#include "graphics/gfx.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"
#include "symbolic/formulas.h"
#include "symbolic/metrics.h"
#include "symbolic/symtab.h"
#include "symbolic/trees.h"

pde* pdedat_table[pdedat_max_problems + 1];
uint16_t pdedat_count;
pde* pdedat_current;
char pdedat_separator = '/';
pdedat_editor_fn pdedat_editor;

uint8_t pdedat_batch_mode;
FILE* pdedat_batch_log;
strings pdedat_batch_dir;
strlist pdedat_batch_names;
vectorb pdedat_batch_states;
uint16_t pdedat_batch_entry;

// ---- The problem table ------------------------------------------------------------------

bool pdedat_live(const pde* problem) { return problem != nullptr && problem->state != pde_free; }

void pdedat_reset_pde(pde& problem) { problem = pde{}; }

static int32_t mem_k() { return static_cast<int32_t>(vem_xmem / 1024); }

pde* pdedat_new_pde(const strings& path) {
  VEM_TRACE("pdedat_new_pde_0");
  pde* problem = nullptr;
  for (uint16_t i = 1; i <= pdedat_count; ++i) {
    if (pdedat_table[i]->state == pde_free) {
      problem = pdedat_table[i];
      pdedat_reset_pde(*problem);
      break;
    }
  }
  if (problem == nullptr) {
    if (pdedat_count >= pdedat_max_problems) vem_fatal_text("Too Many Open PDE's");
    // The storage stays with its slot for the rest of the run.
    vem_alloc(problem, 1);
    ::new (static_cast<void*>(problem)) pde{};
    vem_xmem += static_cast<int64_t>(sizeof(pde));
    pdedat_table[++pdedat_count] = problem;
  }
  pdedat_setpdename(problem, path);
  problem->state = pde_load;
  pdedat_allfonts(problem, 1);
  problem->lastlink = &problem->chain;
  problem->pad.halt = &problem->stop;
  // A batch list shares its log; a problem started by switch B alone writes its own.
  if (pdedat_batch_mode != 0 && pdedat_batch_log != nullptr) {
    problem->log = pdedat_batch_log;
    problem->logopen = 1;
  } else {
    problem->log = nullptr;
    problem->logopen = 0;
  }
  return problem;
}

pde* pdedat_new_pde(const char* path) {
  strings s{};
  strings_copyto(s, path);
  pde* problem = nullptr;
  try {
    problem = pdedat_new_pde(s);
  } catch (...) {
    strings_free(s);
    throw;
  }
  strings_free(s);
  return problem;
}

void pdedat_setpdename(pde* problem, const strings& path) {
  VEM_TRACE("pdedat_setpdename_0");
  strings s{};
  strings ext{};
  strings_copyto(s, path);
  int32_t n = s.length;
  while (n > 1 && s.text[n - 1] == ' ') --n;
  strings_set_length(s, n);
  strings_stripname(s, problem->directory, problem->name, ext, pdedat_separator);
  // The process directory changes below and with every problem, so a relative directory
  // is made absolute now, while it still means what the caller meant.
  if (problem->directory.length == 0 || problem->directory.text[0] != pdedat_separator) {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) != nullptr) {
      strings here{};
      strings_copyto(here, cwd);
      if (here.length == 0 || here.text[here.length - 1] != pdedat_separator)
        strings_append(here, pdedat_separator);
      strings_addto(here, problem->directory);
      strings_moveto(problem->directory, here);
    }
  }
  if (problem->directory.length > 0 && ::chdir(problem->directory.text) != 0) {
    // A missing directory is found when the script is loaded ("No Input File").
  }
  strings_copyto(problem->logpath, problem->directory);
  strings_addto(problem->logpath, problem->name);
  strings_addto(problem->logpath, ".log");
  strings_free(s);
  strings_free(ext);
}

void pdedat_allfonts(pde* problem, uint8_t font) {
  VEM_TRACE("pdedat_allfonts_0");
  // The six axis records come with the charting layer; until then there is nothing to set.
  (void)problem;
  (void)font;
}

uint8_t pdedat_setif(uint8_t state, uint8_t fallback) {
  VEM_TRACE("pdedat_setif_0");
  if (state == 2) return 1;
  if (state == 1) return 0;
  return fallback;
}

void pdedat_clear_pde(pde* problem) {
  VEM_TRACE("pdedat_clear_pde_0");
  pde& p = *problem;
  uint16_t line = display_report_num(p.pad, 0, "Freeing Memory", mem_k());
  auto shown = [&] { display_update_num(p.pad, line, mem_k()); };
  for (vectord& v : p.mvec) vectord_free(v);
  vector2d_free(p.mnested, 1);
  vectorl_free(p.mlist[0]);
  shown();
  for (int i = 1; i < 4; ++i) vectorl_free(p.mlist[i]);
  shown();
  shown();  // sparse matrices: the solver's records
  vector2l_free(p.mnest, 1);
  shown();  // banded matrix
  vector2d_free(p.gnest, 1);
  vectord_free(p.greal);
  shown();
  vectord_free(p.plotreal);
  vectorn_free(p.plotwins);
  vectorn_free(p.histwins);
  vectorn_free(p.winlist[0]);
  vectorn_free(p.winlist[1]);
  vectorn_free(p.exports);
  shown();
  for (vectorn& v : p.plist) vectorn_free(v);
  vectord_free(p.fitglobal);
  point3d_free(p.fitlocs);
  vectorb_free(p.fitvalid);
  vector2d_free(p.fitvecs, 1);
  shown();
  vectorvd_free(p.refs, 0);  // the referred vectors go with their owners
  for (vectord& v : p.varvec) vectord_free(v);
  shown();
  vector3d_free(p.eigvecs, 1);
  vectord_free(p.eigenvalues);
  shown();
  vector2d_free(p.solution, 1);
  for (vector2d& v : p.history) vector2d_free(v, 1);
  shown();
  vectorl_free(p.ilist[0]);
  vectorl_free(p.ilist[1]);
  for (vector2l& v : p.nested) vector2l_free(v, 1);
  vectorn_free(p.nlist);
  shown();
  formulas_free(p.defs);
  metrics_free(p.coords);
  shown();  // domain, meshes, transfer data and basis: their subsystems
  strings_free(p.slist, true);
  strings_free(p.labels, true);
  symtab_free(p.ids, true);
  symtab_free_fresh();  // names a failed parse met but never declared
  // Nodes that no record freed (a pass abandoned by an error) go with the problem.
  trees_pool_release(&p.nodes);
  shown();
  strings_free(p.title);
  if (p.plotfile.state == filio_putting) filio_close_put(&p.plotfile);
  strings_free(p.plotfile.name);  // the file record keeps its name after the close
  shown();
  display_unreport(p.pad, line);
}

void pdedat_free_pde(pde* problem) {
  VEM_TRACE("pdedat_free_pde_0");
  if (problem == nullptr) return;
  pde& p = *problem;
  pdedat_clear_pde(problem);
  if (trees_pool_current() == &p.nodes) trees_pool_use(nullptr);
  strings_free(p.wlist[0], true);
  strings_free(p.wlist[1], true);
  for (strings& s : p.axisname) strings_free(s);
  strings_free(p.directory);
  strings_free(p.name);
  strings_free(p.title);
  strings_free(p.header);
  strings_free(p.stamp);
  strings_free(p.logpath);
  for (pdedat_link* link = p.chain.next; link != nullptr;) {
    pdedat_link* next = link->next;
    vem_free(link->buffer);
    vem_free(link);
    link = next;
  }
  p.chain.next = nullptr;
  // The pool is sized again at every parse; it goes with the problem.
  vector2d_free(p.pool, 1);
  p.probwin = 0;
  // The batch log is shared by every problem of the list.
  if (p.log != nullptr && p.log != pdedat_batch_log) std::fclose(p.log);
  p.log = nullptr;
  pdedat_reset_pde(p);
}

void pdedat_construction_trap() {
  VEM_TRACE("pdedat_construction_trap_0");
  vem_fatal_text("UNDER CONSTRUCTION");
}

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
  if (pdedat_batch_entry >= 1 && pdedat_batch_entry <= pdedat_batch_states.length)
    pdedat_batch_states(pdedat_batch_entry) = 2;
  if (pdedat_live(problem)) problem->terminated = 1;
}

// Ends the current job. Before the main routine arms its recovery point nobody could catch
// the throw, so the run ends as after a fatal error.
[[noreturn]] static void leave(const char* message) {
  if (!except_armed) vem_fatal_default(message);
  throw vem_recovery{vem_code_reported};
}

// An error with no open problem to carry it: the debug file and standard error.
[[noreturn]] static void orphan_report(const char* message) {
  if (FILE* f = debug_stream()) {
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

void pdedat_parse_err(pde* problem, const textloc& position, const char* message) {
  VEM_TRACE("pdedat_parse_err_0");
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
    p.state = pde_editing;
    p.editstream = position.file;
    gfx_showmessage(p.editwin, message, "ERROR");
    vem_traceback();
    leave(message);
  }
  if (FILE* f = debug_stream())
    std::fprintf(f, "FAILED EDITING FILE %d, LINE %d COL %d\n", position.file, position.line,
                 position.column);
  gfx_showmessage(p.probwin, message, "ERROR");
  // Without the editor the problem cannot be mended here; it ends.
  p.terminated = 1;
  leave(message);
}

void pdedat_parse_err(pde* problem, const textloc& position, const strings& message) {
  pdedat_parse_err(problem, position, strings_text(message));
}

void pdedat_parse_err(pde* problem, trees* tree, const char* message) {
  VEM_TRACE("pdedat_parse_err_1");
  textloc position{};
  if (tree != nullptr) {
    trees_find_loc(tree);
    position = tree->loc;
  }
  pdedat_parse_err(problem, position, message);
}

void pdedat_parse_err(pde* problem, trees* tree, const strings& message) {
  pdedat_parse_err(problem, tree, strings_text(message));
}

void pdedat_exec_err(pde* problem, const char* message) {
  VEM_TRACE("pdedat_exec_err_0");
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
  if (pdedat_editor != nullptr && pdedat_editor(problem, p.script, 0, 0)) {
    p.editstream = p.script;
    p.state = pde_editing;
    pdedat_error_message(p.editwin, message, "ERROR");
    vem_traceback();
    leave(message);
  }
  if (FILE* f = debug_stream()) std::fprintf(f, "FAILED EDITING FILE %d\n", p.script);
  pdedat_error_message(p.probwin, message, "ERROR");
  p.terminated = 1;
  leave(message);
}

void pdedat_exec_err(pde* problem, const strings& message) {
  pdedat_exec_err(problem, strings_text(message));
}

void pdedat_exec_err(const char* message) {
  VEM_TRACE("pdedat_exec_err_1");
  pdedat_exec_err(pdedat_current, message);
}

void pdedat_exec_err(const strings& message) {
  pdedat_exec_err(pdedat_current, strings_text(message));
}

// ---- Status reports and logs ------------------------------------------------------------

// Node and cell counts come from the mesh subsystem; without a mesh there are none.
static int32_t mesh_nodes(const pde* problem) { (void)problem; return 0; }
static int32_t mesh_cells(const pde* problem) { (void)problem; return 0; }

void pdedat_report_time(pde* problem, uint16_t line) {
  VEM_TRACE("pdedat_report_time_0");
  strings elapsed{};
  timefun_timestr(elapsed, problem->start);
  problem->line_elapsed =
      display_report_str(problem->pad, line, strings_text(problem->name), strings_text(elapsed));
  strings_free(elapsed);
}

// NODES, CELLS, DoF and MEM(K), the part every report shares.
static void report_sizes(pde& p) {
  int32_t nodes = mesh_nodes(&p);
  p.line_nodes = display_report_num(p.pad, 0, "NODES", nodes);
  p.line_cells = display_report_num(p.pad, 0, "CELLS", mesh_cells(&p));
  p.line_dof = display_report_num(p.pad, 0, "DoF", static_cast<int32_t>(p.nvars) * nodes);
  p.line_mem = display_report_num(p.pad, 0, "MEM(K)", mem_k());
}

static void report_errors(pde& p) {
  p.line_rms = display_report_real(p.pad, 0, "RMS Error", p.rmserr);
  p.line_max = display_report_real(p.pad, 0, "MAX Error", p.maxerr);
}

void pdedat_ss_status(pde* problem) {
  VEM_TRACE("pdedat_ss_status_0");
  pde& p = *problem;
  display_clearpad(p.pad, 0);
  p.pad.textsize = 0.7;
  pdedat_report_time(problem, 0);
  if (p.stages > 0) p.line_stage = display_report_num(p.pad, 0, "STAGE", p.stage);
  p.line_grid = display_report_num(p.pad, 0, "GRID", p.gridnum);
  report_sizes(p);
  report_errors(p);
}

void pdedat_tr_status(pde* problem) {
  VEM_TRACE("pdedat_tr_status_0");
  pde& p = *problem;
  display_clearpad(p.pad, 0);
  p.pad.textsize = 0.7;
  pdedat_report_time(problem, 0);
  p.line_cycle = display_report_num(p.pad, 0, "CYCLE", static_cast<int32_t>(p.cycle));
  report_sizes(p);
  report_errors(p);
  p.line_time = display_report_real(p.pad, 0, "TIME", p.time);
  p.line_dt = display_report_real(p.pad, 0, "DT", p.dt);
}

void pdedat_eig_status(pde* problem) {
  VEM_TRACE("pdedat_eig_status_0");
  pde& p = *problem;
  display_clearpad(p.pad, 0);
  pdedat_report_time(problem, 0);
  p.line_grid = display_report_num(p.pad, 0, "GRID", p.gridnum);
  report_sizes(p);
  report_errors(p);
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
  FILE* f = std::fopen(strings_text(problem->logpath), "w");
  if (f == nullptr) pdedat_exec_err(problem, "Can't Open Log File");
  problem->log = f;
  problem->logopen = 1;
  std::fprintf(f, "%s\n", strings_text(verdat_line));
  std::fflush(f);
}

void eig_write(pde* problem) {
  VEM_TRACE("eig_write_0");
  pde& p = *problem;
  // Only values a solve produced are written; before any solve there is no file.
  int32_t n = p.modes < p.eigenvalues.length ? p.modes : p.eigenvalues.length;
  if (n <= 0) return;
  strings path{};
  strings_copyto(path, p.directory);
  strings_addto(path, p.name);
  strings_addto(path, ".eig");
  FILE* f = std::fopen(path.text, "w");
  strings_free(path);
  if (f == nullptr) pdedat_exec_err(problem, "Can't open Eigenvalue File");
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

void plotfile_header(pde* problem) {
  VEM_TRACE("plotfile_header_0");
  pde& p = *problem;
  if (p.plotfile.state == filio_putting) filio_close_put(&p.plotfile);
  strings path{};
  strings_copyto(path, p.directory);
  strings_addto(path, p.name);
  strings_addto(path, ".");
  strings_addto(path, verdat_plot_ext);
  filio_open_put(&p.plotfile, 32768, path);
  strings_free(path);
  filio_put_string(&p.plotfile, verdat_product_version);
  filio_put_string(&p.plotfile, p.header);
  filio_put_ushort(&p.plotfile, p.nplots);
  filio_put_ushort(&p.plotfile, p.modes);
  // High byte: staged; low byte: time dependent.
  int kind = (p.stages > 0 ? 0x100 : 0) | (p.timedep != 0 ? 1 : 0);
  filio_put_ushort(&p.plotfile, static_cast<uint16_t>(kind));
}

void pdedat_put_group(pde* problem, uint16_t group) {
  VEM_TRACE("pdedat_put_group_0");
  pde& p = *problem;
  filio_put_long(&p.plotfile, mesh_nodes(problem));
  filio_put_long(&p.plotfile, mesh_cells(problem));
  filio_put_double(&p.plotfile, p.rmserr);
  filio_put_double(&p.plotfile, p.time);
  filio_put_ushort(&p.plotfile, static_cast<uint16_t>(p.cycle));
  filio_put_ushort(&p.plotfile, p.stages > 0 ? p.stage : 0);
  filio_put_ushort(&p.plotfile, p.gridnum);
  filio_put_ushort(&p.plotfile, group);
}

int pdedat_register() {
  VEM_TRACE("pdedat");
  pdedat_separator = '/';
  return 0;
}
