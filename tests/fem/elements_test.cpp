// Tests of the element geometry and of interpolation: J K = I on cells of both
// orientations, measures against closed forms, point round trips on straight and curved
// cells, derivatives of every polynomial each basis spans, and the traps.
#include "fem/elements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fem_support.h"
#include "test_support.h"

namespace {

const basisfun_code lagrange_codes[] = {lin2, lin3,  lin4, tri3,  tri6,
                                        tri9, tri10, tet4, tet10, tet20};

std::string code_name(basisfun_code c) {
  const char* name = basisfun_names + 8 * basisfun_index(c);
  return std::string(name, strnlen(name, 8));
}

// A code and an orientation of the random straight cells.
struct oriented {
  basisfun_code code;
  int sign;
};
std::vector<oriented> oriented_cases() {
  std::vector<oriented> v;
  for (basisfun_code c : lagrange_codes) {
    v.push_back({c, 1});
    v.push_back({c, -1});
  }
  return v;
}
std::string oriented_name(const ::testing::TestParamInfo<oriented>& param_info) {
  return code_name(param_info.param.code) + (param_info.param.sign > 0 ? "_positive" : "_negative");
}

class StraightCells : public ::testing::TestWithParam<oriented> {
 protected:
  void SetUp() override { fem_start(); }
};

// Length, signed area or signed volume of the simplex of the vertices (shoelace and triple
// product), the sign being that of det J.
double signed_measure(int dim, const double (*p)[3]) {
  if (dim == 1) return p[0][0] - p[1][0];
  if (dim == 2)
    return 0.5 *
           ((p[0][0] - p[2][0]) * (p[1][1] - p[2][1]) - (p[1][0] - p[2][0]) * (p[0][1] - p[2][1]));
  double a[3], b[3], c[3];
  for (int i = 0; i < 3; ++i) {
    a[i] = p[0][i] - p[3][i];
    b[i] = p[1][i] - p[3][i];
    c[i] = p[2][i] - p[3][i];
  }
  return fem_triple(a, b, c) / 6.0;
}

TEST_P(StraightCells, JacobianTimesInverseIsIdentityAndMeasureIsExact) {
  auto [code, sign] = GetParam();
  int dim = fem_dim(code);
  std::mt19937_64 rng(basisfun_index(code) * 10 + (sign > 0));
  for (int trial = 0; trial < 10; ++trial) {
    double vertex[4][3], L[5];
    fem_random_vertices(rng, dim, sign, vertex);
    elements_work w;
    fem_straight_cell(w, code, vertex);
    fem_random_point(rng, dim, L);
    ASSERT_TRUE(elements_jacobian(L, w));
    EXPECT_EQ(w.degenerate, 0);
    for (int i = 0; i < dim; ++i)
      for (int k = 0; k < dim; ++k) {
        double jk = 0, kj = 0;
        for (int j = 0; j < dim; ++j) {
          jk += w.jac[i][j] * w.inv_jac[j][k];
          kj += w.inv_jac[i][j] * w.jac[j][k];
        }
        EXPECT_NEAR(jk, i == k ? 1.0 : 0.0, 1e-12) << i << k;
        EXPECT_NEAR(kj, i == k ? 1.0 : 0.0, 1e-12) << i << k;
      }
    // Column j of J is the edge from the last vertex to vertex j (x, y, z by rows), the
    // layout that readers of the record take the entries in.
    for (int i = 0; i < dim; ++i)
      for (int j = 0; j < dim; ++j)
        EXPECT_NEAR(w.jac[i][j], vertex[j][i] - vertex[dim][i], 1e-12) << "J " << i << j;
    // The dependent column and row are minus the sums of the independent ones.
    for (int i = 0; i < dim; ++i) {
      double c = 0, r = 0;
      for (int j = 0; j < dim; ++j) {
        c += w.jac[i][j];
        r += w.inv_jac[j][i];
      }
      EXPECT_NEAR(w.jac[i][dim], -c, 1e-13);
      EXPECT_NEAR(w.inv_jac[dim][i], -r, 1e-12);
    }
    double m = signed_measure(dim, vertex);
    EXPECT_GT(m * sign, 0);
    EXPECT_NEAR(w.measure, std::fabs(m), 1e-12 * std::fabs(m));
    const double factor = dim == 1 ? 1 : dim == 2 ? 0.5 : 0.1666666666666666;
    EXPECT_DOUBLE_EQ(w.abs_det * factor, w.measure);
    EXPECT_DOUBLE_EQ(w.inv_det * w.abs_det, 1.0);
  }
}

// Interpolating any polynomial of the basis's degree gives it back with its exact first and
// second global derivatives, through every interpolation form and every selector.
TEST_P(StraightCells, InterpolationReproducesSpannedPolynomials) {
  auto [code, sign] = GetParam();
  int dim = fem_dim(code), n = basisfun_functions[basisfun_index(code)];
  // The nine-node triangle spans the quadratics completely but not the cubics.
  int degree = code == tri9 ? 2 : basisfun_order[basisfun_index(code)];
  std::mt19937_64 rng(basisfun_index(code) * 20 + (sign > 0));
  std::uniform_real_distribution<double> coef(-1, 1);
  for (int trial = 0; trial < 5; ++trial) {
    double vertex[4][3];
    fem_random_vertices(rng, dim, sign, vertex);
    elements_work w;
    fem_straight_cell(w, code, vertex);
    // p = sum of c[a][b][e] x^a y^b z^e over a + b + e <= degree, axes beyond dim unused.
    double c[4][4][4] = {};
    for (int a = 0; a <= degree; ++a)
      for (int b = 0; b <= (dim > 1 ? degree - a : 0); ++b)
        for (int e = 0; e <= (dim > 2 ? degree - a - b : 0); ++e) c[a][b][e] = coef(rng);
    // Value or a derivative of p at x: d[i] counts the derivatives by axis i.
    auto poly = [&](const double* x, const int* d) {
      double s = 0;
      for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b)
          for (int e = 0; e < 4; ++e) {
            if (c[a][b][e] == 0) continue;
            const int pw[3] = {a, b, e};
            double t = c[a][b][e];
            for (int i = 0; i < 3; ++i) {
              int p = pw[i];
              for (int k = 0; k < d[i]; ++k) t *= p - k;
              t *= p - d[i] >= 0 ? std::pow(x[i], p - d[i]) : 0.0;
            }
            s += t;
          }
      return s;
    };
    double u[20];
    const int none[3] = {0, 0, 0};
    for (int k = 0; k < n; ++k) u[k] = poly(w.node_xyz[k], none);
    double L[5], x[3];
    fem_random_point(rng, dim, L);
    // The field's code is passed apart from the cell's: the same field on a cell whose
    // geometry is the linear code of the dimension (a straight cell in a higher-order
    // problem) must give the same derivatives.
    elements_work linear;
    fem_straight_cell(linear, basisfun_linear[dim], vertex);
    for (elements_work* cell : {&w, &linear}) {
      std::string geometry = code_name(cell->basis);
      elements_jacobian(basisfun_centroids[dim - 1].l, *cell);
      elements_get_gcoords(x, L, *cell);
      EXPECT_NEAR(elements_interpu(code, L, *cell, u), poly(x, none), 1e-11) << geometry;
      for (uint8_t first = 0; first <= dim; ++first)
        for (uint8_t second = 0; second <= (first ? dim : 0); ++second) {
          int d[3] = {0, 0, 0};
          if (first) ++d[first - 1];
          if (second) ++d[second - 1];
          const uint8_t sel[2] = {first, second};
          EXPECT_NEAR(elements_interpu_sel(code, sel, L, *cell, u), poly(x, d), 1e-9)
              << geometry << " selector " << int(first) << int(second);
        }
      double g[3];
      elements_gradient(g, code, L, *cell, u);
      for (int a = 0; a < dim; ++a) {
        int d[3] = {0, 0, 0};
        d[a] = 1;
        EXPECT_NEAR(g[a], poly(x, d), 1e-9) << geometry << " axis " << a;
      }
      // The global basis derivatives, through the selector, reproduce the same derivatives.
      for (uint8_t first = 1; first <= dim; ++first)
        for (uint8_t second = 0; second <= (dim < 3 ? first : 0); ++second) {
          double phi[20];
          const uint8_t sel[2] = {first, second};
          ASSERT_EQ(elements_basis_sel(phi, sel, code, L, *cell), n);
          int d[3] = {0, 0, 0};
          ++d[first - 1];
          if (second) ++d[second - 1];
          EXPECT_NEAR(elements_bsum(phi, u, n), poly(x, d), 1e-9)
              << geometry << " basis selector " << int(first) << int(second);
        }
    }
  }
}

