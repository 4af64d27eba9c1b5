// Midside nodes of six- and nine-node triangles: slots and numbering, a shared side made
// once, boundary nodes entered in their place along the edge and pushed onto arcs, and the
// spacing values, against the positions the sides' fractions give.
#include <gtest/gtest.h>

#include <cmath>

#include "mesh/mesh2.h"
#include "mesh/mesh_fixture.h"
#include "mesh/mesher2.h"
#include "raise_capture.h"

using namespace mfix;

namespace {

std::vector<int32_t> list_of(const vectorl& l) {
  return std::vector<int32_t>(l.data, l.data + l.length);
}

void expect_at(const meshes& m, int32_t n, double x, double y, const char* what) {
  EXPECT_NEAR(m.nodes(n).x, x, 1e-15) << what << " node " << n;
  EXPECT_NEAR(m.nodes(n).y, y, 1e-15) << what << " node " << n;
}

// The unit square of square_domain as two triangles over its corner joints: cell 1
// (1, 2, 4) below the diagonal from joint 2 to joint 4, cell 2 (3, 4, 2) above it, every
// edge listing its two joint nodes.
void square_of_two(meshes& m, basisfun_code b) {
  square_domain(m);
  const double xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (uint16_t j = 1; j <= 4; ++j) {
    const int32_t n = add_node(m, xy[j - 1][0], xy[j - 1][1]);
    m.nodes(n).kind = meshes_joint;
    m.nodes(n).number = j;
  }
  add_cell(m, b, {1, 2, 4}, 3);
  add_cell(m, b, {3, 4, 2}, 3);
  m.cells(1).nabor[0] = 2;
  m.cells(2).nabor[0] = 1;
  m.basis = basisfun_code::tri3;
  vector2l_resize(m.bnodes, 4, 4);
  for (uint16_t e = 1; e <= 4; ++e) {
    vectorl_one_more(m.bnodes(e), e);
    vectorl_one_more(m.bnodes(e), e % 4 + 1);
  }
}

TEST(Midsides, OneTriangleGetsItsSideMidpointsInSlotsFourToSix) {
  mesh_holder m;
  add_node(*m, 0, 0);
  add_node(*m, 4, 0);
  add_node(*m, 0, 2);
  add_cell(*m, basisfun_code::tri6, {1, 2, 3}, 7);
  m->basis = basisfun_code::tri3;
  mesher2_midsides(nullptr, *m, basisfun_code::tri6);
  EXPECT_EQ(m->basis, basisfun_code::tri6);
  ASSERT_EQ(m->nodes.count, 6);
  const meshes_cell& c = m->cells(1);
  for (int s = 1; s <= 3; ++s) EXPECT_EQ(c.nodes(3 + s), 3 + s);
  expect_at(*m, 4, 2, 1, "side 1 from corner 2 to 3");
  expect_at(*m, 5, 0, 1, "side 2 from corner 3 to 1");
  expect_at(*m, 6, 2, 0, "side 3 from corner 1 to 2");
  for (int32_t n = 4; n <= 6; ++n) {
    EXPECT_EQ(m->nodes(n).kind, meshes_body);
    EXPECT_EQ(m->nodes(n).number, 7) << "numbered with the cell's region";
    EXPECT_EQ(list_of(m->nodes(n).nodecells), std::vector<int32_t>{1});
  }
}

TEST(Midsides, ASharedSideIsMadeOnceByTheLowerCellAndReadReversedByTheHigher) {
  mesh_holder m;
  // Cell 1 (0,0) (1,0) (0,1); cell 2 (1,1) (0,1) (1,0) shares its side 1 with side 1 of
  // cell 1, which runs from (1,0) to (0,1).
  add_node(*m, 0, 0);
  add_node(*m, 1, 0);
  add_node(*m, 0, 1);
  add_node(*m, 1, 1);
  add_cell(*m, basisfun_code::tri9, {1, 2, 3});
  add_cell(*m, basisfun_code::tri9, {4, 3, 2});
  m->cells(1).nabor[0] = 2;
  m->cells(2).nabor[0] = 1;
  m->basis = basisfun_code::tri3;
  mesher2_midsides(nullptr, *m, basisfun_code::tri9);
  // Three sides of two nodes each per cell, less the shared pair.
  ASSERT_EQ(m->nodes.count, 4 + 10);
  const meshes_cell &low = m->cells(1), &high = m->cells(2);
  // The lower cell's side 1: 1/3 and 2/3 of the way from (1,0) to (0,1).
  expect_at(*m, low.nodes(4), 2.0 / 3, 1.0 / 3, "low 1/3");
  expect_at(*m, low.nodes(7), 1.0 / 3, 2.0 / 3, "low 2/3");
  // The higher cell runs the side from (0,1) to (1,0): its first node is the lower's second.
  EXPECT_EQ(high.nodes(4), low.nodes(7));
  EXPECT_EQ(high.nodes(7), low.nodes(4));
  EXPECT_EQ(list_of(m->nodes(low.nodes(4)).nodecells), (std::vector<int32_t>{1, 2}));
  // Numbered in the order cell, side, fraction: cell 1 makes nodes 5 to 10.
  for (int s = 1; s <= 3; ++s) {
    EXPECT_EQ(low.nodes(3 + s), 4 + 2 * s - 1);
    EXPECT_EQ(low.nodes(6 + s), 4 + 2 * s);
  }
  // Cell 2's own sides: side 2 from (1,0) to (1,1), side 3 from (1,1) to (0,1).
  expect_at(*m, high.nodes(5), 1, 1.0 / 3, "high side 2 at 1/3");
  expect_at(*m, high.nodes(6), 2.0 / 3, 1, "high side 3 at 1/3");
}

TEST(Midsides, BoundaryNodesEnterTheirEdgeListsAndChordsStayInterior) {
  for (basisfun_code b : {basisfun_code::tri6, basisfun_code::tri9}) {
    mesh_holder m;
    square_of_two(*m, b);
    mesher2_midsides(nullptr, *m, b);
    const int per = b == basisfun_code::tri6 ? 1 : 2;
    for (uint16_t e = 1; e <= 4; ++e) {
      const vectorl& l = m->bnodes(e);
      ASSERT_EQ(l.length, 2 + per) << e;
      EXPECT_EQ(l(1), e);
      EXPECT_EQ(l(l.length), e % 4 + 1);
      const meshes_node &a = m->nodes(l(1)), &z = m->nodes(l(l.length));
      for (int i = 2; i < l.length; ++i) {
        const meshes_node& n = m->nodes(l(i));
        EXPECT_EQ(n.kind, meshes_edge);
        EXPECT_EQ(n.number, e);
        // In order along the edge, at the fractions of its length.
        const double t = double(i - 1) / (per + 1);
        EXPECT_NEAR(n.x, (1 - t) * a.x + t * z.x, 1e-15) << e << " " << i;
        EXPECT_NEAR(n.y, (1 - t) * a.y + t * z.y, 1e-15) << e << " " << i;
      }
    }
    // The diagonal from joint 2 to joint 4 is a chord: its nodes lie inside, kind 0, with
    // the cells' region as number.
    const int32_t mid = m->cells(1).nodes(4);
    EXPECT_EQ(m->nodes(mid).kind, meshes_body);
    EXPECT_EQ(m->nodes(mid).number, 3);
    EXPECT_EQ(all_invariants(*m, 1.0), "");
  }
}

TEST(Midsides, CurvedEdgeNodesLieOnTheArcOnlyWithTheCurvedSwitch) {
  const double cx = 0.5, cy = -0.5, r = std::sqrt(0.5);
  for (int on = 0; on <= 1; ++on) {
    mesh_holder m;
    square_of_two(*m, basisfun_code::tri6);
    edge& e = m->dom->edges(1);
    e.shape = edges_arc;
    e.arc = edges_ellipse{cx, cy, r, r, 0.75 * M_PI, -0.5 * M_PI};
    m->flags[mesh2_curved_take_basis] = static_cast<uint8_t>(on);
    mesher2_midsides(nullptr, *m, basisfun_code::tri6);
    const meshes_node& n = m->nodes(m->bnodes(1)(2));
    if (on) {
      EXPECT_NEAR(std::hypot(n.x - cx, n.y - cy), r, 1e-12);
      EXPECT_NEAR(n.x, 0.5, 1e-12);
    } else {
      expect_at(*m, m->bnodes(1)(2), 0.5, 0, "straight midpoint");
    }
    // A straight edge keeps the fraction position either way.
    expect_at(*m, m->bnodes(2)(2), 1, 0.5, "edge 2");
  }
}

TEST(Midsides, SpacingValuesFollowTheFractions) {
  mesh_holder m;
  add_node(*m, 0, 0);
  add_node(*m, 1, 0);
  add_node(*m, 0, 1);
  m->nodes(1).value = 0.3f;
  m->nodes(2).value = 0.6f;
  m->nodes(3).value = 0.9f;
  add_cell(*m, basisfun_code::tri9, {1, 2, 3});
  mesher2_midsides(nullptr, *m, basisfun_code::tri9);
  // Side 3 from corner 1 to 2: at 1/3 two thirds of 0.3 and a third of 0.6.
  EXPECT_FLOAT_EQ(m->nodes(m->cells(1).nodes(6)).value, 0.4f);
  EXPECT_FLOAT_EQ(m->nodes(m->cells(1).nodes(9)).value, 0.5f);
}

TEST(Midsides, OtherBasesAndBrokenBoundaryListsAreRefused) {
  mesh_holder m;
  square_of_two(*m, basisfun_code::tri10);
  EXPECT_EQ(raise_capture_run([&] { mesher2_midsides(nullptr, *m, basisfun_code::tri10); }),
            vem_code_reported);
  EXPECT_EQ(raise_capture::last().message, "ILLEGAL ORDER");
  EXPECT_EQ(m->basis, basisfun_code::tri10);

  mesh_holder broken;
  square_of_two(*broken, basisfun_code::tri6);
  // A node between the ends of edge 1 that no cell knows of.
  vectorl_insert(broken->bnodes(1), 2, add_node(*broken, 0.5, 0));
  EXPECT_EQ(fatal_message([&] { mesher2_midsides(nullptr, *broken, basisfun_code::tri6); }),
            "Bad Boundary Node Insert");
}

}  // namespace
