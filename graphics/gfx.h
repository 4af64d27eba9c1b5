// gfx: the graphics package. Numbered views with user, relative and pixel coordinates,
// drawing primitives and colours, display lists that replay a view, the view stream of the
// plot file, and the message boxes. Without windows a message goes to standard error and a
// question is answered no.
#pragma once

#include <cstdint>

#include "base/filio.h"
#include "containers/pointd.h"
#include "containers/rectd.h"

// Whether a window system is present; the headless driver has none.
bool gfx_windowed();
void gfx_showmessage(uint16_t view, const char* text, const char* title);
// Non-zero for yes.
uint8_t gfx_yesnomessage(uint16_t view, const char* text, const char* title);

int gfx_register();

// ---- Window classes, windows and views -----------------------------------------------------
// The class function gets (view, event, argument 1, argument 2) for the windows of its class.
using gfx_eventfunc = int32_t (*)(uint16_t view, uint32_t event, uint32_t a1, uint32_t a2);

uint16_t gfx_newwindowclass(gfx_eventfunc func, const char* name, const char* menu,
                            const char* bitmap, const uint32_t* style);
uint16_t gfx_newwindowclass(gfx_eventfunc func, const char* name);
uint16_t gfx_newwindowclass(gfx_eventfunc func, const char* name, const char* menu);
uint16_t gfx_newwindowclass(gfx_eventfunc func, const char* name, const char* menu,
                            const char* bitmap);
uint16_t gfx_newwindowclass(gfx_eventfunc func, const char* name, const uint32_t* style);
uint16_t gfx_newwindowclass(gfx_eventfunc func, const char* name, const char* menu,
                            const uint32_t* style);

// x or y below 0 asks for the default position. Show modes: 1 the start-up state, 2 hidden,
// 3 shown, 4 minimized, 5 shown without activation.
uint16_t gfx_newwindow(uint16_t owner, uint16_t klass, int16_t x, int16_t y, uint16_t width,
                       uint16_t height, const char* title, uint8_t transient, uint8_t mode);
uint16_t gfx_newwindow(uint16_t owner, uint16_t klass, int16_t x, int16_t y, uint16_t width,
                       uint16_t height, const char* title, uint8_t transient);
uint16_t gfx_newwindow(uint16_t owner, uint16_t klass, uint16_t width, uint16_t height,
                       const char* title, uint8_t transient);
uint16_t newwindow(uint16_t klass, int16_t x, int16_t y, uint16_t width, uint16_t height,
                   const char* title, uint8_t transient);
uint16_t newwindow(uint16_t klass, uint16_t width, uint16_t height, const char* title,
                   uint8_t transient);
// A child view over the rectangle r of the parent's user coordinates, cut to the parent.
uint16_t gfx_newview(uint16_t parent, const rectd& r, uint8_t transient);
uint16_t gfx_newview(uint16_t parent, double x1, double y1, double x2, double y2,
                     uint8_t transient);
// Kills the view and every view below it; an inner view is first taken out of its
// parent's children.
void gfx_killview(uint16_t view);
void gfx_forget(uint16_t view);
void gfx_showwindow(uint16_t view, uint8_t mode);
void gfx_movewindow(uint16_t view, uint16_t x, uint16_t y, uint16_t width, uint16_t height);
bool gfx_ifvisible(uint16_t view);
void gfx_setreplay(bool on);
void gfx_gdebug(uint16_t flags);
void gfx_showview(uint16_t view);
void gfx_setcaption(uint16_t view, const char* text);
void gfx_scrollseth(uint16_t view, int32_t min, int32_t max, int32_t page, int32_t pos);
void gfx_scrollsetv(uint16_t view, int32_t min, int32_t max, int32_t page, int32_t pos);
int32_t gfx_defaultwinfunc(uint16_t view, uint32_t event, uint32_t a1, uint32_t a2);
// The event entries the driver calls for windows and for the editor window.
int32_t window_func(uint16_t view, uint32_t event, uint32_t a1, uint32_t a2);
int32_t edit_func(uint16_t view, uint32_t event, uint32_t a1, uint32_t a2);
// Closes every window, frees every view and class, and ends the driver.
void gfx_closegraph();

