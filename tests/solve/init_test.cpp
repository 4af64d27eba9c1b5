// Initial values: the expressions at every node, the value conditions of a time-dependent
// problem, the initial refinement's stopping rules with a refiner of the test's own, the
// edge-node smoothing checked against the nodes' places, its refusal on another basis,
// a later stage, and the trial modes of an eigenvalue problem.
#include "solve/init.h"
#include "assembly/sysdat.h"
#include "graphics/windat.h"

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "assembly/assembly_fixture.h"
#include "assembly/buildeq.h"
#include "assembly/coupling.h"
#include "domain/dtable.h"
#include "mesh/mesh_fixture.h"
#include "mesh/refine2.h"
#include "solve/observer.h"
#include "solve/solvdat.h"
#include "symbolic/bcs.h"
#include "symbolic/eqns.h"
#include "symbolic/tree_build.h"
#include "symbolic/treemods_util.h"

namespace {

using namespace tb;
using O = trees_op;

// What the test's refiner was asked and did.
struct refiner_log {
  int calls = 0;
  double split = 0, merge = 0;
  int32_t node_limit = 0;
  uint8_t merging = 9;
  bool values_are_the_table = false;
  std::vector<double> max_errors;
  std::vector<double> first_errors;                  // every cell's error at the first call
  std::vector<std::array<double, 6>> first_corners;  // and its corners x1, y1, x2, ...
};
refiner_log seen;

// Splits every live three-node cell at its centroid, carrying each listed vector to the
// new node as the mean of the cell's vertices.
int32_t split_all(pde* problem, meshes& mesh, double split, double merge, int32_t node_limit,
                  vectorvd& values, uint8_t merging) {
  ++seen.calls;
  seen.split = split;
  seen.merge = merge;
  seen.node_limit = node_limit;
  seen.merging = merging;
  seen.values_are_the_table = &values == &problem->solv->refs;
  double worst = 0;
  const int32_t cells = mesh.cells.count;
  if (seen.calls == 1)
    for (int32_t c = 1; c <= cells; ++c) {
      seen.first_errors.push_back(mesh.cells(c).error);
      std::array<double, 6> p{};
      for (int i = 0; i < 3; ++i) {
        p[2 * i] = mesh.nodes(mesh.cells(c).nodes(i + 1)).x;
        p[2 * i + 1] = mesh.nodes(mesh.cells(c).nodes(i + 1)).y;
      }
      seen.first_corners.push_back(p);
    }
  for (int32_t c = 1; c <= cells; ++c) {
    if (mesh.cells(c).alive == 0) continue;
    worst = std::max(worst, mesh.cells(c).error);
    const int32_t k[3] = {mesh.cells(c).nodes(1), mesh.cells(c).nodes(2), mesh.cells(c).nodes(3)};
    double x = 0, y = 0;
    for (int32_t v : k) {
      x += mesh.nodes(v).x / 3;
      y += mesh.nodes(v).y / 3;
    }
    const int32_t node = mfix::add_node(mesh, x, y);
    for (int32_t r = 1; r <= values.length; ++r) {
      vectord& u = *values(r);
      if (u.length == 0) continue;
      vectord_resize(u, node, node);
      u(node) = (u(k[0]) + u(k[1]) + u(k[2])) / 3;
    }
    refine2_radial_split_tri3(mesh, c, node);
  }
  seen.max_errors.push_back(worst);
  return cells;
}

struct message_log {
  int count = 0;
  std::string text, title;
};
message_log shown;

// The observer of a run: it records the messages shown.
const solve_observer watching = [] {
  solve_observer o{};
  o.message = [](pde*, const char* text, const char* title) {
    ++shown.count;
    shown.text = text;
    shown.title = title;
  };
  return o;
}();

class Init : public AssemblyTest {
 protected:
  void SetUp() override {
    solvdat_register_part();
    AssemblyTest::SetUp();
    seen = refiner_log{};
    shown = message_log{};
    init_set_refiner(split_all);
    problem_->stage = 1;
    problem_->sys->opt.errlim = 1e-4;
    problem_->solv->opt.initgridlimit = 5;
    problem_->solv->opt.nodelimit = 500000;
    problem_->solv->opt.regrid = 1;
    problem_->solv->opt.smoothinit = 0;
  }
  void TearDown() override {
    init_set_refiner(nullptr);
    pdedat_batch_mode = 0;
    AssemblyTest::TearDown();
  }

