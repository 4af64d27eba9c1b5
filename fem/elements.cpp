// elements: cell geometry from the reference simplex, global derivatives of the basis, global
// and local points of a cell, and interpolation of nodal values through the same record.
#include "fem/elements.h"

#include <cfloat>
#include <cmath>

#include "runtime/vem.h"

using enum basisfun_code;

int elements_register() {
  VEM_TRACE("elements");
  return 0;
}

// Yields 0 for a byte beyond the code tables instead of reading past them, so callers handle such
// a code through the same dim == 0 branch as a code whose tabulated dimension is 0.
static int dimension_of(basisfun_code code) {
  return basisfun_known(code) ? basisfun_dimension[basisfun_index(code)] : 0;
}

// Every use of the inverse Jacobian goes through this: a singular cell has none.
static inline void need_inverse(const elements_work& work, const char* name) {
  // set_degenerate fills the inverse with zeros, so without this stop a derivative on a flat cell
  // would come back as a plausible 0 instead of an error.
  if (work.degenerate) vem_fatal_in("DEGENERATE CELL", name);
}

// Being noreturn, it lets the switches in elements_basis_sel end in a call to it without a return
// value.
[[noreturn]] static void trap_deriv() {
  VEM_TRACE("trap_deriv_0");
  vem_fatal_here("BAD BASIS SELECTOR");
}

// ---- Jacobian ---------------------------------------------------------------------------

// A cell is degenerate when its orientation number is negligible against the product of
// the lengths of the Jacobian's columns (the largest value it can have for those columns);
// both sides are compared squared.
static constexpr double degenerate_ratio = 64 * DBL_EPSILON;

// J from the local derivatives of the n node functions; returns the product of the squared
// lengths of its columns.
template <int D>
static double fill_jacobian(elements_work& w, int n) {
  // J[i][j] is the derivative of global coordinate i by xi_j, summed over the nodes. The first D
  // coordinates of each node are read, so a triangle is taken in its x, y plane.
  double J[D][D] = {};
  for (int k = 0; k < n; ++k)
#pragma GCC unroll 3
    for (int i = 0; i < D; ++i)
#pragma GCC unroll 3
      for (int j = 0; j < D; ++j) J[i][j] += w.node_xyz[k][i] * w.local_derivs[j][k];
  // By Hadamard's inequality the determinant squared cannot exceed the product of the squared
  // column lengths. For a tri3 with nodes (2,0), (0,3), (0,0) the columns are (2,0) and (0,3), so
  // the bound is 4 * 9 = 36 and the determinant 6 reaches it exactly.
  double bound = 1;
#pragma GCC unroll 3
  for (int j = 0; j < D; ++j) {
    double c = 0;
#pragma GCC unroll 3
    for (int i = 0; i < D; ++i) c += J[i][j] * J[i][j];
    bound *= c;
  }
#pragma GCC unroll 3
  // The extra column D belongs to the dependent barycentric coordinate and is minus the sum of the
  // others, so each row of w.jac sums to 0 up to rounding.
  for (int i = 0; i < D; ++i) {
    double dep = 0;
#pragma GCC unroll 3
    for (int j = 0; j < D; ++j) {
      w.jac[i][j] = J[i][j];
      dep -= J[i][j];
    }
    w.jac[i][D] = dep;
  }
  return bound;
}

// Leaves a defined record behind: measure 0, so the cell adds nothing to an integral weighted by
// it, and dim + 1 zero rows in the inverse. w.jac keeps the singular matrix. The constant false
// result lets elements_jacobian return this call directly.
static bool set_degenerate(elements_work& w, int dim) {
  w.degenerate = 1;
  w.abs_det = 0;
  w.measure = 0;
  w.inv_det = 1;
  for (int j = 0; j <= dim; ++j)
    for (int i = 0; i < dim; ++i) w.inv_jac[j][i] = 0;
  return false;
}

// Stores the orientation number's consequences; the measure factor is 1, 1/2 or the
// decimal 0.1666666666666666.
static void set_measure(elements_work& w, double d, double factor) {
  w.degenerate = 0;
  w.abs_det = std::fabs(d);
  w.inv_det = 1.0 / w.abs_det;
  w.measure = factor * w.abs_det;
}

