// symtab: lookup, height-balanced insertion, deletion, scopes and the built-in names.
// Records count their own bytes in vem_xmem; names count theirs through strings.
#include "symbolic/symtab.h"

#include <cmath>

#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

// Keeps identifiers in height-balanced search trees, one root per scope, ordered by hash and then
// by name. A record is made first, linked by symtab_enterid and given its meaning by
// symtab_defineid. Until it is linked, a record from symtab_newfresh is also held in a file-wide
// list, so that symtab_free_fresh can free the ones never entered. The balance byte is 0 for equal
// heights, 1 when the lesser side is higher and 2 when the greater side is; insertion and deletion
// both depend on it being exact.
static constexpr int64_t record_bytes = static_cast<int64_t>(sizeof(symtab_idrec));
static constexpr int64_t root_bytes = static_cast<int64_t>(sizeof(symtab_idrec*));

// Negative when key (hash, name) orders before the entry, 0 when it is the entry.
static int order(uint16_t hash, const strings& name, const symtab_idrec* entry) {
  // The hash decides first and the name only breaks ties, so a walk in tree order is not
  // alphabetical. Every search and insertion must use the same hash function as the stored
  // records.
  if (hash != entry->hash) return hash < entry->hash ? -1 : 1;
  return strings_compare(name, entry->name);
}

// Fresh records by slot (1-based); a taken record leaves a null slot behind.
static symtab_idrec** fresh_list = nullptr;
// Slots handed out, emptied ones included, while fresh_live counts only records still waiting:
// after three are made and one is entered, these are 3 and 2.
static uint32_t fresh_used = 0;
static uint32_t fresh_room = 0;
static int32_t fresh_live = 0;

// The fresh field is the slot number plus one, with 0 for a record outside the list. Emptied slots
// are not reused before symtab_free_fresh, so the numbers kept in other records stay right.
static void take_fresh(symtab_idrec* record) {
  if (record->fresh == 0) return;
  fresh_list[record->fresh - 1] = nullptr;
  record->fresh = 0;
  --fresh_live;
}

// The record leaves the fresh list first, or symtab_free_fresh would free it a second time. What
// its value points to is not freed here.
static void free_record(symtab_idrec* record) {
  take_fresh(record);
  strings_free(record->name);
  vem_free(record);
  vem_xmem -= record_bytes;
}

symtab_idrec* symtab_lookupid(symtab_idrec* root, const strings& name, uint16_t hash) {
  VEM_TRACE("symtab_lookupid_0");
  symtab_idrec* p = root;
  while (p != nullptr) {
    int c = order(hash, name, p);
    if (c == 0) return p;
    p = c < 0 ? p->lesser : p->greater;
  }
  return nullptr;
}

symtab_idrec* symtab_lookupid(symtab_idrec* root, const char* name) {
  VEM_TRACE("symtab_lookupid_1");
  strings s{};
  strings_scope hold_s(s);
  strings_copyto(s, name);
  symtab_idrec* found = symtab_lookupid(root, s, strings_hashfn(s));
  return found;
}

symtab_idrec* symtab_newidrec(const strings& name, uint16_t hash) {
  VEM_TRACE("symtab_newidrec_0");
  symtab_idrec* r;
  // The links, the balance and the fresh number are not set here; insertion relies on them being
  // zero from the allocation.
  vem_alloc(r, 1);
  vem_xmem += record_bytes;
  strings_copyto(r->name, name);
  r->hash = hash;
  return r;
}

symtab_idrec* symtab_newfresh(const strings& name, uint16_t hash) {
  VEM_TRACE("symtab_newfresh_0");
  if (fresh_used == fresh_room) {
    // Room grows 64, 128, 256 and so on. Entries are copied to the same positions, so the slot
    // numbers stored in the records still hold.
    uint32_t room = fresh_room == 0 ? 64 : 2 * fresh_room;
    symtab_idrec** list = nullptr;
    vem_alloc(list, room);
    for (uint32_t i = 0; i < fresh_used; ++i) list[i] = fresh_list[i];
    vem_free(fresh_list);
    fresh_list = list;
    fresh_room = room;
  }
  symtab_idrec* r = symtab_newidrec(name, hash);
  fresh_list[fresh_used++] = r;
  r->fresh = fresh_used;
  ++fresh_live;
  return r;
}

