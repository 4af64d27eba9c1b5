// Benchmarks of tree evaluation at a coordinate point, the inner loop of curve tracing, and
// of integrand trees at the quadrature points of a cell, the inner loop of assembly.
// Nothing is allocated per evaluation.
#include <benchmark/benchmark.h>

#include "base/math.h"
#include "fem/elements.h"
#include "fem/quature.h"
#include "problem/pdedat.h"
#include "symbolic/formulas.h"
#include "symbolic/lintabs.h"
#include "symbolic/simptree.h"
#include "symbolic/symdat.h"
#include "symbolic/treeclas.h"
#include "symbolic/treemods.h"
#include "symbolic/trees.h"
#include "symbolic/treesimp.h"
#include "symbolic/treeval.h"

namespace {

trees* node(trees_op op, trees* a = nullptr, trees* b = nullptr, trees* c = nullptr) {
  trees* t = trees_new(op);
  t->slot[1] = a;
  t->slot[2] = b;
  t->slot[3] = c;
  return t;
}
trees* num(double v) { return trees_new_real(v); }

// x^2/a^2 + y^2/b^2 - 1 with a = 2, b = 1.5: an ellipse.
trees* ellipse() {
  trees* xx = node(trees_op::divop, node(trees_op::square, node(trees_op::xcoord)), num(4));
  trees* yy = node(trees_op::divop, node(trees_op::square, node(trees_op::ycoord)), num(2.25));
  return node(trees_op::subop, node(trees_op::addop, xx, yy), num(1));
}

// A curve with elementary functions and a branch: IF x > 0 THEN sin(3x) exp(-y^2)
// ELSE ln(1 + x^2) + atan2(y, x), minus 0.1 cos(x y).
trees* mixed() {
  trees* x = node(trees_op::xcoord);
  trees* s = node(trees_op::mulop,
                  node(trees_op::sinf, node(trees_op::mulop, num(3), node(trees_op::xcoord))),
                  node(trees_op::expf,
                       node(trees_op::negateop, node(trees_op::square, node(trees_op::ycoord)))));
  trees* l = node(trees_op::addop,
                  node(trees_op::logf, node(trees_op::addop, num(1),
                                            node(trees_op::square, node(trees_op::xcoord)))),
                  node(trees_op::atan2f, node(trees_op::ycoord), node(trees_op::xcoord)));
  trees* cond = node(trees_op::gtrop, x, trees_new(trees_op::realzero));
  trees* branch = node(trees_op::ifthen, s, l, cond);
  trees* c = node(
      trees_op::mulop, num(0.1),
      node(trees_op::cosf, node(trees_op::mulop, node(trees_op::xcoord), node(trees_op::ycoord))));
  return node(trees_op::subop, branch, c);
}

void run(benchmark::State& state, trees* t) {
  math_register();
  double p[7] = {0, 0, 0, 0, 0, 0, 0};
  double sum = 0;
  int i = 0;
  for (auto _ : state) {
    p[0] = -1.0 + 0.001 * (i & 2047);
    p[1] = 0.5 - 0.0005 * (i & 1023);
    ++i;
    sum += simptree_simpeval(t, p);
  }
  benchmark::DoNotOptimize(sum);
  trees_free(t);
}

void BM_simpeval_ellipse(benchmark::State& state) { run(state, ellipse()); }
void BM_simpeval_mixed(benchmark::State& state) { run(state, mixed()); }

// A table of n points per axis on [0, 1] in dims dimensions, sampled from x + 2y + 3z.
void make_table(lintabs& t, uint16_t dims, int32_t n) {
  t.dims = dims;
  for (int k = 0; k < dims; ++k) {
    arrays_new(t.axis[k], n);
    for (int32_t i = 1; i <= n; ++i)
      t.axis[k](i) = static_cast<float>(i - 1) / static_cast<float>(n - 1);
  }
  auto v = [&](int32_t i, int32_t j, int32_t k) {
    return static_cast<float>((i - 1) + 2 * (j - 1) + 3 * (k - 1)) / static_cast<float>(n - 1);
  };
  if (dims == 1) {
    arrays_new(t.values1, n);
    for (int32_t i = 1; i <= n; ++i) t.values1(i) = v(i, 1, 1);
  } else if (dims == 2) {
    array2s_new(t.values2, n, n);
    for (int32_t j = 1; j <= n; ++j)
      for (int32_t i = 1; i <= n; ++i) t.values2(j)(i) = v(i, j, 1);
  } else {
    array3s_new(t.values3, n, n, n);
    for (int32_t k = 1; k <= n; ++k)
      for (int32_t j = 1; j <= n; ++j)
        for (int32_t i = 1; i <= n; ++i) t.values3(k)(j)(i) = v(i, j, k);
  }
}

// Look-ups along a path that wanders through the table, as a tree evaluation at mesh points
// meets them; the search hints follow it.
void BM_table_lookup(benchmark::State& state) {
  lintabs t{};
  make_table(t, static_cast<uint16_t>(state.range(0)), 64);
  float c[3] = {0, 0, 0};
  double sum = 0;
  int i = 0;
  for (auto _ : state) {
    c[0] = 0.001f * static_cast<float>(i % 997);
    c[1] = 0.002f * static_cast<float>(i % 487);
    c[2] = 0.003f * static_cast<float>(i % 331);
    ++i;
    sum += lintabs_linterp(t, c) + lintabs_linderiv(t, c, 1);
  }
  benchmark::DoNotOptimize(sum);
  lintabs_free(t);
}

// ---- Integrands at quadrature points ------------------------------------------------------

trees* var(int32_t k, uint8_t axis = 0) {
  trees* t = trees_new(trees_op::varble);
  t->index = k;
  t->dlabel[0] = axis;
  return t;
}

int64_t nodes_of(const trees* t) {
  if (t == nullptr) return 0;
  if (t->opcode == trees_op::subref) return 1;
  int64_t n = 1;
  for (int k = 1; k <= t->nargs && k <= 3; ++k) n += nodes_of(t->slot[k]);
  return n;
}

// The flux of a diffusion term, k grad(u) . (1, 1) with k = 2.5.
trees* diffusion() {
  return node(trees_op::addop, node(trees_op::mulop, num(2.5), var(1, 1)),
              node(trees_op::mulop, num(2.5), var(1, 2)));
}

// A convection term v . grad(u) with the rotating velocity v = (y, -x).
trees* convection() {
  return node(trees_op::addop, node(trees_op::mulop, node(trees_op::ycoord), var(1, 1)),
              node(trees_op::mulop, node(trees_op::negateop, node(trees_op::xcoord)), var(1, 2)));
}

// A nonlinear coefficient from a table of u, with an Arrhenius factor, times |grad u|^2:
// K(u) exp(-1 / (1 + u^2)) (ux^2 + uy^2).
trees* nonlinear() {
  trees* k = trees_new(trees_op::tableval);
  k->index = 1;
  trees* arrhenius = node(
      trees_op::expf, node(trees_op::negateop,
                           node(trees_op::divop, num(1),
                                node(trees_op::addop, num(1), node(trees_op::square, var(1))))));
  trees* grad2 =
      node(trees_op::addop, node(trees_op::square, var(1, 1)), node(trees_op::square, var(1, 2)));
  return node(trees_op::mulop, node(trees_op::mulop, k, arrhenius), grad2);
}

// A problem with one variable u = 1 + x + 2y on a localized triangle and a table K(u).
struct integrand_setup {
  pde* problem = nullptr;
  vector2d values{};
  elements_context cell{};
  treeval_point point{};
  quature_rule rule{};

