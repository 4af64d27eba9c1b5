// Sparse vectors: insert order and replace, growth from the zero record, sums, the sorts by
// index and by value, the deletes, copies and the print layouts.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "containers/vectorld.h"
#include "containers/vectorll.h"
#include "runtime/vem_alloc.h"
#include "test_support.h"
#include "vector_test_support.h"

namespace {

// Copies the pairs out by their one-based positions, so a single comparison checks length, indices
// and values together. The value type comes from V::elem, which lets vectord and vectorll share
// the helper; an empty record gives an empty list.
template <class V>
auto pairs(const V& v) {
  std::vector<std::pair<int32_t, typename V::elem>> out;
  for (int32_t i = 1; i <= v.length; ++i) out.emplace_back(v.index(i), v.value(i));
  return out;
}

using dpairs = std::vector<std::pair<int32_t, double>>;
using lpairs = std::vector<std::pair<int32_t, int32_t>>;

TEST(Sparse, InsertKeepsIndexOrderAndReplacesValues) {
  const int64_t start = vem_xmem;
  vectorld v{};
  const int32_t idx[] = {5, 2, 9, 2};
  const double val[] = {1.0, 2.0, 3.0, 4.0};
  // The fourth call repeats index 2, so it overwrites 2.0 with 4.0 and the length stays at 3.
  for (int k = 0; k < 4; ++k) vectorld_insert(v, idx[k], val[k]);
  EXPECT_EQ(pairs(v), (dpairs{{2, 4.0}, {5, 1.0}, {9, 3.0}}));
  EXPECT_EQ(v.capacity, 10);  // the zero record grew by the family's rule
  // Each pair costs 12 bytes, 4 for the index and 8 for the double, and the count follows the
  // capacity rather than the length.
  EXPECT_EQ(vem_xmem - start, 10 * 12);
  EXPECT_EQ(vectorld_inlist(v, 5), 2);
  // Positions start at 1, which leaves 0 free to mean that the index is absent.
  EXPECT_EQ(vectorld_inlist(v, 7), 0);
  // Past a growth point every pair moves along.
  for (int32_t k = 20; k >= 10; --k) vectorld_insert(v, k, k * 0.5);
  // Eleven new indices, 20 down to 10, join the three already held. The eleventh pair overflows
  // the capacity of 10, and the next one is 10 * 12 / 10 + 10 = 22.
  EXPECT_EQ(v.length, 14);
  EXPECT_EQ(v.capacity, 22);
  for (int32_t i = 2; i <= v.length; ++i) ASSERT_LT(v.index(i - 1), v.index(i));
  EXPECT_EQ(v.value(14), 10.0);
  vectorld_free(v);
  EXPECT_EQ(vem_xmem, start);

  vectorll l{};
  vectorll_insert(l, 3, 30);
  vectorll_insert(l, 1, 10);
  vectorll_insert(l, 3, 31);
  EXPECT_EQ(pairs(l), (lpairs{{1, 10}, {3, 31}}));
  // Here a pair is two 32-bit integers, 8 bytes. The difference from start holds only because v
  // was freed first.
  EXPECT_EQ(vem_xmem - start, 10 * 8);
  vectorll_free(l);
  EXPECT_EQ(vem_xmem, start);
}

TEST(Sparse, OneMoreAppendsAndTheSortsRestoreOrder) {
  vectorld v{};
  vectorld_one_more(v, 3, 0.5);
  vectorld_one_more(v, 1, -2.0);
  // one_more appends without looking at the order and returns the new length, which is also the
  // position of the pair just added.
  EXPECT_EQ(vectorld_one_more(v, 2, 1.0), 3);
  vectorld_map_sort(v);
  EXPECT_EQ(pairs(v), (dpairs{{1, -2.0}, {2, 1.0}, {3, 0.5}}));
  // The second sort orders by value, -2.0, 0.5, 1.0, and each index travels with its value, so the
  // indices end up as 1, 3, 2.
  vectorld_data_sort(v);
  EXPECT_EQ(pairs(v), (dpairs{{1, -2.0}, {3, 0.5}, {2, 1.0}}));
  vectorld_free(v);
  vectorll l{};
  for (int32_t k : {4, -1, 2}) vectorll_one_more(l, k, k * 10);
  vectorll_sort(l);
  EXPECT_EQ(pairs(l), (lpairs{{-1, -10}, {2, 20}, {4, 40}}));
  vectorll_free(l);
}

TEST(Sparse, SumsNegateAndScaledCopy) {
  vectorld v{}, w{};
  vectorld_one_more(v, 1, 3.0);
  vectorld_one_more(v, 4, -4.0);
  // The squares are summed without a root: 9 + 16 = 25.
  EXPECT_EQ(vectorld_norm_l2(v), 25.0);
  EXPECT_EQ(vectorld_norm_l1(v), 7.0);
  EXPECT_EQ(vectorld_rowsum(v), -1.0);
  // Reserving 30 places first shows that the copy reuses a large enough block: the capacity stays
  // 30 and does not drop to that of v.
  vectorld_resize(w, 0, 30);
  vectorld_copyto(w, v, -1.0);
  EXPECT_EQ(pairs(w), (dpairs{{1, -3.0}, {4, 4.0}}));
  EXPECT_EQ(w.capacity, 30);
  // Negating w undoes the factor -1.0, so the plain copy back must give v its first values again.
  vectorld_negate(w);
  vectorld_copyto(v, w);
  EXPECT_EQ(pairs(v), (dpairs{{1, 3.0}, {4, -4.0}}));
  vectorld empty{};
  EXPECT_EQ(vectorld_rowsum(empty), 0.0);
  vectorld_copyto(empty, v);  // from the zero record: takes the source capacity
  EXPECT_EQ(empty.capacity, v.capacity);
  vectorld_free(v);
  vectorld_free(w);
  vectorld_free(empty);
}

TEST(Sparse, DeletesMatchIndexAndValue) {
  vectorll l{};
  // Two pairs share index 4 and two share value 7, so a delete that matched on one half alone
  // would remove the wrong pair.
  for (auto [i, x] : lpairs{{4, 6}, {4, 7}, {5, 7}}) vectorll_one_more(l, i, x);
  vectorll_delete(l, 4, 8);
  EXPECT_EQ(pairs(l), (lpairs{{4, 6}, {4, 7}, {5, 7}}));
  vectorll_delete(l, 4, 7);
  EXPECT_EQ(pairs(l), (lpairs{{4, 6}, {5, 7}}));
  vectorll_one_more(l, 9, 9);
  // The argument is a position, not a stored index: 3 removes the pair (9, 9), and 1 below removes
  // (4, 6) although no pair has index 1.
  vectorll_delete_index(l, 3);
  EXPECT_EQ(pairs(l), (lpairs{{4, 6}, {5, 7}}));
  vectorll_delete_index(l, 1);
  EXPECT_EQ(pairs(l), (lpairs{{5, 7}}));
  vectorll_free(l);
}

TEST(Sparse, ResizeNewAndTraps) {
  vectorld v{};
  vectorld_new(v, 2, 4);
  EXPECT_EQ(pairs(v), (dpairs{{0, 0.0}, {0, 0.0}}));
  v.index(1) = 7;
  v.value(1) = 7.5;
  vectorld_resize(v, 1, 2);  // never shrinks
  EXPECT_EQ(v.capacity, 4);
  vectorld_resize(v, 1, 12);
  EXPECT_EQ(pairs(v), (dpairs{{7, 7.5}}));
  vectorld_resize(v, 2, 12);
  EXPECT_EQ(pairs(v)[1], std::make_pair(0, 0.0));  // only the old length was carried
  // v still holds its block, so making it again traps. The lambda lets fatal_message run the call
  // and hand back the message text.
  EXPECT_EQ(fatal_message([&] { vectorld_new(v, 0, 1); }),
            "NEW VECTOR ALREADY ALLOCATED IN vectorld_new_0");
  vectorll l{};
  // A capacity of 1 is enough to give the record a block, which is what makes the second call trap
  // even at length 0.
  vectorll_new(l, 0, 1);
  EXPECT_EQ(fatal_message([&] { vectorll_new(l, 0, 1); }),
            "NEW VECTOR ALREADY ALLOCATED IN vectorll_new_0");
  vectorld_free(v);
  vectorll_free(l);
}

TEST(Sparse, PrintRowsOfFiveAndTen) {
  vectorld v{};
  // Seven pairs at five to a row force a second row, whose label 6 is the position of its first
  // pair.
  for (int32_t k = 1; k <= 7; ++k) vectorld_one_more(v, k * 10, k * 0.5);
  EXPECT_EQ(printed([&](FILE* f) { vectorld_print(f, v, "row"); }),
            "        row\n"
            "    1 |  (   10)  0.500000 (   20)  1.000000 (   30)  1.500000 (   40)  2.000000"
            " (   50)  2.500000\n"
            "    6 |  (   60)  3.000000 (   70)  3.500000\n");
  vectorld empty{};
  // With no pairs the title and the first row label are still written.
  EXPECT_EQ(printed([&](FILE* f) { vectorld_print(f, empty, "e"); }), "        e\n    1 | \n");
  vectorll l{};
  for (int32_t k = 1; k <= 11; ++k) vectorll_one_more(l, k, -k);
  std::string row1;
  // The expected first row is built with the same field widths as the literal second row; the
  // eleventh pair starts that second row.
  for (int32_t k = 1; k <= 10; ++k) {
    char item[32];
    std::snprintf(item, sizeof item, " (%5d)%5d", k, -k);
    row1 += item;
  }
  EXPECT_EQ(printed([&](FILE* f) { vectorll_print(f, l, "p"); }),
            "        p\n    1 | " + row1 + "\n   11 |  (   11)  -11\n");
  EXPECT_EQ(printed_to_stdout([&] { vectorll_print(l, "p"); }),
            printed([&](FILE* f) { vectorll_print(f, l, "p"); }));
  vectorld_free(v);
  vectorll_free(l);
}

}  // namespace