  // n variables with u_t = div grad u (time-dependent) or div grad u = 0 and the given
  // initial values; analysed, with the solution and the all-vector table sized as the
  // sizes step sizes them.
  void problem(std::vector<trees*> initials, bool timedep) {
    const uint16_t n = static_cast<uint16_t>(initials.size());
    variables(n);
    problem_->timedep = timedep ? 1 : 0;
    vectorb_resize(problem_->decl.eqntime, n, n);
    for (uint16_t v = 1; v <= n; ++v) {
      problem_->decl.eqntime(v) = timedep ? 1 : 0;
      trees* space = op1(O::vdiv, op1(O::grad, var(v)));
      equation(v, timedep ? sub(derivative(var(v), 4), space) : space);
      eqns_define_initial(defs().initials, v, initials[v - 1]);
    }
    buildeq_analyze_eq(problem_);
    problem_->order = rule_order_;
    coupling_set_rules(problem_);
    vector2d_resize(problem_->solution, n, n);
    vectorvd_resize(problem_->solv->refs, n, n);
    for (int v = 1; v <= n; ++v) problem_->solv->refs(v) = &problem_->solution(v);
  }

  // Edge 1 carries u = value on every node of the unit square's boundary.
  void boundary_value(trees* value) {
    const uint16_t e = dtable_append(dom().edges, "EDGE");
    bcs& table = defs().conditions;
    const int32_t k = bcs_new_bc(table);
    bcs_define_bc(table, k, value, bcs_value, 1);
    vectorn combo{};
    vectorn_resize(combo, 1, 1);
    combo(1) = static_cast<uint16_t>(k);
    dom().edges(e).bc = bcs_make_bctag(table, combo);
    dom().edges(e).left = 1;
    vectorn_free(combo);
    for (int32_t k2 = 1; k2 <= mesh().nodes.count; ++k2) {
      meshes_node& node = mesh().nodes(k2);
      if (on_boundary(node)) {
        node.kind = meshes_edge;
        node.number = e;
      }
    }
  }
  static bool on_boundary(const meshes_node& n) {
    return n.x == 0 || n.y == 0 || n.x == 1 || n.y == 1;
  }

  double u(int v, int32_t k) { return problem_->solution(v)(k); }

  uint16_t rule_order_ = 1;  // the order the quadrature rules are chosen for
};

double wave(double x, double y) {
  return std::sin(3 * std::numbers::pi * x) * std::sin(2 * std::numbers::pi * y);
}
trees* wave_tree() {
  const double pi = std::numbers::pi;
  return mul(op1(O::sinf, mul(num(3 * pi), X())), op1(O::sinf, mul(num(2 * pi), Y())));
}

}  // namespace

TEST_F(Init, ASteadyProblemTakesTheExpressionsAtEveryNodeOnce) {
  mfix::grid_tri3(mesh(), 4, 0.3, 3);
  problem({add(add(op1(O::square, X()), mul(num(2), Y())), T()), wave_tree()}, false);
  problem_->solv->opt.smoothinit = 1;
  init_initial_val(problem_, 0.5, watching);
  for (int32_t k = 1; k <= mesh().nodes.count; ++k) {
    const meshes_node& n = mesh().nodes(k);
    EXPECT_NEAR(u(1, k), n.x * n.x + 2 * n.y + 0.5, 1e-14) << k;
    EXPECT_NEAR(u(2, k), wave(n.x, n.y), 1e-14) << k;
  }
  EXPECT_EQ(seen.calls, 0) << "a steady problem is never refined, whatever REGRID says";
  EXPECT_EQ(problem_->solv->opt.smoothinit, 1) << "a linear basis leaves SMOOTHINIT alone";
  EXPECT_EQ(shown.count, 0);
  for (int i = 1; i <= display_max_lines; ++i)
    EXPECT_EQ(problem_->win->pad.line[i].kind, display_none);
}

