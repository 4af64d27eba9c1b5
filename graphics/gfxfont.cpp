// gfxfont: the built-in stroke fonts, the font file, the text state of views and the
// drawing of stroke and device text.
#include "graphics/gfxfont.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "base/filio.h"
#include "graphics/gfx.h"
#include "graphics/gfxscren.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

// ---- The built-in fonts ------------------------------------------------------------------

static const char* const glyph_source[] = {
#include "graphics/strokefont.inc"
};

// How the grid of the source becomes font units: the light font draws the strokes, the
// heavy one a band of half-width `band` around every piece of a stroke.
struct font_style {
  uint8_t baseline, spacing;
  // xoff moves every point to the right and is added to the advance on both sides, which leaves
  // room for the band. A band of 0 means plain lines.
  int xoff, band;
};
constexpr int grid = 12;

// Collects the stroke bytes of one character and its lowest and highest y. The range starts out
// empty, so hi is still negative when no point was added.
struct glyph_build {
  std::vector<uint8_t> strokes;
  int lo = 256, hi = -1;
};

// Coordinates are stored as single unsigned bytes, so a value outside 0..255 is held at the limit
// instead of wrapping.
static uint8_t unit(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// Writes one segment: a byte with the point count in the low seven bits and the fill flag in the
// top bit, then an x and a y byte per point. A filled outline of five points starts with 0x85 and
// takes 11 bytes. A segment can hold at most 127 points.
static void put_segment(glyph_build& g, const std::vector<double>& xy, bool fill) {
  size_t n = xy.size() / 2;
  g.strokes.push_back(static_cast<uint8_t>((fill ? 0x80 : 0) | n));
  for (size_t i = 0; i < n; ++i) {
    uint8_t x = unit(xy[2 * i]), y = unit(xy[2 * i + 1]);
    g.strokes.push_back(x);
    g.strokes.push_back(y);
    g.lo = std::min<int>(g.lo, y);
    g.hi = std::max<int>(g.hi, y);
  }
}

// The points of one stroke in font units, band or line.
static void put_stroke(glyph_build& g, const std::vector<double>& xy, const font_style& s) {
  if (s.band == 0) {
    put_segment(g, xy, false);
    return;
  }
  // Each pair of neighbouring points becomes a closed outline of its own, five points with the
  // first repeated at the end. A stroke of a single point gives no outline.
  for (size_t i = 0; i + 3 < xy.size(); i += 2) {
    double x0 = xy[i], y0 = xy[i + 1], x1 = xy[i + 2], y1 = xy[i + 3];
    double len = std::hypot(x1 - x0, y1 - y0);
    // Two equal points have no direction, and the division by len would fail.
    if (len == 0) continue;
    // (dx, dy) is the unit direction and (nx, ny) the normal, as long as the band. Both ends are
    // pushed out by e so that neighbouring outlines overlap at a bend. With a band of 8, the piece
    // from (20, 60) to (44, 60) covers x 16.8 to 47.2, stored as 17 to 47, and y 52 to 68.
    double dx = (x1 - x0) / len, dy = (y1 - y0) / len, e = s.band / 2.5;
    double nx = -dy * s.band, ny = dx * s.band;
    x0 -= dx * e, y0 -= dy * e, x1 += dx * e, y1 += dy * e;
    put_segment(
        g,
        {x0 + nx, y0 + ny, x1 + nx, y1 + ny, x1 - nx, y1 - ny, x0 - nx, y0 - ny, x0 + nx, y0 + ny},
        true);
  }
}

// Builds a whole font record from the source lines. Header and stroke area grow separately and are
// joined at the end, when the offsets and the total size are known.
static std::vector<uint8_t> build_font(const font_style& s) {
  std::vector<uint8_t> head(gfxfont_strokes, 0), area;
  head[0] = 'F';
  head[1] = 'N';
  head[6] = head[7] = 1;
  head[8] = s.baseline;
  head[9] = 16;
  head[10] = s.spacing;
  std::vector<uint16_t> offset(129, 0);
  // The lines must stand in ascending character order, because the end of a character's strokes is
  // read as the start of the next one's.
  for (const char* line : glyph_source) {
    // A line has the character at index 1 and its width from index 3; then come x,y pairs, with
    // '|' between strokes.
    int c = static_cast<unsigned char>(line[1]);
    char* rest = nullptr;
    long width = std::strtol(line + 3, &rest, 10);
    glyph_build g;
    std::vector<double> xy;
    auto flush = [&] {
      if (!xy.empty()) put_stroke(g, xy, s);
      xy.clear();
    };
    for (const char* p = rest; *p != 0;) {
      if (*p == '|') {
        flush();
        ++p;
      } else if (*p == ' ') {
        ++p;
      } else {
        char* end = nullptr;
        double x = std::strtod(p, &end);
        // end + 1 steps over the single character between x and y.
        double y = std::strtod(end + 1, &end);
        // The grid point (2, 3) becomes (24, 90) in the light font and (36, 95) in the heavy one.
        xy.push_back(x * grid + s.xoff);
        xy.push_back(y * grid + s.baseline);
        p = end;
      }
    }
    flush();
    // A character without strokes (the space) is one empty segment.
    if (g.strokes.empty()) g.strokes.push_back(0);
    // Taken before the strokes are appended, so it is the position of the character's first byte.
    offset[static_cast<size_t>(c)] = static_cast<uint16_t>(area.size());
    area.insert(area.end(), g.strokes.begin(), g.strokes.end());
    head[static_cast<size_t>(gfxfont_lows + c)] =
        g.hi < 0 ? s.baseline : static_cast<uint8_t>(g.lo);
    // A character without points gets the baseline as both its lowest and highest y, so it adds no
    // height when text is measured.
    head[static_cast<size_t>(gfxfont_highs + c)] =
        g.hi < 0 ? s.baseline : static_cast<uint8_t>(g.hi);
    // A width of 4 gives an advance of 48 in the light font and 72 in the heavy one.
    head[static_cast<size_t>(gfxfont_advances + c)] =
        static_cast<uint8_t>(width * grid + 2 * s.xoff);
  }
  // Characters without a line own no bytes: their offset is the next character's.
  uint16_t next = static_cast<uint16_t>(area.size());
  // The extra entry 128 marks the end of the area, so character 127 has an end like the others.
  offset[128] = next;
  // Going downwards lets a run of missing characters all take the offset of the next one that
  // exists. Their start then equals their end, which is how each_char recognises them.
  for (int c = 127; c >= 0; --c) {
    bool drawn = false;
    for (const char* line : glyph_source) drawn |= static_cast<unsigned char>(line[1]) == c;
    if (drawn)
      next = offset[static_cast<size_t>(c)];
    else
      offset[static_cast<size_t>(c)] = next;
  }
  // Offsets are stored low byte first: 300 becomes 44 and 1.
  for (int c = 0; c <= 128; ++c) {
    head[static_cast<size_t>(gfxfont_offsets + 2 * c)] =
        static_cast<uint8_t>(offset[static_cast<size_t>(c)] & 0xFF);
    head[static_cast<size_t>(gfxfont_offsets + 2 * c + 1)] =
        static_cast<uint8_t>(offset[static_cast<size_t>(c)] >> 8);
  }
  head.insert(head.end(), area.begin(), area.end());
  // The size counts header and strokes together and has to fit 16 bits, as do the offsets.
  size_t size = head.size();
  head[2] = static_cast<uint8_t>(size & 0xFF);
  head[3] = static_cast<uint8_t>(size >> 8);
  return head;
}

// The font table and the views keep raw pointers into these vectors, so they must not be resized
// once they are built.
static std::vector<uint8_t> light, heavy;

int gfxfont2_register() {
  VEM_TRACE("gfxfont2");
  if (light.empty()) {
    light = build_font(font_style{54, 50, 0, 0});
    heavy = build_font(font_style{59, 25, 12, 8});
    light[4] = 1;
    heavy[4] = 2;
  }
  return 0;
}

// ---- The loaded-font table and the font file ---------------------------------------------

struct loaded_font {
  uint16_t number;
  // The table owns the record only when bytes is not 0; the built-in records belong to the vectors
  // light and heavy.
  uint8_t* record;
  int32_t bytes;  // of a record read from the file; 0 for a built-in one
};
// Grows as fonts are read: a font file may hold any number of them.
static std::vector<loaded_font> table;
static std::string font_file = "gfx.zsf";

void gfxdat_fontfile(const char* name) { font_file = name != nullptr ? name : ""; }

// An empty table means it is not set up yet, so after gfxfont_release the next font lookup puts
// the built-in fonts back. Numbers 2 and 3 share one record.
static void fill_table() {
  if (!table.empty()) return;
  gfxfont2_register();
  table.push_back({1, light.data(), 0});
  table.push_back({2, heavy.data(), 0});
  table.push_back({3, heavy.data(), 0});
}

// The pointer stays good while the table grows, because the entries hold pointers to the records
// and not the records themselves. It ends with gfxfont_release for a font read from the file.
const uint8_t* gfxfont_loaded(uint16_t number) {
  fill_table();
  for (const loaded_font& f : table)
    if (f.number == number) return f.record;
  return nullptr;
}

int gfxfont_loaded_count() { return static_cast<int>(table.size()); }

// Holds one segment at a time: gfx_textseg fills it and relstring transforms it in place.
static points_list text_work;

// Views must be finished with fonts from the file before this call, since fontptr and altfontptr
// point straight at the blocks dropped here.
void gfxfont_release() {
  for (loaded_font& f : table)
    if (f.bytes != 0) vem_block_drop(f.record, f.bytes);
  table.clear();
  points_free(text_work);
}

// Checks that the strokes of every character can be walked without leaving the record. The drawing
// code makes no such tests itself and relies on this one.
const char* gfxfont_check(const uint8_t* f, int32_t bytes) {
  if (bytes < gfxfont_strokes || f[0] != 'F' || f[1] != 'N') return "no font record";
  int32_t area = bytes - gfxfont_strokes;
  for (int c = 0; c < 128; ++c) {
    // Both ends are tested before any stroke byte is read, so the count byte below lies inside the
    // record. The end of character 127 is entry 128.
    int32_t at = gfxfont_offset(f, c), end = gfxfont_offset(f, c + 1);
    if (at > end) return "stroke offsets out of order";
    if (end > area) return "stroke offset past the record";
    // Every segment of the character lies inside the character's bytes.
    while (at < end) {
      // A segment takes 1 + 2n bytes, so one of 5 points moves at by 11. The walk must land
      // exactly on end.
      at += 1 + 2 * (f[gfxfont_strokes + at] & 0x7F);
      if (at > end) return "segment past its character";
    }
  }
  return nullptr;
}

[[noreturn]] static void announce(const char* prefix, const std::string& name) {
  VEM_TRACE("announce_0");
  vem_fatal_here(std::string(prefix) + name);
}

static void no_file_line() {
  if (FILE* f = debug_stream())
    std::fprintf(f, "FONT READ ERROR - NO FILE %s\n", font_file.c_str());
}

// The record of font k, read from the file when it is not loaded yet; `number` is the font
// actually used: 1 when the number is outside the file's header or the file is missing.
static const uint8_t* find_font(int32_t k, uint16_t& number, bool& read) {
  fill_table();
  read = false;
  number = static_cast<uint16_t>(k);
  // The range is tested before the cast; otherwise 65537 would wrap to 1 and find the wrong font.
  if (k >= 1 && k <= 65535)
    if (const uint8_t* f = gfxfont_loaded(static_cast<uint16_t>(k))) return f;
  // From here on the ways out without a file font return the light font, and number has to agree
  // with it.
  number = 1;
  // The file header has 512 bytes, two for each of the fonts 1 to 256.
  if (k < 1 || k > 256) {
    no_file_line();
    return light.data();
  }
  if (FILE* f = debug_stream()) std::fprintf(f, "OPEN STROKE FONT FILE %s\n", font_file.c_str());
  IOfile file{};
  uint8_t header[512];
  if (!filio_open_get(&file, 4096, font_file.c_str())) {
    strings_free(file.name);
    no_file_line();
    return light.data();
  }
  if (filio_get_block(&file, header, 512) != 512) {
    filio_close_get(&file);
    strings_free(file.name);
    no_file_line();
    return light.data();
  }
  // The entry gives the record's position in steps of 16 bytes: an entry of 32 means byte 512,
  // just after the header. Font 5 has its entry in bytes 8 and 9. An entry of 0 means there is no
  // such font.
  uint16_t entry = gfxfont_u16(header, 2 * (k - 1));
  // Zeroed so that the size below comes out as 0 when nothing was read.
  uint8_t head[6] = {0};
  bool good = entry != 0;
  if (good) {
    // The first six bytes are read to learn the record's size; the second seek goes back to read
    // it whole.
    filio_seek_file(&file, 16 * static_cast<int64_t>(entry));
    good = filio_get_block(&file, head, 6) == 6 && head[0] == 'F' && head[1] == 'N';
  }
  int32_t bytes = gfxfont_u16(head, 2);
  uint8_t* record = nullptr;
  if (good) {
    // At least one byte is taken, and the same size must be used when the block is dropped.
    vem_block_take(record, std::max(bytes, 1));
    filio_seek_file(&file, 16 * static_cast<int64_t>(entry));
    good =
        filio_get_block(&file, record, bytes) == bytes && gfxfont_check(record, bytes) == nullptr;
  }
  // The file is closed before the result is judged, so the fatal path leaves nothing open.
  filio_close_get(&file);
  strings_free(file.name);
  if (!good) {
    // announce does not return, so the code after this block always has a checked record.
    if (record != nullptr) vem_block_drop(record, std::max(bytes, 1));
    announce("INVALID FONT FILE : ", font_file);
  }
  // The size stored is never 0, which marks the record as one for gfxfont_release to drop. The
  // next request for this number finds it in the table.
  table.push_back({static_cast<uint16_t>(k), record, std::max(bytes, 1)});
  number = static_cast<uint16_t>(k);
  read = true;
  return record;
}

static const uint8_t* font_of(const void* p) { return static_cast<const uint8_t*>(p); }

void textfont(VIEWREC& r, int16_t k) {
  fill_table();
  if (r.permanent != 0) {
    next_save(&r, gfx_op_textfont);
    // The display list gets the number asked for, as a byte, while r.font gets the number
    // find_font settled on.
    gfx_last_record(r).color = static_cast<uint8_t>(k);
  }
  r.textchanged = 1;
  uint16_t number;
  bool read;
  const uint8_t* f = find_font(k, number, read);
  r.fontptr = const_cast<uint8_t*>(f);
  r.font = number;
  // The cell height in font units, 256 for the built-in fonts. textsize_state divides by it.
  r.fontcell = static_cast<int16_t>(16 * f[9]);
  if (read) r.uniform = 0;
}

// Adds no display-list record: the alternate font serves the stroke text, which relstring records
// as finished shapes.
void altfont(VIEWREC& r, int16_t k) {
  uint16_t number;
  bool read;
  const uint8_t* f = find_font(k, number, read);
  r.altfontptr = const_cast<uint8_t*>(f);
  r.altfont = number;
}

// The record a font field points to, found when the view has none yet.
static const uint8_t* font_field(void*& record, uint16_t number) {
  // The record found is stored back into the view's field, so the lookup happens once. A number of
  // 0 counts as font 1.
  if (record == nullptr) {
    uint16_t used;
    bool read;
    record = const_cast<uint8_t*>(find_font(number != 0 ? number : 1, used, read));
  }
  return font_of(record);
}
static const uint8_t* main_font(VIEWREC& r) { return font_field(r.fontptr, r.font); }
static const uint8_t* alt_font(VIEWREC& r) { return font_field(r.altfontptr, r.altfont); }

// ---- Text state --------------------------------------------------------------------------

void textrot(VIEWREC& r) {
  // The first two elements are where the font's x axis goes and the last two where its y axis
  // goes. The result is always computed from the unrotated tfontmatrix, so repeated turns do not
  // add up. At 90 degrees (d0, 0) becomes (0, d0) and (0, d3) becomes (-d3, 0).
  const float* d = r.tfontmatrix;
  float s = r.tsin, c = r.tcos;
  r.ttransform[0] = d[0] * c - d[1] * s;
  r.ttransform[1] = d[0] * s + d[1] * c;
  r.ttransform[2] = d[2] * c - d[3] * s;
  r.ttransform[3] = d[2] * s + d[3] * c;
}

bool textsize_state(VIEWREC& r, float n, float a) {
  int32_t w = r.PIXWID[0], h = r.PIXWID[1];
  // A size read from a damaged plot file may be anything: only finite lines and aspects
  // make a text size.
  if (!(std::isfinite(n) && std::isfinite(a)) || n == 0 || w == 0) return false;
  // The cell in user units: a view 10 units high with 20 lines has cells 0.5 high.
  r.charsize = points{static_cast<float>((r.USR.xhi - r.USR.xlo) * a / n),
                      static_cast<float>((r.USR.yhi - r.USR.ylo) / n)};
  r.tlines = n;
  r.taspect = a;
  // Without a font selected, the cell height of the built-in fonts is used.
  double f = r.fontcell != 0 ? r.fontcell : 256;
  double ah = std::abs(h), dw = w;
  // A cell is 1/n of the view's height. Relative units make the shorter side 1, so in a
  // view taller than wide (a legend beside a plot) the height is its relative height, and
  // a cell of 1/n relative unit would be 1/n of the width: text too small to read.
  double height = std::max<double>(r.RELBOX.yhi - r.RELBOX.ylo, 1);
  r.tfontmatrix[0] = static_cast<float>(ah * a / (dw * n * f));
  r.tfontmatrix[1] = r.tfontmatrix[2] = 0;
  r.tfontmatrix[3] = static_cast<float>(height / (n * f));
  textrot(r);
  // The view's height in device pixels: logical units times the window's pixels per unit.
  double per_unit = std::max(r.client[0], r.client[1]) / static_cast<double>(gfxscren_logical);
  double pixels = std::round(std::abs(h) * per_unit);
  // Held within the range of 16 bits, as a very small n would give a huge pixel size.
  r.charpixels = static_cast<int16_t>(std::clamp(pixels / n, -32768.0, 32767.0));
  r.textchanged = 1;
  return true;
}

void textcenter(VIEWREC& r, float cx, float cy) {
  r.tcenter = points{cx, cy};
  if (r.permanent != 0) {
    next_save(&r, gfx_op_textcenter);
    gfx_last_record(r).w = {cx, cy};
  }
}

// The callers must set tsin and tcos first, because textrot builds the drawing matrix from them.
static void record_angle(VIEWREC& r, float degrees) {
  textrot(r);
  if (r.permanent != 0) {
    next_save(&r, gfx_op_textangle);
    gfx_last_record(r).w = {degrees, 0};
  }
  r.textchanged = 1;
}

void gfx_textfont(uint16_t view, int16_t font) {
  if (VIEWREC* r = gfx_record_of(view)) textfont(*r, font);
}

void gfx_altfont(uint16_t view, int16_t font) {
  if (VIEWREC* r = gfx_record_of(view)) altfont(*r, font);
}

void gfx_textsize(uint16_t view, float lines, float aspect) {
  VIEWREC* r = gfx_record_of(view);
  // A refused size leaves the view alone and must not reach the display list either.
  if (r == nullptr || !textsize_state(*r, lines, aspect)) return;
  if (r->permanent != 0) {
    next_save(r, gfx_op_textsize);
    gfx_last_record(*r).w = {lines, aspect};
  }
}

void gfx_textangle(uint16_t view, float degrees) {
  VIEWREC* r = gfx_record_of(view);
  if (r == nullptr) return;
  // Brings the angle into 0..360 for the sine and cosine alone: -90 becomes 270 and 450 becomes
  // 90. The view and the display list keep the angle as given.
  double g = degrees;
  while (g < 0) g += 360;
  while (g > 360) g -= 360;
  constexpr double degree = std::numbers::pi / 180;
  r->tsin = static_cast<float>(std::sin(g * degree));
  r->tcos = static_cast<float>(std::cos(g * degree));
  r->tangle = degrees;
  record_angle(*r, degrees);
}

void gfx_textdir(uint16_t view, const pointd& from, const pointd& to) {
  VIEWREC* r = gfx_record_of(view);
  if (r == nullptr) return;
  double dx = to.x - from.x, dy = to.y - from.y, len = std::hypot(dx, dy);
  // Equal points give no direction: the text keeps the one it has.
  if (!(len > 0)) return;
  r->tangle = static_cast<float>(std::atan2(dy, dx) * 180 / M_PI);
  // Sine and cosine come straight from the vector's sides, so the angle in degrees is only there
  // to be stored and recorded.
  r->tsin = static_cast<float>(dy / len);
  r->tcos = static_cast<float>(dx / len);
  record_angle(*r, r->tangle);
}

void gfx_textdir(uint16_t view, const points& from, const points& to) {
  gfx_textdir(view, pointd{from.x, from.y}, pointd{to.x, to.y});
}

void gfx_textcenter(uint16_t view, float cx, float cy) {
  if (VIEWREC* r = gfx_record_of(view)) textcenter(*r, cx, cy);
}

void gfx_textfill(uint16_t view, bool on) {
  // 0x80 is the mask gfx_textseg looks for before it reports a segment as fillable.
  if (VIEWREC* r = gfx_record_of(view)) r->textfill = on ? 0x80 : 0;
}

uint16_t gfx_textuniform(uint16_t view, uint8_t mode) {
  VIEWREC* r = gfx_record_of(view);
  if (r == nullptr) return 0;
  uint16_t before = r->uniform;
  // This may have to find the font first, when the view has none yet. The width is copied from it
  // now and does not follow a later change of font.
  const uint8_t* f = main_font(*r);
  if (mode == 0) {
    r->uniform = 0;
  } else if (mode == '?') {
    uint16_t widest = 0;
    for (int c = 32; c <= 126; ++c) widest = std::max<uint16_t>(widest, f[gfxfont_advances + c]);
    r->uniform = widest;
  } else {
    r->uniform = f[gfxfont_advances + (mode & 0x7F)];
  }
  return before;
}

uint16_t gfx_textuniform(uint16_t view, uint16_t advance) {
  VIEWREC* r = gfx_record_of(view);
  if (r == nullptr) return 0;
  uint16_t before = r->uniform;
  r->uniform = advance;
  return before;
}

// ---- Measuring and drawing ---------------------------------------------------------------

// Walks the characters of the string with the font each is taken from: "~" takes the next
// one from the alternate font. A character without strokes stands as a space.
template <class F>
static void each_char(VIEWREC& r, const char* text, int32_t length, F&& visit) {
  const uint8_t* main = main_font(r);
  const uint8_t* alt = alt_font(r);
  for (int32_t i = 0; i < length; ++i) {
    const uint8_t* f = main;
    // A "~" at the very end has nothing to switch and is taken as itself. "a~b~" gives a from the
    // main font, b from the alternate one and a final ~ from the main one.
    if (text[i] == '~' && i + 1 < length) {
      f = alt;
      ++i;
    }
    // A font has 128 characters, so the top bit is dropped: byte 0xE9 is drawn as 0x69.
    int c = static_cast<unsigned char>(text[i]) & 0x7F;
    if (gfxfont_offset(f, c) == gfxfont_offset(f, c + 1)) c = ' ';
    visit(f, c);
  }
}

void getsize(VIEWREC& r, float out[4], const char* text, int32_t length) {
  float w = 0, last_spacing = 0;
  int count = 0, lo = 256, hi = 0;
  each_char(r, text, length, [&](const uint8_t* f, int c) {
    w += static_cast<float>(f[gfxfont_advances + c] + gfxfont_spacing(f));
    last_spacing = gfxfont_spacing(f);
    lo = std::min<int>(lo, f[gfxfont_lows + c]);
    hi = std::max<int>(hi, f[gfxfont_highs + c]);
    ++count;
  });
  if (count == 0) {
    out[0] = out[1] = out[2] = out[3] = 0;
    return;
  }
  // The gap after the last character does not count as text. Two characters with an advance of 48
  // and a spacing of 50 measure 48 + 50 + 48 = 146.
  w = r.uniform != 0 ? static_cast<float>(count * r.uniform) : w - last_spacing;
  // Height above and depth below are measured from the main font's baseline, for characters of the
  // alternate font as well.
  int b = gfxfont_baseline(main_font(r));
  out[0] = w;
  out[2] = static_cast<float>(hi - b);
  out[3] = static_cast<float>(b - lo);
  out[1] = out[2] + out[3];
}

void getorigin(VIEWREC& r, points& o, const char* text, int32_t length) {
  float s[4];
  getsize(r, s, text, length);
  // tcenter is a fraction of the text's size: 0.5 across a text 146 wide moves the origin back by
  // 73 units. A positive y counts in the height above the baseline, a negative one in the depth
  // below it. The shift is turned and scaled with the text.
  float x = r.tcenter.x * s[0], y = r.tcenter.y * (r.tcenter.y >= 0 ? s[2] : s[3]);
  const float* t = r.ttransform;
  o.x -= t[0] * x + t[2] * y;
  o.y -= t[1] * x + t[3] * y;
}

void getbaseline(VIEWREC& r, points& out, const char* text, int32_t length) {
  float s[4];
  getsize(r, s, text, length);
  out = points{r.ttransform[0] * s[0], r.ttransform[1] * s[0]};
}

bool gfx_textseg(const uint8_t* font, int32_t& index, points_list& out, const points& pen,
                 float baseline, uint16_t mask) {
  const uint8_t* seg = font + gfxfont_strokes + index;
  int32_t n = seg[0] & 0x7F;
  // The list grows but never shrinks, so capacity may exceed the count that is set next.
  if (out.capacity < n) points_resize(out, n, n);
  out.count = n;
  for (int32_t i = 0; i < n; ++i)
    out.data[i] = points{pen.x + seg[1 + 2 * i], seg[2 + 2 * i] - baseline};
  index += 1 + 2 * n;
  return (seg[0] & 0x80) != 0 && mask == 0x80;
}

void relstring(VIEWREC& r, const points& o, float b, const char* text, int32_t length,
               const float m[4]) {
  // The pen runs in font units along the baseline; size, angle and origin come in when the points
  // are transformed.
  float pen = 0;
  each_char(r, text, length, [&](const uint8_t* f, int c) {
    float width = f[gfxfont_advances + c], shift = 0, advance = width + gfxfont_spacing(f);
    if (r.uniform != 0) {
      // Centres the character in the uniform advance: a width of 48 in 72 is moved by 12.
      shift = (r.uniform - width) / 2;
      advance = r.uniform + gfxfont_spacing(f);
    }
    int32_t at = gfxfont_offset(f, c), end = gfxfont_offset(f, c + 1);
    while (at < end) {
      bool fill = gfx_textseg(f, at, text_work, points{pen + shift, 0}, b, r.textfill);
      // gfx_textseg has already moved at on, so skipping an empty segment, such as that of the
      // space, cannot stall the loop.
      if (text_work.count < 2) continue;
      for (int32_t i = 1; i <= text_work.count; ++i) rotate(text_work(i), m, text_work(i), o);
      if (fill)
        gfxscren_screenpolyfill(r, text_work.data, text_work.count);
      else
        gfxscren_screenpolyline(r, text_work.data, text_work.count);
      // The display list receives finished shapes, not characters, so a later change of font or
      // size does not alter them.
      if (r.permanent != 0) glpoly(r, text_work, fill ? gfx_op_polyfill : gfx_op_polyline);
    }
    pen += advance;
  });
}

static VIEWREC& text_view(uint16_t view) {
  getview(view);
  return *gfx_cur;
}

void gfx_drawtext(uint16_t view, const pointd& p, const char* text) {
  VEM_TRACE("gfx_drawtext_0");
  VIEWREC& r = text_view(view);
  // A view that never had a font gets font 1 for both roles, before anything is measured.
  if (r.fontptr == nullptr) {
    textfont(r, 1);
    altfont(r, 1);
  }
  int32_t n = static_cast<int32_t>(std::strlen(text));
  points o;
  mappoint(r, o, p);
  getorigin(r, o, text, n);
  relstring(r, o, gfxfont_baseline(main_font(r)), text, n, r.ttransform);
}
void gfx_drawtext(uint16_t view, const pointd& p, const strings& s) {
  gfx_drawtext(view, p, strings_text(s));
}

void gfx_printtext(uint16_t view, const pointd& p, const char* text) {
  VEM_TRACE("gfx_printtext_0");
  VIEWREC& r = text_view(view);
  // The move comes first: it puts the pen where the text starts and, in a permanent view, records
  // that point ahead of the text.
  gfx_moveto(view, p);
  // The record holds the length in 16 bits, so longer text is cut here, for the screen and the
  // record alike.
  int32_t n = static_cast<int32_t>(std::min<size_t>(std::strlen(text), 65535));
  gfxscren_screenprint(r, text, n);
  if (r.permanent == 0) return;
  next_save(&r, gfx_op_text);
  gfx_record& rec = gfx_last_record(r);
  // Empty text still takes a block of one byte. No terminating zero is copied; the length alone
  // marks the end.
  uint16_t capacity = static_cast<uint16_t>(std::max(n, 1));
  vem_block_take(rec.text.bytes, capacity);
  std::memcpy(rec.text.bytes, text, static_cast<size_t>(n));
  rec.text.length = static_cast<uint16_t>(n);
  rec.text.capacity = capacity;
}
void gfx_printtext(uint16_t view, const pointd& p, const strings& s) {
  gfx_printtext(view, p, strings_text(s));
}

// One switch for all views; it is not part of a view's state.
static uint8_t stroke_text = 0;
void gfx_setdrawtext(uint8_t on) { stroke_text = on; }

void gfx_drawprinttext(uint16_t view, const pointd& p, const char* text) {
  if (stroke_text != 0)
    gfx_drawtext(view, p, text);
  else
    gfx_printtext(view, p, text);
}
void gfx_drawprinttext(uint16_t view, const pointd& p, const strings& s) {
  gfx_drawprinttext(view, p, strings_text(s));
}

void gfx_textfit(uint16_t view, const pointd& p0, const pointd& p1, const pointd& p2,
                 const strings& s) {
  VEM_TRACE("gfx_textfit_0");
  VIEWREC& r = text_view(view);
  const char* text = strings_text(s);
  float size[4];
  getsize(r, size, text, s.length);
  // Both values are divisors below, so text with no width or nothing above the baseline is not
  // drawn.
  if (size[0] == 0 || size[2] == 0) return;
  points o, e1, e2;
  mappoint(r, o, p0);
  mappoint(r, e1, pointd{p1.x - p0.x, p1.y - p0.y});
  mappoint(r, e2, pointd{p2.x - p0.x, p2.y - p0.y});
  // Stretches the text so that its width covers e1 and its height above the baseline covers e2.
  // Parts below the baseline reach past that frame. The view's own text size and angle play no
  // part.
  float m[4] = {e1.x / size[0], e1.y / size[0], e2.x / size[2], e2.y / size[2]};
  relstring(r, o, gfxfont_baseline(main_font(r)), text, s.length, m);
}
void gfx_textfit(uint16_t view, const rectd& box, const strings& s) {
  gfx_textfit(view, pointd{box.xlo, box.ylo}, pointd{box.xhi, box.ylo}, pointd{box.xlo, box.yhi},
              s);
}

double gfx_textlength(uint16_t view, const char* text) {
  VIEWREC* r = gfx_record_of(view);
  if (r == nullptr || text == nullptr) return 0;
  points b;
  getbaseline(*r, b, text, static_cast<int32_t>(std::min<size_t>(std::strlen(text), 65535)));
  // Turns the baseline from mapped units back into user units, each axis by its own scale; an axis
  // with a scale of 0 adds nothing.
  const double x = r->SCALE.x != 0 ? b.x / r->SCALE.x : 0;
  const double y = r->SCALE.y != 0 ? b.y / r->SCALE.y : 0;
  return std::hypot(x, y);
}

void gfx_askcharsize(uint16_t view, double out[2]) {
  // For a view without a record out is left as it was, so the caller should set it beforehand.
  if (VIEWREC* r = gfx_record_of(view)) out[0] = r->charsize.x, out[1] = r->charsize.y;
}
void gfx_asktcenter(uint16_t view, double out[2]) {
  if (VIEWREC* r = gfx_record_of(view)) out[0] = r->tcenter.x, out[1] = r->tcenter.y;
}
void gfx_asktsize(uint16_t view, double out[2]) {
  if (VIEWREC* r = gfx_record_of(view)) out[0] = r->tlines, out[1] = r->taspect;
}
