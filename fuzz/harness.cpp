// harness: the program started once for the fuzz targets, and one script run per input.
#include "fuzz/harness.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/control.h"
#include "app/except.h"
#include "app/pdedat_report.h"
#include "app/quorvex.h"
#include "app/verdat.h"
#include "fem/basisfun.h"
#include "fem/quature.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "script/mtokeniz.h"
#include "script/parsectx.h"
#include "script/rdbatch.h"
#include "script/rdpde.h"

namespace {

const char fuzz_name[] = "fuzz";
std::string scratch;
std::string start_dir;  // opening a problem makes its directory the process's

uint8_t no_mesh(pde*) { return pdedat_state_analyse; }
uint8_t no_solve(pde*, control_solve_kind) { return pdedat_state_plots; }
void no_plots(pde*) {}

void fatal_hook(std::string_view message) { except_uncle(message); }

// The debug file may stay open: the runtime's stream registry is gone by now.
void remove_scratch() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
}

// The debug file grows with every run; each input starts it afresh.
void restart_debug_file() {
  debug_debug_off();
  if (!debug_debug_on(fuzz_path("quorvex.dbg").c_str())) std::abort();
}

}  // namespace

void fuzz_start() {
  if (!scratch.empty()) return;
  char dir[] = "/tmp/quorvex-fuzz-XXXXXX";
  if (::mkdtemp(dir) == nullptr) std::abort();
  scratch = dir;
  char* here = ::getcwd(nullptr, 0);
  if (here == nullptr) std::abort();
  start_dir = here;
  std::free(here);
  std::atexit(remove_scratch);
  // The fault signals stay with the sanitizers: no start-up of the runtime's own handlers.
  for (const quorvex_module& m : quorvex_modules())
    if (m.reg != nullptr && m.reg() != 0) std::abort();
  vem_push(fuzz_name);
  vem_set_error_hook(fatal_hook);
  restart_debug_file();
  vem_mask_fp_exceptions();
  verdat_macro = 0;
  strings_copyto(verdat_product, "Quorvex");
  strings_copyto(verdat_script_ext, "pde");
  strings_copyto(verdat_plot_ext, "pgx");
  pdedat_batch_mode = 1;
  verdat_noedit = 1;
  rdpde_init_parse();
  quature_init_quadrature();
  basisfun_node_coords();
  control_hooks.mesh = no_mesh;
  control_hooks.solve = no_solve;
  control_hooks.plots = no_plots;
  except_armed = true;
}

std::string fuzz_path(const char* name) { return scratch + "/" + name; }

void fuzz_write(const char* name, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(fuzz_path(name).c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

void fuzz_unwind() { vem_unwind_names(fuzz_name); }

void fuzz_run(const char* name) {
  restart_debug_file();
  // The messages of a batch run go to the batch log, which the loop closes at its end.
  pdedat_batch_log = std::fopen("/dev/null", "w");
  pde* problem = pdedat_new_pde(fuzz_path(name).c_str());
  problem->noedit = 1;
  control_running = 1;
  for (;;) {
    fuzz_unwind();
    try {
      control_control_loop();
      break;
    } catch (const vem_recovery& r) {
      quorvex_recover(r.code);
    }
  }
  for (uint16_t i = 1; i <= pdedat_count; ++i)
    if (pdedat_live(pdedat_table[i])) pdedat_free_pde(pdedat_table[i]);
  pdedat_current = nullptr;
  if (pdedat_batch_log != nullptr) std::fclose(pdedat_batch_log);
  pdedat_batch_log = nullptr;
  // What a run leaves in the process-wide state goes back to that of a fresh start.
  // The include files of the last input stay open for its messages until the next is selected.
  parsectx idle{};
  rdpde_select_input(idle, 0, nullptr);
  rdbatch_free(pdedat_batch_list);
  pdedat_batch_entry = 0;
  control_busy = 0;
  pdedat_failed = 0;
  if (::chdir(start_dir.c_str()) != 0) std::abort();
}
