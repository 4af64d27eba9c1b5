// treesimp: the rules of simplification by opcode. The walk is recursive and untraced
// below the traced entries, so deep trees do not fill the name stack.
#include "symbolic/treesimp.h"

#include <cmath>
#include <string>

#include "runtime/vem.h"
#include "symbolic/formulas.h"
#include "symbolic/params.h"
#include "symbolic/simptree.h"
#include "symbolic/symdat.h"
#include "symbolic/treeclas.h"

namespace {
// What the rules of one pass over a node did. A rewrite that is not counted as a change
// (distribution over vector literals, negative integer powers, square and root) leaves
// changed alone and sets again, so the driver looks at the new node once more without
// reporting a change to its caller.
struct simp_ctx {
  // Raised by a counted rewrite here or in any child; simp passes it up to the parent, which then
  // runs its own rules again over the altered operand.
  bool changed;
  bool again;
  int16_t region;
};
}  // namespace

// ---- Small tree helpers -----------------------------------------------------------------

static bool is(const trees* t, trees_op op) { return t != nullptr && t->opcode == op; }
// Constants come in two forms, realzero and realval. A rule that tests only realval does not match
// a zero, so zero cases are tested separately.
static bool is_const(const trees* t) {
  return is(t, trees_op::realzero) || is(t, trees_op::realval);
}
// Gives 0 for realzero but also for a node that is no constant at all, so callers establish
// is_const before they rely on the number.
static double value_of(const trees* t) { return is(t, trees_op::realval) ? t->value : 0; }
static bool is_one(const trees* t) { return is(t, trees_op::realval) && t->value == 1.0; }
static bool is_coord(const trees* t) {
  return is(t, trees_op::xcoord) || is(t, trees_op::ycoord) || is(t, trees_op::zcoord);
}
static bool is_sum(const trees* t) { return is(t, trees_op::addop) || is(t, trees_op::subop); }
// The two forms that absorb a minus sign without growing: a negation loses its sign, and a
// difference swaps its operands.
static bool is_negsub(const trees* t) {
  return is(t, trees_op::negateop) || is(t, trees_op::subop);
}

static trees* make(trees_op op, const textloc& at, trees* a, trees* b = nullptr) {
  trees* t = trees_new(op, at);
  t->slot[1] = a;
  // Operand slots count from 1. The second operand is stored only when the new node has room for
  // it, so b is dropped silently for a unary opcode.
  if (t->nargs >= 2) t->slot[2] = b;
  return t;
}
static trees* negate(trees* a, const textloc& at) { return make(trees_op::negateop, at, a); }
// A unary node's operand; the node itself is freed.
static trees* unwrap(trees* node) { return trees_select_leaf(node, 1); }
// The zero leaf that fills an empty operand slot.
static trees* zero_leaf(const textloc& at) {
  trees* z = trees_new(trees_op::realzero, at);
  // A literal zero does not depend on time or on the solution, so the class is set here by hand
  // instead of being left as the new node has it.
  z->time_class = trees_timeclass::spacex;
  return z;
}

// Turns node into the constant v in place, so the caller's pointer stays good while the operands
// must no longer be used.
static trees* fold(trees* node, double v, simp_ctx& c) {
  trees_replace(node, v);
  c.changed = true;
  return node;
}
// Lets operand k take the place of node. Node and its other operands are gone afterwards, so
// anything needed from them, such as the location, is copied before the call.
static trees* keep(trees* node, int k, simp_ctx& c) {
  c.changed = true;
  return trees_select_leaf(node, k);
}
static bool all_children(const trees* node, trees_op op) {
  // Without this test a node with no operands would pass for any opcode, and an empty vector would
  // be taken as all zero or all negated.
  if (node->nargs == 0) return false;
  for (int k = 1; k <= node->nargs && k <= 3; ++k)
    if (!is(node->slot[k], op)) return false;
  return true;
}
// Replaces every child (each a negation) by its operand.
static void strip_children(trees* node) {
  // Holds only after all_children(node, negateop) has succeeded, since unwrap replaces whatever
  // unary node it finds.
  for (int k = 1; k <= node->nargs && k <= 3; ++k) node->slot[k] = unwrap(node->slot[k]);
}

// ---- Errors -----------------------------------------------------------------------------

[[noreturn]] static void trapop(const trees* node) { treeclas_trapop(pdedat_current, node); }

[[noreturn]] static void divide_by_zero(trees* node) {
  VEM_TRACE("treesimp_divide_by_zero");
  pdedat_parse_err(pdedat_current, node, "DIVIDE BY ZERO!");
}

[[noreturn]] static void bad_component(trees* node) {
  VEM_TRACE("treesimp_bad_component");
  static const char* const text[3] = {"Illegal X-Component", "Illegal Y-Component",
                                      "Illegal Z-Component"};
  // The text is picked by distance from vxcomp, so the three component opcodes must stay adjacent
  // and in x, y, z order: vycomp is 1 past vxcomp and gives the Y message.
  pdedat_parse_err(pdedat_current, node,
                   text[static_cast<int>(node->opcode) - static_cast<int>(trees_op::vxcomp)]);
}

// ---- Constant folding by the evaluators' rules ------------------------------------------

static trees* funeval(trees* node, simp_ctx& c) {
  double r = 0;
  // The numeric work is left to simptree_unop, so a folded constant gets the value that routine
  // defines. A case it does not handle falls out of the switch into trapop.
  switch (simptree_unop(node->opcode, node->index, value_of(node->slot[1]), r)) {
    case simptree_rule::done: return fold(node, r, c);
    case simptree_rule::divide_by_zero: divide_by_zero(node);
    case simptree_rule::not_here: break;
  }
  trapop(node);
}

