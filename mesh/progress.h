// progress: a titled count on a problem's status pad for the length of one operation of the
// layered mesh.
#pragma once

#include <cstdint>

#include "graphics/display.h"
#include "graphics/windat.h"
#include "problem/pdedat.h"

// Shows the title with a count from 0, and removes the line on every way out, errors
// included; without a problem it shows nothing.
class progress_line {
 public:
  progress_line(pde* problem, const char* title)
      : pad_(problem != nullptr ? &problem->win->pad : nullptr) {
    if (pad_ != nullptr) line_ = display_report_num(*pad_, 0, title, 0);
    title_ = title;
  }
  ~progress_line() {
    if (pad_ != nullptr) display_unreport(*pad_, line_);
  }
  progress_line(const progress_line&) = delete;
  progress_line& operator=(const progress_line&) = delete;
  // A new count, redrawn at most every 500 ms: for counts that change often.
  void show(int32_t count) {
    if (pad_ != nullptr) display_update_num(*pad_, line_, count);
  }
  // A new count shown at once.
  void report(int32_t count) {
    if (pad_ != nullptr && line_ != 0) display_report_num(*pad_, line_, title_, count);
  }

 private:
  display* pad_;
  const char* title_;
  uint16_t line_ = 0;
};
