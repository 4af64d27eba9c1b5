// gfx1d: framed charts in a view: tick choice, axes and their labels, the 2D mapping,
// tagged curves and arrows, contour levels with their colours, level and band legends.
// Everything one chart draws is steered by its frame record, which its holder owns.
#pragma once

#include <cstdint>

#include "base/strings.h"
#include "containers/pointd.h"
#include "containers/rectd.h"
#include "containers/vector2d.h"
#include "containers/vectorb.h"
#include "containers/vectord.h"
#include "geometry/geom3d.h"

struct gfx1d {
  uint8_t mapping[3];  // reset to 0, 0, 1 by the mapping; kept for the holder
  uint8_t reversed;    // non-zero: level colours are numbered from the top
  uint8_t xlog, ylog;
  uint8_t zlog;             // set by the 3D mapping only
  uint16_t xmajor, xminor;  // wanted major intervals; minor ticks drawn when non-zero
  uint16_t ymajor, yminor;
  uint16_t xacross;  // x tick labels turned across the axis
  uint16_t yacross;  // y tick labels horizontal
  uint8_t ticktype;  // 0-5; anything above draws no ticks
  uint8_t spare1, curvecolor, spare2, axiscolor, labelcolor, background;
  uint8_t rampcount, rampbase, ramplimit;
  uint8_t font;
  // In axis units: natural logarithms on a logarithmic axis.
  double xlo, ylo, xhi, yhi;
  double xcenter, ycenter;
  double zcenter;  // the 3D mapping's box centre, with xcenter and ycenter
  double width, height;
  // Characters per unit of relative view size, and their width factors.
  float namesize, nameaspect, numsize, numaspect;
  // One axis-name character in user units, read back whenever an axis is drawn.
  double charwidth, charheight;
  // ---- The 3D mapping (gfx3d_plotmap3); the window above is then (-R, -R, R, R) ------
  double eye[3];  // in axis units
  float sinphi, cosphi;
  transform view3d;
  point3d corners[8];   // 1-4 the bottom face, corner k + 4 above corner k
  pointd projected[8];  // the corners through view3d; backing boxes refill them
};

// The result of the tick choice: tick k (first <= k <= last) lies at k * mantissa * power
// and is labelled mantissa * k, read times 10^exponent.
struct gfx1d_ticks {
  double mantissa;
  double power;
  int32_t first, last;
  int32_t loglevel;  // 0 linear; 1 to 4: which values within a decade a log axis shows
  int32_t exponent;
  int32_t minor;  // minor divisions between two major ticks
};

int gfx1d_register();
// Frees the curve buffer and the tag list that the charts keep between calls.
void gfx1d_release();

// ---- Frame settings ----------------------------------------------------------------------
// Default ticks, label sizes, colours and font 1; the reversed and log flags and the
// geometry are left as they are.
void gfx1d_init(gfx1d& frame);
void gfx1d_default_ticks(gfx1d& frame);
void gfx1d_set_ticks(gfx1d& frame, uint16_t xmajor, uint16_t xminor, uint16_t xacross,
                     uint16_t ymajor, uint16_t yminor, uint16_t yacross);
// Type 6 restores every tick setting to its default.
void gfx1d_set_tick_type(gfx1d& frame, uint8_t type);
// Sizes outside (1, 100] and aspects outside (0.1, 10] take their defaults.
void gfx1d_set_label_size(gfx1d& frame, float namesize, float nameaspect, float numsize,
                          float numaspect);
void gfx1d_set_frame_colors(gfx1d& frame, uint8_t spare1, uint8_t curve, uint8_t spare2,
                            uint8_t axis, uint8_t label, uint8_t background, uint8_t rampcount,
                            uint8_t rampbase);
// All nine colour bytes in field order, the ramp limit last.
void gfx1d_set_frame_colors(gfx1d& frame, const uint8_t colors[9]);
void gfx1d_set_frame_font(gfx1d& frame, uint8_t font);

// ---- Ticks -------------------------------------------------------------------------------
// Round steps of 1, 2, 3 or 5 times a power of ten over a and b in either order, about n
// intervals; ticks up to tolerance steps outside the range are kept.
void gfx1d_ticker(double a, double b, uint16_t n, float tolerance, gfx1d_ticks& t);
// a and b are natural logarithms. Sets first and last decade and the log level only.
void gfx1d_logticker(double a, double b, uint16_t n, gfx1d_ticks& t);
// The values a log level shows within a decade: their count, and for j = 1 .. count the
// stored (single precision) natural logarithm and the digit.
int32_t gfx1d_log_count(int32_t level);
double gfx1d_log_offset(int32_t level, int32_t j);
int32_t gfx1d_log_digit(int32_t level, int32_t j);

