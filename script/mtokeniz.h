// mtokeniz: cuts the characters of a text stream into identifiers, numbers, strings and
// single characters, skipping blanks and comments; driven by a table of character classes.
#pragma once

#include <cstdint>

#include "base/strings.h"
#include "base/textin.h"
#include "script/gpmin.h"

// Character classes.
enum : uint8_t {
  mtokeniz_efile,
  mtokeniz_ill,
  mtokeniz_white,
  mtokeniz_special,
  mtokeniz_id0,
  mtokeniz_id1,
  mtokeniz_dig,
  mtokeniz_digid,
  mtokeniz_period,
  mtokeniz_squote1,
  mtokeniz_squote2,
  mtokeniz_cm1a,
  mtokeniz_cm1b,
  mtokeniz_cm2a,
  mtokeniz_cm2b,
  mtokeniz_cm2c,
  mtokeniz_cm2ac,
  mtokeniz_cm3,
  mtokeniz_cm4,
  mtokeniz_nuline,
  mtokeniz_class_count
};

// Token codes; 9 to 34 are the single characters ! # $ % & ( ) * + , - . / : ; < = > ? @ [
// \ ] ^ | ~ in this order, 0 an illegal character.
enum : uint8_t {
  mtokeniz_eof = 1,
  mtokeniz_ident = 2,
  mtokeniz_integer = 3,
  mtokeniz_hex = 4,
  mtokeniz_string = 6,
  mtokeniz_short_real = 7,
  mtokeniz_long_real = 8,
  mtokeniz_bang = 9,
  mtokeniz_tilde = 34,
  mtokeniz_lbrace = 35,
  mtokeniz_rbrace = 36,
  mtokeniz_dots = 37
};

// The value of the last token.
struct mtokeniz_value {
  strings text;     // identifier, string or number as written (quotes left out)
  int32_t integer;  // decimal and hexadecimal integers
  double real;      // reals
  uint8_t first;    // first character
  uint8_t glued;    // nothing (blank, line end, comment) stood between it and the last token
  textloc start;    // where the token starts
  textloc comment;  // where the last comment started
};

// Receives a lexical error with the owner given when it was set; it must not return.
using mtokeniz_error_fn = void (*)(void* owner, const char* message, const textloc& position);

// The tokenizer's state between two tokens: the last token's value, the stream being read,
// a ".." held back after an integer, and the scratch of numbers and nested comments. Each
// reader of tokens keeps its own: the parse's reader one, a file read in the middle of the
// parse another.
struct mtokeniz_state {
  mtokeniz_value tok{};
  uint16_t stream = 0;
  // The macro processor the characters come through: its own, with macro input off, unless
  // the reader hands it the one of its read.
  gpmin_state own{};
  gpmin_state* macros = &own;
  // Where lexical errors go, with the owner handed to the hook: the reader that drives it.
  mtokeniz_error_fn error_hook = nullptr;
  void* error_owner = nullptr;
  // ".." read right after an integer: the next token, kept with its place.
  bool pending_dots = false;
  uint16_t pending_stream = 0;
  textloc pending_pos{};
  // Digits of the number being read, for the conversion: integer part, fraction, exponent.
  strings int_digits{};
  strings frac_digits{};
  strings exp_digits{};
  strings canonical{};
  // Kinds of the comments open at once: 1 brace, 2 block.
  strings nest{};

  mtokeniz_state() = default;
  mtokeniz_state(const mtokeniz_state&) = delete;
  mtokeniz_state& operator=(const mtokeniz_state&) = delete;
  ~mtokeniz_state();
};

// Above 0 traces tokens and comments to the debug file, above 1 every character.
extern uint16_t mtokeniz_trace;
extern const char* const mtokeniz_class_names[mtokeniz_class_count];

// The next token code of the stream; the value is left in the state's tok.
int mtokeniz_token(mtokeniz_state& ts, uint16_t stream);
void mtokeniz_set_char_class(int character, uint8_t cls);
uint8_t mtokeniz_char_class(int character);
// Without a hook a lexical error is fatal.
void mtokeniz_set_error(mtokeniz_state& ts, mtokeniz_error_fn hook, void* owner = nullptr);
// Forgets a token start kept from the last call (a ".." after an integer, a given-back end).
void mtokeniz_reset(mtokeniz_state& ts);
int mtokeniz_register();
