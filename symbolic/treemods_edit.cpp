// treemods: parameter substitution and the small walks the equation builder, the plots and
// the script front end run around the splits and the Galerkin rewriting.
#include <string>
#include <utility>

#include "runtime/vem.h"
#include "symbolic/formulas.h"
#include "symbolic/metrics.h"
#include "symbolic/params.h"
#include "symbolic/symdat.h"
#include "symbolic/treeclas.h"
#include "symbolic/treemods.h"
#include "symbolic/treemods_util.h"
#include "symbolic/treesimp.h"
#include "symbolic/treeval.h"

namespace {

using O = trees_op;

// The parameters whose expansion is under way, innermost first, on the caller's stack.
struct expanding {
  // Each link lives in the stack frame of the put_param or fits_walk call that opened it, so the
  // chain needs no clean-up and must not be kept after that call returns.
  int32_t number;
  const expanding* outer;
};
// Only enclosing expansions are on the chain, so a parameter used twice side by side, as in b + b,
// is not taken for recursion; b inside the definition of b is.
bool under_way(const expanding* chain, int32_t n) {
  for (; chain != nullptr; chain = chain->outer)
    if (chain->number == n) return true;
  return false;
}

// The arguments of one open call. The frame owns these trees until put_call frees them; count says
// how many of the three entries are in use.
struct frame {
  int32_t count;
  trees* args[3];
};

// State of one treemods_copy_params run. depth counts the open frames, so frames[depth - 1]
// belongs to the function body being walked, and depth 0 means no call is open.
struct copy_ctx {
  pde* problem;
  const params* list;
  uint16_t region;
  int depth;
  frame frames[treemods_max_calls];
};

trees* copy_walk(copy_ctx& c, trees* t, const expanding* chain);

// Null when the problem has no definitions or the lookup finds none. put_param and put_call then
// hand their node back in place.
const trees* definition(const copy_ctx& c, int32_t n) {
  return c.list == nullptr ? nullptr : params_find_param_tree(*c.list, n, c.region);
}

// The definition of parameter n in place of leaf t, itself expanded.
trees* put_param(copy_ctx& c, trees* t, int32_t n, const expanding* chain) {
  const trees* d = definition(c, n);
  if (d == nullptr) return t;
  if (under_way(chain, n)) pdedat_parse_err(c.problem, t, "Recursive Definition");
  // The definition stays with the parameter list and copy_walk rewrites in place, so the expansion
  // must work on a copy. The copy takes the leaf's position, which makes errors point at the use.
  trees* copy = trees_copy(d);
  copy->loc = t->loc;
  trees_free_node(t);
  const expanding inner{n, chain};
  return copy_walk(c, copy, &inner);
}

// The stages of a parameter sit at consecutive numbers from the leaf's index. With index 5, stage
// 1 gives 5 and stage 3 gives 7; stage 0 also gives the leaf's own index.
int32_t stage_param(copy_ctx& c, trees* t) {
  const uint16_t stage = c.problem->stage;
  if (stage == 0) return t->index;
  const int32_t n = t->index + stage - 1;
  if (stage > c.problem->stages || c.list == nullptr || n > c.list->count) {
    std::string m = "Stage " + std::to_string(stage) + " is beyond the " +
                    std::to_string(c.problem->stages) + " stages of the staged parameter";
    pdedat_parse_err(c.problem, t, m.c_str());
  }
  return n;
}

// Expands a call in three steps: expand the arguments, open a frame that takes them over, then
// walk a copy of the body, where each argument leaf finds its value in that frame. Returns the
// expanded body in place of the call node.
trees* put_call(copy_ctx& c, trees* call, const expanding* chain) {
  const trees* body = definition(c, call->index);
  if (body == nullptr) return call;
  const int nargs = call->nargs < 3 ? call->nargs : 3;
  // Arguments belong to the caller: their own argument leaves and parameters are
  // expanded before the callee's frame opens.
  for (int k = 1; k <= nargs; ++k) call->slot[k] = copy_walk(c, call->slot[k], chain);
  // The test comes after the arguments are expanded, so in f(g(x)) the frame of g is closed again
  // before that of f opens and the two do not add up. A function that calls itself is not recorded
  // on the chain; this limit is what stops it, and it also keeps the index into frames within the
  // array.
  if (c.depth >= treemods_max_calls) pdedat_parse_err(c.problem, call, "Recursive Evaluation");
  frame& f = c.frames[c.depth++];
  f.count = nargs;
  // The argument trees pass from the call to the frame here, which is why only the call node
  // itself is released below.
  for (int k = 1; k <= 3; ++k) f.args[k - 1] = k <= nargs ? call->slot[k] : nullptr;
  trees* copy = trees_copy(body);
  copy->loc = call->loc;
  trees_free_node(call);
  // The chain is passed on, so a parameter whose definition contains this call still counts as
  // under way inside the body.
  copy = copy_walk(c, copy, chain);
  --c.depth;
  // Argument leaves took copies, so the originals are freed once here, however often the body used
  // them, including not at all.
  for (int k = 0; k < nargs; ++k) trees_free(f.args[k]);
  return copy;
}

trees* copy_walk(copy_ctx& c, trees* t, const expanding* chain) {
  if (t == nullptr) return nullptr;
  switch (t->group) {
    case trees_group::leafop:
      switch (t->opcode) {
        case O::param: return put_param(c, t, t->index, chain);
        case O::stageparam: return put_param(c, t, stage_param(c, t), chain);
        case O::fargop: {
          // Outside any call, or with a number beyond the arguments supplied, the leaf stays as it
          // is. This is normal when a function body is expanded on its own. Numbers start at 1,
          // the frame's array at 0.
          if (c.depth == 0 || t->index < 1 || t->index > c.frames[c.depth - 1].count) return t;
          // Arguments were expanded in the caller's frame already.
          trees* copy = trees_copy(c.frames[c.depth - 1].args[t->index - 1]);
          copy->loc = t->loc;
          trees_free_node(t);
          return copy;
        }
        default: return t;
      }
    case trees_group::unop:
    case trees_group::integrop:
    case trees_group::derivop: t->slot[1] = copy_walk(c, t->slot[1], chain); return t;
    case trees_group::binop:
      t->slot[1] = copy_walk(c, t->slot[1], chain);
      t->slot[2] = copy_walk(c, t->slot[2], chain);
      return t;
    case trees_group::complexop: trapop(c.problem, t);
    case trees_group::vectorop:
      switch (t->opcode) {
        case O::nullvec: return t;
        case O::vector:
          for (int k = 1; k <= t->nargs && k <= 3; ++k)
            t->slot[k] = copy_walk(c, t->slot[k], chain);
          return t;
        case O::vdot:
        case O::vcross:
          t->slot[1] = copy_walk(c, t->slot[1], chain);
          t->slot[2] = copy_walk(c, t->slot[2], chain);
          return t;
        default: t->slot[1] = copy_walk(c, t->slot[1], chain); return t;
      }
    case trees_group::weirdop:
      switch (t->opcode) {
        // The operand in slot 3 goes first, so an error in it is reported before one in slots 1 or
        // 2.
        case O::ifthen:
          t->slot[3] = copy_walk(c, t->slot[3], chain);
          t->slot[1] = copy_walk(c, t->slot[1], chain);
          t->slot[2] = copy_walk(c, t->slot[2], chain);
          return t;
        case O::pointval:
          for (int k = 1; k <= 3; ++k) t->slot[k] = copy_walk(c, t->slot[k], chain);
          return t;
        case O::fparam: return put_call(c, t, chain);
        default: trapop(c.problem, t);
      }
  }
  trapop(c.problem, t);
}

const params* param_list(pde* problem) {
  return problem->sym->defs == nullptr ? nullptr : &problem->sym->defs->parameters;
}

// Quantities that fits_walk records by their index. The walk stops at such a node, so whatever its
// operands use is not listed.
bool global_quantity(O op) {
  switch (op) {
    case O::fitfun:
    case O::savefun:
    case O::globalmin:
    case O::globalmax:
    case O::volint:
    case O::surfint:
    case O::cutint:
    case O::minspot:
    case O::maxspot:
    case O::jelem:
    case O::evalop: return true;
    default: return false;
  }
}

// Follows parameters like copy_walk but only reads: definitions are visited where they stand, with
// nothing copied or replaced.
void fits_walk(const params* list, vectorn& out, const trees* t, int16_t region,
               const expanding* chain) {
  if (t == nullptr) return;
  if (global_quantity(t->opcode)) {
    vectorn_enlist(out, static_cast<uint16_t>(t->index));
    return;
  }
  if (is(t, O::param) || is(t, O::stageparam)) {
    // A circular definition just ends the walk here, unlike in put_param, where it is an error.
    // Without the check the recursion would not end.
    if (list == nullptr || under_way(chain, t->index)) return;
    const expanding inner{t->index, chain};
    fits_walk(list, out, params_find_param_tree(*list, t->index, region), region, &inner);
    return;
  }
  if (t->group == trees_group::leafop || is(t, O::subref)) return;
  for (int k = 1; k <= t->nargs && k <= 3; ++k) fits_walk(list, out, t->slot[k], region, chain);
}

// The operand of a subref is shared with its subdef. Stopping at the subref keeps the walks that
// edit in place from applying their change to the shared subtree a second time.
bool walks_children(const trees* t) {
  return t->group != trees_group::leafop && t->opcode != O::subref;
}

// A sum reports a find when either side does and zeroes the side that found nothing.
template <class F>
uint8_t erase_sum(trees* t, F&& search) {
  // Both sides are searched before anything is zeroed. For u, 3*u + x becomes 3*1 + 0, while 2*u +
  // 5*u keeps both sides as 2*1 + 5*1. When neither side finds the leaf the sum is left alone, so
  // that an enclosing sum can zero it as a whole.
  const uint8_t a = search(t->slot[1]);
  const uint8_t b = search(t->slot[2]);
  if (a != b) trees_replace(a != 0 ? t->slot[2] : t->slot[1], 0.0);
  return static_cast<uint8_t>(a | b);
}

// Moves the second label byte into the first.
void shift_label(trees* t) {
  // Label (4, 2) becomes (2, 0): the leading axis is dropped and the remaining one moves to the
  // front, where a nonzero first byte marks a derivative.
  t->dlabel[0] = t->dlabel[1];
  t->dlabel[1] = 0;
}

}  // namespace

