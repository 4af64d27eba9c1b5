// Windows on a screen: the tests start an X server of their own (Xvfb) and drive FLTK
// windows through the graphics package. Pictures are read back from the screen; menus are
// picked from the menu bar and keys arrive as X key events, as a user's would.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "gfx_fixture.h"
#include "graphics/display.h"
#include "platform/winfltk.h"
#include "test_support.h"

// Xlib's macros (None, Status) clash with the test framework's names: it comes last.
#include <FL/Fl.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include "xserver.h"

using clock_type = std::chrono::steady_clock;

#if defined(__SANITIZE_ADDRESS__)
// The toolkit's text through Xft keeps its font patterns for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace {
// The channels are int rather than uint8_t so that a failure message streams them as numbers; a
// uint8_t would print as a character.
struct shade {
  int r, g, b;
};
}  // namespace

// Carries the stop from the menu to a running loop: screen_class sets it when item 300 arrives, a
// status pad reads it through its halt pointer, and SetUp puts it back to 0 so that no test
// inherits a stop.
static uint8_t stop_request = 0;
// The table is flat: entries after a popup belong to it until the matching close. Here 212, the
// separator and 210 lie under File, while 300 and 1 stand on the bar itself.
static const winsys_menu_item test_menu[] = {
    {winsys_menu_popup, "&File", 0},           {winsys_menu_command, "&Close", 212},
    {winsys_menu_separator, nullptr, 0},       {winsys_menu_command, "&Save", 210},
    {winsys_menu_close, nullptr, 0},           {winsys_menu_command, "&Stop", 300},
    {winsys_menu_command, "&Edit control", 1}, {winsys_menu_end, nullptr, 0}};
static const winsys_menu_item edit_menu[] = {{winsys_menu_popup, "&Edit", 0},
                                             {winsys_menu_command, "&Undo (Ctrl+Z)", 2000},
                                             {winsys_menu_command, "Cu&t (Ctrl+X)", 2001},
                                             {winsys_menu_close, nullptr, 0},
                                             {winsys_menu_command, "&Run", 500},
                                             {winsys_menu_end, nullptr, 0}};

// Logs every event; Stop raises the stop request; paints and closes get default processing.
static int32_t screen_class(uint16_t view, uint32_t event, uint32_t a1, uint32_t a2) {
  // The event is logged before default processing runs, so whatever that processing raises lands
  // behind it; the destroy that follows a close depends on this order.
  events_seen().push_back({view, event, a1, a2});
  // The command number is in the low 16 bits of a1, so the rest is masked off before comparing,
  // here and in the tests.
  if (event == msg_menu && (a1 & 0xFFFFu) == 300) stop_request = 1;
  if (event == msg_paint || event == msg_close) return gfx_defaultwinfunc(view, event, a1, a2);
  return 0;
}

// Every test starts with a fresh toolkit, an empty event log and two classes on the same window
// function: klass has a menu bar, plain has none. A plain window's client area is therefore its
// full size, while one of klass loses the bar's row.
class OnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    XSERVER_OR_SKIP(xserver::the().start(why), why);
    // Read before the toolkit starts, so that everything taken from here on counts in the balance
    // TearDown checks.
    xmem_start = vem_xmem;
    ASSERT_TRUE(winfltk_start()) << "the display of the test's own X server opens";
    events_seen().clear();
    stop_request = 0;
    winsys_define_menu("TestMenu", test_menu);
    winsys_define_menu("EditMenu", edit_menu);
    klass = gfx_newwindowclass(screen_class, "plot", "TestMenu");
    plain = gfx_newwindowclass(screen_class, "plain");
  }
  void TearDown() override {
    // GoogleTest runs TearDown even when SetUp was skipped or failed, and then there is no toolkit
    // to close.
    if (!winfltk_started()) return;
    // Windows go first, while the toolkit that holds them still runs; the byte count means
    // something only after both steps.
    gfx_closegraph();
    winfltk_stop();
    EXPECT_EQ(vem_xmem, xmem_start) << "the package gave back every byte it took";
  }
  static VIEWREC& rec(uint16_t view) { return *gfx_record_of(view); }
  static Fl_Window* native(uint16_t view) {
    return static_cast<Fl_Window*>(winfltk_native(rec(view).window));
  }
  // A shown window, pumped until the server maps and paints it.
  uint16_t shown(uint16_t k, uint16_t width, uint16_t height) {
    uint16_t v = gfx_newwindow(0, k, 20, 20, width, height, "screen test", 0, 3);
    gfx_scaleview(v, 0, 0, 1, 1);
    settle(v);
    return v;
  }
  // Pumps until the server reports the window viewable, for at least 7 passes (the break needs i >
  // 5) and at most 200. Running out of passes is no failure here: a window that never becomes
  // viewable just uses them all up, and the caller's own checks decide.
  static void settle(uint16_t v) {
    for (int i = 0; i < 200; ++i) {
      // XSync sends the buffered requests and waits until the server has handled them, so the
      // events they cause are already queued for the dispatch below.
      XSync(fl_display, False);
      gfxscren_dispatch(0);
      XWindowAttributes a;
      // The order of the conditions matters: fl_xid has an X window to name only once the toolkit
      // window is shown.
      if (native(v)->shown() && XGetWindowAttributes(fl_display, fl_xid(native(v)), &a) != 0 &&
          a.map_state == IsViewable && i > 5)
        break;
      Fl::wait(0.01);
    }
    // Being viewable does not mean being painted: these extra rounds deliver the expose and size
    // events that mapping has just caused.
    for (int i = 0; i < 5; ++i) {
      XSync(fl_display, False);
      Fl::wait(0.01);
      gfxscren_dispatch(0);
    }
  }
  // Reads one pixel, with y counted downward from the top. The buffer starts as 1, 2, 3, which is
  // neither red nor white, so a failed read cannot pass for either colour in the comparison that
  // follows.
  static shade pixel(uint16_t v, int x, int y) {
    uint8_t c[3] = {1, 2, 3};
    EXPECT_TRUE(winfltk_pixel(rec(v).window, x, y, c)) << "pixel " << x << ", " << y;
    return shade{c[0], c[1], c[2]};
  }
  // The result points into the log itself, so it holds only until the log is next changed or
  // cleared. It is null when no such event came; callers that dereference it assert the count
  // first.
  static const event_seen* first(uint32_t event) {
    for (const event_seen& e : events_seen())
      if (e.event == event) return &e;
    return nullptr;
  }
  static int count(uint32_t event) {
    int n = 0;
    for (const event_seen& e : events_seen()) n += e.event == event ? 1 : 0;
    return n;
  }
  int64_t xmem_start = 0;
  uint16_t klass = 0, plain = 0;
};

