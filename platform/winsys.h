// winsys: the window system. Windows are records with a client size, caption, flags and
// scroll state. Without a screen (headless) messages wait in one queue that the owner
// drains and nothing ever blocks; an installed screen (winsys_screen) shows each record as
// a native window and sends its messages to the procedure as they happen.
#pragma once

#include <cstdint>

#include "base/strings.h"
#include "platform/gfxdev.h"

enum : uint8_t {
  winsys_msg_close = 0,  // the user asks to close
  winsys_msg_destroy,    // the window is going away (sent, never queued)
  winsys_msg_size,       // wparam: winsys_restored or winsys_minimized; lparam: width, height
  winsys_msg_paint,
  winsys_msg_command,  // wparam: command number in the low 16 bits, notification above
  winsys_msg_hscroll,  // wparam: scroll code in the low 16 bits, thumb position above
  winsys_msg_vscroll,
  winsys_msg_focus,  // the window is about to receive the focus
};
// Scroll codes of the low word of a scroll message.
constexpr uint16_t winsys_scroll_thumbposition = 4;
constexpr uint16_t winsys_scroll_endscroll = 8;
constexpr uint32_t winsys_restored = 0;
constexpr uint32_t winsys_minimized = 1;
// Notifications of an edit control (high word of a command 1).
constexpr uint16_t winsys_edit_errspace = 0x0500;
constexpr uint16_t winsys_edit_maxtext = 0x0501;
// The nominal desktop work area and caption height without a screen.
constexpr int32_t winsys_screen_width = 1920;
constexpr int32_t winsys_screen_height = 1080;
constexpr int32_t winsys_caption_height = 0;

struct winsys_scroll {
  int32_t min, max, page, pos;
  uint8_t enabled;  // 0 for a bar whose range fits in one page
};

// A window. Width and height are the client area in pixels, never below 1; the program
// places and sizes a window by its outer frame (caption, borders, menu bar and scroll bars
// included), of which a screen takes what it draws around the client area.
struct winsys_window {
  uint16_t user;  // the owner's word, kept for it
  uint32_t style;
  winsys_window* owner;
  int32_t x, y;
  uint8_t placed;  // 0 when the window system chooses the position
  int32_t width, height;
  uint8_t visible;
  uint8_t minimized;
  uint8_t paint_pending;
  strings caption;
  winsys_scroll hbar, vbar;
  gfxdev* device;      // made with the window, released with it
  void* native;        // the screen's own part; null headless
  const char* menu;    // the name of the window's menu, or null
  uint8_t bar;         // 1 while the menu shows as a bar on the window
  int32_t bar_height;  // the rows of the bar on the screen, in pixels (0 headless)
  uint8_t user_sized;  // the user gave the window its size: the program's moves keep it
};

// A menu is a table of items ended by an item of kind winsys_menu_end; a popup's items
// follow it up to its winsys_menu_close.
enum : uint8_t {
  winsys_menu_end = 0,
  winsys_menu_command,
  winsys_menu_popup,
  winsys_menu_close,
  winsys_menu_separator,
};
struct winsys_menu_item {
  uint8_t kind;
  const char* label;  // "&" marks the access key
  uint16_t command;
};
// Menus are found by name (case ignored); the table must outlive the windows that use it.
void winsys_define_menu(const char* name, const winsys_menu_item* items);
const winsys_menu_item* winsys_find_menu(const char* name);

