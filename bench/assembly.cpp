// The layout of a steady P2 system (quadratic triangles over the unit square, one variable,
// with and without renumbering), and the block scatter of every cell's 6 x 6 element matrix into the link
// matrix, as an assembly does once per variable pair.
#include <benchmark/benchmark.h>

#include <map>

#include "assembly/loading.h"
#include "base/math.h"
#include "domain/domain.h"
#include "fem/basisfun.h"
#include "fem/quature.h"
#include "mesh/meshes.h"
#include "problem/pdedat.h"
#include "symbolic/symdat.h"

namespace {

// n x n squares of two six-node triangles each, midside nodes shared.
void grid_tri6(meshes& m, int n) {
  const double h = 1.0 / n;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) meshes_new_node(m, i * h, j * h, 0);
  auto id = [&](int i, int j) { return 1 + i + j * (n + 1); };
  std::map<std::pair<int32_t, int32_t>, int32_t> mid;
  auto middle = [&](int32_t a, int32_t b) {
    auto key = std::minmax(a, b);
    auto it = mid.find(key);
    if (it != mid.end()) return it->second;
    return mid[key] = meshes_new_node(m, (m.nodes(a).x + m.nodes(b).x) / 2,
                                      (m.nodes(a).y + m.nodes(b).y) / 2, 0);
  };
  const basisfun_points& ref = basisfun_node_lists[basisfun_index(basisfun_code::tri6)];
  m.basis = m.new_basis = basisfun_code::tri6;
  auto cell = [&](int32_t a, int32_t b, int32_t c) {
    const int32_t v[3] = {a, b, c};
    int32_t nodes[6] = {a, b, c, 0, 0, 0};
    for (int k = 3; k < 6; ++k) {
      int32_t ends[2], found = 0;
      for (int i = 0; i < 3; ++i)
        if (ref.points[k].l[i] > 0.25) ends[found++] = v[i];
      nodes[k] = middle(ends[0], ends[1]);
    }
    const int32_t made = meshes_new_cell(m);
    m.cells(made).basis = basisfun_code::tri6;
    m.cells(made).region = 1;
    for (int k = 0; k < 6; ++k) {
      m.cells(made).nodes(k + 1) = nodes[k];
      meshes_new_nodecell(m, nodes[k], made);
    }
  };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      cell(id(i, j), id(i + 1, j), id(i + 1, j + 1));
      cell(id(i, j), id(i + 1, j + 1), id(i, j + 1));
    }
}

pde* problem_of(int n, bool reorder) {
  math_register();
  symdat_register();
  domain_register_part();
  meshes_register_part();
  quature_init_quadrature();
  basisfun_node_coords();
  pde* p = pdedat_new_pde("/tmp/bench_assembly.pde");
  p->nvars = 1;
  p->dim = 2;
  p->basis = static_cast<uint8_t>(basisfun_index(basisfun_code::tri6));
  p->reorder = reorder ? 1 : 0;
  p->symmetric = 1;
  grid_tri6(*p->mesh, n);
  return p;
}

void Layout(benchmark::State& state) {
  pde* p = problem_of(static_cast<int>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) loading_map_matrix(p, 1);
  state.counters["nodes"] = p->mesh->nodes.count;
  state.counters["nonzeros"] = [&] {
    double nnz = 0;
    for (int32_t i = 1; i <= p->sparse.jacobian->length; ++i) nnz += p->sparse.jacobian->row(i).length;
    return nnz;
  }();
  pdedat_free_pde(p);
}
// Second argument: renumbered (1) or not (0).
BENCHMARK(Layout)->Args({100, 0})->Args({300, 0})->Args({100, 1})->Args({300, 1})->Unit(benchmark::kMillisecond);

void Scatter(benchmark::State& state) {
  pde* p = problem_of(static_cast<int>(state.range(0)), true);
  loading_map_matrix(p, 1);
  meshes& m = *p->mesh;
  double values[36];
  for (int k = 0; k < 36; ++k) values[k] = 1.0 / (k + 1);
  elements_context cell{};
  for (auto _ : state)
    for (int32_t c = 1; c <= m.cells.count; ++c) {
      for (int k = 0; k < 6; ++k) cell.nodes[k] = m.cells(c).nodes(k + 1);
      benchmark::DoNotOptimize(loading_load_cell_block(*p->sparse.link, 6, 6, cell, values));
    }
  state.SetItemsProcessed(state.iterations() * m.cells.count);
  pdedat_free_pde(p);
}
BENCHMARK(Scatter)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
