// winfltk: the window system on an X display through FLTK. Each window record gets a
// native window: a menu bar on top when it has a menu (in as many rows as its labels need
// at the window's width), its client area (an edit control in an editor window) and, with
// scroll bars, a bar on the right and one below. The program sizes and places a window by
// its outer frame; what a window manager draws around it is taken out of that. The client
// area shows the window's Cairo image: a paint replays into the image inside the widget's
// draw, and the image is then copied to the screen. A stop signal ends every wait for the
// user (the pump's wait, a key wait, a dialog, which then counts as cancelled).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/winsys.h"

// Style bits of a window that the screen reads.
constexpr uint32_t winfltk_popup = 0x20000000u;  // frameless, placed inside the owner
constexpr uint32_t winfltk_fixed = 0x02000000u;  // no sizing border
constexpr uint32_t winfltk_scrollbars = 0x01000000u;
constexpr uint32_t winfltk_editor = 0x10000000u;  // an edit control fills the client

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
// The labels of the window's menu bar as it draws them: each top-level item's text (the
// access-key marks taken out) and its box on the screen.
struct winfltk_label {
  std::string text;
  int32_t x, y, width, height;
};
std::vector<winfltk_label> winfltk_menu_labels(winsys_window* w);
// The window's frame on the screen, the window manager's decorations included: x, y,
// width, height; false for a window that is not shown.
bool winfltk_frame(winsys_window* w, int32_t out[4]);
// Writes the screen's rectangle as a PNG file.
bool winfltk_capture(const char* png, int32_t x, int32_t y, int32_t width, int32_t height);
