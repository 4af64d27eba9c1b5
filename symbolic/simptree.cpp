// simptree: the point evaluator of the domain's equation-defined curves.
// Trees reaching it hold constants, coordinates and elementary functions only.
#include "symbolic/simptree.h"

#include "runtime/vem.h"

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

static double unary(const trees* t, const double* p) {
  const double v = eval(t->slot[1], p);
  switch (t->opcode) {
    case trees_op::negateop: return -v;
    case trees_op::intpower: return simptree_intpower(v, t->index);
    case trees_op::square: return v * v;
    case trees_op::sqrt: return std::sqrt(std::fabs(v));
    case trees_op::absf: return std::fabs(v);
    case trees_op::acosf: return std::acos(v);
    case trees_op::asinf: return std::asin(v);
    case trees_op::atanf: return std::atan(v);
    case trees_op::besjf: return simptree_besj(t->index, v);
    case trees_op::besyf: return simptree_besy(t->index, v);
    case trees_op::cosf: return std::cos(v);
    case trees_op::coshf: return std::cosh(v);
    case trees_op::erfcf: return math_erfc(v);
    case trees_op::erff: return 1 - math_erfc(v);
    case trees_op::expf: return simptree_exp(v);
    case trees_op::log10: return simptree_log10(v);
    case trees_op::logf: return simptree_log(v);
    case trees_op::recipf:
      if (simptree_divide_fails(1, v)) vem_fatal_text("DIVIDE BY ZERO");
      return 1 / v;
    case trees_op::signf: return simptree_sign(v);
    case trees_op::sinf: return std::sin(v);
    case trees_op::sinhf: return std::sinh(v);
    case trees_op::tanf: return std::tan(v);
    case trees_op::tanhf: return std::tanh(v);
    case trees_op::ustepf: return simptree_ustep(v);
    default: trapop(t);  // upfactor, lognot, passive and the gamma family
  }
}

static double binary(const trees* t, const double* p) {
  const double a = eval(t->slot[1], p);
  const double b = eval(t->slot[2], p);
  switch (t->opcode) {
    case trees_op::addop: return a + b;
    case trees_op::subop: return a - b;
    case trees_op::mulop: return a * b;
    case trees_op::divop:
      if (a == 0) return 0;
      if (simptree_divide_fails(a, b)) vem_fatal_text("DIVIDE BY ZERO");
      return a / b;
    case trees_op::modf: return std::fmod(a, b);
    case trees_op::powerop: return std::pow(a, b);
    case trees_op::atan2f: return simptree_atan2(a, b);
    case trees_op::minf: return simptree_min(a, b);
    case trees_op::maxf: return simptree_max(a, b);
    case trees_op::urampf: return simptree_uramp(a, b);
    case trees_op::upulsef: return simptree_upulse(a, b);
    case trees_op::ltnop: return a < b ? 1 : 0;
    case trees_op::leqop: return a <= b ? 1 : 0;
    case trees_op::equop: return a == b ? 1 : 0;
    case trees_op::neqop: return a != b ? 1 : 0;
    case trees_op::geqop: return a >= b ? 1 : 0;
    case trees_op::gtrop: return a > b ? 1 : 0;
    case trees_op::logor: return a > 0 || b > 0 ? 1 : 0;
    case trees_op::logand: return a > 0 && b > 0 ? 1 : 0;
    default: trapop(t);
  }
}

static double eval(const trees* t, const double* p) {
  if (t == nullptr) return 0;
  nest_guard guard;
  if (t->value_tag != trees_valuetag::scalar) trapscalar(t);
  if (t->opcode >= trees_op::lastop) trapop(t);
  switch (t->group) {
    case trees_group::leafop: return leaf(t, p);
    case trees_group::unop: return unary(t, p);
    case trees_group::binop: return binary(t, p);
    case trees_group::weirdop:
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
