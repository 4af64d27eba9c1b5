// doplot: the plot driver and its passes, the plot-file groups they write, the labels and
// the placeholder pictures.
#include "plots/doplot.h"
#include "graphics/windat.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "assembly/fitting.h"
#include "base/filio.h"
#include "fem/elements.h"
#include "graphics/display.h"
#include "graphics/gfx.h"
#include "graphics/gfxfont.h"
#include "graphics/gfxscren.h"
#include "mesh/meshes.h"
#include "plots/doplot3.h"
#include "plots/exporter.h"
#include "plots/history.h"
#include "plots/pgrid2.h"
#include "plots/plot.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "runtime/vem_scope.h"
#include "solve/solvdat.h"
#include "symbolic/treeval.h"

// Draws the plots of a problem one at a time and, when asked, stores them in the plot file as
// groups of entries. A pass (plots, exports or monitors) walks a list of plot numbers, once per
// mode in an eigenvalue problem, and calls doplot_do_plot, which prepares a job, has draw_kind
// draw it and passes the window to put_entry. with_group surrounds a writing pass, and put_entry
// counts its entries through the shared open_group, so a halted pass still closes with a correct
// count. Hooks, kind table and clock are global and replaceable.
doplot_app_hooks doplot_app;
static void table_kind(doplot_job& job) { exporter_table_export(job.problem, *job.p, 2); }
static void cdf_kind(doplot_job& job) { exporter_cdf_export(job.problem, *job.p); }
static void tecplot_kind(doplot_job& job) { exporter_tecp_export(job.problem, *job.p); }
static void transfer_kind(doplot_job& job) { exporter_transfer_export(job.problem, *job.p); }
// Indexed by plot kind. A null entry falls back to the placeholder in draw_kind; the assertion
// below ties the four export numbers to their positions.
doplot_kind_fn doplot_kinds[13] = {nullptr,      nullptr,    nullptr,      nullptr, nullptr,
                                   nullptr,      nullptr,    nullptr,      nullptr, cdf_kind,
                                   tecplot_kind, table_kind, transfer_kind};
static_assert(plot_cdf == 9 && plot_tecplot == 10 && plot_table_export == 11 &&
              plot_transfer == 12);

static uint32_t steady_clock_ms() { return vem_elapsed_ms(0); }
// The monitors read time through this pointer, in milliseconds.
doplot_clock_fn doplot_clock = steady_clock_ms;

