#include "app/windower.h"

#include <string>

#include "app/verdat.h"
#include "graphics/gfx.h"
#include "graphics/gfxscren.h"
#include "graphics/gfxview.h"
#include "runtime/vem.h"

void windower_grid(int32_t n, int32_t& rows, int32_t& columns) {
  static const int32_t row_table[11] = {0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
  static const int32_t column_table[11] = {3, 1, 2, 2, 2, 3, 3, 3, 3, 3, 4};
  if (n <= 0) return;
  if (n <= 10) {
    rows = row_table[n];
    columns = column_table[n];
    return;
  }
  rows = 1;
  while (rows * (rows + 1) < n) ++rows;
  columns = (n + rows - 1) / rows;
}

void windower_get_tile_params(pde* problem, int32_t n) {
  VEM_TRACE("windower_get_tile_params_0");
  if (n <= 0) return;
  int32_t rows = 0, columns = 0;
  windower_grid(n, rows, columns);
  const gui_metrics& m = gui_screen;
  int32_t width = (m.width - gui_problem_width) / columns;
  int32_t height = width * 100 / 139 + m.caption;
  if (height * rows > m.height - m.frame) {
    height = (m.height - m.frame) / rows;
    width = (height - m.caption) * 139 / 100;
  }
  pde& p = *problem;
  p.tile_rows = static_cast<uint16_t>(rows);
  p.tile_columns = static_cast<uint16_t>(columns);
  p.tile_width = static_cast<uint16_t>(width);
  p.tile_height = static_cast<uint16_t>(height);
  p.tile_left = gui_problem_width;
  p.tile_top = static_cast<uint16_t>(m.frame);
}

static void queue(pde& p, uint16_t window, uint16_t hide) {
  vectorn_one_more(p.pending, window);
  vectorn_one_more(p.pendinghide, hide);
}

void windower_tile_windows(pde* problem, const vectorn& windows, int32_t start) {
  VEM_TRACE("windower_tile_windows_0");
  pde& p = *problem;
  if (p.tile_columns == 0) return;
  int32_t position = start;
  for (int32_t k = 0; k < windows.length; ++k) {
    const uint16_t w = windows.data[k];
    if (w == 0) continue;
    ++position;
    const int32_t row = (position + p.tile_columns - 1) / p.tile_columns - 1;
    const int32_t column = position - p.tile_columns * row - 1;
    gfx_movewindow(w, static_cast<uint16_t>(p.tile_left + column * p.tile_width),
                   static_cast<uint16_t>(p.tile_top + row * p.tile_height), p.tile_width,
                   p.tile_height);
    if (p.iconized != 0) {
      queue(p, w, 0);
      continue;
    }
    if (VIEWREC* r = gfx_record_of(w); r != nullptr && r->window != nullptr) {
      const char* bar = r->window->menu != nullptr ? r->window->menu : "PlotMenu";
      winsys_set_menu(r->window, p.tile_height > 300 ? bar : nullptr);
    }
    gfx_showwindow(w, 3);
  }
}

void windower_hide_windows(pde* problem, const vectorn& windows) {
  VEM_TRACE("windower_hide_windows_0");
  pde& p = *problem;
  for (int32_t k = 0; k < windows.length; ++k) {
    const uint16_t w = windows.data[k];
    if (w == 0) continue;
    gfx_forget(w);
    if (p.iconized != 0) queue(p, w, 1);
    else gfx_showwindow(w, 2);
  }
}

void do_tiling(pde* problem) {
  VEM_TRACE("do_tiling_0");
  pde& p = *problem;
  for (int32_t k = 0; k < p.pending.length; ++k) {
    gfx_showwindow(p.pending.data[k], p.pendinghide.data[k] != 0 ? 2 : 3);
    gfxscren_dispatch(0);
  }
  p.pending.length = 0;
  p.pendinghide.length = 0;
}

void windower_root_caption(const char* prefix) {
  VEM_TRACE("windower_root_caption_0");
  std::string text;
  if (prefix != nullptr && prefix[0] != 0) text = std::string(prefix) + ": ";
  text += std::string(strings_text(verdat_product)) + " " + strings_text(verdat_version);
  if (gui_rootwin != 0) gfx_setcaption(gui_rootwin, text.c_str());
}

windower_angles windower_normalise(windower_angles a) {
  if (a.elevation > 180) {
    a.azimuth += 180;
    a.elevation -= 180;
  } else if (a.elevation < 0) {
    a.azimuth -= 180;
    a.elevation += 180;
  }
  if (a.azimuth > 360) a.azimuth -= 360;
  else if (a.azimuth < 0) a.azimuth += 360;
  return a;
}
