// The equation builder over whole problems: the trees each equation, condition, constraint
// and initial value gets per region, the flags the analysis raises and lowers, and its
// script errors.
#include "assembly/buildeq.h"

#include "assembly/cellint.h"
#include "assembly/sysdat.h"
#include "assembly_fixture.h"
#include "domain/dominpde.h"
#include "domain/regions.h"
#include "mesh/mesh_fixture.h"
#include "symbolic/bcs.h"
#include "symbolic/constrn.h"
#include "symbolic/symdat.h"
#include "symbolic/treemods_util.h"

#include <functional>

namespace {

using namespace tb;
using O = trees_op;

// The text with the basis function of variable v written phi<v>.
void as_basis(trees* t) {
  if (t->opcode == O::febasis) {
    t->opcode = O::varble;
    t->index = 90 + t->index;
    return;
  }
  if (t->group == trees_group::leafop) return;
  for (int k = 1; k <= t->nargs && k <= 3; ++k)
    if (t->slot[k] != nullptr) as_basis(t->slot[k]);
}
std::string jtext(const trees* t) {
  if (t == nullptr) return "(none)";
  trees* c = trees_copy(t);
  as_basis(c);
  std::string s = text(c);
  trees_free(c);
  return s;
}

class BuildEq : public AssemblyTest {
 protected:
  eqns_rec& eq(int32_t e) { return defs().equations.at(e); }
  trees* jac(int32_t e, int kind, int32_t r, int32_t j) { return eq(e).nested[kind][r][j]; }
  // Regions 1 .. n of the domain, each included unless listed in excluded.
  void regions(int n, std::initializer_list<int> excluded = {}) {
    for (int r = 1; r <= n; ++r) {
      uint8_t type = regions_include;
      for (int x : excluded)
        if (x == r) type = regions_exclude;
      regions_new_region(dom().regions, type, 0, 0);
    }
  }
};

// div(k grad v) + s
trees* poisson(double k, double s, int v = 1) {
  return add(op1(O::vdiv, mul(num(k), op1(O::grad, var(v)))), num(s));
}

TEST_F(BuildEq, PoissonGetsItsWeakFormInEveryRegion) {
  regions(2);
  equation(1, poisson(2, 5));
  EXPECT_EQ(buildeq_analyze_eq(problem_), pdedat_state_solve);
  for (int r = 1; r <= 2; ++r) {
    // The weak form of div(2 grad u) + 5 = 0 is -int 2 grad u . grad w + int 5 w = 0, and the
    // builder stores G = volume part of the unknown side, f = minus the rest.
    EXPECT_EQ(text(eq(1).vectors.source_trees[r]), "INTEGRAL(-5)") << r;
    EXPECT_EQ(text(eq(1).vectors.galerkin_trees[r]), "-(INTEGRAL(2*u.X)+INTEGRAL(2*u.Y))");
    EXPECT_EQ(jtext(jac(1, buildeq_galerkin_jacobians, r, 1)),
              "-(INTEGRAL(2*u94.X)+INTEGRAL(2*u94.Y))");
  }
  EXPECT_EQ(problem_->sys->opt.symmetric, 1);
  EXPECT_EQ(problem_->sys->opt.nonlinear, 0);
  EXPECT_EQ(eq(1).vectors.time_trees.data, nullptr) << "a steady problem has no time trees";
}

TEST_F(BuildEq, PoissonIntegrandsOnOneCellMatchAHandComputation) {
  // The triangle (0,0) (1,0) (0,1), u = 1 + 3x - 2y. With phi = 1-x-y, x, y:
  // G_i = -int 2 grad u . grad phi_i = -2 (1/2) (3, -2) . grad phi_i = 1, -3, 2;
  // f_i = int -5 phi_i = -5/6 each.
  mfix::add_node(mesh(), 0, 0);
  mfix::add_node(mesh(), 1, 0);
  mfix::add_node(mesh(), 0, 1);
  mfix::add_cell(mesh(), basisfun_code::tri3, {1, 2, 3});
  equation(1, poisson(2, 5));
  buildeq_analyze_eq(problem_);
  vector2d values{};
  vector2d_resize(values, 1, 1);
  vectord_resize(values(1), 3, 3);
  values(1)(1) = 1;
  values(1)(2) = 4;
  values(1)(3) = -1;
  elements_context cell{};
  meshes_localize(mesh(), 1, cell, 1);
  treeval_point point{};
  point.cell = &cell;
  point.values = &values;
  double g[3], f[3];
  const uint8_t rule = cellint_rules_of(problem_).volume;
  ASSERT_EQ(cellint_galerkin(problem_, eq(1).vectors.galerkin_trees[1], point, rule, g), 3);
  cellint_galerkin(problem_, eq(1).vectors.source_trees[1], point, rule, f);
  const double want[3] = {1, -3, 2};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(g[i], want[i], 1e-13) << i;
    EXPECT_NEAR(f[i], -5.0 / 6.0, 1e-13) << i;
  }
  vector2d_free(values, 1);
}

