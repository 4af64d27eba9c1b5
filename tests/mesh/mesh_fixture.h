// Helpers of the mesh tests: meshes built by hand and by small generators (jittered
// triangle grids, cubes cut into tetrahedra), neighbours linked by matching sides, and
// invariant checkers written independently of the mesh's own consistency check, so that
// they catch its faults. Every checker returns its faults as text; "" means none.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "containers/vectorn.h"
#include "domain/domain.h"
#include "domain/periodic.h"
#include "fem/basisfun.h"
#include "fem/elements.h"
#include "fem/quature.h"
#include "kuhn.h"
#include "mesh/mesh2.h"
#include "mesh/meshes.h"
#include "runtime/debug.h"
#include "test_support.h"

// The debug file, open in a directory of its own for the life of the object.
class debug_file {
 public:
  debug_file() : dir_("meshdbg"), path_(dir_.path() + "/quorvex.dbg") {
    debug_debug_off();
    if (!debug_debug_on(path_.c_str())) std::abort();
  }
  ~debug_file() { debug_debug_off(); }
  debug_file(const debug_file&) = delete;
  debug_file& operator=(const debug_file&) = delete;
  // Everything written so far.
  std::string text() const {
    std::fflush(debug_stream());
    FILE* f = std::fopen(path_.c_str(), "rb");
    std::string s;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    std::fclose(f);
    return s;
  }

 private:
  scratch_dir dir_;
  std::string path_;
};

namespace mfix {

inline void init_fem() {
  static bool done = false;
  if (done) return;
  quature_init_quadrature();
  basisfun_node_coords();
  done = true;
}

// A mesh record of the test's own, freed with it.
struct mesh_holder {
  meshes* m;
  mesh_holder() : m(meshes_new()) { init_fem(); }
  ~mesh_holder() { meshes_release(m, 1); }
  mesh_holder(const mesh_holder&) = delete;
  mesh_holder& operator=(const mesh_holder&) = delete;
  meshes& operator*() { return *m; }
  meshes* operator->() { return m; }
};

inline int nodes_of(basisfun_code b) { return basisfun_functions[basisfun_index(b)]; }
inline int vertices_of(basisfun_code b) { return basisfun_vertices[basisfun_index(b)]; }

inline int32_t add_node(meshes& m, double x, double y, double z = 0) {
  return meshes_new_node(m, x, y, z, 0);
}

// A cell of the given basis over the given nodes, entered in their nodecells.
inline int32_t add_cell(meshes& m, basisfun_code b, const std::vector<int32_t>& nodes,
                        uint16_t region = 1) {
  m.new_basis = b;
  if (m.basis == basisfun_code::no_basis) m.basis = b;
  int32_t c = meshes_new_cell(m);
  meshes_cell& r = m.cells(c);
  r.basis = b;
  r.region = region;
  for (int i = 0; i < 4; ++i) r.bdid[i] = 0;
  for (size_t k = 0; k < nodes.size(); ++k) r.nodes(static_cast<int32_t>(k) + 1) = nodes[k];
  for (int32_t n : nodes) meshes_new_nodecell(m, n, c);
  return c;
}

// The nodes after the vertices of a straight cell of basis b, at their reference places.
inline std::vector<int32_t> straight_nodes(meshes& m, basisfun_code b,
                                           const std::vector<int32_t>& corners) {
  std::vector<int32_t> all = corners;
  const basisfun_points& ref = basisfun_node_lists[basisfun_index(b)];
  for (int k = vertices_of(b); k < nodes_of(b); ++k) {
    double p[3] = {0, 0, 0};
    for (size_t v = 0; v < corners.size(); ++v) {
      const meshes_node& n = m.nodes(corners[v]);
      p[0] += ref.points[k].l[v] * n.x;
      p[1] += ref.points[k].l[v] * n.y;
      p[2] += ref.points[k].l[v] * n.z;
    }
    all.push_back(add_node(m, p[0], p[1], p[2]));
  }
  return all;
}

// The vertex numbers of side s (1-based) of a cell: those of every corner but corner s.
inline std::vector<int32_t> side_key(const meshes_cell& c, int s) {
  std::vector<int32_t> key;
  for (int k = 1; k <= vertices_of(c.basis); ++k)
    if (k != s) key.push_back(c.nodes(k));
  std::sort(key.begin(), key.end());
  return key;
}

// Links the neighbours of every pair of cells sharing a side; sides without one get the
// boundary id `tag`.
inline void link_nabors(meshes& m, uint16_t tag = 1) {
  std::map<std::vector<int32_t>, std::pair<int32_t, int>> open;
  for (int32_t c = 1; c <= m.cells.count; ++c) {
    meshes_cell& r = m.cells(c);
    if (!r.alive) continue;
    for (int s = 1; s <= vertices_of(r.basis); ++s) {
      auto key = side_key(r, s);
      auto it = open.find(key);
      if (it == open.end()) {
        open[key] = {c, s};
        r.nabor[s - 1] = 0;
        r.bdid[s - 1] = tag;
      } else {
        auto [d, t] = it->second;
        r.nabor[s - 1] = d;
        r.bdid[s - 1] = 0;
        m.cells(d).nabor[t - 1] = c;
        m.cells(d).bdid[t - 1] = 0;
        open.erase(it);
      }
    }
  }
}

// The unit square cut into n x n squares, each split into two triangles along a random
// diagonal; interior nodes moved at random by up to jitter times the spacing.
inline void grid_tri3(meshes& m, int n, double jitter, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  const double h = 1.0 / n;
  auto id = [&](int i, int j) { return 1 + i + j * (n + 1); };
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      bool interior = i > 0 && j > 0 && i < n && j < n;
      add_node(m, i * h + (interior ? jitter * h * u(rng) : 0),
               j * h + (interior ? jitter * h * u(rng) : 0));
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      int a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1), d = id(i, j + 1);
      if (rng() & 1) {
        add_cell(m, basisfun_code::tri3, {a, b, c});
        add_cell(m, basisfun_code::tri3, {a, c, d});
      } else {
        add_cell(m, basisfun_code::tri3, {a, b, d});
        add_cell(m, basisfun_code::tri3, {b, c, d});
      }
    }
  link_nabors(m);
}

