// trees: node pools, node operations, tree vectors, equality, labels and tree pictures.
// Recursive walks run in untraced helpers so that deep trees do not fill the name stack.
#include "symbolic/trees.h"

#include <cstring>

#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

// ---- The operator table -----------------------------------------------------------------

namespace {
constexpr trees_group L = trees_group::leafop, U = trees_group::unop, B = trees_group::binop,
                      I = trees_group::integrop, D = trees_group::derivop,
                      C = trees_group::complexop, V = trees_group::vectorop,
                      W = trees_group::weirdop;

// Copies at most ten characters and no closing zero. A full-length name such as stageparam
// therefore relies on the longer buffers of trees_opname for its end.
constexpr trees_oprow row(uint8_t nargs, trees_group g, uint8_t comm, const char* name) {
  trees_oprow r{nargs, g, comm, {}};
  for (int i = 0; i < 10 && name[i] != 0; ++i) r.name[i] = name[i];
  return r;
}
}  // namespace

// The commutative flag marks the operators whose operands may be exchanged in comparisons
// and rewrites; the remainder MOD is not among them.
const trees_oprow trees_optable[trees_opcount] = {
    row(0, L, 0, "undef"),
    row(0, L, 0, "realzero"),
    row(0, L, 0, "realval"),
    row(0, L, 0, "xcoord"),
    row(0, L, 0, "ycoord"),
    row(0, L, 0, "zcoord"),
    row(0, L, 0, "tcoord"),
    row(0, L, 0, "varble"),
    row(0, L, 0, "vardot"),
    row(0, L, 0, "eigvec"),
    row(0, L, 0, "param"),
    row(0, L, 0, "stageparam"),
    row(0, L, 0, "stageval"),
    row(0, L, 0, "fargop"),
    row(0, L, 0, "voljac"),
    row(0, L, 0, "lambda"),
    row(0, L, 0, "febasis"),
    row(0, L, 0, "treestring"),
    row(0, L, 0, "tableval"),
    row(0, L, 0, "xferval"),
    row(0, L, 0, "fitfun"),
    row(0, L, 0, "savefun"),
    row(0, L, 0, "partfun"),
    row(0, L, 0, "globalmin"),
    row(0, L, 0, "globalmax"),
    row(0, L, 0, "volint"),
    row(0, L, 0, "surfint"),
    row(0, L, 0, "cutint"),
    row(0, L, 0, "minspot"),
    row(0, L, 0, "maxspot"),
    row(0, L, 0, "jelem"),
    row(0, L, 0, "deltat"),
    row(0, L, 0, "evalop"),
    // 33
    row(1, U, 0, "negateop"),
    row(1, U, 0, "intpower"),
    row(1, U, 0, "square"),
    row(1, U, 0, "sqrt"),
    row(1, U, 0, "absf"),
    row(1, U, 0, "acosf"),
    row(1, U, 0, "asinf"),
    row(1, U, 0, "atanf"),
    row(1, U, 0, "besjf"),
    row(1, U, 0, "besyf"),
    row(1, U, 0, "cosf"),
    row(1, U, 0, "coshf"),
    row(1, U, 0, "erfcf"),
    row(1, U, 0, "erff"),
    row(1, U, 0, "expf"),
    row(1, U, 0, "log10"),
    row(1, U, 0, "logf"),
    row(1, U, 0, "recipf"),
    row(1, U, 0, "signf"),
    row(1, U, 0, "sinf"),
    row(1, U, 0, "sinhf"),
    row(1, U, 0, "tanf"),
    row(1, U, 0, "tanhf"),
    row(1, U, 0, "ustepf"),
    row(1, U, 0, "upfactor"),
    row(1, U, 0, "lognot"),
    row(1, U, 0, "passive"),
    row(1, U, 0, "gamma"),
    row(1, U, 0, "eifun"),
    row(1, U, 0, "gammai"),
    row(1, U, 0, "expint"),
    // 64
    row(2, B, 1, "addop"),
    row(2, B, 0, "subop"),
    row(2, B, 1, "mulop"),
    row(2, B, 0, "divop"),
    row(2, B, 0, "modf"),
    row(2, B, 0, "powerop"),
    row(2, B, 0, "atan2f"),
    row(2, B, 1, "minf"),
    row(2, B, 1, "maxf"),
    row(2, B, 0, "urampf"),
    row(2, B, 0, "upulsef"),
    row(2, B, 0, "ltnop"),
    row(2, B, 0, "leqop"),
    row(2, B, 1, "equop"),
    row(2, B, 1, "neqop"),
    row(2, B, 0, "geqop"),
    row(2, B, 0, "gtrop"),
    row(2, B, 0, "logor"),
    row(2, B, 0, "logand"),
    // 83
    row(1, I, 0, "integral"),
    row(1, I, 0, "bintegral"),
    row(1, D, 0, "deriv"),
    row(1, D, 0, "vdiv"),
    row(1, D, 0, "grad"),
    row(1, D, 0, "vcurl"),
    row(1, D, 0, "scurl"),
    row(1, D, 0, "del2"),
    row(0, C, 0, "complex0"),
    row(2, C, 0, "complexf"),
    row(1, C, 0, "clength"),
    row(1, C, 0, "creal"),
    row(1, C, 0, "cimag"),
    row(1, C, 0, "cexpf"),
    // 97
    row(0, V, 0, "nullvec"),
    row(2, V, 0, "vector"),
    row(2, V, 1, "vdot"),
    row(2, V, 0, "vcross"),
    row(1, V, 0, "vlength"),
    row(1, V, 0, "vlength2"),
    row(1, V, 0, "vxcomp"),
    row(1, V, 0, "vycomp"),
    row(1, V, 0, "vzcomp"),
    row(1, V, 0, "vncomp"),
    row(1, V, 0, "vtcomp"),
    // 108
    row(3, W, 0, "ifthen"),
    row(3, W, 0, "pointvec"),
    row(3, W, 0, "pointval"),
    row(2, W, 0, "fparam"),
    row(1, W, 0, "subdef"),
    row(0, W, 0, "subref"),
    row(2, W, 0, "kkkrhs"),
    row(2, W, 0, "kkktime"),
    row(3, W, 0, "kkkord"),
    row(3, W, 0, "kkkxyz"),
    row(0, W, 0, "lastop"),
};

