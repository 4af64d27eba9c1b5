// point_list: the list record of the point modules and its operations, written once.
// Each point module instantiates these with a traits struct: its point type and name.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/strings.h"
#include "containers/vector_rec.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

// count points in use in a block of capacity points; point i is l(i), 1-based. The zero
// record is an empty list. Counts are 32-bit for every member.
template <class P>
struct point_list {
  int32_t count = 0;
  int32_t capacity = 0;
  P* data = nullptr;

  P& operator()(int32_t i) { return data[i - 1]; }
  const P& operator()(int32_t i) const { return data[i - 1]; }
};

// Traits M: `point` (the point type), `name` (a vector_rec::fixed_name, the module name),
// `insert_appends` (whether insert at count + 1 appends), and, for print, `dims` and
// `coord(p, k)` giving coordinate k (0-based) widened to double.

// Pushes member M's trace name for the operation (op is "_new_0" and so on) and keeps it in
// pl_tn for the traps of the operation.
#define POINT_LIST_TRACE(M, op)                                         \
  static constexpr const char* pl_tn = vector_rec::joined<M::name, op>; \
  vem_trace_guard pl_guard_(pl_tn)

namespace point_list_impl {

template <class M>
using list_t = point_list<typename M::point>;

// The capacity one_more and insert grow to: 6/5 of the old one, whole, plus 10.
inline int32_t grown(int32_t capacity) {
  int64_t c = static_cast<int64_t>(capacity) * 6 / 5 + 10;
  if (c > INT32_MAX) vem_memory_overflow();
  return static_cast<int32_t>(c);
}

// Grows the block to capacity when that is larger, keeping points 1 to the old count; the
// count becomes count either way.
template <class P>
void resize(point_list<P>& l, int32_t count, int32_t capacity) {
  if (capacity > l.capacity) {
    vem_block_grow(l.data, l.capacity, capacity, std::clamp(l.count, 0, l.capacity));
    l.capacity = capacity;
  }
  l.count = count;
}

template <class M>
void list_new(list_t<M>& l, int32_t n) {
  POINT_LIST_TRACE(M, "_new_0");
  if (l.capacity != 0) vem_fatal_in("NEW VECTOR ALREADY ALLOCATED", pl_tn);
  vem_block_take(l.data, n);
  l.count = l.capacity = n;
}

template <class M>
void list_resize(list_t<M>& l, int32_t count, int32_t capacity) {
  POINT_LIST_TRACE(M, "_resize_0");
  resize(l, count, capacity);
}

template <class M>
void list_free(list_t<M>& l) {
  POINT_LIST_TRACE(M, "_free_0");
  if (l.capacity > 0) vem_block_drop(l.data, l.capacity);
  l.data = nullptr;
  l.count = l.capacity = 0;
}

// p is taken by value: it may be a point of the list itself, which the growth moves.
template <class M>
int32_t list_one_more(list_t<M>& l, typename M::point p) {
  POINT_LIST_TRACE(M, "_one_more_0");
  if (l.count + 1 > l.capacity) resize(l, l.count, grown(l.capacity));
  l.data[l.count++] = p;
  return l.count;
}

// Stores p at i, moving points i..count up. Indices outside the member's range (1..count,
// or 1..count + 1 where insert appends) change nothing.
template <class M>
void list_insert(list_t<M>& l, int32_t i, typename M::point p) {
  POINT_LIST_TRACE(M, "_insert_0");
  int32_t last = M::insert_appends ? l.count + 1 : l.count;
  if (i < 1 || i > last) return;
  if (l.count + 1 > l.capacity) resize(l, l.count, grown(l.capacity));
  std::memmove(static_cast<void*>(l.data + i), l.data + i - 1,
               static_cast<size_t>(l.count - i + 1) * sizeof(p));
  l.data[i - 1] = p;
  ++l.count;
}

// Removes point i (1..count), moving the points above it down; other indices change nothing.
template <class M, vector_rec::fixed_name Op>
void list_remove(list_t<M>& l, int32_t i) {
  POINT_LIST_TRACE(M, Op);
  if (i < 1 || i > l.count) return;
  std::memmove(static_cast<void*>(l.data + i - 1), l.data + i,
               static_cast<size_t>(l.count - i) * sizeof(typename M::point));
  --l.count;
}

template <class M>
void list_copyto(list_t<M>& dest, const list_t<M>& src) {
  POINT_LIST_TRACE(M, "_copyto_0");
  if (&dest == &src) return;
  resize(dest, src.count, src.capacity);
  if (src.count > 0)
    std::memcpy(static_cast<void*>(dest.data), src.data,
                static_cast<size_t>(src.count) * sizeof(typename M::point));
}

// The label line, then one line per point: "%5u (" and the coordinates as strings_fmt texts
// separated by "," and closed by ")".
template <class M, vector_rec::fixed_name Op>
void list_print(FILE* out, const char* label, const list_t<M>& l) {
  POINT_LIST_TRACE(M, Op);
  static strings scratch;  // kept for the run, reused by every print of the member
  std::fprintf(out, "\n        %s\n", label);
  for (int32_t i = 1; i <= l.count; ++i) {
    std::fprintf(out, "%5u (", static_cast<unsigned>(i));
    for (int k = 0; k < M::dims; ++k) {
      strings_fmt(scratch, M::coord(l(i), k));
      std::fprintf(out, k + 1 < M::dims ? "%s," : "%s)\n", strings_text(scratch));
    }
  }
}

}  // namespace point_list_impl