namespace {

// ---- Plot-file groups --------------------------------------------------------------------
// A group is begun with the count it expects. Each entry drawn is counted; closing patches
// the count to the entries written when fewer came (a halt), then writes the terminator and
// flushes. A group abandoned by an error is cut from the file, which ends again after its
// last complete group.

struct plot_group {
  // Null until group_begin has found an open file; group_end and group_cut do nothing then, so
  // with_group can call them in either case.
  pde* problem = nullptr;
  int64_t start = 0;     // where the group begins
  int64_t count_at = 0;  // where its entry count lies
  uint16_t announced = 0, written = 0;
  std::string name;  // of the file: a failed write closes the record
};
// The group that put_entry counts into, or null. It points to a local of with_group, so group_end
// and group_cut clear it before that local goes; groups do not nest.
plot_group* open_group;

bool file_open(const pde* problem) {
  return problem->plt != nullptr && problem->plt->plotfile.state == filio_putting;
}

void group_begin(plot_group& g, pde* problem, uint16_t entries) {
  if (!file_open(problem) || doplot_app.put_group == nullptr) return;
  IOfile* f = &problem->plt->plotfile;
  g.problem = problem;
  g.start = filio_get_file_pos(f);
  g.name = strings_text(f->name);
  doplot_app.put_group(problem, entries);
  // The hook's output must end with the 16-bit entry count, since its place is taken as the last
  // two bytes written.
  g.count_at = filio_get_file_pos(f) - 2;
  g.announced = entries;
  open_group = &g;
}

void group_end(plot_group& g) {
  if (g.problem == nullptr) return;
  IOfile* f = &g.problem->plt->plotfile;
  if (g.written != g.announced) {
    // The count may still be in the buffer; it has to be on disk before it can be patched. The low
    // byte goes first: 258 is written as 2, 1.
    filio_put_buffer(f);
    const uint8_t count[2] = {static_cast<uint8_t>(g.written & 0xff),
                              static_cast<uint8_t>(g.written >> 8)};
    filio_put_patch(f, g.count_at, count, 2);
  }
  // Entries start with their number, counted from 1, so a 0 in that place ends the group.
  filio_put_ushort(f, 0);
  filio_put_buffer(f);
  open_group = nullptr;
  g.problem = nullptr;
}

// After an error inside a group: the bytes of the unfinished group go, on disk and in the
// buffer. A record that a failed write closed is cut through its name.
void group_cut(plot_group& g) {
  if (g.problem == nullptr) return;
  open_group = nullptr;
  IOfile* f = &g.problem->plt->plotfile;
  // While the file is open the cut goes through its handle, and the write position is set back
  // only when the cut succeeded. Failures are not thrown, because this runs while another error is
  // on its way.
  if (f->state == filio_putting) {
    f->position = 0;  // the pending bytes all belong to the group (it began flushed)
    if (::ftruncate(f->handle, static_cast<off_t>(g.start)) == 0) filio_seek_file(f, g.start);
  } else if (::truncate(g.name.c_str(), static_cast<off_t>(g.start)) != 0) {
    if (FILE* d = debug_stream()) std::fprintf(d, "plot file not cut back: %s\n", g.name.c_str());
  }
  g.problem = nullptr;
}

// Runs a pass with its group; an error leaving the pass takes the group with it.
template <class Pass>
void with_group(pde* problem, uint16_t entries, bool write, Pass&& pass) {
  plot_group g;
  if (write) {
    // Flushing first makes the file position the true start of the group and leaves no older bytes
    // in the buffer, which group_cut relies on when it empties it.
    if (file_open(problem)) filio_put_buffer(&problem->plt->plotfile);
    group_begin(g, problem, entries);
  }
  try {
    pass();
    // Inside the try, so that an error while closing the group cuts it too.
    group_end(g);
  } catch (...) {
    group_cut(g);
    throw;
  }
}

// In a batch run every plot-file entry is also written as a picture of its window.
void picture(pde* problem, uint16_t window, uint16_t slot, uint16_t& writes) {
  // Only a batch run writes pictures. The counter belongs to the caller and numbers the successive
  // pictures of one plot.
  if (pdedat_batch_mode == 0) return;
  ++writes;
  strings name{};
  strings_scope hold(name);
  exporter_picture_name(problem, slot, writes, name);
  exporter_picture(problem, window, strings_text(name), 2);
}

// One entry: the slot, the caption and the window's view stream.
void put_entry(pde* problem, uint16_t slot, const strings& caption, uint16_t window,
               uint16_t& writes) {
  if (file_open(problem)) {
    IOfile* f = &problem->plt->plotfile;
    filio_put_ushort(f, slot);
    filio_put_string(f, caption);
    gfx_writeview(f, window);
    // Counted after the whole entry is out, so a failure midway does not add to the count.
    if (open_group != nullptr) ++open_group->written;
  }
  picture(problem, window, slot, writes);
}

// ---- Evaluation at the origin ------------------------------------------------------------

// A value of the problem as a whole (a report, a plot range): evaluated at no point, so
// with no cell.
double at_origin(pde* problem, const trees* tree) {
  treeval_point point{};
  point.values = &problem->solution;
  point.t = problem->time;
  return treeval_eval(problem, tree, point);
}

bool eigen(const pde* problem) { return problem->eigen != 0 && problem->solv->opt.modes > 0; }

uint16_t list_entries(const pde* problem, const vectorn& list) {
  int32_t n = list.length;
  // One entry per plot and mode, plus one for the eigenvalue list: 3 plots with 4 modes announce
  // 13. A count too large for the file's 16 bits is held at 65535; group_end corrects it when
  // fewer came.
  if (eigen(problem)) n = n * problem->solv->opt.modes + 1;
  return static_cast<uint16_t>(std::min<int32_t>(n, 65535));
}

// Shows a status line for the lifetime of the object; the destructor takes it away on an error as
// well. Copying is barred because a copy would remove the line twice.
struct report_scope {
  display& pad;
  uint16_t line;
  report_scope(display& d, const char* text) : pad(d), line(display_report(d, 0, text)) {}
  ~report_scope() { display_unreport(pad, line); }
  report_scope(const report_scope&) = delete;
  report_scope& operator=(const report_scope&) = delete;
};

void placeholder(uint16_t view, const char* text) {
  if (view == 0) return;
  // A 2 by 2 scale puts the centred text at (1, 1), the middle of the view.
  gfx_scaleview(view, 0, 0, 2, 2);
  gfx_textcenter(view, 0.5f, 0.5f);
  gfx_textsize(view, 20, 1);
  // The named colour that starts the ramp, its default before the palette is built.
  gfx_setcolor(view, gfxscren_colors[4] != 0 ? gfxscren_colors[4] : uint8_t{11});
  gfx_drawprinttext(view, pointd{1, 1}, text);
}

// The frame slot of each kind, 0 for the kinds that draw no chart.
const uint8_t frame_slot[13] = {2, 1, 4, 3, 4, 1, 0, 5, 6, 0, 0, 0, 0};

// Until its drawing is installed, a drawn kind shows the placeholder with its labels.
void draw_kind(doplot_job& job) {
  plot& p = *job.p;
  // The range test comes first, as it guards the table lookup.
  if (p.kind < 13 && doplot_kinds[p.kind] != nullptr) {
    doplot_kinds[p.kind](job);
    return;
  }
  // Kinds with frame slot 0 must leave here: the index below is the slot minus 1.
  if (p.kind == plot_flow || plot_is_export(p.kind) || p.kind >= 13) {
    unimplemented_plot(job.plotview);
    return;
  }
  if (job.print_only) return;
  gfx1d& frame = job.problem->win->axes[frame_slot[p.kind] - 1];
  // Grid plots take the problem's colour mode; the others take the job's, which the plot itself
  // may have raised.
  const uint8_t mode =
      p.kind == plot_grid || p.kind == plot_grid3 ? job.problem->plt->opt.colormode : job.colormode;
  plot_fixcolors(frame, mode, job.problem->plt->opt.colorcycle,
                 job.problem->plt->opt.thermal_colors);
  unimplemented_plot(job.plotview);
  doplot_plot_labels(job.problem, frame, job.window, job.plotview, p,
                     p.kind == plot_summary ? 0 : 1);
}

void real_text(strings& out, const char* format, double v) {
  // The format must take exactly one double; a longer text is cut at 47 characters.
  char text[48];
  std::snprintf(text, sizeof text, format, v);
  strings_addto(out, text);
}

}  // namespace