static trees* funeval2(trees* node, simp_ctx& c) {
  double r = 0;
  // Both operands must already be constants, because value_of would read any other tree as 0 and
  // the fold would discard it.
  switch (simptree_binop(node->opcode, value_of(node->slot[1]), value_of(node->slot[2]), r)) {
    case simptree_rule::done: return fold(node, r, c);
    case simptree_rule::divide_by_zero: divide_by_zero(node);
    case simptree_rule::not_here: break;
  }
  trapop(node);
}

// ---- Negations --------------------------------------------------------------------------

// f(-(a)) -> -(f(a)).
static trees* pullneg(trees* node, simp_ctx& c) {
  // Relinks the two nodes without allocating: for sin(-(x)), the sine takes x and the negation
  // takes the sine, giving -(sin(x)). The negation becomes the root, so the caller must use the
  // returned pointer. Valid only for odd functions and linear operators.
  trees* neg = node->slot[1];
  node->slot[1] = neg->slot[1];
  neg->slot[1] = node;
  c.changed = true;
  return neg;
}

// Handles a negateop whose operand is not null. Each rule either removes the minus sign or pushes
// it into the operand; where neither is possible the node stays.
static trees* negations(trees* node, simp_ctx& c) {
  trees* a = node->slot[1];
  switch (a->opcode) {
    case trees_op::realzero: return fold(node, 0, c);
    // The literal takes the sign itself and then replaces the negation, so -(3) becomes the single
    // leaf -3.
    case trees_op::realval: a->value = -a->value; return keep(node, 1, c);
    // The inner unwrap frees the outer negation and yields the inner one, the outer unwrap frees
    // that: -(-(x)) gives x.
    case trees_op::negateop: c.changed = true; return unwrap(unwrap(node));
    // -(x - y) becomes y - x by swapping the operands of the difference in place.
    case trees_op::subop: {
      trees* x = a->slot[1];
      a->slot[1] = a->slot[2];
      a->slot[2] = x;
      return keep(node, 1, c);
    }
    case trees_op::mulop:
      // One factor takes the sign, the second being tried first. With -(x * (p - q)) the factor p
      // - q becomes q - p and the product x * (q - p) replaces the negation. If neither factor can
      // absorb a sign, the negation stays outside.
      for (int k = 2; k >= 1; --k) {
        if (!is_negsub(a->slot[k])) continue;
        trees* y = a->slot[k];
        // The temporary negation is consumed at once: y is a negation or a difference here, and
        // both cases above return a tree without it.
        a->slot[k] = negations(negate(y, y->loc), c);
        return keep(node, 1, c);
      }
      return node;
    case trees_op::complex0:
    // Zero values have no sign, so the negation is simply dropped.
    case trees_op::nullvec: return keep(node, 1, c);
    case trees_op::complexf:
    case trees_op::vector:
      // The sign goes in only when it cancels in every component. A mixed literal such as (-p, q)
      // would just trade one negation for another.
      if (!all_children(a, trees_op::negateop)) return node;
      strip_children(a);
      return keep(node, 1, c);
    default: return node;
  }
}

// ---- Sums and differences ---------------------------------------------------------------

// a op b over two literals of one kind and length: the literal of the componentwise
// results, reusing a; b and the node are freed.
static trees* componentwise(trees* node, trees_op op, simp_ctx& c) {
  trees* a = node->slot[1];
  trees* b = node->slot[2];
  // The caller guarantees equal lengths. For (p, q) + (r, s) the slots of a become p + r and q +
  // s; they are not simplified here, but the change raised below brings another pass over them.
  for (int k = 1; k <= a->nargs && k <= 3; ++k) {
    a->slot[k] = make(op, node->loc, a->slot[k], b->slot[k]);
    // The component now belongs to the new node in a, so b must let go of it before b is freed.
    b->slot[k] = nullptr;
  }
  trees_free_node(b);
  // Only the node itself may go here, since its first slot still points to a, which is the result.
  trees_free_node(node);
  c.changed = true;
  return a;
}

static bool same_length(const trees* a, const trees* b) { return a->nargs == b->nargs; }

// Literal pairs and zeros come first, then signs common to both operands, then vectors, and single
// signs last. That order lets -(p) + -(q) become -(p + q) instead of -(q) - p.
static trees* sums(trees* node, simp_ctx& c) {
  trees* a = node->slot[1];
  trees* b = node->slot[2];
  using O = trees_op;
  if (is(a, O::realval) && is(b, O::realval)) return funeval2(node, c);
  if (is(a, O::realzero)) return keep(node, 2, c);
  if (is(b, O::realzero)) return keep(node, 1, c);
  if (is(a, O::negateop) && is(b, O::negateop)) {
    node->slot[1] = unwrap(a);
    node->slot[2] = unwrap(b);
    c.changed = true;
    return negate(node, node->loc);
  }
  if (is(a, O::complexf) && is(b, O::complexf)) return componentwise(node, O::addop, c);
  if (is(a, O::complexf) && is(b, O::complex0)) return keep(node, 1, c);
  if (is(a, O::complex0) && is(b, O::complexf)) return keep(node, 2, c);
  // Vectors of different length cannot be paired up, so such a sum is left as it is.
  if (is(a, O::vector) && is(b, O::vector))
    return same_length(a, b) ? componentwise(node, O::addop, c) : node;
  if (is(a, O::nullvec) && (is(b, O::nullvec) || is(b, O::vector))) return keep(node, 2, c);
  if (is(a, O::vector) && is(b, O::nullvec)) return keep(node, 1, c);
  // -(p) + q becomes q - p. The operands change places because subop subtracts its second slot.
  if (is(a, O::negateop)) {
    node->slot[1] = b;
    node->slot[2] = unwrap(a);
    trees_modify(node, O::subop);
    c.changed = true;
    return node;
  }
  // p + -(q) becomes p - q with the operands where they are.
  if (is(b, O::negateop)) {
    node->slot[2] = unwrap(b);
    trees_modify(node, O::subop);
    c.changed = true;
    return node;
  }
  return node;
}

