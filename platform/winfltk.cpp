// winfltk: native windows, the pump, menus, dialogs and the edit control on FLTK.
#include "platform/winfltk.h"

#include <FL/Fl.H>
#include <FL/Fl_Cairo.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cairodev.h"
#include "runtime/vem.h"

namespace {

constexpr int menu_height = 25;  // one row of a menu bar
constexpr int bar_size = 16;
// A menu bar draws its first label this far in, and each label with this much room.
constexpr int menu_left = 6, menu_room = 16;

bool started = false;
// Inside a client's draw: a paint must not start another flush of the screen.
bool painting = false;
int32_t last_key = 0;

// What a window manager draws around a decorated window: the same for every window with a
// sizing border, and for every one without (a manager may give those no grip to pull).
struct frame_extents {
  int left = 0, right = 0, top = 0, bottom = 0;
  bool operator==(const frame_extents&) const = default;
};
bool managed = false;  // a window manager runs on the display
struct frame_kind {
  frame_extents extents;
  bool known = false;  // read from a window it decorated
};
frame_kind frames[2];  // without and with a sizing border

// The frame of a window of the kind: as seen, else as seen on the other kind.
frame_extents frame_of(bool sizable) {
  const frame_kind& k = frames[sizable ? 1 : 0];
  return k.known ? k.extents : frames[sizable ? 0 : 1].extents;
}

// A stop signal ends every wait for the user: the waits look at it at least this often.
constexpr double signal_poll = 0.25;
bool stop_pending() { return vem_stop_signal() != 0; }

// The device of a window: its Cairo image, which marks the client area for copying to the
// screen whenever something is drawn outside a paint.
class screen_device : public cairodev {
 public:
  screen_device(int32_t width, int32_t height) : cairodev(image, width, height, nullptr) {}
  Fl_Widget* client = nullptr;

