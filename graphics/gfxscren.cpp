// gfxscren: the screen driver over the window system (headless or a screen).
#include "graphics/gfxscren.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "base/windows.h"
#include "graphics/gfx.h"
#include "runtime/debug.h"
#include "runtime/vem.h"

// ---- Events ------------------------------------------------------------------------------

static gfxscren_eventfunc window_slot = nullptr;
// Gets the events of windows whose class has the editor style; the rest go to window_slot. While a
// slot is null, its events are answered with 0.
static gfxscren_eventfunc edit_slot = nullptr;

void gfxscren_set_eventfuncs(gfxscren_eventfunc window, gfxscren_eventfunc edit) {
  window_slot = window;
  edit_slot = edit;
}

static int32_t send_event(const VIEWREC& r, uint32_t event, uint32_t a1, uint32_t a2) {
  // A class number refused by goodclass counts as an ordinary window, so it is never used as an
  // index into gfx_classes.
  bool editor = goodclass(r.klass) && (gfx_classes[r.klass]->style & gfx_style_editor) != 0;
  gfxscren_eventfunc f = editor ? edit_slot : window_slot;
  return f != nullptr ? f(r.number, event, a1, a2) : 0;
}

// Turns a window message into an event for the view whose number the window carries in user. A
// window without a view, and messages not listed here, go to winsys_default.
int32_t WindowFunc(winsys_window* w, uint8_t message, uint32_t wparam, uint32_t lparam) {
  VEM_TRACE("WindowFunc_0");
  VIEWREC* r = gfx_record_of(w->user);
  if (r == nullptr) return winsys_default(w, message, wparam, lparam);
  switch (message) {
    case winsys_msg_close: return send_event(*r, msg_close, wparam, lparam);
    case winsys_msg_destroy: return send_event(*r, msg_destroy, wparam, lparam);
    case winsys_msg_size: {
      // Minimizing only sends the iconize event, so the client size and mapping of the open window
      // are kept.
      if (wparam == winsys_minimized) {
        send_event(*r, msg_iconize, 0, 0);
        return 0;
      }
      // The number is kept because r may point to a dead record after the event; looking the
      // number up again tells whether the view still exists.
      uint16_t view = r->number;
      send_event(*r, msg_size, static_cast<uint32_t>(w->width), static_cast<uint32_t>(w->height));
      // The class function may have closed the window or killed the view.
      r = gfx_record_of(view);
      // The view may also have got another window meanwhile, so w is compared as well before its
      // size is stored and a repaint is asked for.
      if (r != nullptr && r->window == w && r->dc != nullptr) {
        r->client[0] = w->width;
        r->client[1] = w->height;
        isomapping(*r, r->dc);
        winsys_invalidate(w);
      }
      return 0;
    }
    case winsys_msg_paint: winsys_begin_paint(w); return send_event(*r, msg_paint, wparam, lparam);
    case winsys_msg_command: {
      // Low word 1 marks notes of the edit control. The two about lack of space show a message,
      // the others are swallowed, and none becomes a menu event.
      if ((wparam & 0xFFFFu) == 1) {
        uint32_t note = HIWORD(wparam);
        if (note == winsys_edit_errspace || note == winsys_edit_maxtext)
          gfx_showmessage(r->number, "Edit Control Out Of Space!", "EDIT");
        return 0;
      }
      // The editor's Print is the graphics layer's: its text goes to the print device.
      if ((wparam & 0xFFFFu) == gfx_cmd_editprint && goodclass(r->klass) &&
          (gfx_classes[r->klass]->style & gfx_style_editor) != 0) {
        gfx_printedit(r->number);
        return 0;
      }
      return send_event(*r, msg_menu, wparam, lparam);
    }
    case winsys_msg_hscroll:
    case winsys_msg_vscroll:
      // The low word becomes the first argument and the high word the second: 0x00500004 arrives
      // as 4 and 80.
      return send_event(*r, message == winsys_msg_hscroll ? msg_hscroll : msg_vscroll,
                        wparam & 0xFFFFu, HIWORD(wparam));
    case winsys_msg_focus: return 0;
    default: return winsys_default(w, message, wparam, lparam);
  }
}

