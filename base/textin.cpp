// textin: the stream table, the windows of buffered lines and the character delivery.
// One shared reader file serves the single stream whose file is still being read.
#include "base/textin.h"

#include <algorithm>
#include <cstdarg>

#include "base/filio.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

uint16_t textin_debug = 0;

static textfile* files = nullptr;  // files[0] is stream 1
static uint16_t file_count = 0;
static uint16_t file_capacity = 0;

static IOfile reader;
static IOfile writer;
static bool reader_open = false;
static int32_t buffer_size = 32768;
static constexpr int32_t roll_overlap = 5;
static constexpr int32_t whole_file = 65535;
static constexpr uint16_t max_streams = UINT16_MAX / 8 * 8;
static FILE* echo_destination = nullptr;
static bool echo_on = false;

static constexpr int line_end = textin_line_end;

[[gnu::format(printf, 1, 2)]] static void trace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(vem_trace_stream(), format, args);
  va_end(args);
}

// ---- Table and buffer ------------------------------------------------------------------------

static bool checknum(uint16_t n) { return n >= 1 && n <= file_count; }

[[noreturn]] static void trapfile() {
  VEM_TRACE("trapfile_0");
  vem_fatal_here("BAD FILE SELECTOR");
}

// Caller has checked n.
static textfile& file_of(uint16_t n) { return files[n - 1]; }

// name may be the name of a stream of this table.
static uint16_t new_fnum(const strings& name) {
  VEM_TRACE("new_fnum_0");
  for (int32_t i = 1; i <= file_count; ++i) {
    textfile& t = files[i - 1];
    if (t.in_use) continue;
    // A free slot's other fields start afresh.
    if (&t.name != &name) strings_copyto(t.name, name);
    strings_free(t.lines, true);
    strings kept = t.name;
    t = textfile{};
    t.name = kept;
    return static_cast<uint16_t>(i);
  }
  // The table grows by 8 slots, so its last full size below 65536 is the limit.
  if (file_count >= max_streams) vem_fatal_here("TEXT STREAM TABLE FULL");
  const strings* source = &name;
  if (file_count + 1 > file_capacity) {
    // A name held in the table moves with it; it is read from its new place.
    int32_t held = 0;
    while (held < file_count && &files[held].name != &name) ++held;
    vem_block_grow(files, file_capacity, file_capacity + 8, file_count);
    if (held < file_count) source = &files[held].name;
    file_capacity = static_cast<uint16_t>(file_capacity + 8);
  }
  file_count = static_cast<uint16_t>(file_count + 1);
  strings_copyto(file_of(file_count).name, *source);
  return file_count;
}

[[maybe_unused]] static uint16_t dup_fnum(const strings& name) {
  VEM_TRACE("dup_fnum_0");
  for (int32_t i = 1; i <= file_count; ++i)
    if (strings_compare(files[i - 1].name, name) == 0) return static_cast<uint16_t>(i);
  return 0;
}

[[maybe_unused]] static void set_buffer(int32_t size) {
  VEM_TRACE("set_buffer_0");
  buffer_size = size;
}

// The buffered line k (1-based) while it exists, else null.
static strings* buffered(textfile& t, int32_t k) {
  if (k < 1 || k > t.lines.capacity) return nullptr;
  return &strlist_entry(t.lines, k);
}

// True when text line line is held in the window of t.
static bool in_window(const textfile& t, int32_t line) {
  return t.offset < line && line <= t.last_line && line - t.offset <= t.lines.capacity;
}

static void close_reader(textfile& t) {
  filio_close_get(&reader);
  reader_open = false;
  t.more = 0;
}

