// vector_face: the per-member operation names of the container families, listed once.
// A member's header expands a list with VEC_DECL, its module with VEC_DEF over vector_impl.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <utility>

// clang-format off

// F(body) ends each entry: a declaration in a header, a forwarding body in a module.
#define VEC_DECL(...) ;
#define VEC_DEF(...) { return __VA_ARGS__; }

// The core of a flat member T with elements E (positions are 1-based, v(i)):
// - T_new(v, length, capacity): v must be empty (capacity 0), else fatal "NEW VECTOR
//   ALREADY ALLOCATED"; a zero-filled block of capacity elements.
// - T_resize(v, length, capacity): sets the length and grows the block to the capacity when
//   that is larger, keeping elements 1 to the old length; it never shrinks, and elements
//   past the length keep their values. The caller keeps length <= capacity.
// - T_free(v): back to the zero record.
// - T_copyto(dst, src): dst takes src's length and elements, growing to src's capacity
//   when its own is below src's length. T_copyto(v, value): elements 1..length = value.
// - T_print([stream,] v, title): eight blanks and the title, then rows headed "%5u | " by
//   the position of their first element; at least one row, so an empty vector shows one.
#define VEC_CORE(T, E, F)                                       \
  VEC_LIFE(T, F)                                                \
  void T##_copyto(T& v, E value) F(vector_impl::fill(v, value)) \
  VEC_PRINTS(T, F)

// Made, resized, freed and copied alike by the flat and the sparse members.
#define VEC_LIFE(T, F)                                                                           \
  int T##_register() F(vector_impl::reg<T##_m>())                                                \
  void T##_new(T& v, int32_t length, int32_t capacity) F(vector_impl::vnew(v, length, capacity)) \
  void T##_resize(T& v, int32_t length, int32_t capacity)                                        \
      F(vector_impl::resize(v, length, capacity))                                                \
  void T##_free(T& v) F(vector_impl::vfree(v))                                                   \
  void T##_copyto(T& dst, const T& src) F(vector_impl::copyto(dst, src))

#define VEC_PRINTS(T, F)                                                        \
  void T##_print(const T& v, const char* title) F(vector_impl::print(v, title)) \
  void T##_print(FILE* out, const T& v, const char* title) F(vector_impl::print(out, v, title))

// T_one_more(v, value): appends, growing the capacity to 6/5 of itself plus 10 when full;
// returns the new position.
#define VEC_ONE_MORE(T, E, F) int32_t T##_one_more(T& v, E value) F(vector_impl::one_more(v, value))

// The lists (linear scans from position 1, equality in the element type):
// - T_enlist(v, value): the position of value; else value takes the first zero element;
//   else it is appended. UNLIST(v, value): the first equal element becomes 0.
// - T_insert(v, value): keeps an ascending list without repeats.
// - T_delete(v, value): removes the first equal element; T_delete_index(v, position)
//   removes the element at position (>= 1); past the length nothing changes.
// - T_sort(v): ascending, by exchange.
#define VEC_LISTS(T, E, UNLIST, F)                                                        \
  int32_t T##_enlist(T& v, E value) F(vector_impl::enlist(v, value))                      \
  void UNLIST(T& v, E value) F(vector_impl::unlist(v, value))                             \
  void T##_insert(T& v, E value) F(vector_impl::insert(v, value))                         \
  void T##_delete(T& v, E value) F(vector_impl::remove(v, value))                         \
  void T##_delete_index(T& v, int32_t position) F(vector_impl::remove_index(v, position)) \
  void T##_sort(T& v) F(vector_impl::sort(v))

// T_insert(v, position, value): position >= 1; past the length it appends.
#define VEC_INSERT_AT(T, E, F) \
  void T##_insert(T& v, int32_t position, E value) F(vector_impl::insert(v, position, value))

// T_bigendian(v): reverses the bytes of each element 1..length in place.
#define VEC_BIGENDIAN(T, F) void T##_bigendian(T& v) F(vector_impl::bigendian(v))

// T_inlist(v, value): the first position holding value, or 0. T_count(v, k) keeps a
// histogram, element k (k >= 1) counting k: past the capacity it grows to 11 k / 10 + 10,
// past the length the length becomes k. T_uncount(v, k) takes one off a count above 0.
#define VEC_COUNTS(T, E, F)                                                \
  int32_t T##_inlist(const T& v, E value) F(vector_impl::inlist(v, value)) \
  void T##_count(T& v, int32_t k) F(vector_impl::count(v, k))              \
  void T##_uncount(T& v, int32_t k) F(vector_impl::uncount(v, k))

// The arithmetic of the floating members; S is the scalar of the in-place forms and MM
// the min-max record. Unequal operand lengths are the fatal "VECTOR LENGTH ERROR", with the
// operands untouched; a result may be one of the operands and takes their length. Sums
// add in double from 0 in position order; norm_l2 is the sum of squares (no root).
// MINMAX(v, r) starts from the member's sentinels with positions 0, equal values keeping
// the first position; MINMAX(v) returns (smallest, largest). T_sortix(ix, v) makes ix the
// permutation that sorts v ascending by a heap sort (v unchanged; an empty v leaves ix);
// the 16-bit form traps above 65535 elements.
#define VEC_ARITH(T, E, S, MINMAX, MM, F)                                                  \
  double T##_dot(const T& a, const T& b) F(vector_impl::dot(a, b))                         \
  void T##_zaxpy(T& z, double s, const T& x, const T& y) F(vector_impl::zaxpy(z, s, x, y)) \
  VEC_ELEMENTWISE(T, S, F)                                                                 \
  void MINMAX(const T& v, MM& r) F(vector_impl::minmax(v, r))                              \
  std::pair<E, E> MINMAX(const T& v) F(vector_impl::minmax(v))                             \
  double T##_rowsum(const T& v) F(vector_impl::rowsum(v))                                  \
  double T##_norm_l1(const T& v) F(vector_impl::norm_l1(v))                                \
  double T##_norm_l2(const T& v) F(vector_impl::norm_l2(v))                                \
  void T##_sortix(vectorn& ix, const T& v) F(vector_impl::sortix<"_sortix_0">(ix, v))      \
  void T##_sortix(vectorl& ix, const T& v) F(vector_impl::sortix<"_sortix_1">(ix, v))

