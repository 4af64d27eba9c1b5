// The solver driver: every branch of method x preconditioner against known solutions of a
// Poisson and a convection-diffusion matrix, each way a solve ends, the refused branches,
// the debug report and the work-vector loans.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

#include "linalg/sparsecg.h"
#include "linalg_fixture.h"

namespace {

// A system M x = b with a known x, and the preconditioners the driver may ask for.
struct System {
  Sp m, p;
  Vec d, b;
  Band band;
  std::vector<double> exact;
  int32_t n;

  explicit System(const Dense& a) : n(static_cast<int32_t>(a.size())) {
    build(m, a);
    for (int32_t i = 0; i < n; ++i) exact.push_back(std::sin(0.37 * (i + 1)) + 0.5);
    std::vector<double> bs = dense_mv(a, exact);
    vectord_resize(b, n, n);
    for (int32_t i = 0; i < n; ++i) b.v.data[i] = bs[static_cast<size_t>(i)];
  }

  // Builds what the method set-up builds for the branch; false when it refuses.
  bool prepare(uint8_t method, uint8_t precon) {
    bool root = method == sparsecg_orthomin;
    switch (precon) {
      case sparsecg_diprecon: sparsemx_diag_dip(d, m, root); return true;
      case sparsecg_ataprecon: sparsemx_ata_dip(d, m, root); return true;
      case sparsecg_biprecon: return sparsemx_diag_bip(p, m, d, 1, n, root);
      case sparsecg_luprecon:
        sparsemx_copyto(p, m);
        return root ? sparsemx_inchol_factor(p, n) : sparsemx_inclu_factor(p, d);
      case sparsecg_bluprecon:
        if (root) {
          sparsemx_make_band(p, m, 9, nullptr);
          return sparsemx_inchol_factor(p, n);
        }
        sparsemx_make_band(band, m, 9, nullptr);
        return bandmxd_lu_factor(band);
      default: return true;
    }
  }

  sparsecg_result solve(Vec& x, Pool& pool, uint8_t method, uint8_t precon, double rel = 1e-10,
                        uint16_t maxit = 500, linsolve_monitor* monitor = nullptr,
                        bool packing = true) {
    const linsolve_settings settings{.method = method,
                                     .precon = precon,
                                     .rel = rel,
                                     .abs = 0.0,
                                     .maxit = maxit,
                                     .nunknowns = n,
                                     .packing = packing};
    return sparsecg_cg(x, m, p, b, d, band, pool.pool, settings, monitor);
  }
};

}  // namespace

// Solves a x = b for the known x through the branch, with the true residual and the error
// below what the tolerance rel = 1e-10 gives, and every loan given back.
static void expect_solved(const Dense& a, uint8_t method, uint8_t precon) {
  SCOPED_TRACE(testing::Message() << int(method) << "/" << int(precon));
  System s(a);
  ASSERT_TRUE(s.prepare(method, precon));
  Pool pool;
  Vec x;
  sparsecg_result r = s.solve(x, pool, method, precon);
  EXPECT_EQ(r.status, sparsecg_converged);
  EXPECT_LT(r.residual, 1e-6);
  EXPECT_LT(max_diff(x.values(), s.exact), 1e-5);
  EXPECT_GT(r.iterations, 12);
  EXPECT_TRUE(pool.all_free());
}

TEST(Sparsecg, EveryBranchSolvesPoisson) {
  for (uint8_t method : {sparsecg_orthomin, sparsecg_lanczos, sparsecg_vandenberg})
    for (uint8_t precon = 0; precon <= 6; ++precon)
      if (method != sparsecg_vandenberg || precon != sparsecg_luprecon)
        expect_solved(poisson(12), method, precon);
}

TEST(Sparsecg, BiconjugateAndNormalBranchesSolveConvectionDiffusion) {
  for (uint8_t method : {sparsecg_lanczos, sparsecg_vandenberg})
    for (uint8_t precon : {sparsecg_noprecon, sparsecg_diprecon, sparsecg_biprecon,
                           sparsecg_luprecon, sparsecg_bluprecon})
      if (method != sparsecg_vandenberg || precon != sparsecg_luprecon)
        expect_solved(poisson(10, 3.0), method, precon);
}

TEST(Sparsecg, NoConvergenceWithinFourTimesTheLimit) {
  System s(poisson(12));
  Pool pool;
  Vec x;
  for (uint16_t maxit : {uint16_t{1}, uint16_t{0}}) {  // 0 is taken as 1
    sparsecg_result r = s.solve(x, pool, sparsecg_orthomin, sparsecg_noprecon, 1e-14, maxit);
    EXPECT_EQ(r.status, sparsecg_no_convergence);
    EXPECT_EQ(r.iterations, 5);
    EXPECT_GT(r.residual, 1e-3);
  }
}

