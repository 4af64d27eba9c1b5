// Fits, saved values, extrema and integrals on small meshes against closed forms; the
// caching by level, dependencies and their cycles, and the name errors.
#include "assembly/fitting.h"

#include <cmath>
#include <map>

#include "assembly/buildeq.h"
#include "assembly/cellint.h"
#include "assembly/loading.h"
#include "assembly_fixture.h"
#include "domain/edges.h"
#include "domain/regions.h"
#include "mesh/mesh3_nabors.h"
#include "mesh/mesh_fixture.h"
#include "symbolic/fits.h"

namespace {

using namespace tb;
using namespace mfix;
using O = trees_op;
using B = basisfun_code;

// The unit square cut into n x n squares of two six-node triangles each, midside nodes
// shared between neighbours.
void grid_tri6(meshes& m, int n) {
  const double h = 1.0 / n;
  auto id = [&](int i, int j) { return 1 + i + j * (n + 1); };
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) add_node(m, i * h, j * h);
  std::map<std::pair<int32_t, int32_t>, int32_t> mid;
  auto middle = [&](int32_t a, int32_t b) {
    auto key = std::minmax(a, b);
    auto it = mid.find(key);
    if (it != mid.end()) return it->second;
    const meshes_node &p = m.nodes(a), &q = m.nodes(b);
    return mid[key] = add_node(m, (p.x + q.x) / 2, (p.y + q.y) / 2);
  };
  // After the vertices, each node of the basis lies halfway between two of them.
  const basisfun_points& ref = basisfun_node_lists[basisfun_index(B::tri6)];
  auto cell = [&](int32_t a, int32_t b, int32_t c) {
    const int32_t v[3] = {a, b, c};
    std::vector<int32_t> nodes{a, b, c};
    for (int k = 3; k < 6; ++k) {
      int32_t ends[2], found = 0;
      for (int i = 0; i < 3; ++i)
        if (ref.points[k].l[i] > 0.25) ends[found++] = v[i];
      nodes.push_back(middle(ends[0], ends[1]));
    }
    add_cell(m, B::tri6, nodes);
  };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      cell(id(i, j), id(i + 1, j), id(i + 1, j + 1));
      cell(id(i, j), id(i + 1, j + 1), id(i, j + 1));
    }
  link_nabors(m);
}

class Fitting : public AssemblyTest {
 protected:
  void SetUp() override {
    AssemblyTest::SetUp();
    vector2d_resize(values_, 1, 1);
  }
  void TearDown() override {
    vector2d_free(values_, 1);
    vectorn_free(list_);
    AssemblyTest::TearDown();
  }
  // A fit of the kind over the tree (first form: number, smoothing) placed at line.
  int32_t fit(O kind, trees* tree, double smoothing = 0, int line = 3) {
    return fits_make_fit(defs().fitlist, at(line, tree), 0, smoothing, static_cast<uint8_t>(kind));
  }
  // An integral over the named (or numbered) region or path.
  int32_t integral(O kind, trees* tree, int16_t number, const char* name = "", int line = 3) {
    strings s{};
    strings_copyto(s, name);
    const int32_t k =
        fits_make_fit(defs().fitlist, at(line, tree), number, s, static_cast<uint8_t>(kind));
    strings_free(s);
    return k;
  }
  // Validates the fits after the builder has readied them.
  void validate(std::initializer_list<int32_t> fits) {
    build_fits(problem_);
    vectorn_resize(list_, 0, 0);
    for (int32_t k : fits) vectorn_one_more(list_, static_cast<uint16_t>(k));
    fitting_validate_fits(problem_, list_, values_, 0.0);
  }
  // Integrals of 1 over selections that name nothing of their kind, each alone as the fit
  // at line 3: the builder's script error.
  struct wrong_selection {
    const char* name;
    int16_t number;
    const char* error;
  };
  void expect_errors(O kind, std::initializer_list<wrong_selection> rows) {
    for (const wrong_selection& w : rows) {
      fits_free(defs().fitlist);
      integral(kind, num(1), w.number, w.name);
      EXPECT_EQ(script_error([&] { build_fits(problem_); }), w.error) << w.number << w.name;
    }
  }
  static void add_name(strlist& list, const char* name) {
    strings s{};
    strings_copyto(s, name);
    strings_one_more(list, s);
    strings_free(s);
  }
  double result(int32_t k) { return problem_->fitglobal(k); }
  const vectord& nodal(int32_t k) { return problem_->fitvecs(k); }
  // Nodal values of u on the current mesh.
  void solution(double (*f)(double, double)) {
    vectord& u = values_(1);
    vectord_resize(u, mesh().nodes.count, mesh().nodes.count);
    for (int32_t n = 1; n <= mesh().nodes.count; ++n)
      u(n) = f(mesh().nodes(n).x, mesh().nodes(n).y);
  }

