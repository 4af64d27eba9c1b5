// meshpde3_bounds: the height range an extruded domain takes at a base point.
#pragma once

#include "geometry/bounding.h"

struct pde;

// Widens the box's z range to every extrusion surface of the problem's domain at the point,
// taken back to the base plane along the extrusion's slant first.
void meshpde3_check_bounds3(pde* problem, bounds& box, double x, double y, double z);
