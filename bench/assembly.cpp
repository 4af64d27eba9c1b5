// The layout of a steady P2 system (quadratic triangles over the unit square, one variable,
// with and without renumbering), the block scatter of every cell's 6 x 6 element matrix into the
// link matrix, and P1 Poisson with a million unknowns: Jacobian, residual and source through
// the equation trees, and the same Jacobian assembled by hand in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>

#include "assembly/buildeq.h"
#include "assembly/coupling.h"
#include "assembly/loading.h"
#include "assembly/sysdat.h"
#include "base/math.h"
#include "domain/domain.h"
#include "fem/basisfun.h"
#include "fem/quature.h"
#include "linalg/bigmatx.h"
#include "mesh/meshes.h"
#include "problem/pdedat.h"
#include "symbolic/eqns.h"
#include "symbolic/formulas.h"
#include "symbolic/metrics.h"
#include "symbolic/symdat.h"
#include "symbolic/symtab.h"
#include "symbolic/treemods_util.h"
#include "tests/windows_part.h"

namespace {

// n x n squares of two six-node triangles each, midside nodes shared.
void grid_tri6(meshes& m, int n) {
  const double h = 1.0 / n;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) meshes_new_node(m, i * h, j * h, 0);
  // Node numbers start at 1 and run along rows of n + 1, so this holds only if the mesh was empty
  // and all corner nodes were made before any midside node. With n = 2, id(1, 1) = 1 + 1 + 3 = 5,
  // the centre of the square.
  auto id = [&](int i, int j) { return 1 + i + j * (n + 1); };
  // Midside nodes by the pair of corner nodes they lie between. The smaller number goes first in
  // the key, because a horizontal side is listed left to right by the triangle above it and right
  // to left by the one below; unordered keys would give that side two nodes.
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
      // The corners a midside node lies between are read from its reference coordinates, which are
      // 0.5 at the two ends of its side and 0 at the opposite corner. The 0.25 limit separates the
      // two, so exactly two corners pass and ends is filled. The node order thus follows the basis
      // table.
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
      // Both triangles run counterclockwise and share the diagonal from (i, j) to (i + 1, j + 1).
      // For n = 100 the mesh ends with 20,000 cells and 201 x 201 = 40,401 nodes, midsides
      // included.
      cell(id(i, j), id(i + 1, j), id(i + 1, j + 1));
      cell(id(i, j), id(i + 1, j + 1), id(i, j + 1));
    }
}

// The registrations and the quadrature and basis tables come before the problem is made and
// meshed, since grid_tri6 reads the reference nodes. The caller owns the result and releases it
// with pdedat_free_pde.
pde* problem_of(int n, bool reorder) {
  math_register();
  symdat_register();
  domain_register_part();
  meshes_register_part();
  sysdat_register_part();
  register_windows_part();
  quature_init_quadrature();
  basisfun_node_coords();
  pde* p = pdedat_new_pde("/tmp/bench_assembly.pde");
  p->nvars = 1;
  p->dim = 2;
  // The problem keeps the table index of the basis in a byte, while the mesh and its cells keep
  // the code itself.
  p->basis = static_cast<uint8_t>(basisfun_index(basisfun_code::tri6));
  p->sys->opt.reorder = reorder ? 1 : 0;
  p->sys->opt.symmetric = 1;
  grid_tri6(*p->mesh, n);
  return p;
}

void Layout(benchmark::State& state) {
  pde* p = problem_of(static_cast<int>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) loading_map_matrix(p, 1);
  state.counters["nodes"] = p->mesh->nodes.count;
  // Summed after the timed loop from the row lengths of the last layout, so counting adds nothing
  // to the measured time.
  state.counters["nonzeros"] = [&] {
    double nnz = 0;
    for (int32_t i = 1; i <= p->sys->sparse.jacobian->length; ++i)
      nnz += p->sys->sparse.jacobian->row(i).length;
    return nnz;
  }();
  pdedat_free_pde(p);
}
// Second argument: renumbered (1) or not (0).
BENCHMARK(Layout)->Args({100, 0})->Args({300, 0})->Args({100, 1})->Args({300, 1})->Unit(
    benchmark::kMillisecond);

