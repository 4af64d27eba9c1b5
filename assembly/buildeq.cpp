// buildeq: the analysis of a problem's definitions into evaluable trees. The passes run in
// one fixed order; each per-region tree is rebuilt from the parsed trees, which are copied
// and never changed.
#include "assembly/buildeq.h"

#include <algorithm>
#include <string>
#include <vector>

#include "assembly/fitting.h"
#include "assembly/sysdat.h"
#include "domain/dominpde.h"
#include "fem/basisfun.h"
#include "graphics/windat.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "symbolic/bcs.h"
#include "symbolic/eqanalysis.h"
#include "symbolic/formulas.h"
#include "symbolic/metrics.h"
#include "symbolic/symdat.h"
#include "symbolic/treeclas.h"
#include "symbolic/treedif.h"
#include "symbolic/treemods.h"
#include "symbolic/treemods_util.h"
#include "symbolic/treesimp.h"

namespace {

using O = trees_op;

trees* simp(trees* t, int16_t r) {
  uint8_t changed = 0;
  return treesimp_simplify(t, r, &changed);
}

int16_t reg16(int32_t r) { return static_cast<int16_t>(r); }

formulas& defs(pde* problem) {
  if (problem->sym->defs == nullptr) problem->sym->defs = formulas_new();
  return *problem->sym->defs;
}

void banner(const char* format, int count) {
  if (FILE* d = debug_stream()) std::fprintf(d, format, count);
}

// Copy, parameters of region r, simplify, expand vector operators, classify dependence,
// resolve derivative operators, simplify: how every expression is readied for a region.
trees* prepare(pde* problem, const trees* tree, int16_t r) {
  trees* t = simp(treemods_copy_params(problem, trees_copy(tree), static_cast<uint16_t>(r)), r);
  t = treemods_expand_vecops(problem, t, r);
  treeclas_classify_rhs(problem, t, r);
  return simp(treedif_differ_tree(problem, t, r), r);
}

// The volume factor of a non-Cartesian coordinate system, null for Cartesian.
const trees* volume_metric(const pde* problem) {
  const metrics* m = problem->sym->coords;
  if (m == nullptr || m->system <= 1) return nullptr;
  return metrics_tree(*m, 7);
}

// Frees every tree of the vector and sizes it to n empty entries.
void fresh(trees_vector& v, int32_t n) {
  if (v.data != nullptr) trees_free(v, true);
  trees_new(v, n, n);
  for (int32_t k = 1; k <= n; ++k) v[k] = nullptr;
}
void fresh(trees_vector2& v, int32_t n) {
  if (v.data != nullptr) trees_free(v, true);
  trees_new(v, n, n);
}

void merge_fits(vectorn& into, const vectorn& from) {
  for (int32_t k = 1; k <= from.length; ++k) vectorn_insert(into, from(k));
}

void db(const char* head, int a, int r, int variable, const trees* tree, const char* title) {
  FILE* d = debug_stream();
  if (d == nullptr) return;
  std::fprintf(d, head, a, r);
  if (variable > 0) std::fprintf(d, "  VARIABLE %d", variable);
  std::fprintf(d, "\n");
  trees_print_tree(d, tree, title);
}
void dbbc(int k, int r, int variable, const trees* tree, const char* title) {
  db("\nBC %d  REGION %d", k, r, variable, tree, title);
}
void dbcon(int k, int r, int variable, const trees* tree, const char* title) {
  db("\nCONSTRAINT %d  REGION %d", k, r, variable, tree, title);
}

bool constant_zero(const trees* t) {
  return t->opcode == O::realzero || (t->opcode == O::realval && t->value == 0.0);
}

bool scalar(const pde* problem, int32_t v) {
  const vectorb& s = problem->decl.varscalar;
  return v >= 1 && v <= s.length && s(v) != 0;
}

// The first SCALAR unknown whose value t reads (0 for none).
int32_t scalar_in(const pde* problem, const trees* t) {
  if (t == nullptr) return 0;
  if (t->opcode == O::varble || t->opcode == O::vardot)
    return scalar(problem, t->index) ? t->index : 0;
  if (t->group == trees_group::leafop) return 0;
  for (int k = 1; k <= t->nargs && k <= 3; ++k)
    if (const int32_t s = scalar_in(problem, t->slot[k])) return s;
  return 0;
}

// The first time derivative in t, of a SCALAR unknown only unless any is set; null for
// none. A time derivative is a derivative node or a variable leaf whose first label is the
// time axis (4), or a time-derivative leaf.
const trees* time_derivative(const pde* problem, const trees* t, bool any) {
  if (t == nullptr) return nullptr;
  const bool timed =
      t->opcode == O::vardot ||
      ((t->group == trees_group::derivop || t->opcode == O::varble) && t->dlabel[0] == 4);
  if (timed && (any || scalar_in(problem, t) != 0)) return t;
  if (t->group == trees_group::leafop) return nullptr;
  for (int k = 1; k <= t->nargs && k <= 3; ++k)
    if (const trees* d = time_derivative(problem, t->slot[k], any)) return d;
  return nullptr;
}

std::string variable_name(const pde* problem, int32_t v) {
  if (v < 1 || v > problem->decl.varnames.count) return std::string{};
  const strings& name = strlist_entry(problem->decl.varnames, v);
  return std::string(name.text, static_cast<size_t>(name.length));
}

// A SCALAR is one global value held by its equation at each time: neither it nor its
// equation is stepped in time, so a time derivative of a SCALAR, or one in a SCALAR's
// equation, is refused where it is written. tree (taken) is equation e with the parameters
// of its region in place, and its integrals as cell integrals.
void refuse_scalar_time(pde* problem, trees* tree, int32_t e) {
  std::string text;
  textloc at{};
  if (const trees* d = time_derivative(problem, tree, false)) {
    text = "The SCALAR " + variable_name(problem, scalar_in(problem, d)) +
           " has no time derivative: a SCALAR unknown is not stepped in time, its equation "
           "holds at each time";
    at = d->loc;
  } else if (scalar(problem, e)) {
    if (const trees* f = time_derivative(problem, tree, true)) {
      text = "The equation of the SCALAR " + variable_name(problem, e) +
             " holds at each time and can hold no time derivative";
      at = f->loc;
    }
  }
  trees_free(tree);
  if (!text.empty()) pdedat_parse_err(problem, at, text.c_str());
}

// A SCALAR unknown is one global value: in a derivative by it every trial-function leaf is
// the constant 1 (its space derivatives 0).
void constant_trials(trees* t) {
  if (t == nullptr) return;
  if (t->opcode == O::febasis) {
    trees_replace(t, t->dlabel[0] == 0 ? 1.0 : 0.0);
    return;
  }
  if (t->group == trees_group::leafop) return;
  for (int k = 1; k <= t->nargs && k <= 3; ++k) constant_trials(t->slot[k]);
}

// The derivative of tree (consumed) by the unknowns of variable j, simplified.
trees* by_unknown(pde* problem, trees* tree, int j, int16_t r) {
  trees* d = simp(treedif_differ(problem, tree, static_cast<int16_t>(-j), r), r);
  if (!scalar(problem, j)) return d;
  constant_trials(d);
  return simp(d, r);
}

// Per-variable derivatives of tree by the nodal unknowns, simplified and classified, with
// common subtrees linked; a derivative that still depends on the unknowns raises NONLINEAR.
void derivatives(pde* problem, const trees* tree, int16_t r, trees_vector& out) {
  fresh(out, problem->nvars);
  for (int j = 1; j <= problem->nvars; ++j) {
    trees* d = by_unknown(problem, trees_copy(tree), j, r);
    treeclas_classify_rhs(problem, d, r);
    if (d->rhs_class == trees_rhsclass::varex) problem->sys->opt.nonlinear = 1;
    treeclas_classify_value(problem, d, r, 0);
    treemods_common(problem, d);
    out[j] = d;
  }
}

// The part's terms (consumed) split by the axis of their derivatives into a kkkxyz node,
// each component cut down to the coefficient of variable e's derivative of the given order
// along its axis. A component without that derivative is 0 for order 1 and stays as it
// is for order 2; an empty one is 0.
trees* coefficients(pde* problem, trees* part, int16_t e, int16_t r, int order) {
  trees* t = treemods_pullup(part, r);
  treeclas_classify_order(problem, t, r);
  trees* xyz = trees_new(O::kkkxyz, t->loc);
  xyz->nargs = 3;
  treemods_segregate_coord(t, xyz, e, 0);
  for (int k = 1; k <= 3; ++k) {
    trees*& c = xyz->slot[k];
    if (c == nullptr) {
      c = trees_new_real(0.0);
      continue;
    }
    c = simp(treedif_differ_tree(problem, c, r), r);
    const uint8_t axis = static_cast<uint8_t>(k);
    const uint8_t found =
        treemods_erase_var(c, static_cast<uint16_t>(e), axis, order == 2 ? axis : uint8_t{0});
    if (found == 0 && order == 1) trees_replace(c, 0.0);
    c = simp(c, r);
  }
  return xyz;
}

// The upwinding trees of equation e in region r from the copies of its second-order,
// first-order and body terms (all consumed).
void build_upwind(pde* problem, eqns_rec& eq, trees* second, trees* first, trees* body, int16_t e,
                  int16_t r) {
  if (first == nullptr) {
    trees_free(second);
    trees_free(body);
    return;
  }
  trees* u = trees_copy(first);
  if (body != nullptr) {
    trees* sum = trees_new(O::addop, body->loc);
    sum->slot[1] = body;
    sum->slot[2] = u;
    u = sum;
  }
  // Velocity: the coefficients of the own variable's first derivatives, axis by axis.
  trees* vel = coefficients(problem, first, e, r, 1);
  bool any = false;
  for (int k = 1; k <= 3; ++k)
    if (!constant_zero(vel->slot[k])) any = true;
  if (!any) {
    trees_free(u);
    trees_free(vel);
    trees_free(second);
    return;
  }
  const int dim = std::clamp<int>(problem->dim, 1, 3);
  for (int k = dim + 1; k <= 3; ++k) vel->slot[k] = trees_free(vel->slot[k]);
  trees_modify(vel, O::vector);
  vel->nargs = static_cast<uint8_t>(dim);
  // Diffusion: the sum of the own variable's second-derivative coefficients.
  trees* diff = second != nullptr
                    ? simp(treemods_component_sum(coefficients(problem, second, e, r, 2)), r)
                    : nullptr;
  const int32_t nr = buildeq_region_count(problem);
  eqns_vectors& v = eq.vectors;
  if (v.upwind_trees.data == nullptr) {
    fresh(v.upwind_trees, nr);
    fresh(v.diffusion_trees, nr);
    fresh(v.velocity_trees, nr);
    fresh(eq.nested[buildeq_upwind_jacobians], nr);
  }
  u = simp(treedif_differ_tree(problem, u, r), r);
  dbeq(e, r, 0, u, "UPWIND GALERKIN", 1);
  treeclas_classify_value(problem, vel, r, 0);
  treemods_common(problem, vel);
  v.velocity_trees[r] = vel;
  if (diff != nullptr) {
    treeclas_classify_value(problem, diff, r, 0);
    treemods_common(problem, diff);
  }
  v.diffusion_trees[r] = diff;
  trees_vector& jac = eq.nested[buildeq_upwind_jacobians][r];
  fresh(jac, problem->nvars);
  for (int j = 1; j <= problem->nvars; ++j) {
    trees* d = by_unknown(problem, trees_copy(u), j, r);
    treeclas_classify_value(problem, d, r, 0);
    treemods_common(problem, d);
    jac[j] = d;
  }
  treeclas_classify_value(problem, u, r, 0);
  treemods_common(problem, u);
  v.upwind_trees[r] = u;
}

// Replaces (consumed) every febasis leaf of t labelled `label` by 1 and every other by 0.
trees* coefficient_of(trees* t, const uint8_t label[4], int16_t r) {
  auto walk = [&](auto&& self, trees* n) -> void {
    if (n == nullptr) return;
    if (n->opcode == O::febasis) {
      trees_replace(n, std::equal(label, label + 4, n->dlabel) ? 1.0 : 0.0);
      return;
    }
    if (n->group == trees_group::leafop) return;
    for (int k = 1; k <= n->nargs && k <= 3; ++k) self(self, n->slot[k]);
  };
  walk(walk, t);
  return simp(t, r);
}

// The derivative d (consumed) of a constraint's integrals by one field's unknowns, linear in
// that field's trial functions, as the Galerkin form of that field's rows: each plain
// integral of sum_L a_L phi_L becomes the sum of the integrals of a_L against the test
// functions' derivatives L. The form can then be differentiated by the unknowns again.
trees* as_test_form(trees* d, int16_t r) {
  if (d == nullptr || d->group == trees_group::leafop) return d;
  if (d->opcode != O::integral ||
      std::any_of(d->dlabel, d->dlabel + 4, [](uint8_t b) { return b != 0; })) {
    for (int k = 1; k <= d->nargs && k <= 3; ++k) d->slot[k] = as_test_form(d->slot[k], r);
    return d;
  }
  uint8_t labels[8][4];
  int count = 0;
  auto collect = [&](auto&& self, const trees* n) -> void {
    if (n == nullptr) return;
    if (n->opcode == O::febasis) {
      for (int k = 0; k < count; ++k)
        if (std::equal(n->dlabel, n->dlabel + 4, labels[k])) return;
      if (count == 8) vem_fatal_in("TOO MANY TEST LABELS", "as_test_form");
      std::copy(n->dlabel, n->dlabel + 4, labels[count++]);
      return;
    }
    if (n->group == trees_group::leafop) return;
    for (int k = 1; k <= n->nargs && k <= 3; ++k) self(self, n->slot[k]);
  };
  collect(collect, d->slot[1]);
  trees* sum = nullptr;
  for (int k = 0; k < count; ++k) {
    trees* term = trees_new(O::integral, d->loc);
    std::copy(labels[k], labels[k] + 4, term->dlabel);
    term->slot[1] = coefficient_of(trees_copy(d->slot[1]), labels[k], r);
    if (sum == nullptr) {
      sum = term;
    } else {
      trees* add = trees_new(O::addop, d->loc);
      add->slot[1] = sum;
      add->slot[2] = term;
      sum = add;
    }
  }
  trees_free(d);
  return sum != nullptr ? sum : trees_new_real(0.0);
}

// The second derivatives of a constraint's side L (only read) by the unknowns of every pair
// of nodal fields: entry (v - 1) nvars + w is the matrix form, tested by v's and trial in w's
// functions, of d2L / du_v du_w; null where it is 0. A multiplier times these is the
// derivative of its term in the field rows.
void second_derivatives(pde* problem, const trees* lhs, int16_t r, trees_vector& out) {
  const int32_t n = problem->nvars;
  const int32_t nf = buildeq_nodal_fields(problem);
  fresh(out, n * n);
  for (int v = 1; v <= nf; ++v) {
    trees* form = simp(as_test_form(by_unknown(problem, trees_copy(lhs), v, r), r), r);
    for (int w = 1; w <= nf; ++w) {
      trees* d = by_unknown(problem, trees_copy(form), w, r);
      if (constant_zero(d)) {
        trees_free(d);
        continue;
      }
      treeclas_classify_rhs(problem, d, r);
      treeclas_classify_value(problem, d, r, 0);
      treemods_common(problem, d);
      out[(v - 1) * n + w] = d;
    }
    trees_free(form);
  }
}

// The form of a global row in region r: tree (only read) split into the side L on the
// unknowns and the rest R, both readied; L is returned with its derivatives by every
// variable in jac, R (null when there is none) in rhs. The fits used go to the equation
// list. A constraint number above 0 prints L under its banner and, with second set, gives
// L's second derivatives there.
trees* global_form(pde* problem, const trees* tree, int16_t r, trees*& rhs, trees_vector& jac,
                   int constraint, trees_vector* second = nullptr) {
  trees* t = simp(treemods_copy_params(problem, trees_copy(tree), static_cast<uint16_t>(r)), r);
  treeclas_classify_rhs(problem, t, r);
  treemods_find_fits(problem, problem->sys->plist[buildeq_equation_fits], t, r);
  trees* lhs = nullptr;
  eqanalysis_split_rhs(simp(treemods_segregate_rhs(t), r), lhs, rhs);
  if (rhs != nullptr) {
    rhs = treemods_expand_vecops(problem, rhs, r);
    treeclas_classify_rhs(problem, rhs, r);
    rhs = simp(simp(treedif_differ_tree(problem, rhs, r), r), r);
    treeclas_classify_value(problem, rhs, r, 0);
    treemods_common(problem, rhs);
  }
  if (lhs == nullptr) lhs = trees_new_real(0.0);
  lhs = treemods_expand_vecops(problem, lhs, r);
  treeclas_classify_rhs(problem, lhs, r);
  lhs = simp(treedif_differ_tree(problem, simp(lhs, r), r), r);
  if (constraint > 0) dbcon(constraint, r, 0, lhs, "CONSTRAINT GALERKIN INTEGRAL");
  derivatives(problem, lhs, r, jac);
  if (second != nullptr) second_derivatives(problem, lhs, r, *second);
  treeclas_classify_rhs(problem, lhs, r);
  if (lhs->rhs_class == trees_rhsclass::varex) problem->sys->opt.nonlinear = 1;
  treeclas_classify_value(problem, lhs, r, 0);
  treemods_common(problem, lhs);
  return lhs;
}

// The volume integrals of tree (taken) that depend on the unknowns, as integrals over the
// cells of region r: an INTEGRAL in an equation is read as a fit, one global value with no
// derivative, which a row that must hold it cannot use. The integrand is weighted by the
// volume metric as a constraint's is; an integral over another region is 0 in region r.
trees* cell_integrals(pde* problem, trees* t, int16_t r) {
  if (t == nullptr) return t;
  if (t->opcode == O::volint) {
    const fits& list = defs(problem).fitlist;
    if (t->index < 1 || t->index > list.count) return t;
    trees* body = simp(
        treemods_copy_params(problem, trees_copy(list.at(t->index).tree), static_cast<uint16_t>(r)),
        r);
    treeclas_classify_rhs(problem, body, r);
    if (body->rhs_class != trees_rhsclass::varex) {
      trees_free(body);
      return t;
    }
    const bool taken =
        fitting_fit_takes_region(problem, problem->dom, t->index, static_cast<uint16_t>(r));
    const textloc at = t->loc;
    trees_free(t);
    if (!taken) {
      trees_free(body);
      return trees_new_real(0.0, at);
    }
    trees* integral = trees_new(O::integral, at);
    integral->slot[1] = body;
    treemods_convert_constraint(problem, integral);
    return integral;
  }
  if (t->group == trees_group::leafop || t->opcode == O::subref) return t;
  for (int k = 1; k <= t->nargs && k <= 3; ++k) t->slot[k] = cell_integrals(problem, t->slot[k], r);
  return t;
}

// A SCALAR variable's equation is one global row: its residual is the unknown side built as
// a constraint's, with its derivatives by every variable, and its right side is kept as a
// constraint's (the terms free of the unknowns, not multiplied by a test function).
void scalar_equation(pde* problem, eqns_rec& eq, int32_t e, int16_t r) {
  trees* rhs = nullptr;
  trees* tree = cell_integrals(
      problem, treemods_copy_params(problem, trees_copy(eq.tree), static_cast<uint16_t>(r)), r);
  refuse_scalar_time(problem, trees_copy(tree), e);
  trees* lhs = global_form(problem, tree, r, rhs, eq.nested[buildeq_galerkin_jacobians][r], 0);
  trees_free(tree);
  eq.vectors.steady_trees[r] = trees_copy(lhs);
  eq.vectors.galerkin_trees[r] = lhs;
  trees* source = rhs != nullptr ? simp(negated(rhs), r) : trees_new_real(0.0);
  treeclas_classify_value(problem, source, r, 0);
  eq.vectors.source_trees[r] = source;
}

// The columns of SCALAR variables in Jacobians made by the pass order.
void scalar_columns(pde* problem, trees_vector& jac, int16_t r) {
  for (int32_t j = 1; j <= jac.length; ++j) {
    if (!scalar(problem, j) || jac[j] == nullptr) continue;
    constant_trials(jac[j]);
    jac[j] = simp(jac[j], r);
  }
}

// Moves the analysis of equation e in region r into the equation record.
void place(pde* problem, eqns_rec& eq, eqanalysis_result& out, int16_t e, int16_t r) {
  eqns_vectors& v = eq.vectors;
  const int32_t nr = buildeq_region_count(problem);
  const bool field = out.galerkin != nullptr;
  for (trees_vector* jv : {&out.galerkin_jacobians, &out.surface_jacobians, &out.time_jacobians,
                           &out.source_jacobians})
    if (jv->data != nullptr) scalar_columns(problem, *jv, r);
  v.steady_trees[r] = out.steady;
  v.source_trees[r] = out.source;
  dbeq(e, r, 0, out.source, "SOURCE", 1);
  if (out.time != nullptr) {
    if (v.time_trees.data == nullptr) {
      fresh(v.time_trees, nr);
      fresh(eq.nested[buildeq_time_jacobians], nr);
    }
    dbeq(e, r, 0, out.time, "TIME GALERKIN", 1);
    v.time_trees[r] = out.time;
    eq.nested[buildeq_time_jacobians][r] = out.time_jacobians;
    out.time_jacobians = trees_vector{};
  }
  if (out.source_jacobians.data != nullptr) {
    if (eq.nested[buildeq_source_jacobians].data == nullptr)
      fresh(eq.nested[buildeq_source_jacobians], nr);
    eq.nested[buildeq_source_jacobians][r] = out.source_jacobians;
    out.source_jacobians = trees_vector{};
  }
  if (out.galerkin != nullptr) {
    dbeq(e, r, 0, out.galerkin, "GALERKIN INTEGRAL", 1);
    dbeq(e, r, 0, out.surface, "SURFACE GALERKIN", 1);
    v.galerkin_trees[r] = out.galerkin;
    v.surface_trees[r] = out.surface;
    eq.nested[buildeq_galerkin_jacobians][r] = out.galerkin_jacobians;
    eq.nested[buildeq_surface_jacobians][r] = out.surface_jacobians;
    out.galerkin_jacobians = out.surface_jacobians = trees_vector{};
  }
  out.steady = out.source = out.time = out.galerkin = out.surface = nullptr;
  if (out.first_order != 0) problem->sys->opt.symmetric = 0;
  if (out.nonlinear != 0) problem->sys->opt.nonlinear = 1;
  merge_fits(problem->sys->plist[buildeq_equation_fits], out.fits);
  if (problem->sym->opt.upwind != 0 && field) {
    build_upwind(problem, eq, out.parts[0], out.parts[1], out.parts[2], e, r);
    out.parts[0] = out.parts[1] = out.parts[2] = nullptr;
  }
}

}  // namespace