// Handles queued messages until none is left. Event functions run inside this call, so a view may
// be gone when it returns.
void gfxscren_dispatch(uint8_t wait) {
  VEM_TRACE("gfxscren_dispatch_0");
  // Without a screen nothing can arrive while waiting, so a wait returns at once.
  winsys_pump(wait != 0);
  winsys_window* w;
  uint8_t message;
  uint32_t wparam, lparam;
  while (winsys_next(w, message, wparam, lparam)) WindowFunc(w, message, wparam, lparam);
}

// Indexed by event number, so the order has to follow the msg_ constants. Numbers from 8 up are
// logged with an empty name.
static const char* const event_names[8] = {"msg_close", "msg_destroy", "msg_iconize", "msg_key",
                                           "msg_menu",  "msg_paint",   "msg_quit",    "msg_size"};

// Hands an event back to the window system as the matching message; without a window the answer is
// 0. Events not listed in the switch, such as msg_key and the scroll events, are logged and end in
// a fatal error.
int32_t gfxscren_screendefaultfunc(VIEWREC& r, uint32_t event, uint32_t a1, uint32_t a2) {
  VEM_TRACE("gfxscren_screendefaultfunc_0");
  winsys_window* w = r.window;
  switch (event) {
    case msg_close: return w != nullptr ? winsys_default(w, winsys_msg_close, a1, a2) : 0;
    case msg_destroy:
      // The view lets go of window and device before the default destroy, so drawing calls made
      // from then on do nothing. w keeps the pointer for that last call.
      r.window = nullptr;
      r.dc = nullptr;
      return w != nullptr ? winsys_default(w, winsys_msg_destroy, a1, a2) : 0;
    case msg_iconize:
    case msg_size: return w != nullptr ? winsys_default(w, winsys_msg_size, a1, a2) : 0;
    case msg_menu: return w != nullptr ? winsys_default(w, winsys_msg_command, a1, a2) : 0;
    case msg_paint: return w != nullptr ? winsys_default(w, winsys_msg_paint, a1, a2) : 0;
    default: break;
  }
  if (FILE* f = debug_stream())
    std::fprintf(f, "screendefaultfunc(%s,%d,%d)\n", event < 8 ? event_names[event] : "",
                 static_cast<int32_t>(a1), static_cast<int32_t>(a2));
  vem_fatal_here("Default Unknown Function");
}

bool gfxscren_screenwindowclass(gfx_class& k) {
  VEM_TRACE("gfxscren_screenwindowclass_0");
  k.driver = nullptr;
  return true;
}

bool gfxscren_editwindowclass(gfx_class& k) {
  VEM_TRACE("gfxscren_editwindowclass_0");
  k.driver = nullptr;
  return true;
}

// The order matters: the menu is set first, then the client size is read, then PIXWIN is derived
// from it, and the mapping needs both. The size is read back from the window because it can differ
// from the one asked for.
bool gfxscren_screenwindow(VIEWREC& r, const gfx_class& k, int16_t x, int16_t y, uint16_t width,
                           uint16_t height, const char* title) {
  VEM_TRACE("gfxscren_screenwindow_0");
  VIEWREC* owner = gfx_record_of(r.owner);
  winsys_window* w = winsys_create(k.style, owner != nullptr ? owner->window : nullptr, x, y, width,
                                   height, title, r.number);
  r.window = w;
  r.dc = w->device;
  // The class menu's bar takes its rows from the window before the client is measured.
  if (k.menu != nullptr && *k.menu != 0) winsys_set_menu(w, k.menu);
  r.client[0] = w->width;
  r.client[1] = w->height;
  gfxscren_screenaspect(r, static_cast<int16_t>(w->width), static_cast<int16_t>(w->height));
  isomapping(r, r.dc);
  r.dc->pen(gfxscren_pen_width());
  return true;
}