// The match is exact, without a tolerance, so it suits only points well inside a solid fill, not
// edges.
static bool same(shade a, shade b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
static const shade red{255, 0, 0}, white{255, 255, 255};

// Sends a key press and its release to a window as the server would.
static void press(Window to, KeySym key) {
  // Zeroed first, so that the fields not set below, such as the modifier state, read as none
  // pressed.
  XKeyEvent e{};
  e.display = fl_display;
  e.window = to;
  e.root = RootWindow(fl_display, fl_screen);
  e.same_screen = True;
  // A key event carries a keycode, not a symbol, and which code stands for a symbol depends on the
  // server's keyboard map.
  e.keycode = XKeysymToKeycode(fl_display, key);
  e.type = KeyPress;
  XSendEvent(fl_display, to, True, KeyPressMask, reinterpret_cast<XEvent*>(&e));
  e.type = KeyRelease;
  XSendEvent(fl_display, to, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&e));
  // XSendEvent only puts the request in Xlib's buffer; without the flush a caller that then waits
  // for the key could wait on an event never sent.
  XFlush(fl_display);
}

TEST_F(OnScreen, MenuCommandsReachTheClassByNumberAndCommandOneNever) {
  uint16_t v = shown(klass, 300, 200);
  EXPECT_EQ(native(v)->w(), 300) << "the window keeps the size it was given";
  EXPECT_EQ(native(v)->h(), 200);
  EXPECT_EQ(rec(v).client[0], 300);
  EXPECT_EQ(rec(v).client[1], 200 - 25) << "the menu bar takes its row from the window";
  // Opening the window has logged events of its own; they are dropped so that the list below holds
  // only what the picks cause.
  events_seen().clear();
  for (uint16_t command : {uint16_t{210}, uint16_t{300}, uint16_t{1}})
    EXPECT_TRUE(winfltk_pick(rec(v).window, command)) << command;
  EXPECT_FALSE(winfltk_pick(rec(v).window, 999)) << "no such item";
  std::vector<uint32_t> commands;
  for (const event_seen& e : events_seen())
    if (e.event == msg_menu) commands.push_back(e.a1 & 0xFFFFu);
  EXPECT_EQ(commands, (std::vector<uint32_t>{210, 300})) << "command 1 is the edit control's";
  EXPECT_EQ(stop_request, 1);
}