  integrand_setup() {
    math_register();
    symdat_register();
    quature_init_quadrature();
    basisfun_node_coords();
    problem = pdedat_new_pde("/tmp/bench_integrand.pde");
    problem->dim = 2;
    const double xyz[3][3] = {{0.1, 0.2, 0}, {1.3, 0.4, 0}, {0.5, 1.1, 0}};
    elements_localize(cell.work, xyz, basisfun_code::tri3, basisfun_code::tri3);
    for (int k = 0; k < 3; ++k) cell.nodes[k] = k + 1;
    cell.region = 1;
    vector2d_resize(values, 1, 1);
    vectord_resize(values(1), 3, 3);
    for (int k = 1; k <= 3; ++k) values(1)(k) = 1 + xyz[k - 1][0] + 2 * xyz[k - 1][1];
    point.cell = &cell;
    point.values = &values;
    point.basis = basisfun_code::tri3;
    problem->sym->defs = formulas_new();
    tabledat& tables = problem->sym->defs->parameters.tables;
    tabledat_resize(tables, 1, 1);
    tabledat_entry& e = tables.at(1);
    e.key[0] = 5;  // follows variable 1
    make_table(e.table, 1, 64);
    for (int32_t i = 1; i <= 64; ++i) e.table.axis[0](i) = 5.0f * static_cast<float>(i - 1) / 63.0f;
    rule = quature_vrule(7);
  }
  ~integrand_setup() {
    vector2d_free(values, 1);
    pdedat_free_pde(problem);
  }
};

void run_integrand(benchmark::State& state, trees* t, bool shared) {
  integrand_setup s;
  if (shared) {
    treemods_find_common(t, t);
    treemods_link_common(t, s.problem->sym->shared);
  }
  const int64_t nodes = nodes_of(t);
  double sum = 0;
  for (auto _ : state) {
    for (uint16_t q = 1; q <= s.rule.count; ++q) {
      const quature_point& qp = s.rule.points[q - 1];
      for (int k = 0; k < 5; ++k) s.point.local[k] = qp.lc[k];
      s.point.qpoint = static_cast<uint8_t>(q);
      sum += qp.weight * treeval_eval(s.problem, t, s.point);
    }
  }
  benchmark::DoNotOptimize(sum);
  const double points = static_cast<double>(state.iterations()) * s.rule.count;
  state.counters["nodes/s"] =
      benchmark::Counter(points * static_cast<double>(nodes), benchmark::Counter::kIsRate);
  state.counters["evals/s"] = benchmark::Counter(points, benchmark::Counter::kIsRate);
  state.counters["nodes"] = static_cast<double>(nodes);
  trees_free(t);
}

void BM_integrand_diffusion(benchmark::State& state) { run_integrand(state, diffusion(), false); }
void BM_integrand_convection(benchmark::State& state) { run_integrand(state, convection(), false); }
void BM_integrand_nonlinear(benchmark::State& state) { run_integrand(state, nonlinear(), false); }
void BM_integrand_nonlinear_shared(benchmark::State& state) {
  run_integrand(state, nonlinear(), true);
}

// Equation k of a ten-equation system in variables u1 .. u10 as a script writes it, with
// the constants and negations simplification removes:
// DIV((3*4 - 11)*K*GRAD(uk)) - 0.5*2*uk*u(k+1) + x*(y + 1)*DX(uk) - -(SIN(x*y)*DY(uk))
//   + uk^2.0/(x*x + 1) + (uk - u(k-1))/1 + 0*EXP(t) + IF x > 0 THEN uk ELSE -(-uk)
trees* equation(int32_t k) {
  auto u = [](int32_t n) {
    trees* t = trees_new(trees_op::varble);
    t->index = (n + 9) % 10 + 1;
    return t;
  };
  auto d = [](trees* a, uint8_t axis) {
    trees* t = node(trees_op::deriv, a);
    t->dlabel[0] = axis;
    return t;
  };
  auto neg = [](trees* a) { return node(trees_op::negateop, a); };
  trees* coef =
      node(trees_op::mulop, node(trees_op::subop, node(trees_op::mulop, num(3), num(4)), num(11)),
           num(2.5));
  trees* flux = node(trees_op::vdiv, node(trees_op::mulop, coef, node(trees_op::grad, u(k))));
  trees* reaction = node(trees_op::mulop, node(trees_op::mulop, num(0.5), num(2)),
                         node(trees_op::mulop, u(k), u(k + 1)));
  trees* convect = node(trees_op::mulop,
                        node(trees_op::mulop, node(trees_op::xcoord),
                             node(trees_op::addop, node(trees_op::ycoord), num(1))),
                        d(u(k), 1));
  trees* swirl = neg(neg(node(
      trees_op::mulop,
      node(trees_op::sinf, node(trees_op::mulop, node(trees_op::xcoord), node(trees_op::ycoord))),
      d(u(k), 2))));
  trees* source =
      node(trees_op::divop, node(trees_op::powerop, u(k), num(2)),
           node(trees_op::addop,
                node(trees_op::mulop, node(trees_op::xcoord), node(trees_op::xcoord)), num(1)));
  trees* coupling = node(trees_op::divop, node(trees_op::subop, u(k), u(k - 1)), num(1));
  trees* nothing = node(trees_op::mulop, trees_new(trees_op::realzero),
                        node(trees_op::expf, node(trees_op::tcoord)));
  trees* branch =
      node(trees_op::ifthen, u(k), neg(neg(u(k))),
           node(trees_op::gtrop, node(trees_op::xcoord), trees_new(trees_op::realzero)));
  trees* t = node(trees_op::subop, flux, reaction);
  for (trees* term : {convect, swirl, source, coupling, nothing, branch})
    t = node(trees_op::addop, t, term);
  return t;
}

// The analysis of a ten-equation system: each equation copied, simplified and classified
// by all four passes, per node of the equations as written.
void BM_simplify_classify_system(benchmark::State& state) {
  symdat_register();
  pde* problem = pdedat_new_pde("/tmp/bench_analysis.pde");
  problem->dim = 2;
  pdedat_current = problem;
  trees* system[10];
  int64_t nodes = 0;
  for (int32_t k = 0; k < 10; ++k) {
    system[k] = equation(k + 1);
    nodes += nodes_of(system[k]);
  }
  int64_t left = 0;
  for (auto _ : state) {
    for (trees* eq : system) {
      uint8_t changed = 0;
      trees* t = treesimp_simplify(trees_copy(eq), 0, &changed);
      treeclas_classify_rhs(problem, t, 0);
      treeclas_classify_time(problem, t, 0);
      treeclas_classify_order(problem, t, 0);
      treeclas_classify_value(problem, t, 0, 0);
      left += nodes_of(t);
      trees_free(t);
    }
  }
  benchmark::DoNotOptimize(left);
  const double done = static_cast<double>(state.iterations()) * static_cast<double>(nodes);
  state.counters["s/node"] =
      benchmark::Counter(done, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["nodes after"] =
      static_cast<double>(left) / static_cast<double>(state.iterations());
  for (trees* eq : system) trees_free(eq);
  pdedat_current = nullptr;
  pdedat_free_pde(problem);
}

}  // namespace

BENCHMARK(BM_integrand_diffusion);
BENCHMARK(BM_integrand_convection);
BENCHMARK(BM_integrand_nonlinear);
BENCHMARK(BM_integrand_nonlinear_shared);
BENCHMARK(BM_simpeval_ellipse);
BENCHMARK(BM_simpeval_mixed);
BENCHMARK(BM_simplify_classify_system);
BENCHMARK(BM_table_lookup)->Arg(1)->Arg(2)->Arg(3);