TEST_F(BuildEq, FlagsFollowTheTermsFound) {
  struct row {
    const char* what;
    std::function<trees*()> equation;
    uint8_t symmetric, nonlinear;
  };
  const row rows[] = {
      {"diffusion", [] { return poisson(1, 1); }, 1, 0},
      {"first order", [] { return add(poisson(1, 0), mul(num(3), derivative(var(1), 1))); }, 0, 0},
      {"u du/dx", [] { return add(poisson(1, 0), mul(var(1), derivative(var(1), 1))); }, 0, 1},
      {"u squared", [] { return add(poisson(1, 0), op1(O::square, var(1))); }, 1, 1},
  };
  for (const row& c : rows) {
    problem_->sys->opt.symmetric = 1;
    problem_->sys->opt.nonlinear = 0;
    equation(1, c.equation());
    buildeq_analyze_eq(problem_);
    EXPECT_EQ(problem_->sys->opt.symmetric, c.symmetric) << c.what;
    EXPECT_EQ(problem_->sys->opt.nonlinear, c.nonlinear) << c.what;
  }
}

TEST_F(BuildEq, FirstPartsMovesFirstOrderTermsToTheSurface) {
  // d(a u)/dx with a = x + 1
  auto eqn = [] { return add(poisson(1, 0), derivative(mul(add(X(), num(1)), var(1)), 1)); };
  equation(1, eqn());
  buildeq_analyze_eq(problem_);
  // div F = w-weighted surface flux minus the volume term: B is plus the flux of grad u.
  EXPECT_EQ(text(eq(1).vectors.surface_trees[1]), "BINTEGRAL(u.X)+BINTEGRAL(u.Y)");
  problem_->sym->opt.firstparts = 1;
  equation(1, eqn());
  buildeq_analyze_eq(problem_);
  EXPECT_EQ(text(eq(1).vectors.surface_trees[1]), "BINTEGRAL((x+1)*u+u.X)+BINTEGRAL(u.Y)");
}

TEST_F(BuildEq, SimplexVariablesTakeTheLinearBasis) {
  variables(2);
  problem_->basis = static_cast<uint8_t>(basisfun_index(basisfun_code::tri6));
  problem_->decl.varorder(2) = 1;
  for (const char* name : {"U", "V"}) {
    strings s{};
    strings_copyto(s, name);
    strings_one_more(problem_->decl.varnames, s);
    strings_free(s);
  }
  equation(1, poisson(1, 0));
  equation(2, poisson(1, 0, 2));
  debug_file dbg;
  buildeq_analyze_eq(problem_);
  EXPECT_EQ(sym().varbasis(1), basisfun_index(basisfun_code::tri6));
  EXPECT_NE(dbg.text().find("ORDER(V) WAS 4 IS 4\n"), std::string::npos) << dbg.text();
  EXPECT_NE(dbg.text().find("ORDER(U) WAS 0 IS 5\n"), std::string::npos) << dbg.text();
  EXPECT_EQ(sym().varbasis(2), basisfun_index(basisfun_code::tri3));
  // The trial functions of each variable carry its own basis code.
  EXPECT_EQ(jtext(jac(1, buildeq_galerkin_jacobians, 1, 1)), "-(INTEGRAL(u95.X)+INTEGRAL(u95.Y))");
  EXPECT_EQ(jtext(jac(2, buildeq_galerkin_jacobians, 1, 2)), "-(INTEGRAL(u94.X)+INTEGRAL(u94.Y))");
}

