// rdpde: the symbol reader between the tokenizer and the parser engine. Reserved words,
// identifier classes, two-character operators, #INCLUDE and #BODY, and the error reports.
#pragma once

#include <cstdint>

#include "base/textin.h"
#include "script/mtokeniz.h"
#include "script/ppde.h"
#include "symbolic/symtab.h"

// Nested #INCLUDE and #BODY texts open at once.
constexpr int rdpde_include_depth = 5;

// A token as the reader keeps it; it owns its text.
struct rdpde_token {
  int code = 0;
  mtokeniz_value value{};
};

// The last fresh name that stood first on its line and lies one or two edits from a
// section heading, kept until a true heading comes.
struct rdpde_misheading {
  bool held = false;
  textloc at{};
  char name[64] = {};
  const char* heading = nullptr;
};

// The reader's share of a parse, kept in the parse's context: its tokenizer, the last token and a
// pushed-back one, the stream being read and the include levels above it, the identifier
// table of lookups and the errors reported since the input was selected.
struct rdpde_state {
  mtokeniz_state tokens{};  // the tokenizer the reader drives
  rdpde_token cur{};
  rdpde_token back{};
  bool pushed = false;
  uint16_t stream = 0;       // the stream being read
  uint16_t base_stream = 0;  // the stream selected as input
  symtab* table = nullptr;
  uint16_t errors = 0;
  uint16_t depth = 0;
  uint16_t returns[rdpde_include_depth] = {};
  bool body_used = false;
  rdpde_misheading misheading{};
  textloc last_start{};  // where the token before the current one started

  rdpde_state() = default;
  rdpde_state(const rdpde_state&) = delete;
  rdpde_state& operator=(const rdpde_state&) = delete;
  ~rdpde_state();
};

// The operators and builtin functions, looked up before the problem's own names.
extern symtab_idrec* rdpde_globals;

// Once at start-up: comment characters, the reserved-word table and its hashes, the global
// names, and the reader and error report of the parser engine.
void rdpde_init_parse();
// Makes the stream the input (rewound) with the problem's identifier table for lookups, and
// closes the files included by the input before.
void rdpde_select_input(parsectx& pc, uint16_t stream, symtab* table);
// Forgets a pushed-back token; at the start of every parse.
void rdpde_init_symbol(parsectx& pc);
// Reads the next symbol into the item and returns its number.
uint16_t rdpde_readsymbol(parsectx& pc, ppde_item& item);
// Reports "Illegal Symbol" at the symbol got; does not return.
[[noreturn]] void rdpde_rpterror(parsectx& pc, uint16_t state, const ppde_item& got,
                                 uint16_t wanted);
// A parse error met at `at`, on the line of a misspelt section heading or the three after
// it (a fresh name first on its line, one or two edits from a heading, with no true heading
// since), is a misread heading: "Unknown section heading EQUATOINS (EQUATIONS?)" at that
// name, which does not return. Otherwise nothing happens.
void rdpde_misheading_err(parsectx& pc, const textloc& at);
// The error hook of the tokenizer and the macro processor, its owner the reader state that
// selected the input (without one the error is the current problem's); does not return.
[[noreturn]] void rdpde_texterror(void* owner, const char* message, const textloc& position);
// Switch a reserved word on or off; the state lasts from one parse to the next.
void rdpde_enable_name(const char* word);
void rdpde_disable_name(const char* word);
// Looks the name up again and sets the item's record and symbol, for a look-ahead read
// while a scope that has closed since was open.
void rdpde_reclassify(parsectx& pc, ppde_item& item, const strings& name);

// Where a script loop starts: the place of a symbol the engine has read, with the include
// level it was read at and whether it came out of a macro expansion.
struct rdpde_mark {
  textloc at;
  uint16_t depth;
  uint16_t stream;
  bool macro;
};
rdpde_mark rdpde_mark_at(const parsectx& pc, const textloc& at);
// Moves the input back to the mark, dropping a pushed-back token and the tokenizer's held
// start. False, leaving everything as it is, when the mark was taken in expanded macro
// text or at another stream or include level than the one being read now.
bool rdpde_rewind(parsectx& pc, const rdpde_mark& mark);
// Errors reported since the input was selected.
uint16_t rdpde_error_count(const parsectx& pc);
// Whether the input is a configuration file read for itself: it has not carried the
// script on by #BODY.
bool rdpde_reading_configuration(const parsectx& pc);
int rdpde_register();
