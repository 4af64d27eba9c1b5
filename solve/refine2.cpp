// refine2: radial split and the smoothing of fresh meshes.
#include "solve/refine2.h"

#include "containers/vector2d.h"
#include "mesh/mesh2.h"
#include "mesh/mfinder.h"
#include "mesh/mservices.h"
#include "problem/pdedat.h"
#include "runtime/vem.h"

double refine2_error_factor = 0.25;

namespace {

refine2_view_hooks view = {nullptr, nullptr, nullptr, nullptr};

// A mesh worked on without a problem counts as level 0, so neither the repeated picture nor the
// wait for a key happens.
int grid_level(const pde* problem) {
  return problem != nullptr ? problem->debug[pdedat_debug_grid] : 0;
}

void show(pde* problem, meshes& mesh) {
  if (view.show_mesh != nullptr) view.show_mesh(problem, mesh);
}

// With the GRID selector on, shows the mesh again, and above 1 waits for a key.
void show_debug(pde* problem, meshes& mesh) {
  const int level = grid_level(problem);
  if (level > 0) show(problem, mesh);
  if (level > 1 && view.wait_key != nullptr) view.wait_key();
}

}  // namespace

void refine2_set_view_hooks(const refine2_view_hooks& hooks) { view = hooks; }

int refine2_register() {
  VEM_TRACE("refine2_register_0");
  mservices.radial_split_tri3 = refine2_radial_split_tri3;
  mservices.relax_hooks = refine2_relax_hooks;
  return 0;
}

void refine2_radial_split_tri3(meshes& mesh, int32_t cell, int32_t node) {
  VEM_TRACE("refine2_radial_split_tri3_0");
  // The node's cell list is emptied but keeps its room; the three parts are entered in it further
  // down.
  vectorl_resize(mesh.nodes(node).nodecells, 0, mesh.nodes(node).nodecells.capacity);
  const basisfun_code new_basis = mesh.new_basis;
  mesh.new_basis = basisfun_code::tri3;
  const int32_t a = meshes_new_cell(mesh);
  const int32_t b = meshes_new_cell(mesh);
  mesh.new_basis = new_basis;
  // Taken only after both new cells exist, so that growth of the cell storage cannot leave the
  // reference dangling.
  meshes_cell& c = mesh.cells(cell);
  const int32_t k1 = c.nodes(1), k2 = c.nodes(2), k3 = c.nodes(3);
  const int32_t n1 = c.nabor[0], n2 = c.nabor[1];
  auto make = [&](int32_t t, int32_t p, int32_t q, int32_t r, int32_t m1, int32_t m2, int32_t m3) {
    meshes_cell& x = mesh.cells(t);
    x.basis = c.basis;
    x.region = c.region;
    x.mt = c.mt;
    x.nodes(1) = p, x.nodes(2) = q, x.nodes(3) = r;
    x.nabor[0] = m1, x.nabor[1] = m2, x.nabor[2] = m3;
  };
  // In each part the inner node comes third, so its third neighbour is the one across the old
  // outer side. Part a on side k2-k3 therefore has b opposite k2, the old cell opposite k3 and n1
  // opposite the node.
  make(a, k2, k3, node, b, cell, n1);
  make(b, k3, k1, node, cell, a, n2);
  make(cell, k1, k2, node, a, b, c.nabor[2]);
  // The outer neighbours across sides 1 and 2 still name the old cell and must be pointed at the
  // new ones; the neighbour across side 3 stays right, since the cell keeps its number there.
  meshes_fix_nabor(mesh, n1, cell, a);
  meshes_fix_nabor(mesh, n2, cell, b);
  meshes_new_nodecell(mesh, k1, b);
  meshes_new_nodecell(mesh, k2, a);
  meshes_delete_nodecell(mesh, k3, cell);
  meshes_new_nodecell2(mesh, k3, a, b);
  meshes_new_nodecell3(mesh, node, cell, a, b);
  // Read once before the loop overwrites the cell's own error: with the factor at 0.25 an error of
  // 0.8 gives 0.2 in all three parts.
  const double error = mesh.cells(cell).error * refine2_error_factor;
  for (int32_t t : {cell, a, b}) {
    mesh2_fix_bdid2(mesh, t);
    meshes_set_centroid(mesh, t);
    mesh.cells(t).error = error;
    mesh.cells(t).flags[refine2_split_mark] = 1;
  }
  // The old cell is not mapped again, as its remaining part lies inside the area it had before.
  if (mesh.find.built) {
    mfinder_map_finder_cell(mesh.find, mesh, a);
    mfinder_map_finder_cell(mesh.find, mesh, b);
  }
  if (mesh.flags[refine2_show_refinement] && view.draw_line != nullptr) {
    const meshes_node& p = mesh.nodes(node);
    for (int32_t k : {k1, k2, k3}) view.draw_line(mesh, 2, p.x, p.y, mesh.nodes(k).x, mesh.nodes(k).y);
  }
}

void refine2_relax_hooks(pde* problem, meshes& mesh) {
  VEM_TRACE("refine2_relax_hooks_0");
  vector2d none{};
  mesh2_best_leg(mesh, basisfun_code::tri3, none);
  mesh2_relax_mesh(mesh);
  show(problem, mesh);
  show_debug(problem, mesh);
  int32_t swaps = 0;
  for (int pass = 1; pass <= 2; ++pass) {
    if (problem != nullptr && problem->stop) return;
    if (view.select_colour != nullptr) view.select_colour(mesh, 4);
    swaps = mesh2_best_leg(mesh, basisfun_code::tri3, none);
    if (swaps == 0) break;
    mesh2_relax_mesh(mesh);
    show_debug(problem, mesh);
  }
  // Swaps still found in the second pass were followed by a relaxation that moved nodes, so the
  // diagonals are checked once more. A pass without swaps skips this, and a stop request returns
  // before it.
  if (swaps > 0) mesh2_best_leg(mesh, basisfun_code::tri3, none);
}
