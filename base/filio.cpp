// filio: file records over POSIX descriptors; every transfer goes through the buffer.
// Writes are repeated until complete; a system error closes the record and is fatal.
#include "base/filio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "runtime/debug.h"
#include "runtime/outfile.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

// ---- Traps -----------------------------------------------------------------------------

[[noreturn]] static void nil_file() {
  VEM_TRACE("nil_file_0");
  vem_fatal_here("NIL IOfile");
}

[[noreturn]] static void bad_state(int state) {
  VEM_TRACE("bad_state_0");
  char text[40];
  std::snprintf(text, sizeof text, "Illegal file state (%d)", state);
  vem_fatal_here(text);
}

[[noreturn]] static void bad_kind() {
  VEM_TRACE("bad_kind_0");
  vem_fatal_here("Illegal file kind");
}

[[noreturn]] static void bad_buffer() {
  VEM_TRACE("bad_buffer_0");
  vem_fatal_here("Duplicate buffer allocation");
}

[[noreturn]] static void bad_alloc() {
  VEM_TRACE("bad_alloc_0");
  vem_fatal_here("Memory allocation failed");
}

// "name: reason" for the system error err: what the user is told. The debug file also
// gets the operation that met it.
[[noreturn]] static void sys_error(const IOfile* f, const char* reason) {
  VEM_TRACE("sys_error_0");
  std::string text(strings_text(f->name));
  text += ": ";
  text += reason;
  if (FILE* d = debug_stream())
    std::fprintf(d, "%s IN %s\n", text.c_str(),
                 vem_depth() > 1 ? vem_base[vem_top + 1] : "sys_error_0");
  vem_fatal_text(text);
}

[[noreturn]] static inline void sys_error(const IOfile* f, int err) {
  sys_error(f, vem_errno_text(err));
}

// A length field of the file format is 16 bits; a longer text cannot be written.
[[noreturn]] static void bad_length(int64_t n) {
  VEM_TRACE("bad_length_0");
  char text[80];
  std::snprintf(text, sizeof text, "String too long for a 16-bit length (%lld > 65535)",
                static_cast<long long>(n));
  vem_fatal_here(text);
}

static inline void check(const IOfile* f) {
  if (f == nullptr) nil_file();
}

// ---- System transfers ------------------------------------------------------------------