  vector2d values_{};
  vectorn list_{};
};

TEST_F(Fitting, FitReproducesWhatTheBasisSpans) {
  struct row {
    const char* what;
    B basis;
    std::function<trees*()> f;
    double (*exact)(double, double);
  };
  const row rows[] = {
      {"linear on tri3", B::tri3,
       [] { return sub(add(num(1), mul(num(2), X())), mul(num(3), Y())); },
       [](double x, double y) { return 1 + 2 * x - 3 * y; }},
      {"quadratic on tri6", B::tri6,
       [] { return add(mul(X(), Y()), sub(mul(X(), X()), mul(num(2), mul(Y(), Y())))); },
       [](double x, double y) { return x * y + x * x - 2 * y * y; }},
  };
  for (const row& c : rows) {
    meshes_free(mesh(), 0);
    mesh().basis = B::no_basis;
    problem_->basis = static_cast<uint8_t>(basisfun_index(c.basis));
    if (c.basis == B::tri3)
      grid_tri3(mesh(), 5, 0.25, 11);
    else
      grid_tri6(mesh(), 3);
    const int32_t k = fit(O::fitfun, c.f());
    validate({k});
    ASSERT_EQ(nodal(k).length, mesh().nodes.count) << c.what;
    double worst = 0;
    for (int32_t n = 1; n <= mesh().nodes.count; ++n)
      worst =
          std::max(worst, std::fabs(nodal(k)(n) - c.exact(mesh().nodes(n).x, mesh().nodes(n).y)));
    EXPECT_LT(worst, 1e-5) << c.what;
    EXPECT_EQ(sym().fitbasis(k), basisfun_index(c.basis)) << c.what;
  }
}

TEST_F(Fitting, SmoothingDampsAWaveByOnePlusCKSquared) {
  grid_tri3(mesh(), 24, 0.0, 5);
  const double s = 0.05, c = 4 * s * s, k = 2 * M_PI;
  const int32_t f = fit(O::fitfun, op1(O::sinf, mul(num(k), X())), s);
  validate({f});
  // u - c lap u = sin(k x) is solved by sin(k x) / (1 + c k^2) whatever the boundary values.
  const double factor = 1 / (1 + c * k * k);
  double worst = 0;
  for (int32_t n = 1; n <= mesh().nodes.count; ++n)
    worst = std::max(worst, std::fabs(nodal(f)(n) - factor * std::sin(k * mesh().nodes(n).x)));
  EXPECT_LT(worst, 0.03) << "damped by " << factor;
  EXPECT_LT(factor, 0.75) << "the damping is large enough to be seen";
}

