// Benchmarks of the finite element kernel per quadrature point: basis values and local
// derivatives, and the geometry of a cell (Jacobian, global derivatives, point location).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "fem/basisfun.h"
#include "fem/elements.h"
#include "fem/quature.h"

using enum basisfun_code;

namespace {

// The tables are built once per process, by the initializer of a static; later calls only pass
// through. Every benchmark calls this first because the rules and node lists are read straight
// afterwards.
void start() {
  static const bool built = [] {
    quature_init_quadrature();
    basisfun_node_coords();
    return true;
  }();
  (void)built;
}

// A volume rule of the code's dimension: five-point lines, the seven-point triangle rule,
// the fifteen-point tetrahedron rule.
uint8_t rule_number(basisfun_code code) {
  int dim = basisfun_dimension[basisfun_index(code)];
  return dim == 1 ? 3 : dim == 2 ? 8 : 11;
}
quature_rule rule_for(basisfun_code code) { return quature_vrule(rule_number(code)); }

const basisfun_code codes[] = {lin2, lin4, tri3, tri6, tri9, tri10, tet4, tet10, tet20};

void codes_arg(benchmark::internal::Benchmark* b) {
  // The benchmark argument is the table index of a code; each benchmark turns it back with
  // basisfun_code_of.
  for (basisfun_code c : codes) b->Arg(basisfun_index(c));
}

void label(benchmark::State& state, basisfun_code code, int points) {
  const char* name = basisfun_names + 8 * basisfun_index(code);
  // Names sit in fields of eight characters, and a full field has no terminator, so the length is
  // capped at 8.
  state.SetLabel(std::string(name, strnlen(name, 8)));
  state.SetItemsProcessed(state.iterations() * points);
}

// A straight cell of the code on the reference simplex scaled by 2.
void reference_cell(elements_work& w, basisfun_code code) {
  w = elements_work{};
  w.basis = code;
  // Set for every code above first order, whose Jacobian changes from point to point.
  w.varying_jacobian = basisfun_order[basisfun_index(code)] > 1;
  int dim = basisfun_dimension[basisfun_index(code)];
  for (int k = 0; k < basisfun_functions[basisfun_index(code)]; ++k) {
    const double* L = basisfun_node_lists[basisfun_index(code)].points[k].l;
    // L[dim] is the last barycentric coordinate. The product term is zero at the corners, so
    // first-order cells are exactly the simplex scaled by 2, while inner and side nodes of higher
    // orders shift: at L[i] = L[dim] = 0.5 the coordinate is 1 + 0.025, which bends the cell.
    for (int i = 0; i < dim; ++i) w.node_xyz[k][i] = 2 * L[i] + 0.1 * L[i] * L[dim];
  }
}

void BM_BasisValues(benchmark::State& state) {
  start();
  basisfun_code code = basisfun_code_of(static_cast<uint8_t>(state.range(0)));
  quature_rule r = rule_for(code);
  // Twenty places fit the largest code in the list, tet20; smaller codes fill only the front.
  double v[20];
  for (auto _ : state)
    for (int p = 0; p < r.count; ++p) {
      basisfun_basis(v, code, r.points[p].lc);
      benchmark::DoNotOptimize(v);
    }
  label(state, code, r.count);
}
BENCHMARK(BM_BasisValues)->Apply(codes_arg);

void BM_BasisSingleValue(benchmark::State& state) {
  start();
  basisfun_code code = basisfun_code_of(static_cast<uint8_t>(state.range(0)));
  // The tri10 argument runs as tri9 here. The switch comes before the rule, the function count and
  // the label are taken, so all of them describe tri9.
  if (code == tri10) code = tri9;
  quature_rule r = rule_for(code);
  int n = basisfun_functions[basisfun_index(code)];
  for (auto _ : state)
    for (int p = 0; p < r.count; ++p)
      for (int k = 1; k <= n; ++k)
        benchmark::DoNotOptimize(basisfun_basis(k, code, r.points[p].lc));
  // An item is one function at one point, so the rate is not directly comparable with that of
  // BM_BasisValues, where an item is a whole point.
  label(state, code, r.count * n);
}
BENCHMARK(BM_BasisSingleValue)->Apply(codes_arg);

void BM_BasisFirstDerivatives(benchmark::State& state) {
  start();
  basisfun_code code = basisfun_code_of(static_cast<uint8_t>(state.range(0)));
  quature_rule r = rule_for(code);
  double d[3][20];
  for (auto _ : state)
    for (int p = 0; p < r.count; ++p) {
      basisfun_basis_p(d, code, r.points[p].lc);
      benchmark::DoNotOptimize(d);
    }
  label(state, code, r.count);
}
BENCHMARK(BM_BasisFirstDerivatives)->Apply(codes_arg);

void BM_BasisSecondDerivatives(benchmark::State& state) {
  start();
  basisfun_code code = basisfun_code_of(static_cast<uint8_t>(state.range(0)));
  quature_rule r = rule_for(code);
  double s[6][20];
  int dim = basisfun_dimension[basisfun_index(code)];
  for (auto _ : state)
    for (int p = 0; p < r.count; ++p) {
      const double* L = r.points[p].lc;
      // The number of distinct second derivatives grows with the dimension: one on a line, three
      // in a triangle, six in a tetrahedron. That is why s has six rows.
      if (dim == 1) basisfun_basis_pp1(s[0], code, L);
      if (dim == 2) basisfun_basis_pp2(s[0], s[1], s[2], code, L);
      if (dim == 3) basisfun_basis_pp3(s[0], s[1], s[2], s[3], s[4], s[5], code, L);
      benchmark::DoNotOptimize(s);
    }
  label(state, code, r.count);
}
BENCHMARK(BM_BasisSecondDerivatives)->Apply(codes_arg);

// What assembly does at each point of a curved cell: the Jacobian there, then the global
// derivatives of the basis from the tabulated local ones.
void BM_JacobianAndGlobalDerivatives(benchmark::State& state) {
  start();
  basisfun_code code = basisfun_code_of(static_cast<uint8_t>(state.range(0)));
  quature_rule r = rule_for(code);
  quature_table t{};
  // The table is made with the same rule number as r, so t.derivs[p] belongs to r.points[p]. It is
  // filled outside the loop and only read inside it.
  quature_vquad_basis(t, rule_number(code), code);
  elements_work w;
  reference_cell(w, code);
  int dim = basisfun_dimension[basisfun_index(code)];
  double gx[20], gy[20], gz[20];
  for (auto _ : state)
    for (int p = 0; p < r.count; ++p) {
      // Has to come first at each point: the global derivatives below are formed from the geometry
      // it leaves in w.
      elements_jacobian(r.points[p].lc, w);
      elements_basisx(gx, code, t.derivs[p], w);
      if (dim > 1) elements_basisy(gy, code, t.derivs[p], w);
      if (dim > 2) elements_basisz(gz, code, t.derivs[p], w);
      benchmark::DoNotOptimize(gx);
      benchmark::DoNotOptimize(gy);
      benchmark::DoNotOptimize(gz);
      benchmark::DoNotOptimize(w.measure);
    }
  label(state, code, r.count);
  quature_free_table(t);
}
BENCHMARK(BM_JacobianAndGlobalDerivatives)->Apply(codes_arg);

// Global position of a local point and its location back (iterative for curved cells).
void BM_GlobalLocalRoundTrip(benchmark::State& state) {
  start();
  basisfun_code code = basisfun_code_of(static_cast<uint8_t>(state.range(0)));
  quature_rule r = rule_for(code);
  elements_work w;
  reference_cell(w, code);
  // Prepares w once, at the centroid, before the timed loop. The centroid table starts with
  // dimension one, hence the minus 1.
  elements_jacobian(basisfun_centroids[basisfun_dimension[basisfun_index(code)] - 1].l, w);
  double x[3], L[5];
  for (auto _ : state)
    for (int p = 0; p < r.count; ++p) {
      elements_get_gcoords(x, r.points[p].lc, w);
      // Takes the global point just computed from r.points[p], so the local coordinates found
      // should lead back to that quadrature point.
      elements_get_lcoords(L, x, w, 0.5);
      benchmark::DoNotOptimize(L);
    }
  label(state, code, r.count);
}
BENCHMARK(BM_GlobalLocalRoundTrip)->Apply(codes_arg);

// Value and gradient of a nodal field at each point.
void BM_InterpolateValueAndGradient(benchmark::State& state) {
  start();
  basisfun_code code = basisfun_code_of(static_cast<uint8_t>(state.range(0)));
  quature_rule r = rule_for(code);
  elements_work w;
  reference_cell(w, code);
  elements_jacobian(basisfun_centroids[basisfun_dimension[basisfun_index(code)] - 1].l, w);
  double u[20], g[3];
  // Nodal values 0, 0.1, 0.2 and so on differ from node to node, so the field is not constant. All
  // 20 are set, whatever number the code uses.
  for (int k = 0; k < 20; ++k) u[k] = 0.1 * k;
  for (auto _ : state)
    for (int p = 0; p < r.count; ++p) {
      benchmark::DoNotOptimize(elements_interpu(code, r.points[p].lc, w, u));
      elements_gradient(g, code, r.points[p].lc, w, u);
      benchmark::DoNotOptimize(g);
    }
  label(state, code, r.count);
}
BENCHMARK(BM_InterpolateValueAndGradient)->Apply(codes_arg);

}  // namespace
