// treemods: segregation of equation trees by their class bytes into marker nodes, and the
// distribution of flux terms among the coordinates.
#include <utility>

#include "runtime/vem.h"
#include "symbolic/symdat.h"
#include "symbolic/treeclas.h"
#include "symbolic/treemods.h"
#include "symbolic/treemods_util.h"

using O = trees_op;

// ---- The two-sided splits (unknowns / sources, time / space) ----------------------------

namespace {

// What differs between the rhs split and the time split.
struct two_way {
  O marker;
  bool (*first_side)(const trees* t);
  bool split_derivatives;  // the time split goes through derivatives, the rhs split not
};

bool on_unknowns(const trees* t) { return t->rhs_class == trees_rhsclass::varex; }
bool in_time(const trees* t) { return t->time_class == trees_timeclass::timex; }

constexpr two_way rhs_way{O::kkkrhs, on_unknowns, false};
constexpr two_way time_way{O::kkktime, in_time, true};

trees* split_walk(const two_way& w, trees* t);

// The special forms every split keeps as one term; any other opcode no split accepts.
trees* kept_whole(trees* t) {
  switch (t->opcode) {
    case O::ifthen:
    case O::pointval:
    case O::subdef:
    case O::subref: return t;
    default: treeclas_trapop(pdedat_current, t);
  }
}

bool marked(const two_way& w, const trees* t) { return is(t, w.marker); }

// A marker below a node that is not split through goes back to a sum.
void merge(const two_way& w, trees* t) {
  if (marked(w, t)) trees_modify(t, O::addop);
}

void merge_children(const two_way& w, trees* t) {
  for (int k = 1; k <= t->nargs && k <= 3; ++k) merge(w, t->slot[k]);
}

// An operator of one operand over marker(A, B) becomes marker(op(A), op'(B)); the new node
// over B gets the operator's label.
trees* split_through(const two_way& w, trees* t) {
  t->slot[1] = split_walk(w, t->slot[1]);
  trees* m = t->slot[1];
  if (!marked(w, m)) return t;
  trees* other = trees_insert(m->slot[2], t->opcode);
  for (int k = 0; k < 4; ++k) other->dlabel[k] = t->dlabel[k];
  t->slot[1] = m->slot[1];
  m->slot[1] = t;
  m->slot[2] = other;
  return m;
}

trees* split_addop(const two_way& w, trees* node) {
  const O op = node->opcode;
  const bool sub = op == O::subop;
  node->slot[1] = split_walk(w, node->slot[1]);
  node->slot[2] = split_walk(w, node->slot[2]);
  trees* c1 = node->slot[1];
  trees* c2 = node->slot[2];
  const bool m1 = marked(w, c1);
  const bool m2 = marked(w, c2);
  if (m1 && m2) {
    // m1 becomes op(A1, A2), m2 op(B1, B2), the node the marker over both.
    trees* b1 = c1->slot[2];
    c1->slot[2] = c2->slot[1];
    trees_modify(c1, op);
    c2->slot[1] = b1;
    trees_modify(c2, op);
    trees_modify(node, w.marker);
    return node;
  }
  if (m1) {
    // The node takes the part of the first marker that C2 joins.
    const int side = w.first_side(c2) ? 1 : 2;
    node->slot[1] = c1->slot[side];
    c1->slot[side] = node;
    return c1;
  }
  if (m2) {
    if (w.first_side(c1)) {
      node->slot[2] = c2->slot[1];
      c2->slot[1] = node;
      if (sub) c2->slot[2] = negated(c2->slot[2]);
    } else {
      node->slot[2] = c2->slot[2];
      c2->slot[2] = node;
      if (sub) c2->slot[1] = negated(c2->slot[1]);
    }
    return c2;
  }
  const bool s1 = w.first_side(c1);
  const bool s2 = w.first_side(c2);
  if (s1 == s2) return node;
  trees_modify(node, w.marker);
  if (!s1) std::swap(node->slot[1], node->slot[2]);
  // A difference negates its second operand wherever it went.
  const int moved = s1 ? 2 : 1;
  if (sub) node->slot[moved] = negated(node->slot[moved]);
  return node;
}

trees* split_walk(const two_way& w, trees* t) {
  if (t == nullptr) return t;
  switch (t->group) {
    case trees_group::leafop:
    case trees_group::vectorop: return t;
    case trees_group::derivop: return w.split_derivatives ? split_through(w, t) : t;
    case trees_group::integrop:
      if (w.split_derivatives) treeclas_trapop(pdedat_current, t);
      return split_through(w, t);
    case trees_group::unop:
      if (t->opcode == O::negateop) {
        t->slot[1] = split_walk(w, t->slot[1]);
        trees* m = t->slot[1];
        if (!marked(w, m)) return t;
        // -(A, B): the negation takes A, a new one goes over B.
        t->slot[1] = m->slot[1];
        m->slot[1] = t;
        m->slot[2] = negated(m->slot[2]);
        return m;
      }
      merge_children(w, t);
      return t;
    case trees_group::binop:
      switch (t->opcode) {
        case O::addop:
        case O::subop: return split_addop(w, t);
        case O::mulop:
        case O::divop: {
          t->slot[1] = split_walk(w, t->slot[1]);
          t->slot[2] = split_walk(w, t->slot[2]);
          trees* a = t->slot[1];
          trees* b = t->slot[2];
          if (t->opcode == O::mulop && !w.first_side(a) && marked(w, b))
            return trees_distribute_left(t);
          if (marked(w, a) && !w.first_side(b)) return trees_distribute_right(t);
          merge_children(w, t);
          return t;
        }
        default: merge_children(w, t); return t;
      }
    default: return kept_whole(t);
  }
}

}  // namespace

