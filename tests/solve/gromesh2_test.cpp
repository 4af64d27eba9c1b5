// The advancing front on prepared domains: boundary nodes from the spacing samples, every
// region filled, and the mesh after the swaps and the relaxation checked with the mesh
// invariant checkers against the areas enclosed by the boundary nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "domain/dfeature.h"
#include "domain/dominpde.h"
#include "domain/problem_domain.h"
#include "graphics/windat.h"
#include "mesh/gromesh2.h"
#include "mesh/gromesh2_inner.h"
#include "mesh/mesh2.h"
#include "mesh/mesh_fixture.h"
#include "mesh/mesher2.h"
#include "mesh/refine2.h"
#include "raise_capture.h"
#include "solve/refiner.h"
#include "windows_part.h"

using namespace mfix;

namespace {

class Front : public dfix::ProblemDomain {
 protected:
  void SetUp() override {
    register_windows_part();
    dfix::ProblemDomain::SetUp();
    pdedat_current = p;
    refine2_register();
  }
  void TearDown() override {
    if (mesh != nullptr) gromesh2_module(*mesh).spacing_at = gspace_feature;
    gromesh2_full_scans(false);
    dfeature_plain_queries(false);
    if (mesh != nullptr) meshes_release(mesh, 0);
    dfix::ProblemDomain::TearDown();
  }
  int16_t arc(double x1, double y1, double x2, double y2, double cx, double cy) {
    return edges_make_arc_edge(d->edges, d->joints, at(x1, y1), at(x2, y2), 0, edges_arc_about, cx,
                               cy, 0, 0, d->bound);
  }
  // The circle about (cx, cy) of radius r as a loop of four quarter arcs.
  uint16_t circle(double cx, double cy, double r) {
    const uint16_t l = edges_new_loop(d->loops);
    const double px[5] = {r, 0, -r, 0, r}, py[5] = {0, r, 0, -r, 0};
    for (int i = 0; i < 4; ++i)
      edges_add_to_loop(d->loops, l,
                        arc(cx + px[i], cy + py[i], cx + px[i + 1], cy + py[i + 1], cx, cy));
    return l;
  }
  // The 3 x 1 rectangle whose right side is an arc about (2.5, 0.5), as a loop.
  uint16_t arc_sided_rectangle() {
    const uint16_t l = edges_new_loop(d->loops);
    for (auto e : {edges_make_line_edge(d->edges, d->joints, at(0, 0), at(3, 0), d->bound),
                   arc(3, 0, 3, 1, 2.5, 0.5),
                   edges_make_line_edge(d->edges, d->joints, at(3, 1), at(0, 1), d->bound),
                   edges_make_line_edge(d->edges, d->joints, at(0, 1), at(0, 0), d->bound)})
      edges_add_to_loop(d->loops, l, e);
    return l;
  }
  // Appends the node coordinates to coords, and each cell's nodes and whether it is alive to
  // cells.
  void record(std::vector<double>& coords, std::vector<int32_t>& cells) const {
    for (int32_t n = 1; n <= mesh->nodes.count; ++n) {
      coords.push_back(mesh->nodes(n).x);
      coords.push_back(mesh->nodes(n).y);
    }
    for (int32_t c = 1; c <= mesh->cells.count; ++c) {
      for (int i = 1; i <= 3; ++i) cells.push_back(mesh->cells(c).nodes(i));
      cells.push_back(mesh->cells(c).alive);
    }
  }
  // Prepares the domain with the spacing extent / grid_count and places the boundary nodes.
  void prepare(int32_t grid_count) {
    joints_quantize(d->joints, d->bound);  // as the end of the BOUNDARIES section does
    for (int32_t e = 1; e <= d->edges.count; ++e)
      if (d->edges(e).shape == edges_line) edges_make_line_params(d->edges(e), d->joints);
    ready();
    d->bound.size = std::max(d->bound.xmax - d->bound.xmin, d->bound.ymax - d->bound.ymin);
    dominpde_build_features(p, *d, grid_count, p->win->pad);
    dfeature_build_grid(*d);
    if (mesh != nullptr) meshes_release(mesh, 0);
    mesh = meshes_new();
    mesh->dom = d;
    mesh->basis = basisfun_code::tri3;
    mesh->new_basis = basisfun_code::tri3;
    gromesh2_grid_edges(p, *mesh);
  }
  void grow() { gromesh2_growfront(p, *mesh); }
  void relax() {
    refine2_relax_hooks(p, *mesh);
    for (int32_t c = 1; c <= mesh->cells.count; ++c) mesh2_fix_bdid2(*mesh, c);
  }
  // The area the boundary nodes of the region enclose, by the shoelace formula over the
  // edges that bound it.
  double enclosed(uint16_t r) const {
    double twice = 0;
    for (int32_t e = 1; e <= d->edges.count; ++e) {
      const vectorl& l = mesh->bnodes(e);
      const double sign =
          (d->edges(e).left == r ? 1.0 : 0.0) - (d->edges(e).right == r ? 1.0 : 0.0);
      for (int32_t i = 1; i < l.length; ++i) {
        const meshes_node &a = mesh->nodes(l(i)), &b = mesh->nodes(l(i + 1));
        twice += sign * (a.x * b.y - b.x * a.y);
      }
    }
    return 0.5 * twice;
  }
  double cell_area(uint16_t r) const {
    double s = 0;
    for (int32_t c = 1; c <= mesh->cells.count; ++c)
      if (mesh->cells(c).alive && mesh->cells(c).region == r)
        s += straight_measure(*mesh, mesh->cells(c));
    return s;
  }
  // Every boundary node lies on its edge's curve.
  std::string off_curve() const {
    std::string faults;
    for (int32_t n = 1; n <= mesh->nodes.count; ++n) {
      const meshes_node& q = mesh->nodes(n);
      if (q.kind != meshes_edge) continue;
      pointd foot{};
      const double dist = edges_edge_distance(d->edges(q.number), d->joints, {q.x, q.y}, foot, 0);
      if (dist > 1e-9)
        faults += "node " + std::to_string(n) + " off edge " + std::to_string(q.number) + "\n";
    }
    return faults;
  }
  // Cells whose centroid lies outside the region they belong to.
  std::string outside() const {
    std::string faults;
    for (int32_t c = 1; c <= mesh->cells.count; ++c) {
      const meshes_cell& r = mesh->cells(c);
      if (!r.alive) continue;
      pointd g{0, 0};
      for (int i = 1; i <= 3; ++i)
        g.x += mesh->nodes(r.nodes(i)).x / 3, g.y += mesh->nodes(r.nodes(i)).y / 3;
      if (domain_find_region(*d, g) != r.region)
        faults += "cell " + std::to_string(c) + " outside\n";
    }
    return faults;
  }
  // Invariants of a meshed domain whose include regions are listed with their spacing.
  void check_mesh(const std::vector<uint16_t>& regions, double h, const char* what) {
    for (int32_t c = 1; c <= mesh->cells.count; ++c) mesh2_fix_bdid2(*mesh, c);
    double total = 0;
    for (uint16_t r : regions) {
      const double area = enclosed(r);
      total += area;
      EXPECT_NEAR(cell_area(r), area, 1e-9 * area) << what << " region " << r;
    }
    EXPECT_EQ(all_invariants(*mesh, total), "") << what;
    EXPECT_EQ(off_curve(), "") << what;
    EXPECT_EQ(outside(), "") << what;
    int32_t alive = 0;
    for (int32_t n = 1; n <= mesh->nodes.count; ++n) alive += mesh->nodes(n).alive;
    const double expected = total / (h * h);
    EXPECT_GT(alive, 0.7 * expected) << what;
    EXPECT_LT(alive, 1.6 * expected) << what;
  }
  meshes* mesh = nullptr;
};

using Gromesh2 = Front;

double tiny_spacing(meshes&, const pointd&) { return 1e-3; }

TEST_F(Gromesh2, BoundaryNodesFollowTheSpacingSamples) {
  // A 1 x 1 square at spacing 0.1: ten equal parts on every side, the joints first.
  region({polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}})});
  prepare(10);
  for (int32_t e = 1; e <= 4; ++e) {
    const vectorl& l = mesh->bnodes(e);
    ASSERT_EQ(l.length, 11) << e;
    EXPECT_EQ(l(1), mesh->extra(d->edges(e).from));
    EXPECT_EQ(l(11), mesh->extra(d->edges(e).to));
    for (int32_t i = 1; i < 11; ++i) {
      const meshes_node &a = mesh->nodes(l(i)), &b = mesh->nodes(l(i + 1));
      EXPECT_NEAR(std::hypot(b.x - a.x, b.y - a.y), 0.1, 1e-12) << e << " " << i;
    }
    for (int32_t i = 2; i < 11; ++i) {
      EXPECT_EQ(mesh->nodes(l(i)).kind, meshes_edge);
      EXPECT_EQ(mesh->nodes(l(i)).number, e);
    }
  }
  for (int32_t j = 1; j <= 4; ++j) {
    EXPECT_EQ(mesh->nodes(mesh->extra(j)).kind, meshes_joint);
    EXPECT_EQ(mesh->nodes(mesh->extra(j)).number, j);
  }
  // Every joint is on an edge, so none is left as an interior joint.
  EXPECT_EQ(gromesh2_module(*mesh).joint_nodes.length, 0);
}

