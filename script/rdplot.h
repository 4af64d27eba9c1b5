// rdplot: the statement actions of the MONITORS, PLOTS and HISTORIES sections. Each plot
// statement makes one plot record and one plot domain record in the problem's plot part;
// the clauses after it fill the records it has just made, and the end of the statement
// shares the plot domain with an equal earlier one. Time clauses make the plot time records
// that the plots after them are drawn at.
#pragma once

#include <cstdint>

#include "base/textin.h"
#include "script/ppde.h"

// What the plot actions keep between the reductions of one parse, in its context.
struct rdplot_state {
  uint8_t section = 0;
  uint16_t time = 0;        // the current time record, 0 for none
  uint16_t fields = 1;      // variables of the problem, at least 1
  bool cycle_form = false;  // the current time clause is a CYCLE
  textloc keyword{};        // where the current statement starts
};

// The most plot times one time clause may list.
constexpr int rdplot_max_times = 100000;