// Opens the file of stream n in the reader and reads its first window of at most max lines.
static uint16_t start_buffer(uint16_t n, int32_t max) {
  VEM_TRACE("start_buffer_0");
  textfile& t = file_of(n);
  if (textin_debug) trace("START_BUFFER (%d) %s (%d)\n", n, strings_text(t.name), max);
  if (!filio_open_get(&reader, buffer_size, t.name)) {
    reader_open = false;
    if (textin_debug) trace("OPEN_GET Failed in START_BUFFER\n");
    return 0;
  }
  t.offset = 0;
  t.pushed = 0;
  t.in_use = 1;
  for (int32_t i = 1;; ++i) {
    if (i > t.lines.capacity) {
      int32_t capacity = std::min(t.lines.capacity + 500, max);
      if (textin_debug) trace("RESIZE BUFFER = %d LINES\n", capacity);
      strings_resize(t.lines, t.lines.count, capacity);
    }
    t.lines.count = i;
    t.last_line = i;
    strings& s = strlist_entry(t.lines, i);
    filio_get_line(&reader, s);
    if (textin_debug) trace("%5d| %s\n", i, strings_text(s));
    if (filio_eof(&reader) || i == max) break;
  }
  if (filio_eof(&reader)) {
    close_reader(t);
  } else {
    t.more = 1;
    reader_open = true;
  }
  if (textin_debug) trace("START_BUFFER returns (%d) \n", n);
  return n;
}

// The window is used up: its last lines move to the front and the next lines are read
// behind them. Returns whether the file is still open.
static bool roll_buffer(uint16_t n) {
  VEM_TRACE("roll_buffer_0");
  textfile& t = file_of(n);
  if (textin_debug) trace("ROLL_BUFFER (%d)\n", n);
  t.offset = t.last_line - roll_overlap;
  int32_t count = t.lines.count;
  for (int32_t j = 1; j <= roll_overlap; ++j)
    strings_copyto(strlist_entry(t.lines, j), strlist_entry(t.lines, count - roll_overlap + j));
  // Ended while its lines are read: a read error closes the reader file with its report,
  // and the stream must not go on to read from whatever file the reader opens next.
  t.more = 0;
  reader_open = false;
  for (int32_t i = roll_overlap + 1;; ++i) {
    t.lines.count = i;
    t.last_line = t.offset + i;
    strings& s = strlist_entry(t.lines, i);
    filio_get_line(&reader, s);
    if (textin_debug) trace("%5d| %s\n", t.last_line, strings_text(s));
    if (filio_eof(&reader) || i >= t.lines.capacity) break;
  }
  if (filio_eof(&reader)) {
    close_reader(t);
  } else {
    t.more = 1;
    reader_open = true;
  }
  return reader_open;
}

// ---- Opening, writing and closing ----------------------------------------------------------

static uint16_t open_file(const strings& name, bool echo, int32_t max, bool drop_trailing) {
  if (textin_debug) trace("OPEN_TEXT (%s) \n", strings_text(name));
  uint16_t n = new_fnum(name);
  if (start_buffer(n, max) == 0) return 0;
  textfile& t = file_of(n);
  t.line = 0;
  t.column = 1;
  t.pushed = 0;
  t.echo = echo;
  // Only the end of the file has trailing lines: a window that rolls later must keep its
  // count equal to its last line, or the roll would shift the lines it keeps.
  if (drop_trailing && !t.more)
    while (t.lines.count > 0 && strlist_entry(t.lines, t.lines.count).length == 0)
      t.lines.count -= 1;
  textin_next_line(n);
  if (textin_debug) trace("OPEN_TEXT returns (%d) \n", n);
  return n;
}

uint16_t textin_open_text(const strings& name, bool echo) {
  VEM_TRACE("textin_open_text_0");
  return open_file(name, echo, whole_file, true);
}

uint16_t textin_open_text_window(const strings& name, bool echo, int32_t max_lines) {
  VEM_TRACE("textin_open_text_window_0");
  if (reader_open) vem_fatal_here("Simultaneous Open");
  // A roll keeps the last lines of the window, so the window must hold more than those.
  if (max_lines <= roll_overlap) vem_fatal_here("TEXT WINDOW TOO SMALL");
  return open_file(name, echo, max_lines, false);
}

static uint16_t create(const strings& name, bool echo) {
  uint16_t n = new_fnum(name);
  textfile& t = file_of(n);
  t.in_use = 1;
  t.offset = 0;
  t.last_line = 0;
  t.line = 0;
  t.column = 1;
  t.pushed = 0;
  t.more = 0;
  t.echo = echo;
  return n;
}

