// vector_rec: the records shared by the vector family, its nested forms and the arrays.
// Each member is one record template instantiated with a small traits struct of its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vector_rec {

// A text that can be a template argument, so trace names and messages of a member are
// formed at compile time from its name and the operation.
template <size_t N>
struct fixed_name {
  char text[N];
  constexpr fixed_name(const char (&s)[N]) {
    for (size_t i = 0; i < N; ++i) text[i] = s[i];
  }
  static constexpr size_t size = N - 1;
};

template <fixed_name A, fixed_name B>
struct joined_name {
  static constexpr std::array<char, A.size + B.size + 1> make() {
    std::array<char, A.size + B.size + 1> r{};
    for (size_t i = 0; i < A.size; ++i) r[i] = A.text[i];
    for (size_t i = 0; i < B.size; ++i) r[A.size + i] = B.text[i];
    return r;
  }
  static constexpr std::array<char, A.size + B.size + 1> value = make();
};

// One static text per pair, so its address identifies it on the name stack.
template <fixed_name A, fixed_name B>
inline constexpr const char* joined = joined_name<A, B>::value.data();

// 1-based access to the block `data` of the record D: element i is data[i - 1].
template <class D, class E>
struct one_based {
  E& operator()(int32_t i) { return static_cast<D*>(this)->data[i - 1]; }
  const E& operator()(int32_t i) const { return static_cast<const D*>(this)->data[i - 1]; }
};

// The vector record: length and capacity in elements (bits for the bit vector, whose block
// holds 32-bit words), and a zero-filled block; the zero record is an empty vector.
// Element i is v(i), 1-based. M is the member's traits (element type, name, differences).
template <class M>
struct vec : one_based<vec<M>, typename M::elem> {
  using traits = M;
  using elem = typename M::elem;
  int32_t length = 0;
  int32_t capacity = 0;
  elem* data = nullptr;
};

// The one-dimensional array and the array of arrays: a size and a block, no capacity.
template <class M>
struct arr : one_based<arr<M>, typename M::elem> {
  using traits = M;
  using elem = typename M::elem;
  int32_t size = 0;
  elem* data = nullptr;
};

// The sparse vector: pairs of a signed 32-bit index and a value in two parallel blocks;
// pair i (1-based) is (v.index(i), v.value(i)).
template <class M>
struct spvec {
  using traits = M;
  using elem = typename M::elem;
  int32_t length = 0;
  int32_t capacity = 0;
  int32_t* indices = nullptr;
  elem* values = nullptr;

  int32_t& index(int32_t i) { return indices[i - 1]; }
  int32_t index(int32_t i) const { return indices[i - 1]; }
  elem& value(int32_t i) { return values[i - 1]; }
  elem value(int32_t i) const { return values[i - 1]; }
};

// Result of the record form of minmax: positions of the smallest and the largest element
// (0 for an empty vector) and their values.
template <class T>
struct minmax_rec {
  int32_t imin = 0;
  int32_t imax = 0;
  T min = 0;
  T max = 0;
};
using minmaxd = minmax_rec<double>;
using minmaxs = minmax_rec<float>;

// Defaults of the traits of a flat member; each member's traits derive from it and set
// `elem` and `name`, and what differs.
struct flat_traits {
  static constexpr bool nested = false;
  static constexpr bool bits = false;
  static constexpr bool real = false;           // printed as a real-number text
  static constexpr fixed_name word{"VECTOR"};   // word of the fatal messages
  static constexpr int32_t per_row = 10;        // elements per printed row
  static constexpr const char* item = "  %6d";  // element text of print
};

// Defaults of the floating members: real-number texts, five to a row, a scalar type for
// the in-place arithmetic and the starting values (big, -big) of minmax.
struct real_traits : flat_traits {
  static constexpr bool real = true;
  static constexpr int32_t per_row = 5;
};

// Defaults of a nested member: the elements are whole records of the next lower member.
struct nested_traits : flat_traits {
  static constexpr bool nested = true;
};

// Defaults of the traits of an array member (a flat one sets nested false).
struct arr_traits {
  static constexpr bool nested = false;
};

}  // namespace vector_rec
