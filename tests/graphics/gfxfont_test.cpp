// Stroke fonts: metrics, placement, the built-in glyphs, the font file and its damage.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <set>
#include <sstream>

#include "gfx_fixture.h"
#include "graphics/gfxfont.h"
#include "test_support.h"

namespace {

// A font record from its parts: per character (code, advance, lowest, highest, strokes).
struct glyph {
  int code, advance, lo, hi;
  std::vector<uint8_t> strokes;
};
std::vector<uint8_t> make_font(int baseline, int spacing, const std::vector<glyph>& glyphs) {
  std::vector<uint8_t> f(gfxfont_strokes, 0), area;
  f[0] = 'F', f[1] = 'N', f[8] = static_cast<uint8_t>(baseline), f[9] = 16;
  f[10] = static_cast<uint8_t>(spacing);
  std::vector<uint16_t> off(129, 0);
  for (int c = 0; c < 128; ++c) {
    off[static_cast<size_t>(c)] = static_cast<uint16_t>(area.size());
    for (const glyph& g : glyphs)
      if (g.code == c) {
        area.insert(area.end(), g.strokes.begin(), g.strokes.end());
        f[static_cast<size_t>(gfxfont_lows + c)] = static_cast<uint8_t>(g.lo);
        f[static_cast<size_t>(gfxfont_highs + c)] = static_cast<uint8_t>(g.hi);
        f[static_cast<size_t>(gfxfont_advances + c)] = static_cast<uint8_t>(g.advance);
      }
  }
  off[128] = static_cast<uint16_t>(area.size());
  for (size_t c = 0; c <= 128; ++c) {
    f[gfxfont_offsets + 2 * c] = static_cast<uint8_t>(off[c] & 0xFF);
    f[gfxfont_offsets + 2 * c + 1] = static_cast<uint8_t>(off[c] >> 8);
  }
  f.insert(f.end(), area.begin(), area.end());
  f[2] = static_cast<uint8_t>(f.size() & 0xFF), f[3] = static_cast<uint8_t>(f.size() >> 8);
  return f;
}

// A font file holding each record at the entry of its number.
std::string font_file(const std::vector<std::pair<int, std::vector<uint8_t>>>& fonts) {
  std::string bytes(512, '\0');
  for (auto& [k, rec] : fonts) {
    size_t at = (bytes.size() + 15) / 16 * 16;
    bytes.resize(at, '\0');
    bytes[static_cast<size_t>(2 * (k - 1))] = static_cast<char>((at / 16) & 0xFF);
    bytes[static_cast<size_t>(2 * (k - 1) + 1)] = static_cast<char>((at / 16) >> 8);
    bytes.append(rec.begin(), rec.end());
  }
  return bytes;
}

// 'A' advance 100 from y 20 to 200, 'B' advance 60 from 0 to 150, a space; baseline 40,
// spacing 10.
std::vector<uint8_t> small_font() {
  return make_font(40, 10,
                   {{'A', 100, 20, 200, {2, 0, 20, 100, 200}},
                    {'B', 60, 0, 150, {0x83, 0, 0, 60, 0, 30, 150}},
                    {' ', 50, 40, 40, {0}}});
}

class Fonts : public GfxTest {
 protected:
  void TearDown() override {
    GfxTest::TearDown();
    gfxdat_fontfile("gfx.zsf");
  }
  scratch_dir dir{"fonts"};
  void use_file(const std::string& bytes) { gfxdat_fontfile(dir.write("gfx.zsf", bytes).c_str()); }
};

TEST_F(Fonts, MetricsOfASmallFont) {
  use_file(font_file({{5, small_font()}}));
  uint16_t w = window(400, 400);
  VIEWREC& r = rec(w);
  textfont(r, 5);
  altfont(r, 1);
  float s[4];
  getsize(r, s, "AB", 2);
  EXPECT_EQ(std::vector<float>(s, s + 4), (std::vector<float>{100 + 10 + 60, 200, 160, 40}));
  // A character without strokes is measured as the space.
  getsize(r, s, "Z", 1);
  EXPECT_EQ(s[0], 50);
  // "~" takes the next character from the alternate font and is not drawn itself.
  const uint8_t* one = gfxfont_loaded(1);
  getsize(r, s, "A~A", 3);
  EXPECT_EQ(s[0], 100 + 10 + one[gfxfont_advances + 'A']);
  EXPECT_EQ(gfx_textuniform(w, static_cast<uint16_t>(80)), 0);
  getsize(r, s, "AB", 2);
  EXPECT_EQ(s[0], 160);
  EXPECT_EQ(gfx_textuniform(w, static_cast<uint8_t>('?')), 80);
  EXPECT_EQ(r.uniform, 100);
  gfx_textuniform(w, static_cast<uint8_t>(0));

  // The centre moves the origin along the baseline and across it, through T.
  struct {
    float cx, cy, dx, dy;
  } cases[] = {{0, 0, 0, 0}, {0.5, 0, -85, 0}, {1, 1, -170, -160}, {0, -1, 0, 40}};
  for (auto c : cases) {
    gfx_textcenter(w, c.cx, c.cy);
    points o{0.5, 0.5};
    getorigin(r, o, "AB", 2);
    EXPECT_NEAR(o.x, 0.5 + c.dx * r.ttransform[0], 1e-6) << c.cx;
    EXPECT_NEAR(o.y, 0.5 + c.dy * r.ttransform[3], 1e-6) << c.cy;
  }
}

TEST_F(Fonts, TextSizeAndRotation) {
  uint16_t w = window(400, 400), wide = window(600, 400);
  for (uint16_t v : {w, wide}) EXPECT_EQ(rec(v).charpixels, 10) << "40 lines of a 400-pixel view";
  VIEWREC& r = rec(w);
  textfont(r, 1);
  // A character of the whole cell is a 40th of the view's height.
  EXPECT_FLOAT_EQ(r.tfontmatrix[3] * 256, 1 / 40.0f);
  EXPECT_FLOAT_EQ(r.tfontmatrix[0] * 256, 1 / 40.0f);
  gfx_textsize(w, 20, 2);
  EXPECT_EQ(r.charpixels, 20);
  float d0 = r.tfontmatrix[0], d3 = r.tfontmatrix[3];
  EXPECT_FLOAT_EQ(d0, 2 * d3);
  gfx_textangle(w, 90);
  EXPECT_NEAR(r.ttransform[0], 0, 1e-7);
  EXPECT_NEAR(r.ttransform[1], d0, 1e-7);
  EXPECT_NEAR(r.ttransform[2], -d3, 1e-7);
  EXPECT_NEAR(r.ttransform[3], 0, 1e-7);
  gfx_textdir(w, pointd{0, 0}, pointd{-1, 0});
  EXPECT_FLOAT_EQ(r.tangle, 180);
  EXPECT_NEAR(r.ttransform[0], -d0, 1e-7);

  // Equal points and a view without width leave the text state as it was.
  float before[4];
  std::memcpy(before, r.ttransform, sizeof before);
  size_t recorded = records(w).size();
  gfx_textdir(w, pointd{0.3, 0.3}, pointd{0.3, 0.3});
  EXPECT_EQ(std::memcmp(before, r.ttransform, sizeof before), 0);
  EXPECT_FLOAT_EQ(r.tangle, 180);
  uint16_t thin = gfx_newview(w, 0.5, 0, 0.5, 1, 0);
  gfx_textsize(thin, 5, 1);
  EXPECT_EQ(rec(thin).tlines, 20);
  EXPECT_EQ(records(thin).size(), 0u);
  EXPECT_EQ(records(w).size(), recorded);
}

// A stroke character of the whole cell is 1/n of the view's height in every view: in one
// taller than wide (the legend beside a plot) as in a wide one, where the height is one
// relative unit. The text's ink in a 200 by 400 view, 20 lines of aspect 1, is as tall as
// in a 400 by 400 view and as wide as it is tall there.
TEST_F(Fonts, AStrokeCellIsAnNthOfTheViewsHeightAlsoInATallView) {
  uint16_t square = window(400, 400), tall = window(200, 400);
  struct ink {
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  };
  auto ink_of = [&](uint16_t v) {
    gfx_scaleview(v, 0, 0, 1, 1);
    gfx_textsize(v, 20, 1);
    gfx_textcenter(v, 0, 0);
    const size_t from = dev(v).log.size();
    gfx_drawtext(v, pointd{0.1, 0.5}, "H");
    ink b;
    for (size_t i = from; i < dev(v).log.size(); ++i) {
      std::istringstream in(dev(v).log[i]);
      std::string op;
      in >> op;
      if (op != "polyline") continue;
      int32_t x, y;
      while (in >> x >> y)
        b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x), b.y0 = std::min(b.y0, y),
        b.y1 = std::max(b.y1, y);
    }
    return b;
  };
  const ink s = ink_of(square), t = ink_of(tall);
  ASSERT_LT(s.y0, s.y1);
  // Logical units: both views' height is 16384; the tall one is 8192 wide.
  EXPECT_NEAR(t.y1 - t.y0, s.y1 - s.y0, 2);
  EXPECT_NEAR(t.x1 - t.x0, s.x1 - s.x0, 2);
  // The H is 12 of the grid's units high in a cell of 256 / 12 of them: 12 * 12 / 256 of a
  // 20th of 16384 logical units.
  EXPECT_NEAR(s.y1 - s.y0, 12.0 * 12 / 256 * 16384 / 20, 2);
}

