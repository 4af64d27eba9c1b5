// rdexpr: expressions into trees, names into the identifier table, statements into the
// problem's definitions. A tree belongs to the item that holds it: an action that hands a
// tree to a record or frees it clears it in the item.
#include "script/rdexpr.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "assembly/sysdat.h"
#include "containers/vectorb.h"
#include "containers/vectord.h"
#include "containers/vectorn.h"
#include "domain/domain.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "script/ctrldat.h"
#include "script/parsectx.h"
#include "script/ppde_symbols.h"
#include "script/rdpde.h"
#include "solve/solvdat.h"
#include "symbolic/formulas.h"
#include "symbolic/metrics.h"
#include "symbolic/symdat.h"
#include "symbolic/treeclas.h"
#include "symbolic/treesimp.h"
#include "symbolic/treeval.h"

namespace {

using O = trees_op;
using K = symtab_idkind;

// Set through rdexpr_set_point_reader and called through rdexpr_read_point, which stops with a
// fatal error while this is still null.
rdexpr_point_reader point_reader = nullptr;

// The helpers and actions below work on this one current problem, so pdedat_current must be set
// before any of them runs. Nothing here tests it for null.
pde* P() { return pdedat_current; }
symdat& S() { return *P()->sym; }
// The definitions are created on first use. Code that needs parameters, fits, equations or loops
// goes through here rather than reading S().defs, which may still be null.
formulas& D() {
  if (S().defs == nullptr) S().defs = formulas_new();
  return *S().defs;
}
metrics& M() {
  if (S().coords == nullptr) S().coords = metrics_new();
  return *S().coords;
}
symtab& ids() {
  symtab& t = S().ids;
  if (t.count < 1) symtab_resize(t, 1, t.capacity < 1 ? 1 : t.capacity);
  return t;
}
// Entries 1 to 3 name the space axes and entry 4 the time coordinate. The list is stretched to
// seven entries first, so those indexes are valid even before the script has named a coordinate.
strlist& coordnames() {
  strlist& names = P()->decl.coordnames;
  if (names.count < 7) strings_resize(names, 7, names.capacity < 7 ? 7 : names.capacity);
  return names;
}
int16_t region16(parsectx& pc) {
  rdexpr_state& st = pc.expr;
  return static_cast<int16_t>(st.region);
}

// The error exit does not return. Code after a failed check may therefore rely on the condition,
// and a tree that must outlive the error has to be back in its item, or in a record, before the
// call.
[[noreturn]] void err(const textloc& where, const char* message) {
  pdedat_parse_err(P(), where, message);
}
[[noreturn]] void err(const ppde_item* item, const char* message) {
  err(item->value.position, message);
}

trees* node(O op, const textloc& at) { return trees_new(op, at); }
trees* node1(O op, const textloc& at, trees* a) {
  trees* t = node(op, at);
  t->slot[1] = a;
  return t;
}
trees* node2(O op, const textloc& at, trees* a, trees* b) {
  trees* t = node1(op, at, a);
  t->slot[2] = b;
  return t;
}

// Takes the item's tree; the item no longer holds it.
trees* take(ppde_item* item) {
  trees* t = item->value.tree;
  item->value.tree = nullptr;
  return t;
}

// The result takes the position of its last item, so an item built from several others points at
// its end. rdexpr_start_of recovers the beginning from the tree.
void set_tree(ppde_item& result, trees* t, const ppde_item* last) {
  result.value.tree = t;
  result.value.position = last->value.position;
}

// Simplification may return another tree, so callers must go on with the returned pointer. The two
// classifications come after it because they describe the reduced tree; fold and rdexpr_valpt read
// the class they leave behind.
trees* simplified(parsectx& pc, trees* t) {
  uint8_t changed = 0;
  t = treesimp_simplify(t, region16(pc), &changed);
  treeclas_classify_rhs(P(), t, region16(pc));
  treeclas_classify_value(P(), t, region16(pc), 0);
  return t;
}

// ---- Names ------------------------------------------------------------------------------

// The entry of the name in the problem's scopes, innermost first, then among the globals.
symtab_idrec* find_name(const strings& name, uint16_t hash) {
  // The hash must be the one strings_hashfn gives for the name. Going from the highest root down
  // lets a loop variable or a formal argument hide an outer name of the same spelling.
  symtab& t = ids();
  for (int32_t k = t.count; k >= 1; --k)
    if (symtab_idrec* r = symtab_lookupid(t.root(k), name, hash)) return r;
  return symtab_lookupid(rdpde_globals, name, hash);
}

// A record read before its name was entered is replaced by the entered one.
symtab_idrec* resolved(symtab_idrec* r) {
  // Null and records of a known kind pass through unchanged. If the lookup finds nothing either,
  // the nullid record itself comes back, so callers still have to test the kind.
  if (r == nullptr || r->kind != K::nullid) return r;
  symtab_idrec* found = find_name(r->name, r->hash);
  return found != nullptr && found->kind != K::nullid ? found : r;
}

// A name visible in any scope counts as taken, not just one in the innermost. Null also gives
// false, so a caller reports it like a name already defined.
bool is_new(const symtab_idrec* r) {
  if (r == nullptr || r->kind != K::nullid) return false;
  const symtab_idrec* found = find_name(r->name, r->hash);
  return found == nullptr || found->kind == K::nullid;
}

symtab_idrec* enter_top(symtab_idrec* r) {
  symtab& t = ids();
  return symtab_enterid(t.root(t.count), r);
}

// Root 1 is used even while a FOR or function scope is open. A parameter defined in a loop body
// therefore survives close_scope at the end of the loop.
symtab_idrec* enter_global(symtab_idrec* r) { return symtab_enterid(ids().root(1), r); }

// An item without a record is a disagreement between grammar and actions, not a mistake in the
// script, hence the fatal error instead of a parse error.
symtab_idrec* ident_of(const ppde_item* item) {
  if (item->value.ident == nullptr) vem_fatal_text("NO IDENTIFIER RECORD");
  return item->value.ident;
}

// Each open scope needs a matching close_scope: repeat is paired with rdexpr_endrepeat, and
// rdexpr_deffunc with end_function. The new root is set to null so that the scope starts empty.
void open_scope() {
  symtab& t = ids();
  symtab_resize(t, t.count + 1, t.capacity > t.count ? t.capacity : t.count + 1);
  t.root(t.count) = nullptr;
}

// Closes the innermost scope. A look-ahead read while it was open and naming one of its
// entries is looked up again, so that no item keeps a freed record.
void close_scope(parsectx& pc) {
  symtab& t = ids();
  // Root 1 holds the problem's global names and stays open whatever the caller does.
  if (t.count <= 1) return;
  ppde_item* ahead = ppde_pending(pc);
  // The test compares record addresses, not names. A look-ahead that refers to a global of the
  // same spelling as an entry of this scope is left as it is.
  bool again = ahead != nullptr && ahead->value.ident != nullptr &&
               symtab_lookupid(t.root(t.count), ahead->value.ident->name,
                               ahead->value.ident->hash) == ahead->value.ident;
  strings name{};
  strings_scope hold_name(name);
  if (again) {
    // The name is copied out first because the record that holds it goes with symtab_deleteall
    // below.
    strings_copyto(name, ahead->value.ident->name);
    ahead->value.ident = nullptr;
  }
  t.root(t.count) = symtab_deleteall(t.root(t.count));
  symtab_resize(t, t.count - 1);
  // This has to wait until the scope is gone and the table has shrunk; earlier, the lookup would
  // find the dying entry again instead of an outer one.
  if (again) rdpde_reclassify(pc, *ahead, name);
}

// Gives the script's own name for the time coordinate, or T when entry 4 is empty. The default
// name and the clash test both use it, so they agree on what time is called.
void time_name(strings& name) {
  strings_copyto(name, strlist_entry(coordnames(), 4));
  if (name.length == 0) strings_copyto(name, "T");
}

// ---- Variables --------------------------------------------------------------------------

void grow_variables(pde& p, int32_t n) {
  // The capacity of varnames stands for that of all the per-variable arrays, which are resized
  // together so that index n is valid in each. One step of 8 is enough because rdexpr_newvar adds
  // one variable at a time: with capacity 8, variable 9 raises it to 16.
  pdedat_decls& d = p.decl;
  int32_t cap = d.varnames.capacity;
  if (n > cap) cap += 8;
  strings_resize(d.varnames, n, cap);
  for (vectord* v :
       {&p.varvec.range_low, &p.varvec.range_high, &p.varvec.range_span, &p.varvec.errweight})
    vectord_resize(*v, n, cap);
  for (vectorb* v : {&d.varscalar, &d.varglobal, &d.varorder}) vectorb_resize(*v, n, cap);
}

// The variable of a plain variable leaf, else 0.
int32_t variable_of(const trees* t) {
  // Both opcodes are accepted because rdexpr_variable makes eigvec leaves instead of varble ones
  // when modes are requested. Variable numbers start at 1, which leaves 0 free to mean none.
  return t != nullptr && (t->opcode == O::varble || t->opcode == O::eigvec) ? t->index : 0;
}

// The item may have been read before its name was declared, so the record is resolved before its
// kind is judged.
int32_t variable_number(const ppde_item* item) {
  const symtab_idrec* r = resolved(item->value.ident);
  if (r == nullptr || r->kind != K::varbnam) err(item, "VARIABLE NAME REQUIRED");
  return r->number;
}

// The range goes to the variable declared last, whose number is nvars. The range clause must
// therefore be reduced before the next variable is declared.
void set_range(const ppde_item* last, double low, double high) {
  pde& p = *P();
  int32_t v = p.nvars;
  if (v < 1) err(last, "VARIABLE NAME REQUIRED");
  p.varvec.range_low(v) = low;
  p.varvec.range_high(v) = high;
  p.varvec.range_span(v) = high - low;
}

// ---- Parameters -------------------------------------------------------------------------

uint32_t arg_bit(int n) { return n >= 1 && n <= 31 ? 1u << (31 - n) : 0; }

// A new parameter under the name of the fresh record, entered in the global scope.
symtab_idrec* new_parameter(symtab_idrec* r, K kind, int32_t& number) {
  // The symbol's number is the index of the parameter's record in the parameter list; that number
  // is what the tree leaves carry. The entry is made in the global scope even if the definition
  // stands inside a loop.
  number = params_new_param(D().parameters, r->name);
  symtab_idrec* e = enter_global(r);
  symtab_defineid(e, kind, number, 0, 0, nullptr);
  return e;
}

// The checks a name takes before a definition by region and layer is allowed to add to it.
symtab_idrec* regional_parameter(const ppde_item* item, K kind) {
  // A definition inside a region or layer adds to a parameter that exists already. An unknown name
  // is thus an error here, while in the global context it would create the parameter.
  symtab_idrec* r = resolved(item->value.ident);
  if (r == nullptr || r->kind == K::nullid) err(item, "UNDEFINED NAME");
  if (r->kind != kind) err(item, "IDENTIFIER CANNOT BE REDEFINED");
  return r;
}

// A nonzero result is an error only inside a region or layer. In the global context the callers
// have checked the name beforehand, and a declared name must be able to have its undef leaf
// replaced.
void define_in_context(parsectx& pc, const ppde_item* at, int32_t number, trees* tree) {
  rdexpr_state& st = pc.expr;
  if (params_define_param(D().parameters, number, st.region, st.layer, tree) != 0 &&
      (st.region != 0 || st.layer != 0))
    err(at, "MULTIPLY DEFINED");
}

// Makes the parameter the problem's error limit when it is named ERRLIM.
void note_errlim(const symtab_idrec* r) {
  if (std::strcmp(strings_text(r->name), "ERRLIM") == 0)
    P()->ctl->errlim_id = static_cast<uint16_t>(r->number);
}

// ---- Fits -------------------------------------------------------------------------------

uint8_t kind_of(O op) { return static_cast<uint8_t>(op); }

// The leaf holds just the number of the fit. The expression itself was handed to the fit list, so
// freeing or copying the leaf does not touch it.
trees* fit_leaf(O op, const textloc& at, int32_t fit) {
  trees* t = node(op, at);
  t->index = fit;
  return t;
}

// An integral over a region or boundary chosen by its number (0 for the default) or by its
// name (taken and freed): one fit per kind, integrand and choice.
trees* make_integral(parsectx& pc, O op, trees* integrand, int16_t number, strings& name,
                     const textloc& at) {
  // The integrand is reduced and classified before the fit list takes it, so the fit works on the
  // simplified tree.
  integrand = simplified(pc, integrand);
  int32_t fit = fits_make_fit(D().fitlist, integrand, number, name, kind_of(op));
  strings_free(name);
  return fit_leaf(op, at, fit);
}

trees* make_integral(parsectx& pc, O op, trees* integrand, int16_t number, const textloc& at) {
  strings none{};
  return make_integral(pc, op, integrand, number, none, at);
}

// The region or boundary number of an integral's second argument: a constant, truncated
// toward zero; 0 selects the default.
int16_t integral_number(parsectx& pc, ppde_item* b) {
  // The test is written as a negated range so that NaN fails it too. For example 3.7 selects
  // number 3, -0.5 truncates to minus zero and passes as 0, while -1 and 40000 are refused.
  const double v = std::trunc(rdexpr_constize(pc, *b));
  if (!(v >= 0 && v <= INT16_MAX)) err(b, "Illegal argument");
  return static_cast<int16_t>(v);
}

// In rdexpr_fcall1 a one-argument call of these becomes a fit with its opcode as the kind. The
// minspot and maxspot calls are handled apart because their leaf needs a label as well.
bool global_fit_op(O op) {
  return op == O::fitfun || op == O::savefun || op == O::partfun || op == O::globalmin ||
         op == O::globalmax;
}

// With two arguments, the first of these functions' arguments must be a constant. It is stored as
// an integer in the node's index, leaving the second argument as the one child.
bool integer_first_op(O op) {
  return op == O::besjf || op == O::besyf || op == O::expint || op == O::gamma;
}

int32_t truncated(double v) { return static_cast<int32_t>(std::trunc(v)); }

// ---- Calls ------------------------------------------------------------------------------

struct call {
  symtab_idrec* fn;
  O op;
  textloc at;  // the function name
};

// Item 1 is the function name and item n the last item of the call, where a wrong argument count
// is reported. args is the number of arguments the production holds, not the number of items.
call callee(const ppde_item* const* items, int args, int n) {
  symtab_idrec* f = ident_of(items[1]);
  // The mask has one bit per permitted count, from the top down: one argument is bit 30, two are
  // bit 29. A count outside 1 to 31 gives the mask 0 and is refused for every function.
  if ((f->argmask & arg_bit(args)) == 0) trapargs(items[n]->value.position);
  // For an fparamnam record the number is that of its parameter, so the opcode has to be supplied
  // here. A built-in carries its opcode as its number.
  O op = f->kind == K::fparamnam ? O::fparam : static_cast<O>(f->number);
  return call{f, op, items[1]->value.position};
}

// The node of a call with its argument trees: a user function or a built-in whose
// arguments form a vector takes them as one vector child.
trees* call_node(const call& c, trees* const* args, int count) {
  trees* t = node(c.op, c.at);
  if (c.op == O::fparam) {
    t->index = c.fn->number;
    // The node points at the name inside the record instead of copying it. That holds because
    // new_parameter enters functions in the global scope, which close_scope leaves alone.
    t->ref = &c.fn->name;
  }
  // A single argument stays a plain child even for these functions. The args array counts from 0
  // and the slots from 1, hence the k - 1 in both loops.
  if (c.fn->vectorargs != 0 && count > 1) {
    trees* v = node(O::vector, c.at);
    v->nargs = static_cast<uint8_t>(count);
    for (int k = 1; k <= count; ++k) v->slot[k] = args[k - 1];
    t->nargs = 1;
    t->slot[1] = v;
    return t;
  }
  t->nargs = static_cast<uint8_t>(count);
  for (int k = 1; k <= count; ++k) t->slot[k] = args[k - 1];
  return t;
}

// The position is folded first, so one that is no constant gets the usual message about constants
// before the trap ends the parse.
[[noreturn]] void cut_plane(parsectx& pc, ppde_item* position) {
  rdexpr_constize(pc, *position);
  pdedat_construction_trap();
}

// ---- Equations --------------------------------------------------------------------------

void define_equation(parsectx& pc, const ppde_item* at, int32_t number, trees* tree) {
  // Maps an equation number to its record in the current table: list(number) is 0 while the number
  // is free and afterwards holds the record's index. equations_table must have chosen the table
  // first.
  rdexpr_state& st = pc.expr;
  pde& p = *P();
  vectorn& list = st.initial_table ? p.decl.ieqnlist : p.decl.eqnlist;
  if (number > list.length) {
    // Capacity grows in steps of 8 until the number fits, since a tagged equation can jump ahead:
    // from capacity 0, equation 9 gives 16. The duplicate test below needs the added entries to be
    // zero.
    int32_t cap = list.capacity;
    while (cap < number) cap += 8;
    vectorn_resize(list, number, cap);
    // eqntime follows eqnlist in length because it is indexed by the same number at the end. The
    // initial equations have no such flags, being refused when they hold a time derivative.
    if (!st.initial_table) vectorb_resize(p.decl.eqntime, number, cap);
  }
  if (list(number) != 0) err(at, "DUPLICATE EQUATION");
  // The initial equations give the state at the start time: a steady problem.
  if (st.initial_table && st.time_derivative)
    err(at, "INITIAL EQUATIONS cannot hold a time derivative");
  int32_t e = eqns_new_equation(*st.table);
  // The tree belongs to the table from here on. The duplicate and time derivative checks stand
  // before the record is made, so a refused equation leaves no record behind.
  eqns_define_equation(*st.table, e, tree);
  list(number) = static_cast<uint16_t>(e);
  if (!st.initial_table) p.decl.eqntime(number) = st.time_derivative ? 1 : 0;
}

// An equation is kept as one expression, left side minus right side: a = b becomes a - b. The node
// has an empty position, which leftmost skips, so messages point at the script's own text.
trees* equation_tree(ppde_item* left, ppde_item* right) {
  return node2(O::subop, textloc{}, take(left), take(right));
}

// Chooses the table that define_equation fills until the next call. Resetting eqnum makes the
// untagged equations of the new section count from 1 again.
void equations_table(parsectx& pc, eqns& table, bool initial) {
  rdexpr_state& st = pc.expr;
  st.table = &table;
  st.initial_table = initial;
  st.eqnum = 0;
}

// ---- Loops ------------------------------------------------------------------------------

void repeat(parsectx& pc, ppde_item& result, ppde_item* const* items, ppde_item* from,
            ppde_item* to, ppde_item* by) {
  rdexpr_state& st = pc.expr;
  symtab_idrec* r = ident_of(items[2]);
  // The loop variable may not repeat a name from any scope, unlike a formal argument, which may
  // hide an outer one.
  if (!is_new(r)) err(items[2], "MULTIPLY DEFINED");
  forloops& loops = D().loops;
  // The marks are kept in an array indexed by the depth, so the limit is tested before anything is
  // stored.
  if (loops.depth >= rdexpr_max_loops) err(items[1], "FOR loops nested too deep");
  double a = rdexpr_constize(pc, *from);
  double b = rdexpr_constize(pc, *to);
  // The bounds and the step are folded once, here, and do not change while the body is read again.
  // Without a step clause it is 1, so the zero test below cannot be reached with a null item.
  double c = by != nullptr ? rdexpr_constize(pc, *by) : 1.0;
  if (c == 0) err(by, "Zero loop increment");
  // The clause is reduced on the symbol after it, which the engine has read already: the
  // body starts there, not where the reader stands.
  const ppde_item* ahead = ppde_pending(pc);
  VEM_ASSERT(ahead != nullptr, "a FOR clause is reduced on its look-ahead");
  textloc start = ahead != nullptr ? ahead->value.position : textloc{};
  // The mark is stored under the depth from before the loop is pushed, counting from 0.
  // rdexpr_endrepeat finds it at depth - 1, so this line has to stay ahead of
  // forloops_new_forloop.
  st.loops[loops.depth] = rdpde_mark_at(pc, start);
  forloops_new_forloop(loops, r->name, a, b, c, start);
  open_scope();
  // A separate record goes into the loop's scope, because close_scope frees what it finds there
  // while the item still refers to the record it was read with.
  symtab_idrec* v = enter_top(symtab_newidrec(r->name, r->hash));
  // The push has raised the depth by now, so the variable's number is the loop's own index,
  // counting from 1. The outermost loop is number 1.
  symtab_defineid(v, K::forvarnam, loops.depth, 0, 0, nullptr);
  result.value.position = items[2]->value.position;
}

// ---- Folding to a number ---------------------------------------------------------------

// What a classified tree varies with besides constants, its parameters followed into their
// global definitions: the stage (a staged parameter or STAGE), or anything else (a
// coordinate, a variable, a fit, a function call, a regional or missing definition).
constexpr int varies_stage = 1, varies_other = 2;
// Deeper chains of parameters than this are taken as varying (they can only be a cycle).
constexpr int max_param_depth = 64;

// Returns the union of the two flags over the whole tree: 0 for none, 1 for the stage alone, and 2
// or 3 once anything else is involved. Depth counts steps from one parameter to the next, not
// levels of the tree.
int variation(const trees* t, int depth) {
  // The class left by simplified is trusted here, so the tree must have been classified before the
  // call. A constant subtree is not searched any further.
  if (t == nullptr || t->rhs_class == trees_rhsclass::constex) return 0;
  if (depth > max_param_depth) return varies_other;
  const params& list = D().parameters;
  auto definition = [&](int32_t n) -> int {
    if (n < 1 || n > list.count) return varies_other;
    return variation(params_find_param_def(list, n, 0, 0), depth + 1);
  };
  switch (t->group) {
    case trees_group::leafop:
      switch (t->opcode) {
        case O::realzero:
        case O::realval: return 0;
        case O::stageval: return varies_stage;
        case O::param: return definition(t->index);
        case O::stageparam: {
          // Every stage's value, so that the first parse already refuses a later one.
          int v = varies_stage | definition(t->index);
          // The values of a staged parameter are consecutive records. With 3 stages and first
          // record 7, definition above looks at 7 and this loop at 8 and 9.
          for (int32_t k = 2; k <= P()->stages; ++k) v |= definition(t->index + k - 1);
          return v;
        }
        default: return varies_other;
      }
    case trees_group::weirdop: return varies_other;
    default: {
      int v = 0;
      // An operator varies with whatever its operands vary with, so a sum of STAGE and a
      // coordinate yields 3 and is refused by fold.
      for (int k = 1; k <= t->nargs && k <= 3; ++k) v |= variation(t->slot[k], depth);
      return v;
    }
  }
}

// The item's tree as a number, freed; with stage allowed a tree that varies with the stage
// alone takes its value at the current stage, and *staged tells whether it did.
double fold(parsectx& pc, ppde_item& item, bool stage, bool* staged) {
  trees* t = take(&item);
  if (t == nullptr) err(&item, "CONSTANT REQUIRED");
  t = simplified(pc, t);
  // The reduced tree goes back to the item before the tests, because an error leaves through err
  // and the tree needs an owner then.
  item.value.tree = t;
  bool by_stage = false;
  if (t->rhs_class != trees_rhsclass::constex) {
    // The comparison is with the stage flag alone, so a tree that mixes the stage with a
    // coordinate or variable fails just as a plainly varying one does.
    if (!stage || variation(t, 0) != varies_stage) err(&item, "CONSTANT REQUIRED");
    by_stage = true;
  }
  if (staged != nullptr) *staged = by_stage;
  // The point is all zeros. Its contents do not matter, since trees that depend on coordinates or
  // variables have been refused above.
  treeval_point at{};
  double v = treeval_eval(P(), t, at);
  item.value.tree = trees_free(t);
  return v;
}

}  // namespace

