// The vector family over a table of its members: growth, resize, copies, lists, the byte
// count and the print layouts; then the member-specific operations and arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "containers/vectorb.h"
#include "containers/vectord.h"
#include "containers/vectori.h"
#include "containers/vectorl.h"
#include "containers/vectorn.h"
#include "containers/vectors.h"
#include "containers/vectortf.h"
#include "runtime/vem_alloc.h"
#include "test_support.h"
#include "vector_test_support.h"

namespace {

// The public names of one member, so one test body runs over the whole table.
#define MEMBER_CORE(T, E)                                                         \
  using rec = T;                                                                  \
  using elem = E;                                                                 \
  static constexpr const char* name = #T;                                         \
  static void make(rec& v, int32_t n, int32_t c) { T##_new(v, n, c); }            \
  static void resize(rec& v, int32_t n, int32_t c) { T##_resize(v, n, c); }       \
  static void release(rec& v) { T##_free(v); }                                    \
  static void copy(rec& d, const rec& s) { T##_copyto(d, s); }                    \
  static void fill(rec& v, E x) { T##_copyto(v, x); }                             \
  static int32_t one_more(rec& v, E x) { return T##_one_more(v, x); }             \
  static void print(FILE* f, const rec& v, const char* t) { T##_print(f, v, t); } \
  static void print(const rec& v, const char* t) { T##_print(v, t); }

// Adds the list operations for members that have them. The function behind unlist is a macro
// argument because vectord's is the unprefixed ::unlist, while the other members carry their own
// prefix. It is passed with :: since the struct's own unlist would otherwise be found first.
#define MEMBER_LISTS(T, E, UNLIST)                                        \
  static int32_t enlist(rec& v, E x) { return T##_enlist(v, x); }         \
  static void insert(rec& v, E x) { T##_insert(v, x); }                   \
  static void remove(rec& v, E x) { T##_delete(v, x); }                   \
  static void remove_index(rec& v, int32_t i) { T##_delete_index(v, i); } \
  static void sort(rec& v) { T##_sort(v); }                               \
  static void unlist(rec& v, E x) { UNLIST(v, x); }

// Kept apart from the list macro because vectors and vectori are used without a positional insert.
#define MEMBER_INSERT_AT(T, E) \
  static void insert_at(rec& v, int32_t p, E x) { T##_insert(v, p, x); }

// clang-format off
struct m_d { MEMBER_CORE(vectord, double) MEMBER_LISTS(vectord, double, ::unlist) MEMBER_INSERT_AT(vectord, double) };
struct m_s { MEMBER_CORE(vectors, float) MEMBER_LISTS(vectors, float, vectors_unlist) };
struct m_l { MEMBER_CORE(vectorl, int32_t) MEMBER_LISTS(vectorl, int32_t, vectorl_unlist) MEMBER_INSERT_AT(vectorl, int32_t) };
struct m_n { MEMBER_CORE(vectorn, uint16_t) MEMBER_LISTS(vectorn, uint16_t, vectorn_unlist) MEMBER_INSERT_AT(vectorn, uint16_t) };
struct m_i { MEMBER_CORE(vectori, int16_t) MEMBER_LISTS(vectori, int16_t, vectori_unlist) };
struct m_b { MEMBER_CORE(vectorb, uint8_t) MEMBER_LISTS(vectorb, uint8_t, vectorb_unlist) MEMBER_INSERT_AT(vectorb, uint8_t) };
// Takes the core operations only, so this struct may appear in all_members but not in the list or
// positional suites, whose bodies would not compile for it.
struct m_tf { MEMBER_CORE(vectortf, uint8_t) };
// clang-format on

// A member's record with the given elements, freed at the end of the test.
template <class M>
struct owned {
  typename M::rec v{};
  // Declaring the list constructor below suppresses the implicit default constructor, so it is
  // asked for here; it leaves the zero record.
  owned() = default;
  // The cast narrows int to the element type, so the literals in shared tests must fit every
  // member in the suite, including the 8-bit ones.
  owned(std::initializer_list<int> xs) {
    for (int x : xs) M::one_more(v, static_cast<typename M::elem>(x));
  }
  // Some tests release the record themselves first, so this call may meet a record that is already
  // empty.
  ~owned() { M::release(v); }
  // Copying would leave two owners of one block, and it would be freed twice.
  owned(const owned&) = delete;
  owned& operator=(const owned&) = delete;
  // Converting to int drops any fraction, so this suits only the whole numbers that the shared
  // tests store.
  std::vector<int> values() const {
    std::vector<int> out;
    for (int32_t i = 1; i <= v.length; ++i) out.push_back(static_cast<int>(v(i)));
    return out;
  }
};

// Runs for every member, so its tests may use only the names that the core macro defines.
template <class M>
class VectorCore : public ::testing::Test {};
using all_members = ::testing::Types<m_d, m_s, m_l, m_n, m_i, m_b, m_tf>;
TYPED_TEST_SUITE(VectorCore, all_members);

// Leaves out m_tf, which has no list operations.
template <class M>
class VectorLists : public ::testing::Test {};
using list_members = ::testing::Types<m_d, m_s, m_l, m_n, m_i, m_b>;
TYPED_TEST_SUITE(VectorLists, list_members);

// Limited to the four members that also define insert_at.
template <class M>
class VectorPositional : public ::testing::Test {};
using positional_members = ::testing::Types<m_d, m_l, m_n, m_b>;
TYPED_TEST_SUITE(VectorPositional, positional_members);

TYPED_TEST(VectorCore, OneMoreGrowsAtTheFamilyPointsAndCountsItsBytes) {
  using M = TypeParam;
  // Bytes are compared as a difference from this baseline, so blocks held elsewhere do not matter.
  const int64_t start = vem_xmem;
  const int64_t width = sizeof(typename M::elem);
  // Each capacity follows from the one before as c * 12 / 10 + 10 in whole numbers: 0 gives 10, 10
  // gives 22, 22 gives 36, and 161 gives 203, enough for the 200 appends.
  const std::vector<int32_t> points = {10, 22, 36, 53, 73, 97, 126, 161, 203};
  std::vector<int32_t> seen;
  owned<M> o;
  int32_t last_capacity = 0;
  for (int32_t i = 1; i <= 200; ++i) {
    ASSERT_EQ(M::one_more(o.v, static_cast<typename M::elem>(i % 7 + 1)), i);
    // The assignment inside push_back both records the new capacity and makes it the one to
    // compare with, so each growth is listed once.
    if (o.v.capacity != last_capacity) seen.push_back(last_capacity = o.v.capacity);
    ASSERT_EQ(vem_xmem - start, o.v.capacity * width);
  }
  EXPECT_EQ(seen, points);
  // Read back after all the growths, this shows that every move to a larger block kept the
  // elements. The values run from 1 to 7 and so fit the 8-bit members.
  for (int32_t i = 1; i <= 200; ++i) ASSERT_EQ(o.v(i), static_cast<typename M::elem>(i % 7 + 1));
  M::release(o.v);
  EXPECT_EQ(vem_xmem, start);
  // Releasing must return the record to its zero state: the destructor of o frees it again, and a
  // stale pointer there would be freed twice.
  EXPECT_EQ(o.v.length, 0);
  EXPECT_EQ(o.v.capacity, 0);
  EXPECT_EQ(o.v.data, nullptr);
}

TYPED_TEST(VectorCore, ResizeNeverShrinksAndStaleElementsReappear) {
  using M = TypeParam;
  owned<M> o;
  M::resize(o.v, 8, 8);
  for (int32_t k = 1; k <= 8; ++k) o.v(k) = static_cast<typename M::elem>(k);
  // The address is kept because an unchanged capacity alone would not show that the same block is
  // still in use.
  auto* block = o.v.data;
  M::resize(o.v, 3, 3);
  EXPECT_EQ(o.v.capacity, 8);
  EXPECT_EQ(o.v.data, block);
  EXPECT_EQ(o.values(), (std::vector<int>{1, 2, 3}));
  // Nothing cleared elements 4 to 8 when the length fell to 3, so raising it again within the
  // capacity shows them once more.
  M::resize(o.v, 8, 8);
  EXPECT_EQ(o.values(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  // Growing copies elements 1 to the length only: 4 to 8 of the old block are left behind.
  M::resize(o.v, 3, 8);
  // 20 exceeds the capacity of 8 and forces a new block. Only the three elements within the
  // current length are carried over, and the remaining 17 read as zero.
  M::resize(o.v, 20, 20);
  EXPECT_EQ(o.v.capacity, 20);
  std::vector<int> expect(20, 0);
  expect[0] = 1, expect[1] = 2, expect[2] = 3;
  EXPECT_EQ(o.values(), expect);
}

TYPED_TEST(VectorCore, NewOnAHeldBlockTrapsAndLeavesTheRecord) {
  using M = TypeParam;
  owned<M> o;
  const int64_t start = vem_xmem;
  M::make(o.v, 2, 5);
  // The count goes by the capacity of 5, not by the length of 2.
  EXPECT_EQ(vem_xmem - start, 5 * static_cast<int64_t>(sizeof(typename M::elem)));
  EXPECT_EQ(o.values(), (std::vector<int>{0, 0}));
  auto* block = o.v.data;
  EXPECT_EQ(fatal_message([&] { M::make(o.v, 1, 9); }),
            std::string("NEW VECTOR ALREADY ALLOCATED IN ") + M::name + "_new_0");
  // The refused call asked for length 1 and capacity 9; finding the old block, 5 and 2 shows that
  // the check comes before any field is written.
  EXPECT_EQ(o.v.data, block);
  EXPECT_EQ(o.v.capacity, 5);
  EXPECT_EQ(o.v.length, 2);
  M::release(o.v);
  EXPECT_EQ(vem_xmem, start);
  // The trap depends on a held block, not on an earlier call, so after a make with capacity 0 the
  // next make still goes through.
  M::make(o.v, 0, 0);  // a record made with no block is still empty
  EXPECT_EQ(fatal_message([&] { M::make(o.v, 0, 3); }), "");
}

TYPED_TEST(VectorCore, CopytoGrowsOnlyWhenTheCapacityIsShort) {
  using M = TypeParam;
  owned<M> src{1, 2, 3, 4, 5};
  // Giving the source far more capacity than its five elements makes it visible which of the two
  // numbers a growing destination takes.
  M::resize(src.v, 5, 50);
  owned<M> roomy, tight;
  M::resize(roomy.v, 0, 6);
  // Four places are too few for five elements, so tight moves to a new block with the source's
  // capacity of 50. roomy has six, enough to stay where it is.
  M::resize(tight.v, 4, 4);
  auto* block = roomy.v.data;
  M::copy(roomy.v, src.v);
  M::copy(tight.v, src.v);
  EXPECT_EQ(roomy.v.data, block);
  EXPECT_EQ(roomy.v.capacity, 6);
  EXPECT_EQ(tight.v.capacity, 50);
  EXPECT_EQ(roomy.values(), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(tight.values(), (std::vector<int>{1, 2, 3, 4, 5}));
  // A shorter source shortens the destination and leaves its tail.
  owned<M> shorter{9};
  M::copy(tight.v, shorter.v);
  EXPECT_EQ(tight.values(), (std::vector<int>{9}));
  M::resize(tight.v, 3, 3);
  // Elements 2 and 3 are left from the earlier copy, because the one-element copy wrote only
  // position 1.
  EXPECT_EQ(tight.values(), (std::vector<int>{9, 2, 3}));
  // The fill covers positions 1 to the current length, 3, so the fourth element still holds the 4
  // from the first copy.
  M::fill(tight.v, 7);
  EXPECT_EQ(tight.values(), (std::vector<int>{7, 7, 7}));
  M::resize(tight.v, 4, 4);
  EXPECT_EQ(tight.v(4), static_cast<typename M::elem>(4));
}

TYPED_TEST(VectorCore, PrintWritesTheTitleAndAtLeastOneRow) {
  using M = TypeParam;
  owned<M> empty;
  // An empty vector still gets its first row label, so the output never ends at the title.
  EXPECT_EQ(printed([&](FILE* f) { M::print(f, empty.v, "empty"); }), "        empty\n    1 | \n");
  EXPECT_EQ(printed_to_stdout([&] { M::print(empty.v, "out"); }), "        out\n    1 | \n");
}

TEST(VectorPrint, LayoutsOfEveryElementKind) {
  struct print_case {
    const char* what;
    std::string text;
    std::string expect;
  };
  vectord d{};
  vectors s{};
  vectorl l{};
  vectorn n{};
  vectori i{};
  vectorb b{};
  vectortf tf{};
  // The values are picked for the three number forms in the expected text: six decimals, the short
  // 0.00 and 12345.68, and an exponent for 1.0e-5. Seven of them also spill into a second row of
  // five.
  for (double x : {1.5, -2.5, 0.0, 3.0, 4.0, 12345.678, 1.0e-5}) vectord_one_more(d, x);
  for (float x : {0.25f, -1.0f}) vectors_one_more(s, x);
  for (int32_t k = 1; k <= 11; ++k) vectorl_one_more(l, k == 11 ? -123456 : k);
  // The next values sit at the edges of their types: 65535 would print as -1 if it were
  // sign-extended, and -32768 would print as 32768 if it were zero-extended.
  vectorn_one_more(n, 65535);
  vectori_one_more(i, -32768);
  vectorb_one_more(b, 255);
  vectortf_one_more(tf, 1);
  vectortf_one_more(tf, 0);
  // The printing happens while this table is built and the texts are stored as strings, so the
  // vectors must be filled before it.
  const print_case cases[] = {
      {"vectord rows of 5", printed([&](FILE* f) { vectord_print(f, d, "u"); }),
       "        u\n"
       "    1 |     1.500000   -2.500000        0.00    3.000000    4.000000\n"
       "    6 |     12345.68    1.000e-5\n"},
      {"vectors widened to double", printed([&](FILE* f) { vectors_print(f, s, "s"); }),
       "        s\n    1 |     0.250000   -1.000000\n"},
      {"vectorl rows of 10", printed([&](FILE* f) { vectorl_print(f, l, "l"); }),
       "        l\n"
       "    1 |        1       2       3       4       5       6       7       8       9      10\n"
       "   11 |   -123456\n"},
      {"vectorn zero-extended", printed([&](FILE* f) { vectorn_print(f, n, "n"); }),
       "        n\n    1 |    65535\n"},
      {"vectori sign-extended", printed([&](FILE* f) { vectori_print(f, i, "i"); }),
       "        i\n    1 |   -32768\n"},
      {"vectorb", printed([&](FILE* f) { vectorb_print(f, b, "b"); }),
       "        b\n    1 |      255\n"},
      {"vectortf bare digits", printed([&](FILE* f) { vectortf_print(f, tf, "f"); }),
       "        f\n    1 |   1  0\n"},
      {"print_vector of a plain array",
       printed([&](FILE* f) { vectord_print_vector(f, d.data, 2, "p"); }),
       "        p\n    1 |     1.500000   -2.500000\n"},
      {"stdout form", printed_to_stdout([&] { vectord_print(d, "o"); }),
       printed([&](FILE* f) { vectord_print(f, d, "o"); })},
  };
  // One loop serves all the layouts, and the case name in the message tells which one failed.
  for (const auto& c : cases) EXPECT_EQ(c.text, c.expect) << c.what;
  vectord_free(d);
  vectors_free(s);
  vectorl_free(l);
  vectorn_free(n);
  vectori_free(i);
  vectorb_free(b);
  vectortf_free(tf);
}

TYPED_TEST(VectorLists, EnlistReusesZeroSlotsBeforeGrowing) {
  using M = TypeParam;
  // The zero in the middle is a free slot for these lists, so 0 cannot be an ordinary entry in
  // them.
  owned<M> o{4, 0, 6};
  // The whole list is searched for the value before a zero slot is taken. Otherwise 6 would be
  // stored a second time at position 2.
  EXPECT_EQ(M::enlist(o.v, 6), 3);  // already present
  EXPECT_EQ(M::enlist(o.v, 9), 2);  // takes the zero slot
  EXPECT_EQ(M::enlist(o.v, 5), 4);  // no zero left: appended
  EXPECT_EQ(o.values(), (std::vector<int>{4, 9, 6, 5}));
  // unlist writes a zero in place and moves nothing, so the positions of the other entries stay
  // valid and the next enlist can reuse the slot.
  M::unlist(o.v, 6);
  EXPECT_EQ(o.values(), (std::vector<int>{4, 9, 0, 5}));
  M::unlist(o.v, 8);  // absent: nothing changes
  EXPECT_EQ(M::enlist(o.v, 7), 3);
  EXPECT_EQ(o.values(), (std::vector<int>{4, 9, 7, 5}));
}

TYPED_TEST(VectorLists, SortedInsertKeepsAnAscendingSetWithoutRepeats) {
  using M = TypeParam;
  // The starting list is already ascending, which the sorted insert relies on to find the place.
  owned<M> o{1, 3, 7};
  M::insert(o.v, 5);
  EXPECT_EQ(o.values(), (std::vector<int>{1, 3, 5, 7}));
  // A value already present adds nothing, so the length stays 4.
  M::insert(o.v, 3);
  EXPECT_EQ(o.values(), (std::vector<int>{1, 3, 5, 7}));
  M::insert(o.v, 9);
  M::insert(o.v, 0);
  EXPECT_EQ(o.values(), (std::vector<int>{0, 1, 3, 5, 7, 9}));
  // Built from nothing, across growth points, the set stays sorted.
  owned<M> g;
  // 101 is prime, so 37 * k mod 101 gives 40 distinct values in scattered order: 0, 37, 74, 10 and
  // so on. All are below 101 and fit the 8-bit members.
  for (int k = 0; k < 40; ++k) M::insert(g.v, static_cast<typename M::elem>((k * 37) % 101));
  std::vector<int> got = g.values(), sorted = got;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(got, sorted);
  // Comparing with a sorted copy of itself would not notice a dropped value; the length does.
  EXPECT_EQ(g.v.length, 40);
}

TYPED_TEST(VectorLists, DeleteAndDeleteIndexMoveTheTailDown) {
  using M = TypeParam;
  owned<M> o{5, 2, 9, 2, 1};
  // Only the first 2 goes; the one at the later position stays, so a caller who wants every match
  // removed must call again.
  M::remove(o.v, 2);
  EXPECT_EQ(o.values(), (std::vector<int>{5, 9, 2, 1}));
  M::remove(o.v, 4);  // absent
  EXPECT_EQ(o.values(), (std::vector<int>{5, 9, 2, 1}));
  M::remove_index(o.v, 5);  // past the length
  EXPECT_EQ(o.values(), (std::vector<int>{5, 9, 2, 1}));
  M::remove_index(o.v, 1);
  EXPECT_EQ(o.values(), (std::vector<int>{9, 2, 1}));
  M::remove_index(o.v, 3);
  EXPECT_EQ(o.values(), (std::vector<int>{9, 2}));
  // Deleting shortens the list but does not give room back: the capacity is still the 10 of the
  // first append.
  EXPECT_EQ(o.v.capacity, 10);
}

TYPED_TEST(VectorLists, ExchangeSortOrdersAscending) {
  using M = TypeParam;
  // The smallest value stands last and must travel the whole length. The two 2s must both survive,
  // unlike in the sorted insert, which drops repeats.
  owned<M> o{5, 2, 9, 2, 1, 0};
  M::sort(o.v);
  EXPECT_EQ(o.values(), (std::vector<int>{0, 1, 2, 2, 5, 9}));
  owned<M> none;
  M::sort(none.v);
  EXPECT_EQ(none.v.length, 0);
}

TYPED_TEST(VectorPositional, InsertAtAPositionShiftsOrAppends) {
  using M = TypeParam;
  owned<M> o{1, 2, 3};
  M::insert_at(o.v, 1, 9);
  EXPECT_EQ(o.values(), (std::vector<int>{9, 1, 2, 3}));
  // The new element ends up at the position named, and the former third element and those after it
  // move up by one.
  M::insert_at(o.v, 3, 8);
  EXPECT_EQ(o.values(), (std::vector<int>{9, 1, 8, 2, 3}));
  M::insert_at(o.v, 6, 7);   // length + 1 appends
  // The length is 6 at this point, so the 6 lands at position 7, directly after the last element,
  // and no gap is left up to 99.
  M::insert_at(o.v, 99, 6);  // beyond appends too
  EXPECT_EQ(o.values(), (std::vector<int>{9, 1, 8, 2, 3, 7, 6}));
}

TEST(VectorMembers, SignedAndUnsignedOrders) {
  // The same bit patterns order differently by member: -1 is the largest 16-bit unsigned.
  vectori i{};
  vectorn n{};
  // Cast to 16 bits unsigned, -1 becomes 65535. The two members therefore place it at opposite
  // ends of the list.
  for (int x : {-1, 1}) {
    vectori_insert(i, static_cast<int16_t>(x));
    vectorn_insert(n, static_cast<uint16_t>(x));
  }
  EXPECT_EQ(elements(i), (std::vector<int16_t>{-1, 1}));
  EXPECT_EQ(elements(n), (std::vector<uint16_t>{1, 65535}));
  vectori_free(i);
  vectorn_free(n);
}

TEST(VectorMembers, FloatingFreeSlotsAreZerosOfEitherSign) {
  vectord d{};
  for (double x : {1.0, -0.0, 3.0}) vectord_one_more(d, x);
  // -0.0 compares equal to zero, so position 2 counts as free and is overwritten.
  EXPECT_EQ(vectord_enlist(d, 5.0), 2);
  EXPECT_EQ(vectord_enlist(d, 0.0), 4);  // no zero element left: 0 is appended
  vectors s{};
  for (float x : {-0.0f, 2.0f}) vectors_one_more(s, x);
  // The existing -0 already matches the value asked for, so its position comes back and nothing is
  // appended.
  EXPECT_EQ(vectors_enlist(s, 0.0f), 1);  // +0 equals -0
  vectord_free(d);
  vectors_free(s);
}

TEST(VectorMembers, CountAndUncountKeepAHistogram) {
  vectorl v{};
  // Counting 5 on an empty vector makes the length 5, fills the lower positions with zeros and
  // asks for 11 * 5 / 10 + 10 = 15 places.
  vectorl_count(v, 5);
  EXPECT_EQ(v.capacity, 15);
  EXPECT_EQ(elements(v), (std::vector<int32_t>{0, 0, 0, 0, 1}));
  vectorl_count(v, 5);
  vectorl_count(v, 2);
  EXPECT_EQ(elements(v), (std::vector<int32_t>{0, 1, 0, 0, 2}));
  vectorl_count(v, 20);  // past the capacity: 11 * 20 / 10 + 10
  EXPECT_EQ(v.capacity, 32);
  EXPECT_EQ(v.length, 20);
  // Position 5 stands at 2, so two calls bring it to 0 and the third must not take it below.
  vectorl_uncount(v, 5);
  vectorl_uncount(v, 5);
  vectorl_uncount(v, 5);   // stays at 0
  vectorl_uncount(v, 21);  // beyond the length: nothing
  EXPECT_EQ(v(5), 0);
  EXPECT_EQ(v(2), 1);
  // Removing counts does not shorten the vector, even where the element has become 0.
  EXPECT_EQ(v.length, 20);
  vectorl_free(v);

  // The 16-bit member counts positions past 65535 without wrapping the position.
  vectorn n{};
  vectorn_count(n, 70000);
  EXPECT_EQ(n.length, 70000);
  // 11 * 70000 / 10 + 10 = 77010. The elements are 16 bits wide, but length and capacity are not.
  EXPECT_EQ(n.capacity, 77010);
  EXPECT_EQ(n(70000), 1);
  // A position cut to 16 bits would have been counted at 4464 instead.
  EXPECT_EQ(n(70000 - 65536), 0);
  vectorn_uncount(n, 70000);
  EXPECT_EQ(n(70000), 0);
  vectorn_free(n);

  // A position whose grown capacity passes 32 bits is refused before anything is written.
  vectorl big{};
  vectorl_count(big, 3);
  EXPECT_EQ(fatal_message([&] { vectorl_count(big, INT32_MAX - 5); }), "MEMORY OVERFLOW");
  EXPECT_EQ(elements(big), (std::vector<int32_t>{0, 0, 1}));
  // Still the capacity from the first count, 11 * 3 / 10 + 10 = 13.
  EXPECT_EQ(big.capacity, 13);
  vectorl_free(big);
}

TEST(VectorMembers, InlistAndCompress) {
  vectorl l{};
  for (int32_t x : {0, 4, 0, 0, 2}) vectorl_one_more(l, x);
  // Here 0 is looked up like any other value and the first match is returned, while an absent
  // value such as 3 gives position 0.
  EXPECT_EQ(vectorl_inlist(l, 0), 1);
  EXPECT_EQ(vectorl_inlist(l, 2), 5);
  EXPECT_EQ(vectorl_inlist(l, 3), 0);
  // Drops the zeros and closes the gaps without changing the order of the rest; the capacity stays
  // as it was.
  vectorl_compress(l);
  EXPECT_EQ(elements(l), (std::vector<int32_t>{4, 2}));
  EXPECT_EQ(l.capacity, 10);
  vectorn n{};
  vectorn_one_more(n, 7);
  EXPECT_EQ(vectorn_inlist(n, 7), 1);
  EXPECT_EQ(vectorn_inlist(n, 8), 0);
  vectorl_free(l);
  vectorn_free(n);
}

TEST(VectorMembers, BigendianReversesEachElementAndTwiceRestores) {
  vectorl l{};
  vectorl_one_more(l, 0x01020304);
  vectorl_bigendian(l);
  EXPECT_EQ(l(1), 0x04030201);
  vectorn n{};
  vectorn_one_more(n, 0x0102);
  vectorn_bigendian(n);
  EXPECT_EQ(n(1), 0x0201);
  vectori i{};
  // Reversing 0x0180 sets the top bit, so the int16_t reads as negative. The cast below compares
  // the bit pattern instead.
  vectori_one_more(i, 0x0180);
  vectori_bigendian(i);
  EXPECT_EQ(static_cast<uint16_t>(i(1)), 0x8001);
  vectord d{};
  vectord_one_more(d, 1.0);  // 0x3ff0000000000000
  vectord_bigendian(d);
  uint64_t bits;
  // The reversed bytes form a tiny denormal number, so the bits are copied out and compared as an
  // integer.
  std::memcpy(&bits, &d(1), 8);
  EXPECT_EQ(bits, 0x000000000000f03full);
  vectord_bigendian(d);
  EXPECT_EQ(d(1), 1.0);
  vectors s{};
  vectors_one_more(s, 1.0f);  // 0x3f800000
  vectors_bigendian(s);
  uint32_t sb;
  std::memcpy(&sb, &s(1), 4);
  // 1.0f is 3f 80 00 00 from its high byte down; reversed, it reads 00 00 80 3f.
  EXPECT_EQ(sb, 0x0000803fu);
  vectorl_free(l);
  vectorn_free(n);
  vectori_free(i);
  vectord_free(d);
  vectors_free(s);
}

TEST(VectorMembers, CopiesBetweenDoubleAndFloat) {
  vectord d{}, back{};
  vectors s{};
  // 0.1 has no exact form and is rounded on the way to float, while -2.5 is exact in both types
  // and must come back unchanged.
  for (double x : {0.1, -2.5, 1.0e10}) vectord_one_more(d, x);
  vectord_copyto(s, d);
  EXPECT_EQ(s.length, 3);
  EXPECT_EQ(s(1), 0.1f);
  EXPECT_EQ(s(3), 1.0e10f);
  vectord_copyto(back, s);
  // Widening cannot restore the lost digits, so the result equals 0.1f held in a double, not the
  // original 0.1.
  EXPECT_EQ(back(1), static_cast<double>(0.1f));
  EXPECT_EQ(back(2), -2.5);
  vectord_free(d);
  vectord_free(back);
  vectors_free(s);
}

}  // namespace
