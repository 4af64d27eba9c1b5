/*
 * Builds the windows, menus and editor of a run with a screen and answers their messages.
 * gui_graphinit sets up the menus, window classes and metrics first, because the functions that
 * open problem, editor and rotation windows use the ids and sizes it stores. A window function
 * finds its problem by searching the problem table for the view's id, and then mostly sets flags
 * and states in that problem (stop, finish, halted, close, state, domainreq) instead of doing the
 * work itself. Questions, messages and file names go through gui_ask, so another set of functions
 * can answer in place of the user. Rotation boxes live in a fixed table of slots and write their
 * viewpoint back to the plot's record on Redraw.
 */
#include "app/gui.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "app/banner.h"
#include "app/control.h"
#include "app/quorvex.h"
#include "app/textman.h"
#include "app/verdat.h"
#include "app/views.h"
#include "app/windower.h"
#include "assembly/fitting.h"
#include "domain/domain.h"
#include "graphics/display.h"
#include "graphics/gfx.h"
#include "graphics/gfx3d.h"
#include "graphics/gfxfont.h"
#include "graphics/gfxscren.h"
#include "graphics/gfxview.h"
#include "graphics/windat.h"
#include "platform/cairodev.h"
#include "plots/doplot.h"
#include "plots/plot.h"
#include "runtime/vem.h"
#include "script/scrdat.h"
#include "solve/solvdat.h"

// ---- Menus ------------------------------------------------------------------------------

namespace {

// Short names that let a menu read as a table. P opens a popup whose items run to the next X, and
// E ends the list; gui_define_menus hands over no item count, so a table must finish with E.
constexpr uint8_t C = winsys_menu_command, P = winsys_menu_popup, X = winsys_menu_close,
                  S = winsys_menu_separator, E = winsys_menu_end;

const winsys_menu_item root_menu[] = {{C, "&New", gui_cmd_new},
                                      {C, "&Open", gui_cmd_open},
                                      {P, "&Import", 0},
                                      {C, "&DXF", gui_cmd_dxf},
                                      {X, nullptr, 0},
                                      {C, "&View", gui_cmd_view},
                                      {C, "E&xit", gui_cmd_exit},
                                      {C, "&Help", gui_cmd_help},
                                      {E, nullptr, 0}};
// The menu a problem window is created with, through pde_class. gui_runmenu and gui_haltmenu swap
// it with RunningMenu and back.
const winsys_menu_item halted_menu[] = {{P, "&File", 0},
                                        {C, "&Close", gui_cmd_close},
                                        {C, "&Save", gui_cmd_save},
                                        {C, "Save &As...", gui_cmd_saveas},
                                        {C, "&Print All", gui_cmd_printall},
                                        {X, nullptr, 0},
                                        {C, "&Modify", gui_cmd_modify},
                                        {C, "&Continue", gui_cmd_continue},
                                        {E, nullptr, 0}};
const winsys_menu_item running_menu[] = {
    {C, "&Stop", gui_cmd_stop}, {C, "&Finish", gui_cmd_finish}, {E, nullptr, 0}};
// Undo, Cut, Copy and Paste carry winsys ids, not gui_cmd ones: editwinfunc has no case for them
// and lets them fall through to gfx_defaultwinfunc.
const winsys_menu_item edit_menu[] = {
    {C, "A&bandon", gui_cmd_abandon},    {P, "&Edit", 0},
    {C, "&Undo", winsys_edit_undo},      {S, nullptr, 0},
    {C, "Cu&t", winsys_edit_cut},        {C, "&Copy", winsys_edit_copy},
    {C, "&Paste", winsys_edit_paste},    {X, nullptr, 0},
    {C, "&Save", gui_cmd_edit_save},     {C, "Save &As...", gui_cmd_edit_saveas},
    {C, "&Domain", gui_cmd_edit_domain}, {C, "&Run", gui_cmd_edit_run},
    {C, "&Print", gui_cmd_edit_print},   {E, nullptr, 0}};

// The items the domain and plot menus begin with. It closes its own popup but does not end the
// table, so the user of the macro adds further items and the E entry.
#define GUI_PRINT_ITEMS                                                                       \
  {C, "&Setup", gui_cmd_setup}, {C, "&Print", gui_cmd_print},                                 \
      {C, "&Black_Print", gui_cmd_blackprint}, {P, "E&xport", 0}, {C, "&EMF", gui_cmd_emf}, { \
    X, nullptr, 0                                                                             \
  }
const winsys_menu_item domain_menu[] = {GUI_PRINT_ITEMS,
                                        {C, "&Run", gui_cmd_domain_run},
                                        {C, "&Edit", gui_cmd_domain_edit},
                                        {E, nullptr, 0}};
const winsys_menu_item plot_menu[] = {GUI_PRINT_ITEMS, {E, nullptr, 0}};
// plot_window gives this menu to grid3 and surface plots only, the two kinds that buildrotation
// accepts.
const winsys_menu_item plot_menu_3d[] = {
    GUI_PRINT_ITEMS, {C, "&Rotate", gui_cmd_rotate}, {E, nullptr, 0}};
#undef GUI_PRINT_ITEMS
const winsys_menu_item rotate_menu[] = {
    {C, "&Cancel", gui_cmd_cancel}, {C, "&Redraw", gui_cmd_redraw}, {E, nullptr, 0}};
// All_Modes is offered only here; buildrotation picks this menu's class when the problem has
// modes.
const winsys_menu_item rotate_eig_menu[] = {{C, "&Cancel", gui_cmd_cancel},
                                            {C, "&Redraw", gui_cmd_redraw},
                                            {C, "&All_Modes", gui_cmd_allmodes},
                                            {E, nullptr, 0}};
const winsys_menu_item view_menu[] = {{C, "&Restart", gui_cmd_restart},
                                      {C, "&Previous", gui_cmd_previous},
                                      {C, "&Next", gui_cmd_next},
                                      {C, "Print &All", gui_cmd_view_printall},
                                      {E, nullptr, 0}};
const winsys_menu_item view_menu_t[] = {
    {C, "&Restart", gui_cmd_restart}, {C, "&Previous", gui_cmd_previous},
    {C, "&Next", gui_cmd_next},       {C, "Print &All", gui_cmd_view_printall},
    {C, "&Movie", gui_cmd_movie},     {E, nullptr, 0}};
const winsys_menu_item view_menu_m[] = {{C, "&Stop", gui_cmd_movie_stop}, {E, nullptr, 0}};

}  // namespace

// The names are the only link between a table and its use: window classes and set_menu refer to a
// menu by this string, so a name changed here must change there too.
const gui_menu gui_menus[] = {
    {"RootMenu", root_menu},      {"HaltedMenu", halted_menu}, {"RunningMenu", running_menu},
    {"EditMenu", edit_menu},      {"DomainMenu", domain_menu}, {"PlotMenu", plot_menu},
    {"PlotMenu3d", plot_menu_3d}, {"RotateMenu", rotate_menu}, {"RotateEigMenu", rotate_eig_menu},
    {"ViewMenu", view_menu},      {"ViewMenuT", view_menu_t},  {"ViewMenuM", view_menu_m}};
const int gui_menu_count = static_cast<int>(sizeof gui_menus / sizeof gui_menus[0]);