// Evaluates the map of w.basis at one local point and refreshes jac, inv_jac, measure and the
// degenerate flag together. node_xyz must already hold the nodes of w.basis, and local_derivs is
// overwritten. A code of dimension 0 is fatal, while a flat cell is reported by a false result and
// stops the program later, when a caller asks for its inverse.
bool elements_jacobian(const double* local, elements_work& w) {
  int dim = dimension_of(w.basis);
  if (dim == 0) vem_fatal_in("ILLEGAL JACOBIAN", "elements_jacobian_0");
  int n = basisfun_basis_p(w.local_derivs, w.basis, local);
  double bound2 = dim == 1   ? fill_jacobian<1>(w, n)
                  : dim == 2 ? fill_jacobian<2>(w, n)
                             : fill_jacobian<3>(w, n);
  // The ratio is squared because d * d is compared with squared lengths, which makes the test
  // independent of the cell's size. The comparisons below use <= so that a cell collapsed to a
  // point, where both sides are 0, still counts as degenerate.
  const double limit = degenerate_ratio * degenerate_ratio * bound2;
  const double(*J)[4] = w.jac;
  double(*K)[3] = w.inv_jac;
  // K is the inverse of J by the signed orientation number, so global derivatives keep
  // their sign on cells of either orientation; only the measure takes its absolute value.
  if (dim == 1) {
    // L1 falls from node 1 to node 2, so d is x1 - x2 on a lin2 cell. With nodes at 0 and 2, d is
    // -2, the measure is 2 and K[0][0] is -0.5, the true slope of the first function.
    double d = J[0][0];
    if (d * d <= limit) return set_degenerate(w, dim);
    set_measure(w, d, 1.0);
    K[0][0] = 1.0 / d;
  } else if (dim == 2) {
    double d = J[0][0] * J[1][1] - J[0][1] * J[1][0];
    if (d * d <= limit) return set_degenerate(w, dim);
    set_measure(w, d, 0.5);
    // The signed d is used here and not w.inv_det, which is built from the absolute value and
    // would flip the derivatives on a clockwise triangle.
    double r = 1.0 / d;
    K[0][0] = J[1][1] * r;
    K[0][1] = -J[0][1] * r;
    K[1][0] = -J[1][0] * r;
    K[1][1] = J[0][0] * r;
  } else {
    // Cofactors of the first row of J. They give the determinant by expansion along that row and
    // are used again as the first column of the inverse.
    double c00 = J[1][1] * J[2][2] - J[1][2] * J[2][1];
    double c01 = J[1][2] * J[2][0] - J[1][0] * J[2][2];
    double c02 = J[1][0] * J[2][1] - J[1][1] * J[2][0];
    double d = J[0][0] * c00 + J[0][1] * c01 + J[0][2] * c02;
    if (d * d <= limit) return set_degenerate(w, dim);
    set_measure(w, d, 0.1666666666666666);
    double r = 1.0 / d;
    K[0][0] = c00 * r;
    K[0][1] = (J[0][2] * J[2][1] - J[0][1] * J[2][2]) * r;
    K[0][2] = (J[0][1] * J[1][2] - J[0][2] * J[1][1]) * r;
    K[1][0] = c01 * r;
    K[1][1] = (J[0][0] * J[2][2] - J[0][2] * J[2][0]) * r;
    K[1][2] = (J[0][2] * J[1][0] - J[0][0] * J[1][2]) * r;
    K[2][0] = c02 * r;
    K[2][1] = (J[0][1] * J[2][0] - J[0][0] * J[2][1]) * r;
    K[2][2] = (J[0][0] * J[1][1] - J[0][1] * J[1][0]) * r;
  }
  // The last barycentric coordinate is 1 minus the others, so its gradient is minus the sum of
  // theirs. For the triangle (2,0), (0,3), (0,0) the rows of K are (0.5, 0), (0, 1/3) and then
  // (-0.5, -1/3). newton_lcoords relies on this row to step all the coordinates at once.
  for (int i = 0; i < dim; ++i) {
    double dep = 0;
    for (int j = 0; j < dim; ++j) dep -= K[j][i];
    K[dim][i] = dep;
  }
  return true;
}

// ---- Global derivatives of the basis ----------------------------------------------------