TEST_F(Gromesh2, GradedSamplesGiveTheIntegralOfTheInverseSpacing) {
  // A 4 x 1 rectangle: along the long sides the spacing grows from the corners to the
  // middle; the node count is the integral of 1/h rounded, and the node spacings are the
  // profile's interpolated values.
  region({polygon({{0, 0}, {4, 0}, {4, 1}, {0, 1}})});
  prepare(2);
  const features_profile& prof = features_profile_of(*d->feature, 1);
  double integral = 0;
  for (int32_t k = 2; k <= prof.positions.length; ++k)
    integral += (prof.positions(k) - prof.positions(k - 1)) /
                (0.5 * (prof.spacings(k) + prof.spacings(k - 1)));
  const vectorl& l = mesh->bnodes(1);
  EXPECT_EQ(l.length, std::lround(integral) + 1);
  double gaps = 0;
  for (int32_t i = 1; i < l.length; ++i) {
    const meshes_node &a = mesh->nodes(l(i)), &b = mesh->nodes(l(i + 1));
    // Each gap spans one part of the integral: its length over the mean node spacing is
    // near integral / parts.
    gaps += std::fabs(b.x - a.x) / (0.5 * (double(a.value) + double(b.value)));
  }
  EXPECT_NEAR(gaps, integral, 0.05 * integral);
}