uint16_t buildeq_region_count(const pde* problem) {
  if (problem->dom != nullptr && problem->dom->regions.count > 0)
    return problem->dom->regions.count;
  return problem->nregions;
}

bool buildeq_region_built(const pde* problem, int32_t r) {
  const domain* d = problem->dom;
  if (d == nullptr || r > d->regions.count) return true;
  const region& g = d->regions(r);
  return g.type == regions_include && g.is_void == 0;
}

uint16_t buildeq_scalar_count(const pde* problem) {
  const vectorb& s = problem->decl.varscalar;
  uint16_t n = 0;
  for (int32_t v = 1; v <= std::min<int32_t>(s.length, problem->nvars); ++v)
    if (s(v) != 0) ++n;
  return n;
}

uint16_t buildeq_nodal_fields(const pde* problem) {
  return static_cast<uint16_t>(problem->nvars - buildeq_scalar_count(problem));
}

void dbeq(int e, int r, int variable, const trees* tree, const char* title, uint8_t print) {
  if (print != 0) db("\nEQUATION %d  REGION %d", e, r, variable, tree, title);
}

void lock_params(pde* problem) {
  VEM_TRACE("lock_params");
  params& list = defs(problem).parameters;
  const int32_t nr = buildeq_region_count(problem);
  auto expand = [&](const trees* def, int16_t r) {
    trees* t = simp(trees_copy(def), r);
    t = simp(treemods_copy_params(problem, t, static_cast<uint16_t>(r)), r);
    t = treedif_differ_tree(problem, t, r);
    treeclas_classify_value(problem, t, r, 0);
    treeclas_classify_rhs(problem, t, r);
    return t;
  };
  for (int32_t k = 1; k <= list.order.length; ++k) {
    const int32_t n = list.order(k);
    params_rec& p = list.at(n);
    if (p.kind != 4 && p.kind != 5) continue;
    if (const trees* g = params_find_param_def(list, n, 0, 0))
      params_define_expanded_param(list, n, 0, expand(g, 0));
    if (p.regional == 0) continue;
    for (int32_t r = 1; r <= nr; ++r) {
      const domain* d = problem->dom;
      if (d != nullptr && r <= d->regions.count && d->regions(r).type != regions_include) continue;
      if (const trees* def = domain_region_param(d, list, n, r))
        params_define_expanded_param(list, n, r, expand(def, reg16(r)));
    }
  }
}