// ---- Helpers ----------------------------------------------------------------------------

namespace {

bool before(const textloc& a, const textloc& b) {
  return a.line < b.line || (a.line == b.line && a.column < b.column);
}

// An operator node is located at its operator, so in a + b the node lies after its first operand
// and the search has to go down to a. Nodes without a file, such as the one equation_tree makes,
// are passed over.
void leftmost(const trees* t, textloc& at) {
  if (t == nullptr) return;
  if (t->loc.file != 0 && (at.file == 0 || before(t->loc, at))) at = t->loc;
  if (t->opcode == O::subref) return;
  for (int k = 1; k <= t->nargs && k <= 3; ++k) leftmost(t->slot[k], at);
}

}  // namespace

// If no node of the tree has a position, the item's own is used, which for a reduced expression is
// that of its last part.
textloc rdexpr_start_of(const ppde_item& item) {
  textloc at{};
  leftmost(item.value.tree, at);
  return at.file != 0 ? at : item.value.position;
}

// The strict form: a value that varies with the stage is an error as well. The item's tree has
// been freed afterwards, so the expression cannot be used again.
double rdexpr_constize(parsectx& pc, ppde_item& item) {
  VEM_TRACE("rdexpr_constize_0");
  return fold(pc, item, false, nullptr);
}