// Local and global points map back and forth; vertices land exactly on unit coordinates.
TEST_P(StraightCells, GlobalLocalRoundTrip) {
  auto [code, sign] = GetParam();
  int dim = fem_dim(code);
  std::mt19937_64 rng(basisfun_index(code) * 30 + (sign > 0));
  double vertex[4][3];
  fem_random_vertices(rng, dim, sign, vertex);
  elements_work w;
  fem_straight_cell(w, code, vertex);
  elements_jacobian(basisfun_centroids[dim - 1].l, w);
  // The single-precision snap of triangles limits their accuracy.
  double tol = dim == 2 ? 3e-7 : 1e-10;
  for (int trial = 0; trial < 10; ++trial) {
    double L[5], x[3], back[5];
    fem_random_point(rng, dim, L);
    elements_get_gcoords(x, L, w);
    elements_get_lcoords(back, x, w, 0.5);
    for (int i = 0; i <= dim; ++i) EXPECT_NEAR(back[i], L[i], tol) << "slot " << i;
  }
  if (code == tri3) {
    for (int v = 0; v < 3; ++v) {
      double back[3];
      elements_get_lcoords(back, w.node_xyz[v], w, 0.5);
      for (int i = 0; i < 3; ++i) EXPECT_EQ(back[i], i == v ? 1.0 : 0.0) << v << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(All, StraightCells, ::testing::ValuesIn(oriented_cases()), oriented_name);

// ---- Orientation, degenerate cells, lines -----------------------------------------------

TEST(ElementGeometry, RightTriangleOfBothOrientations) {
  fem_start();
  const double ccw[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const double cw[3][3] = {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}};
  for (auto* nodes : {ccw, cw}) {
    elements_work w{};
    w.basis = tri3;
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < 3; ++i) w.node_xyz[k][i] = nodes[k][i];
    ASSERT_TRUE(elements_jacobian(basisfun_centroid2.l, w));
    EXPECT_EQ(w.abs_det, 1.0);
    EXPECT_EQ(w.measure, 0.5);
    // u = x has d/dx = 1 and d/dy = 0 whatever the orientation.
    const double u[3] = {nodes[0][0], nodes[1][0], nodes[2][0]};
    EXPECT_DOUBLE_EQ(elements_interpux(tri3, basisfun_centroid2.l, w, u), 1.0);
    EXPECT_DOUBLE_EQ(elements_interpuy(tri3, basisfun_centroid2.l, w, u) + 1.0, 1.0);
    double dx[20];
    basisfun_basis_p(w.scratch_derivs, tri3, basisfun_centroid2.l);
    elements_basisx(dx, tri3, w.scratch_derivs, w);
    EXPECT_DOUBLE_EQ(dx[0] * u[0] + dx[1] * u[1] + dx[2] * u[2], 1.0);
  }
}

TEST(ElementGeometry, TetrahedronWithUnitDeterminant) {
  fem_start();
  // Vertex 4 at the origin and vertices 1..3 on the axes: J is the identity, det J = +1.
  const double p[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
  elements_work w{};
  w.basis = tet4;
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 3; ++i) w.node_xyz[k][i] = p[k][i];
  ASSERT_TRUE(elements_jacobian(basisfun_centroid3.l, w));
  EXPECT_EQ(w.measure, 0.1666666666666666);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) EXPECT_EQ(w.inv_jac[j][i], i == j ? 1.0 : 0.0);
  const double gl[3] = {0.1, 0.2, 0.3};
  double back[4];
  elements_get_lcoords(back, gl, w, 0.5);
  EXPECT_DOUBLE_EQ(back[0], 0.1);
  EXPECT_DOUBLE_EQ(back[1], 0.2);
  EXPECT_DOUBLE_EQ(back[2], 0.3);
  EXPECT_DOUBLE_EQ(back[3], 0.4);
}

TEST(ElementGeometry, DegenerateCellsAreReported) {
  fem_start();
  struct {
    basisfun_code code;
    double p[4][3];
  } cases[] = {
      {lin2, {{2, 0, 0}, {2, 0, 0}}},
      {tri3, {{0, 0, 0}, {1, 1, 0}, {3, 3, 0}}},
      {tri3, {{0.1, 0.7, 0}, {0.2, 1.4, 0}, {0.3, 2.1, 0}}},  // collinear in floating point
      {tet4, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}},
  };
  for (auto& c : cases) {
    elements_work w{};
    w.basis = c.code;
    for (int k = 0; k < 4; ++k)
      for (int i = 0; i < 3; ++i) w.node_xyz[k][i] = c.p[k][i];
    EXPECT_FALSE(elements_jacobian(basisfun_centroids[fem_dim(c.code) - 1].l, w)) << int(c.code);
    EXPECT_EQ(w.degenerate, 1);
    EXPECT_EQ(w.abs_det, 0.0);
    EXPECT_EQ(w.measure, 0.0);
    EXPECT_EQ(w.inv_det, 1.0);
    double out[20];
    EXPECT_EQ(fatal_message([&] { elements_basisx(out, c.code, w.local_derivs, w); }),
              "DEGENERATE CELL IN elements_basisx_0");
    const double u[4] = {1, 2, 3, 4};
    EXPECT_EQ(fatal_message([&] { elements_interpux(c.code, basisfun_centroid2.l, w, u); }),
              "DEGENERATE CELL IN elements_interpux_0");
    const double x[3] = {0.5, 0.5, 0};
    EXPECT_EQ(fatal_message([&] { elements_get_lcoords(out, x, w, 0.5); }),
              "DEGENERATE CELL IN elements_get_lcoords_0");
  }
}

