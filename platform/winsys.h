// winsys: the window system without a screen. Windows are records with a client size,
// caption, flags and scroll state; messages wait in one queue that the owner drains, and
// nothing here ever blocks.
#pragma once

#include <cstdint>

#include "base/strings.h"
#include "platform/gfxdev.h"

enum : uint8_t {
  winsys_msg_close = 0,   // the user asks to close
  winsys_msg_destroy,     // the window is going away (sent, never queued)
  winsys_msg_size,        // wparam: winsys_restored or winsys_minimized; lparam: width, height
  winsys_msg_paint,
  winsys_msg_command,     // wparam: command number in the low 16 bits, notification above
  winsys_msg_hscroll,     // wparam: scroll code in the low 16 bits, thumb position above
  winsys_msg_vscroll,
  winsys_msg_focus,       // the window is about to receive the focus
};
constexpr uint32_t winsys_restored = 0;
constexpr uint32_t winsys_minimized = 1;
// Notifications of an edit control (high word of a command 1).
constexpr uint16_t winsys_edit_errspace = 0x0500;
constexpr uint16_t winsys_edit_maxtext = 0x0501;
// The nominal desktop work area and caption height of the headless screen.
constexpr int32_t winsys_screen_width = 1920;
constexpr int32_t winsys_screen_height = 1080;
constexpr int32_t winsys_caption_height = 0;

struct winsys_scroll {
  int32_t min, max, page, pos;
  uint8_t enabled;  // 0 for a bar whose range fits in one page
};

// A window. Width and height are the client area in pixels, never below 1.
struct winsys_window {
  uint16_t user;  // the owner's word, kept for it
  uint32_t style;
  winsys_window* owner;
  int32_t x, y;
  int32_t width, height;
  uint8_t visible;
  uint8_t minimized;
  uint8_t paint_pending;
  strings caption;
  winsys_scroll hbar, vbar;
  gfxdev* device;  // made with the window, released with it
};

// The procedure every message goes through; lparam packs width and height for a size
// message as width | height << 16.
using winsys_proc = int32_t (*)(winsys_window* w, uint8_t message, uint32_t wparam,
                                uint32_t lparam);
void winsys_set_proc(winsys_proc proc);

// A hidden window whose client area is width by height (0 counts as 1); x or y below 0
// places it at the default position.
winsys_window* winsys_create(uint32_t style, winsys_window* owner, int32_t x, int32_t y,
                             int32_t width, int32_t height, const char* caption, uint16_t user);
// Sends the destroy message, drops the window's queued messages and frees it.
void winsys_destroy(winsys_window* w);
int32_t winsys_send(winsys_window* w, uint8_t message, uint32_t wparam, uint32_t lparam);
void winsys_post(winsys_window* w, uint8_t message, uint32_t wparam, uint32_t lparam);
// Takes the oldest queued message; false on an empty queue.
bool winsys_next(winsys_window*& w, uint8_t& message, uint32_t& wparam, uint32_t& lparam);
int32_t winsys_pending();
int32_t winsys_windows();
// The processing a message gets when its owner does nothing else with it: close destroys
// the window, paint validates it, every other message is done with.
int32_t winsys_default(winsys_window* w, uint8_t message, uint32_t wparam, uint32_t lparam);

// States: 1 and 3 shown, 2 hidden, 4 minimized, 5 shown; others keep the visibility.
// Entering and leaving the minimized state queues the size message; a visible window that
// is not minimized is invalidated.
void winsys_show(winsys_window* w, uint8_t state);
// New position and client size (0 counts as 1); queues the size message and a paint.
void winsys_move(winsys_window* w, int32_t x, int32_t y, int32_t width, int32_t height);
// Queues a paint unless one is pending; begin_paint validates.
void winsys_invalidate(winsys_window* w);
void winsys_begin_paint(winsys_window* w);
void winsys_set_caption(winsys_window* w, const char* text);
// bar 0 horizontal, else vertical.
void winsys_scrollset(winsys_window* w, int bar, int32_t min, int32_t max, int32_t page,
                      int32_t pos);
// Destroys every window left and empties the queue.
void winsys_release();
inline uint32_t winsys_pack(int32_t low, int32_t high) {
  return (static_cast<uint32_t>(low) & 0xFFFFu) | (static_cast<uint32_t>(high) << 16);
}
