// gfxview: the records inside the graphics package: views, window classes and display
// lists, and the helpers its modules share. Callers outside the package hold view numbers.
#pragma once

#include <cstdint>

#include "containers/pointd.h"
#include "containers/points.h"
#include "containers/rectd.h"
#include "containers/rects.h"
#include "platform/gfxdev.h"
#include "platform/winsys.h"

// ---- Display lists -----------------------------------------------------------------------
// Opcodes of display-list records.
enum : uint8_t {
  gfx_op_moveto = 0,
  gfx_op_lineto,
  gfx_op_rect,
  gfx_op_ellipse,
  gfx_op_fillrect,
  gfx_op_polyline,
  gfx_op_polyfill,
  gfx_op_flood,
  gfx_op_getimage,
  gfx_op_putimage,
  gfx_op_text,
  gfx_op_dot,
  gfx_op_arc,
  gfx_op_clip1,
  gfx_op_clip2,
  gfx_op_textsize,
  gfx_op_textcenter,
  gfx_op_textangle,
  gfx_op_textfont,
  gfx_op_end,
};

// One record in memory. Operands that own storage hold it here: the rectangle (4 floats,
// opcodes 2 and 4), rectangle, start and end (8 floats, opcodes 3 and 12; 3 keeps its last
// four zero), the points of opcodes 5 and 6, the text of opcode 10.
struct gfx_record {
  uint8_t op;
  uint8_t color;  // opcode 18: the font number; opcode 7: the fill colour
  uint8_t back;   // opcode 7: the boundary colour
  uint8_t second;
  union {
    struct {
      float x, y;
    } w;
    float* box;
    struct {
      int32_t count, capacity;
      points* data;
    } list;
    struct {
      uint16_t length, capacity;
      char* bytes;
    } text;
  };
};

constexpr int gfx_block_records = 256;
struct gfx_block {
  uint16_t count;
  gfx_block* next;
  gfx_record rec[gfx_block_records];
};

// ---- Views and window classes --------------------------------------------------------------
using gfx_classfunc = int32_t (*)(uint16_t view, uint32_t event, uint32_t a1, uint32_t a2);

struct gfx_class {
  gfx_classfunc func;
  strings name;
  void* driver;  // no class structure is needed without a screen
  uint32_t style;
  void* bitmap;
  const char* menu;  // the caller's names, may be null
  const char* bitmap_name;
};
constexpr uint32_t gfx_style_editor = 0x10000000u;

struct VIEWREC {
  winsys_window* window;  // driver: the window, or null
  gfxdev* dc;             // driver: the drawing device
  void* devfont;          // driver: the device font
  uintptr_t driver_word;
  uint16_t klass;
  uint16_t number;
  uint16_t owner;
  uint16_t parent, child, sibling;
  void* menu;
  uint8_t color, background, second, linestyle;
  rectd USR;
  rects CONTEXT;
  rects CLIPWIN;
  rects RELBOX;
  pointd SCALE;
  points PSCALE;
  points LASTREL;
  points LASTUSR;
  int32_t PIXWIN[4];
  int32_t PIXWID[2];
  int32_t client[2];
  int16_t pixelunit;
  uint8_t permanent;
  uint8_t hidden;
  uint8_t printing;
  uint8_t iconized;
  uint8_t closing;  // set while the view is being killed
  gfx_block* first;
  gfx_block* current;
  uint8_t textchanged;
  int16_t fontcell;
  uint16_t textfill;
  uint16_t font, altfont;
  uint16_t uniform;
  int16_t charpixels;
  points tcenter;
  points charsize;
  float tsin, tcos, tangle;
  float tlines, taspect;
  float ttransform[4];
  float tfontmatrix[4];
  void* fontptr;
  void* altfontptr;
};

// The view table (1-based, slot 0 unused) and the class table.
extern VIEWREC** gfx_views;
extern uint16_t gfx_view_capacity, gfx_view_count;
extern gfx_class** gfx_classes;
extern uint16_t gfx_class_capacity, gfx_class_count;
// The record of a valid view number, else null.
VIEWREC* gfx_record_of(uint16_t view);

// Makes the view current; an invalid number is the fatal "Bad View!".
bool getview(uint16_t view);
bool checkview(uint16_t view);
bool goodclass(uint16_t klass);
extern VIEWREC* gfx_cur;

void mappoint(const VIEWREC& r, points& out, const pointd& p);
void mappoint(const VIEWREC& r, points& out, double x, double y);
void maprect(const VIEWREC& r, rects& out, const rectd& u);
void maplist(const VIEWREC& r, points_list& out, const pointd_list& in);
void fixrect(rects& r);
void fixrect(rectd& r);
void limitrect(rects& r, const rects& limit);
void pixscale(VIEWREC& r);
void remap(uint16_t view);
void rotate(points& out, const float m[4], const points& p, const points& o);
void rotate(points_list& out, const float m[4], const points_list& in, const points& o);
void makerot2(float out[4], float a, float b, const float base[4]);
void nudge(const VIEWREC& r, points& out, const float m[4], const points& p, const points& o);

// Display lists.
uint16_t next_save(VIEWREC* r, uint8_t op);
gfx_record& gfx_last_record(VIEWREC& r);
void freelist(VIEWREC& r);
void forget(VIEWREC& r);
// Draws the lists of the view and of the views below it into d.
void replay(uint16_t view, gfxdev* d, uint8_t printing, uint8_t monochrome);
void glpoly(VIEWREC& r, const points_list& l, uint8_t op);
void glarc(VIEWREC& r, const rects& box, const points& start, const points& end);
void glfloodfill(VIEWREC& r, const points& p, uint8_t fill, uint8_t boundary);
// Frees what a record owns.
void gfx_record_free(gfx_record& rec);
// Dumps into the debug file.
void gfx_dbview(const VIEWREC& r, const char* label);
void gfxdat_showdb(const pointd& d, const points& s, const char* label);

// ---- The view stream ---------------------------------------------------------------------
// A record in the stream is 12 bytes, little-endian, with its payload after it; the bytes
// that hold a payload's address in memory are written as zero.
constexpr int gfx_stream_record = 12;
constexpr uint16_t gfx_stream_max_points = 65535;
// The 12 bytes of a record whose list or text header carries count and capacity (taken from
// the record for other opcodes).
void gfx_encode(const gfx_record& rec, uint8_t out[gfx_stream_record]);
void gfx_encode_list(const gfx_record& rec, uint16_t count, uint16_t capacity,
                     uint8_t out[gfx_stream_record]);
// The payload bytes that follow a record of the stream.
int32_t gfx_payload_bytes(const uint8_t in[gfx_stream_record]);