struct domain_case {
  const char* name;
  int kind;  // 0 square, 1 L shape, 2 annulus of arcs, 3 exclude hole, 4 nested regions,
             // 5 a rectangle with two round holes and an arc for its right side
  int32_t grid;
  double min_angle;  // regression baseline after the swaps and the relaxation
};

TEST_F(Gromesh2, DomainsAreFilledConformingAndWithinTheirRegions) {
  const domain_case cases[] = {
      {"square", 0, 10, 43.5},
      {"fine square", 0, 40, 43.5},
      {"L shape", 1, 20, 43.5},
      {"annulus", 2, 16, 37.5},
      {"exclude hole", 3, 20, 43.8},
      {"nested regions", 4, 20, 42.8},
      {"holes and an arc side", 5, 60, 30.0},
  };
  for (const domain_case& t : cases) {
    domain_clear(d);
    std::vector<uint16_t> include;
    switch (t.kind) {
      case 0: include.push_back(region({polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}})})); break;
      case 1:
        include.push_back(region({polygon({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}})}));
        break;
      case 2: include.push_back(region({circle(0, 0, 1), circle(0, 0, 0.5)})); break;
      case 3:
        include.push_back(region({polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}})}));
        region({polygon({{0.6, 0.6}, {1.4, 0.6}, {1.4, 1.4}, {0.6, 1.4}})}, regions_exclude);
        break;
      case 4:
        include.push_back(region({polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}})}));
        include.push_back(region({polygon({{0.5, 0.5}, {1.5, 0.5}, {1.5, 1.5}, {0.5, 1.5}})}));
        break;
      case 5: {
        include.push_back(
            region({arc_sided_rectangle(), circle(0.75, 0.5, 0.25), circle(1.875, 0.5, 0.25)}));
        break;
      }
    }
    prepare(t.grid);
    grow();
    const double h = d->feature->largest;
    check_mesh(include, h, t.name);
    relax();
    check_mesh(include, h, t.name);
    EXPECT_GE(min_angle(*mesh), t.min_angle) << t.name;
    if (t.kind == 3) {
      for (int32_t c = 1; c <= mesh->cells.count; ++c) EXPECT_EQ(mesh->cells(c).region, 1) << c;
    }
    if (t.kind == 4) {
      // The inner region, numbered higher, is meshed first.
      int32_t last_inner = 0, first_outer = mesh->cells.count + 1;
      for (int32_t c = 1; c <= mesh->cells.count; ++c) {
        if (mesh->cells(c).region == 2) last_inner = c;
        if (mesh->cells(c).region == 1) first_outer = std::min(first_outer, c);
      }
      EXPECT_GT(last_inner, 0);
      EXPECT_LT(last_inner, first_outer);
    }
  }
}

