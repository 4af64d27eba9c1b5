// Helpers of the refinement tests: the unit square's grid with its boundary node lists in
// each triangle basis, a check of those lists, nodal fields of known functions, and the
// clearing of the regrid marks.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "domain/domain.h"
#include "mesh/mesh2.h"
#include "mesh/mesh_fixture.h"
#include "mesh/mesher2.h"
#include "mesh/refine2.h"

namespace rfix {

using namespace mfix;

// Joint e of the unit square and the direction of edge e.
inline constexpr double corner[5][2] = {{0, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 1}};

inline double along(const meshes_node& n, int e) {
  const double* a = corner[e];
  const double* b = corner[e % 4 + 1];
  return (n.x - a[0]) * (b[0] - a[0]) + (n.y - a[1]) * (b[1] - a[1]);
}

inline bool on_edge(const meshes_node& n, int e) {
  if (n.kind == meshes_edge) return n.number == e;
  return n.kind == meshes_joint && (n.number == e || n.number == e % 4 + 1);
}

// The square's grid in the given basis, with its boundary node lists and the curved switch.
inline void square_mesh(meshes& m, basisfun_code basis, int n, double jitter, unsigned seed) {
  square_domain(m);
  grid_tri3(m, n, jitter, seed);
  mark_square_boundary(m);
  m.flags[mesh2_curved_take_basis] = 1;
  vector2l_resize(m.bnodes, 4, 4);
  for (int e = 1; e <= 4; ++e) {
    std::vector<int32_t> list;
    for (int32_t v = 1; v <= m.nodes.count; ++v)
      if (on_edge(m.nodes(v), e)) list.push_back(v);
    std::sort(list.begin(), list.end(),
              [&](int32_t a, int32_t b) { return along(m.nodes(a), e) < along(m.nodes(b), e); });
    for (int32_t v : list) vectorl_one_more(m.bnodes(e), v);
  }
  for (int32_t c = 1; c <= m.cells.count; ++c) mesh2_fix_bdid2(m, c);
  if (basis != basisfun_code::tri3) mesher2_midsides(nullptr, m, basis);
  for (int32_t c = 1; c <= m.cells.count; ++c) m.cells(c).error = 1;
}

// Each edge's list runs along it without repeats and holds every live node on it.
inline std::string boundary_lists(const meshes& m) {
  std::ostringstream faults;
  for (int e = 1; e <= 4; ++e) {
    const vectorl& l = m.bnodes(e);
    for (int32_t i = 1; i <= l.length; ++i) {
      const meshes_node& p = m.nodes(l(i));
      if (!p.alive || !on_edge(p, e)) faults << "edge " << e << " lists node " << l(i) << "\n";
      if (i > 1 && !(along(m.nodes(l(i - 1)), e) < along(p, e)))
        faults << "edge " << e << " out of order at " << i << "\n";
    }
    for (int32_t v = 1; v <= m.nodes.count; ++v)
      if (m.nodes(v).alive && on_edge(m.nodes(v), e) &&
          std::count(l.data, l.data + l.length, v) != 1)
        faults << "edge " << e << " misses node " << v << "\n";
  }
  return faults.str();
}

// One field of nodal values of f, with the table that refers to it.
struct field {
  using fn = double (*)(double, double, double);
  vectord u{};
  vectorvd table{};
  field(const meshes& m, fn f) {
    vectord_resize(u, m.nodes.count, m.nodes.count);
    for (int32_t v = 1; v <= m.nodes.count; ++v) u(v) = f(m.nodes(v).x, m.nodes(v).y, m.nodes(v).z);
    vectorvd_resize(table, 1, 1);
    table(1) = &u;
  }
  ~field() {
    vectord_free(u);
    vectorvd_free(table, 0);
  }
  field(const field&) = delete;
  field& operator=(const field&) = delete;
  // The largest difference from f over the live nodes.
  double worst(const meshes& m, fn f) const {
    double w = 0;
    for (int32_t v = 1; v <= m.nodes.count; ++v)
      if (m.nodes(v).alive)
        w = std::max(w, std::fabs(u(v) - f(m.nodes(v).x, m.nodes(v).y, m.nodes(v).z)));
    return w;
  }
};

inline void clear_marks(meshes& m) {
  for (int32_t c = 1; c <= m.cells.count; ++c)
    m.cells(c).flags[refine2_split_mark] = m.cells(c).flags[refine2_merged_mark] = 0;
}

inline int32_t random_live_cell(const meshes& m, std::mt19937& rng) {
  for (;;) {
    const int32_t c = 1 + int32_t(rng() % uint32_t(m.cells.count));
    if (m.cells(c).alive) return c;
  }
}

// A domain whose joints are the given points, with edge e from joint e to the next (the
// last back to the first when closed), edge 1 the quarter of the unit circle from (1, 0) to
// (0, 1); and a node at each joint, which the returned list names. The domain is built in
// `into` (a problem's, which the mesh then does not own) when given.
inline std::vector<int32_t> arc_domain(meshes& m, const std::vector<std::array<double, 3>>& joints,
                                       bool closed, domain* into = nullptr) {
  m.dom = into != nullptr ? into : domain_new();
  m.owns_domain = into != nullptr ? 0 : 1;
  const uint16_t n = uint16_t(joints.size());
  std::vector<int32_t> nodes;
  for (uint16_t j = 1; j <= n; ++j) {
    const auto& p = joints[j - 1];
    joints_new_joint(m.dom->joints, p[0], p[1]);
    nodes.push_back(add_node(m, p[0], p[1], p[2]));
    m.nodes(nodes.back()).kind = meshes_joint;
    m.nodes(nodes.back()).number = j;
  }
  for (uint16_t e = 1; e + (closed ? 0 : 1) <= n; ++e) {
    const uint16_t to = uint16_t(e % n + 1);
    edges_new_edge(m.dom->edges, e, to);
    vectorn_one_more(m.dom->joints(e).edges, e);
    vectorn_one_more(m.dom->joints(to).edges, e);
  }
  m.dom->edges(1).shape = edges_arc;
  m.dom->edges(1).arc = edges_ellipse{0, 0, 1, 1, 0, M_PI / 2};
  return nodes;
}

// What a split followed by its undoing must give back: the cells' node lists and
// neighbours, the nodes' sets of cells and the boundary node lists.
struct snapshot {
  std::vector<std::vector<int32_t>> nodes, nabors;
  std::vector<std::set<int32_t>> nodecells;
  std::vector<std::vector<int32_t>> bnodes;
  explicit snapshot(const meshes& m) {
    for (int32_t c = 1; c <= m.cells.count; ++c) {
      const meshes_cell& r = m.cells(c);
      nodes.emplace_back(r.nodes.data, r.nodes.data + r.nodes.length);
      nabors.emplace_back(r.nabor, r.nabor + vertices_of(m.basis));
    }
    for (int32_t v = 1; v <= m.nodes.count; ++v) {
      const vectorl& l = m.nodes(v).nodecells;
      nodecells.emplace_back(l.data, l.data + l.length);
    }
    for (int32_t e = 1; e <= m.bnodes.length; ++e)
      bnodes.emplace_back(m.bnodes(e).data, m.bnodes(e).data + m.bnodes(e).length);
  }
  bool operator==(const snapshot&) const = default;
};

// Merges with the given operation until no group merges; returns the sum of its results.
inline int32_t merge_all(meshes& m, double threshold,
                         uint16_t (*merge)(meshes&, int32_t, uint8_t, double)) {
  int32_t total = 0;
  for (bool more = true; more;) {
    more = false;
    clear_marks(m);
    for (int32_t c = 1; c <= m.cells.count; ++c)
      if (m.cells(c).alive)
        if (uint16_t k = merge(m, c, uint8_t(m.basis), threshold)) total += k, more = true;
  }
  return total;
}

}  // namespace rfix
