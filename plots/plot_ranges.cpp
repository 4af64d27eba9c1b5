// plot: value ranges, frames, line plots and the default viewpoint.
#include "plots/plot_ranges.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "containers/pointd.h"
#include "graphics/gfx.h"
#include "graphics/gfxfont.h"
#include "runtime/vem.h"
#include "runtime/vem_scope.h"

// Whether the plot's value axis is logarithmic: the y of elevations and histories, the
// value of every other kind.
static bool log_values(const plot& p) {
  if (p.kind == plot_elevation || p.kind == plot_history) return p.log_code == 2 || p.log_code == 6;
  return p.log_code == 1 || p.log_code == 3 || p.log_code == 5 || p.log_code == 7;
}

// A FIXED range returns at once, untouched even by the logarithmic limit. Otherwise the steps
// build on each other: widen to the data, open a narrow range, then raise low. With high 1000 and
// a log limit of 6, low is not let below 0.001.
uint16_t plot_ranger(double range[4], uint16_t digits, const plot& p) {
  VEM_TRACE("plot_ranger_0");
  if ((p.flags & plot_flag_fixed_range) != 0) return digits;
  double& lo = range[0];
  double& hi = range[2];
  // Low and high only move outwards here, so a range that is already wider than the data keeps its
  // width.
  lo = std::min(lo, range[1]);
  hi = std::max(hi, range[3]);
  double m = std::max(std::fabs(lo), std::fabs(hi)), w = hi - lo, c = (lo + hi) / 2;
  // Narrow means a width under 0.0001 of the larger magnitude. For low = high = 5 the range
  // becomes 4.99975 to 5.00025 and digits becomes 2; a width of half the threshold with 10 digits
  // gives 10 * 0.5 + 2 = 7.
  if (0.0001 * m > w) {
    lo = c - 0.00005 * m;
    hi = c + 0.00005 * m;
    digits = static_cast<uint16_t>(static_cast<int32_t>(digits * 10000 * w / m) + 2);
  }
  // Values at or below 0 have no logarithm: such a range is drawn linear, unclamped.
  if (log_values(p) && hi > 0) lo = std::max(lo, hi / std::pow(10.0, p.log_limit));
  return digits;
}

void plot_show_frame(uint16_t view, gfx1d& frame, const rectd& r, uint8_t mode, uint8_t equal,
                     const strings& xlabel, const strings& ylabel) {
  VEM_TRACE("plot_show_frame_0");
  // The mapping goes into the frame first, since the axes are drawn from that frame.
  gfx1d_border_map(view, frame, r, mode, equal);
  gfx1d_draw_axes(view, frame, xlabel, ylabel);
}

using pointd_scope = vem_scope<pointd_list, pointd_free>;

void plot_line_frame(uint16_t plotview, gfx1d& frame, const plot& p, const rectd& r,
                     const strings& xlabel) {
  VEM_TRACE("plot_line_frame_0");
  double dx = 0.05 * (r.xhi - r.xlo), dy = 0.05 * (r.yhi - r.ylo);
  rectd m{r.xlo - dx, r.ylo - dy, r.xhi + dx, r.yhi + dy};
  // On a logarithmic axis the margins are a factor.
  if (gfx1d_xlog_mode(p.log_code)) m.xlo = 0.95 * r.xlo, m.xhi = 1.05 * r.xhi;
  // A margin by difference could push the low end below 0, where no logarithm exists: 1 to 1000
  // would start at -48.95, while the factors give 0.95 to 1050.
  if (gfx1d_ylog_mode(p.log_code)) m.ylo = 0.95 * r.ylo, m.yhi = 1.05 * r.yhi;
  gfx1d_plotmap(plotview, frame, m.xlo, m.ylo, m.xhi, m.yhi, p.log_code, 0, 1);
  gfx1d_draw_axes(plotview, frame, xlabel, p.title);
}

void plot_legend(uint16_t view, const gfx1d& frame, const char* heading, const plot& p,
                 bool numbered, int32_t curves) {
  VEM_TRACE("plot_legend_0");
  // A frame without a name size counts as 1 high, which keeps the view's scale from having no
  // height.
  const double N = frame.namesize > 0 ? frame.namesize : 1.0;
  gfx_scaleview(view, 0, 0, 20, N);
  gfx_textcenter(view, 0, 0);
  gfx_textsize(view, static_cast<float>(N / 1.2), frame.nameaspect);
  gfx_setcolor(view, frame.labelcolor);
  gfx_drawtext(view, pointd{1, N - 2}, heading);
  strings line{};
  strings_scope hold(line);
  // The larger count wins, so an expression without a text still gets its line, with the tag
  // alone.
  const int32_t n = std::max<int32_t>(p.compiled.length, p.expr_texts.count);
  for (int32_t e = 1; e <= n; ++e) {
    const char head[4] = {numbered ? static_cast<char>('0' + e) : gfx1d_tag_char(e), ':', ' ',
                          '\0'};
    strings_copyto(line, head);
    if (e <= p.expr_texts.count) strings_addto(line, strlist_entry(p.expr_texts, e));
    gfx1d_tablecolor(view, frame, e, curves);
    // One unit per line, starting two below the heading: expression 1 at N - 4, expression 2 at N
    // - 5.
    gfx_drawtext(view, pointd{1, N - 4 - (e - 1)}, line);
  }
}

void plot_line_plot(uint16_t plotview, uint16_t, gfx1d& frame, const plot& p, const rectd& r,
                    const vectord& abscissa, const vector2d& curves, const strings& xlabel) {
  VEM_TRACE("plot_line_plot_0");
  plot_line_frame(plotview, frame, p, r, xlabel);
  // One list serves all curves, handed to each draw in turn, and is freed on return.
  pointd_list tags{};
  pointd_scope hold(tags);
  for (int32_t k = 1; k <= curves.length; ++k) {
    gfx1d_tablecolor(plotview, frame, k, curves.length);
    gfx1d_draw_tagged(plotview, frame, abscissa, curves(k), tags, gfx1d_tag_char(k));
  }
  gfx_fullclip(plotview);
}

void plot_validate_viewpoint(double viewpoint[3], const rectd& r) {
  VEM_TRACE("plot_validate_viewpoint_0");
  // Only x and y decide: an angle given alone with (0, 0) is replaced too.
  if (std::fabs(viewpoint[0]) + std::fabs(viewpoint[1]) != 0) return;
  double cx = (r.xlo + r.xhi) / 2, cy = (r.ylo + r.yhi) / 2;
  double d = std::hypot(r.xhi - r.xlo, r.yhi - r.ylo);
  // For r from (0, 0) to (3, 4) the diagonal is 5, so the eye stands 15 from the centre (1.5, 2),
  // at about (-4.24, -11.86).
  viewpoint[0] = cx + 3 * d * std::cos(1.375 * std::numbers::pi);
  viewpoint[1] = cy + 3 * d * std::sin(1.375 * std::numbers::pi);
  viewpoint[2] = std::numbers::pi / 3;
}
