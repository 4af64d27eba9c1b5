// gui: the program's windows. The root window with its menu, one problem window per open
// problem with its status pad, editor and domain windows, and the window functions that
// turn menu commands into request flags and states of the problem record. The control
// loop acts on those flags; no window function runs a stage itself.
#pragma once

#include <cstdint>

#include "app/pdedat_report.h"
#include "platform/winsys.h"
#include "plots/plot.h"

// Command numbers of the menus.
enum : uint16_t {
  gui_cmd_new = 101,
  gui_cmd_open = 102,
  gui_cmd_dxf = 105,
  gui_cmd_exit = 110,
  gui_cmd_help = 120,
  gui_cmd_view = 130,
  gui_cmd_modify = 201,
  gui_cmd_continue = 202,
  gui_cmd_save = 210,
  gui_cmd_saveas = 211,
  gui_cmd_close = 212,
  gui_cmd_printall = 213,
  gui_cmd_stop = 300,
  gui_cmd_finish = 301,
  gui_cmd_print = 400,
  gui_cmd_setup = 401,
  gui_cmd_blackprint = 402,
  gui_cmd_emf = 403,
  gui_cmd_rotate = 404,
  gui_cmd_domain_run = 410,
  gui_cmd_domain_edit = 411,
  gui_cmd_edit_run = 500,
  gui_cmd_abandon = 501,
  gui_cmd_edit_save = 502,
  gui_cmd_edit_saveas = 503,
  gui_cmd_edit_domain = 510,
  gui_cmd_edit_print = 2010,
  gui_cmd_redraw = 600,
  gui_cmd_cancel = 601,
  gui_cmd_allmodes = 602,
  gui_cmd_next = 700,
  gui_cmd_previous = 701,
  gui_cmd_restart = 702,
  gui_cmd_view_printall = 703,
  gui_cmd_movie = 704,
  gui_cmd_movie_stop = 705,
};

// A menu by the name the windows use, and its item table.
struct gui_menu {
  const char* name;
  const winsys_menu_item* items;
};
// Every menu of the program; the tables are defined with the window layer by
// gui_define_menus.
extern const gui_menu gui_menus[];
extern const int gui_menu_count;
void gui_define_menus();

// Screen metrics and the placements that follow from them.
struct gui_rect {
  int32_t x, y, width, height;
};
struct gui_metrics {
  int32_t width, height;  // right and bottom of the desktop work area
  int32_t caption;        // height of a window caption
  int32_t frame;          // root outer height minus its client height
};
extern gui_metrics gui_screen;
// The work area and caption height of the window layer into gui_screen (the frame height
// comes from the root window).
void gui_read_metrics();
constexpr int32_t gui_problem_width = 150;
gui_rect gui_editor_place(const gui_metrics& m);

// What the windows ask the user and where the answers come from; a test scripts them.
// The question answers non-zero for yes; the file dialog gives true with a name.
using gui_question_fn = uint8_t (*)(uint16_t window, const char* text, const char* title);
using gui_dialog_fn = bool (*)(uint16_t window, bool save, const char* extension,
                               const char* directory, const char* proposal, strings& out);
// The editor's buffer, whole texts with lines ended by LF: filled with the caret at a
// 1-based line and column (0 leaves it at the start), and read back. False when there is
// no editor that takes or gives the text.
using gui_editor_fill_fn = bool (*)(uint16_t window, const char* text, int32_t line,
                                    int32_t column);
using gui_editor_read_fn = bool (*)(uint16_t window, strings& out);
using gui_message_fn = void (*)(uint16_t window, const char* text, const char* title);
struct gui_user {
  gui_question_fn question;
  gui_dialog_fn dialog;
  gui_editor_fill_fn editor_fill;
  gui_editor_read_fn editor_read;
  gui_message_fn message;  // null: the message layer's box
};
extern gui_user gui_ask;
gui_user gui_default_user();
// A message box through gui_ask; a file dialog through it that gives true only with a
// non-empty name (the dialog starts in the current directory).
void gui_tell(uint16_t window, const char* text, const char* title);
bool gui_ask_file(uint16_t window, bool save, const char* extension, const char* proposal,
                  strings& out);
