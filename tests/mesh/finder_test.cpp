// The point finder against a brute-force search over random meshes, its slab counts, near
// misses, the box and updates without a rebuild.
#include <gtest/gtest.h>

#include <random>

#include "domain/domain.h"
#include "mesh/mfinder.h"
#include "mesh_fixture.h"
#include "symbolic/treeval.h"

namespace {

using bc = basisfun_code;
using mfix::mesh_holder;

struct probe {
  elements_context ctx{};
  treeval_point p{};
  probe(double x, double y, double z = 0) {
    p.cell = &ctx;
    p.x = x, p.y = y, p.z = z;
  }
};

int32_t find(meshes& m, double x, double y, double z = 0, double tol = 0) {
  probe q(x, y, z);
  int32_t c = mfinder_find_cell(q.p, &m, tol);
  if (c != 0) {
    // The point's local coordinates describe the cell found.
    auto l = mfix::barycentric(m, m.cells(std::abs(c)), x, y, z);
    for (int k = 0; k < mfix::vertices_of(m.basis); ++k)
      EXPECT_NEAR(q.p.local[k], l[k], 2e-7);  // tri3 coordinates are rounded to single precision
    EXPECT_EQ(q.ctx.nodes[0], m.cells(std::abs(c)).nodes(1));
  }
  return c;
}

// Outside the nodes' box widened by a thousandth of its extent on each side: no cell.
bool in_box(const meshes& m, double x, double y, double z, bool three_d) {
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (int32_t n = 1; n <= m.nodes.count; ++n) {
    const double p[3] = {m.nodes(n).x, m.nodes(n).y, m.nodes(n).z};
    for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], p[i]), hi[i] = std::max(hi[i], p[i]);
  }
  const double q[3] = {x, y, z};
  for (int i = 0; i < (three_d ? 3 : 2); ++i) {
    double e = hi[i] - lo[i];
    if (q[i] < lo[i] - 0.001 * e || q[i] > hi[i] + 0.001 * e) return false;
  }
  return true;
}

// The finder's answer against the brute force: the same containing cell (or none) exactly.
// A near miss is looked for among the cells sharing the point's slabs only, so it must be
// a genuine near miss at least as good as every cell whose box holds the point, and 0 only
// when none of those is one.
void expect_agreement(meshes& m, double x, double y, double z, double tol, bool three_d) {
  const int32_t want = in_box(m, x, y, z, three_d) ? mfix::brute_find(m, x, y, z, tol) : 0;
  const int32_t got = find(m, x, y, z, tol);
  if (want >= 0) {
    ASSERT_EQ(got, want) << x << " " << y << " " << z << " tolerance " << tol;
    return;
  }
  ASSERT_LE(got, 0) << x << " " << y << " " << z;
  auto score = [&](int32_t c, bool& near) {
    auto l = mfix::barycentric(m, m.cells(c), x, y, z);
    double sc = 0;
    near = true;
    for (int k = 0; k < (three_d ? 4 : 3); ++k)
      near = near && l[k] > -tol, sc += std::min(0.0, l[k]);
    return sc;
  };
  double got_score = -1e300;
  if (got != 0) {
    bool near = false;
    got_score = score(-got, near);
    ASSERT_TRUE(near) << "cell " << -got << " is no near miss";
  }
  for (int32_t c = 1; c <= m.cells.count; ++c) {
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (int k = 1; k <= mfix::vertices_of(m.cells(c).basis); ++k) {
      const meshes_node& n = m.nodes(m.cells(c).nodes(k));
      const double p[3] = {n.x, n.y, n.z};
      for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], p[i]), hi[i] = std::max(hi[i], p[i]);
    }
    const double q[3] = {x, y, z};
    bool holds = true;
    for (int i = 0; i < (three_d ? 3 : 2); ++i) holds = holds && q[i] >= lo[i] && q[i] <= hi[i];
    bool near = false;
    double sc = score(c, near);
    if (holds && near) {
      ASSERT_GE(got_score, sc) << "cell " << c << " is a better near miss";
    }
  }
}

