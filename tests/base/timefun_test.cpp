// Tests of the time texts: codes and broken-down times, spans across midnight, month and
// leap-year ends, and the formats of the time, elapsed-time and date texts.
#include "base/timefun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

namespace {

// Runs the test in UTC, so that broken-down times are known answers.
class Timefun : public ::testing::Test {
 protected:
  // The earlier TZ is saved before it is replaced, and had_tz_ tells an unset variable from one
  // set to an empty text, so TearDown can either set it again or remove it. The tzset call makes
  // the C library take up the new value.
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    had_tz_ = tz != nullptr;
    // The text is copied because a later setenv may change or move the storage that getenv pointed
    // to.
    if (had_tz_) saved_ = tz;
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
  }
  void TearDown() override {
    if (had_tz_)
      ::setenv("TZ", saved_.c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
    strings_free(s_);
  }
  // The result keeps the month as given, so at(2000, 2, 29, 0, 0, 0) holds tm_year 100 and tm_mon
  // 2, where the C library would want 1. tm_yday and tm_wday stay zero.
  static std::tm at(int year, int month, int day, int h, int m, int sec) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month;  // from 1, as everywhere in the system
    t.tm_mday = day;
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = sec;
    return t;
  }
  std::string text() const { return strings_text(s_); }
  strings s_{};

 private:
  bool had_tz_ = false;
  std::string saved_;
};

TEST_F(Timefun, ExpandAndCompressCountMonthsFromOne) {
  std::tm t{};
  timefun_expand_timecode(t, 0);
  EXPECT_EQ(t.tm_year, 70);
  EXPECT_EQ(t.tm_mon, 1);
  EXPECT_EQ(t.tm_mday, 1);
  EXPECT_EQ(t.tm_hour, 0);
  timefun_expand_timecode(t, 951782400);  // 2000-02-29 00:00:00
  EXPECT_EQ(t.tm_year, 100);
  EXPECT_EQ(t.tm_mon, 2);
  EXPECT_EQ(t.tm_mday, 29);
  // The day of the year counts from 0: 31 days of January and 28 of February come before the 29th,
  // which gives 59.
  EXPECT_EQ(t.tm_yday, 59);
  std::tm u = at(2000, 2, 29, 0, 0, 0);
  EXPECT_EQ(timefun_compress_timecode(u), 951782400);
  EXPECT_EQ(u.tm_mon, 2);  // restored
  std::time_t now = timefun_get_timecode();
  timefun_expand_timecode(t, now);
  EXPECT_EQ(timefun_compress_timecode(t), now);
}

// The four numbers are the expected tm_yday, tm_hour, tm_min and tm_sec of the span, and what
// labels a failure.
struct span_case {
  const char* what;
  std::tm later, earlier;
  int days, hours, minutes, seconds;
};

// Whole days come back in tm_yday. From 28 February 12:00:00 to 1 March 13:02:03 in 2024 is 2
// days, because the 29th lies between, and 1:02:03. A reversed pair is not cut to zero: it gives
// -15 seconds.
TEST_F(Timefun, DifferencesAcrossDayMonthAndYearEnds) {
  const span_case cases[] = {
      {"midnight", at(2026, 1, 11, 0, 0, 5), at(2026, 1, 10, 23, 59, 50), 0, 0, 0, 15},
      {"same minute", at(2026, 5, 5, 10, 20, 30), at(2026, 5, 5, 10, 20, 0), 0, 0, 0, 30},
      {"month end", at(2023, 3, 1, 1, 0, 0), at(2023, 2, 28, 23, 0, 0), 0, 2, 0, 0},
      {"leap day", at(2024, 3, 1, 13, 2, 3), at(2024, 2, 28, 12, 0, 0), 2, 1, 2, 3},
      {"leap-year end", at(2025, 1, 2, 10, 0, 0), at(2024, 12, 30, 10, 0, 0), 3, 0, 0, 0},
      {"plain year end", at(2026, 1, 1, 0, 0, 1), at(2025, 12, 31, 23, 59, 59), 0, 0, 0, 2},
      {"a whole leap year", at(2025, 1, 1, 0, 0, 0), at(2024, 1, 1, 0, 0, 0), 366, 0, 0, 0},
      {"backwards", at(2026, 1, 10, 23, 59, 50), at(2026, 1, 11, 0, 0, 5), 0, 0, 0, -15},
  };
  for (const auto& c : cases) {
    // The call writes the span over its first argument, so it works on a copy.
    std::tm a = c.later;
    timefun_time_difference(a, c.earlier);
    EXPECT_EQ(a.tm_yday, c.days) << c.what;
    EXPECT_EQ(a.tm_hour, c.hours) << c.what;
    EXPECT_EQ(a.tm_min, c.minutes) << c.what;
    EXPECT_EQ(a.tm_sec, c.seconds) << c.what;
  }
}