// The table is indexed by opcode, so its rows must stand in the order of the enumeration. These
// checks pin the first opcode of several groups and the last one; an operator added on one side
// alone stops the build.
static_assert(static_cast<int>(trees_op::lastop) == trees_opcount - 1);
static_assert(static_cast<int>(trees_op::negateop) == 33);
static_assert(static_cast<int>(trees_op::addop) == 64);
static_assert(static_cast<int>(trees_op::integral) == 83);
static_assert(static_cast<int>(trees_op::complex0) == 91);
static_assert(static_cast<int>(trees_op::nullvec) == 97);
static_assert(static_cast<int>(trees_op::ifthen) == 108);

// Each name is copied on its first request into an eleven-byte static buffer, whose last byte
// stays zero. The returned pointer remains valid for the whole run and must not be freed.
const char* trees_opname(trees_op op) {
  static char names[trees_opcount][11];
  int k = static_cast<int>(op);
  if (k >= static_cast<int>(trees_op::lastop)) return "BAD OPCODE";
  if (names[k][0] == 0) std::memcpy(names[k], trees_optable[k].name, 10);
  return names[k];
}

// The closing entry lastop counts as bad too, although it has a row. Callers test this before they
// trust the group or operands of a node.
static bool bad_opcode(const trees* t) { return t->opcode >= trees_op::lastop; }

// ---- Node pools -------------------------------------------------------------------------

static trees_pool default_pool;
// Never null: new nodes go to this pool, while releasing a node follows the pool stored in the
// node.
static trees_pool* current_pool = &default_pool;
static int64_t live_total = 0;
// Incremented before use, so the first node gets serial 1. The printing functions show it to
// identify a node.
static uint64_t last_serial = 0;

// The previous pool is not returned. A caller that wants to go back to it must ask
// trees_pool_current before the switch.
void trees_pool_use(trees_pool* pool) { current_pool = pool != nullptr ? pool : &default_pool; }
trees_pool* trees_pool_current() { return current_pool; }
trees_pool* trees_pool_default() { return &default_pool; }
int64_t trees_live_count() { return live_total; }

// Puts a new node at the head of the current pool's list. Fields not set here keep what
// vem_block_take left in them; pool_prev is one of these, and the second assertion needs it to be
// null for a first node.
static trees* node_alloc() {
  trees* t;
  vem_block_take(t, 1);
  t->serial = ++last_serial;
  trees_pool* p = current_pool;
  VEM_ASSERT(p->live >= 0 && (p->first == nullptr) == (p->live == 0),
             "a pool's live count matches its list");
  VEM_ASSERT(p->first == nullptr || p->first->pool_prev == nullptr,
             "a pool's first node has no predecessor");
  t->pool = p;
  t->pool_next = p->first;
  if (p->first != nullptr) p->first->pool_prev = t;
  p->first = t;
  ++p->live;
  ++live_total;
  return t;
}

// Unlinks and frees one node; its children and payload are the caller's.
static void node_release(trees* t) {
  // The node's own pool is used, so a node can be freed while another pool is current.
  trees_pool* p = t->pool;
  VEM_ASSERT(p != nullptr && p->live > 0 && live_total > 0,
             "a node is released from a pool that counts it");
  VEM_ASSERT(t->pool_prev != nullptr ? t->pool_prev->pool_next == t : p->first == t,
             "a node is linked into the pool it names");
  VEM_ASSERT(t->pool_next == nullptr || t->pool_next->pool_prev == t,
             "a node's successor links back to it");
  // A node without a predecessor is the head, and the pool then starts at its successor. With the
  // list C, B, A, releasing B links C to A, and releasing C makes B the first.
  if (t->pool_prev != nullptr)
    t->pool_prev->pool_next = t->pool_next;
  else
    p->first = t->pool_next;
  if (t->pool_next != nullptr) t->pool_next->pool_prev = t->pool_prev;
  --p->live;
  --live_total;
  vem_block_drop(t, 1);
}

// Frees by the pool's list and not by child links, so nodes cut off from their tree go as well and
// a node with several references goes once. The pool object itself stays usable and empty.
void trees_pool_release(trees_pool* pool) {
  VEM_TRACE("trees_pool_release_0");
  if (pool == nullptr) return;
  while (pool->first != nullptr) {
    trees* t = pool->first;
    // The text of a string leaf is storage of its own and would not go with the node's block.
    if (t->opcode == trees_op::treestring) strings_free(t->text);
    node_release(t);
  }
}

// Splices the whole list of one pool in front of the other. Moving three nodes into a pool of two
// leaves five there, the moved ones first and in their old order. The total of live nodes does not
// change.
void trees_pool_move(trees_pool* from, trees_pool* into) {
  VEM_TRACE("trees_pool_move_0");
  // Moving a pool into itself has to be ruled out: linking the last node to the first would close
  // the list into a ring.
  if (from == nullptr || into == nullptr || from == into || from->first == nullptr) return;
  trees* last = nullptr;
  for (trees* t = from->first; t != nullptr; t = t->pool_next) {
    // Every moved node must name its new pool, since node_release unlinks and counts through that
    // field.
    t->pool = into;
    last = t;
  }
  last->pool_next = into->first;
  if (into->first != nullptr) into->first->pool_prev = last;
  into->first = from->first;
  into->live += from->live;
  from->first = nullptr;
  from->live = 0;
}

// ---- Nodes ------------------------------------------------------------------------------

[[noreturn]] static void traptree() {
  VEM_TRACE("traptree");
  vem_fatal_text("INVALID TREE ADDRESS");
}

// Opcode, group and operand count change together, so they agree with the table. Slots, labels,
// index and class bytes are left alone. The range is tested first because the opcode indexes the
// table.
static void set_opcode(trees* t, trees_op opcode) {
  if (static_cast<int>(opcode) >= trees_opcount) vem_fatal_text("BAD OPCODE");
  const trees_oprow& r = trees_row(opcode);
  t->opcode = opcode;
  t->group = r.group;
  t->nargs = r.nargs;
}

