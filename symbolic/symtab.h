// symtab: the identifier table, a forest of height-balanced trees, one per scope.
// Entries order by the 16-bit name hash, then by the length-first string order.
#pragma once

#include <cstdint>

#include "base/strings.h"
#include "symbolic/trees.h"

enum class symtab_idkind : uint8_t {
  nullid,      // entered but not yet defined
  literalnam,  // named constant
  coordnam,
  varbnam,
  paramnam,
  sparamnam,  // staged parameter: one parameter record per stage
  fparamnam,  // function parameter
  fargnam,    // formal argument of a function definition
  strfuncnam,
  funcnam,   // built-in function
  difopnam,  // differential operator
  diffun,
  arraynam,
  forvarnam,  // loop variable
  nokind
};

// Allowed argument counts of an operator name.
constexpr uint32_t symtab_args1 = 1u << 30;
constexpr uint32_t symtab_args2 = 1u << 29;
constexpr uint32_t symtab_args3 = 1u << 28;

// balance: 0 both subtrees of equal height, 1 the lesser one higher, 2 the greater one.
struct symtab_idrec {
  symtab_idrec* greater;
  symtab_idrec* lesser;
  strings name;    // owned
  void* value;     // the constant's or the definition's tree; owned by the definition
  uint16_t hash;   // strings_hashfn of the name
  int32_t number;  // variable, parameter, array or loop number, coordinate axis, or opcode
  symtab_idkind kind;
  uint8_t subcode;  // axis or plane of an operator name
  uint8_t flag;
  uint32_t argmask;
  uint8_t vectorargs;
  uint8_t numeric;
  uint8_t balance;
  // Slot of a fresh record (symtab_newfresh) in the list of records no table has taken
  // yet; 0 once a table owns it.
  uint32_t fresh;
};

// Scopes 1 .. count; the root of scope k is roots[k - 1].
struct symtab {
  int32_t count;
  int32_t capacity;
  uint16_t mark;  // 1 after every resize
  symtab_idrec** roots;
  symtab_idrec*& root(int32_t k) { return roots[k - 1]; }
};

symtab_idrec* symtab_lookupid(symtab_idrec* root, const strings& name, uint16_t hash);
symtab_idrec* symtab_lookupid(symtab_idrec* root, const char* name);
// A new record holding a copy of the name, kind nullid, in no tree.
symtab_idrec* symtab_newidrec(const strings& name, uint16_t hash);
symtab_idrec* symtab_newidrec(const char* name);
// A record for a name the script reader met but no table knows. It stays on the list of
// fresh records until symtab_enterid takes it (a fresh duplicate is left on the list rather
// than freed, since parse items may still hold it); symtab_free_fresh frees every record
// still on the list, so names that nothing declared never outlive their input.
symtab_idrec* symtab_newfresh(const strings& name, uint16_t hash);
void symtab_free_fresh();
int32_t symtab_fresh_count();
// Inserts the record and returns it; when an equal entry is present the record is freed and
// the present entry returned.
symtab_idrec* symtab_enterid(symtab_idrec*& root, symtab_idrec* record);
void symtab_defineid(symtab_idrec* record, symtab_idkind kind, int32_t number, uint8_t subcode,
                     uint8_t flag, void* value);
// Removes the entry and frees its name and record (the value stays with its owner). A record
// that is not in the tree is left alone.
void symtab_deleteid(symtab_idrec*& root, symtab_idrec* record);
symtab_idrec* symtab_deleteall(symtab_idrec* root);
// Grows the roots to capacity (never shrinks), sets the count of scopes and the mark to 1.
void symtab_resize(symtab& table, int32_t count, int32_t capacity = 0);
void symtab_free(symtab& table, bool free_entries = true);
// text = " kind=" and the kind's name, or " no kind" from nokind on.
void symtab_showkind(strings& text, symtab_idkind kind);
symtab_idrec* symtab_newop(symtab_idrec*& root, const char* name, trees_op opcode, uint8_t subcode,
                           uint8_t flag, uint32_t argmask, uint8_t vectorargs, uint8_t numeric,
                           symtab_idkind kind);
symtab_idrec* symtab_newconst(symtab_idrec*& root, const char* name, double value);
symtab_idrec* symtab_new_coord(symtab_idrec*& root, const strings& name, int32_t axis);
void symtab_operators(symtab_idrec*& root);
void symtab_builtins(symtab_idrec*& root);
const char* symtab_kind_name(symtab_idkind kind);
int symtab_register();