void Scatter(benchmark::State& state) {
  pde* p = problem_of(static_cast<int>(state.range(0)), true);
  // The link matrix that the loop scatters into has to exist first, so the layout is done once
  // here, untimed.
  loading_map_matrix(p, 1);
  meshes& m = *p->mesh;
  double values[36];
  for (int k = 0; k < 36; ++k) values[k] = 1.0 / (k + 1);
  elements_context cell{};
  for (auto _ : state)
    for (int32_t c = 1; c <= m.cells.count; ++c) {
      // Only the node numbers change from cell to cell; the same 36 values serve as every element
      // matrix. The cell's node list counts from 1, the context's from 0.
      for (int k = 0; k < 6; ++k) cell.nodes[k] = m.cells(c).nodes(k + 1);
      benchmark::DoNotOptimize(loading_load_cell_block(*p->sys->sparse.link, 6, 6, cell, values));
    }
  // One item is one cell: Arg(300) gives 2 * 300 * 300 = 180,000 per iteration.
  state.SetItemsProcessed(state.iterations() * m.cells.count);
  pdedat_free_pde(p);
}
BENCHMARK(Scatter)->Arg(300)->Unit(benchmark::kMillisecond);

// ---- P1 Poisson through the equation trees, against a hand-written assembly ----------------

// div(grad u) + 1 = 0 on an n x n grid of the unit square, two triangles per square.
struct poisson_p1 {
  // Must stay declared before scope, which is built from its address. Members are destroyed in
  // reverse order, so scope also ends before the pool does.
  trees_pool pool{};
  trees_pool_scope scope{&pool};
  strlist names{};
  symtab table{};
  pde* p = nullptr;
  vector2d u{};
  int32_t unknowns = 0;

  explicit poisson_p1(int n) {
    math_register();
    symdat_register();
    domain_register_part();
    meshes_register_part();
    sysdat_register_part();
    register_windows_part();
    quature_init_quadrature();
    basisfun_node_coords();
    p = pdedat_new_pde("/tmp/bench_coupling.pde");
    p->sym->coords = metrics_new();
    strings name{};
    strings_copyto(name, "CARTESIAN");
    const uint16_t k = metrics_get_metric(*p->sym->coords, name, 2, names, p, textloc{});
    strings_free(name);
    p->dim = metrics_coords(table, *p->sym->coords, names, k);
    p->basis = static_cast<uint8_t>(basisfun_index(basisfun_code::tri3));
    p->sym->opt.cse = 0;
    p->sys->opt.symmetric = 1;
    p->nregions = 1;
    p->nvars = 1;
    vectorb_resize(p->decl.varscalar, 1, 1);
    vectorb_resize(p->decl.varorder, 1, 1);
    // Entry 1 belongs to the single variable; both lists are indexed from 1 like the other
    // containers.
    p->decl.varscalar(1) = p->decl.varorder(1) = 0;
    meshes& m = *p->mesh;
    const double h = 1.0 / n;
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) meshes_new_node(m, i * h, j * h, 0);
    m.basis = m.new_basis = basisfun_code::tri3;
    auto id = [&](int i, int j) { return 1 + i + j * (n + 1); };
    auto cell = [&](int32_t a, int32_t b, int32_t c) {
      const int32_t made = meshes_new_cell(m);
      m.cells(made).basis = basisfun_code::tri3;
      m.cells(made).region = 1;
      const int32_t v[3] = {a, b, c};
      for (int q = 0; q < 3; ++q) {
        m.cells(made).nodes(q + 1) = v[q];
        meshes_new_nodecell(m, v[q], made);
      }
    };
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        cell(id(i, j), id(i + 1, j), id(i + 1, j + 1));
        cell(id(i, j), id(i + 1, j + 1), id(i, j + 1));
      }
    // A reference to the pointer, so that a newly made set of definitions is stored in the problem
    // itself.
    formulas*& defs = p->sym->defs;
    if (defs == nullptr) defs = formulas_new();
    eqns_new_equation(defs->equations);
    // The tree is built from the inside out: grad of variable 1, div of that, then the sum with
    // the constant 1. A one-operand node uses slot 1, the sum slots 1 and 2.
    trees* grad = trees_new(trees_op::grad);
    trees* u1 = trees_new(trees_op::varble);
    u1->index = 1;
    grad->slot[1] = u1;
    trees* div = trees_new(trees_op::vdiv);
    div->slot[1] = grad;
    trees* sum = trees_new(trees_op::addop);
    sum->slot[1] = div;
    sum->slot[2] = trees_new_real(1.0);
    eqns_define_equation(defs->equations, 1, sum);
    // These steps work on the equation defined above, and the matrix layout comes last. The number
    // of unknowns can be read only after it, from the Jacobian's length.
    buildeq_analyze_eq(p);
    coupling_set_rules(p);
    loading_map_matrix(p, 1);
    unknowns = p->sys->sparse.jacobian->length;
    vector2d_resize(u, 1, 1);
    vectord_resize(u(1), m.nodes.count, m.nodes.count);
    // The field x * y has the gradient (y, x), which varies over the square, so the trees are
    // evaluated on data that is neither zero nor constant.
    for (int32_t q = 1; q <= m.nodes.count; ++q) u(1)(q) = m.nodes(q).x * m.nodes(q).y;
  }
  // The problem, whose definitions point to the equation trees, is freed before the tree pool is
  // released.
  ~poisson_p1() {
    vector2d_free(u, 1);
    strings_free(names, true);
    symtab_free(table, true);
    pdedat_free_pde(p);
    trees_pool_release(&pool);
  }
  // A copy would free the same problem twice, and its scope would still refer to the first
  // object's pool.
  poisson_p1(const poisson_p1&) = delete;
  poisson_p1& operator=(const poisson_p1&) = delete;
};