void gui_define_menus() {
  for (const gui_menu& m : gui_menus) winsys_define_menu(m.name, m.items);
}

// ---- Metrics and placement --------------------------------------------------------------

gui_metrics gui_screen;
// Zero until gui_graphinit has made the root window, and zero again after gui_release.
uint16_t gui_rootwin;
// Numbers the PROBn names of new problems. It only rises between releases, so closing a problem
// does not free its number.
uint16_t gui_new_count;
static uint16_t root_view;
// Set at the first iconize message and cleared by the next size message, so that repeated iconize
// messages do not mark the problems again.
static uint8_t root_iconized;
static uint16_t root_class, pde_class, plot_class, edit_class, rotation_class, rotation_eig_class;
// Worked out once in gui_graphinit and used for the editor of each problem window made later.
static gui_rect editor_place;

// The editor goes to the right of the problem window and is at most 640 wide. Its height leaves
// out the frame at the top and 40 at the bottom.
gui_rect gui_editor_place(const gui_metrics& m) {
  gui_rect r{gui_problem_width, m.frame, m.width - gui_problem_width, m.height - m.frame - 40};
  // With too little room on the right the editor slides left over the problem window. If
  // gui_problem_width were 400, a screen 1000 wide would give x 360 and width 640, and one 600
  // wide would give x 0 and width 600.
  if (m.width - gui_problem_width < 640) {
    r.x = std::max(m.width - 640, 0);
    r.width = m.width - r.x;
  }
  r.width = std::min(r.width, 640);
  return r;
}

// ---- The user's side ----------------------------------------------------------------------

static winsys_window* native(uint16_t view) {
  // Gives null for a view without a record. set_menu and gui_plot_sized test for that; the dialog
  // and editor wrappers pass the null on.
  VIEWREC* r = gfx_record_of(view);
  return r != nullptr ? r->window : nullptr;
}

static bool window_dialog(uint16_t window, bool save, const char* extension, const char* directory,
                          const char* proposal, strings& out) {
  return winsys_file_dialog(native(window), save, extension, directory, proposal, out);
}
static bool window_editor_fill(uint16_t window, const char* text, int32_t line, int32_t column) {
  return winsys_edit_fill(native(window), text, line, column);
}
static bool window_editor_read(uint16_t window, strings& out) {
  return winsys_edit_text(native(window), out);
}
static uint8_t window_question(uint16_t window, const char* text, const char* title) {
  return pdedat_yesno_message(window, text, title);
}
static void window_message(uint16_t window, const char* text, const char* title) {
  pdedat_error_message(window, text, title);
}

gui_user gui_default_user() {
  return gui_user{window_question, window_dialog, window_editor_fill, window_editor_read,
                  window_message};
}
// The functions that stand for the user. Replacing them lets questions be answered without a
// screen; gui_register puts the defaults back.
gui_user gui_ask = gui_default_user();
// May stay null: the Help command then reports that no viewer could open the file, just as when
// the hook returns false.
gui_help_fn gui_show_help;

// A null message hook falls back to window_message. The question and dialog hooks are called
// without such a test, so a replacement set must fill them.
void gui_tell(uint16_t window, const char* text, const char* title) {
  (gui_ask.message != nullptr ? gui_ask.message : window_message)(window, text, title);
}

// True only when the dialog was confirmed and a name came back. The result is emptied before the
// dialog opens, so an old name in it cannot pass for an answer.
bool gui_ask_file(uint16_t window, bool save, const char* extension, const char* proposal,
                  strings& out) {
  // The dialog starts in the current directory, or gets an empty directory when that cannot be
  // read.
  std::string dir;
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) != nullptr) dir = cwd;
  strings_copyto(out, "");
  if (!gui_ask.dialog(window, save, extension, dir.c_str(), proposal, out)) return false;
  return strings_length(out) > 0;
}

// ---- Problems and their windows -----------------------------------------------------------

static pde* problem_of(uint16_t view, uint16_t windat::*field) {
  // A window not built yet has id 0, so without this test view 0 would match the first problem
  // that lacks the window.
  if (view == 0) return nullptr;
  for (uint16_t i = 1; i <= pdedat_count; ++i)
    if (pdedat_live(pdedat_table[i]) && windat_window(pdedat_table[i]->win, field) == view)
      return pdedat_table[i];
  return nullptr;
}

// Joins directory and name without a separator, so the directory must be empty or already end in
// one.
static std::string script_path(const pde& p) {
  return std::string(strings_text(p.directory)) + strings_text(p.name) + "." +
         strings_text(verdat_script_ext);
}

static void set_menu(uint16_t view, const char* name) {
  if (winsys_window* w = native(view)) winsys_set_menu(w, name);
}

// The batch log is shared, so it is only let go of here and stays open for its other users; a log
// of the problem's own is closed.
static void close_log(pde& p) {
  if (p.log != nullptr && p.log != pdedat_batch_log) std::fclose(p.log);
  p.log = nullptr;
  p.logopen = 0;
}

// Writes the script's stream under path, renames the problem after it and gives the
// problem window the new name; the log reopens under that name.
static void save_renamed(pde& p, const strings& path) {
  // Writes the stream, not what stands in the editor, so callers take the editor's text into the
  // stream first. The caption and the next log depend on the new name, so they follow the
  // renaming.
  textin_write_text(p.scr->script, path);
  p.modified = 0;
  pdedat_setpdename(&p, path);
  gfx_setcaption(p.win->probwin, strings_text(p.name));
  close_log(p);
}

void gui_runmenu(pde* problem) {
  if (problem != nullptr && problem->win->probwin != 0)
    set_menu(problem->win->probwin, "RunningMenu");
}
void gui_haltmenu(pde* problem) {
  if (problem != nullptr && problem->win->probwin != 0)
    set_menu(problem->win->probwin, "HaltedMenu");
}

// Makes the problem window with its status pad and unit view, and the editor, domain and mesh
// views that hang from it. A second call for the same problem returns at once, so callers need not
// check.
void gui_pde_window(pde* problem) {
  VEM_TRACE("gui_pde_window_0");
  pde& p = *problem;
  if (p.win->probwin != 0) return;
  const int32_t T = gui_screen.frame;
  // The frame is taken off both ends: the window starts T down and is 480 - T high, so its lower
  // edge stays at 480 whatever the frame measures.
  p.win->probwin =
      gfx_newwindow(gui_rootwin, pde_class, 0, static_cast<int16_t>(T), gui_problem_width,
                    static_cast<uint16_t>(480 - T), strings_text(p.name), 0, 3);
  pointd size{};
  gfx_askrelsize(p.win->probwin, size);
  p.win->padview = gfx_newview(p.win->probwin, 0, 0, size.x, size.y, 0);
  display_initpad(p.win->pad, static_cast<uint16_t>((480 - T) / 16), p.win->padview);
  // The pad holds the address of the problem's own stop flag, not a copy. The pde must therefore
  // stay where it is for as long as the pad is in use.
  p.win->pad.halt = &p.stop;
  p.win->unitview = gfx_newview(p.win->probwin, 0, 0, size.x, size.y, 0);
  // Coordinates in this view run from 0 to 1 both ways, whatever the size of the window.
  gfx_scaleview(p.win->unitview, 0, 0, 1, 1);
  std::string caption = std::string(strings_text(p.name)) + "." + strings_text(verdat_script_ext);
  p.win->editwin =
      gfx_newwindow(p.win->probwin, edit_class, static_cast<int16_t>(editor_place.x),
                    static_cast<int16_t>(editor_place.y), static_cast<uint16_t>(editor_place.width),
                    static_cast<uint16_t>(editor_place.height), caption.c_str(), 0, 2);
  p.win->domainwin = gfx_newwindow(p.win->probwin, plot_class, gui_problem_width,
                                   static_cast<int16_t>(T), 640, 480, strings_text(p.name), 0, 2);
  // The status mesh view takes the plot area of a plot window.
  p.win->meshview = gfx_newview(p.win->domainwin, 0.04, 0.11, 0.89, 0.96, 0);
}

