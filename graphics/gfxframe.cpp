// gfxframe: frames of a plot file as pictures.
#include "graphics/gfxframe.h"

#include <cstdio>
#include <string>
#include <vector>

#include "graphics/gfx.h"
#include "platform/gfxdev.h"
#include "runtime/debug.h"
#include "runtime/vem.h"

// Reads one group of a plot file and turns its frames into pictures. The header numbers come
// first, then each frame gets a window that is filled from the stream, and pictures are written
// only once the closing 0 has been read. A garbled group therefore writes no picture, and the
// frame windows are killed on every return.
uint16_t gfxframe_window(uint16_t klass, const char* caption) {
  VEM_TRACE("gfxframe_window_0");
  uint16_t w = gfx_newwindow(0, klass, 0, 0, 640, 480, caption, 0, 2);
  gfx_newview(w, 0.04, 0.11, 0.89, 0.96, 0);
  gfx_newview(w, 0.9, 0.1, 1.35, 0.94, 0);
  return w;
}

// Kills the frame windows of a group on every way out, also an unwinding error.
struct frame_windows {
  std::vector<uint16_t> views;
  ~frame_windows() {
    for (uint16_t v : views) gfx_killview(v);
  }
};

static int32_t garbled(const char* why) {
  gfxdev_set_error(std::string("GARBLED PLOTFILE: ") + why);
  if (FILE* f = debug_stream()) std::fprintf(f, "GARBLED PLOTFILE: %s\n", why);
  return -1;
}

int32_t gfxframe_render(IOfile* f, uint16_t klass, const char* base, uint16_t kind,
                        gfxframe_group& g) {
  VEM_TRACE("gfxframe_render_0");
  g = gfxframe_group{};
  g.nodes = filio_get_long(f);
  // A count of zero or less ends the data just as the end of the file does.
  if (g.nodes <= 0 || filio_eof(f)) return 0;
  g.cells = filio_get_long(f);
  g.rms = filio_get_double(f);
  g.time = filio_get_double(f);
  g.step = filio_get_ushort(f);
  g.stage = filio_get_ushort(f);
  g.grid = filio_get_ushort(f);
  g.frames = filio_get_ushort(f);
  frame_windows held;
  strings caption{};
  for (uint16_t i = 1; i <= g.frames; ++i) {
    filio_get_ushort(f);
    filio_get_string(f, caption);
    uint16_t w = gfxframe_window(klass, strings_text(caption));
    // Registered before the frame is read, so an error thrown by the reading still kills this
    // window.
    held.views.push_back(w);
    gfx_readview(f, w);
    if (filio_eof(f)) {
      strings_free(caption);
      return garbled("a frame is cut off by the end of the file");
    }
  }
  strings_free(caption);
  if (filio_get_ushort(f) != 0) return garbled("the group does not end with 0");
  for (uint16_t i = 1; i <= g.frames; ++i) {
    char number[8];
    std::snprintf(number, sizeof number, "-%02u", static_cast<unsigned>(i));
    std::string name = std::string(base) + number;
    // Frame 1 is views[0] and gets the ending -01. The first failed export stops the loop, and
    // pictures written before it are left in place.
    if (!gfx_exportwindow(held.views[i - 1u], name.c_str(), kind)) return -1;
  }
  return g.frames;
}
