// Benchmarks of the linear solves: conjugate gradients with the incomplete Cholesky factor
// on the P1 Poisson matrix of the unit square (structured mesh, stiffness written directly,
// nodes renumbered as the layout does), the incomplete LU factor and transposed solve, a
// steady Poisson problem run by the program's stages from layout to measured error, the
// eigenvalue run of the Dirichlet Laplacian on the square, and the steps of a heat problem
// at fixed and at controlled steps.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/control.h"
#include "app/pdedat_report.h"
#include "app/quorvex.h"
#include "app/verdat.h"
#include "assembly/buildeq.h"
#include "assembly/coupling.h"
#include "assembly/fitting.h"
#include "assembly/loading.h"
#include "assembly/measures.h"
#include "assembly/sysdat.h"
#include "bench/program_stages.h"
#include "fem/basisfun.h"
#include "fem/quature.h"
#include "mesh/meshes.h"
#include "script/rdpde.h"
#include "solve/cgsolve.h"
#include "solve/eigensol.h"
#include "solve/init.h"
#include "solve/timsolve.h"

#include "containers/vector2d.h"
#include "linalg/bandmxd.h"
#include "linalg/sparsecg.h"
#include "linalg/sparsemx.h"
#include "linalg/sparsepack.h"
#include "solve/solvdat.h"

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
  const linsolve_settings settings{.method = sparsecg_orthomin,
                                   .precon = sparsecg_luprecon,
                                   .rel = 1e-6,
                                   .abs = 0.0,
                                   .maxit = 500,
                                   .nunknowns = sys.n,
                                   .packing = st.range(1) != 0};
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
    r = sparsecg_cg(x, sys.m, factor, sys.b, none, band, pool, settings, nullptr);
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
BENCHMARK(bm_ilu_factor_and_transposed_solve)
    ->Arg(224)
    ->Arg(447)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// ---- A steady problem through the program's stages ------------------------------------------

// Seconds of each stage of the first grid of the linear driver, taken step by step as the
// driver takes them, and the whole driver run once more on its own.
struct steady_times {
  double mesh, analysis, layout, matrix, precon, residual, solve, measure, driver;
  int32_t unknowns, nodes, passes, iterations;
  double rms;
};
steady_times times{};

uint8_t timed_mesh(pde* p) {
  auto t0 = clock_type::now();
  const uint8_t next = control_default_hooks().mesh(p);
  times.mesh = seconds_since(t0);
  return next;
}
uint8_t timed_analysis(pde* p) {
  auto t0 = clock_type::now();
  const uint8_t next = control_default_hooks().analyse(p);
  times.analysis = seconds_since(t0);
  return next;
}

uint8_t timed_solve(pde* problem, control_solve_kind) {
  pde& p = *problem;
  coupling_set_rules(problem);
  measures_set_rules(problem);
  coupling_set_method(problem);
  const int32_t n = p.mesh->nodes.count;
  const auto zero_start = [&] {
    for (int32_t v = 1; v <= p.nvars; ++v) {
      vectord_resize(p.solution(v), n, n);
      for (int32_t k = 1; k <= n; ++k) p.solution(v)(k) = 0.0;
    }
  };
  zero_start();
  auto t0 = clock_type::now();
  p.solv->gridnum = 1;
  loading_map_matrix(problem, 1);
  fitting_validate_fits(problem, p.sys->plist[buildeq_equation_fits], p.solution, 0.0);
  coupling_tabulate_bcs(problem);
  coupling_set_bvals(problem, p.solution, 0.0);
  times.layout = seconds_since(t0);
  t0 = clock_type::now();
  coupling_ss_matrix(problem, p.solution, 0.0);
  times.matrix = seconds_since(t0);
  t0 = clock_type::now();
  coupling_build_precon(problem, *p.sys->sparse.jacobian);
  times.precon = seconds_since(t0);
  t0 = clock_type::now();
  coupling_build_source(problem, p.sys->mvec.source, 0.0, 0.0, false);
  measures_get_range(problem, p.solution);
  coupling_operate(problem, p.sys->mvec.operator_, p.sys->mvec.timeterm, p.solution, nullptr, 0.0,
                   0.0, 0);
  cgsolve_residual(problem, p.sys->mvec.rhs, p.sys->mvec.operator_, p.sys->mvec.source);
  times.residual = seconds_since(t0);
  t0 = clock_type::now();
  const double target = p.solv->opt.overshoot * p.sys->opt.errlim;
  cgsolve_solve(problem, 100.0 * target, 0.0, 4);
  times.iterations = cgsolve_last_solve(problem).iterations;
  double res = cgsolve_lupdate(problem, p.solution);
  coupling_rescale_matrix(problem, p.solution, p.sys->mvec.rhs);
  coupling_build_precon(problem, *p.sys->sparse.jacobian);
  times.passes = 1;
  while (res > target && times.passes < p.solv->opt.linupdate) {
    ++times.passes;
    cgsolve_solve(problem, target, 0.0, 1);
    times.iterations += cgsolve_last_solve(problem).iterations;
    res = cgsolve_lupdate(problem, p.solution);
  }
  times.solve = seconds_since(t0);
  t0 = clock_type::now();
  times.rms = measures_measure(problem, p.solution, 0.0, 1.0, 0);
  times.measure = seconds_since(t0);
  times.unknowns = p.sys->mvec.rhs.length;
  times.nodes = n;
  // The driver itself, from the same start.
  zero_start();
  t0 = clock_type::now();
  const uint8_t next = cgsolve_do_linear(problem, control_solve_observer());
  times.driver = seconds_since(t0);
  return next;
}

