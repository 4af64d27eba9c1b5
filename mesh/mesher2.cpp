// The two-dimensional mesh pipeline: the domain prepared in order, the boundary nodes and
// the advancing front, the check and relaxation, midside nodes and periodic images.
#include "mesh/mesher2.h"
#include "graphics/windat.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/strings.h"
#include "domain/domain.h"
#include "domain/dominpde.h"
#include "graphics/display.h"
#include "mesh/gromesh2.h"
#include "mesh/mesh2.h"
#include "mesh/refine2.h"
#include "problem/pdedat.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "symbolic/bcs.h"
#include "symbolic/formulas.h"
#include "symbolic/symdat.h"

// Takes a problem from its prepared domain to a checked triangle mesh, working in place on
// problem->dom and problem->mesh. mesher2_freshmesh runs the stages in a fixed order, because each
// reads what the earlier ones left in the domain or mesh, and it gives up between stages when
// p.stop is set. Drawing, menus, waiting and history points come through file-wide hooks that
// other modules install. The review state is shared with the domain menu, which answers by
// changing it while the review loop pumps messages.
mesher2_review_state mesher2_review = {0, 0};

namespace {

mesher2_view_hooks view = {};
mesher2_history_source history_source = nullptr;

// Removes its status line on every way out, errors included.
struct status_line {
  display& pad;
  uint16_t line;
  status_line(display& p, const char* text) : pad(p), line(display_report(p, 0, text)) {}
  ~status_line() { display_unreport(pad, line); }
  // A copy would remove the same status line a second time.
  status_line(const status_line&) = delete;
  status_line& operator=(const status_line&) = delete;
};

void print_mesh(pde& p, meshes& mesh, const char* title) {
  FILE* out = debug_stream();
  if (out == nullptr) return;
  meshes_print(out, mesh, title);
  if (p.sym != nullptr && p.sym->defs != nullptr)
    bcs_print_bcs(out, p.sym->defs->conditions, p.decl.varnames);
}

void show_and_wait(pde* problem, meshes& mesh) {
  if (view.show_mesh != nullptr) view.show_mesh(problem, mesh, 0);
  if (view.wait_key != nullptr) view.wait_key();
}

void set_menu(pde* problem, const char* menu) {
  if (view.set_menu != nullptr) view.set_menu(problem, menu);
}

// The domain review: true to go on meshing, false when Edit was chosen or the review ended
// without an answer.
bool review(pde* problem) {
  pde& p = *problem;
  set_menu(problem, "DomainMenu");
  if (view.show_review != nullptr) view.show_review(problem);
  // Cleared first, so that only an answer given during this review counts. Without a pump hook the
  // loop below does not turn, and the review ends as if Edit had been chosen.
  mesher2_review.run = 0;
  while (mesher2_review.request != 0 && p.terminated == 0 && view.pump != nullptr) view.pump();
  if (mesher2_review.run != 0) return true;
  set_menu(problem, "PlotMenu");
  return false;
}

}  // namespace

int mesher2_register() { return 0; }

void mesher2_set_view_hooks(const mesher2_view_hooks& hooks) { view = hooks; }
const mesher2_view_hooks& mesher2_get_view_hooks() { return view; }
void mesher2_show_final(pde* problem, meshes& mesh) {
  if (view.fixcolors != nullptr) view.fixcolors(problem);
  if (view.show_mesh != nullptr) view.show_mesh(problem, mesh, 1);
}
void mesher2_set_history_source(mesher2_history_source source) { history_source = source; }
mesher2_history_source mesher2_get_history_source() { return history_source; }

void check_history_points(pde* problem) {
  VEM_TRACE("check_history_points_0");
  if (history_source == nullptr) return;
  std::vector<mesher2_history_point> points;
  history_source(problem, points);
  const domain& d = *problem->dom;
  const double reference = std::max(d.bound.xmax - d.bound.xmin, d.bound.ymax - d.bound.ymin);
  for (const mesher2_history_point& h : points) {
    const pointd at{h.x, h.y};
    if (domain_find_region(d, at) != 0) continue;
    // Stays this large when the domain has no edges, so the point is then refused.
    double nearest = 1.0e37;
    for (int32_t e = 1; e <= d.edges.count; ++e) {
      pointd foot{};
      nearest = std::min(nearest, edges_edge_distance(d.edges(e), d.joints, at, foot, 0));
    }
    // In a box of 10 by 4 the reference is 10, so a point up to 0.1 from an edge still passes.
    if (nearest <= 0.01 * reference) continue;
    strings x{}, y{};
    strings_fmt(x, h.x);
    strings_fmt(y, h.y);
    // The message owns its own copy of the text, so both strings can be freed before the error is
    // raised.
    const std::string message = std::string("History point (") + strings_text(x) + "," +
                                strings_text(y) + ") is outside domain";
    strings_free(x);
    strings_free(y);
    pdedat_parse_err(problem, h.where, message.c_str());
  }
}

