// gfx1d: contour levels, the colour of a level, and the level and band legends.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "graphics/gfx.h"
#include "graphics/gfx1d.h"
#include "graphics/gfxfont.h"
#include "runtime/vem.h"

static void put_level(vectord& levels, double v) { vectord_one_more(levels, v); }

int32_t gfx1d_getlevels(double a, double b, uint16_t n, vectord& levels, uint8_t enclose) {
  VEM_TRACE("gfx1d_getlevels_0");
  gfx1d_ticks t{};
  gfx1d_ticker(a, b, n, 0.01f, t);
  double s = t.mantissa * t.power;
  if (enclose != 0) {
    if (t.first * s > std::min(a, b)) --t.first;
    if (t.last * s < std::max(a, b)) ++t.last;
  }
  levels.length = 0;
  if (t.first > t.last) {
    put_level(levels, a);
  } else {
    vectord_resize(levels, 0, t.last - t.first + 1);
    for (int32_t k = t.first; k <= t.last; ++k) put_level(levels, k * s);
  }
  return levels.length;
}

int32_t gfx1d_getlnlevels(double a, double b, uint16_t n, vectord& levels, uint8_t enclose) {
  VEM_TRACE("gfx1d_getlnlevels_0");
  if (!(b > 0) || !std::isfinite(b)) return gfx1d_getlevels(a, b, n, levels, enclose);
  double lo = std::max(a, 1e-18 * b);
  gfx1d_ticks t{};
  gfx1d_logticker(std::log(lo), std::log(b), n, t);
  levels.length = 0;
  double previous = b;
  bool above = false;
  for (int32_t k = t.first; !above && (k <= t.last || enclose != 0); ++k) {
    for (int32_t j = 1; j <= gfx1d_log_count(t.loglevel) && !above; ++j) {
      double v = std::exp(k * 2.302585092994046 + gfx1d_log_offset(t.loglevel, j));
      if (v >= lo) {
        // With enclose, the last value below the range comes first.
        if (enclose != 0 && previous < lo) put_level(levels, previous);
        put_level(levels, v);
      }
      previous = v;
      above = v > b;
    }
  }
  return levels.length;
}

uint8_t gfx1d_tablecolor(const gfx1d& frame, int32_t i, int32_t n) {
  if (frame.reversed != 0) i = n - i + 1;
  int32_t m = frame.ramplimit;
  if (n > 0) m = std::min<int32_t>(n, frame.ramplimit);
  double step = std::max(1.0, static_cast<double>(frame.rampcount) / std::max(m, 1));
  int32_t k = static_cast<int32_t>((i - 1) * step);
  if (frame.rampcount > 0) k %= frame.rampcount;
  if (k < 0) k += frame.rampcount;
  return static_cast<uint8_t>(frame.rampbase + k);
}

uint8_t gfx1d_tablecolor(uint16_t view, const gfx1d& frame, int32_t i, int32_t n) {
  uint8_t c = gfx1d_tablecolor(frame, i, n);
  gfx_setcolor(view, c);
  return c;
}

char gfx1d_tag_char(int32_t i) { return static_cast<char>(i <= 26 ? 96 + i : (i + 38) % 256); }

char gfx1d_hex_char(int32_t i) { return static_cast<char>(i <= 9 ? '0' + i : 55 + i); }

int32_t scale_size(double value) {
  double a = std::fabs(value);
  if (a == 0 || (a >= 0.1 && a <= 999.99902)) return 0;
  if (a > 999.99902) return static_cast<int32_t>(std::log10(a));
  return -1 - static_cast<int32_t>(std::fabs(std::log10(a)));
}

// ---- Legends -----------------------------------------------------------------------------

// The number of a legend row: rounded to the digits shown, then written with them.
static void number_text(strings& s, double value, int32_t digits, int32_t scale) {
  double p = std::pow(10.0, digits - scale);
  if (std::fabs(p * value) < 1e9) value = std::round(value * p) / p;
  if (scale == 0)
    strings_formatreal(s, value, digits, false, false);
  else
    strings_formatreal(s, value, digits + 3, true, false);
}

static void num_label(uint16_t view, float y, float x1, float x2, const char* text,
                      const strings& number) {
  gfx_textcenter(view, 0, 0);
  gfx_drawprinttext(view, pointd{x1, y}, text);
  gfx_textcenter(view, 1, 0);
  gfx_drawprinttext(view, pointd{x2, y}, number);
  gfx_textcenter(view, 0, 0);
}

static void band_label(uint16_t view, float y, float x, const strings& number) {
  gfx_textcenter(view, 1, 0.5f);
  gfx_drawprinttext(view, pointd{x, y}, number);
  gfx_textcenter(view, 0, 0);
}

// What both legends share: the table units, the digits and scale of the numbers, the
// title rows and the columns.
struct legend {
  uint16_t view;
  const gfx1d& frame;
  uint8_t each_scaled;
  float N, w;
  int16_t digits = 4;
  int32_t scale = 0;
  double factor = 1;
  float x1 = 1, xr;                // start of the column and end of its values
  float next_x1 = 0, next_xr = 0;  // the same of the second column
  bool two_columns = false, second = false;
  uint16_t uniform = 0;