void gfxscren_screenshowwindow(VIEWREC& r, uint8_t state) {
  VEM_TRACE("gfxscren_screenshowwindow_0");
  if (r.window == nullptr) {
    if (FILE* f = debug_stream())
      std::fprintf(f, "ScreenShowWindow %d @%lx state= %d  Win @%lx\n", r.number,
                   reinterpret_cast<unsigned long>(&r), state, 0ul);
    vem_fatal_here("BAD ShowWindow!");
  }
  winsys_show(r.window, state);
  // State 2 is the hidden one; any other state counts as shown.
  r.hidden = state == 2 ? 1 : 0;
  gfxscren_dispatch(0);
}

void gfxscren_screenmovewindow(VIEWREC& r, uint16_t x, uint16_t y, uint16_t width,
                               uint16_t height) {
  VEM_TRACE("gfxscren_screenmovewindow_0");
  winsys_window* w = r.window;
  if (w == nullptr) return;
  winsys_move(w, x, y, width, height);
  // The mapping is made from PIXWIN and client, so both are renewed before isomapping.
  gfxscren_screenaspect(r, static_cast<int16_t>(w->width), static_cast<int16_t>(w->height));
  r.client[0] = w->width;
  r.client[1] = w->height;
  if (r.dc != nullptr) isomapping(r, r.dc);
}

void gfxscren_screensetcaption(VIEWREC& r, const char* text) {
  VEM_TRACE("gfxscren_screensetcaption_0");
  if (r.window != nullptr) winsys_set_caption(r.window, text);
}

void gfxscren_hscrollset(VIEWREC& r, int32_t min, int32_t max, int32_t page, int32_t pos) {
  VEM_TRACE("gfxscren_hscrollset_0");
  if (r.window != nullptr) winsys_scrollset(r.window, 0, min, max, page, pos);
}

void gfxscren_vscrollset(VIEWREC& r, int32_t min, int32_t max, int32_t page, int32_t pos) {
  VEM_TRACE("gfxscren_vscrollset_0");
  if (r.window != nullptr) winsys_scrollset(r.window, 1, min, max, page, pos);
}

void gfxscren_screenclose(VIEWREC& r) {
  VEM_TRACE("gfxscren_screenclose_0");
  winsys_window* w = r.window;
  // The pointers are cleared only after the destroy, and messages still queued are then handled at
  // once by the dispatch.
  if (w != nullptr) winsys_destroy(w);
  r.window = nullptr;
  r.dc = nullptr;
  gfxscren_dispatch(0);
}

void gfxscren_screenrelease() {
  VEM_TRACE("gfxscren_screenrelease_0");
  winsys_release();
  gfxdev_release_shared();
}

void gfxscren_screenflags(uint16_t) {}
void gfxscren_printsetup(VIEWREC&, uint8_t) {}

// ---- Mapping -----------------------------------------------------------------------------

void gfxscren_screenaspect(VIEWREC& r, int16_t width, int16_t height) {
  // A zero side counts as one pixel, so the rule never divides by zero.
  int32_t w = std::max<int32_t>(width, 1), h = std::max<int32_t>(height, 1);
  r.PIXWIN[0] = r.PIXWIN[1] = 0;
  // The longer side gets gfxscren_logical units and the shorter its share, so a unit is equally
  // long in both directions. A window of 640 by 480 gets the full length across and three quarters
  // of it in height.
  if (w < h) {
    r.PIXWIN[2] = w * gfxscren_logical / h;
    r.PIXWIN[3] = gfxscren_logical;
  } else {
    r.PIXWIN[2] = gfxscren_logical;
    r.PIXWIN[3] = h * gfxscren_logical / w;
  }
}

// Spreads the logical extent in PIXWIN over the client pixels. It has to be called again after
// either changes, since the device is handed the numbers of the moment.
void isomapping(VIEWREC& r, gfxdev* d) {
  if (d != nullptr) d->mapping(gfxdev_mapping{r.PIXWIN[2], r.PIXWIN[3], r.client[0], r.client[1]});
}

