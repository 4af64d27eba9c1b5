// dtable: the 1-based record tables of the domain (joints, edges, faces, loops, regions,
// periodic images). Record k lives in slot k and keeps its own number in its first field.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/strings.h"
#include "containers/vectorn.h"

#include "runtime/debug.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

// The zero record is an empty table. Records move when the table grows, so a reference
// into it does not survive an append.
template <class R>
struct dtable {
  uint16_t count;
  uint16_t capacity;
  R* data;
  R& operator()(int32_t k) { return data[k - 1]; }
  const R& operator()(int32_t k) const { return data[k - 1]; }
};

constexpr int32_t dtable_step = 32;

// Appends a zeroed record and returns its number. The table grows by dtable_step records;
// one that would pass limit numbers is reported with word (the out-of-memory report) and
// ends in the fatal "MEMORY OVERFLOW", never a wrapped count.
template <class R>
uint16_t dtable_append(dtable<R>& t, const char* word, int32_t limit = 65535) {
  if (t.count >= t.capacity) {
    int32_t grown = t.capacity + dtable_step;
    if (grown > limit) grown = limit;
    if (t.count >= grown) {
      debug_nomem(word);
      vem_memory_overflow();
    }
    vem_block_grow(t.data, t.capacity, grown, t.count);
    t.capacity = static_cast<uint16_t>(grown);
  }
  t.count = static_cast<uint16_t>(t.count + 1);
  return t.count;
}

// Frees the array only; the records' own storage is their module's to free first.
template <class R>
void dtable_drop(dtable<R>& t) {
  vem_block_drop(t.data, t.capacity);
  t.count = 0;
  t.capacity = 0;
}

// "%5d <what>: " with the count, then "%5d" per number and a line end; nothing when empty.
inline void dtable_print_numbers(FILE* out, const vectorn& v, const char* what) {
  if (v.length == 0) return;
  std::fprintf(out, "%5d %s: ", v.length, what);
  for (int32_t i = 1; i <= v.length; ++i) std::fprintf(out, "%5d", v(i));
  std::fprintf(out, "\n");
}

// Upper-cases name in place, then the first record whose name is equal to it; unnamed
// records never match. 0 when none does.
template <class R>
uint16_t dtable_find_name(const dtable<R>& t, strings& name) {
  strings_upstring(name);
  for (int32_t k = 1; k <= t.count; ++k)
    if (t(k).name.length > 0 && strings_compare(t(k).name, name) == 0)
      return static_cast<uint16_t>(k);
  return 0;
}
