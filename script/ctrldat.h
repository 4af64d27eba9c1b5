// ctrldat: the application part of a problem, the SELECT switches that only the application
// reads or that nothing reads. The switch table of this layer writes them, so the record and
// its part hooks are here; the problem makes the part with itself and frees it with itself
// (ctrldat_register_part), and the application's preset gives every parse the values of
// ctrldat_options.
#pragma once

#include <cstdint>

#include "problem/pdedat.h"

struct ctrldat_options {
  uint8_t autostage = 1, nonsymmetric = 1, planking = 1, quantize = 1, rolltable = 1,
          statusgrid = 1, surfplots = 1;
  uint8_t cdfextend = 0, fillin = 0, hex = 0, notify_done = 0, overlay = 0, plotmeshupdate = 0,
          rooterr = 0, symscale = 0;
  uint8_t forcegrid = 0;  // three-valued: 0 unset, 1 on, 2 off
  double coersce = 100000.0, nlslope1 = 0.1, nlslope2 = 0.2, minnlstep = 0.001, errfac = 0.5;
  uint16_t torder = 1, itlimit = 20;
  uint8_t curveall = 0, curvegrid = 1;
  uint8_t delay = 0;
  int32_t option = 0;
  uint16_t finderbins = 0;
};

struct ctrldat {
  ctrldat_options opt;  // a new part's are 0 until the first parse presets them
  // The parameter that holds the script's ERRLIM, 0 when it has none: noted by the parser,
  // evaluated into the assembly options' error limit before every run.
  uint16_t errlim_id;
  double refcentre[5];  // the reference cell's centre, by coordinate
};

int ctrldat_register_part();