inline double triple(const meshes& m, const meshes_cell& c) {
  const meshes_node &p = m.nodes(c.nodes(1)), &q = m.nodes(c.nodes(2)), &r = m.nodes(c.nodes(3)),
                    &s = m.nodes(c.nodes(4));
  double u[3] = {q.x - p.x, q.y - p.y, q.z - p.z}, v[3] = {r.x - p.x, r.y - p.y, r.z - p.z},
         w[3] = {s.x - p.x, s.y - p.y, s.z - p.z};
  return u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
         u[2] * (v[0] * w[1] - v[1] * w[0]);
}

// The unit cube cut into n^3 cubes of six tetrahedra each around a main diagonal, every
// tetrahedron with a positive triple product; interior nodes jittered.
inline void cube_tet4(meshes& m, int n, double jitter, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  const double h = 1.0 / n;
  for (int k = 0; k <= n; ++k)
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        bool interior = i > 0 && j > 0 && k > 0 && i < n && j < n && k < n;
        double d = interior ? jitter * h : 0;
        add_node(m, i * h + d * u(rng), j * h + d * u(rng), k * h + d * u(rng));
      }
  kuhn_tetrahedra(n, [&](const int32_t* v) {
    int32_t c = add_cell(m, basisfun_code::tet4, {v[0], v[1], v[2], v[3]});
    meshes_cell& r = m.cells(c);
    if (triple(m, r) < 0) std::swap(r.nodes(3), r.nodes(4));
  });
  link_nabors(m);
}

// ---- Invariant checkers -------------------------------------------------------------------