TEST_F(Init, ALaterStageKeepsItsValues) {
  mfix::grid_tri3(mesh(), 2, 0.0, 1);
  problem({X()}, true);
  vectord_resize(problem_->solution(1), mesh().nodes.count, mesh().nodes.count);
  vectord_copyto(problem_->solution(1), 7.0);
  problem_->stage = 2;
  init_initial_val(problem_, 0.0, watching);
  for (int32_t k = 1; k <= mesh().nodes.count; ++k) EXPECT_EQ(u(1, k), 7.0);
  EXPECT_EQ(seen.calls, 0);
}

TEST_F(Init, ATimeDependentProblemTakesItsValueConditions) {
  // A linear value is resolved by three-node cells in the first pass.
  mfix::grid_tri3(mesh(), 3, 0.2, 5);
  problem({add(X(), num(1))}, true);
  init_initial_val(problem_, 0.0, watching);
  EXPECT_EQ(seen.calls, 0);
  TearDown();
  SetUp();
  // u = 5 on the boundary: imposed on the values (no refinement here, which the conflict
  // with x + 1 along the boundary would ask for).
  mfix::grid_tri3(mesh(), 3, 0.2, 5);
  boundary_value(num(5));
  problem({add(X(), num(1))}, true);
  problem_->solv->opt.regrid = 0;
  init_initial_val(problem_, 0.0, watching);
  for (int32_t k = 1; k <= mesh().nodes.count; ++k) {
    const meshes_node& n = mesh().nodes(k);
    EXPECT_NEAR(u(1, k), on_boundary(n) ? 5.0 : n.x + 1, 1e-14) << k;
  }
}

// The initial refinement on a 3 x 3-node grid (8 cells) whose every pass splits every
// cell in three: 9, 17, 41, 113 nodes.
TEST_F(Init, TheInitialRefinementStopsAtEachOfItsLimits) {
  struct limit_case {
    const char* what;
    uint16_t gridlimit;
    int32_t nodelimit;
    uint8_t regrid, stop;
    int calls;
    int32_t nodes;
    bool evaluated_last;  // the last mesh's nodes hold the expression itself
  };
  const limit_case cases[] = {
      {"INITGRIDLIMIT 2", 2, 500000, 1, 0, 2, 41, false},
      {"INITGRIDLIMIT 0", 0, 500000, 1, 0, 0, 9, true},
      {"NODELIMIT 30", 10, 30, 1, 0, 2, 41, true},
      {"ten times the nodes", 10, 500000, 1, 0, 3, 113, true},
      {"REGRID off", 10, 500000, 0, 0, 0, 9, true},
      {"a stop request", 10, 500000, 1, 1, 0, 9, true},
  };
  for (const limit_case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    mfix::grid_tri3(mesh(), 2, 0.0, 1);
    problem({wave_tree()}, true);
    problem_->solv->opt.initgridlimit = c.gridlimit;
    problem_->solv->opt.nodelimit = c.nodelimit;
    problem_->solv->opt.regrid = c.regrid;
    problem_->stop = c.stop;
    init_initial_val(problem_, 0.0, watching);
    EXPECT_EQ(seen.calls, c.calls);
    EXPECT_EQ(mesh().nodes.count, c.nodes);
    ASSERT_EQ(problem_->solution(1).length, c.nodes);
    double off = 0;
    for (int32_t k = 1; k <= c.nodes; ++k)
      off = std::max(off, std::fabs(u(1, k) - wave(mesh().nodes(k).x, mesh().nodes(k).y)));
    if (c.evaluated_last)
      EXPECT_LT(off, 1e-14);
    else
      EXPECT_GT(off, 0.01) << "the last refinement's new nodes hold the carried values";
    if (c.calls > 0) {
      EXPECT_DOUBLE_EQ(seen.split, problem_->sys->opt.errlim);
      EXPECT_DOUBLE_EQ(seen.merge, problem_->sys->opt.errlim);
      EXPECT_EQ(seen.node_limit, c.nodelimit);
      EXPECT_EQ(seen.merging, 0);
      EXPECT_TRUE(seen.values_are_the_table);
      for (double e : seen.max_errors) EXPECT_GT(e, problem_->sys->opt.errlim);
    }
  }
}