// ---- One plot ----------------------------------------------------------------------------

void doplot_do_plot(pde* problem, uint16_t index, uint16_t mode, uint8_t write) {
  VEM_TRACE("doplot_do_plot_0");
  pde& pr = *problem;
  plotdat& part = *pr.plt;
  plot& p = part.plots(index);
  // The fits are brought up to the current solution and time before anything evaluates them.
  fitting_validate_fits(problem, p.fits, pr.solution, pr.time);
  plot_domain* domain = nullptr;
  if (p.domain != 0) {
    // Domains count from 1, and 0 means the plot has none.
    if (p.domain > part.domains.count) {
      char text[80];
      std::snprintf(text, sizeof text, "BAD MESH NUMBER %d in plot %d: expected 1 to %d", p.domain,
                    index, part.domains.count);
      pdedat_exec_err(problem, text);
    }
    domain = &part.domains(p.domain);
  }
  report_scope report(pr.win->pad, "Plotting");

  doplot_job job{};
  job.problem = problem;
  job.p = &p;
  job.domain = domain;
  job.mode = mode;
  job.slot = 1;
  job.window = p.window;
  job.plotview = p.plot_view;
  job.labelview = p.label_view;
  uint16_t entry = index;
  if (eigen(problem)) {
    job.slot = mode;
    // Numbers the entries plot by plot with the modes inside: plot 2, mode 3 of 4 is entry 7. The
    // eigenvalue list takes the number after the last of these.
    entry = static_cast<uint16_t>((index - 1) * pr.solv->opt.modes + mode);
    // A mode with a row in the table draws into its own window and views; otherwise the plot's
    // common ones stay.
    if (mode >= 1 && mode <= p.mode_views.rows && p.mode_views.cols >= 3) {
      job.window = static_cast<uint16_t>(p.mode_views(mode, 1));
      job.plotview = static_cast<uint16_t>(p.mode_views(mode, 2));
      job.labelview = static_cast<uint16_t>(p.mode_views(mode, 3));
    }
  }
  if (domain != nullptr) {
    // The frame is taken before the kind validates its plot mesh, which fills the box.
    pgrid2_box_from_mesh(problem, *domain);
    // A zoomed plot or one tied to a region is framed by the zoom rectangle, any other by the mesh
    // box, whose elements 0, 1, 3 and 4 serve as the x and y bounds.
    if ((p.flags & plot_flag_zoom_only) != 0 || domain->region != 0)
      job.rect = rectd{domain->zoom_rect[0], domain->zoom_rect[1], domain->zoom_rect[2],
                       domain->zoom_rect[3]};
    else
      job.rect = rectd{domain->box[0], domain->box[1], domain->box[3], domain->box[4]};
  }
  // A plot can raise the general colour mode but not lower it.
  job.colormode = std::max(pr.plt->opt.colormode, p.color_mode);
  job.print_only = (p.flags & plot_flag_print_only) != 0;

  // The inverted pair stands for an empty range. Limits given as expressions replace it and are
  // evaluated anew at each drawing, so they can follow the time.
  p.range[0] = 1e300;
  p.range[2] = -1e300;
  if (p.range_low != nullptr) p.range[0] = at_origin(problem, p.range_low);
  if (p.range_high != nullptr) p.range[2] = at_origin(problem, p.range_high);

  if (job.window != 0) gfx_clearview(job.window, pr.win->axes[0].background);
  draw_kind(job);
  // Written after the drawing, since the entry holds the view stream of the finished window. Jobs
  // without a window write nothing here.
  if (write != 0 && job.window != 0)
    put_entry(problem, entry, p.title, job.window, p.picture_writes);
}

