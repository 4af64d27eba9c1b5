// Extrusion of triangle meshes into layers of tetrahedra: single prisms by hand, and random
// base meshes under random surfaces, near ties included, checked for a conforming mesh of
// positive volumes that fills the space between the bottom and the top exactly.
#include <cstring>
#include <functional>
#include <set>

#include "mesh/extrude3.h"
#include "mesh/mesh3_nabors.h"
#include "mesh_fixture.h"
#include "runtime/vem.h"

namespace {

using namespace mfix;

struct surfaces {
  std::function<double(int, double, double)> z;
  int count = 2;
  std::set<std::pair<int, uint16_t>> voids;
};

double height_of(const void* ctx, int s, double x, double y) {
  return static_cast<const surfaces*>(ctx)->z(s, x, y);
}
bool void_of(const void* ctx, int layer, uint16_t region) {
  return static_cast<const surfaces*>(ctx)->voids.count({layer, region}) > 0;
}

// The base nodes copied as the first nodes of the tetrahedron mesh, with their kinds.
void copy_base(meshes& m, const meshes& base, float spacing) {
  for (int32_t n = 1; n <= base.nodes.count; ++n) {
    const meshes_node& p = base.nodes(n);
    int32_t k = add_node(m, p.x, p.y);
    m.nodes(k).kind = p.kind;
    m.nodes(k).value = spacing;
  }
}

// Runs the extrusion with a fatal stop turned into a caught code; "" when it completes.
std::string extrude(meshes& m, const meshes& base, surfaces& s, double cap,
                    std::vector<std::vector<int32_t>>& top_of, double tx = 0, double ty = 0) {
  extrude3_sheets sh{s.count, height_of, &s, tx, ty, cap, void_of, nullptr, nullptr};
  vem_error_hook saved = vem_get_error_hook();
  static std::string last;
  last.clear();
  vem_set_error_hook([](std::string_view text) {
    last = std::string(text);
    throw vem_recovery{vem_code_fatal};
  });
  int failed = 0;
  try {
    failed = extrude3_layers(m, base, sh, 1, top_of);
  } catch (const vem_recovery&) {
    vem_set_error_hook(saved);
    return last;
  }
  vem_set_error_hook(saved);
  return failed == 0 ? "" : "surface " + std::to_string(failed) + " not above";
}

// Faces used once lie on one of the open surfaces or over the base boundary; none is used
// more than twice.
std::string closed_faces(const meshes& m, const std::vector<std::set<int32_t>>& open) {
  std::map<std::vector<int32_t>, int> uses;
  for (int32_t c = 1; c <= m.cells.count; ++c) {
    if (!m.cells(c).alive) continue;
    for (int s = 1; s <= 4; ++s) ++uses[side_key(m.cells(c), s)];
  }
  std::ostringstream faults;
  for (const auto& [key, count] : uses) {
    if (count > 2) faults << "face used " << count << " times\n";
    if (count != 1) continue;
    auto all_in = [&key](const std::set<int32_t>& s) {
      for (int32_t n : key)
        if (!s.count(n)) return false;
      return true;
    };
    bool closed = false;
    for (const std::set<int32_t>& o : open) closed = closed || all_in(o);
    if (!closed) faults << "open face " << key[0] << " " << key[1] << " " << key[2] << "\n";
  }
  return faults.str();
}

// Nodes whose base node lies on the unit square's boundary, and the whole check.
std::string check_block(meshes& m, const meshes& base, surfaces& s,
                        const std::vector<std::vector<int32_t>>& top_of, double tx, double ty) {
  // The bottom, the top, and both surfaces of a void layer are open.
  std::vector<std::set<int32_t>> open;
  for (int k = 1; k <= s.count; ++k) {
    bool bounds_void = false;
    for (const auto& v : s.voids) bounds_void = bounds_void || v.first == k || v.first == k - 1;
    if (k == 1 || k == s.count || bounds_void)
      open.emplace_back(top_of[size_t(k - 1)].begin(), top_of[size_t(k - 1)].end());
  }
  std::set<int32_t> side;
  for (int32_t n = 1; n <= m.nodes.count; ++n) {
    const meshes_node& p = m.nodes(n);
    if (!p.alive) continue;
    const double x = p.x - p.z * tx, y = p.y - p.z * ty;
    if (std::fabs(x) < 1e-9 || std::fabs(y) < 1e-9 || std::fabs(x - 1) < 1e-9 ||
        std::fabs(y - 1) < 1e-9)
      side.insert(n);
  }
  open.push_back(side);
  std::string faults = closed_faces(m, open) + positive_measures(m);
  // The prisms' volumes: base area times the mean height at the corners (the surfaces are
  // linear over each base triangle in the mesh), over the non-void layers.
  double expected = 0;
  for (int32_t c = 1; c <= base.cells.count; ++c) {
    const meshes_cell& t = base.cells(c);
    const double area = std::fabs(straight_measure(base, t));
    for (int L = 1; L < s.count; ++L) {
      if (s.voids.count({L, t.region})) continue;
      double h = 0;
      for (int k = 1; k <= 3; ++k) {
        const int32_t n = t.nodes(k);
        h += m.nodes(top_of[size_t(L)][size_t(n - 1)]).z -
             m.nodes(top_of[size_t(L - 1)][size_t(n - 1)]).z;
      }
      expected += area * h / 3;
    }
  }
  double sum = 0;
  for (int32_t c = 1; c <= m.cells.count; ++c)
    if (m.cells(c).alive) sum += straight_measure(m, m.cells(c));
  if (std::fabs(sum - expected) > 1e-9 * std::max(1.0, expected))
    faults += "volume " + std::to_string(sum) + " expected " + std::to_string(expected) + "\n";
  meshpde3_resolve_nodecells3(m);
  meshpde3_resolve_nabors3(m);
  faults += conformity(m) + nodecells_reciprocal(m);
  return faults;
}

TEST(Extrude, APrismOfShortStudsIsThreeTetrahedra) {
  mesh_holder base, m;
  const int32_t a = add_node(*base, 0, 0), b = add_node(*base, 1, 0), c = add_node(*base, 0, 1);
  add_cell(*base, basisfun_code::tri3, {a, b, c});
  link_nabors(*base);
  copy_base(*m, *base, 1.0f);
  surfaces s;
  s.z = [](int k, double x, double) { return k == 1 ? 0.0 : 0.5 + 0.25 * x; };
  std::vector<std::vector<int32_t>> top_of;
  ASSERT_EQ(extrude(*m, *base, s, 1.0, top_of), "");
  EXPECT_EQ(m->cells.count, 3);
  EXPECT_EQ(m->nodes.count, 6);
  EXPECT_EQ(check_block(*m, *base, s, top_of, 0, 0), "");
  double sum = 0;
  for (int32_t k = 1; k <= m->cells.count; ++k) sum += straight_measure(*m, m->cells(k));
  // Half the unit triangle's area times the mean height (0.5 + 0.75 + 0.5) / 3.
  EXPECT_NEAR(sum, 0.5 * (1.75 / 3), 1e-14);
}

TEST(Extrude, ASurfaceNotAboveTheOneBelowIsReported) {
  mesh_holder base, m;
  grid_tri3(*base, 2, 0, 1);
  copy_base(*m, *base, 0.5f);
  surfaces s;
  s.count = 3;
  s.z = [](int k, double x, double) { return k == 1 ? 0.0 : k == 2 ? 0.5 : 0.5 + x - 0.5; };
  std::vector<std::vector<int32_t>> top_of;
  EXPECT_EQ(extrude(*m, *base, s, 0.5, top_of), "surface 3 not above");
}

// A layer 0.1 thick along x = 0 and 3 thick along x = 1, graded at the cap 0.5: the studs
// over x = 1 would hold nodes every 0.5; each thin neighbour removes the highest interior
// node that stands out above its top, once. The corner (1, 0) has one thin neighbour,
// (1, 1) two (the diagonal runs from (0, 0) to (1, 1)).
TEST(Extrude, PruningNextToAThinLayer) {
  mesh_holder base, m;
  const int32_t a = add_node(*base, 0, 0), b = add_node(*base, 1, 0), c = add_node(*base, 1, 1),
                d = add_node(*base, 0, 1);
  add_cell(*base, basisfun_code::tri3, {a, b, c});
  add_cell(*base, basisfun_code::tri3, {a, c, d});
  link_nabors(*base);
  copy_base(*m, *base, 0.5f);
  surfaces s;
  s.z = [](int k, double x, double) { return k == 1 ? 0.0 : 0.1 + 2.9 * x; };
  std::vector<std::vector<int32_t>> top_of;
  ASSERT_EQ(extrude(*m, *base, s, 0.5, top_of), "");
  auto column = [&](double x, double y) {
    std::vector<double> z;
    for (int32_t n = 1; n <= m->nodes.count; ++n) {
      const meshes_node& p = m->nodes(n);
      if (p.alive && p.x == x && p.y == y) z.push_back(p.z);
    }
    std::sort(z.begin(), z.end());
    for (double& v : z) v = std::round(v * 1e9) / 1e9;
    return z;
  };
  EXPECT_EQ(column(0, 0), (std::vector<double>{0, 0.1}));
  EXPECT_EQ(column(1, 0), (std::vector<double>{0, 0.5, 1, 1.5, 2, 3}));
  EXPECT_EQ(column(1, 1), (std::vector<double>{0, 0.5, 1, 1.5, 3}));
  EXPECT_EQ(check_block(*m, *base, s, top_of, 0, 0), "");
}

// A deterministic noise in [-1, 1] of a point, the same at every evaluation.
double noise(double x, double y, int s) {
  uint64_t a, b;
  std::memcpy(&a, &x, 8);
  std::memcpy(&b, &y, 8);
  uint64_t h = (a * 0x9E3779B97F4A7C15ULL) ^ (b + 0x632BE59BD9B4E019ULL) ^ uint64_t(s) * 977;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ULL;
  h ^= h >> 32;
  return static_cast<double>(h >> 11) / 4503599627370496.0 - 1;
}

// Random base meshes, surface counts, heights and slants: flat surfaces give exact ties
// between the studs; a noise about the size of the tolerance (1e-6 of the square root of a
// base cell's area, which differs between neighbours) gives height differences that one
// prism of a pair takes as a tie and the other does not; sloping surfaces give none.
TEST(Extrude, RandomLayersConformWithPositiveVolumes) {
  std::mt19937 rng(2026);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<std::string> bad_exits;
  for (int trial = 0; trial < 120; ++trial) {
    const int n = 2 + trial % 5;
    mesh_holder base, m;
    grid_tri3(*base, n, 0.1, unsigned(trial));  // small enough to keep every triangle
    const double h = 1.0 / n;
    copy_base(*m, *base, float(h));
    surfaces s;
    s.count = 2 + int(u(rng) * 3);
    const int mode = trial % 3;  // 0 flat, 1 near ties, 2 sloping
    std::vector<std::array<double, 4>> plane(size_t(s.count + 1));
    double level = 0;
    for (int k = 1; k <= s.count; ++k) {
      level += k == 1 ? 0 : 0.05 + u(rng);
      const double slope = mode == 2 ? 0.02 : 0;
      plane[size_t(k)] = {level, slope * (u(rng) - 0.5), slope * (u(rng) - 0.5),
                          mode == 1 ? (0.5 + 3 * u(rng)) * 1e-7 : 0};
    }
    s.z = [plane](int k, double x, double y) {
      const auto& p = plane[size_t(k)];
      return p[0] + p[1] * x + p[2] * y + p[3] * noise(x, y, k);
    };
    if (trial % 7 == 3 && s.count > 2) s.voids.insert({2, 1});
    const double tx = trial % 4 == 1 ? 0.3 : 0, ty = trial % 4 == 1 ? -0.2 : 0;
    std::vector<std::vector<int32_t>> top_of;
    const std::string stop = extrude(*m, *base, s, h, top_of, tx, ty);
    if (stop.find("Bad Exit") != std::string::npos) {
      bad_exits.push_back("trial " + std::to_string(trial));
      continue;
    }
    ASSERT_EQ(stop, "") << trial;
    ASSERT_EQ(check_block(*m, *base, s, top_of, tx, ty), "") << "trial " << trial;
  }
  EXPECT_TRUE(bad_exits.empty()) << bad_exits.size() << " stalls, first " << bad_exits[0];
}

}  // namespace
