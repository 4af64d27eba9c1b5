// The bit vector: bit layout across word boundaries, growth by set and clear, the walk of
// set bits, whole-word operations and the print of words.
#include "containers/vectort.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/vem_alloc.h"
#include "test_support.h"
#include "vector_test_support.h"

namespace {

// Owns one vectort for the length of a test. Copying is deleted because two owners would free the
// same block. The default form leaves v zeroed, with no storage, so that growth can be tested from
// nothing.
struct bits {
  vectort v{};
  bits() = default;
  bits(int32_t length, std::initializer_list<int32_t> set) {
    // Length and capacity are equal here, and the listed bits must lie within the length, or
    // setting them would grow the vector and change the capacity under test.
    vectort_new(v, length, length);
    for (int32_t i : set) vectort_set_bit(v, i);
  }
  ~bits() { vectort_free(v); }
  bits(const bits&) = delete;
  bits& operator=(const bits&) = delete;
  std::vector<int32_t> walk() const {
    std::vector<int32_t> out;
    // Bits count from 1, so 0 is free to mean both "start before the first bit" and "no bit left".
    for (int32_t j = vectort_next_bit(v, 0); j != 0; j = vectort_next_bit(v, j)) out.push_back(j);
    return out;
  }
};

// Bit i lies in word (i - 1) / 32 + 1 under the mask 0x80000000 >> ((i - 1) % 32). Bit 33 gives
// word 2 and no shift, its top bit; bit 64 gives word 2 shifted by 31, its lowest.
TEST(Vectort, BitsRunFromTheTopOfEachWord) {
  struct layout_case {
    int32_t bit;
    int32_t word;
    uint32_t mask;
  };
  for (auto c : {layout_case{1, 1, 0x80000000u},
                 {2, 1, 0x40000000u},
                 {32, 1, 0x1u},
                 {33, 2, 0x80000000u},
                 {64, 2, 0x1u},
                 {65, 3, 0x80000000u}}) {
    bits b(96, {c.bit});
    for (int32_t w = 1; w <= 3; ++w) EXPECT_EQ(b.v(w), w == c.word ? c.mask : 0u) << c.bit;
    EXPECT_EQ(vectort_if_bit(b.v, c.bit), 1);
    // For bit 32 this reads bit 33, so a set bit leaking into the next word would show as well.
    EXPECT_EQ(vectort_if_bit(b.v, c.bit + 1), 0);
    vectort_clear_bit(b.v, c.bit);
    EXPECT_EQ(vectort_count(b.v), 0);
  }
}

TEST(Vectort, SetAndClearGrowByTheBitRule) {
  const int64_t start = vem_xmem;
  {
    bits b;
    vectort_set_bit(b.v, 40);
    EXPECT_EQ(b.v.length, 40);
    EXPECT_EQ(b.v.capacity, 64);
    EXPECT_EQ(vem_xmem - start, 8);  // two words
    std::vector<int32_t> capacities;
    for (int32_t i = 41; i <= 720; ++i) {
      vectort_set_bit(b.v, i);
      if (capacities.empty() || capacities.back() != b.v.capacity)
        capacities.push_back(b.v.capacity);
    }
    // Each capacity is the old one plus a quarter plus 64, in whole numbers: 0 gives 64, 64 gives
    // 144, 369 gives 369 + 92 + 64 = 525. The loop ends at 720, just before another growth.
    EXPECT_EQ(capacities, (std::vector<int32_t>{64, 144, 244, 369, 525, 720}));
    // Storage is in whole 4-byte words: 720 bits need 22.5, so 23 words or 92 bytes.
    EXPECT_EQ(vem_xmem - start, 4 * ((720 + 31) / 32));
    EXPECT_EQ(vectort_count(b.v), 681);
  }
  EXPECT_EQ(vem_xmem, start);
  bits far;
  vectort_set_bit(far.v, 200);  // past the rule: the capacity is the bit itself
  EXPECT_EQ(far.v.capacity, 200);
  bits c(40, {});
  // Capacity 64 leaves room for bit 50, so the clear below must lengthen in place and keep the
  // block.
  vectort_resize(c.v, 40, 64);
  auto* block = c.v.data;
  vectort_clear_bit(c.v, 50);  // clearing lengthens too
  EXPECT_EQ(c.v.length, 50);
  EXPECT_EQ(c.v.data, block);
  EXPECT_EQ(c.walk(), std::vector<int32_t>{});
  EXPECT_EQ(vectort_if_bit(c.v, 51), 0);
  EXPECT_EQ(c.v.length, 50);  // reading never grows
}

TEST(Vectort, NextBitWalksTheSetInOrder) {
  bits b(100, {3, 33, 70});
  EXPECT_EQ(vectort_next_bit(b.v, 0), 3);
  EXPECT_EQ(vectort_next_bit(b.v, 3), 33);
  EXPECT_EQ(vectort_next_bit(b.v, 33), 70);
  EXPECT_EQ(vectort_next_bit(b.v, 70), 0);
  EXPECT_EQ(vectort_next_bit(b.v, 32), 33);  // a word boundary starts with whole words
  // Starting inside a word, the search must ignore bit 3, which lies before the start, and then
  // move on to word 2.
  EXPECT_EQ(vectort_next_bit(b.v, 4), 33);
  EXPECT_EQ(vectort_count(b.v), 3);
  bits edges(96, {1, 32, 33, 64, 65, 96});
  EXPECT_EQ(edges.walk(), (std::vector<int32_t>{1, 32, 33, 64, 65, 96}));
  bits none;
  EXPECT_EQ(vectort_next_bit(none.v, 0), 0);
  EXPECT_EQ(vectort_count(none.v), 0);
}

TEST(Vectort, FillAndCopiesWorkOnWholeWords) {
  bits b(40, {});
  vectort_copyto(b.v, 1);
  // The count takes whole words and not the length, whereas vectort_if_bit answers 0 past bit 40.
  EXPECT_EQ(vectort_count(b.v), 64);  // the whole second word is filled
  EXPECT_EQ(vectort_if_bit(b.v, 41), 0);
  vectort_copyto(b.v, 0);
  EXPECT_EQ(vectort_count(b.v), 0);
  bits src(70, {2, 69});
  bits dst;
  vectort_copyto(dst.v, src.v);
  EXPECT_EQ(dst.v.length, 70);
  EXPECT_EQ(dst.v.capacity, 70);
  EXPECT_EQ(dst.walk(), (std::vector<int32_t>{2, 69}));
  // A shorter length leaves the bits beyond it; growing again shows them.
  vectort_resize(src.v, 10, 10);
  EXPECT_EQ(src.walk(), (std::vector<int32_t>{2}));
  vectort_resize(src.v, 70, 70);
  EXPECT_EQ(src.walk(), (std::vector<int32_t>{2, 69}));
}

TEST(Vectort, AndOrNeedEqualLengths) {
  // Lengths 40 and 41 both cover two words, so c shows that the lengths themselves are compared,
  // not the word counts.
  bits a(40, {1, 5, 33}), b(40, {5, 40}), c(41, {});
  vectort_orto(a.v, b.v);
  EXPECT_EQ(a.walk(), (std::vector<int32_t>{1, 5, 33, 40}));
  vectort_andto(a.v, b.v);
  EXPECT_EQ(a.walk(), (std::vector<int32_t>{5, 40}));
  EXPECT_EQ(fatal_message([&] { vectort_andto(a.v, c.v); }),
            "VECTOR LENGTH ERROR IN vectort_andto_0");
  EXPECT_EQ(fatal_message([&] { vectort_orto(a.v, c.v); }),
            "VECTOR LENGTH ERROR IN vectort_orto_0");
  // Unchanged after both stops: the length check comes before any word is written.
  EXPECT_EQ(a.walk(), (std::vector<int32_t>{5, 40}));
  EXPECT_EQ(fatal_message([&] { vectort_new(a.v, 1, 1); }),
            "NEW VECTOR ALREADY ALLOCATED IN vectort_new_0");
}

TEST(Vectort, PrintShowsTheCoveringWords) {
  bits one(40, {1}), last(40, {32}), empty;
  EXPECT_EQ(printed([&](FILE* f) { vectort_print(f, one.v, "t"); }),
            "        t\n    1 |   80000000         0\n");
  EXPECT_EQ(printed([&](FILE* f) { vectort_print(f, last.v, "t"); }),
            "        t\n    1 |          1         0\n");
  EXPECT_EQ(printed([&](FILE* f) { vectort_print(f, empty.v, "t"); }), "        t\n    1 | \n");
  // Bit 352 is the last of word 11, which prints as 1 on a second line, since a line holds ten
  // words.
  bits wide(11 * 32, {352});
  EXPECT_EQ(
      printed([&](FILE* f) { vectort_print(f, wide.v, "w"); }), "        w\n    1 | " + [] {
        std::string r;
        for (int k = 0; k < 10; ++k) r += "         0";
        return r;
      }() + "\n   11 |          1\n");
}

}  // namespace
