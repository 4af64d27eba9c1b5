// treeval: the evaluator at mesh points. The per-node walk is untraced (it runs for every
// node at every quadrature point); the traps are traced and report at the node.
#include "symbolic/treeval.h"

#include <cmath>
#include <string>

#include "base/complexd.h"
#include "base/math.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "symbolic/formulas.h"
#include "symbolic/simptree.h"
#include "symbolic/symdat.h"
#include "symbolic/treeval_impl.h"

// frame_args holds one byte per open call, so its size in bytes is the number of call levels.
// function_call and argument index both frames and frame_args with calls - 1, and the limit they
// rely on is treeval_max_calls.
static_assert(treeval_max_calls == sizeof(symdat::frame_args), "one frame per call level");

// ---- Module state -----------------------------------------------------------------------

static int32_t depth = 0;  // public evaluations under way
static int32_t calls = 0;  // open function-parameter calls; frame calls - 1 is current
// The point and cell of transfer look-ups, apart from the caller's.
static elements_context xfer_cell;
// Both objects are shared by every transfer look-up, so two look-ups must not overlap. eval_xfer
// clears them and ties the point to the cell before each search.
static treeval_point xfer_point;

int32_t treeval_depth() { return depth; }
int32_t treeval_calls() { return calls; }

namespace {
// Counts a public evaluation for its whole life, however it ends.
struct depth_guard {
  depth_guard() { ++depth; }
  ~depth_guard() { --depth; }
  // A copy would lower the counter a second time for a single raise, so copying is ruled out here
  // and in call_guard.
  depth_guard(const depth_guard&) = delete;
  depth_guard& operator=(const depth_guard&) = delete;
};
// Closes a function-parameter call however its body ends.
struct call_guard {
  // The count goes up before function_call tests the limit, and the destructor takes it down again
  // by the same amount, so a refused call leaves no open level behind once its scope is left.
  call_guard() { ++calls; }
  ~call_guard() { --calls; }
  call_guard(const call_guard&) = delete;
  call_guard& operator=(const call_guard&) = delete;
};
}  // namespace

// An evaluation object raises the same counter as depth_guard for as long as it lives, so nested
// objects and public entries add up in treeval_depth.
treeval_impl::evaluation::evaluation() { ++depth; }
treeval_impl::evaluation::~evaluation() { --depth; }

// ---- Traps ------------------------------------------------------------------------------

static trees* mutable_node(const trees* node) { return const_cast<trees*>(node); }

// Common end of the traps. It does not return, and the walk relies on that: code after a trap call
// may take the tested condition as settled, and switch cases ending in a trap need no break. The
// tree goes to the debug stream, if there is one, before the error is raised.
[[noreturn]] static void report(pde* problem, const trees* node, const char* message, bool print) {
  if (print) {
    if (FILE* d = debug_stream()) trees_print_tree(d, node, message);
  }
  pdedat_parse_err(problem, mutable_node(node), message);
}

void trapop(pde* problem, const trees* node) {
  VEM_TRACE("trapop");
  std::string m = "ILLEGAL OPERATOR: ";
  m += trees_opname(node->opcode);
  report(problem, node, m.c_str(), true);
}

void traparg(pde* problem, const trees* node) {
  VEM_TRACE("traparg");
  report(problem, node, "ILLEGAL FUNCTION ARGUMENT", true);
}

void trapscalar(pde* problem, const trees* node) {
  VEM_TRACE("trapscalar");
  report(problem, node, "RESULT IS NOT SCALAR", true);
}

void trapvector(pde* problem, const trees* node) {
  VEM_TRACE("trapvector");
  report(problem, node, "VECTOR REQUIRED", true);
}

void bad_normal(pde* problem, const trees* node) {
  VEM_TRACE("bad_normal");
  std::string m = trees_opname(node->opcode);
  m += " MUST BE EVALUATED ON A BOUNDARY.";
  report(problem, node, m.c_str(), false);
}

void bad_fit(pde* problem, const trees* node) {
  VEM_TRACE("bad_fit");
  std::string m = std::to_string(node->index) + ": INVALID FIT REFERENCE.";
  report(problem, node, m.c_str(), false);
}

void bad_global(pde* problem, const trees* node) {
  VEM_TRACE("bad_global");
  std::string m = std::to_string(node->index) + ": INVALID GLOBAL REFERENCE.";
  report(problem, node, m.c_str(), false);
}

void trapmismatch(pde* problem, const trees* node, int left, int right) {
  VEM_TRACE("trapmismatch");
  if (FILE* d = debug_stream()) {
    std::fprintf(d, "MISMATCH LEFT#=%d, RIGHT#=%d\n", left, right);
    trees_print_tree(d, node, "SIZE MISMATCH");
  }
  // The sizes and the tree have just been printed together, so print is false to keep the tree
  // from appearing twice.
  report(problem, node, "SIZE MISMATCH", false);
}

void treeval_impl::divide_by_zero(pde* problem, const trees* node) {
  VEM_TRACE("divide_by_zero");
  report(problem, node, "DIVIDE BY ZERO", false);
}

[[noreturn]] static void recursive_call(pde* problem, const trees* node) {
  VEM_TRACE("recursive_call");
  report(problem, node, "Recursive Evaluation", false);
}

// Raised where a value needs the point's cell and pt.cell is null: interpolated fields and fits,
// the cell volume factor, and tables with a field as a coordinate.
void trappoint(pde* problem, const trees* node) {
  VEM_TRACE("trappoint");
  report(problem, node, "NO VALUE WITHOUT A POINT: USE VAL", false);
}

// ---- Nodal values at the point ----------------------------------------------------------

static symdat& part(pde* problem) { return *problem->sym; }

