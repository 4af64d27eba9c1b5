// Debug file: opening, the trace stream, writers and the stack-space check.
#include <gtest/gtest.h>

#include "runtime/debug.h"
#include "runtime/vem_alloc.h"
#include "test_support.h"

namespace {

TEST(DebugFile, OpensOnceAndBecomesTheTraceStream) {
  std::string first = ::testing::TempDir() + "first.dbg";
  std::string second = ::testing::TempDir() + "second.dbg";
  ASSERT_TRUE(debug_debug_on(first.c_str()));
  EXPECT_TRUE(debug_on);
  EXPECT_TRUE(debug_echo);
  EXPECT_EQ(vem_trace_stream(), debug_stream());
  // The call reports success although the second path is not used: its file reads back empty at
  // the end.
  EXPECT_TRUE(debug_debug_on(second.c_str()));  // a second open keeps the first file
  vem_print_line("into the first");
  // debug_dbshow writes to stdout as well as to the debug file, so its line is checked in both
  // places.
  testing::internal::CaptureStdout();
  debug_dbshow("shown line");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "shown line\n");
  // The file is closed before it is read back, and the trace stream returns to stderr.
  debug_debug_off();
  EXPECT_FALSE(debug_on);
  EXPECT_EQ(vem_trace_stream(), stderr);
  EXPECT_EQ(read_file(first), "into the first\nshown line\n");
  EXPECT_EQ(read_file(second), "");
}

TEST(DebugFile, FailedOpenChangesNothing) {
  FILE* before = vem_trace_stream();
  EXPECT_FALSE(debug_debug_on("/nonexistent-dir/x/quorvex.dbg"));
  EXPECT_FALSE(debug_on);
  EXPECT_EQ(vem_trace_stream(), before);
}

TEST(DebugFile, NoMemoryLineCarriesThePlaceAndTheCount) {
  std::string path = ::testing::TempDir() + "nomem.dbg";
  ASSERT_TRUE(debug_debug_on(path.c_str()));
  int64_t saved = vem_xmem;
  // A fixed count makes the expected text exact; it is printed in hex. The real count is put back
  // before the checks, since the allocator goes on using it.
  vem_xmem = 0x1234;
  testing::internal::CaptureStdout();
  debug_nomem("domain_split");
  // The capture ends here, so the string holds the out-of-memory line alone. The two calls below
  // are checked through the file.
  std::string out = testing::internal::GetCapturedStdout();
  debug_showfree("who", "what", 16, nullptr);
  // The arguments give the freed size before the new size, and the freed address before the new
  // one. The printed line has them the other way round.
  debug_showalloc("who", "what", 16, 0x20, reinterpret_cast<const void*>(0xabc0), nullptr);
  vem_xmem = saved;
  debug_debug_off();
  EXPECT_EQ(out, "NO MORE MEMORY AT domain_split (XMEM=1234)\n");
  // Sizes and addresses in bare hex, the allocation first, then the block given back.
  EXPECT_EQ(read_file(path),
            "NO MORE MEMORY AT domain_split (XMEM=1234)\n"
            "who: what FREE 10 at 0  XMEM=1234\n"
            "who: what ALLOCATE 20 at 0  FREE 10 at abc0  XMEM=1234\n");
}

// Uses at least 4096 bytes of stack per level and calls the stack check from the innermost one.
// Depth 4 means five frames, so 20 KB or more.
void deeper(const char* place, int depth) {
  char pad[4096];
  pad[0] = static_cast<char>(depth);
  if (depth > 0)
    deeper(place, depth - 1);
  else
    debug_stackcheck(place);
  // Makes the compiler keep the array in the frame and leaves work after the recursive call, so
  // the recursion cannot become a loop that uses no extra stack.
  asm volatile("" : : "r"(pad) : "memory");
}

TEST(DebugFile, StackSpaceLineOnlyAtANewLow) {
  std::string path = ::testing::TempDir() + "stack.dbg";
  ASSERT_TRUE(debug_debug_on(path.c_str()));
  deeper("first", 4);
  int32_t low = debug_lowest_stack();
  EXPECT_LT(low, 16777215);
  // The same depth reaches the same low and a depth of 1 stays above it, so neither writes a line.
  // Depth 8 goes lower and does. The order of the calls matters, because each is judged against
  // the lowest point so far.
  deeper("same", 4);
  deeper("higher", 1);
  deeper("deeper", 8);
  EXPECT_LT(debug_lowest_stack(), low);
  debug_debug_off();
  std::string text = read_file(path);
  EXPECT_NE(text.find(" IN first\n"), std::string::npos);
  EXPECT_EQ(text.find(" IN same\n"), std::string::npos);
  EXPECT_EQ(text.find(" IN higher\n"), std::string::npos);
  EXPECT_NE(text.find(" IN deeper\n"), std::string::npos);
}

// The name pushed during registration has to be popped again, or the name stack would grow with
// every call.
TEST(DebugFile, RegistrationPushesAndPopsTheModuleName) {
  int32_t depth = vem_depth();
  EXPECT_EQ(debug_register(), 0);
  EXPECT_EQ(vem_depth(), depth);
}

}  // namespace
