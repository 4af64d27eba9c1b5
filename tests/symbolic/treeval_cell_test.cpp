// Tests of the cell integrands against closed forms: measures, integrals of the basis,
// stiffness and mass matrices by exact integration of barycentric monomials, side measures
// and outward normals, the divergence theorem across volume and side forms, basis-vector
// evaluation against substitution of each trial function, Jacobians against finite
// differences of the residual, and upwinding's weight and its matrix.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <string>

#include "cell_fixture.h"
#include "symbolic/tabledat.h"
#include "symbolic/treedif.h"
#include "tree_text.h"

using namespace tb;
using O = trees_op;

namespace {

// The stored rules carry their weights to about thirteen digits.
constexpr double rule_tol = 1e-12;

// ---- Exact integration over straight simplices -------------------------------------------

// A polynomial in the barycentric coordinates L1 .. L4.
struct poly {
  std::map<std::array<int, 4>, double> c;
  static poly constant(double v) { return poly{{{{0, 0, 0, 0}, v}}}; }
  static poly lambda(int k, double v = 1) {
    std::array<int, 4> e{0, 0, 0, 0};
    e[static_cast<size_t>(k)] = 1;
    return poly{{{e, v}}};
  }
  poly operator*(const poly& o) const {
    poly r;
    for (const auto& [ea, a] : c)
      for (const auto& [eb, b] : o.c) {
        std::array<int, 4> e{};
        for (size_t i = 0; i < 4; ++i) e[i] = ea[i] + eb[i];
        r.c[e] += a * b;
      }
    return r;
  }
  poly operator+(const poly& o) const {
    poly r = *this;
    for (const auto& [e, v] : o.c) r.c[e] += v;
    return r;
  }
  // Over a simplex of dimension d and measure m: d! m prod(e_i!) / (sum e_i + d)!.
  double integrate(int d, double m) const {
    auto fact = [](int k) {
      double f = 1;
      for (int i = 2; i <= k; ++i) f *= i;
      return f;
    };
    double s = 0;
    for (const auto& [e, v] : c) {
      double num = fact(d) * m;
      int sum = 0;
      for (int x : e) {
        num *= fact(x);
        sum += x;
      }
      s += v * num / fact(sum + d);
    }
    return s;
  }
};

struct simplex {
  int d;
  std::vector<std::array<double, 3>> v;
  double measure() const {
    double a[3][3] = {};
    for (int j = 0; j < d; ++j)
      for (int i = 0; i < 3; ++i)
        a[j][i] =
            v[static_cast<size_t>(j + 1)][static_cast<size_t>(i)] - v[0][static_cast<size_t>(i)];
    if (d == 2) return 0.5 * std::fabs(a[0][0] * a[1][1] - a[0][1] * a[1][0]);
    return std::fabs(a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                     a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                     a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0])) /
           6;
  }
  // The gradient of L_k: normal to the opposite side, scaled to rise by 1 to vertex k.
  std::array<double, 3> grad(int k) const {
    std::vector<std::array<double, 3>> o;
    for (int j = 0; j <= d; ++j)
      if (j != k) o.push_back(v[static_cast<size_t>(j)]);
    std::array<double, 3> n{};
    if (d == 2) {
      n = {-(o[1][1] - o[0][1]), o[1][0] - o[0][0], 0};
    } else {
      double a[3], b[3];
      for (size_t i = 0; i < 3; ++i) {
        a[i] = o[1][i] - o[0][i];
        b[i] = o[2][i] - o[0][i];
      }
      n = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    }
    double s = 0;
    for (size_t i = 0; i < 3; ++i) s += n[i] * (v[static_cast<size_t>(k)][i] - o[0][i]);
    for (double& x : n) x /= s;
    return n;
  }
};

