// Status-pad reports, the log prefix and first line, the eigenvalue file and the plot file.
#include <gtest/gtest.h>

#include <vector>

#include "app_fixture.h"
#include "base/filio.h"
#include "base/timefun.h"
#include "containers/vectord.h"
#include "graphics/windat.h"
#include "plots/plot.h"
#include "runtime/vem_alloc.h"
#include "solve/solvdat.h"

namespace {

// Checks what the status pad, the log, the eigenvalue file and the plot file hold after a problem
// named run.pde has been reported. The fixture gives that problem its start time, grid number and
// errors; a test adds the values it cares about, calls a writer and reads the result back from the
// pad or from the scratch directory. Pad lines count from 1, and the line_ fields of the window
// hold the line numbers under which a report put its values. Files the test itself holds open are
// flushed or closed before they are read.
std::vector<std::string> pad_lines(const display& pad) {
  std::vector<std::string> out;
  strings s{};
  for (uint16_t i = 1; i <= pad.count; ++i) {
    display_line_text(s, pad, i);
    out.push_back(strings_text(s));
  }
  strings_free(s);
  return out;
}

// Titles of the pad lines, without their values.
std::vector<std::string> pad_titles(const display& pad) {
  std::vector<std::string> out;
  for (uint16_t i = 1; i <= pad.count; ++i) out.push_back(pad.line[i].title);
  return out;
}

// Sets the memory in use for the life of the object.
class xmem_as {
 public:
  // The initialiser runs before the body, so the old count is saved before it is overwritten. The
  // destructor puts that number back outright; changes made to the counter in between are dropped
  // with the test value.
  explicit xmem_as(int64_t bytes) : saved_(vem_xmem) { vem_xmem = bytes; }
  ~xmem_as() { vem_xmem = saved_; }

 private:
  int64_t saved_;
};

}  // namespace

class Status : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The plot file is the plot part's.
    saved_plots_ = pdedat_get_part(pdedat_part::plots);
    // The hooks have to be saved before this registration, since TearDown puts the saved set back
    // so that the plot part does not outlast the test.
    plot_register_part();
    p_ = pdedat_new_pde("run.pde");
    timefun_get_time(p_->start);
    p_->nvars = 3;
    p_->solv->gridnum = 2;
    // The two errors differ, so a report that swapped them would fail, and both are exact in
    // binary.
    p_->solv->rmserr = 0.25;
    p_->solv->maxerr = 0.5;
  }
  void TearDown() override {
    // The base tear-down runs while the plot part is still registered. Restoring the hooks first
    // would run it against the earlier set.
    AppTest::TearDown();
    pdedat_set_part(pdedat_part::plots, saved_plots_);
  }
  pde* p_ = nullptr;
  pdedat_part_hooks saved_plots_{};
};

TEST_F(Status, SteadyReportLines) {
  // With no stages the report has eight lines and no STAGE title. The staged test below gets nine
  // from the same problem.
  p_->stages = 0;
  pdedat_ss_status(p_);
  EXPECT_EQ(pad_titles(p_->win->pad),
            (std::vector<std::string>{"run", "GRID", "NODES", "CELLS", "DoF", "MEM(K)", "RMS Error",
                                      "MAX Error"}));
  EXPECT_DOUBLE_EQ(p_->win->pad.textsize, 0.7);
  EXPECT_EQ(p_->win->pad.line[p_->win->line_grid].num, 2);
  EXPECT_DOUBLE_EQ(p_->win->pad.line[p_->win->line_rms].real, 0.25);
  EXPECT_DOUBLE_EQ(p_->win->pad.line[p_->win->line_max].real, 0.5);
  EXPECT_EQ(p_->win->line_elapsed, 1);
}

TEST_F(Status, StagedSteadyReportShowsTheStage) {
  p_->stages = 3;
  // The pad is not cleared between rounds. A count that stays at 9 (the eight steady lines and
  // STAGE) shows that a new report replaces the old lines instead of adding to them.
  for (uint16_t stage = 1; stage <= 3; ++stage) {
    p_->stage = stage;
    pdedat_do_status(p_, 1);
    // The value is used as an index two lines below, and pad lines start at 1, so 0 has to stop
    // the test here.
    ASSERT_GT(p_->win->line_stage, 0);
    EXPECT_STREQ(p_->win->pad.line[2].title, "STAGE");
    EXPECT_EQ(p_->win->pad.line[p_->win->line_stage].num, stage);
    EXPECT_EQ(p_->win->pad.count, 9);
  }
}

