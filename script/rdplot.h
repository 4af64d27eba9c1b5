// rdplot: the statement actions of the MONITORS, PLOTS and HISTORIES sections. Each plot
// statement makes one plot record and one plot domain record in the problem's plot part;
// the clauses after it fill the records it has just made, and the end of the statement
// shares the plot domain with an equal earlier one. Time clauses make the plot time records
// that the plots after them are drawn at.
#pragma once

#include "script/ppde.h"

// The most plot times one time clause may list.
constexpr int rdplot_max_times = 100000;

// Installs the reset of the section's parse state.
int rdplot_register();
