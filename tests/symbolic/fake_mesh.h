// A small stand-in for the mesh layer in the evaluator tests: two triangles over the unit
// square and one tetrahedron, with a finder that fills the point's cell work record by
// hand from the node coordinates. To be replaced by the real mesh records once they exist.
#pragma once

#include <array>
#include <vector>

#include "fem/elements.h"
#include "symbolic/treeval.h"

struct meshes {
  basisfun_code code;
  std::vector<std::array<double, 3>> nodes;  // node k at nodes[k - 1]
  std::vector<std::array<int32_t, 4>> cells;
  std::vector<uint16_t> regions;
};

namespace fake {

// Nodes 1 (0,0), 2 (1,0), 3 (1,1), 4 (0,1); cell 1 = 1 2 4 (region 1), cell 2 = 2 3 4
// (region 2).
inline meshes square() {
  return meshes{basisfun_code::tri3,
                {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                {{1, 2, 4, 0}, {2, 3, 4, 0}},
                {1, 2}};
}

// The unit tetrahedron over nodes 1 (0,0,0), 2 (1,0,0), 3 (0,1,0), 4 (0,0,1), region 1.
inline meshes tetrahedron() {
  return meshes{
      basisfun_code::tet4, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{1, 2, 3, 4}}, {1}};
}

// The cell work record of cell c (1-based), as the mesh's localization fills it.
inline void localize(const meshes& m, int32_t c, elements_context& cell) {
  const int n = basisfun_functions[basisfun_index(m.code)];
  double xyz[basisfun_max_functions][3] = {};
  cell = elements_context{};
  cell.region = m.regions[static_cast<size_t>(c - 1)];
  for (int k = 0; k < n; ++k) {
    const int32_t node = m.cells[static_cast<size_t>(c - 1)][static_cast<size_t>(k)];
    cell.nodes[k] = node;
    for (int i = 0; i < 3; ++i)
      xyz[k][i] = m.nodes[static_cast<size_t>(node - 1)][static_cast<size_t>(i)];
  }
  elements_localize(cell.work, xyz, m.code, m.code);
}

// The containing cell (positive), else the nearest one within the tolerance (negated),
// else 0; on a find the point's cell and local coordinates are filled.
inline int32_t find(treeval_point& p, meshes* m, double tolerance) {
  const int corners = basisfun_dimension[basisfun_index(m->code)] + 1;
  int32_t best = 0;
  double best_negative = 0;
  for (int32_t c = 1; c <= static_cast<int32_t>(m->cells.size()); ++c) {
    elements_context cell;
    localize(*m, c, cell);
    const double global[3] = {p.x, p.y, p.z};
    double local[5] = {};
    elements_get_lcoords(local, global, cell.work, tolerance);
    double low = 1, negative = 0;
    for (int k = 0; k < corners; ++k) {
      if (local[k] < low) low = local[k];
      if (local[k] < 0) negative += local[k];
    }
    int32_t found = 0;
    if (low >= -1e-6) {
      found = c;
    } else if (low > -tolerance && (best == 0 || negative > best_negative)) {
      best = c;
      best_negative = negative;
    }
    if (found != 0 || (c == static_cast<int32_t>(m->cells.size()) && best != 0)) {
      const int32_t use = found != 0 ? found : best;
      localize(*m, use, *p.cell);
      elements_get_lcoords(p.local, global, p.cell->work, tolerance);
      return found != 0 ? found : -best;
    }
  }
  return 0;
}

inline basisfun_code basis(const meshes* m) { return m->code; }

// The locator of the fake meshes, and a context of one of them.
constexpr treeval_locator locator{find, basis};
inline treeval_context context(meshes* m) { return treeval_context{m, locator}; }

}  // namespace fake