trees* treemods_copy_params(pde* problem, trees* tree, uint16_t region) {
  VEM_TRACE("treemods_copy_params");
  copy_ctx c{problem, param_list(problem), region, 0, {}};
  return copy_walk(c, tree, nullptr);
}

void treemods_find_fits(pde* problem, vectorn& list, const trees* tree, int16_t region) {
  fits_walk(param_list(problem), list, tree, region, nullptr);
}

uint8_t treemods_convert_constraint(pde* problem, trees* tree) {
  if (tree == nullptr) return 0;
  if (tree->opcode == O::integral) {
    trees*& body = tree->slot[1];
    uint8_t flag = 0;
    if (body != nullptr) {
      // The classification must come before the volume factor is inserted, because the flag
      // describes the integrand itself.
      treeclas_classify_rhs(problem, body, 0);
      flag = body->rhs_class == trees_rhsclass::varex ? 1 : 0;
    }
    const metrics* m = problem->sym->coords;
    const trees* volume = m == nullptr ? nullptr : metrics_tree(*m, 7);
    // The old integrand becomes slot 1 of the new product and the factor fills slot 2. This
    // happens on each run, so a tree must be converted only once. Without a volume tree the factor
    // is 1.
    body = trees_insert(body, O::mulop);
    body->slot[2] = volume != nullptr ? trees_copy(volume) : trees_new_real(1.0, body->loc);
    return flag;
  }
  if (!walks_children(tree)) return 0;
  uint8_t flag = 0;
  // The loop does not stop at the first positive answer, since the integrals in the later operands
  // still need their volume factor.
  for (int k = 1; k <= tree->nargs && k <= 3; ++k)
    flag = static_cast<uint8_t>(flag | treemods_convert_constraint(problem, tree->slot[k]));
  return flag;
}