  void mapping(const gfxdev_mapping& m) override {
    cairodev::mapping(m);
    touched();
  }
  void clear() override {
    cairodev::clear();
    touched();
  }
  void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override {
    cairodev::line(x0, y0, x1, y1);
    touched();
  }
  void rectfill(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override {
    cairodev::rectfill(x0, y0, x1, y1);
    touched();
  }
  void ellipse(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override {
    cairodev::ellipse(x0, y0, x1, y1);
    touched();
  }
  void arc(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t sx, int32_t sy, int32_t ex,
           int32_t ey) override {
    cairodev::arc(x0, y0, x1, y1, sx, sy, ex, ey);
    touched();
  }
  void polyline(const pointl_list& l) override {
    cairodev::polyline(l);
    touched();
  }
  void polyfill(const pointl_list& l) override {
    cairodev::polyfill(l);
    touched();
  }
  void dot(int32_t x, int32_t y) override {
    cairodev::dot(x, y);
    touched();
  }
  void text(const char* t, int32_t length) override {
    cairodev::text(t, length);
    touched();
  }
  void bitmap(int32_t x, int32_t y, const char* name) override {
    cairodev::bitmap(x, y, name);
    touched();
  }
  bool tile(const char* name) override {
    bool done = cairodev::tile(name);
    touched();
    return done;
  }

 private:
  void touched() {
    if (client != nullptr && !painting) client->damage(FL_DAMAGE_USER1);
  }
};

gfxdev* make_window_device(int32_t width, int32_t height) {
  auto* d = new screen_device(width, height);
  if (!d->failed()) return d;
  delete d;
  return new gfxdev();
}

class native_window;

// The client area: its size is the record's client size, and its picture the device's.
class client_area : public Fl_Widget {
 public:
  client_area(winsys_window* w, int width, int height) : Fl_Widget(0, 0, width, height), rec_(w) {}
  void draw() override;
  void resize(int x, int y, int width, int height) override;
  // Tells the record the client's present size (and the window function, when it changed).
  void sized();
  int handle(int event) override {
    // Taking the focus lets a key pressed in the window reach the program.
    if (event == FL_FOCUS || event == FL_UNFOCUS) return 1;
    if (event == FL_PUSH) {
      take_focus();
      return 1;
    }
    return Fl_Widget::handle(event);
  }
  bool ready = false;  // the window is built: size changes are the record's

 private:
  winsys_window* rec_;
};

void menu_callback(Fl_Widget* widget, void* data);

// The top-level entries of a menu, in order.
std::vector<const winsys_menu_item*> top_entries(const winsys_menu_item* items) {
  std::vector<const winsys_menu_item*> out;
  int depth = 0;
  for (const winsys_menu_item* i = items; i->kind != winsys_menu_end; ++i) {
    if (depth == 0 && (i->kind == winsys_menu_command || i->kind == winsys_menu_popup))
      out.push_back(i);
    if (i->kind == winsys_menu_popup)
      ++depth;
    else if (i->kind == winsys_menu_close && depth > 0)
      --depth;
  }
  return out;
}

// The items of a menu from `from` up to `to` (or its end) as the bar's menu.
void fill_menu(Fl_Menu_Bar* bar, const winsys_menu_item* from, const winsys_menu_item* to) {
  bar->clear();
  std::string path[8];
  int depth = 0, last = -1;
  for (const winsys_menu_item* i = from; i != to && i->kind != winsys_menu_end; ++i) {
    std::string prefix;
    for (int k = 0; k < depth; ++k) prefix += path[k] + "/";
    switch (i->kind) {
      case winsys_menu_command:
        last = bar->add((prefix + i->label).c_str(), 0, menu_callback,
                        reinterpret_cast<void*>(static_cast<intptr_t>(i->command)));
        break;
      case winsys_menu_popup:
        if (depth < 8) path[depth++] = i->label;
        last = -1;
        break;
      case winsys_menu_close:
        if (depth > 0) --depth;
        break;
      case winsys_menu_separator:
        if (last >= 0) bar->mode(last, bar->mode(last) | FL_MENU_DIVIDER);
        break;
      default: break;
    }
  }
}

// The room a label takes on a bar of the toolkit's default text, as the bar draws it.
int label_room(const char* label) {
  Fl_Menu_Item item{};
  item.text = label;
  return item.measure(nullptr, nullptr) + menu_room;
}

// A native window: the menu bar on top, in as many rows as its labels need at the window's
// width; below it the client area (an edit control in an editor window) and, with scroll
// bars, a bar on the right and one below. The program sizes the outer frame; what the
// window manager draws around the window is taken out of that.
class native_window : public Fl_Window {
 public:
  native_window(winsys_window* w, int width, int height)
      : Fl_Window(width, height),
        rec(w),
        framed((w->style & winfltk_popup) == 0),
        sizable((w->style & winfltk_fixed) == 0) {}
  winsys_window* rec;
  client_area* client = nullptr;
  std::vector<Fl_Menu_Bar*> rows;
  Fl_Scrollbar* hbar = nullptr;
  Fl_Scrollbar* vbar = nullptr;
  Fl_Text_Editor* editor = nullptr;
  Fl_Text_Buffer* buffer = nullptr;
  const winsys_menu_item* items = nullptr;  // the menu shown as the bar; null for none
  const bool framed;                        // decorated by a window manager (no popup)
  const bool sizable;                       // with a sizing border
  bool mapped = false;                      // shown at least once
  int asked_w = 1, asked_h = 1;             // the outer size the program gave it
  frame_extents assumed;                    // the decorations it was sized for
  bool programmed = false;                  // inside a change of size the program asked for

  int top() const { return static_cast<int>(rows.size()) * menu_height; }
  int right() const { return vbar != nullptr ? bar_size : 0; }
  int bottom() const { return hbar != nullptr ? bar_size : 0; }
  frame_extents decorations() const {
    return framed && managed ? frame_of(sizable) : frame_extents{};
  }

  // Places the children for the window's present size.
  void layout() {
    wrap();
    const int cw = std::max(w() - right(), 1), ch = std::max(h() - top() - bottom(), 1);
    for (size_t r = 0; r < rows.size(); ++r)
      rows[r]->resize(0, static_cast<int>(r) * menu_height, w(), menu_height);
    if (vbar != nullptr) vbar->resize(cw, top(), bar_size, ch);
    if (hbar != nullptr) hbar->resize(0, top() + ch, cw, bar_size);
    if (editor != nullptr) editor->resize(0, top(), cw, ch);
    if (rec != nullptr) rec->bar_height = top();
    client->resize(0, top(), cw, ch);
    client->sized();
  }
  // Gives the outer frame the size (and, with place, the top-left corner x, y).
  void fit(bool place, int x, int y, int width, int height) {
    const frame_extents d = decorations();
    assumed = d;
    asked_w = std::max(width, 1);
    asked_h = std::max(height, 1);
    const int nx = place ? x + d.left : this->x(), ny = place ? y + d.top : this->y();
    const bool held = programmed;
    programmed = true;
    resize(nx, ny, std::max(asked_w - d.left - d.right, 1),
           std::max(asked_h - d.top - d.bottom, 1));
    programmed = held;
    if (place) force_position(1);
  }
  // A new menu, or the same one again: the window keeps its size, the client gives way.
  void set_items(const winsys_menu_item* menu) {
    items = menu;
    starts_.clear();
    const bool held = programmed;
    programmed = true;
    layout();
    programmed = held;
  }
  void resize(int x, int y, int width, int height) override {
    const bool sized = width != w() || height != h();
    Fl_Window::resize(x, y, width, height);
    if (sized && !programmed && shown() && rec != nullptr) rec->user_sized = 1;
    layout();
  }
  int handle(int event) override {
    if (rec == nullptr) return Fl_Window::handle(event);
    // A window the user minimizes is hidden while still shown; it comes back with FL_SHOW.
    if (event == FL_HIDE && shown() && rec->minimized == 0 && rec->visible != 0) {
      rec->minimized = 1;
      winsys_send(rec, winsys_msg_size, winsys_minimized, 0);
    } else if (event == FL_SHOW && rec->minimized != 0) {
      rec->minimized = 0;
      winsys_send(rec, winsys_msg_size, winsys_restored, winsys_pack(rec->width, rec->height));
    }
    return Fl_Window::handle(event);
  }

 private:
  std::vector<size_t> starts_;  // the first top-level entry of each row

  // Splits the menu's top-level entries into rows that fit the width; the rows are made
  // again only when the split changed.
  void wrap() {
    if (items == nullptr) {
      drop_rows();
      return;
    }
    const std::vector<const winsys_menu_item*> entries = top_entries(items);
    std::vector<size_t> starts{0};
    int x = menu_left;
    for (size_t k = 0; k < entries.size(); ++k) {
      const int room = label_room(entries[k]->label);
      if (x + room > w() && k > starts.back()) {
        starts.push_back(k);
        x = menu_left;
      }
      x += room;
    }
    if (starts == starts_ && rows.size() == starts.size()) return;
    drop_rows();
    starts_ = starts;
    Fl_Group* building = Fl_Group::current();
    begin();
    for (size_t r = 0; r < starts.size(); ++r) {
      auto* bar = new Fl_Menu_Bar(0, static_cast<int>(r) * menu_height, w(), menu_height);
      const winsys_menu_item* to = r + 1 < starts.size() ? entries[starts[r + 1]] : nullptr;
      fill_menu(bar, entries.empty() ? items : entries[starts[r]], to);
      rows.push_back(bar);
    }
    end();
    Fl_Group::current(building);
    redraw();
  }
  void drop_rows() {
    for (Fl_Menu_Bar* bar : rows) {
      remove(bar);
      // The bar may be the one whose callback is running: FLTK deletes it later.
      Fl::delete_widget(bar);
    }
    rows.clear();
    starts_.clear();
  }
};

native_window* native_of(winsys_window* w) {
  return w != nullptr ? static_cast<native_window*>(w->native) : nullptr;
}

void client_area::draw() {
  if (!ready) return;
  winsys_window* w = rec_;
  if ((damage() & ~FL_DAMAGE_USER1) != 0 && !painting) {
    painting = true;
    winsys_send(w, winsys_msg_paint, 0, 0);
    painting = false;
    if (!ready) return;
  }
  auto* d = dynamic_cast<cairodev*>(w->device);
  if (d == nullptr || d->failed()) {
    fl_rectf(x(), y(), this->w(), h(), FL_WHITE);
    return;
  }
  cairo_surface_t* image = d->surface();
  cairo_surface_flush(image);
  // A fresh context each time: the window may have changed its size since the last one.
  Fl::cairo_cc(nullptr);
  cairo_t* cr = Fl::cairo_make_current(window());
  if (cr == nullptr) return;
  cairo_save(cr);
  cairo_rectangle(cr, x(), y(), this->w(), h());
  cairo_clip(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_surface(cr, image, x(), y());
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_flush(cairo_get_target(cr));
  Fl::cairo_cc(nullptr);
}

// The record learns the new size when the window has placed all its children (layout):
// the size message may change the menu bar, which must not happen while the toolkit goes
// through the children.
void client_area::resize(int x, int y, int width, int height) {
  Fl_Widget::resize(x, y, width, height);
}

void client_area::sized() {
  winsys_window* w = rec_;
  const int width = std::max(this->w(), 1), height = std::max(h(), 1);
  if (!ready || (width == w->width && height == w->height)) return;
  w->width = width;
  w->height = height;
  if (w->minimized == 0)
    winsys_send(w, winsys_msg_size, winsys_restored, winsys_pack(width, height));
}

void close_callback(Fl_Widget* widget, void*) {
  // Escape is a key here, not a request to close.
  if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) {
    last_key = FL_Escape;
    return;
  }
  if (winsys_window* w = static_cast<native_window*>(widget)->rec)
    winsys_send(w, winsys_msg_close, 0, 0);
}

bool edit_do(native_window* n, uint16_t command) {
  if (n == nullptr || n->editor == nullptr) return false;
  switch (command) {
    case winsys_edit_undo: Fl_Text_Editor::kf_undo(0, n->editor); return true;
    case winsys_edit_cut: Fl_Text_Editor::kf_cut(0, n->editor); return true;
    case winsys_edit_copy: Fl_Text_Editor::kf_copy(0, n->editor); return true;
    case winsys_edit_paste: Fl_Text_Editor::kf_paste(0, n->editor); return true;
    default: return false;
  }
}

void menu_callback(Fl_Widget* widget, void* data) {
  auto* n = static_cast<native_window*>(widget->window());
  auto command = static_cast<uint16_t>(reinterpret_cast<intptr_t>(data));
  // The Edit commands of an editor window are the edit control's own.
  if (n->rec == nullptr || edit_do(n, command)) return;
  winsys_send(n->rec, winsys_msg_command, command, 0);
}

void scroll_callback(Fl_Widget* widget, void* data) {
  auto* n = static_cast<native_window*>(widget->window());
  auto* s = static_cast<Fl_Scrollbar*>(widget);
  if (n->rec == nullptr) return;
  uint8_t message = data != nullptr ? winsys_msg_vscroll : winsys_msg_hscroll;
  uint16_t code = Fl::event() == FL_RELEASE ? winsys_scroll_endscroll : winsys_scroll_thumbposition;
  winsys_send(n->rec, message, winsys_pack(code, s->value()), 0);
}

void set_scrollbar(Fl_Scrollbar* s, const winsys_scroll& v) {
  int64_t total = static_cast<int64_t>(v.max) - v.min + 1;
  s->value(v.pos, v.page, v.min, static_cast<int>(std::max<int64_t>(total, 1)));
  // A bar that cannot scroll stays in sight, greyed.
  if (v.enabled != 0)
    s->activate();
  else
    s->deactivate();
}

int dispatch(int event, Fl_Window* window) {
  if (event == FL_KEYDOWN && window != nullptr && dynamic_cast<native_window*>(window) != nullptr)
    last_key = Fl::event_key() != 0 ? Fl::event_key() : 1;
  return Fl::handle_(event, window);
}

bool any_shown() {
  for (Fl_Window* w = Fl::first_window(); w != nullptr; w = Fl::next_window(w))
    if (w->shown()) return true;
  return false;
}

// ---- The window manager --------------------------------------------------------------

Atom atom(const char* name) { return XInternAtom(fl_display, name, False); }

// A window manager owns the screen's manager selection; one that follows only the desktop
// conventions names its check window on the root (a name left by a manager that ended names
// no window the root still has).
bool detect_manager() {
  const std::string selection = "WM_S" + std::to_string(fl_screen);
  if (XGetSelectionOwner(fl_display, atom(selection.c_str())) != 0) return true;
  const Window root = RootWindow(fl_display, fl_screen);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window check = 0;
  if (XGetWindowProperty(fl_display, root, atom("_NET_SUPPORTING_WM_CHECK"), 0, 1, False, XA_WINDOW,
                         &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    if (count == 1 && format == 32)
      check = static_cast<Window>(*reinterpret_cast<const long*>(data));
    XFree(data);
  }
  if (check == 0) return false;
  Window r = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  bool alive = false;
  if (XQueryTree(fl_display, root, &r, &parent, &children, &n) != 0 && children != nullptr) {
    for (unsigned int k = 0; k < n && !alive; ++k) alive = children[k] == check;
    XFree(children);
  }
  return alive;
}

// The extents the manager gave the window, as its property of them says.
bool read_extents(Window xid, frame_extents& out) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(fl_display, xid, atom("_NET_FRAME_EXTENTS"), 0, 4, False, XA_CARDINAL,
                         &type, &format, &count, &after, &data) != Success ||
      data == nullptr)
    return false;
  const bool whole = count == 4 && format == 32;
  if (whole) {
    const auto* v = reinterpret_cast<const long*>(data);
    out = frame_extents{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                        static_cast<int>(v[3])};
  }
  XFree(data);
  return whole && out.left >= 0 && out.right >= 0 && out.top >= 0 && out.bottom >= 0;
}

// For a manager without that property: the frame it put the window in, the outermost
// window below the root, once the frame holds the window whole.
bool read_parent_frame(Window xid, frame_extents& out) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (XQueryTree(fl_display, xid, &root, &parent, &children, &n) == 0) return false;
  if (children != nullptr) XFree(children);
  if (parent == root || parent == 0) return false;
  for (Window up = parent; up != root;) {
    parent = up;
    Window* kids = nullptr;
    if (XQueryTree(fl_display, up, &root, &up, &kids, &n) == 0) return false;
    if (kids != nullptr) XFree(kids);
  }
  XWindowAttributes outer{}, inner{};
  if (XGetWindowAttributes(fl_display, parent, &outer) == 0 ||
      XGetWindowAttributes(fl_display, xid, &inner) == 0)
    return false;
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(fl_display, xid, parent, 0, 0, &x, &y, &child);
  out = frame_extents{x, outer.width - inner.width - x, y, outer.height - inner.height - y};
  return out.left >= 0 && out.right >= 0 && out.top > 0 && out.bottom >= 0;
}

bool read_frame(Window xid, frame_extents& out) {
  return read_extents(xid, out) || read_parent_frame(xid, out);
}

// Waits (a second at most) until the manager has framed the shown window: its word on the
// frame, or for a manager that says nothing the frame it put the window in. The first frame
// seen is kept as the frame of every decorated window of its kind.
void await_frame(native_window* n) {
  frame_extents e;
  bool seen = false;
  for (int i = 0; i < 100 && !seen; ++i) {
    XSync(fl_display, False);
    Fl::check();
    seen = read_extents(fl_xid(n), e) && e.top > 0;
    if (!seen) Fl::wait(0.01);
  }
  if (!seen) seen = read_parent_frame(fl_xid(n), e);
  frame_kind& k = frames[n->sizable ? 1 : 0];
  if (seen && !k.known) k = frame_kind{e, true};
}

// Waits (a second at most) until the server has the window at the size the program gave
// it: what the manager configured before that is taken and done with, and is not the user's.
void await_size(native_window* n, int width, int height) {
  for (int i = 0; i < 100; ++i) {
    XSync(fl_display, False);
    Fl::check();
    XWindowAttributes a{};
    if (XGetWindowAttributes(fl_display, fl_xid(n), &a) != 0 && a.width == width &&
        a.height == height && n->w() == width && n->h() == height)
      return;
    Fl::wait(0.01);
  }
}

// ---- Waits that a stop signal ends ------------------------------------------------------

// A dialog is answered as cancelled when a stop signal comes while it is open.
void watch_signal(void*) {
  if (stop_pending())
    if (Fl_Window* box = Fl::modal()) box->hide();
  Fl::repeat_timeout(signal_poll, watch_signal);
}
struct signal_watch {
  signal_watch() { Fl::add_timeout(signal_poll, watch_signal); }
  ~signal_watch() { Fl::remove_timeout(watch_signal); }
  signal_watch(const signal_watch&) = delete;
  signal_watch& operator=(const signal_watch&) = delete;
};

class fltk_screen final : public winsys_screen {
 public:
  void create(winsys_window* w) override {
    auto* n = new native_window(w, w->width, w->height);
    n->resizable(nullptr);
    n->client = new client_area(w, w->width, w->height);
    if ((w->style & winfltk_editor) != 0) {
      n->buffer = new Fl_Text_Buffer();
      n->editor = new Fl_Text_Editor(0, 0, w->width, w->height);
      n->editor->buffer(n->buffer);
      n->client->hide();
    }
    if ((w->style & winfltk_scrollbars) != 0) {
      n->hbar = new Fl_Scrollbar(0, 0, w->width, bar_size);
      n->hbar->type(FL_HORIZONTAL);
      n->hbar->callback(scroll_callback, nullptr);
      n->vbar = new Fl_Scrollbar(0, 0, bar_size, w->height);
      n->vbar->type(FL_VERTICAL);
      n->vbar->callback(scroll_callback, n);
      for (Fl_Scrollbar* s : {n->hbar, n->vbar}) {
        s->when(FL_WHEN_CHANGED | FL_WHEN_RELEASE_ALWAYS);
        set_scrollbar(s, winsys_scroll{0, 0, 0, 0, 0});
      }
    }
    n->end();
    n->callback(close_callback);
    n->copy_label(w->caption.text != nullptr ? w->caption.text : "");
    // Without a window manager nothing draws a frame: the toolkit must not keep room for one.
    if (!n->framed || !managed) n->border(0);
    // A window with a sizing border can be given any size: the children follow by layout.
    if ((w->style & winfltk_fixed) == 0) {
      n->resizable(n);
      n->size_range(1, 1);
    }
    n->fit(w->placed != 0, w->x + owner_x(w), w->y + owner_y(w), w->width, w->height);
    w->width = std::max(n->client->w(), 1);
    w->height = std::max(n->client->h(), 1);
    if (auto* d = dynamic_cast<screen_device*>(w->device)) d->client = n->client;
    n->client->ready = true;
    w->native = n;
  }

