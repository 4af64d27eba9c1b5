// The driver's tables and its windows: palette and ramp, colour reduction and codes, the
// aspect rule, and events through the window layer.
#include <gmock/gmock.h>

#include "graphics/gfx_fixture.h"
#include "runtime/debug.h"
#include "test_support.h"

using ::testing::HasSubstr;

using DriverTables = GfxTest;

TEST_F(DriverTables, TheRampFormulaGivesThePalette) {
  // From entry 11 the green part climbs by 28 while red stays at 230: 27, 55, 83, up to 195 in
  // entry 17. Green then stops at 207 and red falls from 230 to 202 and 174.
  static const uint8_t table[43][3] = {
      {255, 255, 255}, {0, 255, 255},   {255, 0, 0},     {0, 0, 0},       {63, 63, 63},
      {127, 127, 127}, {160, 160, 160}, {192, 192, 192}, {229, 229, 229}, {242, 242, 242},
      {0, 0, 0},       {230, 27, 0},    {230, 55, 0},    {230, 83, 0},    {230, 111, 0},
      {230, 139, 0},   {230, 167, 0},   {230, 195, 0},   {230, 207, 0},   {202, 207, 0},
      {174, 207, 0},   {146, 207, 0},   {118, 207, 0},   {89, 207, 6},    {61, 207, 37},
      {33, 207, 68},   {5, 207, 99},    {0, 207, 130},   {0, 207, 161},   {0, 207, 192},
      {0, 207, 223},   {0, 184, 230},   {0, 156, 230},   {0, 127, 230},   {0, 99, 230},
      {22, 72, 230},   {50, 44, 230},   {78, 16, 230},   {106, 0, 230},   {135, 0, 230},
      {163, 0, 230},   {191, 0, 230},   {219, 0, 230}};
  // Building the palette here keeps entries that another test has set out of the comparison.
  gfxscren_build_palette();
  for (int i = 0; i < 43; ++i) {
    uint8_t rgb[3];
    gfx_readcolormap(static_cast<uint8_t>(i), rgb);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(rgb[c], table[i][c]) << "entry " << i << " part " << c;
  }
  // These are palette indexes, not colour values. Several names may share one entry, as 6, 0 and
  // 11 do here.
  const uint8_t named[20] = {1, 2, 0, 6, 11, 9, 8, 7, 6, 5, 4, 0, 3, 11, 14, 18, 24, 31, 37, 42};
  for (int i = 0; i < 20; ++i) EXPECT_EQ(gfxscren_colors[i], named[i]) << "named colour " << i;
}

TEST_F(DriverTables, ColoursAbove42AreReducedAndCodesSetEntries) {
  uint16_t w = window(400, 400);
  // Colours 43 and 84 become 1 and 42, which is 42 less in both cases. A plain remainder by 43
  // would have turned 43 into 0, the white entry.
  gfx_setcolor(w, 43);
  EXPECT_EQ(dev(w).log.back(), "color 1 0 255 255 0");
  gfx_setcolor(w, 84);
  EXPECT_EQ(dev(w).log.back(), "color 42 219 0 230 0");
  EXPECT_EQ(gfxscren_current_color(), 42);
  struct row {
    uint8_t code, r, g, b;
  };
  // Each part takes two bits of the code, one worth 170 and one worth 85. For red these are 0x04
  // and 0x20, so 0x24 gives 255. Code 0x0A is 0x08 plus 0x02: blue 85 and green 170.
  for (row t : {row{0x3F, 255, 255, 255}, row{0x04, 170, 0, 0}, row{0x24, 255, 0, 0},
                row{0x20, 85, 0, 0}, row{0x12, 0, 255, 0}, row{0x0A, 0, 170, 85}}) {
    gfx_setcolormapega(20, t.code);
    uint8_t rgb[3];
    gfx_readcolormap(20, rgb);
    EXPECT_EQ(rgb[0], t.r) << int(t.code);
    EXPECT_EQ(rgb[1], t.g) << int(t.code);
    EXPECT_EQ(rgb[2], t.b) << int(t.code);
  }
  gfx_setcolormap(43, 1, 2, 3);  // beyond the palette: ignored
  uint8_t rgb[3];
  gfx_readcolormap(43, rgb);
  // The red part asked for was 1, so reading 0 shows that it was not stored.
  EXPECT_EQ(rgb[0], 0);
}