// The operand slots are for the caller to fill, and the node has no position unless the other form
// is used.
trees* trees_new(trees_op opcode) {
  VEM_TRACE("trees_new_0");
  trees* t = node_alloc();
  set_opcode(t, opcode);
  return t;
}

trees* trees_new(trees_op opcode, const textloc& position) {
  VEM_TRACE("trees_new_1");
  trees* t = node_alloc();
  set_opcode(t, opcode);
  t->loc = position;
  return t;
}

// A zero stays a realval here, whereas trees_replace turns it into realzero. Comparison treats the
// two as different, because their opcodes differ.
trees* trees_new_real(double value) {
  VEM_TRACE("trees_new_real_0");
  trees* t = node_alloc();
  set_opcode(t, trees_op::realval);
  t->value = value;
  return t;
}

trees* trees_new_real(double value, const textloc& position) {
  VEM_TRACE("trees_new_real_1");
  trees* t = node_alloc();
  set_opcode(t, trees_op::realval);
  t->value = value;
  t->loc = position;
  return t;
}

trees* trees_new_string(const char* text) {
  VEM_TRACE("trees_new_string_0");
  trees* t = node_alloc();
  set_opcode(t, trees_op::treestring);
  // The leaf holds its own copy of the text, which is released together with the leaf.
  strings_copyto(t->text, text);
  return t;
}

// Frees children before their parent. A subref is not followed, because its first slot points at a
// definition that belongs elsewhere in the tree. Slots beyond nargs are not visited, so a node
// changed to an operator with fewer operands must hand over the surplus child first, as
// mutate_kkkord does.
static void free_walk(trees* t) {
  if (t->opcode != trees_op::subref) {
    for (int k = 1; k <= t->nargs && k <= 3; ++k) {
      if (t->slot[k] != nullptr) free_walk(t->slot[k]);
      t->slot[k] = nullptr;
    }
    if (t->opcode == trees_op::treestring) strings_free(t->text);
  }
  node_release(t);
}

// Returns null so that a caller can free and clear a slot in one statement, as
// treemods_component_sum does with its third slot.
trees* trees_free(trees* tree) {
  VEM_TRACE("trees_free_0");
  if (tree != nullptr) free_walk(tree);
  return nullptr;
}

// The node keeps its opcode and operand count with empty slots, ready to be filled again. For a
// subref nothing happens, since the definition is not its own.
void trees_free_leaves(trees* node) {
  VEM_TRACE("trees_free_leaves_0");
  if (node == nullptr || node->opcode == trees_op::subref) return;
  for (int k = 1; k <= node->nargs && k <= 3; ++k) {
    if (node->slot[k] != nullptr) free_walk(node->slot[k]);
    node->slot[k] = nullptr;
  }
}

// A string leaf's text is no child: it goes with the leaf.
void trees_free_node(trees* node) {
  VEM_TRACE("trees_free_node_0");
  if (node == nullptr) return;
  if (node->opcode == trees_op::treestring) strings_free(node->text);
  // Children are neither freed nor cleared. The caller must have given them to another node or
  // hold pointers to them, as treemods_segregate_coord does once it has passed on both operands.
  node_release(node);
}

// Builds a parent with the child in slot 1; a second operand is the caller's to add. The
// derivative label is not inherited, which is why split_through copies it by hand.
trees* trees_insert(trees* child, trees_op opcode) {
  VEM_TRACE("trees_insert_0");
  trees* t = node_alloc();
  set_opcode(t, opcode);
  t->slot[1] = child;
  // An empty slot may be wrapped as well. The new node then has no classes or position to take
  // over, and accumulate sets the position itself in that case.
  if (child != nullptr) {
    t->rhs_class = child->rhs_class;
    t->time_class = child->time_class;
    t->order_class = child->order_class;
    t->value_tag = child->value_tag;
    t->loc = child->loc;
  }
  return t;
}

// Children stay in place, but nargs returns to the table's value. A vector that had three
// components must have its count set again, and a third child is out of reach once the node is an
// addop.
void trees_modify(trees* node, trees_op opcode) {
  VEM_TRACE("trees_modify_0");
  set_opcode(node, opcode);
}

// Copies the whole node byte for byte and then repairs what must not be shared: the list links,
// the serial number and any text. Recursion gives each child slot a copy of its own.
static trees* copy_walk(const trees* s) {
  trees* t = node_alloc();
  // These fields belong to the new node's place in its pool, and the block copy below overwrites
  // them with those of the source.
  trees_pool* pool = t->pool;
  trees* prev = t->pool_prev;
  trees* next = t->pool_next;
  uint64_t serial = t->serial;
  std::memcpy(static_cast<void*>(t), s, sizeof(trees));
  // The links are restored before any child is copied. The first child's allocation writes to
  // pool_prev of the pool's first node, which is this one, and restoring later would lose that
  // link.
  t->pool = pool;
  t->pool_prev = prev;
  t->pool_next = next;
  t->serial = serial;
  if (s->opcode == trees_op::treestring) {
    // The block copy left a handle to the source's text. It is reset first, so that the string
    // copy makes new storage and leaves the source's alone.
    t->text = strings{};
    strings_copyto(t->text, s->text);
  } else if (s->opcode != trees_op::subref) {
    // For a subref this step is skipped, and the copied pointer still names the same definition.
    for (int k = 1; k <= s->nargs && k <= 3; ++k)
      if (s->slot[k] != nullptr) t->slot[k] = copy_walk(s->slot[k]);
  }
  return t;
}

// The copy is made in the current pool, whichever pool the source lives in.
trees* trees_copy(const trees* tree) {
  VEM_TRACE("trees_copy_0");
  return tree != nullptr ? copy_walk(tree) : nullptr;
}

