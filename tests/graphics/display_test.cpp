// The headless status pad and the message boxes without windows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "graphics/display.h"
#include "graphics/gfx.h"
#include "runtime/debug.h"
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
  for (int i = 1; i <= display_max_lines; ++i)
    ASSERT_EQ(display_report_num(pad_, 0, "N", i), i);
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
