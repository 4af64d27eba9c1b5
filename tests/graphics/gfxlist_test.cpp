// Display lists: block storage, colour selection in replay, replay repeating the live
// drawing, and export.
#include <gmock/gmock.h>

#include <random>

#include "graphics/gfx_fixture.h"

using ::testing::ElementsAre;

using DisplayList = GfxTest;

TEST_F(DisplayList, The257thRecordOpensABlockAndFreelistGivesBackTheBytes) {
  uint16_t w = window(400, 400);
  // Measured once the window exists, so only the display list's own bytes count in the comparison
  // at the end.
  int64_t before = vem_xmem;
  for (int i = 0; i < 256; ++i) gfx_moveto(w, 0.5, 0.5);
  // A block holds 256 records: up to that number the first block is also the current one.
  EXPECT_EQ(rec(w).first, rec(w).current);
  EXPECT_EQ(rec(w).first->count, 256);
  gfx_moveto(w, 0.5, 0.5);
  ASSERT_NE(rec(w).first, rec(w).current);
  EXPECT_EQ(rec(w).first->next, rec(w).current);
  EXPECT_EQ(rec(w).current->count, 1);
  // A rectangle keeps a payload besides its record, so the byte balance covers more than the
  // blocks themselves.
  gfx_drawrect(w, 0, 0, 1, 1);
  gfx_drawarc(w, rectd{0, 0, 1, 1}, pointd{1, 0.5}, pointd{0.5, 1});
  freelist(rec(w));
  EXPECT_EQ(rec(w).first, nullptr);
  EXPECT_EQ(vem_xmem, before);
}

TEST_F(DisplayList, ReplaySelectsAColourOnTheFirstRecordAndOnEachChange) {
  uint16_t w = window(400, 400);
  gfx_clearview(w, 3);
  gfx_setcolor(w, 0);  // white records on a black background
  gfx_drawline(w, 0, 0, 1, 0);
  gfx_drawline(w, 0, 0, 1, 0);
  gfx_setcolor(w, 5);
  gfx_drawline(w, 0, 0, 1, 1);
  gfx_setcolor(w, 7);
  gfx_drawdot(w, pointd{0.5, 0.5});
  // Marks where the replay's calls begin, so the colours selected by the live drawing are not
  // counted.
  size_t from = dev(w).log.size();
  gfx_replay(w);
  std::vector<std::string> colours;
  for (size_t i = from; i < dev(w).log.size(); ++i)
    if (dev(w).log[i].rfind("color ", 0) == 0) colours.push_back(dev(w).log[i]);
  // The two lines in colour 0 need one selection between them. The clear selects colour 3 first,
  // so four selections serve one clear and four drawn items.
  EXPECT_THAT(colours, ElementsAre("color 3 0 0 0 0", "color 0 255 255 255 0",
                                   "color 5 127 127 127 0", "color 7 192 192 192 0"));
  EXPECT_THAT(drawn(dev(w), from), ElementsAre("0: line 0 0 16384 0", "0: line 0 0 16384 0",
                                               "5: line 0 0 16384 16384", "7: dot 8192 8192"));
}