// The elapsed text for a start k seconds ago; a second may tick during the call.
std::string elapsed_text(strings& s, long k, std::time_t& now) {
  now = timefun_get_timecode();
  std::tm start{};
  timefun_expand_timecode(start, now - k);
  timefun_timestr(s, start);
  return strings_text(s);
}

// Hours run on past a day instead of wrapping: 90000 seconds read 25:00:00. The second text of a
// case is accepted for a tick during the call.
TEST_F(Timefun, ElapsedTexts) {
  struct {
    long k;
    const char *want, *next;
  } cases[] = {
      {0, "0:00", "0:01"},        {15, "0:15", "0:16"},         {59, "0:59", "1:00"},
      {3599, "59:59", "1:00:00"}, {3725, "1:02:05", "1:02:06"}, {90000, "25:00:00", "25:00:01"},
      {-100, "0:00", "0:00"},  // a start in the future (the clock was set back)
  };
  for (auto c : cases) {
    std::time_t now;
    std::string got = elapsed_text(s_, c.k, now);
    EXPECT_TRUE(got == c.want || got == c.next) << c.k << ": " << got;
  }
  // Unlike the text form, this form splits off days: 2 * 86400 + 7 seconds give tm_yday 2 and 7
  // seconds, or 8 after a tick.
  std::tm start{}, span{};
  timefun_expand_timecode(start, timefun_get_timecode() - 2 * 86400 - 7);
  timefun_elapsed_time(span, start);
  EXPECT_EQ(span.tm_yday, 2);
  EXPECT_EQ(span.tm_hour, 0);
  EXPECT_EQ(span.tm_min, 0);
  EXPECT_GE(span.tm_sec, 7);
  EXPECT_LE(span.tm_sec, 8);
}

TEST_F(Timefun, ClockAndDateTexts) {
  std::time_t before = timefun_get_timecode();
  timefun_timestr(s_);
  std::string clock = text();
  timefun_datestr(s_);
  std::string date = text();
  timefun_fdate(s_);
  std::string both = text();
  std::time_t after = timefun_get_timecode();
  std::tm t0{}, t1{};
  localtime_r(&before, &t0);
  localtime_r(&after, &t1);
  // The two clock readings enclose the calls that make the texts. If they fall on different days,
  // the expected date is not known.
  if (t0.tm_yday != t1.tm_yday) GTEST_SKIP() << "the date changed while the texts were made";
  EXPECT_TRUE(std::regex_match(clock, std::regex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]"))) << clock;
  EXPECT_TRUE(
      std::regex_match(date, std::regex("([1-9]|1[0-2])/([1-9]|[12][0-9]|3[01])/[0-9][0-9]")))
      << date;
  // The joined text must be the two parts and one separator, in whichever order they stand.
  EXPECT_EQ(both.size(), clock.size() + 1 + date.size()) << both;
  // The year of the century from 00, as the C library's own "%y" gives it for 2000-2099.
  std::tm t{};
  localtime_r(&before, &t);
  char yy[8];
  std::strftime(yy, sizeof yy, "%y", &t);
  EXPECT_EQ(date.substr(date.size() - 2), yy);
  // Month and day carry no leading zero, and localtime_r counts months from 0, hence the 1 added.
  std::string want = std::to_string(t.tm_mon + 1) + "/" + std::to_string(t.tm_mday) + "/" + yy;
  EXPECT_EQ(date, want);
  std::tm now{};
  timefun_get_time(now);
  EXPECT_GE(now.tm_mon, 1);
  EXPECT_LE(now.tm_mon, 12);
  EXPECT_EQ(timefun_register(), 0);
}

}  // namespace
