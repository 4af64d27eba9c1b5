// treeclas: the classification passes and their merge tables. The walks are recursive
// and untraced below the traced entries; the traps are traced.
#include "symbolic/treeclas.h"

#include <algorithm>

#include "runtime/debug.h"
#include "runtime/vem.h"
#include "symbolic/fits.h"
#include "symbolic/formulas.h"
#include "symbolic/params.h"
#include "symbolic/symdat.h"
#include "symbolic/treeval.h"

using O = trees_op;
using R = trees_rhsclass;
using Tm = trees_timeclass;
using Od = trees_orderclass;
using V = trees_valuetag;

// ---- Traps ------------------------------------------------------------------------------

void treeclas_trapop(pde* problem, const trees* node) {
  // Exported face of trapop for the checks below. Many callers dereference a pointer or end a
  // value-returning function straight after it, so they count on control not coming back.
  VEM_TRACE("treeclas_trapop_0");
  trapop(problem, node);
}

// The conflicting subtree is printed only when a debug stream is open; the script error is raised
// either way. The const_cast is there because pdedat_parse_err takes a non-const node.
void traptag(pde* problem, const trees* node) {
  VEM_TRACE("traptag");
  if (FILE* d = debug_stream()) trees_print_tree(d, node, "TYPE CONFLICT");
  pdedat_parse_err(problem, const_cast<trees*>(node), "TYPE CONFLICT");
}

// Marked noreturn so that callers such as component_rhs and the derivative case of order can go on
// to use values the failed check has ruled out.
[[noreturn]] static void report(pde* problem, const trees* node, const char* message) {
  VEM_TRACE("treeclas_report");
  pdedat_parse_err(problem, const_cast<trees*>(node), message);
}

// ---- Definitions behind leaves ----------------------------------------------------------

static formulas* defs_of(pde* problem) {
  // Null when there is no problem or it has no symbol data yet. The classification walks turn that
  // into a trap, while the read-only queries at the end of the file treat it as an absent
  // definition or as full dependence.
  return problem != nullptr && problem->sym != nullptr ? problem->sym->defs : nullptr;
}

// Parameter numbers run from 1 to the count. Both a number out of range and a parameter without a
// definition in this region trap, so the result is not null and callers read its classes
// unchecked.
static trees* param_def(pde* problem, const trees* node, int32_t number, int16_t region) {
  formulas* defs = defs_of(problem);
  if (defs == nullptr || number < 1 || number > defs->parameters.count)
    treeclas_trapop(problem, node);
  trees* def = params_find_param_tree(defs->parameters, number, region);
  if (def == nullptr) treeclas_trapop(problem, node);
  return def;
}

// Traps on a bad fit number, but unlike param_def it may hand back null when the lookup finds no
// tree; rhs_def accepts that and gives no_rhsclass.
static trees* fit_def(pde* problem, const trees* node, int16_t region) {
  formulas* defs = defs_of(problem);
  if (defs == nullptr || node->index < 1 || node->index > defs->fitlist.count)
    treeclas_trapop(problem, node);
  return fits_find_fit_tree(defs->fitlist, node->index, region);
}

// ---- Dependence -------------------------------------------------------------------------

static R rhs_product(R a, R b) { return std::max(a, b); }
// As the product, except that the unknowns win over the eigenvalue.
static R rhs_sum(R a, R b) {
  // The case is needed because std::max would pick the eigenvalue. So LAMBDA times a variable is
  // lamdex, while LAMBDA plus a variable is varex. Both merges lean on the order of the
  // enumerators in trees_rhsclass, so reordering them changes every classification.
  if ((a == R::varex && b == R::lamdex) || (a == R::lamdex && b == R::varex)) return R::varex;
  return std::max(a, b);
}
static R rhs_of(const trees* t) { return t != nullptr ? t->rhs_class : R::no_rhsclass; }

// Merges classes the operands already hold, without walking them, so the children have to be
// classified first. Only mulop uses the product rule; quotients, powers and the third operand of a
// conditional go through the sum rule.
void classmerge_rhs(trees* node) {
  R r = node->nargs >= 1 ? rhs_of(node->slot[1]) : R::no_rhsclass;
  if (node->nargs >= 2) {
    const R b = rhs_of(node->slot[2]);
    r = node->opcode == O::mulop ? rhs_product(r, b) : rhs_sum(r, b);
  }
  if (node->nargs >= 3) r = rhs_sum(r, rhs_of(node->slot[3]));
  node->rhs_class = r;
}

static R rhs(pde* p, trees* t, int16_t region);

// A definition that already has a class is not walked again, so one definition used by many leaves
// costs a single walk. The class stays until something resets it: a definition edited later keeps
// its old class here.
static R rhs_def(pde* p, trees* def, int16_t region) {
  if (def == nullptr) return R::no_rhsclass;
  return def->rhs_class != R::no_rhsclass ? def->rhs_class : rhs(p, def, region);
}

