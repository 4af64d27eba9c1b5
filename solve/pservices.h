// pservices: the plot driver's passes that the solvers call while they work. The driver
// lies in a layer above the solvers; it fills these in when it registers, and an entry
// still null is skipped by its caller.
#pragma once

#include <cstdint>

#include "containers/vector2d.h"
#include "containers/vectorn.h"

struct pde;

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
};

extern pservices_table pservices;
