// Errors raised through the problem table's hooks, caught in tests below the application
// core: while a raise_capture lives, every parse or execution error keeps its text and
// position and ends the job with code 11, as a reported error does.
#pragma once

#include <string>

#include "base/textin.h"
#include "problem/pdedat.h"
#include "runtime/vem.h"

struct raised_error {
  std::string message;
  textloc where;
  pde* problem;
  bool exec;  // an execution error, which has no position
};

class raise_capture {
 public:
  raise_capture() : parse_(pdedat_get_parse_hook()), exec_(pdedat_get_exec_hook()) {
    last() = raised_error{};
    pdedat_set_error_hooks(
        [](pde* p, const textloc& at, const char* m) {
          last() = raised_error{m, at, p, false};
          throw vem_recovery{vem_code_reported};
        },
        [](pde* p, const char* m) {
          last() = raised_error{m, textloc{}, p, true};
          throw vem_recovery{vem_code_reported};
        });
  }
  ~raise_capture() { pdedat_set_error_hooks(parse_, exec_); }
  raise_capture(const raise_capture&) = delete;
  raise_capture& operator=(const raise_capture&) = delete;

  static raised_error& last() {
    static raised_error error;
    return error;
  }

 private:
  pdedat_parse_hook parse_;
  pdedat_exec_hook exec_;
};

// Runs f with errors captured and returns the recovery code it ended with (0 when it
// returned), the name stack cut back as the recovery point would; the error raised is then
// raise_capture::last().
template <class F>
int raise_capture_run(F&& f) {
  raise_capture capture;
  const int32_t depth = vem_depth();
  try {
    f();
  } catch (const vem_recovery& r) {
    while (vem_depth() > depth) ++vem_top;
    return r.code;
  }
  return 0;
}