// Basis function k of a linear or quadratic code as a polynomial in L, and its derivative
// by L_l, from the node's barycentric place.
struct lagrange {
  basisfun_code code;
  std::vector<int> support(int k) const {
    std::vector<int> s;
    const basisfun_point& p = basisfun_node_lists[basisfun_index(code)].points[k];
    for (int i = 0; i <= basisfun_dimension[basisfun_index(code)]; ++i)
      if (p.l[i] > 1e-9) s.push_back(i);
    return s;
  }
  bool quadratic() const { return basisfun_order[basisfun_index(code)] == 2; }
  poly value(int k) const {
    const std::vector<int> s = support(k);
    if (!quadratic()) return poly::lambda(s[0]);
    if (s.size() == 1) return poly::lambda(s[0], 2) * poly::lambda(s[0]) + poly::lambda(s[0], -1);
    return poly::lambda(s[0], 4) * poly::lambda(s[1]);
  }
  poly deriv(int k, int l) const {
    const std::vector<int> s = support(k);
    if (!quadratic()) return poly::constant(s[0] == l ? 1 : 0);
    if (s.size() == 1)
      return s[0] == l ? poly::lambda(l, 4) + poly::constant(-1) : poly::constant(0);
    if (s[0] == l) return poly::lambda(s[1], 4);
    if (s[1] == l) return poly::lambda(s[0], 4);
    return poly::constant(0);
  }
};

double exact_stiffness(const simplex& K, const lagrange& f, int a, int b) {
  double s = 0;
  for (int k = 0; k <= K.d; ++k)
    for (int l = 0; l <= K.d; ++l) {
      const auto gk = K.grad(k), gl = K.grad(l);
      const double dot = gk[0] * gl[0] + gk[1] * gl[1] + gk[2] * gl[2];
      s += dot * (f.deriv(a, k) * f.deriv(b, l)).integrate(K.d, K.measure());
    }
  return s;
}

