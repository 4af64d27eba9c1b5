// Name stack: growth, overflow, mismatch, traceback folding and unwinding.
#include <gtest/gtest.h>

#include "test_support.h"

namespace {

const char name_a[] = "A";
const char name_b[] = "B";
const char name_c[] = "C";
const char name_x[] = "X";

// Pushes names and pops them again on scope exit.
struct pushed {
  int n = 0;
  void push(const char* name) {
    vem_push(name);
    ++n;
  }
  ~pushed() { vem_top += n; }
};

void recurse(int depth) {
  VEM_TRACE("recurse_0");
  if (depth > 1)
    recurse(depth - 1);
  else
    vem_traceback();
}

void caller_of_recursion() {
  VEM_TRACE("caller_0");
  recurse(3);
}

TEST(NameStack, TracedCallsPushAndPopTheirOwnName) {
  int32_t depth = vem_depth();
  {
    VEM_TRACE("outer_0");
    EXPECT_EQ(vem_depth(), depth + 1);
    EXPECT_STREQ(vem_base[vem_top], "outer_0");
    {
      VEM_TRACE("inner_0");
      EXPECT_STREQ(vem_base[vem_top], "inner_0");
      EXPECT_STREQ(vem_base[vem_top + 1], "outer_0");
    }
    EXPECT_STREQ(vem_base[vem_top], "outer_0");
  }
  EXPECT_EQ(vem_depth(), depth);
}

TEST(NameStack, GrowsBy1024KeepingOrderUpTo8192ThenOverflows) {
  ASSERT_EQ(vem_depth(), 0);
  pushed p;
  p.push(name_c);
  EXPECT_EQ(vem_capacity % 1024, 0);
  while (vem_depth() < 1024) p.push(name_b);
  int32_t cap = vem_capacity;
  ASSERT_EQ(vem_top, cap - 1024);
  // Fill to the current capacity, then the next push grows by exactly 1024 slots.
  while (vem_top > 0) p.push(name_b);
  p.push(name_a);
  EXPECT_EQ(vem_capacity, cap + 1024);
  EXPECT_EQ(vem_top, 1023);
  EXPECT_EQ(vem_base[vem_top], name_a);
  EXPECT_EQ(vem_base[vem_capacity - 1], name_c);
  {
    trace_capture cap_out;
    vem_traceback();
    std::string expected = "---CALLED FROM A\n(" + std::to_string(vem_depth() - 3) +
                           ")CALLED FROM B\n---CALLED FROM C\n";
    EXPECT_EQ(cap_out.text(), expected);
  }
  while (vem_depth() < vem_name_stack_limit) p.push(name_b);
  EXPECT_EQ(vem_capacity, vem_name_stack_limit);
  std::string m = fatal_message([&] { vem_push(name_x); });
  EXPECT_EQ(m, "TRACEBACK OVERFLOW.");
  EXPECT_EQ(vem_depth(), vem_name_stack_limit);
}

#ifdef QUORVEX_CHECKED
TEST(NameStack, MismatchNamesTheFunctionThatFoundItAfterPopping) {
  int32_t depth = vem_depth();
  std::string m = fatal_message([] {
    VEM_TRACE("leaver_0");
    vem_push(name_x);  // a callee that never ran its exit step
  });
  // The guard found X, popped it and raised; leaver_0 stays for the recovery to cut.
  EXPECT_EQ(m, "STACK ERROR LEAVING leaver_0");
  EXPECT_EQ(vem_depth(), depth);
}
#else
// Release guards only pop: the same callee's leftover is popped in place of the own name.
TEST(NameStack, ReleaseGuardPopsWithoutComparing) {
  int32_t depth = vem_depth();
  std::string m = fatal_message([] {
    VEM_TRACE("leaver_0");
    vem_push(name_x);
  });
  EXPECT_EQ(m, "");
  EXPECT_EQ(vem_depth(), depth + 1);
  EXPECT_STREQ(vem_base[vem_top], "leaver_0");
  vem_top += 1;
}
#endif

TEST(NameStack, ExplicitPopChecksByAddressNotText) {
  static const char copy_of_a[] = "A";
  int32_t depth = vem_depth();
  vem_push(name_a);
  std::string m = fatal_message([] { vem_pop(copy_of_a); });
  EXPECT_EQ(m, "STACK ERROR LEAVING A");
  EXPECT_EQ(vem_depth(), depth);  // the pop happened before the check
}

TEST(NameStack, TracebackFoldsRecursionRuns) {
  trace_capture out;
  caller_of_recursion();
  EXPECT_EQ(out.text(), "(2)CALLED FROM recurse_0\n---CALLED FROM caller_0\n");
}

TEST(NameStack, TracebackOfTheFoldingExample) {
  pushed p;
  p.push(name_c);
  p.push(name_b);
  p.push(name_b);
  p.push(name_b);
  p.push(name_a);
  trace_capture out;
  vem_traceback();
  EXPECT_EQ(out.text(), "---CALLED FROM A\n(2)CALLED FROM B\n---CALLED FROM C\n");
}

TEST(NameStack, UnwindKeepsTheNamedEntryOrEmptiesTheStack) {
  ASSERT_EQ(vem_depth(), 0);
  vem_push(name_c);
  vem_push(name_b);
  vem_push(name_a);
  vem_unwind_names(name_c);
  EXPECT_EQ(vem_depth(), 1);
  EXPECT_EQ(vem_base[vem_top], name_c);
  vem_push(name_a);
  vem_unwind_names(name_x);
  EXPECT_EQ(vem_depth(), 0);
  trace_capture out;
  vem_traceback();
  EXPECT_EQ(out.text(), "");  // an empty stack whose table exists writes nothing
}

TEST(NameStack, GuardDoesNotCompareWhileAnExceptionUnwinds) {
  int32_t depth = vem_depth();
  try {
    VEM_TRACE("thrower_0");
    vem_push(name_x);
    throw vem_recovery{vem_code_reported};
  } catch (const vem_recovery& r) {
    EXPECT_EQ(r.code, 11);
  }
  // One entry is left over (X); the recovery point cuts it back.
  EXPECT_EQ(vem_depth(), depth + 1);
  vem_top += 1;
}

TEST(NameStackDeathTest, NoTracebackDataBeforeTheFirstPush) {
  // A re-executed child has pushed nothing yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (vem_base == nullptr) {
          vem_traceback();
          std::fflush(stderr);
          // The first push makes the table: 1024 slots, the name in the last one.
          vem_push(name_a);
          std::_Exit(vem_capacity == 1024 && vem_top == 1023 && vem_base[1023] == name_a ? 0 : 4);
        }
        std::_Exit(3);
      },
      testing::ExitedWithCode(0), "^\\*NO TRACEBACK DATA\\*$");
}

}  // namespace
