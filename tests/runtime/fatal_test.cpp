// Fatal traps, the hook, the default end, signals and the stop request.
#include <gtest/gtest.h>

#include <unistd.h>
#include <xmmintrin.h>
#include <cfenv>
#include <csignal>

#include "runtime/debug.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"
#include "test_support.h"

namespace {

// Passes its place explicitly; the message uses that name and does not depend on the name stack.
void trap_inside() {
  VEM_TRACE("trap_inside_0");
  vem_fatal_in("BAD MATRIX MAP ROW", "trap_inside_0");
}

void trap_outer() {
  VEM_TRACE("trap_outer_0");
  trap_inside();
}

TEST(Fatal, TrapFamilyMessages) {
  EXPECT_EQ(fatal_message([] { trap_outer(); }), "BAD MATRIX MAP ROW IN trap_inside_0");
  EXPECT_EQ(fatal_message([] { vem_fatal_text("INVALID VECTOR"); }), "INVALID VECTOR");
  EXPECT_EQ(fatal_message([] { vem_memory_overflow(); }), "MEMORY OVERFLOW");
  EXPECT_EQ(fatal_message([] { vem_traceback_overflow(); }), "TRACEBACK OVERFLOW.");
  EXPECT_EQ(fatal_message([] { vem_pow2(33); }), "BAD POWER OF 2");
}

// Gives no place, so vem_fatal_here has to take the name from the top of the name stack.
void trap_here() {
  VEM_TRACE("trap_here_0");
  vem_fatal_here("BAD MATRIX MAP ROW");
}

void calls_trap_here() {
  VEM_TRACE("calls_trap_here_0");
  trap_here();
}

TEST(Fatal, TrapHereNamesTheInnermostTracedFunction) {
  EXPECT_EQ(fatal_message([] { calls_trap_here(); }), "BAD MATRIX MAP ROW IN trap_here_0");
  int32_t depth = vem_depth();
  // The name stack grows downwards, so adding the depth to vem_top empties it without touching the
  // entries. Subtracting the same amount restores it, which has to happen before a guard pops.
  vem_top += depth;  // an empty stack: the text alone
  std::string alone = fatal_message([] { vem_fatal_here("NO CALLER"); });
  vem_top -= depth;
  EXPECT_EQ(alone, "NO CALLER");
}

// The text is over 500 characters long, so cutting it to a short fixed buffer anywhere on the way
// to the hook would show up here.
TEST(Fatal, MessagesOfAnyLengthReachTheHookWhole) {
  std::string path(500, 'p');
  std::string text = "Can't open " + path + ": No such file or directory";
  EXPECT_EQ(fatal_message([&] { vem_fatal_text(text); }), text);
  EXPECT_EQ(fatal_message([&] { vem_fatal_in(text, "filio_open_0"); }), text + " IN filio_open_0");
}

// The hook is a lambda without captures, so it hands its text out through this global. It stores a
// copy, because a string_view may not outlive the call.
std::string returned_text;
TEST(Fatal, AHookThatReturnsMakesVemFatalReturn) {
  vem_error_hook saved = vem_get_error_hook();
  vem_set_error_hook([](std::string_view m) { returned_text = std::string(m); });
  vem_fatal("RETURNING HOOK");
  vem_set_error_hook(saved);
  EXPECT_EQ(returned_text, "RETURNING HOOK");
}

// The hook leaves by throwing, so control never returns to trap_inside. Unwinding destroys the
// trace guards of both functions, which brings the name stack back to its former depth. Code 99 is
// vem_code_fatal.
TEST(Fatal, AHookTakesOverWithTheRecoveryObject) {
  vem_error_hook saved = vem_get_error_hook();
  vem_set_error_hook([](std::string_view) { throw vem_recovery{vem_code_fatal}; });
  int32_t depth = vem_depth();
  int code = 0;
  try {
    trap_outer();
  } catch (const vem_recovery& r) {
    code = r.code;
  }
  vem_set_error_hook(saved);
  EXPECT_EQ(code, 99);
  EXPECT_EQ(vem_depth(), depth);  // the guards popped while the recovery object unwound
}

// The default end in a child: message, traceback, flushed streams, exit status 1.
TEST(FatalDeathTest, DefaultEndReportsFlushesAndExitsWithOne) {
  std::string path = ::testing::TempDir() + "flushed.txt";
  // With a null hook the default end runs. The traceback goes from the innermost name outwards,
  // and the one registered stream accounts for the count in the last line.
  EXPECT_EXIT(
      {
        vem_set_error_hook(nullptr);
        FILE* f = std::fopen(path.c_str(), "w");
        std::fputs("buffered line\n", f);  // only reaches the file if the end flushes it
        vem_register_stream(f, [](void* s) { std::fflush(static_cast<FILE*>(s)); });
        trap_outer();
      },
      testing::ExitedWithCode(1),
      "BAD MATRIX MAP ROW IN trap_inside_0\n---CALLED FROM trap_inside_0\n"
      "---CALLED FROM trap_outer_0\n1 files flushed\\.");
  // The child wrote the file, so the parent can read it only after EXPECT_EXIT has waited for the
  // child to end.
  EXPECT_EQ(read_file(path), "buffered line\n");
}

// The exit status is 128 plus the signal number, which is 139 for SIGSEGV on Linux.
TEST(FatalDeathTest, MemoryFaultEndsTheProcessWithItsReport) {
  EXPECT_EXIT(
      {
        vem_start_signals();
        VEM_TRACE("faulting_0");
        std::raise(SIGSEGV);
      },
      testing::ExitedWithCode(128 + SIGSEGV), "Memory Protection Fault\n---CALLED FROM faulting_0");
}

TEST(FatalDeathTest, MemoryFaultReportAlsoLandsInTheDebugFile) {
  std::string path = ::testing::TempDir() + "fault.dbg";
  // Removes a file left by an earlier run, so the text read back below can only come from this
  // child.
  std::remove(path.c_str());
  EXPECT_EXIT(
      {
        if (!debug_debug_on(path.c_str())) std::_Exit(2);
        vem_start_signals();
        VEM_TRACE("faulting_1");
        debug_dbshow("last line before the fault");
        std::raise(SIGSEGV);
      },
      testing::ExitedWithCode(128 + SIGSEGV), "Memory Protection Fault\n---CALLED FROM faulting_1");
  // The lines written before the fault are kept, ahead of its report.
  EXPECT_EQ(read_file(path),
            "last line before the fault\nMemory Protection Fault\n---CALLED FROM faulting_1\n");
}

// The hook throws a recovery object, yet the process still has to end with 128 plus the signal
// number: 134 for SIGABRT on Linux. The hook is set in the child and does not reach the parent.
TEST(FatalDeathTest, AbortAndIllegalInstructionAreNotRecoverable) {
  vem_error_hook saved = vem_get_error_hook();
  EXPECT_EXIT(
      {
        vem_set_error_hook([](std::string_view) { throw vem_recovery{99}; });
        vem_start_signals();
        std::raise(SIGABRT);
      },
      testing::ExitedWithCode(128 + SIGABRT), "ABORT");
  EXPECT_EXIT(
      {
        vem_start_signals();
        std::raise(SIGILL);
      },
      testing::ExitedWithCode(128 + SIGILL), "Illegal Instruction");
  vem_set_error_hook(saved);
}

// Volatile keeps the compiler from working out the division at compile time, so the trap really
// happens while the child runs.
volatile double zero = 0.0;
VEM_IEEE_DIVISION double divide_by_zero() { return 1.0 / zero; }
TEST(FatalDeathTest, TrappedDivisionByZeroIsReported) {
  // Division by zero is masked by default and would just give infinity, so feenableexcept unmasks
  // it first. If no trap comes, the child exits with 0 and the test fails.
  EXPECT_EXIT(
      {
        vem_start_signals();
        feenableexcept(FE_DIVBYZERO);
        volatile double r = divide_by_zero();
        (void)r;
        std::_Exit(0);
      },
      testing::ExitedWithCode(128 + SIGFPE), "Floating-Point Divide by Zero");
}

TEST(Fatal, FpeMessagesFollowTheCause) {
  EXPECT_STREQ(vem_fpe_message(FPE_FLTINV), "Invalid Floating-Point Operation");
  EXPECT_STREQ(vem_fpe_message(FPE_FLTOVF), "Floating-Point Overflow");
  EXPECT_STREQ(vem_fpe_message(FPE_FLTUND), "Floating-Point Underflow");
  EXPECT_STREQ(vem_fpe_message(FPE_FLTRES), "Inexact Floating-Point Result");
  EXPECT_STREQ(vem_fpe_message(0), "Unknown Floating-Point Error");
}

// std::raise returns only after the handler has run, so the request can be checked at once. A
// later signal replaces the earlier one, as the second message shows.
TEST(Fatal, InterruptAndTerminationOnlyRecordAStopRequest) {
  vem_start_signals();
  EXPECT_EQ(vem_stop_signal(), 0);
  std::raise(SIGINT);
  EXPECT_EQ(vem_stop_signal(), SIGINT);
  EXPECT_STREQ(vem_stop_message(), "User Interrupt");
  std::raise(SIGTERM);
  EXPECT_STREQ(vem_stop_message(), "Termination error");
  // The request is process-wide and stays until cleared, so leaving it set would carry over into
  // later tests.
  vem_clear_stop();
  EXPECT_EQ(vem_stop_signal(), 0);
}

TEST(Fatal, SignalStartMasksDenormalAndUnderflow) {
  // The process starts with every exception masked; unmask the two first so that the start
  // has something to do, and see that it keeps the word it found and touches nothing else.
  const uint32_t denormal = 1u << 8, underflow = 1u << 11;
  const uint32_t before = _mm_getcsr();
  // Clears the two mask bits. From the usual start value 0x1F80 this gives 0x1680, and
  // vem_start_signals has to bring it back to 0x1F80.
  _mm_setcsr(before & ~(denormal | underflow));
  vem_start_signals();
  uint32_t now = vem_fp_control();
  uint32_t saved = vem_saved_fp_control();
  // Puts the original word back before the checks, so the rest of the process does not run with
  // these exceptions unmasked.
  _mm_setcsr(before);
  const uint32_t control = ~0x3fu;  // the low six bits are sticky status flags
  EXPECT_EQ(saved & control, before & control & ~(denormal | underflow));
  EXPECT_EQ(now & control, (before | denormal | underflow) & control);
}

}  // namespace