// A hidden plot window over the problem window with its plot-area and legend views.
static void plot_window(const pde& p, const plot& r, uint16_t out[3]) {
  // The order window, plot area, legend is also the column order of mode_views. Column 1 is
  // therefore the window that find_plot, print_all and gui_close_plots look up.
  out[0] = gfx_newwindow(p.win->probwin, plot_class, 0, 0, 640, 480, strings_text(r.title), 0, 2);
  out[1] = gfx_newview(out[0], 0.04, 0.11, 0.89, 0.96, 0);
  out[2] = gfx_newview(out[0], 0.9, 0.1, 1.35, 0.94, 0);
  if (r.kind == plot_grid3 || r.kind == plot_surface) set_menu(out[0], "PlotMenu3d");
}

// Makes the windows of each plot and stores their ids in the plot records. It does not test
// winbuilt: earlier windows must be gone through gui_close_plots first, or their ids are
// overwritten.
void gui_build_windows(pde* problem) {
  VEM_TRACE("gui_build_windows_0");
  pde& p = *problem;
  if (p.plt == nullptr || p.plt->plots.count == 0) return;
  // A batch run has no screen: its plot windows are records the plots draw into.
  if (plot_class == 0) {
    // Reached when gui_graphinit has not run or gui_release has cleared the class. The menus come
    // first because the class names one of them.
    gui_define_menus();
    const uint32_t plot = 0x0C000000u;
    plot_class = gfx_newwindowclass(plotwinfunc, "plotwin", "PlotMenu", &plot);
  }
  if (p.solv->opt.modes > 0)
    p.win->eigwin = gfx_newwindow(p.win->probwin, plot_class, 0, 0, 640, 480, "Eigenvalues", 0, 2);
  for (int32_t i = 1; i <= p.plt->plots.count; ++i) {
    plot& r = p.plt->plots(i);
    uint16_t w[3];
    plot_window(p, r, w);
    r.window = w[0];
    r.plot_view = w[1];
    r.label_view = w[2];
    if (p.solv->opt.modes == 0) continue;
    // One row per mode, with three columns for the window, its plot area and its legend.
    matrixn_new(r.mode_views, p.solv->opt.modes, 3);
    for (int32_t m = 1; m <= p.solv->opt.modes; ++m) {
      // Mode 1 shares the windows already stored in the record, and only later modes get new ones.
      // With 3 modes a plot ends up with 3 windows, and row 1 of its table repeats r.window,
      // r.plot_view and r.label_view.
      if (m > 1) plot_window(p, r, w);
      for (int32_t k = 0; k < 3; ++k) r.mode_views(m, k + 1) = static_cast<int16_t>(w[k]);
    }
  }
  p.win->winbuilt = 1;
}

// Loads the script into the editor and moves the problem to the editing state, remembering the
// state it came from. If the text cannot be sent, the problem is marked terminated and its state
// stays as it was.
void gui_edit_pde(pde* problem) {
  VEM_TRACE("gui_edit_pde_0");
  pde& p = *problem;
  gfx_showwindow(p.win->editwin, 3);
  if (!textman_send_edit_text(p.scr->script, p.win->editwin)) {
    p.terminated = 1;
    return;
  }
  p.win->prevstate = p.state;
  p.state = pdedat_state_editing;
  // Records that the editor now holds the script itself. gui_take_editor and the Modify command
  // rely on this.
  p.scr->editstream = p.scr->script;
}

// The editor hook of the error reports: the stream in the problem's editor with the caret
// at the position.
static bool edit_at(pde* problem, uint16_t stream, int32_t line, int32_t column) {
  // Without a problem or an editor window the report has nowhere to go, and false tells the caller
  // so. Unlike gui_edit_pde, this leaves state and editstream alone and only notes the previous
  // state.
  if (problem == nullptr || problem->win->editwin == 0) return false;
  gfx_showwindow(problem->win->editwin, 3);
  // textloc takes the column before the line, the reverse of this function's own parameters.
  if (!textman_send_edit_text(stream, problem->win->editwin, textloc{stream, column, line}))
    return false;
  problem->win->prevstate = problem->state;
  return true;
}

void gui_read_metrics() {
  int32_t area[2];
  winsys_work_area(area);
  gui_screen.width = area[0];
  gui_screen.height = area[1];
  gui_screen.caption = winsys_header();
}

// The order matters: menus are defined before the classes that name them, the root window must be
// shown before its frame can be measured, and the editor's place is worked out from that frame.
void gui_graphinit() {
  VEM_TRACE("gui_graphinit_0");
  gui_read_metrics();
  gfx_setreplay(true);
  gui_define_menus();
  const uint32_t fixed = 0x02000000u, plot = 0x0C000000u, editor = 0x10000000u;
  root_class = gfx_newwindowclass(rootwinfunc, "rootwin", "RootMenu", &fixed);
  // Either the whole work area or a low bar across the top. A screen 1920 wide gives 1920 / 14 +
  // 40 = 177, the division being in whole numbers.
  const int32_t height = verdat_fullheight != 0 ? gui_screen.height : gui_screen.width / 14 + 40;
  // From the work area's corner, so that the frame ends on its right and bottom edges.
  gui_rootwin = gfx_newwindow(0, root_class, 0, 0, static_cast<uint16_t>(gui_screen.width),
                              static_cast<uint16_t>(height), strings_text(verdat_product), 0, 2);
  pointd size{};
  gfx_askrelsize(gui_rootwin, size);
  // The banner's strip: full width, a fifteenth of that width high, at the upper end of the y
  // range. A client area of 15 by 2 gives a strip from y 1 to y 2.
  root_view = gfx_newview(gui_rootwin, 0, size.y - size.x / 15, size.x, size.y, 0);
  gfx_showwindow(gui_rootwin, 3);
  // A window manager's caption is known once it has framed a window: the root's.
  gui_screen.caption = winsys_header();
  int32_t client[2] = {0, 0};
  gfx_askpixsize(gui_rootwin, client);
  // What the window takes beyond its client area: 177 asked for and a client height of 130 give
  // 47. The limit at 0 covers a client area that comes out taller than the height asked for.
  gui_screen.frame = std::max(height - client[1], 0);
  pde_class = gfx_newwindowclass(probwinfunc, "pdewin", "HaltedMenu", &fixed);
  views_view_class();
  plot_class = gfx_newwindowclass(plotwinfunc, "plotwin", "PlotMenu", &plot);
  const uint32_t rotation = 0x25000000u;
  rotation_class = gfx_newwindowclass(rotationwinfunc, "rotationwin", "RotateMenu", &rotation);
  rotation_eig_class =
      gfx_newwindowclass(rotationwinfunc, "rotationwin", "RotateEigMenu", &rotation);
  edit_class = gfx_newwindowclass(editwinfunc, "editwin", "EditMenu", &editor);
  // Must follow the measuring of the frame, which sets the editor's top and height.
  editor_place = gui_editor_place(gui_screen);
  // From here on error reports can open the problem's editor at the fault; gui_release takes the
  // hook away again.
  pdedat_editor = edit_at;
  // Only a run with windows tiles the plots and monitors it draws.
  doplot_app.enable_plots = windower_enable_plots;
  doplot_app.enable_monitors = windower_enable_monitors;
  gui_mesh_views(true);
}

