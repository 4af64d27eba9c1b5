// gfxframe: pictures of the frames of a plot file. A group is read into windows shaped as
// plot windows and each frame's window is written as a picture.
#pragma once

#include <cstdint>

#include "base/filio.h"

// The numbers of the solution a group was drawn from.
struct gfxframe_group {
  int32_t nodes, cells;
  double rms, time;
  uint16_t step, stage, grid, frames;
};

// A hidden plot window of 640 by 480 pixels with its plot view and its side view, in the
// given class: the view tree every frame of a plot file is drawn into.
uint16_t gfxframe_window(uint16_t klass, const char* caption);

// Reads the group at the file's position and writes frame i (1-based) of it as the picture
// base followed by "-" and i in two digits, in the export kind. Returns the number of
// frames written: 0 at the end of the data, -1 when the group is garbled or a picture
// could not be written (gfxdev_error says why).
int32_t gfxframe_render(IOfile* f, uint16_t klass, const char* base, uint16_t kind,
                        gfxframe_group& group);
