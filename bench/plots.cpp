// Plot meshes of a 2D mesh of about 200,000 triangles, 3- and 6-node: one build selects the
// cells, copies them into the plot mesh and builds its cell finder; look-ups find the plot
// cell of random points. Target: a build under 0.05 s (4 million cells a second).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "fem/basisfun.h"
#include "fem/quature.h"
#include "mesh/meshes.h"
#include "plots/pgrid2.h"
#include "plots/plot.h"
#include "plots/trimesh.h"
#include "problem/pdedat.h"
#include "runtime/vem_alloc.h"

namespace {

void cell(meshes& m, basisfun_code b, std::initializer_list<int32_t> nodes) {
  m.basis = m.new_basis = b;
  const int32_t c = meshes_new_cell(m);
  meshes_cell& r = m.cells(c);
  r.basis = b;
  r.mt = 1;
  int k = 1;
  for (int32_t n : nodes) r.nodes(k++) = n;
}

// n x n squares of two triangles each over the unit square; for 6 nodes the midside nodes
// sit on the half-step grid.
meshes* triangles(int n, bool six) {
  meshes* m = meshes_new();
  const int s = six ? 2 : 1, row = s * n + 1;
  const double h = 1.0 / (s * n);
  for (int j = 0; j < row; ++j)
    for (int i = 0; i < row; ++i) meshes_new_node(*m, i * h, j * h, 0);
  auto id = [&](int i, int j) { return 1 + i + j * row; };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int a = s * i, b = s * j;
      if (!six) {
        cell(*m, basisfun_code::tri3, {id(a, b), id(a + 1, b), id(a + 1, b + 1)});
        cell(*m, basisfun_code::tri3, {id(a, b), id(a + 1, b + 1), id(a, b + 1)});
      } else {
        cell(*m, basisfun_code::tri6, {id(a, b), id(a + 2, b), id(a + 2, b + 2), id(a + 2, b + 1),
                                       id(a + 1, b + 1), id(a + 1, b)});
        cell(*m, basisfun_code::tri6, {id(a, b), id(a + 2, b + 2), id(a, b + 2), id(a + 1, b + 2),
                                       id(a, b + 1), id(a + 1, b + 1)});
      }
    }
  return m;
}

struct setup {
  pde problem{};
  plot_domain domain{};
  explicit setup(bool six) {
    quature_init_quadrature();
    basisfun_node_coords();
    trimesh_register();
    problem.dim = 2;
    problem.mesh = triangles(317, six);  // 200,978 cells
    const double box[6] = {0, 0, 0, 1, 1, 0};
    for (int k = 0; k < 6; ++k) domain.box[k] = box[k];
  }
  ~setup() {
    plot_domain_table t{};
    plot_one_more(t);
    t(1) = domain;
    plot_free(t);
    meshes_release(problem.mesh, 1);
  }
  void build() {
    domain.valid = 0;
    pgrid2_validate_plot_mesh(&problem, domain);
    trimesh_build_tfinder(domain.tmeshes);
  }
};

void BM_PlotMeshBuild(benchmark::State& state) {
  setup s(state.range(0) == 6);
  for (auto _ : state) s.build();
  const double cells = static_cast<double>(trimesh_cells(trimesh_at(s.domain.tmeshes, 1)));
  state.counters["cells"] = cells;
  state.counters["cells/s"] = benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PlotMeshLookup(benchmark::State& state) {
  setup s(state.range(0) == 6);
  s.build();
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<pointd> points(4096);
  for (pointd& p : points) p = {u(rng), u(rng)};
  size_t i = 0;
  int64_t found = 0;
  const int64_t bytes = vem_xmem;
  for (auto _ : state) found += trimesh_find_tcell(s.domain.tmeshes, points[i++ & 4095], 0) > 0;
  if (vem_xmem != bytes) state.SkipWithError("the look-ups allocated");
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_PlotMeshBuild)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotMeshLookup)->Arg(3)->Arg(6);
