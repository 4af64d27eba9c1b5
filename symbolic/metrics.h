// metrics: the coordinate system of a problem, its coordinate names and metric trees.
// The seven trees are the scale factors h1 h2 h3, then h2 h3, h1 h3, h1 h2 and h1 h2 h3.
#pragma once

#include <cstdint>

#include "base/strings.h"
#include "base/strlist.h"
#include "base/textin.h"
#include "symbolic/symtab.h"
#include "symbolic/trees.h"

struct pde;

// system: 1 cartesian, 2 cylindrical, 3 spherical. geometry: 1-3 cartesian by dimension;
// 4 cylinder R; 5 cylinder Z R (axis along X); 6 cylinder R Z (axis along Y); 7 cylinder
// R PHI Z; 8 sphere R; 9, 10 sphere R THETA (PHI). orientation: 1 axis along the first
// plane coordinate, 2 along the second. metric[k - 1] is the k-th metric tree, owned.
struct metrics {
  uint8_t coords_set;
  uint8_t time_set;
  uint16_t dims;
  uint8_t system;
  uint8_t geometry;
  uint8_t orientation;
  trees* metric[7];
};

// A new empty record for the problem record to hold; metrics_free clears and frees it.
metrics* metrics_new();
void metrics_free(metrics*& record);

// Selects the system by name and fills names 1 to 4 with its coordinate names; names
// without a digit take dims. Returns the dimension count, 0 for a name it does not know
// (or a default count outside 1 to 3). "SPECIAL" has no metric: it is the script error
// "USER METRIC UNIMPLEMENTED" of the problem at the position of the statement.
uint16_t metrics_get_metric(metrics& record, const strings& name, uint16_t dims, strlist& names,
                            pde* problem, const textloc& where);
void metrics_cartesian_names(strlist& names);
void metrics_cylinder_names(strlist& names, uint16_t dims, uint8_t orientation);
void metrics_sphere_names(strlist& names);

// Registers the space coordinates under names 1 .. dimension count in scope 1 of the
// table, with their derivative operators "D" + name (and "D" + name + name for second
// derivatives, "D" + name 4 for time), then builds the metric trees. Without a selected
// system it first selects "CARTESIAN" with dims. A derivative name that is already taken
// keeps its meaning. Returns the dimension count. Runs once per record.
uint16_t metrics_coords(symtab& table, metrics& record, strlist& names, uint16_t dims);
// Registers name 4 as the time coordinate, once per record.
void metrics_timecoord(metrics& record, symtab& table, strlist& names);
void metrics_clear_metric(metrics& record);
// The k-th metric tree, 1 <= k <= 7 (null before metrics_coords).
inline trees* metrics_tree(const metrics& record, int k) { return record.metric[k - 1]; }
int metrics_register();
