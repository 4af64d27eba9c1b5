// The regrid loop: caps, passes with a rising merge threshold, the node limit, compression,
// and repeated regrids on a singular error field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "assembly/sysdat.h"
#include "mesh/mesh3.h"
#include "mesh/mesh_fixture.h"
#include "mesh/refine1.h"
#include "mesh/refine2.h"
#include "mesh/refine3.h"
#include "mesh/refine_fixture.h"
#include "problem/pdedat.h"
#include "solve/refiner.h"
#include "windows_part.h"

using namespace rfix;

namespace {

const uint8_t k_tri3 = uint8_t(basisfun_code::tri3);

// Every cell of the grid bisected once, with the splits recorded, so that every cell
// belongs to a group that can be undone; errors e.
void bisected_grid(meshes& m, int n, double e) {
  square_mesh(m, basisfun_code::tri3, n, 0, 3);
  vectorvd none{};
  const int32_t cells = m.cells.count;
  for (int32_t c = 1; c <= cells; ++c)
    if (m.cells(c).split.length == 0) refine2_subdivide2(m, c, k_tri3, none, 1, 1);
  for (int32_t c = 1; c <= m.cells.count; ++c) m.cells(c).error = e;
  clear_marks(m);
}

// The vertex whose group a cell belongs to.
int32_t group_vertex(const meshes& m, int32_t c) {
  const meshes_cell& r = m.cells(c);
  return r.split.length > 0 ? r.nodes(refine1_low(r)) : 0;
}

double centre_distance(const meshes& m, int32_t c, double x, double y) {
  return std::hypot(m.cells(c).centroid[0] - x, m.cells(c).centroid[1] - y);
}

// Regrids, as a solve and its error measure would drive them, on errors that grow like a
// cell's measure over its distance to the point, recomputed before each; returns the
// number of regrids made before no cell lay above the limit (most when they never end).
int regrid_singular(meshes& m, double limit, int most, vectorvd& values, double x, double y,
                    double z) {
  for (int grids = 0; grids < most; ++grids) {
    for (int32_t c = 1; c <= m.cells.count; ++c)
      if (m.cells(c).alive) {
        meshes_set_centroid(m, c);
        const double* g = m.cells(c).centroid;
        const double d =
            std::sqrt((g[0] - x) * (g[0] - x) + (g[1] - y) * (g[1] - y) + (g[2] - z) * (g[2] - z));
        m.cells(c).error = meshes_cell_area(m, c) / (d + 1e-3);
      }
    if (refiner_count_splits(m, limit) == 0) return grids;
    refiner_refine(nullptr, m, limit, 0.01 * limit, 500000, values, 1);
  }
  return most;
}

}  // namespace

TEST(Refiner, NothingAboveTheLimitAndNoMergingChangesNothing) {
  mesh_holder m;
  square_mesh(*m, basisfun_code::tri3, 3, 0.1, 1);
  for (int32_t c = 1; c <= m->cells.count; ++c) m->cells(c).error = 0.5;
  debug_file dbg;
  vectorvd none{};
  const uint64_t changes = m->changes;
  EXPECT_EQ(refiner_refine(nullptr, *m, 1.0, 0.01, 500000, none, 0), 0);
  EXPECT_EQ(m->changes, changes);
  EXPECT_NE(dbg.text().find("SPLIT 0 CELLS\n"), std::string::npos);
  EXPECT_EQ(dbg.text().find("MERGE"), std::string::npos);
  // An empty mesh, too.
  mesh_holder empty;
  EXPECT_EQ(refiner_refine(nullptr, *empty, 1.0, 0.01, 500000, none, 1), 0);
}

TEST(Refiner, CountsOnlyErrorsStrictlyAboveTheLimit) {
  mesh_holder m;
  square_mesh(*m, basisfun_code::tri3, 2, 0, 1);
  for (int32_t c = 1; c <= m->cells.count; ++c) m->cells(c).error = 0.001 * c;
  EXPECT_EQ(refiner_count_splits(*m, 0.003), m->cells.count - 3);
  meshes_delete_cell(*m, m->cells.count);
  EXPECT_EQ(refiner_count_splits(*m, 0.003), m->cells.count - 3);
  m->cells(5).alive = 0;
  EXPECT_EQ(refiner_count_splits(*m, 0.003), m->cells.count - 4);
}