// One unit is one pixel here. Whoever switches to it must go back with isomapping before drawing
// anything that pixelize has scaled.
void dotmapping(VIEWREC& r, gfxdev* d) {
  if (d != nullptr) d->mapping(gfxdev_mapping{r.client[0], r.client[1], r.client[0], r.client[1]});
}

// Truncation toward zero, held inside the 32-bit range for points far outside the view.
static int32_t trunc32(double v) {
  constexpr double lo = std::numeric_limits<int32_t>::min(),
                   hi = std::numeric_limits<int32_t>::max();
  // Written as a negation so that a NaN, for which every such comparison is false, also ends here;
  // casting it would be undefined.
  if (!(v > lo)) return std::numeric_limits<int32_t>::min();
  if (v >= hi) return std::numeric_limits<int32_t>::max();
  // 2.9 gives 2 and -2.9 gives -2, while 1e12 was already held to 2147483647 above.
  return static_cast<int32_t>(v);
}

void pixelize(pointl& out, const VIEWREC& r, const points& p) {
  out.x = trunc32(static_cast<double>(p.x * r.PSCALE.x) + r.PIXWIN[0]);
  out.y = trunc32(static_cast<double>(p.y * r.PSCALE.y) + r.PIXWIN[1]);
}

void pixelize(pointl_list& out, const VIEWREC& r, const points* p, int32_t count) {
  // The storage grows but is not shrunk, so only the first count points are valid; older ones may
  // lie behind them.
  if (out.capacity < count) pointl_resize(out, count, count);
  out.count = count;
  for (int32_t i = 0; i < count; ++i) pixelize(out.data[i], r, p[i]);
}

// Moves a point onto the whole unit it falls in by scaling, truncating and dividing back: with a
// scale of 100, 0.257 becomes 25 and then 0.25. A scale of 0 leaves the coordinate as it is, since
// it could not be divided back.
void gfxscren_screenalign(const VIEWREC& r, points& p) {
  int16_t x = static_cast<int16_t>(trunc32(static_cast<double>(p.x * r.PSCALE.x)));
  int16_t y = static_cast<int16_t>(trunc32(static_cast<double>(p.y * r.PSCALE.y)));
  if (r.PSCALE.x != 0) p.x = x / r.PSCALE.x;
  if (r.PSCALE.y != 0) p.y = y / r.PSCALE.y;
}

void gfxscren_screenpixsize(int32_t out[2], const VIEWREC& r) {
  out[0] = r.client[0];
  out[1] = r.client[1];
}

void gfxscren_askscreen(int32_t out[2]) { winsys_work_area(out); }

int32_t gfxscren_askheader() { return winsys_header(); }

// ---- Palette -----------------------------------------------------------------------------

uint8_t gfxscren_rgb[48][3];
// Indices into gfxscren_rgb by role. replay relies on slot 11 being white and slot 12 black.
uint8_t gfxscren_colors[20];
static bool palette_built = false;
// In logical units. Windows and exports take the value that holds when they are made.
static int32_t pen_width = 16;
// The last index handed to a device; a colour chosen for a view that cannot draw does not change
// it.
static uint16_t current_color = 0;

static const uint8_t fixed_colors[11][3] = {{255, 255, 255}, {0, 255, 255},   {255, 0, 0},
                                            {0, 0, 0},       {63, 63, 63},    {127, 127, 127},
                                            {160, 160, 160}, {192, 192, 192}, {229, 229, 229},
                                            {242, 242, 242}, {0, 0, 0}};
// Each value must stay within 0 to 42, the entries the palette build fills.
static const uint8_t named_colors[20] = {1, 2, 0, 6,  11, 9,  8,  7,  6,  5,
                                         4, 0, 3, 11, 14, 18, 24, 31, 37, 42};

