// The plot driver: the groups its passes write into the plot file (read back by an
// independent reader of the format), halts and errors inside a group, the monitor pacing,
// the range record, the label texts and the pictures of batch runs.
#include "plots/doplot.h"
#include "assembly/sysdat.h"
#include "graphics/windat.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <cstdio>
#include <vector>

#include "graphics/cairo_fixture.h"
#include "graphics/gfx_fixture.h"
#include "graphics/gfxfont.h"
#include "graphics/gfxframe.h"
#include "plotfile_fixture.h"
#include "plots/exporter.h"
#include "plots/plot.h"
#include "raise_capture.h"
#include "solve/solvdat.h"
#include "symbolic/symdat.h"
#include "symbolic/tree_build.h"
#include "test_support.h"
#include "windows_part.h"

namespace {

// What the drawn kind saw, per call.
struct seen_plot {
  uint16_t index, mode, slot, window;
  // Copies of range[0] and range[2] taken on entry, so a test sees the ends the driver handed over
  // and not what a drawing made of them.
  double low, high;
  bool print_only;
};
std::vector<seen_plot>& seen() {
  static std::vector<seen_plot> s;
  return s;
}
// The problem's pad.halt points here, so the kind can halt a pass from inside a drawing call. It
// stays set until a test or SetUp clears it, and a test that wants another full pass must reset it
// first.
uint8_t halt_flag;
size_t halt_after;  // set the halt flag at this call (0: never)
size_t fail_at;     // raise an execution error at this call (0: never)

// Stands in for the real contour drawing. The call is recorded before anything else, so halt_after
// and fail_at count the current call too, from the last clear and not from the start of a pass. A
// failing call raises before it draws; a halting call has already drawn its line, so its entry is
// complete.
void contour_kind(doplot_job& job) {
  seen().push_back({job.p->index, job.mode, job.slot, job.window, job.p->range[0], job.p->range[2],
                    job.print_only});
  if (seen().size() == fail_at) pdedat_exec_err(job.problem, "stop here");
  if (!job.print_only) gfx_drawline(job.plotview, 0, 0, 1, 1);
  if (seen().size() == halt_after) halt_flag = 1;
}

// Time moves just when a test assigns it, so a drawing pass takes zero time on this clock.
uint32_t clock_now;
uint32_t test_clock() { return clock_now; }

class Driver : public GfxTest {
 protected:
  void SetUp() override {
    gfxfont2_register();  // the built-in fonts stay for the whole run
    symdat_register();
    plot_register_part();
    // The problem table keeps its records for the whole run: one is made before the count.
    register_windows_part();
    sysdat_register_part();
    solvdat_register_part();
    pdedat_free_pde(pdedat_new_pde("warm.pde"));
    GfxTest::SetUp();
    register_windows_part();
    sysdat_register_part();
    solvdat_register_part();
    problem_ = pdedat_new_pde((dir_.path() + "/heat.pde").c_str());
    strings_copyto(problem_->title, "Heat");
    // Must be set before a pass is run, as this pointer is how halt_flag reaches the driver.
    problem_->win->pad.halt = &halt_flag;
    halt_flag = 0;
    halt_after = fail_at = 0;
    seen().clear();
    saved_app_ = doplot_app;
    // Groups go to the plot file through this one hook; the other three stay null. The table is
    // global, hence the copy in saved_app_ that TearDown puts back.
    doplot_app = doplot_app_hooks{plotfile_put_group, nullptr, nullptr, nullptr};
    doplot_kinds[plot_contour] = contour_kind;
    doplot_clock = test_clock;
  }
  void TearDown() override {
    // Tests that never open a plot file, or have closed it by now, must not close it here; the
    // state tells them apart.
    if (problem_->plt->plotfile.state == filio_putting) filio_close_put(&problem_->plt->plotfile);
    // The problem goes before the pool, because its plots can still point at trees that a test
    // built while the pool's scope was in force.
    pdedat_free_pde(problem_);
    trees_pool_release(&pool_);
    doplot_kinds[plot_contour] = nullptr;
    doplot_app = saved_app_;
    pdedat_batch_mode = 0;
    GfxTest::TearDown();
  }
  std::string path() const { return dir_.path() + "/heat.pgx"; }
  void open_file() { plotfile_open(problem_, path()); }
  // n contour plots in the plot list, each with its window (per mode when there are modes).
  void plots(uint16_t n, uint16_t modes = 0) {
    problem_->solv->opt.modes = modes;
    problem_->eigen = modes > 0 ? 1 : 0;
    problem_->plt->nplots = n;
    plotdat& d = *problem_->plt;
    for (uint16_t i = 1; i <= n; ++i) {
      // The record is fetched through the index that the append returns, and the reference is used
      // for this plot alone, not kept over the next append.
      plot& p = d.plots(plot_one_more(d.plots));
      p.index = i;
      p.kind = plot_contour;
      std::string title = "CONTOUR(u" + std::to_string(i) + ")";
      strings_copyto(p.title, title.c_str());
      vectorn_one_more(d.list, i);
      if (modes == 0) {
        views(p.window, p.plot_view, p.label_view);
        continue;
      }
      // One row per mode, with the window, its plot view and its label view in columns 1 to 3.
      // Without modes the plot's own three fields hold them instead.
      matrixn_new(p.mode_views, static_cast<int32_t>(modes), 3);
      for (uint16_t m = 1; m <= modes; ++m) {
        uint16_t w, pv, lv;
        views(w, pv, lv);
        p.mode_views(m, 1) = static_cast<int16_t>(w);
        p.mode_views(m, 2) = static_cast<int16_t>(pv);
        p.mode_views(m, 3) = static_cast<int16_t>(lv);
      }
    }
    // The eigenvalue window is made after the plot windows. Mode m gets the value 2.5 m, so two
    // modes have 2.5 and 5.
    if (modes > 0) {
      problem_->win->eigwin = gfxframe_window(klass, "Eigenvalues");
      for (uint16_t m = 1; m <= modes; ++m) vectord_one_more(problem_->eigenvalues, 2.5 * m);
    }
  }
  // Relies on the frame window's two child views taking the numbers right after its own: window 4
  // would have plot view 5 and label view 6.
  void views(uint16_t& w, uint16_t& pv, uint16_t& lv) {
    w = gfxframe_window(klass, "plot");
    pv = static_cast<uint16_t>(w + 1);
    lv = static_cast<uint16_t>(w + 2);
  }
  std::string read_back() { return plotfile_read_back(problem_, path()); }
  // Packs plot and mode into one number, so 21 is plot 2 in mode 1. This stays unambiguous for
  // modes below 10.
  std::vector<uint16_t> slots_seen() const {
    std::vector<uint16_t> s;
    for (const seen_plot& x : seen()) s.push_back(static_cast<uint16_t>(x.index * 10 + x.mode));
    return s;
  }