const simplex unit_triangle{2, {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}}};
const simplex slanted_triangle{2, {{0.3, -0.2, 0}, {2.1, 0.4, 0}, {0.7, 1.9, 0}}};
const simplex clockwise_triangle{2, {{0.7, 1.9, 0}, {2.1, 0.4, 0}, {0.3, -0.2, 0}}};
const simplex unit_tetrahedron{3, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
const simplex slanted_tetrahedron{
    3, {{0.2, 0.1, 0.0}, {1.3, 0.2, 0.1}, {0.4, 1.1, 0.3}, {0.3, 0.2, 1.4}}};
const simplex mirrored_tetrahedron{
    3, {{1.3, 0.2, 0.1}, {0.2, 0.1, 0.0}, {0.4, 1.1, 0.3}, {0.3, 0.2, 1.4}}};

class Integrands : public CellTest {
 protected:
  void on(basisfun_code code, const simplex& K, int bent = 0,
          std::array<double, 3> shift = {0, 0, 0}) {
    rules(K.d);
    cell(code, K.v, bent, shift);
  }
  // The stiffness term of the Jacobian: the sum over axes of integral(phi.a; a).
  trees* stiffness_term(int d) const {
    trees* t = integral(phi(1), 1);
    for (int a = 2; a <= d; ++a) t = add(t, integral(phi(a), a));
    return t;
  }
};

TEST_F(Integrands, CellMeasuresAndIntegralsOfTheBasis) {
  struct row {
    const char* what;
    basisfun_code code;
    const simplex* K;
    int bent;
    std::array<double, 3> shift;
    double extra;  // area added by the bent node
  };
  // Midside node 4 of a tri6 lies on side 1 (vertices 2 and 3, here (0,1)-(0,0)); moved
  // out by 0.1 the parabola adds 2/3 * 1 * 0.1.
  const row rows[] = {
      {"tri3 unit", basisfun_code::tri3, &unit_triangle, 0, {0, 0, 0}, 0},
      {"tri3 slanted", basisfun_code::tri3, &slanted_triangle, 0, {0, 0, 0}, 0},
      {"tri3 clockwise", basisfun_code::tri3, &clockwise_triangle, 0, {0, 0, 0}, 0},
      {"tri6 slanted", basisfun_code::tri6, &slanted_triangle, 0, {0, 0, 0}, 0},
      {"tri6 bent", basisfun_code::tri6, &unit_triangle, 4, {-0.1, 0, 0}, 0.2 / 3},
      {"tet4 slanted", basisfun_code::tet4, &slanted_tetrahedron, 0, {0, 0, 0}, 0},
      {"tet4 mirrored", basisfun_code::tet4, &mirrored_tetrahedron, 0, {0, 0, 0}, 0},
      {"tet10 slanted", basisfun_code::tet10, &slanted_tetrahedron, 0, {0, 0, 0}, 0},
  };
  for (const row& r : rows) {
    on(r.code, *r.K, r.bent, r.shift);
    const double m = r.K->measure() + r.extra;
    trees* one = num(1);
    EXPECT_NEAR(treeval_vol_integrate(problem_, one, point_), m, rule_tol) << r.what;
    trees* term = integral(num(1));
    double v[basisfun_max_functions];
    ASSERT_EQ(treeval_vol_galerkin(problem_, v, term, point_, r.code), n_) << r.what;
    double sum = 0;
    const lagrange f{r.code};
    for (int k = 0; k < n_; ++k) {
      sum += v[k];
      if (r.bent == 0) {
        EXPECT_NEAR(v[k], f.value(k).integrate(r.K->d, m), rule_tol)
            << r.what << " function " << k + 1;
      }
    }
    EXPECT_NEAR(sum, m, rule_tol) << r.what;
    if (r.code == basisfun_code::tri3 || r.code == basisfun_code::tet4) {
      EXPECT_NEAR(v[0], m / (r.K->d + 1), rule_tol) << r.what;
    }
    trees_free(one);
    trees_free(term);
  }
}

TEST_F(Integrands, StiffnessAndMassMatricesAreExact) {
  struct row {
    basisfun_code code;
    const simplex* K;
  };
  const row rows[] = {
      {basisfun_code::tri3, &unit_triangle},       {basisfun_code::tri3, &clockwise_triangle},
      {basisfun_code::tri6, &unit_triangle},       {basisfun_code::tri6, &slanted_triangle},
      {basisfun_code::tet4, &slanted_tetrahedron}, {basisfun_code::tet10, &mirrored_tetrahedron}};
  for (const row& r : rows) {
    on(r.code, *r.K);
    const lagrange f{r.code};
    trees* k_term = stiffness_term(r.K->d);
    trees* m_term = integral(phi());
    double k[400], m[400];
    ASSERT_EQ(treeval_vol_jacobian(problem_, k, k_term, point_, r.code, r.code), n_ * n_);
    treeval_vol_jacobian(problem_, m, m_term, point_, r.code, r.code);
    for (int a = 0; a < n_; ++a)
      for (int b = 0; b < n_; ++b) {
        const std::string at = std::string(basisfun_names + 8 * basisfun_index(r.code), 5) + " " +
                               std::to_string(a + 1) + "," + std::to_string(b + 1);
        EXPECT_NEAR(k[a * n_ + b], exact_stiffness(*r.K, f, a, b), 1e-12) << at;
        EXPECT_NEAR(m[a * n_ + b], (f.value(a) * f.value(b)).integrate(r.K->d, r.K->measure()),
                    rule_tol)
            << at;
      }
    // A bare trial function under an integral of its own label shares the test vector;
    // the general path (through 1 * phi) gives the same bits.
    trees* general = integral(mul(num(1), phi(1)), 1);
    trees* bare = integral(phi(1), 1);
    double g[400], b[400];
    treeval_vol_jacobian(problem_, g, general, point_, r.code, r.code);
    treeval_vol_jacobian(problem_, b, bare, point_, r.code, r.code);
    for (int i = 0; i < n_ * n_; ++i) EXPECT_EQ(g[i], b[i]) << i;
    for (trees* t : {k_term, m_term, general, bare}) trees_free(t);
  }
  // The unit right triangle's P1 stiffness as every text has it.
  on(basisfun_code::tri3, unit_triangle);
  trees* k_term = stiffness_term(2);
  double k[9];
  treeval_vol_jacobian(problem_, k, k_term, point_, basisfun_code::tri3, basisfun_code::tri3);
  const double want[9] = {0.5, 0, -0.5, 0, 0.5, -0.5, -0.5, -0.5, 1};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(k[i], want[i], rule_tol) << i;
  trees_free(k_term);
}

// The matrix of a gradient term on a straight linear cell is the same at every point of the
// rule, so the loop may evaluate it once: every entry must come out with the same bits as
// evaluating it at each point, on cells where that holds and where it does not.
TEST_F(Integrands, MatricesKeepTheirBitsWhenPointsShareTheirValue) {
  struct reuse_off {
    reuse_off() { treeval_set_point_reuse(false); }
    ~reuse_off() { treeval_set_point_reuse(true); }
    reuse_off(const reuse_off&) = delete;
    reuse_off& operator=(const reuse_off&) = delete;
  };
  struct cell_row {
    basisfun_code code;
    const simplex* K;
    int bent;
  };
  const cell_row cells[] = {{basisfun_code::tri3, &slanted_triangle, 0},
                            {basisfun_code::tri3, &clockwise_triangle, 0},
                            {basisfun_code::tet4, &slanted_tetrahedron, 0},
                            {basisfun_code::tet4, &mirrored_tetrahedron, 0},
                            {basisfun_code::tri6, &slanted_triangle, 0},
                            {basisfun_code::tri6, &unit_triangle, 4},
                            {basisfun_code::tet10, &slanted_tetrahedron, 0}};
  for (const cell_row& c : cells) {
    on(c.code, *c.K, c.bent, {-0.1, 0.05, 0});
    // As the mesh localizes: the Jacobian varies over higher-order cells only.
    cell_.work.varying_jacobian = basisfun_order[basisfun_index(c.code)] > 1 ? 1 : 0;
    const int d = c.K->d;
    nodal([](const double* x) { return 1 + x[0] * x[1] - 0.5 * x[2]; });
    // Gradient forms of every shape the walk takes, then terms whose value varies by point.
    std::vector<trees*> terms = {
        stiffness_term(d),
        sub(op1(O::negateop, integral(phi(d), d)), integral(phi(1), 1)),
        add(op1(O::square, integral(phi(2), 2)),
            add(num(0.5), op1(O::passive, integral(phi(1), 1)))),
        sub(stiffness_term(d), trees_new(O::realzero)),
        integral(phi(1), 2),
        add(stiffness_term(d), integral(phi())),
        integral(mul(u(), phi(1)), 1),
        integral(mul(X(), phi(2)), 2),
    };
    for (size_t t = 0; t < terms.size(); ++t) {
      double fast[400], plain[400];
      const uint16_t n = treeval_vol_jacobian(problem_, fast, terms[t], point_, c.code, c.code);
      {
        reuse_off off;
        ASSERT_EQ(treeval_vol_jacobian(problem_, plain, terms[t], point_, c.code, c.code), n);
      }
      for (int e = 0; e < n; ++e)
        EXPECT_EQ(std::bit_cast<uint64_t>(fast[e]), std::bit_cast<uint64_t>(plain[e]))
            << basisfun_index(c.code) << " term " << t << " entry " << e << ": " << fast[e]
            << " against " << plain[e];
    }
    for (trees* t : terms) trees_free(t);
  }
  // The unit right triangle has exact gradients and area: its stiffness entry (i, j) is the
  // rule's sum, point by point in order, of weight times area times the gradients' dot.
  on(basisfun_code::tri3, unit_triangle);
  cell_.work.varying_jacobian = 0;
  trees* k_term = stiffness_term(2);
  double k[9];
  treeval_vol_jacobian(problem_, k, k_term, point_, basisfun_code::tri3, basisfun_code::tri3);
  const double grad[3][2] = {{1, 0}, {0, 1}, {-1, -1}};
  const quature_rule rule = quature_vrule(problem_->vrule);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const double dot = grad[i][0] * grad[j][0] + grad[i][1] * grad[j][1];
      double want = 0;
      for (int q = 0; q < rule.count; ++q) want += rule.points[q].weight * 0.5 * dot;
      EXPECT_EQ(std::bit_cast<uint64_t>(k[i * 3 + j]), std::bit_cast<uint64_t>(want))
          << i << "," << j;
    }
  trees_free(k_term);
}

