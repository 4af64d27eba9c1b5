// history: recording, thinning and integration of histories; history and summary pictures.
#include "plots/history.h"
#include "graphics/windat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "assembly/fitting.h"
#include "containers/vectorl.h"
#include "domain/domain.h"
#include "graphics/gfx.h"
#include "graphics/gfxfont.h"
#include "mesh/meshes.h"
#include "mesh/mfinder.h"
#include "plots/doplot.h"
#include "plots/doplot3.h"
#include "plots/exporter.h"
#include "plots/plot.h"
#include "plots/plot_ranges.h"
#include "problem/pdedat.h"
#include "runtime/vem.h"
#include "runtime/vem_scope.h"
#include "symbolic/treeval.h"

namespace {

// vem_scope calls its release function with the value alone, so this supplies the second argument
// of vector2d_free.
void free_lists(vector2d& v) { vector2d_free(v, 1); }

// A history without AT points still has one list per expression, the value for the problem as a
// whole, so the loops over points run once.
int32_t point_count(const plot& p) { return std::max<int32_t>(1, p.history_points.count); }

// The value list of expression e at history point k, made when the parse left none.
vectord& values_of(plot& p, int32_t e, int32_t k) {
  // The lists are indexed by expression, then by point, then by abscissa. Asking for the larger of
  // the need and the present capacity means that growing the length never asks for less storage.
  if (p.data3.length < e) vector3d_resize(p.data3, e, std::max(e, p.data3.capacity));
  vector2d& per_point = p.data3(e);
  if (per_point.length < k) vector2d_resize(per_point, k, std::max(k, per_point.capacity));
  return per_point(k);
}

// Null covers both an expression without compiled trees, which record can reach because it also
// counts the existing lists, and a region outside the compiled ones.
const trees* tree_of(const plot& p, int32_t e, int32_t region) {
  if (e > p.compiled.length) return nullptr;
  const trees_vector& per_region = p.compiled[e];
  return region >= 1 && region <= per_region.length ? per_region[region] : nullptr;
}

// Every value list of every history plot, for the thinning and the removal.
template <class F>
void each_history_list(pde* problem, F&& f) {
  // The shared abscissa is not among these lists. A caller that shortens them must shorten it too,
  // or values and times no longer match by index.
  plotdat& part = *problem->plt;
  for (int32_t h = 1; h <= part.histories.length; ++h) {
    plot& p = part.plots(part.histories(h));
    for (int32_t e = 1; e <= p.data3.length; ++e)
      for (int32_t k = 1; k <= p.data3(e).length; ++k) f(p.data3(e)(k));
  }
}

// The flags are made on first need, for all AT points at once and cleared, so that a point lying
// outside at each step is logged only once.
void warn_outside(pde* problem, plot& p, int32_t k) {
  if (p.history_outside.length < k) {
    const int32_t n = p.history_points.count;
    const int32_t old = p.history_outside.length;
    vectorb_resize(p.history_outside, n, std::max(n, p.history_outside.capacity));
    for (int32_t i = old + 1; i <= n; ++i) p.history_outside(i) = 0;
  }
  if (p.history_outside(k) != 0) return;
  p.history_outside(k) = 1;
  if (problem->log == nullptr) return;
  const point3d& a = p.history_points(k);
  std::fprintf(problem->log,
               "WARNING: %s: AT point %d (%g, %g, %g) lies outside the mesh; its values are "
               "recorded as 0\n",
               strings_text(p.title), k, a.x, a.y, a.z);
}

// One plot's values at the abscissa.
void record(pde* problem, plot& p, const vector2d& values, double abscissa) {
  // The fits are brought up to date with these values before an expression that may use them is
  // evaluated.
  fitting_validate_fits(problem, p.fits, values, abscissa);
  elements_context cell{};
  treeval_point point{};
  point.cell = &cell;
  point.values = &values;
  point.t = abscissa;
  // Taking the larger count gives each existing list a value too, so the lists keep pace with the
  // abscissa.
  const int32_t ne = std::max(p.compiled.length, p.data3.length);
  if (p.history_points.count == 0) {
    point.cell = nullptr;  // the problem as a whole, as a summary reports it
    for (int32_t e = 1; e <= ne; ++e)
      vectord_one_more(values_of(p, e, 1), treeval_eval(problem, tree_of(p, e, 1), point));
    return;
  }
  meshes* mesh = problem->mesh;
  if (mesh != nullptr) mfinder_build_finder(*mesh);
  for (int32_t e = 1; e <= ne; ++e) {
    for (int32_t k = 1; k <= p.history_points.count; ++k) {
      const point3d& a = p.history_points(k);
      // Started afresh for each point, so that nothing the search or the evaluation left in it
      // carries over to the next.
      point = treeval_point{};
      point.cell = &cell;
      point.values = &values;
      point.t = abscissa;
      point.x = a.x;
      point.y = a.y;
      point.z = a.z;
      const int32_t c = mesh != nullptr ? mfinder_find_cell(point, mesh, 0.01) : 0;
      double v = 0;
      if (c != 0) {
        // The region comes from the cell context that the search has just filled, so it may be
        // read only after a hit.
        v = treeval_eval(problem, tree_of(p, e, cell.region), point);
      } else {
        warn_outside(problem, p, k);
      }
      // A point outside the mesh still appends its 0: skipping it would pair later values with the
      // wrong times.
      vectord_one_more(values_of(p, e, k), v);
    }
  }
}

// The integral of v over points 1 .. n, width(i) being the abscissa step from point i to
// i + 1 and usable(a, b) whether the interval between points a and b counts: parabolas
// through three points where two usable intervals follow, else the trapezoid.
template <class Width, class Use>
double integrate(int32_t n, const vectord& v, Width width, Use usable) {
  double sum = 0;
  int32_t i = 1;
  while (i < n) {
    const double h1 = width(i);
    // Leaving here also keeps a zero h1 out of the division for the slope below.
    if (h1 == 0 || !usable(i, i + 1)) {
      ++i;  // a repeated abscissa (or an unflagged end) adds nothing
      continue;
    }
    // Zero stands for both a missing third point and a repeated abscissa; either way the current
    // interval is left to the trapezoid.
    const double h2 = i + 2 <= n ? width(i + 1) : 0;
    if (i + 2 <= n && h2 != 0 && usable(i + 1, i + 2)) {
      // The parabola in Newton form, v(i) + s x + q x (x - h1), integrated from 0 to H; the steps
      // need not be equal. For abscissas 0, 1, 2 and values 0, 1, 4: s = 1, q = (4 / 2 - 1) / 1 =
      // 1, and the sum is 8/3, exact for a square.
      const double H = h1 + h2;
      const double s = (v(i + 1) - v(i)) / h1;
      const double q = ((v(i + 2) - v(i)) / H - s) / h2;
      sum += v(i) * H + (s - q * h1) * H * H / 2 + q * H * H * H / 3;
      // Both intervals are used up. With four good points, the parabola covers 1 to 3 and the
      // trapezoid 3 to 4.
      i += 2;
    } else {
      sum += (v(i) + v(i + 1)) / 2 * h1;
      ++i;
    }
  }
  return sum;
}

const char* time_name(const pde& pr) {
  return strings_text(pr.axisname[3])[0] != '\0' ? strings_text(pr.axisname[3]) : "Time";
}

// Only as many coordinates are printed as the problem has dimensions: in two, the line reads "DATA
// { Time : u AT (0.5,1) }". Without AT points the place is left out.
void data_header(exporter_file& f, const pde& pr, const plot& p, int32_t e, int32_t k) {
  const char* text = e <= p.expr_texts.count ? strings_text(strlist_entry(p.expr_texts, e)) : "";
  if (p.history_points.count == 0) {
    exporter_printf(f, "\n DATA { %s : %s }\n", time_name(pr), text);
    return;
  }
  const point3d& a = p.history_points(k);
  exporter_printf(f, "\n DATA { %s : %s AT (%g", time_name(pr), text, a.x);
  if (pr.dim >= 2) exporter_printf(f, ",%g", a.y);
  if (pr.dim >= 3) exporter_printf(f, ",%g", a.z);
  exporter_printf(f, ") }\n");
}

// A report of the problem as a whole: evaluated at no point, so with no cell (a field's
// value there is a script error at the report; a SCALAR and every global value read alike).
void at_origin_report(pde* problem, const plot& p, int32_t k, strings& line) {
  strings v{};
  strings_scope hold(v);
  // The copy replaces what the line held, so the caller can reuse one string for all reports. A
  // label without a compiled report stays as plain text, with no "=".
  if (k <= p.report_labels.count)
    strings_copyto(line, strlist_entry(p.report_labels, k));
  else
    strings_copyto(line, "");
  if (k > p.compiled_reports.length || p.compiled_reports[k] == nullptr) return;
  treeval_point point{};
  point.values = &problem->solution;
  point.t = problem->time;
  strings_formatreal(v, treeval_eval(problem, p.compiled_reports[k], point), 8, true, true);
  strings_addto(line, "= ");
  strings_addto(line, v);
}

// Plot kind 7: the history picture and its labels.
void history_kind(doplot_job& job) {
  pde* problem = job.problem;
  gfx1d& frame = problem->win->axes[4];
  // Colours are settled before drawing, because the legend and the curves read them from the
  // frame.
  plot_fixcolors(frame, job.colormode, problem->plt->opt.colorcycle,
                 problem->plt->opt.thermal_colors);
  time_plot(problem, job.p->index, job.p->range, job.plotview, job.labelview);
  doplot_plot_labels(problem, frame, job.window, job.plotview, *job.p, 1);
}

// Plot kind 8: the summary text and its labels without reports.
void summary_kind(doplot_job& job) {
  pde* problem = job.problem;
  gfx1d& frame = problem->win->axes[5];
  plot_fixcolors(frame, job.colormode, problem->plt->opt.colorcycle,
                 problem->plt->opt.thermal_colors);
  summary_plot(problem, job.p->index, job.plotview);
  doplot_plot_labels(problem, frame, job.window, job.plotview, *job.p, 0);
}

}  // namespace