  scratch_dir dir_{"doplot"};
  trees_pool pool_{};
  trees_pool_scope scope_{&pool_};
  pde* problem_ = nullptr;
  doplot_app_hooks saved_app_{};
};

TEST_F(Driver, TwoModesOfThreePlotsWriteTheEigenvaluesThenEachModeInTurn) {
  plots(3, 2);
  open_file();
  doplot_show_plots(problem_, problem_->plt->list);
  EXPECT_EQ(slots_seen(), (std::vector<uint16_t>{11, 21, 31, 12, 22, 32}));
  // Entries are numbered by plot first and mode second, (plot - 1) * modes + mode, while drawing
  // runs mode by mode. Plot 2 in mode 1 is therefore entry 3, written before plot 1 in mode 2,
  // which is entry 2. The eigenvalue list follows the plots as 3 * 2 + 1 = 7.
  EXPECT_EQ(read_back(),
            "header 3 2 0\n"
            "group 7: 7 'Eigenvalues:' 3/9, 1 'CONTOUR(u1)' 3/2, 3 'CONTOUR(u2)' 3/2, "
            "5 'CONTOUR(u3)' 3/2, 2 'CONTOUR(u1)' 3/2, 4 'CONTOUR(u2)' 3/2, "
            "6 'CONTOUR(u3)' 3/2\n"
            "end\n");
  EXPECT_EQ(problem_->mode, 2) << "the current mode is the last drawn";
}

TEST_F(Driver, AHaltClosesTheGroupWithTheEntriesWrittenAndLaterGroupsStillRead) {
  plots(3);
  open_file();
  halt_after = 2;
  doplot_show_plots(problem_, problem_->plt->list);
  EXPECT_EQ(seen().size(), 2u);
  halt_flag = 0;
  halt_after = 0;
  doplot_show_plots(problem_, problem_->plt->list);
  const std::string out = read_back();
  // The count in the group line has to be the two entries really written, not the three planned,
  // or a reader would run past the end of the group.
  EXPECT_NE(out.find("group 2: 1 'CONTOUR(u1)'"), std::string::npos) << out;
  // The leading newline checks that this group starts a line of its own, so the shortened group
  // before it was read to its proper end.
  EXPECT_NE(out.find("\ngroup 3: 1 'CONTOUR(u1)'"), std::string::npos) << out;
  EXPECT_EQ(out.substr(out.size() - 4), "end\n") << out;
}

TEST_F(Driver, AnErrorInsideAGroupCutsTheFileBackToItsLastCompleteGroup) {
  plots(3);
  open_file();
  doplot_show_plots(problem_, problem_->plt->list);
  // Puts the first group out to the file before its end is noted. After the error both the write
  // position and the size on disk are compared with this number.
  filio_put_buffer(&problem_->plt->plotfile);
  const int64_t complete = filio_get_file_pos(&problem_->plt->plotfile);
  fail_at = 5;  // the second plot of the second pass
  EXPECT_EQ(raise_capture_run([&] { doplot_show_plots(problem_, problem_->plt->list); }),
            vem_code_reported);
  EXPECT_EQ(raise_capture::last().message, "stop here");
  EXPECT_EQ(filio_get_file_pos(&problem_->plt->plotfile), complete);
  struct stat st {};
  ASSERT_EQ(::stat(path().c_str(), &st), 0);
  EXPECT_EQ(st.st_size, complete);
  fail_at = 0;
  doplot_show_plots(problem_, problem_->plt->list);  // the file goes on from there
  const std::string out = read_back();
  EXPECT_EQ(out.find("garbled"), std::string::npos) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 4) << out;  // header, 2 groups, end
}