TEST_F(BuildEq, EveryEquationOfATimeProblemHasATimeTree) {
  variables(3);
  problem_->timedep = 1;
  vectorb_resize(problem_->decl.varglobal, 3, 3);
  problem_->decl.varglobal(3) = 1;  // a velocity variable: a nodal field like the others
  equation(1, sub(derivative(var(1), 4), poisson(1, 0)));  // du/dt - div(grad u)
  equation(2, poisson(1, 1, 2));                           // no time derivative
  equation(3, sub(derivative(var(3), 4), var(1)));         // dw/dt - u
  buildeq_analyze_eq(problem_);
  EXPECT_EQ(jtext(jac(3, buildeq_time_jacobians, 1, 3)), "INTEGRAL(u94)");
  EXPECT_EQ(jtext(jac(3, buildeq_galerkin_jacobians, 1, 1)), "-INTEGRAL(u94)");
  EXPECT_EQ(jtext(jac(3, buildeq_time_jacobians, 1, 1)), "0");
  EXPECT_EQ(text(eq(1).vectors.time_trees[1]), "INTEGRAL(vardot)");
  EXPECT_EQ(jtext(jac(1, buildeq_time_jacobians, 1, 1)), "INTEGRAL(u94)");
  EXPECT_EQ(text(eq(2).vectors.time_trees[1]), "INTEGRAL(0)");
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(jtext(jac(2, buildeq_time_jacobians, 1, j)), "0");
    EXPECT_NE(jac(1, buildeq_time_jacobians, 1, j), nullptr) << "time Jacobians over all fields";
  }
}

// Region 2 is excluded; regions 3 and 4 are the layers 1 and 2 over a base region 3 whose
// layer 2 the script leaves void, so the extrusion marks region 4 void: region 3 is built.
TEST_F(BuildEq, ExcludedAndVoidRegionsStayEmpty) {
  regions(4, {2});
  pointl_one_more(dom().voids, pointl{2, 3});  // base region 3 void in layer 2
  regions_set_param_key(dom().regions(3), regions_key{.region = 3, .layer = 1});
  regions_set_param_key(dom().regions(4), regions_key{.region = 3, .layer = 2});
  dom().regions(4).is_void = 1;
  equation(1, poisson(1, 1));
  defs().initials = trees_vector{};
  buildeq_analyze_eq(problem_);
  EXPECT_NE(eq(1).vectors.galerkin_trees[1], nullptr);
  EXPECT_EQ(eq(1).vectors.galerkin_trees[2], nullptr);
  EXPECT_EQ(eq(1).vectors.source_trees[2], nullptr);
  EXPECT_EQ(eq(1).nested[buildeq_galerkin_jacobians][2].data, nullptr);
  EXPECT_EQ(defs().initial_regions[1][2], nullptr);
  EXPECT_NE(eq(1).vectors.galerkin_trees[3], nullptr);
  EXPECT_EQ(eq(1).vectors.galerkin_trees[4], nullptr);
  EXPECT_EQ(defs().initial_regions[1][4], nullptr);
}