uint8_t mesher2_freshmesh(pde* problem, uint8_t midside_request, uint16_t feature_argument) {
  VEM_TRACE("mesher2_freshmesh_0");
  pde& p = *problem;
  meshes& mesh = *p.mesh;
  domain& d = *p.dom;
  const bool grid = p.debug[pdedat_debug_grid] != 0;
  status_line building(p.win->pad, "BUILDING MESH");

  mesh.basis = basisfun_code::tri3;
  // meshes_new_cell sizes node lists by new_basis, so it must be set before the front makes cells;
  // basis stays tri3 until midside nodes exist.
  mesh.new_basis = static_cast<basisfun_code>(p.basis);
  mesh.window = p.win->probwin;
  mesh.find.built = 0;
  // Under the GRID selector the swaps of the relaxation draw their new diagonals.
  mesh.flags[mesh2_show_swaps] = grid ? 1 : 0;

  dominpde_get_transforms(problem, 2);
  {
    status_line checking(p.win->pad, "CHECKING");
    dominpde_split_edges(d);
    dominpde_merge_edges(problem, d);
    // Filleting can move joints and add joints and edges, so the joinings, bounds, tags and joint
    // conditions are taken after it.
    filletize(problem);
    edges_joinings(d.edges, d.joints);
    domain_bound_regions(d);
    domain_tag_edges(d);
    dominpde_joint_bcs(problem);
  }
  dominpde_sort_materials(d, p.sym->defs->parameters);
  if (view.show_domain != nullptr) view.show_domain(problem);
  if (p.stop != 0) return p.state;

  // Choosing Edit returns here, before features are built or cells are made.
  if (mesher2_review.request != 0 && !review(problem)) return pdedat_state_edit;

  set_menu(problem, "RunningMenu");
  check_history_points(problem);
  dominpde_periodic_edges(problem, d);
  {
    status_line sizing(p.win->pad, "SIZING");
    dominpde_build_features(problem, d, feature_argument, p.win->pad);
  }
  // Must be set before boundary nodes are handled: meshes_common_edge finds no edge without a
  // domain.
  mesh.dom = &d;
  gromesh2_grid_edges(problem, mesh);
  gromesh2_growfront(problem, mesh);
  if (p.stop != 0) return p.state;

  // Boundary ids are not assigned yet, so their test is left off until the final check.
  meshes_check_mesh(mesh, basisfun_code::tri3, 1, 0);
  for (int32_t c = 1; c <= mesh.cells.count; ++c) {
    meshes_cell& cell = mesh.cells(c);
    // The region number indexes the sorted material list; a cell with a region outside it keeps
    // its mt.
    if (cell.region >= 1 && cell.region <= d.shorts.length) cell.mt = d.shorts(cell.region);
  }
  refine2_relax_hooks(problem, mesh);
  if (p.stop != 0) return p.state;
  if (mesh.report != 0 || grid) print_mesh(p, mesh, "RELAXED");
  if (grid) show_and_wait(problem, mesh);

  const basisfun_code basis = static_cast<basisfun_code>(p.basis);
  if (midside_request != 0 && basis != basisfun_code::tri3) {
    mesher2_midsides(problem, mesh, basis);
    if (p.stop != 0) return p.state;
  } else {
    // mesher2_midsides assigns the boundary ids cell by cell itself; a mesh that stays linear gets
    // them here.
    for (int32_t c = 1; c <= mesh.cells.count; ++c) mesh2_fix_bdid2(mesh, c);
  }
  if (grid) show_and_wait(problem, mesh);

  // Runs once the midside nodes exist, so it sees the complete node set.
  meshes_map_periodics(mesh);
  if (grid && debug_stream() != nullptr) meshes_print(debug_stream(), mesh, "INITIAL");
  mesher2_show_final(problem, mesh);
  // No node is moved onto or off the coordinate grid: every node stays where it was made,
  // on its edge or curve, at its side's midpoint, or at its periodic partner's image.
  if (mesh.report != 0 || grid) print_mesh(p, mesh, "FINAL");
  // With both tests on, a side having neither neighbour nor boundary id is now a fault too.
  meshes_check_mesh(mesh, mesh.basis, 1, 1);
  return pdedat_state_analyse;
}