trees* segregate_rhs_addop(trees* node) {
  VEM_TRACE("segregate_rhs_addop");
  return split_addop(rhs_way, node);
}

trees* segregate_time_addop(trees* node) {
  VEM_TRACE("segregate_time_addop");
  return split_addop(time_way, node);
}

trees* treemods_segregate_rhs(trees* tree) {
  VEM_TRACE("treemods_segregate_rhs");
  return split_walk(rhs_way, tree);
}

trees* treemods_segregate_time(trees* tree) {
  VEM_TRACE("treemods_segregate_time");
  return split_walk(time_way, tree);
}

// ---- The order split --------------------------------------------------------------------

namespace {

using Od = trees_orderclass;

Od order_or_zero(const trees* t) {
  return t == nullptr || t->order_class == Od::no_orderclass ? Od::order0 : t->order_class;
}

// The slot of kkkord that holds a term of the term's order. A third-order term has none:
// it is reported rather than lost.
int order_slot(trees* term) {
  switch (order_or_zero(term)) {
    case Od::order2: return 1;
    case Od::order1: return 2;
    case Od::order3:
      pdedat_parse_err(pdedat_current, term,
                       "Third derivative in a sum of terms of lower order: equations take "
                       "derivatives up to the second order");
    default: return 3;
  }
}

trees* order_walk(trees* t);

void unsplit_children(trees* t) {
  for (int k = 1; k <= t->nargs && k <= 3; ++k)
    if (is(t->slot[k], O::kkkord)) t->slot[k] = mutate_kkkord(t->slot[k]);
}

trees* order_walk(trees* t) {
  if (t == nullptr) return t;
  switch (t->group) {
    case trees_group::leafop:
    case trees_group::derivop:
    case trees_group::vectorop: return t;
    case trees_group::unop:
      if (t->opcode == O::negateop) {
        t->slot[1] = order_walk(t->slot[1]);
        if (!is(t->slot[1], O::kkkord)) return t;
        trees* m = trees_select_leaf(t, 1);
        for (int k = 3; k >= 1; --k) m->slot[k] = negated(m->slot[k]);
        return m;
      }
      unsplit_children(t);
      return t;
    case trees_group::binop:
      switch (t->opcode) {
        case O::addop:
        case O::subop: return segregate_order_addop(t);
        case O::mulop:
        case O::divop: {
          t->slot[1] = order_walk(t->slot[1]);
          t->slot[2] = order_walk(t->slot[2]);
          trees* a = t->slot[1];
          trees* b = t->slot[2];
          if (t->opcode == O::mulop && !is(a, O::kkkord) && a->order_class == Od::order0 &&
              is(b, O::kkkord))
            return trees_distribute_left(t);
          if (is(a, O::kkkord) && !is(b, O::kkkord) && b->order_class == Od::order0)
            return trees_distribute_right(t);
          unsplit_children(t);
          return t;
        }
        default: unsplit_children(t); return t;
      }
    default: return kept_whole(t);
  }
}

}  // namespace

trees* mutate_kkkord(trees* node) {
  VEM_TRACE("mutate_kkkord");
  trees* top = trees_insert(node, O::addop);
  top->slot[2] = node->slot[3];
  node->slot[3] = nullptr;
  trees_modify(node, O::addop);
  return top;
}