// Changes the node in place, so a parent's pointer to it stays valid. Operands and text are freed,
// while class bytes and position remain as they were.
void trees_replace(trees* node, double value) {
  VEM_TRACE("trees_replace_0");
  if (node == nullptr) traptree();
  if (node->opcode == trees_op::treestring) {
    strings_free(node->text);
  } else if (node->opcode != trees_op::subref) {
    for (int k = 1; k <= node->nargs && k <= 3; ++k) {
      if (node->slot[k] != nullptr) free_walk(node->slot[k]);
      node->slot[k] = nullptr;
    }
  }
  // A leaf's payload may lie in the same storage as the slots. They are cleared first and the
  // value written last, or the value could be wiped.
  node->slot = trees_slots{};
  node->nargs = 0;
  node->group = trees_group::leafop;
  std::memset(node->dlabel, 0, sizeof node->dlabel);
  // Zero gets an opcode of its own, so later passes can recognise it without looking at the value.
  node->opcode = value == 0 ? trees_op::realzero : trees_op::realval;
  node->value = value;
}

// Replaces a node by one of its operands: the others are freed with their subtrees, then the node.
// The caller must store the result where the node was. It can be null if the chosen slot was
// empty.
trees* trees_select_leaf(trees* node, int k) {
  VEM_TRACE("trees_select_leaf_0");
  // The selected operand must exist by count. An index outside 1 to nargs is fatal and not
  // answered with null.
  if (node == nullptr || k < 1 || k > node->nargs || k > 3) traptree();
  trees* keep = node->slot[k];
  for (int j = 1; j <= node->nargs && j <= 3; ++j)
    if (j != k && node->slot[j] != nullptr) free_walk(node->slot[j]);
  node_release(node);
  return keep;
}

// op(A, b(B1, B2, B3)) -> b(op(A, B1), op(A', B2), op(A'', B3)); node becomes op(A, B1).
// b must have children: a leaf's slots may hold its payload.
trees* trees_distribute_left(trees* node) {
  VEM_TRACE("trees_distribute_left_0");
  if (node == nullptr || node->slot[2] == nullptr || node->slot[2]->nargs == 0) traptree();
  trees* a = node->slot[1];
  trees* b = node->slot[2];
  // The node is reused for the first term and keeps the original A; later terms get copies. So 2 *
  // kkkord(U, V, W) becomes kkkord(2*U, 2*V, 2*W) with two new products and two copies of the 2.
  node->slot[2] = b->slot[1];
  b->slot[1] = node;
  for (int k = 2; k <= b->nargs && k <= 3; ++k) {
    trees* bk = b->slot[k];
    // trees_insert puts the operand in slot 1 and passes on its classes and position. The operand
    // is then moved to slot 2, because A has to stay on the left.
    trees* term = trees_insert(bk, node->opcode);
    term->slot[2] = bk;
    term->slot[1] = trees_copy(a);
    b->slot[k] = term;
  }
  return b;
}

// op(b(B1, B2, B3), A) -> b(op(B1, A), op(B2, A'), op(B3, A'')).
trees* trees_distribute_right(trees* node) {
  // This form serves quotients too, since (B1 + B2) / A splits into B1/A + B2/A. The splitting
  // passes call the left form for products alone, as A / (B1 + B2) has no such split.
  VEM_TRACE("trees_distribute_right_0");
  if (node == nullptr || node->slot[1] == nullptr || node->slot[1]->nargs == 0) traptree();
  trees* b = node->slot[1];
  trees* a = node->slot[2];
  node->slot[1] = b->slot[1];
  b->slot[1] = node;
  for (int k = 2; k <= b->nargs && k <= 3; ++k) {
    // The operand already stands on its proper side here, so only the copy of A needs placing.
    trees* term = trees_insert(b->slot[k], node->opcode);
    term->slot[2] = trees_copy(a);
    b->slot[k] = term;
  }
  return b;
}

static void find_loc_walk(trees* t) {
  // File 0 means that no position is known. The search ends at a node that has one, and a subref
  // is not followed into its definition.
  if (t->loc.file != 0 || t->nargs == 0 || t->opcode == trees_op::subref) return;
  // The first operand is preferred and the second is a fallback. For a sum of X without position
  // and Y with one, the sum takes that of Y. Nodes passed on the way down are filled in too, and a
  // third operand is not searched.
  if (trees* c = t->slot[1]) {
    find_loc_walk(c);
    if (c->loc.file != 0) {
      t->loc = c->loc;
      return;
    }
  }
  if (t->nargs >= 2) {
    if (trees* c = t->slot[2]) {
      find_loc_walk(c);
      if (c->loc.file != 0) t->loc = c->loc;
    }
  }
}

void trees_find_loc(trees* tree) {
  VEM_TRACE("trees_find_loc_0");
  if (tree != nullptr) find_loc_walk(tree);
}

// Copies what describes the node, not what it owns: slots, value, text, pool links and serial
// number of the target stay. The target's children must therefore fit the operand count it
// receives.
void trees_node_copy(trees* target, const trees* source) {
  VEM_TRACE("trees_node_copy_0");
  target->opcode = source->opcode;
  target->group = source->group;
  target->index = source->index;
  target->nargs = source->nargs;
  target->rhs_class = source->rhs_class;
  target->time_class = source->time_class;
  target->order_class = source->order_class;
  target->value_tag = source->value_tag;
  std::memcpy(target->dlabel, source->dlabel, sizeof target->dlabel);
  target->loc = source->loc;
}

// ---- Tree vectors -----------------------------------------------------------------------

// Both vector forms: a header {length, capacity, data} over an array of elements.
template <class V>
static void vector_new(V& v, int32_t length, int32_t capacity) {
  // A vector that already has storage is refused, because its block would be lost. Capacity zero
  // is the mark of an unallocated vector.
  if (v.capacity != 0) vem_fatal_text("NEW TREEVECTOR ALREADY ALLOCATED");
  // A negative length counts as zero, and the capacity is raised to the length if need be: length
  // 5 with capacity 2 allocates five elements.
  if (length < 0) length = 0;
  if (capacity < length) capacity = length;
  vem_block_take(v.data, capacity);
  v.length = length;
  v.capacity = capacity;
}

// Elements past the length move too: a length lowered and raised again finds them, and a
// vector of tree vectors keeps their storage.
template <class V>
static void vector_resize(V& v, int32_t length, int32_t capacity) {
  if (length < 0) length = 0;
  if (capacity < length) capacity = length;
  // Storage grows but never shrinks. With a capacity of 10, asking for length 3 and capacity 0
  // changes the length alone.
  if (capacity > v.capacity) {
    vem_block_grow(v.data, v.capacity, capacity, v.capacity);
    v.capacity = capacity;
  }
  v.length = length;
}

