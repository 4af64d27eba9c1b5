// winfltk: the window system on an X display through FLTK. Each window record gets a
// native window: a menu bar on top when it has a menu, its client area (an edit control
// in an editor window) and, with scroll bars, a bar on the right and one below. The client
// area shows the window's Cairo image: a paint replays into the image inside the widget's
// draw, and the image is then copied to the screen.
#pragma once

#include <cstdint>

#include "platform/winsys.h"

// Style bits of a window that the screen reads.
constexpr uint32_t winfltk_popup = 0x20000000u;      // frameless, placed inside the owner
constexpr uint32_t winfltk_fixed = 0x02000000u;      // no sizing border
constexpr uint32_t winfltk_scrollbars = 0x01000000u;
constexpr uint32_t winfltk_editor = 0x10000000u;     // an edit control fills the client

// Opens the display and installs the screen with the Cairo devices for windows, exports
// and printing; false, and headless kept, when no display can be opened.
bool winfltk_start();
// Takes the screen away (headless again); every window must be gone. The display stays
// open for a later start in the same process.
void winfltk_stop();
bool winfltk_started();

// What a user would do, for tests and tools: the native window (an Fl_Window*), a menu
// command picked from the window's menu bar (false when the bar has none of that number),
// and the colour of a client pixel as the screen shows it (row 0 the top row).
void* winfltk_native(winsys_window* w);
bool winfltk_pick(winsys_window* w, uint16_t command);
bool winfltk_pixel(winsys_window* w, int32_t x, int32_t y, uint8_t rgb[3]);
// Inserts text at the caret of an editor window as typing would.
bool winfltk_type(winsys_window* w, const char* text);