static trees* negate_components(trees* v) {
  // Wraps each component and leaves the result unsimplified. Callers reach this through keep,
  // which has raised changed, so the next pass works off the new negations.
  for (int k = 1; k <= v->nargs && k <= 3; ++k) v->slot[k] = negate(v->slot[k], v->loc);
  return v;
}

static trees* differences(trees* node, simp_ctx& c) {
  trees* a = node->slot[1];
  trees* b = node->slot[2];
  using O = trees_op;
  // Copied because keep may free the node before a negation at the same location is built.
  const textloc at = node->loc;
  if (is(a, O::realval) && is(b, O::realval)) return funeval2(node, c);
  // 0 - b becomes -(b). When b is zero too, the negation of zero is folded on the next pass.
  if (is(a, O::realzero)) return negate(keep(node, 2, c), at);
  if (is(b, O::realzero)) return keep(node, 1, c);
  // -(p) - -(q) equals q - p, so the bare operands go in swapped and the opcode stays subop.
  if (is(a, O::negateop) && is(b, O::negateop)) {
    node->slot[1] = unwrap(b);
    node->slot[2] = unwrap(a);
    c.changed = true;
    return node;
  }
  // -(p) - q becomes -(p + q): the node turns into the sum and a new negation becomes the root.
  if (is(a, O::negateop)) {
    node->slot[1] = unwrap(a);
    trees_modify(node, O::addop);
    c.changed = true;
    return negate(node, at);
  }
  if (is(b, O::negateop)) {
    node->slot[2] = unwrap(b);
    trees_modify(node, O::addop);
    c.changed = true;
    return node;
  }
  // Operands of the same kind are settled here. Literals are subtracted by component, equal trees
  // give 0, and everything else returns unchanged, so two differences never reach the subop rules
  // below.
  if (a->opcode == b->opcode) {
    if (is(a, O::complexf)) return componentwise(node, O::subop, c);
    if (is(a, O::vector) && same_length(a, b)) return componentwise(node, O::subop, c);
    if (trees_compare(a, b)) return fold(node, 0, c);
    return node;
  }
  // (x - y) - x becomes 0 - y, and the next pass makes that -(y). Keeping the node a subop avoids
  // building a negation here.
  if (is(a, O::subop) && trees_compare(a->slot[1], b)) {
    node->slot[1] = zero_leaf(at);
    node->slot[2] = a->slot[2];
    // y has moved to node, so it is detached before the rest of a is freed.
    a->slot[2] = nullptr;
    trees_free(a);
    trees_free(b);
    c.changed = true;
    return node;
  }
  // x - (x - y) becomes y. Detaching y first lets the whole remaining tree, both copies of x
  // included, be freed through node.
  if (is(b, O::subop) && trees_compare(b->slot[1], a)) {
    trees* y = b->slot[2];
    b->slot[2] = nullptr;
    trees_free(node);
    c.changed = true;
    return y;
  }
  if (is(b, O::subref) && b->slot[1] == a) return fold(node, 0, c);
  if (is(a, O::complexf) && is(b, O::complex0)) return keep(node, 1, c);
  // Zero minus a literal is the literal with every component negated, so the left operand can go.
  if (is(a, O::complex0) && is(b, O::complexf)) return negate_components(keep(node, 2, c));
  if (is(a, O::vector) && is(b, O::nullvec)) return keep(node, 1, c);
  if (is(a, O::nullvec) && is(b, O::vector)) return negate_components(keep(node, 2, c));
  return node;
}

// ---- Products and quotients -------------------------------------------------------------

// The signs of both operands of a product or quotient moved out; fired tells whether any was.
static trees* mult_signs(trees* node, bool& fired, simp_ctx& c) {
  // Both signs are read before either operand is unwrapped, since the count decides the result:
  // two cancel, one goes outside. So -(p) / q gives -(p / q), and -(p) / -(q) gives p / q.
  const bool na = is(node->slot[1], trees_op::negateop);
  const bool nb = is(node->slot[2], trees_op::negateop);
  fired = na || nb;
  if (!fired) return node;
  c.changed = true;
  if (na) node->slot[1] = unwrap(node->slot[1]);
  if (nb) node->slot[2] = unwrap(node->slot[2]);
  return na && nb ? node : negate(node, node->loc);
}

// Removes from the product in slot k of p the first factor equal to f, searching the
// first factors before the second ones.
static bool cancel(trees* p, int k, const trees* f) {
  trees* m = p->slot[k];
  for (int j = 1; j <= 2; ++j) {
    if (!trees_compare(m->slot[j], f)) continue;
    // The product shrinks to its other factor: removing y from x * y leaves x in slot k. The
    // factor is detached before the old product and its matched operand are freed.
    p->slot[k] = m->slot[3 - j];
    m->slot[3 - j] = nullptr;
    trees_free(m);
    return true;
  }
  // Goes down into a nested product, which shrinks in place. For (x * y) * z and f = y the inner
  // product becomes x and the whole x * z.
  if (is(m->slot[1], trees_op::mulop)) return cancel(m, 1, f);
  if (is(m->slot[2], trees_op::mulop)) return cancel(m, 2, f);
  return false;
}
static bool left_cancel(trees* p, const trees* f) { return cancel(p, 1, f); }
[[maybe_unused]] static bool right_cancel(trees* p, const trees* f) { return cancel(p, 2, f); }