void buildeq_build_equations(pde* problem) {
  VEM_TRACE("buildeq_build_equations");
  eqns& list = defs(problem).equations;
  const int32_t nr = buildeq_region_count(problem);
  if (FILE* d = debug_stream())
    std::fprintf(d, "BUILD %d EQUATIONS in %d REGIONS. (dbbuildeq=%d)\n", list.count, nr,
                 problem->debug[pdedat_debug_buildeq]);
  symdat& s = *problem->sym;
  vectorb_resize(s.varbasis, problem->nvars, problem->nvars);
  const vectorb& simplex = problem->decl.varorder;
  for (int v = 1; v <= problem->nvars; ++v) {
    const bool is_simplex = v <= simplex.length && simplex(v) != 0;
    const uint8_t old_code = is_simplex ? basisfun_index(basisfun_code::tri3) : s.varbasis(v);
    uint8_t code = old_code;
    if (scalar(problem, v))
      code = 0;  // one global value, no basis
    else if (is_simplex)
      code = static_cast<uint8_t>(basisfun_index(basisfun_pick_basis(problem->dim, 1)));
    else if (code == 0)
      code = problem->basis;
    s.varbasis(v) = code;
    if (FILE* d = debug_stream()) {
      const strings* name =
          v <= problem->decl.varnames.count ? &strlist_entry(problem->decl.varnames, v) : nullptr;
      std::fprintf(d, "ORDER(%.*s) WAS %d IS %d\n", name != nullptr ? name->length : 0,
                   name != nullptr ? name->text : "", old_code, code);
    }
  }
  for (int32_t e = 1; e <= list.count; ++e) {
    eqns_rec& eq = list.at(e);
    eqns_vectors& v = eq.vectors;
    for (trees_vector* t : {&v.steady_trees, &v.source_trees, &v.galerkin_trees, &v.surface_trees})
      fresh(*t, nr);
    for (trees_vector* t : {&v.time_trees, &v.upwind_trees, &v.diffusion_trees, &v.velocity_trees})
      if (t->data != nullptr) trees_free(*t, true);
    fresh(eq.nested[buildeq_galerkin_jacobians], nr);
    fresh(eq.nested[buildeq_surface_jacobians], nr);
    for (int k : {buildeq_time_jacobians, buildeq_upwind_jacobians, buildeq_source_jacobians})
      if (eq.nested[k].data != nullptr) trees_free(eq.nested[k], true);
    if (eq.tree == nullptr) continue;
    for (int32_t r = 1; r <= nr; ++r) {
      if (!buildeq_region_built(problem, r)) continue;
      if (scalar(problem, e)) {
        scalar_equation(problem, eq, e, reg16(r));
        continue;
      }
      if (buildeq_scalar_count(problem) > 0)
        refuse_scalar_time(
            problem, treemods_copy_params(problem, trees_copy(eq.tree), static_cast<uint16_t>(r)),
            e);
      eqanalysis_result out{};
      eqanalysis_equation(problem, eq.tree, static_cast<int16_t>(e), reg16(r), out);
      // A steady problem's equation without time terms has no time integrand; in a
      // time-dependent one every equation has one, built from 0.
      if (out.time == nullptr && problem->timedep != 0) {
        out.time = trees_new_real(0.0);
        fresh(out.time_jacobians, problem->nvars);
        for (int j = 1; j <= problem->nvars; ++j) out.time_jacobians[j] = trees_new_real(0.0);
        out.time = trees_insert(out.time, O::integral);
      }
      place(problem, eq, out, static_cast<int16_t>(e), reg16(r));
      eqanalysis_free(out);
    }
  }
}