// Enters the two handlers in the doplot_kinds table; it has to run before a history or summary is
// drawn through that table.
int history_register() {
  VEM_TRACE("history");
  doplot_kinds[plot_history] = history_kind;
  doplot_kinds[plot_summary] = summary_kind;
  return 0;
}

// ---- Recording -------------------------------------------------------------------------

void doplot_history_point(pde* problem, const vector2d& values, double abscissa) {
  VEM_TRACE("doplot_history_point_0");
  if (problem->plt == nullptr) return;
  plotdat& part = *problem->plt;
  if (part.histories.length == 0) return;
  // One abscissa serves all histories, and each record call adds one value to each of its plot's
  // lists, so index i means the same moment in all of them. With no histories nothing is added.
  vectord_one_more(part.abscissa, abscissa);
  for (int32_t h = 1; h <= part.histories.length; ++h)
    record(problem, part.plots(part.histories(h)), values, abscissa);
  // Thinned only after all plots have their new value, so that the lists are grouped at equal
  // length.
  if (part.abscissa.length > history_limit) compress_history(problem);
}

void doplot_delete_history(pde* problem) {
  VEM_TRACE("doplot_delete_history_0");
  // Takes back the latest point. The early return keeps the abscissa length from falling below 0,
  // and the lists are checked one by one in the same way.
  if (problem->plt == nullptr || problem->plt->abscissa.length == 0) return;
  --problem->plt->abscissa.length;
  each_history_list(problem, [](vectord& v) {
    if (v.length > 0) --v.length;
  });
}

