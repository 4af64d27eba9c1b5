// gfx: message boxes and questions of the graphics package.
// Without windows a message goes to standard error and a question is answered no.
#include "graphics/gfx.h"

#include <cstdio>

#include "runtime/vem.h"

bool gfx_windowed() { return false; }

void gfx_showmessage(uint16_t view, const char* text, const char* title) {
  VEM_TRACE("gfx_showmessage_0");
  (void)view;
  std::fprintf(stderr, "%s: %s\n", title != nullptr ? title : "", text != nullptr ? text : "");
  std::fflush(stderr);
}

uint8_t gfx_yesnomessage(uint16_t view, const char* text, const char* title) {
  VEM_TRACE("gfx_yesnomessage_0");
  gfx_showmessage(view, text, title);
  return 0;
}

int gfx_register() {
  VEM_TRACE("gfx");
  return 0;
}
