// Fixture of the symbol reader tests: a live problem in a scratch directory, the recovery
// point armed, and the place and text of every parse error caught.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/except.h"
#include "app/pdedat.h"
#include "base/textin.h"
#include "script/gpmin.h"
#include "script/ppde_tables.h"
#include "script/rdpde.h"
#include "symbolic/symtab.h"
#include "test_support.h"

struct caught_error {
  std::string message;
  textloc where;
};

class ReaderTest : public ::testing::Test {
 protected:
  static inline textloc edited{};

  // The editor link gets the place of every parse error.
  static bool record_place(pde*, uint16_t stream, int32_t line, int32_t column) {
    edited = textloc{stream, column, line};
    return true;
  }

  void SetUp() override {
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    saved_cwd_ = cwd;
    char tmpl[] = "/tmp/quorvex_rdpde_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    saved_hook_ = vem_get_error_hook();
    vem_set_error_hook([](std::string_view m) { except_uncle(m); });
    except_armed = true;
    pdedat_batch_mode = 0;
    rdpde_init_parse();
    problem_ = pdedat_new_pde((dir_ + "/main.pde").c_str());
    pdedat_current = problem_;
    symtab_resize(problem_->ids, 1);
    pdedat_editor = record_place;
  }

  void TearDown() override {
    gpmin_close_gpm();
    rdpde_select_input(0, nullptr);
    for (uint16_t s : streams_) textin_close_text(s);
    pdedat_free_pde(problem_);
    pdedat_current = nullptr;
    pdedat_editor = nullptr;
    except_armed = false;
    strings_free(except_fatal_text);
    vem_set_error_hook(saved_hook_);
    (void)::chdir(saved_cwd_.c_str());
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Writes a file of the scratch directory and returns its path.
  std::string write(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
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
    idrec* r = item.value.ident;
    if (r == nullptr || r->kind != idkind::nullid) return;
    if (symtab_lookupid(problem_->ids.root(1), r->name, r->hash) == r) return;
    item.value.ident = symtab_enterid(problem_->ids.root(1), r);
  }

  // Runs f, which must end in a parse error, and returns its text and place.
  template <class F>
  caught_error error_of(F&& f) {
    edited = textloc{};
    ::testing::internal::CaptureStderr();
    int code = 0;
    try {
      f();
    } catch (const vem_recovery& r) {
      code = r.code;
    }
    std::string err = ::testing::internal::GetCapturedStderr();
    if (code != vem_code_reported) return caught_error{"no parse error", {}};
    size_t at = err.find("ERROR: ");
    std::string message = at == std::string::npos ? err : err.substr(at + 7);
    message = message.substr(0, message.find('\n'));
    return caught_error{message, edited};
  }

  std::string dir_;
  pde* problem_ = nullptr;
  std::vector<uint16_t> streams_;

 private:
  std::string saved_cwd_;
  vem_error_hook saved_hook_ = nullptr;
};
