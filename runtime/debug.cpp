// debug: the debug file and the writers that go to it and to standard output.
#include "runtime/debug.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "runtime/outfile.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

bool debug_on = false;
bool debug_echo = false;

static FILE* debug_file = nullptr;
static int32_t lowest_stack = 16777215;

static void flush_debug(void* f) { std::fflush(static_cast<FILE*>(f)); }

// Opens the debug file; false, with the reason, when it cannot be made.
static bool open_debug(const char* name, const char*& reason) {
  reason = nullptr;
  if (debug_file != nullptr) return true;
  FILE* f = outfile_fopen(name, reason);
  if (f == nullptr) return false;
  // Line by line: a fault report is written past stdio, and must not overtake or lose the
  // lines before it.
  std::setvbuf(f, nullptr, _IOLBF, 0);
  debug_file = f;
  debug_on = debug_echo = true;
  vem_set_trace_stream(f);
  vem_register_stream(f, flush_debug);
  return true;
}

bool debug_debug_on(const char* name) {
  VEM_TRACE("debug_debug_on_0");
  const char* reason = nullptr;
  return open_debug(name, reason);
}

void debug_debug_on_or_fail(const char* name) {
  VEM_TRACE("debug_debug_on_or_fail_0");
  const char* reason = nullptr;
  if (open_debug(name, reason)) return;
  std::string path = name;
  char here[4096];
  if (name[0] != '/' && ::getcwd(here, sizeof here) != nullptr)
    path = std::string(here) + "/" + name;
  vem_fatal_text("Can't create " + path + ": " + reason);
}

void debug_debug_off() {
  VEM_TRACE("debug_debug_off_0");
  if (debug_file != nullptr) {
    // Traces after the close go to standard error again.
    if (vem_trace_stream() == debug_file) vem_set_trace_stream(nullptr);
    vem_unregister_stream(debug_file);
    std::fclose(debug_file);
    debug_file = nullptr;
  }
  debug_on = debug_echo = false;
}

FILE* debug_stream() { return debug_file; }

// Writes one line into the debug file (when open) and to standard output.
static void show_line(std::string_view text) {
  int n = static_cast<int>(text.size());
  if (debug_file != nullptr) std::fprintf(debug_file, "%.*s\n", n, text.data());
  std::fprintf(stdout, "%.*s\n", n, text.data());
}

void debug_dbshow(std::string_view text) {
  VEM_TRACE("debug_dbshow_0");
  show_line(text);
}

void debug_nomem(std::string_view place) {
  VEM_TRACE("debug_nomem_0");
  char buf[124];
  std::snprintf(buf, sizeof buf, "NO MORE MEMORY AT %.*s (XMEM=%llx)",
                static_cast<int>(place.size()), place.data(),
                static_cast<unsigned long long>(vem_xmem));
  show_line(buf);
}

int debug_dbwait(std::string_view text) {
  VEM_TRACE("debug_dbwait_0");
  show_line(text);
  std::fflush(stdout);
  return std::getchar();
}

void debug_dbfield(int, int, std::string_view text) {
  VEM_TRACE("debug_dbfield_0");
  show_line(text);
}

// Addresses print as bare hex, as the allocator's own trace lines do.
static unsigned long address(const void* p) {
  return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p));
}

void debug_showalloc(const char* who, const char* what, size_t freed_size, size_t alloc_size,
                     const void* freed_at, const void* alloc_at) {
  VEM_TRACE("debug_showalloc_0");
  if (debug_file == nullptr) return;
  std::fprintf(debug_file, "%s: %s ALLOCATE %zx at %lx  FREE %zx at %lx  XMEM=%llx\n", who, what,
               alloc_size, address(alloc_at), freed_size, address(freed_at),
               static_cast<unsigned long long>(vem_xmem));
}

void debug_showfree(const char* who, const char* what, size_t size, const void* at) {
  VEM_TRACE("debug_showfree_0");
  if (debug_file == nullptr) return;
  std::fprintf(debug_file, "%s: %s FREE %zx at %lx  XMEM=%llx\n", who, what, size, address(at),
               static_cast<unsigned long long>(vem_xmem));
}

// Bytes of stack left below the current frame on this thread.
static int32_t stack_space() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return lowest_stack;
  void* low = nullptr;
  size_t size = 0;
  pthread_attr_getstack(&attr, &low, &size);
  pthread_attr_destroy(&attr);
  char here;
  auto left = reinterpret_cast<uintptr_t>(&here) - reinterpret_cast<uintptr_t>(low);
  return left > 0x7fffffff ? 0x7fffffff : static_cast<int32_t>(left);
}

void debug_stackcheck(const char* place) {
  VEM_TRACE("debug_stackcheck_0");
  int32_t space = stack_space();
  if (space >= lowest_stack) return;
  lowest_stack = space;
  if (debug_file != nullptr) {
    std::fprintf(debug_file, "STACK SPACE = %d IN %s\n", space, place);
    std::fflush(debug_file);
  }
}

int32_t debug_lowest_stack() { return lowest_stack; }

int debug_register() {
  VEM_TRACE("debug");
  return 0;
}
