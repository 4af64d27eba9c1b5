// The plot pass of the equation builder, run by the analysis once the plot records have
// registered it: per-region trees of the plotted expressions and one tree per report.
#include "plots/plotbuild.h"

#include "assembly/assembly_fixture.h"
#include "assembly/buildeq.h"
#include "domain/regions.h"
#include "plots/plot.h"

namespace {

using namespace tb;
using O = trees_op;

// Connects the plot builder to the analysis and gives the problem plot tables to work on. The
// teardown frees those tables and unhooks the builder, so that later tests analyse without it.
class PlotBuild : public AssemblyTest {
 protected:
  void SetUp() override {
    AssemblyTest::SetUp();
    plot_register();
    if (problem_->plt == nullptr) problem_->plt = plotdat_new();  // unless the part is registered
  }
  void TearDown() override {
    plotdat_free(problem_->plt);
    buildeq_set_plot_builder(nullptr);
    AssemblyTest::TearDown();
  }
  // The reference lasts until another plot makes the table grow.
  plot& new_plot() { return problem_->plt->plots(plot_one_more(problem_->plt->plots)); }
};

TEST_F(PlotBuild, EveryBuiltRegionGetsEachExpressionAndReportsAreBuiltOnce) {
  for (int r = 1; r <= 3; ++r)
    regions_new_region(dom().regions, r == 2 ? regions_exclude : regions_include, 0, 0);
  // The analysis needs an equation to reach the solve state; div(grad(u)) + 1 is the one used
  // here.
  equation(1, add(op1(O::vdiv, op1(O::grad, var(1))), num(1)));
  plot& p = new_plot();
  trees_one_more(p.exprs, add(var(1), X()));
  // Adding 0 shows that the built tree is simplified: 2*(y+0) becomes 2*y, as 2+3 becomes 5 in the
  // report.
  trees_one_more(p.exprs, mul(num(2), add(Y(), num(0))));
  trees_one_more(p.reports, add(num(2), num(3)));
  trees_one_more(p.reports, nullptr);  // a bare string item
  EXPECT_EQ(buildeq_analyze_eq(problem_), pdedat_state_solve);
  ASSERT_EQ(p.compiled.length, 2);
  for (int e = 1; e <= 2; ++e) ASSERT_EQ(p.compiled[e].length, 3) << e;
  // Entries are indexed by region number, so region 3 stays at 3 although region 2 is excluded and
  // builds nothing.
  for (int r : {1, 3}) {
    EXPECT_EQ(text(p.compiled[1][r]), "u+x") << r;
    EXPECT_EQ(text(p.compiled[2][r]), "2*y") << r;
  }
  EXPECT_EQ(p.compiled[1][2], nullptr) << "an excluded region keeps an empty entry";
  EXPECT_EQ(p.compiled[2][2], nullptr);
  ASSERT_EQ(p.compiled_reports.length, 2);
  EXPECT_EQ(text(p.compiled_reports[1]), "5");
  EXPECT_EQ(p.compiled_reports[2], nullptr);
  EXPECT_EQ(text(p.exprs[1]), "u+x") << "the parsed tree is copied, not changed";
}

TEST_F(PlotBuild, ASecondAnalysisReplacesTheTreesOfTheFirst) {
  regions_new_region(dom().regions, regions_include, 0, 0);
  equation(1, add(op1(O::vdiv, op1(O::grad, var(1))), num(1)));
  plot& p = new_plot();
  trees_one_more(p.exprs, add(var(1), num(1)));
  buildeq_analyze_eq(problem_);
  // The first analysis sets the baseline. Trees added by the second without releasing the old ones
  // would raise the live count.
  const int64_t live = pool_.live;
  buildeq_analyze_eq(problem_);
  EXPECT_EQ(pool_.live, live) << "the trees of the first analysis are released";
  EXPECT_EQ(text(p.compiled[1][1]), "u+1");
}

}  // namespace
