// treeval_cell: quadrature over one cell or one side of it, the term walks of the residual
// and matrix forms, the side factors, streamline upwinding and plain integrals.
#include "symbolic/treeval_cell.h"

#include <cmath>
#include <cstdio>

#include "runtime/debug.h"
#include "runtime/vem.h"
#include "symbolic/symdat.h"
#include "symbolic/treeval_impl.h"

namespace {

constexpr int nmax = basisfun_max_functions;
constexpr int mmax = nmax * nmax;

bool reuse = true;

uint16_t count_of(basisfun_code code) {
  if (!basisfun_known(code)) vem_fatal_in("UNKNOWN BASIS", "treeval_cell");
  return basisfun_functions[basisfun_index(code)];
}

elements_work& work_of(treeval_point& pt) {
  if (pt.cell == nullptr) vem_fatal_in("NO CELL AT THE POINT", "treeval_cell");
  return pt.cell->work;
}

// Moves the point to rule point q (index from 1): local and global coordinates, and the
// Jacobian there when it varies over the cell.
void at_point(treeval_point& pt, const quature_point& q, int index) {
  elements_work& w = work_of(pt);
  pt.qpoint = static_cast<uint8_t>(index);
  for (int k = 0; k < 5; ++k) pt.local[k] = q.lc[k];
  double g[3];
  elements_get_gcoords(g, pt.local, w);
  pt.x = g[0];
  pt.y = g[1];
  pt.z = g[2];
  if (w.varying_jacobian) elements_jacobian(pt.local, w);
}

// at(W) at every point of the problem's volume rule, W the rule weight times the measure.
template <class At>
void volume_loop(pde* problem, treeval_point& pt, At&& at) {
  const quature_rule rule = quature_vrule(problem->vrule);
  for (int q = 1; q <= rule.count; ++q) {
    at_point(pt, rule.points[q - 1], q);
    at(rule.points[q - 1].weight * pt.cell->work.measure);
  }
  pt.qpoint = 0;
}

// at(w) at every point of the surface rule on the point's side, w the bare rule weight.
template <class At>
void surface_loop(pde* problem, treeval_point& pt, At&& at) {
  const quature_rule rule = quature_srule(problem->srule, pt.side);
  for (int q = 1; q <= rule.count; ++q) {
    at_point(pt, rule.points[q - 1], q);
    at(rule.points[q - 1].weight);
  }
  pt.qpoint = 0;
}

// The test functions of code, or their derivative by label, at the point.
uint16_t test_vector(pde* problem, double* r, const uint8_t label[4], basisfun_code code,
                     treeval_point& pt) {
  if (const quature_table* rows = treeval_impl::rows_of(problem, pt, code))
    return basis_tab(r, label, code, pt, *rows);
  if (code == basisfun_code::no_basis) {
    r[0] = 1;
    return 1;
  }
  if (label[1] != 0) vem_fatal_in("HIGH-ORDER BASIS", "basis_tab");
  return static_cast<uint16_t>(elements_basis_sel(r, label, code, pt.local, work_of(pt)));
}

// Test-function values at the point's local coordinates (the surface forms).
uint16_t side_values(double* r, basisfun_code code, const treeval_point& pt) {
  if (code == basisfun_code::no_basis) {
    r[0] = 1;
    return 1;
  }
  return static_cast<uint16_t>(basisfun_basis(r, code, pt.local));
}

// The sum of a term tree over its term nodes (opcode kind), node evaluating one of them into
// r with its count. Scalars broadcast against vectors; Size bounds a count.
template <int Size, class Node>
uint16_t walk(pde* problem, double* r, const trees* t, trees_op kind, bool squares, Node& node) {
  if (t == nullptr) {
    r[0] = 0;
    return 1;
  }
  switch (t->opcode) {
    case trees_op::realzero: r[0] = 0; return 1;
    case trees_op::realval: r[0] = t->value; return 1;
    case trees_op::square:
      if (!squares) break;
      [[fallthrough]];
    case trees_op::negateop:
    case trees_op::passive: {
      const uint16_t k = walk<Size>(problem, r, t->slot[1], kind, squares, node);
      if (t->opcode == trees_op::negateop)
        for (int i = 0; i < k; ++i) r[i] = -r[i];
      else if (t->opcode == trees_op::square)
        for (int i = 0; i < k; ++i) r[i] *= r[i];
      return k;
    }
    case trees_op::addop:
    case trees_op::subop: {
      double b[Size];
      const uint16_t ka = walk<Size>(problem, r, t->slot[1], kind, squares, node);
      const uint16_t kb = walk<Size>(problem, b, t->slot[2], kind, squares, node);
      const double s = t->opcode == trees_op::addop ? 1 : -1;
      if (ka == kb) {
        for (int i = 0; i < ka; ++i) r[i] += s * b[i];
        return ka;
      }
      if (ka == 1) {
        const double a = r[0];
        for (int i = 0; i < kb; ++i) r[i] = a + s * b[i];
        return kb;
      }
      if (kb != 1) trapmismatch(problem, t, ka, kb);
      for (int i = 0; i < ka; ++i) r[i] += s * b[0];
      return ka;
    }
    default:
      if (t->opcode == kind) return node(t, r);
      break;
  }
  trapop(problem, t);
}

void clear(double* r, int n) {
  for (int i = 0; i < n; ++i) r[i] = 0;
}

// Adds w times the point's term (count k: 1 or n) to the n entries of r; other counts are
// the fatal message.
// Inlined into each of its loops: a call per quadrature point shows in the matrix loops.
[[gnu::always_inline]] inline void add_term(double* r, const double* v, int k, int n, double w,
                                            const char* mismatch, const char* where) {
  if (k == 1) {
    for (int i = 0; i < n; ++i) r[i] += w * v[0];
  } else {
    if (k != n) vem_fatal_in(mismatch, where);
    for (int i = 0; i < n; ++i) r[i] += w * v[i];
  }
}

const trees* integrand_of(const trees* t) {
  return t != nullptr && t->opcode == trees_op::integral ? t->slot[1] : t;
}

// The velocity at the point; a tree that is no vector is printed and fatal.
void velocity_at(pde* problem, const trees* velocity, treeval_point& pt, double v[3]) {
  if (treeval_eval_vec(problem, v, velocity, pt) != 1) {
    if (FILE* d = debug_stream()) trees_print_tree(d, velocity, "TUPV");
    vem_fatal_in("VECTOR EXPECTED", "treeval_upwind_galerkin");
  }
}

// The cell sums of upwinding: diffusivity and velocity integrated over the cell, and per
// axis the residual tested with the test functions' derivatives (rows of width cols).
struct upwind_sums {
  double d = 0;
  double v[3] = {0, 0, 0};
  double g[3][mmax];
};

// One quadrature point of the upwind loop: the cell sums, then the weighted residual
// entries res[0 .. k) spread over the test derivatives. cols is 1 for the residual, m for a matrix.
template <class Residual>
void upwind_point(pde* problem, upwind_sums& s, const trees* diffusion, const trees* velocity,
                  treeval_point& pt, basisfun_code test, uint16_t cols, double w,
                  Residual&& residual) {
  s.d += w * treeval_eval(problem, diffusion, pt);
  double v[3];
  velocity_at(problem, velocity, pt, v);
  double res[nmax];
  const uint16_t k = residual(res);
  const int dim = problem->dim;
  for (int a = 0; a < dim && a < 3; ++a) {
    s.v[a] += w * v[a];
    const uint8_t label[4] = {static_cast<uint8_t>(a + 1), 0, 0, 0};
    double g[nmax];
    const uint16_t n = test_vector(problem, g, label, test, pt);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < cols; ++j) s.g[a][i * cols + j] += g[i] * res[k == 1 ? 0 : j];
  }
}

