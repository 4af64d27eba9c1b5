// Text streams: character delivery and positions, windows that roll, seek, extract and
// replace, writing, echo, the stream table and position lists.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/strlist.h"
#include "base/textin.h"
#include "runtime/vem_alloc.h"
#include "test_support.h"

namespace {

// The same code stands for LF, CR LF and a lone CR. It is also what textin_peek_char answers once
// a stream has ended, where textin_next_char gives 0, so a peeked 13 does not prove that another
// character follows.
constexpr int E = 13;  // a delivered line end

// A string record that frees itself.
struct str {
  // The destructor passes this record to strings_free, so copying is deleted to keep exactly one
  // owner for it.
  strings s{};
  str() = default;
  explicit str(const std::string& t) { strings_copyto(s, t.c_str()); }
  ~str() { strings_free(s); }
  str(const str&) = delete;
  str& operator=(const str&) = delete;
  // The two conversions let a str stand directly as a name or text argument and as the destination
  // that textin_extract fills.
  operator const strings&() const { return s; }
  operator strings&() { return s; }
  std::string text() const { return strings_text(s); }
};

// Files of this test program, in a directory of its own so that runs side by side never
// share a file.
std::string path_of(const std::string& leaf) {
  // The static directory is made at the first call and serves the whole run. Tests that use the
  // same leaf therefore overwrite each other's file.
  static const scratch_dir dir("textin");
  return dir.path() + "/" + leaf;
}

// The bytes are written in binary mode so that the line ends under test reach the disk unchanged.
// EXPECT is used because ASSERT needs a function returning void; after a failed open the path is
// still returned and the caller's own check on the stream reports the failure.
std::string write_bytes(const std::string& leaf, const std::string& bytes) {
  std::string p = path_of(leaf);
  FILE* f = std::fopen(p.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  if (f != nullptr) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return p;
}

// Lines "L1", "L2", ... each ended by LF, the last one only when final_end.
std::string numbered_lines(int n, bool final_end) {
  // With n = 3 and final_end false the result is "L1\nL2\nL3"; with final_end true one more LF
  // follows L3.
  std::string s;
  for (int k = 1; k <= n; ++k) {
    s += "L" + std::to_string(k);
    if (k < n || final_end) s += '\n';
  }
  return s;
}

textloc loc_of(uint16_t n) {
  textloc loc{};
  textin_textloc(loc, n);
  return loc;
}

// The arguments come as line, then column, while textloc holds file, column, line. A textloc
// written out by hand in this file follows the field order, not the order used here.
textloc at(uint16_t n, int32_t line, int32_t column) { return textloc{n, column, line}; }

// Opens bytes as a stream: the whole file (window 0) or through a window of that many lines.
uint16_t open_bytes(const std::string& leaf, const std::string& bytes, int32_t window = 0) {
  // The file is written anew on each call. A window of 0 picks textin_open_text here, so the
  // refusal of a zero window can be tested only by calling textin_open_text_window directly.
  str name(write_bytes(leaf, bytes));
  return window == 0 ? textin_open_text(name, false) : textin_open_text_window(name, false, window);
}

// Once the character is delivered the stream reports column + 1, the place of the next one; giving
// it back returns the stream to column.
struct delivered {
  int c;
  int32_t line;
  int32_t column;  // of the character itself
};

// Reads the stream to its end and checks each character, its position, peek before it and,
// with unget, that the character can be given back and read again at the same place.
void check_delivery(uint16_t n, const std::vector<delivered>& want, int32_t end_line, bool unget) {
  // After a line end has been delivered, peek keeps answering 13 until the next character is read.
  // In "ab\ncd" the peek after the first line end gives 13 although the next read gives 'c', so
  // the previous character decides what peek must return.
  int previous = -1;
  for (size_t i = 0; i < want.size(); ++i) {
    const delivered& w = want[i];
    SCOPED_TRACE("character " + std::to_string(i + 1));
    EXPECT_EQ(textin_peek_char(n), previous == E ? E : w.c);
    // A wrong character ends this helper, since all later comparisons would be shifted. The caller
    // goes on and still closes the stream.
    ASSERT_EQ(textin_next_char(n), w.c);
    textloc loc = loc_of(n);
    EXPECT_EQ(loc.file, n);
    EXPECT_EQ(loc.line, w.line);
    EXPECT_EQ(loc.column, w.column + 1);
    if (unget) {
      // The second call must change nothing: a 'b' at column 2 leaves the stream at column 3, and
      // both calls together bring it back to 2, not to 1.
      textin_unget(n);
      textin_unget(n);  // still only one character given back
      loc = loc_of(n);
      EXPECT_EQ(loc.column, w.column);
      EXPECT_EQ(loc.line, w.line);
      // With a character given back, peek shows that character itself, also when a line end came
      // before it.
      EXPECT_EQ(textin_peek_char(n), w.c);
      ASSERT_EQ(textin_next_char(n), w.c);
      EXPECT_EQ(loc_of(n).column, w.column + 1);
    }
    previous = w.c;
  }
  // The end shows itself differently in the two calls: peek gives 13 and next gives 0. Only the 0
  // can end a reading loop.
  EXPECT_EQ(textin_peek_char(n), E);
  EXPECT_EQ(textin_next_char(n), 0);
  EXPECT_EQ(loc_of(n).line, end_line);
  EXPECT_FALSE(textin_next_line(n));
}

struct delivery_case {
  const char* what;
  std::string bytes;
  int32_t window;  // 0: the whole file
  std::vector<delivered> want;
  int32_t end_line;
};

const std::vector<delivery_case>& delivery_cases() {
  // The literals with code 26 are split after \x1a because a hex escape takes every hex digit that
  // follows, and the 'c' and 'd' of "cd" would be read as part of it.
  static const std::vector<delivery_case> cases = {
      {"LF",
       "ab\ncd\n",
       0,
       {{'a', 1, 1}, {'b', 1, 2}, {E, 1, 3}, {'c', 2, 1}, {'d', 2, 2}, {E, 2, 3}},
       2},
      {"CR LF",
       "ab\r\ncd\r\n",
       0,
       {{'a', 1, 1}, {'b', 1, 2}, {E, 1, 3}, {'c', 2, 1}, {'d', 2, 2}, {E, 2, 3}},
       2},
      {"lone CR",
       "ab\rcd\r",
       0,
       {{'a', 1, 1}, {'b', 1, 2}, {E, 1, 3}, {'c', 2, 1}, {'d', 2, 2}, {E, 2, 3}},
       2},
      {"no final line end",
       "ab\ncd",
       0,
       {{'a', 1, 1}, {'b', 1, 2}, {E, 1, 3}, {'c', 2, 1}, {'d', 2, 2}, {E, 2, 3}},
       2},
      {"empty line between", "A\n\nB", 0, {{'A', 1, 1}, {E, 1, 2}, {'B', 3, 1}, {E, 3, 2}}, 3},
      {"empty first line", "\nA\n", 0, {{E, 1, 1}, {'A', 2, 1}, {E, 2, 2}}, 2},
      {"two empty first lines", "\n\nA", 0, {{E, 1, 1}, {'A', 3, 1}, {E, 3, 2}}, 3},
      {"mixed endings and runs",
       "ab\r\n\r\rcd\n\r\n",
       0,
       {{'a', 1, 1}, {'b', 1, 2}, {E, 1, 3}, {'c', 4, 1}, {'d', 4, 2}, {E, 4, 3}},
       4},
      {"LF CR is two line ends", "a\n\rb", 0, {{'a', 1, 1}, {E, 1, 2}, {'b', 3, 1}, {E, 3, 2}}, 3},
      {"blank line is not empty", " \n", 0, {{' ', 1, 1}, {E, 1, 2}}, 1},
      {"empty file", "", 0, {}, 0},
      {"only line ends", "\n\r\n\r", 0, {}, 0},
      {"code 26 ends the file",
       std::string("ab\x1a"
                   "cd\n"),
       0,
       {{'a', 1, 1}, {'b', 1, 2}, {E, 1, 3}},
       1},
      {"code 26 after a line end",
       std::string("ab\n\x1a"
                   "cd"),
       0,
       {{'a', 1, 1}, {'b', 1, 2}, {E, 1, 3}},
       1},
      {"window keeps the last empty line",
       "ab\ncd\n",
       100,
       {{'a', 1, 1}, {'b', 1, 2}, {E, 1, 3}, {'c', 2, 1}, {'d', 2, 2}, {E, 2, 3}},
       3},
      {"window, no final line end",
       "ab\ncd",
       100,
       {{'a', 1, 1}, {'b', 1, 2}, {E, 1, 3}, {'c', 2, 1}, {'d', 2, 2}, {E, 2, 3}},
       2},
      {"window, empty file", "", 100, {{E, 1, 1}}, 1},
      {"window, one line end", "\n", 100, {{E, 1, 1}}, 2},
  };
  return cases;
}

// The parameter says whether each character is also given back and read again.
class DeliveryTable : public ::testing::TestWithParam<bool> {};

TEST_P(DeliveryTable, CharactersAndPositions) {
  bool unget = GetParam();
  int k = 0;
  for (const delivery_case& c : delivery_cases()) {
    SCOPED_TRACE(c.what);
    // Each case gets a file of its own, delivery1, delivery2 and so on, in table order.
    uint16_t n = open_bytes("delivery" + std::to_string(++k), c.bytes, c.window);
    ASSERT_NE(n, 0);
    check_delivery(n, c.want, c.end_line, unget);
    textin_close_text(n);
  }
}

// The name function makes the two runs show up as Plain and WithUnget instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Textin, DeliveryTable, ::testing::Values(false, true),
                         [](const auto& param_info) {
                           return param_info.param ? "WithUnget" : "Plain";
                         });

// Files longer than their window (and one longer than the first buffer step of a whole
// file): every character keeps its text line number across the rolls.
TEST(TextinWindows, LongFilesKeepTextPositions) {
  // A window of 0 again means the whole file, and final_end says whether the last line has its LF.
  struct window_case {
    int32_t window;
    int lines;
    bool final_end;
  };
  // A roll keeps five lines, so a window of 6 gains one line per roll, 8 gains three and 100 gains
  // 95. The sizes meet the edges: 100 lines fill the first window exactly, and 195 lines end
  // exactly with the second, since 100 + 95 = 195. The 1200 lines exceed the 500 that a whole
  // file's buffer first holds.
  const window_case cases[] = {{6, 20, true},     {8, 12, true},    {8, 16, false},
                               {100, 250, true},  {100, 100, true}, {100, 100, false},
                               {100, 195, false}, {0, 1200, true},  {0, 1200, false}};
  for (const window_case& c : cases) {
    SCOPED_TRACE("window " + std::to_string(c.window) + ", lines " + std::to_string(c.lines) +
                 (c.final_end ? ", final line end" : ""));
    std::vector<delivered> want;
    for (int k = 1; k <= c.lines; ++k) {
      std::string line = "L" + std::to_string(k);
      for (size_t j = 0; j < line.size(); ++j)
        want.push_back({line[j], k, static_cast<int32_t>(j + 1)});
      // The line end stands one column after the last character: for "L10" the characters are at 1
      // to 3 and the end at 4.
      want.push_back({E, k, static_cast<int32_t>(line.size() + 1)});
    }
    int32_t end_line = c.lines + (c.final_end && c.window != 0 ? 1 : 0);
    uint16_t n = open_bytes("long", numbered_lines(c.lines, c.final_end), c.window);
    ASSERT_NE(n, 0);
    check_delivery(n, want, end_line, false);
    // Once the last line has been read nothing is left to fetch, so the stream no longer holds the
    // shared reader.
    EXPECT_EQ(textin_file(n)->more, 0);
    textin_close_text(n);
  }
}

TEST(TextinWindows, TableThroughAWindowOfHundredLines) {
  uint16_t n = open_bytes("table250", numbered_lines(250, true), 100);
  ASSERT_NE(n, 0);
  // This points into the stream table, which moves when it grows. It is last used before the
  // stream m is opened below; a stream added earlier could leave it dangling.
  const textfile* t = textin_file(n);
  EXPECT_EQ(t->lines.count, 100);
  EXPECT_EQ(t->offset, 0);
  // The flag more is 1 while the file has lines that are not yet in the window.
  EXPECT_EQ(t->more, 1);
  str other_name(write_bytes("other", "x\n"));
  // The reader file is shared, so while one windowed stream still has unread lines, opening a
  // second one is fatal.
  EXPECT_EQ(fatal_message([&] { textin_open_text_window(other_name, false, 100); }),
            "Simultaneous Open IN textin_open_text_window_0");

  for (int k = 1; k < 100; ++k) ASSERT_TRUE(textin_next_line(n));
  EXPECT_EQ(loc_of(n).line, 100);
  ASSERT_TRUE(textin_next_line(n));  // rolls the window
  EXPECT_EQ(loc_of(n).line, 101);
  EXPECT_EQ(t->offset, 95);
  EXPECT_EQ(t->last_line, 195);
  EXPECT_EQ(t->lines.count, 100);
  EXPECT_EQ(std::string(strings_text(strlist_entry(t->lines, 1))), "L96");
  EXPECT_EQ(std::string(strings_text(strlist_entry(t->lines, 100))), "L195");

  EXPECT_EQ(fatal_message([&] { textin_text_seek(at(n, 95, 1)); }),
            "SEEK outside buffer. IN textin_text_seek_0");
  EXPECT_EQ(fatal_message([&] { textin_text_seek(at(n, 196, 1)); }),
            "SEEK outside buffer. IN textin_text_seek_0");
  str dest;
  // A line that has rolled out cannot be fetched again; extracting or replacing it is fatal, just
  // as seeking to it is.
  EXPECT_EQ(fatal_message([&] { textin_extract(dest, n, 95); }),
            "EXTRACT outside buffer. IN textin_extract_1");
  EXPECT_EQ(fatal_message([&] { textin_replace(n, 95, str("x")); }),
            "REPLACE outside buffer. IN textin_replace_0");
  textin_extract(dest, n, 96);
  EXPECT_EQ(dest.text(), "L96");
  // The kept lines before the new ones are still reachable.
  textin_extract(dest, at(n, 99, 2), at(n, 101, 3));
  // The text starts at column 2 of L99, crosses two line ends, each giving one space, and stops
  // before column 3 of L101: "99", "L100", "L1".
  EXPECT_EQ(dest.text(), "99 L100 L1");
  // A seek within the window can go back over lines already passed, and reading then runs on
  // across the line end as usual.
  textin_text_seek(at(n, 96, 2));
  EXPECT_EQ(textin_next_char(n), '9');
  EXPECT_EQ(textin_next_char(n), '6');
  EXPECT_EQ(textin_next_char(n), E);
  EXPECT_EQ(textin_next_char(n), 'L');
  EXPECT_EQ(loc_of(n).line, 97);

  // To the end: the second roll keeps 191 to 195 and reads the rest.
  int32_t line = 97;
  while (textin_next_line(n)) line += 1;
  EXPECT_EQ(line, 251);
  EXPECT_EQ(t->offset, 190);
  EXPECT_EQ(t->last_line, 251);
  EXPECT_EQ(t->more, 0);
  textin_extract(dest, n, 250);
  EXPECT_EQ(dest.text(), "L250");
  // The reader is free again.
  uint16_t m = textin_open_text_window(other_name, false, 100);
  EXPECT_NE(m, 0);
  textin_close_text(m);
  textin_close_text(n);
}

// The stream is closed while lines are still unread. Closing must give up the reader, or the
// second windowed open would be fatal.
TEST(TextinWindows, ClosingAStreamFreesTheReader) {
  uint16_t n = open_bytes("close250", numbered_lines(250, true), 100);
  ASSERT_NE(n, 0);
  EXPECT_EQ(textin_file(n)->more, 1);
  textin_close_text(n);
  // The slot can still be looked at after closing, because textin_close_text does not remove it
  // from the table.
  EXPECT_EQ(textin_file(n)->more, 0);
  uint16_t m = open_bytes("close250b", numbered_lines(3, true), 100);
  EXPECT_NE(m, 0);
  textin_close_text(m);
}

// A script longer than the whole-file window rolls like a table. An empty line at the end
// of the first window is no trailing line of the file and stays in place.
TEST(TextinWindows, EmptyLineAtTheEndOfAFullWindow) {
  // The window of a whole file holds 65535 lines, so the empty line is the last entry of the first
  // window, and five more lines force a roll.
  const int32_t lines = 65540, empty = 65535;
  std::string bytes;
  for (int32_t k = 1; k <= lines; ++k)
    bytes += (k == empty ? "" : "L" + std::to_string(k)) + (k < lines ? "\n" : "");
  uint16_t n = open_bytes("empty_at_window_end", bytes);
  ASSERT_NE(n, 0);
  str dest;
  int32_t line = 1;
  do {
    textloc loc = loc_of(n);
    ASSERT_EQ(loc.line, line);
    // Extracting by text line number checks offset and entries together: a line dropped or doubled
    // at the roll would shift every text after it.
    textin_extract(dest, n, line);
    ASSERT_EQ(dest.text(), line == empty ? "" : "L" + std::to_string(line)) << "line " << line;
    ++line;
  } while (textin_next_line(n));
  // The counter runs one past the last line checked, so 65541 means that all 65540 lines were
  // seen.
  EXPECT_EQ(line, lines + 1);
  textin_close_text(n);
}

TEST(TextinWindows, WindowMustHoldMoreThanTheOverlap) {
  str name(write_bytes("small", numbered_lines(20, true)));
  // A roll keeps five lines, so a window of 5 would have no room for a new one. The smallest
  // usable window is 6, which LongFilesKeepTextPositions reads through.
  EXPECT_EQ(fatal_message([&] { textin_open_text_window(name, false, 5); }),
            "TEXT WINDOW TOO SMALL IN textin_open_text_window_0");
  EXPECT_EQ(fatal_message([&] { textin_open_text_window(name, false, 0); }),
            "TEXT WINDOW TOO SMALL IN textin_open_text_window_0");
}

// A line longer than 65535 characters keeps exact columns.
TEST(TextinPositions, ColumnsBeyondSixteenBits) {
  // A 16-bit column holds at most 65535, and 70000 would wrap to 4464.
  const int32_t width = 70000;
  uint16_t n = open_bytes("wide", std::string(width, 'x') + "\ny");
  ASSERT_NE(n, 0);
  for (int32_t j = 1; j <= width; ++j) ASSERT_EQ(textin_next_char(n), 'x');
  EXPECT_EQ(loc_of(n).column, width + 1);
  EXPECT_EQ(textin_next_char(n), E);
  EXPECT_EQ(loc_of(n).column, width + 2);
  EXPECT_EQ(textin_next_char(n), 'y');
  textloc loc = loc_of(n);
  EXPECT_EQ(loc.line, 2);
  EXPECT_EQ(loc.column, 2);
  str dest;
  textin_extract(dest, at(n, 1, width - 1), at(n, 2, 2));
  EXPECT_EQ(dest.text(), "xx y");
  textin_close_text(n);
}

TEST(TextinPositions, UngetGivesBackOneCharacter) {
  uint16_t n = open_bytes("unget", "xy\nz\n");
  ASSERT_NE(n, 0);
  EXPECT_EQ(textin_next_char(n), 'x');
  EXPECT_EQ(textin_next_char(n), 'y');
  textin_unget(n);
  textin_unget(n);
  EXPECT_EQ(loc_of(n).column, 2);
  EXPECT_EQ(textin_next_char(n), 'y');
  EXPECT_EQ(textin_next_char(n), E);
  textin_unget(n);
  EXPECT_EQ(loc_of(n).column, 3);  // the line end's own column
  EXPECT_EQ(textin_next_char(n), E);
  EXPECT_EQ(textin_next_char(n), 'z');
  EXPECT_EQ(loc_of(n).line, 2);
  // A seek drops a given-back character.
  textin_unget(n);
  // The 'z' given back just before must not come out after the seek; the next character has to be
  // the 'x' at the new place.
  textin_text_seek(at(n, 1, 1));
  EXPECT_EQ(loc_of(n).column, 1);
  EXPECT_EQ(textin_next_char(n), 'x');
  // A place taken before the first character (column 0) seeks to column 1.
  textin_reset_text(n);
  // No character has been read since the reset, so giving one back moves the column from 1 to 0.
  textin_unget(n);
  textloc start = loc_of(n);
  EXPECT_EQ(start.column, 0);
  textin_next_char(n);
  textin_next_char(n);
  textin_text_seek(start);
  EXPECT_EQ(textin_next_char(n), 'x');
  textin_close_text(n);
}

TEST(TextinPositions, BadStreamNumbersAreNeutral) {
  uint16_t n = open_bytes("bad", "ab\n");
  ASSERT_NE(n, 0);
  // Stream numbers run from 1 to the table's capacity, so 0 and capacity + 1 are the bad numbers
  // nearest to the valid ones.
  uint16_t beyond = static_cast<uint16_t>(textin_table_capacity() + 1);
  for (uint16_t bad : {uint16_t{0}, beyond}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(textin_next_char(bad), 0);
    EXPECT_EQ(textin_peek_char(bad), 0);
    // A bad number answers true here, where an ended or closed stream answers false. A loop that
    // runs until textin_next_line is false needs a valid number to end.
    EXPECT_TRUE(textin_next_line(bad));
    EXPECT_EQ(textin_text_body(bad), nullptr);
    EXPECT_EQ(textin_text_name(bad), nullptr);
    EXPECT_EQ(textin_file(bad), nullptr);
    str name;
    textin_textfile_name(name, bad);
    EXPECT_EQ(name.text(), "!!!");
    textloc loc{7, 5, 9};
    textin_textloc(loc, bad);
    EXPECT_EQ(loc.file, bad);
    EXPECT_EQ(loc.column, 5);
    EXPECT_EQ(loc.line, 9);
    textin_text_seek(at(bad, 1, 1));  // nothing happens
    str dest("kept");
    // The destination is emptied, not left alone: "kept" must be gone.
    textin_extract(dest, at(bad, 1, 1), at(bad, 1, 2));
    EXPECT_EQ(dest.text(), "");
    // Unlike the calls above, giving a character back on a bad number is fatal.
    EXPECT_EQ(fatal_message([&] { textin_unget(bad); }), "BAD FILE SELECTOR IN trapfile_0");
  }
  EXPECT_EQ(textin_next_char(n), 'a');
  textin_close_text(n);
}

// ---- Extract and replace ------------------------------------------------------------------

TEST(TextinExtract, SpansAcrossLines) {
  uint16_t n = open_bytes("extract", "ab\ncd\n\nef\n");
  uint16_t m = open_bytes("extract2", "zz\n");
  ASSERT_NE(n, 0);
  ASSERT_NE(m, 0);
  struct span {
    textloc from, to;
    const char* want;
  };
  const span spans[] = {
      {at(n, 1, 1), at(n, 2, 2), "ab c"},
      {at(n, 1, 1), at(n, 1, 1), ""},
      {at(n, 1, 2), at(n, 1, 3), "b"},
      {at(n, 1, 1), at(n, 1, 9), "ab "},  // the walk stops when it passes the end line
      {at(n, 2, 1), at(n, 1, 1), ""},     // backwards
      {at(n, 1, 1), at(n, 4, 1), "ab cd  "},
      {at(n, 2, 2), at(n, 4, 3), "d  ef"},
      {at(n, 1, 0), at(n, 1, 3), "ab"},
      {at(n, 1, 1), at(m, 1, 2), ""},  // different streams
  };
  for (const span& s : spans) {
    SCOPED_TRACE(s.want);
    // The destination starts with text so that an empty result proves it was cleared.
    str dest("old");
    textin_extract(dest, s.from, s.to);
    EXPECT_EQ(dest.text(), s.want);
  }
  str dest;
  EXPECT_EQ(fatal_message([&] { textin_extract(dest, at(n, 0, 1), at(n, 1, 2)); }),
            "EXTRACT outside buffer. IN textin_extract_0");
  EXPECT_EQ(fatal_message([&] { textin_extract(dest, at(n, 1, 1), at(n, 6, 1)); }),
            "EXTRACT outside buffer. IN textin_extract_0");
  textin_close_text(m);
  textin_close_text(n);
}

// Runs in a child process under an alarm: a span of 8 MiB is extracted in milliseconds when
// the destination grows in proportion to its length, and in minutes when it grows by a
// fixed step.
[[noreturn]] void extract_long_span_child() {
  ::alarm(30);
  const int32_t width = 1 << 23;
  std::string text(static_cast<size_t>(width), 'w');
  text += "\nend\n";
  uint16_t n = textin_preset_text(str("long"), false, text.c_str());
  str dest;
  textin_extract(dest, at(n, 1, 1), at(n, 2, 3));
  // The length is 8388608 characters 'w', one space for the line end and "en", because column 3 of
  // the second line is excluded.
  bool ok = dest.s.length == width + 3 &&
            dest.text() == std::string(static_cast<size_t>(width), 'w') + " en";
  textin_close_text(n);
  // The result goes to stderr because that is the output EXPECT_EXIT matches against.
  std::fprintf(stderr, ok ? "extracted\n" : "wrong span\n");
  // _Exit ends the child at once, without running destructors of static objects such as the
  // directory in path_of.
  std::_Exit(ok ? 0 : 1);
}

TEST(TextinExtract, VeryLongSpanTakesLinearTime) {
  // If the alarm fires, the child dies from a signal, which does not count as exit code 0, so a
  // slow extract fails the test instead of hanging it.
  EXPECT_EXIT(extract_long_span_child(), ::testing::ExitedWithCode(0), "extracted");
}

TEST(TextinExtract, ReplaceOneLine) {
  uint16_t n = open_bytes("replace", "ab\ncd\n");
  ASSERT_NE(n, 0);
  str dest;
  textin_extract(dest, n, 2);
  EXPECT_EQ(dest.text(), "cd");
  // The temporary str is freed at the end of this statement, so the text read back below must be
  // the stream's own copy. The new line may be longer than the old one.
  textin_replace(n, 2, str("XYZ"));
  textin_extract(dest, n, 2);
  EXPECT_EQ(dest.text(), "XYZ");
  EXPECT_EQ(std::string(strings_text(strlist_entry(*textin_text_body(n), 2))), "XYZ");
  textin_text_seek(at(n, 2, 1));
  for (int c : {int{'X'}, int{'Y'}, int{'Z'}, E}) EXPECT_EQ(textin_next_char(n), c);
  EXPECT_EQ(textin_next_char(n), 0);
  EXPECT_EQ(fatal_message([&] { textin_replace(n, 0, str("q")); }),
            "REPLACE outside buffer. IN textin_replace_0");
  EXPECT_EQ(fatal_message([&] { textin_extract(dest, n, 4); }),
            "EXTRACT outside buffer. IN textin_extract_1");
  textin_close_text(n);
}

// ---- Streams made in memory ------------------------------------------------------------------

TEST(TextinMemory, PresetTextCutsLines) {
  uint16_t n = textin_preset_text(str("ignored"), false, "A\r\n\r\nB\n");
  ASSERT_NE(n, 0);
  // The name passed in is not used; a preset stream is called "internal".
  EXPECT_EQ(std::string(strings_text(*textin_text_name(n))), "internal");
  EXPECT_EQ(textin_text_body(n)->count, 2);  // blank lines vanish
  str dest;
  textin_extract(dest, at(n, 1, 1), at(n, 2, 2));
  EXPECT_EQ(dest.text(), "A B");
  check_delivery(n, {{'A', 1, 1}, {E, 1, 2}, {'B', 2, 1}, {E, 2, 2}}, 2, true);
  textin_close_text(n);

  uint16_t empty = textin_preset_text(str("x"), false, "");
  EXPECT_EQ(textin_text_body(empty)->count, 0);
  check_delivery(empty, {}, 0, false);
  textin_close_text(empty);
}

TEST(TextinMemory, CreatedStreamsCopyTheirLines) {
  uint16_t blank = textin_create_text(str("blank"), false);
  EXPECT_EQ(textin_text_body(blank)->count, 0);
  check_delivery(blank, {}, 0, false);
  textin_close_text(blank);

  strlist lines{};
  for (const char* t : {"p", "", "q"}) strings_one_more(lines, str(t));
  uint16_t n = textin_create_text(str("edited"), false, lines);
  // The source list is changed after the stream was made; the stream must still hold "p" as its
  // first line.
  strings_copyto(strlist_entry(lines, 1), "changed");
  const strlist* body = textin_text_body(n);
  EXPECT_EQ(body->count, 3);
  EXPECT_EQ(body->capacity, lines.capacity);
  EXPECT_EQ(std::string(strings_text(strlist_entry(*body, 1))), "p");
  // A stream made from a list needs textin_reset_text before reading; until then it reads as
  // ended.
  EXPECT_EQ(textin_next_char(n), 0);  // no line is current yet
  textin_reset_text(n);
  check_delivery(n, {{'p', 1, 1}, {E, 1, 2}, {'q', 3, 1}, {E, 3, 2}}, 3, false);
  // A reset also makes a stream that has been read to its end readable again.
  textin_reset_text(n);
  EXPECT_EQ(textin_next_char(n), 'p');
  textin_close_text(n);
  strings_free(lines, true);
}

TEST(TextinMemory, ResetAfterARollStartsAtTheWindow) {
  uint16_t n = open_bytes("reset", numbered_lines(12, true), 8);
  ASSERT_NE(n, 0);
  for (int k = 1; k < 9; ++k) ASSERT_TRUE(textin_next_line(n));  // line 9, offset 3
  textin_reset_text(n);
  EXPECT_EQ(loc_of(n).line, 4);
  EXPECT_EQ(textin_next_char(n), 'L');
  EXPECT_EQ(textin_next_char(n), '4');
  textin_close_text(n);
}

// ---- Writing ---------------------------------------------------------------------------------

TEST(TextinWrite, WrittenLinesEndWithLineFeed) {
  uint16_t n = open_bytes("crlf", "ab\r\ncd\r\n\r\n");
  ASSERT_NE(n, 0);
  std::string out1 = path_of("out1"), out2 = path_of("out2");
  textin_write_text(n, str(out1));
  // CR LF comes out as LF, and the empty last line, already dropped on opening, is not written.
  EXPECT_EQ(read_file(out1), "ab\ncd\n");
  // textin_write_text gives the stream the name it wrote to, whereas textin_copy_text below leaves
  // the name as it was. The later write without a name therefore goes to out1.
  EXPECT_EQ(std::string(strings_text(*textin_text_name(n))), out1);
  textin_copy_text(n, str(out2));
  EXPECT_EQ(read_file(out2), "ab\ncd\n");
  EXPECT_EQ(std::string(strings_text(*textin_text_name(n))), out1);
  textin_replace(n, 1, str("zz"));
  textin_write_text(n);  // to its own name
  EXPECT_EQ(read_file(out1), "zz\ncd\n");
  textin_close_text(n);

  // Read back, the written file is the same text.
  uint16_t m = textin_open_text(str(out1), false);
  check_delivery(m, {{'z', 1, 1}, {'z', 1, 2}, {E, 1, 3}, {'c', 2, 1}, {'d', 2, 2}, {E, 2, 3}}, 2,
                 false);
  textin_close_text(m);
}

TEST(TextinWrite, WritingAWindowDropsTheRestOfTheFile) {
  uint16_t n = open_bytes("write250", numbered_lines(250, true), 100);
  ASSERT_NE(n, 0);
  std::string out = path_of("out250");
  textin_write_text(n, str(out));
  EXPECT_EQ(read_file(out), numbered_lines(100, true));
  EXPECT_EQ(textin_file(n)->more, 0);
  uint16_t m = open_bytes("after250", "x\n", 100);  // the reader is free
  EXPECT_NE(m, 0);
  textin_close_text(m);
  textin_close_text(n);
}

TEST(TextinWrite, UnwritableFileIsAFileError) {
  uint16_t n = open_bytes("unwritable", "ab\n");
  std::string bad = path_of("no-such-dir/out");
  // The directory in the path does not exist, so the file cannot be created. The message must name
  // the path.
  std::string m = fatal_message([&] { textin_write_text(n, str(bad)); });
  EXPECT_NE(m.find(bad), std::string::npos) << m;
  textin_close_text(n);
}

// A write error (the system refusing every write, as a full disk does) is reported at every
// write, not only at the first: the shared writer file is free again after the report.
TEST(TextinWrite, AWriteErrorFailsEveryWrite) {
  uint16_t n = open_bytes("full", "ab\ncd\n");
  ASSERT_NE(n, 0);
  const std::string refused = path_of("refused");
  const std::string why = refused + ": File too large";
  std::string first, second;
  {
    // The limit holds for this block only, so the later copy to after_full can write again. Both
    // messages are compared after the block.
    file_size_limit no_bytes(0);
    first = fatal_message([&] { textin_copy_text(n, str(refused)); });
    second = fatal_message([&] { textin_copy_text(n, str(refused)); });
  }
  EXPECT_EQ(first, why);
  EXPECT_EQ(second, why);
  std::string out = path_of("after_full");
  textin_copy_text(n, str(out));
  EXPECT_EQ(read_file(out), "ab\ncd\n");
  textin_close_text(n);
}

// A file that opens but cannot be read is reported at every open; the shared reader file
// is free again after the report.
TEST(TextinWrite, ReadErrorFailsEveryOpen) {
  // This file can be opened, but reading starts at address 0 of the process, which is not mapped,
  // and fails with an I/O error.
  const std::string unreadable = "/proc/self/mem: I/O error";
  EXPECT_EQ(fatal_message([&] { textin_open_text(str("/proc/self/mem"), false); }), unreadable);
  EXPECT_EQ(fatal_message([&] { textin_open_text(str("/proc/self/mem"), false); }), unreadable);
  uint16_t n = open_bytes("after_unreadable", "ok\n");
  ASSERT_NE(n, 0);
  EXPECT_EQ(textin_next_char(n), 'o');
  textin_close_text(n);
}

// ---- Echo and traces -------------------------------------------------------------------------

TEST(TextinEcho, LinesAreEchoedAsTheyBecomeCurrent) {
  // The first destination stays set for the rest of the process, so the file must outlive this
  // test; it is static and is not closed.
  static FILE* echo = std::tmpfile();
  static FILE* ignored = std::tmpfile();
  textin_text_echo(echo);
  textin_text_echo(ignored);  // the first destination stays
  str name(write_bytes("echo", "ab\n\ncd\n"));
  // This stream is opened with echo off and read to its end. Any line it echoed would appear twice
  // in the result.
  uint16_t quiet = textin_open_text(name, false);
  while (textin_next_char(quiet) != 0) {
  }
  textin_close_text(quiet);
  uint16_t n = textin_open_text(name, true);
  while (textin_next_char(n) != 0) {
  }
  textin_close_text(n);
  std::fflush(echo);
  std::rewind(echo);
  char buf[256] = {};
  size_t got = std::fread(buf, 1, sizeof buf - 1, echo);
  EXPECT_EQ(std::string(buf, got), "    1| ab\n    2| \n    3| cd\n");
  std::fflush(ignored);
  EXPECT_EQ(std::ftell(ignored), 0);
}

TEST(TextinEcho, TracesFollowTheDebugLevel) {
  str name(write_bytes("trace", "A\n"));
  std::string text;
  uint16_t n;
  {
    trace_capture capture;
    // Level 2 also traces each character delivered. At level 1 the four calls below add a single
    // line, the NEXT_LINE one.
    textin_debug = 2;
    n = textin_open_text(name, false);
    textin_next_char(n);
    textin_next_char(n);
    textin_debug = 1;
    textin_peek_char(n);
    textin_next_char(n);
    textin_register();
    textin_reset_text(n);
    text = capture.text();
  }
  textin_close_text(n);
  std::string s = std::to_string(n), p = name.text();
  std::string want = "OPEN_TEXT (" + p + ") \n" + "START_BUFFER (" + s + ") " + p + " (65535)\n" +
                     "RESIZE BUFFER = 500 LINES\n" + "    1| A\n" + "    2| \n" +
                     "START_BUFFER returns (" + s + ") \n" + "NEXT_LINE (" + s + ") (pushed=0) \n" +
                     "OPEN_TEXT returns (" + s + ") \n" + "NEXT_CHAR (" + s + ") \n" +
                     "LINE=1 COL=1 CH=65(A)\n" + "NEXT_CHAR (" + s + ") \n" +
                     "LINE=1 COL=2 CH=13\n" + "NEXT_LINE (" + s + ") (pushed=13) \n";
  EXPECT_EQ(text, want);
}

// ---- The stream table ------------------------------------------------------------------------

// The lowest free slot, or the next new one.
uint16_t next_slot() {
  // Past the capacity textin_file gives null, which stops the search, so a full table yields
  // capacity + 1.
  uint16_t i = 1;
  while (textin_file(i) != nullptr && textin_file(i)->in_use) ++i;
  return i;
}

TEST(TextinTable, ClosedSlotsAreReused) {
  uint16_t a = textin_create_text(str("a"), false);
  uint16_t b = textin_create_text(str("b"), false);
  EXPECT_NE(a, b);
  textin_close_text(a);
  // A closed slot keeps its record and its name until another stream takes it.
  EXPECT_FALSE(textin_file(a)->in_use);
  EXPECT_EQ(std::string(strings_text(*textin_text_name(a))), "a");  // the name stays
  uint16_t c = textin_open_text(str(write_bytes("reuse", "q\n")), false);
  // The lowest free slot is taken first, so a stale number can come to mean a different stream.
  EXPECT_EQ(c, a);
  EXPECT_EQ(textin_next_char(c), 'q');
  textin_close_text(b);
  textin_close_text(c);

  // A file that cannot be opened leaves its slot free.
  uint16_t free_slot = next_slot();
  // A file that cannot be opened gives 0 and is not fatal. A directory counts as such a file,
  // unlike /proc/self/mem, which opens and then fails on reading.
  EXPECT_EQ(textin_open_text(str(path_of("missing")), false), 0);
  EXPECT_EQ(textin_open_text_window(str(path_of("missing")), false, 100), 0);
  EXPECT_EQ(textin_open_text(str(::testing::TempDir()), false), 0);  // a directory
  uint16_t d = textin_create_text(str("d"), false);
  // Had one of the three failed opens kept its slot, this stream would have received a higher
  // number.
  EXPECT_EQ(d, free_slot);
  textin_close_text(d);
}

TEST(TextinTable, GrowsByEightSlots) {
  std::vector<uint16_t> open;
  uint16_t first = textin_create_text(str("first"), false);
  open.push_back(first);
  uint16_t capacity = textin_table_capacity();
  // Fill every slot, then one more grows the table.
  while (next_slot() <= capacity) open.push_back(textin_create_text(str("fill"), false));
  EXPECT_EQ(textin_table_capacity(), capacity);
  int64_t before = vem_xmem;
  // The name of a stream of the table itself, which the growth moves.
  uint16_t grown = textin_create_text(*textin_text_name(first), false);
  open.push_back(grown);
  EXPECT_EQ(grown, capacity + 1);
  EXPECT_EQ(textin_table_capacity(), capacity + 8);
  // The growth costs eight records and the storage for the five characters of "first", and nothing
  // else may stay allocated.
  EXPECT_EQ(vem_xmem - before,
            8 * static_cast<int64_t>(sizeof(textfile)) + strings_capacity_for(5));
  EXPECT_EQ(std::string(strings_text(*textin_text_name(grown))), "first");
  for (uint16_t n : open) textin_close_text(n);
}

TEST(TextinTable, ClosedStreamsReadAsEnded) {
  uint16_t n = open_bytes("closed", "ab\ncd\n");
  ASSERT_NE(n, 0);
  int64_t before_close = vem_xmem;
  textin_close_text(n);
  // Closing gives back the memory of the lines at once, although the slot remains.
  EXPECT_LT(vem_xmem, before_close);
  // A closed stream answers as one read to its end, not as a bad number, for which peek gives 0
  // and next_line gives true.
  EXPECT_EQ(textin_next_char(n), 0);
  EXPECT_EQ(textin_peek_char(n), E);
  EXPECT_FALSE(textin_next_line(n));
  str dest;
  EXPECT_EQ(fatal_message([&] { textin_extract(dest, n, 1); }),
            "EXTRACT outside buffer. IN textin_extract_1");
  EXPECT_EQ(fatal_message([&] { textin_text_seek(at(n, 1, 1)); }),
            "SEEK outside buffer. IN textin_text_seek_0");
}

// ---- Position lists --------------------------------------------------------------------------

TEST(TextinLists, GrowKeepAndFree) {
  const int64_t start = vem_xmem;
  const int64_t bytes = sizeof(textloc);
  textin list{};
  // The first number is the count and the second the capacity; memory is taken for the capacity,
  // three positions here.
  textin_new(list, 2, 3);
  EXPECT_EQ(list.count, 2);
  EXPECT_EQ(list.capacity, 3);
  EXPECT_EQ(vem_xmem - start, 3 * bytes);
  // A list that already holds memory is refused, since a new block would lose the old one.
  EXPECT_EQ(fatal_message([&] { textin_new(list, 1, 1); }), "VECTOR NOT EMPTY IN textin_new_0");
  list.locs[0] = textloc{1, 2, 3};
  list.locs[1] = textloc{4, 5, 6};
  // The result is the new count, which is the position's number counted from 1; in locs it stands
  // at index 2.
  EXPECT_EQ(textin_one_more(list, textloc{7, 8, 9}), 3);
  EXPECT_EQ(list.capacity, 3);
  EXPECT_EQ(textin_one_more(list, textloc{10, 11, 12}), 4);
  // A full list grows by eight places: 3 + 8 = 11. The earlier positions must survive the move.
  EXPECT_EQ(list.capacity, 11);
  EXPECT_EQ(vem_xmem - start, 11 * bytes);
  const int32_t want[][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(list.locs[i].file, want[i][0]);
    EXPECT_EQ(list.locs[i].column, want[i][1]);
    EXPECT_EQ(list.locs[i].line, want[i][2]);
  }
  textin_resize(list, 1, 2);  // never shrinks
  EXPECT_EQ(list.count, 1);
  EXPECT_EQ(list.capacity, 11);
  // Lowering the count leaves the entries in memory, so raising it to 4 shows the old fourth
  // position again.
  textin_resize(list, 4, 11);  // the positions past a lowered count come back
  EXPECT_EQ(list.locs[3].line, 12);
  textin_free(list);
  EXPECT_EQ(list.capacity, 0);
  EXPECT_EQ(list.locs, nullptr);
  EXPECT_EQ(vem_xmem, start);
  // A freed list can be used again without textin_new; it grows from 0 to 8 places.
  EXPECT_EQ(textin_one_more(list, textloc{1, 1, 1}), 1);
  EXPECT_EQ(list.capacity, 8);
  textin_free(list);
  EXPECT_EQ(vem_xmem, start);
}

}  // namespace
