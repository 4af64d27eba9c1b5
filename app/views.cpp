#include "app/views.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

#include "app/gui.h"
#include "app/pdedat_report.h"
#include "app/verdat.h"
#include "app/windower.h"
#include "graphics/gfx.h"
#include "graphics/gfxscren.h"
#include "graphics/gfxview.h"
#include "platform/cairodev.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

views_viewer** views_table;
uint16_t views_count;
static uint16_t views_capacity;
static uint16_t view_class, vplot_class;

namespace {

const char garbled_text[] = "GARBLED PLOTFILE";
const char no_more_text[] = "No More Plot Data";

views_viewer* take_record() {
  // A record closed while its show was pumping stays taken until that show has returned.
  for (uint16_t i = 1; i <= views_count; ++i)
    if (views_table[i]->window == 0 && views_table[i]->busy == 0) return views_table[i];
  if (views_count == UINT16_MAX) return nullptr;
  if (views_count == views_capacity) {
    const uint16_t grown = static_cast<uint16_t>(std::min(views_capacity + 8, int{UINT16_MAX}));
    vem_block_grow(views_table, views_capacity == 0 ? 0 : views_capacity + 1, grown + 1,
                   views_capacity == 0 ? 0 : views_capacity + 1);
    views_capacity = grown;
  }
  ++views_count;
  vem_alloc(views_table[views_count], 1);
  vem_xmem += static_cast<int64_t>(sizeof(views_viewer));
  return views_table[views_count];
}

// A record taken again starts as a new one; its texts and vectors keep their blocks.
void restart_record(views_viewer& v) {
  v.view = 0;
  v.iconized = v.timedep = v.staged = v.busy = v.moviereq = v.movie = v.moviestop = 0;
  v.walk = 0;
  v.slots = v.current = v.modes = v.step = v.stage = v.grid = 0;
  v.nexts = v.previouses = v.restarts = v.exports = 0;
  v.nodes = v.cells = 0;
  v.time = v.rms = 0;
  v.windows.length = v.group.length = v.offsets.length = 0;
  display_clearpad(v.pad, 0);
}

// A message of the viewer. A walk has nobody to answer: it writes the message as a message
// box without a screen does (standard error), and only the faults count the run as failed.
void tell(const views_viewer& v, uint16_t window, const char* text, const char* title) {
  if (v.walk != 0)
    gfx_showmessage(0, text, title);
  else
    gui_tell(window, text, title);
}

// Set by every garbled file told, so that a walk that met one says nothing more.
bool told_garbled = false;

void garbled(const views_viewer& v) {
  pdedat_failed = 1;
  told_garbled = true;
  tell(v, gui_rootwin, garbled_text, "ERROR");
}

// ---- Reading ------------------------------------------------------------------------------

// The plot window of a slot, made hidden with the two views every plot window has.
uint16_t slot_window(views_viewer& v, uint16_t slot) {
  uint16_t& w = v.windows(slot);
  if (w == 0) {
    w = gfx_newwindow(v.window, vplot_class, 0, 0, 640, 480, strings_text(v.base), 0, 2);
    gfx_newview(w, 0.04, 0.11, 0.89, 0.96, 0);
    gfx_newview(w, 0.9, 0.1, 1.35, 0.94, 0);
  }
  return w;
}

enum class read_result { group, end, garbled };

// Reads the group at the file position into the windows of its slots. A group whose data
// the file does not hold to its end is the end of the data; a frame count, a slot or a
// terminator the header does not allow is a garbled file. The current group changes only
// with a whole group read.
read_result read_group(views_viewer& v) {
  VEM_TRACE("read_group_0");
  IOfile* f = &v.file;
  const int32_t g = v.current + 1;
  if (g > v.offsets.length) {
    const int64_t at = filio_get_file_pos(f);
    if (at > INT32_MAX) return read_result::end;
    vectorl_one_more(v.offsets, static_cast<int32_t>(at));
  }
  const int32_t nodes = filio_get_long(f);
  if (nodes <= 0 || filio_eof(f)) return read_result::end;
  const int32_t cells = filio_get_long(f);
  const double rms = filio_get_double(f), time = filio_get_double(f);
  const uint16_t step = filio_get_ushort(f), stage = filio_get_ushort(f),
                 grid = filio_get_ushort(f), n = filio_get_ushort(f);
  if (filio_eof(f)) return read_result::end;
  if (n > v.slots) return read_result::garbled;
  const uint16_t counter = display_report_num(v.pad, 0, "Frame", 0);
  v.group.length = 0;
  strings caption{};
  strings_scope hold(caption);
  read_result out = read_result::group;
  for (uint16_t i = 1; i <= n && out == read_result::group; ++i) {
    display_update_num(v.pad, counter, i);
    const uint16_t slot = filio_get_ushort(f);
    if (filio_eof(f))
      out = read_result::end;
    else if (slot == 0 || slot > v.slots)
      out = read_result::garbled;
    if (out != read_result::group) break;
    vectorn_one_more(v.group, slot);
    const uint16_t w = slot_window(v, slot);
    filio_get_string(f, caption);
    gfx_setcaption(w, strings_text(caption));
    gfx_readview(f, w);
    if (filio_eof(f)) out = read_result::end;
  }
  display_unreport(v.pad, counter);
  if (out != read_result::group) {
    v.group.length = 0;
    return out;
  }
  const uint16_t terminator = filio_get_ushort(f);
  if (filio_eof(f)) return read_result::end;
  if (terminator != 0) return read_result::garbled;
  v.current = static_cast<uint16_t>(g);
  v.nodes = nodes;
  v.cells = cells;
  v.rms = rms;
  v.time = time;
  v.step = step;
  v.stage = stage;
  v.grid = grid;
  return read_result::group;
}

// ---- Showing ------------------------------------------------------------------------------

void status(views_viewer& v) {
  VEM_TRACE("status_0");
  display& d = v.pad;
  display_clearpad(d, 0);
  d.textsize = 0.7;
  display_report(d, 0, strings_text(v.base));
  if (v.stage > 0) display_report_num(d, 0, "STAGE", v.stage);
  if (v.grid > 0) display_report_num(d, 0, "GRID", v.grid);
  if (v.modes > 0) display_report_num(d, 0, "MODES", v.modes);
  if (v.timedep != 0) {
    display_report_num(d, 0, "STEP", v.step);
    display_report_real(d, 0, "TIME", v.time);
  }
  display_report_num(d, 0, "NODES", v.nodes);
  display_report_num(d, 0, "CELLS", v.cells);
  display_report_real(d, 0, "RMS Error", v.rms);
  display_redisplay(d);
}

// The group shown as one line on standard error: the status pad's lines, then the frames.
void tell_group(const views_viewer& v) {
  std::string text;
  strings s{};
  strings_scope hold(s);
  for (uint16_t i = 1; i <= v.pad.count; ++i) {
    display_line_text(s, v.pad, i);
    if (s.length == 0) continue;
    if (!text.empty()) text += "  ";
    text += strings_text(s);
  }
  std::fprintf(stderr, "%s  PLOTS %d\n", text.c_str(), static_cast<int>(v.group.length));
  std::fflush(stderr);
}

void set_menu(uint16_t view, const char* name) {
  if (VIEWREC* r = gfx_record_of(view); r != nullptr && r->window != nullptr)
    winsys_set_menu(r->window, name);
}

void stop_movie(views_viewer& v) {
  v.movie = v.moviestop = 0;
  set_menu(v.window, "ViewMenuT");
}

// The windows of the current group in rows and columns right of the viewer window. Each
// show pumps the message queue, so the viewer's commands may arrive meanwhile.
void lay_out(views_viewer& v, uint16_t self) {
  const windower_tiles t = windower_tile_size(v.group.length);
  for (int32_t i = 1; i <= v.group.length; ++i) {
    const int32_t row = (i + t.columns - 1) / t.columns - 1;
    const int32_t column = i - t.columns * row - 1;
    const uint16_t w = v.windows(v.group(i));
    if (w == 0) continue;  // closed since it was read
    gfx_movewindow(w, static_cast<uint16_t>(gui_problem_width + column * t.width),
                   static_cast<uint16_t>(gui_screen.frame + row * t.height),
                   static_cast<uint16_t>(t.width), static_cast<uint16_t>(t.height));
    windower_menu_bar(w, t.height);
    gfx_showwindow(w, 3);
    gfxscren_dispatch(0);
    if (views_table[self]->window == 0) return;  // closed meanwhile
  }
}

// The requests that came while busy, in their order of precedence; the group to show next,
// or 0 when there is none.
int32_t next_request(views_viewer& v, int32_t g) {
  if (v.movie != 0 && v.moviestop != 0) {
    stop_movie(v);
    return 0;
  }
  if (v.movie != 0) return g + 1;
  if (v.moviereq != 0) {
    set_menu(v.window, "ViewMenuM");
    v.movie = 1;
    v.moviereq = 0;
    return 1;
  }
  if (v.restarts > 0) {
    --v.restarts;
    return 1;
  }
  if (v.nexts > 0) {
    --v.nexts;
    return g + 1;
  }
  if (v.previouses > 0) {
    --v.previouses;
    if (g > 1) return g - 1;
  }
  return 0;
}

void show_group(uint16_t self, int32_t g) {
  VEM_TRACE("show_group_0");
  views_viewer* v = views_table[self];
  v->busy = 1;
  // A stop signal ends a movie, and the requests still waiting, with the session.
  while (g > 0 && v->window != 0 && vem_stop_signal() == 0) {
    // Reading always starts where group current + 1 begins, also after a group that could
    // not be read.
    if (g <= v->current) v->current = static_cast<uint16_t>(g - 1);
    if (v->current + 1 <= v->offsets.length) filio_seek_file(&v->file, v->offsets(v->current + 1));
    const uint16_t reading = display_report(v->pad, 0, "Reading...");
    read_result r = read_result::group;
    while (v->current < g && r == read_result::group) r = read_group(*v);
    if (r != read_result::group) {
      // A garbled group says so and nothing more; the end of the data ends a movie quietly.
      display_unreport(v->pad, reading);
      if (r == read_result::garbled) garbled(*v);
      if (v->movie != 0)
        stop_movie(*v);
      else if (r == read_result::end)
        tell(*v, v->window, no_more_text, strings_text(v->base));
    } else {
      status(*v);
      if (v->walk != 0) tell_group(*v);
      const uint16_t plotting = display_report(v->pad, 0, "Plotting...");
      lay_out(*v, self);
      if (v->window == 0) break;
      display_unreport(v->pad, plotting);
    }
    g = next_request(*v, g);
  }
  v->busy = 0;
}

uint16_t number_of(const views_viewer* v) {
  for (uint16_t i = 1; i <= views_count; ++i)
    if (views_table[i] == v) return i;
  return 0;
}

void close_view(views_viewer& v) {
  VEM_TRACE("close_view_0");
  const uint16_t window = v.window;
  v.window = 0;  // first: the destroy messages then find no viewer
  for (int32_t k = 1; k <= v.windows.length; ++k)
    if (v.windows(k) != 0) gfx_killview(v.windows(k));
  gfx_killview(window);
  v.pad.view = 0;  // the pad's view went with the window
  if (v.file.state != filio_closed) filio_close_get(&v.file);
  strings_free(v.file.name);
  v.movie = v.moviereq = v.moviestop = 0;
}

void export_window(uint16_t view) {
  views_viewer* v = views_find(view);
  if (v == nullptr || v->window == view) {
    gui_tell(gui_rootwin, "Unidentifiable Plot", "ERROR");
    return;
  }
  ++v->exports;
  char digits[8];
  std::snprintf(digits, sizeof digits, "%02u", static_cast<unsigned>(v->exports % 100));
  const std::string proposal = std::string(strings_text(v->base)) + digits;
  strings path{};
  strings_scope hold(path);
  // The enhanced metafile of the menu is written as SVG; the dialog offers those files.
  if (!gui_ask_file(gui_rootwin, true, cairodev_extension(cairodev_svg), proposal.c_str(), path)) {
    --v->exports;
    return;
  }
  gfx_exportwindow(view, strings_text(path), cairodev_svg);
}

}  // namespace