// ---- Mapping and axes --------------------------------------------------------------------
// Log mode codes: x logarithmic for 4, 5 and 7, y for 2, 3 and 7 (only above 0).
bool gfx1d_xlog_mode(uint8_t mode);
bool gfx1d_ylog_mode(uint8_t mode);
void gfx1d_plotmap(uint16_t view, gfx1d& frame, double x1, double y1, double x2, double y2,
                   uint8_t mode, uint8_t equal, uint8_t square);
// The rectangle grown by 10 % about its centre, on a square plot area.
void gfx1d_border_map(uint16_t view, gfx1d& frame, const rectd& r, uint8_t mode, uint8_t equal);
void gfx1d_scale_with_axes(uint16_t view, gfx1d& frame, uint8_t square);
// Frame, ticks, labels and axis names (an empty name is not drawn); leaves the label
// colour current.
void gfx1d_draw_axes(uint16_t view, gfx1d& frame, const strings& xname, const strings& yname);
void gfx1d_tick_x_axis(uint16_t view, gfx1d& frame, const strings& name);
void gfx1d_tick_y_axis(uint16_t view, gfx1d& frame, const strings& name);
void gfx1d_tick_x_log(uint16_t view, gfx1d& frame, const strings& name);
void gfx1d_tick_y_log(uint16_t view, gfx1d& frame, const strings& name);
void plot_title(uint16_t view, gfx1d& frame, const strings& title);

// ---- Curves, tags and arrows -------------------------------------------------------------
// Fewer than two points draw nothing.
void gfx1d_draw_curve(uint16_t view, const gfx1d& frame, const vectord& x, const vectord& y);
void gfx1d_draw_curve(uint16_t view, const gfx1d& frame, const pointd_list& p);
void gfx1d_plot_curve(uint16_t view, gfx1d& frame, const vectord& x, const vectord& y, uint8_t mode,
                      uint8_t square, const strings& xname, const strings& yname);
void gfx1d_plot_many(uint16_t view, gfx1d& frame, const vectord& x, const vector2d& curves,
                     uint8_t mode, uint8_t square, const strings& xname, const strings& yname);
// A curve marked by the tag character placed on it, at least sqrt(2) characters from every
// tag in tags, to which its centre is added. Unequal lengths are the fatal "LENGTH ERROR".
void gfx1d_draw_tagged(uint16_t view, gfx1d& frame, const vectord& x, const vectord& y,
                       pointd_list& tags, char tag);
void gfx1d_draw_tagged(uint16_t view, gfx1d& frame, const pointd_list& p, pointd_list& tags,
                       char tag);
// Pieces: a flag of 0 ends the piece without its point, 3 ends it with its point.
void gfx1d_draw_tagged(uint16_t view, gfx1d& frame, const pointd_list& p, const vectorb& flags,
                       pointd_list& tags, char tag);
// Pieces ended by a flag of 0 only.
void gfx1d_draw_tagged(uint16_t view, gfx1d& frame, const vectord& x, const vectord& y,
                       const vectorb& flags, pointd_list& tags, char tag);
void gfx1d_arrow(uint16_t view, const pointd& p1, const pointd& p2, float head);
// From p along (u, v); each barb is head times the shaft long. With filled, the head
// between the barbs is filled too, so that a short arrow still shows where it points.
void gfx1d_arrow(uint16_t view, const pointd& p, double u, double v, double head,
                 bool filled = false);

// ---- Levels and legends ------------------------------------------------------------------
// Round levels over a to b, about n intervals; enclose adds the levels just outside.
// Returns the count.
int32_t gfx1d_getlevels(double a, double b, uint16_t n, vectord& levels, uint8_t enclose);
// Levels at 1, 2, 3, 6 ... times powers of ten up to the first above b. An upper value of 0
// or below has no logarithm: the levels are then linear.
int32_t gfx1d_getlnlevels(double a, double b, uint16_t n, vectord& levels, uint8_t enclose);
uint8_t gfx1d_tablecolor(const gfx1d& frame, int32_t i, int32_t n);
// As above, and makes it the view's colour.
uint8_t gfx1d_tablecolor(uint16_t view, const gfx1d& frame, int32_t i, int32_t n);
// "a" to "z" for 1 to 26, then "A" onward.
char gfx1d_tag_char(int32_t i);
char gfx1d_hex_char(int32_t i);
int32_t scale_size(double value);
void gfx1d_level_table(uint16_t view, const gfx1d& frame, const vectord& levels, uint8_t extremes,
                       uint8_t each_scaled, double min, double max, const strings& title,
                       const strings& subtitle);
void gfx1d_band_table(uint16_t view, const gfx1d& frame, const vectord& levels, uint8_t extremes,
                      uint8_t each_scaled, double min, double max, const strings& title,
                      const strings& subtitle);
