// Plot meshes of a 2D mesh of about 200,000 triangles, 3- and 6-node: one build selects the
// cells, copies them into the plot mesh and builds its cell finder; look-ups find the plot
// cell of random points. Target: a build under 0.05 s (4 million cells a second).
// The contour path of the same meshes: the plot mesh, the node values of a field and a
// 20-level contour plot recorded in a view, and a painted plot. Target: mesh, values and
// contour together under 0.1 s on 3-node cells and under 0.5 s on 6-node cells.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "fem/basisfun.h"
#include "fem/quature.h"
#include "graphics/gfx.h"
#include "graphics/gfx1d.h"
#include "graphics/gfxscren.h"
#include "mesh/meshes.h"
#include "platform/gfxdev.h"
#include "platform/recdev.h"
#include "plots/pgrid2.h"
#include "plots/plot.h"
#include "plots/plot2d.h"
#include "plots/trimesh.h"
#include "problem/pdedat.h"
#include "runtime/vem_alloc.h"
#include "symbolic/trees.h"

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
        cell(*m, basisfun_code::tri6,
             {id(a, b), id(a + 2, b), id(a + 2, b + 2), id(a + 2, b + 1), id(a + 1, b + 1),
              id(a + 1, b)});
        cell(*m, basisfun_code::tri6,
             {id(a, b), id(a + 2, b + 2), id(a, b + 2), id(a + 1, b + 2), id(a, b + 1),
              id(a + 1, b + 1)});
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
  state.counters["cells/s"] =
      benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate);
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

// A contour plot of u = x^2 + y^2 on the plot domain of a problem, drawn into a recorded
// window.
struct contour_setup {
  pde problem{};
  plotdat* part = nullptr;
  vector2d data{};
  vectord levels{};
  gfx1d frame{};
  uint16_t view = 0;
  explicit contour_setup(bool six) {
    quature_init_quadrature();
    basisfun_node_coords();
    trimesh_register();
    problem.dim = 2;
    problem.mesh = triangles(317, six);
    part = plotdat_new();
    problem.plt = part;
    plot& p = part->plots(plot_one_more(part->plots));
    p.domain = plot_one_more(part->domains);
    const double box[6] = {0, 0, 0, 1, 1, 0};
    for (int k = 0; k < 6; ++k) domain().box[k] = box[k];
    domain().grid[0] = 51;  // the default points across: the refinement pass runs
    // Every node of a tree has one parent: the tree frees it once.
    trees* xx = trees_new(trees_op::mulop);
    xx->slot[1] = trees_new(trees_op::xcoord);
    xx->slot[2] = trees_new(trees_op::xcoord);
    trees* yy = trees_new(trees_op::mulop);
    yy->slot[1] = trees_new(trees_op::ycoord);
    yy->slot[2] = trees_new(trees_op::ycoord);
    trees* sum = trees_new(trees_op::addop);
    sum->slot[1] = xx;
    sum->slot[2] = yy;
    trees_new(p.compiled, 1, 1);
    trees_new(p.compiled[1], 1, 1);
    p.compiled[1][1] = sum;
    gfx1d_getlevels(0, 2, 20, levels, 0);
    frame.rampbase = 11;
    frame.rampcount = 30;
    frame.ramplimit = 64;
    gfxdev_set_makers(recdev_window, recdev_export);
    const uint16_t klass = gfx_newwindowclass(
        [](uint16_t v, uint32_t event, uint32_t a1, uint32_t a2) -> int32_t {
          return event == msg_paint ? gfx_defaultwinfunc(v, event, a1, a2) : 0;
        },
        "plot");
    view = gfx_newwindow(0, klass, 10, 10, 640, 480, "plot", 0, 3);
    gfx_scaleview(view, 0, 0, 1, 1);
  }
  ~contour_setup() {
    gfx_closegraph();
    vector2d_free(data, 1);
    vectord_free(levels);
    plotdat_free(part);
    meshes_release(problem.mesh, 1);
  }
  plot& the_plot() { return part->plots(1); }
  plot_domain& domain() { return part->domains(1); }
  void mesh_and_values() {
    domain().valid = 0;
    pgrid2_validate_plot_mesh(&problem, domain());
    plot2d_build_contour_data(&problem, the_plot(), data, the_plot().range, the_plot().compiled[1]);
  }
};

double cells_of(contour_setup& s) {
  return static_cast<double>(trimesh_cells(trimesh_at(s.domain().tmeshes, 1)));
}

// Plot mesh, node values and the 20-level contour, each iteration from the start.
void BM_ContourPlot(benchmark::State& state) {
  contour_setup s(state.range(0) == 6);
  for (auto _ : state) {
    s.mesh_and_values();
    gfx_clearview(s.view);
    poly_contour(s.view, s.frame, s.domain(), s.data, s.levels, s.domain().spacing);
  }
  state.counters["cells/s"] =
      benchmark::Counter(cells_of(s), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ContourNodeValues(benchmark::State& state) {
  contour_setup s(state.range(0) == 6);
  for (auto _ : state) s.mesh_and_values();
  state.counters["cells/s"] =
      benchmark::Counter(cells_of(s), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PaintedPlot(benchmark::State& state) {
  contour_setup s(state.range(0) == 6);
  s.mesh_and_values();
  s.domain().padded[0] = s.domain().padded[1] = -0.01;
  s.domain().padded[2] = s.domain().padded[3] = 1.01;
  for (auto _ : state) {
    gfx_clearview(s.view);
    poly_paint(s.view, s.frame, s.domain(), s.data, s.levels, s.domain().spacing);
  }
  state.counters["cells/s"] =
      benchmark::Counter(cells_of(s), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_ContourPlot)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContourNodeValues)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintedPlot)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotMeshBuild)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotMeshLookup)->Arg(3)->Arg(6);
