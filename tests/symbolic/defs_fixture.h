// Fixture of the definition-record tests: nodes in a private pool that must come back
// empty, record bytes back to where they started, and script errors caught from a problem.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <unistd.h>

#include "app/except.h"
#include "app/pdedat.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"
#include "symbolic/trees.h"
#include "test_support.h"
#include "tree_build.h"

class DefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    live0_ = trees_live_count();
    xmem0_ = vem_xmem;
  }

  void TearDown() override {
    EXPECT_EQ(pool_.live, 0) << "nodes left behind";
    trees_pool_release(&pool_);
    EXPECT_EQ(trees_live_count(), live0_);
    EXPECT_EQ(vem_xmem - problem_bytes_, xmem0_) << "record bytes not given back";
    close_problem();
  }

  // A problem in batch mode whose reports go to a scratch log.
  pde* problem() {
    if (problem_ == nullptr) {
      saved_hook_ = vem_get_error_hook();
      vem_set_error_hook([](std::string_view m) { except_uncle(m); });
      except_armed = true;
      pdedat_batch_mode = 1;
      log_ = std::tmpfile();
      pdedat_batch_log = log_;
      int64_t before = vem_xmem;
      problem_ = pdedat_new_pde("/tmp/defs_test.pde");
      problem_bytes_ = vem_xmem - before;
    }
    return problem_;
  }

  // Runs f, which must end in a reported error; returns the log line of the report.
  template <class F>
  std::string script_error(F&& f) {
    pde* p = problem();
    long start = std::ftell(log_);
    int code = 0;
    int32_t depth = vem_depth();
    try {
      f(p);
    } catch (const vem_recovery& r) {
      code = r.code;
      while (vem_depth() > depth) ++vem_top;
    }
    EXPECT_EQ(code, vem_code_reported) << "no script error";
    std::fflush(log_);
    long end = std::ftell(log_);
    std::string s(static_cast<size_t>(end - start), '\0');
    std::fseek(log_, start, SEEK_SET);
    size_t got = std::fread(s.data(), 1, s.size(), log_);
    s.resize(got);
    std::fseek(log_, 0, SEEK_END);
    p->state = pde_load;  // the report ends the problem; the next report needs it open
    p->terminated = 0;
    return s;
  }

  // Runs f with the debug file open in a scratch file; returns what f wrote into it.
  template <class F>
  static std::string debug_text(F&& f) {
    char path[] = "/tmp/quorvex_dbg_XXXXXX";
    int fd = ::mkstemp(path);
    if (fd >= 0) ::close(fd);
    debug_debug_on(path);
    std::FILE* d = debug_stream();
    long start = d != nullptr ? std::ftell(d) : 0;
    f();
    std::string all = read_file_after(path, start);
    debug_debug_off();
    std::remove(path);
    return all;
  }

  static textloc at_line(int32_t line, int32_t column = 1) {
    return textloc{1, column, line};
  }

  trees_pool pool_{};
  trees_pool_scope scope_{&pool_};

 private:
  static std::string read_file_after(const char* path, long start) {
    if (std::FILE* d = debug_stream()) std::fflush(d);
    std::string all = read_file(path);
    return start < static_cast<long>(all.size()) ? all.substr(static_cast<size_t>(start)) : "";
  }

  void close_problem() {
    if (problem_ == nullptr) return;
    pdedat_free_pde(problem_);
    problem_ = nullptr;
    pdedat_batch_log = nullptr;
    pdedat_batch_mode = 0;
    std::fclose(log_);
    except_armed = false;
    strings_free(except_fatal_text);
    vem_set_error_hook(saved_hook_);
  }

  int64_t live0_ = 0;
  int64_t xmem0_ = 0;
  int64_t problem_bytes_ = 0;
  pde* problem_ = nullptr;
  FILE* log_ = nullptr;
  vem_error_hook saved_hook_ = nullptr;
};
