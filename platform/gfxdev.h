// gfxdev: the drawing device behind a window or an exported picture.
// Every call takes logical units: x and y grow to the right and upward from (0, 0).
#pragma once

#include <cstdint>
#include <string>

#include "containers/pointl.h"

// The isotropic fit of a logical window of xext by yext units into a client area of width
// by height pixels: one scale for both axes, logical y = 0 on the bottom pixel row.
struct gfxdev_mapping {
  int32_t xext, yext;
  int32_t width, height;
};
// The pixel a logical point falls on; row 0 is the top row of the client area.
pointl gfxdev_pixel(const gfxdev_mapping& m, int32_t x, int32_t y);

// The base device draws nothing: a window without a drawing surface. Devices that draw
// override what they support.
class gfxdev {
 public:
  virtual ~gfxdev();
  virtual void mapping(const gfxdev_mapping& m);
  virtual void pen(int32_t width);
  // Selects a palette entry for lines, fills and text. mode: 0 copy, 1 and, 2 or, 3
  // exclusive or, 4 invert.
  virtual void color(uint8_t index, uint8_t red, uint8_t green, uint8_t blue, uint8_t mode);
  virtual void clip(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  virtual void fullclip();
  // Fills the whole client area in the selected colour.
  virtual void clear();
  virtual void moveto(int32_t x, int32_t y);
  virtual void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  virtual void rectfill(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  virtual void ellipse(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  // The arc of the ellipse in the box from the ray through the start point to the ray
  // through the end point, counter-clockwise.
  virtual void arc(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t sx, int32_t sy,
                   int32_t ex, int32_t ey);
  virtual void polyline(const pointl_list& l);
  // Filled by the even-odd rule, without outline.
  virtual void polyfill(const pointl_list& l);
  virtual void dot(int32_t x, int32_t y);
  virtual void flood(int32_t x, int32_t y, uint8_t boundary);
  // The font of later device text: kind 1 sans, 2 serif, others serif italic; height in
  // logical units; angle in degrees counter-clockwise. The text is placed so that the pen
  // lies at cx of its width and cy of its height above the baseline (below for cy < 0).
  virtual void textstyle(uint8_t kind, int32_t height, float angle, float cx, float cy);
  // Device text at the current position.
  virtual void text(const char* text, int32_t length);
  // How far device text of the font of textstyle advances, in logical units; 0 for a
  // device that cannot tell.
  virtual int32_t text_width(const char* text, int32_t length);
  // The named bitmap 1:1 in pixels, its top-left corner on the pixel of (x, y).
  virtual void bitmap(int32_t x, int32_t y, const char* name);
  // Covers the whole surface with copies of the named bitmap from the top-left corner;
  // false when the device has no such bitmap.
  virtual bool tile(const char* name);
  // A print device starts each page with the client size of the window printed on it and
  // ends it after the window's picture.
  virtual bool page(int32_t width, int32_t height);
  virtual bool endpage();
  // Ends an exported picture or a print job; false when it could not be written.
  virtual bool finish(uint16_t kind);
};

// Makes the device of a new window of the given client size; the default makes the base
// device. Exports ask the export maker, whose default makes none (the export fails).
using gfxdev_window_maker = gfxdev* (*)(int32_t width, int32_t height);
using gfxdev_export_maker = gfxdev* (*)(const char* name, uint16_t kind, int32_t width,
                                        int32_t height);
void gfxdev_set_makers(gfxdev_window_maker window, gfxdev_export_maker exporter);
gfxdev* gfxdev_make_window(int32_t width, int32_t height);
// nullptr when no export device can be made for the name and kind.
gfxdev* gfxdev_make_export(const char* name, uint16_t kind, int32_t width, int32_t height);
// The device of a print job written to the named file; by default none can be made.
using gfxdev_print_maker = gfxdev* (*)(const char* name);
void gfxdev_set_print_maker(gfxdev_print_maker maker);
gfxdev* gfxdev_make_print(const char* name);
void gfxdev_release(gfxdev* d);

// What the devices share (loaded bitmaps, say) is freed by the hook the device layer sets;
// the driver calls gfxdev_release_shared when it ends.
void gfxdev_set_release_hook(void (*hook)());
void gfxdev_release_shared();
// What the setters above installed: each is null while its default is in force (windows
// of the device that draws nothing, no export, no print, nothing shared to free).
struct gfxdev_installed {
  gfxdev_window_maker window;
  gfxdev_export_maker exporter;
  gfxdev_print_maker print;
  void (*release)();
};
gfxdev_installed gfxdev_get_installed();

// The last failure of a device to be made or written: "name: reason".
const std::string& gfxdev_error();
void gfxdev_set_error(const std::string& text);