// Decodes one axis key of a table: 3 is a coordinate, 7 a variable, 107 parameter 7.
trees_rhsclass tableclass(pde* problem, int32_t id, int16_t region) {
  if (id == 0) return R::constex;
  if (id <= 4) return R::coordex;
  if (id <= 100) return R::varex;
  formulas* defs = defs_of(problem);
  const int32_t n = id - 100;
  if (defs == nullptr || n > defs->parameters.count) return R::no_rhsclass;
  // Reads the stored class and does not compute it. A parameter definition that has not been
  // classified yet gives no_rhsclass, which table_rhs passes over, so the definitions must be
  // classified before the tables that follow them.
  return rhs_of(params_find_param_tree(defs->parameters, n, region));
}

// The class of a table is the strongest among its three axis keys. One axis on the unknowns
// settles it at once; otherwise a single coordinate axis lifts the result from constex to coordex.
// With keys 1, 0, 0 the table is coordex, with 1, 5, 0 it is varex.
static R table_rhs(pde* p, const trees* t, int16_t region) {
  formulas* defs = defs_of(p);
  if (defs == nullptr || t->index < 1 || t->index > defs->parameters.tables.count)
    treeclas_trapop(p, t);
  const tabledat_entry& e = defs->parameters.tables.at(t->index);
  R r = R::constex;
  for (uint16_t key : e.key) {
    const R k = tableclass(p, key, region);
    if (k == R::varex) return R::varex;
    if (k == R::coordex) r = R::coordex;
  }
  return r;
}

static R leaf_rhs(pde* p, trees* t, int16_t region) {
  switch (t->opcode) {
    case O::undef:
    case O::varble:
    case O::vardot:
    case O::eigvec: return R::varex;
    case O::realzero:
    case O::realval:
    case O::fargop:
    case O::treestring: return R::constex;
    case O::xcoord:
    case O::ycoord:
    case O::zcoord:
    case O::tcoord:
    case O::stageval:
    case O::voljac:
    case O::febasis:
    case O::xferval:
    case O::deltat: return R::coordex;
    case O::lambda: return R::lamdex;
    case O::param: return rhs_def(p, param_def(p, t, t->index, region), region);
    case O::stageparam:
      // The product with coordex sets a floor: a staged parameter whose definition is a plain
      // constant still counts as coordex, since its value changes with the stage. The fit-based
      // leaves below get the same floor.
      return rhs_product(rhs_def(p, param_def(p, t, t->index, region), region), R::coordex);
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
    case O::evalop: return rhs_product(rhs_def(p, fit_def(p, t, region), region), R::coordex);
    case O::tableval: return table_rhs(p, t, region);
    default: treeclas_trapop(p, t);  // partfun
  }
}

// Runs pass on every child present, in slot order.
template <class F>
static void each_child(trees* t, F&& pass) {
  // Bounded by 3 as well as by nargs because operands live in slots 1 to 3, whatever count the
  // node claims.
  for (int k = 1; k <= t->nargs && k <= 3; ++k)
    if (t->slot[k] != nullptr) pass(t->slot[k]);
}

static void rhs_children(pde* p, trees* t, int16_t region) {
  each_child(t, [&](trees* c) { rhs(p, c, region); });
}

// The y or z component (k 2 or 3) of the operand.
static R component_rhs(pde* p, trees* t, int k, int16_t region) {
  trees* v = t->slot[1];
  if (v == nullptr) return R::no_rhsclass;
  // Only an explicit vector node lets one component be picked out; any other operand is classified
  // whole and its class is used for the component.
  if (v->opcode != O::vector) return rhs(p, v, region);
  if (v->nargs < k) report(p, v, k == 2 ? "Illegal Y-Component" : "Illegal Z-Component");
  // The vector node itself takes the class of the chosen component, and the other components are
  // not visited. For the Y-component of a vector holding a variable and a constant, both the
  // vector and the component node become constex.
  v->rhs_class = v->slot[k] != nullptr ? rhs(p, v->slot[k], region) : R::no_rhsclass;
  return v->rhs_class;
}