void trees_new(trees_vector& v, int32_t length, int32_t capacity) {
  VEM_TRACE("trees_new_2");
  vector_new(v, length, capacity);
}

void trees_resize(trees_vector& v, int32_t length, int32_t capacity) {
  VEM_TRACE("trees_resize_0");
  vector_resize(v, length, capacity);
}

// Returns the new length, which is the tree's position counted from 1. A full vector of ten
// elements grows to twenty, and the added tree is reported as number 11.
int32_t trees_one_more(trees_vector& v, trees* tree) {
  VEM_TRACE("trees_one_more_0");
  if (v.length >= v.capacity) {
    // Tested before the addition, since the sum would overflow a 32-bit integer. Such a request is
    // reported as running out of memory.
    if (v.capacity > INT32_MAX - 10) vem_memory_overflow();
    trees_resize(v, v.length, v.capacity + 10);
  }
  v.data[v.length++] = tree;
  return v.length;
}

// Without free_trees the storage alone is dropped and the nodes stay alive for their other
// holders. The vector ends with capacity zero, so a second call does nothing and trees_new accepts
// it again.
void trees_free(trees_vector& v, bool free_trees) {
  VEM_TRACE("trees_free_1");
  if (v.capacity == 0) return;
  if (free_trees)
    for (int32_t k = 0; k < v.length; ++k)
      if (v.data[k] != nullptr) free_walk(v.data[k]);
  vem_block_drop(v.data, v.capacity);
  v.length = 0;
  v.capacity = 0;
}

void trees_new(trees_vector2& v, int32_t length, int32_t capacity) {
  VEM_TRACE("trees_new_3");
  vector_new(v, length, capacity);
}

void trees_resize(trees_vector2& v, int32_t length, int32_t capacity) {
  VEM_TRACE("trees_resize_1");
  vector_resize(v, length, capacity);
}

void trees_free(trees_vector2& v, bool free_trees) {
  VEM_TRACE("trees_free_2");
  if (v.capacity == 0) return;
  // Inner vectors past the length may still own storage from before a shortening, so the loop runs
  // to the capacity. Their trees are freed only within the length.
  for (int32_t k = 0; k < v.capacity; ++k) trees_free(v.data[k], free_trees && k < v.length);
  vem_block_drop(v.data, v.capacity);
  v.length = 0;
  v.capacity = 0;
}

// ---- Labels -----------------------------------------------------------------------------

static const strlist* coord_names = nullptr;
static const strlist* var_names = nullptr;

// The lists are kept by pointer and read whenever a tree is printed, so they must outlive the
// printing or be replaced by null.
void trees_set_tree_labels(const strlist* coordinates, const strlist* variables) {
  VEM_TRACE("trees_set_tree_labels_0");
  coord_names = coordinates;
  var_names = variables;
}

// Numbers start at 1, and 0 or a number past the list gives null. Callers use that to fall back to
// a name of their own.
static const char* list_name(const strlist* list, int k) {
  if (list == nullptr || k < 1 || k > list->count) return nullptr;
  return strings_text(list->data[k - 1]);
}

static const char* coord_name(const strlist* coords, int k) {
  // The entry at 0 is a filler, so that axes 1 to 4 index the letters directly.
  static const char* const letters[5] = {"?", "X", "Y", "Z", "T"};
  if (const char* s = list_name(coords, k)) return s;
  return k >= 1 && k <= 4 ? letters[k] : "?";
}

void trees_dlabel(strings& text, const char* prefix, int first, int second, int third, int fourth,
                  const strlist* coordinates, const strlist* variables) {
  VEM_TRACE("trees_dlabel_0");
  strings_copyto(text, prefix);
  // The first three numbers are axes, and a zero ends them: a third axis is ignored when the
  // second is zero. Without name lists, prefix D with 1, 2, 0, 0 gives DXY. The fourth number
  // stands apart and names a variable.
  if (first != 0) {
    strings_addto(text, coord_name(coordinates, first));
    if (second != 0) {
      strings_addto(text, coord_name(coordinates, second));
      if (third != 0) strings_addto(text, coord_name(coordinates, third));
    }
  }
  if (fourth != 0) {
    if (const char* s = list_name(variables, fourth))
      strings_addto(text, s);
    else
      strings_append(text, static_cast<char>('A' + fourth));
  }
}

void trees_dlabel(strings& text, const char* prefix, const uint8_t label[4],
                  const strlist* coordinates, const strlist* variables) {
  VEM_TRACE("trees_dlabel_1");
  trees_dlabel(text, prefix, label[0], label[1], label[2], label[3], coordinates, variables);
}

// ---- Equality ---------------------------------------------------------------------------

static bool same(const trees* a, const trees* b);

static bool same_slot(const trees* a, const trees* b) {
  // Two empty slots match, while an empty one never matches a filled one.
  if (a == nullptr || b == nullptr) return a == b;
  return same(a, b);
}

static bool same_dlabel(const trees* a, const trees* b) {
  return std::memcmp(a->dlabel, b->dlabel, sizeof a->dlabel) == 0;
}

static bool same_children(const trees* a, const trees* b) {
  // The count is compared although the opcodes agree, because vectors of two and of three
  // components share an opcode.
  if (a->nargs != b->nargs) return false;
  for (int k = 1; k <= a->nargs && k <= 3; ++k)
    if (!same_slot(a->slot[k], b->slot[k])) return false;
  return true;
}

