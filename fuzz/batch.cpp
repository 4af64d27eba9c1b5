// Fuzz target: the bytes as the entries of a batch list (the list's keyword is given). The
// scratch directory holds scripts for entries to name; the entries found are run as the
// program runs them.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/harness.h"

namespace {

void put(const char* name, const char* text) {
  fuzz_write(name, reinterpret_cast<const uint8_t*>(text), std::strlen(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_start();
  static bool scripts = false;
  if (!scripts) {
    ::mkdir(fuzz_path("sub").c_str(), 0755);
    put("a.pde", "TITLE 'a'\nEND\n");
    put("sub/b.pde", "TITLE 'b'\nEND\n");
    put("c.pde", "BATCH 'a'\nEND\n");
    scripts = true;
  }
  std::string list = "BATCH ";
  list.append(reinterpret_cast<const char*>(data), size);
  fuzz_write("list.pde", reinterpret_cast<const uint8_t*>(list.data()), list.size());
  fuzz_run("list.pde");
  return 0;
}