// For callers that can take a new value at each stage. When staged comes back true, the number
// holds for the current stage alone and must be worked out again for the next one.
double rdexpr_stageize(parsectx& pc, ppde_item& item, bool& staged) {
  VEM_TRACE("rdexpr_stageize_0");
  return fold(pc, item, true, &staged);
}

void rdexpr_build_coords(parsectx& pc, pde* problem, const textloc& where) {
  rdexpr_state& st = pc.expr;
  VEM_TRACE("rdexpr_build_coords_0");
  metrics& m = M();
  // Several section openings call this, and the first one fixes the coordinates. Later calls
  // return here and leave the names, the dimension and the time range flag untouched.
  if (m.coords_set != 0) return;
  strlist& names = coordnames();
  // A dimension that is not 1, 2 or 3 counts as 2. When a geometry has been chosen, its own dims
  // decides how many names are checked below.
  uint16_t dims = problem->dim >= 1 && problem->dim <= 3 ? problem->dim : 2;
  uint16_t count = m.geometry != 0 ? m.dims : dims;
  // A name that another kind holds would stop the registration; it is the script's error.
  for (int32_t k = 1; k <= count && k <= 3; ++k) {
    const strings& name = strlist_entry(names, k);
    if (name.length == 0) continue;
    const symtab_idrec* r = find_name(name, strings_hashfn(name));
    if (r != nullptr && r->kind != K::nullid) err(where, "DUPLICATE COORDINATE NAME");
  }
  uint16_t d = metrics_coords(ids(), m, names, dims);
  // The dimension that metrics_coords returns replaces the one in the problem, and exactly one of
  // the domain's three flags is set when it is 1, 2 or 3.
  problem->dim = d;
  if (problem->dom != nullptr) {
    problem->dom->dim1 = d == 1 ? 1 : 0;
    problem->dom->dim2 = d == 2 ? 1 : 0;
    problem->dom->dim3 = d == 3 ? 1 : 0;
  }
  problem->decl.periodicity = 0;
  st.timerange = false;
}

void rdexpr_build_coords(parsectx& pc, pde* problem) {
  rdexpr_build_coords(pc, problem, problem->decl.coordpos);
}

// The record must already have been entered in a scope; this turns it into a variable and gives it
// the next number. An ordinary variable may not follow a scalar one, while scalar and global
// variables are accepted at any time.
void rdexpr_newvar(symtab_idrec* name, uint8_t scalar, uint8_t global, const textloc& where) {
  VEM_TRACE("rdexpr_newvar_0");
  pde& p = *P();
  if (scalar == 0 && global == 0 && p.nvcount[2] > 0) err(where, "SCALAR Variables must be Last");
  int32_t n = ++p.nvars;
  symtab_defineid(name, K::varbnam, n, 0, 0, nullptr);
  // The arrays are stretched before the entries of variable n are written. Each entry is then
  // given a value explicitly, the error weight starting at 1.
  grow_variables(p, n);
  strings_copyto(strlist_entry(p.decl.varnames, n), name->name);
  p.decl.varscalar(n) = scalar;
  p.decl.varglobal(n) = global;
  p.decl.varorder(n) = 0;
  p.varvec.range_low(n) = p.varvec.range_high(n) = p.varvec.range_span(n) = 0;
  p.varvec.errweight(n) = 1.0;
  // The three counters split nvars: ordinary variables in 0, global in 1, scalar in 2. A variable
  // flagged as both scalar and global counts as scalar.
  if (scalar != 0)
    ++p.nvcount[2];
  else if (global != 0)
    ++p.nvcount[1];
  else
    ++p.nvcount[0];
}