TEST_F(Fonts, StrokeTextIsRecordedAsPolylinesAndPolygons) {
  uint16_t w = window(400, 400);
  for (int16_t font : std::initializer_list<int16_t>{1, 2}) {
    gfx_textfont(w, font);
    gfx_textfill(w, font == 2);
    size_t from = records(w).size();
    gfx_drawtext(w, pointd{0.1, 0.5}, "Hello, 42!");
    std::set<int> ops;
    auto all = records(w);
    for (size_t i = from; i < all.size(); ++i) ops.insert(all[i]->op);
    EXPECT_EQ(ops, (font == 1 ? std::set<int>{5} : std::set<int>{6})) << font;
    EXPECT_GT(all.size() - from, 10u);
  }
}

TEST_F(Fonts, EveryBuiltInGlyphLiesInItsCell) {
  gfxfont2_register();
  for (uint16_t k : std::initializer_list<uint16_t>{1, 2}) {
    const uint8_t* f = gfxfont_loaded(k);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(gfxfont_check(f, gfxfont_size(f)), nullptr);
    EXPECT_EQ(f[8], k == 1 ? 54 : 59);
    EXPECT_EQ(f[9], 16);
    EXPECT_EQ(f[10], k == 1 ? 50 : 25);
    for (int c = 0; c < 128; ++c) {
      int at = gfxfont_offset(f, c), end = gfxfont_offset(f, c + 1);
      EXPECT_EQ(at < end, c >= 32 && c <= 126) << c;
      int lo = 256, hi = -1;
      bool filled = false;
      while (at < end) {
        int n = f[gfxfont_strokes + at] & 0x7F;
        filled |= (f[gfxfont_strokes + at] & 0x80) != 0;
        for (int i = 0; i < n; ++i) {
          int x = f[gfxfont_strokes + at + 1 + 2 * i], y = f[gfxfont_strokes + at + 2 + 2 * i];
          EXPECT_LE(x, f[gfxfont_advances + c]) << k << " " << static_cast<char>(c);
          lo = std::min(lo, y), hi = std::max(hi, y);
        }
        at += 1 + 2 * n;
      }
      if (hi >= 0) {
        EXPECT_EQ(lo, f[gfxfont_lows + c]);
        EXPECT_EQ(hi, f[gfxfont_highs + c]);
        EXPECT_LE(hi, 255);
        EXPECT_EQ(filled, k == 2) << static_cast<char>(c);
      }
    }
  }
  EXPECT_EQ(gfxfont_loaded(3), gfxfont_loaded(2));
}

