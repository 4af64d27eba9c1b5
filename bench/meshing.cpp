// The program's mesh stage on its own: a script through the control loop with the analysis
// and everything after it left out, timed from the start of the mesh stage to its end.
// Plane meshes of the unit square at about 200,000 and 2,000,000 triangles (the time per
// triangle should stay within 1.2 times that of the smaller mesh), and layered meshes of
// the unit cube in one layer at about 100,000 and 1,000,000 tetrahedra (within 1.3 times).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/program_stages.h"
#include "mesh/meshes.h"

namespace {

struct mesh_times {
  double seconds = 0;
  int32_t nodes = 0, cells = 0;
};
mesh_times times{};

uint8_t timed_mesh(pde* p) {
  const auto t0 = std::chrono::steady_clock::now();
  const uint8_t next = control_default_hooks().mesh(p);
  times.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  times.nodes = p->mesh->nodes.count;
  times.cells = p->mesh->cells.count;
  // Nothing after the mesh: the problem ends here.
  return next == pdedat_state_analyse ? uint8_t(pdedat_state_halted) : next;
}

// Meshes the script of the given text once and reports the time per cell under `per`.
void time_mesh(benchmark::State& st, const char* name, const std::string& text, const char* per) {
  if (!program_started(st)) return;
  const std::string dir = std::filesystem::temp_directory_path() / "quorvex_bench_meshing";
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/" + name + ".pde";
  if (FILE* f = std::fopen(path.c_str(), "w")) {
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  control_hooks = control_default_hooks();
  control_hooks.mesh = timed_mesh;
  control_hooks.plots = [](pde*) {};
  control_hooks.pump = [](uint8_t) {};
  pdedat_batch_mode = 1;
  for (auto _ : st) {
    times = mesh_times{};
    run_problem(path);
  }
  st.counters["mesh_s"] = times.seconds;
  st.counters["nodes"] = times.nodes;
  st.counters["cells"] = times.cells;
  st.counters[per] = times.cells > 0 ? 1e6 * times.seconds / times.cells : 0.0;
}

// Argument: NGRID of the unit square, P2 (the default order): 320 gives about 200,000
// triangles and 1010 about 2,000,000.
void bm_plane_mesh(benchmark::State& st) {
  time_mesh(st, "plane",
            "TITLE 'plane mesh'\nSELECT\n  NGRID = " + std::to_string(st.range(0)) +
                "\nVARIABLES\n  U\nEQUATIONS\n  U: DIV(GRAD(U)) + 1 = 0\nBOUNDARIES\n  REGION 1\n"
                "    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH\nEND\n",
            "us_per_triangle");
}
BENCHMARK(bm_plane_mesh)->Arg(320)->Arg(1010)->Iterations(1)->Unit(benchmark::kSecond);

// Argument: NGRID of the unit cube in one layer, P1: 26 gives about 100,000 tetrahedra and
// 56 about 1,000,000.
void bm_layered_mesh(benchmark::State& st) {
  time_mesh(
      st, "layered",
      "TITLE 'layered mesh'\nCOORDINATES\n  CARTESIAN3\nSELECT\n  ORDER = 1\n  NGRID = " +
          std::to_string(st.range(0)) +
          "\nVARIABLES\n  U\nEQUATIONS\n  U: DIV(GRAD(U)) + 1 = 0\nEXTRUSION Z = 0, 1\n"
          "BOUNDARIES\n  REGION 1\n    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) "
          "TO FINISH\nEND\n",
      "us_per_tet");
}
BENCHMARK(bm_layered_mesh)->Arg(26)->Arg(56)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
