// The headless status pad and the message boxes without windows.
#include <gmock/gmock.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "graphics/display.h"
#include "graphics/gfx.h"
#include "graphics/gfx_fixture.h"
#include "graphics/gfxfont.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "test_support.h"

namespace {

std::string text_of(const display& pad, uint16_t line) {
  strings s{};
  display_line_text(s, pad, line);
  std::string out = strings_text(s);
  strings_free(s);
  return out;
}

class Pad : public ::testing::Test {
 protected:
  void SetUp() override { display_initpad(pad_, 12, 0); }
  display pad_{};
};

}  // namespace

TEST_F(Pad, LinesAreNumberedInTurnAndOverwrittenByNumber) {
  EXPECT_EQ(display_report(pad_, 0, "BUILDING MESH"), 1);
  EXPECT_EQ(display_report_num(pad_, 0, "CELLS", 12), 2);
  EXPECT_EQ(display_report_str(pad_, 0, "heat", "0:07"), 3);
  EXPECT_EQ(display_report_real(pad_, 0, "RMS Error", 0.25), 4);
  EXPECT_EQ(display_report_num(pad_, 2, "CELLS", 40), 2);
  EXPECT_EQ(pad_.count, 4);
  EXPECT_EQ(text_of(pad_, 1), "BUILDING MESH");
  EXPECT_EQ(text_of(pad_, 2), "CELLS 40");
  EXPECT_EQ(text_of(pad_, 3), "heat 0:07");
  EXPECT_EQ(text_of(pad_, 4), "RMS Error 0.25");
  EXPECT_EQ(display_report_real(pad_, 4, "TIME", -0.5), 4);
  EXPECT_EQ(text_of(pad_, 4), "TIME -0.5");
  // A line number that is not in use asks for a new line.
  EXPECT_EQ(display_report(pad_, 9, "SIZING"), 5);
}

TEST_F(Pad, RemovedLinesAreReusedAndUpdatesNeedALiveLine) {
  uint16_t a = display_report_num(pad_, 0, "SEGMENT ", 1);
  uint16_t b = display_report_num(pad_, 0, "BREAKUP ", 2);
  display_unreport(pad_, a);
  EXPECT_EQ(text_of(pad_, a), "");
  display_update_num(pad_, a, 99);  // a removed line stays removed
  EXPECT_EQ(text_of(pad_, a), "");
  display_update_num(pad_, b, 5);
  EXPECT_EQ(text_of(pad_, b), "BREAKUP  5");
  EXPECT_EQ(display_report(pad_, 0, "CHECKING"), a);
  display_unreport(pad_, b);
  display_unreport(pad_, 0);
  display_unreport(pad_, 200);
  EXPECT_EQ(pad_.count, a);
}

TEST_F(Pad, FullPadShowsNothingMore) {
  for (int i = 1; i <= display_max_lines; ++i) ASSERT_EQ(display_report_num(pad_, 0, "N", i), i);
  EXPECT_EQ(display_report(pad_, 0, "one too many"), 0);
  display_update_num(pad_, 0, 3);
  EXPECT_EQ(text_of(pad_, display_max_lines), "N 32");
  display_clearpad(pad_, 0);
  EXPECT_EQ(pad_.count, 0);
  EXPECT_EQ(display_report(pad_, 0, "again"), 1);
}

TEST_F(Pad, LongTitlesAreCutToTheLine) {
  std::string long_title(200, 'x');
  uint16_t n = display_report_str(pad_, 0, long_title.c_str(), long_title.c_str());
  std::string want = std::string(display_title_size - 1, 'x');
  want += " " + std::string(display_text_size - 1, 'x');
  EXPECT_EQ(text_of(pad_, n), want);
  n = display_report(pad_, 0, nullptr);
  EXPECT_EQ(text_of(pad_, n), "");
}

TEST_F(Pad, HaltFlagIsTheOwnersStopRequest) {
  EXPECT_FALSE(display_checkkey(pad_));
  uint8_t stop = 0;
  pad_.halt = &stop;
  display_initpad(pad_, 12, 3);  // the reference survives a new layout
  EXPECT_FALSE(display_checkkey(pad_));
  stop = 1;
  EXPECT_TRUE(display_checkkey(pad_));
  EXPECT_EQ(display_waitkey(1), 0);
}

