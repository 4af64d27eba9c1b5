// The output of a shell command (stdout and stderr together), for the checks that read
// files back with readers that are not ours.
#pragma once

#include <cstdio>
#include <string>

inline std::string command_output(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
  if (p == nullptr) return "no reader";
  char buf[512];
  while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
  ::pclose(p);
  return out;
}
