// except: the fatal-error hook that turns a fatal trap into a reported error of the problem.
// Until the main routine arms its recovery point the hook takes the default fatal end.
#include "app/except.h"

#include <cstdio>
#include <string>

#include "runtime/debug.h"
#include "runtime/vem.h"

bool except_armed;
strings except_fatal_text;

void except_uncle(std::string_view message) {
  if (!except_armed) vem_fatal_default(message);
  VEM_TRACE("except_uncle_0");
  if (FILE* f = debug_stream()) {
    std::fprintf(f, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(f);
  }
  std::string text(message);
  strings_copyto(except_fatal_text, text.c_str());
  throw vem_recovery{vem_code_fatal};
}

void except_uncle(const strings& message) {
  except_uncle(std::string_view(strings_text(message), static_cast<size_t>(message.length)));
}

int except_register() {
  VEM_TRACE("except");
  return 0;
}
