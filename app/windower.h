// windower: places a problem's plot windows in a grid of tiles right of the problem
// windows, shows and hides them (queued while the problem is iconized and replayed on
// restore), and keeps the root window's caption.
#pragma once

#include <cstdint>

#include "app/gui.h"

// Rows and columns of the grid for n windows; nothing for n = 0 or below.
void windower_grid(int32_t n, int32_t& rows, int32_t& columns);
// The tile record of the problem for n windows; unchanged for n = 0.
void windower_get_tile_params(pde* problem, int32_t n);
// Moves each window of the list (0 entries skipped) to the tiles start + 1, start + 2, ...
// and shows it, or queues the show while the problem is iconized.
void windower_tile_windows(pde* problem, const vectorn& windows, int32_t start);
// Clears the listed windows' pictures and hides them, or queues the hide.
void windower_hide_windows(pde* problem, const vectorn& windows);
// Replays and empties the queued shows and hides.
void do_tiling(pde* problem);
// "<prefix>: <product> <version>", or without the prefix and colon when it is empty.
void windower_root_caption(const char* prefix);

// The viewing angles of a rotation box in degrees: elevation 0..180, azimuth (offset by
// 180) 0..360.
struct windower_angles {
  int32_t elevation, azimuth;
};
windower_angles windower_normalise(windower_angles a);
