// treemods: expansion of div, grad, curl and del2 into derivatives of components with the
// scale factors of the coordinate system, and the joining of flux accumulators.
#include <algorithm>
#include <cstdio>

#include "runtime/debug.h"
#include "runtime/vem.h"
#include "symbolic/metrics.h"
#include "symbolic/symdat.h"
#include "symbolic/treeclas.h"
#include "symbolic/treemods.h"
#include "symbolic/treemods_util.h"
#include "symbolic/treesimp.h"

using O = trees_op;

namespace {

const metrics* metric_of(pde* problem) {
  return problem != nullptr && problem->sym != nullptr ? problem->sym->coords : nullptr;
}

// A problem without metric data counts as Cartesian, so the expanders below add no scale factors
// for it and never reach the fatal stop in h().
bool cartesian(pde* problem) {
  const metrics* m = metric_of(problem);
  return m == nullptr || m->system == 1;
}

// A fresh copy of metric tree k: 1-3 the scale factors, 4 h2h3, 5 h1h3, 6 h1h2, 7 h1h2h3.
trees* h(pde* problem, int k) {
  const metrics* m = metric_of(problem);
  const trees* t = m != nullptr ? metrics_tree(*m, k) : nullptr;
  // The metric keeps its own trees. A copy goes out because the expression that receives it will
  // be rewritten and freed with its nodes.
  if (t == nullptr) vem_fatal_here("BAD METRIC");
  return trees_copy(t);
}

// Takes over a and b as operands. Unlike trees_insert, it passes on no class bytes from them.
trees* node2(O op, const textloc& at, trees* a, trees* b) {
  trees* t = trees_new(op, at);
  t->slot[1] = a;
  t->slot[2] = b;
  return t;
}

trees* d(int axis, const textloc& at, trees* f) {
  trees* t = trees_new(O::deriv, at);
  t->dlabel[0] = static_cast<uint8_t>(axis);
  t->slot[1] = f;
  return t;
}

// The scale-factor product of metric tree k times f.
trees* scaled(pde* problem, int k, const textloc& at, trees* f) {
  return node2(O::mulop, at, h(problem, k), f);
}

trees* over_h123(pde* problem, const textloc& at, trees* e) {
  return node2(O::divop, at, e, h(problem, 7));
}

// The components of a vector node, taken out of it; the node is freed.
int take_components(trees* v, trees* (&f)[3]) {
  const int n = v->nargs;
  for (int k = 1; k <= 3; ++k) {
    f[k - 1] = k <= n ? v->slot[k] : nullptr;
    // The slots are emptied as the components move to f, so each component has one owner when the
    // node goes. Entries of f past n are null.
    if (k <= n) v->slot[k] = nullptr;
  }
  trees_free_node(v);
  return n;
}

trees* expand_walk(pde* p, trees* t, int16_t region);

trees* vectorized(pde* p, trees* t, int16_t region) {
  return is(t, O::vector) ? t : treesimp_vectorize(p, t, region);
}

// Works from the bottom up: operands are expanded first, so an outer operator meets components
// instead of another vector operator. For div(grad(u)) the gradient is already a vector of
// derivatives when expand_vdiv reads it. The returned root may be a different node, so the caller
// must store it.
trees* expand_walk(pde* p, trees* t, int16_t region) {
  if (t == nullptr) return t;
  switch (t->group) {
    case trees_group::leafop: return t;
    case trees_group::unop:
    case trees_group::integrop: t->slot[1] = expand_walk(p, t->slot[1], region); return t;
    case trees_group::binop:
      t->slot[1] = expand_walk(p, t->slot[1], region);
      t->slot[2] = expand_walk(p, t->slot[2], region);
      return t;
    case trees_group::derivop: {
      uint8_t changed = 0;
      t->slot[1] = treesimp_simplify(expand_walk(p, t->slot[1], region), region, &changed);
      switch (t->opcode) {
        case O::vdiv:
          // expand_vdiv reads the operand's nargs and slots as components, so the operand has to
          // be a vector node by then.
          t->slot[1] = vectorized(p, t->slot[1], region);
          if (!is(t->slot[1], O::vector)) pdedat_exec_err(p, "DIVERGENCE OF SCALAR");
          return expand_vdiv(p, t);
        case O::grad: return expand_grad(p, t);
        case O::vcurl:
          t->slot[1] = vectorized(p, t->slot[1], region);
          // An operand that does not turn into a vector is taken as a scalar, which has a curl in
          // two dimensions only.
          return is(t->slot[1], O::vector) ? expand_vcurl(p, t) : expand_scurl(p, t);
        case O::del2: {
          // The divergence of the gradient, each with the metric.
          trees_modify(t, O::grad);
          // The node, now a gradient, yields a vector, and a new divergence goes over it. In two
          // Cartesian dimensions del2(u) ends as D1(D1 u) + D2(D2 u).
          trees* g = expand_grad(p, t);
          return expand_vdiv(p, trees_insert(g, O::vdiv));
        }
        default: return t;
      }
    }
    case trees_group::vectorop: {
      if (t->opcode == O::nullvec) return t;
      for (int k = 1; k <= t->nargs && k <= 3; ++k) t->slot[k] = expand_walk(p, t->slot[k], region);
      if (t->opcode != O::vdot && t->opcode != O::vcross) return t;
      // The product rules need components on both sides. A curl in a curved system, for one,
      // arrives as a quotient over a vector and not as a vector.
      for (int k = 1; k <= 2; ++k) t->slot[k] = vectorized(p, t->slot[k], region);
      uint8_t changed = 0;
      return treesimp_v_products(t, &changed);
    }
    case trees_group::weirdop:
      switch (t->opcode) {
        case O::ifthen:
          for (int k : {3, 1, 2}) t->slot[k] = expand_walk(p, t->slot[k], region);
          return t;
        case O::subdef:
          // A shared subexpression is expanded where it is defined; its references follow.
          t->slot[1] = expand_walk(p, t->slot[1], region);
          return t;
        case O::subref: return t;
        default: trapop_expand(p, t);
      }
    default: trapop_expand(p, t);
  }
}

}  // namespace

