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
    case treeop::realzero: return 0;
    case treeop::realval: return t->value;
    case treeop::xcoord: return p[0];
    case treeop::ycoord: return p[1];
    case treeop::zcoord: return p[2];
    case treeop::tcoord: return p[6];
    default: trapop(t);
  }
}

static double unary(const trees* t, const double* p) {
  const double v = eval(t->slot[1], p);
  switch (t->opcode) {
    case treeop::negateop: return -v;
    case treeop::intpower: return simptree_intpower(v, t->index);
    case treeop::square: return v * v;
    case treeop::sqrt: return std::sqrt(std::fabs(v));
    case treeop::absf: return std::fabs(v);
    case treeop::acosf: return std::acos(v);
    case treeop::asinf: return std::asin(v);
    case treeop::atanf: return std::atan(v);
    case treeop::besjf: return simptree_besj(t->index, v);
    case treeop::besyf: return simptree_besy(t->index, v);
    case treeop::cosf: return std::cos(v);
    case treeop::coshf: return std::cosh(v);
    case treeop::erfcf: return math_erfc(v);
    case treeop::erff: return 1 - math_erfc(v);
    case treeop::expf: return simptree_exp(v);
    case treeop::log10: return simptree_log10(v);
    case treeop::logf: return simptree_log(v);
    case treeop::recipf:
      if (simptree_divide_fails(1, v)) vem_fatal_text("DIVIDE BY ZERO");
      return 1 / v;
    case treeop::signf: return simptree_sign(v);
    case treeop::sinf: return std::sin(v);
    case treeop::sinhf: return std::sinh(v);
    case treeop::tanf: return std::tan(v);
    case treeop::tanhf: return std::tanh(v);
    case treeop::ustepf: return simptree_ustep(v);
    default: trapop(t);  // upfactor, lognot, passive and the gamma family
  }
}

static double binary(const trees* t, const double* p) {
  const double a = eval(t->slot[1], p);
  const double b = eval(t->slot[2], p);
  switch (t->opcode) {
    case treeop::addop: return a + b;
    case treeop::subop: return a - b;
    case treeop::mulop: return a * b;
    case treeop::divop:
      if (a == 0) return 0;
      if (simptree_divide_fails(a, b)) vem_fatal_text("DIVIDE BY ZERO");
      return a / b;
    case treeop::modf: return std::fmod(a, b);
    case treeop::powerop: return std::pow(a, b);
    case treeop::atan2f: return simptree_atan2(a, b);
    case treeop::minf: return simptree_min(a, b);
    case treeop::maxf: return simptree_max(a, b);
    case treeop::urampf: return simptree_uramp(a, b);
    case treeop::upulsef: return simptree_upulse(a, b);
    case treeop::ltnop: return a < b ? 1 : 0;
    case treeop::leqop: return a <= b ? 1 : 0;
    case treeop::equop: return a == b ? 1 : 0;
    case treeop::neqop: return a != b ? 1 : 0;
    case treeop::geqop: return a >= b ? 1 : 0;
    case treeop::gtrop: return a > b ? 1 : 0;
    case treeop::logor: return a > 0 || b > 0 ? 1 : 0;
    case treeop::logand: return a > 0 && b > 0 ? 1 : 0;
    default: trapop(t);
  }
}

static double eval(const trees* t, const double* p) {
  if (t == nullptr) return 0;
  nest_guard guard;
  if (t->value_tag != valuetag::scalar) trapscalar(t);
  if (t->opcode >= treeop::lastop) trapop(t);
  switch (t->group) {
    case treegroup::leafop: return leaf(t, p);
    case treegroup::unop: return unary(t, p);
    case treegroup::binop: return binary(t, p);
    case treegroup::weirdop:
      if (t->opcode != treeop::ifthen) trapop(t);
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