void symtab_free_fresh() {
  VEM_TRACE("symtab_free_fresh_0");
  // The list must outlive this loop, because free_record writes a null into the record's slot.
  for (uint32_t i = 0; i < fresh_used; ++i)
    if (fresh_list[i] != nullptr) free_record(fresh_list[i]);
  vem_free(fresh_list);
  fresh_used = fresh_room = 0;
  fresh_live = 0;
}

int32_t symtab_fresh_count() { return fresh_live; }

symtab_idrec* symtab_newidrec(const char* name) {
  VEM_TRACE("symtab_newidrec_1");
  symtab_idrec* r;
  vem_alloc(r, 1);
  vem_xmem += record_bytes;
  strings_copyto(r->name, name);
  r->hash = strings_hashfn(r->name);
  return r;
}

// Height-balanced insertion. The critical node is the last one on the path whose balance is
// not 0: only its subtree can become unbalanced.
symtab_idrec* symtab_enterid(symtab_idrec*& root, symtab_idrec* record) {
  VEM_TRACE("symtab_enterid_0");
  if (root == nullptr) {
    take_fresh(record);
    root = record;
    return record;
  }
  const uint16_t hash = record->hash;
  const strings& name = record->name;
  // A link is remembered rather than a node, so that a rotation can put its new top in place with
  // one store, even at the root. If no node on the path leans, the root stays the critical node.
  symtab_idrec** crit_link = &root;
  symtab_idrec* p = root;
  for (;;) {
    int c = order(hash, name, p);
    if (c == 0) {
      // For a name already present the existing entry is returned and a plain record is freed, so
      // callers must go on with the returned pointer. A fresh duplicate is left alone and lives
      // until symtab_free_fresh.
      if (record->fresh == 0) free_record(record);
      return p;
    }
    symtab_idrec** next = c < 0 ? &p->lesser : &p->greater;
    if (*next == nullptr) {
      take_fresh(record);
      *next = record;
      break;
    }
    if ((*next)->balance != 0) crit_link = next;
    p = *next;
  }
  symtab_idrec* crit = *crit_link;
  // The side the record went to, in the same codes as the balance byte, so the two can be compared
  // directly.
  const uint8_t dir = order(hash, name, crit) < 0 ? 1 : 2;
  symtab_idrec* child = dir == 1 ? crit->lesser : crit->greater;
  // Nodes between the critical one and the new record were all even, so each now leans towards the
  // insertion. The record itself keeps 0.
  for (symtab_idrec* q = child; q != record;) {
    if (order(hash, name, q) < 0) {
      q->balance = 1;
      q = q->lesser;
    } else {
      q->balance = 2;
      q = q->greater;
    }
  }
  // Only the root can be critical and even: the whole tree has grown by one level and needs no
  // rotation.
  if (crit->balance == 0) {
    crit->balance = dir;
    return record;
  }
  // The lower side has caught up, so the height here is unchanged and nothing above needs
  // adjusting.
  if (crit->balance != dir) {
    crit->balance = 0;
    return record;
  }
  symtab_idrec* top;
  // Single rotation, when the insertion went to the same side twice. Entering 3, 2, 1 makes 3
  // critical with child 2; 2 rises to the top with 1 and 3 below it.
  if (child->balance == dir) {
    if (dir == 1) {
      crit->lesser = child->greater;
      child->greater = crit;
    } else {
      crit->greater = child->lesser;
      child->lesser = crit;
    }
    crit->balance = 0;
    child->balance = 0;
    top = child;
  } else {
    // Double rotation, when the path bends. Entering 3, 1, 2 makes 3 critical with child 1, and
    // the grandchild 2 rises above both.
    symtab_idrec* g;
    if (dir == 1) {
      g = child->greater;
      child->greater = g->lesser;
      g->lesser = child;
      crit->lesser = g->greater;
      g->greater = crit;
    } else {
      g = child->lesser;
      child->lesser = g->greater;
      g->greater = child;
      crit->greater = g->lesser;
      g->lesser = crit;
    }
    const uint8_t other = dir == 1 ? 2 : 1;
    // The grandchild's two subtrees are split between child and crit, and whichever gets the
    // shorter one leans away from it. An even grandchild is the new record itself, so both end up
    // even.
    if (g->balance == dir) {
      crit->balance = other;
      child->balance = 0;
    } else if (g->balance == 0) {
      crit->balance = 0;
      child->balance = 0;
    } else {
      crit->balance = 0;
      child->balance = dir;
    }
    g->balance = 0;
    top = g;
  }
  *crit_link = top;
  return record;
}