// Neighbours share exactly their side's nodes and name each other, negatively across
// periodic sides; no side belongs to three cells.
inline std::string conformity(const meshes& m) {
  std::ostringstream faults;
  std::map<std::vector<int32_t>, int> uses;
  for (int32_t c = 1; c <= m.cells.count; ++c) {
    const meshes_cell& r = m.cells(c);
    if (!r.alive) continue;
    const int nv = vertices_of(r.basis);
    for (int s = 1; s <= nv; ++s) {
      ++uses[side_key(r, s)];
      const int32_t n = r.nabor[s - 1];
      if (n == 0) continue;
      const int32_t d = std::abs(n);
      if (d > m.cells.count || !m.cells(d).alive) {
        faults << "cell " << c << " side " << s << " names missing cell " << d << "\n";
        continue;
      }
      const meshes_cell& o = m.cells(d);
      int back = 0, t_found = 0;
      for (int t = 1; t <= vertices_of(o.basis); ++t)
        if (o.nabor[t - 1] == (n > 0 ? c : -c)) ++back, t_found = t;
      if (back != 1)
        faults << "cell " << c << " side " << s << " not answered by " << d << "\n";
      else if (n > 0 && side_key(r, s) != side_key(o, t_found))
        faults << "cell " << c << " side " << s << " shares other nodes with " << d << "\n";
      if (n > 0) {
        int shared = 0;
        for (int i = 1; i <= r.nodes.length; ++i)
          for (int j = 1; j <= o.nodes.length; ++j) shared += r.nodes(i) == o.nodes(j);
        if (shared != basisfun_side_nodes[basisfun_index(r.basis)])
          faults << "cells " << c << " and " << d << " share " << shared << " nodes\n";
      }
    }
  }
  for (const auto& [key, count] : uses)
    if (count > 2) faults << "a side shared by " << count << " cells\n";
  return faults.str();
}

// Signed measure by the closed forms of straight cells: the cross product of a triangle's
// edge vectors, the triple product of a tetrahedron's.
inline double straight_measure(const meshes& m, const meshes_cell& c) {
  if (vertices_of(c.basis) == 4) return triple(m, c) / 6;
  const meshes_node &a = m.nodes(c.nodes(1)), &b = m.nodes(c.nodes(2)), &d = m.nodes(c.nodes(3));
  return 0.5 * ((b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x));
}

inline std::string positive_measures(const meshes& m) {
  std::ostringstream faults;
  for (int32_t c = 1; c <= m.cells.count; ++c) {
    const meshes_cell& r = m.cells(c);
    if (!r.alive) continue;
    if (!(straight_measure(m, r) > 0))
      faults << "cell " << c << " has measure " << straight_measure(m, r) << "\n";
    if (basisfun_order[basisfun_index(r.basis)] < 2) continue;
    // Curved cells: the Jacobian keeps the vertices' orientation at every rule point.
    elements_work w{};
    w.basis = r.basis;
    for (int k = 0; k < nodes_of(r.basis); ++k) {
      const meshes_node& n = m.nodes(r.nodes(k + 1));
      w.node_xyz[k][0] = n.x, w.node_xyz[k][1] = n.y, w.node_xyz[k][2] = n.z;
    }
    const bool tet = vertices_of(r.basis) == 4;
    const quature_rule rule = quature_vrule(tet ? 11 : 9);
    for (int i = 0; i < rule.count; ++i) {
      bool ok = elements_jacobian(rule.points[i].lc, w);
      const double(*J)[4] = w.jac;
      double d = tet ? -(J[0][0] * (J[1][1] * J[2][2] - J[1][2] * J[2][1]) -
                         J[0][1] * (J[1][0] * J[2][2] - J[1][2] * J[2][0]) +
                         J[0][2] * (J[1][0] * J[2][1] - J[1][1] * J[2][0]))
                     : J[0][0] * J[1][1] - J[0][1] * J[1][0];
      if (!ok || !(d > 0)) faults << "cell " << c << " inverted at rule point " << i + 1 << "\n";
    }
  }
  return faults.str();
}

inline std::string boundary_tagged(const meshes& m) {
  std::ostringstream faults;
  for (int32_t c = 1; c <= m.cells.count; ++c) {
    const meshes_cell& r = m.cells(c);
    if (!r.alive) continue;
    for (int s = 1; s <= vertices_of(r.basis); ++s)
      if (r.nabor[s - 1] == 0 && r.bdid[s - 1] == 0)
        faults << "cell " << c << " side " << s << " untagged\n";
  }
  return faults.str();
}

