// vector_impl: the operations of the vector family and its nested forms, written once.
// Included only by the member modules, whose public functions are thin names over these.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

#include "base/strings.h"
#include "containers/vector_rec.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

// Pushes the trace name of member M's operation (op is "_new_0" and so on) for the scope,
// and keeps it in vec_tn for the fatal traps of the operation.
#define VEC_TRACE(M, op)                                                 \
  static constexpr const char* vec_tn = vector_rec::joined<M::name, op>; \
  vem_trace_guard vec_guard_(vec_tn)

namespace vector_impl {

// The records by their short names, for the templates of the family.
using vector_rec::arr;
using vector_rec::fixed_name;
using vector_rec::joined;
using vector_rec::minmax_rec;
using vector_rec::spvec;
using vector_rec::vec;

template <class M>
using elem_t = typename M::elem;

// Bytes that XMEM counts per unit of the block (the record may count other than it holds).
template <class M>
constexpr int64_t width() {
  if constexpr (requires { M::width; })
    return M::width;
  else
    return static_cast<int64_t>(sizeof(elem_t<M>));
}

// Block units that hold n elements: words for the bit vector.
template <class M>
constexpr int32_t units(int32_t n) {
  if constexpr (M::bits)
    return n > 0 ? static_cast<int32_t>((static_cast<int64_t>(n) + 31) / 32) : 0;
  else
    return n;
}

[[noreturn]] inline void trap_allocated(const char* word, const char* tn) {
  vem_fatal_in(std::string("NEW ") + word + " ALREADY ALLOCATED", tn);
}
[[noreturn]] inline void trap_length(const char* word, const char* tn) {
  vem_fatal_in(std::string(word) + " LENGTH ERROR", tn);
}

// Grows the block to the capacity when it is larger; elements 1 to the length are kept.
template <class M>
void grow(vec<M>& v, int32_t capacity) {
  if (capacity <= v.capacity) return;
  vem_block_grow(v.data, units<M>(v.capacity), units<M>(capacity),
                 units<M>(std::clamp(v.length, 0, v.capacity)), width<M>());
  v.capacity = capacity;
}

// A grown capacity that no 32-bit count can hold is an allocation that cannot be made.
inline int32_t checked_capacity(int64_t c) {
  if (c > INT32_MAX) vem_fatal_text("MEMORY OVERFLOW");
  return static_cast<int32_t>(c);
}

// The family's growth rule for one more element.
inline int32_t next_capacity(int32_t capacity) {
  return checked_capacity(static_cast<int64_t>(capacity) * 6 / 5 + 10);
}

// ---- Core ------------------------------------------------------------------------------

template <class M>
int reg() {
  vem_trace_guard g(M::name.text);
  return 0;
}

template <class M>
void vnew(vec<M>& v, int32_t length, int32_t capacity) {
  VEC_TRACE(M, "_new_0");
  if (v.capacity != 0) trap_allocated(M::word.text, vec_tn);
  vem_block_take(v.data, units<M>(capacity), width<M>());
  v.length = length;
  v.capacity = capacity;
}

// Never shrinks; the caller passes a capacity at least the length.
template <class M>
void resize(vec<M>& v, int32_t length, int32_t capacity) {
  VEC_TRACE(M, "_resize_0");
  grow(v, capacity);
  v.length = length;
}

// Releases only the block (the nested members have their own free, below).
template <class M>
void vfree(vec<M>& v) {
  VEC_TRACE(M, "_free_0");
  if (v.capacity > 0) vem_block_drop(v.data, units<M>(v.capacity), width<M>());
  v.data = nullptr;
  v.length = 0;
  v.capacity = 0;
}

// dst takes the length and the elements of src, converted to dst's element type. Owner
// and op give the trace name (the copies between members belong to one module).
template <class Owner, fixed_name op, class MD, class MS>
void copy_as(vec<MD>& dst, const vec<MS>& src) {
  VEC_TRACE(Owner, op);
  if (dst.capacity < src.length) resize(dst, src.length, src.capacity);
  int32_t n = units<MS>(src.length);
  for (int32_t i = 1; i <= n; ++i) dst(i) = static_cast<elem_t<MD>>(src(i));
  dst.length = src.length;
}

template <class M>
requires(!M::nested) void copyto(vec<M>& dst, const vec<M>& src) {
  copy_as<M, "_copyto_0">(dst, src);
}

// Every element (every covering word of a bit vector) becomes the value, or for the bit
// vector all ones when the flag is not 0.
template <class M, class V>
requires(!M::nested) void fill(vec<M>& v, V value) {
  VEC_TRACE(M, "_copyto_1");
  elem_t<M> x;
  if constexpr (M::bits)
    x = value != 0 ? ~elem_t<M>(0) : elem_t<M>(0);
  else
    x = static_cast<elem_t<M>>(value);
  int32_t n = units<M>(v.length);
  for (int32_t i = 1; i <= n; ++i) v(i) = x;
}

// ---- Printing --------------------------------------------------------------------------

// The title line, then rows of per_row items headed by the position of their first item;
// at least one row, so an empty list still shows "    1 | ".
template <class F>
void print_rows(FILE* out, const char* title, int32_t n, int32_t per_row, F item) {
  std::fprintf(out, "        %s\n", title);
  int32_t done = 0;
  do {
    std::fprintf(out, "%5u | ", static_cast<unsigned>(done + 1));
    for (int32_t k = 0; k < per_row && done < n; ++k) item(++done);
    std::fputs("\n", out);
  } while (done < n);
}

// Scratch records of a module's print (the real-number text, the label and its number).
template <class M, int k = 0>
strings& scratch() {
  static strings s{};
  return s;
}

template <class M>
void print_item(FILE* out, elem_t<M> x) {
  if constexpr (M::real) {
    strings& s = scratch<M>();
    strings_fmt(s, static_cast<double>(x));
    std::fprintf(out, "  %10s", strings_text(s));
  } else if constexpr (M::bits) {
    std::fprintf(out, M::item, static_cast<unsigned>(x));
  } else {
    std::fprintf(out, M::item, static_cast<int>(x));
  }
}

template <class M>
requires(!M::nested) void print(FILE* out, const vec<M>& v, const char* title) {
  VEC_TRACE(M, "_print_1");
  print_rows(out, title, units<M>(v.length), M::per_row,
             [&](int32_t i) { print_item<M>(out, v(i)); });
}

template <class M>
void print(const vec<M>& v, const char* title) {
  VEC_TRACE(M, "_print_0");
  print(stdout, v, title);
}

// The print layout of a plain array of n elements, element 1 at data[0].
template <class M>
void print_plain(FILE* out, const elem_t<M>* data, int32_t n, const char* title) {
  VEC_TRACE(M, "_print_vector_0");
  print_rows(out, title, n, M::per_row, [&](int32_t i) { print_item<M>(out, data[i - 1]); });
}

// ---- Lists -----------------------------------------------------------------------------

template <class M>
int32_t one_more(vec<M>& v, elem_t<M> value) {
  VEC_TRACE(M, "_one_more_0");
  if (v.length + 1 > v.capacity)
    resize(v, v.length + 1, next_capacity(v.capacity));
  else
    ++v.length;
  v(v.length) = value;
  return v.length;
}

template <class M>
int32_t find(const vec<M>& v, elem_t<M> value) {
  for (int32_t i = 1; i <= v.length; ++i)
    if (v(i) == value) return i;
  return 0;
}

template <class M>
int32_t enlist(vec<M>& v, elem_t<M> value) {
  VEC_TRACE(M, "_enlist_0");
  if (int32_t i = find(v, value)) return i;
  // Free slots hold a zero (of either sign for the floating members).
  if (int32_t i = find(v, elem_t<M>(0))) {
    v(i) = value;
    return i;
  }
  return one_more(v, value);
}

// A member whose traits set bare_unlist traces its unlist as "unlist_0".
template <class M>
constexpr const char* unlist_name() {
  if constexpr (requires { M::bare_unlist; })
    return joined<"unlist_0", "">;
  else
    return joined<M::name, "_unlist_0">;
}

template <class M>
void unlist(vec<M>& v, elem_t<M> value) {
  static constexpr const char* vec_tn = unlist_name<M>();
  vem_trace_guard g(vec_tn);
  if (int32_t i = find(v, value)) v(i) = elem_t<M>(0);
}

template <class M>
int32_t inlist(const vec<M>& v, elem_t<M> value) {
  VEC_TRACE(M, "_inlist_0");
  return find(v, value);
}

// Inserts the value at position i (1 to the length), shifting the tail up by one.
template <class M>
void insert_at(vec<M>& v, int32_t i, elem_t<M> value) {
  int32_t last = v.length;
  one_more(v, v(last));
  for (int32_t k = last; k > i; --k) v(k) = v(k - 1);
  v(i) = value;
}

// Keeps an ascending list without repeats.
template <class M>
void insert(vec<M>& v, elem_t<M> value) {
  VEC_TRACE(M, "_insert_0");
  for (int32_t i = 1; i <= v.length; ++i) {
    if (v(i) == value) return;
    if (value < v(i)) {
      insert_at(v, i, value);
      return;
    }
  }
  one_more(v, value);
}

// position >= 1; beyond the length it appends.
template <class M>
void insert(vec<M>& v, int32_t position, elem_t<M> value) {
  VEC_TRACE(M, "_insert_1");
  if (position > v.length)
    one_more(v, value);
  else
    insert_at(v, position, value);
}

template <class M>
void remove_at(vec<M>& v, int32_t i) {
  for (int32_t k = i; k < v.length; ++k) v(k) = v(k + 1);
  --v.length;
}

template <class M>
void remove(vec<M>& v, elem_t<M> value) {
  VEC_TRACE(M, "_delete_0");
  if (int32_t i = find(v, value)) remove_at(v, i);
}

// position >= 1; beyond the length nothing changes.
template <class M>
void remove_index(vec<M>& v, int32_t position) {
  VEC_TRACE(M, "_delete_index_0");
  if (position >= 1 && position <= v.length) remove_at(v, position);
}

template <class M>
void sort(vec<M>& v) {
  VEC_TRACE(M, "_sort_0");
  for (int32_t i = 1; i <= v.length; ++i)
    for (int32_t j = i + 1; j <= v.length; ++j)
      if (v(i) > v(j)) std::swap(v(i), v(j));
}

template <class M>
void bigendian(vec<M>& v) {
  VEC_TRACE(M, "_bigendian_0");
  constexpr size_t n = sizeof(elem_t<M>);
  for (int32_t i = 1; i <= v.length; ++i) {
    unsigned char b[n];
    std::memcpy(b, &v(i), n);
    std::reverse(b, b + n);
    std::memcpy(&v(i), b, n);
  }
}

// Histogram: element k (k >= 1) counts the occurrences of k.
template <class M>
void count(vec<M>& v, int32_t k) {
  VEC_TRACE(M, "_count_0");
  if (k > v.capacity) resize(v, k, checked_capacity(static_cast<int64_t>(k) * 11 / 10 + 10));
  v(k) = static_cast<elem_t<M>>(v(k) + 1);
  if (k > v.length) v.length = k;
}

template <class M>
void uncount(vec<M>& v, int32_t k) {
  VEC_TRACE(M, "_uncount_0");
  if (k >= 1 && k <= v.length && v(k) > 0) v(k) = static_cast<elem_t<M>>(v(k) - 1);
}

template <class M>
void compress(vec<M>& v) {
  VEC_TRACE(M, "_compress_0");
  int32_t n = 0;
  for (int32_t i = 1; i <= v.length; ++i)
    if (v(i) != 0) v(++n) = v(i);
  v.length = n;
}

// ---- Arithmetic ------------------------------------------------------------------------

// The element-wise operations: the trace-name suffixes of the three forms and the step.
#define VEC_OP_TAG(tag, nm, expr)                    \
  struct tag {                                       \
    static constexpr fixed_name of{"_" nm "_0"};     \
    static constexpr fixed_name to{"_" nm "to_0"};   \
    static constexpr fixed_name to_s{"_" nm "to_1"}; \
    template <class A, class B>                      \
    static constexpr auto apply(A a, B b) {          \
      return expr;                                   \
    }                                                \
  };
// clang-format off
VEC_OP_TAG(op_add, "add", a + b)
VEC_OP_TAG(op_sub, "sub", a - b)
VEC_OP_TAG(op_mul, "mul", a * b)
VEC_OP_TAG(op_div, "div", a / b)
// clang-format on
#undef VEC_OP_TAG

template <class M>
requires(!M::nested) double dot(const vec<M>& a, const vec<M>& b) {
  VEC_TRACE(M, "_dot_0");
  if (a.length != b.length) trap_length(M::word.text, vec_tn);
  double s = 0;
  for (int32_t i = 1; i <= a.length; ++i)
    s += static_cast<double>(a(i)) * static_cast<double>(b(i));
  return s;
}

template <class M>
requires(!M::nested) void zaxpy(vec<M>& z, double s, const vec<M>& x, const vec<M>& y) {
  VEC_TRACE(M, "_zaxpy_0");
  if (x.length != y.length) trap_length(M::word.text, vec_tn);
  if (z.length != x.length) resize(z, x.length, x.capacity);
  for (int32_t i = 1; i <= x.length; ++i)
    z(i) = static_cast<elem_t<M>>(s * static_cast<double>(x(i)) + static_cast<double>(y(i)));
  z.length = x.length;
}

template <class Op, class M>
requires(!M::nested) void combine(vec<M>& c, const vec<M>& a, const vec<M>& b) {
  VEC_TRACE(M, Op::of);
  if (a.length != b.length) trap_length(M::word.text, vec_tn);
  if (c.length != a.length) resize(c, a.length, a.capacity);
  for (int32_t i = 1; i <= a.length; ++i) c(i) = static_cast<elem_t<M>>(Op::apply(a(i), b(i)));
}

template <class Op, class M>
requires(!M::nested) void combine_to(vec<M>& a, const vec<M>& b) {
  VEC_TRACE(M, Op::to);
  if (a.length != b.length) trap_length(M::word.text, vec_tn);
  for (int32_t i = 1; i <= a.length; ++i) a(i) = static_cast<elem_t<M>>(Op::apply(a(i), b(i)));
}

// s is the member's scalar (a float for the single-float member).
template <class Op, class M>
requires(!M::nested) void combine_to(vec<M>& a, typename M::scalar s) {
  VEC_TRACE(M, Op::to_s);
  for (int32_t i = 1; i <= a.length; ++i) a(i) = static_cast<elem_t<M>>(Op::apply(a(i), s));
}

template <class M>
requires(!M::nested) void negate(vec<M>& v) {
  VEC_TRACE(M, "_negate_0");
  for (int32_t i = 1; i <= v.length; ++i) v(i) = -v(i);
}

// A member whose traits set bare_minmax traces its min-max forms as "minmax_0/1".
template <class M, int serial>
constexpr const char* minmax_name() {
  if constexpr (requires { M::bare_minmax; })
    return serial == 0 ? joined<"minmax_0", ""> : joined<"minmax_1", "">;
  else
    return serial == 0 ? joined<M::name, "_minmax_0"> : joined<M::name, "_minmax_1">;
}

// Scans from the member's sentinels; equal values keep the first position.
template <class M>
void minmax(const vec<M>& v, minmax_rec<elem_t<M>>& r) {
  static constexpr const char* vec_tn = minmax_name<M, 0>();
  vem_trace_guard g(vec_tn);
  r.imin = 0;
  r.imax = 0;
  r.min = static_cast<elem_t<M>>(M::big);
  r.max = static_cast<elem_t<M>>(-M::big);
  for (int32_t i = 1; i <= v.length; ++i) {
    if (v(i) < r.min) r.min = v(i), r.imin = i;
    if (v(i) > r.max) r.max = v(i), r.imax = i;
  }
}

// The pair (smallest, largest), scanned in double.
template <class M>
std::pair<elem_t<M>, elem_t<M>> minmax(const vec<M>& v) {
  static constexpr const char* vec_tn = minmax_name<M, 1>();
  vem_trace_guard g(vec_tn);
  double lo = M::big, hi = -M::big;
  for (int32_t i = 1; i <= v.length; ++i) {
    double x = static_cast<double>(v(i));
    if (x < lo) lo = x;
    if (x > hi) hi = x;
  }
  return {static_cast<elem_t<M>>(lo), static_cast<elem_t<M>>(hi)};
}

// The sums of the family, added in double from 0 in position order.
template <fixed_name op, class M, class F>
double sum_of(const vec<M>& v, F term) {
  VEC_TRACE(M, op);
  double s = 0;
  for (int32_t i = 1; i <= v.length; ++i) s += term(static_cast<double>(v(i)));
  return s;
}

template <class M>
double rowsum(const vec<M>& v) {
  return sum_of<"_rowsum_0">(v, [](double x) { return x; });
}
template <class M>
double norm_l1(const vec<M>& v) {
  return sum_of<"_norm_l1_0">(v, [](double x) { return x < 0 ? -x : x; });
}
template <class M>
double norm_l2(const vec<M>& v) {
  return sum_of<"_norm_l2_0">(v, [](double x) { return x * x; });
}

// 1: sum of |x|, 2: sum of squares, 4: sum of fourth powers, other: largest |x|.
template <class M>
double norm(const vec<M>& v, int16_t kind) {
  VEC_TRACE(M, "_norm_0");
  double s = 0;
  for (int32_t i = 1; i <= v.length; ++i) {
    double x = static_cast<double>(v(i)), a = x < 0 ? -x : x;
    switch (kind) {
      case 1: s += a; break;
      case 2: s += x * x; break;
      case 4: s += x * x * x * x; break;
      default: s = std::max(s, a); break;
    }
  }
  return s;
}

// The permutation that sorts v ascending, by the heap sort of positions; v is unchanged.
// An index vector of 16-bit elements cannot number more than 65535 elements.
template <fixed_name op, class M, class MI>
void sortix(vec<MI>& ix, const vec<M>& v) {
  VEC_TRACE(M, op);
  int32_t n = v.length;
  if (n == 0) return;
  if (static_cast<uint64_t>(n) > static_cast<uint64_t>(std::numeric_limits<elem_t<MI>>::max()))
    vem_fatal_in("VECTOR TOO LONG FOR ITS INDEX VECTOR", vec_tn);
  resize(ix, n, n);
  for (int32_t j = 1; j <= n; ++j) ix(j) = static_cast<elem_t<MI>>(j);
  if (n == 1) return;
  auto at = [&](int32_t k) { return static_cast<double>(v(static_cast<int32_t>(ix(k)))); };
  int32_t l = n / 2 + 1, r = n;
  for (;;) {
    elem_t<MI> t;
    if (l > 1) {
      t = ix(--l);
    } else {
      t = ix(r);
      ix(r) = ix(1);
      if (--r == 1) {
        ix(1) = t;
        return;
      }
    }
    double q = static_cast<double>(v(static_cast<int32_t>(t)));
    int32_t i = l, j = 2 * l;
    while (j <= r) {
      if (j < r && at(j) < at(j + 1)) ++j;
      if (q < at(j)) {
        ix(i) = ix(j);
        i = j;
        j *= 2;
      } else {
        j = r + 1;
      }
    }
    ix(i) = t;
  }
}

// ---- Nested members --------------------------------------------------------------------
// Their elements are whole records of the next lower member (references to vectord records
// in vectorvd); every operation loops over positions 1 to the length and calls the same
// operation one level down, which checks the inner lengths (dot checks each pair first).

template <class M>
requires M::nested void vfree(vec<M>& v, bool inner);

// Releases a lower record and everything below it; a null reference is skipped.
template <class R>
void free_whole(R& x) {
  if constexpr (R::traits::nested)
    vfree(x, true);
  else
    vfree(x);
}
template <class R>
void free_whole(R* x) {
  if (x != nullptr) free_whole(*x);
}

// With inner set, the lower records at positions 1 to the length are released too.
template <class M>
requires M::nested void vfree(vec<M>& v, bool inner) {
  VEC_TRACE(M, "_free_0");
  if (v.capacity > 0) {
    if (inner)
      for (int32_t i = 1; i <= v.length; ++i) free_whole(v(i));
    vem_block_drop(v.data, v.capacity, width<M>());
  }
  v.data = nullptr;
  v.length = 0;
  v.capacity = 0;
}

template <class R>
const R& referred(const R& x) {
  return x;
}
// A null reference prints as an empty vector.
template <class R>
const R& referred(R* const& x) {
  static const R empty{};
  return x != nullptr ? *x : empty;
}

// Element i is printed under the label title[i] (nesting gives title[i][j]).
template <class M>
requires M::nested void print(FILE* out, const vec<M>& v, const char* title) {
  VEC_TRACE(M, "_print_0");
  strings& label = scratch<M>();
  strings& digits = scratch<M, 1>();
  for (int32_t i = 1; i <= v.length; ++i) {
    strings_copyto(label, title);
    strings_addto(label, "[");
    strings_itos(digits, i);
    strings_addto(label, digits);
    strings_addto(label, "]");
    print(out, referred(v(i)), strings_text(label));
  }
}

template <class M>
requires M::nested void copyto(vec<M>& dst, const vec<M>& src) {
  VEC_TRACE(M, "_copyto_0");
  if (dst.capacity < src.length) resize(dst, src.length, src.capacity);
  for (int32_t i = 1; i <= src.length; ++i) copyto(dst(i), src(i));
  dst.length = src.length;
}

template <class M, class V>
requires M::nested void fill(vec<M>& v, V value) {
  VEC_TRACE(M, "_copyto_1");
  for (int32_t i = 1; i <= v.length; ++i) fill(v(i), value);
}

template <class M>
requires M::nested void negate(vec<M>& v) {
  VEC_TRACE(M, "_negate_0");
  for (int32_t i = 1; i <= v.length; ++i) negate(v(i));
}

template <class M>
requires M::nested double dot(const vec<M>& a, const vec<M>& b) {
  VEC_TRACE(M, "_dot_0");
  if (a.length != b.length) trap_length(M::word.text, vec_tn);
  double s = 0;
  // Each inner pair is compared just before its product, under this member's word.
  for (int32_t i = 1; i <= a.length; ++i) {
    if (a(i).length != b(i).length) trap_length(M::word.text, vec_tn);
    s += dot(a(i), b(i));
  }
  return s;
}

// The result takes the operands' length, growing only when its capacity is short.
template <class M>
void fit_result(vec<M>& c, const vec<M>& a) {
  if (c.capacity < a.length) resize(c, a.length, a.capacity);
  c.length = a.length;
}

template <class M>
requires M::nested void zaxpy(vec<M>& z, double s, const vec<M>& x, const vec<M>& y) {
  VEC_TRACE(M, "_zaxpy_0");
  if (x.length != y.length) trap_length(M::word.text, vec_tn);
  fit_result(z, x);
  for (int32_t i = 1; i <= x.length; ++i) zaxpy(z(i), s, x(i), y(i));
}

template <class Op, class M>
requires M::nested void combine(vec<M>& c, const vec<M>& a, const vec<M>& b) {
  VEC_TRACE(M, Op::of);
  if (a.length != b.length) trap_length(M::word.text, vec_tn);
  fit_result(c, a);
  for (int32_t i = 1; i <= a.length; ++i) combine<Op>(c(i), a(i), b(i));
}

template <class Op, class M>
requires M::nested void combine_to(vec<M>& a, const vec<M>& b) {
  VEC_TRACE(M, Op::to);
  if (a.length != b.length) trap_length(M::word.text, vec_tn);
  for (int32_t i = 1; i <= a.length; ++i) combine_to<Op>(a(i), b(i));
}

template <class Op, class M>
requires M::nested void combine_to(vec<M>& a, typename M::scalar s) {
  VEC_TRACE(M, Op::to_s);
  for (int32_t i = 1; i <= a.length; ++i) combine_to<Op>(a(i), s);
}

}  // namespace vector_impl
