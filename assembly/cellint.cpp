// cellint: quadrature over one cell or one side. Nothing is allocated per call; the
// Jacobian is taken at every rule point, so curved cells integrate with their own measure.
#include "assembly/cellint.h"

#include <cmath>

#include "fem/elements.h"
#include "fem/quature.h"
#include "runtime/vem.h"
#include "symbolic/trees.h"
#include "symbolic/treeval_cell.h"

namespace {

using O = trees_op;
constexpr int nmax = basisfun_max_functions;

int functions_of(const elements_context& cell) {
  return basisfun_functions[basisfun_index(cell.work.basis)];
}

// Values, or global x and y derivatives, of the cell's basis at a local point, after the
// Jacobian there; returns the measure factor of the point.
double at_point(elements_context& cell, const double* lc, double* phi, double* dx, double* dy) {
  elements_work& w = cell.work;
  elements_jacobian(lc, w);
  if (phi != nullptr) basisfun_basis(phi, w.basis, lc);
  if (dx != nullptr) {
    double local[3][nmax];
    basisfun_basis_p(local, w.basis, lc);
    elements_basisx(dx, w.basis, local, w);
    elements_basisy(dy, w.basis, local, w);
  }
  return w.measure;
}

void place(treeval_point& point, const quature_point& q, int k) {
  for (int i = 0; i < 5; ++i) point.local[i] = q.lc[i];
  double g[3];
  elements_get_gcoords(g, q.lc, point.cell->work);
  point.x = g[0];
  point.y = g[1];
  point.z = g[2];
  point.qpoint = static_cast<uint8_t>(k + 1);
}

// Calls visit(weight times measure) at every point of the volume rule, after the Jacobian,
// the basis values (phi) and global x and y derivatives (dx, dy) there, those asked for
// being non-null; with a point, the point is placed there first as a volume point.
template <class Visit>
void each_point(elements_context& cell, treeval_point* point, uint8_t rule, double* phi, double* dx,
                double* dy, Visit visit) {
  const quature_rule q = quature_vrule(rule);
  if (point != nullptr) point->side = 0;
  for (int p = 0; p < q.count; ++p) {
    const double m = at_point(cell, q.points[p].lc, phi, dx, dy);
    if (point != nullptr) place(*point, q.points[p], p);
    visit(q.points[p].weight * m);
  }
}

// The area factor at a point of face s of a tetrahedron (the rule's weights sum to 1 over
// the face) and the outward unit normal there, from the Jacobian at the point.
double face_metric(elements_context& cell, int side, const double* lc, double normal[3]) {
  elements_work& w = cell.work;
  elements_jacobian(lc, w);
  const uint8_t s = static_cast<uint8_t>(side);
  const double area = surf3(0, w, s);
  for (int i = 0; i < 3; ++i)
    normal[i] = area > 0 ? surf3(static_cast<uint8_t>(i + 1), w, s) / area : 0.0;
  return area;
}

// The length factor |dx/dt| at a point of side s (t running over the side from 0 to 1)
// and the outward unit normal there; for a face of a tetrahedron its area factor.
double side_metric(elements_context& cell, int side, const double* lc, double normal[3]) {
  elements_work& w = cell.work;
  const int dimension = basisfun_dimension[basisfun_index(w.basis)];
  if (dimension == 3) return face_metric(cell, side, lc, normal);
  if (dimension != 2) vem_fatal_in("SIDE INTEGRAL NEEDS A TRIANGLE", "cellint");
  const int a = side % 3 + 1, b = (side + 1) % 3 + 1;  // side s runs between the other two corners
  double local[3][nmax];
  const int n = basisfun_basis_p(local, w.basis, lc);
  double t[2] = {0.0, 0.0};
  for (int k = 0; k < 2; ++k) {
    const double dk = (k + 1 == b ? 1.0 : 0.0) - (k + 1 == a ? 1.0 : 0.0);
    if (dk == 0.0) continue;
    for (int m = 0; m < n; ++m)
      for (int i = 0; i < 2; ++i) t[i] += dk * local[k][m] * w.node_xyz[m][i];
  }
  const double len = std::hypot(t[0], t[1]);
  double nx = len > 0 ? t[1] / len : 0.0, ny = len > 0 ? -t[0] / len : 0.0;
  double g[3];
  elements_get_gcoords(g, lc, w);
  const double* opposite = w.node_xyz[side - 1];
  if (nx * (g[0] - opposite[0]) + ny * (g[1] - opposite[1]) < 0) {
    nx = -nx;
    ny = -ny;
  }
  normal[0] = nx;
  normal[1] = ny;
  normal[2] = 0.0;
  return len;
}

// Adds sign times the integrand of g at the current point to out[i] for each test function.
void galerkin_at(pde* problem, const trees* g, treeval_point& point, double sign, int n,
                 const double* phi, const double* dx, const double* dy, double* out) {
  switch (g->opcode) {
    case O::addop:
      galerkin_at(problem, g->slot[1], point, sign, n, phi, dx, dy, out);
      galerkin_at(problem, g->slot[2], point, sign, n, phi, dx, dy, out);
      return;
    case O::subop:
      galerkin_at(problem, g->slot[1], point, sign, n, phi, dx, dy, out);
      galerkin_at(problem, g->slot[2], point, -sign, n, phi, dx, dy, out);
      return;
    case O::negateop: galerkin_at(problem, g->slot[1], point, -sign, n, phi, dx, dy, out); return;
    case O::realzero: return;
    case O::realval:
      if (g->value == 0.0) return;
      break;
    case O::integral: {
      const double c = sign * treeval_eval(problem, g->slot[1], point);
      const double* test = g->dlabel[0] == 0   ? phi
                           : g->dlabel[0] == 1 ? dx
                           : g->dlabel[0] == 2 ? dy
                                               : nullptr;
      if (test == nullptr) break;
      for (int i = 0; i < n; ++i) out[i] += c * test[i];
      return;
    }
    default: break;
  }
  vem_fatal_in("NOT A GALERKIN INTEGRAND", "cellint_galerkin");
}

}  // namespace