// Entries 0 to 10 are fixed colours and 11 to 42 a spectrum of 32 steps; 43 to 47 are not touched.
// A direct call overwrites colours set earlier.
void gfxscren_build_palette() {
  VEM_TRACE("gfxscren_build_palette_0");
  for (int i = 0; i < 11; ++i)
    for (int c = 0; c < 3; ++c) gfxscren_rgb[i][c] = fixed_colors[i][c];
  // a is 6.4 and w is 13.8, so S is about 428.9. With this scale a tent of half width w has fallen
  // to 230 at distance a from its centre, and the clamp turns everything nearer into a flat top.
  const double n = 32, a = 0.2 * n, w = 1 + 2 * a, S = 230 * w / (w - a);
  auto tent = [S](int i, double c, double d) {
    int16_t v = static_cast<int16_t>((1 - std::fabs(i - c) / d) * S);
    return std::clamp<int>(v, 0, 230);
  };
  for (int i = 0; i < 32; ++i) {
    uint8_t* e = gfxscren_rgb[11 + i];
    // Red lies at both ends of the spectrum. The first tent is 0 from step 16 on and the second up
    // to step 23, so the sum never passes 230. Step 0 comes out as 230, 27, 0.
    e[0] = static_cast<uint8_t>(tent(i, 0, 1.1 * w) + tent(i, 6 * a, 1.1 * w));
    e[1] = static_cast<uint8_t>(static_cast<int>(0.9 * tent(i, 2 * a, w)));
    e[2] = static_cast<uint8_t>(tent(i, 4 * a, w));
  }
  for (int i = 0; i < 20; ++i) gfxscren_colors[i] = named_colors[i];
  palette_built = true;
}

// Builds on first use only, so colours changed by gfxscren_screensetcolor are not undone by later
// drawing.
static void ensure_palette() {
  if (!palette_built) gfxscren_build_palette();
}

void gfxscren_create_pens(float width) {
  VEM_TRACE("gfxscren_create_pens_0");
  pen_width = static_cast<int16_t>(trunc32(static_cast<double>(width) * gfxscren_logical));
  // View numbers start at 1 and include gfx_view_count itself. Only root views with a device are
  // given the new pen.
  for (uint16_t v = 1; v <= gfx_view_count; ++v)
    if (VIEWREC* r = gfx_record_of(v); r != nullptr && r->parent == 0 && r->dc != nullptr)
      r->dc->pen(pen_width);
}

int32_t gfxscren_pen_width() { return pen_width; }

void gfxscren_screensetcolor(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  ensure_palette();
  // gfxscren_reduce yields nothing above 42, so a higher entry could never be drawn with and the
  // call is ignored.
  if (index > 42) return;
  gfxscren_rgb[index][0] = red;
  gfxscren_rgb[index][1] = green;
  gfxscren_rgb[index][2] = blue;
}

void gfxscren_screensetcolorega(uint8_t index, uint8_t code) {
  static const uint8_t level[4] = {0, 85, 170, 255};
  auto component = [code](int primary, int secondary) {
    // The primary bit adds 170 and the secondary 85. Code 20, binary 010100, has the primary bit
    // of red and the secondary of green, which gives 170, 85, 0.
    return level[2 * ((code >> primary) & 1) + ((code >> secondary) & 1)];
  };
  gfxscren_screensetcolor(index, component(2, 5), component(1, 4), component(0, 3));
}

void gfxscren_screenreadcolor(uint8_t index, uint8_t out[3]) {
  ensure_palette();
  int i = std::min<int>(index, 47);
  for (int c = 0; c < 3; ++c) out[c] = gfxscren_rgb[i][c];
}

// Index 0 stays 0, and numbers above 42 wrap onto 1 to 42: 43 becomes 1, 84 becomes 42 and 85
// becomes 1 again.
uint8_t gfxscren_reduce(uint8_t color) {
  while (color > 42) color = static_cast<uint8_t>(color - 42);
  return color;
}

void gfxscren_screencolor(VIEWREC& r, uint8_t color) { gfxscren_screencolor(r, color, 0); }

void gfxscren_screencolor(VIEWREC& r, uint8_t color, uint8_t mode) {
  ensure_palette();
  uint8_t c = gfxscren_reduce(color);
  if (r.window == nullptr || r.dc == nullptr) return;
  r.dc->color(c, gfxscren_rgb[c][0], gfxscren_rgb[c][1], gfxscren_rgb[c][2], mode);
  current_color = c;
}

