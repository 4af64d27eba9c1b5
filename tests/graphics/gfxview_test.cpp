// Views: slots, the view table's growth, the removal of trees, the fatal traps, and the
// coordinate mappings and scales.
#include <gmock/gmock.h>

#include "graphics/gfx_fixture.h"
#include "runtime/debug.h"
#include "test_support.h"

using ::testing::HasSubstr;
using ::testing::StartsWith;

using ViewSlots = GfxTest;

TEST_F(ViewSlots, FreedSlotsAreReusedLowestFirstAndTheTopSlotLowersTheCount) {
  uint16_t w = window(200, 100);
  uint16_t a = gfx_newview(w, 0, 0, 0.5, 0.5, 0);
  uint16_t b = gfx_newview(w, 0.5, 0.5, 1, 1, 0);
  ASSERT_EQ(w, 1);
  ASSERT_EQ(a, 2);
  ASSERT_EQ(b, 3);
  // Slot 2 becomes a hole below b, so the next view fills it instead of taking slot 4.
  gfx_killview(a);
  EXPECT_FALSE(checkview(a));
  EXPECT_EQ(gfx_newview(w, 0, 0, 0.5, 0.5, 0), 2);
  gfx_killview(b);
  // Slot 3 was the highest in use, so the count drops to 2. Freeing a slot in the middle leaves
  // the count alone.
  EXPECT_EQ(gfx_view_count, 2);
}

TEST_F(ViewSlots, KillingAnInnerViewKillsOnlyItsSubtreeAndUnlinksIt) {
  uint16_t w = window(200, 100);
  uint16_t a = gfx_newview(w, 0, 0, 1, 1, 0);
  // The window's children are a, b and c in order of creation, and a1 lies below a. Killing a must
  // take a1 along but not follow the sibling link to b.
  uint16_t a1 = gfx_newview(a, 0, 0, 0.5, 0.5, 0);
  uint16_t b = gfx_newview(w, 1, 0, 2, 1, 0);
  uint16_t c = gfx_newview(w, 0, 0, 2, 0.5, 0);
  gfx_killview(a);
  EXPECT_FALSE(checkview(a));
  EXPECT_FALSE(checkview(a1));
  EXPECT_TRUE(checkview(b)) << "the siblings that follow stay";
  EXPECT_TRUE(checkview(c));
  // The killed view was the first child, so the parent's link moves on to the next sibling.
  EXPECT_EQ(rec(w).child, b);
  gfx_killview(c);
  EXPECT_EQ(rec(b).sibling, 0) << "a last child is unlinked from the one before it";
  gfx_drawline(w, 0, 0, 1, 1);
  gfx_replay(w);  // walks the links: no freed slot is met
  EXPECT_TRUE(checkview(b));
}

TEST_F(ViewSlots, TheEleventhViewGrowsTheTableToTwentySlots) {
  std::string path = ::testing::TempDir() + "gfx_allocate.dbg";
  ASSERT_TRUE(debug_debug_on(path.c_str()));
  uint16_t w = window(100, 100);
  // The window has slot 1 and these nine views take slots 2 to 10, which fills the first table
  // exactly.
  for (int i = 2; i <= 10; ++i) gfx_newview(w, 0, 0, 1, 1, 1);
  EXPECT_EQ(gfx_view_capacity, 10);
  EXPECT_EQ(gfx_newview(w, 0, 0, 1, 1, 1), 11);
  EXPECT_EQ(gfx_view_capacity, 20);
  debug_debug_off();
  std::string text = read_file(path);
  EXPECT_THAT(text, HasSubstr("ALLOCATE 10 VIEWPORTS\n"));
  EXPECT_THAT(text, HasSubstr("ALLOCATE 20 VIEWPORTS\n"));
  std::remove(path.c_str());
}

TEST_F(ViewSlots, KillingAWindowTreeGivesBackItsMemory) {
  // The tables, and the work lists of polygons that never shrink, exist from here on.
  pointd_list l{};
  for (int i = 0; i < 5; ++i) pointd_one_more(l, pointd{0.1 * i, 0.2 * i});
  // This first window stays open, which is why one window is still counted at the end.
  gfx_polyfill(window(100, 100), l);
  int64_t before = vem_xmem;
  uint16_t w = window(300, 200);
  uint16_t v = gfx_newview(w, 0, 0, 1, 1, 0);
  uint16_t u = gfx_newview(v, 0, 0, 0.5, 0.5, 0);
  gfx_drawrect(v, 0, 0, 0.5, 0.5);
  gfx_polyfill(u, l);
  // Each line keeps two records, so 300 lines make 600 and spread over three blocks of 256. The
  // kill must free the whole chain, not just its first block.
  for (int i = 0; i < 300; ++i) gfx_drawline(w, 0, 0, 1, 1);
  EXPECT_GT(vem_xmem, before);
  gfx_killview(w);
  EXPECT_EQ(vem_xmem, before);
  EXPECT_EQ(winsys_windows(), 1);
  pointd_free(l);
}