  legend(uint16_t v, const gfx1d& f, const vectord& levels, uint8_t each, const strings& title,
         const strings& subtitle)
      : view(v), frame(f), each_scaled(each) {
    gfx_textfont(view, frame.font);
    int32_t n = levels.length;
    double big = n > 0 ? std::max(std::fabs(levels(n)), std::fabs(levels(1))) : 0;
    if (n > 1) {
      double spacing = (levels(n) - levels(1)) / (n - 1);
      // Equal levels have no spacing to measure the digits by.
      if (spacing > 0 && big > 0)
        digits = static_cast<int16_t>(
            std::clamp(std::trunc(std::log10(big / spacing) + 2.999999), 4.0, 18.0));
    }
    if (each_scaled == 0) {
      scale = scale_size(big);
      factor = std::pow(10.0, -scale);
    }
    // The digits count columns, and a value below 1 spends two of them on "0.": levels
    // finer than the columns show would read alike. The digits grow until neighbouring
    // levels read apart.
    strings a{}, b{};
    strings_scope hold_a(a), hold_b(b);
    for (bool alike = true; alike && digits < 18;) {
      alike = false;
      for (int32_t i = 2; i <= n && !alike; ++i) {
        number(a, levels(i - 1));
        number(b, levels(i));
        alike = levels(i) != levels(i - 1) && strings_compare(a, b) == 0;
      }
      if (alike) ++digits;
    }
    pointd rel{};
    gfx_askrelsize(view, rel);
    N = frame.namesize;
    w = static_cast<float>(rel.x / rel.y * N / frame.nameaspect);
    xr = w > 10 ? w / 2 : w;
    gfx_scaleview(view, 0, 0, w, N);
    gfx_textsize(view, N / 1.2f, frame.nameaspect);
    uniform = gfx_textuniform(view, uint16_t{0});
    gfx_setcolor(view, frame.labelcolor);
    gfx_textcenter(view, 0, 0);
    if (title.length > 0) fitted(pointd{1, N - 2.0}, strings_text(title));
    if (subtitle.length > 0) fitted(pointd{1, N - 3.0}, strings_text(subtitle));
    gfx_drawline(view, 1, N - 3.5, w, N - 3.5);
  }
  // A text from at, written smaller when it would run to the view's right edge (a long
  // plot statement as the title).
  void fitted(const pointd& at, const char* text) const {
    const double room = w - 0.5 - at.x, wide = width(text);
    if (!(wide > room && room > 0)) {
      gfx_drawprinttext(view, at, text);
      return;
    }
    double size[2];
    gfx_asktsize(view, size);
    gfx_textsize(view, static_cast<float>(size[0] * wide / room), static_cast<float>(size[1]));
    gfx_drawprinttext(view, at, text);
    gfx_textsize(view, static_cast<float>(size[0]), static_cast<float>(size[1]));
  }
  // The number of a row as it is written: each scaled by its own scale, or all by the
  // common one.
  void number(strings& s, double value) const {
    if (each_scaled != 0)
      number_text(s, value, digits, scale_size(value));
    else
      number_text(s, value * factor, digits, scale);
  }
  // The room a text of the rows takes, in table units: its width as stroke text, and a
  // fifth more for the sans device font, whose letters run wider. The blanks a number is
  // written with in front take no room: it is justified to its right end.
  double width(const char* text) const {
    while (*text == ' ') ++text;
    return 1.2 * gfx_textlength(view, text);
  }
  const char* scale_text(char (&text)[32]) const {
    std::snprintf(text, sizeof text, "Scale = E%d", scale);
    return text;
  }