inline std::string nodecells_reciprocal(const meshes& m) {
  std::ostringstream faults;
  for (int32_t c = 1; c <= m.cells.count; ++c) {
    const meshes_cell& r = m.cells(c);
    if (!r.alive) continue;
    for (int k = 1; k <= nodes_of(r.basis); ++k) {
      int32_t n = r.nodes(k);
      if (n < 1 || n > m.nodes.count || !m.nodes(n).alive) {
        faults << "cell " << c << " slot " << k << " holds node " << n << "\n";
        continue;
      }
      const vectorl& l = m.nodes(n).nodecells;
      if (std::count(l.data, l.data + l.length, c) != 1)
        faults << "node " << n << " does not list cell " << c << " once\n";
    }
  }
  for (int32_t n = 1; n <= m.nodes.count; ++n) {
    const meshes_node& p = m.nodes(n);
    if (!p.alive) continue;
    for (int32_t i = 1; i <= p.nodecells.length; ++i) {
      int32_t c = p.nodecells(i);
      bool has = c >= 1 && c <= m.cells.count && m.cells(c).alive;
      if (has) {
        const vectorl& l = m.cells(c).nodes;
        has = std::count(l.data, l.data + l.length, n) > 0;
      }
      if (!has) faults << "node " << n << " lists cell " << c << " which lacks it\n";
    }
  }
  return faults.str();
}

inline double measure_sum(const meshes& m) {
  double s = 0;
  for (int32_t c = 1; c <= m.cells.count; ++c)
    if (m.cells(c).alive) s += straight_measure(m, m.cells(c));
  return s;
}

// Every invariant of a straight mesh of the given total measure.
inline std::string all_invariants(const meshes& m, double measure) {
  std::string f =
      conformity(m) + positive_measures(m) + boundary_tagged(m) + nodecells_reciprocal(m);
  if (std::fabs(measure_sum(m) - measure) > 1e-12 * std::max(1.0, measure))
    f += "measures do not add up\n";
  return f;
}

// ---- The unit square as a domain, and shape measures ----------------------------------------

// The unit square as a domain: joints 1..4 counter-clockwise from the origin, edge e from
// joint e to joint e % 4 + 1.
inline void square_domain(meshes& m) {
  m.dom = domain_new();
  m.owns_domain = 1;
  const double xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (auto& p : xy) joints_new_joint(m.dom->joints, p[0], p[1]);
  for (uint16_t e = 1; e <= 4; ++e) {
    const uint16_t to = static_cast<uint16_t>(e % 4 + 1);
    edges_new_edge(m.dom->edges, e, to);
    vectorn_one_more(m.dom->joints(e).edges, e);
    vectorn_one_more(m.dom->joints(to).edges, e);
  }
}

// Marks the nodes of a grid on the unit square with their joint or edge.
inline void mark_square_boundary(meshes& m) {
  for (int32_t v = 1; v <= m.nodes.count; ++v) {
    meshes_node& n = m.nodes(v);
    const bool x0 = n.x == 0, x1 = n.x == 1, y0 = n.y == 0, y1 = n.y == 1;
    if ((x0 || x1) && (y0 || y1)) {
      n.kind = meshes_joint;
      n.number = static_cast<uint16_t>(x0 ? (y0 ? 1 : 4) : (y0 ? 2 : 3));
    } else if (x0 || x1 || y0 || y1) {
      n.kind = meshes_edge;
      n.number = static_cast<uint16_t>(y0 ? 1 : x1 ? 2 : y1 ? 3 : 4);
    }
  }
}

