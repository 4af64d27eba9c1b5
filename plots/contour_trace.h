// contour_trace: level lines through curved plot cells and the joining of their pieces.
// A piece is followed from the crossing where the line enters a cell, in the cell's local
// coordinates, by a second-order walk whose steps are tied to the plot's grid spacing; the
// pieces of one level are then joined end to start into polylines.
#pragma once

#include <cstdint>

#include "base/poly.h"
#include "containers/rectd.h"
#include "fem/elements.h"
#include "plots/crossing.h"
#include "plots/pointv2d.h"

// A new empty polyline at the end of the list (which grows by 500), its storage reused.
pointd_list& contour_new_polyline(pointv2d& lines);
// Traces the pieces of the level line that enter the cell at its crossings (basis 5 or 6,
// coefficients of poly_poly_coef, cell localized by trimesh_tlocalize) and appends them.
void cell_contour(pointv2d& lines, const crossing_list& crossings,
                  const double coef[poly_coef_count], uint8_t basis, elements_work& cell,
                  double level, double spacing);
// The gradient length of the field at (l1, l2); when it is not 0 also the unit tangent
// (higher values on its left) and its derivative by arc length, in local coordinates.
double ctangent(double tangent[2], double curvature[2], double l1, double l2,
                const double coef[poly_coef_count], uint8_t basis);
// The first s > 0 where a s^2 + b s + c falls through 0; just below 1e37 when none.
double steplimit(double a, double b, double c);
// The box of the same centre with width and height times factor.
void expand_box(rectd& out, const rectd& in, double factor);
// Joins chains of polylines whose last point lies within tol of the next one's first point,
// drops the polylines that close within tol / 64 and compacts the list.
void merge_polylines(pointv2d& lines, double tol);
// The join without the bucket grid (every polyline a candidate), for comparison.
void merge_polylines_exhaustive(pointv2d& lines, double tol);
