// The regrid loop's interface with nothing behind it yet: no cell is split or merged, so
// a driver that asks for a regrid sees an unchanged mesh and ends its grid sequence.
#include "solve/refiner.h"

int32_t refiner_refine(pde* /*problem*/, meshes& /*mesh*/, double /*split_limit*/,
                       double /*merge_threshold*/, int32_t /*node_limit*/, vectorvd& /*values*/,
                       uint8_t /*merge*/) {
  return 0;
}

int32_t refiner_count_splits(const meshes& mesh, double limit) {
  int32_t count = 0;
  for (int32_t k = 1; k <= mesh.cells.count; ++k) {
    const meshes_cell& cell = mesh.cells(k);
    if (cell.alive && cell.error > limit) ++count;
  }
  return count;
}

void refiner_subdivide(meshes& /*mesh*/, int32_t /*cell*/, uint8_t /*basis*/,
                       vectorvd& /*values*/) {}

int refiner_register() { return 0; }