TEST(Refiner, AHugeErrorIsCappedBeforeItsCellIsSplit) {
  mesh_holder m;
  square_mesh(*m, basisfun_code::tri3, 4, 0, 2);
  for (int32_t c = 1; c <= m->cells.count; ++c) m->cells(c).error = 0;
  const double limit = 0.01;
  m->cells(7).error = 100 * limit;
  vectorvd none{};
  EXPECT_EQ(refiner_refine(nullptr, *m, limit, 1e-9, 500000, none, 0), 1);
  int halves = 0;
  for (int32_t c = 1; c <= m->cells.count; ++c)
    if (m->cells(c).error > 0) {
      ++halves;
      EXPECT_DOUBLE_EQ(m->cells(c).error, 4.04 * limit) << c;
    }
  EXPECT_EQ(halves, 2);
  EXPECT_EQ(all_invariants(*m, 1.0) + boundary_lists(*m), "");
}

TEST(Refiner, TheMergeThresholdRisesByHalfEachPass) {
  // Passes go on while a split happens and half the error where the split walk stopped
  // (0.9) still reaches the threshold; the cell at the corner (0, 0) with a capped error
  // is split in passes 1 to 3 (16.16, 4.04, 1.01 > 1), so four passes run with the
  // thresholds t, 1.5 t, 2.25 t and 3.375 t.
  const double t = 0.01;
  const double group_error[] = {0.005, 0.012, 0.02, 0.03, 0.041};
  const bool merged[] = {true, true, true, true, false};
  mesh_holder m;
  bisected_grid(*m, 8, 0.5);
  // Five groups near the far side of the square, one cell at 0.9, the split cell at the
  // origin.
  int32_t vertex[5] = {};
  int found = 0;
  for (int32_t c = 1; c <= m->cells.count && found < 5; ++c) {
    const int32_t v = group_vertex(*m, c);
    const meshes_node& p = m->nodes(v);
    if (p.y < 0.75 || p.kind != meshes_body) continue;
    if (std::find(vertex, vertex + found, v) == vertex + found) vertex[found++] = v;
  }
  ASSERT_EQ(found, 5);
  for (int i = 0; i < 5; ++i) {
    const vectorl& around = m->nodes(vertex[i]).nodecells;
    ASSERT_EQ(around.length, 4);
    for (int32_t j = 1; j <= 4; ++j) m->cells(around(j)).error = group_error[i];
  }
  int32_t origin = 0, middle = 0;
  for (int32_t c = 1; c <= m->cells.count; ++c) {
    if (centre_distance(*m, c, 0, 0) < 0.1) origin = c;
    if (centre_distance(*m, c, 0.5, 0.3) < 0.05) middle = c;
  }
  ASSERT_GT(origin, 0);
  ASSERT_GT(middle, 0);
  m->cells(origin).error = 100;
  m->cells(middle).error = 0.9;
  vectorvd none{};
  const int32_t result = refiner_refine(nullptr, *m, 1.0, t, 500000, none, 1);
  // A merged group is two cells with twice the error, the others keep their four.
  for (int i = 0; i < 5; ++i) {
    int kept = 0, summed = 0;
    for (int32_t c = 1; c <= m->cells.count; ++c) {
      kept += m->cells(c).alive && m->cells(c).error == group_error[i];
      summed += m->cells(c).alive && m->cells(c).error == 2 * group_error[i];
    }
    EXPECT_EQ(kept, merged[i] ? 0 : 4) << "group " << i;
    EXPECT_EQ(summed, merged[i] ? 2 : 0) << "group " << i;
  }
  EXPECT_EQ(all_invariants(*m, 1.0) + boundary_lists(*m), "");
  EXPECT_GE(result, 4 * 2 + 3);
}

TEST(Refiner, TheNodeLimitStopsSplitsButNotMerges) {
  mesh_holder m;
  bisected_grid(*m, 4, 0.5);
  for (int32_t j = 1; j <= m->nodes(m->nodes.count).nodecells.length; ++j)
    m->cells(m->nodes(m->nodes.count).nodecells(j)).error = 1e-4;
  m->cells(1).error = 2;
  const int32_t nodes = m->nodes.count, cells = m->cells.count;
  vectorvd none{};
  bool node_limited = false;
  const int32_t result =
      refiner_refine_limited(nullptr, *m, 1.0, 0.001, nodes - 10, none, 1, node_limited);
  EXPECT_GT(result, 0);
  EXPECT_LT(m->cells.count, cells);  // merged and compressed, nothing split
  EXPECT_LT(m->nodes.count, nodes);
  EXPECT_EQ(m->cells(1).error, 2);
  EXPECT_TRUE(node_limited);
  EXPECT_EQ(m->deleted_cells + m->deleted_nodes, 0);
  EXPECT_EQ(all_invariants(*m, 1.0) + boundary_lists(*m), "");
}