// result = upweight(cell sums) scale (V . G), entries 0 .. count.
void upwind_result(pde* problem, double* result, const upwind_sums& s, const trees* size,
                   treeval_point& pt, double scale, int count) {
  const double h =
      size != nullptr ? treeval_eval(problem, size, pt) : std::sqrt(pt.cell->work.abs_det);
  const double tau = upweight(problem, s.d, s.v[0], s.v[1], s.v[2], h) * scale;
  const int dim = problem->dim;
  for (int e = 0; e < count; ++e) {
    double sum = 0;
    for (int a = 0; a < dim && a < 3; ++a) sum += s.v[a] * s.g[a][e];
    result[e] = tau * sum;
  }
}

// Whether integral node t over f tests with exactly the functions f stands for: f is a
// febasis leaf with the integral's first-derivative label (or none), and both codes agree.
[[gnu::always_inline]] inline bool same_functions(const trees* f, const trees* t,
                                                  basisfun_code test, basisfun_code trial) {
  return f != nullptr && f->opcode == trees_op::febasis && test == trial &&
         test != basisfun_code::no_basis && f->value_tag == trees_valuetag::scalar &&
         f->dlabel[0] == t->dlabel[0] && f->dlabel[0] <= 3 && f->dlabel[1] == 0 &&
         t->dlabel[1] == 0;
}