// The script of the unit square with the given SELECT lines and equation, in a scratch
// directory; returns its path.
std::string square_script(const char* name, const std::string& select, const char* equation) {
  const std::string dir = std::filesystem::temp_directory_path() / "quorvex_bench_steady";
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/" + name + ".pde";
  if (FILE* f = std::fopen(path.c_str(), "w")) {
    std::fprintf(
        f,
        "TITLE '%s'\nSELECT\n%sVARIABLES\n  U\nEQUATIONS\n  U: %s = 0\nBOUNDARIES\n"
        "  REGION 1\n    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH\n"
        "END\n",
        name, select.c_str(), equation);
    std::fclose(f);
  }
  return path;
}

// Arguments: the order and the grid count of the unit square. REGRID off: one grid.
void bm_steady_poisson(benchmark::State& st) {
  if (!program_started(st)) return;
  char select[96];
  std::snprintf(select, sizeof select, "  ORDER = %d\n  NGRID = %d\n  REGRID = OFF\n",
                static_cast<int>(st.range(0)), static_cast<int>(st.range(1)));
  const std::string path = square_script("poisson", select, "DIV(GRAD(U)) + 1");
  control_hooks = control_default_hooks();
  control_hooks.mesh = timed_mesh;
  control_hooks.analyse = timed_analysis;
  control_hooks.solve = timed_solve;
  control_hooks.plots = [](pde*) {};
  control_hooks.pump = [](uint8_t) {};
  pdedat_batch_mode = 1;
  for (auto _ : st) {
    times = steady_times{};
    run_problem(path);
  }
  st.counters["unknowns"] = times.unknowns;
  st.counters["mesh_s"] = times.mesh;
  st.counters["analysis_s"] = times.analysis;
  st.counters["layout_s"] = times.layout;
  st.counters["matrix_s"] = times.matrix;
  st.counters["precon_s"] = times.precon;
  st.counters["residual_s"] = times.residual;
  st.counters["solve_s"] = times.solve;
  st.counters["measure_s"] = times.measure;
  st.counters["stages_s"] =
      times.layout + times.matrix + times.precon + times.residual + times.solve + times.measure;
  st.counters["driver_s"] = times.driver;
  st.counters["passes"] = times.passes;
  st.counters["iterations"] = times.iterations;
  st.counters["rms"] = times.rms;
}
// P2 at about 200k unknowns, the target; P1 at 200k and 1M and P2 at 800k for comparison.
BENCHMARK(bm_steady_poisson)
    ->Args({2, 224})
    ->Args({1, 448})
    ->Args({1, 1000})
    ->Args({2, 448})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// ---- The eigenvalue run -----------------------------------------------------------------------

// The grid's set-up (layout, matrix, preconditioner) timed on its own, then the whole run.
struct eigen_times {
  double setup, driver;
  int32_t unknowns, subspace;
  double lambda1;
};
eigen_times eigen_run{};

uint8_t timed_eigen(pde* problem, control_solve_kind) {
  pde& p = *problem;
  coupling_set_rules(problem);
  measures_set_rules(problem);
  coupling_build_weights(problem);
  coupling_set_method(problem);
  init_initial_val(problem, p.starttime, control_solve_observer());
  auto t0 = clock_type::now();
  loading_map_matrix(problem, 3);
  coupling_tabulate_bcs(problem);
  coupling_ss_matrix(problem, p.eigvecs(1), 0.0);
  coupling_build_precon(problem, *p.sys->sparse.jacobian);
  eigen_run.setup = seconds_since(t0);
  eigen_run.unknowns = loading_node_unknowns(problem);
  eigen_run.subspace = eigensol_subspace_size(problem);
  t0 = clock_type::now();
  const uint8_t next = eigensol_do_eigen(problem, control_solve_observer());
  eigen_run.driver = seconds_since(t0);
  eigen_run.lambda1 = p.eigenvalues(1);
  return next;
}