// u - c (d2u/dx2 + d2u/dy2) = f with no boundary condition: the boundary term on every side
// of every boundary cell (the four faces of a tetrahedron) cancels that of the smoothing, so
// a linear f is its own smoothed fit.
TEST_F(Fitting, SmoothingKeepsALinearFunctionOnEverySideOfTheMesh) {
  struct row {
    const char* what;
    void (*make)(meshes&);
    uint16_t dim;
  };
  const row rows[] = {
      {"triangles", [](meshes& m) { grid_tri3(m, 4, 0.2, 3); }, 2},
      {"tetrahedra", [](meshes& m) { cube_tet4(m, 2, 0.2, 3); }, 3},
  };
  for (const row& r : rows) {
    meshes_free(mesh(), 0);
    mesh().basis = B::no_basis;
    fits_free(defs().fitlist);
    coordinates(r.dim);
    const basisfun_code code = r.dim == 3 ? B::tet4 : B::tri3;
    problem_->basis = static_cast<uint8_t>(basisfun_index(code));
    // The rules of quadratic elements, which three dimensions are meshed with.
    problem_->vrule = quature_vselect(r.dim, 2, 0);
    problem_->srule = quature_sselect(r.dim, 2, 0);
    r.make(mesh());
    for (int32_t c = 1; c <= mesh().cells.count; ++c)
      for (int s = 1; s <= r.dim + 1; ++s)
        mesh().cells(c).bdid[s - 1] = mesh().cells(c).nabor[s - 1] == 0 ? 1 : 0;
    const int32_t f = fit(O::fitfun, add(X(), mul(num(2), Y())), 0.2);
    validate({f});
    double worst = 0;
    for (int32_t n = 1; n <= mesh().nodes.count; ++n)
      worst = std::max(worst, std::fabs(nodal(f)(n) - mesh().nodes(n).x - 2 * mesh().nodes(n).y));
    EXPECT_LT(worst, 1e-5) << r.what;
  }
}

TEST_F(Fitting, AnUnfinishedFitSolveIsAWarning) {
  grid_tri3(mesh(), 6, 0.2, 4);
  const int32_t f = fit(O::fitfun, op1(O::sinf, mul(num(5), X())));
  problem_->stop = 1;  // the status pad asks the solver to halt
  debug_file dbg;
  validate({f});
  const std::string text = dbg.text();
  EXPECT_NE(text.find("Warning: FIT 1 ended halted after "), std::string::npos) << text;
  EXPECT_NE(text.find("relative residual"), std::string::npos) << text;
  problem_->stop = 0;
}

TEST_F(Fitting, AFitOnAFreshMeshBuildsItsOwnLinkMatrix) {
  // A mesh replaced by one with the same node count but other diagonals: a link matrix kept
  // from the first would lack entries of the second.
  grid_tri3(mesh(), 4, 0.0, 1);
  const int32_t f = fit(O::fitfun, add(X(), mul(num(2), Y())));
  validate({f});
  for (unsigned seed : {2u, 3u}) {
    meshes_free(mesh(), 0);
    grid_tri3(mesh(), 4, 0.0, seed);
    fitting_invalidate_fits(problem_, 1);
    validate({f});
    for (int32_t n = 1; n <= mesh().nodes.count; ++n)
      EXPECT_NEAR(nodal(f)(n), mesh().nodes(n).x + 2 * mesh().nodes(n).y, 1e-5) << seed;
  }
}

TEST_F(Fitting, VolumeIntegralsGiveAreaAndMoments) {
  grid_tri6(mesh(), 2);
  problem_->basis = static_cast<uint8_t>(basisfun_index(B::tri6));
  // Region 1 left of x = 1/2, region 2 right of it.
  for (int32_t c = 1; c <= mesh().cells.count; ++c) {
    meshes_cell& cell = mesh().cells(c);
    double x = 0;
    for (int k = 1; k <= 3; ++k) x += mesh().nodes(cell.nodes(k)).x / 3;
    cell.region = x < 0.5 ? 1 : 2;
  }
  regions_new_region(dom().regions, regions_include, 0, 0);
  regions_new_region(dom().regions, regions_include, 0, 0);
  strings_copyto(dom().regions(2).name, "RIGHT");
  const int32_t area = integral(O::volint, num(1), 0);
  const int32_t moment = integral(O::volint, X(), 0);
  const int32_t second = integral(O::volint, mul(X(), Y()), 0);
  const int32_t right = integral(O::volint, num(1), 0, "right");
  validate({area, moment, second, right});
  EXPECT_NEAR(result(area), 1.0, 1e-12);
  EXPECT_NEAR(result(moment), 0.5, 1e-12);
  EXPECT_NEAR(result(second), 0.25, 1e-12);
  EXPECT_NEAR(result(right), 0.5, 1e-12);
}

