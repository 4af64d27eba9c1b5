// Benchmarks of tree evaluation at a coordinate point, the inner loop of curve tracing.
// Each iteration evaluates one tree at a fresh point; nothing is allocated per evaluation.
#include <benchmark/benchmark.h>

#include "base/math.h"
#include "symbolic/lintabs.h"
#include "symbolic/simptree.h"
#include "symbolic/trees.h"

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
