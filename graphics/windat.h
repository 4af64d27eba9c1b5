// windat: a problem's share of the windows: the status pad of its problem window and the
// frame records of its charts. The application core makes and frees it with the problem.
#pragma once

#include <cstdint>

#include "graphics/display.h"
#include "graphics/gfx1d.h"

struct windat {
  display pad;
  gfx1d axes[6];     // the charts' frame records, by plot-axis slot
  uint16_t freeing;  // the pad line of the memory while the problem is cleared
};

// A new record: the frames with their tick types and font 1, the pad polling halt.
windat* windat_new(uint8_t* halt);
void windat_free(windat*& w);
// Every chart frame of the problem takes the font.
void windat_allfonts(windat& w, uint8_t font);