TEST_F(Fitting, BoundaryIntegralsWalkTheirPathEitherWay) {
  grid_tri3(mesh(), 4, 0.0, 9);
  // Edge 1 is the bottom side y = 0, nodes 1 .. 5 from left to right; its cell sides carry
  // boundary id 1, the others 2.
  const uint16_t e = dtable_append(dom().edges, "EDGE");
  vector2l_resize(mesh().bnodes, 1, 1);
  vectorl_resize(mesh().bnodes(1), 5, 5);
  for (int32_t i = 1; i <= 5; ++i) mesh().bnodes(1)(i) = i;
  for (int32_t c = 1; c <= mesh().cells.count; ++c) {
    meshes_cell& cell = mesh().cells(c);
    for (int j = 1; j <= 3; ++j) {
      if (cell.nabor[j - 1] != 0) continue;
      const bool bottom = mesh().nodes(cell.nodes(j % 3 + 1)).y == 0 &&
                          mesh().nodes(cell.nodes((j + 1) % 3 + 1)).y == 0;
      cell.bdid[j - 1] = bottom ? e : 2;
    }
  }
  for (int sign : {1, -1}) {
    const uint16_t p = dtable_append(dom().loops, "LOOP");
    vectori_resize(dom().loops(p).edges, 1, 1);
    dom().loops(p).edges(1) = static_cast<int16_t>(sign);
  }
  strings_copyto(dom().loops(2).name, "BACK");
  const int32_t length = integral(O::surfint, num(1), 1);
  const int32_t moment = integral(O::surfint, mul(X(), X()), 1);
  const int32_t back = integral(O::surfint, mul(X(), X()), 0, "back");
  const int32_t first = integral(O::surfint, num(1), 0);
  validate({length, moment, back, first});
  EXPECT_NEAR(result(length), 1.0, 1e-12);
  EXPECT_NEAR(result(moment), 1.0 / 3.0, 1e-12);
  EXPECT_NEAR(result(back), 1.0 / 3.0, 1e-12);
  EXPECT_NEAR(result(first), 1.0, 1e-12) << "path 0 is the first path";
  // A side no cell carries.
  for (int32_t c = 1; c <= mesh().cells.count; ++c)
    for (uint16_t& id : mesh().cells(c).bdid)
      if (id == e) id = 2;
  fitting_invalidate_fits(problem_, 1);
  EXPECT_EQ(script_error([&] { validate({length}); }), "ERROR: ORPHAN BOUNDARY");
}

