// measures: the ranges of the variables that every relative error, and the rescaling of the
// global system, divide by.
#pragma once

#include "containers/vector2d.h"
#include "problem/pdedat.h"

// For each variable v with nodal values values(v): the mean absolute value, minimum,
// maximum and range (max - min), the range raised to a tenth of the declared RANGE span,
// then to the mean where it is 0, to ERRLIM times the mean, and to 1 where still 0. A range
// is never 0.
void measures_get_range(pde* problem, const vector2d& values);

int measures_register();
