// treeval_context: how an evaluation finds a point in a mesh. The evaluator knows no mesh
// records; whoever hands it a mesh hands it the locator of that mesh with it.
#pragma once

#include <cstdint>

#include "fem/basisfun.h"

struct meshes;
struct treeval_point;

// The finder locates the point's x, y (z) in the mesh: a positive cell number for a cell
// containing it, the negated number of the nearest cell within the tolerance, 0 for none.
// On a find it fills the point's local coordinates and its cell work record. basis gives
// the mesh's basis code. A locator without a finder finds no point.
struct treeval_locator {
  int32_t (*find_cell)(treeval_point& point, meshes* mesh, double tolerance);
  basisfun_code (*basis)(const meshes* mesh);
};

// The mesh a point evaluation looks its points up in, with that mesh's locator.
struct treeval_context {
  meshes* mesh;
  treeval_locator locator;
};