// ---- The questions ------------------------------------------------------------------------

bool gui_take_editor(pde* problem) {
  // Copies the editor's text into the script stream and marks the problem modified. False means
  // the stream was not taken from the editor, and modified is then left as it was.
  pde& p = *problem;
  if (p.win->editwin == 0 || p.scr == nullptr || p.scr->script == 0) return false;
  // The editor may hold another stream, one opened by an error report for example. Taking its text
  // here would replace the script with it.
  if (p.scr->editstream != p.scr->script) return false;
  if (!textman_get_edit_text(p.scr->script, p.win->editwin)) return false;
  p.modified = 1;
  return true;
}

void gui_check_save(pde* problem) {
  VEM_TRACE("gui_check_save_0");
  pde& p = *problem;
  // Brings typed text into the stream first, so that a save writes what the user sees.
  gui_take_editor(problem);
  std::string text =
      std::string(strings_text(p.name)) + " has been modified.\nDo you want to save the changes?";
  if (gui_ask.question(gui_rootwin, text.c_str(), strings_text(verdat_product)) != 0) {
    strings path{};
    strings_scope hold_path(path);
    if (gui_ask_file(gui_rootwin, true, strings_text(verdat_script_ext), strings_text(p.name),
                     path))
      save_renamed(p, path);
  }
  // Cleared after either answer, so the same changes are not asked about twice.
  p.modified = 0;
}

// Asks the user as needed and returns non-zero once the problem is to close. Only flags are set
// and the problem is not freed here, so callers can go on using it after the call.
uint8_t close_pde(pde* problem, uint16_t window) {
  VEM_TRACE("close_pde_0");
  pde& p = *problem;
  gui_take_editor(problem);
  // A problem that is free, halted or terminated has no run to interrupt, so the Quit question is
  // left out and only unsaved changes are asked about.
  if (p.state == pdedat_state_free || p.state == pdedat_state_halted || p.terminated != 0) {
    if (p.modified != 0) gui_check_save(problem);
    p.close = p.stop = 1;
    return p.close;
  }
  std::string text = "Quit " + std::string(strings_text(p.name)) + "?";
  if (gui_ask.question(window, text.c_str(), strings_text(verdat_product)) != 0) {
    if (p.modified != 0) gui_check_save(problem);
    // Closing a problem in another state also marks it terminated, which the branch above does not
    // do.
    p.stop = p.close = p.terminated = 1;
  }
  // After a refusal this is the flag as it stood before, normally 0.
  return p.close;
}

// Returns the answer to the question, non-zero meaning that gridding goes on.
uint8_t gui_warngrid(pde* problem, int32_t cells, double maxerr) {
  VEM_TRACE("gui_warngrid_0");
  strings number{};
  strings_scope hold_number(number);
  strings_pak(number, maxerr);
  std::string text = "Exceeded Regrid Limit.\n" + std::to_string(cells) +
                     " Cells exceed errlim\nMax err is " + strings_text(number) +
                     "\nContinue gridding?";
  return gui_ask.question(problem->win->probwin, text.c_str(), "GRID LIMIT");
}

// ---- Window functions ---------------------------------------------------------------------

static void new_problem() {
  // The first new problem is PROB1 in the current directory. If that directory cannot be read, the
  // name stands without one.
  ++gui_new_count;
  char cwd[PATH_MAX];
  std::string dir = ::getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) + pdedat_separator : "";
  std::string path =
      dir + "PROB" + std::to_string(gui_new_count) + "." + strings_text(verdat_script_ext);
  pde* p = pdedat_new_pde(path.c_str());
  gui_pde_window(p);
  strings name{};
  strings_scope hold_name(name);
  strings_copyto(name, path.c_str());
  // The stream starts from the built-in template under the new name, so the editor has a text to
  // show although the script was not read from disk.
  p->scr->script = textin_create_text(name, false, quorvex_template);
  p->noedit = 0;
  p->state = pdedat_state_edit;
}

// A state of 0 keeps the one pdedat_new_pde gave. The DXF command passes its own state so that the
// file is taken as a drawing, not a script. A cancelled dialog opens nothing.
static void open_problem(const char* extension, uint8_t state) {
  strings path{};
  strings_scope hold_path(path);
  if (!gui_ask_file(gui_rootwin, false, extension, "", path)) return;
  pde* p = pdedat_new_pde(path);
  p->noedit = 0;
  if (state != 0) p->state = state;
  gui_pde_window(p);
}

// Every open problem is asked, also after one refuses; the program ends only when all agree.
static void exit_all() {
  bool all = true;
  for (uint16_t i = 1; i <= pdedat_count; ++i)
    if (pdedat_live(pdedat_table[i]) && close_pde(pdedat_table[i], gui_rootwin) == 0) all = false;
  // Problems that agreed keep their close and stop flags even when another one refused, so they
  // still close while the program goes on.
  if (!all) return;
  if (pdedat_batch_mode != 0) {
    // A batch run needs one more consent, since leaving also gives up what remains of the batch.
    if (gui_ask.question(gui_rootwin, "Abandon Batch Run?", strings_text(verdat_product)) != 0)
      control_running = 0;
    return;
  }
  control_running = 0;
}

// Cases that return 0 are finished here; those that break also get the default handling of the
// window system.
int32_t rootwinfunc(uint16_t view, uint32_t event, uint32_t a1, uint32_t a2) {
  VEM_TRACE("rootwinfunc_0");
  switch (event) {
    case msg_menu:
      // Only the low 16 bits of the argument carry the command.
      switch (a1 & 0xFFFFu) {
        case gui_cmd_new: new_problem(); break;
        case gui_cmd_open: open_problem(strings_text(verdat_script_ext), 0); break;
        case gui_cmd_dxf: open_problem("DXF", pdedat_state_dxf); break;
        case gui_cmd_view: {
          strings path{};
          strings_scope hold_path(path);
          if (gui_ask_file(gui_rootwin, false, strings_text(verdat_plot_ext), "", path))
            views_view_pde(path);
          break;
        }
        case gui_cmd_exit: exit_all(); break;
        case gui_cmd_help: {
          const std::string file = std::string(strings_text(verdat_product)) + ".HLP";
          // A missing viewer and one that fails end in the same message.
          if (gui_show_help == nullptr || !gui_show_help(gui_rootwin, file.c_str())) {
            const std::string text = "No help viewer could open " + file;
            gui_tell(gui_rootwin, text.c_str(), "HELP");
          }
          break;
        }
        default: break;
      }
      return 0;
    case msg_close: exit_all(); return 0;
    // With the root window gone there is nothing left to drive, so the loop is told to end without
    // asking.
    case msg_destroy: control_running = 0; break;
    case msg_iconize:
      if (root_iconized == 0) {
        root_iconized = 1;
        // Marks the problem windows as iconized along with the root, so that the next size message
        // of each one tiles the plots waiting in its pending list.
        for (uint16_t i = 1; i <= pdedat_count; ++i)
          if (pdedat_live(pdedat_table[i])) pdedat_table[i]->win->iconized = 1;
      }
      break;
    // Only the root's own flag is reset. Each problem's flag is cleared by probwinfunc, which has
    // the pending plots to deal with first.
    case msg_size: root_iconized = 0; break;
    case msg_paint: banner_show_banner(root_view); return 0;
    default: break;
  }
  return gfx_defaultwinfunc(view, event, a1, a2);
}