// Selector k overrides the cell's own basis. A zero selector, or a number outside the list, falls
// back to that basis: with two selectors, k = 3 gives c.work.basis.
static basisfun_code code_of(const vectorb& selectors, int32_t k, const elements_context& c) {
  uint8_t s = k >= 1 && k <= selectors.length ? selectors(k) : 0;
  return s != 0 ? basisfun_code_of(s) : c.work.basis;
}

// The nodal vector u interpolated in the point's cell with the basis of code, or the
// derivative the label names (0 for a label outside the interpolation's table).
static double interp_sel(basisfun_code code, const uint8_t* label, treeval_point& pt,
                         const vectord& u) {
  elements_context& c = *pt.cell;
  double gathered[basisfun_max_functions];
  // The count comes from the requested basis, not from the cell's, so the cell must carry at least
  // n valid node numbers. Those numbers count from 1, as the nodal vector does.
  const int n = basisfun_functions[basisfun_index(code)];
  for (int k = 0; k < n; ++k) {
    VEM_ASSERT(c.nodes[k] >= 1 && c.nodes[k] <= u.length, "cell nodes lie in the nodal vector");
    gathered[k] = u(c.nodes[k]);
  }
  // The first two label bytes decide between the plain value and a derivative; when both are 0 the
  // cheaper value routine is enough.
  if (label[0] == 0 && label[1] == 0) return elements_interpu(code, pt.local, c.work, gathered);
  return elements_interpu_sel(code, label, pt.local, c.work, gathered);
}

static const uint8_t no_label[4] = {0, 0, 0, 0};

// Vector k of a table of nodal vectors; an absent table or number is an illegal operator.
static const vectord& nodal(pde* problem, const trees* t, const vector2d* table, int32_t k) {
  // trapop does not return, so the reference taken below is to an existing vector. Numbers count
  // from 1.
  if (table == nullptr || k < 1 || k > table->length) trapop(problem, t);
  return (*table)(k);
}

// A number outside the list counts as a field, so the caller goes on to ask for a cell or to trap
// on the number itself.
static bool scalar_unknown(const pde* problem, int32_t k) {
  const vectorb& s = problem->decl.varscalar;
  return k >= 1 && k <= s.length && s(k) != 0;
}

// Searches depth first, slot 1 before slot 2, and returns the first leaf whose value needs a cell,
// or null if it meets none. A parameter reference is a leaf like any other here: its definition is
// not searched.
const trees* treeval_cell_leaf(const pde* problem, const trees* tree) {
  if (tree == nullptr) return nullptr;
  switch (tree->opcode) {
    case trees_op::varble:
    case trees_op::vardot:
    case trees_op::eigvec: return scalar_unknown(problem, tree->index) ? nullptr : tree;
    case trees_op::fitfun:
    case trees_op::savefun:
    case trees_op::jelem:
    case trees_op::voljac: return tree;
    case trees_op::tableval: {
      const formulas* defs = problem->sym != nullptr ? problem->sym->defs : nullptr;
      if (defs == nullptr || tree->index < 1 || tree->index > defs->parameters.tables.count)
        return nullptr;
      // Table keys follow the numbering of coord_key, where 5 to 99 stand for unknowns 1 to 95.
      // Key 6, for example, is unknown 2, and it makes the table need a cell unless that unknown
      // is a SCALAR.
      for (uint16_t key : defs->parameters.tables.at(tree->index).key)
        if (key > 4 && key < 100 && !scalar_unknown(problem, key - 4)) return tree;
      return nullptr;
    }
    default: break;
  }
  if (tree->group == trees_group::leafop) return nullptr;
  for (int k = 1; k <= tree->nargs && k <= 3; ++k)
    if (const trees* t = treeval_cell_leaf(problem, tree->slot[k])) return t;
  return nullptr;
}

// A SCALAR is one value (the first entry of its vector), the same at every point and with
// no space derivatives, so it needs no cell; a field is interpolated in the point's cell.
static double variable(pde* problem, const trees* t, const vector2d* table, treeval_point& pt) {
  const vectord& u = nodal(problem, t, table, t->index);
  if (scalar_unknown(problem, t->index)) {
    if (u.length < 1) trapop(problem, t);
    return t->dlabel[0] == 0 && t->dlabel[1] == 0 ? u(1) : 0.0;
  }
  // This test must come after the SCALAR case, which has to work at points that have no cell.
  if (pt.cell == nullptr) trappoint(problem, t);
  return interp_sel(code_of(part(problem).varbasis, t->index, *pt.cell), t->dlabel, pt, u);
}

static int32_t region_of(const treeval_point& pt) {
  return pt.cell != nullptr ? pt.cell->region : 0;
}

// Definitions may differ between regions, so the look-up uses the region of the point's cell, or 0
// when there is no cell. The same reference can therefore lead to different trees at different
// points.
static const trees* param_tree(pde* problem, const trees* t, int32_t number,
                               const treeval_point& pt) {
  formulas* defs = part(problem).defs;
  if (defs == nullptr || number < 1 || number > defs->parameters.count) trapop(problem, t);
  return params_find_param_tree(defs->parameters, number, region_of(pt));
}

// The flag says whether entry k may be read, and the number is checked only against the flag list.
// Callers still compare it with the length of the store they read, since that is a separate array.
static bool valid(const pde* problem, int32_t k) {
  return k >= 1 && k <= problem->fitvalid.length && problem->fitvalid(k) != 0;
}

static double global_value(pde* problem, const trees* t) {
  if (!valid(problem, t->index) || t->index > problem->fitglobal.length) bad_global(problem, t);
  return problem->fitglobal(t->index);
}

static double spot(pde* problem, const trees* t) {
  if (!valid(problem, t->index) || t->index > problem->fitlocs.count) bad_global(problem, t);
  const point3d& p = problem->fitlocs(t->index);
  // The first label byte picks a coordinate of the stored location here, not a derivative: 1, 2
  // and 3 give x, y and z, and anything else is an illegal operator.
  switch (t->dlabel[0]) {
    case 1: return p.x;
    case 2: return p.y;
    case 3: return p.z;
    default: trapop(problem, t);
  }
}