TEST(MeshFinder, DefaultSlabsOfASquareAndOfALongDomain) {
  mesh_holder m;
  mfix::grid_tri3(*m, 4, 0, 1);
  mfinder_build_finder(*m);
  EXPECT_EQ(m->find.nx, 19);  // 1 / 0.05 falls short of 20 in extended precision
  EXPECT_EQ(m->find.ny, 19);
  EXPECT_EQ(m->find.nz, 0);
  EXPECT_EQ(m->find.xs(1).length, m->cells.count);
  // Twenty times as long in y: the x slabs are raised to a tenth of the y width, which
  // gives trunc(1 / (0.1 x 20.04 / 18.9999) + 0.99999) = 10 of them.
  mesh_holder tall;
  mfix::grid_tri3(*tall, 4, 0, 1);
  for (int32_t n = 1; n <= tall->nodes.count; ++n) tall->nodes(n).y *= 20;
  mfinder_build_finder(*tall);
  const finder& f = tall->find;
  EXPECT_DOUBLE_EQ(f.dx, 0.1 * f.dy);
  EXPECT_EQ(f.ny, 19);
  EXPECT_EQ(f.nx, 10);
}

TEST(MeshFinder, AgreesWithBruteForceOnRandomTriangleMeshes) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> u(-0.05, 1.05);
  for (unsigned seed = 1; seed <= 4; ++seed) {
    mesh_holder m;
    mfix::grid_tri3(*m, 12, 0.3, seed);
    ASSERT_EQ(mfix::all_invariants(*m, 1), "");
    for (int i = 0; i < 2000; ++i) {
      double x = u(rng), y = u(rng);
      for (double tol : {0.0, 0.01, 0.2}) expect_agreement(*m, x, y, 0, tol, false);
    }
    // Nodes and side midpoints: on shared sides, the lower cell.
    for (int32_t c = 1; c <= m->cells.count; ++c) {
      const meshes_cell& r = m->cells(c);
      for (int k = 1; k <= 3; ++k) {
        const meshes_node &a = m->nodes(r.nodes(k)), &b = m->nodes(r.nodes(k % 3 + 1));
        double x = 0.5 * (a.x + b.x), y = 0.5 * (a.y + b.y);
        ASSERT_EQ(find(*m, x, y), mfix::brute_find(*m, x, y, 0, 0));
        ASSERT_EQ(find(*m, a.x, a.y), mfix::brute_find(*m, a.x, a.y, 0, 0));
      }
    }
  }
}

TEST(MeshFinder, AgreesWithBruteForceOnRandomTetrahedronMeshes) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-0.02, 1.02);
  for (unsigned seed = 1; seed <= 2; ++seed) {
    mesh_holder m;
    m->dom = domain_new();
    m->owns_domain = 1;
    m->dom->dim3 = 1;
    mfix::cube_tet4(*m, 4, 0.2, seed);
    ASSERT_EQ(mfix::all_invariants(*m, 1), "");
    for (int i = 0; i < 1500; ++i) {
      double x = u(rng), y = u(rng), z = u(rng);
      for (double tol : {0.0, 0.05}) expect_agreement(*m, x, y, z, tol, true);
    }
  }
}

TEST(MeshFinder, SharedSideNearMissesAndTheBox) {
  mesh_holder m;
  for (auto [x, y] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}})
    mfix::add_node(*m, x, y);
  mfix::add_cell(*m, bc::tri3, {1, 2, 4});
  mfix::add_cell(*m, bc::tri3, {2, 3, 4});
  mfix::link_nabors(*m);
  EXPECT_EQ(find(*m, 0.5, 0.5), 1);  // on the shared diagonal: the lower cell, positive
  EXPECT_EQ(find(*m, 0.25, 0.25), 1);
  EXPECT_EQ(find(*m, 0.75, 0.75), 2);
  // The box is widened by a thousandth: 1.0005 lies outside the square, inside the box.
  // Its coordinate in cell 2 is -0.0005; tolerance 0.01 finds it as a near miss.
  EXPECT_EQ(find(*m, 1.0005, 0.5, 0, 0.01), -2);
  EXPECT_EQ(find(*m, 1.0005, 0.5, 0, 0), 0);
  // Below the corner (1, 0): a near miss of both cells; cell 1's coordinates sum closer to 0.
  EXPECT_EQ(mfix::brute_find(*m, 0.9995, -0.0004, 0, 0.01), find(*m, 0.9995, -0.0004, 0, 0.01));
  EXPECT_EQ(find(*m, 0.9995, -0.0004, 0, 0.01), -1);
  // The box's own edge is inside; just beyond it is not, whatever the tolerance.
  EXPECT_EQ(find(*m, m->find.box.xhi, 0.5, 0, 0.01), -2);
  EXPECT_EQ(find(*m, m->find.box.xhi + 1e-9, 0.5, 0, 0.5), 0);
  EXPECT_EQ(find(*m, 0.5, m->find.box.ylo - 1e-9, 0, 0.5), 0);
}

