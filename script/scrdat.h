// scrdat: the script part of a problem, its text streams. The streams are opened when the
// script is loaded and outlive every parse; they are closed when the problem is freed.
// scrdat_register hooks the part into the problem table.
#pragma once

#include <cstdint>

#include "problem/pdedat.h"

// The SELECT switches the script layer reads, at the values every parse starts from.
struct scrdat_options {
  uint8_t paintgrid = 1, plotintegrate = 1, notips = 0, painted = 0, printmerge = 0;
  uint16_t contourgrid = 51, surfacegrid = 51, vectorgrid = 41, elevationgrid = 401, loglimit = 15;
};

struct scrdat {
  scrdat_options opt;   // a new part's are 0 until the first parse presets them
  uint16_t script;      // the script
  uint16_t cfg;         // the configuration file, 0 when there is none
  uint16_t editstream;  // the stream shown in the problem's editor
};

scrdat* scrdat_new();
// Closes the streams that are still open, then frees the part.
void scrdat_free(scrdat*& part);

int scrdat_register();
