// simptree: the point evaluator of the domain's equation-defined curves.
// Trees reaching it hold constants, coordinates and elementary functions only.
#include "symbolic/simptree.h"

#include "runtime/vem.h"

// Computes a scalar tree at one point by recursion: eval checks a node, then hands it by group to
// leaf, unary or binary, and the last two call eval again for their operands. The arithmetic comes
// from the shared rules in the header, and a rule answering not_here ends in trapop. The count
// here is the file's only state, raised by nest_guard for each non-null node under way.
static int32_t nesting = 0;

int32_t simptree_nesting() { return nesting; }

// Lowers the nesting count on every exit, a trap included.
namespace {
struct nest_guard {
  nest_guard() { ++nesting; }
  ~nest_guard() { --nesting; }
  nest_guard(const nest_guard&) = delete;
  nest_guard& operator=(const nest_guard&) = delete;
};
}  // namespace

[[noreturn]] static void trapop(const trees* node) {
  VEM_TRACE("trapop");
  FILE* out = vem_trace_stream();
  std::fputs("ILLEGAL OPERATOR ", out);
  trees_print_class(out, node, "\n");
  vem_fatal_text("ILLEGAL OPERATOR!");
}

[[noreturn]] static void trapscalar(const trees* node) {
  VEM_TRACE("trapscalar");
  trees_print_tree(vem_trace_stream(), node, "RESULT MUST BE SCALAR!");
  vem_fatal_text("RESULT MUST BE SCALAR!");
}

static double eval(const trees* t, const double* p);

static double leaf(const trees* t, const double* p) {
  switch (t->opcode) {
    case trees_op::realzero: return 0;
    case trees_op::realval: return t->value;
    case trees_op::xcoord: return p[0];
    case trees_op::ycoord: return p[1];
    case trees_op::zcoord: return p[2];
    case trees_op::tcoord: return p[6];
    default: trapop(t);
  }
}

// Upfactor, lognot, passive and the gamma family have no rule here.
static double unary(const trees* t, const double* p) {
  double r = 0;
  switch (simptree_unop(t->opcode, t->index, eval(t->slot[1], p), r)) {
    case simptree_rule::done: return r;
    case simptree_rule::divide_by_zero: vem_fatal_text("DIVIDE BY ZERO");
    case simptree_rule::not_here: break;
  }
  trapop(t);
}

static double binary(const trees* t, const double* p) {
  // Both operands are evaluated before the rule sees either, so nothing is short-circuited: 0 / (1
  // / 0) still stops at the inner division, although a zero numerator gives 0 by itself.
  const double a = eval(t->slot[1], p);
  const double b = eval(t->slot[2], p);
  double r = 0;
  switch (simptree_binop(t->opcode, a, b, r)) {
    case simptree_rule::done: return r;
    case simptree_rule::divide_by_zero: vem_fatal_text("DIVIDE BY ZERO");
    case simptree_rule::not_here: break;
  }
  trapop(t);
}

static double eval(const trees* t, const double* p) {
  // An absent operand counts as 0 and leaves before the guard, so it adds nothing to the nesting
  // count.
  if (t == nullptr) return 0;
  nest_guard guard;
  if (t->value_tag != trees_valuetag::scalar) trapscalar(t);
  if (t->opcode >= trees_op::lastop) trapop(t);
  switch (t->group) {
    case trees_group::leafop: return leaf(t, p);
    case trees_group::unop: return unary(t, p);
    case trees_group::binop: return binary(t, p);
    case trees_group::weirdop:
      // Slot 3 is the condition, slot 1 the value when it is non-zero, slot 2 the other. A
      // condition of -1 therefore selects slot 1, whereas OR and AND would count -1 as false.
      if (t->opcode != trees_op::ifthen) trapop(t);
      // Only the branch chosen is evaluated.
      return eval(t->slot[3], p) != 0 ? eval(t->slot[1], p) : eval(t->slot[2], p);
    default: trapop(t);  // integrals, derivatives, complex and vector values
  }
}

double simptree_simpeval(const trees* tree, const double* point) {
  VEM_TRACE("simptree_simpeval_0");
  return eval(tree, point);
}

int simptree_register() {
  VEM_TRACE("simptree");
  return 0;
}