uint16_t gfxscren_current_color() { return current_color; }

// ---- Primitives --------------------------------------------------------------------------

static bool drawable(const VIEWREC& r) { return r.window != nullptr && r.dc != nullptr; }

void gfxscren_screenclear(VIEWREC& r, uint8_t color) {
  gfxscren_screencolor(r, color);
  if (!drawable(r)) return;
  // A class with a background bitmap is cleared to copies of it, laid in pixels.
  const char* bitmap = goodclass(r.klass) ? gfx_classes[r.klass]->bitmap_name : nullptr;
  if (bitmap != nullptr && *bitmap != 0) {
    // The mapping is restored before the result is looked at, so a bitmap that could not be tiled
    // falls through to the plain clear under the usual mapping.
    dotmapping(r, r.dc);
    bool tiled = r.dc->tile(bitmap);
    isomapping(r, r.dc);
    if (tiled) return;
  }
  r.dc->clear();
}

void gfxscren_screenviewfill(VIEWREC& r) {
  if (drawable(r)) r.dc->rectfill(r.PIXWIN[0], r.PIXWIN[1], r.PIXWIN[2], r.PIXWIN[3]);
}

// The corners are converted as they come, so a negative scale can leave lo greater than hi.
static void box_of(const VIEWREC& r, const rects& box, pointl& lo, pointl& hi) {
  pixelize(lo, r, points{box.xlo, box.ylo});
  pixelize(hi, r, points{box.xhi, box.yhi});
}

// draw is any gfxdev member taking four integers, which lets the filled rectangle and the ellipse
// share the check and the conversion.
static void box_call(VIEWREC& r, const rects& box,
                     void (gfxdev::*draw)(int32_t, int32_t, int32_t, int32_t)) {
  if (!drawable(r)) return;
  pointl lo, hi;
  box_of(r, box, lo, hi);
  (r.dc->*draw)(lo.x, lo.y, hi.x, hi.y);
}

void gfxscren_screenclip(VIEWREC& r, const rects& clip) {
  if (!drawable(r)) return;
  pointl lo, hi;
  box_of(r, clip, lo, hi);
  // Sorted here so the device gets the low corner first whatever the sign of the scale: 500 and
  // 200 go out as 200 and 500.
  r.dc->clip(std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::max(lo.x, hi.x),
             std::max(lo.y, hi.y));
}

void gfxscren_screenfullclip(VIEWREC& r) {
  if (drawable(r)) r.dc->fullclip();
}

void gfxscren_screendot(VIEWREC& r, const points& p) {
  if (!drawable(r)) return;
  pointl q;
  pixelize(q, r, p);
  r.dc->dot(q.x, q.y);
}

void gfxscren_screenmoveto(VIEWREC& r, const points& p) {
  if (!drawable(r)) return;
  pointl q;
  pixelize(q, r, p);
  r.dc->moveto(q.x, q.y);
}

void gfxscren_screenline(VIEWREC& r, const points& a, const points& b) {
  if (!drawable(r)) return;
  pointl p, q;
  pixelize(p, r, a);
  pixelize(q, r, b);
  r.dc->line(p.x, p.y, q.x, q.y);
}

void gfxscren_screenrect(VIEWREC& r, const rects& box) {
  if (!drawable(r)) return;
  pointl lo, hi;
  box_of(r, box, lo, hi);
  // Four lines lead from lo round the box and back to lo, which closes the outline.
  r.dc->line(lo.x, lo.y, hi.x, lo.y);
  r.dc->line(hi.x, lo.y, hi.x, hi.y);
  r.dc->line(hi.x, hi.y, lo.x, hi.y);
  r.dc->line(lo.x, hi.y, lo.x, lo.y);
}

void gfxscren_screenrectfill(VIEWREC& r, const rects& box) { box_call(r, box, &gfxdev::rectfill); }

void gfxscren_screenellipse(VIEWREC& r, const rects& box) { box_call(r, box, &gfxdev::ellipse); }

