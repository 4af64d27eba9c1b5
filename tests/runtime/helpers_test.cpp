// Command-line splitting, error texts, rounding, powers and bits.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "test_support.h"

namespace {

// Parameters are numbered from 1 up to and including the count.
std::vector<std::string> split(std::string_view text) {
  vem_set_command_line(text);
  std::vector<std::string> out;
  for (int i = 1; i <= vem_param_count(); ++i) out.push_back(vem_param(i));
  return out;
}

struct split_case {
  const char* text;
  std::vector<std::string> params;
};

// A quote groups only at the start of a parameter; inside one it is an ordinary character, so a"b
// stays whole. The closing quote ends the parameter even without a blank after it, and an unclosed
// one runs to the end of the text. An empty pair gives an empty parameter that counts. Tabs do not
// separate.
TEST(CommandLine, SplitsOnBlanksAndGroupsQuotes) {
  const split_case cases[] = {
      {"", {}},
      {"   ", {}},
      {"a", {"a"}},
      {"  a   b  ", {"a", "b"}},
      {"\"x y\" z", {"x y", "z"}},
      {"\"a b\"c", {"a b", "c"}},
      {"a\"b c", {"a\"b", "c"}},
      {"\"unclosed quote", {"unclosed quote"}},
      {"\"\" x", {"", "x"}},
      {"tab\tinside", {"tab\tinside"}},
      {"-B /home/u/heat.pde", {"-B", "/home/u/heat.pde"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split(c.text), c.params) << "text: [" << c.text << "]";
}

// vem_arg_count never falls below 1 here, even for an empty line, while vem_param_count gives the
// true number. Any index outside 1 to the count gives an empty string, and 0 does not give the
// program name.
TEST(CommandLine, CountAndOutOfRangeParameters) {
  vem_set_command_line("");
  EXPECT_EQ(vem_arg_count(), 1);
  EXPECT_EQ(vem_param_count(), 0);
  vem_set_command_line("a b");
  EXPECT_EQ(vem_arg_count(), 2);
  EXPECT_EQ(vem_param(0), "");
  EXPECT_EQ(vem_param(3), "");
  EXPECT_EQ(vem_param(-1), "");
}

TEST(CommandLine, LongParametersComeBackWhole) {
  std::string p83(83, 'q'), p300(300, 'r');
  EXPECT_EQ(split(p83 + " " + p300), (std::vector<std::string>{p83, p300}));
}

// The program name is left out of the rebuilt command line. An argument with a blank in it is put
// in quotes, so splitting the line again gives it back as one parameter.
TEST(CommandLine, StartArgumentsFromArgv) {
  char a0[] = "quorvex", a1[] = "-B", a2[] = "my problem.pde";
  char* argv[] = {a0, a1, a2, nullptr};
  vem_winmain_start(3, argv);
  EXPECT_EQ(vem_param_count(), 2);
  EXPECT_EQ(vem_param(2), "my problem.pde");
  EXPECT_EQ(vem_command_line(), "-B \"my problem.pde\"");
  EXPECT_EQ(vem_arg_count(), 2);
  char* none[] = {a0, nullptr};
  vem_winmain_start(1, none);
  EXPECT_EQ(vem_arg_count(), 1);
}

// The texts come from a table of the program's own and differ in places from the C library's
// wording, as for EDOM and EINTR. Numbers outside the table, negative ones included, give the
// general text.
TEST(ErrnoText, TableRows) {
  EXPECT_STREQ(vem_errno_text(0), "No error");
  EXPECT_STREQ(vem_errno_text(ENOENT), "No such file or directory");
  EXPECT_STREQ(vem_errno_text(EACCES), "Permission denied");
  EXPECT_STREQ(vem_errno_text(EDOM), "Argument too large");
  EXPECT_STREQ(vem_errno_text(EINTR), "interrupt");
  EXPECT_STREQ(vem_errno_text(ENOTEMPTY), "Directory not empty");
  EXPECT_STREQ(vem_errno_text(ENOSYS), "Unknown system call");
  EXPECT_STREQ(vem_errno_text(100000), "Unknown Error");
  EXPECT_STREQ(vem_errno_text(-5), "Unknown Error");
  // The form without an argument reads errno, so errno is set directly before the call.
  errno = ENOSPC;
  EXPECT_STREQ(vem_errno_text(), "No space left on device");
}

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3. Both ends of the int32_t
// range are accepted, but 2147483647.5 would round to 2147483648 and traps. NaN traps as well.
TEST(Rounding, HalvesAwayFromZeroAndTrapsOutOfRange) {
  const std::pair<double, int32_t> cases[] = {{2.5, 3},
                                              {-2.5, -3},
                                              {-2.4, -2},
                                              {2.4999, 2},
                                              {0.0, 0},
                                              {-0.5, -1},
                                              {0.49, 0},
                                              {2147483647.0, 2147483647},
                                              {-2147483648.0, -2147483647 - 1}};
  for (auto [x, r] : cases) EXPECT_EQ(vem_round(x), r) << x;
  EXPECT_EQ(fatal_message([] { vem_round(2147483647.5); }), "ROUND OUT OF RANGE");
  EXPECT_EQ(fatal_message([] { vem_round(-3e9); }), "ROUND OUT OF RANGE");
  EXPECT_EQ(fatal_message([] { vem_round(std::nan("")); }), "ROUND OUT OF RANGE");
}

TEST(Powers, TenRealAndTwo) {
  // vem_ipow gives powers of ten, and the comparison is exact, without a tolerance.
  for (int n = 0; n <= 9; ++n) EXPECT_EQ(vem_ipow(static_cast<int16_t>(n)), std::pow(10.0, n));
  EXPECT_EQ(vem_ipow(-2), 1.0 / 100.0);
  EXPECT_EQ(vem_ipow(15), 1e7 * 1e8);
  // The smallest int16_t has no positive counterpart in that type, so negating it in 16 bits would
  // go wrong. The true value is far below the smallest double, hence 0.
  EXPECT_EQ(vem_ipow(-32768), 0.0);
  // Zero to a negative power gives the finite limit 1e300 instead of infinity.
  EXPECT_EQ(vem_power(0, -1), 1e300);
  EXPECT_EQ(vem_power(2, -3), 0.125);
  EXPECT_EQ(vem_power(-3, 3), -27.0);
  EXPECT_EQ(vem_power(1.5, 0), 1.0);
  // The true value is -1e315, beyond the range of a double. It is held at 1e300 in size and keeps
  // the minus sign of the odd power.
  EXPECT_EQ(vem_power(-1e-105, -3), -1e300);
  EXPECT_EQ(vem_pow2(0), 1.0);
  EXPECT_EQ(vem_pow2(32), 4294967296.0);
  EXPECT_EQ(vem_pow2(-1), 0.5);
}

// Bit i lies in word i / 32, counted down from the top bit. Bit 33 is therefore the second highest
// bit of word 1, which is 0x40000000.
TEST(Bits, MostSignificantBitFirst) {
  uint32_t w[3] = {0, 0, 0};
  vem_bit_set(w, 0);
  EXPECT_EQ(w[0], 0x80000000u);
  vem_bit_set(w, 33);
  EXPECT_EQ(w[1], 0x40000000u);
  vem_bit_set(w, 31);
  EXPECT_EQ(w[0], 0x80000001u);
  EXPECT_EQ(vem_bit_test(w, 33), 1);
  EXPECT_EQ(vem_bit_test(w, 32), 0);
  vem_bit_clear(w, 0);
  EXPECT_EQ(w[0], 1u);
  // The last argument is the length in bits: with 33 bits the highest valid index is 32, so bit 33
  // reads as 0 although it is set.
  EXPECT_EQ(vem_bit_test_len(w, 33, 33), 0);
  EXPECT_EQ(vem_bit_test_len(w, 33, 34), 1);
  // Both ends are included. Bits 60 to 63 are the low four of word 1, and 64 to 66 the top three
  // of word 2. Bit 33 stays set.
  vem_bit_set_range(w, 60, 66);
  EXPECT_EQ(w[1], 0x4000000Fu);
  EXPECT_EQ(w[2], 0xE0000000u);
}

// Each operation changes its first argument in place, so t is loaded from a again before the next
// one.
TEST(Bits, WordOperations) {
  uint32_t a[2] = {0xF0F0F0F0u, 0x0000FFFFu}, b[2] = {0xFF00FF00u, 0xFFFF0000u};
  uint32_t t[2];
  vem_bit_copy(t, 2, a, 2);
  vem_bit_or(t, b, 2);
  EXPECT_EQ(t[0], 0xFFF0FFF0u);
  vem_bit_copy(t, 2, a, 2);
  vem_bit_and(t, b, 2);
  EXPECT_EQ(t[0], 0xF000F000u);
  vem_bit_copy(t, 2, a, 2);
  vem_bit_xor(t, b, 2);
  EXPECT_EQ(t[1], 0xFFFFFFFFu);
  vem_bit_copy(t, 2, a, 2);
  // Keeps the bits of t that are not in b: 0xF0F0F0F0 and 0x00FF00FF give 0x00F000F0.
  vem_bit_andnot(t, b, 2);
  EXPECT_EQ(t[0], 0x00F000F0u);
  vem_bit_copy(t, 2, a, 1);
  EXPECT_EQ(t[1], 0u);  // zero fill past the source
  vem_bit_clear_words(t, 2);
  EXPECT_EQ(t[0] | t[1], 0u);
}

// An argument of 0 gives the plain clock reading, and passing that reading back gives the time
// since then.
TEST(Clock, ElapsedMillisecondsIsSteady) {
  uint32_t start = vem_elapsed_ms(0);
  uint32_t d = vem_elapsed_ms(start);
  EXPECT_LT(d, 1000u);
  // Eight characters and the terminating null fill the buffer exactly.
  char t[9], dt[9];
  vem_time_text(t);
  EXPECT_EQ(std::strlen(t), 8u);
  EXPECT_EQ(t[2], ':');
  vem_date_text(dt);
  EXPECT_NE(std::strchr(dt, '/'), nullptr);
  std::tm tm{};
  vem_local_time(tm);
  // The month counts from 1 to 12 here, unlike the 0 to 11 that the C library puts in tm_mon.
  EXPECT_GE(tm.tm_mon, 1);
  EXPECT_LE(tm.tm_mon, 12);
}

}  // namespace
