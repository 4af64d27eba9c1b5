// eqanalysis: the pass order. Parameters are substituted first; segregation and
// differentiation refuse shared-subtree nodes, so common subtrees are linked only when a
// tree is finished.
#include "symbolic/eqanalysis.h"

#include "runtime/vem.h"
#include "symbolic/metrics.h"
#include "symbolic/symdat.h"
#include "symbolic/treeclas.h"
#include "symbolic/treedif.h"
#include "symbolic/treemods.h"
#include "symbolic/treemods_util.h"
#include "symbolic/treesimp.h"

namespace {

using O = trees_op;

// Simplification may return another root, so callers must go on with the returned pointer. The
// changed flag is not needed here.
trees* simp(trees* t, int16_t r) {
  uint8_t changed = 0;
  return treesimp_simplify(t, r, &changed);
}

void finish(pde* problem, trees* t) {
  if (t != nullptr) treemods_common(problem, t);
}

bool empty(const trees* t) { return t == nullptr || t->opcode == O::realzero; }

// Simplifies both before and after treedif_differ_tree, so later passes get a reduced tree.
trees* resolved(pde* problem, trees* t, int16_t r) {
  return simp(treedif_differ_tree(problem, simp(t, r), r), r);
}

// The three parts of a tree split by order: second, first, body.
void split_order(trees* t, trees* part[3]) {
  part[0] = part[1] = part[2] = nullptr;
  if (is(t, O::kkkord)) {
    for (int k = 0; k < 3; ++k) {
      part[k] = t->slot[k + 1];
      // The slots are cleared so that freeing the node leaves the three parts to the caller.
      t->slot[k + 1] = nullptr;
    }
    trees_free(t);
    return;
  }
  // A tree of a single order has no splitting node and goes whole into one part. This reads
  // order_class, so the order must have been classified beforehand.
  switch (t->order_class) {
    case trees_orderclass::order2: part[0] = t; break;
    case trees_orderclass::order1: part[1] = t; break;
    default: part[2] = t; break;
  }
}

// Builds the integral of the time terms and its derivative by each unknown. The derivatives are
// taken while v still holds its time-derivative marks; these are erased from v only after the
// loop.
trees* time_integrand(pde* problem, trees* t, int16_t r, eqanalysis_result& out) {
  t = treemods_pullup(t, r);
  treeclas_classify_order(problem, t, r);
  t = resolved(problem, t, r);
  trees* v = trees_new(O::integral, t->loc);
  trees* x = trees_new(O::kkkxyz, t->loc);
  x->nargs = 3;
  treemods_galerkinize(t, v, x, r, 0);
  trees_free(x);
  v = resolved(problem, v, r);
  const bool timedep = problem->timedep != 0;
  trees_new(out.time_jacobians, problem->nvars, problem->nvars);
  for (int j = 1; j <= problem->nvars; ++j) {
    // Unknown j is passed as -j. Each derivative works on a copy, since v is needed again for the
    // next unknown and as the result.
    trees* d = simp(treedif_differ(problem, trees_copy(v), static_cast<int16_t>(-j), r), r);
    // In a time-dependent problem, a derivative for which treemods_erase_dot returns 0 becomes
    // zero in the time matrix.
    if (timedep && treemods_erase_dot(d) == 0) trees_replace(d, 0.0);
    d = simp(d, r);
    treeclas_classify_rhs(problem, d, r);
    // A derivative that still contains an unknown makes the equation nonlinear: u*u gives 2*u,
    // which does, while 3*u gives 3, which does not.
    if (d->rhs_class == trees_rhsclass::varex) out.nonlinear = 1;
    treeclas_classify_value(problem, d, r, 0);
    finish(problem, d);
    out.time_jacobians[j] = d;
  }
  if (timedep) treemods_erase_dot(v);
  v = simp(v, r);
  treeclas_classify_value(problem, v, r, 0);
  finish(problem, v);
  return v;
}

// Fills out[1] to out[nvars] with the derivatives of g and leaves g itself unchanged. The
// nonlinear flag is only ever set here, so several calls can gather into one flag.
void jacobians(pde* problem, const trees* g, int16_t r, trees_vector& out, uint8_t& nonlinear) {
  trees_new(out, problem->nvars, problem->nvars);
  for (int j = 1; j <= problem->nvars; ++j) {
    trees* d = simp(treedif_differ(problem, trees_copy(g), static_cast<int16_t>(-j), r), r);
    treeclas_classify_rhs(problem, d, r);
    if (d->rhs_class == trees_rhsclass::varex) nonlinear = 1;
    treeclas_classify_value(problem, d, r, 0);
    finish(problem, d);
    out[j] = d;
  }
}

// Takes over the steady tree and turns it into a volume form, a surface form and the Jacobians of
// both.
void field_equation(pde* problem, trees* steady, int16_t r, eqanalysis_result& out) {
  trees* t = treemods_pullup(steady, r);
  treeclas_classify_rhs(problem, t, r);
  treeclas_classify_order(problem, t, r);
  t = simp(treemods_segregate_order(t), r);
  trees* part[3];
  split_order(t, part);
  trees* v = trees_new(O::integral);
  trees* x[3];
  for (trees*& xi : x) {
    xi = trees_new(O::kkkxyz);
    xi->nargs = 3;
  }
  // Body terms go with the first flux node, first-order with the second, second with the third.
  const int flux_of[3] = {2, 1, 0};
  for (int k = 0; k < 3; ++k) {
    if (empty(part[k])) {
      if (part[k] != nullptr) trees_free(part[k]);
      continue;
    }
    if (k == 1) out.first_order = 1;
    // The copy for upwinding is taken before treemods_galerkinize works on the part.
    if (problem->sym->opt.upwind != 0) out.parts[k] = trees_copy(part[k]);
    treemods_galerkinize(part[k], v, x[flux_of[k]], r, problem->sym->opt.firstparts);
  }
  // Only x[1] and x[2] enter the forms below, so a flux left in x[0] would be lost silently; it is
  // fatal instead.
  for (int k = 1; k <= 3; ++k)
    if (x[0]->slot[k] != nullptr) vem_fatal_in("ZERO-ORDER BODY TERMS!", "field_equation");
  v = simp(v, r);
  x[1] = simp(x[1], r);
  x[2] = simp(x[2], r);
  // The volume form is v minus the integral of the combined fluxes; the same fluxes give the
  // surface form under bintegral.
  trees* g = trees_new(O::subop, v->loc);
  g->slot[1] = v;
  g->slot[2] = treemods_combine_xyz(problem, x[1], x[2], O::integral);
  g = resolved(problem, g, r);
  treemods_erase_dot(g);
  trees* b = resolved(problem, treemods_combine_xyz(problem, x[1], x[2], O::bintegral), r);
  treemods_erase_dot(b);
  for (trees* xi : x) trees_free(xi);
  // The Jacobians must come before finish, which links the common subtrees of g and b.
  jacobians(problem, g, r, out.galerkin_jacobians, out.nonlinear);
  jacobians(problem, b, r, out.surface_jacobians, out.nonlinear);
  treeclas_classify_value(problem, g, r, 0);
  treeclas_classify_value(problem, b, r, 0);
  finish(problem, g);
  finish(problem, b);
  out.galerkin = g;
  out.surface = b;
}

}  // namespace

