// Triangle-mesh topology: boundary ids, neighbour links, rotational order, diagonal swaps
// and relaxation, each checked with the independent invariant checkers.
#include <gtest/gtest.h>

#include <cmath>

#include "containers/vectorn.h"
#include "domain/domain.h"
#include "mesh/mesh2.h"
#include "mesh_fixture.h"

using namespace mfix;

namespace {

// Cell numbers start at 1, so the loop runs to count inclusive. Tests call this once the nodes
// carry their joint or edge, because the ids are worked out from the kind and number of a cell's
// corners.
void fix_all_bdids(meshes& m) {
  for (int32_t c = 1; c <= m.cells.count; ++c) mesh2_fix_bdid2(m, c);
}

}  // namespace

// Side s lies opposite corner s, and bdid[s - 1] holds its id. Cell (j1, e1, in) therefore has its
// boundary side between corners 1 and 2 in slot 2. Joint 1 belongs to edges 1 and 4 of the square,
// so it is the other corner that settles which edge is taken: 1 with e1, 4 with e4.
TEST(Mesh2Bdid, SidesBetweenBoundaryCornersTakeTheirEdge) {
  mesh_holder m;
  square_domain(*m);
  const int32_t j1 = add_node(*m, 0, 0), e1 = add_node(*m, 0.5, 0), in = add_node(*m, 0.5, 0.5);
  const int32_t e4 = add_node(*m, 0, 0.5);
  m->nodes(j1).kind = meshes_joint, m->nodes(j1).number = 1;
  m->nodes(e1).kind = meshes_edge, m->nodes(e1).number = 1;
  m->nodes(e4).kind = meshes_edge, m->nodes(e4).number = 4;
  const int32_t two = add_cell(*m, basisfun_code::tri3, {j1, e1, in});
  const int32_t one = add_cell(*m, basisfun_code::tri3, {e1, in, add_node(*m, 0.7, 0.6)});
  const int32_t corner = add_cell(*m, basisfun_code::tri3, {j1, in, e4});
  // add_cell leaves all ids at 0, so a stale id is planted here. Only then does the expected 0
  // show that the call clears ids and does not merely set them.
  m->cells(one).bdid[0] = 9;
  fix_all_bdids(*m);
  const meshes_cell& c2 = m->cells(two);
  EXPECT_EQ((std::array<int, 3>{c2.bdid[0], c2.bdid[1], c2.bdid[2]}),
            (std::array<int, 3>{0, 0, 1}));
  EXPECT_EQ(c2.flags[mesh2_boundary_side], 1);
  const meshes_cell& c1 = m->cells(one);
  EXPECT_EQ((std::array<int, 3>{c1.bdid[0], c1.bdid[1], c1.bdid[2]}),
            (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(c1.flags[mesh2_boundary_side], 0);
  // Joint 1 and edge 4 share edge 4, on side 2 (corners 3 and 1).
  const meshes_cell& c3 = m->cells(corner);
  EXPECT_EQ((std::array<int, 3>{c3.bdid[0], c3.bdid[1], c3.bdid[2]}),
            (std::array<int, 3>{0, 4, 0}));
}

// One call on one boundary cell has to change the basis of that cell and of the cells linked to
// it. The straight shape is the control: the same calls must leave everything at tri3.
TEST(Mesh2Bdid, CurvedSideUpgradesTheCellAndItsOtherNeighbours) {
  for (uint8_t shape : {uint8_t{edges_line}, uint8_t{edges_arc}}) {
    mesh_holder m;
    square_domain(*m);
    grid_tri3(*m, 2, 0, 7);
    mark_square_boundary(*m);
    m->dom->edges(1).shape = shape;
    // Only the mesh's basis is raised. The cells were built as tri3 and keep that until a curved
    // side makes them take the mesh's basis.
    m->basis = basisfun_code::tri6;
    m->flags[mesh2_curved_take_basis] = 1;
    // A cell with a side on edge 1 (y = 0).
    int32_t cell = 0;
    for (int32_t c = 1; c <= m->cells.count && cell == 0; ++c) {
      int low = 0;
      // The exact comparison with 0 holds because the bottom row is placed at 0 * h with no
      // jitter. Two corners on y = 0 mean a whole side on edge 1, while one corner means the cell
      // merely touches it.
      for (int i = 1; i <= 3; ++i) low += m->nodes(m->cells(c).nodes(i)).y == 0;
      if (low == 2) cell = c;
    }
    ASSERT_NE(cell, 0);
    mesh2_fix_bdid2(*m, cell);
    const meshes_cell& r = m->cells(cell);
    const basisfun_code want = shape == edges_arc ? basisfun_code::tri6 : basisfun_code::tri3;
    EXPECT_EQ(r.basis, want);
    for (int s = 0; s < 3; ++s) {
      // A link of 0 marks a side without a neighbour and is no valid cell number, so it must be
      // skipped before indexing.
      if (r.nabor[s] > 0) {
        EXPECT_EQ(m->cells(r.nabor[s]).basis, want) << "shape " << int(shape);
      }
    }
  }
}

// The links made by link_nabors are saved as the reference and then wiped, so the resolver has to
// find them again from the node lists alone. The nodes are not marked as boundary here, which
// means a nonzero kind afterwards comes from the resolver.
TEST(Mesh2Nabors, NodeListsRebuildTheNeighboursAndMarkInterfaces) {
  mesh_holder m;
  grid_tri3(*m, 6, 0.2, 3);
  std::vector<std::array<int32_t, 3>> want;
  for (int32_t c = 1; c <= m->cells.count; ++c) {
    meshes_cell& r = m->cells(c);
    want.push_back({r.nabor[0], r.nabor[1], r.nabor[2]});
    r.nabor[0] = r.nabor[1] = r.nabor[2] = 0;
    // The 72 cells are numbered row by row, 12 to a row, so the second half starts at cell 37, the
    // first of the fourth row. The regions thus meet along one line of nodes across the grid.
    if (m->cells(c).centroid[0] >= 0 && c > m->cells.count / 2) r.region = 2;
  }
  mesh2_resolve_nabors2(*m, 1);
  for (int32_t c = 1; c <= m->cells.count; ++c) {
    const meshes_cell& r = m->cells(c);
    EXPECT_EQ((std::array<int32_t, 3>{r.nabor[0], r.nabor[1], r.nabor[2]}), want[size_t(c - 1)])
        << c;
  }
  EXPECT_EQ(all_invariants(*m, 1.0), "");
  // A node is marked when a cell before the last of its list lies in another region than
  // the first; a node of one region keeps kind 0.
  int marked = 0;
  for (int32_t v = 1; v <= m->nodes.count; ++v) {
    const meshes_node& n = m->nodes(v);
    bool other = false;
    for (int32_t i = 1; i < n.nodecells.length; ++i)
      other |= m->cells(n.nodecells(i)).region != m->cells(n.nodecells(1)).region;
    EXPECT_EQ(n.kind, other ? 2 : 0) << v;
    marked += other;
  }
  // Without this the loop above would also pass on a mesh where no node touches two regions.
  EXPECT_GT(marked, 0);
}

// The two triangles have no node number in common, so their facing sides can be matched by
// position alone. That side is opposite corner 1 in the first cell (b-c) and opposite corner 2 in
// the second (b2-c2), hence nabor[0] and nabor[1].
TEST(Mesh2Nabors, SeparateCopiesOfASideMatchByCoordinates) {
  for (double gap : {0.001, 0.05}) {
    mesh_holder m;
    const int32_t a = add_node(*m, 0, 0), b = add_node(*m, 1.5, 0), c = add_node(*m, 0, 1.5);
    const int32_t b2 = add_node(*m, 1.5 + gap, 0), c2 = add_node(*m, 0, 1.5 + gap);
    const int32_t d = add_node(*m, 1.5, 1.5);
    add_cell(*m, basisfun_code::tri3, {a, b, c});
    add_cell(*m, basisfun_code::tri3, {b2, d, c2});
    mesh2_resolve_table_nabors2(*m);
    // The limit 0.01 merely separates the two gaps tried: 0.001 must link and 0.05 must not. It is
    // not the resolver's own tolerance.
    const bool linked = gap < 0.01;
    EXPECT_EQ(m->cells(1).nabor[0], linked ? 2 : 0) << gap;
    EXPECT_EQ(m->cells(2).nabor[1], linked ? 1 : 0) << gap;
    EXPECT_EQ(
        m->cells(1).nabor[1] + m->cells(1).nabor[2] + m->cells(2).nabor[0] + m->cells(2).nabor[2],
        0);
  }
}

TEST(Mesh2Order, FansAreWalkedRoundAndBoundaryWalksRestart) {
  mesh_holder m;
  square_domain(*m);
  grid_tri3(*m, 5, 0.2, 11);
  mark_square_boundary(*m);
  std::mt19937 rng(5);
  for (int32_t v = 1; v <= m->nodes.count; ++v) {
    // This is a reference to the mesh's own list, so the shuffle below scrambles what the ordering
    // call then has to put right.
    vectorl& list = m->nodes(v).nodecells;
    std::vector<int32_t> before(list.data, list.data + list.length);
    std::shuffle(list.data, list.data + list.length, rng);
    const int32_t after = mesh2_order_nodecells(*m, v);
    std::vector<int32_t> now(list.data, list.data + list.length);
    // Comparing sorted copies shows that ordering only permutes the list: a lost, added or
    // repeated cell would make them differ.
    std::sort(before.begin(), before.end());
    std::vector<int32_t> sorted = now;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted, before) << "node " << v;
    // Consecutive cells share the side through the node that follows counter-clockwise.
    for (size_t i = 0; i + 1 < now.size(); ++i) {
      const meshes_cell& c = m->cells(now[i]);
      const meshes_cell& d = m->cells(now[i + 1]);
      int shared = 0;
      for (int p = 1; p <= 3; ++p)
        for (int q = 1; q <= 3; ++q) shared += c.nodes(p) == d.nodes(q);
      EXPECT_EQ(shared, 2) << "node " << v;
    }
    // A closed fan round an interior node returns its first cell, and a node on the boundary
    // returns 0. The kinds set by mark_square_boundary tell the two apart.
    EXPECT_EQ(after, m->nodes(v).kind == 0 ? now.front() : 0) << "node " << v;
  }
}

TEST(Mesh2Order, BrokenFansAreFatalWithTheirDump) {
  mesh_holder m;
  grid_tri3(*m, 3, 0, 1);
  // Nodes are numbered 1 + i + j * (n + 1), so i = j = 1 with n = 3 gives 1 + 1 + 4 = 6.
  const int32_t centre = 6;  // interior node (1, 1) / 3
  ASSERT_EQ(m->nodes(centre).kind, 0);
  const int32_t first = m->nodes(centre).nodecells(1);
  // Cutting the first cell's links leaves the walk round the node no way across its sides, so the
  // fan cannot close.
  for (int s = 0; s < 3; ++s) m->cells(first).nabor[s] = 0;
  debug_file dbg;
  // The expected text is built before the call, while the list still has the order in which the
  // dump should show it.
  std::string list = "NODE 6, CELLS: ";
  for (int32_t i = 1; i <= m->nodes(centre).nodecells.length; ++i)
    list += " " + std::to_string(m->nodes(centre).nodecells(i));
  EXPECT_EQ(fatal_message([&] { mesh2_order_nodecells(*m, centre); }),
            "BAD NODECELL ORDER IN mesh2_order_nodecells_0");
  EXPECT_EQ(dbg.text().rfind(list + "\nREORDERED CELLS: ", 0), 0u) << dbg.text();
}

// Quadrilateral P A Q B cut along A-B into (P, A, B) and (Q, B, A).
struct quad_case {
  const char* name;
  double p[2], a[2], b[2], q[2];
  // The first cell is always in region 1, so a 2 here turns the diagonal A-B into an interface,
  // which must not be swapped away.
  uint16_t region2;
  // Places A and B on domain edge 3, which makes the diagonal part of the boundary.
  bool on_edge;
  bool swapped;
};

// In the first case A-B is 4 long and P-Q only 2; swapping raises the smallest angle from about
// 26.6 to 53.1 degrees. In the square both diagonals are equal, and swapping on a tie could flip
// back and forth for ever. In the non-convex case P-Q crosses y = 0 at x = 3.33, beyond A at x =
// 2, so a swap would turn a triangle over. The last two rows repeat the first shape with a
// diagonal that has to stay.
TEST(Mesh2Swap, TableOfQuadrilaterals) {
  const quad_case cases[] = {
      {"long diagonal", {0, -1}, {2, 0}, {-2, 0}, {0, 1}, 1, false, true},
      {"square tie", {0, 0}, {1, 0}, {0, 1}, {1, 1}, 1, false, false},
      {"non-convex", {0, -1}, {2, 0}, {-2, 0}, {5, 0.5}, 1, false, false},
      {"interface", {0, -1}, {2, 0}, {-2, 0}, {0, 1}, 2, false, false},
      {"domain edge", {0, -1}, {2, 0}, {-2, 0}, {0, 1}, 1, true, false},
  };
  for (const quad_case& t : cases) {
    mesh_holder m;
    square_domain(*m);
    const int32_t p = add_node(*m, t.p[0], t.p[1]), a = add_node(*m, t.a[0], t.a[1]);
    const int32_t b = add_node(*m, t.b[0], t.b[1]), q = add_node(*m, t.q[0], t.q[1]);
    if (t.on_edge) {
      m->nodes(a).kind = m->nodes(b).kind = meshes_edge;
      m->nodes(a).number = m->nodes(b).number = 3;
    }
    add_cell(*m, basisfun_code::tri3, {p, a, b});
    add_cell(*m, basisfun_code::tri3, {q, b, a}, t.region2);
    // add_cell enters cells in the node lists but sets no neighbour links, so they are made once
    // both cells exist.
    link_nabors(*m);
    const double area = measure_sum(*m);
    vector2d none{};
    EXPECT_EQ(mesh2_best_leg(*m, basisfun_code::tri3, none), t.swapped ? 1 : 0) << t.name;
    EXPECT_EQ(conformity(*m) + positive_measures(*m) + nodecells_reciprocal(*m), "") << t.name;
    EXPECT_NEAR(measure_sum(*m), area, 1e-12) << t.name;
    const meshes_cell& c = m->cells(1);
    // Cell 1 starts as (P, A, B). After a swap P-Q is the common side and both cells contain Q, so
    // this test works whichever half cell 1 becomes.
    const bool has_q = c.nodes(1) == q || c.nodes(2) == q || c.nodes(3) == q;
    EXPECT_EQ(has_q, t.swapped) << t.name;
    EXPECT_EQ(c.flags[mesh2_changed], t.swapped ? 1 : 0) << t.name;
  }
}

TEST(Mesh2Swap, PassesOnAJitteredGridKeepEveryInvariant) {
  mesh_holder m;
  square_domain(*m);
  grid_tri3(*m, 12, 0.3, 21);
  mark_square_boundary(*m);
  // link_nabors gave every outer side the id 1. This replaces it with the number of the edge the
  // side lies on, before the swaps begin.
  fix_all_bdids(*m);
  ASSERT_EQ(all_invariants(*m, 1.0), "");
  const double before = min_angle(*m);
  vector2d none{};
  int passes = 0, total = 0;
  // Each call returns its number of swaps, and 0 ends the loop. Fewer than 50 passes therefore
  // means that the swapping settled by itself and was not stopped by the limit.
  for (int32_t s; (s = mesh2_best_leg(*m, basisfun_code::tri3, none)) > 0 && passes < 50; ++passes)
    total += s;
  EXPECT_GT(total, 0);
  EXPECT_LT(passes, 50);
  EXPECT_EQ(all_invariants(*m, 1.0), "");
  EXPECT_GE(min_angle(*m), before);
  // Swaps change both the neighbour links and the node lists, so each interior fan is walked again
  // to show that it still closes.
  for (int32_t v = 1; v <= m->nodes.count; ++v) {
    if (m->nodes(v).kind == 0) {
      EXPECT_EQ(mesh2_order_nodecells(*m, v), m->nodes(v).nodecells(1));
    }
  }
}

TEST(Mesh2Swap, HigherOrderSwapsCarryTheirSideNodesAndValues) {
  for (basisfun_code b : {basisfun_code::tri6, basisfun_code::tri9}) {
    mesh_holder m;
    const int32_t p = add_node(*m, 0, -1), a = add_node(*m, 2, 0), bb = add_node(*m, -2, 0);
    const int32_t q = add_node(*m, 0, 1);
    add_cell(*m, b, straight_nodes(*m, b, {p, a, bb}));
    add_cell(*m, b, straight_nodes(*m, b, {q, bb, a}));
    // Links are matched on vertices alone, so they come out right even though each cell still has
    // its own nodes along A-B at this point.
    link_nabors(*m);
    // The two cells share the midside nodes of A-B; make them one set.
    meshes_cell& c1 = m->cells(1);
    meshes_cell& c2 = m->cells(2);
    const int per = b == basisfun_code::tri6 ? 1 : 2;
    // The cells run along A-B in opposite directions, so with two nodes per side the order is
    // reversed: slot 4 of cell 2 takes the node in slot 7 of cell 1, and slot 7 the one in slot 4.
    // The slot and both node lists must change together, or the reciprocity check fails.
    for (int i = 0; i < per; ++i) {
      const int32_t dup = c2.nodes(per == 1 ? 4 : 4 + 3 * i);
      const int32_t keep = c1.nodes(per == 1 ? 4 : 7 - 3 * i);
      meshes_delete_nodecell(*m, dup, 2);
      c2.nodes(per == 1 ? 4 : 4 + 3 * i) = keep;
      meshes_new_nodecell(*m, keep, 2);
    }
    vector2d values{};
    vector2d_resize(values, 1, 1);
    vectord_resize(values(1), m->nodes.count, m->nodes.count);
    // The field x + 2y is linear, so interpolation at a moved node should reproduce it. For tri9
    // the nodes at (±2/3, 0) on the old diagonal give way to places (0, ±1/3) on the new one,
    // where the field is ±2/3.
    for (int32_t v = 1; v <= m->nodes.count; ++v) values(1)(v) = m->nodes(v).x + 2 * m->nodes(v).y;
    ASSERT_EQ(mesh2_best_leg(*m, b, values), 1);
    EXPECT_EQ(conformity(*m) + positive_measures(*m) + nodecells_reciprocal(*m), "");
    // Every node sits where the straight cell puts it and carries the linear field (to the
    // accuracy of the local-coordinate solve).
    for (int32_t c = 1; c <= 2; ++c) {
      const meshes_cell& r = m->cells(c);
      // This adds new nodes to the mesh as a reference for the positions. They have no entry in
      // values, which is therefore indexed only by the cell's own nodes.
      const auto want = straight_nodes(*m, b, {r.nodes(1), r.nodes(2), r.nodes(3)});
      for (int k = 4; k <= nodes_of(b); ++k) {
        const meshes_node& n = m->nodes(r.nodes(k));
        const meshes_node& w = m->nodes(want[size_t(k - 1)]);
        EXPECT_NEAR(n.x, w.x, 1e-12) << c << " " << k;
        EXPECT_NEAR(n.y, w.y, 1e-12) << c << " " << k;
        EXPECT_NEAR(values(1)(r.nodes(k)), n.x + 2 * n.y, 1e-6) << c << " " << k;
      }
    }
    vector2d_free(values, 1);
  }
}

// The cells are valid tri3 cells that could be swapped, so the basis passed in is the sole reason
// for the failure.
TEST(Mesh2Swap, OtherBasesAreFatal) {
  mesh_holder m;
  const int32_t p = add_node(*m, 0, -1), a = add_node(*m, 2, 0), b = add_node(*m, -2, 0);
  const int32_t q = add_node(*m, 0, 1);
  add_cell(*m, basisfun_code::tri3, {p, a, b});
  add_cell(*m, basisfun_code::tri3, {q, b, a});
  link_nabors(*m);
  vector2d none{};
  EXPECT_EQ(fatal_message([&] { mesh2_best_leg(*m, basisfun_code::tri10, none); }),
            "BAD BASIS IN mesh2_best_leg_0");
}

TEST(Mesh2Relax, EquilateralFanIsAFixedPoint) {
  // The shifted copy shows that the result does not depend on where the origin lies.
  for (double shift : {0.0, 10.0}) {
    mesh_holder m;
    const double side = 0.4;
    const int32_t centre = add_node(*m, shift, shift / 2);
    m->nodes(centre).value = float(side);
    std::vector<int32_t> ring;
    for (int i = 0; i < 6; ++i) {
      ring.push_back(add_node(*m, shift + side * std::cos(i * M_PI / 3),
                              shift / 2 + side * std::sin(i * M_PI / 3)));
      m->nodes(ring.back()).kind = meshes_edge;
      m->nodes(ring.back()).value = float(side);
    }
    // The remainder closes the fan: the sixth triangle joins ring[5] to ring[0].
    for (int i = 0; i < 6; ++i)
      add_cell(*m, basisfun_code::tri3, {centre, ring[size_t(i)], ring[size_t((i + 1) % 6)]});
    mesh2_relax_mesh(*m);
    EXPECT_NEAR(m->nodes(centre).x, shift, 1e-6);
    EXPECT_NEAR(m->nodes(centre).y, shift / 2, 1e-6);
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(m->nodes(ring[size_t(i)]).x, shift + side * std::cos(i * M_PI / 3));
  }
}

// The spacing value of a node is the length the generator gives its sides, so the ideal
// apex over a side of that length makes an equilateral triangle: a free corner over one
// fixed side settles there, at (0.5, sqrt(3)/2) over the side (0,0)-(1,0) of spacing 1.
TEST(Mesh2Relax, AFreeCornerSettlesAtTheEquilateralApex) {
  // The height follows the spacing and not the length of the fixed side. With spacing 0.5 over the
  // same side of length 1, the corner settles at about (0.5, 0.433).
  for (double spacing : {1.0, 0.5}) {
    mesh_holder m;
    const int32_t a = add_node(*m, 0, 0), b = add_node(*m, 1, 0), c = add_node(*m, 0.3, 0.2);
    for (int32_t v : {a, b}) m->nodes(v).kind = meshes_edge;
    for (int32_t v : {a, b, c}) m->nodes(v).value = float(spacing);
    add_cell(*m, basisfun_code::tri3, {a, b, c});
    mesh2_relax_mesh(*m);
    // The passes stop once a pass moves the corner by less than about 1e-3.
    EXPECT_NEAR(m->nodes(c).x, 0.5, 1e-3) << spacing;
    EXPECT_NEAR(m->nodes(c).y, spacing * std::sqrt(3.0) / 2, 1e-3) << spacing;
  }
}

TEST(Mesh2Relax, JitteredGridSmoothsWithinItsBoundary) {
  mesh_holder m;
  square_domain(*m);
  grid_tri3(*m, 10, 0.35, 8);
  mark_square_boundary(*m);
  fix_all_bdids(*m);
  for (int32_t v = 1; v <= m->nodes.count; ++v) m->nodes(v).value = 0.05f;
  // No cell uses this node, so relaxation has nothing to place it by and must leave it exactly
  // where it is.
  const int32_t unused = add_node(*m, 3, 4);
  std::vector<std::pair<double, double>> boundary;
  for (int32_t v = 1; v <= m->nodes.count; ++v)
    if (m->nodes(v).kind != 0) boundary.push_back({m->nodes(v).x, m->nodes(v).y});
  const double before = min_angle(*m);
  mesh2_relax_mesh(*m);
  EXPECT_EQ(all_invariants(*m, 1.0), "");
  EXPECT_GT(min_angle(*m), before);
  size_t i = 0;
  for (int32_t v = 1; v <= m->nodes.count; ++v) {
    if (m->nodes(v).kind != 0) {
      // The comparison is exact because fixed nodes must not be touched at all. Both loops visit
      // nodes in number order and pick them by kind, so the running index i pairs each node with
      // its own saved position.
      EXPECT_EQ(std::make_pair(m->nodes(v).x, m->nodes(v).y), boundary[i++]);
    }
  }
  EXPECT_EQ(m->nodes(unused).x, 3);
  EXPECT_EQ(m->nodes(unused).y, 4);
}

// All four nodes are fixed, so there is nothing to move and the call has to return with every
// coordinate unchanged. The expected corners follow the grid's numbering, x running fastest.
TEST(Mesh2Relax, MeshWithoutInteriorNodesStays) {
  mesh_holder m;
  grid_tri3(*m, 1, 0, 2);
  for (int32_t v = 1; v <= m->nodes.count; ++v) m->nodes(v).kind = meshes_edge;
  mesh2_relax_mesh(*m);
  const double want[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int32_t v = 1; v <= 4; ++v) {
    EXPECT_EQ(m->nodes(v).x, want[v - 1][0]);
    EXPECT_EQ(m->nodes(v).y, want[v - 1][1]);
  }
}