  void destroy(winsys_window* w) override {
    native_window* n = native_of(w);
    if (n == nullptr) return;
    w->native = nullptr;
    w->visible = 0;
    n->rec = nullptr;
    if (auto* d = dynamic_cast<screen_device*>(w->device)) d->client = nullptr;
    n->client->ready = false;
    n->hide();
    if (n->editor != nullptr) n->editor->buffer(nullptr);
    delete n->buffer;
    n->buffer = nullptr;
    // The window may be the one whose callback is running: FLTK deletes it later.
    Fl::delete_widget(n);
  }

  void show(winsys_window* w, uint8_t state) override {
    native_window* n = native_of(w);
    switch (state) {
      case 1:
      case 3:
      case 5: n->show(); break;
      case 2: n->hide(); break;
      case 4: n->iconize(); break;
      default: break;
    }
    if (n->shown() && !n->mapped && n->framed && managed) {
      n->mapped = true;
      n->programmed = true;
      await_frame(n);
      keep_above_owner(n);
      // Made before the manager's frame was known: the frame takes its share of the size
      // now, and the window goes where it was asked.
      if (!(n->assumed == n->decorations())) {
        n->fit(w->placed != 0, w->x + owner_x(w), w->y + owner_y(w), n->asked_w, n->asked_h);
        n->redraw();
      }
      await_size(n, n->w(), n->h());
      n->programmed = false;
    }
    if (w->visible != 0 && w->minimized == 0) n->client->redraw();
  }

