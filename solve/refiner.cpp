// refiner: the regrid loop over sorted cell errors, merging below a rising threshold and
// splitting above the limit, by the operations of the mesh's dimension.
#include "solve/refiner.h"
#include "graphics/windat.h"

#include <algorithm>
#include <cstdio>

#include "domain/domain.h"
#include "fem/basisfun.h"
#include "graphics/display.h"
#include "graphics/gfxscren.h"
#include "mesh/refine1.h"
#include "mesh/refine2.h"
#include "mesh/refine3.h"
#include "problem/pdedat.h"
#include "runtime/debug.h"
#include "runtime/vem.h"

namespace {

// Dimension 0 stands for an unknown basis; merging then does nothing and returns 0.
int dimension_of(const meshes& mesh) {
  return basisfun_known(mesh.basis) ? basisfun_dimension[basisfun_index(mesh.basis)] : 0;
}

uint16_t merge_cell(meshes& mesh, int dim, int32_t cell, double threshold) {
  const uint8_t basis = uint8_t(mesh.basis);
  switch (dim) {
    case 1: return refine1_mergecell1(mesh, cell, basis, threshold);
    case 2: return refine2_mergecell2(mesh, cell, basis, threshold);
    case 3: return refine3_mergecell3(mesh, cell, basis, threshold);
    default: return 0;
  }
}

// The dimension comes from the basis passed in, not from the mesh; false means that no operation
// fits it and the mesh is untouched.
bool split_cell(pde* problem, meshes& mesh, uint8_t basis, int32_t cell, vectorvd& values) {
  switch (basisfun_known(basisfun_code(basis))
              ? basisfun_dimension[basisfun_index(basisfun_code(basis))]
              : 0) {
    case 1: refine1_subdivide1(mesh, cell, basis, values, 1); return true;
    case 2: refine2_subdivide2(mesh, cell, basis, values, 1, 1); return true;
    case 3: refine3_subdivide3(problem, mesh, cell, basis, values, 1); return true;
    default: return false;
  }
}

// Deleted nodes keep their slots until the mesh is compressed, so the plain count would reach the
// node limit too early.
int32_t live_nodes(const meshes& mesh) { return mesh.nodes.count - mesh.deleted_nodes; }

// The status line and the work vector, given back on every way out; a mesh on its own (no
// problem, no work pool) keeps its errors with the mesh.
struct regrid_scope {
  pde* problem;
  uint16_t line = 0;
  vectord* errors = nullptr;
  regrid_scope(pde* p, meshes& mesh) : problem(p) {
    if (problem != nullptr) {
      line = display_report(problem->win->pad, 0, "Regridding");
      errors = &vector2d_get_work(problem->pool, 1);
    } else {
      errors = &mesh.regrid_errors;
    }
  }
  ~regrid_scope() {
    if (problem == nullptr) return;
    display_unreport(problem->win->pad, line);
    vector2d_free_work(*errors);
  }
  regrid_scope(const regrid_scope&) = delete;
  regrid_scope& operator=(const regrid_scope&) = delete;
};

}  // namespace

