// Fixture of the problem-table tests: a scratch directory as the process directory, the part
// and error hooks put back as they were, and an empty problem table afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>

#include "problem/pdedat.h"
#include "runtime/vem.h"

class ProblemTable : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    saved_cwd_ = cwd;
    char tmpl[] = "/tmp/quorvex_problem_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    for (int i = 0; i < parts; ++i) saved_parts_[i] = pdedat_get_part(static_cast<pdedat_part>(i));
    saved_parse_ = pdedat_get_parse_hook();
    saved_exec_ = pdedat_get_exec_hook();
    pdedat_current = nullptr;
  }

  void TearDown() override {
    for (uint16_t i = 1; i <= pdedat_count; ++i)
      if (pdedat_live(pdedat_table[i])) pdedat_free_pde(pdedat_table[i]);
    pdedat_current = nullptr;
    for (int i = 0; i < parts; ++i) pdedat_set_part(static_cast<pdedat_part>(i), saved_parts_[i]);
    pdedat_set_error_hooks(saved_parse_, saved_exec_);
    (void)::chdir(saved_cwd_.c_str());
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  static constexpr int parts = static_cast<int>(pdedat_part::count);
  std::string dir_;

 private:
  std::string saved_cwd_;
  pdedat_part_hooks saved_parts_[parts] = {};
  pdedat_parse_hook saved_parse_ = nullptr;
  pdedat_exec_hook saved_exec_ = nullptr;
};