TEST_F(Driver, APrintOnlyPlotDrawsNothingButItsClearedWindowIsWritten) {
  plots(1);
  problem_->plt->plots(1).flags |= plot_flag_print_only;
  doplot_kinds[plot_contour] = nullptr;  // the placeholder path
  open_file();
  doplot_show_plots(problem_, problem_->plt->list);
  EXPECT_EQ(read_back(), "header 1 0 0\ngroup 1: 1 'CONTOUR(u1)' 3/0\nend\n")
      << "the cleared window and its two views, empty";
  doplot_kinds[plot_contour] = contour_kind;
  doplot_show_plots(problem_, problem_->plt->list);
  // The first pass ran with no kind registered, so the single call recorded here belongs to the
  // second pass.
  ASSERT_EQ(seen().size(), 1u);
  EXPECT_TRUE(seen()[0].print_only) << "the kind still computes and exports";
}

TEST_F(Driver, MonitorsWaitForTheirIntervalUnlessBusy) {
  plots(2);
  vectorn monitors{};
  vectorn_one_more(monitors, 1);
  vectorn_one_more(monitors, 2);
  problem_->solv->lastmonitor = 1000;
  clock_now = 1200;
  // Only 1200 - 1000 = 200 of the 500 have passed, so nothing is drawn and lastmonitor keeps its
  // old value.
  EXPECT_EQ(doplot_show_monitors(problem_, monitors, 500), 0);
  EXPECT_TRUE(seen().empty());
  EXPECT_EQ(problem_->solv->lastmonitor, 1000u);
  problem_->plt->opt.busymon = 1;
  EXPECT_EQ(doplot_show_monitors(problem_, monitors, 500), 0) << "no time passed on this clock";
  EXPECT_EQ(seen().size(), 2u);
  EXPECT_EQ(problem_->solv->lastmonitor, 1200u);
  problem_->plt->opt.busymon = 0;
  // Now 1800 - 1200 = 600 exceeds the interval, so the pass runs without busymon. Two calls are on
  // record already, which makes the first plot of this pass call 3, the one that halts; the second
  // plot is not reached.
  clock_now = 1800;
  halt_after = 3;
  EXPECT_EQ(doplot_show_monitors(problem_, monitors, 500), 0) << "a halted pass";
  EXPECT_EQ(seen().size(), 3u);
  vectorn empty{};
  problem_->plt->opt.busymon = 1;
  EXPECT_EQ(doplot_show_monitors(problem_, empty, 0), 0);
  vectorn_free(monitors);
}