// Expects equal opcodes. Leaves in the first group carry nothing more to compare, so the opcode
// settles it.
static bool same_leaf(const trees* a, const trees* b) {
  switch (a->opcode) {
    case trees_op::undef:
    case trees_op::realzero:
    case trees_op::xcoord:
    case trees_op::ycoord:
    case trees_op::zcoord:
    case trees_op::tcoord:
    case trees_op::stageval:
    case trees_op::voljac:
    case trees_op::lambda: return true;
    // Compares exactly, without tolerance: constants that differ by rounding are different, and a
    // NaN does not match itself.
    case trees_op::realval: return a->value == b->value;
    case trees_op::varble:
    case trees_op::vardot:
    case trees_op::eigvec:
    case trees_op::param:
    case trees_op::stageparam:
    case trees_op::febasis:
    case trees_op::tableval:
    case trees_op::fitfun:
    case trees_op::savefun:
    // The label belongs to the identity of these leaves: variable 1 with label 1 and the same
    // variable with label 2 are different quantities.
    case trees_op::evalop: return a->index == b->index && same_dlabel(a, b);
    case trees_op::xferval: return a->index == b->index && a->xfer == b->xfer && same_dlabel(a, b);
    // The location leaves keep the axis in the label: GLOBALMIN_X and GLOBALMIN_Y of one
    // quantity share the index.
    case trees_op::minspot:
    case trees_op::maxspot: return a->index == b->index && same_dlabel(a, b);
    case trees_op::fargop:
    case trees_op::globalmin:
    case trees_op::globalmax:
    case trees_op::volint:
    case trees_op::surfint:
    case trees_op::cutint: return a->index == b->index;
    case trees_op::treestring: return strings_compare(a->text, b->text) == 0;
    default:  // partfun, jelem, deltat
      return false;
  }
}

// Compares structure, not mathematical value. A false result does not prove a difference, since
// several operators, the complex group among them, are never reported equal.
static bool same(const trees* a, const trees* b) {
  if (a->opcode != b->opcode) {
    // A reference matches the very node it points at, by address. A separate tree with equal
    // contents does not match the reference.
    if (a->opcode == trees_op::subref && a->slot[1] == b) return true;
    if (b->opcode == trees_op::subref && b->slot[1] == a) return true;
    return false;
  }
  // The opcodes are known to be equal here, so testing one node covers both before its group and
  // table row are used.
  if (bad_opcode(a)) return false;
  switch (a->group) {
    case trees_group::leafop: return same_leaf(a, b);
    case trees_group::unop:
      switch (a->opcode) {
        // The order or parameter of these functions lives in the index.
        case trees_op::intpower:
        case trees_op::besjf:
        case trees_op::besyf:
        case trees_op::gammai:
        case trees_op::expint:
          if (a->index != b->index) return false;
          break;
        default: break;
      }
      return same_slot(a->slot[1], b->slot[1]);
    case trees_group::binop:
      // The operands are tried in order and then crossed if the table allows it. So X + Y matches
      // Y + X but X - Y does not match Y - X. Regrouping is not tried: (X + Y) + Z and X + (Y + Z)
      // count as different.
      if (same_slot(a->slot[1], b->slot[1]) && same_slot(a->slot[2], b->slot[2])) return true;
      return trees_row(a->opcode).commutative != 0 && same_slot(a->slot[1], b->slot[2]) &&
             same_slot(a->slot[2], b->slot[1]);
    case trees_group::integrop:
    // The label holds the axis, so derivatives of one operand along different axes must not match.
    case trees_group::derivop: return same_dlabel(a, b) && same_children(a, b);
    case trees_group::complexop: return false;
    case trees_group::vectorop:
      if (a->nargs != b->nargs) return false;
      if (same_children(a, b)) return true;
      // The crossed comparison reads two slots and therefore asks for at least two operands. Of
      // the vector operators the table marks vdot as commutative, but not vcross.
      return trees_row(a->opcode).commutative != 0 && a->nargs >= 2 &&
             same_slot(a->slot[1], b->slot[2]) && same_slot(a->slot[2], b->slot[1]);
    case trees_group::weirdop:
      switch (a->opcode) {
        case trees_op::ifthen:
        case trees_op::pointvec:
        case trees_op::pointval:
          return same_slot(a->slot[3], b->slot[3]) && same_slot(a->slot[1], b->slot[1]) &&
                 same_slot(a->slot[2], b->slot[2]);
        // Two references are equal when they point at the same definition. The definitions
        // themselves are not compared.
        case trees_op::subref: return a->slot[1] == b->slot[1];
        case trees_op::fparam: return a->index == b->index && same_children(a, b);
        default: return false;
      }
  }
  return false;
}

// Both trees must be present, because their opcodes are read at once. Empty slots are allowed
// further down.
bool trees_compare(const trees* a, const trees* b) {
  VEM_TRACE("trees_compare_0");
  return same(a, b);
}

// ---- Printing ---------------------------------------------------------------------------

static const char* const group_names[] = {"leafop",  "unop",      "binop",    "integrop",
                                          "derivop", "complexop", "vectorop", "weirdop"};
// These name lists are indexed by the numeric value of the enumerator, so their order must follow
// the enumerations. A value outside a list prints as a question mark.
static const char* const rhs_names[] = {"no_rhsclass", "constex", "coordex", "varex", "lamdex"};
static const char* const time_names[] = {"no_timeclass", "spacex", "timex"};
static const char* const order_names[] = {"no_orderclass", "order0", "order1", "order2", "order3"};
static const char* const tag_names[] = {"scalar", "vector", "complex", "cvector", "badtag"};

template <size_t N>
static const char* pick(const char* const (&names)[N], int k) {
  return k >= 0 && static_cast<size_t>(k) < N ? names[k] : "?";
}

const char* trees_group_name(trees_group g) { return pick(group_names, static_cast<int>(g)); }
const char* trees_rhs_name(trees_rhsclass c) { return pick(rhs_names, static_cast<int>(c)); }
const char* trees_time_name(trees_timeclass c) { return pick(time_names, static_cast<int>(c)); }
const char* trees_order_name(trees_orderclass c) { return pick(order_names, static_cast<int>(c)); }
const char* trees_tag_text(trees_valuetag t) { return pick(tag_names, static_cast<int>(t)); }

// Work strings of the printer: printing is not re-entrant.
static strings label_work;
// Several buffers are needed because they are in use together: label_node appends dlabel_work to
// label_work, and it may be given name_work as the name to start from.
static strings dlabel_work;
static strings name_work;

static bool has_dlabel(const trees* t) {
  return (t->dlabel[0] | t->dlabel[1] | t->dlabel[2] | t->dlabel[3]) != 0;
}

