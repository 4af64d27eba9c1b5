// Periodic node maps on the unit square with its left side the image of its right side
// shifted by one: pairs and images, negative nabors, the tolerance of each operation, image
// edges running either way, and the indexed match against the full search.
#include <gtest/gtest.h>

#include <random>

#include "mesh/mesh2.h"
#include "mesh/mesh_fixture.h"

using namespace mfix;

namespace {

constexpr int n = 4;
int32_t id(int i, int j) { return 1 + i + j * (n + 1); }

void periodic_square(meshes& m) { mfix::periodic_square(m, n); }

int32_t negative_nabors(const meshes& m) {
  int32_t count = 0;
  for (int32_t c = 1; c <= m.cells.count; ++c)
    for (int s = 0; s < 3; ++s) count += m.cells(c).nabor[s] < 0;
  return count;
}

void expect_paired(const meshes& m) {
  for (int j = 0; j <= n; ++j) {
    EXPECT_EQ(m.nodes(id(0, j)).image, id(n, j)) << j;
    EXPECT_EQ(m.nodes(id(n, j)).image, id(0, j)) << j;
  }
  for (int j = 0; j <= n; ++j)
    for (int i = 1; i < n; ++i) EXPECT_EQ(m.nodes(id(i, j)).image, 0);
}

TEST(PeriodicMaps, EdgeListsArePairedAndTheirCellsLinkedBothWays) {
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "image edge running like its source"
                          : "image edge running the other way");
    mesh_holder m;
    periodic_square(*m);
    if (reversed) {
      // Edge 2 from (1,1) down to (1,0), as its source runs.
      edge& e = m->dom->edges(2);
      std::swap(e.from, e.to);
      vectorl& l = m->bnodes(2);
      std::reverse(l.data, l.data + l.length);
    }
    vectorll_insert(m->periodic, 99, 98);  // dropped by the fresh map
    meshes_map_periodics(*m);
    EXPECT_EQ(m->periodic.length, n + 1);
    for (int32_t k = 1; k <= m->periodic.length; ++k)
      EXPECT_EQ(m->nodes(m->periodic.index(k)).image, m->periodic.value(k));
    expect_paired(*m);
    // One cell side per grid step on each of the two edges, linked to each other.
    EXPECT_EQ(negative_nabors(*m), 2 * n);
    EXPECT_EQ(conformity(*m), "");
    for (int32_t c = 1; c <= m->cells.count; ++c)
      for (int s = 1; s <= 3; ++s)
        if (m->cells(c).nabor[s - 1] < 0) {
          EXPECT_TRUE(m->cells(c).bdid[s - 1] == 2 || m->cells(c).bdid[s - 1] == 4);
        }
    meshes_check_mesh(*m, basisfun_code::tri3, 1, 1);
  }
}

TEST(PeriodicMaps, MatchingFindsTheSamePairsAndLinksEdgeNodesOnly) {
  mesh_holder m;
  periodic_square(*m);
  meshes_match_periodics(*m, 0);
  expect_paired(*m);
  EXPECT_EQ(m->periodic.length, n + 1);
  EXPECT_EQ(negative_nabors(*m), 2 * n);
  EXPECT_EQ(conformity(*m), "");

  // Two joints alone: the images are set, no cell is linked.
  mesh_holder j;
  periodic_square(*j);
  for (int k = 1; k < n; ++k) j->nodes(id(0, k)).kind = meshes_body;
  meshes_match_periodics(*j, 0);
  EXPECT_EQ(j->nodes(id(0, 0)).image, id(n, 0));
  EXPECT_EQ(j->nodes(id(0, n)).image, id(n, n));
  EXPECT_EQ(negative_nabors(*j), 0);
}

TEST(PeriodicMaps, TheMapAcceptsTheToleranceTheMatchIsStrict) {
  // An image node moved by exactly the tolerance from the mapped source.
  mesh_holder a;
  periodic_square(*a);
  a->nodes(id(n, 2)).y += 0.125;
  meshes_map_periodics(*a);
  EXPECT_EQ(a->nodes(id(0, 2)).image, id(n, 2));
  mesh_holder b;
  periodic_square(*b);
  b->nodes(id(n, 2)).y += 0.125;
  EXPECT_EQ(fatal_message([&] { meshes_match_periodics(*b, 0); }),
            "Unmatched Periodic Node IN meshes_match_periodics_0");
  // Beyond the tolerance the map refuses too, as it does lists of different length.
  mesh_holder c;
  periodic_square(*c);
  c->nodes(id(n, 2)).y += 0.1251;
  EXPECT_EQ(fatal_message([&] { meshes_map_periodics(*c); }),
            "IMAGE LIST MISMATCH IN meshes_map_periodics_0");
  mesh_holder e;
  periodic_square(*e);
  vectorl_one_more(e->bnodes(2), id(2, 2));
  EXPECT_EQ(fatal_message([&] { meshes_map_periodics(*e); }),
            "IMAGE LIST MISMATCH IN meshes_map_periodics_0");
}

