// vem: name stack, fatal path, trace stream, start arguments, error texts and clocks.
// The support runtime is not traced itself.
#include "runtime/vem.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// ---- Name stack -------------------------------------------------------------------------

const char** vem_base = nullptr;
// Equal to vem_capacity when the stack is empty, so 0 with capacity 0 means both "empty" and "no
// free slot". The first push therefore goes through vem_grow_name_stack.
int32_t vem_top = 0;
int32_t vem_capacity = 0;

// Meant to be called when vem_top is 0. The stack grows downward, so the free slots must appear
// below the old entries: growing from 1024 to 2048 moves old slot 0 to slot 1024 and returns 1023.
// The returned slot already counts as in use, so the caller must store a name there at once, as
// vem_push does.
int32_t vem_grow_name_stack() {
  int32_t cap = vem_capacity + vem_name_stack_step;
  // Checked before the table is touched, so the traceback of the overflow still finds the full old
  // stack. The eighth growth reaches 8192 and passes; the ninth would need 9216 and ends here.
  if (cap > vem_name_stack_limit) vem_traceback_overflow();
  auto** table = static_cast<const char**>(std::calloc(static_cast<size_t>(cap), sizeof(char*)));
  if (table == nullptr) std::abort();
  for (int32_t i = 0; i < vem_capacity; ++i) table[i + vem_name_stack_step] = vem_base[i];
  std::free(vem_base);
  vem_base = table;
  vem_capacity = cap;
  vem_top = vem_name_stack_step - 1;
  return vem_top;
}

void vem_assert_failed(const char* what, const char* file, int line) {
  std::fprintf(stderr, "INVARIANT FAILED: %s at %s:%d\n", what, file, line);
  // Sends the traceback to standard error, next to the failure text, even when a trace file is
  // set.
  vem_set_trace_stream(nullptr);
  vem_traceback();
  std::fflush(stderr);
  std::abort();
}

void vem_name_stack_error(const char* name) {
  vem_fatal_text(std::string("STACK ERROR LEAVING ") + name);
}

// Drops entries until the given name is innermost and leaves that name on the stack. The test
// compares addresses, so the caller must pass the very pointer that was pushed; a name that is not
// found empties the stack.
void vem_unwind_names(const char* name) {
  if (vem_base == nullptr) return;
  while (vem_top < vem_capacity && vem_base[vem_top] != name) ++vem_top;
}

// A stack that was never used prints the "no data" text, while one that has been emptied again
// prints nothing. Three equal names in a row come out as one line with "(2)", the count of repeats
// beyond the first.
void vem_traceback() {
  FILE* out = vem_trace_stream();
  if (vem_base == nullptr) {
    std::fputs("*NO TRACEBACK DATA*", out);
    return;
  }
  vem_walk_names([out](int repeats, const char* name) {
    if (repeats > 0)
      std::fprintf(out, "(%d)CALLED FROM %s\n", repeats, name);
    else
      std::fprintf(out, "---CALLED FROM %s\n", name);
  });
}

// ---- Trace stream and registered streams ------------------------------------------------

static FILE* trace_stream = nullptr;

void vem_set_trace_stream(FILE* stream) { trace_stream = stream; }
FILE* vem_trace_stream() { return trace_stream != nullptr ? trace_stream : stderr; }

void vem_print_line(std::string_view text) {
  // The precision bounds the output because a string_view need not end in a NUL.
  std::fprintf(vem_trace_stream(), "%.*s\n", static_cast<int>(text.size()), text.data());
}

int vem_print_and_wait(std::string_view text) {
  vem_print_line(text);
  // Without this flush the prompt could still sit in the buffer while getchar blocks.
  std::fflush(vem_trace_stream());
  return std::getchar();
}

namespace {
struct registered_stream {
  void* object;
  vem_flush_fn flush;
};
std::vector<registered_stream>& stream_table() {
  // Built on first use, so a stream registered from another file's static constructor finds a
  // working table.
  static std::vector<registered_stream> table;
  return table;
}
}  // namespace

// Duplicates are not filtered: an object registered twice is flushed twice and needs two calls of
// vem_unregister_stream, which removes the first match and ignores an unknown object.
void vem_register_stream(void* object, vem_flush_fn flush) {
  stream_table().push_back({object, flush});
}