void build_fits(pde* problem) {
  VEM_TRACE("build_fits");
  fits& list = defs(problem).fitlist;
  const int32_t n = list.count;
  banner("BUILD %d FITS.\n", n);
  vectorb_resize(problem->fitvalid, n, n);
  vectord_resize(problem->fitglobal, n, n);
  point3d_resize(problem->fitlocs, n, n);
  vector2d_resize(problem->fitvecs, n, n);
  vectorb_resize(problem->sym->fitbasis, n, n);
  const int32_t nr = buildeq_region_count(problem);
  for (int32_t k = 1; k <= n; ++k) {
    fits_rec& f = list.at(k);
    f.level = 1;
    problem->fitvalid(k) = 0;
    if (f.kind == static_cast<uint8_t>(O::volint))
      fitting_check_fit_region(problem, problem->dom, k);
    if (f.kind == static_cast<uint8_t>(O::surfint))
      fitting_check_fit_path(problem, problem->dom, k);
    fresh(f.regions, nr);
    if (f.tree == nullptr) continue;
    for (int32_t r = 1; r <= nr; ++r) {
      if (problem->dom != nullptr && r <= problem->dom->regions.count &&
          problem->dom->regions(r).type != regions_include)
        continue;
      // A derivative by an unknown (DIFF) is its value where the fit is evaluated, as in a
      // plot: the unknown's basis function counts 1 and the basis function's derivatives 0.
      trees* t = prepare(problem, f.tree, reg16(r));
      treemods_patch_basis(t);
      t = simp(t, reg16(r));
      treemods_erase_dot(t);
      treeclas_classify_value(problem, t, reg16(r), 0);
      treeclas_classify_rhs(problem, t, reg16(r));
      f.level = std::max<uint8_t>(f.level, static_cast<uint8_t>(t->rhs_class));
      treemods_find_fits(problem, f.numbers, t, reg16(r));
      treemods_common(problem, t);
      f.regions[r] = t;
    }
    fitting_fit_closure(problem, f.numbers);
  }
}