TEST_F(Integrands, RectangularBlocksCoupleDifferentCodes) {
  on(basisfun_code::tri6, slanted_triangle);
  tables(basisfun_code::tri3);
  // Test tri3 against trial tri6: the mass block, 3 rows of 6.
  trees* t = integral(leaf(O::febasis, static_cast<int32_t>(basisfun_code::tri6)));
  double m[18];
  ASSERT_EQ(treeval_vol_jacobian(problem_, m, t, point_, basisfun_code::tri3, basisfun_code::tri6),
            18);
  const lagrange p1{basisfun_code::tri3}, p2{basisfun_code::tri6};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 6; ++j)
      EXPECT_NEAR(m[i * 6 + j],
                  (p1.value(i) * p2.value(j)).integrate(2, slanted_triangle.measure()), rule_tol);
  // A term free of the trial function holds the test integral in every column.
  trees* free_term = integral(X());
  ASSERT_EQ(treeval_vol_jacobian(problem_, m, free_term, point_, basisfun_code::tri3,
                                 basisfun_code::tri6),
            18);
  for (int i = 0; i < 3; ++i) {
    const poly x = poly::lambda(0, slanted_triangle.v[0][0]) +
                   poly::lambda(1, slanted_triangle.v[1][0]) +
                   poly::lambda(2, slanted_triangle.v[2][0]);
    const double want = (p1.value(i) * x).integrate(2, slanted_triangle.measure());
    for (int j = 0; j < 6; ++j) EXPECT_NEAR(m[i * 6 + j], want, rule_tol);
  }
  trees_free(t);
  trees_free(free_term);
}

