// gfx1d: frame settings and the two tick choices every axis, level list and legend uses.
#include "graphics/gfx1d.h"

#include <cmath>

#include "runtime/vem.h"

// Spare 1, curve, spare 2, axis, label, background, ramp count, ramp base, ramp limit:
// palette indices of the driver's named colours, the ramp running from 11 to 42.
static const uint8_t default_colors[9] = {42, 3, 5, 37, 3, 0, 32, 11, 32};

int gfx1d_register() {
  VEM_TRACE("gfx1d_register_0");
  return 0;
}

// Passing zeros for the label sizes is deliberate: 0 lies outside each accepted range, so the
// frame gets 30 and 1 for names, 40 and 1 for numbers.
void gfx1d_init(gfx1d& frame) {
  VEM_TRACE("gfx1d_init_0");
  gfx1d_default_ticks(frame);
  gfx1d_set_label_size(frame, 0, 0, 0, 0);
  gfx1d_set_frame_colors(frame, default_colors);
  gfx1d_set_frame_font(frame, 1);
}

void gfx1d_default_ticks(gfx1d& frame) {
  gfx1d_set_ticks(frame, 5, 5, 0, 5, 5, 1);
  frame.ticktype = 2;
}

void gfx1d_set_ticks(gfx1d& frame, uint16_t xmajor, uint16_t xminor, uint16_t xacross,
                     uint16_t ymajor, uint16_t yminor, uint16_t yacross) {
  frame.xmajor = xmajor;
  frame.xminor = xminor;
  frame.xacross = xacross;
  frame.ymajor = ymajor;
  frame.yminor = yminor;
  frame.yacross = yacross;
}

// Type 6 is never stored: it also resets the interval counts and label directions, while another
// type leaves those alone.
void gfx1d_set_tick_type(gfx1d& frame, uint8_t type) {
  if (type == 6)
    gfx1d_default_ticks(frame);
  else
    frame.ticktype = type;
}

// The lower bound is excluded and the upper included; a NaN fails both comparisons and so takes
// the fallback too.
static float within(float v, float lo, float hi, float fallback) {
  return v > lo && v <= hi ? v : fallback;
}

void gfx1d_set_label_size(gfx1d& frame, float namesize, float nameaspect, float numsize,
                          float numaspect) {
  frame.namesize = within(namesize, 1, 100, 30);
  frame.nameaspect = within(nameaspect, 0.1f, 10, 1);
  frame.numsize = within(numsize, 1, 100, 40);
  frame.numaspect = within(numaspect, 0.1f, 10, 1);
}

void gfx1d_set_frame_colors(gfx1d& frame, uint8_t spare1, uint8_t curve, uint8_t spare2,
                            uint8_t axis, uint8_t label, uint8_t background, uint8_t rampcount,
                            uint8_t rampbase) {
  // The ramp count goes in twice, so this form makes the ramp limit equal to the count.
  const uint8_t c[9] = {spare1,     curve,     spare2,   axis,     label,
                        background, rampcount, rampbase, rampcount};
  gfx1d_set_frame_colors(frame, c);
}

void gfx1d_set_frame_colors(gfx1d& frame, const uint8_t c[9]) {
  frame.spare1 = c[0];
  frame.curvecolor = c[1];
  frame.spare2 = c[2];
  frame.axiscolor = c[3];
  frame.labelcolor = c[4];
  frame.background = c[5];
  frame.rampcount = c[6];
  frame.rampbase = c[7];
  frame.ramplimit = c[8];
}

void gfx1d_set_frame_font(gfx1d& frame, uint8_t font) { frame.font = font; }

// ---- Ticks -------------------------------------------------------------------------------

