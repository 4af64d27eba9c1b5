// Lookups, boundary node insertion, centroids and measures per basis, nodal values.
#include <gtest/gtest.h>

#include <cmath>

#include "domain/domain.h"
#include "mesh/cellnode.h"
#include "mesh/meshes.h"
#include "mesh_fixture.h"
#include "symbolic/treeval.h"

namespace {

using bc = basisfun_code;
using mfix::mesh_holder;

TEST(MeshLookups, FindSideIsDirected) {
  mesh_holder m;
  for (int i = 0; i < 3; ++i) mfix::add_node(*m, i == 1, i == 2);
  mfix::add_cell(*m, bc::tri3, {1, 2, 3});
  EXPECT_EQ(meshes_find_side(*m, 1, 2, 3), 1);
  EXPECT_EQ(meshes_find_side(*m, 1, 3, 1), 2);
  EXPECT_EQ(meshes_find_side(*m, 1, 1, 2), 3);
  EXPECT_EQ(meshes_find_side(*m, 1, 3, 2), 0);
  EXPECT_EQ(meshes_find_side(*m, 1, 1, 3), 0);
  meshes_renode3(*m, 1, 0, 3, 2);
  EXPECT_EQ(m->cells(1).nodes(1), 1);
  EXPECT_EQ(m->cells(1).nodes(2), 3);
  EXPECT_EQ(m->renumbered, 1);
  EXPECT_EQ(m->cells(1).basis, bc::tri3);
}

TEST(MeshLookups, InsertBoundaryNodeInEitherOrder) {
  mesh_holder m;
  vector2l_resize(m->bnodes, 2, 2);
  for (int32_t n : {4, 7, 9}) vectorl_one_more(m->bnodes(1), n);
  for (int32_t n : {4, 7, 9}) vectorl_one_more(m->bnodes(2), n);
  EXPECT_TRUE(meshes_insert_bnode(*m, 1, 7, 4, 11));  // pair (b, a)
  EXPECT_TRUE(meshes_insert_bnode(*m, 2, 7, 9, 11));  // pair (a, b)
  const int32_t want1[] = {4, 11, 7, 9}, want2[] = {4, 7, 11, 9};
  ASSERT_EQ(m->bnodes(1).length, 4);
  ASSERT_EQ(m->bnodes(2).length, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(m->bnodes(1)(i + 1), want1[i]);
    EXPECT_EQ(m->bnodes(2)(i + 1), want2[i]);
  }
  EXPECT_TRUE(meshes_insert_bnode(*m, 3, 1, 2, 5));  // beyond the lists
  debug_file dbg;
  EXPECT_FALSE(meshes_insert_bnode(*m, 1, 4, 9, 12));
  EXPECT_EQ(m->bnodes(1).length, 4);
  EXPECT_EQ(dbg.text().rfind("INSERT_BNODE SEG 1, NODES (4,9)\n", 0), 0u);
  EXPECT_NE(dbg.text().find(" BAD INSERT  GRID REPORT"), std::string::npos);
}

TEST(MeshLookups, InCellOnASideWithToleranceZero) {
  const pointd a{0, 0}, b{2, 0}, c{0, 2};
  EXPECT_TRUE(meshes_incell(a, b, c, pointd{1, 0}, 0));
  EXPECT_TRUE(meshes_incell(a, b, c, pointd{1, 1}, 0));
  EXPECT_TRUE(meshes_incell(a, b, c, pointd{0, 0}, 0));
  EXPECT_FALSE(meshes_incell(a, b, c, pointd{1, -1e-9}, 0));
  // Twice the area is 4, so tolerance 0.01 allows a cross product of -0.04 against the
  // side (0,0)-(2,0) of length 2: 0.02 below it.
  EXPECT_TRUE(meshes_incell(a, b, c, pointd{1, -0.019}, 0.01));
  EXPECT_FALSE(meshes_incell(a, b, c, pointd{1, -0.021}, 0.01));
}

TEST(MeshLookups, CommonEdgeByNodeKinds) {
  mesh_holder m;
  m->dom = domain_new();
  m->owns_domain = 1;
  domain& d = *m->dom;
  uint16_t j1 = joints_new_joint(d.joints, 0, 0), j2 = joints_new_joint(d.joints, 1, 0),
           j3 = joints_new_joint(d.joints, 1, 1);
  uint16_t e1 = edges_new_edge(d.edges, j1, j2), e2 = edges_new_edge(d.edges, j2, j3);
  for (auto [j, e] : {std::pair{j1, e1}, {j2, e1}, {j2, e2}, {j3, e2}})
    vectorn_one_more(d.joints(j).edges, e);
  auto node = [&](uint8_t kind, uint16_t number) {
    int32_t n = mfix::add_node(*m, 0, 0);
    m->nodes(n).kind = kind;
    m->nodes(n).number = number;
    return n;
  };
  int32_t a = node(meshes_joint, j1), b = node(meshes_joint, j2), c = node(meshes_joint, j3),
          p = node(meshes_edge, e2), q = node(meshes_edge, e2), f = node(meshes_face, 1),
          i = node(meshes_body, 0);
  EXPECT_EQ(meshes_common_edge(*m, a, b), e1);
  EXPECT_EQ(meshes_common_edge(*m, c, b), e2);
  EXPECT_EQ(meshes_common_edge(*m, a, c), 0);  // no edge joins them
  EXPECT_EQ(meshes_common_edge(*m, b, p), e2);
  EXPECT_EQ(meshes_common_edge(*m, p, c), e2);
  EXPECT_EQ(meshes_common_edge(*m, a, p), 0);
  EXPECT_EQ(meshes_common_edge(*m, p, q), e2);
  EXPECT_EQ(meshes_common_edge(*m, f, f), 0);
  EXPECT_EQ(meshes_common_edge(*m, i, a), 0);
}

TEST(MeshLookups, InsertFaceNodeGrowsTheListsToTheFaceCount) {
  mesh_holder m;
  m->dom = domain_new();
  m->owns_domain = 1;
  for (int k = 0; k < 3; ++k) faces_new_face(m->dom->faces, faces_plane3, 1, 1);
  meshes_insert_fnode(*m, 2, 8);
  meshes_insert_fnode(*m, 2, 8);
  meshes_insert_fnode(*m, 4, 9);  // no such face
  ASSERT_EQ(m->fnodes.length, 3);
  EXPECT_EQ(m->fnodes(2).length, 1);
  EXPECT_EQ(m->fnodes(2)(1), 8);
}

// ---- Centroids and measures -------------------------------------------------------------

// A straight cell of each basis on a slanted simplex: centroid and measure against the
// vertices' mean and the cross or triple product.
TEST(MeshGeometry, StraightCellsOfEveryBasisMatchTheirVertices) {
  struct basis_case {
    bc code;
    double measure;  // of the simplex below
  };
  const basis_case cases[] = {{bc::tri3, 3.75}, {bc::tri6, 3.75}, {bc::tri9, 3.75},
                              {bc::tet4, 1.0},  {bc::tet10, 1.0}, {bc::tet20, 1.0}};
  for (const basis_case& c : cases) {
    mesh_holder m;
    const bool tet = mfix::vertices_of(c.code) == 4;
    std::vector<int32_t> v;
    if (tet) {
      for (auto [x, y, z] :
           {std::array{0.5, 0.0, 0.0}, {2.5, 0.0, 0.0}, {0.5, 3.0, 0.0}, {1.0, 1.0, 1.0}})
        v.push_back(mfix::add_node(*m, x, y, z));
    } else {
      for (auto [x, y] : {std::pair{1.0, 1.0}, {3.0, 2.0}, {1.5, 5.0}})
        v.push_back(mfix::add_node(*m, x, y));
    }
    int32_t cell = mfix::add_cell(*m, c.code, mfix::straight_nodes(*m, c.code, v));
    EXPECT_NEAR(meshes_cell_area(*m, cell), c.measure, 1e-13) << basisfun_index(c.code);
    meshes_set_centroid(*m, cell);
    double mean[3] = {0, 0, 0};
    for (int32_t n : v) {
      mean[0] += m->nodes(n).x / static_cast<double>(v.size());
      mean[1] += m->nodes(n).y / static_cast<double>(v.size());
      mean[2] += m->nodes(n).z / static_cast<double>(v.size());
    }
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(m->cells(cell).centroid[i], tet || i < 2 ? mean[i] : 0, 1e-14);
    // Two vertices exchanged (linear cells only: a curved cell's side nodes would have to
    // move too): the same magnitude, negative.
    if (c.code == bc::tri3 || c.code == bc::tet4) {
      meshes_cell& r = m->cells(cell);
      std::swap(r.nodes(1), r.nodes(2));
      EXPECT_NEAR(meshes_cell_area(*m, cell), -c.measure, 1e-13) << basisfun_index(c.code);
    }
  }
}

TEST(MeshGeometry, Tet20CentroidWeightsSumToOne) {
  // Every node at one place: the weighted sum is the place times the weights' sum.
  mesh_holder m;
  std::vector<int32_t> v;
  for (int k = 0; k < 20; ++k) v.push_back(mfix::add_node(*m, 1.0, -2.0, 4.0));
  int32_t c = mfix::add_cell(*m, bc::tet20, v);
  meshes_set_centroid(*m, c);
  EXPECT_DOUBLE_EQ(m->cells(c).centroid[0], 1.0);
  EXPECT_DOUBLE_EQ(m->cells(c).centroid[1], -2.0);
  EXPECT_DOUBLE_EQ(m->cells(c).centroid[2], 4.0);
}

TEST(MeshGeometry, ACurvedTri6MeasuresItsBulge) {
  // The side from (2,0) to (0,2) bent out through (1.25,1.25): a parabolic arc adds
  // 2/3 x base x sagitta = 2/3 x 2 sqrt 2 x 0.25 sqrt 2 = 2/3 to the straight area 2.
  mesh_holder m;
  for (auto [x, y] :
       {std::pair{0.0, 0.0}, {2.0, 0.0}, {0.0, 2.0}, {1.25, 1.25}, {0.0, 1.0}, {1.0, 0.0}})
    mfix::add_node(*m, x, y);
  int32_t c = mfix::add_cell(*m, bc::tri6, {1, 2, 3, 4, 5, 6});
  EXPECT_NEAR(meshes_cell_area(*m, c), 2.0 + 2.0 / 3, 1e-13);
}

TEST(MeshGeometry, Tri10MeasuresZeroAndItsCentroidIsFatal) {
  mesh_holder m;
  std::vector<int32_t> v;
  for (auto [x, y] : {std::pair{0.0, 0.0}, {3.0, 0.0}, {0.0, 3.0}})
    v.push_back(mfix::add_node(*m, x, y));
  int32_t c = mfix::add_cell(*m, bc::tri10, mfix::straight_nodes(*m, bc::tri10, v));
  EXPECT_EQ(meshes_cell_area(*m, c), 0.0);
  debug_file dbg;
  EXPECT_EQ(fatal_message([&] { meshes_set_centroid(*m, c); }),
            "Illegal Basis IN meshes_set_centroid_0");
  EXPECT_EQ(dbg.text(), "MESH BASIS=7  CELL BASIS=7\n");
}

// ---- Nodal values -----------------------------------------------------------------------

// Local coordinates in a curved-basis cell come from Newton steps and are rounded to single
// precision, so values are good to about 1e-7.
TEST(MeshValues, NodaluGrowsShortFieldsAndInterpolatesLinearFieldsExactly) {
  mesh_holder m;
  std::vector<int32_t> v;
  for (auto [x, y] : {std::pair{0.0, 0.0}, {2.0, 0.0}, {0.0, 2.0}})
    v.push_back(mfix::add_node(*m, x, y));
  int32_t c = mfix::add_cell(*m, bc::tri6, mfix::straight_nodes(*m, bc::tri6, v));
  int32_t fresh = mfix::add_node(*m, 0.5, 0.25);
  vector2d fields{};
  vector2d_resize(fields, 2, 2);
  auto f = [](double x, double y) { return 3 * x - y + 1; };
  auto g = [](double x, double y) { return x * y; };  // spanned by the quadratic basis
  vectord_resize(fields(1), 6, 6);
  vectord_resize(fields(2), 9, 9);  // longer than the node count: never shortened
  for (int32_t n = 1; n <= 6; ++n) {
    fields(1)(n) = f(m->nodes(n).x, m->nodes(n).y);
    fields(2)(n) = g(m->nodes(n).x, m->nodes(n).y);
  }
  elements_context ctx{};
  meshes_localize(*m, c, ctx, 0);
  meshes_nodalu(*m, fresh, fields, ctx, bc::tri6);
  EXPECT_EQ(fields(1).length, 7);
  EXPECT_GE(fields(1).capacity, 7);
  EXPECT_EQ(fields(2).length, 9);
  EXPECT_NEAR(fields(1)(fresh), f(0.5, 0.25), 1e-6);
  EXPECT_NEAR(fields(2)(fresh), g(0.5, 0.25), 1e-6);
  vectord out{};
  meshes_pointu(out, pointd{1.0, 0.5}, fields, ctx, bc::tri6);
  ASSERT_EQ(out.length, 2);
  EXPECT_NEAR(out(1), f(1.0, 0.5), 1e-6);
  EXPECT_NEAR(out(2), g(1.0, 0.5), 1e-6);
  // Through the evaluation point.
  treeval_point p{};
  p.cell = &ctx;
  const double global[3] = {0.3, 0.6, 0};
  elements_get_lcoords(p.local, global, ctx.work, 0.5);
  EXPECT_NEAR(cellnode_interpu(bc::tri6, p, fields(2)), g(0.3, 0.6), 1e-6);
  const uint8_t by_x[2] = {1, 0};
  EXPECT_NEAR(cellnode_interpu_sel(bc::tri6, by_x, p, fields(2)), 0.6, 1e-6);  // d(xy)/dx = y
  vector2d none{};
  meshes_pointu(out, pointd{1.0, 0.5}, none, ctx, bc::tri6);
  EXPECT_EQ(out.length, 0);
  vectord_free(out);
  vector2d_free(fields, 1);
}

}  // namespace