// Prints the windows as one job and skips zero ids. For 5, 0, 7 it prints 5 with the start mark,
// then 7, and then makes a call without a window that ends the job. If all ids are zero, no job is
// started.
void gui_print_windows(const uint16_t* windows, int32_t count) {
  bool first = true;
  for (int32_t k = 0; k < count; ++k) {
    if (windows[k] == 0) continue;
    gfx_printwindow(windows[k], 0, 0, first ? 1 : 0, 0);
    first = false;
  }
  if (!first) gfx_printwindow(0, 0, 0, 0, 1);
}

// Every plot window of the problem as one print job: each plot with its other modes' windows,
// then the eigenvalue window.
static void print_all(const pde& p) {
  // The scope frees the list on leaving, also when printing throws.
  vectorn pages{};
  vem_scope<vectorn, vectorn_free> hold(pages);
  if (p.plt != nullptr)
    for (int32_t i = 1; i <= p.plt->plots.count; ++i) {
      const plot& r = p.plt->plots(i);
      vectorn_one_more(pages, r.window);
      // Starts at 2 because row 1 is the plot's own window, already added; from 1 it would be
      // printed twice.
      for (int32_t m = 2; m <= r.mode_views.rows; ++m)
        vectorn_one_more(pages, static_cast<uint16_t>(r.mode_views(m, 1)));
    }
  // Zero in a problem without modes; gui_print_windows passes over it.
  vectorn_one_more(pages, p.win->eigwin);
  gui_print_windows(pages.data, pages.length);
}

// Looks a window up among the plots of the live problems. A false result still fills out.problem:
// with the owner for a domain window, or with the current problem when nothing matches.
// export_window makes use of this.
bool find_plot(gui_found& out, uint16_t window) {
  out = gui_found{};
  for (uint16_t i = 1; i <= pdedat_count; ++i) {
    pde* p = pdedat_table[i];
    if (!pdedat_live(p)) continue;
    out.problem = p;
    if (p->win->domainwin == window) return false;
    if (p->plt == nullptr) continue;
    const bool modes = p->solv->opt.modes > 0;  // the windows are built per mode
    for (int32_t m = 1; m <= (modes ? p->solv->opt.modes : 1); ++m)
      for (int32_t k = 1; k <= p->plt->plots.count; ++k) {
        plot& r = p->plt->plots(k);
        // A mode beyond the rows of the table counts as having no window, so a plot whose table is
        // not built yet is passed over and not read out of range.
        const int32_t w = !modes ? r.window : m <= r.mode_views.rows ? r.mode_views(m, 1) : 0;
        if (w == 0 || w != window) continue;
        out.record = &r;
        out.number = static_cast<uint16_t>(k);
        // Mode 0 stands for a problem without modes; otherwise modes count from 1.
        out.mode = static_cast<uint16_t>(modes ? m : 0);
        return true;
      }
  }
  out.problem = pdedat_current;
  return false;
}

// Export of a plot window as a metafile under a name the user confirms.
static void export_window(uint16_t view) {
  // The result is not tested, because a domain window gives false and can still be exported; its
  // number is then 0.
  gui_found found{};
  find_plot(found, view);
  pde* p = found.problem;
  const uint16_t number = found.number;
  if (p == nullptr) return;
  char digits[8];
  // Two digits of the plot number follow the problem's name: plot 3 proposes 03, and the domain
  // window 00. The remainder keeps plot 103 at two digits, as 03 again.
  std::snprintf(digits, sizeof digits, "%02u", static_cast<unsigned>(number % 100));
  std::string proposal = std::string(strings_text(p->name)) + digits;
  strings path{};
  strings_scope hold_path(path);
  // The dialog offers the files of the format written.
  const uint16_t kind = p->plt->opt.metafile != 0 ? cairodev_pdf : cairodev_svg;
  if (!gui_ask_file(gui_rootwin, true, cairodev_extension(kind), proposal.c_str(), path)) return;
  gfx_exportwindow(view, strings_text(path), kind);
}

int32_t probwinfunc(uint16_t view, uint32_t event, uint32_t a1, uint32_t a2) {
  VEM_TRACE("probwinfunc_0");
  pde* problem = problem_of(view, &windat::probwin);
  // Also the way for messages that come before the window's id is stored in the problem.
  if (problem == nullptr) return gfx_defaultwinfunc(view, event, a1, a2);
  pde& p = *problem;
  switch (event) {
    case msg_menu:
      switch (a1 & 0xFFFFu) {
        case gui_cmd_stop:
          control_log_line(p, "USER STOP\n");
          p.stop = 1;
          break;
        case gui_cmd_finish:
          control_log_line(p, "USER FINISH\n");
          p.finish = 1;
          break;
        case gui_cmd_modify:
          // While a domain display waits for an answer, Modify gives the same answer as Edit in
          // the domain window: the request is dropped and the run does not go on.
          if (p.win->domainreq != 0) {
            p.win->domainreq = 0;
            p.win->domaincont = 0;
          } else if (!(p.state == pdedat_state_editing && p.scr->editstream == p.scr->script)) {
            // Left out when the script is already being edited: loading it again would overwrite
            // what has been typed since.
            p.stop = p.halted = 0;
            gui_edit_pde(problem);
          }
          break;
        case gui_cmd_continue:
          // A halted problem has no run to resume, so Continue does nothing for it.
          if (p.state != pdedat_state_halted) {
            gui_runmenu(problem);
            p.stop = p.halted = 0;
          }
          break;
        case gui_cmd_save: {
          // Typed text goes into the stream first; otherwise the file would get the script as it
          // was before the edit.
          gui_take_editor(problem);
          strings path{};
          strings_scope hold_path(path);
          strings_copyto(path, script_path(p).c_str());
          textin_write_text(p.scr->script, path);
          p.modified = 0;
          break;
        }
        case gui_cmd_saveas: {
          strings path{};
          strings_scope hold_path(path);
          std::string proposal = std::string(strings_text(p.directory)) + strings_text(p.name);
          if (gui_ask_file(gui_rootwin, true, strings_text(verdat_script_ext), proposal.c_str(),
                           path)) {
            // Taken only after a name was confirmed, so cancelling the dialog leaves stream and
            // file as they were.
            gui_take_editor(problem);
            save_renamed(p, path);
          }
          break;
        }
        case gui_cmd_close: close_pde(problem, view); break;
        case gui_cmd_printall: print_all(p); break;
        default: break;
      }
      return 0;
    case msg_close:
      // A refusal swallows the message, so the window stays; after consent the default handling
      // goes on to close it.
      if (close_pde(problem, view) == 0) return 0;
      break;
    case msg_paint: display_redisplay(p.win->pad); return 0;
    case msg_iconize: p.win->iconized = 1; break;
    case msg_size:
      // Tiles what is in the pending list once the window has a size again. This comes before the
      // flag is cleared, because the flag tells a return from the icon apart from an ordinary
      // resize.
      if (p.win->iconized != 0 && p.win->pending.length > 0) do_tiling(problem);
      p.win->iconized = 0;
      break;
    default: break;
  }
  return gfx_defaultwinfunc(view, event, a1, a2);
}