TEST(Sparsecg, BreakdownOnAZeroDenominator) {
  System s(Dense{{0, 1}, {1, 0}});
  vectord_copyto(s.b, 0.0);
  s.b.v(1) = 1.0;  // p.Mp = 0 and r.r = 1
  Pool pool;
  Vec x;
  for (uint8_t method : {sparsecg_orthomin, sparsecg_lanczos}) {
    debug_capture dbg;
    sparsecg_result r = s.solve(x, pool, method, sparsecg_noprecon);
    EXPECT_EQ(r.status, sparsecg_breakdown);
    EXPECT_EQ(r.iterations, 1);
    EXPECT_DOUBLE_EQ(r.residual, 1.0);
    EXPECT_EQ(x.values(), (std::vector<double>{0, 0}));
    expect_logged(dbg.text(), "CG END: breakdown after 1 iterations, true relative residual 1\n");
  }
  EXPECT_TRUE(pool.all_free());
}

TEST(Sparsecg, HaltRequestEndsAfterTheIteration) {
  System s(poisson(8));
  Pool pool;
  Vec x;
  Monitor monitor;
  monitor.halt = true;
  sparsecg_result r = s.solve(x, pool, sparsecg_orthomin, sparsecg_noprecon, 1e-10, 500, &monitor);
  EXPECT_EQ(r.status, sparsecg_halted);
  EXPECT_EQ(r.iterations, 1);
  // The branch's count and the convergence were shown, and are gone again.
  ASSERT_EQ(monitor.lines.size(), 2u);
  EXPECT_EQ(monitor.lines[0].title, "Orthomin");
  EXPECT_EQ(monitor.lines[0].value, 1);
  EXPECT_EQ(monitor.lines[1].title, "Convergence");
  EXPECT_EQ(monitor.live(), 0);
}

TEST(Sparsecg, ZeroRightHandSideEndsAfterOneIteration) {
  System s(poisson(5));
  vectord_copyto(s.b, 0.0);
  Pool pool;
  Vec x({3, 3});
  sparsecg_result r = s.solve(x, pool, sparsecg_orthomin, sparsecg_noprecon);
  EXPECT_EQ(r.status, sparsecg_converged);
  EXPECT_EQ(r.iterations, 1);
  EXPECT_EQ(r.norm, 0.0);
  EXPECT_EQ(r.residual, 0.0);
  EXPECT_EQ(x.values(), std::vector<double>(25, 0.0));
}

// A field held by one global row (a constraint: the field's mean is 1) whose right side sits
// in that row alone: the first step moves the multiplier only, the node unknowns not at all,
// and the iteration goes on to the solution.
TEST(Sparsecg, ARightSideInTheGlobalRowAloneIsNoBreakdown) {
  const int k = 4, nodes = k * k;
  Dense a = poisson(k);
  for (auto& row : a) row.push_back(-1.0 / nodes);
  a.emplace_back(static_cast<size_t>(nodes + 1), -1.0 / nodes);
  a[nodes][nodes] = 0.0;
  System s(a);
  vectord_copyto(s.b, 0.0);
  s.b.v(nodes + 1) = -1.0;
  sparsemx_storex(s.m, nodes + 1, nodes + 1, 0.0);  // the global row's zero diagonal, stored
  sparsemx_copyto(s.p, s.m);
  ASSERT_TRUE(sparsemx_inchol_factor(s.p, nodes));
  Pool pool;
  Vec x;
  const linsolve_settings settings{.method = sparsecg_orthomin,
                                   .precon = sparsecg_luprecon,
                                   .rel = 1e-12,
                                   .abs = 0.0,
                                   .maxit = 500,
                                   .nunknowns = nodes};
  const sparsecg_result r =
      sparsecg_cg(x, s.m, s.p, s.b, s.d, s.band, pool.pool, settings, nullptr);
  EXPECT_EQ(r.status, sparsecg_converged);
  EXPECT_LT(r.residual, 1e-9);
  double mean = 0.0;
  for (int32_t i = 1; i <= nodes; ++i) mean += x(i) / nodes;
  EXPECT_NEAR(mean, 1.0, 1e-9);
  EXPECT_TRUE(pool.all_free());
}

TEST(Sparsecg, ExactFirstStepStillRunsToTheThirteenth) {
  System s(Dense{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}});
  Pool pool;
  Vec x;
  debug_capture dbg;
  sparsecg_result r = s.solve(x, pool, sparsecg_orthomin, sparsecg_noprecon);
  EXPECT_EQ(r.status, sparsecg_converged);
  EXPECT_EQ(r.iterations, 13);
  EXPECT_LT(max_diff(x.values(), s.exact), 1e-15);
  std::string text = dbg.text();
  expect_logged(text, "CG (orthomin,noprecon,ono) rel=1e-10 abs=0  M.length=3  B.length=3\n");
  expect_logged(text, "ITERATION 13, RNORM=0, XNORM=");
  expect_logged(text, "Test: (0 <= ");
}

