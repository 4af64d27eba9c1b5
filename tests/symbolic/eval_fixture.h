// Fixture of the evaluator and common-subtree tests: a problem with its symbolic part, the
// fake mesh at hand, nodes in a private pool that must come back empty, and script
// errors caught as raised ("Line n ERROR: text").
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/math.h"
#include "fake_mesh.h"
#include "fem/quature.h"
#include "problem/pdedat.h"
#include "raise_capture.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"
#include "symbolic/formulas.h"
#include "symbolic/symdat.h"
#include "symbolic/treeval.h"
#include "test_support.h"
#include "tree_build.h"

class EvalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    math_register();
    symdat_register();
    quature_init_quadrature();
    basisfun_node_coords();
    live0_ = trees_live_count();
    problem_ = pdedat_new_pde("/tmp/treeval_test.pde");
    xmem0_ = vem_xmem;
    problem_->dim = 2;
    point_ = treeval_point{};
    point_.x = 1.5;
    point_.y = -2.0;
    point_.z = 0.25;
    point_.t = 4.0;
  }

  void TearDown() override {
    // Clearing the part gives back what the test and the evaluator made in it.
    symdat_clear(sym());
    EXPECT_EQ(vem_xmem, xmem0_) << "record bytes not given back";
    pdedat_free_pde(problem_);
    EXPECT_EQ(pool_.live, 0) << "nodes left behind";
    trees_pool_release(&pool_);
    EXPECT_EQ(trees_live_count(), live0_);
    EXPECT_EQ(treeval_depth(), 0);
    EXPECT_EQ(treeval_calls(), 0);
  }

  symdat& sym() { return *problem_->sym; }
  formulas& defs() {
    if (sym().defs == nullptr) sym().defs = formulas_new();
    return *sym().defs;
  }

  double eval(const trees* t) { return treeval_eval(problem_, t, point_); }

  // Runs f, which must raise a script error; "Line n ERROR: text" of the raised error.
  template <class F>
  std::string script_error(F&& f) {
    EXPECT_EQ(raise_capture_run(f), vem_code_reported) << "no script error";
    const raised_error& e = raise_capture::last();
    return "Line " + std::to_string(e.where.line) + " ERROR: " + e.message;
  }
  std::string eval_error(const trees* t) {
    return script_error([&] { eval(t); });
  }

  // The node placed at a line of the script.
  static trees* at(int32_t line, trees* t) {
    t->loc = textloc{1, 1, line};
    return t;
  }

  trees_pool pool_{};
  trees_pool_scope scope_{&pool_};
  pde* problem_ = nullptr;
  treeval_point point_{};

 private:
  int64_t live0_ = 0;
  int64_t xmem0_ = 0;
};