  void move(winsys_window* w, int32_t x, int32_t y, int32_t width, int32_t height) override {
    native_window* n = native_of(w);
    w->x = x;
    w->y = y;
    // A window the user sized keeps that size; only its place follows the program.
    if (w->user_sized != 0) {
      const frame_extents d = n->decorations();
      width = n->w() + d.left + d.right;
      height = n->h() + d.top + d.bottom;
    }
    n->fit(true, x + owner_x(w), y + owner_y(w), width, height);
    n->client->redraw();
  }

  void invalidate(winsys_window* w) override {
    if (native_window* n = native_of(w)) {
      w->paint_pending = 1;
      n->client->redraw();
    }
  }

  void caption(winsys_window* w) override {
    native_of(w)->copy_label(w->caption.text != nullptr ? w->caption.text : "");
  }

  void scroll(winsys_window* w, int bar) override {
    native_window* n = native_of(w);
    Fl_Scrollbar* s = bar == 0 ? n->hbar : n->vbar;
    if (s != nullptr) set_scrollbar(s, bar == 0 ? w->hbar : w->vbar);
  }

  void menu(winsys_window* w, const winsys_menu_item* items) override {
    native_window* n = native_of(w);
    if (items == nullptr && n->items == nullptr) return;
    n->set_items(items);
  }

