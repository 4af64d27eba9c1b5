// Benchmarks of the container hot paths: element access, the vector kernels of the solvers,
// appends, work-vector loans, bit-set walks, sparse row building and dense blocks.
#include <benchmark/benchmark.h>

#include "containers/matrixd.h"
#include "containers/vector2d.h"
#include "containers/vectord.h"
#include "containers/vectorld.h"
#include "containers/vectort.h"

namespace {

vectord filled(int32_t n) {
  vectord v{};
  vectord_resize(v, n, n);
  for (int32_t i = 1; i <= n; ++i) v(i) = 1.0 / i;
  return v;
}

void bm_element_sum(benchmark::State& st) {
  vectord v = filled(static_cast<int32_t>(st.range(0)));
  for (auto _ : st) {
    double s = 0;
    for (int32_t i = 1; i <= v.length; ++i) s += v(i);
    benchmark::DoNotOptimize(s);
  }
  vectord_free(v);
}
BENCHMARK(bm_element_sum)->Arg(1000)->Arg(100000);

void bm_dot(benchmark::State& st) {
  vectord a = filled(static_cast<int32_t>(st.range(0))), b = filled(a.length);
  for (auto _ : st) benchmark::DoNotOptimize(vectord_dot(a, b));
  vectord_free(a);
  vectord_free(b);
}
BENCHMARK(bm_dot)->Arg(1000)->Arg(100000);

void bm_zaxpy(benchmark::State& st) {
  vectord x = filled(static_cast<int32_t>(st.range(0))), y = filled(x.length), z{};
  vectord_zaxpy(z, 0.5, x, y);  // sized once; the loop allocates nothing
  for (auto _ : st) {
    vectord_zaxpy(z, 0.5, x, y);
    benchmark::ClobberMemory();
  }
  vectord_free(x);
  vectord_free(y);
  vectord_free(z);
}
BENCHMARK(bm_zaxpy)->Arg(1000)->Arg(100000);

void bm_one_more(benchmark::State& st) {
  for (auto _ : st) {
    vectord v{};
    for (int32_t i = 0; i < st.range(0); ++i) vectord_one_more(v, i);
    benchmark::DoNotOptimize(v.data);
    vectord_free(v);
  }
}
BENCHMARK(bm_one_more)->Arg(1000)->Arg(100000);

void bm_work_loan(benchmark::State& st) {
  vector2d_pool pool{};
  vector2d_resize(pool, 0, 20);
  for (auto _ : st) {
    vectord& r = vector2d_get_work(pool, 1000);
    vectord& p = vector2d_get_work(pool, 1000);
    benchmark::DoNotOptimize(r.data);
    vector2d_free_work(p);
    vector2d_free_work(r);
  }
  vector2d_free(pool, 1);
}
BENCHMARK(bm_work_loan);

void bm_bit_walk(benchmark::State& st) {
  vectort t{};
  for (int32_t i = 7; i <= 100000; i += 97) vectort_set_bit(t, i);
  for (auto _ : st) {
    int32_t n = 0;
    for (int32_t j = vectort_next_bit(t, 0); j != 0; j = vectort_next_bit(t, j)) ++n;
    benchmark::DoNotOptimize(n);
  }
  vectort_free(t);
}
BENCHMARK(bm_bit_walk);

void bm_sparse_row(benchmark::State& st) {
  for (auto _ : st) {
    vectorld row{};
    for (int32_t k = 0; k < 30; ++k) vectorld_insert(row, (k * 17) % 31 + 1, k);
    benchmark::DoNotOptimize(row.values);
    vectorld_free(row);
  }
}
BENCHMARK(bm_sparse_row);

// Element-block products on plain arrays, as assembly forms them per cell: a 10x10 block
// times a 10x10 block (tet10), nothing allocated.
void bm_block_product(benchmark::State& st) {
  double a[100], b[100], c[100];
  for (int i = 0; i < 100; ++i) {
    a[i] = 1.0 + 0.01 * i;
    b[i] = 2.0 - 0.01 * i;
  }
  for (auto _ : st) {
    matrixd_mm(c, a, b, 10, 10, 10);
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(bm_block_product);

// LU factorization and solve of a dense n x n system, the reduced problems of the solvers.
void bm_lu_solve(benchmark::State& st) {
  int32_t n = static_cast<int32_t>(st.range(0));
  matrixd a{}, f{};
  vectord vv{}, rhs{};
  vectorn indx{};
  matrixd_resize(a, n, n);
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j) a(i, j) = i == j ? n + 1.0 : 1.0 / (i + j);
  vectord_resize(rhs, n, n);
  for (auto _ : st) {
    matrixd_copyto(f, a);
    for (int32_t i = 1; i <= n; ++i) rhs(i) = 1.0;
    matrixd_lu_fac(f, vv, indx);
    matrixd_lu_sol(f, indx, rhs);
    benchmark::DoNotOptimize(rhs.data);
  }
  matrixd_free(a);
  matrixd_free(f);
  vectord_free(vv);
  vectord_free(rhs);
  vectorn_free(indx);
}
BENCHMARK(bm_lu_solve)->Arg(8)->Arg(40);

}  // namespace