namespace {

// The outward unit normal's component k at a side point: NORMAL(VECTOR(e_k)).
trees* normal_component(int k, int dim, const textloc& at) {
  trees* e = trees_new(O::vector, at);
  e->nargs = static_cast<uint8_t>(dim);
  for (int j = 1; j <= dim; ++j) e->slot[j] = trees_new_real(j == k ? 1.0 : 0.0, at);
  return trees_insert(e, O::vncomp);
}

trees* node2(O op, trees* a, trees* b) {
  trees* t = trees_new(op, a->loc);
  t->slot[1] = a;
  t->slot[2] = b;
  return t;
}

// Every first derivative u_k of variable v in t (consumed) becomes u_k + (g - n.grad u) n_k:
// the gradient with its normal part set to g. hit tells whether t held one.
trees* set_normal_derivative(trees* t, int v, const trees* g, int dim, bool& hit) {
  if (t == nullptr) return t;
  if (t->opcode == O::varble && t->index == v && t->dlabel[0] >= 1 && t->dlabel[0] <= dim &&
      t->dlabel[1] == 0) {
    hit = true;
    trees* along = nullptr;
    for (int j = 1; j <= dim; ++j) {
      trees* uj = trees_copy(t);
      uj->dlabel[0] = static_cast<uint8_t>(j);
      accumulate(along, O::addop, node2(O::mulop, normal_component(j, dim, t->loc), uj));
    }
    trees* gap = node2(O::subop, trees_copy(g), along);
    const int k = t->dlabel[0];
    return node2(O::addop, t, node2(O::mulop, gap, normal_component(k, dim, t->loc)));
  }
  if (t->opcode == O::subref) return t;
  for (int k = 1; k <= t->nargs && k <= 3; ++k)
    t->slot[k] = set_normal_derivative(t->slot[k], v, g, dim, hit);
  return t;
}

// The boundary flux of variable v's equation in region r as the cell assembly integrates it
// on a side (its BINTEGRAL terms), with v's normal derivative given the value g: a natural
// condition that holds the normal derivative. Null when the flux has no derivative of v.
trees* flux_with_normal_derivative(pde* problem, int v, int16_t r, const trees* g) {
  const eqns& list = defs(problem).equations;
  if (v < 1 || v > list.count || list.at(v).tree == nullptr) return nullptr;
  // Without common subexpressions: every derivative of v stands in the tree itself.
  const uint8_t cse = problem->sym->opt.cse;
  const uint8_t nonlinear = problem->sys->opt.nonlinear;
  problem->sym->opt.cse = 0;
  eqanalysis_result out{};
  eqanalysis_equation(problem, list.at(v).tree, static_cast<int16_t>(v), r, out);
  problem->sym->opt.cse = cse;
  problem->sys->opt.nonlinear = nonlinear;
  trees* flux = out.surface;
  out.surface = nullptr;
  eqanalysis_free(out);
  bool hit = false;
  flux = set_normal_derivative(flux, v, g, std::clamp<int>(problem->dim, 1, 3), hit);
  if (!hit) return trees_free(flux);
  return simp(flux, r);
}

// A normal derivative holds through the flux of the domain's outline, a tangential one
// ties the nodes along it: a side between two regions has neither.
void outline_only(pde* problem, const bcs_rec& bc) {
  if (bc.kind != bcs_normal && bc.kind != bcs_tangential) return;
  pdedat_parse_err(problem, bc.formula != nullptr ? bc.formula->loc : textloc{},
                   "NEUMANN, DNORMAL and DTANGENTIAL hold on the outer boundary only");
}

}  // namespace