// Writes n bytes, repeating short writes. Returns the bytes written; err is the system
// error that stopped it, or 0 when a write made no progress (or all was written).
static int64_t write_all(int fd, const uint8_t* p, int64_t n, int64_t at, int& err) {
  int64_t done = 0;
  err = 0;
  while (done < n) {
    ssize_t w = at < 0 ? ::write(fd, p + done, static_cast<size_t>(n - done))
                       : ::pwrite(fd, p + done, static_cast<size_t>(n - done), at + done);
    if (w < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (w == 0) break;
    done += w;
  }
  return done;
}

// The fatal end flushes open records without further traps.
static void flush_record(void* object) {
  IOfile* f = static_cast<IOfile*>(object);
  if (f->state != filio_putting || f->kind != 0 || f->position <= 0) return;
  int err = 0;
  f->total += write_all(f->handle, f->buffer, f->position, -1, err);
  f->position = 0;
}

// Gives the record's descriptor, buffer and registration back; the state becomes closed.
static void release(IOfile* f) {
  if (f->handle > 0 || f->buffer != nullptr) ::close(f->handle);
  vem_free(f->buffer);
  vem_unregister_stream(f);
  f->state = filio_closed;
  f->handle = 0;
  f->size = f->valid = f->position = 0;
}

// A system error gives the record back before it is reported: the trap does not return,
// so a record kept open and failed would refuse every later open of its owner.
[[noreturn]] static void fail_record(IOfile* f, int err) {
  release(f);
  sys_error(f, err);
}

// Writes the pending bytes of a putting record. A write that makes no progress leaves it
// failed; a system error closes it and is fatal.
static void flush_pending(IOfile* f) {
  f->status = 0;
  int64_t n = f->position;
  int err = 0;
  int64_t w = 0;
  if (f->kind == 0 && n > 0) w = write_all(f->handle, f->buffer, n, -1, err);
  f->total += w;
  f->position = 0;
  if (f->kind == 0 && w < n) {
    if (err != 0) fail_record(f, err);
    f->state = filio_failed;
  }
}

// Reads the next buffer of a getting record; nothing read means the end of the file.
static void refill(IOfile* f) {
  f->status = 0;
  ssize_t n = 0;
  if (f->kind == 0) {
    do n = ::read(f->handle, f->buffer, static_cast<size_t>(f->size));
    while (n < 0 && errno == EINTR);
    if (n < 0) fail_record(f, errno);
  }
  f->valid = static_cast<int32_t>(n);
  f->total += n;
  f->position = 0;
  if (n == 0) f->state = filio_at_end;
}

// ---- Records ---------------------------------------------------------------------------

void filio_initialize(IOfile* f) {
  VEM_TRACE("filio_initialize_0");
  check(f);
  f->state = f->kind = f->swap = 0;
  f->status = 0;
  f->handle = 0;
  f->buffer = nullptr;
  f->size = f->valid = f->position = 0;
  f->total = 0;
}

void filio_set_byte_order(IOfile* f, int order) {
  VEM_TRACE("filio_set_byte_order_0");
  check(f);
  f->swap = order != 0;
}

void filio_byte_reverse(void* area, int32_t n) {
  VEM_TRACE("filio_byte_reverse_0");
  uint8_t* p = static_cast<uint8_t*>(area);
  if (n > 1) std::reverse(p, p + n);
}

// ---- Getting ---------------------------------------------------------------------------

bool filio_open_get(IOfile* f, int32_t size, const char* name) {
  VEM_TRACE("filio_open_get_0");
  check(f);
  if (f->state != filio_closed) bad_state(f->state);
  if (f->buffer != nullptr) bad_buffer();
  strings_copyto(f->name, name);
  int fd;
  do fd = ::open(strings_text(f->name), O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  if (size <= 0) {
    ::close(fd);
    bad_alloc();
  }
  vem_alloc(f->buffer, static_cast<size_t>(size));
  f->handle = fd;
  f->size = size;
  f->state = filio_getting;
  f->kind = 0;
  f->swap = 0;
  f->total = 0;
  vem_register_stream(f, flush_record);
  refill(f);
  // An empty file is met by the first get, as at any later end.
  if (f->state == filio_at_end) f->state = filio_getting;
  return true;
}

bool filio_open_get(IOfile* f, int32_t size, const strings& name) {
  VEM_TRACE("filio_open_get_1");
  return filio_open_get(f, size, strings_text(name));
}

void filio_close_get(IOfile* f) {
  VEM_TRACE("filio_close_get_0");
  check(f);
  if (f->state == filio_closed) return;
  if (f->state != filio_getting && f->state != filio_at_end) bad_state(f->state);
  release(f);
}

// The next byte, or -1 at the end of the file (the record is then at its end).
static inline int fetch(IOfile* f) {
  if (f->position >= f->valid) {
    refill(f);
    if (f->state == filio_at_end) return -1;
  }
  return f->buffer[f->position++];
}

int32_t filio_get_block(IOfile* f, void* dest, int32_t n) {
  VEM_TRACE("filio_get_block_0");
  check(f);
  uint8_t* out = static_cast<uint8_t*>(dest);
  if (n <= 0) return 0;
  if (f->state == filio_at_end) {
    std::memset(out, 0, static_cast<size_t>(n));
    return 0;
  }
  if (f->state != filio_getting) bad_state(f->state);
  int32_t done = 0;
  while (done < n) {
    if (f->position >= f->valid) {
      refill(f);
      if (f->state == filio_at_end) break;
    }
    int32_t k = std::min(f->valid - f->position, n - done);
    std::memcpy(out + done, f->buffer + f->position, static_cast<size_t>(k));
    f->position += k;
    done += k;
  }
  if (done < n) std::memset(out + done, 0, static_cast<size_t>(n - done));
  return done;
}

uint8_t filio_get_byte(IOfile* f) {
  VEM_TRACE("filio_get_byte_0");
  check(f);
  if (f->state == filio_at_end) return 26;
  if (f->state != filio_getting) bad_state(f->state);
  int c = fetch(f);
  return c < 0 ? 0 : static_cast<uint8_t>(c);
}

char filio_get_char(IOfile* f) {
  VEM_TRACE("filio_get_char_0");
  return static_cast<char>(filio_get_byte(f));
}

// Reads a value of type T in the file's order (0 at the end of the file).
template <class T>
static T get_value(IOfile* f) {
  static_assert(sizeof(T) <= 8);
  check(f);
  uint8_t v[sizeof(T)] = {0};
  filio_get_block(f, v, sizeof(T));
  if (f->swap) std::reverse(v, v + sizeof(T));
  T out;
  std::memcpy(&out, v, sizeof(T));
  return out;
}

int16_t filio_get_short(IOfile* f) {
  VEM_TRACE("filio_get_short_0");
  return get_value<int16_t>(f);
}

uint16_t filio_get_ushort(IOfile* f) {
  VEM_TRACE("filio_get_ushort_0");
  return get_value<uint16_t>(f);
}

int32_t filio_get_long(IOfile* f) {
  VEM_TRACE("filio_get_long_0");
  return get_value<int32_t>(f);
}

float filio_get_single(IOfile* f) {
  VEM_TRACE("filio_get_single_0");
  return get_value<float>(f);
}

double filio_get_double(IOfile* f) {
  VEM_TRACE("filio_get_double_0");
  return get_value<double>(f);
}

void filio_get_string(IOfile* f, strings& s) {
  VEM_TRACE("filio_get_string_0");
  check(f);
  int32_t n = filio_get_ushort(f);
  strings_set_length(s, n);
  filio_get_block(f, s.text, n);
}

int32_t filio_get_carray(IOfile* f, char* area, int32_t room) {
  VEM_TRACE("filio_get_carray_0");
  check(f);
  int32_t n = filio_get_ushort(f);
  int32_t k = std::min(n, std::max(room, 0));
  filio_get_block(f, area, k);
  uint8_t skip[256];
  for (int32_t left = n - k; left > 0 && f->state == filio_getting;) {
    int32_t step = std::min<int32_t>(left, static_cast<int32_t>(sizeof skip));
    filio_get_block(f, skip, step);
    left -= step;
  }
  return n;
}

// After a CR: takes an LF that follows, leaves any other byte for the next get. Meeting
// the end of the file here is left for the next get to find again.
static void after_cr(IOfile* f) {
  if (f->position >= f->valid) {
    refill(f);
    if (f->state == filio_at_end) {
      f->state = filio_getting;
      return;
    }
  }
  if (f->buffer[f->position] == '\n') f->position++;
}

static inline bool line_end(int c) { return c == 0 || c == '\n' || c == '\r' || c == 26; }

// The byte that ended a line: 26 ends the file, CR may take an LF along.
static void finish_line(IOfile* f, int c) {
  if (c == 26)
    f->state = filio_at_end;
  else if (c == '\r')
    after_cr(f);
}

void filio_get_line(IOfile* f, strings& s) {
  VEM_TRACE("filio_get_line_0");
  check(f);
  if (f->state == filio_at_end) {
    if (s.capacity > 0) strings_set_length(s, 0);
    return;
  }
  if (f->state != filio_getting) bad_state(f->state);
  if (s.capacity == 0) strings_resize(s, 0, 16);
  s.length = 0;
  f->status = 0;
  int c;
  while ((c = fetch(f)) >= 0 && !line_end(c) && f->status == 0) {
    if (s.capacity <= s.length + 1) strings_resize(s, s.length, strings_line_growth(s.length));
    s.text[s.length++] = static_cast<char>(c);
  }
  s.text[s.length] = '\0';
  if (c >= 0) finish_line(f, c);
}

int32_t filio_get_line(IOfile* f, char* area, int32_t room) {
  VEM_TRACE("filio_get_line_1");
  check(f);
  if (f->state == filio_at_end) return 0;
  if (f->state != filio_getting) bad_state(f->state);
  f->status = 0;
  int32_t n = 0;
  int c;
  while ((c = fetch(f)) >= 0 && !line_end(c) && f->status == 0)
    if (n < room) area[n++] = static_cast<char>(c);
  if (c >= 0) finish_line(f, c);
  return n;
}

bool filio_eof(IOfile* f) {
  VEM_TRACE("filio_eof_0");
  check(f);
  return f->state == filio_at_end;
}

// ---- Putting ---------------------------------------------------------------------------

static void open_put(IOfile* f, int32_t size, const char* name, outfile_links links) {
  check(f);
  if (f->state != filio_closed) bad_state(f->state);
  if (f->buffer != nullptr) bad_buffer();
  strings_copyto(f->name, name);
  const char* reason = nullptr;
  const int fd = outfile_open(strings_text(f->name), O_RDWR | O_TRUNC, links, reason);
  if (fd < 0) sys_error(f, reason);
  if (size <= 0) {
    ::close(fd);
    bad_alloc();
  }
  vem_alloc(f->buffer, static_cast<size_t>(size));
  f->handle = fd;
  f->size = size;
  f->valid = size;
  f->kind = 0;
  f->swap = 0;
  f->position = 0;
  f->total = 0;
  f->state = filio_putting;
  vem_register_stream(f, flush_record);
}

void filio_open_put(IOfile* f, int32_t size, const char* name) {
  VEM_TRACE("filio_open_put_0");
  open_put(f, size, name, outfile_links::refuse);
}

void filio_open_put_through_link(IOfile* f, int32_t size, const strings& name) {
  VEM_TRACE("filio_open_put_through_link_0");
  open_put(f, size, strings_text(name), outfile_links::follow);
}

void filio_open_put(IOfile* f, int32_t size, const strings& name) {
  VEM_TRACE("filio_open_put_1");
  filio_open_put(f, size, strings_text(name));
}

void filio_put_buffer(IOfile* f) {
  VEM_TRACE("filio_put_buffer_0");
  check(f);
  if (f->state == filio_closed) return;
  if (f->state != filio_putting) bad_state(f->state);
  flush_pending(f);
}

void filio_close_put(IOfile* f) {
  VEM_TRACE("filio_close_put_0");
  check(f);
  if (f->state == filio_closed) return;
  if (f->state == filio_putting) flush_pending(f);
  if (f->state == filio_failed) {
    // The failure is reported, but the descriptor and the buffer are not kept for it.
    release(f);
    bad_state(filio_failed);
  }
  if (f->state != filio_putting) bad_state(f->state);
  release(f);
}

int32_t filio_put_block(IOfile* f, const void* src, int32_t n) {
  VEM_TRACE("filio_put_block_0");
  check(f);
  if (f->state != filio_putting) bad_state(f->state);
  const uint8_t* in = static_cast<const uint8_t*>(src);
  int32_t done = 0;
  while (done < n) {
    if (f->position >= f->size) {
      flush_pending(f);
      if (f->state == filio_failed) break;
    }
    int32_t k = std::min(f->size - f->position, n - done);
    std::memcpy(f->buffer + f->position, in + done, static_cast<size_t>(k));
    f->position += k;
    done += k;
  }
  return done;
}

void filio_put_byte(IOfile* f, uint8_t b) {
  VEM_TRACE("filio_put_byte_0");
  check(f);
  if (f->state != filio_putting) bad_state(f->state);
  if (f->position >= f->size) {
    flush_pending(f);
    if (f->state == filio_failed) return;
  }
  f->buffer[f->position++] = b;
}

// Puts a value of type T in the file's order.
template <class T>
static void put_value(IOfile* f, T value) {
  static_assert(sizeof(T) <= 8);
  check(f);
  uint8_t v[sizeof(T)];
  std::memcpy(v, &value, sizeof(T));
  if (f->swap) std::reverse(v, v + sizeof(T));
  filio_put_block(f, v, sizeof(T));
}

void filio_put_short(IOfile* f, int16_t v) {
  VEM_TRACE("filio_put_short_0");
  put_value(f, v);
}

void filio_put_ushort(IOfile* f, uint16_t v) {
  VEM_TRACE("filio_put_ushort_0");
  put_value(f, v);
}

void filio_put_long(IOfile* f, int32_t v) {
  VEM_TRACE("filio_put_long_0");
  put_value(f, v);
}

void filio_put_single(IOfile* f, float v) {
  VEM_TRACE("filio_put_single_0");
  put_value(f, v);
}

void filio_put_double(IOfile* f, double v) {
  VEM_TRACE("filio_put_double_0");
  put_value(f, v);
}

void filio_put_string(IOfile* f, const strings& s) {
  VEM_TRACE("filio_put_string_0");
  check(f);
  if (s.length > 65535) bad_length(s.length);
  filio_put_ushort(f, static_cast<uint16_t>(s.length));
  filio_put_block(f, strings_text(s), s.length);
}

void filio_put_carray(IOfile* f, const char* text) {
  VEM_TRACE("filio_put_carray_0");
  check(f);
  if (text == nullptr) text = "";
  size_t n = std::strlen(text);
  if (n > 65535) bad_length(static_cast<int64_t>(n));
  filio_put_ushort(f, static_cast<uint16_t>(n));
  filio_put_block(f, text, static_cast<int32_t>(n));
}

void filio_put_text(IOfile* f, const strings& s) {
  VEM_TRACE("filio_put_text_0");
  check(f);
  filio_put_block(f, strings_text(s), s.length);
}

void filio_put_line(IOfile* f, const char* text) {
  VEM_TRACE("filio_put_line_0");
  check(f);
  int32_t n = strings_length(text);
  filio_put_block(f, text != nullptr ? text : "", n);
  filio_put_byte(f, '\n');
}

void filio_put_line(IOfile* f, const strings& s) {
  VEM_TRACE("filio_put_line_1");
  check(f);
  filio_put_block(f, strings_text(s), s.length);
  filio_put_byte(f, '\n');
}

void filio_put_patch(IOfile* f, int64_t position, const void* data, int32_t n) {
  VEM_TRACE("filio_put_patch_0");
  check(f);
  if (f->state != filio_putting) bad_state(f->state);
  if (f->kind != 0) bad_kind();
  if (n <= 0) return;
  // Written in place: the descriptor's own offset (the buffer's start) does not move.
  int err = 0;
  int64_t w = write_all(f->handle, static_cast<const uint8_t*>(data), n, position, err);
  if (w < n) {
    if (err != 0) fail_record(f, err);
    f->state = filio_failed;
  }
}

// ---- Positions -------------------------------------------------------------------------

void filio_mark_file(IOfile* f) {
  VEM_TRACE("filio_mark_file_0");
  check(f);
  if (f->state != filio_getting) bad_state(f->state);
  if (f->kind != 0) bad_kind();
  f->total += f->position - f->valid;
  f->valid = 0;
}

int64_t filio_get_file_pos(IOfile* f) {
  VEM_TRACE("filio_get_file_pos_0");
  check(f);
  if (f->kind != 0) bad_kind();
  if (f->state == filio_getting || f->state == filio_at_end)
    return f->total + f->position - f->valid;
  if (f->state == filio_putting) return f->total + f->position;
  bad_state(f->state);
}

void filio_seek_file(IOfile* f, int64_t offset) {
  VEM_TRACE("filio_seek_file_0");
  check(f);
  if (f->kind != 0) bad_kind();
  if (f->state == filio_putting) {
    flush_pending(f);
    if (f->state == filio_failed) return;
  } else if (f->state == filio_getting || f->state == filio_at_end) {
    f->valid = 0;
    if (f->state == filio_at_end && offset < f->total) f->state = filio_getting;
  } else {
    bad_state(f->state);
  }
  f->status = -1;
  f->position = 0;
  f->total = offset;
  if (::lseek(f->handle, static_cast<off_t>(offset), SEEK_SET) < 0) fail_record(f, errno);
  f->status = 0;
}

// ---- Streams ---------------------------------------------------------------------------

FILE* filio_fopen(const strings& name, const char* mode) {
  VEM_TRACE("filio_fopen_0");
  return std::fopen(strings_text(name), mode);
}

int filio_register() {
  VEM_TRACE("filio");
  return 0;
}