// Writes name (+ "DOT" for a time derivative, + "." and the derivative label) in width + 2
// columns, with "#number" when number is not 0.
static void label_node(const trees* node, int width, int32_t number, const char* name,
                       FILE* stream) {
  VEM_TRACE("label_node");
  strings_copyto(label_work, name);
  if (node->opcode == trees_op::vardot) strings_addto(label_work, "DOT");
  if (has_dlabel(node)) {
    trees_dlabel(dlabel_work, ".", node->dlabel, coord_names, var_names);
    strings_addto(label_work, dlabel_work);
  }
  // The number takes its columns from the name's field, so the total stays the same. With width 7,
  // an unnumbered name fills 7 columns and two blanks, and number 4 leaves 6 columns for the name
  // plus "#4 ", nine in both cases.
  const char* s = strings_text(label_work);
  if (number == 0)
    std::fprintf(stream, "%*s  ", width, s);
  else if (number < 10)
    std::fprintf(stream, "%*s#%1d ", width - 1, s, number);
  else
    std::fprintf(stream, "%*s#%2d ", width - 2, s, number);
}

// Writes the label of one node in width - 1 columns; false when its children are not shown.
static bool write_label(const trees* node, int width, FILE* out) {
  // The helpers pad to the same total of width - 1 columns: lab passes width - 3 to label_node,
  // which adds two. With the bar from print_walk, one level takes width columns as long as the
  // label fits.
  auto fixed = [&](const char* s) { std::fprintf(out, "%*s", width - 1, s); };
  auto named = [&](const char* s) { std::fprintf(out, "%*s ", width - 2, s); };
  auto lab = [&](int32_t number, const char* s) { label_node(node, width - 3, number, s, out); };
  auto with_dlabel = [&](const char* prefix) {
    trees_dlabel(dlabel_work, prefix, node->dlabel, coord_names, var_names);
    fixed(strings_text(dlabel_work));
  };
  // Tested first, because the operand count of such a node says nothing reliable about its slots.
  // Returning false keeps print_walk away from them.
  if (bad_opcode(node)) {
    fixed("ILLEGAL!");
    return false;
  }
  const int32_t ix = node->index;
  switch (node->opcode) {
    case trees_op::undef: fixed("UNDEFINED"); return false;
    case trees_op::realzero: fixed("ZERO "); break;
    case trees_op::realval: strings_print(out, node->value, width - 3, width - 1); break;
    case trees_op::xcoord: lab(0, coord_name(coord_names, 1)); break;
    case trees_op::ycoord: lab(0, coord_name(coord_names, 2)); break;
    case trees_op::zcoord: lab(0, coord_name(coord_names, 3)); break;
    case trees_op::tcoord: lab(0, coord_name(coord_names, 4)); break;
    case trees_op::varble:
    case trees_op::vardot:
      // A variable without a name in the list is shown by number, as in VAR#3.
      if (const char* s = list_name(var_names, ix))
        lab(0, s);
      else
        lab(ix, "VAR");
      break;
    case trees_op::eigvec: {
      const char* v = list_name(var_names, ix);
      // The name is put together in its own buffer because label_node starts by overwriting
      // label_work.
      strings_copyto(name_work, "%");
      strings_addto(name_work, v != nullptr ? v : "VAR");
      lab(0, strings_text(name_work));
      break;
    }
    case trees_op::param:
    case trees_op::stageparam:
      if (node->ref != nullptr)
        lab(0, strings_text(*node->ref));
      else
        lab(ix, "PARAM");
      break;
    case trees_op::fparam: lab(ix, "Fparam"); break;
    case trees_op::fargop: lab(ix, "Arg"); break;
    case trees_op::stageval: fixed("STAGE"); break;
    case trees_op::voljac: fixed("VOLJ "); break;
    case trees_op::lambda: fixed("LAMBDA "); break;
    case trees_op::deltat: fixed("DELTAT "); break;
    case trees_op::febasis: lab(ix, "BETA"); break;
    case trees_op::fitfun: lab(ix, "FIT"); break;
    case trees_op::savefun: lab(ix, "SAVE"); break;
    case trees_op::partfun: lab(ix, "PARTS"); break;
    case trees_op::globalmin: lab(ix, "GMIN"); break;
    case trees_op::globalmax: lab(ix, "GMAX"); break;
    case trees_op::volint: lab(ix, "VOLINT"); break;
    case trees_op::surfint: lab(ix, "SURFINT"); break;
    case trees_op::cutint: lab(ix, "CUTINT"); break;
    case trees_op::minspot: with_dlabel("GMIN_"); break;
    case trees_op::maxspot: with_dlabel("GMAX_"); break;
    case trees_op::jelem: with_dlabel("JELEM_"); break;
    case trees_op::evalop: lab(ix, "VAL"); break;
    case trees_op::upfactor: lab(ix, "UPFACT"); break;
    case trees_op::treestring:
      strings_copyto(dlabel_work, "<");
      strings_addto(dlabel_work, node->text);
      strings_addto(dlabel_work, ">");
      fixed(strings_text(dlabel_work));
      break;
    case trees_op::tableval: lab(ix, "TABLE"); break;
    case trees_op::xferval:
      lab(ix, "XFER");
      std::fprintf(out, ",%d", node->xfer);
      break;
    case trees_op::negateop: fixed("Neg "); break;
    case trees_op::lognot: fixed("Not "); break;
    case trees_op::passive: fixed("Passive "); break;
    case trees_op::intpower: lab(ix, "POW"); break;
    case trees_op::square: fixed("SQR "); break;
    case trees_op::besjf:
    case trees_op::besyf:
    case trees_op::gammai:
    case trees_op::expint: lab(ix, trees_opname(node->opcode)); break;
    case trees_op::addop: fixed("+ "); break;
    case trees_op::subop: fixed("- "); break;
    case trees_op::mulop: fixed("* "); break;
    case trees_op::divop: fixed("/ "); break;
    case trees_op::powerop: fixed("**"); break;
    case trees_op::ltnop: fixed("< "); break;
    case trees_op::leqop: fixed("<="); break;
    case trees_op::equop: fixed("= "); break;
    case trees_op::neqop: fixed("<>"); break;
    case trees_op::geqop: fixed(">="); break;
    case trees_op::gtrop: fixed("> "); break;
    case trees_op::logor: fixed("OR "); break;
    case trees_op::logand: fixed("AND "); break;
    case trees_op::integral: with_dlabel("<V>"); break;
    case trees_op::bintegral: with_dlabel("<S>"); break;
    case trees_op::deriv: with_dlabel("D"); break;
    case trees_op::complex0: fixed("CPX(0,0) "); break;
    case trees_op::complexf: lab(ix, "COMPLEX"); break;
    case trees_op::nullvec: fixed("VEC(0,0) "); break;
    case trees_op::vlength: fixed("LENGTH "); break;
    case trees_op::vlength2: fixed("VSQR "); break;
    case trees_op::vdot: fixed("<.> "); break;
    case trees_op::vcross: fixed("<x> "); break;
    case trees_op::ifthen: fixed("ifthen"); break;
    case trees_op::pointvec: fixed("vpoint"); break;
    case trees_op::pointval: fixed("point"); break;
    case trees_op::kkkrhs: fixed("KKKRHS "); break;
    case trees_op::kkktime: fixed("KKKTIME "); break;
    case trees_op::kkkord: fixed("KKKORD "); break;
    case trees_op::kkkxyz: fixed("KKKXYZ "); break;
    case trees_op::subdef: lab(ix, "DEF"); break;
    // A reference is shown by its number alone; the shared expression appears below the matching
    // DEF.
    case trees_op::subref: lab(ix, "REF"); return false;
    case trees_op::clength:
    case trees_op::creal:
    case trees_op::cimag:
    case trees_op::cexpf: fixed("ILLEGAL!"); return false;
    default:  // the named functions of the unary, binary, derivative and vector groups
      named(trees_opname(node->opcode));
      break;
  }
  return true;
}