void gfxscren_screenarc(VIEWREC& r, const rects& box, const points& start, const points& end) {
  if (!drawable(r)) return;
  pointl lo, hi, s, e;
  box_of(r, box, lo, hi);
  pixelize(s, r, start);
  pixelize(e, r, end);
  r.dc->arc(lo.x, lo.y, hi.x, hi.y, s.x, s.y, e.x, e.y);
}

// One device list for every polyline and polygon, grown only when a longer one comes.
static pointl_list device_points;

void gfxscren_screenpolyline(VIEWREC& r, const points* p, int32_t count) {
  if (!drawable(r)) return;
  // device_points is shared, so its contents last only until the next polyline or polygon is
  // drawn.
  pixelize(device_points, r, p, count);
  r.dc->polyline(device_points);
}

void gfxscren_screenpolyfill(VIEWREC& r, const points* p, int32_t count) {
  if (!drawable(r)) return;
  pixelize(device_points, r, p, count);
  r.dc->polyfill(device_points);
}

void gfxscren_screenflood(VIEWREC& r, const points& p, uint8_t boundary) {
  if (!drawable(r)) return;
  pointl q;
  pixelize(q, r, p);
  r.dc->flood(q.x, q.y, boundary);
}

void screendotfont(VIEWREC& r) {
  if (!drawable(r)) return;
  // The view's height shared among its lines of text: 10000 units and 30 lines give 333. abs
  // allows for a negative PIXWID, and 0 lines give height 0 instead of a division by zero.
  int32_t height =
      r.tlines != 0 ? trunc32(std::abs(r.PIXWID[1]) / static_cast<double>(r.tlines)) : 0;
  // The device takes the font as one byte, so larger numbers are held at 255; a plain cast would
  // turn 300 into 44.
  r.dc->textstyle(static_cast<uint8_t>(std::min<uint16_t>(r.font, 255)),
                  static_cast<int16_t>(height), r.tangle, r.tcenter.x, r.tcenter.y);
  r.textchanged = 0;
}

void gfxscren_screenprint(VIEWREC& r, const char* text, int32_t length) {
  if (!drawable(r)) return;
  // The centre is not part of the changed flag, so the style goes with every text.
  screendotfont(r);
  r.dc->text(text, length);
}

void gfxscren_screendrawbitmap(VIEWREC& r, const rects& box, const char* name) {
  if (!drawable(r)) return;
  pointl lo, hi;
  box_of(r, box, lo, hi);
  // Only the corner lo.x, hi.y is passed on, so the box places the bitmap but does not size it.
  r.dc->bitmap(lo.x, hi.y, name != nullptr ? name : "");
}

void gfxscren_screenflush(VIEWREC&) {}

// The device gets the client size, mapping and pen width used for the window, so records replay in
// the same proportions. r.dc is left alone, as replay swaps it. On null the caller has nothing to
// release.
gfxdev* gfxscren_exportstart(VIEWREC& r, const char* name, uint16_t kind) {
  VEM_TRACE("gfxscren_exportstart_0");
  gfxdev* d = gfxdev_make_export(name, kind, r.client[0], r.client[1]);
  if (d == nullptr) return nullptr;
  isomapping(r, d);
  d->pen(pen_width);
  return d;
}

bool gfxscren_exportfinish(VIEWREC&, gfxdev* d, uint16_t kind) {
  VEM_TRACE("gfxscren_exportfinish_0");
  bool ok = d->finish(kind);
  // Released after a failed finish too, so the caller must not use d again whatever the result.
  gfxdev_release(d);
  return ok;
}

static std::string print_file = "print.pdf";
// A null name is stored as an empty one. A pointer got earlier from gfxscren_printname may no
// longer be valid after this call.
void gfxscren_printfile(const char* name) { print_file = name != nullptr ? name : ""; }
const char* gfxscren_printname() { return print_file.c_str(); }

// Frees the device list when the package closes.
void gfxscren_free_lists() { pointl_free(device_points); }