TEST_F(Gromesh2, IndexesAndFullScansGiveTheSameMesh) {
  for (int kind = 0; kind < 2; ++kind) {
    std::vector<double> coords[2];
    std::vector<int32_t> cells[2];
    for (int scans = 0; scans < 2; ++scans) {
      domain_clear(d);
      if (kind == 0)
        region({polygon({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}})});
      else
        region({circle(0, 0, 1), circle(0.3, 0.1, 0.3)});
      gromesh2_full_scans(scans == 1);
      prepare(kind == 0 ? 30 : 24);
      grow();
      record(coords[scans], cells[scans]);
    }
    EXPECT_GT(cells[0].size(), 400u);
    EXPECT_EQ(coords[0], coords[1]) << kind;
    EXPECT_EQ(cells[0], cells[1]) << kind;
  }
}

TEST_F(Gromesh2, SkippingCandidatesAndCrossingsGivesTheSameMesh) {
  // Curved domains: the holes with an arc side, and an elliptic outline around a small
  // circular hole, whose sharp ends limit the spacing by their turning so that it grades from
  // the boundary. The mesh after the swaps and the relaxation is bit for bit that of
  // spacing queries that evaluate every edge and joint and of full scans, which also solve
  // for the crossings of every arc.
  for (int kind = 0; kind < 2; ++kind) {
    std::vector<double> coords[2];
    std::vector<int32_t> cells[2];
    for (int plain = 0; plain < 2; ++plain) {
      domain_clear(d);
      if (kind == 0) {
        region({arc_sided_rectangle(), circle(0.8, 0.5, 0.25), circle(1.9, 0.5, 0.25)});
      } else {
        const uint16_t outer = edges_new_loop(d->loops);
        // The ellipse x^2 / 4 + y^2 = 1 in three arcs of a third of a turn, the first over
        // the sharp end at (2, 0), well past the box of its joints.
        const double pi = std::acos(-1.0);
        std::vector<pointd> q;
        for (double deg : {-50.0, 70.0, 190.0})
          q.push_back({2 * std::cos(deg * pi / 180), std::sin(deg * pi / 180)});
        for (size_t i = 0; i < 3; ++i) {
          const int16_t e = arc(q[i].x, q[i].y, q[(i + 1) % 3].x, q[(i + 1) % 3].y, 0, 0);
          ASSERT_EQ(d->edges(std::abs(e)).shape, edges_erc);
          edges_add_to_loop(d->loops, outer, e);
        }
        region({outer, circle(0.9, 0.1, 0.08)});
        p->decl.curveangle = 5;
      }
      const bool was = dfeature_plain_queries(plain == 1);
      gromesh2_full_scans(plain == 1);
      prepare(kind == 0 ? 50 : 60);
      grow();
      relax();
      dfeature_plain_queries(was);
      gromesh2_full_scans(false);
      record(coords[plain], cells[plain]);
    }
    EXPECT_GT(cells[0].size(), 2000u) << kind;
    EXPECT_EQ(coords[0], coords[1]) << kind;
    EXPECT_EQ(cells[0], cells[1]) << kind;
  }
}

