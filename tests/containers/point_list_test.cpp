// The point lists over a table of their five members: growth, insert and delete with the
// members' differences, byte counts, traps; then printing, debug lines, distances, sortix.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/strings.h"
#include "containers/point3d.h"
#include "containers/point3s.h"
#include "containers/pointd.h"
#include "containers/pointl.h"
#include "containers/points.h"
#include "containers/vectorl.h"
#include "runtime/debug.h"
#include "runtime/vem_alloc.h"
#include "test_support.h"

namespace {

// One adapter per member: its functions under common names, a point made from a number,
// and the member's differences.
#define POINT_MEMBER(M, L, appends_)                                                \
  struct M##_ops {                                                                  \
    using point = M;                                                                \
    using list = L;                                                                 \
    static constexpr const char* name = #M;                                         \
    static constexpr bool appends = appends_;                                       \
    static void make_new(list& l, int32_t n) { M##_new(l, n); }                     \
    static void resize(list& l, int32_t c, int32_t k) { M##_resize(l, c, k); }      \
    static void free(list& l) { M##_free(l); }                                      \
    static int32_t one_more(list& l, const point& p) { return M##_one_more(l, p); } \
    static void insert(list& l, int32_t i, const point& p) { M##_insert(l, i, p); } \
    static void delete_index(list& l, int32_t i) { M##_delete_index(l, i); }        \
  }

// Runs the same growth, insert and delete checks on five point list types, then tests single types
// for copying, printing, debug lines, distances and sorting. An adapter struct for each type gives
// its functions common names, and make turns an integer into a point, so the expected content of a
// list is written as a row of integers. The fixture owns the list: it notes the byte counter
// before the test body and, in TearDown, frees the list and expects the counter back. The tests
// outside the fixture free their own lists. Positions in lists are one-based.
POINT_MEMBER(pointd, pointd_list, true);
// With false, the insert test expects an insert at count + 1 to be ignored rather than to append.
POINT_MEMBER(points, points_list, false);
POINT_MEMBER(pointl, pointl_list, false);
POINT_MEMBER(point3d, point3d_list, false);
POINT_MEMBER(point3s, point3s_list, false);

// The empty first argument picks the overload, since the return type can't. For k = 3 the point is
// (3.5, -3.25), so swapped coordinates would show.
pointd make(pointd_ops, int k) { return {k + 0.5, -k - 0.25}; }
// Halves and quarters are exact in float for the small k used here, so the byte comparison meets
// no rounding.
points make(points_ops, int k) {
  return {static_cast<float>(k) + 0.5f, static_cast<float>(-k) - 0.25f};
}
pointl make(pointl_ops, int k) { return {k, -k}; }
// The third coordinate is 2k, so that it differs from both others.
point3d make(point3d_ops, int k) { return {k + 0.5, -k - 0.25, 2.0 * k}; }
point3s make(point3s_ops, int k) {
  return {static_cast<float>(k) + 0.5f, static_cast<float>(-k) - 0.25f,
          2.0f * static_cast<float>(k)};
}

// Compares bytes, which is stricter than ==: 0.0 and -0.0 count as different. It suits only point
// types without padding.
template <class P>
bool same(const P& a, const P& b) {
  return std::memcmp(&a, &b, sizeof(P)) == 0;
}

// Fixture for the typed tests. A new object is made for each test, so each starts with its own
// empty list.
template <class T>
class PointList : public ::testing::Test {
 protected:
  using ops = T;
  using point = typename T::point;
  typename T::list l;
  // Set while the fixture is constructed, before the test body can allocate, so the difference
  // covers just what the test does.
  int64_t xmem0 = vem_xmem;

  static point at(int k) { return make(T{}, k); }
  // Appends to what the list already holds, numbering from 1 again.
  void fill(int n) {
    for (int k = 1; k <= n; ++k) T::one_more(l, at(k));
  }
  // The list holds exactly the points made from these numbers.
  void expect_points(std::vector<int> ks) {
    // Stops before indexing if the count is wrong. ASSERT leaves this helper only; the calling
    // test goes on.
    ASSERT_EQ(l.count, static_cast<int32_t>(ks.size()));
    for (size_t i = 0; i < ks.size(); ++i)
      EXPECT_TRUE(same(l(static_cast<int32_t>(i + 1)), at(ks[i]))) << T::name << " at " << i + 1;
  }
  // Runs even after a failed ASSERT in the body, so the list is freed on that path too. A freed
  // list must be back to a zero record.
  void TearDown() override {
    T::free(l);
    EXPECT_EQ(l.count, 0);
    EXPECT_EQ(l.capacity, 0);
    EXPECT_EQ(l.data, nullptr);
    EXPECT_EQ(vem_xmem, xmem0) << T::name;
  }
};

using members = ::testing::Types<pointd_ops, points_ops, pointl_ops, point3d_ops, point3s_ops>;
// Each TYPED_TEST below is compiled and run once for each type in members.
TYPED_TEST_SUITE(PointList, members);

TYPED_TEST(PointList, OneMoreGrowsAtTenThenTwentyTwoAndCountsBytes) {
  using T = typename TestFixture::ops;
  const int64_t size = sizeof(typename TestFixture::point);
  std::vector<int32_t> capacities;
  for (int k = 1; k <= 40; ++k) {
    // The append returns the new count, which is also the position of the new point.
    ASSERT_EQ(T::one_more(this->l, this->at(k)), k);
    // Records a capacity only when it changes, so the vector ends up as the list of growth steps.
    if (capacities.empty() || capacities.back() != this->l.capacity)
      capacities.push_back(this->l.capacity);
    // Checked after each append: the charge follows capacity and moves only when the block does.
    EXPECT_EQ(vem_xmem - this->xmem0, this->l.capacity * size);
  }
  // The steps fit 1.2 times the old capacity plus 10, cut to an integer: 22 * 1.2 + 10 = 36.4
  // gives 36, and 36 * 1.2 + 10 = 53.2 gives 53.
  EXPECT_EQ(capacities, (std::vector<int32_t>{10, 22, 36, 53}));
  std::vector<int> all;
  for (int k = 1; k <= 40; ++k) all.push_back(k);
  this->expect_points(all);
}

TYPED_TEST(PointList, OneMoreOfAPointOfTheListItselfSurvivesTheGrowth) {
  using T = typename TestFixture::ops;
  this->fill(10);  // full: the next append moves the block
  // The argument refers into the block that is about to be replaced, so the append must read the
  // point before the old block goes away.
  T::one_more(this->l, this->l(3));
  this->expect_points({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 3});
}

TYPED_TEST(PointList, NewGivesZeroedPointsAndTrapsOnAHeldBlock) {
  using T = typename TestFixture::ops;
  T::make_new(this->l, 4);
  EXPECT_EQ(this->l.count, 4);
  EXPECT_EQ(this->l.capacity, 4);
  typename TestFixture::point zero{};
  for (int32_t i = 1; i <= 4; ++i) EXPECT_TRUE(same(this->l(i), zero));
  EXPECT_EQ(vem_xmem - this->xmem0, 4 * static_cast<int64_t>(sizeof zero));
  std::string expected = std::string("NEW VECTOR ALREADY ALLOCATED IN ") + T::name + "_new_0";
  // The trap has to come before any change to the list, as the capacity check after it shows.
  EXPECT_EQ(fatal_message([&] { T::make_new(this->l, 2); }), expected);
  EXPECT_EQ(this->l.capacity, 4);  // the held block is kept
}

TYPED_TEST(PointList, ResizeKeepsTheOldCountAndNeverShrinks) {
  using T = typename TestFixture::ops;
  this->fill(8);
  // Count 3 hides points 4 to 8 without erasing them, and the room of 10 stays.
  T::resize(this->l, 3, 3);
  EXPECT_EQ(this->l.capacity, 10);
  T::resize(this->l, 8, 8);
  this->expect_points({1, 2, 3, 4, 5, 6, 7, 8});  // a smaller resize only set the count
  // Ten is already held, so again only the count changes. It matters for the next call, which
  // copies by the count at that moment.
  T::resize(this->l, 3, 10);
  // The block moves with count 3, so points 4 to 8 are lost and positions 4 to 40 are zero,
  // although the new count is 20.
  T::resize(this->l, 20, 40);  // copies points 1..3 only
  EXPECT_EQ(this->l.capacity, 40);
  typename TestFixture::point zero{};
  for (int32_t i = 1; i <= 3; ++i) EXPECT_TRUE(same(this->l(i), this->at(i)));
  for (int32_t i = 4; i <= 40; ++i) EXPECT_TRUE(same(this->l(i), zero)) << i;
}

TYPED_TEST(PointList, InsertShiftsAndOnlyPointdAppendsAtCountPlusOne) {
  using T = typename TestFixture::ops;
  this->fill(3);
  T::insert(this->l, 2, this->at(7));
  this->expect_points({1, 7, 2, 3});
  T::insert(this->l, 1, this->at(8));
  this->expect_points({8, 1, 7, 2, 3});
  // The count is 5 here, so the new point takes position 5 and the old last point moves to 6.
  T::insert(this->l, 5, this->at(9));  // at the count: before the last point
  this->expect_points({8, 1, 7, 2, 9, 3});
  T::insert(this->l, 7, this->at(6));  // count + 1
  if (T::appends)
    this->expect_points({8, 1, 7, 2, 9, 3, 6});
  else
    this->expect_points({8, 1, 7, 2, 9, 3});
  // This is 7 for pointd and 6 for the others, so n + 2 is out of range for both kinds.
  int32_t n = this->l.count;
  T::insert(this->l, n + 2, this->at(5));
  T::insert(this->l, 0, this->at(5));
  T::insert(this->l, -1, this->at(5));
  EXPECT_EQ(this->l.count, n);  // out of range: nothing
}

TYPED_TEST(PointList, InsertIntoAFullListGrowsAndKeepsEveryPoint) {
  using T = typename TestFixture::ops;
  this->fill(10);
  // Point 10 is both in the moving block and among the points shifted up by one, so its value must
  // be taken before either happens.
  T::insert(this->l, 4, this->l(10));  // the argument lives in the block that moves
  EXPECT_EQ(this->l.capacity, 22);
  this->expect_points({1, 2, 3, 10, 4, 5, 6, 7, 8, 9, 10});
}

TYPED_TEST(PointList, DeleteIndexMovesDownAndIgnoresOutOfRange) {
  using T = typename TestFixture::ops;
  this->fill(5);
  T::delete_index(this->l, 2);
  this->expect_points({1, 3, 4, 5});
  // Position 4 is the last one here, so no point has to move down.
  T::delete_index(this->l, 4);
  this->expect_points({1, 3, 4});
  // With three points left, 4 is just past the end; the others are zero, far out and negative.
  for (int32_t i : {0, 4, 100, -3}) T::delete_index(this->l, i);
  this->expect_points({1, 3, 4});
  T::delete_index(this->l, 1);
  T::delete_index(this->l, 1);
  T::delete_index(this->l, 1);
  EXPECT_EQ(this->l.count, 0);
  // On an empty list even position 1 is out of range, and the count must not go below 0.
  T::delete_index(this->l, 1);
  EXPECT_EQ(this->l.count, 0);
}

// The 2D float list once kept 16-bit counts that wrapped at 65536.
TEST(PointListCounts, SingleFloatListsCountPastSixteenBits) {
  points_list l;
  // Larger than 65535, the highest value of an unsigned 16-bit count.
  const int n = 70000;
  // Each coordinate is the point's own position. Float holds whole numbers exactly up to 2^24, so
  // 70000 is still exact.
  for (int k = 1; k <= n; ++k) ASSERT_EQ(points_one_more(l, {static_cast<float>(k), 1.0f}), k);
  EXPECT_EQ(l.count, n);
  EXPECT_EQ(l(65536).x, 65536.0f);
  EXPECT_EQ(l(n).x, 70000.0f);
  // Shifts points 65537 to 70000, which are 4464 points, up by one, with all positions beyond 16
  // bits.
  points_insert(l, 65537, {-1.0f, -1.0f});
  EXPECT_EQ(l(65537).x, -1.0f);
  EXPECT_EQ(l(65538).x, 65537.0f);
  // Undoes the insert: position 65537 holds its old point again.
  points_delete_index(l, 65537);
  EXPECT_EQ(l(65537).x, 65537.0f);
  points_free(l);
}

TEST(PointListCopy, CopytoTakesTheSourceCapacityAndIsSafeOnItself) {
  int64_t xmem0 = vem_xmem;
  pointd_list src, dst;
  for (int k = 1; k <= 5; ++k) pointd_one_more(src, {k * 1.0, k * 2.0});
  // Separates capacity from count, 50 against 5, so the copy shows which of the two it takes over.
  pointd_resize(src, 5, 50);
  // Gives dst a smaller block of its own, which the copy has to replace without losing its bytes;
  // the balance at the end checks that.
  pointd_one_more(dst, {9, 9});
  pointd_copyto(dst, src);
  EXPECT_EQ(dst.count, 5);
  EXPECT_EQ(dst.capacity, 50);
  for (int32_t i = 1; i <= 5; ++i) EXPECT_EQ(dst(i).y, 2.0 * i);
  // Source and target share one block here, so it must not be released before it is read.
  pointd_copyto(dst, dst);
  EXPECT_EQ(dst.count, 5);
  EXPECT_EQ(dst(5).x, 5.0);

  point3d_list a, b;
  point3d_one_more(a, {1, 2, 3});
  point3d_copyto(b, a);
  EXPECT_EQ(b.count, 1);
  // The 10 comes from the first append to a, not from its count of 1.
  EXPECT_EQ(b.capacity, 10);
  EXPECT_EQ(b(1).z, 3.0);
  pointd_delete(dst, 1);
  EXPECT_EQ(dst(1).x, 2.0);
  pointd_free(src);
  pointd_free(dst);
  point3d_free(a);
  point3d_free(b);
  EXPECT_EQ(vem_xmem, xmem0);
}

// ---- Texts ------------------------------------------------------------------------------

std::string fmt(double v) {
  // Expected numbers go through the library's own formatter, so the print tests check layout and
  // don't fix the number format.
  strings s{};
  strings_fmt(s, v);
  std::string r = strings_text(s);
  strings_free(s);
  return r;
}

// Takes a plain function pointer, so only lambdas without captures can be passed.
std::string printed(void (*print)(FILE*)) {
  FILE* f = std::tmpfile();
  print(f);
  std::fflush(f);
  // The stream was just written; it has to be set back to the start before it can be read.
  std::rewind(f);
  std::string s;
  // An int, so that EOF stays distinct from each possible byte value.
  int c;
  while ((c = std::fgetc(f)) != EOF) s += static_cast<char>(c);
  std::fclose(f);
  return s;
}

TEST(PointListPrint, LinesOfNumberedCoordinates) {
  // Static, because the lambdas below capture nothing and could not use ordinary locals. They are
  // emptied at the end of the test for the same reason: static storage outlives it.
  static pointd_list d;
  static points_list s;
  static point3d_list t;
  pointd_one_more(d, {1.5, -2});
  pointd_one_more(d, {0, 1e10});
  points_one_more(s, {0.25f, 3});
  point3d_one_more(t, {1, 2, 3});
  EXPECT_EQ(printed([](FILE* f) { pointd_print(f, "corners", d); }),
            "\n        corners\n    1 (" + fmt(1.5) + "," + fmt(-2) + ")\n    2 (" + fmt(0) + "," +
                fmt(1e10) + ")\n");
  EXPECT_EQ(printed([](FILE* f) { points_print(f, "s", s); }),
            "\n        s\n    1 (" + fmt(0.25) + "," + fmt(3) + ")\n");
  EXPECT_EQ(printed([](FILE* f) { point3d_print(f, "t", t); }),
            "\n        t\n    1 (" + fmt(1) + "," + fmt(2) + "," + fmt(3) + ")\n");
  static point3d_list empty;
  // An empty list still prints the blank line and its heading.
  EXPECT_EQ(printed([](FILE* f) { point3d_print(f, "none", empty); }), "\n        none\n");
  pointd_free(d);
  points_free(s);
  point3d_free(t);
}

TEST(PointListPrint, DebugLinesOfOneAndTwoPoints) {
  std::string path = ::testing::TempDir() + "point_list_showdb.dbg";
  // Without an open debug file the calls below would write nothing, so the test stops here on
  // failure.
  ASSERT_TRUE(debug_debug_on(path.c_str()));
  pointd_showdb("a", {1.5, 2});
  pointd_showdb("b", {1, 2}, {3, 4.25});
  points_showdb("c", {0.5f, 1});
  points_showdb("d", {0.5f, 1}, {2, 3});
  pointl_showdb("e", {-7, 12});
  point3d_showdb("f", {1, 2, 3});
  point3d_showdb("g", {1, 2, 3}, {4, 5, 6});
  point3s_showdb("h", {1, 2, 3.5f});
  point3s_showdb("i", {1, 2, 3}, {4, 5, 6});
  debug_debug_off();
  EXPECT_EQ(read_file(path),
            "a (1.5 2)\nb (1 2) (3 4.25)\nc (0.5 1)\nd (0.5 1) (2 3)\ne (-7 12)\nf (1 2 3)\n"
            "g (1 2 3) (4 5 6)\nh (1 2 3.5)\ni (1 2 3) (4 5 6)\n");
  pointd_showdb("closed", {1, 1});  // no debug file: nothing, and no fault
  std::remove(path.c_str());
}

// ---- Values -----------------------------------------------------------------------------

TEST(PointValues, DistancesAndTheirSquares) {
  // The squares are 1 + 4 + 4 = 9 with root 3, all exact, so plain equality is enough.
  EXPECT_EQ(point3d_distance({0, 0, 0}, {1, 2, 2}), 3.0);
  EXPECT_EQ(point3d_distance2({0, 0, 0}, {1, 2, 2}), 9.0);
  // The form with six numbers takes the first point's coordinates, then the second's; the
  // differences are again 1, 2 and 2.
  EXPECT_EQ(point3d_distance(1, 1, 1, 2, 3, 3), 3.0);
  EXPECT_EQ(point3d_distance2(1, 1, 1, 2, 3, 3), 9.0);
  EXPECT_EQ(pointd_distance({1, 1}, {4, 5}), 5.0);
  EXPECT_EQ(pointd_distance2({1, 1}, {4, 5}), 25.0);
  EXPECT_EQ(pointd_distance(-1, -1, 2, 3), 5.0);
  EXPECT_EQ(pointd_distance2(-1, -1, 2, 3), 25.0);
  EXPECT_EQ(point3s_distance({0, 0, 0}, {1, 2, 2}), 3.0);
  // 5001^2 needs 25 bits: only a double computation gives it exactly.
  EXPECT_EQ(point3s_distance2({0, 0, 0}, {5001, 0, 0}), 25010001.0);
}

TEST(PointValues, SetAndConversions) {
  pointl pl;
  pointl_set(pl, 3, -4);
  EXPECT_EQ(pl.x, 3);
  EXPECT_EQ(pl.y, -4);
  point3d p;
  point3d_set(p, 0.1, 0.2, 0.3);
  point3s s = point3s_from_point3d(p);
  // Narrowing rounds to the nearest float, the same value as the literal 0.1f.
  EXPECT_EQ(s.x, 0.1f);
  EXPECT_EQ(s.z, 0.3f);
  point3s_set(s, 0.5f, 1.5f, 2.5f);
  point3d back = point3d_from_point3s(s);
  // Halves are exact in both precisions, so going back to double loses nothing.
  EXPECT_EQ(back.x, 0.5);
  EXPECT_EQ(back.y, 1.5);
  EXPECT_EQ(back.z, 2.5);
  EXPECT_EQ(static_cast<double>(point3s_from_point3d({0.1, 0, 0}).x), static_cast<double>(0.1f));
}

TEST(PointValues, ReblockCopiesAndUnblockFreesWithTheirBytes) {
  int64_t xmem0 = vem_xmem;
  point3d* block = nullptr;
  point3d_reblock(block, 3);  // from no block: a zeroed one
  // Three points of three 8-byte doubles make 72 bytes.
  EXPECT_EQ(vem_xmem - xmem0, 72);
  // A raw block is indexed from 0, unlike the lists, so this is the last of three points.
  block[2] = {7, 8, 9};
  point3d* old = block;
  // The content moves to a new block and the old one is released, so the count stays at 72. The
  // old address is good for comparison only.
  point3d_reblock(block, 3);
  EXPECT_NE(block, old);
  EXPECT_EQ(block[2].y, 8.0);
  EXPECT_EQ(vem_xmem - xmem0, 72);
  // A raw block doesn't record its size, so the caller passes the same 3 for the byte count to
  // balance.
  point3d_unblock(block, 3);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(vem_xmem, xmem0);
}

TEST(PointValues, SortixOrdersByTheChosenCoordinate) {
  pointd_list l;
  const double xs[] = {3, 1, 2, 5, 4, 0.5, 2.5};
  const double ys[] = {0, 6, 5, 4, 3, 2, 1};
  for (int k = 0; k < 7; ++k) pointd_one_more(l, {xs[k], ys[k]});
  vectorl ix{};
  // The last argument picks the coordinate, 1 for x and 2 for y. The list keeps its order; ix
  // receives one-based positions.
  pointd_sortix(ix, l, 1);
  ASSERT_EQ(ix.length, 7);
  std::vector<int32_t> by_x(ix.data, ix.data + 7);
  // The smallest x, 0.5, is at position 6, then 1 at position 2, and so on up to 5 at position 4.
  EXPECT_EQ(by_x, (std::vector<int32_t>{6, 2, 3, 7, 1, 5, 4}));
  pointd_sortix(ix, l, 2);
  std::vector<int32_t> by_y(ix.data, ix.data + 7);
  EXPECT_EQ(by_y, (std::vector<int32_t>{1, 7, 6, 5, 4, 3, 2}));
  // Random lists: the order ascends and is a permutation.
  pointd_free(l);
  // A fixed seed gives the same lists on each run, and unsigned arithmetic wraps by definition.
  uint32_t seed = 12345;
  for (int n : {1, 2, 3, 17, 100}) {
    for (int k = 0; k < n; ++k) {
      seed = seed * 1664525u + 1013904223u;
      pointd_one_more(l, {static_cast<double>(seed % 1000), 0});
    }
    pointd_sortix(ix, l, 1);
    ASSERT_EQ(ix.length, n);
    // One entry more than n, because the positions counted here start at 1.
    std::vector<int> seen(static_cast<size_t>(n + 1), 0);
    for (int32_t j = 1; j <= n; ++j) {
      ++seen[static_cast<size_t>(ix(j))];
      if (j > 1) {
        // Values are taken modulo 1000 and may repeat, so equal neighbours are allowed.
        EXPECT_LE(l(ix(j - 1)).x, l(ix(j)).x);
      }
    }
    // Ascending order alone would accept a repeated position; seeing each exactly once proves a
    // permutation.
    for (int32_t j = 1; j <= n; ++j) EXPECT_EQ(seen[static_cast<size_t>(j)], 1);
    pointd_free(l);
  }
  // Copies the record, not its block, so an equal address afterwards shows that ix was neither
  // resized nor replaced.
  vectorl before = ix;
  pointd_sortix(ix, l, 1);  // empty list: index untouched
  EXPECT_EQ(ix.length, before.length);
  EXPECT_EQ(ix.data, before.data);
  // before shares this block, so it is freed once, through ix.
  vectorl_free(ix);
}

}  // namespace
