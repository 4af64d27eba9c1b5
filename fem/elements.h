// elements: geometry of one cell mapped from its reference simplex (Jacobian, measure, global
// derivatives of the basis, global and local points) and interpolation of nodal values.
#pragma once

#include <cstdint>

#include "fem/basisfun.h"

// The cell work record: one cell at a time, owned by the caller, filled with a basis code
// and node coordinates and then queried. Arrays are 0-based: node k (from 1) is slot k - 1,
// local coordinate xi_j is row j - 1. jac[i][j] = dx_i/dxi_j (x, y, z by xi_1 .. xi_4);
// inv_jac[j][i] = dxi_j/dx_i. The column (row) after the last independent one holds the
// dependent coordinate's entries, minus the sum of the independent ones. Entries beyond the
// cell's dimension are left as they were.
struct elements_work {
  uint8_t varying_jacobian;   // the Jacobian varies over the cell: recompute it per point
  basisfun_code basis;        // geometry basis code of the cell
  basisfun_code deriv_basis;  // code for which scratch_derivs was last filled
  uint8_t degenerate;         // the last Jacobian was singular: no inverse, measure 0
  double node_xyz[basisfun_max_functions][3];
  double local_derivs[3][basisfun_max_functions];  // at the point of the last Jacobian
  double phi[basisfun_max_functions];              // values at the last evaluated point
  double scratch_derivs[3][basisfun_max_functions];
  double measure;  // length, area or volume from the Jacobian at its point
  double abs_det;
  double inv_det;  // 1 / abs_det, or 1 for a degenerate cell
  double jac[3][4];
  double inv_jac[4][3];
};

// The cell context that the mesh fills for one cell: region, neighbours, node numbers
// (1-based node numbers, slot k - 1 for node k) and the cell's work record.
struct elements_context {
  uint16_t region;
  int32_t nabors[4];
  int32_t nodes[basisfun_max_functions];
  elements_work work;
};

int elements_register();

// Fills local_derivs, jac, abs_det, inv_det, measure and inv_jac at the local point.
// Returns false for a degenerate cell (the orientation number vanishes relative to the size
// of the cell): degenerate is then set, measure and abs_det are 0, inv_det is 1 and inv_jac
// is cleared; every later use of the inverse on the record is the fatal "DEGENERATE CELL".
bool elements_jacobian(const double* local, elements_work& work);

// Global first derivatives of the basis functions of code from local derivatives laid out
// like local_derivs (the record's scratch_derivs, or a row of a quadrature table), through
// the record's current inv_jac. Results: the function count n.
int elements_basisx(double* out, basisfun_code code, const double (*local)[basisfun_max_functions],
                    elements_work& work);
int elements_basisy(double* out, basisfun_code code, const double (*local)[basisfun_max_functions],
                    elements_work& work);
int elements_basisz(double* out, basisfun_code code, const double (*local)[basisfun_max_functions],
                    elements_work& work);
// Global second derivatives of the basis for line and triangle codes, the map taken as
// affine with the record's current inv_jac.
int elements_basisxx(double* out, basisfun_code code, const double* local, elements_work& work);
int elements_basisxy(double* out, basisfun_code code, const double* local, elements_work& work);
int elements_basisyy(double* out, basisfun_code code, const double* local, elements_work& work);
// Values or a derivative by the selector (first axis, second axis; 0 none, 1 x, 2 y, 3 z).
int elements_basis_sel(double* out, const uint8_t* selector, basisfun_code code,
                       const double* local, elements_work& work);

// Global (x, y, z) of a local point of the cell; coordinates beyond the dimension are 0.
void elements_get_gcoords(double* out, const double* local, elements_work& work);
// Local coordinates of a global point. tri3, tet4 and lines are direct (tri3 and tet4 with
// inv_jac as last computed); curved cells iterate from the centroid and leave the Jacobian
// at the last iterate. Points outside give coordinates below 0; the caller judges.
void elements_get_lcoords(double* out, const double* global, elements_work& work, double tolerance);
// Fills a record from node coordinates, node k at xyz[k - 1], and computes the Jacobian at
// the triangle centroid.
void elements_localize(elements_work& work, const double (*xyz)[3], basisfun_code deriv_code,
                       basisfun_code code);
// (1 + v) rounded to single precision, minus 1: snaps coordinates near 0 to 0.
double elements_limitsp(double v);
double elements_bsum(const double* a, const double* b, int n);

// ---- Interpolation of nodal values -----------------------------------------------------
// u holds the field's values at the nodes of its own code (u[k - 1] for node k), which need
// not be the cell's geometry code; derivatives use the record's current inv_jac.

double elements_interpu(basisfun_code code, const double* local, elements_work& work,
                        const double* u);
double elements_interpux(basisfun_code code, const double* local, elements_work& work,
                         const double* u);
double elements_interpuy(basisfun_code code, const double* local, elements_work& work,
                         const double* u);
double elements_interpuz(basisfun_code code, const double* local, elements_work& work,
                         const double* u);
double elements_interpuxx(basisfun_code code, const double* local, elements_work& work,
                          const double* u);
double elements_interpuxy(basisfun_code code, const double* local, elements_work& work,
                          const double* u);
double elements_interpuxz(basisfun_code code, const double* local, elements_work& work,
                          const double* u);
double elements_interpuyy(basisfun_code code, const double* local, elements_work& work,
                          const double* u);
double elements_interpuyz(basisfun_code code, const double* local, elements_work& work,
                          const double* u);
double elements_interpuzz(basisfun_code code, const double* local, elements_work& work,
                          const double* u);
// 0 for a selector outside the table; never traps on the selector.
double elements_interpu_sel(basisfun_code code, const uint8_t* selector, const double* local,
                            elements_work& work, const double* u);
// The dimension(code) components of the gradient.
void elements_gradient(double* out, basisfun_code code, const double* local, elements_work& work,
                       const double* u);
// Position of a local point from separate node coordinates xyz[k - 1].
void elements_interp(double* out, basisfun_code code, const double* local, elements_work& work,
                     const double (*xyz)[3]);
// Stationary point of a six-node field: true with its local coordinates when it lies in the
// cell (all >= -1e-6).
bool elements_extremum(basisfun_code code, double* local, elements_work& work, const double* u);