uint16_t textin_create_text(const strings& name, bool echo) {
  VEM_TRACE("textin_create_text_0");
  if (textin_debug) trace("CREATE_TEXT (%s) \n", strings_text(name));
  uint16_t n = create(name, echo);
  if (textin_debug) trace("CREATE_TEXT returns (%d) \n", n);
  return n;
}

uint16_t textin_create_text(const strings& name, bool echo, const strlist& lines) {
  VEM_TRACE("textin_create_text_1");
  // lines may be the body of a stream of this table, which a growing table moves; its
  // entries stay where they are.
  const strlist source = lines;
  uint16_t n = create(name, echo);
  textfile& t = file_of(n);
  strings_resize(t.lines, source.count, source.capacity);
  for (int32_t i = 1; i <= source.count; ++i)
    strings_copyto(strlist_entry(t.lines, i), strlist_entry(source, i));
  if (textin_debug) trace("CREATE_TEXT returns (%d) \n", n);
  return n;
}

uint16_t textin_preset_text(const strings& name, bool echo, const char* text) {
  VEM_TRACE("textin_preset_text_0");
  if (textin_debug) trace("PRESET_TEXT %s\n", strings_text(name));
  static const strings internal = {8, 9, const_cast<char*>("internal")};
  uint16_t n = new_fnum(internal);
  textfile& t = file_of(n);
  t.line = 0;
  t.column = 1;
  t.in_use = 1;
  t.more = 0;
  t.offset = 0;
  t.echo = echo;
  t.pushed = 0;
  if (text == nullptr) text = "";
  int32_t pos = 1;
  while (text[pos - 1] != '\0') {
    if (t.lines.count + 1 > t.lines.capacity)
      strings_resize(t.lines, t.lines.count, t.lines.capacity + 100);
    t.lines.count += 1;
    strings& s = strlist_entry(t.lines, t.lines.count);
    pos = strings_copyline(s, text, pos);
    if (textin_debug) trace("%5d| %s\n", t.lines.count, strings_text(s));
  }
  // The window is the whole text, so seek and extract can reach every line.
  t.last_line = t.lines.count;
  textin_next_line(n);
  if (textin_debug) trace("PRESET_TEXT returns (%d) \n", n);
  return n;
}

// Writes the buffered lines of t to name, each ended by LF. A failed write stops the lines
// and makes the close trap.
static void write_lines(textfile& t, const strings& name, bool rename) {
  if (t.more) close_reader(t);
  // A text saved under its own name is the user's file, a link to it kept; a copy is the
  // program's own.
  if (rename)
    filio_open_put_through_link(&writer, buffer_size, name);
  else
    filio_open_put(&writer, buffer_size, name);
  if (rename) {
    if (&t.name != &name) strings_copyto(t.name, name);
    t.in_use = 1;
    t.offset = 0;
  }
  for (int32_t i = 1; i <= t.lines.count; ++i) {
    filio_put_text(&writer, strlist_entry(t.lines, i));
    if (writer.state == filio_failed) break;
    filio_put_byte(&writer, '\n');
    if (writer.state == filio_failed) break;
  }
  filio_close_put(&writer);
}

void textin_write_text(uint16_t n, const strings& name) {
  VEM_TRACE("textin_write_text_0");
  if (!checknum(n)) return;
  if (textin_debug) trace("WRITE_TEXT (%d) %s \n", n, strings_text(name));
  write_lines(file_of(n), name, true);
}

void textin_write_text(uint16_t n) {
  VEM_TRACE("textin_write_text_1");
  if (!checknum(n)) return;
  textfile& t = file_of(n);
  if (textin_debug) trace("WRITE_TEXT (%d) %s \n", n, strings_text(t.name));
  write_lines(t, t.name, true);
}

void textin_copy_text(uint16_t n, const strings& name) {
  VEM_TRACE("textin_copy_text_0");
  if (!checknum(n)) return;
  if (textin_debug) trace("COPY_TEXT (%d) %s \n", n, strings_text(name));
  write_lines(file_of(n), name, false);
}