// ---- Opening ------------------------------------------------------------------------------

void views_view_class() {
  VEM_TRACE("views_view_class_0");
  const uint32_t fixed = 0x02000000u, plot = 0x0C000000u;
  view_class = gfx_newwindowclass(viewwinfunc, "viewwin", "ViewMenu", &fixed);
  vplot_class = gfx_newwindowclass(vplotwinfunc, "vplotwin", "PlotMenu", &plot);
}

views_viewer* views_find(uint16_t window) {
  if (window == 0) return nullptr;
  for (uint16_t i = 1; i <= views_count; ++i) {
    views_viewer* v = views_table[i];
    if (v->window == 0) continue;
    if (v->window == window) return v;
    for (int32_t k = 1; k <= v->windows.length; ++k)
      if (v->windows(k) == window) return v;
  }
  return nullptr;
}

// Splits the path as a problem's: the directory made absolute, the name without extension.
static void split_path(views_viewer& v, const strings& path) {
  strings ext{};
  strings_scope hold(ext);
  strings_stripname(path, v.directory, v.name, ext, pdedat_separator);
  if (v.directory.length == 0 || v.directory.text[0] != pdedat_separator) {
    char cwd[PATH_MAX];
    std::string dir = ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
    if (dir.empty() || dir.back() != pdedat_separator) dir += pdedat_separator;
    dir += strings_text(v.directory);
    strings_copyto(v.directory, dir.c_str());
  }
  strings_copyto(v.base, v.name);
  strings_upstring(v.base);
}

