// Benchmarks of tree evaluation at a coordinate point, the inner loop of curve tracing.
// Each iteration evaluates one tree at a fresh point; nothing is allocated per evaluation.
#include <benchmark/benchmark.h>

#include "base/math.h"
#include "symbolic/lintabs.h"
#include "symbolic/simptree.h"
#include "symbolic/trees.h"

namespace {

trees* node(treeop op, trees* a = nullptr, trees* b = nullptr, trees* c = nullptr) {
  trees* t = trees_new(op);
  t->slot[1] = a;
  t->slot[2] = b;
  t->slot[3] = c;
  return t;
}
trees* num(double v) { return trees_new_real(v); }

// x^2/a^2 + y^2/b^2 - 1 with a = 2, b = 1.5: an ellipse.
trees* ellipse() {
  trees* xx = node(treeop::divop, node(treeop::square, node(treeop::xcoord)), num(4));
  trees* yy = node(treeop::divop, node(treeop::square, node(treeop::ycoord)), num(2.25));
  return node(treeop::subop, node(treeop::addop, xx, yy), num(1));
}

// A curve with elementary functions and a branch: IF x > 0 THEN sin(3x) exp(-y^2)
// ELSE ln(1 + x^2) + atan2(y, x), minus 0.1 cos(x y).
trees* mixed() {
  trees* x = node(treeop::xcoord);
  trees* s =
      node(treeop::mulop, node(treeop::sinf, node(treeop::mulop, num(3), node(treeop::xcoord))),
           node(treeop::expf, node(treeop::negateop, node(treeop::square, node(treeop::ycoord)))));
  trees* l = node(
      treeop::addop,
      node(treeop::logf, node(treeop::addop, num(1), node(treeop::square, node(treeop::xcoord)))),
      node(treeop::atan2f, node(treeop::ycoord), node(treeop::xcoord)));
  trees* cond = node(treeop::gtrop, x, trees_new(treeop::realzero));
  trees* branch = node(treeop::ifthen, s, l, cond);
  trees* c =
      node(treeop::mulop, num(0.1),
           node(treeop::cosf, node(treeop::mulop, node(treeop::xcoord), node(treeop::ycoord))));
  return node(treeop::subop, branch, c);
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
    for (int32_t i = 1; i <= n; ++i) t.axis[k](i) = static_cast<float>(i - 1) / static_cast<float>(n - 1);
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

}  // namespace

BENCHMARK(BM_simpeval_ellipse);
BENCHMARK(BM_simpeval_mixed);
BENCHMARK(BM_table_lookup)->Arg(1)->Arg(2)->Arg(3);