static void multiply_value(trees* leaf, double by) {
  double r = 0;
  // Uses the same routine as funeval2, so joining two constants gives what folding them as a
  // product would.
  simptree_binop(trees_op::mulop, leaf->value, by, r);
  leaf->value = r;
}

// other * (p / q) with the quotient in slot k of node and other in the remaining slot.
static trees* times_quotient(trees* node, int k, simp_ctx& c) {
  trees* other = node->slot[3 - k];
  trees* quot = node->slot[k];
  trees* p = quot->slot[1];
  trees* q = quot->slot[2];
  c.changed = true;
  // x * (p / x) becomes p. The numerator is detached first because freeing node also frees the
  // quotient and both copies of x.
  if (trees_compare(q, other)) {
    quot->slot[1] = nullptr;
    trees_free(node);
    return p;
  }
  // A power of the other factor in the divisor loses one degree: x * (p / x^2) gives p / x, and x
  // * (p / x^5) gives p / x^4. INT32_MIN is refused because lowering it would overflow.
  const bool squared = is(q, trees_op::square) && trees_compare(q->slot[1], other);
  const bool power =
      is(q, trees_op::intpower) && q->index != INT32_MIN && trees_compare(q->slot[1], other);
  if (squared || power) {
    if (squared)
      quot->slot[2] = unwrap(q);
    else
      --q->index;
    // The quotient is the result, so it is unhooked before node and the cancelled factor are
    // freed.
    node->slot[k] = nullptr;
    trees_free(node);
    return quot;
  }
  // (other * p) / q, in the operand order of the product.
  node->slot[k] = p;
  // The two nodes trade places: the product sinks into the numerator and the quotient becomes the
  // root, which gives later passes a chance to cancel there.
  quot->slot[1] = node;
  return quot;
}

// c * x over a constant c, with the product m = c * x or x * c in slot k of node: the
// constant moves first, the other operand of node joins x.
static trees* constant_first(trees* node, int k, simp_ctx& c) {
  trees* m = node->slot[k];
  // has_real_child must hold, because slot 2 is assumed whenever slot 1 is not a realval.
  const int ck = is(m->slot[1], trees_op::realval) ? 1 : 2;
  trees* konst = m->slot[ck];
  trees* x = m->slot[3 - ck];
  // (3 * x) * y becomes 3 * (x * y): node keeps x and y, and m takes the constant and node.
  // Constants move towards the root this way, where constant_product can merge them, so 2 * (3 *
  // x) ends as 6 * x.
  node->slot[k] = x;
  m->slot[1] = konst;
  m->slot[2] = node;
  c.changed = true;
  return m;
}

static bool has_real_child(const trees* t) {
  return is(t, trees_op::mulop) &&
         (is(t->slot[1], trees_op::realval) || is(t->slot[2], trees_op::realval));
}

// A product with a constant operand (slot k) and the other operand o.
static trees* constant_product(trees* node, int k, simp_ctx& c) {
  trees* konst = node->slot[k];
  trees* o = node->slot[3 - k];
  // Multiplying by 1 yields the other operand whatever it is, so this precedes the rules that look
  // into o.
  if (is_one(konst)) return keep(node, 3 - k, c);
  if (is(o, trees_op::mulop)) {
    // The other product's second child is tried before its first.
    for (int j : {2, 1}) {
      if (!is(o->slot[j], trees_op::realval)) continue;
      // The outer constant is absorbed by the inner one: for 2 * (x * 3) the 3 becomes 6 and x * 6
      // is kept. The inner product keeps its operand order.
      multiply_value(o->slot[j], konst->value);
      return keep(node, 3 - k, c);
    }
  }
  if (is(o, trees_op::vector)) {
    c.again = true;
    return k == 1 ? trees_distribute_left(node) : trees_distribute_right(node);
  }
  return node;
}

// a^n * b with a negative n becomes b / a^-n (the power in slot k); a non-negative power
// stays.
static trees* negative_power(trees* node, int k, simp_ctx& c) {
  trees* p = node->slot[k];
  // INT32_MIN has no positive counterpart in 32 bits, so it stays a power instead of overflowing
  // in the next statement.
  if (p->index >= 0 || p->index == INT32_MIN) return node;
  p->index = -p->index;
  // x^-3 * b becomes b / x^3. The other operand is moved first and the power is held in p, so the
  // two assignments work for either value of k.
  node->slot[1] = node->slot[3 - k];
  node->slot[2] = p;
  trees_modify(node, trees_op::divop);
  c.again = true;
  return node;
}