// Passes when the problem is steady or a time range was given. With take_end a positive halt step
// is accepted in place of a range and becomes the end time; otherwise a missing range is an error.
void rdexpr_tcheck(parsectx& pc, const textloc& where, bool take_end) {
  rdexpr_state& st = pc.expr;
  VEM_TRACE("rdexpr_tcheck_0");
  pde& p = *P();
  if (p.timedep == 0 || st.timerange) return;
  if (take_end && p.haltstep > 0) {
    p.endtime = p.haltstep;
    return;
  }
  err(where, "No Time Range Has been Specified");
}

void rdexpr_set_timedep(const textloc& where) {
  VEM_TRACE("rdexpr_set_timedep_0");
  pde& p = *P();
  // Uses of time after the first leave timepos alone, so it keeps pointing at the place where the
  // problem became time dependent.
  if (p.timedep == 0) {
    p.timedep = 1;
    p.decl.timepos = where;
  }
  if (p.stages > 0) err(where, "Staged Problems Cannot Be Time Dependent.");
  strings name{};
  strings_scope hold_name(name);
  time_name(name);
  // The time coordinate itself, entered by TIME(t) or a first use, is no clash.
  const symtab_idrec* r = find_name(name, strings_hashfn(name));
  if (r != nullptr && r->kind != K::nullid && !(r->kind == K::coordnam && r->number == 4)) {
    strings message{};
    strings_scope hold_message(message);
    strings_copyto(message, "Duplicate use of time variable ");
    strings_addto(message, name);
    pdedat_parse_err(P(), where, message);
  }
  metrics_timecoord(M(), ids(), coordnames());
}

symtab& rdexpr_ids() { return ids(); }
metrics& rdexpr_metrics() { return M(); }
strlist& rdexpr_coordnames() { return coordnames(); }
symtab_idrec* rdexpr_find_name(const strings& name) {
  return find_name(name, strings_hashfn(name));
}

void rdexpr_section_err(const textloc& where) { err(where, "SECTION OUT OF ORDER"); }

void trapargs(const textloc& where) { err(where, "Wrong Number of Arguments"); }

trees* rdexpr_take(ppde_item& item) { return take(&item); }
void rdexpr_err(const ppde_item* item, const char* message) { err(item, message); }

// Region 0 with layer 0 is the global context, where definitions create names. Any other pair
// makes definitions add to names that exist already.
void rdexpr_set_context(parsectx& pc, int32_t region, int32_t layer) {
  rdexpr_state& st = pc.expr;
  st.region = region;
  st.layer = layer;
}

// Region and layer are not touched. A section that must also return to the global context goes
// through reset_context, which calls this.
void rdexpr_clear_section_flags(parsectx& pc) {
  rdexpr_state& st = pc.expr;
  st.in_equations = false;
  st.symbolic_integrals = false;
  st.time_derivative = false;
}

void rdexpr_set_timerange(parsectx& pc, bool seen) {
  rdexpr_state& st = pc.expr;
  st.timerange = seen;
}
bool rdexpr_timerange(parsectx& pc) {
  rdexpr_state& st = pc.expr;
  return st.timerange;
}
void rdexpr_set_point_reader(rdexpr_point_reader reader) { point_reader = reader; }
rdexpr_point_reader rdexpr_get_point_reader() { return point_reader; }

// ---- Expression actions -----------------------------------------------------------------

namespace {
void binary(ppde_item& result, ppde_item* const* items, O op) {
  set_tree(result, node2(op, items[2]->value.position, take(items[1]), take(items[3])), items[3]);
}
// The value of the middle item: ( e ), = e, , e.
void inner(ppde_item& result, ppde_item* const* items, int n) {
  // In a bracketed expression item n is the closing bracket, so the result ends there. In the
  // forms with a leading sign or comma the expression itself is the last item.
  set_tree(result, take(items[2]), items[n]);
}
}  // namespace

void rdexpr_plus(parsectx&, ppde_item& r, ppde_item* const* i, int) { binary(r, i, O::addop); }
void rdexpr_minus(parsectx&, ppde_item& r, ppde_item* const* i, int) { binary(r, i, O::subop); }
void rdexpr_times(parsectx&, ppde_item& r, ppde_item* const* i, int) { binary(r, i, O::mulop); }
void rdexpr_divide(parsectx&, ppde_item& r, ppde_item* const* i, int) { binary(r, i, O::divop); }
void rdexpr_power(parsectx&, ppde_item& r, ppde_item* const* i, int) { binary(r, i, O::powerop); }
void rdexpr_reland(parsectx&, ppde_item& r, ppde_item* const* i, int) { binary(r, i, O::logand); }
void rdexpr_relor(parsectx&, ppde_item& r, ppde_item* const* i, int) { binary(r, i, O::logor); }
void rdexpr_groupex(parsectx&, ppde_item& r, ppde_item* const* i, int n) { inner(r, i, n); }
void rdexpr_groupif(parsectx&, ppde_item& r, ppde_item* const* i, int n) { inner(r, i, n); }
void rdexpr_equalex(parsectx&, ppde_item& r, ppde_item* const* i, int n) { inner(r, i, n); }
void rdexpr_commex(parsectx&, ppde_item& r, ppde_item* const* i, int n) { inner(r, i, n); }
void rdexpr_plusterm(parsectx&, ppde_item& r, ppde_item* const* i, int n) { inner(r, i, n); }

void rdexpr_minusterm(parsectx&, ppde_item& result, ppde_item* const* items, int) {
  set_tree(result, node1(O::negateop, items[1]->value.position, take(items[2])), items[2]);
}

void rdexpr_relnot(parsectx&, ppde_item& result, ppde_item* const* items, int) {
  set_tree(result, node1(O::lognot, items[1]->value.position, take(items[2])), items[2]);
}

// The opcode comes from the terminal in the middle. Any other symbol would mean that the grammar
// and this table disagree, which is fatal and no script error.
void rdexpr_relation1(parsectx&, ppde_item& result, ppde_item* const* items, int) {
  VEM_TRACE("rdexpr_relation1_0");
  O op;
  switch (items[2]->value.symbol) {
    case ppde_sym_ltn: op = O::ltnop; break;
    case ppde_sym_leq: op = O::leqop; break;
    case ppde_sym_equal: op = O::equop; break;
    case ppde_sym_neq: op = O::neqop; break;
    case ppde_sym_geq: op = O::geqop; break;
    case ppde_sym_gtr: op = O::gtrop; break;
    default: vem_fatal_here("BAD RELATION");
  }
  binary(result, items, op);
}

void rdexpr_ifex(parsectx&, ppde_item& result, ppde_item* const* items, int) {
  trees* t = node(O::ifthen, items[1]->value.position);
  // The condition goes to slot 3. Slots 1 and 2 wait for the two branches, which rdexpr_ifthenelse
  // puts into this same tree when it takes it over as its first item.
  t->slot[3] = take(items[2]);
  set_tree(result, t, items[2]);
}

void rdexpr_ifthenelse(parsectx&, ppde_item& result, ppde_item* const* items, int) {
  trees* t = take(items[1]);
  t->slot[1] = take(items[3]);
  t->slot[2] = take(items[5]);
  set_tree(result, t, items[5]);
}

void rdexpr_ifthenex(parsectx&, ppde_item&, ppde_item* const* items, int) {
  err(items[3], "'ELSE' Clause Required.");
}

void rdexpr_vec2(parsectx&, ppde_item& result, ppde_item* const* items, int) {
  trees* t = node2(O::vector, items[1]->value.position, take(items[3]), take(items[5]));
  // A vector can have two or three children, so the count is set for each form instead of being
  // taken from the opcode.
  t->nargs = 2;
  set_tree(result, t, items[6]);
}

void rdexpr_vec3(parsectx&, ppde_item& result, ppde_item* const* items, int) {
  trees* t = node2(O::vector, items[1]->value.position, take(items[3]), take(items[5]));
  t->nargs = 3;
  t->slot[3] = take(items[7]);
  set_tree(result, t, items[8]);
}

