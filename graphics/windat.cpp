// windat: the problem's status pad and chart frames.
#include "graphics/windat.h"

#include <new>

#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

// Builds and releases the heap record of a problem's windows, keeping vem_xmem balanced:
// windat_new adds the record's size and windat_free takes it off again.
windat* windat_new(uint8_t* halt) {
  VEM_TRACE("windat_new_0");
  windat* w = nullptr;
  vem_alloc(w, 1);
  ::new (static_cast<void*>(w)) windat{};
  vem_xmem += static_cast<int64_t>(sizeof(windat));
  static const uint8_t tick_types[6] = {3, 5, 3, 3, 5, 5};
  for (int i = 0; i < 6; ++i) {
    gfx1d_init(w->axes[i]);
    gfx1d_set_tick_type(w->axes[i], tick_types[i]);
  }
  windat_allfonts(*w, 1);
  w->pad.halt = halt;
  return w;
}

void windat_clear(windat& w) {
  VEM_TRACE("windat_clear_0");
  vectorn_free(w.plotwins);
  vectorn_free(w.histwins);
}

void windat_free(windat*& w) {
  VEM_TRACE("windat_free_0");
  if (w == nullptr) return;
  // These lists own storage apart from the record, so they go first; windat_clear drops just the
  // two window lists and leaves the pending pair alone.
  for (vectorn* v : {&w->pending, &w->pendinghide, &w->plotwins, &w->histwins}) vectorn_free(*v);
  vem_free(w);
  vem_xmem -= static_cast<int64_t>(sizeof(windat));
}

void windat_allfonts(windat& w, uint8_t font) {
  VEM_TRACE("windat_allfonts_0");
  for (gfx1d& frame : w.axes) gfx1d_set_frame_font(frame, font);
}