void symtab_defineid(symtab_idrec* record, symtab_idkind kind, int32_t number, uint8_t subcode,
                     uint8_t flag, void* value) {
  VEM_TRACE("symtab_defineid_0");
  // The argument mask and the vectorargs and numeric fields are not touched; symtab_newop sets
  // those afterwards.
  record->kind = kind;
  record->number = number;
  record->subcode = subcode;
  record->flag = flag;
  record->value = value;
}

// Called when the subtree on side (1 lesser, 2 greater) of *link became one lower; restores
// the balance bytes, rotating where the other side is now two higher. Returns whether the
// subtree at *link became lower too.
static bool side_shrunk(symtab_idrec*& link, uint8_t side) {
  symtab_idrec* p = link;
  const uint8_t other = side == 1 ? 2 : 1;
  // Both sides were equal, so the node now leans the other way at the same height and rebalancing
  // stops here.
  if (p->balance == 0) {
    p->balance = other;
    return false;
  }
  // The higher side shrank: the node is even but one level lower, which the caller must pass on
  // upwards.
  if (p->balance == side) {
    p->balance = 0;
    return true;
  }
  symtab_idrec* s = other == 2 ? p->greater : p->lesser;
  if (s->balance != side) {  // single rotation
    if (other == 2) {
      p->greater = s->lesser;
      s->lesser = p;
    } else {
      p->lesser = s->greater;
      s->greater = p;
    }
    // An even s occurs in deletion only, and then the height does not change. Removing 1 from root
    // 2 with children 1 and 4, where 4 holds 3 and 5, puts 4 on top with 2 and 5 below; 2 keeps 3
    // and leans greater, 4 leans lesser, and the height is still three levels.
    const bool lower = s->balance == other;
    p->balance = lower ? 0 : other;
    s->balance = lower ? 0 : side;
    link = s;
    return lower;
  }
  symtab_idrec* g;  // double rotation through the grandchild on the near side
  if (other == 2) {
    g = s->lesser;
    s->lesser = g->greater;
    p->greater = g->lesser;
    g->greater = s;
    g->lesser = p;
  } else {
    g = s->greater;
    s->greater = g->lesser;
    p->lesser = g->greater;
    g->lesser = s;
    g->greater = p;
  }
  // As in insertion, the node that receives the grandchild's shorter subtree leans away from it. A
  // double rotation always leaves the subtree one level lower.
  p->balance = g->balance == other ? side : 0;
  s->balance = g->balance == side ? other : 0;
  g->balance = 0;
  link = g;
  return true;
}

// Unlinks the least entry of the subtree at *link into least; returns whether it became lower.
static bool unlink_least(symtab_idrec*& link, symtab_idrec*& least) {
  if (link->lesser == nullptr) {
    least = link;
    link = link->greater;
    return true;
  }
  // The left operand runs first, so balance is restored from the bottom up, and the short circuit
  // ends the work at the first level whose height did not change.
  return unlink_least(link->lesser, least) && side_shrunk(link, 1);
}

// Unlinks record, known to be in the subtree at *link, keeping the subtree height-balanced.
// Returns whether the subtree became lower.
static bool unlink_entry(symtab_idrec*& link, symtab_idrec* record) {
  symtab_idrec* p = link;
  if (p != record) {
    const uint8_t side = order(record->hash, record->name, p) < 0 ? 1 : 2;
    return unlink_entry(side == 1 ? p->lesser : p->greater, record) && side_shrunk(link, side);
  }
  // With at most one child, that child, or null, simply takes the entry's place.
  if (p->lesser == nullptr || p->greater == nullptr) {
    link = p->lesser != nullptr ? p->lesser : p->greater;
    return true;
  }
  symtab_idrec* succ;
  // The next entry in order replaces one with two children. The greater link is copied only after
  // this call, because the successor may be p->greater itself: deleting 2 from 2 with children 1
  // and 3 first leaves p->greater null, then 3 takes over 1.
  const bool lower = unlink_least(p->greater, succ);
  succ->lesser = p->lesser;
  succ->greater = p->greater;
  // The old balance has to move across before side_shrunk, which reads it as the state before the
  // greater side became lower.
  succ->balance = p->balance;
  link = succ;
  return lower && side_shrunk(link, 2);
}

