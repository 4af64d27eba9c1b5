// Split histories, the rotation of cell lists and the line-mesh operations.
#include <gtest/gtest.h>

#include <vector>

#include "mesh/mesh_fixture.h"
#include "mesh/refine1.h"

using namespace mfix;

namespace {

// Checks cell split histories, the rotation of a list and the refusal of line cells to split or
// merge. The history test works on a real cell, so appending, reading back, dropping the last
// entry and reusing the slot all act on one list. The rotation test compares whole lists, copied
// into vectors.
std::vector<int32_t> items(const vectorl& l) { return {l.data, l.data + l.length}; }

}  // namespace

TEST(Refine1, EntriesAppendHighAndLowFields) {
  mesh_holder m;
  const int32_t a = add_node(*m, 0, 0), b = add_node(*m, 1, 0), c = add_node(*m, 0, 1);
  const int32_t cell = add_cell(*m, basisfun_code::tri3, {a, b, c});
  refine1_log_split(*m, cell, 3, 2);
  ASSERT_EQ(m->cells(cell).split.length, 1);
  // The first argument fills the high four bits and the second the low four: 3 and 2 give 3 * 16 +
  // 2 = 0x32.
  EXPECT_EQ(m->cells(cell).split(1), 0x32);
  refine1_log_split(*m, cell, 1, 3);
  ASSERT_EQ(m->cells(cell).split.length, 2);
  EXPECT_EQ(m->cells(cell).split(2), 0x13);
  EXPECT_EQ(refine1_high(m->cells(cell)), 1);
  EXPECT_EQ(refine1_low(m->cells(cell)), 3);
  refine1_log_split(*m, cell, 15, 15);
  EXPECT_EQ(m->cells(cell).split(3), 0xff);
  refine1_unlog_split(m->cells(cell));
  EXPECT_EQ(m->cells(cell).split.length, 2);
  EXPECT_EQ(refine1_high(m->cells(cell)), 1);
  // A new cell in a reused slot starts with no history.
  meshes_delete_cell(*m, cell);
  EXPECT_EQ(m->cells.count, 0);
  const int32_t again = add_cell(*m, basisfun_code::tri3, {a, b, c});
  EXPECT_EQ(again, cell);
  EXPECT_EQ(m->cells(again).split.length, 0);
}

TEST(Refine1, RotationMovesTheFirstEntryToTheEnd) {
  vectorl l{};
  for (int32_t v : {7, 9, 4, 12}) vectorl_one_more(l, v);
  refine1_rotate(l);
  EXPECT_EQ(items(l), (std::vector<int32_t>{9, 4, 12, 7}));
  // Three more turns make four in all, the length of the list, which restores the start order.
  for (int i = 0; i < 3; ++i) refine1_rotate(l);
  EXPECT_EQ(items(l), (std::vector<int32_t>{7, 9, 4, 12}));
  vectorl one{};
  vectorl_one_more(one, 5);
  refine1_rotate(one);
  EXPECT_EQ(items(one), (std::vector<int32_t>{5}));
  vectorl none{};
  refine1_rotate(none);
  EXPECT_EQ(none.length, 0);
  vectorl_free(l);
  vectorl_free(one);
}

TEST(Refine1, LineMeshesAreNeitherSplitNorMerged) {
  mesh_holder m;
  const int32_t a = add_node(*m, 0, 0), b = add_node(*m, 1, 0);
  const int32_t cell = add_cell(*m, basisfun_code::lin2, {a, b});
  m->cells(cell).error = 5;
  // With a history recorded and an error of 5 under the threshold of 100, neither can be what
  // stops the merge below.
  refine1_log_split(*m, cell, 1, 2);
  vectorvd none{};
  const uint64_t changes = m->changes;
  refine1_subdivide1(*m, cell, uint8_t(basisfun_code::lin2), none, 1);
  EXPECT_EQ(refine1_mergecell1(*m, cell, uint8_t(basisfun_code::lin2), 100.0), 0);
  EXPECT_EQ(m->changes, changes);
  EXPECT_EQ(m->cells.count, 1);
  EXPECT_EQ(m->nodes.count, 2);
  EXPECT_EQ(m->cells(cell).split.length, 1);
  EXPECT_EQ(m->cells(cell).error, 5);
}