  void pump(bool wait) override {
    if (painting) return;
    // A stop signal breaks a wait (or a signal that came just before it, the next poll).
    if (wait && any_shown() && !stop_pending())
      Fl::wait(signal_poll);
    else
      Fl::check();
  }

  void work_area(int32_t out[2]) override {
    int x, y, width, height;
    Fl::screen_work_area(x, y, width, height);
    out[0] = x + width;
    out[1] = y + height;
  }

  int32_t caption_height() override { return managed ? frame_of(false).top : 0; }

  void message(winsys_window*, const char* text, const char* title) override {
    if (stop_pending()) return;
    signal_watch watch;
    fl_message_title(title);
    fl_message("%s", text);
  }

  bool question(winsys_window*, const char* text, const char* title) override {
    if (stop_pending()) return false;
    signal_watch watch;
    fl_message_title(title);
    const bool yes = fl_choice("%s", "No", "Yes", nullptr, text) == 1;
    return yes && !stop_pending();
  }

  bool file_dialog(winsys_window*, bool save, const char* extension, const char* directory,
                   const char* proposal, strings& out) override {
    if (stop_pending()) return false;
    signal_watch watch;
    Fl_Native_File_Chooser chooser;
    chooser.type(save ? Fl_Native_File_Chooser::BROWSE_SAVE_FILE
                      : Fl_Native_File_Chooser::BROWSE_FILE);
    std::string filter = *extension != 0 ? std::string("*.") + extension : std::string("*");
    chooser.filter(filter.c_str());
    if (*directory != 0) chooser.directory(directory);
    if (*proposal != 0) chooser.preset_file(proposal);
    if (save) chooser.options(Fl_Native_File_Chooser::SAVEAS_CONFIRM);
    // A chooser closed by a stop signal may still hold the proposed name: no answer.
    if (chooser.show() != 0 || chooser.filename() == nullptr || stop_pending()) return false;
    strings_copyto(out, chooser.filename());
    return out.length > 0;
  }

