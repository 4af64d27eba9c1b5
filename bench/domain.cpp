// Domain preparation: building the spacing features and the spacing query on a polygon of
// 2,000 edges with holes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "domain/dfeature.h"
#include "domain/dominpde.h"
#include "problem/pdedat.h"
#include "symbolic/formulas.h"
#include "symbolic/symdat.h"

namespace {

struct holed_polygon {
  pde* p = nullptr;
  domain* d = nullptr;
  display pad{};

  // Makes one straight edge per point and closes the loop by wrapping the last point to the first.
  // Each point is passed twice, as the end of one side and the start of the next, and the two
  // sides have to meet in one joint.
  uint16_t loop_of(const std::vector<pointd>& pts) {
    uint16_t l = edges_new_loop(d->loops);
    for (size_t i = 0; i < pts.size(); ++i) {
      const pointd& a = pts[i];
      const pointd& b = pts[(i + 1) % pts.size()];
      uint16_t ja = joints_make_joint(d->joints, a.x, a.y, d->bound);
      uint16_t jb = joints_make_joint(d->joints, b.x, b.y, d->bound);
      edges_add_to_loop(d->loops, l, edges_make_line_edge(d->edges, d->joints, ja, jb, d->bound));
    }
    return l;
  }

  holed_polygon() {
    symdat_register();
    domain_register_part();
    p = pdedat_new_pde("/tmp/bench_domain.pde");
    p->sym->defs = formulas_new();
    p->decl.gapfactor = 0.5;
    p->decl.curveangle = 15;
    d = p->dom;
    const double pi = std::acos(-1.0);
    std::vector<uint16_t> loops;
    std::vector<pointd> outer;
    for (int i = 0; i < 1000; ++i) {
      double t = 2 * pi * i / 1000;
      // Counterclockwise, with x stretched by up to 5 percent either way so that the outline is
      // not a plain circle.
      outer.push_back({100 * std::cos(t) * (1 + 0.05 * std::sin(7 * t)), 100 * std::sin(t)});
    }
    loops.push_back(loop_of(outer));
    for (int h = 0; h < 10; ++h) {
      // Two rows of five holes, at x = -60, -30, 0, 30, 60 and y = -25 or 25. With radius 8 and
      // centres 30 apart they do not touch.
      double cx = -60 + 30 * (h % 5), cy = h < 5 ? -25 : 25;
      std::vector<pointd> hole;
      for (int i = 0; i < 100; ++i) {
        // The negative angle runs the holes clockwise, opposite to the outer loop. Their 10 * 100
        // edges and the outer 1000 make 2,000.
        double t = -2 * pi * i / 100;
        hole.push_back({cx + 8 * std::cos(t), cy + 8 * std::sin(t)});
      }
      loops.push_back(loop_of(hole));
    }
    uint16_t r = regions_new_region(d->regions, regions_include, 0, 0);
    for (uint16_t l : loops) vectorn_one_more(d->regions(r).loops, l);
    // Runs after the region has received its loops, since the bounds are taken from them.
    domain_bound_regions(*d);
    edges_joinings(d->edges, d->joints);
    domain_tag_edges(*d);
    for (int32_t j = 1; j <= d->joints.count; ++j) vectorl_one_more(d->longs, j);
  }
  ~holed_polygon() {
    // The domain d belongs to p and goes with it; the crossings are kept outside the object and
    // need their own call.
    pdedat_free_pde(p);
    edges_free_crossings();
  }
};

holed_polygon& shared() {
  static holed_polygon s;
  return s;
}

void BM_BuildFeatures(benchmark::State& state) {
  holed_polygon& s = shared();
  for (auto _ : state) dominpde_build_features(s.p, *s.d, 20, s.pad);
  state.counters["edges"] = s.d->edges.count;
}
BENCHMARK(BM_BuildFeatures)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SpacingQuery(benchmark::State& state) {
  holed_polygon& s = shared();
  // Needed when the query benchmark is run alone, since otherwise BM_BuildFeatures has left the
  // features on the shared domain.
  if (s.d->feature == nullptr) dominpde_build_features(s.p, *s.d, 20, s.pad);
  if (state.range(0) == 0) s.d->feature->grid.nx = 0;  // the plain scan, for comparison
  // The fixed seed gives the grid run and the plain scan the same 4,096 points.
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> u(-95, 95);
  std::vector<pointd> pts(4096);
  for (pointd& q : pts) q = pointd{u(rng), u(rng)};
  size_t i = 0;
  for (auto _ : state) {
    // The mask wraps the index because 4,096 is a power of two: after point 4,095 comes point 0.
    benchmark::DoNotOptimize(dfeature_space_feature(*s.d, pts[i++ & 4095]));
  }
  state.SetItemsProcessed(state.iterations());
  // Restores the grid switched off above, as the domain is shared with later runs.
  if (state.range(0) == 0) dfeature_build_grid(*s.d);
}
BENCHMARK(BM_SpacingQuery)->Arg(1)->Arg(0);

}  // namespace

BENCHMARK_MAIN();