TEST_F(Fonts, BuiltInRecordsLoadBackFromAFile) {
  gfxfont2_register();
  auto record = [](uint16_t k) {
    const uint8_t* f = gfxfont_loaded(k);
    return std::vector<uint8_t>(f, f + gfxfont_size(f));
  };
  use_file(font_file({{4, record(1)}, {9, record(2)}}));
  uint16_t w = window(400, 400);
  for (auto [k, like] : {std::pair<int16_t, uint16_t>{4, 1}, {9, 2}}) {
    gfx_textfont(w, k);
    EXPECT_EQ(rec(w).font, k);
    EXPECT_EQ(record(static_cast<uint16_t>(k)), record(like));
    float a[4], b[4];
    getsize(rec(w), a, "Quorvex ~x", 10);
    gfx_textfont(w, static_cast<int16_t>(like));
    getsize(rec(w), b, "Quorvex ~x", 10);
    EXPECT_EQ(std::vector<float>(a, a + 4), std::vector<float>(b, b + 4));
  }
}

TEST_F(Fonts, AnAbsentFileOrNumberUsesFontOne) {
  gfxdat_fontfile((dir.path() + "/none.zsf").c_str());
  uint16_t w = window(400, 400);
  for (int16_t k : std::initializer_list<int16_t>{7, 300, -2}) {
    gfx_textfont(w, k);
    EXPECT_EQ(rec(w).font, 1);
    EXPECT_EQ(rec(w).fontptr, gfxfont_loaded(1));
    EXPECT_EQ(records(w).back()->op, gfx_op_textfont);
    EXPECT_EQ(records(w).back()->color, static_cast<uint8_t>(k));
  }
  // A number beyond the header is absent even when a file exists.
  use_file(font_file({{5, small_font()}}));
  gfx_textfont(w, 257);
  EXPECT_EQ(rec(w).font, 1);
}

