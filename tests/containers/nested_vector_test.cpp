// Nested vectors and the work-vector pool: resize that moves whole inner records, free with
// and without the inner flag, labels of print, pairwise length checks, and the pool's loans.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/vector2d.h"
#include "containers/vector2l.h"
#include "containers/vector2n.h"
#include "containers/vector2t.h"
#include "containers/vector3d.h"
#include "containers/vector3n.h"
#include "containers/vector4d.h"
#include "containers/vectorvd.h"
#include "runtime/vem_alloc.h"
#include "test_support.h"
#include "vector_test_support.h"

namespace {

// Builds vectors of vectors and checks them by the values read back through the one-based call
// operator, by the byte counter vem_xmem, and by the text of trapped errors. The allocation tests
// note the counter, resize an outer vector, fill its inner ones, free with flag 1 and expect the
// counter back at its start. In the pool tests the inner vectors of one outer vector are lent as
// work space: a slot is free while its length is 0, and the outer capacity limits the loans.
// rec_bytes is the price of one inner record, apart from the block of values that record may own.
constexpr int64_t rec_bytes = sizeof(vectord);

// A vector2d whose inner vector i holds the given values.
void build(vector2d& u, const std::vector<std::vector<double>>& rows) {
  // Length and capacity are both the row count. Values are then appended, so u should come in as a
  // zero record; inner vectors that already held values would keep them in front.
  vector2d_resize(u, static_cast<int32_t>(rows.size()), static_cast<int32_t>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i)
    for (double x : rows[i]) vectord_one_more(u(static_cast<int32_t>(i + 1)), x);
}

// Reads up to u.length only, so records between length and capacity don't show in a comparison
// even if they still own blocks.
std::vector<std::vector<double>> rows_of(const vector2d& u) {
  std::vector<std::vector<double>> out;
  for (int32_t i = 1; i <= u.length; ++i) out.push_back(elements(u(i)));
  return out;
}

TEST(Nested, ResizeMovesWholeInnerRecordsAndNeverShrinks) {
  const int64_t start = vem_xmem;
  vector2d u{};
  vector2d_resize(u, 3, 5);
  // The charge follows the capacity of 5, not the length of 3.
  EXPECT_EQ(vem_xmem - start, 5 * rec_bytes);
  // Fresh inner records are zero, which is what lets vectord_one_more start on them without a
  // separate setup.
  for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(u(i).capacity, 0);
  // Asking for room 4 when 5 is held sets the length alone; the block and its 5 records stay.
  vector2d_resize(u, 2, 4);
  EXPECT_EQ(u.capacity, 5);
  EXPECT_EQ(u.length, 2);
  vectord_one_more(u(1), 1.5);
  vectord_one_more(u(2), 2.5);
  vectord_one_more(u(2), 3.5);
  // Keep the address of an inner block, to tell a moved record from a copied one after the outer
  // block grows.
  const double* inner = u(2).data;
  const int64_t before = vem_xmem;
  vector2d_resize(u, 2, 10);
  // Only the outer block changes size, from 5 to 10 records. A copy of the inner blocks left
  // unreleased would show here as extra bytes.
  EXPECT_EQ(vem_xmem - before, (10 - 5) * rec_bytes);
  EXPECT_EQ(u(2).data, inner);  // the inner block is carried, not copied
  EXPECT_EQ(rows_of(u), (std::vector<std::vector<double>>{{1.5}, {2.5, 3.5}}));
  vector2d_free(u, 1);
  EXPECT_EQ(vem_xmem, start);
  EXPECT_EQ(u.length, 0);
  EXPECT_EQ(u.capacity, 0);
  EXPECT_EQ(u.data, nullptr);
  vector2d_free(u, 1);  // a zero record: nothing
  EXPECT_EQ(vem_xmem, start);
  // The first call succeeds and leaves u with a block, so it is the second call that traps.
  EXPECT_EQ(fatal_message([&] {
              vector2d_new(u, 0, 2);
              vector2d_new(u, 0, 2);
            }),
            "NEW VECTOR2 ALREADY ALLOCATED IN vector2d_new_0");
  // The block from the first vector2d_new is still held. Its inner records never got blocks, so
  // flag 0 is enough.
  vector2d_free(u, 0);
}

TEST(Nested, FreeWithoutTheFlagLeavesTheInnerBlocks) {
  const int64_t start = vem_xmem;
  vector2d u{};
  build(u, {{1, 2}, {3}});
  // Copying a record copies its data address, not its values. Once the outer block is gone, keep1
  // and keep2 are the sole way left to reach and free these blocks.
  vectord keep1 = u(1), keep2 = u(2);  // the inner records, by value
  vector2d_free(u, 0);
  // What stays counted is capacity, not length: a first append gives room for 10, so two inner
  // vectors leave 2 * 10 * 8 = 160 bytes.
  EXPECT_EQ(vem_xmem - start, (keep1.capacity + keep2.capacity) * 8);
  EXPECT_EQ(elements(keep1), (std::vector<double>{1, 2}));
  vectord_free(keep1);
  vectord_free(keep2);
  EXPECT_EQ(vem_xmem, start);
}

TEST(Nested, DeepFreeReleasesTheWholeTree) {
  const int64_t start = vem_xmem;
  vector4d w{};
  // Each level has two entries, which makes 1 + 2 + 4 + 8 = 15 blocks. The counter returns to
  // start only if the free descends through all four levels.
  vector4d_resize(w, 2, 2);
  for (int32_t a = 1; a <= 2; ++a) {
    // Capacity 3 with length 2 leaves one zero record in each block, which the deep free must pass
    // over.
    vector3d_resize(w(a), 2, 3);
    for (int32_t b = 1; b <= 2; ++b) build(w(a)(b), {{1, 2, 3}, {4}});
  }
  vector4d_free(w, 1);
  EXPECT_EQ(vem_xmem, start);
}

TEST(Nested, PrintLabelsNestInPositionOrder) {
  vector3d u{};
  vector3d_resize(u, 2, 2);
  for (int32_t i = 1; i <= 2; ++i) build(u(i), {{1.0 * i}, {}, {3}});
  std::string out = printed([&](FILE* f) { vector3d_print(f, u, "u"); });
  const char* labels[] = {"u[1][1]", "u[1][2]", "u[1][3]", "u[2][1]", "u[2][2]", "u[2][3]"};
  // The search position only moves forward, so a label printed out of order is not found and the
  // test stops there.
  size_t at = 0;
  for (const char* l : labels) {
    // The eight blanks and the newline are part of the search text, so a label must fill its line.
    size_t found = out.find(std::string("        ") + l + "\n", at);
    ASSERT_NE(found, std::string::npos) << l;
    at = found + 1;
  }
  // Each label heads the vectord layout; an empty inner vector still has its row.
  EXPECT_NE(out.find("        u[1][2]\n    1 | \n"), std::string::npos);
  // The first row of u(2) was built from 1.0 * i with i = 2, hence 2.000000.
  EXPECT_NE(out.find("        u[2][1]\n    1 |     2.000000\n"), std::string::npos);
  vector3d empty{};
  EXPECT_EQ(printed([&](FILE* f) { vector3d_print(f, empty, "u"); }), "");
  vector3d_free(u, 1);
}

TEST(Nested, ArithmeticChecksOuterThenEachInnerPair) {
  vector2d a{}, b{}, c{};
  build(a, {{1, 2}, {3}});
  build(b, {{10, 20}, {30}});
  // The products 1*10, 2*20 and 3*30 are summed across both inner pairs.
  EXPECT_EQ(vector2d_dot(a, b), 10 + 40 + 90);
  // c starts with another length than a but with enough room, so the add has to set the outer
  // length to 2 and size the inner vectors itself.
  vector2d_resize(c, 1, 8);
  vector2d_add(c, a, b);
  EXPECT_EQ(c.length, 2);
  EXPECT_EQ(rows_of(c), (std::vector<std::vector<double>>{{11, 22}, {33}}));
  // Each element is 2 * a + b, for example 2 * 1 + 10 = 12 and 2 * 3 + 30 = 36.
  vector2d_zaxpy(c, 2.0, a, b);
  EXPECT_EQ(rows_of(c), (std::vector<std::vector<double>>{{12, 24}, {36}}));
  // Taking b off leaves {2, 4}, {6}, and the factor 3 makes {6, 12}, {18}.
  vector2d_subto(c, b);
  vector2d_multo(c, 3.0);
  EXPECT_EQ(rows_of(c), (std::vector<std::vector<double>>{{6, 12}, {18}}));
  vector2d_negate(c);
  // After the negation the quotients are -6/1, -12/2 and -18/3, all -6.
  vector2d_divto(c, a);
  EXPECT_EQ(rows_of(c), (std::vector<std::vector<double>>{{-6, -6}, {-6}}));
  // A scalar source has no lengths to give, so c keeps its shape and each element is overwritten.
  vector2d_copyto(c, 0.5);
  EXPECT_EQ(rows_of(c), (std::vector<std::vector<double>>{{0.5, 0.5}, {0.5}}));
  // Outer lengths first, with the member's word; then the inner pairs in order.
  vector2d shorter{};
  // Its one inner pair would match a(1), so only the outer lengths, 2 against 1, can cause the
  // trap.
  build(shorter, {{1, 2}});
  EXPECT_EQ(fatal_message([&] { vector2d_dot(a, shorter); }),
            "VECTOR2 LENGTH ERROR IN vector2d_dot_0");
  EXPECT_EQ(fatal_message([&] { vector2d_add(c, a, shorter); }),
            "VECTOR2 LENGTH ERROR IN vector2d_add_0");
  vector2d ragged{};
  // The outer length matches a, and so does the first inner one; the second is 2 against 1.
  build(ragged, {{1, 1}, {1, 1}});
  // dot compares each inner pair itself; the other operations leave that to vectord.
  EXPECT_EQ(fatal_message([&] { vector2d_dot(a, ragged); }),
            "VECTOR2 LENGTH ERROR IN vector2d_dot_0");
  // The pairs are worked in order without a check of them all beforehand: 0.5 + 1 = 1.5 is stored
  // in the first before the second traps.
  EXPECT_EQ(fatal_message([&] { vector2d_addto(c, ragged); }),
            "VECTOR LENGTH ERROR IN vectord_addto_0");
  EXPECT_EQ(rows_of(c)[0], (std::vector<double>{1.5, 1.5}));  // the first pair was done
  vector3d x{}, y{};
  vector3d_resize(x, 1, 1);
  EXPECT_EQ(fatal_message([&] { vector3d_sub(x, x, y); }),
            "VECTOR3 LENGTH ERROR IN vector3d_sub_0");
  vector3d z{};
  vector3d_resize(z, 1, 1);
  // Now z(1) has length 2 and x(1) has 0, a mismatch one level down that vector3d_dot reports
  // under its own name.
  vector2d_resize(z(1), 2, 2);
  EXPECT_EQ(fatal_message([&] { vector3d_dot(x, z); }), "VECTOR3 LENGTH ERROR IN vector3d_dot_0");
  vector2d_resize(x(1), 2, 2);
  // With both second levels at length 2, the difference moves to the innermost pair, 0 against 1,
  // and the trap comes from vector2d_dot.
  vectord_one_more(z(1)(2), 1.0);
  EXPECT_EQ(fatal_message([&] { vector3d_dot(x, z); }), "VECTOR2 LENGTH ERROR IN vector2d_dot_0");
  vector3d_free(z, 1);
  vector4d p{}, q{};
  vector4d_resize(p, 1, 1);
  EXPECT_EQ(fatal_message([&] { vector4d_divto(p, q); }),
            "VECTOR4 LENGTH ERROR IN vector4d_divto_0");
  // The trapped calls came back here through fatal_message, so the operands still hold their
  // blocks. y and q were never given any.
  for (vector2d* v : {&a, &b, &c, &shorter, &ragged}) vector2d_free(*v, 1);
  vector3d_free(x, 1);
  vector4d_free(p, 1);
}

TEST(Nested, CopiesGiveEachInnerVectorTheSourceLength) {
  vector2d src{}, dst{};
  build(src, {{1, 2, 3}, {4}});
  // The first inner vector must lengthen from 1 to 3, the second shorten from 4 to 1, and the
  // outer length drop from 3 to 2.
  build(dst, {{9}, {9, 9, 9, 9}, {9}});
  vector2d_copyto(dst, src);
  EXPECT_EQ(rows_of(dst), (std::vector<std::vector<double>>{{1, 2, 3}, {4}}));
  EXPECT_NE(dst(1).data, src(1).data);
  vector2d_free(src, 1);
  vector2d_resize(dst, 3, 3);  // the third record was left in place
  vector2d_free(dst, 1);

  vector2n n{}, m{};
  vector2n_resize(n, 2, 2);
  vectorn_one_more(n(1), 7);
  vectorn_one_more(n(2), 8);
  vector2n_copyto(m, n);
  // This fill also shows that m has its own blocks: m(2) must still read 8 afterwards.
  vector2n_copyto(n, 65535);
  EXPECT_EQ(elements(m(2)), (std::vector<uint16_t>{8}));
  EXPECT_EQ(elements(n(2)), (std::vector<uint16_t>{65535}));
  vector3n t{};
  vector3n_resize(t, 1, 1);
  vector2n_copyto(t(1), n);
  vector3n_copyto(t, 3);
  EXPECT_EQ(elements(t(1)(1)), (std::vector<uint16_t>{3}));
  vector2n_free(n, 1);
  vector2n_free(m, 1);
  vector3n_free(t, 1);

  vector2l l{};
  vector2l_resize(l, 1, 1);
  vectorl_one_more(l(1), -5);
  vector2l_copyto(l, 6);
  EXPECT_EQ(elements(l(1)), (std::vector<int32_t>{6}));
  vector2l_free(l, 1);

  vector2t bits{};
  vector2t_resize(bits, 2, 2);
  // Bits are held in 32-bit words. Bit 3 needs one word and bit 40 needs two, so filling with ones
  // counts 32 and 64.
  vectort_set_bit(bits(1), 3);
  vectort_set_bit(bits(2), 40);
  vector2t_copyto(bits, 1);
  EXPECT_EQ(vectort_count(bits(1)), 32);
  EXPECT_EQ(vectort_count(bits(2)), 64);
  vector2t_copyto(bits, 0);
  EXPECT_EQ(vectort_count(bits(2)), 0);
  EXPECT_EQ(printed([&](FILE* f) { vector2t_print(f, bits, "b"); }),
            "        b[1]\n    1 |          0\n        b[2]\n    1 |          0         0\n");
  vector2t_free(bits, 1);
}

TEST(Nested, ReferenceListsNeverOwnTheRecords) {
  const int64_t start = vem_xmem;
  vectord x{}, y{};
  vectord_one_more(x, 1);
  vectord_one_more(y, 2);
  vectorvd r{};
  vectorvd_resize(r, 4, 4);
  // Two blocks of ten doubles for x and y, then four list slots, each counted at rec_bytes.
  EXPECT_EQ(vem_xmem - start, 2 * 10 * 8 + 4 * rec_bytes);
  r(1) = &x;
  r(3) = &y;
  vectorvd_resize(r, 4, 8);
  EXPECT_EQ(r(1), &x);
  EXPECT_EQ(r(3), &y);
  // Entries 5 to 8 lie past the length of 4, so they are read through data. Growth has to null
  // them, because free with flag 1 follows the entries.
  for (int32_t i : {2, 4, 5, 6, 7, 8}) EXPECT_EQ(r.data[i - 1], nullptr) << i;
  // The print keeps its texts in module scratch records, which stay allocated.
  const int64_t before_print = vem_xmem;
  // A null entry prints like an empty vector, with its label and a bare row, so positions stay
  // visible.
  EXPECT_EQ(printed([&](FILE* f) { vectorvd_print(f, r, "r"); }),
            "        r[1]\n    1 |     1.000000\n        r[2]\n    1 | \n"
            "        r[3]\n    1 |     2.000000\n        r[4]\n    1 | \n");
  // Printing may add lasting scratch bytes; they are noted here and taken off in the final
  // balance.
  const int64_t scratch = vem_xmem - before_print;
  vectorvd_free(r, 0);
  EXPECT_EQ(elements(x), (std::vector<double>{1}));
  vectorvd_resize(r, 2, 2);
  r(1) = &x;
  r(2) = &y;
  vectorvd_free(r, 1);  // releases the blocks, the records stay with their owner
  // The free went through the pointers, so x and y themselves are reset and need no free of their
  // own.
  EXPECT_EQ(x.capacity, 0);
  EXPECT_EQ(y.length, 0);
  EXPECT_EQ(vem_xmem - scratch, start);
  EXPECT_EQ(fatal_message([&] {
              vectorvd_new(r, 0, 1);
              vectorvd_new(r, 0, 1);
            }),
            "NEW VECTORV ALREADY ALLOCATED IN vectorvd_new_0");
  vectorvd_free(r, 0);
}

// ---- The work-vector pool --------------------------------------------------------------

TEST(WorkPool, LendsTheFirstFreeSlotAndOverrunsWhenFull) {
  vector2d_pool pool{};
  // Length 0 with capacity 20: the length rises as slots are lent, and a request never adds
  // capacity.
  vector2d_resize(pool, 0, 20);
  vectord* w1 = &vector2d_get_work(pool, 5);
  vectord* w2 = &vector2d_get_work(pool, 5);
  vectord* w3 = &vector2d_get_work(pool, 5);
  EXPECT_EQ(w1, &pool(1));
  EXPECT_EQ(w2, &pool(2));
  EXPECT_EQ(w3, &pool(3));
  EXPECT_EQ(pool.length, 3);
  vector2d_free_work(*w2);
  // The returned slot 2 is taken before the untouched slot 4, as the search runs from the front.
  EXPECT_EQ(&vector2d_get_work(pool, 2), w2);
  // Seventeen more loans on top of the three held fill all 20 slots.
  for (int k = 4; k <= 20; ++k) vector2d_get_work(pool, 1);
  EXPECT_EQ(pool.length, 20);
  EXPECT_EQ(fatal_message([&] { vector2d_get_work(pool, 1); }),
            "WORKSPACE OVERRUN IN vector2d_get_work_0");
  EXPECT_EQ(pool.length, 20);
  vector2d_free(pool, 1);
}

TEST(WorkPool, AReloanKeepsTheBlockAndItsOldValues) {
  vector2d_pool pool{};
  vector2d_resize(pool, 0, 2);
  vectord& w = vector2d_get_work(pool, 100);
  for (int32_t i = 1; i <= 100; ++i) w(i) = i;
  const double* block = w.data;
  vector2d_free_work(w);
  vectord& again = vector2d_get_work(pool, 50);
  EXPECT_EQ(&again, &w);
  EXPECT_EQ(again.data, block);
  EXPECT_EQ(again.capacity, 100);
  EXPECT_EQ(again.length, 50);
  // Neither shrinking to 50 nor lending again clears the block, so a borrower must set its values
  // before reading them.
  EXPECT_EQ(again(50), 50);
  // A loan of length 0 is still free: the next request takes the same slot.
  vector2d_free_work(again);
  vectord& zero = vector2d_get_work(pool, 0);
  // Length doubles as the in-use mark, so two borrowers would share a slot if the first asked for
  // length 0.
  EXPECT_EQ(&vector2d_get_work(pool, 3), &zero);
  vector2d_free(pool, 1);
}

TEST(WorkPool, LoansSurviveGrowthOfThePool) {
  const int64_t start = vem_xmem;
  vector2d_pool pool{};
  vector2d_resize(pool, 0, 2);
  vectord& a = vector2d_get_work(pool, 3);
  vectord& b = vector2d_get_work(pool, 3);
  vectord_copyto(a, 1.0);
  vectord_copyto(b, 2.0);
  // Room for four more while both are out.
  vector2d_resize(pool, pool.length, pool.length + 4);
  EXPECT_EQ(pool.capacity, 6);
  vectord& c = vector2d_get_work(pool, 3);
  // The sum 1 + 2 = 3 is read through references taken before the growth, so growing must leave
  // lent records at their addresses.
  vectord_add(c, a, b);  // the loans taken before the growth are still the pool's slots
  EXPECT_EQ(elements(c), (std::vector<double>{3, 3, 3}));
  EXPECT_EQ(&pool(1), &a);
  EXPECT_EQ(&pool(2), &b);
  vector2d_free_work(a);
  EXPECT_EQ(&vector2d_get_work(pool, 1), &a);
  vector2d_resize(pool, 3, 6);  // enough room: nothing changes
  EXPECT_EQ(pool.capacity, 6);
  vector2d_free(pool, 1);
  EXPECT_EQ(vem_xmem, start);
}

TEST(WorkPool, FreeWithTheFlagReleasesEverySlotBlock) {
  const int64_t start = vem_xmem;
  vector2d_pool pool{};
  vector2d_resize(pool, 0, 20);
  for (int k = 0; k < 5; ++k) vector2d_get_work(pool, 10 + k);
  // A problem's sizes step sets the length back to 0; the slots keep their blocks.
  vector2d_resize(pool, 0, 20);
  // The balance below holds only if the free also reaches blocks from the loans made before the
  // length went back to 0.
  vector2d_get_work(pool, 4);
  vector2d_free(pool, 1);
  EXPECT_EQ(vem_xmem, start);
  EXPECT_EQ(pool.length, 0);
  EXPECT_EQ(pool.capacity, 0);
  vector2d_free(pool, 1);
  EXPECT_EQ(vem_xmem, start);
}

}  // namespace
