// The step controller's decisions, the local error estimates and the minimum step, which need
// no assembled system.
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
      {20000.0, false, false, 0.001},  // rejected, divided by 10
      {std::numeric_limits<double>::infinity(), false, false, 0.001},
      {nan, false, false, 0.001},  // not a number: a rejection
      {0.5, true, true, 0.01},     // a plot step keeps DT
      {1.0, false, true, 0.01},    // mean ratio 1: DT stays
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

// The theta scheme on u' = -u from u = 1, three steps of 0.9 h, 1.1 h and h: the last step's
// own error is u_n (exp(-h) - R(h)) with R(h) = (1 - (1 - theta) h) / (1 + theta h). Its
// estimates from the levels the run holds: |theta - 1/2| h^2 |u''| for theta 2/3 and 1, the
// third-order term for 1/2; each within a tenth of the true error, and falling as h^2 and
// h^3 with the steps. Before the first step u'' comes from the initial derivative.
TEST(Timsolve, TheLocalErrorEstimatesFollowTheStepsOwnError) {
  const auto R = [](double theta, double h) { return (1 - (1 - theta) * h) / (1 + theta * h); };
  for (const double theta : {0.5, 2.0 / 3.0, 1.0}) {
    double at[2];
    for (int k = 0; k < 2; ++k) {
      const double h = k == 0 ? 0.02 : 0.01;
      const double steps[3] = {0.9 * h, 1.1 * h, h};
      double t[4] = {0, 0, 0, 0}, u[4] = {1, 0, 0, 0};
      for (int i = 1; i <= 3; ++i) {
        t[i] = t[i - 1] + steps[i - 1];
        u[i] = u[i - 1] * R(theta, steps[i - 1]);
      }
      const double own = std::fabs(u[2] * (std::exp(-h) - R(theta, h)));
      const double estimate =
          theta == 0.5 ? timsolve_third_term(t, u)
                       : std::fabs(theta - 0.5) * h * h *
                             std::fabs(timsolve_second_derivative(theta, t, u, 0.0, false));
      EXPECT_NEAR(estimate / own, 1.0, 0.1) << "theta " << theta << " h " << h;
      at[k] = estimate;
    }
    EXPECT_NEAR(at[0] / at[1], theta == 0.5 ? 8.0 : 4.0, 0.25) << "theta " << theta;
    // The first step, from u(0) = 1 with u'(0) = -1.
    const double h = 0.01;
    const double t[4] = {0, 0, 0, h}, u[4] = {1, 1, 1, R(theta, h)};
    const double curvature = timsolve_second_derivative(theta, t, u, -1.0, true);
    EXPECT_NEAR(curvature, 1.0, 0.02) << "u'' = 1 at t = 0, theta " << theta;
  }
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
