// The level and band legends as a plot window shows them: in the legend view of a 640 x 480
// window, every text of the table (device text, measured with the sans font the Cairo
// device draws it in) stays inside the window, clear of its right edge and of every other
// text, for tables of one and of two columns, with common and with own scales, and with
// extremes as wide as the values get; no level is left out, and each reads apart from the
// others.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "gfx_fixture.h"
#include "graphics/gfx1d.h"
#include "graphics/gfxfont.h"

namespace {

struct shown {
  std::string text;
  int32_t x, y;  // the pen, logical units, y up
  int32_t height;
  float cx, cy;
};

// A device that keeps each text with the pen and the style it is drawn with.
class text_device : public gfxdev {
 public:
  std::vector<shown> texts;
  int32_t xext = 1, yext = 1;
  void mapping(const gfxdev_mapping& m) override { xext = m.xext, yext = m.yext; }
  void moveto(int32_t x, int32_t y) override { px_ = x, py_ = y; }
  void textstyle(uint8_t, int32_t height, float angle, float cx, float cy) override {
    height_ = height, cx_ = cx, cy_ = cy;
    EXPECT_EQ(angle, 0);
  }
  void text(const char* t, int32_t length) override {
    texts.push_back({std::string(t, static_cast<size_t>(length)), px_, py_, height_, cx_, cy_});
  }

 private:
  int32_t px_ = 0, py_ = 0, height_ = 0;
  float cx_ = 0, cy_ = 0;
};

text_device* last_device = nullptr;
gfxdev* make_text_device(int32_t, int32_t) { return last_device = new text_device(); }

// The ink of a text as the Cairo device lays it out: the sans font at the text's height,
// placed so that the pen lies at cx of its advance and cy of its height above the baseline.
// Up and down it is the body of the text, from its baseline to the height of its digits
// and capitals: rows of a table stand one row apart, and the descenders of g, j, p, q and y
// reach into the leading between rows, as in any table of text, up to the dot of an i
// below.
struct box {
  double x0, y0, x1, y1;
};
box ink_of(const shown& s) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, s.height);
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.text.c_str(), &e);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  const double above = -e.y_bearing, below = e.height + e.y_bearing;
  const double left = s.x - s.cx * e.x_advance;
  const double baseline = s.y - s.cy * (s.cy >= 0 ? above : below);
  const double body = std::min(above, 0.73 * s.height);
  return box{left + e.x_bearing, baseline, left + e.x_bearing + e.width, baseline + body};
}

class Legends : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    gfxdev_set_makers(make_text_device, recdev_export);
    gfx1d_init(frame);
    // The legend view of a plot window.
    win = window(640, 480);
    device = last_device;
    labels = gfx_newview(win, 0.9, 0.1, 1.35, 0.94, 0);
  }
  void TearDown() override {
    vectord_free(levels);
    GfxTest::TearDown();
  }
  // The texts of one table: inside the window, clear of each other; their count.
  size_t check_table() {
    std::vector<box> boxes;
    for (const shown& s : device->texts) {
      if (s.text.find_first_not_of(' ') == std::string::npos) continue;
      const box b = ink_of(s);
      EXPECT_GE(b.x0, 0) << s.text;
      EXPECT_LE(b.x1, device->xext - 0.1 * s.height)
          << s.text << " runs to the window's right edge";
      EXPECT_GE(b.y0, 0.1 * device->yext - 1) << s.text << " runs below the legend view";
      for (size_t k = 0; k < boxes.size(); ++k) {
        const box& o = boxes[k];
        const bool apart = b.x1 <= o.x0 || o.x1 <= b.x0 || b.y1 <= o.y0 || o.y1 <= b.y0;
        EXPECT_TRUE(apart) << "'" << s.text << "' over '" << device->texts[k].text << "'";
      }
      boxes.push_back(b);
    }
    return boxes.size();
  }
  void clear() {
    gfx_clearview(labels);
    device->texts.clear();
  }
  gfx1d frame{};
  uint16_t win = 0, labels = 0;
  text_device* device = nullptr;
  vectord levels{};
  strings title{}, none{};
};

struct table_case {
  const char* name;
  double lo, hi;  // the data
  bool logarithmic;
};

TEST_F(Legends, EveryTextOfATableStandsClearInsideTheWindow) {
  strings_copyto(title, "CONTOUR(TEMP)");
  const table_case cases[] = {
      {"23 levels of a heat plate", 0, 1.125, false},
      {"thousands, scaled, with a wide maximum", 0, 3410.67, false},
      {"many levels, two columns", -0.000123, 30000.1, false},
      {"negative values", -12.3456, 7.89, false},
      {"a narrow range far from 0: many digits", 3.40012, 3.41067, false},
      {"a narrow range of thousands", 3400.12, 3410.67, false},
      {"logarithmic levels, each scaled", 0.000987, 0.461, true},
      {"small values in fine steps", -0.00213, 0.153, false},
  };
  for (const table_case& c : cases) {
    for (int painted = 0; painted <= 1; ++painted) {
      SCOPED_TRACE(std::string(c.name) + (painted != 0 ? ", bands" : ", levels"));
      clear();
      if (c.logarithmic)
        gfx1d_getlnlevels(c.lo, c.hi, 15, levels, static_cast<uint8_t>(painted));
      else
        gfx1d_getlevels(c.lo, c.hi, 15, levels, static_cast<uint8_t>(painted));
      const uint8_t each = c.logarithmic ? 1 : 0;
      if (painted != 0)
        gfx1d_band_table(labels, frame, levels, 1, each, c.lo, c.hi, title, none);
      else
        gfx1d_level_table(labels, frame, levels, 1, each, c.lo, c.hi, title, none);
      const size_t n = check_table();
      // Every level reads apart from the others.
      std::set<std::string> numbers_shown;
      for (const shown& t : device->texts)
        if (t.text.find_first_of("0123456789") != std::string::npos &&
            t.text.find_first_of("aimnS") == std::string::npos)
          numbers_shown.insert(t.text);
      EXPECT_GE(numbers_shown.size(), static_cast<size_t>(levels.length));
      // The title and a number for every level (and the extremes in a level table); a
      // band table writes the boundary where its second column starts twice.
      const size_t numbers = painted != 0 ? n - 1 : (n - 1) / 2;
      EXPECT_GE(numbers, static_cast<size_t>(levels.length + (painted != 0 ? 0 : 2)));
    }
  }
  strings_free(title);
}

}  // namespace
