// Compression after deletions: every invariant kept, fields and lists following their
// nodes, periodic pairs of removed nodes gone; the node list around a node.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "mesh/meshes.h"
#include "mesh_fixture.h"

namespace {

using bc = basisfun_code;
using mfix::mesh_holder;

// Deletes a cell with its nodecell entries, and the nodes no cell uses any more.
void remove_cell(meshes& m, int32_t c) {
  std::vector<int32_t> nodes(m.cells(c).nodes.data, m.cells(c).nodes.data + 3);
  for (int32_t n : nodes) meshes_delete_nodecell(m, n, c);
  meshes_delete_cell(m, c);
  for (int32_t n : nodes)
    if (m.nodes(n).nodecells.length == 0 && m.nodes(n).alive) meshes_delete_node(m, n);
}

TEST(MeshCompress, RandomDeletionsKeepEveryInvariantAndFieldsFollowTheirNodes) {
  for (unsigned seed = 1; seed <= 5; ++seed) {
    mesh_holder m;
    mfix::grid_tri3(*m, 8, 0.2, seed);
    std::mt19937 rng(seed);
    double area = 1;
    std::set<int32_t> gone;
    while (gone.size() < 40) {
      int32_t c = 1 + static_cast<int32_t>(rng() % static_cast<unsigned>(m->cells.count));
      if (!m->cells(c).alive) continue;
      area -= mfix::straight_measure(*m, m->cells(c));
      // The cut opens new boundary sides: tag them as the mesher would.
      for (int s = 0; s < 3; ++s)
        if (int32_t n = m->cells(c).nabor[s]; n > 0)
          for (int t = 0; t < 3; ++t)
            if (m->cells(n).nabor[t] == c) m->cells(n).bdid[t] = 2;
      remove_cell(*m, c);
      gone.insert(c);
    }
    ASSERT_EQ(mfix::all_invariants(*m, area), "") << seed;
    // Each node carries its coordinates as values; an edge list and a face list name nodes.
    vector2d fields{};
    vector2d_resize(fields, 2, 2);
    vectord_resize(fields(1), m->nodes.count, m->nodes.count);
    vectord_resize(fields(2), m->nodes.count, m->nodes.count);
    vector2l_resize(m->bnodes, 1, 1);
    vector2l_resize(m->fnodes, 1, 1);
    for (int32_t n = 1; n <= m->nodes.count; ++n) {
      fields(1)(n) = m->nodes(n).x;
      fields(2)(n) = m->nodes(n).y;
      if (n % 3 == 0) vectorl_one_more(m->bnodes(1), n);
      if (n % 4 == 0) vectorl_one_more(m->fnodes(1), n);
    }
    std::vector<std::pair<double, double>> listed_b, listed_f;
    for (int32_t i = 1; i <= m->bnodes(1).length; ++i)
      if (int32_t n = m->bnodes(1)(i); m->nodes(n).alive)
        listed_b.push_back({m->nodes(n).x, m->nodes(n).y});
    for (int32_t i = 1; i <= m->fnodes(1).length; ++i)
      if (int32_t n = m->fnodes(1)(i); m->nodes(n).alive)
        listed_f.push_back({m->nodes(n).x, m->nodes(n).y});
    int32_t alive_nodes = 0, alive_cells = 0;
    for (int32_t n = 1; n <= m->nodes.count; ++n) alive_nodes += m->nodes(n).alive;
    for (int32_t c = 1; c <= m->cells.count; ++c) alive_cells += m->cells(c).alive;
    meshes_cell_compress(*m);
    meshes_node_compress(*m, fields);
    EXPECT_EQ(m->cells.count, alive_cells);
    EXPECT_EQ(m->nodes.count, alive_nodes);
    EXPECT_EQ(m->deleted_cells, 0);
    EXPECT_EQ(m->deleted_nodes, 0);
    EXPECT_EQ(mfix::all_invariants(*m, area), "") << seed;
    ASSERT_EQ(fields(1).length, alive_nodes);
    ASSERT_EQ(fields(2).length, alive_nodes);
    for (int32_t n = 1; n <= m->nodes.count; ++n) {
      EXPECT_EQ(fields(1)(n), m->nodes(n).x);
      EXPECT_EQ(fields(2)(n), m->nodes(n).y);
    }
    // Both lists keep their surviving nodes in order, renumbered.
    auto places = [&](const vectorl& l) {
      std::vector<std::pair<double, double>> p;
      for (int32_t i = 1; i <= l.length; ++i) p.push_back({m->nodes(l(i)).x, m->nodes(l(i)).y});
      return p;
    };
    EXPECT_EQ(places(m->bnodes(1)), listed_b);
    EXPECT_EQ(places(m->fnodes(1)), listed_f);
    vector2d_free(fields, 1);
  }
}

TEST(MeshCompress, NaborsOfRemovedCellsBecomeZeroAndTheFinderFlagFollowsTheRule) {
  mesh_holder m;
  mfix::grid_tri3(*m, 2, 0, 3);
  m->find.built = 1;
  meshes_cell_compress(*m);  // nothing dead: nothing moves, the flag stays
  EXPECT_EQ(m->find.built, 1);
  meshes_node_compress(*m);  // node compression clears it even so
  EXPECT_EQ(m->find.built, 0);
  EXPECT_EQ(mfix::all_invariants(*m, 1), "");
  // Cell 1's neighbour marked dead without unlinking: the nabor to it and its node numbers
  // stay, so compression must take it out of its nodes' cells and zero the nabor.
  int32_t n = 0;
  for (int s = 0; s < 3 && n == 0; ++s) n = m->cells(1).nabor[s];
  ASSERT_GT(n, 1);
  std::vector<int32_t> nodes(m->cells(n).nodes.data, m->cells(n).nodes.data + 3);
  m->cells(n).alive = 0;
  m->find.built = 1;
  meshes_cell_compress(*m);
  int zeros = 0;
  for (int s = 0; s < 3; ++s) zeros += m->cells(1).nabor[s] == 0;
  EXPECT_EQ(zeros, 3);  // a corner cell of the 2 x 2 grid had one neighbour
  for (int32_t k : nodes)
    for (int32_t i = 1; i <= m->nodes(k).nodecells.length; ++i)
      EXPECT_LE(m->nodes(k).nodecells(i), m->cells.count);
  EXPECT_EQ(m->find.built, n < m->cells.count + 1 ? 0 : 1);  // moved unless n was last
}

TEST(MeshCompress, ConsecutiveDeadPeriodicKeysAreBothRemoved) {
  mesh_holder m;
  for (int i = 1; i <= 6; ++i) mfix::add_node(*m, i, 0);
  for (auto [key, image] : {std::pair{1, 6}, {2, 5}, {3, 5}, {4, 6}})
    vectorll_one_more(m->periodic, key, image);
  m->nodes(1).image = 6;
  meshes_delete_node(*m, 2);
  meshes_delete_node(*m, 3);
  vectorl map{};
  meshes_node_compress(*m, map);
  ASSERT_EQ(m->periodic.length, 2);
  EXPECT_EQ(m->periodic.index(1), 1);
  EXPECT_EQ(m->periodic.value(1), 4);
  EXPECT_EQ(m->periodic.index(2), 2);  // node 4 is node 2 now
  EXPECT_EQ(m->periodic.value(2), 4);
  EXPECT_EQ(m->nodes(1).image, 4);
  const int32_t want[] = {1, 0, 0, 2, 3, 4};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(map(i + 1), want[i]);
  vectorl_free(map);
  // An image that was removed is a corrupt map.
  m->nodes(2).image = 3;
  meshes_delete_node(*m, 3);
  debug_file dbg;
  EXPECT_EQ(fatal_message([&] { meshes_node_compress(*m); }),
            "Corrupt Periodic Image  Map IN meshes_node_compress_0");
  EXPECT_EQ(dbg.text(), "COMPRESSED NODE 2 IMAGE WAS 3 IS 0\n");
}

TEST(MeshCompress, ListNodesGivesEachSharedNodeOnceAscending) {
  mesh_holder m;
  for (int i = 0; i < 5; ++i) mfix::add_node(*m, i, i % 2);
  mfix::add_cell(*m, bc::tri3, {5, 3, 1});
  mfix::add_cell(*m, bc::tri3, {1, 3, 4});
  mfix::add_cell(*m, bc::tri3, {2, 5, 3});
  vectorl out{};
  meshes_list_nodes(*m, 3, out, 3);
  const int32_t want[] = {1, 2, 3, 4, 5};
  ASSERT_EQ(out.length, 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(out(i + 1), want[i]);
  meshes_list_nodes(*m, 4, out, 2);  // the first two nodes of cell 2 only
  ASSERT_EQ(out.length, 2);
  EXPECT_EQ(out(1), 1);
  EXPECT_EQ(out(2), 3);
  vectorl_free(out);
}

}  // namespace