// The 300 x 200 window fixes a logical extent of 3:2. At 600 x 400 both directions scale by 2, so
// the red fill must reach all four corners, which are probed a few pixels in from the edges.
TEST_F(OnScreen, AResizedWindowReplaysItsPictureFittedIntoTheNewClientArea) {
  uint16_t v = shown(plain, 300, 200);
  gfx_setcolor(v, 2);
  gfx_fillrect(v, rectd{0, 0, 1, 1});
  settle(v);
  EXPECT_TRUE(same(pixel(v, 150, 100), red)) << "live drawing reaches the screen";
  // As a user would drag it: to twice the size, then to a square.
  events_seen().clear();
  native(v)->size(600, 400);
  settle(v);
  EXPECT_EQ(rec(v).client[0], 600);
  EXPECT_EQ(rec(v).client[1], 400);
  ASSERT_GE(count(msg_size), 1);
  EXPECT_GE(count(msg_paint), 1) << "the new area is painted by a replay";
  for (auto [x, y] : {std::pair{2, 2}, std::pair{597, 2}, std::pair{2, 397}, std::pair{597, 397}})
    EXPECT_TRUE(same(pixel(v, x, y), red)) << "the picture fills the window at " << x << ", " << y;
  // The width now allows a scale of 2 and the height 3. The smaller one applies, so the picture
  // stays 600 x 400 and 200 of the 600 rows are left over at the top.
  native(v)->size(600, 600);
  settle(v);
  // The logical window keeps its 3:2 extent: the picture fills the lower 400 rows only.
  EXPECT_TRUE(same(pixel(v, 300, 100), white));
  EXPECT_TRUE(same(pixel(v, 300, 500), red));
}

// A banded picture in the colours of the level table stands for a contour plot until the
// plot kinds exist; then this check belongs on a real contour plot.
TEST_F(OnScreen, TheScreenShowsAPaletteColourAtAKnownPointOfABandedPicture) {
  uint16_t v = shown(plain, 400, 400);
  const uint8_t bands[4] = {14, 24, 31, 37};
  // Band i covers i/4 to (i+1)/4 of the width, 100 of the 400 pixels. For i = 2 that is 0.5 to
  // 0.75, columns 200 to 300, and the check below reads column 250, the middle, where rounding at
  // the edges has no effect.
  for (int i = 0; i < 4; ++i) {
    pointd_list l{};
    pointd_resize(l, 4, 4);
    // The resize makes room for the points; the count says how many of them are in use and is set
    // separately.
    l.count = 4;
    double x0 = i * 0.25, x1 = x0 + 0.25;
    l.data[0] = pointd{x0, 0};
    l.data[1] = pointd{x1, 0};
    l.data[2] = pointd{x1, 1};
    l.data[3] = pointd{x0, 1};
    gfx_setcolor(v, bands[i]);
    gfx_polyfill(v, l);
    pointd_free(l);
  }
  gfx_forget(v);  // a paint would now clear nothing: the screen keeps the drawing
  settle(v);
  for (int i = 0; i < 4; ++i) {
    uint8_t expect[3];
    // The expected colour comes from the package's own colour map, so the test follows a change of
    // palette and checks only that the screen agrees with it.
    gfx_readcolormap(bands[i], expect);
    shade seen = pixel(v, 50 + 100 * i, 200);
    EXPECT_TRUE(same(seen, shade{expect[0], expect[1], expect[2]}))
        << "band " << i << ": " << seen.r << "," << seen.g << "," << seen.b;
  }
}

// A timer callback that presses one key in whatever modal window is open. While none is up yet it
// runs again every 0.05 seconds, so the first delay need not match the time a dialog takes to
// appear. The key symbol travels inside the user pointer itself, so there is nothing to allocate
// or free.
static void answer(void* key) {
  Fl_Window* box = Fl::modal();
  if (box == nullptr) {
    Fl::repeat_timeout(0.05, answer, key);
    return;
  }
  press(fl_xid(box), static_cast<KeySym>(reinterpret_cast<intptr_t>(key)));
}

TEST_F(OnScreen, AYesNoQuestionIsAnsweredByAKeyEvent) {
  uint16_t v = shown(plain, 200, 100);
  // The answer has to be scheduled beforehand: the question does not return until it is answered,
  // and the event loop it runs meanwhile is what fires the timer.
  Fl::add_timeout(0.2, answer, reinterpret_cast<void*>(static_cast<intptr_t>(XK_Return)));
  EXPECT_EQ(gfx_yesnomessage(v, "Quit PROB1?", "Quorvex"), 1) << "Return answers yes";
  Fl::add_timeout(0.2, answer, reinterpret_cast<void*>(static_cast<intptr_t>(XK_Escape)));
  EXPECT_EQ(gfx_yesnomessage(v, "Quit PROB1?", "Quorvex"), 0) << "Escape answers no";
}

// Lives on the test's stack while the timer holds its address; the test pumps until hit is set
// before it leaves the scope.
struct wake_up {
  bool hit;
  Fl_Window* window;
};
// A timer runs at the start of a pass: the key it sends is the event that pass waits for.
static void wake(void* data) {
  auto* w = static_cast<wake_up*>(data);
  w->hit = true;
  press(fl_xid(w->window), XK_space);
}