TEST_F(DriverTables, TheAspectRuleGivesTheLongerSide16384Units) {
  struct row {
    uint16_t w, h;
    int32_t x1, y1;
  };
  // The shorter side is scaled and its fraction dropped: 16384 * 400 / 600 = 10922.67 gives 10922,
  // and 16384 / 500 = 32.77 gives 32. An empty client area counts as square.
  for (row t : {row{600, 400, 16384, 10922}, row{400, 600, 10922, 16384}, row{0, 0, 16384, 16384},
                row{1, 500, 32, 16384}}) {
    uint16_t v = window(t.w, t.h);
    EXPECT_EQ(rec(v).PIXWIN[0], 0);
    EXPECT_EQ(rec(v).PIXWIN[2], t.x1) << t.w << " by " << t.h;
    EXPECT_EQ(rec(v).PIXWIN[3], t.y1) << t.w << " by " << t.h;
  }
}

TEST_F(DriverTables, LogicalYZeroIsTheBottomRow) {
  // A logical area of 16384 by 8192 is shown on 600 by 300 pixels. An x of 8192 gives 8192 * 600 /
  // 16384 = 300, while 16384 would give 600 and is held at the last column, 599.
  gfxdev_mapping m{16384, 8192, 600, 300};
  EXPECT_EQ(gfxdev_pixel(m, 0, 0).y, 299);
  EXPECT_EQ(gfxdev_pixel(m, 0, 8192).y, 0);
  EXPECT_EQ(gfxdev_pixel(m, 8192, 4096).x, 300);
  EXPECT_EQ(gfxdev_pixel(m, 16384, 0).x, 599);
}

using DriverWindows = GfxTest;

TEST_F(DriverWindows, DispatchWithWaitReturnsOnAnEmptyQueue) {
  window(200, 100);
  // The first call drains the queue without waiting, so the second one starts with nothing to wait
  // for and must still return.
  gfxscren_dispatch(0);
  ASSERT_EQ(winsys_pending(), 0);
  gfxscren_dispatch(1);
  EXPECT_EQ(winsys_pending(), 0);
}

TEST_F(DriverWindows, ShowingPaintsAndMovingSizesThenPaints) {
  uint16_t w = window(200, 100);
  ASSERT_FALSE(events_seen().empty());
  EXPECT_EQ(events_seen().back().event, msg_paint);
  gfx_drawline(w, 0, 0, 1, 1);
  events_seen().clear();
  gfx_movewindow(w, 5, 5, 300, 600);
  // The mapping follows the move at once, before any event is dispatched: 300 by 600 gives 16384 *
  // 300 / 600 = 8192 units across, and a relative height of 600 / 300 = 2.
  EXPECT_EQ(rec(w).PIXWIN[2], 8192);
  EXPECT_EQ(rec(w).PIXWIN[3], 16384);
  EXPECT_EQ(rec(w).RELBOX.yhi, 2.0f);
  gfxscren_dispatch(0);
  ASSERT_EQ(events_seen().size(), 2u);
  EXPECT_EQ(events_seen()[0].event, msg_size);
  EXPECT_EQ(events_seen()[0].a1, 300u);
  EXPECT_EQ(events_seen()[0].a2, 600u);
  EXPECT_EQ(events_seen()[1].event, msg_paint);
  // The live line in the 200 by 100 window also ended at 8192 8192, because the shorter side was
  // 8192 units there too. Looking only at the last six entries ties the match to the paint.
  EXPECT_THAT(drawn(dev(w), dev(w).log.size() - 6), testing::Contains("0: line 0 0 8192 8192"))
      << "the paint replays the drawing";
}

TEST_F(DriverWindows, MinimizingSendsIconizeAndKeepsTheMapping) {
  std::string path = ::testing::TempDir() + "gfx_iconize.dbg";
  ASSERT_TRUE(debug_debug_on(path.c_str()));
  uint16_t w = window(300, 200);
  // Copied by value, because the record itself is compared after the window has become an icon.
  int32_t wid[2] = {rec(w).PIXWID[0], rec(w).PIXWID[1]};
  events_seen().clear();
  gfx_showwindow(w, 4);
  ASSERT_EQ(events_seen().size(), 1u);
  EXPECT_EQ(events_seen()[0].event, msg_iconize);
  // An icon reports no size. The zeros stay in the event and do not reach the stored pixel sizes
  // checked next.
  EXPECT_EQ(events_seen()[0].a1, 0u);
  EXPECT_EQ(events_seen()[0].a2, 0u);
  EXPECT_EQ(rec(w).PIXWID[0], wid[0]);
  EXPECT_EQ(rec(w).PIXWID[1], wid[1]);
  EXPECT_EQ(rec(w).iconized, 1);
  events_seen().clear();
  // Showing the window again sends a size event with the real 300 by 200, not the zeros of the
  // icon.
  gfx_showwindow(w, 3);
  ASSERT_GE(events_seen().size(), 1u);
  EXPECT_EQ(events_seen()[0].event, msg_size);
  EXPECT_EQ(events_seen()[0].a1, 300u);
  EXPECT_EQ(events_seen()[0].a2, 200u);
  gfx_showwindow(w, 2);
  EXPECT_FALSE(gfx_ifvisible(w));
  debug_debug_off();
  EXPECT_THAT(read_file(path), HasSubstr("ICONIZE #1\n"));
  std::remove(path.c_str());
}