static double fit_value(pde* problem, const trees* t, treeval_point& pt) {
  // The reference is checked before the cell, so an invalid number is reported as such even at a
  // point without a cell.
  if (!valid(problem, t->index) || t->index > problem->fitvecs.length) bad_fit(problem, t);
  if (pt.cell == nullptr) trappoint(problem, t);
  return interp_sel(code_of(part(problem).fitbasis, t->index, *pt.cell), t->dlabel, pt,
                    problem->fitvecs(t->index));
}

// ---- The scalar walk --------------------------------------------------------------------

using treeval_impl::binary_value;
using treeval_impl::divide_by_zero;
using treeval_impl::eval;
using treeval_impl::eval_vec;
using treeval_impl::leaf;
using treeval_impl::saved_slot;
using treeval_impl::saved_vector;
using treeval_impl::unary_value;
static double vector_scalar(pde* problem, const trees* t, treeval_point& pt);
static uint8_t eval_complex(pde* problem, complexd& r, const trees* t, treeval_point& pt);

// LAMBDA and the variables of an eigenvalue problem come from the mode the run is working on,
// the problem's current mode; outside the loops over modes there is none.
static double mode_value(pde* problem, const trees* t) {
  const uint16_t m = problem->mode;
  if (m < 1 || m > problem->eigenvalues.length) trapop(problem, t);
  return problem->eigenvalues(m);
}

// Evaluates the arguments, opens a frame, stores them in it and evaluates the definition, whose
// argument leaves read that frame through argument(). At most three arguments are passed.
static double function_call(pde* problem, const trees* t, treeval_point& pt) {
  // The arguments see the caller's frame, so an argument may pass on the caller's own.
  double args[3] = {0, 0, 0};
  const int n = t->nargs < 3 ? t->nargs : 3;
  for (int k = 1; k <= n; ++k) args[k - 1] = eval(problem, t->slot[k], pt);
  call_guard call;
  // The count already includes this call. Call number treeval_max_calls takes the last frame and
  // the next one is reported, which also ends a function that calls itself without limit. The test
  // must precede the writes below, which would otherwise run past frames.
  if (calls > treeval_max_calls) recursive_call(problem, t);
  symdat& s = part(problem);
  // All three entries are written so that no value of an earlier call at this level remains.
  // frame_args records how many were really passed.
  for (int k = 0; k < 3; ++k) s.frames[calls - 1][k] = args[k];
  s.frame_args[calls - 1] = static_cast<uint8_t>(n);
  return eval(problem, param_tree(problem, t, t->index, pt), pt);
}

// Reads the innermost open frame. An argument leaf outside any call traps, and so does one beyond
// the number passed: with one argument given, asking for the second is an error and not 0.
static double argument(pde* problem, const trees* t) {
  const symdat& s = part(problem);
  if (calls < 1 || t->index < 1 || t->index > s.frame_args[calls - 1]) trapop(problem, t);
  return s.frames[calls - 1][t->index - 1];
}

double treeval_impl::leaf(pde* problem, const trees* t, treeval_point& pt) {
  switch (t->opcode) {
    case trees_op::realzero: return 0;
    case trees_op::realval: return t->value;
    case trees_op::xcoord: return pt.x;
    case trees_op::ycoord: return pt.y;
    case trees_op::zcoord: return pt.z;
    case trees_op::tcoord: return pt.t;
    case trees_op::varble: return variable(problem, t, pt.values, pt);
    case trees_op::vardot: return variable(problem, t, pt.dots, pt);
    case trees_op::eigvec: {
      // Two indices are at work: the current mode picks a table of nodal vectors, and the node's
      // index then picks the unknown within that table.
      const uint16_t m = problem->mode;
      if (m < 1 || m > problem->eigvecs.length) trapop(problem, t);
      return variable(problem, t, &problem->eigvecs(m), pt);
    }
    // A plain parameter opens no frame, so its definition is evaluated at the same point and still
    // sees the arguments of the enclosing function call.
    case trees_op::param: return eval(problem, param_tree(problem, t, t->index, pt), pt);
    case trees_op::stageparam: {
      // Stages count from 1 and select consecutive parameters from the node's index on: index 5 in
      // stage 3 reads parameter 7. With stage 0 the index is used as it stands.
      const int32_t n = problem->stage > 0 ? t->index + problem->stage - 1 : t->index;
      return eval(problem, param_tree(problem, t, n, pt), pt);
    }
    case trees_op::stageval: return problem->stageval;
    case trees_op::lambda: return mode_value(problem, t);
    case trees_op::deltat: return problem->deltat;
    case trees_op::voljac:
      if (pt.cell == nullptr) trappoint(problem, t);
      return pt.cell->work.abs_det;
    case trees_op::febasis:
      // This leaf gives values of basis functions and no derivatives, so a labelled one traps. The
      // function number passed on below is the low byte of the index.
      if (t->dlabel[0] != 0 || t->dlabel[1] != 0) trapop(problem, t);
      return basisfun_basis(t->index & 0xff, pt.basis, pt.local);
    case trees_op::fitfun:
    case trees_op::savefun:
    case trees_op::jelem: return fit_value(problem, t, pt);
    case trees_op::globalmin:
    case trees_op::globalmax:
    case trees_op::volint:
    case trees_op::surfint:
    case trees_op::cutint:
    case trees_op::evalop: return global_value(problem, t);
    case trees_op::minspot:
    case trees_op::maxspot: return spot(problem, t);
    case trees_op::tableval: return eval_table(problem, t, pt);
    case trees_op::xferval: return eval_xfer(problem, t, pt);
    case trees_op::fargop: return argument(problem, t);
    case trees_op::treestring: vem_fatal_in("TREESTRING?", "treeval_eval");
    default: trapop(problem, t);  // undef, partfun
  }
}

