// The driver rules that need no assembled system: the solver's iteration limit, the Newton
// step limit and the smooth clamp of the line search.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "assembly/sysdat.h"
#include "problem/pdedat.h"
#include "solve/cgsolve.h"
#include "solve/solvdat.h"

namespace {

sysdat system{};  // the assembly part of every record made here

// A problem record with its solve part.
struct solve_pde : pde {
  solvdat part{};
  solve_pde() { solv = &part; }
};

std::unique_ptr<solve_pde> with(uint16_t iterate, uint8_t method) {
  auto p = std::make_unique<solve_pde>();
  p->sys = &system;
  p->solv->opt.iterate = iterate;
  p->sys->opt.method[0] = method;
  return p;
}

}  // namespace

// ITERATE / divisor is 0 for ITERATE 1-3 on the quarter-limit first solve: never below 1.
TEST(Cgsolve, TheIterationLimitIsNeverZero) {
  struct row {
    uint16_t iterate;
    uint8_t method;
    uint16_t divisor, want, defaulted;
  };
  const row rows[] = {
      {0, sparsecg_orthomin, 4, 125, 500},    {0, sparsecg_orthomin, 1, 500, 500},
      {0, sparsecg_vandenberg, 4, 250, 1000}, {0, sparsecg_lanczos, 1, 500, 500},
      {3, sparsecg_orthomin, 4, 1, 3},        {1, sparsecg_orthomin, 4, 1, 1},
      {7, sparsecg_orthomin, 4, 1, 7},        {8, sparsecg_orthomin, 4, 2, 8},
  };
  for (const row& r : rows) {
    auto p = with(r.iterate, r.method);
    EXPECT_EQ(cgsolve_iteration_limit(p.get(), r.divisor), r.want) << r.iterate << "/" << r.divisor;
    EXPECT_EQ(p->solv->opt.iterate, r.defaulted) << "ITERATE keeps its default in the record";
  }
}

TEST(Cgsolve, TheNewtonStepLimitFollowsNewtonOrChangelim) {
  struct row {
    uint16_t newton;
    double changelim;
    uint16_t want;
  };
  for (const row& r : {row{0, 0.5, 24}, row{3, 0.5, 3}, row{0, 0.0, 20}, row{0, 2.0, 21},
                       row{0, 0.3, 26}, row{7, 0.0, 7}}) {
    auto p = with(0, sparsecg_orthomin);
    p->solv->opt.newton = r.newton;
    p->solv->opt.changelim = r.changelim;
    EXPECT_EQ(cgsolve_newton_limit(p.get()), r.want) << r.newton << " " << r.changelim;
  }
}

// d (1 + q) / (1 + q + q^2), q = |d| / C: the change itself for small steps, always below
// C in size (to rounding), tending to C for large ones, odd in d.
TEST(Cgsolve, TheClampKeepsEveryChangeBelowC) {
  const double C = 2.0;
  EXPECT_NEAR(cgsolve_clamped(1e-6, C), 1e-6, 1e-15);
  for (double d : {0.01, 0.5, 1.0, 2.0, 5.0, 1e3, 1e9}) {
    const double c = cgsolve_clamped(d, C);
    const double q = d / C;
    EXPECT_DOUBLE_EQ(c, d * (1 + q) / (1 + q + q * q)) << d;
    EXPECT_LE(c, C) << d;
    EXPECT_LE(c, d) << d;
    EXPECT_DOUBLE_EQ(cgsolve_clamped(-d, C), -c) << d;
  }
  EXPECT_NEAR(cgsolve_clamped(1e9, C), C, 1e-8);
}
