// trees: expression tree nodes, the operator table, tree vectors, comparison and printing.
// Nodes live in a node pool that counts them and can release every node it still holds.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/strings.h"
#include "base/strlist.h"
#include "base/textin.h"

// ---- The operator table -----------------------------------------------------------------

// Opcodes in table order; lastop is the end mark and no node carries it.
enum class trees_op : uint8_t {
  // leaves (group leafop)
  undef,
  realzero,
  realval,
  xcoord,
  ycoord,
  zcoord,
  tcoord,
  varble,
  vardot,
  eigvec,
  param,
  stageparam,
  stageval,
  fargop,
  voljac,
  lambda,
  febasis,
  treestring,
  tableval,
  xferval,
  fitfun,
  savefun,
  partfun,
  globalmin,
  globalmax,
  volint,
  surfint,
  cutint,
  minspot,
  maxspot,
  jelem,
  deltat,
  evalop,
  // unary functions (unop)
  negateop,
  intpower,
  square,
  sqrt,
  absf,
  acosf,
  asinf,
  atanf,
  besjf,
  besyf,
  cosf,
  coshf,
  erfcf,
  erff,
  expf,
  log10,
  logf,
  recipf,
  signf,
  sinf,
  sinhf,
  tanf,
  tanhf,
  ustepf,
  upfactor,
  lognot,
  passive,
  gamma,
  eifun,
  gammai,
  expint,
  // binary operators (binop)
  addop,
  subop,
  mulop,
  divop,
  modf,
  powerop,
  atan2f,
  minf,
  maxf,
  urampf,
  upulsef,
  ltnop,
  leqop,
  equop,
  neqop,
  geqop,
  gtrop,
  logor,
  logand,
  // integrals (integrop), derivatives (derivop), complex values (complexop)
  integral,
  bintegral,
  deriv,
  vdiv,
  grad,
  vcurl,
  scurl,
  del2,
  complex0,
  complexf,
  clength,
  creal,
  cimag,
  cexpf,
  // vectors (vectorop)
  nullvec,
  vector,
  vdot,
  vcross,
  vlength,
  vlength2,
  vxcomp,
  vycomp,
  vzcomp,
  vncomp,
  vtcomp,
  // special forms (weirdop)
  ifthen,
  pointvec,
  pointval,
  fparam,
  subdef,
  subref,
  kkkrhs,
  kkktime,
  kkkord,
  kkkxyz,
  lastop
};
constexpr int trees_opcount = 119;  // rows 0 .. 118

enum class trees_group : uint8_t {
  leafop,
  unop,
  binop,
  integrop,
  derivop,
  complexop,
  vectorop,
  weirdop
};

// One row of the operator table. The name fills 10 bytes, padded with NUL and not
// terminated when it is 10 long: print it with "%.10s" or through trees_opname.
struct trees_oprow {
  uint8_t nargs;
  trees_group group;
  uint8_t commutative;
  char name[10];
};
extern const trees_oprow trees_optable[trees_opcount];

inline const trees_oprow& trees_row(trees_op op) { return trees_optable[static_cast<int>(op)]; }
// The opcode's name as a terminated text ("BAD OPCODE" from lastop on).
const char* trees_opname(trees_op op);

// ---- Class bytes (written by classification, zero on creation) --------------------------

enum class trees_rhsclass : uint8_t { no_rhsclass, constex, coordex, varex, lamdex };
enum class trees_timeclass : uint8_t { no_timeclass, spacex, timex };
enum class trees_orderclass : uint8_t { no_orderclass, order0, order1, order2, order3 };
enum class trees_valuetag : uint8_t { scalar, vector, complex, cvector, badtag };

// ---- The node ---------------------------------------------------------------------------

struct trees;
struct trees_pool;

// Child slots numbered 1 to 3, as every pass names them.
struct trees_slots {
  trees* s[3];
  trees*& operator[](int k) { return s[k - 1]; }
  trees* operator[](int k) const { return s[k - 1]; }
};

// A node owns slots 1..nargs. It never owns what ref points at, the shared subtree that a
// subref holds in slot 1, or any slot beyond nargs. Some leaves keep a payload in the slot
// storage instead of children: realval its value, treestring its text (owned), xferval the
// transfer component.
struct trees {
  trees_op opcode;
  trees_group group;  // copied from the table whenever the opcode is set
  uint8_t nargs;      // from the table; builders may raise it (a three-component vector)
  trees_rhsclass rhs_class;
  trees_timeclass time_class;
  trees_orderclass order_class;
  trees_valuetag value_tag;
  uint8_t dlabel[4];   // derivative axes packed from byte 0; byte 3 a second kind of label
  int32_t index;       // variable, parameter, exponent, subexpression number ... by opcode
  textloc loc;         // file 0: no position
  const strings* ref;  // a param leaf's name inside its identifier record
  union {
    trees_slots slot;
    double value;  // realval
    strings text;  // treestring
    int32_t xfer;  // xferval
  };
  // Identity for the life of the process: never reused, unlike an address. Copies get
  // their own. Exact when held in a double (below 2^53).
  uint64_t serial;
  trees_pool* pool;
  trees* pool_prev;
  trees* pool_next;
};

// ---- Node pools -------------------------------------------------------------------------
// Every node is linked into the pool that was current when it was made and leaves it when
// it is freed. Releasing a pool frees every node still in it, so nodes stranded by an
// abandoned pass go with their problem. A pool that holds live nodes must be released
// before its storage goes; records that still point at its nodes must not be used after.