namespace {

// The names a script may use without declaring them. False for any other name.
bool default_name(parsectx& pc, ppde_item& result, symtab_idrec* r, const textloc& at) {
  // Reached for a name that no scope knows. The time name is tried first because COORDINATES may
  // have changed it, and it gives a coordinate leaf without entering a parameter.
  pde& p = *P();
  strings time{};
  strings_scope hold_time(time);
  time_name(time);
  if (strings_compare(r->name, time) == 0) {
    rdexpr_set_timedep(at);
    result.value.tree = node(O::tcoord, at);
    return true;
  }
  const char* name = strings_text(r->name);
  trees* t = nullptr;
  if (std::strcmp(name, "R") == 0) {
    // R is the length of the position vector in as many axes as the problem has: in two dimensions
    // the vector holds x and y.
    int dims = p.dim >= 1 && p.dim <= 3 ? p.dim : 1;
    trees* v = node(O::vector, at);
    v->nargs = static_cast<uint8_t>(dims);
    const O axes[3] = {O::xcoord, O::ycoord, O::zcoord};
    for (int k = 1; k <= dims; ++k) v->slot[k] = node(axes[k - 1], at);
    t = node1(O::vlength, at, v);
  } else if (std::strcmp(name, "THETA") == 0) {
    t = node2(O::atan2f, at, node(O::ycoord, at), node(O::xcoord, at));
  } else if (std::strcmp(name, "STARTTIME") == 0 || std::strcmp(name, "ENDTIME") == 0 ||
             std::strcmp(name, "ERRLIM") == 0) {
    double v = p.sys->opt.errlim;
    // STARTTIME and ENDTIME need a time range, ERRLIM does not. The second letter is tested
    // because ENDTIME and ERRLIM both begin with E.
    if (name[0] != 'E' || name[1] != 'R') {
      rdexpr_tcheck(pc, at, false);
      v = name[0] == 'S' ? p.starttime : p.endtime;
    }
    t = trees_new_real(v, at);
    result.value.real = v;
  } else {
    return false;
  }
  // This tree does not pass through simplified, so it is classified here. Region 0 is used because
  // the definition is a global one.
  treeclas_classify_rhs(P(), t, 0);
  treeclas_classify_value(P(), t, 0, 0);
  int32_t number = 0;
  // The default becomes a real global parameter, so this function does its work once per name and
  // later uses take the paramnam branch of rdexpr_variable.
  symtab_idrec* e = new_parameter(r, K::paramnam, number);
  params_define_param(D().parameters, number, 0, 0, t);
  e->value = t;
  note_errlim(e);
  trees* leaf = node(O::param, at);
  leaf->index = number;
  leaf->ref = &e->name;
  result.value.tree = leaf;
  result.value.ident = e;
  return true;
}

}  // namespace

void rdexpr_variable(parsectx& pc, ppde_item& result, ppde_item* const* items, int) {
  VEM_TRACE("rdexpr_variable_0");
  // The reader may have fetched the name while it was still unknown, for instance as the
  // look-ahead during its own definition. The fresh lookup catches an entry made since then.
  symtab_idrec* r = resolved(ident_of(items[1]));
  const textloc at = items[1]->value.position;
  result.value.ident = r;
  trees* t = nullptr;
  switch (r->kind) {
    case K::nullid:
      if (!default_name(pc, result, r, at)) err(at, "UNDEFINED NAME");
      return;
    // The tree is copied because the record keeps its own, and whoever gets the leaf will free it.
    case K::literalnam: t = trees_copy(static_cast<const trees*>(r->value)); break;
    case K::coordnam: {
      // Indexed by the coordinate's number: 1 to 3 are the axes, 4 is time and 5 the stage. Number
      // 0 reads as the constant zero.
      const O leaves[6] = {O::realzero, O::xcoord, O::ycoord, O::zcoord, O::tcoord, O::stageval};
      if (r->number < 0 || r->number > 5) err(at, "BAD IDENT CODE");
      t = node(leaves[r->number], at);
      t->ref = &r->name;
      if (r->number == 4) rdexpr_set_timedep(at);
      break;
    }
    case K::varbnam:
      // The choice is made when the name is read, so the number of modes has to be known before
      // any expression uses a variable.
      t = node(P()->solv->opt.modes > 0 ? O::eigvec : O::varble, at);
      t->index = r->number;
      t->ref = &r->name;
      break;
    case K::paramnam:
    case K::sparamnam:
      // A staged parameter's leaf carries the record number of its first stage; the other stages
      // are found by counting on from there.
      t = node(r->kind == K::paramnam ? O::param : O::stageparam, at);
      t->index = r->number;
      t->ref = &r->name;
      break;
    case K::fargnam:
      // No name reference: the argument's record goes when its definition ends.
      t = node(O::fargop, at);
      t->index = r->number;
      break;
    case K::forvarnam: {
      const forloops& loops = D().loops;
      if (r->number < 1 || r->number > loops.depth) err(at, "BAD IDENT CODE");
      // A loop variable turns into a plain number at once, its value in the current pass. This
      // works because the body is read again for each pass, so the next reading picks up the next
      // value.
      double v = loops.at(r->number).value;
      t = trees_new_real(v, at);
      result.value.real = v;
      break;
    }
    default: err(at, "BAD IDENT CODE");
  }
  result.value.tree = t;
}

void rdexpr_indexed(parsectx& pc, ppde_item& result, ppde_item* const* items, int) {
  VEM_TRACE("rdexpr_indexed_0");
  const symtab_idrec* r = ident_of(items[1]);
  const vectord& values = arys_find_array_def(D().arrays, r->number);
  // The index must be constant and is cut toward zero before the range test: 2.9 selects element 2
  // and 0.9 is out of range. Elements count from 1.
  int32_t k = truncated(rdexpr_constize(pc, *items[3]));
  if (k < 1 || k > values.length) err(items[3], "Index out of range");
  // The element's value goes into a real leaf, so the expression keeps no link to the array.
  set_tree(result, trees_new_real(values(k), items[1]->value.position), items[4]);
}

// Integer, floating point and on/off literals all end up in value.real, from which rdexpr_literal
// builds the tree leaf.
void rdexpr_litint(parsectx&, ppde_item& result, ppde_item* const* items, int) {
  result.value.real = static_cast<double>(items[1]->value.integer);
}
void rdexpr_litflt(parsectx&, ppde_item& result, ppde_item* const* items, int) {
  result.value.real = items[1]->value.real;
}
void rdexpr_onval(parsectx&, ppde_item& result, ppde_item* const*, int) { result.value.real = 1.0; }
void rdexpr_offval(parsectx&, ppde_item& result, ppde_item* const*, int) {
  result.value.real = 0.0;
}

void rdexpr_literal(parsectx&, ppde_item& result, ppde_item* const* items, int) {
  result.value.tree = trees_new_real(items[1]->value.real, items[1]->value.position);
}

void rdexpr_lambdavar(parsectx&, ppde_item& result, ppde_item* const* items, int) {
  result.value.tree = node(O::lambda, items[1]->value.position);
}
void rdexpr_stagevar(parsectx&, ppde_item& result, ppde_item* const* items, int) {
  result.value.tree = node(O::stageval, items[1]->value.position);
}
void rdexpr_voljvar(parsectx&, ppde_item& result, ppde_item* const* items, int) {
  result.value.tree = node(O::voljac, items[1]->value.position);
}

void rdexpr_fcall1(parsectx& pc, ppde_item& result, ppde_item* const* items, int n) {
  rdexpr_state& st = pc.expr;
  VEM_TRACE("rdexpr_fcall1_0");
  call c = callee(items, 1, n);
  const textloc at = c.at;
  trees* a = take(items[3]);
  trees* t = nullptr;
  // With one argument the function becomes eifun. The form with two arguments keeps expint and
  // stores the order in its index.
  if (c.op == O::expint) c.op = O::eifun;
  if (c.op == O::upfactor) {
    if (!st.in_equations) err(items[1], "ALLOWED ONLY IN EQUATIONS");
    // The argument is kept as the problem's streamline expression and the call itself contributes
    // a zero to the equation, so the term has its effect without appearing in the sum.
    P()->decl.streamline = a;
    t = node(O::realzero, at);
  } else if (global_fit_op(c.op)) {
    t = fit_leaf(c.op, at, fits_make_fit(D().fitlist, a, 0, 0.0, kind_of(c.op)));
  } else if (c.op == O::minspot || c.op == O::maxspot) {
    O kind = c.op == O::minspot ? O::globalmin : O::globalmax;
    t = fit_leaf(c.op, at, fits_make_fit(D().fitlist, a, 0, 0.0, kind_of(kind)));
    // The fit is of the same kind as for globalmin or globalmax. What sets the leaf apart is the
    // label from the function's subcode.
    t->dlabel[0] = c.fn->subcode;
  } else if (c.op == O::volint) {
    // In constraints the integral stays a symbolic node, which constraint looks for on the left
    // side. Elsewhere it becomes a fit over the default region.
    t = st.symbolic_integrals ? node1(O::integral, at, a) : make_integral(pc, O::volint, a, 0, at);
  } else if (c.op == O::surfint) {
    t = make_integral(pc, O::surfint, a, 0, at);
  } else if (c.op == O::cutint) {
    trapargs(items[n]->value.position);
  } else if (c.op == O::deriv) {
    t = node1(O::deriv, at, a);
    t->dlabel[0] = c.fn->subcode;
    t->dlabel[1] = c.fn->flag;
    // Label 4 is time, as with coordinate number 4. The flag set here is read by define_equation
    // to mark the equation as time dependent, or to refuse it among the initial equations.
    if (c.fn->subcode == 4) {
      rdexpr_set_timedep(at);
      st.time_derivative = true;
    }
  } else {
    trees* args[1] = {a};
    t = call_node(c, args, 1);
  }
  set_tree(result, t, items[n]);
}