TEST_F(OnScreen, ThePumpReturnsAtOnceWithoutWaitAndWaitsForAnEventWithIt) {
  uint16_t v = shown(plain, 200, 100);
  auto t0 = clock_type::now();
  // One second for 200 passes allows 5 ms each on average, generous for a slow machine but far too
  // little if a pass waited for input.
  for (int i = 0; i < 200; ++i) gfxscren_dispatch(0);
  EXPECT_LT(clock_type::now() - t0, std::chrono::milliseconds(1000))
      << "200 passes over an empty queue never block";
  wake_up w{false, native(v)};
  Fl::add_timeout(0.3, wake, &w);
  t0 = clock_type::now();
  while (!w.hit && clock_type::now() - t0 < std::chrono::seconds(5)) gfxscren_dispatch(1);
  EXPECT_TRUE(w.hit);
  EXPECT_GE(clock_type::now() - t0, std::chrono::milliseconds(250)) << "the wait blocked";
}

static void pick_stop(void* window) { winfltk_pick(static_cast<winsys_window*>(window), 300); }

// A loop that polls the pad as a solver does, until the solvers and the problem window's
// menus exist to run a real long solve.
TEST_F(OnScreen, StopPickedDuringALongComputationHaltsIt) {
  // The window must be of klass, since only its menu has item 300. The stop travels from the timer
  // through the pick to screen_class, which sets stop_request, and display_checkkey then sees it
  // through pad.halt.
  uint16_t v = shown(klass, 200, 100);
  display pad{};
  display_initpad(pad, 4, 0);
  pad.halt = &stop_request;
  Fl::add_timeout(0.3, pick_stop, rec(v).window);
  auto t0 = clock_type::now();
  double sum = 0;
  bool halted = false;
  // The limit keeps a lost stop from hanging the test: the loop ends after 10 seconds with halted
  // still false, and the check below fails.
  while (clock_type::now() - t0 < std::chrono::seconds(10)) {
    for (int k = 1; k <= 10000; ++k) sum += 1.0 / k;
    // Without this pass no timer would run and no menu command would arrive; the computation has
    // to pump events itself to be stoppable.
    gfxscren_dispatch(0);
    if (display_checkkey(pad)) {
      halted = true;
      break;
    }
  }
  EXPECT_TRUE(halted) << "the computation stopped at the request, not at its time limit";
  EXPECT_LT(clock_type::now() - t0, std::chrono::seconds(5));
  EXPECT_GT(sum, 0);
}

static void press_a(void* window) { press(fl_xid(static_cast<Fl_Window*>(window)), XK_a); }

TEST_F(OnScreen, AKeyPressedInAWindowAnswersTheStatusPadWait) {
  uint16_t v = shown(plain, 200, 100);
  events_seen().clear();
  // The wait below blocks, so the key press is scheduled first and sent from inside it.
  Fl::add_timeout(0.2, press_a, native(v));
  EXPECT_EQ(display_waitkey(0), 'a');
  EXPECT_EQ(count(msg_key), 0) << "keys never reach the window functions";
}

TEST_F(OnScreen, CloseKeepsTheWindowUnlessTheClassAsksForDefaultProcessing) {
  uint16_t keep = gfx_newwindowclass(logging_class, "keeping");
  uint16_t a = shown(keep, 200, 100), b = shown(plain, 200, 100);
  events_seen().clear();
  // In FLTK a request to close a window runs the window's callback, so calling it directly takes
  // the same path without a window manager.
  native(a)->do_callback();  // the window manager's close
  settle(a);
  EXPECT_NE(rec(a).window, nullptr);
  EXPECT_TRUE(native(a)->shown());
  native(b)->do_callback();
  // A single pass, not settle: settle works on the native window, and the close has just destroyed
  // this one.
  gfxscren_dispatch(0);
  EXPECT_EQ(rec(b).window, nullptr) << "default processing destroyed it";
  ASSERT_GE(events_seen().size(), 3u);
  EXPECT_EQ(events_seen()[0].event, msg_close);
  EXPECT_EQ(events_seen()[1].event, msg_close);
  EXPECT_EQ(events_seen()[2].event, msg_destroy) << "destroy follows the close";
}

