// textin: numbered text streams that hand scripts and data files out character by character.
// Each stream buffers a window of lines and keeps the position of its next character.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/strings.h"
#include "base/strlist.h"

// A place in a text: stream number, 1-based column, line counted from 1 in the whole text.
// Columns are 32-bit because a line may be longer than 65535 characters.
struct textloc {
  uint16_t file;
  int32_t column;
  int32_t line;
};

// A list of places (where each surface of a domain was defined), 1-based.
struct textin {
  int32_t count;
  int32_t capacity;
  textloc* locs;  // locs[0] is place 1
};

// One stream. Buffered line i is text line offset + i; line is the current text line (0
// before the first), column the next character's column in it.
struct textfile {
  strings name;  // the file name, or "internal"
  int32_t column;
  int32_t line;
  int32_t offset;     // text lines before the first buffered line
  int32_t last_line;  // text line of the last buffered line
  strlist lines;      // without their line ends
  int16_t pushed;     // a character was given back
  uint8_t echo;
  uint8_t in_use;
  uint8_t more;     // the file is still open in the shared reader, with lines to come
  uint8_t current;  // the last character delivered
};

// Every line end is handed out as this code; 0 means the end of the text.
constexpr int textin_line_end = 13;

// Trace switch of the module: 1 traces opening, new lines, rolling and writing; 2 also
// every character.
extern uint16_t textin_debug;

// ---- Opening, writing and closing ----------------------------------------------------------

// Reads the whole file and makes line 1 current; trailing empty lines are dropped. Returns
// the stream number, 0 when the file cannot be opened (the caller reports it).
uint16_t textin_open_text(const strings& name, bool echo);
// Reads the file through a window of max_lines lines (more than 5) that rolls forward as
// the lines are used up. Only one such file can be open at a time.
uint16_t textin_open_text_window(const strings& name, bool echo, int32_t max_lines);
// A stream with no lines, or with copies of the given lines; no line is current until
// textin_reset_text.
uint16_t textin_create_text(const strings& name, bool echo);
uint16_t textin_create_text(const strings& name, bool echo, const strlist& lines);
// A stream named "internal" cut from a text of several lines (blank lines vanish).
uint16_t textin_preset_text(const strings& name, bool echo, const char* text);
// Writes the buffered lines to the file name, each ended by LF; the first form renames the
// stream to name, the second writes to its own name, textin_copy_text keeps the name.
void textin_write_text(uint16_t n, const strings& name);
void textin_write_text(uint16_t n);
void textin_copy_text(uint16_t n, const strings& name);
void textin_close_text(uint16_t n);
// Makes the first buffered line current again.
void textin_reset_text(uint16_t n);

// ---- Reading -------------------------------------------------------------------------------

// The next character: each non-empty line gives its characters and then 13, a run of
// empty lines after it is passed over, and an empty first line still gives 13. 0 at the
// end of the text and for a bad number.
int textin_next_char(uint16_t n);
// The character at the current column without taking it; 13 after a delivered line end
// and at the end; 0 for a bad number.
int textin_peek_char(uint16_t n);
// Gives the last delivered character back (only one: a second unget changes nothing).
void textin_unget(uint16_t n);
// Makes the next line current; false at the end of the text, true for a bad number.
bool textin_next_line(uint16_t n);

// ---- Positions and access ------------------------------------------------------------------

// loc.file = n; for a valid n the column (of the given-back character after an unget) and
// the line of the next character.
void textin_textloc(textloc& loc, uint16_t n);
// Moves stream loc.file to loc; the line must lie in the buffered window.
void textin_text_seek(const textloc& loc);
// The text from one place up to, not including, another; a line end reads as one blank.
void textin_extract(strings& dest, const textloc& from, const textloc& to);
// One buffered line, given by its line number in the whole text.
void textin_extract(strings& dest, uint16_t n, int32_t line);
void textin_replace(uint16_t n, int32_t line, const strings& text);
// The buffered lines and the name of a stream, null for a bad number. The references hold
// until the next stream is made (the table may move).
strlist* textin_text_body(uint16_t n);
strings* textin_text_name(uint16_t n);
// The name, or "!!!" for a bad number.
void textin_textfile_name(strings& dest, uint16_t n);
// The first call sets where the lines of echoing streams are written as they become current;
// later calls change nothing.
void textin_text_echo(FILE* destination);
// The record of stream n (null for a bad number) and the slots of the stream table, for
// reports and checks.
const textfile* textin_file(uint16_t n);
uint16_t textin_table_capacity();

// ---- Position lists ------------------------------------------------------------------------

// The list must hold no block (fatal "VECTOR NOT EMPTY").
void textin_new(textin& list, int32_t count, int32_t capacity);
// Grows the block when capacity is above the current one; never shrinks; sets the count.
void textin_resize(textin& list, int32_t count, int32_t capacity);
void textin_free(textin& list);
// Appends a copy of loc and returns the new count.
int32_t textin_one_more(textin& list, const textloc& loc);

int textin_register();