static bool still_active(const views_viewer& v) {
  for (uint16_t i = 1; i <= pdedat_count; ++i) {
    const pde* p = pdedat_table[i];
    if (pdedat_live(p) && strings_compare(p->name, v.name) == 0 &&
        strings_compare(p->directory, v.directory) == 0)
      return true;
  }
  return false;
}

// Opens the viewer record and its window and reads the file's header; the viewer's number,
// 0 when it shows nothing (the file cannot be read, or its problem is still open).
static uint16_t open_viewer(const strings& given, bool walk) {
  VEM_TRACE("open_viewer_0");
  if (view_class == 0) views_view_class();
  if (gui_screen.width == 0) gui_read_metrics();  // a viewer without the program's windows
  views_viewer* v = take_record();
  if (v == nullptr) return 0;
  restart_record(*v);
  v->walk = walk ? 1 : 0;
  strings path{};
  strings_scope hold(path);
  strings_copyto(path, given);
  int32_t n = path.length;
  while (n > 1 && path.text[n - 1] == ' ') --n;
  strings_set_length(path, n);
  split_path(*v, path);
  if (still_active(*v)) {
    const std::string text = std::string(strings_text(v->base)) + " is still active";
    pdedat_failed = 1;
    tell(*v, gui_rootwin, text.c_str(), "ERROR");
    return 0;
  }
  windower_root_caption(strings_text(v->base));
  const int32_t T = gui_screen.frame;
  v->window = gfx_newwindow(gui_rootwin, view_class, 0, static_cast<int16_t>(T), gui_problem_width,
                            static_cast<uint16_t>(480 - T), strings_text(v->base), 0, 3);
  pointd size{};
  gfx_askrelsize(v->window, size);
  v->view = gfx_newview(v->window, 0, 0, size.x, size.y, 0);
  display_initpad(v->pad, static_cast<uint16_t>((480 - T) / 16), v->view);
  if (!filio_open_get(&v->file, 32768, path)) {
    pdedat_failed = 1;
    tell(*v, gui_rootwin, "Can't open file", strings_text(path));
    return 0;
  }
  filio_get_string(&v->file, v->product);
  filio_get_string(&v->file, v->title);
  const uint16_t plots = filio_get_ushort(&v->file);
  v->modes = filio_get_ushort(&v->file);
  const uint16_t kind = filio_get_ushort(&v->file);
  v->timedep = (kind & 0xFF) > 0 ? 1 : 0;
  v->staged = (kind >> 8) > 0 ? 1 : 0;
  // With modes every plot has a slot per mode and the eigenvalue list the one after them.
  // In 64 bits: 65535 modes of 65535 plots overflow a 32-bit product.
  const int64_t slots = v->modes >= 1 ? int64_t{v->modes} * plots + 1 : plots;
  if (filio_eof(&v->file) || slots > UINT16_MAX) {
    filio_close_get(&v->file);
    garbled(*v);
    return 0;
  }
  v->slots = static_cast<uint16_t>(slots);
  if (v->timedep != 0 || v->staged != 0) set_menu(v->window, "ViewMenuT");
  vectorn_resize(v->windows, v->slots, v->slots);
  vectorn_copyto(v->windows, uint16_t{0});
  return number_of(v);
}

