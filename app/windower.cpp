/*
 * Tiles a problem's plot windows in a grid beside the problem window and decides which of its plot
 * lists is in view. A list of plot records is first turned into window numbers, which are then
 * moved and shown, or hidden. The tile size is kept in the problem's windows part and must be
 * computed for the number of windows before they are tiled. While the problem is iconized, showing
 * and hiding are only queued there, and do_tiling carries them out later. The file also registers
 * the hooks that create, clear, free and close that part.
 */
#include "app/windower.h"

#include <string>

#include "app/verdat.h"
#include "graphics/gfx.h"
#include "graphics/gfxscren.h"
#include "graphics/gfxview.h"
#include "graphics/windat.h"
#include "plots/plot.h"
#include "runtime/vem.h"
#include "solve/solvdat.h"

// For n of 0 or less both results keep the caller's values.
void windower_grid(int32_t n, int32_t& rows, int32_t& columns) {
  static const int32_t row_table[11] = {0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
  static const int32_t column_table[11] = {3, 1, 2, 2, 2, 3, 3, 3, 3, 3, 4};
  if (n <= 0) return;
  if (n <= 10) {
    rows = row_table[n];
    columns = column_table[n];
    return;
  }
  // Finds the smallest number of rows for which rows * (rows + 1) reaches n, then rounds the
  // columns up so that every window has a tile. For n = 11, 2 * 3 is too small and 3 * 4 is
  // enough: 3 rows and (11 + 2) / 3 = 4 columns.
  rows = 1;
  while (rows * (rows + 1) < n) ++rows;
  columns = (n + rows - 1) / rows;
}

// No windows give an all-zero result; the early return also keeps the zero column count out of the
// division below.
windower_tiles windower_tile_size(int32_t n) {
  windower_tiles t{};
  if (n <= 0) return t;
  windower_grid(n, t.rows, t.columns);
  const gui_metrics& m = gui_screen;
  t.width = (m.width - gui_problem_width) / t.columns;
  // The area below the caption keeps a ratio of 139 to 100: a width of 278 with a caption of 20
  // gives 200 + 20 = 220.
  t.height = t.width * 100 / 139 + m.caption;
  // When the rows do not fit, the height leads and the width follows, with the caption taken off
  // first to keep the ratio. Two rows of 220 in a room of 400 shrink to a height of 200 and a
  // width of 180 * 139 / 100 = 250.
  if (t.height * t.rows > m.height - m.frame) {
    t.height = (m.height - m.frame) / t.rows;
    t.width = (t.height - m.caption) * 139 / 100;
  }
  return t;
}

// An empty list leaves the stored tiles of the previous call unchanged.
void windower_get_tile_params(pde* problem, int32_t n) {
  VEM_TRACE("windower_get_tile_params_0");
  if (n <= 0) return;
  const windower_tiles t = windower_tile_size(n);
  pde& p = *problem;
  p.win->tile_rows = static_cast<uint16_t>(t.rows);
  p.win->tile_columns = static_cast<uint16_t>(t.columns);
  p.win->tile_width = static_cast<uint16_t>(t.width);
  p.win->tile_height = static_cast<uint16_t>(t.height);
  p.win->tile_left = gui_problem_width;
  p.win->tile_top = static_cast<uint16_t>(gui_screen.frame);
}

void windower_menu_bar(uint16_t window, int32_t height) {
  VIEWREC* r = gfx_record_of(window);
  if (r == nullptr || r->window == nullptr) return;
  winsys_menu_bar(r->window, height > 300);
}

// The two vectors run in parallel, entry k of one belonging to entry k of the other, so they must
// grow and be emptied together.
static void queue(pde& p, uint16_t window, uint16_t hide) {
  vectorn_one_more(p.win->pending, window);
  vectorn_one_more(p.win->pendinghide, hide);
}

// start is the number of tiles already taken; the first window goes to tile start + 1.
void windower_tile_windows(pde* problem, const vectorn& windows, int32_t start) {
  VEM_TRACE("windower_tile_windows_0");
  pde& p = *problem;
  // Zero columns mean that no tile size has been stored yet, and the row computation divides by
  // them.
  if (p.win->tile_columns == 0) return;
  int32_t position = start;
  for (int32_t k = 0; k < windows.length; ++k) {
    const uint16_t w = windows.data[k];
    if (w == 0) continue;
    // Counted after the test for 0, so a plot without a window leaves no gap in the grid.
    ++position;
    // Positions count from 1, rows and columns from 0. With 3 columns, position 3 gives row 5 / 3
    // - 1 = 0 and column 2, position 4 gives row 6 / 3 - 1 = 1 and column 0.
    const int32_t row = (position + p.win->tile_columns - 1) / p.win->tile_columns - 1;
    const int32_t column = position - p.win->tile_columns * row - 1;
    gfx_movewindow(w, static_cast<uint16_t>(p.win->tile_left + column * p.win->tile_width),
                   static_cast<uint16_t>(p.win->tile_top + row * p.win->tile_height),
                   p.win->tile_width, p.win->tile_height);
    // The window already has its new place; only the showing waits for do_tiling.
    if (p.win->iconized != 0) {
      queue(p, w, 0);
      continue;
    }
    windower_menu_bar(w, p.win->tile_height);
    gfx_showwindow(w, 3);
  }
}

void windower_hide_windows(pde* problem, const vectorn& windows) {
  VEM_TRACE("windower_hide_windows_0");
  pde& p = *problem;
  for (int32_t k = 0; k < windows.length; ++k) {
    const uint16_t w = windows.data[k];
    if (w == 0) continue;
    // Done at once even when the hiding itself is queued.
    gfx_forget(w);
    if (p.win->iconized != 0)
      queue(p, w, 1);
    else
      gfx_showwindow(w, 2);
  }
}

// ---- Plot lists ------------------------------------------------------------------------

namespace {

// The window of a listed plot record in a mode (1 without modes); 0 when it has none.
uint16_t plot_window(const pde& p, uint16_t index, int32_t mode) {
  if (p.plt == nullptr || index < 1 || index > p.plt->plots.count) return 0;
  const plot& r = p.plt->plots(index);
  if (mode <= 1) return r.window;
  // Mode 1 is the record's own window, so the table of mode windows is read from row 2 on. A mode
  // past its rows gives 0, which tiling and hiding skip.
  return mode <= r.mode_views.rows ? static_cast<uint16_t>(r.mode_views(mode, 1)) : 0;
}

// The windows of the listed plots: without modes each plot's window; with modes every
// listed plot's window of mode 1, then of mode 2, ..., and the eigenvalue window last.
struct list_windows {
  vectorn windows{};
  list_windows(const pde& p, const vectorn& list, bool modes) {
    // Two plots with 3 modes give 2 * 3 + 1 = 7 entries, the count for which callers size the
    // tiles.
    const int32_t n = modes ? p.solv->opt.modes : 1;
    for (int32_t m = 1; m <= n; ++m)
      for (int32_t k = 1; k <= list.length; ++k)
        vectorn_one_more(windows, plot_window(p, list(k), m));
    if (modes) vectorn_one_more(windows, p.win->eigwin);
  }
  ~list_windows() { vectorn_free(windows); }
  // The object owns its vector and frees it at the end of its scope, so it must have a single
  // holder.
  list_windows(const list_windows&) = delete;
  list_windows& operator=(const list_windows&) = delete;
};

// The solver part is looked at only for an eigenvalue problem, which must have one.
bool has_modes(const pde& p) { return p.eigen != 0 && p.solv->opt.modes > 0; }

const vectorn& plots_of(const pde& p, bool monitors) {
  // Static, because the function returns a reference that must outlive the call.
  static const vectorn none{};
  if (p.plt == nullptr) return none;
  return monitors ? p.plt->monitors : p.plt->list;
}

// Hides the other list's windows and tiles this one's from the first tile.
void enable(pde* problem, bool monitors) {
  pde& p = *problem;
  // A time-dependent problem keeps its windows as they are; only the two flags below change.
  if (p.timedep == 0) {
    const bool modes = has_modes(p);
    const vectorn& shown = plots_of(p, monitors);
    const vectorn& hidden = plots_of(p, !monitors);
    if (modes) {
      // Hiding must come before tiling: both window lists end with the eigenvalue window, which
      // would otherwise stay hidden. The same holds for a plot that is in both lists.
      windower_hide_eig_plots(problem, hidden);
      windower_get_tile_params(problem, shown.length * p.solv->opt.modes + 1);
      windower_tile_eig_plots(problem, shown, 0);
    } else {
      windower_hide_plots(problem, hidden);
      windower_get_tile_params(problem, shown.length);
      windower_tile_plots(problem, shown, 0);
    }
  }
  p.plt->opt.plotsenabled = monitors ? 0 : 1;
  p.plt->opt.monitorsenabled = monitors ? 1 : 0;
}

}  // namespace

void windower_tile_plots(pde* problem, const vectorn& list, int32_t start) {
  VEM_TRACE("windower_tile_plots_0");
  list_windows w(*problem, list, false);
  windower_tile_windows(problem, w.windows, start);
}

void windower_tile_eig_plots(pde* problem, const vectorn& list, int32_t start) {
  VEM_TRACE("windower_tile_eig_plots_0");
  list_windows w(*problem, list, true);
  windower_tile_windows(problem, w.windows, start);
}

void windower_hide_plots(pde* problem, const vectorn& list) {
  VEM_TRACE("windower_hide_plots_0");
  list_windows w(*problem, list, false);
  windower_hide_windows(problem, w.windows);
}

void windower_hide_eig_plots(pde* problem, const vectorn& list) {
  VEM_TRACE("windower_hide_eig_plots_0");
  list_windows w(*problem, list, true);
  windower_hide_windows(problem, w.windows);
}

void windower_enable_plots(pde* problem) {
  VEM_TRACE("windower_enable_plots_0");
  enable(problem, false);
}

void windower_enable_monitors(pde* problem) {
  VEM_TRACE("windower_enable_monitors_0");
  enable(problem, true);
}

void windower_show_plot_windows(pde* problem) {
  VEM_TRACE("windower_show_plot_windows_0");
  pde& p = *problem;
  const vectorn& list = plots_of(p, false);
  if (has_modes(p)) {
    windower_get_tile_params(problem, list.length * p.solv->opt.modes + 1);
    windower_tile_eig_plots(problem, list, 0);
    return;
  }
  // A time-dependent run keeps its histories and then its monitors in view beside the
  // plots: it never switches between plots and monitors, and draws each at its own times.
  vectorn shown{};
  vem_scope<vectorn, vectorn_free> hold(shown);
  vectorn_copyto(shown, list);
  // A record already listed is not added again, so it gets one tile: plots 1, 2 with history 3 and
  // monitors 2, 4 give 1, 2, 3, 4.
  if (p.timedep != 0 && p.plt != nullptr)
    for (const vectorn* more : {&p.plt->histories, &p.plt->monitors})
      for (int32_t k = 1; k <= more->length; ++k)
        if (vectorn_inlist(shown, (*more)(k)) == 0) vectorn_one_more(shown, (*more)(k));
  // Sized by records, not windows: records without a window leave empty tiles at the end.
  windower_get_tile_params(problem, shown.length);
  windower_tile_plots(problem, shown, 0);
}

void do_tiling(pde* problem) {
  VEM_TRACE("do_tiling_0");
  pde& p = *problem;
  // Requests run in the order they were queued, so the last one for a window decides. Length and
  // data are read afresh on each turn, since the dispatch may run handlers that queue more.
  for (int32_t k = 0; k < p.win->pending.length; ++k) {
    gfx_showwindow(p.win->pending.data[k], p.win->pendinghide.data[k] != 0 ? 2 : 3);
    gfxscren_dispatch(0);
  }
  p.win->pending.length = 0;
  p.win->pendinghide.length = 0;
}

// Needs the product and version texts. The prefix "ABC" gives "ABC: " before them; a null or empty
// one gives just the two texts.
void windower_root_caption(const char* prefix) {
  VEM_TRACE("windower_root_caption_0");
  std::string text;
  if (prefix != nullptr && prefix[0] != 0) text = std::string(prefix) + ": ";
  text += std::string(strings_text(verdat_product)) + " " + strings_text(verdat_version);
  if (gui_rootwin != 0) gfx_setcaption(gui_rootwin, text.c_str());
}

// Makes at most one correction per angle, so an azimuth of 0 to 360 and an elevation of -180 to
// 360 come out in range. Azimuth 30 with elevation -10 becomes -150 and 170, and then 210 and 170;
// the azimuth test must therefore come second.
windower_angles windower_normalise(windower_angles a) {
  if (a.elevation > 180) {
    a.azimuth += 180;
    a.elevation -= 180;
  } else if (a.elevation < 0) {
    a.azimuth -= 180;
    a.elevation += 180;
  }
  if (a.azimuth > 360)
    a.azimuth -= 360;
  else if (a.azimuth < 0)
    a.azimuth += 360;
  return a;
}

// ---- The windows part of a problem -------------------------------------------------------

static void show_freeing(pde* problem, uint8_t step, int32_t kbytes) {
  windat* w = problem->win;
  if (w == nullptr) return;
  // Step 0 opens the pad line and keeps its number in freeing; later steps use that number, so
  // step 0 must come first.
  if (step == 0)
    w->freeing = display_report_num(w->pad, 0, "Freeing Memory", kbytes);
  else if (step == 1)
    display_update_num(w->pad, w->freeing, kbytes);
  else
    display_unreport(w->pad, w->freeing);
}

int windower_register_part() {
  VEM_TRACE("windower_register_part_0");
  // An existing part is kept by the first hook, so creating twice does not lose one.
  pdedat_part_hooks hooks{[](pde* p) {
                            if (p->win == nullptr) p->win = windat_new(&p->stop);
                          },
                          [](pde* p) {
                            if (p->win != nullptr) windat_clear(*p->win);
                          },
                          [](pde* p) { windat_free(p->win); }};
  // Each window is killed on its own: a window owned by the problem window is no view
  // below it.
  hooks.close = [](pde* p) {
    if (p->win == nullptr) return;
    windat& w = *p->win;
    // The problem window goes last, after the windows that belong to it.
    for (uint16_t v : {w.editwin, w.domainwin, w.eigwin, w.probwin})
      if (v != 0) gfx_killview(v);
    // A zero eigenvalue window is skipped by later tiling and hiding.
    w.editwin = w.domainwin = w.eigwin = 0;
    // The pad went with the problem window; the lines shown from now on are not drawn.
    w.pad.view = 0;
    // Queued requests may name windows just killed, so they are dropped here.
    vectorn_free(w.pending);
    vectorn_free(w.pendinghide);
  };
  pdedat_set_part(pdedat_part::windows, hooks);
  pdedat_set_freeing(show_freeing);
  return 0;
}