// Slot k of a line's local point belongs to node k, whichever end lies at the larger x.
TEST(ElementGeometry, LineLocalCoordinates) {
  fem_start();
  struct {
    double x1, x2, x, l1;
  } cases[] = {{1, 3, 1, 1}, {1, 3, 3, 0}, {1, 3, 1.5, 0.75}, {3, 1, 2.5, 0.75}, {3, 1, 1, 0}};
  for (auto& c : cases) {
    elements_work w{};
    w.basis = lin2;
    w.node_xyz[0][0] = c.x1;
    w.node_xyz[1][0] = c.x2;
    ASSERT_TRUE(elements_jacobian(basisfun_centroid1.l, w));
    EXPECT_EQ(w.measure, 2.0);
    const double g[3] = {c.x, 0, 0};
    double L[2];
    elements_get_lcoords(L, g, w, 0.5);
    EXPECT_DOUBLE_EQ(L[0], c.l1);
    EXPECT_DOUBLE_EQ(L[1], 1 - c.l1);
    double back[3];
    elements_get_gcoords(back, L, w);
    EXPECT_DOUBLE_EQ(back[0], c.x);
    const double u[2] = {c.x1, c.x2};
    EXPECT_DOUBLE_EQ(elements_interpux(lin2, L, w, u), 1.0);
  }
}

