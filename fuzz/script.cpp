// Fuzz target: script text through the whole front end, as the program runs a script in
// batch mode up to the mesh: macro processor, tokenizer, parser and statement actions, then
// the analysis of the equations.
#include <cstddef>
#include <cstdint>

#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_start();
  fuzz_write("script.pde", data, size);
  fuzz_run("script.pde");
  return 0;
}
