// timefun: time codes, broken-down times, spans between them and their texts.
// Spans come from the difference of time codes, so month and year ends need no borrows.
#include "base/timefun.h"

#include <cstdio>

#include "runtime/vem.h"

std::time_t timefun_get_timecode() {
  VEM_TRACE("timefun_get_timecode_0");
  return std::time(nullptr);
}

void timefun_expand_timecode(std::tm& t, std::time_t code) {
  VEM_TRACE("timefun_expand_timecode_0");
  localtime_r(&code, &t);
  t.tm_mon += 1;
}

std::time_t timefun_compress_timecode(std::tm& t) {
  VEM_TRACE("timefun_compress_timecode_0");
  // mktime normalises its argument; the caller's fields stay as they were.
  std::tm u = t;
  u.tm_mon -= 1;
  return std::mktime(&u);
}

void timefun_get_time(std::tm& t) {
  VEM_TRACE("timefun_get_time_0");
  vem_local_time(t);
}

// The fields of a span of seconds: under a day in hours, minutes and seconds, whole days in
// the day of the year; all fields carry the span's sign.
static void span_fields(std::tm& a, long long d) {
  int sign = d < 0 ? -1 : 1;
  long long m = d < 0 ? -d : d;
  a = std::tm{};
  a.tm_sec = sign * static_cast<int>(m % 60);
  a.tm_min = sign * static_cast<int>(m / 60 % 60);
  a.tm_hour = sign * static_cast<int>(m / 3600 % 24);
  a.tm_yday = sign * static_cast<int>(m / 86400);
}

void timefun_time_difference(std::tm& a, const std::tm& b) {
  VEM_TRACE("timefun_time_difference_0");
  std::tm later = a, earlier = b;
  long long d = static_cast<long long>(timefun_compress_timecode(later)) -
                static_cast<long long>(timefun_compress_timecode(earlier));
  span_fields(a, d);
}

void timefun_elapsed_time(std::tm& a, const std::tm& start) {
  VEM_TRACE("timefun_elapsed_time_0");
  std::tm from = start;
  long long d = static_cast<long long>(timefun_get_timecode()) -
                static_cast<long long>(timefun_compress_timecode(from));
  // A wall clock set back since the start gives no negative span.
  span_fields(a, d < 0 ? 0 : d);
}

static int century_year(const std::tm& t) {
  int y = t.tm_year;
  return y > 99 ? y - 100 : y;
}

void timefun_timestr(strings& s) {
  VEM_TRACE("timefun_timestr_0");
  std::tm t{};
  timefun_get_time(t);
  char buf[52];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  strings_copyto(s, buf);
}

// The text of a span: "h:mm:ss" once it holds a whole hour, else "m:ss".
static void span_text(char* buf, size_t room, const std::tm& d) {
  long long hours = d.tm_hour + 24LL * d.tm_yday;
  if (hours > 0)
    std::snprintf(buf, room, "%lld:%02d:%02d", hours, d.tm_min, d.tm_sec);
  else
    std::snprintf(buf, room, "%d:%02d", d.tm_min, d.tm_sec);
}

void timefun_timestr(strings& s, const std::tm& start) {
  VEM_TRACE("timefun_timestr_1");
  std::tm d{};
  timefun_elapsed_time(d, start);
  char buf[52];
  span_text(buf, sizeof buf, d);
  strings_copyto(s, buf);
}

void timefun_datestr(strings& s) {
  VEM_TRACE("timefun_datestr_0");
  std::tm t{};
  timefun_get_time(t);
  char buf[52];
  std::snprintf(buf, sizeof buf, "%d/%d/%02d", t.tm_mon, t.tm_mday, century_year(t));
  strings_copyto(s, buf);
}

void timefun_fdate(strings& s) {
  VEM_TRACE("timefun_fdate_0");
  std::tm t{};
  timefun_get_time(t);
  char buf[52];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d %d/%d/%02d", t.tm_hour, t.tm_min, t.tm_sec,
                t.tm_mon, t.tm_mday, century_year(t));
  strings_copyto(s, buf);
}

int timefun_register() {
  VEM_TRACE("timefun");
  return 0;
}