void vem_unregister_stream(void* object) {
  auto& t = stream_table();
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].object == object) {
      t.erase(t.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

int vem_flush_streams() {
  int n = 0;
  for (const auto& s : stream_table()) {
    // A flush function must not register or unregister streams, since changing the vector would
    // invalidate this loop's iterators.
    s.flush(s.object);
    ++n;
  }
  return n;
}

// ---- Fatal traps ------------------------------------------------------------------------

static vem_error_hook error_hook = nullptr;

void vem_set_error_hook(vem_error_hook hook) { error_hook = hook; }
vem_error_hook vem_get_error_hook() { return error_hook; }

// A hook may return, and then so does this call. Code that cannot continue uses vem_fatal_text,
// which adds the default end behind the hook.
void vem_fatal(std::string_view message) {
  if (error_hook != nullptr) {
    error_hook(message);
    return;
  }
  vem_fatal_default(message);
}

// Writes the message and traceback before calling the registered flush functions, so the report
// comes first if one of them fails.
void vem_fatal_default(std::string_view message) {
  FILE* out = vem_trace_stream();
  vem_print_line(message);
  vem_traceback();
  int n = vem_flush_streams();
  std::fprintf(out, "%d files flushed.\n", n);
  std::fflush(out);
  // The message box of the default end: with no window system it goes to standard error.
  if (out != stderr)
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::fflush(stdout);
  // _Exit runs no destructors or atexit handlers and need not flush stdio buffers, hence the
  // explicit flushes above.
  std::_Exit(1);
}

void vem_fatal_in(std::string_view text, const char* name) {
  std::string m(text);
  m += " IN ";
  m += name;
  vem_fatal_text(m);
}

void vem_fatal_here(std::string_view text) {
  // The trap does not return, so the next line runs only with at least one name on the stack; on
  // an empty stack vem_top is no valid index.
  if (vem_depth() <= 0) vem_fatal_text(text);
  vem_fatal_in(text, vem_base[vem_top]);
}

void vem_fatal_text(std::string_view text) {
  vem_fatal(text);
  vem_fatal_default(text);
}

void vem_traceback_overflow() { vem_fatal_text("TRACEBACK OVERFLOW."); }
void vem_memory_overflow() { vem_fatal_text("MEMORY OVERFLOW"); }

// ---- Start arguments --------------------------------------------------------------------

static std::vector<std::string> params;
static std::string command_line;
static int arg_count = 1;

// Emits slices of the caller's text, which must outlive any use of them. A quote groups only at
// the start of a parameter: x "a b"c gives x, a b and c, while a"b c" gives a"b and c". A pair of
// quotes with nothing between them emits an empty parameter, and an unclosed quote runs to the end
// of the text.
void vem_split_command_line(std::string_view text, void (*emit)(void*, std::string_view),
                            void* ctx) {
  size_t i = 0, n = text.size();
  for (;;) {
    while (i < n && text[i] == ' ') ++i;
    if (i >= n) return;
    size_t start;
    if (text[i] == '"') {
      start = ++i;
      while (i < n && text[i] != '"') ++i;
      emit(ctx, text.substr(start, i - start));
      if (i < n) ++i;  // the closing quote
    } else {
      start = i;
      while (i < n && text[i] != ' ') ++i;
      emit(ctx, text.substr(start, i - start));
    }
  }
}

void vem_set_command_line(std::string_view text) {
  command_line.assign(text);
  params.clear();
  vem_split_command_line(
      text, [](void*, std::string_view p) { params.emplace_back(p); }, nullptr);
  // Depends on the text, not on the parameters found: a text of blanks alone gives 2 with no
  // parameters.
  arg_count = text.empty() ? 1 : 2;
}

void vem_winmain_start(int argc, char** argv) {
  vem_start_signals();
  params.clear();
  command_line.clear();
  for (int i = 1; i < argc; ++i) {
    params.emplace_back(argv[i]);
    if (i > 1) command_line += ' ';
    // Quoting an argument that contains a blank keeps it in one piece if the joined line is split
    // again: the arguments a b and c become "a b" c.
    bool quote = std::strchr(argv[i], ' ') != nullptr;
    if (quote) command_line += '"';
    command_line += argv[i];
    if (quote) command_line += '"';
  }
  arg_count = command_line.empty() ? 1 : 2;
}

int vem_arg_count() { return arg_count; }
const std::string& vem_command_line() { return command_line; }
int vem_param_count() { return static_cast<int>(params.size()); }

std::string vem_param(int n) {
  if (n < 1 || n > static_cast<int>(params.size())) return {};
  return params[static_cast<size_t>(n - 1)];
}

// ---- Error number texts -----------------------------------------------------------------

const char* vem_errno_text() { return vem_errno_text(errno); }

// Returns string literals, which the caller must not free. Case labels must differ in value, so an
// alias such as EWOULDBLOCK, equal to EAGAIN on Linux, cannot be added beside it.
const char* vem_errno_text(int err) {
  switch (err) {
    case 0: return "No error";
    case ENOENT: return "No such file or directory";
    case E2BIG: return "Arg list too big";
    case ENOEXEC: return "Exec format error";
    case EBADF: return "Bad file number";
    case ENOMEM: return "Not enough memory";
    case EACCES: return "Permission denied";
    case EEXIST: return "File exists";
    case EXDEV: return "Cross-device link";
    case EINVAL: return "Invalid argument";
    case ENFILE: return "File table overflow";
    case EMFILE: return "Too many open files";
    case ENOSPC: return "No space left on device";
    case EDOM: return "Argument too large";
    case ERANGE: return "Result too large";
    case EDEADLK: return "Resource deadlock would occur";
    case EINTR: return "interrupt";
    case ECHILD: return "Child does not exist";
    case EAGAIN: return "Resource unavailable, try again";
    case EBUSY: return "Device or resource busy";
    case EFBIG: return "File too large";
    case EIO: return "I/O error";
    case EISDIR: return "Is a directory";
    case ENOTDIR: return "Not a directory";
    case EMLINK: return "Too many links";
    case ENOTBLK: return "Block device required";
    case ENOTTY: return "Not a character device";
    case ENXIO: return "No such device or address";
    case EPERM: return "Not owner";
    case EPIPE: return "Broken pipe";
    case EROFS: return "Read-only file system";
    case ESPIPE: return "Illegal seek";
    case ESRCH: return "No such process";
    case ETXTBSY: return "Text file busy";
    case EFAULT: return "Bad address";
    case ENAMETOOLONG: return "Name too long";
    case ENODEV: return "No such device";
    case ENOLCK: return "No locks available in system";
    case ENOSYS: return "Unknown system call";
    case ENOTEMPTY: return "Directory not empty";
    default: return "Unknown Error";
  }
}

// ---- Clock and time texts ---------------------------------------------------------------

void vem_local_time(std::tm& t) {
  std::time_t now = std::time(nullptr);
  localtime_r(&now, &t);
  // The result no longer follows the C convention of months 0 to 11; take 1 off before passing it
  // to mktime or strftime.
  t.tm_mon += 1;
}

// Both texts fit 8 characters for any valid local time; the copy keeps that bound.
static void copy8(char* dest, const char* text) {
  // strncpy adds no terminator when the text fills all 8 characters, as 12:34:56 does, so the
  // ninth byte is set by hand.
  std::strncpy(dest, text, 8);
  dest[8] = '\0';
}

void vem_time_text(char* dest) {
  std::tm t{};
  vem_local_time(t);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  copy8(dest, buf);
}

void vem_date_text(char* dest) {
  std::tm t{};
  vem_local_time(t);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%d/%d/%d", t.tm_mon, t.tm_mday, t.tm_year % 100);
  copy8(dest, buf);
}

// With start 0 this gives a reading to pass back later as start. The subtraction is modulo 2^32,
// so it survives one wrap of the counter: start 4294967290 and a reading of 10 give 16. Spans
// beyond about 49 days are ambiguous.
uint32_t vem_elapsed_ms(uint32_t start) {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  return static_cast<uint32_t>(static_cast<uint64_t>(ms)) - start;
}
