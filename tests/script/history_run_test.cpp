// A time-dependent script's history and summary from end to end: tests/scripts/history.pde
// parsed with every statement action installed, meshed, analysed, and then, in place of the
// time integration (no solver exists yet), given a known field u = (1 + x + 2y)(1 - t/2) at
// five times, each recorded as the integrator records it, through the solvers' service
// table. The plot driver then draws the plots in batch mode: the history's printed file
// holds the times and the values at its AT points, the summary's its report lines, and the
// plot file reads back whole. (The mesher refuses AT points outside the domain, so the
// recording of 0 outside the mesh is a unit test of the histories.)
#include <gmock/gmock.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "assembly/buildeq.h"
#include "mesh/mesher2.h"
#include "pipeline_fixture.h"
#include "plots/doplot.h"
#include "plots/history.h"
#include "plots/picture_fixture.h"
#include "plots/plot.h"
#include "plots/plotfile_fixture.h"
#include "solve/solvdat.h"

namespace {

double field(double x, double y, double t) { return (1 + x + 2 * y) * (1 - t / 2); }

std::string data_dir() {
  const char* data = std::getenv("QUORVEX_TEST_DATA");
  return data != nullptr ? data : "tests";
}

// The numbers of a printed block: the lines after the header line up to the next blank one.
std::vector<double> block_after(const std::string& text, const std::string& header) {
  std::vector<double> out;
  const size_t at = text.find(header);
  if (at == std::string::npos) return out;
  std::istringstream in(text.substr(at + header.size()));
  std::string line;
  std::getline(in, line);  // the rest of the header line
  while (std::getline(in, line) && !line.empty() && line[0] != '{') {
    std::istringstream numbers(line);
    for (double v; numbers >> v;) out.push_back(v);
  }
  return out;
}

class HistoryRun : public PipelineTest {
 protected:
  void SetUp() override {
    PipelineTest::SetUp();
    plot_register();
    run_.start();
    doplot_register();
  }
  void TearDown() override {
    run_.finish(problem_);
    doplot_kinds[plot_history] = doplot_kinds[plot_summary] = nullptr;
    buildeq_set_plot_builder(nullptr);
    PipelineTest::TearDown();
  }
  picture_run run_;
};

TEST_F(HistoryRun, TheScriptsHistoryAndSummaryArePrintedAndPlotted) {
  parse(read_file(data_dir() + "/scripts/history.pde"));
  plotdat& d = *problem_->plt;
  ASSERT_EQ(d.plots.count, 2);
  ASSERT_EQ(problem_->timedep, 1);
  const plot& summary = d.plots(1);
  const plot& history = d.plots(2);
  ASSERT_EQ(summary.kind, plot_summary);
  ASSERT_EQ(history.kind, plot_history);
  ASSERT_EQ(history.history_points.count, 2);
  problem_->basis = static_cast<uint8_t>(basisfun_code::tri3);
  ASSERT_EQ(mesher2_freshmesh(problem_, 1, 10), pdedat_state_analyse);
  ASSERT_EQ(buildeq_analyze_eq(problem_), pdedat_state_solve);
  ASSERT_EQ(history.compiled.length, 2) << "the analysis readies both expressions";

  // The time steps, each recorded as the integrator will record it.
  const meshes& m = *problem_->mesh;
  vector2d_resize(problem_->solution, 1, 1);
  vectord_resize(problem_->solution(1), m.nodes.count, m.nodes.count);
  const std::vector<double> times{0, 0.25, 0.5, 0.75, 1};
  for (double t : times) {
    problem_->time = t;
    for (int32_t n = 1; n <= m.nodes.count; ++n)
      problem_->solution(1)(n) = field(m.nodes(n).x, m.nodes(n).y, t);
    doplot_history_point(problem_, problem_->solution, t);
  }
  ++problem_->solv->cycle;
  for (int32_t i = 1; i <= d.plots.count; ++i) run_.give_window(d.plots(i));

  pdedat_batch_mode = 1;
  const std::string file = dir_ + "/main.pgx";
  plotfile_open(problem_, file);
  doplot_show_plots(problem_, d.list);
  const std::string out = plotfile_read_back(problem_, file);
  EXPECT_THAT(out, testing::HasSubstr("group 2: 1 'Totals'"));
  EXPECT_THAT(out, testing::HasSubstr("2 'HISTORY(u, 2*u)'"));
  EXPECT_THAT(out, testing::HasSubstr("\nend"));

  // The history: the times, then per expression and point the values.
  const std::string printed = read_file(dir_ + "/main.p02");
  EXPECT_THAT(printed, testing::HasSubstr("Title: HISTORY(u, 2*u)"));
  EXPECT_EQ(block_after(printed, " Time  5"), times);
  const double at[2][2] = {{0.5, 0.5}, {1.5, 0.25}};
  const char* headers[2] = {"AT (0.5,0.5) }", "AT (1.5,0.25) }"};
  for (int e = 1; e <= 2; ++e)
    for (int k = 0; k < 2; ++k) {
      const std::string header =
          std::string("DATA { Time : ") + (e == 1 ? "u " : "2*u ") + headers[k];
      const std::vector<double> v = block_after(printed, header);
      ASSERT_EQ(v.size(), times.size()) << header << "\n" << printed;
      for (size_t i = 0; i < times.size(); ++i) {
        const double want = e * field(at[k][0], at[k][1], times[i]);
        // The mesh finder gives the point's local coordinates to single precision.
        EXPECT_NEAR(v[i], want, 1e-7) << header << " at t = " << times[i];
      }
    }

  // The summary: its title and report lines.
  // A time-dependent problem counts its printed files; a history keeps one name.
  const std::string totals = read_file(dir_ + "/main.p01_1");
  EXPECT_THAT(totals, testing::HasSubstr("}\n Totals\n time= "));
  EXPECT_THAT(totals, testing::HasSubstr("\n twice K= "));
  EXPECT_THAT(totals, testing::EndsWith("\n cooling\n"));
  EXPECT_FALSE(picture_in(dir_, "_02").empty()) << "the history's picture of the batch run";
}

}  // namespace
