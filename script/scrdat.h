// scrdat: the script part of a problem, its text streams. The streams are opened when the
// script is loaded and outlive every parse; they are closed when the problem is freed.
// scrdat_register hooks the part into the problem table.
#pragma once

#include <cstdint>

#include "problem/pdedat.h"

struct scrdat {
  uint16_t script;      // the script
  uint16_t cfg;         // the configuration file, 0 when there is none
  uint16_t editstream;  // the stream shown in the problem's editor
};

scrdat* scrdat_new();
// Closes the streams that are still open, then frees the part.
void scrdat_free(scrdat*& part);

int scrdat_register();
