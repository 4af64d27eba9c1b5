// rectl: axis-parallel rectangles of 32-bit integers (pixel areas).
// Valid when each lo <= hi; no operation checks it.
#pragma once

#include <cstdint>

#include "containers/pointl.h"

struct rectl {
  int32_t xlo, ylo, xhi, yhi;
};

int rectl_register();

void rectl_set(rectl& r, const pointl& lo, const pointl& hi);
// Bounds included.
bool rectl_inside(const rectl& r, const pointl& p);
bool rectl_inside(const rectl& r, int32_t x, int32_t y);
void rectl_union(rectl& r, const rectl& s);
// "label (xlo ylo xhi yhi)" into the debug file, when it is open.
void rectl_showdb(const char* label, const rectl& r);