// Called with the output at column indent - width; the last child continues the line at
// column indent, earlier ones start new lines indented by indent blanks.
static void print_walk(const trees* node, int indent, int width, FILE* out) {
  std::fputc('|', out);
  if (!write_label(node, width, out)) return;
  // Goes from the last operand to the first, so the right operand shares its parent's line and the
  // left one appears below it. For X - Y the top line shows the minus sign and Y, and the next
  // line X.
  for (int k = node->nargs < 3 ? node->nargs : 3; k >= 1; --k) {
    if (k != node->nargs) std::fprintf(out, "\n%*s", indent, "");
    // Each level shifts the indent by one width, which keeps a later sibling under the column
    // where the first one began. An empty slot prints NIL, so missing operands remain visible.
    if (const trees* c = node->slot[k])
      print_walk(c, indent + width, width, out);
    else
      std::fputs("NIL", out);
  }
}

static void print_node(const trees* node, int indent, int width, FILE* stream) {
  VEM_TRACE("print_node");
  print_walk(node, indent, width, stream);
}

void trees_print_tree(FILE* stream, const trees* tree, const char* title) {
  VEM_TRACE("trees_print_tree_0");
  if (title != nullptr && title[0] != 0) std::fprintf(stream, "%s\n", title);
  // The starting indent equals the width, because the root's label takes the first ten columns and
  // its children begin after them.
  if (tree != nullptr)
    print_node(tree, 10, 10, stream);
  else
    std::fputs("NIL", stream);
  std::fprintf(stream, "\n%.40s\n", "----------------------------------------");
}

// The serial number is used instead of the address, so the same sequence of allocations prints the
// same identity in every run.
static unsigned long identity(const trees* node) {
  return static_cast<unsigned long>(node->serial);
}

void trees_print_name(FILE* stream, const trees* node, const char* text) {
  VEM_TRACE("trees_print_name_0");
  if (bad_opcode(node))
    std::fprintf(stream, "%lx BAD OPCODE %s", identity(node), text);
  else
    std::fprintf(stream, "%lx %s %s", identity(node), trees_opname(node->opcode), text);
}

// Node 26 might print as 1a addop(varex,spacex,order2,scalar) followed by the text, the number
// being hexadecimal. The classes are those stored in the node; nothing is computed here.
void trees_print_class(FILE* stream, const trees* node, const char* text) {
  VEM_TRACE("trees_print_class_0");
  if (bad_opcode(node)) {
    std::fprintf(stream, "%lx BAD OPCODE %s", identity(node), text);
    return;
  }
  std::fprintf(stream, "%lx %s(%s,%s,%s,%s) %s", identity(node), trees_opname(node->opcode),
               trees_rhs_name(node->rhs_class), trees_time_name(node->time_class),
               trees_order_name(node->order_class), trees_tag_text(node->value_tag), text);
}

void trees_print_group(FILE* stream, const trees* node, const char* text) {
  VEM_TRACE("trees_print_group_0");
  if (bad_opcode(node)) {
    std::fprintf(stream, "%lx BAD OPCODE %s", identity(node), text);
    return;
  }
  std::fprintf(stream, "%lx %s(%s) %s", identity(node), trees_opname(node->opcode),
               trees_group_name(node->group), text);
}

void trees_print_rhs(FILE* stream, trees_rhsclass cls, const char* text) {
  VEM_TRACE("trees_print_rhs_0");
  std::fprintf(stream, " %s %s", trees_rhs_name(cls), text);
}

void trees_tag_name(FILE* stream, const trees* node) {
  VEM_TRACE("trees_tag_name_0");
  // Prints nothing at all for a bad opcode, unlike the functions above, which report it.
  if (!bad_opcode(node)) std::fprintf(stream, " %s ", trees_tag_text(node->value_tag));
}

void trees_treename(strings& text, const trees* node) {
  VEM_TRACE("trees_treename_0");
  // The old contents of text are replaced. A missing node gives NIL, the same word the tree
  // picture uses.
  strings_copyto(text, node != nullptr ? trees_opname(node->opcode) : "NIL");
}

[[maybe_unused]] static void report() {
  VEM_TRACE("report");
  std::fputs("TREE MATCH\n", vem_trace_stream());
}

// There is no state to set up: the operator table and the default pool exist from program start,
// so the other functions do not depend on this call.
int trees_register() {
  VEM_TRACE("trees");
  return 0;
}
