// Benchmarks of the cell integrands: element residuals and element matrices of
// -div(grad u) = 1 and of -div(grad u) + b . grad u = 1 on straight P1 and P2 triangles and
// P2 tetrahedra with the problem's own quadrature rules, as cells per second, on a cell
// the mesh has localized (its Jacobian at the centroid is the localization's, timed with
// the mesh). One P1 case also computes that Jacobian per cell, to compare with the
// hand-written P1 element stiffness matrix timed in the same run, which starts from the
// node coordinates.
#include <benchmark/benchmark.h>

#include <cmath>

#include "base/math.h"
#include "fem/elements.h"
#include "fem/quature.h"
#include "problem/pdedat.h"
#include "symbolic/symdat.h"
#include "symbolic/trees.h"
#include "symbolic/treeval_cell.h"

namespace {

trees* node(trees_op op, trees* a = nullptr, trees* b = nullptr) {
  trees* t = trees_new(op);
  t->slot[1] = a;
  t->slot[2] = b;
  return t;
}
trees* num(double v) { return trees_new_real(v); }
trees* labelled(trees* t, int label) {
  t->dlabel[0] = static_cast<uint8_t>(label);
  return t;
}
trees* integral(trees* f, int label) { return labelled(node(trees_op::integral, f), label); }
trees* u(int label) {
  trees* t = trees_new(trees_op::varble);
  t->index = 1;
  return labelled(t, label);
}
trees* phi(basisfun_code code, int label) {
  trees* t = trees_new(trees_op::febasis);
  t->index = static_cast<int32_t>(code);
  return labelled(t, label);
}

// The sum over axes of integral(f(a); a), plus b . (f(1), f(2), ...) tested with the test
// function itself when convection is on, minus the source 1 for a residual.
template <class F>
trees* form(int dim, bool convection, bool source, F&& f) {
  trees* t = integral(f(1), 1);
  for (int a = 2; a <= dim; ++a) t = node(trees_op::addop, t, integral(f(a), a));
  if (convection) {
    trees* c = node(trees_op::mulop, num(1), f(1));
    for (int a = 2; a <= dim; ++a)
      c = node(trees_op::addop, c, node(trees_op::mulop, num(a), f(a)));
    t = node(trees_op::addop, t, integral(c, 0));
  }
  if (source) t = node(trees_op::subop, t, integral(num(1), 0));
  return t;
}

struct cell_case {
  pde* problem = nullptr;
  elements_context cell{};
  vector2d values{};
  treeval_point point{};
  basisfun_code code{};
  quature vtab{}, stab{};