// ---- Scales and queries ------------------------------------------------------------------
// The user window becomes r, normalized in place; a zero width or height is ignored.
void gfx_scaleview(uint16_t view, rectd& r);
void gfx_scaleview(uint16_t view, double x1, double y1, double x2, double y2);
// The part a of the unit square shows b; both are normalized in place.
void gfx_scalerect(uint16_t view, rectd& a, rectd& b);
void gfx_asksize(uint16_t view, rectd& out);
void gfx_askrelsize(uint16_t view, pointd& out);
void gfx_askcontext(uint16_t view, rectd& out);
void gfx_askpixsize(uint16_t view, int32_t out[2]);
void gfx_askpos(uint16_t view, pointd& out, const pointd& p);
void gfx_askdot(uint16_t view);
void gfx_remappoint(uint16_t dest, pointd& out, uint16_t source, const pointd& p);
void gfx_remappoint(uint16_t dest, pointd& out, uint16_t source, double x, double y);

// ---- Drawing -----------------------------------------------------------------------------
void gfx_moveto(uint16_t view, const pointd& p);
void gfx_moveto(uint16_t view, double x, double y);
void gfx_drawto(uint16_t view, const pointd& p);
void gfx_drawto(uint16_t view, double x, double y);
void gfx_drawline(uint16_t view, const pointd& p, const pointd& q);
void gfx_drawline(uint16_t view, double x1, double y1, double x2, double y2);
void gfx_polyline(uint16_t view, const pointd_list& l);
void gfx_polyfill(uint16_t view, const pointd_list& l);
void gfx_drawrect(uint16_t view, const rectd& r);
void gfx_drawrect(uint16_t view, double x1, double y1, double x2, double y2);
void gfx_fillrect(uint16_t view, const rectd& r);
void gfx_drawellipse(uint16_t view, const rectd& r);
void gfx_drawarc(uint16_t view, const rectd& box, const pointd& start, const pointd& end);
// Angles in radians; the arc starts at p0 and is drawn as chords of at most about s.
void gfx_tracearc(uint16_t view, const pointd& p0, double a, double b, double t0, double d,
                  double s);
void gfx_drawdot(uint16_t view, const pointd& p);
void gfx_drawbitmap(uint16_t view, const rectd& r, const char* bitmap);
void gfx_clearview(uint16_t view, uint8_t background);
void gfx_clearview(uint16_t view);
void gfx_setclip(uint16_t view, const rectd& r);
void gfx_setclip(uint16_t view, double x1, double y1, double x2, double y2);
void gfx_fullclip(uint16_t view);
void gfx_setcolor(uint16_t view, uint8_t color);
void gfx_setcolor(uint16_t view, uint8_t color, uint8_t second);
// As the one-colour form, returning the colour before; 0 and nothing else for an invalid view.
uint8_t gfx_setcolor_returning(uint16_t view, uint8_t color);
void gfx_linestyle(uint16_t view, uint8_t style);
uint8_t gfx_limitcolor(uint8_t color, uint8_t count);
void gfx_setcolormap(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void gfx_setcolormap(uint8_t index, const uint8_t rgb[3]);
void gfx_readcolormap(uint8_t index, uint8_t out[3]);
void gfx_setcolormapega(uint8_t index, uint8_t code);
void gfx_gflush();

// ---- Display lists, export and the view stream -------------------------------------------
void gfx_replay(uint16_t view);
// Writes the window's picture through an export device; false when none could be made or
// it could not be written.
bool gfx_exportwindow(uint16_t view, const char* name, uint16_t kind);
// Prints the window on a page of the print job: the call with first set opens the job, the
// one with last set (window 0 prints nothing) writes it. black prints every colour but
// white in black. False when the job could not be opened or written.
bool gfx_printwindow(uint16_t view, uint8_t mode, uint8_t black, uint8_t first, uint8_t last);
// Ends an open print job without writing it.
void gfx_printrelease();
// Prints a text as a job of its own: A4 pages of lines in the device's font, each line
// broken where it no longer fits, each page with the title and "Page k of n" at its foot.
// False when the job could not be made or written.
bool gfx_printlines(const char* title, const char* text);
// The Print command of an editor window: its text, titled by its caption; a failure is
// told to the user.
constexpr uint16_t gfx_cmd_editprint = 2010;
bool gfx_printedit(uint16_t view);
void gfx_printsetup(uint16_t view, uint8_t mode);
void gfx_printsetup(uint16_t view);
// The display lists of the view and of every view below it, depth first.
void gfx_writeview(IOfile* f, uint16_t view);
// Reads a stream of gfx_writeview into a view tree of the same shape.
void gfx_readview(IOfile* f, uint16_t view);