TEST(Refiner, ASplitNeverPassesTheNodeLimitByMoreThanItsOwnChain) {
  mesh_holder m;
  square_mesh(*m, basisfun_code::tri3, 4, 0.2, 6);
  for (int32_t c = 1; c <= m->cells.count; ++c) m->cells(c).error = 5;
  vectorvd none{};
  const int32_t limit = m->nodes.count + 3;
  bool node_limited = false;
  refiner_refine_limited(nullptr, *m, 1.0, 0, limit, none, 0, node_limited);
  EXPECT_GT(m->nodes.count, limit);
  EXPECT_LE(m->nodes.count, limit + 6);
  EXPECT_TRUE(node_limited);
  EXPECT_EQ(all_invariants(*m, 1.0), "");
  // Every cell below the limit: the walk ends on the errors, not on the nodes.
  for (int32_t c = 1; c <= m->cells.count; ++c) m->cells(c).error = 0.5;
  refiner_refine_limited(nullptr, *m, 1.0, 0, limit, none, 0, node_limited);
  EXPECT_FALSE(node_limited);
}

TEST(Refiner, RegridsOnASingularFieldEndFinestAtTheReentrantCorner) {
  // The L: the unit square without its upper right quarter; the error of a cell grows like
  // its area over the distance to the corner (0.5, 0.5), recomputed from the geometry
  // before every regrid, as a solve and its error measure would.
  for (basisfun_code basis : {basisfun_code::tri3, basisfun_code::tri6}) {
    mesh_holder m;
    square_mesh(*m, basisfun_code::tri3, 8, 0, 4);
    for (int32_t c = 1; c <= m->cells.count; ++c) meshes_set_centroid(*m, c);
    for (int32_t c = m->cells.count; c >= 1; --c) {
      const meshes_cell& r = m->cells(c);
      if (r.centroid[0] > 0.5 && r.centroid[1] > 0.5) {
        for (int k = 1; k <= 3; ++k) meshes_delete_nodecell(*m, r.nodes(k), c);
        meshes_delete_cell(*m, c);
      }
    }
    for (int32_t v = 1; v <= m->nodes.count; ++v)
      if (m->nodes(v).nodecells.length == 0) meshes_delete_node(*m, v);
    meshes_node_compress(*m);
    meshes_cell_compress(*m);
    if (basis != basisfun_code::tri3) mesher2_midsides(nullptr, *m, basis);
    field u(*m, [](double x, double y, double) { return x - 2 * y; });
    EXPECT_LT(regrid_singular(*m, 2e-4, 30, u.table, 0.5, 0.5, 0), 30);
    EXPECT_EQ(conformity(*m) + nodecells_reciprocal(*m) + positive_measures(*m), "");
    EXPECT_NEAR(measure_sum(*m), 0.75, 1e-12);
    EXPECT_LT(u.worst(*m, [](double x, double y, double) { return x - 2 * y; }), 1e-6);
    // The smallest cells touch the corner; cells far from it stay large.
    double smallest = 1, at = 0, far_least = 1;
    for (int32_t c = 1; c <= m->cells.count; ++c) {
      if (!m->cells(c).alive) continue;
      const double a = meshes_cell_area(*m, c), d = centre_distance(*m, c, 0.5, 0.5);
      if (a < smallest) smallest = a, at = d;
      if (d > 0.4) far_least = std::min(far_least, a);
    }
    EXPECT_LT(at, 0.02);
    EXPECT_GT(far_least, 100 * smallest);
  }
}

TEST(Refiner, TheDeadShareOfTheProblemDecidesTheCompression) {
  for (float share : {0.0f, 0.5f}) {
    register_windows_part();
    sysdat_register_part();
    pde* p = pdedat_new_pde("refiner.pde");
    vector2d_resize(p->pool, 0, 4);
    p->decl.deadshare = share;
    mesh_holder m;
    bisected_grid(*m, 4, 0.5);
    // Two of the sixteen groups merge: far less than half of the cells die.
    for (int32_t v : {m->nodes.count, m->nodes.count - 1})
      for (int32_t j = 1; j <= m->nodes(v).nodecells.length; ++j)
        m->cells(m->nodes(v).nodecells(j)).error = 1e-4;
    vectorvd none{};
    EXPECT_EQ(refiner_refine(p, *m, 1.0, 0.001, 500000, none, 1), 4);
    if (share > 0) {
      EXPECT_GT(m->deleted_cells + m->deleted_nodes, 0);
    } else {
      EXPECT_EQ(m->deleted_cells + m->deleted_nodes, 0);
    }
    EXPECT_EQ(conformity(*m) + nodecells_reciprocal(*m), "");
    ASSERT_GE(p->pool.length, 1);
    EXPECT_EQ(p->pool(1).length, 0);  // the work vector is back in the pool
    pdedat_free_pde(p);
  }
}