// out[k] = sum over the independent local coordinates j of D[j][k] K[j][axis].
static int global_first(double* out, basisfun_code code, const double (*D)[basisfun_max_functions],
                        const elements_work& w, int axis) {
  // The dimension comes from the code being differentiated, while K comes from the cell's own map,
  // so the two may be of different order but must share a dimension.
  int dim = dimension_of(code);
  if (dim == 0) return 0;  // callers pass codes of dimension 1 to 3 only
  int n = basisfun_functions[basisfun_index(code)];
  const double(*K)[3] = w.inv_jac;
  if (dim == 1) {
    for (int k = 0; k < n; ++k) out[k] = D[0][k] * K[0][axis];
  } else if (dim == 2) {
    for (int k = 0; k < n; ++k) out[k] = D[0][k] * K[0][axis] + D[1][k] * K[1][axis];
  } else {
    for (int k = 0; k < n; ++k)
      out[k] = D[0][k] * K[0][axis] + D[1][k] * K[1][axis] + D[2][k] * K[2][axis];
  }
  return n;
}

int elements_basisx(double* out, basisfun_code code, const double (*local)[basisfun_max_functions],
                    elements_work& w) {
  if (dimension_of(code) == 0)
    return basisfun_known(code) ? basisfun_functions[basisfun_index(code)] : 0;
  // `local` must hold the derivatives of this same code, as basisfun_basis_p writes them; the
  // inverse is whatever elements_jacobian last stored in w.
  need_inverse(w, "elements_basisx_0");
  return global_first(out, code, local, w, 0);
}

int elements_basisy(double* out, basisfun_code code, const double (*local)[basisfun_max_functions],
                    elements_work& w) {
  // Codes of dimension 0 are fatal here too, unlike in elements_basisx and in the second
  // derivatives below.
  if (dimension_of(code) < 2) vem_fatal_in("BASISY: NOT 2D", "elements_basisy_0");
  need_inverse(w, "elements_basisy_0");
  return global_first(out, code, local, w, 1);
}

int elements_basisz(double* out, basisfun_code code, const double (*local)[basisfun_max_functions],
                    elements_work& w) {
  if (dimension_of(code) < 3) vem_fatal_in("BASISZ: NOT 3D", "elements_basisz_0");
  need_inverse(w, "elements_basisz_0");
  return global_first(out, code, local, w, 2);
}

// Second derivative by axes a and b of the basis of a line or triangle code, the map taken
// as affine: sum over i, j of K[i][a] K[j][b] D_ij.
static int global_second(double* out, basisfun_code code, const double* local,
                         const elements_work& w, int a, int b) {
  double d11[basisfun_max_functions], d12[basisfun_max_functions], d22[basisfun_max_functions];
  const double(*K)[3] = w.inv_jac;
  if (dimension_of(code) == 1) {
    int n = basisfun_basis_pp1(d11, code, local);
    // The square of the inverse slope: on a cell of length 2, K[0][0] is -0.5 and the factor 0.25,
    // so orientation does not affect a second derivative.
    double f = K[0][a] * K[0][b];
    for (int k = 0; k < n; ++k) out[k] = f * d11[k];
    return n;
  }
  // Leaving out the second derivatives of the map makes the result exact on straight cells and an
  // approximation on curved ones. The code must be one that basisfun_basis_pp2 serves.
  int n = basisfun_basis_pp2(d11, d12, d22, code, local);
  double f11 = K[0][a] * K[0][b], f22 = K[1][a] * K[1][b];
  // The two mixed terms D_12 and D_21 are equal, so their factors are added and d12 is used once.
  double f12 = K[0][a] * K[1][b] + K[1][a] * K[0][b];
  for (int k = 0; k < n; ++k) out[k] = f11 * d11[k] + f12 * d12[k] + f22 * d22[k];
  return n;
}

int elements_basisxx(double* out, basisfun_code code, const double* local, elements_work& w) {
  int dim = dimension_of(code);
  if (dim == 0) return 0;
  // Tetrahedra are refused for basis second derivatives, although field_second below computes them
  // for an interpolated field.
  if (dim == 3) vem_fatal_in("3D Bxx", "elements_basisxx_0");
  need_inverse(w, "elements_basisxx_0");
  return global_second(out, code, local, w, 0, 0);
}

