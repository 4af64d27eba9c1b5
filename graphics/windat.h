// windat: a problem's share of the windows: its problem window with the views and lines of
// its status pad, its editor, domain and eigenvalue windows, the tiling of its plot windows
// and the frame records of its charts. The application core makes and frees it with the
// problem.
#pragma once

#include <cstdint>

#include "containers/vectorn.h"
#include "graphics/display.h"
#include "graphics/gfx1d.h"

struct windat {
  display pad;
  gfx1d axes[6];     // the charts' frame records, by plot-axis slot
  uint16_t freeing;  // the pad line of the memory while the problem is cleared

  uint16_t probwin, editwin, meshview;
  uint16_t padview, unitview;  // the problem window's views: status pad, unit square
  uint16_t domainwin;          // the window the domain is shown in
  uint16_t eigwin;             // the window of the eigenvalue list of an eigenvalue problem
  uint8_t domainreq;           // show the domain and wait before meshing
  uint8_t domaincont;          // after the domain display: go on meshing (1) or back to editing
  uint8_t prevstate;           // the state before the editor was opened
  uint8_t iconized;            // its windows are minimized; tiling waits for the restore
  uint8_t winbuilt;            // the plot windows of the last parse are made
  uint16_t tile_rows, tile_columns, tile_width, tile_height, tile_left, tile_top;
  // Windows to show (pendinghide 0) or hide (1) when the problem window is restored, in
  // the order asked.
  vectorn pending, pendinghide;
  vectorn plotwins, histwins;  // emptied before every parse
  // The status-pad lines of the reports, 0 when not shown.
  uint16_t line_elapsed, line_grid, line_nodes, line_cells, line_dof, line_mem, line_rms, line_max,
      line_stage, line_time, line_dt, line_cycle;
};

// A new record: the frames with their tick types and font 1, the pad polling halt.
windat* windat_new(uint8_t* halt);
// One of the windows of the record, 0 without a record (a problem made without windows).
inline uint16_t windat_window(const windat* w, uint16_t windat::*which) {
  return w != nullptr ? w->*which : 0;
}

// Empties the lists that hold for one parse (before every parse).
void windat_clear(windat& w);
void windat_free(windat*& w);
// Every chart frame of the problem takes the font.
void windat_allfonts(windat& w, uint8_t font);
