// views: the plot-file viewer. A viewer opens a plot file read-only and shows its groups
// one at a time, each frame in a plot window of its own slot, tiled right of the viewer
// window: Next, Previous, Restart, Print All and, for files of time-dependent or staged
// problems, a Movie that shows the groups one after another until Stop or the end.
// Commands that arrive while a group is being read or laid out (showing a window pumps the
// message queue) are counted and carried out when it is done.
#pragma once

#include <cstdint>

#include "base/filio.h"
#include "base/strings.h"
#include "containers/vectorl.h"
#include "containers/vectorn.h"
#include "graphics/display.h"

struct views_viewer {
  uint16_t window;  // 0: a free record
  uint16_t view;    // over the whole viewer window, the status pad's
  uint8_t iconized, timedep, staged;
  uint8_t busy;  // a group is being read or shown
  uint8_t moviereq, movie, moviestop;
  uint8_t walk;  // every group in turn, each told on standard error (no screen)
  IOfile file;
  strings base;            // upper-cased file name without directory and extension
  strings name;            // the file name as given, without directory and extension
  strings directory;       // absolute, ending in the separator
  strings product, title;  // the header's two strings, kept as read
  uint16_t slots;          // window slots a frame may name, 1..slots
  uint16_t current;        // the group shown, 0 before the first
  uint16_t modes, step, stage, grid;
  uint16_t nexts, previouses, restarts;  // requests that came while busy
  int32_t nodes, cells;
  double time, rms;
  vectorn windows;  // the viewer plot window of each slot, 0 while none
  vectorn group;    // the slots of the current group, in frame order
  vectorl offsets;  // where each group read so far begins
  display pad;
  uint16_t exports;  // metafiles written from this viewer
};

// The viewer records, 1-based; a free record is reused before the table grows.
extern views_viewer** views_table;
extern uint16_t views_count;

// The window classes of the viewer and of its plot windows.
void views_view_class();
// Opens a viewer on the plot file and shows its first group. A file that cannot be opened
// or read, or one whose problem is still open, is told and counts the run as failed.
void views_view_pde(const strings& path);
void views_view_pde(const char* path);
// The viewer of a run without a screen: every group of the file read in turn, one line for
// each on standard error (the status pad's lines and "PLOTS" with its frame count), then
// the viewer closed. A file without a group says "No More Plot Data".
void views_walk_pde(const strings& path);
// The viewer whose viewer window, or one of whose plot windows, this is; null for none.
views_viewer* views_find(uint16_t window);

int32_t viewwinfunc(uint16_t view, uint32_t event, uint32_t a1, uint32_t a2);
int32_t vplotwinfunc(uint16_t view, uint32_t event, uint32_t a1, uint32_t a2);

// Closes every viewer and frees the records (the end of the run, or a test).
void views_release();
int views_register();
