// winsys: window records and the message queue.
#include "platform/winsys.h"

#include <algorithm>

#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

namespace {

struct queued {
  winsys_window* window;
  uint8_t message;
  uint32_t wparam, lparam;
};

// The queue is a ring over a grown block; the live windows a plain grown table.
queued* ring = nullptr;
int32_t ring_capacity = 0, ring_first = 0, ring_count = 0;
winsys_window** live = nullptr;
int32_t live_capacity = 0, live_count = 0;
winsys_proc procedure = nullptr;

int32_t at_least_one(int32_t n) { return std::max(n, 1); }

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

void forget_messages(const winsys_window* w) {
  int32_t kept = 0;
  for (int32_t i = 0; i < ring_count; ++i) {
    queued q = ring[(ring_first + i) % ring_capacity];
    if (q.window != w) ring[(ring_first + kept++) % ring_capacity] = q;
  }
  ring_count = kept;
}

}  // namespace

void winsys_set_proc(winsys_proc proc) { procedure = proc; }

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
  w->width = at_least_one(width);
  w->height = at_least_one(height);
  strings_copyto(w->caption, caption != nullptr ? caption : "");
  w->device = gfxdev_make_window(w->width, w->height);
  if (live_count == live_capacity) {
    vem_block_grow(live, live_capacity, live_capacity + 8, live_count);
    live_capacity += 8;
  }
  live[live_count++] = w;
  return w;
}

void winsys_destroy(winsys_window* w) {
  VEM_TRACE("winsys_destroy_0");
  if (w == nullptr) return;
  winsys_send(w, winsys_msg_destroy, 0, 0);
  forget_messages(w);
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
  if (message == winsys_msg_close) winsys_destroy(w);
  if (message == winsys_msg_paint) winsys_begin_paint(w);
  return 0;
}

void winsys_show(winsys_window* w, uint8_t state) {
  VEM_TRACE("winsys_show_0");
  bool was_minimized = w->minimized != 0;
  switch (state) {
    case 1: case 3: case 5: w->visible = 1; w->minimized = 0; break;
    case 2: w->visible = 0; break;
    case 4: w->visible = 1; w->minimized = 1; break;
    default: break;
  }
  if (w->minimized != 0 && !was_minimized) winsys_post(w, winsys_msg_size, winsys_minimized, 0);
  if (w->minimized == 0 && was_minimized)
    winsys_post(w, winsys_msg_size, winsys_restored, winsys_pack(w->width, w->height));
  if (w->visible != 0 && w->minimized == 0) winsys_invalidate(w);
}

void winsys_move(winsys_window* w, int32_t x, int32_t y, int32_t width, int32_t height) {
  VEM_TRACE("winsys_move_0");
  w->x = x;
  w->y = y;
  w->width = at_least_one(width);
  w->height = at_least_one(height);
  winsys_post(w, winsys_msg_size, winsys_restored, winsys_pack(w->width, w->height));
  winsys_invalidate(w);
}

void winsys_invalidate(winsys_window* w) {
  if (w->paint_pending != 0) return;
  w->paint_pending = 1;
  winsys_post(w, winsys_msg_paint, 0, 0);
}

void winsys_begin_paint(winsys_window* w) { w->paint_pending = 0; }

void winsys_set_caption(winsys_window* w, const char* text) {
  VEM_TRACE("winsys_set_caption_0");
  strings_copyto(w->caption, text != nullptr ? text : "");
}

void winsys_scrollset(winsys_window* w, int bar, int32_t min, int32_t max, int32_t page,
                      int32_t pos) {
  winsys_scroll& s = bar == 0 ? w->hbar : w->vbar;
  s.min = min;
  s.max = max;
  s.page = page;
  s.pos = std::clamp(pos, min, std::max(min, max));
  s.enabled = static_cast<int64_t>(max) - min + 1 > page ? 1 : 0;
}

void winsys_release() {
  VEM_TRACE("winsys_release_0");
  while (live_count > 0) winsys_destroy(live[live_count - 1]);
  vem_block_drop(live, live_capacity);
  live_capacity = 0;
  vem_block_drop(ring, ring_capacity);
  ring_capacity = ring_first = ring_count = 0;
}
