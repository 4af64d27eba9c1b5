// Neighbours found by position, for meshes whose coincident nodes are separate copies (a
// mesh read back from a file): the indexed searches against a plain scan of every later
// cell in order, on generated meshes taken apart cell by cell, with repeated cells that
// offer several matches, and against the neighbours of the same mesh with shared nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "mesh/mesh2.h"
#include "mesh/mesh3_nabors.h"
#include "mesh_fixture.h"

namespace {

using namespace mfix;

// The cells of source in the given order (repeats allowed), each over nodes of its own.
void take_apart(meshes& target, const meshes& source, const std::vector<int32_t>& order) {
  for (int32_t c : order) {
    const meshes_cell& r = source.cells(c);
    std::vector<int32_t> own;
    for (int32_t i = 1; i <= r.nodes.length; ++i) {
      const meshes_node& n = source.nodes(r.nodes(i));
      own.push_back(add_node(target, n.x, n.y, n.z));
    }
    add_cell(target, r.basis, own);
  }
}

std::vector<int32_t> shuffled_with_repeats(int32_t count, unsigned seed) {
  std::vector<int32_t> order;
  for (int32_t c = 1; c <= count; ++c) order.push_back(c);
  std::mt19937 rng(seed);
  std::shuffle(order.begin(), order.end(), rng);
  // A few cells twice: their sides then match more than one later side.
  for (int32_t k = 0; k < count / 10; ++k) {
    const int32_t again = order[static_cast<size_t>(5 * k + 1)];
    order.insert(order.begin() + 3 * k, again);
  }
  return order;
}

double dist(const meshes_node& a, const meshes_node& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                   (a.z - b.z) * (a.z - b.z));
}

// Every open side of cell c against every side of every later cell, in order; the first
// whose ends lie within the tolerance of the cell's own.
void scan_triangles(meshes& m) {
  auto nx = [](int i) { return i % 3 + 1; };
  auto pv = [](int i) { return (i + 1) % 3 + 1; };
  for (int32_t c = 1; c <= m.cells.count; ++c) {
    meshes_cell& cc = m.cells(c);
    const double tol = 0.01 * std::sqrt(std::fabs(meshes_cell_area(m, c)));
    for (int s = 1; s <= 3; ++s) {
      if (cc.nabor[s - 1] > 0) continue;
      const meshes_node& a = m.nodes(cc.nodes(nx(s)));
      const meshes_node& b = m.nodes(cc.nodes(pv(s)));
      bool found = false;
      for (int32_t d = c + 1; d <= m.cells.count && !found; ++d)
        for (int t = 1; t <= 3 && !found; ++t) {
          meshes_cell& dc = m.cells(d);
          if (dist(m.nodes(dc.nodes(nx(t))), b) <= tol &&
              dist(m.nodes(dc.nodes(pv(t))), a) <= tol) {
            cc.nabor[s - 1] = d;
            dc.nabor[t - 1] = c;
            found = true;
          }
        }
    }
  }
}

void scan_tetrahedra(meshes& m) {
  auto corner = [&](const meshes_cell& c, int face, int i) -> const meshes_node& {
    return m.nodes(c.nodes(mesh3_face_vertices[face - 1][i]));
  };
  for (int32_t c = 1; c <= m.cells.count; ++c) {
    meshes_cell& cc = m.cells(c);
    for (int f = 1; f <= 4; ++f) {
      if (cc.nabor[f - 1] > 0) continue;
      const meshes_node &p = corner(cc, f, 0), &q = corner(cc, f, 1), &r = corner(cc, f, 2);
      const double ux = q.x - p.x, uy = q.y - p.y, uz = q.z - p.z;
      const double wx = r.x - p.x, wy = r.y - p.y, wz = r.z - p.z;
      const double cx = uy * wz - uz * wy, cy = uz * wx - ux * wz, cz = ux * wy - uy * wx;
      const double tol = 0.01 * std::sqrt(0.5 * std::sqrt(cx * cx + cy * cy + cz * cz));
      bool found = false;
      for (int32_t d = c + 1; d <= m.cells.count && !found; ++d)
        for (int g = 1; g <= 4 && !found; ++g) {
          meshes_cell& dc = m.cells(d);
          for (int dir = 0; dir < 2 && !found; ++dir)
            for (int rot = 0; rot < 3 && !found; ++rot) {
              bool all = true;
              for (int i = 0; i < 3; ++i) {
                const int j = dir == 0 ? (i + rot) % 3 : (rot + 3 - i) % 3;
                all = all && dist(corner(cc, f, i), corner(dc, g, j)) < tol;
              }
              if (all) {
                cc.nabor[f - 1] = d;
                dc.nabor[g - 1] = c;
                found = true;
              }
            }
        }
    }
  }
}