void gfx1d_ticker(double a, double b, uint16_t n, float tolerance, gfx1d_ticks& t) {
  VEM_TRACE("gfx1d_ticker_0");
  t.loglevel = 0;
  t.power = 1.0;
  t.exponent = 0;
  double lo = std::min(a, b), hi = std::max(a, b);
  double big = std::max(std::fabs(lo), std::fabs(hi));
  // With both ends 0 the test below would compare 0 with 0 and pass on a zero step, which the
  // scaling loop could never raise to 1.
  if (lo == 0 && hi == 0) big = 1;
  // n = 0 would ask for an infinite step.
  double step = (hi - lo) / (1.5 * std::max<uint16_t>(n, 1));
  if (1e-6 * big > std::fabs(hi - lo) || !std::isfinite(step)) {
    // One tick, at hi.
    t.mantissa = hi;
    t.first = t.last = 1;
    t.minor = 5;
    return;
  }
  // Brings the step into about 0.7 to 7.07 while power and exponent keep its decade. A step of 8
  // becomes 0.8 with the exponent one higher, and so rounds to 1, meaning 10.
  while (step < 1) {
    step *= 10;
    t.power *= 0.1;
    --t.exponent;
  }
  while (step >= 7.0710001) {
    step *= 0.1;
    t.power *= 10;
    ++t.exponent;
  }
  if (step > 3.1619999)
    t.mantissa = 5, t.minor = 5;
  else if (step > 1.732)
    t.mantissa = 3, t.minor = 3;
  else if (step > 1.414)
    t.mantissa = 2, t.minor = 5;
  else
    t.mantissa = 1, t.minor = 5;
  // From here s is the true distance between ticks. For 20 to 30 with n = 5 the raw step is 10 /
  // 7.5 = 1.33, so s is 1 and the ticks run from 20 to 30.
  double s = t.mantissa * t.power, tol = tolerance;
  // 0.9999 rounds up all but a sliver of a step, which the tolerance covers.
  double q = std::fabs(lo / s);
  t.first = static_cast<int32_t>(q + 0.9999);
  if (lo < 0) t.first = -t.first;
  // Rounding went away from zero, so a negative lo starts at or below the range; that tick stays
  // only if it is within tol steps of lo.
  if ((t.first + tol) * s < lo) ++t.first;
  q = std::fabs(hi / s);
  t.last = static_cast<int32_t>(q + 0.9999);
  if (hi < 0) t.last = -t.last;
  // The same at the top: a positive hi was rounded up, and the tick beyond it is dropped unless
  // within tol steps.
  if ((t.last - tol) * s > hi) --t.last;
  // Labels between 1 and 10 where the ticks allow; a range whose only tick is 0 stays.
  auto label = [&](int32_t k) { return std::fabs(t.mantissa * k); };
  // Mantissa and power change in opposite directions, so the ticks stay in place and only the
  // labels shrink: 20 to 30 becomes 2 to 3 with exponent 1.
  while (label(t.first) >= 10 && label(t.last) >= 10) {
    t.mantissa *= 0.1;
    t.power *= 10;
    ++t.exponent;
  }
  // Without the test for zero ticks this would never end, as 0 times ten stays below 1.
  while (label(t.first) < 1 && label(t.last) < 1 && (t.first != 0 || t.last != 0)) {
    t.mantissa *= 10;
    t.power *= 0.1;
    --t.exponent;
  }
}

static const double ln10 = 2.302585092994046;

// Per level the mantissas of a decade; their logarithms are kept in single precision.
static const int32_t log_counts[5] = {0, 1, 2, 4, 9};
// Indexed by level, then by j from 1; slot 0 is filler, as is entry 0 of the logarithms below.
static const int32_t log_digits[5][10] = {
    {0}, {0, 1}, {0, 1, 2}, {0, 1, 2, 3, 6}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}};
static const float log_of_digit[10] = {0,        0,        0.693147f, 1.09861f, 1.38629f,
                                       1.60944f, 1.79176f, 1.94591f,  2.07944f, 2.19722f};

int32_t gfx1d_log_count(int32_t level) { return level >= 1 && level <= 4 ? log_counts[level] : 0; }
// Neither level nor j is checked here or in the offset: keep j within 1 to gfx1d_log_count, which
// gives 0 for an unknown level.
int32_t gfx1d_log_digit(int32_t level, int32_t j) { return log_digits[level][j]; }
double gfx1d_log_offset(int32_t level, int32_t j) { return log_of_digit[log_digits[level][j]]; }

void gfx1d_logticker(double a, double b, uint16_t n, gfx1d_ticks& t) {
  VEM_TRACE("gfx1d_logticker_0");
  double lo = std::min(a, b), hi = std::max(a, b);
  // The cast cuts toward zero, so a negative lo needs the step down: ln 0.05 / ln 10 is -1.3, cut
  // to -1, then lowered to decade -2. The upper end is likewise raised to a whole decade.
  int16_t first = static_cast<int16_t>(lo / ln10);
  if (first * ln10 > lo) --first;
  int16_t last = static_cast<int16_t>(hi / ln10);
  if (last * ln10 < hi) ++last;
  t.first = first;
  t.last = last;
  // The fewer decades, the more values each shows: with n = 5, six decades give level 1, three
  // level 2, two level 3 and one level 4.
  double d = (hi - lo) / ln10;
  if (d > n)
    t.loglevel = 1;
  else if (d > n / 2.0)
    t.loglevel = 2;
  else if (d > n / 4.0)
    t.loglevel = 3;
  else
    t.loglevel = 4;
}