// The first rule that applies wins. Constants and zeros go first because they remove whole
// operands; moves of constants and distribution come late because they only reshape the product.
static trees* products(trees* node, simp_ctx& c) {
  trees* a = node->slot[1];
  trees* b = node->slot[2];
  using O = trees_op;
  if (is(a, O::realval) && is(b, O::realval)) return funeval2(node, c);
  // Zero wins over any other operand, so a zero times a vector ends as the scalar zero.
  if (is(a, O::realzero) || is(b, O::realzero)) return fold(node, 0, c);
  if (is(a, O::nullvec)) return keep(node, 1, c);
  if (is(b, O::nullvec)) return keep(node, 2, c);
  if (is(a, O::realval)) return constant_product(node, 1, c);
  if (is(b, O::realval)) return constant_product(node, 2, c);
  // Quotients are handled ahead of powers, so a factor can cancel against the divisor before the
  // product is rearranged.
  if (is(b, O::divop)) return times_quotient(node, 2, c);
  if (is(a, O::divop)) return times_quotient(node, 1, c);
  // An integer power ends the search whether or not it is rewritten: with a non-negative exponent
  // the product returns as it stands and the rules below are not tried.
  if (is(a, O::intpower)) return negative_power(node, 1, c);
  if (is(b, O::intpower)) return negative_power(node, 2, c);
  // A coordinate is multiplied into a sum, so x * (p + q) becomes x * p + x * q with the terms
  // separate.
  if (is_coord(a) && is_sum(b)) {
    c.changed = true;
    return trees_distribute_left(node);
  }
  if (is_coord(b) && is_sum(a)) {
    c.changed = true;
    return trees_distribute_right(node);
  }
  if (has_real_child(a)) return constant_first(node, 1, c);
  if (has_real_child(b)) {
    // a * (c * y) -> c * (a * y); a * (y * c) -> c * (y * a).
    trees* m = b;
    const int ck = is(m->slot[1], O::realval) ? 1 : 2;
    trees* y = m->slot[3 - ck];
    trees* konst = m->slot[ck];
    // Node is reused for the inner product. In the second form y moves to the left of a, so slot 1
    // has to be rewritten as well.
    if (ck == 1) {
      node->slot[2] = y;
    } else {
      node->slot[1] = y;
      node->slot[2] = a;
    }
    m->slot[1] = konst;
    m->slot[2] = node;
    c.changed = true;
    return m;
  }
  if (is(a, O::vector)) {
    c.again = true;
    return trees_distribute_right(node);
  }
  if (is(b, O::vector)) {
    c.again = true;
    return trees_distribute_left(node);
  }
  return node;
}

static trees* quotients(trees* node, simp_ctx& c) {
  trees* a = node->slot[1];
  trees* b = node->slot[2];
  using O = trees_op;
  // A zero numerator gives 0 before the divisor is looked at, as in evaluation.
  if (is(a, O::realzero)) return fold(node, 0, c);
  // realzero and a realval of 0 both count as a zero divisor. The call does not return, so the
  // rules below can take b as not a literal zero.
  if (is_const(b) && value_of(b) == 0) divide_by_zero(node);
  if (is(a, O::realval) && is(b, O::realval)) return funeval2(node, c);
  if (is(a, O::realval)) {
    // Only a numerator of exactly 1 turns into a power: 1 / b becomes b^-1. Something like 3 / b
    // stays a quotient.
    if (!is_one(a)) return node;
    // Saved because keep frees node before the power is built at its location.
    const textloc at = node->loc;
    trees* p = make(O::intpower, at, keep(node, 2, c));
    p->index = -1;
    return p;
  }
  if (is(b, O::realval)) {
    if (is_one(b)) return keep(node, 1, c);
    // a / b becomes a * (1/b) only where the reciprocal has a value; a tiny b is left for
    // evaluation, which judges it against the numerator.
    double inv = 0;
    if (simptree_unop(O::recipf, 0, b->value, inv) != simptree_rule::done) return node;
    // x / 4 becomes x * 0.25 by overwriting the divisor and switching the opcode, which opens the
    // quotient to the rules for constant factors.
    b->value = inv;
    trees_modify(node, O::mulop);
    c.changed = true;
    return node;
  }
  if (is(a, O::mulop)) {
    // Cancelling works on the numerator in place, so (x * y) / y is briefly x / y. The divisor
    // must live until the comparison is over; keep then drops it.
    if (!left_cancel(node, b)) return node;
    return keep(node, 1, c);
  }
  if (is_coord(b) && is_sum(a)) {
    c.changed = true;
    return trees_distribute_right(node);
  }
  // Comparing opcodes first avoids walking both trees when their roots already differ.
  if (a->opcode == b->opcode && trees_compare(a, b)) return fold(node, 1, c);
  if (is(b, O::subref) && b->slot[1] == a) return fold(node, 1, c);
  return node;
}

// ---- Relations and powers ---------------------------------------------------------------

static bool is_comparison(trees_op op) { return op >= trees_op::ltnop && op <= trees_op::gtrop; }

// Both operands stand for one shared subexpression.
static bool same_shared(const trees* a, const trees* b) {
  if (!is(b, trees_op::subref)) return false;
  if (!is(a, trees_op::subdef) && !is(a, trees_op::subref)) return false;
  // Index 0 does not identify a shared expression, so two nodes that both carry 0 are not matched
  // by number and go on to the pointer test.
  if (a->index != 0 && a->index == b->index) return true;
  // Identity of the tree is meant, not equality: either b refers to a itself, or both references
  // hold the same tree.
  return a == b->slot[1] || (is(a, trees_op::subref) && a->slot[1] == b->slot[1]);
}

static trees* relations(trees* node, simp_ctx& c) {
  trees* a = node->slot[1];
  trees* b = node->slot[2];
  if (is_const(a) && is_const(b)) return funeval2(node, c);
  // OR and AND take neither of the rules below: a sign changes their truth.
  if (!is_comparison(node->opcode)) return node;
  // -(p) < -(q) holds exactly when q < p. Swapping the bare operands keeps the operator, as with
  // -3 < -2 and 2 < 3.
  if (is(a, trees_op::negateop) && is(b, trees_op::negateop)) {
    node->slot[1] = unwrap(b);
    node->slot[2] = unwrap(a);
    c.changed = true;
    return node;
  }
  if (same_shared(a, b)) {
    const trees_op op = node->opcode;
    // An expression compared with itself is true for the operators that admit equality and false
    // for the others: s <= s folds to 1, s < s to 0.
    const bool holds = op == trees_op::leqop || op == trees_op::equop || op == trees_op::geqop;
    return fold(node, holds ? 1 : 0, c);
  }
  return node;
}

