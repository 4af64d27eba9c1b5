// cairodev: the drawing device over Cairo. A window draws into an image of its client size;
// an export writes one picture as PNG, SVG or PDF; a print job writes a PDF of one page per
// window. Files are written through safefile: complete or not at all.
#pragma once

#include <cairo.h>

#include <string>

#include "base/safefile.h"
#include "platform/gfxdev.h"

// Export kinds: 0 (the enhanced metafile of the menus) writes SVG, 2 PNG, every other kind
// PDF.
constexpr uint16_t cairodev_svg = 0;
constexpr uint16_t cairodev_pdf = 1;
constexpr uint16_t cairodev_png = 2;
// The extension of the file a kind writes: "svg", "pdf" or "png".
const char* cairodev_extension(uint16_t kind);
// The name with its extension replaced by the kind's (an extension that already names the
// format, in any case, is kept).
std::string cairodev_file_name(const char* name, uint16_t kind);

class cairodev : public gfxdev {
 public:
  enum surface_kind { image, svg, pdf, print };
  // A window's image (no file), or a file of the kind opened at once; failed() tells.
  cairodev(surface_kind kind, int32_t width, int32_t height, const char* file);
  ~cairodev() override;
  bool failed() const { return cr_ == nullptr; }
  cairo_surface_t* surface() const { return surface_; }
  // The image of a window device as a PNG file.
  bool write_png(const char* file);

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
  void textstyle(uint8_t kind, int32_t height, float angle, float cx, float cy) override;
  void text(const char* text, int32_t length) override;
  int32_t text_width(const char* text, int32_t length) override;
  void bitmap(int32_t x, int32_t y, const char* name) override;
  bool tile(const char* name) override;
  bool page(int32_t width, int32_t height) override;
  bool endpage() override;
  bool finish(uint16_t kind) override;

 private:
  void make_context();
  void select_font();
  void set_matrix();
  void stroke();
  void set_size(int32_t width, int32_t height);
  bool close_file();
  surface_kind kind_;
  int32_t width_, height_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  safefile file_;
  std::string png_name_;  // an exported image: the file finish writes
  gfxdev_mapping map_{1, 1, 1, 1};
  double scale_ = 1;
  double pen_ = 16;
  double penx_ = 0, peny_ = 0;
  uint8_t font_kind_ = 1;
  double font_height_ = 0, font_angle_ = 0, font_cx_ = 0, font_cy_ = 0;
};

// Bitmaps are PNG files found by name in the bitmap directory (the current one when
// empty); ".png" is added to a name without an extension. Each name is loaded once and
// kept until the device layer is released.
void cairodev_set_bitmap_dir(const char* dir);
cairo_surface_t* cairodev_bitmap(const char* name);
int cairodev_bitmaps_loaded();
void cairodev_release_bitmaps();
// Frees the bitmaps and the font caches; only when no device is left.
void cairodev_release();

// Makers of window, export and print devices over Cairo; install sets all of them with the
// release hook. install_files sets the export and print makers with the release hook and
// leaves windows the device that draws nothing: the pictures and print jobs of a run
// without a screen, where a window is a record whose drawing only its display list keeps.
gfxdev* cairodev_window(int32_t width, int32_t height);
gfxdev* cairodev_export(const char* name, uint16_t kind, int32_t width, int32_t height);
gfxdev* cairodev_print(const char* name);
void cairodev_install();
void cairodev_install_files();
