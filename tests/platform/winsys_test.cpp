// The headless window system: window records, the queue and its order, what showing and
// moving queue, and the recording device.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/recdev.h"
#include "platform/winsys.h"
#include "runtime/vem_alloc.h"

using ::testing::ElementsAre;

// The window procedure is a plain function and cannot reach the fixture, so the log is a static
// that SetUp has to clear.
static std::vector<std::string>& seen() {
  static std::vector<std::string> s;
  return s;
}

// Logs user:message:wparam:lparam and then passes the message on. Without the default processing a
// close message would not destroy its window. In the expected logs 0 is close, 1 destroy, 2 size,
// 3 paint and 4 command.
static int32_t logging_proc(winsys_window* w, uint8_t message, uint32_t wparam, uint32_t lparam) {
  seen().push_back(std::to_string(w->user) + ":" + std::to_string(message) + ":" +
                   std::to_string(wparam) + ":" + std::to_string(lparam));
  return winsys_default(w, message, wparam, lparam);
}

class Winsys : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taken before any window exists, so that TearDown can tell whether the release gave back
    // everything the test allocated.
    before = vem_xmem;
    seen().clear();
    winsys_set_proc(logging_proc);
  }
  void TearDown() override {
    winsys_release();
    winsys_set_proc(nullptr);
    EXPECT_EQ(vem_xmem, before);
  }
  // Runs until the queue is empty, so messages queued while another is being handled are sent as
  // well.
  static void drain() {
    winsys_window* w;
    uint8_t m;
    uint32_t a, b;
    while (winsys_next(w, m, a, b)) winsys_send(w, m, a, b);
  }
  int64_t before = 0;
};

TEST_F(Winsys, MessagesComeOutInTheOrderTheyWentIn) {
  winsys_window* a = winsys_create(0, nullptr, -5, 3, 20, 10, "a", 1);
  winsys_window* b = winsys_create(0, a, 0, 0, 20, 10, "b", 2);
  EXPECT_EQ(a->x, 0) << "a negative position is the default one";
  for (uint32_t i = 0; i < 40; ++i) winsys_post(i % 2 == 0 ? a : b, winsys_msg_command, i, 0);
  EXPECT_EQ(winsys_pending(), 40);
  drain();
  ASSERT_EQ(seen().size(), 40u);
  EXPECT_EQ(seen()[0], "1:4:0:0");
  // Odd numbers went to b, so the last message, 39, carries user 2.
  EXPECT_EQ(seen()[39], "2:4:39:0");
}

TEST_F(Winsys, DestroyingSendsDestroyAndDropsTheWindowsQueuedMessages) {
  winsys_window* a = winsys_create(0, nullptr, 0, 0, 20, 10, "a", 1);
  winsys_window* b = winsys_create(0, nullptr, 0, 0, 20, 10, "b", 2);
  winsys_post(a, winsys_msg_command, 1, 0);
  winsys_post(b, winsys_msg_command, 2, 0);
  winsys_post(a, winsys_msg_close, 0, 0);  // closes a by default processing
  winsys_post(a, winsys_msg_command, 3, 0);
  winsys_post(b, winsys_msg_command, 4, 0);
  drain();
  // Close is followed at once by destroy, which is sent directly and so comes ahead of b's waiting
  // command 4. Command 3 was queued for a and disappears with it.
  EXPECT_THAT(seen(), ElementsAre("1:4:1:0", "2:4:2:0", "1:0:0:0", "1:1:0:0", "2:4:4:0"));
  EXPECT_EQ(winsys_windows(), 1);
}

TEST_F(Winsys, ShowingAndMovingQueueSizeAndOnePaint) {
  winsys_window* a = winsys_create(0, nullptr, 0, 0, 0, 0, "a", 7);
  EXPECT_EQ(a->width, 1) << "a zero side counts as one pixel";
  EXPECT_EQ(a->height, 1);
  EXPECT_EQ(a->visible, 0);
  winsys_show(a, 3);
  winsys_show(a, 5);
  drain();
  EXPECT_THAT(seen(), ElementsAre("7:3:0:0"));
  seen().clear();
  winsys_move(a, 1, 2, 300, 200);
  winsys_invalidate(a);
  drain();
  // The size message packs the height above the low 16 bits and the width into them: 200 * 65536 +
  // 300 = 13107500. Moving and invalidating together still leave one paint, after the size.
  EXPECT_THAT(seen(), ElementsAre("7:2:0:" + std::to_string(300 | 200 << 16), "7:3:0:0"));
  seen().clear();
  winsys_show(a, 4);
  winsys_show(a, 1);
  drain();
  EXPECT_THAT(seen(),
              ElementsAre("7:2:1:0", "7:2:0:" + std::to_string(300 | 200 << 16), "7:3:0:0"));
  winsys_show(a, 2);
  EXPECT_EQ(a->visible, 0);
}

TEST_F(Winsys, ScrollBarsAndCaptions) {
  winsys_window* a = winsys_create(0, nullptr, 0, 0, 20, 10, "first", 1);
  winsys_set_caption(a, "second caption");
  EXPECT_STREQ(strings_text(a->caption), "second caption");
  // The position 120 is beyond the range 0 to 99 and is cut to 99.
  winsys_scrollset(a, 0, 0, 99, 10, 120);
  EXPECT_EQ(a->hbar.pos, 99);
  EXPECT_EQ(a->hbar.enabled, 1);
  winsys_scrollset(a, 1, 0, 9, 10, 3);
  EXPECT_EQ(a->vbar.enabled, 0) << "a range that fits in a page cannot scroll";
}

TEST_F(Winsys, TheRecordingDeviceLogsCallsInLogicalUnits) {
  // Must come before the window is created: the cast below holds only if this maker built the
  // window's device.
  gfxdev_set_makers(recdev_window, nullptr);
  winsys_window* a = winsys_create(0, nullptr, 0, 0, 20, 10, "a", 1);
  recdev& d = *static_cast<recdev*>(a->device);
  EXPECT_EQ(d.width(), 20);
  d.color(3, 0, 0, 0, 0);
  d.line(0, 0, 16384, 8192);
  pointl_list l{};
  pointl_one_more(l, pointl{1, 2});
  pointl_one_more(l, pointl{3, 4});
  d.polyfill(l);
  pointl_free(l);
  d.clear();
  // The line keeps its 16384 by 8192 although the window is 20 by 10 pixels, and clear logs the
  // colour set last, 3.
  EXPECT_THAT(d.log,
              ElementsAre("color 3 0 0 0 0", "line 0 0 16384 8192", "polyfill 1 2 3 4", "clear 3"));
  EXPECT_EQ(gfxdev_make_export("x.emf", 0, 10, 10), nullptr) << "no export device by default";
  // The makers outlive the test, so they are reset for the tests that follow.
  gfxdev_set_makers(nullptr, nullptr);
}
