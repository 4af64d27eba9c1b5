// Traced allocator: zeroed blocks, impossible requests, the allocation trace and listings.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include "runtime/vem_alloc.h"
#include "test_support.h"

namespace {

TEST(Alloc, BlocksAreZeroedAndFreeClearsTheReference) {
  double* d = nullptr;
  vem_alloc(d, 1000);
  ASSERT_NE(d, nullptr);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(d[i], 0.0);
  vem_free(d);
  EXPECT_EQ(d, nullptr);
  vem_free(d);  // a null reference is accepted
  EXPECT_EQ(d, nullptr);
}

// The pointer starts as a junk non-null value, so the null check passes only if vem_alloc itself
// writes the reference. The junk address is never dereferenced.
TEST(Alloc, CountZeroGivesNullWithoutError) {
  int* p = reinterpret_cast<int*>(0x1);
  EXPECT_EQ(fatal_message([&] { vem_alloc(p, 0); }), "");
  EXPECT_EQ(p, nullptr);
}

TEST(Alloc, ImpossibleRequestsAreMemoryOverflow) {
  char* p = nullptr;
  // SIZE_MAX / 2 times 4 is about 2^65, more than a 64-bit size_t can hold. The request has to be
  // refused before a wrapped product is used as a size.
  EXPECT_EQ(fatal_message([&] { vem_alloc(p, SIZE_MAX / 2, 4); }), "MEMORY OVERFLOW");
  // A zero in the third argument is an error, unlike the zero count above, which quietly gives
  // null.
  EXPECT_EQ(fatal_message([&] { vem_alloc(p, 10, 0); }), "MEMORY OVERFLOW");
  EXPECT_EQ(p, nullptr);
}

// The trace table is process-wide and never shrinks, so each trace test runs in a child.
// A failed check in the child exits with its own code, which the expectation shows.
template <class F>
void run_in_child(F f) {
  // EXPECT_EXIT runs the block in a child process and compares its exit status. The empty pattern
  // matches whatever is on stderr, so only the code decides. std::_Exit does not flush stdio
  // buffers, hence the explicit fflush before it.
  EXPECT_EXIT(
      {
        f();
        std::fflush(stderr);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
}

// Returns the slot column of the listing line for p with its leading blanks, so callers compare
// against padded text such as "    1022". The result is empty when no line lists that address.
std::string slot_of(const std::string& text, const void* p) {
  char addr[32];
  // The address is padded to at least eight characters because the pattern has to match the
  // listing's address column blank for blank.
  std::snprintf(addr, sizeof addr, "%8lx",
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)));
  std::smatch m;
  std::regex line("( *[0-9]+)\\| +[0-9a-f]+ BYTES AT " + std::string(addr));
  return std::regex_search(text, m, line) ? m[1].str() : "";
}

// Each failed check has its own exit code from 2 to 9, so the reported status tells which step
// broke.
TEST(AllocTraceDeathTest, TraceListsLiveBlocksNewestFirstAndSqueezes) {
  run_in_child([] {
    trace_capture out;
    vem_memtrace();
    if (out.text() != "*NO MEMTRACE DATA*VEMHEAPDUMP\nheap walk not available on this platform\n")
      std::_Exit(2);
    vem_set_memtrace(true);
    char *a = nullptr, *b = nullptr, *c = nullptr;
    {
      // The two names are pushed only for the allocations. The listing shows them innermost first,
      // so inner_alloc_0 has to stand before outer_alloc_0.
      VEM_TRACE("outer_alloc_0");
      VEM_TRACE("inner_alloc_0");
      vem_alloc(a, 16);
      vem_alloc(b, 32);
      vem_alloc(c, 48);
    }
    // Sizes are traced in hex: the 32 bytes of b appear as 20.
    std::string t = out.text();
    char expect[64];
    std::snprintf(expect, sizeof expect, "VEMMEMALLOC 20 AT %lx\n",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(b)));
    if (t.find(expect) == std::string::npos) std::_Exit(3);
    vem_free(b);
    t = out.text();
    // The table of 1024 slots fills from the top: a takes 1023, b 1022 and c 1021. Freeing b
    // closes the gap at 1022, and c moves up into it.
    if (t.find("  SQUEEZE ITEM 1022 OF 1024\n") == std::string::npos) std::_Exit(4);
    if (vem_memtrace_count() != 2) std::_Exit(5);
    trace_capture list;
    vem_memtrace();
    t = list.text();
    if (t.find("*MEMTRACE*  2 ENTRIES\n") != 0) std::_Exit(6);
    // C is newest (slot 1022 after the squeeze), A keeps slot 1023.
    if (slot_of(t, c) != "    1022" || slot_of(t, a) != "    1023") std::_Exit(7);
    if (t.find("ALLOCATED IN inner_alloc_0 < outer_alloc_0 < ") == std::string::npos) std::_Exit(8);
    vem_free(a);
    vem_free(c);
    // Freeing a null reference is still traced, as address 0, and is not taken for a bad free.
    trace_capture nul;
    char* n = nullptr;
    vem_free(n);
    if (nul.text() != "VEMMEMFREE 0\n") std::_Exit(9);
  });
}