double treeval_impl::unary_value(pde* problem, const trees* t, double v) {
  double r = 0;
  // The shared operator rules come first, so an evaluated operator agrees with a folded constant.
  // The functions below are reached only when those rules answer not_here.
  switch (simptree_unop(t->opcode, t->index, v, r)) {
    case simptree_rule::done: return r;
    case simptree_rule::divide_by_zero: divide_by_zero(problem, t);
    case simptree_rule::not_here: break;
  }
  switch (t->opcode) {
    case trees_op::passive: return v;
    case trees_op::gamma:
    case trees_op::eifun:
    case trees_op::expint:
    case trees_op::gammai:
      // Written as a negated comparison so that a NaN is refused too; v <= 0 would let it through.
      if (!(v > 0)) traparg(problem, t);
      if (t->opcode == trees_op::gamma) return math_gamma(v);
      if (t->opcode == trees_op::eifun) return math_expint_ei(v);
      // The node's index carries the integer order of the exponential integral, and in the next
      // line the first parameter of the two-argument gamma function.
      if (t->opcode == trees_op::expint) return math_expint(static_cast<int16_t>(t->index), v);
      return math_gamma(static_cast<double>(t->index), v);
    default: trapop(problem, t);  // upfactor, lognot
  }
}

double treeval_impl::binary_value(pde* problem, const trees* t, double a, double b) {
  double r = 0;
  switch (simptree_binop(t->opcode, a, b, r)) {
    case simptree_rule::done: return r;
    case simptree_rule::divide_by_zero: divide_by_zero(problem, t);
    case simptree_rule::not_here: break;
  }
  trapop(problem, t);
}

// Finds the storage of a numbered scalar. A definition passes grow and may enlarge the vector,
// while a reference to a number past its end traps. Enlarging may move the storage, so the pointer
// should be used at once and not kept across another evaluation.
double* treeval_impl::saved_slot(pde* problem, const trees* t, bool grow) {
  vectord& saved = part(problem).saved;
  if (t->index < 1) trapop(problem, t);
  if (t->index > saved.length) {
    if (!grow) trapop(problem, t);
    vectord_resize(saved, t->index, t->index);  // once per number, not per point
  }
  return &saved(t->index);
}

static double special(pde* problem, const trees* t, treeval_point& pt) {
  switch (t->opcode) {
    case trees_op::ifthen:
      // The condition sits in slot 3 and is evaluated first; any nonzero value selects slot 1. The
      // other branch is not visited, so a division by zero or a bad argument there raises no
      // error.
      return eval(problem, t->slot[3], pt) != 0 ? eval(problem, t->slot[1], pt)
                                                : eval(problem, t->slot[2], pt);
    case trees_op::subdef: {
      // The operand is finished before the slot is looked up, since a definition nested inside it
      // can enlarge the saved vector.
      const double v = eval(problem, t->slot[1], pt);
      *saved_slot(problem, t, true) = v;
      return v;
    }
    case trees_op::subref: return *saved_slot(problem, t, false);
    case trees_op::fparam: return function_call(problem, t, pt);
    default: trapop(problem, t);
  }
}

// The core recursion, dispatching on the node's group. It accepts scalar nodes only; vector and
// complex operands are reached through the operators that reduce them to one number. A break out
// of the switch leads to the illegal operator trap at the end.
double treeval_impl::eval(pde* problem, const trees* t, treeval_point& pt) {
  if (t == nullptr) return 0;  // an empty operand slot stands for zero
  if (t->value_tag != trees_valuetag::scalar) trapscalar(problem, t);
  switch (t->group) {
    case trees_group::leafop: return leaf(problem, t, pt);
    case trees_group::unop: return unary_value(problem, t, eval(problem, t->slot[1], pt));
    case trees_group::binop: {
      // The left operand goes into a local first because C++ leaves the order of function
      // arguments open. A value defined on the left must be saved before a reference on the right
      // reads it.
      const double a = eval(problem, t->slot[1], pt);
      return binary_value(problem, t, a, eval(problem, t->slot[2], pt));
    }
    case trees_group::integrop:
      if (t->opcode != trees_op::integral && t->opcode != trees_op::bintegral) break;
      // No summing happens here: an integral node yields its integrand at this point, or 0 if any
      // label byte is set, in which case the integrand is not visited.
      if ((t->dlabel[0] | t->dlabel[1] | t->dlabel[2] | t->dlabel[3]) != 0) return 0;
      return eval(problem, t->slot[1], pt);
    case trees_group::derivop: break;
    case trees_group::complexop: {
      if (t->opcode != trees_op::clength && t->opcode != trees_op::creal &&
          t->opcode != trees_op::cimag)
        break;
      complexd z{0, 0};
      // Tag 2 means a complex value was written to z. An empty slot gives tag 0 and traps rather
      // than reading as zero.
      if (eval_complex(problem, z, t->slot[1], pt) != 2) trapop(problem, t);
      if (t->opcode == trees_op::creal) return z.re;
      if (t->opcode == trees_op::cimag) return z.im;
      return std::sqrt(z.re * z.re + z.im * z.im);
    }
    case trees_group::vectorop: return vector_scalar(problem, t, pt);
    case trees_group::weirdop: return special(problem, t, pt);
  }
  trapop(problem, t);
}

// ---- Vectors ----------------------------------------------------------------------------