// The native side of the window records. Every hook runs after the record is updated.
class winsys_screen {
 public:
  virtual ~winsys_screen();
  virtual void create(winsys_window* w) = 0;
  // The window is about to be freed; its destroy message has been sent.
  virtual void destroy(winsys_window* w) = 0;
  virtual void show(winsys_window* w, uint8_t state) = 0;
  // Places the window's frame and gives it the outer size (a window the user sized keeps
  // its size); the record's client size follows, and the size message when it changed.
  virtual void move(winsys_window* w, int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  virtual void invalidate(winsys_window* w) = 0;
  virtual void caption(winsys_window* w) = 0;
  virtual void scroll(winsys_window* w, int bar) = 0;
  // The bar of the items, or none for null; the window keeps its outer size.
  virtual void menu(winsys_window* w, const winsys_menu_item* items) = 0;
  // wait: block until at least one event has come; then handle every event there is.
  virtual void pump(bool wait) = 0;
  virtual void work_area(int32_t out[2]) = 0;
  virtual int32_t caption_height() = 0;
  virtual void message(winsys_window* owner, const char* text, const char* title) = 0;
  virtual bool question(winsys_window* owner, const char* text, const char* title) = 0;
  virtual bool file_dialog(winsys_window* owner, bool save, const char* extension,
                           const char* directory, const char* proposal, strings& out) = 0;
  virtual bool edit_fill(winsys_window* w, const char* text, int32_t line, int32_t column) = 0;
  virtual bool edit_text(winsys_window* w, strings& out) = 0;
  virtual bool edit_command(winsys_window* w, uint16_t command) = 0;
  virtual int32_t wait_key() = 0;
};
// Null goes back to headless; the caller keeps the screen. Windows must not outlive theirs.
void winsys_set_screen(winsys_screen* screen);
winsys_screen* winsys_current_screen();

// The procedure every message goes through; lparam packs width and height for a size
// message as width | height << 16.
using winsys_proc = int32_t (*)(winsys_window* w, uint8_t message, uint32_t wparam,
                                uint32_t lparam);
void winsys_set_proc(winsys_proc proc);

// A hidden window whose outer frame is width by height (0 counts as 1): a screen takes its
// decorations, menu bar and scroll bars out of it, headless the client area is the whole.
// x or y below 0 places it at the default position.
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
// New position and outer size (0 counts as 1); queues the size message and a paint.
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

// The window's menu by name, shown as its bar: the defined table, or no menu for an unknown
// or null name.
void winsys_set_menu(winsys_window* w, const char* name);
// Shows or takes away the bar of the window's menu; the window keeps its menu.
void winsys_menu_bar(winsys_window* w, bool shown);
// Headless the pump only drains the queue (winsys_next); a screen handles its events,
// waiting first when asked.
void winsys_pump(bool wait);
// Right and bottom of the desktop work area; the height of a window caption.
void winsys_work_area(int32_t out[2]);
int32_t winsys_header();
// True with a screen on which at least one window exists: only then can an event bring
// new work.
bool winsys_windowed();
// Headless a message goes to standard error as "title: text" and a question is answered
// no after its message; a file dialog gives no name.
void winsys_message(winsys_window* owner, const char* text, const char* title);
bool winsys_question(winsys_window* owner, const char* text, const char* title);
bool winsys_file_dialog(winsys_window* owner, bool save, const char* extension,
                        const char* directory, const char* proposal, strings& out);
// The edit control of an editor window: its whole text (lines ended by LF) with the caret
// on a 1-based line and column (0 leaves it at the start), the text back, and the Edit
// commands 2000 undo, 2001 cut, 2002 copy, 2003 paste. False headless or for a window
// without an edit control.
constexpr uint16_t winsys_edit_undo = 2000, winsys_edit_cut = 2001, winsys_edit_copy = 2002,
                   winsys_edit_paste = 2003;
bool winsys_edit_fill(winsys_window* w, const char* text, int32_t line, int32_t column);
bool winsys_edit_text(winsys_window* w, strings& out);
bool winsys_edit_command(winsys_window* w, uint16_t command);
// Waits for a key pressed in any window and returns it; 0 at once headless or when no
// window is shown.
int32_t winsys_wait_key();
inline uint32_t winsys_pack(int32_t low, int32_t high) {
  return (static_cast<uint32_t>(low) & 0xFFFFu) | (static_cast<uint32_t>(high) << 16);
}