int elements_basisxy(double* out, basisfun_code code, const double* local, elements_work& w) {
  int dim = dimension_of(code);
  if (dim == 0) return 0;
  if (dim == 1) vem_fatal_in("BASISXY, NOT 2D", "elements_basisxy_0");
  if (dim == 3) vem_fatal_in("3D Bxy", "elements_basisxy_0");
  need_inverse(w, "elements_basisxy_0");
  return global_second(out, code, local, w, 0, 1);
}

int elements_basisyy(double* out, basisfun_code code, const double* local, elements_work& w) {
  int dim = dimension_of(code);
  if (dim == 0) return 0;
  if (dim == 1) vem_fatal_in("BASISYY, NOT 2D", "elements_basisyy_0");
  if (dim == 3) vem_fatal_in("3D Byy", "elements_basisyy_0");
  need_inverse(w, "elements_basisyy_0");
  return global_second(out, code, local, w, 1, 1);
}

// Second derivatives with z exist for no cell.
static int basisxz(basisfun_code code) {
  VEM_TRACE("basisxz_0");
  int dim = dimension_of(code);
  if (dim == 0) return 0;
  vem_fatal_here(dim == 3 ? "3D Bxz" : "BASISXZ, NOT 3D");
}

static int basisyz(basisfun_code code) {
  VEM_TRACE("basisyz_0");
  int dim = dimension_of(code);
  if (dim == 0) return 0;
  vem_fatal_here(dim == 3 ? "3D Byz" : "BASISYZ, NOT 3D");
}

static int basiszz(basisfun_code code) {
  VEM_TRACE("basiszz_0");
  int dim = dimension_of(code);
  if (dim == 0) return 0;
  vem_fatal_here(dim == 3 ? "3D Bzz" : "BASISZZ, NOT 3D");
}

int elements_basis_sel(double* out, const uint8_t* selector, basisfun_code code,
                       const double* local, elements_work& w) {
  // The selector holds up to two axes, 1 to 3 for x to z, with 0 for none: {0,0} asks for values,
  // {2,0] for the y derivative and {1,2} for xy.
  int first = selector[0], second = selector[1];
  if (second == 0) {
    if (first == 0) return basisfun_basis(out, code, local);
    // Written to scratch_derivs so that local_derivs, which belongs to the last elements_jacobian
    // call, stays intact.
    basisfun_basis_p(w.scratch_derivs, code, local);
    w.deriv_basis = code;
    switch (first) {
      case 1: return elements_basisx(out, code, w.scratch_derivs, w);
      case 2: return elements_basisy(out, code, w.scratch_derivs, w);
      case 3: return elements_basisz(out, code, w.scratch_derivs, w);
      default: trap_deriv();
    }
  }
  // This check comes before the packing below: a first axis above 3 would spill into the second
  // axis's digit and select another derivative.
  if (first < 1 || first > 3 || second > 3) trap_deriv();
  // Packs both axes into one number, second * 4 + first. {1,2} gives 9 and {2,1} gives 6, and both
  // go to xy because the order of differentiation does not matter. After the check above, the one
  // value left for the default is 15, zz.
  switch (second * 4 + first) {
    case 5: return elements_basisxx(out, code, local, w);
    case 6: return elements_basisxy(out, code, local, w);
    case 7: return basisxz(code);
    case 9: return elements_basisxy(out, code, local, w);
    case 10: return elements_basisyy(out, code, local, w);
    case 11: return basisyz(code);
    case 13: return basisxz(code);
    case 14: return basisyz(code);
    default: return basiszz(code);
  }
}

// ---- Global and local points ------------------------------------------------------------

void elements_get_gcoords(double* out, const double* local, elements_work& w) {
  // Axes beyond the cell's dimension stay 0, so a triangle's point gets z = 0 whatever z its nodes
  // carry.
  out[0] = out[1] = out[2] = 0;
  int dim = dimension_of(w.basis);
  int n = basisfun_basis(w.phi, w.basis, local);
  if (dim == 0) return;
  for (int i = 0; i < dim; ++i) {
    double s = 0;
    for (int k = 0; k < n; ++k) s += w.phi[k] * w.node_xyz[k][i];
    out[i] = s;
  }
}

// Rounds v to the float spacing around 1, about 1e-7, so that a coordinate meant to be 0 becomes
// exactly 0: 1e-9 and -1e-9 both give 0, while 0.5 passes unchanged. Points on an edge thus do not
// appear slightly outside.
double elements_limitsp(double v) { return static_cast<double>(static_cast<float>(1.0 + v)) - 1.0; }

