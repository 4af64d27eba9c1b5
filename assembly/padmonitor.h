// padmonitor: the progress lines of a linear solve or a factorization shown on a status pad,
// and the pad's halt request.
#pragma once

#include <cstdint>

#include "graphics/display.h"
#include "linalg/linsolve.h"

class padmonitor final : public linsolve_monitor {
 public:
  explicit padmonitor(display& pad) : pad_(pad) {}
  uint16_t report_count(uint16_t line, const char* title, int32_t value) override {
    return display_report_num(pad_, line, title, value);
  }
  uint16_t report_value(uint16_t line, const char* title, double value) override {
    return display_report_real(pad_, line, title, value);
  }
  void update_count(uint16_t line, int32_t value) override {
    display_update_num(pad_, line, value);
  }
  void remove(uint16_t line) override { display_unreport(pad_, line); }
  bool halt_requested() override { return display_checkkey(pad_); }

 private:
  display& pad_;
};