// An interrupt that came meanwhile is a halt at the next poll, and becomes the owner's stop
// request, so that the loops that read the request rather than the pad stop too.
TEST_F(Pad, AnInterruptIsAHaltAndTheOwnersStopRequest) {
  vem_start_signals();
  uint8_t stop = 0;
  pad_.halt = &stop;
  EXPECT_FALSE(display_checkkey(pad_));
  for (int sig : {SIGINT, SIGTERM}) {
    std::raise(sig);
    EXPECT_TRUE(display_checkkey(pad_)) << sig;
    EXPECT_EQ(stop, 1) << sig;
    EXPECT_EQ(vem_stop_signal(), sig) << "the control loop takes the signal up itself";
    vem_clear_stop();
    stop = 0;
  }
  pad_.halt = nullptr;
  std::raise(SIGINT);
  EXPECT_TRUE(display_checkkey(pad_)) << "a pad without an owner halts too";
  vem_clear_stop();
  EXPECT_FALSE(display_checkkey(pad_));
}

TEST_F(Pad, ForcedLinesGoToTheDebugFile) {
  scratch_dir scratch("pad");
  std::string path = scratch.path() + "/quorvex.dbg";
  ASSERT_TRUE(debug_debug_on(path.c_str()));
  long before = std::ftell(debug_stream());
  display_report_num(pad_, 0, "CELLS", 1);  // not forced: nothing written
  uint16_t n = display_force_num(pad_, 0, "NODES", 4096);
  EXPECT_EQ(text_of(pad_, n), "NODES 4096");
  display_redisplay(pad_);
  std::fflush(debug_stream());
  std::string all = read_file(path);
  if (before != 0) GTEST_SKIP() << "the debug file was opened elsewhere";
  EXPECT_EQ(all, "NODES 4096\nCELLS 1\nNODES 4096\n");
  debug_debug_off();
}

// Without a window the pad can echo its lines: every report at once, a number's updates
// no more often than every 500 ms.
TEST_F(Pad, EchoShowsEachReportAndThrottlesUpdates) {
  scratch_dir scratch("echo");
  std::string path = scratch.path() + "/echo.txt";
  FILE* echo = std::fopen(path.c_str(), "w");
  ASSERT_NE(echo, nullptr);
  display_set_echo(echo);
  uint16_t n = display_report_num(pad_, 0, "CELLS", 1);
  display_report_str(pad_, 0, "run", "0:01");
  pad_.drawn = vem_elapsed_ms(0);
  display_update_num(pad_, n, 2);  // within 500 ms of the last line: not shown
  pad_.drawn = vem_elapsed_ms(0) - 600;
  display_update_num(pad_, n, 3);
  display_update_num(pad_, n, 4);  // the line just shown restarted the 500 ms
  display_set_echo(nullptr);
  display_report_num(pad_, 0, "NODES", 9);
  std::fclose(echo);
  EXPECT_EQ(read_file(path), "CELLS 1\nrun 0:01\nCELLS 3\n");
  EXPECT_EQ(text_of(pad_, n), "CELLS 4");
}

TEST(Boxes, WithoutWindowsMessagesGoToStandardErrorAndQuestionsAnswerNo) {
  EXPECT_FALSE(gfx_windowed());
  testing::internal::CaptureStderr();
  gfx_showmessage(0, "BATCH DONE\nClick to Exit", "DONE");
  EXPECT_EQ(gfx_yesnomessage(0, "Start Next Stage?", "PAUSE"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "DONE: BATCH DONE\nClick to Exit\nPAUSE: Start Next Stage?\n");
}

// A pad with a view draws all its lines there at every change, top down, in black.
class PadInAView : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    window_ = window(300, 200);
    pointd size{};
    gfx_askrelsize(window_, size);
    view_ = gfx_newview(window_, 0, 0, size.x, size.y, 0);
    display_initpad(pad_, 4, view_);
  }
  // The texts of the last drawing of the pad, each with its colour and baseline height
  // in device units, from the top.
  std::vector<std::string> shown() {
    const std::vector<std::string>& log = dev(view_).log;
    size_t from = 0;
    for (size_t i = 0; i < log.size(); ++i)
      if (log[i].rfind("rectfill", 0) == 0) from = i;
    std::vector<std::string> out;
    uint8_t colour = 0;
    std::string at;
    for (size_t i = from; i < log.size(); ++i) {
      const std::string& s = log[i];
      if (s.rfind("color ", 0) == 0) colour = static_cast<uint8_t>(std::stoi(s.substr(6)));
      if (s.rfind("moveto ", 0) == 0) at = s.substr(s.rfind(' ') + 1);
      if (s.rfind("text ", 0) == 0)
        out.push_back(std::to_string(colour) + " " + at + " " + s.substr(5));
    }
    return out;
  }
  uint16_t window_ = 0, view_ = 0;
  display pad_{};
};