// The first 1024 blocks fill the table exactly, and block 1025 makes it double to 2048.
TEST(AllocTraceDeathTest, TableGrowsAtThe1025thLiveBlock) {
  run_in_child([] {
    vem_set_memtrace(true);
    trace_capture out;
    static int* blocks[1025];
    for (auto& b : blocks) vem_alloc(b, 1);
    std::string t = out.text();
    size_t grow = t.find("_MOREMB_ was 1024 is 2048\n");
    char last[64];
    std::snprintf(last, sizeof last, "VEMMEMALLOC 4 AT %lx\n",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(blocks[1024])));
    // The line of the last block has to come before the growth line. If that line is absent, find
    // returns npos, the largest size_t, so the same comparison fails then too.
    if (grow == std::string::npos || t.find(last) > grow) std::_Exit(2);
    if (vem_memtrace_capacity() != 2048 || vem_memtrace_count() != 1025) std::_Exit(3);
    trace_capture sorted;
    vem_memsort();
    std::string s = sorted.text();
    if (s.find("*MEMSORT*  1025 ENTRIES\n") != 0) std::_Exit(4);
    // Descending addresses: the listing's addresses never rise.
    std::regex addr("BYTES AT +([0-9a-f]+)");
    // Starting from the largest value lets the first address pass. The >= below also rejects an
    // address that is listed twice.
    unsigned long prev = ~0ul;
    for (auto it = std::sregex_iterator(s.begin(), s.end(), addr); it != std::sregex_iterator();
         ++it) {
      unsigned long a = std::stoul((*it)[1].str(), nullptr, 16);
      if (a >= prev) std::_Exit(5);
      prev = a;
    }
    for (auto& b : blocks) vem_free(b);
    if (vem_memtrace_count() != 0) std::_Exit(6);
  });
}

// The first block is allocated before tracing is switched on, so the table has no entry for it.
// The single entry in the expected listing is the second block. Swapping those steps would make
// the free a valid one.
TEST(AllocTraceDeathTest, FreeingAnUntracedBlockIsABadFree) {
  EXPECT_EXIT(
      {
        char* early = nullptr;
        vem_alloc(early, 8);
        vem_set_memtrace(true);
        char* live = nullptr;
        vem_alloc(live, 8);
        vem_free(early);
      },
      testing::ExitedWithCode(1),
      "FREE BAD MEMORY ADDRESS [0-9a-f]+\n\\*MEMTRACE\\*  1 ENTRIES\n.*VEMHEAPDUMP\n.*"
      "FREE BAD MEMORY ADDRESS\n");
}

// After the shrink the old 0xff bytes may still lie in memory behind byte 9. Growing again has to
// clear bytes 10 to 199 while byte 9, the last one kept, stays 0xff.
TEST(PrivateHeaps, GrowthAfterAShrinkIsZeroFilled) {
  int h = vem_heap_create(0, 0);
  ASSERT_GE(h, 1);
  void* p = nullptr;
  ASSERT_EQ(vem_heap_alloc(h, &p, 200, 1), 1);
  std::memset(p, 0xff, 200);
  ASSERT_EQ(vem_heap_realloc(h, &p, 10, 1), 1);
  ASSERT_EQ(vem_heap_realloc(h, &p, 200, 1), 1);
  const auto* b = static_cast<const unsigned char*>(p);
  EXPECT_EQ(b[9], 0xff);
  for (int i = 10; i < 200; ++i) ASSERT_EQ(b[i], 0) << "byte " << i;
  vem_heap_free(h, &p);
  vem_heap_destroy(h);
}

TEST(PrivateHeaps, NumberedHeapsKeepTheirCounts) {
  int h = vem_heap_create(0, 0);
  ASSERT_GE(h, 1);
  void* p = nullptr;
  EXPECT_EQ(vem_heap_alloc(h, &p, 10, 8), 1);
  EXPECT_EQ(static_cast<char*>(p)[79], 0);
  // 10 elements of 8 bytes need 80 bytes. The check is a lower bound because the heap may count a
  // block as larger than the request.
  EXPECT_GE(vem_heap_bytes(h), 80u);
  EXPECT_EQ(vem_heap_realloc(h, &p, 100, 8), 1);
  EXPECT_EQ(static_cast<char*>(p)[799], 0);
  // With one block left, the heap's count has to equal that block's size. If realloc added the new
  // size without taking off the old one, the two would differ.
  EXPECT_EQ(vem_heap_bytes(h), vem_heap_block_size(h, p));
  vem_heap_free(h, &p);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(vem_heap_bytes(h), 0u);
  vem_heap_destroy(h);
  EXPECT_EQ(vem_heap_alloc(h, &p, 1, 1), 0);  // an empty slot is a no-operation
  EXPECT_EQ(vem_heap_alloc(0, &p, 1, 1), 0);
  // Twenty heaps fill every slot, so the next create returns 0. This relies on earlier heaps
  // having been destroyed, and the last loop frees the slots again for later tests.
  int all[20];
  for (int& x : all) x = vem_heap_create(0, 0);
  EXPECT_EQ(vem_heap_create(0, 0), 0);
  for (int x : all) vem_heap_destroy(x);
}

}  // namespace