// ---- Passes ------------------------------------------------------------------------------

void doplot_show_plots(pde* problem, const vectorn& list) {
  VEM_TRACE("doplot_show_plots_0");
  pde& pr = *problem;
  if (pr.plt->opt.plotsenabled == 0 && doplot_app.enable_plots != nullptr)
    doplot_app.enable_plots(problem);
  with_group(problem, list_entries(problem, list), true, [&] {
    if (eigen(problem)) {
      // The list is written inside the group; it is the extra entry that list_entries counts.
      eig_list(problem, 1);
      for (uint16_t m = 1; m <= pr.solv->opt.modes; ++m) {
        pr.mode = m;
        // Fits made for the previous mode must not be reused, so they are dropped before the first
        // plot of the new one.
        fitting_invalidate_fits(problem, 3);
        for (int32_t k = 1; k <= list.length; ++k) {
          doplot_do_plot(problem, list(k), m, 1);
          // A key ends the pass, not the function: control returns to with_group, which closes the
          // group. Stopped after 2 of 5 plots, the count is patched from 5 to 2.
          if (display_checkkey(pr.win->pad)) return;
        }
      }
    } else {
      for (int32_t k = 1; k <= list.length; ++k) {
        doplot_do_plot(problem, list(k), 1, 1);
        if (display_checkkey(pr.win->pad)) return;
      }
    }
  });
  if (pr.plt->opt.pauseplots != 0 && list.length > 0) display_waitkey(0);
}

void doplot_do_exports(pde* problem, const vectorn& list) {
  VEM_TRACE("doplot_do_exports_0");
  pde& pr = *problem;
  const uint16_t modes = eigen(problem) ? pr.solv->opt.modes : 1;
  for (uint16_t m = 1; m <= modes; ++m) {
    // Exports open no group and pass write as 0; a key stops them between two plots.
    if (eigen(problem)) {
      pr.mode = m;
      fitting_invalidate_fits(problem, 3);
    }
    for (int32_t k = 1; k <= list.length; ++k) {
      doplot_do_plot(problem, list(k), m, 0);
      if (display_checkkey(pr.win->pad)) return;
    }
  }
}

