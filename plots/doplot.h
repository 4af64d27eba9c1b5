// doplot: the plot driver. For one plot it readies the evaluation context and the plot
// domain, clears the window, draws the plot's kind, writes the labels, runs the exports the
// plot asks for and appends the window to the plot file. Around that sit the passes the
// control loop and the solvers call: every plot of the plot state, the export list, the
// monitors (at most every so often) and the monitors of one eigenmode.
#pragma once

#include <cstdint>

#include "base/strings.h"
#include "containers/rectd.h"
#include "containers/vectorn.h"
#include "graphics/gfx1d.h"
#include "plots/plot.h"
#include "problem/pdedat.h"

// What the application gives the driver, set at its start-up: the group header of the plot
// file, the tiling of the plot and monitor windows, and the version text of the labels
// (product, " Version ", version). A null entry is skipped (the header too: without it no
// group is written).
struct doplot_app_hooks {
  void (*put_group)(pde* problem, uint16_t entries);
  void (*enable_plots)(pde* problem);
  void (*enable_monitors)(pde* problem);
  void (*version)(strings& out);
};
extern doplot_app_hooks doplot_app;

// One plot being drawn: its record and plot domain (null when it has none), the mode and its
// data slot, the views of that mode, the part of the plane shown, the colour mode, and
// whether the plot only prints (PRINTONLY: compute and export, draw nothing).
struct doplot_job {
  pde* problem;
  plot* p;
  plot_domain* domain;
  uint16_t mode, slot;
  uint16_t window, plotview, labelview;
  rectd rect;
  uint8_t colormode;
  bool print_only;
};
// The drawing of each plot kind. A kind without one draws the "UNIMPLEMENTED PLOT FORM"
// picture (with the labels, for the drawn kinds) until its drawing is installed here.
using doplot_kind_fn = void (*)(doplot_job& job);
extern doplot_kind_fn doplot_kinds[13];

// The millisecond clock of the monitor pacing; the steady clock of the runtime unless a
// test sets its own.
using doplot_clock_fn = uint32_t (*)();
extern doplot_clock_fn doplot_clock;

void doplot_do_plot(pde* problem, uint16_t index, uint16_t mode, uint8_t write);
// Every listed plot (per mode in an eigenvalue problem, after the eigenvalue list) as one
// plot-file group. A halt ends the pass after the current plot; the group then announces
// the entries it holds and is closed, so that the file stays readable.
void doplot_show_plots(pde* problem, const vectorn& list);
void doplot_do_exports(pde* problem, const vectorn& list);
// Draws the monitors when at least interval ms passed since the last pass or BUSYMON is
// set, into the plot file with HARDMONITOR; returns the ms the pass took, 0 when nothing was
// drawn or the pass was halted.
int32_t doplot_show_monitors(pde* problem, const vectorn& list, int32_t interval);
void doplot_show_eig_monitors(pde* problem, const vectorn& list, uint16_t mode);
// The plots a time record lists: the drawn kinds as one plot-file group, then the exports.
void doplot_time_plots(pde* problem, const vectorn& list);
// The plot state of the control loop: the plots and then the exports of the problem.
void doplot_plot_state(pde* problem);

// The label lines around a plot: title, status line, detail line, start time, version.
void doplot_plot_labels(pde* problem, const gfx1d& frame, uint16_t window, uint16_t plotview,
                        const plot& p, uint8_t reports);
// The detail line of the labels for the plot's data slot: mode and eigenvalue, stage, the
// reports (with reports set) and the integrals of INTEGRATE.
void doplot_detail_line(pde* problem, const plot& p, uint16_t slot, uint8_t reports, strings& out);
// "name: " and the cycle, time and step or the grid number, then the basis order, the live
// node and cell counts and the error.
void status_string(strings& out, const pde* problem);
// The eigenvalues of an eigenvalue problem in the problem's eigenvalue window; with write
// set also as the plot-file entry "Eigenvalues:" in the slot after every plot's modes.
void eig_list(pde* problem, uint8_t write);
void empty_plot(uint16_t view);
void unimplemented_plot(uint16_t view);

// Installs the driver's passes in the solvers' service table.
int doplot_register();
