// gfx: message boxes and questions of the graphics package.
// Without windows a message goes to standard error and a question is answered no.
#include "graphics/gfx.h"

#include "graphics/gfxview.h"
#include "platform/winsys.h"
#include "runtime/vem.h"

bool gfx_windowed() { return winsys_windowed(); }

static winsys_window* window_of(uint16_t view) {
  VIEWREC* r = gfx_record_of(view);
  return r != nullptr ? r->window : nullptr;
}

void gfx_showmessage(uint16_t view, const char* text, const char* title) {
  VEM_TRACE("gfx_showmessage_0");
  winsys_message(window_of(view), text, title);
}

uint8_t gfx_yesnomessage(uint16_t view, const char* text, const char* title) {
  VEM_TRACE("gfx_yesnomessage_0");
  return winsys_question(window_of(view), text, title) ? 1 : 0;
}

int gfx_register() {
  VEM_TRACE("gfx");
  return 0;
}
