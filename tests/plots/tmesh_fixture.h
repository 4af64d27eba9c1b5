// Small plot meshes built by hand for the plot-mesh tests, and a check that every byte
// taken is given back.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "plots/trimesh.h"
#include "runtime/vem_alloc.h"

class TmeshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    trimesh_register();
    start = vem_xmem;
  }
  void TearDown() override {
    trimesh_free(mesh);
    trimesh_free(other);
    if (list.capacity > 0) trimesh_free(list, 1);
    EXPECT_EQ(vem_xmem, start) << "every byte taken is given back";
  }

 public:
  // A mesh of the basis with the given node points and no cells.
  static void nodes(tmesh& m, uint8_t basis, std::initializer_list<pointd> pts) {
    const int32_t n = static_cast<int32_t>(pts.size());
    trimesh_resize(m, n, n, 0, 0, 0, basis, basis);
    int32_t k = 0;
    for (const pointd& p : pts) m.points(++k) = p;
  }
  static int32_t cell(tmesh& m, std::initializer_list<int32_t> ns, uint16_t flags = 0,
                      int32_t ref = 0) {
    const int32_t c = trimesh_new_tcell(m, ref == 0 ? trimesh_cells(m) + 1 : ref, flags);
    int k = 0;
    for (int32_t n : ns) m.cell_nodes((c - 1) * m.nodes_per_cell + ++k) = n;
    return c;
  }
  // A straight 6- or 9-node triangle on the three vertices, side nodes where the node
  // order puts them.
  static void straight(tmesh& m, uint8_t basis, pointd a, pointd b, pointd c, uint16_t flags) {
    auto at = [](pointd p, pointd q, double t) {
      return pointd{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)};
    };
    if (basis == 5)
      nodes(m, 5, {a, b, c, at(b, c, 0.5), at(c, a, 0.5), at(a, b, 0.5)});
    else
      nodes(m, 6,
            {a, b, c, at(b, c, 1.0 / 3), at(c, a, 1.0 / 3), at(a, b, 1.0 / 3), at(b, c, 2.0 / 3),
             at(c, a, 2.0 / 3), at(a, b, 2.0 / 3)});
    if (basis == 5)
      cell(m, {1, 2, 3, 4, 5, 6}, flags, 7);
    else
      cell(m, {1, 2, 3, 4, 5, 6, 7, 8, 9}, flags, 7);
  }
  // Straight 6-node cells on an n x n grid over [-1, 1]^2, two per square, sharing nodes.
  static void grid6(tmesh& m, int n) {
    const int k = 2 * n + 1;
    trimesh_resize(m, k * k, k * k, 0, 0, 0, 5, 5);
    auto id = [&](int i, int j) { return j * k + i + 1; };
    for (int j = 0; j < k; ++j)
      for (int i = 0; i < k; ++i)
        m.points(id(i, j)) = pointd{-1 + 2.0 * i / (k - 1), -1 + 2.0 * j / (k - 1)};
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const int a = id(2 * i, 2 * j), b = id(2 * i + 2, 2 * j), c = id(2 * i + 2, 2 * j + 2),
                  d = id(2 * i, 2 * j + 2);
        cell(m,
             {a, b, c, id(2 * i + 2, 2 * j + 1), id(2 * i + 1, 2 * j + 1), id(2 * i + 1, 2 * j)});
        cell(m,
             {a, c, d, id(2 * i + 1, 2 * j + 2), id(2 * i, 2 * j + 1), id(2 * i + 1, 2 * j + 1)});
      }
  }

 protected:
  tmesh mesh{};
  tmesh other{};
  tmesh_list list{};
  int64_t start = 0;
};