  bool edit_fill(winsys_window* w, const char* text, int32_t line, int32_t column) override {
    native_window* n = native_of(w);
    if (n == nullptr || n->buffer == nullptr) return false;
    n->buffer->text(text);
    int at = 0;
    if (line > 1) at = n->buffer->skip_lines(0, line - 1);
    if (column > 1) at = std::min(at + column - 1, n->buffer->line_end(at));
    n->editor->insert_position(at);
    n->editor->show_insert_position();
    return true;
  }

  bool edit_text(winsys_window* w, strings& out) override {
    native_window* n = native_of(w);
    if (n == nullptr || n->buffer == nullptr) return false;
    char* text = n->buffer->text();
    strings_copyto(out, text);
    std::free(text);
    return true;
  }

  bool edit_command(winsys_window* w, uint16_t command) override {
    return edit_do(native_of(w), command);
  }

  int32_t wait_key() override {
    last_key = 0;
    while (last_key == 0 && any_shown() && !stop_pending()) Fl::wait(signal_poll);
    return last_key;
  }

 private:
  static int32_t owner_x(const winsys_window* w) {
    if ((w->style & winfltk_popup) == 0 || native_of(w->owner) == nullptr) return 0;
    native_window* o = native_of(w->owner);
    return o->x() + o->client->x();
  }
  static int32_t owner_y(const winsys_window* w) {
    if ((w->style & winfltk_popup) == 0 || native_of(w->owner) == nullptr) return 0;
    native_window* o = native_of(w->owner);
    return o->y() + o->client->y();
  }
  // An owned window stays above its owner, as a dialog stays above its program's window.
  static void keep_above_owner(native_window* n) {
    native_window* o = n->rec != nullptr ? native_of(n->rec->owner) : nullptr;
    if (o != nullptr && o->shown()) XSetTransientForHint(fl_display, fl_xid(n), fl_xid(o));
  }
};

fltk_screen the_screen;

}  // namespace

