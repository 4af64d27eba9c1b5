// debug: the debug file "quorvex.dbg" and its diagnostic writers.
// While open it is the trace stream of the runtime, so fatal reports land in it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

extern bool debug_on;    // the file is open
extern bool debug_echo;  // other modules echo their traces while this is set

// Opens the debug file (only a regular file: see runtime/outfile.h); false when it cannot.
bool debug_debug_on(const char* name);
// debug_debug_on, and when the file cannot be made the fatal end says where and why:
// "Can't create /dir/quorvex.dbg: Permission denied".
void debug_debug_on_or_fail(const char* name);
void debug_debug_off();
FILE* debug_stream();  // the open file, or nullptr
void debug_dbshow(std::string_view text);
void debug_nomem(std::string_view place);
int debug_dbwait(std::string_view text);
void debug_dbfield(int a, int b, std::string_view text);
void debug_showalloc(const char* who, const char* what, size_t freed_size, size_t alloc_size,
                     const void* freed_at, const void* alloc_at);
void debug_showfree(const char* who, const char* what, size_t size, const void* at);
void debug_stackcheck(const char* place);
int32_t debug_lowest_stack();
int debug_register();