TEST_F(Integrands, TermsBroadcastScalarsAndRefuseOtherNodes) {
  on(basisfun_code::tri3, slanted_triangle);
  const double a = slanted_triangle.measure();
  double v[20];
  // 2 - integral(1) + square(integral(x))... a scalar stands for every entry.
  trees* plain = num(2);
  treeval_vol_galerkin(problem_, v, plain, point_, basisfun_code::tri3);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[i], 2 * a, rule_tol);
  trees* mixed = sub(num(2), op1(O::negateop, integral(num(3))));
  treeval_vol_galerkin(problem_, v, mixed, point_, basisfun_code::tri3);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[i], 2 * a + a, rule_tol);
  // Two labels add entry by entry: the derivatives of the test functions sum to zero.
  trees* grads = add(integral(num(1), 1), integral(num(1), 2));
  treeval_vol_galerkin(problem_, v, grads, point_, basisfun_code::tri3);
  EXPECT_NEAR(v[0] + v[1] + v[2], 0, rule_tol);
  // Basis code 0 tests with the constant 1: the cell integral of the integrand.
  trees* constraint = integral(X());
  ASSERT_EQ(treeval_vol_galerkin(problem_, v, constraint, point_, basisfun_code::no_basis), 1);
  EXPECT_NEAR(v[0], a * (0.3 + 2.1 + 0.7) / 3, rule_tol);
  trees* product = at(4, mul(num(2), integral(num(1))));
  EXPECT_EQ(script_error(
                [&] { treeval_vol_galerkin(problem_, v, product, point_, basisfun_code::tri3); }),
            std::string("Line 4 ERROR: ILLEGAL OPERATOR: ") + trees_opname(O::mulop));
  trees* bad_label = integral(num(1), 4);
  EXPECT_EQ(fatal_message(
                [&] { treeval_vol_galerkin(problem_, v, bad_label, point_, basisfun_code::tri3); }),
            "ARRAY MISMATCH IN treeval_vol_galerkin");
  double m[9];
  EXPECT_EQ(fatal_message([&] {
              treeval_vol_jacobian(problem_, m, bad_label, point_, basisfun_code::tri3,
                                   basisfun_code::tri3);
            }),
            "MATRIX MISMATCH IN treeval_vol_jacobian");
  trees* second = integral(num(1), 1);
  second->dlabel[1] = 1;
  EXPECT_EQ(fatal_message(
                [&] { treeval_vol_galerkin(problem_, v, second, point_, basisfun_code::tri3); }),
            "HIGH-ORDER BASIS IN basis_tab");
  for (trees* t : {plain, mixed, grads, constraint, product, bad_label, second}) trees_free(t);
}

