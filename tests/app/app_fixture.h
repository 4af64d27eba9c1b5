// Fixture of the application-core tests: a scratch directory as the process directory, the
// fatal hook armed as the main routine arms it, and an empty problem table afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/control.h"
#include "app/except.h"
#include "app/pdedat_report.h"
#include "app/quorvex.h"
#include "app/verdat.h"
#include "app/windower.h"
#include "assembly/sysdat.h"
#include "base/textin.h"
#include "fem/basisfun.h"
#include "fem/quature.h"
#include "problem/problem_fixture.h"
#include "runtime/vem.h"
#include "script/rdpde.h"
#include "script/scrdat.h"
#include "solve/solvdat.h"
#include "symbolic/symdat.h"
#include "test_support.h"

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_hook_ = vem_get_error_hook();
    vem_set_error_hook([](std::string_view m) { except_uncle(m); });
    except_armed = true;
    pdedat_register();
    symdat_register();
    scrdat_register();
    windower_register_part();
    sysdat_register_part();
    solvdat_register_part();
    strings_copyto(verdat_product, "Quorvex");
    strings_copyto(verdat_script_ext, "pde");
    strings_copyto(verdat_plot_ext, "pgx");
    verdat_get_version();
    pdedat_batch_mode = 0;
    pdedat_batch_log = nullptr;
    pdedat_batch_entry = 0;
    pdedat_current = nullptr;
  }

  void TearDown() override {
    free_open_problems();
    if (pdedat_batch_log != nullptr) std::fclose(pdedat_batch_log);
    pdedat_batch_log = nullptr;
    pdedat_batch_mode = 0;
    pdedat_batch_entry = 0;
    vectorb_free(pdedat_batch_list.states);
    pdedat_editor = nullptr;
    except_armed = false;
    strings_free(except_fatal_text);
    vem_set_error_hook(saved_hook_);
    verdat_reset();
  }

  // A file of the scratch directory with the given text; returns its absolute path.
  std::string write(const std::string& name, const std::string& text) {
    return scratch_.write(name, text);
  }

  // Batch mode with a batch log in the scratch directory; returns the log's path.
  std::string batch_log() {
    std::string path = dir_ + "/batch.log";
    pdedat_batch_mode = 1;
    pdedat_batch_log = std::fopen(path.c_str(), "w");
    return path;
  }

  // Every registration of the program, in its order, and the tables the main routine
  // builds, as at start-up.
  static void start_program() {
    for (const quorvex_module& m : quorvex_modules()) {
      if (m.reg == nullptr) continue;
      EXPECT_EQ(m.reg(), 0) << m.name;
    }
    rdpde_init_parse();
    quature_init_quadrature();
    basisfun_node_coords();
  }

  // The loop as the main routine runs it: re-entered after every abandoned job.
  static void run_loop() {
    for (;;) {
      try {
        control_control_loop();
        return;
      } catch (const vem_recovery& r) {
        quorvex_recover(r.code);
      }
    }
  }

  scratch_dir scratch_{"app", true};  // the process directory while the test runs
  std::string dir_ = scratch_.path();

 private:
  vem_error_hook saved_hook_ = nullptr;
};