// Every page of the windows in order as one print job (0 entries skipped), in colour.
void gui_print_windows(const uint16_t* windows, int32_t count);

// The help viewer the root window's Help opens the help file with; none is installed on
// this platform yet, and Help then says so. False when it could not show the file.
using gui_help_fn = bool (*)(uint16_t window, const char* file);
extern gui_help_fn gui_show_help;

extern uint16_t gui_rootwin;
extern uint16_t gui_new_count;  // scripts made by New since start-up

void gui_graphinit();
// Installs (or removes) the pictures and the domain review of the mesher and the smoothing:
// drawn into each problem's status mesh view, which lies in its domain window.
void gui_mesh_views(bool install);
// Forgets the windows of gui_graphinit (the graphics package closes them) and the New count.
void gui_release();
void gui_pde_window(pde* problem);
// The plot windows of every plot record (one per mode for eigenvalue problems) and the
// eigenvalue window; nothing without plot records. Sets the windows-built flag.
void gui_build_windows(pde* problem);
void gui_runmenu(pde* problem);
void gui_haltmenu(pde* problem);
// Opens the editor on the problem's script.
void gui_edit_pde(pde* problem);

int32_t rootwinfunc(uint16_t view, uint32_t event, uint32_t a1, uint32_t a2);
int32_t probwinfunc(uint16_t view, uint32_t event, uint32_t a1, uint32_t a2);
int32_t plotwinfunc(uint16_t view, uint32_t event, uint32_t a1, uint32_t a2);
int32_t editwinfunc(uint16_t view, uint32_t event, uint32_t a1, uint32_t a2);
// What every plot window does: Print, Black_Print and Setup (true when the command was
// one of them), and the bar of its own menu on above a height of 320, off below 280 (the
// client's height with the bar's rows).
bool gui_print_command(uint16_t view, uint32_t command);
void gui_plot_sized(uint16_t view, uint32_t height);
// Kills the problem's plot and monitor windows and closes its plot file: before a parse.
void gui_close_plots(pde* problem);

// Takes the editor's buffer into the script when it differs, marking the problem modified;
// true when it did.
bool gui_take_editor(pde* problem);
// The save question of a modified problem; the modified flag is off afterwards.
void gui_check_save(pde* problem);
// The quit question; returns the close request flag (1: the problem will close).
uint8_t close_pde(pde* problem, uint16_t window);
// The question when refinement reaches the grid limit; non-zero goes on refining.
uint8_t gui_warngrid(pde* problem, int32_t cells, double maxerr);

// The plot a window shows: its problem, record, number (1-based place in the plot table)
// and mode (0 without modes). False for the domain window and a window that is no plot
// window; the problem is then the window's problem, or the current one for no problem.
struct gui_found {
  pde* problem;
  plot* record;
  uint16_t number, mode;
};
bool find_plot(gui_found& out, uint16_t window);

// Rotation boxes: a small window over a surface or 3D grid plot whose scroll bars turn the
// viewing direction; Redraw draws the plot from there (All_Modes: every mode of an
// eigenvalue problem) and writes it to the plot file.
struct gui_rotation {
  uint16_t window;             // 0: free
  uint16_t plotwin;            // the plot window it belongs to
  int16_t elevation, azimuth;  // degrees: elevation 0..180, azimuth + 180 0..360
  double ratio;                // viewpoint distance from the centre of the extent over its diagonal
  double el, az;               // radians
  uint16_t number, mode;
  plot* record;
  pde* problem;
};
constexpr int gui_rotation_boxes = 4;
extern gui_rotation gui_rotations[gui_rotation_boxes + 1];  // 1-based
// The box opened for the plot window, 1..4; 0 when none is free or the plot cannot turn.
uint16_t buildrotation(uint16_t plot_window);
void showrotation(uint16_t box);
void redraw(uint16_t window, uint16_t box, bool all_modes);
int32_t rotationwinfunc(uint16_t view, uint32_t event, uint32_t a1, uint32_t a2);

int gui_register();
