// Tests of the file records: byte layouts in both orders, line ends, positions across the
// buffer, the state traps, read-only files and failed writes.
#include "base/filio.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "runtime/debug.h"
#include "runtime/vem.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// A record that closes and frees itself, and a scratch directory per test.
struct file_rec {
  // The zeroed record is in state 0, filio_closed, so a record that was never opened needs no
  // close.
  IOfile f{};
  // The state picks the close, because closing a getting record with close_put, or the reverse, is
  // itself a fatal error. After a close the state is filio_closed and the later tests do not
  // match. The name outlives the close and is freed apart.
  ~file_rec() {
    if (f.state == filio_putting) filio_close_put(&f);
    if (f.state == filio_getting || f.state == filio_at_end) filio_close_get(&f);
    // Closing a failed record gives back its buffer and descriptor but also reports state 4.
    // fatal_message takes that report here, so it does not end the test run.
    if (f.state == filio_failed) fatal_message([&] { filio_close_put(&f); });
    strings_free(f.name);
  }
};

// path() only forms a name in the scratch directory, while write() creates the file with the given
// bytes.
class Filio : public ::testing::Test {
 protected:
  std::string path(const char* name) const { return dir_ + "/" + name; }
  std::string write(const char* name, const std::string& bytes) const {
    return scratch_.write(name, bytes);
  }
  // Must stay declared before dir_, which is initialized from it: members are constructed in the
  // order of their declaration.
  scratch_dir scratch_{"filio"};
  std::string dir_ = scratch_.path();
};

// Takes int so that values such as 0xff can be listed without a narrowing error. Appending one
// character at a time keeps zero bytes, which a C string would end at.
std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}

// ---- Byte layouts ----------------------------------------------------------------------

struct layout_case {
  const char* what;
  void (*put)(IOfile*);
  // The file's bytes expected for byte order 0 (low byte first) and order 1 (high byte first).
  // They are equal where the layout has no multi-byte number.
  std::string little, big;
};

TEST_F(Filio, ByteLayoutsInBothOrders) {
  const layout_case cases[] = {
      {"long 1", [](IOfile* f) { filio_put_long(f, 1); }, bytes({1, 0, 0, 0}), bytes({0, 0, 0, 1})},
      {"long -2", [](IOfile* f) { filio_put_long(f, -2); }, bytes({0xfe, 0xff, 0xff, 0xff}),
       bytes({0xff, 0xff, 0xff, 0xfe})},
      {"short -2", [](IOfile* f) { filio_put_short(f, -2); }, bytes({0xfe, 0xff}),
       bytes({0xff, 0xfe})},
      {"ushort", [](IOfile* f) { filio_put_ushort(f, 0x1234); }, bytes({0x34, 0x12}),
       bytes({0x12, 0x34})},
      {"single 1", [](IOfile* f) { filio_put_single(f, 1.0f); }, bytes({0, 0, 0x80, 0x3f}),
       bytes({0x3f, 0x80, 0, 0})},
      {"double -2", [](IOfile* f) { filio_put_double(f, -2.0); },
       bytes({0, 0, 0, 0, 0, 0, 0, 0xc0}), bytes({0xc0, 0, 0, 0, 0, 0, 0, 0})},
      {"byte", [](IOfile* f) { filio_put_byte(f, 0xab); }, bytes({0xab}), bytes({0xab})},
      {"string",
       [](IOfile* f) {
         // A string is stored as a 16-bit length followed by its characters. The byte order turns
         // the length round, not the text.
         strings s{};
         strings_copyto(s, "abc");
         filio_put_string(f, s);
         strings_free(s);
       },
       bytes({3, 0, 'a', 'b', 'c'}), bytes({0, 3, 'a', 'b', 'c'})},
      {"carray", [](IOfile* f) { filio_put_carray(f, "xy"); }, bytes({2, 0, 'x', 'y'}),
       bytes({0, 2, 'x', 'y'})},
      {"text",
       [](IOfile* f) {
         // Text goes out bare, with no length and no line end, so a reader has to know where it
         // stops.
         strings s{};
         strings_copyto(s, "abc");
         filio_put_text(f, s);
         strings_free(s);
       },
       "abc", "abc"},
      {"line", [](IOfile* f) { filio_put_line(f, "ab"); }, "ab\n", "ab\n"},
  };
  for (const auto& c : cases) {
    for (int order = 0; order < 2; ++order) {
      std::string p = path("layout.bin");
      {
        // The inner scope ends the record's life before the file is read back. Its destructor
        // closes it, which sends the bytes still in the buffer.
        file_rec r;
        filio_open_put(&r.f, 16, p.c_str());
        filio_set_byte_order(&r.f, order);
        c.put(&r.f);
      }
      EXPECT_EQ(read_file(p), order == 0 ? c.little : c.big) << c.what << " order " << order;
    }
  }
}

