// gfxscren: the screen driver of the graphics package over the window system (headless or
// on a screen): windows and their events, the message pump, the device mapping, the
// palette and the primitives that hand relative coordinates to a view's drawing device.
#pragma once

#include <cstdint>

#include "graphics/gfxview.h"

// ---- Events ------------------------------------------------------------------------------
enum : uint32_t {
  msg_close = 0,
  msg_destroy,
  msg_iconize,
  msg_key,
  msg_menu,
  msg_paint,
  msg_quit,
  msg_size,
  msg_hscroll,
  msg_vscroll,
};
using gfxscren_eventfunc = int32_t (*)(uint16_t view, uint32_t event, uint32_t a1, uint32_t a2);
void gfxscren_set_eventfuncs(gfxscren_eventfunc window, gfxscren_eventfunc edit);
// The procedure of every window: turns its messages into events of its view.
int32_t WindowFunc(winsys_window* w, uint8_t message, uint32_t wparam, uint32_t lparam);
// Handles the screen's events, waiting for one first when wait is set and a window is
// shown, then drains the queue. Headless it never blocks.
void gfxscren_dispatch(uint8_t wait);
int32_t gfxscren_screendefaultfunc(VIEWREC& r, uint32_t event, uint32_t a1, uint32_t a2);
bool gfxscren_screenwindowclass(gfx_class& k);
bool gfxscren_editwindowclass(gfx_class& k);
bool gfxscren_screenwindow(VIEWREC& r, const gfx_class& k, int16_t x, int16_t y, uint16_t width,
                           uint16_t height, const char* title);
void gfxscren_screenshowwindow(VIEWREC& r, uint8_t state);
void gfxscren_screenmovewindow(VIEWREC& r, uint16_t x, uint16_t y, uint16_t width, uint16_t height);
void gfxscren_screensetcaption(VIEWREC& r, const char* text);
void gfxscren_hscrollset(VIEWREC& r, int32_t min, int32_t max, int32_t page, int32_t pos);
void gfxscren_vscrollset(VIEWREC& r, int32_t min, int32_t max, int32_t page, int32_t pos);
void gfxscren_screenclose(VIEWREC& r);
void gfxscren_screenrelease();
void gfxscren_screenflags(uint16_t flags);
void gfxscren_printsetup(VIEWREC& r, uint8_t mode);

// ---- Mapping -----------------------------------------------------------------------------
constexpr int32_t gfxscren_logical = 16384;
void gfxscren_screenaspect(VIEWREC& r, int16_t width, int16_t height);
void isomapping(VIEWREC& r, gfxdev* d);
void dotmapping(VIEWREC& r, gfxdev* d);
void pixelize(pointl& out, const VIEWREC& r, const points& p);
void pixelize(pointl_list& out, const VIEWREC& r, const points* p, int32_t count);
void gfxscren_screenalign(const VIEWREC& r, points& p);
void gfxscren_screenpixsize(int32_t out[2], const VIEWREC& r);
void gfxscren_askscreen(int32_t out[2]);
int32_t gfxscren_askheader();

// ---- Palette -----------------------------------------------------------------------------
constexpr int gfxscren_palette_size = 43;
extern uint8_t gfxscren_rgb[48][3];
// The named colours, used by position; [11] is white and [12] black.
extern uint8_t gfxscren_colors[20];
// Builds the table, the ramp and the named colours (done once, before the first window).
void gfxscren_build_palette();
void gfxscren_create_pens(float width);
int32_t gfxscren_pen_width();
void gfxscren_screensetcolor(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void gfxscren_screensetcolorega(uint8_t index, uint8_t code);
void gfxscren_screenreadcolor(uint8_t index, uint8_t out[3]);
// A colour above 42 is reduced by 42 until it is at most 42.
uint8_t gfxscren_reduce(uint8_t color);
void gfxscren_screencolor(VIEWREC& r, uint8_t color);
void gfxscren_screencolor(VIEWREC& r, uint8_t color, uint8_t mode);
uint16_t gfxscren_current_color();

// ---- Primitives --------------------------------------------------------------------------
void gfxscren_screenclear(VIEWREC& r, uint8_t color);
void gfxscren_screenviewfill(VIEWREC& r);
void gfxscren_screenclip(VIEWREC& r, const rects& clip);
void gfxscren_screenfullclip(VIEWREC& r);
void gfxscren_screendot(VIEWREC& r, const points& p);
void gfxscren_screenmoveto(VIEWREC& r, const points& p);
void gfxscren_screenline(VIEWREC& r, const points& a, const points& b);
void gfxscren_screenrect(VIEWREC& r, const rects& box);
void gfxscren_screenrectfill(VIEWREC& r, const rects& box);
void gfxscren_screenellipse(VIEWREC& r, const rects& box);
void gfxscren_screenarc(VIEWREC& r, const rects& box, const points& start, const points& end);
void gfxscren_screenpolyline(VIEWREC& r, const points* p, int32_t count);
void gfxscren_screenpolyfill(VIEWREC& r, const points* p, int32_t count);
void gfxscren_screenflood(VIEWREC& r, const points& p, uint8_t boundary);
// Gives the device the view's font: the font number as its kind, the height of one of the
// view's lines in logical units, the text angle and the text centre.
void screendotfont(VIEWREC& r);
// Device text at the pen, in the view's font.
void gfxscren_screenprint(VIEWREC& r, const char* text, int32_t length);
void gfxscren_screendrawbitmap(VIEWREC& r, const rects& box, const char* name);
void gfxscren_screenflush(VIEWREC& r);
// The device an export draws into, made for the view's client size; null when none can be
// made. finish writes it and releases it.
gfxdev* gfxscren_exportstart(VIEWREC& r, const char* name, uint16_t kind);
bool gfxscren_exportfinish(VIEWREC& r, gfxdev* d, uint16_t kind);
// The file print jobs are written to (a PDF; "print.pdf" at first).
void gfxscren_printfile(const char* name);
const char* gfxscren_printname();
// Frees the driver's own lists; the package calls it when it closes.
void gfxscren_free_lists();