TEST_F(OnScreen, ScrollBarsStayVisibleDisabledAndSendCodeAndPosition) {
  const uint32_t style = winfltk_scrollbars;
  uint16_t k = gfx_newwindowclass(logging_class, "rotation", &style);
  uint16_t v = shown(k, 200, 200);
  auto* n = native(v);
  EXPECT_EQ(n->w(), 200);
  EXPECT_EQ(rec(v).client[0], 200 - 16) << "the bars take their room from the window";
  EXPECT_EQ(rec(v).client[1], 200 - 16);
  Fl_Scrollbar* bars[2] = {nullptr, nullptr};
  // The bars are found by type among the window's children, the horizontal one in slot 0 and the
  // vertical one in slot 1. A missing bar leaves its slot null, hence the two asserts before
  // either is used.
  for (int i = 0; i < n->children(); ++i)
    if (auto* s = dynamic_cast<Fl_Scrollbar*>(n->child(i)))
      bars[s->type() == FL_HORIZONTAL ? 0 : 1] = s;
  ASSERT_NE(bars[0], nullptr);
  ASSERT_NE(bars[1], nullptr);
  // An extent of 5 against a page of 10 leaves nothing to scroll, so the bar is disabled but stays
  // in place. With 180 against 10 it is active, and the last argument, 40, becomes its value.
  gfx_scrollsetv(v, 0, 5, 10, 0);
  EXPECT_TRUE(bars[1]->visible());
  EXPECT_FALSE(bars[1]->active()) << "nothing to scroll";
  gfx_scrollsetv(v, 0, 180, 10, 40);
  EXPECT_TRUE(bars[1]->active());
  EXPECT_EQ(bars[1]->value(), 40);
  events_seen().clear();
  // Setting the value of an FLTK valuator does not run its callback, so the event comes only from
  // the explicit call after it, and exactly one is expected.
  bars[1]->value(75);
  bars[1]->do_callback();
  ASSERT_EQ(events_seen().size(), 1u);
  EXPECT_EQ(events_seen()[0].event, msg_vscroll);
  EXPECT_EQ(events_seen()[0].a1, winsys_scroll_thumbposition);
  EXPECT_EQ(events_seen()[0].a2, 75u);
}

TEST_F(OnScreen, TheEditControlTakesTextWithTheCaretAndUndoesAnEdit) {
  const uint32_t style = winfltk_editor;
  uint16_t k = gfx_newwindowclass(logging_class, "editwin", "EditMenu", &style);
  uint16_t v = shown(k, 300, 200);
  winsys_window* w = rec(v).window;
  const char* script = "TITLE 'a'\nSELECT\nEND\n";
  ASSERT_TRUE(winsys_edit_fill(w, script, 2, 3));
  ASSERT_TRUE(winfltk_type(w, "XY"));
  strings text{};
  strings_scope hold(text);
  ASSERT_TRUE(winsys_edit_text(w, text));
  EXPECT_STREQ(text.text, "TITLE 'a'\nSEXYLECT\nEND\n") << "typed at line 2, column 3";
  events_seen().clear();
  // One undo must take back both typed characters, as the comparison with the whole script shows.
  EXPECT_TRUE(winfltk_pick(w, winsys_edit_undo));
  ASSERT_TRUE(winsys_edit_text(w, text));
  EXPECT_STREQ(text.text, script);
  EXPECT_TRUE(events_seen().empty()) << "Undo is the edit control's own command";
  EXPECT_TRUE(winfltk_pick(w, 500));
  ASSERT_EQ(events_seen().size(), 1u);
  EXPECT_EQ(events_seen()[0].a1, 500u);
}