// Splits one equation into source, time and steady parts for a region and fills out with their
// trees. The caller's equation is copied and stays as it was.
void eqanalysis_equation(pde* problem, const trees* equation, int16_t e, int16_t region,
                         eqanalysis_result& out) {
  VEM_TRACE("eqanalysis_equation");
  const int16_t r = region;
  // Whatever out held is overwritten without being freed, so a used result must go through
  // eqanalysis_free first.
  out = eqanalysis_result{};
  trees* t = trees_copy(equation);
  const metrics* m = problem->sym->coords;
  if (m != nullptr && m->system > 1 && metrics_tree(*m, 7) != nullptr) {
    t = trees_insert(t, O::mulop);
    t->slot[2] = trees_copy(metrics_tree(*m, 7));
    t = simp(t, r);
  }
  // A negative region is passed as 0, because the unsigned cast would turn -1 into 65535.
  t = simp(treemods_copy_params(problem, t, static_cast<uint16_t>(r < 0 ? 0 : r)), r);
  treeclas_classify_value(problem, t, r, 0);
  treemods_find_fits(problem, out.fits, t, r);
  treeclas_classify_rhs(problem, t, r);
  t = simp(treemods_segregate_rhs(t), r);
  trees* unknown = nullptr;
  trees* rest = nullptr;
  eqanalysis_split_rhs(t, unknown, rest);
  // Source.
  trees* source = rest != nullptr ? negated(rest) : trees_new_real(0.0);
  source = treemods_expand_vecops(problem, source, r);
  treeclas_classify_rhs(problem, source, r);
  source = treedif_differ_tree(problem, source, r);
  if (problem->eigen != 0) treemods_erase_lambda(source);
  source = simp(source, r);
  finish(problem, source);
  out.source = trees_insert(source, O::integral);
  // The source of an eigenvalue problem holds the eigenvalue's terms: their derivatives
  // form its mass matrix.
  if (problem->eigen != 0) {
    // This local flag is dropped, so the source's derivatives do not mark the equation nonlinear.
    uint8_t nonlinear = 0;
    jacobians(problem, out.source, r, out.source_jacobians, nonlinear);
  }
  // Time split.
  trees* steady = unknown != nullptr ? unknown : trees_new_real(0.0);
  steady = treemods_expand_vecops(problem, simp(steady, r), r);
  treeclas_classify_rhs(problem, steady, r);
  steady = simp(steady, r);
  treeclas_classify_time(problem, steady, r);
  steady = simp(treemods_segregate_time(steady), r);
  trees* time = nullptr;
  // A mixed tree comes as a kkktime node with the time part in slot 1 and the steady part in slot
  // 2. A tree that is all time terms leaves a steady part of 0; without time terms, out.time stays
  // null.
  if (is(steady, O::kkktime)) {
    time = steady->slot[1];
    trees* s = steady->slot[2];
    steady->slot[1] = steady->slot[2] = nullptr;
    trees_free(steady);
    steady = s != nullptr ? s : trees_new_real(0.0);
  } else if (steady->time_class == trees_timeclass::timex) {
    time = steady;
    steady = trees_new_real(0.0);
  }
  if (time != nullptr) out.time = time_integrand(problem, time, r, out);
  treeclas_classify_time(problem, steady, r);
  // A copy is kept because the steady tree is freed or handed to field_equation below.
  out.steady = trees_copy(steady);
  // A SCALAR variable's equation is used through its steady part alone.
  const vectorb& scalar = problem->decl.varscalar;
  // The flag vector may be shorter than e; equations beyond it count as ordinary fields.
  if (e >= 1 && e <= scalar.length && scalar(e) != 0)
    trees_free(steady);
  else
    field_equation(problem, steady, r, out);
}

