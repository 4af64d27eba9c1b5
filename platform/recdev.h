// recdev: a drawing device that logs every call, one line of text per call, in logical
// units. It is the device of batch checks and unit tests.
#pragma once

#include <string>
#include <vector>

#include "platform/gfxdev.h"

class recdev : public gfxdev {
 public:
  recdev(int32_t width, int32_t height) : width_(width), height_(height) {}
  // Lines such as "line 0 0 16384 0" or "color 3 0 0 0 0", oldest first.
  std::vector<std::string> log;
  // The palette index of the last colour call, the colour every drawing is made in.
  uint8_t current = 0;
  // The last text style as "kind height angle cx cy": state, not a drawing, so not logged.
  std::string style;
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

  void mapping(const gfxdev_mapping& m) override;
  void pen(int32_t width) override;
  void color(uint8_t index, uint8_t red, uint8_t green, uint8_t blue, uint8_t mode) override;
  void clip(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override;
  void fullclip() override;
  void clear() override;
  void moveto(int32_t x, int32_t y) override;
  void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override;
  void rectfill(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override;
  void ellipse(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override;
  void arc(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t sx, int32_t sy, int32_t ex,
           int32_t ey) override;
  void polyline(const pointl_list& l) override;
  void polyfill(const pointl_list& l) override;
  void dot(int32_t x, int32_t y) override;
  void flood(int32_t x, int32_t y, uint8_t boundary) override;
  void textstyle(uint8_t kind, int32_t height, float angle, float cx, float cy) override;
  void text(const char* text, int32_t length) override;
  void bitmap(int32_t x, int32_t y, const char* name) override;
  bool tile(const char* name) override;
  bool page(int32_t width, int32_t height) override;
  bool endpage() override;
  bool finish(uint16_t kind) override;

 private:
  void put(const char* name, std::initializer_list<int32_t> values);
  int32_t width_, height_;
};

// Window and export makers that make recording devices (an export is named by its file).
gfxdev* recdev_window(int32_t width, int32_t height);
gfxdev* recdev_export(const char* name, uint16_t kind, int32_t width, int32_t height);
gfxdev* recdev_print(const char* name);