// Post-order walk that stores a class in each node it finishes. Cases with several operands
// classify them, merge and return early, because classmerge_rhs has already stored the result; the
// others leave r for the common store at the end.
static R rhs(pde* p, trees* t, int16_t region) {
  R r = R::no_rhsclass;
  trees* a = t->nargs >= 1 ? t->slot[1] : nullptr;
  switch (t->group) {
    case trees_group::leafop: r = leaf_rhs(p, t, region); break;
    case trees_group::unop:
    case trees_group::derivop: r = a != nullptr ? rhs(p, a, region) : r; break;
    case trees_group::binop:
      rhs_children(p, t, region);
      classmerge_rhs(t);
      return t->rhs_class;
    case trees_group::integrop:
      // An integral counts at least as coordex, even over a constant, because its value depends on
      // the domain integrated over.
      r = rhs_product(a != nullptr ? rhs(p, a, region) : r, R::coordex);
      break;
    case trees_group::complexop:
      if (t->opcode == O::complex0) {
        r = R::constex;
      } else if (t->opcode == O::complexf) {
        rhs_children(p, t, region);
        classmerge_rhs(t);
        return t->rhs_class;
      } else if (a != nullptr) {
        r = rhs(p, a, region);
      }
      break;
    case trees_group::vectorop:
      switch (t->opcode) {
        case O::nullvec: r = R::constex; break;
        case O::vxcomp: r = a != nullptr ? rhs(p, a, region) : r; break;
        case O::vycomp: r = component_rhs(p, t, 2, region); break;
        case O::vzcomp: r = component_rhs(p, t, 3, region); break;
        default:
          rhs_children(p, t, region);
          classmerge_rhs(t);
          return t->rhs_class;
      }
      break;
    case trees_group::weirdop:
      switch (t->opcode) {
        case O::ifthen:
          for (int k : {3, 1, 2})
            if (t->slot[k] != nullptr) rhs(p, t->slot[k], region);
          // The condition, slot 3, takes part in the merge: choosing between two constants by a
          // test on a variable makes the whole conditional varex.
          classmerge_rhs(t);
          return t->rhs_class;
        case O::subdef: r = a != nullptr ? rhs(p, a, region) : r; break;
        case O::subref:
          // The shared subtree is classified where it stands; a reference met first
          // classifies it.
          if (t->slot[1] != nullptr) r = rhs_def(p, t->slot[1], region);
          break;
        case O::fparam:
          r = rhs_def(p, param_def(p, t, t->index, region), region);
          // The arguments count beside the definition. A function parameter defined by coordinates
          // alone turns varex as soon as one argument contains a variable.
          each_child(t, [&](trees* c) { r = rhs_sum(r, rhs(p, c, region)); });
          break;
        default: treeclas_trapop(p, t);  // point values and segregation markers
      }
      break;
    default: treeclas_trapop(p, t);
  }
  t->rhs_class = r;
  return r;
}

void treeclas_classify_rhs(pde* problem, trees* tree, int16_t region) {
  VEM_TRACE("treeclas_classify_rhs_0");
  if (tree != nullptr) rhs(problem, tree, region);
}

// ---- Time -------------------------------------------------------------------------------

static Tm time_of(const trees* t) { return t != nullptr ? t->time_class : Tm::no_timeclass; }

// With one operand the class is copied as it stands, even when unset. With two or more, a single
// timex operand makes the node timex, and an unset class counts as spacex, so the result is then
// one of the two real classes.
void classmerge_time(trees* node) {
  if (node->nargs < 2) {
    node->time_class = node->nargs == 1 ? time_of(node->slot[1]) : Tm::spacex;
    return;
  }
  bool timex = time_of(node->slot[1]) == Tm::timex || time_of(node->slot[2]) == Tm::timex;
  if (node->nargs >= 3 && time_of(node->slot[3]) == Tm::timex) timex = true;
  node->time_class = timex ? Tm::timex : Tm::spacex;
}

static Tm timec(pde* p, trees* t, int16_t region);

static void time_children(pde* p, trees* t, int16_t region) {
  each_child(t, [&](trees* c) { timec(p, c, region); });
}

static Tm timec(pde* p, trees* t, int16_t region) {
  Tm r = Tm::spacex;
  trees* a = t->nargs >= 1 ? t->slot[1] : nullptr;
  switch (t->group) {
    // This class marks terms that act as a time derivative, not dependence on time: the time
    // coordinate is spacex here, while the eigenvalue is treated as a time term.
    case trees_group::leafop: r = t->opcode == O::lambda ? Tm::timex : Tm::spacex; break;
    case trees_group::unop:
      // Only a negation carries a time term through; a function of one is no time term.
      if (t->opcode == O::negateop && a != nullptr) r = timec(p, a, region);
      break;
    case trees_group::binop:
      time_children(p, t, region);
      classmerge_time(t);
      return t->time_class;
    // There is no break after the trap; the switch relies on it not returning, or an integral
    // would be handled as a derivative.
    case trees_group::integrop: treeclas_trapop(p, t);
    case trees_group::derivop:
      if (a != nullptr) r = timec(p, a, region);
      // Axis 4 is time, so a derivative whose first label is 4 is timex whatever its operand.
      // Labels 1 to 3 keep the class of the operand: the x derivative of a time derivative is
      // still timex.
      if (t->dlabel[0] == 4) r = Tm::timex;
      break;
    case trees_group::complexop:
      if (t->opcode == O::complexf) {
        time_children(p, t, region);
        classmerge_time(t);
        return t->time_class;
      }
      if (t->opcode != O::complex0 && a != nullptr) r = timec(p, a, region);
      break;
    case trees_group::vectorop:
      time_children(p, t, region);
      classmerge_time(t);
      return t->time_class;
    case trees_group::weirdop:
      if (t->opcode == O::ifthen) {
        time_children(p, t, region);
        classmerge_time(t);
        return t->time_class;
      }
      if (t->opcode == O::fparam) {
        trees* def = param_def(p, t, t->index, region);
        // As in rhs_def, a class already stored in the definition is trusted and the walk skipped.
        // The arguments of the function parameter are not visited by this pass.
        r = def->time_class != Tm::no_timeclass ? def->time_class : timec(p, def, region);
        break;
      }
      // A shared subexpression has the class of what it stands for; a reference met
      // before its definition classifies the definition.
      if (t->opcode == O::subdef) {
        if (a != nullptr) r = timec(p, a, region);
        break;
      }
      if (t->opcode == O::subref) {
        if (trees* s = t->slot[1])
          r = s->time_class != Tm::no_timeclass ? s->time_class : timec(p, s, region);
        break;
      }
      treeclas_trapop(p, t);
    default: treeclas_trapop(p, t);
  }
  t->time_class = r;
  return r;
}

