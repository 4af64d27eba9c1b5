// gfxfont: stroke fonts and text. Stroke text is drawn as polylines and filled polygons
// (and recorded as such); device text goes to the drawing device and is recorded as text.
// Fonts 1 to 3 are built in; others are read on demand from the font file.
#pragma once

#include <cstdint>

#include "base/strings.h"
#include "graphics/gfxview.h"

// A stroke font record, the same bytes in the font file and in memory (u16 little-endian):
// "FN", the record size, the font number, two unread bytes, the baseline, the cell height
// in units of 16, the spacing, three unread bytes; 129 stroke offsets from the start of
// the stroke area; per character 0..127 the lowest y, the highest y and the advance width;
// then the stroke area.
constexpr int gfxfont_offsets = 14;
constexpr int gfxfont_lows = gfxfont_offsets + 129 * 2;
constexpr int gfxfont_highs = gfxfont_lows + 128;
constexpr int gfxfont_advances = gfxfont_highs + 128;
constexpr int gfxfont_strokes = gfxfont_advances + 128;

inline uint16_t gfxfont_u16(const uint8_t* f, int at) {
  return static_cast<uint16_t>(f[at] | f[at + 1] << 8);
}
inline uint16_t gfxfont_size(const uint8_t* f) { return gfxfont_u16(f, 2); }
inline uint8_t gfxfont_baseline(const uint8_t* f) { return f[8]; }
inline uint8_t gfxfont_spacing(const uint8_t* f) { return f[10]; }
inline uint16_t gfxfont_offset(const uint8_t* f, int c) {
  return gfxfont_u16(f, gfxfont_offsets + 2 * c);
}

// Builds the two built-in records (done once; the first font selection does it too).
int gfxfont2_register();
// The record of a font already in the loaded-font table, else null.
const uint8_t* gfxfont_loaded(uint16_t number);
int gfxfont_loaded_count();
// The font file read for fonts beyond the built-in ones ("gfx.zsf" at first).
void gfxdat_fontfile(const char* name);
// Frees the fonts read from the file and the text work list.
void gfxfont_release();
// Null when the record is sound, else what is wrong with it.
const char* gfxfont_check(const uint8_t* f, int32_t bytes);

// Internal operations on the view record.
void textfont(VIEWREC& r, int16_t font);
void altfont(VIEWREC& r, int16_t font);
// The text size without a display-list record; false (nothing changed) for 0 lines or a
// view without width.
bool textsize_state(VIEWREC& r, float lines, float aspect);
void textrot(VIEWREC& r);
void textcenter(VIEWREC& r, float cx, float cy);
// W, H, above, below of the string in font units.
void getsize(VIEWREC& r, float out[4], const char* text, int32_t length);
void getorigin(VIEWREC& r, points& o, const char* text, int32_t length);
void getbaseline(VIEWREC& r, points& out, const char* text, int32_t length);
void relstring(VIEWREC& r, const points& o, float baseline, const char* text, int32_t length,
               const float m[4]);
// The segment at byte index of the stroke area as points at the pen, y from the baseline;
// index moves past it. True when it is a fillable outline and mask is 0x80.
bool gfx_textseg(const uint8_t* font, int32_t& index, points_list& out, const points& pen,
                 float baseline, uint16_t mask);

void gfx_textfont(uint16_t view, int16_t font);
void gfx_altfont(uint16_t view, int16_t font);
void gfx_textsize(uint16_t view, float lines, float aspect);
void gfx_textangle(uint16_t view, float degrees);
void gfx_textdir(uint16_t view, const pointd& from, const pointd& to);
void gfx_textdir(uint16_t view, const points& from, const points& to);
void gfx_textcenter(uint16_t view, float cx, float cy);
void gfx_textfill(uint16_t view, bool on);
// Mode 0 proportional, '?' the widest character of 32..126, else that character's width.
uint16_t gfx_textuniform(uint16_t view, uint8_t mode);
uint16_t gfx_textuniform(uint16_t view, uint16_t advance);

void gfx_drawtext(uint16_t view, const pointd& p, const strings& s);
void gfx_drawtext(uint16_t view, const pointd& p, const char* text);
void gfx_printtext(uint16_t view, const pointd& p, const strings& s);
void gfx_printtext(uint16_t view, const pointd& p, const char* text);
// Stroke text when the stroke-text switch is on, else device text.
void gfx_drawprinttext(uint16_t view, const pointd& p, const strings& s);
void gfx_drawprinttext(uint16_t view, const pointd& p, const char* text);
void gfx_setdrawtext(uint8_t on);
// The baseline from p0 toward p1, the height toward p2.
void gfx_textfit(uint16_t view, const pointd& p0, const pointd& p1, const pointd& p2,
                 const strings& s);
void gfx_textfit(uint16_t view, const rectd& box, const strings& s);

void gfx_askcharsize(uint16_t view, double out[2]);
// The length of a text's baseline drawn as stroke text in the view's font, size and angle,
// in its user units; 0 for an invalid view. Device text in the sans font of the same
// height runs up to about a tenth longer.
double gfx_textlength(uint16_t view, const char* text);
void gfx_asktcenter(uint16_t view, double out[2]);
void gfx_asktsize(uint16_t view, double out[2]);
