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

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/cairodev.h"
#include "runtime/vem.h"

namespace {

constexpr int menu_height = 25;
constexpr int bar_size = 16;

bool started = false;
// Inside a client's draw: a paint must not start another flush of the screen.
bool painting = false;
int32_t last_key = 0;

// The device of a window: its Cairo image, which marks the client area for copying to the
// screen whenever something is drawn outside a paint.
class screen_device : public cairodev {
 public:
  screen_device(int32_t width, int32_t height) : cairodev(image, width, height, nullptr) {}
  Fl_Widget* client = nullptr;

  void mapping(const gfxdev_mapping& m) override { cairodev::mapping(m); touched(); }
  void clear() override { cairodev::clear(); touched(); }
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
  void polyline(const pointl_list& l) override { cairodev::polyline(l); touched(); }
  void polyfill(const pointl_list& l) override { cairodev::polyfill(l); touched(); }
  void dot(int32_t x, int32_t y) override { cairodev::dot(x, y); touched(); }
  void text(const char* t, int32_t length) override { cairodev::text(t, length); touched(); }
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
  client_area(winsys_window* w, int width, int height)
      : Fl_Widget(0, 0, width, height), rec_(w) {}
  void draw() override;
  void resize(int x, int y, int width, int height) override;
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

class native_window : public Fl_Window {
 public:
  native_window(winsys_window* w, int width, int height)
      : Fl_Window(width, height), rec(w) {}
  winsys_window* rec;
  client_area* client = nullptr;
  Fl_Menu_Bar* bar = nullptr;
  Fl_Scrollbar* hbar = nullptr;
  Fl_Scrollbar* vbar = nullptr;
  Fl_Text_Editor* editor = nullptr;
  Fl_Text_Buffer* buffer = nullptr;

  int top() const { return bar != nullptr ? menu_height : 0; }
  int right() const { return vbar != nullptr ? bar_size : 0; }
  int bottom() const { return hbar != nullptr ? bar_size : 0; }
  // Places the children for the window's present size.
  void layout() {
    int cw = w() - right(), ch = h() - top() - bottom();
    if (bar != nullptr) bar->resize(0, 0, w(), menu_height);
    if (vbar != nullptr) vbar->resize(cw, top(), bar_size, ch);
    if (hbar != nullptr) hbar->resize(0, top() + ch, cw, bar_size);
    if (editor != nullptr) editor->resize(0, top(), cw, ch);
    client->resize(0, top(), cw, ch);
  }
  void resize(int x, int y, int width, int height) override {
    Fl_Window::resize(x, y, width, height);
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

void client_area::resize(int x, int y, int width, int height) {
  Fl_Widget::resize(x, y, width, height);
  winsys_window* w = rec_;
  width = std::max(width, 1);
  height = std::max(height, 1);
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
  if (winsys_window* w = static_cast<native_window*>(widget)->rec) winsys_send(w, winsys_msg_close, 0, 0);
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
  if (v.enabled != 0) s->activate(); else s->deactivate();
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
    if ((w->style & winfltk_popup) != 0) n->border(0);
    n->size(w->width + n->right(), w->height + n->top() + n->bottom());
    if (w->placed != 0) n->position(w->x + owner_x(w), w->y + owner_y(w));
    if ((w->style & winfltk_fixed) == 0) n->size_range(1, 1);
    n->layout();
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
      case 1: case 3: case 5: n->show(); break;
      case 2: n->hide(); break;
      case 4: n->iconize(); break;
      default: break;
    }
    if (w->visible != 0 && w->minimized == 0) n->client->redraw();
  }

  void move(winsys_window* w, int32_t x, int32_t y, int32_t width, int32_t height) override {
    native_window* n = native_of(w);
    w->x = x;
    w->y = y;
    n->resize(x + owner_x(w), y + owner_y(w), width + n->right(), height + n->top() + n->bottom());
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
    if (items == nullptr) {
      if (n->bar == nullptr) return;
      n->remove(n->bar);
      Fl::delete_widget(n->bar);
      n->bar = nullptr;
    } else {
      if (n->bar == nullptr) {
        n->begin();
        n->bar = new Fl_Menu_Bar(0, 0, n->w(), menu_height);
        n->end();
      }
      fill_menu(n->bar, items);
    }
    // The client keeps its size; the window grows or shrinks by the bar.
    n->size(w->width + n->right(), w->height + n->top() + n->bottom());
    n->layout();
  }

  void pump(bool wait) override {
    if (painting) return;
    if (wait && any_shown())
      Fl::wait();
    else
      Fl::check();
  }

  void work_area(int32_t out[2]) override {
    int x, y, width, height;
    Fl::screen_work_area(x, y, width, height);
    out[0] = x + width;
    out[1] = y + height;
  }

  int32_t caption_height() override {
    for (Fl_Window* w = Fl::first_window(); w != nullptr; w = Fl::next_window(w))
      if (w->border() != 0) return w->decorated_h() - w->h();
    return 0;
  }

  void message(winsys_window*, const char* text, const char* title) override {
    fl_message_title(title);
    fl_message("%s", text);
  }

  bool question(winsys_window*, const char* text, const char* title) override {
    fl_message_title(title);
    return fl_choice("%s", "No", "Yes", nullptr, text) == 1;
  }

  bool file_dialog(winsys_window*, bool save, const char* extension, const char* directory,
                   const char* proposal, strings& out) override {
    Fl_Native_File_Chooser chooser;
    chooser.type(save ? Fl_Native_File_Chooser::BROWSE_SAVE_FILE
                      : Fl_Native_File_Chooser::BROWSE_FILE);
    std::string filter = *extension != 0 ? std::string("*.") + extension : std::string("*");
    chooser.filter(filter.c_str());
    if (*directory != 0) chooser.directory(directory);
    if (*proposal != 0) chooser.preset_file(proposal);
    if (save) chooser.options(Fl_Native_File_Chooser::SAVEAS_CONFIRM);
    if (chooser.show() != 0 || chooser.filename() == nullptr) return false;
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
    while (last_key == 0 && any_shown()) Fl::wait();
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

  static void fill_menu(Fl_Menu_Bar* bar, const winsys_menu_item* items) {
    bar->clear();
    std::string path[8];
    int depth = 0, last = -1;
    for (const winsys_menu_item* i = items; i->kind != winsys_menu_end; ++i) {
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
  if (n == nullptr || n->bar == nullptr) return false;
  const Fl_Menu_Item* items = n->bar->menu();
  for (int i = 0; i < n->bar->size(); ++i) {
    const Fl_Menu_Item& item = items[i];
    if (item.label() == nullptr || item.callback() != menu_callback) continue;
    if (reinterpret_cast<intptr_t>(item.user_data()) != command) continue;
    n->bar->picked(&item);
    return true;
  }
  return false;
}

bool winfltk_pixel(winsys_window* w, int32_t x, int32_t y, uint8_t rgb[3]) {
  native_window* n = native_of(w);
  if (n == nullptr || !n->shown() || x < 0 || y < 0 || x >= w->width || y >= w->height) return false;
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
