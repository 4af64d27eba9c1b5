// gfx3d: drawing of projected 3D pictures. Painted triangles carry a value at each corner
// and are filled in the colour bands of a level list.
#pragma once

#include <cstdint>

#include "containers/pointd.h"
#include "containers/vectord.h"
#include "graphics/gfx1d.h"

// Fills the projected triangle band by band: the part whose linearly interpolated value
// lies between levels i and i + 1 is one polygon in the frame's band colour i; the part
// below the first level takes band 1's colour, the part above the last is left out, and a
// triangle wholly below the first level is not drawn.
void gfx3d_paint(uint16_t view, const gfx1d& frame, const pointd& p1, const pointd& p2,
                 const pointd& p3, double u1, double u2, double u3, const vectord& levels);