void treeclas_classify_time(pde* problem, trees* tree, int16_t region) {
  VEM_TRACE("treeclas_classify_time_0");
  if (tree != nullptr) timec(problem, tree, region);
}

// ---- Order ------------------------------------------------------------------------------

static Od order_of(const trees* t) {
  const Od o = t != nullptr ? t->order_class : Od::no_orderclass;
  return o == Od::no_orderclass ? Od::order0 : o;
}

// The highest order among the operands; a third derivative is the highest of all.
void classmerge_order(trees* node) {
  Od r = node->nargs >= 1 ? order_of(node->slot[1]) : Od::order0;
  for (int k = 2; k <= node->nargs && k <= 3; ++k) r = std::max(r, order_of(node->slot[k]));
  node->order_class = r;
}

// 1 to 3 by the axes the label names, 0 for none. A derivative node without axes (GRAD,
// DIV, CURL) is of the first order.
static int label_order(const trees* t) {
  if (t->dlabel[2] != 0) return 3;
  if (t->dlabel[1] != 0) return 2;
  return t->dlabel[0] != 0 ? 1 : 0;
}

// Needs order0 to order3 to be consecutive enumerators. Callers keep n within 0 to 3, since the
// cast itself checks nothing.
static Od order_at(int n) { return static_cast<Od>(static_cast<int>(Od::order0) + n); }

static Od order(pde* p, trees* t, int16_t region);

static void order_children(pde* p, trees* t, int16_t region) {
  each_child(t, [&](trees* c) { order(p, c, region); });
}

static Od order(pde* p, trees* t, int16_t region) {
  Od r = Od::order0;
  trees* a = t->nargs >= 1 ? t->slot[1] : nullptr;
  switch (t->group) {
    case trees_group::leafop:
      switch (t->opcode) {
        case O::varble:
        case O::vardot:
        case O::eigvec:
        case O::param:
        // These leaves can carry derivative labels of their own, so a variable labelled 1, 1, 0 is
        // second order without any derivative node above it.
        case O::stageparam: r = order_at(label_order(t)); break;
        default: break;
      }
      break;
    case trees_group::unop: r = a != nullptr ? order(p, a, region) : r; break;
    case trees_group::binop:
      order_children(p, t, region);
      classmerge_order(t);
      return t->order_class;
    case trees_group::derivop: {
      if (a != nullptr) order(p, a, region);
      // The operand needs its dependence class before its order can be used, so
      // treeclas_classify_rhs has to run on the tree before treeclas_classify_order; without it
      // the first derivative node ends in this error.
      if (a == nullptr || a->rhs_class == R::no_rhsclass) report(p, t, "UNCLASSIFIABLE EXPRESSION");
      // The order of the operand plus that of the label, the latter only when the operand holds
      // unknowns. The x derivative of a first-order varex operand gives 1 + 1 = 2; the same
      // derivative of a coordinate expression adds nothing. The minimum of 1 covers GRAD, DIV and
      // CURL, which have no axis labels.
      const int n = static_cast<int>(order_of(a)) - static_cast<int>(Od::order0) +
                    (a->rhs_class == R::varex ? std::max(label_order(t), 1) : 0);
      // Derivatives of the unknowns beyond the third have no class: reported, never lost.
      if (n > 3) report(p, t, "DERIVATIVE ORDER ABOVE THREE");
      r = order_at(n);
      break;
    }
    case trees_group::vectorop: {
      // Every component carries the order of the first; the node takes it too.
      const trees* first = nullptr;
      // Empty slots are skipped, so the first component present sets the order the rest must
      // match. A node with no components at all is order0.
      for (int k = 1; k <= t->nargs && k <= 3; ++k) {
        trees* c = t->slot[k];
        if (c == nullptr) continue;
        order(p, c, region);
        if (first == nullptr)
          first = c;
        else if (c->order_class != first->order_class)
          report(p, t, "UNBALANCED ORDER");
      }
      r = first != nullptr ? order_of(first) : Od::order0;
      break;
    }
    case trees_group::weirdop:
      if (t->opcode == O::ifthen) {
        for (int k : {3, 1, 2})
          if (t->slot[k] != nullptr) order(p, t->slot[k], region);
        classmerge_order(t);
        return t->order_class;
      }
      if (t->opcode == O::fparam) {
        trees* def = param_def(p, t, t->index, region);
        // Uses the order stored in the definition if there is one, else classifies it now. That
        // walk has the same need as any other: derivatives inside the definition must already have
        // their dependence class.
        r = def->order_class != Od::no_orderclass ? def->order_class : order(p, def, region);
        break;
      }
      if (t->opcode == O::subdef) {
        if (a != nullptr) r = order(p, a, region);
        break;
      }
      if (t->opcode == O::subref) {
        if (trees* s = t->slot[1])
          r = s->order_class != Od::no_orderclass ? s->order_class : order(p, s, region);
        break;
      }
      treeclas_trapop(p, t);
    default: treeclas_trapop(p, t);  // integrals and complex values
  }
  t->order_class = r;
  return r;
}

