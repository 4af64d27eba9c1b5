// gfx1d: the 2D mapping of a chart into its view, and the frame with ticks and labels.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "graphics/gfx.h"
#include "graphics/gfx1d.h"
#include "graphics/gfxfont.h"
#include "runtime/vem.h"

// Fits a chart's data range into a view and draws the frame around it: rectangle, ticks, tick
// labels, axis names and title. The mapping step turns the range into axis units, natural
// logarithms on a log axis, stores it in the frame and sets the view's scale. The drawing step
// works from those stored limits and log flags, so it must come after the mapping. Linear and log
// axes share one text setup and one direction-free description of an axis, which lets the same
// tick code serve x and y.
bool gfx1d_xlog_mode(uint8_t mode) { return mode == 4 || mode == 5 || mode == 7; }
bool gfx1d_ylog_mode(uint8_t mode) { return mode == 2 || mode == 3 || mode == 7; }

// A span of at least a thousandth of its ends, and 1 where both ends are 0.
static double widened(double span, double lo, double hi) {
  // Keeps a flat range drawable: ends 5 and 5 give a span of 0.005 instead of 0.
  span = std::max({span, 0.001 * std::fabs(hi), 0.001 * std::fabs(lo)});
  return span == 0 ? 1 : span;
}

void gfx1d_plotmap(uint16_t view, gfx1d& frame, double x1, double y1, double x2, double y2,
                   uint8_t mode, uint8_t equal, uint8_t square) {
  VEM_TRACE("gfx1d_plotmap_0");
  frame.mapping[0] = 0, frame.mapping[1] = 0, frame.mapping[2] = 1;
  double xlo = std::min(x1, x2), xhi = std::max(x1, x2);
  double ylo = std::min(y1, y2), yhi = std::max(y1, y2);
  // A log mode takes effect only when the lower end is positive; otherwise the axis stays linear.
  // Later code asks these flags, not the mode.
  frame.xlog = gfx1d_xlog_mode(mode) && xlo > 0;
  frame.ylog = gfx1d_ylog_mode(mode) && ylo > 0;
  // From here on the limits are in axis units: 1 to 1000 becomes 0 to 6.908, and the centre below
  // is the middle of the logarithms.
  if (frame.xlog) xlo = std::log(xlo), xhi = std::log(xhi);
  if (frame.ylog) ylo = std::log(ylo), yhi = std::log(yhi);
  frame.xcenter = (xlo + xhi) / 2;
  frame.ycenter = (ylo + yhi) / 2;
  double dx = widened(xhi - xlo, xlo, xhi), dy = widened(yhi - ylo, ylo, yhi);
  // Equal units make sense only when both axes are linear or both logarithmic. The shorter range
  // is widened to the longer one.
  if (equal != 0 && frame.xlog == frame.ylog) dx = dy = std::max(dx, dy);
  frame.width = dx;
  frame.height = dy;
  // The ends are rebuilt around the centre because the span may have grown: 5 to 5 becomes 4.9975
  // to 5.0025.
  frame.xlo = frame.xcenter - dx / 2, frame.xhi = frame.xcenter + dx / 2;
  frame.ylo = frame.ycenter - dy / 2, frame.yhi = frame.ycenter + dy / 2;
  // Equal spans give equal unit lengths only in a square area, so equal implies square here.
  gfx1d_scale_with_axes(view, frame, equal != 0 || square != 0);
}

void gfx1d_border_map(uint16_t view, gfx1d& frame, const rectd& r, uint8_t mode, uint8_t equal) {
  VEM_TRACE("gfx1d_border_map_0");
  double cx = (r.xlo + r.xhi) / 2, cy = (r.ylo + r.yhi) / 2;
  // Half of 1.1 times the range leaves a border of 5 % on each side: 0 to 10 is mapped as -0.5 to
  // 10.5.
  double hx = 0.55 * (r.xhi - r.xlo), hy = 0.55 * (r.yhi - r.ylo);
  gfx1d_plotmap(view, frame, cx - hx, cy - hy, cx + hx, cy + hy, mode, equal, 1);
}