// Whether t is a sum of gradient integrals of the test functions against the same trial
// functions: nodes eval_vj walks, with neither coordinates nor values that vary by point.
bool gradient_form(const trees* t, basisfun_code test, basisfun_code trial) {
  if (t == nullptr) return false;
  switch (t->opcode) {
    case trees_op::realzero:
    case trees_op::realval: return true;
    case trees_op::square:
    case trees_op::negateop:
    case trees_op::passive: return gradient_form(t->slot[1], test, trial);
    case trees_op::addop:
    case trees_op::subop:
      return gradient_form(t->slot[1], test, trial) && gradient_form(t->slot[2], test, trial);
    case trees_op::integral: return t->dlabel[0] >= 1 && same_functions(t->slot[1], t, test, trial);
    default: return false;
  }
}

// Whether eval_vj gives term the same value at each of the count points of the volume rule:
// a gradient form on a cell of fixed Jacobian whose table of local derivatives holds the
// same numbers at every point (the linear codes). Then the value at the first point serves
// them all, bit for bit.
bool same_at_every_point(const pde* problem, const trees* term, const treeval_point& pt,
                         basisfun_code test, basisfun_code trial, int count) {
  if (!reuse || pt.cell == nullptr || pt.side != 0 || pt.cell->work.varying_jacobian || count < 2 ||
      !basisfun_known(test))
    return false;
  // The table eval_vj reads its test vectors from, as rows_of finds it.
  const quature* q = problem->vquad[basisfun_index(test)];
  if (q == nullptr || q->tables[0].values == nullptr || q->tables[0].derivs == nullptr)
    return false;
  return q->tables[0].uniform_derivs && gradient_form(term, test, trial);
}

}  // namespace

void treeval_set_point_reuse(bool on) { reuse = on; }

// ---- Volume terms ------------------------------------------------------------------------

uint16_t eval_vg(pde* problem, double* result, const trees* term, treeval_point& point,
                 basisfun_code code) {
  auto integral = [&](const trees* t, double* r) {
    const double s = treeval_eval(problem, t->slot[1], point);
    const uint16_t k = test_vector(problem, r, t->dlabel, code, point);
    for (int i = 0; i < k; ++i) r[i] *= s;
    return k;
  };
  return walk<nmax>(problem, result, term, trees_op::integral, true, integral);
}

uint16_t treeval_vol_galerkin(pde* problem, double* result, const trees* term, treeval_point& point,
                              basisfun_code code) {
  const uint16_t n = count_of(code);
  clear(result, n);
  volume_loop(problem, point, [&](double w) {
    double v[nmax];
    const uint16_t k = eval_vg(problem, v, term, point, code);
    add_term(result, v, k, n, w, "ARRAY MISMATCH", "treeval_vol_galerkin");
  });
  return n;
}

