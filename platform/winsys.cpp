// winsys: window records and the message queue.
#include "platform/winsys.h"

#include <strings.h>
#include <algorithm>
#include <cstdio>

#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

namespace {

// Keeps the table of live windows and a first-in, first-out message queue, and passes window
// operations on to an installed screen. With no screen it runs headless: showing, moving and
// invalidating change the record and post messages themselves, and dialogs fall back to stderr or
// a refusal. Posted messages wait in the ring until winsys_next takes them out, while winsys_send
// calls the installed procedure at once, or winsys_default when there is none. All state is
// file-wide and has no locking. winsys_release destroys the remaining windows and then gives back
// both blocks.
struct queued {
  winsys_window* window;
  uint8_t message;
  uint32_t wparam, lparam;
};

// The queue is a ring over a grown block; the live windows a plain grown table.
queued* ring = nullptr;
// The entries occupy ring_count slots from ring_first on, wrapping at ring_capacity. Capacity is
// zero until the first post, so each modulo must run only after growth or with a count above zero.
int32_t ring_capacity = 0, ring_first = 0, ring_count = 0;
winsys_window** live = nullptr;
int32_t live_capacity = 0, live_count = 0;
winsys_proc procedure = nullptr;
winsys_screen* screen = nullptr;

// Holds the caller's pointers without copying, so name and items must outlive the table's use of
// them.
struct named_menu {
  const char* name;
  const winsys_menu_item* items;
};
constexpr int max_menus = 32;
named_menu menus[max_menus];
int menu_count = 0;

int32_t at_least_one(int32_t n) { return std::max(n, 1); }

// Unwraps the entries to start at slot 0, since their wrapped positions would be wrong under the
// new capacity. With 16 full slots and ring_first 5, old slots 5 to 15 and then 0 to 4 become
// slots 0 to 15, in the same order.
void grow_ring() {
  int32_t n = ring_capacity == 0 ? 16 : ring_capacity * 2;
  queued* fresh = nullptr;
  vem_block_take(fresh, n);
  for (int32_t i = 0; i < ring_count; ++i) fresh[i] = ring[(ring_first + i) % ring_capacity];
  vem_block_drop(ring, ring_capacity);
  ring = fresh;
  ring_capacity = n;
  ring_first = 0;
}

// Closes the gaps in place and keeps the order of the rest. kept never passes i, so a write can't
// hit an unread entry. With ring_first 14, capacity 16 and four entries, dropping the one in slot
// 15 moves slot 0 to 15 and slot 1 to 0, leaving three.
void forget_messages(const winsys_window* w) {
  int32_t kept = 0;
  for (int32_t i = 0; i < ring_count; ++i) {
    queued q = ring[(ring_first + i) % ring_capacity];
    if (q.window != w) ring[(ring_first + kept++) % ring_capacity] = q;
  }
  ring_count = kept;
}

}  // namespace

winsys_screen::~winsys_screen() = default;

// Stores the pointer only; windows that already exist are not announced to the new screen.
void winsys_set_screen(winsys_screen* s) { screen = s; }
winsys_screen* winsys_current_screen() { return screen; }

void winsys_set_proc(winsys_proc proc) { procedure = proc; }

void winsys_define_menu(const char* name, const winsys_menu_item* items) {
  VEM_TRACE("winsys_define_menu_0");
  for (int i = 0; i < menu_count; ++i)
    if (strcasecmp(menus[i].name, name) == 0) {
      // A name that matches regardless of case has its items replaced and takes no new slot.
      // Windows already showing that menu are not told.
      menus[i].items = items;
      return;
    }
  if (menu_count == max_menus) vem_fatal_here("TOO MANY MENUS");
  menus[menu_count++] = named_menu{name, items};
}

const winsys_menu_item* winsys_find_menu(const char* name) {
  if (name == nullptr) return nullptr;
  for (int i = 0; i < menu_count; ++i)
    if (strcasecmp(menus[i].name, name) == 0) return menus[i].items;
  return nullptr;
}

void winsys_set_menu(winsys_window* w, const char* name) {
  VEM_TRACE("winsys_set_menu_0");
  const winsys_menu_item* items = winsys_find_menu(name);
  // An unknown or null name takes the window's menu away.
  w->menu = items != nullptr ? name : nullptr;
  w->bar = items != nullptr ? 1 : 0;
  if (screen != nullptr) screen->menu(w, items);
}

void winsys_menu_bar(winsys_window* w, bool shown) {
  VEM_TRACE("winsys_menu_bar_0");
  // Hiding leaves w->menu in place, so a later call can find the items again and bring the bar
  // back.
  const winsys_menu_item* items = shown ? winsys_find_menu(w->menu) : nullptr;
  const uint8_t bar = items != nullptr ? 1 : 0;
  if (bar == w->bar) return;
  w->bar = bar;
  if (screen != nullptr) screen->menu(w, items);
}

