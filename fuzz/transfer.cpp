// Fuzz target: the bytes as the transfer file a script's TRANSFER definition reads, in the
// coordinates the file states (three dimensions when it says so, else two).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fuzz/harness.h"

namespace {

const char* script(bool three) {
  return three ? "TITLE 'transfer'\nCOORDINATES CARTESIAN3\nVARIABLES U\nDEFINITIONS\n"
                 "  TRANSFER(\"in.dat\", A, B)\n  W = 2\nINITIAL VALUES\n  U = W\nEND\n"
               : "TITLE 'transfer'\nCOORDINATES CARTESIAN2\nVARIABLES U\nDEFINITIONS\n"
                 "  TRANSFER(\"in.dat\", A, B)\n  W = 2\nINITIAL VALUES\n  U = W\nEND\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_start();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const char* s = script(text.find("3 DIMENSIONS") != std::string_view::npos);
  fuzz_write("transfer.pde", reinterpret_cast<const uint8_t*>(s), std::strlen(s));
  fuzz_write("in.dat", data, size);
  fuzz_run("transfer.pde");
  return 0;
}
