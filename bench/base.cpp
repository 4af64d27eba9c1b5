// Benchmarks of the per-character text kernels: appending to a string and reading a text
// stream character by character, as the tokenizer does.
#include <benchmark/benchmark.h>

#include <string>

#include "base/strings.h"
#include "base/textin.h"

namespace {

void bm_string_append(benchmark::State& st) {
  const int32_t n = static_cast<int32_t>(st.range(0));
  strings s{};
  for (auto _ : st) {
    strings_set_length(s, 0);
    for (int32_t i = 0; i < n; ++i) strings_append(s, static_cast<char>('a' + (i & 15)));
    benchmark::DoNotOptimize(s.text);
  }
  strings_free(s);
  st.SetItemsProcessed(st.iterations() * n);
}
BENCHMARK(bm_string_append)->Arg(64)->Arg(4096);

void bm_stream_chars(benchmark::State& st) {
  std::string text;
  for (int line = 0; line < 200; ++line) text += "  temp = 3.5*x + sin(y) ! a comment\n";
  strings name{};
  strings_copyto(name, "bench");
  const uint16_t n = textin_preset_text(name, false, text.c_str());
  int64_t chars = 0;
  for (auto _ : st) {
    textin_reset_text(n);
    int c;
    while ((c = textin_next_char(n)) != 0) {
      benchmark::DoNotOptimize(c);
      ++chars;
    }
  }
  textin_close_text(n);
  strings_free(name);
  st.SetItemsProcessed(chars);
}
BENCHMARK(bm_stream_chars);

}  // namespace
