// Point-finder queries at random points of triangle and tetrahedron meshes of about 20,000
// and 200,000 cells. A query copies one slab bit set and intersects it with one or two
// others (cells / 32 words each), then tests the candidates; nothing is allocated per query.
// Neighbours by position in the same meshes with every cell over nodes of its own, as a
// mesh read back from a file is: the time per cell stays flat as the mesh grows.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "domain/domain.h"
#include "fem/basisfun.h"
#include "fem/quature.h"
#include "mesh/extrude3.h"
#include "mesh/mesh2.h"
#include "mesh/mesh3.h"
#include "mesh/mesh3_nabors.h"
#include "mesh/meshes.h"
#include "mesh/mfinder.h"
#include "runtime/vem_alloc.h"
#include "symbolic/treeval.h"
#include "tests/mesh/kuhn.h"

namespace {

void cell(meshes& m, basisfun_code b, std::initializer_list<int32_t> nodes) {
  m.basis = m.new_basis = b;
  int32_t c = meshes_new_cell(m);
  m.cells(c).basis = b;
  int k = 1;
  for (int32_t n : nodes) m.cells(c).nodes(k++) = n;
}

// n x n squares of two triangles each over the unit square.
meshes* triangles(int n) {
  meshes* m = meshes_new();
  const double h = 1.0 / n;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) meshes_new_node(*m, i * h, j * h, 0);
  auto id = [&](int i, int j) { return 1 + i + j * (n + 1); };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      cell(*m, basisfun_code::tri3, {id(i, j), id(i + 1, j), id(i + 1, j + 1)});
      cell(*m, basisfun_code::tri3, {id(i, j), id(i + 1, j + 1), id(i, j + 1)});
    }
  return m;
}

// n^3 cubes of six tetrahedra each over the unit cube.
meshes* tetrahedra(int n) {
  meshes* m = meshes_new();
  m->dom = domain_new();
  m->owns_domain = 1;
  m->dom->dim3 = 1;
  const double h = 1.0 / n;
  for (int k = 0; k <= n; ++k)
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) meshes_new_node(*m, i * h, j * h, k * h, 0);
  kuhn_tetrahedra(n, [&](const int32_t* v) {
    cell(*m, basisfun_code::tet4, {v[0], v[1], v[2], v[3]});
  });
  return m;
}

void queries(benchmark::State& state, meshes* m, bool three_d) {
  quature_init_quadrature();
  basisfun_node_coords();
  mfinder_build_finder(*m);
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<std::array<double, 3>> points(4096);
  for (auto& p : points) p = {u(rng), u(rng), three_d ? u(rng) : 0};
  elements_context ctx{};
  treeval_point q{};
  q.cell = &ctx;
  size_t i = 0;
  int64_t found = 0;
  {
    q.x = q.y = q.z = 0.5;
    mfinder_find_cell(q, m, 0);  // sizes the scratch set once
  }
  const int64_t bytes = vem_xmem;
  for (auto _ : state) {
    const auto& p = points[i++ & 4095];
    q.x = p[0], q.y = p[1], q.z = p[2];
    found += mfinder_find_cell(q, m, 0) > 0;
  }
  if (vem_xmem != bytes) state.SkipWithError("the queries allocated");
  state.counters["cells"] = m->cells.count;
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
  meshes_release(m, 1);
}

void BM_FindTriangle(benchmark::State& state) {
  queries(state, triangles(static_cast<int>(state.range(0))), false);
}
void BM_FindTetrahedron(benchmark::State& state) {
  queries(state, tetrahedra(static_cast<int>(state.range(0))), true);
}

// The mesh with every cell over copies of its nodes.
meshes* taken_apart(meshes* m) {
  meshes* a = meshes_new();
  a->dom = m->dom;
  a->owns_domain = m->owns_domain;
  m->owns_domain = 0;
  for (int32_t c = 1; c <= m->cells.count; ++c) {
    const meshes_cell& r = m->cells(c);
    a->basis = a->new_basis = r.basis;
    const int32_t d = meshes_new_cell(*a);
    a->cells(d).basis = r.basis;
    for (int32_t i = 1; i <= r.nodes.length; ++i) {
      const meshes_node& n = m->nodes(r.nodes(i));
      a->cells(d).nodes(i) = meshes_new_node(*a, n.x, n.y, n.z, 0);
    }
  }
  meshes_release(m, 0);
  return a;
}