// The normal of the point: its own at a volume point, else the outward normal of its side
// (the negated gradient of that side's barycentric coordinate), not of unit length.
static void normal_of(pde* problem, const trees* t, const treeval_point& pt, double n[3]) {
  if (pt.side == 0) {
    n[0] = pt.normal[0];
    n[1] = pt.normal[1];
    n[2] = pt.normal[2];
    return;
  }
  const int sides = problem->dim == 3 ? 4 : 3;
  if (pt.side > sides || pt.cell == nullptr) bad_normal(problem, t);
  // Rows of inv_jac count from 0 and sides from 1. If the row is (-3, -4) in the plane, the normal
  // is (3, 4) with length 5, which per_length later divides out.
  const double* g = pt.cell->work.inv_jac[pt.side - 1];
  n[0] = -g[0];
  n[1] = -g[1];
  n[2] = problem->dim == 3 ? -g[2] : 0;
}

// value / |n|, with a vanishing normal reported as a division by zero.
static double per_length(pde* problem, const trees* t, double value, const double n[3]) {
  const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // A zero value stays 0 even over a vanishing normal, in line with 0 / x being 0, so this comes
  // before the test that can trap.
  if (value == 0) return 0;
  if (simptree_divide_fails(value, len)) divide_by_zero(problem, t);
  return value / len;
}

// Tells vector_scalar how to treat the slots: 2 means both are read, 1 means slot 1 may also be a
// scalar s, read as (s, 0, 0), and -1 means slot 1 must be a true vector.
int treeval_impl::vector_operands(pde* problem, const trees* t) {
  switch (t->opcode) {
    case trees_op::vdot:
    case trees_op::vcross: return 2;
    case trees_op::vlength:
    case trees_op::vlength2:
    case trees_op::vncomp:
    case trees_op::vtcomp: return -1;
    case trees_op::vxcomp:
    case trees_op::vycomp:
    case trees_op::vzcomp: return 1;
    default: trapop(problem, t);  // nullvec and the constructor have no scalar value
  }
}

static double vector_scalar(pde* problem, const trees* t, treeval_point& pt) {
  // The zeros matter: eval_vec leaves its result untouched for an empty slot, which then counts as
  // the zero vector where the operator allows it.
  double a[3] = {0, 0, 0};
  double b[3] = {0, 0, 0};
  const int operands = treeval_impl::vector_operands(problem, t);
  const uint8_t tag = eval_vec(problem, a, t->slot[1], pt);
  if (operands < 0 && tag != 1) trapvector(problem, t);
  if (operands == 2) eval_vec(problem, b, t->slot[2], pt);
  return treeval_impl::vector_value(problem, t, a, b, pt);
}

// Works on operands already evaluated, so it does not walk the tree. Components beyond the
// problem's dimension are left out of sums, whatever a and b hold there.
double treeval_impl::vector_value(pde* problem, const trees* t, const double a[3],
                                  const double b[3], const treeval_point& pt) {
  const trees_op op = t->opcode;
  const uint16_t dim = problem->dim;
  if (dim <= 1) {
    switch (op) {
      case trees_op::vdot: return a[0] * b[0];
      // The length of a one-component vector is its magnitude, as simplification makes it.
      case trees_op::vlength: return std::fabs(a[0]);
      case trees_op::vxcomp:
      case trees_op::vncomp: return a[0];
      case trees_op::vlength2: return a[0] * a[0];
      default: return 0;  // vcross, vycomp, vzcomp, vtcomp
    }
  }
  double n[3];
  switch (op) {
    case trees_op::vxcomp: return a[0];
    case trees_op::vycomp: return a[1];
    case trees_op::vzcomp:
      if (dim == 2) trapop(problem, t);
      return a[2];
    case trees_op::vlength:
      return std::sqrt(a[0] * a[0] + a[1] * a[1] + (dim == 3 ? a[2] * a[2] : 0));
    case trees_op::vlength2: return a[0] * a[0] + a[1] * a[1] + (dim == 3 ? a[2] * a[2] : 0);
    case trees_op::vdot: return a[0] * b[0] + a[1] * b[1] + (dim == 3 ? a[2] * b[2] : 0);
    case trees_op::vcross:
      // In the plane the product is one signed number: (1, 2) and (3, 4) give 1 * 4 - 2 * 3 = -2.
      // In space it has three components and cannot be returned here, so such a node must have
      // been rewritten into components beforehand.
      if (dim == 3) trapop(problem, t);
      return a[0] * b[1] - a[1] * b[0];
    case trees_op::vncomp:
      normal_of(problem, t, pt, n);
      // The normal is not of unit length, so the projection is divided by it: n = (3, 4) and a =
      // (5, 0) give 15 / 5 = 3.
      return per_length(problem, t, n[0] * a[0] + n[1] * a[1] + (dim == 3 ? n[2] * a[2] : 0), n);
    default: {  // vtcomp: signed in the plane, the length of n x v in space
      normal_of(problem, t, pt, n);
      // Continuing with n = (3, 4) and a = (5, 0), the value is (3 * 0 - 4 * 5) / 5 = -4, and with
      // the normal part 3 it restores the length 5. The sign changes with the direction of the
      // vector along the side.
      if (dim == 2) return per_length(problem, t, n[0] * a[1] - n[1] * a[0], n);
      const double c0 = n[1] * a[2] - n[2] * a[1];
      const double c1 = n[2] * a[0] - n[0] * a[2];
      const double c2 = n[0] * a[1] - n[1] * a[0];
      return per_length(problem, t, std::sqrt(c0 * c0 + c1 * c1 + c2 * c2), n);
    }
  }
}

// The vector counterpart of saved_slot, with a store of its own, so a scalar and a vector saved
// under the same number do not disturb each other.
double* treeval_impl::saved_vector(pde* problem, const trees* t, bool grow) {
  vector2d& saved = part(problem).savedvec;
  if (t->index < 1) trapop(problem, t);
  if (t->index > saved.length) {
    if (!grow) trapop(problem, t);
    vector2d_resize(saved, t->index, t->index);  // once per number, not per point
  }
  vectord& v = saved(t->index);
  // An entry may exist without storage because the table was enlarged for a higher number. A
  // definition gives it three components whatever the dimension, as copy3 moves three; a reference
  // to it traps.
  if (v.length < 3) {
    if (!grow) trapop(problem, t);
    vectord_resize(v, 3, 3);
  }
  return v.data;
}