TEST_F(BuildEq, AnUnsetInitialValueIsZeroEverywhere) {
  variables(2);
  regions(2);
  equation(1, poisson(1, 1));
  equation(2, poisson(1, 1));
  eqns_define_initial(defs().initials, 1, add(X(), num(1)));
  buildeq_analyze_eq(problem_);
  for (int r = 1; r <= 2; ++r) {
    EXPECT_EQ(text(defs().initial_regions[1][r]), "x+1");
    EXPECT_EQ(text(defs().initial_regions[2][r]), "0");
  }
}

TEST_F(BuildEq, ACoupledValueConditionIsTheVariableMinusItsValue) {
  variables(2);
  regions(1);
  equation(1, poisson(1, 0));
  equation(2, poisson(1, 0));
  // On the edge: u = v^2 + x (coupled), and a plain u = x on a second formula.
  bcs& table = defs().conditions;
  bcs_new_bc(table);
  bcs_define_bc(table, 1, add(op1(O::square, var(2)), X()), bcs_value, 1);
  bcs_new_bc(table);
  bcs_define_bc(table, 2, X(), bcs_value, 1);
  vectorn combo{};
  vectorn_resize(combo, 2, 2);
  combo(1) = 1;
  combo(2) = 0;
  const uint16_t code = bcs_make_bctag(table, combo);
  vectorn_free(combo);
  const uint16_t e = dtable_append(dom().edges, "EDGE");
  dom().edges(e).bc = code;
  dom().edges(e).left = 1;
  buildeq_analyze_eq(problem_);
  bcs_rec& bc = table.at(1);
  ASSERT_EQ(bc.regions.length, 1);
  EXPECT_EQ(bc.regions(1), 1);
  EXPECT_EQ(bc.coupled, 1);
  EXPECT_EQ(text(bc.forms2[1]), "u-(sqr(v)+x)");
  EXPECT_EQ(jtext(bc.forms3[1][1]), "u94");
  EXPECT_EQ(jtext(bc.forms3[1][2]), "-(2*(v*u94))");
  EXPECT_EQ(table.at(2).regions.length, 0) << "a formula no edge carries gets no trees";
}

TEST_F(BuildEq, AConstraintMustHoldAnIntegralOfTheSolution) {
  equation(1, poisson(1, 0));
  constrn& list = defs().constraints;
  constrn_new_constraint(list);
  constrn_define_constraint(list, 1, at(7, sub(op1(O::integral, X()), num(1))));
  EXPECT_EQ(script_error([&] { buildeq_analyze_eq(problem_); }),
            "Line 7 ERROR: CONSTRAINT MUST BE INTEGRAL");
  constrn_define_constraint(list, 1, at(7, sub(op1(O::integral, var(1)), num(1))));
  buildeq_analyze_eq(problem_);
  EXPECT_EQ(text(list.at(1).vectors[2][1]), "INTEGRAL(u)");
  EXPECT_EQ(jtext(list.at(1).nested[1][1]), "INTEGRAL(u94)");
}

TEST_F(BuildEq, AScalarEquationIsOneGlobalRow) {
  // u: div(grad u) + w = 0 over the field; w: integral(u) - 2 = 0, w SCALAR.
  variables(2, 1);
  equation(1, add(poisson(1, 0), var(2)));
  equation(2, sub(op1(O::integral, var(1)), num(2)));
  buildeq_analyze_eq(problem_);
  EXPECT_EQ(text(eq(2).vectors.galerkin_trees[1]), "INTEGRAL(u)");
  EXPECT_EQ(jtext(jac(2, buildeq_galerkin_jacobians, 1, 1)), "INTEGRAL(u94)");
  EXPECT_EQ(text(eq(2).vectors.source_trees[1]), "2");
  EXPECT_EQ(eq(2).vectors.surface_trees[1], nullptr);
  // The field equation's Jacobian by the SCALAR forms its column: the global unknown has no
  // basis, its trial function is the constant 1.
  EXPECT_EQ(jtext(jac(1, buildeq_galerkin_jacobians, 1, 2)), "INTEGRAL(1)");
  EXPECT_EQ(sym().varbasis(2), 0);
}

