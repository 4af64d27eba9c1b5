// Growable blocks: zero-filled takes, growth and shrinking, the byte count, impossible sizes,
// and the checked build's invariants at grow and drop and on the name stack.
#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/vem_alloc.h"
#include "test_support.h"

namespace {

// A 12-byte element like a text position.
struct place {
  uint16_t file;
  int32_t column;
  int32_t line;
};
static_assert(sizeof(place) == 12);

TEST(Block, TakeIsZeroFilledAndCountedByTheCountedWidth) {
  const int64_t start = vem_xmem;
  double* d = nullptr;
  vem_block_take(d, 1000);
  ASSERT_NE(d, nullptr);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(d[i], 0.0);
  EXPECT_EQ(vem_xmem - start, 8000);
  place* p = nullptr;
  vem_block_take(p, 7);
  EXPECT_EQ(vem_xmem - start, 8000 + 7 * 12);
  // A slot table that also counts the record each slot points to.
  void** slots = nullptr;
  vem_block_take(slots, 5, 24);
  EXPECT_EQ(vem_xmem - start, 8000 + 7 * 12 + 5 * 24);
  vem_block_drop(slots, 5, 24);
  vem_block_drop(p, 7);
  vem_block_drop(d, 1000);
  EXPECT_EQ(d, nullptr);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(vem_xmem, start);
}

TEST(Block, NoElementsIsTheNullBlock) {
  const int64_t start = vem_xmem;
  int* p = reinterpret_cast<int*>(0x1);
  EXPECT_EQ(fatal_message([&] { vem_block_take(p, 0); }), "");
  EXPECT_EQ(p, nullptr);
  vem_block_drop(p, 0);
  EXPECT_EQ(vem_xmem, start);
}

// Old elements are 1, 2, 3, ...; the new block holds the first min(keep, new) of them and
// zeros everywhere else, and the count follows the new size.
TEST(Block, GrowKeepsTheKeptElementsAndZeroFillsTheRest) {
  struct growth {
    int64_t old_n, new_n, keep;
  };
  const growth cases[] = {
      {10, 25, 10},  // plain growth
      {10, 25, 4},   // elements past the keep do not come along
      {10, 3, 10},   // shrinking keeps the first elements
      {10, 10, 10},  // a fresh copy of the same size
      {0, 6, 0},     // from the null block
      {5, 0, 5},     // to the null block
  };
  for (const growth& c : cases) {
    SCOPED_TRACE(testing::Message() << c.old_n << " -> " << c.new_n << " keeping " << c.keep);
    const int64_t start = vem_xmem;
    int32_t* b = nullptr;
    vem_block_take(b, c.old_n);
    for (int64_t i = 0; i < c.old_n; ++i) b[i] = static_cast<int32_t>(i + 1);
    vem_block_grow(b, c.old_n, c.new_n, c.keep);
    EXPECT_EQ(vem_xmem - start, c.new_n * 4);
    int64_t kept = c.keep < c.new_n ? c.keep : c.new_n;
    for (int64_t i = 0; i < c.new_n; ++i) {
      ASSERT_EQ(b[i], i < kept ? i + 1 : 0) << "element " << i;
    }
    if (c.new_n == 0) {
      EXPECT_EQ(b, nullptr);
    }
    vem_block_drop(b, c.new_n);
    EXPECT_EQ(vem_xmem, start);
  }
}

TEST(Block, GrowCountsTheDifferenceInTheCountedWidth) {
  const int64_t start = vem_xmem;
  void** slots = nullptr;
  vem_block_take(slots, 4, 24);
  slots[3] = &slots;
  vem_block_grow(slots, 4, 12, 4, 24);
  EXPECT_EQ(vem_xmem - start, 12 * 24);
  EXPECT_EQ(slots[3], static_cast<void*>(&slots));
  vem_block_drop(slots, 12, 24);
  EXPECT_EQ(vem_xmem, start);
}

TEST(Block, ImpossibleSizesAreMemoryOverflowAndChangeNothing) {
  const int64_t start = vem_xmem;
  double* p = nullptr;
  EXPECT_EQ(fatal_message([&] { vem_block_take(p, -1); }), "MEMORY OVERFLOW");
  EXPECT_EQ(fatal_message([&] { vem_block_take(p, INT64_MAX); }), "MEMORY OVERFLOW");
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(vem_xmem, start);
  // A growth that cannot be made leaves the block, its elements and the count as they were.
  vem_block_take(p, 3);
  p[2] = 2.5;
  double* before = p;
  EXPECT_EQ(fatal_message([&] { vem_block_grow(p, 3, INT64_MAX, 3); }), "MEMORY OVERFLOW");
  EXPECT_EQ(fatal_message([&] { vem_block_grow(p, 3, -5, 3); }), "MEMORY OVERFLOW");
  EXPECT_EQ(p, before);
  EXPECT_EQ(p[2], 2.5);
  EXPECT_EQ(vem_xmem - start, 24);
  vem_block_drop(p, 3);
  EXPECT_EQ(vem_xmem, start);
}

#ifdef QUORVEX_CHECKED
// A broken invariant stops the checked build with its text.
TEST(BlockDeathTest, BrokenInvariantsAbortWithTheirText) {
  EXPECT_DEATH(
      {
        int* p = nullptr;
        vem_block_take(p, 4);
        vem_block_drop(p, 5);
      },
      "INVARIANT FAILED: a dropped block is a live block of its stated count");
  EXPECT_DEATH(
      {
        int* p = nullptr;
        vem_alloc(p, 4);  // a plain record, not a growable block
        vem_block_drop(p, 4);
      },
      "INVARIANT FAILED: a dropped block is a live block of its stated count");
  EXPECT_DEATH(
      {
        int* p = nullptr;
        vem_block_take(p, 4);
        vem_block_grow(p, 4, 8, 5);
      },
      "INVARIANT FAILED: a grown block keeps at most the elements it holds");
  EXPECT_DEATH(
      {
        int* p = nullptr;
        vem_block_take(p, 4);
        vem_block_grow(p, 3, 8, 3);
      },
      "INVARIANT FAILED: a grown block is a live block of its stated count");
  EXPECT_DEATH(
      {
        static const char name[] = "lone_0";
        while (vem_depth() > 0) vem_pop(vem_base[vem_top]);
        vem_pop(name);
      },
      "INVARIANT FAILED: a pop never passes the bottom of the name stack");
  EXPECT_DEATH(
      {
        static const char name[] = "lone_0";
        vem_push(name);
        vem_top = -1;
        vem_push(name);
      },
      "INVARIANT FAILED: the name stack's top lies in 0 .. capacity");
}
#endif

}  // namespace
