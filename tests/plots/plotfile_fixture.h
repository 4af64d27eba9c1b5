// The plot file as the driver tests write and read it: the file header and group header the
// application writes, and the file read back by the outside reader of its format.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/filio.h"
#include "base/strings.h"
#include "problem/pdedat.h"
#include "solve/solvdat.h"

// The group header: nodes, cells, error, time, step, stage, grid and the entry count last.
inline void plotfile_put_group(pde* problem, uint16_t entries) {
  IOfile* f = &problem->plt->plotfile;
  filio_put_long(f, 1);
  filio_put_long(f, 1);
  filio_put_double(f, 0);
  filio_put_double(f, 0);
  for (int i = 0; i < 3; ++i) filio_put_ushort(f, 0);
  filio_put_ushort(f, entries);
}

inline void plotfile_open(pde* problem, const std::string& path) {
  filio_open_put(&problem->plt->plotfile, 32768, path.c_str());
  strings s{};
  strings_copyto(s, "Quorvex 1.0a");
  filio_put_string(&problem->plt->plotfile, s);
  filio_put_string(&problem->plt->plotfile, problem->title);
  strings_free(s);
  filio_put_ushort(&problem->plt->plotfile, problem->plt->nplots);
  filio_put_ushort(&problem->plt->plotfile, problem->solv->opt.modes);
  filio_put_ushort(&problem->plt->plotfile, 0);
}

// What the reader prints of the file, after what the problem has buffered is written.
inline std::string plotfile_read_back(pde* problem, const std::string& path) {
  if (problem->plt->plotfile.state == filio_putting) filio_put_buffer(&problem->plt->plotfile);
  const char* data = std::getenv("QUORVEX_TEST_DATA");
  std::string cmd = "python3 " + std::string(data != nullptr ? data : "tests") +
                    "/plots/plotfile_reader.py " + path;
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) return "no reader";
  char buf[512];
  while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
  ::pclose(p);
  return out;
}
