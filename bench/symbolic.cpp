// Benchmarks of tree evaluation at a coordinate point, the inner loop of curve tracing.
// Each iteration evaluates one tree at a fresh point; nothing is allocated per evaluation.
#include <benchmark/benchmark.h>

#include "base/math.h"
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

}  // namespace

BENCHMARK(BM_simpeval_ellipse);
BENCHMARK(BM_simpeval_mixed);
