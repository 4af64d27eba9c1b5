// filio: buffered binary and text file records with typed get and put in either byte order.
// Every misuse (a null record, a wrong state, a position operation on another kind) is fatal.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/strings.h"

// File record states.
constexpr uint8_t filio_closed = 0;
constexpr uint8_t filio_getting = 1;
constexpr uint8_t filio_putting = 2;
constexpr uint8_t filio_at_end = 3;
constexpr uint8_t filio_failed = 4;

// One file open for getting or for putting, with its own buffer. An all-zero record is
// closed and usable. While open it is registered with the runtime (the fatal end flushes
// it), so an open record must stay at its address until it is closed. A read, write or seek
// error of the system closes the record before its fatal "name: reason".
struct IOfile {
  uint8_t state;   // filio_closed .. filio_failed
  uint8_t kind;    // 0: a file on disk; any other kind moves no bytes
  uint8_t swap;    // typed values are byte-reversed
  int16_t status;  // 0 at the start of a transfer, -1 during a position operation
  int handle;      // the open system file
  uint8_t* buffer;
  int32_t size;      // buffer bytes, fixed at open
  int32_t valid;     // getting: bytes in the buffer; putting: size
  int32_t position;  // next byte of the buffer, from 0
  int64_t total;     // getting: file offset of the buffer's end; putting: of its start
  strings name;      // the name as opened
};

void filio_initialize(IOfile* f);
// order 0 is the machine's (little-endian); any other order is big-endian.
void filio_set_byte_order(IOfile* f, int order);

// Opens an existing file for reading only. False (state stays closed, no message) when it
// cannot be opened; the name is kept either way.
bool filio_open_get(IOfile* f, int32_t size, const char* name);
bool filio_open_get(IOfile* f, int32_t size, const strings& name);
void filio_close_get(IOfile* f);
// Delivers up to n bytes; at the end of the file the rest of dest is zero-filled.
int32_t filio_get_block(IOfile* f, void* dest, int32_t n);
// One byte; the call that meets the end returns 0, every later call 26.
uint8_t filio_get_byte(IOfile* f);
char filio_get_char(IOfile* f);
int16_t filio_get_short(IOfile* f);
uint16_t filio_get_ushort(IOfile* f);
int32_t filio_get_long(IOfile* f);
float filio_get_single(IOfile* f);
double filio_get_double(IOfile* f);
// A 16-bit length, then that many bytes.
void filio_get_string(IOfile* f, strings& s);
// Stores min(stored length, room) bytes into area, skips the rest; returns the stored length.
int32_t filio_get_carray(IOfile* f, char* area, int32_t room);
// One line, ended by LF, CR LF, a lone CR, a zero byte or 26 (which also ends the file).
void filio_get_line(IOfile* f, strings& s);
// The same into area without a terminator; bytes beyond room are dropped. Returns the
// number of bytes stored.
int32_t filio_get_line(IOfile* f, char* area, int32_t room);
bool filio_eof(IOfile* f);

// Creates or empties the file (read and write as the umask allows); failure is fatal
// "name: reason". Only a regular file is written: a symbolic link, a directory, a device,
// a FIFO or a socket at the name is refused ("Is a FIFO", ...) and left as it was.
void filio_open_put(IOfile* f, int32_t size, const char* name);
void filio_open_put(IOfile* f, int32_t size, const strings& name);
// The same for a name the user chose for the file itself (an editor's save): a symbolic
// link to a regular file is followed and that file written.
void filio_open_put_through_link(IOfile* f, int32_t size, const strings& name);
// Writes the pending bytes.
void filio_put_buffer(IOfile* f);
void filio_close_put(IOfile* f);
// Returns the bytes taken; a write that makes no progress leaves the record failed.
int32_t filio_put_block(IOfile* f, const void* src, int32_t n);
void filio_put_byte(IOfile* f, uint8_t b);
void filio_put_short(IOfile* f, int16_t v);
void filio_put_ushort(IOfile* f, uint16_t v);
void filio_put_long(IOfile* f, int32_t v);
void filio_put_single(IOfile* f, float v);
void filio_put_double(IOfile* f, double v);
// A 16-bit length, then the bytes; a text longer than 65535 bytes is fatal.
void filio_put_string(IOfile* f, const strings& s);
void filio_put_carray(IOfile* f, const char* text);
// The bytes only.
void filio_put_text(IOfile* f, const strings& s);
// The bytes, then LF.
void filio_put_line(IOfile* f, const char* text);
void filio_put_line(IOfile* f, const strings& s);
// Writes n bytes at an absolute file offset, past the buffer.
void filio_put_patch(IOfile* f, int64_t position, const void* data, int32_t n);

void filio_mark_file(IOfile* f);
// The logical file offset of the next byte to get or put.
int64_t filio_get_file_pos(IOfile* f);
void filio_seek_file(IOfile* f, int64_t offset);

// A formatted-output stream opened on the name with the mode text (nullptr on failure).
FILE* filio_fopen(const strings& name, const char* mode);
void filio_byte_reverse(void* area, int32_t n);
int filio_register();