int32_t plotwinfunc(uint16_t view, uint32_t event, uint32_t a1, uint32_t a2) {
  VEM_TRACE("plotwinfunc_0");
  switch (event) {
    case msg_menu: {
      // Null for an ordinary plot window, in which case the Run and Edit commands of the domain
      // menu do nothing.
      pde* domain_of = problem_of(view, &windat::domainwin);
      if (gui_print_command(view, a1 & 0xFFFFu)) return 0;
      switch (a1 & 0xFFFFu) {
        case gui_cmd_emf: export_window(view); break;
        case gui_cmd_rotate: buildrotation(view); break;
        case gui_cmd_domain_run:
        case gui_cmd_domain_edit:
          if (domain_of != nullptr) {
            domain_of->win->domainreq = 0;
            // Run lets the problem go on from the domain display and Edit does not. domainreq is
            // cleared for both, as the request has been answered.
            domain_of->win->domaincont = (a1 & 0xFFFFu) == gui_cmd_domain_run ? 1 : 0;
          }
          break;
        default: break;
      }
      return 0;
    }
    case msg_size: gui_plot_sized(view, a2); break;
    default: break;  // a destroy too: the view must forget its window
  }
  return gfx_defaultwinfunc(view, event, a1, a2);
}

// True means the command was a printing one and is done, so the caller looks no further. The two
// ones at the end make the single window both the start and the end of its print job.
bool gui_print_command(uint16_t view, uint32_t command) {
  switch (command) {
    case gui_cmd_print: gfx_printwindow(view, 0, 0, 1, 1); return true;
    case gui_cmd_blackprint: gfx_printwindow(view, 0, 1, 1, 1); return true;
    case gui_cmd_setup: gfx_printsetup(view); return true;
    default: return false;
  }
}

void gui_plot_sized(uint16_t view, uint32_t height) {
  winsys_window* w = native(view);
  if (w == nullptr) return;
  // The window keeps its own menu (Rotate on a surface). The bar's rows count with the
  // client, so that taking the bar away never gives the window room for it again.
  const int64_t whole = int64_t{height} + w->bar_height;
  if (whole > 320)
    winsys_menu_bar(w, true);
  else if (whole < 280)
    winsys_menu_bar(w, false);
}

// ---- The editor -----------------------------------------------------------------------------

void gui_close_plots(pde* problem) {
  // Kills the windows of the last run and closes its plot file. Ids are zeroed as their windows
  // go, so a second call does not kill a view twice.
  VEM_TRACE("gui_close_plots_0");
  pde& p = *problem;
  for (vectorn* list : {&p.win->plotwins, &p.win->histwins})
    for (int32_t k = 0; k < list->length; ++k)
      if (list->data[k] != 0) {
        gfx_killview(list->data[k]);
        // The entry is zeroed but the list keeps its length, so readers of the list must skip
        // zeros.
        list->data[k] = 0;
      }
  if (p.plt != nullptr)
    for (int32_t i = 1; i <= p.plt->plots.count; ++i) {
      plot& r = p.plt->plots(i);
      // Row 1 of the mode table is the plot's own window.
      for (int32_t m = 2; m <= r.mode_views.rows; ++m)
        gfx_killview(static_cast<uint16_t>(r.mode_views(m, 1)));
      // Freed only after the loop above has read the other modes' windows from it.
      matrixn_free(r.mode_views);
      if (r.window != 0) gfx_killview(r.window);
      r.window = r.plot_view = r.label_view = 0;
    }
  if (p.win->eigwin != 0) gfx_killview(p.win->eigwin);
  p.win->eigwin = 0;
  p.win->winbuilt = 0;
  // A plot file still being written is finished here, before a new run can start another.
  if (p.plt != nullptr && p.plt->plotfile.state == filio_putting) filio_close_put(&p.plt->plotfile);
}

// Run and Domain: the edited text is parsed. A changed script is also copied to the
// problem's own run copy beside the script, so two problems never share one.
static void run_from_editor(pde& p, bool domain) {
  p.win->domainreq = domain ? 1 : 0;
  // No edit stream set means that the editor holds the script.
  const uint16_t edited = p.scr->editstream != 0 ? p.scr->editstream : p.scr->script;
  const bool changed = textman_get_edit_text(edited, p.win->editwin);
  if (edited == p.scr->script) {
    // An unchanged script leaves both the modified mark and the run copy as they were.
    if (changed) {
      p.modified = 1;
      std::string copy = std::string(strings_text(p.directory)) + strings_text(p.name) +
                         "_run_temp." + strings_text(verdat_script_ext);
      strings_copyto(p.runcopy, copy.c_str());
      textin_copy_text(p.scr->script, p.runcopy);
    }
  } else {
    // A stream other than the script goes straight to its own file, changed or not, and the
    // script's modified mark is not touched.
    textin_write_text(edited);
  }
  // The windows and plot file of the earlier run go before the state changes, since the new parse
  // starts a new set of plots.
  gui_close_plots(&p);
  p.state = pdedat_state_parse;
  gfx_showwindow(p.win->editwin, 2);
}

int32_t editwinfunc(uint16_t view, uint32_t event, uint32_t a1, uint32_t a2) {
  VEM_TRACE("editwinfunc_0");
  pde* problem = problem_of(view, &windat::editwin);
  if (problem == nullptr || problem->scr == nullptr) return gfx_defaultwinfunc(view, event, a1, a2);
  pde& p = *problem;
  const uint16_t edited = p.scr->editstream != 0 ? p.scr->editstream : p.scr->script;
  switch (event) {
    case msg_menu:
      switch (a1 & 0xFFFFu) {
        case gui_cmd_edit_run: run_from_editor(p, false); return 0;
        case gui_cmd_edit_domain: run_from_editor(p, true); return 0;
        case gui_cmd_abandon:
          // The editor is hidden only when the user agreed to close; after a refusal it stays open
          // with its text.
          if (close_pde(problem, view) != 0) gfx_showwindow(p.win->editwin, 2);
          return 0;
        case gui_cmd_edit_save:
          textman_get_edit_text(edited, view);
          textin_write_text(edited);
          // Saving another stream leaves the script's unsaved changes unsaved, so the mark is
          // cleared for the script only.
          if (edited == p.scr->script) p.modified = 0;
          return 0;
        case gui_cmd_edit_saveas: {
          strings path{};
          strings_scope hold_path(path);
          if (!gui_ask_file(view, true, strings_text(verdat_script_ext), strings_text(p.name),
                            path))
            return 0;
          textman_get_edit_text(edited, view);
          // Another stream is written under the new path and the problem keeps its name. Only
          // saving the script renames the problem.
          if (edited != p.scr->script) {
            textin_write_text(edited, path);
            return 0;
          }
          save_renamed(p, path);
          // Built after the renaming so that it shows the new name.
          std::string caption =
              std::string(strings_text(p.name)) + "." + strings_text(verdat_script_ext);
          gfx_setcaption(p.win->editwin, caption.c_str());
          return 0;
        }
        default: break;
      }
      break;
    case msg_close:
      // Closing only hides the editor. The default handling is not called, so the window remains
      // for a later Modify.
      gfx_showwindow(p.win->editwin, 2);
      p.state = pdedat_state_halted;
      gui_haltmenu(problem);
      return 0;
    default: break;
  }
  return gfx_defaultwinfunc(view, event, a1, a2);
}