// ---- Sides -------------------------------------------------------------------------------

TEST_F(Integrands, SidesOfTheUnitRightTriangle) {
  struct row {
    const simplex* K;
    uint8_t side;
    double measure, nx, ny;
  };
  // Vertices (1,0), (0,1), (0,0); side s opposite vertex s. Listed the other way round
  // the cell is clockwise and its normals must still point out.
  const simplex swapped{2, {{0, 1, 0}, {1, 0, 0}, {0, 0, 0}}};
  const row rows[] = {{&unit_triangle, 1, 1, -1, 0},
                      {&unit_triangle, 2, 1, 0, -1},
                      {&unit_triangle, 3, std::sqrt(2.0), 1, 1},
                      {&swapped, 1, 1, 0, -1},
                      {&swapped, 2, 1, -1, 0},
                      {&swapped, 3, std::sqrt(2.0), 1, 1}};
  for (const row& r : rows) {
    on(basisfun_code::tri3, *r.K);
    const elements_work& w = cell_.work;
    EXPECT_NEAR(surf2(0, w, r.side), r.measure, 1e-15) << int{r.side};
    EXPECT_NEAR(surf2(1, w, r.side), r.nx, 1e-15) << int{r.side};
    EXPECT_NEAR(surf2(2, w, r.side), r.ny, 1e-15) << int{r.side};
    point_.side = r.side;
    trees* one = num(1);
    EXPECT_NEAR(treeval_surf_integrate(problem_, one, point_), r.measure, rule_tol) << int{r.side};
    trees_free(one);
  }
  EXPECT_EQ(surf2(0, cell_.work, 4), 0);
  EXPECT_EQ(surf2(3, cell_.work, 1), 0);
}

TEST_F(Integrands, FacesOfTheReferenceTetrahedron) {
  on(basisfun_code::tet4, unit_tetrahedron);
  // Face s opposite vertex s: three faces in the coordinate planes, the fourth slanted.
  const double want[4][4] = {
      {0.5, -0.5, 0, 0}, {0.5, 0, -0.5, 0}, {0.5, 0, 0, -0.5}, {std::sqrt(3.0) / 2, 0.5, 0.5, 0.5}};
  for (uint8_t s = 1; s <= 4; ++s) {
    for (uint8_t sel = 0; sel <= 3; ++sel)
      EXPECT_NEAR(surf3(sel, cell_.work, s), want[s - 1][sel], 1e-15) << int{s} << " " << int{sel};
    point_.side = s;
    trees* one = num(1);
    EXPECT_NEAR(treeval_surf_integrate(problem_, one, point_), want[s - 1][0], rule_tol) << int{s};
    trees_free(one);
  }
}

