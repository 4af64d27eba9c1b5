// clipping: cutting a segment to an axis-parallel rectangle, and whether a polyline can
// touch one. Double and single-precision forms, alike but for the element type.
#pragma once

#include <cstdint>

#include "containers/pointd.h"
#include "containers/points.h"
#include "containers/rectd.h"
#include "containers/rects.h"

// Codes of clipping_clipline: 4 rejected, else bit 1 for a moved P1 and bit 2 for a moved P2.
constexpr uint8_t clipping_rejected = 4;

int clipping_register();

// Moves the ends in place onto the rectangle's border (x first, then y; P1 before P2). A
// rejection found after the x step leaves that step's moves in the points.
uint8_t clipping_clipline(pointd& p1, pointd& p2, const rectd& r);
uint8_t clipping_clipline(points& p1, points& p2, const rects& r);
// True when some segment of the polyline is not rejected; the list is left as it was.
bool clipping_checkpolyline(const pointd_list& l, const rectd& r);
bool clipping_checkpolyline(const points_list& l, const rects& r);