void gfx1d_scale_with_axes(uint16_t view, gfx1d& frame, uint8_t square) {
  VEM_TRACE("gfx1d_scale_with_axes_0");
  pointd rel{};
  gfx_askrelsize(view, rel);
  // The text sizes count rows, so their reciprocals are character heights: a name size of 40 gives
  // 0.025.
  double c = 1.0 / frame.namesize, d = 1.0 / frame.numsize;
  // Labels written across the y axis, as log labels are, need four character widths of margin
  // instead of two.
  double kx = frame.yacross != 0 || frame.ylog != 0 ? 4 : 2;
  double ky = frame.xacross != 0 || frame.xlog != 0 ? 4 : 2;
  double left = 2 * frame.nameaspect * c + kx * frame.numaspect * d;
  // With name size 40, number size 50 and plain linear labels this is 0.05 + 0.04 = 0.09; a
  // relative height of 1 then leaves 0.885 for the chart.
  double bottom = 2 * c + ky * d;
  double w = rel.x - left - c, h = rel.y - bottom - c;
  // The square keeps the lower left corner, so spare room falls to the right or at the top.
  if (square != 0) w = h = std::min(w, h);
  rectd a{left, bottom, left + w, bottom + h};
  rectd b{frame.xlo, frame.ylo, frame.xhi, frame.yhi};
  gfx_scalerect(view, a, b);
}

// ---- Ticks -------------------------------------------------------------------------------

// The first end of a tick is the bottom or left edge, the second the top or right edge;
// (dx, dy) points inward from the first end.
static void major_tick(uint16_t view, uint8_t style, double x1, double x2, double dx, double y1,
                       double y2, double dy) {
  // Styles 0 and 1 point inward, 2 and 3 outward, the odd one of each pair at both edges. Style 4
  // is a grid line, 5 a grid line running past both edges. Other values draw nothing.
  switch (style) {
    case 0:
    case 1:
      gfx_drawline(view, x1, y1, x1 + dx, y1 + dy);
      if (style == 1) gfx_drawline(view, x2, y2, x2 - dx, y2 - dy);
      break;
    case 2:
    case 3:
      gfx_drawline(view, x1, y1, x1 - dx, y1 - dy);
      if (style == 3) gfx_drawline(view, x2, y2, x2 + dx, y2 + dy);
      break;
    case 4: gfx_drawline(view, x1, y1, x2, y2); break;
    case 5: gfx_drawline(view, x1 - dx, y1 - dy, x2 + dx, y2 + dy); break;
    default: break;
  }
}

// Grid styles mark minor positions by short ticks at both edges.
static void minor_tick(uint16_t view, uint8_t style, double x1, double x2, double dx, double y1,
                       double y2, double dy) {
  uint8_t as = style == 4 ? 1 : style == 5 ? 3 : style;
  major_tick(view, as, x1, x2, dx, y1, y2, dy);
}

static void set_text(uint16_t view, float size, float aspect) {
  gfx_textsize(view, size / 1.2f, aspect);
}

// The axis name and the text state of the tick labels of one axis.
static void tick_0(uint16_t view, gfx1d& frame, const strings& name, bool x_axis) {
  set_text(view, frame.namesize, frame.nameaspect);
  double cs[2] = {0, 0};
  // Measured while the name's text size is set: tick lengths and label offsets follow the name's
  // characters, not the smaller or larger tick labels.
  gfx_askcharsize(view, cs);
  frame.charwidth = cs[0];
  frame.charheight = cs[1];
  gfx_setcolor(view, frame.labelcolor);
  rectd u{};
  gfx_asksize(view, u);
  gfx_textcenter(view, 0.5f, 0);
  gfx_textangle(view, x_axis ? 0.0f : 90.0f);
  if (name.length > 0) {
    pointd at = x_axis ? pointd{frame.xcenter, u.ylo + 0.2 * frame.charheight}
                       : pointd{u.xlo + 1.2 * frame.charwidth / frame.nameaspect, frame.ycenter};
    gfx_drawprinttext(view, at, name);
  }
  // The size, angle and justification set from here on stay in force for the labels the caller
  // draws next.
  set_text(view, frame.numsize, frame.numaspect);
  if (x_axis) {
    if (frame.xacross != 0 || frame.xlog != 0) {
      gfx_textangle(view, 90);
      gfx_textcenter(view, 1, 0.5f);
    } else {
      gfx_textcenter(view, 0.5f, 1);
    }
  } else if (frame.yacross != 0 || frame.ylog != 0) {
    gfx_textangle(view, 0);
    gfx_textcenter(view, 1, 0.5f);
  } else {
    gfx_textcenter(view, 0.5f, 0);
  }
}