TEST_F(Integrands, NormalsPointOutAndCloseUpOnAnyCell) {
  const simplex* cells[] = {&slanted_triangle, &clockwise_triangle, &slanted_tetrahedron,
                            &mirrored_tetrahedron};
  for (const simplex* K : cells) {
    on(K->d == 2 ? basisfun_code::tri3 : basisfun_code::tet4, *K);
    std::array<double, 3> centroid{}, total{};
    for (const auto& p : K->v)
      for (size_t i = 0; i < 3; ++i) centroid[i] += p[i] / (K->d + 1);
    for (int s = 1; s <= K->d + 1; ++s) {
      std::array<double, 3> n{}, face{};
      for (int i = 0; i < K->d; ++i)
        n[static_cast<size_t>(i)] = treeval_side_factor(problem_, static_cast<uint8_t>(i + 1),
                                                        cell_.work, static_cast<uint8_t>(s));
      for (int j = 0; j <= K->d; ++j)
        if (j != s - 1)
          for (size_t i = 0; i < 3; ++i) face[i] += K->v[static_cast<size_t>(j)][i] / K->d;
      double out = 0, len = 0;
      for (size_t i = 0; i < 3; ++i) {
        out += n[i] * (face[i] - centroid[i]);
        len += n[i] * n[i];
        total[i] += n[i];
      }
      EXPECT_GT(out, 0) << "side " << s;
      EXPECT_NEAR(std::sqrt(len),
                  treeval_side_factor(problem_, 0, cell_.work, static_cast<uint8_t>(s)), rule_tol);
    }
    for (double t : total) EXPECT_NEAR(t, 0, rule_tol);
  }
}

// The divergence theorem ties the volume weight to the side factors: the cell integral of
// d(xy)/dx = y equals the sum over sides of xy n_x, here through the residual forms with
// the test functions summed away (they sum to 1), on straight and bent cells.
TEST_F(Integrands, VolumeAndSideFormsMeetInTheDivergenceTheorem) {
  struct row {
    basisfun_code code;
    const simplex* K;
    int bent;
    std::array<double, 3> shift;
  };
  const row rows[] = {{basisfun_code::tri6, &slanted_triangle, 0, {0, 0, 0}},
                      {basisfun_code::tri6, &unit_triangle, 6, {0.15, 0.1, 0}},
                      {basisfun_code::tri6, &clockwise_triangle, 5, {-0.1, 0.05, 0}},
                      {basisfun_code::tet4, &slanted_tetrahedron, 0, {0, 0, 0}},
                      {basisfun_code::tet10, &mirrored_tetrahedron, 0, {0, 0, 0}}};
  for (const row& r : rows) {
    on(r.code, *r.K, r.bent, r.shift);
    trees* vol = integral(Y());
    trees* side = bintegral(mul(X(), Y()), 1);
    double v[20];
    point_.side = 0;
    treeval_vol_galerkin(problem_, v, vol, point_, r.code);
    double left = 0, right = 0, closed[3] = {0, 0, 0};
    for (int k = 0; k < n_; ++k) left += v[k];
    for (uint8_t s = 1; s <= r.K->d + 1; ++s) {
      point_.side = s;
      treeval_surf_galerkin(problem_, v, side, point_, r.code);
      for (int k = 0; k < n_; ++k) right += v[k];
      // The closed boundary: the normal integrates to zero component by component.
      for (int a = 1; a <= r.K->d; ++a) {
        trees* n = bintegral(num(1), a);
        treeval_surf_galerkin(problem_, v, n, point_, r.code);
        for (int k = 0; k < n_; ++k) closed[a - 1] += v[k];
        trees_free(n);
      }
    }
    EXPECT_NEAR(left, right, rule_tol) << basisfun_names + 8 * basisfun_index(r.code);
    for (double c : closed) EXPECT_NEAR(c, 0, rule_tol);
    trees_free(vol);
    trees_free(side);
  }
}

}  // namespace
