// The packed rows: every kernel gives the row-block kernel's result bit for bit, on random
// structurally symmetric matrices, the Poisson matrix, a band and a row with an appended
// column, and packing refuses what it cannot represent.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>

#include "linalg/sparsepack.h"
#include "linalg_fixture.h"

namespace {

std::vector<uint64_t> bits(const vectord& v) {
  std::vector<uint64_t> out;
  for (int32_t i = 0; i < v.length; ++i) out.push_back(std::bit_cast<uint64_t>(v.data[i]));
  return out;
}

struct Pack {
  sparsepack p{};
  ~Pack() { sparsepack_free(p); }
};
struct PackFactor {
  sparsepack_factor f{};
  ~PackFactor() { sparsepack_free(f); }
};

void fill(Vec& v, int32_t n, std::mt19937& gen) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  vectord_resize(v, n, n);
  for (int32_t i = 0; i < n; ++i) v.v.data[i] = u(gen);
}

// The products of m, and with `factored` the solves with its incomplete Cholesky factor,
// packed and by row blocks, compared bit for bit on random vectors.
void expect_same_as_rows(sparsemx& m, std::mt19937& gen, bool factored = true) {
  int32_t n = m.length;
  Vec x, w, y1, y2;
  fill(x, n, gen);
  fill(w, n, gen);
  fill(y2, n, gen);
  // Each pair writes y1 by row blocks and y2 packed, from x (or in place from y1 = y2 = x).
  auto same = [&](auto rows, auto packed, bool in_place = false) {
    if (in_place) {
      vectord_copyto(y1, x);
      vectord_copyto(y2, x);
    }
    rows(in_place ? y1 : x);
    packed(in_place ? y2 : x);
    EXPECT_EQ(bits(y1), bits(y2));
  };
  Pack pm;
  ASSERT_TRUE(sparsepack_pack(pm.p, m));
  same([&](vectord& b) { sparsemx_mv(y1, m, b); }, [&](vectord& b) { sparsepack_mv(y2, pm.p, b); });
  same([&](vectord& b) { sparsemx_mtv(y1, m, b); },
       [&](vectord& b) { sparsepack_mtv(y2, pm.p, b); });

  if (!factored) return;
  Sp l;
  sparsemx_copyto(l, m);
  ASSERT_TRUE(sparsemx_inchol_factor(l, n));
  PackFactor pf;
  ASSERT_TRUE(sparsepack_pack_factor(pf.f, l));
  for (bool in_place : {false, true}) {  // in place as the driver's start and finish use them
    same([&](vectord& b) { sparsemx_inchol_forward(y1, l, b); },
         [&](vectord& b) { sparsepack_forward(y2, pf.f, b); }, in_place);
    same([&](vectord& b) { sparsemx_inchol_back(y1, l, b); },
         [&](vectord& b) { sparsepack_back(y2, pf.f, b); }, in_place);
  }

  // d := r + beta d, then L^T t = d.
  const double beta = 0.3125;
  Vec d1, d2, t1, t2;
  vectord_resize(d1, n, n);
  vectord_copyto(d1, w);
  vectord_resize(d2, n, n);
  vectord_copyto(d2, w);
  vectord_resize(t1, n, n);
  vectord_resize(t2, n, n);
  for (int32_t i = 0; i < n; ++i) d1.v.data[i] = x.v.data[i] + beta * d1.v.data[i];
  sparsemx_inchol_back(t1, l, d1);
  sparsepack_update_back(t2, d2, x, beta, pf.f);
  EXPECT_EQ(bits(d1), bits(d2));
  EXPECT_EQ(bits(t1), bits(t2));

  // q := L^-1 M t and its sum against w.
  sparsemx_mv(y1, m, x);
  sparsemx_inchol_forward(y1, l, y1);
  double s1 = 0.0;
  for (int32_t i = 0; i < n; ++i) s1 += w.v.data[i] * y1.v.data[i];
  double s2 = sparsepack_mv_forward(y2, pm.p, x, pf.f, w);
  EXPECT_EQ(bits(y1), bits(y2));
  EXPECT_EQ(std::bit_cast<uint64_t>(s1), std::bit_cast<uint64_t>(s2));
}

}  // namespace

TEST(Sparsepack, RandomSymmetricMatricesAsByRows) {
  std::mt19937 gen(7);
  for (int reach : {1, 3, 12})
    for (double density : {0.3, 0.9}) {
      SCOPED_TRACE(testing::Message() << "reach " << reach << " density " << density);
      Sp m;
      build(m, random_matrix(gen, 60, reach, density, true));
      expect_same_as_rows(m, gen);
    }
}

TEST(Sparsepack, NonsymmetricAndConvectionMatricesAsByRows) {
  std::mt19937 gen(11);
  Sp a, b;
  build(a, random_matrix(gen, 50, 6, 0.6, false));
  expect_same_as_rows(a, gen, false);
  build(b, poisson(9, 3.0));
  expect_same_as_rows(b, gen, false);
}

TEST(Sparsepack, PoissonBandAndAppendedColumnAsByRows) {
  std::mt19937 gen(3);
  Sp m, band;
  build(m, poisson(10));
  expect_same_as_rows(m, gen);
  sparsemx_make_band(band, m, 9, nullptr);
  expect_same_as_rows(band, gen);
  // A column appended out of order ends its row; the products keep the row's order.
  sparsemx_storex(m, 5, 1, -0.25);
  sparsemx_storex(m, 1, 5, -0.25);
  expect_same_as_rows(m, gen, false);
}

TEST(Sparsepack, FactorWithoutAPivotEntryIsRefused) {
  Sp m;
  build(m, Dense{{4, 1, 0}, {1, 0, 0}, {0, 0, 2}});  // row 2 has no column from 2 on
  PackFactor pf;
  EXPECT_FALSE(sparsepack_pack_factor(pf.f, m));
  EXPECT_EQ(pf.f.lower.start, nullptr);
  EXPECT_EQ(pf.f.pivot, nullptr);
  Sp empty;
  Pack pm;
  ASSERT_TRUE(sparsepack_pack(pm.p, empty));
  EXPECT_EQ(pm.p.length, 0);
}