// ---- Rotation boxes -------------------------------------------------------------------------

gui_rotation gui_rotations[gui_rotation_boxes + 1];

namespace {

// A problem with modes has a window per mode of each plot.
bool eigen_problem(const pde& p) { return p.solv->opt.modes > 0; }

// The x-y rectangle of the plot's data box, or the domain's bounding box when it has no
// width: its centre and diagonal.
void plot_extent(const gui_rotation& b, double c[2], double& diagonal) {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  const plot& r = *b.record;
  const pde& p = *b.problem;
  // Plots without a domain number, or with one outside the list, keep the zero rectangle and so
  // take the domain's bounds below.
  if (r.domain >= 1 && p.plt != nullptr && r.domain <= p.plt->domains.count) {
    const plot_domain& d = p.plt->domains(r.domain);
    x0 = d.box[0];
    y0 = d.box[1];
    x1 = d.box[3];
    y1 = d.box[4];
  }
  if (x1 - x0 == 0 && p.dom != nullptr) {
    x0 = p.dom->bound.xmin;
    y0 = p.dom->bound.ymin;
    x1 = p.dom->bound.xmax;
    y1 = p.dom->bound.ymax;
  }
  c[0] = (x0 + x1) / 2;
  c[1] = (y0 + y1) / 2;
  // A rectangle of 3 by 4 gives 5. It is 0 when neither source has an extent, which buildrotation
  // checks before dividing.
  diagonal = std::hypot(x1 - x0, y1 - y0);
}

uint16_t box_of(uint16_t window) {
  // Free slots have window 0, so without this test window 0 would be found in one of them. Slots
  // count from 1 and 0 means none.
  if (window == 0) return 0;
  for (uint16_t k = 1; k <= gui_rotation_boxes; ++k)
    if (gui_rotations[k].window == window) return k;
  return 0;
}

void free_box(uint16_t box) {
  gui_rotation& b = gui_rotations[box];
  const uint16_t w = b.window;
  gfx_killview(w);  // its destroy message still finds the box
  // A zero window is what marks a slot as free, so clearing the record gives the box back.
  b = gui_rotation{};
}

// The unit cube mapped as a surface plot maps its box (by the viewpoint form, so a distance
// below two diagonals shows as the plot will), from the box's direction at its distance
// ratio of the cube's x-y diagonal.
void rotation_map(const gui_rotation& b, gfx1d& frame) {
  const rect3d cube{0, 0, 0, 1, 1, 1};
  // The unit cube's x-y diagonal is the square root of 2, so a ratio of 2 puts the viewpoint about
  // 2.83 from the centre; at azimuth angle 0 that is x 3.33, y 0.5. The third coordinate of a
  // viewpoint is the elevation angle, not a height.
  const double R = std::numbers::sqrt2 * b.ratio;
  point3d viewpoint{0.5 + R * std::cos(b.az), 0.5 + R * std::sin(b.az), b.el};
  gfx3d_plotmap3(frame, cube, viewpoint, 0, 1, 0, 0, 1.1);
}

// The unit cube seen from the box: the outline, arrows along x and y, the z arrow, and
// lines from the top face's centre to the bottom corners.
void preview(const gui_rotation& b) {
  const uint16_t v = b.window;
  struct segment {
    point3d a, b;
    uint8_t colour;
  };
  // Named colours: black outline, red x and y arrows, a cyan z arrow, lines from the ramp.
  const uint8_t outline = gfxscren_colors[12], axes = gfxscren_colors[1],
                zaxis = gfxscren_colors[0], apex = gfxscren_colors[16];
  std::vector<segment> lines;
  static const double square[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int k = 0; k < 4; ++k) {  // the vertical edges, the two squares, the apex lines
    const double* a = square[k];
    // The remainder joins the last corner back to the first, which closes both squares.
    const double* n = square[(k + 1) % 4];
    lines.push_back({{a[0], a[1], 0}, {a[0], a[1], 1}, outline});
    lines.push_back({{a[0], a[1], 0}, {n[0], n[1], 0}, outline});
    lines.push_back({{a[0], a[1], 1}, {n[0], n[1], 1}, outline});
    lines.push_back({{0.5, 0.5, 1}, {a[0], a[1], 0}, apex});
  }
  for (int k = 0; k < 3; ++k) {  // the arrows, their heads reaching 1.15
    double tip[3] = {0, 0, 0}, left[3] = {0, 0, 0}, other[3] = {0, 0, 0};
    tip[k] = 1.15;
    left[k] = other[k] = 1.0;
    // The two strokes of an arrow head run from the tip at 1.15 back to 1.0, each moved 0.05 along
    // one of the other axes. For x they end at (1, 0.05, 0) and (1, 0, 0.05).
    left[(k + 1) % 3] = 0.05;
    other[(k + 2) % 3] = 0.05;
    const uint8_t colour = k == 2 ? zaxis : axes;
    const point3d o{0, 0, 0}, t{tip[0], tip[1], tip[2]};
    lines.push_back({o, t, colour});
    lines.push_back({t, {left[0], left[1], left[2]}, colour});
    lines.push_back({t, {other[0], other[1], other[2]}, colour});
  }
  gfx1d frame{};
  // The map comes first because the view's scale is taken from its limits.
  rotation_map(b, frame);
  gfx_clearview(v);
  gfx_scaleview(v, frame.xlo, frame.ylo, frame.xhi, frame.yhi);
  // Drawn in list order: the arrows come after the outline and so show over the three cube edges
  // they share.
  for (const segment& s : lines) {
    gfx_setcolor(v, s.colour);
    gfx3d_drawline(v, frame, s.a, s.b);
  }
}

}  // namespace