void rdexpr_fcall2(parsectx& pc, ppde_item& result, ppde_item* const* items, int n) {
  rdexpr_state& st = pc.expr;
  VEM_TRACE("rdexpr_fcall2_0");
  call c = callee(items, 2, n);
  const textloc at = c.at;
  ppde_item* b = items[5];
  trees* t = nullptr;
  // The cut integral is kept out of the vector packing so that it reaches its own branch below.
  if (c.op == O::fparam || (c.fn->vectorargs != 0 && c.op != O::cutint)) {
    trees* args[2] = {take(items[3]), take(b)};
    t = call_node(c, args, 2);
  } else if (integer_first_op(c.op)) {
    int32_t order = truncated(rdexpr_constize(pc, *items[3]));
    // The first argument is folded into the index and only the second becomes a child. gamma
    // changes to gammai here, so the evaluator can tell the two-argument form from the simple one.
    t = node1(c.op == O::gamma ? O::gammai : c.op, at, take(b));
    t->index = order;
  } else if (c.op == O::fitfun) {
    t = fit_leaf(O::fitfun, at,
                 fits_make_fit(D().fitlist, take(items[3]), 0, b->value.real, kind_of(O::fitfun)));
  } else if (c.op == O::volint) {
    if (st.symbolic_integrals) err(b, "UNIMPLEMENTED QUALIFIER");
    t = make_integral(pc, O::volint, take(items[3]), integral_number(pc, b), at);
  } else if (c.op == O::surfint) {
    t = make_integral(pc, O::surfint, take(items[3]), integral_number(pc, b), at);
  } else if (c.op == O::cutint) {
    cut_plane(pc, b);
  } else if (c.op == O::jelem) {
    // Both arguments have to be bare variable leaves, and they are tested while the items still
    // hold their trees; after take nothing would be left to look at.
    int32_t u = variable_of(items[3]->value.tree), v = variable_of(b->value.tree);
    if (u == 0) err(items[3], "VARIABLE NAME REQUIRED");
    if (v == 0) err(b, "VARIABLE NAME REQUIRED");
    // The two variable numbers travel in the fit's number and value fields, so each pair is told
    // apart. The fit is also listed in decl.jacobians.
    int32_t fit = fits_make_fit(D().fitlist, take(items[3]), static_cast<int16_t>(u),
                                static_cast<double>(v), kind_of(O::jelem));
    vectorn_one_more(P()->decl.jacobians, static_cast<uint16_t>(fit));
    t = fit_leaf(O::jelem, at, fit);
  } else if (c.op == O::deriv) {
    // The second argument names the variable to differentiate by. Its number goes to label 3,
    // whereas the one-argument derivative uses labels 0 and 1.
    int32_t v = variable_of(b->value.tree);
    if (v == 0) err(b, "VARIABLE NAME REQUIRED");
    t = node1(O::deriv, at, take(items[3]));
    t->dlabel[3] = static_cast<uint8_t>(v);
  } else {
    trees* args[2] = {take(items[3]), take(b)};
    t = call_node(c, args, 2);
  }
  set_tree(result, t, items[n]);
}

void rdexpr_fcall2s(parsectx& pc, ppde_item& result, ppde_item* const* items, int n) {
  rdexpr_state& st = pc.expr;
  VEM_TRACE("rdexpr_fcall2s_0");
  call c = callee(items, 2, n);
  ppde_item* s = items[5];
  trees* t = nullptr;
  if (c.op == O::volint || c.op == O::surfint) {
    if (st.symbolic_integrals) err(s, "UNIMPLEMENTED QUALIFIER");
    // The region or boundary name is handed over together with its storage: make_integral frees it
    // once the fit exists.
    t = make_integral(pc, c.op, take(items[3]), 0, s->value.text, c.at);
  } else if (c.op == O::cutint) {
    err(s, "Illegal argument");
  } else {
    trees* args[2] = {take(items[3]), trees_new_string(strings_text(s->value.text))};
    args[1]->loc = s->value.position;
    // The leaf has been built from the text by now, so the item's string can go.
    strings_free(s->value.text);
    t = call_node(c, args, 2);
  }
  set_tree(result, t, items[n]);
}

void rdexpr_fcall3(parsectx&, ppde_item& result, ppde_item* const* items, int n) {
  VEM_TRACE("rdexpr_fcall3_0");
  call c = callee(items, 3, n);
  trees* args[3] = {take(items[3]), take(items[5]), take(items[7])};
  trees* t = call_node(c, args, 3);
  // call_node sets the name reference for user functions alone; here it is set for built-ins of
  // three arguments too.
  t->ref = &c.fn->name;
  set_tree(result, t, items[n]);
}

void rdexpr_read_point(parsectx& pc, const ppde_item& point, double xyz[3]) {
  if (point_reader == nullptr) vem_fatal_here("NO POINT READER");
  point_reader(pc, point, xyz);
}

void rdexpr_valpt(parsectx& pc, ppde_item& result, ppde_item* const* items, int n) {
  VEM_TRACE("rdexpr_valpt_0");
  // Coordinates that the point reader leaves alone keep the value 0, so a point with fewer than
  // three coordinates still fills the three slots.
  double xyz[3] = {0, 0, 0};
  rdexpr_read_point(pc, *items[5], xyz);
  const textloc at = items[1]->value.position;
  trees* where = node(O::pointval, at);
  for (int k = 1; k <= 3; ++k) where->slot[k] = trees_new_real(xyz[k - 1], at);
  trees* e = simplified(pc, take(items[3]));
  // The classes are saved first because the fit list takes over the expression in the next call.
  // The new leaf gets them, since it stands for the value of that expression.
  const trees_rhsclass rhs = e->rhs_class;
  const trees_valuetag tag = e->value_tag;
  int32_t fit = fits_make_fit(D().fitlist, e, where, kind_of(O::evalop));
  trees* t = fit_leaf(O::evalop, at, fit);
  t->rhs_class = rhs;
  t->value_tag = tag;
  set_tree(result, t, items[n]);
}

void rdexpr_sumheader(parsectx&, ppde_item&, ppde_item* const*, int) {}

void rdexpr_sumend(parsectx&, ppde_item&, ppde_item* const* items, int) {
  err(items[3], "Unimplemented Function");
}

// The text of item 1 is not read here: the result must already carry it when the action runs, and
// item 3 is appended to it.
void rdexpr_sumstring(parsectx&, ppde_item& result, ppde_item* const* items, int) {
  strings_addto(result.value.text, items[3]->value.text);
  strings_free(items[3]->value.text);
  result.value.position = items[3]->value.position;
}

void rdexpr_intstring(parsectx& pc, ppde_item& result, ppde_item* const* items, int) {
  VEM_TRACE("rdexpr_intstring_0");
  // The number is cut toward zero before printing, so 3.7 gives the text 3. The buffer of 16 is
  // ample: the longest 32-bit integer needs 11 characters and the terminator.
  int32_t v = truncated(rdexpr_constize(pc, *items[3]));
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", v);
  strings_copyto(result.value.text, digits);
  result.value.position = items[4]->value.position;
}

void rdexpr_copystring(parsectx&, ppde_item& result, ppde_item* const* items, int) {
  strings_free(result.value.text);
  // The string is moved, not copied. Emptying item 2 right after leaves a single owner, and the
  // result's earlier text was freed before being overwritten.
  result.value.text = items[2]->value.text;
  items[2]->value.text = strings{};
  result.value.position = items[2]->value.position;
}

// ---- Declarations and definitions -------------------------------------------------------

namespace {
void reset_context(parsectx& pc) {
  rdexpr_state& st = pc.expr;
  rdexpr_clear_section_flags(pc);
  st.region = st.layer = 0;
}
}  // namespace

void rdexpr_titlestring(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  strings_copyto(P()->title, items[2]->value.text);
  reset_context(pc);
}

void rdexpr_startvar(parsectx&, ppde_item&, ppde_item* const* items, int) {
  // The velocities of a moving frame are declared by COORDINATES, before this section.
  if (P()->nvars > P()->nvcount[1]) err(items[1], "DUPLICATE SECTION");
}

namespace {
void declare_variable(parsectx& pc, ppde_item& result, const ppde_item* name, uint8_t scalar) {
  symtab_idrec* r = ident_of(name);
  if (!is_new(r)) {
    // A name given twice right after a misspelt heading: the heading was read as a name.
    rdpde_misheading_err(pc, name->value.position);
    err(name, "MULTIPLY DEFINED");
  }
  // The record has to be in the scope before rdexpr_newvar gives it a kind and number, and it is
  // the entered record that is passed on.
  r = enter_top(r);
  rdexpr_newvar(r, scalar, 0, name->value.position);
  result.value.ident = r;
  result.value.position = name->value.position;
}
}  // namespace

void rdexpr_newvar1(parsectx& pc, ppde_item& r, ppde_item* const* i, int) {
  declare_variable(pc, r, i[1], 0);
}
void rdexpr_scalarvar(parsectx& pc, ppde_item& r, ppde_item* const* i, int) {
  declare_variable(pc, r, i[2], 1);
}

void rdexpr_newvarrg1(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  // The bracketed forms have their numbers in items 4 and 5, the plain forms below in items 3 and
  // 4. A single number is the upper bound with 0 as the lower: 5 gives the range 0 to 5 and a span
  // of 5.
  double a = rdexpr_constize(pc, *items[4]);
  set_range(items[4], 0, a);
}
void rdexpr_newvarrg2(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  double a = rdexpr_constize(pc, *items[4]);
  double b = rdexpr_constize(pc, *items[5]);
  set_range(items[5], a, b);
}
void rdexpr_newvarex1(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  double a = rdexpr_constize(pc, *items[3]);
  set_range(items[3], 0, a);
}
void rdexpr_newvarex2(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  double a = rdexpr_constize(pc, *items[3]);
  double b = rdexpr_constize(pc, *items[4]);
  set_range(items[4], a, b);
}

void rdexpr_buggervar(parsectx&, ppde_item&, ppde_item* const*, int) {
  pde& p = *P();
  // Like the ranges, this applies to the variable declared last, and without one it does nothing.
  if (p.nvars < 1) return;
  p.decl.varorder(p.nvars) = 1;
  if (FILE* d = debug_stream()) std::fprintf(d, "SIMPLEX FORCES ORDER(%d)=%d\n", p.nvars, 1);
}

