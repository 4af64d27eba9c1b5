// treemods: the Galerkin form of an equation part. Derivatives are pulled out to the top
// of each term; terms of the highest orders are integrated by parts into a flux vector,
// the others collected in the volume integrand.
#include <utility>

#include "runtime/vem.h"
#include "symbolic/symdat.h"
#include "symbolic/treeclas.h"
#include "symbolic/treemods.h"
#include "symbolic/treemods_util.h"

using O = trees_op;
using Od = trees_orderclass;

namespace {

// The order as a number that can be compared: order0 gives 0 and the classes after it count up. A
// missing or unclassified node counts as 0.
int order_of(const trees* t) {
  const Od o = t != nullptr ? t->order_class : Od::no_orderclass;
  return o == Od::no_orderclass ? 0 : static_cast<int>(o) - static_cast<int>(Od::order0);
}

bool sum_or_difference(const trees* t) { return is(t, O::addop) || is(t, O::subop); }

bool same_label(const trees* a, const trees* b) {
  for (int k = 0; k < 4; ++k)
    if (a->dlabel[k] != b->dlabel[k]) return false;
  return true;
}

trees* pull(trees* t, int16_t region);

void classify(trees* t, int16_t region) { treeclas_classify_order(pdedat_current, t, region); }

// Brings the factor of highest order to the top of a product, so that by_parts can meet a
// derivative directly as one of the two factors. (3*u_xx)*x is regrouped as (3*x)*u_xx. When
// orders tie, the grouping is kept.
trees* pull_product(trees* t, int16_t region) {
  trees* a = t->slot[1];
  trees* b = t->slot[2];
  const bool mul = t->opcode == O::mulop;
  // Sums are multiplied out first, so that each term can be regrouped alone. The right operand is
  // split only for a product, since A/(B + C) is not A/B + A/C.
  if (mul && sum_or_difference(b)) return pull(trees_distribute_left(t), region);
  if (sum_or_difference(a)) return pull(trees_distribute_right(t), region);
  if (is(a, O::mulop)) {
    // order_of reads stored classes, and earlier rewrites may have left them out of date, so they
    // are renewed before the comparison.
    classify(t, region);
    trees* a1 = a->slot[1];
    trees* a2 = a->slot[2];
    if (order_of(a) > order_of(b)) {
      if (order_of(a1) > order_of(a2)) {  // A1 * op(A2, B)
        t->slot[1] = a2;
        a->slot[2] = t;
        return pull(a, region);
      }
      // The node t keeps its opcode and its second operand, so for a quotient (A1*A2)/B becomes
      // (A1/B)*A2 and the division moves inward.
      if (order_of(a2) > order_of(a1)) {  // op(A1, B) * A2
        t->slot[1] = a1;
        a->slot[1] = t;
        return pull(a, region);
      }
    }
  } else if (mul && is(b, O::mulop)) {
    classify(t, region);
    trees* b1 = b->slot[1];
    trees* b2 = b->slot[2];
    if (order_of(b) > order_of(a)) {
      if (order_of(b1) > order_of(b2)) {  // B1 * (A * B2)
        t->slot[2] = b2;
        b->slot[2] = t;
        return pull(b, region);
      }
      if (order_of(b2) > order_of(b1)) {  // B2 * (B1 * A)
        t->slot[1] = b1;
        t->slot[2] = a;
        b->slot[1] = b2;
        b->slot[2] = t;
        return pull(b, region);
      }
    }
  }
  t->slot[1] = pull(a, region);
  t->slot[2] = pull(b, region);
  return t;
}

trees* pull(trees* t, int16_t region) {
  if (t == nullptr) return t;
  switch (t->group) {
    case trees_group::leafop:
      if ((t->opcode == O::varble || t->opcode == O::eigvec) && t->dlabel[0] != 0) {
        // u_xy becomes d/dx(u_y): the leaf keeps its remaining axes, moved up one place.
        trees* d = derivative(t, t->dlabel[0]);
        t->dlabel[0] = t->dlabel[1];
        t->dlabel[1] = t->dlabel[2];
        t->dlabel[2] = 0;
        return d;
      }
      return t;
    case trees_group::unop: {
      t->slot[1] = pull(t->slot[1], region);
      trees* c = t->slot[1];
      if (t->opcode != O::negateop || c == nullptr || c->group != trees_group::derivop) return t;
      t->slot[1] = c->slot[1];  // -D(F) becomes D(-F)
      c->slot[1] = t;
      return c;
    }
    case trees_group::binop:
      switch (t->opcode) {
        case O::addop:
        case O::subop: {
          trees* a = pull(t->slot[1], region);
          trees* b = pull(t->slot[2], region);
          t->slot[1] = a;
          t->slot[2] = b;
          // Only derivatives with equal labels merge: dx(F) - dx(G) becomes dx(F - G). The sum
          // node moves inside, the first derivative node is reused on top and the second is
          // released without its operand.
          if (!is(a, O::deriv) || !is(b, O::deriv) || !same_label(a, b)) return t;
          t->slot[1] = a->slot[1];  // op(D(F), D(G)) becomes D(op(F, G))
          t->slot[2] = b->slot[1];
          a->slot[1] = t;
          trees_free_node(b);
          return a;
        }
        case O::mulop:
        case O::divop: return pull_product(t, region);
        default: return t;
      }
    case trees_group::integrop: return t;
    case trees_group::derivop:
      if (t->opcode == O::deriv) {
        // A derivative along several axes becomes nested derivatives along one axis each,
        // so that each level can be integrated by parts along its own axis.
        for (int k = 2; k >= 1; --k) {
          if (t->dlabel[k] == 0) continue;
          t->slot[1] = derivative(t->slot[1], t->dlabel[k]);
          t->dlabel[k] = 0;
        }
      }
      return t;
    case trees_group::vectorop:
      if (t->opcode == O::nullvec) return t;
      for (int k = 1; k <= t->nargs && k <= 3; ++k) t->slot[k] = pull(t->slot[k], region);
      return t;
    case trees_group::weirdop:
      switch (t->opcode) {
        case O::ifthen:
          for (int k : {3, 1, 2}) t->slot[k] = pull(t->slot[k], region);
          return t;
        case O::subdef:
        case O::subref: return t;  // shared: a rewrite here would change every reference
        default: break;
      }
      [[fallthrough]];
    default: treeclas_trapop(pdedat_current, t);
  }
}

// The first axis of a derivative node, when it is a space axis.
int space_axis(const trees* t) {
  // A time derivative has label 4 and gives 0 here, so by_parts does not move it into the flux.
  return is(t, O::deriv) && t->dlabel[0] >= 1 && t->dlabel[0] <= 3 ? t->dlabel[0] : 0;
}

// Stricter than order_of: an unclassified node is not accepted as order zero.
bool order0(const trees* t) { return t != nullptr && t->order_class == Od::order0; }

}  // namespace