void compress_history(pde* problem) {
  VEM_TRACE("compress_history_0");
  vectord& t = problem->plt->abscissa;
  const int32_t n = t.length;
  if (n < 2) return;
  // Groups start at least dt apart, so dividing the span by one less than the target leaves at
  // most history_target groups. With a target of 5 and times 0, 1, ... 8, dt is 2 and the groups
  // are {0,1}, {2,3}, {4,5}, {6,7}, {8}; the new times are 0.5, 2.5, 4.5, 6.5 and 8.
  const double dt = (t(n) - t(1)) / (history_target - 1);
  // Times that do not spread (all equal, or out of order) are grouped by count.
  const bool by_count = !(dt > 0) || !std::isfinite(dt);
  // Rounded up, so the groups cannot exceed the target: 9 points for a target of 4 give groups of
  // 3.
  const int32_t per_group = (n + history_target - 1) / history_target;
  // The groups: group g covers points starts(g) .. starts(g + 1) - 1.
  vectorl starts{};
  vem_scope<vectorl, vectorl_free> free_starts(starts);
  for (int32_t i = 1; i <= n;) {
    vectorl_one_more(starts, i);
    const int32_t first = i;
    ++i;
    if (by_count) {
      i = std::min(n + 1, first + per_group);
    } else {
      while (i <= n && t(i) - t(first) < dt) ++i;
    }
  }
  const int32_t groups = starts.length;
  // Replaces each group by its mean, in place. A group's first index is never below its number, so
  // a write cannot reach points that are still to be read.
  auto thin = [&](vectord& v) {
    const int32_t len = std::min(v.length, n);
    for (int32_t g = 1; g <= groups; ++g) {
      const int32_t a = starts(g), b = g < groups ? starts(g + 1) - 1 : n;
      double sum = 0;
      int32_t used = 0;
      for (int32_t i = a; i <= b && i <= len; ++i, ++used) sum += v(i);
      v(g) = used > 0 ? sum / used : 0;
    }
    v.length = std::min(v.length, groups);
  };
  // The groups were fixed from the times beforehand and apply alike to the values and to the
  // abscissa, so each mean value keeps the mean time of its own group.
  each_history_list(problem, thin);
  thin(t);
}