// The entry is unlinked and the tree rebalanced, so that later insertions find consistent
// balance bytes.
void symtab_deleteid(symtab_idrec*& root, symtab_idrec* record) {
  VEM_TRACE("symtab_deleteid_0");
  if (record == nullptr) return;
  symtab_idrec* p = root;
  // Looks for this very record, not just its name, since unlink_entry would run off the tree if it
  // were absent. A record not found is neither unlinked nor freed.
  while (p != nullptr && p != record) {
    int c = order(record->hash, record->name, p);
    p = c < 0 ? p->lesser : p->greater;
  }
  if (p == nullptr) return;
  unlink_entry(root, record);
  // Freed only after unlinking, which still steers by the record's hash and name.
  free_record(record);
}

static void delete_walk(symtab_idrec* r) {
  // Children go before their parent, whose links are needed to reach them.
  if (r->lesser != nullptr) delete_walk(r->lesser);
  if (r->greater != nullptr) delete_walk(r->greater);
  free_record(r);
}

symtab_idrec* symtab_deleteall(symtab_idrec* root) {
  VEM_TRACE("symtab_deleteall_0");
  if (root != nullptr) delete_walk(root);
  // Null comes back so that the caller can assign it straight to the root.
  return nullptr;
}

void symtab_resize(symtab& table, int32_t count, int32_t capacity) {
  VEM_TRACE("symtab_resize_0");
  // A negative count becomes 0 and the capacity is at least the count, so a count of 3 with
  // capacity 0 asks for 3 roots. Storage grows but never shrinks, and lowering the count leaves
  // the trees beyond it in place.
  if (count < 0) count = 0;
  if (capacity < count) capacity = count;
  if (capacity > table.capacity) {
    symtab_idrec** roots;
    vem_alloc(roots, static_cast<size_t>(capacity));
    for (int32_t k = 0; k < table.capacity; ++k) roots[k] = table.roots[k];
    if (table.roots != nullptr) vem_free(table.roots);
    // Only the growth is added, as the old array's bytes are already counted.
    vem_xmem += (capacity - table.capacity) * root_bytes;
    table.roots = roots;
    table.capacity = capacity;
  }
  table.count = count;
  table.mark = 1;
}

// Every root up to the capacity goes: scopes past a lowered count still own their trees.
void symtab_free(symtab& table, bool free_entries) {
  VEM_TRACE("symtab_free_0");
  if (free_entries)
    for (int32_t k = 0; k < table.capacity; ++k) table.roots[k] = symtab_deleteall(table.roots[k]);
  if (table.roots != nullptr) vem_free(table.roots);
  // Must come before the capacity is zeroed, since it gives the number of bytes to take off.
  vem_xmem -= table.capacity * root_bytes;
  table.count = 0;
  table.capacity = 0;
}

// Indexed by the numeric value of the kind, so the order must follow the enumeration, with nokind
// last.
static const char* const kind_names[] = {"nullid",     "literalnam", "coordnam",  "varbnam",
                                         "paramnam",   "sparamnam",  "fparamnam", "fargnam",
                                         "strfuncnam", "funcnam",    "difopnam",  "diffun",
                                         "arraynam",   "forvarnam",  "nokind"};

const char* symtab_kind_name(symtab_idkind kind) {
  int k = static_cast<int>(kind);
  return k <= static_cast<int>(symtab_idkind::nokind) ? kind_names[k] : "?";
}

void symtab_showkind(strings& text, symtab_idkind kind) {
  VEM_TRACE("symtab_showkind_0");
  // Also catches values beyond the enumeration, so the name lookup below meets real kinds only.
  if (kind >= symtab_idkind::nokind) {
    strings_copyto(text, " no kind");
    return;
  }
  strings_copyto(text, " kind=");
  strings_addto(text, symtab_kind_name(kind));
}

symtab_idrec* symtab_newop(symtab_idrec*& root, const char* name, trees_op opcode, uint8_t subcode,
                           uint8_t flag, uint32_t argmask, uint8_t vectorargs, uint8_t numeric,
                           symtab_idkind kind) {
  VEM_TRACE("symtab_newop_0");
  symtab_idrec* r = symtab_newidrec(name);
  // The duplicate test has to precede the insertion: symtab_enterid would free the new record and
  // return the old one, leaving r dangling.
  if (symtab_lookupid(root, r->name, r->hash) != nullptr) {
    free_record(r);
    vem_fatal_text("DUPLICATE OPERATOR NAME");
  }
  symtab_enterid(root, r);
  symtab_defineid(r, kind, static_cast<int32_t>(opcode), subcode, flag, nullptr);
  r->argmask = argmask;
  r->vectorargs = vectorargs;
  r->numeric = numeric;
  return r;
}