// Built on the first call and then shared by the benchmarks below. Each fetches it before its
// timed loop, so the set-up of 1,000,000 nodes and 2 * 999 * 999 = 1,996,002 cells is not
// measured.
poisson_p1& million() {
  static poisson_p1 problem(999);  // 1000 x 1000 nodes
  return problem;
}

void unknowns_per_second(benchmark::State& state, int32_t unknowns) {
  // The library divides a rate counter by the elapsed time: three iterations over a million
  // unknowns in 1.5 s are shown as two million per second.
  state.counters["unknowns/s"] =
      benchmark::Counter(static_cast<double>(unknowns) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

void JacobianThroughTrees(benchmark::State& state) {
  poisson_p1& q = million();
  for (auto _ : state) space_matrix(q.p, q.u, 0.0);
  unknowns_per_second(state, q.unknowns);
}
BENCHMARK(JacobianThroughTrees)->Unit(benchmark::kMillisecond)->Iterations(3);

void ResidualThroughTrees(benchmark::State& state) {
  poisson_p1& q = million();
  vectord F{}, G{};
  for (auto _ : state) coupling_operate(q.p, F, G, q.u, nullptr, 0.0, 0.0, 0);
  unknowns_per_second(state, q.unknowns);
  vectord_free(F);
  vectord_free(G);
}
BENCHMARK(ResidualThroughTrees)->Unit(benchmark::kMillisecond)->Iterations(3);

void SourceThroughTrees(benchmark::State& state) {
  poisson_p1& q = million();
  vectord f{};
  // The source call is not given the field as an argument, unlike the Jacobian and residual calls,
  // so the field is put into the problem's solution first.
  vector2d_copyto(q.p->solution, q.u);
  for (auto _ : state) coupling_build_source(q.p, f, 0.0, 0.0, true);
  unknowns_per_second(state, q.unknowns);
  vectord_free(f);
}
BENCHMARK(SourceThroughTrees)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same matrix written by hand: P1 gradients per cell, -grad phi_i . grad phi_j times
// the area, scattered into the same pattern.
void JacobianByHand(benchmark::State& state) {
  poisson_p1& q = million();
  const meshes& m = *q.p->mesh;
  sparsemx& J = *q.p->sys->sparse.jacobian;
  const bigmatx& map = q.p->sys->mnest;
  for (auto _ : state) {
    // Entries are added, not assigned, so without this each iteration would pile its contributions
    // on top of the last.
    sparsemx_clear(J);
    for (int32_t c = 1; c <= m.cells.count; ++c) {
      const meshes_cell& cell = m.cells(c);
      int32_t nd[3];
      double x[3], y[3];
      for (int k = 0; k < 3; ++k) {
        nd[k] = cell.nodes(k + 1);
        x[k] = m.nodes(nd[k]).x;
        y[k] = m.nodes(nd[k]).y;
      }
      // Twice the signed area of the triangle. The gradient of function a is (bx[a], by[a]) / det,
      // each component being a difference of the other two corners' coordinates.
      const double det = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
      const double bx[3] = {y[1] - y[2], y[2] - y[0], y[0] - y[1]};
      const double by[3] = {x[2] - x[1], x[0] - x[2], x[1] - x[0]};
      // The area |det| / 2 times the two factors 1 / det, with the minus sign of the weak form.
      // For corners (0, 0), (h, 0), (h, h), det = h * h, bx = {-h, h, 0} and by = {0, -h, h}, so
      // the first row is -0.5, 0.5, 0: it sums to zero and does not depend on h.
      const double f = -0.5 / std::fabs(det);
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
          loading_add_entry(J, map(1)(nd[a]), map(1)(nd[b]), f * (bx[a] * bx[b] + by[a] * by[b]));
    }
  }
  unknowns_per_second(state, q.unknowns);
}
BENCHMARK(JacobianByHand)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
