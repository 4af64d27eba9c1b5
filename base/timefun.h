// timefun: time codes, broken-down local times and the time and date texts of logs.
// Broken-down times count the month from 1 throughout the system.
#pragma once

#include <ctime>

#include "base/strings.h"

std::time_t timefun_get_timecode();
// The local broken-down time of a code, month from 1.
void timefun_expand_timecode(std::tm& t, std::time_t code);
// The code of a broken-down local time (month from 1; t is left as it was).
std::time_t timefun_compress_timecode(std::tm& t);
void timefun_get_time(std::tm& t);
// a becomes the span from b to a: seconds, minutes and hours below a day and the whole
// days in the day-of-year field (negative fields when b is later).
void timefun_time_difference(std::tm& a, const std::tm& b);
// a becomes the span from start to now (never negative).
void timefun_elapsed_time(std::tm& a, const std::tm& start);
// "hh:mm:ss" of now.
void timefun_timestr(strings& s);
// The time since start: "h:mm:ss" with whole hours, else "m:ss".
void timefun_timestr(strings& s, const std::tm& start);
// "m/d/yy" of today.
void timefun_datestr(strings& s);
// "hh:mm:ss m/d/yy" of now.
void timefun_fdate(strings& s);
int timefun_register();