void textin_close_text(uint16_t n) {
  VEM_TRACE("textin_close_text_0");
  if (!checknum(n)) return;
  textfile& t = file_of(n);
  strings_free(t.lines, true);
  if (t.more) close_reader(t);
  t.in_use = 0;
}

void textin_reset_text(uint16_t n) {
  VEM_TRACE("textin_reset_text_0");
  if (!checknum(n)) return;
  textfile& t = file_of(n);
  t.line = t.offset;
  t.column = 1;
  t.last_line = t.offset + t.lines.count;
  textin_next_line(n);
}

// ---- Reading -------------------------------------------------------------------------------

bool textin_next_line(uint16_t n) {
  VEM_TRACE("textin_next_line_0");
  if (!checknum(n)) return true;
  textfile& t = file_of(n);
  if (textin_debug) trace("NEXT_LINE (%d) (pushed=%d) \n", n, t.current);
  if (t.line - t.offset < t.lines.count) {
    t.column = 1;
    t.line += 1;
    if (t.echo && echo_on)
      std::fprintf(echo_destination, "%5d| %s\n", t.line - t.offset,
                   strings_text(strlist_entry(t.lines, t.line - t.offset)));
    t.pushed = 0;
    return true;
  }
  if (t.more) {
    roll_buffer(n);
    return textin_next_line(n);
  }
  return false;
}

int textin_next_char(uint16_t n) {
  if (!checknum(n)) return 0;
  textfile& t = file_of(n);
  if (textin_debug >= 2) trace("NEXT_CHAR (%d) \n", n);
  if (t.pushed > 0) {
    t.pushed = 0;
  } else {
    const strings* s = buffered(t, t.line - t.offset);
    if (s == nullptr) return 0;
    if (t.column == s->length + 1) {
      t.current = line_end;
      t.column += 1;
    } else {
      while (t.column > s->length) {
        if (!textin_next_line(n)) return 0;
        s = buffered(t, t.line - t.offset);
      }
      t.current = static_cast<uint8_t>(s->text[t.column - 1]);
      t.column += 1;
    }
  }
  if (textin_debug >= 2) {
    trace("LINE=%d COL=%d CH=%d", t.line, t.column - 1, t.current);
    if (t.current >= 32) trace("(%c)", t.current);
    trace("\n");
  }
  return t.current;
}

int textin_peek_char(uint16_t n) {
  if (!checknum(n)) return 0;
  textfile& t = file_of(n);
  if (textin_debug >= 2) trace("PEEK_CHAR (%d) \n", n);
  if (t.pushed > 0) return t.current;
  const strings* s = buffered(t, t.line - t.offset);
  if (s == nullptr || t.column > s->length) return line_end;
  return static_cast<uint8_t>(s->text[t.column - 1]);
}

void textin_unget(uint16_t n) {
  if (!checknum(n)) trapfile();
  // Only one character can be given back; its column is column - 1.
  file_of(n).pushed = 1;
}

// ---- Positions and access ------------------------------------------------------------------

void textin_textloc(textloc& loc, uint16_t n) {
  VEM_TRACE("textin_textloc_0");
  loc.file = n;
  if (!checknum(n)) return;
  const textfile& t = file_of(n);
  loc.column = t.column - t.pushed;
  loc.line = t.line;
}

void textin_text_seek(const textloc& loc) {
  VEM_TRACE("textin_text_seek_0");
  if (!checknum(loc.file)) return;
  textfile& t = file_of(loc.file);
  if (!in_window(t, loc.line)) vem_fatal_here("SEEK outside buffer.");
  // A place taken before the first character was delivered has column 0.
  t.column = std::max(loc.column, int32_t{1});
  t.line = loc.line;
  t.pushed = 0;
}

// Appends one character of a walk; dest grows as a line read from a file does, so that a
// long span costs time in proportion to its length.
static void extract_char(strings& dest, char c) {
  if (dest.capacity <= dest.length + 1)
    strings_resize(dest, dest.length, strings_line_growth(dest.length));
  dest.text[dest.length++] = c;
  dest.text[dest.length] = '\0';
}

