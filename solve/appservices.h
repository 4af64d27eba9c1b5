// appservices: the application core's reports that the solvers call while they work. The
// core lies in a layer above the solvers; it fills these in when it registers, and an
// entry still null is skipped by its caller.
#pragma once

#include <cstdint>

struct pde;

struct appservices_table {
  // The status summary of a steady run on the problem's pad.
  void (*ss_status)(pde* problem);
  // The status summary of an eigenvalue run.
  void (*eig_status)(pde* problem);
  // A message box over the problem's window (in batch mode a line of the batch log).
  void (*message)(pde* problem, const char* text, const char* title);
};

extern appservices_table appservices;