TEST(MeshFinder, EqualScoresKeepTheLowerCell) {
  // Two triangles mirrored about y = 0.5 with a gap of 1/32 between their long sides: the
  // point (0, 0.5) misses each by exactly -1/64 in one coordinate (every step exact in
  // binary), and both share its slabs.
  mesh_holder m;
  const double g = 1.0 / 64;
  for (auto [x, y] : {std::pair{-1.0, 0.5 + g},
                      {1.0, 0.5 + g},
                      {0.0, 1.5 + g},
                      {1.0, 0.5 - g},
                      {-1.0, 0.5 - g},
                      {0.0, -0.5 - g}})
    mfix::add_node(*m, x, y);
  mfix::add_cell(*m, bc::tri3, {1, 2, 3});
  mfix::add_cell(*m, bc::tri3, {4, 5, 6});
  EXPECT_EQ(find(*m, 0, 0.5, 0, 0.02), -1);
  EXPECT_EQ(find(*m, 0, 0.5, 0, 0.01), 0);
  EXPECT_EQ(find(*m, 0, 0.5 - 0.001, 0, 0.02), -2);  // closer to the lower triangle
}

TEST(MeshFinder, SplitCellsAreFoundWithoutARebuildAndCompressionRebuilds) {
  mesh_holder m;
  mfix::grid_tri3(*m, 6, 0.2, 9);
  mfinder_build_finder(*m);
  std::mt19937 rng(3);
  // Split 30 cells at their centroids: unmap the old, map the three new (one reuses it).
  for (int i = 0; i < 30; ++i) {
    int32_t c = 1 + static_cast<int32_t>(rng() % static_cast<unsigned>(m->cells.count));
    mfinder_unmap_finder_cell(m->find, *m, c);
    meshes_cell& r = m->cells(c);
    int32_t a = r.nodes(1), b = r.nodes(2), d = r.nodes(3);
    meshes_set_centroid(*m, c);
    int32_t p = mfix::add_node(*m, m->cells(c).centroid[0], m->cells(c).centroid[1]);
    // (a, b, d) becomes (p, b, d), (a, b, p) and (a, p, d).
    meshes_delete_nodecell(*m, a, c);
    m->cells(c).nodes(1) = p;
    meshes_new_nodecell(*m, p, c);
    int32_t e = mfix::add_cell(*m, bc::tri3, {a, b, p});
    int32_t f = mfix::add_cell(*m, bc::tri3, {a, p, d});
    for (int32_t k : {c, e, f}) mfinder_map_finder_cell(m->find, *m, k);
  }
  mfix::link_nabors(*m);
  ASSERT_EQ(mfix::all_invariants(*m, 1), "");
  ASSERT_EQ(m->find.built, 1);
  std::uniform_real_distribution<double> u(0, 1);
  for (int i = 0; i < 2000; ++i) {
    double x = u(rng), y = u(rng);
    ASSERT_EQ(find(*m, x, y), mfix::brute_find(*m, x, y, 0, 0));
  }
  EXPECT_EQ(m->find.xs(1).length, m->cells.count);
  meshes_node_compress(*m);
  EXPECT_EQ(m->find.built, 0);
  EXPECT_EQ(find(*m, 0.3, 0.4), mfix::brute_find(*m, 0.3, 0.4, 0, 0));
  EXPECT_EQ(m->find.built, 1);
}

TEST(MeshFinder, AFlatOrEmptyAxisGivesNoSlabsAndNoCell) {
  mesh_holder m;
  for (int i = 0; i < 3; ++i) mfix::add_node(*m, i, 0);  // every node on y = 0
  mfix::add_cell(*m, bc::tri3, {1, 2, 3});
  mfinder_build_finder(*m);
  EXPECT_EQ(m->find.ny, 0);
  probe q(1, 0);
  EXPECT_EQ(mfinder_find_cell2(q.p, m.m, 1.0), 0);
}

}  // namespace