// The unit cube in two layers (region 1 below z = 1/2, region 2 above) over the unit square,
// whose sides are base edges 1 .. 4 of path 1 ('WALL', counter-clockwise) and which a
// feature, base edge 5 from (1/2, 0) to (1/2, 1), cuts in two (path 2 forward, path 3
// backward). Faces as an extrusion makes them: surfaces 1 .. 3 ('BOTTOM', 'MIDDLE', 'TOP'),
// then the side face of each base edge in each layer.
TEST_F(Fitting, BoundaryIntegralsOverTheFacesOfALayeredMesh) {
  coordinates(3);
  problem_->basis = static_cast<uint8_t>(basisfun_index(B::tet4));
  problem_->srule = quature_sselect(3, 2, 0);  // the face rule of ten-node tetrahedra
  cube_tet4(mesh(), 2, 0.0, 1);
  domain& d = dom();
  for (uint16_t layer = 1; layer <= 2; ++layer)
    regions_new_region(d.regions, regions_include, layer, 1);
  const double corner[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5, 0}};
  for (const auto& c : corner) joints_new_joint(d.joints, c[0], c[1], 0.0);
  joints_new_joint(d.joints, 0.5, 1, 0.0);
  const uint16_t ends[5][2] = {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 6}};
  for (const auto& e : ends) {
    const uint16_t k = dtable_append(d.edges, "EDGE");
    d.edges(k).from = e[0];
    d.edges(k).to = e[1];
  }
  for (const std::vector<int16_t>& path : {std::vector<int16_t>{1, 2, 3, 4}, {5}, {-5}}) {
    const uint16_t p = dtable_append(d.loops, "LOOP");
    vectori_resize(d.loops(p).edges, static_cast<int32_t>(path.size()),
                   static_cast<int32_t>(path.size()));
    for (size_t i = 0; i < path.size(); ++i)
      d.loops(p).edges(static_cast<int32_t>(i + 1)) = path[i];
  }
  strings_copyto(d.loops(1).name, "WALL");
  for (const char* name : {"BOTTOM", "MIDDLE", "TOP"}) add_name(d.surface_names, name);
  for (const char* name : {"LOWER", "UPPER"}) add_name(d.layer_names, name);
  for (uint16_t s = 1; s <= 3; ++s) {
    const uint16_t f = faces_new_face(d.faces, faces_ext_face, 1, s);
    d.faces(f).regions[0] = s > 1 ? static_cast<uint16_t>(s - 1) : 0;
    d.faces(f).regions[1] = s < 3 ? s : 0;
  }
  for (uint16_t layer = 1; layer <= 2; ++layer)
    for (uint16_t e = 1; e <= 5; ++e) {
      const uint16_t f = faces_new_face(d.faces, faces_ext_edge, e, layer);
      d.faces(f).regions[0] = layer;
      d.faces(f).regions[1] = e == 5 ? layer : 0;
    }
  // The face id of every side whose corners share one plane of the faces.
  for (int32_t c = 1; c <= mesh().cells.count; ++c) {
    meshes_cell& cell = mesh().cells(c);
    double z = 0;
    for (int k = 1; k <= 4; ++k) z += mesh().nodes(cell.nodes(k)).z / 4;
    cell.region = z < 0.5 ? 1 : 2;
    for (int s = 1; s <= 4; ++s) {
      auto all = [&](auto at) {
        for (int v : mesh3_face_vertices[s - 1])
          if (!at(mesh().nodes(cell.nodes(v)))) return false;
        return true;
      };
      const uint16_t side = static_cast<uint16_t>(3 + (cell.region - 1) * 5);
      uint16_t id = 0;
      if (all([](const meshes_node& n) { return n.z == 0; })) id = 1;
      if (all([](const meshes_node& n) { return n.z == 0.5; })) id = 2;
      if (all([](const meshes_node& n) { return n.z == 1; })) id = 3;
      if (all([](const meshes_node& n) { return n.y == 0; })) id = side + 1;
      if (all([](const meshes_node& n) { return n.x == 1; })) id = side + 2;
      if (all([](const meshes_node& n) { return n.y == 1; })) id = side + 3;
      if (all([](const meshes_node& n) { return n.x == 0; })) id = side + 4;
      if (all([](const meshes_node& n) { return n.x == 0.5; })) id = side + 5;
      cell.bdid[s - 1] = id;
    }
  }
  auto normal = [](trees* x, trees* y, trees* z) {
    return op1(O::vncomp, op3(O::vector, x, y, z));
  };
  struct row {
    const char* what;
    int32_t fit;
    double expected;
  };
  const row rows[] = {
      {"the whole boundary", integral(O::surfint, num(1), 0), 6},
      {"the divergence of (x, y, z) over the cube", integral(O::surfint, normal(X(), Y(), Z()), 0),
       3},
      {"the bottom, out of the cube",
       integral(O::surfint, normal(num(0), num(0), num(1)), 0, "bottom"), -1},
      {"the inner surface, upward",
       integral(O::surfint, normal(num(0), num(0), num(1)), 0, "Middle"), 1},
      {"the top", integral(O::surfint, num(1), 0, "TOP"), 1},
      {"the side wall by name", integral(O::surfint, num(1), 0, "wall"), 4},
      {"the side wall by number", integral(O::surfint, normal(X(), num(0), num(0)), 1), 1},
      {"a feature, to the right of its path",
       integral(O::surfint, normal(num(1), num(0), num(0)), 2), 1},
      {"the feature walked back", integral(O::surfint, normal(num(1), num(0), num(0)), 3), -1},
      {"the area of the feature", integral(O::surfint, num(1), 3), 1},
  };
  vectorn_resize(list_, 0, 0);
  build_fits(problem_);
  for (const row& r : rows) vectorn_one_more(list_, static_cast<uint16_t>(r.fit));
  fitting_validate_fits(problem_, list_, values_, 0.0);
  for (const row& r : rows) EXPECT_NEAR(result(r.fit), r.expected, 1e-12) << r.what;
  // Selections that name no boundary of the layered domain.
  expect_errors(O::surfint, {{"upper", 0, "Line 3 ERROR: upper is not a Boundary name"},
                             {"", 4, "Line 3 ERROR: Can't Find Boundary 4"}});
}

