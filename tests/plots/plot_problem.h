// Problems and views for the plot tests: a problem whose coordinates are named X, Y and Z
// with the parts the plot meshes need, and a plot and a label window on recording devices.
#pragma once

#include <cstdint>

#include "assembly/sysdat.h"
#include "domain/domain.h"
#include "graphics/gfx.h"
#include "graphics/gfxscren.h"
#include "graphics/gfxview.h"
#include "mesh/mesh_fixture.h"
#include "platform/gfxdev.h"
#include "platform/recdev.h"
#include "plots/plot.h"
#include "plots/trimesh.h"
#include "problem/pdedat.h"
#include "symbolic/metrics.h"
#include "symbolic/symdat.h"
#include "windows_part.h"

inline pde* plot_problem(const char* path, uint16_t dim) {
  symdat_register();
  domain_register_part();
  meshes_register_part();
  plot_register_part();
  trimesh_register();
  mfix::init_fem();
  register_windows_part();
  sysdat_register_part();
  pde* problem = pdedat_new_pde(path);
  problem->sym->coords = metrics_new();
  problem->dim = dim;
  for (const char* n : {"X", "Y", "Z"}) {
    strings s{};
    strings_copyto(s, n);
    strings_one_more(problem->decl.coordnames, s);
    strings_free(s);
  }
  return problem;
}

// Two windows drawn on recording devices; closed with the graphics package.
struct recorded_views {
  uint16_t plot = 0, label = 0;
  void open() {
    gfxdev_set_makers(recdev_window, recdev_export);
    const uint16_t klass = gfx_newwindowclass(
        [](uint16_t view, uint32_t event, uint32_t a1, uint32_t a2) -> int32_t {
          return event == msg_paint ? gfx_defaultwinfunc(view, event, a1, a2) : 0;
        },
        "plot");
    plot = gfx_newwindow(0, klass, 10, 10, 400, 400, "plot", 0, 3);
    label = gfx_newwindow(0, klass, 10, 10, 200, 400, "labels", 0, 3);
  }
  void close() {
    gfx_closegraph();
    gfxdev_set_makers(nullptr, nullptr);
  }
};