trees* treemods_expand_vecops(pde* problem, trees* tree, int16_t region) {
  VEM_TRACE("treemods_expand_vecops");
  return expand_walk(problem, tree, region);
}

// Builds (d1(h2h3 F1) + d2(h1h3 F2) + d3(h1h2 F3)) / h1h2h3, or the bare sum of derivatives in a
// Cartesian system. The number of terms follows the components of the operand, not the dimension
// of the problem.
trees* expand_vdiv(pde* problem, trees* node) {
  VEM_TRACE("expand_vdiv");
  trees* arg = node->slot[1];
  const int n = arg->nargs;
  if (n < 1 || n > 3) pdedat_exec_err(problem, "BAD METRIC");
  const bool cart = cartesian(problem);
  if (n == 1 && cart) {
    trees_modify(node, O::deriv);
    node->dlabel[0] = 1;
    node->dlabel[1] = node->dlabel[2] = node->dlabel[3] = 0;
    return node;
  }
  // The position is copied out first because the node that holds it is freed on the next line.
  const textloc at = node->loc;
  trees_free_node(node);
  trees* f[3];
  take_components(arg, f);
  trees* term[3] = {};
  for (int k = 1; k <= n; ++k) {
    // Component k is weighted by the product of the other two scale factors.
    trees* fk = cart ? f[k - 1] : scaled(problem, 3 + k, at, f[k - 1]);
    term[k - 1] = d(k, at, fk);
  }
  trees* sum = term[n - 1];
  // The sum is nested to the right: three terms give t1 + (t2 + t3).
  for (int k = n - 1; k >= 1; --k) sum = node2(O::addop, at, term[k - 1], sum);
  return cart ? sum : over_h123(problem, at, sum);
}

// The number of components comes from the problem, at most three. A missing problem counts as
// dimension zero and is an error.
trees* expand_grad(pde* problem, trees* node) {
  VEM_TRACE("expand_grad");
  const int dims = std::min<int>(problem != nullptr ? problem->dim : 0, 3);
  if (dims == 0) pdedat_exec_err(problem, "NULL DIMENSION");
  if (is(node->slot[1], O::vector)) pdedat_exec_err(problem, "GRADIENT OF VECTOR");
  const bool cart = cartesian(problem);
  const textloc at = node->loc;
  trees* f = node->slot[1];
  // The vector goes over the old node, which then becomes the derivative along axis 1 and keeps f
  // itself. The other axes get copies of f, since no two parents may own one subtree.
  trees* v = trees_insert(node, O::vector);
  // The operator table gives a vector two operands. The real number is set after the insertion,
  // because copying, freeing and printing run up to nargs.
  v->nargs = static_cast<uint8_t>(dims);
  trees_modify(node, O::deriv);
  node->dlabel[0] = 1;
  node->dlabel[1] = node->dlabel[2] = node->dlabel[3] = 0;
  for (int k = 2; k <= dims; ++k) v->slot[k] = d(k, at, trees_copy(f));
  if (!cart)
    for (int k = 1; k <= dims; ++k) v->slot[k] = node2(O::divop, at, v->slot[k], h(problem, k));
  return v;
}