// u0 = x^2 on three-node cells, with a rule exact for its fourth powers: each cell's error
// is |d| / a with d the difference of the integrals of u0^2 and of its interpolant squared,
// a = sqrt(max(sum of the first integrals squared, sum of d^2) / cells). A second variable
// whose value is 0 everywhere changes nothing.
TEST_F(Init, TheCellErrorsCompareTheSquaredValuesWithTheirInterpolant) {
  for (int vars : {1, 2}) {
    SCOPED_TRACE(vars);
    TearDown();
    SetUp();
    mfix::grid_tri3(mesh(), 3, 0.25, 8);
    std::vector<trees*> initials = {op1(O::square, X())};
    if (vars == 2) initials.push_back(num(0));
    rule_order_ = 2;
    problem(initials, true);
    problem_->solv->opt.initgridlimit = 1;
    init_initial_val(problem_, 0.0, watching);
    ASSERT_EQ(seen.calls, 1);
    // Over a triangle of area A: the integral of (sum c_i L_i)^k is 2A k!/(k+2)! times the
    // complete symmetric polynomial of degree k in c.
    auto h = [](int k, const double c[3]) {
      double s = 0;
      for (int a = 0; a <= k; ++a)
        for (int b = 0; a + b <= k; ++b)
          s += std::pow(c[0], a) * std::pow(c[1], b) * std::pow(c[2], k - a - b);
      return s;
    };
    const int32_t cells = static_cast<int32_t>(seen.first_errors.size());
    std::vector<double> d;
    double sum_i0 = 0, sum_d = 0;
    for (int32_t c = 1; c <= cells; ++c) {
      const std::array<double, 6>& p = seen.first_corners[static_cast<size_t>(c - 1)];
      double x[3], y[3], u0[3];
      for (int i = 0; i < 3; ++i) {
        x[i] = p[2 * i];
        y[i] = p[2 * i + 1];
        u0[i] = x[i] * x[i];
      }
      const double area =
          std::fabs((x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0])) / 2;
      const double i0 = 2 * area * 24.0 / 720.0 * h(4, x), i1 = 2 * area * 2.0 / 24.0 * h(2, u0);
      d.push_back(i0 - i1);
      sum_i0 += i0 * i0;
      sum_d += (i0 - i1) * (i0 - i1);
    }
    const double a = std::sqrt(std::max(sum_i0, sum_d) / cells);
    for (int32_t c = 1; c <= cells; ++c)
      EXPECT_NEAR(seen.first_errors[static_cast<size_t>(c - 1)],
                  std::fabs(d[static_cast<size_t>(c - 1)]) / a, 1e-12)
          << c;
  }
}

