// Completion of tetrahedron meshes: relaxation against the lattice that is its fixed point,
// and the added nodes of the ten- and twenty-node bases against the edge and face counts
// of the cube cut into tetrahedra.
#include <map>
#include <set>

#include "domain/faces.h"
#include "domain/joints.h"
#include "mesh/mesh2.h"
#include "mesh/mesh3.h"
#include "mesh_fixture.h"
#include "runtime/vem.h"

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
    meshpde3_midsides3(nullptr, *m, b);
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
        const double t = twenty ? 2.0 / 3 : 0.5;
        const meshes_node& p = m->nodes(r.nodes(5 + e));
        EXPECT_NEAR(p.x, t * a.x + (1 - t) * bb.x, 1e-14);
        EXPECT_NEAR(p.z, t * a.z + (1 - t) * bb.z, 1e-14);
        if (twenty) {
          const meshes_node& q = m->nodes(r.nodes(11 + e));
          EXPECT_NEAR(q.y, (a.y + 2 * bb.y) / 3, 1e-14);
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
  meshpde3_midsides3(nullptr, *m, basisfun_code::tet20);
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

namespace {

// A domain of three surface faces of an extrusion (face f between region f - 1 below and
// region f above) and one joint per listed face set.
struct faced_mesh {
  mesh_holder m;
  domain* d;
  faced_mesh() {
    d = domain_new();
    m->dom = d;
    m->owns_domain = 1;
    for (uint16_t f = 1; f <= 3; ++f) {
      uint16_t k = faces_new_face(d->faces, faces_ext_face, 1, f);
      d->faces(k).regions[0] = uint16_t(f - 1);
      d->faces(k).regions[1] = f;
    }
  }
  // A node on a new joint that lies on the given faces.
  int32_t on_joint(double x, double y, double z, std::initializer_list<uint16_t> faces) {
    uint16_t j = joints_new_joint(d->joints, x, y, z);
    for (uint16_t f : faces) vectorn_one_more(d->joints(j).faces, f);
    int32_t n = add_node(*m, x, y, z);
    m->nodes(n).kind = meshes_joint;
    m->nodes(n).number = j;
    return n;
  }
  int32_t on_face(double x, double y, double z, uint16_t f) {
    int32_t n = add_node(*m, x, y, z);
    m->nodes(n).kind = meshes_face;
    m->nodes(n).number = f;
    return n;
  }
};

TEST(CommonFace3, NodesFindTheirFaceAndTwoSurfacesGoByRegion) {
  faced_mesh s;
  const int32_t a = s.on_joint(0, 0, 1, {1, 2}), b = s.on_joint(1, 0, 1, {1, 2}),
                c = s.on_joint(0, 1, 1, {1, 2}), f = s.on_face(0.2, 0.2, 1, 2),
                g = s.on_face(0.2, 0.2, 2, 3), i = add_node(*s.m, 0.2, 0.2, 0.5);
  EXPECT_EQ(mesh3_common_face(*s.m, 1, a, b, f), 2);
  EXPECT_EQ(mesh3_common_face(*s.m, 1, a, b, g), 0);
  EXPECT_EQ(mesh3_common_face(*s.m, 1, a, b, i), 0);
  // Faces 1 and 2 both hold the joints: the one with the cell's region on a side wins.
  EXPECT_EQ(mesh3_common_face(*s.m, 1, a, b, c), 1);
  EXPECT_EQ(mesh3_common_face(*s.m, 2, a, b, c), 2);
  EXPECT_EQ(mesh3_common_face(*s.m, 3, a, b, c), 0);
  EXPECT_EQ(mesh3_common_face(*s.m, 2, a, b), 2);
}

TEST(CommonFace3, MoreThanTwoFacesIsAmbiguous) {
  faced_mesh s;
  const int32_t a = s.on_joint(0, 0, 1, {1, 2, 3}), b = s.on_joint(1, 0, 1, {1, 2, 3});
  vem_error_hook saved = vem_get_error_hook();
  static std::string said;
  vem_set_error_hook([](std::string_view t) {
    said = std::string(t);
    throw vem_recovery{vem_code_fatal};
  });
  try {
    mesh3_common_face(*s.m, 1, a, b);
  } catch (const vem_recovery&) {
  }
  vem_set_error_hook(saved);
  EXPECT_NE(said.find("Ambiguous Common_Face"), std::string::npos) << said;
}

// Face 4 of the cell, (1, 2, 3), lies on face 2; a cell with one boundary vertex gets no
// ids.
TEST(FaceIds3, FacesOnADomainFaceTakeItsNumber) {
  faced_mesh s;
  const int32_t a = s.on_face(0, 0, 1, 2), b = s.on_face(1, 0, 1, 2), c = s.on_face(0, 1, 1, 2),
                top = add_node(*s.m, 0, 0, 2), e = add_node(*s.m, 1, 0, 2),
                f = add_node(*s.m, 0, 1, 2);
  const int32_t t1 = add_cell(*s.m, basisfun_code::tet4, {a, b, c, top}, 2);
  const int32_t t2 = add_cell(*s.m, basisfun_code::tet4, {a, e, f, top}, 2);
  mesh3_fix_bdid3(*s.m, t1);
  mesh3_fix_bdid3(*s.m, t2);
  const meshes_cell& r1 = s.m->cells(t1);
  EXPECT_EQ((std::vector<uint16_t>(r1.bdid, r1.bdid + 4)), (std::vector<uint16_t>{0, 0, 0, 2}));
  EXPECT_EQ(r1.flags[mesh2_boundary_side], 1);
  EXPECT_EQ(r1.basis, basisfun_code::tet4);
  const meshes_cell& r2 = s.m->cells(t2);
  EXPECT_EQ((std::vector<uint16_t>(r2.bdid, r2.bdid + 4)), (std::vector<uint16_t>{0, 0, 0, 0}));
  EXPECT_EQ(r2.flags[mesh2_boundary_side], 0);
  ASSERT_GE(s.m->fnodes.length, 2);
  const vectorl& listed = s.m->fnodes(2);
  EXPECT_EQ(std::set<int32_t>(listed.data, listed.data + listed.length),
            (std::set<int32_t>{a, b, c}));
}

}  // namespace