// Reads with a buffer of 3 what was written with a buffer of 5. An 8-byte double then takes at
// least three fills, so a value must be put together across refills.
TEST_F(Filio, TypedValuesComeBackInEitherOrder) {
  for (int order = 0; order < 2; ++order) {
    std::string p = path("values.bin");
    strings s{};
    {
      file_rec r;
      filio_open_put(&r.f, 5, p.c_str());  // small: values straddle the buffer's end
      filio_set_byte_order(&r.f, order);
      filio_put_short(&r.f, -12345);
      filio_put_ushort(&r.f, 54321);
      filio_put_long(&r.f, -1234567890);
      // 0.15625 is 5/32 and exact in binary. -1/3 below is not, but all its 8 bytes are stored, so
      // both come back equal without a tolerance.
      filio_put_single(&r.f, 0.15625f);
      filio_put_double(&r.f, -1.0 / 3.0);
      strings_copyto(s, "a string");
      filio_put_string(&r.f, s);
      filio_put_carray(&r.f, "carray");
      filio_put_byte(&r.f, 7);
    }
    file_rec r;
    ASSERT_TRUE(filio_open_get(&r.f, 3, p.c_str()));
    // The order is not recorded in the file: the reader has to set the same one as the writer.
    filio_set_byte_order(&r.f, order);
    EXPECT_EQ(filio_get_short(&r.f), -12345);
    EXPECT_EQ(filio_get_ushort(&r.f), 54321);
    EXPECT_EQ(filio_get_long(&r.f), -1234567890);
    EXPECT_EQ(filio_get_single(&r.f), 0.15625f);
    EXPECT_EQ(filio_get_double(&r.f), -1.0 / 3.0);
    filio_get_string(&r.f, s);
    EXPECT_STREQ(s.text, "a string");
    // The zeroed area supplies the ending zero that the string comparison below needs.
    char area[16] = {};
    EXPECT_EQ(filio_get_carray(&r.f, area, sizeof area), 6);
    EXPECT_STREQ(area, "carray");
    EXPECT_EQ(filio_get_char(&r.f), 7);
    // All bytes are consumed by now, but the end is noticed by the read that runs into it, not by
    // the one that takes the last byte.
    EXPECT_FALSE(filio_eof(&r.f));
    // Past the end every typed value is 0.
    EXPECT_EQ(filio_get_long(&r.f), 0);
    EXPECT_TRUE(filio_eof(&r.f));
    EXPECT_EQ(filio_get_double(&r.f), 0.0);
    filio_get_string(&r.f, s);
    EXPECT_EQ(s.length, 0);
    strings_free(s);
  }
}

// The stored length is 3 and the room is 2: two characters are copied, the third is skipped and 3
// is returned. The next read therefore starts at 0x42 and gives 0x4342. Skipping one byte fewer
// would give 0x4263.
TEST_F(Filio, CarrayTooLongForItsRoomSkipsTheRest) {
  std::string p = write("carray.bin", bytes({3, 0, 'a', 'b', 'c', 0x42, 0x43}));
  file_rec r;
  ASSERT_TRUE(filio_open_get(&r.f, 2, p.c_str()));
  // The dashes show that nothing is written past the room, not even an ending zero.
  char area[4] = {'-', '-', '-', '-'};
  EXPECT_EQ(filio_get_carray(&r.f, area, 2), 3);
  EXPECT_EQ(std::string(area, 4), "ab--");
  EXPECT_EQ(filio_get_ushort(&r.f), 0x4342);
}

