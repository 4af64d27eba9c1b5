// vem: the support runtime under every module.
// Name stack and tracing, fatal traps and the recovery object, start arguments, signals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <exception>
#include <string>
#include <string_view>

// ---- Checked invariants -----------------------------------------------------------------
// VEM_ASSERT(condition, "what must hold") checks an invariant that a header states in a
// comment. It is compiled only into the checked (sanitizer) build, where a failure prints
// the text, the place and the traceback and aborts; release builds evaluate nothing.

[[noreturn]] void vem_assert_failed(const char* what, const char* file, int line);

#ifdef QUORVEX_CHECKED
#define VEM_ASSERT(condition, what) \
  ((condition) ? static_cast<void>(0) : vem_assert_failed(what, __FILE__, __LINE__))
#else
#define VEM_ASSERT(condition, what) static_cast<void>(0)
#endif

// Marks a function whose results follow the IEEE rules at a zero divisor (inf or NaN by
// design), so that the checked build's division check does not stop it.
#define VEM_IEEE_DIVISION __attribute__((no_sanitize("float-divide-by-zero")))

// ---- Name stack -------------------------------------------------------------------------
// One process-wide stack of static trace names that grows downward: slots vem_top ..
// vem_capacity-1 are in use, vem_top the innermost. Names are compared by address.

extern const char** vem_base;
extern int32_t vem_top;
extern int32_t vem_capacity;

constexpr int32_t vem_name_stack_step = 1024;
constexpr int32_t vem_name_stack_limit = 8192;

int32_t vem_grow_name_stack();
[[noreturn]] void vem_name_stack_error(const char* name);
void vem_unwind_names(const char* name);
void vem_traceback();
// Walks the stack innermost first, folding runs of one name: emit(repeats, name) once per
// run, with the run's length less one. Safe inside a signal handler when emit is.
template <class Emit>
void vem_walk_names(Emit emit) {
  int repeats = 0;
  for (int32_t i = vem_top; i < vem_capacity; ++i) {
    if (i + 1 < vem_capacity && vem_base[i] == vem_base[i + 1]) {
      ++repeats;
      continue;
    }
    emit(repeats, vem_base[i]);
    repeats = 0;
  }
}
// Number of names on the stack (0 before the first push).
inline int32_t vem_depth() { return vem_capacity - vem_top; }

inline void vem_push(const char* name) {
  VEM_ASSERT(vem_top >= 0 && vem_top <= vem_capacity, "the name stack's top lies in 0 .. capacity");
  int32_t t = vem_top == 0 ? vem_grow_name_stack() : --vem_top;
  vem_base[t] = name;
}

// Pops the top entry and checks it; the pop comes first, so the stack is one shorter
// whether or not the check fails. A pop needs an entry: it never passes the bottom.
inline void vem_pop(const char* name) {
  VEM_ASSERT(vem_top < vem_capacity, "a pop never passes the bottom of the name stack");
  const char* found = vem_base[vem_top++];
  if (found != name) vem_name_stack_error(name);
}

// The guard of a traced function. The checked build compares the popped name (a foreign
// name needs memory corruption, or a callee that skipped its exit step); release builds
// only pop. While an exception unwinds it pops without comparing: the recovery point cuts
// the stack back in any case.
class vem_trace_guard {
 public:
#ifdef QUORVEX_CHECKED
  explicit vem_trace_guard(const char* name) : name_(name) { vem_push(name); }
  ~vem_trace_guard() noexcept(false) {
    const char* found = vem_base[vem_top++];
    if (found != name_ && std::uncaught_exceptions() == 0) vem_name_stack_error(name_);
  }
#else
  explicit vem_trace_guard(const char* name) { vem_push(name); }
  ~vem_trace_guard() { ++vem_top; }
#endif
  vem_trace_guard(const vem_trace_guard&) = delete;
  vem_trace_guard& operator=(const vem_trace_guard&) = delete;

#ifdef QUORVEX_CHECKED
 private:
  const char* name_;
#endif
};

