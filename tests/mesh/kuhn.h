// The unit cube cut into n^3 cubes, each cut into six tetrahedra around its main diagonal,
// one for each order of the three axis steps; shared by the mesh tests and benchmarks.
#pragma once

#include <cstdint>

// Node (i, j, k) of the (n + 1)^3 lattice has the number 1 + i + (n + 1)(j + (n + 1) k).
// f(v) receives the four node numbers of each tetrahedron, v[0] the cube's lowest corner.
template <class F>
void kuhn_tetrahedra(int n, F&& f) {
  auto id = [n](const int* at) { return 1 + at[0] + (n + 1) * (at[1] + (n + 1) * at[2]); };
  static const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                   {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
        for (const auto& order : orders) {
          int at[3] = {i, j, k};
          int32_t v[4] = {id(at), 0, 0, 0};
          for (int s = 0; s < 3; ++s) {
            ++at[order[s]];
            v[s + 1] = id(at);
          }
          f(v);
        }
}
