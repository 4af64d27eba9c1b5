// plotbuild: the plot pass of the equation builder. Every plotted expression gets one
// prepared tree per built region, every report expression one tree, and the plot its
// closed list of fitted functions; the plot driver evaluates these.
#pragma once

#include "problem/pdedat.h"

void buildeq_build_plots(pde* problem);
