// Clipping of segments to a rectangle: the known cases in both precisions, and random
// segments checked against sampling and against the line they came from.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "geometry/clipping.h"

namespace {

const rectd unit{0, 0, 1, 1};
const rects unit_s{0, 0, 1, 1};

TEST(Clipping, KnownCasesInBothPrecisions) {
  struct {
    pointd p1, p2;
    uint8_t code;
    pointd q1, q2;  // the ends afterwards
  } table[] = {
      {{0.2, 0.3}, {0.8, 0.9}, 0, {0.2, 0.3}, {0.8, 0.9}},
      {{-2, 0.5}, {-1, 0.7}, 4, {-2, 0.5}, {-1, 0.7}},
      {{-1, 0.5}, {0.5, 0.5}, 1, {0, 0.5}, {0.5, 0.5}},
      {{-1, -1}, {2, 2}, 3, {0, 0}, {1, 1}},
      {{-1, 0.5}, {0.5, 3}, 4, {0, 0.5 + 2.5 / 1.5}, {0.5, 3}},  // rejected after the x step
      {{-0.5, 2}, {2, -0.5}, 3, {0.5, 1}, {1, 0.5}},
      {{0.5, 2}, {0.5, -1}, 3, {0.5, 1}, {0.5, 0}},
      {{0.5, 0.5}, {0.5, 7}, 2, {0.5, 0.5}, {0.5, 1}},
      {{0, 0}, {1, 1}, 0, {0, 0}, {1, 1}},  // bounds included
      {{2, 0.5}, {3, 5}, 4, {2, 0.5}, {3, 5}},
      {{0.2, 1.5}, {0.9, 1.1}, 4, {0.2, 1.5}, {0.9, 1.1}},
  };
  for (const auto& c : table) {
    pointd a = c.p1, b = c.p2;
    EXPECT_EQ(clipping_clipline(a, b, unit), c.code) << c.p1.x << "," << c.p1.y;
    EXPECT_DOUBLE_EQ(a.x, c.q1.x);
    EXPECT_DOUBLE_EQ(a.y, c.q1.y);
    EXPECT_DOUBLE_EQ(b.x, c.q2.x);
    EXPECT_DOUBLE_EQ(b.y, c.q2.y);
    points as{static_cast<float>(c.p1.x), static_cast<float>(c.p1.y)};
    points bs{static_cast<float>(c.p2.x), static_cast<float>(c.p2.y)};
    EXPECT_EQ(clipping_clipline(as, bs, unit_s), c.code);
    EXPECT_NEAR(as.x, c.q1.x, 1e-6);
    EXPECT_NEAR(as.y, c.q1.y, 1e-6);
    EXPECT_NEAR(bs.x, c.q2.x, 1e-6);
    EXPECT_NEAR(bs.y, c.q2.y, 1e-6);
  }
}

bool inside(const pointd& p, double slack = 0) {
  return p.x >= -slack && p.x <= 1 + slack && p.y >= -slack && p.y <= 1 + slack;
}

TEST(Clipping, RandomSegmentsAgreeWithSampling) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(-1.5, 2.5);
  int kept = 0, rejected = 0;
  for (int k = 0; k < 3000; ++k) {
    pointd p1{u(rng), u(rng)}, p2{u(rng), u(rng)};
    pointd a = p1, b = p2;
    uint8_t code = clipping_clipline(a, b, unit);
    int inside_samples = 0;
    const int n = 2000;
    for (int i = 0; i <= n; ++i) {
      double s = double(i) / n;
      inside_samples += inside({p1.x + s * (p2.x - p1.x), p1.y + s * (p2.y - p1.y)});
    }
    if (code == clipping_rejected) {
      ++rejected;
      EXPECT_EQ(inside_samples, 0) << k;
      continue;
    }
    ++kept;
    // The kept piece lies in the rectangle, on the original line, and holds every sample.
    EXPECT_TRUE(inside(a, 1e-12) && inside(b, 1e-12)) << k;
    double cross_a = (p2.x - p1.x) * (a.y - p1.y) - (p2.y - p1.y) * (a.x - p1.x);
    double cross_b = (p2.x - p1.x) * (b.y - p1.y) - (p2.y - p1.y) * (b.x - p1.x);
    EXPECT_NEAR(cross_a, 0, 1e-12);
    EXPECT_NEAR(cross_b, 0, 1e-12);
    EXPECT_EQ((code & 1) != 0, a.x != p1.x || a.y != p1.y);
    EXPECT_EQ((code & 2) != 0, b.x != p2.x || b.y != p2.y);
    double len = std::hypot(p2.x - p1.x, p2.y - p1.y);
    double piece = std::hypot(b.x - a.x, b.y - a.y);
    EXPECT_NEAR(piece, len * (inside_samples - 1) / n, 2.5 * len / n) << k;
  }
  EXPECT_GT(kept, 500);
  EXPECT_GT(rejected, 500);
}

TEST(Clipping, PolylinesAreVisibleWhenOneSegmentIs) {
  pointd_list l;
  EXPECT_FALSE(clipping_checkpolyline(l, unit));
  pointd_one_more(l, {0.5, 0.5});
  EXPECT_FALSE(clipping_checkpolyline(l, unit));  // one point, even inside
  pointd_free(l);
  for (pointd p : {pointd{-3, -1}, pointd{-2, -2}, pointd{3, -1}, pointd{4, 4}})
    pointd_one_more(l, p);
  EXPECT_FALSE(clipping_checkpolyline(l, unit));  // walks round the rectangle
  pointd_one_more(l, {0.5, 0.5});                 // ends inside it
  EXPECT_TRUE(clipping_checkpolyline(l, unit));
  EXPECT_EQ(l(5).x, 0.5);  // the list is left as it was
  EXPECT_EQ(l(4).x, 4);
  pointd_free(l);

  points_list s;
  points_one_more(s, {-1, 2});
  points_one_more(s, {2, 2});
  EXPECT_FALSE(clipping_checkpolyline(s, unit_s));
  points_one_more(s, {-1, -0.5});  // crosses it
  EXPECT_TRUE(clipping_checkpolyline(s, unit_s));
  points_free(s);
}

// Only the last segment of a long polyline reaches the rectangle: the walk counts past 16 bits.
TEST(Clipping, PolylineCheckWalksPastSixteenBits) {
  points_list s;
  const int32_t n = 70000;
  for (int32_t k = 1; k < n; ++k) points_one_more(s, {-5.0f - static_cast<float>(k % 2), 0.5f});
  EXPECT_FALSE(clipping_checkpolyline(s, unit_s));
  points_one_more(s, {0.5f, 0.5f});
  EXPECT_TRUE(clipping_checkpolyline(s, unit_s));
  points_free(s);
}

}  // namespace