winsys_window* winsys_create(uint32_t style, winsys_window* owner, int32_t x, int32_t y,
                             int32_t width, int32_t height, const char* caption, uint16_t user) {
  VEM_TRACE("winsys_create_0");
  winsys_window* w = nullptr;
  vem_alloc(w, 1);
  w->user = user;
  w->style = style;
  w->owner = owner;
  w->x = std::max(x, 0);
  w->y = std::max(y, 0);
  // A negative coordinate marks the window as not placed, and is itself stored as 0: x -1 with y
  // 40 gives x 0, y 40, placed 0.
  w->placed = x >= 0 && y >= 0 ? 1 : 0;
  w->width = at_least_one(width);
  w->height = at_least_one(height);
  strings_copyto(w->caption, caption != nullptr ? caption : "");
  w->device = gfxdev_make_window(w->width, w->height);
  if (live_count == live_capacity) {
    vem_block_grow(live, live_capacity, live_capacity + 8, live_count);
    live_capacity += 8;
  }
  // The window is entered in the table before the screen hears of it, so it already counts as live
  // during screen->create.
  live[live_count++] = w;
  if (screen != nullptr) screen->create(w);
  return w;
}

void winsys_destroy(winsys_window* w) {
  VEM_TRACE("winsys_destroy_0");
  if (w == nullptr) return;
  // The procedure gets the destroy message while the record, its device and its caption still
  // exist. Forgetting comes afterwards so that messages posted during that call are dropped too;
  // otherwise the queue would hold a pointer to a freed window.
  winsys_send(w, winsys_msg_destroy, 0, 0);
  forget_messages(w);
  if (screen != nullptr) screen->destroy(w);
  auto end = std::remove(live, live + live_count, w);
  live_count = static_cast<int32_t>(end - live);
  gfxdev_release(w->device);
  strings_free(w->caption);
  vem_free(w);
}

int32_t winsys_send(winsys_window* w, uint8_t message, uint32_t wparam, uint32_t lparam) {
  if (procedure == nullptr) return winsys_default(w, message, wparam, lparam);
  return procedure(w, message, wparam, lparam);
}

void winsys_post(winsys_window* w, uint8_t message, uint32_t wparam, uint32_t lparam) {
  VEM_TRACE("winsys_post_0");
  if (ring_count == ring_capacity) grow_ring();
  ring[(ring_first + ring_count) % ring_capacity] = queued{w, message, wparam, lparam};
  ++ring_count;
}

bool winsys_next(winsys_window*& w, uint8_t& message, uint32_t& wparam, uint32_t& lparam) {
  if (ring_count == 0) return false;
  // q refers to a slot in the ring, so its fields are copied out before the slot is released. On
  // an empty queue the outputs stay untouched.
  const queued& q = ring[ring_first];
  w = q.window;
  message = q.message;
  wparam = q.wparam;
  lparam = q.lparam;
  ring_first = (ring_first + 1) % ring_capacity;
  --ring_count;
  return true;
}

int32_t winsys_pending() { return ring_count; }
int32_t winsys_windows() { return live_count; }

int32_t winsys_default(winsys_window* w, uint8_t message, uint32_t, uint32_t) {
  VEM_TRACE("winsys_default_0");
  // Closing frees the record, so the caller must not use w after a close message has been handled
  // here.
  if (message == winsys_msg_close) winsys_destroy(w);
  // Clearing the pending mark matters even though nothing is drawn: without it a headless window
  // would never get another paint message.
  if (message == winsys_msg_paint) winsys_begin_paint(w);
  return 0;
}

void winsys_show(winsys_window* w, uint8_t state) {
  VEM_TRACE("winsys_show_0");
  bool was_minimized = w->minimized != 0;
  switch (state) {
    case 1:
    case 3:
    case 5:
      w->visible = 1;
      w->minimized = 0;
      break;
    // Hiding leaves minimized alone, so a minimized window stays so and no size message is posted.
    case 2: w->visible = 0; break;
    case 4:
      w->visible = 1;
      w->minimized = 1;
      break;
    default: break;
  }
  // Only a change of the minimized state posts a size message; the restored one carries the
  // current width and height.
  if (w->minimized != 0 && !was_minimized) winsys_post(w, winsys_msg_size, winsys_minimized, 0);
  if (w->minimized == 0 && was_minimized)
    winsys_post(w, winsys_msg_size, winsys_restored, winsys_pack(w->width, w->height));
  if (screen != nullptr) {
    screen->show(w, state);
    return;
  }
  if (w->visible != 0 && w->minimized == 0) winsys_invalidate(w);
}