  // The columns of rows rows, the widest of them (label, gap and number) widest units
  // across; first rows fit in the first column above row 4 and all of them above the
  // bottom. A table wider than 10 units has two columns, the values of the first ending at
  // half its width, or as much further as its widest row needs; the last column ends half a
  // unit short of the view's right edge, so that the edge cuts no number. When two columns
  // of the widest row do not fit, the table keeps to one column if its rows fit in it down
  // to the bottom, else its rows are written smaller until they fit.
  void columns(double widest, int32_t rows, int32_t first, int32_t all) {
    const float right = w - 0.5f, half = w / 2;
    const float end = static_cast<float>(std::max<double>(half, 1 + widest));
    double shrink = 1;
    if (w > 10 && rows > first) {
      if (right - end - 1 >= widest) {
        two_columns = true;
        xr = end;
        next_x1 = end + 1;
        next_xr = right;
      } else if (rows <= all && end <= right) {
        xr = end;
      } else {
        two_columns = true;
        xr = half;
        next_x1 = half + 1;
        next_xr = right;
        if (widest > 0) shrink = (half - 1.5) / widest;
      }
    } else {
      xr = w > 10 ? std::min(right, end) : right;
      // A table of no rows (a legend of its title alone) has nothing to shrink.
      if (widest > 0) shrink = (xr - 1) / widest;
    }
    if (shrink < 1)
      gfx_textsize(view, static_cast<float>(N / 1.2 / std::max(shrink, 0.5)), frame.nameaspect);
  }
  // The second column starts when a first-column row drops below 4; true when it did.
  bool next_column(float& y, float top) {
    if (!two_columns || second || y >= 4) return false;
    second = true;
    x1 = next_x1;
    xr = next_xr;
    y = top;
    return true;
  }
  void row(float y, const char* text, double value) const {
    strings s{};
    strings_scope hold(s);
    number(s, value);
    num_label(view, y, x1, xr, text, s);
  }
  void boundary(float y, double value) const {
    strings s{};
    strings_scope hold(s);
    number(s, value);
    gfx_drawline(view, x1 + 2.0, y, x1 + 3.0, y);
    band_label(view, y, xr, s);
  }
  // The scale row at y (a band table puts it half a row lower, below the number centred on
  // the last boundary), smaller when it is wider than the room left in its column.
  void finish(float y) const {
    if (scale != 0) {
      char text[32];
      gfx_setcolor(view, frame.labelcolor);
      gfx_textcenter(view, 0, 0);
      fitted(pointd{x1, y}, scale_text(text));
    }
    gfx_textuniform(view, uniform);
  }
};

// The rows from the top down to 4 and to the bottom: y = top, top - 1, ... at or above the
// row the first column ends at (a band table's boundary goes on below it once) and at or
// above the lowest row that still shows whole.
int32_t rows_down_to(float top, float lowest) {
  return top >= lowest ? static_cast<int32_t>(std::floor(top - lowest)) + 1 : 0;
}

void gfx1d_level_table(uint16_t view, const gfx1d& frame, const vectord& levels, uint8_t extremes,
                       uint8_t each_scaled, double min, double max, const strings& title,
                       const strings& subtitle) {
  VEM_TRACE("gfx1d_level_table_0");
  legend L(view, frame, levels, each_scaled, title, subtitle);
  const float top = L.N - 5;
  int32_t n = levels.length;
  // Every row measured before the columns are laid out.
  double widest = 0;
  int32_t rows = 0;
  strings s{};
  strings_scope hold(s);
  auto measure = [&](const char* text, double value) {
    L.number(s, value);
    widest = std::max(widest, L.width(text) + 0.5 + L.width(strings_text(s)));
    ++rows;
  };
  if (extremes != 0) measure("max", max);
  for (int32_t i = n; i >= 1; --i) {
    const char text[4] = {gfx1d_tag_char(i), ' ', ':', '\0'};
    measure(text, levels(i));
  }
  if (extremes != 0) measure("min", min);
  if (L.scale != 0) ++rows;
  L.columns(widest, rows, rows_down_to(top, 4), rows_down_to(top, 0.2f));
  float y = top;
  auto row = [&](const char* text, double value) {
    L.next_column(y, top);
    L.row(y, text, value);
    y -= 1;
  };
  if (extremes != 0) row("max", max);
  for (int32_t i = n; i >= 1; --i) {
    gfx1d_tablecolor(view, frame, i, n);
    const char text[4] = {gfx1d_tag_char(i), ' ', ':', '\0'};
    row(text, levels(i));
  }
  gfx_setcolor(view, frame.labelcolor);
  if (extremes != 0) row("min", min);
  L.finish(y);
}

void gfx1d_band_table(uint16_t view, const gfx1d& frame, const vectord& levels, uint8_t,
                      uint8_t each_scaled, double, double, const strings& title,
                      const strings& subtitle) {
  VEM_TRACE("gfx1d_band_table_0");
  legend L(view, frame, levels, each_scaled, title, subtitle);
  const float top = L.N - 4.5f;
  int32_t n = levels.length;
  // A boundary takes the swatch and its tick, three units, then its number.
  double widest = 0;
  strings s{};
  strings_scope hold(s);
  for (int32_t i = 1; i <= n; ++i) {
    L.number(s, levels(i));
    widest = std::max(widest, 3.5 + L.width(strings_text(s)));
  }
  const int32_t rows = n + (L.scale != 0 ? 2 : 0);
  L.columns(widest, rows, rows_down_to(top, 4) + 1, rows_down_to(top, 0.5f));
  float y = top;
  if (n > 0) L.boundary(y, levels(n));
  for (int32_t i = n - 1; i >= 1; --i) {
    y -= 1;
    gfx1d_tablecolor(view, frame, i, n - 1);
    gfx_fillrect(view, rectd{L.x1, y, L.x1 + 2.0, y + 1.0});
    gfx_setcolor(view, frame.labelcolor);
    L.boundary(y, levels(i));
    // The next column starts again with the boundary just drawn.
    if (i > 1 && L.next_column(y, top)) L.boundary(y, levels(i));
  }
  L.finish(y - 1.5f);
}