std::vector<int32_t> nabors_of(const meshes& m, int sides) {
  std::vector<int32_t> all;
  for (int32_t c = 1; c <= m.cells.count; ++c)
    for (int s = 0; s < sides; ++s) all.push_back(m.cells(c).nabor[s]);
  return all;
}

// The mesh taken apart in a shuffled order with repeated cells, linked by the indexed
// search and by the scan: the same neighbours.
void same_as_scan(const meshes& shared, unsigned seed, void (*indexed)(meshes&),
                  void (*scan)(meshes&), int sides) {
  mesh_holder a, b;
  const std::vector<int32_t> repeats = shuffled_with_repeats(shared.cells.count, seed);
  take_apart(*a, shared, repeats);
  take_apart(*b, shared, repeats);
  indexed(*a);
  scan(*b);
  EXPECT_EQ(nabors_of(*a, sides), nabors_of(*b, sides));
}

TEST(PositionNabors, TrianglesMatchThePlainScanAndTheSharedNodeMesh) {
  mesh_holder shared;
  grid_tri3(*shared, 12, 0.3, 3);
  link_nabors(*shared);
  // Taken apart in a shuffled order: the neighbours are those of the shared mesh.
  std::vector<int32_t> order;
  for (int32_t c = 1; c <= shared->cells.count; ++c) order.push_back(c);
  std::mt19937 rng(9);
  std::shuffle(order.begin(), order.end(), rng);
  mesh_holder apart;
  take_apart(*apart, *shared, order);
  mesh2_resolve_table_nabors2(*apart);
  std::vector<int32_t> where(order.size() + 1);
  for (size_t k = 0; k < order.size(); ++k)
    where[static_cast<size_t>(order[k])] = static_cast<int32_t>(k + 1);
  for (int32_t k = 1; k <= apart->cells.count; ++k)
    for (int s = 0; s < 3; ++s) {
      const int32_t expected = shared->cells(order[static_cast<size_t>(k - 1)]).nabor[s];
      EXPECT_EQ(apart->cells(k).nabor[s], expected == 0 ? 0 : where[static_cast<size_t>(expected)])
          << "cell " << k << " side " << s + 1;
    }
  // With repeated cells several later sides match; the first in cell and side order wins.
  same_as_scan(*shared, 4, mesh2_resolve_table_nabors2, scan_triangles, 3);
}

TEST(PositionNabors, TetrahedraMatchThePlainScanAndTheSharedNodeMesh) {
  mesh_holder shared;
  cube_tet4(*shared, 4, 0.2, 5);
  // Through the shared numbers first: the same neighbours as matching the faces' nodes.
  std::vector<int32_t> linked = nabors_of(*shared, 4);
  for (int32_t c = 1; c <= shared->cells.count; ++c)
    for (int f = 0; f < 4; ++f) shared->cells(c).nabor[f] = 0;
  meshpde3_resolve_nabors3(*shared);
  EXPECT_EQ(nabors_of(*shared, 4), linked);
  // Taken apart, by position: every face inside the cube finds its neighbour (the 16
  // squares on each of the six sides of the cube, two faces each, stay open).
  std::vector<int32_t> order;
  for (int32_t c = 1; c <= shared->cells.count; ++c) order.push_back(c);
  mesh_holder apart;
  take_apart(*apart, *shared, order);
  mesh3_resolve_table_nabors3(*apart);
  EXPECT_EQ(nabors_of(*apart, 4), linked);
  int open = 0;
  for (int32_t v : linked) open += v == 0;
  EXPECT_EQ(open, 6 * 2 * 16);
  same_as_scan(*shared, 6, mesh3_resolve_table_nabors3, scan_tetrahedra, 4);
}

}  // namespace