TEST_F(PadInAView, ReportsDrawEveryLineTopDownAndRemovedLinesVanish) {
  using ::testing::ElementsAre;
  // Four lines in 10922 device units of height: bands of 2730.5, each baseline 0.2 of a
  // band above the band's foot, line 1 at the top.
  uint16_t cells = display_report_num(pad_, 0, "CELLS", 12);
  EXPECT_THAT(shown(), ElementsAre("3 8737 CELLS 12"));
  uint16_t mesh = display_report(pad_, 0, "BUILDING MESH");
  display_report_real(pad_, 0, "RMS Error", 0.25);
  EXPECT_THAT(shown(),
              ElementsAre("3 8737 CELLS 12", "3 6007 BUILDING MESH", "3 3276 RMS Error 0.25"));
  display_unreport(pad_, mesh);
  EXPECT_THAT(shown(), ElementsAre("3 8737 CELLS 12", "3 3276 RMS Error 0.25"));
  display_report_num(pad_, cells, "CELLS", 40);
  EXPECT_EQ(display_report(pad_, 0, "four"), mesh);
  display_report(pad_, 0, "five");
  EXPECT_EQ(display_report(pad_, 0, "six"), 5);  // kept, but below the view's room
  EXPECT_THAT(shown(),
              ElementsAre("3 8737 CELLS 40", "3 6007 four", "3 3276 RMS Error 0.25", "3 546 five"));
  // A paint draws the same again.
  dev(view_).log.clear();
  display_redisplay(pad_);
  EXPECT_THAT(shown(),
              ElementsAre("3 8737 CELLS 40", "3 6007 four", "3 3276 RMS Error 0.25", "3 546 five"));
}

TEST_F(PadInAView, CounterUpdatesDrawAtMostEvery500Ms) {
  uint16_t n = display_report_num(pad_, 0, "Building Matrix ", 0);
  pad_.drawn = vem_elapsed_ms(0);
  const size_t before = dev(view_).log.size();
  display_update_num(pad_, n, 1000);
  EXPECT_EQ(dev(view_).log.size(), before) << "drawn within 500 ms of the last drawing";
  pad_.drawn = vem_elapsed_ms(0) - 600;
  display_update_num(pad_, n, 2000);
  EXPECT_THAT(shown(), ::testing::ElementsAre("3 8737 Building Matrix  2000"));
  const size_t after = dev(view_).log.size();
  display_update_num(pad_, n, 3000);  // the drawing just made restarted the 500 ms
  EXPECT_EQ(dev(view_).log.size(), after);
}

TEST_F(PadInAView, APadWhoseViewIsGoneKeepsItsLinesAndDrawsNothing) {
  gfx_killview(window_);
  display_report_num(pad_, 0, "Freeing Memory", 64);
  display_redisplay(pad_);
  EXPECT_EQ(text_of(pad_, 1), "Freeing Memory 64");
}

// Updates from a tight loop read the clock only every few milliseconds: the stride between
// readings grows while readings come faster than that (to 4096 updates), and a new line,
// whose updates come slowly, is read on every update again. A due line is still shown.
TEST_F(PadInAView, TightUpdateLoopsReadTheClockEveryFewMilliseconds) {
  uint16_t n = display_report_num(pad_, 0, "Residual", 0);
  for (int32_t k = 0; k < 2000000; ++k) display_update_num(pad_, n, k);
  EXPECT_GT(pad_.stride, 64u) << "the clock read on nearly every update";
  EXPECT_LE(pad_.stride, 8192u);
  const uint16_t slow = display_report_num(pad_, 0, "Solving", 0);
  for (int k = 0; k < 12; ++k) {
    const uint32_t t0 = vem_elapsed_ms(0);
    while (vem_elapsed_ms(t0) < 10) {
    }
    display_update_num(pad_, slow, k);
  }
  EXPECT_LE(pad_.stride, 2u);
  n = display_report_num(pad_, n, "Residual", 0);
  EXPECT_EQ(pad_.counted, 0);
  pad_.drawn = vem_elapsed_ms(0) - 600;
  for (int k = 0; k < 4; ++k) display_update_num(pad_, n, 7000 + k);
  EXPECT_THAT(shown(), ::testing::Contains(::testing::StartsWith("3 8737 Residual 700")));
}
