// Fuzz target: the bytes as a DXF drawing imported into a script. An error found in the
// drawing is a refusal; the question whether to replace the script is answered no, and the
// script of the last import is removed first.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz/harness.h"
#include "runtime/vem.h"
#include "script/rddxf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_start();
  rddxf_set_hooks(
      rddxf_hooks{[](const char*, const char*) {}, [](const char*, const char*) { return false; }});
  fuzz_write("drawing.dxf", data, size);
  std::remove(fuzz_path("drawing.pde").c_str());
  try {
    rddxf_scan_dxf(fuzz_path("drawing").c_str());
  } catch (const vem_recovery&) {
    fuzz_unwind();
  }
  return 0;
}