// Replaces the matching leaf by 1, which leaves its coefficient. With label (1, 0), 3*u_x + 2*u
// becomes 3*1 + 0. A tree without the leaf comes back unchanged with result 0, so the caller must
// test the result before using the tree as a coefficient.
uint8_t treemods_erase_var(trees* t, uint16_t v, uint8_t l1, uint8_t l2) {
  if (t == nullptr) return 0;
  auto search = [&](trees* s) { return treemods_erase_var(s, v, l1, l2); };
  switch (t->opcode) {
    case O::negateop:
    case O::divop: return search(t->slot[1]);
    case O::addop:
    case O::subop: return erase_sum(t, search);
    // The bitwise or makes sure that both factors are searched; a short-circuit would skip the
    // second after a find in the first.
    case O::mulop: return static_cast<uint8_t>(search(t->slot[1]) | search(t->slot[2]));
    case O::varble:
    case O::eigvec:
      if (t->index != v || t->dlabel[0] != l1 || t->dlabel[1] != l2) return 0;
      trees_replace(t, 1.0);
      return 1;
    default: return 0;
  }
}

// Works like treemods_erase_var with the basis function as the leaf sought, but the leaf stays in
// the tree and loses only its time label, 4: (4, 0) becomes (0, 0) and (1, 4) becomes (1, 0).
uint8_t treemods_erase_dot(trees* t) {
  if (t == nullptr) return 0;
  switch (t->opcode) {
    case O::negateop: return treemods_erase_dot(t->slot[1]);
    case O::addop:
    case O::subop: return erase_sum(t, treemods_erase_dot);
    case O::mulop:
      return static_cast<uint8_t>(treemods_erase_dot(t->slot[1]) | treemods_erase_dot(t->slot[2]));
    case O::febasis:
      if (t->dlabel[0] == 4) {
        shift_label(t);
        return 1;
      }
      if (t->dlabel[1] == 4) {
        t->dlabel[1] = 0;
        return 1;
      }
      trees_replace(t, 0.0);
      return 0;
    case O::varble:
    case O::eigvec:
      // A time derivative of a variable is rewritten on the way, yet it reports 0, because only
      // the basis function counts as the find.
      if (t->dlabel[0] == 4) {
        trees_modify(t, O::vardot);
        shift_label(t);
      }
      return 0;
    default:
      if (!walks_children(t)) return 0;
      for (int k = 1; k <= t->nargs && k <= 3; ++k)
        if (treemods_erase_dot(t->slot[k]) != 0) return 1;
      return 0;
  }
}

