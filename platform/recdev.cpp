// recdev: the recording device.
#include "platform/recdev.h"

#include <cstdio>

// Writes each drawing call as one line of text into log, so a run can be checked by comparing
// strings. Calls with integers alone go through put, point lists through points_text, and calls
// with a string build their line themselves. Two calls also keep state: color sets the index that
// clear logs, and textstyle replaces style without adding a line.
void recdev::put(const char* name, std::initializer_list<int32_t> values) {
  std::string s = name;
  for (int32_t v : values) s += " " + std::to_string(v);
  log.push_back(std::move(s));
}

void recdev::mapping(const gfxdev_mapping& m) {
  put("mapping", {m.xext, m.yext, m.width, m.height});
}
void recdev::pen(int32_t width) { put("pen", {width}); }
void recdev::color(uint8_t index, uint8_t red, uint8_t green, uint8_t blue, uint8_t mode) {
  current = index;
  // The bytes widen to int32_t in the list, so index 65 is logged as "65" and not as a letter.
  put("color", {index, red, green, blue, mode});
}
void recdev::clip(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { put("clip", {x0, y0, x1, y1}); }
void recdev::fullclip() { put("fullclip", {}); }
void recdev::clear() { put("clear", {current}); }
void recdev::moveto(int32_t x, int32_t y) { put("moveto", {x, y}); }
void recdev::line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { put("line", {x0, y0, x1, y1}); }
void recdev::rectfill(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  put("rectfill", {x0, y0, x1, y1});
}
void recdev::ellipse(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  put("ellipse", {x0, y0, x1, y1});
}
void recdev::arc(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t sx, int32_t sy, int32_t ex,
                 int32_t ey) {
  put("arc", {x0, y0, x1, y1, sx, sy, ex, ey});
}

static std::string points_text(const char* name, const pointl_list& l) {
  std::string s = name;
  // Points count from 1 to count: (0, 0) and (5, 7) give "polyline 0 0 5 7", and an empty list
  // gives the name alone.
  for (int32_t i = 1; i <= l.count; ++i)
    s += " " + std::to_string(l(i).x) + " " + std::to_string(l(i).y);
  return s;
}

void recdev::polyline(const pointl_list& l) { log.push_back(points_text("polyline", l)); }
void recdev::polyfill(const pointl_list& l) { log.push_back(points_text("polyfill", l)); }
void recdev::dot(int32_t x, int32_t y) { put("dot", {x, y}); }
void recdev::flood(int32_t x, int32_t y, uint8_t boundary) { put("flood", {x, y, boundary}); }
void recdev::textstyle(uint8_t kind, int32_t height, float angle, float cx, float cy) {
  char s[96];
  // %g drops trailing zeros: kind 1, height 200, angle 90, cx 0.5 and cy 0 give "1 200 90 0.5 0".
  std::snprintf(s, sizeof s, "%d %d %g %g %g", kind, height, static_cast<double>(angle),
                static_cast<double>(cx), static_cast<double>(cy));
  style = s;
}
void recdev::text(const char* text, int32_t length) {
  // Exactly length bytes are taken, so the text needs no closing zero; a negative length would
  // turn into a huge size_t.
  log.push_back("text " + std::string(text, static_cast<size_t>(length)));
}
void recdev::bitmap(int32_t x, int32_t y, const char* name) {
  log.push_back("bitmap " + std::to_string(x) + " " + std::to_string(y) + " " + name);
}
// Reports success for any name, so a caller never takes the path for a missing bitmap here.
bool recdev::tile(const char* name) {
  log.push_back(std::string("tile ") + name);
  return true;
}
bool recdev::page(int32_t width, int32_t height) {
  put("page", {width, height});
  return true;
}
bool recdev::endpage() {
  put("endpage", {});
  return true;
}
bool recdev::finish(uint16_t kind) {
  put("finish", {kind});
  return true;
}

gfxdev* recdev_window(int32_t width, int32_t height) { return new recdev(width, height); }
// The name and kind are dropped here; the kind reaches the log only through finish.
gfxdev* recdev_export(const char*, uint16_t, int32_t width, int32_t height) {
  return new recdev(width, height);
}
// A print job has no size until page, which logs the size but leaves width() and height() at 1.
gfxdev* recdev_print(const char*) { return new recdev(1, 1); }