// One cell of each smoothed basis with distinct values at its nodes: every edge node
// against the formula on the vertices found by the nodes' places, not by their numbers.
TEST_F(Init, TheSmoothingOfEachBasisFollowsItsEdges) {
  struct basis_case {
    basisfun_code basis;
    std::vector<std::array<double, 3>> corners;
  };
  const basis_case cases[] = {
      {basisfun_code::tri6, {{0, 0, 0}, {2, 0.5, 0}, {0.4, 1.7, 0}}},
      {basisfun_code::tri9, {{0, 0, 0}, {2, 0.5, 0}, {0.4, 1.7, 0}}},
      {basisfun_code::tet10, {{0, 0, 0}, {1.5, 0.2, 0}, {0.3, 1.4, 0.1}, {0.2, 0.4, 1.3}}},
  };
  for (const basis_case& c : cases) {
    SCOPED_TRACE(basisfun_names[basisfun_index(c.basis)]);
    TearDown();
    SetUp();
    variables(2);
    std::vector<int32_t> corners;
    for (const auto& p : c.corners) corners.push_back(mfix::add_node(mesh(), p[0], p[1], p[2]));
    mfix::add_cell(mesh(), c.basis, mfix::straight_nodes(mesh(), c.basis, corners));
    mesh().basis = c.basis;
    const int32_t n = mesh().nodes.count;
    vector2d_resize(problem_->solution, 2, 2);
    std::vector<std::vector<double>> before(3, std::vector<double>(static_cast<size_t>(n) + 1));
    for (int v = 1; v <= 2; ++v) {
      vectord_resize(problem_->solution(v), n, n);
      for (int32_t k = 1; k <= n; ++k)
        before[v][k] = problem_->solution(v)(k) = std::sin(1.3 * k + v) + 0.1 * k * v;
    }
    problem_->solv->opt.smoothinit = 1;
    smoothinit(problem_, watching);
    auto at = [&](int32_t k) {
      const meshes_node& p = mesh().nodes(k);
      return std::array<double, 3>{p.x, p.y, p.z};
    };
    auto node_at = [&](const std::array<double, 3>& want) {
      for (int32_t k = 1; k <= n; ++k) {
        std::array<double, 3> p = at(k);
        if (std::fabs(p[0] - want[0]) + std::fabs(p[1] - want[1]) + std::fabs(p[2] - want[2]) <
            1e-12)
          return k;
      }
      return int32_t{0};
    };
    const int32_t nv = static_cast<int32_t>(corners.size());
    int checked = 0;
    for (int v = 1; v <= 2; ++v)
      for (int32_t a = 1; a <= nv; ++a)
        for (int32_t b = a + 1; b <= nv; ++b) {
          std::array<double, 3> pa = at(a), pb = at(b), mid, third, two_thirds;
          for (int i = 0; i < 3; ++i) {
            mid[i] = (pa[i] + pb[i]) / 2;
            third[i] = (2 * pa[i] + pb[i]) / 3;
            two_thirds[i] = (pa[i] + 2 * pb[i]) / 3;
          }
          const double ua = before[v][a], ub = before[v][b];
          if (c.basis == basisfun_code::tri9) {
            const int32_t p = node_at(third), q = node_at(two_thirds);
            ASSERT_TRUE(p != 0 && q != 0);
            const double up = before[v][p], uq = before[v][q];
            EXPECT_NEAR(u(v, p), 0.25 * ua + 0.5 * up + 0.25 * uq, 1e-15);
            EXPECT_NEAR(u(v, q), 0.25 * up + 0.5 * uq + 0.25 * ub, 1e-15);
            checked += 2;
          } else {
            const int32_t m = node_at(mid);
            ASSERT_NE(m, 0);
            EXPECT_NEAR(u(v, m), 0.25 * ua + 0.5 * before[v][m] + 0.25 * ub, 1e-15);
            ++checked;
          }
        }
    EXPECT_EQ(checked, 2 * (n - nv)) << "every edge node smoothed";
    for (int v = 1; v <= 2; ++v)
      for (int32_t k = 1; k <= nv; ++k) EXPECT_EQ(u(v, k), before[v][k]) << "vertices keep theirs";
    EXPECT_EQ(problem_->solv->opt.smoothinit, 1);
    EXPECT_EQ(shown.count, 0);
  }
}