TEST_F(Fonts, AMissingEntryOrDamagedRecordIsFatal) {
  auto damaged = [](int at, uint8_t value) {
    std::vector<uint8_t> f = small_font();
    f[static_cast<size_t>(at)] = value;
    return f;
  };
  std::vector<uint8_t> good = small_font();
  struct {
    const char* what;
    std::string file;
    int16_t font;
  } cases[] = {
      {"no entry", font_file({{5, good}}), 7},
      {"no FN", font_file({{5, damaged(0, 'X')}}), 5},
      {"offsets out of order", font_file({{5, damaged(gfxfont_offsets + 2 * 'A', 40)}}), 5},
      {"offset past the record", font_file({{5, damaged(gfxfont_offsets + 2 * 128, 200)}}), 5},
      {"segment past its character", font_file({{5, damaged(gfxfont_strokes, 9)}}), 5},
      {"record cut short", font_file({{5, good}}).substr(0, 512 + 600), 5},
  };
  uint16_t w = window(400, 400);
  for (auto& c : cases) {
    use_file(c.file);
    std::string path = dir.path() + "/gfx.zsf";
    EXPECT_EQ(fatal_message([&] { gfx_textfont(w, c.font); }),
              "INVALID FONT FILE : " + path + " IN announce_0")
        << c.what;
  }
  EXPECT_EQ(gfxfont_loaded_count(), 3);
}

TEST_F(Fonts, TwentyOneFontsLoad) {
  std::vector<std::pair<int, std::vector<uint8_t>>> fonts;
  for (int k = 4; k <= 24; ++k) fonts.push_back({k, small_font()});
  use_file(font_file(fonts));
  uint16_t w = window(400, 400);
  for (int16_t k = 4; k <= 24; ++k) {
    gfx_textfont(w, k);
    EXPECT_EQ(rec(w).font, k);
  }
  EXPECT_EQ(gfxfont_loaded_count(), 24);
  for (uint16_t k = 4; k <= 24; ++k) EXPECT_NE(gfxfont_loaded(k), nullptr);
}

}  // namespace