// Damped Newton iteration for a curved cell of dimension dim from the centroid start.
// Steps are cut to length 0.3; it ends on convergence, on a coordinate below -tolerance,
// after 21 passes, or where the Jacobian of the iterate is singular.
static void newton_lcoords(double* L, const double* global, elements_work& w, int dim,
                           double tolerance) {
  for (int pass = 1;; ++pass) {
    int n = basisfun_basis(w.phi, w.basis, L);
    double diff[3];
    for (int i = 0; i < dim; ++i) {
      double s = 0;
      for (int k = 0; k < n; ++k) s += w.phi[k] * w.node_xyz[k][i];
      diff[i] = global[i] - s;
    }
    // Recomputes the Jacobian at the iterate, so on return w describes the map where the last pass
    // evaluated it and no longer where the caller had set it. On a singular Jacobian, L keeps the
    // previous pass's value and w.degenerate is set.
    if (!elements_jacobian(L, w)) return;
    double step[4], s = 0;
    for (int j = 0; j <= dim; ++j) {
      double t = 0;
      for (int i = 0; i < dim; ++i) t += w.inv_jac[j][i] * diff[i];
      step[j] = t;
      s += t * t;
    }
    // s is the squared length over all dim + 1 coordinates, so 0.09 corresponds to length 0.3. A
    // step of length 0.6 is halved, which keeps its direction.
    double scale = s > 0.09 ? 0.3 / std::sqrt(s) : 1.0;
    for (int j = 0; j <= dim; ++j) L[j] += scale * step[j];
    if (dim == 3) {
      double sum = L[0] + L[1] + L[2] + L[3];
      // The steps sum to 0 by the construction of the last row of K; dividing by the sum removes
      // the rounding drift that builds up over the passes.
      for (int j = 0; j < 4; ++j) L[j] /= sum;
    }
    // Tests the length before damping, so a shortened step cannot pass for convergence; 1e-16
    // squared means a step below 1e-8. The step has already been applied at this point.
    if (s < 1e-16) return;
    // An early stop here leaves L unconverged: it tells the caller that the point lies outside,
    // not exactly where. A larger tolerance lets the iteration wander further before it gives up.
    for (int j = 0; j <= dim; ++j)
      if (L[j] < -tolerance) return;
    if (pass >= 21) return;
  }
}

// Inverts the cell's map. Lines use their two end nodes, tri3 and tet4 use the inverse already
// stored in w, so elements_jacobian must have run for this cell, and the remaining codes iterate
// and overwrite that inverse. The tolerance matters in the iterative case alone. Nothing signals a
// point outside the cell except a negative coordinate, and for dimension 0 out is not written.
void elements_get_lcoords(double* out, const double* global, elements_work& w, double tolerance) {
  VEM_TRACE("elements_get_lcoords_0");
  int dim = dimension_of(w.basis);
  if (dim == 0) return;
  const double(*K)[3] = w.inv_jac;
  if (dim == 1) {
    // Slot k belongs to node k: L1 is 1 at node 1 and 0 at node 2.
    double x1 = w.node_xyz[0][0], x2 = w.node_xyz[1][0];
    if (x2 == x1) vem_fatal_here("DEGENERATE CELL");
    // With x1 = 2, x2 = 6 and a global x of 3, L1 is (6 - 3) / 4 = 0.75 and L2 is 0.25.
    out[0] = (x2 - global[0]) / (x2 - x1);
    out[1] = 1 - out[0];
  } else if (w.basis == tri3) {
    need_inverse(w, "elements_get_lcoords_0");
    // Offsets are taken from node 3 because xi_1 = xi_2 = 0 there, and K maps an offset straight
    // to xi since the map is affine.
    double dx = global[0] - w.node_xyz[2][0], dy = global[1] - w.node_xyz[2][1];
    out[0] = elements_limitsp(K[0][0] * dx + K[0][1] * dy);
    out[1] = elements_limitsp(K[1][0] * dx + K[1][1] * dy);
    // Computed after the rounding of the other two, so the three coordinates still sum to 1.
    out[2] = 1 - out[0] - out[1];
  } else if (w.basis == tet4) {
    need_inverse(w, "elements_get_lcoords_0");
    double d[3];
    for (int i = 0; i < 3; ++i) d[i] = global[i] - w.node_xyz[3][i];
    for (int j = 0; j < 3; ++j) out[j] = K[j][0] * d[0] + K[j][1] * d[1] + K[j][2] * d[2];
    out[3] = 1 - out[0] - out[1] - out[2];
  } else if (dim == 2) {
    for (int j = 0; j < 3; ++j) out[j] = basisfun_centroid2.l[j];
    newton_lcoords(out, global, w, 2, tolerance);
    out[0] = elements_limitsp(out[0]);
    out[1] = elements_limitsp(out[1]);
    out[2] = 1 - out[0] - out[1];
  } else {
    for (int j = 0; j < 4; ++j) out[j] = basisfun_centroid3.l[j];
    newton_lcoords(out, global, w, 3, tolerance);
  }
}