TEST_F(ViewSlots, FatalTrapsNameTheirText) {
  uint16_t w = window(100, 100);
  struct trap {
    const char* text;
    // A plain function pointer takes only lambdas without captures, so the view is handed in as an
    // argument.
    void (*act)(uint16_t);
  };
  const trap traps[] = {
      {"Bad View!", [](uint16_t) { gfx_moveto(99, 0, 0); }},
      {"Invalid Parent Viewport", [](uint16_t) { gfx_newview(99, 0, 0, 1, 1, 0); }},
      {"Bad WindowClass", [](uint16_t) { gfx_newwindow(0, 77, 100, 100, "x", 0); }},
      {"BAD VIEWREC", [](uint16_t) { next_save(nullptr, gfx_op_moveto); }},
      {"Default Unknown Function", [](uint16_t v) { gfx_defaultwinfunc(v, msg_hscroll, 1, 2); }},
      {"GETIMAGE NOT SUPPORTED",
       [](uint16_t v) {
         // The record is put straight into the list. Storing it is accepted, and the trap comes
         // when the replay meets it.
         next_save(gfx_record_of(v), gfx_op_getimage);
         gfx_replay(v);
       }},
      {"PUTIMAGE NOT SUPPORTED",
       [](uint16_t v) {
         // The getimage record of the trap before is still in the list. Without this the replay
         // would stop there first and report the wrong text.
         freelist(*gfx_record_of(v));
         next_save(gfx_record_of(v), gfx_op_putimage);
         gfx_replay(v);
       }},
  };
  for (const trap& t : traps)
    EXPECT_THAT(fatal_message([&] { t.act(w); }), StartsWith(t.text)) << t.text;
  // A window that is gone cannot be shown.
  gfx_defaultwinfunc(w, msg_close, 0, 0);
  // The default close destroyed the window but not its view, so the call gets past the view check
  // and fails on the missing window.
  EXPECT_THAT(fatal_message([&] { gfx_showwindow(w, 3); }), StartsWith("BAD ShowWindow!"));
}

using ViewMapping = GfxTest;

TEST_F(ViewMapping, APixelWindowOf600By300HasUnit300AndRelativeBox2By1) {
  uint16_t w = window(600, 300);
  VIEWREC& r = rec(w);
  // Plain pixel numbers replace the usual logical units, so pixscale can be checked by hand: the
  // unit is the shorter side, 300, and the relative box is 600 / 300 = 2 by 1.
  r.PIXWIN[0] = r.PIXWIN[1] = 0;
  r.PIXWIN[2] = 600;
  r.PIXWIN[3] = 300;
  pixscale(r);
  EXPECT_EQ(r.pixelunit, 300);
  EXPECT_EQ(r.RELBOX.xhi, 2.0f);
  EXPECT_EQ(r.RELBOX.yhi, 1.0f);
  EXPECT_EQ(r.PSCALE.x, 300.0f);
  EXPECT_EQ(r.PSCALE.y, 300.0f);
  gfx_scaleview(w, 0, 0, 10, 5);
  // The relative size over the user size: 2 / 10 and 1 / 5 are both 0.2.
  EXPECT_DOUBLE_EQ(r.SCALE.x, 0.2);
  EXPECT_DOUBLE_EQ(r.SCALE.y, 0.2);
  // The window itself: its logical window keeps the client's shape.
  uint16_t tall = window(300, 600);
  EXPECT_EQ(rec(tall).RELBOX.xhi, 1.0f);
  EXPECT_EQ(rec(tall).RELBOX.yhi, 2.0f);
}

TEST_F(ViewMapping, MappointClampsToTheUserWindowButMaplistAndAskposDoNot) {
  uint16_t w = window(400, 400);
  gfx_scaleview(w, 0, 0, 10, 10);
  points q;
  // The user window is 0 to 10, so 15 is held at 10 and -5 at 0 before scaling, which gives 1 and
  // 0.
  mappoint(rec(w), q, 15, -5);
  EXPECT_FLOAT_EQ(q.x, 1.0f);
  EXPECT_FLOAT_EQ(q.y, 0.0f);
  pointd_list in{};
  pointd_one_more(in, pointd{15, -5});
  points_list out{};
  maplist(rec(w), out, in);
  ASSERT_EQ(out.count, 1);
  // The list is indexed from 1. Unclamped, 15 / 10 gives 1.5 and -5 / 10 gives -0.5.
  EXPECT_FLOAT_EQ(out(1).x, 1.5f);
  EXPECT_FLOAT_EQ(out(1).y, -0.5f);
  pointd pos{};
  gfx_askpos(w, pos, pointd{15, -5});
  EXPECT_DOUBLE_EQ(pos.x, 1.5);
  EXPECT_DOUBLE_EQ(pos.y, -0.5);
  pointd_free(in);
  points_free(out);
}