// Untraced kernels. These run per quadrature point, per node of a cell or per character,
// where a push and a pop cost as much as the work itself; they push nothing, so a
// traceback through them names their traced caller. A trap inside one names the kernel
// explicitly (vem_fatal_in), never the top of the stack, which belongs to the caller.
// - fem/basisfun: basisfun_basis (both forms), basisfun_basis_p, basisfun_basis_pp1,
//   basisfun_basis_pp2, basisfun_basis_pp3: basis values and local derivatives per point.
// - fem/elements: elements_jacobian, elements_basisx, elements_basisy, elements_basisz,
//   elements_basisxx, elements_basisxy, elements_basisyy, elements_basis_sel,
//   elements_get_gcoords, elements_bsum, elements_limitsp: cell geometry and global
//   derivatives per point; elements_interpu, elements_interpux, elements_interpuy,
//   elements_interpuz, elements_interpuxx, elements_interpuxy, elements_interpuxz,
//   elements_interpuyy, elements_interpuyz, elements_interpuzz, elements_interpu_sel,
//   elements_gradient, elements_interp: interpolation of nodal values per point.
// - symbolic/treeval: treeval_eval, vscalar, treeval_eval_vec, treeval_eval_complex,
//   coord_key, eval_table, eval_xfer, basis_tab and the walk below them: every node of an
//   integrand at every quadrature point; their traps are traced.
// - mesh/cellnode: cellnode_interpu (both forms), cellnode_interpu_sel: nodal fields
//   interpolated at every evaluation point.
// - base/strings: strings_append, strings_length (both forms), strings_upchar: per
//   character of every text built or scanned.
// - base/textin: textin_next_char, textin_peek_char, textin_unget: per character read.
// - linalg/sparsemx: sparsemx_position, sparsemx_fetch, sparsemx_store, sparsemx_addto
//   (element form), sparsemx_storex: per matrix entry, from the assembly's element loops
//   and the preconditioner set-up.
// - linalg/bandmxd: bandmxd_fetch, bandmxd_store: per band entry.
// - linalg/sparsecg: sparsecg_norm (both forms), sparsecg_norm_l, sparsecg_mean,
//   sparsecg_set_mean: per vector and iteration of a solve, and plain accessors.
// The support runtime itself (vem_*) is untraced throughout.

#define VEM_CAT2_(a, b) a##b
#define VEM_CAT_(a, b) VEM_CAT2_(a, b)
// VEM_TRACE("module_operation_0"); at the head of a traced function.
#define VEM_TRACE(text)                                             \
  static constexpr const char VEM_CAT_(vem_tn_, __LINE__)[] = text; \
  vem_trace_guard VEM_CAT_(vem_tg_, __LINE__)(VEM_CAT_(vem_tn_, __LINE__))

// ---- Fatal traps and recovery -----------------------------------------------------------

// Thrown to the recovery point of the main routine: 11 for an error already reported,
// 99 for a fatal trap whose text the hook kept.
struct vem_recovery {
  int code;
};
constexpr int vem_code_reported = 11;
constexpr int vem_code_fatal = 99;

using vem_error_hook = void (*)(std::string_view message);

void vem_set_error_hook(vem_error_hook hook);
vem_error_hook vem_get_error_hook();

// Calls the hook with the message, or takes the default end when none is installed.
// Returns only when an installed hook returns.
void vem_fatal(std::string_view message);
[[noreturn]] void vem_fatal_default(std::string_view message);
// Traps that never return: a returning hook is followed by the default end.
[[noreturn]] void vem_fatal_in(std::string_view text, const char* name);
// As vem_fatal_in with the innermost name on the stack: the trap of a traced function
// names that function without repeating its trace name. The text alone on an empty stack.
[[noreturn]] void vem_fatal_here(std::string_view text);
[[noreturn]] void vem_fatal_text(std::string_view text);
[[noreturn]] void vem_traceback_overflow();
[[noreturn]] void vem_memory_overflow();

// ---- Trace stream and the streams flushed by the fatal end ------------------------------

void vem_set_trace_stream(FILE* stream);  // nullptr restores standard error
FILE* vem_trace_stream();
void vem_print_line(std::string_view text);
int vem_print_and_wait(std::string_view text);