TEST_F(Gromesh2, RegionBinsGiveTheRegionOfEveryPoint) {
  // The holes with an arc side, an elliptic hole, a nested region and an excluded patch:
  // points all over and points just off every boundary node get the region a region test
  // finds, from their bin where no edge passes near it.
  const uint16_t ellipse = edges_new_loop(d->loops);
  for (auto e : {arc(2.6, 0.5, 2.4, 0.6, 2.4, 0.5), arc(2.4, 0.6, 2.2, 0.5, 2.4, 0.5),
                 arc(2.2, 0.5, 2.4, 0.4, 2.4, 0.5), arc(2.4, 0.4, 2.6, 0.5, 2.4, 0.5)})
    edges_add_to_loop(d->loops, ellipse, e);
  region({arc_sided_rectangle(), circle(0.8, 0.5, 0.25), circle(1.9, 0.5, 0.25), ellipse});
  region({polygon({{1.3, 0.2}, {1.5, 0.2}, {1.45, 0.8}})});
  region({polygon({{0.1, 0.1}, {0.3, 0.1}, {0.3, 0.3}})}, regions_exclude);
  prepare(40);
  gromesh2_state& st = gromesh2_module(*mesh);
  gromesh2_inner::setup_region_bins(st.regions, *d, -0.1, -0.1, 3.4, 1.1, 0.02);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<pointd> pts;
  for (int i = 0; i < 20000; ++i) pts.push_back({-0.1 + 3.5 * u(rng), -0.1 + 1.2 * u(rng)});
  for (int32_t n = 1; n <= mesh->nodes.count; ++n)
    for (double r : {1e-9, 1e-6, 1e-3, 0.01, 0.03}) {
      const double phi = 2 * std::acos(-1.0) * u(rng);
      pts.push_back({mesh->nodes(n).x + r * std::cos(phi), mesh->nodes(n).y + r * std::sin(phi)});
    }
  int32_t from_bins = 0;
  std::string faults;
  for (const pointd& q : pts) {
    const int32_t bx = static_cast<int32_t>((q.x - st.regions.x0) / st.regions.size);
    const int32_t by = static_cast<int32_t>((q.y - st.regions.y0) / st.regions.size);
    from_bins += q.x >= st.regions.x0 && q.y >= st.regions.y0 && bx < st.regions.nx &&
                 by < st.regions.ny &&
                 st.regions.region[static_cast<size_t>(by * st.regions.nx + bx)] != gromesh2_mixed;
    const uint16_t want = domain_find_region(*d, q);
    if (gromesh2_inner::region_lookup(st, *d, q, false) != want ||
        gromesh2_inner::region_lookup(st, *d, q, true) != want)
      faults += "(" + std::to_string(q.x) + ", " + std::to_string(q.y) + ")\n";
  }
  st.regions = gromesh2_region_bins{};
  EXPECT_EQ(faults, "");
  EXPECT_GT(from_bins, 12000);
}

TEST_F(Gromesh2, AFixedPointInsideARegionBecomesAMeshNode) {
  // With its own spacing the fixed point is an apex candidate like any front node; with a
  // tiny one it fails every closing test, the front passes it by, and the cell that holds
  // it is split into three around it.
  for (bool passed_by : {false, true}) {
    domain_clear(d);
    region({polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}})});
    const uint16_t j = at(0.53, 0.47);
    d->joints(j).kind = 3;
    prepare(10);
    const int32_t node = mesh->extra(j);
    ASSERT_GT(node, 0);
    EXPECT_EQ(gromesh2_module(*mesh).joint_nodes.length, 1);
    if (passed_by) mesh->nodes(node).value = 1e-6f;
    grow();
    check_mesh({1}, 0.1, passed_by ? "split at a joint" : "fixed point");
    EXPECT_EQ(mesh->nodes(node).alive, 1);
    EXPECT_EQ(mesh->nodes(node).x, d->joints(j).x);
    EXPECT_EQ(mesh->nodes(node).y, d->joints(j).y);
    if (passed_by)
      EXPECT_EQ(mesh->nodes(node).nodecells.length, 3);
    else
      EXPECT_GE(mesh->nodes(node).nodecells.length, 3);
  }
}