TEST_F(Driver, APlotWithoutRangeEntersTheDrawingWithTheWidestEnds) {
  plots(2);
  plot& p2 = problem_->plt->plots(2);
  p2.range_low = tb::num(-2);
  // An expression, not a constant, so the end has to be evaluated: 2 + 3 gives the 5 expected
  // below.
  p2.range_high = tb::add(tb::num(2), tb::num(3));
  doplot_show_plots(problem_, problem_->plt->list);
  ASSERT_EQ(seen().size(), 2u);
  // The ends start inverted, low above high, so that the first value met replaces both when the
  // range is gathered as a minimum and a maximum.
  EXPECT_EQ(seen()[0].low, 1e300);
  EXPECT_EQ(seen()[0].high, -1e300);
  EXPECT_EQ(seen()[1].low, -2);
  EXPECT_EQ(seen()[1].high, 5);
}

TEST_F(Driver, APlotDomainNumberBeyondTheTableIsAnExecutionError) {
  plots(1);
  plot& p = problem_->plt->plots(1);
  // The number is one past the table on each turn: 1 against an empty table, whose message reads
  // "expected 1 to 0", then 2 against one record. The append at the end of the turn makes the
  // number just refused valid, which the call after the loop confirms for 2.
  for (uint16_t n = 1; n <= 2; ++n) {
    p.domain = n;
    EXPECT_EQ(raise_capture_run([&] { doplot_do_plot(problem_, 1, 1, 0); }), vem_code_reported)
        << n;
    EXPECT_EQ(raise_capture::last().message, "BAD MESH NUMBER " + std::to_string(n) +
                                                 " in plot 1: expected 1 to " +
                                                 std::to_string(n - 1));
    plot_one_more(problem_->plt->domains);  // the table now holds n records
  }
  p.domain = 2;
  EXPECT_EQ(raise_capture_run([&] { doplot_do_plot(problem_, 1, 1, 0); }), 0);
}

TEST_F(Driver, TheDetailLineNamesModeStageReportsAndIntegrals) {
  plots(1);
  plot& p = problem_->plt->plots(1);
  strings d{};
  doplot_detail_line(problem_, p, 1, 1, d);
  EXPECT_STREQ(strings_text(d), "");
  // Mode 2 selects the second eigenvalue, 12.3456789, shown as 12.3457. With mode and stages at 0,
  // as in the call above, neither part appears.
  problem_->mode = 2;
  vectord_one_more(problem_->eigenvalues, 1.0);
  vectord_one_more(problem_->eigenvalues, 12.3456789);
  problem_->stages = 3;
  problem_->stage = 2;
  strings label{};
  for (const char* text : {"area", "note"}) {
    strings_copyto(label, text);
    strings_one_more(p.report_labels, label);
  }
  strings_free(label);
  trees_one_more(p.compiled_reports, tb::divide(tb::num(1), tb::num(3)));
  // A null tree is a report without a value: its label is printed alone, as "note" in the expected
  // line.
  trees_one_more(p.compiled_reports, nullptr);
  p.flags |= plot_flag_integrate;
  vector2d_resize(p.integrals, 1, 1);
  vectord_one_more(p.integrals(1), 0.5);
  doplot_detail_line(problem_, p, 1, 1, d);
  EXPECT_STREQ(strings_text(d),
               "Mode 2  Lambda=12.3457  Stage 2  area= 0.33333333  note  Integral= 0.5 ");
  doplot_detail_line(problem_, p, 1, 0, d);
  EXPECT_STREQ(strings_text(d), "Mode 2  Lambda=12.3457  Stage 2  Integral= 0.5 ") << "no reports";
  // With a second integral the labels change from a plain "Integral=" to "Integral(a)=" and
  // "Integral(b)=".
  vectord_one_more(p.integrals(1), -1.25);
  problem_->mode = 0;
  problem_->stages = 0;
  doplot_detail_line(problem_, p, 1, 0, d);
  EXPECT_STREQ(strings_text(d), "Integral(a)= 0.5 Integral(b)= -1.25 ");
  strings_free(d);
}

TEST_F(Driver, ABatchRunWritesAPictureOfEveryEntry) {
  cairodev_install();
  pdedat_batch_mode = 1;
  plots(2);
  // A staged problem has the stage in its picture names: plot 2 at stage 1 gives heat_02_1.png.
  problem_->stages = 2;
  problem_->stage = 1;
  open_file();
  doplot_show_plots(problem_, problem_->plt->list);
  for (const char* name : {"heat_01_1.png", "heat_02_1.png"}) {
    picture pic(dir_.path() + "/" + name);
    ASSERT_TRUE(pic.ok()) << name;
    EXPECT_EQ(pic.width(), 640) << name;
    EXPECT_EQ(pic.height(), 480) << name;
  }
  gfxdev_set_makers(recdev_window, recdev_export);
}