// ---- Side factors ------------------------------------------------------------------------

double surf2(uint8_t selector, const elements_work& work, uint8_t side) {
  const double j11 = work.jac[0][0], j12 = work.jac[0][1];
  const double j21 = work.jac[1][0], j22 = work.jac[1][1];
  // The edge vector turned a quarter so that it points out of a counter-clockwise cell;
  // a clockwise one (negative determinant) turns it the other way.
  const double sense = j11 * j22 - j12 * j21 < 0 ? -1 : 1;
  double e[2], n[2];
  switch (side) {
    case 1:
      e[0] = j12;
      e[1] = j22;
      n[0] = -j22;
      n[1] = j12;
      break;
    case 2:
      e[0] = j11;
      e[1] = j21;
      n[0] = j21;
      n[1] = -j11;
      break;
    case 3:
      e[0] = j11 - j12;
      e[1] = j21 - j22;
      n[0] = j22 - j21;
      n[1] = j11 - j12;
      break;
    default: return 0;
  }
  switch (selector) {
    case 0: return std::sqrt(e[0] * e[0] + e[1] * e[1]);
    case 1: return sense * n[0];
    case 2: return sense * n[1];
    default: return 0;
  }
}

double surf3(uint8_t selector, const elements_work& work, uint8_t side) {
  double c[3][3];  // c[j] = column j + 1 of the Jacobian
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) c[j][i] = work.jac[i][j];
  auto cross = [](const double* a, const double* b, double* r) {
    r[0] = a[1] * b[2] - a[2] * b[1];
    r[1] = a[2] * b[0] - a[0] * b[2];
    r[2] = a[0] * b[1] - a[1] * b[0];
  };
  double n[3];
  cross(c[1], c[2], n);
  const double det = c[0][0] * n[0] + c[0][1] * n[1] + c[0][2] * n[2];
  // Face s spans from a point of it; the cross product's sign against the determinant
  // turns it away from vertex s, which lies opposite.
  double sense = det < 0 ? -1 : 1;
  switch (side) {
    case 1: sense = -sense; break;
    case 2: cross(c[0], c[2], n); break;
    case 3:
      cross(c[0], c[1], n);
      sense = -sense;
      break;
    case 4: {
      double a[3], b[3];
      for (int i = 0; i < 3; ++i) {
        a[i] = c[1][i] - c[0][i];
        b[i] = c[2][i] - c[0][i];
      }
      cross(a, b, n);
      break;
    }
    default: return 0;
  }
  // The cross product spans twice the face's area.
  if (selector == 0) return 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (selector > 3) return 0;
  return 0.5 * sense * n[selector - 1];
}

double treeval_side_factor(const pde* problem, uint8_t selector, const elements_work& work,
                           uint8_t side) {
  switch (problem->dim) {
    case 1: {
      // Side s is the end at the other vertex; local coordinate 1 grows towards vertex 1.
      if (side < 1 || side > 2) return 0;
      if (selector == 0) return 1;
      if (selector != 1) return 0;
      const double towards_vertex1 = work.jac[0][0] < 0 ? -1 : 1;
      return side == 1 ? -towards_vertex1 : towards_vertex1;
    }
    case 2: return surf2(selector, work, side);
    case 3: return surf3(selector, work, side);
    default: return 0;
  }
}

// ---- Surface terms -----------------------------------------------------------------------

double eval_sg(pde* problem, const trees* term, treeval_point& point) {
  auto bintegral = [&](const trees* t, double* r) {
    r[0] = treeval_eval(problem, t->slot[1], point) *
           treeval_side_factor(problem, t->dlabel[0], work_of(point), point.side);
    return uint16_t{1};
  };
  double v = 0;
  walk<1>(problem, &v, term, trees_op::bintegral, false, bintegral);
  return v;
}

