// pservices: the plot driver's passes that the solvers call while they work. The driver
// lies in a layer above the solvers; it fills these in when it registers, and an entry
// still null is skipped by its caller.
#pragma once

#include <cstdint>

#include "containers/vector2d.h"
#include "containers/vectord.h"
#include "containers/vectorn.h"

struct pde;

// One time record of the script's plots or monitors: drawn every cycle-th step, or at the
// listed times (cycle 0), the plots it lists.
struct pservices_time_record {
  uint8_t monitor;
  uint16_t cycle;
  const vectord* times;
  const vectorn* plots;
};

struct pservices_table {
  // The problem's MONITORS list, which the solvers hand to show_monitors.
  const vectorn* (*monitor_list)(pde* problem);
  // The monitors, at most every interval ms; returns the ms the drawing took (0: none).
  int32_t (*show_monitors)(pde* problem, const vectorn& list, int32_t interval);
  // The monitors of one eigenmode.
  void (*show_eig_monitors)(pde* problem, const vectorn& list, uint16_t mode);
  // The plots of a time or stage point, and then its exports.
  void (*show_plots)(pde* problem, const vectorn& list);
  void (*do_exports)(pde* problem, const vectorn& list);
  // One value of every history at the abscissa, from the given nodal values.
  void (*history_point)(pde* problem, const vector2d& values, double abscissa);
  // After the mesh changed: every plot mesh is rebuilt before its next use.
  void (*invalidate_plotmeshes)(pde* problem);
  // The mesh picture of the problem window's status area.
  void (*status_mesh)(pde* problem, uint16_t dimension);
  // The problem's time records: how many, and record k (1-based).
  uint16_t (*time_count)(pde* problem);
  pservices_time_record (*time_record)(pde* problem, uint16_t k);
  // The plots a time record lists: the drawn ones as one group, then its exports.
  void (*time_plots)(pde* problem, const vectorn& list);
  // Every history plot of the problem (null or empty when it has none).
  const vectorn* (*history_list)(pde* problem);
};

extern pservices_table pservices;