TEST(Sparsecg, RefusedBranchesAndTheDebugNames) {
  System s(poisson(4));
  Pool pool;
  Vec x;
  EXPECT_EQ(fatal_message([&] { s.solve(x, pool, sparsecg_filllu, sparsecg_diprecon); }),
            "Bad CG Method IN sparsecg_cg_0");
  EXPECT_EQ(fatal_message([&] { s.solve(x, pool, sparsecg_vandenberg, sparsecg_luprecon); }),
            "BAD CG METHOD IN sparsecg_cg_0");
  EXPECT_TRUE(pool.all_free());
  s.prepare(sparsecg_lanczos, sparsecg_diprecon);
  debug_capture dbg;
  s.solve(x, pool, sparsecg_lanczos, sparsecg_diprecon);
  expect_logged(dbg.text(), "CG (lanczos,diprecon,ldi)");
}

TEST(Sparsecg, StagnationMeasure) {
  for (int k = 1; k <= 12; ++k) sparsecg_asymptote(static_cast<uint16_t>(k), 1.0);
  EXPECT_EQ(sparsecg_asymptote(13, 1.0), 0.0);
  EXPECT_DOUBLE_EQ(sparsecg_mean(), 11.0 / 12.0);
  // One change of 12 among twelve: the root mean square is sqrt(144 / 12).
  EXPECT_DOUBLE_EQ(sparsecg_asymptote(14, 13.0), std::sqrt(12.0));
  EXPECT_EQ(sparsecg_asymptote(3, 5.0), 5.0);
}

// Runs the branch with packed rows and with row blocks: the same end, count, norm, true
// residual and solution, bit for bit. False when the branch's preconditioner is refused.
static bool expect_packing_invisible(System& s, uint8_t method, uint8_t precon, double rel,
                                     uint16_t maxit) {
  if (!s.prepare(method, precon)) return false;
  SCOPED_TRACE(testing::Message() << int(method) << "/" << int(precon) << " maxit " << maxit);
  Pool pool;
  Vec x1, x2;
  sparsecg_result rows = s.solve(x1, pool, method, precon, rel, maxit, nullptr, false);
  sparsecg_result packed = s.solve(x2, pool, method, precon, rel, maxit, nullptr, true);
  EXPECT_EQ(rows.status, packed.status);
  EXPECT_EQ(rows.iterations, packed.iterations);
  EXPECT_EQ(std::bit_cast<uint64_t>(rows.norm), std::bit_cast<uint64_t>(packed.norm));
  EXPECT_EQ(std::bit_cast<uint64_t>(rows.residual), std::bit_cast<uint64_t>(packed.residual));
  EXPECT_EQ(x1.values().size(), x2.values().size());
  for (int32_t i = 1; i <= x1.v.length; ++i)
    EXPECT_EQ(std::bit_cast<uint64_t>(x1(i)), std::bit_cast<uint64_t>(x2(i))) << "x(" << i << ")";
  EXPECT_TRUE(pool.all_free());
  return true;
}

TEST(Sparsecg, PackedRowsGiveTheRowBlockIteratesBitForBit) {
  EXPECT_TRUE(linsolve_settings{}.packing);
  std::mt19937 gen(5);
  const Dense matrices[] = {poisson(12), poisson(10, 3.0),
                            random_matrix(gen, 90, 11, 0.5, true, 0.3),
                            random_matrix(gen, 70, 8, 0.5, false)};
  int incomplete_cholesky = 0;
  for (const Dense& a : matrices) {
    System s(a);
    for (uint8_t method : {sparsecg_orthomin, sparsecg_lanczos, sparsecg_vandenberg})
      for (uint8_t precon = 0; precon <= 6; ++precon) {
        if (method == sparsecg_vandenberg && precon == sparsecg_luprecon) continue;
        bool cholesky = method == sparsecg_orthomin &&
                        (precon == sparsecg_luprecon || precon == sparsecg_bluprecon);
        if (expect_packing_invisible(s, method, precon, 1e-10, 500) && cholesky)
          ++incomplete_cholesky;
        // Stopped by the cap of 4 maxit, after the deferred direction update of the last step.
        if (cholesky) expect_packing_invisible(s, method, precon, 1e-14, 2);
      }
  }
  EXPECT_GE(incomplete_cholesky, 4);
}
