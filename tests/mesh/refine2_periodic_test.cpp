// Bisection across a periodic side: the unit square whose left side is the image of its
// right one shifted by one. Splits on the periodic sides, again and again within one pass
// (no re-pairing between them), keep every node on either side paired with a node at its
// exact image, and every cell side there linked across; a side whose image is lost is
// refused at the split rather than left with a node no pairing can find.
#include <gtest/gtest.h>

#include <cmath>

#include "domain/domain.h"
#include "mesh/mesh2.h"
#include "mesh/mesh_fixture.h"
#include "mesh/refine2.h"

using namespace mfix;

namespace {

constexpr int n = 4;

// Cells with a side on x = 0 or x = 1.
std::vector<int32_t> cells_on_sides(const meshes& m) {
  std::vector<int32_t> found;
  for (int32_t c = 1; c <= m.cells.count; ++c) {
    if (!m.cells(c).alive) continue;
    for (int s = 0; s < 3; ++s)
      if (m.cells(c).bdid[s] == 2 || m.cells(c).bdid[s] == 4) {
        found.push_back(c);
        break;
      }
  }
  return found;
}

// Faults of the pairing: a node on x = 0 or x = 1 without a partner at its image, or a
// cell side on either line not linked across.
std::string pairing_faults(const meshes& m) {
  std::string out;
  for (int32_t k = 1; k <= m.nodes.count; ++k) {
    const meshes_node& p = m.nodes(k);
    if (!p.alive || (p.x != 0 && p.x != 1)) continue;
    const int32_t o = p.image;
    if (o <= 0 || m.nodes(o).image != k) {
      out += "node " + std::to_string(k) + " unpaired; ";
      continue;
    }
    const meshes_node& q = m.nodes(o);
    if (q.x != 1 - p.x || q.y != p.y) out += "node " + std::to_string(k) + " not at its image; ";
  }
  for (int32_t c = 1; c <= m.cells.count; ++c) {
    const meshes_cell& r = m.cells(c);
    if (!r.alive) continue;
    for (int s = 1; s <= 3; ++s) {
      const double a = m.nodes(r.nodes(s % 3 + 1)).x, b = m.nodes(r.nodes((s + 1) % 3 + 1)).x;
      if (a == b && (a == 0 || a == 1) && r.nabor[s - 1] >= 0)
        out += "cell " + std::to_string(c) + " side " + std::to_string(s) + " unlinked; ";
    }
  }
  return out;
}

void periodic_mesh(meshes& m) {
  periodic_square(m, n);
  meshes_map_periodics(m);
  m.new_basis = basisfun_code::tri3;
}

}  // namespace

TEST(Refine2Periodic, SplitsOnPeriodicSidesPairTheirNewNodesAtOnce) {
  mesh_holder m;
  periodic_mesh(*m);
  ASSERT_EQ(pairing_faults(*m), "");
  vectorvd none{};
  // Three rounds over every cell on a periodic side: later splits cut cells whose sides
  // end at nodes made earlier in the same round.
  for (int round = 0; round < 3; ++round)
    for (int32_t c : cells_on_sides(*m)) {
      if (!m->cells(c).alive) continue;
      refine2_subdivide2(*m, c, uint8_t(basisfun_code::tri3), none, 1, 1);
      ASSERT_EQ(pairing_faults(*m), "") << "round " << round << " cell " << c;
    }
  EXPECT_GT(cells_on_sides(*m).size(), 2u * 2 * n);
  EXPECT_EQ(conformity(*m), "");
  EXPECT_EQ(positive_measures(*m), "");
  // What the regrid loop does after the pass finds every new node paired already.
  const int32_t pairs = m->periodic.length;
  meshes_match_periodics(*m, (n + 1) * (n + 1));
  EXPECT_EQ(m->periodic.length, pairs);
  EXPECT_EQ(pairing_faults(*m), "");
}

TEST(Refine2Periodic, ASideWhoseImageIsLostIsRefusedAtTheSplit) {
  mesh_holder m;
  periodic_mesh(*m);
  // The nodes of the right side no longer know their images; the cells stay linked.
  for (int32_t k = 1; k <= m->nodes.count; ++k)
    if (m->nodes(k).x == 1) m->nodes(k).image = 0;
  vectorvd none{};
  const std::string message = fatal_message([&] {
    for (int round = 0; round < 3; ++round)
      for (int32_t c : cells_on_sides(*m))
        if (m->cells(c).alive) refine2_subdivide2(*m, c, uint8_t(basisfun_code::tri3), none, 1, 1);
  });
  EXPECT_EQ(message, "Unmatched Periodic Node IN refine2_subdivide2_0");
}