int32_t refiner_refine_limited(pde* problem, meshes& mesh, double split_limit,
                               double merge_threshold, int32_t node_limit, vectorvd& values,
                               uint8_t merge, bool& node_limited) {
  VEM_TRACE("refiner_refine_0");
  node_limited = false;
  regrid_scope scope(problem, mesh);
  vectord& errors = *scope.errors;
  vectorl& order = mesh.regrid_order;
  // The cap is 16.16 times the split limit, so that two quarterings of a capped error end just
  // above the limit: for 0.01, 0.1616 goes to 0.0404 and then 0.0101. One huge error thus cannot
  // drive splitting without bound.
  const double cap = split_limit * 1.01 / (0.25 * 0.25);
  for (int32_t k = 1; k <= mesh.cells.count; ++k) {
    meshes_cell& c = mesh.cells(k);
    // The marks hold for one call: a cell split in an earlier pass is not merged again, and a
    // merged one is not split, so passes cannot undo each other.
    c.flags[refine2_split_mark] = c.flags[refine2_merged_mark] = 0;
    if (c.error > cap) c.error = cap;
  }
  const int dim = dimension_of(mesh);
  const bool periodic = mesh.dom != nullptr && mesh.dom->periodics.count > 0;
  int32_t splits = 0, merges = 0;
  double threshold = merge_threshold;
  for (bool again = mesh.cells.count > 0; again;) {
    const int32_t nodes_before = mesh.nodes.count;
    const int32_t n = mesh.cells.count;
    // The work lists grow by half again, so that the passes over a growing mesh seldom
    // allocate.
    if (errors.capacity < n) vectord_resize(errors, 0, n + n / 2);
    if (order.capacity < n) vectorl_resize(order, 0, n + n / 2);
    vectord_resize(errors, n, errors.capacity);
    // The errors are a snapshot that fixes the order of this pass. Cells appended during it have
    // numbers above n and wait for the next pass.
    for (int32_t k = 1; k <= n; ++k) errors(k) = mesh.cells(k).error;
    vectord_sortix(order, errors);
    if (merge) {
      // Runs from the smallest error upward, so the first one above the threshold ends the search.
      for (int32_t i = 1; i <= n; ++i) {
        const int32_t k = order(i);
        if (errors(k) > threshold) break;
        const meshes_cell& c = mesh.cells(k);
        if (c.alive && !c.flags[refine2_split_mark] && !c.flags[refine2_merged_mark] &&
            c.error < threshold)
          merges += merge_cell(mesh, dim, k, threshold);
      }
    }
    int32_t split_now = 0;
    double last_seen = 0;
    for (int32_t i = n; i >= 1; --i) {
      if (i % 1000 == 0) gfxscren_dispatch(0);
      const int32_t k = order(i);
      last_seen = errors(k);
      if (errors(k) < split_limit) break;
      // Tested before each split, so the live count may pass the limit by the nodes of the last
      // split. It comes after the error test, so the flag is raised only while errors at or above
      // the split limit remain in the snapshot.
      if (live_nodes(mesh) > node_limit) {
        node_limited = true;
        break;
      }
      const meshes_cell& c = mesh.cells(k);
      // The cell's current error is tested besides the snapshot, because splitting a neighbour may
      // already have split this cell and lowered its error.
      if (c.alive && !c.flags[refine2_merged_mark] && c.error > split_limit) {
        ++split_now;
        split_cell(problem, mesh, uint8_t(mesh.basis), k, values);
      }
    }
    splits += split_now;
    threshold *= 1.5;
    if (periodic) meshes_match_periodics(mesh, nodes_before);
    // Another pass needs a split in this one and half the last error looked at to reach the raised
    // threshold. With both limits at 0.01 the threshold is now 0.015: a last error of 0.008 ends
    // the loop, while 0.04, possible when no smaller one was reached, continues it.
    again = split_now > 0 && 0.5 * last_seen >= threshold;
  }
  FILE* dbg = debug_stream();
  if (dbg != nullptr) std::fprintf(dbg, "SPLIT %d CELLS\n", splits);
  if (merges > 0) {
    if (dbg != nullptr) std::fprintf(dbg, "MERGE %d CELLS\n", merges);
    const double share = problem != nullptr ? double(problem->decl.deadshare) : 0.0;
    // Compression waits until the loop is over, since it can change the numbers the passes work
    // with. With a share of 0.2 and 1000 cells it takes more than 200 deleted ones; without a
    // problem the share is 0 and a single deleted one is enough.
    if (mesh.deleted_cells > mesh.cells.count * share ||
        mesh.deleted_nodes > mesh.nodes.count * share) {
      meshes_node_compress(mesh, values);
      meshes_cell_compress(mesh);
    }
  }
  // Zero tells the caller that nothing was split or merged; init_ss ends its refinement on it.
  return splits + merges;
}

int32_t refiner_refine(pde* problem, meshes& mesh, double split_limit, double merge_threshold,
                       int32_t node_limit, vectorvd& values, uint8_t merge) {
  bool node_limited = false;
  return refiner_refine_limited(problem, mesh, split_limit, merge_threshold, node_limit, values,
                                merge, node_limited);
}

// Uses the same strict comparison as the splitting pass, so a cell exactly at the limit is not
// counted.
int32_t refiner_count_splits(const meshes& mesh, double limit) {
  VEM_TRACE("refiner_count_splits_0");
  int32_t count = 0;
  for (int32_t k = 1; k <= mesh.cells.count; ++k) {
    const meshes_cell& cell = mesh.cells(k);
    if (cell.alive && cell.error > limit) ++count;
  }
  return count;
}

void refiner_subdivide(meshes& mesh, int32_t cell, uint8_t basis, vectorvd& values) {
  VEM_TRACE("refiner_subdivide_0");
  // Without a problem to report to, an unknown basis is fatal here instead of being passed back.
  if (!split_cell(nullptr, mesh, basis, cell, values)) vem_fatal_here("BAD BASIS");
}

int refiner_register() {
  VEM_TRACE("refiner_register_0");
  return 0;
}
