// cellint: integrals over one cell and over one side of a cell by the problem's quadrature
// rules: integrals of an expression, its moments against the test functions, the element
// mass, smoothing and side-flux matrices of fitting, and the Galerkin integrands the
// equation builder makes (sums of tagged integral nodes). The cell is the one loaded in the
// point's cell context; expressions are evaluated at each rule point by treeval_eval.
#pragma once

#include <cstdint>

#include "fem/basisfun.h"
#include "problem/pdedat.h"
#include "symbolic/treeval.h"

// A point with a cell context of its own, at the values and time given: what one pass of
// evaluations over the mesh keeps (point.cell is the record's cell).
struct cellint_point {
  elements_context cell{};
  treeval_point point{};
  cellint_point(const vector2d& values, double t) {
    point.values = &values;
    point.t = t;
    point.cell = &cell;
  }
  cellint_point(const cellint_point&) = delete;
  cellint_point& operator=(const cellint_point&) = delete;
};

struct cellint_rules {
  uint8_t volume;
  uint8_t surface;
};
// The problem's rules (its own numbers when set, else the selection for its dimension,
// order and time dependence).
cellint_rules cellint_rules_of(const pde* problem);

// Each writes n x n values row-major (or n values) for the n functions of the cell's basis
// and returns n. Only the x and y derivatives take part in the smoothing matrices.
int cellint_mass(elements_context& cell, uint8_t rule, double* out);  // int phi_i phi_j
int cellint_stiffness(elements_context& cell, uint8_t rule,
                      double* out);  // int grad phi_i . grad phi_j
// oint over side s of phi_i (n . grad phi_j), n the outward normal.
int cellint_side_flux(elements_context& cell, int side, uint8_t rule, double* out);

// int f over the cell, and out[i] = int f phi_i.
double cellint_volume(pde* problem, const trees* f, treeval_point& point, uint8_t rule);
int cellint_load(pde* problem, const trees* f, treeval_point& point, uint8_t rule, double* out);
// oint f over side s of the cell (the point's side and normal are set at each rule point).
double cellint_side(pde* problem, const trees* f, treeval_point& point, int side, uint8_t rule);
// out[i] = the Galerkin integrand g against test function i: g is a sum (with signs) of
// integral nodes, tag 0 meaning the child times phi_i and tag k the child times the k-th
// derivative of phi_i; a constant zero adds nothing. Any other shape is the fatal
// "NOT A GALERKIN INTEGRAND".
int cellint_galerkin(pde* problem, const trees* g, treeval_point& point, uint8_t rule, double* out);

int cellint_register();
