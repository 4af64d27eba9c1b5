// The step controller's decisions and the minimum step, which need no assembled system.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "problem/pdedat.h"
#include "solve/timsolve.h"

// Each ratio decided on a fresh history with dt = DT = 0.01 and the preset growth 1.4.
TEST(Timsolve, EachRatioAcceptsOrCutsTheStep) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct row {
    double rho;
    bool plot_step, accepted;
    double want;
  } rows[] = {
      {3.0, false, true, 0.01 / std::sqrt(3.0)},  // accepted, dt / sqrt(rho) proposed
      {4.0, false, true, 0.005},                  // the largest ratio accepted
      {5.0, false, false, 0.005},                 // rejected, halved
      {10000.0, false, false, 0.005},
      {20000.0, false, false, 0.001},             // rejected, divided by 10
      {std::numeric_limits<double>::infinity(), false, false, 0.001},
      {nan, false, false, 0.001},                 // not a number: a rejection
      {0.5, true, true, 0.01},                    // a plot step keeps DT
      {1.0, false, true, 0.01},                   // mean ratio 1: DT stays
  };
  for (const row& r : rows) {
    timsolve_control c{};
    double DT = 0.01;
    EXPECT_EQ(timsolve_decide(c, r.rho, 0.01, DT, r.plot_step, 1.4), r.accepted) << r.rho;
    EXPECT_DOUBLE_EQ(DT, r.want) << r.rho;
  }
}

// Four steps with rho = 0.25 propose DT / sqrt(0.25) = 2 DT and take 1.4 DT (TGROWTH) each;
// a rejected ratio stays in the mean of the next decisions.
TEST(Timsolve, SmallRatiosGrowTheStepByTgrowth) {
  timsolve_control c{};
  double DT = 0.01;
  for (int k = 1; k <= 4; ++k) {
    const double before = DT;
    ASSERT_TRUE(timsolve_decide(c, 0.25, before, DT, false, 1.4));
    EXPECT_DOUBLE_EQ(DT, 1.4 * before) << "step " << k;
  }
  EXPECT_EQ(c.count, 4);
  ASSERT_FALSE(timsolve_decide(c, 16.0, DT, DT, false, 1.4));
  const double before = DT;
  // Mean of 0.25, 16, 0.25, 0.25 is above 1: DT stays.
  ASSERT_TRUE(timsolve_decide(c, 0.25, DT, DT, false, 1.4));
  EXPECT_DOUBLE_EQ(DT, before);
}

// The minimum step: the HALT step when larger, else a 1e-12 part of the span, else 64
// roundings of the larger of t and ENDTIME.
TEST(Timsolve, TheMinimumStepFollowsHaltSpanAndRounding) {
  auto p = std::make_unique<pde>();
  p->haltstep = -1.0;
  p->starttime = 0.0;
  p->endtime = 10.0;
  EXPECT_DOUBLE_EQ(timsolve_min_step(p.get(), 5.0), 1e-11);
  p->haltstep = 0.5;
  EXPECT_DOUBLE_EQ(timsolve_min_step(p.get(), 5.0), 0.5);
  p->haltstep = -1.0;
  p->starttime = 1e6;
  p->endtime = 1e6 + 1;
  const double t = 1e6 + 0.5;
  const double h = timsolve_min_step(p.get(), t);
  EXPECT_DOUBLE_EQ(h, 64 * std::numeric_limits<double>::epsilon() * (1e6 + 1));
  EXPECT_NE(t + h, t);
}
