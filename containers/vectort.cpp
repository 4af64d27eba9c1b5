// vectort: the bit vector; its core operations are the family's, on words.
// The set operations below use the runtime's bit routines, which count bits from 0.
#include "containers/vectort.h"

#include <bit>

#include "containers/vector_impl.h"

using namespace vector_impl;

VECTORT_FACE(VEC_DEF)

static int32_t words(int32_t bits) { return units<vectort_m>(bits); }

template <class F>
static void wordwise(vectort& a, const vectort& b, const char* tn, F step) {
  if (a.length != b.length) trap_length("VECTOR", tn);
  int32_t n = words(a.length);
  for (int32_t w = 1; w <= n; ++w) a(w) = step(a(w), b(w));
}

void vectort_andto(vectort& a, const vectort& b) {
  VEM_TRACE("vectort_andto_0");
  wordwise(a, b, "vectort_andto_0", [](uint32_t x, uint32_t y) { return x & y; });
}

void vectort_orto(vectort& a, const vectort& b) {
  VEM_TRACE("vectort_orto_0");
  wordwise(a, b, "vectort_orto_0", [](uint32_t x, uint32_t y) { return x | y; });
}

// Lengthens v to i bits, growing the block by the bit growth rule when i is past it.
static void reach(vectort& v, int32_t i) {
  if (i <= v.length) return;
  if (i > v.capacity) {
    int64_t c = static_cast<int64_t>(v.capacity) * 5 / 4 + 64;
    vectort_resize(v, i, static_cast<int32_t>(c > i ? std::min<int64_t>(c, INT32_MAX) : i));
  }
  v.length = i;
}

void vectort_set_bit(vectort& v, int32_t i) {
  VEM_TRACE("vectort_set_bit_0");
  reach(v, i);
  vem_bit_set(v.data, i - 1);
}

void vectort_clear_bit(vectort& v, int32_t i) {
  VEM_TRACE("vectort_clear_bit_0");
  reach(v, i);
  vem_bit_clear(v.data, i - 1);
}

uint8_t vectort_if_bit(const vectort& v, int32_t i) {
  VEM_TRACE("vectort_if_bit_0");
  return i >= 1 && i <= v.length && vem_bit_test(v.data, i - 1) ? 1 : 0;
}

int32_t vectort_count(const vectort& v) {
  VEM_TRACE("vectort_count_0");
  int32_t n = 0, last = words(v.length);
  for (int32_t w = 1; w <= last; ++w)
    if (v(w) != 0) n += std::popcount(v(w));
  return n;
}

int32_t vectort_next_bit(const vectort& v, int32_t i) {
  VEM_TRACE("vectort_next_bit_0");
  // The rest of the word of bit i, bit by bit.
  for (int32_t j = i + 1; (j - 1) % 32 != 0 && j - 1 <= v.length; ++j)
    if (vem_bit_test(v.data, j - 1)) return j;
  // Then whole words, passing over the zero ones.
  int32_t last = words(v.length);
  for (int32_t w = (i + 31) / 32 + 1; w <= last; ++w)
    if (v(w) != 0) return (w - 1) * 32 + std::countl_zero(v(w)) + 1;
  return 0;
}