uint16_t treeval_surf_galerkin(pde* problem, double* result, const trees* term,
                               treeval_point& point, basisfun_code code) {
  const uint16_t n = count_of(code);
  clear(result, n);
  surface_loop(problem, point, [&](double w) {
    const double v = w * eval_sg(problem, term, point);
    double phi[nmax];
    const uint16_t k = side_values(phi, code, point);
    for (int i = 0; i < k; ++i) result[i] += v * phi[i];
  });
  return n;
}

// ---- Element matrices --------------------------------------------------------------------

uint16_t eval_vj(pde* problem, double* result, const trees* term, treeval_point& point,
                 basisfun_code test, basisfun_code trial) {
  const uint16_t m = count_of(trial);
  auto integral = [&](const trees* t, double* r) {
    double tv[nmax], s[nmax];
    const uint16_t n = test_vector(problem, s, t->dlabel, test, point);
    const trees* f = t->slot[1];
    if (same_functions(f, t, test, trial)) {
      // The integrand is the trial function with the test function's own label: the
      // test vector is the trial vector.
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) r[i * m + j] = s[i] * s[j];
      return static_cast<uint16_t>(n * m);
    }
    const uint16_t mt = treeval_eval_ba(problem, tv, f, point, trial);
    if (mt == 1) {
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) r[i * m + j] = s[i] * tv[0];
    } else {
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) r[i * m + j] = s[i] * tv[j];
    }
    return static_cast<uint16_t>(n * m);
  };
  return walk<mmax>(problem, result, term, trees_op::integral, true, integral);
}

namespace {
// The matrix loop of a term the same at every point: its value at the first point weighted
// at each.
// The point is moved to the first rule point only, where the term is evaluated; the
// weights (the measure is the cell's) are added point by point as the volume loop adds them.
void once_per_cell(pde* problem, double* result, const trees* term, treeval_point& point,
                   basisfun_code test, basisfun_code trial, uint16_t nm) {
  const quature_rule rule = quature_vrule(problem->vrule);
  double v[mmax];
  at_point(point, rule.points[0], 1);
  const uint16_t k = eval_vj(problem, v, term, point, test, trial);
  const double measure = point.cell->work.measure;
  for (int q = 1; q <= rule.count; ++q)
    add_term(result, v, k, nm, rule.points[q - 1].weight * measure, "MATRIX MISMATCH",
             "treeval_vol_jacobian");
  point.qpoint = 0;
}

// The matrix loop evaluating the term at every point.
[[gnu::noinline]] void every_point(pde* problem, double* result, const trees* term,
                                   treeval_point& point, basisfun_code test, basisfun_code trial,
                                   uint16_t nm) {
  volume_loop(problem, point, [&](double w) {
    double v[mmax];
    const uint16_t k = eval_vj(problem, v, term, point, test, trial);
    add_term(result, v, k, nm, w, "MATRIX MISMATCH", "treeval_vol_jacobian");
  });
}
}  // namespace

uint16_t treeval_vol_jacobian(pde* problem, double* result, const trees* term, treeval_point& point,
                              basisfun_code test, basisfun_code trial) {
  const uint16_t nm = static_cast<uint16_t>(count_of(test) * count_of(trial));
  clear(result, nm);
  if (same_at_every_point(problem, term, point, test, trial, quature_vrule(problem->vrule).count)) {
    once_per_cell(problem, result, term, point, test, trial, nm);
  } else {
    every_point(problem, result, term, point, test, trial, nm);
  }
  return nm;
}

uint16_t eval_sj(pde* problem, double* result, const trees* term, treeval_point& point,
                 basisfun_code trial) {
  auto bintegral = [&](const trees* t, double* r) {
    const uint16_t k = treeval_eval_ba(problem, r, t->slot[1], point, trial);
    const double f = treeval_side_factor(problem, t->dlabel[0], work_of(point), point.side);
    for (int j = 0; j < k; ++j) r[j] *= f;
    return k;
  };
  return walk<nmax>(problem, result, term, trees_op::bintegral, false, bintegral);
}