// Two base regions (x < 1/2 and x > 1/2, 'BOX' and 'CORE') extruded into two layers
// (z < 1/2 'LOWER', z > 1/2 'UPPER'): a region's name or number is its column through both
// layers, a layer's name the slab through both regions.
TEST_F(Fitting, VolumeIntegralsOfALayeredMeshByRegionAndLayer) {
  coordinates(3);
  problem_->basis = static_cast<uint8_t>(basisfun_index(B::tet4));
  problem_->vrule = 10;
  cube_tet4(mesh(), 2, 0.0, 1);
  domain& d = dom();
  domain plane{};
  for (uint16_t r = 1; r <= 2; ++r) regions_new_region(plane.regions, regions_include, r, 0);
  d.base = &plane;
  const char* names[2] = {"BOX", "CORE"};
  for (uint16_t layer = 1; layer <= 2; ++layer)
    for (uint16_t r = 1; r <= 2; ++r) {
      const uint16_t k = regions_new_region(d.regions, regions_include, r, layer);
      strings_copyto(d.regions(k).name, names[r - 1]);
    }
  for (const char* name : {"BOTTOM", "MIDDLE", "TOP"}) add_name(d.surface_names, name);
  for (const char* name : {"LOWER", "UPPER"}) add_name(d.layer_names, name);
  for (int32_t c = 1; c <= mesh().cells.count; ++c) {
    meshes_cell& cell = mesh().cells(c);
    double x = 0, z = 0;
    for (int k = 1; k <= 4; ++k) {
      x += mesh().nodes(cell.nodes(k)).x / 4;
      z += mesh().nodes(cell.nodes(k)).z / 4;
    }
    cell.region = static_cast<uint16_t>((x < 0.5 ? 1 : 2) + (z < 0.5 ? 0 : 2));
  }
  struct row {
    const char* what;
    int32_t fit;
    double expected;
    bool takes[4];  // the layer regions 1 .. 4 the selection holds
  };
  const row rows[] = {
      {"CORE's column", integral(O::volint, X(), 0, "core"), 0.375, {false, true, false, true}},
      {"region 2 by number", integral(O::volint, X(), 2), 0.375, {false, true, false, true}},
      {"BOX's column", integral(O::volint, X(), 0, "BOX"), 0.125, {true, false, true, false}},
      {"the lower layer", integral(O::volint, X(), 0, "lower"), 0.25, {true, true, false, false}},
      {"the upper layer", integral(O::volint, Z(), 0, "UPPER"), 0.375, {false, false, true, true}},
      {"everything", integral(O::volint, num(1), 0), 1.0, {true, true, true, true}},
  };
  vectorn_resize(list_, 0, 0);
  build_fits(problem_);
  for (const row& r : rows) vectorn_one_more(list_, static_cast<uint16_t>(r.fit));
  fitting_validate_fits(problem_, list_, values_, 0.0);
  for (const row& r : rows) {
    EXPECT_NEAR(result(r.fit), r.expected, 1e-12) << r.what;
    for (uint16_t k = 1; k <= 4; ++k)
      EXPECT_EQ(fitting_fit_takes_region(problem_, &d, r.fit, k), r.takes[k - 1])
          << r.what << " " << k;
  }
  // The layer regions are not numbered by the script, and a surface is no volume.
  expect_errors(O::volint, {{"", 3, "Line 3 ERROR: Can't Find Region 3"},
                            {"middle", 0, "Line 3 ERROR: middle is not a Region name"}});
  d.base = nullptr;
  regions_free(plane.regions);
}