TEST_F(Gromesh2, AStalledFrontIsReportedAtItsRegion) {
  // With a target spacing far below the boundary spacing no leg can be closed.
  region({polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}})});
  d->regions(1).position = textloc{0, 3, 7};
  prepare(4);
  gromesh2_module(*mesh).spacing_at = tiny_spacing;
  raise_capture capture;
  EXPECT_THROW(grow(), vem_recovery);
  EXPECT_EQ(raise_capture::last().message, "Mesh generation failed in region 1");
  EXPECT_EQ(raise_capture::last().where.line, 7);
  EXPECT_EQ(raise_capture::last().where.column, 3);
  EXPECT_TRUE(gromesh2_module(*mesh).legs.empty());
}

TEST_F(Gromesh2, ATriangleClosesByItsNeighbouringLegs) {
  // Three boundary nodes only: the first leg is closed by the far node with both other legs
  // present, whatever the spacing says of the side lengths.
  region({polygon({{0, 0}, {1, 0}, {0.5, 0.8}})});
  prepare(1);
  ASSERT_EQ(mesh->nodes.count, 3);
  gromesh2_module(*mesh).spacing_at = tiny_spacing;
  grow();
  ASSERT_EQ(mesh->cells.count, 1);
  EXPECT_NEAR(meshes_cell_area(*mesh, 1), enclosed(1), 1e-15);
  EXPECT_NEAR(enclosed(1), 0.4, 1e-5);
}

TEST_F(Gromesh2, AnImageEdgeTakesItsPartnersNodesMapped) {
  // The bottom of a 2 x 1 rectangle is periodic with its top (shift by 1 in y). The top runs
  // from (2, 1) to (0, 1), against the bottom, so its list is the mapped bottom list reversed.
  region({polygon({{0, 0}, {2, 0}, {2, 1}, {0, 1}})});
  joints_quantize(d->joints, d->bound);
  const uint16_t pn = periodic_one_more(d->periodics);
  periodic_image& img = d->periodics(pn);
  for (int i = 0; i < 16; ++i) img.transform[i] = i % 5 == 0 ? 1 : 0;
  img.transform[7] = 1;  // y + 1
  ASSERT_EQ(dominpde_map(img.transform, {0.5, 0}).y, 1.0);
  vectorn_one_more(img.edges, 1);
  vectorn_one_more(img.images, 3);
  d->edges(1).image = 3;
  d->joints(1).periodic = pn, d->joints(1).image = 4;
  d->joints(2).periodic = pn, d->joints(2).image = 3;
  // A finer spacing near the top right corner would sample the top differently on its own.
  const uint16_t j = at(1.7, 0.93);
  d->joints(j).kind = 3;
  prepare(8);
  const vectorl &bottom = mesh->bnodes(1), &top = mesh->bnodes(3);
  ASSERT_EQ(top.length, bottom.length);
  EXPECT_EQ(top(1), mesh->extra(d->edges(3).from));
  EXPECT_EQ(top(top.length), mesh->extra(d->edges(3).to));
  const int32_t n = top.length;
  for (int32_t i = 1; i <= n; ++i) {
    const meshes_node &t = mesh->nodes(top(i)), &b = mesh->nodes(bottom(n + 1 - i));
    EXPECT_NEAR(t.x, b.x, 1e-12) << i;
    EXPECT_NEAR(t.y, b.y + 1, 1e-12) << i;
    if (i > 1 && i < n) {
      EXPECT_EQ(t.kind, meshes_edge);
      EXPECT_EQ(t.number, 3);
      EXPECT_EQ(t.value, b.value);
    }
  }
  // The joints' nodes are paired.
  ASSERT_EQ(mesh->periodic.length, 2);
  EXPECT_EQ(mesh->periodic.value(1),
            mesh->extra(d->joints(mesh->nodes(mesh->periodic.index(1)).number).image));
  grow();
  check_mesh({1}, d->feature->largest, "periodic");
}