void treeclas_classify_order(pde* problem, trees* tree, int16_t region) {
  VEM_TRACE("treeclas_classify_order_0");
  if (tree != nullptr) order(problem, tree, region);
}

// ---- Value kinds ------------------------------------------------------------------------

// [first operand][second operand] by scalar, vector, complex, cvector, badtag.
static constexpr uint8_t add_tags[5][5] = {
    {0, 4, 2, 4, 4}, {4, 1, 4, 3, 4}, {2, 4, 2, 4, 4}, {4, 3, 4, 3, 4}, {4, 4, 4, 4, 4}};
// The indexes are the tag values, so the enumerators of trees_valuetag must keep this order. Row
// 0, column 1 makes scalar times vector a vector; row 1, column 1 is 4, as two vectors have no
// plain product and need a dot or cross product.
static constexpr uint8_t mul_tags[5][5] = {
    {0, 1, 2, 3, 4}, {1, 4, 4, 4, 4}, {2, 4, 2, 3, 4}, {3, 4, 3, 4, 4}, {4, 4, 4, 4, 4}};
// Not symmetric, unlike the sum and product tables: a vector over a scalar is a vector, but a
// scalar over a vector is a conflict.
static constexpr uint8_t div_tags[5][5] = {
    {0, 4, 2, 4, 4}, {1, 4, 3, 4, 4}, {2, 4, 2, 4, 4}, {3, 4, 3, 4, 4}, {4, 4, 4, 4, 4}};
static constexpr uint8_t complex_tags[5][5] = {
    {1, 4, 4, 4, 4}, {3, 3, 4, 4, 4}, {4, 4, 4, 4, 4}, {4, 4, 4, 4, 4}, {4, 4, 4, 4, 4}};

static V tag_of(const trees* t) { return t != nullptr ? t->value_tag : V::scalar; }

// Both operands must have been walked, as only their stored tags are read. The clamp to 4 sends
// any tag past badtag to the last row or column, which holds nothing but conflicts, and keeps the
// index inside the table.
static V table_tag(pde* p, const trees* t, const uint8_t (&table)[5][5]) {
  const int a = std::min(static_cast<int>(tag_of(t->slot[1])), 4);
  const int b = std::min(static_cast<int>(tag_of(t->slot[2])), 4);
  const V r = static_cast<V>(table[a][b]);
  if (r == V::badtag) traptag(p, t);
  return r;
}

namespace {
// Carries the arguments that stay the same over one walk: the problem, the region that selects the
// definitions, and the tag the caller gives to finite element basis leaves.
struct value_pass {
  pde* p;
  int16_t region;
  uint8_t basis;

  // Walks the operand and then reads back the tag just stored. An absent operand counts as a
  // scalar.
  V child(trees* t) {
    if (t != nullptr) walk(t);
    return tag_of(t);
  }
  void scalar_operand(trees* node, trees* operand) {
    if (child(operand) != V::scalar) trapscalar(p, node);
  }

  V leaf(trees* t) {
    switch (t->opcode) {
      // Takes the tag the definition already holds without walking it, so parameter definitions
      // must be classified before the trees that use them. An fparam node differs: special walks
      // its definition at each use.
      case O::param: return param_def(p, t, t->index, region)->value_tag;
      case O::stageparam: {
        // Each stage has its own parameter record, placed one after another from the leaf's index.
        // Index 5 in stage 3 reads parameter 7; with no stage active the first record is used. The
        // range check in param_def applies to the shifted number.
        const int32_t n = p != nullptr && p->stage > 0 ? t->index + p->stage - 1 : t->index;
        return param_def(p, t, n, region)->value_tag;
      }
      case O::febasis: return static_cast<V>(basis);
      default: return V::scalar;
    }
  }

  // Scalars pass through every unary operator. Of the other kinds only two operators are allowed:
  // the square, which turns a vector into a scalar and leaves complex kinds as they are, and the
  // negation, which keeps the kind.
  V unary(trees* t) {
    const V a = child(t->slot[1]);
    if (a == V::scalar) return a;
    if (t->opcode == O::square) return a == V::vector ? V::scalar : a;
    if (t->opcode == O::negateop) return a;
    trapscalar(p, t);
  }

