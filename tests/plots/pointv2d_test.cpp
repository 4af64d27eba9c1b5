// Arrays of polylines: headers move on growth while the points stay, storage past a lowered
// count survives and is freed with the array, copies take the source's capacity.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "plots/pointv2d.h"
#include "runtime/vem_alloc.h"
#include "test_support.h"

namespace {

void fill(pointd_list& l, int n, double base) {
  for (int i = 0; i < n; ++i) pointd_one_more(l, pointd{base + i, -base});
}

TEST(PointArrays, StorageSurvivesShrinkingAndRegrowingTheCount) {
  const int64_t start = vem_xmem;
  pointv2d a;
  pointv2d_new(a, 3, 4);
  for (int k = 1; k <= 3; ++k) fill(a(k), 5 * k, 10.0 * k);
  const pointd* third = a(3).data;
  pointv2d_resize(a, 1, 2);  // a smaller capacity changes only the count
  EXPECT_EQ(a.count, 1);
  EXPECT_EQ(a.capacity, 4);
  pointv2d_resize(a, 3, 4);
  EXPECT_EQ(a(3).data, third);
  EXPECT_EQ(a(3).count, 15);
  EXPECT_EQ(a(3)(15).x, 44.0);
  pointv2d_resize(a, 2, 40);  // the block moves, the points do not
  EXPECT_EQ(a.capacity, 40);
  EXPECT_EQ(a(2)(10).x, 29.0);
  a.count = 3;
  EXPECT_EQ(a(3).data, third) << "headers up to the old count are moved";
  // The contour tracer keeps polylines past the count: freeing must reach them too.
  fill(a(40), 7, 1.0);
  a.count = 1;
  pointv2d_free(a, 1);
  EXPECT_EQ(a.capacity, 0);
  EXPECT_EQ(vem_xmem, start) << "every polyline up to the capacity is released";
}

TEST(PointArrays, FreeWithoutTheFlagReleasesOnlyTheHeaders) {
  const int64_t start = vem_xmem;
  pointv2d a;
  pointv2d_new(a, 1, 1);
  fill(a(1), 4, 0.0);
  pointd_list kept = a(1);
  pointv2d_free(a, 0);
  EXPECT_EQ(kept(4).x, 3.0);  // still owned by whoever took it
  pointd_free(kept);
  EXPECT_EQ(vem_xmem, start);
  pointv2d empty;
  pointv2d_free(empty, 1);  // capacity 0: left alone
  EXPECT_EQ(empty.data, nullptr);
}

TEST(PointArrays, CopyIntoAnEmptyArrayTakesTheSourceCapacity) {
  const int64_t start = vem_xmem;
  pointv3d src;
  pointv3d_new(src, 2, 9);
  pointv2d_new(src(2), 3, 5);
  fill(src(2)(3), 6, 2.0);
  pointv3d dst;
  pointv3d_copyto(dst, src);
  EXPECT_EQ(dst.count, 2);
  EXPECT_EQ(dst.capacity, 9);
  EXPECT_EQ(dst(2).count, 3);
  EXPECT_EQ(dst(2).capacity, 5);
  ASSERT_EQ(dst(2)(3).count, 6);
  EXPECT_NE(dst(2)(3).data, src(2)(3).data) << "a deep copy";
  EXPECT_EQ(dst(2)(3)(6).x, 7.0);
  pointv3d_free(src, 1);
  pointv3d_free(dst, 1);
  EXPECT_EQ(vem_xmem, start);
}

TEST(PointArrays, PrintNamesEveryPolylineByItsIndex) {
  pointv2d a;
  pointv2d_new(a, 3, 3);
  for (int k = 1; k <= 3; ++k) fill(a(k), 1, k);
  char* buf = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&buf, &size);
  pointv2d_print(out, a, "level");
  std::fclose(out);
  const std::string text(buf, size);
  std::free(buf);
  size_t p1 = text.find("level[1]"), p2 = text.find("level[2]"), p3 = text.find("level[3]");
  EXPECT_NE(p1, std::string::npos);
  EXPECT_LT(p1, p2);
  EXPECT_LT(p2, p3);
  EXPECT_EQ(text.find("level[4]"), std::string::npos);
  pointv2d_free(a, 1);
}

TEST(PointArrays, NewOnAHeldArrayStops) {
  pointv2d a;
  pointv2d_new(a, 0, 2);
  EXPECT_EQ(fatal_message([&] { pointv2d_new(a, 0, 2); }),
            "NEW VECTOR2 ALREADY ALLOCATED IN pointv2d_new_0");
  pointv2d_free(a, 1);
  pointv3d b;
  pointv3d_new(b, 1, 2);
  EXPECT_EQ(fatal_message([&] { pointv3d_new(b, 1, 2); }),
            "NEW VECTOR3 ALREADY ALLOCATED IN pointv3d_new_0");
  pointv3d_free(b, 1);
}

}  // namespace
