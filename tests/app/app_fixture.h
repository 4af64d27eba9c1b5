// Fixture of the application-core tests: a scratch directory as the process directory, the
// fatal hook armed as the main routine arms it, and an empty problem table afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/except.h"
#include "app/pdedat.h"
#include "app/verdat.h"
#include "problem/problem_fixture.h"
#include "base/textin.h"
#include "runtime/vem.h"
#include "script/scrdat.h"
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

  scratch_dir scratch_{"app", true};  // the process directory while the test runs
  std::string dir_ = scratch_.path();

 private:
  vem_error_hook saved_hook_ = nullptr;
};
