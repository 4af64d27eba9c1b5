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

// Seconds of one plain CSR product, the mean over a few.
double product_seconds(const sparsemx& m) {
  vectord x{}, y{};
  vectord_resize(x, m.length, m.length);
  vectord_copyto(x, 1.0);
  sparsemx_mv(y, m, x);
  auto t0 = clock_type::now();
  const int runs = 20;
  for (int r = 0; r < runs; ++r) {
    sparsemx_mv(y, m, x);
    benchmark::DoNotOptimize(y.data);
  }
  double s = seconds_since(t0) / runs;
  vectord_free(x);
  vectord_free(y);
  return s;
}

void bm_iccg_poisson(benchmark::State& st) {
  poisson_system sys(static_cast<int32_t>(st.range(0)));
  double product = product_seconds(sys.m);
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
  st.counters["product_ms"] = 1e3 * product;
  st.counters["iteration_per_product"] = solve_s / r.iterations / product;
  sparsemx_free(factor, true);
  vectord_free(x);
  vector2d_free(pool, 1);
}
BENCHMARK(bm_iccg_poisson)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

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
