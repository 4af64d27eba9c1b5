// Benchmarks that run scripts through the program's own stages: the start-up the main
// routine does, once, and one problem through the control loop in batch mode.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "app/control.h"
#include "app/pdedat_report.h"
#include "app/quorvex.h"
#include "app/verdat.h"
#include "fem/basisfun.h"
#include "fem/quature.h"
#include "script/rdpde.h"

// The program's modules registered and its start-up tables built, once.
inline bool program_started(benchmark::State& st) {
  static bool started = false;
  if (started) return true;
  for (const quorvex_module& m : quorvex_modules())
    if (m.reg != nullptr && m.reg() != 0) {
      st.SkipWithError(m.name);
      return false;
    }
  rdpde_init_parse();
  quature_init_quadrature();
  basisfun_node_coords();
  strings_copyto(verdat_product, "Quorvex");
  strings_copyto(verdat_script_ext, "pde");
  strings_copyto(verdat_plot_ext, "pgx");
  started = true;
  return true;
}

// One problem through the control loop, batch mode, with the hooks set.
inline void run_problem(const std::string& path) {
  pdedat_new_pde(path.c_str());
  control_running = 1;
  for (;;) {
    try {
      control_control_loop();
      break;
    } catch (const vem_recovery& r) {
      quorvex_recover(r.code);
    }
  }
}