TEST_F(Status, TimeDependentReportLines) {
  p_->solv->cycle = 17;
  p_->time = 0.125;
  p_->solv->dt = 0.0625;
  // Kind 2 puts CYCLE where the steady report has GRID and adds TIME and DT at the end, which
  // makes ten lines.
  pdedat_do_status(p_, 2);
  EXPECT_EQ(pad_titles(p_->win->pad),
            (std::vector<std::string>{"run", "CYCLE", "NODES", "CELLS", "DoF", "MEM(K)",
                                      "RMS Error", "MAX Error", "TIME", "DT"}));
  EXPECT_EQ(p_->win->pad.line[p_->win->line_cycle].num, 17);
  EXPECT_DOUBLE_EQ(p_->win->pad.line[p_->win->line_time].real, 0.125);
  EXPECT_DOUBLE_EQ(p_->win->pad.line[p_->win->line_dt].real, 0.0625);
}

TEST_F(Status, EigenvalueReportLinesKeepTheTextSize) {
  // Zero serves as a marker: the steady report sets the size to 0.7, while kind 3 has the same
  // titles but must leave the size as it finds it.
  p_->win->pad.textsize = 0.0;
  pdedat_do_status(p_, 3);
  EXPECT_EQ(pad_titles(p_->win->pad),
            (std::vector<std::string>{"run", "GRID", "NODES", "CELLS", "DoF", "MEM(K)", "RMS Error",
                                      "MAX Error"}));
  EXPECT_DOUBLE_EQ(p_->win->pad.textsize, 0.0);
}

TEST_F(Status, OtherKindsDoNothing) {
  // The line put here would be lost if a report were made. Kinds 0 and 4 lie just outside the
  // reported range of 1 to 3.
  display_report(p_->win->pad, 0, "untouched");
  pdedat_do_status(p_, 0);
  pdedat_do_status(p_, 4);
  EXPECT_EQ(pad_lines(p_->win->pad), (std::vector<std::string>{"untouched"}));
}

TEST_F(Status, MemoryIsShownInWholeKilobytes) {
  // Bytes are divided by 1024 and the rest is dropped: 1023 gives 0, 1536 gives 1, and 10485765
  // gives 10240 with 5 bytes left over.
  const struct {
    int64_t bytes;
    int32_t k;
  } cases[] = {{0, 0}, {1023, 0}, {1024, 1}, {1536, 1}, {2048, 2}, {10 * 1024 * 1024 + 5, 10240}};
  for (const auto& c : cases) {
    {
      // The inner block ends the override right after the report, so the checks run with the real
      // count back in place.
      xmem_as m(c.bytes);
      pdedat_ss_status(p_);
    }
    EXPECT_EQ(p_->win->pad.line[p_->win->line_mem].num, c.k) << c.bytes;
  }
}

TEST_F(Status, ElapsedLineIsTitledWithTheProblemName) {
  pdedat_report_time(p_, 0);
  std::vector<std::string> l = pad_lines(p_->win->pad);
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0], "run 0:00");
}

TEST_F(Status, LogFirstLineAndTimeStampedLines) {
  pdedat_open_log(p_);
  pdedat_log_time(p_);
  std::fputs("END\n", p_->log);
  // This overload takes the stream instead of the problem and stamps the time of day, where the
  // call above stamps the time elapsed since the problem's start.
  pdedat_log_time(p_->log);
  std::fputs("clock\n", p_->log);
  std::fflush(p_->log);
  std::string text = read_file(dir_ + "/run.log");
  std::string first = std::string(strings_text(verdat_line)) + "\n";
  // A reverse search limited to position 0 is a prefix test. It must hold before the offsets
  // below, which count from the end of the first line, mean anything.
  ASSERT_EQ(text.rfind(first, 0), 0u);
  EXPECT_EQ(text.substr(first.size(), 11), " 0:00| END\n");
  std::string clock = text.substr(first.size() + 11);
  // A space and HH:MM:SS take 9 characters and the rest of the line takes 8, which makes 17. The
  // digits change from run to run, so only the separators are checked.
  ASSERT_EQ(clock.size(), 17u) << clock;
  EXPECT_EQ(clock[0], ' ');
  EXPECT_EQ(clock[3], ':');
  EXPECT_EQ(clock[6], ':');
  EXPECT_EQ(clock.substr(9), "| clock\n");
}