// ---- Integration -----------------------------------------------------------------------

double simpsint(const vectord& times, const vectord& values) {
  VEM_TRACE("simpsint_0");
  // The shorter list decides, so a value without a time, or the reverse, is ignored.
  const int32_t n = std::min(times.length, values.length);
  return integrate(
      n, values, [&](int32_t i) { return times(i + 1) - times(i); },
      [](int32_t, int32_t) { return true; });
}

// The abscissa is the straight distance between neighbouring points, and an interval counts only
// if both its ends are flagged. With flags 1, 1, 0, 1, 1, only the first and last intervals add to
// the sum.
double simpsint(const point3d_list& points, const vectord& values, const vectorb& mask) {
  VEM_TRACE("simpsint_1");
  const int32_t n = std::min({points.count, values.length, mask.length});
  return integrate(
      n, values,
      [&](int32_t i) {
        const point3d& a = points(i);
        const point3d& b = points(i + 1);
        return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) +
                         (b.z - a.z) * (b.z - a.z));
      },
      [&](int32_t a, int32_t b) { return mask(a) != 0 && mask(b) != 0; });
}

// ---- Pictures --------------------------------------------------------------------------

namespace {

// The legend: "HISTORY" and a line for each curve, in its colour: the curve's tag, the
// expression and the point it is taken at, so that every curve is named.
void legend(const pde& pr, uint16_t view, const gfx1d& frame, const plot& p, int32_t ne,
            int32_t m) {
  const double N = frame.namesize > 0 ? frame.namesize : 1.0;
  gfx_scaleview(view, 0, 0, 20, N);
  gfx_textcenter(view, 0, 0);
  gfx_textsize(view, static_cast<float>(N / 1.2), frame.nameaspect);
  gfx_setcolor(view, frame.labelcolor);
  gfx_drawtext(view, pointd{1, N - 2}, "HISTORY");
  strings line{};
  strings_scope hold(line);
  const int32_t c = ne * m;
  for (int32_t e = 1; e <= ne; ++e)
    for (int32_t k = 1; k <= m; ++k) {
      // Curves are numbered with the points running fastest, as time_plot does for its curves and
      // integrals; tag, colour and row all follow from this number. With three points, expression
      // 2 at point 1 is curve 4.
      const int32_t curve = (e - 1) * m + k;
      const char head[4] = {gfx1d_tag_char(curve), ':', ' ', '\0'};
      strings_copyto(line, head);
      if (e <= p.expr_texts.count) strings_addto(line, strlist_entry(p.expr_texts, e));
      if (k <= p.history_points.count) {
        const point3d& at = p.history_points(k);
        char text[96];
        if (pr.dim == 3)
          std::snprintf(text, sizeof text, " at (%g,%g,%g)", at.x, at.y, at.z);
        else
          std::snprintf(text, sizeof text, " at (%g,%g)", at.x, at.y);
        strings_addto(line, text);
      }
      gfx1d_tablecolor(view, frame, curve, c);
      gfx_drawtext(view, pointd{1, N - 4 - (curve - 1)}, line);
    }
}

}  // namespace

