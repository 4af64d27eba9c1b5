// ppde: the table-driven shift-reduce parser of the problem language.
// It reads symbols through the reader, reduces by the generated tables, calls the actions.
#pragma once

#include <cstdint>

#include "base/strings.h"
#include "base/textin.h"

struct parsectx;
struct trees;
struct symtab_idrec;

// The value of one symbol on the parse stack: the reader fills the first fields, the action
// routines the rest. The string literal is owned by its item; copies of an item copy it.
struct ppde_value {
  uint8_t symbol;       // low byte of the symbol number
  uint8_t character;    // first character of the token
  textloc position;     // where the token starts
  symtab_idrec* ident;  // identifier record of <ident>, <func.ident> and <array.ident>
  trees* tree;          // expression tree built by the expression actions
  int32_t integer;      // value of <integer>
  double real;          // value of <float>
  strings text;         // text of <string>
};

struct ppde_item {
  ppde_value value;
  uint16_t symbol;  // the full symbol number
  uint16_t state;   // the state in which the item was pushed
  ppde_item* link;  // the item below it, or the next one on a list
  ppde_item* all;   // every item of the engine, for the release at the start of a parse
};

// The engine's share of a parse, kept in the parse's context: three lists of items run
// through their link fields, the parse stack (top first), the waiting list of set-aside
// look-aheads and the free list; every item the parse made, and the production being reduced.
struct ppde_run {
  ppde_item* stack = nullptr;
  ppde_item* waiting = nullptr;
  ppde_item* free_items = nullptr;
  ppde_item* every_item = nullptr;
  int32_t item_count = 0;
  int32_t depth = 0;
  uint16_t state = 1;
  // The right side of the production being reduced: rhs[1..n], rhs[n] the top.
  ppde_item* rhs[256] = {};
};

// Reads the next symbol into the item's value and returns its number.
using ppde_reader = uint16_t (*)(parsectx& pc, ppde_item& item);
// An action routine: result arrives as a copy of items[1]; items[1..n] are the right side;
// the context is the one the parse was started with.
using ppde_action = void (*)(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
// Reports a symbol that the state cannot take; it must not return.
using ppde_error = void (*)(parsectx& pc, uint16_t state, const ppde_item& got, uint16_t wanted);

void ppde_set_reader(ppde_reader reader);
// Called at the start of every parse: the reader forgets a token it had given back.
void ppde_set_reset(void (*reset)(parsectx& pc));
void ppde_set_error(ppde_error report);
// Resets called at the start of every parse, after the reader's and the start of the
// parse's context, in the order they were added; adding one twice keeps one.
void ppde_add_reset(void (*reset)());
// Binds every action code to the routine the grammar names for it: the one install step of
// the statement actions, done by ppde_register.
void ppde_bind_actions();
// Routine of an action code, in place of the grammar's; a code without a routine only passes
// item 1 on as the result.
void ppde_set_action(uint16_t code, ppde_action routine);
ppde_action ppde_get_action(uint16_t code);

// Parses the whole input of the reader until the start symbol is accepted, the context
// started afresh and handed to every action. A syntax error goes to the error report, which
// leaves the parse by the recovery throw; the items of a parse are released when it accepts
// and, when a throw leaves it, as the throw unwinds.
void ppde_parse(parsectx& pc);
// The look-ahead the engine has read but not yet taken while it reduces, else null. A
// production reduced on its look-ahead runs its action with this item already read.
ppde_item* ppde_pending(parsectx& pc);
// Frees every parse item the context holds.
void ppde_release(parsectx& pc);
// Items the context holds now (for tests: 0 after a parse).
int32_t ppde_item_count(const parsectx& pc);
int ppde_register();
