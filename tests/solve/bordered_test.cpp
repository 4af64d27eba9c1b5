// The bordered solve: systems whose last rows couple with every node and have no diagonal
// (SCALAR unknowns) or a diagonal of their own, solved against a known solution, and a
// singular border reported as a failed solve.
#include "solve/bordered.h"
#include "assembly/sysdat.h"

#include <cmath>
#include <vector>

#include "assembly/assembly_fixture.h"
#include "linalg/sparsecg.h"
#include "solve/solvdat.h"

namespace {

// The node block: the second-difference matrix 2 on the diagonal, -1 beside it, plus 1 on
// the diagonal (symmetric positive definite), then for each global unknown g the column
// border[g] in the node rows and the row border[g] with its own entries diag[g][h].
void bordered_matrix(sparsemx& m, int32_t n, const std::vector<std::vector<double>>& border,
                     const std::vector<std::vector<double>>& diag) {
  const int32_t k = static_cast<int32_t>(border.size());
  sparsemx_resize(m, n + k, n + k);
  for (int32_t i = 1; i <= n; ++i) {
    std::vector<std::pair<int32_t, double>> row;
    if (i > 1) row.emplace_back(i - 1, -1.0);
    row.emplace_back(i, 3.0);
    if (i < n) row.emplace_back(i + 1, -1.0);
    for (int32_t g = 0; g < k; ++g) row.emplace_back(n + g + 1, border[g][i - 1]);
    vectorld& r = m.row(i);
    vectorld_resize(r, static_cast<int32_t>(row.size()), static_cast<int32_t>(row.size()));
    for (size_t e = 0; e < row.size(); ++e) {
      r.indices[e] = row[e].first;
      r.values[e] = row[e].second;
    }
  }
  for (int32_t g = 0; g < k; ++g) {
    vectorld& r = m.row(n + g + 1);
    vectorld_resize(r, n + k, n + k);
    for (int32_t j = 1; j <= n; ++j) {
      r.indices[j - 1] = j;
      r.values[j - 1] = border[g][j - 1];
    }
    for (int32_t h = 0; h < k; ++h) {
      r.indices[n + h] = n + h + 1;
      r.values[n + h] = diag[g][h];
    }
  }
}

class Bordered : public AssemblyTest {
 protected:
  void SetUp() override {
    solvdat_register_part();
    AssemblyTest::SetUp();
    problem_->sys->opt.method[0] = sparsecg_orthomin;
    problem_->sys->opt.method[1] = sparsecg_diprecon;
  }
  void TearDown() override {
    bordered_free(problem_);
    sparsemx_free(m_, true);
    vectord_free(x_);
    vectord_free(b_);
    AssemblyTest::TearDown();
  }
  sparsemx m_{};
  vectord x_{}, b_{};
};

TEST_F(Bordered, GlobalUnknownsWithoutADiagonalAreSolvedExactly) {
  const int32_t n = 12;
  std::vector<double> ones(n, 1.0 / n), ramp(n);
  for (int32_t i = 0; i < n; ++i) ramp[i] = (i + 1.0) / n;
  struct row {
    const char* what;
    std::vector<std::vector<double>> border, diag;
  };
  const row rows[] = {
      {"one SCALAR, no diagonal", {ones}, {{0.0}}},
      {"two, no diagonals", {ones, ramp}, {{0.0, 0.0}, {0.0, 0.0}}},
      {"two, one with a diagonal", {ones, ramp}, {{0.0, 0.0}, {0.0, 0.5}}},
  };
  for (const row& r : rows) {
    bordered_matrix(m_, n, r.border, r.diag);
    const int32_t total = m_.length;
    vectord want{};
    vectord_resize(want, total, total);
    for (int32_t i = 1; i <= total; ++i)
      want(i) = std::sin(0.7 * i) + (i > n ? 2.0 * (i - n) : 0.0);
    vectord_resize(b_, total, total);
    sparsemx_mv(b_, m_, want);
    ASSERT_TRUE(bordered_form(problem_, m_, n, 1e-12, 500)) << r.what;
    const sparsecg_result res = bordered_solve(problem_, m_, x_, b_, 1e-12, 0.0, 500);
    EXPECT_EQ(res.status, sparsecg_converged) << r.what;
    ASSERT_EQ(x_.length, total) << r.what;
    for (int32_t i = 1; i <= total; ++i)
      EXPECT_NEAR(x_(i), want(i), 1e-9) << r.what << " entry " << i;
    vectord_free(want);
  }
}

TEST_F(Bordered, ASingularBorderIsAFailedSolve) {
  const int32_t n = 6;
  bordered_matrix(m_, n, {std::vector<double>(n, 0.0)}, {{0.0}});
  vectord_resize(b_, n + 1, n + 1);
  for (int32_t i = 1; i <= n + 1; ++i) b_(i) = 1.0;
  EXPECT_FALSE(bordered_form(problem_, m_, n, 1e-12, 500));
  const sparsecg_result res = bordered_solve(problem_, m_, x_, b_, 1e-12, 0.0, 500);
  EXPECT_EQ(res.status, sparsecg_breakdown);
  EXPECT_EQ(x_(n + 1), 0.0) << "the global unknown is left at 0";
}

}  // namespace