// ---- Curved cells -----------------------------------------------------------------------

// Reference straight cells with one side (or edge) bent: the side nodes of side 1 of a
// triangle (edge (1, 2) of a tetrahedron) are pushed outward by `bend`.
void curved_cell(elements_work& w, basisfun_code code, double bend) {
  const double tri[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const double tet[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  fem_straight_cell(w, code, fem_dim(code) == 2 ? tri : tet);
  for (int k = 1; k <= basisfun_functions[basisfun_index(code)]; ++k) {
    const double* L = fem_node(code, k);
    bool on_side = fem_dim(code) == 2 ? L[0] == 0 && L[1] > 0 && L[2] > 0
                                      : L[0] > 0 && L[1] > 0 && L[2] == 0 && L[3] == 0;
    if (!on_side) continue;
    double t = fem_dim(code) == 2 ? L[1] * L[2] : L[0] * L[1];
    // Outward from the side's chord, most at its middle.
    if (fem_dim(code) == 2) {
      w.node_xyz[k - 1][0] += bend * 4 * t;
      w.node_xyz[k - 1][1] += bend * 4 * t;
    } else {
      w.node_xyz[k - 1][0] -= bend * 4 * t;
      w.node_xyz[k - 1][2] += bend * 4 * t;
    }
  }
  // The ten-node triangle's centroid node where the nine-node map puts the centroid, so the
  // bent cell stays one-to-one.
  if (code == tri10)
    for (int i = 0; i < 2; ++i) {
      double sides = 0, verts = 0;
      for (int k = 0; k < 9; ++k) (k < 3 ? verts : sides) += w.node_xyz[k][i];
      w.node_xyz[9][i] = 0.25 * sides - verts / 6;
    }
}

class CurvedCells : public ::testing::TestWithParam<basisfun_code> {
 protected:
  void SetUp() override { fem_start(); }
};

TEST_P(CurvedCells, GlobalLocalRoundTrip) {
  basisfun_code code = GetParam();
  int dim = fem_dim(code);
  std::mt19937_64 rng(basisfun_index(code));
  for (double bend : {0.15, -0.15}) {
    elements_work w;
    curved_cell(w, code, bend);
    w.varying_jacobian = 1;
    double tol = dim == 2 ? 3e-7 : 1e-9;
    for (int trial = 0; trial < 20; ++trial) {
      double L[5], x[3], back[5];
      fem_random_point(rng, dim, L);
      elements_get_gcoords(x, L, w);
      ASSERT_TRUE(elements_jacobian(L, w));
      double det_here = w.abs_det;
      elements_get_lcoords(back, x, w, 0.5);
      for (int i = 0; i <= dim; ++i) EXPECT_NEAR(back[i], L[i], tol) << "slot " << i;
      EXPECT_NEAR(w.abs_det, det_here, 1e-6 * det_here);
      // The record's Jacobian now describes the located point: J K = I there.
      for (int i = 0; i < dim; ++i)
        for (int k = 0; k < dim; ++k) {
          double jk = 0;
          for (int j = 0; j < dim; ++j) jk += w.jac[i][j] * w.inv_jac[j][k];
          EXPECT_NEAR(jk, i == k ? 1.0 : 0.0, 1e-12);
        }
    }
  }
}

// At every point of the cell's volume rule, the global derivatives built from the tabulated
// local ones reproduce the isoparametric identity: sum over k of x_k dphi_k/dx_a = delta.
TEST_P(CurvedCells, TabulatedDerivativesThroughThePointJacobian) {
  basisfun_code code = GetParam();
  int dim = fem_dim(code), n = basisfun_functions[basisfun_index(code)];
  elements_work w;
  curved_cell(w, code, 0.12);
  uint8_t rule = dim == 2 ? 9 : 11;
  quature_table t{};
  quature_vquad_basis(t, rule, code);
  quature_rule r = quature_vrule(rule);
  for (int p = 0; p < r.count; ++p) {
    ASSERT_TRUE(elements_jacobian(r.points[p].lc, w));
    double g[3][20];
    elements_basisx(g[0], code, t.derivs[p], w);
    elements_basisy(g[1], code, t.derivs[p], w);
    if (dim == 3) elements_basisz(g[2], code, t.derivs[p], w);
    for (int a = 0; a < dim; ++a)
      for (int b = 0; b < dim; ++b) {
        double s = 0;
        for (int k = 0; k < n; ++k) s += w.node_xyz[k][b] * g[a][k];
        EXPECT_NEAR(s, a == b ? 1.0 : 0.0, 1e-12) << "point " << p << " " << a << b;
      }
  }
  quature_free_table(t);
}

// A point far outside ends the search once a coordinate falls below -tolerance.
TEST_P(CurvedCells, FarPointStopsBelowTolerance) {
  basisfun_code code = GetParam();
  int dim = fem_dim(code);
  elements_work w;
  curved_cell(w, code, 0.1);
  const double far[3] = {-40, -40, -40};
  double L[5];
  elements_get_lcoords(L, far, w, 0.5);
  double low = 1;
  for (int i = 0; i <= dim; ++i) low = std::min(low, L[i]);
  EXPECT_LT(low, -0.5);
  EXPECT_GT(low, -0.5 - 0.3 - 1e-6) << "stopped at the first pass below the tolerance";
}

const basisfun_code curved_codes[] = {tri6, tri9, tri10, tet10, tet20};
INSTANTIATE_TEST_SUITE_P(Curved, CurvedCells, ::testing::ValuesIn(curved_codes),
                         [](const auto& param_info) { return code_name(param_info.param); });

// The area of a six-node triangle whose side 1 is a parabola through the pushed side node:
// the chord's triangle plus two thirds of chord times sagitta. The volume rule of degree 5
// integrates the Jacobian of the map exactly.
TEST(ElementGeometry, CurvedTriangleArea) {
  fem_start();
  for (double delta : {0.1, -0.05}) {
    elements_work w;
    curved_cell(w, tri6, delta);  // side node 4 moves by (delta, delta)
    EXPECT_DOUBLE_EQ(w.node_xyz[3][0], 0.5 + delta);
    quature_rule r = quature_vrule(8);
    double area = 0;
    for (int p = 0; p < r.count; ++p) {
      ASSERT_TRUE(elements_jacobian(r.points[p].lc, w));
      area += r.points[p].weight * w.measure;
    }
    EXPECT_NEAR(area, 0.5 + 4 * delta / 3, 1e-12);
  }
}

// Straight lines from the centroid towards a far point are cut into steps of length 0.3:
// the iterate stops a whole number of steps away.
TEST(ElementGeometry, NewtonStepsAreShortened) {
  fem_start();
  const double tri[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  elements_work w;
  fem_straight_cell(w, tri6, tri);
  const double far[3] = {-30, 0.333333333333, 0};
  double L[3];
  elements_get_lcoords(L, far, w, 0.0);
  double dist = 0;
  for (int i = 0; i < 3; ++i)
    dist += (L[i] - basisfun_centroid2.l[i]) * (L[i] - basisfun_centroid2.l[i]);
  dist = std::sqrt(dist);
  double steps = dist / 0.3;
  EXPECT_NEAR(steps, std::round(steps), 1e-5);
  EXPECT_GE(std::round(steps), 2);
  EXPECT_LT(L[1], 0.0);
}

TEST(ElementGeometry, LocalizeFromCoordinates) {
  fem_start();
  const double xyz[6][3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 0}};
  elements_work w{};
  elements_localize(w, xyz, tri6, tri6);
  EXPECT_EQ(w.varying_jacobian, 1);
  EXPECT_EQ(w.basis, tri6);
  EXPECT_EQ(w.deriv_basis, tri6);
  EXPECT_EQ(w.node_xyz[5][0], 1.0);
  // The twelve-digit centroid sums to a hair below 1.
  EXPECT_NEAR(w.measure, 2.0, 1e-10);
  double x[3];
  const double L[3] = {0.25, 0.25, 0.5};
  elements_interp(x, tri6, L, w, xyz);
  EXPECT_NEAR(x[0], 0.5, 1e-15);
  EXPECT_NEAR(x[1], 1.0, 1e-15);
  EXPECT_EQ(x[2], 0.0);
}

TEST(ElementGeometry, LimitspSnapsNearZero) {
  EXPECT_EQ(elements_limitsp(1e-17), 0.0);
  EXPECT_EQ(elements_limitsp(-2e-8), 0.0);
  EXPECT_EQ(elements_limitsp(-3e-8), -std::ldexp(1.0, -24));
  EXPECT_EQ(elements_limitsp(0.5), 0.5);
  EXPECT_EQ(elements_limitsp(0.1), static_cast<double>(1.1f) - 1.0);
  EXPECT_EQ(elements_limitsp(1.0 - 1e-17), 1.0);
}

// ---- Selectors, traps and the stationary point ------------------------------------------

TEST(ElementSelectors, BasisSelectorTable) {
  fem_start();
  const double tri[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  elements_work w;
  fem_straight_cell(w, tri6, tri);
  elements_jacobian(basisfun_centroid2.l, w);
  double out[20];
  const double L[3] = {0.2, 0.3, 0.5};
  w.scratch_derivs[0][0] = 77;
  const uint8_t values[2] = {0, 0};
  EXPECT_EQ(elements_basis_sel(out, values, tri6, L, w), 6);
  EXPECT_EQ(w.scratch_derivs[0][0], 77.0);
  EXPECT_DOUBLE_EQ(out[3], 4 * 0.3 * 0.5);
  const uint8_t dy[2] = {2, 0};
  elements_basis_sel(out, dy, tri3, L, w);
  EXPECT_EQ(w.deriv_basis, tri3);
  struct {
    basisfun_code code;
    uint8_t first, second;
    const char* message;
  } traps[] = {
      {lin2, 2, 0, "BASISY: NOT 2D IN elements_basisy_0"},
      {tri3, 3, 0, "BASISZ: NOT 3D IN elements_basisz_0"},
      {tri3, 4, 0, "BAD BASIS SELECTOR IN trap_deriv_0"},
      {tri3, 0, 1, "BAD BASIS SELECTOR IN trap_deriv_0"},
      {tri3, 1, 4, "BAD BASIS SELECTOR IN trap_deriv_0"},
      {tri3, 1, 3, "BASISXZ, NOT 3D IN basisxz_0"},
      {tet4, 3, 1, "3D Bxz IN basisxz_0"},
      {tet4, 2, 3, "3D Byz IN basisyz_0"},
      {tet4, 3, 3, "3D Bzz IN basiszz_0"},
      {tet4, 1, 1, "3D Bxx IN elements_basisxx_0"},
      {tet4, 2, 1, "3D Bxy IN elements_basisxy_0"},
      {tet4, 2, 2, "3D Byy IN elements_basisyy_0"},
      {lin2, 2, 1, "BASISXY, NOT 2D IN elements_basisxy_0"},
      {lin2, 2, 2, "BASISYY, NOT 2D IN elements_basisyy_0"},
      {tri3, 3, 2, "BASISYZ, NOT 3D IN basisyz_0"},
  };
  for (auto& t : traps) {
    const uint8_t sel[2] = {t.first, t.second};
    EXPECT_EQ(fatal_message([&] { elements_basis_sel(out, sel, t.code, L, w); }), t.message)
        << int(t.code) << " " << int(t.first) << int(t.second);
  }
  const uint8_t xz[2] = {3, 1};
  EXPECT_EQ(elements_basis_sel(out, xz, no_basis, L, w), 0);
  w.basis = no_basis;
  EXPECT_EQ(fatal_message([&] { elements_jacobian(L, w); }),
            "ILLEGAL JACOBIAN IN elements_jacobian_0");
}

TEST(ElementSelectors, InterpolationTraps) {
  fem_start();
  const double tet[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
  elements_work w;
  fem_straight_cell(w, tet4, tet);
  elements_jacobian(basisfun_centroid3.l, w);
  const double u[20] = {1, 2, 3, 4};
  const double L[4] = {0.25, 0.25, 0.25, 0.25};
  const uint8_t odd[2] = {0, 2};
  EXPECT_EQ(elements_interpu_sel(tet4, odd, L, w, u), 0.0);
  const uint8_t big[2] = {4, 1};
  EXPECT_EQ(elements_interpu_sel(tet4, big, L, w, u), 0.0);
  struct {
    std::string got, want;
  } cases[] = {
      {fatal_message([&] { elements_interpuxy(lin2, L, w, u); }),
       "UXY, NOT 2D IN elements_interpuxy_0"},
      {fatal_message([&] { elements_interpuyy(lin3, L, w, u); }),
       "UYY, NOT 2D IN elements_interpuyy_0"},
      {fatal_message([&] { elements_interpuy(lin2, L, w, u); }),
       "UY, NOT 2D IN elements_interpuy_0"},
      {fatal_message([&] { elements_interpuz(tri3, L, w, u); }),
       "UZ, NOT 3D IN elements_interpuz_0"},
      {fatal_message([&] { elements_interpuz(no_basis, L, w, u); }),
       "UZ, NOT 3D IN elements_interpuz_0"},
      {fatal_message([&] { elements_interpuxz(tri6, L, w, u); }),
       "UXZ, NOT 3D IN elements_interpuxz_0"},
      {fatal_message([&] { elements_interpuyz(tri6, L, w, u); }),
       "UYZ, NOT 3D IN elements_interpuyz_0"},
      {fatal_message([&] { elements_interpuzz(lin4, L, w, u); }),
       "UZZ, NOT 3D IN elements_interpuzz_0"},
      {fatal_message([&] { elements_extremum(tri3, nullptr, w, u); }),
       "unimplemented IN elements_extremum_0"},
  };
  for (auto& c : cases) EXPECT_EQ(c.got, c.want);
  EXPECT_EQ(elements_interpux(no_basis, L, w, u), 0.0);
  EXPECT_EQ(elements_interpuy(no_basis, L, w, u), 0.0);
  EXPECT_EQ(elements_interpuzz(no_basis, L, w, u), 0.0);
}

TEST(ElementSelectors, ExtremumOfAQuadratic) {
  fem_start();
  struct {
    double cx, cy;
    bool inside;
  } cases[] = {{0.3, 0.4, true}, {0.1, 0.1, true}, {1.5, 1.0, false}};
  for (auto& c : cases)
    for (int sign : {1, -1}) {
      const double tri[3][3] = {{0, 0, 0},
                                {sign > 0 ? 1.0 : 0.0, sign > 0 ? 0.0 : 1.0, 0},
                                {sign > 0 ? 0.0 : 1.0, sign > 0 ? 1.0 : 0.0, 0}};
      elements_work w;
      fem_straight_cell(w, tri6, tri);
      elements_jacobian(basisfun_centroid2.l, w);
      double u[6];
      for (int k = 0; k < 6; ++k) {
        double dx = w.node_xyz[k][0] - c.cx, dy = w.node_xyz[k][1] - c.cy;
        u[k] = 2 * dx * dx + dx * dy + dy * dy - 3;
      }
      double L[3], x[3];
      EXPECT_EQ(elements_extremum(tri6, L, w, u), c.inside);
      elements_get_gcoords(x, L, w);
      EXPECT_NEAR(x[0], c.cx, 1e-12);
      EXPECT_NEAR(x[1], c.cy, 1e-12);
    }
  // A field that is linear along one direction has no isolated stationary point.
  const double tri[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  elements_work w;
  fem_straight_cell(w, tri6, tri);
  elements_jacobian(basisfun_centroid2.l, w);
  double u[6], L[3];
  for (int k = 0; k < 6; ++k) u[k] = w.node_xyz[k][0] * w.node_xyz[k][0] + w.node_xyz[k][1];
  EXPECT_FALSE(elements_extremum(tri6, L, w, u));
}

// Mixed second derivatives of products of coordinates, on quadratic cells.
TEST(ElementSelectors, MixedSecondDerivatives) {
  fem_start();
  std::mt19937_64 rng(5);
  double vertex[4][3];
  fem_random_vertices(rng, 3, -1, vertex);
  elements_work w;
  fem_straight_cell(w, tet10, vertex);
  elements_jacobian(basisfun_centroid3.l, w);
  double xz[10], yz[10];
  for (int k = 0; k < 10; ++k) {
    xz[k] = w.node_xyz[k][0] * w.node_xyz[k][2];
    yz[k] = w.node_xyz[k][1] * w.node_xyz[k][2];
  }
  const double L[4] = {0.1, 0.2, 0.3, 0.4};
  EXPECT_NEAR(elements_interpuxz(tet10, L, w, xz), 1.0, 1e-11);
  EXPECT_NEAR(elements_interpuyz(tet10, L, w, yz), 1.0, 1e-11);
  EXPECT_NEAR(elements_interpuxx(tet10, L, w, xz), 0.0, 1e-11);

  const double tri[3][3] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
  fem_straight_cell(w, tri6, tri);
  elements_jacobian(basisfun_centroid2.l, w);
  double xy[6];
  for (int k = 0; k < 6; ++k) xy[k] = w.node_xyz[k][0] * w.node_xyz[k][1];
  EXPECT_NEAR(elements_interpuxy(tri6, L, w, xy), 1.0, 1e-10);
  EXPECT_NEAR(elements_interpuxx(tri6, L, w, xy), 0.0, 1e-10);
}

}  // namespace