static void tick_x_0(uint16_t view, gfx1d& frame, const strings& name) {
  tick_0(view, frame, name, true);
}
static void tick_y_0(uint16_t view, gfx1d& frame, const strings& name) {
  tick_0(view, frame, name, false);
}

// An axis described along its own direction: positions p run from lo to hi, the ticks
// stand across from one edge to the other. at(p, off) is the point at position p, off
// before the first edge.
struct axis_run {
  double lo, hi;         // along the axis
  double edge1, edge2;   // across: bottom and top, or left and right
  double along, across;  // character size along and across the axis
  bool x_axis;
  pointd at(double p, double off) const {
    return x_axis ? pointd{p, edge1 - off} : pointd{edge1 - off, p};
  }
};

static axis_run x_run(const gfx1d& f) {
  return {f.xlo, f.xhi, f.ylo, f.yhi, f.charwidth, f.charheight, true};
}
// Width and height change places against the x axis. Both runs read the character size, so the
// text setup of the axis must have run first.
static axis_run y_run(const gfx1d& f) {
  return {f.ylo, f.yhi, f.xlo, f.xhi, f.charheight, f.charwidth, false};
}

static void tick_at(uint16_t view, uint8_t style, const axis_run& a, double p, double length,
                    bool major) {
  auto draw = major ? major_tick : minor_tick;
  if (a.x_axis)
    draw(view, style, p, p, 0, a.edge1, a.edge2, length);
  else
    draw(view, style, a.edge1, a.edge2, length, p, p, 0);
}

static void linear_axis(uint16_t view, gfx1d& frame, const axis_run& a, uint16_t major,
                        uint16_t minor_on) {
  gfx1d_ticks t{};
  gfx1d_ticker(a.lo, a.hi, major, 0.01f, t);
  double step = t.mantissa * t.power;
  // The tolerance e, a hundredth of a character, keeps ticks that rounding puts just outside an
  // end.
  double big = 0.4 * a.across, small = 0.2 * a.across, e = 0.01 * a.along;
  // Very large or small values share one factor written at the axis end: with exponent 3, mantissa
  // 2 and k = 3 the label reads 6 beside E3.
  bool common = t.exponent < -1 || t.exponent > 2;
  strings s{};
  strings_scope hold(s);
  if (common) {
    char text[24];
    std::snprintf(text, sizeof text, "E%d", t.exponent);
    pointd at =
        a.x_axis ? pointd{a.hi, a.edge1 - 2 * a.across} : pointd{a.edge1 - 2 * a.across, a.hi};
    gfx_drawprinttext(view, at, text);
  }
  for (int32_t k = t.first; k <= t.last; ++k) {
    double label = common ? t.mantissa * k : t.power * t.mantissa * k;
    strings_formatreal(s, label, 6, true, false);
    // Leading blanks would count in the justification and shift the digits away from their tick.
    int32_t blanks = 0;
    while (blanks < s.length && s.text[blanks] == ' ') ++blanks;
    strings_delete(s, 1, blanks);
    gfx_drawprinttext(view, a.at(k * step, 0.5 * a.across), s);
  }
  gfx_setcolor(view, frame.axiscolor);
  // Starts one step early so that minor ticks between the lower end and the first label are drawn;
  // the test on p drops the major tick there if it lies off the axis.
  for (int32_t k = t.first - 1; k <= t.last; ++k) {
    double p = k * step;
    if (p > a.lo - e) tick_at(view, frame.ticktype, a, p, big, true);
    if (minor_on == 0) continue;
    for (int32_t j = 2; j <= t.minor; ++j) {
      // With step 10 and t.minor 5 the minor ticks stand 2, 4, 6 and 8 after p.
      double q = p + (j - 1) * step / t.minor;
      if (q > a.lo - e && q < a.hi + e) tick_at(view, frame.ticktype, a, q, small, false);
    }
  }
}

// The stored logarithms are single precision: a value at an end of the axis may land a
// few units of the last float digit outside it.
static bool on_log_axis(double v, const axis_run& a) {
  double slack = 1e-6 * std::max(1.0, std::fabs(v));
  return v >= a.lo - slack && v <= a.hi + slack;
}