static void copy3(double r[3], const double v[3]) {
  r[0] = v[0];
  r[1] = v[1];
  r[2] = v[2];
}

// Returns 1 for a vector and 0 for a scalar, which is placed in r[0] with the rest cleared, or for
// an empty slot, which leaves r as it was. Callers must test the tag wherever a true vector is
// needed.
uint8_t treeval_impl::eval_vec(pde* problem, double r[3], const trees* t, treeval_point& pt) {
  if (t == nullptr) return 0;
  if (t->value_tag == trees_valuetag::scalar) {
    r[0] = eval(problem, t, pt);
    r[1] = r[2] = 0;
    return 0;
  }
  if (t->value_tag != trees_valuetag::vector) trapop(problem, t);
  double a[3] = {0, 0, 0};
  double b[3] = {0, 0, 0};
  switch (t->opcode) {
    case trees_op::param:
    case trees_op::stageparam:
      if (eval_vec(problem, a, param_tree(problem, t, t->index, pt), pt) != 1) trapop(problem, t);
      break;
    case trees_op::negateop:
      if (eval_vec(problem, a, t->slot[1], pt) != 1) trapop(problem, t);
      a[0] = -a[0];
      a[1] = -a[1];
      a[2] = -a[2];
      break;
    case trees_op::passive:
      if (eval_vec(problem, a, t->slot[1], pt) != 1) trapop(problem, t);
      break;
    case trees_op::mulop: {
      const uint8_t ta = eval_vec(problem, a, t->slot[1], pt);
      const uint8_t tb = eval_vec(problem, b, t->slot[2], pt);
      // Exactly one operand must be a vector, on either side. For 2 * (1, 2, 3) the tags are 0 and
      // 1, so b is scaled by a[0] and copied to a. Two vectors trap, as do two scalars.
      if (ta == 0 && tb == 1) {
        for (int k = 0; k < 3; ++k) b[k] *= a[0];
        copy3(a, b);
      } else if (ta == 1 && tb == 0) {
        for (int k = 0; k < 3; ++k) a[k] *= b[0];
      } else {
        trapop(problem, t);
      }
      break;
    }
    case trees_op::divop: {
      if (eval_vec(problem, a, t->slot[1], pt) != 1) trapop(problem, t);
      if (eval_vec(problem, b, t->slot[2], pt) != 0) trapop(problem, t);
      // A zero vector stays zero, as 0 / x is 0.
      const double m = std::fmax(std::fabs(a[0]), std::fmax(std::fabs(a[1]), std::fabs(a[2])));
      if (m == 0) break;
      // The component of largest magnitude stands for the whole vector, so a single test against
      // the divisor covers all three.
      if (simptree_divide_fails(m, b[0])) divide_by_zero(problem, t);
      const double q = 1 / b[0];
      for (int k = 0; k < 3; ++k) a[k] *= q;
      break;
    }
    case trees_op::addop:
    case trees_op::subop: {
      if (eval_vec(problem, a, t->slot[1], pt) != 1) trapop(problem, t);
      if (eval_vec(problem, b, t->slot[2], pt) != 1) trapop(problem, t);
      const double s = t->opcode == trees_op::addop ? 1 : -1;
      for (int k = 0; k < 3; ++k) a[k] = s > 0 ? a[k] + b[k] : a[k] - b[k];
      break;
    }
    case trees_op::vector:
      a[0] = eval(problem, t->slot[1], pt);
      a[1] = eval(problem, t->slot[2], pt);
      // With two components given, a[2] keeps the 0 it started with.
      if (t->nargs >= 3) a[2] = eval(problem, t->slot[3], pt);
      break;
    case trees_op::ifthen:
      // As in the scalar walk, the condition is settled first and only the chosen branch is
      // evaluated; that branch must itself be a vector.
      if (eval_vec(problem, a, eval(problem, t->slot[3], pt) != 0 ? t->slot[1] : t->slot[2], pt) !=
          1)
        trapop(problem, t);
      break;
    case trees_op::subdef:
      if (eval_vec(problem, a, t->slot[1], pt) != 1) trapop(problem, t);
      copy3(saved_vector(problem, t, true), a);
      break;
    case trees_op::subref: copy3(a, saved_vector(problem, t, false)); break;
    default: trapop(problem, t);
  }
  // The result is built in a and handed over here, so r keeps its old contents if an operand traps
  // on the way.
  copy3(r, a);
  return 1;
}

// ---- Complex values ---------------------------------------------------------------------

// A child as a complex value: a scalar one has tag 0 and imaginary part 0.
static uint8_t complex_arg(pde* problem, complexd& z, const trees* t, treeval_point& pt) {
  // An empty slot falls through to eval and becomes 0, and a vector child traps there as not
  // scalar. The returned tag lets the arithmetic tell a real operand from a complex one with zero
  // imaginary part.
  if (t != nullptr && t->value_tag == trees_valuetag::complex)
    return eval_complex(problem, z, t, pt);
  z = complexd{eval(problem, t, pt), 0};
  return 0;
}