void treemods_erase_lambda(trees* t) {
  if (t == nullptr) return;
  if (t->opcode == O::lambda) {
    trees_replace(t, 1.0);
    return;
  }
  if (!walks_children(t)) return;
  for (int k = 1; k <= t->nargs && k <= 3; ++k) treemods_erase_lambda(t->slot[k]);
}

void treemods_patch_basis(trees* t) {
  if (t == nullptr) return;
  if (t->opcode == O::febasis) {
    // The label is read before the node is overwritten. Testing the first byte is enough for
    // derivatives of higher order too, as labels fill from the front.
    trees_replace(t, t->dlabel[0] != 0 ? 0.0 : 1.0);
    return;
  }
  if (!walks_children(t)) return;
  for (int k = 1; k <= t->nargs && k <= 3; ++k) treemods_patch_basis(t->slot[k]);
}

void badex(trees* tree) { pdedat_parse_err(pdedat_current, tree, "Planar Surface Required"); }

// Adds into coefficients, so the caller sets their starting values; after a fault they hold a
// partial sum. From zeros with factor 1, 2*x - (y - 3) gives (2, -1, 0, 3): the outer minus turns
// the factor to -1 and the inner one turns it back for the 3. The tree must not be null.
trees* treemods_planar_fault(double coefficients[4], trees* t, double factor) {
  auto coordinate = [](const trees* s) {
    return is(s, O::xcoord) ? 0 : is(s, O::ycoord) ? 1 : is(s, O::zcoord) ? 2 : -1;
  };
  switch (t->opcode) {
    case O::negateop: return treemods_planar_fault(coefficients, t->slot[1], -factor);
    case O::addop:
    case O::subop:
      if (trees* bad = treemods_planar_fault(coefficients, t->slot[1], factor)) return bad;
      return treemods_planar_fault(coefficients, t->slot[2],
                                   t->opcode == O::addop ? factor : -factor);
    case O::realval: coefficients[3] += factor * t->value; return nullptr;
    case O::xcoord:
    case O::ycoord:
    case O::zcoord: coefficients[coordinate(t)] += factor; return nullptr;
    case O::mulop: {
      // Brings x*2 into the form 2*x, changing the tree in place, so a single test covers both
      // orders. Other products, such as 2*3 or x*y, are reported as faults, so constants have to
      // be folded beforehand.
      if (coordinate(t->slot[1]) >= 0) std::swap(t->slot[1], t->slot[2]);
      const int k = coordinate(t->slot[2]);
      if (is(t->slot[1], O::realval) && k >= 0) {
        coefficients[k] += factor * t->slot[1]->value;
        return nullptr;
      }
      return t;
    }
    default: return t;
  }
}