TEST_F(Filio, ByteReverse) {
  unsigned char a[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  filio_byte_reverse(a, 8);
  EXPECT_EQ(std::memcmp(a, "\7\6\5\4\3\2\1\0", 8), 0);
  // Just the first two of the eight bytes are turned round; after the first call they are 7 and 6.
  filio_byte_reverse(a, 2);
  EXPECT_EQ(a[0], 6);
  EXPECT_EQ(a[1], 7);
}

// ---- Getting bytes and lines -----------------------------------------------------------

TEST_F(Filio, GetByteAtTheEnd) {
  std::string p = write("two.bin", "\x11\x22");
  file_rec r;
  ASSERT_TRUE(filio_open_get(&r.f, 32768, p.c_str()));
  EXPECT_EQ(filio_get_byte(&r.f), 0x11);
  EXPECT_EQ(filio_get_byte(&r.f), 0x22);
  // The last byte leaves the state unchanged. The next read returns 0 and moves it to
  // filio_at_end, and reads after that return 26. Since 0 can also be data, a caller must look at
  // the state to tell the two apart.
  EXPECT_EQ(r.f.state, filio_getting);
  EXPECT_EQ(filio_get_byte(&r.f), 0);
  EXPECT_EQ(r.f.state, filio_at_end);
  EXPECT_EQ(filio_get_byte(&r.f), 26);
  EXPECT_EQ(filio_get_byte(&r.f), 26);

  // An empty file opens like any other, in the getting state. Its end shows at the first read.
  std::string e = write("empty.bin", "");
  file_rec q;
  ASSERT_TRUE(filio_open_get(&q.f, 16, e.c_str()));
  EXPECT_EQ(q.f.state, filio_getting);
  EXPECT_EQ(filio_get_byte(&q.f), 0);
  EXPECT_EQ(filio_get_byte(&q.f), 26);
}

// The return value counts the bytes that came from the file, 2 of the 4 asked for. The rest of the
// area is set to zero, and the short block marks the end.
TEST_F(Filio, GetBlockZeroFillsPastTheEnd) {
  std::string p = write("ab.bin", "ab");
  file_rec r;
  ASSERT_TRUE(filio_open_get(&r.f, 1, p.c_str()));
  char out[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(filio_get_block(&r.f, out, 4), 2);
  EXPECT_EQ(std::string(out, 4), std::string("ab\0\0", 4));
  EXPECT_TRUE(filio_eof(&r.f));
  // Filled with x again, so that the zeros checked next must come from the second call.
  std::memset(out, 'x', 4);
  EXPECT_EQ(filio_get_block(&r.f, out, 4), 0);
  EXPECT_EQ(std::string(out, 4), std::string(4, '\0'));
}

struct line_case {
  const char* what;
  // A std::string, because one case has a zero byte in the middle.
  std::string content;
  // Size of the read buffer; the small ones place a line end right at the buffer's edge.
  int32_t size;
  std::vector<std::string> lines;  // read in turn; the last one meets the end
};

// CR LF counts as one end, so after a CR the reader has to look at the next byte. With a buffer of
// 4, "abc\r" fills it and the LF arrives with the next fill; without the look across the edge an
// empty line would appear. LF CR is two ends, and a zero byte ends a line as well.
TEST_F(Filio, LineEnds) {
  const line_case cases[] = {
      {"CR LF", "ab\r\ncd", 32768, {"ab", "cd"}},
      {"lone CR", "ab\rcd\n", 32768, {"ab", "cd", ""}},
      {"LF", "a\n\nb", 32768, {"a", "", "b"}},
      {"LF CR is two ends", "a\n\rb", 32768, {"a", "", "b"}},
      {"final CR LF", "a\r\n", 32768, {"a", ""}},
      {"final lone CR", "a\r", 32768, {"a", ""}},
      {"zero byte", std::string("ab\0cd", 5), 32768, {"ab", "cd"}},
      {"CR LF across the buffer end", "abc\r\ndef", 4, {"abc", "def"}},
      {"lone CR at the buffer end", "abc\rdef", 4, {"abc", "def"}},
      {"CR at the end of a full buffer", "abc\r", 4, {"abc", ""}},
      {"line longer than the buffer", "abcdefghij\nk", 3, {"abcdefghij", "k"}},
  };
  for (const auto& c : cases) {
    std::string p = write("lines.txt", c.content);
    file_rec r;
    strings s{};
    ASSERT_TRUE(filio_open_get(&r.f, c.size, p.c_str()));
    for (size_t i = 0; i < c.lines.size(); ++i) {
      // Checked before each line: a file that ends with a line end is not yet at its end, and one
      // more, empty line is read before it is. That is why "a\r\n" lists two lines.
      EXPECT_FALSE(filio_eof(&r.f)) << c.what << " line " << i + 1;
      filio_get_line(&r.f, s);
      EXPECT_EQ(std::string(strings_text(s)), c.lines[i]) << c.what << " line " << i + 1;
    }
    EXPECT_TRUE(filio_eof(&r.f)) << c.what;
    filio_get_line(&r.f, s);
    EXPECT_EQ(s.length, 0) << c.what;
    strings_free(s);
  }
}

TEST_F(Filio, CodeTwentySixEndsTheFile) {
  // The literal is split because a hex escape takes every hex digit that follows, and c and d are
  // hex digits.
  std::string p = write("eof.txt",
                        "ab\x1a"
                        "cd\n");
  file_rec r;
  strings s{};
  ASSERT_TRUE(filio_open_get(&r.f, 64, p.c_str()));
  filio_get_line(&r.f, s);
  EXPECT_STREQ(s.text, "ab");
  // Byte 26 ends the file even though more bytes follow: "cd" is not read.
  EXPECT_TRUE(filio_eof(&r.f));
  filio_get_line(&r.f, s);
  EXPECT_EQ(s.length, 0);
  strings_free(s);
}

TEST_F(Filio, LineIntoAnAreaDropsWhatDoesNotFit) {
  std::string p = write("area.txt", "abcdef\r\ngh");
  file_rec r;
  ASSERT_TRUE(filio_open_get(&r.f, 4, p.c_str()));
  char area[8] = {};
  // Returns the number of characters stored, 2, not the line's length of 6. The rest of the line
  // is read and dropped up to its CR LF, so the next call starts at "gh".
  EXPECT_EQ(filio_get_line(&r.f, area, 2), 2);
  EXPECT_EQ(std::string(area), "ab");
  EXPECT_EQ(filio_get_line(&r.f, area, 8), 2);
  EXPECT_EQ(std::string(area, 2), "gh");
  EXPECT_EQ(filio_get_line(&r.f, area, 8), 0);
}

// 70000 is beyond 65535, so a length kept in 16 bits would wrap to 4464.
TEST_F(Filio, LinesPastSixteenBits) {
  std::string p = write("long.txt", std::string(70000, 'q') + "\nnext\n");
  file_rec r;
  strings s{};
  ASSERT_TRUE(filio_open_get(&r.f, 32768, p.c_str()));
  filio_get_line(&r.f, s);
  EXPECT_EQ(s.length, 70000);
  // The capacity is larger than the length, which leaves room for the ending zero.
  EXPECT_GT(s.capacity, 70000);
  EXPECT_EQ(std::string(s.text), std::string(70000, 'q'));
  filio_get_line(&r.f, s);
  EXPECT_STREQ(s.text, "next");
  // Such a string cannot be written with a 16-bit length.
  strings_set_length(s, 70000);
  std::memset(s.text, 'q', 70000);
  file_rec w;
  filio_open_put(&w.f, 64, path("out.bin").c_str());
  EXPECT_EQ(fatal_message([&] { filio_put_string(&w.f, s); }),
            "String too long for a 16-bit length (70000 > 65535) IN bad_length_0");
  // The length is checked before anything is put: no part of a record reaches the file.
  EXPECT_EQ(filio_get_file_pos(&w.f), 0);
  strings_free(s);
}

// Runs in a child process under an alarm: a line of 4 MiB is read in milliseconds when the
// record grows in proportion to its length, and in minutes when it grows by a fixed step.
[[noreturn]] void read_long_line_child(const std::string& p) {
  ::alarm(30);
  const int32_t n = 1 << 22;
  IOfile f{};
  strings s{};
  // The outcome is collected in ok, because the parent process sees nothing of this child but its
  // exit code and what it writes to stderr.
  bool ok = filio_open_get(&f, 32768, p.c_str());
  filio_get_line(&f, s);
  ok = ok && s.length == n && std::string(s.text) == std::string(static_cast<size_t>(n), 'q');
  filio_get_line(&f, s);
  ok = ok && std::string(s.text) == "next";
  filio_close_get(&f);
  strings_free(s);
  strings_free(f.name);
  std::fprintf(stderr, ok ? "read\n" : "wrong line\n");
  // Ends the child at once, without the destructors and exit handlers of the test program it was
  // started from.
  std::_Exit(ok ? 0 : 1);
}

// A read that takes too long ends the child by the alarm's signal, which is not an exit with code
// 0 and so fails the test.
TEST_F(Filio, VeryLongLineTakesLinearTime) {
  std::string p = write("verylong.txt", std::string(1 << 22, 'q') + "\nnext");
  EXPECT_EXIT(read_long_line_child(p), ::testing::ExitedWithCode(0), "read");
}

// ---- Positions -------------------------------------------------------------------------

TEST_F(Filio, PositionsAcrossTheBuffer) {
  std::string p = path("big.bin");
  std::vector<unsigned char> data(70000);
  // i * 7 alone repeats every 256 bytes. Adding i / 256 makes neighbouring blocks differ, so data
  // taken from the wrong block is noticed.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7 + i / 256);
  {
    file_rec r;
    filio_open_put(&r.f, 32768, p.c_str());
    EXPECT_EQ(filio_put_block(&r.f, data.data(), 30000), 30000);
    // The position counts bytes still waiting in the buffer: 30000 is less than the buffer's
    // 32768.
    EXPECT_EQ(filio_get_file_pos(&r.f), 30000);
    // In all 70000 = 2 * 32768 + 4464. The put crosses the buffer's end twice and leaves 4464
    // bytes for filio_put_buffer, which does not move the position.
    EXPECT_EQ(filio_put_block(&r.f, data.data() + 30000, 40000), 40000);
    EXPECT_EQ(filio_get_file_pos(&r.f), 70000);
    filio_put_buffer(&r.f);
    EXPECT_EQ(filio_get_file_pos(&r.f), 70000);
    EXPECT_EQ(r.f.total, 70000);
    EXPECT_EQ(fs::file_size(p), 70000u);
  }
  file_rec r;
  ASSERT_TRUE(filio_open_get(&r.f, 32768, p.c_str()));
  EXPECT_EQ(filio_get_file_pos(&r.f), 0);
  std::vector<unsigned char> back(70000);
  // 40000 is more than one buffer, so this single call has to refill.
  EXPECT_EQ(filio_get_block(&r.f, back.data(), 40000), 40000);
  EXPECT_EQ(filio_get_file_pos(&r.f), 40000);
  EXPECT_EQ(filio_get_block(&r.f, back.data() + 40000, 30000), 30000);
  EXPECT_EQ(back, data);
  EXPECT_EQ(filio_get_file_pos(&r.f), 70000);
  EXPECT_EQ(filio_get_byte(&r.f), 0);
  EXPECT_TRUE(filio_eof(&r.f));
  // A seek back from the end resumes getting.
  filio_seek_file(&r.f, 33000);
  EXPECT_EQ(r.f.state, filio_getting);
  EXPECT_EQ(filio_get_file_pos(&r.f), 33000);
  EXPECT_EQ(filio_get_byte(&r.f), data[33000]);
  EXPECT_EQ(filio_get_file_pos(&r.f), 33001);
  // Goes back far before the bytes just read, so the buffer's current content cannot serve this
  // position.
  filio_seek_file(&r.f, 5);
  EXPECT_EQ(filio_get_byte(&r.f), data[5]);
  EXPECT_EQ(filio_get_file_pos(&r.f), 6);
}

// The ten digits become 01XY456789 after the seek and the put at 2, and "ab" is added at 10. The
// patches then change bytes 0 and 9, which gives P1XY45678Qab.
TEST_F(Filio, SeekAndPatchWhilePutting) {
  std::string p = path("patch.bin");
  {
    file_rec r;
    filio_open_put(&r.f, 4, p.c_str());
    filio_put_block(&r.f, "0123456789", 10);
    // Pending bytes belong at the old position, so they must be written there before the seek
    // moves it.
    filio_seek_file(&r.f, 2);
    EXPECT_EQ(filio_get_file_pos(&r.f), 2);
    filio_put_block(&r.f, "XY", 2);
    EXPECT_EQ(filio_get_file_pos(&r.f), 4);
    filio_seek_file(&r.f, 10);
    filio_put_block(&r.f, "ab", 2);  // pending in the buffer
    filio_put_patch(&r.f, 0, "P", 1);
    filio_put_patch(&r.f, 9, "Q", 1);
    // A patch leaves the position where it was, at 12, so putting can go on at the end.
    EXPECT_EQ(filio_get_file_pos(&r.f), 12);
  }
  EXPECT_EQ(read_file(p), "P1XY45678Qab");
}

// ---- States and errors -----------------------------------------------------------------

TEST_F(Filio, StateTraps) {
  std::string in = write("in.txt", "data");
  std::string out = path("out.txt");
  // g is getting, q is putting and z stays closed. The number in each message is the state found:
  // 0, 1 or 2.
  file_rec g, q, z;
  ASSERT_TRUE(filio_open_get(&g.f, 8, in.c_str()));
  filio_open_put(&q.f, 8, out.c_str());
  struct {
    const char* what;
    std::function<void()> op;
    std::string message;
  } cases[] = {
      {"get from a closed record", [&] { filio_get_byte(&z.f); },
       "Illegal file state (0) IN bad_state_0"},
      {"line from a closed record",
       [&] {
         strings s{};
         filio_get_line(&z.f, s);
       },
       "Illegal file state (0) IN bad_state_0"},
      {"put into a getting record", [&] { filio_put_byte(&g.f, 1); },
       "Illegal file state (1) IN bad_state_0"},
      {"get from a putting record", [&] { filio_get_long(&q.f); },
       "Illegal file state (2) IN bad_state_0"},
      {"close_get of a putting record", [&] { filio_close_get(&q.f); },
       "Illegal file state (2) IN bad_state_0"},
      {"close_put of a getting record", [&] { filio_close_put(&g.f); },
       "Illegal file state (1) IN bad_state_0"},
      {"second open", [&] { filio_open_get(&g.f, 8, in.c_str()); },
       "Illegal file state (1) IN bad_state_0"},
      {"position of a closed record", [&] { filio_get_file_pos(&z.f); },
       "Illegal file state (0) IN bad_state_0"},
      {"seek of a closed record", [&] { filio_seek_file(&z.f, 0); },
       "Illegal file state (0) IN bad_state_0"},
      {"mark while putting", [&] { filio_mark_file(&q.f); },
       "Illegal file state (2) IN bad_state_0"},
      {"patch while getting", [&] { filio_put_patch(&g.f, 0, "x", 1); },
       "Illegal file state (1) IN bad_state_0"},
      {"null record", [&] { filio_get_byte(nullptr); }, "NIL IOfile IN nil_file_0"},
      {"null record put", [&] { filio_put_line(nullptr, "x"); }, "NIL IOfile IN nil_file_0"},
      {"no buffer room", [&] { filio_open_put(&z.f, 0, out.c_str()); },
       "Memory allocation failed IN bad_alloc_0"},
      {"create in a missing directory",
       [&] { filio_open_put(&z.f, 8, (dir_ + "/no/such").c_str()); },
       dir_ + "/no/such: No such file or directory"},
  };
  // The cases share the three records, so a refused operation must leave the record's state
  // unchanged for the cases after it.
  for (const auto& c : cases) EXPECT_EQ(fatal_message(c.op), c.message) << c.what;
  // Two of the cases tried to open z. A failed open must leave it closed, with no buffer attached.
  EXPECT_EQ(z.f.state, filio_closed);
  EXPECT_EQ(z.f.buffer, nullptr);

  // A position operation on another kind of record.
  g.f.kind = 1;
  EXPECT_EQ(fatal_message([&] { filio_get_file_pos(&g.f); }), "Illegal file kind IN bad_kind_0");
  EXPECT_EQ(fatal_message([&] { filio_seek_file(&g.f, 0); }), "Illegal file kind IN bad_kind_0");
  EXPECT_EQ(fatal_message([&] { filio_mark_file(&g.f); }), "Illegal file kind IN bad_kind_0");
  // Set back before g's destructor closes the record.
  g.f.kind = 0;

  // An open while a buffer is still attached.
  IOfile dup{};
  unsigned char stray[4];
  // The state is still closed, so the attached buffer alone is the reason for the refusal. It
  // lives on the stack and must not be freed.
  dup.buffer = stray;
  EXPECT_EQ(fatal_message([&] { filio_open_get(&dup, 8, in.c_str()); }),
            "Duplicate buffer allocation IN bad_buffer_0");
  strings_free(dup.name);

  // Closing what is closed does nothing.
  EXPECT_EQ(fatal_message([&] {
              // fatal_message returns an empty string when nothing was reported.
              filio_close_put(&z.f);
              filio_close_get(&z.f);
              filio_put_buffer(&z.f);
            }),
            "");
}

// A file that cannot be opened for getting is an ordinary result, returned as false, whereas
// filio_open_put reports it as fatal. The record keeps the name but stays closed, and can be used
// for another open straight away.
TEST_F(Filio, OpenGetFailsQuietly) {
  file_rec r;
  EXPECT_FALSE(filio_open_get(&r.f, 8, path("missing").c_str()));
  EXPECT_EQ(r.f.state, filio_closed);
  EXPECT_EQ(r.f.buffer, nullptr);
  EXPECT_EQ(std::string(strings_text(r.f.name)), path("missing"));
  EXPECT_FALSE(filio_open_get(&r.f, 8, dir_.c_str()));  // a directory is no file
  EXPECT_EQ(r.f.state, filio_closed);
}

TEST_F(Filio, ReadOnlyFilesOpenForGetting) {
  std::string p = write("ro.txt", "read only\n");
  ::chmod(p.c_str(), 0444);
  // The mode bits do not hold back the superuser, so under that account this part would pass even
  // with an open that also asks for writing.
  file_rec r;
  strings s{};
  ASSERT_TRUE(filio_open_get(&r.f, 32768, p.c_str()));
  filio_get_line(&r.f, s);
  EXPECT_STREQ(s.text, "read only");
  filio_close_get(&r.f);
  // A running program cannot be opened for writing by anyone, the superuser included.
  ASSERT_TRUE(filio_open_get(&r.f, 64, "/proc/self/exe"));
  EXPECT_EQ(filio_get_byte(&r.f), 0x7f);  // ELF magic
  EXPECT_EQ(filio_get_byte(&r.f), 'E');
  strings_free(s);
}

// vem_flush_streams returns the number of open streams and writes out what they hold. Getting
// records are counted as well, hence 2 more than before.
TEST_F(Filio, OpenRecordsAreFlushedByTheFatalEnd) {
  int before = vem_flush_streams();
  std::string p = path("flushed.txt");
  file_rec r, g;
  filio_open_put(&r.f, 64, p.c_str());
  filio_put_line(&r.f, "pending");
  ASSERT_TRUE(filio_open_get(&g.f, 64, p.c_str()));
  // The line is shorter than the 64-byte buffer, so nothing has reached the file yet.
  EXPECT_EQ(read_file(p), "");
  EXPECT_EQ(vem_flush_streams(), before + 2);
  EXPECT_EQ(read_file(p), "pending\n");
  EXPECT_EQ(filio_get_file_pos(&r.f), 8);
  filio_close_put(&r.f);
  filio_close_get(&g.f);
  EXPECT_EQ(vem_flush_streams(), before);
  // The flush already wrote the line; closing must not write it a second time.
  EXPECT_EQ(read_file(p), "pending\n");
}

// Runs in a child process: the file size limit cuts the write short, and the rest of the
// write then fails. Ends with 0 only when the failure was reported and nothing is kept.
[[noreturn]] void short_write_child(const std::string& p) {
  ::signal(SIGXFSZ, SIG_IGN);
  // A write past the limit also raises SIGXFSZ, which would end the process if it were not
  // ignored. The limit is lowered in a child because an ordinary process cannot raise its hard
  // limit again.
  struct rlimit lim = {1000, 1000};
  ::setrlimit(RLIMIT_FSIZE, &lim);
  IOfile f{};
  filio_open_put(&f, 4096, p.c_str());
  std::string block(3000, 'w');
  // 3000 bytes fit in the buffer of 4096, so no write has been tried yet.
  filio_put_block(&f, block.data(), 3000);
  std::string m = fatal_message([&] { filio_put_buffer(&f); });
  // The first write takes 1000 of the 3000 bytes and the attempt at the rest fails with the
  // system's reason. What was accepted stays in the file.
  bool ok = m == p + ": File too large" && fs::file_size(p) == 1000;
  // The record was given back with the report: closing it again does nothing.
  ok = ok && f.state == filio_closed && f.buffer == nullptr && f.handle == 0;
  ok = ok && fatal_message([&] { filio_close_put(&f); }).empty();
  strings_free(f.name);
  std::fprintf(stderr, ok ? "reported\n" : "not reported\n");
  std::_Exit(ok ? 0 : 1);
}

TEST_F(Filio, ShortWriteIsAFailure) {
  std::string p = path("limited.bin");
  EXPECT_EXIT(short_write_child(p), ::testing::ExitedWithCode(0), "reported");
}

// Only a regular file is written in place: a FIFO (whose writer would wait for a reader),
// a directory or a symbolic link at the name is refused with the name and the reason, the
// record stays closed, and what stands there is left as it was. A name the user chose for
// the file itself follows a link to a regular file and writes that file.
TEST_F(Filio, OnlyARegularFileIsWrittenInPlace) {
  write("mine", "the user's");
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0666), 0);
  fs::create_directory(path("folder"));
  fs::create_symlink(path("mine"), path("link"));
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {{"pipe", "Is a FIFO"}, {"folder", "Is a directory"}, {"link", "Is a symbolic link"}};
  // Each case has its own record, so none depends on how the one before it ended.
  for (const auto& c : cases) {
    file_rec r;
    EXPECT_EQ(fatal_message([&] { filio_open_put(&r.f, 16, path(c.name).c_str()); }),
              path(c.name) + ": " + c.reason);
    EXPECT_EQ(r.f.state, filio_closed) << c.name;
    EXPECT_EQ(r.f.buffer, nullptr) << c.name;
  }
  // symlink_status looks at the name itself. status would follow the link and see a regular file.
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(path("pipe"))));
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(path("folder"))));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path("link"))));
  // The refusal must come before the file is emptied; otherwise the link's target would already
  // have lost its content.
  EXPECT_EQ(read_file(path("mine")), "the user's");
  file_rec r;
  strings link{};
  strings_copyto(link, path("link").c_str());
  filio_open_put_through_link(&r.f, 16, link);
  filio_put_line(&r.f, "saved");
  filio_close_put(&r.f);
  strings_free(link);
  // The link is still a link: its target was written, and the name was not replaced by a new file.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path("link"))));
  EXPECT_EQ(read_file(path("mine")), "saved\n");
}

