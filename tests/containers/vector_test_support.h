// Helpers of the vector family tests: the text a print call writes, and element lists.
// Shared by the vector, bit vector, nested, sparse, array and integer matrix tests.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

// Runs f(stream) on a temporary file and returns what it wrote.
template <class F>
std::string printed(F f) {
  FILE* t = std::tmpfile();
  f(t);
  std::fflush(t);
  std::string s(static_cast<size_t>(std::ftell(t)), '\0');
  std::rewind(t);
  s.resize(std::fread(s.data(), 1, s.size(), t));
  std::fclose(t);
  return s;
}

// What f() writes to standard output.
template <class F>
std::string printed_to_stdout(F f) {
  std::fflush(stdout);
  int saved = dup(fileno(stdout));
  std::string s = printed([&](FILE* t) {
    dup2(fileno(t), fileno(stdout));
    f();
    std::fflush(stdout);
  });
  dup2(saved, fileno(stdout));
  close(saved);
  return s;
}

// Elements 1 to the length of a vector record, as plain values.
template <class V>
auto elements(const V& v) {
  std::vector<typename V::elem> out;
  for (int32_t i = 1; i <= v.length; ++i) out.push_back(v(i));
  return out;
}
