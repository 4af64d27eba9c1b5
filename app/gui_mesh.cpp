// gui: the mesher's pictures in the windows of its problem. The domain, its review, the
// growing front, the swapped diagonals and the mesh are drawn into the status mesh view,
// which lies in the domain window; the review waits there for the domain menu's Run or
// Edit (or the problem window's Modify).
#include <cstring>

#include "app/gui.h"
#include "domain/domain.h"
#include "fem/basisfun.h"
#include "graphics/display.h"
#include "graphics/gfx.h"
#include "graphics/gfxscren.h"
#include "graphics/gfxview.h"
#include "graphics/windat.h"
#include "mesh/gromesh2.h"
#include "mesh/mesh2.h"
#include "mesh/mesher2.h"
#include "mesh/meshes.h"
#include "mesh/refine2.h"
#include "platform/winsys.h"
#include "plots/doplot3.h"
#include "plots/plot_ranges.h"
#include "runtime/vem.h"

namespace {

pde* reviewed = nullptr;  // the problem whose domain is under review

// The problem a mesh belongs to; the smoothing hands over only the mesh.
pde* owner(const meshes& mesh) {
  for (uint16_t i = 1; i <= pdedat_count; ++i)
    if (pdedat_live(pdedat_table[i]) && pdedat_table[i]->mesh == &mesh) return pdedat_table[i];
  return nullptr;
}

bool drawable(const pde* p) {
  return p != nullptr && p->win != nullptr && p->win->meshview != 0 && p->dom != nullptr;
}

void fixcolors(pde* problem) {
  pde& p = *problem;
  plot_fixcolors(p.win->axes[0], p.colormode, p.colorcycle, p.thermal_colors);
}

// The cleared view with the axes of the domain's box in frame slot 1.
gfx1d& domain_frame(pde& p) {
  gfx_clearview(p.win->meshview);
  fixcolors(&p);
  gfx1d& frame = p.win->axes[0];
  const bounds& b = p.dom->bound;
  strings x{}, y{};
  strings_scope hold_x(x), hold_y(y);
  strings_copyto(x, "X");
  strings_copyto(y, "Y");
  plot_show_frame(p.win->meshview, frame, rectd{b.xmin, b.ymin, b.xmax, b.ymax}, 0, 1, x, y);
  return frame;
}

// The domain window is shown while the domain waits for review or a debug selector asks
// for the pictures; otherwise they go into the hidden window.
void show_domain(pde* problem) {
  VEM_TRACE("gui_show_domain");
  pde& p = *problem;
  if (!drawable(problem)) return;
  const bool shown = p.debug[pdedat_debug_grid] != 0 || p.debug[pdedat_debug_plot] != 0 ||
                     mesher2_review.request != 0;
  gfx_showwindow(p.win->domainwin, shown ? 3 : 2);
  plot_show_domain(p.win->meshview, domain_frame(p), *p.dom);
  gfx_gflush();
}

// The loops of region i in the region's colour of the level table.
void draw_region(pde& p, gfx1d& frame, int32_t i) {
  const domain& d = *p.dom;
  gfx1d_tablecolor(p.win->meshview, frame, i, d.regions.count);
  const region& r = d.regions(i);
  for (int32_t l = 1; l <= r.loops.length; ++l) {
    const vectori& edges = d.loops(r.loops(l)).edges;
    for (int32_t k = 1; k <= edges.length; ++k)
      plot_show_segment(p.win->meshview, d,
                        static_cast<uint16_t>(edges(k) < 0 ? -edges(k) : edges(k)));
  }
}

// Each region's loops in its own colour.
void show_review(pde* problem) {
  VEM_TRACE("gui_show_review");
  reviewed = problem;
  if (!drawable(problem)) return;
  pde& p = *problem;
  gfx1d& frame = domain_frame(p);
  for (int32_t i = 1; i <= p.dom->regions.count; ++i) draw_region(p, frame, i);
  gfx_gflush();
}

// ---- The advancing front and the diagonal swaps, while the domain window is in sight ----

// The problem whose mesh is being made, when its pictures can be seen: the domain window
// is shown for the GRID and PLOT selectors and for a review, hidden otherwise.
pde* watched(const meshes& mesh) {
  pde* p = owner(mesh);
  if (!drawable(p)) return nullptr;
  const VIEWREC* r = gfx_record_of(p->win->domainwin);
  return r != nullptr && r->window != nullptr && r->window->visible != 0 ? p : nullptr;
}

// The region the front starts on, alone in the cleared domain window.
void show_region(pde* problem, uint16_t region) {
  VEM_TRACE("gui_show_region");
  if (!drawable(problem) || region < 1 || region > problem->dom->regions.count) return;
  draw_region(*problem, domain_frame(*problem), region);
  gfx_gflush();
}

// The two sides a new triangle adds to the front; in the debug colour under GRID.
void draw_side(meshes& mesh, double x1, double y1, double x2, double y2) {
  pde* p = watched(mesh);
  if (p == nullptr) return;
  if (p->debug[pdedat_debug_grid] != 0) gfx_setcolor(p->win->meshview, 2);
  gfx_drawline(p->win->meshview, x1, y1, x2, y2);
}

// A swapped diagonal, in the colour the relaxation chose.
void draw_swap(const meshes& mesh, double x1, double y1, double x2, double y2) {
  if (pde* p = watched(mesh)) gfx_drawline(p->win->meshview, x1, y1, x2, y2);
}

// The check pictures and the final mesh are the same picture, the status mesh: the
// problem's plane mesh with the domain over it, or its tetrahedra in space, each replacing
// the last.
void show_mesh(pde* problem, meshes& mesh) {
  if (problem == nullptr) problem = owner(mesh);
  if (!drawable(problem) || problem->mesh != &mesh) return;
  doplot_status_mesh(problem, basisfun_vertices[basisfun_index(mesh.basis)] == 4 ? 3 : 2);
}

void wait_key() { display_waitkey(1); }

// The running menu belongs to the problem window, the others to the domain window.
void set_menu(pde* problem, const char* menu) {
  if (std::strcmp(menu, "RunningMenu") == 0) {
    gui_runmenu(problem);
    return;
  }
  if (VIEWREC* r = gfx_record_of(problem->win->domainwin); r != nullptr && r->window != nullptr)
    winsys_set_menu(r->window, menu);
}

// The window functions answer the review in the problem record, also before it began; the
// mesher reads the answer from its own review state. Without a screen no message can come
// once the queue is empty, nor after a stop signal: the review then ends with the answer as
// it stands.
void pump() {
  // A stop signal is no answer either: the session is ending.
  const bool nothing_can_come =
      (!gfx_windowed() && winsys_pending() == 0) || vem_stop_signal() != 0;
  if (!nothing_can_come) gfxscren_dispatch(1);
  if (reviewed != nullptr) mesher2_review = {reviewed->win->domainreq, reviewed->win->domaincont};
  if (nothing_can_come) mesher2_review.request = 0;
  if (reviewed == nullptr) return;
  const pde& p = *reviewed;
  // Run hides the domain again unless a debug selector wants the pictures.
  if (mesher2_review.request == 0 && p.win->domaincont != 0 && p.debug[pdedat_debug_grid] == 0 &&
      p.debug[pdedat_debug_plot] == 0)
    gfx_showwindow(p.win->domainwin, 2);
}

void select_colour(meshes& mesh, int colour) {
  if (pde* p = owner(mesh); drawable(p))
    gfx_setcolor(p->win->meshview, static_cast<uint8_t>(colour));
}

void draw_line(meshes& mesh, int colour, double x1, double y1, double x2, double y2) {
  pde* p = owner(mesh);
  if (!drawable(p)) return;
  gfx_setcolor(p->win->meshview, static_cast<uint8_t>(colour));
  gfx_drawline(p->win->meshview, x1, y1, x2, y2);
}

}  // namespace

void gui_mesh_views(bool install) {
  reviewed = nullptr;
  if (!install) {
    mesher2_set_view_hooks({});
    refine2_set_view_hooks({nullptr, nullptr, nullptr, nullptr});
    gromesh2_set_view_hooks({nullptr, nullptr, nullptr});
    mesh2_set_draw_hook(nullptr);
    return;
  }
  mesher2_set_view_hooks({show_domain, show_review,
                          [](pde* problem, meshes& mesh, int) { show_mesh(problem, mesh); },
                          wait_key, set_menu, fixcolors, pump});
  refine2_set_view_hooks({show_mesh, select_colour, wait_key, draw_line});
  gromesh2_set_view_hooks({draw_side, show_region, wait_key});
  mesh2_set_draw_hook(draw_swap);
}