// u0 = x^2 on two six-node cells: their interpolant is exact, so without SMOOTHINIT nothing
// is refined; the smoothing pulls every edge node whose edge runs along x off the parabola,
// by (x_a - x_b)^2 / 8 on the first pass, and the refinement judges those values. The run
// starts from the very values judged: they are not smoothed a second time.
TEST_F(Init, TheRefinementJudgesTheSmoothedValuesTheRunStartsFrom) {
  for (int smooth : {0, 1}) {
    SCOPED_TRACE(smooth != 0 ? "SMOOTHINIT" : "no smoothing");
    TearDown();
    SetUp();
    static std::vector<double> judged;
    judged.clear();
    init_set_refiner([](pde* problem, meshes&, double, double, int32_t, vectorvd&, uint8_t) {
      const vectord& u = problem->solution(1);
      judged.assign(u.data, u.data + u.length);
      return int32_t{0};
    });
    const int32_t a = mfix::add_node(mesh(), 0, 0), b = mfix::add_node(mesh(), 1, 0),
                  c = mfix::add_node(mesh(), 0, 1), d = mfix::add_node(mesh(), 1, 1);
    std::vector<int32_t> first = mfix::straight_nodes(mesh(), basisfun_code::tri6, {a, b, c});
    mfix::add_cell(mesh(), basisfun_code::tri6, first);
    const int32_t m6 = mfix::add_node(mesh(), 1, 0.5), m4 = mfix::add_node(mesh(), 0.5, 1);
    mfix::add_cell(mesh(), basisfun_code::tri6, {b, d, c, m4, first[3], m6});
    mfix::link_nabors(mesh());
    mesh().basis = basisfun_code::tri6;
    problem_->basis = static_cast<uint8_t>(basisfun_index(basisfun_code::tri6));
    rule_order_ = 2;
    problem({op1(O::square, X())}, true);
    problem_->solv->opt.smoothinit = static_cast<uint8_t>(smooth);
    init_initial_val(problem_, 0.0, watching);
    const int32_t n = mesh().nodes.count;
    if (smooth == 0) {
      EXPECT_TRUE(judged.empty()) << "an exact interpolant needs no refinement";
      continue;
    }
    ASSERT_EQ(judged.size(), static_cast<size_t>(n)) << "the smoothed values are off the parabola";
    double pulled = 0;
    for (int32_t k = 1; k <= n; ++k) {
      EXPECT_EQ(u(1, k), judged[static_cast<size_t>(k - 1)]) << "node " << k;
      pulled = std::max(pulled, u(1, k) - mesh().nodes(k).x * mesh().nodes(k).x);
    }
    // The node on the edge from (1, 0) to (0, 1) is pulled by 1/8 in the first cell and by
    // 1/16 more in the second: 0.4375 where the parabola has 0.25.
    EXPECT_NEAR(pulled, 0.1875, 1e-12);
  }
}

TEST_F(Init, ANodeSharedByTwoCellsIsSmoothedTwice) {
  variables(1);
  const int32_t a = mfix::add_node(mesh(), 0, 0), b = mfix::add_node(mesh(), 1, 0),
                c = mfix::add_node(mesh(), 0, 1), d = mfix::add_node(mesh(), 1, 1);
  std::vector<int32_t> first = mfix::straight_nodes(mesh(), basisfun_code::tri6, {a, b, c});
  mfix::add_cell(mesh(), basisfun_code::tri6, first);
  // The second cell reuses the first one's node on b-c (its node 5 sits between c and b).
  const int32_t shared = first[3];
  const int32_t m6 = mfix::add_node(mesh(), 1, 0.5), m4 = mfix::add_node(mesh(), 0.5, 1);
  mfix::add_cell(mesh(), basisfun_code::tri6, {b, d, c, m4, shared, m6});
  mesh().basis = basisfun_code::tri6;
  const int32_t n = mesh().nodes.count;
  vector2d_resize(problem_->solution, 1, 1);
  vectord_resize(problem_->solution(1), n, n);
  for (int32_t k = 1; k <= n; ++k) problem_->solution(1)(k) = k * k;
  const double ub = b * b, uc = c * c, um = shared * shared;
  smoothinit(problem_, watching);
  const double once = 0.25 * ub + 0.5 * um + 0.25 * uc;
  EXPECT_NEAR(u(1, shared), 0.25 * uc + 0.5 * once + 0.25 * ub, 1e-13);
}