bool buildeq_flux_condition(const pde* problem, const bcs_rec& bc) {
  return bc.kind == bcs_natural || (bc.kind == bcs_normal && problem->dim >= 2);
}

void buildeq_build_bcs(pde* problem) {
  VEM_TRACE("buildeq_build_bcs");
  formulas& fs = defs(problem);
  bcs& table = fs.conditions;
  banner("BUILD %d BC's.\n", table.count);
  const trees* metric = volume_metric(problem);
  for (int32_t k = 1; k <= table.count; ++k) {
    bcs_rec& bc = table.at(k);
    if (FILE* d = debug_stream()) {
      std::fprintf(d, "\nBC TREE #%d\n", k);
      trees_print_tree(d, bc.formula, "");
    }
    vectorn_resize(bc.regions, 0, 0);
    if (const domain* dom = problem->dom) {
      for (int32_t i = 1; i <= dom->edges.count; ++i) {
        if (dominpde_find_edge_bc(*dom, static_cast<uint16_t>(i), bc.variable, fs) != k) continue;
        const edge& g = dom->edges(i);
        if (dom->dim3 == 0 && g.left != 0 && g.right != 0) outline_only(problem, bc);
        for (uint16_t r : {g.left, g.right, g.regions2[0], g.regions2[1]})
          if (r != 0) vectorn_insert(bc.regions, r);
      }
      for (int32_t i = 1; i <= dom->faces.count; ++i) {
        if (dominpde_find_face_bc(*dom, static_cast<uint16_t>(i), bc.variable, fs) != k) continue;
        if (dom->faces(i).regions[0] != 0 && dom->faces(i).regions[1] != 0)
          outline_only(problem, bc);
        for (uint16_t r : dom->faces(i).regions)
          if (r != 0) vectorn_insert(bc.regions, r);
      }
      for (int32_t i = 1; i <= dom->joints.count; ++i) {
        if (dominpde_find_joint_bc(*dom, static_cast<uint16_t>(i), bc.variable, fs) != k) continue;
        const joint& j = dom->joints(i);
        if (j.edges.length > 0) {
          for (int32_t m = 1; m <= j.edges.length; ++m) {
            const edge& g = dom->edges(j.edges(m));
            for (uint16_t r : {g.left, g.right})
              if (r != 0) vectorn_insert(bc.regions, r);
          }
        } else if (uint16_t r = domain_find_region(*dom, pointd{j.x, j.y}); r != 0) {
          vectorn_insert(bc.regions, r);
        }
      }
    }
    const int32_t nb = bc.regions.length;
    fresh(bc.forms1, nb);
    fresh(bc.forms2, nb);
    fresh(bc.forms3, nb);
    // In two and three dimensions a normal derivative is held through the equation's own
    // boundary flux, as a natural condition; along a line it keeps a row of its own.
    const bool weak_normal = bc.kind == bcs_normal && buildeq_flux_condition(problem, bc);
    bc.coupled = (bc.kind == bcs_normal && !weak_normal) || bc.kind == bcs_tangential ? 1 : 0;
    for (int32_t i = 1; i <= nb; ++i) {
      const int16_t r = static_cast<int16_t>(bc.regions(i));
      trees* value = prepare(problem, bc.formula, r);
      bc.forms1[i] = trees_copy(value);
      treemods_find_fits(problem, problem->sys->plist[buildeq_equation_fits], value, r);
      trees* res = value;
      if (weak_normal) {
        res = flux_with_normal_derivative(problem, bc.variable, r, value);
        trees_free(value);
        if (res == nullptr)
          pdedat_parse_err(problem, bc.formula != nullptr ? bc.formula->loc : textloc{},
                           "NEUMANN and DNORMAL need the variable's flux in its equation (a DIV "
                           "of its gradient)");
      } else if (bc.kind == bcs_natural) {
        if (metric != nullptr) {
          res = trees_insert(res, O::mulop);
          res->slot[2] = trees_copy(metric);
        }
        res = simp(trees_insert(res, O::bintegral), r);
      }
      dbbc(k, r, 0, res, "SURFACE GALERKIN BC");
      trees_vector& jac = bc.forms3[i];
      derivatives(problem, res, r, jac);
      if (bc.kind == bcs_value || bc.kind == bcs_point_value)
        for (int j = 1; j <= problem->nvars; ++j)
          if (!constant_zero(jac[j])) bc.coupled = 1;
      // A tangential condition's rows integrate its value along the boundary (coupling): its
      // trees stay the value and the value's derivatives.
      if (bc.coupled != 0 && bc.kind != bcs_tangential) {
        trees* u = trees_new(O::varble, bc.formula->loc);
        u->index = bc.variable;
        if (bc.kind == bcs_normal) {
          trees* g = trees_insert(u, O::grad);
          u = trees_insert(g, O::vncomp);
          u = treemods_expand_vecops(problem, u, r);
          u = simp(treedif_differ_tree(problem, u, r), r);
        }
        trees* own =
            simp(treedif_differ(problem, trees_copy(u), static_cast<int16_t>(-bc.variable), r), r);
        trees* diff = trees_new(O::subop, bc.formula->loc);
        diff->slot[1] = u;
        diff->slot[2] = res;
        res = simp(diff, r);
        for (int j = 1; j <= problem->nvars; ++j) {
          trees* t = nullptr;
          if (j == bc.variable) {
            t = trees_new(O::subop, bc.formula->loc);
            t->slot[1] = own;
            t->slot[2] = jac[j];
          } else {
            t = negated(jac[j]);
          }
          t = simp(t, r);
          treeclas_classify_value(problem, t, r, 0);
          jac[j] = t;
        }
      }
      treeclas_classify_value(problem, res, r, 0);
      treemods_common(problem, res);
      bc.forms2[i] = res;
    }
  }
}