uint16_t treeval_surf_jacobian(pde* problem, double* result, const trees* term,
                               treeval_point& point, basisfun_code test, basisfun_code trial) {
  const uint16_t m = count_of(trial);
  const uint16_t nm = static_cast<uint16_t>(count_of(test) * m);
  clear(result, nm);
  surface_loop(problem, point, [&](double w) {
    double tv[nmax], phi[nmax];
    const uint16_t k = eval_sj(problem, tv, term, point, trial);
    if (k != 1 && k != m) vem_fatal_in("MATRIX MISMATCH", "treeval_surf_jacobian");
    const uint16_t n = side_values(phi, test, point);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < m; ++j) result[i * m + j] += w * phi[i] * tv[k == 1 ? 0 : j];
  });
  return nm;
}

// ---- Upwinding ---------------------------------------------------------------------------

double upweight(const pde* problem, double d, double vx, double vy, double vz, double h) {
  const double v = std::sqrt(vx * vx + vy * vy + vz * vz);
  const double vh = v * h;
  // No flow, or a cell of no size: nothing to upwind (also where |D| = 0 would give 0/0).
  if (v == 0 || vh == 0) return 0;
  const double ad = std::fabs(d);
  double w;
  if (vh > 10 * ad) {
    w = 1 - 2 * ad / vh;
  } else {
    const double a = std::fabs(0.5 * vh / d);  // the cell Peclet number; d != 0 here
    if (a < 0.1) {
      w = (a / 3) * (1 - a * a / 15);
    } else {
      const double e = std::exp(2 * a);
      w = (e + 1) / (e - 1) - 1 / a;
    }
  }
  const int dim = problem->dim > 0 ? problem->dim : 1;
  return problem->sym->opt.upfactor * h * w / (2 * dim * v);
}

uint16_t treeval_upwind_galerkin(pde* problem, double* result, const trees* residual,
                                 const trees* diffusion, const trees* velocity, const trees* size,
                                 treeval_point& point, basisfun_code code, double scale) {
  const uint16_t n = count_of(code);
  const trees* r = integrand_of(residual);
  upwind_sums s;
  for (auto& g : s.g) clear(g, n);
  volume_loop(problem, point, [&](double w) {
    upwind_point(problem, s, diffusion, velocity, point, code, 1, w, [&](double* res) {
      res[0] = w * treeval_eval(problem, r, point);
      return uint16_t{1};
    });
  });
  upwind_result(problem, result, s, size, point, scale, n);
  return n;
}

uint16_t treeval_upwind_jacobian(pde* problem, double* result, const trees* residual,
                                 const trees* diffusion, const trees* velocity, const trees* size,
                                 treeval_point& point, basisfun_code test, basisfun_code trial,
                                 double scale) {
  const uint16_t m = count_of(trial);
  const uint16_t nm = static_cast<uint16_t>(count_of(test) * m);
  const trees* r = integrand_of(residual);
  upwind_sums s;
  for (auto& g : s.g) clear(g, nm);
  volume_loop(problem, point, [&](double w) {
    upwind_point(problem, s, diffusion, velocity, point, test, m, w, [&](double* res) {
      const uint16_t k = treeval_eval_ba(problem, res, r, point, trial);
      for (int j = 0; j < k; ++j) res[j] *= w;
      return k;
    });
  });
  upwind_result(problem, result, s, size, point, scale, nm);
  return nm;
}

// ---- Integrals ---------------------------------------------------------------------------

double treeval_vol_integrate(pde* problem, const trees* tree, treeval_point& point) {
  double sum = 0;
  volume_loop(problem, point, [&](double w) { sum += w * treeval_eval(problem, tree, point); });
  return sum;
}

double treeval_surf_integrate(pde* problem, const trees* tree, treeval_point& point) {
  double sum = 0;
  surface_loop(problem, point, [&](double w) {
    const double measure = treeval_side_factor(problem, 0, work_of(point), point.side);
    sum += w * measure * treeval_eval(problem, tree, point);
  });
  return sum;
}