TEST_F(Status, VersionLine) {
  EXPECT_STREQ(strings_text(verdat_version), "1.0a");
  EXPECT_STREQ(strings_text(verdat_product_version), "Quorvex 1.0a");
  std::string line = strings_text(verdat_line);
  // The prefix is 22 characters long, counting both spaces at its end, and the build stamp is cut
  // off at that offset.
  ASSERT_EQ(line.rfind("Quorvex Version 1.0a  ", 0), 0u);
  // "HH:MM:SS M/D/YY"
  std::string stamp = line.substr(22);
  EXPECT_EQ(stamp, strings_text(verdat_build_stamp));
  EXPECT_EQ(stamp[2], ':');
  EXPECT_EQ(stamp[5], ':');
  EXPECT_EQ(stamp[8], ' ');
  // Month and day may have one digit or two, so the slashes have no fixed place and are counted
  // instead.
  EXPECT_EQ(std::count(stamp.begin(), stamp.end(), '/'), 2);
}

TEST_F(Status, EigenvalueFileFormat) {
  strings_copyto(p_->header, "run.pde  10:00:00 1/2/27");
  p_->solv->opt.modes = 4;
  vectord_resize(p_->eigenvalues, 4, 4);
  const double values[] = {9.8696044010893586, 39.478417604357434, 49.348022005446793, 1.0e-5};
  for (int i = 1; i <= 4; ++i) p_->eigenvalues(i) = values[i - 1];
  pdedat_eig_write(p_);
  strings v{};
  std::string want = "run.pde  10:00:00 1/2/27\n\nEIGENVALUES\n";
  for (int i = 1; i <= 4; ++i) {
    // The expected text uses the same number formatter as a helper, so the full comparison tests
    // the layout of the file. The literal digits checked at the end keep the formatter itself from
    // drifting unseen.
    strings_formatreal(v, values[i - 1], 10, false, false);
    char line[64];
    std::snprintf(line, sizeof line, "%4d: %s\n", i, strings_text(v));
    want += line;
  }
  strings_free(v);
  EXPECT_EQ(read_file(dir_ + "/run.eig"), want);
  // Ten columns: the sign column, nine digits and the point.
  EXPECT_NE(want.find("\nEIGENVALUES\n   1:  9.86960440\n   2:  39.4784176\n"), std::string::npos)
      << want;
}

TEST_F(Status, EigenvalueFileHoldsOnlyTheValuesASolveMade) {
  // Five modes are asked for but the vector holds two values. The file must stop at the vector's
  // length, not read on to the requested count.
  p_->solv->opt.modes = 5;
  vectord_resize(p_->eigenvalues, 2, 2);
  p_->eigenvalues(1) = 1.0;
  p_->eigenvalues(2) = 2.0;
  pdedat_eig_write(p_);
  std::string text = read_file(dir_ + "/run.eig");
  EXPECT_NE(text.find("   2: "), std::string::npos);
  EXPECT_EQ(text.find("   3: "), std::string::npos);

  pde* q = pdedat_new_pde("never.pde");
  q->solv->opt.modes = 4;  // the solve never ran: no vector, no file
  pdedat_eig_write(q);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/never.eig"));
}

TEST_F(Status, UnwritableEigenvalueFileIsAnExecutionError) {
  std::string log = batch_log();
  pdedat_current = p_;
  p_->solv->opt.modes = 1;
  // The vector is needed to reach the error: a problem without one writes no file, so the open
  // would not be tried.
  vectord_resize(p_->eigenvalues, 1, 1);
  // The file name is appended directly to the directory, so the text has to end in a slash.
  strings_copyto(p_->directory, (dir_ + "/no/such/place/").c_str());
  EXPECT_EQ(recovery_code([&] { pdedat_eig_write(p_); }), vem_code_reported);
  std::fflush(pdedat_batch_log);
  EXPECT_NE(read_file(log).find("ERROR: Can't open Eigenvalue File " + dir_ +
                                "/no/such/place/run.eig: No such file or directory\n"),
            std::string::npos);
  EXPECT_EQ(p_->terminated, 1);
}