// Every stream the system keeps open registers here so that the fatal end can flush it.
using vem_flush_fn = void (*)(void* object);
void vem_register_stream(void* object, vem_flush_fn flush);
void vem_unregister_stream(void* object);
// Flushes every registered stream and returns how many there were.
int vem_flush_streams();

// ---- Start arguments and the command line -----------------------------------------------

// Keeps the start arguments: argv[1..] are the parameters.
void vem_winmain_start(int argc, char** argv);
int vem_arg_count();  // 1 for an empty command line, else 2
const std::string& vem_command_line();
// Replaces the parameters by the blank-separated parameters of a command-line text.
void vem_set_command_line(std::string_view text);
int vem_param_count();
std::string vem_param(int n);  // 1-based; empty outside 1..count
// The splitting rule on its own: only the blank separates, double quotes group.
void vem_split_command_line(std::string_view text, void (*emit)(void* ctx, std::string_view p),
                            void* ctx);

// ---- Signals ----------------------------------------------------------------------------

// Masks the denormal and underflow exceptions and installs the handlers. Memory faults,
// illegal instructions, aborts and trapped floating-point errors end the process after the
// report; SIGINT and SIGTERM only record a stop request.
void vem_start_signals();
uint32_t vem_saved_fp_control();  // MXCSR as the process found it
uint32_t vem_fp_control();        // MXCSR now
void vem_mask_fp_exceptions();    // masks denormal and underflow
int vem_stop_signal();            // 0, SIGINT or SIGTERM
const char* vem_stop_message();   // "User Interrupt", "Termination error" or ""
void vem_clear_stop();
// Message of a floating-point signal for its si_code.
const char* vem_fpe_message(int si_code);

// ---- Error number, clock and time texts -------------------------------------------------

const char* vem_errno_text();
const char* vem_errno_text(int err);
// Broken-down local time with the month counted from 1.
void vem_local_time(std::tm& t);
void vem_time_text(char* dest);  // "hh:mm:ss", at least 9 bytes
void vem_date_text(char* dest);  // "m/d/yy", at least 9 bytes
// Steady wall clock in milliseconds, less start.
uint32_t vem_elapsed_ms(uint32_t start);

// ---- Numeric and bit helpers ------------------------------------------------------------

int32_t vem_round(double x);
double vem_ipow(int16_t n);
double vem_power(double x, int16_t n);
// vem_power for any 32-bit power, inline for the tree evaluators: repeated squaring; a
// negative power whose magnitude falls to 1e-300 or below saturates at +-1e300.
inline double vem_power32(double x, int32_t n) {
  uint32_t m = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  double result = 1.0, square = x;
  while (m != 0) {
    if (m & 1u) result *= square;
    square *= square;
    m >>= 1;
  }
  if (n >= 0) return result;
  if ((result < 0 ? -result : result) <= 1e-300) return result < 0 ? -1e300 : 1e300;
  return 1.0 / result;
}
double vem_pow2(int16_t n);

inline int vem_bit_test(const uint32_t* w, int32_t k) {
  return (w[k >> 5] & (0x80000000u >> (k & 31))) != 0;
}
inline void vem_bit_set(uint32_t* w, int32_t k) { w[k >> 5] |= 0x80000000u >> (k & 31); }
inline void vem_bit_clear(uint32_t* w, int32_t k) { w[k >> 5] &= ~(0x80000000u >> (k & 31)); }
// Range operations over the same layout; n counts words.
void vem_bit_set_range(uint32_t* w, int32_t k1, int32_t k2);
void vem_bit_clear_words(uint32_t* w, int32_t n);
void vem_bit_copy(uint32_t* dst, int32_t ndst, const uint32_t* src, int32_t nsrc);
void vem_bit_or(uint32_t* dst, const uint32_t* src, int32_t n);
void vem_bit_and(uint32_t* dst, const uint32_t* src, int32_t n);
void vem_bit_xor(uint32_t* dst, const uint32_t* src, int32_t n);
void vem_bit_andnot(uint32_t* dst, const uint32_t* src, int32_t n);
// Bit k of a vector of nbits bits; 0 outside it.
int vem_bit_test_len(const uint32_t* w, int32_t k, int32_t nbits);