TEST_F(DisplayList, ReplayOfRandomDrawingsRepeatsTheLiveCalls) {
  // The fixed seed makes a failing run repeatable with the same standard library.
  std::mt19937 gen(40);
  std::uniform_real_distribution<double> u(0.0, 10.0);
  // Colours run up to 60, past the last palette entry 42, so reduced colours are replayed as well.
  std::uniform_int_distribution<int> pick(0, 9), colour(0, 60);
  uint16_t w = window(640, 480);
  gfx_scaleview(w, 0, 0, 10, 10);
  size_t from = dev(w).log.size();
  pointd_list l{};
  for (int step = 0; step < 400; ++step) {
    pointd p{u(gen), u(gen)}, q{u(gen), u(gen)};
    // Sorting the corners gives a box whose low sides are never above its high sides, whichever
    // way p and q fall.
    rectd box{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
    switch (pick(gen)) {
      case 0: gfx_setcolor(w, static_cast<uint8_t>(colour(gen))); break;
      case 1:
        gfx_moveto(w, p);
        gfx_drawto(w, q);
        break;
      case 2: gfx_drawline(w, p, q); break;
      // There is no moveto here: the line starts where an earlier step left the position, so the
      // replay must carry the position along too.
      case 3: gfx_drawto(w, p); break;
      case 4:
        gfx_drawrect(w, box);
        gfx_fillrect(w, box);
        break;
      case 5: gfx_drawellipse(w, box); break;
      case 6: gfx_drawarc(w, box, p, q); break;
      case 7: gfx_drawdot(w, p); break;
      default:
        // Resetting the count reuses the list's storage. Picks 8 and 9 both land here, with 2 to 8
        // points: a polyline on even steps, a polygon on odd ones.
        l.count = 0;
        for (int k = 0; k < 2 + step % 7; ++k) pointd_one_more(l, pointd{u(gen), u(gen)});
        if (step % 2 == 0)
          gfx_polyline(w, l);
        else
          gfx_polyfill(w, l);
    }
  }
  pointd_free(l);
  std::vector<std::string> live = drawn(dev(w), from);
  // Guards against a match that proves little because hardly anything was drawn.
  ASSERT_GT(live.size(), 300u);
  size_t again = dev(w).log.size();
  gfx_replay(w);
  std::vector<std::string> replayed = drawn(dev(w), again);
  // The sizes must agree before the loop indexes both lists by the same number.
  ASSERT_EQ(replayed.size(), live.size());
  for (size_t i = 0; i < live.size(); ++i) ASSERT_EQ(replayed[i], live[i]) << "call " << i;
}

TEST_F(DisplayList, AWindowThatIsNotPermanentIsClearedAndItsChildrenReplayed) {
  uint16_t w = window(400, 400, 1);
  uint16_t c = gfx_newview(w, 0, 0, 0.5, 0.5, 0);
  gfx_drawline(w, 0, 0, 1, 1);
  gfx_drawline(c, 0, 0, 1, 0);
  // The last argument 1 makes the window transient: it draws but keeps no records, so its own line
  // cannot come back in the replay.
  EXPECT_TRUE(records(w).empty());
  size_t from = dev(w).log.size();
  gfx_replay(w);
  // The permanent child covers the lower left quarter, so its x of 1 is half of 16384, or 8192.
  EXPECT_THAT(drawn(dev(w), from), ElementsAre("0: line 0 0 8192 0"));
  bool cleared = false;
  for (size_t i = from; i < dev(w).log.size(); ++i) cleared |= dev(w).log[i] == "clear 0";
  EXPECT_TRUE(cleared);
}

// Keeps the log of the last finished export.
static std::vector<std::string>& exported() {
  static std::vector<std::string> log;
  return log;
}
struct keeping_device : recdev {
  using recdev::recdev;
  bool finish(uint16_t kind) override {
    // The base class finishes first here, so the kept log ends with the finish entry that the
    // export test looks for.
    recdev::finish(kind);
    exported() = log;
    return true;
  }
};
static gfxdev* keeping_export(const char*, uint16_t, int32_t width, int32_t height) {
  return new keeping_device(width, height);
}

TEST_F(DisplayList, ExportReplaysTheWindowOrReportsThatNoDeviceCouldBeMade) {
  uint16_t w = window(400, 400);
  gfx_setcolor(w, 2);
  gfx_drawline(w, 0, 0, 1, 1);
  gfxdev_set_makers(recdev_window, keeping_export);
  EXPECT_TRUE(gfx_exportwindow(w, "picture.emf", 0));
  // The helper that filters drawing calls takes a device, so the kept log is put into an empty one
  // to be read.
  recdev probe(0, 0);
  probe.log = exported();
  EXPECT_THAT(drawn(probe), ElementsAre("2: line 0 0 16384 16384"));
  EXPECT_EQ(exported().back(), "finish 0");
  // Without an export maker no device can be made, and the export answers false instead of
  // drawing.
  gfxdev_set_makers(recdev_window, nullptr);
  EXPECT_FALSE(gfx_exportwindow(w, "picture.emf", 0));
  EXPECT_FALSE(gfx_exportwindow(99, "picture.emf", 0));
}
