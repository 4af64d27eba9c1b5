// lintabs: interpolation tables of one to three axes, linear between grid points.
// Values are held constant beyond the ends of every axis; derivatives there are 0.
#pragma once

#include <cstdint>

#include "base/strings.h"
#include "containers/array2s.h"
#include "containers/array3s.h"
#include "containers/arrays.h"

// Axis k (0-based here, axis k + 1 to callers) runs in increasing order. The values use the
// field of the dimension count: dims 1 values1(i1); dims 2 values2(i2)(i1), one row per
// point of axis 2; dims 3 values3(i3)(i2)(i1), one plane per point of axis 3.
struct lintabs {
  uint16_t dims;
  int32_t hint[3];  // interval of the previous lookup on each axis, where the next starts
  arrays axis[3];
  arrays values1;
  array2s values2;
  array3s values3;
};

// Whether the table can be looked up: one to three axes of at least two points each, no
// axis decreasing, and values for every grid point. A repeated axis point is a jump: at the
// point the value beyond it holds, and the derivative across the jump is 0. On failure message says
// what was expected and what was found.
bool lintabs_check(const lintabs& table, strings& message);

// The value at coords[0 .. dims-1]. Dimension 0 gives 0; above 3 is the fatal
// "Illegal Dimensionality". Lookups move the search hints and allocate nothing.
float lintabs_linterp(lintabs& table, const float coords[3]);
// The derivative along axis 1, 2 or 3; an axis beyond the dimension count is the fatal
// "WRONG DERIVATIVE".
float lintabs_linderiv(lintabs& table, const float coords[3], uint16_t axis);
void lintabs_free(lintabs& table);
int lintabs_register();