static trees* intpowers(trees* node, simp_ctx& c) {
  if (is_const(node->slot[1])) return funeval(node, c);
  switch (node->index) {
    case 0: return fold(node, 1, c);
    case 1: return keep(node, 1, c);
    // Exponent 2 has an opcode of its own, so the rewrite lets the square rules, such as those for
    // vectors and roots, apply to it.
    case 2:
      trees_modify(node, trees_op::square);
      c.changed = true;
      return node;
    default: return node;
  }
}

static trees* powerfuns(trees* node, simp_ctx& c) {
  trees* a = node->slot[1];
  trees* b = node->slot[2];
  // Two constants are judged by the evaluation routine before the shortcuts, so 0 to the power 0
  // is decided there and not by the zero exponent rule.
  if (is_const(a) && is_const(b)) return funeval2(node, c);
  if (is_one(a)) return keep(node, 1, c);
  if (is(b, trees_op::realzero)) return fold(node, 1, c);
  if (is_one(b)) return keep(node, 1, c);
  // An integral exponent becomes an integer power where the exponent field holds it; a
  // larger one stays a general power.
  if (is(b, trees_op::realval) && std::trunc(b->value) == b->value && b->value >= INT16_MIN &&
      b->value <= INT16_MAX) {
    // The conversion is exact: the value is whole and fits 16 bits. NaN fails the comparison with
    // its truncated value, and infinities fail the range. It is read before b is freed below.
    const int32_t n = static_cast<int32_t>(b->value);
    node->slot[2] = trees_free(b);
    trees_modify(node, trees_op::intpower);
    node->index = n;
    c.changed = true;
    // Applied at once so that a small exponent reaches its final form in this pass: powerop with 2
    // becomes intpower and then square.
    return intpowers(node, c);
  }
  return node;
}

// ---- Vectors ----------------------------------------------------------------------------

static trees* vector_length(trees* node, simp_ctx& c) {
  // Brings out components hidden behind a parameter or inside a sum. The slot is reassigned
  // because the operand may have been replaced.
  node->slot[1] = treesimp_vectorize(pdedat_current, node->slot[1], 0);
  trees* v = node->slot[1];
  if (is(v, trees_op::nullvec) || is(v, trees_op::realzero)) return fold(node, 0, c);
  if (is(v, trees_op::vector)) {
    const textloc at = node->loc;
    trees* sum = nullptr;
    for (int k = 1; k <= v->nargs && k <= 3; ++k) {
      trees* sq = make(trees_op::square, at, v->slot[k]);
      // The component now belongs to the square, so it is detached before node and the vector are
      // freed. For (p, q) the sum grows to p^2 + q^2.
      v->slot[k] = nullptr;
      sum = sum == nullptr ? sq : make(trees_op::addop, at, sum, sq);
    }
    // Read before node is freed: vlength puts a root over the sum, vlength2 returns the sum
    // itself.
    const bool root = node->opcode == trees_op::vlength;
    trees_free(node);
    c.changed = true;
    if (sum == nullptr) return zero_leaf(at);
    return root ? make(trees_op::sqrt, at, sum) : sum;
  }
  // A length does not depend on the sign, so the negation inside is dropped.
  if (is(v, trees_op::negateop)) {
    node->slot[1] = unwrap(v);
    c.changed = true;
  }
  return node;
}

static trees* component(trees* node, simp_ctx& c) {
  trees* v = node->slot[1];
  if (is(v, trees_op::nullvec) || is(v, trees_op::realzero)) return fold(node, 0, c);
  if (!is(v, trees_op::vector)) return node;
  // Distance from vxcomp plus 1 gives the slot: vzcomp is 2 past it and selects slot 3.
  const int k = static_cast<int>(node->opcode) - static_cast<int>(trees_op::vxcomp) + 1;
  // A literal too short for the requested component is an input error, for example the z component
  // of a two-component vector.
  if (k > v->nargs) bad_component(node);
  c.changed = true;
  // unwrap frees the component operator and yields the vector, from which component k alone
  // survives.
  return trees_select_leaf(unwrap(node), k);
}

static trees* products_v(trees* node, simp_ctx& c) {
  uint8_t changed = 0;
  trees* r = treesimp_v_products(node, &changed);
  if (changed != 0) c.changed = true;
  return r;
}

// ---- The driver -------------------------------------------------------------------------

static trees* simp(trees* t, simp_ctx& outer);

