// Regrids of a triangle mesh of about 1,000 cells on a singular error field (cell area over
// the distance to the middle of the square) until it holds about the target count of
// cells; the split limit halves after each regrid. Reported: cells made per second of
// regridding (the error field is recomputed outside the timed part).
#include <benchmark/benchmark.h>

#include <cmath>

#include "fem/basisfun.h"
#include "fem/quature.h"
#include "mesh/mesh2.h"
#include "mesh/meshes.h"
#include "solve/refiner.h"

namespace {

meshes* square(int n) {
  meshes* m = meshes_new();
  m->basis = m->new_basis = basisfun_code::tri3;
  const double h = 1.0 / n;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) meshes_new_node(*m, i * h, j * h, 0);
  auto id = [&](int i, int j) { return 1 + i + j * (n + 1); };
  auto cell = [&](int32_t a, int32_t b, int32_t c) {
    const int32_t k = meshes_new_cell(*m);
    meshes_cell& r = m->cells(k);
    r.basis = basisfun_code::tri3;
    r.region = 1;
    r.nodes(1) = a, r.nodes(2) = b, r.nodes(3) = c;
    for (int32_t v : {a, b, c}) meshes_new_nodecell(*m, v, k);
  };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      cell(id(i, j), id(i + 1, j), id(i + 1, j + 1));
      cell(id(i, j), id(i + 1, j + 1), id(i, j + 1));
    }
  mesh2_resolve_nabors2(*m, 0);
  return m;
}

void singular_errors(meshes& m) {
  for (int32_t c = 1; c <= m.cells.count; ++c) {
    meshes_cell& r = m.cells(c);
    if (!r.alive) continue;
    meshes_set_centroid(m, c);
    const double d = std::hypot(r.centroid[0] - 0.5, r.centroid[1] - 0.5);
    r.error = meshes_cell_area(m, c) / (d + 1e-4);
  }
}

void BM_Regrid(benchmark::State& state) {
  quature_init_quadrature();
  basisfun_node_coords();
  const int32_t target = static_cast<int32_t>(state.range(0));
  int64_t made = 0;
  for (auto _ : state) {
    state.PauseTiming();
    meshes* m = square(22);
    const int32_t start = m->cells.count;
    vectorvd none{};
    double limit = 2e-3;
    state.ResumeTiming();
    while (m->cells.count - m->deleted_cells < target) {
      state.PauseTiming();
      singular_errors(*m);
      state.ResumeTiming();
      refiner_refine(nullptr, *m, limit, 0.01 * limit, 50000000, none, 1);
      limit *= 0.5;
    }
    state.PauseTiming();
    made += m->cells.count - m->deleted_cells - start;
    meshes_release(m, 1);
    state.ResumeTiming();
  }
  state.counters["cells_made_per_s"] =
      benchmark::Counter(static_cast<double>(made), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_Regrid)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