void views_view_pde(const strings& given) {
  VEM_TRACE("views_view_pde_0");
  if (const uint16_t self = open_viewer(given, false)) show_group(self, 1);
}

void views_walk_pde(const strings& given) {
  VEM_TRACE("views_walk_pde_0");
  told_garbled = false;
  const uint16_t self = open_viewer(given, true);
  if (self == 0) return;
  views_viewer* v = views_table[self];
  // A movie runs through the groups and ends quietly at the end of the data.
  v->movie = 1;
  show_group(self, 1);
  if (v->window == 0) return;
  if (v->current == 0 && !told_garbled) tell(*v, v->window, no_more_text, strings_text(v->base));
  close_view(*v);
}

void views_view_pde(const char* path) {
  strings s{};
  strings_scope hold(s);
  strings_copyto(s, path);
  views_view_pde(s);
}

// ---- Window functions ---------------------------------------------------------------------

int32_t viewwinfunc(uint16_t view, uint32_t event, uint32_t a1, uint32_t a2) {
  VEM_TRACE("viewwinfunc_0");
  views_viewer* v = views_find(view);
  if (v == nullptr || v->window != view) return gfx_defaultwinfunc(view, event, a1, a2);
  const uint16_t self = number_of(v);
  switch (event) {
    case msg_menu:
      if (v->file.state == filio_closed) return 0;  // a viewer without a file shows nothing
      switch (a1 & 0xFFFFu) {
        case gui_cmd_next:
          if (v->busy != 0)
            ++v->nexts;
          else
            show_group(self, v->current + 1);
          break;
        case gui_cmd_previous:
          if (v->busy != 0)
            ++v->previouses;
          else if (v->current > 1)
            show_group(self, v->current - 1);
          else
            gui_tell(view, no_more_text, strings_text(v->base));
          break;
        case gui_cmd_restart:
          if (v->busy != 0)
            ++v->restarts;
          else
            show_group(self, 1);
          break;
        case gui_cmd_view_printall: {
          vectorn pages{};
          vem_scope<vectorn, vectorn_free> hold(pages);
          for (int32_t k = 1; k <= v->group.length; ++k)
            vectorn_one_more(pages, v->windows(v->group(k)));
          gui_print_windows(pages.data, pages.length);
          break;
        }
        case gui_cmd_movie:
          if (v->busy != 0) {
            v->moviereq = 1;
          } else {
            v->movie = 1;
            set_menu(view, "ViewMenuM");
            show_group(self, 1);
          }
          break;
        case gui_cmd_movie_stop:
          if (v->busy != 0) v->moviestop = 1;
          break;
        default: break;
      }
      return 0;
    case msg_close: close_view(*v); return 0;
    case msg_iconize: v->iconized = 1; break;
    case msg_size: v->iconized = 0; break;
    case msg_paint: status(*v); return 0;
    default: break;
  }
  return gfx_defaultwinfunc(view, event, a1, a2);
}

