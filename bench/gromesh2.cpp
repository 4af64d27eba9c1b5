// Triangles per second of the two-dimensional mesh generator on a prepared domain: the
// boundary nodes, the advancing front, then the swaps and the relaxation, at a uniform
// spacing chosen for about 20,000 and 200,000 triangles. Domains: the unit square, and a
// 3 x 1 rectangle with two circular holes and an arc for its right side. Each run also
// reports the least angle and the shares of angles below 30 and 20 degrees.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "domain/dfeature.h"
#include "domain/domain.h"
#include "domain/dominpde.h"
#include "fem/basisfun.h"
#include "fem/quature.h"
#include "graphics/windat.h"
#include "mesh/gromesh2.h"
#include "mesh/meshes.h"
#include "mesh/refine2.h"
#include "problem/pdedat.h"
#include "symbolic/formulas.h"
#include "symbolic/symdat.h"
#include "tests/windows_part.h"

namespace {

struct maker {
  domain& d;
  uint16_t at(double x, double y) const { return joints_make_joint(d.joints, x, y, d.bound); }
  uint16_t polygon(std::initializer_list<pointd> pts) const {
    const uint16_t l = edges_new_loop(d.loops);
    const pointd* p = pts.begin();
    const size_t n = pts.size();
    for (size_t i = 0; i < n; ++i)
      edges_add_to_loop(d.loops, l,
                        edges_make_line_edge(d.edges, d.joints, at(p[i].x, p[i].y),
                                             at(p[(i + 1) % n].x, p[(i + 1) % n].y), d.bound));
    return l;
  }
  int16_t arc(double x1, double y1, double x2, double y2, double cx, double cy) const {
    return edges_make_arc_edge(d.edges, d.joints, at(x1, y1), at(x2, y2), 0, edges_arc_about, cx,
                               cy, 0, 0, d.bound);
  }
  uint16_t circle(double cx, double cy, double r) const {
    const uint16_t l = edges_new_loop(d.loops);
    const double px[5] = {r, 0, -r, 0, r}, py[5] = {0, r, 0, -r, 0};
    for (int i = 0; i < 4; ++i)
      edges_add_to_loop(d.loops, l,
                        arc(cx + px[i], cy + py[i], cx + px[i + 1], cy + py[i + 1], cx, cy));
    return l;
  }
  void region(std::initializer_list<uint16_t> loops) const {
    const uint16_t r = regions_new_region(d.regions, regions_include, 0, 0);
    for (uint16_t l : loops) vectorn_one_more(d.regions(r).loops, l);
  }
};

pde* problem() {
  static pde* p = [] {
    quature_init_quadrature();
    basisfun_node_coords();
    symdat_register();
    domain_register_part();
    refine2_register();
    register_windows_part();
    pde* q = pdedat_new_pde("/tmp/quorvex_bench_front.pde");
    q->sym->defs = formulas_new();
    q->nvars = 1;
    pdedat_current = q;
    return q;
  }();
  return p;
}

// The domain of the case, its area and the extent that sets the spacing.
void build(domain& d, int kind) {
  domain_clear(&d);
  const maker m{d};
  if (kind == 0) {
    m.region({m.polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}})});
  } else {
    const uint16_t outer = edges_new_loop(d.loops);
    for (auto e : {edges_make_line_edge(d.edges, d.joints, m.at(0, 0), m.at(3, 0), d.bound),
                   m.arc(3, 0, 3, 1, 2.5, 0.5),
                   edges_make_line_edge(d.edges, d.joints, m.at(3, 1), m.at(0, 1), d.bound),
                   edges_make_line_edge(d.edges, d.joints, m.at(0, 1), m.at(0, 0), d.bound)})
      edges_add_to_loop(d.loops, outer, e);
    m.region({outer, m.circle(0.8, 0.5, 0.25), m.circle(1.9, 0.5, 0.25)});
  }
  joints_quantize(d.joints, d.bound);
  for (int32_t e = 1; e <= d.edges.count; ++e)
    if (d.edges(e).shape == edges_line) edges_make_line_params(d.edges(e), d.joints);
  domain_bound_regions(d);
  edges_joinings(d.edges, d.joints);
  domain_tag_edges(d);
  d.bound.size = std::max(d.bound.xmax - d.bound.xmin, d.bound.ymax - d.bound.ymin);
}