int32_t doplot_show_monitors(pde* problem, const vectorn& list, int32_t interval) {
  VEM_TRACE("doplot_show_monitors_0");
  pde& pr = *problem;
  if (list.length == 0) return 0;
  const uint32_t start = doplot_clock();
  // The unsigned difference survives a wrap of the clock: from 4294967290 to 10 is 16 ms. With
  // busymon set the interval is ignored.
  if (static_cast<int64_t>(start - pr.solv->lastmonitor) < interval && pr.plt->opt.busymon == 0)
    return 0;
  if (pr.plt->opt.monitorsenabled == 0 && doplot_app.enable_monitors != nullptr)
    doplot_app.enable_monitors(problem);
  const uint8_t hard = pr.plt->opt.hardmonitor != 0 ? 1 : 0;
  bool halted = false;
  with_group(problem, list_entries(problem, list), hard != 0, [&] {
    if (eigen(problem)) {
      for (uint16_t m = 1; m <= pr.solv->opt.modes; ++m) {
        pr.mode = m;
        fitting_invalidate_fits(problem, 3);
        for (int32_t k = 1; k <= list.length; ++k) doplot_do_plot(problem, list(k), m, hard);
        // A key is looked for after a whole mode here, but after each plot in the other branch.
        if (display_checkkey(pr.win->pad)) {
          halted = true;
          return;
        }
      }
      // Shown on the screen only. The group announced an entry for it, so group_end patches the
      // count: 2 monitors and 3 modes announce 7 and write 6.
      eig_list(problem, 0);
    } else {
      for (int32_t k = 1; k <= list.length; ++k) {
        doplot_do_plot(problem, list(k), 1, hard);
        if (display_checkkey(pr.win->pad)) {
          halted = true;
          return;
        }
      }
    }
  });
  // A halted pass leaves lastmonitor alone, so the interval still runs from the last complete one.
  if (halted) return 0;
  const uint32_t now = doplot_clock();
  pr.solv->lastmonitor = now;
  // The time the monitors took, in milliseconds; 0 also stands for not due, halted or an empty
  // list.
  return static_cast<int32_t>(now - start);
}

void doplot_show_eig_monitors(pde* problem, const vectorn& list, uint16_t mode) {
  VEM_TRACE("doplot_show_eig_monitors_0");
  pde& pr = *problem;
  if (list.length == 0) return;
  if (pr.plt->opt.monitorsenabled == 0 && doplot_app.enable_monitors != nullptr)
    doplot_app.enable_monitors(problem);
  // The caller comes once per mode, so the eigenvalue list is refreshed with the first mode only.
  // Nothing is written to the plot file.
  if (mode == 1) eig_list(problem, 0);
  for (int32_t k = 1; k <= list.length; ++k) {
    pr.mode = mode;
    doplot_do_plot(problem, list(k), mode, 0);
    if (display_checkkey(pr.win->pad)) return;
  }
}

namespace {

// The plots of a list that a time run has not drawn at the state it ended in: its plot
// times drew each of the others at the last step already, and a second block, file or
// record of the same time would repeat it.
void not_drawn_at_end(const pde& pr, const vectorn& list, vectorn& out) {
  for (int32_t k = 1; k <= list.length; ++k) {
    const uint16_t n = list(k);
    const plot* r = n >= 1 && n <= pr.plt->plots.count ? &pr.plt->plots(n) : nullptr;
    // Both marks are set by doplot_time_plots. The stage is compared too, because a cycle number
    // alone does not identify the state in a staged run.
    if (r != nullptr && r->drawn_stage == pr.stage &&
        r->drawn_cycle == static_cast<int32_t>(pr.solv->cycle))
      continue;
    vectorn_one_more(out, n);
  }
}

}  // namespace

void doplot_plot_state(pde* problem) {
  VEM_TRACE("doplot_plot_state_0");
  pde& pr = *problem;
  if (pr.plt == nullptr) return;
  // With several stages the state adds a history point at the stage's value, before the plots are
  // drawn.
  if (pr.stages > 1) doplot_history_point(problem, pr.solution, pr.stageval);
  if (doplot_app.enable_plots != nullptr) doplot_app.enable_plots(problem);
  // A steady problem has no plot times, so its full lists are drawn.
  if (pr.timedep == 0) {
    doplot_show_plots(problem, pr.plt->list);
    doplot_do_exports(problem, pr.plt->exports);
    return;
  }
  vectorn plots{}, exports{};
  // The scopes free both lists even when a plot ends in an error.
  vem_scope<vectorn, vectorn_free> hold_plots(plots), hold_exports(exports);
  not_drawn_at_end(pr, pr.plt->list, plots);
  not_drawn_at_end(pr, pr.plt->exports, exports);
  // An empty list would still begin and end a group without entries in the plot file.
  if (plots.length > 0) doplot_show_plots(problem, plots);
  doplot_do_exports(problem, exports);
}

// ---- Labels ------------------------------------------------------------------------------

