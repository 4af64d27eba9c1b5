// Fuzz target: raw bytes through the macro processor and the tokenizer to the end of input.
// A macro or lexical error is a refusal of the input.
#include <cstddef>
#include <cstdint>

#include "base/strings.h"
#include "base/textin.h"
#include "fuzz/harness.h"
#include "runtime/vem.h"
#include "script/gpmin.h"
#include "script/mtokeniz.h"

namespace {

[[noreturn]] void refuse(void*, const char*, const textloc&) {
  throw vem_recovery{vem_code_reported};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_start();
  fuzz_write("tokens.pde", data, size);
  strings path{};
  strings_copyto(path, fuzz_path("tokens.pde").c_str());
  const uint16_t stream = textin_open_text(path, false);
  strings_free(path);
  mtokeniz_state tokens{};
  mtokeniz_set_error(tokens, refuse);
  gpmin_set_error(*tokens.macros, refuse);
  gpmin_init_gpm(*tokens.macros);
  try {
    while (mtokeniz_token(tokens, stream) != mtokeniz_eof) {
    }
  } catch (const vem_recovery&) {
    fuzz_unwind();
  }
  gpmin_close_gpm(*tokens.macros);
  textin_close_text(stream);
  return 0;
}
