// The drawing import of 20,000 line entities, the target under 2 s: four layers, each a
// closed polygon whose sides come in shuffled order and every third one drawn backwards, so
// that the joining of the pieces into chains does the work; and one layer of loose pieces
// that join nothing, where every search for a next piece finds none.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "script/rddxf.h"

namespace {

constexpr int layers = 4;

std::string loose(int entities) {
  std::string s = "0\nSECTION\n2\nENTITIES\n";
  char line[256];
  for (int i = 0; i < entities; ++i) {
    const double x = 2.0 * (i % 200), y = 2.0 * (i / 200);
    std::snprintf(line, sizeof line, "0\nLINE\n8\n0\n10\n%g\n20\n%g\n11\n%g\n21\n%g\n", x, y, x + 1,
                  y + 0.5);
    s += line;
  }
  return s + "0\nENDSEC\n0\nEOF\n";
}

std::string polygons(int entities) {
  std::string s = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n";
  for (int l = 1; l <= layers; ++l) s += "0\nLAYER\n2\nL" + std::to_string(l) + "\n";
  s += "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
  const int per_layer = entities / layers;
  const double pi = std::acos(-1.0);
  struct piece {
    int layer;
    double x0, y0, x1, y1;
  };
  std::vector<piece> pieces;
  for (int l = 1; l <= layers; ++l) {
    const double cx = 300.0 * l, r = 100.0;
    for (int i = 0; i < per_layer; ++i) {
      const double a = 2 * pi * i / per_layer, b = 2 * pi * (i + 1) / per_layer;
      piece p{l, cx + r * std::cos(a), r * std::sin(a), cx + r * std::cos(b), r * std::sin(b)};
      if (i % 3 == 2) {
        std::swap(p.x0, p.x1);
        std::swap(p.y0, p.y1);
      }
      pieces.push_back(p);
    }
  }
  std::mt19937 rng(7);
  std::shuffle(pieces.begin(), pieces.end(), rng);
  char line[256];
  for (const piece& p : pieces) {
    std::snprintf(line, sizeof line,
                  "0\nLINE\n8\nL%d\n10\n%.12g\n20\n%.12g\n11\n%.12g\n21\n%.12g\n", p.layer, p.x0,
                  p.y0, p.x1, p.y1);
    s += line;
  }
  s += "0\nENDSEC\n0\nEOF\n";
  return s;
}

void import(benchmark::State& state, std::string (*drawing)(int), const char* name) {
  const std::string base = std::string("/tmp/bench_dxf_") + name + std::to_string(state.range(0));
  {
    FILE* f = std::fopen((base + ".dxf").c_str(), "w");
    const std::string text = drawing(static_cast<int>(state.range(0)));
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  // An existing script is replaced only when the user agrees: the bench always agrees.
  rddxf_set_hooks(
      rddxf_hooks{[](const char*, const char*) {}, [](const char*, const char*) { return true; }});
  for (auto _ : state) benchmark::DoNotOptimize(rddxf_scan_dxf(base.c_str()));
  state.counters["entities"] = static_cast<double>(state.range(0));
  std::remove((base + ".dxf").c_str());
  std::remove((base + ".pde").c_str());
}
void BM_ImportPolygons(benchmark::State& state) { import(state, polygons, "polygons"); }
void BM_ImportLoosePieces(benchmark::State& state) { import(state, loose, "loose"); }
BENCHMARK(BM_ImportPolygons)->Arg(4000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportLoosePieces)
    ->Arg(4000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
