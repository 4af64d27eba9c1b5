// vem signals: the floating-point mask and the handlers.
// A fault ends the process after its report; an interrupt is only a stop request.
#include <unistd.h>
#include <xmmintrin.h>
#include <csignal>
#include <cstring>

#include "runtime/vem.h"

// Startup saves the floating-point control word, masks two exceptions in it and installs two kinds
// of handler. The fault handler writes a message and the call names to the trace stream and to
// stderr, then exits. The stop handler stores just the signal number, which other code polls
// through vem_stop_signal, words through vem_stop_message and resets through vem_clear_stop.
static uint32_t saved_mxcsr = 0;
// Holds the latest stop signal only, 0 for none; sig_atomic_t lets the handler store it in one
// piece.
static volatile std::sig_atomic_t stop_signal = 0;

// MXCSR mask bits of the denormal-operand and underflow exceptions.
constexpr uint32_t mxcsr_denormal_mask = 1u << 8;
constexpr uint32_t mxcsr_underflow_mask = 1u << 11;

uint32_t vem_saved_fp_control() { return saved_mxcsr; }
uint32_t vem_fp_control() { return _mm_getcsr(); }
// Setting a mask bit stops that exception from trapping; the OR leaves the rounding mode and the
// other masks as they were.
void vem_mask_fp_exceptions() {
  _mm_setcsr(_mm_getcsr() | mxcsr_denormal_mask | mxcsr_underflow_mask);
}

int vem_stop_signal() { return stop_signal; }
void vem_clear_stop() { stop_signal = 0; }
const char* vem_stop_message() {
  switch (stop_signal) {
    case SIGINT: return "User Interrupt";
    case SIGTERM: return "Termination error";
    default: return "";
  }
}

const char* vem_fpe_message(int si_code) {
  switch (si_code) {
    case FPE_FLTINV: return "Invalid Floating-Point Operation";
    case FPE_INTDIV:
    case FPE_FLTDIV: return "Floating-Point Divide by Zero";
    case FPE_INTOVF:
    case FPE_FLTOVF: return "Floating-Point Overflow";
    case FPE_FLTUND: return "Floating-Point Underflow";
    case FPE_FLTRES: return "Inexact Floating-Point Result";
    default: return "Unknown Floating-Point Error";
  }
}

// Only async-signal-safe calls from here on: write(2) of fixed texts and of the stack.
static void put(int fd, const char* s) {
  size_t n = std::strlen(s);
  while (n > 0) {
    // write may take only part of the text, so the loop resumes after the bytes written.
    ssize_t w = ::write(fd, s, n);
    if (w <= 0) return;
    s += w;
    n -= static_cast<size_t>(w);
  }
}

static void put_int(int fd, int v) {
  char buf[16];
  int i = 15;
  buf[i] = '\0';
  // Digits fill the buffer backwards: 120 stores 0, 2, 1 and prints from the 1. A negative v would
  // not give digits.
  do {
    buf[--i] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0 && i > 0);
  put(fd, buf + i);
}

static void report(int fd, const char* message) {
  put(fd, message);
  put(fd, "\n");
  if (vem_base == nullptr) {
    put(fd, "*NO TRACEBACK DATA*\n");
    return;
  }
  vem_walk_names([fd](int repeats, const char* name) {
    if (repeats > 0) {
      put(fd, "(");
      put_int(fd, repeats);
      put(fd, ")CALLED FROM ");
    } else {
      put(fd, "---CALLED FROM ");
    }
    put(fd, name);
    put(fd, "\n");
  });
}

static void fault_handler(int sig, siginfo_t* info, void*) {
  const char* message = "Unknown Signal";
  switch (sig) {
    case SIGSEGV:
    case SIGBUS: message = "Memory Protection Fault"; break;
    case SIGILL: message = "Illegal Instruction"; break;
    case SIGABRT: message = "ABORT"; break;
    case SIGFPE: message = vem_fpe_message(info != nullptr ? info->si_code : 0); break;
    default: break;
  }
  int trace_fd = fileno(vem_trace_stream());
  report(trace_fd, message);
  // When the trace already goes to stderr, one report is enough. The exit status is 128 plus the
  // signal, so SIGSEGV (11) gives 139.
  if (trace_fd != STDERR_FILENO) report(STDERR_FILENO, message);
  ::_exit(128 + sig);
}

static void stop_handler(int sig) { stop_signal = sig; }

void vem_start_signals() {
  // Must precede the masking, or the caller's original control word is lost.
  saved_mxcsr = _mm_getcsr();
  vem_mask_fp_exceptions();
  struct sigaction fault {};
  fault.sa_sigaction = fault_handler;
  // SA_RESETHAND restores the default action on entry, so the same fault during the report kills
  // the process instead of looping.
  fault.sa_flags = SA_SIGINFO | SA_RESETHAND;
  sigemptyset(&fault.sa_mask);
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGABRT, SIGFPE}) sigaction(sig, &fault, nullptr);
  struct sigaction stop {};
  stop.sa_handler = stop_handler;
  sigemptyset(&stop.sa_mask);
  for (int sig : {SIGINT, SIGTERM}) sigaction(sig, &stop, nullptr);
}