static void log_axis(uint16_t view, gfx1d& frame, const axis_run& a) {
  gfx1d_ticks t{};
  gfx1d_logticker(a.lo, a.hi, 5, t);
  set_text(view, frame.numsize, frame.numaspect);
  double length = 0.2 * a.across, off = 0.5 * a.across;
  char text[24];
  for (int32_t k = t.first; k <= t.last; ++k) {
    // The factor is ln 10, as the axis holds natural logarithms: k = 2 lies at 4.605 and is
    // labelled E2.
    double v = k * 2.302585092994046;
    if (on_log_axis(v, a)) {
      // Decade labels are at least four characters wide, padded with blanks.
      std::snprintf(text, sizeof text, "E%-3d", k);
      gfx_setcolor(view, frame.labelcolor);
      gfx_drawprinttext(view, a.at(v, off), text);
      gfx_setcolor(view, frame.axiscolor);
      tick_at(view, frame.ticktype, a, v, length, true);
    }
    // Runs even when the decade itself is off the axis, since its later digits may be on it: on an
    // axis from 20, 10 is outside but 50 is not. j = 1 is the decade, drawn above.
    for (int32_t j = 2; j <= gfx1d_log_count(t.loglevel); ++j) {
      double w = v + gfx1d_log_offset(t.loglevel, j);
      if (!on_log_axis(w, a)) continue;
      std::snprintf(text, sizeof text, "%d", gfx1d_log_digit(t.loglevel, j));
      gfx_setcolor(view, frame.labelcolor);
      gfx_drawprinttext(view, a.at(w, off), text);
      gfx_setcolor(view, frame.axiscolor);
      tick_at(view, frame.ticktype, a, w, length, false);
    }
  }
}

void gfx1d_tick_x_axis(uint16_t view, gfx1d& frame, const strings& name) {
  VEM_TRACE("gfx1d_tick_x_axis_0");
  // Must precede the next call, whose argument copies the character size this one stores in the
  // frame.
  tick_x_0(view, frame, name);
  linear_axis(view, frame, x_run(frame), frame.xmajor, frame.xminor);
}
void gfx1d_tick_y_axis(uint16_t view, gfx1d& frame, const strings& name) {
  VEM_TRACE("gfx1d_tick_y_axis_0");
  tick_y_0(view, frame, name);
  linear_axis(view, frame, y_run(frame), frame.ymajor, frame.yminor);
}
void gfx1d_tick_x_log(uint16_t view, gfx1d& frame, const strings& name) {
  VEM_TRACE("gfx1d_tick_x_log_0");
  tick_x_0(view, frame, name);
  log_axis(view, frame, x_run(frame));
}
void gfx1d_tick_y_log(uint16_t view, gfx1d& frame, const strings& name) {
  VEM_TRACE("gfx1d_tick_y_log_0");
  tick_y_0(view, frame, name);
  log_axis(view, frame, y_run(frame));
}

void gfx1d_draw_axes(uint16_t view, gfx1d& frame, const strings& xname, const strings& yname) {
  VEM_TRACE("gfx1d_draw_axes_0");
  gfx_setcolor(view, frame.axiscolor);
  gfx_textfont(view, frame.font);
  set_text(view, frame.namesize, frame.nameaspect);
  gfx_drawrect(view, frame.xlo, frame.ylo, frame.xhi, frame.yhi);
  if (frame.xlog != 0)
    gfx1d_tick_x_log(view, frame, xname);
  else
    gfx1d_tick_x_axis(view, frame, xname);
  if (frame.ylog != 0)
    gfx1d_tick_y_log(view, frame, yname);
  else
    gfx1d_tick_y_axis(view, frame, yname);
  gfx_setcolor(view, frame.labelcolor);
}

// Sets angle, colour, size and justification anew, because the axes leave those of their last
// labels behind. It reads the frame's centre and top, so the mapping must be done; an empty title
// changes nothing.
void plot_title(uint16_t view, gfx1d& frame, const strings& title) {
  VEM_TRACE("plot_title_0");
  if (title.length == 0) return;
  gfx_textangle(view, 0);
  gfx_setcolor(view, frame.labelcolor);
  set_text(view, frame.namesize, frame.nameaspect);
  gfx_textcenter(view, 0.5f, -1);
  gfx_drawprinttext(view, pointd{frame.xcenter, frame.yhi}, title);
}