void buildeq_build_constraints(pde* problem) {
  VEM_TRACE("buildeq_build_constraints");
  constrn& list = defs(problem).constraints;
  banner("BUILD %d CONSTRAINTS.\n", list.count);
  const int32_t nr = buildeq_region_count(problem);
  for (int32_t k = 1; k <= list.count; ++k) {
    constrn_rec& c = list.at(k);
    if (FILE* d = debug_stream()) {
      std::fprintf(d, "CONSTRAINT #%d\n", k);
      trees_print_tree(d, c.tree, "CONSTRAINT");
    }
    c.flag = 0;
    for (trees_vector& v : c.vectors) fresh(v, nr);
    fresh(c.nested, nr);
    fresh(c.second, nr);
    if (c.tree == nullptr) continue;
    trees* work = trees_copy(c.tree);
    if (treemods_convert_constraint(problem, work) == 0) {
      trees_free(work);
      pdedat_parse_err(problem, c.tree, "CONSTRAINT MUST BE INTEGRAL");
    }
    for (int32_t rr = 1; rr <= nr; ++rr) {
      if (!buildeq_region_built(problem, rr)) continue;
      trees* rhs = nullptr;
      trees* lhs = global_form(problem, work, reg16(rr), rhs, c.nested[rr], static_cast<int>(k),
                               &c.second[rr]);
      // The right side is what L must equal, -R, kept whether it is an integral (flag set,
      // integrated cell by cell) or a value.
      if (rhs != nullptr) {
        if (treemods_find_op(rhs, static_cast<uint8_t>(O::integral)) != 0) c.flag = 1;
        trees* source = simp(negated(rhs), reg16(rr));
        treeclas_classify_value(problem, source, reg16(rr), 0);
        c.vectors[1][rr] = source;
      }
      c.vectors[2][rr] = lhs;
    }
    trees_free(work);
  }
}

trees* buildeq_prepare_value(pde* problem, const trees* tree, int16_t r, vectorn& fits,
                             bool common) {
  trees* t = prepare(problem, tree, r);
  treemods_patch_basis(t);
  treemods_erase_dot(t);
  t = simp(t, r);
  treeclas_classify_value(problem, t, r, 0);
  treemods_find_fits(problem, fits, t, r);
  if (common) treemods_common(problem, t);
  return t;
}

void build_init(pde* problem, vectorn& list) {
  VEM_TRACE("build_init");
  formulas& fs = defs(problem);
  banner("BUILD %d INITIAL VALUES.\n", problem->nvars);
  const int32_t nr = buildeq_region_count(problem);
  trees_vector2& per = fs.initial_regions;
  fresh(per, problem->nvars);
  for (int v = 1; v <= problem->nvars; ++v) {
    trees_vector& regions = per[v];
    fresh(regions, nr);
    const trees* given = v <= fs.initials.length ? fs.initials[v] : nullptr;
    trees* zero = given == nullptr ? trees_new_real(0.0) : nullptr;
    for (int32_t rr = 1; rr <= nr; ++rr)
      if (buildeq_region_built(problem, rr))
        regions[rr] =
            buildeq_prepare_value(problem, given != nullptr ? given : zero, reg16(rr), list, true);
    trees_free(zero);
  }
  fitting_fit_closure(problem, list);
}

static buildeq_plots_fn plot_builder;
void buildeq_set_plot_builder(buildeq_plots_fn build) { plot_builder = build; }
buildeq_plots_fn buildeq_get_plot_builder() { return plot_builder; }

namespace {

// Every tree of v (one per region, null allowed) and of its per-variable vectors passes f.
template <class F>
bool all_regions(const trees_vector& v, F&& f) {
  for (int32_t r = 1; r <= v.length; ++r)
    if (v.data != nullptr && v[r] != nullptr && !f(v[r], reg16(r))) return false;
  return true;
}
template <class F>
bool all_regions(const trees_vector2& v, F&& f) {
  for (int32_t r = 1; r <= v.length; ++r)
    for (int32_t j = 1; v.data != nullptr && j <= v[r].length; ++j)
      if (v[r].data != nullptr && v[r][j] != nullptr && !f(v[r][j], reg16(r))) return false;
  return true;
}

}  // namespace