// The nodes form a list from first through pool_next (pool_prev links back); each names
// the pool, and live is their number, so an empty list has live 0.
struct trees_pool {
  trees* first;  // newest first
  int64_t live;
};

// Makes the pool current for new nodes; null selects the process-wide default pool.
void trees_pool_use(trees_pool* pool);
trees_pool* trees_pool_current();
trees_pool* trees_pool_default();
// Frees every node still in the pool (texts of string leaves included) and leaves it empty
// and usable. Children are not followed: each node of the pool is freed once.
void trees_pool_release(trees_pool* pool);
// Hands every node of from to into, which releases them from now on; from is left empty.
void trees_pool_move(trees_pool* from, trees_pool* into);
// Live nodes of every pool.
int64_t trees_live_count();

// Makes a pool current for the life of the object and restores the previous one.
class trees_pool_scope {
 public:
  explicit trees_pool_scope(trees_pool* pool) : saved_(trees_pool_current()) {
    trees_pool_use(pool);
  }
  ~trees_pool_scope() { trees_pool_use(saved_); }
  trees_pool_scope(const trees_pool_scope&) = delete;
  trees_pool_scope& operator=(const trees_pool_scope&) = delete;

 private:
  trees_pool* saved_;
};

// ---- Nodes ------------------------------------------------------------------------------

trees* trees_new(trees_op opcode);
trees* trees_new(trees_op opcode, const textloc& position);
trees* trees_new_real(double value);
trees* trees_new_real(double value, const textloc& position);
// A treestring leaf owning a copy of the text.
trees* trees_new_string(const char* text);
// Frees the tree bottom-up and returns null for the caller to store back. A subref is
// freed alone, never its shared subtree.
trees* trees_free(trees* tree);
void trees_free_leaves(trees* node);
void trees_free_node(trees* node);
trees* trees_insert(trees* child, trees_op opcode);
void trees_modify(trees* node, trees_op opcode);
trees* trees_copy(const trees* tree);
void trees_replace(trees* node, double value);
trees* trees_select_leaf(trees* node, int k);
trees* trees_distribute_left(trees* node);
trees* trees_distribute_right(trees* node);
void trees_find_loc(trees* tree);
void trees_node_copy(trees* target, const trees* source);

// ---- Tree vectors -----------------------------------------------------------------------

// 1-based: elements item[1] .. item[length]. The holder owns the trees only when it frees
// the vector with the free-trees flag.
struct trees_vector {
  int32_t length;
  int32_t capacity;
  trees** data;  // capacity slots; element k is data[k - 1]
  trees*& operator[](int32_t k) { return data[k - 1]; }
  trees* operator[](int32_t k) const { return data[k - 1]; }
};

struct trees_vector2 {
  int32_t length;
  int32_t capacity;
  trees_vector* data;
  trees_vector& operator[](int32_t k) { return data[k - 1]; }
  const trees_vector& operator[](int32_t k) const { return data[k - 1]; }
};

void trees_new(trees_vector& v, int32_t length, int32_t capacity);
void trees_resize(trees_vector& v, int32_t length, int32_t capacity);
int32_t trees_one_more(trees_vector& v, trees* tree);
void trees_free(trees_vector& v, bool free_trees);
void trees_new(trees_vector2& v, int32_t length, int32_t capacity);
void trees_resize(trees_vector2& v, int32_t length, int32_t capacity);
void trees_free(trees_vector2& v, bool free_trees);

// ---- Labels for printing ----------------------------------------------------------------

// Keeps the two lists (coordinate names X Y Z T, variable names) for printing; the owner
// must outlive their use or set them again. Null clears a list.
void trees_set_tree_labels(const strlist* coordinates, const strlist* variables);

// text = prefix + the coordinate names of first, second, third (while non-zero) + the name
// of fourth (when non-zero). Without lists: "X" "Y" "Z" "T" and the letter 'A' + fourth.
void trees_dlabel(strings& text, const char* prefix, int first, int second, int third, int fourth,
                  const strlist* coordinates, const strlist* variables);
void trees_dlabel(strings& text, const char* prefix, const uint8_t label[4],
                  const strlist* coordinates, const strlist* variables);

// ---- Comparison and printing ------------------------------------------------------------

// Whether two trees are the same expression; neither may be null.
bool trees_compare(const trees* a, const trees* b);

// The picture of a tree: indent 10, width 10, then a rule of 40 '-'.
void trees_print_tree(FILE* stream, const trees* tree, const char* title);
void trees_print_name(FILE* stream, const trees* node, const char* text);
void trees_print_class(FILE* stream, const trees* node, const char* text);
void trees_print_group(FILE* stream, const trees* node, const char* text);
void trees_print_rhs(FILE* stream, trees_rhsclass cls, const char* text);
void trees_tag_name(FILE* stream, const trees* node);
// The operator's name for messages that name an operator ("BAD OPCODE" out of range).
void trees_treename(strings& text, const trees* node);

// Names of the groups and the class bytes ("?" outside their tables).
const char* trees_group_name(trees_group g);
const char* trees_rhs_name(trees_rhsclass c);
const char* trees_time_name(trees_timeclass c);
const char* trees_order_name(trees_orderclass c);
const char* trees_tag_text(trees_valuetag t);

int trees_register();