void status_string(strings& out, const pde* problem) {
  VEM_TRACE("status_string_0");
  const pde& pr = *problem;
  strings v{};
  strings_scope hold(v);
  strings_copyto(out, pr.name);
  strings_addto(out, ": ");
  char text[64];
  if (pr.timedep != 0) {
    std::snprintf(text, sizeof text, "Cycle=%u", pr.solv->cycle);
    strings_addto(out, text);
    strings_formatreal(v, pr.time, 6, true, true);
    strings_addto(out, " Time=");
    strings_addto(out, v);
    strings_formatreal(v, pr.solv->dt, 6, true, true);
    strings_addto(out, " dt=");
    strings_addto(out, v);
  } else {
    std::snprintf(text, sizeof text, "Grid#%d", pr.solv->gridnum);
    strings_addto(out, text);
  }
  int32_t nodes = 0, cells = 0;
  if (pr.mesh != nullptr) {
    // Deleted nodes and cells keep their places in the lists, so they are subtracted: 1000 nodes
    // with 20 deleted show as 980. Without a mesh both counts are 0.
    nodes = pr.mesh->nodes.count - pr.mesh->deleted_nodes;
    cells = pr.mesh->cells.count - pr.mesh->deleted_cells;
  }
  std::snprintf(text, sizeof text, " p%d Nodes=%d Cells=%d RMS Err=", pr.order, nodes, cells);
  strings_addto(out, text);
  strings_formatreal(v, pr.solv->rmserr, 6, true, false);
  strings_addto(out, v);
}

void doplot_detail_line(pde* problem, const plot& p, uint16_t slot, uint8_t reports, strings& out) {
  VEM_TRACE("doplot_detail_line_0");
  pde& pr = *problem;
  strings_copyto(out, "");
  char text[48];
  if (pr.mode > 0) {
    std::snprintf(text, sizeof text, "Mode %d", pr.mode);
    strings_addto(out, text);
    // A mode without an eigenvalue yet shows 0.
    const double lambda = pr.mode <= pr.eigenvalues.length ? pr.eigenvalues(pr.mode) : 0.0;
    strings_addto(out, "  Lambda=");
    real_text(out, "%.6g", lambda);
    strings_addto(out, "  ");
  }
  if (pr.stages > 0) {
    std::snprintf(text, sizeof text, "Stage %d  ", pr.stage);
    strings_addto(out, text);
  }
  if (reports != 0) {
    for (int32_t k = 1; k <= p.compiled_reports.length; ++k) {
      // A report without an expression contributes its label alone, as plain text.
      if (k <= p.report_labels.count) strings_addto(out, strlist_entry(p.report_labels, k));
      if (p.compiled_reports[k] != nullptr) {
        strings_addto(out, "= ");
        real_text(out, "%.8g", at_origin(problem, p.compiled_reports[k]));
      }
      strings_addto(out, "  ");
    }
  }
  // The integrals are kept per slot, which is the mode in an eigenvalue problem and 1 otherwise.
  if ((p.flags & plot_flag_integrate) != 0 && slot >= 1 && slot <= p.integrals.length) {
    const vectord& in = p.integrals(slot);
    for (int32_t k = 1; k <= in.length; ++k) {
      // A single integral needs no tag; several carry the tag characters that gfx1d_tag_char gives
      // by position.
      if (in.length == 1) {
        strings_addto(out, "Integral= ");
      } else {
        std::snprintf(text, sizeof text, "Integral(%c)= ", gfx1d_tag_char(k));
        strings_addto(out, text);
      }
      real_text(out, "%.8g", in(k));
      strings_addto(out, " ");
    }
  }
}

