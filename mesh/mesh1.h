// mesh1: graded node placement along a segment. The spacing is the given size at each end,
// grows linearly away from the ends at the given rate, and never passes the default size.
#pragma once

#include <vector>

#include "containers/vectord.h"

// Places the interior nodes of a segment of the given length. positions and spacings are
// resized to m entries, m the number of cells; the first m - 1 are the interior nodes'
// distances from the start (strictly increasing, strictly inside the segment) and their
// spacings; entry m is left unwritten. A zero end size takes the default size; every size
// in force must be positive.
void mesh1_spreadout(vectord& positions, vectord& spacings, double s_start, double s_default,
                     double s_end, double length, double growth);
// The scratch of a placement; a caller of many keeps one, so that they allocate only while
// it grows.
struct mesh1_work {
  std::vector<double> x, s, t;
};
void mesh1_spreadout(vectord& positions, vectord& spacings, double s_start, double s_default,
                     double s_end, double length, double growth, mesh1_work& w);
int mesh1_register();