// The n x n grid of the unit square with edge 4 (x = 0, running down) periodic onto edge 2
// (x = 1, running up) by the shift x + 1; boundary ids hold the edge numbers.
inline void periodic_square(meshes& m, int n) {
  auto id = [n](int i, int j) { return 1 + i + j * (n + 1); };
  grid_tri3(m, n, 0.0, 5);
  square_domain(m);
  mark_square_boundary(m);
  for (int32_t c = 1; c <= m.cells.count; ++c) mesh2_fix_bdid2(m, c);
  domain& d = *m.dom;
  d.bound.tolerance = 0.125;
  const uint16_t r = periodic_one_more(d.periodics);
  periodic_image& img = d.periodics(r);
  vectorn_one_more(img.edges, 4);
  vectorn_one_more(img.images, 2);
  for (int i = 0; i < 16; ++i) img.transform[i] = i % 5 == 0 ? 1 : 0;
  img.transform[3] = 1;
  d.edges(4).periodic = r;
  d.edges(4).image = 2;
  d.joints(1).periodic = d.joints(4).periodic = r;
  d.joints(1).image = 2;
  d.joints(4).image = 3;
  vector2l_resize(m.bnodes, 4, 4);
  for (int k = 0; k <= n; ++k) {
    vectorl_one_more(m.bnodes(1), id(k, 0));
    vectorl_one_more(m.bnodes(2), id(n, k));
    vectorl_one_more(m.bnodes(3), id(n - k, n));
    vectorl_one_more(m.bnodes(4), id(0, n - k));
  }
}

inline double min_angle(const meshes& m) {
  double least = 180;
  for (int32_t c = 1; c <= m.cells.count; ++c) {
    const meshes_cell& r = m.cells(c);
    for (int i = 1; i <= 3; ++i) {
      const meshes_node& p = m.nodes(r.nodes(i));
      const meshes_node& a = m.nodes(r.nodes(i % 3 + 1));
      const meshes_node& b = m.nodes(r.nodes((i + 1) % 3 + 1));
      const double ax = a.x - p.x, ay = a.y - p.y, bx = b.x - p.x, by = b.y - p.y;
      least =
          std::min(least, std::atan2(std::fabs(ax * by - ay * bx), ax * bx + ay * by) * 180 / M_PI);
    }
  }
  return least;
}

// ---- Brute-force point location over straight cells ------------------------------------------

// Barycentric coordinates by Cramer's rule, independent of the element kernel.
inline std::array<double, 4> barycentric(const meshes& m, const meshes_cell& c, double x, double y,
                                         double z) {
  if (vertices_of(c.basis) == 3) {
    const meshes_node &a = m.nodes(c.nodes(1)), &b = m.nodes(c.nodes(2)), &d = m.nodes(c.nodes(3));
    double det = (b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x);
    double l2 = ((x - a.x) * (d.y - a.y) - (y - a.y) * (d.x - a.x)) / det;
    double l3 = ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x)) / det;
    return {1 - l2 - l3, l2, l3, 0};
  }
  auto vol = [&](const double* p, const double* q, const double* r, const double* s) {
    double u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]},
           v[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]},
           w[3] = {s[0] - p[0], s[1] - p[1], s[2] - p[2]};
    return u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
           u[2] * (v[0] * w[1] - v[1] * w[0]);
  };
  double P[4][3];
  for (int k = 0; k < 4; ++k) {
    const meshes_node& n = m.nodes(c.nodes(k + 1));
    P[k][0] = n.x, P[k][1] = n.y, P[k][2] = n.z;
  }
  const double X[3] = {x, y, z};
  double V = vol(P[0], P[1], P[2], P[3]);
  return {vol(X, P[1], P[2], P[3]) / V, vol(P[0], X, P[2], P[3]) / V, vol(P[0], P[1], X, P[3]) / V,
          vol(P[0], P[1], P[2], X) / V};
}

// The lowest cell holding the point; else minus the near miss whose negative coordinates
// sum closest to 0 (the lower on ties) within the tolerance; else 0.
inline int32_t brute_find(const meshes& m, double x, double y, double z, double tolerance) {
  int32_t best = 0;
  double best_score = -1e300;
  for (int32_t c = 1; c <= m.cells.count; ++c) {
    const meshes_cell& r = m.cells(c);
    if (!r.alive) continue;
    auto l = barycentric(m, r, x, y, z);
    int nc = vertices_of(r.basis);
    bool in = true, near = tolerance > 0;
    double score = 0;
    for (int k = 0; k < nc; ++k) {
      in = in && l[k] > -1e-6;
      near = near && l[k] > -tolerance;
      if (l[k] < 0) score += l[k];
    }
    if (in) return c;
    if (near && score > best_score) best = c, best_score = score;
  }
  return -best;
}

}  // namespace mfix
