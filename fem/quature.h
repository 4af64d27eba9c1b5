// quature: the quadrature rules over cells and over their sides, the rule selection of a
// problem, and the tables of basis values and local derivatives at the rule points.
#pragma once

#include <cstdint>

#include "fem/basisfun.h"

// A rule point: barycentric L1 .. L4 (0 beyond the cell's vertices), a fifth slot that is
// always 0, and the weight. lc can be passed as the local point of the basis functions.
struct quature_point {
  double lc[5];
  double weight;
};

// A rule over a cell, or over one side of a cell. Weights sum to 1: the integral over the
// cell or side is its measure times the weighted sum.
struct quature_rule {
  uint16_t count;
  const quature_point* points;
};

constexpr int quature_volume_rules = 11;
constexpr int quature_surface_rules = 8;

// Basis values and local first derivatives of one basis code at the points of one rule (or
// of one side of a surface rule), row by row in rule order. The first field is the owner's.
struct quature_table {
  int32_t reserved;
  double (*values)[basisfun_max_functions];
  double (*derivs)[3][basisfun_max_functions];
  // The local derivatives hold the same numbers at every point of the rule (the linear
  // codes), bit for bit.
  bool uniform_derivs;
};

// The basis tables a problem keeps for one basis code: the volume rule's table in
// tables[0], or for the surface rule the table of side s in tables[s - 1]. The problem
// record refers to one per code for each kind of rule (null until its sizes step fills it).
struct quature {
  quature_table tables[4];
};

int quature_register();
// Once at start-up, before basisfun_node_coords; a second call rebuilds the same rules.
void quature_init_quadrature();

// Volume rule 1 .. 11; rule 0 is the empty rule. Other numbers are fatal.
quature_rule quature_vrule(int rule);
// Surface rule 1 .. 8 on side 1 .. 4 (side s lies opposite vertex s); a side the rule has
// no entry for, and rule 0, give the empty rule. Other numbers are fatal.
quature_rule quature_srule(int rule, int side);
// The rule numbers a problem uses, by dimension 1 .. 3, order 1 .. 3 and time dependence
// (0 steady, 1 time dependent); 0 where no rule is set and for arguments out of range.
uint8_t quature_vselect(int dimension, int order, int time_dependent);
uint8_t quature_sselect(int dimension, int order, int time_dependent);
// The degree to which volume rule r integrates every polynomial exactly (0 for rule 0).
int quature_vdegree(int rule);
// The volume rule over a cell of the dimension (1 line, 2 triangle, 3 tetrahedron) with the
// fewest points that is exact to the degree; when none is, the most exact rule of that cell.
// 0 for a dimension out of range.
uint8_t quature_vrule_exact(int dimension, int degree);

// Frees the table's blocks and tabulates the code at every point of the volume rule.
void quature_vquad_basis(quature_table& table, uint8_t rule, basisfun_code code);
// The same for sides 1 .. dimension(code) + 1 with the entries of the surface rule; tables
// holds one table per side.
void quature_squad_basis(quature_table* tables, uint8_t rule, basisfun_code code);
// Releases a table's blocks.
void quature_free_table(quature_table& table);