// A write the system refuses (here one past the file size limit, as a full disk refuses
// every write) is a system error, whichever operation sends the bytes; the record is
// closed by the report and serves the next open as before.
// The user reads the file and the system's reason; the operation that met the error goes to
// the debug file only.
TEST_F(Filio, ASystemErrorNamesItsOperationInTheDebugFileOnly) {
  if (debug_stream() != nullptr) GTEST_SKIP() << "the debug file was opened elsewhere";
  const std::string dbg = path("quorvex.dbg");
  const std::string out = path("limited.bin");
  ASSERT_TRUE(debug_debug_on(dbg.c_str()));
  file_rec r;
  std::string message;
  {
    // The record writes past the limit, the debug file's few lines stay below it.
    constexpr int64_t limit = 1 << 20;
    // Holds within this block, so the limit is lifted before the debug file is closed and read.
    file_size_limit none_past(limit);
    filio_open_put(&r.f, 16, out.c_str());
    // Moving past the end writes nothing, so neither the open nor the seek meets the limit.
    filio_seek_file(&r.f, 2 * limit);
    message = fatal_message([&] {
      // The 8 bytes fit in the buffer of 16. The close is what sends them, and its name is the one
      // expected in the debug file.
      filio_put_line(&r.f, "pending");
      filio_close_put(&r.f);
    });
  }
  debug_debug_off();
  EXPECT_EQ(message, out + ": File too large");
  std::ifstream in(dbg);
  std::string line, found;
  // rfind with position 0 tests whether the line begins with the text.
  while (std::getline(in, line))
    if (line.rfind(out + ": File too large IN ", 0) == 0) found = line;
  EXPECT_EQ(found, out + ": File too large IN filio_close_put_0") << "the debug file";
}

