// treedif: differentiation rules by operator. Every rule consumes its node and returns the
// simplified derivative; operands that a rule keeps are differentiated from copies.
#include "symbolic/treedif.h"

#include <cmath>

#include "runtime/vem.h"
#include "symbolic/formulas.h"
#include "symbolic/params.h"
#include "symbolic/symdat.h"
#include "symbolic/treemods.h"
#include "symbolic/treemods_util.h"
#include "symbolic/treesimp.h"
#include "symbolic/treeval.h"

namespace {

using O = trees_op;

// One differentiation request, passed unchanged through the recursion; by_label builds a fresh one
// for each axis it applies. The sign of axis selects the kind: 2 differentiates by Y, -2 by
// unknown 2, and 0 asks for simplification alone.
struct ctx {
  pde* problem;
  int16_t axis;
  int16_t region;
};

trees* simp(trees* t, const ctx& c) {
  uint8_t changed = 0;
  return treesimp_simplify(t, c.region, &changed);
}

trees* at(trees* t, const textloc& loc) {
  t->loc = loc;
  return t;
}
// Operands count from slot 1. An IF built through make2 gets its two branches here and must have
// its condition put into slot 3 by the caller.
trees* make1(O op, trees* a, const textloc& loc) {
  trees* t = at(trees_new(op), loc);
  t->slot[1] = a;
  return t;
}
trees* make2(O op, trees* a, trees* b, const textloc& loc) {
  trees* t = make1(op, a, loc);
  t->slot[2] = b;
  return t;
}
trees* num(double v, const textloc& loc) { return at(trees_new_real(v), loc); }
// Overwrites the node in place, so the pointer that a parent or caller holds stays usable as the
// result.
trees* zero(trees* node) {
  trees_replace(node, 0.0);
  return node;
}
// A zero has two forms, the realzero opcode and a realval holding 0.0. Both are tested, because
// num(0.0) results are checked here before any simplification.
bool is_zero(const trees* t) {
  return t->opcode == O::realzero || (t->opcode == O::realval && t->value == 0.0);
}

[[noreturn]] void differ_error(pde* problem, trees* node) {
  pdedat_parse_err(problem, node, "Can't Differentiate Function");
}

// Coordinate axes fill the first three bytes from the left, so the label keeps the order of
// differentiation: {1,0,0,0} with axis 2 becomes {1,2,0,0}. A fourth coordinate derivative finds
// no free byte and ends in the fatal error. The last byte belongs to an unknown and holds its
// number without the sign.
void tag_deriv(uint8_t label[4], int axis) {
  if (axis > 0) {
    for (int k = 0; k < 3; ++k)
      if (label[k] == 0) {
        label[k] = static_cast<uint8_t>(axis);
        return;
      }
  } else if (label[3] == 0) {
    label[3] = static_cast<uint8_t>(-axis);
    return;
  }
  vem_fatal_in("TOO MANY DERIVATIVES", "tag_deriv");
}

uint8_t basis_byte(pde* problem, int32_t k) {
  const vectorb& b = problem->sym->varbasis;
  return k >= 1 && k <= b.length ? b(k) : 0;
}

trees* differ(trees* t, const ctx& c);
// The rules call this for an operand that also appears in their result, since differ consumes its
// argument and the original must survive.
trees* d_copy(const trees* t, const ctx& c) { return differ(trees_copy(t), c); }

// Detaches slot k of node and frees the node alone.
trees* take(trees* node, int k) {
  // The slot is cleared before the free so that the operand is not released with its node. Sibling
  // slots are not cleared: a rule taking one operand of a binary node must first detach the other.
  trees* a = node->slot[k];
  node->slot[k] = nullptr;
  trees_free(node);
  return a;
}

trees* differ_table(trees* t, const ctx& c);

trees* differ_leaf(trees* t, const ctx& c) {
  const int axis = c.axis;
  switch (t->opcode) {
    case O::xcoord:
    case O::ycoord:
    case O::zcoord:
    case O::tcoord: {
      // Relies on the four coordinate opcodes being consecutive in the order X, Y, Z, T. For
      // ycoord the difference is 1, so own is 2 and the leaf becomes 1 for axis 2 and 0 for any
      // other axis, negative ones included.
      const int own = static_cast<int>(t->opcode) - static_cast<int>(O::xcoord) + 1;
      trees_replace(t, own == axis ? 1.0 : 0.0);
      return t;
    }
    case O::varble:
    case O::vardot:
    case O::eigvec: {
      if (axis > 0) {
        tag_deriv(t->dlabel, axis);
        return t;
      }
      // Unknowns are independent of each other: with axis -2, variable 3 gives 0 and variable 2
      // gives its basis function.
      if (t->index != -axis) return zero(t);
      // Read before trees_modify changes the opcode, because a time derivative still needs the
      // division by the time step afterwards.
      const bool dot = t->opcode == O::vardot;
      trees_modify(t, O::febasis);
      t->index = basis_byte(c.problem, -axis);
      return dot ? make2(O::divop, t, at(trees_new(O::deltat), t->loc), t->loc) : t;
    }
    case O::febasis:
      // A basis function is already the result of differentiating by an unknown, so a second such
      // request is treated as an internal fault, not as a script error.
      if (axis <= 0) vem_fatal_in("BASIS.U", "treedif_differ");
      tag_deriv(t->dlabel, axis);
      return t;
    case O::fitfun:
    case O::savefun:
    case O::xferval:
      // These values count as fixed data in the Jacobian, so they contribute 0 for an unknown; a
      // coordinate derivative is recorded in the label.
      if (axis < 0) return zero(t);
      tag_deriv(t->dlabel, axis);
      return t;
    case O::tableval: return differ_table(t, c);
    case O::param:
    case O::stageparam: trapop(c.problem, t);
    case O::voljac:
    case O::partfun:
    case O::cutint:
    case O::deltat: differ_error(c.problem, t);
    default: return zero(t);
  }
}

// The derivative of a table argument of code g: 1..4 a coordinate, 5..99 variable g - 4,
// 100 and above parameter g - 100. A variable argument carries the chain-rule factor: its
// basis function for its own Jacobian, its derivative for a coordinate.
trees* differ_arg(uint16_t g, const textloc& loc, const ctx& c) {
  if (g <= 4) return num(g == c.axis ? 1.0 : 0.0, loc);
  if (g < 100) {
    // Code 6 means variable 2: axis 1 gives that variable labelled with X, axis -2 gives its basis
    // function, and axis -1 gives 0.
    const int32_t k = g - 4;
    if (c.axis > 0) {
      trees* u = at(trees_new(O::varble), loc);
      u->index = k;
      tag_deriv(u->dlabel, c.axis);
      return u;
    }
    if (k != -c.axis) return num(0.0, loc);
    trees* phi = at(trees_new(O::febasis), loc);
    phi->index = basis_byte(c.problem, k);
    return phi;
  }
  formulas* defs = c.problem->sym->defs;
  const trees* def =
      defs == nullptr ? nullptr : params_find_param_tree(defs->parameters, g - 100, c.region);
  if (def == nullptr) return num(0.0, loc);
  // The definition is copied because differ consumes its tree, and its parameters are expanded
  // first because a parameter leaf has no rule and traps. A negative region is passed as 0, since
  // the argument is unsigned.
  trees* expanded = treemods_copy_params(c.problem, trees_copy(def),
                                         static_cast<uint16_t>(c.region < 0 ? 0 : c.region));
  trees* d = simp(differ(expanded, c), c);
  return simp(treedif_differ_tree(c.problem, d, c.region), c);
}

// Applies the chain rule over up to three arguments: each term is a copy of the table labelled
// with the argument's number, times that argument's derivative. A table of X and variable 1
// differentiated by X gives T1 * 1 + T2 * dU1/dX, where T1 and T2 are the labelled copies. The
// original node is freed once the sum stands, or becomes 0 if no argument contributes.
trees* differ_table(trees* t, const ctx& c) {
  formulas* defs = c.problem->sym->defs;
  if (defs == nullptr || t->index < 1 || t->index > defs->parameters.tables.count)
    trapop(c.problem, t);
  const tabledat_entry& e = defs->parameters.tables.at(t->index);
  if (e.key[0] == 0) return t;
  trees* sum = nullptr;
  for (int i = 0; i < 3; ++i) {
    if (e.key[i] == 0) continue;
    trees* f = differ_arg(e.key[i], t->loc, c);
    if (is_zero(f)) {
      trees_free(f);
      continue;
    }
    // One label byte names the argument: a table value holds one derivative at most.
    if (t->dlabel[0] != 0) {
      trees_free(f);
      if (sum != nullptr) trees_free(sum);
      differ_error(c.problem, t);
    }
    trees* ti = trees_copy(t);
    ti->dlabel[0] = static_cast<uint8_t>(i + 1);
    trees* term = make2(O::mulop, ti, f, t->loc);
    sum = sum == nullptr ? term : make2(O::addop, sum, term, t->loc);
  }
  if (sum == nullptr) return zero(t);
  trees_free(t);
  return sum;
}

trees* square_of(trees* a, const textloc& loc) { return make1(O::square, a, loc); }

trees* differ_unary(trees* t, const ctx& c) {
  // Copied out because many rules free or reuse t before the last new node is built.
  const textloc loc = t->loc;
  // A reference into t's own slot, not a copy of the pointer. It must not be used after take has
  // freed t, which is why the rules form da first.
  trees*& a = t->slot[1];
  switch (t->opcode) {
    case O::negateop: a = differ(a, c); return t;
    case O::lognot:
    case O::signf:
    case O::ustepf: return zero(t);
    // PASSIVE hides its operand from the Jacobian but not from spatial or time derivatives.
    case O::passive: return c.axis > 0 ? differ(take(t, 1), c) : zero(t);
    // Gives n * (a^(n-1) * da), with the small powers written in simpler operators: n = 2 uses a
    // itself, n = 3 uses square(a), and n = 5 reuses the node with index 4. A negative power
    // follows the last path: -2 becomes -2 * (a^-3 * da).
    case O::intpower: {
      const int32_t n = t->index;
      if (n == 0) return zero(t);
      if (n == 1) return differ(take(t, 1), c);
      trees* da = d_copy(a, c);
      trees* p;
      if (n == 2) {
        p = take(t, 1);
      } else if (n == 3) {
        p = square_of(take(t, 1), loc);
      } else {
        t->index = n - 1;
        p = t;
      }
      return make2(O::mulop, num(n, loc), make2(O::mulop, p, da, loc), loc);
    }
    case O::square: {
      trees* da = d_copy(a, c);
      return make2(O::mulop, num(2, loc), make2(O::mulop, take(t, 1), da, loc), loc);
    }
    case O::sqrt: {
      trees* da = d_copy(a, c);
      // The square root node itself serves as the denominator, giving 0.5 * (da / sqrt(a)).
      return make2(O::mulop, num(0.5, loc), make2(O::divop, da, t, loc), loc);
    }
    case O::absf: {
      trees* da = d_copy(a, c);
      trees_modify(t, O::signf);
      return make2(O::mulop, t, da, loc);
    }
    case O::asinf:
    case O::acosf: {
      const bool neg = t->opcode == O::acosf;
      trees* da = d_copy(a, c);
      trees* root =
          make1(O::sqrt, make2(O::subop, num(1, loc), square_of(take(t, 1), loc), loc), loc);
      trees* r = make2(O::divop, da, root, loc);
      return neg ? make1(O::negateop, r, loc) : r;
    }
    case O::atanf: {
      trees* da = d_copy(a, c);
      return make2(O::divop, da, make2(O::addop, num(1, loc), square_of(take(t, 1), loc), loc),
                   loc);
    }
    case O::besjf:
    case O::besyf: {
      trees* da = d_copy(a, c);
      // Copied while t still holds its operand; t then becomes the term of order n. The result is
      // da * ((n/a) * J_n - J_(n+1)), so order 0 gives -J_1 * da after the zero term drops out.
      // The Y functions obey the same recurrence.
      trees* next = trees_copy(t);
      next->index = t->index + 1;
      trees* ratio = make2(O::divop, num(t->index, loc), trees_copy(a), loc);
      trees* inner = make2(O::subop, make2(O::mulop, ratio, t, loc), next, loc);
      return make2(O::mulop, da, inner, loc);
    }
    case O::cosf:
    case O::coshf:
    case O::sinf:
    case O::sinhf:
    case O::expf: {
      trees* da = d_copy(a, c);
      // The tests below compare this saved opcode. Testing t->opcode instead would turn a cosine
      // into a sine and then back into a cosine.
      const O op = t->opcode;
      if (op == O::cosf) trees_modify(t, O::sinf);
      if (op == O::coshf) trees_modify(t, O::sinhf);
      if (op == O::sinf) trees_modify(t, O::cosf);
      if (op == O::sinhf) trees_modify(t, O::coshf);
      trees* f = op == O::cosf ? make1(O::negateop, t, loc) : t;
      return make2(O::mulop, f, da, loc);
    }
    case O::tanf:
    case O::tanhf: {
      trees* da = d_copy(a, c);
      trees_modify(t, t->opcode == O::tanf ? O::cosf : O::coshf);
      return make2(O::divop, da, square_of(t, loc), loc);
    }
    case O::erff:
    case O::erfcf: {
      const bool neg = t->opcode == O::erfcf;
      trees* da = d_copy(a, c);
      trees* g = make1(O::expf, make1(O::negateop, square_of(take(t, 1), loc), loc), loc);
      trees* r = make2(O::mulop, da, make2(O::mulop, num(2.0 / std::sqrt(M_PI), loc), g, loc), loc);
      return neg ? make1(O::negateop, r, loc) : r;
    }
    case O::logf:
    case O::log10: {
      const bool ten = t->opcode == O::log10;
      trees* da = d_copy(a, c);
      trees_modify(t, O::recipf);
      trees* r = make2(O::mulop, t, da, loc);
      return ten ? make2(O::mulop, num(1.0 / std::log(10.0), loc), r, loc) : r;
    }
    case O::recipf: {
      trees* da = d_copy(a, c);
      trees_modify(t, O::square);
      return make1(O::negateop, make2(O::divop, da, t, loc), loc);
    }
    default: differ_error(c.problem, t);
  }
}

trees* differ_binary(trees* t, const ctx& c) {
  const textloc loc = t->loc;
  trees*& a = t->slot[1];
  trees*& b = t->slot[2];
  switch (t->opcode) {
    case O::addop:
    case O::subop:
      a = differ(a, c);
      b = differ(b, c);
      return t;
    case O::mulop:
    case O::vdot:
    case O::vcross: {
      trees* da = d_copy(a, c);
      // Both derivatives are formed before b moves to the new node. The result is a op db + da op
      // b, with the operands kept on their own sides because the cross product changes sign when
      // they are swapped.
      trees* db = d_copy(b, c);
      trees* right = make2(t->opcode, da, b, loc);
      b = db;
      return make2(O::addop, t, right, loc);
    }
    case O::divop: {
      trees* da = d_copy(a, c);
      trees* db = d_copy(b, c);
      trees* den = b;
      // Detached so that take frees the quotient node without the denominator, which is used again
      // under the square. The result is da/b - db * (a/b^2).
      b = nullptr;
      trees* first = make2(O::divop, da, trees_copy(den), loc);
      trees* aover = make2(O::divop, take(t, 1), square_of(den, loc), loc);
      return make2(O::subop, first, make2(O::mulop, db, aover, loc), loc);
    }
    case O::modf: {
      // The modulus is dropped without being differentiated, so the result is the derivative of
      // the first operand alone.
      trees_free(b);
      b = nullptr;
      return differ(take(t, 1), c);
    }
    case O::powerop: {
      trees* da = d_copy(a, c);
      // The logarithm term ln(a) * db is built just when the exponent can vary along this axis.
      // For an unknown that means class varex; an exponent that depends on coordinates alone adds
      // nothing to the Jacobian. The class byte is read as it stands, so the exponent must carry a
      // valid class by now.
      const bool log_term = b->rhs_class != trees_rhsclass::constex &&
                            (c.axis > 0 || (c.axis < 0 && b->rhs_class == trees_rhsclass::varex));
      // The power node is kept as a factor: a^b * (da * b / a + ln(a) * db). For X^3 by X this is
      // X^3 * (1 * 3 / X).
      trees* sum = make2(O::divop, make2(O::mulop, da, trees_copy(b), loc), trees_copy(a), loc);
      if (log_term)
        sum = make2(O::addop, sum,
                    make2(O::mulop, make1(O::logf, trees_copy(a), loc), d_copy(b, c), loc), loc);
      return make2(O::mulop, t, sum, loc);
    }
    case O::atan2f: {
      trees* da = d_copy(a, c);
      trees* db = d_copy(b, c);
      trees* num_ = make2(O::subop, make2(O::mulop, trees_copy(b), da, loc),
                          make2(O::mulop, trees_copy(a), db, loc), loc);
      trees* second = b;
      b = nullptr;
      trees* den = make2(O::addop, square_of(take(t, 1), loc), square_of(second, loc), loc);
      return make2(O::divop, num_, den, loc);
    }
    case O::minf:
    case O::maxf: {
      trees* da = d_copy(a, c);
      trees* db = d_copy(b, c);
      // The node turns into the condition a < b or a > b and keeps its operands, while the IF
      // selects da or db. On a tie the condition is false and db is taken.
      trees_modify(t, t->opcode == O::minf ? O::ltnop : O::gtrop);
      trees* r = make2(O::ifthen, da, db, loc);
      r->slot[3] = t;
      return r;
    }
    case O::urampf: {
      // The ramp's sloping part is a / (a - b), used where a >= 0 and b < 0; with a = 1 and b = -3
      // it is 1/4. Its derivative is wrapped in two IFs that give 0 where a < 0 and where b >= 0.
      trees* ratio =
          make2(O::divop, trees_copy(a), make2(O::subop, trees_copy(a), trees_copy(b), loc), loc);
      trees* inner = make2(O::ifthen, differ(ratio, c), num(0, loc), loc);
      trees* first = a;
      a = nullptr;
      inner->slot[3] = make2(O::ltnop, take(t, 2), num(0, loc), loc);
      trees* r = make2(O::ifthen, num(0, loc), inner, loc);
      r->slot[3] = make2(O::ltnop, first, num(0, loc), loc);
      return r;
    }
    case O::upulsef: return zero(t);
    default: differ_error(c.problem, t);
  }
}

trees* differ_vlength(trees* t, const ctx& c) {
  trees* v = t->slot[1];
  // The rule works component by component, so the operand must be a vector literal.
  if (!is(v, O::vector)) differ_error(c.problem, t);
  const textloc loc = t->loc;
  // The copy is taken before the components are overwritten with v_i * dv_i, because the length of
  // the original vector is the divisor. The squared length needs no divisor and doubles the sum
  // instead.
  trees* length = t->opcode == O::vlength ? trees_copy(t) : nullptr;
  for (int i = 1; i <= v->nargs; ++i)
    v->slot[i] = make2(O::mulop, v->slot[i], d_copy(v->slot[i], c), loc);
  trees* sum = treemods_component_sum(take(t, 1));
  return length != nullptr ? make2(O::divop, sum, length, loc)
                           : make2(O::mulop, sum, num(2, loc), loc);
}

// The operand of a deriv node differentiated by its label's axes, last first.
trees* by_label(trees* d, const ctx& c, bool with_variable) {
  // The label is saved first because take frees the deriv node that holds it.
  uint8_t label[4];
  for (int k = 0; k < 4; ++k) label[k] = d->dlabel[k];
  trees* f = take(d, 1);
  // For the label {1,2,0,0} the operand is differentiated by Y and then by X.
  for (int k = 2; k >= 0; --k)
    if (label[k] != 0) f = differ(f, ctx{c.problem, label[k], c.region});
  if (with_variable && label[3] != 0)
    f = differ(f, ctx{c.problem, static_cast<int16_t>(-label[3]), c.region});
  return f;
}

trees* differ_rule(trees* t, const ctx& c) {
  switch (t->group) {
    case trees_group::leafop: return differ_leaf(t, c);
    case trees_group::unop: return differ_unary(t, c);
    case trees_group::binop: return differ_binary(t, c);
    case trees_group::integrop: t->slot[1] = differ(t->slot[1], c); return t;
    case trees_group::derivop:
      if (t->opcode != O::deriv) differ_error(c.problem, t);
      // The inner derivative is carried out first, and its result is then differentiated by the
      // requested axis.
      return differ(by_label(t, c, false), c);
    case trees_group::complexop: differ_error(c.problem, t);
    case trees_group::vectorop:
      switch (t->opcode) {
        case O::nullvec: return t;
        case O::vector:
          for (int i = 1; i <= t->nargs; ++i) t->slot[i] = differ(t->slot[i], c);
          return t;
        case O::vdot:
        case O::vcross: return differ_binary(t, c);
        case O::vlength:
        case O::vlength2: return differ_vlength(t, c);
        case O::vncomp:
        // Just the vector operand is differentiated; the normal or tangent direction adds no term
        // of its own.
        case O::vtcomp: t->slot[1] = differ(t->slot[1], c); return t;
        default: differ_error(c.problem, t);
      }
    case trees_group::weirdop:
      switch (t->opcode) {
        case O::ifthen:
          // The condition in slot 3 stays as it is, so the jump at the switching point adds no
          // term.
          t->slot[1] = differ(t->slot[1], c);
          t->slot[2] = differ(t->slot[2], c);
          return t;
        case O::kkkxyz:
          for (int i = 1; i <= t->nargs; ++i)
            if (t->slot[i] != nullptr) t->slot[i] = differ(t->slot[i], c);
          return t;
        case O::pointval: return zero(t);
        default: differ_error(c.problem, t);
      }
  }
  differ_error(c.problem, t);
}

// Axis 0 differentiates by nothing: the tree comes back as it is, simplified.
trees* differ(trees* t, const ctx& c) {
  if (t == nullptr) return nullptr;
  if (c.axis == 0) return simp(t, c);
  // Each level is simplified as the recursion returns, so a rule's zero and unit factors can be
  // folded before the parent builds on them.
  return simp(differ_rule(t, c), c);
}

pde* current() { return pdedat_current; }

}  // namespace