TEST_F(BuildEq, UpwindingFindsTheConvectionVelocity) {
  problem_->sym->opt.upwind = 1;
  // div(grad u) - 3 du/dx - y du/dy
  equation(1, sub(sub(poisson(1, 0), mul(num(3), derivative(var(1), 1))),
                  mul(Y(), derivative(var(1), 2))));
  buildeq_analyze_eq(problem_);
  ASSERT_NE(eq(1).vectors.velocity_trees.data, nullptr);
  EXPECT_EQ(text(eq(1).vectors.velocity_trees[1]), "VECTOR(-3,-y)");
  EXPECT_EQ(text(eq(1).vectors.diffusion_trees[1]), "2") << "1 along x plus 1 along y";
  EXPECT_NE(jac(1, buildeq_upwind_jacobians, 1, 1), nullptr);
}

TEST_F(BuildEq, NoUpwindingWithoutAFirstDerivativeOfTheOwnVariable) {
  variables(2);
  problem_->sym->opt.upwind = 1;
  equation(1, add(poisson(1, 0), mul(num(3), derivative(var(2), 1))));  // convects v, not u
  equation(2, poisson(1, 1, 2));
  buildeq_analyze_eq(problem_);
  EXPECT_EQ(problem_->sys->opt.symmetric, 0) << "a first-order term all the same";
  EXPECT_EQ(eq(1).vectors.velocity_trees.data, nullptr);
  EXPECT_EQ(eq(1).vectors.upwind_trees.data, nullptr);
}

TEST_F(BuildEq, ARecursiveParameterIsReported) {
  params& p = defs().parameters;
  const int32_t a = params_new_param(p, "A");
  trees* self = at(4, leaf(O::param, a));
  params_define_param(p, a, 0, 0, add(self, num(1)));
  p.at(a).kind = 4;
  equation(1, poisson(1, 1));
  EXPECT_EQ(script_error([&] { buildeq_analyze_eq(problem_); }),
            "Line 4 ERROR: Recursive Definition");
}

// Each region expands the definitions stored under its key: the layer regions 1 .. 4 over
// the base regions 1 and 2 in layers 1 and 2, where K is 1 globally, 3 in base region 2 and
// 5 in layer 2 of base region 1.
TEST_F(BuildEq, RegionsExpandTheDefinitionsOfTheirKeys) {
  regions(4);
  const uint16_t base[] = {1, 2, 1, 2}, layer[] = {1, 1, 2, 2};
  for (uint16_t r = 1; r <= 4; ++r) {
    const regions_key key{.region = base[r - 1], .layer = layer[r - 1]};
    regions_set_param_key(dom().regions(r), key);
  }
  params& p = defs().parameters;
  const int32_t k = params_new_param(p, "K");
  params_define_param(p, k, 0, 0, num(1));
  params_define_param(p, k, 2, 0, num(3));
  params_define_param(p, k, 1, 2, num(5));
  equation(1, poisson(1, 1));
  buildeq_analyze_eq(problem_);
  const char* want[] = {"1", "3", "5", "3"};
  for (int32_t r = 1; r <= 4; ++r)
    EXPECT_EQ(text(params_find_param_tree(p, k, r)), want[r - 1]) << r;
}

TEST_F(BuildEq, FitTreesAreBuiltOnce) {
  buildeq_make_fitrees();
  trees* first = buildeq_fitree(0);
  buildeq_make_fitrees();
  EXPECT_EQ(buildeq_fitree(0), first);
  EXPECT_EQ(text(buildeq_fitree(1)), "INTEGRAL(febasis)");
  EXPECT_EQ(buildeq_fitree(3)->slot[2]->dlabel[0], 2);
  EXPECT_EQ(buildeq_fitree(7)->slot[1]->opcode, O::vncomp);
}

}  // namespace