TEST_F(Filio, WriteErrorClosesTheRecord) {
  struct {
    const char* what;
    std::function<void(IOfile*)> put;
  } cases[] = {
      {"put_buffer",
       [](IOfile* f) {
         // 10 bytes fit in the buffer of 16, so it is filio_put_buffer that meets the error.
         filio_put_block(f, "0123456789", 10);
         filio_put_buffer(f);
       }},
      {"close_put",
       [](IOfile* f) {
         filio_put_line(f, "pending");
         filio_close_put(f);
       }},
      {"full buffer in put_block",
       [](IOfile* f) { filio_put_block(f, "0123456789abcdefghij", 20); }},
      {"full buffer in put_byte",
       [](IOfile* f) {
         // Puts 17 bytes: the first 16 fill the buffer and the last one forces it out.
         for (int i = 0; i <= 16; ++i) filio_put_byte(f, 'b');
       }},
      {"put_patch", [](IOfile* f) { filio_put_patch(f, 0, "P", 1); }},
      {"seek",
       [](IOfile* f) {
         // The seek has to write the pending byte before it can move.
         filio_put_byte(f, 's');
         filio_seek_file(f, 0);
       }},
  };
  const std::string refused = path("refused.bin");
  int streams = vem_flush_streams();
  for (const auto& c : cases) {
    file_rec r;
    // The second round reopens the very record that failed, which works only if the first failure
    // gave everything back.
    for (int round = 1; round <= 2; ++round) {
      filio_open_put(&r.f, 16, refused.c_str());
      std::string m;
      {
        // The limit of 0 bytes starts after the open and ends with this block, so the next open
        // and the file written at the end are not affected.
        file_size_limit no_bytes(0);
        m = fatal_message([&] { c.put(&r.f); });
      }
      EXPECT_EQ(m, refused + ": File too large") << c.what << " round " << round;
      EXPECT_EQ(r.f.state, filio_closed) << c.what;
      EXPECT_EQ(r.f.buffer, nullptr) << c.what;
      // The count is back at its starting value, so the failed record is no longer among the
      // streams to flush.
      EXPECT_EQ(vem_flush_streams(), streams) << c.what;
      EXPECT_EQ(fatal_message([&] { filio_close_put(&r.f); }), "") << c.what;
    }
    std::string p = path("after.txt");
    filio_open_put(&r.f, 16, p.c_str());
    filio_put_line(&r.f, c.what);
    filio_close_put(&r.f);
    EXPECT_EQ(read_file(p), std::string(c.what) + "\n");
  }
}