// Returns 2 with r set for a complex node, or 0 with r untouched for an empty slot. A scalar node
// traps here, so operands that may be scalar go through complex_arg.
static uint8_t eval_complex(pde* problem, complexd& r, const trees* t, treeval_point& pt) {
  if (t == nullptr) return 0;
  if (t->value_tag != trees_valuetag::complex) trapop(problem, t);
  complexd a{0, 0};
  complexd b{0, 0};
  switch (t->opcode) {
    case trees_op::negateop:
    case trees_op::passive:
      if (eval_complex(problem, a, t->slot[1], pt) != 2) trapop(problem, t);
      if (t->opcode == trees_op::negateop) a = complexd{-a.re, -a.im};
      break;
    // The constructors: the complex zero and a complex value of two scalar parts.
    case trees_op::complex0: break;
    case trees_op::complexf:
      // Braces evaluate their parts from left to right, so a value defined in the real part is
      // available to a reference in the imaginary part.
      a = complexd{eval(problem, t->slot[1], pt), eval(problem, t->slot[2], pt)};
      break;
    case trees_op::cexpf:
      if (eval_complex(problem, b, t->slot[1], pt) != 2) trapop(problem, t);
      complexd_exp(a, b);
      break;
    case trees_op::ifthen:
      if (eval_complex(problem, a, eval(problem, t->slot[3], pt) != 0 ? t->slot[1] : t->slot[2],
                       pt) != 2)
        trapop(problem, t);
      break;
    case trees_op::addop:
    case trees_op::subop:
    case trees_op::mulop:
    case trees_op::divop: {
      const uint8_t ta = complex_arg(problem, a, t->slot[1], pt);
      const uint8_t tb = complex_arg(problem, b, t->slot[2], pt);
      if (ta != 2 && tb != 2) trapop(problem, t);
      switch (t->opcode) {
        // A scalar operand arrives with imaginary part 0, so sums and differences need no separate
        // cases for mixed operands.
        case trees_op::addop: complexd_addto(a, b); break;
        case trees_op::subop: complexd_subto(a, b); break;
        case trees_op::mulop:
          // Mixed products scale both parts by the real factor, which keeps the zero imaginary
          // part of the scalar out of the arithmetic: 2 * (3 + 4i) gives (6, 8).
          if (ta == 2 && tb == 2)
            complexd_multo(a, b);
          else if (ta == 2)
            complexd_scale(a, b.re);
          else
            a = complexd{a.re * b.re, a.re * b.im};
          break;
        default: {
          // This leaves the inner switch with a still zero and before the divisor is tested, so a
          // zero numerator raises no error even over a zero divisor.
          if (a.re == 0 && a.im == 0) break;  // 0 / z is 0
          const double bb = b.re * b.re + b.im * b.im;
          const double aa = std::fmax(std::fabs(a.re), std::fabs(a.im));
          // The larger part of the numerator is tested against the size of the divisor: its
          // modulus if it is complex, its real value otherwise.
          if (simptree_divide_fails(aa, tb == 2 ? std::sqrt(bb) : b.re)) divide_by_zero(problem, t);
          if (ta == 2 && tb == 2) {
            complexd_divto(a, b);
          } else if (ta == 2) {
            complexd_scale(a, 1 / b.re);
          } else {
            // A real number over a complex one is the number times the conjugate over the squared
            // modulus. For 10 / (3 + 4i), bb is 25 and q is 0.4, giving 1.2 - 1.6i.
            const double q = a.re / bb;
            a = complexd{q * b.re, -q * b.im};
          }
        }
      }
      break;
    }
    default: trapop(problem, t);
  }
  r = a;
  return 2;
}

// ---- Public entries ---------------------------------------------------------------------

double treeval_eval(pde* problem, const trees* tree, treeval_point& point) {
  // The recursion below runs through eval, so depth rises once per entry and not per node. A table
  // with a parameter as coordinate comes back through this entry and nests one deeper.
  depth_guard guard;
  return eval(problem, tree, point);
}

// Enters behind eval's checks for an empty tree and for the value tag, so tree must not be null. A
// node that is not one of the scalar-valued vector operators traps in vector_operands.
double vscalar(pde* problem, const trees* tree, treeval_point& point) {
  depth_guard guard;
  return vector_scalar(problem, tree, point);
}

uint8_t treeval_eval_vec(pde* problem, double result[3], const trees* tree, treeval_point& point) {
  depth_guard guard;
  return eval_vec(problem, result, tree, point);
}

uint8_t treeval_eval_complex(pde* problem, double result[2], const trees* tree,
                             treeval_point& point) {
  depth_guard guard;
  complexd z{0, 0};
  const uint8_t tag = eval_complex(problem, z, tree, point);
  // The tag is 0 only for a null tree, and result then keeps its contents.
  if (tag == 2) {
    result[0] = z.re;
    result[1] = z.im;
  }
  return tag;
}

// Turns a coordinate node into a located point: evaluates the coordinates at the caller's point,
// then searches the mesh for the cell that holds them. Returns false, leaving the coordinates set
// in at, when there is nothing to search with or no cell is found.
bool treeval_locate(pde* problem, const treeval_context& where, const trees* coords,
                    treeval_point& point, treeval_point& at) {
  VEM_TRACE("treeval_locate");
  if (coords == nullptr || coords->opcode != trees_op::pointval) {
    VEM_TRACE("coordinate_point");
    report(problem, coords, "Coordinate Point Expected", false);
  }
  // The caller supplies the cell storage through at.cell, which must not be null. The pointer is
  // kept aside because resetting the point would lose it.
  elements_context* cell = at.cell;
  *cell = elements_context{};
  at = treeval_point{};
  at.cell = cell;
  // The new point shares the caller's nodal vectors, so a tree evaluated there reads the same
  // solution, interpolated in another cell.
  at.values = point.values;
  at.dots = point.dots;
  at.x = treeval_eval(problem, coords->slot[1], point);
  at.y = treeval_eval(problem, coords->slot[2], point);
  if (problem->dim == 3) at.z = treeval_eval(problem, coords->slot[3], point);
  auto find = where.locator.find_cell;
  if (find == nullptr || where.mesh == nullptr) return false;
  if (find(at, where.mesh, 0.01) == 0) return false;
  // Time comes from the problem and not from the caller's point, and it is set only once a cell
  // was found.
  at.t = problem->time;
  return true;
}

