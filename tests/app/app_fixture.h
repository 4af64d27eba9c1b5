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
#include "base/textin.h"
#include "runtime/vem.h"
#include "script/scrdat.h"
#include "symbolic/symdat.h"
#include "test_support.h"

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    saved_cwd_ = cwd;
    char tmpl[] = "/tmp/quorvex_app_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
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
    for (uint16_t i = 1; i <= pdedat_count; ++i)
      if (pdedat_live(pdedat_table[i])) pdedat_free_pde(pdedat_table[i]);
    pdedat_current = nullptr;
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
    (void)::chdir(saved_cwd_.c_str());
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // A file of the scratch directory with the given text; returns its absolute path.
  std::string write(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
  }

  // Batch mode with a batch log in the scratch directory; returns the log's path.
  std::string batch_log() {
    std::string path = dir_ + "/batch.log";
    pdedat_batch_mode = 1;
    pdedat_batch_log = std::fopen(path.c_str(), "w");
    return path;
  }

  std::string dir_;

 private:
  std::string saved_cwd_;
  vem_error_hook saved_hook_ = nullptr;
};
