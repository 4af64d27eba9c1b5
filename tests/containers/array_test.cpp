// Arrays of one, two and three dimensions: zero-filled new, the rank's message on a held
// array, resize that always moves, the byte count; and the registration of every module.
#include <gtest/gtest.h>

#include <vector>

#include "containers/array2d.h"
#include "containers/array2l.h"
#include "containers/array2n.h"
#include "containers/array2s.h"
#include "containers/array3s.h"
#include "containers/arrayd.h"
#include "containers/arrayl.h"
#include "containers/arrayn.h"
#include "containers/arrays.h"
#include "containers/matrixn.h"
#include "containers/vector2d.h"
#include "containers/vector2l.h"
#include "containers/vector2n.h"
#include "containers/vector2t.h"
#include "containers/vector3d.h"
#include "containers/vector3n.h"
#include "containers/vector4d.h"
#include "containers/vectorb.h"
#include "containers/vectori.h"
#include "containers/vectorld.h"
#include "containers/vectorll.h"
#include "containers/vectortf.h"
#include "containers/vectorvd.h"
#include "runtime/vem_alloc.h"
#include "test_support.h"

namespace {

// Reads the elements through the 1-based a(i) and widens them to double, so one list of expected
// values serves the different element types. An empty array gives an empty vector.
template <class A>
std::vector<double> values(const A& a) {
  std::vector<double> out;
  for (int32_t i = 1; i <= a.size; ++i) out.push_back(a(i));
  return out;
}

// Gives a record type's free functions common names, so that a typed test can call them through
// its parameter. For arrayd, T##_new becomes arrayd_new and #T the text "arrayd", which the test
// needs for the expected message.
#define ARRAY_MEMBER(T)                                       \
  using rec = T;                                              \
  static constexpr const char* name = #T;                     \
  static void make(rec& a, int32_t n) { T##_new(a, n); }      \
  static void resize(rec& a, int32_t n) { T##_resize(a, n); } \
  static void release(rec& a) { T##_free(a); }
struct a_d {
  ARRAY_MEMBER(arrayd)
};
struct a_s {
  ARRAY_MEMBER(arrays)
};
struct a_n {
  ARRAY_MEMBER(arrayn)
};
struct a_l {
  ARRAY_MEMBER(arrayl)
};

template <class M>
class ArrayCore : public ::testing::Test {};
using array_members = ::testing::Types<a_d, a_s, a_n, a_l>;
TYPED_TEST_SUITE(ArrayCore, array_members);

TYPED_TEST(ArrayCore, NewResizeAndFree) {
  using M = TypeParam;
  // The byte count is shared by the whole process, so the test compares differences from this
  // start and not absolute values.
  const int64_t start = vem_xmem;
  const int64_t width = sizeof(typename M::rec::elem);
  typename M::rec a{};
  M::make(a, 3);
  EXPECT_EQ(values(a), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(vem_xmem - start, 3 * width);
  // Making an array that already holds storage is fatal, and the message names the routine. The
  // size checked afterwards shows that the held array was left as it was.
  EXPECT_EQ(fatal_message([&] { M::make(a, 2); }),
            std::string("NEW ARRAY ALREADY ALLOCATED IN ") + M::name + "_new_0");
  EXPECT_EQ(a.size, 3);
  for (int32_t i = 1; i <= 3; ++i) a(i) = static_cast<typename M::rec::elem>(i);
  // Two growths in a row: the values 1 to 3 must survive both moves, and the added places must
  // read zero.
  M::resize(a, 4);
  M::resize(a, 6);
  EXPECT_EQ(values(a), (std::vector<double>{1, 2, 3, 0, 0, 0}));
  // The old address is kept for the comparison and is not read through after the resize.
  auto* block = a.data;
  M::resize(a, 6);  // the same size still moves to a new block
  EXPECT_NE(a.data, block);
  // Shrinking cuts the tail and gives its bytes back: the count falls to 2 elements, with no spare
  // room kept.
  M::resize(a, 2);
  EXPECT_EQ(values(a), (std::vector<double>{1, 2}));
  EXPECT_EQ(vem_xmem - start, 2 * width);
  M::release(a);
  EXPECT_EQ(a.size, 0);
  EXPECT_EQ(vem_xmem, start);
  M::release(a);  // an empty array: nothing
  // A released record can be made again, as a new one can.
  M::make(a, 1);
  M::release(a);
  EXPECT_EQ(vem_xmem, start);
}

TEST(Arrays2, FullTablesAndRowsMadeOneAtATime) {
  const int64_t start = vem_xmem;
  array2s t{};
  array2s_new(t, 2, 3);
  EXPECT_EQ(t.size, 2);
  EXPECT_EQ(values(t(2)), (std::vector<double>{0, 0, 0}));
  // The count covers two row records and the 2 * 3 floats of 4 bytes that the rows hold.
  EXPECT_EQ(vem_xmem - start, 2 * static_cast<int64_t>(sizeof(arrays)) + 2 * 3 * 4);
  EXPECT_EQ(fatal_message([&] { array2s_new(t, 1, 1); }),
            "NEW ARRAY2: ALREADY ALLOCATED IN array2s_new_1");
  EXPECT_EQ(fatal_message([&] { array2s_new(t, 1); }),
            "NEW ARRAY2: ALREADY ALLOCATED IN array2s_new_0");
  array2s_free(t);
  EXPECT_EQ(vem_xmem, start);
  array2s_new(t, 2);  // rows only: empty rows, freed without freeing any row
  EXPECT_EQ(t(1).size, 0);
  array2s_free(t);
  EXPECT_EQ(vem_xmem, start);

  array2l l{};
  array2l_new(l, 3);
  // Rows may differ in length: row 2 gets 4 elements here, while rows 1 and 3 stay empty.
  arrayl_new(l(2), 4);
  l(2)(4) = -9;
  array2l_resize(l, 5);  // rows move whole, each with its own block
  EXPECT_EQ(l(2)(4), -9);
  EXPECT_EQ(l(5).size, 0);
  array2l_resize(l, 1);  // rows past the new size are freed, not lost
  array2l_free(l);
  EXPECT_EQ(vem_xmem, start);

  array2d d{};
  array2d_new(d, 3, 2);
  d(3)(2) = 1.5;
  EXPECT_EQ(d(3)(2), 1.5);
  array2d_free(d);
  array2n n{};
  array2n_new(n, 2);
  // With one row made and the other empty, the free has to cope with both kinds.
  arrayn_new(n(1), 2);
  array2n_free(n);
  EXPECT_EQ(vem_xmem, start);
}

TEST(Arrays3, PlanesOfRowsOfFloats) {
  const int64_t start = vem_xmem;
  array3s a{};
  array3s_new(a, 2, 3, 4);
  EXPECT_EQ(a.size, 2);
  bool zeros = true;
  for (int32_t k = 1; k <= 2; ++k) {
    // ASSERT leaves the test at a wrong size, before the inner loops could index outside a row.
    ASSERT_EQ(a(k).size, 3);
    for (int32_t i = 1; i <= 3; ++i) {
      ASSERT_EQ(a(k)(i).size, 4);
      for (int32_t j = 1; j <= 4; ++j) zeros = zeros && a(k)(i)(j) == 0.0f;
    }
  }
  EXPECT_TRUE(zeros);
  a(2)(3)(4) = 2.5f;
  // The grown table must still lead from plane 2 to row 3 and its element 4, so the value shows
  // that the nested rows came along.
  array3s_resize(a, 3);
  EXPECT_EQ(a(2)(3)(4), 2.5f);
  EXPECT_EQ(fatal_message([&] { array3s_new(a, 1, 1, 1); }),
            "NEW ARRAY3: ALREADY ALLOCATED IN array3s_new_1");
  array3s_free(a);
  EXPECT_EQ(vem_xmem, start);
  // This makes plane records alone. The first then gets a 1 by 1 table and the second stays empty,
  // and one call must free both.
  array3s_new(a, 2);
  array2s_new(a(1), 1, 1);
  array3s_free(a);
  EXPECT_EQ(vem_xmem, start);
}

}  // namespace

// ---- Registration of every container module ---------------------------------------------

namespace {

TEST(ContainerModules, RegistrationReturnsZeroAndBalancesTheNameStack) {
  int (*const registrations[])() = {
      vectord_register,  vectors_register,  vectorl_register,  vectorn_register,  vectori_register,
      vectorb_register,  vectortf_register, vectort_register,  vector2d_register, vector3d_register,
      vector4d_register, vector2n_register, vector3n_register, vector2l_register, vector2t_register,
      vectorvd_register, vectorld_register, vectorll_register, arrayd_register,   arrays_register,
      arrayn_register,   arrayl_register,   array2s_register,  array2d_register,  array2l_register,
      array2n_register,  array3s_register,  matrixn_register,
  };
  // The depth is read before the loop and compared after each call, so a registration that pushes
  // a name without popping it fails at its own turn.
  const int32_t depth = vem_depth();
  for (auto reg : registrations) {
    EXPECT_EQ(reg(), 0);
    EXPECT_EQ(vem_depth(), depth);
  }
}

}  // namespace