TEST_F(Init, AnotherBasisWarnsOutsideBatchAndSwitchesSmoothingOff) {
  for (int batch : {0, 1}) {
    SCOPED_TRACE(batch != 0 ? "batch" : "interactive");
    TearDown();
    SetUp();
    pdedat_batch_mode = static_cast<uint8_t>(batch);
    variables(1);
    std::vector<int32_t> corners = {mfix::add_node(mesh(), 0, 0), mfix::add_node(mesh(), 1, 0),
                                    mfix::add_node(mesh(), 0, 1)};
    mfix::add_cell(mesh(), basisfun_code::tri10,
                   mfix::straight_nodes(mesh(), basisfun_code::tri10, corners));
    mesh().basis = basisfun_code::tri10;
    const int32_t n = mesh().nodes.count;
    vector2d_resize(problem_->solution, 1, 1);
    vectord_resize(problem_->solution(1), n, n);
    for (int32_t k = 1; k <= n; ++k) problem_->solution(1)(k) = k;
    problem_->solv->opt.smoothinit = 1;
    smoothinit(problem_, watching);
    EXPECT_EQ(problem_->solv->opt.smoothinit, 0);
    for (int32_t k = 1; k <= n; ++k) EXPECT_EQ(u(1, k), k);
    if (batch == 0) {
      EXPECT_EQ(shown.count, 1);
      EXPECT_EQ(shown.text, "SMOOTHINIT is not implented for cubic basis.\nRequest Ignored.");
      EXPECT_EQ(shown.title, "Warning");
    } else {
      EXPECT_EQ(shown.count, 0);
    }
  }
}

TEST_F(Init, TrialModesAreSineProductsOrOneRandomValuePerNode) {
  for (int trig : {1, 0}) {
    SCOPED_TRACE(trig != 0 ? "TRIGINIT" : "random");
    TearDown();
    SetUp();
    variables(2);
    mfix::grid_tri3(mesh(), 4, 0.2, 9);
    problem_->eigen = 1;
    problem_->solv->opt.triginit = static_cast<uint8_t>(trig);
    bounds& box = dom().bound;
    box.xmin = -0.5, box.xmax = 1.5, box.ymin = 0.0, box.ymax = 1.0;
    const int32_t modes = 3;
    vectord_resize(problem_->eigenvalues, 0, modes);
    vector3d_resize(problem_->eigvecs, modes, modes);
    for (int32_t m = 1; m <= modes; ++m) vector2d_resize(problem_->eigvecs(m), 2, 2);
    init_initial_val(problem_, 0.0, watching);
    const int32_t n = mesh().nodes.count;
    for (int32_t m = 1; m <= modes; ++m) {
      EXPECT_EQ(problem_->eigenvalues.data[m - 1], 1.0);
      const vector2d& set = problem_->eigvecs(m);
      ASSERT_EQ(set(1).length, n);
      ASSERT_EQ(set(2).length, n);
      double lo = 1, hi = 0;
      for (int32_t k = 1; k <= n; ++k) {
        const meshes_node& p = mesh().nodes(k);
        EXPECT_EQ(set(1)(k), set(2)(k)) << "every variable alike";
        if (trig != 0) {
          const double h = std::numbers::pi / 2;
          EXPECT_NEAR(set(1)(k), std::sin(m * h * (p.x + 0.5) / 2.0) * std::sin(m * h * p.y / 1.0),
                      1e-14);
        } else {
          lo = std::min(lo, set(1)(k));
          hi = std::max(hi, set(1)(k));
        }
      }
      if (trig == 0) {
        EXPECT_GE(lo, 0.0);
        EXPECT_LT(hi, 1.0);
        EXPECT_LT(lo, hi) << "one draw per node";
      }
    }
    EXPECT_EQ(problem_->eigenvalues.length, 0) << "no eigenvalue found yet";
  }
}
