// rdpde: the symbol reader between the tokenizer and the parser engine. Reserved words,
// identifier classes, two-character operators, #INCLUDE and #BODY, and the error reports.
#pragma once

#include <cstdint>

#include "base/textin.h"
#include "script/ppde.h"
#include "symbolic/symtab.h"

// Nested #INCLUDE and #BODY texts open at once.
constexpr int rdpde_include_depth = 5;

// The operators and builtin functions, looked up before the problem's own names.
extern symtab_idrec* rdpde_globals;

// Once at start-up: comment characters, the reserved-word table and its hashes, the global
// names, and the reader and error report of the parser engine.
void rdpde_init_parse();
// Makes the stream the input (rewound) with the problem's identifier table for lookups, and
// closes the files included by the input before.
void rdpde_select_input(uint16_t stream, symtab* table);
// Forgets a pushed-back token; at the start of every parse.
void rdpde_init_symbol();
// Reads the next symbol into the item and returns its number.
uint16_t rdpde_readsymbol(ppde_item& item);
// Reports "Illegal Symbol" at the symbol got; does not return.
[[noreturn]] void rdpde_rpterror(uint16_t state, const ppde_item& got, uint16_t wanted);
// A parse error met at `at`, on the line of a misspelt section heading or the three after
// it (a fresh name first on its line, one or two edits from a heading, with no true heading
// since), is a misread heading: "Unknown section heading EQUATOINS (EQUATIONS?)" at that
// name, which does not return. Otherwise nothing happens.
void rdpde_misheading_err(const textloc& at);
// The error hook of the tokenizer and the macro processor; does not return.
[[noreturn]] void rdpde_texterror(const char* message, const textloc& position);
// Switch a reserved word on or off; the state lasts from one parse to the next.
void rdpde_enable_name(const char* word);
void rdpde_disable_name(const char* word);
// Looks the name up again and sets the item's record and symbol, for a look-ahead read
// while a scope that has closed since was open.
void rdpde_reclassify(ppde_item& item, const strings& name);

// Where a script loop starts: the place of a symbol the engine has read, with the include
// level it was read at and whether it came out of a macro expansion.
struct rdpde_mark {
  textloc at;
  uint16_t depth;
  uint16_t stream;
  bool macro;
};
rdpde_mark rdpde_mark_at(const textloc& at);
// Moves the input back to the mark, dropping a pushed-back token and the tokenizer's held
// start. False, leaving everything as it is, when the mark was taken in expanded macro
// text or at another stream or include level than the one being read now.
bool rdpde_rewind(const rdpde_mark& mark);
// Errors reported since the input was selected.
uint16_t rdpde_error_count();
// Whether the input is a configuration file read for itself: it has not carried the
// script on by #BODY.
bool rdpde_reading_configuration();
int rdpde_register();