void elements_localize(elements_work& w, const double (*xyz)[3], basisfun_code deriv_code,
                       basisfun_code code) {
  VEM_TRACE("elements_localize_0");
  w.varying_jacobian = 1;
  w.basis = code;
  w.deriv_basis = deriv_code;
  int n = basisfun_known(deriv_code) ? basisfun_functions[basisfun_index(deriv_code)] : 0;
  for (int k = 0; k < n; ++k)
    for (int i = 0; i < 3; ++i) w.node_xyz[k][i] = xyz[k][i];
  // The result is not checked here: a flat cell stays marked in w.degenerate and becomes fatal at
  // the first use of its inverse.
  elements_jacobian(basisfun_centroid2.l, w);
}

double elements_bsum(const double* a, const double* b, int n) {
  double s = 0;
  for (int k = 0; k < n; ++k) s += a[k] * b[k];
  return s;
}

// ---- Interpolation of nodal values ------------------------------------------------------

double elements_interpu(basisfun_code code, const double* local, elements_work& w,
                        const double* u) {
  // The field's code may differ from w.basis, for example linear values on a quadratic cell. w.phi
  // is overwritten, so basis values kept there from an earlier call are lost.
  int n = basisfun_basis(w.phi, code, local);
  double s = 0;
  for (int k = 0; k < n; ++k) s += w.phi[k] * u[k];
  return s;
}

// Field derivative by one axis: the local gradient of the field times column axis of K.
static double field_first(basisfun_code code, const double* local, elements_work& w,
                          const double* u, int axis) {
  int dim = dimension_of(code);
  int n = basisfun_basis_p(w.scratch_derivs, code, local);
  w.deriv_basis = code;
  double s = 0;
  // Contracting with u first leaves one number per local coordinate, and the chain rule then needs
  // a single column of K.
  for (int j = 0; j < dim; ++j) {
    double g = 0;
    for (int k = 0; k < n; ++k) g += w.scratch_derivs[j][k] * u[k];
    s += g * w.inv_jac[j][axis];
  }
  return s;
}

double elements_interpux(basisfun_code code, const double* local, elements_work& w,
                         const double* u) {
  if (dimension_of(code) == 0) return 0;
  need_inverse(w, "elements_interpux_0");
  return field_first(code, local, w, u, 0);
}

double elements_interpuy(basisfun_code code, const double* local, elements_work& w,
                         const double* u) {
  int dim = dimension_of(code);
  if (dim == 0) return 0;
  if (dim == 1) vem_fatal_in("UY, NOT 2D", "elements_interpuy_0");
  need_inverse(w, "elements_interpuy_0");
  return field_first(code, local, w, u, 1);
}

double elements_interpuz(basisfun_code code, const double* local, elements_work& w,
                         const double* u) {
  // A field of dimension 0 is fatal here, whereas the x and y derivatives return 0 for it.
  if (dimension_of(code) != 3) vem_fatal_in("UZ, NOT 3D", "elements_interpuz_0");
  need_inverse(w, "elements_interpuz_0");
  return field_first(code, local, w, u, 2);
}

