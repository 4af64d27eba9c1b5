// gfx3d: drawing of projected 3D pictures. A data box is mapped onto a view in perspective
// through the 3D fields of a frame record; lines, text, the backing box and patches are
// projected through the transform kept there. Painted triangles carry a value at each corner
// and are filled in the colour bands of a level list. Stereo pictures draw each eye through
// its own copy of the transform.
#pragma once

#include <cstdint>

#include "base/strings.h"
#include "containers/point3d.h"
#include "containers/pointd.h"
#include "containers/rect3d.h"
#include "containers/vectord.h"
#include "geometry/geom3d.h"
#include "graphics/gfx1d.h"

// ---- Mapping -----------------------------------------------------------------------------
// Log mode codes: z is logarithmic for 1, 5 and 7 (x and y as for gfx1d_xlog_mode and
// gfx1d_ylog_mode); an axis only when its low bound is above 0.
bool gfx3d_zlog_mode(uint8_t mode);
// Maps the box, seen from distance d (in box sizes) at polar angle theta from +z and azimuth
// phi from +x, onto the frame's square window (-R, -R, R, R). An empty x or y range is the
// fatal "BAD X-Coordinate Range" (or Y); a flat z range is widened.
void gfx3d_plotmap3(gfx1d& frame, const rect3d& box, double d, double theta, double phi,
                    uint8_t mode, uint8_t same_xy, uint8_t same_xz, double eye_offset,
                    double scale);
// The viewpoint (x, y, theta) is moved out to at least two diagonals of the box's x-y extent
// from its centre (in place) and seen from there; returns theta.
double gfx3d_plotmap3(gfx1d& frame, const rect3d& box, point3d& viewpoint, uint8_t mode,
                      uint8_t same_xy, uint8_t same_xz, double eye_offset, double scale);
[[noreturn]] void rangerr(const char* axis, double lo, double hi);
// A point in axis units (logarithms already taken) through the frame's transform; returns
// the depth, smaller nearer the eye.
double gfx3d_project(pointd& out, const gfx1d& frame, const point3d& p);
// A data point in axis units: the natural logarithm on each logarithmic axis. A value of 0
// or below there takes the axis's low bound, so nothing non-finite reaches a device.
point3d gfx3d_axis_point(const gfx1d& frame, const point3d& p);

// ---- Lines, text, backing box and patches -------------------------------------------------
// Points in axis units.
void gfx3d_moveto(uint16_t view, const gfx1d& frame, const point3d& p);
void gfx3d_drawto(uint16_t view, const gfx1d& frame, const point3d& p);
void gfx3d_drawline(uint16_t view, const gfx1d& frame, const point3d& p, const point3d& q);
void gfx3d_drawtext(uint16_t view, const gfx1d& frame, const point3d& p, const char* text);
// The edges of the box with z from zlo to zhi (data units), leaving out the three that meet
// at the corner nearest the eye, in the frame's axis colour; the labels with the bound
// values at the ends of visible edges in its label colour. Refills the projected corners.
void gfx3d_backing_box(uint16_t view, gfx1d& frame, const rect3d& box, double zlo, double zhi,
                       const strings& xlabel, const strings& ylabel, const strings& zlabel);
// The two halves of the backing box, for a picture that draws between them (labels over a
// surface that would hide them): the edges, and the labels, the bound values in the number
// size beyond the ends of each axis's edge and the names in the name size beside it, away
// from the box.
void gfx3d_box_edges(uint16_t view, gfx1d& frame, const rect3d& box, double zlo, double zhi);
void gfx3d_box_labels(uint16_t view, gfx1d& frame, const rect3d& box, double zlo, double zhi,
                      const strings& xlabel, const strings& ylabel, const strings& zlabel);
// The triangle filled in the fill colour, then its closed outline in the outline colour.
void gfx3d_patch(uint16_t view, const pointd& p1, const pointd& p2, const pointd& p3, uint8_t fill,
                 uint8_t outline);

// ---- Stereo ------------------------------------------------------------------------------
struct gfx3d_stereo {
  uint16_t left_view, right_view;  // the same view for red-cyan pictures
  uint8_t left_color, right_color;
  uint8_t mode;           // raster mode with every colour: 1 (AND) red-cyan, 0 (copy) side by side
  uint8_t fixed;          // 0: gfx3d_stereo_color sets both eyes' colours
  transform left, right;  // the frame's transform, the left one with the eye offset negated
};
// Red-cyan in one view.
void gfx3d_stereo_rg(gfx3d_stereo& s, uint16_t view, const gfx1d& frame);
// Side by side in two views.
void gfx3d_stereo_x(gfx3d_stereo& s, uint16_t left, uint16_t right, const gfx1d& frame);
void gfx3d_stereo_color(gfx3d_stereo& s, uint8_t color);
// Draw-to from each eye's pen position (held by the caller, moved to the new point).
void gfx3d_drawline_stereo(const gfx3d_stereo& s, pointd& left_pen, pointd& right_pen,
                           const point3d& p);
void gfx3d_drawline_stereo(const gfx3d_stereo& s, const point3d& p1, const point3d& p2);
void gfx3d_drawtext_stereo(const gfx3d_stereo& s, const point3d& p, const strings& text);

// Fills the projected triangle band by band: the part whose linearly interpolated value
// lies between levels i and i + 1 is one polygon in the frame's band colour i; the part
// below the first level takes band 1's colour, the part above the last is left out, and a
// triangle wholly below the first level is not drawn.
void gfx3d_paint(uint16_t view, const gfx1d& frame, const pointd& p1, const pointd& p2,
                 const pointd& p3, double u1, double u2, double u3, const vectord& levels);