  V binary(trees* t) {
    child(t->slot[1]);
    child(t->slot[2]);
    switch (t->opcode) {
      case O::addop:
      case O::subop: return table_tag(p, t, add_tags);
      case O::mulop: return table_tag(p, t, mul_tags);
      case O::divop: return table_tag(p, t, div_tags);
      default:
        if (tag_of(t->slot[1]) != V::scalar || tag_of(t->slot[2]) != V::scalar) trapscalar(p, t);
        return t->value_tag;
    }
  }

  // The divergence needs a vector and the gradient a scalar; anything else traps. The curl accepts
  // both: of a scalar it is a vector, of a vector it is a vector in three dimensions and a scalar
  // otherwise.
  V derivative(trees* t) {
    const V a = child(t->slot[1]);
    switch (t->opcode) {
      case O::vdiv:
        if (a != V::vector) treeclas_trapop(p, t);
        return V::scalar;
      case O::grad:
        if (a != V::scalar) treeclas_trapop(p, t);
        return V::vector;
      case O::vcurl:
      case O::scurl:
        if (a == V::vector) return p != nullptr && p->dim == 3 ? V::vector : V::scalar;
        return a == V::scalar ? V::vector : t->value_tag;
      default: return a;  // deriv, del2
    }
  }

  V complex(trees* t) {
    switch (t->opcode) {
      case O::complex0: return V::complex;
      case O::complexf:
        child(t->slot[1]);
        child(t->slot[2]);
        return table_tag(p, t, complex_tags);
      default:
        // Operators that take a complex value apart need a complex operand and give a scalar; only
        // the complex exponential stays complex.
        if (child(t->slot[1]) != V::complex) treeclas_trapop(p, t);
        return t->opcode == O::cexpf ? V::complex : V::scalar;
    }
  }

  V vector(trees* t) {
    switch (t->opcode) {
      case O::nullvec: return V::vector;
      case O::vector:
        for (int k = 1; k <= t->nargs && k <= 3; ++k) child(t->slot[k]);
        return V::vector;
      case O::vdot:
      case O::vcross: {
        const V a = child(t->slot[1]);
        const V b = child(t->slot[2]);
        // A literal zero is let through in place of a vector, so a product whose operand has been
        // reduced to zero does not trap.
        const bool zero = (t->slot[1] != nullptr && t->slot[1]->opcode == O::realzero) ||
                          (t->slot[2] != nullptr && t->slot[2]->opcode == O::realzero);
        if (!(a == V::vector && b == V::vector) && !zero) treeclas_trapop(p, t);
        return V::scalar;
      }
      case O::vzcomp: {
        const trees* v = t->slot[1];
        // Checked before the operand is walked, so a two-component vector gives this message and
        // not some later error from inside it.
        if (v != nullptr && v->opcode == O::vector && v->nargs < 3)
          report(p, t, "Illegal Z-Component");
        child(t->slot[1]);
        return V::scalar;
      }
      default:  // lengths and the other components
        child(t->slot[1]);
        return V::scalar;
    }
  }

  V special(trees* t) {
    switch (t->opcode) {
      case O::ifthen: {
        scalar_operand(t, t->slot[3]);
        const V a = child(t->slot[1]);
        // Both branches must have exactly the same kind, as the node can carry only one: a scalar
        // in one branch and a vector in the other is a type conflict.
        if (child(t->slot[2]) != a) traptag(p, t);
        return a;
      }
      case O::fparam: {
        trees* def = param_def(p, t, t->index, region);
        walk(def);
        return def->value_tag;
      }
      // Shared subexpressions end here as well. The other passes accept subdef and subref nodes,
      // this one does not, so it has to run on trees without them.
      default: treeclas_trapop(p, t);
    }
  }

  // Stores the tag after the operands are done, which is what lets table_tag and tag_of read the
  // children. An integral keeps the scalar r starts with, once its integrand has proved scalar.
  void walk(trees* t) {
    V r = V::scalar;
    switch (t->group) {
      case trees_group::leafop: r = leaf(t); break;
      case trees_group::unop: r = unary(t); break;
      case trees_group::binop: r = binary(t); break;
      case trees_group::integrop: scalar_operand(t, t->slot[1]); break;
      case trees_group::derivop: r = derivative(t); break;
      case trees_group::complexop: r = complex(t); break;
      case trees_group::vectorop: r = vector(t); break;
      case trees_group::weirdop: r = special(t); break;
      default: treeclas_trapop(p, t);
    }
    t->value_tag = r;
  }
};
}  // namespace

void treeclas_classify_value(pde* problem, trees* tree, int16_t region, uint8_t basis_tag) {
  VEM_TRACE("treeclas_classify_value_0");
  if (tree == nullptr) return;
  value_pass pass{problem, region, basis_tag};
  pass.walk(tree);
}

int treeclas_register() {
  VEM_TRACE("treeclas");
  return 0;
}