symtab_idrec* symtab_newconst(symtab_idrec*& root, const char* name, double value) {
  VEM_TRACE("symtab_newconst_0");
  symtab_idrec* r = symtab_newidrec(name);
  if (symtab_lookupid(root, r->name, r->hash) != nullptr) {
    free_record(r);
    vem_fatal_text("DUPLICATE BUILTIN NAME");
  }
  symtab_enterid(root, r);
  // The constant is stored as a literal tree, built only once the name is known to be new.
  symtab_defineid(r, symtab_idkind::literalnam, 0, 0, 0, trees_new_real(value));
  return r;
}

symtab_idrec* symtab_new_coord(symtab_idrec*& root, const strings& name, int32_t axis) {
  VEM_TRACE("symtab_new_coord_0");
  uint16_t hash = strings_hashfn(name);
  symtab_idrec* r = symtab_lookupid(root, name, hash);
  // A name entered but still without a kind may become a coordinate. It is defined in place, so
  // pointers to that entry remain valid; any other kind is fatal.
  if (r != nullptr && r->kind != symtab_idkind::nullid) vem_fatal_text("DUPLICATE COORDINATE NAME");
  if (r == nullptr) r = symtab_enterid(root, symtab_newidrec(name, hash));
  symtab_defineid(r, symtab_idkind::coordnam, axis, 0, 0, nullptr);
  return r;
}