TEST_F(DriverWindows, MenuCommandOneBelongsToTheEditControl) {
  uint16_t w = window(300, 200);
  events_seen().clear();
  testing::internal::CaptureStderr();
  // The low word is the control's number and the high word its notification. Number 1 is the edit
  // control: its out of space notice goes to standard error, a notification of 0 passes silently,
  // and neither becomes a menu event. Number 7 does.
  winsys_post(rec(w).window, winsys_msg_command, 1u | uint32_t{winsys_edit_errspace} << 16, 0);
  winsys_post(rec(w).window, winsys_msg_command, 1, 0);
  winsys_post(rec(w).window, winsys_msg_command, 7, 0);
  gfxscren_dispatch(0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "EDIT: Edit Control Out Of Space!\n");
  ASSERT_EQ(events_seen().size(), 1u);
  EXPECT_EQ(events_seen()[0].event, msg_menu);
  EXPECT_EQ(events_seen()[0].a1, 7u);
}

TEST_F(DriverWindows, ScrollEventsCarryTheCodeAndTheThumb) {
  uint16_t w = window(300, 200);
  events_seen().clear();
  // The low word holds the scroll code 5 and the high word the thumb position 1234. The event
  // delivers them as two separate arguments.
  winsys_post(rec(w).window, winsys_msg_vscroll, 5u | 1234u << 16, 0);
  gfxscren_dispatch(0);
  ASSERT_EQ(events_seen().size(), 1u);
  EXPECT_EQ(events_seen()[0].event, msg_vscroll);
  EXPECT_EQ(events_seen()[0].a1, 5u);
  EXPECT_EQ(events_seen()[0].a2, 1234u);
  gfx_scrollseth(w, 0, 100, 10, 50);
  EXPECT_EQ(rec(w).window->hbar.pos, 50);
  EXPECT_EQ(rec(w).window->hbar.enabled, 1);
  // The horizontal bar, with a range of 0 to 100 against 10, was enabled. A range of 0 to 5
  // against the same 10 leaves nothing to scroll, and the bar is disabled.
  gfx_scrollsetv(w, 0, 5, 10, 0);
  EXPECT_EQ(rec(w).window->vbar.enabled, 0);
}

TEST_F(DriverWindows, CloseNeedsDefaultProcessingWhichDestroysTheWindow) {
  uint16_t w = window(300, 200);
  events_seen().clear();
  winsys_post(rec(w).window, winsys_msg_close, 0, 0);
  gfxscren_dispatch(0);
  ASSERT_EQ(events_seen().size(), 1u);
  EXPECT_EQ(events_seen()[0].event, msg_close);
  EXPECT_NE(rec(w).window, nullptr) << "a class function that does nothing keeps it open";
  events_seen().clear();
  // The default processing destroys the window during the call, so the destroy event is there
  // without a dispatch.
  gfx_defaultwinfunc(w, msg_close, 0, 0);
  ASSERT_EQ(events_seen().size(), 1u);
  EXPECT_EQ(events_seen()[0].event, msg_destroy);
  // The view record outlives its window, with both handles set to null.
  EXPECT_EQ(rec(w).window, nullptr);
  EXPECT_EQ(rec(w).dc, nullptr);
  EXPECT_EQ(winsys_windows(), 0);
  gfx_drawline(w, 0, 0, 1, 1);  // drawing on a view without a window draws nothing
  // One line is kept as two records, and they are stored even though no device is left to draw on.
  EXPECT_EQ(records(w).size(), 2u);
}

TEST_F(DriverWindows, EventsOfABadClassAreLoggedAndAnswered0) {
  std::string path = ::testing::TempDir() + "gfx_badclass.dbg";
  ASSERT_TRUE(debug_debug_on(path.c_str()));
  EXPECT_EQ(window_func(42, msg_paint, 0, 0), 0);
  EXPECT_EQ(edit_func(42, msg_paint, 0, 0), 0);
  uint16_t w = window(100, 100);
  // The view itself is valid, so this reaches the class check, which the calls for view 42 never
  // get to.
  rec(w).klass = 9;
  EXPECT_EQ(window_func(w, msg_menu, 3, 0), 0);
  debug_debug_off();
  std::string text = read_file(path);
  EXPECT_THAT(text, HasSubstr("GFX Window_Func: Bad View 42\n"));
  EXPECT_THAT(text, HasSubstr("GFX Edit_Func: Bad View 42\n"));
  EXPECT_THAT(text, HasSubstr("GFX Window_Func: Bad Class 9 in View 1\n"));
  std::remove(path.c_str());
  // Puts the real class back, so that later events of this view find their class function again.
  rec(w).klass = klass;
}
