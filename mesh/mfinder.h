// mfinder: point location in a mesh through the slab bit sets of its finder. A search
// returns c > 0 when the point lies in cell c (every local coordinate above -1e-6), -c for
// the nearest near miss within the tolerance, 0 for none; after a non-zero result the
// point's local coordinates and cell context describe cell |c|. The searches share one
// scratch bit set and must not be re-entered.
#pragma once

#include <cstdint>

#include "mesh/meshes.h"
#include "symbolic/treeval.h"

int mfinder_register();

// Builds the finder on the current mesh, or, when it is built, brings every slab bit set to
// the current cell count.
void mfinder_build_finder(meshes& mesh);
// Enter or remove one cell (by its current node positions) in the slabs its box overlaps;
// a cell not in use is left alone. Callers that move nodes unmap the cells first.
void mfinder_map_finder_cell(finder& f, const meshes& mesh, int32_t cell);
void mfinder_unmap_finder_cell(finder& f, const meshes& mesh, int32_t cell);

// By the mesh's dimension: find_cell3 for a three-dimensional mesh, else find_cell2.
int32_t mfinder_find_cell(treeval_point& point, meshes* mesh, double tolerance);
int32_t mfinder_find_cell2(treeval_point& point, meshes* mesh, double tolerance);
int32_t mfinder_find_cell3(treeval_point& point, meshes* mesh, double tolerance);
// The evaluator's locator for a mesh of its own (a transferred one): find_cell by the
// mesh's dimension, with the mesh's basis code.
treeval_locator mfinder_locator();
// The context of point evaluations in a problem's mesh: the finder of the problem's
// dimension (find_cell3 for 3, else find_cell2).
treeval_context mfinder_context(meshes* mesh, int dimension);

// Whether the finder treats the mesh as three-dimensional: the domain's flag, or, for a
// mesh without a domain, the dimension of its basis.
bool mfinder_three_d(const meshes& mesh);