// Field second derivative by axes a and b: sum over i, j of K[i][a] K[j][b] H_ij with H the
// local Hessian of the field; the map is taken as affine.
static double field_second(basisfun_code code, const double* local, const elements_work& w,
                           const double* u, int a, int b) {
  int dim = dimension_of(code);
  // Six rows are the most that are needed, the distinct second derivatives of a tetrahedron: xx,
  // xy, xz, yy, yz, zz.
  double d[6][basisfun_max_functions];
  int n;
  if (dim == 1)
    n = basisfun_basis_pp1(d[0], code, local);
  else if (dim == 2)
    n = basisfun_basis_pp2(d[0], d[1], d[2], code, local);
  else
    n = basisfun_basis_pp3(d[0], d[1], d[2], d[3], d[4], d[5], code, local);
  double h[3][3];
  // p walks the rows in the order in which the basis functions write them, the upper triangle of
  // the Hessian row by row. In 2D, (0,0), (0,1), (1,1) take rows 0, 1, 2; changing either order
  // would mix up the derivatives.
  int p = 0;
  for (int i = 0; i < dim; ++i)
    for (int j = i; j < dim; ++j) {
      double s = 0;
      for (int k = 0; k < n; ++k) s += d[p][k] * u[k];
      h[i][j] = h[j][i] = s;
      ++p;
    }
  const double(*K)[3] = w.inv_jac;
  double s = 0;
  // Runs over the full symmetric matrix, so each mixed term enters from both sides, matching the
  // combined factor f12 in global_second.
  for (int i = 0; i < dim; ++i)
    for (int j = 0; j < dim; ++j) s += K[i][a] * K[j][b] * h[i][j];
  return s;
}

// Availability of a second derivative: both axes must exist in the code's dimension.
static double second_or_trap(basisfun_code code, const double* local, elements_work& w,
                             const double* u, int a, int b, const char* text, const char* name) {
  int dim = dimension_of(code);
  if (dim == 0) return 0;
  // The axes count from 0: on a line (dim 1) uxy has b = 1 and stops, on a triangle uxz has b = 2
  // and stops. This precedes the inverse check, so a wrong axis is reported as such even on a flat
  // cell.
  if (a >= dim || b >= dim) vem_fatal_in(text, name);
  need_inverse(w, name);
  return field_second(code, local, w, u, a, b);
}

double elements_interpuxx(basisfun_code code, const double* local, elements_work& w,
                          const double* u) {
  return second_or_trap(code, local, w, u, 0, 0, "UXX", "elements_interpuxx_0");
}

double elements_interpuxy(basisfun_code code, const double* local, elements_work& w,
                          const double* u) {
  return second_or_trap(code, local, w, u, 0, 1, "UXY, NOT 2D", "elements_interpuxy_0");
}

double elements_interpuxz(basisfun_code code, const double* local, elements_work& w,
                          const double* u) {
  return second_or_trap(code, local, w, u, 0, 2, "UXZ, NOT 3D", "elements_interpuxz_0");
}

double elements_interpuyy(basisfun_code code, const double* local, elements_work& w,
                          const double* u) {
  return second_or_trap(code, local, w, u, 1, 1, "UYY, NOT 2D", "elements_interpuyy_0");
}

double elements_interpuyz(basisfun_code code, const double* local, elements_work& w,
                          const double* u) {
  return second_or_trap(code, local, w, u, 1, 2, "UYZ, NOT 3D", "elements_interpuyz_0");
}

double elements_interpuzz(basisfun_code code, const double* local, elements_work& w,
                          const double* u) {
  return second_or_trap(code, local, w, u, 2, 2, "UZZ, NOT 3D", "elements_interpuzz_0");
}

double elements_interpu_sel(basisfun_code code, const uint8_t* selector, const double* local,
                            elements_work& w, const double* u) {
  int first = selector[0], second = selector[1];
  // Same packing as in elements_basis_sel, but a second axis without a first, such as {0,2} = 8,
  // gives 0 here instead of stopping.
  switch (second * 4 + first) {
    case 0: return elements_interpu(code, local, w, u);
    case 1: return elements_interpux(code, local, w, u);
    case 2: return elements_interpuy(code, local, w, u);
    case 3: return elements_interpuz(code, local, w, u);
    case 5: return elements_interpuxx(code, local, w, u);
    case 6:
    case 9: return elements_interpuxy(code, local, w, u);
    case 7:
    case 13: return elements_interpuxz(code, local, w, u);
    case 10: return elements_interpuyy(code, local, w, u);
    case 11:
    case 14: return elements_interpuyz(code, local, w, u);
    case 15: return elements_interpuzz(code, local, w, u);
    default: return 0;
  }
}