void winsys_move(winsys_window* w, int32_t x, int32_t y, int32_t width, int32_t height) {
  VEM_TRACE("winsys_move_0");
  w->placed = 1;
  // With a screen the new frame goes to it alone; the record's position and size are not changed
  // here, nor is a size message posted.
  if (screen != nullptr) {
    screen->move(w, x, y, at_least_one(width), at_least_one(height));
    return;
  }
  w->x = x;
  w->y = y;
  w->width = at_least_one(width);
  w->height = at_least_one(height);
  winsys_post(w, winsys_msg_size, winsys_restored, winsys_pack(w->width, w->height));
  winsys_invalidate(w);
}

void winsys_invalidate(winsys_window* w) {
  if (screen != nullptr) {
    screen->invalidate(w);
    return;
  }
  // Several invalidations before the paint is handled give a single paint message.
  if (w->paint_pending != 0) return;
  w->paint_pending = 1;
  winsys_post(w, winsys_msg_paint, 0, 0);
}

// Once the mark is cleared, an invalidation made during the painting queues a further paint.
void winsys_begin_paint(winsys_window* w) { w->paint_pending = 0; }

void winsys_set_caption(winsys_window* w, const char* text) {
  VEM_TRACE("winsys_set_caption_0");
  strings_copyto(w->caption, text != nullptr ? text : "");
  if (screen != nullptr) screen->caption(w);
}

void winsys_scrollset(winsys_window* w, int bar, int32_t min, int32_t max, int32_t page,
                      int32_t pos) {
  winsys_scroll& s = bar == 0 ? w->hbar : w->vbar;
  s.min = min;
  s.max = max;
  s.page = page;
  // The inner max keeps the upper bound from falling below min, which std::clamp requires; with
  // max below min, pos becomes min.
  s.pos = std::clamp(pos, min, std::max(min, max));
  // The bar is enabled when the range exceeds one page: 0 to 99 holds 100 positions, so page 20
  // enables it and page 100 does not. The 64-bit sum keeps extreme limits from overflowing.
  s.enabled = static_cast<int64_t>(max) - min + 1 > page ? 1 : 0;
  if (screen != nullptr) screen->scroll(w, bar);
}

void winsys_release() {
  VEM_TRACE("winsys_release_0");
  while (live_count > 0) winsys_destroy(live[live_count - 1]);
  // The table can go only after the loop, because each winsys_destroy reads it and shortens it.
  // Windows go from the newest back, and their destroy messages still reach the procedure.
  vem_block_drop(live, live_capacity);
  live_capacity = 0;
  vem_block_drop(ring, ring_capacity);
  ring_capacity = ring_first = ring_count = 0;
}

void winsys_pump(bool wait) {
  // Without a screen this returns at once, even when asked to wait.
  if (screen != nullptr) screen->pump(wait);
}

void winsys_work_area(int32_t out[2]) {
  if (screen != nullptr) return screen->work_area(out);
  out[0] = winsys_screen_width;
  out[1] = winsys_screen_height;
}

int32_t winsys_header() {
  return screen != nullptr ? screen->caption_height() : winsys_caption_height;
}

bool winsys_windowed() { return screen != nullptr && live_count > 0; }

void winsys_message(winsys_window* owner, const char* text, const char* title) {
  VEM_TRACE("winsys_message_0");
  if (text == nullptr) text = "";
  if (title == nullptr) title = "";
  if (screen != nullptr) return screen->message(owner, text, title);
  std::fprintf(stderr, "%s: %s\n", title, text);
  std::fflush(stderr);
}

bool winsys_question(winsys_window* owner, const char* text, const char* title) {
  VEM_TRACE("winsys_question_0");
  if (screen != nullptr)
    return screen->question(owner, text != nullptr ? text : "", title != nullptr ? title : "");
  // Headless, the question is printed and counts as answered no.
  winsys_message(owner, text, title);
  return false;
}

bool winsys_file_dialog(winsys_window* owner, bool save, const char* extension,
                        const char* directory, const char* proposal, strings& out) {
  VEM_TRACE("winsys_file_dialog_0");
  // Emptied first, so that a headless refusal leaves no old path in out.
  strings_copyto(out, "");
  if (screen == nullptr) return false;
  return screen->file_dialog(owner, save, extension != nullptr ? extension : "",
                             directory != nullptr ? directory : "",
                             proposal != nullptr ? proposal : "", out);
}

bool winsys_edit_fill(winsys_window* w, const char* text, int32_t line, int32_t column) {
  VEM_TRACE("winsys_edit_fill_0");
  return screen != nullptr && screen->edit_fill(w, text != nullptr ? text : "", line, column);
}

bool winsys_edit_text(winsys_window* w, strings& out) {
  VEM_TRACE("winsys_edit_text_0");
  return screen != nullptr && screen->edit_text(w, out);
}

bool winsys_edit_command(winsys_window* w, uint16_t command) {
  VEM_TRACE("winsys_edit_command_0");
  return screen != nullptr && screen->edit_command(w, command);
}

int32_t winsys_wait_key() {
  VEM_TRACE("winsys_wait_key_0");
  return screen != nullptr ? screen->wait_key() : 0;
}
