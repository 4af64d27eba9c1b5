// refiner: the regrid loop. It sorts the cell errors of a solved grid, merges groups whose
// error fell below the merge threshold and splits cells above the split limit, carrying
// the listed nodal value vectors onto the new nodes.
#pragma once
#include <cstdint>

#include "containers/vectorvd.h"
#include "mesh/meshes.h"

struct pde;

// The number of cells chosen for splitting plus the number merged; 0 leaves the mesh as
// it was. node_limit bounds the live nodes; merge non-zero allows merging.
int32_t refiner_refine(pde* problem, meshes& mesh, double split_limit, double merge_threshold,
                       int32_t node_limit, vectorvd& values, uint8_t merge);
// refiner_refine that also sets node_limited := whether cells above the split limit were left
// unsplit because the live nodes had passed the node limit.
int32_t refiner_refine_limited(pde* problem, meshes& mesh, double split_limit,
                               double merge_threshold, int32_t node_limit, vectorvd& values,
                               uint8_t merge, bool& node_limited);
// The number of live cells whose error is strictly greater than the limit.
int32_t refiner_count_splits(const meshes& mesh, double limit);
// Splits one cell by the subdivision of the basis's dimension, recording the split; a basis
// of no dimension 1 to 3 is the fatal "BAD BASIS".
void refiner_subdivide(meshes& mesh, int32_t cell, uint8_t basis, vectorvd& values);

int refiner_register();
