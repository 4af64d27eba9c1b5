// windower: places a problem's plot windows in a grid of tiles right of the problem
// windows, shows and hides them (queued while the problem is iconized and replayed on
// restore), and keeps the root window's caption.
#pragma once

#include <cstdint>

#include "app/gui.h"

// Rows and columns of the grid for n windows; nothing for n = 0 or below.
void windower_grid(int32_t n, int32_t& rows, int32_t& columns);
// Rows, columns and the size of one tile for n windows on the screen of gui_screen; all 0
// for n = 0 or below.
struct windower_tiles {
  int32_t rows, columns, width, height;
};
windower_tiles windower_tile_size(int32_t n);
// The tile record of the problem for n windows; unchanged for n = 0.
void windower_get_tile_params(pde* problem, int32_t n);
// A plot window in a tile of the given height shows its menu bar above 300 pixels and none
// at or below; it keeps its own menu either way.
void windower_menu_bar(uint16_t window, int32_t height);
// Moves each window of the list (0 entries skipped) to the tiles start + 1, start + 2, ...
// and shows it, or queues the show while the problem is iconized.
void windower_tile_windows(pde* problem, const vectorn& windows, int32_t start);
// Clears the listed windows' pictures and hides them, or queues the hide.
void windower_hide_windows(pde* problem, const vectorn& windows);
// The windows of the listed plot records (plot-record numbers) in the tiles start + 1, ...;
// the eigenvalue form places every listed plot's window of mode 1, then of mode 2, ...,
// and the eigenvalue window after them.
void windower_tile_plots(pde* problem, const vectorn& list, int32_t start);
void windower_tile_eig_plots(pde* problem, const vectorn& list, int32_t start);
// Clears and hides those windows, in the same order.
void windower_hide_plots(pde* problem, const vectorn& list);
void windower_hide_eig_plots(pde* problem, const vectorn& list);
// Shows the plots' windows in place of the monitors' (or the other way round); a
// time-dependent problem keeps the tiling its run started with. The plot driver calls
// these when it draws the other list.
void windower_enable_plots(pde* problem);
void windower_enable_monitors(pde* problem);
// The tiling a run starts with: the plot list's windows (per mode and the eigenvalue
// window for an eigenvalue problem); a time-dependent run's histories, then its monitors,
// follow its plots.
void windower_show_plot_windows(pde* problem);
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

// Registers the windows part of a problem (its status pad and chart frames; its windows
// are killed when it is freed) and the status shown while a problem's memory is freed.
int windower_register_part();
