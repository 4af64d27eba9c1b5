// Block maps: the global layout replicated from a node pattern for one and two variables,
// with and without a renumbering, and element blocks stored and added through the maps.
#include <gtest/gtest.h>

#include "linalg/bigmatx.h"
#include "linalg_fixture.h"

namespace {

struct Map {
  bigmatx map{};
  ~Map() { vector2l_free(map, 1); }
};

// The path 1 - 2 - 3 as a node pattern.
void path_pattern(sparsemx& p) { build(p, {{1, 1, 0}, {1, 1, 1}, {0, 1, 1}}); }

std::vector<int32_t> columns(const sparsemx& m, int32_t i) {
  std::vector<int32_t> c;
  for (int32_t k = 1; k <= m.row(i).length; ++k) c.push_back(m.row(i).index(k));
  return c;
}

}  // namespace

TEST(Bigmatx, OneVariableKeepsThePattern) {
  Sp pattern, big;
  path_pattern(pattern);
  Map m;
  vectorl none{};
  bigmatx_replicate(m.map, big, pattern, none, 1, 0);
  ASSERT_EQ(big.m.length, 3);
  for (int32_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(columns(big, i), columns(pattern, i));
    EXPECT_EQ(m.map(1)(i), i);
    for (int32_t k = 1; k <= big.m.row(i).length; ++k) EXPECT_EQ(big.m.row(i).value(k), 0.0);
  }
}

TEST(Bigmatx, TwoVariablesGiveNodeMajorRowsAndRoomForExtraColumns) {
  Sp pattern, big;
  path_pattern(pattern);
  Map m;
  vectorl none{};
  bigmatx_replicate(m.map, big, pattern, none, 2, 3);
  ASSERT_EQ(big.m.length, 6);
  EXPECT_EQ(columns(big, 3), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(columns(big, 4), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(columns(big, 1), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(big.m.row(1).capacity, 7);  // the extra entries are room, not entries
  EXPECT_EQ(m.map(1)(2), 3);
  EXPECT_EQ(m.map(2)(2), 4);
  // A constraint column appended by storex keeps the row ascending.
  sparsemx_storex(big, 1, 7, 1.0);
  EXPECT_EQ(columns(big, 1), (std::vector<int32_t>{1, 2, 3, 4, 7}));
  EXPECT_EQ(big.m.row(1).capacity, 7);
}

TEST(Bigmatx, RenumberedNodesMapToTheirPositionsRows) {
  // Node 3 at position 1, node 1 at 2, node 2 at 3; the pattern is in positions.
  Sp pattern, big;
  path_pattern(pattern);
  vectorl order{};
  vectorl_resize(order, 3, 3);
  order(1) = 3;
  order(2) = 1;
  order(3) = 2;
  for (int32_t nvar : {1, 2}) {
    Map m;
    bigmatx_replicate(m.map, big, pattern, order, nvar, 0);
    for (int32_t k = 1; k <= nvar; ++k) {
      EXPECT_EQ(m.map(k)(3), k);
      EXPECT_EQ(m.map(k)(1), nvar + k);
      EXPECT_EQ(m.map(k)(2), 2 * nvar + k);
    }
  }
  vectorl_free(order);
}

TEST(Bigmatx, BlocksAreStoredAndAddedAndAnAbsentEntryTraps) {
  Sp pattern, big, block;
  path_pattern(pattern);
  Map m;
  vectorl none{};
  bigmatx_replicate(m.map, big, pattern, none, 2, 0);
  build(block, {{1, 2, 0}, {3, 4, 5}, {0, 6, 7}});
  bigmatx_copyto(m.map, big, 2, 1, block);
  bigmatx_addto(m.map, big, 2, 1, block);
  EXPECT_EQ(sparsemx_fetch(big, 4, 3), 8.0);  // variable 2 at node 2, variable 1 at node 2
  EXPECT_EQ(sparsemx_fetch(big, 6, 5), 14.0);
  EXPECT_EQ(sparsemx_fetch(big, 3, 3), 0.0);
  Sp wide;
  build(wide, {{1, 0, 9}, {0, 1, 0}, {0, 0, 1}});
  EXPECT_EQ(fatal_message([&] { bigmatx_copyto(m.map, big, 1, 1, wide); }),
            "BLOCK ENTRY ABSENT AT ROW 1 COLUMN 5 IN bigmatx_copyto_0");
  EXPECT_EQ(fatal_message([&] { bigmatx_addto(m.map, big, 3, 1, block); }),
            "BLOCK ROW RANGE IN bigmatx_addto_0");
  EXPECT_EQ(fatal_message([&] { bigmatx_copyto(m.map, big, 1, 0, block); }),
            "BLOCK COLUMN RANGE IN bigmatx_copyto_0");
}
