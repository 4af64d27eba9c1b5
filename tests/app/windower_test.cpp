// Tiles of the plot windows, the queue of an iconized problem and the rotation angles.
#include <gmock/gmock.h>

#include "app/app_fixture.h"
#include "app/gui.h"
#include "app/windower.h"
#include "graphics/gfx.h"
#include "graphics/gfxscren.h"
#include "graphics/gfxview.h"
#include "platform/recdev.h"

TEST(WindowerGrid, RowsAndColumnsFollowTheTablesAndTheRuleBeyondTen) {
  const int32_t rows[13] = {0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3};
  const int32_t columns[13] = {0, 1, 2, 2, 2, 3, 3, 3, 3, 3, 4, 4, 4};
  for (int32_t n = 1; n <= 12; ++n) {
    int32_t r = 0, c = 0;
    windower_grid(n, r, c);
    EXPECT_EQ(r, rows[n]) << n;
    EXPECT_EQ(c, columns[n]) << n;
    EXPECT_GE(r * c, n) << "every window has a tile: " << n;
  }
  int32_t r = 0, c = 0;
  windower_grid(13, r, c);  // 3 x 4 = 12 < 13: a fourth row
  EXPECT_EQ(r, 4);
  EXPECT_EQ(c, 4);
}

TEST(WindowerGrid, TileSizesAgainstTheScreenMetrics) {
  const gui_metrics saved = gui_screen;
  gui_screen = gui_metrics{1024, 740, 18, 40};
  pde p{};
  struct row {
    int32_t n, width, height;
  };
  // Five windows: 2 rows of 3, 291 x 227, both rows fit in 700. One window would be 874
  // wide and 646 high, which fits; twelve: 3 rows of 4 at 218 x 174.
  for (row t : {row{5, 291, 227}, row{1, 874, 646}, row{12, 218, 174}}) {
    windower_get_tile_params(&p, t.n);
    EXPECT_EQ(p.tile_width, t.width) << t.n;
    EXPECT_EQ(p.tile_height, t.height) << t.n;
    EXPECT_EQ(p.tile_left, 150);
    EXPECT_EQ(p.tile_top, 40);
  }
  // Two rows that do not fit the height are shrunk to it, the width following the aspect.
  gui_screen = gui_metrics{1024, 400, 18, 40};
  windower_get_tile_params(&p, 3);  // 2 x 2: 437 wide, 332 high > 360 / 2
  EXPECT_EQ(p.tile_height, 180);
  EXPECT_EQ(p.tile_width, (180 - 18) * 139 / 100);
  gui_screen = saved;
}

TEST(WindowerRotation, AnglesAreNormalised) {
  struct row {
    int32_t elevation, azimuth, n_elevation, n_azimuth;
  };
  for (row t : {row{190, 100, 10, 280}, row{190, 270, 10, 90}, row{-20, 100, 160, 280},
                row{-20, 300, 160, 120}, row{45, 370, 45, 10}, row{45, -10, 45, 350},
                row{180, 360, 180, 360}, row{0, 0, 0, 0}}) {
    windower_angles a = windower_normalise({t.elevation, t.azimuth});
    EXPECT_EQ(a.elevation, t.n_elevation) << t.elevation << " " << t.azimuth;
    EXPECT_EQ(a.azimuth, t.n_azimuth) << t.elevation << " " << t.azimuth;
  }
}

class WindowerTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    gfxdev_set_makers(recdev_window, recdev_export);
    klass_ = gfx_newwindowclass(plotwinfunc, "plotwin", "PlotMenu");
  }
  void TearDown() override {
    vectorn_free(p_.pending);
    vectorn_free(p_.pendinghide);
    vectorn_free(list_);
    gfx_closegraph();
    gfxdev_set_makers(nullptr, nullptr);
    AppTest::TearDown();
  }
  uint16_t window() { return gfx_newwindow(0, klass_, 0, 0, 640, 480, "plot", 0, 2); }
  static winsys_window& native(uint16_t w) { return *gfx_record_of(w)->window; }
  uint16_t klass_ = 0;
  pde p_{};
  vectorn list_{};
};

TEST_F(WindowerTest, TilesPlaceWindowsRowByRow) {
  const gui_metrics saved = gui_screen;
  gui_screen = gui_metrics{1024, 740, 18, 40};
  uint16_t w[5];
  for (uint16_t& x : w) vectorn_one_more(list_, x = window());
  windower_get_tile_params(&p_, 5);
  windower_tile_windows(&p_, list_, 0);
  const int32_t x[5] = {150, 441, 732, 150, 441}, y[5] = {40, 40, 40, 267, 267};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(native(w[k]).x, x[k]) << k;
    EXPECT_EQ(native(w[k]).y, y[k]) << k;
    EXPECT_EQ(native(w[k]).width, 291);
    EXPECT_EQ(native(w[k]).visible, 1);
    EXPECT_EQ(native(w[k]).menu, nullptr) << "a tile 227 high has no menu bar";
  }
  gui_screen = saved;
}

TEST_F(WindowerTest, AnIconizedProblemShowsAndHidesOnlyOnRestoreInOrder) {
  uint16_t a = window(), b = window(), c = window();
  gfx_showwindow(c, 3);
  vectorn_one_more(list_, a);
  vectorn_one_more(list_, b);
  p_.iconized = 1;
  windower_get_tile_params(&p_, 2);
  windower_tile_windows(&p_, list_, 0);
  vectorn hide{};
  vectorn_one_more(hide, c);
  windower_hide_windows(&p_, hide);
  vectorn_free(hide);
  EXPECT_EQ(native(a).visible, 0);
  EXPECT_EQ(native(c).visible, 1);
  ASSERT_EQ(p_.pending.length, 3);
  EXPECT_EQ(p_.pending.data[2], c);
  EXPECT_EQ(p_.pendinghide.data[2], 1);
  // Window numbers are queued as they are, whatever their size: no number doubles as a
  // hide request.
  EXPECT_EQ(p_.pending.data[0], a);
  p_.iconized = 0;
  do_tiling(&p_);
  EXPECT_EQ(native(a).visible, 1);
  EXPECT_EQ(native(b).visible, 1);
  EXPECT_EQ(native(c).visible, 0);
  EXPECT_EQ(p_.pending.length, 0);
}

TEST_F(WindowerTest, RestoringTheProblemWindowReplaysTheQueue) {
  gui_register();
  gui_graphinit();
  strings path{};
  strings_copyto(path, (dir_ + "/a.pde").c_str());
  pde* p = pdedat_new_pde(path);
  strings_free(path);
  gui_pde_window(p);
  uint16_t a = window();
  vectorn_one_more(list_, a);
  winsys_show(&native(p->probwin), 4);
  gfxscren_dispatch(0);
  ASSERT_EQ(p->iconized, 1);
  windower_get_tile_params(p, 1);
  windower_tile_windows(p, list_, 0);
  EXPECT_EQ(native(a).visible, 0);
  winsys_show(&native(p->probwin), 1);
  gfxscren_dispatch(0);
  EXPECT_EQ(native(a).visible, 1);
  EXPECT_EQ(p->iconized, 0);
  EXPECT_EQ(p->pending.length, 0);
  pdedat_free_pde(p);
  gui_release();
}