void rdexpr_errwtvar(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  pde& p = *P();
  // The weight is folded before the test for a variable, so an expression that is not constant is
  // reported in either case.
  double w = rdexpr_constize(pc, *items[4]);
  if (p.nvars < 1) return;
  p.varvec.errweight(p.nvars) = w;
  if (FILE* d = debug_stream()) std::fprintf(d, "ERRWT VAR %d = %g\n", p.nvars, w);
}

void rdexpr_endvar(parsectx&, ppde_item&, ppde_item* const*, int) {}

void rdexpr_startdef(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  // Coordinates are built before the first definition is read, so that expressions in the section
  // can name them. The heading's position serves for a clash of names.
  rdexpr_build_coords(pc, P(), items[1]->value.position);
  reset_context(pc);
}

void rdexpr_declare(parsectx& pc, ppde_item& result, ppde_item* const* items, int) {
  rdexpr_state& st = pc.expr;
  VEM_TRACE("rdexpr_declare_0");
  symtab_idrec* r = ident_of(items[1]);
  if (st.region != 0 || st.layer != 0) err(items[1], "BAD DEFINITION");
  if (!is_new(r)) err(items[1], "MULTIPLY DEFINED");
  int32_t number = 0;
  symtab_idrec* e = new_parameter(r, K::paramnam, number);
  trees* undef = node(O::undef, items[1]->value.position);
  params_define_param(D().parameters, number, 0, 0, undef);
  // The parameter list and the record both point at this one leaf. rdexpr_define_name therefore
  // replaces e->value as well when the real definition arrives.
  e->value = undef;
  e->flag = 1;  // declared: a later definition takes the place of the undef leaf
  result.value.ident = e;
}

void rdexpr_define_name(parsectx& pc, ppde_item& result, ppde_item& name, ppde_item& expression) {
  rdexpr_state& st = pc.expr;
  VEM_TRACE("rdexpr_define_name_0");
  trees* t = simplified(pc, take(&expression));
  expression.value.tree = t;  // kept by the item until a record takes it
  symtab_idrec* r = nullptr;
  int32_t number = 0;
  // A global definition has three outcomes: an unknown name makes a new parameter, a declared one
  // gives up its flag and keeps its number, and anything else is a duplicate. With the flag
  // cleared, a second definition is refused.
  if (st.region == 0 && st.layer == 0) {
    r = resolved(ident_of(&name));
    if (r->kind == K::nullid) {
      r = new_parameter(r, K::paramnam, number);
    } else if (r->kind == K::paramnam && r->flag != 0) {
      r->flag = 0;
      number = r->number;
    } else {
      err(&name, "MULTIPLY DEFINED");
    }
  } else {
    r = regional_parameter(&name, K::paramnam);
    number = r->number;
  }
  // The item lets go just before the tree is handed to the parameter list, which keeps the rule
  // that a tree has one owner.
  expression.value.tree = nullptr;
  define_in_context(pc, &name, number, t);
  r->value = t;
  note_errlim(r);
  result.value.ident = r;
  result.value.tree = nullptr;
  result.value.position = expression.value.position;
}

void rdexpr_define(parsectx& pc, ppde_item& result, ppde_item* const* items, int) {
  rdexpr_define_name(pc, result, *items[1], *items[3]);
}

void rdexpr_deffunc(parsectx& pc, ppde_item& result, ppde_item* const* items, int) {
  rdexpr_state& st = pc.expr;
  VEM_TRACE("rdexpr_deffunc_0");
  symtab_idrec* r = resolved(ident_of(items[1]));
  // Inside a region or layer the function must exist already, and just its body is added. Globally
  // the name must be new and is entered here, before the arguments get their scope.
  if (st.region != 0 || st.layer != 0) {
    regional_parameter(items[1], K::fparamnam);
  } else if (r->kind != K::nullid) {
    err(items[1], "MULTIPLY DEFINED");
  } else {
    int32_t number = 0;
    r = new_parameter(r, K::fparamnam, number);
  }
  // The function being defined is carried in the parse state until end_function clears it. There
  // is one such place, so a definition has to end before the next begins.
  st.function = r;
  st.argcount = 0;
  result.value.ident = r;
  open_scope();
}

namespace {
void formal_argument(parsectx& pc, const ppde_item* name) {
  rdexpr_state& st = pc.expr;
  symtab_idrec* r = ident_of(name);
  symtab& t = ids();
  // The search covers the innermost scope alone: an argument may hide a global name of the same
  // spelling, but two arguments may not share one.
  if (symtab_lookupid(t.root(t.count), r->name, r->hash) != nullptr) err(name, "MULTIPLY DEFINED");
  // The item's record may belong to the hidden outer name, so the argument gets a record of its
  // own. Its number is its place in the list, and that is what a fargop leaf in the body refers
  // to.
  symtab_idrec* a = enter_top(symtab_newidrec(r->name, r->hash));
  symtab_defineid(a, K::fargnam, ++st.argcount, 0, 0, nullptr);
}

// The body of a function ends its argument scope.
void end_function(parsectx& pc, ppde_item& result, const ppde_item* body) {
  rdexpr_state& st = pc.expr;
  // The argument records are freed here. The body does not need them any longer, since its leaves
  // hold argument numbers and no name references.
  close_scope(pc);
  st.argcount = 0;
  result.value.ident = st.function;
  result.value.tree = nullptr;
  result.value.position = body->value.position;
  st.function = nullptr;
}

symtab_idrec* defined_function(parsectx& pc, const ppde_item* at) {
  rdexpr_state& st = pc.expr;
  if (st.function == nullptr) vem_fatal_text("NO FUNCTION BEING DEFINED");
  if (st.function->kind == K::fparamnam && st.region == 0 && st.layer == 0 &&
      params_find_param_def(D().parameters, st.function->number, 0, 0) != nullptr)
    err(at, "BAD DEFINITION");
  return st.function;
}
}  // namespace

void rdexpr_defarg1(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  formal_argument(pc, items[2]);
}
void rdexpr_defarg2(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  formal_argument(pc, items[3]);
}

void rdexpr_lastarg(parsectx& pc, ppde_item&, ppde_item* const*, int) {
  rdexpr_state& st = pc.expr;
  if (st.function == nullptr) return;
  // The mask permits exactly the declared count. Two arguments set bit 29, so callee refuses a
  // call with one or three.
  st.function->argmask = arg_bit(st.argcount);
  // The evaluator takes the arguments one by one: they are never packed into a vector.
  st.function->vectorargs = 0;
}

void rdexpr_fdefine(parsectx& pc, ppde_item& result, ppde_item* const* items, int) {
  VEM_TRACE("rdexpr_fdefine_0");
  symtab_idrec* f = defined_function(pc, items[3]);
  trees* t = simplified(pc, take(items[3]));
  define_in_context(pc, items[1], f->number, t);
  f->value = t;
  end_function(pc, result, items[3]);
}

void rdexpr_sdefine(parsectx& pc, ppde_item& result, ppde_item* const* items, int) {
  rdexpr_state& st = pc.expr;
  VEM_TRACE("rdexpr_sdefine_0");
  symtab_idrec* f = defined_function(pc, items[3]);
  params_define_string_param(D().parameters, f->number, st.region, st.layer, items[3]->value.text);
  f->kind = K::strfuncnam;
  end_function(pc, result, items[3]);
}

void rdexpr_stage1(parsectx& pc, ppde_item& result, ppde_item* const* items, int) {
  rdexpr_state& st = pc.expr;
  VEM_TRACE("rdexpr_stage1_0");
  symtab_idrec* r = ident_of(items[1]);
  if (st.region != 0 || st.layer != 0) err(items[1], "CONSTRUCT NOT ALLOWED HERE.");
  if (!is_new(r)) err(items[1], "MULTIPLY DEFINED");
  // Item 5 is the first stage's value. It may vary, as it is simplified but not folded to a
  // number.
  trees* t = simplified(pc, take(items[5]));
  int32_t number = 0;
  symtab_idrec* e = new_parameter(r, K::sparamnam, number);
  params_define_param(D().parameters, number, 0, 0, t);
  e->value = t;
  st.stage_first = number;
  st.stage_count = 1;
  result.value.ident = e;
  result.value.position = items[5]->value.position;
}

// A further stage adds a record to the parameter list and no entry to the symbol table. The name
// keeps the number of its first stage, from which the others are reached.
void rdexpr_stage2(parsectx& pc, ppde_item& result, ppde_item* const* items, int) {
  rdexpr_state& st = pc.expr;
  VEM_TRACE("rdexpr_stage2_0");
  trees* t = simplified(pc, take(items[3]));
  const symtab_idrec* e = ident_of(items[1]);
  params& list = D().parameters;
  int32_t number = params_new_param(list, e->name);
  // Stage k of the parameter is the record k - 1 after its first.
  VEM_ASSERT(number == st.stage_first + st.stage_count, "stage values are consecutive records");
  params_define_param(list, number, 0, 0, t);
  ++st.stage_count;
  result.value.position = items[3]->value.position;
}

// Production 105 passes the list as item 1, the STAGED form of SELECT as item 2.
void rdexpr_stagex(parsectx& pc, ppde_item& result, ppde_item* const* items, int n) {
  rdexpr_state& st = pc.expr;
  VEM_TRACE("rdexpr_stagex_0");
  pde& p = *P();
  const ppde_item* close = items[n];
  // The first staged list sets the number of stages for the problem. After a list of 3, one of 2
  // is an error, while one of 4 passes and the problem stays at 3 stages.
  if (p.stages == 0)
    p.stages = static_cast<uint16_t>(st.stage_count);
  else if (st.stage_count < p.stages)
    err(close, "NOT ENOUGH STAGE VALUES.");
  result.value.ident = items[n - 1]->value.ident;
  result.value.position = close->value.position;
}