// Regrids of generated meshes, as the steady drivers will make them: errors growing toward
// a point (the L's re-entrant corner; the middle of the arc side), recomputed before each.
TEST_F(Gromesh2, GeneratedMeshesRegridConformingWithTheirNodesOnTheCurves) {
  init_fem();  // the measures of curved cells
  for (basisfun_code basis : {basisfun_code::tri3, basisfun_code::tri6, basisfun_code::tri9}) {
    for (int kind : {1, 5}) {
      domain_clear(d);
      if (kind == 1)
        region({polygon({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}})});
      else
        region({arc_sided_rectangle(), circle(0.75, 0.5, 0.25), circle(1.875, 0.5, 0.25)});
      prepare(kind == 1 ? 8 : 20);
      grow();
      relax();
      mesh->flags[mesh2_curved_take_basis] = 1;
      if (basis != basisfun_code::tri3) mesher2_midsides(p, *mesh, basis);
      if (p->pool.capacity == 0) vector2d_resize(p->pool, 0, 20);  // as the sizes step makes it
      const pointd at = kind == 1 ? pointd{1, 1} : pointd{3, 0.5};
      const double limit = kind == 1 ? 1e-3 : 6e-4;
      vectorvd none{};
      int grids = 0;
      for (; grids < 20; ++grids) {
        for (int32_t c = 1; c <= mesh->cells.count; ++c)
          if (mesh->cells(c).alive) {
            meshes_set_centroid(*mesh, c);
            const double* g = mesh->cells(c).centroid;
            mesh->cells(c).error =
                meshes_cell_area(*mesh, c) / (std::hypot(g[0] - at.x, g[1] - at.y) + 1e-3);
          }
        if (refiner_count_splits(*mesh, limit) == 0) break;
        refiner_refine(p, *mesh, limit, 0.01 * limit, 500000, none, 1);
      }
      const std::string what = std::to_string(kind) + " basis " + std::to_string(int(basis));
      EXPECT_LT(grids, 20) << what;
      EXPECT_EQ(conformity(*mesh) + nodecells_reciprocal(*mesh) + positive_measures(*mesh) +
                    boundary_tagged(*mesh),
                "")
          << what;
      EXPECT_EQ(off_curve(), "") << what;
      // Each edge's list runs from one end to the other through neighbours on a cell side.
      for (int32_t e = 1; e <= d->edges.count; ++e) {
        const vectorl& l = mesh->bnodes(e);
        for (int32_t i = 1; i < l.length; ++i) {
          bool together = false;
          const vectorl& around = mesh->nodes(l(i)).nodecells;
          for (int32_t j = 1; j <= around.length && !together; ++j) {
            const vectorl& nodes = mesh->cells(around(j)).nodes;
            together = std::count(nodes.data, nodes.data + nodes.length, l(i + 1)) > 0;
          }
          EXPECT_TRUE(together) << what << " edge " << e << " at " << i;
        }
        EXPECT_EQ(l(1), mesh->extra(d->edges(e).from)) << what;
        EXPECT_EQ(l(l.length), mesh->extra(d->edges(e).to)) << what;
      }
      EXPECT_GT(mesh->cells.count, 300) << what;
    }
  }
}

#ifdef QUORVEX_CHECKED
TEST_F(Gromesh2, AZeroSpacingIsAnAssertion) {
  region({polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}})});
  prepare(4);
  mesh->nodes(1).value = 0;
  pointd c{}, m{};
  EXPECT_DEATH(gromesh2_place_node(*mesh, 1, 2, c, m), "positive spacing");
}
#endif

}  // namespace