// Works on one node whose operands simp has already simplified and filled, so the slots can be
// read without null tests. The result may be a different node, and t may be gone.
static trees* rule(trees* t, simp_ctx& c) {
  using O = trees_op;
  trees* a = t->nargs >= 1 ? t->slot[1] : nullptr;
  switch (t->opcode) {
    // The other rules look for realzero, so a realval of 0 is passed through fold to get the
    // common form. The test also holds for negative zero.
    case O::realval: return t->value == 0 ? fold(t, 0, c) : t;
    case O::negateop: return negations(t, c);
    case O::intpower: return intpowers(t, c);
    case O::square:
      if (is_const(a)) return funeval(t, c);
      if (is(a, O::negateop)) {
        t->slot[1] = unwrap(a);
        c.changed = true;
      } else if (is(a, O::vector)) {
        // The square of a vector means its squared length, which vector_length expands on the next
        // pass.
        trees_modify(t, O::vlength2);
        c.again = true;
      } else if (is(a, O::sqrt)) {
        // The root is of |a|, so its square is |a|.
        t->slot[1] = unwrap(a);
        trees_modify(t, O::absf);
        c.again = true;
      }
      return t;
    case O::sqrt:
      if (is_const(a)) return funeval(t, c);
      if (is(a, O::vlength2) || is(a, O::square)) {
        // The opcode is chosen while a still exists, since the next statement frees it. The root
        // of x^2 becomes |x|, not x, because x may be negative.
        trees_modify(t, is(a, O::vlength2) ? O::vlength : O::absf);
        t->slot[1] = unwrap(a);
        c.again = true;
      }
      return t;
    // Even functions: f(-(x)) equals f(x), so the sign is discarded.
    case O::absf:
    case O::cosf:
    case O::coshf:
      if (is_const(a)) return funeval(t, c);
      if (is(a, O::negateop)) {
        t->slot[1] = unwrap(a);
        c.changed = true;
      }
      return t;
    // Odd functions: the sign moves outside, where the parent can combine it with others.
    case O::asinf:
    case O::atanf:
    case O::erff:
    case O::recipf:
    case O::signf:
    case O::sinf:
    case O::sinhf:
    case O::tanf:
    case O::tanhf:
      if (is_const(a)) return funeval(t, c);
      return is(a, O::negateop) ? pullneg(t, c) : t;
    // These have neither symmetry, so a negated argument stays and only constants fold.
    case O::acosf:
    case O::erfcf:
    case O::expf:
    case O::log10:
    case O::logf:
    case O::ustepf: return is_const(a) ? funeval(t, c) : t;
    case O::addop: return sums(t, c);
    case O::subop: return differences(t, c);
    case O::mulop:
    case O::divop: {
      // The signs move out first; when they did, that is the pass's rewrite.
      bool fired = false;
      trees* r = mult_signs(t, fired, c);
      if (fired) return r;
      return t->opcode == O::mulop ? products(t, c) : quotients(t, c);
    }
    case O::modf:
    case O::minf:
    case O::maxf:
    case O::urampf:
    case O::upulsef: return is_const(a) && is_const(t->slot[2]) ? funeval2(t, c) : t;
    case O::powerop: return powerfuns(t, c);
    case O::ltnop:
    case O::leqop:
    case O::equop:
    case O::neqop:
    case O::geqop:
    case O::gtrop:
    case O::logor:
    case O::logand: return relations(t, c);
    // Integration is linear, so zero integrates to zero and a sign moves out in front.
    case O::integral:
    case O::bintegral:
      if (is(a, O::realzero)) return fold(t, 0, c);
      return is(a, O::negateop) ? pullneg(t, c) : t;
    case O::deriv:
    case O::vdiv:
    case O::grad:
    case O::vcurl:
    case O::scurl:
    case O::del2:
      if (is(a, O::realzero) || is(a, O::nullvec)) return fold(t, 0, c);
      return is(a, O::negateop) ? pullneg(t, c) : t;
    case O::vector:
      // Only a literal whose components are all zero collapses to nullvec. Components were
      // simplified first, so zero results already appear as realzero here.
      if (all_children(t, O::realzero)) {
        trees_free_leaves(t);
        trees_modify(t, O::nullvec);
        c.changed = true;
        return t;
      }
      if (!all_children(t, O::negateop)) return t;
      strip_children(t);
      c.changed = true;
      return negate(t, t->loc);
    case O::vdot:
    case O::vcross: return products_v(t, c);
    case O::vlength:
    case O::vlength2: return vector_length(t, c);
    case O::vxcomp:
    case O::vycomp:
    case O::vzcomp: return component(t, c);
    case O::vncomp:
    case O::vtcomp:
      if (is(a, O::nullvec) || is(a, O::realzero)) return fold(t, 0, c);
      return is(a, O::negateop) ? pullneg(t, c) : t;
    case O::ifthen:
      // Slot 3 is the condition, slot 1 the value when it holds and slot 2 the value otherwise. A
      // zero condition has become realzero by now, so a remaining realval is nonzero and selects
      // slot 1.
      if (is(t->slot[3], O::realzero)) return keep(t, 2, c);
      if (is(t->slot[3], O::realval)) return keep(t, 1, c);
      // With equal branches the condition makes no difference and is dropped.
      if (trees_compare(t->slot[1], t->slot[2])) return keep(t, 1, c);
      return t;
    case O::subdef:
    case O::subref:
      // The shared tree of a subref sits in its first slot, which it does not own.
      return is_const(t->slot[1]) ? fold(t, value_of(t->slot[1]), c) : t;
    default: return t;
  }
}

static trees* simp(trees* t, simp_ctx& outer) {
  // Every pass simplifies the children and then applies one rule to the node, until a pass neither
  // changes anything nor asks for another. The limit ends the run with a fatal error if two rules
  // keep undoing each other.
  for (int pass = 0;; ++pass) {
    if (pass == treesimp_max_passes)
      vem_fatal_in("SIMPLIFICATION DOES NOT SETTLE", "treesimp_simplify");
    // Fresh flags each pass; otherwise an earlier change would keep the loop going for good. The
    // children report into this context, so a change below causes another pass here.
    simp_ctx c{false, false, outer.region};
    for (int k = 1; k <= t->nargs && k <= 3; ++k)
      t->slot[k] = t->slot[k] != nullptr ? simp(t->slot[k], c) : zero_leaf(t->loc);
    t = rule(t, c);
    // Only changed goes up. A rewrite marked again is repeated at this node and the parent does
    // not learn of it.
    if (c.changed) outer.changed = true;
    if (!c.changed && !c.again) return t;
  }
}

trees* treesimp_simplify(trees* tree, int16_t region, uint8_t* changed) {
  VEM_TRACE("treesimp_simplify_0");
  if (tree == nullptr) return nullptr;
  simp_ctx c{false, false, region};
  trees* r = simp(tree, c);
  // The flag is set but never cleared, so the caller initialises it and may collect the outcome of
  // several calls in one variable.
  if (c.changed) *changed = 1;
  return r;
}

// ---- Vector structure -------------------------------------------------------------------

static trees* vectorize(pde* problem, trees* t, int16_t region);

