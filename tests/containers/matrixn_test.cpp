// The 16-bit integer matrix: layout, resize that never shrinks, the arithmetic with its
// 16-bit wrap, the shape traps and the print layout.
#include "containers/matrixn.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/vem_alloc.h"
#include "test_support.h"
#include "vector_test_support.h"

namespace {

// Reads rows * cols elements, not the allocated count, so storage left over after a shrink stays
// out of the result. Widening to int lets tests compare against plain int lists.
std::vector<int> flat(const matrixn& m) {
  return std::vector<int>(m.data, m.data + m.rows * m.cols);
}

TEST(Matrixn, NewResizeFreeAndTheByteCount) {
  // The counter is compared as a difference from this baseline: 6 elements of 2 bytes give 12, and
  // 12 elements give 24.
  const int64_t start = vem_xmem;
  matrixn m{};
  matrixn_new(m, 2, 3);
  EXPECT_EQ(m.rows, 2);
  EXPECT_EQ(m.cols, 3);
  EXPECT_EQ(m.allocated, 6);
  EXPECT_EQ(vem_xmem - start, 12);
  // Indices are one-based: (2 - 1) * 3 + (1 - 1) = 3.
  m(2, 1) = 7;
  EXPECT_EQ(m.data[3], 7);  // row-major
  EXPECT_EQ(fatal_message([&] { matrixn_new(m, 1, 1); }),
            "NEW MATRIX ALREADY ALLOCATED IN matrixn_new_0");
  int16_t* block = m.data;
  matrixn_resize(m, 3, 2);  // same count: storage kept, counts changed
  EXPECT_EQ(m.data, block);
  EXPECT_EQ(m.rows, 3);
  // Only the counts shrink here; the 7 at data[3] stays in storage and shows again at 2 by 3.
  matrixn_resize(m, 1, 1);
  EXPECT_EQ(m.allocated, 6);
  matrixn_resize(m, 2, 3);
  EXPECT_EQ(flat(m), (std::vector<int>{0, 0, 0, 7, 0, 0}));
  matrixn_resize(m, 3, 4);  // grows exactly, copying the old elements in storage order
  EXPECT_EQ(m.allocated, 12);
  EXPECT_EQ(flat(m), (std::vector<int>{0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(vem_xmem - start, 24);
  matrixn_free(m);
  EXPECT_EQ(m.allocated, 0);
  EXPECT_EQ(m.rows, 0);
  EXPECT_EQ(vem_xmem, start);
  // m was freed above, so the already-allocated trap cannot fire before the dimension check.
  EXPECT_EQ(fatal_message([&] { matrixn_new(m, 70000, 1); }),
            "MATRIX DIMENSION ERROR IN matrixn_new_0");
  EXPECT_EQ(m.allocated, 0);
}

TEST(Matrixn, ArithmeticWrapsToSixteenBits) {
  matrixn a{}, b{}, c{};
  matrixn_new(a, 2, 2);
  matrixn_new(b, 2, 2);
  matrixn_copyto(a, 300);
  for (int k = 0; k < 4; ++k) b.data[k] = static_cast<int16_t>(k + 1);
  matrixn_addto(a, b);
  EXPECT_EQ(flat(a), (std::vector<int>{301, 302, 303, 304}));
  // 301..304 becomes 302..305 after -1 and +2, and subtracting 1..4 leaves 301 everywhere.
  matrixn_subto(a, 1);
  matrixn_addto(a, 2);
  matrixn_subto(a, b);
  EXPECT_EQ(flat(a), (std::vector<int>{301, 301, 301, 301}));
  // 301000 - 4 * 65536 = 38856, which reads as -26680 when signed.
  matrixn_multo(a, 1000);  // 301000 keeps its low 16 bits
  EXPECT_EQ(a(1, 1), static_cast<int16_t>(301000 & 0xffff));
  EXPECT_EQ(a(1, 1), -26680);
  // c has no storage yet, so the copy has to size it.
  matrixn_copyto(c, b);
  EXPECT_EQ(flat(c), (std::vector<int>{1, 2, 3, 4}));
  // Four elements like a, so only the shape differs.
  matrixn wide{};
  matrixn_new(wide, 1, 4);
  EXPECT_EQ(fatal_message([&] { matrixn_addto(a, wide); }), "MATRIX DIMENSION ERROR IN addto_0");
  EXPECT_EQ(fatal_message([&] { matrixn_subto(a, wide); }), "MATRIX DIMENSION ERROR IN subto_0");
  EXPECT_EQ(a(1, 1), -26680);
  for (matrixn* m : {&a, &b, &c, &wide}) matrixn_free(*m);
}

TEST(Matrixn, PrintRowsWithTheirNumbers) {
  matrixn m{};
  matrixn_new(m, 2, 3);
  for (int k = 0; k < 6; ++k) m.data[k] = static_cast<int16_t>(k - 2);
  EXPECT_EQ(printed([&](FILE* f) { matrixn_print(f, m, "modes"); }),
            "modes\n     1  -2  -1  0\n     2  1  2  3\n");
  EXPECT_EQ(printed_to_stdout([&] { matrixn_print(m, "modes"); }),
            printed([&](FILE* f) { matrixn_print(f, m, "modes"); }));
  matrixn_free(m);
}

}  // namespace