// Opens a box for a 3D plot window and returns its slot, or 0 when the slots are all taken or the
// window is not a grid3 or surface plot. Only the second case is reported to the user.
uint16_t buildrotation(uint16_t plot_window) {
  VEM_TRACE("buildrotation_0");
  uint16_t box = 0;
  for (uint16_t k = 1; k <= gui_rotation_boxes && box == 0; ++k)
    if (gui_rotations[k].window == 0) box = k;
  if (box == 0) return 0;
  gui_found found{};
  if (!find_plot(found, plot_window) ||
      (found.record->kind != plot_grid3 && found.record->kind != plot_surface)) {
    gui_tell(plot_window, "BAD ROTATE", "ERROR");
    return 0;
  }
  gui_rotation& b = gui_rotations[box];
  b = gui_rotation{};
  b.plotwin = plot_window;
  b.record = found.record;
  b.problem = found.problem;
  b.number = found.number;
  b.mode = found.mode;
  b.window = gfx_newwindow(plot_window,
                           eigen_problem(*found.problem) ? rotation_eig_class : rotation_class, 0,
                           0, 200, 200, "Rotate", 0, 3);
  double c[2], diagonal = 0;
  plot_extent(b, c, diagonal);
  const double* vp = found.record->viewpoint;
  // The distance is kept as a multiple of the diagonal, so it fits both the unit cube of the
  // preview and the real plot. Centre (5, 5), viewpoint (5, -15) and diagonal 10 give 2.
  b.ratio = diagonal > 0 ? std::hypot(vp[0] - c[0], vp[1] - c[1]) / diagonal : 0;
  b.elevation = static_cast<int16_t>(std::trunc(vp[2] * 180 / std::numbers::pi));
  // Adding 180 moves the range of atan2, -180 to 180, onto the scroll bar's 0 to 360. The
  // viewpoint straight below the centre in the example has angle -90 and gets azimuth 90.
  b.azimuth = static_cast<int16_t>(
      std::trunc(std::atan2(vp[1] - c[1], vp[0] - c[0]) * 180 / std::numbers::pi) + 180);
  showrotation(box);
  return box;
}

void showrotation(uint16_t box) {
  VEM_TRACE("showrotation_0");
  gui_rotation& b = gui_rotations[box];
  // Callers may leave the angles out of range after a scroll; they are normalised here before the
  // radians, the scroll bars and the preview are derived from them.
  const windower_angles a = windower_normalise({b.elevation, b.azimuth});
  b.elevation = static_cast<int16_t>(a.elevation);
  b.azimuth = static_cast<int16_t>(a.azimuth);
  b.el = b.elevation * std::numbers::pi / 180;
  // Takes the 180 off again: a bar at 270 stands for a direction of 90 degrees.
  b.az = (b.azimuth - 180) * std::numbers::pi / 180;
  gfx_scrollseth(b.window, 0, 360, 10, b.azimuth);
  gfx_scrollsetv(b.window, 0, 180, 10, b.elevation);
  preview(b);
}

void redraw(uint16_t window, uint16_t box, bool all_modes) {
  VEM_TRACE("redraw_0");
  (void)window;
  // A copy, because free_box clears the slot before the angles, number and mode have been used for
  // the last time.
  gui_rotation b = gui_rotations[box];
  pde& p = *b.problem;
  plot& r = *b.record;
  double c[2], diagonal = 0;
  plot_extent(b, c, diagonal);
  // Turns the ratio back into a distance in the plot's own coordinates, so a rotation changes the
  // direction and keeps the distance.
  const double R = diagonal * b.ratio;
  // The viewpoint is stored in the plot's record, so later drawings of this plot keep the new
  // direction too.
  r.viewpoint[0] = c[0] + R * std::cos(b.az);
  r.viewpoint[1] = c[1] + R * std::sin(b.az);
  r.viewpoint[2] = b.el;
  const bool modes = eigen_problem(p);
  if (modes) p.mode = b.mode;
  const uint16_t shown = modes && b.mode <= r.mode_views.rows
                             ? static_cast<uint16_t>(r.mode_views(b.mode, 1))
                             : r.window;
  gfx_forget(shown);
  free_box(box);
  // The new picture is also added to the plot file, but only while that file is being written, and
  // for a monitor only when hardmonitor is set.
  const bool write = p.plt->plotfile.state == filio_putting &&
                     ((r.flags & plot_flag_monitor) == 0 || p.plt->opt.hardmonitor != 0);
  const bool every = all_modes && modes;
  if (write) {
    filio_put_buffer(&p.plt->plotfile);
    // Opens a group with its number of plots, and the zero written after the drawing ends it. All
    // modes of a 4-mode problem make a group of 4; a single redraw makes a group of 1.
    pdedat_put_group(&p, every ? p.solv->opt.modes : 1);
  }
  if (every) {
    for (uint16_t m = 1; m <= p.solv->opt.modes; ++m) {
      p.mode = m;
      // Fitted values belong to one mode, so they are dropped at each change of mode; otherwise
      // the next plot could show those of the mode before.
      fitting_invalidate_fits(&p, 3);
      doplot_do_plot(&p, b.number, m, write ? 1 : 0);
    }
  } else {
    doplot_do_plot(&p, b.number, modes ? b.mode : 1, write ? 1 : 0);
  }
  if (write) {
    filio_put_ushort(&p.plt->plotfile, 0);
    filio_put_buffer(&p.plt->plotfile);
  }
}

int32_t rotationwinfunc(uint16_t view, uint32_t event, uint32_t a1, uint32_t a2) {
  VEM_TRACE("rotationwinfunc_0");
  const uint16_t box = box_of(view);
  switch (event) {
    case msg_menu:
    case msg_hscroll:
    case msg_vscroll:
      // A menu or scroll message needs a box to act on. Slot 0 is never given out, so going on
      // with it would change a record that belongs to no window.
      if (box == 0) {
        gui_tell(view, "Lost Rotation Box", "ERROR");
        return 0;
      }
      break;
    case msg_close:  // as Cancel
      if (box != 0) free_box(box);
      return 0;
    // The destroy message sent while free_box kills the window comes this way too.
    default: return gfx_defaultwinfunc(view, event, a1, a2);
  }
  gui_rotation& b = gui_rotations[box];
  if (event == msg_menu) {
    switch (a1 & 0xFFFFu) {
      case gui_cmd_redraw: redraw(view, box, false); break;
      case gui_cmd_allmodes: redraw(view, box, true); break;
      case gui_cmd_cancel: free_box(box); break;
      default: break;
    }
    return 0;
  }
  // One degree a line, ten a page, the thumb's own position; 8 ends a scroll.
  const uint32_t code = a1 & 0xFFFFu;
  if (code == 8) return 0;
  // A reference into the box, so the steps below change the stored angle directly.
  int16_t& value = event == msg_hscroll ? b.azimuth : b.elevation;
  switch (code) {
    case 0: --value; break;
    case 1: ++value; break;
    // May go below zero, as 5 becomes -5; showrotation normalises it.
    case 2: value = static_cast<int16_t>(value - 10); break;
    case 3: value = static_cast<int16_t>(value + 10); break;
    case 4:
    case 5: value = static_cast<int16_t>(a2); break;
    default: break;
  }
  showrotation(box);
  return 0;
}

// Forgets the ids, hooks and boxes without killing windows itself. The zero in plot_class matters:
// gui_build_windows takes it as the sign to register the class again.
void gui_release() {
  views_release();
  gui_mesh_views(false);
  for (gui_rotation& b : gui_rotations) b = gui_rotation{};
  rotation_class = rotation_eig_class = 0;
  doplot_app.enable_plots = doplot_app.enable_monitors = nullptr;
  gui_rootwin = root_view = 0;
  root_class = pde_class = plot_class = edit_class = 0;
  root_iconized = 0;
  gui_new_count = 0;
  pdedat_editor = nullptr;
}

int gui_register() {
  // Drops a replaced set of user functions, so that a fresh start asks the real user.
  gui_ask = gui_default_user();
  return 0;
}