// Argument: MODES. P1 on the unit square at NGRID 224, about 50k unknowns, one grid. A pass
// is the driver's time less the grid's set-up, over the passes its log counts.
void bm_eigen_poisson(benchmark::State& st) {
  if (!program_started(st)) return;
  char select[96];
  std::snprintf(select, sizeof select, "  MODES = %d\n  ORDER = 1\n  NGRID = 224\n  REGRID = OFF\n",
                static_cast<int>(st.range(0)));
  const std::string path = square_script("modes", select, "DIV(GRAD(U)) + LAMBDA*U");
  control_hooks = control_default_hooks();
  control_hooks.solve = timed_eigen;
  control_hooks.plots = [](pde*) {};
  control_hooks.pump = [](uint8_t) {};
  pdedat_batch_mode = 1;
  int passes = 0;
  for (auto _ : st) {
    eigen_run = eigen_times{};
    run_problem(path);
    passes = 0;
    if (FILE* log = std::fopen((path.substr(0, path.size() - 4) + ".log").c_str(), "r")) {
      char line[256];
      while (std::fgets(line, sizeof line, log) != nullptr)
        if (std::strstr(line, " Pass ") != nullptr && std::strstr(line, "Lambda Err=") != nullptr)
          ++passes;
      std::fclose(log);
    }
  }
  st.counters["unknowns"] = eigen_run.unknowns;
  st.counters["subspace"] = eigen_run.subspace;
  st.counters["passes"] = passes;
  st.counters["setup_s"] = eigen_run.setup;
  st.counters["pass_s"] = passes > 0 ? (eigen_run.driver - eigen_run.setup) / passes : 0.0;
  st.counters["run_s"] = eigen_run.driver;
  st.counters["lambda1"] = eigen_run.lambda1;
}
BENCHMARK(bm_eigen_poisson)->Arg(4)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);

// ---- Steps of a heat problem -------------------------------------------------------------

double evolve_s = 0.0;
int32_t heat_unknowns = 0;
timsolve_counts heat_counts{};  // the counts of the last run, taken before its problem goes

uint8_t timed_heat(pde* problem, control_solve_kind kind) {
  auto t0 = clock_type::now();
  const uint8_t next = control_default_hooks().solve(problem, kind);
  evolve_s = seconds_since(t0);
  heat_unknowns = problem->sys->mvec.rhs.length;
  heat_counts = timsolve_last_counts(problem);
  return next;
}

// u_t = Laplace u on the unit square, P1, REGRID off; argument 1 fixes the step at 0.0005
// (FIXDT) for 20 steps, 0 lets the controller choose them to t = 0.01. The seconds per
// step include the initial values and derivative, shared out over the steps.
void bm_heat_steps(benchmark::State& st) {
  if (!program_started(st)) return;
  const bool fixed = st.range(0) != 0;
  const std::string dir = std::filesystem::temp_directory_path() / "quorvex_bench_heat";
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/heat.pde";
  if (FILE* f = std::fopen(path.c_str(), "w")) {
    std::fprintf(f,
                 "TITLE 'heat'\nSELECT\n  ORDER = 1\n  NGRID = 224\n  REGRID = OFF\n%s"
                 "VARIABLES\n  U\nINITIAL VALUES\n  U = SIN(PI*X)*SIN(PI*Y)\nEQUATIONS\n"
                 "  U: DIV(GRAD(U)) = DT(U)\nBOUNDARIES\n  REGION 1\n"
                 "    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH\n"
                 "TIME 0 TO 0.01%s\nEND\n",
                 fixed ? "  FIXDT\n" : "", fixed ? " BY 0.0005" : "");
    std::fclose(f);
  }
  pdedat_batch_mode = 1;
  control_hooks = control_default_hooks();
  control_hooks.solve = timed_heat;
  control_hooks.plots = [](pde*) {};
  control_hooks.pump = [](uint8_t) {};
  for (auto _ : st) run_problem(path);
  const timsolve_counts& n = heat_counts;
  st.counters["unknowns"] = heat_unknowns;
  st.counters["steps"] = n.steps;
  st.counters["rejected"] = n.rejected;
  st.counters["formed"] = n.formed;
  st.counters["evolve_s"] = evolve_s;
  st.counters["s_per_step"] = n.steps > 0 ? evolve_s / n.steps : 0.0;
}
BENCHMARK(bm_heat_steps)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
