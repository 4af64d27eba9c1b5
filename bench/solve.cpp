// Benchmarks of the linear solves: conjugate gradients with the incomplete Cholesky factor
// on the P1 Poisson matrix of the unit square (structured mesh, stiffness written directly,
// nodes renumbered as the layout does), and the incomplete LU factor and transposed solve.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "containers/vector2d.h"
#include "linalg/bandmxd.h"
#include "linalg/sparsecg.h"
#include "linalg/sparsemx.h"
#include "linalg/sparsepack.h"

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t0) {
  return std::chrono::duration<double>(clock_type::now() - t0).count();
}

// The stiffness of -Laplace u = 1 on the unit square's k x k interior nodes of the mesh of
// right triangles (the five-point matrix), in the order of the renumbered node links.
struct poisson_system {
  sparsemx m{};
  vectord b{};
  int32_t n = 0;

  explicit poisson_system(int32_t k) {
    n = k * k;
    sparsemx link{};
    auto neighbours = [k](int32_t node, int32_t* out) {
      int32_t x = (node - 1) % k, y = (node - 1) / k, c = 0;
      if (y > 0) out[c++] = node - k;
      if (x > 0) out[c++] = node - 1;
      out[c++] = node;
      if (x < k - 1) out[c++] = node + 1;
      if (y < k - 1) out[c++] = node + k;
      return c;
    };
    sparsemx_resize(link, n, n);
    int32_t nb[5];
    for (int32_t node = 1; node <= n; ++node) {
      int32_t c = neighbours(node, nb);
      vectorld& r = link.row(node);
      vectorld_resize(r, c, c);
      for (int32_t e = 0; e < c; ++e) {
        r.indices[e] = nb[e];
        r.values[e] = 1.0;
      }
    }
    vectorl position{}, order{};
    sparsemx_bandmin(position, order, link, false);
    sparsemx_free(link, true);
    sparsemx_resize(m, n, n);
    for (int32_t p = 1; p <= n; ++p) {
      int32_t node = order(p), c = neighbours(node, nb);
      vectorld& r = m.row(p);
      vectorld_resize(r, c, c);
      for (int32_t e = 0; e < c; ++e) {
        r.indices[e] = position(nb[e]);
        r.values[e] = nb[e] == node ? 4.0 : -1.0;
      }
      vectorld_map_sort(r);
    }
    vectorl_free(position);
    vectorl_free(order);
    double h = 1.0 / (k + 1);
    vectord_resize(b, n, n);
    vectord_copyto(b, h * h);
  }
  ~poisson_system() {
    sparsemx_free(m, true);
    vectord_free(b);
  }
};

// Seconds of one product y = M x, the mean over a few.
template <class Product>
double product_seconds(int32_t n, Product product) {
  vectord x{}, y{};
  vectord_resize(x, n, n);
  vectord_resize(y, n, n);
  vectord_copyto(x, 1.0);
  product(y, x);
  auto t0 = clock_type::now();
  const int runs = 20;
  for (int r = 0; r < runs; ++r) {
    product(y, x);
    benchmark::DoNotOptimize(y.data);
  }
  double s = seconds_since(t0) / runs;
  vectord_free(x);
  vectord_free(y);
  return s;
}

// Argument 1 runs the solve over packed rows (the default of the driver), 0 over the row
// blocks themselves; both give the same iterates. The time per iteration is given against
// the row-block product and against the plain CSR product (the packed rows).
void bm_iccg_poisson(benchmark::State& st) {
  poisson_system sys(static_cast<int32_t>(st.range(0)));
  double product =
      product_seconds(sys.n, [&](vectord& y, const vectord& x) { sparsemx_mv(y, sys.m, x); });
  sparsepack csr{};
  sparsepack_pack(csr, sys.m);
  double csr_product =
      product_seconds(sys.n, [&](vectord& y, const vectord& x) { sparsepack_mv(y, csr, x); });
  sparsepack_free(csr);
  bool was_packing = sparsecg_packing();
  sparsecg_set_packing(st.range(1) != 0);
  vector2d_pool pool{};
  vector2d_resize(pool, 0, 20);
  sparsemx factor{};
  vectord x{}, none{};
  bandmxd band{};
  sparsecg_result r{};
  double factor_s = 0, solve_s = 0;
  for (auto _ : st) {
    auto t0 = clock_type::now();
    sparsemx_copyto(factor, sys.m);
    if (!sparsemx_inchol_factor(factor, sys.n)) st.SkipWithError("factor failed");
    factor_s = seconds_since(t0);
    t0 = clock_type::now();
    r = sparsecg_cg(x, sys.m, factor, sys.b, none, band, pool, 1e-6, 0.0, 500, nullptr,
                    sparsecg_orthomin, sparsecg_luprecon, sys.n);
    solve_s = seconds_since(t0);
  }
  st.counters["unknowns"] = sys.n;
  st.counters["iterations"] = r.iterations;
  st.counters["residual"] = r.residual;
  st.counters["factor_s"] = factor_s;
  st.counters["solve_s"] = solve_s;
  st.counters["total_s"] = factor_s + solve_s;
  st.counters["norm"] = r.norm;
  st.counters["product_ms"] = 1e3 * product;
  st.counters["iteration_per_product"] = solve_s / r.iterations / product;
  st.counters["csr_product_ms"] = 1e3 * csr_product;
  st.counters["iteration_per_csr_product"] = solve_s / r.iterations / csr_product;
  sparsecg_set_packing(was_packing);
  sparsemx_free(factor, true);
  vectord_free(x);
  vector2d_free(pool, 1);
}
BENCHMARK(bm_iccg_poisson)
    ->Args({1000, 1})
    ->Args({1000, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void bm_ilu_factor_and_transposed_solve(benchmark::State& st) {
  poisson_system sys(static_cast<int32_t>(st.range(0)));
  sparsemx lu{};
  vectord d{}, y{};
  double factor_s = 0, solvet_s = 0;
  for (auto _ : st) {
    sparsemx_copyto(lu, sys.m);
    auto t0 = clock_type::now();
    if (!sparsemx_inclu_factor(lu, d)) st.SkipWithError("factor failed");
    factor_s = seconds_since(t0);
    t0 = clock_type::now();
    sparsemx_inclu_solvet(y, lu, d, sys.b);
    solvet_s = seconds_since(t0);
  }
  st.counters["unknowns"] = sys.n;
  st.counters["factor_us_per_unknown"] = 1e6 * factor_s / sys.n;
  st.counters["solvet_us_per_unknown"] = 1e6 * solvet_s / sys.n;
  sparsemx_free(lu, true);
  vectord_free(d);
  vectord_free(y);
}
// 224^2 = 50,176 and 447^2 = 199,809 unknowns: the band doubles, the count grows fourfold.
BENCHMARK(bm_ilu_factor_and_transposed_solve)->Arg(224)->Arg(447)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