// ---- Dependence beyond the unknowns --------------------------------------------------------

namespace {

// Depth counts tree levels and steps into definitions together, so definitions that refer to each
// other still end the walk. Past the limit each query gives its cautious answer: mentions says
// yes, dependence sets both bits, homogeneous says no.
constexpr int deepest = 64;

const trees* child(const trees* t, int k) { return k <= t->nargs && k <= 3 ? t->slot[k] : nullptr; }

// Leaves whose value is computed from a fit entry, so that the queries look into the entry's
// trees. An element Jacobian-style leaf such as jelem is not in the list: mentions_unknowns and
// dependence answer for it directly.
bool derived_leaf(O op) {
  switch (op) {
    case O::fitfun:
    case O::savefun:
    case O::partfun:
    case O::globalmin:
    case O::globalmax:
    case O::volint:
    case O::surfint:
    case O::cutint:
    case O::minspot:
    case O::maxspot:
    case O::evalop: return true;
    default: return false;
  }
}

bool mentions_unknowns(pde* p, const trees* t, int16_t region, int depth);

// The quiet counterpart of param_def: a bad number gives null where that one traps. For mentions
// and dependence null means nothing found, for homogeneous it means no.
const trees* param_tree(pde* p, const trees* t, int16_t region) {
  formulas* defs = defs_of(p);
  if (defs == nullptr || t->index < 1 || t->index > defs->parameters.count) return nullptr;
  return params_find_param_tree(defs->parameters, t->index, region);
}

// The definition trees of a derived leaf (its fit's tree and second tree).
void fit_trees(pde* p, const trees* t, int16_t region, const trees* out[2]) {
  out[0] = out[1] = nullptr;
  formulas* defs = defs_of(p);
  if (defs == nullptr || t->index < 1 || t->index > defs->fitlist.count) return;
  out[0] = fits_find_fit_tree(defs->fitlist, t->index, region);
  out[1] = defs->fitlist.at(t->index).second;
}

// Whether the tree reads a leaf that hit(leaf) names (1), or a definition, table or derived
// value that does; hit returns -1 for a leaf it leaves to the walk.
template <class Hit>
bool mentions(pde* p, const trees* t, int16_t region, int depth, const Hit& hit) {
  if (t == nullptr) return false;
  if (depth > deepest) return true;
  if (t->group == trees_group::leafop) {
    // The caller's rule is asked before any definition is followed, so a leaf it decides with 0 or
    // 1 is final, and -1 alone leads on to the parameter or fit behind the leaf.
    if (const int h = hit(t); h >= 0) return h != 0;
    switch (t->opcode) {
      case O::param:
      case O::stageparam: return mentions(p, param_tree(p, t, region), region, depth + 1, hit);
      default:
        if (derived_leaf(t->opcode)) {
          const trees* def[2];
          fit_trees(p, t, region, def);
          return mentions(p, def[0], region, depth + 1, hit) ||
                 mentions(p, def[1], region, depth + 1, hit);
        }
        return false;
    }
  }
  if (t->opcode == O::subref) return mentions(p, child(t, 1), region, depth + 1, hit);
  // A function parameter can mention the leaf through its definition or through its arguments; the
  // arguments are covered by the loop below.
  if (t->opcode == O::fparam && mentions(p, param_tree(p, t, region), region, depth + 1, hit))
    return true;
  for (int k = 1; k <= t->nargs && k <= 3; ++k)
    if (mentions(p, t->slot[k], region, depth + 1, hit)) return true;
  return false;
}

bool mentions_unknowns(pde* p, const trees* t, int16_t region, int depth) {
  return mentions(p, t, region, depth, [&](const trees* leaf) {
    switch (leaf->opcode) {
      case O::undef:
      case O::varble:
      case O::vardot:
      case O::eigvec:
      case O::jelem: return 1;
      // A table counts only when one of its axes follows an unknown, which table_rhs works out
      // from the keys; as there, parameter axes need their definitions classified first, and a bad
      // table number traps.
      case O::tableval: return table_rhs(p, leaf, region) == R::varex ? 1 : 0;
      default: return -1;
    }
  });
}

// Collects bits for time and solution over the whole tree. An unknown standing directly in the
// tree adds nothing; what counts is dependence through time leaves, element values, tables,
// parameters and derived values.
uint8_t dependence(pde* p, const trees* t, int16_t region, int depth) {
  if (t == nullptr) return 0;
  if (depth > deepest) return treeclas_on_time | treeclas_on_solution;
  if (t->group == trees_group::leafop) {
    switch (t->opcode) {
      case O::tcoord:
      case O::deltat: return treeclas_on_time;
      case O::jelem: return treeclas_on_solution;
      case O::param:
      case O::stageparam: return dependence(p, param_tree(p, t, region), region, depth + 1);
      case O::tableval: {
        formulas* defs = defs_of(p);
        // An unreadable table number sets both bits, so the caller assumes more dependence, not
        // less.
        if (defs == nullptr || t->index < 1 || t->index > defs->parameters.tables.count)
          return treeclas_on_time | treeclas_on_solution;
        uint8_t d = 0;
        for (uint16_t key : defs->parameters.tables.at(t->index).key) {
          if (key == 4) d |= treeclas_on_time;
          // Key 4 is the time axis, and 107 leads into the definition of parameter 7. Keys of
          // space coordinates and variables add no bit.
          if (key > 100) {
            const int32_t n = key - 100;
            if (n > defs->parameters.count) return treeclas_on_time | treeclas_on_solution;
            d |= dependence(p, params_find_param_tree(defs->parameters, n, region), region,
                            depth + 1);
          }
        }
        return d;
      }
      default:
        if (derived_leaf(t->opcode)) {
          const trees* def[2];
          fit_trees(p, t, region, def);
          uint8_t d =
              dependence(p, def[0], region, depth + 1) | dependence(p, def[1], region, depth + 1);
          // Within a derived value the unknowns do count: the integral of a variable depends on
          // the solution though the variable alone gives 0. The separate query is needed because
          // dependence itself passes over unknowns.
          if (mentions_unknowns(p, def[0], region, depth + 1) ||
              mentions_unknowns(p, def[1], region, depth + 1))
            d |= treeclas_on_solution;
          return d;
        }
        return 0;
    }
  }
  uint8_t d = 0;
  if (t->opcode == O::subref) return dependence(p, child(t, 1), region, depth + 1);
  if (t->opcode == O::fparam) d |= dependence(p, param_tree(p, t, region), region, depth + 1);
  for (int k = 1; k <= t->nargs && k <= 3; ++k) d |= dependence(p, t->slot[k], region, depth + 1);
  return d;
}

// True only when the tree is recognised as scaling with the unknowns: doubling them doubles the
// value. Everything not listed, a plain coordinate included, gives false, so a false answer means
// not shown, and adding an opcode needs proof that it keeps the scaling.
bool homogeneous(pde* p, const trees* t, int16_t region, int depth) {
  if (t == nullptr || depth > deepest) return false;
  const auto h = [&](int k) { return homogeneous(p, child(t, k), region, depth + 1); };
  const auto free_of = [&](int k) { return !mentions_unknowns(p, child(t, k), region, depth + 1); };
  switch (t->opcode) {
    case O::varble:
    case O::vardot:
    case O::eigvec: return true;
    // Zero scales like any multiple of the unknowns, so u + 0 passes, while u + 3 fails on its
    // second term.
    case O::realzero: return true;
    case O::realval: return t->value == 0.0;
    case O::param:
    case O::stageparam: return homogeneous(p, param_tree(p, t, region), region, depth + 1);
    case O::addop:
    case O::subop: return h(1) && h(2);
    case O::negateop:
    case O::integral:
    case O::bintegral:
    case O::subref:
    case O::subdef:
    case O::deriv:
    case O::grad:
    case O::vdiv:
    case O::vcurl:
    case O::scurl:
    case O::del2: return h(1);
    case O::mulop:
    // Exactly one factor may bring in the unknowns. With u a variable and x a coordinate, u * x
    // passes, u * u fails because neither factor is free of unknowns, and x * x fails because
    // neither is homogeneous.
    case O::vdot: return (h(1) && free_of(2)) || (free_of(1) && h(2));
    // Unknowns are allowed in the numerator only: u / x passes, x / u does not.
    case O::divop: return h(1) && free_of(2);
    case O::vector: {
      // Absent components are skipped, so they do not spoil the result; each one present must pass
      // by itself.
      for (int k = 1; k <= t->nargs && k <= 3; ++k)
        if (child(t, k) != nullptr && !h(k)) return false;
      return true;
    }
    default: return false;
  }
}

}  // namespace

// Like the three queries below, it works on a const tree and stores no class in it, so it can be
// asked without disturbing the classification passes.
uint8_t treeclas_dependence(pde* problem, const trees* tree, int16_t region) {
  VEM_TRACE("treeclas_dependence");
  return dependence(problem, tree, region, 0);
}

bool treeclas_homogeneous(pde* problem, const trees* tree, int16_t region) {
  VEM_TRACE("treeclas_homogeneous");
  return homogeneous(problem, tree, region, 0);
}

bool treeclas_mentions_unknowns(pde* problem, const trees* tree, int16_t region) {
  VEM_TRACE("treeclas_mentions_unknowns");
  return mentions_unknowns(problem, tree, region, 0);
}

bool treeclas_mentions_eigenvalue(pde* problem, const trees* tree, int16_t region) {
  VEM_TRACE("treeclas_mentions_eigenvalue");
  return mentions(problem, tree, region, 0, [](const trees* leaf) {
    switch (leaf->opcode) {
      case O::lambda:
      // A table is counted as mentioning the eigenvalue without looking at its axes, so a yes here
      // can be more cautious than the table's keys require.
      case O::tableval: return 1;
      default: return -1;
    }
  });
}
