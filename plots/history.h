// history: the values of history plots recorded at every time step or stage, their thinning
// when the record grows long, their integral over time, the history picture with its printed
// values, and the summary of report values as text.
//
// A problem's history abscissa (plotdat::abscissa) holds the time of every recorded point and
// is shared by every history plot; a history plot keeps, per expression e and per AT point k
// (one point when it has none), the values data3(e)(k), parallel to the abscissa.
#pragma once

#include <cstdint>

#include "containers/point3d.h"
#include "containers/vector2d.h"
#include "containers/vectorb.h"
#include "containers/vectord.h"
#include "plots/plot.h"

struct pde;

// Above this many points the histories are thinned towards history_target.
constexpr int32_t history_limit = 12288;
constexpr int32_t history_target = 8192;

// Installs the history and summary pictures as plot kinds 7 and 8.
int history_register();

// Appends the abscissa and, for every history plot, each expression's value: at the origin
// in the first region without AT points, else in the mesh cell found at each point (the
// tree of that cell's region); a point in no cell records 0, and the problem log says so
// the first time for that point. Thins the histories when they grow past history_limit.
void doplot_history_point(pde* problem, const vector2d& values, double abscissa);
// Removes the last recorded point from the abscissa and every value list.
void doplot_delete_history(pde* problem);
// Groups the points whose times lie within (last - first) / (history_target - 1) of the
// group's first time and keeps each group's mean time and mean values. When the times do not
// spread, groups of equal count instead, so that at most history_target points remain.
void compress_history(pde* problem);

// The integral of the values over the times: parabolas through each three points, the last
// interval of an odd count by the trapezoid. An interval of no width adds nothing.
double simpsint(const vectord& times, const vectord& values);
// The same over the arc length of a point list, only over intervals whose both ends are
// flagged in mask (a parabola also needs its third point flagged, else the trapezoid).
double simpsint(const point3d_list& points, const vectord& values, const vectorb& mask);

// The history picture of the plot in its plot view, with the AT points and the legend in its
// label view, and its printed values under PRINT. range is the plot's range record (low,
// data minimum, high, data maximum). With one point or none nothing is drawn.
void time_plot(pde* problem, uint16_t index, double range[4], uint16_t plotview,
               uint16_t labelview);
// The title and the report lines of the plot as text in the view, and under PRINT in its
// printed file.
void summary_plot(pde* problem, uint16_t index, uint16_t view);