// A write that made no progress leaves the record failed without a system error; closing
// it reports the state and still gives the descriptor and the buffer back.
TEST_F(Filio, CloseOfAFailedRecordReportsStateFour) {
  file_rec r;
  int streams = vem_flush_streams();
  filio_open_put(&r.f, 16, path("failed.txt").c_str());
  filio_put_line(&r.f, "lost");
  // Set by hand, because a write that makes no progress is hard to bring about.
  r.f.state = filio_failed;
  // The put is refused but does not close the record: the close after it still finds state 4.
  EXPECT_EQ(fatal_message([&] { filio_put_byte(&r.f, 1); }),
            "Illegal file state (4) IN bad_state_0");
  EXPECT_EQ(fatal_message([&] { filio_close_put(&r.f); }), "Illegal file state (4) IN bad_state_0");
  EXPECT_EQ(r.f.state, filio_closed);
  EXPECT_EQ(r.f.buffer, nullptr);
  EXPECT_EQ(vem_flush_streams(), streams);
}

// So does a read the system refuses (the process's own memory at address 0 cannot be read).
TEST_F(Filio, ReadErrorClosesTheRecord) {
  file_rec r;
  int streams = vem_flush_streams();
  for (int round = 1; round <= 2; ++round) {
    // The error comes from the open itself, since it already reads the first bytes. Unlike a
    // missing file, a refused read is fatal and not a false result.
    EXPECT_EQ(fatal_message([&] { filio_open_get(&r.f, 64, "/proc/self/mem"); }),
              "/proc/self/mem: I/O error")
        << "round " << round;
    EXPECT_EQ(r.f.state, filio_closed);
    EXPECT_EQ(r.f.buffer, nullptr);
    EXPECT_EQ(vem_flush_streams(), streams);
  }
  ASSERT_TRUE(filio_open_get(&r.f, 64, write("readable.txt", "ok").c_str()));
  EXPECT_EQ(filio_get_byte(&r.f), 'o');
}