// The cell lives in this call's frame, so nested evaluations at other points do not overwrite each
// other. A point that cannot be located gives 0.
double treeval_evalat(pde* problem, const treeval_context& where, const trees* tree,
                      const trees* coords, treeval_point& point) {
  VEM_TRACE("treeval_evalat_0");
  elements_context cell{};
  treeval_point at{};
  at.cell = &cell;
  return treeval_locate(problem, where, coords, point, at) ? treeval_eval(problem, tree, at) : 0;
}

// Maps a table key to a value: 0 is an unused coordinate, 1 to 3 are the position, 4 is time, 5 to
// 99 are unknowns and numbers above 100 are parameters. Key 7 reads unknown 3 and key 102 reads
// parameter 2. Failures are fatal because there is no node at which to report them.
double coord_key(pde* problem, uint16_t key, treeval_point& point) {
  switch (key) {
    case 0: return 0;
    case 1: return point.x;
    case 2: return point.y;
    case 3: return point.z;
    case 4: return point.t;
    default: break;
  }
  symdat& s = part(problem);
  if (key < 100) {
    const int32_t k = key - 4;
    if (point.values == nullptr || k > point.values->length)
      vem_fatal_in("UNDEFINED VARIABLE", "coord_key");
    const vectord& u = (*point.values)(k);
    // As in variable(), a SCALAR is taken directly so that it works without a cell.
    if (scalar_unknown(problem, k) && u.length >= 1) return u(1);
    if (point.cell == nullptr) vem_fatal_in("UNDEFINED VARIABLE", "coord_key");
    return interp_sel(code_of(s.varbasis, k, *point.cell), no_label, point, u);
  }
  const int32_t n = key - 100;
  if (s.defs == nullptr || n < 1 || n > s.defs->parameters.count)
    vem_fatal_in("UNDEFINED PARAMETER", "coord_key");
  return treeval_eval(problem, params_find_param_tree(s.defs->parameters, n, region_of(point)),
                      point);
}

double eval_table(pde* problem, const trees* node, treeval_point& point) {
  formulas* defs = part(problem).defs;
  if (defs == nullptr || node->index < 1 || node->index > defs->parameters.tables.count)
    trapop(problem, node);
  tabledat_entry& e = defs->parameters.tables.at(node->index);
  float at[3] = {0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    const uint16_t key = e.key[k];
    // A missing cell is caught here, where the node is known, and reported as a script error.
    // Without this test coord_key would end the run with its fatal message.
    if (key > 4 && key < 100 && point.cell == nullptr && !scalar_unknown(problem, key - 4))
      trappoint(problem, node);
    if (key != 0) at[k] = static_cast<float>(coord_key(problem, key, point));
  }
  // With no label the table is interpolated; otherwise the first label byte names the derivative.
  // The coordinates reach both routines in single precision.
  if (node->dlabel[0] == 0) return lintabs_linterp(e.table, at);
  return lintabs_linderiv(e.table, at, node->dlabel[0]);
}

// The node's index selects the transfer and its xfer number selects a nodal vector within it, both
// counted from 1. Bad numbers trap, but an incomplete transfer or a point that no cell contains
// gives 1e300 instead of an error.
double eval_xfer(pde* problem, const trees* node, treeval_point& point) {
  xferdat& list = part(problem).xfer;
  if (node->index < 1 || node->index > list.count) trapop(problem, node);
  xferdat_entry& e = list.at(node->index);
  if (node->xfer < 1 || node->xfer > e.values.length) trapop(problem, node);
  const treeval_locator& find = e.locator;
  if (find.find_cell == nullptr || find.basis == nullptr || e.mesh == nullptr) return 1e300;
  xfer_point = treeval_point{};
  xfer_cell = elements_context{};
  xfer_point.cell = &xfer_cell;
  xfer_point.x = point.x;
  xfer_point.y = point.y;
  xfer_point.z = point.z;
  if (find.find_cell(xfer_point, e.mesh, 0.1) == 0) return 1e300;
  // The search has filled in the cell and the local coordinates that interpolation reads. The
  // basis is that of the transferred mesh, so it need not match the basis of the caller's cell.
  return interp_sel(find.basis(e.mesh), node->dlabel, xfer_point, e.values(node->xfer));
}

// Writes one entry per basis function to result and returns their number, taking precomputed
// values at the quadrature point instead of evaluating the functions again.
uint16_t basis_tab(double* result, const uint8_t label[4], basisfun_code code, treeval_point& point,
                   const quature_table& quad) {
  if (code == basisfun_code::no_basis) {
    result[0] = 1;
    return 1;
  }
  if (label[1] != 0) vem_fatal_in("HIGH-ORDER BASIS", "basis_tab");
  VEM_ASSERT(point.qpoint >= 1, "a basis table is read at a quadrature point");
  // Quadrature points count from 1 and table rows from 0, so point 1 reads row 0.
  const int row = point.qpoint - 1;
  switch (label[0]) {
    case 0: {
      const int n = basisfun_functions[basisfun_index(code)];
      for (int k = 0; k < n; ++k) result[k] = quad.values[row][k];
      return static_cast<uint16_t>(n);
    }
    case 1:
      // The table holds derivatives in the reference cell and the cell's own geometry turns them
      // into space derivatives, so the three derivative cases need point.cell, unlike the plain
      // values.
      return static_cast<uint16_t>(
          elements_basisx(result, code, quad.derivs[row], point.cell->work));
    case 2:
      return static_cast<uint16_t>(
          elements_basisy(result, code, quad.derivs[row], point.cell->work));
    case 3:
      return static_cast<uint16_t>(
          elements_basisz(result, code, quad.derivs[row], point.cell->work));
    // A label beyond 3 writes nothing, and the returned count of 0 is the caller's sign that
    // result holds no entries.
    default: return 0;
  }
}

int treeval_register() {
  VEM_TRACE("treeval");
  return 0;
}
