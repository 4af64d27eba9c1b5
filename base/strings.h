// strings: the counted text record passed between all modules, and its operations.
// Order is length first, then bytes; positions are 1-based; texts are NUL-terminated.
#pragma once

#include <cstdint>
#include <cstdio>

#include "runtime/vem_scope.h"

// A text of `length` bytes in a block of `capacity` bytes (a multiple of 8 strictly above
// the length), NUL at text[length]. Capacity 0 owns no text (text may be null). A record is
// a plain value: all zero is empty, and its owner frees it with strings_free.
struct strings {
  int32_t length;
  int32_t capacity;
  char* text;
};

// The capacity that holds a text of size n: the multiple of 8 strictly above n.
int32_t strings_capacity_for(int32_t n);
// The size a line read from input grows to at length n: n + 16, and n + n / 2 once n is
// past 65527, so that reading a very long line costs time in proportion to its length.
int32_t strings_line_growth(int32_t n);

// ---- Allocation and copying ------------------------------------------------------------

// The record must own no text (fatal "NEW STRING ALREADY ALLOCATED" otherwise).
void strings_new(strings& s, int32_t length, int32_t size);
void strings_resize(strings& s, int32_t length, int32_t size);
void strings_set_length(strings& s, int32_t n);
void strings_free(strings& s);
void strings_copyto(strings& dest, const strings& source);
void strings_copyto(strings& dest, const char* text);
// Copies min(count, source length - start + 1) characters from position start.
void strings_copy(strings& dest, const strings& source, int32_t start, int32_t count);
// Frees dest, then dest takes over source's text and source is left empty.
void strings_moveto(strings& dest, strings& source);
void strings_addto(strings& dest, const strings& source);
void strings_addto(strings& dest, const char* text);
void strings_append(strings& s, char c);
int32_t strings_length(const strings& s);
int32_t strings_length(const char* text);

// ---- Comparison ------------------------------------------------------------------------

// Shorter is smaller (-1), longer larger (+1); equal lengths give the difference of the
// first differing unsigned bytes, 0 when equal. So "Z" < "AA".
int strings_compare(const strings& a, const strings& b);
// Plain lexicographic comparison of two NUL-terminated texts (no length rule).
int strings_compare(const char* a, const char* b);
// As above with A-Z folded to a-z.
int strings_compare_case(const strings& a, const strings& b);
int strings_compare_case(const char* a, const char* b);

// ---- Editing ---------------------------------------------------------------------------

void strings_delete(strings& s, int32_t start, int32_t count);
// Inserts source in front of the character at position (length + 1 appends).
void strings_insert(strings& s, const strings& source, int32_t position);
void strings_substring(strings& dest, const strings& source, int32_t start, int32_t count);
// dest gets the span from start up to, not including, the first character found in stop;
// returns the span's length.
int32_t strings_substring(strings& dest, const strings& source, int32_t start, const strings& stop);
// 1-based position of pattern in text, 0 when absent; an empty pattern is found at 1.
int32_t strings_pos(const strings& pattern, const strings& text);
void strings_upstring(strings& s);
void strings_upstring(char* text);
void strings_lostring(strings& s);
void strings_lostring(char* text);
char strings_upchar(char c);
// Copies the line of text that starts at position start (from 1) into dest, skips the line
// ends and blank lines after it, and returns the position of the next line (at the NUL
// after the last one).
int32_t strings_copyline(strings& dest, const char* text, int32_t start);
// dest gets the default, then the variable's value when it is set and not empty.
void strings_get_env(strings& dest, const char* name, const char* fallback);
// Splits a path (trailing blanks ignored) into directory (up to and including the last
// separator), name and extension (from the last '.' after the last separator, point
// included).
void strings_stripname(const strings& path, strings& directory, strings& name, strings& extension,
                       char separator = '/');
uint16_t strings_hashfn(const strings& s);
uint16_t strings_hashfn(const char* text);

// ---- Numbers to texts and back ---------------------------------------------------------

// The column-exact real formatter of logs, labels and exports: a sign column, then the
// digits with one point, in a field fixed by digits (1 to 18, others mean 18); exponent
// form where fixed notation does not fit. trim drops trailing zeros; wide gives the
// exponent its own columns instead of taking them from the digits.
void strings_formatreal(strings& dest, double value, int digits, bool trim, bool wide);
void strings_fmt(strings& dest, double value);  // 8 digits, not trimmed, narrow
void strings_pak(strings& dest, double value);  // 8 digits, trimmed, narrow
void strings_itos(strings& dest, int32_t value);
void strings_itos(strings& dest, int32_t value, int width);
void strings_itoh(strings& dest, int32_t value);
// Zero-padded to width hex digits.
void strings_itoh(strings& dest, int32_t value, int width);
int32_t strings_intval(const strings& s);
int32_t strings_hexval(const strings& s);
// Optional '-', then digits 0-9, A-F, a-f below base; stops at the first other character.
int32_t strings_packnum(int base, const strings& s);
// Digit accumulation with optional point and exponent; other characters are ignored.
double strings_fltval(const strings& s);

// ---- Printing (stdout, or the given stream) --------------------------------------------

void strings_print(const strings& s);
void strings_printline(const strings& s);
void strings_print(FILE* out, const strings& s);
void strings_printline(FILE* out, const strings& s);
void strings_print(int32_t value, int width);
void strings_printline(int32_t value, int width);
void strings_print(FILE* out, int32_t value, int width);
void strings_printline(FILE* out, int32_t value, int width);
void strings_print(double value, int digits, int width);
void strings_printline(double value, int digits, int width);
void strings_print(FILE* out, double value, int digits, int width);
void strings_printline(FILE* out, double value, int digits, int width);

// The text of a record, "" when it owns none; never null.
inline const char* strings_text(const strings& s) { return s.text != nullptr ? s.text : ""; }

// A local text freed on every way out of its scope (see runtime/vem_scope.h).
using strings_scope = vem_scope<strings, strings_free>;

int strings_register();
