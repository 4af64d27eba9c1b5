// Fuzz target: the bytes as the table file a script's TABLE reference reads.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/harness.h"

namespace {

const char script[] =
    "TITLE 'table'\nCOORDINATES CARTESIAN2\nVARIABLES U\nDEFINITIONS\n  K = 3\n"
    "  F = TABLE(\"in.tbl\")\n  G = F + 1\nINITIAL VALUES\n  U = G\nEND\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_start();
  fuzz_write("table.pde", reinterpret_cast<const uint8_t*>(script), std::strlen(script));
  fuzz_write("in.tbl", data, size);
  fuzz_run("table.pde");
  return 0;
}