static trees* vectorize_param(pde* problem, trees* t, int16_t region) {
  if (problem == nullptr || problem->sym == nullptr || problem->sym->defs == nullptr) return t;
  const params& list = problem->sym->defs->parameters;
  // Parameters are numbered from 1, and an index outside the list leaves the leaf as it is.
  if (t->index < 1 || t->index > list.count) return t;
  const trees* def = params_find_param_tree(list, t->index, region);
  if (def == nullptr) return t;
  // The definition stays with the parameter list, so a copy is worked on. The recursion also
  // follows parameters named inside it.
  trees* v = vectorize(problem, trees_copy(def), region);
  // The parameter is replaced only when its definition comes out as a vector literal. Otherwise
  // the copy is thrown away and the tree keeps the reference.
  if (!is(v, trees_op::vector)) {
    trees_free(v);
    return t;
  }
  trees_free(t);
  return v;
}

static trees* vectorize(pde* problem, trees* t, int16_t region) {
  if (t == nullptr) return nullptr;
  switch (t->group) {
    case trees_group::leafop:
      return is(t, trees_op::param) ? vectorize_param(problem, t, region) : t;
    // Only the operand is rewritten; the unary operator itself is not spread over a vector found
    // there.
    case trees_group::unop: t->slot[1] = vectorize(problem, t->slot[1], region); return t;
    case trees_group::binop: {
      t->slot[1] = vectorize(problem, t->slot[1], region);
      t->slot[2] = vectorize(problem, t->slot[2], region);
      // The simplifier joins two vector literals into one by component, which the parent needs in
      // order to see a vector. Its change flag has no reader here.
      if (is_sum(t)) {
        uint8_t ignored = 0;
        return treesimp_simplify(t, region, &ignored);
      }
      // Tested after the operands were rewritten, since a parameter may only now have become a
      // vector.
      const bool va = is(t->slot[1], trees_op::vector);
      const bool vb = is(t->slot[2], trees_op::vector);
      if (is(t, trees_op::mulop) && vb) return trees_distribute_left(t);
      if (is(t, trees_op::mulop) && va) return trees_distribute_right(t);
      // Only a vector numerator is distributed: (p, q) / r becomes (p / r, q / r).
      if (is(t, trees_op::divop) && va) return trees_distribute_right(t);
      return t;
    }
    case trees_group::weirdop:
      if (is(t, trees_op::ifthen))
        for (int k : {3, 1, 2}) t->slot[k] = vectorize(problem, t->slot[k], region);
      return t;
    case trees_group::complexop: trapop(t);
    default: return t;  // integrals, derivatives and vector operators stay as they are
  }
}

trees* treesimp_vectorize(pde* problem, trees* tree, int16_t region) {
  VEM_TRACE("treesimp_vectorize_0");
  return vectorize(problem, tree, region);
}

// ---- Dot and cross products -------------------------------------------------------------

trees* treesimp_v_products(trees* node, uint8_t* changed) {
  VEM_TRACE("treesimp_v_products_0");
  trees* a = node->slot[1];
  trees* b = node->slot[2];
  if (is(a, trees_op::nullvec) || is(b, trees_op::nullvec)) {
    trees_replace(node, 0);
    *changed = 1;
    return node;
  }
  // Anything other than two literals of equal length is returned untouched, with the flag as it
  // was.
  if (!is(a, trees_op::vector) || !is(b, trees_op::vector) || !same_length(a, b)) return node;
  const int n = a->nargs;
  const textloc at = node->loc;
  // Component k of a or b; the first use takes it, a later one copies it.
  bool used[2][4] = {};
  auto comp = [&](int which, int k) {
    trees* v = which == 0 ? a : b;
    // In the cross product of three components each one occurs twice, so one place gets the
    // original and the other a copy. Giving the original to both would leave two owners for one
    // tree. The slot keeps its pointer until the end so that it can still be copied.
    if (used[which][k]) return trees_copy(v->slot[k]);
    used[which][k] = true;
    return v->slot[k];
  };
  auto prod = [&](int i, int j) { return make(trees_op::mulop, at, comp(0, i), comp(1, j)); };
  trees* r = nullptr;
  if (node->opcode == trees_op::vdot) {
    r = prod(1, 1);
    // New terms go in front: three components give a3*b3 + (a2*b2 + a1*b1).
    for (int k = 2; k <= n; ++k) r = make(trees_op::addop, at, prod(k, k), r);
  } else {
    // Decided before any component is taken, so the operands still own their parts and the node
    // can be returned whole.
    if (n == 1) return node;
    // The order in which the two products are built is not fixed by the language. It only decides
    // which one receives the originals, not the value.
    auto minor = [&](int i, int j) { return make(trees_op::subop, at, prod(i, j), prod(j, i)); };
    // In two dimensions the result is the scalar a1*b2 - a2*b1: (1, 2) and (3, 4) give 4 - 6 = -2.
    if (n == 2) {
      r = minor(1, 2);
    } else {
      r = trees_new(trees_op::vector, at);
      r->nargs = 3;
      r->slot[1] = minor(2, 3);
      // The cyclic order 3, 1 carries the sign of the middle component, a3*b1 - a1*b3, so no extra
      // negation is needed.
      r->slot[2] = minor(3, 1);
      r->slot[3] = minor(1, 2);
    }
  }
  // All components now belong to r, so the old literals give them up before the three emptied
  // nodes are freed.
  for (int k = 1; k <= 3; ++k) a->slot[k] = b->slot[k] = nullptr;
  trees_free_node(a);
  trees_free_node(b);
  trees_free_node(node);
  *changed = 1;
  return r;
}

int treesimp_register() {
  VEM_TRACE("treesimp");
  return 0;
}