trees* segregate_order_addop(trees* node) {
  VEM_TRACE("segregate_order_addop");
  if (node->opcode == O::subop) {
    trees_modify(node, O::addop);
    node->slot[2] = negated(node->slot[2]);
  }
  node->slot[1] = order_walk(node->slot[1]);
  node->slot[2] = order_walk(node->slot[2]);
  trees* c1 = node->slot[1];
  trees* c2 = node->slot[2];
  // A sum that holds a time term is not split by order; the time term goes second.
  if (in_time(c1)) {
    std::swap(node->slot[1], node->slot[2]);
    return node;
  }
  if (in_time(c2)) return node;
  const bool m1 = is(c1, O::kkkord);
  const bool m2 = is(c2, O::kkkord);
  if (m1 && m2) {
    trees* a2 = c2->slot[1];
    trees* b2 = c2->slot[2];
    trees* c = trees_new(O::addop, node->loc);
    c->slot[1] = c1->slot[3];
    c->slot[2] = c2->slot[3];
    trees* b1 = c1->slot[2];
    c1->slot[2] = a2;
    c1->slot[3] = nullptr;
    trees_modify(c1, O::addop);
    c2->slot[1] = b1;
    c2->slot[2] = b2;
    c2->slot[3] = nullptr;
    trees_modify(c2, O::addop);
    trees_modify(node, O::kkkord);
    node->slot[1] = c1;
    node->slot[2] = c2;
    node->slot[3] = c;
    return node;
  }
  if (m1 || m2) {
    trees* k = m1 ? c1 : c2;
    trees* term = m1 ? c2 : c1;
    const int s = order_slot(term);
    // The node becomes the slot's sum, the term on its own side.
    node->slot[m1 ? 1 : 2] = k->slot[s];
    k->slot[s] = node;
    return k;
  }
  if (order_or_zero(c1) == order_or_zero(c2)) return node;
  const int s1 = order_slot(c1);
  const int s2 = order_slot(c2);
  trees_modify(node, O::kkkord);
  node->slot[1] = node->slot[2] = node->slot[3] = nullptr;
  node->slot[s1] = c1;
  node->slot[s2] = c2;
  return node;
}

trees* treemods_segregate_order(trees* tree) {
  VEM_TRACE("treemods_segregate_order");
  return order_walk(tree);
}

// ---- Components and coordinates ---------------------------------------------------------

trees* treemods_component_sum(trees* node) {
  VEM_TRACE("treemods_component_sum");
  if (node->nargs >= 3) {
    trees* top = trees_insert(node, O::addop);
    top->slot[2] = node->slot[3];
    node->slot[3] = nullptr;
    trees_modify(node, O::addop);
    return top;
  }
  if (node->nargs == 1) return trees_select_leaf(node, 1);
  if (node->slot[3] != nullptr) node->slot[3] = trees_free(node->slot[3]);
  trees_modify(node, O::addop);
  return node;
}

namespace {

bool is_deriv(const trees* t) { return is(t, O::deriv); }

bool deriv_of(const trees* t, int16_t v) {
  const trees* f = is_deriv(t) ? t->slot[1] : nullptr;
  return f != nullptr && (f->opcode == O::varble || f->opcode == O::eigvec) && f->index == v;
}

bool order0(const trees* t) { return t != nullptr && t->order_class == Od::order0; }

bool product_or_quotient(const trees* t) { return is(t, O::mulop) || is(t, O::divop); }

}  // namespace

trees* find_dif(trees* term, int16_t v) {
  if (!product_or_quotient(term)) return nullptr;
  trees* a = term->slot[1];
  trees* b = term->slot[2];
  if (term->opcode == O::mulop) {
    if (is_deriv(b) && order0(a)) return b;
    if (is_deriv(a) && order0(b)) return a;
    if (deriv_of(b, v)) return b;
  } else if (is_deriv(a) && order0(b)) {
    return a;
  }
  if (deriv_of(a, v)) return a;
  if (is_deriv(a)) return a;
  if (is_deriv(b)) return b;
  // Both factors are searched: a factor without a derivative gives way to the other.
  if (trees* d = find_dif(a, v)) return d;
  return find_dif(b, v);
}

void treemods_segregate_coord(trees* term, trees* xyz, int16_t v, uint8_t negate) {
  VEM_TRACE("treemods_segregate_coord");
  if (term == nullptr) return;
  switch (term->opcode) {
    case O::negateop:
      treemods_segregate_coord(term->slot[1], xyz, v, !negate);
      trees_free_node(term);
      return;
    case O::addop:
    case O::subop:
      treemods_segregate_coord(term->slot[1], xyz, v, negate);
      treemods_segregate_coord(term->slot[2], xyz, v, term->opcode == O::subop ? !negate : negate);
      trees_free_node(term);
      return;
    default: break;
  }
  const trees* d = is_deriv(term) ? term : find_dif(term, v);
  const int axis = d != nullptr ? d->dlabel[0] : 0;
  if (axis < 1 || axis > 3) {
    trees_free(term);
    return;
  }
  accumulate(xyz->slot[axis], negate ? O::subop : O::addop, term);
}