TEST_F(ViewMapping, AChildLargerThanItsParentIsCutToIt) {
  uint16_t w = window(600, 300);
  gfx_scaleview(w, 0, 0, 4, 2);
  // The parent shows 4 by 2 user units on a relative box of 2 by 1, half a unit each. The child is
  // cut to x 0 to 4 and y 0 to 1, which become 2 and 0.5.
  uint16_t v = gfx_newview(w, -1, -1, 8, 1, 0);
  rectd c{};
  gfx_askcontext(v, c);
  EXPECT_EQ(c.xlo, 0);
  EXPECT_EQ(c.ylo, 0);
  EXPECT_EQ(c.xhi, 2);
  EXPECT_EQ(c.yhi, 0.5);
  // Its pixels are those of the parent's lower half.
  EXPECT_EQ(rec(v).PIXWIN[2], rec(w).PIXWIN[2]);
  EXPECT_EQ(rec(v).PIXWIN[3], rec(w).PIXWIN[3] / 2);
}

TEST_F(ViewMapping, ScaleviewNormalizesTheCallersRectangleAndIgnoresAnEmptyOne) {
  uint16_t w = window(400, 400);
  rectd r{10, 5, 0, 0};
  gfx_scaleview(w, r);
  // The corners come in reversed, and the sorted rectangle is written back into the caller's
  // variable.
  EXPECT_EQ(r.xlo, 0);
  EXPECT_EQ(r.ylo, 0);
  EXPECT_EQ(r.xhi, 10);
  EXPECT_EQ(r.yhi, 5);
  EXPECT_DOUBLE_EQ(rec(w).SCALE.x, 0.1);
  EXPECT_DOUBLE_EQ(rec(w).SCALE.y, 0.2);
  // A zero width or height would divide by zero: the scale stays.
  gfx_scaleview(w, 3, 0, 3, 1);
  gfx_scaleview(w, 0, 2, 1, 2);
  EXPECT_DOUBLE_EQ(rec(w).SCALE.x, 0.1);
  EXPECT_EQ(rec(w).USR.xhi, 10);
  // Here b has no width, and scalerect leaves the scale unchanged just as scaleview does.
  rectd a{0, 0, 1, 1}, b{1, 1, 1, 2};
  gfx_scalerect(w, a, b);
  EXPECT_EQ(rec(w).USR.xhi, 10);
}

TEST_F(ViewMapping, ScalerectShowsBInThePartAOfTheUnitSquare) {
  uint16_t w = window(400, 400);
  // Corner a is given reversed and sorted to 0 to 0.5. As b's 10 by 20 fills half of each side,
  // the whole window spans 10 / 0.5 = 20 by 20 / 0.5 = 40.
  rectd a{0.5, 0.5, 0, 0}, b{0, 0, 10, 20};
  gfx_scalerect(w, a, b);
  EXPECT_EQ(a.xlo, 0);
  EXPECT_EQ(a.xhi, 0.5);
  rectd usr{};
  gfx_asksize(w, usr);
  EXPECT_DOUBLE_EQ(usr.xlo, 0);
  EXPECT_DOUBLE_EQ(usr.xhi, 20);
  EXPECT_DOUBLE_EQ(usr.yhi, 40);
  pointd back{};
  uint16_t other = window(400, 400);
  gfx_scaleview(other, 0, 0, 2, 2);
  // The point (10, 20) lies halfway along both sides of w, and half of the other window's 0 to 2
  // is 1.
  gfx_remappoint(other, back, w, pointd{10, 20});
  EXPECT_DOUBLE_EQ(back.x, 1.0);
  EXPECT_DOUBLE_EQ(back.y, 1.0);
}

TEST_F(ViewMapping, NudgeSnapsToTheLogicalGridAndUndoesTheTransform) {
  uint16_t w = window(400, 400);  // PSCALE 16384
  VIEWREC& r = rec(w);
  const float m[4] = {2, 0, 0, 4};
  points out;
  // The transform turns x into 0.500002, which is 8192.03 grid steps and snaps to 8192. Dividing
  // by 2 again gives exactly 0.25, while the unsnapped value would be too far off for the float
  // comparison.
  nudge(r, out, m, points{0.25f + 1e-6f, 0.125f}, points{0, 0});
  EXPECT_FLOAT_EQ(out.x, 0.25f);
  EXPECT_FLOAT_EQ(out.y, 0.125f);
  float rot[4];
  // The factors 2 and 4 are divided out of the matrix, which leaves 1 on its diagonal.
  makerot2(rot, 2, 4, m);
  EXPECT_EQ(rot[0], 1);
  EXPECT_EQ(rot[3], 1);
}