TEST_F(Driver, TheListedPlotsAreDrawn) {
  plots(2);
  vectorn list{};
  vectorn_one_more(list, 2);
  doplot_show_plots(problem_, list);
  ASSERT_EQ(seen().size(), 1u);
  EXPECT_EQ(seen()[0].index, 2);
  vectorn_free(list);
}

TEST_F(Driver, HardMonitorsOfAnEigenvalueProblemAnnounceWhatTheyWrite) {
  plots(2, 2);
  open_file();
  problem_->plt->opt.hardmonitor = 1;
  problem_->plt->opt.busymon = 1;
  doplot_show_monitors(problem_, problem_->plt->list, 0);
  // The eigenvalue list is drawn after the modes but not written: 4 entries, not 5.
  EXPECT_EQ(read_back(),
            "header 2 2 0\n"
            "group 4: 1 'CONTOUR(u1)' 3/2, 3 'CONTOUR(u2)' 3/2, 2 'CONTOUR(u1)' 3/2, "
            "4 'CONTOUR(u2)' 3/2\n"
            "end\n");
}

TEST_F(Driver, TheMetafileCopyIsTheSvgOrPdfOfTheMetafileKind) {
  cairodev_install();
  plots(1);
  plot& p = problem_->plt->plots(1);
  // Differs from the plot's index, 1, to show that the file name takes its number from the list
  // position.
  p.list_position = 7;
  doplot_show_plots(problem_, problem_->plt->list);
  struct Case {
    uint16_t kind;
    const char *file, *head;
  };
  for (const Case& c : {Case{0, "heat_07.svg", "<?xml"}, Case{1, "heat_07.pdf", "%PDF"}}) {
    problem_->plt->opt.metafile = c.kind;
    EXPECT_TRUE(exporter_emf_plot(p.window, problem_, p)) << c.file;
    // rfind with position 0 can match at the very start only, so this is a prefix test.
    EXPECT_EQ(read_file(dir_.path() + "/" + c.file).rfind(c.head, 0), 0u) << c.file;
  }
  strings_copyto(problem_->directory, (dir_.path() + "/missing/").c_str());
  EXPECT_FALSE(exporter_emf_plot(p.window, problem_, p)) << "reported, not raised";
  gfxdev_set_makers(recdev_window, recdev_export);
}

// In a child, under a file-size limit: the pass whose write fails is cut from the plot file,
// which ends after the last group written whole.
[[noreturn]] void limited_plot_file(pde* problem, const std::string& path) {
  ::signal(SIGXFSZ, SIG_IGN);
  // Past 3000 bytes a write would normally kill the process with SIGXFSZ; with that signal ignored
  // it returns an error instead, which the plot file code can handle.
  struct rlimit lim = {3000, 3000};
  ::setrlimit(RLIMIT_FSIZE, &lim);
  // Turns a reported error into an exception, so that raise_capture_run can return its code to the
  // loop.
  vem_set_error_hook([](std::string_view) { throw vem_recovery{vem_code_fatal}; });
  int64_t complete = -1;
  int code = 0;
  // Passes repeat until one fails, and complete keeps the position after the last good one. The
  // bound of 100 ends the loop if the limit never bites.
  for (int pass = 0; pass < 100 && code == 0; ++pass) {
    code = raise_capture_run([&] { doplot_show_plots(problem, problem->plt->list); });
    if (code == 0) complete = filio_get_file_pos(&problem->plt->plotfile);
  }
  struct stat st {};
  // Requiring complete > 0 means at least one group was written whole before the failure, so there
  // is something to cut back to.
  const bool ok = code == vem_code_fatal && complete > 0 && ::stat(path.c_str(), &st) == 0 &&
                  st.st_size == complete;
  std::fprintf(stderr, ok ? "cut back\n" : "not cut back: %d %lld %lld\n", code,
               static_cast<long long>(complete), static_cast<long long>(st.st_size));
  // Leaves without running destructors or exit handlers, which could otherwise write to the plot
  // file again.
  std::_Exit(ok ? 0 : 1);
}

TEST_F(Driver, AFailedWriteCutsThePlotFileBackToItsLastCompleteGroup) {
  plots(2);
  open_file();
  // Both messages of the child contain "cut back", so the exit code is what decides. Running in a
  // child also keeps the size limit, the ignored signal and the throwing hook out of the other
  // tests.
  EXPECT_EXIT(limited_plot_file(problem_, path()), ::testing::ExitedWithCode(0), "cut back");
}

}  // namespace