void treemods_planarize(double coefficients[4], trees* t, double factor) {
  if (trees* bad = treemods_planar_fault(coefficients, t, factor)) badex(bad);
}

// The node is tested before the decision to descend, so leaves and subrefs can be found
// themselves, although what lies behind a subref is not searched.
uint8_t treemods_find_op(const trees* t, uint8_t opcode) {
  if (t == nullptr) return 0;
  if (static_cast<uint8_t>(t->opcode) == opcode) return 1;
  if (!walks_children(t)) return 0;
  for (int k = 1; k <= t->nargs && k <= 3; ++k)
    if (treemods_find_op(t->slot[k], opcode) != 0) return 1;
  return 0;
}

uint16_t treemods_vector_dim(const trees* t) {
  if (t == nullptr) return 0;
  uint16_t width = t->opcode == O::vector ? t->nargs : 0;
  if (!walks_children(t)) return width;
  for (int k = 1; k <= t->nargs && k <= 3; ++k) {
    const uint16_t w = treemods_vector_dim(t->slot[k]);
    if (w > width) width = w;
  }
  return width;
}

// Works from the leaves up, so each node is simplified after its operands have been replaced. A
// matching node goes with its whole subtree. The simplifier may return a different node, hence the
// results are stored back into the slots and the caller must use the returned tree.
trees* treemods_substitute(trees* t, uint8_t opcode, double value) {
  if (t == nullptr) return nullptr;
  if (static_cast<uint8_t>(t->opcode) == opcode) {
    trees_free(t);
    return trees_new_real(value);
  }
  if (!walks_children(t)) return t;
  for (int k = 1; k <= t->nargs && k <= 3; ++k)
    t->slot[k] = treemods_substitute(t->slot[k], opcode, value);
  uint8_t changed = 0;
  return treesimp_simplify(t, 0, &changed);
}

trees* treemods_copy_substitute(const trees* t, uint8_t opcode, double value) {
  return treemods_substitute(trees_copy(t), opcode, value);
}

// The nodes are overwritten where they stand, so the root pointer stays valid and the results of
// the recursive calls need not be stored.
trees* treemods_stagify(trees* t, double value) {
  if (t == nullptr) return nullptr;
  if (t->opcode == O::stageval) {
    trees_replace(t, value);
    return t;
  }
  if (walks_children(t))
    for (int k = 1; k <= t->nargs && k <= 3; ++k) treemods_stagify(t->slot[k], value);
  return t;
}