TEST_F(Fitting, NamesOfTheWrongKindAreScriptErrors) {
  grid_tri3(mesh(), 1, 0.0, 1);
  regions_new_region(dom().regions, regions_include, 0, 0);
  strings_copyto(dom().regions(1).name, "PLATE");
  const uint16_t p = dtable_append(dom().loops, "LOOP");
  strings_copyto(dom().loops(p).name, "RIM");
  struct row {
    O kind;
    const char* name;
    const char* error;
    int16_t number = 0;
  };
  const row rows[] = {
      {O::volint, "rim", "Line 6 ERROR: rim is not a Region name"},
      {O::volint, "hull", "Line 6 ERROR: Can't Find Region hull"},
      {O::surfint, "plate", "Line 6 ERROR: plate is not a Boundary name"},
      {O::surfint, "keel", "Line 6 ERROR: Can't Find Boundary keel"},
      {O::volint, "", "Line 6 ERROR: Can't Find Region 2", 2},
      {O::surfint, "", "Line 6 ERROR: Can't Find Boundary 2", 2},
  };
  for (const row& c : rows) {
    fits_free(defs().fitlist);
    integral(c.kind, num(1), c.number, c.name, 6);
    EXPECT_EQ(script_error([&] { build_fits(problem_); }), c.error);
  }
}

TEST_F(Fitting, InvalidationClearsTheLevelsAskedFor) {
  grid_tri3(mesh(), 1, 0.0, 1);
  const int32_t constant = integral(O::volint, num(1), 0);  // level 1
  const int32_t spatial = integral(O::volint, X(), 0);      // level 2
  const int32_t unknown = integral(O::volint, var(1), 0);   // level 3
  solution([](double x, double) { return x; });
  validate({constant, spatial, unknown});
  EXPECT_EQ(defs().fitlist.at(constant).level, 1);
  EXPECT_EQ(defs().fitlist.at(spatial).level, 2);
  EXPECT_EQ(defs().fitlist.at(unknown).level, 3);
  EXPECT_NEAR(result(unknown), 0.5, 1e-12);
  fitting_invalidate_fits(problem_, 3);
  EXPECT_EQ(problem_->fitvalid(constant), 1);
  EXPECT_EQ(problem_->fitvalid(spatial), 1);
  EXPECT_EQ(problem_->fitvalid(unknown), 0);
  // A valid result is kept, not recomputed: the changed solution shows only where invalid.
  solution([](double, double) { return 2.0; });
  vectorn_resize(list_, 0, 0);
  for (int32_t k : {constant, unknown}) vectorn_one_more(list_, static_cast<uint16_t>(k));
  fitting_validate_fits(problem_, list_, values_, 0.0);
  EXPECT_NEAR(result(unknown), 2.0, 1e-12);
  fitting_invalidate_fits(problem_, 1);
  for (int32_t k : {constant, spatial, unknown}) EXPECT_EQ(problem_->fitvalid(k), 0);
}