void eqanalysis_split_rhs(trees* t, trees*& unknown, trees*& rest) {
  // Needs t classified by treeclas_classify_rhs. The caller owns what comes back, and without a
  // kkkrhs node one of the two results is null.
  unknown = rest = nullptr;
  if (is(t, O::kkkrhs)) {
    unknown = t->slot[1];
    rest = t->slot[2];
    t->slot[1] = t->slot[2] = nullptr;
    trees_free(t);
  } else if (t->rhs_class == trees_rhsclass::varex) {
    unknown = t;
  } else {
    rest = t;
  }
}

void eqanalysis_free(eqanalysis_result& out) {
  for (trees** t : {&out.source, &out.steady, &out.time, &out.galerkin, &out.surface, &out.parts[0],
                    &out.parts[1], &out.parts[2]})
    if (*t != nullptr) *t = trees_free(*t);
  // Vectors that were not filled, such as the time Jacobians of an equation without time terms,
  // have null data and are skipped.
  if (out.galerkin_jacobians.data != nullptr) trees_free(out.galerkin_jacobians, true);
  if (out.surface_jacobians.data != nullptr) trees_free(out.surface_jacobians, true);
  if (out.time_jacobians.data != nullptr) trees_free(out.time_jacobians, true);
  if (out.source_jacobians.data != nullptr) trees_free(out.source_jacobians, true);
  vectorn_free(out.fits);
  // Clearing the result lets it be freed again or reused without touching old pointers.
  out = eqanalysis_result{};
}

int eqanalysis_register() {
  VEM_TRACE("eqanalysis");
  return 0;
}
