// Arithmetic of the double and the single-float vectors: element-wise forms, length errors,
// sums and norms, min-max sentinels and the index heap sort.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "containers/vectord.h"
#include "containers/vectors.h"
#include "runtime/vem_alloc.h"
#include "test_support.h"
#include "vector_test_support.h"

namespace {

// Pastes the member's name onto each operation, so a typed test can call vectord and vectors
// through the same static names. The addto, subto, multo and divto overloads take either a second
// record or a scalar, and sortix picks the 16-bit or 32-bit index form from the type of its first
// argument. Sums, norms and dot return double for both element types.
#define ARITH_MEMBER(T, E, MM)                                                               \
  using rec = T;                                                                             \
  using elem = E;                                                                            \
  using mm = MM;                                                                             \
  static constexpr const char* name = #T;                                                    \
  static void release(rec& v) { T##_free(v); }                                               \
  static int32_t one_more(rec& v, E x) { return T##_one_more(v, x); }                        \
  static void resize(rec& v, int32_t n, int32_t c) { T##_resize(v, n, c); }                  \
  static double dot(const rec& a, const rec& b) { return T##_dot(a, b); }                    \
  static void zaxpy(rec& z, double s, const rec& x, const rec& y) { T##_zaxpy(z, s, x, y); } \
  static void add(rec& c, const rec& a, const rec& b) { T##_add(c, a, b); }                  \
  static void sub(rec& c, const rec& a, const rec& b) { T##_sub(c, a, b); }                  \
  static void mul(rec& c, const rec& a, const rec& b) { T##_mul(c, a, b); }                  \
  static void div(rec& c, const rec& a, const rec& b) { T##_div(c, a, b); }                  \
  static void addto(rec& a, const rec& b) { T##_addto(a, b); }                               \
  static void subto(rec& a, const rec& b) { T##_subto(a, b); }                               \
  static void multo(rec& a, const rec& b) { T##_multo(a, b); }                               \
  static void divto(rec& a, const rec& b) { T##_divto(a, b); }                               \
  static void addto(rec& a, E s) { T##_addto(a, s); }                                        \
  static void subto(rec& a, E s) { T##_subto(a, s); }                                        \
  static void multo(rec& a, E s) { T##_multo(a, s); }                                        \
  static void divto(rec& a, E s) { T##_divto(a, s); }                                        \
  static void negate(rec& v) { T##_negate(v); }                                              \
  static double rowsum(const rec& v) { return T##_rowsum(v); }                               \
  static double norm_l1(const rec& v) { return T##_norm_l1(v); }                             \
  static double norm_l2(const rec& v) { return T##_norm_l2(v); }                             \
  static void sortix(vectorn& ix, const rec& v) { T##_sortix(ix, v); }                       \
  static void sortix(vectorl& ix, const rec& v) { T##_sortix(ix, v); }

// Binds the double member. The minmax forms stay outside the macro because the two members name
// them differently, and big is the value that an empty vector must report as its minimum.
struct a_d {
  ARITH_MEMBER(vectord, double, vector_rec::minmaxd)
  static constexpr double big = 1.0e300;
  static void minmax(const rec& v, mm& r) { vectord_minmax(v, r); }
  static std::pair<double, double> minmax(const rec& v) { return vectord_minmax(v); }
};
struct a_s {
  ARITH_MEMBER(vectors, float, vector_rec::minmaxs)
  static constexpr float big = 1.0e37f;
  // The leading :: is needed: inside the struct the plain name would find these static overloads
  // and hide the free function.
  static void minmax(const rec& v, mm& r) { ::minmax(v, r); }
  static std::pair<float, float> minmax(const rec& v) { return ::minmax(v); }
};

// Owns a record for the length of a test. The destructor frees it, also when a failed assertion
// returns early, so the tests need no cleanup of their own for these operands.
template <class M>
struct vals {
  typename M::rec v{};
  // There is no default constructor, so vals<M> c{} arrives here with an empty list and leaves the
  // zero record. Elements go in through one_more, which means a short list has capacity 10, not
  // its own length.
  vals(std::initializer_list<double> xs) {
    for (double x : xs) M::one_more(v, static_cast<typename M::elem>(x));
  }
  ~vals() { M::release(v); }
  // A copied record would share the data pointer, and both destructors would then free the same
  // block.
  vals(const vals&) = delete;
  vals& operator=(const vals&) = delete;
  // Widens to double so that one list of literals serves both element types. The values used with
  // it are exact in float, which is why plain equality works.
  std::vector<double> get() const {
    std::vector<double> out;
    for (int32_t i = 1; i <= v.length; ++i) out.push_back(v(i));
    return out;
  }
};

template <class M>
class VectorArith : public ::testing::Test {};
using arith_members = ::testing::Types<a_d, a_s>;
TYPED_TEST_SUITE(VectorArith, arith_members);

TYPED_TEST(VectorArith, ElementWiseFormsAgainstHandValues) {
  using M = TypeParam;
  vals<M> a{1, 2, 4}, b{4, 8, 2}, c{};
  M::add(c.v, a.v, b.v);
  EXPECT_EQ(c.get(), (std::vector<double>{5, 10, 6}));
  M::sub(c.v, a.v, b.v);
  EXPECT_EQ(c.get(), (std::vector<double>{-3, -6, 2}));
  M::mul(c.v, a.v, b.v);
  EXPECT_EQ(c.get(), (std::vector<double>{4, 16, 8}));
  M::div(c.v, a.v, b.v);
  EXPECT_EQ(c.get(), (std::vector<double>{0.25, 0.25, 2}));
  EXPECT_EQ(M::dot(a.v, b.v), 28);
  // The result is s * x + y: -2 * 1 + 4 = 2, -2 * 2 + 8 = 4 and -2 * 4 + 2 = -6.
  M::zaxpy(c.v, -2.0, a.v, b.v);
  EXPECT_EQ(c.get(), (std::vector<double>{2, 4, -6}));
  // From here each step works on what the previous one left in c, so the expected lists depend on
  // this order.
  M::addto(c.v, a.v);
  EXPECT_EQ(c.get(), (std::vector<double>{3, 6, -2}));
  M::subto(c.v, b.v);
  EXPECT_EQ(c.get(), (std::vector<double>{-1, -2, -4}));
  M::multo(c.v, a.v);
  EXPECT_EQ(c.get(), (std::vector<double>{-1, -4, -16}));
  M::divto(c.v, b.v);
  EXPECT_EQ(c.get(), (std::vector<double>{-0.25, -0.5, -8}));
  // The four scalar steps are checked together. For the last element: -8 + 1 = -7, times 4 is -28,
  // less 1 is -29, halved is -14.5.
  M::addto(c.v, 1);
  M::multo(c.v, 4);
  M::subto(c.v, 1);
  M::divto(c.v, 2);
  EXPECT_EQ(c.get(), (std::vector<double>{1, 0.5, -14.5}));
  M::negate(c.v);
  EXPECT_EQ(c.get(), (std::vector<double>{-1, -0.5, 14.5}));
  // A result may be an operand.
  M::add(a.v, a.v, a.v);
  EXPECT_EQ(a.get(), (std::vector<double>{2, 4, 8}));
  // All three vectors are the same record, so each element must be read before it is written: 0.5
  // * 4 + 4 = 6.
  M::zaxpy(b.v, 0.5, b.v, b.v);
  EXPECT_EQ(b.get(), (std::vector<double>{6, 12, 3}));
}

TYPED_TEST(VectorArith, ResultsTakeTheOperandLength) {
  using M = TypeParam;
  vals<M> a{1, 2, 3}, b{1, 1, 1}, c{9, 9, 9, 9, 9};
  M::add(c.v, a.v, b.v);  // longer result: shortened, tail kept
  EXPECT_EQ(c.get(), (std::vector<double>{2, 3, 4}));
  // Lengthening again within the same capacity brings the old fifth element back into view, which
  // shows that the shortened result kept its block.
  M::resize(c.v, 5, 5);
  EXPECT_EQ(c.v(5), 9);
  vals<M> z{};
  M::zaxpy(z.v, 1.0, a.v, b.v);  // empty result: grows to the operand's capacity
  EXPECT_EQ(z.get(), (std::vector<double>{2, 3, 4}));
  // The capacity is copied from the operand, 10 after its appends, and not cut to the three
  // elements in use.
  EXPECT_EQ(z.v.capacity, a.v.capacity);
}

TYPED_TEST(VectorArith, LengthErrorsTrapAndLeaveTheResult) {
  using M = TypeParam;
  // The lengths 3, 4 and 1 all differ: a against b trips the three-operand forms and dot, and c
  // against a trips the in-place forms.
  vals<M> a{1, 2, 3}, b{1, 2, 3, 4}, c{7};
  const std::string prefix = std::string("VECTOR LENGTH ERROR IN ") + M::name;
  struct trap_case {
    const char* op;
    std::function<void()> run;
  };
  const trap_case cases[] = {
      {"_add_0", [&] { M::add(c.v, a.v, b.v); }},
      {"_sub_0", [&] { M::sub(c.v, a.v, b.v); }},
      {"_mul_0", [&] { M::mul(c.v, a.v, b.v); }},
      {"_div_0", [&] { M::div(c.v, a.v, b.v); }},
      {"_dot_0", [&] { M::dot(a.v, b.v); }},
      {"_zaxpy_0", [&] { M::zaxpy(c.v, 1.0, a.v, b.v); }},
      {"_addto_0", [&] { M::addto(c.v, a.v); }},
      {"_subto_0", [&] { M::subto(c.v, a.v); }},
      {"_multo_0", [&] { M::multo(c.v, a.v); }},
      {"_divto_0", [&] { M::divto(c.v, a.v); }},
  };
  // Every trapped call must bring the depth back to this value, otherwise one case would disturb
  // the next.
  const int32_t depth = vem_depth();
  for (const auto& t : cases) {
    EXPECT_EQ(fatal_message(t.run), prefix + t.op);
    // A form that resized its result before checking the operands would leave three elements here
    // instead of the single 7.
    EXPECT_EQ(c.get(), (std::vector<double>{7})) << t.op;
    EXPECT_EQ(c.v.capacity, 10) << t.op;
    EXPECT_EQ(vem_depth(), depth);
  }
}

TYPED_TEST(VectorArith, SumsAndNorms) {
  using M = TypeParam;
  vals<M> v{3, -4}, e{};
  EXPECT_EQ(M::rowsum(v.v), -1);
  // The signs are dropped before adding, 3 + 4 = 7, while rowsum above keeps them and gives -1.
  EXPECT_EQ(M::norm_l1(v.v), 7);
  EXPECT_EQ(M::norm_l2(v.v), 25);  // no square root
  EXPECT_EQ(M::rowsum(e.v), 0);
  EXPECT_EQ(M::norm_l2(e.v), 0);
}

TEST(VectorArith, SingleFloatSumsAddInDouble) {
  // 1e8 + 1 is 1e8 in float: only a double accumulator keeps the sixteen ones.
  vectors s{};
  // The large element goes first, so each 1 is added to a total near 1e8, where neighbouring
  // floats are 8 apart and a float sum would not move.
  vectors_one_more(s, 1.0e8f);
  for (int k = 0; k < 16; ++k) vectors_one_more(s, 1.0f);
  EXPECT_EQ(vectors_rowsum(s), 100000016.0);
  EXPECT_EQ(vectors_norm_l1(s), 100000016.0);
  vectors t{};
  vectors_copyto(t, s);
  // 1e4 squared is 1e8, so the products repeat the same test for dot and the squared norm: 1e8
  // plus sixteen ones.
  t(1) = 1.0e4f;
  EXPECT_EQ(vectors_dot(t, t), 100000016.0);
  EXPECT_EQ(vectors_norm_l2(t), 100000016.0);
  vectors_free(s);
  vectors_free(t);
}

TEST(VectorArith, NormByKind) {
  vectord v{}, e{};
  vectord_one_more(v, 3);
  vectord_one_more(v, -4);
  struct norm_case {
    int16_t kind;
    double expect;
  };
  // Kind 1 sums absolute values, kind 2 sums squares and kind 4 sums fourth powers, 81 + 256 =
  // 337, with no root taken. The other kinds listed, 3, 0 and -1, give the largest absolute value,
  // 4.
  for (auto c : {norm_case{1, 7}, {2, 25}, {4, 337}, {3, 4}, {0, 4}, {-1, 4}})
    EXPECT_EQ(vectord_norm(v, c.kind), c.expect) << c.kind;
  EXPECT_EQ(vectord_norm(e, 3), 0);
  vectord_free(v);
}

TYPED_TEST(VectorArith, MinmaxKeepsFirstPositionsAndTheMemberSentinels) {
  using M = TypeParam;
  // The smallest value sits at positions 3 and 5 and the largest at 2 and 4, so the positions
  // reported tell whether the first of equals wins.
  vals<M> v{2, 5, 1, 5, 1}, e{};
  typename M::mm r{};
  M::minmax(v.v, r);
  EXPECT_EQ(r.imin, 3);
  EXPECT_EQ(r.imax, 2);
  EXPECT_EQ(r.min, 1);
  EXPECT_EQ(r.max, 5);
  auto p = M::minmax(v.v);
  EXPECT_EQ(p.first, 1);
  EXPECT_EQ(p.second, 5);
  // r still holds the previous answer, so the call on the empty vector has to overwrite all four
  // fields. Position 0 means that no element was taken.
  M::minmax(e.v, r);
  EXPECT_EQ(r.imin, 0);
  EXPECT_EQ(r.imax, 0);
  EXPECT_EQ(r.min, M::big);
  EXPECT_EQ(r.max, -M::big);
  p = M::minmax(e.v);
  EXPECT_EQ(p.first, M::big);
  EXPECT_EQ(p.second, -M::big);
  // A value above the sentinel is never taken as the smallest.
  vals<M> huge{2e37};
  M::minmax(huge.v, r);
  EXPECT_EQ(r.imax, 1);
  // 2e37 lies above the float sentinel 1e37, so that search never takes it and imin stays 0. The
  // double sentinel 1e300 is larger, so there position 1 is found.
  EXPECT_EQ(r.imin, M::big > 2e37 ? 1 : 0);
}

// Known permutations of the heap sort, ties included (hand-run through its steps).
TYPED_TEST(VectorArith, SortixGivesTheHeapSortPermutation) {
  using M = TypeParam;
  // ix lists positions in ascending order of value: for {3, 1, 2} the smallest is at 2, then 3,
  // then 1. The sort is not stable, as {1, 1} giving {2, 1} shows, so replacing the algorithm
  // would change the expected orders among ties.
  struct sortix_case {
    std::vector<double> v;
    std::vector<int32_t> ix;
  };
  const sortix_case cases[] = {
      {{3, 1, 2}, {2, 3, 1}},
      {{1, 1}, {2, 1}},
      {{2, 1, 2}, {2, 3, 1}},
      {{7}, {1}},
      {{4, 3, 2, 1}, {4, 3, 2, 1}},
      {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
      // Longer runs of ties, where each sift decides the order among equals.
      {{2, 2, 2, 2, 2}, {2, 3, 4, 5, 1}},
      {{3, 1, 3, 1, 3}, {2, 4, 3, 5, 1}},
      {{1, 2, 1, 2, 1, 2, 1}, {7, 3, 1, 5, 6, 4, 2}},
      {{5, 5, 1, 1, 5, 5, 1, 1, 3}, {3, 7, 8, 4, 9, 6, 5, 2, 1}},
  };
  for (const auto& c : cases) {
    typename M::rec v{};
    for (double x : c.v) M::one_more(v, static_cast<typename M::elem>(x));
    vectorl il{};
    vectorn in{};
    M::sortix(il, v);
    M::sortix(in, v);
    EXPECT_EQ(elements(il), c.ix);
    // The 16-bit positions are widened so that both index forms are held to the same expected
    // list.
    std::vector<int32_t> narrow;
    for (uint16_t k : elements(in)) narrow.push_back(k);
    EXPECT_EQ(narrow, c.ix);
    // The index vector gets room for exactly the elements sorted, although v itself has capacity
    // 10 from its appends.
    EXPECT_EQ(il.capacity, static_cast<int32_t>(c.v.size()));
    M::release(v);
    vectorl_free(il);
    vectorn_free(in);
  }
  // An empty vector leaves the index vector as it was.
  typename M::rec e{};
  // The 42 is a marker: a sort that cleared or resized the index vector for an empty input would
  // lose it.
  vectorl ix{};
  vectorl_one_more(ix, 42);
  M::sortix(ix, e);
  EXPECT_EQ(elements(ix), (std::vector<int32_t>{42}));
  vectorl_free(ix);
}

TYPED_TEST(VectorArith, SortixPastSixteenBitsNeedsTheWideIndex) {
  using M = TypeParam;
  const int32_t n = 70000;
  typename M::rec v{};
  M::resize(v, n, n);
  // Descending values make the expected permutation a plain reversal. All of them are whole
  // numbers up to 70000, so they are distinct and exact in float too.
  for (int32_t k = 1; k <= n; ++k) v(k) = static_cast<typename M::elem>(n + 1 - k);
  vectorl ix{};
  M::sortix(ix, v);
  // The length is tested before any ix(j) is read, and the loop stops at the first mismatch, so a
  // failure gives one message instead of thousands.
  bool reversed = ix.length == n;
  for (int32_t j = 1; reversed && j <= n; ++j) reversed = ix(j) == n + 1 - j;
  EXPECT_TRUE(reversed);
  vectorn narrow{};
  // The element 5 is there to show that the refused sort leaves the index vector untouched.
  vectorn_one_more(narrow, 5);
  EXPECT_EQ(fatal_message([&] { M::sortix(narrow, v); }),
            std::string("VECTOR TOO LONG FOR ITS INDEX VECTOR IN ") + M::name + "_sortix_0");
  EXPECT_EQ(elements(narrow), (std::vector<uint16_t>{5}));
  // 65535 elements still fit the 16-bit form.
  M::resize(v, 65535, n);
  M::sortix(narrow, v);
  EXPECT_EQ(narrow.length, 65535);
  EXPECT_EQ(narrow(1), 65535);
  // The largest value is still at position 1, so that position comes last.
  EXPECT_EQ(narrow(65535), 1);
  M::release(v);
  vectorl_free(ix);
  vectorn_free(narrow);
}

}  // namespace
