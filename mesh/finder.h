// finder: the point finder's record, kept inside the mesh record. The bounding box of the
// mesh is cut into slabs along each axis; each slab keeps a bit set over the cell numbers
// whose (slightly widened) boxes overlap it. mfinder builds and searches it.
#pragma once

#include <cstdint>

#include "containers/rect3d.h"
#include "containers/rectd.h"
#include "containers/vector2t.h"
#include "containers/vectort.h"

struct finder {
  uint8_t built;
  uint16_t nx, ny, nz;  // slab counts; nz is 0 for a flat mesh
  double fraction;      // slab width over the box; 0 stands for 0.05
  double dx, dy, dz;
  rectd plane;          // x-y projection of the box
  rect3d box;           // slab k of an axis covers low + (k-1) d .. low + k d
  vector2t xs, ys, zs;  // one bit set per slab, all of one length; zs only in 3D
  // The intersection of the slabs of one search, kept between searches so that a search
  // allocates only when the bit sets have grown.
  vectort scratch;
};

int finder_register();
// Frees the slab lists and the scratch set and clears the built flag.
void finder_free(finder& f);
