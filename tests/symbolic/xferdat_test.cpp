// Tests of the transfer-data list: growth and shrinking, and freeing with the meshes.
#include <gtest/gtest.h>

#include "fake_mesh.h"
#include "runtime/vem_alloc.h"
#include "symbolic/xferdat.h"

namespace {

// Counts hook calls across the test; the test zeroes it before building its list.
int mesh_frees = 0;
// Only counts and clears the caller's pointer, because the meshes are locals of the test and must
// not be deleted.
void free_mesh(meshes*& m) {
  ++mesh_frees;
  m = nullptr;
}

TEST(TransferData, EntriesFreeTheirNamesMeshesAndValues) {
  // Baseline for the last memory check, taken before anything is allocated.
  const int64_t xmem = vem_xmem;
  xferdat empty{};
  xferdat_free(empty);
  EXPECT_EQ(empty.count, 0);
  EXPECT_EQ(empty.capacity, 0);

  xferdat_set_mesh_free(free_mesh);
  mesh_frees = 0;
  meshes a = fake::square(), b = fake::tetrahedron();
  xferdat list{};
  xferdat_resize(list, 2, 4);
  EXPECT_EQ(list.count, 2);
  EXPECT_EQ(list.capacity, 4);
  meshes* ms[] = {&a, &b};
  for (int32_t n = 1; n <= 2; ++n) {
    strings_copyto(list.at(n).file, n == 1 ? "first.xfr" : "second.xfr");
    list.at(n).mesh = ms[n - 1];
    list.at(n).locator = fake::locator;
    vector2d_resize(list.at(n).values, 2, 2);
    vectord_resize(list.at(n).values(2), 5, 5);
  }
  xferdat_resize(list, 1, 1);  // the second entry goes, with its mesh
  EXPECT_EQ(mesh_frees, 1);
  EXPECT_STREQ(strings_text(list.at(1).file), "first.xfr");
  EXPECT_EQ(list.at(1).values(2).length, 5);
  // Slot 2 held a mesh, locator and values before the shrink, so stale contents would show here.
  xferdat_resize(list, 2, 2);  // raised again: the new entry is empty
  EXPECT_EQ(list.at(2).mesh, nullptr);
  EXPECT_EQ(list.at(2).locator.find_cell, nullptr);
  EXPECT_EQ(list.at(2).values.length, 0);
  xferdat_free(list);
  // One call came from the shrink and one from entry 1; the re-added entry has a null mesh and
  // adds none.
  EXPECT_EQ(mesh_frees, 2);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.capacity, 0);
  EXPECT_EQ(vem_xmem, xmem);
  // The hook outlives the list, so it is cleared for later tests.
  xferdat_set_mesh_free(nullptr);
}

}  // namespace