trees* treemods_pullup(trees* tree, int16_t region) {
  VEM_TRACE("treemods_pullup");
  return pull(tree, region);
}

void add_to_tbody(trees* b, trees* term, trees_op op, int axis) {
  if (axis < 1 || axis > 3) return;
  accumulate(b->slot[axis], op, term);
}

// Only slot 2 is differentiated, so the caller must first arrange the term as F in slot 1 and the
// coefficient in slot 2.
void add_to_tgal(trees* g, trees* term, trees_op op, int axis) {
  term->slot[2] = derivative(term->slot[2], axis);
  accumulate(g->slot[1], op, term);
}

// Consumes the term. The flux part carries the term's own sign and the remainder the opposite one.
// For u_x * x without negate, the flux along axis 1 gains u*x and the volume integrand loses u *
// d(x)/dx. A bare derivative leaves no remainder.
void by_parts(trees* term, trees* g, trees* b, uint8_t negate) {
  const O body = negate ? O::subop : O::addop;
  const O rest = negate ? O::addop : O::subop;
  if (const int i = space_axis(term)) {
    add_to_tbody(b, trees_select_leaf(term, 1), body, i);
    return;
  }
  if (is(term, O::mulop)) {
    // With the derivative moved to slot 1, one branch serves both orders of the product. The other
    // factor must be of order zero, because the remainder differentiates it.
    if (is(term->slot[2], O::deriv) && order0(term->slot[1]))
      std::swap(term->slot[1], term->slot[2]);
    const int i = space_axis(term->slot[1]);
    if (i != 0 && order0(term->slot[2])) {
      // K dF/dx_i = d(F K)/dx_i - F dK/dx_i
      term->slot[1] = trees_select_leaf(term->slot[1], 1);
      // The copy goes into the volume integrand and the term itself into the flux, so the two
      // accumulators never share nodes.
      add_to_tgal(g, trees_copy(term), rest, i);
      add_to_tbody(b, term, body, i);
      return;
    }
  } else if (is(term, O::divop)) {
    const int i = space_axis(term->slot[1]);
    if (i != 0 && order0(term->slot[2])) {
      // dF/dx_i / K = d(F/K)/dx_i - F d(1/K)/dx_i
      term->slot[1] = trees_select_leaf(term->slot[1], 1);
      trees* copy = trees_copy(term);
      // F/K becomes F * (1/K) in the copy only, which gives add_to_tgal a slot 2 it can
      // differentiate; the flux still receives the quotient.
      trees_modify(copy, O::mulop);
      copy->slot[2] = trees_insert(copy->slot[2], O::recipf);
      add_to_tgal(g, copy, rest, i);
      add_to_tbody(b, term, body, i);
      return;
    }
  }
  // Terms with no space derivative as a direct factor, or with a second factor that is not of
  // order zero, go into the volume integrand whole.
  accumulate(g->slot[1], body, term);
}

// Takes sums and minus signs apart and carries the sign in negate, freeing those nodes on the way.
// In a - (b - c) the terms arrive as plus a, minus b and plus c.
void galerkint(trees* term, trees* g, trees* b, uint8_t negate, uint8_t parts_flag) {
  if (term == nullptr) return;
  switch (term->opcode) {
    case O::negateop:
      galerkint(term->slot[1], g, b, !negate, parts_flag);
      trees_free_node(term);
      return;
    case O::addop:
    case O::subop:
      galerkint(term->slot[1], g, b, negate, parts_flag);
      galerkint(term->slot[2], g, b, term->opcode == O::subop ? !negate : negate, parts_flag);
      trees_free_node(term);
      return;
    default: break;
  }
  const int order = order_of(term);
  // A first-order term such as u_x goes to the volume integrand when parts_flag is 0 and to
  // by_parts when it is 1; a second-order term goes to by_parts in both cases.
  if (order == 0 || (order == 1 && !parts_flag))
    accumulate(g->slot[1], negate ? O::subop : O::addop, term);
  else
    by_parts(term, g, b, negate);
}

void treemods_galerkinize(trees* tree, trees* g, trees* b, int16_t region, uint8_t parts_flag) {
  VEM_TRACE("treemods_galerkinize");
  // The pull-up builds and regroups nodes, so the orders must be classified afterwards; galerkint
  // and by_parts decide by them. Terms are added to what g and b already hold, so several trees
  // can be gathered into the same pair.
  trees* t = treemods_pullup(tree, region);
  classify(t, region);
  galerkint(t, g, b, 0, parts_flag);
}