cellint_rules cellint_rules_of(const pde* problem) {
  const int order = problem->order != 0 ? problem->order : basisfun_order[problem->basis];
  cellint_rules r{};
  r.volume = problem->vrule != 0 ? static_cast<uint8_t>(problem->vrule)
                                 : quature_vselect(problem->dim, order, problem->timedep);
  r.surface = problem->srule != 0 ? static_cast<uint8_t>(problem->srule)
                                  : quature_sselect(problem->dim, order, problem->timedep);
  return r;
}

int cellint_mass(elements_context& cell, uint8_t rule, double* out) {
  const int n = functions_of(cell);
  for (int k = 0; k < n * n; ++k) out[k] = 0.0;
  double phi[nmax];
  each_point(cell, nullptr, rule, phi, nullptr, nullptr, [&](double wm) {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) out[i * n + j] += wm * phi[i] * phi[j];
  });
  return n;
}

int cellint_stiffness(elements_context& cell, uint8_t rule, double* out) {
  const int n = functions_of(cell);
  for (int k = 0; k < n * n; ++k) out[k] = 0.0;
  double dx[nmax], dy[nmax];
  each_point(cell, nullptr, rule, nullptr, dx, dy, [&](double wm) {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) out[i * n + j] += wm * (dx[i] * dx[j] + dy[i] * dy[j]);
  });
  return n;
}

int cellint_side_flux(elements_context& cell, int side, uint8_t rule, double* out) {
  const int n = functions_of(cell);
  for (int k = 0; k < n * n; ++k) out[k] = 0.0;
  const quature_rule q = quature_srule(rule, side);
  double phi[nmax], dx[nmax], dy[nmax], normal[3];
  for (int p = 0; p < q.count; ++p) {
    const double* lc = q.points[p].lc;
    const double len = side_metric(cell, side, lc, normal);
    at_point(cell, lc, phi, dx, dy);
    const double wl = q.points[p].weight * len;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        out[i * n + j] += wl * phi[i] * (normal[0] * dx[j] + normal[1] * dy[j]);
  }
  return n;
}

double cellint_volume(pde* problem, const trees* f, treeval_point& point, uint8_t rule) {
  double sum = 0.0;
  each_point(*point.cell, &point, rule, nullptr, nullptr, nullptr,
             [&](double wm) { sum += wm * treeval_eval(problem, f, point); });
  return sum;
}

int cellint_load(pde* problem, const trees* f, treeval_point& point, uint8_t rule, double* out) {
  const int n = functions_of(*point.cell);
  for (int i = 0; i < n; ++i) out[i] = 0.0;
  double phi[nmax];
  each_point(*point.cell, &point, rule, phi, nullptr, nullptr, [&](double wm) {
    const double v = wm * treeval_eval(problem, f, point);
    for (int i = 0; i < n; ++i) out[i] += v * phi[i];
  });
  return n;
}

double cellint_side(pde* problem, const trees* f, treeval_point& point, int side, uint8_t rule) {
  const quature_rule q = quature_srule(rule, side);
  double sum = 0.0;
  for (int p = 0; p < q.count; ++p) {
    const double len = side_metric(*point.cell, side, q.points[p].lc, point.normal);
    elements_jacobian(q.points[p].lc, point.cell->work);
    place(point, q.points[p], p);
    point.side = static_cast<uint8_t>(side);
    sum += q.points[p].weight * len * treeval_eval(problem, f, point);
  }
  point.side = 0;
  return sum;
}

int cellint_galerkin(pde* problem, const trees* g, treeval_point& point, uint8_t rule,
                     double* out) {
  const int n = functions_of(*point.cell);
  for (int i = 0; i < n; ++i) out[i] = 0.0;
  double phi[nmax], dx[nmax], dy[nmax], row[nmax];
  each_point(*point.cell, &point, rule, phi, dx, dy, [&](double wm) {
    for (int i = 0; i < n; ++i) row[i] = 0.0;
    galerkin_at(problem, g, point, 1.0, n, phi, dx, dy, row);
    for (int i = 0; i < n; ++i) out[i] += wm * row[i];
  });
  return n;
}

int cellint_register() {
  VEM_TRACE("cellint");
  return 0;
}