trees* treedif_differ(pde* problem, trees* tree, int16_t axis, int16_t region) {
  VEM_TRACE("treedif_differ");
  return differ(tree, ctx{problem, axis, region});
}

trees* treedif_differ_tree(pde* problem, trees* tree, int16_t region) {
  if (tree == nullptr) return nullptr;
  const ctx c{problem, 0, region};
  if (tree->opcode == O::deriv) tree = simp(by_label(tree, c, true), c);
  // A subref's slot points to a node that another part of the tree holds. Descending through it
  // would consume that shared node, so references are left alone.
  if (tree->group != trees_group::leafop && tree->opcode != O::subref &&
      tree->opcode != O::treestring)
    for (int k = 1; k <= tree->nargs && k <= 3; ++k)
      tree->slot[k] = treedif_differ_tree(problem, tree->slot[k], region);
  return tree;
}

trees* treedif_gradient2(const trees* f) {
  trees* v = trees_new(O::vector, f->loc);
  v->nargs = 2;
  // Each component needs its own copy, since treedif_differ consumes its argument. pdedat_current
  // must be set before the call.
  v->slot[1] = treedif_differ(current(), trees_copy(f), 1, 0);
  v->slot[2] = treedif_differ(current(), trees_copy(f), 2, 0);
  return v;
}

trees* treedif_div2v(const trees* v) {
  // Axis 0 is a placeholder here, because this context supplies just the problem and the region
  // for the final simplification.
  const ctx c{current(), 0, 0};
  trees* s = make2(O::addop, treedif_differ(c.problem, trees_copy(v->slot[1]), 1, 0),
                   treedif_differ(c.problem, trees_copy(v->slot[2]), 2, 0), v->loc);
  return simp(s, c);
}

int treedif_register() {
  VEM_TRACE("treedif");
  return 0;
}