TEST_F(Fitting, DependenciesComeFirstAndCyclesAreReported) {
  grid_tri3(mesh(), 2, 0.0, 1);
  const int32_t a = integral(O::volint, X(), 0, "", 4);
  const int32_t b = integral(O::volint, Y(), 0, "", 5);
  build_fits(problem_);
  // a lists itself: validated without recursion into itself.
  vectorn_one_more(defs().fitlist.at(a).numbers, static_cast<uint16_t>(a));
  vectorn_resize(list_, 1, 1);
  list_(1) = static_cast<uint16_t>(a);
  fitting_validate_fits(problem_, list_, values_, 0.0);
  EXPECT_EQ(problem_->fitvalid(a), 1);
  EXPECT_NEAR(result(a), 0.5, 1e-12);
  // a needs b: b is computed first.
  vectorn_one_more(defs().fitlist.at(a).numbers, static_cast<uint16_t>(b));
  fitting_invalidate_fits(problem_, 1);
  fitting_validate_fits(problem_, list_, values_, 0.0);
  EXPECT_EQ(problem_->fitvalid(b), 1);
  // b needs a as well: a cycle of two, named at the fit it comes back to.
  vectorn_one_more(defs().fitlist.at(b).numbers, static_cast<uint16_t>(a));
  fitting_invalidate_fits(problem_, 1);
  EXPECT_EQ(script_error([&] { fitting_validate_fits(problem_, list_, values_, 0.0); }),
            "ERROR: Fit 1 at line 4 depends on itself through other fits");
  // The closure follows the dependencies transitively.
  vectorn closed{};
  vectorn_one_more(closed, static_cast<uint16_t>(b));
  fitting_fit_closure(problem_, closed);
  EXPECT_EQ(closed.length, 2);
  vectorn_free(closed);
}

TEST_F(Fitting, APointValueIsTheExpressionWhereTheMeshHoldsThePoint) {
  grid_tri3(mesh(), 3, 0.2, 8);
  solution([](double x, double y) { return 1 + x - y; });
  auto point = [](double x, double y) {
    trees* p = trees_new(O::pointval);
    p->slot[1] = num(x);
    p->slot[2] = num(y);
    p->slot[3] = num(0);
    return p;
  };
  const int32_t inside = fits_make_fit(defs().fitlist, mul(var(1), X()), point(0.5, 0.25),
                                       static_cast<uint8_t>(O::evalop));
  const int32_t outside =
      fits_make_fit(defs().fitlist, num(7), point(3, 3), static_cast<uint8_t>(O::evalop));
  debug_file dbg;
  validate({inside, outside});
  EXPECT_NEAR(result(inside), (1 + 0.5 - 0.25) * 0.5, 1e-6)
      << "the finder snaps to single precision";
  EXPECT_EQ(result(outside), 0.0) << "a point outside the mesh gives 0";
  fitting_invalidate_fits(problem_, 1);
  fitting_validate_fits(problem_, list_, values_, 0.0);
  EXPECT_EQ(result(outside), 0.0);
  const std::string text = dbg.text();
  const std::string warning =
      "WARNING: VAL point (3, 3) at line 0 lies outside the mesh; its value is 0";
  ASSERT_NE(text.find(warning), std::string::npos) << text;
  EXPECT_EQ(text.find("lies outside", text.find(warning) + warning.size()), std::string::npos)
      << "warned once, and not for the point inside:\n"
      << text;
}

TEST_F(Fitting, SavedValuesAndExtremaSkipDeadNodes) {
  grid_tri3(mesh(), 2, 0.0, 1);
  const int32_t dead = add_node(mesh(), 0.9, 0.9);
  mesh().nodes(dead).alive = 0;
  const int32_t save = fit(O::savefun, add(X(), num(1)));
  const int32_t low = fit(O::globalmin, add(X(), num(1)));
  const int32_t high = fit(O::globalmax, mul(X(), Y()));
  validate({save, low, high});
  ASSERT_EQ(nodal(save).length, dead);
  for (int32_t n = 1; n < dead; ++n) EXPECT_NEAR(nodal(save)(n), mesh().nodes(n).x + 1, 1e-14);
  EXPECT_EQ(nodal(save)(dead), 0.0) << "a dead node holds 0";
  EXPECT_EQ(result(low), 1.0) << "the dead node's 0 is no minimum";
  EXPECT_EQ(problem_->fitlocs(low).x, 0.0);
  EXPECT_EQ(result(high), 1.0);
  EXPECT_EQ(problem_->fitlocs(high).x, 1.0);
  EXPECT_EQ(problem_->fitlocs(high).y, 1.0);
}

}  // namespace