void classify_reuse(pde* problem) {
  VEM_TRACE("classify_reuse");
  pdedat_decls& d = problem->decl;
  d.linearsource = d.fixedoperator = 0;
  d.sourcetime = 0;
  const formulas& f = defs(problem);
  const eqns& list = f.equations;
  const bool plain = buildeq_scalar_count(problem) == 0 && f.constraints.count == 0 &&
                     list.count <= 63 && problem->nvars <= 63;
  const auto fixed = [&](const trees* t, int16_t r) {
    return treeclas_dependence(problem, t, r) == 0;
  };
  const auto linear = [&](const trees* t, int16_t r) {
    return !treeclas_mentions_unknowns(problem, t, r);
  };
  // The source of each equation, for the time runs.
  for (int32_t e = 1; e <= list.count && e <= 64; ++e) {
    const eqns_vectors& v = list.at(e).vectors;
    bool steady = all_regions(v.source_trees, fixed);
    if (problem->sym->opt.upwind != 0)
      steady =
          steady && all_regions(v.diffusion_trees, fixed) && all_regions(v.velocity_trees, fixed);
    if (!steady) d.sourcetime |= uint64_t{1} << (e - 1);
  }
  if (!plain) return;
  bool source = problem->eigen != 0, operator_ = problem->timedep != 0;
  for (int32_t e = 1; e <= list.count; ++e) {
    const eqns_rec& eq = list.at(e);
    const eqns_vectors& v = eq.vectors;
    if (source) {
      // Streamline terms of a source have no mass matrix of their own.
      source =
          v.upwind_trees.data == nullptr && eq.nested[buildeq_source_jacobians].data != nullptr &&
          all_regions(v.source_trees,
                      [&](const trees* t, int16_t r) {
                        return treeclas_homogeneous(problem, t, r) &&
                               (treeclas_dependence(problem, t, r) & treeclas_on_solution) == 0;
                      }) &&
          all_regions(eq.nested[buildeq_source_jacobians], linear);
    }
    if (operator_) {
      operator_ = all_regions(v.galerkin_trees, fixed) && all_regions(v.time_trees, fixed) &&
                  all_regions(v.upwind_trees, fixed) && all_regions(v.diffusion_trees, fixed) &&
                  all_regions(v.velocity_trees, fixed);
      for (int k : {buildeq_galerkin_jacobians, buildeq_time_jacobians, buildeq_upwind_jacobians})
        operator_ =
            operator_ && all_regions(eq.nested[k], linear) && all_regions(eq.nested[k], fixed);
    }
  }
  // The flux conditions enter the residual's cell loop.
  for (int32_t k = 1; operator_ && k <= f.conditions.count; ++k) {
    const bcs_rec& bc = f.conditions.at(k);
    if (!buildeq_flux_condition(problem, bc)) continue;
    operator_ = all_regions(bc.forms2, fixed) && all_regions(bc.forms3, linear) &&
                all_regions(bc.forms3, fixed);
  }
  d.linearsource = source ? 1 : 0;
  d.fixedoperator = operator_ ? 1 : 0;
  if (FILE* dbg = debug_stream())
    std::fprintf(dbg, "CLASSES: LINEAR SOURCE %d FIXED OPERATOR %d SOURCE TIME %llx\n",
                 d.linearsource, d.fixedoperator, static_cast<unsigned long long>(d.sourcetime));
}

void buildeq_order_equations(eqns& table, vectorn& numbers) {
  if (numbers.length != table.count) return;
  std::vector<eqns_rec*> by_number(static_cast<size_t>(table.count), nullptr);
  std::vector<bool> named(static_cast<size_t>(table.count), false);
  for (int32_t n = 1; n <= numbers.length; ++n) {
    const int32_t e = numbers(n);
    if (e < 1 || e > table.count || named[static_cast<size_t>(e - 1)]) return;
    named[static_cast<size_t>(e - 1)] = true;
    by_number[static_cast<size_t>(n - 1)] = table.data[e - 1];
  }
  for (int32_t n = 1; n <= table.count; ++n) {
    table.data[n - 1] = by_number[static_cast<size_t>(n - 1)];
    numbers(n) = static_cast<uint16_t>(n);
  }
}

uint8_t buildeq_analyze_eq(pde* problem) {
  VEM_TRACE("buildeq_analyze_eq");
  const uint16_t line = display_report(problem->win->pad, 0, "Analyzing Equations");
  symdat& s = *problem->sym;
  vectord_resize(s.shared, 0, 0);
  vector2d_free(s.savedvec, 1);
  formulas& fs = defs(problem);
  // Equation e holds the rows of variable e.
  buildeq_order_equations(fs.equations, problem->decl.eqnlist);
  if (problem->eigen != 0 && fs.equations2.count > 0) {
    // At the start of the first initial equation: the leftmost place down its left side.
    textloc at{};
    for (const trees* t = fs.equations2.at(1).tree; t != nullptr;
         t = t->nargs >= 1 ? t->slot[1] : nullptr)
      if (t->loc.file != 0 && (at.file == 0 || t->loc.column < at.column)) at = t->loc;
    pdedat_parse_err(problem, at, "An eigenvalue problem takes no INITIAL EQUATIONS");
  }
  const params_recursion rec = params_check_dependencies(fs.parameters);
  if (rec.param != 0) pdedat_parse_err(problem, rec.where, "Recursive Definition");
  lock_params(problem);
  vectorn_resize(problem->sys->plist[buildeq_equation_fits], 0, 0);
  vectorn_resize(problem->sys->plist[buildeq_initial_fits], 0, 0);
  build_fits(problem);
  buildeq_build_equations(problem);
  buildeq_build_bcs(problem);
  buildeq_build_constraints(problem);
  classify_reuse(problem);
  build_init(problem, problem->sys->plist[buildeq_initial_fits]);
  fitting_fit_closure(problem, problem->sys->plist[buildeq_equation_fits]);
  if (plot_builder != nullptr) plot_builder(problem);
  vector2d_resize(s.savedvec, s.shared.length, s.shared.capacity);
  display_unreport(problem->win->pad, line);
  return pdedat_state_solve;
}

// ---- The fit trees ----------------------------------------------------------------------

namespace {

trees* fitrees[8];

trees* leaf(O op, int axis) {
  trees* t = trees_new(op);
  t->dlabel[0] = static_cast<uint8_t>(axis);
  return t;
}
trees* tagged(O integral, trees* child, int tag) {
  trees* t = trees_insert(child, integral);
  t->dlabel[0] = static_cast<uint8_t>(tag);
  return t;
}
trees* sum(trees* a, trees* b) {
  trees* t = trees_new(O::addop);
  t->slot[1] = a;
  t->slot[2] = b;
  return t;
}

}  // namespace

void buildeq_make_fitrees() {
  VEM_TRACE("buildeq_make_fitrees");
  if (fitrees[0] != nullptr) return;
  trees_pool_scope scope(trees_pool_default());
  for (int k = 0; k < 2; ++k) {
    const O f = k == 0 ? O::fitfun : O::febasis;
    fitrees[k] = tagged(O::integral, leaf(f, 0), 0);
    fitrees[2 + k] = sum(tagged(O::integral, leaf(f, 1), 1), tagged(O::integral, leaf(f, 2), 2));
    fitrees[4 + k] = sum(tagged(O::bintegral, leaf(f, 1), 1), tagged(O::bintegral, leaf(f, 2), 2));
    trees* v = trees_new(O::vector);
    v->nargs = 2;
    v->slot[1] = leaf(f, 1);
    v->slot[2] = leaf(f, 2);
    fitrees[6 + k] = tagged(O::bintegral, trees_insert(v, O::vncomp), 0);
  }
}

trees* buildeq_fitree(int k) { return k >= 0 && k < 8 ? fitrees[k] : nullptr; }

void buildeq_free_fitrees() {
  for (trees*& t : fitrees) t = trees_free(t);
}

int buildeq_register() {
  VEM_TRACE("buildeq");
  return 0;
}