void by_position(benchmark::State& state, meshes* m, void (*resolve)(meshes&)) {
  quature_init_quadrature();
  basisfun_node_coords();
  for (auto _ : state) {
    state.PauseTiming();
    for (int32_t c = 1; c <= m->cells.count; ++c)
      for (int32_t& n : m->cells(c).nabor) n = 0;
    state.ResumeTiming();
    resolve(*m);
  }
  state.counters["cells"] = m->cells.count;
  state.SetItemsProcessed(state.iterations() * m->cells.count);
  meshes_release(m, 1);
}

void BM_TriangleNaborsByPosition(benchmark::State& state) {
  by_position(state, taken_apart(triangles(static_cast<int>(state.range(0)))),
              mesh2_resolve_table_nabors2);
}
void BM_TetrahedronNaborsByPosition(benchmark::State& state) {
  by_position(state, taken_apart(tetrahedra(static_cast<int>(state.range(0)))),
              mesh3_resolve_table_nabors3);
}

// The two-layer block: surfaces z = 0, 0.3 and 0.6 + 0.1 x over n x n squares of two
// triangles, studs graded at the base spacing. Tetrahedra made per second by the layer
// extrusion (surface nodes, studs, pruning and the prism cuts), about 3.7 n^3 of them.
double block_height(const void*, int s, double x, double) {
  return s == 1 ? 0.0 : s == 2 ? 0.3 : 0.6 + 0.1 * x;
}

// With `complete` the block is finished as the 3D driver finishes it: node-to-cell lists,
// neighbours, face ids and relaxation after the extrusion.
void layered_block(benchmark::State& state, bool complete) {
  const int n = static_cast<int>(state.range(0));
  meshes* base = triangles(n);
  for (int32_t c = 1; c <= base->cells.count; ++c)
    for (int k = 1; k <= 3; ++k) meshes_new_nodecell(*base, base->cells(c).nodes(k), c);
  mesh2_resolve_nabors2(*base, 0);
  const double h = 1.0 / n;
  extrude3_sheets sheets{3, block_height, nullptr, 0, 0, h, nullptr, nullptr, nullptr};
  std::vector<std::vector<int32_t>> top_of;
  int64_t made = 0;
  for (auto _ : state) {
    state.PauseTiming();
    meshes* m = meshes_new();
    for (int32_t k = 1; k <= base->nodes.count; ++k) {
      const meshes_node& p = base->nodes(k);
      const int32_t q = meshes_new_node(*m, p.x, p.y, 0, 0);
      m->nodes(q).value = static_cast<float>(h);
    }
    state.ResumeTiming();
    extrude3_layers(*m, *base, sheets, 1, top_of);
    if (complete) {
      meshpde3_resolve_nodecells3(*m);
      meshpde3_resolve_nabors3(*m);
      for (int32_t c = 1; c <= m->cells.count; ++c) mesh3_fix_bdid3(*m, c);
      mesh3_relax_mesh3(*m);
    }
    made += m->cells.count;
    state.PauseTiming();
    meshes_release(m, 1);
    state.ResumeTiming();
  }
  state.counters["tets"] = static_cast<double>(made) / static_cast<double>(state.iterations());
  state.counters["tets/s"] =
      benchmark::Counter(static_cast<double>(made), benchmark::Counter::kIsRate);
  meshes_release(base, 1);
}

void BM_ExtrudeTwoLayers(benchmark::State& state) { layered_block(state, false); }
void BM_LayeredBlockCompleted(benchmark::State& state) { layered_block(state, true); }

}  // namespace

BENCHMARK(BM_LayeredBlockCompleted)->Arg(30)->Arg(65)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtrudeTwoLayers)->Arg(30)->Arg(65)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TriangleNaborsByPosition)->Arg(100)->Arg(317)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TetrahedronNaborsByPosition)->Arg(15)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindTriangle)->Arg(100)->Arg(317);   // 20,000 and 200,978 cells
BENCHMARK(BM_FindTetrahedron)->Arg(15)->Arg(32);  // 20,250 and 196,608 cells
