// Tests of the string record: capacities, copying and editing, order, paths, numbers.
// Formatter cases are worked out by hand from the digit rules, not taken from output.
#include "base/strings.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "runtime/vem_alloc.h"
#include "test_support.h"

namespace {

// A record that frees itself, so that a failing check leaks nothing.
struct rec {
  strings s{};
  rec() = default;
  explicit rec(const char* t) { strings_copyto(s, t); }
  ~rec() { strings_free(s); }
  std::string str() const { return strings_text(s); }
};

TEST(StringsRecord, CapacityStepsOfEight) {
  int64_t start = vem_xmem;
  struct {
    int32_t size, cap;
  } cases[] = {{0, 8}, {7, 8}, {8, 16}, {15, 16}, {16, 24}, {100, 104}};
  for (auto c : cases) {
    strings s{};
    strings_new(s, 0, c.size);
    EXPECT_EQ(s.capacity, c.cap) << c.size;
    EXPECT_EQ(s.length, 0);
    EXPECT_EQ(vem_xmem - start, c.cap);
    strings_free(s);
    EXPECT_EQ(vem_xmem, start);
    EXPECT_EQ(s.text, nullptr);
    EXPECT_EQ(s.capacity, 0);
  }
}

// A held record is freed by the throw of a trap as on a normal exit.
TEST(StringsRecord, AScopeFreesItsRecordWhenATrapThrows) {
  int64_t start = vem_xmem;
  std::string m = fatal_message([] {
    strings held{};
    strings_scope hold_held(held);
    strings_copyto(held, "a text that must not outlive the trap");
    strings_new(held, 0, 4);
  });
  EXPECT_EQ(m, "NEW STRING ALREADY ALLOCATED IN strings_new_0");
  EXPECT_EQ(vem_xmem, start);
  {
    strings held{};
    strings_scope hold_held(held);
    strings_copyto(held, "normal exit");
    strings_free(held);  // freeing early is allowed; the scope frees nothing twice
  }
  EXPECT_EQ(vem_xmem, start);
}

TEST(StringsRecord, FullRecordGrowsOnAppend) {
  rec r;
  strings_new(r.s, 0, 15);
  for (int i = 0; i < 15; ++i) strings_append(r.s, 'a');
  EXPECT_EQ(r.s.capacity, 16);
  strings_append(r.s, 'b');
  EXPECT_EQ(r.s.capacity, 24);
  EXPECT_EQ(r.str(), "aaaaaaaaaaaaaaab");
  EXPECT_EQ(r.s.text[16], '\0');
}

TEST(StringsRecord, SecondNewIsFatal) {
  rec r("x");
  EXPECT_EQ(fatal_message([&] { strings_new(r.s, 0, 4); }),
            "NEW STRING ALREADY ALLOCATED IN strings_new_0");
}

TEST(StringsRecord, ResizeKeepsTextAndCountsBytes) {
  int64_t start = vem_xmem;
  {
    rec r("hello");
    EXPECT_EQ(r.s.capacity, 8);
    strings_resize(r.s, 5, 40);
    EXPECT_EQ(r.s.capacity, 48);
    EXPECT_EQ(r.str(), "hello");
    EXPECT_EQ(vem_xmem - start, 48);
    strings_resize(r.s, 3, 2);  // below the capacity: only the length moves
    EXPECT_EQ(r.s.capacity, 48);
    EXPECT_EQ(r.str(), "hel");
    strings_set_length(r.s, 60);
    EXPECT_EQ(r.s.length, 60);
    EXPECT_EQ(r.s.capacity, 64);
    EXPECT_EQ(std::string(r.s.text, 3), "hel");
  }
  EXPECT_EQ(vem_xmem, start);
}

TEST(StringsRecord, CopyingAndMoving) {
  rec a("abc"), b, c;
  strings_copyto(b.s, a.s);
  EXPECT_EQ(b.str(), "abc");
  strings_addto(b.s, "def");
  strings_addto(b.s, a.s);
  EXPECT_EQ(b.str(), "abcdefabc");
  strings_addto(b.s, b.s);  // a record added to itself
  EXPECT_EQ(b.str(), "abcdefabcabcdefabc");
  EXPECT_EQ(b.s.capacity, 24);
  strings_addto(b.s, b.s.text + 9);  // a text inside the block that must grow
  EXPECT_EQ(b.str(), "abcdefabcabcdefabcabcdefabc");
  strings_copy(c.s, b.s, 4, 3);
  EXPECT_EQ(c.str(), "def");
  strings_copy(c.s, a.s, 2, 100);  // clipped at the end
  EXPECT_EQ(c.str(), "bc");
  strings_copyto(c.s, c.s.text + 1);
  EXPECT_EQ(c.str(), "c");
  int64_t before = vem_xmem;
  strings_moveto(c.s, b.s);
  EXPECT_EQ(c.str(), "abcdefabcabcdefabcabcdefabc");
  EXPECT_EQ(b.s.capacity, 0);
  EXPECT_EQ(b.s.text, nullptr);
  EXPECT_EQ(vem_xmem, before - 8);  // c's old block
  EXPECT_EQ(strings_length(c.s), 27);
  EXPECT_EQ(strings_length("four"), 4);
  strings empty{};
  strings_copyto(c.s, empty);  // an absent source text gives an empty text
  EXPECT_EQ(c.str(), "");
}

TEST(StringsRecord, ComparisonOrder) {
  struct {
    const char *a, *b;
    int want;
  } cases[] = {
      {"B", "AA", -1},           {"AA", "B", 1},    {"Z", "AA", -1}, {"ab", "ac", 'b' - 'c'},
      {"ac", "ab", 1},           {"abc", "abc", 0}, {"", "", 0},     {"a", "", 1},
      {"\xe9", "a", 0xe9 - 'a'},  // unsigned bytes
  };
  for (auto c : cases) {
    rec a(c.a), b(c.b);
    EXPECT_EQ(strings_compare(a.s, b.s), c.want) << c.a << " " << c.b;
  }
  rec x("Abc"), y("aBC"), z("aBD");
  EXPECT_EQ(strings_compare_case(x.s, y.s), 0);
  EXPECT_EQ(strings_compare_case(x.s, z.s), 'c' - 'd');
  EXPECT_EQ(strings_compare_case(x.s, rec("ab").s), 1);
  // The text forms have no length rule.
  EXPECT_GT(strings_compare("B", "AA"), 0);
  EXPECT_LT(strings_compare("AA", "B"), 0);
  EXPECT_EQ(strings_compare("same", "same"), 0);
  EXPECT_EQ(strings_compare_case("HeLLo", "hello"), 0);
  EXPECT_LT(strings_compare_case("ab", "ABC"), 0);
  // Only A-Z fold: '[' lies between 'Z' and 'a'.
  EXPECT_NE(strings_compare_case("[", "{"), 0);
}

TEST(StringsRecord, Editing) {
  rec r("abcdef");
  strings_delete(r.s, 2, 2);
  EXPECT_EQ(r.str(), "adef");
  strings_delete(r.s, 3, 99);
  EXPECT_EQ(r.str(), "ad");
  strings_delete(r.s, 5, 1);  // beyond the end: nothing
  EXPECT_EQ(r.str(), "ad");
  rec ins("XYZ");
  strings_insert(r.s, ins.s, 2);
  EXPECT_EQ(r.str(), "aXYZd");
  strings_insert(r.s, ins.s, 6);
  EXPECT_EQ(r.str(), "aXYZdXYZ");
  strings_insert(r.s, r.s, 1);
  EXPECT_EQ(r.str(), "aXYZdXYZaXYZdXYZ");

  rec sub;
  rec src("name=value;rest");
  strings_substring(sub.s, src.s, 6, 5);
  EXPECT_EQ(sub.str(), "value");
  strings_substring(sub.s, src.s, 12, 10);
  EXPECT_EQ(sub.str(), "rest");
  rec stops("=;");
  EXPECT_EQ(strings_substring(sub.s, src.s, 1, stops.s), 4);
  EXPECT_EQ(sub.str(), "name");
  EXPECT_EQ(strings_substring(sub.s, src.s, 6, stops.s), 5);
  EXPECT_EQ(sub.str(), "value");
  EXPECT_EQ(strings_substring(sub.s, src.s, 12, stops.s), 4);
  EXPECT_EQ(sub.str(), "rest");

  EXPECT_EQ(strings_pos(rec("lu").s, src.s), 8);
  EXPECT_EQ(strings_pos(rec("name").s, src.s), 1);
  EXPECT_EQ(strings_pos(rec("rest!").s, src.s), 0);
  EXPECT_EQ(strings_pos(rec("").s, src.s), 1);

  rec u("Mixed case 12!");
  strings_upstring(u.s);
  EXPECT_EQ(u.str(), "MIXED CASE 12!");
  strings_lostring(u.s);
  EXPECT_EQ(u.str(), "mixed case 12!");
  char t[] = "aZ\xe9";
  strings_upstring(t);
  EXPECT_STREQ(t, "AZ\xe9");
  strings_lostring(t);
  EXPECT_STREQ(t, "az\xe9");
  EXPECT_EQ(strings_upchar('q'), 'Q');
  EXPECT_EQ(strings_upchar('Q'), 'Q');
  EXPECT_EQ(strings_upchar('1'), '1');
}

TEST(StringsRecord, CopylineSkipsLineEndsAndBlankLines) {
  const char* text = "one\r\n\r\ntwo";
  rec line;
  EXPECT_EQ(strings_copyline(line.s, text, 1), 8);
  EXPECT_EQ(line.str(), "one");
  EXPECT_EQ(strings_copyline(line.s, text, 8), 11);
  EXPECT_EQ(line.str(), "two");
  EXPECT_EQ(strings_copyline(line.s, text, 11), 11);
  EXPECT_EQ(line.str(), "");
  EXPECT_EQ(strings_copyline(line.s, "a\rb\n\nc", 1), 3);
  EXPECT_EQ(strings_copyline(line.s, "a\rb\n\nc", 3), 6);
  EXPECT_EQ(line.str(), "b");
}

TEST(StringsRecord, CopylineTakesLinesPastSixteenBits) {
  // Lines of 65528 bytes or more must neither wrap nor cut.
  std::string big(70000, 'x');
  big += "\nend";
  rec line;
  EXPECT_EQ(strings_copyline(line.s, big.c_str(), 1), 70002);
  EXPECT_EQ(line.s.length, 70000);
  EXPECT_GT(line.s.capacity, 70000);
  EXPECT_EQ(line.s.capacity % 8, 0);
  EXPECT_EQ(line.str(), std::string(70000, 'x'));
}

// Runs in a child process under an alarm: a line of 8 MiB is copied in milliseconds when
// the record grows in proportion to its length, and in minutes when it grows by a fixed step.
[[noreturn]] void copy_long_line_child() {
  ::alarm(30);
  const int32_t n = 1 << 23;
  std::string big(static_cast<size_t>(n), 'y');
  big += "\r\nz";
  strings line{};
  int32_t next = strings_copyline(line, big.c_str(), 1);
  bool ok = next == n + 3 && line.length == n && line.capacity > n &&
            std::string(line.text) == big.substr(0, static_cast<size_t>(n));
  strings_free(line);
  std::fprintf(stderr, ok ? "copied\n" : "wrong copy\n");
  std::_Exit(ok ? 0 : 1);
}

TEST(StringsRecord, CopylineOfAVeryLongLineTakesLinearTime) {
  EXPECT_EXIT(copy_long_line_child(), ::testing::ExitedWithCode(0), "copied");
}

TEST(StringsRecord, LineGrowthSteps) {
  // The fixed step of 16 up to the old 16-bit range, half the length beyond it.
  struct {
    int32_t n, size;
  } cases[] = {{0, 16}, {1, 17}, {65527, 65543}, {65528, 98292}, {1000000, 1500000}};
  for (auto c : cases) EXPECT_EQ(strings_line_growth(c.n), c.size) << c.n;
  EXPECT_EQ(strings_line_growth(INT32_MAX - 40), INT32_MAX - 16);
  EXPECT_EQ(fatal_message([] { strings_line_growth(INT32_MAX - 10); }), "MEMORY OVERFLOW");
}

TEST(StringsRecord, GetEnv) {
  rec r;
  ::setenv("QUORVEX_TEST_VAR", "set", 1);
  strings_get_env(r.s, "QUORVEX_TEST_VAR", "dflt");
  EXPECT_EQ(r.str(), "set");
  ::setenv("QUORVEX_TEST_VAR", "", 1);
  strings_get_env(r.s, "QUORVEX_TEST_VAR", "dflt");
  EXPECT_EQ(r.str(), "dflt");
  ::unsetenv("QUORVEX_TEST_VAR");
  strings_get_env(r.s, "QUORVEX_TEST_VAR", "dflt");
  EXPECT_EQ(r.str(), "dflt");
}

TEST(StringsRecord, StripnameOnLinuxPaths) {
  struct {
    const char *path, *dir, *name, *ext;
  } cases[] = {
      {"/home/u/work/heat.pde", "/home/u/work/", "heat", ".pde"},
      {"heat", "", "heat", ""},
      {"heat.pde   ", "", "heat", ".pde"},
      {"a.b/c", "a.b/", "c", ""},
      {"/abs/dir/", "/abs/dir/", "", ""},
      {"run:1/x:y.pde", "run:1/", "x:y", ".pde"},  // ':' is an ordinary character
      {"C:heat.pde", "", "C:heat", ".pde"},
      {"dir/archive.tar.gz", "dir/", "archive.tar", ".gz"},
      {"dir/.hidden", "dir/", "", ".hidden"},
      {"", "", "", ""},
  };
  for (auto c : cases) {
    rec path(c.path), dir, name, ext;
    strings_stripname(path.s, dir.s, name.s, ext.s, '/');
    EXPECT_EQ(dir.str(), c.dir) << c.path;
    EXPECT_EQ(name.str(), c.name) << c.path;
    EXPECT_EQ(ext.str(), c.ext) << c.path;
  }
  // The outputs may be the path record itself.
  rec p("/x/y.z"), d, e;
  strings_stripname(p.s, d.s, p.s, e.s);
  EXPECT_EQ(p.str(), "y");
  EXPECT_EQ(d.str(), "/x/");
  EXPECT_EQ(e.str(), ".z");
}

TEST(StringsRecord, HashFoldsToSixteenBits) {
  // h = h*2 ^ byte, then (h ^ h >> 16) & 0xffff.
  EXPECT_EQ(strings_hashfn(rec("").s), 0);
  EXPECT_EQ(strings_hashfn(rec("A").s), 65);
  EXPECT_EQ(strings_hashfn(rec("AB").s), (65 * 2) ^ 66);
  EXPECT_EQ(strings_hashfn("AB"), (65 * 2) ^ 66);
  // 17 bytes of 0xff: h = 0xaa0055, folded with its high half 0xaa.
  std::string ff(17, '\xff');
  EXPECT_EQ(strings_hashfn(ff.c_str()), 0x00ff);
  EXPECT_EQ(strings_hashfn(rec(ff.c_str()).s), 0x00ff);
  EXPECT_EQ(strings_hashfn("Quorvex"), 0x1eea);
  // 40 bytes shift the first ones out of the 32 bits.
  EXPECT_EQ(strings_hashfn(std::string(40, 'x').c_str()), 0x28);
}

struct real_case {
  double value;
  int digits;
  bool trim, wide;
  const char* want;
};

TEST(StringsNumbers, FormatrealTable) {
  const double inf = std::numeric_limits<double>::infinity();
  const real_case cases[] = {
      // The reference examples: 8 digits, not trimmed, narrow.
      {3.14159265, 8, false, false, " 3.141593"},
      {-2.5, 8, false, false, "-2.500000"},
      {12345.678, 8, false, false, " 12345.68"},
      {0.001234, 8, false, false, " 0.001234"},
      {1.0e-5, 8, false, false, " 1.000e-5"},
      {6.02e23, 8, false, false, " 6.02e+23"},
      {0.0, 8, false, false, "     0.00"},
      // Fixed against exponent at the small end: -3 is fixed when narrow, -2 when wide.
      {0.0001234, 8, false, false, " 1.234e-4"},
      {-0.001234, 8, false, false, "-0.001234"},
      {0.001234, 8, false, true, " 1.234000e-3"},
      {0.01234, 8, false, true, " 0.012340"},
      // At the large end: exponent + 2 <= digits and exponent < 9.
      {1234567.8, 8, false, false, " 1234568."},
      {12345678.9, 8, false, false, " 1.235e+7"},
      {123456789.0, 12, false, false, " 123456789.00"},
      {1.0e9, 12, false, false, " 1.0000000e+9"},
      // Rounding carries.
      {9.99999999, 7, false, false, " 10.0000"},
      {9.99999999, 8, false, false, " 10.00000"},
      {9999999.99, 8, false, false, " 10000000"},
      {0.00999999999, 8, false, false, " 0.010000"},
      {9.9999999e9, 8, false, false, " 1.00e+10"},  // the carry widens the exponent
      // Exponent widths 4 and 5.
      {1.5e-12, 8, false, false, " 1.50e-12"},
      {1.0e-300, 8, false, false, " 1.0e-300"},
      {1.7e308, 8, false, false, " 1.7e+308"},
      // Wide: the exponent gets its own columns.
      {1.0e-5, 8, false, true, " 1.000000e-5"},
      {6.02e23, 8, false, true, " 6.020000e+23"},
      // Trimming keeps the digit after the point.
      {2.5, 8, true, false, " 2.5"},
      {100.0, 8, true, false, " 100.0"},
      {1.0e-5, 8, true, false, " 1.0e-5"},
      {0.05, 8, true, false, " 0.05"},
      {6.02e23, 8, true, false, " 6.02e+23"},
      {1234567.8, 8, true, false, " 1234568."},
      {0.0, 8, true, false, "     0.0"},
      // The label forms of other modules: 4 trimmed wide, 6 both, 12 trimmed.
      {30.0, 4, true, true, " 30.0"},
      {1.57079633, 4, true, true, " 1.57"},
      {0.001, 6, true, true, " 1.0e-3"},
      {-0.25, 6, true, true, "-0.25"},
      {1234.5, 12, true, false, " 1234.5"},
      // Digit counts at and beyond the ends (outside 1..18 means 18).
      {-2.5, 0, false, false, "-2.5000000000000000"},
      {-2.5, 19, false, false, "-2.5000000000000000"},
      {2.5, 18, true, false, " 2.5"},
      {3.14159265, 4, false, false, " 3.14"},
      {0.001234, 4, false, false, " 0.00"},
      // Fields too narrow for a digit after the point round at their last digit.
      {12345.678, 4, false, false, " 1e+4"},
      {96000.0, 4, false, false, " 1e+5"},
      {0.5, 1, false, false, " 1"},
      {0.3, 1, false, false, " 0"},
      {3.14159265, 1, false, false, " 3e+0"},
      // Values with no digits.
      {std::nan(""), 8, false, false, "      NaN"},
      {inf, 8, false, false, "      Inf"},
      {-inf, 8, false, false, "     -Inf"},
  };
  rec r;
  for (const auto& c : cases) {
    strings_formatreal(r.s, c.value, c.digits, c.trim, c.wide);
    EXPECT_EQ(r.str(), c.want) << c.value << " digits " << c.digits << " trim " << c.trim
                               << " wide " << c.wide;
    EXPECT_EQ(r.s.length, static_cast<int32_t>(std::string(c.want).size()));
  }
}

TEST(StringsNumbers, FmtAndPakAreTheEightDigitForms) {
  rec r;
  strings_fmt(r.s, 2.5);
  EXPECT_EQ(r.str(), " 2.500000");
  strings_pak(r.s, 2.5);
  EXPECT_EQ(r.str(), " 2.5");
  strings_fmt(r.s, -1.0e-5);
  EXPECT_EQ(r.str(), "-1.000e-5");
}

TEST(StringsNumbers, IntegerTexts) {
  rec r;
  strings_itos(r.s, -42);
  EXPECT_EQ(r.str(), "-42");
  strings_itos(r.s, 42, 5);
  EXPECT_EQ(r.str(), "   42");
  strings_itos(r.s, INT32_MIN);
  EXPECT_EQ(r.str(), "-2147483648");
  strings_itoh(r.s, 255);
  EXPECT_EQ(r.str(), "ff");
  strings_itoh(r.s, 255, 4);
  EXPECT_EQ(r.str(), "00ff");
  strings_itoh(r.s, -1);
  EXPECT_EQ(r.str(), "ffffffff");
  strings_itos(r.s, 7, 40);
  EXPECT_EQ(r.s.length, 40);
  strings_itos(r.s, 42, -5);  // a negative width left-justifies
  EXPECT_EQ(r.str(), "42   ");
  strings_itos(r.s, 7, -40);
  EXPECT_EQ(r.s.length, 40);
}

TEST(StringsNumbers, PacknumTable) {
  struct {
    int base;
    const char* text;
    int32_t want;
  } cases[] = {
      {16, "-1F", -31},
      {16, "12G", 18},
      {10, " 12", 0},
      {10, "12G", 12},
      {10, "", 0},
      {10, "-", 0},
      {10, "+5", 0},
      {10, "007", 7},
      {16, "ff", 255},
      {16, "FF", 255},
      {8, "789", 7},
      {2, "1012", 5},
      {10, "-2147483648", INT32_MIN},
      {10, "4294967297", 1},  // kept in 32 bits
      {10, "12.5", 12},
  };
  for (auto c : cases) EXPECT_EQ(strings_packnum(c.base, rec(c.text).s), c.want) << c.text;
  EXPECT_EQ(strings_intval(rec("-250x").s), -250);
  EXPECT_EQ(strings_hexval(rec("1a").s), 26);
}

TEST(StringsNumbers, FltvalTable) {
  struct {
    const char* text;
    double want;
  } cases[] = {
      {"1.5e3", 1500.0},
      {"-2.25", -2.25},
      {"42", 42.0},
      {"", 0.0},
      {".5", 0.5},
      {"2E-2", 0.02},
      {"2e+2", 200.0},
      {"1 000", 1000.0},
      {"1,5", 15.0},
      {"abc", 0.0},
      // characters inside the exponent are skipped
      {"1.2.3", 12.3},
      {"3e", 3.0},
      {"1e1x2", 1e12},
      {"--1", -1.0},
      {"+7", 7.0},
  };
  for (auto c : cases) EXPECT_NEAR(strings_fltval(rec(c.text).s), c.want, 1e-12) << c.text;
  EXPECT_EQ(strings_fltval(rec("1e400").s), std::numeric_limits<double>::infinity());
  EXPECT_EQ(strings_fltval(rec("1e-99999999999").s), 0.0);
}

TEST(StringsPrint, WritesTheFormattedTexts) {
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  rec r("text");
  strings_print(f, r.s);
  strings_printline(f, r.s);
  strings_print(f, 42, 5);
  strings_printline(f, -7, 3);
  strings_print(f, 2.5, 8, 12);
  strings_printline(f, 1.0e-5, 8, 0);
  strings empty{};
  strings_printline(f, empty);
  std::fflush(f);
  long n = std::ftell(f);
  std::string out(static_cast<size_t>(n), '\0');
  std::rewind(f);
  ASSERT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
  std::fclose(f);
  EXPECT_EQ(out, "texttext\n   42 -7\n    2.500000 1.000e-5\n\n");
}

}  // namespace
