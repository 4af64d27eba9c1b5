// The graphics package drawing through the Cairo device, with pictures decoded back from
// PNG (SVG and PDF pictures are first rendered by outside programs).
#pragma once

#include <cairo.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "gfx_fixture.h"
#include "platform/cairodev.h"
#include "test_support.h"

struct rgb {
  int r, g, b;
};

// A decoded picture; empty when it could not be read.
class picture {
 public:
  explicit picture(const std::string& png) : s_(cairo_image_surface_create_from_png(png.c_str())) {
    if (cairo_surface_status(s_) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s_);
      s_ = nullptr;
    }
  }
  ~picture() {
    if (s_ != nullptr) cairo_surface_destroy(s_);
  }
  picture(const picture&) = delete;
  picture& operator=(const picture&) = delete;
  bool ok() const { return s_ != nullptr; }
  int width() const { return cairo_image_surface_get_width(s_); }
  int height() const { return cairo_image_surface_get_height(s_); }
  rgb at(int x, int y) const {
    cairo_surface_flush(s_);
    const unsigned char* row =
        cairo_image_surface_get_data(s_) + y * cairo_image_surface_get_stride(s_);
    uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
    int a = static_cast<int>(p >> 24);
    rgb c{static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255),
          static_cast<int>(p & 255)};
    // A transparent pixel of a rendered page is the white paper under it.
    if (cairo_image_surface_get_format(s_) == CAIRO_FORMAT_ARGB32 && a < 255)
      c = rgb{c.r + 255 - a, c.g + 255 - a, c.b + 255 - a};
    return c;
  }
  // The pixel at a fraction of the width and of the height, y measured from the bottom.
  rgb frac(double fx, double fy) const {
    int x = std::min(width() - 1, static_cast<int>(fx * width()));
    int y = std::min(height() - 1, static_cast<int>((1 - fy) * height()));
    return at(x, std::max(y, 0));
  }

 private:
  cairo_surface_t* s_;
};

inline bool near(const rgb& a, const rgb& b, int tolerance = 8) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}
inline std::string text_of(const rgb& c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

inline bool have_program(const char* name) {
  std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}
inline bool run(const std::string& cmd) {
  return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0;
}

// The PNG of a picture file: as it is, or rendered at one pixel per point.
inline std::string as_png(const std::string& file) {
  std::string ext = file.substr(file.rfind('.') + 1);
  if (ext == "png") return file;
  std::string out = file + ".png";
  if (ext == "svg") run("rsvg-convert --dpi-x 72 --dpi-y 72 -o '" + out + "' '" + file + "'");
  if (ext == "pdf") {
    std::string stem = file + ".page";
    run("pdftoppm -png -r 72 -aa no -aaVector no -singlefile '" + file + "' '" + stem + "'");
    out = stem + ".png";
  }
  return out;
}

class CairoTest : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    cairodev_install();
    gfxdev_set_error("");
  }
  void TearDown() override {
    GfxTest::TearDown();
    gfxdev_set_print_maker(nullptr);
    gfxdev_set_release_hook(nullptr);
    cairodev_set_bitmap_dir(nullptr);
  }
  // Names in the directory, sorted.
  static std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
};