bool winfltk_start() {
  VEM_TRACE("winfltk_start_0");
  if (started) return true;
  // The toolkit keeps one display for the life of the process.
  if (fl_display == nullptr) {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == 0) return false;
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) return false;
    fl_open_display(d);
  }
  Fl::event_dispatch(dispatch);
  // The manager's frame is read again from the first window it decorates.
  managed = detect_manager();
  frames[0] = frames[1] = frame_kind{};
  // The toolkit's own file chooser: a chooser running another toolkit's loop would leave
  // our windows unpainted while it is open.
  Fl::option(Fl::OPTION_FNFC_USES_GTK, false);
  cairodev_install();
  gfxdev_set_makers(make_window_device, cairodev_export);
  // The font caches stay: the toolkit draws its own text through the same libraries.
  gfxdev_set_release_hook(cairodev_release_bitmaps);
  winsys_set_screen(&the_screen);
  started = true;
  return true;
}

void winfltk_stop() {
  VEM_TRACE("winfltk_stop_0");
  if (!started) return;
  // Windows deleted later by FLTK go now.
  Fl::check();
  winsys_set_screen(nullptr);
  Fl::event_dispatch(nullptr);
  gfxdev_set_makers(nullptr, nullptr);
  gfxdev_set_print_maker(nullptr);
  gfxdev_set_release_hook(nullptr);
  XSync(fl_display, False);
  started = false;
}