// A seek the system refuses closes a getting record the same way.
TEST_F(Filio, SeekErrorClosesTheRecord) {
  std::string p = write("seek.bin", "abc");
  file_rec r;
  ASSERT_TRUE(filio_open_get(&r.f, 8, p.c_str()));
  // A negative offset is invalid for the system's seek, which gives the reason in the message.
  EXPECT_EQ(fatal_message([&] { filio_seek_file(&r.f, -1); }), p + ": Invalid argument");
  EXPECT_EQ(r.f.state, filio_closed);
  EXPECT_EQ(r.f.buffer, nullptr);
  ASSERT_TRUE(filio_open_get(&r.f, 8, p.c_str()));
  EXPECT_EQ(filio_get_byte(&r.f), 'a');
}

// Returns a plain stdio stream that the caller closes with fclose. A failed open gives null, with
// no fatal report.
TEST_F(Filio, FopenGivesAFormattedStream) {
  strings name{};
  strings_copyto(name, path("stream.txt").c_str());
  FILE* out = filio_fopen(name, "w");
  ASSERT_NE(out, nullptr);
  std::fprintf(out, "%d\n", 42);
  std::fclose(out);
  EXPECT_EQ(read_file(path("stream.txt")), "42\n");
  strings_copyto(name, path("no/such").c_str());
  EXPECT_EQ(filio_fopen(name, "w"), nullptr);
  strings_free(name);
  EXPECT_EQ(filio_register(), 0);
}

}  // namespace
