// Completion of tetrahedron meshes: relaxation against the lattice that is its fixed point,
// and the added nodes of the ten- and twenty-node bases against the edge and face counts
// of the cube cut into tetrahedra.
#include <map>
#include <set>

#include "mesh/mesh3.h"
#include "mesh_fixture.h"

namespace {

using namespace mfix;

void mark_cube_boundary(meshes& m) {
  for (int32_t n = 1; n <= m.nodes.count; ++n) {
    meshes_node& p = m.nodes(n);
    p.value = 0.5f;
    for (double c : {p.x, p.y, p.z})
      if (std::fabs(c) < 1e-12 || std::fabs(c - 1) < 1e-12) p.kind = meshes_face;
  }
}

// The cube lattice cut into six tetrahedra per cube is centrally symmetric about every
// interior node, so relaxing it moves nothing; a jittered lattice moves only its interior
// nodes, and each pass brings them closer to a fixed point.
TEST(Relax3, TheLatticeIsAFixedPointAndBoundaryNodesStay) {
  mesh_holder m;
  cube_tet4(*m, 3, 0, 1);
  mark_cube_boundary(*m);
  std::vector<std::array<double, 3>> before;
  for (int32_t n = 1; n <= m->nodes.count; ++n)
    before.push_back({m->nodes(n).x, m->nodes(n).y, m->nodes(n).z});
  EXPECT_EQ(mesh3_relax_mesh3(*m), 1);
  for (int32_t n = 1; n <= m->nodes.count; ++n) {
    EXPECT_NEAR(m->nodes(n).x, before[size_t(n - 1)][0], 1e-12);
    EXPECT_NEAR(m->nodes(n).z, before[size_t(n - 1)][2], 1e-12);
  }

  mesh_holder j;
  cube_tet4(*j, 4, 0.25, 7);
  mark_cube_boundary(*j);
  before.clear();
  for (int32_t n = 1; n <= j->nodes.count; ++n)
    before.push_back({j->nodes(n).x, j->nodes(n).y, j->nodes(n).z});
  const int passes = mesh3_relax_mesh3(*j);
  EXPECT_GT(passes, 1);
  EXPECT_LE(passes, 21);
  int moved = 0;
  for (int32_t n = 1; n <= j->nodes.count; ++n) {
    const meshes_node& p = j->nodes(n);
    const auto& b = before[size_t(n - 1)];
    const bool same = p.x == b[0] && p.y == b[1] && p.z == b[2];
    if (p.kind != meshes_body) {
      EXPECT_TRUE(same) << n;
    }
    moved += !same;
  }
  EXPECT_EQ(moved, 27);  // the 3^3 interior nodes
  EXPECT_EQ(positive_measures(*j), "");
  // Relaxed again, the mesh barely moves: the first pass is below the stopping measure.
  EXPECT_LE(mesh3_relax_mesh3(*j), 2);
}

TEST(Relax3, AMeshWithoutInteriorNodesStopsAfterOnePass) {
  mesh_holder m;
  cube_tet4(*m, 1, 0, 1);
  mark_cube_boundary(*m);
  EXPECT_EQ(mesh3_relax_mesh3(*m), 1);
}

// The cube cut into n^3 cubes of six tetrahedra: 3n(n+1)^2 lattice edges, 3n^2(n+1) face
// diagonals and n^3 body diagonals; 12n^3 + 6n^2 faces.
TEST(Midsides3, EveryEdgeAndFaceGetsItsNodesOnce) {
  const int n = 2;
  const int vertices = (n + 1) * (n + 1) * (n + 1);
  const int edges = 3 * n * (n + 1) * (n + 1) + 3 * n * n * (n + 1) + n * n * n;
  const int faces = 12 * n * n * n + 6 * n * n;
  for (basisfun_code b : {basisfun_code::tet10, basisfun_code::tet20}) {
    mesh_holder m;
    cube_tet4(*m, n, 0.2, 3);
    meshpde3_midsides3(*m, b);
    const bool twenty = b == basisfun_code::tet20;
    EXPECT_EQ(m->nodes.count, vertices + (twenty ? 2 * edges + faces : edges));
    EXPECT_EQ(m->basis, b);
    std::map<int32_t, std::set<int32_t>> users;
    for (int32_t c = 1; c <= m->cells.count; ++c) {
      const meshes_cell& r = m->cells(c);
      ASSERT_EQ(r.nodes.length, twenty ? 20 : 10);
      for (int e = 0; e < 6; ++e) {
        static const int ends[6][2] = {{2, 3}, {3, 1}, {1, 2}, {4, 1}, {4, 2}, {4, 3}};
        const meshes_node &a = m->nodes(r.nodes(ends[e][0])), &bb = m->nodes(r.nodes(ends[e][1]));
        const double t = twenty ? 1.0 / 3 : 0.5;
        const meshes_node& p = m->nodes(r.nodes(5 + e));
        EXPECT_NEAR(p.x, t * a.x + (1 - t) * bb.x, 1e-14);
        EXPECT_NEAR(p.z, t * a.z + (1 - t) * bb.z, 1e-14);
        if (twenty) {
          const meshes_node& q = m->nodes(r.nodes(11 + e));
          EXPECT_NEAR(q.y, (2 * a.y + bb.y) / 3, 1e-14);
        }
      }
      for (int s = 5; s <= r.nodes.length; ++s) users[r.nodes(s)].insert(c);
    }
    // Every added node is listed under exactly the cells that use it.
    for (const auto& [node, cells] : users) {
      const vectorl& list = m->nodes(node).nodecells;
      std::set<int32_t> listed(list.data, list.data + list.length);
      EXPECT_EQ(listed, cells) << node;
    }
  }
}

// Two tetrahedra sharing a face: its centroid node exists once, under both cells.
TEST(Midsides3, ANodeOnASharedFaceExistsOnce) {
  mesh_holder m;
  const int32_t a = add_node(*m, 0, 0, 0), b = add_node(*m, 1, 0, 0), c = add_node(*m, 0, 1, 0),
                d = add_node(*m, 0, 0, 1), e = add_node(*m, 0, 0, -1);
  const int32_t t1 = add_cell(*m, basisfun_code::tet4, {a, b, c, d});
  const int32_t t2 = add_cell(*m, basisfun_code::tet4, {a, c, b, e});
  meshpde3_midsides3(*m, basisfun_code::tet20);
  EXPECT_EQ(m->nodes.count, 5 + 2 * 9 + 7);
  // Face 4 of both cells is (a, b, c).
  const int32_t shared = m->cells(t1).nodes(20);
  EXPECT_EQ(m->cells(t2).nodes(20), shared);
  const vectorl& list = m->nodes(shared).nodecells;
  EXPECT_EQ(std::set<int32_t>(list.data, list.data + list.length), (std::set<int32_t>{t1, t2}));
  EXPECT_NEAR(m->nodes(shared).x, 1.0 / 3, 1e-15);
  EXPECT_NEAR(m->nodes(shared).y, 1.0 / 3, 1e-15);
}

}  // namespace
