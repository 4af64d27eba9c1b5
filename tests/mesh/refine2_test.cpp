// The radial split of a triangle around an inner node and the smoothing of a fresh mesh,
// checked with the mesh invariant checkers.
#include <gtest/gtest.h>

#include "mesh/mesh2.h"
#include "mesh/mesh_fixture.h"
#include "mesh/mfinder.h"
#include "mesh/refine2.h"
#include "problem/pdedat.h"
#include "symbolic/treeval.h"
#include "windows_part.h"

using namespace mfix;

namespace {

void marked_square_grid(meshes& m, int n, double jitter, unsigned seed) {
  square_domain(m);
  grid_tri3(m, n, jitter, seed);
  mark_square_boundary(m);
  for (int32_t c = 1; c <= m.cells.count; ++c) mesh2_fix_bdid2(m, c);
}

int shows = 0, colours = 0, waits = 0;

}  // namespace

TEST(Refine2, RadialSplitMakesThreeConformingCells) {
  mesh_holder m;
  marked_square_grid(*m, 3, 0.2, 4);
  for (int32_t c = 1; c <= m->cells.count; ++c) m->cells(c).error = 1;
  mfinder_build_finder(*m);
  const int32_t cell = 5;
  const meshes_cell& r = m->cells(cell);
  double x = 0, y = 0;
  for (int i = 1; i <= 3; ++i) x += m->nodes(r.nodes(i)).x / 3, y += m->nodes(r.nodes(i)).y / 3;
  const int32_t p = add_node(*m, x, y);
  const double area = meshes_cell_area(*m, cell);
  const int32_t before = m->cells.count;
  refine2_radial_split_tri3(*m, cell, p);
  ASSERT_EQ(m->cells.count, before + 2);
  EXPECT_EQ(all_invariants(*m, 1.0), "");
  double parts = 0;
  for (int32_t c : {cell, before + 1, before + 2}) {
    parts += meshes_cell_area(*m, c);
    EXPECT_EQ(m->cells(c).error, 0.25) << c;
    EXPECT_EQ(m->cells(c).flags[refine2_split_mark], 1) << c;
    elements_context context{};
    treeval_point at{};
    at.cell = &context;
    at.x = m->cells(c).centroid[0], at.y = m->cells(c).centroid[1];
    EXPECT_EQ(mfinder_find_cell(at, m.m, 0), c) << c;
  }
  EXPECT_NEAR(parts, area, 1e-14);
  EXPECT_EQ(m->nodes(p).nodecells.length, 3);
  EXPECT_EQ(mesh2_order_nodecells(*m, p), m->nodes(p).nodecells(1));
}

TEST(Refine2, RelaxHooksSmoothAFreshMeshAndShowIt) {
  mesh_holder m;
  marked_square_grid(*m, 12, 0.35, 9);
  for (int32_t v = 1; v <= m->nodes.count; ++v) m->nodes(v).value = float(0.5 / 12);
  const double before = min_angle(*m);
  refine2_set_view_hooks({[](pde*, meshes&) { ++shows; }, [](meshes&, int c) { colours += c == 4; },
                          [] { ++waits; }, nullptr});
  refine2_relax_hooks(nullptr, *m);
  refine2_set_view_hooks({nullptr, nullptr, nullptr, nullptr});
  EXPECT_EQ(all_invariants(*m, 1.0), "");
  EXPECT_GT(min_angle(*m), before);
  EXPECT_EQ(shows, 1);
  EXPECT_GE(colours, 1);
  EXPECT_LE(colours, 2);
  EXPECT_EQ(waits, 0);
  vector2d none{};
  // What the smoothing leaves is no worse than one more round of swaps would find.
  EXPECT_LE(mesh2_best_leg(*m, basisfun_code::tri3, none), m->cells.count / 20);
}

TEST(Refine2, GridSelectorShowsEveryStepAndAStopEndsTheSwaps) {
  struct run {
    uint8_t grid, stop;
    int shows, waits, colours;
  };
  // Level 2: the first show, its debug show and one more per swapping pass, each debug show
  // waited on. A stop request ends the smoothing before the first round of passes.
  for (const run& r : {run{2, 0, -1, -1, -1}, run{0, 1, 1, 0, 0}}) {
    mesh_holder m;
    marked_square_grid(*m, 12, 0.35, 9);
    for (int32_t v = 1; v <= m->nodes.count; ++v) m->nodes(v).value = float(0.5 / 12);
    register_windows_part();
    pde* problem = pdedat_new_pde("refine2.pde");
    problem->debug[pdedat_debug_grid] = r.grid;
    problem->stop = r.stop;
    shows = colours = waits = 0;
    refine2_set_view_hooks({[](pde*, meshes&) { ++shows; },
                            [](meshes&, int c) { colours += c == 4; }, [] { ++waits; }, nullptr});
    refine2_relax_hooks(problem, *m);
    refine2_set_view_hooks({nullptr, nullptr, nullptr, nullptr});
    pdedat_free_pde(problem);
    pdedat_current = nullptr;
    EXPECT_EQ(all_invariants(*m, 1.0), "");
    if (r.shows >= 0) {
      EXPECT_EQ(shows, r.shows);
      EXPECT_EQ(waits, r.waits);
      EXPECT_EQ(colours, r.colours);
    } else {
      EXPECT_GE(colours, 1);
      // A second pass runs only after a swapping first one; the last may swap or not.
      EXPECT_GE(shows, 1 + colours);
      EXPECT_LE(shows, 2 + colours);
      EXPECT_EQ(waits, shows - 1);
    }
  }
}
