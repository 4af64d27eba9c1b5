// verdat: the version data of the program and the switches of its command line.
// The command line is read once at start-up; its file parameter opens the first problem.
#pragma once

#include <cstdint>

#include "base/strings.h"

// Product texts, set by the main routine before the version data is built.
extern strings verdat_product;     // "Quorvex"
extern strings verdat_script_ext;  // "pde"
extern strings verdat_plot_ext;    // "pgx"

extern strings verdat_version;          // "1.0a"
extern strings verdat_product_version;  // product, blank, version: the plot-file header
extern strings verdat_suffix;           // " Version ", version, two blanks, build stamp
extern strings verdat_line;             // product and suffix: first line of every log
extern strings verdat_build_stamp;      // "HH:MM:SS M/D/YY" of the build

// Process-wide switches of the command line (batch mode is pdedat_batch_mode).
extern uint8_t verdat_noedit;      // R sets, E clears: given to the first problem
extern uint8_t verdat_fullheight;  // F sets, N clears; 1 at start
extern uint8_t verdat_macro;       // M toggles
extern uint8_t verdat_opendialog;  // O
extern uint8_t verdat_stopparse;   // P
extern uint8_t verdat_view;        // V
extern uint8_t verdat_exit;        // X
extern double verdat_penwidth;     // W: the number after the letter times 0.0001
extern strings verdat_viewname;    // the plot file to view with V

void verdat_get_version();
// Reads the start parameters (vem_param); "-" leads a switch, and so does "/" when the
// parameter names no existing file or directory and holds no further "/".
void verdat_get_params();
// Whether a start parameter is a switch rather than the file parameter.
bool verdat_is_switch(const char* param);
// Puts the switches back to their state at start (tests and a fresh start).
void verdat_reset();
int verdat_register();
