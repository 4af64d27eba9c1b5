// Helpers of the finite element tests: start-up of the rule and node tables, random local
// points and straight or curved cells built from their vertices.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <utility>

#include "fem/basisfun.h"
#include "fem/elements.h"
#include "fem/quature.h"

// The tests name the basis codes unqualified, as the tables list them.
using enum basisfun_code;

// Builds the start-up tables once per test program, as the main routine does.
inline void fem_start() {
  static const bool built = [] {
    quature_init_quadrature();
    basisfun_node_coords();
    return true;
  }();
  (void)built;
}

inline int fem_dim(basisfun_code code) { return basisfun_dimension[basisfun_index(code)]; }

// The barycentric coordinates of node k (from 1) of a code 1 .. 10.
inline const double* fem_node(basisfun_code code, int k) {
  return basisfun_node_lists[basisfun_index(code)].points[k - 1].l;
}

// A point strictly inside the reference cell of dimension dim (every coordinate >= 0.05).
inline void fem_random_point(std::mt19937_64& rng, int dim, double* L) {
  std::uniform_real_distribution<double> u(0.05, 1.0);
  double sum = 0;
  for (int i = 0; i <= dim; ++i) sum += (L[i] = u(rng));
  for (int i = 0; i <= dim; ++i) L[i] /= sum;
  for (int i = dim + 1; i < 5; ++i) L[i] = 0;
}

// A straight cell of the given code whose vertices are `vertex`; the other nodes are placed
// at their local coordinates by the linear map, so the cell map is affine.
inline void fem_straight_cell(elements_work& w, basisfun_code code, const double (*vertex)[3]) {
  w = elements_work{};
  w.basis = code;
  int dim = fem_dim(code);
  for (int k = 1; k <= basisfun_functions[basisfun_index(code)]; ++k) {
    const double* L = fem_node(code, k);
    for (int i = 0; i < 3; ++i) {
      double s = 0;
      for (int v = 0; v <= dim; ++v) s += L[v] * vertex[v][i];
      w.node_xyz[k - 1][i] = s;
    }
  }
}

// The triple product a . (b x c): six times the signed volume of the tetrahedron on the
// three edge vectors.
inline double fem_triple(const double* a, const double* b, const double* c) {
  return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
         a[2] * (b[0] * c[1] - b[1] * c[0]);
}

// Random vertices of a cell of dimension dim with |orientation| well away from 0; sign +1
// or -1 chooses the orientation (the sign of det J).
inline void fem_random_vertices(std::mt19937_64& rng, int dim, int sign, double (*vertex)[3]) {
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  for (;;) {
    for (int v = 0; v < 4; ++v)
      for (int i = 0; i < 3; ++i) vertex[v][i] = i < dim ? u(rng) : 0.0;
    // Edge vectors from the dependent vertex (the last one) are the columns of J.
    double e[3][3] = {};
    for (int j = 0; j < dim; ++j)
      for (int i = 0; i < dim; ++i) e[i][j] = vertex[j][i] - vertex[dim][i];
    double det = dim == 1   ? e[0][0]
                 : dim == 2 ? e[0][0] * e[1][1] - e[0][1] * e[1][0]
                            : e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
                                  e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
                                  e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
    if (std::fabs(det) < 0.2) continue;
    if ((det > 0) != (sign > 0)) std::swap(vertex[0], vertex[1]);
    return;
  }
}

inline double fem_factorial(int n) {
  double f = 1;
  for (int i = 2; i <= n; ++i) f *= i;
  return f;
}
