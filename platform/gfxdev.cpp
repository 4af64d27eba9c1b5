// gfxdev: the drawing device interface, the device that draws nothing, and the makers.
#include "platform/gfxdev.h"

#include <algorithm>

// Gives each device call a default that draws nothing, so a device overrides only what it
// supports. It also keeps the process-wide state behind device creation: one maker each for
// windows, exports and prints, a release hook and the last error text. Setters swap a maker, and
// the make functions forward to whichever is in force. The caller owns the device it gets and ends
// it with gfxdev_release.
pointl gfxdev_pixel(const gfxdev_mapping& m, int32_t x, int32_t y) {
  double sx = static_cast<double>(m.width) / std::max(m.xext, 1);
  double sy = static_cast<double>(m.height) / std::max(m.yext, 1);
  // The smaller scale fits both axes: 1000 by 1000 units in 200 by 100 pixels give 0.2 and 0.1, so
  // 0.1 is used.
  double s = std::min(sx, sy);
  int32_t px = static_cast<int32_t>(x * s);
  // Flips the axis: with height 100 and scale 0.1, y = 0 lands on row 99, and y = 1000 on row -1,
  // which the clamp brings to 0.
  int32_t py = m.height - 1 - static_cast<int32_t>(y * s);
  // The inner max keeps the upper bound at 0 or more for an empty client area; std::clamp needs
  // its bounds in order.
  return pointl{std::clamp(px, 0, std::max(m.width - 1, 0)),
                std::clamp(py, 0, std::max(m.height - 1, 0))};
}

gfxdev::~gfxdev() = default;
void gfxdev::mapping(const gfxdev_mapping&) {}
void gfxdev::pen(int32_t) {}
void gfxdev::color(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t) {}
void gfxdev::clip(int32_t, int32_t, int32_t, int32_t) {}
void gfxdev::fullclip() {}
void gfxdev::clear() {}
void gfxdev::moveto(int32_t, int32_t) {}
void gfxdev::line(int32_t, int32_t, int32_t, int32_t) {}
void gfxdev::rectfill(int32_t, int32_t, int32_t, int32_t) {}
void gfxdev::ellipse(int32_t, int32_t, int32_t, int32_t) {}
void gfxdev::arc(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void gfxdev::polyline(const pointl_list&) {}
void gfxdev::polyfill(const pointl_list&) {}
void gfxdev::dot(int32_t, int32_t) {}
void gfxdev::flood(int32_t, int32_t, uint8_t) {}
void gfxdev::textstyle(uint8_t, int32_t, float, float, float) {}
void gfxdev::text(const char*, int32_t) {}
int32_t gfxdev::text_width(const char*, int32_t) { return 0; }
void gfxdev::bitmap(int32_t, int32_t, const char*) {}
bool gfxdev::tile(const char*) { return false; }
bool gfxdev::page(int32_t, int32_t) { return true; }
bool gfxdev::endpage() { return true; }
bool gfxdev::finish(uint16_t) { return true; }

static gfxdev* plain_window(int32_t, int32_t) { return new gfxdev(); }
static gfxdev* no_export(const char*, uint16_t, int32_t, int32_t) { return nullptr; }

static gfxdev_window_maker window_maker = plain_window;
static gfxdev_export_maker export_maker = no_export;

// Sets both makers at once: null for one puts its default back rather than leaving the present
// one.
void gfxdev_set_makers(gfxdev_window_maker window, gfxdev_export_maker exporter) {
  window_maker = window != nullptr ? window : plain_window;
  export_maker = exporter != nullptr ? exporter : no_export;
}

gfxdev* gfxdev_make_window(int32_t width, int32_t height) { return window_maker(width, height); }

gfxdev* gfxdev_make_export(const char* name, uint16_t kind, int32_t width, int32_t height) {
  return export_maker(name, kind, width, height);
}

static gfxdev* no_print(const char*) { return nullptr; }
static gfxdev_print_maker print_maker = no_print;

void gfxdev_set_print_maker(gfxdev_print_maker maker) {
  print_maker = maker != nullptr ? maker : no_print;
}

gfxdev* gfxdev_make_print(const char* name) { return print_maker(name); }

void gfxdev_release(gfxdev* d) { delete d; }

static void (*release_hook)() = nullptr;
void gfxdev_set_release_hook(void (*hook)()) { release_hook = hook; }
// The hook stays set afterwards, so a second call runs it again.
void gfxdev_release_shared() {
  if (release_hook != nullptr) release_hook();
}

gfxdev_installed gfxdev_get_installed() {
  return {window_maker != plain_window ? window_maker : nullptr,
          export_maker != no_export ? export_maker : nullptr,
          print_maker != no_print ? print_maker : nullptr, release_hook};
}

static std::string last_error;
// The reference is to the one shared string, so a later gfxdev_set_error changes what a holder of
// it reads.
const std::string& gfxdev_error() { return last_error; }
void gfxdev_set_error(const std::string& text) { last_error = text; }
