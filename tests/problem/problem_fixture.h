// Fixture of the problem-table tests: a scratch directory as the process directory, the part
// and error hooks put back as they were, and an empty problem table afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "problem/pdedat.h"
#include "runtime/vem.h"
#include "test_support.h"

// Frees every open problem of the table; none is current afterwards.
inline void free_open_problems() {
  for (uint16_t i = 1; i <= pdedat_count; ++i)
    if (pdedat_live(pdedat_table[i])) pdedat_free_pde(pdedat_table[i]);
  pdedat_current = nullptr;
}

class ProblemTable : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < parts; ++i) saved_parts_[i] = pdedat_get_part(static_cast<pdedat_part>(i));
    saved_parse_ = pdedat_get_parse_hook();
    saved_exec_ = pdedat_get_exec_hook();
    pdedat_current = nullptr;
  }

  void TearDown() override {
    free_open_problems();
    for (int i = 0; i < parts; ++i) pdedat_set_part(static_cast<pdedat_part>(i), saved_parts_[i]);
    pdedat_set_error_hooks(saved_parse_, saved_exec_);
  }

  static constexpr int parts = static_cast<int>(pdedat_part::count);
  scratch_dir scratch_{"problem", true};  // the process directory while the test runs
  std::string dir_ = scratch_.path();

 private:
  pdedat_part_hooks saved_parts_[parts] = {};
  pdedat_parse_hook saved_parse_ = nullptr;
  pdedat_exec_hook saved_exec_ = nullptr;
};