TEST_F(Status, PlotFileHeaderAndGroupHeader) {
  strings_copyto(p_->header, "run.pde  10:00:00 1/2/27");
  p_->plt->nplots = 3;
  p_->solv->opt.modes = 2;
  p_->stages = 4;
  p_->stage = 2;
  p_->timedep = 1;
  p_->time = 1.5;
  p_->solv->cycle = 9;
  pdedat_plotfile_header(p_);
  pdedat_put_group(p_, 7);
  // Closing the file completes it on disk before it is opened again for reading.
  filio_close_put(&p_->plt->plotfile);

  IOfile f{};
  ASSERT_TRUE(filio_open_get(&f, 4096, (dir_ + "/run.pgx").c_str()));
  strings s{};
  filio_get_string(&f, s);
  EXPECT_STREQ(strings_text(s), "Quorvex 1.0a");
  filio_get_string(&f, s);
  EXPECT_STREQ(strings_text(s), "run.pde  10:00:00 1/2/27");
  // Fields carry no tags, so these reads must follow the writing order and widths exactly. One
  // wrong width shifts every value after it.
  EXPECT_EQ(filio_get_ushort(&f), 3);
  EXPECT_EQ(filio_get_ushort(&f), 2);
  EXPECT_EQ(filio_get_ushort(&f), 0x0101);
  EXPECT_EQ(filio_get_long(&f), 0);  // nodes: no mesh yet
  EXPECT_EQ(filio_get_long(&f), 0);  // cells
  EXPECT_DOUBLE_EQ(filio_get_double(&f), 0.25);
  EXPECT_DOUBLE_EQ(filio_get_double(&f), 1.5);
  EXPECT_EQ(filio_get_ushort(&f), 9);
  EXPECT_EQ(filio_get_ushort(&f), 2);
  EXPECT_EQ(filio_get_ushort(&f), 2);  // grid number
  EXPECT_EQ(filio_get_ushort(&f), 7);
  // The end shows only after a read past the last byte, so this extra read proves that nothing
  // follows the group number.
  filio_get_byte(&f);
  EXPECT_TRUE(filio_eof(&f));
  filio_close_get(&f);
  strings_free(f.name);
  strings_free(s);
}

// The path of a plot file that cannot be made is scratch of the header: the trap that
// reports the file gives it back.
TEST_F(Status, PlotFileThatCannotBeMadeTrapsWithoutKeepingItsPath) {
  strings_copyto(p_->directory, (dir_ + "/missing/").c_str());
  // The count is taken after the directory is set, so that any growth of that string is not
  // mistaken for a leak of the path.
  const int64_t before = vem_xmem;
  std::string m = fatal_message([&] { pdedat_plotfile_header(p_); });
  EXPECT_NE(m.find("/missing/run.pgx"), std::string::npos) << m;
  // What remains is the name the plot-file record keeps until the problem is cleared.
  EXPECT_EQ(vem_xmem - p_->plt->plotfile.name.capacity, before);
}

TEST_F(Status, UnstagedGroupHeaderGivesStageZero) {
  // The stage is set while stages is left alone, so the 0 found in the file cannot have come from
  // the stage field.
  p_->stage = 1;
  pdedat_plotfile_header(p_);
  pdedat_put_group(p_, 1);
  filio_close_put(&p_->plt->plotfile);
  std::string bytes = read_file(dir_ + "/run.pgx");
  // Without this guard a file shorter than 6 bytes would make the unsigned offset below wrap
  // around.
  ASSERT_GE(bytes.size(), 8u);
  // ... stage (u16 0), grid (u16 2), group (u16 1), little-endian
  EXPECT_EQ(bytes.substr(bytes.size() - 6), std::string("\0\0\2\0\1\0", 6));
}