void elements_gradient(double* out, basisfun_code code, const double* local, elements_work& w,
                       const double* u) {
  int dim = dimension_of(code);
  if (dim == 0) return;
  need_inverse(w, "elements_gradient_0");
  // One evaluation of the local derivatives serves all axes, where separate calls for ux, uy and
  // uz would repeat it for each.
  int n = basisfun_basis_p(w.scratch_derivs, code, local);
  w.deriv_basis = code;
  double g[3];
  for (int j = 0; j < dim; ++j) {
    double s = 0;
    for (int k = 0; k < n; ++k) s += w.scratch_derivs[j][k] * u[k];
    g[j] = s;
  }
  // Writes dim entries of out; further entries, and the whole of out for a code of dimension 0,
  // keep their old contents.
  for (int a = 0; a < dim; ++a) {
    double s = 0;
    for (int j = 0; j < dim; ++j) s += g[j] * w.inv_jac[j][a];
    out[a] = s;
  }
}

void elements_interp(double* out, basisfun_code code, const double* local, elements_work& w,
                     const double (*xyz)[3]) {
  int n = basisfun_basis(w.phi, code, local);
  // Interpolates all three coordinates from the caller's xyz whatever the cell's dimension, so a
  // triangle lying in space keeps its z, unlike in elements_get_gcoords.
  for (int i = 0; i < 3; ++i) {
    double s = 0;
    for (int k = 0; k < n; ++k) s += w.phi[k] * xyz[k][i];
    out[i] = s;
  }
}

// Finds the stationary point of a quadratic field, which may be a maximum, a minimum or a saddle.
// tri6 alone is accepted: its Hessian is constant, so the gradient is linear in xi and one 2 x 2
// solve suffices.
bool elements_extremum(basisfun_code code, double* local, elements_work& w, const double* u) {
  VEM_TRACE("elements_extremum_0");
  if (code != tri6) vem_fatal_here("unimplemented");
  need_inverse(w, "elements_extremum_0");
  // The local gradient is b + H xi with b its value at xi = 0 (vertex 3); the global one is
  // K^T times that, and its zero is the solution of M xi = -c with M = K^T H, c = K^T b.
  static const double vertex3[5] = {0, 0, 1, 0, 0};
  double D[3][basisfun_max_functions];
  double d11[basisfun_max_functions], d12[basisfun_max_functions], d22[basisfun_max_functions];
  basisfun_basis_p(D, code, vertex3);
  basisfun_basis_pp2(d11, d12, d22, code, vertex3);
  double b[2] = {0, 0}, H[2][2] = {{0, 0}, {0, 0}};
  for (int k = 0; k < 6; ++k) {
    b[0] += D[0][k] * u[k];
    b[1] += D[1][k] * u[k];
    H[0][0] += d11[k] * u[k];
    H[0][1] += d12[k] * u[k];
    H[1][1] += d22[k] * u[k];
  }
  H[1][0] = H[0][1];
  // K multiplies both sides of the system, so for an invertible K the solution does not depend,
  // apart from rounding, on the point at which it was computed.
  const double(*K)[3] = w.inv_jac;
  double M[2][2], c[2];
  for (int a = 0; a < 2; ++a) {
    c[a] = K[0][a] * b[0] + K[1][a] * b[1];
    for (int i = 0; i < 2; ++i) M[a][i] = K[0][a] * H[0][i] + K[1][a] * H[1][i];
  }
  double det = M[0][0] * M[1][1] - M[0][1] * M[1][0];
  // A field that is linear, or constant along some direction, has no unique stationary point;
  // local is then left as the caller passed it.
  if (det == 0) return false;
  // Cramer's rule. With M = 2 times the identity and c = (-1, -0.5), det is 4 and the point is
  // (0.5, 0.25), leaving 0.25 for the third coordinate.
  local[0] = (-c[0] * M[1][1] + c[1] * M[0][1]) / det;
  local[1] = (-c[1] * M[0][0] + c[0] * M[1][0]) / det;
  local[2] = 1 - local[0] - local[1];
  // The margin of 1e-6 accepts a point on an edge despite rounding. When the point lies outside,
  // the result is false but local has already been overwritten with it.
  return local[0] >= -1e-6 && local[1] >= -1e-6 && local[2] >= -1e-6;
}