void textin_extract(strings& dest, const textloc& from, const textloc& to) {
  VEM_TRACE("textin_extract_0");
  strings_set_length(dest, 0);
  if (from.file != to.file || !checknum(from.file)) return;
  textfile& t = file_of(from.file);
  if (!in_window(t, from.line) || !in_window(t, to.line)) vem_fatal_here("EXTRACT outside buffer.");
  int32_t line = from.line;
  int32_t column = std::max(from.column, int32_t{1});
  while (line < to.line || (line == to.line && column < to.column)) {
    const strings& s = *buffered(t, line - t.offset);
    if (column > s.length) {
      extract_char(dest, ' ');
      line += 1;
      column = 1;
    } else {
      extract_char(dest, s.text[column - 1]);
      column += 1;
    }
  }
}

void textin_extract(strings& dest, uint16_t n, int32_t line) {
  VEM_TRACE("textin_extract_1");
  if (!checknum(n)) return;
  textfile& t = file_of(n);
  if (!in_window(t, line)) vem_fatal_here("EXTRACT outside buffer.");
  strings_copyto(dest, *buffered(t, line - t.offset));
}

void textin_replace(uint16_t n, int32_t line, const strings& text) {
  VEM_TRACE("textin_replace_0");
  if (!checknum(n)) return;
  textfile& t = file_of(n);
  if (!in_window(t, line)) vem_fatal_here("REPLACE outside buffer.");
  strings& s = *buffered(t, line - t.offset);
  if (&s != &text) strings_copyto(s, text);
}

strlist* textin_text_body(uint16_t n) {
  VEM_TRACE("textin_text_body_0");
  return checknum(n) ? &file_of(n).lines : nullptr;
}

strings* textin_text_name(uint16_t n) {
  VEM_TRACE("textin_text_name_0");
  return checknum(n) ? &file_of(n).name : nullptr;
}

void textin_textfile_name(strings& dest, uint16_t n) {
  VEM_TRACE("textin_textfile_name_0");
  if (!checknum(n)) {
    strings_copyto(dest, "!!!");
  } else if (&dest != &file_of(n).name) {
    strings_copyto(dest, file_of(n).name);
  }
}

void textin_text_echo(FILE* destination) {
  VEM_TRACE("textin_text_echo_0");
  if (echo_on) return;
  echo_destination = destination;
  echo_on = destination != nullptr;
}

const textfile* textin_file(uint16_t n) { return checknum(n) ? &file_of(n) : nullptr; }
uint16_t textin_table_capacity() { return file_capacity; }

// ---- Position lists ------------------------------------------------------------------------

void textin_new(textin& list, int32_t count, int32_t capacity) {
  VEM_TRACE("textin_new_0");
  if (list.capacity != 0) vem_fatal_here("VECTOR NOT EMPTY");
  count = std::max(count, int32_t{0});
  capacity = std::max(capacity, count);
  vem_block_take(list.locs, capacity);
  list.capacity = capacity;
  list.count = count;
}

void textin_resize(textin& list, int32_t count, int32_t capacity) {
  VEM_TRACE("textin_resize_0");
  count = std::max(count, int32_t{0});
  capacity = std::max(capacity, count);
  if (capacity > list.capacity) {
    vem_block_grow(list.locs, list.capacity, capacity, std::min(list.count, list.capacity));
    list.capacity = capacity;
  }
  list.count = count;
}

void textin_free(textin& list) {
  VEM_TRACE("textin_free_0");
  vem_block_drop(list.locs, list.capacity);
  list.count = 0;
  list.capacity = 0;
}

int32_t textin_one_more(textin& list, const textloc& loc) {
  VEM_TRACE("textin_one_more_0");
  if (list.count + 1 > list.capacity) {
    if (list.capacity > INT32_MAX - 8) vem_memory_overflow();
    textin_resize(list, list.count, list.capacity + 8);
  }
  list.locs[list.count] = loc;
  list.count += 1;
  return list.count;
}

int textin_register() {
  VEM_TRACE("textin");
  textin_debug = 0;
  return 0;
}
