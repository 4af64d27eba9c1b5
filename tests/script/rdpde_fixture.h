// Fixture of the symbol reader tests: a live problem in a scratch directory, and the place
// and text of every parse error caught as raised.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "action_binding.h"
#include "assembly/sysdat.h"
#include "base/textin.h"
#include "plots/plot.h"
#include "problem/pdedat.h"
#include "raise_capture.h"
#include "script/ctrldat.h"
#include "script/gpmin.h"
#include "script/ppde_tables.h"
#include "script/rdpde.h"
#include "script/scrdat.h"
#include "solve/solvdat.h"
#include "symbolic/symdat.h"
#include "symbolic/symtab.h"
#include "test_support.h"
#include "windows_part.h"

struct caught_error {
  std::string message;
  textloc where;
};

class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    symdat_register();
    scrdat_register();
    // The parts that hold the options SELECT writes.
    sysdat_register_part();
    plot_register_part();
    ctrldat_register_part();
    pdedat_batch_mode = 0;
    rdpde_init_parse();
    register_windows_part();
    solvdat_register_part();
    problem_ = pdedat_new_pde((dir_ + "/main.pde").c_str());
    pdedat_current = problem_;
    symtab_resize(problem_->sym->ids, 1);
  }

  void TearDown() override {
    gpmin_close_gpm(test_macros());
    rdpde_select_input(test_context(), 0, nullptr);
    for (uint16_t s : streams_) textin_close_text(s);
    pdedat_free_pde(problem_);
    pdedat_current = nullptr;
  }

  // Writes a file of the scratch directory and returns its path.
  std::string write(const std::string& name, const std::string& text) {
    return scratch_.write(name, text);
  }

  // A text stream of a file written with the given text.
  uint16_t stream(const std::string& name, const std::string& text) {
    strings path{};
    strings_copyto(path, write(name, text).c_str());
    uint16_t s = textin_open_text(path, false);
    strings_free(path);
    streams_.push_back(s);
    return s;
  }

  // Fresh identifier records go into the problem's table, as a declaring action would put them.
  void adopt(ppde_item& item) {
    symtab_idrec* r = item.value.ident;
    if (r == nullptr || r->kind != symtab_idkind::nullid) return;
    if (symtab_lookupid(problem_->sym->ids.root(1), r->name, r->hash) == r) return;
    item.value.ident = symtab_enterid(problem_->sym->ids.root(1), r);
  }

  // Runs f, which must end in a parse error, and returns its text and place.
  template <class F>
  caught_error error_of(F&& f) {
    raise_capture capture;
    int code = 0;
    try {
      f();
    } catch (const vem_recovery& r) {
      code = r.code;
    }
    const raised_error& e = raise_capture::last();
    if (code != vem_code_reported || e.exec) return caught_error{"no parse error", {}};
    return caught_error{e.message, e.where};
  }

  scratch_dir scratch_{"rdpde"};  // opening the problem makes it the process directory
  std::string dir_ = scratch_.path();
  pde* problem_ = nullptr;
  std::vector<uint16_t> streams_;
};
