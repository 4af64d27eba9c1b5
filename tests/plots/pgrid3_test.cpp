// Plot meshes of three-dimensional problems: plane cuts of tetrahedra against exact cross
// sections, their conformity and side flags, degenerate cuts, mid-side nodes on curved
// faces, and layer surfaces copied from tetrahedron faces and lifted onto them.
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "domain/domain.h"
#include "fem/elements.h"
#include "mesh/mesh_fixture.h"
#include "plot_problem.h"
#include "plots/crossing.h"
#include "plots/pgrid1.h"
#include "plots/pgrid2.h"
#include "plots/pgrid3.h"
#include "plots/plot.h"
#include "plots/trimesh.h"
#include "problem/pdedat.h"
#include "symbolic/metrics.h"
#include "symbolic/symdat.h"
#include "test_support.h"

namespace {

// ---- Closed forms ------------------------------------------------------------------------

struct vec3 {
  double x, y, z;
};
vec3 sub(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec3 cross(vec3 a, vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(vec3 a, vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The area of the section of the convex hull of the given edges by the plane n.p + c = 0
// (|n| = 1): the plane's points on the edges, ordered round their centre.
double section_area(const std::vector<std::pair<vec3, vec3>>& edges, vec3 n, double c) {
  std::vector<vec3> pts;
  for (const auto& [a, b] : edges) {
    const double fa = dot(n, a) + c, fb = dot(n, b) + c;
    if ((fa < 0) == (fb < 0)) continue;
    const double t = fa / (fa - fb);
    pts.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)});
  }
  if (pts.size() < 3) return 0;
  vec3 m{0, 0, 0};
  const double count = static_cast<double>(pts.size());
  for (const vec3& p : pts) m = {m.x + p.x / count, m.y + p.y / count, m.z + p.z / count};
  const vec3 u = sub(pts[0], m);
  const vec3 w = cross(n, u);
  std::sort(pts.begin(), pts.end(), [&](const vec3& p, const vec3& q) {
    return std::atan2(dot(sub(p, m), w), dot(sub(p, m), u)) <
           std::atan2(dot(sub(q, m), w), dot(sub(q, m), u));
  });
  double area = 0;
  for (size_t i = 0; i < pts.size(); ++i)
    area += dot(n, cross(sub(pts[i], m), sub(pts[(i + 1) % pts.size()], m))) / 2;
  return std::fabs(area);
}

std::vector<std::pair<vec3, vec3>> cube_edges() {
  std::vector<std::pair<vec3, vec3>> e;
  for (int a = 0; a < 8; ++a)
    for (int k = 0; k < 3; ++k) {
      if (a >> k & 1) continue;
      const int b = a | 1 << k;
      auto p = [](int i) { return vec3{double(i & 1), double(i >> 1 & 1), double(i >> 2 & 1)}; };
      e.push_back({p(a), p(b)});
    }
  return e;
}

double triangle_area(const pointd& a, const pointd& b, const pointd& c) {
  return 0.5 * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

// ---- Fixture -----------------------------------------------------------------------------

class Cuts3d : public ::testing::Test {
 protected:
  void SetUp() override {
    problem = plot_problem("/tmp/pgrid3_test.pde", 3);
    plotdat& t = *problem->plt;
    d = &t.domains(plot_one_more(t.domains));
    domain& dom = *problem->dom;
    dom.plotcount = 1;
    dom.bound.tolerance = 1e-7;
    bounds_of({0, 0, 0}, {1, 1, 1});
  }
  void TearDown() override {
    pgrid3_set_face_cut(nullptr);
    pdedat_free_pde(problem);
  }
  void bounds_of(vec3 lo, vec3 hi) {
    bounds& b = problem->dom->bound;
    b.xmin = lo.x, b.ymin = lo.y, b.zmin = lo.z;
    b.xmax = hi.x, b.ymax = hi.y, b.zmax = hi.z;
  }
  meshes& mesh() { return *problem->mesh; }
  tmesh& plotted(int m = 1) { return trimesh_at(d->tmeshes, m); }

  // A cut by the plane n.p + c = 0 with an orthonormal frame of the plane.
  void plane(vec3 n, double c) {
    const double len = std::sqrt(dot(n, n));
    n = {n.x / len, n.y / len, n.z / len};
    plot_cut& k = d->cutplane;
    k = plot_cut{};
    k.plane[0] = n.x, k.plane[1] = n.y, k.plane[2] = n.z, k.plane[3] = c / len;
    const vec3 other = std::fabs(n.z) < 0.9 ? vec3{0, 0, 1} : vec3{1, 0, 0};
    vec3 a = cross(other, n);
    const double la = std::sqrt(dot(a, a));
    a = {a.x / la, a.y / la, a.z / la};
    const vec3 b = cross(n, a);
    k.axis1[0] = a.x, k.axis1[1] = a.y, k.axis1[2] = a.z;
    k.axis2[0] = b.x, k.axis2[1] = b.y, k.axis2[2] = b.z;
    d->cut = 1;
    d->surface = 0;
    d->box_from_mesh = 0;
    d->valid = 0;
  }
  int32_t build() {
    d->valid = 0;
    return pgrid2_validate_plot_mesh(problem, *d);
  }
  double area() {
    double a = 0;
    for (int m = 1; m <= d->tmeshes.count; ++m) {
      const tmesh& t = plotted(m);
      for (int32_t c = 1; c <= trimesh_cells(t); ++c)
        a += std::fabs(triangle_area(t.points(trimesh_node(t, c, 1)),
                                     t.points(trimesh_node(t, c, 2)),
                                     t.points(trimesh_node(t, c, 3))));
    }
    return a;
  }
  // The unit tetrahedron (0,0,0), (1,0,0), (0,1,0), (0,0,1) in the basis, side nodes at
  // their reference places.
  int32_t unit_tet(basisfun_code b = basisfun_code::tet4) {
    std::vector<int32_t> corners;
    for (vec3 p : {vec3{0, 0, 0}, vec3{1, 0, 0}, vec3{0, 1, 0}, vec3{0, 0, 1}})
      corners.push_back(mfix::add_node(mesh(), p.x, p.y, p.z));
    const int32_t c = mfix::add_cell(mesh(), b, mfix::straight_nodes(mesh(), b, corners));
    mfix::link_nabors(mesh());
    return c;
  }
  // The node of cell 1 at the reference point.
  meshes_node& node_at(basisfun_code b, std::initializer_list<double> l) {
    const basisfun_points& ref = basisfun_node_lists[basisfun_index(b)];
    for (int k = 0; k < basisfun_functions[basisfun_index(b)]; ++k) {
      double dist = 0;
      int i = 0;
      for (double v : l) dist += std::fabs(ref.points[k].l[i++] - v);
      if (dist < 1e-9) return mesh().nodes(mesh().cells(1).nodes(k + 1));
    }
    ADD_FAILURE() << "no node there";
    return mesh().nodes(1);
  }

  void check_midsides(bool bent);

  pde* problem = nullptr;
  plot_domain* d = nullptr;
};

// ---- Patterns ----------------------------------------------------------------------------

TEST(CutPatterns, EveryPatternCutsTheEdgesThatChangeSideWithTheListedSideCodes) {
  // The side codes as listed: per triangle pattern sides 1-3; per quadrilateral the first
  // triangle's sides 1 and 3, then the second's.
  const int triangle_codes[8][3] = {{3, 2, 4}, {3, 4, 1}, {2, 1, 4}, {1, 2, 3},
                                    {4, 2, 3}, {1, 4, 3}, {4, 1, 2}, {3, 2, 1}};
  const int quad_codes[6][4] = {{3, 1, 2, 4}, {3, 4, 1, 2}, {2, 3, 1, 4},
                                {3, 4, 2, 1}, {2, 1, 4, 3}, {2, 4, 1, 3}};
  const int ends[6][2] = {{2, 3}, {3, 1}, {1, 2}, {4, 1}, {4, 2}, {4, 3}};
  int seen = 0;
  for (int plus = 1; plus < 15; ++plus) {
    double f[4];
    for (int k = 0; k < 4; ++k) f[k] = plus >> k & 1 ? 1.0 : -1.0;
    const uint8_t p = pgrid3_cut_pattern(f);
    ASSERT_GE(p, 1);
    ASSERT_LE(p, 14);
    seen |= 1 << p;
    std::vector<int> expect, got;
    for (int e = 1; e <= 6; ++e)
      if ((f[ends[e - 1][0] - 1] >= 0) != (f[ends[e - 1][1] - 1] >= 0)) expect.push_back(e);
    const int* edges = pgrid3_pattern_edges(p);
    for (const int* e = edges; *e != 0; ++e) got.push_back(*e);
    std::vector<int> sorted = got;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, expect) << "pattern " << int(p);
    // Consecutive cut edges share a face: the cut polygon runs round.
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_NE(pgrid3_common_face(got[i], got[(i + 1) % got.size()]), 0) << int(p);
    auto side = [&](int a, int b) { return pgrid3_common_face(got[a], got[b]); };
    if (p <= 8) {
      for (int j = 1; j <= 3; ++j)
        EXPECT_EQ(side(j % 3, (j + 1) % 3), triangle_codes[p - 1][j - 1])
            << int(p) << " side " << j;
    } else {
      const int* q = quad_codes[p - 9];
      EXPECT_EQ(side(1, 2), q[0]) << int(p);  // first triangle (1, 2, 3)
      EXPECT_EQ(side(0, 1), q[1]) << int(p);
      EXPECT_EQ(side(3, 0), q[2]) << int(p);  // second triangle (3, 4, 1)
      EXPECT_EQ(side(2, 3), q[3]) << int(p);
      EXPECT_EQ(side(0, 2), 0) << "the diagonal lies in no face";
    }
  }
  EXPECT_EQ(seen, 0x7ffe) << "every pattern 1-14 occurs once";
  const double zero[4] = {0, -1, -1, -1};
  EXPECT_EQ(pgrid3_cut_pattern(zero), 1) << "f = 0 counts as the plus side";
}

// ---- Plane cuts --------------------------------------------------------------------------

TEST_F(Cuts3d, RandomPlanesThroughATetrahedronGiveItsExactSection) {
  unit_tet();
  const std::vector<std::pair<vec3, vec3>> edges = {{{0, 0, 0}, {1, 0, 0}}, {{0, 0, 0}, {0, 1, 0}},
                                                    {{0, 0, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 1, 0}},
                                                    {{1, 0, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 0, 1}}};
  std::mt19937 rng(132);
  std::normal_distribution<double> g;
  std::uniform_real_distribution<double> u(0.02, 0.98);
  int cut = 0, quads = 0;
  for (int trial = 0; trial < 300; ++trial) {
    vec3 n{g(rng), g(rng), g(rng)};
    const double len = std::sqrt(dot(n, n));
    n = {n.x / len, n.y / len, n.z / len};
    // Through a random point of the tetrahedron.
    double a = u(rng), b = u(rng) * (1 - a), c = u(rng) * (1 - a - b);
    const double off = -(n.x * a + n.y * b + n.z * c);
    plane(n, off);
    const double exact = section_area(edges, n, off);
    if (build() == 0) {
      EXPECT_NEAR(exact, 0, 1e-9);
      continue;
    }
    ++cut;
    EXPECT_NEAR(area(), exact, 1e-9) << trial;
    const int cells = trimesh_cells(plotted());
    quads += cells == 2;
    if (cells == 2) {
      // The split quadrilateral's diagonal is the one side the two triangles share.
      const tmesh& t = plotted();
      EXPECT_EQ(trimesh_node(t, 1, 3), trimesh_node(t, 2, 1));
      EXPECT_EQ(trimesh_node(t, 1, 1), trimesh_node(t, 2, 3));
      EXPECT_EQ(trimesh_side_code(t.cell_flags(1), 2), 0);
    }
    for (int32_t k = 1; k <= plotted().points.count; ++k) {
      const point3d& p = plotted().points3d(k);
      EXPECT_NEAR(n.x * p.x + n.y * p.y + n.z * p.z + off, 0, 1e-12) << "nodes lie on the plane";
    }
  }
  EXPECT_GT(cut, 250);
  EXPECT_GT(quads, 30);
}

TEST_F(Cuts3d, RandomPlanesThroughAMeshGiveAConformingMeshOfTheExactSection) {
  mfix::cube_tet4(mesh(), 3, 0.2, 7);
  const auto edges = cube_edges();
  std::mt19937 rng(48);
  std::normal_distribution<double> g;
  std::uniform_real_distribution<double> u(0.1, 0.9);
  for (int trial = 0; trial < 40; ++trial) {
    vec3 n{g(rng), g(rng), g(rng)};
    const double len = std::sqrt(dot(n, n));
    n = {n.x / len, n.y / len, n.z / len};
    const double off = -(n.x * u(rng) + n.y * u(rng) + n.z * u(rng));
    plane(n, off);
    ASSERT_EQ(build(), 1);
    const tmesh& t = plotted();
    EXPECT_NEAR(area(), section_area(edges, n, off), 1e-9) << trial;
    // Sides by their node pairs: inside the section each is shared by two cells; a side
    // of one cell lies on the cube's surface and carries the boundary bit.
    std::map<std::pair<int32_t, int32_t>, int> uses;
    for (int32_t c = 1; c <= trimesh_cells(t); ++c)
      for (int s = 1; s <= 3; ++s) {
        int32_t a = trimesh_node(t, c, s % 3 + 1), b = trimesh_node(t, c, (s + 1) % 3 + 1);
        ++uses[{std::min(a, b), std::max(a, b)}];
      }
    for (int32_t c = 1; c <= trimesh_cells(t); ++c)
      for (int s = 1; s <= 3; ++s) {
        int32_t a = trimesh_node(t, c, s % 3 + 1), b = trimesh_node(t, c, (s + 1) % 3 + 1);
        const int count = uses[{std::min(a, b), std::max(a, b)}];
        ASSERT_LE(count, 2);
        if (count == 2) continue;
        EXPECT_NE(t.cell_flags(c) & (trimesh_boundary << (s - 1)), 0) << trial;
        for (int32_t k : {a, b}) {
          const point3d& p = t.points3d(k);
          const double edge = std::min({p.x, p.y, p.z, 1 - p.x, 1 - p.y, 1 - p.z});
          EXPECT_NEAR(edge, 0, 1e-9) << "an outer side lies on the cube";
        }
      }
  }
}

TEST_F(Cuts3d, APlaneThroughAVertexDropsTheCell) {
  unit_tet();
  plane({0, 0, 1}, -1);   // z = 1 meets the tetrahedron at (0, 0, 1) only
  EXPECT_EQ(build(), 1);  // the cell is selected, and cut to nothing
  EXPECT_EQ(trimesh_cells(plotted()), 0);
}

TEST_F(Cuts3d, AFaceInThePlaneComesFromOneTetrahedronOnly) {
  const int32_t a = mfix::add_node(mesh(), 0, 0, 0), b = mfix::add_node(mesh(), 1, 0, 0),
                c = mfix::add_node(mesh(), 0, 1, 0), up = mfix::add_node(mesh(), 0, 0, 1),
                down = mfix::add_node(mesh(), 0, 0, -1);
  mfix::add_cell(mesh(), basisfun_code::tet4, {a, b, c, up});
  mfix::add_cell(mesh(), basisfun_code::tet4, {a, c, b, down});
  mfix::link_nabors(mesh());
  bounds_of({0, 0, -1}, {1, 1, 1});
  plane({0, 0, 1}, 0);
  ASSERT_EQ(build(), 1);
  const tmesh& t = plotted();
  ASSERT_EQ(trimesh_cells(t), 1);
  EXPECT_EQ(t.refs(1), 2) << "the one whose fourth vertex has f < 0";
  EXPECT_NEAR(area(), 0.5, 1e-12);
}

// Cuts the tetrahedron of 10 nodes by x = 0.2 + 0.3 y and checks each mid-side node of the plot
// cell: on a side in a bent face (bent: the node between vertices 2 and 3 raised, which
// curves faces 1 and 4) it lies on that face; elsewhere at the midpoint of its side.
void Cuts3d::check_midsides(bool bent) {
  unit_tet(basisfun_code::tet10);
  if (bent) node_at(basisfun_code::tet10, {0, 0.5, 0.5, 0}).z = 0.15;
  plane({1, -0.3, 0}, -0.2);
  ASSERT_EQ(build(), 1);
  const tmesh& t = plotted();
  ASSERT_EQ(trimesh_cells(t), 1);
  ASSERT_EQ(t.nodes_per_cell, 6);
  elements_context context{};
  meshes_localize(mesh(), 1, context, 0);
  int on_face = 0;
  for (int s = 1; s <= 3; ++s) {
    const int c = trimesh_side_code(t.cell_flags(1), s);
    const point3d& a = t.points3d(trimesh_node(t, 1, s % 3 + 1));
    const point3d& b = t.points3d(trimesh_node(t, 1, (s + 1) % 3 + 1));
    const point3d& m = t.points3d(trimesh_node(t, 1, 3 + s));
    const double mid[3] = {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
    if (!bent || (c != 1 && c != 4)) {
      EXPECT_NEAR(m.x, mid[0], 1e-12) << bent << " side " << s;
      EXPECT_NEAR(m.y, mid[1], 1e-12);
      EXPECT_NEAR(m.z, mid[2], 1e-12);
      continue;
    }
    ++on_face;
    double l[4];
    elements_get_lcoords(l, mid, context.work, 0.5);
    EXPECT_GT(std::fabs(l[c - 1]), 1e-3) << "the straight midpoint is off the curved face";
    const double g[3] = {m.x, m.y, m.z};
    elements_get_lcoords(l, g, context.work, 0.5);
    EXPECT_NEAR(l[c - 1], 0, 2e-5) << "the pushed node is on it";
    EXPECT_NEAR(m.x - 0.3 * m.y, 0.2, 1e-12) << "and on the plane";
  }
  EXPECT_EQ(on_face, bent ? 2 : 0);
}

TEST_F(Cuts3d, MidSideNodesArePushedOntoACurvedFace) { check_midsides(true); }
TEST_F(Cuts3d, NoMidSideNodeIsPushedOnAStraightTetrahedron) { check_midsides(false); }

TEST_F(Cuts3d, AFourthCrossingOnATrianglePatternAddsTheSecondTriangle) {
  unit_tet(basisfun_code::tet20);
  // f = 0.08 - 0.16 x - y - z: only vertex 1 on the plus side (pattern 1). Along edge 1->2
  // the side nodes are moved in y so that f there is -(t - 0.2)(t - 0.5)(t - 0.8).
  auto wave = [](double t) { return -(t - 0.2) * (t - 0.5) * (t - 0.8); };
  node_at(basisfun_code::tet20, {2.0 / 3, 1.0 / 3, 0, 0}).y = 0.08 - 0.16 / 3 - wave(1.0 / 3);
  node_at(basisfun_code::tet20, {1.0 / 3, 2.0 / 3, 0, 0}).y = 0.08 - 0.32 / 3 - wave(2.0 / 3);
  plane({0.16, 1, 1}, -0.08);
  // Flip the sign: the plane's positive side must hold vertex 1.
  for (double& v : d->cutplane.plane) v = -v;
  ASSERT_EQ(build(), 1);
  const tmesh& t = plotted();
  ASSERT_EQ(trimesh_cells(t), 2);
  EXPECT_EQ(t.refs(1), 1);
  EXPECT_EQ(t.refs(2), 1);
  // Crossings: edge 3->1 at y = 0.08, then edge 1->2 at t = 0.2, 0.5, 0.8 (in the
  // finder's order; edge 4->1 gives a fifth, unused): triangles (1, 2, 3) and (3, 4, 1).
  auto at = [&](int32_t c, int k) { return t.points3d(trimesh_node(t, c, k)); };
  EXPECT_NEAR(at(1, 1).y, 0.08, 1e-9);
  EXPECT_EQ(trimesh_node(t, 1, 1), trimesh_node(t, 2, 3));
  EXPECT_EQ(trimesh_node(t, 1, 3), trimesh_node(t, 2, 1));
  std::vector<double> roots = {at(1, 2).x, at(1, 3).x, at(2, 2).x};
  std::sort(roots.begin(), roots.end());
  EXPECT_NEAR(roots[0], 0.2, 1e-9);
  EXPECT_NEAR(roots[1], 0.5, 1e-9);
  EXPECT_NEAR(roots[2], 0.8, 1e-9);
}

// ---- Surfaces ----------------------------------------------------------------------------

class Surfaces3d : public Cuts3d {
 protected:
  // The cube of n^3 Kuhn cells with boundary id 2 outside; the faces at z = 0 (surface 1)
  // and z = 0.5 (surface 2) tagged on both sides; cells above z = 0.5 of material 2. The
  // top is lifted to z = 1 + 0.3 x.
  void layered(int n) {
    mfix::cube_tet4(mesh(), n, 0, 1);
    mfix::link_nabors(mesh(), 2);
    domain& dom = *problem->dom;
    faces_new_face(dom.faces, faces_ext_face, 0, 1);  // 1: surface 1
    faces_new_face(dom.faces, faces_plane3, 0, 1);    // 2: the sides
    faces_new_face(dom.faces, faces_ext_face, 0, 2);  // 3: surface 2
    faces_new_face(dom.faces, faces_ext_face, 0, 3);  // 4: surface 3, the top
    dom.plotcount = 2;
    for (int32_t c = 1; c <= mesh().cells.count; ++c) {
      meshes_cell& r = mesh().cells(c);
      double z = 0;
      for (int k = 1; k <= 4; ++k) z += mesh().nodes(r.nodes(k)).z / 4;
      r.mt = z > 0.5 ? 2 : 1;
      for (int s = 1; s <= 4; ++s) {
        bool all[3] = {true, true, true};
        for (int k = 1; k <= 4; ++k) {
          if (k == s) continue;
          const double h = mesh().nodes(r.nodes(k)).z;
          all[0] = all[0] && h == 0;
          all[1] = all[1] && std::fabs(h - 0.5) < 1e-12;
          all[2] = all[2] && h == 1;
        }
        if (all[0]) r.bdid[s - 1] = 1;
        if (all[1]) r.bdid[s - 1] = 3;
        if (all[2]) r.bdid[s - 1] = 4;
      }
    }
    for (int32_t k = 1; k <= mesh().nodes.count; ++k) {
      meshes_node& p = mesh().nodes(k);
      p.z *= 1 + 0.3 * p.x;
    }
    bounds_of({0, 0, 0}, {1, 1, 1.3});
  }
  void on_surface(uint16_t s) {
    d->cut = 0;
    d->surface = s;
    d->box_from_mesh = 1;
    plot_cut& k = d->cutplane;
    k = plot_cut{};
    k.plane[2] = 1;
    k.axis1[0] = 1;
    k.axis2[1] = 1;
  }
};

TEST_F(Surfaces3d, ALayerSurfaceIsCopiedWithItsAreaEachFaceOnce) {
  layered(2);
  on_surface(2);
  ASSERT_EQ(build(), 1);
  EXPECT_EQ(trimesh_cells(plotted(1)), 0) << "a face between materials goes to the higher";
  const tmesh& t = plotted(2);
  EXPECT_EQ(trimesh_cells(t), 8);
  EXPECT_NEAR(area(), 1, 1e-12);
  for (int32_t k = 1; k <= t.points.count; ++k)
    EXPECT_NEAR(t.points3d(k).z, 0.5 * (1 + 0.3 * t.points3d(k).x), 1e-12);
  for (int32_t c = 1; c <= trimesh_cells(t); ++c) {
    const int s = t.cell_flags(c) >> 8;
    ASSERT_GE(s, 1);
    EXPECT_EQ(mesh().cells(t.refs(c)).bdid[s - 1], 3) << "the face number in the high byte";
  }
  on_surface(1);
  ASSERT_EQ(build(), 1);
  EXPECT_EQ(trimesh_cells(plotted(1)), 8);
  EXPECT_NEAR(area(), 1, 1e-12);
}

TEST_F(Surfaces3d, ATetrahedronWithTwoFacesOnTheSurfaceGivesAPlotCellForEach) {
  unit_tet();
  faces_new_face(problem->dom->faces, faces_ext_face, 0, 1);
  meshes_cell& r = mesh().cells(1);
  r.bdid[0] = r.bdid[1] = 0;
  r.bdid[2] = r.bdid[3] = 1;
  on_surface(1);
  ASSERT_EQ(build(), 1);
  const tmesh& t = plotted();
  ASSERT_EQ(trimesh_cells(t), 2);
  EXPECT_EQ(t.refs(1), 1);
  EXPECT_EQ(t.refs(2), 1);
  EXPECT_EQ(t.cell_flags(1) >> 8, 3);
  EXPECT_EQ(t.cell_flags(2) >> 8, 4);
  // Face 3 is (4, 2, 1), face 4 (1, 2, 3).
  EXPECT_EQ(t.points3d(trimesh_node(t, 1, 1)).z, 1);
  EXPECT_EQ(t.points3d(trimesh_node(t, 2, 3)).y, 1);
}

TEST_F(Surfaces3d, NineNodeFacesFollowThePlotTriangleNumbering) {
  unit_tet(basisfun_code::tet20);
  for (int s = 1; s <= 4; ++s) {
    const int* row =
        pgrid3_face_nodes(static_cast<uint8_t>(basisfun_index(basisfun_code::tet20)), s);
    const basisfun_points& tet = basisfun_node_lists[basisfun_index(basisfun_code::tet20)];
    const basisfun_points& tri = basisfun_node_lists[basisfun_index(basisfun_code::tri9)];
    // Node j of the plot triangle lies where the triangle's node j lies on the face.
    for (int j = 0; j < 9; ++j) {
      double expect[4] = {0, 0, 0, 0};
      for (int v = 0; v < 3; ++v) expect[row[v] - 1] += tri.points[j].l[v];
      for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(tet.points[row[j] - 1].l[i], expect[i], 1e-12)
            << "face " << s << " node " << j + 1;
    }
  }
}

// A face cut of straight tetrahedra: the vertical line meets the face's plane.
void straight_face_cut(pde*, plot_domain& d, int32_t cell, int face, double) {
  const meshes& m = *d.source;
  const meshes_cell& r = m.cells(cell);
  vec3 v[4];
  for (int k = 0; k < 4; ++k) {
    const meshes_node& n = m.nodes(r.nodes(k + 1));
    v[k] = {n.x, n.y, n.z};
  }
  // Barycentric coordinates of (x, y) in the face's projection.
  int a = -1, b = -1, c = -1;
  for (int k = 0; k < 4; ++k)
    if (k != face - 1) (a < 0 ? a : b < 0 ? b : c) = k;
  const double x = d.path.from[0], y = d.path.from[1];
  const double det = (v[b].x - v[a].x) * (v[c].y - v[a].y) - (v[c].x - v[a].x) * (v[b].y - v[a].y);
  const double lb = ((x - v[a].x) * (v[c].y - v[a].y) - (v[c].x - v[a].x) * (y - v[a].y)) / det;
  const double lc = ((v[b].x - v[a].x) * (y - v[a].y) - (x - v[a].x) * (v[b].y - v[a].y)) / det;
  if (lb < -1e-9 || lc < -1e-9 || lb + lc > 1 + 1e-9) return;
  double point[5] = {0, 0, 0, 0, 0};
  point[a] = 1 - lb - lc;
  point[b] = lb;
  point[c] = lc;
  crossing_aclist(point, 0);
}

// With the face cut of the 1D plot meshes (the one the program installs) as with a
// straight one written here.
class SurfaceLift : public Surfaces3d, public ::testing::WithParamInterface<pgrid3_face_cut> {};

TEST_P(SurfaceLift, RefinedNodesAndPrintedPointsAreLiftedOntoTheFace) {
  layered(2);
  on_surface(3);
  d->grid[0] = 9;
  pgrid3_set_face_cut(nullptr);
  EXPECT_EQ(fatal_message([&] { build(); }), "UNDER CONSTRUCTION IN fix_refpos")
      << "no face cut installed";
  pgrid3_set_face_cut(GetParam());
  ASSERT_EQ(build(), 1);
  const tmesh& t = plotted(2);
  EXPECT_GT(t.points.count, 9) << "refinement added nodes";
  for (int32_t k = 1; k <= t.points.count; ++k) {
    const point3d& p = t.points3d(k);
    EXPECT_NEAR(p.x, t.points(k).x, 1e-12);
    EXPECT_NEAR(p.y, t.points(k).y, 1e-12);
    EXPECT_NEAR(p.z, 1 + 0.3 * p.x, 1e-12) << k;
  }
  point3d at{};
  ASSERT_TRUE(surface_point(at, problem, *d, pointd{0.3, 0.6}));
  EXPECT_NEAR(at.x, 0.3, 1e-12);
  EXPECT_NEAR(at.y, 0.6, 1e-12);
  EXPECT_NEAR(at.z, 1.09, 1e-12);
  EXPECT_FALSE(surface_point(at, problem, *d, pointd{3, 3}));
}

INSTANTIATE_TEST_SUITE_P(FaceCuts, SurfaceLift,
                         ::testing::Values(pgrid3_face_cut{straight_face_cut},
                                           pgrid3_face_cut{pgrid1_cell_face_cut}));

}  // namespace