trees* expand_vcurl(pde* problem, trees* node) {
  VEM_TRACE("expand_vcurl");
  trees* arg = node->slot[1];
  for (uint8_t& b : arg->dlabel) b = 0;
  const int n = arg->nargs;
  if (n < 1 || n > 3) pdedat_exec_err(problem, "BAD METRIC");
  if (n == 1) {
    // The curl of a single component is zero; the node becomes that constant in place and its
    // operand is freed.
    trees_replace(node, 0);
    return node;
  }
  const bool cart = cartesian(problem);
  const textloc at = node->loc;
  // The curl component along axis k: h_k (d_i(h_j F_j) - d_j(h_i F_i)), (k, i, j) cyclic;
  // F_j itself where it first appears, else a copy.
  trees* f[3] = {arg->slot[1], arg->slot[2], n == 3 ? arg->slot[3] : nullptr};
  // In three dimensions each component occurs twice. The flags let the first use take the original
  // and the second a copy, so nothing is shared or left over.
  bool used[3] = {};
  auto field = [&](int j) {
    trees* c = used[j - 1] ? trees_copy(f[j - 1]) : f[j - 1];
    used[j - 1] = true;
    return cart ? c : scaled(problem, j, at, c);
  };
  auto component = [&](int k) {
    const int i = k % 3 + 1;
    const int j = i % 3 + 1;
    // For k = 3 this gives i = 1 and j = 2, hence d1(h2 F2) - d2(h1 F1). The order in which the
    // two operands are evaluated is free, as i and j differ and touch separate flags.
    trees* diff = node2(O::subop, at, d(i, at, field(j)), d(j, at, field(i)));
    return cart || n == 2 ? diff : scaled(problem, k, at, diff);
  };
  if (n == 2) {
    trees* c = component(3);
    // Both nodes are freed singly: the components they held now belong to the difference.
    trees_free_node(node);
    trees_free_node(arg);
    return cart ? c : over_h123(problem, at, scaled(problem, 3, at, c));
  }
  trees* c1 = component(1);
  trees* c2 = component(2);
  trees* c3 = component(3);
  arg->slot[1] = c1;
  arg->slot[2] = c2;
  arg->slot[3] = c3;
  trees* v = trees_select_leaf(node, 1);
  return cart ? v : over_h123(problem, at, v);
}

// Treats the scalar as the component along the third axis. The Cartesian result is the vector (d2
// f, -d1 f); otherwise f is first multiplied by h3, and the derivatives are weighted with h1 and
// h2 over h1h2h3.
trees* expand_scurl(pde* problem, trees* node) {
  VEM_TRACE("expand_scurl");
  if (problem == nullptr || problem->dim != 2) pdedat_exec_err(problem, "CURL OF SCALAR");
  const bool cart = cartesian(problem);
  const textloc at = node->loc;
  trees* f = node->slot[1];
  trees* f2 = trees_copy(f);
  trees_modify(node, O::vector);
  for (uint8_t& b : node->dlabel) b = 0;
  node->nargs = 2;
  if (cart) {
    node->slot[1] = d(2, at, f);
    node->slot[2] = negated(d(1, at, f2));
    return node;
  }
  node->slot[1] = over_h123(
      problem, at, node2(O::mulop, at, h(problem, 1), d(2, at, scaled(problem, 3, at, f))));
  node->slot[2] =
      over_h123(problem, at,
                negated(node2(O::mulop, at, h(problem, 2), d(1, at, scaled(problem, 3, at, f2)))));
  return node;
}

void trapop_expand(pde* problem, const trees* node) {
  VEM_TRACE("trapop_expand");
  if (FILE* debug = debug_stream()) std::fprintf(debug, "TRAP ILLEGAL EXPAND_VECOPS\n");
  treeclas_trapop(problem, node);
}

// Leaves a and b as they were, working on copies. For two dimensions the result is op1(a1 + b1) +
// op2(a2 + b2), where the number is the axis in the new node's label.
trees* treemods_combine_xyz(pde* problem, const trees* a, const trees* b, trees_op op) {
  VEM_TRACE("treemods_combine_xyz");
  // A missing problem or a dimension of zero still yields one term, so the result is never null.
  const int dims = std::clamp<int>(problem != nullptr ? problem->dim : 1, 1, 3);
  trees* sum = nullptr;
  for (int k = 1; k <= dims; ++k) {
    trees* both = node2(O::addop, a->loc, trees_copy(a->slot[k]), trees_copy(b->slot[k]));
    trees* term = trees_insert(both, op);
    term->dlabel[0] = static_cast<uint8_t>(k);
    if (sum == nullptr) {
      sum = term;
    } else {
      sum = trees_insert(sum, O::addop);
      sum->slot[2] = term;
    }
  }
  return sum;
}