// c = a op b, a op= b and a op= s, and the negation, for flat and nested members alike.
#define VEC_ELEMENTWISE(T, S, F)                                                                   \
  void T##_add(T& c, const T& a, const T& b) F(vector_impl::combine<vector_impl::op_add>(c, a, b)) \
  void T##_sub(T& c, const T& a, const T& b) F(vector_impl::combine<vector_impl::op_sub>(c, a, b)) \
  void T##_mul(T& c, const T& a, const T& b) F(vector_impl::combine<vector_impl::op_mul>(c, a, b)) \
  void T##_div(T& c, const T& a, const T& b) F(vector_impl::combine<vector_impl::op_div>(c, a, b)) \
  void T##_addto(T& a, const T& b) F(vector_impl::combine_to<vector_impl::op_add>(a, b))           \
  void T##_subto(T& a, const T& b) F(vector_impl::combine_to<vector_impl::op_sub>(a, b))           \
  void T##_multo(T& a, const T& b) F(vector_impl::combine_to<vector_impl::op_mul>(a, b))           \
  void T##_divto(T& a, const T& b) F(vector_impl::combine_to<vector_impl::op_div>(a, b))           \
  void T##_addto(T& a, S s) F(vector_impl::combine_to<vector_impl::op_add>(a, s))                  \
  void T##_subto(T& a, S s) F(vector_impl::combine_to<vector_impl::op_sub>(a, s))                  \
  void T##_multo(T& a, S s) F(vector_impl::combine_to<vector_impl::op_mul>(a, s))                  \
  void T##_divto(T& a, S s) F(vector_impl::combine_to<vector_impl::op_div>(a, s))                  \
  void T##_negate(T& v) F(vector_impl::negate(v))

// The core of a nested member T, whose elements are whole records of the next lower
// member held in place: new ("NEW <word> ALREADY ALLOCATED" on a held record); resize,
// which moves records 1 to the old length into a larger block (their own blocks stay) and
// never shrinks; free, which with inner != 0 also frees the records 1 to the length all the
// way down; print, each element under the label title[i]. Only positions 1 to the length
// are visited.
#define VEC_NESTED_CORE(T, F)                                                                    \
  int T##_register() F(vector_impl::reg<T##_m>())                                                \
  void T##_new(T& v, int32_t length, int32_t capacity) F(vector_impl::vnew(v, length, capacity)) \
  void T##_resize(T& v, int32_t length, int32_t capacity)                                        \
      F(vector_impl::resize(v, length, capacity))                                                \
  void T##_free(T& v, uint8_t inner) F(vector_impl::vfree(v, inner != 0))                        \
  void T##_print(FILE* out, const T& v, const char* title) F(vector_impl::print(out, v, title))

// T_copyto(dst, src): element i of dst becomes a copy of element i of src (the lower
// member's copy), growing dst to src's capacity when short. T_copyto(v, value): every
// element of every inner vector 1..length (for bit vectors: 0 clears, other values set).
#define VEC_NESTED_COPIES(T, V, F)                                       \
  void T##_copyto(T& dst, const T& src) F(vector_impl::copyto(dst, src)) \
  void T##_copyto(T& v, V value) F(vector_impl::fill(v, value))

// The arithmetic of the nested double members: unequal outer lengths are the fatal
// "<word> LENGTH ERROR"; each inner pair is then handled, in position order, by the lower
// member's operation. dot compares each inner pair's lengths itself, under its own word,
// just before the pair's product; the others leave that to the lower operation. A result
// grows only when its capacity is below the operands' length, and takes that length.
#define VEC_NESTED_ARITH(T, F)                                                             \
  double T##_dot(const T& a, const T& b) F(vector_impl::dot(a, b))                         \
  void T##_zaxpy(T& z, double s, const T& x, const T& y) F(vector_impl::zaxpy(z, s, x, y)) \
  VEC_ELEMENTWISE(T, double, F)

// The sparse vectors: new, resize, free, copyto and print as for the vectors, over the
// pairs; T_one_more(v, index, value) appends a pair without regard to order; T_insert(v,
// index, value) places it in ascending index order, replacing the value of an index that
// is already present.
#define VEC_SPARSE_CORE(T, E, F)                                                               \
  VEC_LIFE(T, F)                                                                               \
  int32_t T##_one_more(T& v, int32_t index, E value) F(vector_impl::one_more(v, index, value)) \
  void T##_insert(T& v, int32_t index, E value) F(vector_impl::insert(v, index, value))        \
  VEC_PRINTS(T, F)

// The arrays: T_new(a, n) on an empty array only (fatal with the rank's message), n zero
// elements (rows and planes empty); T_resize(a, n) always moves to a new block of n,
// keeping elements 1 to min(old size, n); T_free(a) frees the rows or planes of size above
// 0 and the block.
#define VEC_ARRAY_CORE(T, F)                                     \
  int T##_register() F(vector_impl::reg<T##_m>())                \
  void T##_new(T& a, int32_t n) F(vector_impl::anew(a, n))       \
  void T##_resize(T& a, int32_t n) F(vector_impl::aresize(a, n)) \
  void T##_free(T& a) F(vector_impl::afree(a))

// clang-format on