TEST(PeriodicMaps, ADomainThatPairsNothingGetsNoPairs) {
  mesh_holder m;
  periodic_square(*m);
  m->dom->extrusion_byte = 1;
  vectorll_insert(m->periodic, 3, 4);
  meshes_map_periodics(*m);
  EXPECT_EQ(m->periodic.length, 0);
  for (int32_t k = 1; k <= m->nodes.count; ++k) EXPECT_EQ(m->nodes(k).image, 0);
  EXPECT_EQ(negative_nabors(*m), 0);
}

// Random node sets: sources on edge 4 of a shifted square, each with candidates on edge 2
// scattered about its image, some within the tolerance and some not, among nodes of other
// kinds and entities; the indexed match must choose exactly the full search's nodes.
TEST(PeriodicMaps, TheIndexedMatchEqualsTheFullSearch) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> u(0, 1), off(-1, 1);
  for (int trial = 0; trial < 20; ++trial) {
    mesh_holder ma, mb;
    for (meshes* m : {ma.m, mb.m}) {
      square_domain(*m);
      domain& d = *m->dom;
      d.bound.tolerance = 0.01 + 0.05 * (trial % 4);
      const uint16_t r = periodic_one_more(d.periodics);
      for (int i = 0; i < 16; ++i) d.periodics(r).transform[i] = i % 5 == 0 ? 1 : 0;
      d.periodics(r).transform[3] = 1;
      d.edges(4).periodic = r;
      d.edges(4).image = 2;
    }
    std::mt19937 local(static_cast<unsigned>(trial));
    const int sources = 30 + trial * 10;
    const double tol = ma->dom->bound.tolerance;
    struct made {
      double x, y;
      uint8_t kind;
      uint16_t number;
    };
    std::vector<made> nodes;
    for (int s = 0; s < sources; ++s) {
      const double y = u(rng);
      nodes.push_back({0, y, meshes_edge, 4});
      // One candidate surely within the tolerance, and others about it.
      nodes.push_back({1 + 0.4 * tol * off(rng), y + 0.4 * tol * off(rng), meshes_edge, 2});
      for (int k = 0; k < 3; ++k)
        nodes.push_back({1 + 1.5 * tol * off(rng), y + 1.5 * tol * off(rng), meshes_edge, 2});
      nodes.push_back({1 + 0.1 * tol * off(rng), y, meshes_edge, 3});
      nodes.push_back({1, y, meshes_body, 0});
    }
    std::shuffle(nodes.begin(), nodes.end(), local);
    // Older nodes below `after`: candidates there are never chosen.
    const int32_t after = trial % 3 == 0 ? 0 : 40;
    std::vector<made> older;
    for (int32_t k = 0; k < after; ++k) older.push_back({1, u(rng), meshes_edge, 2});
    nodes.insert(nodes.begin(), older.begin(), older.end());
    for (meshes* m : {ma.m, mb.m})
      for (const made& q : nodes) {
        const int32_t k = add_node(*m, q.x, q.y);
        m->nodes(k).kind = q.kind;
        m->nodes(k).number = q.number;
      }
    meshes_match_periodics(*ma, after);
    meshes_match_periodics_full(*mb, after);
    int32_t paired = 0;
    for (int32_t k = 1; k <= ma->nodes.count; ++k) {
      ASSERT_EQ(ma->nodes(k).image, mb->nodes(k).image) << "trial " << trial << " node " << k;
      paired +=
          ma->nodes(k).kind == meshes_edge && ma->nodes(k).number == 4 && ma->nodes(k).image != 0;
    }
    EXPECT_GT(paired, sources / 2) << trial;
    EXPECT_EQ(ma->periodic.length, mb->periodic.length);
  }
}

}  // namespace