  cell_case(basisfun_code c, int dim) : code(c) {
    math_register();
    symdat_register();
    quature_init_quadrature();
    basisfun_node_coords();
    problem = pdedat_new_pde("/tmp/bench_integrands.pde");
    problem->dim = static_cast<uint16_t>(dim);
    const int order = basisfun_order[basisfun_index(c)];
    problem->vrule = quature_vselect(dim, order, 0);
    problem->srule = quature_sselect(dim, order, 0);
    quature_vquad_basis(vtab.tables[0], static_cast<uint8_t>(problem->vrule), c);
    quature_squad_basis(stab.tables, static_cast<uint8_t>(problem->srule), c);
    problem->vquad[basisfun_index(c)] = &vtab;
    problem->squad[basisfun_index(c)] = &stab;
    vectorb_resize(problem->sym->varbasis, 1, 1);
    problem->sym->varbasis(1) = static_cast<uint8_t>(c);
    const double corners[4][3] = {
        {0.1, 0.2, 0.0}, {1.2, 0.3, 0.1}, {0.3, 1.1, 0.2}, {0.2, 0.3, 1.3}};
    const int n = basisfun_functions[basisfun_index(c)];
    double xyz[basisfun_max_functions][3] = {};
    vector2d_resize(values, 1, 1);
    vectord_resize(values(1), n, n);
    for (int k = 0; k < n; ++k) {
      for (int i = 0; i < 3; ++i)
        for (int v = 0; v <= dim; ++v)
          xyz[k][i] += basisfun_node_lists[basisfun_index(c)].points[k].l[v] * corners[v][i];
      cell.nodes[k] = k + 1;
      values(1)(k + 1) = 1 + xyz[k][0] * xyz[k][1];
    }
    elements_localize(cell.work, xyz, c, c);
    // As the mesh localizes: only curved-capable (higher-order) cells vary.
    cell.work.varying_jacobian = order > 1 ? 1 : 0;
    point.cell = &cell;
    point.values = &values;
  }
  ~cell_case() {
    quature_free_table(vtab.tables[0]);
    for (quature_table& t : stab.tables) quature_free_table(t);
    problem->vquad[basisfun_index(code)] = nullptr;
    problem->squad[basisfun_index(code)] = nullptr;
    vector2d_free(values, 1);
    pdedat_free_pde(problem);
  }
  cell_case(const cell_case&) = delete;
  cell_case& operator=(const cell_case&) = delete;
};

void cells_per_second(benchmark::State& state) {
  state.counters["cells/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void element(benchmark::State& state, basisfun_code code, int dim, bool convection, bool matrix,
             bool jacobian = false) {
  cell_case c(code, dim);
  trees* t = matrix ? form(dim, convection, false, [&](int a) { return phi(code, a); })
                    : form(dim, convection, true, [&](int a) { return u(a); });
  double out[400];
  const double centroid[5] = {0.25, 0.25, dim == 2 ? 0.5 : 0.25, dim == 2 ? 0 : 0.25, 0};
  for (auto _ : state) {
    if (jacobian) elements_jacobian(centroid, c.cell.work);
    if (matrix) {
      treeval_vol_jacobian(c.problem, out, t, c.point, code, code);
    } else {
      treeval_vol_galerkin(c.problem, out, t, c.point, code);
    }
    benchmark::DoNotOptimize(out);
  }
  cells_per_second(state);
  trees_free(t);
}

// The P1 triangle stiffness matrix written out: gradients of the barycentric coordinates
// from the node coordinates, then area times their dot products.
void BM_hand_p1_matrix(benchmark::State& state) {
  double xyz[3][2] = {{0.1, 0.2}, {1.2, 0.3}, {0.3, 1.1}};
  double k[9];
  for (auto _ : state) {
    benchmark::DoNotOptimize(xyz);
    const double x13 = xyz[0][0] - xyz[2][0], y13 = xyz[0][1] - xyz[2][1];
    const double x23 = xyz[1][0] - xyz[2][0], y23 = xyz[1][1] - xyz[2][1];
    const double det = x13 * y23 - x23 * y13;
    const double r = 1 / det;
    const double g[3][2] = {
        {y23 * r, -x23 * r}, {-y13 * r, x13 * r}, {(y13 - y23) * r, (x23 - x13) * r}};
    const double area = 0.5 * std::fabs(det);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) k[i * 3 + j] = area * (g[i][0] * g[j][0] + g[i][1] * g[j][1]);
    benchmark::DoNotOptimize(k);
  }
  cells_per_second(state);
}

void BM_poisson_residual_tri3(benchmark::State& s) {
  element(s, basisfun_code::tri3, 2, false, false);
}
void BM_poisson_matrix_tri3(benchmark::State& s) {
  element(s, basisfun_code::tri3, 2, false, true);
}
void BM_poisson_matrix_tri3_with_jacobian(benchmark::State& s) {
  element(s, basisfun_code::tri3, 2, false, true, true);
}
void BM_poisson_residual_tri6(benchmark::State& s) {
  element(s, basisfun_code::tri6, 2, false, false);
}
void BM_poisson_matrix_tri6(benchmark::State& s) {
  element(s, basisfun_code::tri6, 2, false, true);
}
void BM_poisson_residual_tet10(benchmark::State& s) {
  element(s, basisfun_code::tet10, 3, false, false);
}
void BM_poisson_matrix_tet10(benchmark::State& s) {
  element(s, basisfun_code::tet10, 3, false, true);
}
void BM_convdiff_residual_tri3(benchmark::State& s) {
  element(s, basisfun_code::tri3, 2, true, false);
}
void BM_convdiff_matrix_tri3(benchmark::State& s) {
  element(s, basisfun_code::tri3, 2, true, true);
}
void BM_convdiff_residual_tri6(benchmark::State& s) {
  element(s, basisfun_code::tri6, 2, true, false);
}
void BM_convdiff_matrix_tri6(benchmark::State& s) {
  element(s, basisfun_code::tri6, 2, true, true);
}
void BM_convdiff_residual_tet10(benchmark::State& s) {
  element(s, basisfun_code::tet10, 3, true, false);
}
void BM_convdiff_matrix_tet10(benchmark::State& s) {
  element(s, basisfun_code::tet10, 3, true, true);
}

}  // namespace

BENCHMARK(BM_hand_p1_matrix);
BENCHMARK(BM_poisson_residual_tri3);
BENCHMARK(BM_poisson_matrix_tri3);
BENCHMARK(BM_poisson_matrix_tri3_with_jacobian);
BENCHMARK(BM_poisson_residual_tri6);
BENCHMARK(BM_poisson_matrix_tri6);
BENCHMARK(BM_poisson_residual_tet10);
BENCHMARK(BM_poisson_matrix_tet10);
BENCHMARK(BM_convdiff_residual_tri3);
BENCHMARK(BM_convdiff_matrix_tri3);
BENCHMARK(BM_convdiff_residual_tri6);
BENCHMARK(BM_convdiff_matrix_tri6);
BENCHMARK(BM_convdiff_residual_tet10);
BENCHMARK(BM_convdiff_matrix_tet10);