TEST(Refiner, RegridsOfATetrahedronMeshStayConforming) {
  mesh_holder m;
  cube_tet4(*m, 2, 0, 1);
  meshpde3_midsides3(nullptr, *m, basisfun_code::tet10);
  m->flags[mesh2_fixed_take_basis] = 1;
  field u(*m, [](double x, double y, double z) { return x * x - y * z; });
  EXPECT_LT(regrid_singular(*m, 2e-4, 12, u.table, 0, 0, 0), 12);
  EXPECT_EQ(conformity(*m) + nodecells_reciprocal(*m) + positive_measures(*m), "");
  EXPECT_NEAR(measure_sum(*m), 1.0, 1e-12);
  EXPECT_LT(u.worst(*m, [](double x, double y, double z) { return x * x - y * z; }), 1e-9);
}

TEST(Refiner, BasesWithoutTheirOperationAreFatal) {
  mesh_holder m;
  square_mesh(*m, basisfun_code::tri3, 1, 0, 1);
  vectorvd none{};
  EXPECT_EQ(fatal_message([&] { refiner_subdivide(*m, 1, 0, none); }),
            "BAD BASIS IN refiner_subdivide_0");
  EXPECT_EQ(
      fatal_message([&] { refine2_subdivide2(*m, 1, uint8_t(basisfun_code::tet4), none, 1, 1); }),
      "BAD ORDER IN refine2_subdivide2_0");
  EXPECT_EQ(fatal_message([&] { refine3_subdivide3(nullptr, *m, 1, k_tri3, none, 1); }),
            "BAD ORDER IN refine3_subdivide3_0");
  EXPECT_EQ(fatal_message([&] { refine3_mergecell3(*m, 1, k_tri3, 1.0); }),
            "BAD ORDER IN refine3_mergecell3_0");
  // The dimension of the basis picks the operation: a triangle split through the table.
  refiner_subdivide(*m, 1, k_tri3, none);
  EXPECT_EQ(m->cells.count, 4);
  EXPECT_EQ(m->cells(1).split.length, 1);
}

TEST(Refiner, NodesMadeOnAPeriodicEdgeArePairedWithTheirImagesAfterAPass) {
  mesh_holder m;
  periodic_square(*m, 4);
  meshes_map_periodics(*m);
  for (int32_t c = 1; c <= m->cells.count; ++c) m->cells(c).error = 0;
  // The cell at the middle of the periodic edge x = 0.
  int32_t at = 0;
  for (int32_t c = 1; c <= m->cells.count && at == 0; ++c)
    for (int s = 1; s <= 3; ++s) {
      const meshes_node& end = m->nodes(m->cells(c).nodes(s % 3 + 1));
      if (m->cells(c).nabor[s - 1] < 0 && end.x == 0 && std::fabs(end.y - 0.5) < 0.3) at = c;
    }
  ASSERT_GT(at, 0);
  m->cells(at).error = 100;
  const int32_t nodes = m->nodes.count;
  vectorvd none{};
  EXPECT_GT(refiner_refine(nullptr, *m, 1.0, 0, 500000, none, 0), 2);
  EXPECT_EQ(conformity(*m) + nodecells_reciprocal(*m) + positive_measures(*m), "");
  EXPECT_NEAR(measure_sum(*m), 1.0, 1e-12);
  int on_left = 0, on_right = 0, made_on_left = 0;
  for (int32_t v = 1; v <= m->nodes.count; ++v) {
    const meshes_node& p = m->nodes(v);
    if (p.x != 0 && p.x != 1) continue;
    (p.x == 0 ? on_left : on_right) += 1;
    made_on_left += p.x == 0 && v > nodes;
    ASSERT_GT(p.image, 0) << v;
    EXPECT_EQ(m->nodes(p.image).image, v);
    EXPECT_EQ(m->nodes(p.image).y, p.y);
  }
  EXPECT_GT(made_on_left, 0);
  EXPECT_EQ(on_left, on_right);
  // Every side on either edge is linked across to its image.
  int sides = 0, linked = 0;
  for (int32_t c = 1; c <= m->cells.count; ++c)
    for (int s = 1; s <= 3; ++s) {
      const meshes_cell& r = m->cells(c);
      const meshes_node &a = m->nodes(r.nodes(s % 3 + 1)), &b = m->nodes(r.nodes((s + 1) % 3 + 1));
      if ((a.x == 0 && b.x == 0) || (a.x == 1 && b.x == 1)) ++sides, linked += r.nabor[s - 1] < 0;
    }
  EXPECT_EQ(linked, sides);
  // The two cells of a side split on the periodic edge end their fan at a periodic link and
  // are never merged back.
  merge_all(*m, 1e300, refine2_mergecell2);
  int left_now = 0;
  for (int32_t v = 1; v <= m->nodes.count; ++v) left_now += m->nodes(v).alive && m->nodes(v).x == 0;
  EXPECT_EQ(left_now, on_left);
}