int32_t vplotwinfunc(uint16_t view, uint32_t event, uint32_t a1, uint32_t a2) {
  VEM_TRACE("vplotwinfunc_0");
  switch (event) {
    case msg_menu:
      if (!gui_print_command(view, a1 & 0xFFFFu) && (a1 & 0xFFFFu) == gui_cmd_emf)
        export_window(view);
      return 0;
    case msg_size: gui_plot_sized(view, a2); break;
    case msg_destroy:
      // A frame window the user closed is made again when its slot next comes; the
      // default handling makes the view forget the window that goes.
      if (views_viewer* v = views_find(view))
        for (int32_t k = 1; k <= v->windows.length; ++k)
          if (v->windows(k) == view) v->windows(k) = 0;
      break;
    default: break;
  }
  return gfx_defaultwinfunc(view, event, a1, a2);
}

// ---- The run's end ------------------------------------------------------------------------

void views_release() {
  for (uint16_t i = 1; i <= views_count; ++i) {
    views_viewer*& v = views_table[i];
    if (v->file.state != filio_closed) filio_close_get(&v->file);
    strings_free(v->file.name);
    for (strings* s : {&v->base, &v->name, &v->directory, &v->product, &v->title}) strings_free(*s);
    vectorn_free(v->windows);
    vectorn_free(v->group);
    vectorl_free(v->offsets);
    vem_free(v);
    vem_xmem -= static_cast<int64_t>(sizeof(views_viewer));
  }
  if (views_capacity > 0) vem_block_drop(views_table, views_capacity + 1);
  views_table = nullptr;
  views_count = views_capacity = 0;
  view_class = vplot_class = 0;
}

int views_register() {
  VEM_TRACE("views");
  return 0;
}
