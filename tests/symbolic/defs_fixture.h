// Fixture of the definition-record tests: nodes in a private pool that must come back
// empty, record bytes back to where they started, and script errors caught as raised.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <unistd.h>

#include "problem/pdedat.h"
#include "raise_capture.h"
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

  // A problem for the errors to be raised on.
  pde* problem() {
    if (problem_ == nullptr) {
      int64_t before = vem_xmem;
      problem_ = pdedat_new_pde("/tmp/defs_test.pde");
      problem_bytes_ = vem_xmem - before;
    }
    return problem_;
  }

  // Runs f, which must raise a script error of the problem; returns "Line n ERROR: text"
  // with the line of the raised position and the raised text.
  template <class F>
  std::string script_error(F&& f) {
    pde* p = problem();
    raise_capture capture;
    int code = 0;
    int32_t depth = vem_depth();
    try {
      f(p);
    } catch (const vem_recovery& r) {
      code = r.code;
      while (vem_depth() > depth) ++vem_top;
    }
    EXPECT_EQ(code, vem_code_reported) << "no script error";
    const raised_error& e = raise_capture::last();
    EXPECT_EQ(e.problem, p);
    EXPECT_FALSE(e.exec);
    return "Line " + std::to_string(e.where.line) + " ERROR: " + e.message;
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

  static textloc at_line(int32_t line, int32_t column = 1) { return textloc{1, column, line}; }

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
  }

  int64_t live0_ = 0;
  int64_t xmem0_ = 0;
  int64_t problem_bytes_ = 0;
  pde* problem_ = nullptr;
};