void doplot_plot_labels(pde* problem, const gfx1d& frame, uint16_t window, uint16_t plotview,
                        const plot& p, uint8_t reports) {
  VEM_TRACE("doplot_plot_labels_0");
  pde& pr = *problem;
  if (window == 0) return;
  rectd r{};
  gfx_askcontext(plotview, r);
  // The name size acts as the number of text rows per unit of height, so 1 / s is one row: at size
  // 40 the two lower lines stand at 0.05 and 0.025. The fallback avoids a division by 0.
  const float s = frame.namesize > 0 ? frame.namesize : 1.0f;
  // The labels lie outside the plot rectangle, so the clip is opened to the whole window first.
  gfx_fullclip(window);
  gfx_textfont(window, frame.font);
  gfx_textsize(window, frame.namesize, frame.nameaspect);
  gfx_setcolor(window, pr.win->axes[0].labelcolor);
  gfx_textcenter(window, 0, 0);
  strings line{};
  strings_scope hold(line);
  gfx_drawtext(window, pointd{r.xlo, r.yhi}, pr.title);
  status_string(line, problem);
  gfx_drawtext(window, pointd{r.xlo, 2.0 / s}, line);
  uint16_t slot = 1;
  if (eigen(problem)) slot = pr.mode;
  doplot_detail_line(problem, p, slot, reports, line);
  gfx_drawtext(window, pointd{r.xlo, 1.0 / s}, line);
  gfx_textcenter(window, 1, 0);
  gfx_drawtext(window, pointd{1.33, r.yhi}, pr.stamp);
  // Stamp and version share one anchor point; the changed vertical alignment puts them on opposite
  // sides of it.
  gfx_textcenter(window, 1, 1);
  strings_copyto(line, "");
  if (doplot_app.version != nullptr) doplot_app.version(line);
  gfx_drawtext(window, pointd{1.33, r.yhi}, line);
  // Alignment is a setting of the window, so it is put back for whatever is drawn next.
  gfx_textcenter(window, 0, 0);
}

void eig_list(pde* problem, uint8_t write) {
  VEM_TRACE("eig_list_0");
  pde& pr = *problem;
  const uint16_t w = pr.win->eigwin;
  if (w == 0) return;
  gfx_clearview(w, pr.win->axes[0].background);
  gfx_scaleview(w, 0, 0, 1, 1);
  gfx_setcolor(w, pr.win->axes[0].labelcolor);
  gfx_textsize(w, 30, 1);
  gfx_textcenter(w, 0, 1);
  strings line{};
  strings_scope hold(line);
  status_string(line, problem);
  gfx_printtext(w, pointd{0.02, 0.98}, line);
  // Fewer eigenvalues than modes may exist while the solution is still under way.
  const int32_t n = std::min<int32_t>(pr.solv->opt.modes, pr.eigenvalues.length);
  strings v{};
  strings_scope hold_v(v);
  for (int32_t k = 1; k <= n; ++k) {
    char text[32];
    std::snprintf(text, sizeof text, "%4d: ", k);
    strings_copyto(line, text);
    strings_formatreal(v, pr.eigenvalues(k), 10, false, false);
    strings_addto(line, v);
    // Rows are 1/30 high, matching the text size. The first value stands two rows below the status
    // line, at about 0.913, which leaves one row blank.
    gfx_printtext(w, pointd{0.02, 0.98 - (k + 1) / 30.0}, line);
  }
  gfx_textcenter(w, 0, 0);
  if (write == 0) return;
  strings caption{};
  strings_scope hold_c(caption);
  strings_copyto(caption, "Eigenvalues:");
  uint16_t writes = 0;
  // One past the last plot entry: 3 plots with 4 modes use 1 to 12, and the list is 13.
  put_entry(problem, static_cast<uint16_t>(pr.plt->nplots * pr.solv->opt.modes + 1), caption, w,
            writes);
}

void empty_plot(uint16_t view) {
  VEM_TRACE("empty_plot_0");
  placeholder(view, "EMPTY PLOT DOMAIN");
}

void unimplemented_plot(uint16_t view) {
  VEM_TRACE("unimplemented_plot_0");
  placeholder(view, "UNIMPLEMENTED PLOT FORM");
}

void doplot_time_plots(pde* problem, const vectorn& list) {
  VEM_TRACE("doplot_time_plots_0");
  pde& pr = *problem;
  if (pr.plt == nullptr) return;
  vectorn drawn{}, exports{};
  for (int32_t k = 1; k <= list.length; ++k) {
    const uint16_t n = list(k);
    // Numbers without a plot are passed over before the list is used as an index.
    if (n < 1 || n > pr.plt->plots.count) continue;
    plot& r = pr.plt->plots(n);
    // These marks tell doplot_plot_state at the end of the run which plots already show the final
    // state.
    r.drawn_stage = pr.stage;
    r.drawn_cycle = static_cast<int32_t>(pr.solv->cycle);
    // Exports are split off because they run after the drawn plots and outside their group.
    vectorn_one_more(plot_is_export(r.kind) ? exports : drawn, n);
  }
  doplot_show_plots(problem, drawn);
  doplot_do_exports(problem, exports);
  vectorn_free(drawn);
  vectorn_free(exports);
}

int doplot_register() {
  VEM_TRACE("doplot");
  return history_register();
}
