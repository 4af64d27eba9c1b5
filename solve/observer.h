// observer: what the solve drivers report upward while they work (plots and monitors at
// their times, histories, the status summaries and pad lines, messages). The application
// fills one record and hands it to the call that starts a solve; a null entry is skipped.
#pragma once

#include <cstdint>

#include "containers/vector2d.h"
#include "containers/vectord.h"
#include "containers/vectorn.h"

struct pde;

// One time record of the script's plots or monitors: drawn every cycle-th step, or at the
// listed times (cycle 0), the plots it lists.
struct solve_time_record {
  uint8_t monitor;
  uint16_t cycle;
  const vectord* times;
  const vectorn* plots;
};

struct solve_observer {
  // The problem's MONITORS list, which the drivers hand to show_monitors.
  const vectorn* (*monitor_list)(pde* problem);
  // The monitors, at most every interval ms; returns the ms the drawing took (0: none).
  int32_t (*show_monitors)(pde* problem, const vectorn& list, int32_t interval);
  // The monitors of one eigenmode.
  void (*show_eig_monitors)(pde* problem, const vectorn& list, uint16_t mode);
  // One value of every history at the abscissa, from the given nodal values.
  void (*history_point)(pde* problem, const vector2d& values, double abscissa);
  // After the mesh changed: every plot mesh is rebuilt before its next use.
  void (*invalidate_plotmeshes)(pde* problem);
  // The mesh picture of the problem window's status area.
  void (*status_mesh)(pde* problem, uint16_t dimension);
  // The problem's time records: how many, and record k (1-based).
  uint16_t (*time_count)(pde* problem);
  solve_time_record (*time_record)(pde* problem, uint16_t k);
  // The plots a time record lists: the drawn ones as one group, then its exports.
  void (*time_plots)(pde* problem, const vectorn& list);
  // Every history plot of the problem (null or empty when it has none).
  const vectorn* (*history_list)(pde* problem);
  // The status summaries of a steady, an eigenvalue and a time run on the problem's pad.
  void (*ss_status)(pde* problem);
  void (*eig_status)(pde* problem);
  void (*tr_status)(pde* problem);
  // " hh:mm:ss| " at the head of a log line (null: the time stamp comes from the clock).
  void (*log_time)(pde* problem);
  // The elapsed-time line of the pad.
  void (*report_time)(pde* problem, uint16_t line);
  // Past the grid limit with cells above ERRLIM: non-zero to go on refining.
  uint8_t (*warngrid)(pde* problem, int32_t cells, double maxerr);
  // A message box over the problem's window (in batch mode a line of the batch log).
  void (*message)(pde* problem, const char* text, const char* title);
};

// The observer of the run on the problem: the one its driver was given, or one with every
// entry null outside a run.
const solve_observer& solve_observer_of(const pde* problem);

// Holds the observer on the problem for the run of one driver, and puts back the one
// before (a driver started from another keeps the outer run's when it ends).
class solve_observer_scope {
 public:
  solve_observer_scope(pde* problem, const solve_observer& observer);
  ~solve_observer_scope();
  solve_observer_scope(const solve_observer_scope&) = delete;
  solve_observer_scope& operator=(const solve_observer_scope&) = delete;

 private:
  pde* problem_;
  const solve_observer* saved_;
};
