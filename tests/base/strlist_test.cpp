// Tests of the string list: growth steps, ownership of the texts, sorting, lookup, print.
// Every test returns the byte count to its start value.
#include "base/strlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/vem_alloc.h"

namespace {

// Indexes are 1-based, as in the loops below that run from 1 to count. The text comes back as a
// std::string, so the result stays usable after the list is changed or freed.
std::string entry(const strlist& l, int32_t i) { return strings_text(strlist_entry(l, i)); }

// The local record is freed right after the call, yet the entry stays readable, so
// strings_one_more must give the list its own copy of the text.
void add(strlist& l, const char* t) {
  strings s{};
  strings_copyto(s, t);
  strings_one_more(l, s);
  strings_free(s);
}

TEST(StringList, GrowthSteps) {
  int64_t start = vem_xmem;
  strlist l{};
  // The capacity after the n-th one_more: 10, then 10*5/4+10 = 22, then 22*5/4+10 = 37.
  struct {
    // The division is integral: 22*5/4 is 27, plus 10 gives 37, and 37*5/4 is 46, plus 10 gives
    // 56. The rows at 10 and 22 pin that a list filled exactly does not grow yet; the next entry
    // does it.
    int32_t n, cap;
  } steps[] = {{1, 10}, {10, 10}, {11, 22}, {22, 22}, {23, 37}, {38, 56}};
  int32_t n = 0;
  for (auto s : steps) {
    // n carries over from row to row, so a single list grows one entry at a time through all the
    // steps.
    while (n < s.n) {
      strings t{};
      strings_itos(t, n + 1);
      EXPECT_EQ(strings_one_more(l, t), n + 1);
      strings_free(t);
      ++n;
    }
    EXPECT_EQ(l.capacity, s.cap) << s.n;
    EXPECT_EQ(l.count, s.n);
  }
  for (int32_t i = 1; i <= l.count; ++i) EXPECT_EQ(entry(l, i), std::to_string(i));
  strings_free(l, true);
  EXPECT_EQ(l.count, 0);
  EXPECT_EQ(l.capacity, 0);
  EXPECT_EQ(l.data, nullptr);
  EXPECT_EQ(vem_xmem, start);
}

TEST(StringList, ArrayBytesAreCounted) {
  int64_t start = vem_xmem;
  strlist l{};
  // An explicit size is taken as given: four records are counted, without the 5/4 growth rule of
  // strings_one_more.
  strings_resize(l, 0, 4);
  EXPECT_EQ(vem_xmem - start, 4 * static_cast<int64_t>(sizeof(strings)));
  strings_resize(l, 2, 3);  // never shrinks
  EXPECT_EQ(l.capacity, 4);
  EXPECT_EQ(l.count, 2);
  strings_free(l, true);
  EXPECT_EQ(vem_xmem, start);
}

TEST(StringList, ResizeMovesRecordsAndKeepsTextsPastTheCount) {
  int64_t start = vem_xmem;
  strlist l{};
  add(l, "one");
  add(l, "two");
  add(l, "three");
  const char* two = strlist_entry(l, 2).text;
  strings_resize(l, 1, 0);  // lower the count: texts stay
  EXPECT_EQ(l.count, 1);
  // Raising the count from 1 to 3 brings the hidden records back into view, so a resize must carry
  // over records beyond the current count, not just the counted ones.
  strings_resize(l, 3, 100);  // grow: the records move, their texts do not
  EXPECT_EQ(l.capacity, 100);
  EXPECT_EQ(strlist_entry(l, 2).text, two);
  EXPECT_EQ(entry(l, 2), "two");
  EXPECT_EQ(entry(l, 3), "three");
  // A lowered count, then freeing with the entries, frees the hidden ones as well.
  strings_resize(l, 1, 0);
  strings_free(l, true);
  EXPECT_EQ(vem_xmem, start);
}

TEST(StringList, FreeWithoutEntriesLeavesTheTexts) {
  int64_t start = vem_xmem;
  strlist l{};
  add(l, "kept");
  add(l, "also kept");
  // These are plain copies of the records and share their text blocks. Once the array is gone they
  // are the only way left to reach and free those texts.
  strings owner[2] = {strlist_entry(l, 1), strlist_entry(l, 2)};
  strings_free(l, false);
  EXPECT_EQ(std::string(owner[0].text), "kept");
  EXPECT_EQ(std::string(owner[1].text), "also kept");
  // The array's own bytes are off the count by now; what remains is the capacity of the two text
  // blocks.
  EXPECT_EQ(vem_xmem - start, owner[0].capacity + owner[1].capacity);
  strings_free(owner[0]);
  strings_free(owner[1]);
  EXPECT_EQ(vem_xmem, start);
}

TEST(StringList, SortUsesLengthFirstOrder) {
  strlist l{};
  for (const char* t : {"AA", "Z", "abc", "B", "ab", "", "aa"}) add(l, t);
  strings_sort(l);
  std::vector<std::string> got;
  for (int32_t i = 1; i <= l.count; ++i) got.push_back(entry(l, i));
  // Shorter texts come first, and equal lengths go by byte value: "B" before "Z", then "AA", "aa",
  // "ab", since 'A' is 65 and 'a' is 97. Plain alphabetical order would put "AA" ahead of "B".
  EXPECT_EQ(got, (std::vector<std::string>{"", "B", "Z", "AA", "aa", "ab", "abc"}));
  strings_free(l, true);
}

TEST(StringList, EnlistFindsReusesAndAppends) {
  int64_t start = vem_xmem;
  strlist l{};
  strings s{};
  const char* words[] = {"x", "y", "x", "z"};
  int32_t want[] = {1, 2, 1, 3};
  for (int i = 0; i < 4; ++i) {
    strings_copyto(s, words[i]);
    EXPECT_EQ(strings_enlist(l, s), want[i]) << words[i];
  }
  strings_copyto(s, "y");
  // The entry is emptied in place and its index returned. Nothing moves up, so "z" keeps index 3
  // and the count stays 3; a second call finds no "y" and gives 0.
  EXPECT_EQ(strings_unlist(l, s), 2);
  EXPECT_EQ(entry(l, 2), "");
  EXPECT_EQ(strings_unlist(l, s), 0);
  strings_copyto(s, "w");
  EXPECT_EQ(strings_enlist(l, s), 2);  // the emptied entry is reused
  EXPECT_EQ(l.count, 3);
  strings_free(s);
  strings_free(l, true);
  EXPECT_EQ(vem_xmem, start);
}

TEST(StringList, DeleteAndInsertByIndexAndValue) {
  int64_t start = vem_xmem;
  strlist l{};
  for (const char* t : {"a", "b", "c", "d"}) add(l, t);
  // Unlike strings_unlist, this closes the gap: "c" and "d" move down to 2 and 3, which is why the
  // delete by value below returns 3 for "d".
  strings_delete_index(l, 2);
  ASSERT_EQ(l.count, 3);
  EXPECT_EQ(entry(l, 1) + entry(l, 2) + entry(l, 3), "acd");
  strings s{};
  strings_copyto(s, "d");
  EXPECT_EQ(strings_delete(l, s), 3);
  EXPECT_EQ(strings_delete(l, s), 0);
  ASSERT_EQ(l.count, 2);
  strings_copyto(s, "B");
  // From "ac", inserting before 2 gives "aBc", then before 1 "BaBc". Entry 2 is now "a", and index
  // 5, one past the count, appends it: "BaBca".
  strings_insert(l, s, 2);
  strings_insert(l, s, 1);
  strings_insert(l, strlist_entry(l, 2), 5);  // an entry of the list itself, at the end
  strings_insert(l, s, 9);                    // out of range: nothing
  ASSERT_EQ(l.count, 5);
  std::string all;
  for (int32_t i = 1; i <= l.count; ++i) all += entry(l, i);
  EXPECT_EQ(all, "BaBca");
  // 0 and 6 lie just outside 1..5, and both calls leave the list as it is.
  strings_delete_index(l, 0);
  strings_delete_index(l, 6);
  EXPECT_EQ(l.count, 5);
  strings_free(s);
  strings_free(l, true);
  EXPECT_EQ(vem_xmem, start);
}

TEST(StringList, PrintLayout) {
  strlist l{};
  add(l, "first");
  add(l, "second");
  strings title{};
  strings_copyto(title, "Lines");
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  strings_print(f, l, title);
  std::fflush(f);
  long n = std::ftell(f);
  std::string out(static_cast<size_t>(n), '\0');
  std::rewind(f);
  ASSERT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
  std::fclose(f);
  // The number is right-aligned in five columns, and the title line follows a line break of its
  // own.
  EXPECT_EQ(out, "\n        Lines\n    1 | first\n    2 | second\n");
  strings_free(title);
  strings_free(l, true);
}

}  // namespace