void time_plot(pde* problem, uint16_t index, double range[4], uint16_t plotview,
               uint16_t labelview) {
  VEM_TRACE("time_plot_0");
  pde& pr = *problem;
  plotdat& part = *pr.plt;
  plot& p = part.plots(index);
  const vectord& times = part.abscissa;
  const int32_t n = times.length;
  // A single time gives no curve. This returns before a file is opened, and range is left as it
  // was.
  if (n <= 1) return;
  const int32_t m = point_count(p);
  const int32_t ne = p.data3.length;
  const int32_t c = ne * m;
  gfx1d& frame = pr.win->axes[4];

  // The AT points, tagged at their places in the outline of the domain.
  if (labelview != 0 && p.history_points.count > 0 && pr.dom != nullptr) {
    const bounds& b = pr.dom->bound;
    gfx_textfont(labelview, frame.font);
    gfx1d_border_map(labelview, frame, rectd{b.xmin, b.ymin, b.xmax, b.ymax}, 0, 1);
    plot_show_domain(labelview, frame, *pr.dom);
    gfx_setcolor(labelview, frame.axiscolor);
    gfx_textcenter(labelview, 0.5f, 0.5f);
    gfx_textsize(labelview, 40, 0.7f);
    for (int32_t k = 1; k <= p.history_points.count; ++k) {
      const char tag[2] = {gfx1d_tag_char(k), '\0'};
      // Point k gets the tag and colour of curve k, which is the first expression's curve at that
      // point; the legend names the point for the others.
      gfx1d_tablecolor(labelview, frame, k, c);
      gfx_drawtext(labelview, pointd{p.history_points(k).x, p.history_points(k).y}, tag);
    }
  }

  const bool print = (p.flags & plot_flag_print) != 0;
  const bool formatted = (p.flags & plot_flag_format) != 0;
  exporter_file f;
  if (print) {
    exporter_get_print_file(problem, p, 1, f);
    exporter_print_header(problem, f, p);
    if (!formatted) {
      exporter_printf(f, "\n %s  %d\n", time_name(pr), n);
      exporter_print_values(f, times.data, n);
    }
  }

  // The data range, the integrals and the value blocks.
  double lo = 1e300, hi = -1e300;
  const bool integral = (p.flags & plot_flag_integrate) != 0;
  if (integral) {
    if (p.integrals.length < 1) vector2d_resize(p.integrals, 1, std::max(1, p.integrals.capacity));
    vectord_resize(p.integrals(1), c, std::max(c, p.integrals(1).capacity));
  }
  for (int32_t e = 1; e <= ne; ++e)
    for (int32_t k = 1; k <= m; ++k) {
      const vectord& v = values_of(p, e, k);
      // A list may differ in length from the abscissa, so only entries present in both are read.
      for (int32_t i = 1; i <= std::min(n, v.length); ++i) {
        lo = std::min(lo, v(i));
        hi = std::max(hi, v(i));
      }
      const double in = integral ? simpsint(times, v) : 0;
      if (integral) p.integrals(1)((e - 1) * m + k) = in;
      // Formatted output cannot go out here, as its rows run across the points; it follows below,
      // once the range and the integrals are done.
      if (!print || formatted) continue;
      data_header(f, pr, p, e, k);
      if (integral) exporter_printf(f, "{ Integral=%14.10e }\n", in);
      exporter_print_values(f, v.data, std::min(n, v.length));
    }
  if (print && formatted) {
    vectord row{};
    vem_scope<vectord, vectord_free> free_row(row);
    vectord_resize(row, m, m);
    const point3d origin{0, 0, 0};
    for (int32_t e = 1; e <= ne; ++e)
      for (int32_t i = 1; i <= n; ++i) {
        for (int32_t k = 1; k <= m; ++k) {
          const vectord& v = values_of(p, e, k);
          // A list that ends early is filled with 0, so each row has one value per point.
          row(k) = i <= v.length ? v(i) : 0;
        }
        exporter_print_point(problem, f, pointd{0, 0}, origin, 0, times(i), row, p.format,
                             p.format_pos, 0);
      }
  }
  // Elements 1 and 3 return the smallest and largest value to the caller; 0 and 2 are the plot
  // limits read below.
  range[1] = lo;
  range[3] = hi;

  if (labelview != 0) legend(pr, labelview, frame, p, ne, m);

  // The curves against time.
  if (plotview != 0) {
    double ylo = range[0], yhi = range[2];
    if ((p.flags & plot_flag_fixed_range) == 0) {
      // The data can only widen the given limits. Limits 0 to 1 with data from -0.2 to 0.8 give
      // -0.2 to 1; a fixed range is kept even if curves leave it.
      ylo = std::min(ylo, lo);
      yhi = std::max(yhi, hi);
    }
    vector2d curves{};
    vem_scope<vector2d, free_lists> free_curves(curves);
    vector2d_resize(curves, c, c);
    for (int32_t e = 1; e <= ne; ++e)
      for (int32_t k = 1; k <= m; ++k) {
        vectord& curve = curves((e - 1) * m + k);
        // Curves are clipped to n on copies, so the recorded histories keep their length.
        vectord_copyto(curve, values_of(p, e, k));
        curve.length = std::min(curve.length, n);
      }
    strings xlabel{};
    strings_scope hold(xlabel);
    strings_copyto(xlabel, time_name(pr));
    plot_line_plot(plotview, labelview, frame, p, rectd{times(1), ylo, times(n), yhi}, times,
                   curves, xlabel);
  }
  if (print) exporter_close(problem, f);
}

