// Fixture of the assembly tests: a two-dimensional Cartesian problem with its symbolic,
// domain and mesh parts, nodes in a private pool that must come back empty once the
// problem is freed, and script errors caught as raised ("Line n ERROR: text").
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "assembly/sysdat.h"
#include "base/math.h"
#include "domain/domain.h"
#include "fem/basisfun.h"
#include "fem/quature.h"
#include "mesh/meshes.h"
#include "problem/pdedat.h"
#include "raise_capture.h"
#include "runtime/vem.h"
#include "symbolic/formulas.h"
#include "symbolic/metrics.h"
#include "symbolic/symdat.h"
#include "symbolic/symtab.h"
#include "symbolic/tree_build.h"
#include "symbolic/tree_text.h"
#include "windows_part.h"

class AssemblyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    math_register();
    symdat_register();
    domain_register_part();
    meshes_register_part();
    sysdat_register_part();
    quature_init_quadrature();
    basisfun_node_coords();
    register_windows_part();
    sysdat_register_part();
    problem_ = pdedat_new_pde("/tmp/assembly_test.pde");
    coordinates(2);
    problem_->basis = static_cast<uint8_t>(basisfun_index(basisfun_code::tri3));
    problem_->sym->opt.cse = 0;
    problem_->sys->opt.symmetric = 1;
    problem_->nregions = 1;  // until the domain has regions
    variables(1);
  }
  void TearDown() override {
    strings_free(names_, true);
    symtab_free(table_, true);
    pdedat_free_pde(problem_);
    EXPECT_EQ(pool_.live, 0) << "nodes left behind";
    trees_pool_release(&pool_);
  }

  // Cartesian coordinates in the dimension, in place of those the problem had.
  void coordinates(uint16_t dim) {
    if (sym().coords != nullptr) metrics_free(sym().coords);
    strings_free(names_, true);
    symtab_free(table_, true);
    sym().coords = metrics_new();
    strings name{};
    strings_copyto(name, "CARTESIAN");
    const uint16_t n = metrics_get_metric(*sym().coords, name, dim, names_, problem_, textloc{});
    strings_free(name);
    problem_->dim = metrics_coords(table_, *sym().coords, names_, n);
  }

  // n variables, the last `scalars` of them SCALAR.
  void variables(uint16_t n, uint16_t scalars = 0) {
    problem_->nvars = n;
    vectorb_resize(problem_->decl.varscalar, n, n);
    vectorb_resize(problem_->decl.varorder, n, n);
    for (int v = 1; v <= n; ++v) {
      problem_->decl.varscalar(v) = v > n - scalars ? 1 : 0;
      problem_->decl.varorder(v) = 0;
    }
  }

  symdat& sym() { return *problem_->sym; }
  formulas& defs() {
    if (sym().defs == nullptr) sym().defs = formulas_new();
    return *sym().defs;
  }
  domain& dom() { return *problem_->dom; }
  meshes& mesh() { return *problem_->mesh; }

  // Equation e (of variable e) is tree.
  void equation(int32_t e, trees* tree) {
    while (defs().equations.count < e) eqns_new_equation(defs().equations);
    eqns_define_equation(defs().equations, e, tree);
  }

  template <class F>
  std::string script_error(F&& f) {
    EXPECT_EQ(raise_capture_run(f), vem_code_reported) << "no error raised";
    const raised_error& e = raise_capture::last();
    if (e.exec) return "ERROR: " + e.message;
    return "Line " + std::to_string(e.where.line) + " ERROR: " + e.message;
  }

  static trees* at(int32_t line, trees* t) {
    t->loc = textloc{1, 1, line};
    return t;
  }

  trees_pool pool_{};
  trees_pool_scope scope_{&pool_};
  pde* problem_ = nullptr;
  strlist names_{};
  symtab table_{};
};
