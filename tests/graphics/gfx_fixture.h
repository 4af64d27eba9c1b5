// A graphics package with recording devices for every window and export, a window class
// whose function logs the events it gets, and everything closed again at the end.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/gfx.h"
#include "graphics/gfxscren.h"
#include "graphics/gfxview.h"
#include "platform/recdev.h"
#include "runtime/vem_alloc.h"

struct event_seen {
  uint16_t view;
  uint32_t event, a1, a2;
};

inline std::vector<event_seen>& events_seen() {
  static std::vector<event_seen> seen;
  return seen;
}

// Logs the event and asks for default processing of paints only, as a plot window does.
inline int32_t logging_class(uint16_t view, uint32_t event, uint32_t a1, uint32_t a2) {
  events_seen().push_back({view, event, a1, a2});
  if (event == msg_paint) return gfx_defaultwinfunc(view, event, a1, a2);
  return 0;
}

class GfxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xmem_start = vem_xmem;
    gfxdev_set_makers(recdev_window, recdev_export);
    events_seen().clear();
    klass = gfx_newwindowclass(logging_class, "plot");
  }
  void TearDown() override {
    gfx_closegraph();
    gfxdev_set_makers(nullptr, nullptr);
    gfx_setreplay(true);
    EXPECT_EQ(vem_xmem, xmem_start) << "the package gave back every byte it took";
  }
  // A shown window of the given client size.
  uint16_t window(uint16_t width, uint16_t height, uint8_t transient = 0) {
    return gfx_newwindow(0, klass, 10, 10, width, height, "plot", transient, 3);
  }
  static VIEWREC& rec(uint16_t view) { return *gfx_record_of(view); }
  static recdev& dev(uint16_t view) { return *static_cast<recdev*>(rec(view).dc); }
  // The device calls that draw, each with the colour it is drawn in, from the log entry
  // `from` on: colour selections, clips, clears, pen moves and the end of
  // an export are left out.
  static std::vector<std::string> drawn(const recdev& d, size_t from = 0) {
    std::vector<std::string> out;
    uint8_t colour = 0;
    for (size_t i = from; i < d.log.size(); ++i) {
      const std::string& s = d.log[i];
      if (s.rfind("color ", 0) == 0) {
        colour = static_cast<uint8_t>(std::stoi(s.substr(6)));
        continue;
      }
      if (s.rfind("clip", 0) == 0 || s == "fullclip" || s.rfind("clear", 0) == 0 ||
          s.rfind("moveto", 0) == 0 || s.rfind("mapping", 0) == 0 || s.rfind("pen", 0) == 0 ||
          s.rfind("finish", 0) == 0)
        continue;
      out.push_back(std::to_string(colour) + ": " + s);
    }
    return out;
  }
  // Records of the view's display list in order.
  static std::vector<gfx_record*> records(uint16_t view) {
    std::vector<gfx_record*> out;
    for (gfx_block* b = rec(view).first; b != nullptr; b = b->next)
      for (uint16_t i = 0; i < b->count; ++i) out.push_back(&b->rec[i]);
    return out;
  }
  int64_t xmem_start = 0;
  uint16_t klass = 0;
};
