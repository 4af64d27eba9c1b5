// The program's mesh stage on its own: a script through the control loop with the analysis
// and everything after it left out, timed from the start of the mesh stage to its end.
// Plane meshes of the unit square at about 200,000 and 2,000,000 triangles (the time per
// triangle should stay within 1.2 times that of the smaller mesh), and layered meshes of
// the unit cube in one layer at about 100,000 and 1,000,000 tetrahedra (within 1.3 times).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/control.h"
#include "app/pdedat.h"
#include "app/quorvex.h"
#include "app/verdat.h"
#include "fem/basisfun.h"
#include "fem/quature.h"
#include "mesh/meshes.h"
#include "script/rdpde.h"

namespace {

using clock_type = std::chrono::steady_clock;

struct mesh_times {
  double seconds = 0;
  int32_t nodes = 0, cells = 0;
};
mesh_times times{};

uint8_t timed_mesh(pde* p) {
  const auto t0 = clock_type::now();
  const uint8_t next = control_default_hooks().mesh(p);
  times.seconds = std::chrono::duration<double>(clock_type::now() - t0).count();
  times.nodes = p->mesh->nodes.count;
  times.cells = p->mesh->cells.count;
  // Nothing after the mesh: the problem ends here.
  return next == pdedat_state_analyse ? uint8_t(pdedat_state_halted) : next;
}

bool program_started(benchmark::State& st) {
  static bool started = false;
  if (started) return true;
  for (const quorvex_module& m : quorvex_modules())
    if (m.reg != nullptr && m.reg() != 0) {
      st.SkipWithError(m.name);
      return false;
    }
  rdpde_init_parse();
  quature_init_quadrature();
  basisfun_node_coords();
  strings_copyto(verdat_product, "Quorvex");
  strings_copyto(verdat_script_ext, "pde");
  strings_copyto(verdat_plot_ext, "pgx");
  started = true;
  return true;
}

std::string script(const char* name, const std::string& text) {
  const std::string dir = std::filesystem::temp_directory_path() / "quorvex_bench_meshing";
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/" + name + ".pde";
  if (FILE* f = std::fopen(path.c_str(), "w")) {
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  return path;
}

void run_problem(const std::string& path) {
  pdedat_new_pde(path.c_str());
  control_running = 1;
  for (;;) {
    try {
      control_control_loop();
      break;
    } catch (const vem_recovery& r) {
      quorvex_recover(r.code);
    }
  }
}

void report(benchmark::State& st, const char* per) {
  st.counters["mesh_s"] = times.seconds;
  st.counters["nodes"] = times.nodes;
  st.counters["cells"] = times.cells;
  st.counters[per] = times.cells > 0 ? 1e6 * times.seconds / times.cells : 0.0;
}

void prepare() {
  control_hooks = control_default_hooks();
  control_hooks.mesh = timed_mesh;
  control_hooks.plots = [](pde*) {};
  control_hooks.pump = [](uint8_t) {};
  pdedat_batch_mode = 1;
}

// Argument: NGRID of the unit square, P2 (the default order): 320 gives about 200,000
// triangles and 1010 about 2,000,000.
void bm_plane_mesh(benchmark::State& st) {
  if (!program_started(st)) return;
  const std::string path = script(
      "plane", "TITLE 'plane mesh'\nSELECT\n  NGRID = " + std::to_string(st.range(0)) +
                   "\nVARIABLES\n  U\nEQUATIONS\n  U: DIV(GRAD(U)) + 1 = 0\nBOUNDARIES\n  REGION 1\n"
                   "    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH\nEND\n");
  prepare();
  for (auto _ : st) {
    times = mesh_times{};
    run_problem(path);
  }
  report(st, "us_per_triangle");
}
BENCHMARK(bm_plane_mesh)->Arg(320)->Arg(1010)->Iterations(1)->Unit(benchmark::kSecond);

// Argument: NGRID of the unit cube in one layer, P1: 26 gives about 100,000 tetrahedra and
// 56 about 1,000,000.
void bm_layered_mesh(benchmark::State& st) {
  if (!program_started(st)) return;
  const std::string path = script(
      "layered", "TITLE 'layered mesh'\nCOORDINATES\n  CARTESIAN3\nSELECT\n  ORDER = 1\n  NGRID = " +
                     std::to_string(st.range(0)) +
                     "\nVARIABLES\n  U\nEQUATIONS\n  U: DIV(GRAD(U)) + 1 = 0\nEXTRUSION Z = 0, 1\n"
                     "BOUNDARIES\n  REGION 1\n    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) "
                     "TO FINISH\nEND\n");
  prepare();
  for (auto _ : st) {
    times = mesh_times{};
    run_problem(path);
  }
  report(st, "us_per_tet");
}
BENCHMARK(bm_layered_mesh)->Arg(26)->Arg(56)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