TEST_F(OnScreen, PrintingWritesAPdfThroughTheCairoDevice) {
  uint16_t v = shown(plain, 300, 200);
  gfx_setcolor(v, 2);
  gfx_fillrect(v, rectd{0.2, 0.2, 0.8, 0.8});
  scratch_dir dir("winfltk_print");
  std::string file = dir.path() + "/print.pdf";
  gfxscren_printfile(file.c_str());
  ASSERT_TRUE(gfx_printwindow(v, 2, 0, 1, 1));
  FILE* f = std::fopen(file.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // Five zeroed bytes for a read of four: the last one stays 0 and ends the string for the
  // comparison.
  char head[5] = {};
  EXPECT_EQ(std::fread(head, 1, 4, f), 4u);
  std::fclose(f);
  EXPECT_STREQ(head, "%PDF");
  // The print file's name is not tied to this window or test, so it is set to something other than
  // a path in the scratch directory before later tests run.
  gfxscren_printfile("print.pdf");
}

TEST_F(OnScreen, MinimizingSendsIconizeWithoutASizeAndRestoringSendsTheClientSize) {
  uint16_t v = shown(plain, 240, 160);
  // A copy, not a reference: the record is compared with it after minimizing, when its pixel size
  // must be unchanged.
  int32_t pixwid[2] = {rec(v).PIXWID[0], rec(v).PIXWID[1]};
  events_seen().clear();
  // The show codes used here are 4 to minimize and 3 to restore; 3 is also what the windows of
  // these tests are opened with.
  gfx_showwindow(v, 4);
  settle(v);
  ASSERT_EQ(count(msg_iconize), 1);
  EXPECT_EQ(first(msg_iconize)->a1 + first(msg_iconize)->a2, 0u) << "iconize carries zeros";
  EXPECT_EQ(count(msg_size), 0);
  EXPECT_EQ(rec(v).PIXWID[0], pixwid[0]);
  EXPECT_EQ(rec(v).PIXWID[1], pixwid[1]);
  events_seen().clear();
  gfx_showwindow(v, 3);
  settle(v);
  ASSERT_EQ(count(msg_size), 1);
  EXPECT_EQ(first(msg_size)->a1, 240u);
  EXPECT_EQ(first(msg_size)->a2, 160u);
}

TEST_F(OnScreen, TheQueriesAnswerForTheServersScreen) {
  uint16_t v = shown(plain, 321, 123);
  int32_t area[2];
  gfxscren_askscreen(area);
  EXPECT_EQ(area[0], 1024) << "the server's screen is 1024 by 768";
  EXPECT_EQ(area[1], 768);
  EXPECT_GE(gfxscren_askheader(), 0);
  int32_t size[2];
  gfx_askpixsize(v, size);
  EXPECT_EQ(size[0], 321);
  EXPECT_EQ(size[1], 123);
}

TEST_F(OnScreen, TheSaveDialogProposesTheNameAndGivesTheAnswer) {
  uint16_t v = shown(plain, 200, 100);
  scratch_dir dir("winfltk_dialog");
  strings chosen{};
  strings_scope hold(chosen);
  Fl::add_timeout(0.3, answer, reinterpret_cast<void*>(static_cast<intptr_t>(XK_Return)));
  ASSERT_TRUE(
      winsys_file_dialog(rec(v).window, true, "pde", dir.path().c_str(), "PROB1.pde", chosen));
  std::string got = chosen.text;
  // Only the last 10 characters, the length of "/PROB1.pde", are compared, since the directory
  // before them varies with the scratch directory.
  EXPECT_EQ(got.substr(got.size() - 10), "/PROB1.pde") << got;
}

TEST_F(OnScreen, AFramelessPopupIsPlacedInsideItsOwnersClientArea) {
  const uint32_t style = winfltk_popup;
  uint16_t owner = gfx_newwindow(0, plain, 100, 120, 400, 300, "owner", 0, 3);
  uint16_t k = gfx_newwindowclass(logging_class, "popup", &style);
  // The position is relative to the owner: 10, 20 in an owner at 100, 120 is 110, 140 on the
  // screen. The owner is of class plain, so no menu bar shifts its client area.
  uint16_t box = gfx_newwindow(owner, k, 10, 20, 100, 80, "box", 0, 3);
  settle(box);
  EXPECT_EQ(native(box)->border(), 0);
  EXPECT_EQ(native(box)->x(), native(owner)->x() + 10);
  EXPECT_EQ(native(box)->y(), native(owner)->y() + 20);
  EXPECT_EQ(native(owner)->x(), 100) << "a placed window goes where it was asked";
}

// ---- The window's outer size, its menu bar, the user's size, stop signals -----------------

static const winsys_menu_item wide_menu[] = {
    {winsys_menu_command, "&Restart", 702}, {winsys_menu_command, "&Previous", 701},
    {winsys_menu_command, "&Next", 700},    {winsys_menu_command, "Print &All", 703},
    {winsys_menu_command, "&Movie", 704},   {winsys_menu_end, nullptr, 0}};

// The frame is x, y, width, height. Touching an edge counts as inside: in a frame at 0 that is 150
// wide, a label at 100 may be up to 50 wide.
static bool inside(const winfltk_label& l, const int32_t frame[4]) {
  return l.x >= frame[0] && l.y >= frame[1] && l.x + l.width <= frame[0] + frame[2] &&
         l.y + l.height <= frame[1] + frame[3];
}

TEST_F(OnScreen, AMenuTooWideForItsWindowWrapsIntoRowsThatKeepEveryLabelInside) {
  winsys_define_menu("WideMenu", wide_menu);
  const uint16_t k = gfx_newwindowclass(screen_class, "narrow", "WideMenu");
  const uint16_t v = shown(k, 150, 300);
  winsys_window* w = rec(v).window;
  int32_t frame[4];
  ASSERT_TRUE(winfltk_frame(w, frame));
  EXPECT_EQ(frame[2], 150) << "the window keeps the size it was given";
  EXPECT_EQ(frame[3], 300);
  std::vector<winfltk_label> labels = winfltk_menu_labels(w);
  std::vector<std::string> texts;
  std::set<int32_t> rows;
  for (const winfltk_label& l : labels) {
    texts.push_back(l.text);
    // Labels of one row share their y, so the number of distinct values is the number of rows.
    rows.insert(l.y);
    EXPECT_TRUE(inside(l, frame)) << l.text << " at " << l.x << "+" << l.width;
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Restart", "Previous", "Next", "Print All", "Movie"}));
  ASSERT_GE(rows.size(), 2u) << "five labels need more than one row in 150 pixels";
  // Each row of the bar is 25 pixels high: two rows make 50 and leave a client height of 250.
  const auto bar = static_cast<int32_t>(25 * rows.size());
  EXPECT_EQ(w->bar_height, bar);
  EXPECT_EQ(rec(v).client[1], 300 - bar) << "the rows come out of the window's height";
  events_seen().clear();
  EXPECT_TRUE(winfltk_pick(w, 704)) << "the last label is on the bar";
  ASSERT_EQ(count(msg_menu), 1);
  EXPECT_EQ(first(msg_menu)->a1 & 0xFFFFu, 704u);

  // Widened by the user, the labels go back into one row and the client takes the room.
  native(v)->size(600, 300);
  settle(v);
  labels = winfltk_menu_labels(w);
  rows.clear();
  for (const winfltk_label& l : labels) rows.insert(l.y);
  EXPECT_EQ(rows.size(), 1u);
  EXPECT_EQ(rec(v).client[1], 300 - 25);
}

TEST_F(OnScreen, TakingTheBarAwayKeepsTheWindowsSizeAndItsMenu) {
  const uint16_t v = shown(klass, 300, 200);
  winsys_window* w = rec(v).window;
  // Only the bar goes. The window keeps its 200 rows, so the client grows from 175 to 200, and
  // with no bar there are no labels to list and nothing to pick until it returns.
  winsys_menu_bar(w, false);
  settle(v);
  EXPECT_EQ(native(v)->h(), 200);
  EXPECT_EQ(rec(v).client[1], 200) << "the client takes the bar's row";
  EXPECT_STREQ(w->menu, "TestMenu") << "the window keeps its menu";
  EXPECT_TRUE(winfltk_menu_labels(w).empty());
  EXPECT_FALSE(winfltk_pick(w, 300));
  winsys_menu_bar(w, true);
  settle(v);
  EXPECT_EQ(native(v)->h(), 200);
  EXPECT_EQ(rec(v).client[1], 175);
  EXPECT_TRUE(winfltk_pick(w, 300)) << "the same menu comes back";
}

TEST_F(OnScreen, AWindowTheUserSizedKeepsThatSizeWhenTheProgramMovesIt) {
  const uint16_t v = shown(plain, 300, 200);
  winsys_window* w = rec(v).window;
  // The baseline case: a size set by the program must not count as the user's, or later moves
  // could no longer change it.
  gfx_movewindow(v, 40, 50, 320, 210);
  settle(v);
  EXPECT_EQ(w->user_sized, 0) << "the program's own size";
  EXPECT_EQ(native(v)->w(), 320);
  // As a user would drag it, through the server.
  XResizeWindow(fl_display, fl_xid(native(v)), 420, 260);
  // The new size reaches the toolkit only as an event from the server, so the test pumps until the
  // width arrives, at most 100 times.
  for (int i = 0; i < 100 && native(v)->w() != 420; ++i) settle(v);
  ASSERT_EQ(native(v)->w(), 420);
  EXPECT_EQ(w->user_sized, 1);
  // Asks for a new place and a smaller size at once: the place is taken, while the 200 x 150 is
  // passed over in favour of the user's 420 x 260.
  gfx_movewindow(v, 100, 90, 200, 150);
  settle(v);
  int32_t frame[4];
  ASSERT_TRUE(winfltk_frame(w, frame));
  EXPECT_EQ(frame[0], 100) << "the program still places it";
  EXPECT_EQ(frame[1], 90);
  EXPECT_EQ(frame[2], 420) << "and the user's size stays";
  EXPECT_EQ(frame[3], 260);
}

// The runtime's stop handlers for the test's duration, the process's own afterwards.
class stop_handlers {
 public:
  stop_handlers() {
    // A null new action makes sigaction only report the current one. This has to come before the
    // runtime installs its handlers, or those would be saved as the process's own.
    for (size_t k = 0; k < std::size(signals_); ++k) sigaction(signals_[k], nullptr, &saved_[k]);
    vem_start_signals();
  }
  ~stop_handlers() {
    // The pending stop is cleared as well as the handlers restored; left standing, it would make
    // the waits of the following tests return at once.
    vem_clear_stop();
    for (size_t k = 0; k < std::size(signals_); ++k) sigaction(signals_[k], &saved_[k], nullptr);
  }
  // A copy would restore the saved handlers a second time when it is destroyed, so copying is
  // ruled out.
  stop_handlers(const stop_handlers&) = delete;
  stop_handlers& operator=(const stop_handlers&) = delete;

 private:
  // Only signals listed here are saved and put back, in the same order as saved_. A stop signal
  // newly handled by the runtime must be added, and the size of both arrays with it.
  static constexpr int signals_[7] = {SIGINT, SIGTERM, SIGSEGV, SIGBUS, SIGILL, SIGABRT, SIGFPE};
  struct sigaction saved_[7] = {};
};

TEST_F(OnScreen, AStopSignalEndsEveryWaitForTheUser) {
  // Restored when the test body ends, before TearDown closes the windows, so the closing already
  // runs with the stop cleared.
  stop_handlers handlers;
  const uint16_t v = shown(plain, 200, 100);
  // Raised from inside the question's own event loop, so the signal arrives while the program is
  // waiting for the user.
  Fl::add_timeout(0.3, [](void*) { raise(SIGTERM); });
  auto t0 = clock_type::now();
  EXPECT_EQ(gfx_yesnomessage(v, "Quit PROB1?", "Quorvex"), 0) << "the open question counts as no";
  EXPECT_LT(clock_type::now() - t0, std::chrono::seconds(3));
  EXPECT_EQ(vem_stop_signal(), SIGTERM);
  // While the signal waits to be taken, nothing waits for the user at all.
  t0 = clock_type::now();
  // The argument 1 asks to wait for an event, and none is coming; the pass returns only because
  // the stop is still pending.
  gfxscren_dispatch(1);
  EXPECT_EQ(display_waitkey(0), 0);
  strings name{};
  strings_scope hold(name);
  EXPECT_FALSE(winsys_file_dialog(rec(v).window, true, "pde", "/tmp", "PROB1.pde", name));
  gfx_showmessage(v, "DONE\nClick to continue", "PROB1");
  EXPECT_LT(clock_type::now() - t0, std::chrono::seconds(1));
}

// Collects the command's standard output up to its end. If the command cannot be started the
// result is empty, and the searches in the caller then fail with that text in the message.
static std::string command_output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

// The editor's Print belongs to the graphics layer: the edit control's text goes to the
// print device as A4 pages of 58 lines in the device's font, a line too long for the page
// broken at a blank, each page with the caption and its number at the foot.
TEST_F(OnScreen, TheEditorsPrintWritesItsTextOnNumberedPages) {
  static const winsys_menu_item print_menu[] = {{winsys_menu_command, "&Print", gfx_cmd_editprint},
                                                {winsys_menu_end, nullptr, 0}};
  winsys_define_menu("PrintMenu", print_menu);
  const uint32_t style = winfltk_editor;
  const uint16_t k = gfx_newwindowclass(logging_class, "editwin", "PrintMenu", &style);
  // Opened directly rather than with shown(), because the caption matters here: it is printed at
  // the foot of the pages.
  const uint16_t v = gfx_newwindow(0, k, 20, 20, 400, 300, "long.pde", 0, 3);
  settle(v);
  std::string script;
  // There are 199 short lines and one long one. Three pages hold 174 lines and four hold 232, so
  // the count stays at 4 as long as the long line breaks into no more than 33.
  for (int i = 1; i <= 199; ++i)
    script += "line" + std::to_string(i) + " = " + std::to_string(i * i) + "\n";
  std::string wide = "WIDE";
  // Gives a line of 419 characters with its closing LAST, whose blanks are the only places where
  // it may be broken.
  for (int i = 0; i < 60; ++i) wide += " word" + std::to_string(i);
  script += wide + " LAST\n";
  ASSERT_TRUE(winsys_edit_fill(rec(v).window, script.c_str(), 1, 1));
  scratch_dir dir("winfltk_editprint");
  const std::string file = dir.path() + "/print.pdf";
  gfxscren_printfile(file.c_str());
  events_seen().clear();
  ASSERT_TRUE(winfltk_pick(rec(v).window, gfx_cmd_editprint));
  gfxscren_printfile("print.pdf");
  EXPECT_EQ(count(msg_menu), 0) << "the window function never sees the command";
  ASSERT_TRUE(std::filesystem::exists(file));
  const std::string info = command_output("pdfinfo '" + file + "'");
  EXPECT_NE(info.find("Pages:           4"), std::string::npos) << info;
  // The layout option keeps the printed lines apart as they stand on the page, which the checks on
  // line breaks below rely on.
  const std::string text = command_output("pdftotext -layout '" + file + "' -");
  for (int page = 1; page <= 4; ++page)
    EXPECT_NE(text.find("Page " + std::to_string(page) + " of 4"), std::string::npos) << page;
  EXPECT_NE(text.find("long.pde"), std::string::npos) << "the caption at the foot";
  for (const char* line :
       {"line1 = 1", "line58 = 3364", "line59 = 3481", "line199 = 39601", "word0", "word59 LAST"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  // The wide line is broken at blanks over several lines: no word is cut in two.
  const size_t last = text.find("word59 LAST");
  // Takes what precedes "word59 LAST" on its own printed line; finding WIDE there would mean the
  // line had not been broken.
  const size_t start = text.rfind('\n', last);
  EXPECT_EQ(text.substr(start, last - start).find("WIDE"), std::string::npos)
      << "a line of its own";
  for (int i = 0; i < 60; ++i)
    EXPECT_NE(text.find("word" + std::to_string(i)), std::string::npos) << i;
  EXPECT_LT(text.find("line58 = 3364"), text.find("Page 1 of 4")) << "58 lines on the first page";
  EXPECT_GT(text.find("line59 = 3481"), text.find("Page 1 of 4"));
}