namespace {
// Names may share an opcode and differ by subcode: GLOBALMIN_X, GLOBALMIN_Y and GLOBALMIN_Z are
// all minspot with 1, 2 and 3, while ZXINTEGRAL and XZINTEGRAL are full synonyms.
struct opname_row {
  const char* name;
  trees_op opcode;
  uint32_t mask;
  uint8_t vectorargs;
  uint8_t numeric;
  uint8_t subcode;
  symtab_idkind kind;
};

constexpr uint32_t a1 = symtab_args1, a2 = symtab_args2, a3 = symtab_args3;
constexpr symtab_idkind fn = symtab_idkind::funcnam, dop = symtab_idkind::difopnam;

// In registration order.
const opname_row operator_names[] = {
    {"DEL2", trees_op::del2, a1, 0, 0, 1, dop},
    {"DIV", trees_op::vdiv, a1 | a2 | a3, 1, 0, 1, dop},
    {"GRAD", trees_op::grad, a1, 0, 0, 1, dop},
    {"CURL", trees_op::vcurl, a1 | a2 | a3, 1, 0, 1, dop},
    {"ABS", trees_op::absf, a1, 0, 1, 0, fn},
    {"ARCCOS", trees_op::acosf, a1, 0, 1, 0, fn},
    {"ARCSIN", trees_op::asinf, a1, 0, 1, 0, fn},
    {"ARCTAN", trees_op::atanf, a1, 0, 1, 0, fn},
    {"COS", trees_op::cosf, a1, 0, 1, 0, fn},
    {"EXP", trees_op::expf, a1, 0, 1, 0, fn},
    {"FIT", trees_op::fitfun, a1 | a2, 0, 0, 0, fn},
    {"LN", trees_op::logf, a1, 0, 1, 0, fn},
    {"SIN", trees_op::sinf, a1, 0, 1, 0, fn},
    {"SQRT", trees_op::sqrt, a1, 0, 1, 0, fn},
    {"TAN", trees_op::tanf, a1, 0, 1, 0, fn},
    {"GLOBALMIN", trees_op::globalmin, a1, 0, 0, 0, fn},
    {"GLOBALMAX", trees_op::globalmax, a1, 0, 0, 0, fn},
    {"GLOBALMIN_X", trees_op::minspot, a1, 0, 0, 1, fn},
    {"GLOBALMAX_X", trees_op::maxspot, a1, 0, 0, 1, fn},
    {"GLOBALMIN_Y", trees_op::minspot, a1, 0, 0, 2, fn},
    {"GLOBALMAX_Y", trees_op::maxspot, a1, 0, 0, 2, fn},
    {"GLOBALMIN_Z", trees_op::minspot, a1, 0, 0, 3, fn},
    {"GLOBALMAX_Z", trees_op::maxspot, a1, 0, 0, 3, fn},
    {"NORMAL", trees_op::vncomp, a1 | a2 | a3, 1, 0, 0, fn},
    {"TANGENTIAL", trees_op::vtcomp, a1 | a2 | a3, 1, 0, 0, fn},
    {"XCOMP", trees_op::vxcomp, a1 | a2 | a3, 1, 0, 0, fn},
    {"YCOMP", trees_op::vycomp, a1 | a2 | a3, 1, 0, 0, fn},
    {"ZCOMP", trees_op::vzcomp, a1 | a2 | a3, 1, 0, 0, fn},
    {"INTEGRAL", trees_op::volint, a1 | a2, 0, 0, 0, fn},
    {"BINTEGRAL", trees_op::surfint, a1 | a2, 0, 0, 0, fn},
    {"XYINTEGRAL", trees_op::cutint, a2, 0, 0, 3, fn},
    {"YZINTEGRAL", trees_op::cutint, a2, 0, 0, 1, fn},
    {"ZXINTEGRAL", trees_op::cutint, a2, 0, 0, 2, fn},
    {"XZINTEGRAL", trees_op::cutint, a2, 0, 0, 2, fn},
    {"MAGNITUDE", trees_op::vlength, a1 | a2 | a3, 1, 0, 0, fn},
    {"BESSJ", trees_op::besjf, a2, 0, 1, 0, fn},
    {"BESSY", trees_op::besyf, a2, 0, 1, 0, fn},
    {"COSH", trees_op::coshf, a1, 0, 1, 0, fn},
    {"ERF", trees_op::erff, a1, 0, 1, 0, fn},
    {"ERFC", trees_op::erfcf, a1, 0, 1, 0, fn},
    {"LOG10", trees_op::log10, a1, 0, 1, 0, fn},
    {"MAX", trees_op::maxf, a2, 0, 1, 0, fn},
    {"MIN", trees_op::minf, a2, 0, 1, 0, fn},
    {"MOD", trees_op::modf, a2, 0, 1, 0, fn},
    {"SIGN", trees_op::signf, a1, 0, 1, 0, fn},
    {"SINH", trees_op::sinhf, a1, 0, 1, 0, fn},
    {"TANH", trees_op::tanhf, a1, 0, 1, 0, fn},
    {"UPULSE", trees_op::upulsef, a2, 0, 1, 0, fn},
    {"URAMP", trees_op::urampf, a2, 0, 1, 0, fn},
    {"USTEP", trees_op::ustepf, a1, 0, 1, 0, fn},
    {"VECTOR", trees_op::vector, a2, 0, 0, 0, fn},
    {"DOT", trees_op::vdot, a2, 0, 1, 0, fn},
    {"CROSS", trees_op::vcross, a2, 0, 1, 0, fn},
    {"ATAN2", trees_op::atan2f, a2, 0, 1, 0, fn},
    {"STREAMLINE", trees_op::upfactor, a1, 1, 0, 0, fn},
    {"DIFF", trees_op::deriv, a2, 0, 0, 0, fn},
    {"JACOBIAN", trees_op::jelem, a2, 0, 0, 0, fn},
    {"SAVE", trees_op::savefun, a1, 0, 0, 0, fn},
    {"PARTS", trees_op::partfun, a1, 0, 0, 0, fn},
    {"GAMMAF", trees_op::gamma, a1 | a2, 0, 1, 0, fn},
    {"EXPINT", trees_op::expint, a1 | a2, 0, 1, 0, fn},
    {"PASSIVE", trees_op::passive, a1, 0, 0, 0, fn},
};
// Adding or removing a row means changing this number too.
static_assert(sizeof operator_names / sizeof operator_names[0] == 62);
}  // namespace

void symtab_operators(symtab_idrec*& root) {
  VEM_TRACE("symtab_operators_0");
  // Each row passes the duplicate test, so running this twice on one root is fatal.
  for (const opname_row& o : operator_names) {
    uint8_t flag = o.opcode == trees_op::del2 ? 1 : 0;
    symtab_newop(root, o.name, o.opcode, o.subcode, flag, o.mask, o.vectorargs, o.numeric, o.kind);
  }
}

void symtab_builtins(symtab_idrec*& root) {
  VEM_TRACE("symtab_builtins_0");
  // The arctangent of 1 is a quarter of pi.
  symtab_newconst(root, "PI", 4.0 * std::atan(1.0));
}

int symtab_register() {
  VEM_TRACE("symtab");
  return 0;
}
