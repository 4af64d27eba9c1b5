// vectort: the bit vector, a set of small positive integers packed into 32-bit words.
// Bit i (1-based) is in word (i - 1) / 32 under the mask 0x80000000 >> ((i - 1) % 32).
#pragma once

#include <cstdint>
#include <cstdio>

#include "containers/vector_face.h"
#include "containers/vector_rec.h"

// Length and capacity count bits; the block holds (capacity + 31) / 32 words. Copies, the
// fill, andto, orto, count and next_bit work on whole words, so the bits past the length
// in the last covering word take part in them.
struct vectort_m : vector_rec::flat_traits {
  using elem = uint32_t;
  static constexpr vector_rec::fixed_name name{"vectort"};
  static constexpr bool bits = true;
  static constexpr const char* item = "  %8x";
};
using vectort = vector_rec::vec<vectort_m>;

// vectort_register, _new, _resize, _free, _copyto (copy, and fill: all ones when the value is not
// 0, else all zeros) and _print (stdout, stream; the covering words in hexadecimal, ten to a row
// headed by the word number): the core of containers/vector_face.h.
#define VECTORT_FACE(F) VEC_CORE(vectort, int32_t, F)
VECTORT_FACE(VEC_DECL)

// Fatal "VECTOR LENGTH ERROR" on unequal lengths.
void vectort_andto(vectort& a, const vectort& b);
void vectort_orto(vectort& a, const vectort& b);
// i >= 1. Beyond the length the vector first grows to i bits (capacity 5/4 of itself plus
// 64, or i when larger), so clearing a bit may lengthen it too.
void vectort_set_bit(vectort& v, int32_t i);
void vectort_clear_bit(vectort& v, int32_t i);
// 1 when i <= length and bit i is set; never grows.
uint8_t vectort_if_bit(const vectort& v, int32_t i);
int32_t vectort_count(const vectort& v);
// The first set bit after bit i (i = 0 for the first), or 0; the walk passes over zero words.
int32_t vectort_next_bit(const vectort& v, int32_t i);