void summary_plot(pde* problem, uint16_t index, uint16_t view) {
  VEM_TRACE("summary_plot_0");
  pde& pr = *problem;
  plot& p = pr.plt->plots(index);
  const gfx1d& frame = pr.win->axes[5];
  const bool print = (p.flags & plot_flag_print) != 0;
  exporter_file f;
  if (print) {
    exporter_get_print_file(problem, p, 1, f);
    exporter_print_header(problem, f, p);
  }
  const double N = frame.namesize > 0 ? frame.namesize : 1.0;
  if (view != 0) {
    gfx_scaleview(view, 0, 0, 80, N);
    gfx_textcenter(view, 0, 0);
    gfx_textsize(view, static_cast<float>(N / 1.2), frame.nameaspect);
    gfx_setcolor(view, frame.labelcolor);
  }
  double y = N - 2;
  // Screen and file get the same lines, and either may be off. The row moves down by one for each
  // line in both cases.
  auto line_out = [&](const strings& text) {
    if (view != 0) gfx_printtext(view, pointd{1, y}, text);
    if (print) exporter_printf(f, " %s\n", strings_text(text));
    y -= 1;
  };
  if (strings_length(p.title) > 0) line_out(p.title);
  strings line{};
  strings_scope hold(line);
  // The larger count gives a line to a label without a report and to a report without a label;
  // at_origin_report copes with either one missing.
  const int32_t reports = std::max(p.report_labels.count, p.compiled_reports.length);
  for (int32_t k = 1; k <= reports; ++k) {
    at_origin_report(problem, p, k, line);
    line_out(line);
  }
  if (print) exporter_close(problem, f);
}