double area_of(int kind) {
  const double pi = std::acos(-1.0);
  if (kind == 0) return 1.0;
  // The rectangle, less the holes, plus the circular segment beyond x = 3.
  const double r = std::sqrt(0.5);
  return 3.0 - 2 * pi * 0.0625 + 0.5 * r * r * (pi / 2 - 1);
}

struct angles {
  double least = 180;
  int64_t below30 = 0, below20 = 0, count = 0;
};

angles measure(const meshes& mesh) {
  angles a;
  for (int32_t c = 1; c <= mesh.cells.count; ++c) {
    const meshes_cell& r = mesh.cells(c);
    if (!r.alive) continue;
    for (int i = 1; i <= 3; ++i) {
      const meshes_node& p = mesh.nodes(r.nodes(i));
      const meshes_node& q = mesh.nodes(r.nodes(i % 3 + 1));
      const meshes_node& s = mesh.nodes(r.nodes((i + 1) % 3 + 1));
      const double ax = q.x - p.x, ay = q.y - p.y, bx = s.x - p.x, by = s.y - p.y;
      const double deg =
          std::atan2(std::fabs(ax * by - ay * bx), ax * bx + ay * by) * 180 / std::acos(-1.0);
      a.least = std::min(a.least, deg);
      a.below30 += deg < 30;
      a.below20 += deg < 20;
      ++a.count;
    }
  }
  return a;
}

// Arguments: the domain (0 square, 1 rectangle with holes) and the triangles wanted.
void BM_Front(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const double wanted = static_cast<double>(state.range(1));
  pde* p = problem();
  domain* d = p->dom;
  build(*d, kind);
  // About 1.95 triangles per h^2 of area at a uniform spacing h.
  const double h = std::sqrt(1.95 * area_of(kind) / wanted);
  dominpde_build_features(p, *d, static_cast<int32_t>(std::lround(d->bound.size / h)), p->win->pad);
  dfeature_build_grid(*d);
  int64_t triangles = 0;
  angles a;
  double front_seconds = 0, relax_seconds = 0;
  using clock = std::chrono::steady_clock;
  for (auto _ : state) {
    meshes* mesh = meshes_new();
    mesh->dom = d;
    mesh->basis = mesh->new_basis = basisfun_code::tri3;
    const auto t0 = clock::now();
    gromesh2_grid_edges(p, *mesh);
    gromesh2_growfront(p, *mesh);
    const auto t1 = clock::now();
    refine2_relax_hooks(p, *mesh);
    const auto t2 = clock::now();
    front_seconds += std::chrono::duration<double>(t1 - t0).count();
    relax_seconds += std::chrono::duration<double>(t2 - t1).count();
    state.PauseTiming();
    triangles += mesh->cells.count;
    a = measure(*mesh);
    meshes_release(mesh, 0);
    state.ResumeTiming();
  }
  state.counters["triangles/s"] =
      benchmark::Counter(static_cast<double>(triangles), benchmark::Counter::kIsRate);
  state.counters["triangles"] =
      static_cast<double>(triangles) / static_cast<double>(state.iterations());
  state.counters["min_angle"] = a.least;
  // Where the time goes: the front (boundary nodes and growth) and the swaps with relaxation.
  state.counters["front_share_%"] = 100.0 * front_seconds / (front_seconds + relax_seconds);
  state.counters["below30_%"] =
      100.0 * static_cast<double>(a.below30) / static_cast<double>(a.count);
  state.counters["below20_%"] =
      100.0 * static_cast<double>(a.below20) / static_cast<double>(a.count);
}

BENCHMARK(BM_Front)
    ->ArgNames({"domain", "triangles"})
    ->Args({0, 20000})
    ->Args({0, 200000})
    ->Args({1, 20000})
    ->Args({1, 200000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