bool winfltk_started() { return started; }

void* winfltk_native(winsys_window* w) { return native_of(w); }

bool winfltk_pick(winsys_window* w, uint16_t command) {
  native_window* n = native_of(w);
  if (n == nullptr) return false;
  for (Fl_Menu_Bar* bar : n->rows) {
    const Fl_Menu_Item* items = bar->menu();
    for (int i = 0; i < bar->size(); ++i) {
      const Fl_Menu_Item& item = items[i];
      if (item.label() == nullptr || item.callback() != menu_callback) continue;
      if (reinterpret_cast<intptr_t>(item.user_data()) != command) continue;
      bar->picked(&item);
      return true;
    }
  }
  return false;
}

std::vector<winfltk_label> winfltk_menu_labels(winsys_window* w) {
  std::vector<winfltk_label> out;
  native_window* n = native_of(w);
  if (n == nullptr) return out;
  for (Fl_Menu_Bar* bar : n->rows) {
    int x = bar->x() + menu_left;
    for (const Fl_Menu_Item* m = bar->menu() != nullptr ? bar->menu()->first() : nullptr;
         m != nullptr && m->text != nullptr; m = m->next()) {
      const int room = m->measure(nullptr, bar) + menu_room;
      std::string text;
      for (const char* c = m->text; *c != 0; ++c)
        if (*c != '&') text += *c;
      out.push_back({text, n->x() + x, n->y() + bar->y(), room, bar->h()});
      x += room;
    }
  }
  return out;
}

bool winfltk_frame(winsys_window* w, int32_t out[4]) {
  native_window* n = native_of(w);
  if (n == nullptr || !n->shown()) return false;
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(fl_display, fl_xid(n), RootWindow(fl_display, fl_screen), 0, 0, &x, &y,
                        &child);
  frame_extents d;
  if (n->framed && managed && !read_frame(fl_xid(n), d)) d = n->decorations();
  out[0] = x - d.left;
  out[1] = y - d.top;
  out[2] = n->w() + d.left + d.right;
  out[3] = n->h() + d.top + d.bottom;
  return true;
}

bool winfltk_capture(const char* png, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!started || width <= 0 || height <= 0) return false;
  XSync(fl_display, False);
  XImage* image =
      XGetImage(fl_display, RootWindow(fl_display, fl_screen), x, y, static_cast<unsigned>(width),
                static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      const unsigned long p = XGetPixel(image, c, r);
      // A colour's bits, shifted down from where the visual keeps them.
      auto part = [p](unsigned long mask) {
        return mask == 0 ? 0u : static_cast<uint32_t>((p & mask) >> __builtin_ctzl(mask)) & 0xFFu;
      };
      *reinterpret_cast<uint32_t*>(data + r * stride + c * 4) =
          part(image->red_mask) << 16 | part(image->green_mask) << 8 | part(image->blue_mask);
    }
  XDestroyImage(image);
  cairo_surface_mark_dirty(s);
  const bool written = cairo_surface_write_to_png(s, png) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return written;
}

bool winfltk_pixel(winsys_window* w, int32_t x, int32_t y, uint8_t rgb[3]) {
  native_window* n = native_of(w);
  if (n == nullptr || !n->shown() || x < 0 || y < 0 || x >= w->width || y >= w->height)
    return false;
  n->make_current();
  uchar* p = fl_read_image(nullptr, n->client->x() + x, n->client->y() + y, 1, 1);
  if (p == nullptr) return false;
  for (int c = 0; c < 3; ++c) rgb[c] = p[c];
  delete[] p;
  return true;
}

bool winfltk_type(winsys_window* w, const char* text) {
  native_window* n = native_of(w);
  if (n == nullptr || n->editor == nullptr) return false;
  n->editor->insert(text);
  return true;
}