void rdexpr_array1(parsectx& pc, ppde_item& result, ppde_item* const* items, int) {
  rdexpr_state& st = pc.expr;
  VEM_TRACE("rdexpr_array1_0");
  symtab_idrec* r = ident_of(items[1]);
  if (st.region != 0 || st.layer != 0) err(items[1], "CONSTRUCT NOT ALLOWED HERE.");
  if (!is_new(r)) err(items[1], "MULTIPLY DEFINED");
  // Array elements are numbers, not trees: each is folded as it is read, so coordinates, variables
  // and staged values are refused.
  double v = rdexpr_constize(pc, *items[5]);
  int32_t number = arys_new_array(D().arrays, r->name);
  arys_define_array(D().arrays, number, v);
  symtab_idrec* e = enter_global(r);
  symtab_defineid(e, K::arraynam, number, 0, 0, nullptr);
  result.value.ident = e;
}

void rdexpr_array2(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  double v = rdexpr_constize(pc, *items[3]);
  // The array's number is reached through the identifier that rdexpr_array1 left in its result,
  // which becomes item 1 of the growing list.
  arys_next_array(D().arrays, ident_of(items[1])->number, v);
}

void rdexpr_arrayx(parsectx&, ppde_item&, ppde_item* const*, int) {}

// ---- Initial values, equations and constraints ------------------------------------------

void rdexpr_startiv(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  rdexpr_build_coords(pc, P(), items[1]->value.position);
  rdexpr_clear_section_flags(pc);
}

void rdexpr_startiniteq(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  rdexpr_build_coords(pc, P(), items[1]->value.position);
  rdexpr_clear_section_flags(pc);
  // The initial equations go to a table of their own, with a number list of their own, so they can
  // repeat the numbers of the main equations.
  equations_table(pc, D().equations2, true);
}

void rdexpr_initial(parsectx&, ppde_item&, ppde_item* const* items, int) {
  int32_t v = variable_number(items[1]);
  eqns_define_initial(D().initials, v, take(items[3]));
}

void rdexpr_starteq(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  rdexpr_state& st = pc.expr;
  rdexpr_build_coords(pc, P(), items[1]->value.position);
  rdexpr_clear_section_flags(pc);
  // This must follow the clearing of the flags, which resets it. While it is set, upfactor is
  // allowed in expressions.
  st.in_equations = true;
  if (D().equations.count > 0) err(items[1], "DUPLICATE SECTION");
  equations_table(pc, D().equations, false);
}

// No solution driver solves groups of equations one after the other: THEN is refused.
void rdexpr_groupeq(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  rdexpr_state& st = pc.expr;
  st.time_derivative = false;
  st.eqnum = 0;
  st.in_equations = false;
  err(items[2], "Equation groups (THEN) are not supported: give all equations in one group");
}

void rdexpr_equation(parsectx& pc, ppde_item& result, ppde_item* const* items, int) {
  rdexpr_state& st = pc.expr;
  VEM_TRACE("rdexpr_equation_0");
  if (P()->decl.tagged != 0) err(items[1], "Equations Must be tagged with '<variable>:'");
  if (st.table == nullptr) vem_fatal_here("NO EQUATION TABLE");
  // The next number no equation of the group has taken, so tagged and untagged equations
  // mix in any order.
  const vectorn& taken = st.initial_table ? P()->decl.ieqnlist : P()->decl.eqnlist;
  // If equations tagged with variables 1 and 2 have been read and the counter is at 0, it passes
  // over both and this equation becomes number 3.
  int32_t number = ++st.eqnum;
  while (number <= taken.length && taken(number) != 0) number = ++st.eqnum;
  define_equation(pc, items[1], number, equation_tree(items[1], items[2]));
  // Cleared after define_equation has read it, so that a time derivative in one equation does not
  // mark the next one.
  st.time_derivative = false;
  result.value.position = items[2]->value.position;
}

void rdexpr_equation2(parsectx& pc, ppde_item& result, ppde_item* const* items, int) {
  rdexpr_state& st = pc.expr;
  VEM_TRACE("rdexpr_equation2_0");
  // A tagged equation takes the number of its variable. The counter is left alone, because
  // rdexpr_equation skips numbers already in use.
  int32_t number = variable_number(items[1]);
  if (st.table == nullptr) vem_fatal_here("NO EQUATION TABLE");
  define_equation(pc, items[1], number, equation_tree(items[3], items[4]));
  st.time_derivative = false;
  result.value.position = items[4]->value.position;
}

void rdexpr_eqnum(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  rdexpr_state& st = pc.expr;
  st.in_equations = false;
  // The test runs when the section is complete: each variable needs one equation, and duplicate
  // numbers were refused on the way, so comparing the counts is enough here.
  if (D().equations.count != P()->nvars) err(items[1], "WRONG NUMBER OF EQUATIONS");
}

void rdexpr_eqnum1(parsectx& pc, ppde_item& r, ppde_item* const* i, int n) {
  rdexpr_eqnum(pc, r, i, n);
}

void rdexpr_startconstraint(parsectx& pc, ppde_item&, ppde_item* const*, int) {
  rdexpr_state& st = pc.expr;
  st.in_equations = false;
  // From here volume integrals stay symbolic until rdexpr_clear_section_flags runs at the start of
  // a later section.
  st.symbolic_integrals = true;
}

namespace {
void constraint(ppde_item* left, ppde_item* right) {
  const trees* l = left->value.tree;
  // The top node of the left side itself must be the integral. A constraint of integral(u) = 5 is
  // stored as integral(u) - 5, but 2*integral(u) = 5 is refused because its top node is a product.
  if (l == nullptr || l->opcode != O::integral) err(left, "INTEGRAL CONSTRAINTS ONLY");
  constrn& list = D().constraints;
  int32_t c = constrn_new_constraint(list);
  constrn_define_constraint(list, c, equation_tree(left, right));
}
}  // namespace

void rdexpr_constraint1(parsectx&, ppde_item&, ppde_item* const* items, int) {
  constraint(items[2], items[3]);
}
void rdexpr_constraint2(parsectx&, ppde_item&, ppde_item* const* items, int) {
  constraint(items[3], items[4]);
}

namespace {
// Shared by the two resolve forms and the front. Item e is the expression, second the weight or
// front value or null, and the kind tells the fits apart. The fit's number is listed in
// resolvefits and returned as an integer, since the trees now belong to the fit list.
void resolver(parsectx& pc, ppde_item& result, ppde_item* e, ppde_item* second, uint8_t kind) {
  trees* t = simplified(pc, take(e));
  trees* w = second != nullptr ? take(second) : nullptr;
  int32_t fit = fits_make_fit(D().fitlist, t, w, kind);
  vectorn_one_more(P()->decl.resolvefits, static_cast<uint16_t>(fit));
  result.value.integer = fit;
  result.value.tree = nullptr;
}
}  // namespace

void rdexpr_resolve1(parsectx& pc, ppde_item& r, ppde_item* const* i, int) {
  resolver(pc, r, i[2], nullptr, rdexpr_fit_resolve);
}
void rdexpr_resolvewt(parsectx& pc, ppde_item& r, ppde_item* const* i, int) {
  resolver(pc, r, i[2], i[4], rdexpr_fit_resolve);
}
void rdexpr_frontdef(parsectx& pc, ppde_item& r, ppde_item* const* i, int) {
  resolver(pc, r, i[2], i[4], rdexpr_fit_front);
}

// ---- Loops ------------------------------------------------------------------------------

void rdexpr_repeater(parsectx& pc, ppde_item& r, ppde_item* const* i, int) {
  repeat(pc, r, i, i[4], i[6], nullptr);
}
// Here BY stands before TO, so the end is item 8 and the step item 6. The form below has them the
// other way round; repeat takes them as start, end, step.
void rdexpr_repeatbyto(parsectx& pc, ppde_item& r, ppde_item* const* i, int) {
  repeat(pc, r, i, i[4], i[8], i[6]);
}
void rdexpr_repeattoby(parsectx& pc, ppde_item& r, ppde_item* const* i, int) {
  repeat(pc, r, i, i[4], i[6], i[8]);
}

void rdexpr_endrepeat(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  rdexpr_state& st = pc.expr;
  VEM_TRACE("rdexpr_endrepeat_0");
  forloops& loops = D().loops;
  if (loops.depth < 1) err(items[1], "Unmatched ENDFOR");
  VEM_ASSERT(ppde_pending(pc) == nullptr, "ENDFOR is reduced before anything after it is read");
  forloops_rec& loop = loops.at(loops.depth);
  // The loop record holds the current value, the end as second and the step as third.
  loop.value += loop.third;
  // A positive step runs up to and including the end, a negative one down to it. From 1 to 3 by 1
  // the body is read with 1, 2 and 3, and at 4 the loop ends. The test stands at the end of the
  // body, so the body is read at least once.
  bool again = loop.third > 0 ? loop.value <= loop.second : loop.value >= loop.second;
  if (again) {
    // For another pass the reader goes back to the mark taken at FOR. The loop record and its
    // scope stay open, so the loop variable keeps its entry and yields the new value.
    if (!rdpde_rewind(pc, st.loops[loops.depth - 1]))
      err(items[1],
          "ENDFOR must stand in the file and include level where its FOR began, "
          "outside macro text");
    return;
  }
  // The loop and its scope end together, which keeps the numbers of the enclosing loop variables
  // in step with the depth.
  forloops_pop(loops);
  close_scope(pc);
}
